// The radar over the demo level in the running game, read back from the
// frames the device draws: the compass rim turns with the party and lights
// under the pointer, the small cage shows outside a fight and the large one
// with the member's badge in it, a hostile goblin in a fight is a red dot on
// the inner ring in its direction, a monster out of sight is a grey dot where
// the party last saw it and a neutral one in sight a yellow dot.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>

#include "DemoLevelSteps.h"
#include "GameSession.h"
#include "combat/Combat.h"
#include "combat/CombatActions.h"
#include "combat/SpellCasts.h"
#include "demo/DemoLevel.h"
#include "game/CharacterRecord.h"
#include "game/Configuration.h"
#include "game/GameplayCode.h"
#include "game/GameplayInit.h"
#include "game/MonsterGroup.h"
#include "game/MonsterManager.h"
#include "game/PCItem.h"
#include "level/Levels.h"
#include "mainscreen/MGSRadar.h"
#include "mainscreen/MainGameScreen.h"
#include "objects/Monster.h"
#include "platform/Input.h"
#include "render/3dapi.h"
#include "render/Video2.h"
#include "services/ObjectServices.h"
#include "services/ServiceRegistry.h"
#include "sr/srColorSurface.h"
#include "sr/srGERD.h"
#include "ui/Screens.h"
#include "world/PartyCamera.h"

namespace
{
using e2e::GameSession;
using e2e::GameTest;

constexpr float kRadarUnits = 500.0f; // a metre
constexpr float kRadarHeadingEast = 1.5707964f;
constexpr INT32 kRadarFighter = 0;
constexpr INT32 kRadarSightFrames = 80;
// The member's colour: frame 3 of the demo's cage badges.
constexpr INT32 kRadarBadgeColour = 3;

struct RadarRgb
{
    INT32 r, g, b;
};
// The demo's radar pictures (tools/demo/DemoRadar.cpp) and the dot colours.
constexpr RadarRgb kNorthMark{40, 220, 220};
constexpr RadarRgb kRimLit{230, 200, 110};
constexpr RadarRgb kCageLine{120, 120, 140};
constexpr RadarRgb kBadge{71, 183, 137};
constexpr RadarRgb kHeardLevel{128, 128, 128};
// The frame's pixels pass through 16 bits on the way.
constexpr INT32 kRadarTolerance = 16;

// A box of screen pixels, right and bottom included.
struct RadarBox
{
    INT32 x0, y0, x1, y1;
};

constexpr auto& RadarMouse = e2e::GameScreenMouse;

bool RadarNear(UINT32 uiPixel, const RadarRgb& want)
{
    const INT32 r = INT32((uiPixel >> 16) & 0xFF);
    const INT32 g = INT32((uiPixel >> 8) & 0xFF);
    const INT32 b = INT32(uiPixel & 0xFF);
    return std::abs(r - want.r) <= kRadarTolerance && std::abs(g - want.g) <= kRadarTolerance &&
           std::abs(b - want.b) <= kRadarTolerance;
}

bool RadarReddish(UINT32 uiPixel)
{
    const INT32 r = INT32((uiPixel >> 16) & 0xFF);
    const INT32 g = INT32((uiPixel >> 8) & 0xFF);
    const INT32 b = INT32(uiPixel & 0xFF);
    return r >= 100 && g <= 40 && b <= 40;
}

// How many pixels of the drawn frame in the box pass the test.
template <typename Test> INT32 CountShown(const RadarBox& box, Test test)
{
    srColorSurface* pFrame = GetRenderDevice()->lockBuffer();
    if (pFrame == nullptr)
        return -1;
    INT32 iCount = 0;
    for (INT32 y = box.y0; y <= box.y1; ++y)
        for (INT32 x = box.x0; x <= box.x1; ++x)
            if (test(pFrame->getPixel(x, y)))
                ++iCount;
    GetRenderDevice()->unlockBuffer();
    return iCount;
}

INT32 CountNear(const RadarBox& box, const RadarRgb& want)
{
    return CountShown(box, [&want](UINT32 uiPixel) { return RadarNear(uiPixel, want); });
}

// Where the compass's north mark lies for a facing: above the centre facing
// north, on its left facing east (the rim turns against the party).
RadarBox NorthMarkAt(UINT32 uiFacing)
{
    constexpr double kMarkRadius = 41.5;
    const double a = double(uiFacing % 360) * 3.14159265358979 / 180.0;
    const INT32 x = 75 + INT32(std::lround(-kMarkRadius * std::sin(a)));
    const INT32 y = 404 + INT32(std::lround(-kMarkRadius * std::cos(a)));
    return RadarBox{x - 3, y - 3, x + 3, y + 3};
}

// The dots the radar placed, for the failure messages.
std::string RadarDotsText()
{
    std::string text;
    for (const RadarDot& dot : MGSRadarDots())
        text += "(" + std::to_string(dot.x) + "," + std::to_string(dot.y) + " kind " +
                std::to_string(dot.iKind) + " band " + std::to_string(dot.iBand) + ") ";
    return text;
}

class DemoLevelRadar : public GameTest
{
  protected:
    void SetUp() override
    {
        GameTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        ASSERT_EQ(m_session.Start(), "");
        ASSERT_NO_FATAL_FAILURE(e2e::EnterDemoLevel(m_session, Swordsman, &m_fLevel));
        ASSERT_TRUE(gpMGSV->fShowRadar) << "the demo's layout shows the radar section";
    }

    void TearDown() override
    {
        e2e::EndDemoLevelFight();
        if (m_fLevel)
            e2e::LeaveDemoLevel(m_session);
        m_session.Steps(2);
        m_session.Shutdown();
        for (const std::string& call : m_builtButNotBuilt)
            EXPECT_EQ(call.find("Radar"), std::string::npos) << call;
        m_builtButNotBuilt.clear();
        EXPECT_FALSE(m_debug.Contains("radar formation cage object"));
        EXPECT_FALSE(m_debug.Contains("compass rim object"));
        EXPECT_FALSE(m_debug.Contains("view cone object"));
        GameTest::TearDown();
    }

    static void Swordsman()
    {
        gStatus.XChar[kRadarFighter].iColour = kRadarBadgeColour;
        e2e::MakeDemoSwordsman(kRadarFighter);
        gStatus.iSelectedCharacter = kRadarFighter;
    }

    // The party in the hall at (6, 1.5) m, looking along the heading.
    void PlaceParty(float flHeading)
    {
        CameraPlacement placement;
        placement.position[0] = 6 * kRadarUnits;
        placement.position[1] = 2 * kRadarUnits;
        placement.position[2] = 1.5f * kRadarUnits;
        placement.heading[0] = flHeading;
        SetCameraView(GetWorld(), nullptr, &placement);
        // The camera turns smoothly: the facing settles over some frames.
        m_session.Steps(30);
    }

    MonsterInfoEntry* Goblin(const Vector3& at, UINT8 ubDisposition)
    {
        return e2e::MakeDemoGoblin(at, ubDisposition, &m_pGroup);
    }

    // A hostile goblin a metre before the party facing east, in a fight whose
    // orders are open (as the click-target test sets it up).
    MonsterInfoEntry* GoblinInAFight()
    {
        PlaceParty(kRadarHeadingEast);
        MonsterInfoEntry* pGoblin =
            Goblin(Vector3{7 * kRadarUnits, 0, 1.5f * kRadarUnits}, DISP_HOSTILE);
        if (pGoblin == nullptr)
            return nullptr;
        if (!e2e::PutMemberBeforeMonster(pGoblin, kRadarFighter))
            return nullptr;
        gStatus.Formation.SlotEntry[kRadarFighter].bSlot = 0;
        gConfig.fCombatPause = 0;
        gConfig.uiCombatDelay = 100;
        m_session.Steps(kRadarSightFrames);
        if (gpCombat == nullptr)
        {
            m_pGroup->fInCombat = 1;
            MonsterEntersCombat(pGoblin);
            gXStatus.uiHostileMonsters = 1;
            if (!InitCombat(true))
                return nullptr;
        }
        SetCharAction(kRadarFighter, ORDER_ATTACK, -1, OrderItem{}, false, false);
        m_session.Steps(4);
        return pGoblin;
    }

    GameSession m_session;
    bool m_fLevel = false;
    MonsterGroupEntry* m_pGroup = nullptr;
};

// The fight comes first: a fight needs the party on the floor, which a later
// game of the same process no longer gives (see the CMake file).
TEST_F(DemoLevelRadar, AGoblinInAFightIsARedDotOnTheInnerRingInItsDirection)
{
    MonsterInfoEntry* pGoblin = GoblinInAFight();
    ASSERT_NE(pGoblin, nullptr);
    ASSERT_NE(gpCombat, nullptr);
    EXPECT_TRUE(MGSRadarIsLarge()) << "a fight shows the large scale";
    const RadarFrameView frame = MGSRadarFrame();
    EXPECT_EQ(frame.iCageImage, 163);
    EXPECT_EQ(frame.iCageBadges, 1) << "one member with a place in the formation";

    // A metre away is within the large scale's inner radius: the dot sits on
    // the 13-pixel ring, in the goblin's direction from the party's facing
    // (up is where the party faces; the goblin's script moves it about).
    Vector3 eye{0, 0, 0};
    Vector3 at{0, 0, 0};
    GetGDCameraPosition(&eye);
    GetObjectServices().Monster3DGetPosition(pGoblin->p3D, &at);
    const double flBearing = std::atan2(double(at.x - eye.x), double(at.z - eye.z));
    const double flTurn = flBearing - double(gStatus.uiPartyFacing % 360) * 3.14159265358979 / 180;
    const INT32 dx = INT32(std::lround(13 * std::sin(flTurn)));
    const INT32 dy = INT32(std::lround(-13 * std::cos(flTurn)));
    const RadarBox dotThere{75 + dx - 2, 404 + dy - 2, 75 + dx + 3, 404 + dy + 3};
    EXPECT_GT(CountShown(dotThere, RadarReddish), 0)
        << "the goblin's red dot on the ring; dots: " << RadarDotsText();
    const RadarBox dotOpposite{75 - dx - 2, 404 - dy - 2, 75 - dx + 3, 404 - dy + 3};
    EXPECT_EQ(CountShown(dotOpposite, RadarReddish), 0) << "not on the far side";
    // The member's badge at its quadrant's first spot in the large cage
    // (front, right, rear, left: 8 pixels from the centre).
    const FormationSlotEntry entry = gStatus.Formation.SlotEntry[kRadarFighter];
    ASSERT_TRUE(entry.bQuadrant >= 0 && entry.bQuadrant < 4 && entry.bSlot == 0)
        << INT32(entry.bQuadrant) << " " << INT32(entry.bSlot);
    constexpr INT32 kSpotDx[4] = {0, 8, 0, -8};
    constexpr INT32 kSpotDy[4] = {-8, 0, 8, 0};
    const INT32 bx = 75 + kSpotDx[entry.bQuadrant];
    const INT32 by = 404 + kSpotDy[entry.bQuadrant];
    EXPECT_GT(CountNear(RadarBox{bx - 2, by - 2, bx + 2, by + 2}, kBadge), 0)
        << "the member's badge";
    EXPECT_GT(CountNear(NorthMarkAt(gStatus.uiPartyFacing), kNorthMark), 0) << "the north mark";
}

TEST_F(DemoLevelRadar, TheCompassRimTurnsWithThePartyAndLightsUnderThePointer)
{
    PlaceParty(0.0f);
    const UINT32 uiNorthish = gStatus.uiPartyFacing % 360;
    ASSERT_TRUE(uiNorthish <= 10 || uiNorthish >= 350) << uiNorthish;
    const RadarBox northAtStart = NorthMarkAt(uiNorthish);
    EXPECT_FALSE(MGSRadarIsLarge()) << "outside a fight the small scale";
    EXPECT_TRUE(MGSRadarHasViewport());
    RadarFrameView frame = MGSRadarFrame();
    EXPECT_TRUE(frame.fCone && frame.fRim && frame.fCage);
    EXPECT_EQ(frame.iRimImage, 161);
    EXPECT_EQ(frame.iCageImage, 164);
    EXPECT_EQ(frame.iCageBadges, 0) << "the small cage has no badges";
    EXPECT_EQ(UINT32(frame.iRimDegrees), uiNorthish);
    EXPECT_GT(CountNear(northAtStart, kNorthMark), 0) << "north at the top, facing north";
    EXPECT_EQ(CountNear(NorthMarkAt(90), kNorthMark), 0);
    // The small cage's outline 3 pixels around the centre.
    EXPECT_GT(CountNear(RadarBox{71, 400, 72, 408}, kCageLine), 0) << "the small cage";

    PlaceParty(kRadarHeadingEast);
    const UINT32 uiEastish = gStatus.uiPartyFacing % 360;
    ASSERT_TRUE(uiEastish >= 80 && uiEastish <= 100) << uiEastish;
    EXPECT_EQ(UINT32(MGSRadarFrame().iRimDegrees), uiEastish) << "the rim turns with the party";
    EXPECT_GT(CountNear(NorthMarkAt(uiEastish), kNorthMark), 0) << "north on the left, facing east";
    EXPECT_EQ(CountNear(northAtStart, kNorthMark), 0);

    // Over the compass the lit rim; away from it the plain one again.
    RadarMouse(MSG_MOUSEMOVE, 75, 370);
    m_session.Steps(2);
    RadarMouse(MSG_MOUSEMOVE, 76, 370);
    m_session.Steps(2);
    EXPECT_EQ(MGSRadarFrame().iRimImage, 162);
    const RadarBox rimLeftOfCentre{29, 395, 34, 399};
    EXPECT_GT(CountNear(rimLeftOfCentre, kRimLit), 0) << "the lit rim is drawn";
    RadarMouse(MSG_MOUSEMOVE, 320, 200);
    m_session.Steps(2);
    RadarMouse(MSG_MOUSEMOVE, 321, 200);
    m_session.Steps(2);
    EXPECT_EQ(MGSRadarFrame().iRimImage, 161);
    EXPECT_EQ(CountNear(rimLeftOfCentre, kRimLit), 0);
}

TEST_F(DemoLevelRadar, AMonsterOutOfSightIsAGreyDotWhereThePartyLastSawIt)
{
    PlaceParty(0.0f);
    // A neutral goblin off to the east that the party no longer sees; it was
    // last made out ten metres behind the party (south).
    MonsterInfoEntry* pGoblin = Goblin(Vector3{12 * kRadarUnits, 0, 1.5f * kRadarUnits}, 0);
    ASSERT_NE(pGoblin, nullptr);
    static_cast<Monster*>(pGoblin->p3D)->fForcedInactive = 1;
    pGoblin->fSeenByParty = 2;
    const float afLastSeen[3] = {6 * kRadarUnits, 2 * kRadarUnits, -8.5f * kRadarUnits};
    std::memcpy(pGoblin->PartyView.vMonsterEye, afLastSeen, sizeof(afLastSeen));
    m_session.Steps(3);
    // Ten metres on the small scale: 2 + 36 x 5000 / 25000 pixels, about 9,
    // below the centre.
    const RadarBox dotBehind{73, 410, 77, 415};
    EXPECT_GT(CountNear(dotBehind, kHeardLevel), 0)
        << "the grey dot behind the party; dots: " << RadarDotsText();
    const RadarBox dotEast{80, 400, 90, 408};
    EXPECT_EQ(CountNear(dotEast, kHeardLevel), 0) << "not where the goblin stands";

    // Seen again, it is a dot of its disposition where it stands.
    static_cast<Monster*>(pGoblin->p3D)->fForcedActive = 1;
    static_cast<Monster*>(pGoblin->p3D)->fForcedInactive = 0;
    m_session.Steps(3);
    EXPECT_EQ(CountNear(dotBehind, kHeardLevel), 0) << "the remembered dot is gone";
    const RadarRgb kNeutralLevel{178, 178, 0};
    EXPECT_GT(CountNear(RadarBox{75, 400, 86, 408}, kNeutralLevel), 0) << "yellow, to the east";
}
} // namespace
