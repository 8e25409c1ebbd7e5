// Level 36, Orvane's tower: the bomb whose four symbols start its disarming
// talk, and the blocker over its button.

#include "game/NPCManager.h"
#include "game/NPCScriptingFacts.h"
#include "level/Prop.h"
#include "level/scripts/LevelScripts.h"
#include "level/scripts/MasterFunctionList.h"
#include "level/TriggerVariables.h"
#include "render/3dapi.h"
#include "services/ConversationServices.h"
#include "services/ServiceRegistry.h"

namespace
{
// The content keys of the level: trigger, prop and variable names.
namespace keys
{
// Ties four symbol triggers and a button blocker to talks with one NPC. The first symbol used
// starts the bomb talk and defines a variable that keeps the others from starting it again. Using
// the blocker changes its animation state and sets a fact, from which the binding function
// restores that state on the next load.
constexpr const char* TRIANGLE = "Triangle";
constexpr const char* CIRCLE = "Circle";
constexpr const char* SQUARE = "Square";
constexpr const char* STAR = "Star";
constexpr const char* BUTTON_BLOCKER = "ButtonBlocker";
constexpr const char* DEACTIVATING_BOMB = "DeactivatingBomb";
} // namespace keys

constexpr INT32 BOMB_NPC = 70;
constexpr INT32 BOMB_NODE = 0;
constexpr INT32 BLOCKER_NODE = 1;
constexpr UINT32 FACT_BLOCKER_DOWN = 342;

void TalkToBomb(INT32 iNode)
{
    GetConversationServices().RequestNPCInteraction(NPCNodeFromID(BOMB_NPC), nullptr, iNode, 0,
                                                    0);
}

bool BombSymbol(Trigger*)
{
    // Shared by all four symbols: after any one of them has started the talk, the rest return true
    // without another request.
    if (VariableExists(keys::DEACTIVATING_BOMB))
        return true;
    DefineTriggerVariable(keys::DEACTIVATING_BOMB, 1);
    TalkToBomb(BOMB_NODE);
    return true;
}

void SetBlocker(UINT8 ubState)
{
    // A missing blocker prop is skipped, and the talk and the fact still follow.
    if (Prop* pBlocker = FindPropByName(GetWorld(), keys::BUTTON_BLOCKER))
        pBlocker->SetAnimState(ubState);
}

bool ButtonBlocker(Trigger*)
{
    SetBlocker(1);
    TalkToBomb(BLOCKER_NODE);
    SetFact(FACT_BLOCKER_DOWN, 1);
    return true;
}

constexpr LevelBinding BINDINGS[] = {
    {keys::TRIANGLE, BombSymbol}, {keys::CIRCLE, BombSymbol},
    {keys::SQUARE, BombSymbol},   {keys::STAR, BombSymbol},
    {keys::BUTTON_BLOCKER, ButtonBlocker},
};
} // namespace

void BindOrvaneTower()
{
    // Rebuilds the blocker's state from the fact set by ButtonBlocker: 1 once it has been used,
    // otherwise 0.
    SetBlocker(CheckFact(FACT_BLOCKER_DOWN) ? 1 : 0);
    BindTriggers(BINDINGS);
}
