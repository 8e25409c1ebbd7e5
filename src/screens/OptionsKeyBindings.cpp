// The key-binding pages of the options screen (pages 6 to 10): a row per
// command with the key bound to it. A click on a row's button waits for a
// key; the key is taken from the first row that had it and bound to the
// row's command (and its second command). Changes go into the main game
// screen's key map at once; the configuration file stores them at shutdown.

#include <algorithm>

#include "game/AttributesSkills.h"
#include "game/Gameloop.h"
#include "game/InputMapper.h"
#include "mainscreen/MGSKeys.h"
#include "platform/Font.h"
#include "platform/Format.h"
#include "platform/Input.h"
#include "screens/OptionsScreen.h"

namespace
{
// Stands in a row's second command when the row has just one; CommandKey and StoreCommandKey both
// ignore it.
constexpr INT32 NO_COMMAND = -1;
constexpr UINT32 KEY_ESCAPE = 27;
constexpr INT32 HEADER_INSET = 30;
constexpr INT32 HEADER_GAP = 44;
constexpr INT32 ROW_STEP = 22;
constexpr INT32 LABEL_X = 20;
constexpr INT32 BUTTON_X1 = 100;
constexpr INT32 BUTTON_X2 = 350;
constexpr INT32 DEFAULTS_Y1 = 398;
constexpr INT32 DEFAULTS_Y2 = 420;
constexpr INT32 DEFAULTS_EXTRA_WIDTH = 20;
constexpr UINT32 TEXT_NO_KEY = 2155;
constexpr UINT32 TEXT_SECOND_COMMAND = 2203;
constexpr UINT32 TEXT_DEFAULTS = 2097;
constexpr UINT32 TEXT_DEFAULTS_QUESTION = 2098;
constexpr INT32 KIND_DEFAULTS = 0;

// A page's heading text and the commands of its first and last rows.
struct PageRow
{
    UINT32 uiHeader;
    INT32 iFirst;
    INT32 iLast;
};
// iFirst and iLast mark places in the row table, not a numeric range. The third page starts at 402
// and ends at 401 because its rows run 402 to 407, then 400 and 401.
constexpr PageRow PAGES[5] = {
    {2099, 200, 214}, {2100, 300, 318}, {2101, 402, 401}, {2102, 500, 504}, {2103, 600, 614}};

// Each row holds a command, a second command sharing its key or -1, and a label text. The order
// matters twice: pages show a run of consecutive rows, and KeyReceived takes a key from the first
// row that has it.
std::vector<KeyBindingRow> MakeRows()
{
    std::vector<KeyBindingRow> rows = {
        {200, 201, 2104}, {202, 203, 2105}, {204, 205, 2106}, {206, 207, 2107}, {208, 209, 2108},
        {210, 211, 2109}, {212, -1, 2110},  {213, -1, 2111},  {214, -1, 2112},  {300, -1, 2113},
        {301, 302, 2114}, {303, -1, 2115},  {304, -1, 2116},  {307, 308, 2119}, {309, 310, 2120},
        {306, -1, 2118},  {311, -1, 2121},  {312, -1, 2122},  {313, -1, 2123},  {316, -1, 2125},
        {314, 315, 2124}, {317, -1, 2126},  {318, 319, 2127}, {402, -1, 2128},  {403, -1, 2129},
        {404, -1, 2130},  {405, -1, 2131},  {406, -1, 2132},  {407, -1, 2133},  {400, -1, 2134},
        {401, -1, 2135},
    };
    // Commands and labels rise together here: i = 3 gives command 503 with text 2139.
    for (INT32 i = 0; i < 5; ++i)
        rows.push_back({500 + i, -1, static_cast<UINT32>(2136 + i)});
    for (INT32 i = 0; i < 12; ++i)
        rows.push_back({600 + i, -1, static_cast<UINT32>(2141 + i)});
    rows.push_back({612, 613, 2153});
    rows.push_back({614, -1, 2154});
    return rows;
}

struct KeyName
{
    UINT32 uiKey;
    UINT32 uiText;
};

// Pairs key codes with name texts for keys that are not shown by their character. In the first
// loop F2, code 113, gets text 2157.
std::vector<KeyName> MakeKeyNames()
{
    std::vector<KeyName> names;
    for (UINT32 f = 0; f < 12; ++f)
        names.push_back({112 + f, 2156 + f});
    const KeyName fixed[] = {{9, 2168},  {144, 2169}, {8, 2170},  {45, 2171}, {46, 2172},
                             {35, 2173}, {34, 2174},  {33, 2175}, {36, 2176}, {13, 2177},
                             {32, 2178}, {40, 2179},  {37, 2180}, {39, 2181}, {38, 2182},
                             {19, 2183}, {145, 2184}, {20, 2185}};
    names.insert(names.end(), std::begin(fixed), std::end(fixed));
    for (UINT32 k = 0; k < 16; ++k)
        names.push_back({96 + k, 2186 + k});
    names.push_back({192, 2202});
    return names;
}

// Fetched anew on each use, so no pointer is kept across a reload of the map. The callers check it
// for null.
KeyMap* Map()
{
    return MGSGetKeyMap();
}

// The key bound to a command, 0 for none (or no binding at all).
UINT16 CommandKey(INT32 iCommand)
{
    KeyMap* pMap = Map();
    if (pMap == nullptr || iCommand == NO_COMMAND)
        return 0;
    const KeyBinding* pBinding = pMap->GetKeyBinding(pMap->FindKeyBinding(iCommand));
    return pBinding != nullptr ? pBinding->usKeyCode : 0;
}

// Writes the key alone; a command the key map lacks gets a binding of its
// own (no modifiers), so that the key is not shown and then lost.
void StoreCommandKey(INT32 iCommand, UINT16 usKey)
{
    KeyMap* pMap = Map();
    if (pMap == nullptr || iCommand == NO_COMMAND)
        return;
    // Clearing a command that has no binding adds nothing, so taking keys away never creates an
    // empty binding.
    const INT32 iIndex = pMap->FindKeyBinding(iCommand);
    if (iIndex >= 0)
        pMap->SetBindingKey(iIndex, usKey);
    else if (usKey != 0)
        pMap->AddKeyBinding(KeyBinding{usKey, 0, KEY_BINDING_EVENT_KEY_DOWN, iCommand});
}

// Turns page types 6 to 10 into indexes 0 to 4: type 8 gives 2, the page starting at command 402.
// Types outside that range get the nearest page.
const PageRow& PageOf(INT32 iType)
{
    return PAGES[std::clamp(iType - 6, 0, 4)];
}
} // namespace

const std::vector<KeyBindingRow>& KeyBindingRows()
{
    // Built on the first call and kept for the rest of the run, so references to the rows stay
    // valid.
    static const std::vector<KeyBindingRow> rows = MakeRows();
    return rows;
}

// Looks in the name table first and falls back on the key's character, in upper case. A key with
// neither is shown with the same text as no key at all.
WideString KeyDisplayName(UINT32 uiKey)
{
    static const std::vector<KeyName> names = MakeKeyNames();
    if (uiKey == 0)
        return GameTextOrEmpty(TEXT_NO_KEY);
    for (const KeyName& name : names)
        if (name.uiKey == uiKey)
            return GameTextOrEmpty(name.uiText);
    const WCHAR16 wc = KeyToCharacter(uiKey, 0);
    if (wc == 0)
        return GameTextOrEmpty(TEXT_NO_KEY);
    return WideString(1, ToUpperCaseLetter(wc));
}

// ---- a row's button ---------------------------------------------------------------------------

KeyBindingButton::KeyBindingButton(Panel* pPanel, INT32 y, INT32 iRowCommand, INT32 iSecond)
    : OptionsTextButton(pPanel, BUTTON_X1, y, BUTTON_X2, y + ROW_STEP, u""), iCommand(iRowCommand),
      iSecondCommand(iSecond)
{
}

// Reads the first command only, as KeyReceived writes the same key to both. The second-command
// prefix is left out when the name is the no-key text, so an unbound row shows that text alone.
void KeyBindingButton::RefreshName()
{
    const UINT16 usKey = CommandKey(iCommand);
    name = KeyDisplayName(usKey);
    if (iSecondCommand != NO_COMMAND && name != GameTextOrEmpty(TEXT_NO_KEY))
        name = FormatToWideString(u"(%s) %s", GameTextOrEmpty(TEXT_SECOND_COMMAND), name.c_str());
    caption.LabelSetText(name.c_str(), caption.iFont);
    ButtonRedraw(true);
}

// ---- the page ---------------------------------------------------------------------------------

void KeyBindingPage::Build()
{
    const PageRow& page = PageOf(iType);
    AddLabel(page.uiHeader, HEADER_INSET, Width() - HEADER_INSET, iRowY, LABEL_CENTRE | LABEL_TOP);
    // iRowY is the running height of the page: the heading moves it by 44 and each row by 22.
    iRowY += HEADER_GAP;
    const std::vector<KeyBindingRow>& rows = KeyBindingRows();
    const auto first =
        std::find_if(rows.begin(), rows.end(),
                     [&](const KeyBindingRow& r) { return r.iCommand == page.iFirst; });
    // Walks the table by position until the page's last command has been added. An unknown first
    // command would leave the page without rows.
    for (auto it = first; it != rows.end(); ++it)
    {
        AddLabel(it->uiLabel, LABEL_X, Width(), iRowY, LABEL_LEFT | LABEL_TOP);
        auto* pButton = new KeyBindingButton(this, iRowY, it->iCommand, it->iSecondCommand);
        // Group and list are filled in the same order, because KeyReceived uses the group's
        // selected index to pick from m_lsButtons.
        group.ButtonGroupAdd(pButton);
        m_lsButtons.push_back(pButton);
        iRowY += ROW_STEP;
        if (it->iCommand == page.iLast)
            break;
    }
    group.pListener = this;
    const WCHAR16* wzDefaults = GameTextOrEmpty(TEXT_DEFAULTS);
    const INT32 iWidth =
        StringPixelWidth(wzDefaults, giGameFonts[FONT_OPT_DETAIL]) + DEFAULTS_EXTRA_WIDTH;
    // Centres the button on the page: with a width of 400 and a text of 100 pixels, the button is
    // 120 wide and starts at x 140.
    const INT32 iX = (Width() - iWidth) / 2;
    pDefaults = new OptionsTextButton(this, iX, DEFAULTS_Y1, iX + iWidth, DEFAULTS_Y2, wzDefaults);
    pDefaults->pListener = this;
}

// Names are read again on showing, because another page may have taken a key from one of these
// rows in the meantime. The selection is dropped on showing and on hiding, so no row is left
// waiting for a key.
void KeyBindingPage::Show(bool fShow)
{
    OptionsListPage::Show(fShow);
    if (fShow)
        RefreshNames();
    group.ButtonGroupSelect(-1);
}

// Marks the navigator dirty along with the page, passing null in place of the page's rectangle.
void KeyBindingPage::PanelAddDirtyRect(const ControlRect* pRect)
{
    OptionsListPage::PanelAddDirtyRect(pRect);
    if (m_pMenuSet != nullptr && m_pMenuSet->pNavigator != nullptr)
        m_pMenuSet->pNavigator->PanelAddDirtyRect(nullptr);
}

void KeyBindingPage::RefreshNames()
{
    for (KeyBindingButton* pButton : m_lsButtons)
        pButton->RefreshName();
}

// A selected row makes this page the receiver of the next key. On deselection the receiver is
// cleared only if it is still this page, so that another one's claim is left alone.
void KeyBindingPage::OnButtonGroup(ButtonGroup*, INT32 iSelected)
{
    if (m_pMenuSet == nullptr)
        return;
    if (iSelected >= 0)
        m_pMenuSet->pKeyReceiver = this;
    else if (m_pMenuSet->pKeyReceiver == this)
        m_pMenuSet->pKeyReceiver = nullptr;
}

// Returns true when the key was used. A key with modifiers, or one that comes while no row is
// waiting, is refused and changes nothing.
bool KeyBindingPage::KeyReceived(UINT32 uiKey, UINT16 usModifiers)
{
    const INT32 iChosen = group.Selected();
    if (usModifiers != 0 || iChosen < 0)
        return false;
    KeyBindingButton* pButton = m_lsButtons[static_cast<size_t>(iChosen)];
    // Escape gives up the wait and keeps the old key, so it cannot itself be bound here.
    if (uiKey == KEY_ESCAPE)
    {
        pButton->ButtonRedraw(true);
        group.ButtonGroupSelect(-1);
        return true;
    }
    const UINT16 usKey = static_cast<UINT16>(uiKey);
    // The key leaves the first row, of any page, that had it.
    for (const KeyBindingRow& row : KeyBindingRows())
    {
        // Comparing the first command is enough to find the holder, but both its commands lose the
        // key. If 202 and 203 held key 75 and the row of 200 is chosen, 202 and 203 become 0, then
        // 200 and 201 get 75.
        if (CommandKey(row.iCommand) != usKey)
            continue;
        StoreCommandKey(row.iCommand, 0);
        StoreCommandKey(row.iSecondCommand, 0);
        RefreshNames();
        break;
    }
    // Stored only after the search, which would otherwise find the chosen row itself and clear it.
    // A row given the key it already had is cleared and then set again.
    StoreCommandKey(pButton->iCommand, usKey);
    StoreCommandKey(pButton->iSecondCommand, usKey);
    pButton->RefreshName();
    group.ButtonGroupSelect(-1);
    return true;
}

// Only asks the question; the reload waits for OnAnswer.
void KeyBindingPage::OnControl(ControlBase* pControl)
{
    if (pControl == pDefaults && m_pMenuSet != nullptr)
        m_pMenuSet->OpenMessageDialog(this, true, TEXT_DEFAULTS_QUESTION, KIND_DEFAULTS);
}

void KeyBindingPage::OnAnswer(UINT8 ubAnswer, INT32)
{
    // A row still waiting for a key stops waiting whatever the answer was.
    group.ButtonGroupSelect(-1);
    if (ubAnswer != 1)
        return;
    // Answer 1 alone reloads the map. The reload can change any row's key, so the page's names are
    // all read again.
    MGSLoadKeyboardMap();
    RefreshNames();
}
