/*
 * Declares the concrete class through which lower subsystems reach combat, so that they depend on
 * the CombatServices interface and not on combat's own code. Callers name things by party slot,
 * monster ID, group or record pointer, while sources and targets cross the boundary as raw bytes.
 * The object's own fields hold just the state of an item cast: its source, its result and a
 * monster name lent to the caller. Several methods share a name with a free function in the sight
 * code, which matters when writing their bodies.
 */
#pragma once
// Combat's side of the interface the lower subsystems call.

#include "combat/SourceTarget.h"
#include "platform/WideString.h"
#include "services/CombatServices.h"

// The override on each method makes the compiler reject a signature that drifts from
// CombatServices, so a changed parameter or return type has to be changed in both classes at once.
// Inside a member body, an unqualified MakePartyNoise or ReleaseMonToMonVisibilityList finds the
// member first. Reaching the free function of that name takes a leading ::, otherwise the method
// calls itself.
class CombatServicesImpl final : public CombatServices
{
    // The source of the item cast being prepared, and the last cast's result.
    Source m_itemSource;
    // Zero until a result is stored. There is one value for the whole object, not one per slot, so
    // a later result replaces the earlier one.
    INT32 m_iLastItemCast = 0;
    // The name SpellSourceMonsterName hands out.
    WideString m_sourceMonsterName;

  public:
    // ---- the hit-sound table
    bool LoadHitSounds() override;
    void FreeHitSounds() override;

    // ---- the combat state
    UINT32 ActingMonsterID() override;
    void ClearActingMonster() override;
    UINT32 CombatActionStatus() override;
    void CombatRecordKill(UINT32 uiExperience) override;
    void AdmitMonsterToCombat(MonsterInfoEntry* pMonster) override;
    void EndCombat(bool fLeavingLevel) override;
    void ClearCombatMusicCooldown() override;

    // ---- source and target records
    void InitTarget(UINT8* pTarget) override;
    // The record arrives as bare bytes, so the compiler can neither tell a source from a target
    // nor check its size. The caller has to pass a complete record of the right kind.
    bool SourceIsCharacter(const UINT8* pSource, bool fIndirect) override;
    bool SourceIsMonster(const UINT8* pSource, bool fIndirect) override;
    INT32 SourceCharacter(const UINT8* pSource) override;
    UINT32 SourceMonsterID(const UINT8* pSource) override;
    bool SourceIsIndirect(const UINT8* pSource) override;

    // ---- factions
    INT32 GetFactionAttitude(INT32 iFaction) override;
    void SetFactionAttitude(INT32 iFaction, INT32 iBand) override;
    // The moment is given in game seconds, the unit of gStatus.uiGameSeconds that the sight code
    // also stamps its sightings with, so a wall clock time must not be passed.
    bool FactionChangedSince(INT32 iFaction, UINT32 uiGameSeconds) override;
    INT32 FactionStanding(INT32 iFaction) override;
    bool FactionActive(INT32 iFaction) override;
    // Takes the faction unsigned, while GetFactionAttitude and its neighbours take it signed. A
    // negative number converts silently on the way in: -1 arrives as 4294967295.
    bool FactionFlag(UINT32 uiFaction) override;
    void SetFactionFlag(UINT32 uiFaction, UINT8 ubValue) override;
    void AdjustFaction(INT32 iKind, INT32 iValue, INT32 iFaction, INT32 iAmount) override;

    // ---- orders and party movement in combat
    bool AnyCharActionPending() override;
    bool CombatPartyMoveInProgress() override;
    void UpdateCombatPartyMove() override;
    void ClearCharAction(INT32 iSlot) override;
    void StoreCharOrders() override;
    // No buffer passes through the interface, so the orders that StoreCharOrders saves are held on
    // combat's side and the caller has nothing to keep or free between the two calls.
    void RestoreCharOrders() override;
    void SetCharAction(INT32 iSlot, INT32 iAction, bool fConfirm) override;
    bool CharMayActAgain(INT32 iSlot) override;
    void RetargetPreviousTarget(INT32 iSlot) override;
    bool CombatRetargetFlag(INT32 iSlot) override;
    void HandAttackModeValid(INT32 iSlot) override;
    bool CombatHoldsPartyMove() override;

    // ---- the combat record of a character
    bool TakeCombatEscapeDeath(INT32 iSlot) override;
    void CombatCharacterDied(INT32 iSlot) override;
    bool CharDefending(INT32 iSlot) override;
    void ClearCombatOpeningFlag(INT32 iSlot) override;
    bool CombatAllowsChanges() override;
    bool CharCombatAbilityUsed(INT32 iSlot, UINT32 uiAbility) override;
    void MarkCharCombatAbilityUsed(INT32 iSlot, UINT32 uiAbility) override;
    UINT32 CombatRoundCounter() override;
    UINT32 CombatOddsRating() override;
    void AddCombatExperienceBonus(UINT32 uiAmount) override;
    bool CombatSpellActive(UINT32 uiSpell, UINT32 uiAreaEntries, UINT32 uiWardEntries) override;
    void ClearCombatAreaEffects() override;
    // The caller supplies the ID array and states its room in uiMax, counted in IDs and not in
    // bytes.
    UINT32 GatherCharSpellTargets(INT32 iSlot, UINT32 uiSpell, UINT32* puiMonsterIDs,
                                  UINT32 uiMax) override;
    // The monster list is a pointer with a separate count, so uiMonsters must not exceed what the
    // array holds. The pointer is const: the caller's IDs can't be rewritten through it.
    INT32 CastAbilitySpell(INT32 iSlot, UINT32 uiSpell, UINT32 uiPower, INT32 iTargetKind,
                           INT32 iTargetIndex, const UINT32* puiMonsterIDs, UINT32 uiMonsters,
                           UINT32 uiSourceFlags, bool fRepeat) override;
    bool CombatInterruptedRest() override;

    // ---- monsters in combat
    void PlaceMonsterInCombat(MonsterInfoEntry* pMonster) override;
    void AddCharStandingOnMonster(MonsterInfoEntry* pMonster, INT32 iSlot,
                                  UINT32 uiAmount) override;
    void AddCharDamageOnMonster(MonsterInfoEntry* pMonster, INT32 iSlot, UINT32 uiDamage) override;
    void MonsterSpecialFinished(MonsterInfoEntry* pMonster) override;
    void ClearMonsterSleepFlag(MonsterInfoEntry* pMonster) override;
    INT32 MonsterMaxAttackRange(MonsterInfoEntry* pMonster, bool fFlag) override;
    // Hands out a pointer without a length, so the caller has to know how long a row is before
    // indexing it. The const marks the row as read-only for callers.
    const UINT8* MonsterTypeImmunityRow(UINT32 uiMonsterType) override;

    // ---- weapon attacks and difficulty
    INT32 CurrentSwingAttackMode(INT32 iSlot) override;
    INT32 CurrentSwingSlot(INT32 iSlot) override;
    bool CharAttackingNow(INT32 iSlot) override;
    INT32 DifficultyScale(INT32 iSlot, INT32 iValue) override;
    // ---- sight, noise, ranges and targeting
    float CalcRangeDistance(INT32 iCategory) override;
    // The sight code's function of this name turns the bool into a loudness of 37500 or 25000 and
    // offers the noise to hostile groups.
    void MakePartyNoise(bool fRunning) override;
    void RecheckActionsOnChar(INT32 iSlot, INT32 iMode) override;
    void UpdateCharTarget(INT32 iSlot) override;
    // The result is written through pTarget, so the caller must provide room for a whole target
    // record; no size is passed that could be checked.
    void GetCharActionTarget(INT32 iSlot, UINT8* pTarget) override;
    bool SpellHasValidTarget(INT32 iSlot, UINT32 uiSpell, const PCItem* pItem) override;
    void DropTargetsOnMonster(UINT32 uiMonsterID) override;
    void DropTargetsOnGroup(MonsterGroupEntry* pGroup) override;
    // Takes a single monster, whereas the free RefreshMonsterSight in the sight code takes no
    // argument and walks the whole monster list. On this interface that wider job has its own
    // name, RefreshAllMonsterSight.
    void RefreshMonsterSight(MonsterInfoEntry* pMonster) override;
    void RefreshAllMonsterSight() override;
    void UpdateMonsterSight(MonsterInfoEntry* pMonster) override;
    // The free function of this name drops the monster's own records and those that other monsters
    // hold about it. It finds the latter by uiMonsterID, so the entry must still be valid and
    // carry its ID at the time of the call.
    void ReleaseMonToMonVisibilityList(MonsterInfoEntry* pMonster) override;
    bool GroupSeesParty(MonsterGroupEntry* pGroup) override;
    INT32 MonsterVsCharDisposition(MonsterInfoEntry* pMonster, INT32 iSlot) override;
    INT32 MonsterVsMonsterDisposition(MonsterInfoEntry* pMonster,
                                      MonsterInfoEntry* pOther) override;
    // The free function of this name takes two bools, first the choice of the party pass and then
    // box mode. Passing these INT32 values on turns a nonzero number into true. In spite of the
    // plural it updates the one monster given.
    void UpdateAllMonstersLOSAndLOF(MonsterInfoEntry* pMonster, INT32 iAll, INT32 iFlag) override;
    INT32 GetTargetingMode() override;
    void TargetCursorPoint(INT32 iCharacter) override;
    void UpdateCursorTargetPreview() override;
    void ClearCursorTargetPreview() override;

    // ---- what the 3D monster's release frames ask of combat
    void SetSourceMonster(MonsterInfoEntry* pMonster, UINT8* pSource) override;
    INT32 ChooseAttackMode(UINT16 usAttackModes) override;
    // ---- missile attacks
    INT32 MonsterActionAttack(MonsterInfoEntry* pMonster) override;
    INT32 CalcMonsterToHit(MonsterInfoEntry* pMonster, const UINT8* pAttack, INT32 iAttackMode,
                           INT32 iFlag) override;
    // Source, target and amount are three neighbouring pointers of the same type, so swapping two
    // of them still compiles. Check their order at each call.
    Missile* FireMissileSourceToTarget(INT32 iMissileType, const UINT8* pSource,
                                       const UINT8* pTarget, const UINT8* pAmount,
                                       bool fNotCombatShot, INT32 iAttackKind,
                                       INT32 iChance) override;
    INT32 MissileDeflectionChance(const UINT8* pTarget) override;
    void ResolveMissileHit(Missile* pMissile, bool fDeflected) override;
    void SpellMissileHit(Missile* pMissile) override;
    // ---- hostility and dispositions
    void SetGroupDisposition(MonsterGroupEntry* pGroup, UINT8 ubDisposition, bool fSpread) override;
    void ChangeMonsterSide(MonsterInfoEntry* pMonster, UINT8 ubDisposition) override;
    void UpdateHostileMonsterCount() override;
    bool CombatBeforeFirstRound() override;
    // ---- the monster AI and its combat action choice
    void DoMonsterRTAI(MonsterInfoEntry* pMonster, INT32 iFlag) override;
    void ResetMonsterAI(MonsterInfoEntry* pMonster) override;
    void DestroyMonsterAI(MonsterInfoEntry* pMonster) override;
    void RestartMonsterGroupPass() override;
    void FreeMonsterCombatActions(MonsterInfoEntry* pMonster) override;

    // ---- the casts in flight and the lure
    void DeletePendingSpellCasts() override;
    void SpellCastingDone() override;
    void* FindActiveLureEffect() override;
    void LureEffectTurnStep() override;
    // The effect travels as an untyped pointer, as FindActiveLureEffect returns it, so the
    // compiler can't catch a pointer to something else being passed here.
    void RunLureEffect(void* pLure) override;
    INT32 SpellFailureChance(UINT32 uiSkillValue, UINT32 uiSpell, UINT32 uiPower) override;
    void SpellCastCollectMissile(Missile* pMissile) override;

    // ---- spell books
    void SortKnownSpells(PCRecord* pPC) override;
    void RecountRealmSpells(PCRecord* pPC) override;
    void LearnSpell(PCRecord* pPC, UINT32 uiSpell, bool fAnnounce) override;
    bool SpellAllowedForProfession(const PCRecord* pPC, UINT32 uiSpell) override;
    INT32 CastingLevel(const PCRecord* pPC, INT32 iProfession) override;
    bool ItemIsSpellScroll(const PCItem* pItem) override;
    bool SpellUsableNow(INT32 iSlot, UINT32 uiSpell) override;
    void SetAutoBackfire(bool fOn) override;
    bool AutoBackfire() override;

    // ---- casting by monsters, points and items, and the spell records
    bool MonsterPendingSpell(MonsterInfoEntry* pMonster, UINT32* puiSpell,
                             UINT32* puiPower) override;
    INT32 MonsterStartSpell(MonsterInfoEntry* pMonster, UINT32 uiSpell, UINT32 uiPower) override;
    void PointCastSpell(UINT32 uiSpell, UINT32 uiPower, const float* pFrom) override;
    void CastSpellAtPoint(UINT32 uiSpell, UINT32 uiPower, const UINT8* pSource,
                          const float* pPoint) override;
    INT32 SpellRealm(UINT32 uiSpell) override;
    INT32 SpellBaseCost(UINT32 uiSpell) override;
    UINT32 SpellLevel(UINT32 uiSpell) override;
    INT32 SpellRangeCategory(UINT32 uiSpell) override;
    const char16_t* SpellName(UINT32 uiSpell) override;
    INT32 SpellLevelOffset(UINT32 uiSpell) override;
    INT32 RollSpellEffectDice(UINT32 uiSpell) override;
    bool SpellCastableBySkill(UINT32 uiSpell, UINT32 uiSkill) override;

    // ---- spells cast from items
    bool CanCastItemSpell(INT32 iSlot, UINT32 uiSpell, UINT32 uiPower, bool fFreeUse) override;
    INT32 AdjustCastChance(INT32 iSlot, INT32 iChance) override;
    void CountSpellUse(INT32 iSlot, UINT32 uiSpell) override;
    void SetSourceCharacter(INT32 iSlot) override;
    void SetSourceFromTarget(INT32 iSlot) override;
    INT32 SpellSourceSlot(INT32 iSlot) override;
    // Returns a bare pointer to text held in m_sourceMonsterName. It stays good only while that
    // string is unchanged and this object lives, so a caller that needs the name for longer should
    // copy it.
    const char16_t* SpellSourceMonsterName() override;
    // There is no parameter for the source, so it has to come from state prepared beforehand,
    // which is what m_itemSource is kept for. Preparing a second cast before this call would
    // replace the first one's source.
    INT32 CastSpell(INT32 iSlot, UINT32 uiSpell, UINT32 uiPower, UINT32 uiLevel, UINT32 uiRealm,
                    INT32 iFailure, bool fAppendMessages) override;
    bool SpellCastCountsForTraining() override;

    // ---- resistances and conditions
    void RecalcCharResistances(PCRecord* pPC) override;
    UINT32 ConditionTextNumber(UINT32 uiCondition, UINT32 uiText) override;

    // ---- formation
    void CheckPartyFormationAfterLoad() override;
    void RefreshFormationSlot(INT32 iSlot) override;
    void SetCharFormationPosition(INT32 iSlot) override;
    void RemoveFromFormation(INT32 iSlot) override;

    // ---- lasting spell effects
    const UINT8* CombatSpellEffectTable(UINT32 uiTable) override;
    // As with the party's table, the pointer comes without a length, and the caller must know the
    // table's layout to stay inside it.
    const UINT8* MonsterCombatSpellEffectTable(UINT32 uiMonsterID, UINT32 uiTable) override;
    void CombatSpellEffectTurnStep() override;
    bool AgeCombatSpellEffects(UINT32 uiTurns) override;
    void ClearSpellEffectEntry(SpellEffectEntry* pEntry) override;
    void ClearMonsterSpellEffect(MonsterInfoEntry* pMonster, SpellEffectEntry* pEntry) override;
    void ClearMonsterCombatSpellEffects(MonsterInfoEntry* pMonster) override;
    void MonsterCombatSpellEffectTurnStep(MonsterInfoEntry* pMonster) override;
    void AgeMonsterCombatEffects(MonsterInfoEntry* pMonster, UINT32 uiTurns) override;
};
