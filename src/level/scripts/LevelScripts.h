#pragma once
// The levels that carry script code: each level file binds its callbacks to
// its triggers (and runs its init step) through one entry of this table.

#include <span>

#include "platform/Types.h"

struct LevelScript
{
    INT32 iLevel;
    void (*pfnBind)();
};
std::span<const LevelScript> LevelScriptTable();

// The bindings, one per level file.
void BindBelmora();
void BindAscension();
void BindStellarCircle();
void BindBelmoraThornmere();
void BindOrvaneTower();
void BindMonastery1();
void BindMonastery2();
void BindCamp();
void BindVorrakMainFloor();
void BindVorrakUpperFloor();
void BindMtKorvath1();
void BindMtKorvath2();
void BindMtKorvathOuter();
void BindMtKorvathTop();
void BindRift1();
void BindSeaCaves();
void BindHarrowsBluff1();
void BindHarrowsBluff2();
void BindSwamp();
void BindQuillet1();
void BindQuillet2();

// Lets go of what the level files' tasks hold between frames (countdowns,
// sounds, objects), so that the next init steps start afresh.
void FreeLevelScriptState();
void ForgetHarrowsBluff1State();
void ForgetHarrowsBluff2State();
void ForgetSwampState();

// What the story-event runner asks of the Ascension level (event types 10,
// 11, 12 and 19); false for any other type.
bool RunAscensionStoryEvent(UINT32 uiType, bool* pfResult);
