/*
 * Supplies the default behaviour of the game's service table. Many methods forward to free
 * functions of the game rules or the platform library, some keep small state (quality switches,
 * volumes in gConfig, the key map), and the rest give fixed neutral answers. Callers go through
 * Services(), which follows a pointer that SetGameServices can redirect to another implementation.
 */
#include "game/GameServices.h"

#include <cstring>
#include <strings.h>
#include <unistd.h>

#include "game/Abilities.h"
#include "game/Chunk.h"
#include "game/Configuration.h"
#include "game/GameplayMods.h"
#include "game/InputMapper.h"
#include "game/ItemManager.h"
#include "game/PCItem.h"
#include "platform/Blitters.h"
#include "platform/Font.h"
#include "platform/Format.h"
#include "platform/Library.h"
#include "platform/Shell.h"
#include "platform/Sound.h"
#include "platform/VideoObject.h"

namespace
{
constexpr UINT32 QUALITY_CHUNK_VERSION = 1;

GameServices gDefaultServices;
GameServices* gpServices = &gDefaultServices;

// The key map of the main game screen, kept here until that screen owns it.
KeyMap* gpDefaultKeyMap = nullptr;

// Built on first use and kept until the program ends, so pointers to it stay valid across reloads.
KeyMap& DefaultKeyMap()
{
    static KeyMap keyMap;
    return keyMap;
}
} // namespace

GameServices& Services()
{
    return *gpServices;
}

// Null selects the defaults, so the pointer behind Services() is never null. The caller keeps
// ownership of the object and must keep it alive while installed; the returned pointer lets it
// restore the previous one.
GameServices* SetGameServices(GameServices* pServices)
{
    GameServices* pPrevious = gpServices;
    gpServices = pServices != nullptr ? pServices : &gDefaultServices;
    return pPrevious;
}

// In this and the similar forwarders the leading :: picks the free function; without it the method
// would call itself.
void GameServices::RebuildTotalMods(PCRecord* pPC)
{
    ::RebuildTotalMods(pPC);
}

void GameServices::UpdateCharacterConditionMods(PCRecord* pPC)
{
    ::UpdateCharacterConditionMods(pPC);
}

void GameServices::UpdateCharacterMods(PCRecord* pPC)
{
    ::UpdateCharacterMods(pPC);
}

bool GameServices::CharHasAbility(const PCRecord* pPC, UINT32 uiAbility)
{
    return ::CharHasAbility(pPC, uiAbility);
}

float GameServices::ScaleByClassLevel(const PCRecord* pPC, UINT32 uiAbility, float flValue)
{
    return float(::ScaleByClassLevel(pPC, uiAbility, flValue));
}

void GameServices::PCItemInit()
{
    ::PCItemInit();
}

void GameServices::PCItemShutdown()
{
    ::PCItemShutdown();
}

void GameServices::UnequipUnusableItems(PCRecord* pPC)
{
    ::UnequipUnusableItems(pPC);
}

UINT32 GameServices::ItemStackWeight(const PCItem* pItem)
{
    return ::ItemStackWeight(pItem);
}

void GameServices::SetHandType(PCRecord* pPC, UINT32 uiSlot)
{
    ::SetHandType(pPC, uiSlot);
}

// Option names match in any letter case. The value buffer is emptied first, so it holds a string
// even when the answer is false, and it may be null when only the option's presence matters.
// "/LOAD" has no value.
bool GameServices::CommandLineOption(const char* zOption, char* zValue, UINT32 uiCapacity)
{
    if (zValue != nullptr && uiCapacity > 0)
        zValue[0] = '\0';
    if (zOption == nullptr)
        return false;
    if (strcasecmp(zOption, "/LOAD") == 0)
        return IsLoadAtStart();
    if (strcasecmp(zOption, "/STRINGDATA") == 0)
    {
        const char* zPath = GetStringDataPath();
        if (zPath == nullptr)
            return false;
        if (zValue != nullptr && uiCapacity > 0)
            FormatText(zValue, uiCapacity, "%s", zPath);
        return true;
    }
    return false;
}

void GameServices::ClearRunningFlag()
{
    fGameRunning = false;
}

// sysconf gives -1 when it cannot answer, and 0 is then returned. Both factors are widened before
// multiplying: 2097152 pages of 4096 bytes make 8589934592, too much for 32 bits.
UINT64 GameServices::TotalPhysicalMemory()
{
    long lPages = sysconf(_SC_PHYS_PAGES);
    long lPageSize = sysconf(_SC_PAGE_SIZE);
    if (lPages <= 0 || lPageSize <= 0)
        return 0;
    return static_cast<UINT64>(lPages) * static_cast<UINT64>(lPageSize);
}

bool GameServices::InitializeLibraries()
{
    return InitializeFileDatabase();
}

bool GameServices::AddPatchLibraries(const char* zDirectory)
{
    // Only a negative result is a failure; zero passes.
    return ::AddPatchLibraries(zDirectory) >= 0;
}

void GameServices::ShutdownLibraries()
{
    ShutdownFileDatabase();
}

void GameServices::ServiceSounds()
{
    ::ServiceSounds();
}

void GameServices::SetShadeTableFactor(float flFactor)
{
    ::SetShadeTableFactor(flFactor);
    // The table is rebuilt after the factor is set, so the new factor takes effect at once.
    BuildShadeTable();
}

INT32 GameServices::LoadFont(const char* zPath)
{
    return ::LoadFont(zPath);
}

void GameServices::BuildFontShadePalettes(INT32 iFontSlot, INT32 iTintKind)
{
    VideoObject* pFont = GetFontObject(iFontSlot);
    // A slot without a font is ignored.
    if (pFont != nullptr)
        BuildVideoObjectShades(pFont, static_cast<UINT32>(iTintKind));
}

bool GameServices::CopyInterfacePalette(UINT32 uiPart, UINT16* pPalette)
{
    (void)uiPart;
    // The caller's table must have room for 256 entries; all of them become 0.
    std::memset(pPalette, 0, 256 * sizeof(UINT16));
    return true;
}

const void* GameServices::GetFontPalette(INT32 iFontSlot)
{
    return ::GetFontPalette(iFontSlot);
}

void GameServices::SetFontPalette(INT32 iFontSlot, const void* pPalette)
{
    // The palette is one that GetFontPalette handed out for this font.
    if (pPalette != nullptr)
        ::SetFontPalette(iFontSlot, static_cast<UINT16*>(const_cast<void*>(pPalette)));
}

void GameServices::SetDialogDefaults(INT32 iFontSlot, UINT32 uiColour1, UINT32 uiColour2,
                                     UINT32 uiColour3)
{
    (void)iFontSlot;
    (void)uiColour1;
    (void)uiColour2;
    (void)uiColour3;
}

void GameServices::SetRegionHelp(bool fOn, UINT32 uiDelay)
{
    (void)fOn;
    (void)uiDelay;
}

// Only records the volume. When ApplyConfig's call ends here with a value taken from gConfig,
// nothing changes.
void GameServices::SetAmbientSoundVolume(UINT32 uiVolume)
{
    gConfig.ubSoundVolume = static_cast<UINT8>(uiVolume);
}

void GameServices::SetMusicVolume(UINT32 uiVolume)
{
    gConfig.ubMusicVolume = static_cast<UINT8>(uiVolume);
}

// Numbers from QUALITY_SWITCH_COUNT up are ignored here and read as off in QualitySwitch.
void GameServices::SetQualitySwitch(UINT32 uiSwitch, bool fOn)
{
    if (uiSwitch < QUALITY_SWITCH_COUNT)
        m_ubQualitySwitches[uiSwitch] = fOn ? 1 : 0;
}

bool GameServices::QualitySwitch(UINT32 uiSwitch)
{
    return uiSwitch < QUALITY_SWITCH_COUNT && m_ubQualitySwitches[uiSwitch] != 0;
}

bool GameServices::WriteQualitySwitches(CChunkFile& file)
{
    // The chunk is 4 + 17 = 21 bytes: the version, low byte first (1 becomes 01 00 00 00), then
    // one byte per switch. ReadQualitySwitches relies on the same layout.
    UINT8 image[4 + QUALITY_SWITCH_COUNT];
    for (UINT32 i = 0; i < 4; ++i)
        image[i] = static_cast<UINT8>(QUALITY_CHUNK_VERSION >> (8 * i));
    std::memcpy(image + 4, m_ubQualitySwitches, QUALITY_SWITCH_COUNT);
    return file.Write(image, sizeof(image));
}

bool GameServices::ReadQualitySwitches(CChunkFile& file)
{
    // Read into a local copy so that a failed read leaves the switches as they were.
    UINT8 image[4 + QUALITY_SWITCH_COUNT];
    if (!file.Read(image, sizeof(image)))
        return false;
    std::memcpy(m_ubQualitySwitches, image + 4, QUALITY_SWITCH_COUNT);
    return true;
}

// Reports that no quick save exists, with the name emptied.
bool GameServices::NewestQuickSave(char* zName, UINT32 uiCapacity)
{
    if (zName != nullptr && uiCapacity > 0)
        zName[0] = '\0';
    return false;
}

INT32 GameServices::GetSaveGameLevel(const char* zName)
{
    (void)zName;
    return -1;
}

// Each call reuses the same map and drops its bindings before loading the defaults, so player
// bindings must be read afterwards.
KeyMap* GameServices::LoadKeyboardMap()
{
    gpDefaultKeyMap = &DefaultKeyMap();
    gpDefaultKeyMap->ClearKeyBindings();
    gpDefaultKeyMap->LoadKeyboardIni(KEYBOARD_INI_PATH);
    return gpDefaultKeyMap;
}

// Null until LoadKeyboardMap has run once.
KeyMap* GameServices::CurrentKeyMap()
{
    return gpDefaultKeyMap;
}

bool GameServices::DropItemInFrontOfParty(const PCItem* pItem)
{
    return ::DropItemInFrontOfParty(pItem);
}
