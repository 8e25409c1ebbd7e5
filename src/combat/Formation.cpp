/*
 * Keeps who stands where around the party, and which way members, the party and the camera look.
 * Each place is recorded twice, in the grid of quadrants and in the member's own entry, with a
 * count per quadrant; SetCharFormationPosition keeps the three in step and the other moves within
 * a formation go through it. Requested layouts are built in a fresh formation and then copied over
 * the party's. Combat works on the live formation while a saved copy waits to be restored. Facing
 * tests compare quarter sectors for members and angles for monsters.
 */
#include "combat/Formation.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

#include "combat/Combat.h"
#include "combat/CombatSupport.h"
#include "game/AttributesSkills.h"
#include "game/Configuration.h"
#include "game/Gameloop.h"
#include "game/MonsterManager.h"
#include "game/UtilityFunctions.h"
#include "objects/MonsterSight.h"
#include "platform/Format.h"
#include "services/MainScreenServices.h"
#include "services/ObjectServices.h"
#include "services/ServiceRegistry.h"
#include "sr/srAssert.h"
#include "world/PartyCamera.h"
#include "world/PartyMovement.h"

namespace
{
constexpr UINT32 TEXT_STAYS = 584;
constexpr UINT32 TEXT_STAYS_IN = 585;
constexpr UINT32 TEXT_MOVED_TO = 586;
constexpr UINT32 TEXT_RESTORED = 587;
constexpr UINT32 TEXT_MOVES_TO = 588;
constexpr UINT32 TEXT_LEAVES = 589;
constexpr UINT32 TEXT_FULL = 590;
constexpr UINT32 PALETTE_RESTORED = 8;
constexpr UINT32 LAYOUT_NO_CAGE = 2;
constexpr UINT32 COND_CANNOT_ACT = 13;
constexpr UINT32 DEGREES = 360;
constexpr INT32 QUARTER = 90;
constexpr INT32 HALF_QUARTER = 45;
// In radians, about 2.9 degrees.
constexpr float FACING_TOLERANCE = 0.05f;
// In radians, 135 degrees: a direction at least this far from a monster's heading counts as its
// back.
constexpr float BEHIND_ANGLE = 2.35619445f;
// The order in which a member without a place of its own looks for room; the right and left
// quadrants are not tried.
constexpr INT8 NEW_MEMBER_QUADRANTS[] = {QUADRANT_FRONT, QUADRANT_MIDDLE, QUADRANT_REAR};
// Tried in this order when a member who cannot act finds its own quadrant taken.
constexpr INT8 OVERFLOW_QUADRANTS[] = {QUADRANT_MIDDLE, QUADRANT_REAR, QUADRANT_LEFT};
// Indexed by quadrant number. The first four also serve as facings, so 0 is ahead, 1 right, 2 back
// and 3 left.
constexpr const char16_t* QUADRANT_NAMES[QUADRANT_COUNT] = {u"Front", u"Right", u"Rear", u"Left",
                                                            u"Center"};

bool QuadrantValid(INT32 iQuadrant)
{
    return iQuadrant >= 0 && iQuadrant < INT32(QUADRANT_COUNT);
}

bool PlaceValid(INT32 iQuadrant, INT32 iSlot)
{
    return QuadrantValid(iQuadrant) && iSlot >= 0 && iSlot < INT32(MAX_CHARS_PER_QUADRANT);
}

// The direction a member placed in a quadrant faces: the centre looks ahead.
UINT8 QuadrantDirection(INT32 iQuadrant)
{
    return iQuadrant == QUADRANT_MIDDLE ? 0 : UINT8(iQuadrant);
}

bool Full(const PartyFormation* pFormation, INT32 iQuadrant)
{
    // Goes by the count and not by the grid, so the two must agree. The quadrant must be valid, as
    // it is used as an index.
    return pFormation->ubQuadrantOccupants[iQuadrant] >= MAX_CHARS_PER_QUADRANT;
}

INT8 FirstFreeSlot(const PartyFormation* pFormation, INT32 iQuadrant)
{
    // Goes by the grid, and gives -1 when each place is taken.
    for (INT32 s = 0; s < INT32(MAX_CHARS_PER_QUADRANT); ++s)
    {
        if (pFormation->bOccupantChar[iQuadrant][s] == -1)
            return INT8(s);
    }
    return -1;
}

bool MainScreen()
{
    return IsMainScreenServicesRegistered();
}

void Say(UINT32 uiChar, UINT32 uiText, INT32 iQuadrant)
{
    // Without the main screen's services the moves still happen, only silently.
    if (!MainScreen())
        return;
    const char16_t* wzName = QuadrantValid(iQuadrant) ? QUADRANT_NAMES[iQuadrant] : u"";
    GetMainScreenServices().MGSCharacterMessage(
        INT32(uiChar), FormatToWideString(GameTextOrEmpty(uiText), wzName).c_str());
}

void RebuildCageAndRadar()
{
    if (!MainScreen())
        return;
    GetMainScreenServices().MGSRebuildFormationRim();
    GetMainScreenServices().MGSRadarMapCreate();
}

bool FormationShown(const PartyFormation* pFormation)
{
    // Only the live party formation is on screen. Moves in a saved, requested or half-built
    // formation therefore redraw nothing.
    return pFormation == &gStatus.Formation && CurrentScreenId() == MAIN_GAME_SCREEN &&
           gConfig.uiCurrentLayout != LAYOUT_NO_CAGE;
}

// Places a member into a quadrant with room, making space as the places
// fill: one member stands in the middle, two at the sides, three in all.
void PlaceInto(PartyFormation* pFormation, UINT32 uiChar, INT32 iQuadrant, bool fMessage)
{
    INT8 bSlot = 0;
    switch (pFormation->ubQuadrantOccupants[iQuadrant])
    {
    // Slot 0 is the middle of a quadrant, 1 and 2 are its sides.
    case 0:
        bSlot = 0;
        break;
    case 1:
    {
        // The member in the middle steps to side 1 and the newcomer takes side 2. Compaction has
        // to stay off for this step: with one member in the quadrant it would move that member
        // straight back to slot 0.
        const INT32 iChar = pFormation->bOccupantChar[iQuadrant][0];
        if (iChar == -1)
            srAssertFail("iChar != -1", __FILE__, __LINE__, nullptr);
        else
            SetCharFormationPosition(pFormation, UINT32(iChar), INT8(iQuadrant), 1, false, false,
                                     false);
        bSlot = 2;
        break;
    }
    default:
        // Two members should stand at the sides, which leaves the middle for the third.
        if (pFormation->bOccupantChar[iQuadrant][0] != -1)
            srAssertFail("iChar == -1", __FILE__, __LINE__, nullptr);
        bSlot = 0;
        break;
    }
    // A quadrant left uncompacted may hold its members elsewhere.
    if (pFormation->bOccupantChar[iQuadrant][bSlot] != -1)
        bSlot = FirstFreeSlot(pFormation, iQuadrant);
    // A full quadrant leaves the member where it was.
    if (bSlot == -1)
        return;
    // Compaction here tidies the quadrant the member leaves, not the one it enters.
    SetCharFormationPosition(pFormation, uiChar, INT8(iQuadrant), bSlot, fMessage, true, true);
}

bool PlaceInFirstRoom(PartyFormation* pFormation, UINT32 uiChar, bool fMessage)
{
    for (const INT8 bQuadrant : NEW_MEMBER_QUADRANTS)
    {
        if (!Full(pFormation, bQuadrant))
        {
            PlaceInto(pFormation, uiChar, bQuadrant, fMessage);
            return true;
        }
    }
    return false;
}

FormationSlotEntry* EntryOf(PartyFormation* pFormation, UINT32 uiChar)
{
    // Null for a number outside the party, which callers use as their range check.
    return uiChar < MAX_CHARS ? &pFormation->SlotEntry[uiChar] : nullptr;
}

const FormationSlotEntry* PartyEntry(UINT32 uiChar)
{
    return uiChar < MAX_CHARS ? &gStatus.Formation.SlotEntry[uiChar] : nullptr;
}

// ---- the formation the player asked for, applied into a fresh one

void Occupy(PartyFormation* pFormation, UINT32 uiChar, INT32 iQuadrant, INT32 iSlot, UINT8 bFacing,
            INT8 bPrevQuadrant)
{
    // Writes grid, count and entry together without checks, so the place must be valid and empty.
    // It does not clear an earlier place, which suits a fresh formation only.
    pFormation->bOccupantChar[iQuadrant][iSlot] = INT8(uiChar);
    ++pFormation->ubQuadrantOccupants[iQuadrant];
    FormationSlotEntry& entry = pFormation->SlotEntry[uiChar];
    entry.bQuadrant = INT8(iQuadrant);
    entry.bSlot = INT8(iSlot);
    entry.bFacing = bFacing;
    entry.bPrevQuadrant = bPrevQuadrant;
}

// An able member takes the place it asked for.
bool PlaceAble(PartyFormation* pS, const PartyFormation* pRequested, UINT32 c)
{
    const FormationSlotEntry& party = gStatus.Formation.SlotEntry[c];
    const FormationSlotEntry& asked = pRequested->SlotEntry[c];
    INT32 iQuadrant = asked.bQuadrant;
    INT32 iSlot = asked.bSlot;
    // A request that names no place keeps the member where it stands.
    if (!PlaceValid(iQuadrant, iSlot))
    {
        // Standing places come from the live party formation, not from the one being built.
        iQuadrant = party.bQuadrant;
        iSlot = party.bSlot;
    }
    if (!PlaceValid(iQuadrant, iSlot))
        return false;
    // Another member placed earlier may hold the slot; the quadrant asked for matters more than
    // the slot, so any free one in it will do.
    if (pS->bOccupantChar[iQuadrant][iSlot] != -1)
        iSlot = FirstFreeSlot(pS, iQuadrant);
    if (iSlot == -1)
        return false;
    // Staying in the same quadrant keeps the present facing, while a move turns the member
    // outward.
    const bool fMoved = iQuadrant != party.bQuadrant;
    if (fMoved)
        Say(c, TEXT_MOVES_TO, iQuadrant);
    Occupy(pS, c, iQuadrant, iSlot, fMoved ? QuadrantDirection(iQuadrant) : party.bFacing,
           party.bPrevQuadrant);
    return true;
}

// A member who cannot act stays in its quadrant, or goes where there is room.
void PlaceUnable(PartyFormation* pS, const PartyFormation* pRequested, UINT32 c)
{
    const FormationSlotEntry& party = gStatus.Formation.SlotEntry[c];
    const bool fAskedOther = pRequested->SlotEntry[c].bQuadrant != party.bQuadrant;
    if (fAskedOther)
        Say(c, TEXT_STAYS, party.bQuadrant);
    const INT32 iQuadrant = party.bQuadrant;
    if (!QuadrantValid(iQuadrant))
    {
        // A member with no quadrant keeps its entry unchanged and takes no place in the grid.
        pS->SlotEntry[c] = party;
        return;
    }
    if (!Full(pS, iQuadrant))
    {
        // The old slot is kept if still free; members able to act were placed first and may have
        // taken it.
        INT32 iSlot = party.bSlot;
        if (!PlaceValid(iQuadrant, iSlot) || pS->bOccupantChar[iQuadrant][iSlot] != -1)
            iSlot = FirstFreeSlot(pS, iQuadrant);
        if (iSlot == -1)
        {
            srAssertFail("bQuadrantSlot != -1", __FILE__, __LINE__, nullptr);
            return;
        }
        Occupy(pS, c, iQuadrant, iSlot, party.bFacing, party.bPrevQuadrant);
        if (fAskedOther)
            Say(c, TEXT_STAYS_IN, iQuadrant);
        return;
    }
    // The able members have filled the quadrant, so this one is pushed to the first other quadrant
    // with a free slot and turned to match it.
    for (const INT8 bOther : OVERFLOW_QUADRANTS)
    {
        const INT8 bSlot = FirstFreeSlot(pS, bOther);
        if (bSlot == -1)
            continue;
        Occupy(pS, c, bOther, bSlot, QuadrantDirection(bOther), party.bPrevQuadrant);
        Say(c, TEXT_MOVED_TO, bOther);
        return;
    }
}

// ---- headings

UINT32 WholeDegrees(INT32 iDegrees)
{
    // The remainder keeps the sign of the dividend, so -30 stays -30 and becomes 330, while 725
    // becomes 5.
    const INT32 i = iDegrees % INT32(DEGREES);
    return UINT32(i < 0 ? i + INT32(DEGREES) : i);
}

void TurnViewCone()
{
    if (MainScreen())
        GetMainScreenServices().MGSRotateViewCone();
}

// The view heading becomes h; the camera follows at once unless told to turn.
void ChangeViewHeading(UINT32 h, bool fSmooth)
{
    // Nothing is touched when the heading is already h, not even the camera.
    if (gStatus.uiViewHeading == h)
        return;
    gStatus.uiViewHeading = h;
    TurnViewCone();
    // The camera is set directly only if its whole degrees differ, so a camera already at h keeps
    // its fraction of a degree.
    if (fSmooth)
        TurnGDCameraToHeadingDegrees(float(h));
    else if (WholeDegrees(GetGDCameraHeadingDegrees()) != h)
        SetGDCameraHeadingDegrees(float(h));
}

Vector3 CameraPosition()
{
    Vector3 position(0, 0, 0);
    GetGDCameraPosition(&position);
    return position;
}

Vector3 MonsterPoint(const MonsterInfoEntry* pMonster)
{
    // The stored position serves only while the monster has no 3D object; otherwise the object's
    // position replaces it.
    Vector3 position(pMonster->vPosition[0], pMonster->vPosition[1], pMonster->vPosition[2]);
    if (pMonster->p3D != nullptr)
        GetObjectServices().Monster3DGetPosition(pMonster->p3D, &position);
    return position;
}

float MonsterHeadingOf(const MonsterInfoEntry* pMonster)
{
    if (pMonster->p3D != nullptr)
        return GetObjectServices().MonsterHeading(pMonster->p3D);
    float flHeading = 0.0f;
    // Copied as bytes, which works whatever the field's alignment or declared type.
    std::memcpy(&flHeading, &pMonster->flHeading, sizeof(flHeading));
    return flHeading;
}

bool Opposite(UINT32 uiA, UINT32 uiB)
{
    // A member without a facing yet has no back.
    if (uiA >= FACING_NONE || uiB >= FACING_NONE)
        return false;
    // Quarters that differ by two face away from each other: 0 and 2, or 1 and 3.
    return std::abs(INT32(uiA) - INT32(uiB)) == 2;
}

UINT32 FacingOf(UINT32 uiChar)
{
    const FormationSlotEntry* pEntry = PartyEntry(uiChar);
    return pEntry != nullptr ? pEntry->bFacing : FACING_NONE;
}

bool HeadingWithin(const Vector3& from, const Vector3& to, float flHeading, float flTolerance)
{
    // Compares the heading with the direction from one point to the other, both in radians.
    return AngleDifference(AngleToTargetCPP(from, to), flHeading) <= flTolerance;
}

void StoreFacing(UINT32 uiChar, UINT32 uiFacing)
{
    // A facing of none leaves the old one standing, as when the other member shares the quadrant.
    if (uiFacing >= FACING_NONE || uiChar >= MAX_CHARS)
        return;
    FormationSlotEntry& entry = gStatus.Formation.SlotEntry[uiChar];
    // Avoids rebuilding the rim when nothing changes.
    if (entry.bFacing == uiFacing)
        return;
    entry.bFacing = UINT8(uiFacing);
    if (MainScreen())
        GetMainScreenServices().MGSRebuildFormationRim();
}
} // namespace

// ---- moves within a formation ---------------------------------------------------------------

void SetCharFormationPosition(PartyFormation* pFormation, UINT32 uiChar, INT8 bQuadrant, INT8 bSlot,
                              bool fMessage, bool fCompact, bool fSetFacing)
{
    FormationSlotEntry* pEntry = EntryOf(pFormation, uiChar);
    if (pEntry == nullptr)
        return;
    // A refused move returns before anything is changed.
    if (bQuadrant != QUADRANT_NONE && !PlaceValid(bQuadrant, bSlot))
        return;
    const INT8 bOldQuadrant = pEntry->bQuadrant;
    const INT8 bOldSlot = pEntry->bSlot;
    // The place must be empty unless it is the member's own; moving a member to where it stands is
    // allowed and leaves the count the same.
    if (bQuadrant != QUADRANT_NONE && pFormation->bOccupantChar[bQuadrant][bSlot] != -1 &&
        !(bQuadrant == bOldQuadrant && bSlot == bOldSlot))
    {
        srAssertFail("pFormation->bOccupantChar[bNewQuadrant][bNewSlot] == -1", __FILE__, __LINE__,
                     nullptr);
        return;
    }
    // The old place is given up before the new one is taken, so a move inside a quadrant does not
    // count the member twice. The cell is cleared without a look at who is in it, so the entry
    // must match the grid; callers with doubtful entries reset them first.
    if (PlaceValid(bOldQuadrant, bOldSlot))
    {
        if (pFormation->bOccupantChar[bOldQuadrant][bOldSlot] == -1)
            srAssertFail("pFormation->bOccupantChar[bOldQuadrant][bOldSlot] != -1", __FILE__,
                         __LINE__, nullptr);
        else
            pFormation->bOccupantChar[bOldQuadrant][bOldSlot] = -1;
        if (pFormation->ubQuadrantOccupants[bOldQuadrant] == 0)
            srAssertFail("pFormation->ubQuadrantOccupants[bOldQuadrant] > 0", __FILE__, __LINE__,
                         nullptr);
        else
            --pFormation->ubQuadrantOccupants[bOldQuadrant];
    }
    pEntry->bQuadrant = bQuadrant;
    // Leaving the formation also clears the slot, so that an absent place reads as none and -1.
    pEntry->bSlot = bQuadrant == QUADRANT_NONE ? INT8(-1) : bSlot;
    if (bQuadrant != QUADRANT_NONE)
    {
        if (Full(pFormation, bQuadrant))
            srAssertFail("pFormation->ubQuadrantOccupants[bNewQuadrant] < MAX_CHARS_PER_QUADRANT",
                         __FILE__, __LINE__, nullptr);
        pFormation->bOccupantChar[bQuadrant][bSlot] = INT8(uiChar);
        ++pFormation->ubQuadrantOccupants[bQuadrant];
        if (fSetFacing)
            pEntry->bFacing = QuadrantDirection(bQuadrant);
    }
    // The gap left behind is closed only when asked: callers that place several members in a row,
    // and CompactQuadrant itself, turn this off.
    if (fCompact && QuadrantValid(bOldQuadrant))
        CompactQuadrant(pFormation, bOldQuadrant);
    // Before the game starts and during NPC interaction the data changes but the screen and the
    // messages stay as they are.
    if (gStatus.fGameStarted == 0 || gXStatus.fNPCInteractionMode != 0)
        return;
    if (FormationShown(pFormation))
        RebuildCageAndRadar();
    if (!fMessage)
        return;
    if (bQuadrant != QUADRANT_NONE)
        Say(uiChar, TEXT_MOVES_TO, bQuadrant);
    else if (QuadrantValid(bOldQuadrant))
        Say(uiChar, TEXT_LEAVES, bOldQuadrant);
}

void CompactQuadrant(PartyFormation* pFormation, INT8 bQuadrant)
{
    if (!QuadrantValid(bQuadrant))
        return;
    // Points into the live grid, so the loops below see each move as soon as it is made.
    INT8* pPlaces = pFormation->bOccupantChar[bQuadrant];
    const UINT8 ubCount = pFormation->ubQuadrantOccupants[bQuadrant];
    if (ubCount == 1)
    {
        // A single member belongs in the middle, so one left at a side moves to slot 0.
        for (INT8 s = 1; s < INT8(MAX_CHARS_PER_QUADRANT); ++s)
        {
            if (pPlaces[s] != -1)
                SetCharFormationPosition(pFormation, UINT32(pPlaces[s]), bQuadrant, 0, false, false,
                                         true);
        }
        return;
    }
    // An empty quadrant has nothing to move and a full one has no gap.
    if (ubCount != 2)
        return;
    // Two members end at the sides: each moves up into an empty place above.
    for (INT8 s = INT8(MAX_CHARS_PER_QUADRANT) - 1; s > 0; --s)
    {
        if (pPlaces[s] != -1)
            continue;
        // Takes the nearest member below the gap. With A in 0 and B in 1, B first moves to 2 and
        // then A to 1, which leaves the middle empty for a third member.
        for (INT8 below = s - 1; below >= 0; --below)
        {
            if (pPlaces[below] == -1)
                continue;
            // These moves ask for no compaction, or they would call back into this method. They
            // also turn the member to the quadrant's direction.
            SetCharFormationPosition(pFormation, UINT32(pPlaces[below]), bQuadrant, s, false, false,
                                     true);
            break;
        }
    }
}

namespace
{
bool HoldsMemberAtItsPlace(PartyFormation* pFormation, UINT32 uiChar)
{
    const FormationSlotEntry* pEntry = EntryOf(pFormation, uiChar);
    // The entry, the grid cell and the count must all agree; the place is validated first because
    // it indexes the grid.
    return pEntry != nullptr && PlaceValid(pEntry->bQuadrant, pEntry->bSlot) &&
           pFormation->bOccupantChar[pEntry->bQuadrant][pEntry->bSlot] == INT8(uiChar) &&
           pFormation->ubQuadrantOccupants[pEntry->bQuadrant] > 0;
}
} // namespace

void TakeOutOfFormation(PartyFormation* pFormation, UINT32 uiChar, bool fMessage)
{
    FormationSlotEntry* pEntry = EntryOf(pFormation, uiChar);
    if (pEntry == nullptr)
        return;
    // An entry the grid does not back (a record never set up) only forgets its place.
    if (HoldsMemberAtItsPlace(pFormation, uiChar))
        SetCharFormationPosition(pFormation, uiChar, QUADRANT_NONE, -1, fMessage, true, false);
    // Repeated for the case above that was skipped. The remembered quadrant and the facing are
    // kept.
    pEntry->bQuadrant = QUADRANT_NONE;
    pEntry->bSlot = -1;
}

void PlaceNewMember(PartyFormation* pFormation, UINT32 uiChar)
{
    FormationSlotEntry* pEntry = EntryOf(pFormation, uiChar);
    if (pEntry == nullptr)
        return;
    // Clears any earlier place first, so that a reused party slot does not leave its number in the
    // grid.
    TakeOutOfFormation(pFormation, uiChar, false);
    pEntry->bQuadrant = QUADRANT_NONE;
    pEntry->bSlot = -1;
    // If none of the three quadrants has room, the member stays without a place.
    PlaceInFirstRoom(pFormation, uiChar, true);
}

void MoveCharToQuadrant(PartyFormation* pFormation, UINT32 uiChar, INT8 bQuadrant)
{
    const FormationSlotEntry* pEntry = EntryOf(pFormation, uiChar);
    if (pEntry == nullptr || !QuadrantValid(bQuadrant) || pEntry->bQuadrant == bQuadrant)
        return;
    // Only the refusal is announced here; a successful move is made without a message.
    if (Full(pFormation, bQuadrant))
    {
        Say(uiChar, TEXT_FULL, bQuadrant);
        return;
    }
    PlaceInto(pFormation, uiChar, bQuadrant, false);
}

void SwapCharPositions(PartyFormation* pFormation, UINT32 uiChar1, UINT32 uiChar2)
{
    if (uiChar1 == uiChar2)
    {
        srAssertFail("uiChar1 != uiChar2", __FILE__, __LINE__, nullptr);
        return;
    }
    FormationSlotEntry* pFirst = EntryOf(pFormation, uiChar1);
    FormationSlotEntry* pSecond = EntryOf(pFormation, uiChar2);
    if (pFirst == nullptr || pSecond == nullptr)
        return;
    // A second member who stands somewhere trades places; one without a place is handled below.
    if (pSecond->bQuadrant != QUADRANT_NONE)
    {
        // All four values are copied first because the moves overwrite the entries.
        const INT8 bQuadrant1 = pFirst->bQuadrant;
        const INT8 bSlot1 = pFirst->bSlot;
        const INT8 bQuadrant2 = pSecond->bQuadrant;
        const INT8 bSlot2 = pSecond->bSlot;
        // The first member steps out so that its place is empty for the second, whose own place
        // then becomes free for the first. Compaction stays off throughout, or the remaining
        // members could shift into the slots noted above.
        SetCharFormationPosition(pFormation, uiChar1, QUADRANT_NONE, -1, false, false, false);
        SetCharFormationPosition(pFormation, uiChar2, bQuadrant1, bSlot1, false, false, true);
        SetCharFormationPosition(pFormation, uiChar1, bQuadrant2, bSlot2, false, false, true);
        return;
    }
    // A dead member has no place but remembers its quadrant, so the first member moves there if
    // there is room.
    if (QuadrantValid(pSecond->bPrevQuadrant))
        MoveCharToQuadrant(pFormation, uiChar1, pSecond->bPrevQuadrant);
}

void UpdateFormationForCondition(PartyFormation* pFormation, UINT32 uiChar)
{
    const PCRecord* pPC = OccupiedChar(INT32(uiChar));
    FormationSlotEntry* pEntry = EntryOf(pFormation, uiChar);
    if (pPC == nullptr || pEntry == nullptr)
        return;
    if (pPC->uiWorstCondition >= COND_DEAD)
    {
        // Already taken out. Going on would overwrite the remembered quadrant with none.
        if (pEntry->bQuadrant == QUADRANT_NONE)
            return;
        // Read before the member is taken out, since that clears it. It is stored as the place to
        // return to.
        const INT8 bQuadrant = pEntry->bQuadrant;
        TakeOutOfFormation(pFormation, uiChar, false);
        pEntry->bPrevQuadrant = bQuadrant;
        return;
    }
    // A living member who has a place needs no change; from here on the member has come back to
    // life or never had a place.
    if (pEntry->bQuadrant != QUADRANT_NONE)
        return;
    const INT8 bRemembered = pEntry->bPrevQuadrant;
    // The old quadrant comes first if it still has room, else the usual order for newcomers
    // applies.
    if (QuadrantValid(bRemembered) && !Full(pFormation, bRemembered))
        PlaceInto(pFormation, uiChar, bRemembered, pFormation == &gStatus.Formation);
    else
    {
        pEntry->bQuadrant = QUADRANT_NONE;
        pEntry->bSlot = -1;
        PlaceInFirstRoom(pFormation, uiChar, true);
    }
    // The memory is used up, whether or not the member got its old quadrant back.
    pEntry->bPrevQuadrant = QUADRANT_NONE;
}

void RemoveAbsentFromFormation(PartyFormation* pFormation)
{
    for (UINT32 c = 0; c < MAX_CHARS; ++c)
    {
        if (OccupiedChar(INT32(c)) != nullptr)
            continue;
        // Done before the grid is checked, so that cells naming an absent member no longer match
        // an entry and are emptied below.
        TakeOutOfFormation(pFormation, c, false);
        pFormation->SlotEntry[c].bPrevQuadrant = QUADRANT_NONE;
    }
    // A place that names an absent or misplaced member is emptied.
    for (UINT32 q = 0; q < QUADRANT_COUNT; ++q)
    {
        UINT8 ubCount = 0;
        for (UINT32 s = 0; s < MAX_CHARS_PER_QUADRANT; ++s)
        {
            INT8& bChar = pFormation->bOccupantChar[q][s];
            // The range tests come first because the cell's value is then used as an index. A cell
            // survives only if the member's entry points back at exactly this place.
            if (bChar < 0 || bChar >= INT8(MAX_CHARS) ||
                pFormation->SlotEntry[bChar].bQuadrant != INT8(q) ||
                pFormation->SlotEntry[bChar].bSlot != INT8(s))
                bChar = -1;
            else
                ++ubCount;
        }
        // Recounted from the cells that survived. The placing below relies on these counts to find
        // room.
        pFormation->ubQuadrantOccupants[q] = ubCount;
    }
    // A member whose place the grid does not hold (a damaged file) joins
    // again as a newcomer would.
    for (UINT32 c = 0; c < MAX_CHARS; ++c)
    {
        FormationSlotEntry& entry = pFormation->SlotEntry[c];
        if (entry.bFacing > FACING_NONE)
            entry.bFacing = FACING_NONE;
        if (!QuadrantValid(entry.bPrevQuadrant))
            entry.bPrevQuadrant = QUADRANT_NONE;
        const bool fHeld = PlaceValid(entry.bQuadrant, entry.bSlot) &&
                           pFormation->bOccupantChar[entry.bQuadrant][entry.bSlot] == INT8(c);
        // Left alone are members the grid confirms and those properly out of the formation, such
        // as the dead.
        if (fHeld || (entry.bQuadrant == QUADRANT_NONE && entry.bSlot == -1))
            continue;
        // The bad place is wiped before the member is placed again, because a move clears the old
        // cell and that cell may now belong to someone else.
        entry.bQuadrant = QUADRANT_NONE;
        entry.bSlot = -1;
        const PCRecord* pPC = OccupiedChar(INT32(c));
        // The dead stay out until they are revived.
        if (pPC != nullptr && pPC->uiWorstCondition < COND_DEAD)
            PlaceInFirstRoom(pFormation, c, false);
    }
}

void ApplyRequestedFormation(PartyFormation* pRequested, PartyFormation* pParty)
{
    PartyFormation s;
    // Built from empty, so the order of requests cannot collide with old places: two members who
    // ask for each other's slots both get them.
    InitPartyFormation(&s);
    // Members able to act choose first. The others are placed afterwards in whatever room is left.
    for (UINT32 c = 0; c < MAX_CHARS; ++c)
    {
        if (OccupiedChar(INT32(c)) != nullptr && CharIsAbleToAct(c) &&
            !PlaceAble(&s, pRequested, c))
            s.SlotEntry[c] = pParty->SlotEntry[c];
    }
    for (UINT32 c = 0; c < MAX_CHARS; ++c)
    {
        const PCRecord* pPC = OccupiedChar(INT32(c));
        if (pPC == nullptr || CharIsAbleToAct(c))
            continue;
        if (pPC->uiWorstCondition >= COND_DEAD)
        {
            // The dead keep their old record, including the remembered quadrant. They hold a place
            // only if the old one is valid and still free.
            s.SlotEntry[c] = pParty->SlotEntry[c];
            const FormationSlotEntry& entry = s.SlotEntry[c];
            if (PlaceValid(entry.bQuadrant, entry.bSlot) &&
                s.bOccupantChar[entry.bQuadrant][entry.bSlot] == -1)
                Occupy(&s, c, entry.bQuadrant, entry.bSlot, entry.bFacing, entry.bPrevQuadrant);
            else
                s.SlotEntry[c].bQuadrant = s.SlotEntry[c].bSlot = -1;
            continue;
        }
        // Alive but unable to act: the request is not followed, and the member stays put or makes
        // way.
        PlaceUnable(&s, pRequested, c);
    }
    // Requested slots may leave a lone member at a side or a pair with one in the middle. Since
    // the formation being built is not the live one, these moves draw nothing.
    for (INT8 q = 0; q < INT8(QUADRANT_COUNT); ++q)
        CompactQuadrant(&s, q);
    // Both copies get the result, so a request that was only partly met does not linger as a
    // pending change.
    std::memcpy(pParty, &s, sizeof(s));
    std::memcpy(pRequested, &s, sizeof(s));
    // One rebuild for the whole change.
    RebuildCageAndRadar();
}

// ---- the party formation and combat -----------------------------------------------------------

void SaveFormationForCombat()
{
    if (gXStatus.fCombatMode == 0)
        srAssertFail("gXStatus.fCombatMode", __FILE__, __LINE__, nullptr);
    if (gpCombat != nullptr)
        std::memcpy(&gpCombat->SavedFormation, &gStatus.Formation, sizeof(PartyFormation));
}

void RestoreFormationAfterCombat()
{
    if (gpCombat == nullptr)
        return;
    // An unchanged formation is neither redrawn nor announced.
    if (std::memcmp(&gStatus.Formation, &gpCombat->SavedFormation, sizeof(PartyFormation)) != 0)
    {
        std::memcpy(&gStatus.Formation, &gpCombat->SavedFormation, sizeof(PartyFormation));
        RebuildCageAndRadar();
        if (MainScreen())
            GetMainScreenServices().MGSTextBoxAddMessage(
                PALETTE_RESTORED, GameTextOrEmpty(TEXT_RESTORED), -1, -1, false);
    }
    // Done in either case, so that the requested formation matches the one now in force.
    SyncRequestedFormation();
}

void RefreshFormationForCondition(INT32 iSlot)
{
    if (!SlotInRange(iSlot))
        return;
    UpdateFormationForCondition(&gStatus.Formation, UINT32(iSlot));
    // During combat the saved copy must follow too. Otherwise restoring it would put a member who
    // died in the fight back in place, or leave out one who was revived.
    if (gXStatus.fCombatMode != 0 && gpCombat != nullptr)
        UpdateFormationForCondition(&gpCombat->SavedFormation, UINT32(iSlot));
    else
        SyncRequestedFormation();
}

void SyncRequestedFormation()
{
    std::memcpy(&gXStatus.RequestedFormation, &gStatus.Formation, sizeof(PartyFormation));
}

bool CharIsAbleToAct(UINT32 uiChar)
{
    // Needs hit points and a worst condition below 13; an empty slot or a number outside the party
    // gives false.
    return CharLivesBelow(OccupiedChar(INT32(uiChar)), COND_CANNOT_ACT);
}

// ---- headings -------------------------------------------------------------------------------

void SyncPartyHeadingWithCamera()
{
    const UINT32 h = WholeDegrees(GetGDCameraHeadingDegrees());
    // While movement is halted the camera may look around without turning the party, so only the
    // view heading follows.
    if (!IsPartyMovementHalted())
        gStatus.uiPartyFacing = h;
    // Stored directly and not through ChangeViewHeading, since the camera is the source here and
    // must not be moved in turn.
    if (gStatus.uiViewHeading != h)
    {
        gStatus.uiViewHeading = h;
        TurnViewCone();
    }
}

void SetPartyHeading(UINT32 uiDegrees)
{
    const UINT32 h = WholeDegrees(INT32(uiDegrees % DEGREES));
    // Sets the direction that the members' facings are measured from, and then swings the view to
    // it at once.
    gStatus.uiPartyFacing = h;
    ChangeViewHeading(h, false);
}

void SetViewHeading(UINT32 uiDegrees, bool fSmooth)
{
    ChangeViewHeading(WholeDegrees(INT32(uiDegrees % DEGREES)), fSmooth);
}

void SetPartyFacing(INT32 iSlot)
{
    // Only the selected member steers the view, and only while the view is not locked.
    if (gConfig.fLockViewHeading != 0 || iSlot != gStatus.iSelectedCharacter || !SlotInRange(iSlot))
        return;
    const UINT32 uiFacing = gStatus.Formation.SlotEntry[iSlot].bFacing;
    if (uiFacing >= FACING_NONE)
        return;
    // Turns the view alone and leaves the party's facing as it is. With the party at 300 and the
    // member facing 2, 300 + 180 = 480 gives a view heading of 120.
    ChangeViewHeading(
        WholeDegrees(INT32(gStatus.uiPartyFacing % DEGREES) + QUARTER * INT32(uiFacing)),
        gConfig.fSmoothTurning != 0);
}

// ---- facing toward targets and the facing tests --------------------------------------------

UINT32 QuadrantFacing(UINT32 uiChar, UINT32 uiOther)
{
    const FormationSlotEntry* pSource = PartyEntry(uiChar);
    const FormationSlotEntry* pTarget = PartyEntry(uiOther);
    // The one who turns must have a place; the other may lack one, which gives no facing further
    // down.
    if (pSource == nullptr || pSource->bQuadrant == QUADRANT_NONE)
    {
        srAssertFail("bSourceQuadrant != -1", __FILE__, __LINE__, nullptr);
        return FACING_NONE;
    }
    const INT32 s = pSource->bQuadrant;
    const INT32 t = pTarget != nullptr ? pTarget->bQuadrant : QUADRANT_NONE;
    // Members of the same quadrant have no direction between them.
    if (s == t || !QuadrantValid(t))
        return FACING_NONE;
    // Outside the centre the other member's quadrant number is itself the facing: from the front
    // quadrant toward the rear it is 2, and toward the right it is 1.
    if (t != QUADRANT_MIDDLE)
        return UINT32(t);
    // Toward the centre: the member turns inward.
    static constexpr UINT32 INWARD[] = {2, 3, 0, 1};
    // The way inward is the opposite of the own quadrant: front looks back (2) and right looks
    // left (3).
    return s < QUADRANT_MIDDLE ? INWARD[s] : FACING_NONE;
}

UINT32 SectorOfHeading(INT32 iDegrees, UINT32 uiPartyHeading)
{
    // Expects degrees from 0 to 359, so the difference is above -360 and one added turn is enough.
    INT32 d = iDegrees - INT32(uiPartyHeading % DEGREES);
    if (d < 0)
        d += INT32(DEGREES);
    // The 45 degrees centre each quarter on its direction: 44 gives 89 / 90 = 0, 45 gives 1, 314
    // gives 359 / 90 = 3, and 315 wraps to 0. With the party at 350 and a target at 80 the
    // difference is 90, so the sector is 1.
    const UINT32 uiSector = UINT32((d + HALF_QUARTER) % INT32(DEGREES) / QUARTER);
    if (uiSector > 3)
    {
        srAssertFail("FALSE", __FILE__, __LINE__, nullptr);
        return 0;
    }
    return uiSector;
}

UINT32 MonsterSectorFromParty(const Vector3& position)
{
    // The camera stands for the party's position, but the sector is measured from the party's
    // facing, so looking around does not change it.
    const float flAngle = NormalizeAngle(AngleToTargetCPP(CameraPosition(), position));
    const INT32 iDegrees = INT32(WholeDegrees(INT32(flAngle * RADIANS_TO_DEGREES)));
    return SectorOfHeading(iDegrees, gStatus.uiPartyFacing);
}

void FaceCharTowardChar(UINT32 uiChar, UINT32 uiOther)
{
    StoreFacing(uiChar, QuadrantFacing(uiChar, uiOther));
}

void FaceCharTowardMonster(UINT32 uiChar, const MonsterInfoEntry* pMonsterInfo)
{
    if (pMonsterInfo == nullptr)
        return;
    StoreFacing(uiChar, MonsterSectorFromParty(MonsterPoint(pMonsterInfo)));
}

void FaceCharTowardTarget(UINT32 uiChar, const Target* pTarget)
{
    if (pTarget == nullptr)
        return;
    switch (pTarget->iType)
    {
    case TARGET_TYPE_CHAR:
    case TARGET_TYPE_DEAD_CHAR:
        if (pTarget->iChar == BAD_INDEX)
        {
            srAssertFail("pTarget->iChar != BAD_INDEX", __FILE__, __LINE__, nullptr);
            return;
        }
        FaceCharTowardChar(uiChar, UINT32(pTarget->iChar));
        return;
    case TARGET_TYPE_MONSTER:
        if (pTarget->iMonsterID == BAD_INDEX)
        {
            srAssertFail("pTarget->iMonsterID != BAD_INDEX", __FILE__, __LINE__, nullptr);
            return;
        }
        // A lookup that finds no monster is harmless, since the callee ignores null.
        FaceCharTowardMonster(
            uiChar, MonsterInfoFromID(__LINE__, __FILE__, UINT32(pTarget->iMonsterID), false));
        return;
    case TARGET_TYPE_3D_POINT:
        StoreFacing(uiChar,
                    MonsterSectorFromParty(Vector3(pTarget->vPosition[0], pTarget->vPosition[1],
                                                   pTarget->vPosition[2])));
        return;
    // Other kinds of target leave the facing unchanged.
    default:
        return;
    }
}

bool IsCharFacingChar(UINT32 uiChar, UINT32 uiOther)
{
    const UINT32 f = QuadrantFacing(uiChar, uiOther);
    // Where no direction exists, as within one quadrant, the member counts as facing the other.
    return f == FACING_NONE || f == FacingOf(uiChar);
}

bool IsCharFacingMonster(UINT32 uiChar, const MonsterInfoEntry* pMonsterInfo)
{
    // An exact match of quarters, so anywhere within the 90 degrees the member faces is enough.
    return pMonsterInfo != nullptr &&
           MonsterSectorFromParty(MonsterPoint(pMonsterInfo)) == FacingOf(uiChar);
}

bool IsCharBehindChar(UINT32 uiAttacker, UINT32 uiDefender)
{
    // Seen from the defender: its direction toward the attacker must be opposite to its facing.
    // Members of one quadrant are never behind each other.
    const UINT32 f = QuadrantFacing(uiDefender, uiAttacker);
    return f != FACING_NONE && Opposite(f, FacingOf(uiDefender));
}

bool IsMonsterBehindChar(const MonsterInfoEntry* pMonsterInfo, UINT32 uiChar)
{
    return pMonsterInfo != nullptr &&
           Opposite(MonsterSectorFromParty(MonsterPoint(pMonsterInfo)), FacingOf(uiChar));
}

bool IsMonsterFacingParty(const MonsterInfoEntry* pMonsterInfo)
{
    return pMonsterInfo != nullptr &&
           HeadingWithin(MonsterPoint(pMonsterInfo), CameraPosition(),
                         MonsterHeadingOf(pMonsterInfo), FACING_TOLERANCE);
}

bool IsMonsterFacingMonster(const MonsterInfoEntry* pMonsterInfo, const MonsterInfoEntry* pOther)
{
    return pMonsterInfo != nullptr && pOther != nullptr &&
           HeadingWithin(MonsterPoint(pMonsterInfo), MonsterPoint(pOther),
                         MonsterHeadingOf(pMonsterInfo), FACING_TOLERANCE);
}

bool IsMonsterFacingPoint(const MonsterInfoEntry* pMonsterInfo, const Vector3& position)
{
    return pMonsterInfo != nullptr &&
           HeadingWithin(MonsterPoint(pMonsterInfo), position, MonsterHeadingOf(pMonsterInfo),
                         FACING_TOLERANCE);
}

bool IsPartyBehindMonster(const MonsterInfoEntry* pMonsterInfo)
{
    if (pMonsterInfo == nullptr)
        return false;
    // Measured from the monster's heading to the direction of the party; the comparison is
    // inclusive, so exactly the limit counts as behind.
    return AngleDifference(MonsterHeadingOf(pMonsterInfo),
                           AngleToTargetCPP(MonsterPoint(pMonsterInfo), CameraPosition())) >=
           BEHIND_ANGLE;
}

bool IsMonsterBehindMonster(const MonsterInfoEntry* pMonsterInfo, const MonsterInfoEntry* pOther)
{
    if (pMonsterInfo == nullptr || pOther == nullptr)
        return false;
    // The heading is that of pOther, the monster whose back is tested; pMonsterInfo is the one
    // standing behind it.
    return AngleDifference(MonsterHeadingOf(pOther),
                           AngleToTargetCPP(MonsterPoint(pOther), MonsterPoint(pMonsterInfo))) >=
           BEHIND_ANGLE;
}
