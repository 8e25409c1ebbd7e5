// The view of the message box: seven rows of the shown buffer with a scroll
// bar and three buffer tabs, the paced reveal that lets the view follow new
// lines, the fade of the box over the world while its section is hidden, and
// the messages and words under the mouse.

#include <algorithm>
#include <cstring>

#include "game/Gameloop.h"
#include "game/GameplayInit.h"
#include "mainscreen/MGSInterface.h"
#include "mainscreen/MGSLayout.h"
#include "mainscreen/MGSTextBox.h"
#include "mainscreen/MainGameScreen.h"
#include "platform/Blitters.h"
#include "platform/Clock.h"
#include "platform/DebugOutput.h"
#include "platform/Font.h"
#include "platform/Input.h"
#include "platform/VideoSurface.h"
#include "platform/WideString.h"
#include "render/Video2.h"
#include "sr/srAssert.h"
#include "ui/ButtonSound.h"
#include "ui/RegionManager.h"
#include "ui/VideoObjectManager.h"

namespace
{
constexpr const char* MODULE_FILE = "MainGameScreen";
constexpr UINT32 BOX_PALETTE = 15;
constexpr UINT32 CHOSEN_PALETTE = 3;
constexpr UINT32 HOVER_PALETTE = 5;
constexpr UINT32 HOVER_ON_HOVER_PALETTE = 0;
constexpr INT32 IMAGE_SCROLL = 134;
constexpr INT32 FRAME_UP = 0;
constexpr INT32 FRAME_UP_LIT = 1;
constexpr INT32 FRAME_UP_DISABLED = 3;
constexpr INT32 FRAME_THUMB = 4;
constexpr INT32 FRAME_DOWN = 8;
constexpr INT32 FRAME_DOWN_LIT = 9;
constexpr INT32 FRAME_DOWN_DISABLED = 11;
constexpr INT32 SCROLL_X_OFFSET = 5;
constexpr INT32 UP_ARROW_Y = 363;
constexpr INT32 DOWN_ARROW_Y = 429;
constexpr INT32 THUMB_Y = 379;
constexpr INT32 THUMB_TRAVEL = 40;
constexpr INT32 TRACK_STEPS = 46;
constexpr INT32 SCROLL_COLUMN_RIGHT = 30;
constexpr INT32 SCROLL_COLUMN_BOTTOM = 449;
constexpr INT32 DRAW_CLIP_BOTTOM = 475;
constexpr UINT32 PAGE_LINES = 7;
constexpr UINT32 NEW_BUFFER_TOP = MAX_TEXT_BOX_LINES - PAGE_LINES;
constexpr UINT32 ONE_SHOT_SOUND_SCHEME = 0;

constexpr UINT32 REGION_SCROLL_UP = 82;
constexpr UINT32 REGION_SCROLL_DOWN = 83;
constexpr UINT32 REGION_TRACK = 84;
constexpr UINT32 REGION_TEXT_AREA = 85;
constexpr UINT32 REGION_FIRST_TAB = 86;

struct TabRegion
{
    INT32 iTop;
    INT32 iBuffer;
    INT32 iHelpText;
};
constexpr TabRegion TABS[3] = {{362, EXPLORATION_BUFFER, 33},
                               {383, COMBAT_BUFFER, 34},
                               {404, CONVERSATION_BUFFER, 35}};
constexpr INT32 TAB_LEFT = 140;
constexpr INT32 TAB_RIGHT = 163;
constexpr INT32 TAB_HEIGHT = 15;

TextAreaHandler s_pAreaHandler = nullptr;
bool s_fUpHeld = false;
bool s_fUpRightHeld = false;
bool s_fDownHeld = false;
bool s_fDownRightHeld = false;

INT32 Current()
{
    return MGSTextBoxCurrentBuffer();
}

UINT32& Top()
{
    return gpMGSV->uiTopLine[Current()];
}

UINT32 ShownLines()
{
    return MGSTextBoxLinesShown(Current());
}

bool PanelModeOn()
{
    return gXStatus.fSpellCastMode || gXStatus.fNPCInteractionMode || gXStatus.fItemSelectMode ||
           gMGSModes.fNPCTextMode;
}

UINT16* PaletteOf(UINT32 uiPalette)
{
    if (uiPalette >= BOX_PALETTE)
        return gpMGSV->pTextPalette;
    return TextPalettes[uiPalette];
}

size_t Length(const char16_t* wz)
{
    size_t n = 0;
    while (wz[n] != 0)
        ++n;
    return n;
}

// Prints characters [uiFrom, uiTo) of the text at x in the palette.
void PrintPiece(const char16_t* wz, size_t uiFrom, size_t uiTo, INT32 x, INT32 y, UINT32 uiPalette)
{
    if (uiTo <= uiFrom)
        return;
    const INT32 iFont = gpMGSV->iTextFont;
    UINT16* pPalette = PaletteOf(uiPalette);
    if (pPalette != nullptr)
        SetFontPalette(iFont, pPalette);
    std::u16string piece(wz + uiFrom, wz + uiTo);
    PrintText(x + SubstringPixelWidth(wz, static_cast<UINT32>(uiFrom), iFont), y, u"%s",
              piece.c_str());
}

void DrawArrow(INT32 iFrame, INT32 y)
{
    BltVideoObjectEx(FRAME_BUFFER, IMAGE_SCROLL, 0, iFrame, gpMGSV->iTextRight + SCROLL_X_OFFSET,
                     y, BLT_TRANSPARENT, 0);
}

void DrawArrows()
{
    MGSVars& v = *gpMGSV;
    if (Top() == 0)
        v.iUpArrowState = v.iUpArrowState == ARROW_DRAWN_DISABLED ? ARROW_DRAWN_DISABLED
                                                                  : UP_ARROW_DISABLED;
    else if (v.iUpArrowState == UP_ARROW_DISABLED || v.iUpArrowState == ARROW_DRAWN_DISABLED)
        v.iUpArrowState = UP_ARROW_NORMAL;
    if (v.iUpArrowState == UP_ARROW_DISABLED || v.iUpArrowState == ARROW_DRAWN_DISABLED)
    {
        DrawArrow(FRAME_UP_DISABLED, UP_ARROW_Y);
        v.iUpArrowState = ARROW_DRAWN_DISABLED;
    }
    else
        DrawArrow(v.iUpArrowState == UP_ARROW_LIT ? FRAME_UP_LIT : FRAME_UP, UP_ARROW_Y);

    if (!MGSTextBoxCanScrollDown())
        v.iDownArrowState = v.iDownArrowState == ARROW_DRAWN_DISABLED ? ARROW_DRAWN_DISABLED
                                                                      : DOWN_ARROW_DISABLED;
    else if (v.iDownArrowState == DOWN_ARROW_DISABLED || v.iDownArrowState == ARROW_DRAWN_DISABLED)
        v.iDownArrowState = DOWN_ARROW_NORMAL;
    if (v.iDownArrowState == DOWN_ARROW_DISABLED || v.iDownArrowState == ARROW_DRAWN_DISABLED)
    {
        DrawArrow(FRAME_DOWN_DISABLED, DOWN_ARROW_Y);
        v.iDownArrowState = ARROW_DRAWN_DISABLED;
    }
    else
        DrawArrow(v.iDownArrowState == DOWN_ARROW_LIT ? FRAME_DOWN_LIT : FRAME_DOWN, DOWN_ARROW_Y);

    const UINT32 uiKeep = MGSTextBoxKeepRows();
    if (ShownLines() > uiKeep)
        DrawArrow(FRAME_THUMB,
                  THUMB_Y + static_cast<INT32>(Top() * THUMB_TRAVEL / (ShownLines() - uiKeep)));
}

// The line's left edge: centred in the box unless the conversation shows.
INT32 LineX(const TextLine& line)
{
    const MGSVars& v = *gpMGSV;
    if (!v.fCentreLines || Current() == CONVERSATION_BUFFER || line.wString == nullptr)
        return v.iTextLeft;
    const INT32 iWidth = StringPixelWidth(line.wString, v.iTextFont);
    return v.iTextLeft + (v.iTextRight - v.iTextLeft) / 2 - iWidth / 2;
}

// First line of the message that line i belongs to.
INT32 MessageStart(INT32 iBuffer, INT32 iLine)
{
    const TextLine& line = MGSTextLine(iBuffer, static_cast<UINT32>(iLine));
    return iLine - static_cast<INT32>(std::min<UINT32>(line.uiGroupLine, static_cast<UINT32>(iLine)));
}

// While the section is hidden, the lines show over the world only while the
// view is not at the end or the newest visible line is still fresh.
bool LinesFadedOut(UINT32 uiTop, UINT32 uiCount)
{
    if (gpMGSV->fShowMessageBox)
        return false;
    const UINT32 uiShown = ShownLines();
    if (uiTop + uiCount < uiShown)
        return false;
    const TextLine& newest = MGSTextLine(Current(), uiTop + uiCount - 1);
    return ClockRemaining(newest.uiShowUntil) == 0;
}

bool RowsOnView(INT32 iBuffer, INT32 iLine)
{
    const UINT32 uiTop = gpMGSV->uiTopLine[iBuffer];
    return iLine >= 0 && iLine < static_cast<INT32>(MAX_TEXT_BOX_LINES) &&
           static_cast<UINT32>(iLine) >= uiTop && static_cast<UINT32>(iLine) < uiTop + PAGE_LINES &&
           static_cast<UINT32>(iLine) < MGSTextBoxLinesShown(iBuffer);
}

// The line under a point of the text area, -1 none.
INT32 LineAt(INT32 iBuffer, INT32 y)
{
    const MGSVars& v = *gpMGSV;
    if (y < v.iTextTop || y > v.iTextBottom)
        return -1;
    const INT32 iLine =
        static_cast<INT32>(v.uiTopLine[iBuffer]) + (y - v.iTextTop) / TEXT_ROW_HEIGHT;
    if (iLine >= static_cast<INT32>(MGSTextBoxLinesShown(iBuffer)))
        return -1;
    return iLine;
}

void SetLinkStates(INT32 iBuffer, UINT8 ubFrom, bool fAllButChosen)
{
    const UINT32 uiUsed = MGSTextBoxLinesUsed(iBuffer);
    for (UINT32 i = 0; i < uiUsed; ++i)
        for (TextLink& link : MGSTextLine(iBuffer, i).links)
        {
            const bool fMatch = fAllButChosen ? link.ubState != LINK_CHOSEN : link.ubState == ubFrom;
            if (fMatch && link.ubState != LINK_PLAIN)
            {
                link.ubState = LINK_PLAIN;
                link.fRedraw = 1;
            }
        }
}

// ---- region callbacks -----------------------------------------------------------

// One arrow: a held left button scrolls one line, a held right seven.
bool ArrowEvent(const RegionEvent* pEvent, ScreenRegion* pRegion, bool fUp)
{
    bool& fHeld = fUp ? s_fUpHeld : s_fDownHeld;
    bool& fRightHeld = fUp ? s_fUpRightHeld : s_fDownRightHeld;
    const bool fCanScroll = fUp ? MGSTextBoxCanScrollUp() : MGSTextBoxCanScrollDown();
    if (!fCanScroll)
        PushButtonSoundScheme(ONE_SHOT_SOUND_SCHEME, true);
    auto scroll = [fUp](UINT32 n) { fUp ? MGSTextBoxScrollUp(n) : MGSTextBoxScrollDown(n); };
    switch (pEvent->usType)
    {
    case LEFT_BUTTON_DOWN:
        fHeld = true;
        return true;
    case LEFT_BUTTON_UP:
    case LEFT_BUTTON_REPEAT:
        if (fHeld)
            scroll(1);
        fHeld = pEvent->usType == LEFT_BUTTON_REPEAT && fHeld;
        return true;
    case RIGHT_BUTTON_DOWN:
        fRightHeld = true;
        return true;
    case RIGHT_BUTTON_UP:
    case RIGHT_BUTTON_REPEAT:
        if (fRightHeld)
            scroll(PAGE_LINES);
        fRightHeld = pEvent->usType == RIGHT_BUTTON_REPEAT && fRightHeld;
        return true;
    case MOUSE_POS:
        if (fCanScroll && (pRegion->flags & (REGION_ENTERING | REGION_LEAVING)) != 0)
        {
            const bool fEnter = (pRegion->flags & REGION_ENTERING) != 0;
            INT32& iState = fUp ? gpMGSV->iUpArrowState : gpMGSV->iDownArrowState;
            iState = fUp ? (fEnter ? UP_ARROW_LIT : UP_ARROW_NORMAL)
                         : (fEnter ? DOWN_ARROW_LIT : DOWN_ARROW_NORMAL);
            MGSRedrawTextBox();
        }
        return true;
    default:
        return false;
    }
}

bool UpArrowCallback(const RegionEvent* pEvent, ScreenRegion* pRegion)
{
    return gpMGSV != nullptr && ArrowEvent(pEvent, pRegion, true);
}

bool DownArrowCallback(const RegionEvent* pEvent, ScreenRegion* pRegion)
{
    return gpMGSV != nullptr && ArrowEvent(pEvent, pRegion, false);
}

bool TrackCallback(const RegionEvent* pEvent, ScreenRegion* pRegion)
{
    PushButtonSoundScheme(ONE_SHOT_SOUND_SCHEME, true);
    if (gpMGSV == nullptr || pEvent->usType != MOUSE_POS)
        return false;
    const UINT32 uiKeep = MGSTextBoxKeepRows();
    if (ShownLines() <= uiKeep)
        return true;
    const UINT32 uiRegion = RegionNumber(pRegion);
    if ((pRegion->flags & REGION_LEAVING) != 0)
    {
        gpMGSV->fFollowNewest = 1;
        return true;
    }
    if (!fLeftButtonDown)
    {
        gpMGSV->fFollowNewest = 1;
        ReleaseRegion(uiRegion);
        return true;
    }
    SetActiveRegion(uiRegion);
    const INT32 y = static_cast<INT32>(pEvent->uiPosition >> 16);
    const INT32 d = y - pRegion->y1;
    const INT32 e = d < 1 ? 0 : std::min(d + 1, TRACK_STEPS);
    MGSTextBoxSetTopLine((ShownLines() - uiKeep) * static_cast<UINT32>(e) / TRACK_STEPS);
    gpMGSV->fFollowNewest = 0;
    return true;
}

bool TextAreaCallback(const RegionEvent* pEvent, ScreenRegion*)
{
    PushButtonSoundScheme(ONE_SHOT_SOUND_SCHEME, true);
    if (gpMGSV == nullptr)
        return false;
    const INT32 x = static_cast<INT32>(pEvent->uiPosition & 0xFFFF);
    const INT32 y = static_cast<INT32>(pEvent->uiPosition >> 16);
    if (pEvent->usType == MOUSE_WHEEL)
    {
        const INT16 sNotches = static_cast<INT16>(pEvent->uiParameter >> 16);
        if (sNotches > 0)
            MGSTextBoxScrollUp(static_cast<UINT32>(sNotches));
        else if (sNotches < 0)
            MGSTextBoxScrollDown(static_cast<UINT32>(-sNotches));
    }
    return s_pAreaHandler != nullptr && s_pAreaHandler(pEvent, x, y);
}

bool TabCallback(const RegionEvent* pEvent, ScreenRegion* pRegion)
{
    PushButtonSoundScheme(ONE_SHOT_SOUND_SCHEME, true);
    if (gpMGSV == nullptr || pEvent->usType != LEFT_BUTTON_UP)
        return false;
    MGSTextBoxSelectBuffer(pRegion->uiUserValue);
    if (pRegion->uiUserValue == CONVERSATION_BUFFER)
        MGSTextBoxShowLatest();
    return true;
}

void PlaceTabs()
{
    for (UINT32 i = 0; i < 3; ++i)
    {
        const UINT32 uiRegion = REGION_FIRST_TAB + i;
        SetRegionRect(uiRegion, TAB_LEFT, TABS[i].iTop, TAB_RIGHT, TABS[i].iTop + TAB_HEIGHT);
        SetRegionCallback(uiRegion, TabCallback, static_cast<UINT16>(TABS[i].iBuffer));
        SetRegionHelp(uiRegion, 1, TABS[i].iHelpText);
    }
}
} // namespace

void MGSTextBoxSetAreaHandler(TextAreaHandler pHandler)
{
    s_pAreaHandler = pHandler;
}

void MGSTextBoxSetRect(INT32 iLeft, INT32 iTop, INT32 iRight, INT32 iBottom)
{
    if (gpMGSV == nullptr)
        return;
    MGSVars& v = *gpMGSV;
    v.iTextLeft = iLeft;
    v.iTextTop = iTop;
    v.iTextRight = iRight;
    v.iTextBottom = iBottom;
    const INT32 R = iRight;
    SetRegionRect(REGION_SCROLL_UP, R + 5, 363, R + 20, 378);
    SetRegionCallback(REGION_SCROLL_UP, UpArrowCallback, 0);
    SetRegionRect(REGION_SCROLL_DOWN, R + 5, 429, R + 20, 444);
    SetRegionCallback(REGION_SCROLL_DOWN, DownArrowCallback, 0);
    SetRegionRect(REGION_TRACK, R + 9, 379, R + 16, 428);
    SetRegionCallback(REGION_TRACK, TrackCallback, 0);
    SetRegionRect(REGION_TEXT_AREA, iLeft, iTop, iRight, iBottom);
    SetRegionCallback(REGION_TEXT_AREA, TextAreaCallback, 0);
    PlaceTabs();
}

void MGSTextBoxResetViews()
{
    if (gpMGSV == nullptr)
        return;
    for (INT32 b = 0; b < TEXT_BUFFER_COUNT; ++b)
    {
        gpMGSV->uiTopLine[b] = 0;
        gpMGSV->iExpiredLine[b] = 0;
        gpMGSV->iWrapSplit[b] = 0;
        gpMGSV->iHoverLine[b] = -1;
        gpMGSV->iSelectedLine[b] = -1;
    }
}

void MGSTextBoxUpdateArrows()
{
    if (gpMGSV == nullptr)
        return;
    gpMGSV->iUpArrowState = MGSTextBoxCanScrollUp() ? UP_ARROW_NORMAL : ARROW_DRAWN_DISABLED;
    gpMGSV->iDownArrowState = MGSTextBoxCanScrollDown() ? DOWN_ARROW_NORMAL : ARROW_DRAWN_DISABLED;
}

UINT32 MGSTextBoxKeepRows()
{
    return PanelModeOn() ? PAGE_LINES : 1;
}

bool MGSTextBoxCanScrollUp()
{
    return gpMGSV != nullptr && Top() > 0;
}

bool MGSTextBoxCanScrollDown()
{
    return gpMGSV != nullptr && Top() + MGSTextBoxKeepRows() < ShownLines();
}

void MGSTextBoxSetTopLine(UINT32 uiLine)
{
    if (gpMGSV == nullptr)
        return;
    const UINT32 uiShown = ShownLines();
    const UINT32 uiKeep = MGSTextBoxKeepRows();
    if (uiShown <= uiKeep)
        return;
    if (uiLine + uiKeep > uiShown)
        uiLine = uiShown - uiKeep;
    uiLine = std::min(uiLine, MAX_TEXT_BOX_LINES);
    if (uiLine == Top())
        return;
    Top() = uiLine;
    MGSVars& v = *gpMGSV;
    v.iUpArrowState = uiLine > 0 ? UP_ARROW_NORMAL : UP_ARROW_DISABLED;
    v.iDownArrowState = uiLine + uiKeep < uiShown ? DOWN_ARROW_NORMAL : DOWN_ARROW_DISABLED;
    MGSRedrawTextBox();
}

void MGSTextBoxScrollUp(UINT32 uiLines)
{
    if (!MGSTextBoxCanScrollUp())
        return;
    MGSTextBoxSetTopLine(Top() > uiLines ? Top() - uiLines : 0);
}

void MGSTextBoxScrollDown(UINT32 uiLines)
{
    if (!MGSTextBoxCanScrollDown())
        return;
    const UINT32 uiKeep = MGSTextBoxKeepRows();
    const UINT32 uiTarget =
        Top() + uiKeep + uiLines > ShownLines() ? ShownLines() - uiKeep : Top() + uiLines;
    MGSTextBoxSetTopLine(uiTarget);
}

void MGSTextBoxScrollToEnd()
{
    if (gpMGSV == nullptr || ShownLines() < MGSTextBoxKeepRows())
        return;
    MGSTextBoxSetTopLine(ShownLines() - MGSTextBoxKeepRows());
}

void MGSTextBoxShowLatest()
{
    if (gpMGSV == nullptr)
        return;
    const UINT32 uiShown = ShownLines();
    Top() = uiShown < PAGE_LINES + 1 ? 0 : uiShown - PAGE_LINES;
    MGSTextBoxUpdateArrows();
    MGSRedrawTextBox();
}

void MGSTextBoxShowLastMessage()
{
    if (gpMGSV == nullptr || ShownLines() == 0)
        return;
    MGSTextBoxSetTopLine(static_cast<UINT32>(MessageStart(Current(), ShownLines() - 1)));
}

void MGSTextBoxResetTopLine(INT32 iBuffer)
{
    if (gpMGSV != nullptr && iBuffer >= 0 && iBuffer < TEXT_BUFFER_COUNT)
        gpMGSV->uiTopLine[iBuffer] = 0;
}

void MGSTextBoxSelectBuffer(INT32 iBuffer)
{
    if (iBuffer < 0 || iBuffer >= TEXT_BUFFER_COUNT)
        return;
    gStatus.usTextBoxState = static_cast<UINT16>(iBuffer);
    MGSTextBoxUpdateArrows();
    MGSRedrawTextBox();
}

void MGSTextBoxRevealLine(INT32 iBuffer)
{
    if (gpMGSV == nullptr || iBuffer < 0 || iBuffer >= TEXT_BUFFER_COUNT)
        return;
    const UINT32 uiShown = MGSTextBoxLinesShown(iBuffer);
    if (uiShown >= MGSTextBoxLinesUsed(iBuffer))
        return;
    TextLine& line = MGSTextLine(iBuffer, uiShown);
    const UINT32 uiLength = line.wString != nullptr ? static_cast<UINT32>(Length(line.wString)) : 0;
    line.uiShowUntil = GetClock() + MGSTextLineReadingTime(uiLength);
    const UINT32 uiNowShown = uiShown + 1;
    gStatus.uiTextBoxLinesShown[iBuffer] = uiNowShown;
    MGSVars& v = *gpMGSV;
    UINT32& uiTop = v.uiTopLine[iBuffer];
    if (v.fFollowNewest)
    {
        if (!PanelModeOn())
        {
            if (uiNowShown == MAX_TEXT_BOX_LINES)
                uiTop = uiTop > NEW_BUFFER_TOP ? uiTop - 1 : NEW_BUFFER_TOP;
            else if (uiNowShown > PAGE_LINES && uiTop < uiNowShown - PAGE_LINES)
                uiTop = uiNowShown - PAGE_LINES;
        }
        else if (uiNowShown >= PAGE_LINES)
        {
            uiTop = uiNowShown - PAGE_LINES;
        }
        else
        {
            uiTop = 0;
        }
    }
    MGSRedrawTextBox();
}

void MGSTextBoxRevealPending()
{
    const INT32 iBuffer = Current();
    if (MGSTextBoxLinesShown(iBuffer) < MGSTextBoxLinesUsed(iBuffer))
        MGSTextBoxRevealLine(iBuffer);
}

INT32 MGSTextBoxNewestExpiredLine()
{
    const INT32 iBuffer = Current();
    for (INT32 i = static_cast<INT32>(MGSTextBoxLinesShown(iBuffer)) - 1; i >= 0; --i)
        if (ClockRemaining(MGSTextLine(iBuffer, static_cast<UINT32>(i)).uiShowUntil) == 0)
            return i;
    return -1;
}

void DrawTextMessage(const TextLine& line, INT32 x, INT32 y, bool fHovered, bool fChosen,
                     bool fLinksOnly)
{
    if (line.wString == nullptr)
        return;
    const char16_t* wz = line.wString;
    const size_t uiLength = Length(wz);
    const size_t uiEnd = line.iRightTextStart >= 0
                             ? std::min<size_t>(uiLength, static_cast<size_t>(line.iRightTextStart))
                             : uiLength;
    if (fLinksOnly)
    {
        DrawTextMessageLinks(const_cast<TextLine&>(line), x, y);
        return;
    }
    UINT32 uiLast = line.ubFontPalette;
    if (fChosen || fHovered)
    {
        uiLast = fChosen ? CHOSEN_PALETTE
                         : (line.ubFontPalette == HOVER_PALETTE ? HOVER_ON_HOVER_PALETTE
                                                                : HOVER_PALETTE);
        PrintPiece(wz, 0, uiEnd, x, y, uiLast);
    }
    else if (line.ubSpanPalette == NO_SPAN)
    {
        PrintPiece(wz, 0, uiEnd, x, y, uiLast);
    }
    else
    {
        if (uiLength < line.ubStopChar)
        {
            DEBUG_MSG(FormatString("DrawTextMessage: ERROR - String %s, length %d, StopChar %d",
                                   ToUtf8(wz).c_str(), static_cast<INT32>(uiLength),
                                   line.ubStopChar));
            srAssertFail("ubStopChar <= length", MODULE_FILE, __LINE__, nullptr);
            return;
        }
        const size_t uiStart = std::min<size_t>(line.ubStartChar, uiEnd);
        const size_t uiStop = std::min<size_t>(line.ubStopChar, uiEnd);
        PrintPiece(wz, 0, uiStart, x, y, line.ubFontPalette);
        PrintPiece(wz, uiStart, uiStop, x, y, line.ubSpanPalette);
        PrintPiece(wz, uiStop, uiEnd, x, y, line.ubFontPalette);
        uiLast = uiStop < uiEnd ? line.ubFontPalette : line.ubSpanPalette;
    }
    if (line.iRightTextStart >= 0 && uiEnd < uiLength)
    {
        const MGSVars& v = *gpMGSV;
        const INT32 iRightWidth =
            StringPixelWidth(wz + uiEnd, v.iTextFont);
        const INT32 xRight = v.iTextRight - iRightWidth - SubstringPixelWidth(wz, static_cast<UINT32>(uiEnd), v.iTextFont);
        PrintPiece(wz, uiEnd, uiLength, xRight, y, uiLast);
    }
    DrawTextMessageLinks(const_cast<TextLine&>(line), x, y);
}

void DrawTextMessageLinks(TextLine& line, INT32 x, INT32 y)
{
    if (line.wString == nullptr)
        return;
    const size_t uiLength = Length(line.wString);
    for (TextLink& link : line.links)
    {
        const size_t uiFirst = std::min<size_t>(link.usFirstChar, uiLength);
        const size_t uiTo = std::min<size_t>(static_cast<size_t>(link.usLastChar) + 1, uiLength);
        if (link.ubState != LINK_PLAIN)
            PrintPiece(line.wString, uiFirst, uiTo, x, y,
                       link.ubState == LINK_CHOSEN ? CHOSEN_PALETTE : HOVER_PALETTE);
        else if (link.fRedraw)
            PrintPiece(line.wString, uiFirst, uiTo, x, y, line.ubFontPalette);
        link.fRedraw = 0;
    }
}

void MGSTextBoxDrawLines(bool fLinksOnly)
{
    if (gpMGSV == nullptr)
        return;
    MGSVars& v = *gpMGSV;
    if (!fLinksOnly)
        InvalidateScreenRect(v.iTextLeft, v.iTextTop, v.iTextRight, v.iTextBottom, 0);
    const INT32 iBuffer = Current();
    const UINT32 uiShown = ShownLines();
    if (uiShown == 0)
        return;
    v.iExpiredLine[iBuffer] = MGSTextBoxNewestExpiredLine();
    const UINT32 uiTop = std::min(Top(), uiShown - 1);
    const UINT32 uiCount = std::min<UINT32>(PAGE_LINES, uiShown - uiTop);
    if (LinesFadedOut(uiTop, uiCount))
        return;
    const INT32 iFont = v.iTextFont;
    SetFont(iFont);
    UINT16* pOwn = GetFontPalette(iFont);
    SetFontDestination(FRAME_BUFFER, v.iTextLeft, v.iTextTop, v.iTextRight, v.iTextBottom, false);
    for (UINT32 r = 0; r < uiCount; ++r)
    {
        const INT32 iLine = static_cast<INT32>(uiTop + r);
        const TextLine& line = MGSTextLine(iBuffer, static_cast<UINT32>(iLine));
        if (line.wString == nullptr)
            continue;
        const INT32 iStart = MessageStart(iBuffer, iLine);
        DrawTextMessage(line, LineX(line), v.iTextTop + TEXT_ROW_HEIGHT * static_cast<INT32>(r),
                        iStart == v.iHoverLine[iBuffer], iStart == v.iSelectedLine[iBuffer],
                        fLinksOnly);
    }
    if (pOwn != nullptr)
        SetFontPalette(iFont, pOwn);
    SetFontDestination(FRAME_BUFFER, 0, 0, 640, 480, false);
}

void MGSTextBoxDraw()
{
    if (gpMGSV == nullptr)
        return;
    ClipRect saved;
    GetClipRect(&saved);
    ClipRect clip = saved;
    clip.iBottom = DRAW_CLIP_BOTTOM;
    SetClipRect(&clip);
    const INT32 R = gpMGSV->iTextRight;
    if (gpMGSV->fShowMessageBox)
        DrawArrows();
    InvalidateScreenRect(R + SCROLL_X_OFFSET, UP_ARROW_Y, R + SCROLL_COLUMN_RIGHT,
                         SCROLL_COLUMN_BOTTOM, 0);
    MGSTextBoxDrawLines(false);
    SetClipRect(&saved);
}

void MGSTextBoxSetHoverLine(INT32 iLine, INT32 iBuffer)
{
    if (gpMGSV == nullptr || iBuffer < 0 || iBuffer >= TEXT_BUFFER_COUNT ||
        !RowsOnView(iBuffer, iLine))
        return;
    gpMGSV->iHoverLine[iBuffer] = MessageStart(iBuffer, iLine);
    MGSRedrawTextBox();
}

void MGSTextBoxClearHoverLine(INT32 iBuffer)
{
    if (gpMGSV == nullptr || iBuffer < 0 || iBuffer >= TEXT_BUFFER_COUNT)
        return;
    gpMGSV->iHoverLine[iBuffer] = -1;
    MGSRedrawTextBox();
}

INT32 MGSTextBoxGetHoverLine(INT32 iBuffer)
{
    if (gpMGSV == nullptr || iBuffer < 0 || iBuffer >= TEXT_BUFFER_COUNT)
        return -1;
    return gpMGSV->iHoverLine[iBuffer];
}

void MGSTextBoxSetSelectedLine(INT32 iLine, INT32 iBuffer)
{
    if (gpMGSV == nullptr || iBuffer < 0 || iBuffer >= TEXT_BUFFER_COUNT ||
        !RowsOnView(iBuffer, iLine))
        return;
    gpMGSV->iSelectedLine[iBuffer] = MessageStart(iBuffer, iLine);
    MGSRedrawTextBox();
}

void MGSTextBoxClearSelectedLine(INT32 iBuffer)
{
    if (gpMGSV == nullptr || iBuffer < 0 || iBuffer >= TEXT_BUFFER_COUNT)
        return;
    gpMGSV->iSelectedLine[iBuffer] = -1;
    MGSRedrawTextBox();
}

INT32 MGSTextBoxGetSelectedLine(INT32 iBuffer)
{
    if (gpMGSV == nullptr || iBuffer < 0 || iBuffer >= TEXT_BUFFER_COUNT)
        return -1;
    return gpMGSV->iSelectedLine[iBuffer];
}

TextLink* MGSTextBoxLinkAt(INT32 iBuffer, INT32 x, INT32 y, INT32* piLine)
{
    if (piLine != nullptr)
        *piLine = -1;
    if (gpMGSV == nullptr || iBuffer < 0 || iBuffer >= TEXT_BUFFER_COUNT)
        return nullptr;
    const INT32 iLine = LineAt(iBuffer, y);
    if (iLine < 0)
        return nullptr;
    TextLine& line = MGSTextLine(iBuffer, static_cast<UINT32>(iLine));
    const INT32 dx = x - LineX(line);
    for (TextLink& link : line.links)
        if (dx >= link.usLeft && dx <= link.usRight)
        {
            if (piLine != nullptr)
                *piLine = iLine;
            return &link;
        }
    return nullptr;
}

void MGSTextBoxHoverLinkAt(INT32 iBuffer, INT32 x, INT32 y)
{
    if (gpMGSV == nullptr || iBuffer < 0 || iBuffer >= TEXT_BUFFER_COUNT)
        return;
    SetLinkStates(iBuffer, LINK_HOVERED, true);
    const INT32 iLine = LineAt(iBuffer, y);
    if (iLine >= 0)
    {
        TextLine& line = MGSTextLine(iBuffer, static_cast<UINT32>(iLine));
        const INT32 dx = x - LineX(line);
        for (TextLink& link : line.links)
            if (dx >= link.usLeft && dx <= link.usRight && link.ubState != LINK_CHOSEN)
                link.ubState = LINK_HOVERED;
    }
    MGSTextBoxDrawLines(true);
}

void MGSTextBoxClearHoverLinks(INT32 iBuffer, bool fRedraw)
{
    if (iBuffer < 0 || iBuffer >= TEXT_BUFFER_COUNT)
        return;
    SetLinkStates(iBuffer, LINK_HOVERED, true);
    if (fRedraw)
        MGSTextBoxDrawLines(true);
}

void MGSTextBoxClearChosenLinks(INT32 iBuffer, bool fRedraw)
{
    if (iBuffer < 0 || iBuffer >= TEXT_BUFFER_COUNT)
        return;
    SetLinkStates(iBuffer, LINK_CHOSEN, false);
    if (fRedraw)
        MGSTextBoxDrawLines(true);
}

void MGSTextBoxGetLinkText(const TextLink* pLink, char16_t* wzDest, UINT32 uiBytes, INT32 iBuffer,
                           INT32 iLine)
{
    if (wzDest == nullptr || uiBytes < sizeof(char16_t))
        return;
    wzDest[0] = 0;
    if (pLink == nullptr || iBuffer < 0 || iBuffer >= TEXT_BUFFER_COUNT || iLine < 0 ||
        iLine >= static_cast<INT32>(MAX_TEXT_BOX_LINES))
        return;
    const TextLine& line = MGSTextLine(iBuffer, static_cast<UINT32>(iLine));
    if (line.wString == nullptr)
        return;
    const size_t uiLength = Length(line.wString);
    const size_t uiFirst = std::min<size_t>(pLink->usFirstChar, uiLength);
    const size_t uiTo = std::min<size_t>(static_cast<size_t>(pLink->usLastChar) + 1, uiLength);
    const size_t uiCount = std::min(uiTo - std::min(uiTo, uiFirst), uiBytes / sizeof(char16_t) - 1);
    std::memcpy(wzDest, line.wString + uiFirst, uiCount * sizeof(char16_t));
    wzDest[uiCount] = 0;
}
