/*
 * Turns the device's triangles into OpenGL 3.3 core draws in an SDL window, which it creates
 * hidden when none is given. A frame opens with beginFrame and closes with present; in between,
 * drawIndexed copies vertices and indices into ring buffers, picks a shader program by its feature
 * bits, binds a cached texture and issues the draw. Draws meant to lie over everything are queued
 * and replayed by flushDeferred at present. Frames go either straight to the back buffer or to an
 * offscreen target that present scales onto the window, and updateDirect chooses between the two.
 * Picking repeats draws into a one-pixel target between startPick and readPick. Several backends
 * can be alive, each with its own context, so GL work starts with makeCurrent.
 */
#include "sr/srGLBackend.h"

#include "sr/srColorSurface.h"
#include "sr/srTexture.h"

#include <SDL.h>
#include <dlfcn.h>
#include <epoxy/gl.h>
#include <link.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

namespace
{
// Modules of the GL stack that the window system loads on demand: Mesa's
// DRI drivers, their gallium core and LLVM, and the GLX and EGL vendor
// libraries.
bool IsGraphicsDriverModule(const char* path)
{
    // The file name alone is compared, so a matching directory name does not count:
    // "/usr/lib/dri/swrast_dri.so" is tested as "swrast_dri.so".
    const char* slash = std::strrchr(path, '/');
    const char* name = slash ? slash + 1 : path;
    // These are prefixes because the rest of the file name varies with the installed version.
    static const char* const PREFIXES[] = {"libgallium", "libLLVM", "libGLX_mesa", "libEGL_mesa",
                                           "libglapi"};
    // DRI drivers are named after their hardware, so they share an ending rather than a beginning.
    if (std::strstr(name, "_dri.so") != nullptr)
        return true;
    for (const char* prefix : PREFIXES)
        if (std::strncmp(name, prefix, std::strlen(prefix)) == 0)
            return true;
    return false;
}

// Callback for dl_iterate_phdr, called once for each loaded module. It returns 0 because any other
// value would stop the walk before the remaining modules are seen. The main program is listed with
// an empty name, which the first test skips. The handle from dlopen can be dropped, since
// RTLD_NODELETE keeps the module mapped whatever the reference count does.
int PinGraphicsDriverModule(dl_phdr_info* info, size_t, void*)
{
    const char* path = info->dlpi_name;
    if (path == nullptr || *path == '\0' || !IsGraphicsDriverModule(path))
        return 0;
    // RTLD_NOLOAD only adds the flag to the module already mapped.
    dlopen(path, RTLD_LAZY | RTLD_NOLOAD | RTLD_NODELETE);
    return 0;
}

// Keeps the driver that the first context loaded mapped until the process
// ends. Mesa's drivers keep small buffers for the life of the process and
// some window systems unload the driver when the display closes: the leak
// check at exit then sees blocks from a module that is gone and can no
// longer tell them from the program's own. It also spares loading the
// driver again for every device window.
void KeepGraphicsDriverLoaded()
{
    dl_iterate_phdr(PinGraphicsDriverModule, nullptr);
}

// 4 MiB for vertices; init gives indices a quarter of that, 1 MiB. These are starting sizes, and
// streamInto enlarges a ring when one batch does not fit a segment.
constexpr size_t STREAM_BUFFER_BYTES = 4u << 20;
// Segments in each ring, each with its own fence. At the starting sizes a segment is 1 MiB of
// vertices or 256 KiB of indices.
constexpr int STREAM_SEGMENTS = 4;
// Normalised depth that one unit of polygon offset moves a triangle.
constexpr float SR_GL_DEPTH_OFFSET_UNIT = 1.0f / 32768.0f;

// The tests on uBits choose features: 0x1 lighting, 0x2 vertex colour, 0x20 eye distance for fog,
// 0x40 highlights, 0x80 base colour, 0x100 emissive, 0x200 map coordinates from the normal, 0x1000
// clip distances. 0x241 is 0x200, 0x40 and 0x1 together, the features that need a normal. These
// numbers must agree with the SR_GL_ bits that form the program key. The depth offset is
// multiplied by w so that it is still the same step after the perspective divide.
const char* const VERTEX_SOURCE = R"(
layout(location = 0) in vec3 aPosition;
layout(location = 1) in vec3 aNormal;
layout(location = 2) in vec4 aColor;
layout(location = 3) in vec4 aBase;
layout(location = 4) in vec2 aMap;
uniform mat4 uModelView;
uniform mat4 uProjection;
uniform mat3 uNormalMatrix;
uniform vec3 uAmbient;
uniform vec3 uEmissive;
uniform vec4 uSpecular;
uniform int uLightCount;
uniform int uLightMask;
uniform vec4 uLightPosition[8];
uniform vec3 uLightColor[8];
uniform vec4 uLightAttenuation[8];
uniform vec4 uClipPlane[6];
uniform float uDepthOffset;
SHADE out vec4 vColor;
out vec2 vMap;
out float vDistance;
out float gl_ClipDistance[6];

void main()
{
    vec4 eye = uModelView * vec4(aPosition, 1.0);
    gl_Position = uProjection * eye;
    gl_Position.z -= uDepthOffset * gl_Position.w;
    if ((uBits & 0x1000) != 0)
        for (int i = 0; i < 6; ++i)
            gl_ClipDistance[i] = dot(uClipPlane[i], eye);
    vDistance = (uBits & 0x20) != 0 ? length(eye.xyz) : 0.0;
    vec3 n = vec3(0.0);
    if ((uBits & 0x241) != 0)
    {
        n = uNormalMatrix * aNormal;
        float len = length(n);
        n = len > 0.0 ? n / len : vec3(0.0);
    }
    vMap = (uBits & 0x200) != 0 ? vec2(n.x * 0.5 + 0.5, 0.5 - n.y * 0.5) : aMap;
    vec4 base = (uBits & 0x80) != 0 ? aBase : vec4(1.0, 1.0, 1.0, aBase.a);
    vec3 light;
    vec3 highlight = vec3(0.0);
    if ((uBits & 0x1) != 0)
    {
        light = uAmbient;
        if ((uBits & 0x2) != 0)
            light += aColor.rgb;
        for (int i = 0; i < uLightCount; ++i)
        {
            if (((uLightMask >> i) & 1) == 0)
                continue;
            vec3 toLight;
            float attenuation = 1.0;
            if (uLightPosition[i].w == 0.0)
                toLight = -normalize(uLightPosition[i].xyz);
            else
            {
                vec3 d = uLightPosition[i].xyz - eye.xyz;
                float dist = length(d);
                toLight = dist > 0.0 ? d / dist : vec3(0.0);
                vec4 a = uLightAttenuation[i];
                float divisor = a.x + a.y * dist + a.z * dist * dist;
                attenuation = divisor > 0.0 ? 1.0 / divisor : 1.0;
                if (a.w > 0.0 && dist > a.w)
                    attenuation = 0.0;
            }
            float diffuse = max(dot(n, toLight), 0.0);
            light += uLightColor[i] * diffuse * attenuation;
            if ((uBits & 0x40) != 0 && diffuse > 0.0)
            {
                vec3 r = reflect(-toLight, n);
                float s = pow(max(dot(r, normalize(-eye.xyz)), 0.0), max(uSpecular.w, 1.0));
                highlight += uSpecular.rgb * uLightColor[i] * s * attenuation;
            }
        }
    }
    else
        light = (uBits & 0x2) != 0 ? aColor.rgb : vec3(1.0);
    vec3 rgb = base.rgb * light + highlight;
    if ((uBits & 0x100) != 0)
        rgb += uEmissive;
    vColor = vec4(clamp(rgb, 0.0, 1.0), base.a * aColor.a);
}
)";

// The order matters. The alpha test comes before the pick output, so discarded texels cannot be
// picked, and picking returns before fog and gamma, which would change the id held in the colour.
// Without bit 0x8 the texture replaces the colour but its alpha is still scaled. Fog example:
// start 10, end 50, density 0.5 and distance 30 give f = 0.5, so the fog colour weighs 0.25.
const char* const FRAGMENT_SOURCE = R"(
SHADE in vec4 vColor;
in vec2 vMap;
in float vDistance;
uniform sampler2D uTexture;
uniform vec3 uFog;
uniform vec3 uFogColor;
uniform vec3 uInverseGamma;
uniform int uPick;
uniform vec4 uPickColor;
out vec4 fragColor;

void main()
{
    vec4 c = vColor;
    if ((uBits & 0x4) != 0)
    {
        vec4 t = texture(uTexture, vMap);
        c = (uBits & 0x8) != 0 ? c * t : vec4(t.rgb, t.a * c.a);
    }
    if ((uBits & 0x10) != 0 && c.a < 0.5)
        discard;
    if (uPick != 0)
    {
        fragColor = uPickColor;
        return;
    }
    if ((uBits & 0x20) != 0 && uFog.z > 0.0)
    {
        float span = uFog.y - uFog.x;
        float f = span > 0.0 ? clamp((vDistance - uFog.x) / span, 0.0, 1.0)
                             : (vDistance >= uFog.y ? 1.0 : 0.0);
        c.rgb = mix(c.rgb, uFogColor, f * uFog.z);
    }
    if ((uBits & 0x400) != 0)
        c.rgb = pow(max(c.rgb, vec3(0.0)), uInverseGamma);
    
    fragColor = c;
}
)";

// The program bits are constants of each program, so that the shader compiler
// drops what a program does not use (a software rasterizer runs both sides
// of a branch on a uniform).
GLuint CompileShader(GLenum kind, INT32 key, const char* body, std::string& error)
{
    // The version directive has to come before anything else in the source, so it is put in front
    // here rather than in the bodies. The flat bit becomes the qualifier of vColor, which both
    // stages get from the same key; the remaining bits become uBits.
    std::string source =
        "#version 330 core\n#define SHADE " + std::string(key & SR_GL_PROGRAM_FLAT ? "flat" : "") +
        "\nconst int uBits = " + std::to_string(key & ~SR_GL_PROGRAM_FLAT) + ";\n" + body;
    const char* text = source.c_str();
    GLuint shader = glCreateShader(kind);
    glShaderSource(shader, 1, &text, nullptr);
    glCompileShader(shader);
    GLint ok = 0;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
    if (!ok)
    {
        // The buffer starts zeroed and GL is told of one byte less, so the log ends in a zero even
        // when it is cut short.
        char log[1024] = {};
        glGetShaderInfoLog(shader, sizeof(log) - 1, nullptr, log);
        error = std::string("shader compile failed: ") + log;
        glDeleteShader(shader);
        return 0;
    }
    return shader;
}

// Returns 0 with the reason in error and leaves no GL objects behind on failure. On success the
// new program is left in use, which useProgram counts on when it records the current program.
GLuint LinkProgram(INT32 key, std::string& error)
{
    GLuint vs = CompileShader(GL_VERTEX_SHADER, key, VERTEX_SOURCE, error);
    // The fragment stage is skipped when the vertex stage failed, so error keeps the first
    // message.
    GLuint fs = vs ? CompileShader(GL_FRAGMENT_SHADER, key, FRAGMENT_SOURCE, error) : 0;
    if (!vs || !fs)
    {
        if (vs)
            glDeleteShader(vs);
        return 0;
    }
    GLuint program = glCreateProgram();
    glAttachShader(program, vs);
    glAttachShader(program, fs);
    glLinkProgram(program);
    // Deleting an attached shader only marks it; GL frees it together with the program.
    glDeleteShader(vs);
    glDeleteShader(fs);
    GLint ok = 0;
    glGetProgramiv(program, GL_LINK_STATUS, &ok);
    if (!ok)
    {
        char log[1024] = {};
        glGetProgramInfoLog(program, sizeof(log) - 1, nullptr, log);
        error = std::string("shader link failed: ") + log;
        glDeleteProgram(program);
        return 0;
    }
    // glUniform1i acts on the program in use, so the program is made current first. The sampler
    // reads unit 0, the unit that bindTexture activates, and this value stays with the program.
    glUseProgram(program);
    glUniform1i(glGetUniformLocation(program, "uTexture"), 0);
    return program;
}

// Environment variables changed for the time a software context is made.
class ScopedEnvironment
{
  public:
    void set(const char* name, const char* value)
    {
        // The old value is copied before setenv, which may invalidate the pointer from getenv.
        // Whether the variable existed is kept apart from its text, so that an unset variable is
        // unset again instead of becoming empty.
        const char* old = std::getenv(name);
        m_saved.push_back({name, old ? old : "", old != nullptr});
        setenv(name, value, 1);
    }
    ~ScopedEnvironment()
    {
        // Undone in reverse, so that if one name was set twice the value from before the first
        // change is written last.
        for (auto it = m_saved.rbegin(); it != m_saved.rend(); ++it)
        {
            if (it->fHad)
                setenv(it->strName.c_str(), it->strValue.c_str(), 1);
            else
                unsetenv(it->strName.c_str());
        }
    }

  private:
    struct Saved
    {
        std::string strName, strValue;
        bool fHad;
    };
    std::vector<Saved> m_saved;
};

// Returns a GL filter name. Whatever is not nearest after the device default is applied becomes
// linear.
INT32 FilterFor(INT32 mode, INT32 deviceDefault)
{
    INT32 m = mode == SR_FILTER_DEFAULT ? deviceDefault : mode;
    return m == SR_FILTER_NEAREST ? GL_NEAREST : GL_LINEAR;
}

// Takes a GL filter from FilterFor and combines it with the choice between levels. A texture with
// a single level gets a plain filter whatever the mipmap mode is. With GL_LINEAR and five levels,
// SR_MIPMAP_NEAREST gives GL_LINEAR_MIPMAP_NEAREST, and a mode other than that or none gives
// GL_LINEAR_MIPMAP_LINEAR.
GLint MinFilterFor(INT32 filter, INT32 mipmap, INT32 levels)
{
    bool linear = filter == GL_LINEAR;
    if (levels <= 1 || mipmap == SR_MIPMAP_NONE)
        return linear ? GL_LINEAR : GL_NEAREST;
    if (mipmap == SR_MIPMAP_NEAREST)
        return linear ? GL_LINEAR_MIPMAP_NEAREST : GL_NEAREST_MIPMAP_NEAREST;
    return linear ? GL_LINEAR_MIPMAP_LINEAR : GL_NEAREST_MIPMAP_LINEAR;
}

// Level pixels as 0xAARRGGBB words, rows top first.
std::vector<UINT32> ToARGB(srColorSurface& surface)
{
    INT32 w = surface.getWidth(), h = surface.getHeight(), type = surface.getPixelType();
    INT32 size = srGetPixelSize(type);
    std::vector<UINT32> out(static_cast<size_t>(w) * static_cast<size_t>(h));
    // A pixel type of unknown size or an invalid surface gives zeroed words, still width times
    // height of them, so the caller can pass the buffer to GL without reading past its end.
    if (size == 0 || !surface.isValid())
        return out;
    surface.lock();
    for (INT32 y = 0; y < h; ++y)
    {
        // Each row's address is asked for separately, so nothing is assumed about the spacing of
        // rows in the surface, while the output is packed tightly.
        const UINT8* row = surface.getRow(y);
        UINT32* dst = out.data() + static_cast<size_t>(y) * w;
        if (type == SR_PIXEL_ARGB8888)
            std::memcpy(dst, row, static_cast<size_t>(w) * 4);
        else
            for (INT32 x = 0; x < w; ++x)
                dst[x] = srPixelToARGB(type, row + x * size);
    }
    surface.unlock();
    return out;
}
} // namespace

namespace
{
// Every backend with a context; each hears of every frame handle invalidation.
std::vector<srGLBackend*>& LiveBackends()
{
    // A function-local static is built at first use, so the list does not depend on the order in
    // which globals are initialised.
    static std::vector<srGLBackend*> backends;
    return backends;
}

void HearFrameHandleInvalidation(UINT32 handle)
{
    // dropTexture does not change the list of backends, so looping over it here is sound. A
    // backend without that handle ignores the call.
    for (srGLBackend* backend : LiveBackends())
        backend->dropTexture(handle);
}
} // namespace

// Returns a backend that the caller owns, or null with the reason in error. The GL version and
// renderer names are appended to version, so text already in it is kept.
srGLBackend* srGLBackend::create(srGERD& device, SDL_Window* window, bool software,
                                 std::string& version, std::string& error)
{
    auto* backend = new srGLBackend(device);
    if (!backend->init(window, software, version, error))
    {
        delete backend;
        return nullptr;
    }
    // Listening (rather than taking invalidations when a texture is next
    // bound) lets a destroyed texture's copy go at once instead of waiting
    // for the cache to evict it.
    if (LiveBackends().empty())
        srTexture::setFrameHandleListener(HearFrameHandleInvalidation);
    // Listed only after init succeeded, so the listener cannot reach a half-made backend. The
    // destructor removes the entry and ends the listening with the last one.
    LiveBackends().push_back(backend);
    return backend;
}

// Forgets the resident copy of one handle; an unknown handle is ignored. The byte count is lowered
// together with the entry, because evictTextures compares that count with the cache limit.
void srGLBackend::dropTexture(UINT32 handle)
{
    if (m_fHoldingInvalidations)
    {
        // Set while updateTextureRect asks a texture for its handle. That method then drops the
        // held handles itself, except the one it is about to refresh.
        m_heldInvalidations.push_back(handle);
        return;
    }
    auto it = m_textures.find(handle);
    if (it == m_textures.end())
        return;
    m_uiTextureBytes -= it->second.uiBytes;
    // Another device's context may be current: the name goes when this one is next.
    if (m_pContext && SDL_GL_GetCurrentContext() == m_pContext)
        glDeleteTextures(1, &it->second.uiTexture);
    else
        m_droppedNames.push_back(it->second.uiTexture);
    m_textures.erase(it);
}

// Must run with this backend's context current: texture names are separate for each context, and
// the same number in another one may be a texture still in use there. makeCurrent and the
// destructor see to that.
void srGLBackend::deleteDroppedNames()
{
    if (m_droppedNames.empty())
        return;
    glDeleteTextures(static_cast<GLsizei>(m_droppedNames.size()), m_droppedNames.data());
    m_droppedNames.clear();
}

bool srGLBackend::init(SDL_Window* window, bool software, std::string& version, std::string& error)
{
    // Lives until init returns, so the changed variables are in force while the context is made
    // and the driver is loaded, and they are put back on each return path.
    ScopedEnvironment environment;
    if (software)
    {
        environment.set("LIBGL_ALWAYS_SOFTWARE", "1");
        environment.set("GALLIUM_DRIVER", "llvmpipe");
    }
    if (!window)
    {
        // Without a display SDL's offscreen driver still gives a context
        // through EGL; a driver chosen by the user is left alone.
        bool chosen = std::getenv("SDL_VIDEODRIVER") != nullptr;
        // A video subsystem that is already running is used as it is. If starting it fails and the
        // user had named a driver, the error is reported rather than replaced by another driver.
        if (!SDL_WasInit(SDL_INIT_VIDEO) && SDL_InitSubSystem(SDL_INIT_VIDEO) != 0)
        {
            if (chosen)
            {
                error = SDL_GetError();
                return false;
            }
            SDL_SetHint(SDL_HINT_VIDEODRIVER, "offscreen");
            if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0)
            {
                SDL_SetHint(SDL_HINT_VIDEODRIVER, "");
                error = SDL_GetError();
                return false;
            }
        }
    }
    // SDL reads these attributes when a window and its context are created, so they have to be set
    // before both. A window passed in by the caller already has its pixel format, which is why
    // updateDirect asks for the depth size that was really given.
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
    if (!window)
    {
        // One more hold on the GL library than windows release, so that the
        // driver is not unloaded and loaded again with every device window.
        SDL_GL_LoadLibrary(nullptr);
        window = SDL_CreateWindow("Karrowen 8", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                  m_device.getWidth(), m_device.getHeight(),
                                  SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
        if (!window)
        {
            error = SDL_GetError();
            return false;
        }
        m_fOwnWindow = true;
    }
    // Stored before the context is made, so that getWindowSize and the destructor can use the
    // window even when a later step fails. A window from the caller leaves m_fOwnWindow unset and
    // is not destroyed here.
    m_pWindow = window;
    const char* videoDriver = SDL_GetCurrentVideoDriver();
    // False only under the offscreen driver; updateDirect then keeps every frame in the frame
    // target.
    m_fSurfaceFollowsWindow = !videoDriver || std::strcmp(videoDriver, "offscreen") != 0;
    m_pContext = SDL_GL_CreateContext(window);
    if (!m_pContext)
    {
        error = SDL_GetError();
        return false;
    }
    SDL_GL_MakeCurrent(window, m_pContext);
    // Comes after the context is made, because the driver modules are loaded by then and only
    // modules already mapped can be pinned.
    KeepGraphicsDriverLoaded();
    // epoxy reports the version as major times ten plus minor, so 3.3 reads as 33. It asks the
    // current context, hence the SDL_GL_MakeCurrent above.
    if (epoxy_gl_version() < 33)
    {
        error = "OpenGL 3.3 is not available";
        return false;
    }
    const char* renderer = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
    const char* glVersion = reinterpret_cast<const char*>(glGetString(GL_VERSION));
    version += std::string(" (") + (glVersion ? glVersion : "?") + "; " +
               (renderer ? renderer : "?") + ")";

    // The plainest program proves that the driver takes the shaders.
    if (!useProgram(0, error))
        return false;

    // The core profile cannot draw without a vertex array object. It is bound before the buffers
    // because it records the element buffer binding and the attribute layout made below.
    glGenVertexArrays(1, &m_uiVao);
    glBindVertexArray(m_uiVao);
    m_indexRing.uiTarget = GL_ELEMENT_ARRAY_BUFFER;
    m_indexRing.uCapacity = STREAM_BUFFER_BYTES / 4;
    glGenBuffers(1, &m_indexRing.uiBuffer);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, m_indexRing.uiBuffer);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(m_indexRing.uCapacity), nullptr,
                 GL_STREAM_DRAW);
    m_vertexRing.uiTarget = GL_ARRAY_BUFFER;
    m_vertexRing.uCapacity = STREAM_BUFFER_BYTES;
    glGenBuffers(1, &m_vertexRing.uiBuffer);
    glBindBuffer(GL_ARRAY_BUFFER, m_vertexRing.uiBuffer);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(m_vertexRing.uCapacity), nullptr,
                 GL_STREAM_DRAW);
    // glVertexAttribPointer remembers the buffer bound to GL_ARRAY_BUFFER at the call, so the
    // vertex ring must be bound by now. Locations 0 to 4 match the layout lines of the vertex
    // shader. streamInto may give the ring new storage later, but it keeps the buffer name, so
    // this layout stays valid.
    const GLsizei stride = sizeof(srGLVertex);
    auto attrib = [&](GLuint index, GLint size, size_t offset)
    {
        glEnableVertexAttribArray(index);
        glVertexAttribPointer(index, size, GL_FLOAT, GL_FALSE, stride,
                              reinterpret_cast<const void*>(offset));
    };
    attrib(0, 3, offsetof(srGLVertex, afPosition));
    attrib(1, 3, offsetof(srGLVertex, afNormal));
    attrib(2, 4, offsetof(srGLVertex, afColor));
    attrib(3, 4, offsetof(srGLVertex, afBase));
    attrib(4, 2, offsetof(srGLVertex, afMap));

    // Two queries take turns: present ends one and switches to the other, so a result is normally
    // fetched two frames after its frame began and the GPU has had time to finish.
    glGenQueries(2, m_auiQueries);

    // The pick target is one pixel: the pick projection widens the pixel
    // under the pick point to the whole target.
    glGenFramebuffers(1, &m_uiPickFbo);
    glGenRenderbuffers(1, &m_uiPickColor);
    glGenRenderbuffers(1, &m_uiPickDepth);
    glBindRenderbuffer(GL_RENDERBUFFER, m_uiPickColor);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, 1, 1);
    glBindRenderbuffer(GL_RENDERBUFFER, m_uiPickDepth);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT24, 1, 1);
    glBindFramebuffer(GL_FRAMEBUFFER, m_uiPickFbo);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, m_uiPickColor);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, m_uiPickDepth);

    INT32 w = 0, h = 0;
    getWindowSize(w, h);
    // The starting size counts as seen, so that takeDrawableResize does not report it as a change.
    m_iSeenWidth = w;
    m_iSeenHeight = h;
    if (!resizeTarget(w, h))
    {
        error = "the frame target could not be made";
        return false;
    }
    return true;
}

// Makes the program for this key current, building it on first use, and points m_pCurrentLocations
// at its uniforms. glUseProgram is skipped when the program is already in use, so
// m_uiCurrentProgram has to follow each change of program. On failure it returns false with error
// filled and the current locations unchanged.
bool srGLBackend::useProgram(INT32 key, std::string& error)
{
    auto it = m_programs.find(key);
    if (it == m_programs.end())
    {
        GLuint id = LinkProgram(key, error);
        if (!id)
            return false;
        Program program{id, {}};
        findLocations(id, program.locations);
        it = m_programs.emplace(key, program).first;
        m_uiCurrentProgram = id; // LinkProgram leaves it in use
    }
    if (it->second.uiId != m_uiCurrentProgram)
    {
        glUseProgram(it->second.uiId);
        m_uiCurrentProgram = it->second.uiId;
    }
    m_pCurrentLocations = &it->second.locations;
    return true;
}

// A uniform that the compiler dropped from this program gives -1, and glUniform calls ignore that
// location. This is why uploadUniforms can set values without testing which features are on. For
// an array the plain name gives the location of its first element.
void srGLBackend::findLocations(UINT32 program, Locations& l)
{
    auto at = [program](const char* name) { return glGetUniformLocation(program, name); };
    l.iModelView = at("uModelView");
    l.iProjection = at("uProjection");
    l.iNormalMatrix = at("uNormalMatrix");
    l.iAmbient = at("uAmbient");
    l.iEmissive = at("uEmissive");
    l.iSpecular = at("uSpecular");
    l.iLightCount = at("uLightCount");
    l.iLightMask = at("uLightMask");
    l.iLightPosition = at("uLightPosition");
    l.iLightColor = at("uLightColor");
    l.iLightAttenuation = at("uLightAttenuation");
    l.iClipPlane = at("uClipPlane");
    l.iFog = at("uFog");
    l.iFogColor = at("uFogColor");
    l.iInverseGamma = at("uInverseGamma");
    l.iPick = at("uPick");
    l.iPickColor = at("uPickColor");
    l.iDepthOffset = at("uDepthOffset");
}

// Order matters: whatever needs GL goes first, with this context current, then the context, and
// the window last, since the context was made on it.
srGLBackend::~srGLBackend()
{
    if (m_pContext)
    {
        makeCurrent();
        // Queued draws hold a reference to their texture, which is given back as they are drawn.
        // Drawing them needs the rings and programs, so this comes before those are deleted.
        flushDeferred();
        invalidateTextures();
        if (m_fQueryRunning)
            glEndQuery(GL_SAMPLES_PASSED);
        glDeleteQueries(2, m_auiQueries);
        glDeleteFramebuffers(1, &m_uiFrameFbo);
        glDeleteRenderbuffers(1, &m_uiFrameColor);
        glDeleteRenderbuffers(1, &m_uiFrameDepth);
        glDeleteFramebuffers(1, &m_uiPickFbo);
        glDeleteRenderbuffers(1, &m_uiPickColor);
        glDeleteRenderbuffers(1, &m_uiPickDepth);
        releaseFences(m_vertexRing);
        releaseFences(m_indexRing);
        glDeleteBuffers(1, &m_vertexRing.uiBuffer);
        glDeleteBuffers(1, &m_indexRing.uiBuffer);
        glDeleteVertexArrays(1, &m_uiVao);
        for (auto& [key, program] : m_programs)
            glDeleteProgram(program.uiId);
        deleteDroppedNames();
        SDL_GL_MakeCurrent(m_pWindow, nullptr);
        SDL_GL_DeleteContext(m_pContext);
    }
    auto& live = LiveBackends();
    // A backend whose init failed was not listed, so the search may find nothing.
    auto self = std::find(live.begin(), live.end(), this);
    if (self != live.end())
    {
        live.erase(self);
        if (live.empty())
            srTexture::setFrameHandleListener(nullptr);
    }
    srReleaseRef(m_pReadBack);
    if (m_fOwnWindow && m_pWindow)
        SDL_DestroyWindow(m_pWindow);
    // The video subsystem stays up once a device has started it: the GL
    // driver it loaded keeps state for the whole process, and taking it down
    // and up again for every context costs a driver reload.
}

// Run before GL work, because another backend's context may be current. It is also the moment when
// texture names that dropTexture could not delete are freed.
void srGLBackend::makeCurrent()
{
    if (SDL_GL_GetCurrentContext() != m_pContext)
        SDL_GL_MakeCurrent(m_pWindow, m_pContext);
    deleteDroppedNames();
}

// The size is in pixels, which on scaled displays can differ from the window's own units. The
// window size serves as a fallback when the drawable reports nothing usable.
void srGLBackend::getWindowSize(INT32& width, INT32& height) const
{
    int w = 0, h = 0;
    SDL_GL_GetDrawableSize(m_pWindow, &w, &h);
    if (w <= 0 || h <= 0)
        SDL_GetWindowSize(m_pWindow, &w, &h);
    width = w;
    height = h;
}

// Gives the frame target this size and clears it to opaque black at the far depth. Sizes of zero
// or less are refused, and a call with the present size returns at once, keeping the contents.
bool srGLBackend::resizeTarget(INT32 width, INT32 height)
{
    if (width <= 0 || height <= 0)
        return false;
    if (width == m_iTargetWidth && height == m_iTargetHeight && m_uiFrameFbo)
        return true;
    makeCurrent();
    if (!m_uiFrameFbo)
    {
        glGenFramebuffers(1, &m_uiFrameFbo);
        glGenRenderbuffers(1, &m_uiFrameColor);
        glGenRenderbuffers(1, &m_uiFrameDepth);
    }
    glBindRenderbuffer(GL_RENDERBUFFER, m_uiFrameColor);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, width, height);
    glBindRenderbuffer(GL_RENDERBUFFER, m_uiFrameDepth);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT24, width, height);
    glBindFramebuffer(GL_FRAMEBUFFER, m_uiFrameFbo);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER,
                              m_uiFrameColor);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, m_uiFrameDepth);
    if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE)
        return false;
    m_iTargetWidth = width;
    m_iTargetHeight = height;
    glClearColor(0, 0, 0, 1);
    glClearDepth(1.0);
    // glClear obeys the depth mask and the scissor box, and earlier draws may have left the mask
    // off or the box small. Without these two calls part of the new storage could stay undefined.
    glDepthMask(GL_TRUE);
    glDisable(GL_SCISSOR_TEST);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    return true;
}

bool srGLBackend::setWindowSize(INT32 width, INT32 height)
{
    if (width <= 0 || height <= 0)
        return false;
    SDL_SetWindowSize(m_pWindow, width, height);
    INT32 w = 0, h = 0;
    getWindowSize(w, h);
    // Recorded here so that a resize asked for by the program is not reported again by
    // takeDrawableResize as one made by the user.
    m_iSeenWidth = w;
    m_iSeenHeight = h;
    // A hidden window may keep its size on some drivers; the target follows
    // the size asked for, which is what the device draws into.
    bool ok = resizeTarget(width, height) && (w > 0 && h > 0);
    updateDirect();
    return ok;
}

bool srGLBackend::showWindow(const srDisplayMode* mode)
{
    // Full screen covers the desktop in its own mode; the frame is drawn at
    // the mode's size and scaled onto it when presented, so that every mode
    // of the list works without a change of the display's mode.
    if (SDL_SetWindowFullscreen(m_pWindow, mode ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0) != 0)
        return false;
    if (m_fOwnWindow)
        SDL_ShowWindow(m_pWindow);
    INT32 w = 0, h = 0;
    getWindowSize(w, h);
    m_iSeenWidth = w;
    m_iSeenHeight = h;
    m_fFullScreen = mode != nullptr;
    // In full screen the target takes the mode's size while m_iSeenWidth and m_iSeenHeight hold
    // the window's. An 800 by 600 mode on a 1920 by 1080 desktop is drawn at 800 by 600 and
    // stretched by present.
    if (mode)
    {
        w = mode->iWidth;
        h = mode->iHeight;
    }
    m_fShown = true;
    bool ok = resizeTarget(w, h);
    updateDirect();
    return ok;
}

void srGLBackend::hideWindow()
{
    // Cleared before updateDirect, which then turns the direct path off, so that drawing goes to
    // the frame target while the window is hidden.
    m_fShown = false;
    updateDirect();
    SDL_SetWindowFullscreen(m_pWindow, 0);
    if (m_fOwnWindow)
        SDL_HideWindow(m_pWindow);
}

void srGLBackend::setSwapInterval(INT32 interval)
{
    // The swap interval belongs to the current context. Any interval other than 0 is passed on as
    // 1, a swap at each display refresh.
    makeCurrent();
    SDL_GL_SetSwapInterval(interval ? 1 : 0);
}

// Notes the size at the moment of the swap; updateDirect draws directly only when the window and
// the frame target both still have that size.
void srGLBackend::swapWindow()
{
    SDL_GL_SwapWindow(m_pWindow);
    getWindowSize(m_iSwappedWidth, m_iSwappedHeight);
}

// Shows a frame that present left in the back buffer. Nothing happens when no swap is owed, so
// calling it twice shows the frame once.
void srGLBackend::swapPending()
{
    if (m_fSwapPending)
    {
        swapWindow();
        m_fSwapPending = false;
    }
}

// Stores the new size even when it returns false, so one change is reported at most once: going
// from 800 by 600 to 1024 by 768 gives true, and the next call false.
bool srGLBackend::takeDrawableResize(INT32& width, INT32& height)
{
    getWindowSize(width, height);
    bool changed = width != m_iSeenWidth || height != m_iSeenHeight;
    m_iSeenWidth = width;
    m_iSeenHeight = height;
    // Full screen keeps the mode's size (scaled when presented); a hidden
    // window keeps the size asked for.
    return changed && m_fShown && !m_fFullScreen && width > 0 && height > 0;
}

// In the direct case the flag is raised first, so the swap takes place at once even if none was
// owed. Otherwise the frame target is copied to the window again.
void srGLBackend::flip()
{
    makeCurrent();
    if (m_fDirect)
    {
        m_fSwapPending = true;
        swapPending();
    }
    else
        present(true);
}

void srGLBackend::updateDirect()
{
    // Straight into the window's back buffer when it is shown at the frame's
    // size and has a depth buffer; otherwise into the frame target, which
    // the present scales onto the window. The window system may resize the
    // back buffer only at a swap, so after a resize the frames go through
    // the target until one was shown at the new size; SDL's offscreen driver
    // never resizes it, and there every frame goes through the target.
    INT32 w = 0, h = 0;
    getWindowSize(w, h);
    int depth = 0;
    SDL_GL_GetAttribute(SDL_GL_DEPTH_SIZE, &depth);
    bool direct = m_fShown && m_fSurfaceFollowsWindow && w == m_iTargetWidth &&
                  h == m_iTargetHeight && w == m_iSwappedWidth && h == m_iSwappedHeight &&
                  depth >= 16;
    // A change of path cancels an owed swap. beginFrame calls swapPending before it gets here, so
    // a held frame is shown first.
    if (direct != m_fDirect)
        m_fSwapPending = false;
    m_fDirect = direct;
}

// The held frame must be swapped before anything is drawn, as it still occupies the back buffer.
// Then the path for this frame is chosen, and only after that is the target bound.
void srGLBackend::beginFrame()
{
    makeCurrent();
    swapPending();
    updateDirect();
    glBindFramebuffer(GL_FRAMEBUFFER, drawTarget());
    glBindVertexArray(m_uiVao);
    glBindBuffer(GL_ARRAY_BUFFER, m_vertexRing.uiBuffer);
    // Reached with a query still running when the last frame was not presented. Its count is given
    // up: the same query is begun again below and was not marked as pending.
    if (m_fQueryRunning)
        glEndQuery(GL_SAMPLES_PASSED);
    if (m_afQueryPending[m_iQueryIndex])
    {
        GLuint samples = 0;
        // Asking for GL_QUERY_RESULT waits until the count is ready.
        glGetQueryObjectuiv(m_auiQueries[m_iQueryIndex], GL_QUERY_RESULT, &samples);
        m_device.m_statistics.iVisibleSamples += static_cast<INT32>(samples);
        m_afQueryPending[m_iQueryIndex] = false;
    }
    glBeginQuery(GL_SAMPLES_PASSED, m_auiQueries[m_iQueryIndex]);
    m_fQueryRunning = true;
    // A pick does not carry over into a new frame: draws skip the pick pass and readPick returns
    // null until startPick is called again.
    m_fPickValid = false;
}

// Adds the counts that are still outstanding to samples, waiting for them if need be. Clearing
// each pending flag keeps beginFrame from counting the same query again.
void srGLBackend::collectVisibleSamples(INT32& samples)
{
    if (!m_pContext)
        return;
    makeCurrent();
    for (int i = 0; i < 2; ++i)
        if (m_afQueryPending[i])
        {
            GLuint count = 0;
            glGetQueryObjectuiv(m_auiQueries[i], GL_QUERY_RESULT, &count);
            samples += static_cast<INT32>(count);
            m_afQueryPending[i] = false;
        }
}

void srGLBackend::clear(bool colour, bool depth, const float* rgba, float clearDepth,
                        const INT32* scissor)
{
    makeCurrent();
    glBindFramebuffer(GL_FRAMEBUFFER, drawTarget());
    // The rectangle is left, top, right, bottom with rows counted from the top, while GL counts
    // from the bottom. With a target 600 high, {10, 20, 110, 70} becomes x 10, y 530, width 100,
    // height 50. glClear obeys the scissor box but ignores the viewport.
    glEnable(GL_SCISSOR_TEST);
    glScissor(scissor[0], m_iTargetHeight - scissor[3], scissor[2] - scissor[0],
              scissor[3] - scissor[1]);
    GLbitfield bits = 0;
    if (colour)
    {
        glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
        glClearColor(rgba[0], rgba[1], rgba[2], rgba[3]);
        bits |= GL_COLOR_BUFFER_BIT;
    }
    if (depth)
    {
        // applyState may have turned depth writes off for the last draw, and glClear would then
        // leave the depth buffer as it is.
        glDepthMask(GL_TRUE);
        glClearDepth(clearDepth);
        bits |= GL_DEPTH_BUFFER_BIT;
    }
    if (bits)
        glClear(bits);
}

void srGLBackend::present(bool show)
{
    makeCurrent();
    // Runs before the query ends, so the samples of the queued draws are counted with this frame.
    flushDeferred();
    if (m_fQueryRunning)
    {
        // The query is closed even when show is false, so a frame can be finished without being
        // shown. Flipping the index gives the next frame the other query.
        glEndQuery(GL_SAMPLES_PASSED);
        m_fQueryRunning = false;
        m_afQueryPending[m_iQueryIndex] = true;
        m_iQueryIndex ^= 1;
    }
    if (!show)
        return;
    if (m_fDirect)
    {
        // The frame stays in the back buffer until the next frame begins, so
        // that it can still be read back; the swap shows it then.
        glFlush();
        m_fSwapPending = true;
        return;
    }
    INT32 w = 0, h = 0;
    getWindowSize(w, h);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, m_uiFrameFbo);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
    // glBlitFramebuffer is cut by the scissor box, which the last draw left enabled. Equal sizes
    // are copied with GL_NEAREST, which leaves the pixels unchanged; other sizes are smoothed.
    glDisable(GL_SCISSOR_TEST);
    bool scaled = w != m_iTargetWidth || h != m_iTargetHeight;
    glBlitFramebuffer(0, 0, m_iTargetWidth, m_iTargetHeight, 0, 0, w, h, GL_COLOR_BUFFER_BIT,
                      scaled ? GL_LINEAR : GL_NEAREST);
    swapWindow();
    glBindFramebuffer(GL_FRAMEBUFFER, drawTarget());
}

// Returns a surface that the backend owns and reuses: no reference is added for the caller, and
// the next call at the same size overwrites the pixels. Null means the surface could not be made.
srColorSurface* srGLBackend::readFrame()
{
    makeCurrent();
    if (!m_pReadBack || m_pReadBack->getWidth() != m_iTargetWidth ||
        m_pReadBack->getHeight() != m_iTargetHeight)
    {
        srReleaseRef(m_pReadBack);
        auto* surface =
            new (std::nothrow) srColorSurface(m_iTargetWidth, m_iTargetHeight, SR_PIXEL_ARGB8888);
        if (!surface)
            return nullptr;
        surface->addReference();
        m_pReadBack = surface;
        if (!surface->isValid())
        {
            srReleaseRef(m_pReadBack);
            return nullptr;
        }
    }
    std::vector<UINT32> pixels(static_cast<size_t>(m_iTargetWidth) * m_iTargetHeight);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, drawTarget());
    if (m_fDirect)
        glReadBuffer(GL_BACK);
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    // GL_BGRA with the reversed 8888 type yields 0xAARRGGBB words, the layout of
    // SR_PIXEL_ARGB8888, so no pixel needs its channels swapped.
    glReadPixels(0, 0, m_iTargetWidth, m_iTargetHeight, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV,
                 pixels.data());
    m_pReadBack->lock();
    for (INT32 y = 0; y < m_iTargetHeight; ++y)
    {
        // GL rows run bottom up; the surface's top row first. A shown frame is opaque.
        const UINT32* src =
            pixels.data() + static_cast<size_t>(m_iTargetHeight - 1 - y) * m_iTargetWidth;
        // In a frame 600 rows high, surface row 0 is filled from GL row 599 and row 599 from GL
        // row 0.
        auto* dst = reinterpret_cast<UINT32*>(m_pReadBack->getRow(y));
        for (INT32 x = 0; x < m_iTargetWidth; ++x)
            dst[x] = src[x] | 0xFF000000u;
    }
    m_pReadBack->unlock();
    m_pReadBack->touch();
    glBindFramebuffer(GL_FRAMEBUFFER, drawTarget());
    return m_pReadBack;
}

// Sets the depth, blend, cull and clip state for one draw from the shader's state and the device's
// settings. GL_LEQUAL lets the same triangles be drawn again at equal depth, as a second pass over
// a surface needs.
void srGLBackend::applyState(const srGLDrawState& state, bool overEverything)
{
    const srGERD& d = m_device;
    if (state.fDepthTest && !overEverything)
    {
        glEnable(GL_DEPTH_TEST);
        glDepthFunc(GL_LEQUAL);
    }
    else
        glDisable(GL_DEPTH_TEST);
    // Translucent drawing does not write depth, whatever the shader asks for, so that it does not
    // hide what is drawn behind it later.
    bool write = state.fDepthWrite && !d.isEnabled(SR_ENABLE_TRANSLUCENT) && !overEverything;
    glDepthMask(write ? GL_TRUE : GL_FALSE);
    if (state.fBlend)
    {
        glEnable(GL_BLEND);
        glBlendFunc(state.uiSrcFactor, state.uiDstFactor);
    }
    else
        glDisable(GL_BLEND);
    if (d.m_iCullMode == SR_CULL_NONE)
        glDisable(GL_CULL_FACE);
    else
    {
        glEnable(GL_CULL_FACE);
        glCullFace(d.m_iCullMode == SR_CULL_FRONT ? GL_FRONT : GL_BACK);
    }
    // The front runs clockwise on screen with winding 0.
    glFrontFace(d.m_iWinding == 0 ? GL_CW : GL_CCW);
    glPolygonMode(GL_FRONT_AND_BACK, d.m_iPolygonMode == SR_POLYGON_WIREFRAME ? GL_LINE : GL_FILL);
    // One bit for each plane that is on: planes 0 and 2 give 5. The GL switches are touched only
    // when this differs from the last mask applied.
    INT32 clipMask = 0;
    for (int i = 0; i < SR_MAX_CLIP_PLANES; ++i)
        clipMask |= d.m_afClipPlaneOn[i] ? 1 << i : 0;
    if (clipMask != m_iClipMask)
    {
        for (int i = 0; i < SR_MAX_CLIP_PLANES; ++i)
        {
            if (clipMask & (1 << i))
                glEnable(GL_CLIP_DISTANCE0 + i);
            else
                glDisable(GL_CLIP_DISTANCE0 + i);
        }
        m_iClipMask = clipMask;
    }
}

void srGLBackend::uploadUniforms(const srGLDrawState& state, const float* emissive, bool)
{
    const srGERD& d = m_device;
    // The shader's bits are joined by device-wide ones, so gamma and clipping cost nothing in
    // programs that do not use them. A gamma of exactly 1 in the three channels leaves its bit
    // out.
    INT32 key = state.iProgramBits | (state.fFlat ? SR_GL_PROGRAM_FLAT : 0);
    if (d.m_afGamma[0] != 1.0f || d.m_afGamma[1] != 1.0f || d.m_afGamma[2] != 1.0f)
        key |= SR_GL_GAMMA;
    if (d.getClipPlaneCount() > 0)
        key |= SR_GL_CLIP;
    std::string error;
    // If the wanted program cannot be built, the plainest one, which init has already built, is
    // used instead, so the triangles still appear.
    if (!useProgram(key, error) && !useProgram(0, error))
        return;
    // Uniform values belong to a program, not to the context, so the whole set is sent for each
    // draw: after a switch the new program holds the values of its own last use.
    const Locations& loc = *m_pCurrentLocations;
    const srMatrix4& mv = d.m_aMatrices[SR_MATRIX_MODELVIEW];
    glUniformMatrix4fv(loc.iModelView, 1, GL_FALSE, mv.m);
    glUniformMatrix4fv(loc.iProjection, 1, GL_FALSE, d.m_aMatrices[SR_MATRIX_PROJECTION].m);
    // Normals go with the inverse transpose of the linear part.
    srMatrix4 inv = mv.inverse();
    float normal[9];
    // Both arrays are stored by columns, so reading inv.m[r * 4 + c] into normal[c * 3 + r]
    // transposes. For r = 0 and c = 2, element 2 of the inverse goes to element 6.
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            normal[c * 3 + r] = inv.m[r * 4 + c];
    glUniformMatrix3fv(loc.iNormalMatrix, 1, GL_FALSE, normal);
    glUniform3f(loc.iAmbient, d.m_vAmbient.x + d.m_vLightAmbient.x,
                d.m_vAmbient.y + d.m_vLightAmbient.y, d.m_vAmbient.z + d.m_vLightAmbient.z);
    glUniform3fv(loc.iEmissive, 1, emissive);
    glUniform3f(loc.iFog, d.m_fFogStart, d.m_fFogEnd, d.m_fFogDensity);
    glUniform3f(loc.iFogColor, d.m_vFogColor.x, d.m_vFogColor.y, d.m_vFogColor.z);
    // The floor of 0.01 avoids a division by zero. A gamma of 2.2 gives an exponent of about 0.45,
    // which brightens the mid-tones.
    glUniform3f(loc.iInverseGamma, 1.0f / std::max(d.m_afGamma[0], 0.01f),
                1.0f / std::max(d.m_afGamma[1], 0.01f), 1.0f / std::max(d.m_afGamma[2], 0.01f));
    glUniform1i(loc.iPick, 0);
    // The polygon offset moves depth by a fixed step a unit, whatever the
    // depth buffer's precision (GL's own offset vanishes on 32-bit depth).
    glUniform1f(loc.iDepthOffset, d.m_fPolygonOffset * SR_GL_DEPTH_OFFSET_UNIT);

    float planes[SR_MAX_CLIP_PLANES * 4];
    for (int i = 0; i < SR_MAX_CLIP_PLANES; ++i)
    {
        // The shader takes the dot product of each plane with the eye-space position, so planes
        // are given in eye space, and points where a*x + b*y + c*z + d is negative are cut away.
        const srPolyEqtns& p = d.m_aClipPlanes[i];
        planes[i * 4 + 0] = p.a;
        planes[i * 4 + 1] = p.b;
        planes[i * 4 + 2] = p.c;
        planes[i * 4 + 3] = p.d;
    }
    if (key & SR_GL_CLIP)
        glUniform4fv(loc.iClipPlane, SR_MAX_CLIP_PLANES, planes);

    // The cap keeps the fixed arrays below from overflowing; lights beyond it are left out.
    INT32 count =
        std::min<INT32>(static_cast<INT32>(d.m_lightUniforms.size()), SR_MAX_DEVICE_LIGHTS);
    INT32 mask = 0;
    float position[SR_MAX_DEVICE_LIGHTS * 4], colour[SR_MAX_DEVICE_LIGHTS * 3],
        attenuation[SR_MAX_DEVICE_LIGHTS * 4];
    for (INT32 i = 0; i < count; ++i)
    {
        // With no groups selected on the device each light counts. Otherwise a light needs one
        // group in common: groups 4 against a selection of 6 share bit 4, so it is lit, while
        // groups 1 would be skipped. The loop in the shader passes over lights whose mask bit is
        // 0.
        const auto& l = d.m_lightUniforms[i];
        if (d.m_uiIlluminationGroups == 0 || (l.uiGroups & d.m_uiIlluminationGroups))
            mask |= 1 << i;
        // A w of 0 marks a directional light whose xyz is the way the light travels; the shader
        // negates it. Other lights are positions in eye space.
        std::memcpy(position + i * 4, l.afPosition, sizeof(l.afPosition));
        std::memcpy(colour + i * 3, l.afColor, sizeof(l.afColor));
        // Constant, linear and quadratic factors, then a range where 0 means no cut-off. With 1,
        // 0, 0.25 and no range, a light 2 units away is divided by 1 + 0 + 1 and arrives at half
        // strength.
        std::memcpy(attenuation + i * 4, l.afAttenuation, sizeof(l.afAttenuation));
    }
    glUniform1i(loc.iLightCount, count);
    glUniform1i(loc.iLightMask, mask);
    // Without lights the arrays above were not filled, so they are not sent.
    if (count > 0)
    {
        glUniform4fv(loc.iLightPosition, count, position);
        glUniform3fv(loc.iLightColor, count, colour);
        glUniform4fv(loc.iLightAttenuation, count, attenuation);
    }
    glUniform4fv(loc.iSpecular, 1, d.m_afSpecular);
}

void srGLBackend::draw(const srGLVertex* vertices, INT32 count, UINT32 shader, srTexture* texture,
                       const float* emissive, bool overEverything)
{
    drawIndexed(vertices, count, nullptr, 0, shader, texture, emissive, overEverything);
}

// Copies the data into the ring and returns its byte offset there. bytes must be above zero, since
// the last segment is worked out from offset + bytes - 1. For indices, the vertex array object
// must be bound already, as it records the binding made here.
size_t srGLBackend::streamInto(StreamRing& ring, const void* data, size_t bytes, size_t alignment)
{
    // The buffer is a ring of segments. Leaving a segment fences the draws
    // that read it; entering it again waits for that fence (long passed,
    // normally), so that writes never touch data a draw still needs and never
    // wait for the draws in flight (as glBufferSubData would on a software
    // rasterizer). Orphaning is avoided too: fresh storage costs a clear.
    glBindBuffer(ring.uiTarget, ring.uiBuffer);
    size_t segment = ring.uCapacity / STREAM_SEGMENTS;
    // Growing makes a segment twice the size of this batch. 300000 bytes of indices do not fit the
    // starting 262144, so the ring becomes 2400000 bytes with segments of 600000. The old fences
    // are dropped because the new storage has no draws reading it.
    if (bytes > segment)
    {
        releaseFences(ring);
        ring.uCapacity = bytes * 2 * STREAM_SEGMENTS;
        glBufferData(ring.uiTarget, static_cast<GLsizeiptr>(ring.uCapacity), nullptr,
                     GL_STREAM_DRAW);
        segment = ring.uCapacity / STREAM_SEGMENTS;
        ring.uOffset = 0;
        ring.iSegment = -1;
    }
    // Rounds up to a multiple of alignment, which need not be a power of two: 100 with an
    // alignment of 64 becomes 128. Vertex data needs this because drawIndexed turns the offset
    // into a whole vertex number.
    size_t offset = (ring.uOffset + alignment - 1) / alignment * alignment;
    // A batch is not split across the end of the ring; it starts again at 0. Since it fits in one
    // segment, this happens only from the last segment.
    if (offset + bytes > ring.uCapacity)
        offset = 0;
    INT32 first = static_cast<INT32>(offset / segment);
    INT32 last = static_cast<INT32>((offset + bytes - 1) / segment);
    for (INT32 s = first; s <= last; ++s)
    {
        if (s == ring.iSegment)
            continue;
        if (ring.iSegment >= 0 && !ring.apFences[ring.iSegment])
            ring.apFences[ring.iSegment] = glFenceSync(GL_SYNC_GPU_COMMANDS_COMPLETE, 0);
        if (ring.apFences[s])
        {
            glClientWaitSync(static_cast<GLsync>(ring.apFences[s]), GL_SYNC_FLUSH_COMMANDS_BIT,
                             GLuint64(1000000000));
            glDeleteSync(static_cast<GLsync>(ring.apFences[s]));
            ring.apFences[s] = nullptr;
        }
        ring.iSegment = s;
    }
    // GL_MAP_UNSYNCHRONIZED_BIT tells the driver not to wait for draws that use the buffer, so
    // ordering rests on the fences above.
    void* mapped = glMapBufferRange(
        ring.uiTarget, static_cast<GLintptr>(offset), static_cast<GLsizeiptr>(bytes),
        GL_MAP_WRITE_BIT | GL_MAP_UNSYNCHRONIZED_BIT | GL_MAP_INVALIDATE_RANGE_BIT);
    if (mapped)
    {
        std::memcpy(mapped, data, bytes);
        glUnmapBuffer(ring.uiTarget);
    }
    else
        glBufferSubData(ring.uiTarget, static_cast<GLintptr>(offset),
                        static_cast<GLsizeiptr>(bytes), data);
    ring.uOffset = offset + bytes;
    return offset;
}

// Deletes the fences without waiting for them. Clearing the pointers lets streamInto fence those
// segments anew.
void srGLBackend::releaseFences(StreamRing& ring)
{
    for (void*& fence : ring.apFences)
        if (fence)
        {
            glDeleteSync(static_cast<GLsync>(fence));
            fence = nullptr;
        }
}

// Draws a triangle list, indexed or, with null indices, in vertex order. The data is streamed once
// and may be issued twice, first for the frame and then for the pick target. It returns early on
// empty input, which streamInto could not place.
void srGLBackend::drawIndexed(const srGLVertex* vertices, INT32 vertexCount, const UINT32* indices,
                              INT32 indexCount, UINT32 shader, srTexture* texture,
                              const float* emissive, bool overEverything)
{
    if (vertexCount <= 0 || (indices && indexCount <= 0))
        return;
    if (overEverything)
    {
        // The caller's arrays may change before present, so the vertices are copied, with indices
        // resolved on the way: {0, 1, 2, 2, 1, 3} stores six vertices and needs no index list
        // later.
        Deferred item;
        if (indices)
            for (INT32 i = 0; i < indexCount; ++i)
                item.vertices.push_back(vertices[indices[i]]);
        else
            item.vertices.assign(vertices, vertices + vertexCount);
        item.uiShader = shader;
        item.pTexture = texture;
        // Keeps the texture alive until flushDeferred has drawn the item and releases it.
        if (texture)
            texture->addReference();
        std::memcpy(item.afEmissive, emissive, sizeof(item.afEmissive));
        // The matrices are stored with the item because the device may set others before present.
        // State not stored here, such as viewport, scissor and lights, is read when the item is
        // drawn.
        item.mModelView = m_device.m_aMatrices[SR_MATRIX_MODELVIEW];
        item.mProjection = m_device.m_aMatrices[SR_MATRIX_PROJECTION];
        m_deferred.push_back(std::move(item));
        return;
    }
    makeCurrent();
    srGLDrawState state = srGLStateForShader(shader, m_device.m_uiRenderingState,
                                             m_device.isEnabled(SR_ENABLE_SPECULAR));
    // When no texture can be bound the textured bit is removed, so the draw goes on with plain
    // colours instead of sampling whatever was bound before.
    if ((state.iProgramBits & SR_GL_TEXTURED) &&
        !bindTexture(texture, (shader & SR_SHADE_FILTERED) != 0))
        state.iProgramBits &= ~SR_GL_TEXTURED;
    glBindFramebuffer(GL_FRAMEBUFFER, drawTarget());
    // Must come before the index data is streamed, since the index buffer binding is recorded in
    // the bound vertex array object.
    glBindVertexArray(m_uiVao);

    size_t vertexOffset =
        streamInto(m_vertexRing, vertices, static_cast<size_t>(vertexCount) * sizeof(srGLVertex),
                   sizeof(srGLVertex));
    // The position in the ring as a vertex number. It is added to each index by the draw call, so
    // the caller's indices can stay relative to their own vertices.
    GLint first = static_cast<GLint>(vertexOffset / sizeof(srGLVertex));
    size_t indexOffset = 0;
    if (indices)
        indexOffset = streamInto(m_indexRing, indices,
                                 static_cast<size_t>(indexCount) * sizeof(UINT32), sizeof(UINT32));
    auto issue = [&]
    {
        if (indices)
            glDrawElementsBaseVertex(GL_TRIANGLES, indexCount, GL_UNSIGNED_INT,
                                     reinterpret_cast<const void*>(indexOffset), first);
        else
            glDrawArrays(GL_TRIANGLES, first, vertexCount);
    };

    applyState(state, false);
    // Selects the program and leaves m_pCurrentLocations set, which the pick pass below relies on.
    uploadUniforms(state, emissive, false);
    const INT32* sc = m_device.m_aiScissor;
    glEnable(GL_SCISSOR_TEST);
    glScissor(sc[0], m_iTargetHeight - sc[3], sc[2] - sc[0], sc[3] - sc[1]);
    const INT32* vp = m_device.m_aiViewport;
    glViewport(vp[0], m_iTargetHeight - vp[3], vp[2] - vp[0], vp[3] - vp[1]);
    issue();

    srNode* key = m_device.m_pPickKey;
    if (m_device.isPicking() && key && m_fPickValid)
    {
        // Ids are the position in m_pickKeys plus one, so 0 is left to mean that nothing was
        // drawn. A node drawn in several batches gets several ids, each leading back to it.
        m_pickKeys.push_back(key);
        UINT32 id = static_cast<UINT32>(m_pickKeys.size());
        // Widen the viewport pixel under the pick point to the one-pixel target.
        INT32 vw = std::max(vp[2] - vp[0], 1), vh = std::max(vp[3] - vp[1], 1);
        // The pick point runs from -1 to 1 across the viewport. With a width of 640, x = 0.25
        // falls in pixel 400, whose centre cx is 400.5 / 640 * 2 - 1 = 0.2515625. The clamp takes
        // x = 1, which would give pixel 640, back to 639.
        float px = std::floor((m_afPickPoint[0] + 1.0f) * 0.5f * vw);
        float py = std::floor((m_afPickPoint[1] + 1.0f) * 0.5f * vh);
        px = std::clamp(px, 0.0f, static_cast<float>(vw - 1));
        py = std::clamp(py, 0.0f, static_cast<float>(vh - 1));
        float cx = (px + 0.5f) / vw * 2.0f - 1.0f, cy = (py + 0.5f) / vh * 2.0f - 1.0f;
        srMatrix4 widen = srMatrix4::identity();
        // Scales by the viewport size around the pixel's centre. In the example above, the pixel's
        // left edge at 0.25 goes to 640 * (0.25 - 0.2515625) = -1 and its right edge to 1, so that
        // one pixel fills the target. The shift sits in the last column, so it is multiplied by w
        // and survives the perspective divide.
        widen.m[0] = static_cast<float>(vw);
        widen.m[12] = -static_cast<float>(vw) * cx;
        widen.m[5] = static_cast<float>(vh);
        widen.m[13] = -static_cast<float>(vh) * cy;
        srMatrix4 projection = widen * m_device.m_aMatrices[SR_MATRIX_PROJECTION];
        const Locations& loc = *m_pCurrentLocations;
        glBindFramebuffer(GL_FRAMEBUFFER, m_uiPickFbo);
        glDisable(GL_SCISSOR_TEST);
        glViewport(0, 0, 1, 1);
        // An id must be stored exactly, so blending is off. Depth test and writes are on even if
        // the shader uses neither, so the nearest triangle keeps the pixel; at equal depth the
        // later one wins.
        glDisable(GL_BLEND);
        glEnable(GL_DEPTH_TEST);
        glDepthFunc(GL_LEQUAL);
        glDepthMask(GL_TRUE);
        glUniformMatrix4fv(loc.iProjection, 1, GL_FALSE, projection.m);
        glUniform1i(loc.iPick, 1);
        // The id is spread over three 8-bit channels, low byte first: 300 becomes 44, 1, 0.
        // Dividing by 255 makes the RGBA8 target store exactly those bytes.
        glUniform4f(loc.iPickColor, (id & 0xFF) / 255.0f, ((id >> 8) & 0xFF) / 255.0f,
                    ((id >> 16) & 0xFF) / 255.0f, 1.0f);
        issue();
        glUniform1i(loc.iPick, 0);
        glBindFramebuffer(GL_FRAMEBUFFER, drawTarget());
    }
}

void srGLBackend::flushDeferred()
{
    if (m_deferred.empty())
        return;
    // The queue is emptied before drawing, so it is ready to take new items and an item is not
    // drawn twice. The draws below pass false for overEverything, which keeps them from being
    // queued again.
    std::vector<Deferred> items;
    items.swap(m_deferred);
    // draw reads matrices and pick key from the device, so these are replaced for each item and
    // put back after the loop.
    srMatrix4 savedModelView = m_device.m_aMatrices[SR_MATRIX_MODELVIEW];
    srMatrix4 savedProjection = m_device.m_aMatrices[SR_MATRIX_PROJECTION];
    srNode* savedKey = m_device.m_pPickKey;
    m_device.m_pPickKey = nullptr; // what is drawn over everything is never picked
    for (Deferred& item : items)
    {
        m_device.m_aMatrices[SR_MATRIX_MODELVIEW] = item.mModelView;
        m_device.m_aMatrices[SR_MATRIX_PROJECTION] = item.mProjection;
        // Without the depth bits the item is neither hidden by the scene nor leaves a trace in the
        // depth buffer. Items are drawn in the order they were queued, so later ones cover earlier
        // ones.
        UINT32 shader = item.uiShader & ~(SR_SHADE_DEPTH_TEST | SR_SHADE_DEPTH_WRITE);
        draw(item.vertices.data(), static_cast<INT32>(item.vertices.size()), shader, item.pTexture,
             item.afEmissive, false);
        if (item.pTexture)
            item.pTexture->release();
    }
    m_device.m_aMatrices[SR_MATRIX_MODELVIEW] = savedModelView;
    m_device.m_aMatrices[SR_MATRIX_PROJECTION] = savedProjection;
    m_device.m_pPickKey = savedKey;
}

// Starts collecting at a point given in viewport coordinates from -1 to 1. Asking again for the
// same point without fresh keeps what has been drawn so far, so one pick can span several passes.
// Otherwise the list and the pixel are cleared together, because the ids in the pixel are
// positions in that list.
void srGLBackend::startPick(float x, float y, bool fresh)
{
    makeCurrent();
    if (!fresh && m_fPickValid && x == m_afPickPoint[0] && y == m_afPickPoint[1])
        return;
    m_afPickPoint[0] = x;
    m_afPickPoint[1] = y;
    m_pickKeys.clear();
    glBindFramebuffer(GL_FRAMEBUFFER, m_uiPickFbo);
    glDisable(GL_SCISSOR_TEST);
    glClearColor(0, 0, 0, 0);
    glClearDepth(1.0);
    glDepthMask(GL_TRUE);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glBindFramebuffer(GL_FRAMEBUFFER, drawTarget());
    m_fPickValid = true;
}

// Returns the node nearest at the pick point, or null if nothing covered it or no pick is active.
// The ids are put together as they were split: 44, 1, 0 gives 44 + 256 = 300, which is
// m_pickKeys[299]. Reading the pixel waits for the pick draws to finish.
srNode* srGLBackend::readPick()
{
    if (!m_fPickValid)
        return nullptr;
    makeCurrent();
    UINT8 pixel[4] = {};
    glBindFramebuffer(GL_READ_FRAMEBUFFER, m_uiPickFbo);
    glReadPixels(0, 0, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, pixel);
    glBindFramebuffer(GL_FRAMEBUFFER, drawTarget());
    UINT32 id = pixel[0] | (pixel[1] << 8) | (pixel[2] << 16);
    if (id == 0 || id > m_pickKeys.size())
        return nullptr;
    return m_pickKeys[id - 1];
}

// Loads the image into the entry for this handle, creating the entry or refilling the one there,
// and returns null if there is no first level. The texture is left bound, as the glTexParameter
// calls act on the bound one.
srGLBackend::TextureEntry* srGLBackend::upload(srTexture* texture, UINT32 handle)
{
    srTextureImage image;
    if (!srFetchTextureImage(*texture, m_device.m_iTextureReduction, m_device.m_iDefaultMipmap,
                             image) ||
        image.iLevelCount <= 0 || !image.apLevels[0])
        return nullptr;
    TextureEntry& entry = m_textures[handle];
    if (!entry.uiTexture)
        glGenTextures(1, &entry.uiTexture);
    else
        m_uiTextureBytes -= entry.uiBytes;
    glBindTexture(GL_TEXTURE_2D, entry.uiTexture);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    // Texels are sent as 32-bit words in both cases; for 1555 images the driver is asked to keep
    // 16 bits. The byte count follows: 256 by 256 counts as 131072 bytes in 1555 and 262144
    // otherwise.
    GLint internal = image.iPixelType == SR_PIXEL_ARGB1555 ? GL_RGB5_A1 : GL_RGBA8;
    UINT32 bytesPerTexel = image.iPixelType == SR_PIXEL_ARGB1555 ? 2 : 4;
    entry.uiBytes = 0;
    INT32 levels = 0;
    for (INT32 level = 0; level < image.iLevelCount && image.apLevels[level]; ++level)
    {
        srColorSurface& surface = *image.apLevels[level];
        std::vector<UINT32> pixels = ToARGB(surface);
        glTexImage2D(GL_TEXTURE_2D, level, internal, surface.getWidth(), surface.getHeight(), 0,
                     GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV, pixels.data());
        entry.uiBytes +=
            static_cast<UINT32>(surface.getWidth() * surface.getHeight()) * bytesPerTexel;
        ++levels;
    }
    entry.iWidth = image.apLevels[0]->getWidth();
    entry.iHeight = image.apLevels[0]->getHeight();
    entry.iLevels = levels;
    entry.iReduction = m_device.m_iTextureReduction;
    texture->getTextureParms(entry.parms);
    // GL treats a texture as incomplete when levels up to its maximum are missing, so the range is
    // limited to the levels that were loaded.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_BASE_LEVEL, 0);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, levels - 1);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S,
                    entry.parms.iWrapS == SR_WRAP_CLAMP ? GL_CLAMP_TO_EDGE : GL_REPEAT);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T,
                    entry.parms.iWrapT == SR_WRAP_CLAMP ? GL_CLAMP_TO_EDGE : GL_REPEAT);
    glTexParameterf(GL_TEXTURE_2D, GL_TEXTURE_LOD_BIAS,
                    std::clamp(entry.parms.fMipmapBias, -15.0f, 15.0f));
    // No GL filter has this value, so the next comparison in bindTexture sets both filters.
    entry.iAppliedMag = entry.iAppliedMin = -2;
    m_uiTextureBytes += entry.uiBytes;
    ++m_device.m_statistics.iTextureUploads;
    return &entry;
}

// Binds the cached copy to unit 0, uploading it first if it is absent or out of date. Returns
// false when there is no texture, handle or image, and the caller then draws untextured.
bool srGLBackend::bindTexture(srTexture* texture, bool forceFiltered)
{
    if (!texture)
        return false;
    // Asked for before the lookup, because a texture can report a change while giving its handle,
    // and dropTexture would then erase the entry.
    UINT32 handle = texture->getTextureFrameHandle();
    if (handle == 0)
        return false;
    glActiveTexture(GL_TEXTURE0);
    auto it = m_textures.find(handle);
    TextureEntry* entry = nullptr;
    bool stale = srTexture::takeFrameHandleInvalidation(handle);
    if (it != m_textures.end() && !stale)
    {
        entry = &it->second;
        glBindTexture(GL_TEXTURE_2D, entry->uiTexture);
    }
    else
    {
        entry = upload(texture, handle);
        if (!entry)
            return false;
        entry->uiLastUse = ++m_uiUseClock;
        // The new copy may take the cache over its limit. Its own handle is passed so that it is
        // kept, and the entry is looked up and bound again after others were erased.
        evictTextures(handle);
        entry = &m_textures[handle];
        glBindTexture(GL_TEXTURE_2D, entry->uiTexture);
    }
    entry->uiLastUse = ++m_uiUseClock;
    // Filters follow the device defaults as they are now.
    INT32 mag = FilterFor(entry->parms.iMagFilter, m_device.m_iDefaultMagFilter);
    INT32 minBase = FilterFor(entry->parms.iMinFilter, m_device.m_iDefaultMinFilter);
    INT32 mipmap = entry->parms.iMipmap == SR_MIPMAP_DEFAULT ? m_device.m_iDefaultMipmap
                                                             : entry->parms.iMipmap;
    if (forceFiltered)
        mag = minBase = GL_LINEAR;
    INT32 min = MinFilterFor(minBase, mipmap, entry->iLevels);
    // Filters are stored in the texture object, so they are sent only when they differ from what
    // this texture last received.
    if (mag != entry->iAppliedMag)
    {
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, mag);
        entry->iAppliedMag = mag;
    }
    if (min != entry->iAppliedMin)
    {
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, min);
        entry->iAppliedMin = min;
    }
    return true;
}

// Refreshes one rectangle of a resident copy. False means there is no copy to refresh or the
// pixels could not be fetched; a texture that is not resident is loaded whole when it is next
// bound.
bool srGLBackend::updateTextureRect(srTexture* texture, INT32 x, INT32 y, INT32 width, INT32 height)
{
    if (!texture)
        return false;
    makeCurrent();
    // The resident copy is brought up to date here, so a change that the
    // texture reports while giving its handle does not drop the copy.
    m_fHoldingInvalidations = true;
    UINT32 handle = texture->getTextureFrameHandle();
    m_fHoldingInvalidations = false;
    std::vector<UINT32> held;
    held.swap(m_heldInvalidations);
    for (UINT32 other : held)
        if (other != handle)
            dropTexture(other);
    auto it = m_textures.find(handle);
    if (handle == 0 || it == m_textures.end())
        return false;
    TextureEntry& entry = it->second;
    // The pending invalidation is taken here so that the next bindTexture does not upload the
    // whole image again after the rectangle has been refreshed.
    srTexture::takeFrameHandleInvalidation(handle);
    if (entry.iReduction != 0)
    {
        // A reduced copy has no one-to-one rectangle: upload it whole.
        return upload(texture, handle) != nullptr;
    }
    // Clips the rectangle to the image. On a 64 by 64 texture, x = -4, y = 10, width 20 and height
    // 8 leave columns 0 to 15 and rows 10 to 17. A rectangle wholly outside needs no work and
    // counts as success.
    INT32 x0 = std::max(x, 0), y0 = std::max(y, 0);
    INT32 x1 = std::min(x + width, entry.iWidth), y1 = std::min(y + height, entry.iHeight);
    if (x1 <= x0 || y1 <= y0)
        return true;
    // The surface reaches from the origin to the rectangle's far corner, 16 by 18 in the example,
    // so the request can use the texture's own coordinates. Only the rectangle, 8 rows of 16
    // pixels, is then packed for GL.
    auto* target = new (std::nothrow) srColorSurface(x1, y1, SR_PIXEL_ARGB8888);
    if (!target)
        return false;
    target->addReference();
    bool ok = target->isValid();
    if (ok)
    {
        srPartialRequest request;
        request.pTarget = target;
        request.iLevel = 0;
        request.x = x0;
        request.y = y0;
        request.iRight = x1;
        request.iBottom = y1;
        texture->getMipmapLevelPartial(request);
        std::vector<UINT32> pixels(static_cast<size_t>(x1 - x0) * (y1 - y0));
        target->lock();
        for (INT32 row = y0; row < y1; ++row)
            std::memcpy(pixels.data() + static_cast<size_t>(row - y0) * (x1 - x0),
                        target->getRow(row) + x0 * 4, static_cast<size_t>(x1 - x0) * 4);
        target->unlock();
        glBindTexture(GL_TEXTURE_2D, entry.uiTexture);
        glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
        glTexSubImage2D(GL_TEXTURE_2D, 0, x0, y0, x1 - x0, y1 - y0, GL_BGRA,
                        GL_UNSIGNED_INT_8_8_8_8_REV, pixels.data());
        // The smaller levels were made from the old pixels, so GL builds them anew from level 0.
        if (entry.iLevels > 1)
            glGenerateMipmap(GL_TEXTURE_2D);
    }
    target->release();
    return ok;
}

// Frees copies until the total is within the device's limit. It needs this context current. If the
// kept texture alone exceeds the limit, nothing is left to remove and the loop ends over the
// limit.
void srGLBackend::evictTextures(UINT32 keep)
{
    // The least recently used go first; the texture being bound stays.
    UINT32 limit = m_device.m_uiTextureCacheSize;
    while (m_uiTextureBytes > limit)
    {
        auto oldest = m_textures.end();
        for (auto it = m_textures.begin(); it != m_textures.end(); ++it)
            if (it->first != keep &&
                (oldest == m_textures.end() || it->second.uiLastUse < oldest->second.uiLastUse))
                oldest = it;
        if (oldest == m_textures.end())
            break;
        m_uiTextureBytes -= oldest->second.uiBytes;
        glDeleteTextures(1, &oldest->second.uiTexture);
        m_textures.erase(oldest);
    }
}

// Drops each resident copy, so textures are uploaded again when next bound. The byte count goes
// back to zero with them.
void srGLBackend::invalidateTextures()
{
    if (m_pContext)
        makeCurrent();
    for (auto& [handle, entry] : m_textures)
        glDeleteTextures(1, &entry.uiTexture);
    m_textures.clear();
    m_uiTextureBytes = 0;
}
