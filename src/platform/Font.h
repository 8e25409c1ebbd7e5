#pragma once
// Bitmap fonts and text printing. A font is a video object whose frame n is
// the glyph of the character at position n of the glyph table shared by all
// fonts. Texts are formatted with the game's wide formatter (at most 511
// characters) and printed into a surface by id or into a locked buffer.

#include <string>
#include <vector>

#include "platform/Blitters.h"
#include "platform/Types.h"

struct VideoObject;

inline constexpr int MAX_FONTS = 25;
inline constexpr int GLYPH_TABLE_SIZE = 252;
inline constexpr int FONT_TEXT_SIZE = 512;

struct GlyphTable
{
    UINT16 usCount;
    UINT16 usCharacters[GLYPH_TABLE_SIZE];
};

// The table of all fonts; the caller frees the record with delete once
// InitializeFonts has taken its copy.
GlyphTable* BuildGlyphTable();
// The second argument is not read; the shell passes 8.
bool InitializeFonts(const GlyphTable* pTable, UINT32 uiUnused = 8);
void FreeGlyphTable();
void FreeFonts();

// The glyph (frame) number of a character; 0 for one the table lacks.
UINT16 GlyphOfCharacter(char16_t wcCharacter);

INT32 LoadFont(const char* zFileName);
bool SetFont(INT32 iFont);
INT32 GetCurrentFont();
VideoObject* GetFontObject(INT32 iFont);
UINT16* GetFontPalette(INT32 iFont);
// The font draws through the given palette from now on; it stays the
// caller's (the font's own palette is kept and freed with the font).
void SetFontPalette(INT32 iFont, UINT16* pPalette16);
bool SetFontDestination(INT32 iSurfaceId, INT32 iLeft, INT32 iTop, INT32 iRight, INT32 iBottom,
                        bool fWrap);
void SetFontForeground(UINT8 ubIndex);
void SetFontBackground(UINT8 ubIndex);
UINT16 SetFontShadow(UINT8 ubIndex);
void SetFontShadowRGB(UINT8 ubRed, UINT8 ubGreen, UINT8 ubBlue);
void SaveFontSettings();
void RestoreFontSettings();

// What printing uses now (for tests and callers that draw beside text).
struct FontSettings
{
    INT32 iCurrentFont;
    INT32 iDestination;
    ClipRect clip;
    bool fWrap;
    UINT16 usForeground;
    UINT16 usBackground;
    UINT16 usShadow;
    UINT8 ubForegroundIndex;
    UINT8 ubBackgroundIndex;
};
FontSettings GetFontSettings();

// Texts printed past the right or bottom edge of their clip rectangle (the
// box they were given) since the list was last cleared: each such print
// counts once. The first few are kept with their position, for the tests'
// reports.
UINT32 TextOverflowCount();
const std::vector<std::string>& TextOverflowReports();
void ClearTextOverflows();
// While set, prints are not counted: a scrolling text runs past its box by
// design as it enters it.
void SetTextOverflowCounted(bool fCounted);

UINT16 GetFontHeight(INT32 iFont);
INT16 StringPixelWidth(const char16_t* zText, INT32 iFont);
INT16 SubstringPixelWidth(const char16_t* zText, UINT32 uiCount, INT32 iFont);
INT16 FormattedStringWidth(INT32 iFont, UINT32 uiMaxLength, const char16_t* zFormat, ...);
void AlignTextRight(INT32 iLeft, INT32 iTop, INT32 iWidth, INT32 iHeight, INT32 iFont, INT32* piX,
                    INT32* piY, const char16_t* zFormat, ...);
void AlignTextCenter(INT32 iLeft, INT32 iTop, INT32 iWidth, INT32 iHeight, INT32 iFont, INT32* piX,
                     INT32* piY, const char16_t* zFormat, ...);

void PrintText(INT32 iX, INT32 iY, const char16_t* zFormat, ...);
void PrintTextColored(INT32 iX, INT32 iY, const char16_t* zFormat, ...);
void PrintTextAndInvalidate(INT32 iX, INT32 iY, const char16_t* zFormat, ...);
void PrintTextToBuffer(UINT8* pBuffer, UINT32 uiPitch, INT32 iFont, INT32 iX, INT32 iY,
                       const char16_t* zFormat, ...);
void PrintTextColoredToBuffer(UINT8* pBuffer, UINT32 uiPitch, INT32 iFont, INT32 iX, INT32 iY,
                              const char16_t* zFormat, ...);
