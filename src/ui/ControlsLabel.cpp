// TextLabel: word wrapping, alignment and drawing of wide text.

#include <algorithm>

#include "game/Gameloop.h"
#include "platform/Font.h"
#include "platform/VideoHost.h"
#include "platform/VideoObject.h"
#include "platform/VideoSurface.h"
#include "ui/Controls.h"

namespace
{
constexpr UINT32 HORIZONTAL_MASK = LABEL_LEFT | LABEL_CENTRE | LABEL_RIGHT;
constexpr UINT32 VERTICAL_MASK = LABEL_VCENTRE | LABEL_TOP | LABEL_BOTTOM;
// Entry of TextPalettes used when a label's fAltPalette is set.
constexpr INT32 ALT_PALETTE = 1;

// Adds centring on whichever axis has no flag. LABEL_RIGHT alone becomes LABEL_RIGHT |
// LABEL_VCENTRE, so alignment is defined on both axes.
UINT32 CompleteFlags(UINT32 uiFlags)
{
    if ((uiFlags & HORIZONTAL_MASK) == 0)
        uiFlags |= LABEL_CENTRE;
    if ((uiFlags & VERTICAL_MASK) == 0)
        uiFlags |= LABEL_VCENTRE;
    return uiFlags;
}

INT32 Width(const WCHAR16* pText, size_t uiCount, INT32 iFont)
{
    return SubstringPixelWidth(pText, static_cast<UINT32>(uiCount), iFont);
}

UINT16* PaletteOfTable(INT32 iPalette)
{
    // An index outside the table gives null, and the callers then keep the font's current palette.
    if (iPalette < 0 || iPalette >= static_cast<INT32>(TEXT_PALETTE_COUNT))
        return nullptr;
    return TextPalettes[iPalette];
}
} // namespace

TextLabel::TextLabel()
{
    LabelInitDefault();
}

void TextLabel::LabelInitDefault()
{
    m_text.clear();
    fHasText = false;
    iFont = 0;
    uiFlags = LABEL_CENTRE | LABEL_VCENTRE;
    iShade = LABEL_DEFAULT_SHADE;
    iPalette = NO_PALETTE;
    fAltPalette = 0;
    iLineHeight = 0;
    rect = {0, 0, 0, 0};
    clip = {0, 0, 0, 0};
    uiLines = 0;
    uiWidth = 0;
    fDirty = 0;
    fOutline = 0;
}

void TextLabel::LabelInit(const ControlRect& layout, const WCHAR16* wzText, INT32 iTextFont,
                          UINT32 uiLabelFlags, INT32 iTextShade)
{
    // Null and empty text differ. Null turns drawing off through fHasText, while an empty string
    // still goes through the whole drawing path.
    fHasText = wzText != nullptr;
    m_text = wzText ? wzText : u"";
    iFont = iTextFont;
    rect = layout;
    clip = layout;
    uiFlags = CompleteFlags(uiLabelFlags);
    iShade = iTextShade;
    // Measuring reads the text, font, rectangle and flags, so it must come after all of them are
    // set.
    LabelMeasure();
    fDirty = 1;
}

void TextLabel::LabelSetText(const WCHAR16* wzText, INT32 iTextFont)
{
    fHasText = wzText != nullptr;
    m_text = wzText ? wzText : u"";
    iFont = iTextFont;
    LabelMeasure();
    fDirty = 1;
}

// Replaces the whole flag set, so LABEL_SINGLE_LINE must be passed again to be kept. It neither
// measures nor marks the label dirty; a LabelSetRect afterwards does both.
void TextLabel::LabelSetAlign(UINT32 uiLabelFlags)
{
    uiFlags = CompleteFlags(uiLabelFlags);
}

void TextLabel::LabelSetRect(const ControlRect& layout, bool fSetClip, bool fMeasure)
{
    rect = layout;
    // Without fSetClip the text moves but is still cut off at the old clip rectangle.
    if (fSetClip)
        clip = layout;
    if (fMeasure && fHasText)
        LabelMeasure();
    fDirty = 1;
}

void TextLabel::LabelSetLineHeight(INT32 iHeight)
{
    // Zero stands for the font's own height. With a font 12 high, a request for 10 is stored as 0
    // and one for 15 as 15, so lines never overlap through this setter.
    iLineHeight = iHeight < static_cast<INT32>(GetFontHeight(iFont)) ? 0 : iHeight;
}

INT32 TextLabel::LabelGetLineHeight() const
{
    return iLineHeight != 0 ? iLineHeight : static_cast<INT32>(GetFontHeight(iFont));
}

// Finds the top of the text block from the line count of LabelMeasure. Two lines of 12 in a box
// from 100 to 160 leave 36 free, so centred text starts at 118. Text taller than the box starts at
// the box's top whatever the alignment.
INT32 TextLabel::LabelTopY() const
{
    const INT32 iFree = rect.y2 - static_cast<INT32>(uiLines) * LabelGetLineHeight() - rect.y1;
    if (uiFlags & LABEL_TOP)
        return rect.y1;
    if (uiFlags & LABEL_BOTTOM)
        return rect.y1 + std::max(0, iFree);
    return rect.y1 + std::max(0, iFree / 2);
}

INT32 TextLabel::LabelAlignX(INT32 iLineWidth) const
{
    if (uiFlags & LABEL_CENTRE)
        return rect.x1 + std::max(0, (rect.x2 - rect.x1 - iLineWidth) / 2);
    if (uiFlags & LABEL_RIGHT)
        return std::max(rect.x1, rect.x2 - iLineWidth);
    return rect.x1;
}

void TextLabel::LabelGetText(WCHAR16* pBuffer, UINT32 uiCapacity) const
{
    if (pBuffer == nullptr || uiCapacity == 0)
        return;
    // One place is kept for the terminator, so a buffer of 5 receives at most 4 characters and the
    // zero.
    size_t uiCount = std::min<size_t>(m_text.size(), uiCapacity - 1);
    std::copy_n(m_text.begin(), uiCount, pBuffer);
    pBuffer[uiCount] = 0;
}

void TextLabel::LabelClear(UINT16 usColour)
{
    ColorFillVideoSurface(FRAME_BUFFER, rect.x1, rect.y1, rect.x2, rect.y2, usColour);
    HostInvalidateScreenRect(rect.x1, rect.y1, rect.x2, rect.y2, 0);
}

// Wraps by turning spaces of m_text into line feeds, at which DrawLines later splits. With 100
// pixels available, a space of 5 and words 60, 60 and 20 wide, the second word would reach 125, so
// the space before it becomes a break. The last word then ends at 65 + 20 = 85, giving uiLines = 2
// and uiWidth = 85.
void TextLabel::LabelMeasure()
{
    uiLines = 1;
    uiWidth = 0;
    const INT32 iAvailable = rect.x2 - rect.x1;
    if (uiFlags & LABEL_SINGLE_LINE)
    {
        uiWidth = static_cast<UINT32>(std::max(0, Width(m_text.c_str(), m_text.size(), iFont)));
        return;
    }
    const INT32 iSpace = Width(u" ", 1, iFont);
    INT32 iWidest = 0;
    INT32 iRunning = 0;
    size_t uiBreak = WideString::npos;
    size_t uiStart = 0;
    // A line is counted only where a space actually becomes a line feed, so
    // that a first word wider than the box does not count an empty line.
    auto breakLine = [&]()
    {
        if (uiBreak == WideString::npos)
            return false;
        m_text[uiBreak] = u'\n';
        ++uiLines;
        return true;
    };
    for (;;)
    {
        size_t uiEnd = m_text.find(u' ', uiStart);
        bool fLast = uiEnd == WideString::npos;
        size_t uiLength = (fLast ? m_text.size() : uiEnd) - uiStart;
        INT32 iWord = Width(m_text.c_str() + uiStart, uiLength, iFont);
        if (fLast)
        {
            INT32 iLastLine = iRunning + iWord;
            // A line exactly as wide as the box is broken too. breakLine changes the text, so it
            // must stay behind the width test.
            if (iRunning + iWord >= iAvailable && breakLine())
            {
                iWidest = std::max(iWidest, iRunning);
                iLastLine = iSpace + iWord;
            }
            iWidest = std::max(iWidest, iLastLine);
            break;
        }
        if (iRunning + iWord < iAvailable)
            iRunning += iWord + iSpace;
        else
        {
            if (breakLine())
                iWidest = std::max(iWidest, iRunning - iSpace);
            iRunning = iWord + iSpace;
        }
        // Updated only after the word was tested, so breakLine always acts on the space in front
        // of the current word.
        uiBreak = uiEnd;
        uiStart = uiEnd + 1;
    }
    uiWidth = static_cast<UINT32>(std::max(0, iWidest));
}

// Lays the lines out in the layout rectangle and hands each one, with its
// position moved by (dx, dy), to print.
template <typename Print> void TextLabel::DrawLines(INT32 dx, INT32 dy, Print print)
{
    const INT32 iFontHeight = GetFontHeight(iFont);
    const INT32 iStep = iLineHeight != 0 ? iLineHeight : iFontHeight;
    // Centres the glyphs in a taller line, rounding up: a line height of 15 with a font 12 high
    // drops them by (3 + 1) / 2 = 2 pixels.
    const INT32 iGlyphDrop = iLineHeight != 0 ? (iLineHeight - iFontHeight + 1) / 2 : 0;
    INT32 y = LabelTopY();
    size_t uiStart = 0;
    for (;;)
    {
        size_t uiEnd = m_text.find(u'\n', uiStart);
        size_t uiLength = (uiEnd == WideString::npos ? m_text.size() : uiEnd) - uiStart;
        WideString line = m_text.substr(uiStart, uiLength);
        INT32 iLineWidth = Width(line.c_str(), line.size(), iFont);
        const INT32 x = LabelAlignX(iLineWidth);
        print(x + dx, y + dy + iGlyphDrop, line);
        y += iStep;
        // Lines that would start at or below the bottom edge are skipped. The first line is handed
        // to print in any case.
        if (uiEnd == WideString::npos || y >= rect.y2)
            break;
        uiStart = uiEnd + 1;
    }
}

void TextLabel::LabelDraw(INT32 iOffset, bool fForced, INT32 iSurface)
{
    VideoObject* pFont = GetFontObject(iFont);
    if (!fHasText || !(fForced || fDirty) || pFont == nullptr)
        return;
    SetVideoObjectShade(pFont, static_cast<UINT32>(iShade));
    SetFont(iFont);
    SetFontDestination(iSurface, clip.x1, clip.y1, clip.x2, clip.y2, false);
    // The palette belongs to the font, not to this label. It is saved here and restored after
    // drawing so that other text in the same font keeps its colours.
    UINT16* pSaved = GetFontPalette(iFont);
    if (UINT16* pPalette = PaletteOfTable(iPalette))
        SetFontPalette(iFont, pPalette);
    // Set after iPalette's palette, so the alternative one wins when both apply.
    if (fAltPalette)
        if (UINT16* pPalette = PaletteOfTable(ALT_PALETTE))
            SetFontPalette(iFont, pPalette);
    // The text goes in as an argument of "%s", so a percent sign in a caption is printed and not
    // read as a format.
    DrawLines(iOffset, iOffset,
              [](INT32 x, INT32 y, const WideString& line)
              { PrintText(x, y, u"%s", line.c_str()); });
    SetFontPalette(iFont, pSaved);
    if (iSurface == FRAME_BUFFER)
        HostInvalidateScreenRect(rect.x1, rect.y1, rect.x2, rect.y2, 0);
    // The font destination is shared state. Resetting it to the full screen keeps this label's
    // clip from cutting off text printed later.
    SetFontDestination(FRAME_BUFFER, 0, 0, SCREEN_WIDTH, SCREEN_HEIGHT, false);
    fDirty = 0;
}

void TextLabel::LabelRenderText(UINT8* pPixels, UINT32 uiPitch, INT32 x, INT32 y, bool fForced)
{
    VideoObject* pFont = GetFontObject(iFont);
    if (!fHasText || !(fForced || fDirty) || pFont == nullptr || pPixels == nullptr)
        return;
    SetVideoObjectShade(pFont, static_cast<UINT32>(iShade));
    UINT16* pSaved = GetFontPalette(iFont);
    if (UINT16* pPalette = PaletteOfTable(iPalette))
        SetFontPalette(iFont, pPalette);
    if (fAltPalette)
        if (UINT16* pPalette = PaletteOfTable(ALT_PALETTE))
            SetFontPalette(iFont, pPalette);
    const bool fOutlined = fOutline != 0;
    const INT32 iTextFont = iFont;
    // Moves the layout so that the rectangle's corner lands on (x, y) in the buffer. With rect.x1
    // = 100 and x = 0, a line laid out at 130 is printed at 30.
    DrawLines(x - rect.x1, y - rect.y1,
              [&](INT32 px, INT32 py, const WideString& line)
              {
                  if (fOutlined)
                      PrintTextColoredToBuffer(pPixels, uiPitch, iTextFont, px, py, u"%s",
                                               line.c_str());
                  else
                      PrintTextToBuffer(pPixels, uiPitch, iTextFont, px, py, u"%s", line.c_str());
              });
    SetFontPalette(iFont, pSaved);
    // Shares the flag with LabelDraw, so after this an unforced LabelDraw paints nothing until the
    // label changes again.
    fDirty = 0;
}
