/*
 * Draws and measures text with bitmap fonts, where each character is looked up in a 65536-entry
 * map to get a frame number in the font's video object. InitializeFonts must fill that map before
 * text can come out right, and LoadFont then puts fonts into numbered slots. Font, destination,
 * clip rectangle, wrapping and colours live in one shared settings block that the screen printing
 * calls read; the buffer calls take their font and target as arguments but still use its clip,
 * wrap and colours. The public print calls format into a fixed-size local buffer and end in
 * PrintGlyphs, which blits glyph by glyph and records text that runs out of its box.
 */
#include "platform/Font.h"

#include <cstdarg>
#include <cstring>
#include <new>

#include "platform/Format.h"
#include "platform/ImageFile.h"
#include "platform/VideoHost.h"
#include "platform/VideoObject.h"
#include "platform/VideoSurface.h"

namespace
{
// A null entry in pFonts marks a free slot, and a non-null entry in pOwnPalettes means that font
// currently shows a palette set by a caller. Both arrays use the font number as index.
struct FontState
{
    VideoObject* pFonts[MAX_FONTS];
    // The palette each font came with, kept while another is set.
    UINT16* pOwnPalettes[MAX_FONTS];
    FontSettings settings;
    GlyphTable table;
};

// Starts with no current font, no destination and an empty clip rectangle, so nothing prints
// before a font is loaded and a destination is set.
FontState gFontState = {{}, {}, {-1, NO_SURFACE, {0, 0, 0, 0}, false, 0, 0, 0, 0, 0}, {}};
// Initialised from the line above, so a restore without an earlier save brings back these starting
// values.
FontSettings gSavedSettings = gFontState.settings;
// The glyph of every character, from the table.
UINT8 gGlyphOfCharacter[65536];

// The order here and in LATIN1 is the order of the frames in a font: moving an entry changes which
// glyph its character draws.
constexpr UINT16 PUNCTUATION[] = {0x21, 0x40, 0x23, 0x24, 0x25, 0x5E, 0x26, 0x2A, 0x28, 0x29, 0x2D,
                                  0x5F, 0x2B, 0x3D, 0x7C, 0x5C, 0x7B, 0x7D, 0x5B, 0x5D, 0x3A, 0x3B,
                                  0x22, 0x27, 0x3C, 0x3E, 0x2C, 0x2E, 0x3F, 0x2F, 0x20};
constexpr UINT16 LATIN1[] = {193, 192, 194, 196, 195, 197, 199, 201, 200, 202, 203, 205, 204, 206,
                             207, 209, 211, 210, 212, 214, 213, 216, 218, 217, 219, 220, 221, 225,
                             224, 226, 228, 227, 229, 231, 233, 232, 234, 235, 237, 236, 238, 239,
                             241, 243, 242, 244, 246, 245, 248, 250, 249, 251, 252, 254, 255, 223};
// The positions after these lists depend on their lengths: 26 + 26 + 10 letters and digits, 31 and
// 56 here, then 5 more characters end at position 153.
static_assert(sizeof(PUNCTUATION) / sizeof(UINT16) == 31);
static_assert(sizeof(LATIN1) / sizeof(UINT16) == 56);

bool ValidSlot(INT32 iFont)
{
    return iFont >= 0 && iFont < MAX_FONTS;
}

// Turns an out-of-range number such as -1 and an empty slot into the same null, so callers need a
// single check.
VideoObject* FontObject(INT32 iFont)
{
    return ValidSlot(iFont) ? gFontState.pFonts[iFont] : nullptr;
}

// The advance of a glyph: its width plus its x offset; 0 for a missing frame.
INT32 GlyphAdvance(const VideoObject* pFont, UINT16 usGlyph)
{
    ImageFrame frame;
    return GetVideoObjectFrameInfo(pFont, &frame, usGlyph) ? frame.usWidth + frame.sOffsetX : 0;
}

// Stops at the terminator or after uiMaxCount characters, whichever comes first. Newlines and
// wrapping play no part: the result is the length of one unbroken line.
INT32 TextWidth(const char16_t* zText, UINT32 uiMaxCount, const VideoObject* pFont)
{
    if (!zText || !pFont)
    {
        return 0;
    }
    INT32 iWidth = 0;
    for (UINT32 i = 0; i < uiMaxCount && zText[i] != 0; ++i)
    {
        iWidth += GlyphAdvance(pFont, GlyphOfCharacter(zText[i]));
    }
    return iWidth;
}

// zText must have room for FONT_TEXT_SIZE characters. It is terminated first, so a null format
// yields an empty string rather than stale stack contents.
void FormatInto(char16_t* zText, const char16_t* zFormat, va_list args)
{
    zText[0] = 0;
    if (zFormat)
    {
        FormatWideTextV(zText, FONT_TEXT_SIZE, zFormat, args);
    }
}

constexpr size_t TEXT_OVERFLOW_REPORTS_KEPT = 16;

// fCounted switches the recording on and off without touching what was already gathered.
struct TextOverflows
{
    UINT32 uiCount = 0;
    std::vector<std::string> reports;
    bool fCounted = true;
};

TextOverflows& Overflows()
{
    static TextOverflows overflows;
    return overflows;
}

// The count goes on rising after the report list is full: 20 overflowing strings give a count of
// 20 and 16 reports. A report reads like "Hi" at 10,20 in 0,0-640,480, with the position where
// printing began and the box as left,top-right,bottom.
void NoteTextOverflow(const char16_t* zText, INT32 iX, INT32 iY, const ClipRect& bounds)
{
    TextOverflows& overflows = Overflows();
    if (!overflows.fCounted)
        return;
    ++overflows.uiCount;
    if (overflows.reports.size() >= TEXT_OVERFLOW_REPORTS_KEPT)
        return;
    std::string text;
    // Reports are plain ASCII, so every other character becomes a question mark.
    for (const char16_t* p = zText; *p; ++p)
        text.push_back(*p < 0x80 ? static_cast<char>(*p) : '?');
    overflows.reports.push_back("\"" + text + "\" at " + std::to_string(iX) + "," +
                                std::to_string(iY) + " in " + std::to_string(bounds.iLeft) + "," +
                                std::to_string(bounds.iTop) + "-" + std::to_string(bounds.iRight) +
                                "," + std::to_string(bounds.iBottom));
}

// True when the glyph drawn at x, y shows a pixel at or past the box's
// right or bottom edge: the blank bearing of a cell may run past unseen.
bool GlyphInkPastBox(const VideoObject* pFont, UINT16 usGlyph, const ImageFrame& frame, INT32 iX,
                     INT32 iY, const ClipRect& bounds)
{
    const INT32 iLeft = iX + frame.sOffsetX;
    const INT32 iTop = iY + frame.sOffsetY;
    // Cheap way out for the usual case: when the whole cell fits, no pixel needs reading. Ink past
    // the left or top edge is not looked for.
    if (iLeft + frame.usWidth <= bounds.iRight && iTop + frame.usHeight <= bounds.iBottom)
        return false;
    for (UINT16 y = 0; y < frame.usHeight; ++y)
        for (UINT16 x = 0; x < frame.usWidth; ++x)
        {
            // Only the part outside the box matters. A 12-wide cell at 630 in a box ending at 640
            // has just its columns 10 and 11 examined, unless it also passes the bottom.
            if (iLeft + x < bounds.iRight && iTop + y < bounds.iBottom)
                continue;
            UINT8 ubIndex = 0;
            // Index 0 is the blank of a glyph, so a cell overhanging with nothing but zeros does
            // not count as overflow.
            if (GetVideoObjectPixel(&ubIndex, pFont, usGlyph, x, y) && ubIndex != 0)
                return true;
        }
    return false;
}

// Prints into locked pixels. Drawing is clipped to pBounds (the text clip
// rectangle cut to the destination); wrapping follows the text clip alone.
void PrintGlyphs(UINT8* pPixels, UINT32 uiPitch, VideoObject* pFont, INT32 iX, INT32 iY,
                 const char16_t* zText, bool fColored, const ClipRect& bounds)
{
    const FontSettings& settings = gFontState.settings;
    INT32 iStartX = iX;
    // iX and iY move with each glyph, so the starting point is kept for the overflow report.
    const INT32 iFirstX = iX, iFirstY = iY;
    bool fOverflow = false;
    for (const char16_t* p = zText; *p; ++p)
    {
        UINT16 usGlyph = GlyphOfCharacter(*p);
        ImageFrame frame;
        if (!GetVideoObjectFrameInfo(pFont, &frame, usGlyph))
        {
            // A glyph without a frame takes no space, which agrees with the 0 that GlyphAdvance
            // returns for it.
            continue;
        }
        // The break comes at the glyph that does not fit, not at a word boundary. Each glyph moves
        // down at most once, so one too large for the clip even at the line start is drawn clipped
        // and the loop still ends.
        if (settings.fWrap && FrameNeedsClipping(pFont, iX, iY, usGlyph, &settings.clip))
        {
            iX = iStartX;
            iY += frame.usHeight + frame.sOffsetY;
        }
        // After the first hit the pixel scan is skipped for the rest of the string, so one call
        // records at most one overflow.
        if (!fOverflow && GlyphInkPastBox(pFont, usGlyph, frame, iX, iY, bounds))
            fOverflow = true;
        // Coloured text takes its three colours from the settings and passes the bounds every
        // time. Plain text uses the unclipped blit for glyphs lying wholly inside, and the
        // clipping one only at the edges.
        if (fColored)
        {
            Blt8BPPTo16BPPTextClip(pPixels, uiPitch, pFont, iX, iY, usGlyph, &bounds,
                                   settings.usForeground, settings.usBackground, settings.usShadow);
        }
        else if (!FrameNeedsClipping(pFont, iX, iY, usGlyph, &bounds))
        {
            Blt8BPPTo16BPPTransparent(pPixels, uiPitch, pFont, iX, iY, usGlyph);
        }
        else
        {
            Blt8BPPTo16BPPTransparentClip(pPixels, uiPitch, pFont, iX, iY, usGlyph, &bounds);
        }
        // The same advance as GlyphAdvance; the two must stay equal or measured and aligned text
        // will not match what is printed.
        iX += frame.usWidth + frame.sOffsetX;
    }
    if (fOverflow)
        NoteTextOverflow(zText, iFirstX, iFirstY, bounds);
}

void PrintToDestination(INT32 iX, INT32 iY, const char16_t* zText, bool fColored)
{
    const FontSettings& settings = gFontState.settings;
    VideoObject* pFont = FontObject(settings.iCurrentFont);
    INT32 iDestination = settings.iDestination;
    VideoSurface* pSurface = nullptr;
    // A surface is refused here only if it is found and is not 16 bits deep. A destination with no
    // surface object goes on, and is turned away below if it has no bounds or cannot be locked.
    if (!pFont || (GetVideoSurface(&pSurface, iDestination) && pSurface->ubBitDepth != 16))
    {
        return;
    }
    ClipRect whole, bounds;
    // Done before locking, so these early returns owe no unlock.
    if (!GetSurfaceBounds(iDestination, &whole) ||
        !IntersectClipRects(settings.clip, whole, &bounds))
    {
        return;
    }
    UINT32 uiPitch = 0;
    UINT8* pPixels = LockVideoSurface(iDestination, &uiPitch);
    if (!pPixels)
    {
        return;
    }
    // Nothing may return between the lock and the unlock around this call.
    PrintGlyphs(pPixels, uiPitch, pFont, iX, iY, zText, fColored, bounds);
    UnlockVideoSurface(iDestination);
}

// The clip rectangle is used as it stands, since the buffer's size is not known here: the caller
// must have set one that lies within the buffer.
void PrintToBuffer(UINT8* pBuffer, UINT32 uiPitch, INT32 iFont, INT32 iX, INT32 iY,
                   const char16_t* zText, bool fColored)
{
    VideoObject* pFont = FontObject(iFont);
    if (!pBuffer || !pFont)
    {
        return;
    }
    PrintGlyphs(pBuffer, uiPitch, pFont, iX, iY, zText, fColored, gFontState.settings.clip);
}
} // namespace

// The position of a character in the table is its frame number in the font: 'A' is 0, 'a' 26, '0'
// 52, '!' 62, 193 is 93 and 0xFFF0 is 149. The caller owns the returned table; null means that
// memory ran out.
GlyphTable* BuildGlyphTable()
{
    GlyphTable* pTable = new (std::nothrow) GlyphTable{};
    if (!pTable)
    {
        return nullptr;
    }
    pTable->usCount = GLYPH_TABLE_SIZE;
    UINT16* p = pTable->usCharacters;
    for (UINT16 c = 65; c <= 90; ++c)
    {
        *p++ = c;
    }
    for (UINT16 c = 97; c <= 122; ++c)
    {
        *p++ = c;
    }
    for (UINT16 c = 48; c <= 57; ++c)
    {
        *p++ = c;
    }
    for (UINT16 c : PUNCTUATION)
    {
        *p++ = c;
    }
    for (UINT16 c : LATIN1)
    {
        *p++ = c;
    }
    for (UINT16 c = 0xFFF0; c <= 0xFFF4; ++c)
    {
        *p++ = c;
    }
    // Positions 154 to 249 stay empty.
    pTable->usCharacters[250] = 191;
    // Together with 250 this sits apart from the run above, so the table needs at least 252
    // positions.
    pTable->usCharacters[251] = 161;
    return pTable;
}

// A null or oversized table is refused before anything changes, leaving loaded fonts usable. On
// success all fonts are gone and must be loaded again, while the clip rectangle and the colours
// keep their values.
bool InitializeFonts(const GlyphTable* pTable, UINT32)
{
    if (!pTable || pTable->usCount > GLYPH_TABLE_SIZE)
    {
        return false;
    }
    // Fonts of an earlier start are freed, not dropped.
    FreeFonts();
    gFontState.settings.iCurrentFont = -1;
    gFontState.settings.iDestination = NO_SURFACE;
    gFontState.settings.fWrap = false;
    for (int i = 0; i < MAX_FONTS; ++i)
    {
        gFontState.pFonts[i] = nullptr;
        gFontState.pOwnPalettes[i] = nullptr;
    }
    // Copied whole, so the caller may free its table afterwards.
    gFontState.table = *pTable;
    // Characters absent from the table stay at glyph 0, which is 'A' in the table built above, so
    // they print as that glyph instead of being skipped.
    std::memset(gGlyphOfCharacter, 0, sizeof(gGlyphOfCharacter));
    // Later positions never take a character from an earlier one.
    for (int i = pTable->usCount - 1; i >= 0; --i)
    {
        // Walking downwards lets the lowest position write last and win. The empty positions all
        // hold character 0, which therefore ends up at the first of them.
        gGlyphOfCharacter[pTable->usCharacters[i]] = static_cast<UINT8>(i);
    }
    return true;
}

// Loaded fonts stay, but every character maps to glyph 0 until InitializeFonts runs again.
void FreeGlyphTable()
{
    gFontState.table = GlyphTable{};
    std::memset(gGlyphOfCharacter, 0, sizeof(gGlyphOfCharacter));
}

// The current font number is left as it was; it now names an empty slot, so printing does nothing.
void FreeFonts()
{
    for (int i = 0; i < MAX_FONTS; ++i)
    {
        VideoObject* pFont = gFontState.pFonts[i];
        if (pFont && gFontState.pOwnPalettes[i])
        {
            // The object gets its own palette back before it is freed, so that it does not go with
            // one that belongs to a caller.
            pFont->pPalette16 = gFontState.pOwnPalettes[i];
        }
        FreeVideoObject(pFont);
        gFontState.pFonts[i] = nullptr;
        gFontState.pOwnPalettes[i] = nullptr;
    }
}

UINT16 GlyphOfCharacter(char16_t wcCharacter)
{
    return gGlyphOfCharacter[static_cast<UINT16>(wcCharacter)];
}

// Uses the lowest free slot and returns its number, or -1 if the name is null or too long, the
// object cannot be created or all slots are taken.
INT32 LoadFont(const char* zFileName)
{
    // The length test has to come before the strcpy below, which has no limit of its own.
    if (!zFileName || std::strlen(zFileName) >= IMAGE_FILE_NAME_SIZE)
    {
        return -1;
    }
    for (INT32 iSlot = 0; iSlot < MAX_FONTS; ++iSlot)
    {
        if (gFontState.pFonts[iSlot])
        {
            continue;
        }
        VideoObjectDesc desc{};
        desc.fCreateFlags = VOBJ_CREATE_FROMFILE;
        std::strcpy(desc.zFileName, zFileName);
        VideoObject* pFont = CreateVideoObject(&desc);
        if (!pFont)
        {
            return -1;
        }
        gFontState.pFonts[iSlot] = pFont;
        gFontState.pOwnPalettes[iSlot] = nullptr;
        // The first font loaded becomes current by itself; later ones need SetFont.
        if (gFontState.settings.iCurrentFont == -1)
        {
            gFontState.settings.iCurrentFont = iSlot;
        }
        return iSlot;
    }
    return -1;
}

// The number is stored unchecked and the result is true even for an empty slot; printing then
// finds no font and draws nothing.
bool SetFont(INT32 iFont)
{
    gFontState.settings.iCurrentFont = iFont;
    return true;
}

INT32 GetCurrentFont()
{
    return gFontState.settings.iCurrentFont;
}

VideoObject* GetFontObject(INT32 iFont)
{
    return FontObject(iFont);
}

// Gives the palette in use, which may be one passed to SetFontPalette. Null when the slot holds no
// font.
UINT16* GetFontPalette(INT32 iFont)
{
    VideoObject* pFont = FontObject(iFont);
    return pFont ? pFont->pPalette16 : nullptr;
}

// Keeps the pointer, not a copy, so the palette must stay alive while the font uses it.
void SetFontPalette(INT32 iFont, UINT16* pPalette16)
{
    VideoObject* pFont = FontObject(iFont);
    if (!pFont || !pPalette16)
    {
        return;
    }
    // Only the first change saves the font's own palette. Without this test a second change would
    // store the first caller's palette as the font's own.
    if (!gFontState.pOwnPalettes[iFont])
    {
        gFontState.pOwnPalettes[iFont] = pFont->pPalette16;
    }
    pFont->pPalette16 = pPalette16;
    pFont->pShadeCurrent = pPalette16;
}

// The rectangle need not fit the surface: PrintToDestination cuts it at each print. Wrapping,
// however, follows it uncut.
bool SetFontDestination(INT32 iSurfaceId, INT32 iLeft, INT32 iTop, INT32 iRight, INT32 iBottom,
                        bool fWrap)
{
    gFontState.settings.iDestination = iSurfaceId;
    gFontState.settings.clip = ClipRect{iLeft, iTop, iRight, iBottom};
    gFontState.settings.fWrap = fWrap;
    return true;
}

namespace
{
// Reads the font's RGB palette, so a 16-bit palette given to SetFontPalette has no effect on the
// colours chosen here. On false, pusColour is not written.
bool CurrentPaletteColour(UINT8 ubIndex, UINT16* pusColour)
{
    VideoObject* pFont = FontObject(gFontState.settings.iCurrentFont);
    if (!pFont || !pFont->pPalette)
    {
        return false;
    }
    const PaletteEntry& entry = pFont->pPalette[ubIndex];
    *pusColour = RGBToPixel(MakeRGB(entry.ubRed, entry.ubGreen, entry.ubBlue));
    return true;
}
} // namespace

// The colour is converted now and stored, so a later SetFont does not change it. Without a usable
// font both index and colour keep their old values.
void SetFontForeground(UINT8 ubIndex)
{
    UINT16 usColour;
    if (CurrentPaletteColour(ubIndex, &usColour))
    {
        gFontState.settings.ubForegroundIndex = ubIndex;
        gFontState.settings.usForeground = usColour;
    }
}

void SetFontBackground(UINT8 ubIndex)
{
    UINT16 usColour;
    if (CurrentPaletteColour(ubIndex, &usColour))
    {
        gFontState.settings.ubBackgroundIndex = ubIndex;
        gFontState.settings.usBackground = usColour;
    }
}

// Returns the shadow in force afterwards, which is the previous one when no colour could be read.
UINT16 SetFontShadow(UINT8 ubIndex)
{
    UINT16 usColour;
    if (CurrentPaletteColour(ubIndex, &usColour))
    {
        // A shadow asked for is drawn even where its colour converts to black.
        gFontState.settings.usShadow = (ubIndex != 0 && usColour == 0) ? 1 : usColour;
    }
    return gFontState.settings.usShadow;
}

// Needs no font, and unlike SetFontShadow it stores a black of 0 unchanged.
void SetFontShadowRGB(UINT8 ubRed, UINT8 ubGreen, UINT8 ubBlue)
{
    gFontState.settings.usShadow = RGBToPixel(MakeRGB(ubRed, ubGreen, ubBlue));
}

// There is one saved copy, so a second save overwrites the first and pairs cannot be nested.
// Palettes set with SetFontPalette are not part of it.
void SaveFontSettings()
{
    gSavedSettings = gFontState.settings;
}

void RestoreFontSettings()
{
    gFontState.settings = gSavedSettings;
}

FontSettings GetFontSettings()
{
    return gFontState.settings;
}

UINT32 TextOverflowCount()
{
    return Overflows().uiCount;
}

// The reference is to the live list: later overflows add to it and ClearTextOverflows empties it.
const std::vector<std::string>& TextOverflowReports()
{
    return Overflows().reports;
}

void ClearTextOverflows()
{
    // A fresh object also turns counting back on, so counting must be switched off after clearing,
    // not before.
    Overflows() = TextOverflows();
}

void SetTextOverflowCounted(bool fCounted)
{
    Overflows().fCounted = fCounted;
}

// Measured on frame 0 alone, as height plus y offset, and 0 if that frame cannot be read. Wrapping
// in PrintGlyphs steps by the height of the glyph that wraps instead.
UINT16 GetFontHeight(INT32 iFont)
{
    ImageFrame frame;
    if (!GetVideoObjectFrameInfo(FontObject(iFont), &frame, 0))
    {
        return 0;
    }
    return static_cast<UINT16>(frame.usHeight + frame.sOffsetY);
}

INT16 StringPixelWidth(const char16_t* zText, INT32 iFont)
{
    // The limit is the largest 32-bit value, so in effect only the terminator ends the count.
    return static_cast<INT16>(TextWidth(zText, 0xFFFFFFFF, FontObject(iFont)));
}

INT16 SubstringPixelWidth(const char16_t* zText, UINT32 uiCount, INT32 iFont)
{
    return static_cast<INT16>(TextWidth(zText, uiCount, FontObject(iFont)));
}

namespace
{
// The pixel width of formatted text, as the alignment routines measure it.
INT32 FormattedWidthV(INT32 iFont, const char16_t* zFormat, va_list args)
{
    char16_t zText[FONT_TEXT_SIZE];
    FormatInto(zText, zFormat, args);
    return StringPixelWidth(zText, iFont);
}

// The top that centres a line of the font vertically in a box.
INT32 CentredTextTop(INT32 iTop, INT32 iHeight, INT32 iFont)
{
    return iTop + (iHeight - GetFontHeight(iFont)) / 2;
}

void PrintFormattedV(INT32 iX, INT32 iY, bool fColored, const char16_t* zFormat, va_list args)
{
    char16_t zText[FONT_TEXT_SIZE];
    FormatInto(zText, zFormat, args);
    PrintToDestination(iX, iY, zText, fColored);
}

void PrintFormattedToBufferV(UINT8* pBuffer, UINT32 uiPitch, INT32 iFont, INT32 iX, INT32 iY,
                             bool fColored, const char16_t* zFormat, va_list args)
{
    char16_t zText[FONT_TEXT_SIZE];
    FormatInto(zText, zFormat, args);
    PrintToBuffer(pBuffer, uiPitch, iFont, iX, iY, zText, fColored);
}
} // namespace

// uiMaxLength counts characters of the formatted result, not of the format string.
INT16 FormattedStringWidth(INT32 iFont, UINT32 uiMaxLength, const char16_t* zFormat, ...)
{
    char16_t zText[FONT_TEXT_SIZE];
    va_list args;
    va_start(args, zFormat);
    FormatInto(zText, zFormat, args);
    va_end(args);
    return static_cast<INT16>(TextWidth(zText, uiMaxLength, FontObject(iFont)));
}

// Only computes a position; the caller prints there with the same font and text. With left 10,
// width 100 and a 37-pixel text, x is 73. Text wider than the box starts left of it.
void AlignTextRight(INT32 iLeft, INT32 iTop, INT32 iWidth, INT32 iHeight, INT32 iFont, INT32* piX,
                    INT32* piY, const char16_t* zFormat, ...)
{
    va_list args;
    va_start(args, zFormat);
    INT32 iTextWidth = FormattedWidthV(iFont, zFormat, args);
    va_end(args);
    *piX = iLeft + iWidth - iTextWidth;
    *piY = CentredTextTop(iTop, iHeight, iFont);
}

// The added 1 puts an odd spare pixel on the left: a 37-pixel text in a width of 100 starts 32
// pixels in and leaves 31 on the right.
void AlignTextCenter(INT32 iLeft, INT32 iTop, INT32 iWidth, INT32 iHeight, INT32 iFont, INT32* piX,
                     INT32* piY, const char16_t* zFormat, ...)
{
    va_list args;
    va_start(args, zFormat);
    INT32 iTextWidth = FormattedWidthV(iFont, zFormat, args);
    va_end(args);
    *piX = iLeft + (iWidth - iTextWidth + 1) / 2;
    *piY = CentredTextTop(iTop, iHeight, iFont);
}

void PrintText(INT32 iX, INT32 iY, const char16_t* zFormat, ...)
{
    va_list args;
    va_start(args, zFormat);
    PrintFormattedV(iX, iY, false, zFormat, args);
    va_end(args);
}

void PrintTextColored(INT32 iX, INT32 iY, const char16_t* zFormat, ...)
{
    va_list args;
    va_start(args, zFormat);
    PrintFormattedV(iX, iY, true, zFormat, args);
    va_end(args);
}

// Formats here rather than through PrintFormattedV because the finished text is needed twice, to
// draw and to measure.
void PrintTextAndInvalidate(INT32 iX, INT32 iY, const char16_t* zFormat, ...)
{
    char16_t zText[FONT_TEXT_SIZE];
    va_list args;
    va_start(args, zFormat);
    FormatInto(zText, zFormat, args);
    va_end(args);
    PrintToDestination(iX, iY, zText, false);
    INT32 iFont = gFontState.settings.iCurrentFont;
    INT16 sWidth = StringPixelWidth(zText, iFont);
    // The rectangle is that of one unwrapped line: text at 10,20 that is 50 wide in a 12-pixel
    // font gives 10,20 to 60,32.
    HostInvalidateScreenRect(iX, iY, iX + sWidth, iY + GetFontHeight(iFont), 1);
}

// The font is given explicitly, so the current font is neither used nor changed.
void PrintTextToBuffer(UINT8* pBuffer, UINT32 uiPitch, INT32 iFont, INT32 iX, INT32 iY,
                       const char16_t* zFormat, ...)
{
    va_list args;
    va_start(args, zFormat);
    PrintFormattedToBufferV(pBuffer, uiPitch, iFont, iX, iY, false, zFormat, args);
    va_end(args);
}

void PrintTextColoredToBuffer(UINT8* pBuffer, UINT32 uiPitch, INT32 iFont, INT32 iX, INT32 iY,
                              const char16_t* zFormat, ...)
{
    va_list args;
    va_start(args, zFormat);
    PrintFormattedToBufferV(pBuffer, uiPitch, iFont, iX, iY, true, zFormat, args);
    va_end(args);
}
