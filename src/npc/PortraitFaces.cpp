/*
 * Keeps a record for each party slot's speech and uses it to show the speech box, move the mouth
 * and change the face on the portrait. OpenPCSpeechBox starts or ends a speech;
 * UpdatePCQuoteStates then advances the timers frame by frame, and its steps mark the face or
 * mouth as dirty. DrawPortraitFace turns those marks into blits and clears them. A changed face
 * can be redrawn on its own only after DrawPCPortrait has noted where the portrait stands. The
 * current and previous expressions live in gXStatus.RPC, the rest in s_speech.
 */
#include "npc/PortraitFaces.h"

#include "npc/NPCTalkPanels.h"

#include <algorithm>

#include "combat/Combat.h"
#include "game/AttributesSkills.h"
#include "game/Configuration.h"
#include "game/Gameloop.h"
#include "game/GameplayInit.h"
#include "mainscreen/MGSInterface.h"
#include "mainscreen/MGSTextBox.h"
#include "mainscreen/MainGameScreen.h"
#include "npc/NPCScripting.h"
#include "npc/Quotes.h"
#include "platform/Clock.h"
#include "platform/FileManager.h"
#include "platform/Shell.h"
#include "platform/VideoObject.h"
#include "platform/VideoSurface.h"
#include "render/Video2.h"
#include "ui/RegionManager.h"
#include "ui/SpeechBox.h"
#include "ui/VideoObjectManager.h"

namespace
{
constexpr INT32 BOX_X_EVEN = 128;
constexpr INT32 BOX_RIGHT_ODD = 512;
constexpr INT32 BOX_Y_BY_SLOT[MAX_CHARS] = {19, 19, 103, 103, 188, 188, 273, 273};
constexpr INT32 BOX_BOTTOM_LIMIT = 357;
constexpr INT32 REVIEW_BOX_X = 266;
constexpr INT32 REVIEW_BOX_Y = 8;
constexpr INT32 REVIEW_OTHER_X_EVEN = 54;
constexpr INT32 REVIEW_OTHER_X_ODD = 102;
constexpr INT32 REVIEW_ROW_HEIGHT = 39;
constexpr INT32 REVIEW_TOP = 5;
constexpr UINT32 NAME_PALETTE = 1;
constexpr UINT32 TEXT_PALETTE = 15;
constexpr UINT32 DIRTY_INTERFACE = 0x8000;
constexpr UINT32 EXPRESSION_STEP_BASE_MS = 50;
constexpr UINT32 EXPRESSION_STEP_SPREAD_MS = 50;
constexpr UINT32 BLINK_BASE_MS = 5000;
constexpr UINT32 BLINK_SPREAD_MS = 5000;
constexpr INT32 FIXED_MOUTH_FIRST = 521;
constexpr INT32 FIXED_MOUTH_LAST = 523;
constexpr UINT32 WORST_EYES_SHUT = 14;
constexpr UINT32 WORST_SHADOWED = 19;

// Next expression for current c (rows) and target t (columns), 1 to 4.
constexpr INT32 EXPRESSION_STEPS[4][4] = {
    {1, 3, 3, 4},
    {3, 2, 3, 3},
    {1, 2, 3, 4},
    {1, 3, 3, 4},
};

// Indexed by slot. The update, drawing and click paths share these records, so a dirty mark set in
// one is acted on in another.
PCSpeechState s_speech[MAX_CHARS];
PCSpeechState s_noSlot;

bool ValidSlot(INT32 iSlot)
{
    return iSlot >= 0 && iSlot < static_cast<INT32>(MAX_CHARS);
}

// A null result covers a slot out of range as well as an empty one, so a caller that gets a record
// may index the slot arrays without a further test.
const PCRecord* MemberOf(INT32 iSlot)
{
    return ValidSlot(iSlot) && CharOccupied(iSlot) ? PartyPC(iSlot) : nullptr;
}

// A worst condition of 15 or more shuts the eyes, 14 does not; while time passes even an empty
// slot gets true.
bool EyesShutFor(INT32 iSlot)
{
    const PCRecord* pPC = MemberOf(iSlot);
    return TimePassing() || (pPC != nullptr && pPC->uiWorstCondition > WORST_EYES_SHUT);
}

// The old expression moves to entry 0 so that DrawPortraitFace can see a difference. The slot must
// be valid, since it indexes the runtime records directly.
void StepExpression(INT32 iSlot, INT32 iNext)
{
    RPCRecord& rpc = gXStatus.RPC[iSlot];
    rpc.iConditionFace[0] = rpc.iConditionFace[1];
    rpc.iConditionFace[1] = iNext;
    SpeechState(iSlot).fFaceDirty = 1;
}

void SetMouth(PCSpeechState& speech, INT32 iFrame)
{
    // An unchanged frame leaves the dirty mark alone, so a mouth that stays shut costs no redraw.
    // Code that needs a redraw regardless has to set fMouthDirty itself.
    if (speech.iMouth == iFrame)
        return;
    speech.iPreviousMouth = speech.iMouth;
    speech.iMouth = iFrame;
    speech.fMouthDirty = 1;
}

bool MainScreenShowsModal()
{
    return CurrentScreenId() == MAIN_GAME_SCREEN && gpMGSModalDialog != nullptr;
}

// Asked once, when the speech opens. A box refused here is not tried again later in the same
// speech; the mouth still moves.
bool MayShowBox(INT32 iKind)
{
    if (gConfig.fSpeechBoxes == 0)
        return false;
    if (QuoteKindInfo(iKind).fWaitsForMainScreen == 0)
        return !MainScreenShowsModal();
    return CurrentScreenId() == MAIN_GAME_SCREEN && gpMGSModalDialog == nullptr;
}

// Creates the box first, because its width and height come back from CreateSpeechBox and the
// position depends on them. When creation fails, iBox stays negative and the regions are left
// untouched.
void OpenBox(INT32 iSlot, PCSpeechState& speech, const char16_t* wzText)
{
    UINT16 usWidth = 0;
    UINT16 usHeight = 0;
    speech.iBox = CreateSpeechBox(-1, 0, 0, wzText, SPEECH_BOX_MAX_WIDTH, 0, 0, 0, &usWidth,
                                  &usHeight, SPEECH_DEFAULT_COLOUR);
    if (speech.iBox < 0)
        return;
    // Keeps an own copy of the text: CloseBox writes it to the message box long after the caller's
    // buffer may have been reused.
    speech.BoxText = wzText;
    INT32 x = 0;
    INT32 y = 0;
    SpeechBoxPosition(iSlot, usWidth, usHeight, &x, &y);
    speech.sBoxX = static_cast<INT16>(x);
    speech.sBoxY = static_cast<INT16>(y);
    speech.sBoxWidth = static_cast<INT16>(usWidth);
    speech.sBoxHeight = static_cast<INT16>(usHeight);
    const UINT32 uiRegion = SPEECH_BOX_REGION_FIRST + static_cast<UINT32>(iSlot);
    // The rectangle's right and bottom edges are inclusive, hence the minus one: x 128 and width
    // 200 give 128 to 327.
    SetRegionRect(uiRegion, x, y, x + usWidth - 1, y + usHeight - 1);
    // The slot travels as the region's user value and is read back in OnSpeechBoxClick.
    SetRegionCallback(uiRegion, OnSpeechBoxClick, static_cast<UINT16>(iSlot));
    const UINT32 uiSet = SPEECH_BOX_REGION_SET_FIRST + static_cast<UINT32>(iSlot);
    EnableRegionSet(uiSet);
    EnableRegionsInSet(uiSet);
    if (CurrentScreenId() == REVIEW_CHARACTER_SCREEN)
        ForceFullRedraw();
}

void CloseBox(INT32 iSlot, PCSpeechState& speech)
{
    // Speeches without a box end here, so their text is not copied to the message box either.
    if (speech.iBox < 0)
        return;
    const INT32 iScreen = CurrentScreenId();
    const INT32 iKind = speech.iLastKind;
    // The copy must come before BoxText is cleared below. The name goes out as one message and the
    // spoken text as the next, each with its own palette.
    if (IsReactionQuoteKind(iKind) || QuoteKindInfo(speech.iBoxKind).fCopyToMessageBox != 0)
    {
        if (const PCRecord* pPC = PartyPC(iSlot))
            MGSTextBoxAddMessage(NAME_PALETTE, MemberShortName(pPC).c_str(),
                                 MGSTextBoxDefaultBuffer(), 0, false);
        MGSTextBoxAddMessage(TEXT_PALETTE, speech.BoxText.c_str(), MGSTextBoxDefaultBuffer(), 0,
                             false);
    }
    DeleteSpeechBox(speech.iBox);
    speech.iBox = -1;
    speech.BoxText.clear();
    const INT32 x1 = speech.sBoxX;
    const INT32 y1 = speech.sBoxY;
    const INT32 x2 = speech.sBoxX + speech.sBoxWidth;
    const INT32 y2 = speech.sBoxY + speech.sBoxHeight;
    // The box was drawn over the frame buffer, so its area is cleared and invalidated, but on the
    // main screen only while no overlay is up.
    if (iScreen == REVIEW_CHARACTER_SCREEN || (iScreen == MAIN_GAME_SCREEN && eMGSOverlay == 0))
    {
        ClearFrameBufferRect(x1, y1, x2, y2);
        InvalidateScreenRect(x1, y1, x2, y2, 0);
    }
    const UINT32 uiSet = SPEECH_BOX_REGION_SET_FIRST + static_cast<UINT32>(iSlot);
    DisableRegionsInSet(uiSet);
    DisableRegionSet(uiSet);
    if (iScreen == MAIN_GAME_SCREEN && gpMGSV != nullptr)
    {
        MGSSetDirty(DIRTY_INTERFACE);
        MGSRedrawMonsterGroups();
    }
    if (iScreen == REVIEW_CHARACTER_SCREEN)
        ForceFullRedraw();
}

// A portrait whose picture the data holds (a missing picture is drawn as
// nothing rather than failing the image table's load).
bool PortraitAvailable(INT32 iPortrait)
{
    if (iPortrait < 0 || iPortrait >= PORTRAIT_PARTS)
        return false;
    const UINT32 uiEntry =
        ImageTableRow(PORTRAIT_IMAGE).uiFirstFile + static_cast<UINT32>(iPortrait);
    const ImageFileEntry& file = ImageTableFile(uiEntry);
    return file.fLoaded != 0 || (file.zPath[0] != 0 && FileExists(file.zPath));
}

// Loads the portrait's object if need be, then asks for a frame at MOUTH_OPENING past the first
// one. A picture with fewer frames is treated as a plain portrait without a moving face.
bool HasFaceFrames(INT32 iPortrait)
{
    if (!PortraitAvailable(iPortrait) || !LoadVideoObject(PORTRAIT_IMAGE, iPortrait))
        return false;
    UINT16 usFirst = 0;
    const VideoObject* pObject = GetVideoObjectPtr(PORTRAIT_IMAGE, iPortrait, &usFirst);
    return pObject != nullptr && pObject->usNumberOfFrames > usFirst + MOUTH_OPENING;
}

bool ShadowedFor(INT32 iSlot)
{
    const PCRecord* pPC = MemberOf(iSlot);
    if (pPC == nullptr)
        return false;
    const bool fCombatShadow =
        gXStatus.fCombatMode != 0 && gpCombat != nullptr && gpCombat->Char[iSlot].fActed != 0;
    return fCombatShadow || TimePassing() || pPC->uiWorstCondition == WORST_SHADOWED;
}

void Shadow(INT32 x, INT32 y)
{
    ShadowVideoSurfaceRect(FRAME_BUFFER, x, y, x + PORTRAIT_WIDTH, y + PORTRAIT_HEIGHT);
}

// The interaction subscreen's open keyword list may cover the slot's
// portrait (the right column's slots 1, 3, 5 and 7).
bool FaceCovered(INT32 iSlot)
{
    return gXStatus.fNPCInteractionMode != 0 && NPCTalkListCoversRow(iSlot);
}

void AnimateFace(INT32 iSlot, PCSpeechState& speech)
{
    RPCRecord& rpc = gXStatus.RPC[iSlot];
    const INT32 iCurrent = rpc.iConditionFace[1];
    // A blink runs towards the shut eyes whatever the target says. Once they are shut the flag
    // drops, and the branch below walks back to the target: from neutral the whole blink is 1, 3,
    // 2, 3, 1, with at least 50 ms between steps.
    if (speech.fBlinking != 0)
    {
        if (ClockRemaining(speech.uiExpressionTimer) != 0)
            return;
        StepExpression(iSlot, NextExpression(iCurrent, FACE_EYES_SHUT));
        speech.uiExpressionTimer =
            ClockAfter(EXPRESSION_STEP_BASE_MS + Random(EXPRESSION_STEP_SPREAD_MS));
        if (rpc.iConditionFace[1] == FACE_EYES_SHUT)
            speech.fBlinking = 0;
        return;
    }
    if (iCurrent != speech.iTargetExpression)
    {
        if (ClockRemaining(speech.uiExpressionTimer) != 0)
            return;
        StepExpression(iSlot, NextExpression(iCurrent, speech.iTargetExpression));
        speech.uiExpressionTimer =
            ClockAfter(EXPRESSION_STEP_BASE_MS + Random(EXPRESSION_STEP_SPREAD_MS));
        return;
    }
    // Reached only when the face already rests on its target, so blinks start from a neutral face
    // and not in the middle of another change.
    if (iCurrent == FACE_NEUTRAL && ClockRemaining(rpc.uiBlinkClock) == 0)
    {
        speech.fBlinking = 1;
        // The wait for the next blink counts from the start of this one, at least 5 seconds and
        // less than 10.
        rpc.uiBlinkClock = ClockAfter(BLINK_BASE_MS + Random(BLINK_SPREAD_MS));
    }
}

void AnimateMouth(PCSpeechState& speech)
{
    // A silent stretch shuts the mouth without using up uiRemainingMs or touching the timer, so
    // movement resumes as soon as the gap is over.
    if (speech.Gaps.fInGap != 0)
    {
        SetMouth(speech, MOUTH_SHUT);
        return;
    }
    if (ClockRemaining(speech.uiMouthTimer) != 0)
        return;
    // Less than one step left means the mouth is done. With 1000 ms it takes eight steps of 120
    // ms, leaving 40, which is then set to zero; that zero is what lets UpdatePCQuoteStates end a
    // speech without a voice.
    if (speech.uiRemainingMs < MOUTH_STEP_MS)
    {
        SetMouth(speech, MOUTH_SHUT);
        speech.uiRemainingMs = 0;
        return;
    }
    const bool fFixed = speech.iBoxKind >= FIXED_MOUTH_FIRST && speech.iBoxKind <= FIXED_MOUTH_LAST;
    // The shapes count from 1 and the frames from MOUTH_SHUT, so the offset comes off for the call
    // and goes back on: frame 8 is passed as shape 2.
    SetMouth(speech,
             fFixed ? MOUTH_FIXED : RandomSpeakingShape(speech.iMouth - MOUTH_SHUT) + MOUTH_SHUT);
    speech.uiMouthTimer = ClockAfter(MOUTH_STEP_MS);
    speech.uiRemainingMs -= MOUTH_STEP_MS;
}

// A queued quote takes precedence over a reaction quote, and both are ended through the manager.
// Speech that belongs to no quote is closed directly.
void EndSpeech(INT32 iSlot, PCSpeechState& speech)
{
    CQuoteManager* pManager = GetQuoteManager();
    CQuote* pQuote = speech.pCurrentQuote != nullptr ? speech.pCurrentQuote : speech.pReactionQuote;
    if (pQuote != nullptr && pManager != nullptr)
        pManager->FinishQuote(pQuote);
    else
        OpenPCSpeechBox(iSlot, false, speech.iBoxKind, nullptr, false);
}

void RedrawFace(INT32 iSlot, PCSpeechState& speech)
{
    // Until DrawPCPortrait has run for the slot there is no position to draw at, so the dirty
    // marks simply stay set.
    if (speech.fPortraitDrawn == 0 || speech.iPortrait < 0)
        return;
    DrawPortraitFace(speech.iPortrait, speech.iPortraitX, speech.iPortraitY, speech.uiPortraitFlags,
                     iSlot, false);
}
} // namespace

// A slot out of range gets one shared spare record, so callers can write through the reference
// without a test. What they write there is not cleared by ResetSpeechStates.
PCSpeechState& SpeechState(INT32 iSlot)
{
    return ValidSlot(iSlot) ? s_speech[iSlot] : s_noSlot;
}

void ResetSpeechStates()
{
    for (INT32 iSlot = 0; iSlot < static_cast<INT32>(MAX_CHARS); ++iSlot)
    {
        PCSpeechState& speech = s_speech[iSlot];
        // The handle must be released before the record is overwritten, or the box could no longer
        // be reached.
        if (speech.iBox >= 0)
            DeleteSpeechBox(speech.iBox);
        speech = PCSpeechState{};
        // Only the target is set. The expression in the runtime record stays as it is, and
        // AnimateFace walks it to the target over the next frames.
        speech.iTargetExpression = EyesShutFor(iSlot) ? FACE_EYES_SHUT : FACE_NEUTRAL;
    }
}

INT32 CurrentExpression(INT32 iSlot)
{
    return ValidSlot(iSlot) ? gXStatus.RPC[iSlot].iConditionFace[1] : FACE_NEUTRAL;
}

INT32 PreviousExpression(INT32 iSlot)
{
    return ValidSlot(iSlot) ? gXStatus.RPC[iSlot].iConditionFace[0] : FACE_NEUTRAL;
}

// Gives one step, not the whole way; AnimateFace calls it again until current and target agree.
INT32 NextExpression(INT32 iCurrent, INT32 iTarget)
{
    if (iCurrent == FACE_LAST || iCurrent < FACE_NEUTRAL || iCurrent > FACE_LAST)
        return FACE_NEUTRAL;
    // Expression 5 can be entered only from neutral and, by the test above, left only to neutral:
    // from 3 the way is 3, 1, 5.
    if (iTarget == FACE_LAST)
        return iCurrent == FACE_NEUTRAL ? FACE_LAST : FACE_NEUTRAL;
    if (iTarget < FACE_NEUTRAL || iTarget > FACE_LAST)
        return iCurrent;
    // Both values lie within 1 to 4 here, as the table needs. Opening shut eyes goes from 2 to 3
    // and then to 1, so expression 3 serves as the halfway face.
    return EXPRESSION_STEPS[iCurrent - 1][iTarget - 1];
}

bool TimePassing()
{
    return gXStatus.fResting != 0;
}

INT32 RandomSpeakingShape(INT32 iCurrent)
{
    // Draws from one shape fewer and skips over the current one, which avoids a retry loop. With
    // current 2 the draws 1, 2, 3 become 1, 3, 4. From a shut mouth, passed as 0, nothing is
    // skipped and the result is 1 to 3.
    INT32 iShape = 1 + static_cast<INT32>(Random(MOUTH_SHAPES - 1));
    if (iShape >= iCurrent && iCurrent >= 1 && iCurrent <= MOUTH_SHAPES)
        ++iShape;
    return iShape;
}

// On screens other than the review screen, even slots line up on the left edge and odd slots on
// the right edge: a width of 200 puts an odd slot's box at x 312. The bottom limit pushes tall
// boxes up, so slot 6 with height 100 lands at y 257 instead of 273. On the review screen the size
// is not used.
void SpeechBoxPosition(INT32 iSlot, INT32 iWidth, INT32 iHeight, INT32* px, INT32* py)
{
    if (!ValidSlot(iSlot))
        iSlot = 0;
    if (CurrentScreenId() == REVIEW_CHARACTER_SCREEN)
    {
        if (iSlot == gStatus.iSelectedCharacter)
        {
            *px = REVIEW_BOX_X;
            *py = REVIEW_BOX_Y;
            return;
        }
        *px = iSlot % 2 == 0 ? REVIEW_OTHER_X_EVEN : REVIEW_OTHER_X_ODD;
        *py = (iSlot / 2) * REVIEW_ROW_HEIGHT + REVIEW_TOP;
        return;
    }
    *px = iSlot % 2 == 0 ? BOX_X_EVEN : BOX_RIGHT_ODD - iWidth;
    *py = std::min(BOX_Y_BY_SLOT[iSlot], BOX_BOTTOM_LIMIT - iHeight);
}

void OpenPCSpeechBox(INT32 iSlot, bool fOpen, INT32 iKind, const char16_t* wzText, bool fWithBox)
{
    if (!ValidSlot(iSlot))
        return;
    PCSpeechState& speech = s_speech[iSlot];
    // Repeated calls have no effect: a second opening does not replace the text or the kind of the
    // running speech.
    if ((speech.fSpeaking != 0) == fOpen)
        return;
    speech.fSpeaking = fOpen ? 1 : 0;
    // In capture mode only the speaking flag changes; the mouth, face and box are left as they
    // are.
    if (gfCaptureMode)
        return;
    if (fOpen)
    {
        SetMouth(speech, MOUTH_OPENING);
        // Set by hand because SetMouth does nothing when the mouth already has this frame.
        speech.fMouthDirty = 1;
        speech.uiMouthTimer = ClockAfter(MOUTH_STEP_MS);
        // Shut eyes win over the face the quote's kind asks for, and reaction quotes keep a
        // neutral face.
        speech.iTargetExpression =
            EyesShutFor(iSlot)
                ? FACE_EYES_SHUT
                : (IsReactionQuoteKind(iKind) ? FACE_NEUTRAL : QuoteKindInfo(iKind).iFace);
        speech.fBlinking = 0;
        // Must be stored before the speech runs on: AnimateMouth picks the fixed mouth by it and
        // CloseBox decides by it whether to copy the text.
        speech.iBoxKind = iKind;
        if (wzText != nullptr && wzText[0] != 0 && fWithBox && MayShowBox(iKind))
            OpenBox(iSlot, speech, wzText);
        // A held back slot keeps its expression for the length of the speech, since
        // UpdatePCQuoteStates then skips AnimateFace. The mouth still moves, and closing the
        // speech lifts the hold.
        if (CurrentScreenId() == MAIN_GAME_SCREEN && (gConfig.uiCurrentLayout & 0xFF) != 0 &&
            speech.fHeldBack == 0 && iKind != QUOTE_SELECTED)
            speech.fHeldBack = 1;
        return;
    }
    SetMouth(speech, MOUTH_SHUT);
    speech.fMouthDirty = 1;
    speech.iTargetExpression = EyesShutFor(iSlot) ? FACE_EYES_SHUT : FACE_NEUTRAL;
    speech.fHeldBack = 0;
    CloseBox(iSlot, speech);
}

// The order within a slot matters: a speech that is over is ended first, then the mouth and face
// advance, and the redraw comes last so that it shows this frame's changes.
bool UpdatePCQuoteStates()
{
    bool fAnySpeaking = false;
    for (INT32 iSlot = 0; iSlot < static_cast<INT32>(MAX_CHARS); ++iSlot)
    {
        const PCRecord* pPC = MemberOf(iSlot);
        if (pPC == nullptr)
            continue;
        PCSpeechState& speech = s_speech[iSlot];
        if (speech.fSpeaking != 0)
        {
            // Time alone does not end a speech that has a voice. Its iVoice must first be set back
            // to NO_SOUND.
            if (speech.iVoice == NO_SOUND && speech.uiRemainingMs == 0)
                EndSpeech(iSlot, speech);
            else if (speech.iVoice != NO_SOUND)
                InGap(speech.iVoice, &speech.Gaps);
        }
        // The flag is tested again because EndSpeech above may have cleared it. A member who falls
        // unconscious or reaches zero hit points is cut off in the middle of the line.
        if (speech.fSpeaking != 0 &&
            (pPC->uiWorstCondition >= QUOTE_WORST_UNCONSCIOUS || pPC->uiHP == 0))
            EndSpeech(iSlot, speech);
        if (speech.fSpeaking != 0)
            AnimateMouth(speech);
        else if (NoPCSpeaking())
            QuoteOnNearDeath(iSlot);
        fAnySpeaking = fAnySpeaking || speech.fSpeaking != 0;
        const bool fFaceSkipped =
            FaceCovered(iSlot) || speech.fHeldBack != 0 || speech.fFaceRedrawStopped != 0 ||
            (CurrentScreenId() == CHARACTER_GENERATION_SCREEN && speech.fSpeaking == 0);
        // Skipping holds back the expression only. Mouth changes are still drawn unless
        // fFaceRedrawStopped is set.
        if (!fFaceSkipped)
            AnimateFace(iSlot, speech);
        if ((speech.fFaceDirty != 0 || speech.fMouthDirty != 0) && speech.fFaceRedrawStopped == 0)
            RedrawFace(iSlot, speech);
    }
    return fAnySpeaking;
}

void DrawPCPortrait(INT32 iPortrait, INT32 x, INT32 y, UINT32 uiBltFlags, bool fWithFace,
                    INT32 iSlot)
{
    if (!PortraitAvailable(iPortrait))
        return;
    BltVideoObject(FRAME_BUFFER, PORTRAIT_IMAGE, iPortrait, 0, x, y,
                   uiBltFlags | PORTRAIT_BLIT_OVERLAY, 0);
    InvalidateScreenRect(x, y, x + PORTRAIT_WIDTH, y + PORTRAIT_HEIGHT, 0);
    bool fShadowed = false;
    if (ValidSlot(iSlot) && fWithFace)
    {
        PCSpeechState& speech = s_speech[iSlot];
        // Remembered for RedrawFace, which repeats the drawing with the same picture, place and
        // flags when only the face has changed.
        speech.iPortrait = iPortrait;
        speech.iPortraitX = x;
        speech.iPortraitY = y;
        speech.uiPortraitFlags = uiBltFlags;
        speech.fPortraitDrawn = 1;
        if (HasFaceFrames(iPortrait))
        {
            // Forced, because the fresh portrait has just wiped out any face or mouth drawn
            // before.
            DrawPortraitFace(iPortrait, x, y, uiBltFlags, iSlot, true);
            fShadowed = ShadowedFor(iSlot);
        }
    }
    if (!fShadowed && ValidSlot(iSlot) && ShadowedFor(iSlot))
        Shadow(x, y);
}

// Draws only what changed, or with fForce whatever differs from the plain portrait. Returns false,
// with the dirty marks kept, for an empty slot, a member with zero hit points or a picture without
// face frames.
bool DrawPortraitFace(INT32 iPortrait, INT32 x, INT32 y, UINT32 uiBltFlags, INT32 iSlot,
                      bool fForce)
{
    const PCRecord* pPC = MemberOf(iSlot);
    if (pPC == nullptr || pPC->uiHP == 0 || !HasFaceFrames(iPortrait))
        return false;
    PCSpeechState& speech = s_speech[iSlot];
    const INT32 iExpression = CurrentExpression(iSlot);
    const bool fExpression = speech.fFaceDirty != 0 || iExpression != PreviousExpression(iSlot) ||
                             (fForce && iExpression != FACE_NEUTRAL);
    const bool fMouth = speech.fMouthDirty != 0 || speech.iMouth != speech.iPreviousMouth ||
                        (fForce && speech.iMouth != MOUTH_SHUT);
    const UINT32 uiFlags = uiBltFlags | PORTRAIT_BLIT_OVERLAY;
    bool fDrawn = false;
    if (fExpression)
    {
        // The neutral face is the portrait itself.
        BltVideoObject(FRAME_BUFFER, PORTRAIT_IMAGE, iPortrait,
                       iExpression == FACE_NEUTRAL ? 0 : iExpression, x, y, uiFlags, 0);
        fDrawn = true;
    }
    // The expression is drawn over the mouth's area too, so the mouth must follow it even when it
    // has not changed.
    if (fMouth || fDrawn)
    {
        BltVideoObject(FRAME_BUFFER, PORTRAIT_IMAGE, iPortrait, speech.iMouth, x, y, uiFlags, 0);
        fDrawn = true;
    }
    speech.fFaceDirty = 0;
    speech.fMouthDirty = 0;
    // Making previous equal to current, here and for the mouth, keeps the next unforced call from
    // drawing the same thing again.
    gXStatus.RPC[iSlot].iConditionFace[0] = iExpression;
    speech.iPreviousMouth = speech.iMouth;
    if (fDrawn)
    {
        if (ShadowedFor(iSlot))
            Shadow(x, y);
        InvalidateScreenRect(x, y, x + PORTRAIT_WIDTH, y + PORTRAIT_HEIGHT, 0);
    }
    return fDrawn;
}

// Sets the goal only, and AnimateFace gets there step by step. A running blink is dropped so that
// the face heads straight for the new target.
void SetPortraitExpression(INT32 iSlot, INT32 iExpression)
{
    if (!ValidSlot(iSlot))
        return;
    PCSpeechState& speech = s_speech[iSlot];
    speech.fBlinking = 0;
    speech.iTargetExpression = EyesShutFor(iSlot) ? FACE_EYES_SHUT : iExpression;
}

void RedrawPartySpeechBoxes()
{
    for (INT32 iSlot = 0; iSlot < static_cast<INT32>(MAX_CHARS); ++iSlot)
    {
        const PCRecord* pPC = MemberOf(iSlot);
        const PCSpeechState& speech = s_speech[iSlot];
        // Checked here as well as in UpdatePCQuoteStates, so a box is not drawn for a member
        // struck down since the last update.
        if (pPC == nullptr || pPC->uiHP == 0 || pPC->uiWorstCondition >= QUOTE_WORST_UNCONSCIOUS ||
            speech.fSpeaking == 0 || speech.iBox < 0)
            continue;
        DrawSpeechBox(speech.iBox, speech.sBoxX, speech.sBoxY, FRAME_BUFFER);
        InvalidateScreenRect(speech.sBoxX, speech.sBoxY, speech.sBoxX + speech.sBoxWidth,
                             speech.sBoxY + speech.sBoxHeight, 0);
    }
}

// A press arms the region and the matching release acts, so a release whose press began elsewhere
// is ignored.
bool OnSpeechBoxClick(const RegionEvent* pEvent, ScreenRegion* pRegion)
{
    if (pEvent == nullptr || pRegion == nullptr)
        return false;
    constexpr UINT16 PRESS = 8 | 128;
    constexpr UINT16 RELEASE = 16 | 256;
    constexpr UINT32 REGION_PRESSED = REGION_LEFT_HELD;
    if ((pEvent->usType & PRESS) != 0)
    {
        pRegion->flags |= REGION_PRESSED;
        return true;
    }
    if ((pEvent->usType & RELEASE) == 0 || (pRegion->flags & REGION_PRESSED) == 0)
        return false;
    pRegion->flags &= ~REGION_PRESSED;
    const INT32 iSlot = pRegion->uiUserValue;
    PCSpeechState& speech = SpeechState(iSlot);
    CQuoteManager* pManager = GetQuoteManager();
    // The member's own queued quote is finished first; a running NPC speech is skipped only when
    // there is no such quote.
    if (speech.pCurrentQuote != nullptr && pManager != nullptr)
        pManager->FinishQuote(speech.pCurrentQuote);
    else if (NPCSpeechInProgress())
        SkipNPCSpeech(true);
    return true;
}
