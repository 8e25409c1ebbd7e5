#pragma once
// The player's settings: gConfig, a 164-byte block that the whole game reads
// directly and the options screen edits in place, kept between runs in the
// configuration file Kar8.CFG (a chunk file: "CNFG" the block, "QLTY" the
// quality switches, "KEYM" the player's key bindings).

#include <cstddef>

#include "platform/Types.h"

#pragma pack(push, 1)
struct ConfigRecord
{
    UINT8 ubConfigByte0;           // 0: read only by the configuration code
    UINT8 fShowPortraitNumbers;    // 1
    UINT8 ubReserved2[4];          // 2
    UINT32 uiCurrentLayout;        // 6: LAYOUT_NORMAL is 0
    UINT8 fCombatPause;            // 10
    UINT8 fCombatSelectNext;       // 11
    UINT8 fShowHelp;               // 12
    UINT32 uiDifficulty;           // 13: 0 to 2
    UINT32 uiMessageDelay;         // 17: ms, at most CONFIG_MAX_DELAY
    UINT32 uiCombatDelay;          // 21: ms, at most CONFIG_MAX_DELAY
    UINT32 uiCombatStartDelay;     // 25: ms
    UINT32 fLockViewHeading;       // 29: camera turns to targets
    UINT32 fSmoothTurning;         // 33: read with the one above
    UINT32 uiHelpDelay;            // 37: ms
    UINT8 fPanelSwitch[4];         // 41: interface panels of the layout
    UINT8 ubReserved45;            // 45
    UINT8 ubSoundVolume;           // 46: 0 to 127
    UINT8 ubMusicVolume;           // 47: 0 to 127
    UINT8 ubSpeechVolume;          // 48: 0 to 127
    UINT8 ubFootstepVolume;        // 49: 0 to 127
    UINT8 ubAmbientSwitch;         // 50: on when 255
    UINT8 ubMusicSwitch;           // 51: on when 255
    UINT8 ubQuoteSwitch;           // 52: on when 255
    UINT8 ubSwitch53;              // 53
    UINT8 fInvertMouse;            // 54
    float flMoveSpeed;             // 55: party movement speed factor
    UINT8 ubReserved59;            // 59
    float flGamma;                 // 60: 0.1 to 2.0
    UINT8 fPartyQuotes;            // 64
    UINT8 fMainScreenSwitch65;     // 65
    UINT8 fSpeechBoxes;            // 66
    UINT8 fMainScreenSwitch67;     // 67
    UINT8 fDetailedCombatMessages; // 68
    UINT8 fAutoSave;               // 69
    UINT8 fMovieSeen;              // 70
    UINT8 ubReserved71;            // 71
    UINT8 fFrameSounds;            // 72
    UINT8 fMonsterObjects;         // 73
    UINT8 fProps;                  // 74
    UINT8 fStoryEvents;            // 75
    UINT8 fMainScreenSwitch76;     // 76
    UINT8 fTargeting;              // 77
    UINT8 fDefaultTarget;          // 78
    UINT8 fCombatSwitch79;         // 79
    UINT8 fScriptKeywords;         // 80
    UINT8 ubReserved81[83];        // 81
};
#pragma pack(pop)

static_assert(sizeof(ConfigRecord) == 164);
static_assert(offsetof(ConfigRecord, uiCurrentLayout) == 6);
static_assert(offsetof(ConfigRecord, uiDifficulty) == 13);
static_assert(offsetof(ConfigRecord, uiMessageDelay) == 17);
static_assert(offsetof(ConfigRecord, uiCombatDelay) == 21);
static_assert(offsetof(ConfigRecord, uiHelpDelay) == 37);
static_assert(offsetof(ConfigRecord, ubSoundVolume) == 46);
static_assert(offsetof(ConfigRecord, flMoveSpeed) == 55);
static_assert(offsetof(ConfigRecord, flGamma) == 60);
static_assert(offsetof(ConfigRecord, fDetailedCombatMessages) == 68);
static_assert(offsetof(ConfigRecord, fScriptKeywords) == 80);

inline constexpr UINT32 CONFIG_RECORD_SIZE = sizeof(ConfigRecord);
inline constexpr UINT32 CONFIG_MAX_DELAY = 5000;
inline constexpr float CONFIG_MIN_GAMMA = 0.1f;
inline constexpr float CONFIG_MAX_GAMMA = 2.0f;
inline constexpr const char* CONFIG_FILE_BASE = "Kar8";
inline constexpr const char* CONFIG_FILE_EXTENSION = "CFG";
inline constexpr const char* KEYBOARD_INI_PATH = "Data\\Strings\\MGSKeyboard.ini";

// Quality switches that depend on the machine.
// The graphics quality switches (their own chunk of the file).
inline constexpr UINT32 QUALITY_SWITCH_COUNT = 17;
inline constexpr UINT32 QUALITY_SWITCH_LARGE_MEMORY_A = 11;
inline constexpr UINT32 QUALITY_SWITCH_LARGE_MEMORY_B = 12;
inline constexpr UINT32 QUALITY_SWITCH_TEXEL_BIAS = 16;
inline constexpr UINT64 LARGE_MEMORY_BYTES = 64ull * 1024 * 1024;

extern ConfigRecord gConfig;

void SetDefaultConfig();
// Loads the key map and Kar8.CFG (the defaults, written to a fresh file, when
// there is none or it has no usable settings) and applies the settings. A
// settings block with a delay above CONFIG_MAX_DELAY is reported as corrupt
// through the assertion routine; the result is then false.
bool LoadConfig();
// Writes Kar8.CFG through a temporary file; false when it cannot be written
// (the old file then stays as it was).
bool SaveConfig();
