#pragma once
// The rows of small icons above the 3D view that show the active spell
// effects: the party's own at the right end of the roof, and in combat the
// area effects and the wards below it. The strips are rebuilt from the
// effect tables on each redraw of the roof or the view, never patched.

#include "platform/Types.h"

struct InputEvent;
struct ScreenRegion;

bool MGSCreateSpellIconPanels();
void MGSDestroySpellIconPanels();
void MGSRebuildPartySpellIcons();
void MGSRebuildCombatSpellIcons();
void MGSClearCombatSpellIcons();
void MGSInvalidateSpellIcons();
bool MGSPartySpellIconCallback(const InputEvent* pEvent, ScreenRegion* pRegion);
bool MGSAreaSpellIconCallback(const InputEvent* pEvent, ScreenRegion* pRegion);
bool MGSWardSpellIconCallback(const InputEvent* pEvent, ScreenRegion* pRegion);

// The image of a spell's party-side icon, -1 for a spell that has none.
INT32 PartySpellIcon(INT32 iSpell);

// The icons a strip shows now (0 party, 1 area effects, 2 wards), for the
// tests: their count and the screen rectangle and image of icon n.
inline constexpr INT32 SPELL_STRIP_PARTY = 0;
inline constexpr INT32 SPELL_STRIP_AREA = 1;
inline constexpr INT32 SPELL_STRIP_WARDS = 2;
INT32 MGSSpellIconCount(INT32 iStrip);
bool MGSSpellIconRect(INT32 iStrip, INT32 n, INT32* px1, INT32* py1, INT32* px2, INT32* py2,
                      INT32* piImage, UINT32* puiRegion);
