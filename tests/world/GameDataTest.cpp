// The collision world's files and compilation on the shared test world.
#include <gtest/gtest.h>

#include <cmath>

#include <cstring>

#include "fixtures/CollisionWorld.h"
#include "fixtures/Fixtures.h"
#include "fixtures/KgdWriter.h"
#include "platform/FileManager.h"
#include "world/BitArray.h"
#include "world/GameData.h"

namespace
{
using fixtures::KgdFace;
using fixtures::KgdList;

// Takes a small level from raw KGD bytes through reading, compiling and saving, and checks what
// each stage leaves in the vertex, surface, interface, trigger and environment arrays. The
// fixture's helpers pass the bytes through files in a temporary game directory. A failed KGD read
// gives a null pointer and a failed processed section is told by LoadFailed, while both leave
// their message in GameDataLastError. Trigger planes and boxes are added to a read world before
// CompileGameData, which merges, welds, sorts and renumbers, so surface indexes taken earlier do
// not hold afterwards. The later tests add triggers at run time instead.
constexpr float UNITS = GD_UNITS_PER_METRE;

class GameDataTest : public ::testing::Test
{
  protected:
    // The bare names level.kgd and gd.bin are resolved against this directory, so it has to be set
    // before a helper opens a file.
    void SetUp() override { SetGameDirectory(m_dir.Path().c_str()); }
    // The game directory is global state that outlives the fixture, so it must stop naming m_dir
    // before m_dir is destroyed.
    void TearDown() override { SetGameDirectory(""); }

    // Each call overwrites level.kgd, which lets a test loop over many damaged variants. The
    // result is null when the reader refuses the bytes.
    std::unique_ptr<GameData> Read(const std::vector<UINT8>& bytes)
    {
        m_dir.WriteFile("level.kgd", bytes);
        return ReadGameData("level.kgd", true);
    }

    // The test world with a trigger plane and an environment box, compiled.
    std::unique_ptr<GameData> Compiled()
    {
        auto pGD = Read(fixtures::KgdBytes());
        // ASSERT_TRUE cannot be used in a function that returns a value, so the failure is
        // recorded here, null is returned and the callers assert on the result.
        EXPECT_TRUE(pGD);
        if (!pGD)
            return nullptr;
        // The four corners go round a rectangle in one z plane. It is stored as two triangles,
        // which later count as a single trigger.
        const Vector3 quad[4] = {{0, 0, 5}, {0, 2, 5}, {4, 2, 5}, {4, 0, 5}};
        EXPECT_TRUE(pGD->AddTriggerPlaneFromQuad(quad));
        auto corners = fixtures::BoxCorners({6, 0, 1}, {9, 3, 4});
        std::vector<Vector3> box;
        for (const auto& c : corners)
            box.push_back({c[0], c[1], c[2]});
        INT32 iDirection = 7; // a triangle of the +y face
        // The 0.5 scales the push in vGravity and the 2.0 goes into flSpeed.
        // TriggerPlanesAndEnvironmentsAfterCompile works out both results.
        EXPECT_TRUE(pGD->AddEnvironBox(box.data(), 0.5f, 2.0f, &iDirection));
        // Compiling comes last because it merges the pending 2 trigger triangles and 12 box
        // triangles into the main surface array.
        EXPECT_TRUE(pGD->CompileGameData());
        return pGD;
    }

    // A test may call this twice, so gd.bin can already exist and is created anew. The handle is
    // closed before the bytes are read back.
    std::vector<UINT8> WriteProcessed(const GameData& gd)
    {
        FileHandle h = FileOpen("gd.bin", FILE_ACCESS_WRITE | FILE_CREATE_ALWAYS, false);
        EXPECT_NE(h, 0u);
        EXPECT_TRUE(gd.WriteGameData(h));
        FileClose(h);
        return m_dir.ReadFile("gd.bin");
    }

    // The constructor always yields an object, so callers must ask LoadFailed before using the
    // world. The file is closed at once, and the world is used without it from then on.
    std::unique_ptr<GameData> ReadProcessed(const std::vector<UINT8>& bytes)
    {
        m_dir.WriteFile("gd.bin", bytes);
        FileHandle h = FileOpen("gd.bin", FILE_ACCESS_READ | FILE_OPEN_EXISTING, false);
        auto pGD = std::make_unique<GameData>(h, true);
        FileClose(h);
        return pGD;
    }

    // Googletest builds a new fixture for each test, so files never carry over from one test to
    // the next.
    fixtures::TempDir m_dir;
};

TEST_F(GameDataTest, KgdListsReadInGameUnitsWithSurfaceSetUp)
{
    auto pGD = Read(fixtures::KgdBytes());
    ASSERT_TRUE(pGD);
    // These are the raw counts of the plain list plus the conditional list. Shared corners are
    // still stored twice, since welding waits for CompileGameData.
    EXPECT_EQ(pGD->iNumVertices, 13 + 7);
    EXPECT_EQ(pGD->iNumSurfaces, 5 + 4);
    EXPECT_FLOAT_EQ(pGD->vMax.x, 10 * UNITS);
    EXPECT_FLOAT_EQ(pGD->vMax.y, 3 * UNITS);
    EXPECT_FLOAT_EQ(pGD->vMin.z, 0.0f);

    const GDSurface& floor = pGD->m_pSurfaces[0];
    EXPECT_EQ(floor.ulFlags, GDS_FLOOR | GDS_FILE_FLOOR | 1u); // projected along y
    EXPECT_FLOAT_EQ(floor.vNormal.y, 1.0f);
    EXPECT_FLOAT_EQ(floor.flPlaneD, 0.0f);
    EXPECT_FLOAT_EQ(floor.flTraction, 0.8f);
    EXPECT_FLOAT_EQ(floor.flCollideDistance, 0.5f * UNITS);
    EXPECT_EQ(floor.ucFloorSound, 3);
    EXPECT_EQ(floor.ucAcoustics, 7);
    // No traction given: a flat floor grips fully.
    EXPECT_FLOAT_EQ(pGD->m_pSurfaces[1].flTraction, 1.0f);

    const GDSurface& wall = pGD->m_pSurfaces[2];
    EXPECT_EQ(wall.ulFlags, 0u);
    EXPECT_FLOAT_EQ(wall.vNormal.x, -1.0f);
    // With the normal (-1, 0, 0) the plane equation n.p + D = 0 gives -x + D = 0, so D is the
    // wall's x with a positive sign.
    EXPECT_FLOAT_EQ(wall.flPlaneD, fixtures::WALL_X * UNITS);
    EXPECT_FLOAT_EQ(wall.flTraction, 0.0f);

    // Conditional faces index their own list's vertices.
    const GDSurface& door = pGD->m_pSurfaces[5];
    // The plain list fills vertices 0 to 12 and the conditional vertices follow, so index 0 of the
    // second list becomes 13. Likewise surface 5 is the first conditional face after 5 plain ones.
    EXPECT_EQ(door.aiVertices[0], 13);
    EXPECT_EQ(door.iTag, 1);
    EXPECT_EQ(pGD->m_pSurfaces[8].iTag, 2);
}

TEST_F(GameDataTest, InterfaceNamesAreCaseSensitiveAndStatesFollowFirstAppearance)
{
    auto pGD = Read(fixtures::KgdBytes());
    ASSERT_TRUE(pGD);
    EXPECT_EQ(pGD->FindInterfaceByName(fixtures::DOOR_NAME), 1);
    EXPECT_EQ(pGD->FindInterfaceByName(fixtures::LEVER_NAME), 2);
    EXPECT_EQ(pGD->FindInterfaceByName("DOOR01"), -1);
    // Two names make a count of 3 because ids start at 1; entry 0 stands for no interface.
    ASSERT_EQ(pGD->m_iNumInterfaces, 3);
    const GDInterface& door = pGD->m_pInterfaces[1];
    EXPECT_EQ(door.iStateCount, 2);
    // The states of an interface lie side by side from iFirstState, and each state owns a run of
    // iPolyCount entries in m_piCondPolys from iFirstEntry.
    const GDState& first = pGD->m_pStates[door.iFirstState];
    const GDState& second = pGD->m_pStates[door.iFirstState + 1];
    EXPECT_EQ(first.iValue, 0);
    EXPECT_EQ(first.iPolyCount, 2);
    EXPECT_EQ(second.iValue, 1);
    // The entries are surface indexes grouped by state, not in file order: value 0 owns surfaces 5
    // and 7, value 1 owns surface 6 between them.
    EXPECT_EQ(pGD->m_piCondPolys[first.iFirstEntry], 5);
    EXPECT_EQ(pGD->m_piCondPolys[first.iFirstEntry + 1], 7);
    EXPECT_EQ(pGD->m_piCondPolys[second.iFirstEntry], 6);
    // Every interface starts in state 0: the lever (only value 1) is off.
    EXPECT_FALSE(pGD->m_pSurfaces[5].ulFlags & GDS_SWITCHED_OFF);
    EXPECT_TRUE(pGD->m_pSurfaces[6].ulFlags & GDS_SWITCHED_OFF);
    EXPECT_TRUE(pGD->m_pSurfaces[8].ulFlags & GDS_SWITCHED_OFF);
}

TEST_F(GameDataTest, SwitchingAnInterfaceTogglesItsPolygonsOnly)
{
    auto pGD = Compiled();
    ASSERT_TRUE(pGD);
    // Takes the switched-off flag of every surface, so that two snapshots show changes anywhere in
    // the world and not just on the door.
    auto offFlags = [&]()
    {
        std::vector<bool> off;
        for (const GDSurface& s : pGD->m_pSurfaces)
            off.push_back((s.ulFlags & GDS_SWITCHED_OFF) != 0);
        return off;
    };
    const GDInterface& door = pGD->m_pInterfaces[1];
    const GDState& closed = pGD->m_pStates[door.iFirstState];
    const GDState& open = pGD->m_pStates[door.iFirstState + 1];
    // Compiling renumbers the surfaces, so the door's polygons are looked up through its states
    // and not by their file positions 5, 6 and 7.
    INT32 iClosed = pGD->m_piCondPolys[closed.iFirstEntry];
    INT32 iOpen = pGD->m_piCondPolys[open.iFirstEntry];
    std::vector<bool> before = offFlags();
    EXPECT_TRUE(pGD->SetInterfaceState(1, 1));
    std::vector<bool> after = offFlags();
    INT32 iClosedB = pGD->m_piCondPolys[closed.iFirstEntry + 1];
    EXPECT_TRUE(after[iClosed]);
    EXPECT_TRUE(after[iClosedB]);
    EXPECT_FALSE(after[iOpen]);
    // The three expected changes are undone in the copy. What is left equals the first snapshot
    // only if no other surface was touched.
    after[iClosed] = before[iClosed];
    after[iClosedB] = before[iClosedB];
    after[iOpen] = before[iOpen];
    EXPECT_EQ(after, before); // nothing else moved
    // A value no state has switches every polygon of the interface off.
    EXPECT_TRUE(pGD->SetInterfaceState(1, 5));
    EXPECT_TRUE(pGD->m_pSurfaces[iClosed].ulFlags & GDS_SWITCHED_OFF);
    EXPECT_TRUE(pGD->m_pSurfaces[iOpen].ulFlags & GDS_SWITCHED_OFF);
    // Ids outside the interfaces are refused.
    EXPECT_FALSE(pGD->SetInterfaceState(0, 1));
    EXPECT_FALSE(pGD->SetInterfaceState(3, 1));
}

TEST_F(GameDataTest, CompileWeldsSortsFloorsFirstAndLinksNeighbours)
{
    auto pGD = Compiled();
    ASSERT_TRUE(pGD);
    // 10 plain, 7 conditional, 4 trigger and 8 box corners remain.
    EXPECT_EQ(pGD->iNumVertices, 29);
    // The degenerate triangle is gone: 4 plain + 4 conditional + 2 + 12.
    EXPECT_EQ(pGD->iNumSurfaces, 22);
    // The count of 4 is made of the two floor triangles and the two triangles of the box's top.
    EXPECT_EQ(pGD->iNumFloorSurfaces, 4); // two floors, the box's top
    EXPECT_EQ(pGD->iNumOtherSurfaces, 18);
    // This counts 2 triangles of the trigger plane and 12 of the box.
    EXPECT_EQ(pGD->iNumMergedTrigSurfaces, 14);
    for (INT32 i = 0; i < pGD->iNumSurfaces; ++i)
    {
        const GDSurface& s = pGD->m_pSurfaces[i];
        EXPECT_EQ(s.iIndex, i);
        // Floors fill the front of the array, so the range 0 to iNumFloorSurfaces - 1 must hold
        // every floor and nothing else.
        EXPECT_EQ((s.ulFlags & GDS_FLOOR) != 0, i < pGD->iNumFloorSurfaces) << i;
        // Two equal corner indexes would mean a triangle that welding collapsed but that was not
        // dropped.
        EXPECT_NE(s.aiVertices[0], s.aiVertices[1]);
        EXPECT_NE(s.aiVertices[1], s.aiVertices[2]);
    }
    // The floor triangles share their diagonal: corners 1-2 of the first,
    // corners 0-1 of the second.
    const GDSurface& a = pGD->m_pSurfaces[0];
    const GDSurface& b = pGD->m_pSurfaces[1];
    // Neighbour e lies across the edge from corner e to the next corner, and -1 marks an edge that
    // no other triangle shares. Here edge 1 of surface 0 meets edge 0 of surface 1.
    EXPECT_EQ(a.aiNeighbours[1], 1);
    EXPECT_EQ(b.aiNeighbours[0], 0);
    EXPECT_EQ(a.aiNeighbours[0], -1);
    EXPECT_EQ(b.aiNeighbours[2], -1);
    // The two wall triangles share corners 1 and 2 of the first, 0 and 1
    // of the second... and the box's triangles are all linked.
    for (INT32 i = 0; i < pGD->iNumSurfaces; ++i)
    {
        const GDSurface& s = pGD->m_pSurfaces[i];
        // A box is closed: its 12 triangles have 36 edge sides, which pair up into 18 shared
        // edges, so no side may be left at -1.
        if (s.ulFlags & GDS_ENVIRON)
        {
            for (int e = 0; e < 3; ++e)
            {
                EXPECT_GE(s.aiNeighbours[e], 0) << i << " edge " << e;
            }
        }
    }
    // The conditional list follows the compiled indexes.
    const GDInterface& door = pGD->m_pInterfaces[1];
    const GDState& closed = pGD->m_pStates[door.iFirstState];
    // The sort moves surfaces, so the entries of m_piCondPolys have to be rewritten with it. A
    // stale index would most likely lead to a surface without the door's tag.
    INT32 iClosed = pGD->m_piCondPolys[closed.iFirstEntry];
    EXPECT_EQ(pGD->m_pSurfaces[iClosed].iTag, 1);
}

TEST_F(GameDataTest, TriggerPlanesAndEnvironmentsAfterCompile)
{
    auto pGD = Compiled();
    ASSERT_TRUE(pGD);
    EXPECT_EQ(pGD->m_iNumTriggers, 1);
    // Environment 0 is the level's own and the box adds number 1.
    ASSERT_EQ(pGD->m_iNumEnvirons, 2);
    INT32 iTrigger = 0, iEnviron = 0;
    for (const GDSurface& s : pGD->m_pSurfaces)
    {
        // The box's triangles are counted separately below, so they are kept out of the trigger
        // count even if they carry the trigger flag too.
        if ((s.ulFlags & GDS_TRIGGER) && !(s.ulFlags & GDS_ENVIRON))
        {
            ++iTrigger;
            // The tag's meaning depends on the flags: here it is the index of the trigger, on a
            // box triangle the index of the environment, and on a conditional face the interface
            // id.
            EXPECT_EQ(s.iTag, 0);
            EXPECT_FLOAT_EQ(s.flCollideDistance, 1.1f * UNITS);
            // The axis bits name the axis that the projection drops: 0 for x, as on the wall, 1
            // for y, as on the floor, and 2 for z.
            EXPECT_EQ(s.ulFlags & GDS_AXIS_MASK, 2u); // the plane faces along z
        }
        if (s.ulFlags & GDS_ENVIRON)
        {
            ++iEnviron;
            EXPECT_EQ(s.iTag, 1);
        }
    }
    EXPECT_EQ(iTrigger, 2);
    EXPECT_EQ(iEnviron, 12);
    // The box pushes along its top's normal: gravity g (s n - (0, 1, 0)).
    const GD_Environ& e = *pGD->m_ppEnvirons[1];
    // With s = 0.5 and n = (0, 1, 0) the bracket is (0, -0.5, 0), so half of normal gravity still
    // pulls down inside the box.
    EXPECT_FLOAT_EQ(e.vGravity.y, gflGravitySetting * (0.5f - 1.0f));
    EXPECT_FLOAT_EQ(e.vGravity.x, 0.0f);
    // The box's factor of 2.0 makes this 8 times the walking speed.
    EXPECT_FLOAT_EQ(e.flSpeed, 2.0f * 4 * gflWalkSpeed);
    EXPECT_FLOAT_EQ(e.flGrip, 2.0f * e.flSpeed * e.flInputFactor);
    // The global current environment starts at the level's own, not at the box.
    EXPECT_EQ(gpEnviron, pGD->m_ppEnvirons[0].get());
}

TEST_F(GameDataTest, ProcessedSectionRoundTripsByteForByte)
{
    auto pGD = Compiled();
    ASSERT_TRUE(pGD);
    // The door leaves its starting state first, so the round trip has to carry switched-off flags
    // that a fresh compile would not produce.
    pGD->SetInterfaceState(1, 1);
    std::vector<UINT8> bytes = WriteProcessed(*pGD);
    // The section is a header of 104 bytes followed by vertices of 12, surfaces of 76, interfaces
    // of 12, states of 12, polygon entries of 4 and environments of 68 bytes. A change to any
    // record's stored size must be followed here and in the offsets of the damage tests.
    EXPECT_EQ(bytes.size(), 104u + 12u * 29 + 76u * 22 + 12u * 3 + 12u * pGD->m_iNumStates +
                                4u * pGD->m_iNumCondPolys + 68u * 2);
    auto pRead = ReadProcessed(bytes);
    ASSERT_FALSE(pRead->LoadFailed()) << GameDataLastError();
    EXPECT_EQ(pRead->iNumSurfaces, pGD->iNumSurfaces);
    EXPECT_EQ(pRead->iNumFloorSurfaces, pGD->iNumFloorSurfaces);
    EXPECT_EQ(pRead->m_iNumTriggers, 1);
    for (INT32 i = 0; i < pGD->iNumSurfaces; ++i)
    {
        const GDSurface& a = pGD->m_pSurfaces[i];
        const GDSurface& b = pRead->m_pSurfaces[i];
        EXPECT_EQ(a.ulFlags, b.ulFlags);
        EXPECT_EQ(0, memcmp(a.aiNeighbours, b.aiNeighbours, sizeof a.aiNeighbours));
        EXPECT_FLOAT_EQ(a.flTraction, b.flTraction);
    }
    // Writing the read world again also covers the fields that the loop above does not compare.
    EXPECT_EQ(WriteProcessed(*pRead), bytes);
    // Switching works on the read world as on the compiled one.
    EXPECT_TRUE(pRead->SetInterfaceState(1, 0));
}

TEST_F(GameDataTest, ProcessedSectionOfOtherVersionIsRefused)
{
    auto pGD = Compiled();
    ASSERT_TRUE(pGD);
    std::vector<UINT8> bytes = WriteProcessed(*pGD);
    // The section opens with its version, stored low byte first, so this one byte turns version 1
    // into 2.
    bytes[0] = 2;
    EXPECT_TRUE(ReadProcessed(bytes)->LoadFailed());
    EXPECT_STREQ(GameDataLastError(),
                 "ReadProcessedGameData: File version 2 does not match program version 1.");
}

// A byte of the stored section set to a value out of range.
struct DamagedSection
{
    const char* name;
    size_t offset; // from the start of a record block, see the test
    // Stored over four bytes at the offset; the truncated case ignores it.
    UINT32 value;
};

TEST_F(GameDataTest, DamagedProcessedSectionsFailWithAClearLine)
{
    auto pGD = Compiled();
    ASSERT_TRUE(pGD);
    const std::vector<UINT8> good = WriteProcessed(*pGD);
    // The blocks follow each other without gaps: surfaces start at 104 + 348 = 452, interfaces at
    // 452 + 1672 = 2124 and states at 2124 + 36 = 2160.
    size_t surfaces = 104 + 12 * 29;
    size_t interfaces = surfaces + 76 * 22;
    size_t states = interfaces + 12 * 3;
    // Offsets 28, 32 and 56 are counts in the header. Vertex index 29 and neighbour 22 are one
    // past the last valid ones, 28 and 21, and 0xffffffff reads as -1 in a signed count.
    const DamagedSection cases[] = {
        {"huge vertex count", 28, 0x7fffffff},
        {"negative surface count", 32, 0xffffffff},
        {"vertex index", surfaces + 24, 29},
        {"neighbour", surfaces + 12, 22},
        {"interface state range", interfaces + 12 + 8, 1000},
        {"state entry range", states + 8, 100000},
        {"truncated", good.size() - 1, 0},
        {"trigger count", 56, 0x7fffffff},
        {"surface tag", surfaces + 8, 7},
    };
    for (const DamagedSection& c : cases)
    {
        std::vector<UINT8> bytes = good;
        // This case cuts off the last byte and so cannot go through the overwrite below.
        if (std::string(c.name) == "truncated")
            bytes.resize(c.offset);
        else
            memcpy(&bytes[c.offset], &c.value, 4);
        EXPECT_TRUE(ReadProcessed(bytes)->LoadFailed()) << c.name;
        EXPECT_STRNE(GameDataLastError(), "") << c.name;
    }
}

TEST_F(GameDataTest, ProcessedFloatsThatAreNotFiniteAreRefusedByName)
{
    auto pGD = Compiled();
    ASSERT_TRUE(pGD);
    const std::vector<UINT8> good = WriteProcessed(*pGD);
    const size_t vertices = 104;
    const size_t surfaces = vertices + 12 * 29;
    // The environments end the section, so their start is counted back from the end. That avoids
    // adding up the state and polygon entry blocks before them.
    const size_t environs = good.size() - 68 * 2;
    struct Field
    {
        size_t offset;
        const char* error;
    };
    // Each offset is the block start, then whole records, then the field. For example surfaces +
    // 76 + 48 skips surface 0 and lands on the plane distance of surface 1. An environment has 14
    // words after its first 12 bytes, so word 13 is its last.
    const Field fields[] = {
        {4 + 4, "ReadProcessedGameData: the bounds are not finite positions."},
        {16 + 8, "ReadProcessedGameData: the bounds are not finite positions."},
        {vertices + 12 * 3 + 4, "ReadProcessedGameData: vertex 3 is not a finite position."},
        {surfaces + 36 + 8,
         "ReadProcessedGameData: the normal of surface 0 is not a finite number."},
        {surfaces + 76 + 48,
         "ReadProcessedGameData: the plane distance of surface 1 is not a finite number."},
        {surfaces + 76 * 2 + 64,
         "ReadProcessedGameData: the collision distance of surface 2 is not a finite number."},
        {surfaces + 72, "ReadProcessedGameData: the traction of surface 0 is not a finite number."},
        {environs + 12 + 4 * 2,
         "ReadProcessedGameData: the gravity of environment 0 is not a finite number."},
        {environs + 68 + 12 + 4 * 10,
         "ReadProcessedGameData: the speed of environment 1 is not a finite number."},
        {environs + 68 + 12 + 4 * 11,
         "ReadProcessedGameData: the grip of environment 1 is not a finite number."},
        {environs + 68 + 12 + 4 * 13,
         "ReadProcessedGameData: the last word of environment 1 is not a finite number."},
    };
    for (const Field& field : fields)
        for (float flBad : {std::nanf(""), INFINITY, -INFINITY})
        {
            std::vector<UINT8> bytes = good;
            // The three values are tried separately because NaN compares false with everything,
            // while an infinity can slip through a check of one bound.
            memcpy(&bytes[field.offset], &flBad, 4);
            EXPECT_TRUE(ReadProcessed(bytes)->LoadFailed()) << field.error;
            EXPECT_STREQ(GameDataLastError(), field.error) << flBad;
        }
    // Zero and negative values are the designer's: a surface without
    // traction, an environment that stops the party.
    for (const size_t offset : {surfaces + 72, surfaces + 76 + 64, environs + 68 + 12 + 4 * 10})
        for (float flValue : {0.0f, -2.5f})
        {
            std::vector<UINT8> bytes = good;
            // The offsets are the traction of surface 0, the collision distance of surface 1 and
            // the speed of environment 1. The first and last were refused above for not being
            // finite, so only finiteness decides.
            memcpy(&bytes[offset], &flValue, 4);
            EXPECT_FALSE(ReadProcessed(bytes)->LoadFailed()) << offset << " " << flValue;
        }
}

TEST_F(GameDataTest, DamagedKgdFilesAreRefused)
{
    struct Case
    {
        const char* name;
        KgdList plain;
        const char* error;
    };
    KgdList badVersion = fixtures::PlainList();
    badVersion.faces[1].iVersion = 3;
    KgdList badIndex = fixtures::PlainList();
    // The list has 13 vertices, numbered 0 to 12, so 13 is the first index out of range.
    badIndex.faces[0].corners[2] = 13;
    KgdList tooManyFaces = fixtures::PlainList();
    // The stored counts replace the true ones in the file only, so the reader sees a claim that
    // the data does not back.
    tooManyFaces.iStoredFaceCount = 200001;
    tooManyFaces.iStoredVertexCount = 200001;
    KgdList longList = fixtures::PlainList();
    // A count of 200000 gets past the limit on size and reaches the check against the file's
    // length, which it fails because only 13 vertices follow.
    longList.iStoredVertexCount = 200000;
    const Case cases[] = {
        {"face version", badVersion, "Wrong version of KGD data--Get new plugin."},
        {"vertex index", badIndex, "ReadKGDList: face 0 names vertex 13 of 13."},
        {"too many faces", tooManyFaces, "Too many GameData polygons: 200001!\n"},
        {"counts past the file", longList, "ReadKGDList: the list is longer than the file."},
    };
    for (const Case& c : cases)
    {
        EXPECT_FALSE(Read(fixtures::KgdFileBytes(c.plain, KgdList{}))) << c.name;
        EXPECT_STREQ(GameDataLastError(), c.error) << c.name;
    }
    EXPECT_FALSE(Read(fixtures::KgdFileBytes(KgdList{}, KgdList{})));
    EXPECT_STREQ(GameDataLastError(), "ReadGameData: No polygons or vertices in GameData!\n");
    std::vector<UINT8> cut = fixtures::KgdBytes();
    // Four bytes hold a single 32-bit word, which is too short for the counts.
    cut.resize(4);
    EXPECT_FALSE(Read(cut));
    EXPECT_STREQ(GameDataLastError(), "Error reading counts from KGD file.");
}

TEST_F(GameDataTest, KgdFloatsThatAreNotFiniteAreRefused)
{
    struct Field
    {
        // The lambdas capture nothing and so convert to plain function pointers, which lets a
        // table name the field that each case spoils.
        void (*put)(KgdList&, float);
        const char* error;
    };
    const Field fields[] = {
        {[](KgdList& l, float f) { l.vertices[4][1] = f; },
         "ReadKGDList: vertex 4 is not a finite position."},
        {[](KgdList& l, float f) { l.faces[1].normal[2] = f; },
         "ReadKGDList: the normal of face 1 is not a finite number."},
        {[](KgdList& l, float f) { l.faces[0].flTraction = f; },
         "ReadKGDList: the traction of face 0 is not a finite number."},
        {[](KgdList& l, float f) { l.faces[2].flCollideDistance = f; },
         "ReadKGDList: the collision distance of face 2 is not a finite number."},
    };
    for (const Field& field : fields)
        for (float flBad : {std::nanf(""), INFINITY, -INFINITY})
        {
            // A new list for each value keeps exactly one bad float in the file, so the message
            // can only come from that field.
            KgdList list = fixtures::PlainList();
            field.put(list, flBad);
            EXPECT_FALSE(Read(fixtures::KgdFileBytes(list, KgdList{}))) << field.error;
            EXPECT_STREQ(GameDataLastError(), field.error) << flBad;
        }
    // Finite in the file, but not once in game units.
    KgdList list = fixtures::PlainList();
    // Multiplied by 500 this is 1.5e41, beyond the float maximum of about 3.4e38, and becomes
    // infinity. The check therefore has to come after the scaling.
    list.vertices[4][0] = 3e38f;
    EXPECT_FALSE(Read(fixtures::KgdFileBytes(list, KgdList{})));
    EXPECT_STREQ(GameDataLastError(), "ReadKGDList: vertex 4 is not a finite position.");
}

TEST_F(GameDataTest, SlopesAndTractionRules)
{
    struct Case
    {
        const char* name;
        std::array<float, 3> c1, c2; // the third corner, c0, is the origin
        INT32 iKind;
        float flTraction;
        float flCollide;
        UINT32 ulFlags;
        float flWantTraction;
        float flWantCollide;
    };
    // Corners chosen for normals: flat up, 60 degrees (y 0.5 .. 0.75), wall.
    const Case cases[] = {
        {"flat non-floor becomes floor",
         {0, 0, 1},
         {1, 0, 0},
         0,
         0.3f,
         1,
         GDS_FLOOR | 1,
         1.0f,
         500},
        {"grip floor",
         {0, 0, 1},
         {1, 0, 0},
         1,
         -1.0f,
         1,
         GDS_FLOOR | GDS_FILE_FLOOR | GDS_GRIP | 1,
         0.0f,
         500},
        {"steep floor takes its normal's y",
         {0, 0, 1},
         {1, 1.2f, 0},
         1,
         0.0f,
         1,
         GDS_FLOOR | GDS_FILE_FLOOR | 1,
         0.6401844f,
         500},
        {"wall floor of distance 1",
         {0, 0, 1},
         {0, 1, 0},
         1,
         0.0f,
         1.0f,
         GDS_FLOOR | GDS_FILE_FLOOR | 0,
         0.0f,
         50},
    };
    for (const Case& c : cases)
    {
        KgdList list;
        list.vertices = {{0, 0, 0}, c.c1, c.c2};
        KgdFace f;
        f.iKind = c.iKind;
        f.flTraction = c.flTraction;
        f.flCollideDistance = c.flCollide;
        // The same upward normal is stored in every case, so the differing results for the steep
        // and vertical faces come from the corners.
        f.normal = {0, 1, 0};
        list.faces = {f};
        auto pGD = Read(fixtures::KgdFileBytes(list, KgdList{}));
        ASSERT_TRUE(pGD) << c.name;
        const GDSurface& s = pGD->m_pSurfaces[0];
        // The axis bits are masked out on both sides, so this test leaves the choice of projection
        // axis open.
        EXPECT_EQ(s.ulFlags & ~GDS_AXIS_MASK, c.ulFlags & ~GDS_AXIS_MASK) << c.name;
        EXPECT_NEAR(s.flTraction, c.flWantTraction, 1e-5f) << c.name;
        EXPECT_FLOAT_EQ(s.flCollideDistance, c.flWantCollide) << c.name;
    }
}
} // namespace

namespace
{
TEST_F(GameDataTest, ALevelWithoutOctreeTakesItsTriggerPlanesAtRunTime)
{
    auto pGD = Read(fixtures::KgdBytes());
    ASSERT_TRUE(pGD);
    ASSERT_TRUE(BuildGameDataTree(pGD.get()));
    EXPECT_EQ(pGD->pBuildTree->Size(), static_cast<size_t>(pGD->iNumSurfaces));
    INT32 iVertices = pGD->iNumVertices;
    INT32 iSurfaces = pGD->iNumSurfaces;
    // The made-up addresses serve only as two distinct identities for the triggers.
    Trigger* pFirst = reinterpret_cast<Trigger*>(0x10);
    Trigger* pSecond = reinterpret_cast<Trigger*>(0x20);
    const Vector3 quad[4] = {{0, 0, 100}, {0, 500, 100}, {500, 500, 100}, {500, 0, 100}};
    EXPECT_TRUE(pGD->AddTriggerPlane(quad, pFirst));
    EXPECT_TRUE(pGD->AddTriggerPlane(quad, pSecond));
    EXPECT_TRUE(pGD->AddTriggerPlane(quad, pFirst)); // the same trigger again
    EXPECT_EQ(pGD->m_iNumTriggers, 2);
    // Three quads give six triangles but two triggers, because the repeated pointer reuses its
    // index. Surfaces 0, 1, 4 and 5 therefore carry tag 0, and 2 and 3 carry tag 1.
    EXPECT_EQ(pGD->m_iNumTrigSurfaces, 6);
    EXPECT_EQ(pGD->m_pTrigSurfaces[4].iTag, 0);
    EXPECT_EQ(pGD->m_pTrigSurfaces[2].iTag, 1);
    EXPECT_EQ(pGD->m_pTrigSurfaces[0].aiVertices[0], iVertices); // after the main vertices
    ASSERT_TRUE(pGD->IntegrateTriggers());
    // All 12 corners are added although the three quads coincide, so nothing is welded on this
    // path.
    EXPECT_EQ(pGD->iNumVertices, iVertices + 12);
    EXPECT_EQ(pGD->iNumSurfaces, iSurfaces); // trigger surfaces stay apart
    EXPECT_EQ(pGD->iNumMergedTrigSurfaces, 6);
    EXPECT_EQ(pGD->pBuildTree->Size(), static_cast<size_t>(iSurfaces) + 6);
    ASSERT_TRUE(pGD->pTriggerBitsA);
    // There is one bit for each trigger, not for each surface.
    EXPECT_EQ(pGD->pTriggerBitsA->NumBits(), 2u);
    // The search tree offers every surface near a segment.
    std::vector<INT32> candidates;
    // The segment crosses the middle of the quads at z = 100. A query gives candidates only, so
    // the test asks for membership and not for an exact list.
    pGD->pBuildTree->Query({250, 250, 0}, {250, 250, 200}, 0.0f, &candidates);
    EXPECT_NE(std::find(candidates.begin(), candidates.end(), pGD->m_pTrigSurfaces[0].iIndex),
              candidates.end());
}

TEST_F(GameDataTest, WithAnOctreeTriggersAreKeptInTheirPlaneOrder)
{
    auto pGD = ReadProcessed(WriteProcessed(*Compiled()));
    ASSERT_FALSE(pGD->LoadFailed());
    ASSERT_EQ(pGD->m_iNumTriggers, 1);
    // The pointer only has to be non-null to select the path on which a trigger fills the next
    // slot of the compiled world.
    pGD->pOctree = reinterpret_cast<Octree*>(0x1); // the level came with its octree
    const Vector3 quad[4] = {};
    Trigger* pTrigger = reinterpret_cast<Trigger*>(0x10);
    EXPECT_TRUE(pGD->AddTriggerPlane(quad, pTrigger));
    EXPECT_EQ(pGD->m_ppTriggers[0], pTrigger);
    // The world was compiled with one trigger plane, so one slot exists and the first call took
    // it. Passing the same trigger again does not find its old slot.
    EXPECT_FALSE(pGD->AddTriggerPlane(quad, pTrigger));
    EXPECT_STREQ(GameDataLastError(), "AddTriggerPlane: Too many triggers for trigger array.");
    // The made-up octree pointer is taken out before the world is destroyed.
    pGD->pOctree = nullptr;
}

TEST_F(GameDataTest, PendingTriggerSurfacesAreBounded)
{
    auto pGD = Read(fixtures::KgdBytes());
    ASSERT_TRUE(pGD);
    const Vector3 quad[4] = {{0, 0, 0}, {0, 1, 0}, {1, 1, 0}, {1, 0, 0}};
    for (int i = 0; i < 250; ++i)
        ASSERT_TRUE(pGD->AddTriggerPlaneFromQuad(quad)) << i;
    // Each quad takes two surfaces, so 250 quads fill the 500 places. The refused call must leave
    // both counts as they were.
    EXPECT_FALSE(pGD->AddTriggerPlaneFromQuad(quad));
    EXPECT_EQ(pGD->m_iNumTrigSurfaces, 500);
    EXPECT_EQ(pGD->m_iNumTriggers, 250);
}
} // namespace

namespace
{
TEST_F(GameDataTest, WeldingJoinsOnlyVerticesWithinOneHundredthOfAUnit)
{
    struct Case
    {
        const char* name;
        float flOffsetMetres; // of the second triangle's copy of a shared corner
        INT32 iVertices;
    };
    // 0.00001 m is 0.005 units; 0.0001 m is 0.05 units.
    const Case cases[] = {{"same point", 0.0f, 4},
                          {"0.005 units apart", 0.00001f, 4},
                          {"0.05 units apart", 0.0001f, 5}};
    for (const Case& c : cases)
    {
        KgdList list;
        // Corners 1 and 4 coincide exactly, while 2 and 3 differ by the offset. Six vertices weld
        // to 4 when both pairs join and to 5 when only the exact pair does.
        list.vertices = {{1, 0, 1}, {1, 0, 2}, {2, 0, 1}, {2 + c.flOffsetMetres, 0, 1},
                         {1, 0, 2}, {2, 0, 2}};
        KgdFace a, b;
        a.corners = {0, 1, 2};
        b.corners = {3, 4, 5};
        list.faces = {a, b};
        auto pGD = Read(fixtures::KgdFileBytes(list, KgdList{}));
        ASSERT_TRUE(pGD) << c.name;
        ASSERT_TRUE(pGD->CompileGameData());
        EXPECT_EQ(pGD->iNumVertices, c.iVertices) << c.name;
        // Welded triangles share an edge and name each other across it.
        bool fLinked = pGD->m_pSurfaces[0].aiNeighbours[1] == 1;
        // Edge 1 of the first triangle runs between the two shared corners, so a single unwelded
        // corner is enough to break the link.
        EXPECT_EQ(fLinked, c.iVertices == 4) << c.name;
    }
}
} // namespace
