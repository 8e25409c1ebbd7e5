// The placement editor's monster editing: the edit menu, choosing and
// dragging monsters with the mouse, a monster's speed, cycle and walk.

#include <algorithm>

#include "combat/PointerTargets.h"
#include "devtools/Mipe.h"
#include "devtools/MipeInternal.h"
#include "game/MonsterGroup.h"
#include "game/MonsterManager.h"
#include "mainscreen/MGSTextBox.h"
#include "objects/Monster.h"
#include "objects/PathAI.h"
#include "platform/Format.h"
#include "render/3dapi.h"
#include "render/Cursor3d.h"
#include "render/Video2.h"
#include "services/MonsterCycles.h"

namespace
{
using mipe::S;

// The floor equals the step, so repeated decreases stop at 0.001 and the increment never reaches
// zero or turns negative.
constexpr float kMipeMinIncrement = 0.001f;
constexpr float kMipeIncrementStep = 0.001f;
constexpr float kMipeMinPathSpeed = 0.0001f;

// Turns a stored id into an entry whose p3D can be used without a further check. An id that no
// longer resolves, or whose monster has no 3D object, gives null, so callers skip it.
MonsterInfoEntry* MipeMonster(UINT32 uiMonsterID)
{
    MonsterInfoEntry* pMonster = MonsterInfoFromID(__LINE__, __FILE__, uiMonsterID, false);
    return pMonster != nullptr && pMonster->p3D != nullptr ? pMonster : nullptr;
}

Monster* FirstSelected3D()
{
    if (S().selection.empty())
        return nullptr;
    MonsterInfoEntry* pMonster = MipeMonster(S().selection.front());
    return pMonster != nullptr ? pMonster->p3D : nullptr;
}

// Gives null for an empty or a multiple selection, which keeps single-monster commands from acting
// on one member of a group.
Monster* OnlySelected3D()
{
    return S().selection.size() == 1 ? FirstSelected3D() : nullptr;
}

void Highlight(UINT32 uiMonsterID, bool fOn)
{
    if (MonsterInfoEntry* pMonster = MipeMonster(uiMonsterID))
        ModifyMonsterColor(pMonster->p3D, fOn ? HIGHLIGHT_GREEN : HIGHLIGHT_NONE);
}

void SelectOne(MonsterInfoEntry* pMonster)
{
    mipe::State& s = S();
    // A monster that is already selected leaves everything as it is, including the other members
    // of a selected group.
    if (std::find(s.selection.begin(), s.selection.end(), pMonster->uiMonsterID) !=
        s.selection.end())
        return;
    // The old selection must go first, because DropSelection takes the highlight off whatever ids
    // are in the list at that moment.
    mipe::DropSelection();
    s.selection.push_back(pMonster->uiMonsterID);
    Highlight(pMonster->uiMonsterID, true);
    s.pEditedMonster = pMonster->p3D;
    Set3DCursorGroup(INT32(pMonster->uiGroupID));
}

// A null monster counts as NO_GROUP, so pointing at nothing drops the group. The comparison with
// uiLastGroup makes repeated calls over the same group cost nothing and keeps its highlights from
// being redone.
void SelectGroupOf(MonsterInfoEntry* pMonster)
{
    mipe::State& s = S();
    const UINT32 uiGroup = pMonster != nullptr ? pMonster->uiGroupID : mipe::NO_GROUP;
    if (uiGroup == s.uiLastGroup)
        return;
    mipe::DropSelection();
    // The call with true starts the walk through the monsters and the calls with false continue
    // it. Members without a 3D object or without hit points left are passed over.
    if (pMonster != nullptr)
        for (MonsterInfoEntry* p = NextMonsterInfo(true); p != nullptr; p = NextMonsterInfo(false))
            if (p->uiGroupID == uiGroup && p->p3D != nullptr && p->uiHP > 0)
            {
                s.selection.push_back(p->uiMonsterID);
                Highlight(p->uiMonsterID, true);
            }
    // Only a group of exactly one sets the edited monster; otherwise pEditedMonster keeps its
    // earlier value.
    if (s.selection.size() == 1)
        s.pEditedMonster = FirstSelected3D();
    s.uiLastGroup = uiGroup;
    Set3DCursorGroup(INT32(uiGroup));
}

// Every selected monster goes by the cursor's movement since the last step.
void DragStep()
{
    mipe::State& s = S();
    Vector3 cursor{};
    Get3DCursorLocation(&cursor);
    // One offset serves the whole selection, so the spacing within a group is kept. With dragStart
    // (10, 0, 5) and the cursor at (12, 0, 4) the offset is (2, 0, -1), and a monster at (20, 0,
    // 20) goes to (22, 0, 19).
    const Vector3 delta{cursor.x - s.dragStart.x, cursor.y - s.dragStart.y,
                        cursor.z - s.dragStart.z};
    for (UINT32 uiID : s.selection)
    {
        MonsterInfoEntry* pMonster = MipeMonster(uiID);
        if (pMonster == nullptr)
            continue;
        Vector3 at{};
        pMonster->p3D->GetPosition(at);
        const Vector3 to{at.x + delta.x, at.y + delta.y, at.z + delta.z};
        pMonster->p3D->SetPosition(to);
        // The entry holds its own copy of the position, which has to follow the 3D object or the
        // two would disagree.
        pMonster->vPosition[0] = to.x;
        pMonster->vPosition[1] = to.y;
        pMonster->vPosition[2] = to.z;
    }
    // The next step measures from here. Without this the movement already applied would be added
    // again on every mouse event.
    s.dragStart = cursor;
}

// Records the cursor position that the first DragStep takes its offset from, so it must run before
// any step.
void StartDrag()
{
    mipe::State& s = S();
    s.fDragging = true;
    Show3DCursor();
    Get3DCursorLocation(&s.dragStart);
    SetCursorPosition(mipe::MOUSE_CENTRE_X, mipe::MOUSE_CENTRE_Y);
}

void EndDrag()
{
    // A last step picks up cursor movement made since the latest move event, before the drag is
    // marked as over.
    DragStep();
    S().fDragging = false;
    Hide3DCursor();
}

PathAI* ActivePathAI(Monster* pMonster)
{
    return pMonster != nullptr ? pMonster->GetNavAI() : nullptr;
}

// The speed the page shows: the path AI's while it has one, else its own.
float ShownSpeed(Monster* pMonster)
{
    if (PathAI* pPath = ActivePathAI(pMonster))
        return PathAIGetSpeed(pPath);
    // Needs a monster that is not null: ActivePathAI accepts null, but this call does not.
    // PrintSpeed checks before calling.
    return pMonster->GetSpeed();
}

void ChangeSpeed(float flSign)
{
    Monster* pMonster = S().pEditedMonster;
    if (pMonster == nullptr)
        return;
    const float flStep = flSign * S().flSpeedIncrement;
    if (PathAI* pPath = ActivePathAI(pMonster))
    {
        const float flSpeed = 2.0f * PathAIGetSpeed(pPath) + 2.0f * flStep;
        PathAISetSpeed(pPath, flSpeed);
        pMonster->SetSpeed(flSpeed);
        // The limit is tested on the speed read back from the path AI, so a decrease to zero or
        // below leaves the path at 0.0001.
        if (PathAIGetSpeed(pPath) < kMipeMinPathSpeed)
            PathAISetSpeed(pPath, kMipeMinPathSpeed);
        return;
    }
    pMonster->SetSpeed(pMonster->GetSpeed() + flStep);
}

// The next variant of the current cycle, or the next cycle the monster has
// at its first variant; the animation starts again at frame 0.
void NextCycle(Monster* pMonster)
{
    MonsterRep* pRep = pMonster->Rep();
    if (pRep == nullptr)
        return;
    const INT32 iCycle = pRep->bCycle;
    const INT32 iSub = pRep->bSubCycle;
    INT32 iNextCycle = iCycle;
    INT32 iNextSub = iSub + 1;
    // The range test comes first, so GetNumSubsPerCycle is asked only about a valid cycle. A cycle
    // out of range goes straight to the search.
    if (iCycle < CYCLE_FIRST || iCycle > CYCLE_LAST ||
        iNextSub >= pMonster->GetNumSubsPerCycle(iCycle))
    {
        iNextSub = 0;
        for (INT32 i = 1; i <= CYCLE_LAST + 1; ++i)
        {
            // The remainder wraps the search past the last cycle. If CYCLE_LAST were 9 and the
            // current cycle 8, the candidates would be 9, 0, 1 and so on up to 8 itself, so a
            // monster with a single cycle returns to its own first variant.
            const INT32 iCandidate = (std::max(iCycle, CYCLE_FIRST - 1) + i) % (CYCLE_LAST + 1);
            if (!pRep->aplsSubCycles[iCandidate].empty())
            {
                iNextCycle = iCandidate;
                break;
            }
        }
    }
    // Tested before anything is written, so a monster with no usable next cycle keeps its present
    // animation.
    if (iNextCycle < CYCLE_FIRST || pRep->aplsSubCycles[iNextCycle].empty())
        return;
    pRep->bForcedSubCycle = INT8(iNextSub);
    pMonster->SetCycle(iNextCycle);
    pMonster->SetFrame(0);
    // The level of detail is chosen again for the new cycle, from the world camera's position.
    float aflCamera[3] = {0, 0, 0};
    GetWorldCameraPosition(GetWorld(), aflCamera);
    pMonster->ChooseLOD(Vector3(aflCamera[0], aflCamera[1], aflCamera[2]));
}

void WalkToCursor(Monster* pMonster)
{
    Vector3 target{};
    Get3DCursorLocation(&target);
    pMonster->WalkTo(target);
    pMonster->SetCycle(CYCLE_WALK);
    pMonster->Rep()->fAnimating = 1;
    // The speed page works on pEditedMonster, so its keys now act on the monster sent walking.
    S().pEditedMonster = pMonster;
}
} // namespace

namespace mipe
{
void PrintEditMenu()
{
    Clear();
    Line(TITLE, u"What do you want to edit?.");
    for (const char16_t* wzEntry : {u"1) Monster", u"2) Prop", u"3) Item", u"4) Move object(s)"})
        Line(PLAIN, wzEntry);
}

void PrintChoosing(const char16_t* wzTitle)
{
    Clear();
    Line(TITLE, wzTitle);
    Line(PLAIN, u"Type C to change how to choose.");
    for (INT32 i = 0; i < 4; ++i)
        Blank();
    Line(PLAIN, S().fChooseGroup ? u"Choosing: Group" : u"Choosing: One");
}

void PrintEditMonster()
{
    Clear();
    Line(TITLE, u"Edit Monster");
    for (const char16_t* wzEntry : {u"1) Slow <<", u"2) Fast >>", u"3) Set Speed",
                                    u"4) Assign Path", u"5) Next Cycle", u"6) Direction"})
        Line(PLAIN, wzEntry);
}

void PrintSpeed()
{
    Clear();
    Line(TITLE, u"Type ',' to decrease speed, '.' to increase.");
    Line(TITLE, u"Type 'k' to decrease increment, 'l' to increase.");
    Blank();
    MGSTextBoxPrintf(PLAIN, u"Increment: %g", double(S().flSpeedIncrement));
    Blank();
    Blank();
    // The page reports on pEditedMonster rather than on the selection list, the same monster that
    // ChangeSpeed alters.
    Monster* pMonster = S().pEditedMonster;
    if (pMonster == nullptr)
        Line(STATE_ON, u"No monster available.");
    else
        MGSTextBoxPrintf(PLAIN, u"Current speed: %g", double(ShownSpeed(pMonster)));
}

bool EditMenuKey(UINT32 uiKey)
{
    State& s = S();
    switch (uiKey)
    {
    case '1':
        s.uiCount = 0;
        s.iPage = MIPE_PAGE_EDIT_MONSTER;
        // MipeAnimationLine prints nothing until this is set.
        s.fEditMonsterShown = true;
        PrintEditMonster();
        return true;
    case '2':
        s.uiCount = 0;
        s.iPage = MIPE_PAGE_PROP;
        Hide3DCursor();
        PrintPropMenu();
        return true;
    case '4':
        s.iPage = MIPE_PAGE_MOVE;
        s.fSelecting = true;
        Hide3DCursor();
        PrintChoosing(u"MOVE IT!!");
        return true;
    default:
        return false;
    }
}

// Serves both the move page and the selecting page; iPage decides which title is printed again.
bool ChoosingKey(UINT32 uiKey)
{
    if (uiKey != 'C')
        return false;
    S().fChooseGroup = !S().fChooseGroup;
    // The highlights stay: only the list is emptied.
    S().selection.clear();
    // Forgetting the last group lets the same group be picked again at once; otherwise
    // SelectGroupOf would return early and the list would stay empty.
    S().uiLastGroup = NO_GROUP;
    PrintChoosing(S().iPage == MIPE_PAGE_MOVE ? u"MOVE IT!!" : u"Choose monster or item to edit.");
    return true;
}

bool EditMonsterKey(UINT32 uiKey)
{
    switch (uiKey)
    {
    case '1':
    case '2':
        // Halving and doubling undo each other: 4 becomes 2 with '1' and 4 again with '2'. With
        // several monsters selected only the first changes, and with none the key is still taken.
        if (Monster* pMonster = FirstSelected3D())
            pMonster->SetCycleValue(uiKey == '1' ? pMonster->GetCycleValue() / 2.0f
                                                 : pMonster->GetCycleValue() * 2.0f);
        return true;
    case '3':
        if (OnlySelected3D() != nullptr)
        {
            S().iPage = MIPE_PAGE_SPEED;
            PrintSpeed();
        }
        return true;
    case '4':
        if (Monster* pMonster = OnlySelected3D())
            WalkToCursor(pMonster);
        return true;
    case '5':
        if (Monster* pMonster = OnlySelected3D())
            NextCycle(pMonster);
        return true;
    default:
        return false;
    }
}

bool SpeedKey(UINT32 uiKey)
{
    State& s = S();
    switch (uiKey)
    {
    case 'K':
        // An increment of 0.003 becomes 0.002, while 0.001 stays at 0.001.
        s.flSpeedIncrement = std::max(kMipeMinIncrement, s.flSpeedIncrement - kMipeIncrementStep);
        break;
    case 'L':
        s.flSpeedIncrement += kMipeIncrementStep;
        break;
    case KEY_COMMA:
        ChangeSpeed(-1.0f);
        break;
    case KEY_PERIOD:
        ChangeSpeed(1.0f);
        break;
    default:
        return false;
    }
    // Every key taken prints the page again, so the increment and speed shown are the new ones.
    PrintSpeed();
    return true;
}

// A negative id means no monster is under the mouse. Group mode passes that on as null and so
// drops the selection, while single mode keeps the monster chosen before.
void SelectUnderMouse()
{
    const INT32 iID = GetNearestVisibleMonsterID();
    MonsterInfoEntry* pMonster = iID >= 0 ? MipeMonster(UINT32(iID)) : nullptr;
    if (S().fChooseGroup)
        SelectGroupOf(pMonster);
    else if (pMonster != nullptr)
        SelectOne(pMonster);
}

void DropSelection()
{
    // Highlights come off before the list is emptied, since the list is the only record of which
    // monsters carry them.
    for (UINT32 uiID : S().selection)
        Highlight(uiID, false);
    S().selection.clear();
}

bool MoveMouseEvent(UINT16 usType)
{
    State& s = S();
    if (usType == LEFT_BUTTON_DOWN)
    {
        StartDrag();
        return true;
    }
    // Outside a drag, only the left button going down is taken; releases and moves are left to the
    // caller.
    if (!s.fDragging)
        return false;
    if (usType == LEFT_BUTTON_UP)
    {
        EndDrag();
        return true;
    }
    if (usType == MIPE_MOUSE_MOVE)
    {
        DragStep();
        return true;
    }
    return false;
}
} // namespace mipe

// On false the caller's string is untouched. Frame 3 of 24 gives " 3/24" followed by the cycle's
// name, the widths keeping the columns steady up to 99.
bool MipeAnimationLine(WideString* pLine)
{
    if (!S().fActive || !S().fEditMonsterShown || pLine == nullptr)
        return false;
    Monster* pMonster = FirstSelected3D();
    if (pMonster == nullptr || pMonster->Rep() == nullptr)
        return false;
    const INT32 iCycle = pMonster->Rep()->bCycle;
    *pLine = FormatToWideString(u"%2d/%2d %S", INT32(pMonster->Rep()->bFrame),
                                pMonster->GetFrameCount(), MonsterCycleName(iCycle));
    return true;
}
