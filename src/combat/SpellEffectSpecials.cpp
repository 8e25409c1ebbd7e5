/*
 * Carries out the casts whose effect goes beyond plain damage or a condition: summoning, charm and
 * persuasion, the lure, the remembered place, noise, shaking, the loss of consumables, and locks
 * and traps. The entry points take the queued cast, read what they need from its amount block,
 * source and target, and pass the outcome back through results.fAffected or fReported. Some
 * effects leave state that later calls depend on: a caster keeps its creature's ID, which bars a
 * second summoning, a charmed monster keeps a strength until EndMonsterCharm clears it, and a
 * recall needs an earlier RememberPlace. Screen, conversation and world services are asked for
 * only when registered, and object services only for a monster that has a 3D object.
 */
#include "combat/SpellEffectSpecials.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "combat/Combat.h"
#include "combat/CombatRanges.h"
#include "combat/CombatSight.h"
#include "combat/CombatSupport.h"
#include "combat/Hostility.h"
#include "combat/Resistances.h"
#include "combat/SourceTarget.h"
#include "combat/SpellCasts.h"
#include "combat/SpellEffectFamilies.h"
#include "combat/SpellEffectTables.h"
#include "game/AttributesSkills.h"
#include "game/ConditionsEnchantments.h"
#include "game/Configuration.h"
#include "game/GameplayMods.h"
#include "game/MonsterGroup.h"
#include "game/MonsterManager.h"
#include "game/NPCManager.h"
#include "game/PCItem.h"
#include "game/UtilityFunctions.h"
#include "objects/MonsterSight.h"
#include "objects/ShakeEvent.h"
#include "objects/SpellTable.h"
#include "platform/Clock.h"
#include "platform/Format.h"
#include "platform/Sound.h"
#include "render/3d.h"
#include "render/3dapi.h"
#include "services/ConversationServices.h"
#include "services/MainScreenServices.h"
#include "services/ObjectServices.h"
#include "services/ServiceRegistry.h"
#include "services/WorldServices.h"
#include "sr/srAssert.h"
#include "world/PartyCamera.h"

namespace
{
// Takes its value by copy: record fields may sit at unaligned addresses.
constexpr INT32 AtLeastZero(INT32 v)
{
    // Used before a signed level or percent is cast to UINT32: without it, -1 would turn into a
    // huge power or chance.
    return v > 0 ? v : 0;
}

// Rows are power levels, columns are the kinds drawn by SummonKind. The first two rows are equal,
// so powers 0 and 1 give the same creatures; power 5 with kind 2 gives species 37.
constexpr INT32 SUMMON_TABLE[SUMMON_POWERS][SUMMON_KINDS] = {
    {24, 23, 21, 22}, {24, 23, 21, 22}, {28, 27, 25, 26}, {32, 31, 29, 30},
    {36, 35, 33, 34}, {40, 39, 37, 38}, {44, 43, 41, 42}, {48, 47, 45, 46}};
// Each kind starts with this weight, so a character without any of the skills can still draw each
// of them.
constexpr UINT32 SUMMON_BASE_WEIGHT = 20;
constexpr UINT32 SUMMON_FIRST_SKILL = 28;
constexpr UINT32 TEXT_ALREADY_SUMMONED = 424;
constexpr UINT32 TEXT_CHARMED = 428;
constexpr UINT32 TEXT_CHARM_ENDS = 429;
constexpr UINT32 TEXT_RESISTED = 435;
constexpr UINT32 COND_TURNCOAT = 13;
constexpr UINT32 COND_BLIND = 12;
// A monster whose worst condition is numbered above this is stopped by the lure instead of being
// drawn to it.
constexpr UINT32 WORST_STILL_LURED = 14;
constexpr UINT32 CHARM_KIND = 4;
constexpr UINT32 CHARM_PER_LEVEL = 7;
constexpr INT32 ICON_CHARMED = 38;
constexpr INT32 ICON_SUMMONED = 39;
constexpr UINT32 SUMMON_RANGE_CATEGORY = 3;
constexpr UINT32 EVENT_SUMMON_BACKFIRE = 22;
constexpr UINT32 EVENT_PERSUADED_FIRST = 103;
constexpr UINT32 EVENT_PERSUADED_SECOND = 104;
constexpr UINT32 EVENT_PERSUADED_AGAIN = 105;
constexpr UINT32 BACKFIRE_BYTE_A = 1; // species bytes 210 and 213
constexpr UINT32 BACKFIRE_BYTE_B = 4;
// Indexed by summon kind. For kinds 0 and 1 the spell lends only its duration; for kinds 2 and 3
// it is also the effect written on the creature.
constexpr INT32 BONUS_SPELL[SUMMON_KINDS] = {56, 61, 26, 32};
// Has entries for kinds 0 and 1 only, so check the kind before indexing.
constexpr UINT32 BONUS_ENCHANTMENT[2] = {5, 6};
constexpr INT32 MOVE_STOP = 0;
constexpr INT32 MOVE_LURED = 1;
constexpr INT32 MOVE_RESISTED = 2;
constexpr float NOISE_BASE = 25000.0f;
constexpr float NOISE_PER_LEVEL = 15000.0f;
// Runs parallel to CONSUMABLE_TEXTS and to ConsumableCounts::auiLost: one index serves all three,
// so a new type needs its text at the same place.
constexpr UINT32 CONSUMABLE_TYPES[] = {16, 20, 19};
constexpr UINT32 CONSUMABLE_TEXTS[] = {506, 507, 508};
constexpr UINT32 CONSUMABLE_CHANCE_PER_LEVEL = 10;
constexpr UINT32 CONSUMABLE_EQUIPPED = 12;
constexpr UINT32 CONSUMABLE_CARRIED = 8;
constexpr UINT32 MAX_HOOK_POWER = 7;
constexpr UINT32 SHAKE_DROPPED_FLAGS = 0x08 | 0x10;

bool Detailed()
{
    return gConfig.fDetailedCombatMessages != 0;
}

AttackResult Amount(const SpellCast* pQueue)
{
    return SpellAmount(pQueue);
}

Vector3 TargetPoint(const SpellCast* pQueue)
{
    return Vector3(pQueue->target.vPosition[0], pQueue->target.vPosition[1],
                   pQueue->target.vPosition[2]);
}

Vector3 MonsterPoint(const MonsterInfoEntry* pMonster)
{
    // The record's position is the fallback; a monster with a 3D object has it replaced by the
    // object's own position.
    Vector3 position(pMonster->vPosition[0], pMonster->vPosition[1], pMonster->vPosition[2]);
    if (pMonster->p3D != nullptr)
        GetObjectServices().Monster3DGetPosition(pMonster->p3D, &position);
    return position;
}

void ShowIcon(MonsterInfoEntry* pMonster, INT32 iIcon, bool fShow)
{
    if (pMonster->p3D != nullptr)
    {
        if (fShow)
            GetObjectServices().MonsterStartEffect(pMonster->p3D, iIcon);
        else
            GetObjectServices().MonsterStopEffect(pMonster->p3D, iIcon);
    }
}

void MonsterSays(const MonsterInfoEntry* pMonster, UINT32 uiText)
{
    if (IsMainScreenServicesRegistered())
        GetMainScreenServices().MGSMonsterMessage(pMonster->uiMonsterID, GameTextOrEmpty(uiText));
}

void QueueStoryEvent(UINT32 uiEvent)
{
    if (IsConversationServicesRegistered())
        GetConversationServices().QueueScriptCommand(uiEvent, 0);
}

MonsterInfoEntry* TargetMonsterOf(const SpellCast* pQueue)
{
    // A wrong target type or an ID of -1 asserts and yields null, so callers must test the result
    // before using it.
    if (pQueue->target.iType != TARGET_TYPE_MONSTER)
    {
        srAssertFail("pQueue->Target.iType == TARGET_TYPE_MONSTER", __FILE__, __LINE__, nullptr);
        return nullptr;
    }
    if (pQueue->target.iMonsterID == -1)
    {
        srAssertFail("pQueue->Target.iMonsterID != -1", __FILE__, __LINE__, nullptr);
        return nullptr;
    }
    return SpellMonster(pQueue->target.iMonsterID);
}

// The summoned creature's backfire: its script may react.
void CharmBackfire(const MonsterInfoEntry* pMonster)
{
    const MonsterDBRecord* pSpecies = MonsterDBFromInfo(pMonster);
    if (pSpecies == nullptr)
        return;
    // The chance in percent is the mean of two species bytes, rounded down: 60 and 31 give 45.
    const UINT32 uiChance = (UINT32(pSpecies->ubAttributes[BACKFIRE_BYTE_A]) +
                             pSpecies->ubAttributes[BACKFIRE_BYTE_B]) /
                            2;
    if (Random(100) < uiChance)
        QueueStoryEvent(EVENT_SUMMON_BACKFIRE);
}

UINT32 SummonKind(const SpellCast* pQueue)
{
    // A weighted draw: each kind weighs the base plus the character's matching skill, and a
    // monster's cast keeps the four weights equal. With skills 0, 30, 0 and 10 the weights are 20,
    // 50, 20 and 30; a roll of 75 passes kind 0 (55 left) and kind 1 (5 left) and lands on kind 2.
    UINT32 w[SUMMON_KINDS];
    std::fill(std::begin(w), std::end(w), SUMMON_BASE_WEIGHT);
    if (pQueue->source.iType == SOURCE_TYPE_CHAR)
    {
        if (const PCRecord* pPC = OccupiedChar(pQueue->source.iChar))
            for (UINT32 i = 0; i < SUMMON_KINDS; ++i)
                w[i] += pPC->Skill[SUMMON_FIRST_SKILL + i].uiCurrent;
    }
    // Kind 0 cannot be drawn while the wobble is active. The other three keep at least their base
    // weight, so the total stays above zero.
    if (IsWorldServicesRegistered() && GetWorldServices().IsWobbleActive())
        w[0] = 0;
    UINT32 r = Random(w[0] + w[1] + w[2] + w[3]);
    for (UINT32 i = 0; i < SUMMON_KINDS; ++i)
    {
        if (r < w[i])
            return i;
        r -= w[i];
    }
    // Reached only if the roll is not below the sum of the weights; it keeps the result a valid
    // table column.
    return SUMMON_KINDS - 1;
}

UINT8 SummonDisposition(const SpellCast* pQueue)
{
    const Source& source = pQueue->source;
    // Hostile is the starting value, and it stands for a source that is neither character nor
    // monster, or a monster that cannot be found.
    UINT8 ubDisposition = DISP_HOSTILE;
    if (source.iType == SOURCE_TYPE_CHAR)
    {
        const PCRecord* pPC = OccupiedChar(source.iChar);
        // A character's creature is friendly, unless the caster is a turncoat or the slot yields
        // no character.
        ubDisposition =
            pPC != nullptr && CharHasCondition(pPC, COND_TURNCOAT) ? DISP_HOSTILE : DISP_FRIENDLY;
    }
    else if (source.iType == SOURCE_TYPE_MONSTER)
    {
        // A monster's creature takes over its caster's disposition.
        if (const MonsterInfoEntry* p = SpellMonster(source.iMonsterID))
            ubDisposition = p->ubDisposition;
    }
    // A backfire swaps hostile and friendly after the caster's side is settled, so a turncoat's
    // backfired summoning ends up friendly. Other dispositions stay as they are.
    if (source.fBackfire != 0)
    {
        if (ubDisposition == DISP_HOSTILE)
            ubDisposition = DISP_FRIENDLY;
        else if (ubDisposition == DISP_FRIENDLY)
            ubDisposition = DISP_HOSTILE;
    }
    return ubDisposition;
}

// The kind's bonus: quickness or strength, or a missile or armour effect.
void SummonBonus(MonsterInfoEntry* pCreature, UINT32 uiKind, INT32 iPowerLevel)
{
    const SpellTableRecord* pSpell = SpellTableEntry(BONUS_SPELL[uiKind]);
    // A throwaway amount record, filled just to feed CalcSpellDuration: the level comes from the
    // cast, the duration figures from the bonus spell. Without a table entry both figures are
    // zero.
    AttackResult once;
    InitAttackResult(&once);
    once.iPowerLevel = iPowerLevel;
    once.iDurationPerLevel = pSpell != nullptr ? pSpell->iDurationPerLevel : 0;
    once.iDurationBase = pSpell != nullptr ? pSpell->iDurationBase : 0;
    once.iBonusPercent = 0;
    const UINT32 uiDuration = CalcSpellDuration(&once);
    const UINT32 uiPower = UINT32(AtLeastZero(iPowerLevel));
    // Kinds 0 and 1 are given as enchantments; the other two are written straight into the
    // creature's effect slots below.
    if (uiKind < 2)
    {
        SetMonsterEnchantment(pCreature->uiMonsterID, BONUS_ENCHANTMENT[uiKind], uiPower,
                              uiDuration, 0);
        return;
    }
    const INT32 iSpell = BONUS_SPELL[uiKind];
    const INT32 iPosition = PartyEffectPosition(iSpell);
    // A negative position means the spell has no effect slot, so there is nothing to write.
    if (iPosition < 0)
        return;
    SpellEffectEntry& entry = pCreature->SpellEffect[iPosition];
    // The icon is started only if the slot does not already hold this spell as active; otherwise
    // it is showing already. This test must come before the slot is overwritten.
    if (entry.fActive == 0 || entry.iSpell != iSpell)
    {
        const INT32 iIcon = SpellIcon(iSpell).iMonsterIcon;
        if (iIcon >= 0)
            ShowIcon(pCreature, iIcon, true);
    }
    entry.fActive = 1;
    entry.iSpell = iSpell;
    entry.iValue[EFFECT_POWER] = iPowerLevel;
    entry.iValue[EFFECT_BONUS] = 0;
    entry.iValue[EFFECT_DURATION] = INT32(uiDuration);
    // Comes last, so that the creature's modifiers are worked out with the new entry in place.
    UpdateMonsterMods(pCreature);
}

void SetHeading(MonsterInfoEntry* pCreature, float flHeading)
{
    // Copied bytewise because the field may be unaligned in the record. The navigator is given the
    // same angle below, so that the two agree.
    std::memcpy(&pCreature->flHeading, &flHeading, sizeof(flHeading));
    if (pCreature->p3D == nullptr || !IsWorldServicesRegistered())
        return;
    if (Navigator* pNavigator = GetObjectServices().Monster3DNavigator(pCreature->p3D))
        GetWorldServices().NavigatorSetHeading(pNavigator, flHeading);
}

// Every live monster whose position lies in the box.
template <typename F> void ForMonstersInBox(const Vector3& vMin, const Vector3& vMax, F f)
{
    // Passing true restarts the walk and false continues it. The place in the walk is kept inside
    // NextMonsterInfo, so f must not start a walk of its own.
    for (MonsterInfoEntry* p = NextMonsterInfo(true); p != nullptr; p = NextMonsterInfo(false))
    {
        if (p->fActive != 0 && PointInBox(MonsterPoint(p), vMin, vMax))
            f(p);
    }
}

bool LineClear(const Vector3& from, const Vector3& to)
{
    // Without world services nothing can block the line, so it counts as clear.
    if (!IsWorldServicesRegistered())
        return true;
    const float a[3] = {from.x, from.y, from.z};
    const float b[3] = {to.x, to.y, to.z};
    return GetWorldServices().IsLineClear(a, b, false);
}

bool Dying(const MonsterInfoEntry* pMonster)
{
    return pMonster->p3D != nullptr && GetObjectServices().Monster3DIsDying(pMonster->p3D);
}

bool FollowingPath(const MonsterInfoEntry* pMonster)
{
    if (pMonster->p3D == nullptr || !IsWorldServicesRegistered())
        return false;
    Navigator* pNavigator = GetObjectServices().Monster3DNavigator(pMonster->p3D);
    return pNavigator != nullptr && GetWorldServices().NavigatorHasPathAI(pNavigator);
}

void SetLureMode(MonsterInfoEntry* pMonster, INT32 iMode)
{
    // In combat each monster moves by its own mode. Outside combat the whole group is switched,
    // and the single monster only when its group cannot be found.
    if (gXStatus.fCombatMode != 0)
    {
        SetMonsterMoveMode(pMonster, iMode);
        return;
    }
    if (MonsterGroupEntry* pGroup = GroupFromID(pMonster->uiGroupID))
        SetGroupMoveMode(pGroup, iMode);
    else
        SetMonsterMoveMode(pMonster, iMode);
}

// ---- consumables

struct ConsumableCounts
{
    // Units lost so far by type, summed over all the items passed to Consume in one cast.
    UINT32 auiLost[std::size(CONSUMABLE_TYPES)] = {};
};

INT32 ConsumableIndex(const PCItem& item)
{
    // A negative item number marks an empty slot. That, an item without a record and an item of
    // another type all give -1, which Consume takes as nothing to do.
    if (item.iItemNo < 0)
        return -1;
    const ItemDBRecord* pRecord = ItemRecord(&item);
    if (pRecord == nullptr)
        return -1;
    for (UINT32 i = 0; i < std::size(CONSUMABLE_TYPES); ++i)
    {
        if (pRecord->ubType == CONSUMABLE_TYPES[i])
            return INT32(i);
    }
    return -1;
}

// Each unit is lost with the chance; true when the whole item went.
bool Consume(PCItem* pItem, PCRecord* pOwner, UINT32 uiChance, ConsumableCounts* pCounts)
{
    const INT32 iIndex = ConsumableIndex(*pItem);
    if (iIndex < 0)
        return false;
    // A count of 0 is treated as one unit, so single items without a stack count can be lost too.
    const UINT32 uiUnits = std::max<UINT32>(pItem->ubCount, 1);
    UINT32 uiLost = 0;
    for (UINT32 u = 0; u < uiUnits; ++u)
    {
        // Every unit has its own roll, so a stack usually shrinks instead of vanishing whole: at
        // chance 30, a stack of 5 might lose 2 and keep 3.
        if (Random(100) < uiChance)
            ++uiLost;
    }
    pCounts->auiLost[iIndex] += uiLost;
    if (uiLost >= uiUnits)
    {
        ClearPCItem(pItem, pOwner, true);
        return true;
    }
    // Cannot wrap below zero: fewer units than the stack holds were lost, and an item with count 0
    // gets here only when its one unit survived.
    pItem->ubCount = UINT8(pItem->ubCount - uiLost);
    return false;
}
} // namespace

INT32 SummonSpecies(UINT32 uiPowerLevel, UINT32 uiKind)
{
    // Returns -1 outside the table, which SummonCreature takes as a cast without a creature.
    if (uiPowerLevel >= SUMMON_POWERS || uiKind >= SUMMON_KINDS)
        return -1;
    return SUMMON_TABLE[uiPowerLevel][uiKind];
}

// ---- summoning -----------------------------------------------------------------------------

float SummonFacingAngle(const Vector3& position, UINT8 ubDisposition, INT32 iExcludeID)
{
    // A creature that is not hostile turns to the nearest other monster in range. A hostile one,
    // or one with nobody near, gets the angle taken from the party to its position.
    if (ubDisposition != DISP_HOSTILE)
    {
        const float r = CalcRangeDistance(INT32(SUMMON_RANGE_CATEGORY));
        // The search area is a cube with half side r, so a monster near a corner may be farther
        // away than r and still be chosen.
        const Vector3 vMin(position.x - r, position.y - r, position.z - r);
        const Vector3 vMax(position.x + r, position.y + r, position.z + r);
        const MonsterInfoEntry* pNearest = nullptr;
        float flBest = 0.0f;
        ForMonstersInBox(vMin, vMax,
                         [&](MonsterInfoEntry* p)
                         {
                             // The new creature is already in the monster list and stands at this
                             // very point, so without the exclusion it would be its own nearest
                             // monster.
                             if (INT32(p->uiMonsterID) == iExcludeID)
                                 return;
                             const float d = PointDistance(position, MonsterPoint(p));
                             if (pNearest == nullptr || d < flBest)
                             {
                                 pNearest = p;
                                 flBest = d;
                             }
                         });
        if (pNearest != nullptr)
            return AngleToTargetCPP(position, MonsterPoint(pNearest));
    }
    return AngleFromPartyToPos(position);
}

void SummonCreature(SpellCast* pQueue)
{
    const Source& source = pQueue->source;
    MonsterInfoEntry* pCaster = nullptr;
    // Dependence 0 holds the ID of the character's creature, set at the end of a successful
    // summoning. While it is nonzero, another cast is refused with a message.
    if (source.iType == SOURCE_TYPE_CHAR && GetCharDependence(source.iChar, 0) != 0)
    {
        if (Detailed() && IsMainScreenServicesRegistered())
            GetMainScreenServices().MGSCharacterMessage(source.iChar,
                                                        GameTextOrEmpty(TEXT_ALREADY_SUMMONED));
        else if (!Detailed())
            AppendSpellText(pQueue, WideString(GameTextOrEmpty(TEXT_ALREADY_SUMMONED)), true);
        // Set on both message paths, and also when no main screen is there to show the text.
        pQueue->results.fReported = 1;
        return;
    }
    if (source.iType == SOURCE_TYPE_MONSTER)
    {
        pCaster = SpellMonster(source.iMonsterID);
        // A monster that already has a creature is refused silently, with no message and no result
        // flag.
        if (pCaster != nullptr && MonsterSummonedID(pCaster) != 0)
            return;
    }
    const AttackResult amount = Amount(pQueue);
    const UINT32 uiKind = SummonKind(pQueue);
    const UINT8 ubDisposition = SummonDisposition(pQueue);
    // Power 8 has no creature: the cast summons nothing.
    const INT32 iSpecies = SummonSpecies(UINT32(AtLeastZero(amount.iPowerLevel)), uiKind);
    if (iSpecies < 0)
        return;
    const Vector3 at = TargetPoint(pQueue);
    // A group of one. The refusals above all come before this point, so a refused cast leaves no
    // group behind.
    MonsterGroupEntry* pGroup = CreateGroup(UINT32(iSpecies), 1, at, false, false, false);
    if (pGroup == nullptr)
    {
        srAssertFail("pGroup", __FILE__, __LINE__, nullptr);
        return;
    }
    MonsterInfoEntry* pCreature = GroupMember(pGroup, 0);
    if (pCreature == nullptr)
        return;
    SetHeading(pCreature, SummonFacingAngle(at, ubDisposition, INT32(pCreature->uiMonsterID)));
    MakeGroupHostile(pGroup, ubDisposition, false);
    for (INT32 i = 0; i < GroupMemberCount(pGroup); ++i)
    {
        MonsterInfoEntry* pMember = GroupMember(pGroup, i);
        // Members that already carry a summoned mark keep it, and their icon is not started again.
        if (pMember == nullptr || pMember->iSummoned != SUMMONED_NONE)
            continue;
        // Anything but friendly is marked as summoned by a monster, even when a character cast the
        // spell and it backfired.
        pMember->iSummoned =
            ubDisposition == DISP_FRIENDLY ? SUMMONED_FOR_PARTY : SUMMONED_BY_MONSTER;
        ShowIcon(pMember, ICON_SUMMONED, true);
    }
    RefreshMonsterSightBoth();
    // Stores the creature's ID with its caster; this is the value tested at the top of the
    // function to refuse a second one.
    if (source.iType == SOURCE_TYPE_CHAR)
        SetCharDependence(source.iChar, 0, INT32(pCreature->uiMonsterID));
    else if (pCaster != nullptr)
        SetMonsterSummonedID(pCaster, pCreature->uiMonsterID);
    // The bonus percent serves here as the chance of an extra effect: with 25, a roll below 25
    // grants it, and with 0 or less nothing is rolled.
    if (amount.iBonusPercent > 0 && INT32(Random(100)) < amount.iBonusPercent)
        SummonBonus(pCreature, uiKind, amount.iPowerLevel);
    SetGroupMembers3DFlag(pGroup, 0);
    // The group enters combat only once its heading, disposition, summoned mark and bonus are
    // settled.
    GroupEntersCombat(pGroup);
    pQueue->results.fAffected = 1;
}

// ---- charm and persuasion ------------------------------------------------------------------

void CharmMonster(SpellCast* pQueue)
{
    MonsterInfoEntry* pMonster = TargetMonsterOf(pQueue);
    if (pMonster == nullptr)
        return;
    // A backfire replaces the charm entirely: no saving roll is made and the charm strength is
    // left alone.
    if (pQueue->source.fBackfire != 0)
    {
        CharmBackfire(pMonster);
        return;
    }
    const AttackResult amount = Amount(pQueue);
    // The saving roll and the resistance get a pointer they could write through, so they work on a
    // copy and the cast's own target stays as it was.
    Target target = pQueue->target;
    if (SpellSavingRoll(&target, CHARM_KIND, amount.iPower, 0))
    {
        if (Detailed())
            MonsterSays(pMonster, TEXT_RESISTED);
        return;
    }
    // Strength starts at 7 per power level, so power 5 gives 35; the bonus percent and then the
    // target's resistance are applied to that.
    UINT32 s = UINT32(AtLeastZero(amount.iPowerLevel)) * CHARM_PER_LEVEL;
    AddPercent(&s, UINT32(AtLeastZero(amount.iBonusPercent)));
    ReduceByResistance(&s, &target, CHARM_KIND, amount.iPower);
    const INT8 bStrength = INT8(UINT8(s & 0xFF));
    const INT8 bOld = MonsterCharmStrength(pMonster);
    // Only a stronger charm takes hold. An equal or weaker one changes nothing and gives no
    // message, and a strength reduced to 0 fails even on an uncharmed monster.
    if (bStrength <= bOld)
        return;
    // Started only on the step from uncharmed to charmed; strengthening a charm finds the icon
    // already on.
    if (bOld == 0)
        ShowIcon(pMonster, ICON_CHARMED, true);
    SetMonsterCharmStrength(pMonster, bStrength);
    // With detailed messages the monster's own line reports the success; otherwise fAffected
    // carries it.
    if (Detailed())
        MonsterSays(pMonster, TEXT_CHARMED);
    else
        pQueue->results.fAffected = 1;
    if (IsConversationServicesRegistered())
    {
        const WideString text = FormatToWideString(
            u"%s %s", MonsterName(pMonster, MonsterDBFromInfo(pMonster), false).c_str(),
            GameTextOrEmpty(TEXT_CHARMED));
        GetConversationServices().ShowNPCMessage(text.c_str(), false);
    }
}

void EndMonsterCharm(MonsterInfoEntry* pMonsterInfo)
{
    // Strength 0 means not charmed, so a second call does nothing and the end is announced once.
    if (pMonsterInfo == nullptr || MonsterCharmStrength(pMonsterInfo) == 0)
        return;
    MonsterSays(pMonsterInfo, TEXT_CHARM_ENDS);
    SetMonsterCharmStrength(pMonsterInfo, 0);
    ShowIcon(pMonsterInfo, ICON_CHARMED, false);
}

void SpellPersuadeNPC(SpellCast* pQueue)
{
    // Only a character can persuade; any other source asserts and the cast ends without effect.
    if (!SourceIsCharacter(&pQueue->source, false))
    {
        srAssertFail("SourceIsCharacter(&(pQueue->Source))", __FILE__, __LINE__, nullptr);
        return;
    }
    MonsterInfoEntry* pMonster = TargetMonsterOf(pQueue);
    if (pMonster == nullptr)
        return;
    if (pQueue->source.fBackfire != 0)
    {
        CharmBackfire(pMonster);
        return;
    }
    const AttackResult amount = Amount(pQueue);
    const SpellTableRecord* pSpell = SpellTableEntry(pQueue->iSpell);
    // The saving roll is made against the spell's own realm, with realm 0 standing in when the
    // spell has no entry or a negative realm.
    const UINT32 uiRealm = pSpell != nullptr && pSpell->iRealm >= 0 ? UINT32(pSpell->iRealm) : 0;
    Target target = pQueue->target;
    if (SpellSavingRoll(&target, uiRealm, amount.iPower, 0))
    {
        // A resisted attempt queues the same event as a success after the second, and leaves the
        // progress flags untouched.
        QueueStoryEvent(EVENT_PERSUADED_AGAIN);
        return;
    }
    NPCNode* pNode = NPCNodeFromMonsterInfo(pMonster, false);
    if (pNode == nullptr)
        return;
    // The flags belong to the NPC, not the caster, so successes by different characters add up.
    // The first success queues event 103, the second 104 and each later one 105.
    if (pNode->fPersuadedOnce == 0)
    {
        pNode->fPersuadedOnce = 1;
        QueueStoryEvent(EVENT_PERSUADED_FIRST);
    }
    else if (pNode->fPersuadedTwice == 0)
    {
        pNode->fPersuadedTwice = 1;
        QueueStoryEvent(EVENT_PERSUADED_SECOND);
    }
    else
        QueueStoryEvent(EVENT_PERSUADED_AGAIN);
}

// ---- the lure ------------------------------------------------------------------------------

void LureMonsters(SpellCast* pQueue)
{
    if (pQueue == nullptr)
        return;
    Vector3 point = TargetPoint(pQueue);
    // Lifts the point by half the party's eye height. The raised point is both the centre of the
    // search box and the end of each sight line.
    if (IsWorldServicesRegistered())
        point.y += GetWorldServices().PartyEyeHeight() / 2.0f;
    World* pWorld = GetWorld();
    // The far clip distance is the half side of the search box. Without a world it is 0 and the
    // box shrinks to a single point.
    const float r = pWorld != nullptr ? GetFarClipDistance(pWorld) : 0.0f;
    const Vector3 vMin(point.x - r, point.y - r, point.z - r);
    const Vector3 vMax(point.x + r, point.y + r, point.z + r);
    const AttackResult amount = Amount(pQueue);
    const bool fCombat = gXStatus.fCombatMode != 0;
    // Gathered first and acted on afterwards, so the shared monster walk is finished before any
    // move mode changes.
    std::vector<MonsterInfoEntry*> found;
    ForMonstersInBox(vMin, vMax, [&](MonsterInfoEntry* p) { found.push_back(p); });
    for (MonsterInfoEntry* p : found)
    {
        // Passes over the dying, those not hostile, and those on a path outside combat. Only modes
        // 0 and 1 go on, so a monster still in the resisted mode gets no second roll, while one
        // already lured is rolled for again.
        if (Dying(p) || (!fCombat && FollowingPath(p)) || p->ubDisposition != DISP_HOSTILE ||
            (p->iMoveMode != MOVE_STOP && p->iMoveMode != MOVE_LURED))
            continue;
        Vector3 eye = MonsterPoint(p);
        // Sight is tested from the monster's eyes when it has a 3D object, and from its plain
        // position otherwise.
        if (p->p3D != nullptr)
            eye.y += GetObjectServices().MonsterEyeHeight(p->p3D);
        if (!LineClear(eye, point))
            continue;
        // Such a monster is stopped without a saving roll. This sets its own mode directly, even
        // outside combat, so its group is not affected.
        if (MonsterHasCondition(p, COND_BLIND) || p->uiWorstCondition > WORST_STILL_LURED)
        {
            SetMonsterMoveMode(p, MOVE_STOP);
            continue;
        }
        Target target;
        target.iType = TARGET_TYPE_MONSTER;
        target.iMonsterID = INT32(p->uiMonsterID);
        // The roll is made for one monster, but outside combat SetLureMode passes its outcome to
        // the whole group.
        if (LureSavingRoll(&target, amount.iPower))
            SetLureMode(p, MOVE_RESISTED);
        else
        {
            SetLureMode(p, MOVE_LURED);
            pQueue->results.fAffected = 1;
        }
    }
}

// ---- the remembered place ------------------------------------------------------------------

void RememberPlace(SpellCast* pQueue)
{
    if (!SourceIsCharacter(&pQueue->source, false))
    {
        srAssertFail("SourceIsCharacter(&(pQueue->Source))", __FILE__, __LINE__, nullptr);
        return;
    }
    PCRecord* pPC = OccupiedChar(pQueue->source.iChar);
    World* pWorld = GetWorld();
    if (pPC == nullptr || pWorld == nullptr)
        return;
    CameraPlacement placement;
    GetCameraView(pWorld, &placement);
    // The view is copied as raw bytes here and in the recall, so both types must keep the same
    // size and layout; the size is checked at compile time.
    static_assert(sizeof(PlaceView) == sizeof(CameraPlacement));
    std::memcpy(&pPC->RememberedPlace, &placement, sizeof(placement));
    // The level is kept beside the view, because the recall must know whether it can move the
    // party at once or has to change level first.
    pPC->iRememberedPlaceLevel = gStatus.iCurrentLevel;
    pPC->fPlaceRemembered = 1;
    pQueue->results.fAffected = 1;
}

void RecallToRememberedPlace(SpellCast* pQueue)
{
    if (!SourceIsCharacter(&pQueue->source, false))
    {
        srAssertFail("SourceIsCharacter(&(pQueue->Source))", __FILE__, __LINE__, nullptr);
        return;
    }
    const PCRecord* pPC = OccupiedChar(pQueue->source.iChar);
    // Without a remembered place the recall ends with no message and no result flag.
    if (pPC == nullptr || pPC->fPlaceRemembered == 0)
        return;
    CameraPlacement placement;
    std::memcpy(static_cast<void*>(&placement), &pPC->RememberedPlace, sizeof(placement));
    const INT32 iLevel = pPC->iRememberedPlaceLevel;
    // On the same level the party is moved at once, without a level change.
    if (iLevel == gStatus.iCurrentLevel)
    {
        if (World* pWorld = GetWorld())
        {
            PlacePartyView(pWorld, GetSkyWorld(), &placement);
            SetGDCameraPosition(
                Vector3(placement.position[0], placement.position[1], placement.position[2]));
            // What could be seen from the old place no longer holds after the jump, so it has to
            // be worked out anew.
            InvalidateVisibility();
        }
        return;
    }
    // Another level: the remembered view is where the level change arrives.
    std::memcpy(&gStatus.PartyCameraView, &pPC->RememberedPlace, sizeof(PlaceView));
    // Requested only after the view is stored in gStatus; the other order could let the party
    // arrive with the old view.
    if (IsMainScreenServicesRegistered())
        GetMainScreenServices().RequestLevelChange(iLevel, -1, 0);
}

// ---- spells that reach into the world -------------------------------------------------------

void SpellNoise(SpellCast* pQueue)
{
    const AttackResult amount = Amount(pQueue);
    // The radius grows by 15000 per level from a base of 25000: level 3 gives 70000, and a level
    // of zero or less gives the base alone.
    const float flRadius = float(AtLeastZero(amount.iPowerLevel)) * NOISE_PER_LEVEL + NOISE_BASE;
    MakeNoise(TargetPoint(pQueue), INT32(flRadius), NOISE_FIGHT);
}

void EarthquakeShake(SpellCast* pQueue)
{
    const AttackResult amount = Amount(pQueue);
    const float p = float(amount.iPowerLevel);
    // The shake is centred on the source of the cast, not on its target.
    const Vector3 at(pQueue->source.vPosition[0], pQueue->source.vPosition[1],
                     pQueue->source.vPosition[2]);
    // Two of the values grow with power: power 4 gives 0.5 + 1.0 = 1.5 and 0.79 + 0.12 = 0.91. The
    // two dropped flag bits are cleared on the finished event, if one could be created.
    if (ShakeEvent* pShake =
            CreateShakeEvent(0.5f + 0.25f * p, 1, 0.79f + 0.03f * p, 50000.0f, &at))
        pShake->uiFlags &= ~SHAKE_DROPPED_FLAGS;
    const SpellTableRecord* pSpell = SpellTableEntry(pQueue->iSpell);
    if (pSpell != nullptr && pSpell->acSoundName[0] != '\0')
    {
        // One byte longer than the name field and filled with zeros, so a name that uses the whole
        // field still ends in a terminator.
        char zName[SPELL_SOUND_NAME_SIZE + 1] = {};
        std::memcpy(zName, pSpell->acSoundName, SPELL_SOUND_NAME_SIZE);
        PlaySoundFile(FormatToString("Data\\Spells\\Sounds\\%s.wav", zName).c_str());
    }
}

void DestroyConsumableItems(SpellCast* pQueue)
{
    // With no party member among the targets, the shared inventory is spared as well.
    if (pQueue->party.empty())
        return;
    const AttackResult amount = Amount(pQueue);
    // The chance per unit is 10 percent for each power level: power 3 gives 30, and from power 10
    // on every unit is lost.
    const UINT32 c = UINT32(AtLeastZero(amount.iPowerLevel)) * CONSUMABLE_CHANCE_PER_LEVEL;
    ConsumableCounts counts;
    for (const INT32 iSlot : pQueue->party)
    {
        PCRecord* pPC = OccupiedChar(iSlot);
        if (pPC == nullptr)
            continue;
        for (UINT32 i = 0; i < CONSUMABLE_EQUIPPED; ++i)
            Consume(&pPC->EquippedItem[i], pPC, c, &counts);
        for (UINT32 i = 0; i < CONSUMABLE_CARRIED; ++i)
            Consume(&pPC->CarriedItem[i], pPC, c, &counts);
    }
    // The inventory closes its gaps: the item moved into a freed place is next.
    for (UINT32 i = 0; i < UINT32(gStatus.uiPartyItemCount) && i < PARTY_INVENTORY_SIZE;)
    {
        // The place is left only when it still holds its item or the count did not fall. If the
        // item at 2 of 5 goes and the count drops to 4, i stays 2 and the item moved there gets
        // its rolls; stepping on would skip it.
        const UINT32 uiCountBefore = gStatus.uiPartyItemCount;
        // The shared inventory has no owning character, hence the null owner.
        const bool fGone = Consume(&gStatus.PartyItem[i], nullptr, c, &counts);
        if (!fGone || gStatus.uiPartyItemCount >= uiCountBefore)
            ++i;
    }
    bool fAny = false;
    for (UINT32 t = 0; t < std::size(CONSUMABLE_TYPES); ++t)
    {
        // One summary per type with the units of all characters and the inventory added up; types
        // without a loss are left out.
        if (counts.auiLost[t] == 0)
            continue;
        fAny = true;
        AppendSpellText(pQueue, FormatToWideString(GameTextOrEmpty(CONSUMABLE_TEXTS[t]),
                                                   long(counts.auiLost[t])));
    }
    if (fAny)
        pQueue->results.fAffected = 1;
}

void LockAndTrapSpell(SpellCast* pQueue, bool fKnock)
{
    const AttackResult amount = SpellAmount(pQueue);
    UINT32 p = UINT32(AtLeastZero(amount.iPowerLevel));
    AddPercent(&p, UINT32(AtLeastZero(amount.iBonusPercent)));
    // The cap comes after the bonus, so a bonus can raise a low power but never push the hook's
    // value above 7.
    p = std::min(p, MAX_HOOK_POWER);
    // Set before the services are checked, so the cast counts as reported even when no main screen
    // takes the hook.
    pQueue->results.fReported = 1;
    if (!IsMainScreenServicesRegistered())
        return;
    // A nonzero item power score marks a cast that came from an item.
    const bool fFromItem = pQueue->source.ubItemPowerScore != 0;
    const bool fBackfire = pQueue->source.fBackfire != 0;
    if (fKnock)
        GetMainScreenServices().KnockKnockHook(INT32(p), fFromItem, fBackfire);
    else
        GetMainScreenServices().LockSpellHook(INT32(p), fFromItem, fBackfire);
}
