/*
 * Builds and draws the pages that describe an attribute, a skill or a derived statistic. A
 * constructor turns an index into two game text numbers, one for the title and one for the
 * description. Create then gathers the text through the virtual FillText and adds the controls,
 * while Update creates the page on first need and prints the title over it. Scrolling comes back
 * through StatInfoScrolled, which looks up the dialog owning the bar.
 */
#include "ui/dialogs/StatInfoDialog.h"

#include "game/AttributesSkills.h"
#include "game/Gameloop.h"
#include "platform/Format.h"
#include "sr/srAssert.h"

namespace
{
// Relative to the dialog's corner; TextRect adds the dialog's position. Its height, 223 - 38 =
// 185, equals PAGE_LENGTH, so change both together.
constexpr ControlRect TEXT_RECT = {17, 38, 287, 223};
constexpr INT32 BAR_X = 299;
constexpr INT32 BAR_Y = 38;
constexpr INT32 PAGE_LENGTH = 185;
constexpr INT32 OK_X = 282;
constexpr INT32 OK_Y = 230;
constexpr INT32 TITLE_FIELD_LEFT = 14;
constexpr INT32 TITLE_FIELD_WIDTH = 274;
constexpr INT32 TITLE_TOP = 17;
constexpr UINT32 HEADING_PALETTE = 10;

constexpr INT32 TEXT_DESCRIPTION = 341;
constexpr INT32 TEXT_GOVERNED_BY = 342;
// First numbers of runs to which a page adds its index: attribute 2 is described by text 1696 + 2
// = 1698.
constexpr INT32 TEXT_ATTRIBUTE_DESCRIPTION = 1696;
constexpr INT32 TEXT_STATISTIC_TITLE = 1708;
// The five descriptions fill 1703 to 1707 and end right before the first title at 1708, so a sixth
// statistic would not fit here.
constexpr INT32 TEXT_STATISTIC_DESCRIPTION = 1703;
constexpr INT32 TEXT_SKILL_DESCRIPTION = 1655;

// The notes of a skill page: its text and the palette it is printed in; the
// third is a format with the special skill's bonus.
struct SkillNote
{
    INT32 iText;
    UINT32 uiPalette;
};
// Indexed like afNotes, so the order must match the constructor's fNote1 to fNote3.
constexpr std::array<SkillNote, SKILL_NOTE_COUNT> SKILL_NOTES = {{{343, 5}, {344, 11}, {345, 3}}};
constexpr INT32 SPECIAL_SKILL_BONUS = 25;
constexpr size_t SPECIAL_SKILL_NOTE = 2;

WideString GameTextOf(INT32 iText)
{
    return DialogGameText(iText);
}

// An index out of range is reported and, if the report returns, replaced by 0, which keeps the
// later look-up in gSkillTable within bounds.
UINT32 CheckedIndex(UINT32 uiIndex, UINT32 uiCount, const char* zExpression)
{
    if (uiIndex < uiCount)
        return uiIndex;
    srAssertFail(zExpression, "StatInfoDialog", __LINE__, nullptr);
    return 0;
}
} // namespace

INT32 SkillDescriptionText(UINT32 uiSkill)
{
    // Skills 10 to 14 keep their descriptions in a rotated order.
    if (uiSkill >= 10 && uiSkill <= 13)
        return TEXT_SKILL_DESCRIPTION + 11 + static_cast<INT32>(uiSkill - 10);
    // Skill 14 takes text 1655 + 10 = 1665, and skills 10 to 13 each move up one, to 1666 to 1669.
    if (uiSkill == 14)
        return TEXT_SKILL_DESCRIPTION + 10;
    return TEXT_SKILL_DESCRIPTION + static_cast<INT32>(uiSkill);
}

StatInfoDialog::StatInfoDialog(INT32 iTitleText, INT32 iDescriptionText, UINT32 uiStatIndex)
    : iTitle(iTitleText), iDescription(iDescriptionText), uiIndex(uiStatIndex)
{
    SetPosition(STAT_INFO_X, STAT_INFO_Y);
    SetSize(STAT_INFO_WIDTH, STAT_INFO_HEIGHT);
    SetBackground(MONSTER_INFO_BACKGROUND_FILE, 0);
}

StatInfoDialog::~StatInfoDialog()
{
    InfoDialog::Release();
}

ControlRect StatInfoDialog::TextRect() const
{
    return {x + TEXT_RECT.x1, y + TEXT_RECT.y1, x + TEXT_RECT.x2, y + TEXT_RECT.y2};
}

// A negative iHeading adds the body without a heading.
void StatInfoDialog::AddLine(INT32 iHeading, const WideString& text, UINT32 uiBodyPalette)
{
    Text.AddText(iHeading >= 0 ? GameTextOf(iHeading).c_str() : nullptr, text.c_str(),
                 HEADING_PALETTE, uiBodyPalette, 0);
}

bool StatInfoDialog::FillText()
{
    AddLine(TEXT_DESCRIPTION, GameTextOf(iDescription));
    AddLine(-1, u" ");
    return true;
}

UINT32 StatInfoDialog::Create()
{
    // Text that is already set up means a repeated call: it returns the stored status and adds no
    // line twice.
    if (Text.fSetUp)
        return uiStatus;
    CDialog::Create();
    Text.SetRect(TextRect(), giGameFonts[FONT_KAR_TEXT], 0);
    Text.SetItemSpacing(0);
    // Called here and not in the constructor, where the override of SkillInfoDialog could not be
    // reached yet.
    if (!FillText())
        return uiStatus = DIALOG_NO_WINDOW;
    if (!CreateControls(MONSTER_INFO_BACKGROUND_FILE, StatInfoScrolled, BAR_X, BAR_Y, OK_X, OK_Y,
                        PAGE_LENGTH))
        return uiStatus = DIALOG_NO_WINDOW;
    return uiStatus;
}

void StatInfoDialog::DrawTitle()
{
    const WideString title = GameTextOf(iTitle);
    // Centres the title in its field: one 100 wide starts at x + 14 + (274 - 100) / 2 = x + 101.
    PrintInfoTitle(x + TITLE_FIELD_LEFT + (TITLE_FIELD_WIDTH - InfoTitleWidth(title.c_str())) / 2,
                   y + TITLE_TOP, title.c_str());
}

void StatInfoDialog::Update()
{
    if (uiFlags & DIALOG_NEEDS_UPDATE)
    {
        if (!fCreated)
            Create();
        // Marked before the dialog is redrawn, so that DrawControls below paints the controls over
        // it again.
        MarkControlsDirty();
        CDialog::Update();
        if (uiStatus == DIALOG_OK)
            DrawTitle();
    }
    DrawControls();
}

void StatInfoScrolled(dvScrollBar* pBar, INT32 iTop)
{
    auto* pDialog = ScrollBarOwner<StatInfoDialog>(pBar);
    if (pDialog != nullptr)
        pDialog->Scrolled(iTop, pDialog->TextRect());
}

AttributeInfoDialog::AttributeInfoDialog(UINT32 uiAttribute)
    : StatInfoDialog(0, 0, CheckedIndex(uiAttribute, ATTR_COUNT, "uiIndex < ATTR_COUNT"))
{
    // The base class was given 0 for both texts because the checked index exists only once it is
    // built. Use uiIndex here, not the raw parameter.
    iTitle = static_cast<INT32>(TEXT_ATTRIBUTE_NAME + uiIndex);
    iDescription = TEXT_ATTRIBUTE_DESCRIPTION + static_cast<INT32>(uiIndex);
}

SkillInfoDialog::SkillInfoDialog(UINT32 uiSkill, bool fNote1, bool fNote2, bool fNote3)
    : StatInfoDialog(0, 0, CheckedIndex(uiSkill, SKILL_COUNT, "uiIndex < SKILL_COUNT"))
{
    iTitle = static_cast<INT32>(TEXT_SKILL_NAME + uiIndex);
    iDescription = SkillDescriptionText(uiIndex);
    afNotes = {fNote1, fNote2, fNote3};
}

bool SkillInfoDialog::FillText()
{
    AddLine(TEXT_DESCRIPTION, GameTextOf(iDescription));
    AddLine(-1, u" ");
    AddLine(TEXT_GOVERNED_BY, u"");
    const SkillTableEntry& skill = gSkillTable[uiIndex];
    auto attributeName = [](INT32 a)
    { return GameTextOf(static_cast<INT32>(TEXT_ATTRIBUTE_NAME) + a); };
    AddLine(-1, attributeName(skill.iAttributeA));
    // A skill governed by a single attribute has it in both table fields, and it is listed once.
    if (skill.iAttributeB != skill.iAttributeA)
        AddLine(-1, attributeName(skill.iAttributeB));
    for (size_t n = 0; n < SKILL_NOTE_COUNT; ++n)
    {
        if (!afNotes[n])
            continue;
        AddLine(-1, u" ");
        // Only the third note is a format and takes the bonus of 25; the others are printed as
        // they stand.
        const WideString note =
            n == SPECIAL_SKILL_NOTE
                ? FormatToWideString(DialogGameText(SKILL_NOTES[n].iText), SPECIAL_SKILL_BONUS)
                : GameTextOf(SKILL_NOTES[n].iText);
        AddLine(-1, note, SKILL_NOTES[n].uiPalette);
    }
    return true;
}

// Only the first statistics have texts of their own: a page for another
// index is refused rather than shown with another page's texts.
StatisticInfoDialog::StatisticInfoDialog(UINT32 uiStatistic)
    : StatInfoDialog(0, 0, CheckedIndex(uiStatistic, STATISTIC_COUNT, "uiIndex < STATISTIC_COUNT"))
{
    iTitle = TEXT_STATISTIC_TITLE + static_cast<INT32>(uiIndex);
    iDescription = TEXT_STATISTIC_DESCRIPTION + static_cast<INT32>(uiIndex);
}
