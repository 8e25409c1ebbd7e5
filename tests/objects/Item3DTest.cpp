// 3D item models: the .itm file read into an item object whose mesh is
// shared by name, the refusals of bad files and names, and the per-update
// spin, glow and highlight; through the shipped services the world items'
// calls place and show the model under the world's dynamic scene.

#include <gtest/gtest.h>

#include <cmath>
#include <stdexcept>
#include <string>
#include <vector>

#include "fixtures/Fixtures.h"
#include "fixtures/MeshWriter.h"
#include "fixtures/ServiceFakes.h"
#include "objects/GrObject.h"
#include "objects/Item3D.h"
#include "platform/Clock.h"
#include "platform/Fatal.h"
#include "platform/FileManager.h"
#include "platform/Input.h"
#include "platform/Library.h"
#include "render/3dapi.h"
#include "render/dvMeshModel.h"
#include "render/dvModelInstance.h"
#include "services/ObjectServices.h"
#include "services/ServiceRegistry.h"
#include "sr/srAssert.h"
#include "sr/srCore.h"
#include "sr/srNode.h"
#include "wiring/Wiring.h"

namespace
{
// Carries the text of a failed assertion or a fatal error out of the code under test. Both
// handlers throw it, so the failing call is left at once and the test can compare the text.
struct Thrown : std::runtime_error
{
    using std::runtime_error::runtime_error;
};

// Keeps the expression and drops the message, so tests compare with the source text of the
// condition, such as "fSuccess && psrMesh".
void ThrowAssertion(const char* zExpression, const char*, int, const char*)
{
    throw Thrown(zExpression);
}

void ThrowFatal(const char* zText)
{
    throw Thrown(zText);
}

// A box of the given size in metres, from the floor up.
fixtures::MeshSpec BoxMesh(float flWidth, float flHeight)
{
    fixtures::MeshSpec mesh;
    // Three corners are enough to stretch the bounds: x and z run from 0 to the width, y from 0 to
    // the height. BoxMesh(1, 2) becomes 500 by 1000 by 500 game units.
    mesh.vertices = {{0, 0, 0}, {flWidth, 0, 0}, {0, flHeight, flWidth}};
    fixtures::MeshFaceSpec face;
    face.vertices = {0, 1, 2};
    mesh.faces = {face};
    mesh.materials = {fixtures::MeshMaterialSpec{}};
    return mesh;
}

// An item file is one version byte followed by one mesh record. The version is a parameter so that
// a test can write one the loader refuses.
std::vector<UINT8> ItemFile(const fixtures::MeshSpec& mesh, UINT8 ubVersion = ITEM_FILE_VERSION)
{
    std::vector<UINT8> bytes = {ubVersion};
    const std::vector<UINT8> record = fixtures::WriteMeshRecord(mesh);
    bytes.insert(bytes.end(), record.begin(), record.end());
    return bytes;
}

class Item3DTest : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        srInit();
        ShutdownFileDatabase();
        SetGameDirectory(m_dir.Path().c_str());
        m_previousAssert = srAssertGetFunc();
        srAssertSetFunc(ThrowAssertion);
        m_previousFatal = SetFatalErrorHandler(ThrowFatal);
        // Holding Ctrl stops items from spinning. The flag is global, so each test starts with it
        // released.
        fCtrlDown = false;
    }
    void TearDown() override
    {
        // Items go first, while the sr library they use is still running and the throwing handlers
        // are still in place.
        for (Item* pItem : m_items)
            delete pItem;
        SetFatalErrorHandler(m_previousFatal);
        srAssertSetFunc(m_previousAssert);
        SetGameDirectory(nullptr);
        srExit();
    }
    void Write(const std::string& name, const std::vector<UINT8>& bytes)
    {
        m_dir.WriteFile("Data/Items3D/" + name + ".itm", bytes);
    }
    // Keeps the item for deletion in TearDown, so a test must not delete it. A failed load is
    // noted but does not stop the test: the result is then null unless the loader set it.
    Item* Load(const char* zName, bool fFresh = false)
    {
        Item* pItem = nullptr;
        EXPECT_TRUE(LoadItemRep(&m_iWorld, zName, &pItem, fFresh)) << zName;
        if (pItem != nullptr)
            m_items.push_back(pItem);
        return pItem;
    }

    fixtures::TempDir m_dir;
    // Time starts at 5000 and moves on when a test advances it.
    fixtures::FakeClock m_clock{5000};
    int m_iWorld = 0;
    std::vector<Item*> m_items;
    srAssertFunc m_previousAssert = nullptr;
    FatalErrorHandler m_previousFatal = nullptr;
};

TEST_F(Item3DTest, AModelLoadsAsALoadedItemWithItsBox)
{
    Write("Sword", ItemFile(BoxMesh(1.0f, 2.0f)));
    Item* pItem = Load("Sword");
    ASSERT_NE(pItem, nullptr);
    EXPECT_EQ(pItem->ubKind, GROBJECT_KIND_ITEM);
    EXPECT_GE(pItem->iId, 0);
    ItemRep* pRep = pItem->m_pRep;
    ASSERT_NE(pRep->m_psrMesh, nullptr);
    EXPECT_STREQ(pRep->m_psrMesh->getName(), ITEM_NODE_NAME);
    // An exact comparison: a new item neither spins nor glows, and its glow is set to rise first.
    EXPECT_EQ(pRep->uiFlags, ITEM_FLAG_LOADED | ITEM_FLAG_GLOW_RISING);
    EXPECT_EQ(pRep->m_psrMesh->getIlluminationValue(), 4);
    // Metres become game units.
    EXPECT_NEAR(pRep->vBoxMax.y - pRep->vBoxMin.y, 1000.0f, 0.01f);
    EXPECT_NEAR(pRep->vBoxMax.x - pRep->vBoxMin.x, 500.0f, 0.01f);
    // Half the diagonal of the box: the square root of 500² + 1000² + 500² is about 1224.7, so the
    // radius is about 612.4.
    EXPECT_NEAR(pRep->flRadius, std::sqrt(500.0f * 500 * 2 + 1000.0f * 1000) / 2, 0.05f);
    // The starting level is checked as a range, from 0 up to but not including 1, so no test may
    // count on a particular value; the glow test sets its own.
    EXPECT_GE(pRep->flGlowLevel, 0.0f);
    EXPECT_LT(pRep->flGlowLevel, 1.0f);
}

TEST_F(Item3DTest, TheSameNameSharesOneMeshUnlessFresh)
{
    Write("Shield", ItemFile(BoxMesh(1.0f, 1.0f)));
    Item* pFirst = Load("Shield");
    Item* pSecond = Load("Shield");
    Item* pFresh = Load("Shield", true);
    ASSERT_TRUE(pFirst && pSecond && pFresh);
    // Each item has a mesh instance of its own, while the model behind it is shared by name.
    // Asking for a fresh load gives a separate model even though the name is already known.
    dvMeshModel* pModel = pFirst->m_pRep->m_psrMesh->GetMeshModel();
    EXPECT_NE(pFirst->m_pRep->m_psrMesh, pSecond->m_pRep->m_psrMesh);
    EXPECT_EQ(pSecond->m_pRep->m_psrMesh->GetMeshModel(), pModel);
    EXPECT_NE(pFresh->m_pRep->m_psrMesh->GetMeshModel(), pModel);
    EXPECT_NE(pFirst->iId, pSecond->iId);
}

TEST_F(Item3DTest, BadFilesAndNamesAreRefused)
{
    // Version 1 in place of the expected one; the empty file below has not even a version byte.
    Write("Old", ItemFile(BoxMesh(1.0f, 1.0f), 1));
    Write("Empty", {});
    Item* pItem = nullptr;
    EXPECT_FALSE(LoadItemRep(&m_iWorld, "Old", &pItem, false));
    EXPECT_FALSE(LoadItemRep(&m_iWorld, "Empty", &pItem, false));
    // A parent path, a subfolder, an empty name and a drive prefix. These must return false
    // quietly: a throw from a handler would end the test here.
    for (const char* zName : {"..\\Items3D\\Old", "Bitmaps/Old", "", "C:Old"})
        EXPECT_FALSE(LoadItemRep(&m_iWorld, zName, &pItem, false)) << zName;
    EXPECT_EQ(pItem, nullptr);
    try
    {
        // A well-formed name without a file is treated differently from a refused one: it reaches
        // the fatal handler, which throws, so the line below runs only if the call returned.
        LoadItemRep(&m_iWorld, "Missing", &pItem, false);
        ADD_FAILURE() << "a missing model must be fatal";
    }
    catch (const Thrown& e)
    {
        EXPECT_STREQ(e.what(), "Couldn't load Data\\Items3D\\Missing.itm");
    }
}

TEST_F(Item3DTest, AMeshThatCannotBeReadFailsTheAssertionAndLeavesNoItem)
{
    std::vector<UINT8> cut = ItemFile(BoxMesh(1.0f, 1.0f));
    // Keeps the version byte and 19 bytes of the mesh record, so the version is accepted and the
    // mesh is what fails.
    cut.resize(20);
    Write("Cut", cut);
    Item* pItem = nullptr;
    try
    {
        LoadItemRep(&m_iWorld, "Cut", &pItem, false);
        ADD_FAILURE() << "expected the assertion";
    }
    catch (const Thrown& e)
    {
        EXPECT_STREQ(e.what(), "fSuccess && psrMesh");
    }
    // The exception left the loader half way, and the caller's pointer must still be untouched.
    EXPECT_EQ(pItem, nullptr);
}

TEST_F(Item3DTest, GlowRisesToFullThenFallsAndHighlightsInTheFlaggedColour)
{
    Write("Gem", ItemFile(BoxMesh(1.0f, 1.0f)));
    ItemRep* pRep = Load("Gem")->m_pRep;
    ItemSetRepFlags(pRep, ITEM_FLAG_GLOWING | ITEM_FLAG_MAGENTA | ITEM_FLAG_CYAN, true);
    // One step is 0.05, so a single update brings 0.95 to full and turns the direction to falling.
    pRep->flGlowLevel = 0.95f;
    ItemUpdate(pRep);
    EXPECT_FLOAT_EQ(pRep->flGlowLevel, 1.0f);
    EXPECT_EQ(pRep->uiFlags & ITEM_FLAG_GLOW_RISING, 0u);
    // Cyan wins over magenta.
    EXPECT_FLOAT_EQ(pRep->aflHighlight[0], 0.0f);
    EXPECT_FLOAT_EQ(pRep->aflHighlight[1], 0.0f);
    EXPECT_FLOAT_EQ(pRep->aflHighlight[2], 1.0f);
    EXPECT_FLOAT_EQ(pRep->aflHighlight[3], 1.0f);
    // Fifteen steps down from 1.0 make 1.0 - 15 * 0.05 = 0.25. There the glow turns again, and the
    // next update gives 0.30.
    for (int i = 0; i < 15; ++i)
        ItemUpdate(pRep);
    EXPECT_NEAR(pRep->flGlowLevel, 0.25f, 1e-5f);
    EXPECT_NE(pRep->uiFlags & ITEM_FLAG_GLOW_RISING, 0u);
    ItemUpdate(pRep);
    EXPECT_NEAR(pRep->flGlowLevel, 0.30f, 1e-5f);

    // With the cyan flag gone the magenta one takes effect: the second component is full and the
    // third is 0.
    ItemSetRepFlags(pRep, ITEM_FLAG_CYAN, false);
    ItemSetHighlight(pRep, true);
    EXPECT_FLOAT_EQ(pRep->aflHighlight[1], 1.0f);
    EXPECT_FLOAT_EQ(pRep->aflHighlight[2], 0.0f);
    ItemSetHighlight(pRep, false);
    for (float f : pRep->aflHighlight)
        EXPECT_EQ(f, 0.0f);
}

TEST_F(Item3DTest, SpinTurnsASixteenthOfHalfATurnPerUpdateUnlessCtrlIsHeld)
{
    Write("Ring", ItemFile(BoxMesh(1.0f, 1.0f)));
    ItemRep* pRep = Load("Ring")->m_pRep;
    // Sets a known starting direction for the quarter turn measured below.
    ItemSetFacing(pRep, 0.0f);
    ItemSetRepFlags(pRep, ITEM_FLAG_SPINNING, true);
    for (int i = 0; i < 8; ++i)
        ItemUpdate(pRep);
    // Eight steps of -pi/16: a quarter turn the other way, +x now faces -z...
    Vector3 x(1, 0, 0), turned;
    pRep->mOrientation.Transform(turned, x);
    EXPECT_NEAR(turned.x, 0.0f, 1e-5f);
    // The size alone is checked, so either direction of the turn would pass.
    EXPECT_NEAR(std::fabs(turned.z), 1.0f, 1e-5f);
    fCtrlDown = true;
    // A copy, not a reference: the update would otherwise change both sides of the comparison. The
    // match is exact, since a held item must not be turned at all.
    const Matrix3 held = pRep->mOrientation;
    ItemUpdate(pRep);
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            EXPECT_EQ(pRep->mOrientation.m[r][c], held.m[r][c]);
    fCtrlDown = false;
    // The node carries the orientation.
    const srMatrix3T<double>& node = pRep->m_psrMesh->getRotation();
    EXPECT_NEAR(node.m[0][0], pRep->mOrientation.m[0][0], 1e-6);
}

TEST_F(Item3DTest, TopAndWorldBoundsFollowThePosition)
{
    // Two units high: 2/500 metres.
    Write("Coin", ItemFile(BoxMesh(0.004f, 0.004f)));
    ItemRep* pRep = Load("Coin")->m_pRep;
    ItemSetPosition(pRep, Vector3(100, 50, -20));
    const Vector3 top = ItemGetTopPosition(pRep);
    // The top position is at y 51.32, below the upper edge of the box, which the world bounds put
    // at 50 + 2 = 52.
    EXPECT_NEAR(top.y - 50.0f, 1.32f, 1e-3f);
    Vector3 lo, hi;
    ASSERT_TRUE(ItemGetWorldBounds(pRep, &lo, &hi));
    EXPECT_NEAR(lo.x, 100.0f, 1e-3f);
    EXPECT_NEAR(hi.y, 52.0f, 1e-3f);
    // A null item is answered with false, so callers need not test for it first.
    EXPECT_FALSE(ItemGetWorldBounds(nullptr, &lo, &hi));
}

TEST_F(Item3DTest, TheGlowTimerRunsTenSeconds)
{
    Write("Key", ItemFile(BoxMesh(1.0f, 1.0f)));
    ItemRep* pRep = Load("Key")->m_pRep;
    // Timers see the clock as of the last ClockTimerProc call. It is called before the start to
    // take in the present time, and again after each advance.
    ClockTimerProc();
    ItemStartTimer(pRep);
    EXPECT_TRUE(ItemTimerRunning(pRep));
    m_clock.Advance(9990);
    ClockTimerProc();
    EXPECT_TRUE(ItemTimerRunning(pRep));
    // 9990 + 20 is 10010 ms, just past the ten seconds; the check before it was 10 ms short of
    // them.
    m_clock.Advance(20);
    ClockTimerProc();
    EXPECT_FALSE(ItemTimerRunning(pRep));
}

TEST_F(Item3DTest, TheShippedServicesPlaceAndShowTheWorldItemsModel)
{
    Write("AXE", ItemFile(BoxMesh(1.0f, 1.0f)));
    WireSubsystems();
    World world;
    srNode dynamic;
    // The node lives on the stack. This extra reference keeps the count from reaching zero when
    // children come and go, which would delete it.
    dynamic.addReference();
    world.pDynamicScene = &dynamic;
    SetWorld(&world);
    ObjectServices& objects = GetObjectServices();
    ItemRep* pRep = nullptr;
    // As the world items name it: the path with its extension in any case.
    ASSERT_TRUE(objects.LoadItemRep("Data\\Items3D\\AXE.ITM", &pRep));
    ASSERT_NE(pRep, nullptr);
    const float position[3] = {1500, 0, 2500};
    objects.ItemSetPosition(pRep, position);
    objects.ItemRepSetRotation(pRep, 90);
    objects.ItemAddToWorld(pRep);
    // The service hands the node out without its type, so it has to be cast back before use.
    auto* pNode = static_cast<srNode*>(objects.ItemRepGetNode(pRep));
    EXPECT_EQ(pNode->getParent(), &dynamic);
    EXPECT_FALSE(pNode->isFlagSet(SR_NODE_HIDDEN));
    EXPECT_DOUBLE_EQ(pNode->getLocation().x, 1500.0);
    EXPECT_DOUBLE_EQ(pNode->getLocation().z, 2500.0);
    float back[3];
    objects.ItemGetPosition(pRep, back);
    EXPECT_EQ(back[0], 1500.0f);
    objects.ItemSetRepFlags(pRep, ITEM_FLAG_SPINNING, true);
    EXPECT_EQ(objects.ItemGetRepFlags(pRep) & ITEM_FLAG_SPINNING, ITEM_FLAG_SPINNING);
    EXPECT_TRUE(objects.ItemFireTrigger(pRep)) << "no trigger: the pickup goes on";
    // Taking the item out of the world detaches and hides its node but leaves the item alive;
    // DestroyItemRep is a separate step.
    objects.ItemRemoveFromWorld(pRep);
    EXPECT_EQ(pNode->getParent(), nullptr);
    EXPECT_TRUE(pNode->isFlagSet(SR_NODE_HIDDEN));
    // This item was not loaded through Load, so TearDown does not know of it and it must be
    // destroyed here.
    objects.DestroyItemRep(pRep);
    // The world is a local variable, so the global pointer has to be cleared before the test
    // returns.
    SetWorld(nullptr);
    UnwireSubsystems();
}

TEST_F(Item3DTest, TheTriggerOfAnItemRefusesTheTakingWhenItDidNotFireOrItsConditionFailed)
{
    Write("AXE", ItemFile(BoxMesh(1.0f, 1.0f)));
    Item* pItem = Load("AXE");
    ASSERT_NE(pItem, nullptr);
    // The trigger is the level runtime's: here only its address is handed on.
    alignas(8) char trigger[8] = {};
    pItem->pTrigger = reinterpret_cast<Trigger*>(trigger);
    fixtures::ServiceFakes fakes;
    INT32 iFired = 0, iArgument = 0, iStateAfter = 0;
    fakes.level.onTriggerFire = [&](Trigger* pTrigger, INT32 iArg)
    {
        EXPECT_EQ(pTrigger, pItem->pTrigger);
        ++iFired;
        iArgument = iArg;
    };
    // Captures iStateAfter by reference, so each case below can set what the trigger reports after
    // firing.
    fakes.level.onTriggerState = [&](Trigger*) { return iStateAfter; };
    struct Case
    {
        INT32 iActionState; // what the firing left: 1 idle, 2 to 4 actions A to C
        bool fTaken;
    };
    // The item is taken when the firing left action A or B (2 or 3). Idle (1) means that nothing
    // fired, and action C (4) refuses it as well.
    for (const Case& c : {Case{1, false}, Case{2, true}, Case{3, true}, Case{4, false}})
    {
        SCOPED_TRACE(c.iActionState);
        iStateAfter = c.iActionState;
        EXPECT_EQ(ItemFireTrigger(pItem->m_pRep), c.fTaken);
    }
    // Fired once for each of the four cases, the refused ones included.
    EXPECT_EQ(iFired, 4);
    EXPECT_EQ(iArgument, -1) << "fired for any action";
    EXPECT_FALSE(ItemFireTrigger(nullptr));
    // The item lives until TearDown, but the buffer ends with this test, so the pointer must not
    // stay behind.
    pItem->pTrigger = nullptr;
}
} // namespace

namespace
{
TEST_F(Item3DTest, AMissingBitmapIsFatalAndNamesTheBitmapFolder)
{
    fixtures::MeshSpec mesh = BoxMesh(1.0f, 1.0f);
    fixtures::MeshMaterialSpec textured;
    textured.textures[0] = "Nowhere.tga";
    mesh.materials.push_back(textured);
    // The box already has material 0. The textured one is added as number 1, and the face must
    // point at it for the bitmap to be used.
    mesh.faces[0].uiMaterial = 1;
    Write("Bare", ItemFile(mesh));
    Item* pItem = nullptr;
    try
    {
        LoadItemRep(&m_iWorld, "Bare", &pItem, false);
        ADD_FAILURE() << "a missing bitmap must be fatal";
    }
    catch (const Thrown& e)
    {
        // Looks for the folder and the bare name within the text, so the wording around them and
        // the file's extension may vary.
        EXPECT_NE(std::string(e.what()).find("Data\\Items3D\\Bitmaps\\Nowhere"), std::string::npos)
            << e.what();
    }
    EXPECT_EQ(pItem, nullptr);
}
} // namespace
