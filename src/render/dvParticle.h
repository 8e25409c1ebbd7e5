#pragma once
// The engine's particle system: a scene node that emits, moves, ages and
// draws up to 9999 particles, each a textured square facing the camera. The
// system simulates itself while it is drawn (at most once per tick
// interval), then culls and draws all its particles as one mesh. Every array
// is allocated once for the full count; emission and death only flip flags.
// Times are milliseconds of the program's tick count, unsigned 32-bit.

#include <vector>

#include "platform/FileManager.h"
#include "platform/Types.h"
#include "render/dvClassIds.h"
#include "sr/srMath.h"
#include "sr/srNode.h"

class srMaterial;
class srTexture;
class dvParticle;

inline constexpr UINT32 MAX_PARTICLES = 9999;
inline constexpr UINT32 PARTICLE_DIRTY_DRAW_LIST = 0x2;

// Bounds, lifetime, emission, direction, speed and flutter modes.
inline constexpr INT32 PARTICLE_BOUNDS_NONE = 0;
inline constexpr INT32 PARTICLE_BOUNDS_BOX = 1;
inline constexpr INT32 PARTICLE_BOUNDS_SPHERE = 2;
inline constexpr INT32 PARTICLE_LIFETIME_TIME = 0;
inline constexpr INT32 PARTICLE_LIFETIME_ANIMATION = 1;
inline constexpr INT32 PARTICLE_EMIT_NONE = 0;
inline constexpr INT32 PARTICLE_EMIT_ONE = 1;
inline constexpr INT32 PARTICLE_EMIT_CATCH_UP = 2;
inline constexpr INT32 PARTICLE_DIRECTION_NONE = 0;
inline constexpr INT32 PARTICLE_DIRECTION_FIXED = 1;
inline constexpr INT32 PARTICLE_DIRECTION_FACING = 2;
inline constexpr INT32 PARTICLE_DIRECTION_CONE = 3;
inline constexpr INT32 PARTICLE_DIRECTION_ANY = 4;
inline constexpr INT32 PARTICLE_SPEED_NONE = 0;
inline constexpr INT32 PARTICLE_SPEED_CONSTANT = 1;
inline constexpr INT32 PARTICLE_SPEED_RANDOM = 2;
inline constexpr INT32 PARTICLE_FLUTTER_OFF = 0;
inline constexpr INT32 PARTICLE_FLUTTER_CONSTANT = 1;
inline constexpr INT32 PARTICLE_FLUTTER_BY_FALL = 2;

// Told when a system has finished (emission off, no particle left).
class ParticleFinishedCallback
{
  public:
    virtual ~ParticleFinishedCallback() = default;
    virtual void OnParticlesFinished(dvParticle* pSystem) = 0;
};

// What the level reader sets; copied with the system.
struct ParticleSettings
{
    UINT32 uiDeviceSwitch = 0;
    double dblSize = 1.0;
    UINT32 uiRenderFlags = 0x0100241B;
    UINT32 uiEmissionLimit = 0; // 0: no limit
    UINT8 ubRecycle = 0;
    INT32 iBoundsMode = PARTICLE_BOUNDS_SPHERE;
    INT32 iGravityOn = 0;
    INT32 iLifetimeMode = PARTICLE_LIFETIME_TIME;
    INT32 iEmissionMode = PARTICLE_EMIT_NONE;
    INT32 iCollide = 0;
    INT32 iDirectionMode = PARTICLE_DIRECTION_CONE;
    INT32 iSpeedMode = PARTICLE_SPEED_RANDOM;
    INT32 iFlutterMode = PARTICLE_FLUTTER_OFF;
    INT32 iFollowCamera = 0;
    UINT32 uiInterval = 50; // ms, at least 1
    UINT32 uiLifetime = 1500;
    srVector3T<float> spawnMin{-250, -250, -250};
    srVector3T<float> spawnMax{250, 250, 250};
    srVector3T<float> direction{0, -1, 0};
    srVector3T<float> gravity{0, -4905, 0};
    float flFlutterAmplitude = 0.0f;
    UINT32 uiFlutterPeriod = 0;
    float flConeYawSpread = 0.3926991f;
    float flConePitchSpread = 0.3926991f;
    float flConstantSpeed = 500.0f;
    float flMinSpeed = 1000.0f;
    float flMaxSpeed = 4000.0f;
    srVector3T<float> boxMin{-1000, -1000, -1000};
    srVector3T<float> boxMax{1000, 1000, 1000};
    srVector3T<float> sphereOffset{0, 0, 0};
    float flSphereRadius = 2000.0f;
    srVector3T<float> cameraOffset{0, 0, 0};
    INT16 sAttachMarker = -1;
    INT32 aiSpare[2] = {-1, -1};
    UINT32 uiTickInterval = 25;
    float flScale = 1.0f;
};

class dvParticle : public srClassSupport<dvParticle, srNode, DV_CLASS_PARTICLE>
{
  public:
    static const char* sGetClassName() { return "dvParticle"; }

    // No particles and no parent (the kit's copy fills it in).
    dvParticle();
    // Asserts "cnt < 10000" for more than 9999 particles.
    dvParticle(srNode* pParent, UINT32 uiCount);
    ~dvParticle() override;

    // The kit's copy: settings, state and arrays, its own references.
    void copyFields(const dvParticle& source);

    void traverse(srTraverseInfo& info) override;
    void process(srProcessInfo& info, INT32 type) override;

    // Whether the traversal queues the system: not hidden, updating, and
    // emitting or with live particles.
    bool IsQueued() const;
    // One frame of processing: the simulation step, the limit and finish
    // checks, then (with a device) culling and drawing. False when the
    // system finished this frame (it may have destroyed itself).
    bool ProcessParticles(srGERD* pDevice);
    // The simulation step; at most once per tick interval.
    void Simulate();

    void SetParticlesActive(bool fOn);
    void SetParticlesUpdating(bool fOn);
    void SetParticleTexture(srTexture* pTexture);
    bool ReplaceParticleTexture(const char* zName, srTexture* pTexture);
    void SetParticleMaterial(srMaterial* pMaterial);
    void SetParticleRenderFlags(UINT32 uiFlags) { settings.uiRenderFlags = uiFlags; }
    void SetFlutterMode(INT32 iMode);
    // Rescales the bounding box about the node with the ratio of the scales.
    void SetParticleScale(float flScale);
    bool EmitParticle(UINT32* puiSlot, bool fRecycle);
    void KillParticle(UINT32 uiSlot);

    UINT32 Count() const { return m_uiCount; }
    UINT32 Live() const { return m_uiLive; }
    bool IsAlive(UINT32 i) const { return i < m_uiCount && m_alive[i] != 0; }
    srVector3T<float>& Location(UINT32 i) { return m_locations[i]; }
    srVector3T<float>& Velocity(UINT32 i) { return m_velocities[i]; }
    UINT32 BirthTime(UINT32 i) const { return m_birth[i]; }
    const float* VertexAlphas() const { return m_alphas.data(); }
    const srVertLoc* Vertices() const { return m_vertices.data(); }
    const INT32* DrawList() const { return m_drawList.data(); }
    const float* FlutterAngles() const { return m_flutter.empty() ? nullptr : m_flutter.data(); }
    srTexture* Texture() const { return m_pTexture; }
    srMaterial* Material() const { return m_pMaterial; }
    srTexture* TriangleTexture(UINT32 t) const
    {
        return m_clones.empty() ? m_pTexture : m_clones[t];
    }
    // Builds the four corners of every slot for a model-view matrix (as the
    // device holds it, column-major).
    void BuildQuads(const float* pflModelView, UINT32 uiNow);

    ParticleSettings settings;
    UINT8 ubEmitting = 1;
    UINT8 ubUpdating = 1;
    UINT8 ubReleaseWhenFinished = 0;
    UINT8 ubStateSaved = 0;
    UINT32 uiEmitted = 0;
    UINT32 uiDirty = 0;
    UINT32 uiPreviousUpdate = 0;
    UINT32 uiLastEmission = 0;
    UINT32 uiLastTick = 0;
    ParticleFinishedCallback* pFinishedCallback = nullptr;

  private:
    void Allocate(UINT32 uiCount);
    void RebuildDrawList();
    void ReleaseTextures();
    // What one simulation step shares across its particles.
    struct Step
    {
        UINT32 uiNow;
        float flSeconds;                // since the previous update
        srVector3T<float> gravityStep;  // the velocity gravity adds
        srMatrix3T<float> toNode;       // the inverse of the node's rotation
        srVector3T<float> location;     // the node's
        srVector3T<float> sphereCentre; // bounds mode 2
        float flSphereRadiusSquared;
    };
    void SimulateSlot(UINT32 i, const Step& step);
    void Emit(UINT32 uiNow);
    srVector3T<float> InitialVelocity(float flSpeed);
    srVector3T<float> SpawnPoint();
    bool Cull(srGERD* pDevice, const srVector3T<float>& at) const;
    void Draw(srGERD* pDevice);

    UINT32 m_uiCount = 0;
    UINT32 m_uiLive = 0;
    std::vector<srVector3T<float>> m_locations;
    std::vector<srVector3T<float>> m_velocities;
    std::vector<UINT32> m_birth;
    std::vector<UINT8> m_alive;
    std::vector<srVertLoc> m_vertices;
    std::vector<srMap> m_uv;
    std::vector<srPolyVertex> m_triangles;
    std::vector<float> m_alphas;
    std::vector<INT32> m_drawList;
    std::vector<srTexture*> m_clones; // per triangle; one reference per particle
    std::vector<float> m_flutter;     // m_pflFlutterAngle
    srMaterial* m_pMaterial = nullptr;
    srTexture* m_pTexture = nullptr;
};

dvParticle* ConstructParticleSystem(srNode* pParent, UINT32 uiCount);
// A new system with the source's parent, name, placement and settings, its
// own arrays with no live particles (animated objects copy theirs so).
dvParticle* CopyParticleSystem(const dvParticle* pSource);
// The registered system of that name, upper-cased first; null for none.
dvParticle* FindParticleSystem(const char* zName);

// ---- the level-status payload "PART" -----------------------------------------
inline constexpr UINT8 PARTICLE_STATUS_VERSION = 1;
inline constexpr UINT32 PARTICLE_STATUS_NAME_SIZE = 128;
inline constexpr UINT32 PARTICLE_STATUS_RECORD_SIZE = PARTICLE_STATUS_NAME_SIZE + 1;

bool SaveParticleStatus(FileHandle hFile);
// Unknown names are skipped; false only when the payload ends early.
bool LoadParticleStatus(FileHandle hFile);
std::vector<UINT8> EncodeParticleStatus();
bool ApplyParticleStatus(const UINT8* pBytes, size_t uiSize, size_t* puiUsed);
