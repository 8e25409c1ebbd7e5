// The placement editor in the shipped program on the demo level: a
// developer opens it with a developer key, places a pair of goblins at the
// 3D cursor, selects them with the pointer over the drawn view and drags
// them away, picks one up with the cursor and removes it, closes the editor
// and saves the level's status. Loaded again, the level holds the moved
// goblin where it was dragged and not the removed one. A monster generator
// made there shows its marker, which the pointer picks.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "GameSession.h"
#include "combat/Targeting.h"
#include "demo/DemoLevel.h"
#include "devtools/Mipe.h"
#include "fixtures/ServiceFakes.h"
#include "game/CharacterRecord.h"
#include "game/Configuration.h"
#include "game/DeveloperMode.h"
#include "game/GameplayInit.h"
#include "game/InputMapper.h"
#include "game/MonsterGroup.h"
#include "game/MonsterManager.h"
#include "level/Levels.h"
#include "level/MonGen.h"
#include "mainscreen/MGSKeys.h"
#include "mainscreen/MGSLayout.h"
#include "mainscreen/MainGameScreen.h"
#include "objects/Item3D.h"
#include "platform/FileManager.h"
#include "platform/Input.h"
#include "platform/Lists.h"
#include "render/3dapi.h"
#include "render/Cursor3d.h"
#include "render/dvModelInstance.h"
#include "services/DevToolsServices.h"
#include "services/ObjectServices.h"
#include "services/ServiceRegistry.h"
#include "ui/Screens.h"

namespace
{
using e2e::GameSession;
using e2e::GameTest;

constexpr float kEditorMetre = 500.0f;
constexpr float kEditorHeadingEast = 1.5707964f;
constexpr UINT32 kEditorBackspace = 8;
constexpr UINT32 kEditorEnter = 13;
constexpr UINT32 kEditorEscape = 27;
constexpr INT32 kEditorGridStep = 24;
// How far the pointer goes right while dragging, in pixels (the cursor
// moves ten units a pixel, so this is 2000 units).
constexpr INT32 kEditorDragPixels = 200;
constexpr float kEditorSamePlace = 1.0f;
constexpr INT32 kEditorAheadPixels = 300;
constexpr INT32 kEditorBackPixels = 100;

void EditorMouse(UINT32 uiMessage, INT32 x, INT32 y)
{
    ScreenRect screen{0, 0, 640, 480};
    if (InputHost* pHost = GetInputHost())
        screen = pHost->GetGameScreenRect();
    MouseHookProc(0, uiMessage, screen.iLeft + x * (screen.iRight - screen.iLeft) / 640,
                  screen.iTop + y * (screen.iBottom - screen.iTop) / 480);
}

// The 3D cursor reads the pointer's travel from the screen's centre each
// frame and puts it back there; under the display server the real pointer
// would be put back too, so the test hands the cursor its travel itself.
INT32 s_iCursorDX = 0;
INT32 s_iCursorDY = 0;

void ReadEditorCursorMouse(INT32* px, INT32* py)
{
    *px = CURSOR3D_CENTRE_X + s_iCursorDX;
    *py = CURSOR3D_CENTRE_Y + s_iCursorDY;
    s_iCursorDX = s_iCursorDY = 0;
}

void PushCursor(INT32 iDX, INT32 iDY)
{
    s_iCursorDX = iDX;
    s_iCursorDY = iDY;
}

void EditorKey(UINT32 uiKey)
{
    QueueInputEvent(KEY_DOWN, uiKey, MakeEventPosition(320, 240));
    QueueInputEvent(KEY_UP, uiKey, MakeEventPosition(320, 240));
}

// A key of the shipped key map that no command holds with these modifiers.
UINT16 UnboundKey(UINT16 usModifiers, UINT16 usFirst, UINT16 usLast)
{
    for (UINT16 usKey = usFirst; usKey <= usLast; ++usKey)
    {
        InputEvent event{};
        event.usType = KEY_DOWN;
        event.usModifiers = usModifiers;
        event.uiParameter = usKey;
        if (MGSGetKeyMap()->FindKeyCommand(event) < 0)
            return usKey;
    }
    return 0;
}

std::optional<std::vector<char>> ReadBytes(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return std::nullopt;
    return std::vector<char>(std::istreambuf_iterator<char>(in), {});
}

Vector3 StoredAt(const MonsterInfoEntry* pMonster)
{
    return {pMonster->vPosition[0], pMonster->vPosition[1], pMonster->vPosition[2]};
}

float Apart(const Vector3& a, const Vector3& b)
{
    return std::hypot(a.x - b.x, a.y - b.y, a.z - b.z);
}

std::vector<MonsterInfoEntry*> MembersOf(UINT32 uiGroupID)
{
    std::vector<MonsterInfoEntry*> members;
    for (MonsterInfoEntry* p = NextMonsterInfo(true); p != nullptr; p = NextMonsterInfo(false))
        if (p->uiGroupID == uiGroupID)
            members.push_back(p);
    return members;
}

// Later issues' routines the level reaches while it plays.
bool IsLaterEditorStep(const std::string& call)
{
    static const char* const kLaterSteps[] = {
        "FrontEnd.AutomapResetForLevel",
        "Conversation.LevelEntryEvents",
        "Conversation.NPCSpeechInProgress",
        "Conversation.IsQuotePlaying",
        // The goblin loaded back stands before the party and starts a fight
        // on sight, which reaches the fight's later parts.
        "MainScreen.ClearMovementPanelFlags",
        "Level.ResetSoundOcclusionTimer",
    };
    return std::find_if(std::begin(kLaterSteps), std::end(kLaterSteps),
                        [&](const char* z) { return call == z; }) != std::end(kLaterSteps);
}

class PlacementEditor : public GameTest
{
  protected:
    void SetUp() override
    {
        GameTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        ASSERT_EQ(m_session.Start(), "");
        m_session.Steps(3);
        m_props = std::make_unique<fixtures::ServiceFakes>(true);
        ASSERT_TRUE(AllocateStatusChars(&gStatus));
        PartyXChar(0)->fOccupied = 1;
        gStatus.iSelectedCharacter = 0;
        ASSERT_TRUE(LevelStatusPath(DEMO_LEVEL_INDEX, m_zStatus, sizeof(m_zStatus)));
        // The file need not exist yet: its folder is found, the name kept.
        const std::string status = m_zStatus;
        const size_t uiSlash = status.find_last_of('\\');
        ASSERT_NE(uiSlash, std::string::npos);
        char zFolder[1024] = {};
        ASSERT_TRUE(ResolveGamePath(status.substr(0, uiSlash).c_str(), zFolder, sizeof(zFolder)));
        m_statusPath = std::filesystem::path(zFolder) / status.substr(uiSlash + 1);
        m_shippedStatus = ReadBytes(m_statusPath);
        // The member's arrival remark and the notice of the level it reaches
        // would stand in speech boxes over the view, whose mouse regions take
        // the pointer from the goblins there.
        gConfig.fSpeechBoxes = 0;
        gConfig.fStoryEvents = 0;
        EnterLevel();
        // An earlier game of the process may have left a targeting mode on,
        // whose click would take the cursor.
        SetTargetingMode(TARGETING_NONE);
        gubDeveloperMode = 1;
        Set3DCursorMouseSource(ReadEditorCursorMouse);
    }

    void TearDown() override
    {
        gubDeveloperMode = 0;
        gConfig.fSpeechBoxes = m_ubSavedSpeechBoxes;
        gConfig.fStoryEvents = m_ubSavedStoryEvents;
        Set3DCursorMouseSource(nullptr);
        if (MGSIsCurrent())
            LeaveLevel();
        // The level's status goes back to what the demo ships.
        std::filesystem::remove(m_statusPath);
        if (m_shippedStatus)
            std::ofstream(m_statusPath, std::ios::binary)
                .write(m_shippedStatus->data(), std::streamsize(m_shippedStatus->size()));
        m_props.reset();
        m_session.Steps(2);
        m_session.Shutdown();
        m_builtButNotBuilt.erase(
            std::remove_if(m_builtButNotBuilt.begin(), m_builtButNotBuilt.end(), IsLaterEditorStep),
            m_builtButNotBuilt.end());
        EXPECT_TRUE(m_builtButNotBuilt.empty()) << ::testing::PrintToString(m_builtButNotBuilt);
        m_builtButNotBuilt.clear();
        GameTest::TearDown();
    }

    void EnterLevel()
    {
        ASSERT_TRUE(LoadLevel(DEMO_LEVEL_INDEX, 1, false));
        SetPendingScreen(MAIN_GAME_SCREEN);
        m_session.Steps(5);
        ASSERT_TRUE(MGSIsCurrent());
    }

    void LeaveLevel()
    {
        SetPendingScreen(AUTOMAP_SCREEN);
        m_session.Steps(3);
        EXPECT_TRUE(UnloadLevel(""));
        UnloadSky();
    }

    UINT16 Bind(INT32 iCommand, UINT16 usModifiers, UINT16 usFirst, UINT16 usLast)
    {
        const UINT16 usKey = UnboundKey(usModifiers, usFirst, usLast);
        if (usKey != 0)
            MGSGetKeyMap()->AddKeyBinding(
                {usKey, usModifiers, KEY_BINDING_EVENT_KEY_DOWN, iCommand});
        return usKey;
    }

    // The pointer walks the view a frame pair at a stop until the editor
    // has selected something under it.
    bool SelectUnderThePointer(INT32* px, INT32* py)
    {
        const ViewportRect view = ViewportTable[gpMGSV->iViewport];
        for (INT32 y = view.iTop + kEditorGridStep / 2; y < view.iBottom; y += kEditorGridStep)
            for (INT32 x = view.iLeft + kEditorGridStep / 2; x < view.iRight; x += kEditorGridStep)
            {
                EditorMouse(MSG_MOUSEMOVE, x, y);
                m_session.Steps(2);
                if (!MipeSelection().empty())
                {
                    *px = x;
                    *py = y;
                    return true;
                }
            }
        return false;
    }

    // The same walk until the generator page has picked a generator.
    bool PickGeneratorUnderThePointer()
    {
        const ViewportRect view = ViewportTable[gpMGSV->iViewport];
        for (INT32 y = view.iTop + kEditorGridStep / 2; y < view.iBottom; y += kEditorGridStep)
            for (INT32 x = view.iLeft + kEditorGridStep / 2; x < view.iRight; x += kEditorGridStep)
            {
                EditorMouse(MSG_MOUSEMOVE, x, y);
                m_session.Steps(2);
                if (MipeSelectedGenerator() != nullptr)
                    return true;
            }
        return false;
    }

    GameSession m_session;
    std::unique_ptr<fixtures::ServiceFakes> m_props;
    char m_zStatus[260] = {};
    std::filesystem::path m_statusPath;
    std::optional<std::vector<char>> m_shippedStatus;
    UINT8 m_ubSavedSpeechBoxes = gConfig.fSpeechBoxes;
    UINT8 m_ubSavedStoryEvents = gConfig.fStoryEvents;
};

TEST_F(PlacementEditor, PlacesMovesAndRemovesGoblinsAndTheLevelStatusKeepsIt)
{
    const UINT16 usEditorKey = Bind(1300, 0, 'A', 'Z');
    const UINT16 usSaveKey = Bind(1301, 0, 'A', 'Z');
    // The editor takes letters and digits; the removal goes on a function key.
    const UINT16 usRemoveKey = Bind(1214, SHIFT_DOWN, 112, 123);
    ASSERT_NE(usEditorKey, 0);
    ASSERT_NE(usSaveKey, 0);
    ASSERT_NE(usRemoveKey, 0);

    // The party stands in the hall looking east along it, north of the chest
    // and the gate.
    CameraPlacement placement;
    placement.position[0] = 6 * kEditorMetre;
    placement.position[1] = 2 * kEditorMetre;
    placement.position[2] = 8 * kEditorMetre;
    placement.heading[0] = kEditorHeadingEast;
    SetCameraView(GetWorld(), nullptr, &placement);
    m_session.Steps(6);

    EditorKey(usEditorKey);
    m_session.Step();
    ASSERT_TRUE(GetDevToolsServices().IsMipeActive());
    ASSERT_NE(gp3DCursor, nullptr) << "the demo ships the cursor's model";
    // The pointer pushed up the view walks the cursor ahead of the party.
    PushCursor(0, -kEditorAheadPixels);
    m_session.Steps(2);

    // Place: the create page, the first species of the list (which sets the
    // count to 1), the count cleared and 2 typed.
    const INT32 iGroupsBefore = PLLength(gXStatus.plsMonsterGroupList);
    for (UINT32 uiKey :
         {UINT32('1'), UINT32('C'), kEditorEnter, kEditorBackspace, UINT32('2'), kEditorEnter})
        EditorKey(uiKey);
    m_session.Steps(2);
    ASSERT_EQ(PLLength(gXStatus.plsMonsterGroupList), iGroupsBefore + 1);
    Vector3 placedAt{};
    Get3DCursorLocation(&placedAt);
    auto* pGroup = PLGetAs<MonsterGroupEntry>(gXStatus.plsMonsterGroupList, iGroupsBefore);
    ASSERT_NE(pGroup, nullptr);
    const UINT32 uiGroupID = pGroup->uiGroupID;
    ASSERT_EQ(MembersOf(uiGroupID).size(), 2u);
    // Placed before the party, the goblins would start a fight on sight;
    // they hold back and stand still while the editor works on them (the
    // drag must be the only thing that moves them).
    for (MonsterInfoEntry* p : MembersOf(uiGroupID))
    {
        GetObjectServices().Monster3DSetState(p->p3D, MONSTER_QUERY_NEVER_COMBAT, 1);
        GetObjectServices().Monster3DSetFrozen(p->p3D, true);
    }

    // Move: the edit menu's move page; the pointer finds the group, a drag
    // to the right carries both by the cursor's travel.
    for (UINT32 uiKey : {kEditorEscape, UINT32('3'), UINT32('4')})
        EditorKey(uiKey);
    m_session.Step();
    ASSERT_EQ(MipePage(), MIPE_PAGE_MOVE);
    INT32 x = 0, y = 0;
    ASSERT_TRUE(SelectUnderThePointer(&x, &y)) << "the pointer found the goblins in the view";
    ASSERT_EQ(MipeSelection().size(), 2u) << "a group is chosen whole";
    std::vector<Vector3> before;
    for (MonsterInfoEntry* p : MembersOf(uiGroupID))
        before.push_back(StoredAt(p));
    EditorMouse(MSG_LBUTTONDOWN, x, y);
    m_session.Step();
    ASSERT_TRUE(MipeDragging());
    Vector3 dragFrom{};
    Get3DCursorLocation(&dragFrom);
    PushCursor(kEditorDragPixels, 0);
    m_session.Steps(2);
    EditorMouse(MSG_LBUTTONUP, 320, 240);
    m_session.Step();
    EXPECT_FALSE(MipeDragging());
    ASSERT_NE(gp3DCursor, nullptr) << "the drag keeps the cursor (hidden)";
    Vector3 dragTo{};
    Get3DCursorLocation(&dragTo);
    const Vector3 travel{dragTo.x - dragFrom.x, dragTo.y - dragFrom.y, dragTo.z - dragFrom.z};
    ASSERT_GT(Apart(dragTo, dragFrom), 500.0f) << "the cursor travelled with the pointer";
    std::vector<MonsterInfoEntry*> moved = MembersOf(uiGroupID);
    ASSERT_EQ(moved.size(), 2u);
    for (size_t i = 0; i < moved.size(); ++i)
    {
        const Vector3 expected{before[i].x + travel.x, before[i].y + travel.y,
                               before[i].z + travel.z};
        EXPECT_LT(Apart(StoredAt(moved[i]), expected), kEditorSamePlace) << "goblin " << i;
    }

    // Remove: back on the main menu the cursor shows again; with Shift held
    // it picks up the nearest goblin, and the developer key removes it.
    EditorKey(kEditorEscape);
    m_session.Step();
    ASSERT_TRUE(Is3DCursorEnabled());
    KeyboardHookProc(0, VK_CODE_SHIFT, 0);
    m_session.Steps(2);
    MonsterInfoEntry* pPicked = Get3DCursorPickedMonster();
    ASSERT_NE(pPicked, nullptr) << "the cursor stands by the dragged goblins";
    const UINT32 uiRemovedID = pPicked->uiMonsterID;
    EditorKey(usRemoveKey);
    m_session.Step();
    KeyboardHookProc(0, VK_CODE_SHIFT, KEY_FLAG_RELEASED | KEY_FLAG_WAS_DOWN);
    m_session.Step();
    std::vector<MonsterInfoEntry*> kept = MembersOf(uiGroupID);
    ASSERT_EQ(kept.size(), 1u);
    EXPECT_NE(kept[0]->uiMonsterID, uiRemovedID);
    const UINT32 uiKeptID = kept[0]->uiMonsterID;
    const Vector3 keptAt = StoredAt(kept[0]);

    // Ctrl+X closes the editor; the developer key saves the level status.
    KeyboardHookProc(0, VK_CODE_CONTROL, 0);
    EditorKey('X');
    m_session.Step();
    KeyboardHookProc(0, VK_CODE_CONTROL, KEY_FLAG_RELEASED | KEY_FLAG_WAS_DOWN);
    EXPECT_FALSE(GetDevToolsServices().IsMipeActive());
    EXPECT_EQ(gp3DCursor, nullptr);
    std::filesystem::remove(m_statusPath);
    EditorKey(usSaveKey);
    m_session.Step();
    ASSERT_TRUE(std::filesystem::exists(m_statusPath));

    // Loaded again, the level has the moved goblin and not the removed one.
    LeaveLevel();
    char zWorking[1024] = {};
    if (ResolveGamePath("Saves\\CurrentGame.SAV", zWorking, sizeof(zWorking)))
        std::filesystem::remove(zWorking);
    EnterLevel();
    MonsterInfoEntry* pKept = MonsterInfoFromID(__LINE__, __FILE__, uiKeptID, false);
    ASSERT_NE(pKept, nullptr) << "the saved status holds the goblin";
    EXPECT_NE(pKept->p3D, nullptr) << "and it stands in the world again";
    EXPECT_LT(Apart(StoredAt(pKept), keptAt), kEditorSamePlace) << "where it was dragged";
    EXPECT_GT(Apart(StoredAt(pKept), placedAt), 500.0f);
    EXPECT_EQ(MonsterInfoFromID(__LINE__, __FILE__, uiRemovedID, false), nullptr);
}

TEST_F(PlacementEditor, AGeneratorMadeOnTheDemoLevelShowsItsMarkerAndIsPickedWithThePointer)
{
    const UINT16 usEditorKey = Bind(1300, 0, 'A', 'Z');
    ASSERT_NE(usEditorKey, 0);
    CameraPlacement placement;
    placement.position[0] = 6 * kEditorMetre;
    placement.position[1] = 2 * kEditorMetre;
    placement.position[2] = 8 * kEditorMetre;
    placement.heading[0] = kEditorHeadingEast;
    SetCameraView(GetWorld(), nullptr, &placement);
    m_session.Steps(6);
    EditorKey(usEditorKey);
    m_session.Step();
    ASSERT_TRUE(GetDevToolsServices().IsMipeActive());
    PushCursor(0, -kEditorAheadPixels);
    m_session.Steps(2);

    // The generator page makes one at the cursor, with its marker shown.
    const INT32 iBefore = GetMonGenCount();
    EditorKey('4');
    EditorKey('1');
    m_session.Steps(2);
    ASSERT_EQ(GetMonGenCount(), iBefore + 1);
    MonGen* pGenerator = GetMonGen(iBefore);
    ASSERT_NE(pGenerator, nullptr);
    ASSERT_NE(pGenerator->pModel, nullptr) << "the demo ships the sign model";
    EXPECT_NE(pGenerator->uiFlags & MONGEN_MODEL_SHOWN, 0u);
    const dvModelInstance* pNode = pGenerator->pModel->m_pRep->m_psrMesh;
    ASSERT_NE(pNode, nullptr);
    EXPECT_EQ(pNode->getParent(), GetWorld()->pDynamicScene) << "the marker is in the scene";
    Vector3 cursorAt{};
    Get3DCursorLocation(&cursorAt);
    EXPECT_LT(Apart(PlacementGetPosition(pGenerator->pModel->m_pRep), cursorAt), kEditorSamePlace)
        << "the marker stands at the generator";
    EXPECT_EQ(MipeSelectedGenerator(), pGenerator) << "the new one is selected";
    EXPECT_TRUE(GetDevToolsServices().MipeGeneratorNearCamera());

    // Forgotten, then picked again by the pointer over its marker.
    EditorKey(kEditorEscape);
    m_session.Step();
    ASSERT_EQ(MipeSelectedGenerator(), nullptr);
    EditorKey('4');
    EditorKey('4');
    m_session.Step();
    ASSERT_EQ(MipePage(), MIPE_PAGE_GENERATORS);
    ASSERT_TRUE(PickGeneratorUnderThePointer()) << "the pointer found the marker in the view";
    EXPECT_EQ(MipeSelectedGenerator(), pGenerator);
    EXPECT_GT(pGenerator->pModel->m_pRep->aflHighlight[3], 0.0f) << "the picked one is highlighted";

    // Its display switched off hides the marker, and the generator can no
    // longer be near.
    EditorKey(kEditorEscape);
    EditorKey('5');
    m_session.Step();
    EXPECT_EQ(pGenerator->uiFlags & MONGEN_MODEL_SHOWN, 0u);
    EXPECT_EQ(pNode->getParent(), nullptr);
    EXPECT_FALSE(GetDevToolsServices().MipeGeneratorNearCamera());
    KeyboardHookProc(0, VK_CODE_CONTROL, 0);
    EditorKey('X');
    m_session.Step();
    KeyboardHookProc(0, VK_CODE_CONTROL, KEY_FLAG_RELEASED | KEY_FLAG_WAS_DOWN);
    EXPECT_FALSE(GetDevToolsServices().IsMipeActive());
}
} // namespace
