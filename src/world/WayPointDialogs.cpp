// The waypoint editor's questions and flag dialogs.

#include <string>
#include <vector>

#include "platform/Format.h"
#include "platform/Input.h"
#include "world/EditorDialog.h"
#include "world/Pathing.h"

namespace
{
using Lines = std::vector<std::u16string>;

// Leaves room for the ten lines LinkDialog::Text returns; a line added there needs the factor
// raised with it.
constexpr INT32 LINK_DIALOG_BOTTOM = ED_TOP + 1 + ED_LINE_HEIGHT * 10;
// Highest class the keys can set. WithRadiusClass does not mask its argument, so this must fit
// inside WP_RADIUS_MASK.
constexpr UINT16 RADIUS_CLASS_MAX = 7;
constexpr UINT32 LINK_WALK = 0x00010000;
constexpr UINT32 LINK_FLY = 0x00020000;
constexpr UINT32 LINK_SWIM = 0x00040000;
constexpr UINT32 LINK_TINY = 0x00080000;
constexpr UINT32 LINK_SMALL = 0x00100000;
constexpr UINT32 LINK_MEDIUM = 0x00200000;
constexpr UINT32 LINK_ALL_SIZES = LINK_SIZES | LINK_LARGE | LINK_HUGE;
// Groups A to P are flag bits 0 to 15, just below LINK_WALK at bit 16.
constexpr UINT32 NAV_GROUPS = 16;
// Wider than the sixteen group columns, so GroupText's highest index, 15, stays inside the string.
constexpr size_t GROUP_FIELD = 19;

const char16_t* const ESC_OR_ENTER = u"ESC to Cancel, ENTER to Accept";

bool IsKey(UINT32 uiKey, char c)
{
    return uiKey == UINT32(c);
}

// One UTF-16 unit per byte, and an empty string for null. The cast through UINT8 stops a signed
// char from being sign-extended: byte 0xE9 becomes 0x00E9, not 0xFFE9.
std::u16string Wide(const char* z)
{
    std::u16string s;
    for (; z != nullptr && *z; ++z)
        s.push_back(char16_t(UINT8(*z)));
    return s;
}

// A yes-or-no question: ENTER is yes, ESC (or the game stopping) no.
bool AskYesNo(const char16_t* wzQuestion)
{
    EditorDialog dialog;
    dialog.Draw({wzQuestion});
    UINT32 uiKey = 0;
    UINT16 usModifiers = 0;
    // Other keys are ignored without a redraw, since the text does not change. When NextKey
    // returns false the answer falls through to no.
    while (dialog.NextKey(uiKey, usModifiers))
    {
        if (uiKey == ED_KEY_ENTER)
            return true;
        if (uiKey == ED_KEY_ESCAPE)
            return false;
    }
    return false;
}

// An unknown mode reads as manual, in step with the default of NextLinkMode. The names are all
// padded to 14 characters.
const char16_t* LinkModeName(UINT16 usMode)
{
    switch (usMode)
    {
    case WP_LINK_AUTO:
        return u"Auto Link     ";
    case WP_LINK_TO_LAST:
        return u"Link to Last  ";
    default:
        return u"Manual Links  ";
    }
}

// Cycles auto, last, manual and back to auto; an unknown value also lands on auto.
UINT16 NextLinkMode(UINT16 usMode)
{
    switch (usMode)
    {
    case WP_LINK_AUTO:
        return WP_LINK_TO_LAST;
    case WP_LINK_TO_LAST:
        return WP_LINK_MANUAL;
    default:
        return WP_LINK_AUTO;
    }
}

UINT16 RadiusClass(UINT16 usFlags)
{
    return UINT16((usFlags & WP_RADIUS_MASK) >> WP_RADIUS_SHIFT);
}

// Replaces the class and keeps the other bits: 0x2000 holds class 2, and setting class 3 gives
// 0x3000.
UINT16 WithRadiusClass(UINT16 usFlags, UINT16 usClass)
{
    return UINT16((usFlags & ~WP_RADIUS_MASK) | (usClass << WP_RADIUS_SHIFT));
}

const char16_t* DirectionName(UINT32 ulDirections)
{
    switch (ulDirections)
    {
    case WP_DIR_OUTWARD:
        return u"1 way link outward     ";
    case WP_DIR_INWARD:
        return u"1 way link inward      ";
    default:
        return u"2 way link             ";
    }
}

std::u16string MovementText(UINT32 f)
{
    // The full set is tested first, so the single names are built for a partial set; with no kind
    // set the text is empty.
    if ((f & LINK_MOVEMENT_KINDS) == LINK_MOVEMENT_KINDS)
        return u"All types              ";
    std::u16string s;
    if (f & LINK_WALK)
        s += u"Walk ";
    if (f & LINK_FLY)
        s += u"Fly ";
    if (f & LINK_SWIM)
        s += u"Swim ";
    return s;
}

std::u16string SizeText(UINT32 f)
{
    if ((f & LINK_ALL_SIZES) == LINK_ALL_SIZES)
        return u"All sizes";
    std::u16string s;
    const struct
    {
        UINT32 bit;
        const char16_t* name;
    } sizes[] = {{LINK_TINY, u"Tiny "},
                 {LINK_SMALL, u"Small "},
                 {LINK_MEDIUM, u"Medium "},
                 {LINK_LARGE, u"Large "},
                 {LINK_HUGE, u"Huge "}};
    // Names are appended in table order, each with its own trailing space: tiny and large together
    // give "Tiny Large ".
    for (const auto& size : sizes)
        if (f & size.bit)
            s += size.name;
    return s;
}

std::u16string GroupText(UINT32 f)
{
    if ((f & LINK_GROUPS) == LINK_GROUPS)
        return u"All Nav Groups";
    // Each group has a fixed column, so letters do not shift as others go on or off. Flags 0x5
    // show A, a blank, then C.
    std::u16string field(GROUP_FIELD, u' ');
    for (UINT32 g = 0; g < NAV_GROUPS; ++g)
        if (f & (1u << g))
            field[g] = char16_t(u'A' + g);
    return u"[" + field + u"] (A to P)";
}

// The link dialog's working state.
struct LinkDialog
{
    // One word of flags serves both directions; EditLinkFlags loads it from its first argument and
    // copies it to each direction accepted.
    UINT32 ulFlags = 0;
    UINT32 ulDirections = WP_DIR_BOTH;
    // Set when the caller prescribes the direction; the D key then does nothing.
    bool fFixed = false;
    bool fLinkToLast = false;
    // Zero while no prompt is open. The prompt text can still be non-empty then, when Key has left
    // a message instead of opening a prompt.
    char cPrompt = 0; // the key whose prompt is open
    std::u16string prompt;

    Lines Text(const char* zTitle) const
    {
        std::u16string directions = u" (D)irections: ";
        directions += DirectionName(ulDirections);
        if (fFixed)
            directions += u"(FIXED)";
        return {zTitle != nullptr ? Wide(zTitle) : u"EDIT NEW WAYPOINT LINK FLAGS:",
                u" ",
                directions,
                u" (M)ovement: " + MovementText(ulFlags),
                u" (S)ize of Monster: " + SizeText(ulFlags),
                u" (G)roup: " + GroupText(ulFlags),
                std::u16string(u" (C)ollide with Geometry: ") +
                    ((ulFlags & LINK_NO_COLLIDE) ? u"No" : u"Yes"),
                std::u16string(u" (T)hrough Door: ") +
                    ((ulFlags & LINK_THROUGH_DOOR) ? u"Yes" : u"No"),
                prompt,
                ESC_OR_ENTER};
    }

    // The character must have a case in PromptKey, otherwise the prompt reacts to nothing but
    // ENTER and ESC.
    void OpenPrompt(char c, const char16_t* wzPrompt)
    {
        cPrompt = c;
        prompt = wzPrompt;
    }
    void ClosePrompt()
    {
        cPrompt = 0;
        prompt.clear();
    }

    // A key inside an open prompt.
    void PromptKey(UINT32 uiKey, UINT16 usModifiers)
    {
        // The direction prompt closes itself on a valid answer, because one choice settles it. The
        // other prompts stay open so several flags can be changed, until ENTER or ESC closes them.
        switch (cPrompt)
        {
        case 'D':
            if (IsKey(uiKey, 'B'))
                ulDirections = WP_DIR_BOTH;
            else if (IsKey(uiKey, 'O'))
                ulDirections = WP_DIR_OUTWARD;
            else if (IsKey(uiKey, 'I'))
                ulDirections = WP_DIR_INWARD;
            else
                return;
            ClosePrompt();
            return;
        case 'M':
            if (IsKey(uiKey, 'W'))
                ulFlags ^= LINK_WALK;
            else if (IsKey(uiKey, 'F'))
                ulFlags ^= LINK_FLY;
            else if (IsKey(uiKey, 'S'))
                ulFlags ^= LINK_SWIM;
            return;
        case 'S':
            // A sets every size and does not toggle, so pressing it again changes nothing; the
            // other letters flip one size each.
            if (IsKey(uiKey, 'A'))
                ulFlags |= LINK_ALL_SIZES;
            else if (IsKey(uiKey, 'T'))
                ulFlags ^= LINK_TINY;
            else if (IsKey(uiKey, 'S'))
                ulFlags ^= LINK_SMALL;
            else if (IsKey(uiKey, 'M'))
                ulFlags ^= LINK_MEDIUM;
            else if (IsKey(uiKey, 'L'))
                ulFlags ^= LINK_LARGE;
            else if (IsKey(uiKey, 'H'))
                ulFlags ^= LINK_HUGE;
            return;
        case 'G':
            // Accepts A to P, as 'A' + 16 is Q and is excluded. With SHIFT the bit is set and
            // without it cleared, so repeating a key is harmless: SHIFT with C sets 1 << 2, which
            // is 4.
            if (uiKey >= UINT32('A') && uiKey < UINT32('A') + NAV_GROUPS)
            {
                const UINT32 bit = 1u << (uiKey - UINT32('A'));
                if (usModifiers & SHIFT_DOWN)
                    ulFlags |= bit;
                else
                    ulFlags &= ~bit;
            }
            return;
        default:
            return;
        }
    }

    // Handles keys while no prompt is open. The same letters mean other things inside a prompt (S
    // is size here, swimming under M), so the caller must check cPrompt first.
    void Key(UINT32 uiKey)
    {
        if (IsKey(uiKey, 'D'))
        {
            // Just the text is set and cPrompt stays 0, so the next key is taken as a command
            // again and wipes the message.
            if (fLinkToLast)
                prompt = u" Can only set flags in both directions in this link mode";
            else if (!fFixed)
                OpenPrompt('D', u" (B)oth, (O)utward, or (I)nward");
        }
        else if (IsKey(uiKey, 'M'))
            OpenPrompt('M', u" Toggle (W)alking, (F)lying, or (S)wimming");
        else if (IsKey(uiKey, 'S'))
            OpenPrompt('S', u" (A)ll (T)iny (S)mall (M)edium (L)arge (H)uge");
        else if (IsKey(uiKey, 'G'))
            OpenPrompt('G', u" Key Toggle: Cap is On, Lowercase is Off");
        else if (IsKey(uiKey, 'C'))
            ulFlags ^= LINK_NO_COLLIDE;
        else if (IsKey(uiKey, 'T'))
            ulFlags ^= LINK_THROUGH_DOOR;
    }
};
} // namespace

bool Pathing::EditWayPointFlags(UINT16& usFlags, bool fExisting)
{
    // The flags are edited in a copy, so ESC leaves the caller's value alone. The link mode is
    // different: L changes m_usLinkMode at once, and that change outlives a cancel.
    UINT16 usWork = usFlags;
    EditorDialog dialog;
    const auto draw = [&]
    {
        dialog.Draw(
            {fExisting ? u"EDIT FLAGS FOR EXISTING WAYPOINT:" : u"EDIT FLAGS FOR NEW WAYPOINT:",
             u" ", std::u16string(u" (L)ink Mode:  ") + LinkModeName(m_usLinkMode),
             std::u16string(u" (H)iding Place:  ") +
                 ((usWork & WP_HIDING_PLACE) ? u"Yes " : u"No  "),
             FormatToWideString(u" (R)adius (1-7):  %d", INT32(RadiusClass(usWork))), u" ", u" ",
             ESC_OR_ENTER});
    };
    draw();
    UINT32 uiKey = 0;
    UINT16 usModifiers = 0;
    while (dialog.NextKey(uiKey, usModifiers))
    {
        if (uiKey == ED_KEY_ENTER)
        {
            usFlags = usWork;
            return true;
        }
        if (uiKey == ED_KEY_ESCAPE)
            return false;
        if (IsKey(uiKey, 'L'))
            m_usLinkMode = NextLinkMode(m_usLinkMode);
        else if (IsKey(uiKey, 'H'))
            usWork ^= WP_HIDING_PLACE;
        else if (IsKey(uiKey, 'R'))
        {
            // R steps up and wraps from 7 to 1. Class 0 cannot be chosen here, though a waypoint
            // that has it moves to 1.
            const UINT16 c = RadiusClass(usWork);
            usWork = WithRadiusClass(usWork, c >= RADIUS_CLASS_MAX ? 1 : UINT16(c + 1));
        }
        else if (uiKey >= UINT32('1') && uiKey <= UINT32('0') + RADIUS_CLASS_MAX)
            usWork = WithRadiusClass(usWork, UINT16(uiKey - UINT32('0')));
        draw();
    }
    return false;
}

UINT32 Pathing::EditLinkFlags(const char* zTitle, UINT32& ulFirst, UINT32& ulSecond, UINT32 ulMode)
{
    // Zero stands for a link that does not exist yet and is replaced by the default. The
    // replacement reaches the caller's variables even if the dialog is then cancelled.
    if (ulFirst == 0)
        ulFirst = LINK_EDITOR_DEFAULT;
    if (ulSecond == 0)
        ulSecond = LINK_EDITOR_DEFAULT;
    const bool fLinkToLast = m_usLinkMode == WP_LINK_TO_LAST;
    // With no direction given, or in link-to-last mode, both directions are offered. The
    // assignment also drops WP_DIR_FIXED, so it must come before fFixed is derived.
    if ((ulMode & WP_DIR_BOTH) == 0 || fLinkToLast)
        ulMode = WP_DIR_BOTH;
    LinkDialog state;
    state.ulFlags = ulFirst;
    state.ulDirections = ulMode & WP_DIR_BOTH;
    state.fFixed = (ulMode & WP_DIR_FIXED) != 0;
    state.fLinkToLast = fLinkToLast;
    EditorDialog dialog(LINK_DIALOG_BOTTOM);
    dialog.Draw(state.Text(zTitle));
    UINT32 uiKey = 0;
    UINT16 usModifiers = 0;
    while (dialog.NextKey(uiKey, usModifiers))
    {
        // Inside an open prompt ENTER and ESC close just that prompt; a second press is needed to
        // accept or leave the dialog.
        const bool fLeave = uiKey == ED_KEY_ENTER || uiKey == ED_KEY_ESCAPE;
        if (state.cPrompt != 0)
        {
            if (fLeave)
                state.ClosePrompt();
            else
                state.PromptKey(uiKey, usModifiers);
        }
        else if (uiKey == ED_KEY_ESCAPE)
            return 0;
        else if (uiKey == ED_KEY_ENTER)
        {
            // A direction that was not accepted keeps the flags its argument held on entry, or the
            // default put in above.
            if (state.ulDirections & WP_DIR_OUTWARD)
                ulFirst = state.ulFlags;
            if (state.ulDirections & WP_DIR_INWARD)
                ulSecond = state.ulFlags;
            // Remembered on every accept, whoever opened the dialog; PlaceWayPoint reuses these
            // flags in link-to-last mode without asking again.
            m_ulChosenLinkFlags = state.ulFlags;
            m_fLinkFlagsChosen = true;
            return state.ulDirections;
        }
        else
        {
            state.prompt.clear();
            state.Key(uiKey);
        }
        dialog.Draw(state.Text(zTitle));
    }
    return 0;
}

bool Pathing::ConfirmDeleteWayPoint()
{
    return AskYesNo(u"ARE YOU SURE YOU WISH TO DELETE THIS WAYPOINT?");
}

// False means either a refusal or a false result from WriteWayPoints.
bool Pathing::ConfirmWriteWayPoints()
{
    if (!AskYesNo(u"WRITE ALL WAYPOINTS AND LINKS TO .WPT FILE?"))
        return false;
    return WriteWayPoints(true);
}

UINT32 Pathing::AskDeleteDirections(UINT32 ulAvailable)
{
    UINT32 ulShown = ulAvailable & WP_DIR_BOTH;
    EditorDialog dialog;
    const auto draw = [&]
    {
        dialog.Draw({u"DELETE LINKS IN WHICH DIRECTIONS?",
                     std::u16string(u" (D)irections: ") +
                         (ulShown == WP_DIR_BOTH ? u"  Both" : DirectionName(ulShown)),
                     u"ESC to Cancel, 'D' to Change, ENTER to Accept"});
    };
    draw();
    UINT32 uiKey = 0;
    UINT16 usModifiers = 0;
    while (dialog.NextKey(uiKey, usModifiers))
    {
        if (uiKey == ED_KEY_ENTER)
            return ulShown;
        if (uiKey == ED_KEY_ESCAPE)
            return 0;
        // D works when links exist both ways; otherwise the single available direction stays. The
        // result is thus a subset of what the caller offered, or 0 on cancel.
        if (IsKey(uiKey, 'D') && (ulAvailable & WP_DIR_BOTH) == WP_DIR_BOTH)
        {
            ulShown = ulShown == WP_DIR_BOTH      ? WP_DIR_OUTWARD
                      : ulShown == WP_DIR_OUTWARD ? WP_DIR_INWARD
                                                  : WP_DIR_BOTH;
            draw();
        }
    }
    return 0;
}
