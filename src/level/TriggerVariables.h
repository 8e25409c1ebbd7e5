#pragma once
// Trigger variables: named integers per level. Triggers test them before
// firing and change them after; props, level scripts and conversations read
// and write them; the saved game carries every one of every level in its
// "TVAR" chunk. Names compare ignoring ASCII case; a variable belongs to the
// level that was current when it was defined, and only the current level's
// variables are found, read and set.

#include <string>

#include "game/Chunk.h"
#include "platform/Types.h"

class Trigger;

inline constexpr size_t TRIGGER_VARIABLE_NAME_SIZE = 128;
inline constexpr UINT32 TVAR_RECORD_SIZE = 136;

struct TriggerVariable
{
    std::string name; // at most 127 characters
    INT32 iLevel = 0;
    INT32 iValue = 0;
};

void DefineTriggerVariable(const char* zName, INT32 iValue);
// Index of the current level's variable of that name, -1 when none.
INT32 FindTriggerVariable(const char* zName);
// A missing variable is the assertion "iVar != BAD_INDEX" (then 0).
INT32 GetTriggerVariable(const char* zName);
void SetTriggerVariable(const char* zName, INT32 iValue);
// By index (FindTriggerVariable's answer); an index outside the table is
// ignored (0).
INT32 GetTriggerVariableAt(INT32 iIndex);
void SetTriggerVariableAt(INT32 iIndex, INT32 iValue);
void ClearTriggerVariables();
UINT32 TriggerVariableCount();
const TriggerVariable* TriggerVariableAt(UINT32 uiIndex);
// One variable "<name><i>" per segment of the trigger's prop.
void DefineSegmentVariables(Trigger* pTrigger);

// The TVAR chunk body.
bool SaveTriggerVariables(CChunkFile* pFile);
bool LoadTriggerVariables(CChunkFile* pFile);

// The developer list's rows, "%-3d %s" with the value and the name.
std::string TriggerVariableListRow(UINT32 uiIndex);
// The developer list box of every variable, the first row selected; the
// caller shows and deletes it. Null when none can be made.
void* CreateTriggerVariableListDialog();
