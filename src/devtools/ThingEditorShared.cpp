/*
 * Works out a monster record's rating, experience points and encounter levels from its database
 * fields. RateMonster gathers partial scores for hit points, protection, attacks, spells and group
 * attack, then joins them into a defence and an offence figure whose product yields the XP.
 * RecalculateMonsterXP does this for a whole table through CalculateMonsterXP and stores the
 * results. CalculateMonsterLevels reads those stored values, for a record and for its chums, so it
 * has to run after the XP of the whole table is up to date.
 */
#include "devtools/ThingEditorShared.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "devtools/DevReportFile.h"
#include "game/UtilityFunctions.h"
#include "objects/SpellTable.h"
#include "platform/DebugOutput.h"
#include "sr/srAssert.h"

namespace
{
constexpr INT32 kRatingSpecialWeights[16] = {10, 15, 3,  12, 6, 20, 15, 10,
                                             6,  20, 20, 25, 9, 9,  3,  12};
constexpr INT32 kRatingSpellSlotWeights[10] = {5, 5, 5, 10, 10, 10, 10, 15, 15, 15};
constexpr INT32 kRatingGroupAttackPowers[32] = {0,  9,  9,  12, 6,  12, 15, 6,  13, 10, 15,
                                                20, 12, 3,  3,  6,  6,  15, 15, 9,  12, 12,
                                                15, 15, 15, 15, 15, 15, 15, 15, 10, 15};
// Byte offset in the record where the XP from before a recalculation is kept. It is not a multiple
// of four, so the value is copied with memcpy and not reached through a UINT32 pointer.
constexpr UINT32 kRatingPreviousXPOffset = 587;
constexpr UINT32 kRatingActionCastSpells = 2;
constexpr UINT32 kRatingActionGroupAttack = 3;
constexpr INT32 kRatingTypeGiant = 3;
constexpr INT32 kRatingTypeResistant = 22;
constexpr INT32 kRatingTypeLessResistant = 17;
constexpr INT32 kRatingProtectionCap = 94;
constexpr INT32 kRatingProtectionFloor = 95;
constexpr INT32 kRatingBonusFloor = -49;
constexpr INT32 kRatingBonusLowest = -50;
constexpr INT32 kRatingMinSpellMultiple = 1;
constexpr INT32 kRatingMaxSpellMultiple = 7;
constexpr double kRatingMoveRateLimit = 1.0e6;

// The average of the dice (base + count .. base + count x sides).
double DiceMiddle(const Dice& dice)
{
    // A bonus of 2 with 3 dice of 6 sides runs from 5 to 20, so the middle is 12.5.
    const double dMin = double(dice.sBonus) + dice.ubNumber;
    const double dMax = double(dice.sBonus) + double(dice.ubNumber) * dice.ubSides;
    return (dMin + dMax) * 0.5;
}

INT32 RateHitPoints(const MonsterDBRecord& r)
{
    // Adding 0.5 before cutting rounds a positive middle to the nearest whole number: 12.5 becomes
    // 13.
    INT64 llHP = static_cast<INT64>(std::trunc(DiceMiddle(r.HitPoints) + 0.5));
    if (r.bHPRegen > 0)
        llHP += 5 * r.bHPRegen;
    const INT32 iAbsorb = r.ubDamageAbsorption;
    if (iAbsorb != 0)
    {
        if (iAbsorb > 100)
            srAssertFail("pMonsterDB->ubDamageAbsorption <= 100", "ThingEditorShared", __LINE__,
                         nullptr);
        // Absorption of 50 gives a divisor of 67 and turns 200 hit points into 298. The limit of
        // 100 keeps the divisor at 34 or more should the code run on after the assertion; 150
        // would make it zero.
        const INT32 iDivisor = 100 - (2 * std::min(iAbsorb, 100)) / 3;
        llHP = llHP * 100 / iDivisor;
    }
    return static_cast<INT32>(llHP);
}

INT32 RateArmour(const MonsterDBRecord& r)
{
    INT64 llSum = 0;
    for (UINT32 i = 0; i < 7; ++i)
    {
        const INT32 iPercent = r.ubLocationChance[i];
        // The lower, that is better, of the natural and the local value counts, and 10 or more
        // adds nothing. With AC 4 everywhere and chances that add up to 100, the sum is 1500 and
        // the result 15.
        const INT32 g = std::min<INT32>(r.bNaturalAC, r.bLocationAC[i]);
        if (iPercent != 0 && g < 10)
            llSum += static_cast<INT64>(std::trunc((10 - g) * iPercent * 2.5));
    }
    return static_cast<INT32>(llSum / 100);
}

INT32 RateResistance(const MonsterDBRecord& r)
{
    INT32 iSum = 0;
    for (UINT8 ubValue : r.ubResistance)
        iSum += ubValue;
    // An average of 60 becomes 75 for type 22 and 70 for type 17.
    INT32 iRes = iSum / 6;
    if (r.ubType == kRatingTypeResistant)
        iRes += iRes / 4;
    else if (r.ubType == kRatingTypeLessResistant)
        iRes += iRes / 6;
    return iRes;
}

// Running sums for the close or the ranged attacks; the count turns them into averages at the end.
struct RatingSide
{
    INT64 llDamage = 0;
    INT64 llSpecial = 0;
    INT32 iCount = 0;
};

void RateAttacks(const MonsterDBRecord& r, MonsterRating& rating)
{
    RatingSide close, ranged;
    for (const MonsterAttack& attack : r.Attack)
    {
        if (!attack.fHasAttack)
            continue;
        const INT32 iRange = attack.ubExtraRange;
        const bool fGiantClose = r.ubType == kRatingTypeGiant && iRange == 0;
        // Only the part of the hit chance above 50 counts, with a floor of 5 so that a poor attack
        // still rates. A base of 70 with 2 swings and 1 attack per round gives 20 x 2 x 2 = 80.
        INT64 a = std::max<INT32>(INT32(attack.ubBaseToHit) - 50, 5);
        if (fGiantClose)
            a += 10;
        a = a * r.ubSwingsPerAttack * (INT64(r.ubAttacksPerRound) + 1);
        INT64 llDamage = static_cast<INT64>(std::trunc(DiceMiddle(attack.Damage) * double(a)));
        // The doubling covers damage alone; the special score gains only from the 10 added above.
        if (fGiantClose)
            llDamage *= 2;
        INT64 llSpecial = 0;
        for (UINT32 s = 0; s < 16; ++s)
            llSpecial += INT64(attack.ubSpecialAttack[s]) * kRatingSpecialWeights[s] * a;
        // Each step of range adds a fifth: 1000 at range 3 becomes 1600.
        if (iRange > 0)
        {
            llDamage += llDamage * 20 * iRange / 100;
            llSpecial += llSpecial * 20 * iRange / 100;
        }
        // Range 1 gets the range bonus above but still counts as a close attack.
        RatingSide& side = iRange >= 2 ? ranged : close;
        side.llDamage += llDamage;
        // Specials are scaled down here, attack by attack, while damage stays large until
        // RateMonster takes its square root.
        side.llSpecial += llSpecial / 1000;
        ++side.iCount;
    }
    // Being an average, the score of a side drops when a weak attack is added to a strong one. A
    // side without attacks rates 0.
    auto average = [](INT64 llSum, INT32 iCount) -> INT32
    { return iCount == 0 ? 0 : static_cast<INT32>(llSum / iCount); };
    rating.iCloseDamage = average(close.llDamage, close.iCount);
    rating.iRangedDamage = average(ranged.llDamage, ranged.iCount);
    rating.iCloseSpecial = average(close.llSpecial, close.iCount);
    rating.iRangedSpecial = average(ranged.llSpecial, ranged.iCount);
}

INT32 RateSpells(const MonsterDBRecord& r)
{
    if (!MonsterCastsSpells(r))
        return 0;
    INT64 llSum = 0;
    for (UINT32 k = 0; k < 10; ++k)
    {
        const SpellTableRecord* pSpell =
            r.ubSpells[k] != 0 ? SpellTableEntry(r.ubSpells[k]) : nullptr;
        // A spell the table does not know, or one without a power step,
        // adds nothing (the multiple would divide by zero).
        if (pSpell == nullptr || pSpell->iSPCost == 0)
            continue;
        const INT64 iStep = pSpell->iSPCost;
        // The multiple is how many whole power steps the monster can pay for, from 1 to 7. Power
        // 25 with a step of 4 gives 6, and in the fourth slot (weight 10) 6 x 4 x 10 = 240, or 300
        // with the quarter added below.
        const INT64 c = std::clamp<INT64>(INT64(r.iSpellPower) / iStep, kRatingMinSpellMultiple,
                                          kRatingMaxSpellMultiple);
        INT64 llValue = c * iStep * kRatingSpellSlotWeights[k];
        if (pSpell->fList3 != 0 && (r.ubType == 4 || r.ubType == 5 || r.ubType == 13))
            llValue += llValue / 4;
        llSum += llValue;
    }
    // The divisor stays 10 however many slots are filled, so empty slots pull the result down.
    return static_cast<INT32>(llSum / 10);
}

INT32 RateGroupAttack(const MonsterDBRecord& r)
{
    // The upper limit matches the length of the power table and guards the index below.
    if (!MonsterHasGroupAttack(r) || r.ubGroupAttack == 0 || r.ubGroupAttack >= 32)
        return 0;
    // A quicker recycle rates higher: a power of 20 yields 80 at recycle 0, 40 at 1 and 20 from 3
    // upwards.
    return kRatingGroupAttackPowers[r.ubGroupAttack] * 4 /
           std::min<INT32>(INT32(r.ubGroupAttackRecycle) + 1, 4);
}

INT32 BonusPercent(const MonsterDBRecord& r)
{
    INT32 iAttributes = 0;
    for (UINT8 ubValue : r.ubAttributes)
        iAttributes += ubValue;
    // A movement rate from a damaged record (not a number, or far beyond
    // any speed) counts as the plain rate of 1.
    double dRate = r.flCombatMoveRate;
    // Written as a negated range because comparisons with NaN are false; testing for values
    // outside the range would let NaN through.
    if (!(dRate > -kRatingMoveRateLimit && dRate < kRatingMoveRateLimit))
        dRate = 1.0;
    INT32 iBonus = static_cast<INT32>(std::trunc((dRate - 1.0) * 10.0));
    if (r.ubCamouflage != 0)
        iBonus += 2 * r.ubCamouflage;
    // Attributes adding up to 250 are neutral. A sum of 300 gives (60 - 50) / 2 = 5, and a move
    // rate of 1.5 adds another 5.
    iBonus += (iAttributes / 5 - 50) / 2;
    return iBonus;
}
} // namespace

bool MonsterCastsSpells(const MonsterDBRecord& record)
{
    return record.ubActionChance[kRatingActionCastSpells] != 0;
}

bool MonsterHasGroupAttack(const MonsterDBRecord& record)
{
    return record.ubActionChance[kRatingActionGroupAttack] != 0;
}

UINT32 MonsterPreviousXP(const MonsterDBRecord& record)
{
    UINT32 uiValue = 0;
    std::memcpy(&uiValue, reinterpret_cast<const UINT8*>(&record) + kRatingPreviousXPOffset,
                sizeof(uiValue));
    return uiValue;
}

MonsterRating RateMonster(const MonsterDBRecord& record)
{
    MonsterRating rating;
    rating.iHP = RateHitPoints(record);
    rating.iAC = RateArmour(record);
    rating.iRES = RateResistance(record);
    RateAttacks(record, rating);
    rating.iSpellPower = RateSpells(record);
    rating.iGroupAttackPower = RateGroupAttack(record);
    rating.iBonusPercent = BonusPercent(record);

    // Values over 94 become 95, so each factor of the divisor below is at least 5 and cannot reach
    // zero.
    const INT32 iAC = rating.iAC > kRatingProtectionCap ? kRatingProtectionFloor : rating.iAC;
    const INT32 iRES = rating.iRES > kRatingProtectionCap ? kRatingProtectionFloor : rating.iRES;
    rating.iAC = iAC;
    rating.iRES = iRES;
    // Hit points enter by their square root and protection shrinks the divisor: 60 HP without
    // protection gives 10, and an AC of 50 raises that to 21.
    rating.llDEF =
        static_cast<INT64>(std::trunc(std::sqrt(double(std::max(rating.iHP, 0))) * std::sqrt(2.0) *
                                      10000.0 / (double(100 - iAC) * double(100 - iRES))));
    // Needs the finished defence figure, since a monster that lasts longer gets more from its
    // group attack. It must also come before the sums below, which use the scaled value.
    rating.iGroupAttackPower =
        static_cast<INT32>(std::trunc(std::sqrt(double(rating.llDEF)) * rating.iGroupAttackPower));
    // Negative damage (dice with a negative base) rates as none.
    rating.iCloseDamage =
        static_cast<INT32>(std::trunc(std::sqrt(double(std::max(rating.iCloseDamage, 0)))));
    rating.iRangedDamage =
        static_cast<INT32>(std::trunc(std::sqrt(double(std::max(rating.iRangedDamage, 0)))));
    // Spells and group attack weigh on the ranged side, and a tie counts as ranged.
    rating.fClose = INT64(rating.iCloseSpecial) + rating.iCloseDamage >
                    INT64(rating.iRangedSpecial) + rating.iRangedDamage + rating.iSpellPower +
                        rating.iGroupAttackPower;
    rating.llAttack = INT64(rating.iCloseDamage) + rating.iRangedDamage + rating.iCloseSpecial +
                      rating.iRangedSpecial;
    rating.llOFF = rating.llAttack + rating.iSpellPower + rating.iGroupAttackPower;
    // Only the low 32 bits of the product go on into the XP formula.
    const UINT32 uiProduct = static_cast<UINT32>(static_cast<UINT64>(rating.llOFF * rating.llDEF));
    // A product of 1000 gives 2014 base XP; a bonus of 10 percent makes it 2215.
    rating.uiBaseXP = static_cast<UINT32>(std::trunc(std::pow(double(uiProduct), 0.7) * 16.0));
    // Bonuses below -49 count as -50, so at least about half the base XP remains. The rating keeps
    // the unlimited figure, which is the one the report prints.
    const INT32 iBonus =
        rating.iBonusPercent < kRatingBonusFloor ? kRatingBonusLowest : rating.iBonusPercent;
    rating.uiXP =
        static_cast<UINT32>(INT64(rating.uiBaseXP) + INT64(rating.uiBaseXP) * iBonus / 100);
    return rating;
}

UINT32 CalculateMonsterXP(MonsterDBRecord* pRecord, DevReportFile* pReport)
{
    const MonsterRating rating = RateMonster(*pRecord);
    // The record is changed here even when no report is wanted; the XP is only returned, and
    // storing it is left to the caller.
    pRecord->fRanged = rating.fClose ? 0 : 1;
    if (pReport != nullptr && pRecord->sPreviousDBIndex == -1)
    {
        const WideString name = DevBoundedName(pRecord->zName, MONSTER_NAME_LENGTH);
        const WideString xp = DevThousands(rating.uiXP);
        pReport->Printf(
            "%03d %-30ls %9ls %5d %5d %5d %3d %3d %5d/%5d %5d/%5d %4d %4d %4d %+4d%%  %c \n",
            INT32(pRecord->usDBIndex), name.c_str(), xp.c_str(), INT32(rating.llDEF),
            INT32(rating.llOFF), rating.iHP, rating.iAC, rating.iRES, rating.iCloseDamage,
            rating.iRangedDamage, rating.iCloseSpecial, rating.iRangedSpecial,
            INT32(rating.llAttack), rating.iSpellPower, rating.iGroupAttackPower,
            rating.iBonusPercent, rating.fClose ? 'C' : 'R');
    }
    return rating.uiXP;
}

void RecalculateMonsterXP(MonsterDBRecord* pRecords, UINT32 uiCount, DevReportFile* pReport)
{
    for (UINT32 i = 0; i < uiCount; ++i)
    {
        MonsterDBRecord& record = pRecords[i];
        if (record.fDeleted)
            continue;
        // The old value has to be saved before the new one replaces it. Deleted records keep both
        // values unchanged.
        const UINT32 uiPrevious = record.uiComputedXP;
        std::memcpy(reinterpret_cast<UINT8*>(&record) + kRatingPreviousXPOffset, &uiPrevious,
                    sizeof(uiPrevious));
        record.uiComputedXP = CalculateMonsterXP(&record, pReport);
    }
}

INT32 LevelFromExperience(double dExperience)
{
    // 10000 XP gives (14.45 - 3.5) / 2 = 5.47, so level 5. Negative input is raised to 0 first,
    // because pow of a negative base with a fractional exponent is NaN.
    const double dLevel = std::trunc((std::pow(std::max(dExperience, 0.0), 0.29) - 3.5) * 0.5);
    if (dLevel < 0)
        return 0;
    if (dLevel > MONSTER_LEVEL_LIMIT)
        return MONSTER_LEVEL_LIMIT;
    return static_cast<INT32>(dLevel);
}

INT32 MonsterEncounterLevel(const MonsterDBRecord& record, INT32 iKind,
                            const MonsterDBRecord* pRecords, UINT32 uiCount)
{
    const double dXP = record.uiComputedXP;
    // Kind 0 rates a single monster by its own XP, without numbers or chums.
    if (iKind <= 0)
        return LevelFromExperience(dXP);
    auto appearing = [](const Dice& dice, double& dMin, double& dMax)
    {
        dMin = double(dice.sBonus) + dice.ubNumber;
        dMax = double(dice.sBonus) + double(dice.ubNumber) * dice.ubSides;
    };
    double dMin = 0, dMax = 0;
    appearing(record.NumberAppearing, dMin, dMax);
    if (dMax == 0)
        return 0;
    // Kind 1 takes the smallest number appearing, kind 2 the average and higher kinds the largest.
    // For 2 dice of 3 sides at 500 XP these are 1000, 2000 and 3000.
    double dTotal = iKind == 1   ? dMin * dXP
                    : iKind == 2 ? std::trunc((dMin + dMax) * 0.5 * dXP)
                                 : dMax * dXP;
    for (const MonsterChum& chum : record.Chums)
    {
        // A species of -1 marks an unused slot; it is passed over without the error message below.
        if (chum.sSpecies == -1 || chum.ubChance == 0)
            continue;
        if (chum.sSpecies < 0 || UINT32(chum.sSpecies) >= uiCount || pRecords == nullptr)
        {
            // A chum outside the database is skipped rather than trusted.
            DEBUG_MSG(FormatString("MonsterEncounterLevel: ERROR - chum %d is not in the database",
                                   INT32(chum.sSpecies)));
            continue;
        }
        const MonsterDBRecord& chumRecord = pRecords[chum.sSpecies];
        double dChumMin = 0, dChumMax = 0;
        appearing(chumRecord.NumberAppearing, dChumMin, dChumMax);
        if (dChumMax == 0)
            return 0;
        const double dChumXP = chumRecord.uiComputedXP;
        if (iKind == 1)
        {
            // The smallest encounter counts only chums that are certain to come. The average
            // weights them by chance, so 2000 XP at 40 percent adds 800, and the largest counts
            // them in full at any chance above 0.
            if (chum.ubChance >= 100)
                dTotal += dChumMin * dChumXP;
        }
        else if (iKind == 2)
            dTotal += std::trunc((dChumMin + dChumMax) * 0.5 * dChumXP * chum.ubChance * 0.01);
        else
            dTotal += dChumMax * dChumXP;
    }
    return LevelFromExperience(dTotal);
}

void CalculateMonsterLevels(MonsterDBRecord* pRecords, UINT32 uiCount)
{
    for (UINT32 i = 0; i < uiCount; ++i)
    {
        MonsterDBRecord& record = pRecords[i];
        if (record.fDeleted)
            continue;
        record.ubLevel = static_cast<UINT8>(MonsterEncounterLevel(record, 0, pRecords, uiCount));
        // Kinds 1 to 3 go into elements 0 to 2; kind 0 has gone into ubLevel.
        for (INT32 k = 1; k <= 3; ++k)
            record.ubEncounterLevel[k - 1] =
                static_cast<UINT8>(MonsterEncounterLevel(record, k, pRecords, uiCount));
    }
}

// Kind 27 is not in the set, so the cases from 25 to 29 cannot be joined into one range.
bool GroupAttackKindInSet(UINT8 ubKind)
{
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
