#pragma once
// The rendering device. One srGERD draws into one output (a window, or a
// hidden window when there is no display to show it on) through OpenGL 3.3
// core. Devices are loaded by driver name:
//   "srDD_OpenGL"    the machine's OpenGL          device name "OpenGL"
//   "srDD_Software"  the same renderer on Mesa's   device name "Software"
//                    software rasterizer
// The names shown to the user are the device names; a configuration that
// stores one gets it back with the "srDD_" prefix. Other driver names do not
// load (loadDevice gives null).
//
// Enable flags (toggle n flips flag n; its state is bit 1 << n of getFlags):
//   0 SR_ENABLE_SPECULAR     specular highlights of SR_SHADE_SPECULAR words are drawn
//   1 SR_ENABLE_TRANSLUCENT  drawn pixels do not store their depth (see-through
//                            meshes, particles)
//   4 SR_ENABLE_PRESENT      endFrame shows the finished frame (off: the frame
//                            stays in the back buffer, e.g. around measurements)
//   other flags are stored only.
//   Initially 0 and 4 are on.
// Cull modes: 0 SR_CULL_BACK, 1 SR_CULL_FRONT, 2 SR_CULL_NONE. The front of a
// triangle is the side from which its corners run clockwise when the winding
// is 0 (the side the modeller's grids face), counter-clockwise with winding 1.
// Polygon modes: 1 filled, 2 wire frame.
// Matrices: 0 SR_MATRIX_MODELVIEW (object to camera frame: x right, y up, z
// forward), 1 SR_MATRIX_PROJECTION (camera frame to clip space).
// Rendering state word: 0 normal; 1 flat colour (textures and vertex colours
// left out, only the material colour and light); other values are stored only.
// Exclusion mask: shader bits cleared from every word drawn while set.
// Picking: pushPick starts (or resumes) a pick at a point of the viewport in
// -1..1 coordinates (x right, y up); every triangle drawn while it runs with
// a pick key set takes part; popPick suspends it and gives the key of the
// nearest triangle under the point so far, or null. A pushPick at the same
// point after a popPick in the same frame resumes the pick with what it found.

#include "sr/srDeviceFwd.h"
#include "sr/srMath.h"
#include "sr/srNode.h"
#include "sr/srTypes.h"

#include <memory>
#include <string>
#include <vector>

class srColorSurface;
class srNode;
class srTexture;
class srLight;
struct srTriMeshStage;
struct srMaterialInfo;

inline constexpr INT32 SR_ENABLE_SPECULAR = 0;
inline constexpr INT32 SR_ENABLE_TRANSLUCENT = 1;
inline constexpr INT32 SR_ENABLE_PRESENT = 4;
inline constexpr INT32 SR_CULL_BACK = 0;
inline constexpr INT32 SR_CULL_FRONT = 1;
inline constexpr INT32 SR_CULL_NONE = 2;
inline constexpr INT32 SR_POLYGON_FILLED = 1;
inline constexpr INT32 SR_POLYGON_WIREFRAME = 2;
inline constexpr INT32 SR_MATRIX_MODELVIEW = 0;
inline constexpr INT32 SR_MATRIX_PROJECTION = 1;
inline constexpr INT32 SR_MAX_DEVICE_LIGHTS = 8;
inline constexpr INT32 SR_MAX_CLIP_PLANES = 6;

// Error codes of openWindow.
inline constexpr INT32 SR_OK = 0;
inline constexpr INT32 SR_ERROR_NO_CONTEXT = 1;
inline constexpr INT32 SR_ERROR_BAD_MODE = 2;
inline constexpr INT32 SR_ERROR_WINDOW = 3;

// A 4x4 matrix, column-major as OpenGL takes it: element (row r, column c) is m[c * 4 + r].
struct srMatrix4
{
    float m[16];

    static srMatrix4 identity();
    srMatrix4 operator*(const srMatrix4& b) const;
    srVector3T<float> transformPoint(const srVector3T<float>& p) const;
    srVector3T<float> transformVector(const srVector3T<float>& v) const;
    // The general inverse; the identity for a singular matrix.
    srMatrix4 inverse() const;
    srVector3T<float> translation() const { return {m[12], m[13], m[14]}; }
};

struct srDisplayMode
{
    INT32 iWidth;
    INT32 iHeight;
    INT32 iDepth;
};

// What the device counted since the last resetStatistics.
struct srDeviceStatistics
{
    INT32 iFrames = 0;
    INT32 iDrawCalls = 0;
    INT32 iTrianglesSubmitted = 0; // triangles handed to the device
    INT32 iTrianglesDrawn = 0;     // of those, the ones that reached the rasterizer
    INT32 iVerticesDrawn = 0;
    INT32 iMeshes = 0;
    INT32 iTextureUploads = 0;
    INT32 iResidentTextures = 0;
    INT32 iResidentTextureBytes = 0;
    // Samples that passed the depth test in the frames counted (an occlusion query).
    INT32 iVisibleSamples = 0;
};

// One batch of triangles for the device: the mesh arrays and one stage of
// colour sources, texture and shader word. Triangle corners index the
// vertex arrays; texture coordinates come through the stage's UV index.
struct srDrawBatch
{
    INT32 iVertexCount = 0;
    const srVertLoc* pPositions = nullptr;
    const srVertLoc* pNormals = nullptr;
    const srPolyVertex* pTriangles = nullptr;
    const INT32* piTriangleList = nullptr; // triangles to draw, or null for 0..count-1
    INT32 iTriangleCount = 0;              // entries of the list, or triangles
    const float* pfVertexAlpha = nullptr;  // per-vertex alpha, or null
    float fDepthValue = 0.0f;              // below 0: drawn last, over everything
    UINT32 uiDefaultShader = 0;
    const srTriMeshStage* pStage = nullptr;
};

class srGLBackend;
struct srGLVertex;

class srGERD
{
  public:
    // ---- Loading and the device list
    // Loads the first driver of a null-terminated list that exists here, or
    // null. A null list or no known name gives null. The device is owned by
    // the device list and lives until srGERD::unloadAll (or srExit).
    static srGERD* loadDevice(const char* const* driverNames, INT32 reserved = 0);
    static srGERD* loadDevice(const char* driverName);
    // Loads every driver that exists here (a directory argument is ignored:
    // the drivers are built in); the number of devices in the list.
    static INT32 loadDevices(const char* directory = nullptr);
    static INT32 getGERDCount();
    static srGERD* getGERD(INT32 index);
    static void unloadAll();
    // The driver names this library knows and can load.
    static const std::vector<std::string>& getDriverNames();

    ~srGERD();
    srGERD(const srGERD&) = delete;
    srGERD& operator=(const srGERD&) = delete;

    const char* getDriverName() const { return m_strDriver.c_str(); }
    const char* getDeviceName() const { return m_strDeviceName.c_str(); }
    // The renderer behind the device, known once a context exists.
    const char* getDriverVersion() const { return m_strDriverVersion.c_str(); }
    // Why the last createContext failed.
    const char* getLastError() const { return m_strLastError.c_str(); }

    // ---- Context, window and display modes
    // The context belongs to a window of the caller (an SDL_Window*), or to
    // a hidden window of the device's own when window is null. True when made.
    bool createContext(void* window = nullptr);
    void deleteContext();
    bool isContextCreated() const;
    // The display modes of the desktop display, largest first, depths 16 and 32.
    INT32 getDisplayModeCount();
    bool getDisplayModeInfo(INT32 index, srDisplayMode& info);
    // The index of a mode with exactly that size and depth, or -1.
    INT32 getDisplayMode(INT32 width, INT32 height, INT32 depth);
    // Windowed (mode -1) at the window's present size, or full screen in a
    // mode; 0 on success, else an SR_ERROR_ code.
    INT32 openWindow(INT32 mode = -1);
    // hint 0 and 1 both close the output; with 1 it is about to be reopened.
    void closeWindow(INT32 hint = 0);
    bool isWindowOpen() const { return m_fWindowOpen; }
    INT32 getWidth() const { return m_iWidth; }
    INT32 getHeight() const { return m_iHeight; }
    // Sets the output size of the device's own window (tests, off-screen use).
    bool setOutputSize(INT32 width, INT32 height);

    // ---- Global state
    void toggle(INT32 flag);
    UINT32 getFlags() const { return m_uiFlags; }
    bool isEnabled(INT32 flag) const { return (m_uiFlags >> flag) & 1; }
    // Saves and restores the enable flags, cull mode and winding.
    void pushEnableState();
    void popEnableState();
    void setSwapInterval(INT32 interval);
    INT32 getSwapInterval() const { return m_iSwapInterval; }
    void setGamma(float red, float green, float blue);
    void getGamma(float& red, float& green, float& blue) const;
    void setPolygonMode(INT32 mode);
    INT32 getPolygonMode() const { return m_iPolygonMode; }
    void setCullMode(INT32 mode) { m_iCullMode = mode; }
    INT32 getCullMode() const { return m_iCullMode; }
    void setWinding(INT32 winding) { m_iWinding = winding; }
    INT32 getWinding() const { return m_iWinding; }
    // Pulls drawn pixels toward the viewer by the amount (0: none).
    void setPolygonOffset(float offset) { m_fPolygonOffset = offset; }
    float getPolygonOffset() const { return m_fPolygonOffset; }
    void setRenderingState(UINT32 word) { m_uiRenderingState = word; }
    UINT32 getRenderingState() const { return m_uiRenderingState; }
    void setExclusionMask(UINT32 mask) { m_uiExclusionMask = mask; }
    UINT32 getExclusionMask() const { return m_uiExclusionMask; }

    // ---- Textures
    void setTextureDefaultMagFilter(INT32 mode) { m_iDefaultMagFilter = mode; }
    void setTextureDefaultMinFilter(INT32 mode) { m_iDefaultMinFilter = mode; }
    void setTextureDefaultMipmap(INT32 mode);
    INT32 getTextureDefaultMagFilter() const { return m_iDefaultMagFilter; }
    INT32 getTextureDefaultMinFilter() const { return m_iDefaultMinFilter; }
    INT32 getTextureDefaultMipmap() const { return m_iDefaultMipmap; }
    // The bytes resident textures may take; the least recently used go first.
    void setTextureCacheSize(UINT32 bytes);
    UINT32 getTextureCacheSize() const { return m_uiTextureCacheSize; }
    UINT32 getTextureCacheUsed() const;
    // Levels dropped from the top of every texture uploaded from now on.
    void setTextureReduction(INT32 level);
    INT32 getTextureReduction() const { return m_iTextureReduction; }
    // Drops every resident texture; each is uploaded again when next drawn.
    void invalidateTextures();
    void invalidateTextureCache();
    // Makes the texture resident now (false: nothing to show).
    bool setTexture(srTexture* texture);
    void unsetTexture();
    // Replaces a rectangle of a resident texture's level 0 from the texture's
    // own partial-update path; false when the texture is not resident.
    bool setTextureSubImage(srTexture* texture, INT32 x, INT32 y, INT32 width, INT32 height);

    // ---- Frames
    // Starts a frame; an open window (not full screen) that was resized since
    // the last frame gives the device its new size, viewport and scissor.
    void beginFrame();
    void clear(bool colour = true, bool depth = true);
    void setClearColor(float red, float green, float blue, float alpha);
    void setClearDepth(float depth) { m_fClearDepth = depth; }
    float getClearDepth() const { return m_fClearDepth; }
    // Device pixels with the origin top left; right and bottom exclusive.
    void setViewPort(INT32 x0, INT32 y0, INT32 x1, INT32 y1);
    void getViewPort(INT32& x0, INT32& y0, INT32& x1, INT32& y1) const;
    void setScissor(INT32 x0, INT32 y0, INT32 x1, INT32 y1);
    // Draws everything held back for the end of the scene (meshes with a
    // depth value below 0).
    void flushRenderers();
    void flush() { flushRenderers(); }
    void endFrame();
    void flipFrame();
    bool isInFrame() const { return m_fInFrame; }
    // The last finished frame as a colour surface of ARGB8888 pixels (top row
    // first), or null; valid until unlockBuffer.
    srColorSurface* lockBuffer();
    void unlockBuffer();
    bool canLockBuffer() const { return isContextCreated(); }

    // ---- Matrices
    void setMatrixMode(INT32 mode);
    INT32 getMatrixMode() const { return m_iMatrixMode; }
    void pushMatrix();
    void popMatrix();
    void loadIdentity();
    void loadMatrix(const srMatrix4& matrix);
    void multMatrix(const srMatrix4& matrix);
    void translate(float x, float y, float z);
    void scale(float x, float y, float z);
    // Turns about an axis by an angle in radians (the library's rotation sense).
    void rotate(float angle, float x, float y, float z);
    const srMatrix4& getMatrix(INT32 mode) const;
    srMatrix4 getInverseMatrix(INT32 mode) const;
    // Projection of a camera (its view plane and clip range) and view matrix
    // from its world placement: model-view = camera frame of the world. The
    // lights set afterwards are placed through this view.
    void setCamera(srCamera* camera);
    // The camera frame of the world (the model-view matrix of world positions).
    const srMatrix4& getViewMatrix() const { return m_mView; }
    void setViewMatrix(const srMatrix4& view) { m_mView = view; }
    static srMatrix4 matrixFromPlacement(const srPlacement& placement);
    srCamera* getCamera() const { return m_pCamera; }
    // A parallel projection of the box (camera frame) onto the viewport.
    void setOrthographic(float left, float right, float bottom, float top, float nearDistance,
                         float farDistance);

    // ---- Visibility tests (object frame, through the current matrices)
    // False when the sphere or box lies wholly outside the view volume or
    // behind a clip plane.
    bool testBoundingSphere(const srVector3T<float>& centre, float radius) const;
    bool testBoundingBox(const srVector3T<float>& minimum, const srVector3T<float>& maximum) const;
    // A sphere's centre in the camera frame and its radius there.
    void getEyeSpaceBounds(const srVector3T<float>& centre, float radius,
                           srVector3T<float>& eyeCentre, float& eyeRadius) const;

    // ---- Clip planes (camera frame: a.x + b.y + c.z + d < 0 is cut away)
    void setClipPlane(INT32 index, const srPolyEqtns& plane);
    void disableClipPlane(INT32 index);
    INT32 getClipPlaneCount() const;

    // ---- Light and fog
    void setAmbientLight(float red, float green, float blue, float alpha);
    const srVector4T<float>& getAmbientLight() const { return m_vAmbient; }
    // The lights for the nodes drawn from now on (at most SR_MAX_DEVICE_LIGHTS are used).
    void setLights(const std::vector<srLight*>& lights);
    void clearLights() { m_lights.clear(); }
    const std::vector<srLight*>& getLights() const { return m_lights; }
    // The illumination groups of the node being drawn (0: every light applies).
    void setIlluminationGroups(UINT32 groups) { m_uiIlluminationGroups = groups; }
    void setFogColor(float red, float green, float blue);
    const srVector3T<float>& getFogColor() const { return m_vFogColor; }
    // Linear fog over camera distances start..end to the density; density 0: no fog.
    void setFog(float start, float end, float density);
    void getFog(float& start, float& end, float& density) const;
    void setEnvironmentRange(float start, float end);
    void getEnvironmentRange(float& start, float& end) const
    {
        start = m_fEnvironmentStart;
        end = m_fEnvironmentEnd;
    }

    // ---- Picking
    void setPickKey(srNode* key) { m_pPickKey = key; }
    srNode* getPickKey() const { return m_pPickKey; }
    void pushPick(float x, float y);
    srNode* popPick();
    bool isPicking() const { return m_iPickDepth > 0; }
    // A pop and a push at the same point without reading what was found:
    // what is drawn in between takes no part in the pick, which then goes
    // on with what it had found. suspendPick answers the depth to give back.
    INT32 suspendPick()
    {
        const INT32 iDepth = m_iPickDepth;
        m_iPickDepth = 0;
        return iDepth;
    }
    void resumePick(INT32 iDepth) { m_iPickDepth = iDepth; }

    // ---- Drawing
    void drawBatch(const srDrawBatch& batch);

    // ---- Statistics
    void resetStatistics();
    // Counts up to now, the visible samples of finished frames included.
    const srDeviceStatistics& getStatistics();

    // The device that srScene::render and the pipeline draw into.
    srGLBackend* getBackend() const { return m_pBackend.get(); }

  private:
    srGERD(const std::string& driver, const std::string& deviceName, bool software);
    friend class srGLBackend;

    bool ready() const { return m_pBackend && m_fInFrame; }
    void emitRun(UINT32 shader, srTexture* texture, const float* emissive, bool over);
    srMatrix4& current() { return m_aMatrices[m_iMatrixMode]; }
    // The projection given, the view from the camera's placement.
    void applyCameraMatrices(srCamera* camera, const srMatrix4& projection);

    struct EnableState
    {
        UINT32 uiFlags;
        INT32 iCullMode, iWinding;
    };

    std::string m_strDriver;
    std::string m_strDeviceName;
    std::string m_strDriverVersion;
    std::string m_strLastError;
    bool m_fSoftware;
    std::vector<srDisplayMode> m_displayModes;
    void loadDisplayModes();
    std::unique_ptr<srGLBackend> m_pBackend;

    bool m_fWindowOpen = false;
    bool m_fInFrame = false;
    INT32 m_iWidth = 640;
    INT32 m_iHeight = 480;
    UINT32 m_uiFlags = (1u << SR_ENABLE_SPECULAR) | (1u << SR_ENABLE_PRESENT);
    std::vector<EnableState> m_enableStack;
    INT32 m_iSwapInterval = 0;
    float m_afGamma[3] = {1.0f, 1.0f, 1.0f};
    INT32 m_iPolygonMode = SR_POLYGON_FILLED;
    INT32 m_iCullMode = SR_CULL_BACK;
    INT32 m_iWinding = 0;
    float m_fPolygonOffset = 0.0f;
    UINT32 m_uiRenderingState = 0;
    UINT32 m_uiExclusionMask = 0;

    INT32 m_iDefaultMagFilter = 3;
    INT32 m_iDefaultMinFilter = 3;
    INT32 m_iDefaultMipmap = 2;
    UINT32 m_uiTextureCacheSize = 32u * 1048576u;
    INT32 m_iTextureReduction = 0;

    float m_afClearColor[4] = {0, 0, 0, 1};
    float m_fClearDepth = 1.0f;
    INT32 m_aiViewport[4] = {0, 0, 640, 480};
    INT32 m_aiScissor[4] = {0, 0, 640, 480};

    INT32 m_iMatrixMode = SR_MATRIX_MODELVIEW;
    srMatrix4 m_aMatrices[2] = {srMatrix4::identity(), srMatrix4::identity()};
    std::vector<srMatrix4> m_aStacks[2];
    srCamera* m_pCamera = nullptr;

    srPolyEqtns m_aClipPlanes[SR_MAX_CLIP_PLANES] = {};
    bool m_afClipPlaneOn[SR_MAX_CLIP_PLANES] = {};

    srVector4T<float> m_vAmbient{0, 0, 0, 1};
    std::vector<srLight*> m_lights;
    // The lights as the program takes them, in the camera frame.
    struct LightUniform
    {
        float afPosition[4]; // w 0: the direction the light shines along
        float afColor[3];
        float afAttenuation[4]; // constant, linear, quadratic, cut-off
        UINT32 uiGroups;
    };
    std::vector<LightUniform> m_lightUniforms;
    srVector3T<float> m_vLightAmbient{0, 0, 0};
    float m_afSpecular[4] = {0, 0, 0, 1};
    srMatrix4 m_mView = srMatrix4::identity();
    std::vector<srGLVertex> m_scratch;
    std::vector<UINT32> m_indices;
    bool m_fIndexedRun = false;
    UINT32 m_uiIlluminationGroups = 0;
    srVector3T<float> m_vFogColor{0, 0, 0};
    float m_fFogStart = 0.0f, m_fFogEnd = 1.0f, m_fFogDensity = 0.0f;
    float m_fEnvironmentStart = 0.0f, m_fEnvironmentEnd = 0.0f;

    srNode* m_pPickKey = nullptr;
    INT32 m_iPickDepth = 0;

    srDeviceStatistics m_statistics;
};
