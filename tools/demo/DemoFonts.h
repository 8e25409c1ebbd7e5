#pragma once
// The game's bitmap fonts and text palettes, rendered from the DejaVu
// TrueType fonts with FreeType.
//
// A font is a video object with one frame per glyph-table position. Every
// frame is a whole character cell (offsets 0, width = the advance, height =
// the line height), so the advance and the font height come out of the frame
// sizes as the printing code measures them. Glyph pixels follow the index
// convention of the text printer: 0 transparent, 1 the shadow, 2 and above
// the letter (2 to 15 a ramp from the top of the cell to its bottom).

#include <filesystem>
#include <string>
#include <vector>

#include "demo/DemoData.h"
#include "platform/ImageWriters.h"

enum class DemoFontStyle
{
    Plain,
    Shadow,     // a shadow one pixel down and right
    FullShadow, // a shadow all round the letter
    Engraved,   // a shadow one pixel up and left
    Mono,       // one colour, no ramp
};

struct DemoFontDescription
{
    const char* zName;     // file "Data\Fonts\<name>.dvg"
    const char* zTrueType; // file of the font directory
    UINT32 uiPixelSize;
    DemoFontStyle style;
    UINT8 ubRed, ubGreen, ubBlue; // the colour at the top of the ramp
};

// One row per font file that the game's start-up loads (the table loads two
// files twice, into slots of their own).
const std::vector<DemoFontDescription>& DemoFontTable();

inline constexpr UINT8 GLYPH_SHADOW_INDEX = 1;
inline constexpr UINT8 GLYPH_RAMP_FIRST = 2;
inline constexpr UINT8 GLYPH_RAMP_LAST = 15;

// The font file of one row; false with a message when FreeType cannot load
// or size the TrueType font.
bool RenderDemoFont(const DemoFontDescription& font, const std::filesystem::path& fontDirectory,
                    std::vector<UINT8>* pBytes, std::string* pError);

// The fifteen text palettes ("Data\Fonts\PaletteRed.dvg" ...): one-frame
// video objects whose palettes are the point, ramps in the font convention.
std::vector<DemoFile> BuildTextPalettes();

// Every font file and the text palettes under their game paths.
bool BuildDemoFonts(const std::filesystem::path& fontDirectory, std::vector<DemoFile>* pFiles,
                    std::string* pError);

// ---- captions drawn into the demo's pictures (menu entries, buttons, tabs)

// The folder of the TrueType fonts the captions are drawn from; the build's
// default until set (the data set's writer sets the one it was given).
void SetDemoCaptionFontDirectory(const std::filesystem::path& fontDirectory);

struct DemoCaptionStyle
{
    UINT8 ubInk;             // palette index of the letters
    UINT8 ubShadow;          // palette index of their shadow, 0 for none
    UINT32 uiPixelSize = 12; // the bold sans face's size
};

// Draws the text centred into the frame's pixels (one line; "\n" starts a
// second one below it). A text wider than the frame is set smaller until it
// fits. False when the font cannot be loaded: the picture stays captionless.
bool DrawDemoCaption(DvciFrameSource* pFrame, const char* zText, const DemoCaptionStyle& style);
// The same at an offset: the caption is centred in the w x h box at x, y of
// the frame.
bool DrawDemoCaptionIn(DvciFrameSource* pFrame, INT32 x, INT32 y, INT32 w, INT32 h,
                       const char* zText, const DemoCaptionStyle& style);
