#pragma once
// Conversation scripts (.nsf): numbered nodes, each with lines of speech and
// a list of actions. The game only reads them; the NPC's table node owns the
// loaded script.

#include <memory>
#include <string>
#include <vector>

#include "platform/FileManager.h"
#include "platform/Types.h"
#include "services/ConversationServices.h"

struct NPCNode;

inline constexpr UINT32 NSF_HEADER_SIZE = 14;
inline constexpr UINT32 NSF_NODE_RECORD_SIZE = 12;
inline constexpr UINT32 NSF_ACTION_RECORD_SIZE = 18;
inline constexpr UINT32 NSF_PARAM_RECORD_SIZE = 8;
inline constexpr UINT32 NSF_MAX_LINE_UNITS = 1999;
// The highest action type the runner gives a meaning to.
inline constexpr UINT8 NSF_LAST_ACTION_TYPE = 34;
// Stands for a code unit that has no 8-bit form.
inline constexpr char NSF_UNMAPPED_CHARACTER = '?';

inline constexpr const char* NPC_SCRIPT_PATH_FORMAT = "Data\\NPC Scripts\\%s.nsf";

// A script action as the runner reads it: the record the dialogs take (type,
// first value, parameters) with its second and third values.
struct ScriptAction : NPCScriptAction
{
    INT32 iB = 0;
    INT32 iC = 0;
};

// One action with the storage its parameter list points into.
struct NPCScriptActionRecord
{
    ScriptAction Action{};
    std::vector<NPCScriptParam> Params;
    // The parameter texts (null: none); the heap blocks stay put when the
    // records move.
    std::vector<std::unique_ptr<char[]>> Texts;
};

struct NPCScriptNode
{
    UINT8 ubLineCount = 0;
    std::vector<std::string> Lines;
    UINT8 fTextOnly = 0;
    std::vector<NPCScriptActionRecord> Actions;

    UINT32 ActionCount() const { return static_cast<UINT32>(Actions.size()); }
    const ScriptAction& ActionAt(UINT32 i) const { return Actions[i].Action; }
    bool HasActionOfType(UINT8 ubType) const;
};

struct NPCScript
{
    UINT16 usNodeCount = 0;
    bool fHasTitle = false;
    std::string Title;
    std::vector<NPCScriptNode> Nodes;

    const NPCScriptNode* Node(INT32 iNode) const
    {
        return iNode >= 0 && iNode < static_cast<INT32>(Nodes.size())
                   ? &Nodes[static_cast<size_t>(iNode)]
                   : nullptr;
    }
};

// The text of a parameter, or null when it has none.
const char* ParamText(const ScriptAction& action, UINT32 uiParam);

// The file is read whole; null on any failure (the reason goes to the debug
// output), with nothing left allocated.
NPCScript* ReadNPCScriptFile(const char* zPath);
bool ReadNPCScriptNode(FileHandle file, NPCScriptNode* pNode);
void FreeNPCScript(NPCScript* pScript);
// Reads the node's script (or none) into pNode->pScript; true when read.
bool LoadNPCScript(NPCNode* pNode);

// The prefixed script name ("RPC_", "VOC_" or "NPC_" and the NPC's name).
void FormatNPCScriptName(const NPCNode* pNode, char* zBuffer, UINT32 uiCapacity);
std::string NPCPrefixedScriptName(const NPCNode* pNode);
void SetForceNPCScriptName(bool fOn);
bool IsForceNPCScriptName();
