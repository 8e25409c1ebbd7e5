#pragma once
// The 3D body of every creature in a level: a cycle object whose 27 cycles
// each hold any number of sub-cycles (variants), with the rep that keeps
// their anim objects, frame rates and lights, the monster's scale and the
// signs above it; its definition file reader; its sight and facing tests;
// and its per-frame behaviour (idle, walk, talk, fades, sun shade).

#include <string>
#include <vector>

#include "objects/GrCycle.h"
#include "objects/MonsterScript.h"
#include "platform/Types.h"
#include "services/MonsterCycles.h"
#include "world/Vector3.h"

class MonFixedLight;
class dvLight;
class srNode;
struct AnimObj;
struct World;

// Monster flags.
inline constexpr UINT32 MONSTER_KEEP_DIRECTION = 0x1;
inline constexpr UINT32 MONSTER_TEXTURE_CHECKED = 0x2;
inline constexpr UINT32 MONSTER_POLYGON_TEXTURES = 0x4;
inline constexpr UINT32 MONSTER_SHRINKING = 0x8;
inline constexpr UINT32 MONSTER_KEEP_SUBCYCLE = 0x10;
inline constexpr UINT32 MONSTER_SCRIPT_WAITS = 0x20;
inline constexpr UINT32 MONSTER_SENT_AWAY = 0x40;
inline constexpr UINT32 MONSTER_FADING_OUT = 0x100;
inline constexpr UINT32 MONSTER_NEVER_LEADER = 0x200;
inline constexpr UINT32 MONSTER_FADED_OUT = 0x400;

// Selectors of Monster::GetState.
inline constexpr INT32 QUERY_NUM_FRAMES = 0;
inline constexpr INT32 QUERY_CYCLE_COUNT = 1;
inline constexpr INT32 QUERY_AT_END = 2;
inline constexpr INT32 QUERY_AT_START = 3;
inline constexpr INT32 QUERY_FRAME = 4;
inline constexpr INT32 QUERY_VALID_FRAMES = 5;
inline constexpr INT32 QUERY_CYCLE = 6;
inline constexpr INT32 QUERY_COMPLETE = 7;
inline constexpr INT32 QUERY_SUBCYCLE = 9;

// Fade states.
inline constexpr INT8 FADE_NONE = 0;
inline constexpr INT8 FADE_IN = 1;
inline constexpr INT8 FADE_OUT = -1;
inline constexpr INT8 FADE_WAIT = -2;

// Post-fade actions.
inline constexpr INT8 POST_FADE_NONE = 0;
inline constexpr INT8 POST_FADE_GO_HOME = 2;
inline constexpr INT8 POST_FADE_CLEAR_VARIABLE = 3;

inline constexpr INT32 MONSTER_PARTY_SLOTS = 8;
inline constexpr UINT8 NO_SUBCYCLE = 255;

// Takes a node the monster owns (holding a reference on it) out of its
// scene and gives up that reference.
void DestroyMonsterNode(srNode* pNode);
// The cycle names, in table order; "" outside 0..26.
const char* MonsterCycleText(INT32 iCycle);
// The cycle of a word (a cycle name, optionally followed by sub-cycle
// digits), -1 when none; the 1-based sub-cycle through piSubCycle.
INT32 ParseCycleName(const char* zWord, INT32* piSubCycle);

// A step clock of the kit timer: a duration and the time it started.
struct MonsterTimer
{
    void SetDuration(float flSeconds);
    void Restart();
    bool Expired() const;
    // 0 at the start, 1 at the end and after.
    float ElapsedFraction() const;
    void SetElapsedFraction(float flFraction);

    UINT32 uiStart = 0;
    UINT32 uiDuration = 1000;
};

class Monster;
using MonsterCycleEnd = void (*)(Monster*);

// A spell icon shown above the monster: its number and its billboard.
struct MonsterSpellIcon
{
    INT32 iIcon;
    srNode* pNode; // a reference is held
};

struct MonsterRep : AnimRep
{
    // MonsterRepInit.
    MonsterRep();
    // MonsterRepCopy: the settings and a duplicate of every cycle.
    MonsterRep(const MonsterRep& source);
    MonsterRep& operator=(const MonsterRep&) = delete;
    // MonsterRepDestroy.
    ~MonsterRep() override;

    srNode* GetMeshNode(INT32 iCycle, INT32 iFrame, INT32 iLOD) override;
    INT32 GetCycleFrameCount(INT32 iCycle) override;
    AniMesh* GetAniMesh(INT32 iCycle) override;
    // Appends duplicates of the source cycle's sub-cycles, rates and lights.
    void CopyCycle(INT32 iTarget, const MonsterRep& source, INT32 iSource);

    // The anim object of the cycle's current sub-cycle, null when none.
    AnimObj* CurrentAnimObj(INT32 iCycle) const;
    std::vector<dvLight*>* CurrentLights(INT32 iCycle) const;

    std::vector<AnimObj*> aplsSubCycles[CYCLE_NUM_UNIQUE];
    std::vector<float> aplsFrameRates[CYCLE_NUM_UNIQUE];
    std::vector<std::vector<dvLight*>*> aplsLights[CYCLE_NUM_UNIQUE];
    INT32 iTargetingBits = 0;
    std::string strName;
    INT32 iTriangleCount = 0;
    srNode* apTriangles[MONSTER_PARTY_SLOTS] = {};
    std::vector<MonsterSpellIcon> plsSpellIcons;
    float flTopHeight = 0.0f;
    float flScale = 1.0f;
    float flScaleStart = 0.0f;
    float flScaleEnd = 0.0f;
    float flDeathScale = 1.0f;
    UINT8 fRandomIdle = 0;
    UINT8 fFullTransition = 0;
    float flIdleBaseRate = 10.0f;
    float flIdleOffsetMin = 0.0f;
    float flIdleOffsetMax = 0.0f;
    INT32 iLeftHandedChance = 0;
    std::vector<srNode*> plsDamageNumbers;
    MonFixedLight* pMonsterLight = nullptr;
};

class Monster : public GrCycle
{
  public:
    // MonsterInit.
    Monster();
    // MonsterCopy.
    Monster(const Monster& source);
    // MonsterDestroy.
    ~Monster() override;

    // ---- the cycle object's operations
    bool CanStartCycle(INT32 iCycle) override;
    INT32 GetFrameCount() override;
    bool IsCycleSupported(INT32 iCycle) override;
    INT32 GetCycleCount() override;
    float GetCycleValue() override;
    AnimRep* GetRep() override { return m_pRep; }
    bool GetBounds(Vector3* pMin, Vector3* pMax) override;
    bool GetRadius(float* pflRadius) override;
    void SetCycle(INT32 iCycle) override;
    AnimObj* GetAnimObj() override;
    void AdvanceFrame(INT32 iFrameCount) override;
    AniMesh* GetLODMesh() override;
    bool ReadCycleData(MeshReadInfo* pInfo, INT32 iCycle, bool fLoadNow) override;
    void SetLocation(const Vector3& position) override;

    // ---- the monster's own operations
    virtual void MonsterUpdate();
    void AddToWorld(World* pWorld) override;
    virtual void SetCycleValue(float flRate);
    virtual bool GetTopPosition(Vector3* pOut);
    // The position the sun test and the damage numbers start from.
    virtual bool GetVertexPosition(Vector3* pOut);
    // Whether the monster takes part in the scene; the flag asks for the
    // party's sight of it rather than its being within sight range.
    bool IsActive(UINT8 fFlag);
    // The release frames: the missile of a ranged cycle leaves (at a party
    // member outside a combat action), the pending spell is cast.
    void FireMissile();
    void CheckSpellRelease(UINT8 ubPreviousFrame);

    MonsterRep* Rep() const { return m_pRep; }
    INT32 GetNumSubsPerCycle(INT32 iCycle);
    bool CycleInterruptable(INT32 iCycle);
    INT32 GetState(INT32 iSelector);
    void ApplyScale();
    void SetCycleParticles(INT32 iCycle);
    bool ReadSubCycle(MeshReadInfo* pInfo, INT32 iCycle, bool fLoadNow);

    // ---- fades (per-frame behaviour)
    void StartFadeIn(float flSeconds);
    void StartFadeOut(INT8 iAction);
    void FadeOutAfterDeath();
    void FadeOut(float flSeconds);
    void ApplyPostFadeAction();
    void LayoutOverheadSigns();
    void RecomputeTopHeight();

    // ---- fields
    UINT32 uiFlags = 0;
    INT32 iReserved = -1;
    INT32 iGameplayId = -1;
    float aflFactors[3] = {1.0f, 1.0f, 1.0f}; // the second: vertical scale while shrinking
    INT32 iMissileStart = 0;
    INT32 iSpellStart = 0;
    UINT8 fTalking = 0;
    UINT8 ubTalkKind = 0;
    UINT32 uiLastMouthChange = 0;
    INT32 iMouthFrame = 0;
    UINT32 uiTalkStart = 0;
    INT32 iTalkLength = 0;
    INT32 iTalkCycle = -1;
    UINT8 fMouthClosed = 0;
    UINT8 fForcedActive = 0;
    UINT8 fFresh = 1;
    UINT8 fForcedInactive = 0;
    UINT8 fGroupVoice = 0;
    float flHoverStart = 0.0f;
    float flHoverEnd = 0.0f;
    float flBobStart = 0.0f;
    float flBobEnd = 0.0f;
    UINT8 afWarnedOnce[2] = {0, 0};
    INT8 iPostFadeAction = POST_FADE_NONE;
    MonsterCycleEnd pfnCycleEnd = nullptr;
    INT32 iCallbackCycle = -1;
    bool fHasScript = false; // a behaviour script is attached
    UINT32 uiModelMemory = 0;
    INT32 iSunState = -1;
    UINT8 fRecheckSun = 1;
    MonsterTimer shadeTimer;
    float flShadeTarget = 1.0f;
    float flShade = 1.0f;
    UINT8 fDeveloperTest = 0;
    srNode* pHidingNode = nullptr;
    MonsterTimer fadeTimer;
    INT8 iFadeState = FADE_NONE;
    UINT8 fUncappedSignScale = 0;
    UINT8 fSpiceMonster = 0;
    srNode* pAttachedNode = nullptr; // owned
    std::vector<UINT32> plsPlayingSounds;
    UINT8 fFirstUpdate = 1;
    float flOpacitySetting = -1.0f;
    float flGlow = -1.0f;
    UINT32 uiLastSignLayout = 0;
    UINT8 fSignsLaidOut = 0;
    float flLastLightLevel = 1.0f;
    // ---- behaviour script, steering and talking services
    MonsterScriptState script;
    std::string strDefinitionScript; // the script of the definition file
    UINT8 fAvoidParty = 1;           // steering keeps clear of the party
    UINT8 fAlwaysActive = 0;
    srNode* pLevelMeshNode = nullptr; // the level sub-mesh it stands in
    UINT32 uiServiceFlags = 0;        // the game state's flag bits of the object
    UINT8 ubSkin = 0;
    UINT8 fNeverCombat = 0;
    // ---- the game state's placement values
    INT32 iSortKey = 0;
    UINT8 fPickable = 1;
    UINT8 fUnborn = 0;

  private:
    void DetachLights(INT32 iCycle);
    void ShowLights(bool fOn);
    void ShadeAllNodes(float flShade);
    void RunSunShade(float flDistance);
    void RunFade();
    void RunCycleRules();
    void MoveMouth(srNode* pNode);
    void RestartAnimatedTexture();
    bool ActsInCombatNow() const;
    void QueueCycle(INT32 iCycle);
    bool Standing() const;

    MonsterRep* m_pRep = nullptr;
};

// ---- definition files
// Reads "data\Monsters\<name>.mls" into a new monster, or copies the first
// monster of the name; true when every cycle file was read.
bool MonsterReadAllCycles(World* pWorld, const char* zName, Monster** ppMonster, bool fLoadNow,
                          INT32 iOwnerId);
void InitInstanceVariation(Monster* pMonster);
// Every mesh node of every cycle shows the skin "<base><number>", taking the
// variant into the node where the model has it; the last node's slot, -1
// without nodes or without such a skin.
INT32 Monster3DSwapSkin(Monster* pMonster, const char* zBase, INT32 iNumber);
// Whether cycle lines naming "gib" files are read (off while the developer
// tools measure monster sizes).
extern bool gfLoadGibCycles;
// The memory the loaded monster models took, each model name counted once.
extern UINT32 guiMonsterModelMemory;

// ---- per-frame behaviour
INT32 RandomMouthFrame(INT32 iCurrent);
// Shows or takes away the triangle of a party slot above the monster.
void SetTargetTriangle(INT32 iSlot, Monster* pMonster, bool fOn);
// Whether a frame step from iPrevious to iNow crosses the release frame
// (0: the step reaches frame 1).
bool SpellReleaseFrame(INT32 iRelease, INT32 iPrevious, INT32 iNow);
// The spell whose cone the developer keys' test shows at the next release.
extern INT32 giDeveloperConeSpell;
