/*
 * Shows the credits as text scrolling up over a background picture. CreditsScreenLoad reads the
 * file through ReadCreditLines, which sorts each line into a kind with MakeCreditLine and measures
 * it once for later drawing. CreditsScreenHandle then runs once a frame: it takes input, moves the
 * text by the time elapsed, drops lines that have left the top and redraws only when something
 * moved. The state lives in s_credits, where iY is the y of line uiFirst, so the two must change
 * together. Load must run before Handle, and Unload releases the lines and the mouse regions.
 */
#include "screens/Credits.h"

#include "game/Gameloop.h"
#include "game/ReadFileLine.h"
#include "level/Music.h"
#include "platform/Clock.h"
#include "platform/FileManager.h"
#include "platform/Font.h"
#include "platform/Input.h"
#include "platform/MouseRegion.h"
#include "platform/VideoHost.h"
#include "platform/VideoSurface.h"
#include "render/Video2.h"
#include "ui/RegionManager.h"
#include "ui/Screens.h"
#include "ui/VideoObjectManager.h"

namespace
{
constexpr INT32 HEADING_HEIGHT = 25;
constexpr INT32 LINE_HEIGHT = 20;
constexpr INT32 IMAGE_BACKGROUND = 233;
constexpr UINT32 REGION_SET_CREDITS = 2;
constexpr UINT32 REGION_CREDITS = 8;
constexpr UINT32 BYTE_ORDER_SIGN = 2;
constexpr const char* END_CREDIT_MUSIC = "EndCredit.MPL";

// iSteps counts the scroll steps already applied since uiStart, and fRedraw forces a drawing even
// when no step is due, as on the first frame.
struct CreditsState
{
    std::vector<CreditLine> lines;
    size_t uiFirst = 0;
    INT32 iY = CREDITS_START_Y;
    INT32 iSteps = 0;
    UINT32 uiStart = 0;
    bool fRedraw = false;
};
CreditsState s_credits;

INT32 HeadingFont()
{
    return giGameFonts[FONT_OPT_TITLE];
}

INT32 NormalFont()
{
    return giGameFonts[FONT_OPT_DETAIL];
}

// Empty text or a font that is not loaded measures 0, and Print draws nothing under the same two
// conditions.
INT32 Width(const std::u16string& text, INT32 iFont)
{
    return text.empty() || GetFontObject(iFont) == nullptr ? 0
                                                           : StringPixelWidth(text.c_str(), iFont);
}

bool CreditsRegionClick(const RegionEvent* pEvent, ScreenRegion*)
{
    // Only releases end the screen; a press is answered with false and left unhandled.
    if (pEvent->usType != LEFT_BUTTON_UP && pEvent->usType != RIGHT_BUTTON_UP)
        return false;
    FlagScreenExit();
    return true;
}

void Print(const std::u16string& text, INT32 x, INT32 y, INT32 iFont)
{
    if (text.empty() || GetFontObject(iFont) == nullptr)
        return;
    SetFont(iFont);
    PrintText(x, y, u"%s", text.c_str());
}

void DrawLine(const CreditLine& line, INT32 y)
{
    switch (line.kind)
    {
    case CreditKind::Heading:
        Print(line.text, (SCREEN_WIDTH - line.iWidth) / 2, y, HeadingFont());
        break;
    case CreditKind::TwoColumns:
        // The left column is right-aligned: its text ends at x 310, so a text 100 pixels wide
        // starts at 210. The right column is left-aligned from 330, which leaves a gap of 20
        // between them.
        Print(line.text, CREDITS_LEFT_COLUMN_END - line.iWidth, y, NormalFont());
        Print(line.right, CREDITS_RIGHT_COLUMN, y, NormalFont());
        break;
    case CreditKind::Single:
        Print(line.text, (SCREEN_WIDTH - line.iWidth) / 2, y, NormalFont());
        break;
    case CreditKind::Blank:
        break;
    }
}

// Drops the lines that have left the top; false when none is left.
bool DropLinesAbove()
{
    while (s_credits.uiFirst < s_credits.lines.size() &&
           s_credits.iY + s_credits.lines[s_credits.uiFirst].iHeight < 0)
    {
        // Adding the dropped height makes iY the top of the next line, so nothing jumps on screen.
        // With iY at -21 and a height of 20 the line ends at -1 and is dropped, and iY becomes -1.
        // At -20 it ends at 0 and is still kept.
        s_credits.iY += s_credits.lines[s_credits.uiFirst].iHeight;
        ++s_credits.uiFirst;
    }
    return s_credits.uiFirst < s_credits.lines.size();
}
} // namespace

bool MakeCreditLine(const std::u16string& line, CreditLine* pLine)
{
    *pLine = CreditLine{CreditKind::Blank, 0, LINE_HEIGHT, {}, {}};
    // An empty line is kept as a Blank of normal height, which makes a gap of 20 pixels in the
    // scroll.
    if (line.empty())
        return true;
    // A line starting with an asterisk is a comment; pLine has already been reset to a blank, but
    // the caller must not keep it.
    if (line[0] == u'*')
        return false;
    if (line[0] == u'!')
    {
        pLine->kind = CreditKind::Heading;
        pLine->text = line.substr(1);
        pLine->iWidth = Width(pLine->text, HeadingFont());
        pLine->iHeight = HEADING_HEIGHT;
        return true;
    }
    const size_t uiAmpersand = line.find(u'&');
    if (uiAmpersand == std::u16string::npos)
    {
        pLine->kind = CreditKind::Single;
        pLine->text = line;
        pLine->iWidth = Width(line, NormalFont());
        return true;
    }
    pLine->kind = CreditKind::TwoColumns;
    // The left text's last character (normally the blank before "&") and
    // the character after "&" are not shown.
    pLine->text = line.substr(0, uiAmpersand > 0 ? uiAmpersand - 1 : 0);
    // For "Art & Ann" the ampersand is at 4, so the left text is the first 3 characters and the
    // right one starts at 6. The length test matters when nothing follows the ampersand, because
    // substr throws for a start beyond the end.
    pLine->right = uiAmpersand + 2 <= line.size() ? line.substr(uiAmpersand + 2) : u"";
    // Only the left text is measured, since the right column starts at a fixed x and needs no
    // width.
    pLine->iWidth = Width(pLine->text, NormalFont());
    return true;
}

std::vector<CreditLine> ReadCreditLines(const char* zPath)
{
    std::vector<CreditLine> lines;
    const FileHandle hFile = FileOpen(zPath, FILE_ACCESS_READ | FILE_OPEN_EXISTING, false);
    if (hFile == 0)
        return lines;
    WCHAR16 sign[1] = {};
    UINT32 uiRead = 0;
    // The two bytes at the start are read and discarded, so that the first line begins with its
    // own text.
    FileRead(hFile, sign, BYTE_ORDER_SIGN, &uiRead);
    WCHAR16 zLine[CREDITS_LINE_SIZE] = {};
    bool fSkippingRest = false;
    for (;;)
    {
        UINT8 fMore = 0;
        const bool fLine = ReadFileLineWide(hFile, zLine, CREDITS_LINE_SIZE, &fMore);
        if (!fLine && !fMore)
            break; // nothing left
        const bool fWhole = fLine && fMore;
        // The rest of a line too long for the buffer is no line of its own.
        if (!fWhole || fSkippingRest)
        {
            // A line that fills the buffer comes back without success but with more to read. The
            // flag then makes the next piece be dropped too, until a read reaches the end of that
            // long line.
            fSkippingRest = !fLine && fMore;
            if (!fMore)
                break;
            continue;
        }
        CreditLine line;
        if (MakeCreditLine(zLine, &line))
            lines.push_back(std::move(line));
    }
    FileClose(hFile);
    return lines;
}

const std::vector<CreditLine>& CreditsLines()
{
    return s_credits.lines;
}

INT32 CreditsTopY()
{
    return s_credits.iY;
}

size_t CreditsFirstLine()
{
    return s_credits.uiFirst;
}

bool CreditsScreenLoad()
{
    SetLevelWorldShown(false);
    InitMouseRegions();
    ResetRegions();
    // The callback is set after the regions have been reset, and the click region then works
    // beside the key test in CreditsScreenHandle.
    SetRegionCallback(REGION_CREDITS, CreditsRegionClick, 0);
    EnableRegionSet(REGION_SET_CREDITS);
    SetCursorShown(false);
    s_credits = CreditsState{};
    s_credits.lines = ReadCreditLines(CREDITS_FILE);
    // The clock is taken after the file has been read, so loading time does not count as
    // scrolling.
    s_credits.uiStart = GetClock();
    s_credits.fRedraw = true;
    return true;
}

void CreditsScreenHandle()
{
    INT32 x = 0, y = 0;
    GetHookMousePosition(x, y);
    RegionMouseMove(x, y);
    InputEvent event{};
    while (GetInputEvent(&event))
        if (!RegionMouseButton(&event) && event.usType == KEY_DOWN)
            FlagScreenExit();
    // Steps are counted from the start time rather than from the last frame, so remainders are not
    // lost. At 100 ms two steps are due; if one was applied before, the text moves one more pixel.
    // A slow frame simply moves several pixels at once.
    const INT32 iDue = static_cast<INT32>((GetClock() - s_credits.uiStart) / CREDITS_STEP_MS);
    const bool fStep = iDue > s_credits.iSteps;
    if (fStep)
    {
        s_credits.iY -= iDue - s_credits.iSteps;
        s_credits.iSteps = iDue;
        s_credits.fRedraw = true;
    }
    // An empty list, from a file that did not open, ends the screen on its first frame by the same
    // test.
    if (!DropLinesAbove())
        FlagScreenExit();
    if (!fStep && !s_credits.fRedraw)
        return;
    SetFontDestination(FRAME_BUFFER, 0, 0, SCREEN_WIDTH, SCREEN_HEIGHT, false);
    BltVideoObjectEx(FRAME_BUFFER, IMAGE_BACKGROUND, 0, 0, 0, 0, 0, 0);
    INT32 iLineY = s_credits.iY;
    // Drawing starts at the first line not yet dropped and stops at the first one whose top is
    // below the screen.
    for (size_t i = s_credits.uiFirst; i < s_credits.lines.size() && iLineY < SCREEN_HEIGHT; ++i)
    {
        DrawLine(s_credits.lines[i], iLineY);
        iLineY += s_credits.lines[i].iHeight;
    }
    HostInvalidateScreenRect(0, 0, SCREEN_WIDTH, SCREEN_HEIGHT, 0);
    s_credits.fRedraw = false;
    RenderFrame();
}

bool CreditsScreenUnload(bool)
{
    s_credits.lines.clear();
    s_credits.lines.shrink_to_fit();
    ShutdownMouseRegions();
    ResetRegions();
    SetCursorShown(true);
    // Music is stopped only if the credits' own playlist is the current one; another playlist
    // keeps playing.
    if (IsCurrentPlaylist(END_CREDIT_MUSIC))
        StopMusic(true);
    return true;
}
