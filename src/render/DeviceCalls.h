#pragma once
// The few device operations of the rendering layer that take more than one
// call of the device: the screen-covering textured quads of the 2D overlay,
// and partial texture uploads. Every function does nothing without a device.

#include "platform/Types.h"

class srGERD;
class srTexture;

// The drawing state of one run of overlay quads.
struct dvQuadBatch
{
    UINT32 uiRenderState = 0;
    UINT32 uiShader = 0;
    const float* pflTexCoords = nullptr; // (u, v) of the four corners, in strip order
};

// Saves the matrices and sets an orthographic projection over the screen:
// 0 to 1 across, 0 at the top to 1 at the bottom, depths 0 to 1.
void DeviceBeginOverlayQuads(srGERD* device, const dvQuadBatch& batch);
// One quad, the four corners (x, y, z) in strip order: top left, top right,
// bottom left, bottom right. The quad is keyed: texels without alpha (pixel 0
// of the frame buffer) leave what lies below.
void DeviceDrawOverlayQuad(srGERD* device, srTexture* texture, const float* pflCorners);
void DeviceEndOverlayQuads(srGERD* device);

// Replaces a rectangle of a texture's top level on the device.
void DeviceSetTextureSubImage(srGERD* device, srTexture* texture, INT32 iLevel, INT32 x, INT32 y,
                              INT32 iWidth, INT32 iHeight);
