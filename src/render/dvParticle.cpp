/*
 * Simulates and draws particle systems made of camera-facing quads, whose particles live in fixed
 * slots of parallel arrays. Traversal queues a system that is not hidden, is updating and is
 * emitting or still has live particles; processing it then sets up the parent's frame, advances
 * the simulation, detects the end and draws what passes the cull test. A tick moves the old
 * particles first and emits new ones afterwards. Emission and death keep the alive flags and the
 * live count in step and mark the draw list dirty, and drawing rebuilds that list before it uses
 * the count. The emitting state of chosen systems can also be written as bytes and applied again
 * by name.
 */
#include "render/dvParticle.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstring>
#include <string>

#include "platform/Clock.h"
#include "platform/LittleEndian.h"
#include "render/StatusRecords.h"
#include "render/dvTextureAnim.h"
#include "render/dvTriMeshPipeline.h"
#include "services/ServiceRegistry.h"
#include "services/WorldServices.h"
#include "sr/srAssert.h"
#include "sr/srGERD.h"
#include "sr/srMaterial.h"
#include "sr/srRender.h"
#include "sr/srTexture.h"

namespace
{
constexpr const char* SOURCE_NAME = "Engine Code/dvParticle";
constexpr UINT32 FADE_MS = 500;
// The reciprocal of FADE_MS, so alpha starts at 500 * 0.002 = 1 and reaches 0 at the end of life.
// Change both together, or the fade will jump when it begins.
constexpr float FADE_PER_MS = 0.002f;
constexpr float MS_TO_SECONDS = 0.001f;
constexpr float RANDOM_SCALE = 1.0f / 32768.0f;
constexpr INT32 RANDOM_MASK = 0x7FFF;
constexpr float FLUTTER_ANGLE_STEP = 0.00019174759f; // 2 pi / 32768
constexpr float TWO_PI = 6.2831853f;
constexpr float FLUTTER_FALL_SCALE = -0.001f;
constexpr float FLUTTER_FALL_LIMIT = -1000.0f;
// Stands in for a zero lifetime when a system set to live as long as its animation has no animated
// texture.
constexpr UINT32 DEFAULT_ANIMATION_LIFETIME = 1000;
// The corners of a unit square in the view plane: top left first.
const srVector3T<float> UNIT_CORNERS[4] = {
    {-0.5f, 0.5f, 0.0f}, {0.5f, 0.5f, 0.0f}, {0.5f, -0.5f, 0.0f}, {-0.5f, -0.5f, 0.0f}};
const srMap CORNER_UV[4] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};

using Vec = srVector3T<float>;
using Mat = srMatrix3T<float>;

UINT32 Now()
{
    return GetTickCount32();
}

// The mask yields 0 to 32767, so the result runs from 0 up to but not including 1.
float RandomUnit()
{
    return float(GameRand() & RANDOM_MASK) * RANDOM_SCALE;
}

// Turns about the y axis by an angle in radians and leaves y alone: a quarter turn takes (0, 0, 1)
// to (1, 0, 0).
Vec RotateAboutVertical(const Vec& v, float flAngle)
{
    const float c = std::cos(flAngle), s = std::sin(flAngle);
    return {v.x * c + v.z * s, v.y, -v.x * s + v.z * c};
}

float LengthSquared(const Vec& v)
{
    return v.x * v.x + v.y * v.y + v.z * v.z;
}

Mat NodeRotation(const srNode& node)
{
    Mat m;
    node.getRotation(m);
    return m;
}

Vec NodeLocation(const srNode& node)
{
    Vec v;
    node.getLocation(v);
    return v;
}

bool IsZero(const Vec& v)
{
    return v.x == 0.0f && v.y == 0.0f && v.z == 0.0f;
}

std::vector<dvParticle*> RegisteredSystems()
{
    std::vector<srClass*> all;
    srRegistry::collectInstances(dvParticle::sGetClassNode(), all);
    std::vector<dvParticle*> systems;
    for (srClass* p : all)
        systems.push_back(static_cast<dvParticle*>(p));
    return systems;
}
} // namespace

// ---- construction --------------------------------------------------------------------

dvParticle::dvParticle()
{
    // Both clocks start at the present, so the first tick does not measure its step or its
    // emission backlog from tick 0.
    uiPreviousUpdate = uiLastEmission = Now();
}

dvParticle::dvParticle(srNode* pParent, UINT32 uiCount)
{
    if (uiCount > MAX_PARTICLES)
    {
        // Too large a count is reported and then clamped, so construction still goes on with a
        // usable system.
        srAssertFail("cnt < 10000", SOURCE_NAME, __LINE__, "ConstructParticleSystem");
        uiCount = MAX_PARTICLES;
    }
    Allocate(uiCount);
    uiPreviousUpdate = uiLastEmission = Now();
    if (pParent != nullptr)
        setParent(pParent, 1);
}

dvParticle::~dvParticle()
{
    ReleaseTextures();
    if (m_pMaterial != nullptr)
        m_pMaterial->release();
    // The node's own destructor leaves the parent without releasing this
    // again: a held system whose last reference went (a finished one) would
    // otherwise release itself once more from its destructor.
}

void dvParticle::Allocate(UINT32 uiCount)
{
    // Slot i owns vertices, alphas and texture coordinates 4i to 4i+3 and triangles 2i and 2i+1.
    // Coordinates and triangles are written once here; later frames change just positions, alphas
    // and the draw list.
    m_uiCount = uiCount;
    m_uiLive = 0;
    m_locations.assign(uiCount, Vec{0, 0, 0});
    m_velocities.assign(uiCount, Vec{0, 0, 0});
    m_birth.assign(uiCount, 0);
    m_alive.assign(uiCount, 0);
    m_vertices.assign(size_t(uiCount) * 4, Vec{0, 0, 0});
    m_alphas.assign(size_t(uiCount) * 4, 1.0f);
    m_uv.resize(size_t(uiCount) * 4);
    m_triangles.resize(size_t(uiCount) * 2);
    // Sized for all slots being alive, because RebuildDrawList writes by index and does not grow
    // it.
    m_drawList.assign(size_t(uiCount) * 2, 0);
    for (UINT32 i = 0; i < uiCount; ++i)
    {
        for (UINT32 k = 0; k < 4; ++k)
            m_uv[i * 4 + k] = CORNER_UV[k];
        const INT32 v = INT32(i * 4);
        // The two triangles share the diagonal from corner 0 to corner 2. Slot 2 starts at vertex
        // 8 and gets {8, 9, 10} and {10, 11, 8}.
        m_triangles[i * 2] = {{v, v + 1, v + 2}};
        m_triangles[i * 2 + 1] = {{v + 2, v + 3, v}};
    }
    if (settings.iFlutterMode != PARTICLE_FLUTTER_OFF)
        m_flutter.assign(uiCount, 0.0f);
}

void dvParticle::copyFields(const dvParticle& source)
{
    settings = source.settings;
    ubEmitting = source.ubEmitting;
    ubUpdating = source.ubUpdating;
    ubReleaseWhenFinished = source.ubReleaseWhenFinished;
    ubStateSaved = source.ubStateSaved;
    uiEmitted = source.uiEmitted;
    uiDirty = source.uiDirty;
    uiPreviousUpdate = source.uiPreviousUpdate;
    uiLastEmission = source.uiLastEmission;
    uiLastTick = source.uiLastTick;
    m_uiCount = source.m_uiCount;
    m_uiLive = source.m_uiLive;
    m_locations = source.m_locations;
    m_velocities = source.m_velocities;
    m_birth = source.m_birth;
    m_alive = source.m_alive;
    m_vertices = source.m_vertices;
    m_uv = source.m_uv;
    m_triangles = source.m_triangles;
    m_alphas = source.m_alphas;
    m_drawList = source.m_drawList;
    m_flutter = source.m_flutter;
    SetParticleMaterial(source.m_pMaterial);
    // The texture comes after the slot count, because an animated one is cloned once per slot.
    SetParticleTexture(source.m_pTexture);
}

dvParticle* ConstructParticleSystem(srNode* pParent, UINT32 uiCount)
{
    return new (std::nothrow) dvParticle(pParent, uiCount);
}

dvParticle* CopyParticleSystem(const dvParticle* pSource)
{
    if (pSource == nullptr)
        return nullptr;
    // The copy gets the same capacity, placement and settings but none of the source's live
    // particles or its emitted count, unlike copyFields, which takes the whole simulation state.
    auto* pCopy = new (std::nothrow) dvParticle(pSource->getParent(), pSource->Count());
    if (pCopy == nullptr)
        return nullptr;
    pCopy->setName(pSource->getName());
    pCopy->setLocation(pSource->getLocation());
    pCopy->setRotation(pSource->getRotation());
    pCopy->setScale(pSource->getScale());
    pCopy->settings = pSource->settings;
    // Assigning the settings alone would leave the angle array unsized; this call allocates it for
    // the copied mode.
    pCopy->SetFlutterMode(pSource->settings.iFlutterMode);
    pCopy->SetParticleMaterial(pSource->Material());
    pCopy->SetParticleTexture(pSource->Texture());
    pCopy->ubEmitting = pSource->ubEmitting;
    pCopy->ubUpdating = 1;
    pCopy->uiDirty |= PARTICLE_DIRTY_DRAW_LIST;
    pCopy->uiPreviousUpdate = pCopy->uiLastEmission = Now();
    pCopy->uiLastTick = 0;
    return pCopy;
}

dvParticle* FindParticleSystem(const char* zName)
{
    if (zName == nullptr)
        return nullptr;
    // The lookup uses an upper-case copy, so the caller's spelling may be in either case.
    std::string upper(zName);
    for (char& c : upper)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return static_cast<dvParticle*>(srRegistry::find(dvParticle::sGetClassNode(), upper.c_str()));
}

// ---- settings ------------------------------------------------------------------------

void dvParticle::SetParticlesActive(bool fOn)
{
    // The clocks restart only on the change from off to on. Otherwise ten seconds of silence at an
    // interval of 100 ms would come back as a burst of about a hundred catch-up particles. Calling
    // this while already emitting disturbs nothing.
    if (fOn && !ubEmitting)
        uiPreviousUpdate = uiLastEmission = Now();
    ubEmitting = fOn ? 1 : 0;
}

void dvParticle::SetParticlesUpdating(bool fOn)
{
    // Nothing is emitted while updating is off, so the emission clock restarts here to keep
    // catch-up emission from making up for the pause.
    if (fOn && !ubUpdating)
        uiLastEmission = Now();
    ubUpdating = fOn ? 1 : 0;
}

void dvParticle::ReleaseTextures()
{
    // Each clone is stored twice, once per triangle of its quad, but holds a single reference.
    // Releasing just the even entries keeps the count balanced.
    for (UINT32 i = 0; i < m_uiCount && !m_clones.empty(); ++i)
        if (m_clones[size_t(i) * 2] != nullptr)
            m_clones[size_t(i) * 2]->release();
    m_clones.clear();
    srReleaseRef(m_pTexture);
}

void dvParticle::SetParticleTexture(srTexture* pTexture)
{
    // The new reference is taken before the old one is dropped, so setting the texture already in
    // use cannot destroy it in between.
    if (pTexture != nullptr)
        pTexture->addReference();
    ReleaseTextures();
    m_pTexture = pTexture;
    if (pTexture == nullptr || !pTexture->isKindOf(DV_CLASS_TEXTURE_ANIM))
        return;
    const auto* pAnim = static_cast<const dvTextureAnim*>(pTexture);
    // An animated texture is cloned for each slot so that particles born at different times play
    // their own frames. The table has one entry per triangle, hence two per slot, and a failed
    // clone leaves both entries null.
    m_clones.assign(size_t(m_uiCount) * 2, nullptr);
    for (UINT32 i = 0; i < m_uiCount; ++i)
    {
        dvTextureAnim* pClone = CopyTextureAnim(pAnim);
        if (pClone != nullptr)
            pClone->addReference();
        m_clones[size_t(i) * 2] = m_clones[size_t(i) * 2 + 1] = pClone;
    }
}

bool dvParticle::ReplaceParticleTexture(const char* zName, srTexture* pTexture)
{
    if (m_pTexture == nullptr || zName == nullptr)
        return false;
    const UINT32 uiId = m_pTexture->vGetClassID();
    if (uiId != DV_CLASS_TEXTURE_FILE && uiId != DV_CLASS_TEXTURE_ANIM)
        return false;
    const char* zOwn = m_pTexture->getName();
    // Equal lengths are required before the loop, which walks to the end of the own name and
    // indexes the other with the same counter. "Smoke" matches "SMOKE" but not "Smoke2".
    if (std::strlen(zOwn) != std::strlen(zName))
        return false;
    for (size_t i = 0; zOwn[i] != 0; ++i)
        if (std::tolower(static_cast<unsigned char>(zOwn[i])) !=
            std::tolower(static_cast<unsigned char>(zName[i])))
            return false;
    SetParticleTexture(pTexture);
    return true;
}

void dvParticle::SetParticleMaterial(srMaterial* pMaterial)
{
    srAssignRef(m_pMaterial, pMaterial);
}

void dvParticle::SetFlutterMode(INT32 iMode)
{
    settings.iFlutterMode = iMode;
    // Swapping with an empty vector gives the memory back, which clear would not promise. Changing
    // between two active modes keeps the angles, since the size already fits.
    if (iMode == PARTICLE_FLUTTER_OFF)
        std::vector<float>().swap(m_flutter);
    else if (m_flutter.size() != m_uiCount)
        m_flutter.assign(m_uiCount, 0.0f);
}

void dvParticle::SetParticleScale(float flScale)
{
    const float flOld = settings.flScale;
    settings.flScale = flScale;
    // The kill box is stored already scaled, so it must follow by the ratio: going from 1 to 2
    // doubles it. Speed, spawn box, quad size and sphere radius are multiplied by the scale where
    // they are used. An old scale of zero has no ratio, so the box is left as it is.
    if (flOld == 0.0f)
        return;
    const float r = flScale / flOld;
    settings.boxMin = settings.boxMin * r;
    settings.boxMax = settings.boxMax * r;
}

// ---- emission and death -----------------------------------------------------------------

void dvParticle::KillParticle(UINT32 uiSlot)
{
    // A second kill of the same slot must not lower the live count again, because Draw takes the
    // length of the draw list from that count.
    if (!IsAlive(uiSlot))
        return;
    m_alive[uiSlot] = 0;
    uiDirty |= PARTICLE_DIRTY_DRAW_LIST;
    --m_uiLive;
}

srVector3T<float> dvParticle::InitialVelocity(float s)
{
    // Gives the velocity for speed s by direction mode. The fixed direction is not normalised, so
    // its length also scales the speed; an unknown mode leaves the particle at rest.
    switch (settings.iDirectionMode)
    {
    case PARTICLE_DIRECTION_FIXED:
        return settings.direction * s;
    case PARTICLE_DIRECTION_FACING:
        return Vec(getWorldSpaceDOF()) * s;
    case PARTICLE_DIRECTION_CONE:
    {
        // Each spread is the full opening in radians, centred on the axis: a spread of 0.5 gives
        // angles from -0.25 up to 0.25. The vector starts along +z, is pitched, then yawed, and
        // last turned by the node's world rotation.
        const float flPitch = (RandomUnit() - 0.5f) * settings.flConePitchSpread;
        const float flYaw = (RandomUnit() - 0.5f) * settings.flConeYawSpread;
        const float c = std::cos(flPitch), sn = std::sin(flPitch);
        Vec v{0.0f, -s * sn, s * c};
        v = RotateAboutVertical(v, flYaw);
        return Mat::from(getWorldSpaceRotation()) * v;
    }
    case PARTICLE_DIRECTION_ANY:
    {
        Vec v{RandomUnit() - 0.5f, 0, 0};
        v.y = RandomUnit() - 0.5f;
        v.z = RandomUnit() - 0.5f;
        const float flLength = std::sqrt(LengthSquared(v));
        // All three components can come out as zero; the test avoids a division by zero and leaves
        // such a particle without speed.
        if (flLength > 0.0f)
            v = v * (1.0f / flLength);
        return v * s;
    }
    default:
        return {0, 0, 0};
    }
}

bool dvParticle::EmitParticle(UINT32* puiSlot, bool fRecycle)
{
    // The limit counts emissions over the system's life, not live particles, so recycled slots use
    // it up too. Zero means no limit.
    if (settings.uiEmissionLimit != 0 && uiEmitted >= settings.uiEmissionLimit)
        return false;
    UINT32 uiSlot = m_uiCount;
    for (UINT32 i = 0; i < m_uiCount; ++i)
        if (!m_alive[i])
        {
            uiSlot = i;
            break;
        }
    if (uiSlot == m_uiCount)
    {
        // With every slot taken, recycling replaces the particle with the earliest birth: births
        // 300, 120, 250 give up slot 1. An empty system must leave here, as the search reads slot
        // 0.
        if (!fRecycle || m_uiCount == 0)
            return false;
        uiSlot = 0;
        for (UINT32 i = 1; i < m_uiCount; ++i)
            if (m_birth[i] < m_birth[uiSlot])
                uiSlot = i;
        // Killing the old occupant first lowers the live count, which the increment below raises
        // again.
        KillParticle(uiSlot);
    }
    const UINT32 uiNow = Now();
    m_alive[uiSlot] = 1;
    m_birth[uiSlot] = uiNow;
    float s = 0.0f;
    if (settings.iSpeedMode == PARTICLE_SPEED_CONSTANT)
        s = settings.flConstantSpeed;
    else if (settings.iSpeedMode == PARTICLE_SPEED_RANDOM)
        s = settings.flMinSpeed + RandomUnit() * (settings.flMaxSpeed - settings.flMinSpeed);
    s *= settings.flScale;
    m_velocities[uiSlot] = InitialVelocity(s);
    // The start is the node's own position; catch-up emission overwrites it with a point from the
    // spawn box.
    m_locations[uiSlot] = NodeLocation(*this);
    if (settings.iFlutterMode != PARTICLE_FLUTTER_OFF && !m_flutter.empty())
        m_flutter[uiSlot] = float(GameRand() & RANDOM_MASK) * FLUTTER_ANGLE_STEP;
    // A reused slot still holds its last occupant's clone, which may stand at its final frame.
    if (!m_clones.empty() && m_clones[size_t(uiSlot) * 2] != nullptr)
        static_cast<dvTextureAnim*>(m_clones[size_t(uiSlot) * 2])->Restart(0);
    // The previous occupant may have died partly or fully faded.
    for (UINT32 k = 0; k < 4; ++k)
        m_alphas[size_t(uiSlot) * 4 + k] = 1.0f;
    uiDirty |= PARTICLE_DIRTY_DRAW_LIST;
    ++uiEmitted;
    ++m_uiLive;
    if (puiSlot != nullptr)
        *puiSlot = uiSlot;
    return true;
}

srVector3T<float> dvParticle::SpawnPoint()
{
    // Picks a point evenly within the spawn box, then scales, turns and moves it by the node's
    // placement, which puts it in the same frame as the particle locations.
    const Vec& lo = settings.spawnMin;
    const Vec& hi = settings.spawnMax;
    Vec p;
    p.x = lo.x + RandomUnit() * (hi.x - lo.x);
    p.y = lo.y + RandomUnit() * (hi.y - lo.y);
    p.z = lo.z + RandomUnit() * (hi.z - lo.z);
    return NodeRotation(*this) * (p * settings.flScale) + NodeLocation(*this);
}

void dvParticle::Emit(UINT32 uiNow)
{
    if (!ubEmitting || settings.iEmissionMode == PARTICLE_EMIT_NONE)
        return;
    // An interval of zero counts as 1 ms; without this the catch-up loop would never advance its
    // clock.
    const UINT32 uiInterval = std::max<UINT32>(settings.uiInterval, 1);
    if (uiNow - uiLastEmission < uiInterval)
        return;
    const bool fRecycle = settings.ubRecycle != 0;
    if (settings.iEmissionMode == PARTICLE_EMIT_ONE)
    {
        EmitParticle(nullptr, fRecycle);
        // The clock jumps to the present even if no slot was free, so this mode emits at most one
        // particle per tick and drops any surplus time.
        uiLastEmission = uiNow;
        return;
    }
    if (settings.iEmissionMode != PARTICLE_EMIT_CATCH_UP || uiNow - uiLastEmission <= uiInterval)
        return;
    do
    {
        // The age is how long ago the particle was due. With an interval of 100 and 350 ms
        // elapsed, the loop emits particles aged 250, 150 and 50 ms and carries 50 ms over.
        // Elapsed time is above the interval on each pass, so the unsigned subtraction cannot
        // wrap.
        const UINT32 uiAge = uiNow - uiInterval - uiLastEmission;
        UINT32 uiSlot = 0;
        if (!EmitParticle(&uiSlot, fRecycle))
        {
            // When nothing can be emitted the backlog is discarded, so it does not burst out once
            // slots become free.
            uiLastEmission = uiNow;
            return;
        }
        const float flAge = float(uiAge) * MS_TO_SECONDS;
        if (settings.iGravityOn)
            m_velocities[uiSlot] += settings.gravity * flAge;
        // The particle is placed where it would be by now, using the velocity after gravity, just
        // as a normal step does.
        m_locations[uiSlot] = SpawnPoint() + m_velocities[uiSlot] * flAge;
        uiLastEmission += uiInterval;
    } while (uiNow - uiLastEmission > uiInterval);
}

// ---- the simulation ------------------------------------------------------------------------

void dvParticle::SimulateSlot(UINT32 i, const Step& step)
{
    const UINT32 uiNow = step.uiNow;
    const UINT32 uiEnd = m_birth[i] + settings.uiLifetime;
    if (settings.iLifetimeMode == PARTICLE_LIFETIME_ANIMATION)
    {
        if (m_clones.empty())
        {
            // The switch is written to the settings, so it applies to the whole system from here
            // on, and the timed test below already sees it.
            settings.iLifetimeMode = PARTICLE_LIFETIME_TIME;
            if (settings.uiLifetime == 0)
                settings.uiLifetime = DEFAULT_ANIMATION_LIFETIME;
        }
        else if (auto* pClone = static_cast<dvTextureAnim*>(m_clones[size_t(i) * 2]))
        {
            pClone->UpdateFrame();
            if (pClone->IsAtEnd())
            {
                KillParticle(i);
                return;
            }
        }
    }
    if (settings.iLifetimeMode == PARTICLE_LIFETIME_TIME)
    {
        if (uiEnd < uiNow)
        {
            KillParticle(i);
            return;
        }
        // Fades over the last 500 ms. A particle born at 1000 with a lifetime of 2000 ends at
        // 3000: at 2750 its alpha is 250 * 0.002 = 0.5, and at 3001 it is killed. The expiry test
        // must come first, or the unsigned remainder would wrap.
        if (uiEnd - FADE_MS < uiNow)
            for (UINT32 k = 0; k < 4; ++k)
                m_alphas[size_t(i) * 4 + k] = float(uiEnd - uiNow) * FADE_PER_MS;
    }
    if (settings.iGravityOn)
        m_velocities[i] += step.gravityStep;
    // The new position stays in a local until all tests pass, because the collision test still
    // needs the old one as the start of its line.
    const Vec q = m_locations[i] + m_velocities[i] * step.flSeconds;
    if (settings.iBoundsMode == PARTICLE_BOUNDS_BOX)
    {
        // The box is aligned to the node, so the point is moved into the node's frame. The
        // transpose serves as the inverse because the matrix is a pure rotation.
        const Vec local = step.toNode * (q - step.location);
        const Vec& lo = settings.boxMin;
        const Vec& hi = settings.boxMax;
        if (local.x < lo.x || local.y < lo.y || local.z < lo.z || local.x > hi.x ||
            local.y > hi.y || local.z > hi.z)
        {
            KillParticle(i);
            return;
        }
    }
    else if (settings.iBoundsMode == PARTICLE_BOUNDS_SPHERE)
    {
        if (LengthSquared(q - step.sphereCentre) > step.flSphereRadiusSquared)
        {
            KillParticle(i);
            return;
        }
    }
    if (settings.iCollide)
    {
        WorldServices& world = GetWorldServices();
        const float from[3] = {m_locations[i].x, m_locations[i].y, m_locations[i].z};
        const float to[3] = {q.x, q.y, q.z};
        // Without a loaded octree no path counts as clear, so a colliding system loses its
        // particles on their first step.
        if (!world.IsOctreeLoaded() || !world.IsLineClear(from, to, true))
        {
            KillParticle(i);
            return;
        }
    }
    m_locations[i] = q;
}

void dvParticle::Simulate()
{
    const UINT32 uiNow = Now();
    if (uiNow - uiLastTick < settings.uiTickInterval)
        return;
    uiLastTick = uiNow;
    if (m_uiLive > 0)
    {
        const Mat rotation = NodeRotation(*this);
        // The step is measured from the last update, not from the tick gate, because switching
        // emission on resets the former.
        const float flDt = float(uiNow - uiPreviousUpdate);
        Step step;
        step.uiNow = uiNow;
        step.flSeconds = flDt * MS_TO_SECONDS;
        step.gravityStep = settings.gravity * (flDt * MS_TO_SECONDS);
        step.toNode = rotation.transposed();
        step.location = NodeLocation(*this);
        step.sphereCentre = IsZero(settings.sphereOffset)
                                ? step.location
                                : step.location + rotation * settings.sphereOffset;
        const float r = settings.flScale * settings.flSphereRadius;
        // Kept squared so that each particle's distance test needs no square root.
        step.flSphereRadiusSquared = r * r;
        for (UINT32 i = 0; i < m_uiCount; ++i)
            if (m_alive[i])
                SimulateSlot(i, step);
    }
    // The clock moves on even with no live particles, so a later one is not stepped over the idle
    // time. Emission follows the movement; otherwise new particles, already aged by catch-up,
    // would be moved a second time.
    uiPreviousUpdate = uiNow;
    Emit(uiNow);
}

// ---- drawing -------------------------------------------------------------------------------

void dvParticle::RebuildDrawList()
{
    // Lists the two triangles of each live slot: slots 0 and 2 give 0, 1, 4, 5. The number written
    // equals twice the live count, which Draw passes as the length.
    size_t n = 0;
    for (UINT32 i = 0; i < m_uiCount; ++i)
        if (m_alive[i])
        {
            m_drawList[n++] = INT32(i * 2);
            m_drawList[n++] = INT32(i * 2 + 1);
        }
    uiDirty &= ~PARTICLE_DIRTY_DRAW_LIST;
}

void dvParticle::BuildQuads(const float* m, UINT32 uiNow)
{
    // The rows of the model-view's inverse without translation and uniform
    // scale turn the unit square to face the camera.
    srMatrix4 modelView;
    std::memcpy(modelView.m, m, sizeof(modelView.m));
    const srMatrix4 inverse = modelView.inverse();
    Mat r;
    for (int row = 0; row < 3; ++row)
        for (int col = 0; col < 3; ++col)
            r.m[row][col] = inverse.m[col * 4 + row];
    const float flRowLength =
        std::sqrt(r.m[0][0] * r.m[0][0] + r.m[0][1] * r.m[0][1] + r.m[0][2] * r.m[0][2]);
    const float flSize = float(settings.dblSize) * settings.flScale;
    // Dividing by the row length cancels the scale held in the inverse. If the model-view scales
    // by 2, the rows have length 0.5; a size of 3 gives a factor of 6, and the edges come out as 3
    // in the parent's units.
    const float flNorm = flRowLength > 0.0f ? flSize / flRowLength : flSize;
    Vec offsets[4];
    for (int k = 0; k < 4; ++k)
        offsets[k] = (r * UNIT_CORNERS[k]) * flNorm;

    const bool fFlutter = settings.iFlutterMode != PARTICLE_FLUTTER_OFF && !m_flutter.empty();
    float flSwing = 0.0f;
    if (fFlutter)
    {
        const UINT32 uiPeriod = settings.uiFlutterPeriod;
        // The remainder is taken on integers before the conversion, since a large tick count would
        // lose precision as a float. A period of zero means no swing.
        const float a = uiPeriod == 0 ? 0.0f : TWO_PI * (float(uiNow % uiPeriod) / float(uiPeriod));
        flSwing = std::sin(a) * settings.flFlutterAmplitude * settings.flScale;
    }
    for (UINT32 i = 0; i < m_uiCount; ++i)
    {
        // Dead slots get vertices too; the draw list keeps them off the screen.
        Vec p = m_locations[i];
        // Only falling particles sway, and only in the drawn position. Bounds and collision go on
        // using the stored location.
        if (fFlutter && m_velocities[i].y < 0.0f)
        {
            float d = flSwing;
            // The sway grows with falling speed up to a limit: a y velocity of -500 gives half the
            // amplitude, -1000 or faster gives all of it.
            if (settings.iFlutterMode == PARTICLE_FLUTTER_BY_FALL)
                d *= FLUTTER_FALL_SCALE * std::max(m_velocities[i].y, FLUTTER_FALL_LIMIT);
            p += RotateAboutVertical({d, 0, 0}, m_flutter[i]);
        }
        for (int k = 0; k < 4; ++k)
            m_vertices[size_t(i) * 4 + size_t(k)] = p + offsets[k];
    }
}

bool dvParticle::Cull(srGERD* pDevice, const Vec& at) const
{
    const Mat rotation = NodeRotation(*this);
    if (settings.iBoundsMode == PARTICLE_BOUNDS_SPHERE)
    {
        const Vec centre =
            IsZero(settings.sphereOffset) ? at : at + rotation * settings.sphereOffset;
        return !pDevice->testBoundingSphere(centre, settings.flScale * settings.flSphereRadius);
    }
    if (settings.iBoundsMode == PARTICLE_BOUNDS_BOX)
    {
        Vec lo{0, 0, 0}, hi{0, 0, 0};
        // The bits of k choose the corner, for example k = 5 takes max x, min y and max z. All
        // eight are turned with the node and enclosed in a new axis-aligned box, since the two
        // stored corners alone would not bound a rotated box.
        for (int k = 0; k < 8; ++k)
        {
            const Vec corner{(k & 1) ? settings.boxMax.x : settings.boxMin.x,
                             (k & 2) ? settings.boxMax.y : settings.boxMin.y,
                             (k & 4) ? settings.boxMax.z : settings.boxMin.z};
            const Vec p = at + rotation * corner;
            if (k == 0)
                lo = hi = p;
            for (int a = 0; a < 3; ++a)
            {
                lo[a] = std::min(lo[a], p[a]);
                hi[a] = std::max(hi[a], p[a]);
            }
        }
        return !pDevice->testBoundingBox(lo, hi);
    }
    // Without bounds there is no volume to test, so the system is always drawn.
    return false;
}

void dvParticle::Draw(srGERD* pDevice)
{
    if (uiDirty & PARTICLE_DIRTY_DRAW_LIST)
        RebuildDrawList();
    pDevice->pushEnableState();
    pDevice->setMatrixMode(SR_MATRIX_MODELVIEW);
    // The quads depend on the current model-view matrix, so they are rebuilt for each draw, after
    // the caller has loaded the parent's frame.
    BuildQuads(pDevice->getMatrix(SR_MATRIX_MODELVIEW).m, Now());
    // The call flips the state, so it must be skipped when translucency is already on. The
    // surrounding push and pop undo it.
    if (settings.uiDeviceSwitch != 0 && !pDevice->isEnabled(SR_ENABLE_TRANSLUCENT))
        pDevice->toggle(SR_ENABLE_TRANSLUCENT);
    pDevice->setPickKey(nullptr);
    srTriMeshPipeline* pPipe = InstallTriMeshPipeline(pDevice);
    if (pPipe != nullptr)
    {
        pPipe->setMesh(INT32(m_triangles.size()), m_triangles.data(), INT32(m_vertices.size()),
                       m_vertices.data(), nullptr);
        pPipe->setTriangleList(m_drawList.data(), INT32(m_uiLive * 2));
        pPipe->setVertexAlpha(m_alphas.data());
        pPipe->setDefaultShader(settings.uiRenderFlags);
        srTriMeshStage& stage = pPipe->addStage();
        stage.pMaterial = m_pMaterial;
        // Clones are given as a table with one texture per triangle; otherwise one texture serves
        // the whole mesh.
        if (m_clones.empty())
            stage.pTexture = m_pTexture;
        else
            stage.ppTextureTable = m_clones.data();
        stage.pMaps = m_uv.data();
        stage.uiShader = settings.uiRenderFlags;
        pPipe->flush();
    }
    pDevice->popEnableState();
}

bool dvParticle::ProcessParticles(srGERD* pDevice)
{
    // The node follows the camera before its location is read, so emission and culling use this
    // frame's position.
    if (settings.iFollowCamera)
    {
        float camera[3] = {0, 0, 0};
        GetWorldServices().GetGDCameraPosition(camera);
        setLocation(Vec{camera[0], camera[1], camera[2]} + settings.cameraOffset);
    }
    const Vec at = NodeLocation(*this);
    // Simulation runs before the device and cull tests, so a system out of view still ages, emits
    // and finishes.
    Simulate();
    // Reaching the limit only stops emission; the system finishes later, when its last live
    // particle is gone.
    if (settings.uiEmissionLimit != 0 && uiEmitted >= settings.uiEmissionLimit)
        ubEmitting = 0;
    if (!ubEmitting && m_uiLive == 0)
    {
        // The callback comes before the release, so the system still exists while it runs. After a
        // false result the caller may touch the system only if it holds its own reference.
        if (pFinishedCallback != nullptr)
            pFinishedCallback->OnParticlesFinished(this);
        // Dropping the creator's reference may destroy the system.
        if (ubReleaseWhenFinished)
            release();
        return false;
    }
    if (pDevice == nullptr || Cull(pDevice, at))
        return true;
    Draw(pDevice);
    return true;
}

bool dvParticle::IsQueued() const
{
    // A finished system neither emits nor has live particles, so it is no longer queued. Turning
    // updating off also stops the drawing, not just the movement.
    return !isFlagSet(SR_NODE_HIDDEN) && ubUpdating && (ubEmitting || m_uiLive > 0);
}

void dvParticle::traverse(srTraverseInfo& info)
{
    runPreTraverseHook(info);
    if (IsQueued())
        info.append(this);
    // Children are visited even when the system itself is not queued.
    if (!isFlagSet(SR_NODE_NO_CHILDREN))
        traverseChildren(info);
}

void dvParticle::process(srProcessInfo& info, INT32)
{
    srGERD* pDevice = info.pDevice;
    if (pDevice == nullptr)
    {
        // Without a device the system is only simulated. It may be destroyed by the call, so
        // nothing of it is used afterwards.
        ProcessParticles(nullptr);
        return;
    }
    // Particles live in the parent's frame.
    pDevice->setMatrixMode(SR_MATRIX_MODELVIEW);
    pDevice->pushMatrix();
    // The node's own placement is left out because particle locations already include it. Live
    // particles therefore stay put when the emitter moves, but travel with the parent.
    if (srNode* pParent = getParent())
        pDevice->loadMatrix(pDevice->getViewMatrix() *
                            srGERD::matrixFromPlacement(pParent->getWorldSpaceMatrix()));
    else
        pDevice->loadMatrix(pDevice->getViewMatrix());
    // Hold a reference while drawing: finishing may release the creator's.
    addReference();
    ProcessParticles(pDevice);
    pDevice->setMatrixMode(SR_MATRIX_MODELVIEW);
    pDevice->popMatrix();
    // This may be the last reference, so it must remain the final statement.
    release();
}

// ---- the status payload ------------------------------------------------------------------------

std::vector<UINT8> EncodeParticleStatus()
{
    std::vector<dvParticle*> saved;
    for (dvParticle* p : RegisteredSystems())
        if (p->ubStateSaved)
            saved.push_back(p);
    // The layout is a version byte, a four-byte little-endian count and then fixed-size records.
    // The zero fill supplies the padding and the terminator of each name.
    std::vector<UINT8> bytes(5 + saved.size() * PARTICLE_STATUS_RECORD_SIZE, 0);
    bytes[0] = PARTICLE_STATUS_VERSION;
    PutLE32(bytes.data() + 1, static_cast<UINT32>(saved.size()));
    UINT8* pAt = bytes.data() + 5;
    for (dvParticle* p : saved)
    {
        const char* zName = p->getName();
        // Longer names are cut so that at least one zero byte stays in the name field; the
        // emitting flag follows directly after that field.
        const size_t uiLength = std::min(std::strlen(zName), size_t(PARTICLE_STATUS_NAME_SIZE - 1));
        std::memcpy(pAt, zName, uiLength);
        pAt[PARTICLE_STATUS_NAME_SIZE] = p->ubEmitting;
        pAt += PARTICLE_STATUS_RECORD_SIZE;
    }
    return bytes;
}

namespace
{
// The buffer is one byte longer than the name field, so the name is terminated even if the field
// is full. Records with an unknown name are skipped. Going through SetParticlesActive restarts the
// clocks when a system is switched on.
void ApplyParticleRecord(const UINT8* pRecord)
{
    char zName[PARTICLE_STATUS_NAME_SIZE + 1] = {};
    std::memcpy(zName, pRecord, PARTICLE_STATUS_NAME_SIZE);
    srClass* pFound = srRegistry::find(dvParticle::sGetClassNode(), zName);
    if (pFound != nullptr)
        static_cast<dvParticle*>(pFound)->SetParticlesActive(pRecord[PARTICLE_STATUS_NAME_SIZE] !=
                                                             0);
}
} // namespace

bool ApplyParticleStatus(const UINT8* pBytes, size_t uiSize, size_t* puiUsed)
{
    return ApplyStatusRecords<PARTICLE_STATUS_RECORD_SIZE>(pBytes, uiSize, puiUsed,
                                                           ApplyParticleRecord);
}

bool SaveParticleStatus(FileHandle hFile)
{
    return WriteStatusBytes(hFile, EncodeParticleStatus());
}

bool LoadParticleStatus(FileHandle hFile)
{
    return ReadStatusRecords<PARTICLE_STATUS_RECORD_SIZE>(hFile, ApplyParticleRecord);
}
