/*
 * Turns a binary conversation script into an NPCScript tree and binds it to an NPC's table node.
 * LoadNPCScript builds the name from a prefix and the NPC's script name, frees the old script and
 * calls ReadNPCScriptFile, which reads the header, then each node with its lines, actions and
 * parameters. The readers share one file position, so fields must be consumed in the order they
 * are stored. A false from any of them travels up and discards the whole script: the result is a
 * complete tree or null.
 */
#include "npc/NPCScript.h"

#include <cstdio>
#include <cstring>

#include "game/NPCManager.h"
#include "npc/NPCScripting.h"
#include "objects/MonsterScript.h"
#include "platform/DebugOutput.h"
#include "platform/LittleEndian.h"

namespace
{
// While set, an NPC in the party gets the prefix it would have outside it. This changes the names
// built from now on, not the scripts already loaded.
bool s_fForceNPCScriptName = false;

constexpr const char* RECRUITED_PREFIX = "RPC_";
constexpr const char* VOICED_PREFIX = "VOC_";
constexpr const char* PLAIN_PREFIX = "NPC_";
constexpr const char* MONSTER_SCRIPT_FORMAT = "%s.msf";

// Reads exactly uiCount bytes; a short read is a failure.
bool ReadExactly(FileHandle file, void* pBuffer, UINT32 uiCount)
{
    // Empty lines and texts ask for no bytes. They succeed here without a call to FileRead, as the
    // buffer of an empty vector may be null.
    if (uiCount == 0)
        return true;
    UINT32 uiRead = 0;
    return FileRead(file, pBuffer, uiCount, &uiRead) && uiRead == uiCount;
}

bool ReadU16(FileHandle file, UINT16* pusValue)
{
    UINT8 ubBytes[2];
    if (!ReadExactly(file, ubBytes, sizeof(ubBytes)))
        return false;
    *pusValue = GetLE16(ubBytes);
    return true;
}

// The bytes a file has left: a count from the file is checked against it
// before anything is sized from it.
UINT32 BytesLeft(FileHandle file)
{
    const INT32 iPos = FileGetPos(file);
    const UINT32 uiSize = FileGetSize(file);
    // A negative position or one past the end counts as nothing left, so the unsigned subtraction
    // cannot wrap: size 100 at position 90 gives 10, at 120 gives 0.
    return iPos < 0 || static_cast<UINT32>(iPos) > uiSize ? 0 : uiSize - static_cast<UINT32>(iPos);
}

// An 8-bit text of a stored length (u16 then the bytes).
bool ReadNarrowText(FileHandle file, std::unique_ptr<char[]>* pText)
{
    UINT16 usLength = 0;
    if (!ReadU16(file, &usLength) || usLength > BytesLeft(file))
        return false;
    // One byte more than stored, for the terminator the file does not hold. A stored length of 0
    // gives an empty text, not null.
    auto text = std::make_unique<char[]>(usLength + 1u);
    if (!ReadExactly(file, text.get(), usLength))
        return false;
    text[usLength] = '\0';
    *pText = std::move(text);
    return true;
}

// One line: u16 count of UTF-16 units, then the units, kept as 8-bit text.
bool ReadLine(FileHandle file, std::string* pLine)
{
    UINT16 usUnits = 0;
    if (!ReadU16(file, &usUnits))
        return false;
    if (usUnits > NSF_MAX_LINE_UNITS)
    {
        DEBUG_MSG(FormatString("NPC script line of %u units refused (at most %u)",
                               static_cast<unsigned>(usUnits), NSF_MAX_LINE_UNITS));
        return false;
    }
    std::vector<UINT8> bytes(usUnits * 2u);
    if (!ReadExactly(file, bytes.data(), static_cast<UINT32>(bytes.size())))
        return false;
    pLine->clear();
    pLine->reserve(usUnits);
    for (UINT32 i = 0; i < usUnits; ++i)
    {
        const UINT16 usUnit = GetLE16(&bytes[i * 2]);
        // One unit gives one character, so the line keeps its stored length: 0x00E9 stays as byte
        // 0xE9, 0x2019 becomes '?'.
        pLine->push_back(usUnit < 256 ? static_cast<char>(usUnit) : NSF_UNMAPPED_CHARACTER);
    }
    return true;
}

bool ReadParam(FileHandle file, NPCScriptActionRecord* pRecord)
{
    UINT8 ubBytes[NSF_PARAM_RECORD_SIZE];
    if (!ReadExactly(file, ubBytes, sizeof(ubBytes)))
        return false;
    NPCScriptParam param{static_cast<INT32>(GetLE32(ubBytes)), nullptr};
    std::unique_ptr<char[]> text;
    if (GetLE32(ubBytes + 4) != 0 && !ReadNarrowText(file, &text))
        return false;
    // Taken before the move below and still valid after it, since moving a unique_ptr hands over
    // the heap block without relocating it. Null texts are pushed too, which keeps Texts and
    // Params in step by index.
    param.zText = text.get();
    pRecord->Texts.push_back(std::move(text));
    pRecord->Params.push_back(param);
    return true;
}

bool ReadAction(FileHandle file, NPCScriptActionRecord* pRecord)
{
    UINT8 ubBytes[NSF_ACTION_RECORD_SIZE];
    if (!ReadExactly(file, ubBytes, sizeof(ubBytes)))
        return false;
    ScriptAction& action = pRecord->Action;
    action.ubType = ubBytes[0];
    action.iValue = static_cast<INT32>(GetLE32(ubBytes + 1));
    action.iB = static_cast<INT32>(GetLE32(ubBytes + 5));
    action.iC = static_cast<INT32>(GetLE32(ubBytes + 9));
    const UINT8 ubParams = ubBytes[13];
    // Checked before the reserve: 3 parameters need at least 24 bytes, and their texts come on top
    // of that.
    if (ubParams * NSF_PARAM_RECORD_SIZE > BytesLeft(file))
        return false;
    pRecord->Params.reserve(ubParams);
    for (UINT32 i = 0; i < ubParams; ++i)
        if (!ReadParam(file, pRecord))
            return false;
    action.ubParamCount = ubParams;
    // Set only after the last push_back, when the list has stopped growing and its storage stays
    // put. The presence mark at byte 14 of the record is not read; the count alone decides.
    action.pParams = pRecord->Params.empty() ? nullptr : pRecord->Params.data();
    // An unknown type is reported but not refused: an action of type 35 stays in the list and the
    // script still loads.
    if (action.ubType > NSF_LAST_ACTION_TYPE)
        DEBUG_MSG(FormatString("NPC script action of type %u does nothing",
                               static_cast<unsigned>(action.ubType)));
    return true;
}

const char* PrefixOf(const NPCNode* pNode)
{
    // Party membership is tested first, so a recruited NPC gets "RPC_" even if its data also asks
    // for "VOC_". With the force flag on, it falls through to the tests below.
    if (pNode->fInParty != 0 && !s_fForceNPCScriptName)
        return RECRUITED_PREFIX;
    if (pNode->pNPCData != nullptr && pNode->pNPCData->fTalkWithoutMonster != 0)
        return VOICED_PREFIX;
    return PLAIN_PREFIX;
}
} // namespace

bool NPCScriptNode::HasActionOfType(UINT8 ubType) const
{
    for (const NPCScriptActionRecord& record : Actions)
        if (record.Action.ubType == ubType)
            return true;
    return false;
}

const char* ParamText(const ScriptAction& action, UINT32 uiParam)
{
    // An index past the list gives null just as a parameter without text does, so callers need
    // only one test.
    if (action.pParams == nullptr || uiParam >= action.ubParamCount)
        return nullptr;
    return action.pParams[uiParam].zText;
}

bool ReadNPCScriptNode(FileHandle file, NPCScriptNode* pNode)
{
    UINT8 ubRecord[NSF_NODE_RECORD_SIZE];
    if (!ReadExactly(file, ubRecord, sizeof(ubRecord)))
        return false;
    pNode->ubLineCount = 0;
    pNode->fTextOnly = ubRecord[11];
    // The mark, not the count in byte 0 of the record, decides whether a line block follows. The
    // block opens with its own count byte, and that is the one used.
    if (GetLE32(ubRecord + 1) != 0)
    {
        if (!ReadExactly(file, &pNode->ubLineCount, 1))
            return false;
        // Needs no check against the bytes left, because a one-byte count allows at most 255
        // lines.
        pNode->Lines.resize(pNode->ubLineCount);
        for (std::string& line : pNode->Lines)
            if (!ReadLine(file, &line))
                return false;
    }
    const UINT16 usActions = GetLE16(ubRecord + 9);
    if (usActions * NSF_ACTION_RECORD_SIZE > BytesLeft(file))
        return false;
    // Sized once before reading, so the records are filled in place and do not move while their
    // parameter lists are set up.
    pNode->Actions.resize(usActions);
    for (NPCScriptActionRecord& record : pNode->Actions)
        if (!ReadAction(file, &record))
            return false;
    return true;
}

NPCScript* ReadNPCScriptFile(const char* zPath)
{
    const FileHandle file = FileOpen(zPath, FILE_ACCESS_READ | FILE_OPEN_EXISTING, false);
    if (file == 0)
        return nullptr;
    auto pScript = std::make_unique<NPCScript>();
    bool fOk = false;
    // Runs once; each break leads to the single FileClose below with fOk still false.
    do
    {
        UINT8 ubHeader[NSF_HEADER_SIZE];
        if (!ReadExactly(file, ubHeader, sizeof(ubHeader)))
            break;
        pScript->usNodeCount = GetLE16(ubHeader + 4);
        if (GetLE32(ubHeader + 6) != 0)
        {
            std::unique_ptr<char[]> title;
            if (!ReadNarrowText(file, &title))
                break;
            // A title that is stored but empty counts as no title.
            pScript->fHasTitle = title[0] != '\0';
            pScript->Title = title.get();
        }
        // Every node takes at least its record: a count the file cannot
        // hold is refused before anything is sized from it.
        if (pScript->usNodeCount * NSF_NODE_RECORD_SIZE > BytesLeft(file))
        {
            DEBUG_MSG(FormatString("NPC script %s: %u nodes do not fit in the file", zPath,
                                   static_cast<unsigned>(pScript->usNodeCount)));
            break;
        }
        pScript->Nodes.resize(pScript->usNodeCount);
        fOk = true;
        // Stops at the first bad node: the nodes have no stored offsets, so the start of the next
        // one would be unknown.
        for (UINT32 i = 0; fOk && i < pScript->usNodeCount; ++i)
        {
            fOk = ReadNPCScriptNode(file, &pScript->Nodes[i]);
            if (!fOk)
                DEBUG_MSG(FormatString("NPC script %s: node %u is damaged or cut short", zPath,
                                       static_cast<unsigned>(i)));
        }
    } while (false);
    FileClose(file);
    if (!fOk)
    {
        DEBUG_MSG(FormatString("NPC script %s refused", zPath));
        return nullptr;
    }
    // Ownership passes to the caller, who gives the script back through FreeNPCScript.
    return pScript.release();
}

void FreeNPCScript(NPCScript* pScript)
{
    if (pScript == nullptr)
        return;
    // Queued actions and the conversation must not point into it afterwards.
    ForgetNPCScript(pScript);
    delete pScript;
}

void FormatNPCScriptName(const NPCNode* pNode, char* zBuffer, UINT32 uiCapacity)
{
    if (zBuffer == nullptr || uiCapacity == 0)
        return;
    if (pNode == nullptr)
    {
        zBuffer[0] = '\0';
        return;
    }
    std::snprintf(zBuffer, uiCapacity, "%s%s", PrefixOf(pNode), NPCScriptName(pNode));
}

std::string NPCPrefixedScriptName(const NPCNode* pNode)
{
    if (pNode == nullptr)
        return {};
    return std::string(PrefixOf(pNode)) + NPCScriptName(pNode);
}

void SetForceNPCScriptName(bool fOn)
{
    s_fForceNPCScriptName = fOn;
}

bool IsForceNPCScriptName()
{
    return s_fForceNPCScriptName;
}

bool LoadNPCScript(NPCNode* pNode)
{
    if (pNode == nullptr)
        return false;
    const std::string name = NPCPrefixedScriptName(pNode);
    char zPath[FILE_FIND_NAME_SIZE];
    std::snprintf(zPath, sizeof(zPath), NPC_SCRIPT_PATH_FORMAT, name.c_str());
    // A node bound again reads its script again: the old one goes first.
    FreeNPCScript(pNode->pScript);
    // On failure the node is left with null, not with the freed script.
    pNode->pScript = ReadNPCScriptFile(zPath);
    if (pNode->pScript == nullptr)
        return false;
    // The monster gets the same prefixed name, so "NPC_X.nsf" goes with "NPC_X.msf". It is reached
    // only when the conversation script was read.
    if (Monster* pMonster = NPCNodeMonster3D(pNode))
    {
        char zMonsterScript[FILE_FIND_NAME_SIZE];
        std::snprintf(zMonsterScript, sizeof(zMonsterScript), MONSTER_SCRIPT_FORMAT, name.c_str());
        MonsterSetScript(pMonster, zMonsterScript, true);
    }
    return true;
}
