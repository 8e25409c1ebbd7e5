#pragma once
// What the lower subsystems ask of combat and magic: hit sounds, queued
// combat actions and targets, formation, spell casting from items, spell
// failure figures, sources and factions. Slots are party slots 0..7.

#include "platform/Types.h"

class Missile;
struct MonsterInfoEntry;
struct MonsterGroupEntry;

struct PCRecord;
struct PCItem;
struct SpellEffectEntry;

inline constexpr UINT32 CHAR_ACTION_TARGET_SIZE = 32;

class CombatServices
{
  public:
    virtual ~CombatServices() = default;

    virtual bool LoadHitSounds() = 0;
    virtual void FreeHitSounds() = 0;
    // The distance of a range category (-1: 0).
    virtual float CalcRangeDistance(INT32 iCategory) = 0;
    // Every pending spell cast deleted, the last first (before a load).
    virtual void DeletePendingSpellCasts() = 0;
    // The formation rules' check of the party formation a load brought.
    virtual void CheckPartyFormationAfterLoad() = 0;
    // The party's combat orders written into the per-slot records a saved
    // game stores (before a save), and read back from them (after a load).
    virtual void StoreCharOrders() = 0;
    virtual void RestoreCharOrders() = 0;

    // ---- the party's movement
    // A present party member is able to act.
    virtual bool AnyCharActionPending() = 0;
    virtual void MakePartyNoise(bool fRunning) = 0;
    virtual bool CombatPartyMoveInProgress() = 0;
    virtual void UpdateCombatPartyMove() = 0;

    // ---- queued actions and targets of a character
    virtual void RecheckActionsOnChar(INT32 iSlot, INT32 iMode) = 0;
    virtual void ClearCharAction(INT32 iSlot) = 0;
    virtual bool CharMayActAgain(INT32 iSlot) = 0;
    virtual void RetargetPreviousTarget(INT32 iSlot) = 0;
    virtual bool CombatRetargetFlag(INT32 iSlot) = 0;
    virtual void UpdateCharTarget(INT32 iSlot) = 0;
    // The character's current action target (CHAR_ACTION_TARGET_SIZE bytes).
    virtual void GetCharActionTarget(INT32 iSlot, UINT8* pTarget) = 0;
    virtual void SetCharAction(INT32 iSlot, INT32 iAction, bool fConfirm) = 0;
    // The hand attack mode, queued attack and (in combat) target of a
    // character whose hands changed.
    virtual void HandAttackModeValid(INT32 iSlot) = 0;
    // Attack mode of the character's current swing (-1 none) and that
    // swing's equipment slot.
    virtual INT32 CurrentSwingAttackMode(INT32 iSlot) = 0;
    virtual INT32 CurrentSwingSlot(INT32 iSlot) = 0;

    // ---- the combat record of a character
    // True the first time in this combat (and remembers it).
    virtual bool TakeCombatEscapeDeath(INT32 iSlot) = 0;
    virtual void CombatCharacterDied(INT32 iSlot) = 0;
    virtual bool CharDefending(INT32 iSlot) = 0;
    virtual void ClearCombatOpeningFlag(INT32 iSlot) = 0;
    // Whether equipment may change now, and whether the character is the
    // one acting with an attack queued.
    virtual bool CombatAllowsChanges() = 0;
    virtual bool CharAttackingNow(INT32 iSlot) = 0;

    // ---- formation
    virtual void RefreshFormationSlot(INT32 iSlot) = 0;
    virtual void SetCharFormationPosition(INT32 iSlot) = 0;
    virtual void RemoveFromFormation(INT32 iSlot) = 0;

    // ---- character values
    virtual void RecalcCharResistances(PCRecord* pPC) = 0;

    // ---- spells cast from items
    virtual INT32 SpellFailureChance(UINT32 uiSkillValue, UINT32 uiSpell, UINT32 uiPower) = 0;
    virtual bool CanCastItemSpell(INT32 iSlot, UINT32 uiSpell, UINT32 uiPower, bool fFreeUse) = 0;
    virtual INT32 AdjustCastChance(INT32 iSlot, INT32 iChance) = 0;
    virtual void CountSpellUse(INT32 iSlot, UINT32 uiSpell) = 0;
    // The spell's source: the character, or (outside combat, for items used
    // on a party member) whatever its target record names. The monster name
    // is null while the source is a character.
    virtual void SetSourceCharacter(INT32 iSlot) = 0;
    virtual void SetSourceFromTarget(INT32 iSlot) = 0;
    virtual INT32 SpellSourceSlot(INT32 iSlot) = 0;
    virtual const char16_t* SpellSourceMonsterName() = 0;
    // Casts with the character's target record: 0 not cast, 1 took effect,
    // 3 no effect. fAppendMessages: the spell's lines go onto the last line.
    virtual INT32 CastSpell(INT32 iSlot, UINT32 uiSpell, UINT32 uiPower, UINT32 uiLevel,
                            UINT32 uiRealm, INT32 iFailure, bool fAppendMessages) = 0;
    // Whether the last cast counts as a success for skill training.
    virtual bool SpellCastCountsForTraining() = 0;
    virtual bool ItemIsSpellScroll(const PCItem* pItem) = 0;
    virtual bool SpellHasValidTarget(INT32 iSlot, UINT32 uiSpell, const PCItem* pItem) = 0;
    virtual bool SpellUsableNow(INT32 iSlot, UINT32 uiSpell) = 0;
    // The developer switch that makes every cast fail and, where the spell
    // can, backfire.
    virtual void SetAutoBackfire(bool fOn) = 0;
    virtual bool AutoBackfire() = 0;

    // ---- spell records: the realm (-1 unknown), the int32 at byte 73, the
    // int32 at byte 86, the level, the range category, the name, and one
    // roll of the effect dice
    virtual INT32 SpellRealm(UINT32 uiSpell) = 0;
    virtual INT32 SpellBaseCost(UINT32 uiSpell) = 0;
    virtual INT32 SpellLevelOffset(UINT32 uiSpell) = 0;
    virtual UINT32 SpellLevel(UINT32 uiSpell) = 0;
    virtual INT32 SpellRangeCategory(UINT32 uiSpell) = 0;
    virtual const char16_t* SpellName(UINT32 uiSpell) = 0;
    virtual INT32 RollSpellEffectDice(UINT32 uiSpell) = 0;

    // ---- factions
    virtual bool FactionFlag(UINT32 uiFaction) = 0;

    // ---- spells a character knows and may learn
    virtual void LearnSpell(PCRecord* pPC, UINT32 uiSpell, bool fAnnounce) = 0;
    // Rebuilds the character's per-realm lists of known spells.
    virtual void SortKnownSpells(PCRecord* pPC) = 0;
    virtual bool SpellAllowedForProfession(const PCRecord* pPC, UINT32 uiSpell) = 0;
    // iProfession -1: the current one. -1 for a profession without casting.
    virtual INT32 CastingLevel(const PCRecord* pPC, INT32 iProfession) = 0;
    virtual void RecountRealmSpells(PCRecord* pPC) = 0;
    // Whether casting skill uiSkill (24..27) can cast the spell (its record's
    // four flags).
    virtual bool SpellCastableBySkill(UINT32 uiSpell, UINT32 uiSkill) = 0;

    // ---- the combat state's spell-effect tables
    // Table 0 (party-wide) or 1 (spells): COMBAT_EFFECT_TABLE_ENTRIES records
    // of COMBAT_EFFECT_RECORD_SIZE bytes; null outside combat.
    virtual const UINT8* CombatSpellEffectTable(UINT32 uiTable) = 0;
    // The same two tables of a monster's combat record; null when the
    // monster is not in combat.
    virtual const UINT8* MonsterCombatSpellEffectTable(UINT32 uiMonsterID, UINT32 uiTable) = 0;
    // Whether the character used ability 11 or 17 in this combat (flags of
    // its combat record).
    virtual bool CharCombatAbilityUsed(INT32 iSlot, UINT32 uiAbility) = 0;
    // ---- the class abilities' actions in combat
    virtual void MarkCharCombatAbilityUsed(INT32 iSlot, UINT32 uiAbility) = 0;
    // The combat's round counter and odds rating (0 favourable, 1 even, 2
    // unfavourable); 0 and 1 outside combat.
    virtual UINT32 CombatRoundCounter() = 0;
    virtual UINT32 CombatOddsRating() = 0;
    virtual void AddCombatExperienceBonus(UINT32 uiAmount) = 0;
    // Whether the spell is active in the first uiAreaEntries of the combat's
    // first spell-effect table or the first uiWardEntries of its second.
    virtual bool CombatSpellActive(UINT32 uiSpell, UINT32 uiAreaEntries, UINT32 uiWardEntries) = 0;
    // Every active entry of the combat's first spell-effect table cleared.
    virtual void ClearCombatAreaEffects() = 0;
    // The ids (at most uiMax) of the monsters the spell reaches from the
    // character at power 1 with a cleared target; how many were written.
    virtual UINT32 GatherCharSpellTargets(INT32 iSlot, UINT32 uiSpell, UINT32* puiMonsterIDs,
                                          UINT32 uiMax) = 0;
    // An ability's cast from the character (no failure chance). The target
    // kind is a target record type; iTargetIndex is the party slot or the
    // monster id it needs. A monster list, when given, replaces the target
    // collection. uiSourceFlags: bit k sets the source's flag byte k.
    // fRepeat is the cast's repeat argument. Results as the cast's own.
    virtual INT32 CastAbilitySpell(INT32 iSlot, UINT32 uiSpell, UINT32 uiPower, INT32 iTargetKind,
                                   INT32 iTargetIndex, const UINT32* puiMonsterIDs,
                                   UINT32 uiMonsters, UINT32 uiSourceFlags, bool fRepeat) = 0;
    // The combat record's interrupted-rest flag.
    virtual bool CombatInterruptedRest() = 0;
    // The per-turn step of the combat's two spell-effect tables.
    virtual void CombatSpellEffectTurnStep() = 0;
    // Ages the combat's first nine and second six spell-effect entries by the
    // turns; true when one ended.
    virtual bool AgeCombatSpellEffects(UINT32 uiTurns) = 0;
    virtual void ClearSpellEffectEntry(SpellEffectEntry* pEntry) = 0;
    // The active lure effect or null; the per-turn lure step; its handler.
    virtual void* FindActiveLureEffect() = 0;
    virtual void LureEffectTurnStep() = 0;
    virtual void RunLureEffect(void* pLure) = 0;
    // ---- monsters and groups in combat, sight, factions and sources
    virtual void SetGroupDisposition(MonsterGroupEntry* pGroup, UINT8 ubDisposition,
                                     bool fSpread) = 0;
    // The party's standing band with a faction: 0 bad, 1 middling, 2 good.
    virtual INT32 GetFactionAttitude(INT32 iFaction) = 0;
    // Sets that standing band.
    virtual void SetFactionAttitude(INT32 iFaction, INT32 iBand) = 0;
    virtual bool FactionChangedSince(INT32 iFaction, UINT32 uiGameSeconds) = 0;
    virtual void DropTargetsOnMonster(UINT32 uiMonsterID) = 0;
    virtual void DropTargetsOnGroup(MonsterGroupEntry* pGroup) = 0;
    virtual void AdmitMonsterToCombat(MonsterInfoEntry* pMonster) = 0;
    virtual void PlaceMonsterInCombat(MonsterInfoEntry* pMonster) = 0;
    virtual void RefreshMonsterSight(MonsterInfoEntry* pMonster) = 0;
    virtual void RefreshAllMonsterSight() = 0;
    virtual void UpdateMonsterSight(MonsterInfoEntry* pMonster) = 0;
    virtual void ReleaseMonToMonVisibilityList(MonsterInfoEntry* pMonster) = 0;
    virtual bool GroupSeesParty(MonsterGroupEntry* pGroup) = 0;
    virtual void UpdateHostileMonsterCount() = 0;
    virtual bool CombatBeforeFirstRound() = 0;
    // The monster whose action runs (0 none), and ending that action.
    virtual UINT32 ActingMonsterID() = 0;
    virtual void ClearActingMonster() = 0;
    // The status of the combat action under way: 0 none, 1 selected, 2 in
    // progress, 3 completed (0 outside combat).
    virtual UINT32 CombatActionStatus() = 0;
    // One spell-effect entry of the monster (its own twelve or its combat
    // record's): the icon over it goes, its modifiers follow.
    virtual void ClearMonsterSpellEffect(MonsterInfoEntry* pMonster, SpellEffectEntry* pEntry) = 0;
    // Every area and ward entry of the monster's combat record.
    virtual void ClearMonsterCombatSpellEffects(MonsterInfoEntry* pMonster) = 0;
    virtual void FreeMonsterCombatActions(MonsterInfoEntry* pMonster) = 0;
    virtual void ResetMonsterAI(MonsterInfoEntry* pMonster) = 0;
    virtual void DestroyMonsterAI(MonsterInfoEntry* pMonster) = 0;
    // A level's new group list: the staggered group pass starts its frames
    // again, so which frames visit a group does not hang on earlier levels.
    virtual void RestartMonsterGroupPass() = 0;
    virtual void ChangeMonsterSide(MonsterInfoEntry* pMonster, UINT8 ubDisposition) = 0;
    virtual INT32 MonsterVsCharDisposition(MonsterInfoEntry* pMonster, INT32 iSlot) = 0;
    virtual INT32 MonsterVsMonsterDisposition(MonsterInfoEntry* pMonster,
                                              MonsterInfoEntry* pOther) = 0;
    // Source (52 bytes) and target (32 bytes) records.
    virtual void InitTarget(UINT8* pTarget) = 0;
    virtual bool SourceIsCharacter(const UINT8* pSource, bool fIndirect) = 0;
    virtual bool SourceIsMonster(const UINT8* pSource, bool fIndirect) = 0;
    virtual INT32 SourceCharacter(const UINT8* pSource) = 0;
    virtual UINT32 SourceMonsterID(const UINT8* pSource) = 0;
    // A backfired, reflected or otherwise indirect source.
    virtual bool SourceIsIndirect(const UINT8* pSource) = 0;
    // A counted kill: the combat's kill count and experience pool.
    virtual void CombatRecordKill(UINT32 uiExperience) = 0;
    virtual void AddCharStandingOnMonster(MonsterInfoEntry* pMonster, INT32 iSlot,
                                          UINT32 uiAmount) = 0;
    virtual void AddCharDamageOnMonster(MonsterInfoEntry* pMonster, INT32 iSlot,
                                        UINT32 uiDamage) = 0;
    virtual void MonsterSpecialFinished(MonsterInfoEntry* pMonster) = 0;
    virtual void ClearMonsterSleepFlag(MonsterInfoEntry* pMonster) = 0;

    // The per-turn spell-effect step of a monster's combat record.
    virtual void MonsterCombatSpellEffectTurnStep(MonsterInfoEntry* pMonster) = 0;
    // Ages the nine and six entries of a monster's combat record.
    virtual void AgeMonsterCombatEffects(MonsterInfoEntry* pMonster, UINT32 uiTurns) = 0;

    // ---- monsters moved by the frozen-time path follower
    virtual void UpdateAllMonstersLOSAndLOF(MonsterInfoEntry* pMonster, INT32 iAll,
                                            INT32 iFlag) = 0;
    virtual void DoMonsterRTAI(MonsterInfoEntry* pMonster, INT32 iFlag) = 0;

    // Combat keeps the party in place while Ctrl is held (its second state
    // byte or its party-move flag is set).
    virtual bool CombatHoldsPartyMove() = 0;
    virtual void SpellCastingDone() = 0;
    // ---- factions and difficulty for the NPC rules
    // The party's standing with a faction, 0..100, and whether it is active.
    virtual INT32 FactionStanding(INT32 iFaction) = 0;
    virtual bool FactionActive(INT32 iFaction) = 0;
    virtual void SetFactionFlag(UINT32 uiFaction, UINT8 ubValue) = 0;
    // One adjustment of the faction tables.
    virtual void AdjustFaction(INT32 iKind, INT32 iValue, INT32 iFaction, INT32 iAmount) = 0;
    // A value scaled by the game's difficulty for the slot.
    virtual INT32 DifficultyScale(INT32 iSlot, INT32 iValue) = 0;
    // ---- point targeting with the 3D cursor
    virtual INT32 GetTargetingMode() = 0;
    // The character gets a point target at the cursor's ground point.
    virtual void TargetCursorPoint(INT32 iCharacter) = 0;
    virtual void UpdateCursorTargetPreview() = 0;
    virtual void ClearCursorTargetPreview() = 0;

    // ---- missile hits (the missile's target record is 32 bytes)
    // The missile-deflection percentage of the character or monster the
    // target names, 0 for none.
    virtual INT32 MissileDeflectionChance(const UINT8* pTarget) = 0;
    // The hit of a missile on its target resolved into its hit results.
    virtual void ResolveMissileHit(Missile* pMissile, bool fDeflected) = 0;
    virtual void SpellMissileHit(Missile* pMissile) = 0;
    // ---- the end of combat for the level runtime
    // fLeavingLevel: the level is unloaded (monsters are not killed off and
    // the day clock is not restarted).
    virtual void EndCombat(bool fLeavingLevel) = 0;
    virtual void ClearCombatMusicCooldown() = 0;
    // ---- what triggers ask of magic
    // A spell cast from a point of the world with that power (a source).
    virtual void PointCastSpell(UINT32 uiSpell, UINT32 uiPower, const float* pFrom) = 0;
    // ---- the information dialogs
    // The largest range category among a monster's attacks, -1 when none.
    virtual INT32 MonsterMaxAttackRange(MonsterInfoEntry* pMonster, bool fFlag) = 0;
    // The 82-byte row of the monster-type immunity table for a monster type,
    // null when the type has none.
    virtual const UINT8* MonsterTypeImmunityRow(UINT32 uiMonsterType) = 0;
    // The game text number of text 0..3 of a condition.
    virtual UINT32 ConditionTextNumber(UINT32 uiCondition, UINT32 uiText) = 0;

    // ---- what the 3D monster's release frames ask of combat (source 52
    // bytes, target 32, amount block 48)
    virtual void SetSourceMonster(MonsterInfoEntry* pMonster, UINT8* pSource) = 0;
    // The attack the monster's combat record chose when the combat state's
    // current action is this monster's attack; -1 otherwise.
    virtual INT32 MonsterActionAttack(MonsterInfoEntry* pMonster) = 0;
    // The attack mode the attack code derives from an attack's mode flags.
    virtual INT32 ChooseAttackMode(UINT16 usAttackModes) = 0;
    // The monster's chance to hit its target with the attack (a 34-byte
    // species attack entry) in that mode.
    virtual INT32 CalcMonsterToHit(MonsterInfoEntry* pMonster, const UINT8* pAttack,
                                   INT32 iAttackMode, INT32 iFlag) = 0;
    // Launches the missile from the source to the target with its accuracy
    // roll; null when none left.
    virtual Missile* FireMissileSourceToTarget(INT32 iMissileType, const UINT8* pSource,
                                               const UINT8* pTarget, const UINT8* pAmount,
                                               bool fNotCombatShot, INT32 iAttackKind,
                                               INT32 iChance) = 0;
    // The spell and power level of the monster's pending spell action;
    // false when its pending action is no spell cast.
    virtual bool MonsterPendingSpell(MonsterInfoEntry* pMonster, UINT32* puiSpell,
                                     UINT32* puiPower) = 0;
    // Announces the monster's spell and casts it; the casting cost.
    virtual INT32 MonsterStartSpell(MonsterInfoEntry* pMonster, UINT32 uiSpell, UINT32 uiPower) = 0;

    // ---- what a missile asks of magic when it ends
    // A spell missile's hits go to the cast in flight that launched it.
    virtual void SpellCastCollectMissile(Missile* pMissile) = 0;
    // Casts the spell at that power from the source record (52 bytes),
    // standing at the point, toward a point target at the same point.
    virtual void CastSpellAtPoint(UINT32 uiSpell, UINT32 uiPower, const UINT8* pSource,
                                  const float* pPoint) = 0;
};

inline constexpr UINT32 COMBAT_EFFECT_TABLE_ENTRIES = 9;
inline constexpr UINT32 COMBAT_EFFECT_RECORD_SIZE = 17;
