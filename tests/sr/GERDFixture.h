#pragma once
// A device with a context at a small output size, and quads to draw with it.
// Tests skip (with the reason) only when no GL context can be made at all.

#include "sr/srCore.h"
#include "sr/srGERD.h"
#include "sr/srLight.h"
#include "sr/srMaterial.h"
#include "sr/srModel.h"
#include "sr/srRender.h"
#include "sr/srScene.h"
#include "sr/srShader.h"
#include "sr/srTexture.h"

#include <functional>
#include <gtest/gtest.h>
#include <string>

namespace gerd
{
inline constexpr INT32 WIDTH = 64;
inline constexpr INT32 HEIGHT = 48;

// Unlit, depth tested and written, the material colour (and texture) as it is.
inline constexpr UINT32 FLAT_SHADER = SR_SHADE_SMOOTH | SR_SHADE_UNLIT | SR_SHADE_DEPTH_TEST |
                                      SR_SHADE_DEPTH_WRITE | SR_SHADE_MATERIAL_DIFFUSE |
                                      SR_SHADE_PERSPECTIVE;
inline constexpr UINT32 TEXTURED_SHADER = FLAT_SHADER | SR_SHADE_TEXTURE;
inline constexpr UINT32 LIT_SHADER = FLAT_SHADER & ~SR_SHADE_UNLIT;

struct Rgb
{
    int r, g, b;
};

inline Rgb Split(UINT32 argb)
{
    return {static_cast<int>((argb >> 16) & 0xFF), static_cast<int>((argb >> 8) & 0xFF),
            static_cast<int>(argb & 0xFF)};
}

// A node whose process step runs a function (to change device state mid-scene).
class HookNode : public srClassSupport<HookNode, srNode, 0x7F001>
{
  public:
    static const char* sGetClassName() { return "HookNode"; }
    HookNode() = default;
    std::function<void(srGERD*)> fnProcess;
    void traverse(srTraverseInfo& info) override
    {
        info.append(this, 0);
        traverseChildren(info);
    }
    void process(srProcessInfo& info, INT32) override
    {
        if (fnProcess)
            fnProcess(info.pDevice);
    }
};

class DeviceFixture : public ::testing::TestWithParam<const char*>
{
  protected:
    void SetUp() override
    {
        srInit();
        m_pDevice = srGERD::loadDevice(driverName());
        ASSERT_NE(m_pDevice, nullptr);
        if (!m_pDevice->createContext(nullptr))
            GTEST_SKIP() << "no OpenGL context can be made here: " << m_pDevice->getLastError();
        ASSERT_TRUE(m_pDevice->setOutputSize(WIDTH, HEIGHT));
        ASSERT_EQ(m_pDevice->openWindow(-1), SR_OK);
        m_pDevice->setOutputSize(WIDTH, HEIGHT);
        m_pScene = new srScene;
        m_pScene->addReference();
        m_pScene->setColor(1, 1, 1);
    }

    void TearDown() override
    {
        srReleaseRef(m_pScene);
        for (srClass* object : m_held)
            object->release();
        m_held.clear();
        srGERD::unloadAll();
        srClass::drainAutoReleasePool();
        srExit();
    }

    virtual const char* driverName() const { return GetParam(); }

    template <class T> T* hold(T* object)
    {
        object->addReference();
        m_held.push_back(object);
        return object;
    }

    srMaterial* colourMaterial(float r, float g, float b)
    {
        srMaterial* material = hold(new srMaterial);
        material->setDiffuse(r, g, b, 1);
        return material;
    }

    srTextureMap* solidTexture(UINT32 argb, INT32 size = 8)
    {
        srColorSurface* surface = hold(new srColorSurface(size, size, SR_PIXEL_ARGB8888));
        for (INT32 y = 0; y < size; ++y)
            for (INT32 x = 0; x < size; ++x)
                surface->setPixel(x, y, argb);
        srTextureMap* texture = hold(new srTextureMap(surface));
        texture->setMagFilter(SR_FILTER_NEAREST);
        texture->setMinFilter(SR_FILTER_NEAREST);
        texture->setMipmap(SR_MIPMAP_NONE);
        texture->setWrapMode(SR_WRAP_CLAMP, SR_WRAP_CLAMP);
        return texture;
    }

    // A quad of the given size centred at (x, y, z), facing -z, under a parent.
    srModelInstance* quad(srNode* parent, double x, double y, double z, float w, float h,
                          srMaterial* material, srTexture* texture = nullptr,
                          UINT32 shader = FLAT_SHADER)
    {
        srModeler modeler;
        modeler.createGrid(1, 1);
        modeler.scale(w, h, 1);
        modeler.setShader(shader);
        if (material)
            modeler.setMaterial(material);
        if (texture)
            modeler.setTexture(texture);
        auto* mesh = new srMeshModel;
        mesh->addReference();
        EXPECT_TRUE(modeler.convert(mesh, 1));
        modeler.discard();
        auto* instance = new srModelInstance(parent);
        instance->setModel(mesh);
        mesh->release();
        instance->setLocation(x, y, z);
        return instance;
    }

    // The scene seen through a parallel projection of 0..1 by 0..1 (x right, y up).
    void renderOrtho(const std::function<void()>& beforeScene = {})
    {
        m_pDevice->beginFrame();
        m_pDevice->setViewPort(0, 0, WIDTH, HEIGHT);
        m_pDevice->setScissor(0, 0, WIDTH, HEIGHT);
        m_pDevice->clear(true, true);
        m_pDevice->setOrthographic(0, 1, 0, 1, -10, 10);
        m_pDevice->setMatrixMode(SR_MATRIX_MODELVIEW);
        m_pDevice->loadIdentity();
        if (beforeScene)
            beforeScene();
        m_pScene->render(m_pDevice, nullptr);
        m_pDevice->flushRenderers();
        m_pDevice->endFrame();
    }

    // A camera at the origin looking along +z with a 90 degree view.
    srCamera* camera(double nearDistance = 0.1, double farDistance = 100.0)
    {
        auto* cam = new srCamera(m_pScene);
        cam->setClipRange(nearDistance, farDistance);
        cam->setViewPlane(-1, -1, 1, 1, 1);
        return cam;
    }

    void renderWith(srCamera* cam)
    {
        m_pDevice->beginFrame();
        m_pDevice->setViewPort(0, 0, WIDTH, HEIGHT);
        m_pDevice->setScissor(0, 0, WIDTH, HEIGHT);
        m_pDevice->clear(true, true);
        m_pScene->render(m_pDevice, cam);
        m_pDevice->flushRenderers();
        m_pDevice->endFrame();
    }

    // The pixel at (x, y) of the last frame, top left origin.
    Rgb pixel(INT32 x, INT32 y)
    {
        srColorSurface* frame = m_pDevice->lockBuffer();
        EXPECT_NE(frame, nullptr);
        if (!frame)
            return {-1, -1, -1};
        UINT32 value = frame->getPixel(x, y);
        m_pDevice->unlockBuffer();
        return Split(value);
    }

    srGERD* m_pDevice = nullptr;
    srScene* m_pScene = nullptr;
    std::vector<srClass*> m_held;
};

inline std::string DriverTestName(const ::testing::TestParamInfo<const char*>& info)
{
    return std::string(info.param).substr(5); // past "srDD_"
}
} // namespace gerd
