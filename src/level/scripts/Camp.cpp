// Level 16, the camp: the chest that holds what the party left at the camp
// while the camp stood without its prisoner, and the prison doors.

#include "game/NPCScriptingFacts.h"
#include "level/scripts/LevelScripts.h"
#include "level/scripts/MasterFunctionList.h"

namespace
{
// The content keys of the level: trigger names.
namespace keys
{
constexpr const char* PRISON_DOOR_6 = "prisondoor06";
constexpr const char* PRISON_DOOR_4 = "prisondoor04";
constexpr const char* PRISON_DOOR_3 = "prisondoor03";
} // namespace keys

constexpr UINT32 FACT_CAMP_CHEST_FILLED = 462;
constexpr UINT32 FACT_PRISONER_6 = 489;
constexpr UINT32 FACT_PRISONER_4 = 125;
constexpr UINT32 FACT_PRISONER_3 = 62;

bool PrisonDoor6(Trigger*)
{
    SetFact(FACT_PRISONER_6, 0);
    return true;
}

bool PrisonDoor4(Trigger*)
{
    SetFact(FACT_PRISONER_4, 0);
    return true;
}

bool PrisonDoor3(Trigger*)
{
    SetFact(FACT_PRISONER_3, 0);
    return true;
}

constexpr LevelBinding BINDINGS[] = {
    {keys::PRISON_DOOR_6, PrisonDoor6},
    {keys::PRISON_DOOR_4, PrisonDoor4},
    {keys::PRISON_DOOR_3, PrisonDoor3},
};
} // namespace

void BindCamp()
{
    // The chest takes what the party left at the away camp. The fact is
    // written with 0: it also picks the camp's row of the level table, which
    // must keep following whether the prisoner was freed, so it stays clear
    // and the chest is filled again on every binding.
    if (!CheckFact(FACT_CAMP_CHEST_FILLED))
    {
        FillAwayCampChest();
        SetFact(FACT_CAMP_CHEST_FILLED, 0);
    }
    BindTriggers(BINDINGS);
}
