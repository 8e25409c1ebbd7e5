// Where the scene classes meet the device: a model instance's own process
// step, mesh models that draw their record their own way, texture-coordinate
// indexes out of range, destroyed textures leaving the cache, and windows
// resized between frames.

#include "GERDFixture.h"
#include "sr/srGLBackend.h"

#include <SDL.h>

using namespace gerd;

namespace
{
class GERDSeams : public DeviceFixture
{
  protected:
    // Each listed node's own process step, without srScene::render.
    void processDirectly()
    {
        // Sets up the same frame as renderOrtho, but also gives the view matrix, as neither
        // srScene::render nor a camera is there to do it.
        m_pDevice->beginFrame();
        m_pDevice->setViewPort(0, 0, WIDTH, HEIGHT);
        m_pDevice->setScissor(0, 0, WIDTH, HEIGHT);
        m_pDevice->clear(true, true);
        m_pDevice->setOrthographic(0, 1, 0, 1, -10, 10);
        m_pDevice->setViewMatrix(srMatrix4::identity());
        m_pDevice->setMatrixMode(SR_MATRIX_MODELVIEW);
        m_pDevice->loadIdentity();
        srTraverseInfo info;
        // Fills the list with the scene's nodes in traversal order; the loop then runs each node's
        // process step without any sorting or culling by the scene.
        m_pScene->collect(info, nullptr);
        srProcessInfo process;
        process.pDevice = m_pDevice;
        for (INT32 i = 0; i < info.iCount; ++i)
            info.pEntries[i].pNode->process(process, 0);
        m_pDevice->endFrame();
    }

    // A frame over the whole output at whatever size the device has.
    void renderWholeOutput()
    {
        // Unlike renderOrtho it sets no viewport or scissor, so the picture fills the output only
        // if beginFrame has fitted them to the current size.
        m_pDevice->beginFrame();
        m_pDevice->clear(true, true);
        m_pDevice->setOrthographic(0, 1, 0, 1, -10, 10);
        m_pDevice->setMatrixMode(SR_MATRIX_MODELVIEW);
        m_pDevice->loadIdentity();
        m_pScene->render(m_pDevice, nullptr);
        m_pDevice->endFrame();
    }
};

::testing::AssertionResult HasColour(const Rgb& seen, int r, int g, int b, int tolerance = 8)
{
    if (std::abs(seen.r - r) <= tolerance && std::abs(seen.g - g) <= tolerance &&
        std::abs(seen.b - b) <= tolerance)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure()
           << "pixel is (" << seen.r << ", " << seen.g << ", " << seen.b << "), expected (" << r
           << ", " << g << ", " << b << ")";
}

// A model instance of a class of the caller's own that keeps the library's process step.
class TaggedInstance : public srClassSupport<TaggedInstance, srModelInstance, 0x7F010>
{
  public:
    static const char* sGetClassName() { return "TaggedInstance"; }
    using srClassSupport::srClassSupport;
};

// A mesh model that counts its draws and then draws as the library does.
class CountingMesh : public srClassSupport<CountingMesh, srMeshModel, 0x7F011>
{
  public:
    static const char* sGetClassName() { return "CountingMesh"; }
    // Counts before it decides whether to draw, so a call is recorded even when fDraw is off and
    // nothing appears.
    void renderTriMesh(srGERD* device, srTriMesh& record) override
    {
        ++iCalls;
        if (fDraw)
            srMeshModel::renderTriMesh(device, record);
    }
    int iCalls = 0;
    bool fDraw = true;
};
} // namespace

TEST_P(GERDSeams, AModelInstanceDrawsThroughItsOwnProcessStep)
{
    m_pDevice->setClearColor(0, 0, 0, 1);
    // Covers the left half only, so the right half shows that the instance's own location was
    // applied.
    quad(m_pScene, 0.25, 0.5, 0, 0.5f, 1.0f, colourMaterial(1, 0, 0));
    processDirectly();
    EXPECT_TRUE(HasColour(pixel(WIDTH / 4, HEIGHT / 2), 255, 0, 0));
    EXPECT_TRUE(HasColour(pixel(3 * WIDTH / 4, HEIGHT / 2), 0, 0, 0));
}

TEST_P(GERDSeams, ADerivedModelInstanceIsDrawnByTheScene)
{
    m_pDevice->setClearColor(0, 0, 0, 1);
    srModelInstance* plain = quad(m_pScene, 0.5, 0.5, 0, 1.0f, 1.0f, colourMaterial(0, 1, 0));
    auto* tagged = new TaggedInstance(m_pScene);
    tagged->setModel(plain->getModel());
    tagged->setLocation(0.75, 0.5, 0);
    // Half the width around x 0.75 gives 0.5..1, the right half. The plain instance shares the
    // mesh but is hidden, so green there can only come from the derived one.
    tagged->setScale(0.5, 1.0, 1.0);
    plain->setFlag(SR_NODE_HIDDEN);
    renderOrtho();
    EXPECT_TRUE(HasColour(pixel(3 * WIDTH / 4, HEIGHT / 2), 0, 255, 0));
    EXPECT_TRUE(HasColour(pixel(WIDTH / 4, HEIGHT / 2), 0, 0, 0)) << "the plain one is hidden";
}

TEST_P(GERDSeams, ADerivedMeshModelDrawsItsRecordItsOwnWay)
{
    m_pDevice->setClearColor(0, 0, 0, 1);
    srModelInstance* instance = quad(m_pScene, 0.5, 0.5, 0, 1.0f, 1.0f, colourMaterial(1, 0, 0));
    auto* mesh = new CountingMesh;
    mesh->addReference();
    *static_cast<srMeshModel*>(mesh) = *static_cast<srMeshModel*>(instance->getModel());
    instance->setModel(mesh);
    // From here the instance's reference alone keeps the mesh alive, and the counter is read
    // through the bare pointer, so the instance must not be given another model before the last
    // check.
    mesh->release();

    renderOrtho();
    EXPECT_EQ(mesh->iCalls, 1);
    EXPECT_TRUE(HasColour(pixel(WIDTH / 2, HEIGHT / 2), 255, 0, 0)) << "the base draws the record";

    // The same scene again, with only the override changed. The count still goes up while the quad
    // disappears, so the device draws nothing behind the override's back.
    mesh->fDraw = false;
    renderOrtho();
    EXPECT_EQ(mesh->iCalls, 2);
    EXPECT_TRUE(HasColour(pixel(WIDTH / 2, HEIGHT / 2), 0, 0, 0)) << "the override decides";
}

TEST_P(GERDSeams, ATriangleWithAMapIndexOutOfRangeIsSkipped)
{
    // The first triangle's second corner takes map index (map count + offset);
    // maps: the mesh keeps its own (one per vertex), or gets that many.
    struct Case
    {
        const char* zName;
        INT32 iOffsetFromCount;
        INT32 iMaps;
    };
    const Case cases[] = {{"just past the end", 0, -1},
                          {"far past the end", 1000, -1},
                          {"negative", -1000, -1},
                          {"past fewer maps than vertices", 0, 2}};
    m_pDevice->setClearColor(0, 0, 0, 1);
    srMaterial* red = colourMaterial(1, 0, 0);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.zName);
        srModelInstance* instance = quad(m_pScene, 0.5, 0.5, 0, 1.0f, 1.0f, red);
        auto* mesh = static_cast<srMeshModel*>(instance->getModel());
        if (c.iMaps >= 0)
        {
            ASSERT_TRUE(mesh->setMapCount(c.iMaps));
            for (INT32 i = 0; i < c.iMaps; ++i)
                mesh->getMaps()[i] = {0.5f, 0.5f};
            // With only two maps the old indexes could be out of range in both triangles. Pointing
            // all corners at maps 0 and 1 leaves the corner changed below as the only bad one.
            for (INT32 p = 0; p < mesh->getPolygonCount(); ++p)
                mesh->getPolyUVIndex()[p] = {{0, 1, 0}};
        }
        // With 2 maps and offset 0 the index is 2, one past the last valid index of 1. The large
        // negative offset takes it below zero.
        mesh->getPolyUVIndex()[0].uv[1] = mesh->getMapCount() + c.iOffsetFromCount;
        // The draw record must carry the mesh's current map count, since that is the limit the
        // index is checked against.
        ASSERT_EQ(mesh->getTriMesh()->aStages[0][0].iMapCount, mesh->getMapCount());

        m_pDevice->resetStatistics();
        renderOrtho();
        const srDeviceStatistics& stats = m_pDevice->getStatistics();
        // Both triangles are handed in and one is dropped. The shader samples no texture, so the
        // check does not depend on the maps being used.
        EXPECT_EQ(stats.iTrianglesSubmitted, 2);
        EXPECT_EQ(stats.iTrianglesDrawn, 1);
        // One triangle of the two remains: part of the output is red, not all.
        int redCount = 0;
        // Samples every fourth pixel, 16 x 12 = 192 points. A count of 0 would mean that the whole
        // mesh was dropped, and 192 that the bad triangle was drawn.
        for (INT32 y = 2; y < HEIGHT; y += 4)
            for (INT32 x = 2; x < WIDTH; x += 4)
                redCount += HasColour(pixel(x, y), 255, 0, 0) ? 1 : 0;
        EXPECT_GT(redCount, 0);
        EXPECT_LT(redCount, (WIDTH / 4) * (HEIGHT / 4));
        // Takes this quad away so that the next case does not draw over it and its counts start
        // from one mesh.
        delete instance;
    }
}

TEST_P(GERDSeams, MapsIndexedByVertexAreCheckedAgainstTheirCount)
{
    // Without a UV index vertex v takes map v; four vertices, three maps.
    const srVertLoc positions[4] = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 0}};
    const srVertLoc normals[4] = {{0, 0, -1}, {0, 0, -1}, {0, 0, -1}, {0, 0, -1}};
    // The first triangle uses vertices 0, 2 and 1, which all have maps. The second also uses
    // vertex 3, one past the last map, and has to be skipped.
    const srPolyVertex triangles[2] = {{{0, 2, 1}}, {{1, 2, 3}}};
    const srMap maps[3] = {{0, 0}, {1, 0}, {0, 1}};
    srTriMeshStage stage;
    stage.pMaterial = colourMaterial(1, 1, 1);
    stage.pMaps = maps;
    stage.iMapCount = 3;
    stage.uiShader = FLAT_SHADER;
    srDrawBatch batch;
    batch.iVertexCount = 4;
    batch.pPositions = positions;
    batch.pNormals = normals;
    batch.pTriangles = triangles;
    batch.iTriangleCount = 2;
    batch.pStage = &stage;

    // With culling off, a triangle cannot be missing because of its winding, so the count depends
    // on the map check alone.
    m_pDevice->setCullMode(SR_CULL_NONE);
    m_pDevice->resetStatistics();
    // The batch points at the local arrays, so it is drawn here while they are alive, inside a
    // frame whose projection is already set. The scene itself is empty.
    renderOrtho([&] { m_pDevice->drawBatch(batch); });
    EXPECT_EQ(m_pDevice->getStatistics().iTrianglesDrawn, 1) << "vertex 3 has no map";
}

TEST_P(GERDSeams, ADestroyedTextureLeavesTheCacheInTheSameFrame)
{
    auto* surface = hold(new srColorSurface(8, 8, SR_PIXEL_ARGB8888));
    surface->clear(0xFFFF0000);
    // Not made with solidTexture, whose hold would keep the texture alive until TearDown. Only
    // this reference and the mesh's keep it.
    auto* texture = new srTextureMap(surface);
    texture->addReference();
    srModelInstance* instance =
        quad(m_pScene, 0.5, 0.5, 0, 1.0f, 1.0f, colourMaterial(1, 1, 1), texture, TEXTURED_SHADER);
    renderOrtho(); // resident from an earlier frame
    ASSERT_EQ(m_pDevice->getStatistics().iResidentTextures, 1);

    m_pDevice->beginFrame();
    m_pDevice->setOrthographic(0, 1, 0, 1, -10, 10);
    m_pDevice->setMatrixMode(SR_MATRIX_MODELVIEW);
    m_pDevice->loadIdentity();
    m_pScene->render(m_pDevice, nullptr);
    // Draws whatever is still queued, so that nothing waiting needs the texture when it goes.
    m_pDevice->flushRenderers();
    EXPECT_EQ(m_pDevice->getStatistics().iResidentTextures, 1);
    delete instance; // the mesh, and with it its hold on the texture
    texture->release();
    // The counts fall at once, while the frame is still open, and endFrame must then finish
    // without the texture.
    EXPECT_EQ(m_pDevice->getStatistics().iResidentTextures, 0);
    EXPECT_EQ(m_pDevice->getTextureCacheUsed(), 0u);
    m_pDevice->endFrame();
}

TEST_P(GERDSeams, ADestroyedTextureLeavesTheCacheOfEveryDevice)
{
    // The driver under test is paired with the other one, so both hold the same texture at the
    // same time.
    const char* other = std::string(GetParam()) == "srDD_OpenGL" ? "srDD_Software" : "srDD_OpenGL";
    srGERD* second = srGERD::loadDevice(other);
    ASSERT_NE(second, nullptr);
    if (!second->createContext(nullptr))
        GTEST_SKIP() << "no second context: " << second->getLastError();
    auto* texture = new srTextureMap(hold(new srColorSurface(8, 8, SR_PIXEL_ARGB8888)));
    // Only the surface is held by the fixture. This is the texture's one reference, so the release
    // below destroys it.
    texture->addReference();
    ASSERT_TRUE(m_pDevice->setTexture(texture));
    ASSERT_TRUE(second->setTexture(texture)); // its context is current now
    ASSERT_EQ(m_pDevice->getStatistics().iResidentTextures, 1);

    texture->release();
    // Both caches must forget the texture at once, although only the second device's context is
    // current.
    EXPECT_EQ(m_pDevice->getStatistics().iResidentTextures, 0);
    EXPECT_EQ(second->getStatistics().iResidentTextures, 0);
    EXPECT_EQ(m_pDevice->getTextureCacheUsed(), 0u);
    // The first device deletes its copy once its context is current again.
    m_pDevice->beginFrame();
    m_pDevice->endFrame();
}

TEST_P(GERDSeams, AWindowResizedBetweenFramesIsDrawnAtItsNewSizeAtOnce)
{
    constexpr INT32 NEW_WIDTH = 96, NEW_HEIGHT = 72;
    m_pDevice->setClearColor(0, 0, 1, 1);
    quad(m_pScene, 0.75, 0.5, 0, 0.5f, 1.0f, colourMaterial(1, 0, 0));
    // A frame at the old size comes first, so that the resize really falls between two frames.
    renderOrtho();
    SDL_SetWindowSize(m_pDevice->getBackend()->getWindow(), NEW_WIDTH, NEW_HEIGHT);
    // Lets SDL handle the resize before the size is asked for; a video driver that ignores the
    // request leads to a skip, not a failure.
    SDL_PumpEvents();
    int w = 0, h = 0;
    SDL_GL_GetDrawableSize(m_pDevice->getBackend()->getWindow(), &w, &h);
    if (w != NEW_WIDTH || h != NEW_HEIGHT)
        GTEST_SKIP() << "this video driver did not resize the window";

    // The size is the window's from the first frame after the resize on.
    renderWholeOutput();
    EXPECT_EQ(m_pDevice->getWidth(), NEW_WIDTH);
    EXPECT_EQ(m_pDevice->getHeight(), NEW_HEIGHT);
    INT32 x0, y0, x1, y1;
    m_pDevice->getViewPort(x0, y0, x1, y1);
    EXPECT_EQ(x1, NEW_WIDTH);
    EXPECT_EQ(y1, NEW_HEIGHT);
    for (int frame = 0; frame < 2; ++frame)
    {
        // The frame after it may be drawn straight into the window: it agrees.
        SCOPED_TRACE(frame == 0 ? "first frame" : "second frame");
        if (frame == 1)
            renderWholeOutput();
        // Unlocked again before the colour checks, because pixel() locks the buffer itself.
        srColorSurface* surface = m_pDevice->lockBuffer();
        ASSERT_NE(surface, nullptr);
        EXPECT_EQ(surface->getWidth(), NEW_WIDTH);
        EXPECT_EQ(surface->getHeight(), NEW_HEIGHT);
        m_pDevice->unlockBuffer();
        // Pixel (92, 68) lies outside the old 64 x 48 output, so it is red only when the frame has
        // the new size. The quad starts at column 48, with (52, 4) just inside it and (44, 68)
        // just outside.
        EXPECT_TRUE(HasColour(pixel(NEW_WIDTH - 4, NEW_HEIGHT - 4), 255, 0, 0));
        EXPECT_TRUE(HasColour(pixel(NEW_WIDTH / 2 + 4, 4), 255, 0, 0));
        EXPECT_TRUE(HasColour(pixel(NEW_WIDTH / 2 - 4, NEW_HEIGHT - 4), 0, 0, 255));
    }
}

INSTANTIATE_TEST_SUITE_P(Drivers, GERDSeams, ::testing::Values("srDD_OpenGL", "srDD_Software"),
                         DriverTestName);
