// Drawing the party's portraits: the face or skull, the frame and column
// strips, the two hands, the armour class, the class abbreviation, the name,
// the jewels, the hover and selection frames and the three bars; the slides
// of tucked-in portraits in the wide layouts.

#include <iterator>
#include <string>

#include "combat/Combat.h"
#include "game/CharacterRecord.h"
#include "game/Configuration.h"
#include "game/Gameloop.h"
#include "game/GameplayCode.h"
#include "game/GameplayInit.h"
#include "game/PCItem.h"
#include "game/Strings.h"
#include "mainscreen/MGSCombatPanel.h"
#include "mainscreen/MGSInterface.h"
#include "mainscreen/MGSLayout.h"
#include "mainscreen/MGSLevelUp.h"
#include "mainscreen/MGSParts.h"
#include "mainscreen/MGSPortraitAnims.h"
#include "mainscreen/MGSPortraits.h"
#include "mainscreen/MainGameScreen.h"
#include "mainscreen/MainGameScreenFrame.h"
#include "platform/Font.h"
#include "platform/Format.h"
#include "platform/Input.h"
#include "platform/Shell.h"
#include "platform/VideoObject.h"
#include "platform/VideoSurface.h"
#include "render/Video2.h"
#include "services/ConversationServices.h"
#include "services/FrontEndServices.h"
#include "services/ServiceRegistry.h"
#include "ui/Screens.h"
#include "ui/VideoObjectManager.h"

namespace
{
constexpr INT32 kPDImageEmptySlot = 49;
constexpr INT32 kPDImageDragons = 52;
constexpr INT32 kPDImageColumns = 130;
constexpr INT32 kPDFaceFrame = 16;
constexpr INT32 kPDImageColumnInfo = 128;
constexpr INT32 kPDOuterFrame = 0;
constexpr INT32 kPDOuterTwoHandedFrame = 2;
constexpr INT32 kPDInnerNarrowFrame = 1;
constexpr INT32 kPDInnerWideFrame = 3;
constexpr INT32 kPDImageLeftPlug = 47;
constexpr INT32 kPDImageRightPlug = 48;
constexpr INT32 kPDConditionIconBase = 182;
constexpr INT32 kPDEnchantmentIconBase = 201;
constexpr INT32 kPDImageBars = 79;     // health, stamina, spell
constexpr INT32 kPDImageWideBars = 82; // the same, wide
constexpr INT32 kPDImageEdgeHighlight = 94;
constexpr INT32 kPDImageEdgeSelect = 95;
constexpr INT32 kPDImageCharHighlight = 50;
constexpr INT32 kPDImageCharSelect = 51;
constexpr INT32 kPDImageCornerSelect = 96;
constexpr INT32 kPDImageJewelLit = 97;
constexpr INT32 kPDImageNameSelect = 98;
constexpr INT32 kPDImageWeaponSelect = 99;
constexpr INT32 kPDImageWeapon2Select = 115;
constexpr INT32 kPDImageStatsSelect = 100;
constexpr INT32 kPDImageStatsSelectWide = 101;
constexpr INT32 kPDClassAbbreviationText = 706;
// Right-hand slots are mirrored copies of left-hand ones. The transparent flag is kept in the mask
// so that mirrored pictures still let the background through.
constexpr UINT32 kPDMirrored = VOBJ_BLT_MIRROR | BLT_TRANSPARENT;
constexpr INT32 kPDFacingLeft = 1;
constexpr INT32 kPDFacingRight = 2;
constexpr INT32 kPDRaces = 11;
constexpr INT32 kPDNameShadeHovered = 1;
// This is the shade PDPrint puts a font back to after each print at another shade, so a hovered
// name does not change text printed later with the same font.
constexpr INT32 kPDNameShade = 4;
// The value is negative so that PDPalette's range check turns it into a null pointer, which
// PDPrint takes as "leave the font's palette alone".
constexpr INT32 kPDNoPalette = -1;
constexpr UINT16 kPDBarShade = 0x0821; // RGB (1, 1, 1) rounded up to a visible near-black
constexpr UINT16 kPDNumberFill = 0x8000;

struct PDRaceImages
{
    INT32 iSkull;
    INT32 iPrimaryHand;
    INT32 iSecondaryHand;
};
// The table is indexed by the record's race number. Row 0 also serves as the fallback for a number
// outside the table, so it must stay usable for anyone.
constexpr PDRaceImages kPDRaceImages[kPDRaces] = {
    {31, 103, 102}, {31, 103, 102}, {31, 103, 102}, {31, 103, 102}, {31, 103, 102}, {31, 105, 104},
    {34, 109, 108}, {32, 109, 108}, {33, 107, 106}, {36, 107, 106}, {35, 107, 106},
};
// The load category's font palette for the armour class (own palette first).
constexpr INT32 kPDLoadPalettes[] = {kPDNoPalette, 3, 1, 5, 0};

// Bar geometry: x offsets from the inner column, top and width, narrow and wide.
struct PDBarLayout
{
    INT32 aiX[3];
    INT32 iTop;
    INT32 iWidth;
    // First of three consecutive images, in the order health, stamina, spell. Bar b is drawn from
    // iImage + b, so the narrow spell bar is 79 + 2 = 81 and the wide one 82 + 2 = 84.
    INT32 iImage;
};
constexpr PDBarLayout kPDNarrowBars = {{6, 10, 14}, 23, 3, kPDImageBars};
constexpr PDBarLayout kPDWideBars = {{3, 9, 15}, 17, 5, kPDImageWideBars};

void PDBlit(INT32 iImage, INT32 iFrame, INT32 x, INT32 y, UINT32 uiFlags = BLT_TRANSPARENT)
{
    BltVideoObjectEx(FRAME_BUFFER, iImage, 0, iFrame, x, y, uiFlags, 0);
}

const char16_t* PDGameText(INT32 iText)
{
    return LookUpGameText(iText);
}

// Maps a negative or too large race number to row 0 instead of reading past the table.
const PDRaceImages& PDRaceOf(const PCRecord* pPC)
{
    const INT32 iRace = pPC->iRace;
    return kPDRaceImages[iRace >= 0 && iRace < kPDRaces ? iRace : 0];
}

bool PDOnMainScreen()
{
    return gCurrentScreen.iScreenId == MAIN_GAME_SCREEN;
}

// True when the whole portrait is in view: always in the portraits layout, and in the other
// layouts only while the slot is slid out. A tucked slot shows just its inner column.
bool PDPortraitShown(INT32 iSlot)
{
    return gpMGSV->uiLayout == LAYOUT_PORTRAITS || gpMGSV->fPortraitSlidOut[iSlot] != 0;
}

// Returns null for an index outside TextPalettes, which includes kPDNoPalette. Callers must test
// the result before setting it.
UINT16* PDPalette(INT32 iPalette)
{
    if (iPalette < 0 || iPalette >= static_cast<INT32>(TEXT_PALETTE_COUNT))
        return nullptr;
    return TextPalettes[iPalette];
}

// Text in a font, its palette set for the print only (kPDNoPalette keeps
// the font's own), at one shade.
void PDPrint(INT32 iFont, INT32 iPalette, INT32 iShade, INT32 x, INT32 y, const char16_t* wzText)
{
    // The font's palette is read before it is replaced, because fonts are shared and the old one
    // has to go back after the print.
    UINT16* pOwn = GetFontPalette(iFont);
    UINT16* pPalette = PDPalette(iPalette);
    if (pPalette != nullptr)
        SetFontPalette(iFont, pPalette);
    SetFont(iFont);
    if (VideoObject* pFont = GetFontObject(iFont))
        SetVideoObjectShade(pFont, static_cast<UINT32>(iShade));
    // The destination is set for each print to the full 640 by 480 frame buffer, so a clip area
    // left by other drawing cannot cut the text.
    SetFontDestination(FRAME_BUFFER, 0, 0, 640, 480, false);
    // The text is passed as an argument and not as the format, so a percent sign in a member's
    // name prints as it is.
    PrintText(x, y, u"%s", wzText);
    if (pPalette != nullptr && pOwn != nullptr)
        SetFontPalette(iFont, pOwn);
    // The shade lives on the shared font object. It goes back to kPDNameShade and not to whatever
    // was set before the call.
    if (iShade != kPDNameShade)
        if (VideoObject* pFont = GetFontObject(iFont))
            SetVideoObjectShade(pFont, static_cast<UINT32>(kPDNameShade));
}

INT32 PDWidth(const char16_t* wzText, INT32 iFont)
{
    return StringPixelWidth(wzText, iFont);
}

// Returns null for an empty hand, so callers can ask about item flags without testing the slot
// first.
const ItemDBRecord* PDHandRecord(const PCRecord* pPC, INT32 iHand)
{
    const PCItem& item = pPC->EquippedItem[iHand];
    return item.iItemNo == BAD_INDEX ? nullptr : ItemRecord(&item);
}

// Draws one hand: the race's bare-hand picture when the slot is empty, otherwise the item's cursor
// image with its count. iCountCentre is an offset from iOuterX, while y and iCountY are screen
// rows.
void PDDrawHand(const PCRecord* pPC, INT32 iHand, INT32 iEmptyImage, INT32 iOuterX, INT32 y,
                INT32 iCountCentre, INT32 iCountY)
{
    const PCItem& item = pPC->EquippedItem[iHand];
    if (item.iItemNo == BAD_INDEX)
    {
        PDBlit(iEmptyImage, 0, iOuterX + 4, y);
        return;
    }
    const INT32 iCursor = GetItemCursorImage(item.iItemNo);
    if (iCursor != NO_IMAGE)
        PDBlit(iCursor, 2, iOuterX + 3, y);
    // A count of 0 means there is no number to show, so the item picture stands alone.
    if (item.ubCount == 0)
        return;
    const std::u16string count = FormatToWideString(u"%d", static_cast<INT32>(item.ubCount));
    const INT32 iFont = giGameFonts[FONT_SMFNT];
    // Half the width is rounded up before it is taken from the centre. A count 9 pixels wide
    // starts (9 + 1) / 2 = 5 pixels left of it.
    PDPrint(iFont, kPDNoPalette, kPDNameShade,
            iOuterX + iCountCentre - (PDWidth(count.c_str(), iFont) + 1) / 2, iCountY,
            count.c_str());
}

// Only the primary hand decides this. An empty hand or an item without a record counts as
// one-handed.
bool PDTwoHanded(const PCRecord* pPC)
{
    const ItemDBRecord* pRecord = PDHandRecord(pPC, SLOT_PRIMARY_1);
    return pRecord != nullptr && (pRecord->ubFlags & ITEM_FLAG_TWO_HANDED) != 0;
}

// The outer column with the hands and the armour class.
void PDDrawOuterColumn(INT32 iSlot, const PCRecord* pPC, const PortraitGeometry& g)
{
    const bool fTwoHanded = PDTwoHanded(pPC);
    const PDRaceImages& race = PDRaceOf(pPC);
    PDBlit(kPDImageColumnInfo, fTwoHanded ? kPDOuterTwoHandedFrame : kPDOuterFrame, g.iOuterX, g.y);
    PDDrawHand(pPC, SLOT_PRIMARY_1, race.iPrimaryHand, g.iOuterX, g.y + 23, 8, g.y + 38);
    // A two-handed item takes both places, so the second hand is not drawn; the column frame
    // chosen above differs to match.
    if (!fTwoHanded)
        PDDrawHand(pPC, SLOT_SECOND_1, race.iSecondaryHand, g.iOuterX, g.y + 47, 11, g.y + 62);
    // The armour class is worked out again on the party's record just before it is read, so the
    // number is current even if equipment changed since the last draw. Drawing this column
    // therefore writes to the record, which needs the non-const pointer.
    PCRecord* pMutable = PartyPC(iSlot);
    CalcArmorClasses(pMutable);
    const std::u16string ac = FormatToWideString(u"%d", pPC->iArmorClass);
    const INT32 iFont = giGameFonts[FONT_SMFNT];
    INT32 iPalette = kPDNoPalette;
    // The load colour is shown on the main screen only. The size check guards the table against a
    // category beyond its last entry; such a member keeps the font's own palette.
    if (PDOnMainScreen() && pPC->uiLoadCategory < std::size(kPDLoadPalettes))
        iPalette = kPDLoadPalettes[pPC->uiLoadCategory];
    // Centres the number in a field 13 pixels wide. Text 7 pixels wide gets (13 - 7) / 2 = 3
    // pixels of margin and starts at iOuterX + 6.
    PDPrint(iFont, iPalette, kPDNameShade, g.iOuterX + 3 + (13 - PDWidth(ac.c_str(), iFont)) / 2,
            g.y + 3, ac.c_str());
}

// The member's own colour for the class abbreviation. Other screens, and a slot without a
// character entry, get the font's own palette.
INT32 PDCharacterPalette(INT32 iSlot)
{
    const XCharRecord* pX = PartyXChar(iSlot);
    return pX != nullptr && PDOnMainScreen() ? pX->iColour : kPDNoPalette;
}

void PDDrawNameAndClass(INT32 iSlot, const PCRecord* pPC, const PortraitGeometry& g)
{
    const INT32 iSmall = giGameFonts[FONT_SMFNT];
    // The abbreviations are consecutive game texts in profession order: profession 2 reads text
    // 706 + 2 = 708.
    const char16_t* wzClass = PDGameText(kPDClassAbbreviationText + pPC->iProfession);
    PDPrint(iSmall, PDCharacterPalette(iSlot), kPDNameShade,
            g.iInnerX + 2 + (18 - PDWidth(wzClass, iSmall)) / 2, g.y + 3, wzClass);
    // The class sits on the inner column, which stays in view when the portrait is tucked in. The
    // name lies under the face, so it is skipped for a tucked slot.
    if (!PDPortraitShown(iSlot))
        return;
    // The buffer is one character longer than the record's field and starts as zeros, so a name
    // that fills the whole field is still terminated.
    char16_t wzName[sizeof(pPC->wszName) / sizeof(char16_t) + 1] = {};
    for (size_t i = 0; i < sizeof(pPC->wszName) / sizeof(char16_t); ++i)
        wzName[i] = pPC->wszName[i];
    const INT32 iText = giGameFonts[FONT_KAR_TEXT];
    const INT32 iShade = gpMGSV->iHoverName == iSlot ? kPDNameShadeHovered : kPDNameShade;
    // Centres the name in 84 pixels. A name 50 pixels wide starts at g.x + 21 + 17 = g.x + 38.
    PDPrint(iText, kPDNoPalette, iShade, g.x + 21 + (84 - PDWidth(wzName, iText)) / 2, g.y + 73,
            wzName);
}

// The face, or the skull once the character has died and its splat has
// reached the skull frame.
void PDDrawFace(INT32 iSlot, const PCRecord* pPC, const PortraitGeometry& g)
{
    const bool fRight = (iSlot & 1) != 0;
    // At 0 hit points the face stays until the death splat reaches its skull frame, so the change
    // to the skull happens under the splat.
    if (pPC->uiHP > 0 || MGSPortraitFaceStillShown(iSlot))
    {
        const INT32 iFacing = GetFrontEndServices().PortraitFacing(pPC->iPortrait);
        // A left-hand face that looks left, or a right-hand face that looks right, is mirrored so
        // that both columns look towards the middle of the screen. A facing value other than these
        // two is drawn as it is.
        const bool fMirror =
            (!fRight && iFacing == kPDFacingLeft) || (fRight && iFacing == kPDFacingRight);
        GetConversationServices().DrawPCPortrait(
            pPC->iPortrait, g.x + 20, g.y, fMirror ? kPDMirrored : BLT_TRANSPARENT, true, iSlot);
        return;
    }
    PDBlit(PDRaceOf(pPC).iSkull, 0, g.x + 20, g.y, fRight ? kPDMirrored : BLT_TRANSPARENT);
}

// Marks the slot as hovered or selected, with hover first. A slot tucked in on the main screen
// uses the narrow edge images, because the full frame would lie mostly off the screen.
void PDDrawSelectionFrame(INT32 iSlot, bool fHighlight, const PortraitGeometry& g)
{
    const bool fSelected = gStatus.iSelectedCharacter == iSlot;
    const bool fButtons = fLeftButtonDown || fRightButtonDown;
    if (PDOnMainScreen() && !PDPortraitShown(iSlot))
    {
        // A held mouse button suppresses the hover mark, and the selection mark shows instead if
        // this is the selected member.
        if (fHighlight && !fButtons)
            PDBlit(kPDImageEdgeHighlight, 0, g.iInnerX + 1, g.y + 2);
        else if (fSelected)
            PDBlit(kPDImageEdgeSelect, 0, g.iInnerX + 1, g.y + 2);
        return;
    }
    // The formation pop-up keeps the hover frame even while a button is held, unlike the ordinary
    // case.
    if (fHighlight && (!fButtons || gXStatus.fFormationPopupMode))
        PDBlit(kPDImageCharHighlight, 0, g.x + 23, g.y);
    else if (fSelected)
        PDBlit(kPDImageCharSelect, 0, g.x + 23, g.y);
}

// The condition jewel on the outer side, the enchantment jewel on the inner.
void PDDrawJewels(INT32 iSlot, const PCRecord* pPC, const PortraitGeometry& g)
{
    const bool fRight = (iSlot & 1) != 0;
    // The two columns mirror each other: the condition jewel is at 25 on the left and 88 on the
    // right, and the enchantment jewel takes the other place.
    const INT32 iConditionX = g.x + (fRight ? 88 : 25);
    const INT32 iEnchantmentX = g.x + (fRight ? 25 : 88);
    const UINT32 uiCondition = pPC->uiWorstCondition;
    const UINT32 uiEnchantment = pPC->uiTopEnchantment;
    // Zero means no condition, and a plug fills the socket. Otherwise the number is added to the
    // base, so condition 3 draws image 185. The enchantment jewel below works the same way from
    // its own base.
    if (uiCondition != 0)
        PDBlit(kPDConditionIconBase + static_cast<INT32>(uiCondition), 0, iConditionX, g.y + 3);
    else
        PDBlit(fRight ? kPDImageRightPlug : kPDImageLeftPlug, 0, iConditionX, g.y + 3);
    if (uiEnchantment != 0)
        PDBlit(kPDEnchantmentIconBase + static_cast<INT32>(uiEnchantment), 0, iEnchantmentX,
               g.y + 3);
    else
        PDBlit(fRight ? kPDImageLeftPlug : kPDImageRightPlug, 0, iEnchantmentX, g.y + 3);
    // Hover and lit marks belong to the main screen, so other screens that draw portraits stop at
    // the plain jewels.
    if (!PDOnMainScreen())
        return;
    const MGSVars& v = *gpMGSV;
    // The hover mark takes precedence over the lit mark, so only one of the two is drawn on a
    // jewel.
    const auto lightJewel = [&](bool fHovered, bool fShows, INT32 x)
    {
        if (fHovered)
            PDBlit(kPDImageCornerSelect, 0, x - 1, g.y + 2);
        else if (fShows)
            PDBlit(kPDImageJewelLit, 0, x - 1, g.y + 2);
    };
    lightJewel(v.iHoverConditionJewel == iSlot, uiCondition != 0, iConditionX);
    lightJewel(v.iHoverEnchantmentJewel == iSlot, uiEnchantment != 0, iEnchantmentX);
}

void PDDrawHoverMarks(INT32 iSlot, const PCRecord* pPC, const PortraitGeometry& g)
{
    const MGSVars& v = *gpMGSV;
    const bool fShown = PDPortraitShown(iSlot);
    if (fShown && v.iHoverName == iSlot)
        PDBlit(kPDImageNameSelect, 0, g.x + 19, g.y + 72);
    if (fShown && v.iHoverWeapon == iSlot)
    {
        // The two-handed test comes before the part number, so the mark spans both hands even if
        // iHoverWeaponPart still holds a value from another slot.
        if (v.iHoverWeaponPart == 3 || PDTwoHanded(pPC))
            PDBlit(kPDImageWeapon2Select, 0, g.iOuterX + 1, g.y + 21);
        else if (v.iHoverWeaponPart == 2)
            PDBlit(kPDImageWeaponSelect, 0, g.iOuterX + 1, g.y + 45);
        else
            PDBlit(kPDImageWeaponSelect, 0, g.iOuterX + 1, g.y + 21);
    }
    // The splat and the spell burst go over the face, name and weapon marks. The call comes before
    // the early return below, so they are drawn whether or not the stats column is hovered.
    MGSDrawPortraitDamage(iSlot);
    MGSDrawPortraitSpell(iSlot);
    if (v.iHoverStats != iSlot)
        return;
    if (gConfig.fShowPortraitNumbers)
        PDBlit(kPDImageStatsSelectWide, 0, g.iInnerX, g.y + 14);
    else
        PDBlit(kPDImageStatsSelect, 0, g.iInnerX + 3, g.y + 21);
}

// The pop-up of this slot that is open, drawn again over the portrait.
void PDRedrawOwnPopup(INT32 iSlot)
{
    const MGSVars& v = *gpMGSV;
    // The position in this array is the kind number given to MGSRedrawPopup, so the order must
    // stay condition, enchantment, vitals, status.
    const INT32 aiPopups[] = {v.iConditionPopup, v.iEnchantmentPopup, v.iVitalsPopup,
                              v.iStatusPopup};
    for (INT32 iKind = 0; iKind < static_cast<INT32>(std::size(aiPopups)); ++iKind)
        if (aiPopups[iKind] == iSlot)
        {
            MGSRedrawPopup(iKind, iSlot);
            return;
        }
}

// The bars and their shade both take their geometry from here, so the shade is as wide as the bar
// under it.
const PDBarLayout& PDBars()
{
    return gConfig.fShowPortraitNumbers ? kPDWideBars : kPDNarrowBars;
}

// The exact opposite of PDPortraitShown. It supplies the tucked argument of the geometry when only
// the bars are redrawn.
bool PDTucked(INT32 iSlot)
{
    return gpMGSV->uiLayout != LAYOUT_PORTRAITS && gpMGSV->fPortraitSlidOut[iSlot] == 0;
}
} // namespace

// Bars are drawn at full height and the missing part is then painted over from the top. A height
// of BAR_HEIGHT - 10 covers the upper 10 rows; a full bar is left untouched.
void MGSDrawBarShade(INT32 iHeight, INT32 x, INT32 y)
{
    const INT32 iEmpty = BAR_HEIGHT - iHeight;
    if (iEmpty <= 0)
        return;
    const INT32 iWidth = PDBars().iWidth;
    ColorFillVideoSurface(FRAME_BUFFER, x, y, x + iWidth, y + iEmpty, kPDBarShade);
}

// Draws from the heights stored by MGSUpdatePortraitBars and does not work them out again. Only
// the hit-point number is read straight from the record.
void MGSDrawPortraitBarsAt(INT32 iSlot, const PortraitGeometry& g)
{
    const PCRecord* pPC = PartyPC(iSlot);
    if (pPC == nullptr || gpMGSV == nullptr)
        return;
    const PDBarLayout& bars = PDBars();
    const PortraitBars& state = MGSPortraitBarState(iSlot);
    const INT32 aiHeights[3] = {state.iHealthBar, state.iStaminaBar, state.iManaBar};
    const bool fWide = gConfig.fShowPortraitNumbers != 0;
    const INT32 iTop = g.y + bars.iTop;
    for (INT32 b = 0; b < 3; ++b)
    {
        // A member whose largest spell-point maximum is 0 or less has no spell bar at all, as
        // opposed to an empty one.
        if (b == 2 && pPC->iSPMaxHighest <= 0)
            continue;
        const INT32 x = g.iInnerX + bars.aiX[b];
        PDBlit(bars.iImage + b, 0, x, iTop);
        MGSDrawBarShade(aiHeights[b], x, fWide ? iTop - 1 : iTop);
    }
    // 24 columns cover both layouts: the last narrow bar ends at 14 + 3 = 17 and the last wide one
    // at 15 + 5 = 20.
    InvalidateScreenRect(g.iInnerX, iTop, g.iInnerX + 24, iTop + BAR_HEIGHT, 0);
    if (fWide)
    {
        const INT32 x0 = g.iInnerX + 2;
        const INT32 y0 = g.y + 62;
        // The box is filled before the number is printed, otherwise the new digits would lie over
        // the old ones when only the bars are redrawn.
        ColorFillVideoSurface(FRAME_BUFFER, x0, y0, g.iInnerX + 20, g.y + 70, kPDNumberFill);
        const std::u16string hp = FormatToWideString(u"%d", static_cast<INT32>(pPC->uiHP));
        const INT32 iFont = giGameFonts[FONT_SMFNT];
        PDPrint(iFont, kPDNoPalette, kPDNameShade, x0 + (18 - PDWidth(hp.c_str(), iFont)) / 2, y0,
                hp.c_str());
        InvalidateScreenRect(x0, y0, g.iInnerX + 20, g.y + 70, 0);
    }
    // Cleared only after drawing, since the screen now matches the stored heights. Drawing a full
    // portrait clears the flag too, which saves a second bar redraw.
    MGSClearPortraitBarsDirty(iSlot);
}

// Redraws the bars alone, for when the rest of the portrait has not changed. An empty or invalid
// slot is ignored.
void MGSDrawPortraitBars(INT32 iSlot)
{
    if (gpMGSV == nullptr || iSlot < 0 || iSlot >= MGS_SLOTS || !MGSSlotOccupied(iSlot))
        return;
    MGSDrawPortraitBarsAt(iSlot, MGSGetPortraitGeometry(iSlot, PDTucked(iSlot)));
}

// Draws the slot from back to front. With fFull the face, columns, bars and name are painted
// again; without it only the frame, selection, jewels, hover marks and open pop-up are. fTucked
// picks the position, and the order of the calls decides what covers what.
void MGSDrawPortrait(INT32 iSlot, bool fHighlight, bool fFull, bool fTucked)
{
    if (gpMGSV == nullptr || iSlot < 0 || iSlot >= MGS_SLOTS)
        return;
    const PortraitGeometry g = MGSGetPortraitGeometry(iSlot, fTucked);
    const bool fOccupied = MGSSlotOccupied(iSlot);
    const PCRecord* pPC = fOccupied ? PartyPC(iSlot) : nullptr;
    if (pPC == nullptr)
        PDBlit(kPDImageEmptySlot, 0, g.x + 20, g.y);
    if (fFull)
    {
        if (pPC != nullptr)
            PDDrawFace(iSlot, pPC, g);
        else
            PDBlit(kPDImageDragons, 0, g.x + 20, g.y);
        PDBlit(kPDImageColumns, g.iStripFrame, g.iStripX, g.y);
    }
    PDBlit(kPDImageColumns, kPDFaceFrame, g.x + 23, g.y);
    // An empty slot is finished here. Everything below reads the member's record.
    if (pPC == nullptr)
        return;
    if (fFull)
    {
        // The geometry gives -1 for iOuterX when the slot is tucked in, and the outer column then
        // has no place on the screen.
        const bool fShown = PDPortraitShown(iSlot) && g.iOuterX >= 0;
        if (fShown)
            PDDrawOuterColumn(iSlot, pPC, g);
        PDBlit(kPDImageColumnInfo,
               gConfig.fShowPortraitNumbers ? kPDInnerWideFrame : kPDInnerNarrowFrame, g.iInnerX,
               g.y);
        MGSDrawPortraitBarsAt(iSlot, g);
        PDDrawNameAndClass(iSlot, pPC, g);
        if (gXStatus.fCombatMode)
            MGSFlagActionIcon(iSlot);
        if (gpMGSV->uiLayout != LAYOUT_PORTRAITS)
            MGSUpdateConditionButtons();
    }
    PDDrawSelectionFrame(iSlot, fHighlight, g);
    PDDrawJewels(iSlot, pPC, g);
    if (PDOnMainScreen())
        PDDrawHoverMarks(iSlot, pPC, g);
    if (!gXStatus.fCombatMode)
        MGSRedrawLevelUpButton(iSlot);
    // The pop-up comes after the portrait parts because it overlaps them and would otherwise be
    // painted over.
    PDRedrawOwnPopup(iSlot);
    // A full redraw covers talk mode's keyword side panel: show it again.
    if (fFull && gXStatus.fNPCInteractionMode)
        GetConversationServices().NPCTalkShowSidePanel(true);
}

void MGSToggleWideBars()
{
    gConfig.fShowPortraitNumbers = gConfig.fShowPortraitNumbers ? 0 : 1;
    // The inner column frame, the bar images and the number box all depend on the setting, so
    // whole portraits are redrawn and not just the bars.
    MGSSetDirty(DIRTY_PORTRAITS);
}

// Draws one step of the living face at the given place. False can mean that nothing was drawn, but
// also that the face was drawn and the member has not acted this round, is not resting and does
// not have worst condition 19. The result alone does not tell whether the face was painted.
bool MGSAnimatePortraitFace(INT32 iSlot, INT32 x, INT32 y)
{
    if (gpMGSV == nullptr || iSlot < 0 || iSlot >= MGS_SLOTS)
        return false;
    ConversationServices& talk = GetConversationServices();
    // Only right-hand slots can lie under the conversation's panel; drawing one there would paint
    // over it.
    if ((iSlot & 1) != 0 && gXStatus.fNPCInteractionMode && talk.NPCTalkCoversPortrait(iSlot))
        return false;
    if (PDTucked(iSlot))
        return false;
    const PCRecord* pPC = MGSSlotOccupied(iSlot) ? PartyPC(iSlot) : nullptr;
    if (pPC == nullptr || pPC->uiHP == 0)
        return false;
    const INT32 iFacing = GetFrontEndServices().PortraitFacing(pPC->iPortrait);
    const bool fRight = (iSlot & 1) != 0;
    const bool fMirror =
        (!fRight && iFacing == kPDFacingLeft) || (fRight && iFacing == kPDFacingRight);
    if (!talk.DrawPortraitFace(pPC->iPortrait, x, y, fMirror ? kPDMirrored : BLT_TRANSPARENT, iSlot,
                               false))
        return false;
    return MGSSlotActedThisRound(iSlot) || gXStatus.fResting || pPC->uiWorstCondition == 19;
}

// Slides portraits out for members who are speaking or have a splat or burst running, and back in
// afterwards. The slid-for-display flag tells these slides from others, because only a portrait
// brought out for display goes back in while the mouse is over it.
void MGSUpdatePortraitSlides()
{
    if (gpMGSV == nullptr || gpMGSV->uiLayout == LAYOUT_PORTRAITS)
        return;
    MGSVars& v = *gpMGSV;
    ConversationServices& talk = GetConversationServices();
    for (INT32 s = 0; s < MGS_SLOTS; ++s)
    {
        const bool fAnimating = MGSPortraitAnimating(s);
        if (v.fPortraitSlidOut[s])
        {
            // A slot that has lost its member goes back in at once, whatever the mouse or the
            // animations are doing.
            if (!MGSSlotOccupied(s))
            {
                MGSSetSlidForDisplay(s, false);
                MGSSlidePortraitIn(s);
                continue;
            }
            const bool fSpeaking = talk.PCIsSpeaking(s);
            // Nothing may be running or speaking. After that the portrait goes in if the mouse is
            // elsewhere, or even under the mouse if it came out only for display.
            if (!fAnimating && !fSpeaking && (!MGSMouseOverPortrait(s) || MGSSlidForDisplay(s)))
            {
                MGSSetSlidForDisplay(s, false);
                MGSSlidePortraitIn(s);
            }
            continue;
        }
        // In capture mode no portrait is brought out, but those already out were handled above and
        // can still go in.
        if (!MGSSlotOccupied(s) || gfCaptureMode)
            continue;
        if (fAnimating || talk.PCIsSpeaking(s))
        {
            MGSSlidePortraitOut(s);
            MGSSetSlidForDisplay(s, true);
        }
    }
}

void MGSCreatePortraits()
{
    // Stored heights start at 0, so the next bar update sees a change for each living member and
    // marks its bars for drawing.
    MGSResetPortraitBars();
    MGSResetPortraitAnimations();
    for (INT32 s = 0; s < MGS_SLOTS; ++s)
        MGSSetSlidForDisplay(s, false);
}

void MGSReleasePortraits()
{
    MGSResetPortraitAnimations();
}

// The jewels' condition and enchantment icons are image-table pictures that
// load on their first draw and stay until the images are unloaded: there is
// nothing of their own to make or free.
void MGSCreatePortraitStatusIcons() {}

void MGSReleasePortraitStatusIcons() {}
