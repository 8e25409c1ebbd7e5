#pragma once
// Writes conversation scripts in the game's file form, from a readable
// description: the demo data generator, the tests and the fuzz seeds use it.

#include <optional>
#include <string>
#include <vector>

#include "platform/Types.h"

struct NPCScriptSourceParam
{
    INT32 iValue = 0;
    std::optional<std::string> Text;
};

struct NPCScriptSourceAction
{
    UINT8 ubType = 0;
    INT32 a = 0;
    INT32 b = 0;
    INT32 c = 0;
    std::vector<NPCScriptSourceParam> Params;
};

struct NPCScriptSourceNode
{
    std::vector<std::u16string> Lines;
    // A node without a line block (no lines at all).
    bool fNoLineBlock = false;
    bool fTextOnly = false;
    std::vector<NPCScriptSourceAction> Actions;
};

struct NPCScriptSource
{
    std::optional<std::string> Title;
    std::vector<NPCScriptSourceNode> Nodes;
};

std::vector<UINT8> BuildNPCScriptFile(const NPCScriptSource& script);
