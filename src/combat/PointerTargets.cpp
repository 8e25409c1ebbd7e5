/*
 * Turns the mouse pointer and target-cycling requests into combat targets for a party member, and
 * paints monsters to show what may be or will be hit. Pointer picks and cycling steps are checked
 * against the member's current action, stored through SetCharTarget as a monster or group target,
 * then marked with a spoken quote. Cycling memory, per-group sight counts and a pick hint live in
 * one module-wide state that ResetPointerTargets clears. Cone and area queries gather monster IDs
 * by geometry and sight. The previews store the last aim point first, then collect a spell's
 * victims there through ApplySpellEffect in preview mode and highlight them.
 */
#include "combat/PointerTargets.h"

#include "combat/SpellCasts.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <utility>

#include "combat/AutoTarget.h"
#include "combat/Combat.h"
#include "combat/CombatActions.h"
#include "combat/CombatRanges.h"
#include "combat/CombatSight.h"
#include "combat/CombatSupport.h"
#include "combat/Hostility.h"
#include "combat/Targeting.h"
#include "game/MonsterGroup.h"
#include "game/MonsterManager.h"
#include "game/UtilityFunctions.h"
#include "objects/MonsterSight.h"
#include "platform/DebugOutput.h"
#include "platform/Format.h"
#include "render/3d.h"
#include "render/3dapi.h"
#include "render/Cursor3d.h"
#include "services/ConversationServices.h"
#include "services/InterfaceServices.h"
#include "services/MainScreenServices.h"
#include "services/ObjectServices.h"
#include "services/ServiceRegistry.h"
#include "sr/srAssert.h"
#include "sr/srScene.h"
#include "world/PartyCamera.h"

namespace
{
// Indexed directly by highlight value in ModifyMonsterColor, so the rows must stay in the order of
// the HIGHLIGHT_ constants. The all-zero row also serves as the "no highlight" state that
// UpdateConePreview tests for.
constexpr float COLOURS[3][4] = {{0, 0, 0, 0}, {0, 1, 0, 1}, {1, 0, 0, 1}};
constexpr float BEARING_DEGREES_PER_RADIAN = 57.295776f;
// Starting point of the nearest-monster searches. Their comparisons are strict, so a monster at
// this distance or beyond is never picked.
constexpr float START_DISTANCE = 999999.0f;
constexpr float PICK_LIMIT_FACTOR = 1.5f;
constexpr INT32 CURSOR_TARGET = 6;
constexpr INT32 CURSOR_BUSY = 7;

// What is remembered about one monster group. A default entry means that nobody in it was cycled
// to yet and that both sight counts are zero.
struct GroupCycle
{
    INT32 iLastMember = BAD_INDEX;
    INT32 iVisible = 0;
    INT32 iReachable = 0;
};

// Holds IDs instead of pointers for the cycling memory, so a monster or group that has since gone
// is simply not found and cycling starts over.
struct PointerState
{
    INT32 iLastMonster = BAD_INDEX;
    INT32 iLastGroup = BAD_INDEX;
    // Keyed by group ID. Entries appear on first use in TargetNextInGroup and
    // UpdateGroupSightCounts, and only ResetPointerTargets removes them.
    std::map<UINT32, GroupCycle> groups;
    // A position in the monster list, not a monster ID. It is just a hint: AnyMonsterPickable
    // tests the monster there again before relying on it.
    INT32 iPickIndex = 0;
};

PointerState gPointer;

ObjectServices& Objects()
{
    return GetObjectServices();
}

// Null while the service is not registered, so callers have to test the result before using it.
MainScreenServices* MainScreen()
{
    return IsMainScreenServicesRegistered() ? &GetMainScreenServices() : nullptr;
}

// Zero and negative IDs are turned away before the cast, which would otherwise make -1 into
// 4294967295 and look that up.
MonsterInfoEntry* LiveMonster(INT32 iMonsterID)
{
    if (iMonsterID <= 0)
        return nullptr;
    return MonsterInfoFromID(__LINE__, __FILE__, UINT32(iMonsterID), false);
}

// Visits the non-null entries of the monster list without testing whether they are active, alive
// or have a 3D object. Callers that depend on those conditions must check them in the callback.
// The list length is read again on each pass.
template <typename F> void ForEachLiveMonster(F f)
{
    for (INT32 i = 0; i < PLLength(gXStatus.plsMonsterList); ++i)
        if (auto* p = PLGetAs<MonsterInfoEntry>(gXStatus.plsMonsterList, i); p != nullptr)
            f(p);
}

Vector3 CameraPosition()
{
    Vector3 position(0, 0, 0);
    GetGDCameraPosition(&position);
    return position;
}

Vector3 MonsterPosition(Monster* p3D)
{
    Vector3 position(0, 0, 0);
    Objects().Monster3DGetPosition(p3D, &position);
    return position;
}

Vector3 PointOf(const INT32* piPoint)
{
    return Vector3(float(piPoint[0]), float(piPoint[1]), float(piPoint[2]));
}

// Common filter of the cone and area queries: active, with hit points left, present in the 3D
// world, not marked dead, and of a species that may be attacked. After it passes, p3D can be used
// without another null test.
bool Targetable(const MonsterInfoEntry* p)
{
    if (p == nullptr || p->fActive == 0 || p->uiHP == 0 || p->p3D == nullptr ||
        MonsterHasCondition(p, COND_DEAD))
        return false;
    const MonsterDBRecord* pSpecies = MonsterDBFromInfo(p);
    return pSpecies != nullptr && pSpecies->fNotAttackable == 0;
}

bool OnSide(const MonsterInfoEntry* p, INT32 iSide)
{
    return iSide == SIDE_ANY || INT32(p->ubDisposition) == iSide;
}

// Tells the choosing functions whether to store a group or a single monster. Only spell and item
// orders can need a group; other orders and the exploration slot answer false, so they aim at one
// monster.
bool CurrentNeedsGroup(INT32 iSlot)
{
    if (CurrentActionSlot(iSlot) == ACTION_SLOT_EXPLORATION)
        return false;
    CharOrder order;
    if (!GetSlotAction(iSlot, ACTION_SLOT_CURRENT, &order))
        return false;
    return (order.iCode == ORDER_SPELL || order.iCode == ORDER_ITEM) &&
           TargetKindForAction(order.iCode, order.iValue, order.item.pItem) == TARGET_NEED_GROUP;
}

// Reads the target back from the member's current slot, so it has to be called after
// SetMonsterTarget or SetGroupTarget; called earlier it would show the previous target.
void AnnounceTarget(INT32 iSlot)
{
    GetConversationServices().PlayPCReactionQuote(iSlot, false);
    Source source;
    SetSourceCharacter(iSlot, &source);
    ShowAttackTargetInfo(&source, GetCharActionTarget(iSlot, ACTION_SLOT_CURRENT));
}

void SetMonsterTarget(INT32 iSlot, INT32 iMonsterID)
{
    Target target;
    target.iType = TARGET_TYPE_MONSTER;
    target.iMonsterID = iMonsterID;
    SetCharTarget(iSlot, target, ACTION_SLOT_CURRENT);
}

void SetGroupTarget(INT32 iSlot, INT32 iGroupID)
{
    Target target;
    target.iType = TARGET_TYPE_GROUP;
    target.iGroupID = iGroupID;
    SetCharTarget(iSlot, target, ACTION_SLOT_CURRENT);
}

bool ReachableForCycling(INT32 iSlot, MonsterInfoEntry* p)
{
    return CharCanReachTarget(iSlot, HAND_ANY, p, ACTION_SLOT_CURRENT, false);
}

// Decides whether NextTargetGroup may stop at this group. For an action aimed at a character or
// monster, one reachable member is enough; for a group action the group as a whole must be in
// range. Other target kinds never qualify.
bool GroupQualifies(INT32 iSlot, const MonsterGroupEntry* pGroup)
{
    const MonsterDBRecord* pSpecies = GroupMonsterDB(pGroup);
    if (pSpecies == nullptr || pSpecies->fNotAttackable != 0)
        return false;
    const INT32 iKind = GetTargetNeededForCharAction(iSlot);
    if (iKind == TARGET_NEED_CHAR || iKind == TARGET_NEED_MONSTER)
    {
        for (INT32 i = 0; i < GroupMemberCount(pGroup); ++i)
            if (ReachableForCycling(iSlot, GroupMember(pGroup, i)))
                return true;
        return false;
    }
    if (iKind == TARGET_NEED_GROUP)
    {
        Source source;
        SetSourceCharacter(iSlot, &source);
        return GroupInRangeOfSource(&source, pGroup, ACTION_SLOT_CURRENT);
    }
    return false;
}

// The projected coordinates run from 0 to 1 across the view, edges included: (0.5, 1.0) is on
// screen, (1.01, 0.5) is not. A point the camera cannot project counts as off screen.
bool ProjectsOnScreen(const srCamera* pCamera, const Vector3& point)
{
    srVector3T<float> out;
    if (!pCamera->project(srVector3T<float>(point.x, point.y, point.z), out))
        return false;
    return out.x >= 0.0f && out.x <= 1.0f && out.y >= 0.0f && out.y <= 1.0f;
}

// Spell number 0 means that the current action casts no spell, and the previews then do nothing.
bool IsSelectedSpellAction(INT32 iSlot, INT32* piSpell)
{
    *piSpell = SpellOfAction(iSlot, ACTION_SLOT_CURRENT);
    return *piSpell != 0;
}
} // namespace

// ---- the pointer and its highlights -------------------------------------------------------

INT32 GetNearestVisibleMonsterID()
{
    INT32 iBest = BAD_INDEX;
    float flBest = START_DISTANCE;
    auto test = [&](MonsterInfoEntry* p)
    {
        // The cheap pointer tests come first, so that sight is refreshed only for monsters
        // actually under the mouse.
        if (p->fActive == 0 || p->p3D == nullptr || Objects().Monster3DIsDying(p->p3D) ||
            Objects().MonsterHidden(p->p3D) || !Objects().Monster3DIsUnderMouse(p->p3D))
            return;
        // Refreshed before the activity test below, so that the test is made after this monster's
        // sight lines are brought up to date.
        UpdateAllMonstersLOSAndLOF(p, true, false);
        if (!Objects().MonsterIsActive(p->p3D))
            return;
        const float flDistance = Objects().Monster3DDistanceFromCamera(p->p3D);
        // A negative distance is rejected. Of two monsters at the same distance the one earlier in
        // the list wins, as the comparison is strict.
        if (flDistance >= 0.0f && flDistance < flBest)
        {
            flBest = flDistance;
            iBest = INT32(p->uiMonsterID);
        }
    };
    ForEachLiveMonster(test);
    // In developer mode the monsters not yet born compete as well. They share flBest with the
    // first pass, so one of them wins only by being nearer than the best live monster.
    if (MainScreenServices* pScreen = MainScreen();
        pScreen != nullptr && pScreen->MGSDeveloperMode())
        for (INT32 i = 0; i < PLLength(gXStatus.plsUnbornMonsterList); ++i)
            if (auto* p = PLGetAs<MonsterInfoEntry>(gXStatus.plsUnbornMonsterList, i))
                test(p);
    return iBest;
}

void ModifyMonsterColor(Monster* pMonster, INT32 iColour)
{
    if (pMonster == nullptr)
        return;
    // Any value other than green or red becomes "none", which keeps the index inside the colour
    // table.
    const INT32 iIndex =
        iColour == HIGHLIGHT_GREEN || iColour == HIGHLIGHT_RED ? iColour : HIGHLIGHT_NONE;
    Objects().Monster3DSetHighlight(pMonster, COLOURS[iIndex]);
}

bool HoverMonster(INT32 iMonsterID, INT32 iSlot, bool fOn)
{
    MonsterInfoEntry* pMonster = LiveMonster(iMonsterID);
    if (pMonster == nullptr || pMonster->p3D == nullptr)
        return false;
    // The result tells whether the monster is a valid target, not whether the call worked, so
    // switching the highlight off also returns false.
    if (!fOn)
    {
        ModifyMonsterColor(pMonster->p3D, HIGHLIGHT_NONE);
        return false;
    }
    // With no member given the monster counts as valid and shows green. Otherwise the member's
    // action is checked first, and the monster only if the action itself is valid.
    const bool fValid =
        iSlot == BAD_INDEX || (CheckCharActionValid(iSlot, ACTION_SLOT_CURRENT, true, false) &&
                               MonsterValidForChar(iSlot, iMonsterID, true, false));
    MainScreenServices* pScreen = MainScreen();
    const bool fDialog = pScreen != nullptr && pScreen->MGSHasModalDialog();
    if (fValid)
    {
        ModifyMonsterColor(pMonster->p3D, HIGHLIGHT_GREEN);
        // The target cursor appears only on the plain main screen: no modal dialog, no subscreen,
        // no targeting mode in progress, and never in place of the busy cursor.
        if (!fDialog && !TargetingPending() && pScreen != nullptr &&
            pScreen->MGSNoSubscreenOpen() && gXStatus.iCurrentCursor != CURSOR_BUSY)
            GetInterfaceServices().SetCurrentCursor(CURSOR_TARGET);
    }
    else
    {
        ModifyMonsterColor(pMonster->p3D, HIGHLIGHT_RED);
        // Restores only when the target cursor is showing, so that a cursor set by other code is
        // left alone.
        if (!fDialog && gXStatus.iCurrentCursor == CURSOR_TARGET)
            GetInterfaceServices().RestoreCursor();
    }
    return fValid;
}

void UpdateHoverHighlights(INT32 iSelected, INT32 iHoveredID)
{
    // The main game screen names no member whose targets it shows: the
    // selected member's are shown, and only while no targeting mode is on.
    const INT32 iShown = iSelected;
    const bool fBits = !TargetingPending();
    ForEachLiveMonster(
        [&](MonsterInfoEntry* p)
        {
            if (p->fActive == 0 || p->p3D == nullptr)
                return;
            // The slot is range-checked before the shift. Each member owns one bit of the mask:
            // slot 3, for example, tests 1 << 3 = 8.
            const bool fTargeted = fBits && SlotInRange(iShown) &&
                                   (Objects().Monster3DGetTargetingBits(p->p3D) & (1u << iShown));
            // Monsters that are neither hovered nor targeted go through the "off" path, so one
            // pass both paints the new highlights and wipes the old ones.
            HoverMonster(INT32(p->uiMonsterID), iShown,
                         INT32(p->uiMonsterID) == iHoveredID || fTargeted);
        });
}

void RefreshTargetHighlights(INT32 iSlot, bool fShow)
{
    // While the selected member is choosing a target, the highlights belong to the targeting mode
    // and must not be repainted from the stored target bits.
    if (iSlot == gStatus.iSelectedCharacter && TargetingPending())
        return;
    ForEachLiveMonster(
        [&](MonsterInfoEntry* p)
        {
            if (p->fActive == 0 || p->p3D == nullptr)
                return;
            const bool fMarked =
                SlotInRange(iSlot) && (Objects().Monster3DGetTargetingBits(p->p3D) & (1u << iSlot));
            // Unmarked monsters are cleared even when fShow is true, so the highlights of another
            // member do not linger beside this one's.
            ModifyMonsterColor(p->p3D, fShow && fMarked ? HIGHLIGHT_GREEN : HIGHLIGHT_NONE);
        });
    if (MainScreenServices* pScreen = MainScreen())
        pScreen->MGSRedrawMonsterGroups();
    // The loop above has also wiped the green of the monsters in the cone, so in cone mode they
    // are painted again.
    if (!fShow && GetTargetingMode() == TARGET_NEED_CONE)
        HighlightConeVictims();
}

void ModifyGroupColor(INT32 iGroupID, INT32 iColour)
{
    // BAD_INDEX is a caller's mistake and asserts, whereas an ID whose group cannot be found is
    // tolerated below.
    if (iGroupID == BAD_INDEX)
    {
        srAssertFail("uiGroupID != BAD_INDEX", __FILE__, __LINE__, nullptr);
        return;
    }
    const MonsterGroupEntry* pGroup = GroupFromID(UINT32(iGroupID));
    if (pGroup == nullptr)
    {
        // Clearing the colour of a group that no longer exists is normal and stays silent; only an
        // attempt to paint one is logged.
        if (iColour != HIGHLIGHT_NONE)
            DEBUG_MSG(FormatString("ERROR: ModifyGroupColor - invalid ID, groupID %d, color %d",
                                   iGroupID, iColour));
        return;
    }
    for (INT32 i = 0; i < GroupMemberCount(pGroup); ++i)
        if (const MonsterInfoEntry* p = GroupMember(pGroup, i))
            ModifyMonsterColor(p->p3D, iColour);
}

void HighlightNextInGroup(INT32 iSlot, MonsterGroupEntry* pGroup, INT32 iColour)
{
    // Only looks ahead: NextTargetInGroup does not move the cycling position, so the painted
    // monster is the one the next step will choose.
    const INT32 iNext = NextTargetInGroup(iSlot, pGroup);
    if (MonsterInfoEntry* p = LiveMonster(iNext))
        ModifyMonsterColor(p->p3D, iColour);
}

// ---- choosing by pointer and by cycling ---------------------------------------------------------

void TargetClickedMonster(INT32 iSlot, INT32 iMonsterID, bool fAllowChar)
{
    // A monster the action cannot aim at leaves the member's previous target in place, and no
    // quote is played.
    if (!MonsterValidForChar(iSlot, iMonsterID, fAllowChar, true))
        return;
    MonsterInfoEntry* pMonster = LiveMonster(iMonsterID);
    // When the current spell or item needs a group, clicking one monster selects the whole group
    // it belongs to.
    if (CurrentNeedsGroup(iSlot) && pMonster != nullptr)
        SetGroupTarget(iSlot, INT32(pMonster->uiGroupID));
    else
        SetMonsterTarget(iSlot, iMonsterID);
    GetConversationServices().PlayPCReactionQuote(iSlot, false);
}

namespace
{
// The nearest monster hostile to the member that its action may aim at.
INT32 NearestHostileTargetFor(INT32 iSlot)
{
    ObjectServices& objects = GetObjectServices();
    INT32 iBest = BAD_INDEX;
    float flBest = START_DISTANCE;
    ForEachLiveMonster(
        [&](MonsterInfoEntry* p)
        {
            // Only monsters hostile to this particular member are considered, which is narrower
            // than what the member may legally aim at by clicking.
            if (p->p3D == nullptr || MonsterVsCharDisposition(p, iSlot) != DISP_HOSTILE ||
                !MonsterValidForChar(iSlot, INT32(p->uiMonsterID), false, false))
                return;
            const float flDistance = objects.Monster3DDistanceToParty(p->p3D);
            // Distance is measured to the party, not to the camera as in the pointer pick. On a
            // tie the earlier monster in the list is kept.
            if (flDistance < flBest)
            {
                flBest = flDistance;
                iBest = INT32(p->uiMonsterID);
            }
        });
    return iBest;
}
} // namespace

bool AimAtDefaultTarget(INT32 iSlot)
{
    CharOrder order;
    // An empty slot or a member without a current action has nothing to aim, and its target is
    // left as it was.
    if (OccupiedChar(iSlot) == nullptr || !GetSlotAction(iSlot, ACTION_SLOT_CURRENT, &order))
        return false;
    // An action that needs a party member defaults to the member who performs it.
    if (TargetKindForAction(order.iCode, order.iValue, order.item.pItem) == TARGET_NEED_CHAR)
    {
        TargetCharacter(iSlot, iSlot, ACTION_SLOT_CURRENT);
        GetConversationServices().PlayPCReactionQuote(iSlot, false);
        return true;
    }
    const INT32 iMonsterID = NearestHostileTargetFor(iSlot);
    if (iMonsterID == BAD_INDEX)
        return false;
    // Going through the click path means that a group spell takes the nearest hostile monster's
    // whole group, and that the quote is played there.
    TargetClickedMonster(iSlot, iMonsterID, false);
    return true;
}

INT32 TargetNextInGroup(INT32 iSlot, MonsterGroupEntry* pGroup)
{
    // Returns 0 once a target is set and BAD_INDEX when there is none; in the latter case the old
    // target stays.
    if (pGroup == nullptr)
        return BAD_INDEX;
    if (CurrentNeedsGroup(iSlot))
        SetGroupTarget(iSlot, INT32(pGroup->uiGroupID));
    else
    {
        const INT32 iNext = NextTargetInGroup(iSlot, pGroup);
        if (iNext == BAD_INDEX)
            return BAD_INDEX;
        SetMonsterTarget(iSlot, iNext);
        // The new target was painted as "next" by the previous step, so that mark is removed
        // first.
        if (MonsterInfoEntry* p = LiveMonster(iNext))
            ModifyMonsterColor(p->p3D, HIGHLIGHT_NONE);
        // Must be stored before the next line, which counts on from it. With members 7, 9 and 12
        // in bearing order and 7 last, this call targets 9, stores 9 and paints 12. With a single
        // member the next one is that same monster, which turns green again.
        gPointer.groups[pGroup->uiGroupID].iLastMember = iNext;
        HighlightNextInGroup(iSlot, pGroup, HIGHLIGHT_GREEN);
        SetTargetCyclingFlag(true);
    }
    AnnounceTarget(iSlot);
    return 0;
}

INT32 TargetNextTarget(INT32 iSlot)
{
    // Groups and single monsters have separate cycling positions, so switching between a group
    // spell and an attack does not lose the place in either.
    if (CurrentNeedsGroup(iSlot))
    {
        const INT32 iGroup = NextTargetGroup(iSlot);
        if (iGroup == BAD_INDEX)
            return BAD_INDEX;
        SetGroupTarget(iSlot, iGroup);
        gPointer.iLastGroup = iGroup;
    }
    else
    {
        const INT32 iMonster = NextTargetMonster(iSlot);
        if (iMonster == BAD_INDEX)
            return BAD_INDEX;
        SetMonsterTarget(iSlot, iMonster);
        // NextTargetMonster only reads this position. Without the update here, repeated calls
        // would keep returning the same monster.
        gPointer.iLastMonster = iMonster;
    }
    AnnounceTarget(iSlot);
    SetTargetCyclingFlag(true);
    return 0;
}

INT32 NextTargetGroup(INT32 iSlot)
{
    const INT32 iCount = PLLength(gXStatus.plsMonsterGroupList);
    if (iCount == 0)
        return BAD_INDEX;
    INT32 iStart = 0;
    if (gPointer.iLastGroup != BAD_INDEX)
    {
        // A marker for "not found", needed because 0 is a legitimate start: it results when the
        // remembered group is the last in the list.
        iStart = -1;
        for (INT32 i = 0; i < iCount; ++i)
        {
            const auto* pGroup = PLGetAs<MonsterGroupEntry>(gXStatus.plsMonsterGroupList, i);
            if (pGroup != nullptr && INT32(pGroup->uiGroupID) == gPointer.iLastGroup)
                iStart = (i + 1) % iCount;
        }
        // The remembered group has left the list, so it is forgotten and the search begins at the
        // first group.
        if (iStart < 0)
        {
            gPointer.iLastGroup = BAD_INDEX;
            iStart = 0;
        }
    }
    // Makes one full round that ends with the remembered group itself. With 4 groups and index 2
    // remembered, the order is 3, 0, 1, 2, so a sole qualifying group is returned again instead of
    // BAD_INDEX.
    for (INT32 n = 0; n < iCount; ++n)
    {
        const auto* pGroup =
            PLGetAs<MonsterGroupEntry>(gXStatus.plsMonsterGroupList, (iStart + n) % iCount);
        if (pGroup != nullptr && GroupQualifies(iSlot, pGroup))
            return INT32(pGroup->uiGroupID);
    }
    return BAD_INDEX;
}

INT32 NextTargetMonster(INT32 iSlot)
{
    // The candidates are rebuilt on each call from the member's present action, so monsters that
    // became invalid since the last step drop out of the cycle.
    std::vector<INT32> ids;
    ForEachLiveMonster(
        [&](MonsterInfoEntry* p)
        {
            if (MonsterValidForChar(iSlot, INT32(p->uiMonsterID), false, false))
                ids.push_back(INT32(p->uiMonsterID));
        });
    return NextByBearing(ids, gPointer.iLastMonster);
}

INT32 NextTargetInGroup(INT32 iSlot, const MonsterGroupEntry* pGroup)
{
    if (pGroup == nullptr)
        return BAD_INDEX;
    std::vector<INT32> ids;
    for (INT32 i = 0; i < GroupMemberCount(pGroup); ++i)
        if (const MonsterInfoEntry* p = GroupMember(pGroup, i);
            p != nullptr && MonsterValidForChar(iSlot, INT32(p->uiMonsterID), false, false))
            ids.push_back(INT32(p->uiMonsterID));
    // Each group continues from its own last member, independently of the position used by
    // NextTargetMonster.
    return NextByBearing(ids, LastCycledMember(pGroup));
}

INT32 NextByBearing(const std::vector<INT32>& ids, INT32 iPrevious)
{
    // Orders the candidates by their direction from the camera and returns the one after
    // iPrevious, so that cycling sweeps around the view instead of following list order.
    if (ids.empty())
        return BAD_INDEX;
    const Vector3 camera = CameraPosition();
    std::vector<std::pair<INT32, INT32>> sorted; // (bearing in degrees, id)
    sorted.reserve(ids.size());
    for (const INT32 iID : ids)
    {
        const MonsterInfoEntry* p = LiveMonster(iID);
        // A monster that cannot be found is given the camera's own position, which keeps its ID in
        // the sort without reading a null pointer.
        const Vector3 position = p != nullptr ? MonsterPosition(p->p3D) : camera;
        const float flBearing = NormalizeAngle(AngleToTargetCPP(camera, position));
        // The bearing is cut to whole degrees: 1.0 radian gives 57.29 and is stored as 57.
        // Monsters less than a degree apart can therefore tie and are then left to the stable
        // sort.
        sorted.emplace_back(static_cast<INT32>(flBearing * BEARING_DEGREES_PER_RADIAN), iID);
    }
    // Stable, so that monsters at one bearing keep the order of the list.
    std::stable_sort(sorted.begin(), sorted.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    // The modulo wraps from the last candidate to the first: with three candidates, a match at
    // index 2 gives (2 + 1) % 3 = 0. If iPrevious is no longer among them, the lowest bearing is
    // returned.
    for (size_t i = 0; i < sorted.size(); ++i)
        if (sorted[i].second == iPrevious)
            return sorted[(i + 1) % sorted.size()].second;
    return sorted.front().second;
}

INT32 LastCycledMonster()
{
    return gPointer.iLastMonster;
}

INT32 LastCycledGroup()
{
    return gPointer.iLastGroup;
}

INT32 LastCycledMember(const MonsterGroupEntry* pGroup)
{
    if (pGroup == nullptr)
        return BAD_INDEX;
    // Uses find instead of the index operator so that merely asking does not create an entry for
    // the group.
    const auto found = gPointer.groups.find(pGroup->uiGroupID);
    return found != gPointer.groups.end() ? found->second.iLastMember : BAD_INDEX;
}

// ---- sight counts -----------------------------------------------------------------------------

bool MonsterAttachPointVisible(MonsterInfoEntry* pMonster)
{
    if (pMonster == nullptr || pMonster->p3D == nullptr)
        return false;
    // The attachment point is the monster's box in the world: its centre and
    // corners are tried, not the lower corner alone, which lies on the floor
    // and is hidden by it.
    Vector3 lo(0, 0, 0);
    Vector3 hi(0, 0, 0);
    Objects().Monster3DGetAttachPoint(pMonster->p3D, &lo, &hi);
    const Vector3 camera = CameraPosition();
    const float afFrom[3] = {camera.x, camera.y, camera.z};
    const float afMin[3] = {lo.x, lo.y, lo.z};
    const float afMax[3] = {hi.x, hi.y, hi.z};
    return TraceSegmentMidpoint(afFrom, afMin, afMax);
}

void UpdateGroupSightCounts()
{
    const INT32 iSelected = gStatus.iSelectedCharacter;
    for (INT32 i = 0; i < PLLength(gXStatus.plsMonsterGroupList); ++i)
    {
        // Inactive groups are skipped, not zeroed, so their last counts remain stored.
        const auto* pGroup = PLGetAs<MonsterGroupEntry>(gXStatus.plsMonsterGroupList, i);
        if (pGroup == nullptr || pGroup->fActive == 0)
            continue;
        INT32 iVisible = 0;
        INT32 iReachable = 0;
        for (INT32 m = 0; m < GroupMemberCount(pGroup); ++m)
        {
            MonsterInfoEntry* p = GroupMember(pGroup, m);
            // Both counts cover only monsters that are currently visible; a hidden monster within
            // reach is not counted.
            if (p == nullptr || p->p3D == nullptr || !Objects().MonsterIsVisible(p->p3D))
                continue;
            if (MonsterAttachPointVisible(p))
                ++iVisible;
            // Without a selected member there is nobody to measure reach for, and each visible
            // monster counts as reachable. This test is independent of the one above, so
            // iReachable may exceed iVisible.
            if (!SlotInRange(iSelected) ||
                CharCanReachTarget(iSelected, HAND_ANY, p, ACTION_SLOT_CURRENT, false))
                ++iReachable;
        }
        // A group seen for the first time gets a zeroed entry here. If its counts are also 0 and
        // 0, nothing has changed and no redraw is asked for.
        GroupCycle& counts = gPointer.groups[pGroup->uiGroupID];
        if (counts.iVisible == iVisible && counts.iReachable == iReachable)
            continue;
        counts.iVisible = iVisible;
        counts.iReachable = iReachable;
        if (MainScreenServices* pScreen = MainScreen())
            pScreen->MGSRedrawMonsterGroups();
    }
}

void GroupSightCounts(const MonsterGroupEntry* pGroup, INT32* piVisible, INT32* piReachable)
{
    // Reports the numbers stored by the last UpdateGroupSightCounts without recomputing them. A
    // null or unrecorded group gives zeros, and either output pointer may be null.
    GroupCycle counts;
    if (pGroup != nullptr)
        if (const auto found = gPointer.groups.find(pGroup->uiGroupID);
            found != gPointer.groups.end())
            counts = found->second;
    if (piVisible != nullptr)
        *piVisible = counts.iVisible;
    if (piReachable != nullptr)
        *piReachable = counts.iReachable;
}

// ---- cone and area queries ----------------------------------------------------------------------

bool SourceSeesMonster(const Source* pSource, MonsterInfoEntry* pMonster, INT32 iSightIndex,
                       INT32 iVisibilityIndex)
{
    if (pSource == nullptr || pMonster == nullptr)
        return false;
    // For a party member the answer comes from the party's shared sight data, not the member's
    // own, and iVisibilityIndex plays no part. Sight indexes other than 1 are read as 0.
    if (pSource->iType == SOURCE_TYPE_CHAR)
        return PartyLineByte(pMonster, iSightIndex == 1 ? 1 : 0) != 0 &&
               pMonster->fSeenByParty != SEEN_NOT;
    if (pSource->iType == SOURCE_TYPE_MONSTER)
    {
        MonsterInfoEntry* pViewer = LiveMonster(pSource->iMonsterID);
        if (pViewer == nullptr || pViewer->fActive == 0 || pMonster->fActive == 0)
            return false;
        // A monster sees itself; this is settled before the lookup of the visibility record
        // between two monsters.
        if (pViewer == pMonster)
            return true;
        return VisibilityFlag(pViewer, FindMonToMonVisibility(pViewer, pMonster),
                              iVisibilityIndex) != 0;
    }
    if (pSource->iType != SOURCE_TYPE_3D_POINT)
    {
        srAssertFail("pSource->iType == SOURCE_TYPE_3D_POINT", __FILE__, __LINE__, nullptr);
        return false;
    }
    // For a bare point the question is turned round: the monster is asked whether it can see the
    // point.
    return Objects().MonsterCanSeePoint(
        pMonster->p3D,
        Vector3(pSource->vPosition[0], pSource->vPosition[1], pSource->vPosition[2]));
}

bool InTargetingCone(const Vector3& monster, float flMonsterRadius, const Vector3& origin,
                     float flSourceRadius, float flHeading, float flElevation)
{
    // The gap is measured between the two surfaces, not the centres, and rounded down: a distance
    // of 1000.7 with radii 40 and 60 gives 900. Overlapping bodies give a negative reach, which
    // passes.
    const float flReach =
        std::floor(PointDistance(origin, monster) - flMonsterRadius - flSourceRadius);
    if (flReach > CONE_DEPTH)
        return false;
    const float flToward = AngleToTargetCPP(origin, monster);
    // The difference is taken both ways because a small angle one way round is nearly a full turn
    // the other way. With heading 10 and bearing 350 degrees the differences are 20 and 340, and
    // the smaller one decides. A difference equal to CONE_HALF_ANGLE is outside.
    if (NormalizeAngle(flHeading - flToward) >= CONE_HALF_ANGLE &&
        NormalizeAngle(flToward - flHeading) >= CONE_HALF_ANGLE)
        return false;
    const float flRise = ElevationToTargetCPP(origin, monster);
    // The same two-way test for the vertical angle, so the cone is limited in height as well as
    // sideways.
    return NormalizeAngle(flElevation - flRise) < CONE_HALF_ANGLE ||
           NormalizeAngle(flRise - flElevation) < CONE_HALF_ANGLE;
}

INT32 CollectMonstersInCone(const Source* pSource, const Vector3& origin, float flHeading,
                            float flElevation, std::vector<INT32>* pList, INT32 iSide,
                            INT32 iVisibilityIndex)
{
    // Appends to the list without clearing it, and returns only the number added by this call. A
    // null source adds nothing, since SourceSeesMonster then answers false.
    if (pList == nullptr)
        return 0;
    // Stays zero for a point source, and also for a monster source that can no longer be found.
    float flSourceRadius = 0.0f;
    if (pSource != nullptr && pSource->iType == SOURCE_TYPE_CHAR)
        flSourceRadius = CalcRangeDistanceWithPartyRadius(RANGE_NONE);
    else if (pSource != nullptr && pSource->iType == SOURCE_TYPE_MONSTER)
        if (MonsterInfoEntry* pViewer = LiveMonster(pSource->iMonsterID))
            flSourceRadius = Objects().MonsterRadius(pViewer->p3D, false);
    INT32 iAdded = 0;
    ForEachLiveMonster(
        [&](MonsterInfoEntry* p)
        {
            if (!Targetable(p) || !OnSide(p, iSide))
                return;
            Vector3 position = MonsterPosition(p->p3D);
            // The angles are measured to the monster's eye height, not to its base position, which
            // matters for tall monsters close to the source.
            position.y += Objects().MonsterEyeHeight(p->p3D);
            // Geometry is tested first, so that the sight lookup is made only for monsters already
            // inside the cone.
            if (InTargetingCone(position, Objects().MonsterRadius(p->p3D, false), origin,
                                flSourceRadius, flHeading, flElevation) &&
                SourceSeesMonster(pSource, p, 1, iVisibilityIndex))
            {
                pList->push_back(INT32(p->uiMonsterID));
                ++iAdded;
            }
        });
    return iAdded;
}

void CollectMonstersNearPoint(const Vector3& centre, const Vector3& point,
                              std::vector<INT32>* pList, float flRadius, INT32 iSide, bool fPreview)
{
    // A radius of zero means that there is no area, so not even a monster standing on the centre
    // is collected.
    if (flRadius == 0.0f || pList == nullptr)
        return;
    ForEachLiveMonster(
        [&](MonsterInfoEntry* p)
        {
            if (!Targetable(p) || !OnSide(p, iSide))
                return;
            // Distance to the monster's edge: with its position 500 away and a radius of 60 the
            // result is 440, so an area of 450 reaches it. A result exactly equal to flRadius is
            // still inside.
            const float flDistance = PointDistance(centre, MonsterPosition(p->p3D)) -
                                     Objects().MonsterRadius(p->p3D, false);
            if (flRadius < flDistance)
            {
                // During a preview this pass also removes the highlight of monsters that the
                // moving area has left behind.
                if (fPreview)
                    ModifyMonsterColor(p->p3D, HIGHLIGHT_NONE);
                return;
            }
            // Range is measured from centre but sight is tested to point. A preview skips the
            // sight test, so its list can hold monsters that cannot see the point;
            // HighlightNextPreviewed makes that check for the preview list.
            if (fPreview || Objects().MonsterCanSeePoint(p->p3D, point))
                pList->push_back(INT32(p->uiMonsterID));
        });
}

bool MonsterNearOnScreen(MonsterInfoEntry* pMonster, float flLimit)
{
    if (pMonster == nullptr || pMonster->p3D == nullptr)
        return false;
    if (Objects().Monster3DDistanceToParty(pMonster->p3D) >= flLimit)
        return false;
    const srCamera* pCamera = WorldCamera(GetWorld());
    if (pCamera == nullptr)
        return false;
    const Vector3 position = MonsterPosition(pMonster->p3D);
    Vector3 vMin(0, 0, 0);
    Vector3 vMax(0, 0, 0);
    Objects().Monster3DGetBounds(pMonster->p3D, &vMin, &vMax);
    // The bounds are offsets from the monster's position and must be added to it before
    // projecting. The eye and the two opposite corners of the box stand for the whole monster.
    const Vector3 points[] = {
        Vector3(position.x, position.y + Objects().MonsterEyeHeight(pMonster->p3D), position.z),
        Vector3(position.x + vMin.x, position.y + vMin.y, position.z + vMin.z),
        Vector3(position.x + vMax.x, position.y + vMax.y, position.z + vMax.z)};
    // Some part of the monster projects into the view.
    for (const Vector3& point : points)
        if (ProjectsOnScreen(pCamera, point))
            return true;
    return false;
}

bool AnyMonsterPickable()
{
    const srCamera* pCamera = WorldCamera(GetWorld());
    if (pCamera == nullptr)
        return false;
    // The limit follows the view distance: a far clip of 2000 gives 3000.
    const float flLimit = float(pCamera->getFarClip()) * PICK_LIMIT_FACTOR;
    // The monster that passed last time is tried first, which usually spares the walk through the
    // list. If it fails, the full search below decides and stores a new index.
    auto* pRemembered = PLGetAs<MonsterInfoEntry>(gXStatus.plsMonsterList, gPointer.iPickIndex);
    if (pRemembered != nullptr && MonsterNearOnScreen(pRemembered, flLimit))
        return true;
    for (INT32 i = 0; i < PLLength(gXStatus.plsMonsterList); ++i)
        if (MonsterNearOnScreen(PLGetAs<MonsterInfoEntry>(gXStatus.plsMonsterList, i), flLimit))
        {
            gPointer.iPickIndex = i;
            return true;
        }
    return false;
}

// ---- previews ---------------------------------------------------------------------------------

void Preview3DCursorArea()
{
    Vector3 cursor(0, 0, 0);
    Get3DCursorPosition(&cursor);
    INT32* piLast = LastPreviewPoint();
    const INT32 aiPoint[3] = {INT32(cursor.x), INT32(cursor.y), INT32(cursor.z)};
    // Positions are compared in whole units, so a cursor moving from 10.2 to 10.9 counts as still
    // and the victims are not collected again.
    if (std::equal(aiPoint, aiPoint + 3, piLast))
        return;
    // Stored before collecting, because the next line and HighlightNextPreviewed both read the
    // point from here. UpdateConePreview uses the same storage.
    std::copy(aiPoint, aiPoint + 3, piLast);
    CollectSpellVictimsAtPoint(PointOf(piLast), &PreviewList(), true);
}

void HighlightNextPreviewed()
{
    std::vector<INT32>& preview = PreviewList();
    if (preview.empty())
        return;
    // Handles one monster per call, which spreads the sight tests over several calls. The ID is
    // removed before it is looked up, so a monster that has vanished cannot block the queue.
    const INT32 iMonsterID = preview.front();
    preview.erase(preview.begin());
    MonsterInfoEntry* p = LiveMonster(iMonsterID);
    if (p == nullptr || p->p3D == nullptr)
        return;
    // Tested against the stored whole-unit point, the same one the victims were collected for. A
    // monster in the area that cannot see it loses its highlight.
    const bool fSees = Objects().MonsterCanSeePoint(p->p3D, PointOf(LastPreviewPoint()));
    ModifyMonsterColor(p->p3D, fSees ? HIGHLIGHT_GREEN : HIGHLIGHT_NONE);
}

void UpdateConePreview()
{
    Vector3 aim(0, 0, 0);
    GetPointAheadOfGDCamera(CONE_DEPTH, &aim);
    INT32* piLast = LastPreviewPoint();
    const INT32 aiPoint[3] = {INT32(aim.x), INT32(aim.y), INT32(aim.z)};
    // While the aim point stays within the same whole units, the existing highlights are kept and
    // nothing is repainted.
    if (std::equal(aiPoint, aiPoint + 3, piLast))
        return;
    std::copy(aiPoint, aiPoint + 3, piLast);
    // Old highlights go first and the victims are painted afterwards; in the reverse order this
    // loop would wipe the new ones. Monsters without a highlight are left untouched.
    ForEachLiveMonster(
        [](MonsterInfoEntry* p)
        {
            if (!Targetable(p))
                return;
            float afColour[4] = {0, 0, 0, 0};
            Objects().Monster3DGetHighlight(p->p3D, afColour);
            if (afColour[0] != 0 || afColour[1] != 0 || afColour[2] != 0 || afColour[3] != 0)
                ModifyMonsterColor(p->p3D, HIGHLIGHT_NONE);
        });
    HighlightConeVictims();
}

void HighlightConeVictims()
{
    const INT32 iSlot = gStatus.iSelectedCharacter;
    INT32 iSpell = 0;
    // Without a selected member, or when that member's action is not a spell, nothing is painted.
    if (!SlotInRange(iSlot) || !IsSelectedSpellAction(iSlot, &iSpell))
        return;
    Source source;
    SetSourceCharacter(iSlot, &source);
    Target target;
    target.iType = TARGET_TYPE_3D_POINT;
    // Aims at the stored preview point, not at a fresh camera reading, so UpdateConePreview has to
    // store the point before it calls this.
    const INT32* piLast = LastPreviewPoint();
    target.vPosition[0] = float(piLast[0]);
    target.vPosition[1] = float(piLast[1]);
    target.vPosition[2] = float(piLast[2]);
    std::vector<INT32> victims;
    CollectSpellVictims(iSpell, &source, &target, &victims, true);
    for (const INT32 iMonsterID : victims)
        if (MonsterInfoEntry* p = LiveMonster(iMonsterID))
            ModifyMonsterColor(p->p3D, HIGHLIGHT_GREEN);
}

void CollectSpellVictimsAtPoint(const Vector3& point, std::vector<INT32>* pList, bool fPreview)
{
    const INT32 iSlot = gStatus.iSelectedCharacter;
    INT32 iSpell = 0;
    if (pList == nullptr || !SlotInRange(iSlot) || !IsSelectedSpellAction(iSlot, &iSpell))
        return;
    // Cleared only after the checks above, so a call without a selected spell leaves the caller's
    // old list intact.
    pList->clear();
    Source source;
    SetSourceCharacter(iSlot, &source);
    Target target;
    target.iType = TARGET_TYPE_3D_POINT;
    target.vPosition[0] = point.x;
    target.vPosition[1] = point.y;
    target.vPosition[2] = point.z;
    CollectSpellVictims(iSpell, &source, &target, pList, fPreview);
}

void CollectSpellVictims(INT32 iSpell, const Source* pSource, const Target* pTarget,
                         std::vector<INT32>* pList, bool fPreview)
{
    if (pSource == nullptr || pTarget == nullptr || pList == nullptr)
        return;
    // A local copy keeps the caller's target unchanged, whatever ApplySpellEffect does with the
    // one it receives.
    Target target = *pTarget;
    // Party members caught by the spell are gathered here and dropped; callers receive monsters
    // only.
    std::vector<INT32> party;
    // The victims come from the spell's own effect code instead of a separate calculation, so
    // fPreview has to be passed on for a call that is only a preview.
    ApplySpellEffect(iSpell, 1, *pSource, target, *pList, party, fPreview);
}

void ResetPointerTargets()
{
    // Forgets the cycling positions, the sight counts and the pick hint together. The preview list
    // and the last preview point are not part of this state and stay as they are.
    gPointer = PointerState{};
}
