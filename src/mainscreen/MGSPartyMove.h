#pragma once
// The party-movement panel that replaces the middle of the bottom panel
// while a combat move of the party is queued or under way, and the fatigue
// that walking costs each member by the load it carries.

#include "platform/Types.h"

struct InputEvent;
struct ScreenRegion;

inline constexpr UINT32 SET_PARTY_MOVE = 28;
inline constexpr UINT32 REGION_FINISH_MOVE = 200;
inline constexpr UINT32 REGION_CANCEL_MOVE = 201;

bool MGSOpenPartyMovementPanel();
void MGSClosePartyMovementPanel();
void MGSRefreshMovementButtons();
void MGSDisableMovementPanel();
void MGSDrawPartyMovementPanel();
void InvalidateMovementPanel();
void MGSSetFinishMoveEnabled(bool fEnabled);
bool MGSMovementButtonCallback(const InputEvent* pEvent, ScreenRegion* pRegion);

// Turns the distances the party walked (d1) and ran (d2) since the last
// call into fatigue; false when it moved no farther than a rounding error.
bool HandlePartyMovement(float* pflDistance1, float* pflDistance2);
// The fatigue of distances already taken (the combat move takes its own).
void FatiguePartyForDistances(float d1, float d2);

// The fatigue factor of a load category, 0 for a category outside 0 to 4.
float LoadFatigueFactor(UINT32 uiLoadCategory);

// What the panel shows, for the tests: the label's text (null none), the
// bar's left end and the end sprite's frame of image 149.
struct PartyMovePanelView
{
    const char16_t* wzLabel;
    INT32 iBarX;
    INT32 iSpriteFrame;
    bool fFinishShown;
    bool fCancelShown;
};
bool MGSPartyMovePanelView(PartyMovePanelView* pView);
