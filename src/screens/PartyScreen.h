#pragma once
// The party creation screen (row 5 of the screen table): saved characters
// join and leave the party in slots 2 to 7, new ones are created on the spot
// (the character generation screen) or a party is imported; then the
// difficulty, the options and an optional party name, and the new game
// starts.

#include <vector>

#include "game/CharacterRecord.h"
#include "platform/Types.h"

inline constexpr INT32 PARTY_STAGE_ROSTER = 0;
inline constexpr INT32 PARTY_STAGE_IMPORT = 1;
inline constexpr INT32 PARTY_STAGE_OPTIONS = 2;
inline constexpr INT32 PARTY_STAGE_NOTICE = 3;
inline constexpr INT32 PARTY_STAGE_NAME = 4;

// Message kinds.
inline constexpr INT32 PARTY_MESSAGE_NOTICE = 0;
inline constexpr INT32 PARTY_MESSAGE_DELETE = 1;
inline constexpr INT32 PARTY_MESSAGE_NAME_TAKEN = 2;
inline constexpr INT32 PARTY_MESSAGE_FEW_MEMBERS = 3;
inline constexpr INT32 PARTY_MESSAGE_IMPORT = 4;
inline constexpr INT32 PARTY_MESSAGE_LEAVE = 5;

// The screen's region sets belong to the run: Init forgets them.
bool PartyScreenInit();
bool PartyScreenLoad();
void PartyScreenHandle();
bool PartyScreenUnload(bool fFinish);
// True while the import stage is shown.
bool PartyScreenIsImporting();

// Replaces an element of a pointer array; the old one, null (and nothing
// changed) for an index outside the array.
void* PtrArraySetAt(std::vector<void*>* pArray, INT32 iIndex, void* pPointer);

// ---- what the tests look at while the screen runs
bool PartyScreenIsRunning();
INT32 PartyScreenStage();
// The characters of the list, newest file first (party members included).
std::vector<const PCRecord*> PartyScreenList();
const PCRecord* PartyScreenCurrent();
// The open message's kind, -1 without one.
INT32 PartyScreenMessageKind();
bool PartyScreenNextEnabled();
bool PartyScreenNameEntryOpen();
