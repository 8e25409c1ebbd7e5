#pragma once
// The automap's icons: the party marker, the monsters the party knows of,
// the world items it can see and the notes' markers, drawn from their
// pictures into the frame buffer over the map at the size the view's span
// gives them.

#include "platform/Types.h"

enum AutomapIconKind : INT32
{
    AUTOMAP_ICON_PARTY,
    AUTOMAP_ICON_FRIENDLY,
    AUTOMAP_ICON_NEUTRAL,
    AUTOMAP_ICON_HOSTILE,
    AUTOMAP_ICON_TEXT,
    AUTOMAP_ICON_KINDS
};

// The party spell effect that shows every monster and item on the map.
inline constexpr INT32 AUTOMAP_DETECTION_EFFECT = 64;

// Loads each icon picture once; a picture that cannot be read leaves its
// icon unmade (its markers are drawn as plain squares).
void AutomapLoadIcons();
// Frees the icon pictures and the item pictures made for the map.
void AutomapFreeIcons();
bool AutomapIconLoaded(AutomapIconKind kind);
// The icons' base scale for a view that spans v world units.
float AutomapIconScale(float flViewSpan);
// The icon kind of a monster record's attitude byte; false for a value
// that has no icon.
bool AutomapMonsterIconKind(UINT8 ubAttitude, AutomapIconKind* pKind);
// Draws an icon centred at the pixel, cut to the view; its drawn box in
// *pBox (left, top, right, bottom, exclusive) when asked.
void AutomapDrawIcon(AutomapIconKind kind, INT32 x, INT32 y, float flScale, INT32* pBox = nullptr);
// Draws the icon of a world item (its cursor picture centred in a 64 x 64
// square) centred at the pixel.
void AutomapDrawItemIcon(INT32 iItemNo, INT32 x, INT32 y, float flScale);
