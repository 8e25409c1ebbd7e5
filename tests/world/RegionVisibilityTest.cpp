// Region visibility on a synthetic octree: a 400-unit root cube of 4 x 4 x 4
// auto regions of 100 units, one sub-mesh per auto region, one
// pre-generated region, links, and particles attached to sub-meshes.

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <vector>

#include "fixtures/CellOctree.h"
#include "fixtures/Fixtures.h"
#include "fixtures/ServiceFakes.h"
#include "render/3dapi.h"
#include "render/dvModelInstance.h"
#include "render/dvParticle.h"
#include "sr/srModel.h"
#include "world/Octree.h"

namespace
{
constexpr float AUTO = fixtures::CELL_OCTREE_AUTO;
using fixtures::BoxRegion;
// Half a radian: cells two to the side of the view are outside it.
constexpr float NARROW = 0.5f;

using fixtures::CellIndex;
using fixtures::RecordOf;

// Sets up 64 auto cells with one mesh node each, plus particles and props tied to some of them.
// Tests place a camera, run ComputeVisibility and read the outcome from node flags, octree bit
// sets, particle states or the recorded prop states.
class RegionVisibilityTest : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        OctFileHeader h = fixtures::CellOctreeHeader();
        h.ulNumParticles = 3;
        h.ulNumProps = 2;
        h.usMeshPropsLen = 4;
        h.usMeshParticlesLen = 6;
        m_octree.InitOctree(&h);

        // Root 1, level-1 nodes 2..9, level-2 nodes 10..73 (the auto regions).
        fixtures::FillCellOctreeNodes(m_octree);
        // Region 1 has the same box as auto cell (2, 2, 2), where LookAlongX puts the camera by
        // default. Its sub-mesh is 0, so it adds none of its own to the visible set.
        m_octree.pRegions = {OctRegion{}, BoxRegion({200, 200, 200}, {300, 300, 300}, 0)};

        m_world.psrMeshes.assign(h.ulNumMeshes, nullptr);
        // Nodes count from 0 and records from 1, so record r belongs to node r - 1. The reference
        // taken here is given back in TearDown.
        for (UINT32 i = 0; i < h.ulNumMeshes; ++i)
        {
            auto* pNode = new dvModelInstance();
            pNode->addReference();
            pNode->SetMultiMeshIndex(INT32(i));
            m_world.psrMeshes[i] = pNode;
        }
        SetWorld(&m_world);

        // Particle 1 belongs to no sub-mesh, 2 to cell (3,2,2), 3 (the last)
        // to cell (0,2,2).
        for (int i = 0; i < 3; ++i)
        {
            m_particles[i] = ConstructParticleSystem(nullptr, 1);
            m_particles[i]->addReference();
            m_octree.AddLoadedParticle(m_particles[i]);
        }
        // Lists of particle numbers, each ended by a 0; the lookup holds the position where a
        // sub-mesh's list starts. Record (3,2,2) has 2 and so reads particle 2, record (0,2,2) has
        // 4 and reads particle 3. A lookup of 0 means no list, which is why particle 1, at
        // position 0, is attached to nothing.
        m_octree.m_pusMeshParticles = {1, 0, 2, 0, 3, 0};
        m_octree.m_pusMeshParticleLookup.assign(h.ulNumMeshes + 1, 0);
        m_octree.m_pusMeshParticleLookup[RecordOf(3, 2, 2)] = 2;
        m_octree.m_pusMeshParticleLookup[RecordOf(0, 2, 2)] = 4;
        m_octree.fLinksLoaded = true;

        // Prop 1 belongs to no sub-mesh, prop 2 to cell (3,2,2).
        for (Prop* pProp : m_props)
            m_octree.AddLoadedProp(pProp);
        // The same layout as for particles: position 2 leads to prop 2, and prop 1 at position 0
        // is reached by no record.
        m_octree.m_pusMeshProps = {1, 0, 2, 0};
        m_octree.m_pusMeshPropLookup.assign(h.ulNumMeshes + 1, 0);
        m_octree.m_pusMeshPropLookup[RecordOf(3, 2, 2)] = 2;
        // Keeps the last state set for each prop, so tests can read the result without a real
        // prop.
        m_fakes.level.onPropSetAnimState = [this](Prop* pProp, UINT8 ubState)
        { m_propState[pProp] = ubState; };
    }
    // The world is withdrawn before its nodes are released, so the global world does not refer to
    // freed nodes.
    void TearDown() override
    {
        SetWorld(nullptr);
        for (srModelInstance* p : m_world.psrMeshes)
            p->release();
        for (dvParticle* p : m_particles)
            p->release();
    }

    // Looking along +x from the centre of cell (2, 2, 2), through a narrow view.
    void LookAlongX(float flDistance, const Vector3& at = {250, 250, 250})
    {
        // Position, then the forward, side and up directions. Tests that turn the camera round
        // negate forward and side together and leave up as it is.
        m_octree.SetVisibilityCamera(at, {1, 0, 0}, {0, 0, -1}, {0, 1, 0}, NARROW, NARROW,
                                     flDistance);
    }

    // Reads the hidden flag on the scene node, the end result of a pass, where Visible reads the
    // octree's own bit set.
    bool Shown(UINT32 x, UINT32 y, UINT32 z) const
    {
        return !m_world.psrMeshes[CellIndex(x, y, z)]->isFlagSet(SR_NODE_HIDDEN);
    }

    // Starts at 1 because record 0 belongs to no sub-mesh.
    std::set<UINT32> Visible()
    {
        std::set<UINT32> records;
        for (UINT32 r = 1; r < m_octree.pVisibleMeshes->NumBits(); ++r)
            if (m_octree.pVisibleMeshes->Test(r))
                records.insert(r);
        return records;
    }

    fixtures::ServiceFakes m_fakes;
    Octree m_octree{nullptr, nullptr};
    World m_world;
    dvParticle* m_particles[3] = {};
    // Made-up addresses that serve only as identities. Nothing may dereference them, so prop calls
    // have to go to the service fakes.
    Prop* m_props[2] = {reinterpret_cast<Prop*>(0x10), reinterpret_cast<Prop*>(0x20)};
    std::map<Prop*, UINT8> m_propState;
};

// The camera's cell (2,2,2) and its neighbours span 1 to 3 on each axis, which makes 3 * 3 * 3 =
// 27 records. They count even behind the camera, where the narrow view does not reach.
TEST_F(RegionVisibilityTest, CellsAroundTheCameraCountWhateverTheFrustum)
{
    LookAlongX(150.0f);
    m_octree.ComputeVisibility();
    for (UINT32 x = 1; x <= 3; ++x)
        for (UINT32 y = 1; y <= 3; ++y)
            for (UINT32 z = 1; z <= 3; ++z)
                EXPECT_TRUE(Shown(x, y, z)) << x << y << z;
    EXPECT_FALSE(Shown(0, 2, 2)) << "two cells behind the camera";
    EXPECT_FALSE(Shown(0, 0, 0));
    EXPECT_EQ(Visible().size(), 27u);
}

// Three passes over the same octree, since hiding is a change from the pass before: a sub-mesh
// must first be shown and then drop out of both the view and the camera's neighbourhood.
TEST_F(RegionVisibilityTest, LeavingTheViewHidesTheSubMeshAndItsParticlesOnly)
{
    LookAlongX(150.0f);
    m_octree.ComputeVisibility();
    EXPECT_TRUE(m_particles[0]->ubUpdating) << "attached to no sub-mesh";
    EXPECT_TRUE(m_particles[1]->ubUpdating) << "cell (3,2,2) is in view";
    EXPECT_FALSE(m_particles[2]->ubUpdating) << "cell (0,2,2) is not";

    // Turn round: (0,2,2) comes into view, (3,2,2) leaves it.
    m_octree.SetVisibilityCamera({250, 250, 250}, {-1, 0, 0}, {0, 0, 1}, {0, 1, 0}, NARROW, NARROW,
                                 150.0f);
    m_octree.ComputeVisibility();
    EXPECT_TRUE(Shown(0, 2, 2));
    EXPECT_TRUE(Shown(3, 2, 2)) << "a neighbour of the camera's cell stays";
    EXPECT_TRUE(m_particles[2]->ubUpdating) << "the last particle shows through its link";
    EXPECT_TRUE(m_particles[0]->ubUpdating);

    // Move away so that (3,2,2) is neither near nor in view.
    m_octree.SetVisibilityCamera({50, 250, 250}, {-1, 0, 0}, {0, 0, 1}, {0, 1, 0}, NARROW, NARROW,
                                 150.0f);
    m_octree.ComputeVisibility();
    EXPECT_FALSE(Shown(3, 2, 2));
    EXPECT_EQ(m_octree.pSubMeshes[RecordOf(3, 2, 2) * OCT_SUBMESH_RECORD_WORDS] & OCT_SUBMESH_SHOWN,
              0u);
    EXPECT_FALSE(m_particles[1]->ubUpdating);
    EXPECT_TRUE(m_particles[0]->ubUpdating) << "still attached to nothing";
    // Two records of being shown are kept apart: the bit in the sub-mesh record follows the
    // current pass, while pShownMeshes stays set once a sub-mesh has appeared.
    EXPECT_TRUE(m_octree.pShownMeshes->Test(RecordOf(3, 2, 2))) << "it was shown once";
}

// A sub-mesh has to be both linked and in view. Record (0,0,0) is linked but out of reach, and the
// camera's own cell is hidden for want of a link, so links also override the rule for neighbouring
// cells.
TEST_F(RegionVisibilityTest, RegionWithLinksShowsOnlyLinkedSubMeshesInView)
{
    // The camera stands in region 1, linked to two records: one in view, one
    // behind and far.
    m_octree.pRegionLinks->Insert(1, HashValue(RecordOf(3, 2, 2)));
    m_octree.pRegionLinks->Insert(1, HashValue(RecordOf(0, 0, 0)));
    LookAlongX(150.0f);
    m_octree.ComputeVisibility();
    EXPECT_TRUE(m_octree.fCameraInRegion);
    EXPECT_TRUE(m_octree.fLinksFound);
    EXPECT_EQ(Visible(), (std::set<UINT32>{RecordOf(3, 2, 2)}));
    EXPECT_FALSE(Shown(2, 2, 2)) << "not linked";
}

// A region without links does not hide everything; the pass falls back to the same 27 records as
// without a region.
TEST_F(RegionVisibilityTest, RegionWithoutLinksShowsEverythingInView)
{
    LookAlongX(150.0f);
    m_octree.ComputeVisibility();
    EXPECT_TRUE(m_octree.fCameraInRegion);
    EXPECT_FALSE(m_octree.fLinksFound);
    EXPECT_EQ(Visible().size(), 27u);
}

TEST_F(RegionVisibilityTest, AutoRegionLinksApplyOutsidePreGeneratedRegions)
{
    // Cell (0,0,0)'s key links it to one record only.
    const UINT32 ulKey = (m_octree.ulAutoRegionMask << 24) + 0;
    m_octree.pRegionLinks->Insert(ulKey, HashValue(RecordOf(1, 0, 0)));
    m_octree.SetVisibilityCamera({50, 50, 50}, {1, 0, 0}, {0, 0, -1}, {0, 1, 0}, NARROW, NARROW,
                                 150.0f);
    m_octree.ComputeVisibility();
    EXPECT_FALSE(m_octree.fCameraInRegion);
    EXPECT_EQ(Visible(), (std::set<UINT32>{RecordOf(1, 0, 0)}));
}

// The distance test excludes equality: a reference point exactly 300 units away is out at a view
// distance of 300 and in at 300.5.
TEST_F(RegionVisibilityTest, PreRegionAtTheViewDistanceIsOutOfView)
{
    m_octree.pRegions[1] = BoxRegion({300, 0, 0}, {320, 20, 20}, 7);
    m_octree.pRegions[1].vReference = {300, 0, 0};
    for (float flDistance : {300.0f, 300.5f})
    {
        // The bits are cleared for each distance, so a result from one round cannot pass for the
        // other's.
        m_octree.pVisibleMeshes->ClearAll();
        m_octree.SetVisibilityCamera({0, 0, 0}, {1, 0, 0}, {0, 0, -1}, {0, 1, 0}, 1.5707964f,
                                     1.5707964f, flDistance);
        // The steps are called directly instead of through ComputeVisibility, so sub-mesh 7 can be
        // marked by the region alone. The frustum has to be built from the new camera before
        // regions are tested against it.
        m_octree.BuildFrustum();
        m_octree.FindVisiblePreRegions();
        EXPECT_EQ(m_octree.pVisibleMeshes->Test(7), flDistance > 300.0f) << flDistance;
    }
}

TEST_F(RegionVisibilityTest, PointsFindTheirCellRegionAndSubMesh)
{
    OctCell cell{};
    Vector3 fractions{};
    EXPECT_TRUE(m_octree.LocatePoint({125, 0, 399}, &cell, &fractions, false));
    // Cells are 50 units wide here: 125 / 50 is 2.5, so the cell is 2, and 399 / 50 is 7.98, so
    // the cell is 7.
    EXPECT_EQ(cell.x, 2);
    EXPECT_EQ(cell.z, 7);
    // Fractions are measured from the cell's centre in cell widths: 2.5 is the middle of cell 2
    // and gives 0, while y = 0 is the lower face and gives -0.5.
    EXPECT_FLOAT_EQ(fractions.x, 0.0f);
    EXPECT_FLOAT_EQ(fractions.y, -0.5f);

    m_octree.pRegionLinks->Insert(1, HashValue(5));
    m_octree.pLinkedMeshes->ClearAll();
    // A point just below the origin must round down to cell -1, since cutting off the fraction
    // would give 0 and place it inside. Points outside the cube are refused and mark no linked
    // meshes, even with links present for region 1.
    EXPECT_FALSE(m_octree.LocatePoint({-1, 250, 250}, &cell, nullptr, true));
    EXPECT_EQ(cell.x, -1) << "below the origin lowers the cell";
    EXPECT_EQ(m_octree.pLinkedMeshes->Recount(), 0u);
    EXPECT_FALSE(m_octree.LocatePoint({250, 401, 250}, nullptr, nullptr, true));
    EXPECT_EQ(m_octree.pLinkedMeshes->Recount(), 0u);

    // The point also lies in auto cell (2,2,2), so 42 shows that the region's sub-mesh goes first.
    // A point outside both kinds of region gives 0.
    m_octree.pRegions[1].ulSubMesh = 42;
    EXPECT_EQ(m_octree.SubMeshAtPoint({250, 250, 250}), 42u) << "the region first";
    EXPECT_EQ(m_octree.SubMeshAtPoint({50, 150, 350}), RecordOf(0, 1, 3));
    EXPECT_EQ(m_octree.SubMeshAtPoint({50, 150, 450}), 0u);
}

TEST_F(RegionVisibilityTest, PendingResetHidesEverythingFirst)
{
    // Clears the flag on a cell that this view does not reach, so it can end up hidden only
    // through the reset at the start of the first pass.
    m_world.psrMeshes[CellIndex(0, 0, 0)]->clearFlag(SR_NODE_HIDDEN);
    LookAlongX(150.0f);
    EXPECT_TRUE(m_octree.fVisibilityPending);
    m_octree.ComputeVisibility();
    EXPECT_FALSE(m_octree.fVisibilityPending);
    EXPECT_FALSE(Shown(0, 0, 0));
    EXPECT_EQ(m_octree.pSubMeshes[RecordOf(2, 2, 2) * OCT_SUBMESH_RECORD_WORDS + 1],
              CellIndex(2, 2, 2))
        << "each record learns its mesh node";
}

TEST_F(RegionVisibilityTest, MeshesNearAPointComeFromCellsAndRegions)
{
    // Give the nodes of two cells a model whose box is the cell.
    for (UINT32 x : {0u, 1u})
    {
        auto* pMesh = new srMeshModel(3, 1);
        // Three corners are enough for bounds that fill the cell: for x = 0 they span 0 to 100 on
        // all three axes.
        pMesh->getVertexLoc()[0] = {x * AUTO, 0, 0};
        pMesh->getVertexLoc()[1] = {x * AUTO + AUTO, AUTO, 0};
        pMesh->getVertexLoc()[2] = {x * AUTO, AUTO, AUTO};
        pMesh->calculateBounds();
        m_world.psrMeshes[CellIndex(x, 0, 0)]->setModel(pMesh);
    }
    LookAlongX(150.0f);
    // The search goes from records to nodes, and the records get their node numbers in this pass,
    // so it has to run first.
    m_octree.ComputeVisibility(); // the records learn their nodes
    std::vector<srNode*> near;
    EXPECT_EQ(m_octree.CollectMeshesInSphere(near, {50, 50, 50}, 10.0f, false, false), 1u);
    EXPECT_EQ(near.front(), m_world.psrMeshes[CellIndex(0, 0, 0)]);
    // Results are appended to the vector, so it is emptied between searches. The next centre lies
    // on the face shared by both cells and finds both meshes.
    near.clear();
    EXPECT_EQ(m_octree.CollectMeshesInSphere(near, {100, 50, 50}, 10.0f, false, false), 2u);
}
TEST_F(RegionVisibilityTest, PropsFollowTheirSubMeshAndTheUnattachedStayShown)
{
    LookAlongX(150.0f);
    m_octree.ComputeVisibility();
    EXPECT_EQ(m_propState[m_props[0]], 1);
    EXPECT_EQ(m_propState[m_props[1]], 1);
    m_octree.SetVisibilityCamera({50, 250, 250}, {-1, 0, 0}, {0, 0, 1}, {0, 1, 0}, NARROW, NARROW,
                                 150.0f);
    // The first pass also sets prop states; clearing the log leaves only the calls of the second
    // pass to be counted.
    m_fakes.log.Clear();
    m_octree.ComputeVisibility();
    EXPECT_EQ(m_propState[m_props[1]], 0) << "its sub-mesh left the view";
    EXPECT_EQ(m_propState[m_props[0]], 1);
    EXPECT_EQ(m_fakes.log.Count("Level.PropSetAnimState"), 1u) << "only the change is applied";
}

TEST_F(RegionVisibilityTest, PropsNearAPointJoinTheMeshes)
{
    auto* pPropNode = new dvModelInstance();
    pPropNode->addReference();
    auto* pMesh = new srMeshModel(3, 1);
    pMesh->getVertexLoc()[0] = {-5, 0, 0};
    pMesh->getVertexLoc()[1] = {5, 0, 0};
    pMesh->getVertexLoc()[2] = {0, 5, 0};
    pMesh->calculateBounds();
    pPropNode->setModel(pMesh);
    // The first prop has no node and must be passed over, so only the second can appear in the
    // result.
    m_fakes.level.onPropGetNode = [&](Prop* pProp) -> srNode*
    { return pProp == m_props[1] ? pPropNode : nullptr; };
    m_fakes.level.onPropGetPosition = [](Prop*, Vector3* p)
    {
        *p = Vector3{350, 250, 250};
        return true;
    };
    std::vector<srNode*> near;
    // The prop at x = 350 is 10 units from this centre, within the search radius. From 390 it is
    // 40 units away, more than the radius of 10 and the model's reach of about 5 together.
    m_octree.CollectMeshesInSphere(near, {360, 250, 250}, 10.0f, true, false);
    EXPECT_EQ(near, (std::vector<srNode*>{pPropNode}));
    near.clear();
    m_octree.CollectMeshesInSphere(near, {390, 250, 250}, 10.0f, true, false);
    EXPECT_TRUE(near.empty()) << "the prop's sphere is out of reach";
    pPropNode->release();
}
} // namespace
