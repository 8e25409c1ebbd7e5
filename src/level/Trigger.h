#pragma once
// Triggers: the named points of a level that the party sets off by walking
// into them, crossing their plane, clicking the prop that carries them,
// using an item on them, or that other triggers and level code fire. Each
// carries up to three actions, a list of recipients to fire after it, state
// conditions on trigger variables, sounds, an optional door record with a
// key, an optional lock or trap and an optional treasure container.
//
// Triggers are library objects registered under "Trigger", so that the
// class registry finds them by their upper-cased name.

#include "game/Chunk.h"
#include "platform/FileManager.h"
#include "platform/Types.h"
#include "render/dvClassIds.h"
#include "sr/srClass.h"
#include "world/Vector3.h"

struct World;
class Prop;
struct ITEM_STRUCT;
struct ItemRep;
class TimedEvent;

inline constexpr INT32 TRIGGER_KIND_SWITCH = 1;
inline constexpr INT32 TRIGGER_KIND_INVISIBLE = 2;

inline constexpr UINT8 TRIGGER_REP_NONE = 0;
inline constexpr UINT8 TRIGGER_REP_ITEM = 1;
inline constexpr UINT8 TRIGGER_REP_PROP = 2;
inline constexpr UINT8 TRIGGER_REP_INVISIBLE = 3;

inline constexpr UINT8 TRIGGER_ACTION_IDLE = 1;
inline constexpr UINT8 TRIGGER_ACTION_A = 2;
inline constexpr UINT8 TRIGGER_ACTION_B = 3;
inline constexpr UINT8 TRIGGER_ACTION_C = 4;

// Flags.
inline constexpr UINT32 TF_DRIVES_PROP = 0x1;
inline constexpr UINT32 TF_SOUND = 0x2;
inline constexpr UINT32 TF_PLANE = 0x4;
inline constexpr UINT32 TF_NO_RELEASE_ACTION = 0x8;
inline constexpr UINT32 TF_ENABLED = 0x10;
inline constexpr UINT32 TF_CLEARED_BY_READER = 0x20;
inline constexpr UINT32 TF_FIRED = 0x40;
inline constexpr UINT32 TF_FIRE_RECIPIENTS = 0x80;
inline constexpr UINT32 TF_ACTIVE = 0x100;
inline constexpr UINT32 TF_RECIPIENTS_ON_RELEASE = 0x200;
inline constexpr UINT32 TF_HAS_POSITION = 0x800;
inline constexpr UINT32 TF_FILE_1000 = 0x1000;
inline constexpr UINT32 TF_HAS_ACTION_B = 0x2000;
inline constexpr UINT32 TF_NEXT_IS_B = 0x4000;
inline constexpr UINT32 TF_B_THEN_A = 0x8000;
inline constexpr UINT32 TF_CONSUMES_ITEM = 0x10000;
inline constexpr UINT32 TF_MESSAGE = 0x20000;
inline constexpr UINT32 TF_ONCE = 0x40000;
inline constexpr UINT32 TF_HAS_FIRED = 0x80000;
inline constexpr UINT32 TF_ONE_PER_FRAME = 0x100000;
inline constexpr UINT32 TF_REFIRE_ON_RELEASE = 0x200000;
inline constexpr UINT32 TF_FILE_400000 = 0x400000;
inline constexpr UINT32 TF_TWO_SOUNDS = 0x800000;
inline constexpr UINT32 TF_SOUND_ALTERNATE = 0x1000000;
inline constexpr UINT32 TF_CONTAINER_OPENING = 0x2000000;
inline constexpr UINT32 TF_SEARCHED = 0x4000000;

// Door record flags (the first byte).
inline constexpr UINT8 DOOR_OPEN = 0x01;
inline constexpr UINT8 DOOR_NEEDS_KEY = 0x04;
inline constexpr UINT8 DOOR_DEFAULT_FLAGS = 0x40;
inline constexpr UINT8 DOOR_FLAGS2_FILE = 0x01;
inline constexpr UINT8 DOOR_FLAGS2_POSITION = 0x02;

inline constexpr UINT8 ACTION_DATA_DARK_AREA = 5;
inline constexpr UINT8 ACTION_DATA_MESSAGE = 6;
inline constexpr UINT8 ACTION_DATA_DOOR = 10;

inline constexpr INT32 LOCK_NONE = 0;
inline constexpr INT32 LOCK_LOCK = 1;
inline constexpr INT32 LOCK_TRAP = 2;
inline constexpr size_t LOCK_COMBINATION_SIZE = 8;

inline constexpr size_t TRIGGER_NAME_SIZE = 128;
inline constexpr size_t TRIGGER_LIST_SIZE = 256;
inline constexpr size_t TRIGGER_SOUND_SIZE = 128;
inline constexpr size_t TRIGGER_TABLE_SIZE = 256;
// The level file stores positions and radii in units of this many.
inline constexpr float TRIGGER_FILE_SCALE = 500.0f;
// The item number of the pile that holds a trigger's treasure.
inline constexpr INT32 TRIGGER_CONTAINER_ITEM = 572;

// The polymorphic record of m_pActionData.
struct TriggerActionData
{
    explicit TriggerActionData(UINT8 ubKind) : ubKind(ubKind) {}
    virtual ~TriggerActionData() = default;
    UINT8 ubKind;
};

struct DoorActionData : TriggerActionData
{
    DoorActionData() : TriggerActionData(ACTION_DATA_DOOR) {}
    UINT8 ubFlags = DOOR_DEFAULT_FLAGS;
    UINT8 ubFlags2 = 0;
    INT16 sKeyItem = -1;
    char zKeyTrigger[TRIGGER_NAME_SIZE] = {};
    Vector3 position{0, 0, 0};
};

struct MessageActionData : TriggerActionData
{
    MessageActionData() : TriggerActionData(ACTION_DATA_MESSAGE) {}
    ~MessageActionData() override;
    char* pacMessage = nullptr; // owned
};

struct DarkAreaActionData : TriggerActionData
{
    DarkAreaActionData() : TriggerActionData(ACTION_DATA_DARK_AREA) {}
    float flSavedLight = 1.0f;
};

struct TriggerLock
{
    INT32 iKind = LOCK_NONE;
    INT32 iDifficulty = 0;
    UINT8 fOpened = 0;
    UINT8 aubCombination[LOCK_COMBINATION_SIZE] = {};
    INT32 iTrapType = -1;
    INT32 iKeyItem = -1;
    INT32 iSteps = 0;
    INT32 iLastDetected = -1;
};

class Trigger;
using TriggerCallback = bool (*)(Trigger* pTrigger);

class Trigger : public srClassSupport<Trigger, srClass, DV_CLASS_TRIGGER, true>
{
  public:
    static const char* sGetClassName() { return "Trigger"; }

    Trigger();
    ~Trigger() override;
    // The clone copies every field; owned texts and records are copied too.
    void copyFields(const Trigger& source);

    // Reads one trigger record of the processed level at the file position.
    // True when the record was read: *ppTrigger is the new trigger, or null
    // for a sound record. False (and nothing made) for a record that cannot
    // be read; the file position is then unknown.
    static bool CreateAndLoadLevelTrigger(FileHandle hFile, World* pWorld, Trigger** ppTrigger);

    void GetPosition(Vector3* pOut) const;
    void SetPosition(const Vector3& position);
    bool HasMessage() const { return (ulFlags & TF_MESSAGE) != 0; }
    bool NeedsItem() const;
    void Unlock();
    void UseDoor();
    DoorActionData* Door() const;
    bool IsDoorOpen() const;
    bool FillContainer();
    ITEM_STRUCT* GetContainer(bool fCreate);
    void ResetLock();
    bool UseLockStep();
    void ShowNoEffectMessage() const;

    // ---- firing (TriggerFire.cpp)
    void Fire(INT32 iValue);
    bool CheckFire();
    void Finish(bool fModifyState);
    void PlaySounds();
    bool PlaySound(const char* zPath, UINT8 ubVolume);
    void Release();
    void FireRecipientsOnRelease();
    bool RecipientsIdle() const;
    void TeleportParty(const char* zDestination);
    // Fires every recipient with the value, this trigger's fired flag set
    // during each call.
    void FireRecipients(INT32 iValue);
    // The prop carrying the trigger, null when it is not carried by one.
    Prop* GetProp() const { return m_bRepType == TRIGGER_REP_PROP ? m_pProp : nullptr; }
    // "Toggle the door": the interface follows the state.
    void MatchInterface();
    void SetInterfaceOpen(bool fOpen);
    // Whether a monster (or, with the flag, the party) is within that
    // distance of the trigger (TimedEvent.cpp).
    bool IsAnyoneNear(float flDistance, bool fIncludeParty) const;

    INT32 iKind = 0;
    char zName[TRIGGER_NAME_SIZE] = {};
    INT32 iID = 0;
    UINT32 ulFlags = TF_ENABLED;
    float flInnerRadius = 0.0f;
    float flRadius = 0.0f;
    INT32 iValue = 0;
    UINT8 ubStateCount = 0;
    UINT8 ubState = 0;
    INT8 bStateStep = 1;
    UINT8 ubPingPong = 0;
    UINT8 ubStateModMode = 0;
    INT32 iInterfaceID = -1;
    INT32 m_lData1 = 0;
    INT32 m_lData2 = 0;
    INT32 m_lData3 = 0;
    INT16 sInteraction = 0;
    Vector3 plane[4] = {};
    float flAngle = 0.0f;
    Vector3 axis{0, 1, 0};
    UINT8 m_bRepType = TRIGGER_REP_NONE;
    Prop* m_pProp = nullptr;
    ItemRep* pItemRep = nullptr;
    Vector3 position{0, 0, 0};
    World* pWorld = nullptr;
    char zSound1[TRIGGER_SOUND_SIZE] = {};
    char zSound2[TRIGGER_SOUND_SIZE] = {};
    UINT8 ubSoundMode = 0;
    UINT8 ubSoundVolume = 255;
    INT16 sActionA = 0;
    INT16 sActionB = 0;
    INT16 sActionC = 0;
    INT16 sCurrentAction = 0;
    UINT8 ubActionState = TRIGGER_ACTION_IDLE;
    TriggerActionData* m_pActionData = nullptr;
    char* m_pacRecipients = nullptr;
    INT32 iRequiredItem = -1;
    char* m_pacRequiredStates = nullptr;
    char* m_pacStateToMod = nullptr;
    TimedEvent* m_pEvent = nullptr;
    char zTreasureTable[TRIGGER_TABLE_SIZE] = {};
    ITEM_STRUCT* pContainer = nullptr;
    UINT8 fContainerFilled = 0;
    INT32 iSeed = 0;
    INT32 iGold = 0;
    INT32 iMissileValue = 0;
    TriggerCallback pfnLevelCallback = nullptr;
    // The NPC table position whose conversation the trigger opens, -1 none.
    INT32 iNPCPosition = -1;
    UINT8 fQuiet = 0;
    TriggerLock lock;

  private:
    void FreeOwned();
};

// The trigger of that name (any case), or null.
Trigger* FindTrigger(const char* zName);
Trigger* FindDoorTriggerOfProp(World* pWorld, Prop* pProp);
void DestroyWorldTriggers(World* pWorld);
void ResetTriggerIdCounter();
void ContainerDialogClosed(Trigger* pTrigger);
bool IsPointInTeleportTrigger(float x, float y, float z);
Vector3 Vec3FromDouble(const double* pVector);

// A trigger's firing is under way (its action, callback or recipients run).
bool TriggerFiringNow();
// The trigger opens the conversation of the NPC at that table position
// instead of running its own action.
void BindTriggerToNPC(Trigger* pTrigger, INT32 iNPCPosition);

// Set when a use of a trigger was answered (the no-effect message is then
// not shown).
extern bool gfTriggerUseHandled;

// Copies the next comma-separated name of a list into the caller's buffer
// and advances the cursor (null after the last); the buffer, or null at the
// end. Names longer than the buffer are cut.
char* NextListName(char** ppCursor, char* zBuffer, size_t uiCapacity);

// ---- the saved state of the triggers (TriggerState.cpp)
bool SaveTriggerStates(World* pWorld, CChunkFile* pFile);
bool LoadTriggerStates(World* pWorld, CChunkFile* pFile);
bool SaveLockStates(World* pWorld, CChunkFile* pFile, bool fMaster);
bool LoadLockStates(World* pWorld, CChunkFile* pFile);
bool SaveTreasureTables(World* pWorld, CChunkFile* pFile);
bool LoadTreasureTables(World* pWorld, CChunkFile* pFile);
// Registers TRIG, LCKS, LOCK and TRES with the saved game.
void RegisterTriggerSaveChunks();

// ---- what the level loader uses
// Where an entry trigger puts the party.
struct EntryTrigger
{
    float position[3] = {0, 0, 0};
    // An invisible trigger turns the view by its rotation.
    bool fInvisible = false;
    float flAngle = 0.0f;
    Vector3 axis{0, 1, 0};
};

// The named trigger of the current level; false when there is none or it
// has no position.
bool FindEntryTrigger(const char* zName, EntryTrigger* pOut);
