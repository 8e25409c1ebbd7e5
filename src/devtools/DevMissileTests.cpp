// The missile tests of the main game screen's developer keys: a missile of
// the table fired between the selected character and a monster.

#include "devtools/DeveloperReports.h"

#include "combat/MissileAttacks.h"
#include "combat/SourceTarget.h"
#include "game/AttackResult.h"
#include "game/GameplayInit.h"
#include "game/MonsterManager.h"
#include "sr/srAssert.h"

namespace
{
// Both directions of the test share this range and the accuracy below, so shots by the character
// and by the monster can be compared directly.
constexpr INT32 kMissileTestRange = 3;
constexpr INT32 kMissileTestAccuracy = 50;

// Dice of (n + 1) d (n + 1) + (n + 1) for missile n.
AttackResult MissileTestResult(INT32 iMissile)
{
    AttackResult result;
    InitAttackResult(&result);
    // Adding one keeps missile 0 from having empty dice: it rolls 1d1+1, and missile 4 rolls
    // 5d5+5. The number and sides are stored as UINT8.
    const INT32 iPart = iMissile + 1;
    result.Amount.ubNumber = UINT8(iPart);
    result.Amount.ubSides = UINT8(iPart);
    result.Amount.sBonus = INT16(iPart);
    return result;
}

Target MonsterTarget(const MonsterInfoEntry* pMonster)
{
    Target target;
    InitTarget(&target);
    target.iType = TARGET_TYPE_MONSTER;
    target.iMonsterID = INT32(pMonster->uiMonsterID);
    target.iGroupID = INT32(pMonster->uiGroupID);
    return target;
}

Target CharacterTarget(INT32 iSlot)
{
    Target target;
    InitTarget(&target);
    target.iType = TARGET_TYPE_CHAR;
    target.iChar = iSlot;
    return target;
}

MonsterInfoEntry* MissileTestMonster(INT32 iMonsterID)
{
    // The result can be null. Both callers check it before they build a source or target from the
    // entry.
    return MonsterInfoFromID(__LINE__, __FILE__, UINT32(iMonsterID), false);
}

void FireTestMissile(INT32 iMissile, const Source& source, const Target& target)
{
    const AttackResult result = MissileTestResult(iMissile);
    FireMissileSourceToTarget(iMissile, &source, &target, &result, true, kMissileTestRange,
                              kMissileTestAccuracy);
}
} // namespace

void TestFireMissileAtMonster(INT32 iMissile, INT32 iMonsterID)
{
    if (iMonsterID == BAD_INDEX)
        return srAssertFail("iTargetMonsterID != BAD_INDEX", __FILE__, __LINE__, nullptr);
    MonsterInfoEntry* pMonster = MissileTestMonster(iMonsterID);
    // A negative slot means that no character is selected. The test then ends quietly, as it does
    // for an unknown monster, while BAD_INDEX is reported as an assertion above.
    const INT32 iSlot = gStatus.iSelectedCharacter;
    if (pMonster == nullptr || iSlot < 0)
        return;
    Source source;
    InitSource(&source);
    // InitSource comes first, so that the setter fills in a structure that is already initialised.
    SetSourceCharacter(iSlot, &source);
    FireTestMissile(iMissile, source, MonsterTarget(pMonster));
}

void TestFireMissileAtCharacter(INT32 iMissile, INT32 iMonsterID)
{
    if (iMonsterID == BAD_INDEX)
        return srAssertFail("iSourceMonsterID != BAD_INDEX", __FILE__, __LINE__, nullptr);
    MonsterInfoEntry* pMonster = MissileTestMonster(iMonsterID);
    const INT32 iSlot = gStatus.iSelectedCharacter;
    if (pMonster == nullptr || iSlot < 0)
        return;
    Source source;
    InitSource(&source);
    SetSourceMonster(pMonster, &source);
    // The roles are swapped against the other test: the monster is the source and the selected
    // character's slot is the target.
    FireTestMissile(iMissile, source, CharacterTarget(iSlot));
}
