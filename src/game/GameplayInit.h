#pragma once
// The game-state records: gStatus (everything that goes whole into a saved
// game, an 18881-byte file image) and gXStatus (the running state, rebuilt
// rather than saved), their set-up at start, the reset for a new game and
// the start of a new game.
//
// gStatus is a GameStatus: the packed image GameStatusRecord followed by
// the live pointers to the character blocks. The image keeps 4-byte
// placeholders in their place (1 while the block exists, 0 without it);
// write and read the image with sizeof(GameStatusRecord) bytes.

#include <cstddef>

#include "game/CharacterRecord.h"
#include "platform/Lists.h"
#include "platform/Types.h"

inline constexpr float GAME_STATUS_VERSION = 1.1f;
inline constexpr UINT32 PARTY_INVENTORY_SIZE = 500;
inline constexpr UINT32 LEVEL_STATISTICS_COUNT = 47; // level ids 0..46
inline constexpr UINT32 MAX_RECRUITABLE_NPCS = 32;
inline constexpr UINT32 MESSAGE_BOX_BUFFERS = 4;
inline constexpr UINT32 MAX_MONSTERS_IN_DATABASE = 1000;
inline constexpr UINT32 PARTY_SPELL_EFFECTS = 12;
// The story word at 18827 (uiStoryWords[6]): the story sets it to 1 when the
// last battle is set up, the first fight after raises it to 2, and the
// finale waits for a value above 1.
inline constexpr UINT32 STORY_WORD_FINAL_BATTLE = 6;
inline constexpr UINT32 FINAL_BATTLE_SET_UP = 1;
inline constexpr UINT32 FINAL_BATTLE_FOUGHT = 2;
inline constexpr UINT32 QUADRANT_COUNT = 5;
inline constexpr UINT32 QUADRANT_CENTER = 4;
inline constexpr UINT32 MAX_CHARS_PER_QUADRANT = 3;
// The day clock a new game starts at: noon.
inline constexpr UINT32 NEW_GAME_TIME_OF_DAY = 12u * 60u * 60u * 1000u;
// Real time between automatic saves.
inline constexpr UINT32 AUTOSAVE_INTERVAL_SECONDS = 300;

#pragma pack(push, 1)

// Per-level statistics (33 bytes).
struct LevelStatistics
{
    UINT8 fVisited;
    UINT16 usCombatsFought;
    UINT16 usMonstersKilled;
    UINT32 uiExperienceGained;
    UINT32 uiGoldGained;
    UINT32 uiTimeLastLeft;
    UINT8 ubReserved[16];
};

// One of the party's active spell effects shown as spell icons (17 bytes).
struct SpellEffectEntry
{
    UINT8 fActive;
    INT32 iSpell;
    INT32 iValue[3];
};

// The party formation (132 bytes): who stands in each place of the five
// quadrants, and per party slot where it stands and which way it faces.
struct FormationSlotEntry
{
    INT8 bQuadrant;     // -1 not placed
    INT8 bPrevQuadrant; // the quadrant it had when it fell, -1 none
    INT8 bSlot;         // place within the quadrant, -1 none
    UINT8 bFacing;      // 0..3 front, right, rear, left; 4 none yet
    UINT8 ubReserved[8];
};

struct PartyFormation
{
    INT8 bOccupantChar[QUADRANT_COUNT][MAX_CHARS_PER_QUADRANT];
    UINT8 ubQuadrantOccupants[QUADRANT_COUNT];
    FormationSlotEntry SlotEntry[MAX_CHARS];
    // The record's unused tail, kept zero: copies and comparisons take the
    // whole 132-byte image, so it stays in the record.
    UINT8 ubReserved[16];
};

// The saved game state as it is stored: the "GSTA" chunk's image.
struct GameStatusRecord
{
    float flVersion;
    UINT32 CharSlot;  // placeholder of the PCRecord block pointer
    UINT32 XCharSlot; // placeholder of the XCharRecord block pointer
    UINT8 fGameStarted;
    UINT32 uiPCsInParty;
    UINT32 uiNPCsInParty;
    UINT32 uiCharsInParty;
    UINT32 uiPartyGold;
    INT32 iSelectedCharacter;
    PCItem PartyItem[PARTY_INVENTORY_SIZE];
    UINT32 uiPartyItemCount;
    UINT16 usTextBoxState; // 2 is stored as 0
    // State version 1.0 kept three buffers' counters here.
    UINT32 uiOldTextBoxLinesShown[3];
    UINT32 uiOldTextBoxLinesUsed[3];
    SpellEffectEntry PartySpellEffect[PARTY_SPELL_EFFECTS];
    UINT8 ubSpellIconState[85];
    UINT32 uiPartyFacing;
    UINT32 uiPartyMovement;
    UINT32 uiGameSeconds;
    UINT32 uiGameMsRemainder;
    INT32 iPartyOrder[MAX_CHARS];
    INT32 iCurrentLevel;
    UINT8 ubLevelStatus[256];
    LevelStatistics LevelStats[LEVEL_STATISTICS_COUNT];
    UINT8 ubPartyConcealment;  // 8211: lowers the monsters' sight of the party
    UINT8 fPartyAllRoundSight; // 8212: the party sees all round
    UINT32 uiViewHeading;      // 8213: whole degrees the view looks
    UINT8 fNoSightSurprise;    // 8217: a fight the party did not start never tests sight
    UINT8 ubReserved8218[653];
    PlaceView PartyCameraView;
    ModifierRecord PartyMods;
    UINT32 uiNextMonsterGroupID;
    UINT32 uiNextMonsterID;
    UINT32 uiNextItemID;
    UINT32 uiNextTriggerID;
    UINT8 fItemInCursor;
    PCItem CursorItem;
    UINT8 fNPCRecruited[MAX_RECRUITABLE_NPCS];
    UINT32 uiTimeOfDay; // milliseconds since midnight
    UINT32 uiTurnAccum;
    UINT8 fSearchMode;
    UINT8 fGodMode;
    float flWalkDistance;
    float flRunDistance;
    UINT32 uiMoveState;
    UINT32 uiHourAccum;
    PartyFormation Formation;
    UINT32 uiDayNumber;
    UINT8 fSingleSaveGame;
    UINT32 uiLastLevelEntryTime;
    UINT8 fRegionCheckPending;
    UINT8 ubNPCState9263;
    UINT8 fWithdrawMovedOnPending;
    UINT8 ubNPCState9265[2];
    UINT8 fHazardWarned;
    UINT8 ubStoryEventState;
    UINT8 fScriptedSequence;
    UINT32 uiHazardAccum;
    UINT8 ubRecruitedNPCRace[5];
    UINT8 ubNPCBytes9279[5];
    UINT8 fImportedParty;
    UINT8 fOfferingMade; // an offering was laid down at an offering place
    UINT8 fNPCStoryFlag;
    UINT32 uiDifficulty;
    UINT32 uiSaveFileTime[2];
    UINT8 ubNamingState[44];
    INT32 iStorySlot; // the slot the story flag names (also read by level scripts)
    UINT32 uiStaminaAccum;
    UINT8 fCond19Pending;
    UINT8 fCond19Ended;
    UINT8 fAscension;
    UINT8 fStoryTimerPending;
    UINT32 uiCond19Start;
    INT32 iCond19Slot;
    UINT32 uiStoryTimerStart;
    UINT8 fStartingScenePending;
    UINT32 uiHazardTicks;
    INT32 iPossessedSlot;
    UINT8 ubSpellCastStats[3200];
    UINT8 fFactReactions;
    INT32 iSpeciesKilled[MONSTER_SPECIES_SLOTS];
    UINT8 ubCombatEndByte;
    UINT8 ubSpellCastCounters[2224];
    UINT8 fStellarCircleSetUp;
    UINT32 uiStoryWords[9]; // from 18803: sequence stamps 18803/18807, end-game word 18827, ...
    UINT32 uiTextBoxLinesShown[MESSAGE_BOX_BUFFERS];
    UINT32 uiTextBoxLinesUsed[MESSAGE_BOX_BUFFERS];
    UINT32 uiNPCInteractionTime;
    UINT8 fNPCInteractionPending;
    UINT8 fPlayIntroOnLevelLoad;
    // Two flags of the character rules placed in the reserved bytes: level-up
    // checks stopped, and the party lost (the game then ends).
    UINT8 fLevelUpsStopped;
    UINT8 fPartyLost;
    UINT8 ubReserved18879;
    UINT8 fGameEnded;
};

#pragma pack(pop)

static_assert(sizeof(LevelStatistics) == 33);
static_assert(sizeof(SpellEffectEntry) == 17);
static_assert(sizeof(PartyFormation) == 132);
static_assert(offsetof(PartyFormation, SlotEntry) == 20);

static_assert(sizeof(GameStatusRecord) == 18881);
static_assert(offsetof(GameStatusRecord, CharSlot) == 4);
static_assert(offsetof(GameStatusRecord, XCharSlot) == 8);
static_assert(offsetof(GameStatusRecord, fGameStarted) == 12);
static_assert(offsetof(GameStatusRecord, uiPartyGold) == 25);
static_assert(offsetof(GameStatusRecord, iSelectedCharacter) == 29);
static_assert(offsetof(GameStatusRecord, PartyItem) == 33);
static_assert(offsetof(GameStatusRecord, uiPartyItemCount) == 6033);
static_assert(offsetof(GameStatusRecord, uiOldTextBoxLinesShown) == 6039);
static_assert(offsetof(GameStatusRecord, PartySpellEffect) == 6063);
static_assert(offsetof(GameStatusRecord, uiPartyFacing) == 6352);
static_assert(offsetof(GameStatusRecord, uiGameSeconds) == 6360);
static_assert(offsetof(GameStatusRecord, iPartyOrder) == 6368);
static_assert(offsetof(GameStatusRecord, iCurrentLevel) == 6400);
static_assert(offsetof(GameStatusRecord, LevelStats) == 6660);
static_assert(offsetof(GameStatusRecord, ubPartyConcealment) == 8211);
static_assert(offsetof(GameStatusRecord, uiViewHeading) == 8213);
static_assert(offsetof(GameStatusRecord, fNoSightSurprise) == 8217);
static_assert(offsetof(GameStatusRecord, PartyCameraView) == 8871);
static_assert(offsetof(GameStatusRecord, PartyMods) == 8931);
static_assert(offsetof(GameStatusRecord, uiNextMonsterGroupID) == 9034);
static_assert(offsetof(GameStatusRecord, fItemInCursor) == 9050);
static_assert(offsetof(GameStatusRecord, CursorItem) == 9051);
static_assert(offsetof(GameStatusRecord, fNPCRecruited) == 9063);
static_assert(offsetof(GameStatusRecord, uiTimeOfDay) == 9095);
static_assert(offsetof(GameStatusRecord, fSearchMode) == 9103);
static_assert(offsetof(GameStatusRecord, fGodMode) == 9104);
static_assert(offsetof(GameStatusRecord, flWalkDistance) == 9105);
static_assert(offsetof(GameStatusRecord, Formation) == 9121);
static_assert(offsetof(GameStatusRecord, uiDayNumber) == 9253);
static_assert(offsetof(GameStatusRecord, fSingleSaveGame) == 9257);
static_assert(offsetof(GameStatusRecord, fRegionCheckPending) == 9262);
static_assert(offsetof(GameStatusRecord, fWithdrawMovedOnPending) == 9264);
static_assert(offsetof(GameStatusRecord, fHazardWarned) == 9267);
static_assert(offsetof(GameStatusRecord, fScriptedSequence) == 9269);
static_assert(offsetof(GameStatusRecord, uiHazardAccum) == 9270);
static_assert(offsetof(GameStatusRecord, ubRecruitedNPCRace) == 9274);
static_assert(offsetof(GameStatusRecord, fImportedParty) == 9284);
static_assert(offsetof(GameStatusRecord, fNPCStoryFlag) == 9286);
static_assert(offsetof(GameStatusRecord, uiDifficulty) == 9287);
static_assert(offsetof(GameStatusRecord, uiSaveFileTime) == 9291);
static_assert(offsetof(GameStatusRecord, ubNamingState) == 9299);
static_assert(offsetof(GameStatusRecord, iStorySlot) == 9343);
static_assert(offsetof(GameStatusRecord, uiStaminaAccum) == 9347);
static_assert(offsetof(GameStatusRecord, fCond19Pending) == 9351);
static_assert(offsetof(GameStatusRecord, fAscension) == 9353);
static_assert(offsetof(GameStatusRecord, fStoryTimerPending) == 9354);
static_assert(offsetof(GameStatusRecord, uiCond19Start) == 9355);
static_assert(offsetof(GameStatusRecord, iCond19Slot) == 9359);
static_assert(offsetof(GameStatusRecord, uiStoryTimerStart) == 9363);
static_assert(offsetof(GameStatusRecord, fStartingScenePending) == 9367);
static_assert(offsetof(GameStatusRecord, uiHazardTicks) == 9368);
static_assert(offsetof(GameStatusRecord, iPossessedSlot) == 9372);
static_assert(offsetof(GameStatusRecord, ubSpellCastStats) == 9376);
static_assert(offsetof(GameStatusRecord, fFactReactions) == 12576);
static_assert(offsetof(GameStatusRecord, iSpeciesKilled) == 12577);
static_assert(offsetof(GameStatusRecord, ubCombatEndByte) == 16577);
static_assert(offsetof(GameStatusRecord, ubSpellCastCounters) == 16578);
static_assert(offsetof(GameStatusRecord, fStellarCircleSetUp) == 18802);
static_assert(offsetof(GameStatusRecord, uiStoryWords) == 18803);
static_assert(offsetof(GameStatusRecord, uiTextBoxLinesShown) == 18839);
static_assert(offsetof(GameStatusRecord, uiTextBoxLinesUsed) == 18855);
static_assert(offsetof(GameStatusRecord, uiNPCInteractionTime) == 18871);
static_assert(offsetof(GameStatusRecord, fPlayIntroOnLevelLoad) == 18876);
static_assert(offsetof(GameStatusRecord, fLevelUpsStopped) == 18877);
static_assert(offsetof(GameStatusRecord, fPartyLost) == 18878);
static_assert(offsetof(GameStatusRecord, fGameEnded) == 18880);

inline constexpr UINT32 GAME_STATUS_SIZE = sizeof(GameStatusRecord);
inline constexpr UINT32 PC_BLOCK_SIZE = sizeof(PCRecord) * MAX_CHARS;       // 49936
inline constexpr UINT32 XCHAR_BLOCK_SIZE = sizeof(XCharRecord) * MAX_CHARS; // 2096
static_assert(PC_BLOCK_SIZE == 49936 && XCHAR_BLOCK_SIZE == 2096);

// The live status record: the stored image and, beside it, the pointers
// the image holds placeholders for.
struct GameStatus : GameStatusRecord
{
    PCRecord* Char = nullptr;     // block of MAX_CHARS records
    XCharRecord* XChar = nullptr; // block of MAX_CHARS records
};

// ---- the running state -------------------------------------------------

// Portrait, speech and panel state of one party slot. The main game screen
// and the conversation code name the fields they own; this record fixes the
// reset values in field order.
struct RPCRecord
{
    UINT8 ubState0;
    INT32 iWord1;
    UINT8 ubBlock[108];
    INT32 iWord2;
    INT32 iWord3;
    INT32 iWord4;    // 6 after a reset
    UINT32 uiClock5; // the clock at the reset
    INT32 iWord6;
    INT32 iWord7;
    INT32 iConditionFace[2]; // 1 when able (worst condition below 15), else 2
    UINT32 uiClock8;
    UINT32 uiBlinkClock; // 5000 to 9999 ms after the reset
    UINT8 ubBytes9[6];
    INT32 iWord10;
    INT32 iWord11;
    INT32 iWord12;
    UINT8 ubByte13; // 144 after a reset
    INT32 iWords14[4];
    UINT8 ubBytes15[2];
    INT32 iWord16;
    INT32 iWord17;
    INT32 iWord18;
    UINT32 uiClock19;
    UINT8 ubBytes20[4];
    UINT32 uiClock21;
    UINT16 usWord22;
    // Further per-slot state of the rule modules (all 0 after a reset).
    UINT8 fSkillRaised[SKILL_COUNT]; // skill rose while announcing had to wait
    UINT8 fLevelUpAvailable;
    UINT8 fSwapping;
    UINT8 fWake;
    UINT8 fHadCondition19;
};

// Live item pointers of one slot's XCharRecord (whose image keeps only
// placeholders).
struct XCharLinks
{
    PCItem* pActionItem;
    PCItem* pActionItem2;
    PCItem* pItemUse;
};

struct QuoteManager;
struct GameTimer;
struct MonsterDBRecord;

inline constexpr UINT32 SPELL_CAST_STATE_SIZE = 256;

struct GameXStatus
{
    RPCRecord RPC[MAX_CHARS];
    XCharLinks XCharLink[MAX_CHARS];

    UINT32 uiItemsInDatabase;
    UINT32 uiDropTablesInDatabase;
    UINT32 uiNamedDropTablesInDatabase;
    UINT32 uiMonstersInDatabase;
    UINT32 uiNPCsInDatabase;
    UINT32 uiFactsInDatabase;
    UINT32 uiLevelsInDatabase;

    UINT8 fCombatMode;
    UINT8 fSpellCastMode;
    UINT8 fUseItemMode;
    UINT8 fNPCInteractionMode;
    UINT8 fLockPickMode;
    UINT8 fTrapDisarmMode;
    UINT8 fFormationPopupMode;
    UINT8 fSearchPending;
    UINT8 fLevelUpMode;
    UINT8 fLevelUpAvailable;
    UINT8 fPartyLoadUpdatePending;
    UINT8 fLevelUpCheckPending;

    UINT32 uiActiveMonsters;  // monsters with fActive set
    UINT32 uiHostileMonsters; // hostile monsters in combat, kept by the combat code
    UINT32 uiActiveItems;     // world items whose model is in the world

    PList* plsMonsterList;
    PList* plsMonsterGroupList;
    PList* plsItemList;
    PList* plsUnbornMonsterList;
    PList* plsUnbornMonsterGroupList;

    // Combat, rest and time of day.
    UINT8 fResting;
    UINT8 fAutoRest;
    UINT32 uiRestEnd;
    INT16 sRestPhase;
    UINT32 uiCombatWord[4];

    UINT8 fItemSelectMode;
    UINT8 fPartyMovementMode;
    float flPartyMoveDistLimit;

    QuoteManager* pQuoteManager;

    INT32 iTargetingMode;
    INT32 iTargetWord[2]; // set to -1 by ResetRPCRecords
    INT32 iCurrentCursor;
    INT32 iCursorWord[2];
    // Origin of the cursor item.
    INT32 iCursorItemSlot;
    UINT8 ubCursorItemSlotType;
    INT16 sCursorItemIndex;
    INT32 iPendingDismissSlot;

    MonsterDBRecord* pMonsterDBCache[MAX_MONSTERS_IN_DATABASE];

    GameTimer* pAutoSaveTimer;
    UINT8 fAutoSavePending;

    UINT8 fGameBegun; // set when a new game starts
    UINT8 fNPCReturnRequest;
    UINT8 ubTrainingState[16];
    UINT8 ubTriggerState[16];
    UINT8 ubNPCScriptState[16];
    UINT8 ubItemSelectState[16];

    UINT8 ubSpellCastState[SPELL_CAST_STATE_SIZE];

    UINT32 uiEncounterCounter;
    UINT32 uiCubeCounter;
    UINT32 uiHostileMonsterCounter;

    // The formation the player asked for: it takes effect at once out of
    // combat and at the end of every round in combat.
    PartyFormation RequestedFormation;
};

extern GameStatus gStatus;
extern GameXStatus gXStatus;

// ---- hooks to modules of the subsystems above ------------------------------
// The composition root sets every one (MissingGameplayInitHook names one left
// unset; the game does not start then). A step whose hook is unset reports
// the missing seam and does nothing.
struct GameplayInitHooks
{
    // Quote manager of the party (create, destroy, clear its queues).
    QuoteManager* (*CreateQuoteManager)() = nullptr;
    void (*DestroyQuoteManager)(QuoteManager*) = nullptr;
    void (*ClearQuoteQueues)(QuoteManager*) = nullptr;
    // A game timer of the given real seconds.
    GameTimer* (*CreateGameTimer)(UINT32 uiSeconds) = nullptr;
    void (*DestroyGameTimer)(GameTimer*) = nullptr;
    // Message box lines, the slot's queued combat action.
    void (*FreeMessageBoxLines)() = nullptr;
    void (*ClearQueuedCombatAction)(INT32 iSlot) = nullptr;
    // New-game steps of other modules.
    void (*SetSaveName)(const char16_t* wzName) = nullptr;
    void (*InitNewGameTables)() = nullptr; // NPC states, factions, NPC interaction
};
GameplayInitHooks& GetGameplayInitHooks();
// The name of the first hook left unset ("CreateQuoteManager"); empty when all are set.
const char* MissingGameplayInitHook(const GameplayInitHooks& hooks);

// ---- operations --------------------------------------------------------
bool AllocateStatusChars(GameStatus* pStatus);
void FreeStatusChars(GameStatus* pStatus);
bool ResetGameStatus(bool fFreeFirst);
bool InitRuntimeState();
void ReleaseRuntimeState();
void ResetRuntimeForLoad();
bool InitNewGameStatus();
void StartNewGame(bool fResetScreen, const char16_t* wzName);
void ResetRPCRecords();
void ResetRPCRecord(INT32 iSlot);
void ResetXCharRecord(INT32 iSlot);

void InitPartyFormation(PartyFormation* pFormation);

// The six items every new party starts with (-1 would mean none).
inline constexpr INT32 STARTING_ITEMS[6] = {335, 335, 346, 346, 347, 341};
inline constexpr UINT32 NEW_GAME_GOLD = 500;
