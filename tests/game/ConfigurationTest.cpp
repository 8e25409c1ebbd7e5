/*
 * Checks how the game's settings are defaulted, saved and loaded, down to byte offsets in the
 * settings record and in the chunk file that holds it. The Config fixture supplies a game
 * directory with two ini key bindings, and services whose volumes, gamma, quality switches and key
 * map can be read back. A typical test fills the global gConfig, writes a file through SaveConfig
 * or WriteConfigFile, changes gConfig so that stale memory cannot pass for loaded data, then calls
 * LoadConfig and compares. Unreadable files must end in defaults, while a delay above its limit
 * must raise an assertion.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <ctime>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "GameloopTestSupport.h"
#include "game/Chunk.h"
#include "game/Configuration.h"

namespace
{
using gametest::AssertionThrown;

constexpr const char* CONFIG_PATH = "Kar8.CFG";

// Reads four bytes as a little-endian number at any offset, aligned or not. The caller must make
// sure that uiOffset + 3 lies inside the vector, since operator[] does not check.
UINT32 U32At(const std::vector<UINT8>& bytes, size_t uiOffset)
{
    // Each byte is widened to UINT32 before its shift; a plain UINT8 would become a signed int,
    // and a top byte of 0x80 or more would not fit after a shift by 24. Bytes E8 03 00 00 give
    // 0xE8 + 0x300 = 1000.
    return static_cast<UINT32>(bytes[uiOffset]) | (static_cast<UINT32>(bytes[uiOffset + 1]) << 8) |
           (static_cast<UINT32>(bytes[uiOffset + 2]) << 16) |
           (static_cast<UINT32>(bytes[uiOffset + 3]) << 24);
}

float FloatAt(const std::vector<UINT8>& bytes, size_t uiOffset)
{
    UINT32 uiBits = U32At(bytes, uiOffset);
    float flValue;
    // Copying the bits avoids reading an integer through a float pointer, which the language's
    // aliasing rules forbid.
    std::memcpy(&flValue, &uiBits, sizeof(flValue));
    return flValue;
}

// Takes a snapshot of the whole of gConfig, reserved bytes included, so that comparing two
// snapshots also covers bytes without a named field.
std::vector<UINT8> ConfigBytes()
{
    std::vector<UINT8> bytes(sizeof(ConfigRecord));
    std::memcpy(bytes.data(), &gConfig, bytes.size());
    return bytes;
}

class Config : public ::testing::Test
{
  protected:
    Config()
    {
        // These are the default bindings that the key tests count on: command 12 on F5 (key code
        // 116) and command 13 on F6 (117). The file has to exist before a test calls LoadConfig.
        dir.WriteFile("Data\\Strings\\MGSKeyboard.ini", gametest::WideFileBytes(u"12 F5\n13 F6\n"));
    }

    // A configuration file with the given chunks.
    void WriteConfigFile(const std::vector<std::pair<const char*, std::vector<UINT8>>>& chunks)
    {
        // Chunks go into the file in the order given, which lets a test put the bindings before
        // the settings. An ASSERT that fails in here leaves only this helper, and the calling test
        // carries on with the failure recorded.
        CChunkFile file;
        ASSERT_TRUE(file.Create(CONFIG_PATH));
        for (const auto& [zId, data] : chunks)
        {
            ASSERT_TRUE(file.BeginChunk(MakeChunkID(zId[0], zId[1], zId[2], zId[3])));
            ASSERT_TRUE(file.Write(data.data(), static_cast<UINT32>(data.size())));
            ASSERT_TRUE(file.EndChunk());
        }
        ASSERT_TRUE(file.Close());
    }

    // Returns the default settings as raw bytes. It resets gConfig on the way, so a test must set
    // its own values in gConfig after this call.
    std::vector<UINT8> DefaultBlock()
    {
        SetDefaultConfig();
        return ConfigBytes();
    }

    gametest::ThrowingFailures failures;
    gametest::GameDirectory dir;
    gametest::RecordingServices services;
};

TEST_F(Config, DefaultsSitAtTheirOffsets)
{
    SetDefaultConfig();
    std::vector<UINT8> bytes = ConfigBytes();
    ASSERT_EQ(bytes.size(), 164u);
    struct ByteField
    {
        size_t uiOffset;
        UINT8 ubValue;
    };
    // Pairs of byte offset and expected default. Raw offsets are used instead of field names, so
    // that a field moved within the record shows up here even if all code using its name still
    // compiles.
    const ByteField byteFields[] = {
        {0, 0},   {1, 1},   {10, 0},  {11, 0},   {12, 1},   {41, 1}, {44, 1}, {45, 0}, {46, 64},
        {47, 31}, {48, 64}, {49, 19}, {50, 255}, {53, 255}, {54, 0}, {64, 1}, {65, 0}, {66, 1},
        {67, 1},  {68, 0},  {69, 0},  {72, 1},   {76, 0},   {77, 1}, {79, 0}, {80, 1}};
    for (const ByteField& field : byteFields)
        EXPECT_EQ(bytes[field.uiOffset], field.ubValue) << "byte " << field.uiOffset;
    struct WordField
    {
        size_t uiOffset;
        UINT32 uiValue;
    };
    // The four-byte values start at odd places such as 13 and 17, so the record has no alignment
    // padding between its fields; padding would shift each later field in the file.
    const WordField wordFields[] = {{6, 1},     {13, 1}, {17, 2500}, {21, 1000},
                                    {25, 5000}, {29, 1}, {33, 1},    {37, 600}};
    for (const WordField& field : wordFields)
        EXPECT_EQ(U32At(bytes, field.uiOffset), field.uiValue) << "word " << field.uiOffset;
    EXPECT_FLOAT_EQ(FloatAt(bytes, 55), 2.5f);
    EXPECT_FLOAT_EQ(FloatAt(bytes, 60), 1.0f);
    // Bytes 81 to 163 must be zero, so that the unassigned tail is written with a fixed content.
    for (size_t i = 81; i < 164; ++i)
        EXPECT_EQ(bytes[i], 0) << "reserved byte " << i;
}

// Works on local records alone, so it needs neither the fixture nor gConfig.
TEST(ConfigLayout, NamedFieldsSitAtTheirOffsets)
{
    // Each field gets a marker of its own; its bytes must appear at its offset.
    struct Field
    {
        const char* zName;
        size_t uiOffset;
        // The lambdas below capture nothing, which is what lets them convert to a plain function
        // pointer.
        void (*pSet)(ConfigRecord&);
        size_t uiWidth;
    };
    const Field fields[] = {
        {"fShowPortraitNumbers", 1, [](ConfigRecord& c) { c.fShowPortraitNumbers = 0xA1; }, 1},
        {"uiCurrentLayout", 6, [](ConfigRecord& c) { c.uiCurrentLayout = 0xA2A2A2A2; }, 4},
        {"fCombatPause", 10, [](ConfigRecord& c) { c.fCombatPause = 0xA1; }, 1},
        {"fCombatSelectNext", 11, [](ConfigRecord& c) { c.fCombatSelectNext = 0xA1; }, 1},
        {"fShowHelp", 12, [](ConfigRecord& c) { c.fShowHelp = 0xA1; }, 1},
        {"uiDifficulty", 13, [](ConfigRecord& c) { c.uiDifficulty = 0xA2A2A2A2; }, 4},
        {"uiMessageDelay", 17, [](ConfigRecord& c) { c.uiMessageDelay = 0xA2A2A2A2; }, 4},
        {"uiCombatDelay", 21, [](ConfigRecord& c) { c.uiCombatDelay = 0xA2A2A2A2; }, 4},
        {"uiCombatStartDelay", 25, [](ConfigRecord& c) { c.uiCombatStartDelay = 0xA2A2A2A2; }, 4},
        {"fLockViewHeading", 29, [](ConfigRecord& c) { c.fLockViewHeading = 0xA2A2A2A2; }, 4},
        {"fSmoothTurning", 33, [](ConfigRecord& c) { c.fSmoothTurning = 0xA2A2A2A2; }, 4},
        {"uiHelpDelay", 37, [](ConfigRecord& c) { c.uiHelpDelay = 0xA2A2A2A2; }, 4},
        {"fPanelSwitch[3]", 44, [](ConfigRecord& c) { c.fPanelSwitch[3] = 0xA1; }, 1},
        {"ubSoundVolume", 46, [](ConfigRecord& c) { c.ubSoundVolume = 0xA1; }, 1},
        {"ubMusicVolume", 47, [](ConfigRecord& c) { c.ubMusicVolume = 0xA1; }, 1},
        {"ubSpeechVolume", 48, [](ConfigRecord& c) { c.ubSpeechVolume = 0xA1; }, 1},
        {"ubFootstepVolume", 49, [](ConfigRecord& c) { c.ubFootstepVolume = 0xA1; }, 1},
        {"ubQuoteSwitch", 52, [](ConfigRecord& c) { c.ubQuoteSwitch = 0xA1; }, 1},
        {"fInvertMouse", 54, [](ConfigRecord& c) { c.fInvertMouse = 0xA1; }, 1},
        {"fPartyQuotes", 64, [](ConfigRecord& c) { c.fPartyQuotes = 0xA1; }, 1},
        {"fSpeechBoxes", 66, [](ConfigRecord& c) { c.fSpeechBoxes = 0xA1; }, 1},
        {"fDetailedCombatMessages", 68, [](ConfigRecord& c) { c.fDetailedCombatMessages = 0xA1; },
         1},
        {"fAutoSave", 69, [](ConfigRecord& c) { c.fAutoSave = 0xA1; }, 1},
        {"fMovieSeen", 70, [](ConfigRecord& c) { c.fMovieSeen = 0xA1; }, 1},
        {"fFrameSounds", 72, [](ConfigRecord& c) { c.fFrameSounds = 0xA1; }, 1},
        {"fStoryEvents", 75, [](ConfigRecord& c) { c.fStoryEvents = 0xA1; }, 1},
        {"fTargeting", 77, [](ConfigRecord& c) { c.fTargeting = 0xA1; }, 1},
        {"fCombatSwitch79", 79, [](ConfigRecord& c) { c.fCombatSwitch79 = 0xA1; }, 1},
        {"fScriptKeywords", 80, [](ConfigRecord& c) { c.fScriptKeywords = 0xA1; }, 1},
    };
    for (const Field& field : fields)
    {
        // The record starts zeroed and both markers, 0xA1 and 0xA2A2A2A2, have no zero byte. A
        // nonzero byte therefore belongs to the field just set, and a field of the wrong width is
        // caught as well as a misplaced one.
        ConfigRecord record{};
        field.pSet(record);
        UINT8 bytes[sizeof(ConfigRecord)];
        std::memcpy(bytes, &record, sizeof(bytes));
        for (size_t i = 0; i < sizeof(bytes); ++i)
        {
            // The range is half open: uiDifficulty at offset 13 with width 4 covers bytes 13 to
            // 16, and byte 17 must still be zero.
            bool fInField = i >= field.uiOffset && i < field.uiOffset + field.uiWidth;
            EXPECT_EQ(bytes[i] != 0, fInField) << field.zName << " byte " << i;
        }
    }
    // The floats are checked by value because the marker method needs every byte to be nonzero,
    // and 2.5f is stored as 00 00 20 40.
    ConfigRecord record{};
    record.flMoveSpeed = 2.5f;
    record.flGamma = 0.5f;
    UINT8 bytes[sizeof(ConfigRecord)];
    std::memcpy(bytes, &record, sizeof(bytes));
    std::vector<UINT8> image(bytes, bytes + sizeof(bytes));
    EXPECT_FLOAT_EQ(FloatAt(image, 55), 2.5f);
    EXPECT_FLOAT_EQ(FloatAt(image, 60), 0.5f);
}

TEST_F(Config, DefaultQualitySwitchesFollowMemoryAndDevice)
{
    // Exactly 64 MB still counts as little memory: switches 11 and 12 stay off here and come on
    // with one byte more, so the comparison has to be a strict "greater than".
    services.ullMemory = 64ull * 1024 * 1024;
    services.deviceKind = RenderDeviceKind::Software;
    SetDefaultConfig();
    EXPECT_TRUE(services.QualitySwitch(0));
    EXPECT_FALSE(services.QualitySwitch(11));
    EXPECT_FALSE(services.QualitySwitch(12));
    EXPECT_FALSE(services.QualitySwitch(16));

    services.ullMemory = 64ull * 1024 * 1024 + 1;
    SetDefaultConfig();
    EXPECT_TRUE(services.QualitySwitch(11));
    EXPECT_TRUE(services.QualitySwitch(12));
}

TEST_F(Config, TheTexelBiasIsOnByDefaultOnlyOnOpenGL)
{
    // Every device kind gets its own expected value, because switch 16 follows the device and not
    // the amount of memory.
    const std::pair<RenderDeviceKind, bool> cases[] = {
        {RenderDeviceKind::OpenGL, true}, {RenderDeviceKind::Direct3D, false},
        {RenderDeviceKind::Glide, false}, {RenderDeviceKind::Software, false},
        {RenderDeviceKind::Other, false},
    };
    for (const auto& [kind, fOn] : cases)
    {
        services.deviceKind = kind;
        SetDefaultConfig();
        EXPECT_EQ(services.QualitySwitch(16), fOn) << static_cast<int>(kind);
    }
}

TEST_F(Config, MissingFileGivesDefaultsAndWritesAFreshFile)
{
    // A value other than the default of 1, so that the check after loading proves the reset took
    // place.
    gConfig.uiDifficulty = 2;
    ASSERT_TRUE(LoadConfig());
    // The unary plus passes a copy of the value to the macro, which takes its arguments by
    // reference; the field itself lies at the unaligned offset 13.
    EXPECT_EQ(+(gConfig.uiDifficulty), 1u);
    ASSERT_TRUE(dir.Exists(CONFIG_PATH));
    EXPECT_FALSE(dir.Exists("Kar8.CFG.tmp"));

    // The file: RIFF with three children, CNFG first with the 164 bytes.
    std::vector<UINT8> file = dir.ReadFile(CONFIG_PATH);
    // The smallest size that makes the reads up to the end of the settings valid: 14 bytes before
    // the first child, 10 of chunk header and 164 of settings, 188 in all.
    ASSERT_GE(file.size(), 14u + 10u + 164u);
    EXPECT_EQ(std::string(file.begin(), file.begin() + 4), "RIFF");
    EXPECT_EQ(U32At(file, 10), 3u);
    EXPECT_EQ(std::string(file.begin() + 14, file.begin() + 18), "CNFG");
    // A chunk header is ten bytes with the data size at its offset 6, so the first chunk at 14 has
    // its size at 20 and its data at 24.
    EXPECT_EQ(U32At(file, 20), 164u);
    EXPECT_EQ(std::vector<UINT8>(file.begin() + 24, file.begin() + 24 + 164), ConfigBytes());
    size_t uiQuality = 24 + 164;
    EXPECT_EQ(std::string(file.begin() + uiQuality, file.begin() + uiQuality + 4), "QLTY");
    // The 21 bytes are a four-byte number and 17 one-byte switches, the same layout that
    // QualityChunkIsHandedToItsOwner builds by hand.
    EXPECT_EQ(U32At(file, uiQuality + 6), 21u);
    // Chunks follow each other without padding, even after the odd size of 21: 188 + 10 + 21 puts
    // this one at offset 219.
    size_t uiKeys = uiQuality + 10 + 21;
    EXPECT_EQ(std::string(file.begin() + uiKeys, file.begin() + uiKeys + 4), "KEYM");
    EXPECT_EQ(U32At(file, uiKeys + 10), 2u); // the two ini bindings
}

TEST_F(Config, SettingsSurviveSaveAndReload)
{
    SetDefaultConfig();
    gConfig.uiDifficulty = 2;
    gConfig.uiMessageDelay = 4000;
    gConfig.ubSoundVolume = 100;
    gConfig.ubMusicVolume = 7;
    gConfig.flGamma = 1.5f;
    gConfig.fAutoSave = 1;
    ASSERT_TRUE(SaveConfig());
    std::vector<UINT8> saved = ConfigBytes();

    // Wipes the changed values from memory, so that the comparison below can succeed only if they
    // come back from the file.
    SetDefaultConfig();
    ASSERT_TRUE(LoadConfig());
    EXPECT_EQ(ConfigBytes(), saved);
    // Loading must also pass the values on to the sound and display services, not just fill
    // gConfig.
    EXPECT_EQ(services.uiAmbientVolume, 100u);
    EXPECT_EQ(services.uiMusicVolume, 7u);
    EXPECT_FLOAT_EQ(services.flGamma, 1.5f);
}

TEST_F(Config, SaveReplacesTheOldFileWhole)
{
    SetDefaultConfig();
    ASSERT_TRUE(SaveConfig());
    gConfig.uiDifficulty = 0;
    ASSERT_TRUE(SaveConfig());
    std::vector<UINT8> file = dir.ReadFile(CONFIG_PATH);
    // The settings start at file offset 24 and the difficulty at offset 13 within them, so this
    // reads file offset 37.
    EXPECT_EQ(U32At(file, 24 + 13), 0u);
    EXPECT_FALSE(dir.Exists("Kar8.CFG.tmp"));
}

TEST_F(Config, FailedSaveKeepsTheOldFile)
{
    SetDefaultConfig();
    ASSERT_TRUE(SaveConfig());
    std::vector<UINT8> before = dir.ReadFile(CONFIG_PATH);
    // A directory where the temporary file should go makes the write fail.
    std::filesystem::create_directory(dir / "Kar8.CFG.tmp");
    // Changes a setting so that a save that did go through would alter the file and fail the
    // comparison below.
    gConfig.uiDifficulty = 0;
    fixtures::CapturedDebugOutput output;
    EXPECT_FALSE(SaveConfig());
    EXPECT_TRUE(output.Contains("SaveConfig: ERROR - FileOpen failed on file Kar8.CFG"));
    EXPECT_EQ(dir.ReadFile(CONFIG_PATH), before);
}

// One pair of stored delays and whether loading must reject it. The limit of 5000 is inclusive and
// holds for each delay separately.
struct DelayCase
{
    const char* zName;
    UINT32 uiMessageDelay;
    UINT32 uiCombatDelay;
    bool fCorrupt;
};

class ConfigDelays : public Config, public ::testing::WithParamInterface<DelayCase>
{
};

INSTANTIATE_TEST_SUITE_P(Cases, ConfigDelays,
                         ::testing::Values(DelayCase{"BothAtLimit", 5000, 5000, false},
                                           DelayCase{"MessageDelayAbove", 5001, 1000, true},
                                           DelayCase{"CombatDelayAbove", 2500, 5001, true},
                                           DelayCase{"Huge", 0xFFFFFFFF, 0, true}),
                         [](const ::testing::TestParamInfo<DelayCase>& info)
                         { return info.param.zName; });

TEST_P(ConfigDelays, DelayAboveLimitIsReportedAsCorruption)
{
    SetDefaultConfig();
    gConfig.uiMessageDelay = GetParam().uiMessageDelay;
    gConfig.uiCombatDelay = GetParam().uiCombatDelay;
    WriteConfigFile({{"CNFG", ConfigBytes()}});
    // Puts legal delays back in memory, so that the outcome depends on what the file holds.
    SetDefaultConfig();
    if (!GetParam().fCorrupt)
    {
        ASSERT_TRUE(LoadConfig());
        EXPECT_EQ(+(gConfig.uiMessageDelay), GetParam().uiMessageDelay);
        return;
    }
    // The report arrives as an exception that the test can catch. If LoadConfig returns instead,
    // FAIL records that and leaves the test.
    try
    {
        LoadConfig();
        FAIL() << "no corruption report";
    }
    catch (const AssertionThrown& failure)
    {
        EXPECT_EQ(failure.message,
                  "LoadConfig: ERROR - Config file appears to be corrupted.  Delete Kar8.CFG");
    }
}

// A stored gamma and the one that must be in force after loading. Values from 0.1 to 2.0, both
// included, are kept; others become 1.0 without the load failing.
struct GammaCase
{
    const char* zName;
    float flStored;
    float flUsed;
};

class ConfigGamma : public Config, public ::testing::WithParamInterface<GammaCase>
{
};

// The not-a-number case needs its own attention in the range check: every ordered comparison with
// it is false, so a test for "too low or too high" alone would let it through.
INSTANTIATE_TEST_SUITE_P(
    Cases, ConfigGamma,
    ::testing::Values(GammaCase{"TooLow", 0.05f, 1.0f}, GammaCase{"TooHigh", 2.5f, 1.0f},
                      GammaCase{"Highest", 2.0f, 2.0f}, GammaCase{"Lowest", 0.1f, 0.1f},
                      GammaCase{"NotANumber", std::numeric_limits<float>::quiet_NaN(), 1.0f}),
    [](const ::testing::TestParamInfo<GammaCase>& info) { return info.param.zName; });

TEST_P(ConfigGamma, OutOfRangeGammaIsUsedAsOne)
{
    SetDefaultConfig();
    gConfig.flGamma = GetParam().flStored;
    WriteConfigFile({{"CNFG", ConfigBytes()}});
    ASSERT_TRUE(LoadConfig());
    EXPECT_FLOAT_EQ(+(gConfig.flGamma), GetParam().flUsed);
    // The display must get the corrected gamma too, not the one read from the file.
    EXPECT_FLOAT_EQ(services.flGamma, GetParam().flUsed);
}

TEST_F(Config, SettingsBlockOfAnotherSizeGivesDefaults)
{
    std::vector<UINT8> block = DefaultBlock();
    block[13] = 2; // difficulty 2, which must not be taken
    // One extra byte makes the block 165 bytes long, which no longer matches the record.
    block.push_back(0);
    WriteConfigFile({{"CNFG", block}});
    SetDefaultConfig();
    // Three values tell the outcomes apart: 0 means gConfig was left alone, 2 means the oversized
    // block was taken, and 1 means the defaults were applied.
    gConfig.uiDifficulty = 0;
    ASSERT_TRUE(LoadConfig());
    EXPECT_EQ(+(gConfig.uiDifficulty), 1u);
    // The fresh file replaced the unusable one.
    EXPECT_EQ(U32At(dir.ReadFile(CONFIG_PATH), 20), 164u);
}

TEST_F(Config, StoredBindingReplacesTheDefaultOfItsCommandOnly)
{
    fixtures::ByteWriter keys;
    // A count of one, then a ten-byte binding: key code 65, modifiers 2, a word of 1 and command
    // 12.
    keys.U32(1).U16(65).U16(2).U16(1).I32(12);
    WriteConfigFile({{"CNFG", DefaultBlock()}, {"KEYM", keys.Data()}});
    ASSERT_TRUE(LoadConfig());
    KeyMap& map = services.keyMap;
    // Still two bindings: the stored one took the place of F5 for command 12 instead of being
    // added, and command 13 kept its F6.
    ASSERT_EQ(map.BindingCount(), 2);
    EXPECT_EQ(+(map.GetKeyBinding(map.FindKeyBinding(12))->usKeyCode), 65);
    EXPECT_EQ(+(map.GetKeyBinding(map.FindKeyBinding(12))->usModifiers), 2);
    EXPECT_EQ(+(map.GetKeyBinding(map.FindKeyBinding(13))->usKeyCode), 117);
}

TEST_F(Config, KeyBindingCountBeyondItsChunkIsIgnored)
{
    fixtures::ByteWriter keys;
    // Fifty bindings would need 4 + 50 * 10 = 504 bytes, but the chunk has 14. Even the one
    // complete binding must not be used, so command 12 stays on 116.
    keys.U32(50).U16(65).U16(0).U16(1).I32(12);
    std::vector<UINT8> block = DefaultBlock();
    // The bad chunk comes first on purpose, as skipping it must not keep the settings behind it
    // from being read.
    WriteConfigFile({{"KEYM", keys.Data()}, {"CNFG", block}});
    ASSERT_TRUE(LoadConfig());
    EXPECT_EQ(services.keyMap.GetKeyBinding(services.keyMap.FindKeyBinding(12))->usKeyCode, 116);
    EXPECT_EQ(ConfigBytes(), block);
}

// A key file that rebinds the same two commands over and over, as a damaged or
// hostile file may: reading it must cost time linear in its bindings.
std::vector<UINT8> RebindingKeys(UINT32 uiRebinds)
{
    fixtures::ByteWriter keys;
    keys.U32(uiRebinds);
    // Commands 12 and 13 alternate while the key codes run through 65 to 90: binding 0 is key 65
    // for command 12, binding 1 is key 66 for command 13, and binding 26 is key 65 for command 12
    // again.
    for (UINT32 i = 0; i < uiRebinds; ++i)
        keys.U16(UINT16(65 + i % 26)).U16(0).U16(1).I32(12 + INT32(i % 2));
    return keys.Data();
}

TEST_F(Config, RebindingTheSameCommandsCostsTimeLinearInTheRebinds)
{
    constexpr UINT32 FEW = 25000, MANY = 100000;
    // Four times the rebinds may take about four times as long, far from the
    // sixteen times of a quadratic rebinding; the slack absorbs timer noise.
    constexpr double MOST_RATIO = 8.0, SLACK_SECONDS = 0.05;
    // The thread's own processor time, not the wall clock: other programs on
    // a loaded machine must not make the load look slower than it is.
    auto threadSeconds = []
    {
        timespec now{};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
        return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
    };
    auto secondsToLoad = [&](UINT32 uiRebinds)
    {
        // The file is built before the clock is read, so that only the load is timed.
        WriteConfigFile({{"CNFG", DefaultBlock()}, {"KEYM", RebindingKeys(uiRebinds)}});
        const double start = threadSeconds();
        EXPECT_TRUE(LoadConfig());
        return threadSeconds() - start;
    };
    // Outside disturbance can only add time, so the smaller of two runs is the better estimate.
    const double flFew = std::min(secondsToLoad(FEW), secondsToLoad(FEW));
    const double flMany = std::min(secondsToLoad(MANY), secondsToLoad(MANY));
    EXPECT_LE(flMany, MOST_RATIO * flFew + SLACK_SECONDS) << FEW << " rebinds: " << flFew << " s";
    KeyMap& map = services.keyMap;
    // The last binding of a command wins. Command 12 was last set at index 99998, giving 65 + 2 =
    // 67, and command 13 at index 99999, giving 68.
    EXPECT_EQ(+(map.GetKeyBinding(map.FindKeyBinding(12))->usKeyCode), 65 + (MANY - 2) % 26);
    EXPECT_EQ(+(map.GetKeyBinding(map.FindKeyBinding(13))->usKeyCode), 65 + (MANY - 1) % 26);
}

// Until the main game screen holds a key map, the stored bindings are kept
// as read and written back, never replaced by an empty list.
TEST_F(Config, StoredBindingsSurviveASaveWithoutAKeyMap)
{
    fixtures::ByteWriter keys;
    keys.U32(1).U16(65).U16(2).U16(1).I32(12);
    WriteConfigFile({{"CNFG", DefaultBlock()}, {"KEYM", keys.Data()}});
    // Keeps the working hook so that it can be put back for the second load.
    auto keyMapOfTheScreen = services.fakes.mainScreen.onMGSGetKeyMap;
    services.fakes.mainScreen.onMGSGetKeyMap = [] { return nullptr; };
    ASSERT_TRUE(LoadConfig());
    ASSERT_TRUE(SaveConfig());

    services.fakes.mainScreen.onMGSGetKeyMap = keyMapOfTheScreen;
    // The ini file alone would give command 12 the key 116, so finding 65 here shows that the
    // binding got through the load and the save without a key map.
    ASSERT_TRUE(LoadConfig());
    KeyMap& map = services.keyMap;
    EXPECT_EQ(+(map.GetKeyBinding(map.FindKeyBinding(12))->usKeyCode), 65);
    EXPECT_EQ(+(map.GetKeyBinding(map.FindKeyBinding(12))->usModifiers), 2);
}

TEST_F(Config, QualityChunkIsHandedToItsOwner)
{
    fixtures::ByteWriter quality;
    quality.U32(1);
    // All 17 switches are on except number 3; checking its neighbour 4 as well would reveal a
    // shift by one.
    for (int i = 0; i < 17; ++i)
        quality.U8(i == 3 ? 0 : 1);
    WriteConfigFile({{"CNFG", DefaultBlock()}, {"QLTY", quality.Data()}});
    ASSERT_TRUE(LoadConfig());
    EXPECT_FALSE(services.QualitySwitch(3));
    EXPECT_TRUE(services.QualitySwitch(4));
}

struct BadFileCase
{
    const char* zName;
    std::vector<UINT8> bytes;
};

class ConfigBadFile : public Config, public ::testing::WithParamInterface<BadFileCase>
{
};

std::vector<UINT8> NotAChunkFile()
{
    // At 200 bytes this is longer than the 188 needed to reach the end of the settings, so it has
    // to be refused for its content and not for its length.
    return std::vector<UINT8>(200, 0x5A);
}

std::vector<UINT8> OuterHeaderOnly()
{
    // The size field announces 40 bytes, but the file ends right after it, before the child count
    // at offset 10.
    return {'R', 'I', 'F', 'F', 1, 0, 40, 0, 0, 0};
}

INSTANTIATE_TEST_SUITE_P(Cases, ConfigBadFile,
                         ::testing::Values(BadFileCase{"Empty", {}},
                                           BadFileCase{"NotAChunkFile", NotAChunkFile()},
                                           BadFileCase{"OuterHeaderOnly", OuterHeaderOnly()}),
                         [](const ::testing::TestParamInfo<BadFileCase>& info)
                         { return info.param.zName; });

TEST_P(ConfigBadFile, UnreadableFileGivesDefaults)
{
    dir.WriteFile(CONFIG_PATH, GetParam().bytes);
    gConfig.uiDifficulty = 2;
    ASSERT_TRUE(LoadConfig());
    EXPECT_EQ(+(gConfig.uiDifficulty), 1u);
    // The unusable file must have been replaced by a proper one, so that the next start does not
    // meet it again.
    std::vector<UINT8> rewritten = dir.ReadFile(CONFIG_PATH);
    ASSERT_GE(rewritten.size(), 4u);
    EXPECT_EQ(std::string(rewritten.begin(), rewritten.begin() + 4), "RIFF");
}

TEST_F(Config, TruncatedFileGivesDefaults)
{
    SetDefaultConfig();
    gConfig.uiDifficulty = 2;
    ASSERT_TRUE(SaveConfig());
    std::vector<UINT8> file = dir.ReadFile(CONFIG_PATH);
    // The stored difficulty of 2 at file offset 37 survives this cut. Getting 1 after loading
    // therefore shows that a partly read block is dropped as a whole.
    file.resize(24 + 100); // cut inside the settings block
    dir.WriteFile(CONFIG_PATH, file);
    ASSERT_TRUE(LoadConfig());
    EXPECT_EQ(+(gConfig.uiDifficulty), 1u);
}
} // namespace
