// The animated meshes of a data file: frames read now or on first use, the
// bounds and radius, one model carrying every frame, and the cache that
// counts decoded bytes against its budget and frees the least recently used
// mesh that is not on screen.

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "fixtures/Fixtures.h"
#include "fixtures/MeshWriter.h"
#include "fixtures/NotBuiltFixtures.h"
#include "objects/AniMesh.h"
#include "objects/GrObject.h"
#include "platform/FileManager.h"
#include "platform/Library.h"
#include "render/ReadMesh.h"
#include "render/dvModelInstance.h"
#include "sr/srAssert.h"
#include "sr/srCore.h"

namespace
{
// A type of its own lets the catch in the cache test take only assertions, while other runtime
// errors still fail the test.
struct AssertionThrown : std::runtime_error
{
    using std::runtime_error::runtime_error;
};

// Throwing leaves the asserting call at once, so nothing after the failed check runs. The
// expression's text stands in when the assertion has no message.
void ThrowAssertion(const char* zExpression, const char*, int, const char* zMessage)
{
    throw AssertionThrown(zMessage != nullptr ? zMessage : zExpression);
}

// One triangle between heights y0 and y1 (metres).
fixtures::MeshSpec Triangle(float y0, float y1)
{
    fixtures::MeshSpec mesh;
    mesh.vertices = {{0, y0, 0}, {1, y0, 0}, {0, y1, 1}};
    fixtures::MeshFaceSpec face;
    face.vertices = {0, 1, 2};
    mesh.faces = {face};
    mesh.materials = {fixtures::MeshMaterialSpec{}};
    return mesh;
}

// An animation record: the frame count, then per frame its index and mesh.
std::vector<UINT8> Animation(const std::vector<fixtures::MeshSpec>& frames)
{
    // The count is a single byte, so a record built here holds at most 255 frames.
    std::vector<UINT8> bytes = {static_cast<UINT8>(frames.size())};
    for (size_t i = 0; i < frames.size(); ++i)
    {
        bytes.push_back(static_cast<UINT8>(i));
        const std::vector<UINT8> mesh = fixtures::WriteMeshRecord(frames[i]);
        bytes.insert(bytes.end(), mesh.begin(), mesh.end());
    }
    return bytes;
}

// Each test writes its records into one file in a temporary game directory, prepares meshes from
// them by offset, and leaves the freeing to TearDown through m_meshes.
class AniMeshTest : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        srInit();
        ShutdownFileDatabase();
        SetGameDirectory(m_dir.Path().c_str());
        // The handler in force is read before it is replaced, so that TearDown can put it back.
        m_previousAssert = srAssertGetFunc();
        srAssertSetFunc(ThrowAssertion);
        AniMeshInit(-1, -1);
    }
    void TearDown() override
    {
        // Meshes go before the cache and the scene library are shut down. Any mesh a test makes
        // itself, such as a duplicate, must be added to m_meshes to be freed here.
        for (AniMesh* p : m_meshes)
            AniMeshFree(p);
        AniMeshShutdown();
        srAssertSetFunc(m_previousAssert);
        ShutdownFileDatabase();
        SetGameDirectory(nullptr);
        srExit();
    }

    // Writes the records one after another into one file; their offsets.
    std::vector<INT32> WriteFile(const std::vector<std::vector<UINT8>>& records)
    {
        std::vector<UINT8> bytes;
        std::vector<INT32> offsets;
        for (const auto& r : records)
        {
            // The offset is taken before the record is appended: the first is 0, the second is the
            // length of the first record.
            offsets.push_back(static_cast<INT32>(bytes.size()));
            bytes.insert(bytes.end(), r.begin(), r.end());
        }
        m_dir.WriteFile("anim.bin", bytes);
        return offsets;
    }
    // Prepares a mesh from the record at the offset.
    AniMesh* Prepare(INT32 iOffset, bool fLoadNow)
    {
        MeshReadInfo info{&m_iWorld, 0, "Bitmaps", "anim.bin"};
        info.hFile = FileOpen("anim.bin", FILE_ACCESS_READ | FILE_OPEN_EXISTING, false);
        EXPECT_NE(info.hFile, 0u);
        FileSeek(info.hFile, iOffset, FILE_SEEK_FROM_START);
        AniMesh* p = AniMeshCreate();
        // The mesh is listed before its header is read, so it is freed even when an assertion
        // throws out of the read.
        m_meshes.push_back(p);
        EXPECT_TRUE(AniMeshReadHeader(&info, p, fLoadNow));
        // The handle is closed before a lazy mesh is first used, so a later load has to open the
        // file again by its name and seek to the record's offset.
        FileClose(info.hFile);
        return p;
    }
    static bool Loaded(const AniMesh* p) { return (p->ubFlags & ANIMESH_LOADED) != 0; }

    int m_iWorld = 0;
    fixtures::TempDir m_dir;
    std::vector<AniMesh*> m_meshes;
    srAssertFunc m_previousAssert = nullptr;
    fixtures::ExpectNotBuilt m_pending{{"dvMeshModel.*", "Video2.*", "3dapi.*"}};
};

TEST_F(AniMeshTest, AMeshReadNowHasItsFramesBoundsAndRadius)
{
    // Heights of 0.2 and 0.4 m become 100 and 200: the reader scales metres by 500, which also
    // makes the 1 m width 500.
    const std::vector<INT32> at = WriteFile({Animation({Triangle(0.2f, 0.4f), Triangle(0.2f, 0.4f)})});
    AniMesh* p = Prepare(at[0], true);
    EXPECT_TRUE(Loaded(p));
    EXPECT_EQ(AniMeshFrameCount(p), 2);
    dvModelInstance* pFrame1 = AniMeshGetMeshForFrame(p, 1);
    ASSERT_NE(pFrame1, nullptr);
    EXPECT_NE(pFrame1, AniMeshGetMeshForFrame(p, 0));
    EXPECT_STREQ(pFrame1->getName(), "AniMeshReallyReadFromFile");
    Vector3 lo, hi;
    ASSERT_TRUE(AniMeshGetBounds(p, &lo, &hi));
    // Every frame lies between y = 100 and 200; the bounds hold the origin.
    EXPECT_FLOAT_EQ(lo.y, 0.0f);
    EXPECT_FLOAT_EQ(hi.y, 200.0f);
    EXPECT_FLOAT_EQ(hi.x, 500.0f);
    float flRadius = 0;
    ASSERT_TRUE(AniMeshGetRadius(p, &flRadius));
    // Half the diagonal of the frame's box (the same for both frames).
    EXPECT_FLOAT_EQ(flRadius, AniMeshFrameRadius(p, 0));
    // The box is 500 by 100 by 500, so its half diagonal is about 357.1. This is only a floor for
    // the radius.
    EXPECT_GE(flRadius, 0.5f * std::sqrt(500.f * 500 + 100.f * 100 + 500.f * 500));
    EXPECT_FALSE(AniMeshUnload(p, false)) << "a mesh loaded at once stays";
    EXPECT_TRUE(Loaded(p));
    EXPECT_GT(AniMeshTotalSize(), 0);
}

TEST_F(AniMeshTest, AFrameOutsideTheMeshIsAnAssertionAndNoNode)
{
    const std::vector<INT32> at = WriteFile({Animation({Triangle(0, 1)})});
    AniMesh* p = Prepare(at[0], true);
    EXPECT_THROW(AniMeshGetMeshForFrame(p, 1), AssertionThrown);
    // With a handler that returns, the call runs on past the assertion and shows its result, a
    // null node.
    srAssertSetFunc([](const char*, const char*, int, const char*) {});
    EXPECT_EQ(AniMeshGetMeshForFrame(p, 1), nullptr);
}

TEST_F(AniMeshTest, ALazyMeshLoadsOnFirstUseAndMayBeUnloaded)
{
    const std::vector<INT32> at = WriteFile({Animation({Triangle(0, 1)}), Animation({Triangle(0, 2)})});
    // The second record is used because its offset is not 0. A load that forgot the offset would
    // read the first one and give a height of 500, not 1000.
    AniMesh* p = Prepare(at[1], false);
    EXPECT_FALSE(Loaded(p));
    // The whole flag byte is compared: the header alone yields the frame count, and nothing is
    // decoded yet.
    EXPECT_EQ(p->ubFlags, ANIMESH_COUNT_KNOWN | ANIMESH_LAZY);
    EXPECT_EQ(AniMeshFrameCount(p), 1);
    EXPECT_EQ(AniMeshTotalSize(), 0);
    ASSERT_NE(AniMeshGetMeshForFrame(p, 0), nullptr);
    EXPECT_TRUE(Loaded(p));
    Vector3 lo, hi;
    ASSERT_TRUE(AniMeshGetBounds(p, &lo, &hi));
    EXPECT_FLOAT_EQ(hi.y, 1000.0f) << "the record at its own offset";
    const INT32 iSize = AniMeshTotalSize();
    // One frame of three vertices and one polygon: positions and normals.
    EXPECT_EQ(iSize, (2 * 3 + 1) * 12);
    EXPECT_TRUE(AniMeshUnload(p, false));
    EXPECT_FALSE(Loaded(p));
    // Unloading takes the mesh's 84 bytes off the total again, so the budget follows what is
    // really in memory.
    EXPECT_EQ(AniMeshTotalSize(), 0);
    EXPECT_NE(AniMeshGetMeshForFrame(p, 0), nullptr) << "read again from its file";
}

TEST_F(AniMeshTest, TheCacheFreesTheLeastRecentlyUsedUnlockedMesh)
{
    const std::vector<INT32> at = WriteFile({Animation({Triangle(0, 1)}), Animation({Triangle(0, 2)}),
                                             Animation({Triangle(0, 3)})});
    const INT32 iOne = (2 * 3 + 1) * 12;
    // The budget is 168 bytes, exactly two meshes of 84. It replaces the one set in SetUp.
    AniMeshInit(2 * iOne, -1);
    AniMesh* a = Prepare(at[0], false);
    AniMesh* b = Prepare(at[1], false);
    AniMesh* c = Prepare(at[2], false);
    AniMeshGetMeshForFrame(a, 0);
    AniMeshGetMeshForFrame(b, 0);
    AniMeshGetMeshForFrame(a, 0); // a is now used after b
    // A third mesh would make 252 bytes, so one has to go. The order of use is b, a, c, which
    // makes b the oldest.
    AniMeshGetMeshForFrame(c, 0);
    EXPECT_TRUE(Loaded(a));
    EXPECT_FALSE(Loaded(b));
    EXPECT_TRUE(Loaded(c));
    EXPECT_EQ(AniMeshTotalSize(), 2 * iOne);
    // A locked mesh (on screen) is passed over even when it is the oldest.
    AniMeshSetLocked(a, true);
    // Now a is older than c, but it is locked, so c makes room for b.
    AniMeshGetMeshForFrame(b, 0);
    EXPECT_TRUE(Loaded(a));
    EXPECT_TRUE(Loaded(b));
    EXPECT_FALSE(Loaded(c));
    // The count includes c, which is unloaded: the cache still knows a mesh whose frames were
    // freed.
    EXPECT_EQ(AniMeshCachedCount(), 3);
    // Nothing left that may go: the game stops with the memory message.
    AniMeshSetLocked(b, true);
    try
    {
        // Both loaded meshes are locked and fill the budget, so there is no room for c and none
        // can be made.
        AniMeshGetMeshForFrame(c, 0);
        ADD_FAILURE() << "no assertion";
    }
    catch (const AssertionThrown& e)
    {
        EXPECT_STREQ(e.what(), "mimp.cpp -> Tell a programmer : running out of monster memory.");
    }
}

TEST_F(AniMeshTest, AModelThatCarriesEveryFrameKeepsOneNodeAndSetsItsFrame)
{
    fixtures::MeshSpec animated = Triangle(0, 1);
    animated.ubFlags = fixtures::MESH_ANIMATED_COMPRESSED;
    for (INT16 f = 0; f < 6; ++f)
        animated.frames.push_back({0, 0, 0, 100, 0, 0, 0, INT16(100 + f), 100});
    // The record claims six frames but holds one index and one mesh. Animation() cannot write
    // this, as its count is always the number of meshes.
    std::vector<UINT8> record = {6, 0};
    const std::vector<UINT8> mesh = fixtures::WriteMeshRecord(animated);
    record.insert(record.end(), mesh.begin(), mesh.end());
    const std::vector<INT32> at = WriteFile({record});
    AniMesh* p = Prepare(at[0], true);
    EXPECT_EQ(AniMeshFrameCount(p), 6);
    EXPECT_TRUE(p->ubFlags & ANIMESH_ONE_MODEL);
    ASSERT_EQ(p->ppsrMeshes.size(), 1u);
    // The one node is handed out for every frame and is set to the frame asked for, so a later
    // request for another frame changes the node an earlier caller holds.
    dvModelInstance* pNode = AniMeshGetMeshForFrame(p, 5);
    ASSERT_EQ(pNode, p->ppsrMeshes[0]);
    EXPECT_EQ(pNode->GetFrame(), 5);
    AniMesh* pCopy = AniMeshDuplicate(p);
    m_meshes.push_back(pCopy);
    ASSERT_EQ(pCopy->ppsrMeshes.size(), 1u);
    // The copy needs a node of its own, or setting its frame would also move the source. The
    // decoded model beneath is shared.
    EXPECT_NE(pCopy->ppsrMeshes[0], pNode);
    EXPECT_STREQ(pCopy->ppsrMeshes[0]->getName(), "Ani Mesh Duplicate Instance");
    EXPECT_EQ(pCopy->ppsrMeshes[0]->GetMeshModel(), pNode->GetMeshModel());
    EXPECT_EQ(pCopy->iSize, p->iSize);
}

TEST_F(AniMeshTest, ObjectIdsRestartAtTwoAfterAReset)
{
    // The counter is shared by the whole process, so the test resets it first instead of relying
    // on what ran before.
    ResetObjectIds();
    EXPECT_EQ(NextObjectId(), 2);
    EXPECT_EQ(NextObjectId(), 3);
    ResetObjectIds();
    EXPECT_EQ(NextObjectId(), 2);
}
} // namespace
