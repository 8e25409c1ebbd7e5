// Level 4, the Stellar Circle: the last meeting of the gods, set up once,
// and the plane that starts Orvane's speech.

#include "game/GameplayInit.h"
#include "game/MonsterManager.h"
#include "game/NPCManager.h"
#include "level/scripts/LevelScripts.h"
#include "level/scripts/MasterFunctionList.h"
#include "level/TriggerVariables.h"
#include "render/3dapi.h"
#include "render/CameraPaths.h"
#include "services/CombatServices.h"
#include "services/ConversationServices.h"
#include "services/ServiceRegistry.h"
#include "sr/srAssert.h"

namespace
{
// The content keys of the level: trigger, position and camera names.
namespace keys
{
constexpr const char* PLANE_HEDRA = "CC_TRIGGERPLANE1HEDRA";
constexpr const char* PLANE_2 = "CC_TRIGGERPLANE2";
constexpr const char* PLANE_4 = "CC_TRIGGERPLANE4";
constexpr const char* ORIMEDES_ARENA = "NP_ORIMEDESARENA";
constexpr const char* DS_ARENA = "NP_DSARENA";
constexpr const char* BELA_START = "NP_BELASTART";
constexpr const char* QUATHREN = "NP_QUATHREN1";
constexpr const char* CAMERA_PATH = "CameraPath1";
} // namespace keys

constexpr INT32 ORVANE_NPC = 133;
constexpr UINT32 ORIMEDES_SPECIES = 435;
constexpr UINT32 DS_SPECIES = 438;
constexpr UINT32 BELA_SPECIES = 436;
constexpr UINT32 QUATHREN_SPECIES = 407;
constexpr const char* NO_MONSTER = "Invalid Monster ID for CC end";

bool PlaneHedra(Trigger*)
{
    NPCNode* pNPC = NPCNodeFromID(ORVANE_NPC);
    // Looked up before anything changes, so a missing NPC leaves combat and player input as they
    // were.
    if (pNPC == nullptr)
    {
        srAssertFail("pNPC", __FILE__, __LINE__, "Cannot find VOC_ORVANE_CC1");
        return true;
    }
    // Combat is ended before the input lock and the talk request, so the speech is asked for
    // outside a fight.
    if (InCombat())
        GetCombatServices().EndCombat(true);
    ConversationServices& talk = GetConversationServices();
    talk.LockPlayerInput();
    talk.RequestNPCInteraction(pNPC, nullptr, -1, 0, 0);
    if (World* pWorld = GetWorld())
    {
        // pathWorld borrows the world's camera list by address and copies nothing. With no world
        // the speech still goes ahead, without the camera path.
        CameraPathWorld pathWorld;
        pathWorld.plsCameras = &pWorld->plsCameras;
        PlayCameraPath(&pathWorld, keys::CAMERA_PATH, true);
    }
    return true;
}

// The first member of a new god's group; asserted.
MonsterInfoEntry* SpawnGod(UINT32 uiSpecies, const char* zPosition)
{
    MonsterInfoEntry* pMonster = FirstGroupMember(
        CreateMonsterGroupAtNamed(uiSpecies, 1, zPosition, DISP_NEUTRAL, true));
    // The null still goes back to the caller after the assertion, which is why InitStellarCircle
    // tests both gods before it turns them.
    if (pMonster == nullptr)
        srAssertFail("uiMonsterID", __FILE__, __LINE__, NO_MONSTER);
    return pMonster;
}

// Needs a monster that is not null. A position name that FindPosition cannot resolve leaves the
// monster facing as it was.
void FaceTowards(MonsterInfoEntry* pMonster, const char* zPosition)
{
    Vector3 at;
    if (FindPosition(zPosition, &at))
        MonsterObjectFaceTowards(pMonster->p3D, at);
}

void InitStellarCircle()
{
    // Either flag skips the whole setup, including the disabling of the two planes at the end.
    if (gStatus.fGodMode || gStatus.fStellarCircleSetUp)
        return;
    MonsterInfoEntry* pOrimedes = SpawnGod(ORIMEDES_SPECIES, keys::ORIMEDES_ARENA);
    MonsterInfoEntry* pDS = SpawnGod(DS_SPECIES, keys::DS_ARENA);
    CreateMonsterGroupAtNamed(BELA_SPECIES, 1, keys::BELA_START, DISP_FRIENDLY, true);
    CreateMonsterGroupAtNamed(QUATHREN_SPECIES, 1, keys::QUATHREN, DISP_FRIENDLY, true);
    // Set whether or not the groups were created, so a failed spawn is not tried again at the next
    // bind.
    gStatus.fStellarCircleSetUp = 1;
    // Each god is turned to the other's start position, so the turn is made only when both exist.
    if (pOrimedes != nullptr && pDS != nullptr)
    {
        FaceTowards(pDS, keys::ORIMEDES_ARENA);
        FaceTowards(pOrimedes, keys::DS_ARENA);
    }
    SetTriggerEnabled(FindTrigger(keys::PLANE_2), false);
    SetTriggerEnabled(FindTrigger(keys::PLANE_4), false);
}

constexpr LevelBinding BINDINGS[] = {
    {keys::PLANE_HEDRA, PlaneHedra},
};
} // namespace

void BindStellarCircle()
{
    // Runs at each bind; fStellarCircleSetUp in gStatus keeps a second bind from placing the gods
    // twice.
    InitStellarCircle();
    BindTriggers(BINDINGS);
}
