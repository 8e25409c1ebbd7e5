#pragma once
// Monster scripts (.msf): small scenes a creature acts out (walk, face,
// play a cycle, talk, fire a trigger, wait) and the standing orders it then
// settles into (guard, patrol, face a direction, look about). The monster's
// update runs MonScriptParse once a frame.

#include <string>
#include <vector>

#include "platform/Types.h"
#include "world/Vector3.h"

class Monster;
class dvScript;
class dvSound3D;
struct GameTimer;
class Trigger;

inline constexpr const char* MONSTER_SCRIPT_FOLDER = "Data\\Monsters\\Scripts\\";
inline constexpr INT32 SCRIPT_LINES_PER_FRAME = 51;
inline constexpr INT32 SCRIPT_NO_WAIT = -1;
inline constexpr size_t SCRIPT_SAVED_NAME_SIZE = 64;

// Order kinds.
inline constexpr UINT8 ORDER_GUARD = 0;
inline constexpr UINT8 ORDER_PATROL = 1;
inline constexpr UINT8 ORDER_POINT_PATROL = 2;
inline constexpr UINT8 ORDER_RANDOM_POINT_PATROL = 3;
inline constexpr UINT8 ORDER_FACE = 4;

// The keyword table; a command's number is its index.
enum MonScriptCommand : INT32
{
    MSC_GOTO,
    MSC_WALKTO,
    MSC_FACE,
    MSC_SAY,
    MSC_CYCLE,
    MSC_SHOOT,
    MSC_GIVE,
    MSC_TELEPORT,
    MSC_CAST,
    MSC_DIE,
    MSC_END,
    MSC_IF,
    MSC_ELSE,
    MSC_ENDIF,
    MSC_NPCINTERACTION,
    MSC_DISPOSITION,
    MSC_DISAPPEAR,
    MSC_LOOKHERE,
    MSC_NPCNUMBER,
    MSC_FOLLOW,
    MSC_PATROL,
    MSC_STOPPATROL,
    MSC_TRIGGER,
    MSC_DELAY,
    MSC_BEGINORDERS,
    MSC_ENDORDERS,
    MSC_GUARD,
    MSC_POINTPATROL,
    MSC_RANDOMPOINTPATROL,
    MSC_DEAF,
    MSC_DOACTION,
    MSC_EAST,
    MSC_NORTHEAST,
    MSC_NORTH,
    MSC_NORTHWEST,
    MSC_WEST,
    MSC_SOUTHWEST,
    MSC_SOUTH,
    MSC_SOUTHEAST,
    MSC_TURNTOFACEPARTY,
    MSC_LOOKABOUT,
    MSC_PLAY,
    MSC_FADEOUT,
    MSC_STAYHOME,
    MSC_COUNT
};
static_assert(MSC_COUNT == 44, "the keyword table has 44 entries");

// The keyword of a command number; null outside the table.
const char* MonScriptKeyword(INT32 iCommand);
// The command number of a word (any case), -1 when it is no keyword.
INT32 MonScriptLookup(const char* zWord);

// The script state a monster carries.
struct MonsterScriptState
{
    MonsterScriptState() = default;
    MonsterScriptState(const MonsterScriptState&) = delete;
    MonsterScriptState& operator=(const MonsterScriptState&) = delete;
    ~MonsterScriptState();

    dvScript* pNode = nullptr; // holds a reference
    std::string strName;       // the script file name as attached
    INT32 iLine = 0;
    INT32 iWait = SCRIPT_NO_WAIT;
    std::vector<UINT8> conditions; // element 0 is the innermost IF
    GameTimer* pDelayTimer = nullptr;
    Trigger* pAwaitedTrigger = nullptr;
    Vector3 vHome{0, 0, 0};
    UINT8 fInOrders = 0;
    UINT8 fOrdersDone = 0;
    UINT8 ubOrderKind = ORDER_GUARD;
    UINT8 fDeaf = 0;
    UINT8 fFaceParty = 0;
    UINT8 fStayHome = 0;
    float flPatrolMin = 0.0f;
    float flPatrolMax = 0.0f;
    std::vector<Vector3> orderPoints;
    Vector3 vFacing{0, 0, 0};
    INT32 iLookAboutFrequency = 0;
    INT32 iLookAboutDuration = 0;
    dvSound3D* pSound = nullptr;
    UINT8 fRestored = 0;  // restored from a saved game, not yet run
    INT8 iOrderPoint = 0; // the order point the monster AI walks to
};

// Attaches the script (shared with every monster that runs the same file);
// false when the file cannot be loaded, and the monster then has none.
bool MonsterSetScript(Monster* pMonster, const char* zName, bool fRestart);
// Releases the script, its wait and its playing sound.
void MonsterClearScript(Monster* pMonster);

void MonScriptParse(Monster* pMonster);
bool MonScriptEvalCondition(Monster* pMonster, const char* zCondition);
bool MonScriptWaitDone(Monster* pMonster);
bool MonScriptJumpToLabel(Monster* pMonster, const char* zLabel);

// The saved form: a byte 1, the name (64 bytes, NUL-padded), the wait
// state, the current line and the condition count (s32 each, little-endian)
// and the condition bytes. Empty for a monster without a script.
std::vector<UINT8> MonScriptSaveState(const Monster* pMonster);
// Attaches the named script again and takes the saved values; false for a
// record that is short, carries a count its bytes do not back, or names a
// script that cannot be loaded.
bool MonScriptRestoreState(Monster* pMonster, const UINT8* pBytes, size_t uiSize);
// The saved orders: in-orders, orders-done, order kind and deaf bytes, the
// patrol radii (two floats), the face-party byte, the counted order points
// (three floats each), the facing vector and the stay-home and order-point
// bytes, little-endian.
std::vector<UINT8> MonScriptSaveOrders(const Monster* pMonster);
// False for a block that is short or whose point count its bytes do not back.
bool MonScriptRestoreOrders(Monster* pMonster, const UINT8* pBytes, size_t uiSize);
