/*
 * Looks up game texts, joins parts into a list of limited length, and measures and prints
 * information page titles, with the font's palette swapped just for the print.
 */
#include "ui/dialogs/InfoDialogParts.h"

#include "game/Gameloop.h"
#include "game/Strings.h"
#include "platform/Font.h"
#include "platform/VideoHost.h"
#include "platform/VideoObject.h"
#include "platform/VideoSurface.h"

const WCHAR16* DialogGameText(INT32 iText)
{
    return LookUpGameText(iText);
}

void TextJoiner::Append(const WideString& text)
{
    // The 1 keeps room for the terminator: with capacity 256, 255 characters fit, and a text that
    // would make 256 is dropped whole.
    if (m_text.size() + text.size() + 1 <= m_uiCapacity)
        m_text += text;
}

void TextJoiner::Add(const WideString& part)
{
    if (!m_fEmpty)
        Append(u", ");
    Append(part);
    m_fEmpty = false;
}

namespace
{
constexpr UINT32 TITLE_PALETTE = 10;
constexpr UINT32 TITLE_SHADE = 4;
} // namespace

INT32 InfoTitleFont()
{
    return giGameFonts[FONT_KAR_TEXT];
}

INT32 InfoTitleWidth(const WCHAR16* wzText)
{
    return StringPixelWidth(wzText, InfoTitleFont());
}

void PrintInfoTitle(INT32 x, INT32 y, const WCHAR16* wzText)
{
    const INT32 iFont = InfoTitleFont();
    VideoObject* pFont = GetFontObject(iFont);
    if (pFont == nullptr || wzText == nullptr)
        return;
    SetVideoObjectShade(pFont, TITLE_SHADE);
    SetFont(iFont);
    SetFontDestination(FRAME_BUFFER, 0, 0, SCREEN_WIDTH, SCREEN_HEIGHT, false);
    // The font is a shared one, so its palette is kept here and put back after printing.
    UINT16* pOwn = GetFontPalette(iFont);
    if (TextPalettes[TITLE_PALETTE] != nullptr)
        SetFontPalette(iFont, TextPalettes[TITLE_PALETTE]);
    PrintText(x, y, u"%s", wzText);
    SetFontPalette(iFont, pOwn);
    HostInvalidateScreenRect(x, y, x + InfoTitleWidth(wzText), y + GetFontHeight(iFont), 0);
}
