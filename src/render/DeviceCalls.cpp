/*
 * Draws textured quads as a flat overlay on the 3D view. DeviceBeginOverlayQuads saves the
 * device's state and sets up a 0 to 1 coordinate space, each DeviceDrawOverlayQuad submits one
 * quad with the batch's settings, and DeviceEndOverlayQuads puts the saved state back. The three
 * share one static state, so batches cannot be nested and each begin needs its end.
 */
#include "render/DeviceCalls.h"

#include "sr/srGERD.h"
#include "sr/srModel.h"
#include "sr/srShader.h"

namespace
{
struct OverlayState
{
    UINT32 uiRenderState = 0;
    UINT32 uiShader = 0;
    // Borrowed from the batch, not copied: the array must outlive the last quad drawn. Null
    // selects the default coordinates.
    const float* pflTexCoords = nullptr;
    UINT32 uiSavedRenderState = 0;
    INT32 iSavedCullMode = SR_CULL_BACK;
};

OverlayState s_overlay;

// The corners run in rows, so the triangles share the edge between corners 1 and 2 and have the
// same winding.
const srPolyVertex QUAD_TRIANGLES[2] = {{{0, 1, 2}}, {{2, 1, 3}}};
const srPolyUVIndex QUAD_UV_INDEX[2] = {{{0, 1, 2}}, {{2, 1, 3}}};
const srMap DEFAULT_TEX_COORDS[4] = {{0, 0}, {1, 0}, {0, 1}, {1, 1}};
} // namespace

void DeviceBeginOverlayQuads(srGERD* device, const dvQuadBatch& batch)
{
    if (!device)
        return;
    s_overlay.uiRenderState = batch.uiRenderState;
    s_overlay.uiShader = batch.uiShader;
    s_overlay.pflTexCoords = batch.pflTexCoords;
    // Must be read before the batch's own state is set below.
    s_overlay.uiSavedRenderState = device->getRenderingState();
    s_overlay.iSavedCullMode = device->getCullMode();

    device->setMatrixMode(SR_MATRIX_MODELVIEW);
    device->pushMatrix();
    device->loadIdentity();
    device->setMatrixMode(SR_MATRIX_PROJECTION);
    device->pushMatrix();
    device->setOrthographic(0.0f, 1.0f, 1.0f, 0.0f, -1.0f, 1.0f);
    device->setMatrixMode(SR_MATRIX_MODELVIEW);
    device->setRenderingState(batch.uiRenderState);
    device->setCullMode(SR_CULL_NONE);
}

void DeviceDrawOverlayQuad(srGERD* device, srTexture* texture, const float* pflCorners)
{
    if (!device || !texture || !pflCorners)
        return;
    srVertLoc positions[4];
    // Three floats per corner: corner 2 takes floats 6, 7 and 8.
    for (int i = 0; i < 4; ++i)
        positions[i].set(pflCorners[3 * i], pflCorners[3 * i + 1], pflCorners[3 * i + 2]);
    srMap maps[4];
    for (int i = 0; i < 4; ++i)
    {
        maps[i] = s_overlay.pflTexCoords
                      ? srMap{s_overlay.pflTexCoords[2 * i], s_overlay.pflTexCoords[2 * i + 1]}
                      : DEFAULT_TEX_COORDS[i];
    }
    const srVector3T<float> white[4] = {{1, 1, 1}, {1, 1, 1}, {1, 1, 1}, {1, 1, 1}};

    srTriMeshStage stage;
    stage.pTexture = texture;
    stage.pColors = white;
    stage.pMaps = maps;
    stage.pUVIndex = QUAD_UV_INDEX;
    // The overlay is keyed on the frame buffer's alpha bit: pixel 0 is the
    // only one without it, and the 3D view shows through there.
    stage.uiShader = s_overlay.uiShader | SR_SHADE_ALPHA_TEST;

    srDrawBatch batch;
    batch.iVertexCount = 4;
    batch.pPositions = positions;
    batch.pTriangles = QUAD_TRIANGLES;
    batch.iTriangleCount = 2;
    batch.uiDefaultShader = stage.uiShader;
    // Held back to the end of the scene and drawn over everything, so that
    // the depth left by the 3D view never hides the interface.
    batch.fDepthValue = -1.0f;
    batch.pStage = &stage;
    device->drawBatch(batch);
}

void DeviceEndOverlayQuads(srGERD* device)
{
    if (!device)
        return;
    device->unsetTexture();
    device->setRenderingState(s_overlay.uiSavedRenderState);
    device->setCullMode(s_overlay.iSavedCullMode);
    // Both matrix stacks were pushed, so both are popped; modelview comes last, which leaves it as
    // the current mode, as after the begin call.
    device->setMatrixMode(SR_MATRIX_PROJECTION);
    device->popMatrix();
    device->setMatrixMode(SR_MATRIX_MODELVIEW);
    device->popMatrix();
}

void DeviceSetTextureSubImage(srGERD* device, srTexture* texture, INT32 iLevel, INT32 x, INT32 y,
                              INT32 iWidth, INT32 iHeight)
{
    // Updates for levels other than 0 are silently dropped.
    if (!device || !texture || iLevel != 0)
        return;
    device->setTextureSubImage(texture, x, y, iWidth, iHeight);
}
