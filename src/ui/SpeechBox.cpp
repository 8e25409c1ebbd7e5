/*
 * Renders a text once into an off-screen surface that can then be blitted wherever it is wanted.
 * CreateSpeechBox loads the background and frame, measures the text, settles the size, paints
 * everything and stores the box in a free slot of s_boxes, whose index is the handle for the later
 * calls. WrappedText does the word wrap for measuring and printing alike, so both break lines at
 * the same places when given the same text, font and width. Printing goes through the global font
 * destination, colours and shadow, which CreateSpeechBox turns to the box and afterwards sets for
 * the frame buffer.
 */
#include "ui/SpeechBox.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <memory>
#include <string>

#include "game/Gameloop.h"
#include "platform/Blitters.h"
#include "platform/Font.h"
#include "platform/VideoHost.h"
#include "platform/VideoObject.h"
#include "platform/VideoSurface.h"

namespace
{
constexpr INT32 MAX_BOX_WIDTH_REFUSED = 640;
constexpr INT32 MIN_BOX_WIDTH = 10;
// Twice TEXT_INSET: the text starts 12 pixels in from the left and top margins, and the other 12
// remain at the far side.
constexpr INT32 FRAME_ALLOWANCE = 24;
constexpr INT32 TEXT_SLACK = 23;
// The first line may pass the wrap width by up to 19 pixels and have the box widened for it.
constexpr INT32 OVERSHOOT_ALLOWED = 20;
constexpr INT32 WIDEST_BOX = 349;
// The first height that is refused, so the tallest box is 199.
constexpr INT32 HEIGHT_REFUSED = 200;
constexpr INT32 LINE_GAP = 2;
constexpr INT32 TEXT_INSET = 12;
constexpr INT32 PIECE = 16;
constexpr INT32 RIGHT_EDGE_WIDTH = 8;
constexpr UINT8 FONT_SHADOW_DEFAULT = 2;
constexpr UINT8 NO_SHADOW = 0;
constexpr UINT8 SCREEN_BACKGROUND = 0;

// The values are image indices within the frame file, passed straight to the blitter, so their
// order has to match the file.
enum FramePiece : UINT16
{
    TOP_LEFT,
    TOP,
    TOP_RIGHT,
    LEFT,
    RIGHT,
    BOTTOM_LEFT,
    BOTTOM,
    BOTTOM_RIGHT,
};

// Owns its surfaces and frame images and frees them in the destructor, so a half-built box can
// simply be dropped. It must have one owner, because a copy would free the same ids twice.
struct SpeechBox
{
    INT32 iSurface = -1;
    UINT16 usWidth = 0;
    UINT16 usHeight = 0;
    UINT8 ubBackgroundKind = 0;
    UINT8 ubFrameKind = 0;
    INT32 iBackground = -1;
    UINT32 uiFrameImages = 0;
    UINT8 fResourcesLoaded = 0;
    UINT8 fCreated = 0;
    UINT32 uiFlags = 0;
    std::u16string text;
    INT32 iTextColour = -1;
    // Says whether uiFrameImages is to be deleted; the id starts at 0 and has no value that marks
    // it as unset.
    bool fHasFrameImages = false;

    ~SpeechBox()
    {
        if (iSurface != -1)
            DeleteVideoSurface(iSurface);
        if (iBackground != -1)
            DeleteVideoSurface(iBackground);
        if (fHasFrameImages)
            DeleteVideoObject(uiFrameImages);
    }
};

std::array<std::unique_ptr<SpeechBox>, SPEECH_BOX_SLOTS> s_boxes;

// Gives null both for an index out of range and for an empty slot. The box still belongs to
// s_boxes.
SpeechBox* BoxAt(INT32 iIndex)
{
    if (iIndex < 0 || iIndex >= SPEECH_BOX_SLOTS)
        return nullptr;
    return s_boxes[static_cast<size_t>(iIndex)].get();
}

INT32 TwelvePointFont()
{
    return giGameFonts[FONT_12_POINT];
}

bool IsCode(char16_t c)
{
    return c == SPEECH_NEW_LINE || (c >= SPEECH_ALTERNATE_FONT && c <= SPEECH_COLOUR_RESTORE);
}

// A failure may leave the background loaded. The ids already stored in the box let its destructor
// release it.
bool LoadResources(SpeechBox& box)
{
    VideoSurfaceDesc surface{};
    surface.fCreateFlags = VSURFACE_CREATE_FROMFILE;
    std::snprintf(surface.zFileName, sizeof(surface.zFileName), "%s", SPEECH_BACKGROUND_FILE);
    if (!AddVideoSurface(&surface, &box.iBackground))
    {
        // Back to the unset mark, so that the destructor does not delete a surface that was not
        // added.
        box.iBackground = -1;
        return false;
    }
    VideoObjectDesc frames{};
    frames.fCreateFlags = VOBJ_CREATE_FROMFILE;
    std::snprintf(frames.zFileName, sizeof(frames.zFileName), "%s", SPEECH_FRAME_FILE);
    if (!AddVideoObject(&frames, &box.uiFrameImages))
        return false;
    box.fHasFrameImages = true;
    box.fResourcesLoaded = 1;
    return true;
}

// The widest line of the text split at code 10, in the 12-point font; codes
// and characters up to 10 take no room.
INT32 WidestLine(const std::u16string& text)
{
    const INT32 iFont = TwelvePointFont();
    INT32 iWidest = 0, iLine = 0;
    for (char16_t c : text)
    {
        if (c == SPEECH_NEW_LINE)
        {
            iWidest = std::max(iWidest, iLine);
            iLine = 0;
            continue;
        }
        if (IsCode(c) || c <= SPEECH_NEW_LINE)
            continue;
        const char16_t one[2] = {c, 0};
        iLine += FormattedStringWidth(iFont, 2, u"%s", one);
    }
    // The last line has no code 10 after it and is compared here.
    return std::max(iWidest, iLine);
}

// The background's top-left part, as 16-bit pixels.
void CopyBackground(const SpeechBox& box)
{
    VideoSurface* pSource = nullptr;
    if (!GetVideoSurface(&pSource, box.iBackground) || pSource == nullptr)
        return;
    // Clipped to the smaller of the two, so a box larger than the background is covered only as
    // far as the background reaches.
    const INT32 iWidth = std::min<INT32>(box.usWidth, pSource->usWidth);
    const INT32 iHeight = std::min<INT32>(box.usHeight, pSource->usHeight);
    if (pSource->ubBitDepth == 16)
    {
        BltParams params{};
        params.srcRect = {0, 0, iWidth, iHeight};
        BltVideoSurface(box.iSurface, box.iBackground, 0, 0, 0, VS_BLT_SRCSUBRECT, &params);
        return;
    }
    // A background of another depth is converted pixel by pixel through locked memory. Either lock
    // can fail, so each surface is unlocked only if its own lock succeeded.
    UINT32 uiDestPitch = 0, uiSourcePitch = 0;
    UINT8* pDest = LockVideoSurface(box.iSurface, &uiDestPitch);
    UINT8* pSourcePixels = LockVideoSurface(box.iBackground, &uiSourcePitch);
    if (pDest && pSourcePixels)
    {
        const ClipRect rect{0, 0, iWidth, iHeight};
        CopyRect8BPPTo16BPP(pDest, uiDestPitch, pSource, pSourcePixels, uiSourcePitch, 0, 0, &rect);
    }
    if (pSourcePixels)
        UnlockVideoSurface(box.iBackground);
    if (pDest)
        UnlockVideoSurface(box.iSurface);
}

void DrawPiece(const SpeechBox& box, FramePiece piece, INT32 x, INT32 y)
{
    BltVideoObjectById(box.iSurface, box.uiFrameImages, piece, x, y, VOBJ_BLT_TRANSPARENT);
}

// The edges go first and the corners last, covering the ends of the edge runs. At a width of 100
// the top pieces start at 16, 32, 48, 64 and 80, and the right corner at 84 goes over the last
// one.
void DrawFrame(const SpeechBox& box)
{
    const INT32 w = box.usWidth, h = box.usHeight;
    for (INT32 x = PIECE; x < w - PIECE; x += PIECE)
    {
        DrawPiece(box, TOP, x, 0);
        DrawPiece(box, BOTTOM, x, h - PIECE);
    }
    for (INT32 y = PIECE; y < h - PIECE; y += PIECE)
    {
        DrawPiece(box, LEFT, 0, y);
        DrawPiece(box, RIGHT, w - RIGHT_EDGE_WIDTH, y);
    }
    DrawPiece(box, TOP_LEFT, 0, 0);
    DrawPiece(box, TOP_RIGHT, w - PIECE, 0);
    DrawPiece(box, BOTTOM_LEFT, 0, h - PIECE);
    DrawPiece(box, BOTTOM_RIGHT, w - PIECE, h - PIECE);
}

// The walk of PrintWrappedText and WrappedTextHeight over the words.
class WrappedText
{
  public:
    WrappedText(INT32 x, INT32 y, INT32 iWidth, INT32 iLineGap, INT32 iFont, UINT8 ubColour,
                UINT8 ubBackground, UINT32 uiJustification, bool fPrint)
        : m_x(x), m_y(y), m_iLeft(x), m_iTop(y), m_iWidth(iWidth), m_iGap(iLineGap),
          m_iCallerFont(iFont), m_iFont(iFont), m_ubCallerColour(ubColour), m_ubColour(ubColour),
          m_ubBackground(ubBackground), m_uiCallerJustification(uiJustification),
          m_uiJustification(uiJustification), m_fPrint(fPrint)
    {
    }

    // Walks the whole text and returns its height. An object serves one run, as position, font and
    // colour are not set back.
    INT32 Run(const WCHAR16* wzText);
    INT32 FirstLineWidth() const { return m_iFirstLineWidth; }

  private:
    void Word(const std::u16string& word, bool fBlank);
    void Code(const std::u16string& word);
    void PrintPending();
    void NewLine();
    // Measures in the current font, so waiting text must be dealt with before the font changes.
    INT32 Width(const std::u16string& text) const
    {
        return text.empty() ? 0 : StringPixelWidth(text.c_str(), m_iFont);
    }

    // m_x is where the waiting text will start, not where it ends; m_iLineWidth also counts the
    // waiting text.
    INT32 m_x, m_y, m_iLeft, m_iTop, m_iWidth, m_iGap;
    INT32 m_iCallerFont, m_iFont;
    UINT8 m_ubCallerColour, m_ubColour, m_ubBackground;
    UINT32 m_uiCallerJustification, m_uiJustification;
    bool m_fPrint;
    bool m_fAlternate = false;
    bool m_fCentred = false;
    // Words of the current line not yet printed, all in one font and colour. Gathering them lets a
    // centred line be placed as a whole.
    std::u16string m_pending;
    INT32 m_iLineWidth = 0;
    // -1 until the first line has ended.
    INT32 m_iFirstLineWidth = -1;
};

// Prints the waiting text in what is left of the line's width. The position moves on even when
// only measuring, so both modes take the same path.
void WrappedText::PrintPending()
{
    if (!m_pending.empty() && m_fPrint)
        PrintTextPiece(m_pending.c_str(), m_x, m_y, m_iWidth - (m_x - m_iLeft), m_iFont, m_ubColour,
                       m_ubBackground, m_uiJustification);
    m_x += Width(m_pending);
    m_pending.clear();
}

void WrappedText::NewLine()
{
    // Must come before the position moves, or the old line's text would land on the new one.
    PrintPending();
    if (m_iFirstLineWidth == -1)
        m_iFirstLineWidth = m_iLineWidth;
    m_y += GetFontHeight(m_iFont) + m_iGap;
    m_x = m_iLeft;
    m_iLineWidth = 0;
}

// Acts on the first character of a word and drops the rest, except that SPEECH_COLOUR reads one
// more. Codes therefore have to stand between blanks, and the blank after a code takes no room.
void WrappedText::Code(const std::u16string& word)
{
    switch (word[0])
    {
    case SPEECH_NEW_LINE:
        NewLine();
        break;
    case SPEECH_ALTERNATE_FONT:
        // The waiting text belongs to the old font and has to be printed and measured in it.
        PrintPending();
        m_fAlternate = !m_fAlternate;
        m_iFont = m_fAlternate ? TwelvePointFont() : m_iCallerFont;
        if (m_fPrint)
            SetFontShadow(m_fAlternate ? NO_SHADOW : FONT_SHADOW_DEFAULT);
        break;
    case SPEECH_CENTRED:
        // The code works as a switch. Turning it on prints nothing, so words already waiting on
        // the line are centred with those that follow.
        if (!m_fCentred)
        {
            m_fCentred = true;
            m_uiJustification = JUSTIFY_CENTRE;
        }
        else
        {
            // The centred line is printed while centring is still in force; only then does the
            // caller's justification return.
            NewLine();
            m_fCentred = false;
            m_uiJustification = m_uiCallerJustification;
        }
        break;
    case SPEECH_COLOUR:
        PrintPending();
        // The character's code is the colour number itself, so 'A' gives 65. If it is absent or
        // 256 or more, the colour stays. Colour 32 cannot be given, because a blank ends the word.
        if (word.size() > 1 && word[1] != u' ' && word[1] < 256)
            m_ubColour = static_cast<UINT8>(word[1]);
        break;
    case SPEECH_COLOUR_RESTORE:
        PrintPending();
        m_ubColour = m_ubCallerColour;
        break;
    default:
        break;
    }
}

void WrappedText::Word(const std::u16string& word, bool fBlank)
{
    // An empty word comes from two blanks in a row, a blank at the start, or the end of the text.
    // Such a blank widens the line but does not break it.
    if (word.empty())
    {
        if (fBlank)
        {
            m_pending += u' ';
            m_iLineWidth += Width(u" ");
        }
        return;
    }
    if (IsCode(word[0]))
    {
        Code(word);
        return;
    }
    const std::u16string withBlank = fBlank ? word + u' ' : word;
    // The blank after the word is left out of the test. With a width of 100 and a line at 60, a
    // word of 40 still fits; its blank then takes the line past 100, and the next word wraps.
    const INT32 iWordWidth = Width(word);
    // A word wider than the whole line starts no empty line of its own.
    if (m_iLineWidth + iWordWidth > m_iWidth && m_iLineWidth > 0)
    {
        // Counts the word that did not fit, so the result can exceed the wrap width.
        // CreateSpeechBox uses it to see how much wider the box would have to be. NewLine keeps a
        // value already set.
        if (m_iFirstLineWidth == -1)
            m_iFirstLineWidth = m_iLineWidth + iWordWidth;
        NewLine();
    }
    m_pending += withBlank;
    m_iLineWidth += Width(withBlank);
}

INT32 WrappedText::Run(const WCHAR16* wzText)
{
    // The first-line width stays -1 for a null text; an empty one gives 0.
    if (wzText == nullptr)
        return 0;
    std::u16string word;
    for (const WCHAR16* p = wzText;; ++p)
    {
        // The terminator ends a word as a blank does, so the last word needs no separate handling.
        if (*p == u' ' || *p == 0)
        {
            Word(word, *p == u' ');
            word.clear();
            if (*p == 0)
                break;
            continue;
        }
        word += *p;
    }
    // Taken before PrintPending empties the waiting text.
    const bool fOpenLine = !m_pending.empty() || m_iLineWidth > 0;
    PrintPending();
    if (m_iFirstLineWidth == -1)
        m_iFirstLineWidth = m_iLineWidth;
    // Text that ends in the alternate font has left the shadow off, which would carry over to
    // later printing.
    if (m_fPrint && m_fAlternate)
        SetFontShadow(FONT_SHADOW_DEFAULT);
    // Finished lines are already in m_y, and a last line still open adds its own height. With a
    // font height of 10 and a gap of 2, three lines give 24 + 12 = 36. A text ending in a new line
    // code adds nothing for the empty line after it.
    return m_y - m_iTop + (fOpenLine ? GetFontHeight(m_iFont) + m_iGap : 0);
}

INT32 FirstFreeSlot()
{
    for (INT32 i = 0; i < SPEECH_BOX_SLOTS; ++i)
        if (!s_boxes[static_cast<size_t>(i)])
            return i;
    return -1;
}
} // namespace

void PrintTextPiece(const WCHAR16* wzText, INT32 x, INT32 y, INT32 iWidth, INT32 iFont,
                    UINT8 ubForeground, UINT8 ubBackground, UINT32 uiJustification)
{
    if (wzText == nullptr)
        return;
    INT32 iX = x, iY = y;
    // Other justifications, left included, keep x and y as given. The text goes in as an argument
    // of %s, so a percent sign in it is not read as a format.
    if (uiJustification == JUSTIFY_CENTRE)
        AlignTextCenter(x, y, iWidth, GetFontHeight(iFont), iFont, &iX, &iY, u"%s", wzText);
    else if (uiJustification == JUSTIFY_RIGHT)
        AlignTextRight(x, y, iWidth, GetFontHeight(iFont), iFont, &iX, &iY, u"%s", wzText);
    // Font and colours are global and stay set after the call.
    SetFont(iFont);
    SetFontForeground(ubForeground);
    SetFontBackground(ubBackground);
    PrintTextColored(iX, iY, u"%s", wzText);
}

// Runs the same walk without drawing or touching the font shadow. The first-line width is wanted
// only by some callers, so its pointer may be null.
INT32 WrappedTextHeight(INT32 x, INT32 y, INT32 iWidth, INT32 iLineGap, INT32 iFont,
                        const WCHAR16* wzText, INT32* piFirstLineWidth)
{
    WrappedText walk(x, y, iWidth, iLineGap, iFont, 0, 0, JUSTIFY_LEFT, false);
    const INT32 iHeight = walk.Run(wzText);
    if (piFirstLineWidth != nullptr)
        *piFirstLineWidth = walk.FirstLineWidth();
    return iHeight;
}

INT32 PrintWrappedText(INT32 x, INT32 y, INT32 iWidth, INT32 iLineGap, INT32 iFont, UINT8 ubColour,
                       const WCHAR16* wzText, UINT8 ubBackground, UINT32 uiJustification)
{
    WrappedText walk(x, y, iWidth, iLineGap, iFont, ubColour, ubBackground, uiJustification, true);
    return walk.Run(wzText);
}

// Returns the slot index, or -1 on failure. On each failure after the box is made, the unique_ptr
// drops it and its surfaces go with it; the two size outputs are written only on success.
INT32 CreateSpeechBox(INT32, UINT8 ubBackground, UINT8 ubFrame, const WCHAR16* wzText,
                      INT32 iMaxWidth, INT32 iMargin, INT32 iTopMargin, INT32 iExtraHeight,
                      UINT16* pusWidth, UINT16* pusHeight, INT32 iTextColour)
{
    if (iMaxWidth >= MAX_BOX_WIDTH_REFUSED)
        return -1;
    const INT32 M = std::max(iMaxWidth, MIN_BOX_WIDTH);
    auto pBox = std::make_unique<SpeechBox>();
    pBox->ubBackgroundKind = ubBackground;
    pBox->ubFrameKind = ubFrame;
    pBox->iTextColour = iTextColour;
    if (!LoadResources(*pBox))
        return -1;
    pBox->text = wzText ? wzText : u"";

    const INT32 iFont = TwelvePointFont();
    const INT32 W = WidestLine(pBox->text);
    INT32 T = 0, B = 0;
    // T is the wrap width and B the box width before margins. With M = 300 and a widest line of
    // 200, 200 < 276 gives T = 201 and B = 224, so no line needs wrapping.
    if (W < M - FRAME_ALLOWANCE)
    {
        T = W + 1;
        B = W + FRAME_ALLOWANCE;
    }
    else
    {
        T = M - iMargin - TEXT_SLACK;
        B = M;
        INT32 iFirst = 0;
        WrappedTextHeight(0, 0, T, LINE_GAP, iFont, pBox->text.c_str(), &iFirst);
        // Widens the box a little when that keeps the first overflowing word on its line. With M =
        // 300 and no margin, T is 277; a first line of 290 is 13 over, so T becomes 290 and B 314.
        // A first line of 300 is 23 over, and T stays 277.
        if (iFirst > T && iFirst - T < OVERSHOOT_ALLOWED)
        {
            T = iFirst;
            B = iFirst + FRAME_ALLOWANCE;
        }
    }
    // Measured again because T may have just changed, and the height must match the lines that
    // will be printed.
    const INT32 H = WrappedTextHeight(0, 0, T, LINE_GAP, iFont, pBox->text.c_str(), nullptr);
    const INT32 iWidth = std::min(B + 2 * iMargin, WIDEST_BOX);
    const INT32 iHeight = H + iTopMargin + iExtraHeight + FRAME_ALLOWANCE;
    // A text height of 60 with a top margin of 5 and 10 extra gives 60 + 5 + 10 + 24 = 99. Checked
    // before the size is narrowed to 16 bits and the surface is made.
    if (iHeight >= HEIGHT_REFUSED || iWidth <= 0)
        return -1;
    pBox->usWidth = static_cast<UINT16>(iWidth);
    pBox->usHeight = static_cast<UINT16>(iHeight);

    VideoSurfaceDesc desc{};
    desc.usWidth = pBox->usWidth;
    desc.usHeight = pBox->usHeight;
    desc.ubBitDepth = 16;
    if (!AddVideoSurface(&desc, &pBox->iSurface))
    {
        pBox->iSurface = -1;
        return -1;
    }
    // The background goes first, since the frame and then the text are drawn over it.
    CopyBackground(*pBox);
    DrawFrame(*pBox);

    // From here printing lands in the box. There must be no return before the destination is set
    // back to the frame buffer, or later text would go to this surface.
    SetFontDestination(pBox->iSurface, 0, 0, iWidth, iHeight, false);
    SetFontShadow(NO_SHADOW);
    const UINT8 ubColour =
        static_cast<UINT8>(iTextColour == -1 ? SPEECH_DEFAULT_COLOUR : iTextColour);
    // Uses the same T, gap and font as the measurement, so the lines break where the height
    // assumed.
    PrintWrappedText(iMargin + TEXT_INSET, iTopMargin + TEXT_INSET, T, LINE_GAP, iFont, ubColour,
                     pBox->text.c_str(), SCREEN_BACKGROUND, JUSTIFY_LEFT);
    SetFontDestination(FRAME_BUFFER, 0, 0, SCREEN_WIDTH, SCREEN_HEIGHT, false);
    SetFontShadow(FONT_SHADOW_DEFAULT);

    // With every slot taken, the finished box is discarded.
    const INT32 iSlot = FirstFreeSlot();
    if (iSlot == -1)
        return -1;
    pBox->fCreated = 1;
    if (pusWidth)
        *pusWidth = pBox->usWidth;
    if (pusHeight)
        *pusHeight = pBox->usHeight;
    // The array takes ownership, and pBox is null from here on.
    s_boxes[static_cast<size_t>(iSlot)] = std::move(pBox);
    return iSlot;
}

bool DrawSpeechBox(INT32 iIndex, INT32 x, INT32 y, INT32 iDestSurface)
{
    SpeechBox* pBox = BoxAt(iIndex);
    if (pBox == nullptr)
        return false;
    BltVideoSurface(iDestSurface, pBox->iSurface, 0, x, y, 0, nullptr);
    // Only the frame buffer needs the host told which area changed; a caller drawing to another
    // surface handles that itself.
    if (iDestSurface == FRAME_BUFFER)
        HostInvalidateScreenRect(x, y, x + pBox->usWidth, y + pBox->usHeight, 0);
    return true;
}

// The destructor frees the surfaces and the slot is open again. The next box may get the same
// index, so an old handle must not be kept.
bool DeleteSpeechBox(INT32 iIndex)
{
    if (BoxAt(iIndex) == nullptr)
        return false;
    s_boxes[static_cast<size_t>(iIndex)].reset();
    return true;
}

// The pointer leads into the box's own string and ends with the box.
const WCHAR16* GetSpeechBoxText(INT32 iIndex)
{
    const SpeechBox* pBox = BoxAt(iIndex);
    return pBox ? pBox->text.c_str() : nullptr;
}

// The surface stays the box's property, and its id is good until DeleteSpeechBox.
INT32 GetSpeechBoxSurface(INT32 iIndex)
{
    const SpeechBox* pBox = BoxAt(iIndex);
    return pBox ? pBox->iSurface : -1;
}
