/*
 * Serialises a script description into the bytes that ReadNPCScriptFile accepts.
 * BuildNPCScriptFile puts the header and title, then each node through PutNode, which calls
 * PutAction for its actions. The helpers only append to one vector, so the order of the calls is
 * the file layout and must match the reader field by field.
 */
#include "npc/NPCScriptWriter.h"

#include "npc/NPCScript.h"

namespace
{
void PutU8(std::vector<UINT8>& out, UINT8 ubValue)
{
    out.push_back(ubValue);
}

void PutU16(std::vector<UINT8>& out, UINT16 usValue)
{
    // Low byte first, whatever the host's byte order: 0x1234 is stored as 34 12.
    out.push_back(static_cast<UINT8>(usValue));
    out.push_back(static_cast<UINT8>(usValue >> 8));
}

void PutU32(std::vector<UINT8>& out, UINT32 uiValue)
{
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<UINT8>(uiValue >> (8 * i)));
}

void PutNarrow(std::vector<UINT8>& out, const std::string& text)
{
    // The length leaves out a terminator, which the reader adds itself. It must fit 16 bits.
    PutU16(out, static_cast<UINT16>(text.size()));
    out.insert(out.end(), text.begin(), text.end());
}

// The stored form of a pointer field: nonzero says that its data follows.
constexpr UINT32 PRESENT = 1;

void PutAction(std::vector<UINT8>& out, const NPCScriptSourceAction& action)
{
    PutU8(out, action.ubType);
    PutU32(out, static_cast<UINT32>(action.a));
    PutU32(out, static_cast<UINT32>(action.b));
    PutU32(out, static_cast<UINT32>(action.c));
    PutU8(out, static_cast<UINT8>(action.Params.size()));
    PutU32(out, action.Params.empty() ? 0 : PRESENT);
    // A text directly follows its own parameter's 8 bytes, before the next parameter, as ReadParam
    // expects.
    for (const NPCScriptSourceParam& param : action.Params)
    {
        PutU32(out, static_cast<UINT32>(param.iValue));
        PutU32(out, param.Text ? PRESENT : 0);
        if (param.Text)
            PutNarrow(out, *param.Text);
    }
}

void PutNode(std::vector<UINT8>& out, const NPCScriptSourceNode& node)
{
    const bool fLines = !node.fNoLineBlock;
    // The count is stored here and again at the head of the line block; the reader uses the
    // second.
    PutU8(out, static_cast<UINT8>(node.Lines.size()));
    PutU32(out, fLines ? PRESENT : 0);
    PutU32(out, node.Actions.empty() ? 0 : PRESENT);
    PutU16(out, static_cast<UINT16>(node.Actions.size()));
    PutU8(out, node.fTextOnly ? 1 : 0);
    if (fLines)
    {
        PutU8(out, static_cast<UINT8>(node.Lines.size()));
        for (const std::u16string& line : node.Lines)
        {
            PutU16(out, static_cast<UINT16>(line.size()));
            for (char16_t unit : line)
                PutU16(out, static_cast<UINT16>(unit));
        }
    }
    for (const NPCScriptSourceAction& action : node.Actions)
        PutAction(out, action);
}
} // namespace

std::vector<UINT8> BuildNPCScriptFile(const NPCScriptSource& script)
{
    std::vector<UINT8> out;
    // The reader skips these first four bytes.
    PutU32(out, 0);
    PutU16(out, static_cast<UINT16>(script.Nodes.size()));
    PutU32(out, script.Title ? PRESENT : 0);
    PutU32(out, script.Nodes.empty() ? 0 : PRESENT);
    if (script.Title)
        PutNarrow(out, *script.Title);
    for (const NPCScriptSourceNode& node : script.Nodes)
        PutNode(out, node);
    // Ties the header written above, 4 + 2 + 4 + 4 bytes, to the size the reader takes.
    static_assert(NSF_HEADER_SIZE == 14);
    return out;
}
