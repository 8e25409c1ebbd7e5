// Level 21, the Rift: the fire ants, the lava lord, the swap of Al-Vaelthor
// and the gate.

#include "game/MonsterGroup.h"
#include "game/MonsterManager.h"
#include "game/NPCScriptingFacts.h"
#include "level/scripts/LevelScripts.h"
#include "level/scripts/MasterFunctionList.h"
#include "level/TriggerVariables.h"
#include "services/ConversationServices.h"
#include "services/ObjectServices.h"
#include "services/ServiceRegistry.h"

namespace
{
// The content keys of the level: trigger, variable, position and script names.
namespace keys
{
constexpr const char* FIRE_ANT_SPAWN = "Fireantspawn";
constexpr const char* SEX_SPAWN = "Sexspawn";
constexpr const char* HOTSTUFF = "Hotstuff";
constexpr const char* GATE = "Gate";
constexpr const char* ASH_LOCK = "AshLock";
constexpr const char* TIME_DORADO = "TimeDorado";
constexpr const char* AL_VAELTHOR_SWAPPED = "AlVaelthorSwapped";
constexpr const char* HOTSTUFF_3 = "NP_Hotstuff3";
constexpr const char* LAVALORD_SCRIPT = "MoveLavalord.MSF";
} // namespace keys

constexpr UINT32 FACT_SWAP_ASKED = 351;
constexpr UINT32 FACT_LAVALORD_MET = 806;
constexpr UINT32 FACT_GATE = 452;
constexpr UINT32 OLD_AL_VAELTHOR = 217;
constexpr UINT32 NEW_AL_VAELTHOR = 555;

bool FireAntSpawn(Trigger*)
{
    CreateMonsterGroupAtNamed(299, 6, keys::FIRE_ANT_SPAWN, DISP_HOSTILE, false);
    return true;
}

// The swap runs once, and not before fact 351 is set: with the fact unset, or the variable
// AlVaelthorSwapped already there, the trigger returns false and changes nothing.
bool SexSpawn(Trigger*)
{
    if (!CheckFact(FACT_SWAP_ASKED) || VariableExists(keys::AL_VAELTHOR_SWAPPED))
        return false;
    // Defined before the exchange begins, so a later firing stops at the test above even if the
    // new monster could not be created.
    DefineTriggerVariable(keys::AL_VAELTHOR_SWAPPED, 1);
    if (MonsterInfoEntry* pOld = FindMonsterOfSpecies(OLD_AL_VAELTHOR))
    {
        // RemoveMonster takes an index and not a monster ID, so the ID is looked up first and
        // BAD_INDEX must be kept away from the removal.
        const UINT32 uiIndex = MonsterIndex(__LINE__, __FILE__, pOld->uiMonsterID, false);
        if (uiIndex != UINT32(BAD_INDEX))
            RemoveMonster(uiIndex, true);
    }
    // A monster of species 555 that is already present is kept, so the swap does not add a second
    // one.
    if (FindMonsterOfSpecies(NEW_AL_VAELTHOR) == nullptr)
        CreateMonsterGroupAtNamed(NEW_AL_VAELTHOR, 1, keys::SEX_SPAWN, DISP_NEUTRAL, true);
    return true;
}

bool Hotstuff(Trigger*)
{
    if (CheckFact(FACT_LAVALORD_MET))
        return true;
    MonsterInfoEntry* pLord =
        FirstGroupMember(CreateMonsterGroupAtNamed(373, 1, keys::HOTSTUFF, DISP_NEUTRAL, true));
    // The lock comes last and needs a monster, its 3D object and a script that MonsterSetScript
    // accepted; if one is missing, the player keeps control.
    if (pLord != nullptr && pLord->p3D != nullptr &&
        GetObjectServices().MonsterSetScript(pLord->p3D, keys::LAVALORD_SCRIPT))
        GetConversationServices().LockPlayerInput();
    return true;
}

bool Gate(Trigger*)
{
    SetFact(FACT_GATE, 1);
    return true;
}

bool AshLock(Trigger*)
{
    CreateMonsterGroupAtNamed(546, 1, keys::HOTSTUFF_3, DISP_HOSTILE, true);
    return true;
}

bool TimeDorado(Trigger*)
{
    // Null starts the walk and the last group passed back in carries it on; with no group for 252
    // nothing is born.
    for (MonsterGroupEntry* pGroup = NextGroup(252, nullptr); pGroup != nullptr;
         pGroup = NextGroup(252, pGroup))
        GroupBirth(pGroup);
    return true;
}

constexpr LevelBinding BINDINGS[] = {
    {keys::FIRE_ANT_SPAWN, FireAntSpawn}, {keys::SEX_SPAWN, SexSpawn},
    {keys::HOTSTUFF, Hotstuff},           {keys::GATE, Gate},
    {keys::ASH_LOCK, AshLock},            {keys::TIME_DORADO, TimeDorado},
};
} // namespace

void BindRift1()
{
    BindTriggers(BINDINGS);
}
