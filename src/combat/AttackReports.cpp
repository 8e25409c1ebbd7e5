/*
 * Turns attack reports into on-screen messages and finds the words for a spell's target. The two
 * public printers each fill in an Attacker and share PrintReport, which words the blow, its drains
 * and its conditions, and then the kills. The report stores the target as a type and IDs, so the
 * target is looked up when the lines are printed and its state at that moment decides what is
 * shown. SpellTargetString stands apart from the reports and works directly on a Source and a
 * Target.
 */
#include "combat/AttackReports.h"

#include "combat/CombatSupport.h"
#include "game/AttributesSkills.h"
#include "game/ConditionsEnchantments.h"
#include "game/MonsterGroup.h"
#include "game/MonsterManager.h"
#include "game/PCItem.h"
#include "platform/DebugOutput.h"
#include "platform/Format.h"
#include "services/MainScreenServices.h"
#include "services/ServiceRegistry.h"
#include "sr/srAssert.h"

namespace
{
constexpr UINT32 TEXT_MISSED = 521;
constexpr UINT32 TEXT_DEFLECTED = 523;
constexpr UINT32 TEXT_NO_DAMAGE = 526;
constexpr UINT32 TEXT_ONE_HIT = 613;
constexpr UINT32 TEXT_HITS = 614;
constexpr UINT32 TEXT_HP_DRAINED = 422;
constexpr UINT32 TEXT_STAMINA_DRAINED = 612;
constexpr UINT32 TEXT_SP_DRAINED = 609;
constexpr UINT32 TEXT_HEALED_FULLY = 600;
constexpr UINT32 TEXT_HEALED = 602;
constexpr UINT32 TEXT_DEPENDENT = 469;
constexpr UINT32 TEXT_CONDITION_FIRST = 841; // + 4c: a condition's second text
constexpr UINT32 TEXT_CONDITION_16 = 909;
constexpr UINT32 TEXT_CONDITION_17 = 905;
constexpr UINT32 TEXT_DEAD = 913;
constexpr UINT32 TEXT_REFLEXIVE_FIRST = 730;
constexpr UINT32 TEXT_THE_PARTY = 483;
constexpr UINT32 TEXT_FOES_IN_RANGE = 484;
constexpr UINT32 TEXT_SPELL_ONLY = 485;
constexpr UINT32 TEXT_ITEM = 486;
constexpr UINT32 PALETTE_MONSTER_LINES = 9;
// Inclusive bound of the loop in PrintConditions, so uiConditionCount needs at least 20 entries.
constexpr UINT32 LAST_PRINTED_CONDITION = 19;
constexpr UINT32 CONDITION_DEPENDENT = 19;
constexpr INT32 GENDER_COUNT = 3;

WideString Text(UINT32 uiText)
{
    return GameTextOrEmpty(uiText);
}

void CharLine(INT32 iSlot, const WideString& text)
{
    GetMainScreenServices().MGSCharacterMessage(iSlot, text.c_str());
}

void BoxLine(UINT32 uiPalette, const WideString& text)
{
    GetMainScreenServices().MGSTextBoxAddMessage(uiPalette, text.c_str(), -1, -1, false);
}

// The line of the attacker: a member's own message or the monster's.
struct Attacker
{
    INT32 iSlot = BAD_INDEX;
    const MonsterInfoEntry* pMonster = nullptr;

    // pMonster alone decides the route: when set, the line goes out under the monster's ID,
    // otherwise to the member in iSlot. Each printer therefore fills in just one of the two.
    void Say(const WideString& text) const
    {
        if (pMonster != nullptr)
            GetMainScreenServices().MGSMonsterMessage(pMonster->uiMonsterID, text.c_str());
        else
            CharLine(iSlot, text);
    }
};

// Conditions 0 to 15 lie four texts apart, so 15 gives 841 + 60 = 901. The same step would give
// 905 for 16 and 909 for 17, but those two texts are the other way round and need their own cases.
// From 18 on the dead text is used.
UINT32 ConditionText(UINT32 uiCondition)
{
    if (uiCondition <= 15)
        return TEXT_CONDITION_FIRST + 4 * uiCondition;
    if (uiCondition == 16)
        return TEXT_CONDITION_16;
    if (uiCondition == 17)
        return TEXT_CONDITION_17;
    return TEXT_DEAD;
}

// Null for a target that is no monster, has no positive ID or is not found. Callers then try
// ReportChar, and with both null the condition lines are left out.
const MonsterInfoEntry* ReportMonster(const AttackReport& report)
{
    if (report.iTargetType != TARGET_TYPE_MONSTER || report.iTargetMonsterID <= 0)
        return nullptr;
    return MonsterInfoFromID(__LINE__, __FILE__, UINT32(report.iTargetMonsterID), false);
}

const PCRecord* ReportChar(const AttackReport& report)
{
    return report.iTargetType == TARGET_TYPE_CHAR ? OccupiedChar(report.iTargetChar) : nullptr;
}

// Asks the target's present state rather than the report's counts, so it also notices a death that
// was not counted under COND_DEAD. A target that cannot be found counts as not dead.
bool ReportTargetDead(const AttackReport& report)
{
    if (const MonsterInfoEntry* pMonster = ReportMonster(report); pMonster != nullptr)
        return MonsterHasCondition(pMonster, COND_DEAD);
    if (const PCRecord* pPC = ReportChar(report); pPC != nullptr)
        return CharHasCondition(pPC, COND_DEAD);
    return false;
}

// Prints one line for each condition with a count, however high the count is. PrintReport calls
// this only when no death is counted, so the dead text does not come from here.
void PrintConditions(const AttackReport& report, bool fMonsterAttack)
{
    const MonsterInfoEntry* pMonster = ReportMonster(report);
    const PCRecord* pPC = ReportChar(report);
    for (UINT32 c = 0; c <= LAST_PRINTED_CONDITION; ++c)
    {
        // The drain slot is a marker, not a condition; PrintReport has already worded the drained
        // amounts.
        if (report.uiConditionCount[c] == 0 || c == REPORT_DRAIN_NOTE)
            continue;
        if (c == CONDITION_DEPENDENT)
        {
            // Only a monster's hold on a member is told.
            if (fMonsterAttack && pPC != nullptr && GetCharDependence(report.iTargetChar, 1) != 0)
                CharLine(report.iTargetChar, Text(TEXT_DEPENDENT));
            continue;
        }
        const WideString condition = Text(ConditionText(c));
        if (pMonster != nullptr)
            BoxLine(PALETTE_MONSTER_LINES,
                    FormatToWideString(
                        u"%s %s!",
                        MonsterName(pMonster, MonsterDBFromInfo(pMonster), false).c_str(),
                        condition.c_str()));
        else if (pPC != nullptr)
            CharLine(report.iTargetChar, FormatToWideString(u"%s!", condition.c_str()));
    }
}

// A monster's line uses the name kept in the entry, so no lookup is needed. The list is emptied
// afterwards so that the same deaths are not announced twice.
void PrintKills(AttackReport* pReport)
{
    const WideString dead = Text(TEXT_DEAD);
    for (const KillEntry& kill : pReport->kills)
    {
        if (kill.iKind == INT32(KILL_ENTRY_CHARACTER))
            CharLine(kill.iSlot, FormatToWideString(u"%s!", dead.c_str()));
        else
            BoxLine(PALETTE_MONSTER_LINES,
                    FormatToWideString(u"%s %s!", kill.wzName, dead.c_str()));
    }
    pReport->kills.clear();
}

// The shared body of both printers; false when the attack missed.
void PrintReport(const Attacker& attacker, AttackReport* pReport, bool fMonsterAttack)
{
    // Once a death is counted, the attacker's lines are all skipped and only the kill list is
    // printed.
    if (pReport->uiConditionCount[COND_DEAD] == 0)
    {
        if (pReport->uiHits == 0)
        {
            attacker.Say(Text(pReport->fMissileDeflected != 0 ? TEXT_DEFLECTED : TEXT_MISSED));
            return;
        }
        // A hit without damage still goes on to the drains and conditions below, since a blow can
        // have effects without wounding.
        if (pReport->uiDamage == 0)
            attacker.Say(Text(TEXT_NO_DAMAGE));
        else if (pReport->uiHits == 1)
            attacker.Say(FormatToWideString(Text(TEXT_ONE_HIT).c_str(), pReport->uiDamage));
        else
            attacker.Say(
                FormatToWideString(Text(TEXT_HITS).c_str(), pReport->uiHits, pReport->uiDamage));
        // Drains, healing and conditions are not told about a target that has died; its line comes
        // from the kill list.
        if (!ReportTargetDead(*pReport))
        {
            if (pReport->uiHitPointsDrained > 0)
                attacker.Say(
                    FormatToWideString(Text(TEXT_HP_DRAINED).c_str(), pReport->uiHitPointsDrained));
            if (pReport->uiStaminaDrained > 0)
                attacker.Say(FormatToWideString(Text(TEXT_STAMINA_DRAINED).c_str(),
                                                pReport->uiStaminaDrained));
            if (pReport->uiSpellPointsDrained > 0)
                attacker.Say(FormatToWideString(Text(TEXT_SP_DRAINED).c_str(),
                                                pReport->uiSpellPointsDrained));
            // Healing is told only for a member's attack, because iSlot is not set when a monster
            // attacks.
            if (!fMonsterAttack && pReport->uiHealed > 0)
            {
                const PCRecord* pPC = OccupiedChar(attacker.iSlot);
                // Compares hit points as they are now, so the healing must be applied before
                // printing. An attacker whose record is not found gets the line with the amount.
                if (pPC != nullptr && pPC->uiHP >= pPC->uiHPMax)
                    attacker.Say(Text(TEXT_HEALED_FULLY));
                else
                    attacker.Say(FormatToWideString(Text(TEXT_HEALED).c_str(), pReport->uiHealed));
            }
            PrintConditions(*pReport, fMonsterAttack);
        }
    }
    PrintKills(pReport);
    // Cleared last, after the lines above have read it, so that these totals do not run into the
    // next blow's report.
    pReport->Clear();
}
} // namespace

void SetReportTarget(AttackReport* pReport, const Target& target)
{
    pReport->iTargetType = target.iType;
    pReport->iTargetChar = target.iChar;
    pReport->iTargetMonsterID = target.iMonsterID;
}

// Rebuilds a target from the three stored fields. A group or an item is not kept in the report, so
// those fields of the result hold their defaults.
Target ReportTarget(const AttackReport& report)
{
    Target target;
    target.iType = report.iTargetType;
    target.iChar = report.iTargetChar;
    target.iMonsterID = report.iTargetMonsterID;
    return target;
}

void PrintCharAttackReport(INT32 iSlot, AttackReport* pReport)
{
    if (pReport == nullptr)
        return;
    Attacker attacker;
    attacker.iSlot = iSlot;
    PrintReport(attacker, pReport, false);
}

void PrintMonsterAttackReport(const MonsterInfoEntry* pMonster, AttackReport* pReport)
{
    // The null check on pMonster matters beyond the lookup: Say would take a null monster for a
    // member and send the line to slot BAD_INDEX.
    if (pReport == nullptr || pMonster == nullptr)
        return;
    Attacker attacker;
    attacker.pMonster = pMonster;
    PrintReport(attacker, pReport, true);
}

// Genders 0 to 2 give texts 730 to 732. Any other value falls back to 730 rather than reaching an
// unrelated text.
WideString ReflexivePronoun(INT32 iGender)
{
    return Text(TEXT_REFLEXIVE_FIRST +
                UINT32(iGender >= 0 && iGender < GENDER_COUNT ? iGender : 0));
}

// Gives the words for a target, with a pronoun when the source aims at itself. The result is empty
// when there is nothing to name, as with a point in space or a member, monster or group that is
// not found, so callers must be ready for an empty string.
WideString SpellTargetString(const Source* pSource, const Target* pTarget)
{
    SR_ASSERT(pTarget != nullptr && "pTarget != NULL");
    if (pTarget == nullptr)
        return {};
    switch (pTarget->iType)
    {
    case TARGET_TYPE_NONE:
    case TARGET_TYPE_3D_POINT:
        return {};
    case TARGET_TYPE_CHAR:
    case TARGET_TYPE_DEAD_CHAR:
    {
        SR_ASSERT(pTarget->iChar != BAD_INDEX && "pTarget->iChar != BAD_INDEX");
        const PCRecord* pPC = OccupiedChar(pTarget->iChar);
        if (pPC == nullptr)
            return {};
        // A member who is both source and target gets the pronoun only if the spell did not
        // backfire; after a backfire the name is shown.
        if (pSource != nullptr && pSource->iType == SOURCE_TYPE_CHAR &&
            pSource->iChar == pTarget->iChar && pSource->fBackfire == 0)
            return ReflexivePronoun(pPC->iGender);
        return CharName(pPC);
    }
    case TARGET_TYPE_PARTY:
        return Text(TEXT_THE_PARTY);
    case TARGET_TYPE_MONSTER:
    {
        SR_ASSERT(pTarget->iMonsterID != BAD_INDEX && "pTarget->iMonsterID != BAD_INDEX");
        // The ID is checked before the cast, since a negative one would become a huge unsigned
        // number.
        const MonsterInfoEntry* pMonster =
            pTarget->iMonsterID > 0
                ? MonsterInfoFromID(__LINE__, __FILE__, UINT32(pTarget->iMonsterID), false)
                : nullptr;
        if (pMonster == nullptr)
            return {};
        const MonsterDBRecord* pSpecies = MonsterDBFromInfo(pMonster);
        // A monster aiming at itself gets the pronoun of its species, with 0 as the gender when no
        // species record is found. Unlike the member case, a backfire plays no part here.
        if (pSource != nullptr && pSource->iType == SOURCE_TYPE_MONSTER &&
            pSource->iMonsterID == pTarget->iMonsterID)
            return ReflexivePronoun(pSpecies != nullptr ? pSpecies->ubSex : 0);
        return MonsterName(pMonster, pSpecies, false);
    }
    case TARGET_TYPE_GROUP:
    {
        // Negative group IDs are turned away before the unsigned cast and give an empty name.
        const MonsterGroupEntry* pGroup =
            pTarget->iGroupID >= 0 ? GroupFromID(UINT32(pTarget->iGroupID)) : nullptr;
        return pGroup != nullptr ? GroupName(pGroup) : WideString();
    }
    case TARGET_TYPE_FOES_IN_RANGE:
        return Text(TEXT_FOES_IN_RANGE);
    case TARGET_TYPE_ITEM:
        return FormatToWideString(
            Text(TEXT_ITEM).c_str(),
            pTarget->pPCItem != nullptr ? ItemDisplayName(pTarget->pPCItem, false) : u"");
    case TARGET_TYPE_SPELL_ONLY:
        return Text(TEXT_SPELL_ONLY);
    default:
        // An unknown type is reported with its number, and a visible marker text is returned for
        // the case that execution continues.
        srAssertFail(
            "FALSE", __FILE__, __LINE__,
            FormatString("SpellTargetString: ERROR - Invalid target type %d", pTarget->iType));
        return u" - TARGET INVALID";
    }
}
