// The framed pop-ups beside a portrait: a character's vital statistics, its
// conditions, its enchantments, or conditions and enchantments together.
// They are drawn into the frame buffer over the 3D view; one is open at a
// time, as the screen's pop-up overlay.

#include <algorithm>
#include <iterator>
#include <string>
#include <vector>

#include "game/CharacterRecord.h"
#include "game/Gameloop.h"
#include "game/GameplayInit.h"
#include "game/HealthStaminaMana.h"
#include "game/Strings.h"
#include "mainscreen/MGSInterface.h"
#include "mainscreen/MGSParts.h"
#include "mainscreen/MGSPopups.h"
#include "mainscreen/MainGameScreen.h"
#include "mainscreen/MainGameScreenFrame.h"
#include "platform/Font.h"
#include "platform/Format.h"
#include "platform/VideoSurface.h"
#include "render/Video2.h"
#include "ui/VideoObjectManager.h"

namespace
{
constexpr INT32 kPopTile = 6;
constexpr INT32 kPopImageEdge = 112;
constexpr INT32 kPopImageDivider = 113;
constexpr INT32 kPopImageHighlight = 114;
constexpr INT32 kPopImageRealms = 403;
// One frame for each realm, indexed by the same number that is added to kPopImageRealms and that
// indexes iSPMax, so the order here must follow both.
constexpr INT32 kPopRealmFrames[6] = {3, 8, 8, 1, 14, 11};
constexpr INT32 kPopConditionIcons = 182;
constexpr INT32 kPopEnchantmentIcons = 201;
// Must stay three times kPopTile: PopDrawFrame paints three tile rows for each text row, while
// MGSOpenPopup works out the height from this value.
constexpr INT32 kPopRowHeight = 18;
constexpr INT32 kPopIconColumn = 26;
constexpr INT32 kPopFrameLeftX = 128;
constexpr INT32 kPopFrameRightX = 512;
constexpr INT32 kPopStatusShift = 24;
constexpr INT32 kPopPortraitRow = 85;
constexpr INT32 kPopCentreY = 60;
constexpr INT32 kPopBottom = 358;
constexpr INT32 kPopMaxRows = 20;
// Two rows for hit points and stamina, then one for each of the kPopRealms realms.
constexpr INT32 kPopVitalsRows = 8;
constexpr INT32 kPopMinLabel = 18;
constexpr INT32 kPopLabelGap = 10;
constexpr INT32 kPopTextHitPoints = 642;
constexpr INT32 kPopTextStamina = 643;
constexpr INT32 kPopTextMore = 2008;
constexpr INT32 kPopTextFirstEnchantment = 920;
constexpr UINT32 kPopConditionValues = 20;
constexpr UINT32 kPopEnchantmentSlots = 8;
constexpr UINT32 kPopLastCondition = 19;
constexpr UINT32 kPopLastEnchantment = 7;
constexpr INT32 kPopRealms = 6;

// Tile frames of the edge image.
enum PopTileFrame
{
    kPopTopLeft,
    kPopTopEdge,
    kPopTopRight,
    kPopLeftEdge,
    kPopRightEdge,
    kPopBottomLeft,
    kPopBottomEdge,
    kPopBottomRight,
    kPopFill
};

const char16_t* PopText(INT32 iText)
{
    return LookUpGameText(iText);
}

INT32 PopFont()
{
    return giGameFonts[FONT_KAR_TEXT];
}

INT32 PopWidth(const std::u16string& text)
{
    return StringPixelWidth(text.c_str(), PopFont());
}

void PopTileAt(INT32 iImage, INT32 iFrame, INT32 x, INT32 y)
{
    BltVideoObject(FRAME_BUFFER, iImage, 0, iFrame, x, y, BLT_TRANSPARENT, 0);
}

// The text goes through a "%s" format so that a percent sign in it is printed instead of being
// read as a format code. Font and destination are set on each call, so callers need not prepare
// either.
void PopPrint(INT32 x, INT32 y, const std::u16string& text)
{
    SetFont(PopFont());
    SetFontDestination(FRAME_BUFFER, 0, 0, 640, 480, false);
    PrintText(x, y, u"%s", text.c_str());
}

// Copies up to the first zero or the end of the array, so a name that fills wszName without a
// terminator is not read past its end.
std::u16string PopName(const PCRecord* pPC)
{
    std::u16string name;
    for (size_t i = 0; i < sizeof(pPC->wszName) / sizeof(char16_t) && pPC->wszName[i] != 0; ++i)
        name.push_back(pPC->wszName[i]);
    return name;
}

// One row of the frame: the left piece, c middle pieces, the right piece.
void PopFrameRow(INT32 x, INT32 y, INT32 c, INT32 iLeft, INT32 iMiddle, INT32 iRight)
{
    PopTileAt(kPopImageEdge, iLeft, x, y);
    for (INT32 i = 0; i < c; ++i)
        PopTileAt(kPopImageEdge, iMiddle, x + kPopTile * (i + 1), y);
    PopTileAt(kPopImageEdge, iRight, x + kPopTile * (c + 1), y);
}

// Paints from top to bottom: a border row, two title rows, the rule, 3 * iRows + 1 body rows and
// the bottom border. That makes 3 * iRows + 6 tiles, so 8 rows take 30 tiles or 180 pixels, which
// must agree with the height in MGSOpenPopup. Position and width are read from gpMGSV and have to
// be set before the call.
void PopDrawFrame(INT32 iSlot, const PCRecord* pPC, INT32 c, INT32 iRows)
{
    const MGSVars& v = *gpMGSV;
    const INT32 x = v.iPopupX;
    const INT32 y = v.iPopupY;
    PopFrameRow(x, y, c, kPopTopLeft, kPopTopEdge, kPopTopRight);
    PopFrameRow(x, y + kPopTile, c, kPopLeftEdge, kPopFill, kPopRightEdge);
    PopFrameRow(x, y + 2 * kPopTile, c, kPopLeftEdge, kPopFill, kPopRightEdge);
    // The title in the character's colour.
    const INT32 iFont = PopFont();
    const std::u16string name = PopName(pPC);
    // The palette belongs to the font, which the rows below also use. It is saved here and put
    // back after the title, or those rows would take the character's colour too.
    UINT16* pOwn = GetFontPalette(iFont);
    const XCharRecord* pX = PartyXChar(iSlot);
    // A colour outside the table, or one without a palette, leaves the title in the font's own
    // palette.
    if (pX != nullptr && pX->iColour >= 0 && pX->iColour < static_cast<INT32>(TEXT_PALETTE_COUNT) &&
        TextPalettes[pX->iColour] != nullptr)
        SetFontPalette(iFont, TextPalettes[pX->iColour]);
    PopPrint(x + (v.iPopupWidth - PopWidth(name)) / 2,
             y + kPopTile + (2 * kPopTile - GetFontHeight(iFont)) / 2, name);
    if (pOwn != nullptr)
        SetFontPalette(iFont, pOwn);
    // The separator under the title.
    const INT32 yRule = y + 3 * kPopTile;
    PopTileAt(kPopImageEdge, kPopLeftEdge, x, yRule);
    // Frame 0 starts the rule, frame 2 ends it and frame 1 fills the tiles between.
    for (INT32 i = 0; i < c; ++i)
        PopTileAt(kPopImageDivider, i == 0 ? 0 : (i == c - 1 ? 2 : 1), x + kPopTile * (i + 1),
                  yRule);
    PopTileAt(kPopImageEdge, kPopRightEdge, x + kPopTile * (c + 1), yRule);
    // The one extra row is the gap above the text: the body starts four tiles down, iPopupRowsY
    // five.
    const INT32 iBodyRows = 3 * iRows + 1;
    for (INT32 r = 0; r < iBodyRows; ++r)
        PopFrameRow(x, y + 4 * kPopTile + kPopTile * r, c, kPopLeftEdge, kPopFill, kPopRightEdge);
    PopFrameRow(x, y + 4 * kPopTile + kPopTile * iBodyRows, c, kPopBottomLeft, kPopBottomEdge,
                kPopBottomRight);
}

// Builds the highlight brush the first time it is needed and keeps it in gpMGSV for later pop-ups.
// If a step fails the pointer stays null, nothing is placed, and the next pop-up tries again.
void PopPlaceHighlight()
{
    MGSVars& v = *gpMGSV;
    if (v.pHighlightGraphic == nullptr)
    {
        INT32 iSurface = -1;
        if (LoadVideoObject(kPopImageHighlight, 0) &&
            CreateVideoSurfaceFromFrame(GetVideoObjectImage(kPopImageHighlight, 0),
                                        GetVideoObjectFrame(kPopImageHighlight), &iSurface))
        {
            v.pHighlightGraphic = MakePolyBrushFromVSurface(iSurface, nullptr, false, 0, true);
            DeleteVideoSurface(iSurface);
        }
    }
    if (v.pHighlightGraphic == nullptr)
        return;
    PositionOverlayNode(v.pHighlightGraphic, v.iPopupX + 7,
                        v.iPopupRowsY + kPopRowHeight * v.iPopupHighlightRow - 1);
}

// Has to run after MGSOpenPopup, which may create the highlight and places it; hiding it earlier
// would miss a brush made during that call.
void PopHideHighlight()
{
    if (gpMGSV->pHighlightGraphic != nullptr)
        SetNodeTreeHidden(reinterpret_cast<srNode*>(gpMGSV->pHighlightGraphic), true);
}

INT32 PopRowY(INT32 iRow)
{
    return gpMGSV->iPopupRowsY + kPopRowHeight * iRow;
}

// A line of the lists: its icon and its text.
struct PopLine
{
    INT32 iIcon;
    std::u16string text;
};

// The texts are four numbers apart: condition 1 gives 844 and condition 14 gives 896. For 15, 18
// and 19 the formula would give the same numbers as the cases do; only 16 and 17 depart from it,
// as their texts stand in the opposite order.
INT32 PopConditionText(UINT32 uiCondition)
{
    switch (uiCondition)
    {
    case 15:
        return 900;
    case 16:
        return 908;
    case 17:
        return 904;
    case 18:
        return 912;
    case 19:
        return 916;
    default:
        return 844 + 4 * (static_cast<INT32>(uiCondition) - 1);
    }
}

INT32 PopConditionsSet(const PCRecord* pPC)
{
    INT32 n = 0;
    for (UINT32 c = 0; c < kPopConditionValues; ++c)
        n += pPC->uiCondition[c] != 0 ? 1 : 0;
    return n;
}

INT32 PopEnchantmentsSet(const PCRecord* pPC)
{
    INT32 n = 0;
    for (UINT32 e = 0; e < kPopEnchantmentSlots; ++e)
        n += pPC->Enchantment[e].uiStrength != 0 ? 1 : 0;
    return n;
}

// Lists the highest condition first and makes no line for entry 0. The counter is unsigned, so a
// loop that also tested 0 with >= would never end.
void PopConditionLines(const PCRecord* pPC, std::vector<PopLine>* pLines)
{
    for (UINT32 c = kPopLastCondition; c >= 1; --c)
        if (pPC->uiCondition[c] != 0)
            pLines->push_back(
                {kPopConditionIcons + static_cast<INT32>(c), PopText(PopConditionText(c))});
}

// Appends to the list without clearing it, which lets MGSShowStatusPopup put these lines after the
// conditions. Enchantment 3 at strength 5 gets icon 204 and text 923 followed by "(5)".
void PopEnchantmentLines(const PCRecord* pPC, std::vector<PopLine>* pLines)
{
    for (UINT32 e = kPopLastEnchantment; e >= 1; --e)
        if (pPC->Enchantment[e].uiStrength != 0)
            pLines->push_back(
                {kPopEnchantmentIcons + static_cast<INT32>(e),
                 FormatToWideString(u"%s (%d)",
                                    PopText(kPopTextFirstEnchantment + static_cast<INT32>(e)),
                                    static_cast<INT32>(pPC->Enchantment[e].uiStrength))});
}

// An empty list gives 0; the pop-up's width then comes from the icon column or the title.
INT32 PopWidestLine(const std::vector<PopLine>& lines)
{
    INT32 w = 0;
    for (const PopLine& line : lines)
        w = std::max(w, PopWidth(line.text));
    return w;
}

// The icon stands at the left edge and the text is centred in the rest. With a text width of 126
// the rest is 100 pixels, so a text of 60 starts 26 + 20 = 46 pixels in.
void PopPrintLine(INT32 iRow, const PopLine& line)
{
    const MGSVars& v = *gpMGSV;
    const INT32 y = PopRowY(iRow);
    PopTileAt(line.iIcon, 0, v.iPopupTextX, y);
    const INT32 iColumn = v.iPopupTextWidth - kPopIconColumn;
    PopPrint(v.iPopupTextX + kPopIconColumn + (iColumn - PopWidth(line.text)) / 2, y, line.text);
}

// A list pop-up: the lines, at most iMaxLines of them.
void PopShowList(INT32 iSlot, INT32 iRows, INT32 iWidth, const std::vector<PopLine>& lines,
                 size_t uiMaxLines)
{
    // Set before the pop-up opens, because MGSOpenPopup places the highlight by this row.
    gpMGSV->iPopupHighlightRow = 0;
    MGSOpenPopup(iSlot, iRows, iWidth);
    PopHideHighlight();
    // iRows sizes the frame while uiMaxLines limits what is printed, so a caller can keep a row
    // free for text of its own.
    for (size_t i = 0; i < lines.size() && i < uiMaxLines; ++i)
        PopPrintLine(static_cast<INT32>(i), lines[i]);
}

// The common gate of the functions that show a pop-up: null when the screen's state is absent or
// the slot is out of range or empty, and they then return before touching gpMGSV.
const PCRecord* PopCharacter(INT32 iSlot)
{
    if (gpMGSV == nullptr || iSlot < 0 || iSlot >= MGS_SLOTS || !MGSSlotOccupied(iSlot))
        return nullptr;
    return PartyPC(iSlot);
}
} // namespace

// Leaves the geometry in gpMGSV, by which the show functions then print their rows, so they call
// this before drawing any text. For an empty slot it returns before the overlay state changes.
void MGSOpenPopup(INT32 iSlot, INT32 iRows, INT32 iWidth)
{
    const PCRecord* pPC = PopCharacter(iSlot);
    if (pPC == nullptr)
        return;
    MGSSetOverlayState(MGS_OVERLAY_POPUP);
    MGSVars& v = *gpMGSV;
    INT32 w = std::max(iWidth, PopWidth(PopName(pPC)));
    // Adds one tile and rounds up to whole tiles: 96 becomes 102 and 97 becomes 108.
    // iPopupTextWidth takes one tile off again, so the text still gets at least the width asked
    // for.
    w = (w + kPopTile + kPopTile - 1) / kPopTile * kPopTile;
    const INT32 c = w / kPopTile;
    v.iPopupWidth = w + 2 * kPopTile;
    const bool fShift =
        !v.fPortraitSlidOut[iSlot] && (v.iStatusPopup != NO_SLOT || v.iVitalsPopup != NO_SLOT);
    INT32 x;
    // Even slots open rightwards from the left column, odd slots leftwards from the right column.
    // The slide offsets therefore enter with opposite signs, and on the right the width is
    // subtracted because the frame's right edge is the fixed one.
    if ((iSlot & 1) == 0)
        x = v.iPortraitSlideOffset[iSlot] - v.iPortraitColumnOffset + kPopFrameLeftX +
            (fShift ? kPopStatusShift : 0);
    else
        x = v.iPortraitColumnOffset - v.iPortraitSlideOffset[iSlot] - v.iPopupWidth +
            kPopFrameRightX - (fShift ? kPopStatusShift : 0);
    const INT32 h = kPopRowHeight * iRows + 6 * kPopTile;
    const INT32 r = kPopPortraitRow * (iSlot / 2);
    // Centres the frame on the portrait's row: slot 2 with 8 rows has r = 85 and h = 180, so y =
    // 85 - 90 + 60 = 55. At most one of the adjustments below then applies.
    INT32 y = r - h / 2 + kPopCentreY;
    const INT32 iTop = GetViewportRect().y0;
    if (y < iTop)
        y = iTop;
    else if (y + h > kPopBottom)
        y = kPopBottom - h;
    else if (!v.fPortraitSlidOut[iSlot] && v.iStatusPopup != NO_SLOT)
        y = r + kPopRowHeight;
    v.iPopupX = x;
    v.iPopupY = y;
    v.iPopupHeight = h;
    v.iPopupTextX = x + 9;
    v.iPopupTextWidth = w - kPopTile;
    v.iPopupRowsY = y + 5 * kPopTile;
    PopDrawFrame(iSlot, pPC, c, iRows);
    PopPlaceHighlight();
    InvalidateScreenRect(x, y, x + v.iPopupWidth, y + h, 1);
}

// Lays out a label column of width L and a value column of width V. All texts are built and
// measured first, because the frame's width must be known before it is drawn and the rows are
// printed over it.
void MGSShowVitalsPopup(INT32 iSlot)
{
    const PCRecord* pPC = PopCharacter(iSlot);
    if (pPC == nullptr)
        return;
    const std::u16string hpLabel = FormatToWideString(u"%s: ", PopText(kPopTextHitPoints));
    const std::u16string staminaLabel = FormatToWideString(u"%s: ", PopText(kPopTextStamina));
    // The realm icons are drawn in this column too, so it keeps a minimum width however short the
    // two labels are.
    const INT32 L =
        std::max({PopWidth(hpLabel), PopWidth(staminaLabel), kPopMinLabel}) + kPopLabelGap;
    std::u16string values[2 + kPopRealms];
    values[0] = FormatToWideString(u"%d/%d", static_cast<INT32>(pPC->uiHP),
                                   static_cast<INT32>(pPC->uiHPMax));
    values[1] = FormatToWideString(u"%d/%d", static_cast<INT32>(pPC->uiStamina),
                                   static_cast<INT32>(pPC->uiStaminaMax));
    for (INT32 realm = 0; realm < kPopRealms; ++realm)
        values[2 + realm] = FormatToWideString(
            u"%d/%d", GetCharSPLeft(pPC, static_cast<UINT32>(realm)), pPC->iSPMax[realm]);
    INT32 V = 0;
    for (const std::u16string& value : values)
        V = std::max(V, PopWidth(value));
    gpMGSV->iPopupHighlightRow = 0;
    MGSOpenPopup(iSlot, kPopVitalsRows, L + V);
    PopHideHighlight();
    const MGSVars& v = *gpMGSV;
    // Centres the values in what remains beside the labels, so width added for a long name is
    // split between both sides.
    const INT32 iCentre = v.iPopupTextX + L + (v.iPopupTextWidth - L) / 2;
    const INT32 iTextDrop = (kPopRowHeight - GetFontHeight(PopFont())) / 2;
    PopPrint(v.iPopupTextX, PopRowY(0), hpLabel);
    PopPrint(iCentre - PopWidth(values[0]) / 2, PopRowY(0), values[0]);
    PopPrint(v.iPopupTextX, PopRowY(1), staminaLabel);
    PopPrint(iCentre - PopWidth(values[1]) / 2, PopRowY(1), values[1]);
    for (INT32 realm = 0; realm < kPopRealms; ++realm)
    {
        const INT32 y = PopRowY(2 + realm);
        PopTileAt(kPopImageRealms + realm, kPopRealmFrames[realm], v.iPopupTextX, y);
        PopPrint(iCentre - PopWidth(values[2 + realm]) / 2, y + iTextDrop, values[2 + realm]);
    }
}

// With no condition set it still opens, as a titled frame without rows.
void MGSShowConditionPopup(INT32 iSlot)
{
    const PCRecord* pPC = PopCharacter(iSlot);
    if (pPC == nullptr)
        return;
    std::vector<PopLine> lines;
    PopConditionLines(pPC, &lines);
    PopShowList(iSlot, PopConditionsSet(pPC), PopWidestLine(lines) + kPopIconColumn, lines,
                lines.size());
}

void MGSShowEnchantmentPopup(INT32 iSlot)
{
    const PCRecord* pPC = PopCharacter(iSlot);
    if (pPC == nullptr)
        return;
    std::vector<PopLine> lines;
    PopEnchantmentLines(pPC, &lines);
    PopShowList(iSlot, PopEnchantmentsSet(pPC), PopWidestLine(lines) + kPopIconColumn, lines,
                lines.size());
}

void MGSShowStatusPopup(INT32 iSlot)
{
    const PCRecord* pPC = PopCharacter(iSlot);
    if (pPC == nullptr)
        return;
    std::vector<PopLine> lines;
    PopConditionLines(pPC, &lines);
    PopEnchantmentLines(pPC, &lines);
    const INT32 iTotal = PopConditionsSet(pPC) + PopEnchantmentsSet(pPC);
    INT32 iWidth = PopWidestLine(lines) + kPopIconColumn;
    // Exactly kPopMaxRows lines still fit. Beyond that, 19 lines are printed and the last row
    // holds the closing text. Conditions come first and make at most 19 lines, so only
    // enchantments are ever cut off.
    if (iTotal <= kPopMaxRows)
    {
        PopShowList(iSlot, iTotal, iWidth, lines, lines.size());
        return;
    }
    const std::u16string more = PopText(kPopTextMore);
    iWidth = std::max(iWidth, PopWidth(more) - kPopIconColumn);
    PopShowList(iSlot, kPopMaxRows, iWidth, lines, kPopMaxRows - 1);
    const MGSVars& v = *gpMGSV;
    PopPrint(v.iPopupX + (v.iPopupWidth - PopWidth(more)) / 2, PopRowY(kPopMaxRows - 1), more);
}

// Closes the pop-up and builds it again from the character's present values. An unknown kind, or a
// slot that has become empty, leaves it closed.
void MGSRedrawPopup(INT32 iKind, INT32 iSlot)
{
    if (gpMGSV == nullptr || iSlot == NO_SLOT)
        return;
    MGSClosePopup();
    switch (iKind)
    {
    case POPUP_KIND_CONDITIONS:
        MGSShowConditionPopup(iSlot);
        break;
    case POPUP_KIND_ENCHANTMENTS:
        MGSShowEnchantmentPopup(iSlot);
        break;
    case POPUP_KIND_VITALS:
        MGSShowVitalsPopup(iSlot);
        break;
    case POPUP_KIND_STATUS:
        MGSShowStatusPopup(iSlot);
        break;
    default:
        break;
    }
}
