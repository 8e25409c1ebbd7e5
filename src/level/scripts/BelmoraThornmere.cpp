// Level 27, the road from Belmora to Thornmere: the liche that only its own
// bane puts to rest, and with it the undead it raises.

#include "game/GameplayCode.h"
#include "level/MonGen.h"
#include "level/scripts/LevelScripts.h"
#include "level/scripts/MasterFunctionList.h"
#include "level/TriggerVariables.h"

namespace
{
// The content keys of the level: trigger, variable and generator names.
namespace keys
{
constexpr const char* LICHE = "Liche";
constexpr const char* LICHE_DEAD = "LicheDead";
constexpr const char* UNDEAD_GENERATORS[] = {"UNDEAD01", "UNDEAD02", "UNDEAD03",
                                             "UNDEAD04", "UNDEAD05", "UNDEAD06"};
} // namespace keys

constexpr INT32 LICHE_BANE = 349;
constexpr INT32 MESSAGE_UNHARMED = 6;
constexpr INT32 MESSAGE_DESTROYED = 7;
constexpr UINT32 LICHE_EXPERIENCE = 1000;

bool Liche(Trigger* pTrigger)
{
    if (CursorItem() != LICHE_BANE && pTrigger->sCurrentAction == 0)
    {
        ShowLevelMessage(MESSAGE_UNHARMED);
        gfTriggerUseHandled = true;
        return false;
    }
    ShowLevelMessage(MESSAGE_DESTROYED);
    if (!VariableExists(keys::LICHE_DEAD))
    {
        DefineTriggerVariable(keys::LICHE_DEAD, 1);
        AddPartyExperience(LICHE_EXPERIENCE, 0);
    }
    for (const char* zGenerator : keys::UNDEAD_GENERATORS)
        if (MonGen* pGenerator = FindMonGenByName(zGenerator))
            pGenerator->uiFlags |= MONGEN_DISABLED;
    return true;
}

constexpr LevelBinding BINDINGS[] = {
    {keys::LICHE, Liche},
};
} // namespace

void BindBelmoraThornmere()
{
    BindTriggers(BINDINGS);
}
