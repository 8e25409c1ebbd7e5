// The classes of the engine's meshes, materials, animated textures and
// model instances: their class chains, the instance node of a mesh, and the
// copies of both instance classes.

#include <gtest/gtest.h>

#include "render/ModelInstances.h"
#include "render/dvMaterial.h"
#include "render/dvMeshModel.h"
#include "render/dvModelInstance.h"
#include "render/dvTextureAnim.h"
#include "sr/srCore.h"

namespace
{
// Walks from a class node up through its parents and returns one "name/id" entry for each, most
// derived first. The root node of srClass ends the walk and is left out; a null node gives an
// empty list.
std::vector<std::string> ChainNames(srClassNode* pNode)
{
    std::vector<std::string> names;
    for (; pNode && pNode != srClass::sGetClassNode(); pNode = pNode->getParent())
        names.push_back(pNode->getName() + std::string("/") + std::to_string(pNode->getID()));
    return names;
}

// Whole chains are compared, so a class added, lost or reordered between an engine class and its
// library base fails, as does a changed id. Ids appear in decimal: srModelInstance's 4352 is
// 0x1100, and the engine classes here start at 65536, which is 0x10000.
TEST(ModelInstanceClassTest, EngineClassesSitBelowTheirLibraryClasses)
{
    using V = std::vector<std::string>;
    EXPECT_EQ(ChainNames(dvModelInstance2D::sGetClassNode()),
              (V{"dvModelInstance2D/65541", "srModelInstance/4352", "srNode/4096"}));
    EXPECT_EQ(ChainNames(dvModelInstance::sGetClassNode()),
              (V{"dvModelInstance/65540", "srModelInstance/4352", "srNode/4096"}));
    EXPECT_EQ(ChainNames(dvMaterial::sGetClassNode()),
              (V{"dvMaterial/65538", "srMaterial/8720", "srMaterialIFace/8704"}));
    EXPECT_EQ(ChainNames(dvTextureAnim::sGetClassNode()),
              (V{"dvTextureAnim/65536", "srTexture/8464", "srTextureIFace/8448"}));
    EXPECT_EQ(ChainNames(dvMeshModel::sGetClassNode()),
              (V{"dvMeshModel/65539", "srMeshModel/8208", "srModel/8192"}));
}

class ModelInstanceMakingTest : public ::testing::Test
{
  protected:
    void SetUp() override { srInit(); }
    void TearDown() override
    {
        // The pool is drained while the library is still up; after srExit() it would be too late
        // to release what it holds.
        srClass::drainAutoReleasePool();
        srExit();
    }
};

TEST_F(ModelInstanceMakingTest, AMeshGetsANamedInstanceAndChainsLinkBothWays)
{
    dvMeshModel* pHead = ConstructMeshObject(2, 4);
    dvMeshModel* pNext = ConstructMeshObject(1, 3);
    ASSERT_NE(pHead, nullptr);
    ASSERT_NE(pNext, nullptr);
    EXPECT_EQ(pHead->getPolygonCount(), 2);
    EXPECT_EQ(pHead->getVertexCount(), 4);
    // One call must set both directions, which the next two checks read from either end.
    LinkMeshModels(pHead, pNext);
    EXPECT_EQ(pHead->GetNext(), pNext);
    EXPECT_EQ(pNext->GetPrevious(), pHead);
    dvModelInstance* pNode = DV_CreateInstance(pHead);
    ASSERT_NE(pNode, nullptr);
    // The test takes its own reference so that the node stays valid through the checks, and
    // release() at the end gives it back.
    pNode->addReference();
    EXPECT_STREQ(pNode->getName(), "DV_CreateInstance");
    EXPECT_EQ(pNode->GetMeshModel(), pHead);
    EXPECT_EQ(pHead->getReferenceCount(), 1) << "the instance holds the mesh";
    pNode->release();
}

TEST_F(ModelInstanceMakingTest, CopiesAreNewInstancesOfTheSameClassWithTheSourceSettings)
{
    dvModelInstance* pSource = ConstructModelInstance(nullptr);
    pSource->addReference();
    pSource->SetInstanceFlags(DV_INSTANCE_NOT_PICKABLE);
    pSource->SetMultiMeshIndex(7);
    pSource->setLocation(1, 2, 3);
    srClass* pCopy = pSource->vCopy();
    ASSERT_NE(pCopy, nullptr);
    pCopy->addReference();
    // vCopy() returns the base type, so the class id is asserted before the static_cast; a copy of
    // the wrong class stops the test instead of being read as something else.
    ASSERT_EQ(pCopy->vGetClassID(), DV_CLASS_MODEL_INSTANCE);
    auto* pInstance = static_cast<dvModelInstance*>(pCopy);
    EXPECT_NE(pInstance, pSource);
    EXPECT_EQ(pInstance->GetInstanceFlags(), DV_INSTANCE_NOT_PICKABLE);
    EXPECT_EQ(pInstance->GetMultiMeshIndex(), 7);
    EXPECT_EQ(pInstance->getLocation().z, 3.0);
    dvModelInstance* pOther = ConstructModelInstance(nullptr);
    pOther->addReference();
    // Unlike vCopy(), this writes the settings onto an instance that already exists.
    CopyModelInstance(pOther, pSource);
    EXPECT_EQ(pOther->GetMultiMeshIndex(), 7);
    pOther->release();
    pCopy->release();
    pSource->release();

    dvModelInstance2D* pFlat = ConstructModelInstance2D(nullptr);
    pFlat->addReference();
    pFlat->SetGlow(true);
    // Width 40 and the glow switch are settings of the 2D class, so they show that its copy goes
    // beyond what the two instance classes share.
    pFlat->m_usWidth = 40;
    srClass* pFlatCopy = pFlat->vCopy();
    ASSERT_NE(pFlatCopy, nullptr);
    pFlatCopy->addReference();
    ASSERT_EQ(pFlatCopy->vGetClassID(), DV_CLASS_MODEL_INSTANCE_2D);
    EXPECT_TRUE(static_cast<dvModelInstance2D*>(pFlatCopy)->IsGlowOn());
    EXPECT_EQ(static_cast<dvModelInstance2D*>(pFlatCopy)->m_usWidth, 40);
    // vInstance() makes a new object of the class without the source's settings: the source glows,
    // yet the fresh one has neither glow nor glow material.
    srClass* pFresh = pFlat->vInstance();
    pFresh->addReference();
    EXPECT_FALSE(static_cast<dvModelInstance2D*>(pFresh)->IsGlowOn());
    EXPECT_EQ(static_cast<dvModelInstance2D*>(pFresh)->GetGlowMaterial(), nullptr);
    pFresh->release();
    pFlatCopy->release();
    pFlat->release();
}
} // namespace
