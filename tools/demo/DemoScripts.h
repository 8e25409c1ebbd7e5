#pragma once
// The demo's conversation scripts under "Data\NPC Scripts": old Tobin of
// the demo level greets the party, answers two keywords, asks a question
// and takes his leave; the warden of the garden's shrine greets the party
// and ends the game.

#include <vector>

#include "demo/DemoData.h"

struct NPCScriptSource;

// The node numbers and words of Tobin's script that the tests talk with.
inline constexpr const char* DEMO_TOBIN_SCRIPT_PATH = "Data\\NPC Scripts\\NPC_NP_Tobin.nsf";
inline constexpr int DEMO_TOBIN_NODE_RUMOURS = 1;
inline constexpr int DEMO_TOBIN_NODE_CRYPT = 2;
inline constexpr int DEMO_TOBIN_NODE_YES = 3;
inline constexpr int DEMO_TOBIN_NODE_NO = 4;
inline constexpr int DEMO_TOBIN_NODE_FAREWELL = 5;
// The fact Tobin sets when the party promises to go to the crypt, and what
// he hands it then: the brass key (item 8), which opens the hall's locked
// door.
inline constexpr int DEMO_TOBIN_PROMISE_FACT = 50;
inline constexpr int DEMO_TOBIN_GIFT_ITEM = 8;

// The warden: NPC 3 of the demo database. Her greeting chooses the ending
// among the stars and sets the fact whose story event ends the game.
inline constexpr const char* DEMO_WARDEN_SCRIPT_PATH = "Data\\NPC Scripts\\NPC_NP_Warden.nsf";
inline constexpr int DEMO_WARDEN_NPC = 3;
inline constexpr int DEMO_STARS_ENDING_FACT = 537;
inline constexpr int DEMO_ENDING_FACT = 800;

const NPCScriptSource& DemoTobinScript();
const NPCScriptSource& DemoWardenScript();
std::vector<DemoFile> BuildDemoScriptFiles();
