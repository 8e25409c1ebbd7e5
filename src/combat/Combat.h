#pragma once
// The combat state and the combat step. Combat is a mode of the main game
// screen: while gXStatus.fCombatMode is set every party member and every
// monster that takes part acts only at its own phase of a round. A round has
// PHASES_PER_ROUND phases; the step walks the current phase until it finds
// the next actor, starts and follows that actor's action, then looks again.
// gpCombat exists only in combat (InitCombat makes it, EndCombat frees it).

#include <string>

#include "combat/SourceTarget.h"
#include "game/GameplayInit.h"
#include "game/HealthStaminaMana.h"
#include "platform/Types.h"
#include "platform/WideString.h"

struct MonsterInfoEntry;
struct PList;
class Missile;

inline constexpr UINT32 PHASES_PER_ROUND = 100;
inline constexpr UINT32 PARTY_MOVE_PHASE_STEP = 10;

enum CombatActionStatus : UINT32
{
    COMBAT_ACTION_NONE = 0,
    COMBAT_ACTION_SELECTED = 1,
    COMBAT_ACTION_IN_PROGRESS = 2,
    COMBAT_ACTION_COMPLETED = 3,
};

inline constexpr UINT32 PARTY_ACTION_NONE = 0;
inline constexpr UINT32 PARTY_ACTION_MOVE = 1;
inline constexpr UINT32 PARTY_ACTION_MOVE_FAST = 2;
// The slot argument of the screen's combat panel refresh that means every
// member's panel.
inline constexpr INT32 COMBAT_PANEL_EVERY_SLOT = -1;
inline constexpr UINT32 ACTION_STATUS_NOT_STARTED = 0;
inline constexpr UINT32 ACTION_STATUS_IN_PROGRESS = 1;
inline constexpr UINT32 ACTION_STATUS_INTERRUPTED = 2;
inline constexpr UINT32 ACTION_STATUS_FINISHED = 3;

// Orders of party members and actions of monsters the step looks at.
inline constexpr INT32 ORDER_NONE = -1;
inline constexpr INT32 ORDER_ATTACK = 0;
inline constexpr INT32 ORDER_ATTACK_SPECIAL = 1;
inline constexpr INT32 ORDER_BREATH = 2;
inline constexpr INT32 ORDER_CONDITION = 3;
inline constexpr INT32 ORDER_DEFEND = 4;
inline constexpr INT32 ORDER_PROTECT = 5;
inline constexpr INT32 ORDER_EQUIP = 9;
inline constexpr INT32 MONSTER_ACTION_NONE = -1;
inline constexpr INT32 MONSTER_ACTION_DEFEND = 1;
inline constexpr INT32 MONSTER_ACTION_SPECIAL = 3;
inline constexpr INT32 MONSTER_ACTION_PROTECT = 8;

inline constexpr UINT32 COMBAT_TEXT_SIZE = 120;
inline constexpr UINT32 COMBAT_EFFECTS_A = 9;
inline constexpr UINT32 COMBAT_EFFECTS_B = 6;
inline constexpr UINT8 COMBAT_ODDS_EVEN = 1;
inline constexpr UINT32 COMBAT_SKILL_FLAGS = 41;

struct PracticeRecord
{
    UINT32 uiCount = 0;
    UINT32 uiSkillA = 0;
    UINT32 uiSkillB = 0;
    UINT8 fStrong = 0;
};

// The best outcome of a hand's swings this round, read when the round ends.
struct HandBestResult
{
    UINT32 uiBestResult = 0;
    INT32 iWeaponSkill = 0;
    INT32 iCombatSkill = 0;
    UINT8 fDualWield = 0;
};

struct CharCombatRecord
{
    UINT32 uiPhase = 0;
    UINT8 fActed = 0;
    UINT32 auiAttacks[2] = {};
    UINT32 auiAttacksLeft[2] = {};
    PracticeRecord Practice[2];
    UINT32 uiWeaponAttackNote = 0;
    UINT32 uiHand = 0;
    UINT32 uiStaminaNote[2] = {};
    UINT8 fBerserk = 0;
    UINT8 fWeaponsSwapped = 0;
    UINT8 fAbilityProc = 0;
    INT32 iLastTarget[2] = {};
    UINT8 ubLastOrder = 0;
    UINT32 uiRoundNotes[2] = {};
    UINT8 ubAbilityNotes[2] = {};
    UINT32 uiBasePhase = 0;
    UINT32 uiAttackNote = 0;
    UINT8 fDefendFirst = 0;
    UINT8 ubResolutionNotes[2] = {};
    UINT8 fNewOrder = 0;
    UINT8 afSkillUsed[COMBAT_SKILL_FLAGS] = {};

    // ---- the hand attack under way
    UINT32 uiSwingsRemaining = 0;
    UINT32 uiWeaponSlot = 0;
    INT32 iAmmoSlot = -1;
    INT32 iWeaponItem = -1;
    INT32 iAmmoItem = -1;
    UINT8 fBonusSwings = 0;
    UINT8 fSwingStarted = 0;
    INT32 aiAttackMode[2] = {-1, -1};
    HandBestResult Best[2];
    UINT32 uiTurnsToFace = 0;
    UINT32 uiRetargets = 0;
    UINT32 uiInterceptions = 0;

    // ---- once-a-combat flags the character rules ask about
    UINT8 fAbility11Used = 0;
    UINT8 fAbility17Used = 0;
    UINT8 fEscapedDeath = 0;
    // The member's target was turned away; the previous one is restored
    // when the binding condition ends.
    UINT8 fRetargeted = 0;
};

struct CombatState
{
    UINT8 fRoundInProgress = 0;
    UINT8 fOrdersOpen = 0;
    UINT32 uiRound = 0;
    UINT32 uiPhase = 0;
    UINT32 uiKills = 0;
    UINT32 uiExperience = 0;
    UINT32 uiExperienceBonus = 0;
    CharCombatRecord Char[MAX_CHARS];
    char16_t wszCombatText[COMBAT_TEXT_SIZE] = {};
    UINT32 uiAutoRoundTime = 0;
    UINT32 uiActionTime = 0;
    CombatActionStatus eCombatActionStatus = COMBAT_ACTION_NONE;
    INT32 iActionChar = BAD_INDEX;
    MonsterInfoEntry* pActionMonsterInfo = nullptr;
    UINT32 uiWaitSound = 0;
    UINT8 fWaitForSound = 0;
    SpellEffectEntry EffectsA[COMBAT_EFFECTS_A] = {};
    SpellEffectEntry EffectsB[COMBAT_EFFECTS_B] = {};
    Missile* pTrackedMissile = nullptr;
    UINT8 fMissileInFlight = 0;
    Target TargetHit;
    INT32 aiFallenChars[MAX_CHARS] = {};
    UINT32 uiFallenChars = 0;
    UINT32 uiNextPartyAction = PARTY_ACTION_NONE;
    UINT32 uiCurrentPartyAction = PARTY_ACTION_NONE;
    UINT32 uiPartyActionPhase = 0;
    UINT32 uiCurrentPartyActionStatus = ACTION_STATUS_NOT_STARTED;
    UINT32 uiPartyMoveTime = 0;
    PartyFormation SavedFormation = {};
    UINT8 ubResolutionFlags[2] = {};
    UINT8 fMusicChosen = 0;
    void* pBreathEffect = nullptr;
    UINT8 fInfoShown = 0;
    UINT8 uiNoOrderChars = 0;
    UINT8 fPartySurprised = 0;
    UINT8 fMonstersSurprised = 0;
    UINT8 fHostilesSeen = 0;
    UINT8 fOnlyDefended = 0;
    UINT8 uiQuietRounds = 0;
    UINT8 fScrollLog = 0;
    UINT8 afCompanionSpoke[2] = {};
    UINT32 uiRoundsSinceHostileAct = 0;
    UINT8 fFirstActorOfRound = 0;
    UINT8 fSearchWasOn = 0;
    UINT8 fPausedSinceRoundEnd = 0;
    // The party was resting when the fight began: waking up may fail.
    UINT8 fInterruptedRest = 0;
    // How the fight looked when it began: 0 favourable, 1 even, 2
    // unfavourable (the random intervention leans on it).
    UINT8 ubOddsRating = COMBAT_ODDS_EVEN;

    // ---- the swing under way
    UINT8 bMissileCollision = 0; // 0 none yet, 1 struck TargetHit, 2 deflected
    UINT8 fAttackFromBehind = 0;
    UINT8 fSneakAttack = 0;
    // The summary of the attack under way, printed when it ends.
    AttackReport Report;
};

// A monster's combat record: the game rules allocate it zeroed when the
// monster enters combat and free it when it leaves; combat reads it as this.
#pragma pack(push, 1)
struct MonsterCombatState
{
    UINT32 uiPhase;
    UINT8 fActed;
    UINT32 uiAttacks;
    UINT32 uiAttacksLeft;
    UINT32 uiAttackNote;
    UINT32 uiAttackIndex;
    UINT8 fBerserk;
    PList* plsCombatActionList;
    SpellEffectEntry EffectsA[COMBAT_EFFECTS_A];
    SpellEffectEntry EffectsB[COMBAT_EFFECTS_B];
    UINT32 uiRoundAttackNotes[2];
    UINT8 fSpecialReleased;
    UINT8 ubSpecialCooldown;
    UINT32 uiRoundAttackNote;
    UINT8 fMovedAway;
    UINT32 uiRoundsNotEngaged;
    UINT8 fSpeedSet;
    UINT8 fFacingChanged;
    UINT8 fMayMove;
    // ---- the attack under way
    UINT32 uiSwingsRemaining;
    UINT32 uiTurnsToFace;
    UINT32 uiRetargets;
    UINT32 uiInterceptions;
    UINT8 fSwingStarted;
    // What each party member's area spells have done to it (held at 255:
    // the record has no room for wider counters).
    UINT8 ubGrudge[MAX_CHARS];
};
#pragma pack(pop)

// The combat record of a monster in combat, else null.
MonsterCombatState* MonsterCombat(MonsterInfoEntry* pMonster);

extern CombatState* gpCombat;

// Combat statistics and the music of the last combat. The saved game's
// state record has no place for them, so they live for the run.
struct CombatHistory
{
    UINT32 auiCombatsByTier[3] = {};
    INT32 iLastMusicTier = -1;
    UINT32 uiMusicCooldownUntil = 0;
};
extern CombatHistory gCombatHistory;

inline constexpr INT32 MUSIC_TIER_EASY = 0;
inline constexpr INT32 MUSIC_TIER_NORMAL = 1;
inline constexpr INT32 MUSIC_TIER_LOUSY = 2;

// ---- entering combat and the step -------------------------------------------------
bool InitCombat(bool fPlayerStarted);
void RequestCombatToggle();
void TogglePause();
void UpdateCombat();
void SelectNextCombatActor();
bool AnyMonsterBusy();
void AutoSelectNextCharacter();
UINT32 CombatPhaseStep();
void SnapCombatPhase(UINT32* puiPhase, UINT32 uiCurrentPhase);
// A monster fit to turn faces its nearest target over time.
void FaceNearestTarget(MonsterInfoEntry* pMonster);
void MonsterEntersCombatMidway(MonsterInfoEntry* pMonster);

// ---- rounds and the end of combat ----------------------------------------------------
void StartCombatRound();
void EndCombatRound();
void CalcRoundInitiative();
void PracticeCombatSkills(INT32 iSlot);
bool CheckCombatOver(bool fFinalCheck);
void EndCombat(bool fLeavingLevel);
void ChooseCombatMusic();
void SetUpSurprise(bool fPlayerStarted);
bool AnyHostileOrder();
bool AnyTimedEffect();
bool CompanionRefusesFight();
void AnnounceEndOfCombatQuotes();

// The phase an initiative value gives (before the party-move snap).
UINT32 InitiativePhase(INT32 iInitiative);
// The music tier from the party's strength and the encounter level.
INT32 CombatMusicTier(UINT32 uiStrength, UINT32 uiEncounterLevel);

// ---- small reads the rest of the game makes ----------------------------------------
// A member's order as the combat log names it ("NO_ACTION" for none).
std::string CombatActionName(INT32 iOrder);
// The monster whose action runs (0 none), and ending that action.
UINT32 ActingMonsterID();
void ClearActingMonster();
// A counted kill: the combat's kill count and experience pool.
void CombatRecordKill(UINT32 uiExperience);
void ClearCombatMusicCooldown();
// A combat text for the message box (buffer -1: the current one).
void PrintCombatMessage(const WideString& text, INT32 iBuffer = -1);
void PrintCombatMessageIn(UINT32 uiPalette, const WideString& text, INT32 iBuffer = -1);
