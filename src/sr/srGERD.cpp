/*
 * Implements the rendering device: a list of devices by driver name, and for each device the
 * window, frame, matrix, light and fog state that it hands to an srGLBackend. The usual order is
 * loadDevice, createContext, openWindow, then per frame beginFrame, setCamera, setLights,
 * drawBatch calls and endFrame. setCamera comes before setLights because lights are turned into
 * eye space with the view matrix it stores. drawBatch turns a mesh into runs of equal shader and
 * texture, and emitRun sends each run to the backend. State can be set without a context, while
 * calls that need the backend then do nothing or report failure.
 */
#include "sr/srGERD.h"

#include "sr/srCore.h"
#include "sr/srGLBackend.h"
#include "sr/srLight.h"
#include "sr/srMaterial.h"
#include "sr/srModel.h"
#include "sr/srScene.h"
#include "sr/srTexture.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <strings.h>

// ---------------------------------------------------------------------------
// srMatrix4

srMatrix4 srMatrix4::identity()
{
    // Matrices are stored column by column: the element at a row and column is m[column * 4 +
    // row], so the translation sits in m[12], m[13] and m[14].
    srMatrix4 r{};
    r.m[0] = r.m[5] = r.m[10] = r.m[15] = 1.0f;
    return r;
}

// The product applies b to a point first and this matrix second, which is what lets multMatrix add
// a local transformation to the one already loaded.
srMatrix4 srMatrix4::operator*(const srMatrix4& b) const
{
    srMatrix4 r{};
    for (int c = 0; c < 4; ++c)
        for (int row = 0; row < 4; ++row)
        {
            float sum = 0.0f;
            for (int k = 0; k < 4; ++k)
                sum += m[k * 4 + row] * b.m[c * 4 + k];
            r.m[c * 4 + row] = sum;
        }
    return r;
}

// The fourth coordinate is neither computed nor divided by, so this suits model and view matrices
// but not a perspective projection.
srVector3T<float> srMatrix4::transformPoint(const srVector3T<float>& p) const
{
    return {m[0] * p.x + m[4] * p.y + m[8] * p.z + m[12],
            m[1] * p.x + m[5] * p.y + m[9] * p.z + m[13],
            m[2] * p.x + m[6] * p.y + m[10] * p.z + m[14]};
}

// Leaves the translation out, as directions have no position. The result is not normalized, so a
// scaling matrix changes its length.
srVector3T<float> srMatrix4::transformVector(const srVector3T<float>& v) const
{
    return {m[0] * v.x + m[4] * v.y + m[8] * v.z, m[1] * v.x + m[5] * v.y + m[9] * v.z,
            m[2] * v.x + m[6] * v.y + m[10] * v.z};
}

// A singular matrix, or one with infinite or NaN elements, gives the identity, and the caller gets
// no other sign of it. Flattening an axis with scale(1, 1, 0) is enough to get there.
srMatrix4 srMatrix4::inverse() const
{
    // Cofactor expansion in double precision.
    double a[16], inv[16];
    for (int i = 0; i < 16; ++i)
        a[i] = m[i];
    // inv collects the adjugate, the transposed cofactors, in the same column order as m; dividing
    // it by the determinant below gives the inverse.
    inv[0] = a[5] * a[10] * a[15] - a[5] * a[11] * a[14] - a[9] * a[6] * a[15] +
             a[9] * a[7] * a[14] + a[13] * a[6] * a[11] - a[13] * a[7] * a[10];
    inv[4] = -a[4] * a[10] * a[15] + a[4] * a[11] * a[14] + a[8] * a[6] * a[15] -
             a[8] * a[7] * a[14] - a[12] * a[6] * a[11] + a[12] * a[7] * a[10];
    inv[8] = a[4] * a[9] * a[15] - a[4] * a[11] * a[13] - a[8] * a[5] * a[15] +
             a[8] * a[7] * a[13] + a[12] * a[5] * a[11] - a[12] * a[7] * a[9];
    inv[12] = -a[4] * a[9] * a[14] + a[4] * a[10] * a[13] + a[8] * a[5] * a[14] -
              a[8] * a[6] * a[13] - a[12] * a[5] * a[10] + a[12] * a[6] * a[9];
    inv[1] = -a[1] * a[10] * a[15] + a[1] * a[11] * a[14] + a[9] * a[2] * a[15] -
             a[9] * a[3] * a[14] - a[13] * a[2] * a[11] + a[13] * a[3] * a[10];
    inv[5] = a[0] * a[10] * a[15] - a[0] * a[11] * a[14] - a[8] * a[2] * a[15] +
             a[8] * a[3] * a[14] + a[12] * a[2] * a[11] - a[12] * a[3] * a[10];
    inv[9] = -a[0] * a[9] * a[15] + a[0] * a[11] * a[13] + a[8] * a[1] * a[15] -
             a[8] * a[3] * a[13] - a[12] * a[1] * a[11] + a[12] * a[3] * a[9];
    inv[13] = a[0] * a[9] * a[14] - a[0] * a[10] * a[13] - a[8] * a[1] * a[14] +
              a[8] * a[2] * a[13] + a[12] * a[1] * a[10] - a[12] * a[2] * a[9];
    inv[2] = a[1] * a[6] * a[15] - a[1] * a[7] * a[14] - a[5] * a[2] * a[15] + a[5] * a[3] * a[14] +
             a[13] * a[2] * a[7] - a[13] * a[3] * a[6];
    inv[6] = -a[0] * a[6] * a[15] + a[0] * a[7] * a[14] + a[4] * a[2] * a[15] -
             a[4] * a[3] * a[14] - a[12] * a[2] * a[7] + a[12] * a[3] * a[6];
    inv[10] = a[0] * a[5] * a[15] - a[0] * a[7] * a[13] - a[4] * a[1] * a[15] +
              a[4] * a[3] * a[13] + a[12] * a[1] * a[7] - a[12] * a[3] * a[5];
    inv[14] = -a[0] * a[5] * a[14] + a[0] * a[6] * a[13] + a[4] * a[1] * a[14] -
              a[4] * a[2] * a[13] - a[12] * a[1] * a[6] + a[12] * a[2] * a[5];
    inv[3] = -a[1] * a[6] * a[11] + a[1] * a[7] * a[10] + a[5] * a[2] * a[11] -
             a[5] * a[3] * a[10] - a[9] * a[2] * a[7] + a[9] * a[3] * a[6];
    inv[7] = a[0] * a[6] * a[11] - a[0] * a[7] * a[10] - a[4] * a[2] * a[11] + a[4] * a[3] * a[10] +
             a[8] * a[2] * a[7] - a[8] * a[3] * a[6];
    inv[11] = -a[0] * a[5] * a[11] + a[0] * a[7] * a[9] + a[4] * a[1] * a[11] - a[4] * a[3] * a[9] -
              a[8] * a[1] * a[7] + a[8] * a[3] * a[5];
    inv[15] = a[0] * a[5] * a[10] - a[0] * a[6] * a[9] - a[4] * a[1] * a[10] + a[4] * a[2] * a[9] +
              a[8] * a[1] * a[6] - a[8] * a[2] * a[5];
    // The determinant reuses four of the cofactors just computed, expanded along the first column
    // of the matrix.
    double det = a[0] * inv[0] + a[1] * inv[4] + a[2] * inv[8] + a[3] * inv[12];
    if (det == 0.0 || !std::isfinite(det))
        return identity();
    srMatrix4 r;
    for (int i = 0; i < 16; ++i)
        r.m[i] = static_cast<float>(inv[i] / det);
    return r;
}

// ---------------------------------------------------------------------------
// The device list

namespace
{
// One row of the driver table. The driver name is what loadDevice looks for, and fSoftware is
// passed through the device to srGLBackend::create.
struct DriverInfo
{
    const char* pszDriver;
    const char* pszDevice;
    bool fSoftware;
};

// The drivers this build has. Other names the configuration may carry
// ("srDD_DirectX6", "srDD_DirectX7", "srDD_Glide2x") have no driver here.
constexpr DriverInfo DRIVERS[] = {
    {"srDD_OpenGL", "OpenGL", false},
    {"srDD_Software", "Software", true},
};

// Owns the devices. The vector holds pointers to them, so a device stays at its address when the
// list grows, and the raw pointers handed out by loadDevice and getGERD last until unloadAll.
std::vector<std::unique_ptr<srGERD>>& Devices()
{
    static std::vector<std::unique_ptr<srGERD>> devices;
    return devices;
}

// Compares without regard to case and returns a row of the static table, or null for a null or
// unknown name.
const DriverInfo* FindDriver(const char* name)
{
    if (!name)
        return nullptr;
    for (const DriverInfo& info : DRIVERS)
        if (strcasecmp(info.pszDriver, name) == 0)
            return &info;
    return nullptr;
}

// Sizes offered besides the display's own modes: full screen draws into a
// frame of the mode's size and scales it to the desktop.
constexpr INT32 STANDARD_SIZES[][2] = {{640, 480},   {800, 600},  {1024, 768},  {1280, 720},
                                       {1280, 1024}, {1600, 900}, {1600, 1200}, {1920, 1080}};
} // namespace

// Built from the table at the first call and kept in table order, so the returned reference stays
// good afterwards.
const std::vector<std::string>& srGERD::getDriverNames()
{
    static const std::vector<std::string> names = []
    {
        std::vector<std::string> out;
        for (const DriverInfo& info : DRIVERS)
            out.emplace_back(info.pszDriver);
        return out;
    }();
    return names;
}

// Takes a list that ends with a null pointer, in order of preference, and returns the first driver
// that exists here. With srDD_Glide2x, srDD_OpenGL, null the first name finds no row and the
// OpenGL device is returned.
srGERD* srGERD::loadDevice(const char* const* driverNames, INT32)
{
    if (!driverNames)
        return nullptr;
    for (const char* const* name = driverNames; *name; ++name)
        if (srGERD* device = loadDevice(*name))
            return device;
    return nullptr;
}

// There is one device per driver: a second call with the same name, in whatever case, returns the
// device made by the first. No context is created yet, so success says nothing about whether the
// driver can draw.
srGERD* srGERD::loadDevice(const char* driverName)
{
    const DriverInfo* info = FindDriver(driverName);
    if (!info)
        return nullptr;
    // The device keeps the table's spelling of its name, so an exact comparison is enough here.
    for (auto& device : Devices())
        if (device->m_strDriver == info->pszDriver)
            return device.get();
    Devices().push_back(
        std::unique_ptr<srGERD>(new srGERD(info->pszDriver, info->pszDevice, info->fSoftware)));
    return Devices().back().get();
}

// Loads a device for each row of the table. Devices that are loaded already are kept, so repeated
// calls return the same count.
INT32 srGERD::loadDevices(const char*)
{
    for (const DriverInfo& info : DRIVERS)
        loadDevice(info.pszDriver);
    return getGERDCount();
}

INT32 srGERD::getGERDCount()
{
    return static_cast<INT32>(Devices().size());
}

srGERD* srGERD::getGERD(INT32 index)
{
    if (index < 0 || index >= getGERDCount())
        return nullptr;
    return Devices()[static_cast<size_t>(index)].get();
}

// Destroys the devices and with them their contexts; pointers from loadDevice and getGERD must not
// be used after this.
void srGERD::unloadAll()
{
    Devices().clear();
}

// The version text set here is provisional; createContext replaces it once a backend exists.
srGERD::srGERD(const std::string& driver, const std::string& deviceName, bool software)
    : m_strDriver(driver), m_strDeviceName(deviceName),
      m_strDriverVersion(driver + " 1.0 (OpenGL 3.3 core" +
                         (software ? ", Mesa software rasterizer)" : ")")),
      m_fSoftware(software)
{
}

srGERD::~srGERD()
{
    deleteContext();
}

// ---------------------------------------------------------------------------
// Context and window

bool srGERD::createContext(void* window)
{
    if (m_pBackend)
        return true;
    std::string version = m_strDriver + " 1.0";
    std::string error;
    srGLBackend* backend =
        srGLBackend::create(*this, static_cast<SDL_Window*>(window), m_fSoftware, version, error);
    if (!backend)
    {
        m_strLastError = error;
        return false;
    }
    m_pBackend.reset(backend);
    m_strDriverVersion = version;
    INT32 w = 0, h = 0;
    m_pBackend->getWindowSize(w, h);
    // A window without a size yet leaves the earlier frame size in place.
    if (w > 0 && h > 0)
    {
        m_iWidth = w;
        m_iHeight = h;
    }
    m_pBackend->resizeTarget(m_iWidth, m_iHeight);
    // Viewport and scissor are clamped to m_iWidth and m_iHeight, so they are set after the size
    // is known.
    setViewPort(0, 0, m_iWidth, m_iHeight);
    setScissor(0, 0, m_iWidth, m_iHeight);
    return true;
}

// Also run by the destructor. Dropping the mode list makes the next query read the display again;
// matrices, lights and fog are left as they are for a later context.
void srGERD::deleteContext()
{
    m_fWindowOpen = false;
    m_fInFrame = false;
    m_iPickDepth = 0;
    m_pBackend.reset();
    m_displayModes.clear();
}

bool srGERD::isContextCreated() const
{
    return m_pBackend != nullptr;
}

// Fills the mode list once; later calls return at once while it has entries. If SDL's video part
// cannot start, the list stays empty and the next query tries again.
void srGERD::loadDisplayModes()
{
    if (!m_displayModes.empty())
        return;
    // The video subsystem stays up once started (see srGLBackend).
    if (!SDL_WasInit(SDL_INIT_VIDEO) && SDL_InitSubSystem(SDL_INIT_VIDEO) != 0)
        return;
    // Fallback size in case the desktop mode cannot be read.
    INT32 desktopW = 640, desktopH = 480;
    SDL_DisplayMode desktop{};
    if (SDL_GetDesktopDisplayMode(0, &desktop) == 0)
    {
        desktopW = desktop.w;
        desktopH = desktop.h;
    }
    std::vector<std::pair<INT32, INT32>> sizes;
    // SDL reports failure as a negative count, which simply skips the loop and leaves the standard
    // sizes.
    INT32 count = SDL_GetNumDisplayModes(0);
    for (INT32 i = 0; i < count; ++i)
    {
        SDL_DisplayMode mode{};
        if (SDL_GetDisplayMode(0, i, &mode) == 0)
            sizes.emplace_back(mode.w, mode.h);
    }
    // Standard sizes must fit the desktop, but 640 x 480 is offered on a smaller one too. A 1366 x
    // 768 desktop gets 640 x 480, 800 x 600, 1024 x 768 and 1280 x 720 from this table.
    for (const auto& size : STANDARD_SIZES)
        if (size[0] <= std::max(desktopW, 640) && size[1] <= std::max(desktopH, 480))
            sizes.emplace_back(size[0], size[1]);
    std::sort(sizes.begin(), sizes.end(),
              [](const auto& a, const auto& b)
              { return a.first != b.first ? a.first > b.first : a.second > b.second; });
    // Displays list a size once per refresh rate, and the standard sizes may repeat it.
    // std::unique drops only neighbours that are equal, so the sort has to come first.
    sizes.erase(std::unique(sizes.begin(), sizes.end()), sizes.end());
    // Each size takes two neighbouring entries, 32 bits before 16, so the size at position k has
    // the mode indexes 2k and 2k + 1, the largest size first.
    for (const auto& [w, h] : sizes)
        for (INT32 depth : {32, 16})
            m_displayModes.push_back({w, h, depth});
}

INT32 srGERD::getDisplayModeCount()
{
    loadDisplayModes();
    return static_cast<INT32>(m_displayModes.size());
}

bool srGERD::getDisplayModeInfo(INT32 index, srDisplayMode& info)
{
    loadDisplayModes();
    if (index < 0 || index >= static_cast<INT32>(m_displayModes.size()))
        return false;
    info = m_displayModes[static_cast<size_t>(index)];
    return true;
}

// Finds an exact match of all three values, so a depth other than 32 or 16 gives -1. That -1
// passed on to openWindow asks for a window instead of a full-screen mode, so check it first.
INT32 srGERD::getDisplayMode(INT32 width, INT32 height, INT32 depth)
{
    loadDisplayModes();
    for (size_t i = 0; i < m_displayModes.size(); ++i)
    {
        const srDisplayMode& m = m_displayModes[i];
        if (m.iWidth == width && m.iHeight == height && m.iDepth == depth)
            return static_cast<INT32>(i);
    }
    return -1;
}

// A mode of 0 or more is an index into the mode list and makes the frame that mode's size; a
// negative one opens a plain window and takes the window's own size. m_fWindowOpen is set last, so
// the error returns leave it as it was.
INT32 srGERD::openWindow(INT32 mode)
{
    if (!m_pBackend)
        return SR_ERROR_NO_CONTEXT;
    srDisplayMode info{};
    if (mode >= 0 && !getDisplayModeInfo(mode, info))
        return SR_ERROR_BAD_MODE;
    if (!m_pBackend->showWindow(mode >= 0 ? &info : nullptr))
        return SR_ERROR_WINDOW;
    if (mode >= 0)
    {
        m_iWidth = info.iWidth;
        m_iHeight = info.iHeight;
    }
    else
        m_pBackend->getWindowSize(m_iWidth, m_iHeight);
    // The target gets the new size before viewport and scissor are reset to cover it, and the swap
    // interval remembered from earlier calls is applied to the window now shown.
    m_pBackend->resizeTarget(m_iWidth, m_iHeight);
    setViewPort(0, 0, m_iWidth, m_iHeight);
    setScissor(0, 0, m_iWidth, m_iHeight);
    m_pBackend->setSwapInterval(m_iSwapInterval);
    m_fWindowOpen = true;
    return SR_OK;
}

// Drawing that was put off goes out before the window is hidden. The backend stays alive, so
// openWindow can show the window again; an open frame is abandoned, and a later endFrame does
// nothing.
void srGERD::closeWindow(INT32)
{
    if (m_pBackend && m_fWindowOpen)
    {
        m_pBackend->flushDeferred();
        m_pBackend->hideWindow();
    }
    m_fWindowOpen = false;
    m_fInFrame = false;
}

// The stored size changes only when the backend accepts the new one; without a context the call
// returns false.
bool srGERD::setOutputSize(INT32 width, INT32 height)
{
    if (!m_pBackend || !m_pBackend->setWindowSize(width, height))
        return false;
    m_iWidth = width;
    m_iHeight = height;
    setViewPort(0, 0, width, height);
    setScissor(0, 0, width, height);
    return true;
}

// ---------------------------------------------------------------------------
// Global state

void srGERD::toggle(INT32 flag)
{
    if (flag >= 0 && flag < 32)
        m_uiFlags ^= 1u << flag;
}

// Saves the enable flags, the cull mode and the winding together. Polygon mode, fog and the rest
// are not part of it.
void srGERD::pushEnableState()
{
    m_enableStack.push_back({m_uiFlags, m_iCullMode, m_iWinding});
}

void srGERD::popEnableState()
{
    if (m_enableStack.empty())
        return;
    // s refers into the stack, so the values are copied out before the entry is removed. A pop
    // without a push has already returned and changes nothing.
    const EnableState& s = m_enableStack.back();
    m_uiFlags = s.uiFlags;
    m_iCullMode = s.iCullMode;
    m_iWinding = s.iWinding;
    m_enableStack.pop_back();
}

// Any value but 0 counts as 1, so 2 and -1 both become 1. The choice is kept without a context and
// applied when openWindow succeeds.
void srGERD::setSwapInterval(INT32 interval)
{
    m_iSwapInterval = interval ? 1 : 0;
    if (m_pBackend)
        m_pBackend->setSwapInterval(m_iSwapInterval);
}

void srGERD::setGamma(float red, float green, float blue)
{
    // A gamma of 0 or below has no meaning; such a channel keeps 1.
    m_afGamma[0] = red > 0.0f ? red : 1.0f;
    m_afGamma[1] = green > 0.0f ? green : 1.0f;
    m_afGamma[2] = blue > 0.0f ? blue : 1.0f;
}

void srGERD::getGamma(float& red, float& green, float& blue) const
{
    red = m_afGamma[0];
    green = m_afGamma[1];
    blue = m_afGamma[2];
}

// Unknown modes are ignored and the present one stays.
void srGERD::setPolygonMode(INT32 mode)
{
    if (mode == SR_POLYGON_FILLED || mode == SR_POLYGON_WIREFRAME)
        m_iPolygonMode = mode;
}

// ---------------------------------------------------------------------------
// Textures

void srGERD::setTextureDefaultMipmap(INT32 mode)
{
    if (mode == m_iDefaultMipmap)
        return;
    // Resident textures were made with or without their levels.
    m_iDefaultMipmap = mode;
    invalidateTextures();
}

// Stores the new limit and drops the resident textures, so they are loaded again under it.
void srGERD::setTextureCacheSize(UINT32 bytes)
{
    m_uiTextureCacheSize = bytes;
    invalidateTextureCache();
}

UINT32 srGERD::getTextureCacheUsed() const
{
    return m_pBackend ? m_pBackend->getTextureBytes() : 0;
}

// Kept between 0 and 8: a level of 12 is stored as 8, and -1 as 0.
void srGERD::setTextureReduction(INT32 level)
{
    level = std::clamp(level, 0, 8);
    if (level == m_iTextureReduction)
        return;
    m_iTextureReduction = level;
}

void srGERD::invalidateTextures()
{
    if (m_pBackend)
        m_pBackend->invalidateTextures();
}

void srGERD::invalidateTextureCache()
{
    invalidateTextures();
}

// Makes the device's context current before binding, because with several devices another one's
// context may be current. Returns false without a context or a texture.
bool srGERD::setTexture(srTexture* texture)
{
    if (!m_pBackend || !texture)
        return false;
    m_pBackend->makeCurrent();
    return m_pBackend->bindTexture(texture);
}

void srGERD::unsetTexture() {}

bool srGERD::setTextureSubImage(srTexture* texture, INT32 x, INT32 y, INT32 width, INT32 height)
{
    return m_pBackend && m_pBackend->updateTextureRect(texture, x, y, width, height);
}

// ---------------------------------------------------------------------------
// Frames

void srGERD::beginFrame()
{
    if (!m_pBackend)
        return;
    // A window resized since the last frame is drawn at its new size from
    // this frame on.
    INT32 w = 0, h = 0;
    // The backend is asked for a resize even while the window is closed, but the new size is used
    // only when it is open.
    if (m_pBackend->takeDrawableResize(w, h) && m_fWindowOpen)
    {
        m_iWidth = w;
        m_iHeight = h;
        m_pBackend->resizeTarget(w, h);
        setViewPort(0, 0, w, h);
        setScissor(0, 0, w, h);
    }
    m_pBackend->beginFrame();
    m_fInFrame = true;
    m_iPickDepth = 0;
    ++m_statistics.iFrames;
}

// Hands the backend the stored clear values and the scissor rectangle along with the two choices
// of what to clear.
void srGERD::clear(bool colour, bool depth)
{
    if (!m_pBackend)
        return;
    m_pBackend->clear(colour, depth, m_afClearColor, m_fClearDepth, m_aiScissor);
}

void srGERD::setClearColor(float red, float green, float blue, float alpha)
{
    m_afClearColor[0] = red;
    m_afClearColor[1] = green;
    m_afClearColor[2] = blue;
    m_afClearColor[3] = alpha;
}

namespace
{
// Limits a rectangle of edges, not of origin and size, to the frame. The right and bottom edges
// are clamped from the finished left and top ones, so the order of lines matters and the rectangle
// never turns inside out. In a frame 640 wide, x0 = 700 and x1 = 100 both become 640, an empty
// width.
void ClampRect(INT32* rect, INT32 x0, INT32 y0, INT32 x1, INT32 y1, INT32 width, INT32 height)
{
    rect[0] = std::clamp(x0, 0, width);
    rect[1] = std::clamp(y0, 0, height);
    rect[2] = std::clamp(x1, rect[0], width);
    rect[3] = std::clamp(y1, rect[1], height);
}
} // namespace

void srGERD::setViewPort(INT32 x0, INT32 y0, INT32 x1, INT32 y1)
{
    ClampRect(m_aiViewport, x0, y0, x1, y1, m_iWidth, m_iHeight);
}

void srGERD::getViewPort(INT32& x0, INT32& y0, INT32& x1, INT32& y1) const
{
    x0 = m_aiViewport[0];
    y0 = m_aiViewport[1];
    x1 = m_aiViewport[2];
    y1 = m_aiViewport[3];
}

void srGERD::setScissor(INT32 x0, INT32 y0, INT32 x1, INT32 y1)
{
    ClampRect(m_aiScissor, x0, y0, x1, y1, m_iWidth, m_iHeight);
}

void srGERD::flushRenderers()
{
    if (m_pBackend)
        m_pBackend->flushDeferred();
}

// Without a matching beginFrame nothing happens, so a second call is harmless. The backend's
// present runs even when nothing is to be shown, with false as its argument.
void srGERD::endFrame()
{
    if (!m_pBackend || !m_fInFrame)
        return;
    m_iPickDepth = 0;
    m_pBackend->present(isEnabled(SR_ENABLE_PRESENT) && m_fWindowOpen);
    m_fInFrame = false;
}

// Inside a frame this ends it, which also presents it; outside one it asks the backend to flip,
// provided that the window is open and presenting is enabled.
void srGERD::flipFrame()
{
    if (!m_pBackend)
        return;
    if (m_fInFrame)
        endFrame();
    else if (m_fWindowOpen && isEnabled(SR_ENABLE_PRESENT))
        m_pBackend->flip();
}

// Deferred drawing is flushed first, so that the pixels read back include it. Returns null without
// a context.
srColorSurface* srGERD::lockBuffer()
{
    if (!m_pBackend)
        return nullptr;
    m_pBackend->flushDeferred();
    return m_pBackend->readFrame();
}

void srGERD::unlockBuffer() {}

// ---------------------------------------------------------------------------
// Matrices

void srGERD::setMatrixMode(INT32 mode)
{
    if (mode == SR_MATRIX_MODELVIEW || mode == SR_MATRIX_PROJECTION)
        m_iMatrixMode = mode;
}

// Saves a copy of the current matrix on the stack of the present mode; the matrix itself stays
// loaded. The two modes have separate stacks, so push and pop must be called in the same mode.
void srGERD::pushMatrix()
{
    m_aStacks[m_iMatrixMode].push_back(current());
}

// A pop on an empty stack keeps the current matrix.
void srGERD::popMatrix()
{
    auto& stack = m_aStacks[m_iMatrixMode];
    if (stack.empty())
        return;
    current() = stack.back();
    stack.pop_back();
}

void srGERD::loadIdentity()
{
    current() = srMatrix4::identity();
}

void srGERD::loadMatrix(const srMatrix4& matrix)
{
    current() = matrix;
}

// The new matrix goes on the right, so it acts on points before what is already loaded. After
// translate(10, 0, 0) and scale(2, 2, 2) the point (1, 0, 0) is first doubled and then moved, to
// (12, 0, 0).
void srGERD::multMatrix(const srMatrix4& matrix)
{
    current() = current() * matrix;
}

void srGERD::translate(float x, float y, float z)
{
    srMatrix4 t = srMatrix4::identity();
    t.m[12] = x;
    t.m[13] = y;
    t.m[14] = z;
    multMatrix(t);
}

void srGERD::scale(float x, float y, float z)
{
    srMatrix4 s = srMatrix4::identity();
    s.m[0] = x;
    s.m[5] = y;
    s.m[10] = z;
    multMatrix(s);
}

// The angle is in radians and the axis may have any length but 0, which leaves the matrix
// unchanged. A quarter turn about z has c = 0, s = 1, t = 1 and takes (1, 0, 0) to (0, 1, 0).
void srGERD::rotate(float angle, float x, float y, float z)
{
    srVector3T<double> axis(x, y, z);
    double len = std::sqrt(axis.lengthSquared());
    if (len == 0.0)
        return;
    axis = axis * (1.0 / len);
    // Rodrigues' form: positive angles turn the same way as srMatrix3T's rotations.
    double c = std::cos(angle), s = std::sin(angle), t = 1.0 - c;
    srMatrix3T<double> r =
        srMatrix3T<double>::rows({t * axis.x * axis.x + c, t * axis.x * axis.y - s * axis.z,
                                  t * axis.x * axis.z + s * axis.y},
                                 {t * axis.x * axis.y + s * axis.z, t * axis.y * axis.y + c,
                                  t * axis.y * axis.z - s * axis.x},
                                 {t * axis.x * axis.z - s * axis.y,
                                  t * axis.y * axis.z + s * axis.x, t * axis.z * axis.z + c});
    multMatrix(matrixFromPlacement({r, {0, 0, 0}}));
}

// Any mode but the projection answers the model-view matrix. The reference is to the live matrix,
// so copy it if it must outlast later matrix calls.
const srMatrix4& srGERD::getMatrix(INT32 mode) const
{
    return m_aMatrices[mode == SR_MATRIX_PROJECTION ? 1 : 0];
}

// Computed anew at each call, so keep the result when it is needed often. A singular matrix gives
// the identity, as in inverse.
srMatrix4 srGERD::getInverseMatrix(INT32 mode) const
{
    return getMatrix(mode).inverse();
}

// Placements are indexed by row, then column, in double precision; this reorders them into the
// column layout of srMatrix4 and narrows them to float.
srMatrix4 srGERD::matrixFromPlacement(const srPlacement& placement)
{
    srMatrix4 r = srMatrix4::identity();
    for (int row = 0; row < 3; ++row)
        for (int c = 0; c < 3; ++c)
            r.m[c * 4 + row] = static_cast<float>(placement.mLinear.m[row][c]);
    r.m[12] = static_cast<float>(placement.vTranslation.x);
    r.m[13] = static_cast<float>(placement.vTranslation.y);
    r.m[14] = static_cast<float>(placement.vTranslation.z);
    return r;
}

// Builds the projection from the camera's view plane and clip distances, then loads the view
// through applyCameraMatrices. A null camera is only remembered: the matrices of the one before it
// stay loaded.
void srGERD::setCamera(srCamera* camera)
{
    m_pCamera = camera;
    if (!camera)
        return;
    // The edges left, bottom, right and top of the view plane, and its distance d from the eye.
    double l, b, r, t, d;
    camera->getViewPlane(l, b, r, t, d);
    double n = camera->getNearClip(), f = camera->getFarClip();
    // The three corrections keep the divisions below finite: a view plane distance, a near
    // distance above 0, and a far distance beyond the near one. With n = 5 and f = 5, f becomes
    // 10.
    if (d <= 0.0)
        d = 1.0;
    if (n <= 0.0)
        n = 1e-4;
    if (f <= n)
        f = n * 2.0;
    srMatrix4 p{};
    if (camera->isOrthographic() && r != l && t != b)
    {
        // A box of the camera frame: x and y as they stand, z from the near to
        // the far clip distance (the camera looks along +z).
        p = srMatrix4::identity();
        p.m[0] = static_cast<float>(2.0 / (r - l));
        p.m[5] = static_cast<float>(2.0 / (t - b));
        // With m[14] this maps the near distance to -1 and the far one to 1. For n = 1 and f = 3
        // it is z - 2, so 1 gives -1 and 3 gives 1.
        p.m[10] = static_cast<float>(2.0 / (f - n));
        p.m[12] = static_cast<float>(-(r + l) / (r - l));
        p.m[13] = static_cast<float>(-(t + b) / (t - b));
        p.m[14] = static_cast<float>(-(f + n) / (f - n));
        applyCameraMatrices(camera, p);
        return;
    }
    // Slides the window edges from the view plane to the near plane along the lines through the
    // eye: an edge at -2 on a plane at distance 4 lies at -0.5 for n = 1.
    double L = l * n / d, R = r * n / d, B = b * n / d, T = t * n / d;
    // A GL frustum of the camera frame with z reversed (the camera looks along +z).
    p.m[0] = static_cast<float>(2.0 * n / (R - L));
    p.m[5] = static_cast<float>(2.0 * n / (T - B));
    p.m[8] = static_cast<float>(-(R + L) / (R - L));
    p.m[9] = static_cast<float>(-(T + B) / (T - B));
    // With m[14] and the division by w, depth again runs from -1 to 1. For n = 1 and f = 3 clip z
    // is 2z - 3, so z = 1 gives -1 / 1 = -1 and z = 3 gives 3 / 3 = 1.
    p.m[10] = static_cast<float>((f + n) / (f - n));
    // Clip w becomes the eye-space z, so points in front of the camera have a positive w. The sign
    // goes together with those of m[8], m[9] and m[10].
    p.m[11] = 1.0f;
    p.m[14] = static_cast<float>(-2.0 * f * n / (f - n));
    applyCameraMatrices(camera, p);
}

void srGERD::applyCameraMatrices(srCamera* camera, const srMatrix4& projection)
{
    m_aMatrices[SR_MATRIX_PROJECTION] = projection;
    // The view is the inverse of the camera's placement in the world. It is kept apart from the
    // model-view matrix, which starts as a copy and then changes per object, so that setLights can
    // still use the pure view.
    m_mView = matrixFromPlacement(camera->getWorldSpaceMatrix()).inverse();
    m_aMatrices[SR_MATRIX_MODELVIEW] = m_mView;
    double envStart, envEnd;
    camera->getEnvironmentRange(envStart, envEnd);
    // Replaces a range set by hand, so a caller's own setEnvironmentRange has to follow setCamera.
    setEnvironmentRange(static_cast<float>(envStart), static_cast<float>(envEnd));
}

// Sets only the projection and detaches the camera; the model-view matrix stays. An empty range on
// any axis leaves everything as it was. With left 0, right 640, bottom 480 and top 0, x = 0 maps
// to -1, x = 640 to 1 and y = 0 to 1, which gives pixel coordinates running downwards.
void srGERD::setOrthographic(float left, float right, float bottom, float top, float nearDistance,
                             float farDistance)
{
    srMatrix4 p = srMatrix4::identity();
    if (right == left || top == bottom || farDistance == nearDistance)
        return;
    p.m[0] = 2.0f / (right - left);
    p.m[5] = 2.0f / (top - bottom);
    p.m[10] = 2.0f / (farDistance - nearDistance);
    p.m[12] = -(right + left) / (right - left);
    p.m[13] = -(top + bottom) / (top - bottom);
    p.m[14] = -(farDistance + nearDistance) / (farDistance - nearDistance);
    m_aMatrices[SR_MATRIX_PROJECTION] = p;
    m_pCamera = nullptr;
}

// ---------------------------------------------------------------------------
// Visibility tests

namespace
{
// Clip-space planes of a matrix (x, y and z between -w and w), as (a, b, c, d).
void FrustumPlanes(const srMatrix4& m, float planes[6][4])
{
    auto row = [&](int r, int c) { return m.m[c * 4 + r]; };
    for (int i = 0; i < 3; ++i)
        for (int sign = 0; sign < 2; ++sign)
        {
            float* p = planes[i * 2 + sign];
            float s = sign ? -1.0f : 1.0f;
            for (int c = 0; c < 4; ++c)
                p[c] = row(3, c) + s * row(i, c);
        }
}
} // namespace

// Moves a sphere into eye space. The radius grows by the longest of the three transformed axes, so
// under uneven scaling the sphere still covers the object: radius 5 under scale(1, 3, 2) becomes
// 15.
void srGERD::getEyeSpaceBounds(const srVector3T<float>& centre, float radius,
                               srVector3T<float>& eyeCentre, float& eyeRadius) const
{
    const srMatrix4& mv = m_aMatrices[SR_MATRIX_MODELVIEW];
    eyeCentre = mv.transformPoint(centre);
    float scale = 0.0f;
    for (int c = 0; c < 3; ++c)
        scale = std::max(scale,
                         srVector3T<float>(mv.m[c * 4], mv.m[c * 4 + 1], mv.m[c * 4 + 2]).length());
    eyeRadius = radius * scale;
}

// Returns false only when the sphere lies wholly behind one frustum or user clip plane. A sphere
// just outside a corner can still pass, so true means that it may be visible.
bool srGERD::testBoundingSphere(const srVector3T<float>& centre, float radius) const
{
    srVector3T<float> eye;
    float r = 0.0f;
    getEyeSpaceBounds(centre, radius, eye, r);
    float planes[6][4];
    FrustumPlanes(m_aMatrices[SR_MATRIX_PROJECTION], planes);
    for (auto& p : planes)
    {
        // The planes are not normalized, so the length of the normal is divided out before
        // comparing with the radius. A plane without a normal gives no distance and is skipped.
        float len = std::sqrt(p[0] * p[0] + p[1] * p[1] + p[2] * p[2]);
        if (len == 0.0f)
            continue;
        if ((p[0] * eye.x + p[1] * eye.y + p[2] * eye.z + p[3]) / len < -r)
            return false;
    }
    for (int i = 0; i < SR_MAX_CLIP_PLANES; ++i)
    {
        if (!m_afClipPlaneOn[i])
            continue;
        // User clip planes are compared with the eye-space centre, without the model-view matrix,
        // so setClipPlane expects them in eye space.
        const srPolyEqtns& p = m_aClipPlanes[i];
        float len = std::sqrt(p.a * p.a + p.b * p.b + p.c * p.c);
        if (len > 0.0f && (p.a * eye.x + p.b * eye.y + p.c * eye.z + p.d) / len < -r)
            return false;
    }
    return true;
}

// Rejects a box only when all eight corners lie behind the same plane. Corners that are outside
// different planes do not reject it, because the box may still cross the view.
bool srGERD::testBoundingBox(const srVector3T<float>& minimum,
                             const srVector3T<float>& maximum) const
{
    const srMatrix4& mv = m_aMatrices[SR_MATRIX_MODELVIEW];
    srVector3T<float> eye[8];
    // Bits 0, 1 and 2 of i choose the maximum for x, y and z: i = 5 is the corner with maximum x,
    // minimum y and maximum z.
    for (int i = 0; i < 8; ++i)
        eye[i] = mv.transformPoint({i & 1 ? maximum.x : minimum.x, i & 2 ? maximum.y : minimum.y,
                                    i & 4 ? maximum.z : minimum.z});
    float planes[6][4];
    FrustumPlanes(m_aMatrices[SR_MATRIX_PROJECTION], planes);
    // Only the sign counts here, so the planes need no normalizing as they do for the sphere. A
    // corner exactly on the plane counts as inside.
    auto allOutside = [&](float a, float b, float c, float d)
    {
        for (const auto& e : eye)
            if (a * e.x + b * e.y + c * e.z + d >= 0.0f)
                return false;
        return true;
    };
    for (auto& p : planes)
        if (allOutside(p[0], p[1], p[2], p[3]))
            return false;
    for (int i = 0; i < SR_MAX_CLIP_PLANES; ++i)
        if (m_afClipPlaneOn[i])
        {
            const srPolyEqtns& p = m_aClipPlanes[i];
            if (allOutside(p.a, p.b, p.c, p.d))
                return false;
        }
    return true;
}

// ---------------------------------------------------------------------------
// Clip planes, light and fog

void srGERD::setClipPlane(INT32 index, const srPolyEqtns& plane)
{
    if (index < 0 || index >= SR_MAX_CLIP_PLANES)
        return;
    m_aClipPlanes[index] = plane;
    m_afClipPlaneOn[index] = true;
}

void srGERD::disableClipPlane(INT32 index)
{
    if (index < 0 || index >= SR_MAX_CLIP_PLANES)
        return;
    m_afClipPlaneOn[index] = false;
    // An unused plane keeps everything.
    m_aClipPlanes[index] = {0, 0, 0, 1};
}

INT32 srGERD::getClipPlaneCount() const
{
    return static_cast<INT32>(
        std::count(std::begin(m_afClipPlaneOn), std::end(m_afClipPlaneOn), true));
}

// The base ambient colour. The ambient lights of the scene are summed apart from it, in setLights.
void srGERD::setAmbientLight(float red, float green, float blue, float alpha)
{
    m_vAmbient.set(red, green, blue, alpha);
}

// Takes a snapshot of the lights in eye space: moving a light, changing its colour or setting
// another camera has no effect on the stored values until this is called again. Null entries are
// skipped.
void srGERD::setLights(const std::vector<srLight*>& lights)
{
    m_lights = lights;
    m_lightUniforms.clear();
    m_vLightAmbient.set(0, 0, 0);
    for (srLight* light : lights)
    {
        if (!light)
            continue;
        float intensity = light->getEffectiveIntensity();
        const srVector3T<float>& diffuse = light->getDiffuseColor();
        // Ambient lights are added into one colour and take no device light slot, so their number
        // is not limited.
        if (light->getType() == SR_LIGHT_AMBIENT)
        {
            m_vLightAmbient += light->getAmbientColor() * intensity;
            continue;
        }
        // Goes on instead of stopping when the slots are full, so that ambient lights later in the
        // list are still added.
        if (static_cast<INT32>(m_lightUniforms.size()) >= SR_MAX_DEVICE_LIGHTS)
            continue;
        LightUniform u{};
        // A light without the diffuse flag gets black but still takes a slot.
        bool contributes = light->getLightFlags() & SR_LIGHT_DIFFUSE;
        for (int i = 0; i < 3; ++i)
            u.afColor[i] = contributes ? diffuse[i] * intensity : 0.0f;
        if (light->getType() == SR_LIGHT_DIRECTIONAL)
        {
            srVector3T<float> dir(light->getWorldSpaceDOF());
            // A direction must not pick up the camera's translation, hence transformVector. The
            // fourth component 0 marks it as a direction, where a located light has 1.
            srVector3T<float> eyeDir = m_mView.transformVector(dir);
            u.afPosition[0] = eyeDir.x;
            u.afPosition[1] = eyeDir.y;
            u.afPosition[2] = eyeDir.z;
            u.afPosition[3] = 0.0f;
        }
        else
        {
            srVector3T<float> at(light->getWorldSpaceLocation());
            srVector3T<float> eye = m_mView.transformPoint(at);
            u.afPosition[0] = eye.x;
            u.afPosition[1] = eye.y;
            u.afPosition[2] = eye.z;
            u.afPosition[3] = 1.0f;
        }
        bool attenuated = light->getLightFlags() & SR_LIGHT_ATTENUATED;
        // Factors 1, 0 and 0 make the attenuation a constant 1, so a light without the flag keeps
        // its strength at any distance.
        u.afAttenuation[0] = attenuated ? light->getConstantAttenuation() : 1.0f;
        u.afAttenuation[1] = attenuated ? light->getLinearAttenuation() : 0.0f;
        u.afAttenuation[2] = attenuated ? light->getQuadraticAttenuation() : 0.0f;
        u.afAttenuation[3] = light->getCutOff();
        u.uiGroups = light->getGroupMask();
        m_lightUniforms.push_back(u);
    }
}

// Deferred drawing goes out first, so that it still gets the old fog colour.
void srGERD::setFogColor(float red, float green, float blue)
{
    flushRenderers();
    m_vFogColor.set(red, green, blue);
}

// The density is held between 0 and 1; start and end are stored as given.
void srGERD::setFog(float start, float end, float density)
{
    m_fFogStart = start;
    m_fFogEnd = end;
    m_fFogDensity = std::clamp(density, 0.0f, 1.0f);
}

void srGERD::getFog(float& start, float& end, float& density) const
{
    start = m_fFogStart;
    end = m_fFogEnd;
    density = m_fFogDensity;
}

void srGERD::setEnvironmentRange(float start, float end)
{
    m_fEnvironmentStart = start;
    m_fEnvironmentEnd = end;
}

// ---------------------------------------------------------------------------
// Picking

void srGERD::pushPick(float x, float y)
{
    if (!m_pBackend)
        return;
    m_pBackend->startPick(x, y, false);
    ++m_iPickDepth;
}

// Returns null without a context or without an open pick, which includes a pick that was begun in
// an earlier frame.
srNode* srGERD::popPick()
{
    if (!m_pBackend || m_iPickDepth == 0)
        return nullptr;
    --m_iPickDepth;
    return m_pBackend->readPick();
}

// ---------------------------------------------------------------------------
// Drawing

namespace
{
struct MaterialColours
{
    srMaterial* pMaterial;
    srMaterialInfo info;
};

// Asks each material for its colours once per batch and finds them again by pointer. The search is
// linear, which suits the few materials of one mesh. A null material gets a default record.
const srMaterialInfo& InfoOf(srMaterial* material, std::vector<MaterialColours>& cache)
{
    for (const MaterialColours& entry : cache)
        if (entry.pMaterial == material)
            return entry.info;
    cache.push_back({material, {}});
    if (material)
        material->getMaterialInfo(cache.back().info);
    return cache.back().info;
}
} // namespace

// Sends the triangles gathered so far as one draw call and counts them. An empty run returns
// before the counters, which is why drawBatch may call this before its first run has any
// triangles.
void srGERD::emitRun(UINT32 shader, srTexture* texture, const float* emissive, bool over)
{
    INT32 corners = 0;
    if (m_fIndexedRun)
    {
        if (m_indices.empty())
            return;
        corners = static_cast<INT32>(m_indices.size());
        m_pBackend->drawIndexed(m_scratch.data(), static_cast<INT32>(m_scratch.size()),
                                m_indices.data(), corners, shader, texture, emissive, over);
        // Only the indexes are dropped: the vertices in m_scratch belong to the whole batch and
        // serve the following runs as well.
        m_indices.clear();
    }
    else
    {
        if (m_scratch.empty())
            return;
        corners = static_cast<INT32>(m_scratch.size());
        m_pBackend->draw(m_scratch.data(), corners, shader, texture, emissive, over);
        m_scratch.clear();
    }
    ++m_statistics.iDrawCalls;
    m_statistics.iTrianglesDrawn += corners / 3;
    // Counts corners, not distinct vertices: two triangles that share an edge add 6 in either
    // form.
    m_statistics.iVerticesDrawn += corners;
}

// Draws one mesh stage: it picks defaults, decides between shared and separate vertices, then
// walks the triangles and starts a new run whenever shader or texture changes. Triangles keep
// their order, so textures A, A, B, A give three draw calls.
void srGERD::drawBatch(const srDrawBatch& batch)
{
    if (!m_pBackend || !batch.pTriangles || !batch.pPositions || batch.iTriangleCount <= 0 ||
        batch.iVertexCount <= 0)
        return;
    m_pBackend->makeCurrent();
    ++m_statistics.iMeshes;
    // Counts what the caller asked for, including triangles that are dropped below for bad
    // indexes; iTrianglesDrawn counts the ones that went out.
    m_statistics.iTrianglesSubmitted += batch.iTriangleCount;

    static const srTriMeshStage noStage{};
    const srTriMeshStage& stage = batch.pStage ? *batch.pStage : noStage;
    // The stage's shader wins over the batch's, and the built-in default comes last; 0 means not
    // set in both places.
    UINT32 defaultShader = stage.uiShader          ? stage.uiShader
                           : batch.uiDefaultShader ? batch.uiDefaultShader
                                                   : SR_SHADER_DEFAULT;
    srMaterial* material = stage.pMaterial ? stage.pMaterial : srCore::getDefaultMaterial();
    std::vector<MaterialColours> cache;
    const srMaterialInfo& info = InfoOf(material, cache);
    float emissive[3] = {info.vEmissive.x, info.vEmissive.y, info.vEmissive.z};
    m_afSpecular[0] = info.vSpecular.x;
    m_afSpecular[1] = info.vSpecular.y;
    m_afSpecular[2] = info.vSpecular.z;
    m_afSpecular[3] = info.fShininess;
    bool over = batch.fDepthValue < 0.0f;

    // Texture-coordinate indexes are checked like vertex indexes: a triangle
    // with a corner outside either array is not drawn.
    const INT32 mapCount = stage.iMapCount >= 0 ? stage.iMapCount : batch.iVertexCount;
    auto triangleAt = [&](INT32 i, INT32& t) -> const srPolyVertex*
    {
        // With a triangle list, iTriangleCount is the length of the list and t an entry of it, so
        // t may be larger than the count; the caller keeps the entries inside pTriangles. Without
        // a list t is i itself.
        t = batch.piTriangleList ? batch.piTriangleList[i] : i;
        if (t < 0 || (!batch.piTriangleList && t >= batch.iTriangleCount))
            return nullptr;
        const srPolyVertex& tri = batch.pTriangles[t];
        for (INT32 k = 0; k < 3; ++k)
        {
            INT32 v = tri.v[k];
            if (v < 0 || v >= batch.iVertexCount)
                return nullptr;
            // The tables of a stage go by the triangle number t, not by the position i in the
            // list. Without an index table the texture coordinates have the same number as the
            // vertex.
            INT32 m = stage.pUVIndex ? stage.pUVIndex[t].uv[k] : v;
            if (stage.pMaps && (m < 0 || m >= mapCount))
                return nullptr;
        }
        return &tri;
    };

    // Shared vertices go to the device once, with the triangles as indexes,
    // when every corner takes the texture coordinates and normal of its vertex
    // (and every vertex has texture coordinates).
    bool indexed = batch.pNormals != nullptr && (!stage.pMaps || mapCount >= batch.iVertexCount);
    if (indexed && stage.pMaps && stage.pUVIndex)
        for (INT32 i = 0; i < batch.iTriangleCount && indexed; ++i)
        {
            // One corner that differs settles it for the whole batch: vertices 0, 1, 2 with
            // texture coordinates 0, 1, 5 send it down the separate path. Triangles that will not
            // be drawn have no say.
            INT32 t = 0;
            const srPolyVertex* tri = triangleAt(i, t);
            if (tri)
                for (int k = 0; k < 3; ++k)
                    indexed = indexed && stage.pUVIndex[t].uv[k] == tri->v[k];
        }

    // Builds a device vertex from the mesh arrays. Fields without a source stay 0; for the colour
    // this does no harm, because without pColors the loop below takes SR_SHADE_VERTEX_COLORS out
    // of the shader.
    auto makeVertex = [&](INT32 v, const srMap* map, const srVector3T<float>& normal)
    {
        srGLVertex out{};
        const srVertLoc& p = batch.pPositions[v];
        out.afPosition[0] = p.x;
        out.afPosition[1] = p.y;
        out.afPosition[2] = p.z;
        out.afNormal[0] = normal.x;
        out.afNormal[1] = normal.y;
        out.afNormal[2] = normal.z;
        if (stage.pColors)
        {
            out.afColor[0] = stage.pColors[v].x;
            out.afColor[1] = stage.pColors[v].y;
            out.afColor[2] = stage.pColors[v].z;
        }
        out.afColor[3] = batch.pfVertexAlpha ? batch.pfVertexAlpha[v] : 1.0f;
        // A vertex material replaces the diffuse colour and the opacity only. Emissive and
        // specular colour are taken from the stage's material for the whole batch.
        srMaterial* own = stage.ppVertexMaterials ? stage.ppVertexMaterials[v] : nullptr;
        const srMaterialInfo& colours = own ? InfoOf(own, cache) : info;
        out.afBase[0] = colours.vDiffuse.x;
        out.afBase[1] = colours.vDiffuse.y;
        out.afBase[2] = colours.vDiffuse.z;
        // The opacity is the diffuse alpha as the material answers it (an
        // engine material may scale it); it is not applied a second time.
        out.afBase[3] = colours.fOpacity;
        if (map)
        {
            out.afMap[0] = map->u;
            out.afMap[1] = map->v;
        }
        return out;
    };

    m_scratch.clear();
    m_indices.clear();
    m_fIndexedRun = indexed;
    // In the shared form the vertices are loaded once, before the loop, in their original order,
    // so the triangles' own vertex numbers serve as indexes.
    if (indexed)
        for (INT32 v = 0; v < batch.iVertexCount; ++v)
            m_scratch.push_back(
                makeVertex(v, stage.pMaps ? &stage.pMaps[v] : nullptr, batch.pNormals[v]));

    UINT32 runShader = 0;
    srTexture* runTexture = nullptr;
    bool runOpen = false;
    for (INT32 i = 0; i < batch.iTriangleCount; ++i)
    {
        INT32 t = 0;
        const srPolyVertex* tri = triangleAt(i, t);
        if (!tri)
            continue;
        // The exclusion mask removes shader bits for the whole device, and it does so before runs
        // are compared, so triangles that differ only in excluded bits share a run.
        UINT32 word =
            (stage.puiShaderTable ? stage.puiShaderTable[t] : defaultShader) & ~m_uiExclusionMask;
        if (!stage.pColors)
            word &= ~SR_SHADE_VERTEX_COLORS;
        // A polygon without a texture of its own shows the stage's.
        srTexture* texture = stage.ppTextureTable && stage.ppTextureTable[t]
                                 ? stage.ppTextureTable[t]
                                 : stage.pTexture;
        if (!runOpen || word != runShader || texture != runTexture)
        {
            // Sends the finished run under its old shader and texture before these are replaced.
            // For the first triangle nothing has been gathered and the call returns at once.
            emitRun(runShader, runTexture, emissive, over);
            runShader = word;
            runTexture = texture;
            runOpen = true;
        }
        if (indexed)
        {
            for (INT32 v : tri->v)
                m_indices.push_back(static_cast<UINT32>(v));
            continue;
        }
        // Without vertex normals the three corners share the normal of the face, from the cross
        // product of two edges. Corners (0, 0, 0), (2, 0, 0), (0, 2, 0) give (0, 0, 4) and so (0,
        // 0, 1). A triangle without area keeps a zero normal instead of dividing by 0.
        srVector3T<float> faceNormal(0, 0, 0);
        if (!batch.pNormals)
        {
            const srVertLoc &a = batch.pPositions[tri->v[0]], &b = batch.pPositions[tri->v[1]],
                            &c = batch.pPositions[tri->v[2]];
            faceNormal = (b - a).cross(c - a);
            float len = faceNormal.length();
            if (len > 0.0f)
                faceNormal = faceNormal * (1.0f / len);
        }
        for (int k = 0; k < 3; ++k)
        {
            INT32 v = tri->v[k];
            const srMap* map = nullptr;
            if (stage.pMaps)
                map = stage.pUVIndex ? &stage.pMaps[stage.pUVIndex[t].uv[k]] : &stage.pMaps[v];
            m_scratch.push_back(
                makeVertex(v, map, batch.pNormals ? batch.pNormals[v] : faceNormal));
        }
    }
    // The loop sends a run only when the next one begins, so the last is still waiting here.
    emitRun(runShader, runTexture, emissive, over);
    // Needed for the shared form, where emitRun leaves the vertices in place.
    m_scratch.clear();
}

// ---------------------------------------------------------------------------
// Statistics

void srGERD::resetStatistics()
{
    // Samples of frames before the reset are not counted.
    INT32 discarded = 0;
    if (m_pBackend)
        m_pBackend->collectVisibleSamples(discarded);
    m_statistics = srDeviceStatistics();
}

// Visible samples are collected only between frames, so a call inside a frame returns the count as
// of the last collection. The texture figures are read afresh at each call while there is a
// context. The reference is to the live counters.
const srDeviceStatistics& srGERD::getStatistics()
{
    if (m_pBackend)
    {
        if (!m_fInFrame)
            m_pBackend->collectVisibleSamples(m_statistics.iVisibleSamples);
        m_statistics.iResidentTextures = m_pBackend->getTextureCount();
        m_statistics.iResidentTextureBytes = static_cast<INT32>(m_pBackend->getTextureBytes());
    }
    return m_statistics;
}
