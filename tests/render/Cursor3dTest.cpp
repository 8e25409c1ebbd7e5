// The 3D cursor over a flat floor of faked octree queries: its placement in
// front of the party, the motion rules of both modes, lifting, the maximum
// distance, the ground point, and the click that confirms or beeps.
#include <gtest/gtest.h>

#include <cmath>

#include "RenderTestSupport.h"
#include "game/GameplayInit.h"
#include "platform/Input.h"
#include "render/3dapi.h"
#include "render/Cursor3d.h"
#include "render/GDCamera.h"
#include "sr/srCore.h"
#include "sr/srLight.h"

namespace
{
constexpr float FLOOR = -25.0f; // the cursor's origin stands 25 above it
// The mouse source is a plain function pointer and cannot reach the fixture, so the position lives
// at file scope, where Frame sets it.
INT32 s_iMouseX = CURSOR3D_CENTRE_X, s_iMouseY = CURSOR3D_CENTRE_Y;
void ReadTestMouse(INT32* px, INT32* py)
{
    *px = s_iMouseX;
    *py = s_iMouseY;
}

// The fakes read the members below at each call, so a test can change the floor, the trace result
// or the heading halfway through and the next update sees it.
class Cursor3dTest : public rendertest::GameDirectory
{
  protected:
    void SetUp() override
    {
        GameDirectory::SetUp();
        srInit();
        m_pWorld = CreateWorld();
        SetWorld(m_pWorld);
        fixtures::ServiceFakes& f = m_fakes;
        f.world.onGetGDCameraPosition = [this](float* p)
        {
            p[0] = m_camera.x;
            p[1] = m_camera.y;
            p[2] = m_camera.z;
        };
        // The camera stands at y 1000, so this eye height puts the party's feet at y 0. A cursor
        // resting 25 above FLOOR is then at y 0 as well.
        f.world.onPartyEyeHeight = [] { return 1000.0f; };
        f.world.onGetGDCameraHeading = [this] { return m_flHeading; };
        f.world.onOctreeGetFloorHeight = [this](Vector3* p, bool, float, bool* pfFound)
        {
            // The floor is worked out from the point before its y is overwritten. The height goes
            // back both in the point and as the result, and the found flag is optional.
            const float flFloor = m_floor(*p);
            if (pfFound != nullptr)
                *pfFound = true;
            p->y = flFloor;
            return flFloor;
        };
        // 0 means a free path. The click test treats 1 and -1 alike as blocked.
        f.world.onOctreeTraceSegment = [this](const Vector3&, Vector3*, bool, INT32, INT32, bool,
                                              bool) { return m_iTrace; };
        f.world.onOctreeIsBoxOccupied = [this](const Vector3&, const Vector3&)
        { return m_fOccupied; };
        f.objects.onMonster3DCreateFromFile = [this](World*, const char*, const char* zModel)
        {
            m_model = zModel;
            // The address serves only as a non-null handle. There is no Monster behind it, so
            // whatever receives it has to be faked too.
            return reinterpret_cast<Monster*>(&m_iModel);
        };
        f.objects.onMonster3DGetBounds = [](Monster*, Vector3* pMin, Vector3* pMax)
        {
            *pMin = {-100, 0, -100};
            *pMax = {100, 200, 100};
            return true;
        };
        f.combat.onGetTargetingMode = [] { return CURSOR3D_POINT_TARGETING; };
        f.render.onGDCameraAnglesToPoint = [](const Vector3&, float*, float*) { return true; };
        Set3DCursorMouseSource(ReadTestMouse);
    }
    void TearDown() override
    {
        // Destroying the cursor comes first, while the world holding its model and light exists.
        // It also stores the distance and the group for the next cursor, so those two can only be
        // reset after it.
        Destroy3DCursor();
        Set3DCursorMouseSource(nullptr);
        Reset3DCursorDistance();
        giLast3DCursorGroupID = -1;
        fLeftButtonDown = fRightButtonDown = false;
        DestroyWorld(m_pWorld);
        SetWorld(nullptr);
        FreeGDCamera();
        srExit();
        GameDirectory::TearDown();
    }
    // One frame with the mouse at (x, y).
    void Frame(INT32 x, INT32 y)
    {
        // The position must be set before the frame is handled, because the handler reads it
        // through ReadTestMouse. Its offset from the centre is the motion, so a frame at the
        // centre moves nothing.
        s_iMouseX = x;
        s_iMouseY = y;
        Handle3DCursorFrame();
    }
    Vector3 Position()
    {
        Vector3 p;
        Get3DCursorPosition(&p);
        return p;
    }

    fixtures::AssertionsThrow m_asserts;
    rendertest::FakeSystemCursor m_cursor;
    World* m_pWorld = nullptr;
    Vector3 m_camera{0, 1000, 0};
    float m_flHeading = 0.0f;
    std::function<float(const Vector3&)> m_floor = [](const Vector3&) { return FLOOR; };
    INT32 m_iTrace = 0;
    bool m_fOccupied = false;
    int m_iModel = 0;
    std::string m_model;
};

TEST_F(Cursor3dTest, TearingTheWorldDownHidesTheCursorFirst)
{
    Create3DCursor();
    ASSERT_TRUE(Is3DCursorEnabled());
    // Drops the calls logged while the cursor was created, so the counts below belong to
    // DestroyWorld alone.
    m_fakes.log.Clear();
    DestroyWorld(m_pWorld);
    // TearDown destroys m_pWorld, so it needs a live world again.
    m_pWorld = CreateWorld();
    SetWorld(m_pWorld);
    EXPECT_FALSE(Is3DCursorEnabled());
    ASSERT_NE(gp3DCursor, nullptr) << "hidden, not destroyed";
    EXPECT_EQ(gp3DCursor->pLight, nullptr) << "its light went with the world";
    EXPECT_EQ(m_fakes.log.Count("Objects.Monster3DRemoveFromWorld"), 1u);
    EXPECT_EQ(m_fakes.log.Count("MainScreen.MGSRequestTargetUpdate"), 1u);
}

TEST_F(Cursor3dTest, ANewCursorStandsTheDefaultDistanceInFrontOfTheParty)
{
    // Starts away from zero, so a zero afterwards shows that the call wrote it.
    Vector3 none{1, 1, 1};
    Get3DCursorPosition(&none);
    EXPECT_EQ(none.x, 0.0f) << "no cursor: the origin";
    // A quarter turn puts the whole default distance of 4000 on x and leaves z at 0; heading 0
    // faces +z.
    m_flHeading = 1.5707963f; // facing +x
    Create3DCursor();
    ASSERT_TRUE(Is3DCursorEnabled());
    EXPECT_EQ(m_model, "3DCursor");
    EXPECT_TRUE(gp3DCursor->fGroundAnchored);
    EXPECT_NEAR(Position().x, 4000.0f, 0.5f);
    EXPECT_NEAR(Position().z, 0.0f, 0.5f);
    EXPECT_NEAR(Position().y, 0.0f, 0.01f) << "settled 25 above the floor under the party's feet";
    EXPECT_EQ(m_pWorld->plsMonsters.size(), 1u) << "its model lives in the monster list";
    ASSERT_NE(gp3DCursor->pLight, nullptr);
    EXPECT_STREQ(gp3DCursor->pLight->getName(), "3D Cursor Light");
    EXPECT_EQ(gp3DCursor->avBoxCorners[6], (Vector3{-100, 0, -100})) << "bottom corners last";
    EXPECT_EQ(gp3DCursor->vBoxCentre, (Vector3{0, 100, 0}));
}

TEST_F(Cursor3dTest, TheNextCursorTakesTheDistanceTheLastOneWasDestroyedAt)
{
    Create3DCursor();
    // One count is 10 units, so 150 counts move it from 4000 to 5500. The counts take effect in
    // Update3DCursor.
    gp3DCursor->iCountZ = 150; // 1500 units farther
    Update3DCursor();
    EXPECT_NEAR(Position().z, 5500.0f, 0.5f);
    Set3DCursorGroup(7);
    Destroy3DCursor();
    EXPECT_EQ(gp3DCursor, nullptr);
    EXPECT_NEAR(gfl3DCursorDistance, 5500.0f, 0.5f);
    EXPECT_EQ(giLast3DCursorGroupID, 7);
    EXPECT_TRUE(m_pWorld->plsMonsters.empty());
    Create3DCursor();
    EXPECT_NEAR(Position().z, 5500.0f, 0.5f);
    EXPECT_EQ(gp3DCursor->iGroupID, 7);
    Destroy3DCursor();
    // The reset has to follow Destroy3DCursor, which would otherwise store 5500 again.
    Reset3DCursorDistance();
    Create3DCursor();
    EXPECT_NEAR(Position().z, 4000.0f, 0.5f);
}

TEST_F(Cursor3dTest, AMotionEndingNearTheFeetEndsAThousandAway)
{
    Create3DCursor();
    // 350 counts back is 3500 units, from 4000 to 500. That is under the minimum of 1000, so the
    // cursor is pushed out to it.
    gp3DCursor->iCountZ = -350; // to 500 in front of the feet
    Update3DCursor();
    EXPECT_NEAR(Position().z, 1000.0f, 0.5f);
    // 1000 to the side of z 1000 is about 1414 from the feet, so the minimum does not interfere
    // here.
    gp3DCursor->iCountX = 100; // sideways with the heading
    Update3DCursor();
    EXPECT_NEAR(Position().x, 1000.0f, 0.5f);
}

TEST_F(Cursor3dTest, EnsuringACursorMakesOneOrPutsTheLiftedOneBackInFront)
{
    Ensure3DCursor();
    ASSERT_TRUE(Is3DCursorEnabled());
    EXPECT_NEAR(Position().z, 4000.0f, 0.5f);
    fRightButtonDown = true;
    // 40 pixels above the centre with the right button held lifts the cursor, so the next call
    // finds one that is off the ground.
    Frame(CURSOR3D_CENTRE_X, 200);
    ASSERT_TRUE(gp3DCursor->fLifting);
    ASSERT_GT(Position().y, 0.0f);
    Cursor3D* pSame = gp3DCursor;
    Ensure3DCursor();
    EXPECT_EQ(gp3DCursor, pSame) << "the same cursor";
    EXPECT_FALSE(gp3DCursor->fLifting);
    EXPECT_TRUE(gp3DCursor->fFollowGround);
    EXPECT_NEAR(Position().y, 0.0f, 0.01f) << "back on the floor";
    EXPECT_NEAR(Position().z, 4000.0f, 0.5f) << "at the distance in front of the party";
    fRightButtonDown = false;
}

TEST_F(Cursor3dTest, TheMaximumDistanceHoldsTheCursorBack)
{
    struct Case
    {
        float flRange, flMax;
    };
    // The limits fit r - 1000000 / r, held between 0 and 50000: 2000 gives 2000 - 500 = 1500, 1000
    // gives 0, and 100000 would give 99990 and is capped. Ranges of zero or less give 0.
    const Case cases[] = {{1000, 0}, {2000, 1500}, {100000, 50000}, {0, 0}, {-5, 0}};
    Create3DCursor();
    for (const Case& c : cases)
    {
        Set3DCursorMaxDistance(c.flRange);
        EXPECT_FLOAT_EQ(gp3DCursor->flMaxDistance, c.flMax) << c.flRange;
        // Each new limit also sets the last position far outside any real one, so it cannot match
        // where the cursor stands.
        EXPECT_EQ(gp3DCursor->vLastPosition.x, -1e8f);
    }
    Set3DCursorMaxDistance(6000); // 5833.33
    // This asks for 10000 units more on top of 4000. The cursor ends at the limit, measured across
    // the ground.
    gp3DCursor->iCountZ = 1000;   // far beyond it
    Update3DCursor();
    const Vector3 p = Position();
    EXPECT_NEAR(std::sqrt(p.x * p.x + p.z * p.z), 5833.33f, 1.0f);
}

TEST_F(Cursor3dTest, TheRightButtonLiftsWithoutSidewaysMotion)
{
    Create3DCursor();
    fRightButtonDown = true;
    Frame(400, 200); // 80 to the side, 40 up
    EXPECT_TRUE(gp3DCursor->fLifting);
    EXPECT_FALSE(gp3DCursor->fFollowGround) << "lifting stops the settling";
    EXPECT_NEAR(Position().x, 0.0f, 0.01f) << "sideways motion is ignored";
    EXPECT_NEAR(Position().y, 400.0f, 0.01f);
    EXPECT_NEAR(Position().z, 4010.0f, 0.5f) << "the press adds one forward count";
    fRightButtonDown = false;
    // The mouse is back at the centre, so the 10 units gained in this frame come from the release
    // alone.
    Frame(CURSOR3D_CENTRE_X, CURSOR3D_CENTRE_Y);
    EXPECT_FALSE(gp3DCursor->fLifting);
    EXPECT_NEAR(Position().z, 4020.0f, 0.5f) << "so does the release";
}

TEST_F(Cursor3dTest, AFloorUnderOnlySomeCornersDoesNotLowerIt)
{
    Create3DCursor();
    gp3DCursor->fFollowGround = true;
    // A pit under the corners with x > 0 ahead of the cursor.
    m_floor = [](const Vector3& p) { return p.x > 0 && p.z > 4100 ? -3000.0f : FLOOR; };
    gp3DCursor->iCountZ = 20;
    Update3DCursor();
    EXPECT_NEAR(Position().y, 0.0f, 0.01f);
    // A ledge 1500 above the cursor does not lift it; one of 300 does.
    m_floor = [](const Vector3&) { return 1500.0f; };
    // Two counts are a small motion of 20 units, enough for the update to look at the new floor.
    gp3DCursor->iCountZ = 2;
    Update3DCursor();
    EXPECT_NEAR(Position().y, 0.0f, 0.01f);
    m_floor = [](const Vector3&) { return 300.0f; };
    gp3DCursor->iCountZ = 2;
    Update3DCursor();
    // The ledge at 300 plus the usual 25.
    EXPECT_NEAR(Position().y, 325.0f, 0.01f);
}

TEST_F(Cursor3dTest, ABlockedWalkStopsAtTheLastFreePoint)
{
    Create3DCursor();
    // Set only after creation, because a new cursor also walks out to its distance and would be
    // stopped by the same trace.
    m_iTrace = 1;
    gp3DCursor->iCountZ = 100;
    Update3DCursor();
    EXPECT_NEAR(Position().z, 4000.0f, 0.5f) << "the first step was already blocked";
}

TEST_F(Cursor3dTest, AClickConfirmsAFreePointAndBeepsAtABlockedOne)
{
    gStatus.iSelectedCharacter = 2;
    Create3DCursor();
    Vector3 g;
    ASSERT_TRUE(Get3DCursorGroundPoint(&g));
    // The ground point is the floor height plus 1000, here 975, and not the floor itself.
    EXPECT_NEAR(g.y, FLOOR + 1000.0f, 0.01f);

    struct Case
    {
        INT32 iTrace;
        bool fFootprint, fOccupied, fAccepted;
    };
    // The accepted case has to be last, because confirming destroys the cursor the loop works on.
    // The footprint brings in the box test, which alone decides the last two cases, as their trace
    // is free.
    const Case cases[] = {{1, false, false, false},
                          {-1, false, false, false},
                          {0, true, true, false},
                          {0, true, false, true}};
    for (const Case& c : cases)
    {
        m_iTrace = c.iTrace;
        m_fOccupied = c.fOccupied;
        if (c.fFootprint)
            Set3DCursorFootprint({-300, 0, -300}, {300, 100, 300});
        // A click takes two frames: the press only marks it as pending, and the release confirms
        // or refuses it. The log is cleared in between, so the count covers the release alone.
        fLeftButtonDown = true;
        Frame(CURSOR3D_CENTRE_X, CURSOR3D_CENTRE_Y);
        EXPECT_TRUE(gp3DCursor->fClickPending);
        fLeftButtonDown = false;
        m_fakes.log.Clear();
        Frame(CURSOR3D_CENTRE_X, CURSOR3D_CENTRE_Y);
        EXPECT_EQ(m_fakes.log.Count("Combat.TargetCursorPoint"), c.fAccepted ? 1u : 0u);
        EXPECT_EQ(gp3DCursor == nullptr, c.fAccepted) << "a confirmed point takes the cursor";
        if (!c.fAccepted)
        {
            EXPECT_FALSE(gp3DCursor->fClickPending);
        }
    }
    // The last release was the accepted one and nothing has cleared the log since. The argument is
    // the selected character set at the top.
    EXPECT_EQ(m_fakes.log.Arguments("Combat.TargetCursorPoint")[0], "2");
}

TEST_F(Cursor3dTest, AFootprintOverAFarFloorHasNoGroundPoint)
{
    Create3DCursor();
    Set3DCursorFootprint({-300, 0, -300}, {300, 0, 300});
    m_floor = [](const Vector3&) { return -5000.0f; };
    Vector3 g;
    EXPECT_FALSE(Compute3DCursorGroundPoint(&g));
    // The height is written even though the call fails: -5000 + 1000. The result must be checked
    // before the point is used.
    EXPECT_FLOAT_EQ(g.y, -4000.0f);
}

TEST_F(Cursor3dTest, SwitchingModesKeepsTheOffsetInItsFrame)
{
    Create3DCursor();
    const Vector3 at = Position();
    Set3DCursorGroundMode(false);
    // The cursor stays in place and only the offset is restated: y 0 becomes -1000 against the
    // camera at 1000, and 0 again in ground mode.
    EXPECT_EQ(gp3DCursor->vOffset.y, at.y - 1000.0f) << "relative to the party camera";
    Set3DCursorGroundMode(true);
    EXPECT_EQ(gp3DCursor->vOffset.y, at.y);
    // Hiding takes the model out of the world's monster list but keeps the cursor, so showing it
    // puts the same one back.
    Hide3DCursor();
    EXPECT_FALSE(Is3DCursorEnabled());
    EXPECT_TRUE(m_pWorld->plsMonsters.empty());
    Show3DCursor();
    EXPECT_TRUE(Is3DCursorEnabled());
    EXPECT_EQ(m_pWorld->plsMonsters.size(), 1u);
}
} // namespace

// The party's feet exactly on the floor (the eye height above it): the
// cursor must stand above the floor, else its box lies in the floor and the
// box test stops it at the first step.
TEST_F(Cursor3dTest, ACursorStartingOnTheFloorStandsAboveItAndWalks)
{
    m_floor = [](const Vector3&) { return 0.0f; };
    // A path counts as blocked when either end is at or under the floor at y 0. Only a cursor
    // already raised by 25 when its walk begins can get through to 4000.
    m_fakes.world.onOctreeTraceSegment =
        [](const Vector3& start, Vector3* pEnd, bool, INT32, INT32, bool, bool)
    { return start.y <= 0.0f || pEnd->y <= 0.0f ? 1 : 0; };
    Create3DCursor();
    EXPECT_NEAR(Position().z, 4000.0f, 0.5f) << "the walk went the whole way";
    EXPECT_NEAR(Position().y, 25.0f, 0.01f) << "25 above the floor";
}
