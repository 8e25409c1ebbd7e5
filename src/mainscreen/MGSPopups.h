#pragma once
// The pop-ups beside a portrait: vital statistics, conditions, enchantments
// and the two lists together. MGSRedrawPopup (MGSParts.h) draws the open one
// again by its kind.

#include "platform/Types.h"

inline constexpr INT32 POPUP_KIND_CONDITIONS = 0;
inline constexpr INT32 POPUP_KIND_ENCHANTMENTS = 1;
inline constexpr INT32 POPUP_KIND_VITALS = 2;
inline constexpr INT32 POPUP_KIND_STATUS = 3;

// Closes the current overlay and draws the frame of a pop-up of iRows rows
// and a content width beside the slot's portrait, titled with its name.
void MGSOpenPopup(INT32 iSlot, INT32 iRows, INT32 iWidth);
void MGSShowVitalsPopup(INT32 iSlot);
void MGSShowConditionPopup(INT32 iSlot);
void MGSShowEnchantmentPopup(INT32 iSlot);
void MGSShowStatusPopup(INT32 iSlot);
