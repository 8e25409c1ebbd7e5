// Level 22, the Sea Caves: the grip the wet rock gives a party that wears the
// grip item, the spirits in Orsani's chests and the tomb door.

#include "game/MonsterGroup.h"
#include "game/MonsterManager.h"
#include "game/NPCManager.h"
#include "game/PCItem.h"
#include "level/scripts/LevelScripts.h"
#include "level/scripts/MasterFunctionList.h"
#include "services/ObjectServices.h"
#include "services/ServiceRegistry.h"
#include "world/GameData.h"

namespace
{
// The content keys of the level: trigger and position names.
namespace keys
{
constexpr const char* CHESTS[] = {"OrsaniChest01", "OrsaniChest02", "OrsaniChest03",
                                  "OrsaniChest04", "OrsaniChest05"};
constexpr const char* SPIRITS[] = {"NP_Spirit01", "NP_Spirit02", "NP_Spirit03", "NP_Spirit04",
                                   "NP_Spirit05"};
constexpr const char* DOOR_TOMB = "doortomb";
} // namespace keys

constexpr UINT32 SPIRIT_SPECIES = 498;
constexpr INT32 TOMB_NPC = 100;
// The state selector that gives a 3D monster's current animation cycle; 0 is
// the birth cycle an unborn monster waits in.
constexpr INT32 CURRENT_CYCLE_SELECTOR = 6;

template <size_t N> bool OrsaniChest(Trigger*)
{
    CreateMonsterGroupAtNamed(SPIRIT_SPECIES, 1, keys::SPIRITS[N], DISP_HOSTILE, false);
    return true;
}

bool DoorTomb(Trigger*)
{
    MonsterInfoEntry* pMonster = NPCMonsterInfo(NPCNodeFromID(TOMB_NPC));
    if (pMonster == nullptr || pMonster->p3D == nullptr ||
        GetObjectServices().Monster3DGetState(pMonster->p3D, CURRENT_CYCLE_SELECTOR) != 0)
        return true;
    if (MonsterGroupEntry* pGroup = GroupFromID(pMonster->uiGroupID))
        GroupBirth(pGroup);
    return true;
}

constexpr LevelBinding BINDINGS[] = {
    {keys::CHESTS[0], OrsaniChest<0>}, {keys::CHESTS[1], OrsaniChest<1>},
    {keys::CHESTS[2], OrsaniChest<2>}, {keys::CHESTS[3], OrsaniChest<3>},
    {keys::CHESTS[4], OrsaniChest<4>}, {keys::DOOR_TOMB, DoorTomb},
};
} // namespace

// The grip flags are the party collision's own: the level's surfaces grip
// while a party member wears the grip item.
void BindSeaCaves()
{
    gfLevelGripSwitch = 1;
    gfPartyHasGripItem =
        PartyFindItem(GRIP_ITEM, nullptr, nullptr, PARTY_SEARCH_EQUIPPED, nullptr) ? 1 : 0;
    BindTriggers(BINDINGS);
}
