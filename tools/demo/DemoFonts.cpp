#include "demo/DemoFonts.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cstdlib>
#include <memory>

#include "platform/Font.h"
#include "platform/Format.h"
#include "platform/ImageWriters.h"

namespace
{
constexpr const char* SANS = "DejaVuSans.ttf";
constexpr const char* SANS_BOLD = "DejaVuSans-Bold.ttf";
constexpr const char* SANS_MONO = "DejaVuSansMono.ttf";
constexpr const char* SERIF = "DejaVuSerif.ttf";
constexpr const char* SERIF_BOLD = "DejaVuSerif-Bold.ttf";

// Coverage from which an anti-aliased pixel counts as part of the letter;
// the game's text printer has no partial pixels.
constexpr UINT8 COVERAGE_THRESHOLD = 100;
constexpr char16_t FIRST_SPECIAL_GLYPH = 0xFFF0;
constexpr char16_t LAST_SPECIAL_GLYPH = 0xFFF4;
constexpr float RAMP_DARKEST = 0.6f;
constexpr UINT8 ENTRY_TEXT_INDEX = 141;
constexpr UINT8 ENTRY_MARKED_BACK_INDEX = 205;
constexpr UINT8 INK_INDEX = 208;
constexpr const char* CELL_LETTERS =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";

// A character cell as letter coverage (true) before the style is applied.
struct GlyphMask
{
    int iWidth = 1;
    int iHeight = 1;
    std::vector<bool> inked;

    void Resize(int iNewWidth, int iNewHeight)
    {
        iWidth = std::max(iNewWidth, 1);
        iHeight = std::max(iNewHeight, 1);
        inked.assign(static_cast<size_t>(iWidth) * iHeight, false);
    }
    bool At(int iX, int iY) const
    {
        return iX >= 0 && iY >= 0 && iX < iWidth && iY < iHeight &&
               inked[static_cast<size_t>(iY) * iWidth + iX];
    }
    void Set(int iX, int iY)
    {
        if (iX >= 0 && iY >= 0 && iX < iWidth && iY < iHeight)
            inked[static_cast<size_t>(iY) * iWidth + iX] = true;
    }
};

struct Margins
{
    int iLeft = 0, iTop = 0, iRight = 0, iBottom = 0;
};

Margins StyleMargins(DemoFontStyle style)
{
    switch (style)
    {
    case DemoFontStyle::Shadow:
        // The shadow falls inside the cell (a letter's right bearing leaves
        // it room; below the lowest row it is cut): the cell stays as tall
        // and as wide as the letters, so lines fit rows of the font's size.
        return {0, 0, 0, 0};
    case DemoFontStyle::FullShadow:
        return {1, 1, 1, 1};
    case DemoFontStyle::Engraved:
        return {1, 1, 0, 0};
    case DemoFontStyle::Mono:
        // The text buttons' font: a blank column after each letter keeps a
        // pressed button's text, shifted one pixel, inside its area.
        return {0, 0, 1, 0};
    case DemoFontStyle::Plain:
        break;
    }
    return {};
}

// Where a letter pixel casts its shadow, relative to it.
std::vector<std::pair<int, int>> ShadowOffsets(DemoFontStyle style)
{
    switch (style)
    {
    case DemoFontStyle::Shadow:
        return {{1, 1}};
    case DemoFontStyle::FullShadow:
        return {{-1, -1}, {0, -1}, {1, -1}, {-1, 0}, {1, 0}, {-1, 1}, {0, 1}, {1, 1}};
    case DemoFontStyle::Engraved:
        return {{-1, -1}};
    case DemoFontStyle::Plain:
    case DemoFontStyle::Mono:
        break;
    }
    return {};
}

struct FreeTypeLibrary
{
    FT_Library library = nullptr;
    FT_Face face = nullptr;
    ~FreeTypeLibrary()
    {
        if (face != nullptr)
            FT_Done_Face(face);
        if (library != nullptr)
            FT_Done_FreeType(library);
    }
};

class GlyphRenderer
{
  public:
    // The cell is as tall as the ink of the plain letters and digits: from
    // the top of the tallest of them to the bottom of the deepest. The
    // font's own ascender leaves blank rows above every capital, which
    // pushes a line down in its row and past a row of the interface's
    // height; the few marks above the capitals' accents are cut instead.
    GlyphRenderer(FT_Face face) : m_face(face)
    {
        for (const char* p = CELL_LETTERS; *p; ++p)
        {
            if (FT_Load_Char(face, static_cast<FT_ULong>(*p), FT_LOAD_RENDER) != 0)
                continue;
            const FT_GlyphSlot slot = face->glyph;
            m_iAscender = std::max(m_iAscender, slot->bitmap_top);
            m_iDescender =
                std::max(m_iDescender, static_cast<int>(slot->bitmap.rows) - slot->bitmap_top);
        }
        if (m_iAscender <= 0)
            m_iAscender = static_cast<int>((face->size->metrics.ascender + 63) >> 6);
        m_iSpaceAdvance = std::max(1, Render(u' ').iWidth);
    }

    int LineHeight() const { return m_iAscender + m_iDescender; }

    GlyphMask Render(char16_t wcCharacter) const
    {
        GlyphMask mask;
        if (wcCharacter == 0)
        {
            // An empty position of the glyph table: a blank the width of a space.
            mask.Resize(m_iSpaceAdvance, LineHeight());
            return mask;
        }
        if (wcCharacter >= FIRST_SPECIAL_GLYPH && wcCharacter <= LAST_SPECIAL_GLYPH)
            return Special(wcCharacter);
        if (FT_Load_Char(m_face, wcCharacter, FT_LOAD_RENDER) != 0)
        {
            mask.Resize(m_iSpaceAdvance, LineHeight());
            return mask;
        }
        const FT_GlyphSlot slot = m_face->glyph;
        const FT_Bitmap& bitmap = slot->bitmap;
        int iAdvance = static_cast<int>((slot->advance.x + 32) >> 6);
        // A letter that starts left of its origin is moved right into the cell.
        int iShift = std::max(0, -slot->bitmap_left);
        int iLeft = slot->bitmap_left + iShift;
        int iWidth = std::max(iAdvance + iShift, iLeft + static_cast<int>(bitmap.width));
        mask.Resize(iWidth, LineHeight());
        int iTop = m_iAscender - slot->bitmap_top;
        for (unsigned int y = 0; y < bitmap.rows; ++y)
        {
            const unsigned char* pRow = bitmap.buffer + static_cast<ptrdiff_t>(y) * bitmap.pitch;
            for (unsigned int x = 0; x < bitmap.width; ++x)
            {
                if (pRow[x] >= COVERAGE_THRESHOLD)
                    mask.Set(iLeft + static_cast<int>(x), iTop + static_cast<int>(y));
            }
        }
        return mask;
    }

  private:
    // The font's special glyphs: a bullet and four arrow heads (right, left,
    // up, down), sized to the capital letters.
    GlyphMask Special(char16_t wcCharacter) const
    {
        int iSize = std::max(3, m_iAscender * 2 / 3);
        GlyphMask mask;
        mask.Resize(iSize + 2, LineHeight());
        int iTop = m_iAscender - iSize;
        for (int y = 0; y < iSize; ++y)
        {
            for (int x = 0; x < iSize; ++x)
            {
                int iCentre2 = iSize - 1; // twice the centre
                int dx2 = 2 * x - iCentre2;
                int dy2 = 2 * y - iCentre2;
                bool fInk = false;
                switch (wcCharacter - FIRST_SPECIAL_GLYPH)
                {
                case 0:
                    fInk = dx2 * dx2 + dy2 * dy2 <= iSize * iSize;
                    break;
                case 1:
                    fInk = std::abs(dy2) <= 2 * (iSize - 1 - x) + 1;
                    break;
                case 2:
                    fInk = std::abs(dy2) <= 2 * x + 1;
                    break;
                case 3:
                    fInk = std::abs(dx2) <= 2 * y + 1;
                    break;
                default:
                    fInk = std::abs(dx2) <= 2 * (iSize - 1 - y) + 1;
                    break;
                }
                if (fInk)
                    mask.Set(x + 1, iTop + y);
            }
        }
        return mask;
    }

    FT_Face m_face;
    int m_iAscender = 0;
    int m_iDescender = 0;
    int m_iSpaceAdvance = 1;
};

DvciFrameSource StyledFrame(const GlyphMask& mask, DemoFontStyle style)
{
    Margins margins = StyleMargins(style);
    std::vector<std::pair<int, int>> shadows = ShadowOffsets(style);
    DvciFrameSource frame;
    int iWidth = mask.iWidth + margins.iLeft + margins.iRight;
    int iHeight = mask.iHeight + margins.iTop + margins.iBottom;
    frame.usWidth = static_cast<UINT16>(iWidth);
    frame.usHeight = static_cast<UINT16>(iHeight);
    frame.indexes.assign(static_cast<size_t>(iWidth) * iHeight, 0);
    for (int y = 0; y < iHeight; ++y)
    {
        for (int x = 0; x < iWidth; ++x)
        {
            int mx = x - margins.iLeft;
            int my = y - margins.iTop;
            UINT8 ubIndex = 0;
            if (mask.At(mx, my))
            {
                int iRamp = GLYPH_RAMP_LAST - GLYPH_RAMP_FIRST;
                ubIndex = style == DemoFontStyle::Mono
                              ? GLYPH_RAMP_FIRST
                              : static_cast<UINT8>(GLYPH_RAMP_FIRST + y * iRamp / iHeight);
            }
            else
            {
                for (auto [dx, dy] : shadows)
                {
                    if (mask.At(mx - dx, my - dy))
                        ubIndex = GLYPH_SHADOW_INDEX;
                }
            }
            frame.indexes[static_cast<size_t>(y) * iWidth + x] = ubIndex;
        }
    }
    return frame;
}

// Index 0 black (transparent), 1 the near-black shadow, 2 to 15 the colour
// from full brightness down to 60 percent. The text colours the game names
// by a higher index (the notices' 71, the speech boxes' 208) print in a dark
// ink that reads on the light boxes: black would be the transparent colour.
Palette256 RampPalette(UINT8 ubRed, UINT8 ubGreen, UINT8 ubBlue)
{
    Palette256 palette{};
    constexpr PaletteEntry DARK_INK{48, 32, 20, 0};
    for (size_t i = GLYPH_RAMP_LAST + 1; i < palette.size(); ++i)
        palette[i] = DARK_INK;
    palette[GLYPH_SHADOW_INDEX] = PaletteEntry{12, 12, 12, 0};
    for (int i = GLYPH_RAMP_FIRST; i <= GLYPH_RAMP_LAST; ++i)
    {
        float flScale = 1.0f - (1.0f - RAMP_DARKEST) * static_cast<float>(i - GLYPH_RAMP_FIRST) /
                                   static_cast<float>(GLYPH_RAMP_LAST - GLYPH_RAMP_FIRST);
        auto scaled = [flScale](UINT8 ub)
        { return static_cast<UINT8>(std::max(1.0f, static_cast<float>(ub) * flScale)); };
        palette[i] = PaletteEntry{scaled(ubRed), scaled(ubGreen), scaled(ubBlue), 0};
    }
    // The colours the interface names by index: the entry fields' text
    // (dark on their light field), their marking and its text, and the
    // speech boxes' ink on parchment (the same index as the marked text).
    palette[ENTRY_TEXT_INDEX] = PaletteEntry{20, 18, 50, 0};
    palette[ENTRY_MARKED_BACK_INDEX] = PaletteEntry{150, 190, 245, 0};
    palette[INK_INDEX] = PaletteEntry{50, 28, 12, 0};
    return palette;
}

std::string FontGamePath(const char* zName)
{
    char zPath[128];
    FormatText(zPath, sizeof(zPath), "Data\\Fonts\\%s.dvg", zName);
    return zPath;
}
} // namespace

const std::vector<DemoFontDescription>& DemoFontTable()
{
    using S = DemoFontStyle;
    static const std::vector<DemoFontDescription> table = {
        {"LargeFont", SERIF_BOLD, 24, S::Shadow, 240, 200, 90},
        {"SmallFont", SANS, 11, S::Shadow, 230, 220, 200},
        {"Kar_Text_Font", SERIF, 10, S::Shadow, 235, 225, 195},
        {"CalligraphyFont", SERIF, 18, S::Plain, 250, 230, 160},
        {"CalligraphyFontFullShadow", SERIF, 18, S::FullShadow, 250, 230, 160},
        {"SmFnt", SANS, 10, S::Plain, 220, 220, 220},
        {"TinyMonoFont", SANS_MONO, 9, S::Plain, 200, 200, 200},
        {"ButtonFont", SANS_BOLD, 12, S::Shadow, 250, 240, 210},
        {"Engraved", SERIF_BOLD, 16, S::Engraved, 180, 170, 150},
        {"Embossed", SERIF_BOLD, 16, S::Shadow, 220, 210, 190},
        {"Kar_Text_Font_Bold", SERIF_BOLD, 10, S::Shadow, 235, 225, 195},
        {"kar_text_font_monopalette", SERIF, 10, S::Mono, 255, 255, 255},
        {"Opt_title_font", SERIF_BOLD, 20, S::Shadow, 230, 210, 140},
        {"Opt_detail_font", SANS, 12, S::Plain, 210, 230, 210},
        {"Profession", SERIF_BOLD, 14, S::Shadow, 220, 200, 150},
        {"Font10Arial", SANS, 10, S::Plain, 255, 255, 255},
        {"dialog_font", SANS, 12, S::Shadow, 240, 235, 220},
        {"monsterdamage_font", SANS_BOLD, 14, S::FullShadow, 255, 60, 40},
        {"FONT12POINT1", SANS, 12, S::Plain, 255, 255, 255},
    };
    return table;
}

bool RenderDemoFont(const DemoFontDescription& font, const std::filesystem::path& fontDirectory,
                    std::vector<UINT8>* pBytes, std::string* pError)
{
    FreeTypeLibrary ft;
    std::string path = (fontDirectory / font.zTrueType).string();
    if (FT_Init_FreeType(&ft.library) != 0)
    {
        *pError = "FreeType did not start";
        return false;
    }
    if (FT_New_Face(ft.library, path.c_str(), 0, &ft.face) != 0 ||
        FT_Set_Pixel_Sizes(ft.face, 0, font.uiPixelSize) != 0)
    {
        *pError = "cannot load the TrueType font " + path;
        return false;
    }
    GlyphRenderer renderer(ft.face);
    std::unique_ptr<GlyphTable> pTable(BuildGlyphTable());
    std::vector<DvciFrameSource> frames;
    frames.reserve(pTable->usCount);
    for (UINT16 i = 0; i < pTable->usCount; ++i)
        frames.push_back(StyledFrame(renderer.Render(pTable->usCharacters[i]), font.style));
    *pBytes = WriteDvciFrames(RampPalette(font.ubRed, font.ubGreen, font.ubBlue), frames, true);
    return true;
}

std::vector<DemoFile> BuildTextPalettes()
{
    struct TextPalette
    {
        const char* zName;
        UINT8 ubRed, ubGreen, ubBlue;
    };
    // In the order of the parts of the interface image that holds them.
    static const TextPalette PALETTES[] = {
        {"PaletteRed", 230, 40, 30},        {"PaletteGreen", 60, 210, 60},
        {"PalettePurple", 170, 70, 210},    {"PaletteBlue", 70, 110, 240},
        {"PaletteOrange", 250, 140, 30},    {"PaletteYellow", 250, 230, 60},
        {"PalettePink", 250, 140, 190},     {"PaletteBrown", 160, 110, 60},
        {"PaletteWhite", 250, 250, 250},    {"PaletteRust", 190, 80, 40},
        {"PaletteBronze", 200, 150, 80},    {"PaletteGray", 160, 160, 160},
        {"PaletteBeige", 230, 215, 170},    {"PaletteOptGreen", 150, 220, 130},
        {"PaletteOptWhite", 240, 240, 225},
    };
    std::vector<DemoFile> files;
    for (const TextPalette& entry : PALETTES)
    {
        DvciFrameSource swatch{0, 0, 1, 1, {GLYPH_RAMP_FIRST}};
        files.push_back(
            {FontGamePath(entry.zName),
             WriteDvciFrames(RampPalette(entry.ubRed, entry.ubGreen, entry.ubBlue), {swatch})});
    }
    return files;
}

bool BuildDemoFonts(const std::filesystem::path& fontDirectory, std::vector<DemoFile>* pFiles,
                    std::string* pError)
{
    for (const DemoFontDescription& font : DemoFontTable())
    {
        DemoFile file{FontGamePath(font.zName), {}};
        if (!RenderDemoFont(font, fontDirectory, &file.bytes, pError))
            return false;
        pFiles->push_back(std::move(file));
    }
    for (DemoFile& file : BuildTextPalettes())
        pFiles->push_back(std::move(file));
    return true;
}

// ---- captions

namespace
{
constexpr UINT32 CAPTION_SMALLEST_SIZE = 7;
constexpr UINT8 CAPTION_COVERAGE = 110;

std::filesystem::path& CaptionFontDirectory()
{
    static std::filesystem::path directory = KAR8_DEMO_FONT_DIRECTORY;
    return directory;
}

struct ClipBox
{
    int x1, y1, x2, y2;
};

// One FreeType face for every caption of a run.
struct CaptionFace
{
    FreeTypeLibrary ft;
    std::filesystem::path loadedFrom;
    bool fLoaded = false;
};

FT_Face CaptionFontFace()
{
    static CaptionFace face;
    if (face.fLoaded && face.loadedFrom == CaptionFontDirectory())
        return face.ft.face;
    if (face.ft.face != nullptr)
    {
        FT_Done_Face(face.ft.face);
        face.ft.face = nullptr;
    }
    face.fLoaded = false;
    if (face.ft.library == nullptr && FT_Init_FreeType(&face.ft.library) != 0)
        return nullptr;
    const std::string path = (CaptionFontDirectory() / SANS_BOLD).string();
    if (FT_New_Face(face.ft.library, path.c_str(), 0, &face.ft.face) != 0)
    {
        face.ft.face = nullptr;
        return nullptr;
    }
    face.loadedFrom = CaptionFontDirectory();
    face.fLoaded = true;
    return face.ft.face;
}

// The width of one line of a caption at the face's current size.
int CaptionLineWidth(FT_Face face, const std::u16string& line)
{
    int iWidth = 0;
    for (char16_t c : line)
        if (FT_Load_Char(face, c, FT_LOAD_DEFAULT) == 0)
            iWidth += static_cast<int>((face->glyph->advance.x + 32) >> 6);
    return iWidth;
}

void InkCaptionLine(FT_Face face, DvciFrameSource* pFrame, const std::u16string& line, int iLeft,
                    int iBaseline, const DemoCaptionStyle& style, const ClipBox& box)
{
    int iPen = iLeft;
    for (char16_t c : line)
    {
        if (FT_Load_Char(face, c, FT_LOAD_RENDER) != 0)
            continue;
        const FT_GlyphSlot slot = face->glyph;
        const FT_Bitmap& bitmap = slot->bitmap;
        for (unsigned int gy = 0; gy < bitmap.rows; ++gy)
            for (unsigned int gx = 0; gx < bitmap.width; ++gx)
            {
                if (bitmap.buffer[static_cast<ptrdiff_t>(gy) * bitmap.pitch + gx] <
                    CAPTION_COVERAGE)
                    continue;
                const int x = iPen + slot->bitmap_left + static_cast<int>(gx);
                const int y = iBaseline - slot->bitmap_top + static_cast<int>(gy);
                for (int s = style.ubShadow != 0 ? 1 : 0; s >= 0; --s)
                {
                    const int px = x + s, py = y + s;
                    if (px < box.x1 || py < box.y1 || px >= box.x2 || py >= box.y2)
                        continue;
                    UINT8& ubPixel =
                        pFrame->indexes[static_cast<size_t>(py) * pFrame->usWidth + px];
                    if (s == 1 && ubPixel == style.ubInk)
                        continue;
                    ubPixel = s == 1 ? style.ubShadow : style.ubInk;
                }
            }
        iPen += static_cast<int>((slot->advance.x + 32) >> 6);
    }
}
} // namespace

void SetDemoCaptionFontDirectory(const std::filesystem::path& fontDirectory)
{
    CaptionFontDirectory() = fontDirectory;
}

bool DrawDemoCaption(DvciFrameSource* pFrame, const char* zText, const DemoCaptionStyle& style)
{
    return DrawDemoCaptionIn(pFrame, 0, 0, pFrame->usWidth, pFrame->usHeight, zText, style);
}

bool DrawDemoCaptionIn(DvciFrameSource* pFrame, INT32 x, INT32 y, INT32 w, INT32 h,
                       const char* zText, const DemoCaptionStyle& style)
{
    FT_Face face = CaptionFontFace();
    if (face == nullptr)
        return false;
    std::vector<std::u16string> lines;
    std::u16string line;
    for (const char* p = zText; *p; ++p)
    {
        if (*p == '\n')
        {
            lines.push_back(line);
            line.clear();
        }
        else
            line.push_back(static_cast<unsigned char>(*p));
    }
    lines.push_back(line);
    // Set smaller until the widest line fits with a pixel to spare each side.
    UINT32 uiSize = style.uiPixelSize;
    int iWidest = 0;
    for (;; --uiSize)
    {
        if (FT_Set_Pixel_Sizes(face, 0, uiSize) != 0)
            return false;
        iWidest = 0;
        for (const std::u16string& text : lines)
            iWidest = std::max(iWidest, CaptionLineWidth(face, text));
        const int iLineHeight = static_cast<int>(face->size->metrics.height >> 6);
        if ((iWidest + 2 <= w && iLineHeight * static_cast<int>(lines.size()) <= h + 2) ||
            uiSize <= CAPTION_SMALLEST_SIZE)
            break;
    }
    // Capitals centred: the cap height stands for the line's ink.
    const int iCap = static_cast<int>(uiSize * 73 / 100);
    const int iStep = static_cast<int>(face->size->metrics.height >> 6);
    const int iBlock = iCap + iStep * (static_cast<int>(lines.size()) - 1);
    const int iFirstBaseline = y + (h - iBlock) / 2 + iCap;
    const ClipBox box{std::max(0, x), std::max(0, y), std::min<int>(pFrame->usWidth, x + w),
                      std::min<int>(pFrame->usHeight, y + h)};
    for (size_t i = 0; i < lines.size(); ++i)
    {
        const int iLeft = x + (w - CaptionLineWidth(face, lines[i])) / 2;
        InkCaptionLine(face, pFrame, lines[i], iLeft, iFirstBaseline + iStep * static_cast<int>(i),
                       style, box);
    }
    return true;
}
