#pragma once
// The base of every world object with a 3D representation (cycle objects,
// item models, props): its kind, id, optional motion AI and frame-bound
// sound events; the animation state of one representation (FrameRep) on
// top of its placement; and the state of a representation made of several
// animation cycles (AnimRep).

#include <vector>

#include "objects/Placement.h"
#include "platform/Types.h"
#include "services/MonsterCycles.h"

class PathAI;
class srNode;
class srTimer;
struct AniMesh;
struct SoundEvent;

inline constexpr UINT8 GROBJECT_KIND_CYCLE = 1;
inline constexpr UINT8 GROBJECT_KIND_ITEM = 2;
inline constexpr UINT8 GROBJECT_KIND_PROP = 4;

// Frame methods: what happens at the end of the frame range.
inline constexpr UINT8 DIR_FIRST = 1;
inline constexpr UINT8 DIR_WRAP = 1;
inline constexpr UINT8 DIR_REVERSE = 2;
inline constexpr UINT8 DIR_STAY = 3;
inline constexpr UINT8 DIR_LAST = 4;
// Directions: forward, backward and the two held states.
inline constexpr UINT8 FRAME_FORWARD = 1;
inline constexpr UINT8 FRAME_HELD_FORWARD = 2;
inline constexpr UINT8 FRAME_BACKWARD = 3;
inline constexpr UINT8 FRAME_HELD_BACKWARD = 4;

inline constexpr INT32 NUM_LODS = 3;
inline constexpr INT8 NO_CYCLE = -1; // 255 in the byte
inline constexpr UINT8 NO_BEHAVIOUR = 255;
inline constexpr UINT8 NO_GR_FRAME = 255;
inline constexpr float NEAR_LOD_DISTANCE = 3500.0f;
inline constexpr float FAR_LOD_DISTANCE = 8500.0f;
inline constexpr UINT32 FRAME_REP_RESERVED_WORDS = 8;

class GrObject
{
  public:
    // GrObjectInit: kind 0, id -1, no AI, no sound events.
    GrObject() = default;
    GrObject(const GrObject&) = delete;
    GrObject& operator=(const GrObject&) = delete;
    // GrObjectDestroy: the AI and every sound event go with the object.
    virtual ~GrObject();

    PathAI* GetAI() const { return m_pAI; }
    // Takes the AI (freeing the one held).
    void SetAI(PathAI* pAI);
    const std::vector<SoundEvent*>* SoundEvents() const { return m_plsSoundEvents; }

    UINT8 ubKind = 0;
    INT32 iId = -1;

  protected:
    friend void GrObjectCopy(GrObject* pObject, const GrObject* pSource);
    friend bool GrObjectAddSoundEvent(GrObject* pObject, SoundEvent* pEvent);
    void ReleaseContents();

    PathAI* m_pAI = nullptr;
    std::vector<SoundEvent*>* m_plsSoundEvents = nullptr;
};

// Kind, id, a duplicate of the AI and a copy of every sound event with its
// settings (not its playing sound or owner).
void GrObjectCopy(GrObject* pObject, const GrObject* pSource);
bool GrObjectAddSoundEvent(GrObject* pObject, SoundEvent* pEvent);

INT32 NextObjectId();
void ResetObjectIds();

// The animation clock: milliseconds of the kit timer.
extern srTimer* gpsrTimer;
UINT32 KitTimerMilliseconds();
void FreeKitTimer();

struct FrameRep : Placement
{
    // FrameRepInit.
    FrameRep();
    // FrameRepCopy: the placement and the animation state; the frame time
    // starts now.
    FrameRep(const FrameRep& other);
    FrameRep& operator=(const FrameRep& other);
    Placement* Clone() const override;

    void SetFrameMethod(UINT8 bMethod);

    UINT8 bFrame = 0;
    INT16 sPendingFrame = -1;
    UINT32 uiLastFrameTime = 0;
    UINT8 fReady = 0;
    UINT8 fAnimating = 0;
    UINT8 bDirection = 0;
    UINT8 bFrameMethod = 0;
    UINT8 bBehaviour = 0;
    UINT8 bPendingBehaviour = NO_BEHAVIOUR;
    UINT32 auiReserved[FRAME_REP_RESERVED_WORDS] = {};
    UINT8 bFirstFrame = NO_GR_FRAME;
    UINT8 bLastFrame = NO_GR_FRAME;

  private:
    void CopyState(const FrameRep& other);
};

struct AnimRep : FrameRep
{
    // AnimRepInit.
    AnimRep() = default;
    // AnimRepCopy: level of detail, its distances and the radius; the cycle
    // state starts again.
    AnimRep(const AnimRep& other);
    AnimRep& operator=(const AnimRep& other);

    // The scene node that shows the frame of the cycle at the level of detail.
    virtual srNode* GetMeshNode(INT32 iCycle, INT32 iFrame, INT32 iLOD) = 0;
    // Frames of the cycle's current sub-cycle at the current level of detail.
    virtual INT32 GetCycleFrameCount(INT32 iCycle) = 0;
    virtual AniMesh* GetAniMesh(INT32 iCycle) = 0;

    INT8 bLOD = 0;
    float flNearLOD = NEAR_LOD_DISTANCE;
    float flFarLOD = FAR_LOD_DISTANCE;
    INT8 bCycle = 0;
    INT8 bSubCycle = 0;
    INT8 bForcedSubCycle = NO_CYCLE;
    INT8 bPendingCycle = NO_CYCLE;
    float flRadius = 0.0f;

  private:
    void CopyAnimState(const AnimRep& other);
};
