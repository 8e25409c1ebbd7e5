/*
 * Loads, checks, applies and saves the player's settings, all through the shared block gConfig.
 * LoadConfig loads the default key map first, then walks the file's chunks, and falls back to
 * SetDefaultConfig and SaveConfig when no usable settings block was read. ApplyConfig comes last
 * and hands volumes and gamma to the services. SaveConfig writes three chunks to a temporary file
 * and swaps it in only when all of them succeeded. Key bindings that no key map could take travel
 * from load to save in s_keptKeyBindings.
 */
#include "game/Configuration.h"

#include <cstring>
#include <vector>

#include "game/Chunk.h"
#include "game/FileReplace.h"
#include "game/InputMapper.h"
#include "platform/DebugOutput.h"
#include "platform/Format.h"
#include "platform/Shell.h"
#include "services/LevelServices.h"
#include "services/MainScreenServices.h"
#include "services/RenderServices.h"
#include "services/ServiceRegistry.h"
#include "sr/srAssert.h"

ConfigRecord gConfig = {};

namespace
{
constexpr UINT32 CHUNK_ID_CNFG = MakeChunkID("CNFG");
constexpr UINT32 CHUNK_ID_QLTY = MakeChunkID("QLTY");
constexpr UINT32 CHUNK_ID_KEYM = MakeChunkID("KEYM");
constexpr UINT32 CONFIG_PATH_CAPACITY = 64;
// Used only to check a stored count against its chunk: 3 bindings need 4 + 3 * 10 = 34 bytes.
constexpr UINT32 KEY_BINDING_FILE_SIZE = 10;

// The stored bindings as read, kept while no key map exists to take them, so
// that saving the configuration writes them back instead of an empty list.
std::vector<UINT8> s_keptKeyBindings;

// Keeps the whole chunk data, count included, so WriteConfigChunks can write it back unchanged. An
// empty chunk or an incomplete read leaves the kept bytes as they were.
void KeepKeyBindingsChunk(CChunkFile& file)
{
    std::vector<UINT8> bytes(file.GetChunkSize());
    UINT32 uiRead = 0;
    if (!bytes.empty() && file.Read(bytes.data(), UINT32(bytes.size()), &uiRead) &&
        uiRead == bytes.size())
        s_keptKeyBindings = std::move(bytes);
}

void ConfigFileName(char* zName)
{
    FormatText(zName, CONFIG_PATH_CAPACITY, "%s.%s", CONFIG_FILE_BASE, CONFIG_FILE_EXTENSION);
}

// The stored bindings of a "KEYM" chunk, replacing the defaults of their
// commands; a count that does not fit the chunk is not read at all.
void ReadKeyBindingsChunk(CChunkFile& file, KeyMap* pKeyMap)
{
    if (pKeyMap == nullptr)
    {
        KeepKeyBindingsChunk(file);
        return;
    }
    UINT8 countBytes[4];
    if (!file.Read(countBytes, sizeof(countBytes)))
        return;
    // The count is stored low byte first: 2C 01 00 00 is 300. It is widened to 64 bits because the
    // product below could wrap in 32: 429496730 * 10 would become 4 and pass the size check.
    UINT64 ullCount =
        static_cast<UINT64>(countBytes[0]) | (static_cast<UINT64>(countBytes[1]) << 8) |
        (static_cast<UINT64>(countBytes[2]) << 16) | (static_cast<UINT64>(countBytes[3]) << 24);
    if (sizeof(countBytes) + ullCount * KEY_BINDING_FILE_SIZE > file.GetChunkSize())
    {
        DEBUG_MSG("LoadConfig: WARNING - KEYM chunk is truncated, stored key bindings ignored");
        return;
    }
    // The check above has consumed the count, so the position returns to the start of the data
    // before the key map reads the list from the file itself.
    file.SeekChunkData();
    pKeyMap->LoadKeyBindings(file.GetFile(), false);
}

// Walks the top-level chunks of an open configuration file; true when a
// settings block of the right size was read into gConfig.
bool ReadConfigChunks(CChunkFile& file, KeyMap* pKeyMap)
{
    bool fConfigRead = false;
    UINT32 uiChildren = file.GetChildCount();
    for (UINT32 i = 0; i < uiChildren; ++i)
    {
        if (!file.BeginChunk(0))
            break; // a damaged header: nothing after it can be trusted
        if (!file.IsDeleted())
        {
            UINT32 uiID = file.GetChunkID();
            // A block of any other size is passed over, which leaves the result false and makes
            // LoadConfig use the defaults.
            if (uiID == CHUNK_ID_CNFG && file.GetChunkSize() == CONFIG_RECORD_SIZE)
            {
                // Reading into a local copy keeps gConfig unchanged when the read fails.
                UINT8 image[CONFIG_RECORD_SIZE];
                if (file.Read(image, sizeof(image)))
                {
                    std::memcpy(&gConfig, image, sizeof(image));
                    fConfigRead = true;
                }
            }
            else if (uiID == CHUNK_ID_KEYM)
            {
                ReadKeyBindingsChunk(file, pKeyMap);
            }
            else if (uiID == CHUNK_ID_QLTY)
            {
                GetRenderServices().ReadQualitySwitches(file);
            }
        }
        // Runs for deleted, unknown and partly read chunks too, so that the next BeginChunk starts
        // at the following sibling.
        file.SkipChunk();
        file.EndChunk();
    }
    return fConfigRead;
}

// The limit itself is allowed: 5000 passes, 5001 fails.
bool DelaysAreValid()
{
    return gConfig.uiMessageDelay <= CONFIG_MAX_DELAY && gConfig.uiCombatDelay <= CONFIG_MAX_DELAY;
}

// Needs a filled gConfig. A gamma outside the limits is replaced in gConfig itself, so the next
// save stores 1.0 as well.
void ApplyConfig()
{
    GetLevelServices().SetAmbientSoundVolume(gConfig.ubSoundVolume);
    GetLevelServices().SetMusicVolume(gConfig.ubMusicVolume);
    // Written so that a stored NaN counts as out of range too.
    if (!(gConfig.flGamma >= CONFIG_MIN_GAMMA && gConfig.flGamma <= CONFIG_MAX_GAMMA))
        gConfig.flGamma = 1.0f;
    GetRenderServices().SetGamma(gConfig.flGamma);
}

// The && chains stop at the first failure, so no later chunk is begun after one that failed. A
// false result tells SaveConfig to discard the temporary file.
bool WriteConfigChunks(CChunkFile& file)
{
    UINT8 image[CONFIG_RECORD_SIZE];
    std::memcpy(image, &gConfig, sizeof(image));
    bool fWritten =
        file.BeginChunk(CHUNK_ID_CNFG) && file.Write(image, sizeof(image)) && file.EndChunk();

    fWritten = fWritten && file.BeginChunk(CHUNK_ID_QLTY) &&
               GetRenderServices().WriteQualitySwitches(file) && file.EndChunk();

    fWritten = fWritten && file.BeginChunk(CHUNK_ID_KEYM);
    if (fWritten)
    {
        KeyMap* pKeyMap = GetMainScreenServices().MGSGetKeyMap();
        if (pKeyMap != nullptr)
        {
            fWritten = pKeyMap->SaveKeyBindings(file.GetFile());
        }
        else if (!s_keptKeyBindings.empty())
        {
            fWritten = file.Write(s_keptKeyBindings.data(), UINT32(s_keptKeyBindings.size()));
        }
        else
        {
            // A list with a count of zero, which the size check in ReadKeyBindingsChunk accepts: 4
            // + 0 bytes.
            const UINT8 noBindings[4] = {0, 0, 0, 0};
            fWritten = file.Write(noBindings, sizeof(noBindings));
        }
        // EndChunk stands first so that the chunk is closed even when writing the bindings failed.
        fWritten = file.EndChunk() && fWritten;
    }
    return fWritten;
}
} // namespace

// Clears the block first, so every setting not named below is 0. It also resets the quality
// switches, which the render services hold outside gConfig. Nothing is applied or saved here;
// LoadConfig does both afterwards.
void SetDefaultConfig()
{
    std::memset(&gConfig, 0, sizeof(gConfig));
    gConfig.fShowPortraitNumbers = 1;
    gConfig.uiCurrentLayout = 1;
    gConfig.fShowHelp = 1;
    gConfig.uiDifficulty = 1;
    gConfig.uiMessageDelay = 2500;
    gConfig.uiCombatDelay = 1000;
    gConfig.uiCombatStartDelay = 5000;
    gConfig.fLockViewHeading = 1;
    gConfig.fSmoothTurning = 1;
    gConfig.uiHelpDelay = 600;
    std::memset(gConfig.fPanelSwitch, 1, sizeof(gConfig.fPanelSwitch));
    gConfig.ubSoundVolume = 64;
    gConfig.ubMusicVolume = 31;
    gConfig.ubSpeechVolume = 64;
    gConfig.ubFootstepVolume = 19;
    gConfig.ubAmbientSwitch = 255;
    gConfig.ubMusicSwitch = 255;
    gConfig.ubQuoteSwitch = 255;
    gConfig.ubSwitch53 = 255;
    gConfig.flMoveSpeed = 2.5f;
    gConfig.flGamma = 1.0f;
    gConfig.fPartyQuotes = 1;
    gConfig.fSpeechBoxes = 1;
    gConfig.fMainScreenSwitch67 = 1;
    gConfig.fFrameSounds = 1;
    gConfig.fMonsterObjects = 1;
    gConfig.fProps = 1;
    gConfig.fStoryEvents = 1;
    gConfig.fTargeting = 1;
    gConfig.fDefaultTarget = 1;
    gConfig.fScriptKeywords = 1;

    RenderServices& services = GetRenderServices();
    for (UINT32 i = 0; i < QUALITY_SWITCH_COUNT; ++i)
        services.SetQualitySwitch(i, true);
    // All switches start on, then the machine takes some away. Exactly 64 MB (67108864 bytes)
    // still counts as small memory.
    if (GetTotalPhysicalMemory() <= LARGE_MEMORY_BYTES)
    {
        services.SetQualitySwitch(QUALITY_SWITCH_LARGE_MEMORY_A, false);
        services.SetQualitySwitch(QUALITY_SWITCH_LARGE_MEMORY_B, false);
    }
    if (services.DeviceKind() != RenderDeviceKind::OpenGL)
        services.SetQualitySwitch(QUALITY_SWITCH_TEXEL_BIAS, false);
}

bool LoadConfig()
{
    // Bindings kept by an earlier load must not reach a file saved after this one.
    s_keptKeyBindings.clear();
    char zName[CONFIG_PATH_CAPACITY];
    ConfigFileName(zName);
    // The defaults have to be in the map before the file is read, because stored bindings replace
    // them.
    GetMainScreenServices().MGSLoadKeyboardMap();
    KeyMap* pKeyMap = GetMainScreenServices().MGSGetKeyMap();

    bool fConfigRead = false;
    {
        // The inner scope ends the use of the file before SaveConfig may replace it under the same
        // name.
        CChunkFile file;
        if (file.OpenRead(zName))
            fConfigRead = ReadConfigChunks(file, pKeyMap);
        file.Close();
    }

    // Corrupt delays end the load before ApplyConfig, and the file is left in place for the player
    // to delete.
    if (fConfigRead && !DelaysAreValid())
    {
        srAssertFail(
            "DelaysAreValid()", __FILE__, __LINE__,
            FormatString("LoadConfig: ERROR - Config file appears to be corrupted.  Delete %s",
                         zName));
        return false;
    }
    if (!fConfigRead)
    {
        // Quality switches read from a file without a usable settings block are overwritten here,
        // while key bindings read from it stay and go into the new file.
        SetDefaultConfig();
        // A failed save is only logged; the game still runs with the defaults.
        if (!SaveConfig())
            DEBUG_MSG("LoadConfig: WARNING - SaveConfig failed ");
    }
    ApplyConfig();
    return true;
}

bool SaveConfig()
{
    char zName[CONFIG_PATH_CAPACITY];
    ConfigFileName(zName);
    // The 8 extra bytes hold the ".tmp" suffix even for a path that fills its own buffer.
    char zTemporary[CONFIG_PATH_CAPACITY + 8];
    TemporaryPathFor(zName, zTemporary, sizeof(zTemporary));

    bool fWritten = false;
    {
        CChunkFile file;
        if (!file.Create(zTemporary))
        {
            DEBUG_MSG(FormatString("SaveConfig: ERROR - FileOpen failed on file %s", zName));
            return false;
        }
        fWritten = WriteConfigChunks(file);
        // Close is called first so that it runs after a failed write too, and its own failure also
        // counts as a failed save.
        fWritten = file.Close() && fWritten;
    }
    if (!fWritten)
    {
        FileDelete(zTemporary);
        DEBUG_MSG(FormatString("SaveConfig: ERROR - FileWrite failed on file %s", zName));
        return false;
    }
    if (!ReplaceFileWithTemporary(zTemporary, zName))
    {
        DEBUG_MSG(FormatString("SaveConfig: ERROR - could not replace file %s", zName));
        return false;
    }
    return true;
}
