#pragma once
// Missiles: visible projectiles of the missile table's types flying in a
// straight line through the world, with a "FLY" and an "EXPLODE" cycle read
// from "data\Missiles\<name>.mls", a flight AI of type 3 that shares the path
// AI's slot, and a collision hook that decides what they hit.

#include <vector>

#include "objects/GrCycle.h"
#include "objects/PathAI.h"
#include "platform/Types.h"

class Missile;
class dvLight;
struct World;

inline constexpr INT32 MISSILE_NUM_CYCLES = 2;
inline constexpr INT32 MISSILE_CYCLE_FLY = 0;
inline constexpr INT32 MISSILE_CYCLE_EXPLODE = 1;
inline constexpr float MISSILE_VELOCITY_SCALE = 500.0f; // file velocity to world speed
// A definition without a velocity flies at 15000 world units: the default is
// already in world units, as fast as a file velocity of 30 (file velocities
// are some tens; scaling the default too would cross a level in one frame).
inline constexpr float MISSILE_DEFAULT_SPEED = 15000.0f;
inline constexpr float MISSILE_DEFAULT_VELOCITY = MISSILE_DEFAULT_SPEED / MISSILE_VELOCITY_SCALE;
inline constexpr float MISSILE_STEP_SCALE = 0.001f; // speed to distance per clock unit
inline constexpr UINT32 MISSILE_MAX_STEP = 250;     // clock units of 2 ms
inline constexpr float MISSILE_GRAVITY = 0.0098f;
inline constexpr float MISSILE_BOX = 125.0f;
inline constexpr float MISSILE_MIN_STOP = 1.0f;
inline constexpr UINT32 MISSILE_AMOUNT_SIZE = 48;
inline constexpr UINT32 MISSILE_SOURCE_SIZE = 52;
inline constexpr UINT32 MISSILE_TARGET_SIZE = 32;
inline constexpr UINT32 MISSILE_HIT_COUNTERS = 20;
inline constexpr UINT8 MISSILE_RESULT_HIT = 1;
inline constexpr UINT8 MISSILE_RESULT_DEFLECTED = 2;
inline constexpr UINT32 ROCKET_SPELL = 131;
inline constexpr UINT32 ROCKET_SPELL_POWER = 1;
inline constexpr const char* MISSILE_DIRECTORY = "Data\\Missiles";
inline constexpr const char* MISSILE_BITMAP_DIRECTORY = "Data\\Spells\\Bitmaps";

// The type fields of the source and target records the missile carries.
inline constexpr INT32 MISSILE_SOURCE_CHAR = 1;
inline constexpr INT32 MISSILE_SOURCE_MONSTER = 2;
inline constexpr INT32 MISSILE_TARGET_NONE = 0;
inline constexpr INT32 MISSILE_TARGET_CHAR = 1;
inline constexpr INT32 MISSILE_TARGET_PARTY = 2;
inline constexpr INT32 MISSILE_TARGET_MONSTER = 3;

// The flight record in the missile's AI slot.
class MissileAI : public PathAI
{
  public:
    MissileAI() { ubType = MISSILE_AI_TYPE; }
    MissileAI(const MissileAI&) = default;
    MissileAI& operator=(const MissileAI&) = default;

    UINT8 fGravity = 0;
    float flStepSpeed = 0.0f;
    float flVerticalSpeed = 0.0f;
    Missile* pMissile = nullptr;
    UINT32 uiLastTime = 0;
    float flTravelled = 0.0f;
    float flStopDistance = -1.0f;
};

struct MissileRep : AnimRep
{
    MissileRep() = default;
    MissileRep(const MissileRep& other);
    MissileRep& operator=(const MissileRep&) = delete;
    ~MissileRep() override;

    srNode* GetMeshNode(INT32 iCycle, INT32 iFrame, INT32 iLOD) override;
    INT32 GetCycleFrameCount(INT32 iCycle) override;
    AniMesh* GetAniMesh(INT32 iCycle) override;

    AnimObj* apAnim[MISSILE_NUM_CYCLES] = {};
    float aflFrameRate[MISSILE_NUM_CYCLES] = {15.0f, 15.0f};
    // Each cycle's lights, null for none (owned).
    std::vector<dvLight*>* aplsLights[MISSILE_NUM_CYCLES] = {};
};

// What the hit resolution fills and the owning spell cast collects.
struct MissileHitResults
{
    UINT32 uiDamage = 0;
    UINT32 uiHits = 0;
    UINT32 auiCounters[MISSILE_HIT_COUNTERS] = {};
};

class Missile : public GrCycle
{
  public:
    Missile();
    ~Missile() override;

    INT32 GetFrameCount() override;
    bool IsCycleSupported(INT32 iCycle) override;
    INT32 GetCycleCount() override;
    float GetCycleValue() override;
    AnimRep* GetRep() override { return &m_rep; }
    void SetCycle(INT32 iCycle) override;
    AnimObj* GetAnimObj() override;
    AniMesh* GetLODMesh() override;
    bool ReadCycleData(MeshReadInfo* pInfo, INT32 iCycle, bool fLoadNow) override;
    // The navigator's collision hook.
    bool CanCollideWith(Navigator* pOther) override;

    // Slot 16: the flight step and the cycle's advance.
    void UpdateFrame();
    void Explode();
    // Done: hit, explosion played out or range used up.
    void EndFlight();
    // The rocket's blast: its spell cast at the point where it ends.
    void RocketExplodes();
    // Whether the hit counts; iId is the monster's id, 0 for the party.
    bool OnCollision(Navigator* pOther, INT32 iId);
    bool InFlight();
    INT32 GetState(INT32 iQuery);
    // The copy of a missile registered under a name.
    Missile* Copy() const;

    MissileRep& Rep() { return m_rep; }
    MissileAI* AI() const;

    INT32 iType = -1;
    UINT8 fDone = 0;
    // The result of its last hit on a creature (0 none, 1 hit, 2 deflected):
    // a deflected rocket does not explode at the end of its flight.
    UINT8 ubHitResult = 0;
    UINT8 fExploding = 0;
    UINT8 fRemoveWhenDone = 1;
    UINT8 fGravity = 0;
    UINT8 fAlignCamera = 0;
    UINT8 fExplodeGround = 0;
    UINT8 fAlignExplosion = 0;
    float flSpeed = MISSILE_DEFAULT_SPEED;
    float flRange = 0.0f;
    UINT8 abAmount[MISSILE_AMOUNT_SIZE] = {};
    UINT8 abSource[MISSILE_SOURCE_SIZE] = {};
    UINT8 abTarget[MISSILE_TARGET_SIZE] = {};
    MissileHitResults hits;
    UINT8 fRetargeted = 0;
    // The launch word: the navigator's hit-test option.
    INT32 iLaunchWord = 0;

  private:
    Missile(const Missile& source);

    MissileRep m_rep;
};

// The little-endian fields at the head of the source and target records.
INT32 MissileRecordField(const UINT8* pRecord, UINT32 uiOffset);
void SetMissileRecordField(UINT8* pRecord, UINT32 uiOffset, INT32 iValue);
inline constexpr UINT32 RECORD_TYPE_OFFSET = 0;
inline constexpr UINT32 RECORD_CHAR_OFFSET = 4;
inline constexpr UINT32 RECORD_MONSTER_OFFSET = 8;

// The missiles live in the current world's missile list.
bool ReadMissile(void* pWorld, const char* pacName, Missile** ppMissile);
Missile* CreateMissile(INT32 iType);
Missile* LaunchMissile(INT32 iType, const Vector3& from, float flHeading, float flElevation,
                       float flSpeed, INT32 iLaunchWord, bool fRemoveWhenDone, float flRange);
Missile* LaunchMissileAt(INT32 iType, const Vector3& from, const Vector3& to, float flSpeed,
                         INT32 iLaunchWord, bool fRemoveWhenDone, float flRange);
void MissileSetTable(Missile* pMissile, const UINT8* pAmount);
PathAI* MissileAIDuplicate(const PathAI* pMissileAI);
bool MissileAIStep(PathAI* pMissileAI, INT8 bDirection);
Missile* NextWorldMissile(bool fRestart);
Vector3 PartyMissileLaunchPoint(INT32 iSlot);
void UpdateWorldMissiles(World* pWorld);
void DestroyMissile(Missile* pMissile);
void DestroyWorldMissiles(World* pWorld);

float AngleToTarget(const Vector3& from, const Vector3& to);
float ElevationToTarget(const Vector3& from, const Vector3& to);
