/*
 * Holds the conversations of two characters as data and turns them into the demo's script files.
 * Small helpers build the words, keyword actions and nodes; each script function assembles its
 * node list once, and the file builder passes both scripts to BuildNPCScriptFile. The action
 * numbers below end up in those files, so they have to agree with whatever reads them.
 */
#include "demo/DemoScripts.h"

#include "npc/NPCScriptWriter.h"

namespace
{
// Action types of the scripts.
constexpr UINT8 KEYWORD = 4;
constexpr UINT8 QUESTION = 5;
constexpr UINT8 ANSWER = 6;
constexpr UINT8 SET_FACT = 7;
constexpr UINT8 END_TALK = 8;
constexpr UINT8 GIVE_ITEM = 9;
constexpr UINT8 LEARN_TOPIC = 27;
// An answer's selector: it answers the words among its parameters.
constexpr INT32 ANSWERS_ITS_WORDS = 3;

// The word must not be null, since std::string is built straight from the pointer.
NPCScriptSourceParam Word(const char* zWord)
{
    return {.iValue = 0, .Text = std::string(zWord)};
}

NPCScriptSourceAction Keywords(std::vector<NPCScriptSourceParam> words)
{
    return {.ubType = KEYWORD, .a = 0, .b = 0, .c = 0, .Params = std::move(words)};
}

NPCScriptSourceNode Node(std::vector<std::u16string> lines,
                         std::vector<NPCScriptSourceAction> actions)
{
    NPCScriptSourceNode node;
    node.Lines = std::move(lines);
    node.Actions = std::move(actions);
    return node;
}
} // namespace

const NPCScriptSource& DemoTobinScript()
{
    // Built by the lambda on the first call and kept until the program ends, so the returned
    // reference stays valid and later calls give the same object.
    static const NPCScriptSource script = []
    {
        NPCScriptSource s;
        s.Title = "Old Tobin";
        // The answers point at nodes through the DEMO_TOBIN_NODE constants, so inserting or
        // reordering nodes means checking those too. Words tie nodes together by spelling: the
        // second node's LEARN_TOPIC gives "crypt", which is a keyword of the third, and that
        // node's question offers "yes" and "no", each repeated in one ANSWER.
        s.Nodes = {
            Node({u"Well met, travellers. Old Tobin hears all the rumours of the road."}, {}),
            Node({u"They say a liche walks the crypt on the Thornmere road.",
                  u"Nobody who went in has come back out."},
                 {Keywords({Word("rumours"), Word("rumors"), Word("news")}),
                  {.ubType = LEARN_TOPIC, .a = 0, .b = 0, .c = 0, .Params = {Word("crypt")}}}),
            Node({u"The crypt? Will you go there yourselves?"},
                 {Keywords({Word("crypt"), Word("liche")}),
                  {.ubType = QUESTION, .a = 0, .b = 0, .c = 0, .Params = {Word("yes"), Word("no")}},
                  {.ubType = ANSWER,
                   .a = DEMO_TOBIN_NODE_YES,
                   .b = 0,
                   .c = ANSWERS_ITS_WORDS,
                   .Params = {Word("yes")}},
                  {.ubType = ANSWER,
                   .a = DEMO_TOBIN_NODE_NO,
                   .b = 0,
                   .c = ANSWERS_ITS_WORDS,
                   .Params = {Word("no")}}}),
            Node(
                {u"Brave souls. Take a torch, and the gods go with you."},
                {{.ubType = SET_FACT, .a = DEMO_TOBIN_PROMISE_FACT, .b = 1, .c = 0, .Params = {}},
                 {.ubType = GIVE_ITEM, .a = DEMO_TOBIN_GIFT_ITEM, .b = 0, .c = 0, .Params = {}}}),
            Node({u"Wise, perhaps. The living should leave the dead alone."}, {}),
            Node({u"Farewell, then."},
                 {Keywords({Word("bye"), Word("farewell")}),
                  {.ubType = END_TALK, .a = 0, .b = 0, .c = 0, .Params = {}}}),
        };
        return s;
    }();
    return script;
}

const NPCScriptSource& DemoWardenScript()
{
    static const NPCScriptSource script = []
    {
        NPCScriptSource s;
        s.Title = "Ysolde the Warden";
        // A single node without keywords or a question: its two actions set both ending facts to
        // 1.
        s.Nodes = {
            Node({u"So you have come to the end of the road, travellers.",
                  u"Rest now. Your tale is told."},
                 {{.ubType = SET_FACT, .a = DEMO_STARS_ENDING_FACT, .b = 1, .c = 0, .Params = {}},
                  {.ubType = SET_FACT, .a = DEMO_ENDING_FACT, .b = 1, .c = 0, .Params = {}}}),
        };
        return s;
    }();
    return script;
}

// Calling the script functions here builds either script that has not been used yet.
std::vector<DemoFile> BuildDemoScriptFiles()
{
    return {{DEMO_TOBIN_SCRIPT_PATH, BuildNPCScriptFile(DemoTobinScript())},
            {DEMO_WARDEN_SCRIPT_PATH, BuildNPCScriptFile(DemoWardenScript())}};
}
