// The automap screen in the shipped game on the demo level: the party walks
// the level, the main game screen opens the map, which starts on the whole
// explored area with the party marker where the party stands; zoom, the
// zoom-out steps, a typed note and leaving and coming back are read back.

#include <gtest/gtest.h>

#include <SDL.h>

#include <algorithm>
#include <memory>
#include <string>

#include "GameSession.h"
#include "demo/DemoLevel.h"
#include "fixtures/ServiceFakes.h"
#include "game/CharacterRecord.h"
#include "game/DeveloperMode.h"
#include "game/Gameloop.h"
#include "game/GameplayInit.h"
#include "game/MonsterManager.h"
#include "level/Levels.h"
#include "objects/Monster.h"
#include "objects/Placement.h"
#include "platform/ImageFile.h"
#include "platform/Input.h"
#include "platform/VideoSurface.h"
#include "render/3d.h"
#include "render/3dapi.h"
#include "render/Environment.h"
#include "render/Video2.h"
#include "render/quad.h"
#include "screens/AutomapData.h"
#include "screens/AutomapScreen.h"
#include "services/MonsterCycles.h"
#include "services/ObjectServices.h"
#include "services/RenderServices.h"
#include "services/ServiceRegistry.h"
#include "sr/srColorSurface.h"
#include "sr/srLight.h"
#include "sr/srScene.h"
#include "ui/RegionManager.h"
#include "ui/Screens.h"

namespace
{
using e2e::GameSession;
using e2e::GameTest;

constexpr UINT32 KEY_BACK = 8;
constexpr UINT32 KEY_ENTER = 13;
constexpr UINT32 KEY_ESCAPE = 27;
constexpr UINT32 KEY_HOME = 36;
constexpr UINT32 KEY_INSERT = 45;
constexpr UINT32 KEY_SPACE = 32;
constexpr UINT32 REGSET_AUTOMAP_CLICK = 47;

bool IsLaterStep(const std::string& call)
{
    static const char* const steps[] = {
        "Conversation.LevelEntryEvents",

    };
    return std::find_if(std::begin(steps), std::end(steps),
                        [&](const char* z) { return call == z; }) != std::end(steps);
}

void Key(UINT32 uiKey, INT32 x = 320, INT32 y = 240)
{
    QueueInputEvent(KEY_DOWN, uiKey, MakeEventPosition(x, y));
}

UINT16 Pixel(INT32 x, INT32 y)
{
    UINT32 uiPitch = 0;
    UINT8* pPixels = LockVideoSurface(FRAME_BUFFER, &uiPitch);
    if (pPixels == nullptr)
        return 0;
    const UINT16 usPixel = reinterpret_cast<UINT16*>(pPixels + y * uiPitch)[x];
    UnlockVideoSurface(FRAME_BUFFER);
    return usPixel;
}

// The view's pixels of the frame buffer that differ from the stored
// picture's, and those that are not black.
struct ViewCompare
{
    INT32 iDiffering = 0;
    INT32 iLit = 0;
};

ViewCompare CompareViewWithPicture(INT32 x0, INT32 y0, INT32 x1, INT32 y1)
{
    ViewCompare result;
    const srColorSurface* pPicture = AutomapPicture();
    UINT32 uiPitch = 0;
    UINT8* pPixels = LockVideoSurface(FRAME_BUFFER, &uiPitch);
    if (pPicture == nullptr || pPixels == nullptr)
    {
        if (pPixels != nullptr)
            UnlockVideoSurface(FRAME_BUFFER);
        return {-1, -1};
    }
    for (INT32 y = y0; y < y1; ++y)
        for (INT32 x = x0; x < x1; ++x)
        {
            const UINT32 uiWant = pPicture->getPixel(x, y) & 0xF8F8F8;
            const UINT32 uiHave =
                srPixelToARGB(GetPixelFormatCode(), pPixels + y * uiPitch + 2 * x) & 0xF8F8F8;
            result.iDiffering += uiWant != uiHave ? 1 : 0;
            result.iLit += uiWant != 0 ? 1 : 0;
        }
    UnlockVideoSurface(FRAME_BUFFER);
    return result;
}

class AutomapScreenTest : public GameTest
{
  protected:
    void TearDown() override
    {
        m_builtButNotBuilt.erase(
            std::remove_if(m_builtButNotBuilt.begin(), m_builtButNotBuilt.end(), IsLaterStep),
            m_builtButNotBuilt.end());
        GameTest::TearDown();
    }
};

TEST_F(AutomapScreenTest, TheMapOfTheWalkedDemoLevelZoomsTakesNotesAndComesBack)
{
    GameSession session;
    ASSERT_EQ(session.Start(), "");
    session.Steps(3);
    {
        fixtures::ServiceFakes props(true);
        ASSERT_TRUE(AllocateStatusChars(&gStatus));
        PartyXChar(0)->fOccupied = 1;
        gStatus.iSelectedCharacter = 0;
        ASSERT_TRUE(LoadLevel(DEMO_LEVEL_INDEX, 1, false));
        SetPendingScreen(MAIN_GAME_SCREEN);
        session.Steps(3);
        ASSERT_EQ(e2e::Copy(gCurrentScreen.iScreenId), MAIN_GAME_SCREEN);
        // Walk: the party's camera marks the cells it reaches, north along
        // the hall's west side, where the torch lights the floor.
        float position[3] = {};
        GetWorldCameraPosition(GetWorld(), position);
        constexpr float WEST_SIDE_X = 1000.0f, WEST_SIDE_Z = 1000.0f;
        for (float dz : {0.0f, 2000.0f, 4000.0f})
        {
            const float at[3] = {WEST_SIDE_X, position[1], WEST_SIDE_Z + dz};
            SetWorldCameraPosition(GetWorld(), at);
            AutomapMarkPartyPosition({at[0], at[1], at[2]});
            session.Step();
        }
        ASSERT_GT(GetAutomapExploredBits() ? GetAutomapExploredBits()->NumSet() : 0u, 0u);
        GetWorldCameraPosition(GetWorld(), position);

        SetPendingScreen(AUTOMAP_SCREEN);
        session.Steps(2);
        ASSERT_EQ(e2e::Copy(gCurrentScreen.iScreenId), AUTOMAP_SCREEN);
        const AutomapView& view = GetAutomapView();
        EXPECT_EQ(view.iZoomState, 0) << "the first visit shows the whole map";
        EXPECT_TRUE(view.fCameraPlaced);
        EXPECT_EQ(view.iLayer, 0);
        EXPECT_FLOAT_EQ(view.flHeight, GetAutomapTopHeight());
        Vector3 min{}, max{};
        GetAutomapExploredBounds(&min, &max);
        EXPECT_FLOAT_EQ(view.x, (min.x + max.x) / 2.0f);
        // The party marker stands where the party stands.
        INT32 x = 0, y = 0;
        ASSERT_TRUE(AutomapMapPoint(position[0], position[2], &x, &y));
        EXPECT_NE(Pixel(x, y), 0) << "the marker is drawn";

        // The device's frame can be read back: the level is rendered once,
        // from straight above through a parallel camera, into the stored
        // picture, and the view shows that picture under the icons.
        ASSERT_TRUE(AutomapDrawsIntoPicture());
        EXPECT_EQ(GetWorldCameraProjection(GetWorld()), SR_PROJECTION_ORTHOGRAPHIC);
        EXPECT_FALSE(IsLevelWorldShown()) << "the frame does not draw the world live";
        const ViewCompare shown = CompareViewWithPicture(
            AUTOMAP_VIEW_LEFT, AUTOMAP_VIEW_TOP, AUTOMAP_VIEW_LEFT + 60, AUTOMAP_VIEW_TOP + 60);
        EXPECT_EQ(shown.iDiffering, 0) << "the view's corner is the picture's";
        const ViewCompare walked = CompareViewWithPicture(x - 40, y - 40, x + 40, y + 40);
        EXPECT_GT(walked.iLit, 0) << "the explored places around the party are lit";
        // A redraw that changes neither camera nor layer copies the picture
        // again without rendering the level; a zoom renders it once more.
        const UINT32 uiRenders = AutomapPictureRenderCount();
        EXPECT_GE(uiRenders, 1u);
        Key(KEY_SPACE);
        session.Step();
        Key(KEY_SPACE);
        Key(KEY_SPACE);
        session.Step();
        EXPECT_EQ(view.iNoteMode, 0);
        EXPECT_EQ(AutomapPictureRenderCount(), uiRenders) << "the picture is kept";

        // Zoom in twice: halfway (or at once the closest), then the closest.
        Key(KEY_ENTER);
        session.Step();
        EXPECT_NE(view.iZoomState, 0);
        EXPECT_EQ(AutomapPictureRenderCount(), uiRenders + 1) << "a new camera, a new picture";
        Key(KEY_ENTER);
        session.Step();
        EXPECT_EQ(view.iZoomState, 2);
        EXPECT_LE(view.v, AUTOMAP_CLOSEST + 1.0f);
        // Stepping out works only below the top height: the demo level is
        // small enough that its closest view already stands at the top.
        Key(KEY_BACK);
        Key(KEY_BACK);
        session.Step();
        if (view.iZoomState != 0)
        {
            EXPECT_GE(view.flHeight, GetAutomapTopHeight());
            Key(KEY_HOME);
            session.Step();
        }
        EXPECT_EQ(view.iZoomState, 0);
        EXPECT_FLOAT_EQ(view.flHeight, GetAutomapTopHeight());

        // A note: the add tool, a click in the view, "Ab", Enter.
        Key(KEY_INSERT);
        session.Step();
        EXPECT_EQ(view.iTool, AUTOMAP_TOOL_ADD_NOTE);
        const size_t uiNotes = GetAutomapNotes().size();
        MouseHookProc(0, MSG_MOUSEMOVE, 240, 250);
        session.Step();
        QueueInputEvent(LEFT_BUTTON_UP, 0, MakeEventPosition(240, 250));
        session.Step();
        ASSERT_NE(AutomapEditedNote(), nullptr);
        Key('A');
        Key('B');
        Key(KEY_ENTER);
        session.Step();
        EXPECT_EQ(AutomapEditedNote(), nullptr);
        ASSERT_EQ(GetAutomapNotes().size(), uiNotes + 1);
        const std::u16string text = GetAutomapNotes().back()->wzText;
        EXPECT_EQ(text.size(), 2u);
        EXPECT_EQ(text.find(u'_'), std::u16string::npos) << "the edit mark is gone";
        EXPECT_EQ(view.iTool, AUTOMAP_TOOL_NONE);

        // Zoomed in and left, the next visit keeps the zoom and centres on
        // the party.
        Key(KEY_ENTER);
        session.Step();
        const float flV = view.v;
        Key(KEY_ESCAPE);
        session.Steps(2);
        ASSERT_EQ(e2e::Copy(gCurrentScreen.iScreenId), MAIN_GAME_SCREEN);
        EXPECT_EQ(GetWorldCameraProjection(GetWorld()), SR_PROJECTION_PERSPECTIVE);
        EXPECT_TRUE(IsLevelWorldShown());
        EXPECT_EQ(AutomapPicture(), nullptr) << "the picture is released";
        SetPendingScreen(AUTOMAP_SCREEN);
        session.Steps(2);
        ASSERT_EQ(e2e::Copy(gCurrentScreen.iScreenId), AUTOMAP_SCREEN);
        EXPECT_FLOAT_EQ(view.v, flV);
        EXPECT_FLOAT_EQ(view.x, std::min(std::max(position[0], min.x), max.x));
        Key(KEY_ESCAPE);
        session.Steps(2);
        ASSERT_TRUE(UnloadLevel(""));
        UnloadSky();
    }
    session.Steps(2);
    session.Shutdown();
}

// Goblins of the demo database placed on the map: their records in the
// level's monster list with a 3D object each, taken out again at the end.
class MapGoblins
{
  public:
    ~MapGoblins()
    {
        for (MonsterInfoEntry* pGoblin : m_goblins)
        {
            PLRemove(gXStatus.plsMonsterList, pGoblin);
            GetObjectServices().Monster3DRemoveFromWorld(pGoblin->p3D);
            GetRenderServices().RemoveWorldMonster(pGoblin->p3D);
            GetObjectServices().Monster3DDelete(pGoblin->p3D);
            delete pGoblin;
        }
    }
    MonsterInfoEntry* Add(float x, float y, float z, UINT8 ubAttitude, bool fSeen)
    {
        const MonsterDBRecord* pSpecies = MonsterDBFromSpecies(0);
        if (pSpecies == nullptr)
            return nullptr;
        auto* pGoblin = new MonsterInfoEntry();
        pGoblin->p3D = GetObjectServices().Monster_ReadAllCycles_wrap(pSpecies->zGraphicsFile, 1);
        if (pGoblin->p3D == nullptr)
        {
            delete pGoblin;
            return nullptr;
        }
        GetObjectServices().Monster3DSetCycle(pGoblin->p3D, CYCLE_IDLE, 0);
        GetObjectServices().Monster3DSetPosition(pGoblin->p3D, Vector3{x, y, z});
        pGoblin->ubDisposition = ubAttitude;
        pGoblin->PartySight.fLineOfSight = fSeen ? 1 : 0;
        PLInsert(gXStatus.plsMonsterList, PLLength(gXStatus.plsMonsterList), pGoblin);
        m_goblins.push_back(pGoblin);
        return pGoblin;
    }

  private:
    std::vector<MonsterInfoEntry*> m_goblins;
};

// A second session on the demo level leaves state behind that trips a later
// test of the same process (the fight's party no longer stands on the
// floor); this test runs with the whole games, in a process of their own.
using AutomapIconsTest = AutomapScreenTest;

TEST_F(AutomapIconsTest, KnownMonstersShowByAttitudeAClickLeavesAndTheWorldComesBack)
{
    GameSession session;
    ASSERT_EQ(session.Start(), "");
    session.Steps(3);
    {
        fixtures::ServiceFakes props(true);
        ASSERT_TRUE(AllocateStatusChars(&gStatus));
        PartyXChar(0)->fOccupied = 1;
        gStatus.iSelectedCharacter = 0;
        ASSERT_TRUE(LoadLevel(DEMO_LEVEL_INDEX, 1, false));
        SetPendingScreen(MAIN_GAME_SCREEN);
        session.Steps(3);
        ASSERT_EQ(e2e::Copy(gCurrentScreen.iScreenId), MAIN_GAME_SCREEN);
        float position[3] = {};
        GetWorldCameraPosition(GetWorld(), position);
        for (float dz : {0.0f, 1500.0f, 3000.0f})
        {
            const float at[3] = {position[0], position[1], position[2] + dz};
            AutomapMarkPartyPosition({at[0], at[1], at[2]});
        }
        // A hostile goblin, a friendly one, one of no known attitude, and a
        // hostile one whose sight of the party is not clear.
        struct Placed
        {
            float dz;
            UINT8 ubAttitude;
            bool fSeen;
            UINT32 uiColour; // the demo's icon colour, 0 for none
        };
        const Placed placed[] = {{1000.0f, 1, true, MakeRGB(220, 50, 40)},
                                 {2000.0f, 2, true, MakeRGB(60, 200, 60)},
                                 {3000.0f, 7, true, 0},
                                 {4000.0f, 1, false, 0}};
        std::vector<Vector3> at;
        auto goblins = std::make_unique<MapGoblins>();
        for (const Placed& p : placed)
        {
            MonsterInfoEntry* pGoblin =
                goblins->Add(position[0], position[1], position[2] + p.dz, p.ubAttitude, p.fSeen);
            ASSERT_NE(pGoblin, nullptr);
            at.push_back(PlacementGetPosition(pGoblin->p3D->Rep()));
        }
        const bool fFog = IsFogEnabled();
        SetWorldLightColor(GetWorld(), {0.5f, 0.5f, 0.5f});
        const float flFar = GetFarClipDistance(GetWorld());

        SetPendingScreen(AUTOMAP_SCREEN);
        session.Steps(2);
        ASSERT_EQ(e2e::Copy(gCurrentScreen.iScreenId), AUTOMAP_SCREEN);
        EXPECT_FALSE(IsFogEnabled()) << "only the map's light shows the level";
        EXPECT_EQ(GetWorldLightColor(GetWorld()).y, 0.0f);
        for (size_t i = 0; i < at.size(); ++i)
        {
            INT32 x = 0, y = 0;
            ASSERT_TRUE(AutomapMapPoint(at[i].x, at[i].z, &x, &y)) << "goblin " << i;
            const UINT32 uiColour = placed[i].uiColour;
            if (uiColour != 0)
                EXPECT_EQ(Pixel(x, y), RGBToPixel(uiColour)) << "goblin " << i;
            else
                EXPECT_EQ(CompareViewWithPicture(x, y, x + 1, y + 1).iDiffering, 0)
                    << "no icon over the map at goblin " << i;
        }
        // The developer switch shows every monster: the unseen one too.
        gubDeveloperMode = 1;
        Key('S');
        session.Step();
        INT32 x = 0, y = 0;
        ASSERT_TRUE(AutomapMapPoint(at[3].x, at[3].z, &x, &y));
        EXPECT_EQ(Pixel(x, y), RGBToPixel(MakeRGB(220, 50, 40)));
        Key('S');
        gubDeveloperMode = 0;

        // A clip plane named "Clipping Plane 1" holding the level and the
        // moving roots: leaving the map puts them back under the scene.
        World* pWorld = GetWorld();
        auto* pPlane = new srClipPlane(pWorld->pStaticScene);
        pPlane->setName("Clipping Plane 1");
        pWorld->pLevelNode->setParent(pPlane, 1);
        pWorld->pDynamicScene->setParent(pPlane, 1);

        // The whole-screen region 300: a press alone does not leave, the
        // release after it does.
        session.Step();
        EnableRegionSet(REGSET_AUTOMAP_CLICK);
        RegionEvent press{};
        press.usType = LEFT_BUTTON_DOWN;
        press.uiPosition = MakeEventPosition(600, 20);
        RegionEvent release = press;
        release.usType = LEFT_BUTTON_UP;
        EXPECT_EQ(RegionUnderMouse(600, 20), 300u);
        RegionMouseButton(&press);
        session.Step();
        EXPECT_EQ(e2e::Copy(gCurrentScreen.iScreenId), AUTOMAP_SCREEN);
        RegionMouseButton(&release);
        DisableRegionSet(REGSET_AUTOMAP_CLICK);
        session.Steps(2);
        ASSERT_EQ(e2e::Copy(gCurrentScreen.iScreenId), MAIN_GAME_SCREEN);
        EXPECT_EQ(pWorld->pLevelNode->getParent(), pWorld->pStaticScene);
        EXPECT_EQ(pWorld->pDynamicScene->getParent(), pWorld->pStaticScene);
        pPlane->setParent(nullptr);
        EXPECT_EQ(IsFogEnabled(), fFog);
        EXPECT_FLOAT_EQ(GetWorldLightColor(GetWorld()).x, 0.5f);
        EXPECT_FLOAT_EQ(GetFarClipDistance(GetWorld()), flFar);
        goblins.reset();
        ASSERT_TRUE(UnloadLevel(""));
        UnloadSky();
    }
    session.Steps(2);
    session.Shutdown();
}
} // namespace
