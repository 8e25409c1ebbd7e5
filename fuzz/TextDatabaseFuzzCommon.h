#pragma once
// Shared by the harnesses of the indexed text databases: the input is the
// whole database file; its strings are read by number as the information
// dialogs read them, and each text read goes where the dialogs put it: a
// captioned entry of a text list, laid out in a font, wrapped and scrolled.

#include <cstdint>
#include <string>
#include <vector>

#include "FuzzSupport.h"
#include "platform/Font.h"
#include "platform/ImageWriters.h"
#include "platform/VideoObject.h"
#include "ui/TextDatabase.h"
#include "ui/dialogs/dvTextList.h"

namespace fuzz
{
struct TextDatabaseUse
{
    const char* zPath;        // the database's game path
    ControlRect listRect;     // the dialog's text list, relative to nothing
    const WCHAR16* wzCaption; // the caption the dialog gives the text
};

namespace detail
{
constexpr const char* FONT_PATH = "Data\\FuzzFont.dvg";
constexpr INT32 GLYPH_WIDTH = 4;
constexpr INT32 GLYPH_HEIGHT = 6;
// The numbers asked: the first ones, those the items and spells of a game
// reach, and numbers no file holds.
constexpr INT32 NUMBERS_ASKED[] = {0, 1, 2, 3, 4, 5, 6, 7, 15, 63, 127, 255, -1, 0x7FFFFFFF};

// A plain font of equal glyphs, loaded once.
inline INT32 Font()
{
    static const INT32 s_iFont = []
    {
        Palette256 palette{};
        std::vector<DvciFrameSource> glyphs;
        for (int g = 0; g < GLYPH_TABLE_SIZE; ++g)
            glyphs.push_back(DvciFrameSource{0, 0, GLYPH_WIDTH, GLYPH_HEIGHT,
                                             std::vector<UINT8>(GLYPH_WIDTH * GLYPH_HEIGHT, 1)});
        const std::vector<UINT8> bytes = WriteDvciFrames(palette, glyphs);
        WriteGameFile(FONT_PATH, bytes.data(), bytes.size());
        if (!VideoObjectsInitialized() && !InitializeVideoObjects())
            return -1;
        // The font module keeps a copy of the table.
        GlyphTable* pTable = BuildGlyphTable();
        const bool fFonts = pTable != nullptr && InitializeFonts(pTable);
        delete pTable;
        if (!fFonts)
            return -1;
        return LoadFont(FONT_PATH);
    }();
    return s_iFont;
}
} // namespace detail

inline int RunTextDatabase(const TextDatabaseUse& use, const uint8_t* pData, size_t uiSize)
{
    QuietFailures();
    GameDirectory();
    const INT32 iFont = detail::Font();
    if (iFont < 0)
        return 0;
    WriteGameFile(use.zPath, pData, uiSize);
    dvTextList list;
    list.SetRect(use.listRect, iFont, 0);
    list.SetItemSpacing(1);
    WCHAR16 wzText[MSG_STRING_BUFFER_SIZE];
    for (INT32 iString : detail::NUMBERS_ASKED)
    {
        UINT32 uiExtra1 = 0;
        UINT32 uiExtra2 = 0;
        if (ReadMSGString(use.zPath, iString, wzText, &uiExtra1, &uiExtra2) && wzText[0] != 0)
            list.AddText(use.wzCaption, wzText, 10, TEXT_PALETTE_OWN, 0);
    }
    // Scrolled through as the dialog's bar scrolls it, and its lines read.
    list.ScrollToLine(1 << 20);
    list.ScrollToLine(0);
    while (list.LineDown(false))
    {
    }
    for (INT32 i = 0; list.GetShownText(i, wzText, MSG_STRING_BUFFER_SIZE); ++i)
    {
    }
    RemoveGameFile(use.zPath);
    return 0;
}
} // namespace fuzz
