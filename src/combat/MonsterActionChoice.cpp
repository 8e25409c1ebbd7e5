/*
 * Picks what a monster does in combat and writes the result into its record as an action, a
 * parameter and a target. ChooseMonsterCombatAction walks a fixed ladder of checks, from being
 * unable to act through fleeing and approaching to the special attack, spells and plain attacks,
 * and the first rung that applies decides. Plain attacks are drawn from a list, kept in the
 * monster's combat state, with one entry for each usable mix of attack, mode and target. Spells
 * are first filtered down to those with a worthwhile target, then drawn by slot weight, and the
 * target is drawn last. The reach tests depend on the action stored in the monster, so helpers set
 * it for the length of a test and put it back afterwards.
 */
#include "combat/MonsterActionChoice.h"

#include <algorithm>
#include <cstring>
#include <set>
#include <string>

#include "combat/Attacks.h"
#include "combat/Combat.h"
#include "combat/CombatRanges.h"
#include "combat/CombatSight.h"
#include "combat/CombatSupport.h"
#include "combat/GroupAttacks.h"
#include "combat/Hostility.h"
#include "combat/MonsterAI.h"
#include "combat/SpellCasts.h"
#include "combat/Targeting.h"
#include "game/AttributesSkills.h"
#include "game/MonsterGroup.h"
#include "game/MonsterManager.h"
#include "objects/SpellTable.h"
#include "platform/Clock.h"
#include "platform/DebugOutput.h"
#include "platform/Format.h"
#include "platform/Lists.h"
#include "services/LevelServices.h"
#include "services/ObjectServices.h"
#include "services/ServiceRegistry.h"
#include "sr/srAssert.h"
#include "world/PartyMovement.h"

namespace
{
// Monster action codes.
constexpr INT32 ACTION_NONE = -1;
// These values go into iCombatAction, and iActionParam is read according to them: for an attack it
// is the mode number, for a spell the spell number.
constexpr INT32 ACTION_ATTACK = 0;
constexpr INT32 ACTION_DEFEND = 1;
constexpr INT32 ACTION_SPELL = 2;
constexpr INT32 ACTION_SPECIAL = 3;
constexpr INT32 ACTION_FLEE = 4;
constexpr INT32 ACTION_APPROACH = 5;
constexpr INT32 ACTION_MOVE_AWAY = 6;
constexpr INT32 ACTION_APPROACH_HURT = 7;
constexpr INT32 ACTION_PROTECT = 8;

// Species action percentages (ubActionChance from offset 222).
constexpr UINT32 CHANCE_SPELL = 2;
constexpr UINT32 CHANCE_GROUP_ATTACK = 3;
constexpr UINT32 CHANCE_FLEE = 4;

constexpr UINT32 SPECIES_DEFENDS_ALWAYS = 548;
// Despite the name, Held answers false for this type even while the held condition is on it.
constexpr UINT8 TYPE_HELD_ANYWAY = 12;
constexpr UINT8 BEHAVIOUR_NEVER_DEFENDS = 3;
constexpr UINT8 MORALE_DEFENDS = 2;
// The bit count and the mask belong together: nine modes are the bits 0 to 8, which is 0x1FF.
// Changing one without the other would let a mode pass the data check and yet get no list entry,
// or the reverse.
constexpr UINT32 ATTACK_MODE_BITS = 9;
constexpr UINT16 ATTACK_MODE_MASK = 0x1FF;
constexpr UINT8 ATTRIBUTE_PROTECT = 0;
constexpr UINT8 ATTRIBUTE_KEEPS_TARGET = 1;
constexpr UINT8 KEEPS_TARGET_BELOW = 75;
constexpr UINT32 SKILL_EVASION = 11;
constexpr UINT32 SKILL_CASTING = 12;
constexpr UINT32 SKILL_LIST_3 = 26;
constexpr INT32 EVADE_SHARE = 75;
constexpr float HURT_SHARE = 0.95f;
constexpr INT32 NPC_FLEE_HP_PERCENT = 33;
constexpr INT32 MONSTER_SPELL_SLOTS = 10;
constexpr INT32 PERCENT = 100;
constexpr UINT32 STAMINA_SHARE = 10;
constexpr UINT32 WORST_ALIVE = 18;
constexpr UINT32 WORST_NO_ACTION = 15;
constexpr INT32 SHAPE_AREA_AROUND = 6;
constexpr UINT32 REGION_EVENT_SPELL = 4;

// Conditions.
constexpr UINT32 COND_SILENCED = 8;
constexpr UINT32 COND_HELD = 12;

constexpr INT32 SPELL_SUMMON = 60;
constexpr INT32 SPELL_TARGET_KIND_SELF = 0;
constexpr INT32 SPELL_TARGET_KIND_FRIEND = 1;
constexpr INT32 SPELL_TARGET_KIND_FOE = 3;
constexpr INT32 SPELL_TARGET_KIND_GROUP = 4;
constexpr INT32 SPELL_TARGET_KIND_CONE = 5;
constexpr INT32 SPELL_TARGET_KIND_POINT = 6;
constexpr INT32 SPELL_TARGET_KIND_AROUND = 7;
constexpr INT32 SPELL_TARGET_KIND_NOTHING = 8;

// Keyed by the whole text, so a message appears once for each species and cycle. Nothing here
// empties the set, so it stays quiet for the rest of the run.
std::set<std::string> gLoggedOnce;

void LogOnce(const std::string& text)
{
    if (gLoggedOnce.insert(text).second)
        DEBUG_MSG(text.c_str());
}

WideString SpeciesNameOf(const MonsterDBRecord* pSpecies)
{
    return pSpecies != nullptr ? SpeciesName(pSpecies, true, false) : WideString(u"");
}

MonsterDBRecord* SpeciesOf(const MonsterInfoEntry* m)
{
    return MonsterDBFromInfo(m);
}

MonsterInfoEntry* MonsterByID(INT32 iID)
{
    // Zero and negative ids are turned away before the cast, which would make a negative one a
    // huge unsigned number. The answer can be null and has to be checked.
    return iID > 0 ? MonsterInfoFromID(__LINE__, __FILE__, UINT32(iID), false) : nullptr;
}

template <typename F> void ForEachMonster(F f)
{
    // The count is taken once before the loop, so f must not add or remove monsters. A missing
    // list counts as empty and null entries are passed over.
    const INT32 iCount = gXStatus.plsMonsterList != nullptr ? PLLength(gXStatus.plsMonsterList) : 0;
    for (INT32 i = 0; i < iCount; ++i)
        if (MonsterInfoEntry* m = MonsterInfo(UINT32(i)); m != nullptr)
            f(m);
}

Target TargetOf(const MonsterInfoEntry* m)
{
    // This is a copy loaded from the record; a change to it has no effect on the monster until
    // SetTargetOf stores it.
    Target target;
    LoadTarget(m->Target, &target, "a monster record");
    return target;
}

void SetTargetOf(MonsterInfoEntry* m, const Target& target)
{
    StoreTarget(target, m->Target);
}

bool Held(const MonsterInfoEntry* m, const MonsterDBRecord* pSpecies)
{
    return MonsterHasCondition(m, COND_HELD) && pSpecies->ubType != TYPE_HELD_ANYWAY;
}

bool Hurt(const MonsterInfoEntry* m)
{
    // With a maximum of 100, a monster at 90 is hurt and one at 96 is not. This is a low bar on
    // purpose of movement: it just selects between the two approach actions.
    return float(m->uiHP) <= HURT_SHARE * float(m->uiHPMax);
}

INT32 HitPointPercent(UINT32 uiHP, UINT32 uiMax)
{
    // The product is formed in 64 bits so that large hit points can't overflow. The division
    // truncates, so 399 of 1000 gives 39 and still passes a "39 or less" test. A maximum of zero
    // gives 0, which such tests read as badly wounded.
    return uiMax != 0 ? INT32(UINT64(uiHP) * 100 / uiMax) : 0;
}

// Runs f with the monster's action set to the spell (119: the special attack),
// restoring the action and value after.
template <typename F> auto WithSpellAction(MonsterInfoEntry* m, INT32 iSpell, F f)
{
    const INT32 iAction = m->iCombatAction;
    const INT32 iValue = m->iActionParam;
    m->iCombatAction = iSpell == SPELL_GROUP_ATTACK ? ACTION_SPECIAL : ACTION_SPELL;
    m->iActionParam = iSpell;
    // f has to return a value, since its result is held while the action is restored. Changes f
    // makes to the action or its parameter are lost, but a target it stores stays.
    auto result = f();
    m->iCombatAction = iAction;
    m->iActionParam = iValue;
    return result;
}

float DistanceToTarget(MonsterInfoEntry* m, const Target& target)
{
    ObjectServices& objects = GetObjectServices();
    switch (target.iType)
    {
    case TARGET_TYPE_CHAR:
    case TARGET_TYPE_PARTY:
        // Members have no distance of their own here: a single character and the whole party are
        // both measured to the party. Without a 3D object there is nothing to measure from.
        return m->p3D != nullptr ? objects.Monster3DDistanceToParty(m->p3D) : NO_TARGET_DISTANCE;
    case TARGET_TYPE_MONSTER:
        if (MonsterInfoEntry* pOther = MonsterByID(target.iMonsterID);
            pOther != nullptr && pOther->p3D != nullptr && m->p3D != nullptr)
            return objects.Monster3DDistanceTo(m->p3D, pOther->p3D);
        return NO_TARGET_DISTANCE;
    default:
        return NO_TARGET_DISTANCE;
    }
}

// The target the monster measures its approach against: its own when it has
// one, else the nearest thing it opposes.
float DistanceToItsTarget(MonsterInfoEntry* m)
{
    const Target target = TargetOf(m);
    if (target.iType == TARGET_TYPE_CHAR || target.iType == TARGET_TYPE_MONSTER ||
        target.iType == TARGET_TYPE_PARTY)
        return DistanceToTarget(m, target);
    Target nearest;
    // Just measures: the nearest target found is thrown away and the monster's own target stays as
    // it was.
    return NearestTarget(m, VIS_SEEN, &nearest);
}

PList* ActionList(MonsterInfoEntry* m)
{
    MonsterCombatState* pCombat = MonsterCombat(m);
    return pCombat != nullptr ? pCombat->plsCombatActionList : nullptr;
}

void DestroyActionList(MonsterCombatState* pCombat)
{
    PList* pList = pCombat->plsCombatActionList;
    if (pList == nullptr)
        return;
    // The list holds plain pointers, so the entries are deleted before the list goes. Clearing the
    // pointer afterwards makes a second call harmless and lets the next build start afresh.
    for (INT32 i = 0; i < PLLength(pList); ++i)
        delete PLGetAs<MonsterCombatActionEntry>(pList, i);
    PLDestroy(pList);
    pCombat->plsCombatActionList = nullptr;
}

bool GroupAttackSilenceable(UINT8 ubKind)
{
    // The listed kinds are blocked by the silenced condition; a kind that is not listed can be
    // used while silenced.
    switch (ubKind)
    {
    case 5:
    case 6:
    case 7:
    case 25:
    case 26:
    case 28:
    case 29:
        return true;
    default:
        return false;
    }
}

// ---- the protect and attack entries
void AddProtectEntries(MonsterInfoEntry* m)
{
    // Each creature that passes gets a single entry, so the later draw gives all of them the same
    // chance, monsters and members alike. The caller depends on the list staying empty when nobody
    // qualifies.
    ForEachMonster(
        [m](MonsterInfoEntry* pOther)
        {
            if (pOther == m)
                return;
            Target target;
            target.iType = TARGET_TYPE_MONSTER;
            target.iMonsterID = INT32(pOther->uiMonsterID);
            if (MonsterProtectTargetOK(m, target))
                AddMonsterCombatActionToList(m, ACTION_PROTECT, 0, 0, TARGET_TYPE_MONSTER,
                                             target.iMonsterID);
        });
    for (INT32 iSlot = 0; iSlot < PARTY_SLOTS; ++iSlot)
    {
        Target target;
        target.iType = TARGET_TYPE_CHAR;
        target.iChar = iSlot;
        if (MonsterProtectTargetOK(m, target))
            AddMonsterCombatActionToList(m, ACTION_PROTECT, 0, 0, TARGET_TYPE_CHAR, iSlot);
    }
}

void AddModeEntries(MonsterInfoEntry* m, const MonsterDBRecord* pSpecies, UINT32 uiAttack,
                    INT32 iTargetType, INT32 iSlotOrID)
{
    // Every set bit becomes an entry of its own: modes 0b101 add mode 0 and mode 2. A target that
    // can be hit by more attacks or in more modes therefore fills more of the list and is drawn
    // more often.
    const UINT16 usModes = pSpecies->Attack[uiAttack].usAttackModes;
    for (UINT32 uiMode = 0; uiMode < ATTACK_MODE_BITS; ++uiMode)
        if ((usModes & (1u << uiMode)) != 0)
            AddMonsterCombatActionToList(m, ACTION_ATTACK, INT32(uiMode), INT32(uiAttack),
                                         iTargetType, iSlotOrID);
}

// Narrows the creatures an attack list may contain. As it starts, both sides are open and
// BAD_INDEX means no restriction to one creature.
struct Candidates
{
    bool fParty = true;
    bool fMonsters = true;
    INT32 iOnlySlot = BAD_INDEX;
    INT32 iOnlyMonster = BAD_INDEX;
};

bool CandidatesFromTarget(MonsterInfoEntry* m, Candidates* pOut)
{
    // False means there is no valid target to keep. A valid target that is neither a character nor
    // a monster, such as the whole party, narrows nothing and leaves both sides open.
    const Target target = TargetOf(m);
    if (!TargetIsValid(&target))
        return false;
    if (target.iType == TARGET_TYPE_CHAR)
    {
        SR_ASSERT(target.iChar != BAD_INDEX && "pTarget->iChar != BAD_INDEX");
        pOut->iOnlySlot = target.iChar;
        pOut->fMonsters = false;
    }
    else if (target.iType == TARGET_TYPE_MONSTER)
    {
        SR_ASSERT(target.iMonsterID != BAD_INDEX && "pTarget->iMonsterID != BAD_INDEX");
        pOut->iOnlyMonster = target.iMonsterID;
        pOut->fParty = false;
    }
    return true;
}

bool WantedRelation(INT32 iRelation, bool fBerserk)
{
    // Being berserk swaps the wanted side instead of widening it, so former friends become the
    // targets. The match is exact, so a neutral relation passes in neither case.
    return iRelation == (fBerserk ? DISP_FRIENDLY : DISP_HOSTILE);
}

void AddAttackEntries(MonsterInfoEntry* m, const MonsterDBRecord* pSpecies, UINT32 uiAttack,
                      const Candidates& c, const bool* pfUnnoticed, bool* pfEvaded, bool fBerserk)
{
    if (c.fParty)
        for (INT32 iSlot = 0; iSlot < PARTY_SLOTS; ++iSlot)
        {
            const PCRecord* pPC = OccupiedChar(iSlot);
            if ((c.iOnlySlot != BAD_INDEX && iSlot != c.iOnlySlot) || pPC == nullptr ||
                !CharLivesBelow(pPC, WORST_ALIVE) ||
                !WantedRelation(MonsterVsCharDisposition(m, iSlot), fBerserk) ||
                !MonsterAttackReachesMember(m, pSpecies, uiAttack, iSlot))
                continue;
            // Evading counts after all the other tests have passed, so a member is marked, and may
            // later be trained, just when the monster could really have attacked. An evaded member
            // gets no entry for this attack.
            if (pfUnnoticed[iSlot])
                pfEvaded[iSlot] = true;
            else
                AddModeEntries(m, pSpecies, uiAttack, TARGET_TYPE_CHAR, iSlot);
        }
    if (!c.fMonsters)
        return;
    ForEachMonster(
        [&](MonsterInfoEntry* pOther)
        {
            // The monster itself is left out, and so are others outside the fight or without hit
            // points. The relation and reach tests come last and are made for each attack
            // separately.
            if (pOther == m ||
                (c.iOnlyMonster != BAD_INDEX && INT32(pOther->uiMonsterID) != c.iOnlyMonster) ||
                pOther->fActive == 0 || pOther->uiHP == 0 || pOther->fInCombat == 0)
                return;
            const MonsterDBRecord* pOtherSpecies = SpeciesOf(pOther);
            if (pOtherSpecies == nullptr || pOtherSpecies->fNotAttackable != 0 ||
                !WantedRelation(MonsterVsMonsterDisposition(m, pOther), fBerserk) ||
                !MonsterAttackReachesMonster(m, pSpecies, uiAttack, pOther))
                return;
            AddModeEntries(m, pSpecies, uiAttack, TARGET_TYPE_MONSTER, INT32(pOther->uiMonsterID));
        });
}

// ---- spell targets
bool OnSideOf(const SpellEffectEntry* pTable, UINT32 uiEntries, INT32 iSpell)
{
    for (UINT32 i = 0; i < uiEntries; ++i)
        if (pTable[i].fActive != 0 && pTable[i].iSpell == iSpell)
            return true;
    return false;
}

bool AnyOtherThan(const SpellEffectEntry* pTable, UINT32 uiEntries, INT32 iSpell)
{
    // Inactive entries keep their old spell number, so the active flag has to be tested as well.
    for (UINT32 i = 0; i < uiEntries; ++i)
        if (pTable[i].fActive != 0 && pTable[i].iSpell != iSpell)
            return true;
    return false;
}

// What a creature target shows of itself to the profit table.
struct Beneficiary
{
    // The conditions are copied, while the enchantment and effect tables are borrowed pointers. A
    // Beneficiary is thus good for the length of a test and not for keeping.
    UINT32 auiCondition[CONDITION_COUNT] = {};
    const EnchantmentRecord* pEnchantment = nullptr;
    UINT32 uiEnchantments = 0;
    UINT32 uiHP = 0;
    UINT32 uiHPMax = 0;
    UINT32 uiStamina = 0;
    UINT32 uiStaminaMax = 0;
    const SpellEffectEntry* pSideA = nullptr; // the side's first combat effect table
    const SpellEffectEntry* pSideB = nullptr;
    const SpellEffectEntry* pOwn = nullptr; // the effects active on the target itself
    UINT32 uiOwn = 0;
    // After BeneficiaryOf succeeds exactly one of these two is set, and the spell rules use that
    // to tell a member from a monster.
    const PCRecord* pPC = nullptr;
    MonsterInfoEntry* pMonster = nullptr;
};

bool Has(const Beneficiary& b, UINT32 uiCondition)
{
    return uiCondition < CONDITION_COUNT && b.auiCondition[uiCondition] != 0;
}

bool Enchanted(const Beneficiary& b, UINT32 uiEnchantment)
{
    // An index beyond the target's table counts as not enchanted. The bound matters because
    // members and monsters have tables of different lengths.
    return uiEnchantment < b.uiEnchantments && b.pEnchantment[uiEnchantment].uiDuration != 0;
}

bool MonsterCanCastAnySpell(MonsterInfoEntry* m)
{
    const MonsterDBRecord* pSpecies = SpeciesOf(m);
    // Types 4, 5 and 13 are not counted as casters here, whatever stands in their spell slots, and
    // neither is a species whose spell chance is zero.
    if (pSpecies == nullptr || pSpecies->ubType == 4 || pSpecies->ubType == 5 ||
        pSpecies->ubType == 13 || pSpecies->ubActionChance[CHANCE_SPELL] == 0)
        return false;
    if (m->p3D == nullptr || !GetObjectServices().Monster3DIsCycleSupported(m->p3D, CYCLE_SPELL))
    {
        LogMissingMonsterCycle(pSpecies, "SPELL");
        return false;
    }
    // Targets are deliberately not asked for. Looking for them would test spell 46 through
    // ProfitsBySpell, which calls this method again, and a monster with that spell in a slot could
    // recurse without end.
    for (INT32 i = 0; i < MONSTER_SPELL_SLOTS; ++i)
        if (MonsterCanCastSpell(m, pSpecies->ubSpells[i], false))
            return true;
    return false;
}

bool CharCanCast(const PCRecord* pPC, INT32 iSpell)
{
    const SpellTableRecord* pRecord = SpellTableEntry(iSpell);
    // iSpell is the spell being aimed at the member, not one the member knows. If it is flagged
    // fList3, a member with any points in skill 26 is refused before the casting skill is looked
    // at.
    if (pRecord != nullptr && pRecord->fList3 != 0 && SkillCurrent(pPC, SKILL_LIST_3) > 0)
        return false;
    if (SkillCurrent(pPC, SKILL_CASTING) > 0)
        return true;
    // Without the casting skill, one spell with status 1 is enough.
    for (UINT32 s = 0; s < SPELL_COUNT; ++s)
        if (pPC->iSpellStatus[s] == 1)
            return true;
    return false;
}

bool ProfitsBySpell(INT32 iSpell, const Beneficiary& b)
{
    // The side tables matter in combat alone. Outside it the side-wide spells below count as
    // useful without a lookup, except 72, which needs a fight.
    const bool fCombat = gpCombat != nullptr;
    switch (iSpell)
    {
    case 2:
    case 53:
    case 59:
        // In combat the same spell must not be active on the side already, or casting it would be
        // wasted.
        return !fCombat || !OnSideOf(b.pSideA, COMBAT_EFFECTS_A, iSpell);
    case 48:
    case 49:
    case 76:
    case 80:
    case 81:
    case 93:
        return !fCombat || !OnSideOf(b.pSideB, COMBAT_EFFECTS_B, iSpell);
    case 72:
        // Needs at least one active effect other than spell 49 in either table; a side that has
        // just 49 running gives no reason to cast.
        return fCombat && (AnyOtherThan(b.pSideA, COMBAT_EFFECTS_A, 49) ||
                           AnyOtherThan(b.pSideB, COMBAT_EFFECTS_B, 49));
    case 20:
    case 26:
    case 32:
    case 40:
        // Spell 20 is refused for monsters whose spell chance is 60 or more. At 59 or less the
        // usual test for an effect already running decides.
        if (iSpell == 20 && b.pMonster != nullptr)
            if (const MonsterDBRecord* s = SpeciesOf(b.pMonster);
                s != nullptr && s->ubActionChance[CHANCE_SPELL] > 59)
                return false;
        return !OnSideOf(b.pOwn, b.uiOwn, iSpell);
    case 6:
    case 68:
        return b.uiHP < b.uiHPMax;
    case 13:
    case 44:
        return b.uiStamina < b.uiStaminaMax;
    case 7:
        // From here a run of spells asks for a condition to be absent, so that it isn't put on a
        // target that already has it.
        return !Has(b, 3);
    case 11:
    case 37:
    case 67:
        return !Has(b, 16);
    case 12:
        return !Has(b, 15);
    case 14:
        return !Has(b, 6);
    case 15:
        return !Has(b, 12);
    case 24:
        return !Has(b, 11);
    case 29:
        return !Has(b, 5);
    case 31:
        return !Has(b, 14);
    case 69:
        return !Has(b, 9);
    case 89:
        return !Has(b, 13);
    case 85:
        // Either condition missing is enough: a target with 6 but not 11 still qualifies, and one
        // with both does not.
        return !Has(b, 6) || !Has(b, 11);
    case 21:
        return !Enchanted(b, 2);
    case 27:
        return !Enchanted(b, 3);
    case 54:
        return !Enchanted(b, 4);
    case 56:
        return !Enchanted(b, 5);
    case 61:
        return !Enchanted(b, 6);
    case 65:
        return !Enchanted(b, 7);
    case 16:
        // Here the test turns round: the spell needs something to remove, so at least one of the
        // listed conditions must be present. The next three cases work the same way.
        return Has(b, 3) || Has(b, 4) || Has(b, 6) || Has(b, 12) || Has(b, 15);
    case 34:
        return Has(b, 16);
    case 35:
        return Has(b, 7);
    case 74:
        return Has(b, 11) || Has(b, 13);
    case 46:
        // A target that is silenced already gains nothing more, and one that can't cast has
        // nothing to lose, so both are refused.
        if (Has(b, COND_SILENCED))
            return false;
        return b.pPC != nullptr ? CharCanCast(b.pPC, iSpell)
                                : b.pMonster != nullptr && MonsterCanCastAnySpell(b.pMonster);
    case 77:
    {
        // Members are refused outright. A monster qualifies by its type, or else by its
        // fDiedAtCombatEnd flag.
        if (b.pPC != nullptr || b.pMonster == nullptr)
            return false;
        const MonsterDBRecord* s = SpeciesOf(b.pMonster);
        if (s != nullptr && (s->ubType == 20 || s->ubType == 21 || s->ubType == 28))
            return true;
        return b.pMonster->fDiedAtCombatEnd != 0;
    }
    default:
        return true;
    }
}

bool AlwaysProfits(INT32 iSpell)
{
    // These spells accept any single creature without a look at its state. 119 is the special
    // attack, which runs through the same target code as the spells.
    static const INT32 aiAlways[] = {1,  4,  5,  9,  10, 25, 28, 36, 42, 43, 47,  50,
                                     52, 55, 57, 60, 63, 66, 70, 71, 78, 79, 83,  86,
                                     87, 90, 91, 92, 94, 95, 96, 97, 98, 99, 101, 119};
    return std::find(std::begin(aiAlways), std::end(aiAlways), iSpell) != std::end(aiAlways);
}

bool ListedSpell(INT32 iSpell)
{
    // This has to name the same spells as the cases of ProfitsBySpell. One added to the switch
    // alone would be logged as unlisted and accepted before its own test was reached.
    static const INT32 aiListed[] = {2,  53, 59, 48, 49, 76, 80, 81, 93, 72, 20, 26, 32, 40, 6,
                                     68, 13, 44, 7,  11, 37, 67, 12, 14, 15, 24, 29, 31, 69, 89,
                                     85, 21, 27, 54, 56, 61, 65, 16, 34, 35, 74, 46, 77};
    return AlwaysProfits(iSpell) ||
           std::find(std::begin(aiListed), std::end(aiListed), iSpell) != std::end(aiListed);
}

bool BeneficiaryOf(const Target& target, Beneficiary* pOut)
{
    // Succeeds for a single creature that can be found. Points, groups and the whole party give
    // false, which sends MonsterSpellTargetOK to its test over the creatures caught.
    if (target.iType == TARGET_TYPE_CHAR || target.iType == TARGET_TYPE_DEAD_CHAR)
    {
        const PCRecord* pPC = OccupiedChar(target.iChar);
        if (pPC == nullptr)
            return false;
        pOut->pPC = pPC;
        // The size comes from the destination, so the member's array must have at least
        // CONDITION_COUNT entries of the same width; the monster copy below relies on this too.
        std::memcpy(pOut->auiCondition, pPC->uiCondition, sizeof(pOut->auiCondition));
        pOut->pEnchantment = pPC->Enchantment;
        pOut->uiEnchantments = 13;
        pOut->uiHP = pPC->uiHP;
        pOut->uiHPMax = pPC->uiHPMax;
        pOut->uiStamina = pPC->uiStamina;
        pOut->uiStaminaMax = pPC->uiStaminaMax;
        if (gpCombat != nullptr)
        {
            pOut->pSideA = gpCombat->EffectsA;
            pOut->pSideB = gpCombat->EffectsB;
        }
        // Members share one table: an effect running on the party counts as active on every one of
        // them.
        pOut->pOwn = gStatus.PartySpellEffect;
        pOut->uiOwn = PARTY_SPELL_EFFECTS;
        return true;
    }
    if (target.iType != TARGET_TYPE_MONSTER)
        return false;
    MonsterInfoEntry* pMonster = MonsterByID(target.iMonsterID);
    if (pMonster == nullptr)
        return false;
    pOut->pMonster = pMonster;
    std::memcpy(pOut->auiCondition, pMonster->uiCondition, sizeof(pOut->auiCondition));
    pOut->pEnchantment = pMonster->Enchantment;
    pOut->uiEnchantments = ENCHANTMENT_COUNT;
    pOut->uiHP = pMonster->uiHP;
    pOut->uiHPMax = pMonster->uiHPMax;
    pOut->uiStamina = pMonster->uiStamina;
    pOut->uiStaminaMax = pMonster->uiStaminaMax;
    // A monster outside combat has no combat state, so its own effects count as none. In combat
    // its first side table and its own effects are the same table, unlike a member's.
    if (const MonsterCombatState* pCombat = MonsterCombat(pMonster))
    {
        pOut->pSideA = pCombat->EffectsA;
        pOut->pSideB = pCombat->EffectsB;
        pOut->pOwn = pCombat->EffectsA;
        pOut->uiOwn = COMBAT_EFFECTS_A;
    }
    return true;
}

// The creatures the spell catches when cast from the monster at the target.
void CollectOnly(MonsterInfoEntry* m, INT32 iSpell, const Target& target,
                 std::vector<INT32>& monsters, std::vector<INT32>& party)
{
    Source source;
    SetSourceMonster(m, &source);
    // Works on a copy, so whatever the effect code does to the target stays out of the caller's
    // one.
    Target at = target;
    ApplySpellEffect(iSpell, 1, source, at, monsters, party, true);
}

bool HalfOrMorePass(MonsterInfoEntry* m, INT32 iSpell, const std::vector<Target>& caught)
{
    // The empty case must go first, because 0 * 2 >= 0 would otherwise pass a spell that catches
    // nobody. With creatures caught, two of four are enough and two of five are not.
    if (caught.empty())
        return false;
    size_t uiPass = 0;
    for (const Target& t : caught)
        if (MonsterSpellTargetOK(m, iSpell, t))
            ++uiPass;
    return uiPass * 2 >= caught.size();
}

// A cleared target whose point is where the monster stands.
Target OwnPositionTarget(const MonsterInfoEntry* m)
{
    // The position in the record is the fallback; with a 3D object the live position replaces it.
    // The target's type is left unset for the caller to fill in.
    Vector3 at(m->vPosition[0], m->vPosition[1], m->vPosition[2]);
    if (m->p3D != nullptr)
        GetObjectServices().Monster3DGetPosition(m->p3D, &at);
    Target t;
    t.vPosition[0] = at.x;
    t.vPosition[1] = at.y;
    t.vPosition[2] = at.z;
    return t;
}

Target CharTarget(INT32 iSlot)
{
    Target t;
    t.iType = TARGET_TYPE_CHAR;
    t.iChar = iSlot;
    return t;
}

Target MonsterTarget(INT32 iID)
{
    Target t;
    t.iType = TARGET_TYPE_MONSTER;
    t.iMonsterID = iID;
    return t;
}

Target PointAt(const Target& creature, bool fRaised)
{
    Target t = creature;
    // The type is switched after the point is worked out, since until then it says which creature
    // the point is to be taken from.
    SetTargetPointFromTarget(&t, fRaised);
    t.iType = TARGET_TYPE_3D_POINT;
    return t;
}

bool CanSeeParty(const MonsterInfoEntry* m)
{
    return m->PartySight.fSeesParty == SEEN_NOW;
}

void CollectCreatures(MonsterInfoEntry* m, INT32 iSpell, INT32 iRelation,
                      std::vector<Target>& targets)
{
    const MonsterDBRecord* pSpecies = SpeciesOf(m);
    ForEachMonster(
        [&](MonsterInfoEntry* pOther)
        {
            // The caster is not skipped here, unlike in CollectPoints, so the relation and reach
            // tests decide whether it can pick itself. Reach is asked for attack 0 while
            // WithSpellAction has the spell set as the monster's action.
            if (pOther->fActive == 0 || !MonsterLivesBelow(pOther, WORST_ALIVE) ||
                pOther->fInCombat == 0 || MonsterVsMonsterDisposition(m, pOther) != iRelation ||
                !MonsterAttackReachesMonster(m, pSpecies, 0, pOther))
                return;
            const Target t = MonsterTarget(INT32(pOther->uiMonsterID));
            if (MonsterSpellTargetOK(m, iSpell, t))
                targets.push_back(t);
        });
    // A party that isn't seen at this moment can't be picked, even by spells for friends. Monsters
    // have already been gathered without this test.
    if (!CanSeeParty(m))
        return;
    for (INT32 iSlot = 0; iSlot < PARTY_SLOTS; ++iSlot)
    {
        const PCRecord* pPC = OccupiedChar(iSlot);
        if (pPC == nullptr || pPC->uiHP == 0 || MonsterVsCharDisposition(m, iSlot) != iRelation ||
            !MonsterAttackReachesMember(m, pSpecies, 0, iSlot))
            continue;
        const Target t = CharTarget(iSlot);
        if (MonsterSpellTargetOK(m, iSpell, t))
            targets.push_back(t);
    }
}

void CollectGroups(MonsterInfoEntry* m, INT32 iSpell, std::vector<Target>& targets)
{
    const MonsterDBRecord* pSpecies = SpeciesOf(m);
    const INT32 iGroups =
        gXStatus.plsMonsterGroupList != nullptr ? PLLength(gXStatus.plsMonsterGroupList) : 0;
    for (INT32 i = 0; i < iGroups; ++i)
    {
        MonsterGroupEntry* g = GroupInfo(UINT32(i));
        // The caster's own group is left out, as are groups that are inactive, out of the fight or
        // dying. A group stands or falls as one target, so the worth test over its members comes
        // before the range test.
        if (g == nullptr || g->uiGroupID == m->uiGroupID || g->fActive == 0 || g->fInCombat == 0 ||
            GroupAllDying(g) || !GroupWorthSpell(m, iSpell, g))
            continue;
        Target t;
        t.iType = TARGET_TYPE_GROUP;
        t.iGroupID = INT32(g->uiGroupID);
        if (MonsterAttackInRange(m, pSpecies, 0, &t))
            targets.push_back(t);
    }
    // The party goes in once as a whole, not once for each member, so it weighs the same in the
    // draw as a monster group.
    Target party;
    party.iType = TARGET_TYPE_PARTY;
    if (PartyWorthSpell(m, iSpell) && MonsterAttackInRange(m, pSpecies, 0, &party))
        targets.push_back(party);
}

void CollectPoints(MonsterInfoEntry* m, INT32 iSpell, bool fRaised, std::vector<Target>& targets)
{
    const MonsterDBRecord* pSpecies = SpeciesOf(m);
    ForEachMonster(
        [&](MonsterInfoEntry* pOther)
        {
            if (pOther == m || pOther->fActive == 0 || !MonsterLivesBelow(pOther, WORST_ALIVE) ||
                MonsterVsMonsterDisposition(m, pOther) != DISP_HOSTILE ||
                !MonsterAttackReachesMonster(m, pSpecies, 0, pOther))
                return;
            // The relation and reach are tested on the creature, but worth and bystanders on the
            // point, because it is the area round the point that the spell will catch.
            const Target t = PointAt(MonsterTarget(INT32(pOther->uiMonsterID)), fRaised);
            if (MonsterSpellTargetOK(m, iSpell, t) && !SpellWouldHitNeutral(m, iSpell, t))
                targets.push_back(t);
        });
    if (!CanSeeParty(m))
        return;
    Target party;
    party.iType = TARGET_TYPE_PARTY;
    const Target point = PointAt(party, fRaised);
    // All members share the party's point, so it is tested once ahead of the loop.
    if (!MonsterSpellTargetOK(m, iSpell, point) || SpellWouldHitNeutral(m, iSpell, point))
        return;
    // The same point is added for each hostile member in reach, which weights the draw. With four
    // such members and one monster, four of the five entries aim at the party.
    for (INT32 iSlot = 0; iSlot < PARTY_SLOTS; ++iSlot)
    {
        const PCRecord* pPC = OccupiedChar(iSlot);
        if (pPC != nullptr && CharLivesBelow(pPC, WORST_ALIVE) &&
            MonsterVsCharDisposition(m, iSlot) == DISP_HOSTILE &&
            MonsterAttackReachesMember(m, pSpecies, 0, iSlot))
            targets.push_back(point);
    }
}

bool WorthOver(MonsterInfoEntry* m, INT32 iSpell, const std::vector<Target>& members)
{
    if (members.empty())
        return false;
    size_t uiPass = 0;
    for (const Target& t : members)
        if (MonsterSpellTargetOK(m, iSpell, t))
            ++uiPass;
    // Takes the same half as HalfOrMorePass, but over members picked by their relation instead of
    // creatures the spell would catch. Of three members, one passing is too few (2 < 3) and two
    // are enough (4 >= 3).
    return uiPass > 0 && uiPass * 2 >= members.size();
}

void EndChoiceWithoutAction(MonsterInfoEntry* m)
{
    m->iCombatAction = ACTION_NONE;
    if (MonsterCombatState* pCombat = MonsterCombat(m))
    {
        // Clearing the action alone would leave the monster still to act; the combat state has to
        // say that its turn is used up.
        pCombat->uiPhase = 0;
        pCombat->fActed = 1;
    }
}

bool ChooseSpell(MonsterInfoEntry* m, const MonsterDBRecord* pSpecies, INT32 iAttackState)
{
    if (m->p3D == nullptr || !GetObjectServices().Monster3DIsCycleSupported(m->p3D, CYCLE_SPELL))
    {
        LogMissingMonsterCycle(pSpecies, "SPELL");
        return false;
    }
    for (INT32 i = 0; i < MONSTER_SPELL_SLOTS; ++i)
    {
        if (!MonsterCanCastSpell(m, pSpecies->ubSpells[i], true))
            continue;
        // With no attack in reach the chance becomes 100, so a monster that can cast does cast.
        // Otherwise the species' own chance applies.
        const UINT32 uiChance =
            iAttackState != ATTACK_REACHES ? PERCENT : pSpecies->ubActionChance[CHANCE_SPELL];
        // Drawn once, at the first castable slot, and a failed draw ends the method without trying
        // the next slot. More castable spells therefore don't make casting more likely.
        if (Random(PERCENT) >= uiChance)
            return false;
        // The slot that ended the search just proved that something can be cast; the spell itself
        // is drawn again from all the slots. Each candidate was tested with its targets, so one
        // should be found below.
        const INT32 iSpell = ChooseMonsterSpell(m, pSpecies);
        m->iCombatAction = ACTION_SPELL;
        m->iActionParam = iSpell;
        const bool fSuccess = ChooseMonsterSpellTarget(m, iSpell);
        SR_ASSERT(fSuccess && "fSuccess");
        return true;
    }
    return false;
}

INT32 MoveToward(const MonsterInfoEntry* m, const MonsterDBRecord* pSpecies)
{
    // Species with ranged attacks use the plain approach even when hurt.
    return Hurt(m) && pSpecies->fRanged == 0 ? ACTION_APPROACH_HURT : ACTION_APPROACH;
}
} // namespace

// ---- what the monster's attacks reach now -------------------------------------------------

INT32 MonsterAttackUsable(MonsterInfoEntry* m, const MonsterDBRecord* pSpecies, UINT32 uiAttack,
                          bool fBerserk)
{
    // The difference between the two failing answers matters to the caller: an attack that exists
    // but reaches nobody leads to an approach, while having no usable attack leads to moving away.
    if (uiAttack >= MAX_MONSTER_ATTACKS)
    {
        SR_ASSERT(!"uiAttack < MAX_MONSTER_ATTACKS");
        return ATTACK_UNUSABLE;
    }
    const MonsterAttack& attack = pSpecies->Attack[uiAttack];
    if (attack.fHasAttack == 0)
        return ATTACK_UNUSABLE;
    const std::string name = ToUtf8(SpeciesNameOf(pSpecies));
    // A species with an attack but no modes, attacks or swings is a data error. It is logged and
    // the attack counts as unusable, so the monster falls back on another action.
    if ((attack.usAttackModes & ATTACK_MODE_MASK) == 0)
    {
        DEBUG_MSG(FormatString("DATA ERROR: %s has 0 attack modes for attack %d", name.c_str(),
                               INT32(uiAttack)));
        return ATTACK_UNUSABLE;
    }
    if (pSpecies->ubAttacksPerRound == 0)
    {
        DEBUG_MSG(FormatString("DATA ERROR: %s has 0 ATTACKS/round", name.c_str()));
        return ATTACK_UNUSABLE;
    }
    if (pSpecies->ubSwingsPerAttack == 0)
    {
        DEBUG_MSG(FormatString("DATA ERROR: %s has 0 SWINGS/round", name.c_str()));
        return ATTACK_UNUSABLE;
    }
    // The reach of an attack is measured with the monster attacking.
    const INT32 iAction = m->iCombatAction;
    m->iCombatAction = ACTION_ATTACK;
    const bool fReaches = MonsterHasTargetInReach(m, uiAttack, fBerserk);
    m->iCombatAction = iAction;
    return fReaches ? ATTACK_REACHES : ATTACK_NONE_IN_REACH;
}

INT32 MonsterAttackState(MonsterInfoEntry* m, const MonsterDBRecord* pSpecies, bool fSameSide)
{
    if (m->fMotionless != 0 || pSpecies == nullptr)
        return ATTACK_UNUSABLE;
    INT32 iState = ATTACK_UNUSABLE;
    for (UINT32 a = 0; a < MAX_MONSTER_ATTACKS; ++a)
    {
        // The best answer over all attacks wins. Unusable, none in reach, unusable gives "none in
        // reach", and the first attack that reaches ends the search. fSameSide goes in as the
        // berserk flag, which looks for targets among friends.
        const INT32 iUsable = MonsterAttackUsable(m, pSpecies, a, fSameSide);
        if (iUsable == ATTACK_REACHES)
            return ATTACK_REACHES;
        if (iUsable == ATTACK_NONE_IN_REACH)
            iState = ATTACK_NONE_IN_REACH;
    }
    return iState;
}

bool MonsterProtectTargetOK(MonsterInfoEntry* m, const Target& target)
{
    const MonsterDBRecord* pSpecies = SpeciesOf(m);
    if (pSpecies == nullptr)
        return false;
    const INT32 iAction = m->iCombatAction;
    // The reach test is to see a protecting monster. Both branches leave their answer in fOK
    // instead of returning, so that the old action is restored at the one exit.
    m->iCombatAction = ACTION_PROTECT;
    bool fOK = false;
    if (target.iType == TARGET_TYPE_CHAR)
    {
        const PCRecord* pPC = OccupiedChar(target.iChar);
        // Protects just those of higher level than itself who are at 39 percent or less. A level 5
        // monster covers a level 8 member with 39 of 100 hit points, but not one with 40, and not
        // one of level 5.
        fOK = pPC != nullptr && CharLivesBelow(pPC, WORST_ALIVE) &&
              MonsterVsCharDisposition(m, target.iChar) == DISP_FRIENDLY &&
              MonsterAttackReachesMember(m, pSpecies, 0, target.iChar) &&
              ((pSpecies->ubLevel < pPC->uiExpLevel &&
                HitPointPercent(pPC->uiHP, pPC->uiHPMax) <= 39));
    }
    else if (target.iType == TARGET_TYPE_MONSTER)
    {
        MonsterInfoEntry* pOther = MonsterByID(target.iMonsterID);
        const MonsterDBRecord* pOtherSpecies = pOther != nullptr ? SpeciesOf(pOther) : nullptr;
        // A species was found, which means pOther isn't null, so the tests after the first can use
        // it freely.
        fOK = pOtherSpecies != nullptr && pOther != m && pOther->fActive != 0 &&
              pOther->fInCombat != 0 && pOther->uiHP > 0 && pOtherSpecies->fNotAttackable == 0 &&
              MonsterVsMonsterDisposition(m, pOther) == DISP_FRIENDLY &&
              MonsterAttackReachesMonster(m, pSpecies, 0, pOther) &&
              pSpecies->ubLevel < pOtherSpecies->ubLevel &&
              HitPointPercent(pOther->uiHP, pOther->uiHPMax) <= 39;
    }
    m->iCombatAction = iAction;
    return fOK;
}

// ---- the choice ---------------------------------------------------------------------------------

void ChooseAllMonsterCombatActions()
{
    ForEachMonster(
        [](MonsterInfoEntry* m)
        {
            // The dead and those outside the fight keep whatever action they had.
            if (m->fInCombat != 0 && m->uiHP > 0)
                ChooseMonsterCombatAction(m);
        });
}

INT32 MonsterFleeChance(MonsterInfoEntry* m, const MonsterDBRecord* pSpecies)
{
    SR_ASSERT(m->fInCombat && "pMonsterInfo->fInCombat");
    // An NPC that isn't hostile runs for certain at a third of its hit points or less, ahead of
    // any chance the species has.
    if ((pSpecies->ubFlags & MONSTER_FLAG_IS_NPC) != 0 && m->ubDisposition != DISP_HOSTILE &&
        HitPointPercent(m->uiHP, m->uiHPMax) <= NPC_FLEE_HP_PERCENT)
        return PERCENT;
    if (MonsterCombatState* pCombat = MonsterCombat(m); pCombat != nullptr && pCombat->fMovedAway)
    {
        // A monster that has moved away keeps fleeing while its target is beyond short range.
        // Within it, the flag is cleared and this call answers 0. Asking for the chance thus
        // changes state, so it should be asked once for each choice.
        if (DistanceToItsTarget(m) <= CalcRangeDistance(RANGE_SHORT))
        {
            pCombat->fMovedAway = 0;
            return 0;
        }
        return PERCENT;
    }
    if (pSpecies->ubActionChance[CHANCE_FLEE] != 0)
        return pSpecies->ubActionChance[CHANCE_FLEE];
    // A species that neither flees by chance nor holds any morale always runs.
    return pSpecies->ubMorale != 0 ? 0 : PERCENT;
}

INT32 ChooseMonsterCombatAction(MonsterInfoEntry* m)
{
    const MonsterDBRecord* pSpecies = SpeciesOf(m);
    if (m == nullptr || pSpecies == nullptr)
        return ACTION_NONE;
    // The ladder sits in a lambda so that each rung can return early and the give-up check after
    // it still runs.
    auto decide = [&]() -> void
    {
        if (m->uiWorstCondition >= WORST_NO_ACTION)
        {
            EndChoiceWithoutAction(m);
            return;
        }
        if (m->uiSpecies == SPECIES_DEFENDS_ALWAYS)
        {
            m->iCombatAction = ACTION_DEFEND;
            return;
        }
        // The draw runs from 0 to 99, so a chance of 0 can't succeed and one of 100 can't fail.
        // This comes before the neutral test, so neutral monsters can flee too.
        if (INT32(Random(PERCENT)) < MonsterFleeChance(m, pSpecies))
        {
            m->iCombatAction = ACTION_FLEE;
            return;
        }
        if (m->ubDisposition == DISP_NEUTRAL)
        {
            if (pSpecies->fNeutralNoRetreat != 0)
                EndChoiceWithoutAction(m);
            else
                m->iCombatAction = ACTION_MOVE_AWAY;
            return;
        }
        const INT32 iShort = SpeciesMaxAttackRange(pSpecies, true);
        // Close fighters walk up before any special attack or spell is considered. If their
        // longest attack is of short range and the target is farther off than that, the choice
        // ends here. A held monster skips this, since it can't close in.
        if (pSpecies->fRanged == 0 && (iShort == RANGE_MELEE || iShort == RANGE_SHORT) &&
            !Held(m, pSpecies) && CalcRangeDistance(iShort) < DistanceToItsTarget(m))
        {
            m->iCombatAction = Hurt(m) ? ACTION_APPROACH_HURT : ACTION_APPROACH;
            return;
        }
        const INT32 d = MonsterAttackState(m, pSpecies, false);
        const UINT8 ubGroupChance = pSpecies->ubActionChance[CHANCE_GROUP_ATTACK];
        // The draw comes last, after the special attack is known to have a target. With a chance
        // of 30 it is used in 30 of 100 cases while a plain attack reaches, and for certain when
        // none does.
        if (ubGroupChance > 0 && MonsterCanUseSpecialAttack(m, pSpecies, false) &&
            Random(PERCENT) < (d != ATTACK_REACHES ? UINT32(PERCENT) : ubGroupChance))
        {
            m->iCombatAction = ACTION_SPECIAL;
            const bool fSuccess = ChooseSpecialAttackTarget(m, pSpecies);
            SR_ASSERT(fSuccess && "fSuccess");
            return;
        }
        if (pSpecies->ubActionChance[CHANCE_SPELL] > 0 && ChooseSpell(m, pSpecies, d))
            return;
        if (d == ATTACK_REACHES)
        {
            // The list can still be empty although an attack reaches, for instance when the
            // members in reach all evade. Defending covers that case.
            if (!SelectMonsterCombatAction(m, false, false, true))
                m->iCombatAction = ACTION_DEFEND;
        }
        else if (d == ATTACK_NONE_IN_REACH)
            m->iCombatAction = Held(m, pSpecies) ? ACTION_MOVE_AWAY : MoveToward(m, pSpecies);
        else
            m->iCombatAction = ACTION_MOVE_AWAY;
    };
    decide();
    // A group that gave up the chase may still strike at the party, but any other choice is
    // replaced by moving away, including defending or attacking another monster. This has to come
    // after the target is chosen, because the test reads it.
    if (!MonsterActionEngagesParty(m) && m->uiGroupID != 0 && GroupGaveUpChase(m->uiGroupID))
        m->iCombatAction = ACTION_MOVE_AWAY;
    return m->iCombatAction;
}

void BuildMonsterCombatActionList(MonsterInfoEntry* m, bool fKeepTarget, bool fContinuing)
{
    MonsterCombatState* pCombat = MonsterCombat(m);
    const MonsterDBRecord* pSpecies = SpeciesOf(m);
    if (pCombat == nullptr || pSpecies == nullptr)
        return;
    // The old list is dropped first, so entry pointers handed out earlier are dead from here on.
    DestroyActionList(pCombat);
    pCombat->plsCombatActionList = PLCreate();
    SR_ASSERT(pCombat->plsCombatActionList != nullptr &&
              "pMonsterInfo->pCombat->plsCombatActionList != NULL");
    if (pCombat->plsCombatActionList == nullptr)
        return;

    const UINT8 ubProtect = m->ubAttribute[ATTRIBUTE_PROTECT];
    if (!fKeepTarget && !fContinuing)
    {
        // Protecting has the list to itself: if anyone qualifies, no attacks are added. If nobody
        // does, the action set here is overwritten further down and the build goes on with
        // attacks.
        if (MonsterCanTakeProtectAction(m) && Random(PERCENT) < ubProtect)
        {
            m->iCombatAction = ACTION_PROTECT;
            AddProtectEntries(m);
            if (PLLength(pCombat->plsCombatActionList) > 0)
                return;
        }
        // Adds one entry beside the attacks and doesn't replace them. With nine attack entries
        // after it, defending is drawn one time in ten.
        if (pSpecies->ubMorale == MORALE_DEFENDS &&
            pSpecies->ubBehaviour != BEHAVIOUR_NEVER_DEFENDS && Random(PERCENT) < ubProtect)
            AddMonsterCombatActionToList(m, ACTION_DEFEND, -1, 0, TARGET_TYPE_NONE, BAD_INDEX);
    }

    m->iCombatAction = ACTION_ATTACK;
    // When continuing, just the attack already under way is looked at, so a monster can't change
    // weapons between its swings. The second bound in the loop below guards against an index out
    // of range.
    const UINT32 uiFirst = fContinuing ? pCombat->uiAttackIndex : 0;
    const UINT32 uiLast = fContinuing ? pCombat->uiAttackIndex + 1 : MAX_MONSTER_ATTACKS;
    Candidates c;
    // The old target binds a monster whose attribute is below 75 and which isn't berserk; others
    // choose freely again. If it is bound and the target is no longer valid, the list stays empty.
    if (fKeepTarget && !fContinuing && pCombat->fBerserk == 0 &&
        m->ubAttribute[ATTRIBUTE_KEEPS_TARGET] < KEEPS_TARGET_BELOW && !CandidatesFromTarget(m, &c))
        return;

    bool afUnnoticed[MAX_CHARS] = {};
    bool afEvaded[MAX_CHARS] = {};
    // Drawn once for each member before the attacks are gone through, so one who slips by is
    // hidden from all of them in this build. A skill of 40 gives 40 * 75 / 100 = 30 percent, and
    // 100 gives 75.
    if (c.fParty)
        for (INT32 iSlot = 0; iSlot < PARTY_SLOTS; ++iSlot)
            if (const PCRecord* pPC = OccupiedChar(iSlot))
                afUnnoticed[iSlot] =
                    INT32(Random(PERCENT)) <
                    INT32(SkillCurrent(pPC, SKILL_EVASION)) * EVADE_SHARE / PERCENT;
    const bool fBerserk = pCombat->fBerserk != 0 && m->fInCombat != 0;
    for (UINT32 a = uiFirst; a < uiLast && a < MAX_MONSTER_ATTACKS; ++a)
        if (MonsterAttackUsable(m, pSpecies, a, fBerserk) == ATTACK_REACHES)
            AddAttackEntries(m, pSpecies, a, c, afUnnoticed, afEvaded, fBerserk);
    if (!c.fParty)
        return;
    // A member who evaded has an even chance of training, once for each build however many attacks
    // were evaded.
    for (INT32 iSlot = 0; iSlot < PARTY_SLOTS; ++iSlot)
        if (afEvaded[iSlot] && Random(2) == 0)
            TrainCharSkill(&gStatus.Char[iSlot], SKILL_EVASION, 1, false);
}

void AddMonsterCombatActionToList(MonsterInfoEntry* m, INT32 iAction, INT32 iValue, INT32 iAttack,
                                  INT32 iTargetType, INT32 iSlotOrID)
{
    PList* pList = ActionList(m);
    auto* pEntry = new (std::nothrow) MonsterCombatActionEntry;
    if (pEntry == nullptr)
    {
        DEBUG_MSG("AddMonsterCombatActionToList: ERROR - MemAlloc pNewAction failed");
        return;
    }
    pEntry->iAction = iAction;
    pEntry->iValue = iValue;
    pEntry->iAttack = iAttack;
    pEntry->target.iType = iTargetType;
    // iSlotOrID is read for characters and monsters; for other types it is ignored and the target
    // keeps its defaults.
    if (iTargetType == TARGET_TYPE_CHAR)
        pEntry->target.iChar = iSlotOrID;
    else if (iTargetType == TARGET_TYPE_MONSTER)
        pEntry->target.iMonsterID = iSlotOrID;
    // A successful append hands the entry to the list, which DestroyActionList empties later. If
    // there is no list or the append fails, the entry is still owned here and has to be deleted.
    if (pList == nullptr || PLAdoptAppend(pList, pEntry) < 0)
    {
        DEBUG_MSG(FormatString("AddMonsterCombatActionToList: ERROR - PLAdoptAppend (ACTION) "
                               "failed, pList %d",
                               pList != nullptr ? 1 : 0));
        delete pEntry;
    }
}

bool SelectMonsterCombatAction(MonsterInfoEntry* m, bool fKeepTarget, bool fContinuing,
                               bool fSetSwings)
{
    BuildMonsterCombatActionList(m, fKeepTarget, fContinuing);
    PList* pList = ActionList(m);
    const INT32 iCount = PLLength(pList);
    // On a false answer the build may already have changed the monster's action to attack, so the
    // caller has to set one itself, as ChooseMonsterCombatAction does.
    if (iCount == 0)
        return false;
    // Every entry has the same chance; any weighting comes from how many entries a target was
    // given.
    const auto* pEntry = PLGetAs<MonsterCombatActionEntry>(pList, INT32(Random(UINT32(iCount))));
    if (pEntry == nullptr)
    {
        DEBUG_MSG("SelectMonsterCombatAction: ERROR - PLGet failed, pList 1");
        return false;
    }
    MonsterCombatState* pCombat = MonsterCombat(m);
    m->iCombatAction = pEntry->iAction;
    if (pEntry->iAction == ACTION_ATTACK)
    {
        pCombat->uiAttackIndex = UINT32(pEntry->iAttack);
        m->iActionParam = pEntry->iValue;
        // Starting an attack fills both counters, so three swings give 3 and 3. A caller that
        // continues one passes false, or the swings would begin anew.
        if (fSetSwings)
        {
            const MonsterDBRecord* pSpecies = SpeciesOf(m);
            pCombat->uiAttacks = pCombat->uiAttacksLeft = pSpecies->ubSwingsPerAttack;
        }
    }
    else if (pEntry->iAction == ACTION_DEFEND)
        m->iActionParam = pEntry->iValue;
    SetTargetOf(m, pEntry->target);
    return true;
}

void FreeMonsterCombatActionList(MonsterInfoEntry* m)
{
    if (MonsterCombatState* pCombat = MonsterCombat(m))
        DestroyActionList(pCombat);
}

INT32 MonsterCombatActionCount(MonsterInfoEntry* m)
{
    return PLLength(ActionList(m));
}

const MonsterCombatActionEntry* MonsterCombatActionAt(MonsterInfoEntry* m, INT32 iIndex)
{
    // The entry belongs to the list and is gone after the next build or free.
    return PLGetAs<MonsterCombatActionEntry>(ActionList(m), iIndex);
}

// ---- spells and the special attack
// ------------------------------------------------------------------

bool MonsterCanCastSpell(MonsterInfoEntry* m, INT32 iSpell, bool fNeedTarget)
{
    // Zero marks an empty slot. The cheap tests come first and the gathering of targets last,
    // because that may run the spell's effect for many places.
    if (iSpell == 0)
        return false;
    const SpellTableRecord* pRecord = SpellTableEntry(iSpell);
    if (pRecord == nullptr || pRecord->fMonsterCastable == 0)
        return false;
    if (MonsterSilencedForSpell(m, iSpell))
        return false;
    // A nonzero answer from the region forbids the spell. The event is sent at each check, not
    // just when a spell is really cast.
    if (GetLevelServices().DispatchRegionEvent(m, REGION_EVENT_SPELL, 0) != 0)
        return false;
    // A monster that has a master can't summon in its turn.
    if (iSpell == SPELL_SUMMON && m->iMasterID != -1)
        return false;
    if (pRecord->iRealm == 0 && gfLowGravity != 0)
        return false;
    if (!fNeedTarget)
        return true;
    std::vector<Target> targets;
    CollectMonsterSpellTargets(m, iSpell, targets);
    return !targets.empty();
}

INT32 MonsterSpellSlotWeight(UINT32 uiSlot)
{
    // All ten slots add up to 3 * 5 + 4 * 10 + 3 * 15 = 100, so when everything is castable the
    // weights are percentages. Later slots are the likelier ones.
    return uiSlot < 3 ? 5 : uiSlot < 7 ? 10 : 15;
}

INT32 ChooseMonsterSpell(MonsterInfoEntry* m, const MonsterDBRecord* pSpecies)
{
    bool afCastable[MONSTER_SPELL_SLOTS] = {};
    INT32 iTotal = 0;
    for (INT32 i = 0; i < MONSTER_SPELL_SLOTS; ++i)
        if (MonsterCanCastSpell(m, pSpecies->ubSpells[i], true))
        {
            afCastable[i] = true;
            iTotal += MonsterSpellSlotWeight(UINT32(i));
        }
    SR_ASSERT(iTotal > 0 && "uiCastableSpellCnt > 0");
    if (iTotal == 0)
        return 0;
    // Walks the castable slots, taking each weight off the draw until it fits. With slots 0, 3 and
    // 7 castable the total is 30; a draw of 12 passes slot 0 (12 - 5 = 7) and stops at slot 3, as
    // 7 is below 10.
    INT32 r = INT32(Random(UINT32(iTotal)));
    for (INT32 i = 0; i < MONSTER_SPELL_SLOTS; ++i)
    {
        if (!afCastable[i])
            continue;
        const INT32 iWeight = MonsterSpellSlotWeight(UINT32(i));
        if (r < iWeight)
            return pSpecies->ubSpells[i];
        r -= iWeight;
    }
    return 0;
}

void CollectMonsterSpellTargets(MonsterInfoEntry* m, INT32 iSpell, std::vector<Target>& targets)
{
    WithSpellAction(
        m, iSpell,
        [&]()
        {
            // Found targets are appended and the vector isn't cleared, so callers start with an
            // empty one. What is tested depends on the kind: single creatures, whole groups, or
            // points with the area round them.
            switch (GetSpellTableKind(iSpell, false))
            {
            case SPELL_TARGET_KIND_SELF:
                if (const Target t = MonsterTarget(INT32(m->uiMonsterID));
                    MonsterSpellTargetOK(m, iSpell, t))
                    targets.push_back(t);
                break;
            case SPELL_TARGET_KIND_FRIEND:
                CollectCreatures(m, iSpell, DISP_FRIENDLY, targets);
                break;
            case SPELL_TARGET_KIND_FOE:
                CollectCreatures(m, iSpell, DISP_HOSTILE, targets);
                break;
            case SPELL_TARGET_KIND_GROUP:
                CollectGroups(m, iSpell, targets);
                break;
            case SPELL_TARGET_KIND_CONE:
            case SPELL_TARGET_KIND_POINT:
                // The two kinds differ just in whether the aim point is raised.
                CollectPoints(m, iSpell,
                              GetSpellTableKind(iSpell, false) == SPELL_TARGET_KIND_POINT, targets);
                break;
            case SPELL_TARGET_KIND_AROUND:
            {
                Target t;
                t.iType = TARGET_TYPE_FOES_IN_RANGE;
                if (MonsterSpellTargetOK(m, iSpell, t) && !SpellWouldHitNeutral(m, iSpell, t))
                    targets.push_back(t);
                break;
            }
            case SPELL_TARGET_KIND_NOTHING:
                // No worth test is made, so a spell of this kind can be cast whenever the earlier
                // checks allow it. The target carries a position and no type.
                targets.push_back(OwnPositionTarget(m));
                break;
            default:
                // An empty target isn't a creature, so it is judged by whom the spell would catch.
                if (const Target t; MonsterSpellTargetOK(m, iSpell, t))
                    targets.push_back(t);
                break;
            }
            return 0;
        });
}

bool ChooseMonsterSpellTarget(MonsterInfoEntry* m, INT32 iSpell)
{
    std::vector<Target> targets;
    CollectMonsterSpellTargets(m, iSpell, targets);
    if (targets.empty())
        return false;
    // A target that was added several times is drawn more often, which is how the party's point
    // gets its weight.
    SetTargetOf(m, targets[Random(UINT32(targets.size()))]);
    return true;
}

bool RefreshMonsterSpellTarget(MonsterInfoEntry* m, INT32 iSpell)
{
    const INT32 iKind = GetSpellTableKind(iSpell, false);
    // An aimed point may be out of date once creatures have moved, so a new target is chosen,
    // possibly on someone else.
    if (iKind == SPELL_TARGET_KIND_CONE || iKind == SPELL_TARGET_KIND_POINT)
        return ChooseMonsterSpellTarget(m, iSpell);
    const SpellTableRecord* pRecord = SpellTableEntry(iSpell);
    if (pRecord != nullptr && pRecord->fMissile != 0)
    {
        // A missile keeps its target and just has the point worked out again. The record is
        // written even when that fails, and the answer tells the caller.
        Target target = TargetOf(m);
        const bool fSet = SetTargetPointFromTarget(&target, false);
        SetTargetOf(m, target);
        return fSet;
    }
    return true;
}

bool MonsterSpellTargetOK(MonsterInfoEntry* m, INT32 iSpell, const Target& target)
{
    if (GetSpellTableKind(iSpell, false) == SPELL_TARGET_KIND_NOTHING)
        return true;
    Beneficiary b;
    // An area is judged by testing each creature it would catch. Those are single targets, so the
    // nested call goes straight on to the rules below for each that can be found.
    if (!BeneficiaryOf(target, &b))
    {
        std::vector<INT32> monsters;
        std::vector<INT32> party;
        CollectOnly(m, iSpell, target, monsters, party);
        std::vector<Target> caught;
        for (INT32 id : monsters)
            caught.push_back(MonsterTarget(id));
        for (INT32 iSlot : party)
            caught.push_back(CharTarget(iSlot));
        return HalfOrMorePass(m, iSpell, caught);
    }
    // In a fight a hostile caster whose fMayMove is set refuses a monster of friendly disposition
    // as target. This stands before the spell lists, so it overrides even the spells that
    // otherwise suit anyone.
    if (b.pMonster != nullptr && m->ubDisposition == DISP_HOSTILE && m->fInCombat != 0 &&
        b.pMonster->ubDisposition == DISP_FRIENDLY)
        if (const MonsterCombatState* pCombat = MonsterCombat(m);
            pCombat != nullptr && pCombat->fMayMove != 0)
            return false;
    if (AlwaysProfits(iSpell))
        return true;
    if (!ListedSpell(iSpell))
    {
        DEBUG_MSG(FormatString("WARNING: MonsterSpellTargetOK - unlisted spell %d(%s)", iSpell,
                               ToUtf8(SpellNameText(iSpell)).c_str()));
        return true;
    }
    return ProfitsBySpell(iSpell, b);
}

bool SpellWouldHitNeutral(MonsterInfoEntry* m, INT32 iSpell, const Target& target)
{
    // Helpful spells may touch neutrals freely, which also saves working out the area.
    if (!SpellIsHostile(iSpell))
        return false;
    std::vector<INT32> monsters;
    std::vector<INT32> party;
    CollectOnly(m, iSpell, target, monsters, party);
    // Goes by the disposition in the caught monster's own record, not by its relation to the
    // caster.
    for (INT32 id : monsters)
        if (const MonsterInfoEntry* p = MonsterByID(id); p != nullptr && p->ubDisposition == 0)
            return true;
    return false;
}

bool SpellWouldHitParty(MonsterInfoEntry* m, INT32 iSpell, const Target& target)
{
    std::vector<INT32> monsters;
    std::vector<INT32> party;
    CollectOnly(m, iSpell, target, monsters, party);
    return !party.empty();
}

bool GroupWorthSpell(MonsterInfoEntry* m, INT32 iSpell, MonsterGroupEntry* g)
{
    std::vector<Target> members;
    for (INT32 i = 0; i < GroupMemberCount(g); ++i)
    {
        MonsterInfoEntry* p = GroupMember(g, i);
        // Just the hostile members are counted, so a group without any isn't worth a spell. Range
        // is left to CollectGroups.
        if (p != nullptr && p->fActive != 0 && p->uiHP > 0 && p->fInCombat != 0 &&
            MonsterVsMonsterDisposition(m, p) == DISP_HOSTILE)
            members.push_back(MonsterTarget(INT32(p->uiMonsterID)));
    }
    return WorthOver(m, iSpell, members);
}

bool PartyWorthSpell(MonsterInfoEntry* m, INT32 iSpell)
{
    std::vector<Target> members;
    for (INT32 iSlot = 0; iSlot < PARTY_SLOTS; ++iSlot)
    {
        const PCRecord* pPC = OccupiedChar(iSlot);
        // Whether the caster sees the party isn't asked here, nor in CollectGroups, which adds the
        // range test.
        if (pPC != nullptr && CharLivesBelow(pPC, WORST_ALIVE) &&
            MonsterVsCharDisposition(m, iSlot) == DISP_HOSTILE)
            members.push_back(CharTarget(iSlot));
    }
    return WorthOver(m, iSpell, members);
}

bool MonsterCanUseSpecialAttack(MonsterInfoEntry* m, const MonsterDBRecord* pSpecies, bool fNoArea)
{
    const UINT8 ubKind = pSpecies->ubGroupAttack;
    if (pSpecies->ubActionChance[CHANCE_GROUP_ATTACK] == 0 || ubKind == 0)
        return false;
    if (m->p3D == nullptr ||
        !GetObjectServices().Monster3DIsCycleSupported(m->p3D, CYCLE_ATTACK_SPECIAL))
    {
        LogMissingMonsterCycle(pSpecies, "SPECIAL ATTACK");
        return false;
    }
    // The cooldown holds in combat alone.
    if (const MonsterCombatState* pCombat = MonsterCombat(m);
        m->fInCombat != 0 && pCombat != nullptr && pCombat->ubSpecialCooldown > 0)
        return false;
    // Needs a tenth of the maximum, rounded down: with 85 the limit is 8, so 8 is enough and 7 is
    // not. Below a maximum of 10 the limit is 0 and any stamina will do.
    if (m->uiStamina < m->uiStaminaMax / STAMINA_SHARE)
        return false;
    if (MonsterHasCondition(m, COND_SILENCED) && GroupAttackSilenceable(ubKind))
        return false;
    // An attack all round the monster has no target to look for, so the party's distance decides.
    // A friendly monster doesn't use it, and fNoArea lets a caller rule it out.
    if (GroupAttackShape(ubKind) == SHAPE_AREA_AROUND)
        return m->p3D != nullptr &&
               GetObjectServices().Monster3DDistanceToParty(m->p3D) <=
                   CalcRangeDistance(RANGE_LONG) &&
               m->ubDisposition != DISP_FRIENDLY && !fNoArea;
    std::vector<Target> targets;
    CollectMonsterSpellTargets(m, SPELL_GROUP_ATTACK, targets);
    return !targets.empty();
}

bool ChooseSpecialAttackTarget(MonsterInfoEntry* m, const MonsterDBRecord* pSpecies)
{
    if (GroupAttackShape(pSpecies->ubGroupAttack) != SHAPE_AREA_AROUND)
        return ChooseMonsterSpellTarget(m, SPELL_GROUP_ATTACK);
    // The area is centred on the monster itself. The type has to be set here, because
    // OwnPositionTarget leaves it open.
    Target target = OwnPositionTarget(m);
    target.iType = TARGET_TYPE_3D_POINT;
    SetTargetOf(m, target);
    return true;
}

bool MonsterActionEngagesParty(MonsterInfoEntry* m)
{
    const Target target = TargetOf(m);
    switch (m->iCombatAction)
    {
    case ACTION_ATTACK:
        return target.iType == TARGET_TYPE_CHAR;
    case ACTION_SPELL:
        if (!SpellIsHostile(m->iActionParam))
            return false;
        if (target.iType == TARGET_TYPE_CHAR || target.iType == TARGET_TYPE_PARTY)
            return true;
        // An area has no named victim, so the spell's reach is worked out to see whether a member
        // would be caught.
        if (target.iType == TARGET_TYPE_FOES_IN_RANGE || target.iType == TARGET_TYPE_3D_POINT)
            return SpellWouldHitParty(m, m->iActionParam, target);
        return false;
    case ACTION_SPECIAL:
    {
        const MonsterDBRecord* pSpecies = SpeciesOf(m);
        // An attack all round the monster does not count as engaging the party, so a group that
        // gave up the chase has it replaced by moving away.
        if (pSpecies == nullptr || GroupAttackShape(pSpecies->ubGroupAttack) == SHAPE_AREA_AROUND)
            return false;
        return SpellWouldHitParty(m, SPELL_GROUP_ATTACK, target);
    }
    // Approaching, protecting, defending and fleeing don't count either.
    default:
        return false;
    }
}

bool MonsterHasHostileSpellNow(MonsterInfoEntry* m, const MonsterDBRecord* pSpecies)
{
    if (pSpecies->ubActionChance[CHANCE_SPELL] == 0)
        return false;
    if (m->p3D == nullptr || !GetObjectServices().Monster3DIsCycleSupported(m->p3D, CYCLE_SPELL))
    {
        LogMissingMonsterCycle(pSpecies, "SPELL");
        return false;
    }
    // Hostility is tested first because it spares the search for targets. The target found need
    // not be the party; another monster serves as well.
    for (INT32 i = 0; i < MONSTER_SPELL_SLOTS; ++i)
        if (SpellIsHostile(pSpecies->ubSpells[i]) &&
            MonsterCanCastSpell(m, pSpecies->ubSpells[i], true))
            return true;
    return false;
}

void LogMissingMonsterCycle(const MonsterDBRecord* pSpecies, const char* zCycle)
{
    // Callers report this at every attempt to use the cycle, so without LogOnce the same line
    // would fill the log round after round.
    LogOnce(FormatString("ERROR: %s is missing a %s animation cycle",
                         ToUtf8(SpeciesNameOf(pSpecies)).c_str(), zCycle));
}
