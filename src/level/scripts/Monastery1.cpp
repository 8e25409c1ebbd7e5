// Level 8, the first floor of the monastery: the roaches and spiders that
// drop from the ceiling, the coffins, the bar and the star wheel.

#include <iterator>

#include "game/PCItem.h"
#include "game/MonsterManager.h"
#include "level/scripts/LevelScripts.h"
#include "level/scripts/MasterFunctionList.h"
#include "level/TriggerVariables.h"
#include "services/CombatServices.h"
#include "services/ServiceRegistry.h"
#include "world/PartyCamera.h"

namespace
{
// The content keys of the level: trigger, variable and position names.
namespace keys
{
constexpr const char* ROACH_TRIGGER = "roach_trigger";
constexpr const char* SPIDER_TRIGGER = "spider_trigger";
constexpr const char* BAR_TRIGGER = "Bartrigger";
constexpr const char* BAR_TEXT = "Textforbar";
constexpr const char* COFFIN_HEAD = "Coffinlide";
constexpr const char* COFFIN_SPELL = "Coffinlidg";
constexpr const char* STAR_WHEEL = "wheel_star";
// Only the existence of this variable is tested, never its value; the same goes for HEAD_SPAWNED.
constexpr const char* ROACHES_SPAWNED = "RoachesSpawned";
constexpr const char* HEAD_SPAWNED = "HeadSpawned";
constexpr const char* ROACH_POSITIONS[] = {"location_roach01", "location_roach02",
                                           "location_roach03"};
constexpr const char* SPIDER_POSITION = "spiderman";
constexpr const char* HEAD_POSITION = "Head";
} // namespace keys

constexpr UINT32 ROACH_SPECIES = 312;
// Monsters asked for at each position, so the three roach positions together ask for nine.
constexpr UINT32 ROACH_COUNT = 3;
constexpr UINT32 SPIDER_SPECIES = 412;
constexpr UINT32 SPIDER_COUNT = 6;
constexpr UINT32 HEAD_SPECIES = 301;
constexpr float CEILING_DROP = 1000.0f;
constexpr UINT32 COFFIN_SPELL_NUMBER = 42;
constexpr UINT32 COFFIN_SPELL_POWER = 3;
constexpr INT32 STAR_ITEM = 588;
constexpr INT32 STAR_REFUSED_MESSAGE = 34;

// Spawns the roaches once: the variable defined at the end makes every later firing return false
// before anything is created.
bool RoachTrigger(Trigger*)
{
    if (VariableExists(keys::ROACHES_SPAWNED))
        return false;
    Vector3 positions[std::size(keys::ROACH_POSITIONS)];
    // All positions are resolved before the first group is made, so a missing name leaves no
    // partial spawn and no variable, and a later firing can try again.
    for (size_t i = 0; i < std::size(keys::ROACH_POSITIONS); ++i)
        if (!FindPosition(keys::ROACH_POSITIONS[i], &positions[i]))
            return false;
    for (Vector3& at : positions)
    {
        // Raises the height only: a marker at y = 50 spawns its group at 1050. The on-ground
        // argument must stay false below, or the height would be replaced by the floor's.
        at.y += CEILING_DROP;
        CreateMonsterGroupAt(ROACH_SPECIES, ROACH_COUNT, &at, DISP_HOSTILE, false, false, false);
    }
    DefineTriggerVariable(keys::ROACHES_SPAWNED, 1);
    return true;
}

bool SpiderTrigger(Trigger*)
{
    CreateMonsterGroupAtNamed(SPIDER_SPECIES, SPIDER_COUNT, keys::SPIDER_POSITION, DISP_HOSTILE,
                              false);
    return true;
}

bool BarTrigger(Trigger*)
{
    SetTriggerActive(keys::BAR_TEXT, false);
    return true;
}

// Returns true whether or not it spawns, unlike RoachTrigger. Without the named position the
// variable stays undefined, so a later firing looks again.
bool CoffinHead(Trigger*)
{
    Vector3 at;
    if (VariableExists(keys::HEAD_SPAWNED) || !FindPosition(keys::HEAD_POSITION, &at))
        return true;
    // On ground here, so the call may overwrite the height in the local copy.
    CreateMonsterGroupAt(HEAD_SPECIES, 1, &at, DISP_HOSTILE, true, false, false);
    DefineTriggerVariable(keys::HEAD_SPAWNED, 1);
    return true;
}

bool CoffinSpell(Trigger*)
{
    Vector3 at;
    GetGDCameraPosition(&at);
    const float from[3] = {at.x, at.y, at.z};
    GetCombatServices().PointCastSpell(COFFIN_SPELL_NUMBER, COFFIN_SPELL_POWER, from);
    return true;
}

// Only the item on the cursor counts, not one in a pack; an empty cursor gives -1 and is refused
// with the message.
bool StarWheel(Trigger*)
{
    if (CursorItem() == STAR_ITEM)
    {
        PartyRemoveItemByNumber(STAR_ITEM, false);
        return true;
    }
    ShowLevelMessage(STAR_REFUSED_MESSAGE);
    gfTriggerUseHandled = true;
    return false;
}

constexpr LevelBinding BINDINGS[] = {
    {keys::ROACH_TRIGGER, RoachTrigger}, {keys::SPIDER_TRIGGER, SpiderTrigger},
    {keys::BAR_TRIGGER, BarTrigger},     {keys::COFFIN_HEAD, CoffinHead},
    {keys::COFFIN_SPELL, CoffinSpell},   {keys::STAR_WHEEL, StarWheel},
};

// A bar already pushed aside no longer shows its text.
void InitMonastery1()
{
    // A null result is tolerated here, whereas the binding table requires its triggers to exist.
    const Trigger* pBar = FindTrigger(keys::BAR_TRIGGER);
    if (pBar != nullptr && pBar->ubState == 1)
        SetTriggerActive(keys::BAR_TEXT, false);
}
} // namespace

// The init step reads the bar's state directly and needs no callback bound, so it can run before
// the bindings.
void BindMonastery1()
{
    InitMonastery1();
    BindTriggers(BINDINGS);
}
