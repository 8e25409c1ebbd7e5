/*
 * Builds and draws the page for one spell from its stored table record and two text databases.
 * Create fills the scrolling list through FillText, which turns record fields into game texts with
 * the small helpers below, and then makes the scroll bar and OK button. Update repaints the
 * background and header when asked, draws the controls at each call and advances the realm picture
 * by the steps its timer reports. The record is looked up by iSpell wherever it is needed and not
 * kept, and a missing one makes Create fail.
 */
#include "ui/dialogs/SpellInfoDialog.h"

#include <array>

#include "platform/DebugOutput.h"
#include "platform/Format.h"
#include "platform/VideoSurface.h"
#include "services/LevelServices.h"
#include "services/ObjectServices.h"
#include "services/ServiceRegistry.h"
#include "ui/TextDatabase.h"
#include "ui/VideoObjectManager.h"
#include "ui/dialogs/SpellRecordFields.h"

// Indexed by the realm number of the spell record. Update takes the frame modulo the second value,
// so it must not be zero.
const RealmAnimation RealmAnimations[REALM_ANIMATION_COUNT] = {
    {485, 22}, {486, 18}, {487, 14}, {488, 21}, {489, 16}, {490, 24},
};

namespace
{
constexpr ControlRect TEXT_RECT = {17, 67, 287, 252};
constexpr INT32 BAR_X = 299;
constexpr INT32 BAR_Y = 67;
constexpr INT32 OK_X = 282;
constexpr INT32 OK_Y = 260;
constexpr INT32 PICTURE_X = 14;
constexpr INT32 PICTURE_Y = 14;
constexpr INT32 POWER_CLASS_FIXED = 3;
constexpr INT32 PERMANENT = 9999;

// The class names take texts 791 to 794, one for each flag; the three after them are used by
// TargetsText, so a fifth class cannot simply follow on.
constexpr UINT32 CLASS_NAME_FIRST = 791;
constexpr UINT32 KIND_NAME_FIRST = 798;
constexpr INT32 KIND_NAME_LAST = 9;
constexpr UINT32 RANGE_NAME_FIRST = 1307;

// The duration units: seconds, minutes, hours (each with its singular
// text one above) and permanent.
constexpr INT32 UNIT_SECONDS = 291;
constexpr INT32 UNIT_MINUTES = 293;
constexpr INT32 UNIT_HOURS = 295;
constexpr INT32 UNIT_PERMANENT = 297;
constexpr INT32 TEXT_PER_LEVEL = 298;

WideString TextOf(INT32 iText)
{
    return DialogGameText(iText);
}

// The class flag bytes, by the bit each sets.
constexpr std::array<UINT32, 4> CLASS_FLAG_FIELDS = {
    SPELL_FIELD_CLASS_FLAG_1, SPELL_FIELD_CLASS_FLAG_2, SPELL_FIELD_CLASS_FLAG_3,
    SPELL_FIELD_CLASS_FLAG_4};

// Names come out in the order of CLASS_FLAG_FIELDS, not of the record's bytes. With flags 1 and 3
// set, bits 0 and 2 give texts 791 and 793.
WideString ClassesText(const UINT8* pSpell)
{
    TextJoiner parts;
    for (UINT32 bit = 0; bit < CLASS_FLAG_FIELDS.size(); ++bit)
        if (pSpell[CLASS_FLAG_FIELDS[bit]] != 0)
            parts.Add(TextOf(static_cast<INT32>(CLASS_NAME_FIRST + bit)));
    return parts.Text();
}

// Extents 2 to 4 share one text; a value outside 0 to 5 gives an empty string, so the heading
// stands alone.
WideString TargetsText(INT32 iExtent)
{
    switch (iExtent)
    {
    case 0:
        return TextOf(795);
    case 1:
        return TextOf(797);
    case 2:
    case 3:
    case 4:
        return TextOf(796);
    case 5:
        return TextOf(0);
    default:
        return WideString();
    }
}

// The icon is a character code, not an image, so that it can stand inside the line of text; the
// font has to have a glyph for it.
char16_t KindIcon(INT32 iKind)
{
    switch (iKind)
    {
    case 1:
    case 3:
        return u'\xFFF2';
    case 4:
        return u'\xFFF3';
    case 5:
        return u'\xFFF1';
    case 6:
    case 8:
        return u'\xFFF0';
    default:
        return u'\xFFF4';
    }
}

WideString KindText(INT32 iKind)
{
    // The name is clamped to texts 798 to 807, but the icon is chosen from the raw kind: kind 12
    // gets text 807 and the default icon.
    const INT32 iName =
        static_cast<INT32>(KIND_NAME_FIRST) + std::min(std::max(iKind, 0), KIND_NAME_LAST);
    const char16_t wzIcon[2] = {KindIcon(iKind), 0};
    return FormatToWideString(u"%s %s", TextOf(iName).c_str(), wzIcon);
}

// Shows the range a dice roll can give: a bonus of 3 with 2 dice of 6 sides reads 5-15. Without
// dice the bonus stands alone.
WideString AmountText(const UINT8* pSpell)
{
    const INT32 iBonus = SpellRecordShort(pSpell, SPELL_FIELD_AMOUNT_DICE);
    const INT32 iCount = pSpell[SPELL_FIELD_AMOUNT_DICE + 2];
    const INT32 iSides = pSpell[SPELL_FIELD_AMOUNT_DICE + 3];
    if (iCount == 0)
        return FormatToWideString(u"%d %s", iBonus, TextOf(289).c_str());
    return FormatToWideString(u"%d-%d %s", iBonus + iCount, iBonus + iCount * iSides,
                              TextOf(289).c_str());
}

struct DurationPart
{
    INT32 iUnit;
    bool fHasNumber;
    INT32 iNumber;
};

// Picks the unit by size, and the number's scale changes with it. 29 stays 29 in seconds, 30
// becomes 300 / 60 = 5 minutes and 120 becomes 14400 / 3600 = 4 hours. Remainders are dropped, so
// 119 gives 19 minutes.
DurationPart DurationOf(INT32 v)
{
    // Tested first, as 9999 would otherwise come out as 333 hours.
    if (v == PERMANENT)
        return {UNIT_PERMANENT, false, 0};
    if (10 * v < 300)
        return {UNIT_SECONDS, true, v};
    if (120 * v < 14400)
        return {UNIT_MINUTES, true, 10 * v / 60};
    return {UNIT_HOURS, true, 120 * v / 3600};
}

// An empty string counts as missing. On failure the target keeps its old content, so it may be
// used only after a true result.
bool ReadDatabaseText(const char* zFile, INT32 iString, WideString* pText)
{
    WCHAR16 wzText[MSG_STRING_BUFFER_SIZE];
    if (!ReadMSGString(zFile, iString, wzText, nullptr, nullptr) || wzText[0] == 0)
        return false;
    *pText = wzText;
    return true;
}
} // namespace

// Joins the numbers and writes the unit once, after both. A base of 10 and 5 per level gives "10 +
// 5 ", the seconds text and the per-level text. The base decides the unit when there is one: 20
// and 30 give "20 + 5 " in seconds, and the mismatch is only logged.
WideString SpellDurationText(INT32 B, INT32 P, const WCHAR16* wzSpellName)
{
    WideString text;
    INT32 iUnit = 0;
    if (B > 0)
    {
        const DurationPart base = DurationOf(B);
        if (base.fHasNumber)
            text += FormatToWideString(u"%d ", base.iNumber);
        if (P > 0)
            text += u"+ ";
        iUnit = base.iUnit;
    }
    if (P > 0)
    {
        const DurationPart level = DurationOf(P);
        if (level.fHasNumber)
            text += FormatToWideString(u"%d ", level.iNumber);
        if (B <= 0)
            iUnit = level.iUnit;
        else if (level.iUnit != iUnit)
            DEBUG_MSG(FormatString("SpellInfoDialog: ERROR - Spell %S duration has mismatched base "
                                   "& per-lvl units (uiUnits == uiUnitsLvl)",
                                   wzSpellName ? wzSpellName : u""));
    }
    // Neither part was positive, so there is no duration to name.
    if (iUnit == 0)
        return text;
    // Comparing the raw values with 1 is enough, because minutes start at 5 and hours at 4. A
    // single second takes text 292; 1 + 1 stays plural.
    const bool fSingular = (B == 1 && P == 0) || (B == 0 && P == 1);
    if (fSingular && iUnit != UNIT_PERMANENT)
        ++iUnit;
    text += TextOf(iUnit);
    if (P > 0)
        text += TextOf(TEXT_PER_LEVEL);
    return text;
}

SpellInfoDialog::SpellInfoDialog(INT32 iSpellNumber) : iSpell(iSpellNumber)
{
    SetPosition(SPELL_INFO_X, SPELL_INFO_Y);
    SetSize(SPELL_INFO_WIDTH, SPELL_INFO_HEIGHT);
    SetBackground(SPELL_INFO_BACKGROUND_FILE, 0);
    AnimTimer = GetLevelServices().CreateGameTimer(SPELL_INFO_FRAME_SECONDS, true);
}

// The timer belongs to the dialog from the constructor on, whether or not Create ever ran.
SpellInfoDialog::~SpellInfoDialog()
{
    InfoDialog::Release();
    if (AnimTimer != nullptr)
        GetLevelServices().DestroyGameTimer(AnimTimer);
}

ControlRect SpellInfoDialog::TextRect() const
{
    return {x + TEXT_RECT.x1, y + TEXT_RECT.y1, x + TEXT_RECT.x2, y + TEXT_RECT.y2};
}

bool SpellInfoDialog::FillText()
{
    Text.SetRect(TextRect(), InfoTitleFont(), 0);
    Text.SetItemSpacing(1);
    // A negative number is caught before the cast, which would turn it into a huge index.
    const UINT8* pSpell =
        iSpell < 0 ? nullptr
                   : GetObjectServices().SpellTableRecordImage(static_cast<UINT32>(iSpell));
    if (pSpell == nullptr)
        return false;
    auto add = [&](INT32 iHeading, const WideString& text)
    { Text.AddText(TextOf(iHeading).c_str(), text.c_str(), 10, TEXT_PALETTE_OWN, 0); };
    add(284, ClassesText(pSpell));
    add(285, TargetsText(SpellRecordInt(pSpell, SPELL_FIELD_TARGET_EXTENT)));
    add(286, KindText(SpellRecordInt(pSpell, SPELL_FIELD_KIND)));
    add(287,
        TextOf(static_cast<INT32>(RANGE_NAME_FIRST) + SpellRecordInt(pSpell, SPELL_FIELD_RANGE)));
    // The amount needs both the record's flag and something to show: a bonus or at least one die.
    if (SpellRecordInt(pSpell, SPELL_FIELD_SHOW_AMOUNT) != 0 &&
        (SpellRecordShort(pSpell, SPELL_FIELD_AMOUNT_DICE) != 0 ||
         pSpell[SPELL_FIELD_AMOUNT_DICE + 2] != 0))
        add(288, AmountText(pSpell));
    const INT32 B = SpellRecordInt(pSpell, SPELL_FIELD_DURATION_BASE);
    const INT32 P = SpellRecordInt(pSpell, SPELL_FIELD_DURATION_PER_LEVEL);
    if (B != 0 || P != 0)
        add(290, SpellDurationText(B, P, SpellRecordName(pSpell).c_str()));
    // The spell number also picks the string in both databases; a text that is missing just leaves
    // out its entry.
    WideString text;
    if (ReadDatabaseText(SPELL_EFFECT_DATABASE, iSpell, &text))
        add(299, text);
    if (ReadDatabaseText(SPELL_DESC_DATABASE, iSpell, &text))
        add(300, text);
    return true;
}

UINT32 SpellInfoDialog::Create()
{
    // The base's update creates again while its window is missing: the
    // page is not filled twice.
    if (Text.fSetUp)
        return uiStatus;
    CDialog::Create();
    // Without a spell record creation ends here, before the controls are made.
    if (!FillText())
        return uiStatus = DIALOG_NO_WINDOW;
    if (!CreateControls(SPELL_INFO_BACKGROUND_FILE, SpellInfoScrolled, BAR_X, BAR_Y, OK_X, OK_Y))
        return uiStatus = DIALOG_NO_WINDOW;
    return DIALOG_OK;
}

void SpellInfoDialog::DrawHeader()
{
    const UINT8* pSpell =
        iSpell < 0 ? nullptr
                   : GetObjectServices().SpellTableRecordImage(static_cast<UINT32>(iSpell));
    if (pSpell == nullptr)
        return;
    // Centres a text in a column given relative to the dialog. A name 131 wide in the 231 column
    // starts at (231 - 131) / 2 + 37 = 87; one wider than its column sticks out equally on both
    // sides.
    auto centred = [&](const WideString& text, INT32 iLeft, INT32 iWidth, INT32 iTop)
    {
        PrintInfoTitle(x + (iWidth - InfoTitleWidth(text.c_str())) / 2 + iLeft, y + iTop,
                       text.c_str());
    };
    const INT32 iPowerClass = SpellRecordInt(pSpell, SPELL_FIELD_POWER_CLASS);
    centred(SpellRecordName(pSpell), 37, 231, 18);
    centred(TextOf(280), 37, 83, 36);
    centred(TextOf(iPowerClass == POWER_CLASS_FIXED ? 282 : 281), 37, 123, 51);
    centred(FormatToWideString(u"%d", SpellRecordInt(pSpell, SPELL_FIELD_LEVEL)), 124, 22, 36);
    centred(
        FormatToWideString(u"%d %s", SpellRecordInt(pSpell, SPELL_FIELD_COST), TextOf(283).c_str()),
        164, 37, 51);
}

void SpellInfoDialog::Update()
{
    if (uiFlags & DIALOG_NEEDS_UPDATE)
    {
        if (!fCreated)
            Create();
        // The background is about to be painted over the controls, so DrawControls must draw them
        // all again.
        MarkControlsDirty();
        CDialog::Update();
        DrawHeader();
    }
    DrawControls();
    if (AnimTimer == nullptr)
        return;
    // Only whole steps count; below one the picture on screen is left alone.
    const INT32 n = static_cast<INT32>(GetLevelServices().GameTimerElapsedFraction(AnimTimer));
    const UINT8* pSpell =
        iSpell < 0 ? nullptr
                   : GetObjectServices().SpellTableRecordImage(static_cast<UINT32>(iSpell));
    const INT32 iRealm = pSpell ? SpellRecordInt(pSpell, SPELL_FIELD_REALM) : -1;
    if (n < 1 || iRealm < 0 || iRealm >= REALM_ANIMATION_COUNT)
        return;
    const RealmAnimation& realm = RealmAnimations[iRealm];
    // Late updates skip frames and keep the speed: at frame 12 of 14, three steps lead to 15 % 14
    // = 1.
    uiAnimFrame = (uiAnimFrame + static_cast<UINT32>(n)) % realm.uiFrames;
    BltVideoObjectEx(FRAME_BUFFER, realm.iImage, 0, static_cast<INT32>(uiAnimFrame), x + PICTURE_X,
                     y + PICTURE_Y, BLT_TRANSPARENT, 0);
}

// A free function, as the scroll bar takes a plain callback; the dialog is found again through the
// bar.
void SpellInfoScrolled(dvScrollBar* pBar, INT32 iTop)
{
    auto* pDialog = ScrollBarOwner<SpellInfoDialog>(pBar);
    if (pDialog != nullptr)
        pDialog->Scrolled(iTop, pDialog->TextRect());
}
