// Fuzzes the conversation script reader and the runner over what it read.
// The input is a .nsf file, read as the NPC table reads its NPC's script;
// then every node is visited three times, the story queue is run for a
// number of frames on a stepping clock, the keyword, item and answer
// lookups are asked, and the script is freed while events may still point
// into it.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "FuzzSupport.h"
#include "game/GameplayInit.h"
#include "game/NPCManager.h"
#include "npc/NPCInteraction.h"
#include "npc/NPCScript.h"
#include "npc/NPCScripting.h"
#include "npc/StoryEvents.h"
#include "platform/Clock.h"
#include "wiring/Wiring.h"

namespace
{
UINT32 s_uiNow = 1000;
constexpr const char* SCRIPT_PATH = "Data\\NPC Scripts\\NPC_Fuzz.nsf";
constexpr UINT32 MAX_NODES_VISITED = 64;
constexpr int VISITS = 3;
constexpr int FRAMES = 40;
constexpr UINT32 FRAME_MS = 250;

void Prepare()
{
    static bool s_fDone = false;
    if (s_fDone)
        return;
    s_fDone = true;
    fuzz::QuietFailures();
    fuzz::GameDirectory();
    SetTimeSource([] { return s_uiNow; });
    WireSubsystems();
}

void Frames()
{
    for (int i = 0; i < FRAMES; ++i)
    {
        s_uiNow += FRAME_MS;
        UpdateConversationFrame();
    }
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t size)
{
    Prepare();
    fuzz::WriteGameFile(SCRIPT_PATH, pData, size);
    NPCDBEntry db{};
    std::strcpy(db.zScriptName, "Fuzz");
    NPCNode node{};
    node.pNPCData = &db;
    node.fBound = 1;
    try
    {
        if (!LoadNPCScript(&node))
            return 0;
        BeginNPCScript(&node, false);
        const UINT32 uiNodes = std::min<UINT32>(node.pScript->usNodeCount, MAX_NODES_VISITED);
        for (UINT32 n = 0; n < uiNodes; ++n)
            for (int v = 0; v < VISITS; ++v)
                RunNPCScriptNode(static_cast<INT32>(n), false);
        QueueScriptEvent(0, true, false, false);
        Frames();
        INT32 iAction = 0;
        INT32 iParam = 0;
        bool fEleven = false;
        FindNPCScriptKeyword(u"rumours", &iAction, &iParam);
        FindNPCScriptItemNode(1, &iAction, &fEleven);
        FindNPCScriptAnswerNode(u"yes");
        RunNodeItemActions(0);
        // Freed with events still queued: they must go with it.
        FreeNPCScript(node.pScript);
        node.pScript = nullptr;
        Frames();
    }
    catch (const fuzz::FatalError&)
    {
    }
    FreeNPCScript(node.pScript);
    ClearNPCScriptState();
    ClearNPCInteractionState();
    return 0;
}
