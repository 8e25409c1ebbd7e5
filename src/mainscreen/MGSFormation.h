#pragma once
// The formation section of the bottom panel (the rim with a badge for each
// member and the view cone) and the formation pop-up, in which the player
// drags members between the fifteen places of a working copy of the party's
// formation and applies it on accept.

#include "game/GameplayInit.h"
#include "platform/Types.h"
#include "ui/Controls.h"

inline constexpr INT32 FORMATION_SPOTS = 15;
inline constexpr INT32 FORMATION_CONTROL_ACCEPT = 0;
inline constexpr INT32 FORMATION_CONTROL_CANCEL = 1;
inline constexpr INT32 FORMATION_CONTROL_RESET = 2;

void MGSOpenFormationPopup();
void MGSCloseFormationPopup();
void MGSDrawFormationPopup(bool fFull);
void MGSRebuildFormationRim();
void MGSRotateViewCone();
void MGSFormationCreateViewport();
void MGSFormationReleaseOverlays();
// The selected character changed: its spot is pressed, the others released.
void MGSFormationPopupSelectionChanged();
// Binds the formation circle, the pop-up's regions and the blockers.
void MGSInstallFormationCallbacks();

// What tests read of the pop-up and the rim.
struct FormationPopupView
{
    bool fOpen = false;
    INT32 aiSpotMember[FORMATION_SPOTS] = {};
    bool afSpotPressed[FORMATION_SPOTS] = {};
    INT32 iSelectedSpot = -1;
    INT32 iDragSpot = -1;
    INT32 iDragMember = -1;
    PartyFormation working{};
    bool fRimBuilt = false;
    bool fConeBuilt = false;
};
FormationPopupView GetFormationPopupView();
// Screen rectangles of a spot and of a control (all zero without a pop-up).
ControlRect FormationSpotScreenRect(INT32 iSpot);
ControlRect FormationControlScreenRect(INT32 iControl);
