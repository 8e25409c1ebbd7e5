#pragma once
// The main game screen: slot 7 of the screen table, on which a loaded level
// is played. Its state lives in one record (gpMGSV) from the first Load to
// an Unload that finishes the screen; the mode flags say which panel or
// mode is open.

#include "platform/Types.h"

class CDialog;
class dvModelInstance2D;

inline constexpr INT32 MGS_SLOTS = 8;
inline constexpr INT32 TEXT_BUFFER_COUNT = 4;
inline constexpr INT32 MGS_SCRATCH_CHARS = 120;
inline constexpr INT32 NO_SLOT = -1;

// eMGSOverlay: the transient overlay of the portrait area.
inline constexpr INT32 MGS_OVERLAY_NONE = 0;
inline constexpr INT32 MGS_OVERLAY_SLID_PORTRAIT = 4;
inline constexpr INT32 MGS_OVERLAY_MESSAGE = 5;
inline constexpr INT32 MGS_OVERLAY_POPUP = 6;

// The top of the bottom panel, and the paused banner over the view.
inline constexpr INT32 PANEL_TOP = 358;
inline constexpr INT32 PAUSED_BANNER_LEFT = 177;
inline constexpr INT32 PAUSED_BANNER_TOP = 319;
inline constexpr INT32 PAUSED_BANNER_RIGHT = 463;
inline constexpr INT32 PAUSED_BANNER_BOTTOM = 339;

struct MGSVars
{
    char16_t wszScratch[MGS_SCRATCH_CHARS];
    UINT8 fPopupBoxShown;
    UINT32 uiDirtyBits;
    UINT32 uiDirtyBitsThisFrame;
    UINT32 uiLayout;
    INT32 iViewport;
    INT32 iRegionUnderMouse;
    UINT8 fPortraitSlidOut[MGS_SLOTS];
    INT32 iPortraitSlideOffset[MGS_SLOTS];
    UINT8 fPlayerChoseCharacter;
    UINT8 fShowMessageBox;
    UINT8 fShowFormation;
    UINT8 fShowRadar;
    UINT8 fShowPortraits;
    UINT8 fFollowNewest;
    INT32 iPortraitColumnOffset;
    INT32 iBottomPanelOffset;
    INT32 iHoverName;
    INT32 iHoverConditionJewel;
    INT32 iHoverEnchantmentJewel;
    INT32 iHoverStats;
    INT32 iHoverActionIcon;
    INT32 iHoverWeapon;
    INT32 iHoverWeaponPart;
    INT32 iFormationHover;
    // The message box.
    UINT32 uiTopLine[TEXT_BUFFER_COUNT];
    INT32 iExpiredLine[TEXT_BUFFER_COUNT];
    INT32 iWrapSplit[TEXT_BUFFER_COUNT];
    INT32 iHoverLine[TEXT_BUFFER_COUNT];
    INT32 iSelectedLine[TEXT_BUFFER_COUNT];
    INT32 iUpArrowState;
    INT32 iDownArrowState;
    INT32 iVitalsPopup;
    INT32 iConditionPopup;
    INT32 iEnchantmentPopup;
    INT32 iStatusPopup;
    UINT32 uiPortraitRefreshTime;
    UINT8 fPortraitRefreshPending;
    INT32 iPopupX, iPopupY, iPopupHeight;
    INT32 iPopupRowsY;
    INT32 iPopupTextX, iPopupTextWidth;
    INT32 iPopupWidth;
    INT32 iPopupHighlightRow;
    dvModelInstance2D* pHighlightGraphic;
    UINT32 uiViewRequest;
    UINT32 uiMoveRequest;
    UINT8 fShowLookAngles;
    UINT8 fShowVideoStats;
    UINT32 uiMonsterAITime;
    UINT32 uiItemTime;
    UINT32 uiIdleTime;
    UINT32 uiHoverTipTime;
    INT32 iHoverMonster;
    INT32 iHoverItem;
    UINT8 fCentreLines;
    UINT8 ubEditorByte;
    UINT32 uiStatsTime;
    INT32 iPendingLevel, iPendingLevelEntry;
    INT32 iGroupLines;
    INT32 iGroupListWidth;
    INT32 iHoverGroup;
    UINT8 fHoverTargetValid;
    dvModelInstance2D* pFormationRim;
    dvModelInstance2D* pFormationViewCone;
    dvModelInstance2D* pFormationViewport;
    UINT8 fRetargetCombat;
    UINT32 uiRetargetTime;
    UINT8 fRetarget;
    INT16 iOpenSubmenu;
    INT32 iTextLeft, iTextTop, iTextRight, iTextBottom;
    INT32 iPartyMovementPercent;
    INT32 iPartyMovementPercent2;
    INT32 iTextFont;
    UINT16* pTextPalette;
    INT32 iCandidateAction, iCandidateValue;
    UINT8 fCandidateRepeat;
    UINT32 uiHighlightRequestTime;
    UINT8 fHighlightRequested;
    INT32 iHighlightRequestSlot;
    INT32 iHighlightRequestKind;
    UINT32 uiActionPanelTime;
    INT32 iActionPanelSlot;
    UINT8 fActionPanelShown;
    INT32 iActionPanelClosedSlot;
    UINT8 fActionPanelClosing;
    UINT32 uiRightHoldTime;
    UINT8 fRightHeld;
    UINT8 fFormationRimLit;
    UINT8 fCompassHovered;
    UINT8 fGameOver;
    UINT8 fScreenFade;
    UINT32 uiPortraitHoldTime;
};

extern MGSVars* gpMGSV;
extern CDialog* gpMGSModalDialog;
extern CDialog* gpMGSQueuedDialog;
extern INT32 eMGSOverlay;
extern UINT8 fMouseLook;
extern UINT8 fMouseLookForward;

// The mode flags of the screen that the running game state does not carry
// itself (the others are bytes of gXStatus).
struct MGSModeFlags
{
    UINT8 fNPCTextMode;
    UINT8 fLockPickPending;
    UINT8 fTrapDisarmPending;
    UINT8 fPartyStatsDirty;
    UINT8 fPartyMovePanelOpen;
    UINT8 fWorldPaused;
    UINT8 fViewCaptured;
    // The journal was opened from a conversation, which resumes after it.
    UINT8 fJournalReturn;
    // A chest waits for its lid to open: the screen counts as busy.
    UINT8 fChestPending;
};
extern MGSModeFlags gMGSModes;

// The five entries of the screen table's row 7.
bool MainGameScreenInit();
bool MainGameScreenLoad();
void MainGameScreenHandle();
bool MainGameScreenUnload(bool fFinish);
bool MainGameScreenShutdown();

bool MGSUnloadWorld();
// The screen's record exists and the screen is the current one.
bool MGSIsCurrent();
bool MGSNoSubscreenOpen();
bool MGSSubscreenInPanel();
// The NPC interaction is open and in front of the bottom panel.
bool MGSNPCInteractionInFront();
void MGSSetOverlayState(INT32 iOverlay);
void MGSClosePopup();
void MGSErasePopup();
void MGSCloseSubpanel(bool fKeepPending);

// Freezing the world for a subscreen or dialog, and letting it run again.
void MGSPauseWorld();
void MGSResumeWorld();

// A game was loaded or is about to be: the hovered targets, the requests
// and the views of the message box start over, and everything is redrawn.
void MGSResetForLoadedGame();

// Forgets the screen entirely: the record, the dialogs and the module state
// (the end of a run, and tests).
void MGSResetScreenState();
