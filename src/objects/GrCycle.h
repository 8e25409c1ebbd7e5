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

class srNode;
struct AniMesh;
struct AnimObj;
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

    UINT8 LastFrame() const { return m_bLastFrame; }
    bool Wrapped() const { return m_fWrapped != 0; }
    float FrameFraction() const { return m_flFrameFraction; }
    const std::vector<ShakeEvent*>* ShakeEvents() const { return m_plsShakeEvents; }

    UINT8 fShown = 1;
    UINT8 fLeftHanded = 0;
    float flOpacity = 1.0f;

  protected:
    // GrCycleCopy: the object part, the navigator, the last frame, the
    // instance settings and a copy of each shake event.
    GrCycle(const GrCycle& source);

  private:
    void RunFrameEvents(UINT32 uiSoundMask);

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
bool PurgeCycleLists(const GrCycle* pObject);
INT32 CycleListCount();
