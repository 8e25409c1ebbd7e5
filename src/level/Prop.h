#pragma once
// The level's props: placed, possibly animated scenery (doors, levers,
// lifts, chests) read from the processed level, with their animation state,
// segments, trigger and the collision record of a collidable prop. The
// frame stepping and scene placement run every frame through the world
// update; the saved prop states travel in the "APST" chunk.

#include <memory>
#include <string>
#include <vector>

#include "objects/Placement.h"
#include "platform/FileManager.h"
#include "platform/Types.h"
#include "world/Vector3.h"

class Trigger;
class GDProp;
class dvMaterial;
class srNode;
struct AnimObj;
struct GameTimer;
struct MeshReadInfo;
struct World;

// Prop flags.
inline constexpr UINT32 PROP_COLLIDABLE = 0x1;
inline constexpr UINT32 PROP_PATH_ADVANCE = 0x2;
inline constexpr UINT32 PROP_SETTLE_PENDING = 0x20;
inline constexpr UINT32 PROP_NO_SUN = 0x40;
inline constexpr UINT32 PROP_DOOR = 0x80;

// Directions.
inline constexpr UINT8 PROP_FORWARD = 1;
inline constexpr UINT8 PROP_STOPPED_AT_LAST = 2;
inline constexpr UINT8 PROP_BACKWARD = 3;
inline constexpr UINT8 PROP_STOPPED_AT_FIRST = 4;
// End modes.
inline constexpr UINT8 PROP_END_WRAP = 1;
inline constexpr UINT8 PROP_END_PING_PONG = 2;
inline constexpr UINT8 PROP_END_RANDOM = 3;
// Play modes.
inline constexpr UINT8 PROP_PLAY_FREE = 0;
inline constexpr UINT8 PROP_PLAY_ONCE = 1;
inline constexpr UINT8 PROP_PLAY_LOOP = 2;

// Props use one level of detail only.
inline constexpr UINT8 PROP_LOD = 2;
inline constexpr size_t PROP_NAME_SIZE = 64;
inline constexpr UINT8 PROP_COLLISION_DEFAULT = 255;
inline constexpr float PROP_DEFAULT_RANDOM_CHANCE = 0.5f;
inline constexpr float PROP_DEFAULT_FRAME_RATE = 15.0f;
// The level reader's bound on a section's prop count.
inline constexpr UINT32 PROP_COUNT_LIMIT = 100000;

// A named stopping point of the animation. Ids keep their whole 16 bits.
struct PropSegment
{
    UINT8 ubFrame = 0;
    UINT16 usId = 0;
};

// The prop's representation: its placement, animation state and geometry.
struct PropRep : Placement
{
    PropRep() = default;
    // A copy of every field with a duplicate of the anim object and no
    // segments.
    PropRep(const PropRep& other);
    PropRep& operator=(const PropRep&) = delete;
    ~PropRep() override;
    Placement* Clone() const override;

    UINT8 ubFrame = 0;
    INT16 sPendingFrame = -1;
    UINT32 uiStartTick = 0;
    Vector3 vBoundMin{0, 0, 0};
    Vector3 vBoundMax{0, 0, 0};
    float flRadius = 0.0f;
    UINT8 ubActive = 0;
    UINT8 fRunning = 0;
    UINT8 ubDirection = PROP_FORWARD;
    UINT8 ubEndMode = 0;
    UINT8 ubPlayMode = PROP_PLAY_FREE;
    UINT8 ubFirstFrame = 0;
    UINT8 ubLastFrame = 0;
    AnimObj* pAnimObj = nullptr;
    float flFrameRate = PROP_DEFAULT_FRAME_RATE;
    INT32 iPathPosition = 0;
    UINT8 fStepByTrigger = 0;
    UINT8 fRandomStart = 0;
    float flRandomChance = PROP_DEFAULT_RANDOM_CHANCE;
    UINT8 ubHiddenFrame = 0;
    UINT8 ubFramesStepped = 0;
    std::vector<PropSegment> segments;
    UINT8 aubCollision[2] = {PROP_COLLISION_DEFAULT, PROP_COLLISION_DEFAULT};
};

// A graphic object of the prop kind; it needs neither a motion AI nor sound
// events of its own, so it carries only the kind and the id.
class Prop
{
  public:
    Prop();
    Prop(const Prop&) = delete;
    Prop& operator=(const Prop&) = delete;
    ~Prop();

    UINT8 ubKind = 0;
    INT32 iId = -1;

    // ---- reading
    // One prop record at the reader's file position; false on a bad record.
    bool ReadFromFile(MeshReadInfo* pInfo);

    // ---- animation state
    void SetAnimState(UINT8 ubState);
    UINT8 GetAnimState() const;
    void StartAnimation(bool fRun, bool fSetStart);
    bool PlayToSegment(INT32 iSegmentId);
    INT32 GetCurrentSegment() const;
    INT32 PlayNextSegment();
    void SetPendingFrame(INT32 iFrame);
    void SetDirection(UINT8 ubDirection);
    void ReverseDirection();
    bool IsReversible() const;
    void SetFrameRate(float flFramesPerSecond);

    // ---- geometry
    srNode* GetNode();
    srNode* GetFrameNode(INT32 iFrame);
    Trigger* GetTrigger() const { return m_pTrigger; }
    void SetTrigger(Trigger* pTrigger) { m_pTrigger = pTrigger; }
    bool GetBounds(Vector3* pMin, Vector3* pMax);
    Vector3 GetCenter();
    // False when no frame gives a box to take the centre of.
    bool GetCenter(Vector3* pCenter);
    bool GetAllFramesBounds(Vector3* pMin, Vector3* pMax);
    Vector3 GetPosition() const;
    void SetPosition(const Vector3& position);
    UINT8 GetMotion(Vector3* pMotion);
    INT32 GetFrameCount() const;
    bool IsUnderMouse();
    bool IsClickableInView(const Vector3& point);
    void OnMissileHit(INT32 iMissileType);
    void CollectNodes(std::vector<srNode*>* pNodes);
    Trigger* GetDoorTrigger() const;
    bool TryDoor(UINT32 uiCellX, UINT32 uiCellZ, bool fOpen);
    INT32 UpdateCollision();

    // ---- per-frame steps
    void RemoveFromScene(World* pWorld);
    void UpdateAnimation();
    void UpdateScene(World* pWorld);
    void AdvanceFrames(INT32 n, INT32 iFrameCount);
    UINT8 GetNextFrame() const;
    void PlaceAtCurrentFrame();
    void UpdatePartPositions(World* pWorld);

    // ---- saved state
    bool SaveState(FileHandle hFile) const;
    bool LoadState(FileHandle hFile);

    // ---- plain fields
    UINT32 GetFlags() const { return m_uiFlags; }
    void SetFlags(UINT32 uiFlags) { m_uiFlags = uiFlags; }
    // Null while the prop has no name.
    const char* GetName() const { return m_strName.empty() ? nullptr : m_strName.c_str(); }
    void SetName(const char* zName);
    PropRep* Rep() { return m_pRep.get(); }
    const PropRep* Rep() const { return m_pRep.get(); }
    AnimObj* GetAnimObject() const { return m_pRep->pAnimObj; }
    GDProp* GetGDProp() const { return m_pGDProp.get(); }
    GameTimer* Timer() const { return m_pTimer.get(); }
    float FrameFraction() const { return m_flFrameFraction; }
    Vector3 PreviousPosition() const { return m_vPreviousPosition; }
    bool IsBillboard() const { return m_fBillboard; }
    bool IsTurnedBack() const { return m_fTurnedBack; }

  private:
    bool ReadOldLayout(MeshReadInfo* pInfo, UINT8 ubVersion);
    bool ReadNewLayout(MeshReadInfo* pInfo, UINT8 ubVersion, UINT8* pubFrames);
    bool ReadTriggerRecord(MeshReadInfo* pInfo, UINT8 ubVersion);
    void FinishRead();
    void AttachTrigger();
    void PlaceRigidParts(World* pWorld);
    void ShowNode(srNode* pNode, World* pWorld);
    UINT8 LastValidFrame() const;
    bool IsRigid() const;
    void StartByChance();
    void StepRunning();
    void FinishedOnce();

    std::unique_ptr<PropRep> m_pRep;
    Trigger* m_pTrigger = nullptr;
    UINT32 m_uiFlags = 0;
    std::string m_strName;
    float m_flFrameFraction = 0.0f;
    std::unique_ptr<GameTimer> m_pTimer;
    Vector3 m_vPosition{0, 0, 0};
    std::unique_ptr<GDProp> m_pGDProp;
    Vector3 m_vPreviousPosition{0, 0, 0};
    Matrix3 m_mPreviousRotation;
    Matrix3 m_mRotation;
    // The record's billboard flag: its frame nodes turn to face the camera.
    bool m_fBillboard = false;
    // Turned back and not yet stepped since: the party collision, which
    // runs more often than the prop steps, must not turn it again at once.
    bool m_fTurnedBack = false;
};

// ---- the props of a world --------------------------------------------------------
Prop* CreatePropFromFile(MeshReadInfo* pInfo);
Prop* FindPropByName(World* pWorld, const char* zName);
void LinkPropDoorTriggers(World* pWorld);
bool PickPropUnderMouse(World* pWorld);
bool FirePickedPropTrigger();
INT32 GetPickedPropIndex();
// The three per-frame steps of one prop.
void StepPropInWorld(Prop* pProp, World* pWorld);
// Frees the world's props (and empties both prop lists).
void FreeWorldProps(World* pWorld);
// Set when a moving prop rebuilt its collision; the props' step of each
// frame starts by clearing it.
extern bool gfPropRebuilt;

// The "APST" body.
bool SavePropStates(World* pWorld, FileHandle hFile);
bool LoadPropStates(World* pWorld, FileHandle hFile);

// The collidable prop of that index in the current world, or null.
Prop* CollidableProp(INT32 iIndex);
// A squeezing prop is moving and can be turned back.
bool PropIsClosing(const Prop* pProp);

// A rotation as a quaternion (w, x, y, z).
struct Quaternion
{
    float w, x, y, z;
};
Quaternion RotationToQuaternion(const Matrix3& mat);

// Gives the sky's cloud props ("Clouds01" to "Clouds08") the cloud
// material on every mesh model of their current node.
void ApplyCloudMaterial(World* pSkyWorld, dvMaterial* pMaterial);

// Forgets the pick state (tests, and the end of a level).
void ResetPropPick();
