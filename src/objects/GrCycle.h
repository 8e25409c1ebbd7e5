#pragma once
// The base of every world object animated by cycles (monsters, missiles,
// spell effects): the frame clock, the switch to a pending cycle, one frame
// step by behaviour, direction and frame method, the level-of-detail choice,
// the reading of cycle files and the registry of cycle objects by name
// through which later objects of a name are copied instead of read again.

#include <string>
#include <vector>

#include "objects/GrObject.h"
#include "platform/Types.h"
#include "world/Navigator.h"

class dvGroundShadow;
class dvMeshModel;
class dvLight;
class dvParticle;
class srNode;
struct World;
struct AniMesh;
struct AnimObj;
struct AnimRep;
struct MeshReadInfo;
struct ShakeEvent;

inline constexpr UINT8 CYCLE_FILE_VERSION = 1;
inline constexpr INT32 CYCLE_KIND_MONSTER = 0;
inline constexpr INT32 CYCLE_KIND_MISSILE = 1;
inline constexpr INT32 CYCLE_KIND_SPELL = 2;
// An elapsed time above this is cut to it: a stall plays at most a second.
inline constexpr UINT32 CYCLE_MAX_ELAPSED_MS = 1000;
// Sound-event trigger masks of a frame step and of a cycle start.
inline constexpr UINT32 CYCLE_FRAME_SOUND_MASK = 0x101;
inline constexpr UINT32 CYCLE_START_SOUND_MASK = 0x103;
inline constexpr INT32 LOD_NEAR = 2;
inline constexpr INT32 LOD_MIDDLE = 1;
inline constexpr INT32 LOD_FAR = 0;

inline constexpr UINT8 NO_SUB_CYCLE = 255;
// The light group of lights that travel with objects.
inline constexpr UINT32 CYCLE_LIGHT_GROUP_MASK = 2;
inline constexpr const char* GROUND_SHADOW_NAME = "Ground Shadow";
// Particle systems of these direction modes: aimed along the aim direction,
// and left unturned (they emit every way).
inline constexpr INT32 PARTICLE_AIMED_TYPE = 3;
inline constexpr INT32 PARTICLE_UNTURNED_TYPE = 4;

// One particle system a cycle file brought, placed relative to its object.
struct ParticleAttachment
{
    INT32 iCycle = -1;
    UINT8 bSubCycle = NO_SUB_CYCLE;
    dvParticle* pSystem = nullptr; // one reference held
    Vector3 position{0, 0, 0};
    Matrix3 rotation;
};

class GrCycle : public GrObject, public Navigator
{
  public:
    // GrCycleInit: shown, opacity 1, nothing else.
    GrCycle();
    // GrCycleDestroy: out of the registry, the shake events freed.
    ~GrCycle() override;

    virtual bool CanStartCycle(INT32 iCycle);
    // The frame clock: called every frame with a speed factor (1 normal).
    virtual void Update(float flSpeed);
    virtual bool StartPendingCycle();
    virtual INT32 GetFrameCount() = 0;
    virtual bool IsCycleSupported(INT32 iCycle) = 0;
    virtual INT32 GetCycleCount() = 0;
    // Frames per second of the current sub-cycle.
    virtual float GetCycleValue() = 0;
    virtual AnimRep* GetRep() = 0;
    virtual bool GetBounds(Vector3* pMin, Vector3* pMax);
    virtual bool GetRadius(float* pflRadius);
    virtual void SetCycle(INT32 iCycle) = 0;
    virtual AnimObj* GetAnimObj() = 0;
    // One frame step on the rep.
    virtual void AdvanceFrame(INT32 iFrameCount);
    virtual AniMesh* GetLODMesh() = 0;
    // The kind's own data of a cycle file (a monster's sub-cycle, a
    // missile's or spell's definition), read through the context.
    virtual bool ReadCycleData(MeshReadInfo* pInfo, INT32 iCycle, bool fLoadNow) = 0;

    // Reads the cycle file "<directory>\<name>.mon" into the object, which
    // is created by kind when *ppCycle is null. On failure nothing created
    // is left behind.
    static bool Read(void* pWorld, const char* pacName, GrCycle** ppCycle, INT32 iCycle,
                     bool fLoadNow, const char* zDirectory, INT32 iKind, const char* zBitmapDir);

    void SetPosition(const Vector3& position);
    void ChooseLOD(const Vector3& viewer);
    srNode* GetMeshNodeAt(INT32 iCycle, INT32 iFrame, INT32 iLOD);
    void SetFrame(INT32 iFrame);
    void SetBehaviour(UINT8 bBehaviour);
    void RefreshRadius();
    void AddShake(ShakeEvent* pEvent);
    void Restart();

    // ---- the object in the world
    // Places the current frame's meshes, the particle systems, the ground
    // shadow and the lights in the world's scene.
    virtual void AddToWorld(World* pWorld);
    // Takes the meshes, the ground shadow and the lights out of the scene.
    void RemoveFromWorld(World* pWorld);
    void PlaceParticles();
    // Switches and times the lights that carry a frame-bound animation.
    void UpdateCycleLights();
    // The node last placed, else the node of the current cycle, frame and LOD.
    srNode* GetCurrentMesh();
    // The lights that travel with the current cycle (not owned). An owned
    // list must be gone first.
    void SetLights(std::vector<dvLight*>* plsLights);
    std::vector<dvLight*>* Lights() const { return m_plsLights; }
    bool OwnsLights() const { return m_fDeleteLights != 0; }
    bool CreateGroundShadow(float flSize, float flSecondSize);
    void ShowGroundShadow(bool fOn);
    dvGroundShadow* GroundShadow() const { return m_pGroundShadow; }
    const std::vector<ParticleAttachment*>* Particles() const { return m_plsParticles; }

    UINT8 LastFrame() const { return m_bLastFrame; }
    bool Wrapped() const { return m_fWrapped != 0; }
    float FrameFraction() const { return m_flFrameFraction; }
    const std::vector<ShakeEvent*>* ShakeEvents() const { return m_plsShakeEvents; }

    UINT8 fShown = 1;
    UINT8 fLeftHanded = 0;
    UINT8 fAimParticles = 0;
    Vector3 vAimDirection{0, 0, 1};
    float flOpacity = 1.0f;

  protected:
    // GrCycleCopy: the object part, the navigator, the last frame, the
    // instance settings, copies of the owned lights, of each shake event, of
    // each particle system and of the ground shadow.
    GrCycle(const GrCycle& source);
    // The list becomes this object's own: its lights go with the object. An
    // owned list must be gone first.
    void OwnLights(std::vector<dvLight*>* plsLights);
    // RemoveFromWorld without a world: for a derived object going away.
    void TakeOutOfScene();

    // For kinds whose cycles each own one animation and one light list
    // (missiles, spell effects). Starts the cycle at its first frame with
    // its animation's frame method and behaviour; the old cycle's lights
    // leave the scene.
    void StartOwnedCycle(AnimRep& rep, INT32 iCycle, const AnimObj* pao,
                         std::vector<dvLight*>* plsLights);
    // Reads one cycle's animation into its slots, replacing what they held;
    // a rate that is not a positive number becomes flDefaultRate.
    bool ReadOwnedCycle(MeshReadInfo* pInfo, bool fLoadNow, AnimObj*& rpao,
                        std::vector<dvLight*>*& rplsLights, float& rflFrameRate,
                        float flDefaultRate);

  private:
    void RunFrameEvents(UINT32 uiSoundMask);
    bool ReadBody(MeshReadInfo* pInfo, INT32 iCycle, bool fLoadNow);
    bool ReadParticles(MeshReadInfo* pInfo, INT32 iCycle);
    void CopyLights(const GrCycle& source);
    void CopyParticles(const GrCycle& source);
    void AddPartsToWorld(World* pWorld, AnimObj* pao);
    void AddMeshToWorld(World* pWorld, const Vector3& position);
    void PlaceLights(World* pWorld, const Vector3& position);
    void DestroyParticles();
    // The navigator position raised by its height offset.
    Vector3 RaisedPosition() const;

    srNode* m_psrCurrentMesh = nullptr;
    AniMesh* m_pLockedMesh = nullptr; // the mesh shown, locked against eviction
    std::vector<dvLight*>* m_plsLights = nullptr;
    std::vector<ParticleAttachment*>* m_plsParticles = nullptr;
    dvGroundShadow* m_pGroundShadow = nullptr; // one reference held
    UINT8 m_fDeleteLights = 0;
    std::vector<ShakeEvent*>* m_plsShakeEvents = nullptr;
    UINT8 m_bLastFrame = 0;
    UINT8 m_fWrapped = 0;
    float m_flFrameFraction = 0.0f;
};

// The registry of cycle objects by name (letter case ignored).
INT32 RegisterCycleByName(const char* zName, GrCycle* pObject);
GrCycle* FindCycleList(const char* zName);
const char* GetCycleListName(const GrCycle* pObject);
bool IsLastOfName(const GrCycle* pObject);
// Bytes of cycle files read so far: what a model took to load.
extern UINT32 guiCycleBytesRead;
bool PurgeCycleLists(const GrCycle* pObject);
INT32 CycleListCount();

// Vertex i of the model at the frame (blended toward the next by the fraction
// for a model that holds its own frames); false without such a vertex.
bool FrameVertex(dvMeshModel* pModel, INT32 i, INT32 iFrame, float flFraction, Vector3* pOut);
// The vertex of the first model in the holder's chain that carries the tag;
// the holder moves to that model. -1 for a negative tag or no match.
INT32 FindTaggedVertex(dvMeshModel** ppModel, INT32 iTag);
// Takes every light out of the world (and the world's lists) and frees the
// list.
void ListRemoveDeadNodes(World* pWorld, std::vector<dvLight*>* plsLights);
// A cycle's light list: freed (out of the world, the list deleted), and
// copied as new lights at the same places (null for none).
void FreeLightList(std::vector<dvLight*>* pList);
std::vector<dvLight*>* CopyLightList(const std::vector<dvLight*>* pSource);
// The scene node the objects of a world hang under.
srNode* LevelSceneOf(World* pWorld);
