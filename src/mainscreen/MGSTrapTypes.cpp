/*
 * Holds the table of trap types and turns a trigger's trap level into a type, a disarmed trap or a
 * released spell. ChooseTrapType draws a type once and stores it in the trigger's lock, where
 * DisarmTrap and SpringTrap later read it. Disarming unlocks and fires the trigger; springing
 * unlocks it on an even chance, derives power and target count from level and type, and casts the
 * type's spell from a point in the level. TrapCastSpell then picks the living members it is aimed
 * at. Apart from the constant tables no state is kept here.
 */
#include "mainscreen/MGSTrapTypes.h"

#include <algorithm>
#include <vector>

#include "combat/SourceTarget.h"
#include "combat/SpellCasting.h"
#include "combat/SpellCasts.h"
#include "game/AttributesSkills.h"
#include "game/CharacterRecord.h"
#include "game/GameplayInit.h"
#include "game/UtilityFunctions.h"
#include "level/Prop.h"
#include "level/Trigger.h"
#include "objects/SpellTable.h"
#include "platform/Clock.h"
#include "platform/DebugOutput.h"
#include "services/ConversationServices.h"
#include "services/ServiceRegistry.h"
#include "world/Octree.h"
#include "world/PartyCamera.h"
#include "world/Vector3.h"

namespace
{
struct TrapTypeRecord
{
    // One flag per device; the index is the device number that DEVICE_SOUNDS is indexed by too.
    UINT8 aubDevices[TRAP_DEVICE_COUNT];
    INT32 iLowestLevel;
    INT32 iSpell;
};

// The row index is the type number stored in a trigger's lock and the offset of the type's name
// text, so rows cannot be reordered on their own. Row 4, for example, is built from devices 2, 3
// and 7, is carried from level 3 on and releases spell 47.
constexpr TrapTypeRecord TRAP_TYPES[TRAP_TYPE_COUNT] = {
    {{0, 1, 0, 0, 0, 1, 0, 0}, 1, 121}, {{0, 1, 0, 1, 0, 0, 0, 0}, 1, 122},
    {{0, 0, 1, 0, 0, 1, 0, 0}, 2, 123}, {{0, 0, 0, 0, 1, 1, 0, 0}, 2, 24},
    {{0, 0, 1, 1, 0, 0, 0, 1}, 3, 47},  {{1, 1, 0, 0, 1, 0, 0, 0}, 3, 36},
    {{0, 0, 1, 0, 1, 0, 1, 0}, 3, 37},  {{1, 0, 0, 1, 0, 1, 0, 0}, 4, 60},
    {{0, 0, 1, 1, 1, 0, 0, 0}, 5, 70},  {{1, 0, 0, 0, 0, 1, 0, 1}, 5, 124},
    {{0, 1, 1, 0, 0, 0, 0, 1}, 5, 125}, {{0, 0, 1, 1, 0, 0, 1, 0}, 6, 126},
    {{0, 1, 0, 0, 1, 0, 1, 0}, 6, 86},  {{0, 1, 0, 0, 0, 1, 1, 0}, 7, 127},
    {{1, 0, 0, 0, 0, 1, 1, 0}, 7, 91},
};

constexpr INT32 TRAP_DIFFICULTY[TRAP_TOP_LEVEL + 1] = {10, 25, 35, 40,  50, 60,
                                                       70, 80, 90, 100, 110};

constexpr const char* DEVICE_SOUNDS[TRAP_DEVICE_COUNT] = {
    "Data\\Sound\\Misc\\Trap 03.wav", "Data\\Sound\\Misc\\Trap 07.wav",
    "Data\\Sound\\Misc\\Trap 01.wav", "Data\\Sound\\Misc\\Trap 05.wav",
    "Data\\Sound\\Misc\\Trap 02.wav", "Data\\Sound\\Misc\\Trap 08.wav",
    "Data\\Sound\\Misc\\Trap 06.wav", "Data\\Sound\\Misc\\Trap 04.wav"};

// A type fits a level when its lowest level lies within the four below.
constexpr INT32 TYPE_LEVEL_SPAN = 4;
// The highest level any type fits.
constexpr INT32 TOP_FITTING_LEVEL = 7 + TYPE_LEVEL_SPAN;
constexpr INT32 SPRING_LEVEL_CAP = 7;
constexpr INT32 SPRING_BASE_POWER = 4;
constexpr INT32 POWER_CAP = 7;
constexpr UINT32 TEXT_DISARMED = 1970;
constexpr UINT32 TEXT_SPRUNG_OPEN = 1971;
constexpr UINT32 TEXT_SPRUNG_SHUT = 1972;
constexpr INT32 QUOTE_DISARMED = 516;
constexpr UINT32 DISARM_QUOTE_CHANCE = 40;
constexpr float AHEAD_DISTANCE = 1000.0f;
constexpr INT32 POINT_TARGET_KIND = 8;
constexpr UINT32 WORST_CONDITION_GONE = 18;
constexpr INT32 PARTY_SLOTS = 8;

bool ValidType(INT32 iType)
{
    return iType >= 0 && iType < TRAP_TYPE_COUNT;
}

// Level 6 takes types whose lowest level is 2 to 6, so the simplest types drop out again as the
// level rises.
bool TypeFitsLevel(INT32 iType, INT32 iLevel)
{
    const INT32 iLowest = TRAP_TYPES[iType].iLowestLevel;
    return iLowest <= iLevel && iLowest >= iLevel - TYPE_LEVEL_SPAN;
}

bool SlotAlive(INT32 iSlot)
{
    if (!CharOccupied(iSlot))
        return false;
    const PCRecord* pPC = PartyPC(iSlot);
    return pPC != nullptr && pPC->uiHP > 0 && pPC->uiWorstCondition < WORST_CONDITION_GONE;
}

void QueueTrapText(INT32 iType, UINT32 uiOutcome)
{
    const char16_t* wzName = GameTextOrEmpty(static_cast<UINT32>(TrapNameText(iType)));
    GetConversationServices().QueueScriptText(
        FormatWide(u"%s %s", wzName, GameTextOrEmpty(uiOutcome)));
}

// Where a sprung trap's spell comes from: the middle of the prop that
// carries the trigger, else a point ahead of the party; brought back to
// the first wall between it and the party's eye.
Vector3 SpringPoint(Trigger* pTrigger)
{
    // The point is chosen first and then handed to the trace by reference, which shortens it in
    // place. Without an octree it stays as chosen, even behind a wall.
    Vector3 point{0, 0, 0};
    Prop* pProp = pTrigger->GetProp();
    Vector3 low{0, 0, 0};
    Vector3 high{0, 0, 0};
    if (pProp != nullptr && pProp->GetBounds(&low, &high))
        point = Vector3{(low.x + high.x) * 0.5f, (low.y + high.y) * 0.5f, (low.z + high.z) * 0.5f};
    else
        GetPointAheadOfGDCamera(AHEAD_DISTANCE, &point);
    Vector3 eye{0, 0, 0};
    GetGDCameraPosition(&eye);
    if (gpOctree != nullptr)
        gpOctree->TraceSegment(eye, point, true, -3, -3, true, false);
    return point;
}
} // namespace

bool TrapHasDevice(INT32 iType, INT32 iDevice)
{
    if (!ValidType(iType) || iDevice < 0 || iDevice >= TRAP_DEVICE_COUNT)
        return false;
    return TRAP_TYPES[iType].aubDevices[iDevice] != 0;
}

INT32 TrapLowestLevel(INT32 iType)
{
    return ValidType(iType) ? TRAP_TYPES[iType].iLowestLevel : 0;
}

INT32 TrapSpell(INT32 iType)
{
    return ValidType(iType) ? TRAP_TYPES[iType].iSpell : 0;
}

INT32 TrapNameText(INT32 iType)
{
    return ValidType(iType) ? TRAP_NAME_FIRST_TEXT + iType : 0;
}

INT32 TrapDifficulty(INT32 iLevel)
{
    // Level 0 gives 10, level 3 gives 40, and level 12 is clamped to 10 and gives 110.
    return TRAP_DIFFICULTY[std::clamp(iLevel, 0, TRAP_TOP_LEVEL)];
}

const char* TrapDeviceSound(INT32 iDevice)
{
    return iDevice >= 0 && iDevice < TRAP_DEVICE_COUNT ? DEVICE_SOUNDS[iDevice] : "";
}

// Draws among all fifteen types until one fits. The loop ends because each level from 1 to 11 has
// a fitting row: level 1 has the two rows of level 1, level 11 the two of level 7. At level 12 a
// type would need a lowest level of at least 8, which no row has. A change to the table must keep
// a row for each level in that range.
INT32 ChooseTrapTypeForLevel(INT32 iLevel)
{
    // Levels above the table take the hardest types, so that the draws
    // always end.
    const INT32 L = std::clamp(iLevel, 1, TOP_FITTING_LEVEL);
    INT32 iType = 0;
    do
        iType = static_cast<INT32>(Random(TRAP_TYPE_COUNT));
    while (!TypeFitsLevel(iType, L));
    return iType;
}

// A type already set is kept, so calling this again does not change the trap a player may have
// inspected.
void ChooseTrapType(Trigger* pTrigger)
{
    if (pTrigger == nullptr || pTrigger->lock.iTrapType != -1)
        return;
    pTrigger->lock.iTrapType = ChooseTrapTypeForLevel(pTrigger->lock.iDifficulty);
}

// The trigger is unlocked before it fires, and firing comes last, after the text is queued.
// SpringTrap does not fire the trigger.
void DisarmTrap(Trigger* pTrigger)
{
    if (pTrigger == nullptr)
        return;
    pTrigger->Unlock();
    if (Random(100) < DISARM_QUOTE_CHANCE)
        GetConversationServices().PlayRandomPCQuote(QUOTE_DISARMED);
    QueueTrapText(pTrigger->lock.iTrapType, TEXT_DISARMED);
    pTrigger->Fire(-1);
}

// Level 7 with a type of lowest level 1 starts from 5 to 7 targets (7 less a draw below 3). Its
// power would be 7 - 1 + 4 = 10; the 3 above the cap become a draw of 0 to 2 further targets and
// the power stays at 7. A type at its own lowest level gets power 4.
void TrapSpringStrength(INT32 iLevel, INT32 iType, INT32* piPower, INT32* piTargets)
{
    const INT32 L = std::clamp(iLevel, 1, SPRING_LEVEL_CAP);
    // Random(0) would be 0 too, but it logs: a level-1 trap draws nothing.
    INT32 n = L > 1 ? L - static_cast<INT32>(Random(static_cast<UINT32>(L / 2))) : L;
    const INT32 iLowest = TrapLowestLevel(iType);
    INT32 iPower = SPRING_BASE_POWER;
    if (L > iLowest)
    {
        iPower = L - iLowest + SPRING_BASE_POWER;
        if (iPower > POWER_CAP)
        {
            n += static_cast<INT32>(Random(static_cast<UINT32>(iPower - POWER_CAP)));
            iPower = POWER_CAP;
        }
    }
    *piPower = iPower;
    *piTargets = n;
}

void SpringTrap(Trigger* pTrigger)
{
    if (pTrigger == nullptr)
        return;
    const INT32 iType = pTrigger->lock.iTrapType;
    UINT32 uiOutcome = TEXT_SPRUNG_SHUT;
    // One draw decides both the lock and the text, so the message agrees with the state the
    // trigger is left in.
    if (Random(2) == 0)
    {
        pTrigger->Unlock();
        uiOutcome = TEXT_SPRUNG_OPEN;
    }
    QueueTrapText(iType, uiOutcome);
    INT32 iPower = 0;
    INT32 iTargets = 0;
    TrapSpringStrength(pTrigger->lock.iDifficulty, iType, &iPower, &iTargets);
    TrapCastSpell(SpringPoint(pTrigger), TrapSpell(iType), iPower, iTargets);
}

// piSlots must have room for PARTY_SLOTS entries. With slots 0 to 3 alive, slot 1 selected and two
// targets wanted, random drops go on until slot 1 and one other remain; a draw that hits slot 1 is
// simply repeated. When zero are wanted, the selected character is the last entry and is cleared
// as well.
void TrapTargetSlots(INT32 iNumTargets, INT32* piSlots, INT32* piCount)
{
    std::vector<INT32> slots;
    for (INT32 s = 0; s < PARTY_SLOTS; ++s)
        if (SlotAlive(s))
            slots.push_back(s);
    const size_t uiWanted = static_cast<size_t>(std::max(iNumTargets, 0));
    const INT32 iSelected = gStatus.iSelectedCharacter;
    // Each pass drops one entry other than the selected character's; with
    // more entries than wanted (at least one), such an entry exists.
    while (slots.size() > uiWanted)
    {
        const size_t i = Random(static_cast<UINT32>(slots.size()));
        if (slots[i] != iSelected)
            slots.erase(slots.begin() + static_cast<std::ptrdiff_t>(i));
        else if (slots.size() == 1)
            slots.clear();
    }
    *piCount = static_cast<INT32>(slots.size());
    std::copy(slots.begin(), slots.end(), piSlots);
}

void TrapCastSpell(const Vector3& point, INT32 iSpell, INT32 iPower, INT32 iNumTargets)
{
    if (iNumTargets <= 0)
    {
        DEBUG_MSG("TrapCastSpell: ERROR - no targets");
        return;
    }
    Source source;
    source.iType = SOURCE_TYPE_3D_POINT;
    source.fHasPosition = 1;
    source.vPosition[0] = point.x;
    source.vPosition[1] = point.y;
    source.vPosition[2] = point.z;
    Target target;
    target.iType = TARGET_TYPE_PARTY;
    // The point is taken while the target still is the party, so it is the party's position. The
    // point branch below changes only the type afterwards and relies on the point being filled
    // already.
    SetTargetPointFromTarget(&target, false);
    // A spell of point kind ignores the number of targets beyond the check above and is cast
    // without a list of slots.
    if (GetSpellTableKind(iSpell, false) == POINT_TARGET_KIND)
    {
        target.iType = TARGET_TYPE_3D_POINT;
        CastSpell(iSpell, source, target, iPower, 0, 0, false, nullptr, CASTER_KIND_ANY, nullptr,
                  nullptr);
        return;
    }
    INT32 aiSlots[PARTY_SLOTS] = {};
    INT32 iCount = 0;
    TrapTargetSlots(iNumTargets, aiSlots, &iCount);
    const std::vector<INT32> party(aiSlots, aiSlots + iCount);
    CastSpell(iSpell, source, target, iPower, 0, 0, false, nullptr, CASTER_KIND_ANY, nullptr,
              &party);
}
