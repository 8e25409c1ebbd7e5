/*
 * Carries out a cast's effect on the targets already collected for it: damage, drains, healing,
 * stamina, conditions, cures and random outcomes. An effect function copies the cast's amount
 * block, walks the party slots and then the monster ids, and rolls separately for the targets it
 * acts on. The cast must therefore have its spell number, source, amount block and target lists
 * filled in before one of these runs. Outcomes gather in the cast's results and attack report. The
 * detailed message setting decides whether texts go out target by target or as one summary
 * appended to the combat line afterwards.
 */
#include "combat/SpellEffectFamilies.h"

#include <algorithm>
#include <cstring>

#include "combat/Combat.h"
#include "combat/CombatSupport.h"
#include "combat/Resistances.h"
#include "combat/SpellCasts.h"
#include "combat/SpellEffectTables.h"
#include "combat/SpellEffects.h"
#include "game/AttributesSkills.h"
#include "game/ConditionsEnchantments.h"
#include "game/Configuration.h"
#include "game/HealthStaminaMana.h"
#include "game/MonsterManager.h"
#include "objects/SpellTable.h"
#include "platform/Clock.h"
#include "platform/Format.h"
#include "services/MainScreenServices.h"
#include "services/ObjectServices.h"
#include "services/ServiceRegistry.h"
#include "sr/srAssert.h"

namespace
{
// Text numbers used as format strings. The arguments are fixed at the calls, so a replacement text
// must take the same values in the same order: the damage text for several targets gets the hit
// count and then the average, while the ONE_ONE texts get only a name and no amount.
constexpr UINT32 TEXT_DAMAGE_ONE = 410;
constexpr UINT32 TEXT_DAMAGE_HITS = 409;
constexpr UINT32 TEXT_DRAIN_ONE = 422;
constexpr UINT32 TEXT_DRAIN_SEVERAL = 423;
constexpr UINT32 TEXT_HEALED_SEVERAL_ONE = 411;
constexpr UINT32 TEXT_HEALED_SEVERAL = 412;
constexpr UINT32 TEXT_HEALED_ONE_ONE = 413;
constexpr UINT32 TEXT_HEALED_ONE = 414;
constexpr UINT32 TEXT_RESTED_SEVERAL_ONE = 415;
constexpr UINT32 TEXT_RESTED_SEVERAL = 416;
constexpr UINT32 TEXT_RESTED_ONE_ONE = 417;
constexpr UINT32 TEXT_RESTED_ONE = 418;
constexpr UINT32 TEXT_LESSENED = 433;
constexpr UINT32 TEXT_LESSENED_SEVERAL = 434;
constexpr UINT32 TEXT_KILLED = 913;
constexpr UINT32 PALETTE_MONSTER = 9;
constexpr UINT32 COND_UNCONSCIOUS = 17;
constexpr UINT32 ENCHANT_QUICKNESS = 5;
// The duration that marks a condition as lasting: CureSpellCondition never wears such a condition
// down, it removes it whole or leaves it. A hundred times this value (999900) also serves as the
// wound cap where no real cap is wanted.
constexpr UINT32 PERMANENT = 9999;
constexpr INT32 SPELL_SLOW = 29;
constexpr INT32 SPELL_TERROR = 14;
constexpr INT32 SPELL_SCARE = 30;
constexpr INT32 SPELL_DRAIN_LIFE = 82;
constexpr INT32 SPELL_DRAIN_MIND = 84;
// Seven tenths of the drained total comes back as hit points, so 50 drained heals 35.
constexpr UINT32 DRAIN_SHARE_NUMERATOR = 7;
constexpr UINT32 DRAIN_SHARE_DENOMINATOR = 10;
constexpr UINT32 CURE_CHANCE_PER_LEVEL = 15;
constexpr UINT32 RAISE_ATTRIBUTE_A = 2;
constexpr UINT32 RAISE_ATTRIBUTE_B = 3;
// Indexed by condition number; a 0 means chaos never picks that condition. The weights add up to
// 50, which matches the rolls 0 to 49 that CHAOS_DAMAGE_ABOVE leaves for conditions. Change one
// weight and the sum or the limit must follow, or some rolls would run through the table without
// any effect.
constexpr UINT32 CHAOS_WEIGHTS[CONDITION_COUNT] = {0, 0, 0, 0, 10, 0,  10, 0, 0, 5,
                                                   0, 5, 5, 1, 0,  10, 3,  0, 1, 0};
// Rolls of 50 and more deal damage, so half of the chaos rolls wound and half inflict a condition.
constexpr UINT32 CHAOS_DAMAGE_ABOVE = 49;

bool Detailed()
{
    return gConfig.fDetailedCombatMessages != 0;
}

// A spell number without a table entry yields realm 0 instead of a null access.
INT32 RealmOf(const SpellCast* pQueue)
{
    const SpellTableRecord* p = SpellTableEntry(pQueue->iSpell);
    return p != nullptr ? INT32(p->iRealm) : 0;
}

// The realm in the unsigned form the resistance and condition calls take. A negative realm becomes
// 0, as the plain conversion would turn it into a huge number.
UINT32 Kind(const SpellCast* pQueue)
{
    const INT32 iRealm = RealmOf(pQueue);
    return iRealm >= 0 ? UINT32(iRealm) : 0;
}

Target CharTarget(INT32 iSlot)
{
    Target target;
    target.iType = TARGET_TYPE_CHAR;
    target.iChar = iSlot;
    return target;
}

Target MonsterTarget(INT32 iMonsterID)
{
    Target target;
    target.iType = TARGET_TYPE_MONSTER;
    target.iMonsterID = iMonsterID;
    return target;
}

// Null when detailed messages are on: the wound calls then collect nothing for a summary.
// Otherwise they add hits, damage and kills to the cast's own report, which ReportSpellDamage and
// PrintSpellKills read later.
AttackReport* ReportOf(SpellCast* pQueue)
{
    return Detailed() ? nullptr : &pQueue->report;
}

// Counts the targets collected, not those affected. It includes targets that resisted or are
// skipped because their slot is empty, so it picks between the wording for one target and for
// several, never the number shown.
UINT32 TargetCount(const SpellCast* pQueue)
{
    return UINT32(pQueue->party.size() + pQueue->monsters.size());
}

// The party targets that still stand in a slot.
template <typename F> void ForPartyTargets(const SpellCast* pQueue, F f)
{
    // The list is walked in place, so the callback must not add to or remove from the cast's party
    // list.
    for (const INT32 iSlot : pQueue->party)
    {
        if (iSlot == BAD_INDEX)
        {
            srAssertFail("iChar != -1", __FILE__, __LINE__, nullptr);
            continue;
        }
        if (PCRecord* pPC = OccupiedChar(iSlot))
            f(iSlot, pPC);
    }
}

// Looks the id up again for each target, so no monster pointer is kept between the collection and
// the effect. An id that no longer finds a monster is asserted and skipped, and the rest of the
// list still gets its effect.
template <typename F> void ForMonsterTargets(const SpellCast* pQueue, F f)
{
    for (const INT32 iMonsterID : pQueue->monsters)
    {
        MonsterInfoEntry* pMonster = SpellMonster(iMonsterID);
        if (pMonster == nullptr)
        {
            srAssertFail("pMonsterInfo", __FILE__, __LINE__, nullptr);
            continue;
        }
        f(pMonster);
    }
}

// Writes the cast's source into the caller's buffer and returns that buffer, so the call can stand
// as an argument. The buffer needs SOURCE_IMAGE_SIZE bytes and must outlive the call that reads
// it.
UINT8* SourceImage(const SpellCast* pQueue, UINT8* pImage)
{
    StoreSource(pQueue->source, pImage);
    return pImage;
}

// One wound of a damage family; the amount after resistance (0: resisted).
UINT32 WoundTarget(SpellCast* pQueue, const Target& target, UINT32 uiAmount, UINT32 uiCap)
{
    // Only the power is needed from the block here; the wound itself was rolled by the caller,
    // which lets each family choose its own roll and cap.
    const AttackResult amount = SpellAmount(pQueue);
    ReduceByResistance(&uiAmount, &target, Kind(pQueue), amount.iPower);
    // The cap applies after resistance. With 30 rolled, 10 resisted and a cap of 12, the wound is
    // 12, not 2. A result of 0 is treated as resisted, whatever made it 0.
    uiAmount = std::min(uiAmount, uiCap);
    if (uiAmount == 0)
    {
        ShowSpellResisted(target);
        // A monster with a 3D object also shows a 0 over itself, whether or not detailed messages
        // are on.
        if (target.iType == TARGET_TYPE_MONSTER)
            if (MonsterInfoEntry* pMonster = SpellMonster(target.iMonsterID);
                pMonster != nullptr && pMonster->p3D != nullptr)
                GetObjectServices().MonsterShowDamageNumber(pMonster->p3D, 0);
        return 0;
    }
    if (target.iType == TARGET_TYPE_CHAR)
        WoundCharacter(target.iChar, uiAmount, false, Detailed(), false, ReportOf(pQueue), false);
    else if (MonsterInfoEntry* pMonster = SpellMonster(target.iMonsterID))
    {
        UINT8 abSource[SOURCE_IMAGE_SIZE];
        WoundMonster(pMonster, uiAmount, SourceImage(pQueue, abSource), false, Detailed(), false,
                     ReportOf(pQueue), false);
    }
    pQueue->results.fAffected = 1;
    return uiAmount;
}

void PrintKills(SpellCast* pQueue)
{
    PrintSpellKills(&pQueue->report);
}

// Gives a name only when the cast has exactly one target and that target can still be found. The
// empty string tells the caller to use the counted wording.
WideString NameOfTarget(const SpellCast* pQueue)
{
    if (pQueue->party.size() == 1 && pQueue->monsters.empty())
        if (const PCRecord* pPC = OccupiedChar(pQueue->party.front()))
            return CharName(pPC);
    if (pQueue->monsters.size() == 1 && pQueue->party.empty())
        if (const MonsterInfoEntry* pMonster = SpellMonster(pQueue->monsters.front()))
            return MonsterName(pMonster, MonsterDBFromInfo(pMonster), false);
    return WideString(u"");
}
} // namespace

// The block is kept as raw bytes in the cast, so it is copied out instead of being read through a
// cast pointer. The result is a copy: a change to it reaches later steps only when it is written
// back, as StrengthenPoison does.
AttackResult SpellAmount(const SpellCast* pQueue)
{
    AttackResult amount;
    std::memcpy(&amount, pQueue->amount, AMOUNT_BLOCK_SIZE);
    return amount;
}

MonsterInfoEntry* SpellMonster(INT32 iMonsterID)
{
    // Ids of 0 and below mean no monster. They are stopped here because the unsigned conversion
    // would turn a negative id into a large one.
    if (iMonsterID <= 0)
        return nullptr;
    return MonsterInfoFromID(__LINE__, __FILE__, UINT32(iMonsterID), false);
}

// A condition's texts lie in a row from its base number. The callers here use 1 for a single
// sufferer, 2 for several and 3 for the name inside the lessened texts; a larger request is held
// at 3, so it cannot run into the next condition's texts.
UINT32 ConditionTextNumber(UINT32 uiCondition, UINT32 uiText)
{
    return ConditionNameText(uiCondition) + std::min<UINT32>(uiText, 3);
}

void AppendSpellText(SpellCast* pQueue, const WideString& text, bool fDashOnly)
{
    // The first piece of a cast's report opens with a dash and later ones follow with a comma, as
    // in " -- first, second". The state lives in fReported, which CureSpellCondition also sets, so
    // text added after a cure may start with a comma. fDashOnly forces the dash regardless.
    const bool fFirst = fDashOnly || pQueue->results.fReported == 0;
    PrintCombatMessage(FormatToWideString(fFirst ? u" -- %s" : u", %s", text.c_str()));
    pQueue->results.fReported = 1;
}

void ShowSpellResisted(const Target& target)
{
    // Resistance is told only with detailed messages; in summary mode a resisting target is simply
    // absent from the counts.
    if (!Detailed() || !IsMainScreenServicesRegistered())
        return;
    constexpr UINT32 TEXT_RESISTED = 435;
    if (target.iType == TARGET_TYPE_MONSTER)
        GetMainScreenServices().MGSMonsterMessage(UINT32(target.iMonsterID),
                                                  GameTextOrEmpty(TEXT_RESISTED));
    else
        GetMainScreenServices().MGSCharacterMessage(target.iChar, GameTextOrEmpty(TEXT_RESISTED));
}

void PrintSpellKills(AttackReport* pReport)
{
    for (const KillEntry& kill : pReport->kills)
    {
        if (kill.iKind == INT32(KILL_ENTRY_CHARACTER))
        {
            if (IsMainScreenServicesRegistered())
                GetMainScreenServices().MGSCharacterMessage(
                    kill.iSlot, FormatToWideString(u"%s!", GameTextOrEmpty(TEXT_KILLED)).c_str());
        }
        else
        {
            // The buffer starts zeroed, so the name stays terminated even when it fills its field
            // in the entry, as long as that field is shorter than 47 characters.
            char16_t wzName[47] = {};
            std::memcpy(wzName, kill.wzName, sizeof(kill.wzName));
            PrintCombatMessageIn(PALETTE_MONSTER, FormatToWideString(u"%s %s!", wzName,
                                                                     GameTextOrEmpty(TEXT_KILLED)));
        }
    }
    // The entries are used up, so a second call on the same report does not announce the same
    // deaths again.
    pReport->kills.clear();
}

// ---- damage, healing, drains ------------------------------------------------------------
void DamageSpellTargets(SpellCast* pQueue)
{
    const AttackResult amount = SpellAmount(pQueue);
    // The roll sits inside the callback, so each target gets its own amount. The cap of 999900
    // leaves the wound practically unlimited, unlike the drain below, which caps it at the
    // target's hit points.
    ForPartyTargets(
        pQueue, [&](INT32 iSlot, PCRecord*)
        { WoundTarget(pQueue, CharTarget(iSlot), RollSpellAmount(&amount), PERMANENT * 100); });
    ForMonsterTargets(pQueue,
                      [&](MonsterInfoEntry* pMonster)
                      {
                          WoundTarget(pQueue, MonsterTarget(INT32(pMonster->uiMonsterID)),
                                      RollSpellAmount(&amount), PERMANENT * 100);
                      });
    if (!Detailed())
        ReportSpellDamage(pQueue);
}

namespace
{
// Finds the living member with the lowest percentage of hit points, not the lowest number: 30 of
// 40 is 75, 10 of 50 is 20, so the second wins. The comparison is strict, so a tie goes to the
// lower slot. Slot 0 is also the answer when nobody is below 100, so the result alone does not
// prove that anyone needs healing.
INT32 LowestHitPointShare()
{
    INT32 iBest = 0;
    UINT64 uiBestShare = 100;
    for (INT32 iSlot = 0; iSlot < PARTY_SLOTS; ++iSlot)
    {
        const PCRecord* pPC = OccupiedChar(iSlot);
        if (pPC == nullptr || pPC->uiWorstCondition >= COND_DEAD || pPC->uiHPMax == 0)
            continue;
        // Multiplied in 64 bits, so large hit point values do not overflow before the division.
        const UINT64 uiShare = UINT64(pPC->uiHP) * 100 / pPC->uiHPMax;
        if (uiShare < uiBestShare)
        {
            uiBestShare = uiShare;
            iBest = iSlot;
        }
    }
    return iBest;
}

// The same search over spell points. Members whose maximum is 0 or less are passed over, which
// also keeps the division valid, and a negative remainder counts as 0 percent.
INT32 LowestSpellPointShare()
{
    INT32 iBest = 0;
    UINT64 uiBestShare = 100;
    for (INT32 iSlot = 0; iSlot < PARTY_SLOTS; ++iSlot)
    {
        const PCRecord* pPC = OccupiedChar(iSlot);
        if (pPC == nullptr || pPC->uiWorstCondition >= COND_DEAD)
            continue;
        const INT32 iMax = TotalCharSPMax(pPC);
        if (iMax <= 0)
            continue;
        const UINT64 uiShare = UINT64(std::max(TotalCharSPLeft(pPC), 0)) * 100 / UINT64(iMax);
        if (uiShare < uiBestShare)
        {
            uiBestShare = uiShare;
            iBest = iSlot;
        }
    }
    return iBest;
}
} // namespace

void DamageAndDrainSpellTargets(SpellCast* pQueue)
{
    const AttackResult amount = SpellAmount(pQueue);
    UINT64 uiTotal = 0;
    ForPartyTargets(pQueue,
                    [&](INT32 iSlot, PCRecord* pPC) {
                        // The cap is the target's hit points before the wound, so only what was
                        // there to take adds to the total. A target with 12 left that is hit for
                        // 30 gives 12 to the drain.
                        uiTotal += WoundTarget(pQueue, CharTarget(iSlot), RollSpellAmount(&amount),
                                               pPC->uiHP);
                    });
    ForMonsterTargets(pQueue,
                      [&](MonsterInfoEntry* pMonster)
                      {
                          uiTotal +=
                              WoundTarget(pQueue, MonsterTarget(INT32(pMonster->uiMonsterID)),
                                          RollSpellAmount(&amount), pMonster->uiHP);
                      });
    if (!Detailed())
        ReportSpellDamage(pQueue);
    // The sum is kept in 64 bits over all targets and held to the 32-bit range here, as the heal
    // and restore calls below take 32-bit amounts.
    const UINT32 uiDrained = UINT32(std::min<UINT64>(uiTotal, 0xFFFFFFFFu));
    const Source& source = pQueue->source;
    if (source.iType == SOURCE_TYPE_CHAR)
    {
        if (pQueue->iSpell == SPELL_DRAIN_LIFE)
        {
            const INT32 iSlot = LowestHitPointShare();
            const PCRecord* pPC = OccupiedChar(iSlot);
            // The search can answer slot 0 without anyone being hurt, so the slot and the need are
            // tested again before healing. The healed member is the one worst off, who need not be
            // the caster.
            if (pPC != nullptr && pPC->uiHP < pPC->uiHPMax)
                HealCharacter(
                    iSlot,
                    UINT32(UINT64(uiDrained) * DRAIN_SHARE_NUMERATOR / DRAIN_SHARE_DENOMINATOR),
                    Detailed());
        }
        else if (pQueue->iSpell == SPELL_DRAIN_MIND)
        {
            const INT32 iSlot = LowestSpellPointShare();
            const PCRecord* pPC = OccupiedChar(iSlot);
            if (pPC != nullptr && TotalCharSPLeft(pPC) < TotalCharSPMax(pPC))
                RestoreCharSPSpread(iSlot, uiDrained);
        }
    }
    else if (source.iType == SOURCE_TYPE_MONSTER)
    {
        // The caster may have vanished since the cast left. The wounds and their report are
        // already done by then; only the return of the drained points is dropped.
        MonsterInfoEntry* pCaster = SpellMonster(source.iMonsterID);
        if (pCaster == nullptr)
        {
            srAssertFail("pMonsterInfo", __FILE__, __LINE__, nullptr);
            return;
        }
        if (pQueue->iSpell == SPELL_DRAIN_LIFE)
            HealMonster(pCaster,
                        UINT32(UINT64(uiDrained) * DRAIN_SHARE_NUMERATOR / DRAIN_SHARE_DENOMINATOR),
                        Detailed());
        else if (pQueue->iSpell == SPELL_DRAIN_MIND)
            pCaster->iSpellPowerBonus += INT32(uiDrained / 2);
    }
}

void DrainSpellTargetsHitPoints(SpellCast* pQueue)
{
    const AttackResult amount = SpellAmount(pQueue);
    UINT32 uiCount = 0;
    UINT64 uiTotal = 0;
    ForPartyTargets(pQueue,
                    [&](INT32 iSlot, PCRecord*)
                    {
                        const Target target = CharTarget(iSlot);
                        // Members are drained with the bare dice through their own drain call,
                        // while monsters below take an ordinary wound with the full spell roll. A
                        // negative dice result becomes 0 and then counts as resisted.
                        UINT32 a = UINT32(std::max(RollDice(&amount.Amount), 0));
                        ReduceByResistance(&a, &target, Kind(pQueue), amount.iPower);
                        if (a == 0)
                        {
                            ShowSpellResisted(target);
                            return;
                        }
                        DrainCharHitPoints(iSlot, a, Detailed());
                        ++uiCount;
                        uiTotal += a;
                    });
    ForMonsterTargets(pQueue,
                      [&](MonsterInfoEntry* pMonster)
                      {
                          const UINT32 a =
                              WoundTarget(pQueue, MonsterTarget(INT32(pMonster->uiMonsterID)),
                                          RollSpellAmount(&amount), PERMANENT * 100);
                          if (a > 0)
                          {
                              ++uiCount;
                              uiTotal += a;
                          }
                      });
    // Leaving when nobody was drained also protects the average below from a division by zero.
    if (Detailed() || uiCount == 0)
        return;
    // The wording follows the number of targets, the figures follow those drained. With three
    // targets, one of them resisting and the others losing 10 and 15, the text gets 2 and 12.
    if (TargetCount(pQueue) == 1)
        AppendSpellText(pQueue, FormatToWideString(GameTextOrEmpty(TEXT_DRAIN_ONE), long(uiTotal)));
    else
        AppendSpellText(pQueue, FormatToWideString(GameTextOrEmpty(TEXT_DRAIN_SEVERAL),
                                                   long(uiCount), long(uiTotal / uiCount)));
    pQueue->results.fAffected = 1;
    // The monster wounds left their kills in the report, and they are printed after the drain
    // line. ReportSpellDamage is not used here, so the same loss is not told twice.
    PrintKills(pQueue);
}

namespace
{
// Collects what one healing or resting pass gave back. The name is overwritten by each target and
// is meaningful only while the count is 1, the one case in which PrintRestoreTally uses it.
struct Tally
{
    UINT32 uiCount = 0;
    UINT64 uiTotal = 0;
    WideString lastName;
    bool fLastIsChar = true;
};

// Builds the summary for healing and resting from the same counts; the caller passes the four
// texts. It does nothing with detailed messages, where the targets were told one by one, or when
// nobody gained anything.
void PrintRestoreTally(SpellCast* pQueue, const Tally& tally, UINT32 uiOneOne, UINT32 uiOne,
                       UINT32 uiSeveralOne, UINT32 uiSeveral, bool fAverageForSeveral)
{
    if (Detailed() || tally.uiCount == 0)
        return;
    pQueue->results.fAffected = 1;
    WideString text;
    if (tally.uiCount == 1)
    {
        // The wording for a single point has no number in it. A monster that regains one stamina
        // point does not use it and gets the numbered text with a 1 instead.
        const bool fOne =
            tally.uiTotal == 1 && (tally.fLastIsChar || uiOneOne != TEXT_RESTED_ONE_ONE);
        text = fOne ? FormatToWideString(GameTextOrEmpty(uiOneOne), tally.lastName.c_str())
                    : FormatToWideString(GameTextOrEmpty(uiOne), tally.lastName.c_str(),
                                         long(tally.uiTotal));
    }
    else
    {
        // Healing shows the average and resting the sum: two targets that gain 10 and 15 show 12
        // when healed and 25 when rested. The division is sound because the count is at least 2
        // here.
        const UINT64 uiShown = fAverageForSeveral ? tally.uiTotal / tally.uiCount : tally.uiTotal;
        text = uiShown == 1 ? FormatToWideString(GameTextOrEmpty(uiSeveralOne), long(tally.uiCount))
                            : FormatToWideString(GameTextOrEmpty(uiSeveral), long(tally.uiCount),
                                                 long(uiShown));
    }
    AppendSpellText(pQueue, text, true);
}
} // namespace

// Returns true when no target is left below its maximum. Targets that were full from the start do
// not change the answer, and a cast without targets returns true as well.
bool HealSpellTargets(SpellCast* pQueue)
{
    const AttackResult amount = SpellAmount(pQueue);
    bool fAllFull = true;
    Tally tally;
    ForPartyTargets(pQueue,
                    [&](INT32 iSlot, PCRecord* pPC)
                    {
                        if (pPC->uiHP >= pPC->uiHPMax)
                            return;
                        // Held to the missing points, so the tally reports what was really gained:
                        // a roll of 20 with 8 missing counts as 8. The subtraction cannot wrap,
                        // since full targets have left above.
                        const UINT32 h =
                            std::min(RollSpellAmount(&amount), pPC->uiHPMax - pPC->uiHP);
                        HealCharacter(iSlot, h, Detailed());
                        // The hit points are read again after the heal, so this line has to stay
                        // below it.
                        fAllFull = fAllFull && pPC->uiHP >= pPC->uiHPMax;
                        ++tally.uiCount;
                        tally.uiTotal += h;
                        tally.lastName = CharName(pPC);
                        tally.fLastIsChar = true;
                    });
    ForMonsterTargets(
        pQueue,
        [&](MonsterInfoEntry* pMonster)
        {
            if (pMonster->uiHP >= pMonster->uiHPMax)
                return;
            const UINT32 h = std::min(RollSpellAmount(&amount), pMonster->uiHPMax - pMonster->uiHP);
            HealMonster(pMonster, h, Detailed());
            fAllFull = fAllFull && pMonster->uiHP >= pMonster->uiHPMax;
            ++tally.uiCount;
            tally.uiTotal += h;
            tally.lastName = MonsterName(pMonster, MonsterDBFromInfo(pMonster), false);
            tally.fLastIsChar = false;
        });
    PrintRestoreTally(pQueue, tally, TEXT_HEALED_ONE_ONE, TEXT_HEALED_ONE, TEXT_HEALED_SEVERAL_ONE,
                      TEXT_HEALED_SEVERAL, true);
    return fAllFull;
}

// Works like the healing pass, with one difference: a roll of 0 is not tallied, yet the target
// still counts as not full and makes the result false.
bool RestoreSpellTargetsStamina(SpellCast* pQueue)
{
    const AttackResult amount = SpellAmount(pQueue);
    bool fAllFull = true;
    Tally tally;
    ForPartyTargets(pQueue,
                    [&](INT32 iSlot, PCRecord* pPC)
                    {
                        if (pPC->uiStamina >= pPC->uiStaminaMax)
                            return;
                        const UINT32 s = RollSpellAmount(&amount);
                        if (s > 0)
                        {
                            const UINT32 uiGiven = std::min(s, pPC->uiStaminaMax - pPC->uiStamina);
                            RestoreCharStamina(iSlot, uiGiven, Detailed());
                            ++tally.uiCount;
                            tally.uiTotal += uiGiven;
                            tally.lastName = CharName(pPC);
                            tally.fLastIsChar = true;
                        }
                        fAllFull = fAllFull && pPC->uiStamina >= pPC->uiStaminaMax;
                    });
    ForMonsterTargets(pQueue,
                      [&](MonsterInfoEntry* pMonster)
                      {
                          if (pMonster->uiStamina >= pMonster->uiStaminaMax)
                              return;
                          const UINT32 s = RollSpellAmount(&amount);
                          if (s > 0)
                          {
                              const UINT32 uiGiven =
                                  std::min(s, pMonster->uiStaminaMax - pMonster->uiStamina);
                              RestoreMonsterStamina(pMonster, uiGiven, true);
                              ++tally.uiCount;
                              tally.uiTotal += uiGiven;
                              tally.lastName =
                                  MonsterName(pMonster, MonsterDBFromInfo(pMonster), false);
                              tally.fLastIsChar = false;
                          }
                          fAllFull = fAllFull && pMonster->uiStamina >= pMonster->uiStaminaMax;
                      });
    PrintRestoreTally(pQueue, tally, TEXT_RESTED_ONE_ONE, TEXT_RESTED_ONE, TEXT_RESTED_SEVERAL_ONE,
                      TEXT_RESTED_SEVERAL, false);
    return fAllFull;
}

// Takes stamina without a resistance step and passes no report, so nothing is tallied or summed up
// here. Targets already at 0 are left out before the roll.
void DrainSpellTargetsStamina(SpellCast* pQueue)
{
    const AttackResult amount = SpellAmount(pQueue);
    ForPartyTargets(pQueue,
                    [&](INT32 iSlot, PCRecord* pPC)
                    {
                        if (pPC->uiStamina > 0)
                            FatigueCharacter(iSlot, RollSpellAmount(&amount), false, nullptr);
                    });
    ForMonsterTargets(pQueue,
                      [&](MonsterInfoEntry* pMonster)
                      {
                          if (pMonster->uiStamina > 0)
                              FatigueMonster(pMonster, RollSpellAmount(&amount), nullptr);
                      });
}

// Appends the summary in a fixed order: damage, then conditions by number, then kills. It relies
// on the wounds having been made with the cast's report, which happens only without detailed
// messages.
void ReportSpellDamage(SpellCast* pQueue)
{
    if (Detailed())
        return;
    const AttackReport& report = pQueue->report;
    if (report.uiHits > 0)
    {
        // One target shows the plain damage, several show the hits and the average: 40 damage over
        // 3 hits gives 3 and 13. The surrounding test keeps the divisor above 0.
        if (TargetCount(pQueue) == 1)
            AppendSpellText(pQueue, FormatToWideString(GameTextOrEmpty(TEXT_DAMAGE_ONE),
                                                       long(report.uiDamage)));
        else
            AppendSpellText(pQueue, FormatToWideString(GameTextOrEmpty(TEXT_DAMAGE_HITS),
                                                       long(report.uiHits),
                                                       long(report.uiDamage / report.uiHits)));
        pQueue->results.fAffected = 1;
    }
    // The bound is inclusive, so the report's count array must hold at least 18 entries.
    for (UINT32 c = 0; c <= COND_UNCONSCIOUS; ++c)
    {
        const UINT32 n = report.uiConditionCount[c];
        if (n > 0)
            AppendSpellText(pQueue, FormatToWideString(
                                        u"%ld %s", long(n),
                                        GameTextOrEmpty(ConditionTextNumber(c, n == 1 ? 1 : 2))));
    }
    PrintKills(pQueue);
}

// ---- conditions -------------------------------------------------------------------------
namespace
{
// Quickness wears down a slowing first: what is left of the duration.
UINT32 AfterQuickness(const Target& target, UINT32 uiDuration)
{
    UINT32 uiQuick = 0;
    if (target.iType == TARGET_TYPE_CHAR)
    {
        const PCRecord* pPC = OccupiedChar(target.iChar);
        uiQuick = pPC != nullptr ? pPC->Enchantment[ENCHANT_QUICKNESS].uiDuration : 0;
        if (uiQuick != 0)
            ReduceCharEnchantment(target.iChar, ENCHANT_QUICKNESS, uiDuration);
    }
    else if (const MonsterInfoEntry* pMonster = SpellMonster(target.iMonsterID))
    {
        uiQuick = pMonster->Enchantment[ENCHANT_QUICKNESS].uiDuration;
        if (uiQuick != 0)
            ReduceMonsterEnchantment(pMonster->uiMonsterID, ENCHANT_QUICKNESS, uiDuration);
    }
    return uiDuration > uiQuick ? uiDuration - uiQuick : 0;
}

// One target's roll; true when the first condition took hold.
bool InflictOn(SpellCast* pQueue, const Target& target, UINT32 c, UINT32 uiStrength)
{
    const AttackResult amount = SpellAmount(pQueue);
    UINT32 d = CalcSpellDuration(&amount);
    if (pQueue->iSpell == SPELL_SLOW)
    {
        d = AfterQuickness(target, d);
        // Quickness used up the whole slowing, so no condition is inflicted and the target is not
        // counted.
        if (d == 0)
            return false;
    }
    // InflictCondition returns true when the target resisted, the reverse of what InflictOn
    // returns.
    const bool fResisted =
        InflictCondition(&pQueue->source, &target, c, Kind(pQueue), amount.iPower, uiStrength, d,
                         Detailed(), Detailed(), false);
    if (fResisted)
        return false;
    // Some spells add a second effect once the first has taken hold, at half power and half
    // duration (7 becomes 3). Terror makes a party member unconscious, while terror and scare put
    // the same condition on a monster again. Whether this second one holds does not change the
    // return value.
    const INT32 iHalfPower = amount.iPower / 2;
    if (pQueue->iSpell == SPELL_TERROR && target.iType == TARGET_TYPE_CHAR)
        InflictCondition(&pQueue->source, &target, COND_UNCONSCIOUS, Kind(pQueue), iHalfPower, 0,
                         d / 2, false, Detailed(), false);
    else if ((pQueue->iSpell == SPELL_TERROR || pQueue->iSpell == SPELL_SCARE) &&
             target.iType == TARGET_TYPE_MONSTER)
        InflictCondition(&pQueue->source, &target, c, Kind(pQueue), iHalfPower, uiStrength, d / 2,
                         false, Detailed(), false);
    return true;
}
} // namespace

void InflictSpellCondition(SpellCast* pQueue, UINT32 uiCondition, UINT32 uiChance,
                           UINT32 uiStrength)
{
    UINT32 uiCount = 0;
    ForPartyTargets(pQueue,
                    [&](INT32 iSlot, PCRecord*)
                    {
                        // The chance is rolled first, so a target that escapes it never reaches
                        // the resistance check and loses no quickness to a slowing. A chance of
                        // 100 passes every roll from 0 to 99.
                        if (Random(100) < uiChance &&
                            InflictOn(pQueue, CharTarget(iSlot), uiCondition, uiStrength))
                            ++uiCount;
                    });
    ForMonsterTargets(pQueue,
                      [&](MonsterInfoEntry* pMonster)
                      {
                          if (Random(100) < uiChance &&
                              InflictOn(pQueue, MonsterTarget(INT32(pMonster->uiMonsterID)),
                                        uiCondition, uiStrength))
                              ++uiCount;
                      });
    if (Detailed() || uiCount == 0)
        return;
    WideString text;
    const WideString name = NameOfTarget(pQueue);
    // A lone target is named; otherwise the count is shown, in the singular form for 1. An empty
    // name, for a target that can no longer be found, also falls back to the count.
    if (TargetCount(pQueue) == 1 && !name.empty())
        text = FormatToWideString(u"%s %s", name.c_str(),
                                  GameTextOrEmpty(ConditionTextNumber(uiCondition, 1)));
    else
        text = FormatToWideString(
            u"%ld %s", long(uiCount),
            GameTextOrEmpty(ConditionTextNumber(uiCondition, uiCount == 1 ? 1 : 2)));
    AppendSpellText(pQueue, text);
    pQueue->results.fAffected = 1;
}

// The alternate is a fallback, not an addition: it is applied only to targets that resisted the
// first condition. A target that escapes the chance roll gets neither.
void InflictConditionOrAlternate(SpellCast* pQueue, UINT32 uiCondition, UINT32 uiAlternate,
                                 UINT32 uiChance, UINT32 uiStrength, UINT32 uiAltStrength)
{
    const AttackResult amount = SpellAmount(pQueue);
    auto one = [&](const Target& target)
    {
        if (Random(100) >= uiChance)
            return;
        // Worked out once per target and used for both conditions, so the alternate lasts as long
        // as the resisted one would have.
        const UINT32 d = CalcSpellDuration(&amount);
        if (!InflictCondition(&pQueue->source, &target, uiCondition, Kind(pQueue), amount.iPower,
                              uiStrength, d, false, true, false))
            return;
        // A character is passed along as the cause only when a party member struck a monster; in
        // other cases it is -1.
        const INT32 iSourceChar =
            target.iType == TARGET_TYPE_MONSTER && pQueue->source.iType == SOURCE_TYPE_CHAR
                ? pQueue->source.iChar
                : -1;
        ApplyCondition(&target, uiAlternate, Kind(pQueue), amount.iPower, uiAltStrength, d,
                       iSourceChar, false, true);
    };
    ForPartyTargets(pQueue, [&](INT32 iSlot, PCRecord*) { one(CharTarget(iSlot)); });
    ForMonsterTargets(pQueue, [&](MonsterInfoEntry* pMonster)
                      { one(MonsterTarget(INT32(pMonster->uiMonsterID))); });
}

namespace
{
// Sets what a raised member comes back with: a quarter of the sum of two attributes, as a
// percentage of the maximum. Attributes of 60 and 40 give 25 percent, so 80 maximum hit points
// become 20. The floor of 1 keeps a weak member from returning with nothing.
void RaiseFromDead(INT32 iSlot, PCRecord* pPC)
{
    const UINT32 g =
        (AttributeCurrent(pPC, RAISE_ATTRIBUTE_A) + AttributeCurrent(pPC, RAISE_ATTRIBUTE_B)) / 4;
    pPC->uiHP = std::max<UINT32>(UINT32(UINT64(pPC->uiHPMax) * g / 100), 1);
    pPC->uiStamina = std::max<UINT32>(UINT32(UINT64(pPC->uiStaminaMax) * g / 100), 1);
    (void)iSlot;
    // Its raise line has no quote kind of its own: the roll is still drawn.
    (void)Random(100);
}

// Percentage for removing a condition outright. Level 4 gives 60, and from level 7 (105) it cannot
// fail. Death, draining and forced cures succeed at any level.
UINT32 CureChance(UINT32 c, bool fForce, INT32 iPowerLevel)
{
    if (c == COND_DEAD || c == COND_DRAINED || fForce)
        return 100;
    return UINT32(std::max(iPowerLevel, 0)) * CURE_CHANCE_PER_LEVEL;
}
} // namespace

// Returns true when no target still has the condition afterwards, which includes targets that
// never had it. A number outside the condition table also returns true, before it can index the
// condition arrays.
bool CureSpellCondition(SpellCast* pQueue, UINT32 c, bool fForce)
{
    if (c >= CONDITION_COUNT)
        return true;
    const AttackResult amount = SpellAmount(pQueue);
    // The strength of the cure is the square of the power level, raised by the bonus percentage.
    // Level 5 gives 25 before the bonus, so a condition with 40 left keeps 15 and one with 20 left
    // ends.
    UINT32 v = UINT32(std::max(amount.iPowerLevel, 0)) * UINT32(std::max(amount.iPowerLevel, 0));
    AddPercent(&v, UINT32(std::max(amount.iBonusPercent, 0)));
    bool fAll = true;
    UINT32 uiLessened = 0;
    ForPartyTargets(
        pQueue,
        [&](INT32 iSlot, PCRecord* pPC)
        {
            const UINT32 e = pPC->uiCondition[c];
            if (e == 0)
                return;
            // Timed conditions are worn down without a roll. Lasting ones, death and forced cures
            // go to the all-or-nothing roll below, because subtracting from 9999 would turn a
            // lasting condition into a timed one.
            if (e != PERMANENT && !fForce && c != COND_DEAD)
            {
                ReduceCharCondition(iSlot, c, v);
                pQueue->results.fAffected = 1;
                // Read again after the reduction to tell a condition that has ended from one that
                // is only weaker; the second keeps the whole cure from counting as complete.
                if (pPC->uiCondition[c] != 0)
                {
                    fAll = false;
                    ++uiLessened;
                    if (Detailed() && IsMainScreenServicesRegistered())
                        GetMainScreenServices().MGSCharacterMessage(
                            iSlot, FormatToWideString(GameTextOrEmpty(TEXT_LESSENED),
                                                      GameTextOrEmpty(ConditionTextNumber(c, 3)))
                                       .c_str());
                }
                else
                    pQueue->results.fReported = 1;
                return;
            }
            if (Random(100) >= CureChance(c, fForce, amount.iPowerLevel))
            {
                fAll = false;
                return;
            }
            RemoveCharCondition(iSlot, c, true);
            pQueue->results.fAffected = 1;
            pQueue->results.fReported = 1;
            // The raise comes after death has been removed, so the hit points and stamina it
            // writes are the last word.
            if (c == COND_DEAD)
                RaiseFromDead(iSlot, pPC);
        });
    ForMonsterTargets(pQueue,
                      [&](MonsterInfoEntry* pMonster)
                      {
                          const UINT32 e = pMonster->uiCondition[c];
                          if (e == 0)
                              return;
                          // Unlike for party members, a cure strong enough to cover what is left
                          // removes the condition with certainty. The roll is for lasting or
                          // forced cases where the strength falls short.
                          if (e == PERMANENT || v >= e || fForce)
                          {
                              const UINT32 uiChance =
                                  v >= e ? 100 : CureChance(c, fForce, amount.iPowerLevel);
                              if (Random(100) < uiChance)
                              {
                                  RemoveMonsterCondition(pMonster->uiMonsterID, c);
                                  pQueue->results.fAffected = 1;
                              }
                              else
                                  fAll = false;
                              return;
                          }
                          // Only reached with v below e, so the unsigned subtraction cannot wrap
                          // and something always remains.
                          pMonster->uiCondition[c] = e - v;
                          pQueue->results.fAffected = 1;
                          fAll = false;
                          ++uiLessened;
                      });
    if (!Detailed() && uiLessened > 0)
    {
        const WideString conditionName(GameTextOrEmpty(ConditionTextNumber(c, 3)));
        // A single lessened target is told at the place the cast was aimed at, by the cast's own
        // target and not by the list. Several, or a cast aimed at something else, go to the combat
        // line as a count.
        if (uiLessened == 1 && pQueue->target.iType == TARGET_TYPE_CHAR &&
            IsMainScreenServicesRegistered())
            GetMainScreenServices().MGSCharacterMessage(
                pQueue->target.iChar,
                FormatToWideString(GameTextOrEmpty(TEXT_LESSENED), conditionName.c_str()).c_str());
        else if (uiLessened == 1 && pQueue->target.iType == TARGET_TYPE_MONSTER &&
                 IsMainScreenServicesRegistered())
            GetMainScreenServices().MGSMonsterMessage(
                UINT32(pQueue->target.iMonsterID),
                FormatToWideString(GameTextOrEmpty(TEXT_LESSENED), conditionName.c_str()).c_str());
        else
            AppendSpellText(pQueue, FormatToWideString(GameTextOrEmpty(TEXT_LESSENED_SEVERAL),
                                                       long(uiLessened), conditionName.c_str()));
        pQueue->results.fReported = 1;
    }
    return fAll;
}

// Each target rolls for itself, so one cast can wound some targets and put different conditions on
// others.
void ChaosSpellTargets(SpellCast* pQueue)
{
    const AttackResult amount = SpellAmount(pQueue);
    auto one = [&](const Target& target)
    {
        const UINT32 d = CalcSpellDuration(&amount);
        UINT32 r = Random(100);
        if (r > CHAOS_DAMAGE_ABOVE)
        {
            WoundTarget(pQueue, target, RollSpellAmount(&amount), PERMANENT * 100);
            return;
        }
        // Walks the table and takes each weight off the roll until one is larger than what is
        // left. A roll of 12 passes condition 4 (weight 10), leaves 2 and stops at condition 6. A
        // roll of 49 is worn down to 0 and stops at the last weight, condition 18.
        for (UINT32 c = 0; c < CONDITION_COUNT; ++c)
        {
            const UINT32 w = CHAOS_WEIGHTS[c];
            if (w == 0)
                continue;
            if (w > r)
            {
                // False means the condition took hold, and only then is it counted for the
                // summary. The bound keeps condition numbers the report has no counter for from
                // writing past its array.
                if (!InflictCondition(&pQueue->source, &target, c, Kind(pQueue), amount.iPower, 0,
                                      d, Detailed(), Detailed(), false) &&
                    c < REPORT_CONDITION_COUNT)
                    ++pQueue->report.uiConditionCount[c];
                return;
            }
            r -= w;
        }
    };
    ForPartyTargets(pQueue, [&](INT32 iSlot, PCRecord*) { one(CharTarget(iSlot)); });
    ForMonsterTargets(pQueue, [&](MonsterInfoEntry* pMonster)
                      { one(MonsterTarget(INT32(pMonster->uiMonsterID))); });
    if (!Detailed())
        ReportSpellDamage(pQueue);
}

void RandomCharSpellEffect(SpellCast* pQueue)
{
    if (pQueue->target.iType != TARGET_TYPE_CHAR)
    {
        srAssertFail("(pQueue->Target.iType == TARGET_TYPE_CHAR)", __FILE__, __LINE__, nullptr);
        return;
    }
    // One roll decides for the whole cast: 40 in 100 inflict condition 4, 40 restore stamina, 10
    // inflict condition 15, 5 inflict condition 9 and 5 give enchantment 6. The chosen effect then
    // works on the cast's target lists, so the member aimed at has to be in them.
    const UINT32 r = Random(100);
    if (r < 40)
        InflictSpellCondition(pQueue, 4, 100, 0);
    else if (r < 80)
        RestoreSpellTargetsStamina(pQueue);
    else if (r < 90)
        InflictSpellCondition(pQueue, 15, 100, 0);
    else if (r < 95)
        InflictSpellCondition(pQueue, 9, 100, 0);
    else
        EnchantSpellTargets(pQueue, 6);
}

// Makes an existing poison worse by building on what the target already has. The old duration and
// strength are read first, because the new values are derived from them before the condition is
// inflicted again.
void StrengthenPoison(SpellCast* pQueue)
{
    INT32 iStrength = 0;
    const UINT32 t = GetTargetCondition(pQueue, COND_POISONED, &iStrength);
    AttackResult amount = SpellAmount(pQueue);
    const UINT32 uiLevel = UINT32(std::max(amount.iPowerLevel, 0));
    // The new base is at least one more than the present duration: with 20 left at level 9 it
    // falls between 21 and 29.
    amount.iDurationBase = INT32(Random(uiLevel) + t + 1);
    // Written back because InflictOn reads the amount from the cast, not from this copy. The
    // raised base stays in the cast afterwards.
    std::memcpy(pQueue->amount, &amount, AMOUNT_BLOCK_SIZE);
    // The strength also grows by at least 1. At level 9 the added roll is 0 to 2, so an old
    // strength of 4 becomes 5 to 7; a negative old strength counts as 0.
    InflictSpellCondition(pQueue, COND_POISONED, 100,
                          Random(uiLevel / 3) + UINT32(std::max(iStrength, 0)) + 1);
}
