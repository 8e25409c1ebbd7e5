// Cube markers: the list, values and user data, colours, containment, and
// both payloads with their older versions.
#include <gtest/gtest.h>

#include <cmath>

#include <string>
#include <vector>

#include "RenderTestSupport.h"
#include "platform/FileManager.h"
#include "render/3dapi.h"
#include "render/Video2.h"
#include "render/VideoInternal.h"
#include "render/dvCube.h"
#include "render/dvModelInstance.h"
#include "sr/srCore.h"
#include "sr/srScene.h"

namespace
{
using fixtures::ByteWriter;

// The cube list and the next cube number are global, so every test starts and ends with an empty
// list. Tests that need a scene put a world in m_pWorld, and TearDown destroys it for them.
class CubeMarkerTest : public rendertest::GameDirectory
{
  protected:
    void SetUp() override
    {
        GameDirectory::SetUp();
        srInit();
    }
    void TearDown() override
    {
        // Cubes hold scene nodes that may hang under the world's scene, so they go first, while
        // both the world and the scene library still exist. The number is put back too, else one
        // test's SetNextCubeNumber would reach into the next.
        FreeAllCubes();
        SetNextCubeNumber(CUBE_FIRST_NUMBER);
        if (m_pWorld != nullptr)
            DestroyWorld(m_pWorld);
        SetWorld(nullptr);
        srExit();
        GameDirectory::TearDown();
    }

    // Writes the payload with the writer into a file and reads it back with the reader.
    std::vector<UINT8> Saved(bool (*pfnSave)(FileHandle))
    {
        // The payload functions take a file handle, so the bytes go through a real file in the
        // test's own directory. It is closed before it is read back.
        FileHandle h = FileOpen("cubes.bin", FILE_ACCESS_WRITE | FILE_CREATE_ALWAYS, false);
        // ASSERT macros need a function returning void, so the helpers that return a value use
        // EXPECT and carry on after a failure.
        EXPECT_TRUE(pfnSave(h));
        FileClose(h);
        return m_dir.ReadFile("cubes.bin");
    }
    // Returns what the reader reports, which is the count in the payload's header and not the
    // number of cubes made. Tests of damaged payloads check GetCubeCount as well.
    UINT32 Load(const std::vector<UINT8>& bytes, UINT32 (*pfnLoad)(FileHandle))
    {
        m_dir.WriteFile("cubes.bin", bytes);
        FileHandle h = FileOpen("cubes.bin", FILE_ACCESS_READ, false);
        const UINT32 uiCount = pfnLoad(h);
        FileClose(h);
        return uiCount;
    }
    // The difference of the corners leaves the location out, so the result shows the scaled size
    // wherever the cube stands.
    static Vector3 Size(const CubeMarker* pCube)
    {
        Vector3 lo, hi;
        EXPECT_TRUE(GetCubeBox(pCube, &lo, &hi));
        return hi - lo;
    }

    fixtures::AssertionsThrow m_asserts;
    World* m_pWorld = nullptr;
};

// A cube record of the older list versions: the name only from version 2.
void CubeRecord(ByteWriter& out, const char* zName, INT32 iValue, const Vector3& size,
                const Vector3& at)
{
    // A null name leaves the field out, as version 1 has it. An empty name still takes its 32
    // bytes, which is how the version 2 records below are written.
    if (zName != nullptr)
        out.FixedString(zName, 32);
    // The three values of a cube: only the first varies, the others stay 0 and 2.
    out.U32(UINT32(iValue)).U32(0).U32(2);
    // The box is relative to the location, centred in x and z and standing on y 0. A size of 1000
    // x 250 x 500 gives -500, 0, -250 to 500, 250, 250.
    out.F32(-size.x / 2).F32(0).F32(-size.z / 2).F32(size.x / 2).F32(size.y).F32(size.z / 2);
    // With the location and one last word, a record takes 52 bytes without a name and 84 with one.
    out.F32(at.x).F32(at.y).F32(at.z).U32(77);
}

TEST_F(CubeMarkerTest, ANewCubeIsAHiddenDarkBlueBoxOf500Units)
{
    CubeMarker* pCube = CreateCube();
    ASSERT_EQ(GetCubeCount(), 1u);
    EXPECT_EQ(GetCube(0), pCube);
    EXPECT_EQ(GetCube(1), nullptr);
    // Blue is the low byte and the top byte is 0xFF. The default 0x7F is one less than what
    // SetCubeColorRGB makes of a blue of 0.5.
    EXPECT_EQ(pCube->uiColour, 0xFF00007Fu);
    for (INT32 i = 0; i < 3; ++i)
        EXPECT_EQ(GetCubeValue(pCube, i), 0);
    // Indices run from 0 to 2. An index past them or a null cube reads as -1, and since values may
    // be negative, -1 alone does not prove a bad call.
    EXPECT_EQ(GetCubeValue(pCube, 3), -1);
    EXPECT_EQ(GetCubeValue(nullptr, 0), -1);
    EXPECT_STREQ(pCube->zName, "");
    ASSERT_NE(pCube->pNode, nullptr);
    // The node exists from creation on. Being hidden only means that it has no parent, so showing
    // a cube is a matter of attaching it.
    EXPECT_EQ(pCube->pNode->getParent(), nullptr);
    Vector3 lo, hi;
    ASSERT_TRUE(GetCubeBox(pCube, &lo, &hi));
    EXPECT_NEAR(lo.x, -250, 0.01);
    EXPECT_NEAR(lo.y, 0, 0.01) << "it stands on its location";
    EXPECT_NEAR(hi.y, 500, 0.01);
    EXPECT_NEAR(hi.z, 250, 0.01);
}

TEST_F(CubeMarkerTest, ColoursFromFractionsRoundHalvesToEven)
{
    struct Case
    {
        float r, g, b;
        UINT32 uiColour;
    };
    // Each fraction is scaled by 255: 0.5 gives 127.5, which goes to the even 128 (0x80), while
    // 0.2, 0.4 and 0.6 give 51, 102 and 153 (0x33, 0x66, 0x99).
    const Case cases[] = {{0, 0, 0.5f, 0xFF000080},
                          {0, 1, 0, 0xFF00FF00},
                          {1, 1, 1, 0xFFFFFFFF},
                          {0.2f, 0.4f, 0.6f, 0xFF336699}};
    CubeMarker* pCube = CreateCube();
    for (const Case& c : cases)
    {
        SetCubeColorRGB(pCube, c.r, c.g, c.b);
        EXPECT_EQ(pCube->uiColour, c.uiColour) << c.r << " " << c.g << " " << c.b;
    }
}

TEST_F(CubeMarkerTest, SettingAValueDiscardsTheUserData)
{
    CubeMarker* pCube = CreateCube();
    SetCubeUserDataSize(pCube, 1);
    UINT8* pData = nullptr;
    UINT32 uiSize = 0;
    GetCubeUserData(pCube, &pData, &uiSize);
    ASSERT_NE(pData, nullptr);
    EXPECT_EQ(uiSize, 1u);
    EXPECT_EQ(pData[0], 0) << "zero-filled";
    // The pointer leads into the cube's own block and not to a copy, so this write changes what
    // the cube holds.
    pData[0] = 1; // the message region's "shown" flag
    // Setting any one value drops the whole block, so a pointer fetched earlier must not be used
    // after this call. The test fetches it again.
    SetCubeValue(pCube, 1, 5);
    GetCubeUserData(pCube, &pData, &uiSize);
    EXPECT_EQ(pData, nullptr);
    EXPECT_EQ(uiSize, 0u);
    EXPECT_EQ(GetCubeValue(pCube, 1), 5);
    // A null cube and a null size pointer are both accepted.
    GetCubeUserData(nullptr, &pData, nullptr);
    EXPECT_EQ(pData, nullptr);
}

TEST_F(CubeMarkerTest, ContainmentWalksOnInListOrderWithFacesInside)
{
    CubeMarker* pA = CreateCube();
    CubeMarker* pB = CreateCube();
    CubeMarker* pC = CreateCube();
    // The default box of 500 then spans 750 to 1250 in x and z, and 0 to 500 in y.
    const Vector3 at{1000, 0, 1000};
    for (CubeMarker* p : {pA, pB, pC})
        SetCubePosition(p, &at);
    // With B out of the way, a search that starts after A has to pass over it and reach C.
    const Vector3 far{9000, 0, 0};
    SetCubePosition(pB, &far);
    const Vector3 face{1250, 500, 1000}; // on the +x face and the top
    // The first argument is the cube to continue after, and null starts at the head of the list.
    // Feeding each result back in visits all cubes that hold the point, until null ends the walk.
    EXPECT_EQ(FindCubeContaining(nullptr, face), pA);
    EXPECT_EQ(FindCubeContaining(pA, face), pC);
    EXPECT_EQ(FindCubeContaining(pC, face), nullptr) << "none after the last, though A holds it";
    EXPECT_EQ(FindCubeContaining(nullptr, Vector3{1251, 0, 1000}), nullptr);
    // Deleting closes the gap, so the index of each later cube drops by one. Code that deletes
    // while counting through GetCube must allow for that.
    DeleteCube(pA);
    EXPECT_EQ(GetCube(0), pB) << "the others keep their order";
    EXPECT_EQ(GetCube(1), pC);
    DeleteCube(nullptr);
}

TEST_F(CubeMarkerTest, ShownCubesHangUnderTheDynamicScene)
{
    m_pWorld = CreateWorld();
    // The world must be the current one before cubes are shown, since ShowAllCubes and ShowCube
    // are not told which scene to use.
    SetWorld(m_pWorld);
    CubeMarker* pCube = CreateCube();
    ShowAllCubes(true);
    EXPECT_EQ(pCube->pNode->getParent(), m_pWorld->pDynamicScene);
    ShowCube(pCube, false);
    EXPECT_EQ(pCube->pNode->getParent(), nullptr);
    ShowCube(pCube, true);
    // The cube is deleted while shown. Its node must leave the scene with it, or the world would
    // keep a child that no cube owns.
    DeleteCube(pCube);
    EXPECT_EQ(m_pWorld->pDynamicScene->getFirstChild(), nullptr);
}

TEST_F(CubeMarkerTest, TheCubeListRoundTripsWithNamesBoxesAndTheNextNumber)
{
    CubeMarker* pA = CreateCube();
    // The field holds 32 bytes including the terminator, so 31 characters of this name survive.
    SetCubeName(pA, "Gatehouse region with a long name over 31");
    SetCubeValue(pA, 0, 12);
    SetCubeValue(pA, 2, -3);
    // The scales apply to the default 500 units: 1000 wide and 250 high after loading.
    ScaleCubeX(pA, 2.0);
    ScaleCubeY(pA, 0.5);
    const Vector3 at{100, 200, 300};
    SetCubePosition(pA, &at);
    pA->uiSpare = 9;
    CubeMarker* pB = CreateCube();
    SetCubeName(pB, "Cube101");
    SetNextCubeNumber(102);
    const std::vector<UINT8> bytes = Saved(SaveCubes);
    // The header is three words: version, next number and count. Each record adds 32 bytes of
    // name, 12 of values, 24 of box, 12 of location and 4 of uiSpare.
    ASSERT_EQ(bytes.size(), 12u + 2 * 84u);

    FreeAllCubes();
    // A number other than the saved 102 shows that the loader restores it from the payload.
    SetNextCubeNumber(5);
    EXPECT_EQ(Load(bytes, LoadCubes), 2u);
    ASSERT_EQ(GetCubeCount(), 2u);
    CubeMarker* pRead = GetCube(0);
    EXPECT_STREQ(pRead->zName, "Gatehouse region with a long na");
    EXPECT_EQ(GetCubeValue(pRead, 0), 12);
    EXPECT_EQ(GetCubeValue(pRead, 2), -3);
    EXPECT_EQ(pRead->uiSpare, 9u);
    EXPECT_NEAR(Size(pRead).x, 1000, 0.01);
    EXPECT_NEAR(Size(pRead).y, 250, 0.01);
    Vector3 readAt;
    ASSERT_TRUE(GetCubeLocation(pRead, &readAt));
    EXPECT_EQ(readAt.z, 300.0f);
    EXPECT_EQ(GetNextCubeNumber(), 102u);
    EXPECT_EQ(pRead->pNode->getParent(), nullptr) << "a loaded cube is hidden";
}

TEST_F(CubeMarkerTest, OlderCubeListsNameTheirCubes)
{
    struct Case
    {
        UINT32 uiVersion;
        const char* zFirst;
        const char* zSecond;
    };
    // Version 1, plain or marked, has no names and numbers its cubes by index from 0, leaving the
    // next number at 100. In version 2 an empty name takes the next number, starting at 100, so
    // two cubes leave it at 102. The 7 set before each load has no effect.
    const Case cases[] = {{1, "Cube0", "Cube1"},
                          {CUBE_LIST_VERSION_1_MARK, "Cube0", "Cube1"},
                          {2, "Cube100", "Cube101"}};
    for (const Case& c : cases)
    {
        const bool fNamed = c.uiVersion == 2;
        ByteWriter out;
        // The older header is only version and count; the next number is not stored.
        out.U32(c.uiVersion).U32(2);
        CubeRecord(out, fNamed ? "" : nullptr, 4, {1000, 250, 500}, {1, 2, 3});
        CubeRecord(out, fNamed ? "" : nullptr, 5, {500, 500, 500}, {4, 5, 6});
        FreeAllCubes();
        SetNextCubeNumber(7);
        EXPECT_EQ(Load(out.Data(), LoadCubes), 2u) << c.uiVersion;
        ASSERT_EQ(GetCubeCount(), 2u) << c.uiVersion;
        EXPECT_STREQ(GetCube(0)->zName, c.zFirst);
        EXPECT_STREQ(GetCube(1)->zName, c.zSecond);
        // The second record comes out right only if the reader took the correct length for the
        // first, with or without the name.
        EXPECT_EQ(GetCubeValue(GetCube(1), 0), 5);
        // A saved box of 1000 x 250 x 500 restores scales 2, 0.5 and 1.
        const srVector3T<double> scale = GetCube(0)->pNode->getScale();
        EXPECT_NEAR(scale.x, 2.0, 1e-6);
        EXPECT_NEAR(scale.y, 0.5, 1e-6);
        EXPECT_NEAR(scale.z, 1.0, 1e-6);
        EXPECT_EQ(GetNextCubeNumber(), fNamed ? 102u : 100u);
    }
}

TEST_F(CubeMarkerTest, ACubeListCutShortKeepsTheCubesAlreadyRead)
{
    ByteWriter out;
    // The header promises five cubes, but one whole record and 40 of the next one's 84 bytes
    // follow.
    out.U32(3).U32(100).U32(5);
    CubeRecord(out, "first", 1, {500, 500, 500}, {0, 0, 0});
    out.Zeros(40);
    EXPECT_EQ(Load(out.Data(), LoadCubes), 5u) << "the header's count";
    EXPECT_EQ(GetCubeCount(), 1u);
    FreeAllCubes();
    // Three bytes do not even fill the version word, so there is no count to report.
    EXPECT_EQ(Load({3, 0, 0}, LoadCubes), 0u);
    EXPECT_EQ(GetCubeCount(), 0u);
}

TEST_F(CubeMarkerTest, ACubeRecordWithABoxOrPlaceThatIsNotFiniteEndsTheList)
{
    // Both kinds are needed: a NaN fails every ordered comparison, while an infinity passes some,
    // so a plain range check could catch one and miss the other.
    for (float flBad : {std::nanf(""), INFINITY, -INFINITY})
        for (bool fBox : {true, false})
        {
            SCOPED_TRACE(testing::Message() << flBad << (fBox ? " box" : " place"));
            ByteWriter out;
            out.U32(3).U32(100).U32(2);
            CubeRecord(out, "first", 1, {500, 500, 500}, {0, 0, 0});
            // The bad number is the box's upper y or the location's z, never the first of its
            // group, so checking only the leading number would not be enough.
            CubeRecord(out, "bad", 2, fBox ? Vector3{500, flBad, 500} : Vector3{500, 500, 500},
                       fBox ? Vector3{0, 0, 0} : Vector3{0, 0, flBad});
            FreeAllCubes();
            fixtures::CapturedDebugOutput output;
            Load(out.Data(), LoadCubes);
            EXPECT_EQ(GetCubeCount(), 1u);
            // Records are counted from 0 in the message, so 1 is the second. The first cube stays
            // in the list.
            EXPECT_TRUE(output.Contains(fBox ? "the box of cube record 1 is not a finite number"
                                             : "the place of cube record 1 is not a finite number"));
        }
}

TEST_F(CubeMarkerTest, UserDataFindsItsCubesByNameAndSkipsTheMissing)
{
    CubeMarker* pA = CreateCube();
    SetCubeName(pA, "Alpha");
    CubeMarker* pB = CreateCube();
    SetCubeName(pB, "Beta");
    // Beta starts with two bytes, so the later size of 1 shows that loading replaces the block.
    SetCubeUserDataSize(pB, 2);
    ByteWriter out;
    out.U32(2).U32(4);
    // No cube has this name, yet its three bytes must still be read past, or the next name would
    // be looked for in the wrong place.
    out.FixedString("Gone", 32).U32(3).U8(1).U8(2).U8(3);
    out.FixedString("Beta", 32).U32(1).U8(9);
    out.FixedString("alpha", 32).U32(1).U8(8); // names are case-sensitive
    out.FixedString("Alpha", 32).U32(0);       // size 0 changes nothing
    EXPECT_EQ(Load(out.Data(), LoadCubeUserData), 4u);
    UINT8* pData = nullptr;
    UINT32 uiSize = 0;
    GetCubeUserData(pB, &pData, &uiSize);
    ASSERT_EQ(uiSize, 1u);
    EXPECT_EQ(pData[0], 9);
    GetCubeUserData(pA, &pData, &uiSize);
    EXPECT_EQ(uiSize, 0u);

    // Version 1: by index, without names.
    ByteWriter v1;
    // Each record is just a size and its bytes: one byte for the first cube in the list, two for
    // the second.
    v1.U32(CUBE_USER_DATA_VERSION_1_MARK).U32(2).U32(1).U8(6).U32(2).U8(7).U8(7);
    EXPECT_EQ(Load(v1.Data(), LoadCubeUserData), 2u);
    GetCubeUserData(pA, &pData, &uiSize);
    ASSERT_EQ(uiSize, 1u);
    EXPECT_EQ(pData[0], 6);
    GetCubeUserData(pB, &pData, &uiSize);
    EXPECT_EQ(uiSize, 2u);

    // The writer's payload reads back into the same blocks.
    const std::vector<UINT8> saved = Saved(SaveCubeUserData);
    // Size 0 frees the block, so what is found after the load can only come from the file.
    SetCubeUserDataSize(pA, 0);
    SetCubeUserDataSize(pB, 0);
    EXPECT_EQ(Load(saved, LoadCubeUserData), 2u);
    GetCubeUserData(pB, &pData, &uiSize);
    ASSERT_EQ(uiSize, 2u);
    EXPECT_EQ(pData[1], 7);
}

TEST_F(CubeMarkerTest, AUserDataSizeBeyondThePayloadEndsIt)
{
    CubeMarker* pA = CreateCube();
    SetCubeName(pA, "Alpha");
    ByteWriter out;
    // The size claims about two billion bytes where one is left. It has to be held against the
    // rest of the payload, and the cube then gets no block at all, not a partly filled one.
    out.U32(2).U32(2).FixedString("Alpha", 32).U32(0x7FFFFFFF).U8(1);
    EXPECT_EQ(Load(out.Data(), LoadCubeUserData), 2u);
    UINT32 uiSize = 0;
    GetCubeUserData(pA, nullptr, &uiSize);
    EXPECT_EQ(uiSize, 0u);
}
// ---- the box outline ----------------------------------------------------------

class BoxOutlineTest : public CubeMarkerTest
{
  protected:
    void SetUp() override
    {
        CubeMarkerTest::SetUp();
        ASSERT_TRUE(StartDirectDraw());
        m_pWorld = CreateWorld();
        m_pWorld->psrCamera = new srCamera(m_pWorld->pStaticScene);
        // At the origin looking along +z with a 90-degree view over the
        // whole 640 x 480 screen.
        srCamera* pCamera = m_pWorld->psrCamera;
        ASSERT_NE(pCamera, nullptr);
        pCamera->setLocation(0.0, 0.0, 0.0);
        pCamera->setRotation(0.0, 0.0, 0.0);
        // A half-width of 1 at distance 1 makes the screen position 320 + 320 * x / z and 240 -
        // 240 * y / z. A corner at 100, 100, 400 lands on 400, 180.
        pCamera->setViewPlane(-1, -1, 1, 1, 1);
        pCamera->setClipRange(1.0, 10000.0);
        // Pixel and Drawn use a fixed 640 x 480, so any other viewport stops the test here.
        const VideoRect& v = GetViewportRect();
        ASSERT_EQ(v.x1 - v.x0, 640);
        ASSERT_EQ(v.y1 - v.y0, 480);
    }
    static UINT16 Pixel(INT32 x, INT32 y) { return GetFrameBufferPixels()[y * 640 + x]; }
    // Counts every pixel that is not black, so it relies on a frame buffer that starts out
    // cleared.
    static size_t Drawn()
    {
        size_t n = 0;
        for (INT32 i = 0; i < 640 * 480; ++i)
            n += GetFrameBufferPixels()[i] != 0;
        return n;
    }
};

TEST_F(BoxOutlineTest, TheTwelveEdgesOfABoxInViewAreDrawnInItsColour)
{
    // Front face at z 400 spans x 240..400 and y 180..300 on the screen.
    DrawBoxOutline(m_pWorld, {-100, -100, 400}, {100, 100, 600}, 0xFF0000);
    // Full red in 16-bit 5-6-5 pixels: the top five bits, from the colour 0xFF0000.
    constexpr UINT16 RED = 0xF800;
    EXPECT_EQ(Pixel(320, 180), RED) << "the top front edge";
    EXPECT_EQ(Pixel(240, 240), RED) << "the left front upright";
    EXPECT_EQ(Pixel(320, 240), 0) << "the inside stays clear";
    // The front face alone has edges of 160 and 120 pixels, about 560 in all, so the limit of 480
    // leaves room for shared corners.
    EXPECT_GT(Drawn(), 4u * 120u);
}

// The outline is all or nothing: edges are not clipped, and one corner outside drops all twelve.
// In the second case x 900 at z 400 lands on column 1040, in the third y -900 lands on row 780.
TEST_F(BoxOutlineTest, ABoxWithACornerOffTheScreenDrawsNothing)
{
    struct Case
    {
        const char* zWhat;
        Vector3 min, max;
    } cases[] = {
        {"behind the camera", {-100, -100, -50}, {100, 100, 600}},
        {"past the right edge", {-100, -100, 400}, {900, 100, 600}},
        {"below the bottom", {-100, -900, 400}, {100, 100, 600}},
    };
    for (const Case& c : cases)
    {
        DrawBoxOutline(m_pWorld, c.min, c.max, 0xFF0000);
        // The buffer is not cleared between cases, so pixels from one failing case also fail those
        // after it.
        EXPECT_EQ(Drawn(), 0u) << c.zWhat;
    }
    DrawBoxOutline(nullptr, {-100, -100, 400}, {100, 100, 600}, 0xFF0000);
    EXPECT_EQ(Drawn(), 0u) << "no world";
}
} // namespace
