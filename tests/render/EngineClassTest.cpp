/*
 * Checks how engine classes register with the library's class registry and how their instances are
 * created, found and destroyed. A class node holds an identifier, a name, an abstract flag and a
 * link to its parent; the tests walk those links and compare them with lookups in srRegistry and
 * in the static table of engine classes. Registry and heap outlive a single test, so instances
 * made with new are given back with release.
 */
#include <gtest/gtest.h>

#include "render/dvClassIds.h"
#include "render/dvSurface2D.h"
#include "render/dvTextureFile.h"
#include "sr/srClass.h"
#include "sr/srColorSurface.h"
#include "sr/srHeap.h"

namespace
{
struct ChainLink
{
    UINT32 uiID;
    const char* zName;
    bool fAbstract;
};

// Walks upwards through getParent, so the list runs from the class itself to the last one below
// srClass, and the root is left out. A null node stops the walk at once, since the next lines read
// through it.
void ExpectChain(srClassNode* node, std::initializer_list<ChainLink> chain)
{
    for (const ChainLink& link : chain)
    {
        ASSERT_NE(node, nullptr) << "chain ends before " << link.zName;
        EXPECT_EQ(node->getID(), link.uiID) << link.zName;
        EXPECT_STREQ(node->getName(), link.zName);
        EXPECT_EQ(node->isAbstract(), link.fAbstract) << link.zName;
        node = node->getParent();
    }
    EXPECT_EQ(node, srClass::sGetClassNode()) << "the chain ends at the root";
}

TEST(EngineClassTest, TextureClassesRegisterTheirChainsWithTheirIdentifiers)
{
    ExpectChain(dvTextureFile::sGetClassNode(), {{0x10001, "dvTextureFile", false},
                                                 {0x2110, "srTexture", false},
                                                 {0x2100, "srTextureIFace", true}});
    ExpectChain(dvTexture2D::sGetClassNode(), {{0x1000F, "dvTexture2D", false},
                                               {0x2110, "srTexture", false},
                                               {0x2100, "srTextureIFace", true}});
    ExpectChain(dvSurface2D::sGetClassNode(),
                {{0x1000E, "dvSurface2D", false}, {0x1000, "srNode", true}});
    EXPECT_EQ(dvTextureFile::sGetClassNode(), srRegistry::findClassNode(0x10001))
        << "a second request gives the same node";
    EXPECT_EQ(srRegistry::findClassNode("dvSurface2D"), dvSurface2D::sGetClassNode());
}

TEST(EngineClassTest, TheClassTableMatchesTheClassesAndLeavesTwoIdentifiersUnused)
{
    EXPECT_EQ(FindEngineClassInfo(0x1000A), nullptr);
    EXPECT_EQ(FindEngineClassInfo(0x1000C), nullptr);
    EXPECT_EQ(std::size(DV_CLASS_TABLE), 15u);
    for (const dvClassInfo& info : DV_CLASS_TABLE)
    {
        EXPECT_GE(info.uiID, DV_CLASS_FIRST) << info.zName;
        // Comparing addresses rather than contents also catches a duplicate identifier, because
        // one lookup cannot return both entries.
        EXPECT_EQ(FindEngineClassInfo(info.uiID), &info);
    }
    const dvClassInfo* file = FindEngineClassInfo(DV_CLASS_TEXTURE_FILE);
    ASSERT_NE(file, nullptr);
    EXPECT_STREQ(file->zName, dvTextureFile::sGetClassName());
    EXPECT_EQ(file->uiBaseID, srTexture::CLASS_ID);
    EXPECT_TRUE(FindEngineClassInfo(DV_CLASS_TRIGGER)->fAbstract);
    EXPECT_TRUE(FindEngineClassInfo(DV_CLASS_SCRIPT)->fAbstract);
}

TEST(EngineClassTest, InstancesAreFoundByNameUntilTheyAreDestroyed)
{
    dvTextureFile* texture = new dvTextureFile("Data\\Wall.tga", false);
    // This is the one reference the test takes, so the release below destroys the texture and its
    // name leaves the registry.
    texture->addReference();
    EXPECT_EQ(srRegistry::find(dvTextureFile::sGetClassNode(), "Data\\Wall.tga"), texture);
    EXPECT_EQ(srRegistry::find(srTexture::sGetClassNode(), "Data\\Wall.tga"), texture)
        << "found under the library base too";
    EXPECT_TRUE(texture->isKindOf(srTexture::CLASS_ID));
    EXPECT_EQ(texture->vGetClassID(), DV_CLASS_TEXTURE_FILE);
    EXPECT_STREQ(texture->vGetClassName(), "dvTextureFile");
    texture->release();
    EXPECT_EQ(srRegistry::find(dvTextureFile::sGetClassNode(), "Data\\Wall.tga"), nullptr);
}

TEST(EngineClassTest, EngineObjectsLiveOnTheLibraryHeap)
{
    size_t before = srHeap::getBlockCount();
    dvTextureFile* texture = new dvTextureFile();
    EXPECT_GT(srHeap::getBlockCount(), before);
    texture->release(); // nobody held it: destroyed at once
    EXPECT_EQ(srHeap::getBlockCount(), before);
}

TEST(EngineClassTest, AFailedHeapAllocationGivesNoInstance)
{
    dvTextureFile texture;
    // Set only after the texture itself is built, so that the failure falls inside vInstance, and
    // put back to 0 before the check so that later allocations are not affected.
    srHeap::setFailAfter(1);
    srClass* made = texture.vInstance();
    srHeap::setFailAfter(0);
    EXPECT_EQ(made, nullptr);
}
} // namespace
