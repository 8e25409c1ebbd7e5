#pragma once
// The OpenGL side of a device: the SDL window and GL 3.3 core context, the
// frame's off-screen target (every frame is drawn into it and copied to the
// window when presented, so that read-back and hidden windows work alike),
// the shader program, the texture cache, the pick target and the occlusion
// query behind the visibility count.

#include "sr/srGERD.h"
#include "sr/srShader.h"
#include "sr/srTexture.h"

#include <string>
#include <unordered_map>
#include <vector>

struct SDL_Window;
class srColorSurface;

// The GL state one shader word stands for (the table in srGLState.cpp).
struct srGLDrawState
{
    bool fDepthTest;
    bool fDepthWrite;
    bool fBlend;
    UINT32 uiSrcFactor;
    UINT32 uiDstFactor;
    // Bits of the fragment program (SR_GL_PROGRAM_ below).
    INT32 iProgramBits;
    bool fFlat;
};

inline constexpr INT32 SR_GL_LIT = 0x1;
inline constexpr INT32 SR_GL_VERTEX_COLORS = 0x2;
inline constexpr INT32 SR_GL_TEXTURED = 0x4;
inline constexpr INT32 SR_GL_MODULATE = 0x8;
inline constexpr INT32 SR_GL_ALPHA_TEST = 0x10;
inline constexpr INT32 SR_GL_FOG = 0x20;
inline constexpr INT32 SR_GL_SPECULAR = 0x40;
inline constexpr INT32 SR_GL_MATERIAL_DIFFUSE = 0x80;
inline constexpr INT32 SR_GL_EMISSIVE = 0x100;
inline constexpr INT32 SR_GL_ENVIRONMENT_MAP = 0x200;
inline constexpr INT32 SR_GL_GAMMA = 0x400;
inline constexpr INT32 SR_GL_PROGRAM_FLAT = 0x800;
inline constexpr INT32 SR_GL_CLIP = 0x1000;

// Maps a shader word (after the device's exclusion mask) to GL state.
srGLDrawState srGLStateForShader(UINT32 word, UINT32 renderingState, bool specularEnabled);

// One vertex as the program reads it.
struct srGLVertex
{
    float afPosition[3];
    float afNormal[3];
    float afColor[4]; // vertex colour and vertex alpha
    float afBase[4];  // material diffuse colour and opacity
    float afMap[2];
};

class srGLBackend
{
  public:
    // Makes the context; null with the reason in error.
    static srGLBackend* create(srGERD& device, SDL_Window* window, bool software,
                               std::string& version, std::string& error);
    ~srGLBackend();
    srGLBackend(const srGLBackend&) = delete;
    srGLBackend& operator=(const srGLBackend&) = delete;

    void makeCurrent();
    SDL_Window* getWindow() const { return m_pWindow; }
    bool ownsWindow() const { return m_fOwnWindow; }
    void getWindowSize(INT32& width, INT32& height) const;
    // The off-screen target follows the output size.
    bool resizeTarget(INT32 width, INT32 height);
    bool setWindowSize(INT32 width, INT32 height);
    bool showWindow(const srDisplayMode* fullScreenMode);
    void hideWindow();
    void setSwapInterval(INT32 interval);

    // True, with the size, when the drawable of a shown window (not full
    // screen) changed size since it was last looked at.
    bool takeDrawableResize(INT32& width, INT32& height);
    void beginFrame();
    void clear(bool colour, bool depth, const float* rgba, float clearDepth, const INT32* scissor);
    void present(bool show);
    // Shows the frame now (a flip outside a frame).
    void flip();
    srColorSurface* readFrame();

    // Draws triangles (three vertices each) with the device's present state.
    void draw(const srGLVertex* vertices, INT32 count, UINT32 shader, srTexture* texture,
              const float* emissive, bool overEverything);
    // The same with triangles as vertex indexes.
    void drawIndexed(const srGLVertex* vertices, INT32 vertexCount, const UINT32* indices,
                     INT32 indexCount, UINT32 shader, srTexture* texture, const float* emissive,
                     bool overEverything);
    void flushDeferred();

    void startPick(float x, float y, bool fresh);
    srNode* readPick();

    // Makes the texture resident and current; filtered sampling when forced.
    bool bindTexture(srTexture* texture, bool forceFiltered = false);
    bool updateTextureRect(srTexture* texture, INT32 x, INT32 y, INT32 width, INT32 height);
    void invalidateTextures();
    // Drops the resident copy of a handle (an invalidation heard).
    void dropTexture(UINT32 handle);
    UINT32 getTextureBytes() const { return m_uiTextureBytes; }
    INT32 getTextureCount() const { return static_cast<INT32>(m_textures.size()); }

    // Adds the samples of finished frames to the count.
    void collectVisibleSamples(INT32& samples);

  private:
    srGLBackend(srGERD& device) : m_device(device) {}
    bool init(SDL_Window* window, bool software, std::string& version, std::string& error);
    bool buildProgram(std::string& error);
    void uploadUniforms(const srGLDrawState& state, const float* emissive, bool picking);
    void applyState(const srGLDrawState& state, bool overEverything);
    void evictTextures(UINT32 keep);

    struct TextureEntry
    {
        UINT32 uiTexture = 0;
        INT32 iWidth = 0, iHeight = 0, iLevels = 0;
        UINT32 uiBytes = 0;
        UINT32 uiLastUse = 0;
        INT32 iReduction = 0;
        INT32 iAppliedMag = -2, iAppliedMin = -2;
        srTextureParms parms;
    };
    TextureEntry* upload(srTexture* texture, UINT32 handle);

    struct Deferred
    {
        std::vector<srGLVertex> vertices;
        UINT32 uiShader;
        srTexture* pTexture; // held by a reference until drawn
        float afEmissive[3];
        srMatrix4 mModelView, mProjection;
    };

    srGERD& m_device;
    SDL_Window* m_pWindow = nullptr;
    bool m_fOwnWindow = false;
    void* m_pContext = nullptr;

    struct Locations
    {
        INT32 iModelView, iProjection, iNormalMatrix, iAmbient, iEmissive, iSpecular;
        INT32 iLightCount, iLightMask, iLightPosition, iLightColor, iLightAttenuation;
        INT32 iClipPlane, iFog, iFogColor, iInverseGamma, iPick, iPickColor, iDepthOffset;
    };
    void findLocations(UINT32 program, Locations& locations);
    // Makes the program of the key current, compiling it on first use.
    bool useProgram(INT32 key, std::string& error);
    struct Program
    {
        UINT32 uiId;
        Locations locations;
    };
    std::unordered_map<INT32, Program> m_programs;
    const Locations* m_pCurrentLocations = nullptr;
    UINT32 m_uiCurrentProgram = 0;
    // A streaming buffer: each draw's data is written after the last one's.
    struct StreamRing
    {
        UINT32 uiTarget = 0;
        UINT32 uiBuffer = 0;
        size_t uCapacity = 0;
        size_t uOffset = 0;
        INT32 iSegment = -1;
        void* apFences[4] = {};
    };
    // Writes data at the next free place of the ring; its byte offset there.
    size_t streamInto(StreamRing& ring, const void* data, size_t bytes, size_t alignment);
    void releaseFences(StreamRing& ring);
    UINT32 m_uiVao = 0;
    StreamRing m_vertexRing, m_indexRing;

    UINT32 drawTarget() const { return m_fDirect ? 0 : m_uiFrameFbo; }
    void updateDirect();
    void swapPending();
    // Swaps and notes the size the window's back buffer was shown at.
    void swapWindow();
    bool m_fShown = false;
    INT32 m_iClipMask = 0;
    bool m_fDirect = false;
    bool m_fSwapPending = false;
    bool m_fFullScreen = false;
    // False on SDL's offscreen driver, whose GL surface keeps its first size.
    bool m_fSurfaceFollowsWindow = true;
    INT32 m_iSeenWidth = 0, m_iSeenHeight = 0;       // drawable size last looked at
    INT32 m_iSwappedWidth = 0, m_iSwappedHeight = 0; // drawable size at the last swap
    UINT32 m_uiFrameFbo = 0, m_uiFrameColor = 0, m_uiFrameDepth = 0;
    INT32 m_iTargetWidth = 0, m_iTargetHeight = 0;
    UINT32 m_uiPickFbo = 0, m_uiPickColor = 0, m_uiPickDepth = 0;
    float m_afPickPoint[2] = {0, 0};
    bool m_fPickValid = false;
    std::vector<srNode*> m_pickKeys;

    UINT32 m_auiQueries[2] = {0, 0};
    bool m_afQueryPending[2] = {false, false};
    INT32 m_iQueryIndex = 0;
    bool m_fQueryRunning = false;

    std::unordered_map<UINT32, TextureEntry> m_textures;
    // Texture names dropped while another context was current.
    std::vector<UINT32> m_droppedNames;
    void deleteDroppedNames();
    // Invalidations heard while a texture gives its handle for a partial update.
    bool m_fHoldingInvalidations = false;
    std::vector<UINT32> m_heldInvalidations;
    UINT32 m_uiTextureBytes = 0;
    UINT32 m_uiUseClock = 0;

    std::vector<Deferred> m_deferred;
    srColorSurface* m_pReadBack = nullptr;

    friend class srGERD;
};
