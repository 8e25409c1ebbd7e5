/*
 * Passes calls from the wider game on to the combat module's free functions, converting byte
 * images, unsigned ids and integer flags to the types those functions take. Many methods share a
 * name with the free function they call, so the leading :: matters: without it the name would find
 * the member itself. Fight state sits behind gpCombat, and the methods that read it directly test
 * it for null and give a neutral answer. Item casts are stateful: SetSourceCharacter or
 * SetSourceFromTarget fills m_itemSource, CastSpell uses it and records the outcome in
 * m_iLastItemCast, and SpellCastCountsForTraining reads that outcome afterwards.
 */
#include "combat/CombatServicesImpl.h"

#include <algorithm>
#include <cstring>
#include <iterator>

#include "combat/Attacks.h"
#include "combat/AutoTarget.h"
#include "combat/Combat.h"
#include "combat/CombatActions.h"
#include "combat/CombatPartyMove.h"
#include "combat/CombatRanges.h"
#include "combat/CombatSight.h"
#include "combat/CombatSounds.h"
#include "combat/CombatSupport.h"
#include "combat/Factions.h"
#include "combat/Formation.h"
#include "combat/Hostility.h"
#include "combat/MissileAttacks.h"
#include "combat/MonsterAI.h"
#include "combat/MonsterActionChoice.h"
#include "combat/MonsterAttacks.h"
#include "combat/PointerTargets.h"
#include "combat/Resistances.h"
#include "combat/SourceTarget.h"
#include "combat/SpellBooks.h"
#include "combat/SpellCasting.h"
#include "combat/SpellCasts.h"
#include "combat/SpellEffectFamilies.h"
#include "combat/SpellEffectSpecials.h"
#include "combat/SpellEffectTables.h"
#include "combat/Targeting.h"
#include "game/CharacterRecord.h"
#include "game/MonsterGroup.h"
#include "game/MonsterManager.h"
#include "game/PCItem.h"
#include "game/UtilityFunctions.h"
#include "objects/SpellTable.h"

namespace
{
// Only these two abilities have a used mark in a member's combat record. CharCombatAbilityUsed
// answers false for other ids, and MarkCharCombatAbilityUsed ignores them.
constexpr UINT32 ABILITY_COMBAT_ONCE_A = 11;
constexpr UINT32 ABILITY_COMBAT_ONCE_B = 17;
// Skills 24 to 27 stand for bits 0 to 3 of a spell's list mask; see SpellCastableBySkill.
constexpr UINT32 FIRST_LIST_SKILL = 24;
constexpr UINT32 LIST_SKILL_COUNT = 4;
// The most a UINT8 can hold, and so the ceiling for a monster's grudge byte.
constexpr UINT32 STANDING_LIMIT = 255;

// A null image gives a default-constructed Source, so the Source queries below need no null test
// of their own.
Source ReadSource(const UINT8* pImage)
{
    Source source;
    if (pImage != nullptr)
        LoadSource(pImage, &source, "a game record");
    return source;
}
} // namespace

// ---- the hit-sound table -------------------------------------------------------------

bool CombatServicesImpl::LoadHitSounds()
{
    return ::LoadHitSounds();
}

void CombatServicesImpl::FreeHitSounds()
{
    ::FreeHitSounds();
}

// ---- the combat state ---------------------------------------------------------------

UINT32 CombatServicesImpl::ActingMonsterID()
{
    return ::ActingMonsterID();
}

UINT32 CombatServicesImpl::CombatActionStatus()
{
    // The status reads as 0 when there is no combat record.
    return gpCombat != nullptr ? UINT32(gpCombat->eCombatActionStatus) : 0;
}

void CombatServicesImpl::ClearActingMonster()
{
    ::ClearActingMonster();
}

void CombatServicesImpl::CombatRecordKill(UINT32 uiExperience)
{
    ::CombatRecordKill(uiExperience);
}

void CombatServicesImpl::AdmitMonsterToCombat(MonsterInfoEntry* pMonster)
{
    MonsterEntersCombatMidway(pMonster);
}

void CombatServicesImpl::EndCombat(bool fLeavingLevel)
{
    ::EndCombat(fLeavingLevel);
}

void CombatServicesImpl::ClearCombatMusicCooldown()
{
    ::ClearCombatMusicCooldown();
}

// ---- source and target records --------------------------------------------------------

void CombatServicesImpl::InitTarget(UINT8* pTarget)
{
    // The image is filled from a default Target through StoreTarget, not by zeroing bytes, so an
    // empty target has the same stored form as other targets.
    if (pTarget != nullptr)
        StoreTarget(Target{}, pTarget);
}

bool CombatServicesImpl::SourceIsCharacter(const UINT8* pSource, bool fIndirect)
{
    const Source source = ReadSource(pSource);
    return ::SourceIsCharacter(&source, fIndirect);
}

bool CombatServicesImpl::SourceIsMonster(const UINT8* pSource, bool fIndirect)
{
    const Source source = ReadSource(pSource);
    return ::SourceIsMonster(&source, fIndirect);
}

INT32 CombatServicesImpl::SourceCharacter(const UINT8* pSource)
{
    return ReadSource(pSource).iChar;
}

UINT32 CombatServicesImpl::SourceMonsterID(const UINT8* pSource)
{
    const Source source = ReadSource(pSource);
    // 0 means no monster. The test must come before the cast: an id of -1 would otherwise turn
    // into 4294967295 and look like a real one.
    return source.iMonsterID > 0 ? static_cast<UINT32>(source.iMonsterID) : 0;
}

bool CombatServicesImpl::SourceIsIndirect(const UINT8* pSource)
{
    const Source source = ReadSource(pSource);
    // Both halves are needed: a point source with neither mark answers false, and so does a marked
    // source of another type.
    return source.iType == SOURCE_TYPE_3D_POINT &&
           (source.fBackfire != 0 || source.fReflection != 0);
}

// ---- factions -----------------------------------------------------------------------------

INT32 CombatServicesImpl::GetFactionAttitude(INT32 iFaction)
{
    return ::GetFactionAttitude(iFaction);
}

void CombatServicesImpl::SetFactionAttitude(INT32 iFaction, INT32 iBand)
{
    ::SetFactionAttitude(iFaction, iBand);
}

bool CombatServicesImpl::FactionChangedSince(INT32 iFaction, UINT32 uiGameSeconds)
{
    // The comparison is strict. A change made at second 500 counts for a caller asking about 499,
    // but not for one asking about 500.
    return static_cast<UINT32>(GetFactionChangeTime(iFaction)) > uiGameSeconds;
}

INT32 CombatServicesImpl::FactionStanding(INT32 iFaction)
{
    return GetFactionStanding(iFaction);
}

bool CombatServicesImpl::FactionActive(INT32 iFaction)
{
    // Reads the same known mark as FactionFlag below; the two differ only in the signedness of
    // their parameter. SetFactionFlag writes that mark.
    return IsFactionKnown(iFaction) != 0;
}

bool CombatServicesImpl::FactionFlag(UINT32 uiFaction)
{
    return IsFactionKnown(static_cast<INT32>(uiFaction)) != 0;
}

void CombatServicesImpl::SetFactionFlag(UINT32 uiFaction, UINT8 ubValue)
{
    SetFactionKnown(static_cast<INT32>(uiFaction), ubValue);
}

void CombatServicesImpl::AdjustFaction(INT32 iKind, INT32 iValue, INT32 iFaction, INT32 iAmount)
{
    ::AdjustFaction(iKind, iValue, iFaction, iAmount);
}

// ---- orders and party movement in combat ----------------------------------------------------

bool CombatServicesImpl::AnyCharActionPending()
{
    return ::AnyCharActionPending();
}

bool CombatServicesImpl::CombatPartyMoveInProgress()
{
    // All three must hold: a combat record, the party movement mode, and a party action that is in
    // progress. CombatHoldsPartyMove is the looser test.
    return gpCombat != nullptr && gXStatus.fPartyMovementMode != 0 &&
           gpCombat->uiCurrentPartyActionStatus == ACTION_STATUS_IN_PROGRESS;
}

void CombatServicesImpl::UpdateCombatPartyMove()
{
    CombatPartyMoveStep();
}

// The target the member loses is kept as its previous one, to be aimed at
// again when it can act once more.
void CombatServicesImpl::ClearCharAction(INT32 iSlot)
{
    // The target is saved before the free ClearCharAction runs, because that call may change the
    // queued order being read here. Outside combat nothing is saved, but the order is still
    // cleared.
    const CharOrders* pOrders = CharOrderRecords(iSlot);
    // The order lookup doubles as the slot check: PartyXChar is asked only once a record came
    // back. The test for TARGET_TYPE_NONE below keeps a second clear, with nothing queued, from
    // overwriting the saved target with an empty one.
    XCharRecord* pXChar = pOrders != nullptr ? PartyXChar(iSlot) : nullptr;
    if (gpCombat != nullptr && pXChar != nullptr &&
        pOrders->queued.target.iType != TARGET_TYPE_NONE)
        StoreTarget(pOrders->queued.target, pXChar->PreviousTarget);
    ::ClearCharAction(iSlot);
}

void CombatServicesImpl::StoreCharOrders()
{
    ::StoreCharOrders();
}

void CombatServicesImpl::RestoreCharOrders()
{
    ::RestoreCharOrders();
}

// An item order takes the item the item rules linked for the slot; one that
// needs confirming waits for it instead of starting.
void CombatServicesImpl::SetCharAction(INT32 iSlot, INT32 iAction, bool fConfirm)
{
    // The item stays at its default for orders other than ORDER_ITEM. The slot is checked here
    // because it indexes XCharLink directly.
    OrderItem item;
    if (SlotInRange(iSlot) && iAction == ORDER_ITEM)
        item.pItem = gXStatus.XCharLink[iSlot].pItemUse;
    ::SetCharAction(iSlot, iAction, -1, item, fConfirm, false);
}

// A member able to act again: between rounds, or before its action this round.
bool CombatServicesImpl::CharMayActAgain(INT32 iSlot)
{
    // Without a fight, or for an empty slot, nobody can act again, so the round state is not
    // looked at.
    if (gpCombat == nullptr || OccupiedChar(iSlot) == nullptr)
        return false;
    return gpCombat->fRoundInProgress == 0 || gpCombat->Char[iSlot].fActed == 0;
}

namespace
{
// Only monster targets can be gone; characters, points and the rest answer false. A monster counts
// as gone when it has no entry, but also when its entry is still there and is inactive or at 0 hit
// points.
bool TargetMonsterGone(const Target& target)
{
    if (target.iType != TARGET_TYPE_MONSTER)
        return false;
    // A negative id is raised to 0 before the cast, since -1 would become a huge unsigned id in
    // the lookup.
    const MonsterInfoEntry* pMonster =
        MonsterInfoFromID(__LINE__, __FILE__, UINT32(std::max(target.iMonsterID, 0)), false);
    return pMonster == nullptr || pMonster->fActive == 0 || pMonster->uiHP == 0;
}
} // namespace

// The target a member had when it could no longer act (kept by ClearCharAction);
// a monster gone since is replaced by the automatic choice.
void CombatServicesImpl::RetargetPreviousTarget(INT32 iSlot)
{
    const XCharRecord* pXChar = OccupiedChar(iSlot) != nullptr ? PartyXChar(iSlot) : nullptr;
    if (pXChar == nullptr)
        return;
    Target previous;
    // When the saved image does not load, or holds no target, the member keeps the target it has
    // now.
    if (!LoadTarget(pXChar->PreviousTarget, &previous, "RetargetPreviousTarget") ||
        previous.iType == TARGET_TYPE_NONE)
        return;
    if (TargetMonsterGone(previous))
        ::UpdateCharTarget(iSlot, ACTION_SLOT_COMBAT, false);
    else
        SetCharTarget(iSlot, previous, ACTION_SLOT_COMBAT);
}

bool CombatServicesImpl::CombatRetargetFlag(INT32 iSlot)
{
    return gpCombat != nullptr && SlotInRange(iSlot) && gpCombat->Char[iSlot].fRetargeted != 0;
}

// The hands changed: a queued attack the hands can no longer make goes back
// to the standing order, and a fight's target is checked against the new reach.
void CombatServicesImpl::HandAttackModeValid(INT32 iSlot)
{
    const CharOrders* pOrders = CharOrderRecords(iSlot);
    if (gpCombat == nullptr || pOrders == nullptr || OccupiedChar(iSlot) == nullptr)
        return;
    // Only the two attack orders depend on what the hands hold, so a queued spell, item or defend
    // order is left as it is.
    const INT32 iCode = pOrders->queued.iCode;
    if (iCode != ORDER_ATTACK && iCode != ORDER_ATTACK_SPECIAL)
        return;
    // The free ClearCharAction is called here, not this class's method of that name, so the
    // dropped target is not written to PreviousTarget. Calling the member instead would let a
    // later RetargetPreviousTarget bring it back.
    if (!CheckCharActionValid(iSlot, ORDER_KIND_QUEUED, true, false))
    {
        ::ClearCharAction(iSlot);
        // With the attack dropped there is no attack target left to check against the new reach.
        return;
    }
    // Reached only while the attack itself is still valid; just the target is chosen anew, and the
    // order stands.
    if (!CharTargetIsOK(iSlot, HAND_ANY, ACTION_SLOT_COMBAT))
        ::UpdateCharTarget(iSlot, ACTION_SLOT_COMBAT, false);
}

// Orders are open, or the party moves as its combat action.
bool CombatServicesImpl::CombatHoldsPartyMove()
{
    // Unlike CombatPartyMoveInProgress, this does not look at fPartyMovementMode, and it also
    // holds while orders are open with no move running.
    return gpCombat != nullptr &&
           (gpCombat->fOrdersOpen != 0 ||
            gpCombat->uiCurrentPartyActionStatus == ACTION_STATUS_IN_PROGRESS);
}

// ---- the combat record of a character ----------------------------------------------------

bool CombatServicesImpl::TakeCombatEscapeDeath(INT32 iSlot)
{
    if (gpCombat == nullptr || !SlotInRange(iSlot))
        return false;
    // Testing and marking happen in one call, so asking uses up the escape. The first call for a
    // member sets the mark and returns true, and later calls return false for as long as the mark
    // stays set. Call it only when the death is really about to be averted.
    UINT8& fEscaped = gpCombat->Char[iSlot].fEscapedDeath;
    if (fEscaped != 0)
        return false;
    fEscaped = 1;
    return true;
}

// A member died in the fight: it joins the round's fallen, the action it ran
// ends with nobody acting, and it has done for the round.
void CombatServicesImpl::CombatCharacterDied(INT32 iSlot)
{
    if (gpCombat == nullptr || !SlotInRange(iSlot))
        return;
    RecordFallenChar(iSlot);
    // If someone else is acting, their action must go on, so the status and the acting index are
    // reset only for the member who died.
    if (gpCombat->iActionChar == iSlot)
    {
        // The log line names the running order, so it has to come before the orders are cleared at
        // the end of the method.
        CombatLog("CharacterDies (char %d): action %s, CombatActionStatus = NONE\n", iSlot,
                  CombatActionName(CharRunningOrder(iSlot)).c_str());
        gpCombat->eCombatActionStatus = COMBAT_ACTION_NONE;
        gpCombat->iActionChar = BAD_INDEX;
    }
    // With the mark set, CharMayActAgain answers false for this slot while the round runs. The
    // free ClearCharAction that follows does not save the target as the class's own method would.
    gpCombat->Char[iSlot].fActed = 1;
    ::ClearCharAction(iSlot);
}

bool CombatServicesImpl::CharDefending(INT32 iSlot)
{
    return CharHasOrder(iSlot, ORDER_DEFEND, false);
}

// A member restored in full is no longer marked done for the round; before
// the first round the round start sets the marks itself.
void CombatServicesImpl::ClearCombatOpeningFlag(INT32 iSlot)
{
    if (gpCombat == nullptr || !SlotInRange(iSlot) || ::CombatBeforeFirstRound())
        return;
    // Clearing the mark makes CharMayActAgain true again in the middle of a round.
    gpCombat->Char[iSlot].fActed = 0;
}

// Weapons may change while a round runs or the party moves; between rounds
// they may not.
bool CombatServicesImpl::CombatAllowsChanges()
{
    // False is also the answer when there is no combat record, so false alone does not tell a
    // caller that a fight is forbidding the change.
    return gpCombat != nullptr &&
           (gpCombat->fRoundInProgress != 0 || gXStatus.fPartyMovementMode != 0);
}

bool CombatServicesImpl::CharCombatAbilityUsed(INT32 iSlot, UINT32 uiAbility)
{
    if (gpCombat == nullptr || !SlotInRange(iSlot))
        return false;
    const CharCombatRecord& record = gpCombat->Char[iSlot];
    if (uiAbility == ABILITY_COMBAT_ONCE_A)
        return record.fAbility11Used != 0;
    if (uiAbility == ABILITY_COMBAT_ONCE_B)
        return record.fAbility17Used != 0;
    return false;
}

void CombatServicesImpl::MarkCharCombatAbilityUsed(INT32 iSlot, UINT32 uiAbility)
{
    if (gpCombat == nullptr || !SlotInRange(iSlot))
        return;
    CharCombatRecord& record = gpCombat->Char[iSlot];
    if (uiAbility == ABILITY_COMBAT_ONCE_A)
        record.fAbility11Used = 1;
    else if (uiAbility == ABILITY_COMBAT_ONCE_B)
        record.fAbility17Used = 1;
}

UINT32 CombatServicesImpl::CombatRoundCounter()
{
    return gpCombat != nullptr ? gpCombat->uiRound : 0;
}

UINT32 CombatServicesImpl::CombatOddsRating()
{
    // Without a fight the odds read as even, not as 0.
    return gpCombat != nullptr ? gpCombat->ubOddsRating : COMBAT_ODDS_EVEN;
}

void CombatServicesImpl::AddCombatExperienceBonus(UINT32 uiAmount)
{
    // An amount added while there is no combat record is dropped.
    if (gpCombat != nullptr)
        gpCombat->uiExperienceBonus += uiAmount;
}

bool CombatServicesImpl::CombatSpellActive(UINT32 uiSpell, UINT32 uiAreaEntries,
                                           UINT32 uiWardEntries)
{
    if (gpCombat == nullptr)
        return false;
    // A matching spell number is not enough; the entry must be active too, so what an ended effect
    // leaves in its slot does not count.
    auto holds = [uiSpell](const SpellEffectEntry& e)
    { return e.fActive != 0 && e.iSpell == INT32(uiSpell); };
    // The caller says how many entries of each table to search, and the counts are capped at the
    // table constants so a larger number cannot widen the search. A count of 0 leaves that table
    // out altogether.
    const UINT32 uiAreas = std::min(uiAreaEntries, COMBAT_EFFECTS_A);
    const UINT32 uiWards = std::min(uiWardEntries, COMBAT_EFFECTS_B);
    return std::any_of(gpCombat->EffectsA, gpCombat->EffectsA + uiAreas, holds) ||
           std::any_of(gpCombat->EffectsB, gpCombat->EffectsB + uiWards, holds);
}

void CombatServicesImpl::ClearCombatAreaEffects()
{
    if (gpCombat == nullptr)
        return;
    // Only the EffectsA entries are ended; those in EffectsB stay in force. Inactive entries are
    // passed over, so the clearing function runs just for effects that are really there.
    for (SpellEffectEntry& e : gpCombat->EffectsA)
        if (e.fActive != 0)
            ::ClearSpellEffectEntry(&e);
}

UINT32 CombatServicesImpl::GatherCharSpellTargets(INT32 iSlot, UINT32 uiSpell,
                                                  UINT32* puiMonsterIDs, UINT32 uiMax)
{
    if (OccupiedChar(iSlot) == nullptr || SpellTableEntry(INT32(uiSpell)) == nullptr ||
        puiMonsterIDs == nullptr)
        return 0;
    // The character is the source, the target is left empty and the power passed below is fixed at
    // 1, so the result depends on the spell and the caster rather than on what the member is
    // aiming at.
    Source source;
    ::SetSourceCharacter(iSlot, &source);
    Target target;
    ::InitTarget(&target);
    std::vector<INT32> monsters;
    // ApplySpellEffect fills two lists, but only the monsters are reported to the caller; the
    // party list is dropped.
    std::vector<INT32> party;
    ::ApplySpellEffect(INT32(uiSpell), 1, source, target, monsters, party, false);
    // Negative ids are skipped and do not use up room, and ids beyond uiMax are dropped without
    // notice. With 7, -1, 9, 12 found and uiMax 2, the array gets 7 and 9 and the result is 2. The
    // count returned is therefore what was written, not what was found.
    UINT32 uiCount = 0;
    for (INT32 iID : monsters)
        if (iID >= 0 && uiCount < uiMax)
            puiMonsterIDs[uiCount++] = UINT32(iID);
    return uiCount;
}

INT32 CombatServicesImpl::CastAbilitySpell(INT32 iSlot, UINT32 uiSpell, UINT32 uiPower,
                                           INT32 iTargetKind, INT32 iTargetIndex,
                                           const UINT32* puiMonsterIDs, UINT32 uiMonsters,
                                           UINT32 uiSourceFlags, bool fRepeat)
{
    if (OccupiedChar(iSlot) == nullptr || SpellTableEntry(INT32(uiSpell)) == nullptr)
        return CAST_NOTHING;
    Source source;
    ::SetSourceCharacter(iSlot, &source);
    // The order of this array is the meaning of uiSourceFlags: bit k sets entry k. A value of 0x12
    // has bits 1 and 4, which set fNameSelf and fBackfire. Reordering the entries would silently
    // change what callers ask for.
    UINT8* apFlags[] = {&source.fNoMisdirect,  &source.fNameSelf, &source.fHasPosition,
                        &source.fReflection,   &source.fBackfire, &source.fFromBody,
                        &source.fNoRetaliation};
    // Bits only switch flags on. A clear bit leaves whatever SetSourceCharacter put there, and
    // bits above the last entry are ignored.
    for (UINT32 k = 0; k < std::size(apFlags); ++k)
        if ((uiSourceFlags & (1u << k)) != 0)
            *apFlags[k] = 1;
    Target target;
    ::InitTarget(&target);
    // The index is stored only for characters and monsters; for other kinds the type alone is set
    // and iTargetIndex is unused.
    target.iType = iTargetKind;
    if (iTargetKind == TARGET_TYPE_CHAR)
        target.iChar = iTargetIndex;
    else if (iTargetKind == TARGET_TYPE_MONSTER)
        target.iMonsterID = iTargetIndex;
    std::vector<INT32> monsters;
    // The null test sits in the loop condition, so a null array with a count above 0 gives an
    // empty list instead of being read.
    for (UINT32 i = 0; puiMonsterIDs != nullptr && i < uiMonsters; ++i)
        monsters.push_back(INT32(puiMonsterIDs[i]));
    // An empty list is passed to the cast as null, so the cast sees either no list at all or one
    // with at least one monster.
    const bool fList = puiMonsterIDs != nullptr && uiMonsters > 0;
    return ::CastSpell(INT32(uiSpell), source, target, INT32(uiPower), 0, 0, fRepeat, nullptr, 0,
                       fList ? &monsters : nullptr, nullptr);
}

bool CombatServicesImpl::CombatInterruptedRest()
{
    return gpCombat != nullptr && gpCombat->fInterruptedRest != 0;
}

// ---- monsters in combat -------------------------------------------------------------------

// A fighting monster put into the level is not active yet: the next combat
// step recomputes its sight.
void CombatServicesImpl::PlaceMonsterInCombat(MonsterInfoEntry* pMonster)
{
    if (MonsterCombatState* pCombat = MonsterCombat(pMonster);
        pCombat != nullptr && gpCombat != nullptr)
        pCombat->fFacingChanged = 1;
}

namespace
{
// What a member did to a monster, held in the combat record's one byte a member.
void AddCombatStanding(MonsterInfoEntry* pMonster, INT32 iSlot, UINT32 uiAmount)
{
    // Without combat state or a valid slot the amount is simply lost; the slot must be checked
    // because it indexes ubGrudge.
    MonsterCombatState* pCombat = MonsterCombat(pMonster);
    if (pCombat == nullptr || !SlotInRange(iSlot))
        return;
    // The sum is made in 64 bits and capped before it is narrowed. 200 plus 100 is stored as 255,
    // where a plain byte would wrap to 44. In 32 bits, 200 plus 4294967295 would wrap to 199
    // before the cap could act.
    UINT8& ubStanding = pCombat->ubGrudge[iSlot];
    ubStanding = UINT8(std::min<UINT64>(UINT64(ubStanding) + uiAmount, STANDING_LIMIT));
}
} // namespace

void CombatServicesImpl::AddCharStandingOnMonster(MonsterInfoEntry* pMonster, INT32 iSlot,
                                                  UINT32 uiAmount)
{
    AddCombatStanding(pMonster, iSlot, uiAmount);
}

void CombatServicesImpl::AddCharDamageOnMonster(MonsterInfoEntry* pMonster, INT32 iSlot,
                                                UINT32 uiDamage)
{
    // Damage goes into the same byte as the standing added by AddCharStandingOnMonster, so the two
    // cannot be told apart later and they share the one ceiling.
    AddCombatStanding(pMonster, iSlot, uiDamage);
}

// The special attack's cycle played out: the attack is released.
void CombatServicesImpl::MonsterSpecialFinished(MonsterInfoEntry* pMonster)
{
    if (MonsterCombatState* pCombat = MonsterCombat(pMonster); pCombat != nullptr)
        pCombat->fSpecialReleased = 1;
}

// Fear ended: a monster that ran stops running.
void CombatServicesImpl::ClearMonsterSleepFlag(MonsterInfoEntry* pMonster)
{
    // The field reset is fMovedAway; no sleep state is touched here, whatever the method's name
    // suggests.
    if (MonsterCombatState* pCombat = MonsterCombat(pMonster); pCombat != nullptr)
        pCombat->fMovedAway = 0;
}

INT32 CombatServicesImpl::MonsterMaxAttackRange(MonsterInfoEntry* pMonster, bool fFlag)
{
    if (pMonster == nullptr)
        return -1;
    // The free function also reports a line kind, which callers of this method do not get. A range
    // of -1 stands for a null monster.
    INT32 iLineKind = 0;
    return ::MonsterMaxAttackRange(pMonster, fFlag, &iLineKind);
}

const UINT8* CombatServicesImpl::MonsterTypeImmunityRow(UINT32 uiMonsterType)
{
    return ::MonsterTypeImmunityRow(uiMonsterType);
}

// ---- weapon attacks and difficulty ----------------------------------------------------------

INT32 CombatServicesImpl::CurrentSwingAttackMode(INT32 iSlot)
{
    if (gpCombat == nullptr || !SlotInRange(iSlot))
        return -1;
    // uiHand indexes aiAttackMode, so a value of HAND_COUNT or more means there is no swing to
    // report and must answer -1 instead of being used as an index.
    const CharCombatRecord& record = gpCombat->Char[iSlot];
    return record.uiHand < HAND_COUNT ? record.aiAttackMode[record.uiHand] : -1;
}

INT32 CombatServicesImpl::CurrentSwingSlot(INT32 iSlot)
{
    // This call also covers a missing combat record and a slot out of range, both of which give
    // -1, so the direct use of gpCombat below relies on it. Keep it first.
    if (CurrentSwingAttackMode(iSlot) < 0)
        return -1;
    return INT32(gpCombat->Char[iSlot].uiWeaponSlot);
}

bool CombatServicesImpl::CharAttackingNow(INT32 iSlot)
{
    // Being the acting member is not enough: the action must have reached the in-progress state,
    // and the running order, not the queued one, must be an attack.
    if (gpCombat == nullptr || gpCombat->iActionChar != iSlot ||
        gpCombat->eCombatActionStatus != COMBAT_ACTION_IN_PROGRESS)
        return false;
    const INT32 iOrder = CharRunningOrder(iSlot);
    return iOrder == ORDER_ATTACK || iOrder == ORDER_ATTACK_SPECIAL;
}

INT32 CombatServicesImpl::DifficultyScale(INT32 iSlot, INT32 iValue)
{
    ::DifficultyScale(iSlot, &iValue);
    // iValue is this method's own copy, scaled in place through the pointer, so the caller's
    // variable changes only if it takes the result.
    return iValue;
}

// ---- sight, noise, ranges and targeting ----------------------------------------------------

float CombatServicesImpl::CalcRangeDistance(INT32 iCategory)
{
    return ::CalcRangeDistance(iCategory);
}

void CombatServicesImpl::MakePartyNoise(bool fRunning)
{
    ::MakePartyNoise(fRunning);
}

void CombatServicesImpl::RecheckActionsOnChar(INT32 iSlot, INT32 iMode)
{
    ::RecheckActionsOnChar(iSlot, iMode != 0);
}

// Works on ACTION_SLOT_CURRENT, whereas RetargetPreviousTarget and HandAttackModeValid name
// ACTION_SLOT_COMBAT outright.
void CombatServicesImpl::UpdateCharTarget(INT32 iSlot)
{
    ::UpdateCharTarget(iSlot, ACTION_SLOT_CURRENT, false);
}

void CombatServicesImpl::GetCharActionTarget(INT32 iSlot, UINT8* pTarget)
{
    if (pTarget == nullptr)
        return;
    const Target* pCurrent = ::GetCharActionTarget(iSlot, ACTION_SLOT_CURRENT);
    // A member with no current target gets a default Target stored, so a buffer that was passed in
    // is filled either way and never keeps old contents.
    StoreTarget(pCurrent != nullptr ? *pCurrent : Target{}, pTarget);
}

bool CombatServicesImpl::SpellHasValidTarget(INT32 iSlot, UINT32 uiSpell, const PCItem* pItem)
{
    // ItemRecord is asked only when there is an item. With no item or no record, the flag passed
    // on is false.
    const ItemDBRecord* pRecord = pItem != nullptr ? ItemRecord(pItem) : nullptr;
    return ::SpellHasValidTarget(iSlot, INT32(uiSpell),
                                 pRecord != nullptr && ItemIsTypeGroupB(pRecord));
}

// A monster or group gone from play: every action aimed at it is re-chosen.
void CombatServicesImpl::DropTargetsOnMonster(UINT32 uiMonsterID)
{
    RecheckActionsOnMonster(INT32(uiMonsterID), false);
}

void CombatServicesImpl::DropTargetsOnGroup(MonsterGroupEntry* pGroup)
{
    if (pGroup != nullptr)
        RecheckActionsOnGroup(INT32(pGroup->uiGroupID), false);
}

void CombatServicesImpl::RefreshMonsterSight(MonsterInfoEntry* pMonster)
{
    ::UpdateAllMonstersLOSAndLOF(pMonster, true, false);
}

void CombatServicesImpl::RefreshAllMonsterSight()
{
    RefreshMonsterSightBoth();
}

void CombatServicesImpl::UpdateMonsterSight(MonsterInfoEntry* pMonster)
{
    ::UpdateMonsterSight(pMonster);
}

void CombatServicesImpl::ReleaseMonToMonVisibilityList(MonsterInfoEntry* pMonster)
{
    ::ReleaseMonToMonVisibilityList(pMonster);
}

bool CombatServicesImpl::GroupSeesParty(MonsterGroupEntry* pGroup)
{
    if (pGroup == nullptr)
        return false;
    // One member is enough, but it must be active and its sight must be exactly SEEN_NOW; other
    // values of fSeesParty do not count. A null or empty group sees nothing.
    for (INT32 i = 0; i < GroupMemberCount(pGroup); ++i)
        if (const MonsterInfoEntry* p = GroupMember(pGroup, i);
            p != nullptr && p->fActive != 0 && p->PartySight.fSeesParty == SEEN_NOW)
            return true;
    return false;
}

INT32 CombatServicesImpl::MonsterVsCharDisposition(MonsterInfoEntry* pMonster, INT32 iSlot)
{
    return ::MonsterVsCharDisposition(pMonster, iSlot);
}

INT32 CombatServicesImpl::MonsterVsMonsterDisposition(MonsterInfoEntry* pMonster,
                                                      MonsterInfoEntry* pOther)
{
    return ::MonsterVsMonsterDisposition(pMonster, pOther);
}

void CombatServicesImpl::UpdateAllMonstersLOSAndLOF(MonsterInfoEntry* pMonster, INT32 iAll,
                                                    INT32 iFlag)
{
    ::UpdateAllMonstersLOSAndLOF(pMonster, iAll != 0, iFlag != 0);
}

INT32 CombatServicesImpl::GetTargetingMode()
{
    return ::GetTargetingMode();
}

void CombatServicesImpl::TargetCursorPoint(INT32 iCharacter)
{
    TargetPointAt3DCursor(iCharacter);
}

void CombatServicesImpl::UpdateCursorTargetPreview()
{
    Preview3DCursorArea();
}

void CombatServicesImpl::ClearCursorTargetPreview()
{
    ResetPreviewHighlights();
}

// ---- what the 3D monster's release frames ask of combat ----------------------------------

void CombatServicesImpl::SetSourceMonster(MonsterInfoEntry* pMonster, UINT8* pSource)
{
    Source source;
    ::SetSourceMonster(pMonster, &source);
    // The Source is built in its typed form and then written out as an image, the form that
    // SourceMonsterID and the other queries above read back.
    StoreSource(source, pSource);
}

INT32 CombatServicesImpl::ChooseAttackMode(UINT16 usAttackModes)
{
    return ::ChooseAttackMode(usAttackModes);
}

// ---- missile attacks ------------------------------------------------------------------------

INT32 CombatServicesImpl::MonsterActionAttack(MonsterInfoEntry* pMonster)
{
    constexpr INT32 MONSTER_ACTION_ATTACK = 0;
    const MonsterCombatState* pCombat = MonsterCombat(pMonster);
    // The index is given only for the monster whose action is running now, and only if that action
    // is an attack. Otherwise a leftover uiAttackIndex could be taken for a current one. The range
    // test lets callers use any result other than -1 as an attack index.
    if (gpCombat == nullptr || pCombat == nullptr || gpCombat->pActionMonsterInfo != pMonster ||
        gpCombat->eCombatActionStatus == COMBAT_ACTION_NONE ||
        pMonster->iCombatAction != MONSTER_ACTION_ATTACK ||
        pCombat->uiAttackIndex >= MAX_MONSTER_ATTACKS)
        return -1;
    return INT32(pCombat->uiAttackIndex);
}

INT32 CombatServicesImpl::CalcMonsterToHit(MonsterInfoEntry* pMonster, const UINT8* pAttack,
                                           INT32 iAttackMode, INT32 iFlag)
{
    if (pMonster == nullptr || pAttack == nullptr)
        return 0;
    MonsterAttack attack;
    // The bytes are copied into a real MonsterAttack because a UINT8 pointer promises no
    // alignment. The caller must supply at least sizeof(MonsterAttack) bytes.
    std::memcpy(&attack, pAttack, sizeof(attack));
    return ::CalcMonsterToHit(pMonster, &attack, iAttackMode, iFlag != 0);
}

Missile* CombatServicesImpl::FireMissileSourceToTarget(INT32 iMissileType, const UINT8* pSource,
                                                       const UINT8* pTarget, const UINT8* pAmount,
                                                       bool fNotCombatShot, INT32 iAttackKind,
                                                       INT32 iChance)
{
    Source source;
    Target target;
    // Both images must be present and must load. If either fails, no missile is created and the
    // caller gets null, so the result has to be checked.
    if (pSource == nullptr || pTarget == nullptr ||
        !LoadSource(pSource, &source, "FireMissileSourceToTarget") ||
        !LoadTarget(pTarget, &target, "FireMissileSourceToTarget"))
        return nullptr;
    AttackResult result;
    InitAttackResult(&result);
    // pAmount is optional: without it the missile carries the freshly initialised result. When
    // given, it must point to a whole AttackResult, as every byte of the initialised one is
    // replaced.
    if (pAmount != nullptr)
        std::memcpy(&result, pAmount, sizeof(result));
    return ::FireMissileSourceToTarget(iMissileType, &source, &target, &result, fNotCombatShot,
                                       iAttackKind, iChance);
}

INT32 CombatServicesImpl::MissileDeflectionChance(const UINT8* pTarget)
{
    Target target;
    // A target that is missing or does not load has no chance to deflect, so the answer is 0.
    if (pTarget == nullptr || !LoadTarget(pTarget, &target, "MissileDeflectionChance"))
        return 0;
    return ::MissileDeflectionChance(&target);
}

void CombatServicesImpl::ResolveMissileHit(Missile* pMissile, bool fDeflected)
{
    ::ResolveMissileHit(pMissile, fDeflected);
}

void CombatServicesImpl::SpellMissileHit(Missile* pMissile)
{
    ::SpellMissileHit(pMissile);
}

// ---- hostility and dispositions ------------------------------------------------------------

void CombatServicesImpl::SetGroupDisposition(MonsterGroupEntry* pGroup, UINT8 ubDisposition,
                                             bool fSpread)
{
    MakeGroupHostile(pGroup, ubDisposition, fSpread);
}

void CombatServicesImpl::ChangeMonsterSide(MonsterInfoEntry* pMonster, UINT8 ubDisposition)
{
    SetMonsterDisposition(pMonster, ubDisposition);
}

void CombatServicesImpl::UpdateHostileMonsterCount()
{
    ::UpdateHostileMonsterCount();
}

bool CombatServicesImpl::CombatBeforeFirstRound()
{
    return ::CombatBeforeFirstRound();
}

// ---- the monster AI and its combat action choice -----------------------------------------

void CombatServicesImpl::DoMonsterRTAI(MonsterInfoEntry* pMonster, INT32 iFlag)
{
    ::DoMonsterRTAI(pMonster, iFlag != 0);
}

void CombatServicesImpl::ResetMonsterAI(MonsterInfoEntry* pMonster)
{
    ::ResetMonsterAI(pMonster);
}

void CombatServicesImpl::DestroyMonsterAI(MonsterInfoEntry* pMonster)
{
    ::DestroyMonsterAI(pMonster);
}

void CombatServicesImpl::RestartMonsterGroupPass()
{
    ::RestartMonsterGroupPass();
}

void CombatServicesImpl::FreeMonsterCombatActions(MonsterInfoEntry* pMonster)
{
    FreeMonsterCombatActionList(pMonster);
}

// ---- the casts in flight and the lure -------------------------------------------------

void CombatServicesImpl::DeletePendingSpellCasts()
{
    ::DeletePendingSpellCasts();
}

void CombatServicesImpl::SpellCastingDone()
{
    ::SpellCastingDone();
}

void* CombatServicesImpl::FindActiveLureEffect()
{
    // The effect is handed out as void*, and RunLureEffect casts its argument back to SpellCast,
    // so what this returns is the only kind of pointer that should be given to it.
    return ::FindActiveLureEffect();
}

void CombatServicesImpl::LureEffectTurnStep()
{
    SpellCastsTurnPassed();
}

void CombatServicesImpl::RunLureEffect(void* pLure)
{
    RestartLureVisuals(static_cast<SpellCast*>(pLure));
    LureMonsters(static_cast<SpellCast*>(pLure));
}

INT32 CombatServicesImpl::SpellFailureChance(UINT32 uiSkillValue, UINT32 uiSpell, UINT32 uiPower)
{
    return ::SpellFailureChance(uiSkillValue, INT32(uiSpell), INT32(uiPower));
}

// ---- spell books -----------------------------------------------------------------------

void CombatServicesImpl::SortKnownSpells(PCRecord* pPC)
{
    // The book exists only for this call and is dropped on return, so the caller sees a result
    // only through what the sort does to pPC.
    SpellBook book;
    ::SortKnownSpells(&book, pPC);
}

void CombatServicesImpl::RecountRealmSpells(PCRecord* pPC)
{
    RecountKnownSpells(pPC);
}

void CombatServicesImpl::SpellCastCollectMissile(Missile* pMissile)
{
    ::SpellCastCollectMissile(pMissile);
}

void CombatServicesImpl::LearnSpell(PCRecord* pPC, UINT32 uiSpell, bool fAnnounce)
{
    ::LearnSpell(pPC, INT32(uiSpell), fAnnounce);
}

bool CombatServicesImpl::SpellAllowedForProfession(const PCRecord* pPC, UINT32 uiSpell)
{
    return ::SpellAllowedForProfession(pPC, INT32(uiSpell));
}

INT32 CombatServicesImpl::CastingLevel(const PCRecord* pPC, INT32 iProfession)
{
    return CasterLevelForClass(pPC, iProfession);
}

namespace
{
// Ownership is decided by address, not by comparing contents, so two identical items held by
// different members are told apart. A copy of an item belongs to nobody.
bool PCItemBelongsTo(const PCRecord* pPC, const PCItem* pItem)
{
    // The array is taken by reference so that it keeps its length for std::end; the generic
    // parameter lets one lambda serve both arrays even if their sizes differ.
    const auto within = [pItem](const auto& items)
    { return pItem >= std::begin(items) && pItem < std::end(items); };
    return within(pPC->EquippedItem) || within(pPC->CarriedItem);
}
} // namespace

bool CombatServicesImpl::ItemIsSpellScroll(const PCItem* pItem)
{
    // The item's owner decides whether it can be used: the carrier is found
    // by the item's place.
    for (INT32 iSlot = 0; iSlot < PARTY_SLOTS; ++iSlot)
    {
        const PCRecord* pPC = OccupiedChar(iSlot);
        if (pPC != nullptr && PCItemBelongsTo(pPC, pItem))
            return ::ItemIsSpellScroll(pPC, pItem);
    }
    // An item that lies in no member's arrays is judged for the selected character instead.
    return ::ItemIsSpellScroll(OccupiedChar(gStatus.iSelectedCharacter), pItem);
}

bool CombatServicesImpl::SpellUsableNow(INT32 iSlot, UINT32 uiSpell)
{
    // The check on the character comes first; if it blocks the spell, the general check is not
    // made.
    return !SpellBlockedForChar(OccupiedChar(iSlot), INT32(uiSpell)) &&
           ::SpellUsableNow(INT32(uiSpell), false);
}

void CombatServicesImpl::SetAutoBackfire(bool fOn)
{
    SetSpellsAlwaysFail(fOn);
}

bool CombatServicesImpl::AutoBackfire()
{
    return SpellsAlwaysFail();
}

// ---- casting by monsters, points and items ---------------------------------------------

bool CombatServicesImpl::MonsterPendingSpell(MonsterInfoEntry* pMonster, UINT32* puiSpell,
                                             UINT32* puiPower)
{
    // The free function writes signed values, so they go through locals. On success negative
    // values are handed out as 0, and both pointers must be valid; on false the caller's variables
    // are left unchanged.
    INT32 iSpell = 0, iPower = 0;
    if (!::MonsterPendingSpell(pMonster, &iSpell, &iPower))
        return false;
    *puiSpell = UINT32(std::max(iSpell, 0));
    *puiPower = UINT32(std::max(iPower, 0));
    return true;
}

INT32 CombatServicesImpl::MonsterStartSpell(MonsterInfoEntry* pMonster, UINT32 uiSpell,
                                            UINT32 uiPower)
{
    return ::MonsterStartSpell(pMonster, INT32(uiSpell), INT32(uiPower));
}

void CombatServicesImpl::PointCastSpell(UINT32 uiSpell, UINT32 uiPower, const float* pFrom)
{
    // pFrom must point to three floats, passed on in order as the position.
    if (pFrom == nullptr)
        return;
    ::PointCastSpell(pFrom[0], pFrom[1], pFrom[2], INT32(uiSpell), INT32(uiPower));
}

// A caster's spell that goes off where something ended (a rocket's blast):
// the stored caster, standing at the point and aimed at it.
void CombatServicesImpl::CastSpellAtPoint(UINT32 uiSpell, UINT32 uiPower, const UINT8* pSource,
                                          const float* pPoint)
{
    Source source;
    if (pSource == nullptr || pPoint == nullptr ||
        !LoadSource(pSource, &source, "CastSpellAtPoint"))
        return;
    // Who casts comes from the stored source; only where the cast starts is replaced. The mark and
    // vPosition belong together and are set as a pair.
    source.fHasPosition = 1;
    std::copy(pPoint, pPoint + 3, source.vPosition);
    Target target;
    target.iType = TARGET_TYPE_3D_POINT;
    // Source and target get the same three floats, so the spell starts and lands at one point.
    // pPoint must therefore have three values to read.
    std::copy(pPoint, pPoint + 3, target.vPosition);
    ::CastSpell(INT32(uiSpell), source, target, INT32(uiPower), 0, 0, false, nullptr,
                CASTER_KIND_ANY, nullptr, nullptr);
}

INT32 CombatServicesImpl::SpellRealm(UINT32 uiSpell)
{
    const SpellTableRecord* p = SpellTableEntry(INT32(uiSpell));
    // An unknown spell gives -1 here and in SpellRangeCategory, while the cost, the level and the
    // dice roll fall back to 0.
    return p != nullptr ? p->iRealm : -1;
}

INT32 CombatServicesImpl::SpellBaseCost(UINT32 uiSpell)
{
    const SpellTableRecord* p = SpellTableEntry(INT32(uiSpell));
    return p != nullptr ? p->iSPCost : 0;
}

UINT32 CombatServicesImpl::SpellLevel(UINT32 uiSpell)
{
    const SpellTableRecord* p = SpellTableEntry(INT32(uiSpell));
    // A negative level in the table reads as 0 here, while SpellLevelOffset returns it with its
    // sign: a stored -2 gives 0 from this method and -2 from that one.
    return p != nullptr ? UINT32(std::max<INT32>(p->iLevel, 0)) : 0;
}

INT32 CombatServicesImpl::SpellRangeCategory(UINT32 uiSpell)
{
    const SpellTableRecord* p = SpellTableEntry(INT32(uiSpell));
    return p != nullptr ? p->iRangeCategory : -1;
}

const char16_t* CombatServicesImpl::SpellName(UINT32 uiSpell)
{
    // The caller copies the name before the next call.
    static WideString s_name;
    // The string is static so that the pointer outlives the return. It is shared by all calls, so
    // two names cannot be held side by side: the second call changes the text the first pointer
    // leads to.
    s_name = SpellNameText(INT32(uiSpell));
    return s_name.c_str();
}

INT32 CombatServicesImpl::SpellLevelOffset(UINT32 uiSpell)
{
    const SpellTableRecord* p = SpellTableEntry(INT32(uiSpell));
    return p != nullptr ? p->iLevel : 0;
}

INT32 CombatServicesImpl::RollSpellEffectDice(UINT32 uiSpell)
{
    const SpellTableRecord* p = SpellTableEntry(INT32(uiSpell));
    if (p == nullptr)
        return 0;
    // RollDice gets the address of a local copy, which keeps the spell table's record out of its
    // reach.
    const Dice dice = p->AmountDice;
    return RollDice(&dice);
}

// Casting skill 24 + k casts the spells of list k + 1.
bool CombatServicesImpl::SpellCastableBySkill(UINT32 uiSpell, UINT32 uiSkill)
{
    // The range test protects the shift below: skill 23 would give 23 - 24, which wraps to
    // 4294967295 in unsigned arithmetic and is no valid shift count. Skill 28 is the first one
    // refused at the top.
    if (uiSkill < FIRST_LIST_SKILL || uiSkill >= FIRST_LIST_SKILL + LIST_SKILL_COUNT)
        return false;
    // Skill 26 gives a shift of 2 and so the mask 4, which is the bit for list 3. A spell can
    // carry several bits and then be castable by several skills.
    return (SpellListMask(INT32(uiSpell)) & (1U << (uiSkill - FIRST_LIST_SKILL))) != 0;
}

// ---- spells cast from items ---------------------------------------------------------------

bool CombatServicesImpl::CanCastItemSpell(INT32 iSlot, UINT32 uiSpell, UINT32 uiPower,
                                          bool fFreeUse)
{
    // Spell 0 and free use are let through before anything else is checked, so they pass even for
    // an empty slot. For the rest, the slot must be occupied, the spell usable now and its targets
    // acceptable.
    if (uiSpell == 0 || fFreeUse)
        return true;
    return OccupiedChar(iSlot) != nullptr && ::SpellUsableNow(INT32(uiSpell), false) &&
           CharSpellTargetsOK(iSlot, INT32(uiSpell), INT32(uiPower), true, false);
}

INT32 CombatServicesImpl::AdjustCastChance(INT32 iSlot, INT32 iChance)
{
    CombatFailureAdjust(iSlot, &iChance);
    return iChance;
}

void CombatServicesImpl::CountSpellUse(INT32 iSlot, UINT32 uiSpell)
{
    CountItemSpellChances(OccupiedChar(iSlot), INT32(uiSpell));
}

// The source stays in m_itemSource after the return and is read later by SpellSourceSlot,
// SpellSourceMonsterName and CastSpell, so it must be set again for each new item user.
void CombatServicesImpl::SetSourceCharacter(INT32 iSlot)
{
    ::SetSourceCharacter(iSlot, &m_itemSource);
    // An item's cast names the item, not the character, and carries the
    // item's power score.
    m_itemSource.fNameSelf = 1;
}

// Makes what the member is aiming at into the source. With no target, one of another kind, or one
// that can no longer be found, m_itemSource keeps its earlier contents, so a caller who wants a
// known fallback should set that first.
void CombatServicesImpl::SetSourceFromTarget(INT32 iSlot)
{
    const Target* pTarget = ::GetCharActionTarget(iSlot, ACTION_SLOT_CURRENT);
    if (pTarget == nullptr)
        return;
    // Dead characters are accepted as well as living ones, provided their slot is still occupied.
    if ((pTarget->iType == TARGET_TYPE_CHAR || pTarget->iType == TARGET_TYPE_DEAD_CHAR) &&
        OccupiedChar(pTarget->iChar) != nullptr)
    {
        ::SetSourceCharacter(pTarget->iChar, &m_itemSource);
        m_itemSource.fNameSelf = 1;
    }
    else if (pTarget->iType == TARGET_TYPE_MONSTER)
    {
        // The lookup can fail for a monster that has left play. Unlike the character branch, this
        // one does not set fNameSelf itself.
        if (const MonsterInfoEntry* pMonster = MonsterInfoFromID(
                __LINE__, __FILE__, UINT32(std::max(pTarget->iMonsterID, 0)), false))
            ::SetSourceMonster(pMonster, &m_itemSource);
    }
}

INT32 CombatServicesImpl::SpellSourceSlot(INT32 iSlot)
{
    // The slot passed in is the fallback when the stored source is not a character or its index is
    // out of range.
    return m_itemSource.iType == SOURCE_TYPE_CHAR && SlotInRange(m_itemSource.iChar)
               ? m_itemSource.iChar
               : iSlot;
}

const char16_t* CombatServicesImpl::SpellSourceMonsterName()
{
    if (m_itemSource.iType != SOURCE_TYPE_MONSTER)
        return nullptr;
    const MonsterInfoEntry* pMonster =
        MonsterInfoFromID(__LINE__, __FILE__, UINT32(std::max(m_itemSource.iMonsterID, 0)), false);
    if (pMonster == nullptr)
        return nullptr;
    // The text is kept in a member because the caller receives a bare pointer into it. That
    // pointer holds good until the next call that builds a name, and null means there is no
    // monster to name.
    m_sourceMonsterName = MonsterName(pMonster, MonsterDBFromInfo(pMonster), false);
    return m_sourceMonsterName.c_str();
}

INT32 CombatServicesImpl::CastSpell(INT32 iSlot, UINT32 uiSpell, UINT32 uiPower, UINT32 uiLevel,
                                    UINT32 uiRealm, INT32 iFailure, bool fAppendMessages)
{
    (void)fAppendMessages;
    // Reset before the checks, so that a call that returns early does not leave the previous
    // cast's outcome for SpellCastCountsForTraining.
    m_iLastItemCast = CAST_NOTHING;
    if (OccupiedChar(iSlot) == nullptr || SpellTableEntry(INT32(uiSpell)) == nullptr)
        return CAST_NOTHING;
    Source source = m_itemSource;
    // The stored source is used only if it already is this slot's character. With iSlot 0 and a
    // stored source of character 2, or of a monster, a fresh source is built for slot 0. The work
    // is done on a copy, so m_itemSource itself stays as it was.
    if (source.iType != SOURCE_TYPE_CHAR || source.iChar != iSlot)
    {
        ::SetSourceCharacter(iSlot, &source);
        source.fNameSelf = 1;
    }
    // The score is limited to 0 to 255 before it goes into a byte: 300 is stored as 255, where a
    // bare cast would leave 44, and a negative score becomes 0.
    source.ubItemPowerScore =
        UINT8(std::clamp(PowerScore(INT32(uiLevel), INT32(uiSpell), INT32(uiPower)), 0, 255));
    const Target* pTarget = ::GetCharActionTarget(iSlot, ACTION_SLOT_CURRENT);
    // The target is copied out of the member's orders, so the cast keeps its aim even if those
    // orders change while it runs. No target at all becomes a default one.
    const Target target = pTarget != nullptr ? *pTarget : Target{};
    m_iLastItemCast = ::CastSpell(INT32(uiSpell), source, target, INT32(uiPower), 0, iFailure,
                                  false, nullptr, INT32(uiRealm), nullptr, nullptr);
    return m_iLastItemCast;
}

bool CombatServicesImpl::SpellCastCountsForTraining()
{
    // Tells about the latest CastSpell on this object only, so it must be asked before the next
    // one. CastAbilitySpell does not record its outcome here.
    return m_iLastItemCast == CAST_DONE;
}

// ---- resistances and conditions ---------------------------------------------------------

void CombatServicesImpl::RecalcCharResistances(PCRecord* pPC)
{
    ::RecalcCharResistances(pPC);
}

UINT32 CombatServicesImpl::ConditionTextNumber(UINT32 uiCondition, UINT32 uiText)
{
    return ::ConditionTextNumber(uiCondition, uiText);
}

// ---- formation ----------------------------------------------------------------------------

void CombatServicesImpl::CheckPartyFormationAfterLoad()
{
    // Absent members are taken out first, so that the sync works from a formation that no longer
    // holds them.
    RemoveAbsentFromFormation(&gStatus.Formation);
    SyncRequestedFormation();
}

void CombatServicesImpl::RefreshFormationSlot(INT32 iSlot)
{
    RefreshFormationForCondition(iSlot);
}

void CombatServicesImpl::SetCharFormationPosition(INT32 iSlot)
{
    if (!SlotInRange(iSlot))
        return;
    PlaceNewMember(&gStatus.Formation, UINT32(iSlot));
    // In combat mode only gStatus.Formation changes and the requested formation is left alone;
    // RemoveFromFormation follows the same rule.
    if (gXStatus.fCombatMode == 0)
        SyncRequestedFormation();
}

void CombatServicesImpl::RemoveFromFormation(INT32 iSlot)
{
    if (!SlotInRange(iSlot))
        return;
    TakeOutOfFormation(&gStatus.Formation, UINT32(iSlot), true);
    // Set after the removal, so that whatever TakeOutOfFormation leaves as the previous quadrant
    // is not kept for this slot.
    gStatus.Formation.SlotEntry[iSlot].bPrevQuadrant = QUADRANT_NONE;
    if (gXStatus.fCombatMode == 0)
        SyncRequestedFormation();
}

// ---- lasting spell effects -------------------------------------------------------------

const UINT8* CombatServicesImpl::CombatSpellEffectTable(UINT32 uiTable)
{
    if (gpCombat == nullptr || uiTable > 1)
        return nullptr;
    // Table 0 is EffectsA and table 1 is EffectsB. The pointer leads into the live combat record,
    // not to a copy, so it must not be kept beyond the life of that record.
    return reinterpret_cast<const UINT8*>(uiTable == 0 ? gpCombat->EffectsA : gpCombat->EffectsB);
}

const UINT8* CombatServicesImpl::MonsterCombatSpellEffectTable(UINT32 uiMonsterID, UINT32 uiTable)
{
    const MonsterCombatState* pCombat =
        MonsterCombat(MonsterInfoFromID(__LINE__, __FILE__, uiMonsterID, false));
    // Uses the same table numbers as CombatSpellEffectTable, but reads the monster's own combat
    // state, so the pointer lasts only as long as that state does. A monster without combat state
    // gives null.
    if (pCombat == nullptr || uiTable > 1)
        return nullptr;
    return reinterpret_cast<const UINT8*>(uiTable == 0 ? pCombat->EffectsA : pCombat->EffectsB);
}

void CombatServicesImpl::CombatSpellEffectTurnStep()
{
    if (gpCombat == nullptr)
        return;
    Target party;
    party.iType = TARGET_TYPE_PARTY;
    // The EffectsA entries are stepped with the whole party as their target; those in EffectsB
    // take no target.
    TickCombatAreaEffects(gpCombat->EffectsA, &party);
    TickCombatWardEffects(gpCombat->EffectsB);
}

bool CombatServicesImpl::AgeCombatSpellEffects(UINT32 uiTurns)
{
    return ::AgeCombatSpellEffects(uiTurns);
}

void CombatServicesImpl::ClearSpellEffectEntry(SpellEffectEntry* pEntry)
{
    ::ClearSpellEffectEntry(pEntry);
}

void CombatServicesImpl::ClearMonsterSpellEffect(MonsterInfoEntry* pMonster,
                                                 SpellEffectEntry* pEntry)
{
    ::ClearMonsterSpellEffect(pMonster, pEntry);
}

void CombatServicesImpl::ClearMonsterCombatSpellEffects(MonsterInfoEntry* pMonster)
{
    ::ClearMonsterCombatSpellEffects(pMonster);
}

void CombatServicesImpl::MonsterCombatSpellEffectTurnStep(MonsterInfoEntry* pMonster)
{
    MonsterCombatState* pCombat = MonsterCombat(pMonster);
    if (pCombat == nullptr)
        return;
    Target target;
    target.iType = TARGET_TYPE_MONSTER;
    target.iMonsterID = INT32(pMonster->uiMonsterID);
    // Only the monster's EffectsA entries are stepped here, with the monster itself as the target;
    // its EffectsB entries are not touched by this method.
    TickCombatAreaEffects(pCombat->EffectsA, &target);
}

void CombatServicesImpl::AgeMonsterCombatEffects(MonsterInfoEntry* pMonster, UINT32 uiTurns)
{
    ::AgeMonsterCombatEffects(pMonster, uiTurns);
}
