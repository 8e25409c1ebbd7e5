#pragma once
// The portraits of speaking party members: the speech box beside the
// portrait, the mouth that moves with the voice and shuts in its silent
// stretches, and the face that changes expression and blinks.

#include <string>

#include "npc/gap.h"
#include "platform/Sound.h"
#include "platform/Types.h"

class CQuote;
struct InputEvent;
using RegionEvent = InputEvent;
struct ScreenRegion;

inline constexpr INT32 MOUTH_SHUT = 6;
inline constexpr INT32 MOUTH_OPENING = 7;
inline constexpr INT32 MOUTH_FIXED = 8;
inline constexpr INT32 MOUTH_SHAPES = 4; // speaking shapes 1..4: frames 7..10
inline constexpr UINT32 MOUTH_STEP_MS = 120;

inline constexpr INT32 FACE_NEUTRAL = 1;
inline constexpr INT32 FACE_EYES_SHUT = 2;
inline constexpr INT32 FACE_LAST = 5;

inline constexpr INT32 PORTRAIT_IMAGE = 18;
inline constexpr INT32 PORTRAIT_PARTS = 80;
inline constexpr INT32 PORTRAIT_WIDTH = 89;
inline constexpr INT32 PORTRAIT_HEIGHT = 71;
inline constexpr UINT32 PORTRAIT_BLIT_OVERLAY = 0x200;

inline constexpr INT32 SPEECH_BOX_MAX_WIDTH = 200;
inline constexpr UINT32 SPEECH_BOX_REGION_FIRST = 302;
inline constexpr UINT32 SPEECH_BOX_REGION_SET_FIRST = 29;

// The speech and face fields of one party slot.
struct PCSpeechState
{
    UINT8 fSpeaking = 0;
    SoundId iVoice = NO_SOUND;
    GapList Gaps;
    INT32 iBox = -1;
    INT16 sBoxX = 0;
    INT16 sBoxY = 0;
    INT16 sBoxWidth = 0;
    INT16 sBoxHeight = 0;
    std::u16string BoxText;
    CQuote* pCurrentQuote = nullptr;
    // A reaction quote on show: on none of the manager's lists, ended by
    // its voice or its time.
    CQuote* pReactionQuote = nullptr;
    INT32 iPreviousMouth = MOUTH_SHUT;
    INT32 iMouth = MOUTH_SHUT;
    UINT32 uiMouthTimer = 0;
    UINT32 uiRemainingMs = 0;
    INT32 iTargetExpression = FACE_NEUTRAL;
    UINT32 uiExpressionTimer = 0;
    UINT8 fBlinking = 0;
    UINT8 fFaceDirty = 0;
    UINT8 fMouthDirty = 0;
    UINT8 fHeldBack = 0;
    UINT8 fFaceRedrawStopped = 0;
    INT32 iLastKind = -1;
    // The kind the speech box was opened for.
    INT32 iBoxKind = -1;
    // Where the portrait was last drawn (for the redraw of a changed face).
    INT32 iPortrait = -1;
    INT32 iPortraitX = 0;
    INT32 iPortraitY = 0;
    UINT32 uiPortraitFlags = 0;
    UINT8 fPortraitDrawn = 0;
};

PCSpeechState& SpeechState(INT32 iSlot);
// Every slot back to silence with a neutral face (new or loaded game).
void ResetSpeechStates();
// The previous, current and target expressions (the first two kept in the
// member's runtime record).
INT32 CurrentExpression(INT32 iSlot);
INT32 PreviousExpression(INT32 iSlot);
// The next expression on the way from c to t.
INT32 NextExpression(INT32 iCurrent, INT32 iTarget);

// Opens (fOpen) or closes the member's speech; nothing when it already is so.
void OpenPCSpeechBox(INT32 iSlot, bool fOpen, INT32 iKind, const char16_t* wzText, bool fWithBox);
// Per frame; true when a member speaks.
bool UpdatePCQuoteStates();
void DrawPCPortrait(INT32 iPortrait, INT32 x, INT32 y, UINT32 uiBltFlags, bool fWithFace,
                    INT32 iSlot);
bool DrawPortraitFace(INT32 iPortrait, INT32 x, INT32 y, UINT32 uiBltFlags, INT32 iSlot,
                      bool fForce);
void SetPortraitExpression(INT32 iSlot, INT32 iExpression);
void RedrawPartySpeechBoxes();
bool OnSpeechBoxClick(const RegionEvent* pEvent, ScreenRegion* pRegion);
// A speaking shape other than the current one (1..MOUTH_SHAPES).
INT32 RandomSpeakingShape(INT32 iCurrent);
// The speech-box position of a slot for a box of that size on the current screen.
void SpeechBoxPosition(INT32 iSlot, INT32 iWidth, INT32 iHeight, INT32* px, INT32* py);
// Whether the time-passing state is on (portraits darken, faces shut their eyes).
bool TimePassing();
