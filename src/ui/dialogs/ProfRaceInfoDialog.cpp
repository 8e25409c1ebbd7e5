/*
 * Builds and paints the pages describing a profession or a race from numbered game texts and the
 * game's tables. A derived constructor picks the icon frame, the text numbers and the attribute
 * values; Create later calls its FillText to add the lines of the scrolling part and then makes
 * the controls. Update lets the base draw first, paints the icon, title and attributes over that,
 * and draws the controls at each call. Scrolling comes back through ProfRaceInfoScrolled, which
 * finds the dialog that owns the bar.
 */
#include "ui/dialogs/ProfRaceInfoDialog.h"

#include <cstring>

#include "game/Abilities.h"
#include "game/AttributesSkills.h"
#include "game/CharGeneration.h"
#include "game/Gameloop.h"
#include "game/GameplayDatabase.h"
#include "game/GameplayInit.h"
#include "game/PCItem.h"
#include "platform/Format.h"
#include "platform/VideoSurface.h"
#include "sr/srAssert.h"
#include "ui/VideoObjectManager.h"

namespace
{
constexpr ControlRect TEXT_RECT = {162, 41, 337, 225};
constexpr INT32 BAR_X = 345;
constexpr INT32 BAR_Y = 41;
// The height of TEXT_RECT, 225 - 41; the two must change together.
constexpr INT32 PAGE_LENGTH = 184;
constexpr INT32 OK_X = 335;
constexpr INT32 OK_Y = 232;
constexpr INT32 ICON_X = 13;
constexpr INT32 ICON_Y = 13;
constexpr UINT32 HEADING_PALETTE = 10;
constexpr UINT32 LABEL_OWN_LINE = 8;
constexpr UINT32 ALIGN_LEFT = 1;
constexpr UINT32 ALIGN_RIGHT = 2;
constexpr INT32 LABEL_SHADE = 4;
constexpr ControlRect TITLE_RECT = {37, 11, 37 + 327, 11 + 24};
constexpr ControlRect SUBTITLE_RECT = {13, 41, 13 + 142, 41 + 12};
constexpr INT32 ATTRIBUTE_TOP = 55;
constexpr INT32 ATTRIBUTE_STEP = 14;
constexpr INT32 ATTRIBUTE_NAME_X = 16;
constexpr INT32 ATTRIBUTE_NAME_W = 116;
constexpr INT32 ATTRIBUTE_VALUE_X = 133;
constexpr INT32 ATTRIBUTE_VALUE_W = 22;
constexpr INT32 ROW_H = 12;

constexpr INT32 TEXT_DESCRIPTION = 339;
constexpr INT32 TEXT_ABILITIES = 333;
constexpr INT32 TEXT_SPECIAL_SKILL = 334;
constexpr INT32 TEXT_SKILLS = 335;
constexpr INT32 TEXT_ITEMS = 336;
constexpr INT32 TEXT_ITEM_PAIR = 337;
constexpr INT32 TEXT_NO_ABILITIES = 340;
constexpr INT32 TEXT_PROFESSION_SUBTITLE = 332;
constexpr INT32 TEXT_RACE_SUBTITLE = 338;
// The numbers from here on start runs indexed by uiIndex: profession 2 has title 678 and
// description 693. The race runs, 644 to 659 and 660 to 675, have room for sixteen entries each
// and the profession titles, 676 to 690, for fifteen, so an index past its run would fetch a text
// of the next one.
constexpr INT32 TEXT_PROFESSION_TITLE = 676;
constexpr INT32 TEXT_PROFESSION_DESCRIPTION = 691;
constexpr INT32 TEXT_RACE_TITLE = 644;
constexpr INT32 TEXT_RACE_DESCRIPTION = 660;

// Indexed by profession, in no numeric order: profession 0 uses frame 10. A new profession needs
// its frame at the matching place, as a list that is too short is filled up with 0.
constexpr std::array<INT32, PROF_COUNT> PROFESSION_ICON_FRAMES = {10, 24, 8,  2,  16, 20, 12, 28,
                                                                  6,  0,  18, 22, 4,  14, 26};
constexpr std::array<INT32, RACE_COUNT> RACE_ICON_FRAMES = {8, 4,  12, 16, 14, 20, 0,  10,
                                                            2, 18, 6,  30, 24, 22, 26, 28};

// Professions whose page closes with a line of their own: a pair of items
// through the pairing text, or one item.
struct ExtraItems
{
    UINT32 uiProfession;
    INT32 iFirst;
    INT32 iSecond; // -1: one item alone
};
constexpr ExtraItems EXTRA_ITEMS[] = {{0, 18, 7}, {10, 22, 82}, {8, 599, -1}, {9, 324, -1}};

WideString GameTextOf(INT32 iText)
{
    return DialogGameText(iText);
}

// Layout rectangles count from the dialog's corner. With the dialog at 133, 105 the text rectangle
// {162, 41, 337, 225} becomes {295, 146, 470, 330}.
ControlRect Offset(const ControlRect& r, INT32 x, INT32 y)
{
    return {r.x1 + x, r.y1 + y, r.x2 + x, r.y2 + y};
}

void DrawLabelOnce(const ControlRect& rect, const WCHAR16* wzText, INT32 iFont, UINT32 uiAlign)
{
    TextLabel label;
    label.LabelInit(rect, wzText, iFont, uiAlign | LABEL_OWN_LINE, LABEL_SHADE);
    label.LabelDraw(0, true, FRAME_BUFFER);
}

// The index checked by the member's assertion; a handler that lets the
// game go on gets the first entry instead of a read past the tables.
UINT32 CheckedIndex(UINT32 uiIndex, UINT32 uiCount, const char* zExpression)
{
    if (uiIndex < uiCount)
        return uiIndex;
    srAssertFail(zExpression, "ProfRaceInfoDialog", __LINE__, nullptr);
    return 0;
}
} // namespace

WideString ItemDatabaseName(INT32 iItemNo)
{
    if (iItemNo < 0 || gpItemDB == nullptr ||
        static_cast<UINT32>(iItemNo) >= gXStatus.uiItemsInDatabase)
        return {};
    // The packed record leaves the name unaligned.
    WCHAR16 wzName[ITEM_NAME_LENGTH];
    std::memcpy(wzName, gpItemDB[iItemNo].zName, sizeof(wzName));
    // A name may fill the whole field without a terminating zero, so the count stops at
    // ITEM_NAME_LENGTH as well.
    size_t uiLength = 0;
    while (uiLength < ITEM_NAME_LENGTH && wzName[uiLength] != 0)
        ++uiLength;
    return WideString(wzName, uiLength);
}

ProfRaceInfoDialog::ProfRaceInfoDialog()
{
    SetPosition(PROF_RACE_INFO_X, PROF_RACE_INFO_Y);
    SetSize(PROF_RACE_INFO_WIDTH, PROF_RACE_INFO_HEIGHT);
    SetBackground(PROF_RACE_BACKGROUND_FILE, 0);
}

ProfRaceInfoDialog::~ProfRaceInfoDialog()
{
    InfoDialog::Release();
}

ControlRect ProfRaceInfoDialog::TextRect() const
{
    return Offset(TEXT_RECT, x, y);
}

void ProfRaceInfoDialog::AddLine(INT32 iHeading, const WideString& text)
{
    // A negative iHeading gives a line without a heading. The temporary heading string lives until
    // AddText returns, so its pointer is good for that call only.
    Text.AddText(iHeading >= 0 ? GameTextOf(iHeading).c_str() : nullptr, text.c_str(),
                 HEADING_PALETTE, TEXT_PALETTE_OWN, 0);
}

void ProfRaceInfoDialog::AddBlank()
{
    AddLine(-1, u" ");
}

UINT32 ProfRaceInfoDialog::Create()
{
    // The base's update creates again while its window is missing: the
    // page is not filled twice.
    if (Text.fSetUp)
        return uiStatus;
    CDialog::Create();
    Text.SetRect(TextRect(), giGameFonts[FONT_KAR_TEXT], 0);
    Text.SetItemSpacing(0);
    // FillText is virtual, so the page is filled here and not in the base constructor, where the
    // derived version could not be reached yet.
    if (!FillText())
        return uiStatus = DIALOG_NO_WINDOW;
    if (!CreateControls(PROF_RACE_BACKGROUND_FILE, ProfRaceInfoScrolled, BAR_X, BAR_Y, OK_X, OK_Y,
                        PAGE_LENGTH))
        return uiStatus = DIALOG_NO_WINDOW;
    return uiStatus;
}

void ProfRaceInfoDialog::DrawPage()
{
    BltVideoObjectEx(FRAME_BUFFER, iIconImage, 0, iIconFrame, x + ICON_X, y + ICON_Y,
                     BLT_TRANSPARENT, 0);
    const INT32 iTextFont = giGameFonts[FONT_KAR_TEXT];
    DrawLabelOnce(Offset(TITLE_RECT, x, y), GameTextOf(iTitle).c_str(),
                  giGameFonts[FONT_OPT_DETAIL], ALIGN_LEFT);
    DrawLabelOnce(Offset(SUBTITLE_RECT, x, y), GameTextOf(iSubtitle).c_str(), iTextFont,
                  ALIGN_RIGHT);
    // Rows are 14 pixels apart and 12 high, so row 6 runs from 139 to 151 below the dialog's top.
    // An attribute of -1 shows its name with no number.
    for (UINT32 a = 0; a < ATTR_COUNT; ++a)
    {
        const INT32 iRow = y + ATTRIBUTE_TOP + static_cast<INT32>(a) * ATTRIBUTE_STEP;
        DrawLabelOnce(
            {x + ATTRIBUTE_NAME_X, iRow, x + ATTRIBUTE_NAME_X + ATTRIBUTE_NAME_W, iRow + ROW_H},
            GameTextOf(static_cast<INT32>(TEXT_ATTRIBUTE_NAME + a)).c_str(), iTextFont, ALIGN_LEFT);
        const WideString value =
            aiAttributes[a] == -1 ? WideString() : FormatToWideString(u"%d", aiAttributes[a]);
        DrawLabelOnce(
            {x + ATTRIBUTE_VALUE_X, iRow, x + ATTRIBUTE_VALUE_X + ATTRIBUTE_VALUE_W, iRow + ROW_H},
            value.c_str(), iTextFont, ALIGN_RIGHT);
    }
}

void ProfRaceInfoDialog::Update()
{
    if (uiFlags & DIALOG_NEEDS_UPDATE)
    {
        if (!fCreated)
            Create();
        MarkControlsDirty();
        // The icon and labels go on top of what the base draws, so they follow its update, and
        // only when the status is DIALOG_OK.
        CDialog::Update();
        if (uiStatus == DIALOG_OK)
            DrawPage();
    }
    DrawControls();
}

void ProfRaceInfoScrolled(dvScrollBar* pBar, INT32 iTop)
{
    auto* pDialog = ScrollBarOwner<ProfRaceInfoDialog>(pBar);
    if (pDialog != nullptr)
        pDialog->Scrolled(iTop, pDialog->TextRect());
}

// ---- professions -----------------------------------------------------------

ProfessionInfoDialog::ProfessionInfoDialog(UINT32 uiProfession)
{
    uiIndex = CheckedIndex(uiProfession, PROF_COUNT, "uiIndex < PROF_COUNT");
    iIconImage = IMAGE_PROFESSION_ICONS;
    iIconFrame = PROFESSION_ICON_FRAMES[uiIndex];
    iTitle = TEXT_PROFESSION_TITLE + static_cast<INT32>(uiIndex);
    iSubtitle = TEXT_PROFESSION_SUBTITLE;
    iDescription = TEXT_PROFESSION_DESCRIPTION + static_cast<INT32>(uiIndex);
    for (UINT32 a = 0; a < ATTR_COUNT; ++a)
        aiAttributes[a] = gProfessionMinimums[uiIndex][a];
}

bool ProfessionInfoDialog::FillText()
{
    AddLine(TEXT_DESCRIPTION, GameTextOf(iDescription));
    AddBlank();
    AddLine(TEXT_ABILITIES, u"");
    // The list ends at the first -1 or with the table, so a full row needs no end mark. An entry
    // is an offset from the first ability name.
    for (INT32 iAbility : gProfessionAbilities[uiIndex])
    {
        if (iAbility == -1)
            break;
        AddLine(-1, GameTextOf(static_cast<INT32>(TEXT_ABILITY_NAME) + iAbility));
    }
    AddBlank();
    // A profession has one such skill, and its entry is used without a test for -1, so it must be
    // a skill number.
    AddLine(TEXT_SPECIAL_SKILL,
            GameTextOf(static_cast<INT32>(TEXT_SKILL_NAME) + gPrimarySkill[uiIndex]));
    AddBlank();
    AddLine(TEXT_SKILLS, u"");
    for (INT32 iSkill : gListedSkills[uiIndex])
    {
        if (iSkill == -1)
            break;
        AddLine(-1, GameTextOf(static_cast<INT32>(TEXT_SKILL_NAME) + iSkill));
    }
    AddBlank();
    AddLine(TEXT_ITEMS, u"");
    for (INT32 iItemNo : gStartingItems[uiIndex])
    {
        if (iItemNo == -1)
            break;
        AddLine(-1, ItemDatabaseName(iItemNo));
    }
    for (const ExtraItems& extra : EXTRA_ITEMS)
    {
        if (extra.uiProfession != uiIndex)
            continue;
        // The game text is itself the format string, so text 337 must keep places for exactly two
        // strings, the first item before the second. Profession 0 gets items 18 and 7 in one line,
        // profession 8 gets item 599 alone.
        if (extra.iSecond == -1)
            AddLine(-1, ItemDatabaseName(extra.iFirst));
        else
            AddLine(-1, FormatToWideString(DialogGameText(TEXT_ITEM_PAIR),
                                           ItemDatabaseName(extra.iFirst).c_str(),
                                           ItemDatabaseName(extra.iSecond).c_str()));
    }
    return true;
}

// ---- races -----------------------------------------------------------------

RaceInfoDialog::RaceInfoDialog(UINT32 uiRace)
{
    uiIndex = CheckedIndex(uiRace, RACE_COUNT, "uiIndex < RACE_COUNT");
    iIconImage = IMAGE_RACE_ICONS;
    iIconFrame = RACE_ICON_FRAMES[uiIndex];
    iTitle = TEXT_RACE_TITLE + static_cast<INT32>(uiIndex);
    iSubtitle = TEXT_RACE_SUBTITLE;
    iDescription = TEXT_RACE_DESCRIPTION + static_cast<INT32>(uiIndex);
    // Base values are read only for indexes below PC_RACE_COUNT; the other races keep the -1 they
    // start with, and DrawPage leaves their numbers blank.
    if (uiIndex < PC_RACE_COUNT)
        for (UINT32 a = 0; a < ATTR_COUNT; ++a)
            aiAttributes[a] = gRaceBaseAttributes[uiIndex][a];
}

bool RaceInfoDialog::FillText()
{
    AddLine(TEXT_DESCRIPTION, GameTextOf(iDescription));
    AddBlank();
    AddLine(TEXT_ABILITIES, u"");
    bool fAny = false;
    for (INT32 iAbility : gRaceAbilities[uiIndex])
    {
        if (iAbility == -1)
            break;
        AddLine(-1, GameTextOf(static_cast<INT32>(TEXT_ABILITY_NAME) + iAbility));
        fAny = true;
    }
    // A list that starts with -1 would leave the heading with nothing below it, so text 340 fills
    // in.
    if (!fAny)
        AddLine(-1, GameTextOf(TEXT_NO_ABILITIES));
    return true;
}
