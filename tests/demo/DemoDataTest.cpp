// The demo data set, read back by the game's own loaders: the game texts,
// the key map and configuration, the fonts and text palettes, every
// database of start-up, and the whole of InitializeGame on top of them.

#include <gtest/gtest.h>

#include <algorithm>

#include <cstddef>
#include <cstring>
#include <memory>
#include <sstream>
#include <string>

#include "DemoLevelSupport.h"
#include "combat/CombatSounds.h"
#include "demo/DemoContainers.h"
#include "demo/DemoData.h"
#include "demo/DemoFonts.h"
#include "demo/DemoLevel.h"
#include "demo/DemoLevels.h"
#include "demo/DemoMagic.h"
#include "demo/DemoMonsters.h"
#include "demo/DemoTables.h"
#include "fixtures/Fixtures.h"
#include "fixtures/NotBuiltFixtures.h"
#include "fixtures/PlainVideoHost.h"
#include "fixtures/ServiceFakes.h"
#include "fixtures/StartStandIns.h"
#include "game/Chunk.h"
#include "game/Configuration.h"
#include "game/Gameloop.h"
#include "game/GameplayDatabase.h"
#include "game/GameplayInit.h"
#include "game/InputMapper.h"
#include "game/LoadSaveGame.h"
#include "game/LoadSaveGameBytes.h"
#include "game/Strings.h"
#include "level/MonGen.h"
#include "level/Music.h"
#include "objects/MissileTable.h"
#include "objects/MonsterScript.h"
#include "objects/MonsterSteering.h"
#include "objects/ObjectServicesImpl.h"
#include "objects/SpellTable.h"
#include "platform/Fatal.h"
#include "platform/FileManager.h"
#include "platform/Font.h"
#include "platform/Library.h"
#include "platform/VideoObject.h"
#include "sr/srAssert.h"
#include "world/GameData.h"
#include "world/Octree.h"
#include "world/Pathing.h"

namespace
{
// The data set is written once for all tests: rendering the fonts is the
// slow part.
class DemoDataSet : public ::testing::Test
{
  protected:
    // GoogleTest calls this once for each suite, so DemoDataSet and the derived DemoFonts each
    // write a set of their own, held in turn by the same static members. The result is only stored
    // here; SetUp turns a failed write into a failure of each test, with the stored message.
    static void SetUpTestSuite()
    {
        s_pDirectory = new fixtures::TempDir();
        std::string error;
        s_fWritten = WriteDemoDataSet(s_pDirectory->Path(), DefaultDemoSources(), &error);
        s_error = error;
    }
    static void TearDownTestSuite()
    {
        // The pointer is cleared because the next suite that inherits this fixture assigns it
        // again.
        delete s_pDirectory;
        s_pDirectory = nullptr;
    }

    void SetUp() override
    {
        // The working directory is saved before the first assertion. GoogleTest calls TearDown
        // even when SetUp fails, and TearDown needs a valid path to go back to.
        m_previousDirectory = std::filesystem::current_path();
        ASSERT_TRUE(s_fWritten) << s_error;
        std::filesystem::current_path(s_pDirectory->Path());
        // The working directory and the game directory both point at the set, and both must be in
        // place before the file database opens its libraries.
        SetGameDirectory(s_pDirectory->Path().string().c_str());
        ASSERT_TRUE(InitializeFileDatabase());
    }
    void TearDown() override
    {
        // The libraries are closed while the game directory still names the set, and only then are
        // the two directories put back.
        ShutdownFileDatabase();
        SetGameDirectory(nullptr);
        std::filesystem::current_path(m_previousDirectory);
        // The configuration that LoadConfig writes is not part of the set.
        std::error_code error;
        // Most tests write no configuration. The overload with an error code lets the removal find
        // nothing without throwing, and a file that was written cannot reach the next test.
        std::filesystem::remove(s_pDirectory->Path() / "Kar8.CFG", error);
    }

    static const fixtures::TempDir& Directory() { return *s_pDirectory; }

    fixtures::AssertionsThrow m_assertions;
    fixtures::CapturedDebugOutput m_debug;

  private:
    static inline fixtures::TempDir* s_pDirectory = nullptr;
    static inline bool s_fWritten = false;
    static inline std::string s_error;
    std::filesystem::path m_previousDirectory;
};

// Reads a UTF-16 field out of a raw record. The offset is in bytes but the capacity is in 16-bit
// units. Each unit is put together from two bytes, low byte first, so the field needs no
// alignment: the bytes 0x47 0x00 give u'G'. Reading ends at the first zero unit or at the
// capacity, so a completely filled field needs no terminator.
std::u16string WideField(const void* pRecord, size_t offset, size_t capacity)
{
    std::u16string text;
    const auto* p = static_cast<const UINT8*>(pRecord) + offset;
    for (size_t i = 0; i < capacity; ++i)
    {
        char16_t unit = static_cast<char16_t>(p[2 * i] | (p[2 * i + 1] << 8));
        if (unit == 0)
            break;
        text.push_back(unit);
    }
    return text;
}

// The 8-bit counterpart of WideField. strnlen keeps the read within the capacity when the field
// has no terminating zero.
std::string NarrowField(const void* pRecord, size_t offset, size_t capacity)
{
    const auto* p = reinterpret_cast<const char*>(pRecord) + offset;
    return std::string(p, strnlen(p, capacity));
}

// The names in an open library's directory.
std::vector<std::string> LibraryNames(INT32 iLibrary)
{
    std::vector<std::string> names;
    const LibraryRecord* pRecord = GetLibraryRecord(iLibrary);
    // A library number without a record gives the same empty list as a library without entries.
    if (pRecord == nullptr)
        return names;
    for (const LibraryEntry& entry : pRecord->directory)
        names.push_back(entry.zName);
    return names;
}

// A field of a packed record by value: the test macros bind references,
// which a packed field cannot take.
template <typename T> T Copy(T value)
{
    return value;
}

bool Contains(const std::vector<std::string>& names, const std::string& name)
{
    // The match is exact, including case and backslashes, so expected names must be spelled as the
    // library's directory stores them.
    return std::find(names.begin(), names.end(), name) != names.end();
}
} // namespace

// ---- layout ------------------------------------------------------------------

TEST_F(DemoDataSet, ConfigurationFilesStayLooseAndTheRestIsPacked)
{
    EXPECT_TRUE(Directory().Exists("3DVideo.CFG"));
    EXPECT_TRUE(Directory().Exists("Data/Strings/MGSKeyboard.ini"));
    EXPECT_FALSE(Directory().Exists("Data/Strings/StringData.DAT"));
    EXPECT_FALSE(Directory().Exists("Data/Databases"));
    EXPECT_FALSE(Directory().Exists("Data/Fonts"));

    // Library 0 lists its files relative to the Data folder, so the names below lack the "Data\"
    // that the game's own paths begin with.
    std::vector<std::string> names = LibraryNames(0);
    for (const char* zName :
         {"Strings\\StringData.DAT", "Fonts\\LargeFont.dvg", "Fonts\\FONT12POINT1.dvg",
          "Fonts\\PaletteOptWhite.dvg", "Databases\\Items.DBS", "Databases\\ItemTables.DBS",
          "Databases\\Monsters.DBS", "Databases\\NPC.DBS", "Databases\\FACT.DBS",
          "Databases\\LEVELS.DBS", "Databases\\MissileTables.dbs", "Databases\\SpellTables.dbs"})
        EXPECT_TRUE(Contains(names, zName)) << zName;
    // The key file must not be packed as well, so that the loose copy is the only one in the set.
    EXPECT_FALSE(Contains(names, "Strings\\MGSKeyboard.ini"));

    // Every fixed library is there, so the game finds no gap to look for on
    // a disc.
    EXPECT_EQ(GetNumberOfLibraries(), NUMBER_OF_FIXED_LIBRARIES);
    for (INT32 i = 0; i < NUMBER_OF_FIXED_LIBRARIES; ++i)
    {
        const LibraryRecord* pRecord = GetLibraryRecord(i);
        ASSERT_NE(pRecord, nullptr) << i;
        EXPECT_TRUE(pRecord->fOpen) << i;
    }
}

TEST_F(DemoDataSet, VideoConfigurationIsTheSoftwareDeviceAt640x480x16WithStereoSound)
{
    std::vector<UINT8> bytes = Directory().ReadFile("3DVideo.CFG");
    // The comparison is byte for byte: five lines, each ended by a carriage return and a line
    // feed, the last one included.
    EXPECT_EQ(std::string(bytes.begin(), bytes.end()),
              "Software\r\n640\r\n480\r\n16\r\nOpenAL Soft Stereo\r\n");
}

// ---- game texts -------------------------------------------------------------

TEST_F(DemoDataSet, GameTextsLoadFromTheLibraryUnscrambled)
{
    // The table is not on disk as a loose file, so finding it under this path shows that the
    // lookup goes through the library.
    ASSERT_TRUE(FileExists(STRING_TABLE_DEFAULT_PATH));
    ASSERT_TRUE(LoadStringTable(STRING_TABLE_DEFAULT_PATH));
    EXPECT_EQ(giStringListLen, 2500u);
    // The %s must come through untouched, since the text is a format string.
    EXPECT_EQ(std::u16string(gppStringList[487]), u"Unidentified %s");
    EXPECT_EQ(std::u16string(gppStringList[1087]), u"Weapon");
    EXPECT_EQ(std::u16string(gppStringList[2096]), u"Quit Karrowen 8?");
    // Numbers the sources leave out show their number.
    EXPECT_EQ(std::u16string(gppStringList[0]), u"<0>");
    EXPECT_EQ(std::u16string(gppStringList[2499]), u"<2499>");
    FreeStringTable();
}

// ---- key map and configuration ----------------------------------------------

// The screen's 79 commands and developer mode's 116.
constexpr INT32 DEMO_KEY_BINDINGS = 79 + 116;

TEST_F(DemoDataSet, KeyFileGivesTheDefaultBindings)
{
    KeyMap keyMap;
    ASSERT_TRUE(keyMap.LoadKeyboardIni(KEYBOARD_INI_PATH));
    EXPECT_EQ(keyMap.BindingCount(), DEMO_KEY_BINDINGS);
    struct Case
    {
        INT32 iCommand;
        UINT16 usKey;
        UINT16 usModifiers;
    };
    // Commands 200 and 201 share key 38 and differ only in their modifiers (0 and 1), so a loader
    // that mixed up or dropped the modifiers would fail here.
    const Case cases[] = {{0, 27, 0},   {100, 'Q', 2}, {101, 13, 4}, {106, 109, 1}, {200, 38, 0},
                          {201, 38, 1}, {208, 'A', 0}, {602, 32, 0}, {1210, 'J', 4}};
    for (const Case& c : cases)
    {
        INT32 iIndex = keyMap.FindKeyBinding(c.iCommand);
        // FindKeyBinding gives a negative index for a command without a key, so the index is
        // checked before it is used to fetch the binding.
        ASSERT_GE(iIndex, 0) << c.iCommand;
        const KeyBinding* pBinding = keyMap.GetKeyBinding(iIndex);
        EXPECT_EQ(pBinding->usKeyCode, c.usKey) << c.iCommand;
        EXPECT_EQ(pBinding->usModifiers, c.usModifiers) << c.iCommand;
        EXPECT_EQ(pBinding->usEventType, KEY_BINDING_EVENT_KEY_DOWN) << c.iCommand;
    }
}

TEST_F(DemoDataSet, LoadConfigTakesTheDemoKeyMapAndWritesDefaults)
{
    // The main game screen's key-map loader, as it will load the map.
    fixtures::ServiceFakes fakes;
    KeyMap keyMap;
    // Both hooks capture the local key map by reference, so LoadConfig fills the very map that is
    // checked below. It is cleared first so that the count reflects this load alone.
    fakes.mainScreen.onMGSLoadKeyboardMap = [&keyMap]
    {
        keyMap.ClearKeyBindings();
        return keyMap.LoadKeyboardIni("Data\\Strings\\MGSKeyboard.ini");
    };
    fakes.mainScreen.onMGSGetKeyMap = [&keyMap] { return &keyMap; };
    fakes.render.onWriteQualitySwitches = [](CChunkFile&) { return true; };
    // TearDown removes Kar8.CFG after each test, so no configuration exists yet. LoadConfig has to
    // fall back on its defaults and write the file, which the last two checks confirm.
    ASSERT_TRUE(LoadConfig());
    KeyMap* pKeyMap = fakes.mainScreen.MGSGetKeyMap();
    ASSERT_NE(pKeyMap, nullptr);
    EXPECT_EQ(pKeyMap->BindingCount(), DEMO_KEY_BINDINGS);
    EXPECT_GE(pKeyMap->FindKeyBinding(213), 0);
    EXPECT_EQ(Copy(gConfig.uiMessageDelay), 2500u);
    EXPECT_TRUE(std::filesystem::exists(Directory().Path() / "Kar8.CFG"));
}

// ---- fonts -------------------------------------------------------------------

namespace
{
// The fonts and video objects up over a plain 16-bit frame buffer.
class DemoFonts : public DemoDataSet
{
  protected:
    void SetUp() override
    {
        // The base fixture goes first because the font files are read through the file database it
        // opens.
        DemoDataSet::SetUp();
        ASSERT_TRUE(InitializeVideoObjects());
        // The unique_ptr owns the built table and deletes it when SetUp ends, also when the
        // assertion fails.
        std::unique_ptr<GlyphTable> pTable(BuildGlyphTable());
        ASSERT_TRUE(InitializeFonts(pTable.get()));
    }
    void TearDown() override
    {
        // The order mirrors SetUp: fonts before the video objects they are made of, and the file
        // database last.
        FreeFonts();
        FreeGlyphTable();
        ShutdownVideoObjects();
        DemoDataSet::TearDown();
    }

    // As a member, the host exists before SetUp runs and lasts until after TearDown, so the video
    // objects have it for their whole life.
    fixtures::PlainVideoHost m_host;
};

UINT16 RedOf565(UINT16 usPixel)
{
    // Red is the top five bits of a 5-6-5 pixel: 0xF800 gives 31. Blue is the low five bits, so
    // both run from 0 to 31 and can be compared directly, with green ignored.
    return static_cast<UINT16>(usPixel >> 11);
}
UINT16 BlueOf565(UINT16 usPixel)
{
    return static_cast<UINT16>(usPixel & 0x1F);
}
} // namespace

TEST_F(DemoFonts, EveryFontLoadsWithAGlyphForEachTablePosition)
{
    // The loop runs over the demo's own font table, so a font added there is covered without a
    // change here.
    for (const DemoFontDescription& font : DemoFontTable())
    {
        std::string path = std::string("Data\\Fonts\\") + font.zName + ".dvg";
        INT32 iFont = LoadFont(path.c_str());
        ASSERT_GE(iFont, 0) << font.zName;
        VideoObject* pFont = GetFontObject(iFont);
        ASSERT_NE(pFont, nullptr);
        EXPECT_EQ(pFont->usNumberOfFrames, GLYPH_TABLE_SIZE) << font.zName;
        // The line is at least as high as the pixel size asked for.
        EXPECT_GE(GetFontHeight(iFont), font.uiPixelSize) << font.zName;
        // The upper bound catches a font rendered far too large. For a pixel size of 12 the height
        // may be 12 to 25.
        EXPECT_LT(GetFontHeight(iFont), 2 * font.uiPixelSize + 2) << font.zName;
        EXPECT_LT(StringPixelWidth(u"i", iFont), StringPixelWidth(u"W", iFont)) << font.zName;
        // The width of a text is the plain sum of its parts: no kerning and no extra gap where two
        // pieces join. Code that measures a line piece by piece can rely on this.
        EXPECT_EQ(StringPixelWidth(u"Karrowen", iFont),
                  StringPixelWidth(u"Karr", iFont) + StringPixelWidth(u"owen", iFont));
    }
}

TEST_F(DemoFonts, PrintedTextInksTheBufferInTheFontsColours)
{
    INT32 iFont = LoadFont("Data\\Fonts\\monsterdamage_font.dvg");
    ASSERT_GE(iFont, 0);
    SetFontDestination(-14, 0, 0, 640, 480, false);
    std::vector<UINT16> buffer(200 * 40, 0);
    // The second argument is the length of a row in bytes, not pixels: 200 pixels of 2 bytes make
    // 400. The text starts at column 2, row 2, which leaves room for the outline to its left and
    // above.
    PrintTextToBuffer(reinterpret_cast<UINT8*>(buffer.data()), 200 * sizeof(UINT16), iFont, 2, 2,
                      u"%d", 42);
    int iLetter = 0, iShadow = 0;
    // The shadow colour is taken from the font's own palette, already in the buffer's pixel
    // format, so outline pixels can be recognised by value.
    UINT16 usShadow = GetFontPalette(iFont)[GLYPH_SHADOW_INDEX];
    for (UINT16 usPixel : buffer)
    {
        // The shadow is tested first, since an outline pixel taken for a letter would be held to
        // the check for red.
        if (usPixel == usShadow)
            ++iShadow;
        else if (usPixel != 0)
        {
            ++iLetter;
            EXPECT_GT(RedOf565(usPixel), BlueOf565(usPixel)); // the damage font is red
        }
    }
    EXPECT_GT(iLetter, 20);
    // Both minimums are low on purpose: they ask for real letter shapes and not a few stray
    // pixels, without fixing the exact rendering.
    EXPECT_GT(iShadow, 20); // its letters are outlined
    // Nothing lands right of the text's measured width (plus its outline).
    INT32 iWidth = StringPixelWidth(u"42", iFont);
    for (int y = 0; y < 40; ++y)
        for (int x = 2 + iWidth; x < 200; ++x)
            EXPECT_EQ(buffer[static_cast<size_t>(y) * 200 + x], 0) << x << "," << y;
}

TEST_F(DemoFonts, SetUpFontsLoadsEveryFontAndTheTextPalettes)
{
    fixtures::StartStandIns services;
    ASSERT_TRUE(SetUpFonts());
    for (UINT32 i = 0; i < GAME_FONT_COUNT; ++i)
        EXPECT_GE(giGameFonts[i], 0) << i;
    // The second slots of a file are fonts of their own.
    EXPECT_NE(giGameFonts[FONT_SMALL], giGameFonts[FONT_SMALL_2]);
    ASSERT_NE(TextPalettes[0], nullptr);
    ASSERT_NE(TextPalettes[3], nullptr);
    EXPECT_GT(RedOf565(TextPalettes[0][GLYPH_RAMP_FIRST]),
              BlueOf565(TextPalettes[0][GLYPH_RAMP_FIRST])); // red
    EXPECT_LT(RedOf565(TextPalettes[3][GLYPH_RAMP_FIRST]),
              BlueOf565(TextPalettes[3][GLYPH_RAMP_FIRST])); // blue
    // The loop variable is a reference to the pointer, so the global entry itself is cleared after
    // the free and later code finds null instead of a dangling palette.
    for (UINT16*& pPalette : TextPalettes)
    {
        std::free(pPalette);
        pPalette = nullptr;
    }
}

// ---- databases --------------------------------------------------------------

TEST_F(DemoDataSet, ItemDatabaseReadsBackTheDemoItems)
{
    ASSERT_TRUE(LoadItemDatabase());
    // Spare records run up to the container item that heads a chest's pile.
    ASSERT_EQ(gXStatus.uiItemsInDatabase, DEMO_CONTAINER_ITEM + 1);
    EXPECT_EQ(
        std::u16string(reinterpret_cast<const char16_t*>(gpItemDB[DEMO_CONTAINER_ITEM].zName)),
        u"Treasure");
    // The demo's items fill records 0 to size() - 1, so this index is the first spare one.
    EXPECT_EQ(gpItemDB[DemoItems().size()].zName[0], 0) << "a spare record has no name";
    // A record's position is its item number, so items must come back in the order of DemoItems.
    // Drop tables and merchants' stock refer to items by that number.
    for (size_t i = 0; i < DemoItems().size(); ++i)
    {
        const ItemDBRecord& record = gpItemDB[i];
        const DemoItem& item = DemoItems()[i];
        EXPECT_EQ(WideField(&record, offsetof(ItemDBRecord, zName), ITEM_NAME_LENGTH), item.name);
        EXPECT_EQ(Copy(record.ubType), item.ubType);
        EXPECT_EQ(Copy(record.usSubtype), item.usSubtype);
        EXPECT_EQ(Copy(record.iValue), item.iValue);
        EXPECT_EQ(Copy(record.usWeight), item.usWeight);
        EXPECT_EQ(Copy(record.ubMultiKind), item.ubMulti);
        EXPECT_EQ(Copy(record.ubGender), 3);
        EXPECT_EQ(Copy(record.fDeleted), 0);
        EXPECT_EQ(Copy(record.usAttackModes), item.usAttackModes);
        // A weapon held in hand attacks in one of its modes.
        if (item.ubType == 0 || item.ubType == 3)
        {
            // Types 0 and 3 are the weapons meant here; items of other types may have no attack
            // mode.
            EXPECT_NE(item.usAttackModes, 0u) << "weapon " << i;
        }
        // Counts and charges must stay below 256.
        EXPECT_LT(
            Copy(record.CountDice.sBonus + record.CountDice.ubNumber * record.CountDice.ubSides),
            256);
    }
    EXPECT_EQ(Copy(gpItemDB[3].CountDice.sBonus), 19); // a stack of 20 arrows
    FreeItemDatabase();
}

TEST_F(DemoDataSet, DropTablesReadBackByName)
{
    ASSERT_TRUE(LoadDropItemDatabase());
    EXPECT_EQ(gXStatus.uiDropTablesInDatabase, 0u);
    // The set has named drop tables only, so the count of the others is zero and the lookup below
    // goes through ppNamedTables.
    ASSERT_EQ(gXStatus.uiNamedDropTablesInDatabase, DemoDropTables().size());
    const NamedDropItemTable* pTable = gpDropItemDB->ppNamedTables[0];
    // The name lies at the very start of the record, in a field of 256 bytes.
    EXPECT_EQ(NarrowField(pTable, 0, 256), "Goblin Loot");
    EXPECT_EQ(Copy(pTable->Entry[1].fPresent), 1);
    // Item 3 is the stack of arrows in the item database.
    EXPECT_EQ(Copy(pTable->Entry[1].usItem), 3);
    EXPECT_EQ(Copy(pTable->Entry[1].ubChance), 50);
    // Slots are marked one by one as used or free through fPresent, so a reader has to test each
    // slot and not rely on a count.
    EXPECT_EQ(Copy(pTable->Entry[3].fPresent), 0);
    FreeDropItemDatabase();
}

TEST_F(DemoDataSet, MonsterSpeciesReadOneByOne)
{
    ASSERT_TRUE(LoadMonsterDatabase(nullptr));
    ASSERT_EQ(gXStatus.uiMonstersInDatabase, DemoMonsters().size());

    // Species are fetched by number into the caller's record. This one record is used again for
    // every load, so each group of checks must come before the next load overwrites it.
    MonsterDBRecord record;
    ASSERT_TRUE(LoadMonsterRecord(0, &record));
    EXPECT_EQ(WideField(&record, offsetof(MonsterDBRecord, zName), MONSTER_NAME_LENGTH), u"Goblin");
    EXPECT_EQ(Copy(record.HitPoints.ubNumber), 2);
    EXPECT_EQ(Copy(record.HitPoints.ubSides), 6);
    EXPECT_EQ(Copy(record.Attack[0].fHasAttack), 1);
    EXPECT_EQ(Copy(record.Attack[1].fHasAttack), 0);
    EXPECT_EQ(Copy(record.usDBIndex), 0);
    EXPECT_EQ(NarrowField(&record, offsetof(MonsterDBRecord, zGraphicsFile), 48), "goblin");

    // The hidden part of a name is cut off on loading.
    ASSERT_TRUE(LoadMonsterRecord(2, &record));
    EXPECT_EQ(WideField(&record, offsetof(MonsterDBRecord, zGenericName), MONSTER_NAME_LENGTH),
              u"Undead");

    // The NPC species names its NPC.
    ASSERT_TRUE(LoadMonsterRecord(3, &record));
    // Bit 0 of the flags marks a species that stands for an NPC. Masking it out keeps the check
    // independent of the other flags.
    EXPECT_EQ(Copy(record.ubFlags & 1), 1);
    EXPECT_EQ(Copy(record.ubNPCIndex), 1);
    ASSERT_TRUE(LoadMonsterRecord(5, &record));
    EXPECT_EQ(Copy(record.ubFlags & 1), 1);
    EXPECT_EQ(Copy(record.ubNPCIndex), 3) << "the warden's";

    // The retired species stays in its place, flagged deleted.
    constexpr UINT32 kRetiredSpecies = 4;
    // Loading a deleted species still succeeds, so callers have to look at fDeleted themselves.
    // Keeping its place means that later species, such as number 5 above, keep their numbers.
    ASSERT_TRUE(LoadMonsterRecord(kRetiredSpecies, &record));
    EXPECT_EQ(Copy(record.fDeleted), 1);
    EXPECT_TRUE(m_debug.Contains("has been DELETED"));
}

TEST_F(DemoDataSet, NPCsReadBackWithTheMerchantsStock)
{
    ASSERT_TRUE(LoadNPCDatabase());
    ASSERT_EQ(gXStatus.uiNPCsInDatabase, DemoNPCs().size());
    for (size_t i = 0; i < DemoNPCs().size(); ++i)
    {
        EXPECT_EQ(WideField(&gpNPCDB[i], offsetof(NPCDBRecord, zName), 40), DemoNPCs()[i].name);
        // An NPC's ID equals its row, so the ID can serve as an index into gpNPCDB.
        EXPECT_EQ(Copy(gpNPCDB[i].iNPCID), static_cast<INT32>(i));
    }
    const NPCDBEntry& mira = gpNPCDB[0];
    ASSERT_NE(mira.plsStockList, nullptr);
    // The length is asserted before the first entry is fetched, so a missing stock ends the test
    // here and not in a bad read.
    ASSERT_EQ(PLLength(mira.plsStockList), 4);
    const auto* pFirst = static_cast<const MerchantStockEntry*>(PLGet(mira.plsStockList, 0));
    EXPECT_EQ(Copy(pFirst->iItem), 6);
    EXPECT_EQ(Copy(pFirst->ubCount), 5);
    EXPECT_EQ(Copy(pFirst->fAlwaysInStock), 1);
    // Tobin keeps a small stock, bought at half and sold at one and a half
    // times the value.
    const NPCDBEntry& tobin = gpNPCDB[1];
    ASSERT_NE(tobin.plsStockList, nullptr);
    EXPECT_EQ(PLLength(tobin.plsStockList), 2);
    float flFactors[2] = {};
    // The merchant data is a raw block whose first two floats are the buying and selling factors.
    // memcpy reads them without regard to alignment. With 0.5 and 1.5, an item worth 100 is bought
    // at 50 and sold at 150.
    std::memcpy(flFactors, tobin.MerchantData, sizeof(flFactors));
    EXPECT_EQ(flFactors[0], 0.5f);
    EXPECT_EQ(flFactors[1], 1.5f);
    EXPECT_EQ(Copy(gpNPCDB[2].fRecruitable), 1);
    EXPECT_EQ(WideField(&gpNPCDB[2], offsetof(NPCDBRecord, zFullName), 40), u"Sir Aldric of Venn");
    FreeNPCDatabase();
}

TEST_F(DemoDataSet, FactsAndLevelsReadBack)
{
    ASSERT_TRUE(LoadFactDatabase());
    ASSERT_EQ(gXStatus.uiFactsInDatabase, DemoFacts().size());
    // Row 0 carries no name.
    EXPECT_EQ(NarrowField(&gpFactDB[0], offsetof(FactDBRecord, zName), 50), "");
    EXPECT_EQ(NarrowField(&gpFactDB[2], offsetof(FactDBRecord, zName), 50), "TobinAskedForHelp");
    EXPECT_EQ(Copy(gpFactDB[2].fJournal), 1);
    EXPECT_EQ(WideField(&gpFactDB[2], offsetof(FactDBRecord, zTextFalse), 108),
              u"Old Tobin seems troubled.");
    FreeFactDatabase();

    ASSERT_TRUE(LoadLevelDatabase());
    EXPECT_EQ(gXStatus.uiLevelsInDatabase, DEMO_LEVEL_COUNT);
    // Rows count from 0, so the number of levels must be greater than the demo level's index, not
    // merely equal to it.
    EXPECT_GT(gXStatus.uiLevelsInDatabase, UINT32(DEMO_LEVEL_INDEX)) << "the demo level's row";
    FreeLevelDatabase();
}

TEST_F(DemoDataSet, MissileAndSpellTablesReadBackFromTheLibrary)
{
    ASSERT_TRUE(LoadMissileTables());
    ASSERT_EQ(s_uiMissileCount, DemoMissiles().size());
    for (size_t i = 0; i < DemoMissiles().size(); ++i)
    {
        const DemoMissile& missile = DemoMissiles()[i];
        const MissileTableRecord& record = s_pMissileTable[i];
        EXPECT_STREQ(record.acMissileName, missile.zName) << i;
        EXPECT_EQ(Copy(record.iAmountWord), missile.iAmountWord) << i;
        EXPECT_EQ(Copy(record.iHitValue), missile.iHitValue) << i;
        EXPECT_EQ(record.fSpellMissile, missile.fSpellMissile) << i;
    }
    // The game picks a missile by its constant, so the order of DemoMissiles matters: the rocket
    // must sit in the row that MISSILE_TYPE_ROCKET names.
    EXPECT_STREQ(s_pMissileTable[MISSILE_TYPE_ROCKET].acMissileName, "Rocket");
    FreeMissileTables();

    ASSERT_TRUE(LoadSpellTables());
    // The spell table always has its full size, while the loop checks only the rows that
    // DemoSpells describes.
    ASSERT_EQ(s_uiSpellCount, SPELL_TABLE_COUNT);
    for (size_t i = 0; i < DemoSpells().size(); ++i)
    {
        const DemoSpell& spell = DemoSpells()[i];
        const SpellTableRecord& record = s_pSpellTable[i];
        EXPECT_EQ(WideField(&record, offsetof(SpellTableRecord, awcName), SPELL_NAME_LENGTH),
                  spell.name)
            << i;
        EXPECT_EQ(Copy(record.iLevel), spell.iLevel) << i;
        EXPECT_EQ(Copy(record.iRealm), spell.iRealm) << i;
        EXPECT_EQ(Copy(record.iTargetKind), spell.iTargetKind) << i;
        EXPECT_EQ(Copy(record.iSPCost), spell.iSPCost) << i;
        EXPECT_EQ(Copy(record.iMissileType), spell.iMissileType) << i;
        // The missile flag follows from the missile type. Type 0 is a real missile, so only a
        // negative type means that the spell throws none.
        EXPECT_EQ(record.fMissile, spell.iMissileType >= 0 ? 1 : 0) << i;
        EXPECT_STREQ(record.acEffectName, spell.zEffect) << i;
    }
    FreeSpellTables();
}

// ---- the demo level ------------------------------------------------------------

TEST_F(DemoDataSet, TheDemoLevelLiesInItsTableFolderCompiled)
{
    for (const char* zFile :
         {"Spare14.lvl", "Spare14.kgd", "Spare14.cub", "Spare14.oct", "Spare14.pvl",
          "DefaultSky.lvl", "Bitmaps/hallwall.tga", "Bitmaps/grate.tga", "Bitmaps/torch.ifl",
          "Bitmaps/torch0.tga", "Bitmaps/torch1.tga"})
        EXPECT_TRUE(Directory().Exists(std::string("Levels/Spare14/") + zFile)) << zFile;
    // The game finds the editor files on disk, not in the levels library.
    EXPECT_TRUE(FileExists("Levels\\Spare14\\SPARE14.LVL"));
    EXPECT_TRUE(LibraryNames(5).empty());
    // The animated texture is a plain list of image names, one to a line, in the order they are
    // shown.
    const std::vector<UINT8> list = Directory().ReadFile("Levels/Spare14/Bitmaps/torch.ifl");
    EXPECT_EQ(std::string(list.begin(), list.end()), "torch0.tga\r\ntorch1.tga\r\n");
    // The see-through image carries its alpha channel.
    const std::vector<UINT8> grate = Directory().ReadFile("Levels/Spare14/Bitmaps/grate.tga");
    // A TGA header is 18 bytes long, so this size check also keeps the two header reads below
    // within the data.
    ASSERT_GT(grate.size(), 18u);
    // Byte 16 of the header is the number of bits per pixel. The low four bits of byte 17 give how
    // many of them are alpha: 8 of the 32 here.
    EXPECT_EQ(grate[16], 32);
    EXPECT_EQ(grate[17] & 0x0F, 8);
}

TEST_F(DemoDataSet, TheLanternsCycleFileIsPackedWithTheMonstersFiles)
{
    // The library lists the file under its bare name, while the game asks for it by its full path.
    // Both must lead to it.
    EXPECT_TRUE(Contains(LibraryNames(4), "Lantern.mon"));
    EXPECT_TRUE(FileExists(DEMO_LANTERN_CYCLE_PATH));
}

// A whole file of the set through the file database.
static std::string ReadDataFile(const std::string& path)
{
    // Failures come back as marker texts in place of the contents, so a check that prints or
    // parses the text shows what went wrong.
    const FileHandle hFile = FileOpen(path.c_str(), FILE_ACCESS_READ, false);
    if (hFile == 0)
        return "<missing>";
    std::string text(FileGetSize(hFile), '\0');
    UINT32 uiRead = 0;
    // An empty file counts as read without a call to FileRead. uiRead then stays 0 and the result
    // is an empty string.
    const bool fRead = text.empty() || FileRead(hFile, text.data(), UINT32(text.size()), &uiRead);
    FileClose(hFile);
    return fRead ? text.substr(0, uiRead) : "<unreadable>";
}

TEST_F(DemoDataSet, TheCreatureNamesAScriptOfKnownCommandsAndTheSteeringFileIsFound)
{
    // The field is set to a value that the loaded file must replace. Without this, a load that
    // changed nothing could pass, since the expected value is also the default one.
    gPathParams.ACCELERATION_FACTOR = -1.0f;
    EXPECT_TRUE(LoadPathParams());
    EXPECT_EQ(gPathParams.ACCELERATION_FACTOR, PathParams().ACCELERATION_FACTOR);
    const std::string definition =
        ReadDataFile(std::string("Data\\Monsters\\") + DEMO_MONSTER_GRAPHICS + ".mls");
    const std::string scriptName = std::string(DEMO_MONSTER_GRAPHICS) + ".msf";
    // The line ending is part of the search, so a longer script name that merely begins the same
    // way does not match.
    EXPECT_NE(definition.find("script " + scriptName + "\r\n"), std::string::npos) << definition;
    // Every line is a comment, a label or a command the script runner knows.
    std::istringstream lines(ReadDataFile("Data\\Monsters\\Scripts\\" + scriptName));
    std::string line;
    int iCommands = 0;
    while (std::getline(lines, line))
    {
        std::istringstream words(line);
        std::string first;
        // getline leaves the carriage return on each line, but extracting a word skips it as white
        // space, so a blank line yields no word and is passed over. Comments start with '*', and a
        // label is a first word that ends in ':'.
        if (!(words >> first) || first[0] == '*' || first.back() == ':')
            continue;
        EXPECT_GE(MonScriptLookup(first.c_str()), 0) << line;
        ++iCommands;
    }
    EXPECT_EQ(iCommands, 3) << "standing orders: begin, look about, end";
}

TEST_F(DemoDataSet, ThePatrolWaypointsComeBackWithTheOctree)
{
    fixtures::ExpectNotBuilt notBuilt({"Octree.ReadRegionLinks", "Octree.ReadSamplePoints"});
    const DemoLevelSource level = demotest::ReadDemoLevel();
    ASSERT_EQ(level.patrol.size(), 5u);
    GameData* pGameData = nullptr;
    auto pTree =
        std::make_unique<Octree>((std::string(DEMO_LEVEL_PATH) + ".oct").c_str(), &pGameData);
    // The octree's constructor hands the game data back through the pointer. It is owned here from
    // now on, so it is freed even when an assertion below ends the test.
    std::unique_ptr<GameData> ownGameData(pGameData);
    ASSERT_FALSE(pTree->Failed());
    ASSERT_NE(pTree->pPathing, nullptr);
    const Pathing& planner = *pTree->pPathing;
    // Waypoints are numbered from 1, so the patrol's 5 places make 6 entries, and waypoint w
    // belongs to patrol[w - 1].
    ASSERT_EQ(planner.m_ulNumWayPoints, level.patrol.size() + 1) << "number 0 is reserved";
    const UINT16 usCount = static_cast<UINT16>(level.patrol.size());
    for (UINT16 w = 1; w <= usCount; ++w)
    {
        const DemoNamedPosition* pPlace = FindDemoPosition(level, level.patrol[w - 1]);
        ASSERT_NE(pPlace, nullptr);
        // The description's coordinates are scaled by UNITS on the way into the octree. Only x and
        // z are compared; the height is left open.
        EXPECT_EQ(planner.m_pWayPoints[w].vPosition.x, pPlace->position[0] * demotest::UNITS);
        EXPECT_EQ(planner.m_pWayPoints[w].vPosition.z, pPlace->position[2] * demotest::UNITS);
        // Each linked both ways to the next, and to nothing further.
        if (w + 1 <= usCount)
        {
            // The waypoints form a chain: 1 and 2 must be linked in both directions, while 1 and 3
            // must not be. The conditions on w keep the last waypoints from asking for numbers
            // past the end.
            EXPECT_NE(planner.FindLink(w, UINT16(w + 1)), 0) << w;
            EXPECT_NE(planner.FindLink(UINT16(w + 1), w), 0) << w;
        }
        if (w + 2 <= usCount)
        {
            EXPECT_EQ(planner.FindLink(w, UINT16(w + 2)), 0) << w;
        }
    }
    // The tree goes first, and then the global pointers are cleared so that no later test finds
    // them pointing at destroyed objects.
    pTree.reset();
    gpOctree = nullptr;
    gpGameData = nullptr;
}

TEST_F(DemoDataSet, TheDemoLevelsMasterStatusHoldsItsOneContainer)
{
    CChunkFile file;
    ASSERT_TRUE(file.OpenRead(DemoMasterStatusPath().c_str()));
    ASSERT_EQ(file.GetChildCount(), 1u);
    ASSERT_TRUE(file.BeginChunk());
    EXPECT_EQ(file.GetChunkID(), CHUNK_ID_LVLS);
    ASSERT_TRUE(file.BeginChildren());
    UINT32 uiLevel = 0;
    // The level number stands ahead of the child chunks, so it is read before they are walked.
    ASSERT_TRUE(ReadChunkU32(&file, &uiLevel));
    EXPECT_EQ(uiLevel, UINT32(DEMO_LEVEL_INDEX));
    std::vector<UINT32> children;
    const UINT32 uiChildren = file.GetChildCount();
    // BeginChunk is part of the condition, so a chunk that cannot be opened ends the walk. Only
    // the ID of each child is kept; its contents are skipped to reach the next one.
    for (UINT32 i = 0; i < uiChildren && file.BeginChunk(); ++i)
    {
        children.push_back(file.GetChunkID());
        file.SkipChunk();
        file.EndChunk();
    }
    // The size is asserted first because the next lines index the first three children. Their
    // order is fixed, while the lock chunk may stand anywhere.
    ASSERT_GE(children.size(), 3u);
    EXPECT_EQ(children[0], CHUNK_ID_STAT);
    EXPECT_EQ(children[1], CHUNK_ID_MONS);
    EXPECT_EQ(children[2], CHUNK_ID_ITEM);
    // The door's lock and the plate's trap of the level's description.
    EXPECT_NE(std::find(children.begin(), children.end(), MakeChunkID("LOCK")), children.end());
}

// ---- the whole start-up -----------------------------------------------------

TEST_F(DemoFonts, InitializeGameStartsOnTheDemoData)
{
    ShutdownFileDatabase(); // InitializeGame sets the libraries up itself
    fixtures::StartStandIns services;
    // The missile and spell tables come from the demo's own files.
    ObjectServicesImpl objects;
    // The fake passes calls on to the real object services, so InitializeGame fills the missile
    // and spell tables that are counted below.
    services.fakes.objects.pForward = &objects;
    // Without the rendering layer the configuration keeps an empty block of
    // quality switches.
    services.fakes.render.onWriteQualitySwitches = [](CChunkFile& file)
    {
        // The initialiser sets the first byte to 1 and all the others to zero.
        UINT8 block[4 + QUALITY_SWITCH_COUNT] = {1};
        return file.Write(block, sizeof(block));
    };
    // The level runtime's start-up tables and music read the demo's files.
    services.fakes.level.onLoadEncounterTables = [] { return LoadEncounterTables(); };
    // Each load hook that fills a table has its free hook beside it, so ShutdownGame can empty the
    // tables again, as the checks at the end expect.
    services.fakes.level.onFreeEncounterTables = [] { FreeEncounterTables(); };
    services.fakes.level.onRegisterMusicPlaylistClass = [] { return InitMusic(); };
    // So does the hit-sound table.
    services.fakes.combat.onLoadHitSounds = [] { return LoadHitSounds(); };
    services.fakes.combat.onFreeHitSounds = [] { FreeHitSounds(); };
    // On failure the last captured debug line is shown as the likely reason. The test for an empty
    // list is needed because back() on an empty list is undefined.
    ASSERT_TRUE(InitializeGame()) << (m_debug.Lines().empty() ? "" : m_debug.Lines().back());
    EXPECT_STREQ(HitSoundName(0, 0), "HitFlesh");
    EXPECT_STREQ(AttackSoundName(WPNSND_EMPTY_HAND), "Punch");
    EXPECT_EQ(GetEncounterTableCount(), 3);
    EXPECT_EQ(gNextScreen.iScreenId, MOVIE_SCREEN);
    // From here on the counts repeat those of the single-database tests, now reached through one
    // start-up in the game's own order.
    EXPECT_EQ(giStringListLen, 2500u);
    EXPECT_EQ(gXStatus.uiItemsInDatabase, DEMO_CONTAINER_ITEM + 1);
    EXPECT_EQ(gXStatus.uiMonstersInDatabase, DemoMonsters().size());
    EXPECT_EQ(gXStatus.uiNPCsInDatabase, DemoNPCs().size());
    EXPECT_EQ(gXStatus.uiFactsInDatabase, DemoFacts().size());
    EXPECT_EQ(gXStatus.uiLevelsInDatabase, DEMO_LEVEL_COUNT);
    EXPECT_EQ(s_uiMissileCount, DemoMissiles().size());
    EXPECT_EQ(s_uiSpellCount, SPELL_TABLE_COUNT);
    for (UINT32 i = 0; i < GAME_FONT_COUNT; ++i)
        EXPECT_GE(giGameFonts[i], 0) << i;
    EXPECT_FALSE(m_debug.Contains("ERROR"));
    ShutdownGame();
    // After the shutdown a sound name is an empty string and not null, while the missile and spell
    // tables are null pointers.
    EXPECT_STREQ(HitSoundName(0, 0), "");
    EXPECT_EQ(s_pMissileTable, nullptr);
    EXPECT_EQ(s_pSpellTable, nullptr);
    EXPECT_EQ(GetEncounterTableCount(), 0);
    // Music was started through a hook that has no counterpart for the shutdown here, so the test
    // ends it itself.
    ShutdownMusic();
    ASSERT_TRUE(InitializeFileDatabase()); // for the fixture's own shutdown
}

// ---- the sources ------------------------------------------------------------

TEST(DemoSources, MissingTrueTypeFontIsReported)
{
    // Only the font directory is changed; all other sources stay valid, so the failure can come
    // from the font alone.
    DemoSources sources = DefaultDemoSources();
    sources.fontDirectory = "/nonexistent-font-directory";
    fixtures::TempDir output;
    std::string error;
    EXPECT_FALSE(WriteDemoDataSet(output.Path(), sources, &error));
    // The message must contain the path that was tried, so that a user can see which directory to
    // correct.
    EXPECT_NE(error.find("nonexistent-font-directory"), std::string::npos) << error;
}

TEST(DemoSources, TheDemoLevelIsCompiledAgainOnlyWhenItsSourcesChange)
{
    fixtures::TempDir output;
    std::string error;
    ASSERT_TRUE(WriteDemoDataSet(output.Path(), DefaultDemoSources(), &error)) << error;
    const std::filesystem::path oct = output / "Levels/Spare14/Spare14.oct";
    const std::filesystem::path lvl = output / "Levels/Spare14/Spare14.lvl";
    // Times a minute back (the editor files a minute before the run-time
    // files), so that a rewrite shows.
    const auto past = std::filesystem::last_write_time(oct) - std::chrono::seconds(60);
    for (const auto& entry : std::filesystem::directory_iterator(output / "Levels/Spare14"))
        std::filesystem::last_write_time(entry.path(), past - std::chrono::seconds(60));
    // This has to follow the loop, which has just set every file in the folder to the older time.
    // If the .oct was written at 12:00, it now says 11:59 and the .lvl says 11:58.
    std::filesystem::last_write_time(oct, past);
    std::filesystem::last_write_time(output / "Levels/Spare14/Spare14.pvl", past);
    ASSERT_TRUE(WriteDemoDataSet(output.Path(), DefaultDemoSources(), &error)) << error;
    EXPECT_EQ(std::filesystem::last_write_time(oct), past) << "unchanged sources, no compile";
    EXPECT_EQ(std::filesystem::last_write_time(lvl), past - std::chrono::seconds(60));

    // A changed editor file (here: damaged) is written over and compiled.
    output.WriteFile("Levels/Spare14/Spare14.lvl", std::string("damaged"));
    // The damaged file gets its old time back, so it looks no newer than the compiled files. The
    // change must therefore be noticed from the contents and not from the date.
    std::filesystem::last_write_time(lvl, past - std::chrono::seconds(60));
    ASSERT_TRUE(WriteDemoDataSet(output.Path(), DefaultDemoSources(), &error)) << error;
    EXPECT_GT(std::filesystem::last_write_time(oct), past);
    // The damaged text is 7 bytes long, so a size above 1000 shows that the real level was written
    // over it.
    EXPECT_GT(output.ReadFile("Levels/Spare14/Spare14.lvl").size(), 1000u);
}

TEST(DemoSources, ThePlayersFilesAreWrittenOnlyWhenMissing)
{
    fixtures::TempDir output;
    std::string error;
    ASSERT_TRUE(WriteDemoDataSet(output.Path(), DefaultDemoSources(), &error)) << error;
    const std::string keyPath = "Data/Strings/MGSKeyboard.ini";
    // The library's bytes are kept and the file is deleted below, so the later comparison shows
    // both that it was written again and that two runs give identical bytes.
    const std::vector<UINT8> library = output.ReadFile("Data/Data.dvl");
    // The replacement differs from the demo's own settings in every line, so any rewrite of the
    // file would show.
    output.WriteFile("3DVideo.CFG", std::string("OpenGL\r\n800\r\n600\r\n32\r\nNone\r\n"));
    output.WriteFile(keyPath, std::string("edited"));
    std::filesystem::remove(output.Path() / "Data/Data.dvl");

    ASSERT_TRUE(WriteDemoDataSet(output.Path(), DefaultDemoSources(), &error)) << error;
    const std::vector<UINT8> video = output.ReadFile("3DVideo.CFG");
    EXPECT_EQ(std::string(video.begin(), video.end()), "OpenGL\r\n800\r\n600\r\n32\r\nNone\r\n");
    const std::vector<UINT8> keys = output.ReadFile(keyPath);
    EXPECT_EQ(std::string(keys.begin(), keys.end()), "edited");
    EXPECT_EQ(output.ReadFile("Data/Data.dvl"), library) << "the game's own files are rewritten";

    // With the file gone, the next run has to supply it again: the player's copy is kept because
    // it exists, not because of an earlier run.
    std::filesystem::remove(output.Path() / "3DVideo.CFG");
    ASSERT_TRUE(WriteDemoDataSet(output.Path(), DefaultDemoSources(), &error)) << error;
    EXPECT_TRUE(output.Exists("3DVideo.CFG"));
}
