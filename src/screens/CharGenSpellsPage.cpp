// The spells page of character generation: per realm the spells the class
// may pick (and, greyed, those already known), and the picks left.

#include <algorithm>
#include <string>

#include "game/AttributesSkills.h"
#include "platform/Clock.h"
#include "platform/Format.h"
#include "platform/Input.h"
#include "platform/VideoSurface.h"
#include "screens/CharGenInternal.h"
#include "services/CombatServices.h"
#include "services/ServiceRegistry.h"
#include "sr/srAssert.h"
#include "ui/ButtonSound.h"
#include "ui/VideoObjectManager.h"

namespace
{
// Lists the spells of each realm and turns clicks into picks on the working copy. The spell status
// array is the source: Rebuild reads it into one flat vector, entries, ordered by realm, and Fill
// tells each list which stretch of it to show. A click becomes an entry index for Pick, which
// calls the creation rules and rebuilds, so a reference into entries must not be used after that.
// PanelDraw paints the page first, then the lists, their scroll panels and the turning realm
// icons.
constexpr INT32 VISIBLE_ROWS = 7;
constexpr INT32 ROW_HEIGHT = 13;
constexpr INT32 SPELL_AVAILABLE = -1;
constexpr INT32 SPELL_KNOWN = 1;
constexpr INT32 SPELL_PICKED = 2;
constexpr INT32 IMAGE_REALM_ICONS = 485;
// Length of each realm's icon animation, at which PanelDraw wraps the frame number. The start
// frames below all lie within it.
constexpr INT32 REALM_FRAMES[REALM_COUNT] = {22, 18, 14, 21, 16, 24};
constexpr INT32 REALM_START_FRAMES[REALM_COUNT] = {3, 8, 8, 1, 14, 11};
constexpr UINT32 REALM_ICON_MS = 50;
constexpr INT32 GREYED_SHADE = 6;
constexpr INT32 SELECTED_SHADE = 3;
constexpr INT32 HOVER_SHADE = 13;
// The font's bullet glyph and a blank before a picked spell's name.
constexpr const char16_t* PICKED_MARK = u"\uFFF0 ";

// One line of a list. Known spells have fSelectable 0: they are shown greyed and cannot be picked.
struct SpellEntry
{
    INT32 iRealm;
    INT32 iSpell;
    UINT8 fSelectable;
    UINT8 fSelected;
};

// Even realms stand in the left column and odd ones in the right, in rows 130 apart: the list of
// realm 5 starts at x 228 and y 8 + 130 * 2 = 268.
INT32 ListX(INT32 iRealm)
{
    return iRealm % 2 == 1 ? 228 : 13;
}
INT32 ListY(INT32 iRealm)
{
    return 8 + 130 * (iRealm / 2);
}

class CGSSpellsPage;

// Seven rows of one realm's spells.
class CGSSpellList final : public ControlBase, public ScrollListener
{
  public:
    CGSSpellList(CGSSpellsPage* pPage, INT32 iRealm);
    ~CGSSpellList() override = default;

    void Fill(INT32 iFirst, INT32 iCount);
    void Draw(bool fForced) override;
    void OnMouseMove(bool fLeftHeld) override;
    void OnMouseLeave(bool fRedrawPanel) override;
    void OnLeftUp(bool fRedrawPanel) override;
    void OnRightUp(bool fRedrawPanel) override;
    void OnMouseWheel(INT32 iNotches) override;
    void OnControl(ScrollPanel* pPanel) override;
    void EnableRegions(bool fEnable);

    INT32 iRealm;
    // Start of this list's stretch of the page's entries. Row numbers count from here, so row 2 of
    // a list with iFirst 5 is entry 7.
    INT32 iFirst = 0;
    INT32 iCount = 0;
    // Counted within the realm's whole list, not from the top visible line; -1 when the mouse is
    // on no row.
    INT32 iHovered = -1;
    INT32 iOffset = 0;
    std::unique_ptr<ScrollPanel> pScroll;

  private:
    INT32 RowAt() const;
    CGSSpellsPage* m_pPage;
};

class CGSSpellsPage final : public CGSPage
{
  public:
    CGSSpellsPage(CGSScreen* pOwner, UINT32* puiSet)
        : CGSPage(pOwner, CGS_IMAGE_SPELLS_PAGE, puiSet)
    {
    }

    void Init(PCRecord* pCopyIn, ChargenState* pStateIn, INT32 iModeIn) override
    {
        CGSPage::Init(pCopyIn, pStateIn, iModeIn);
        // The pointers are null before this, and Show, Hide and Rebuild use them unchecked, so
        // Init has to run first.
        for (INT32 r = 0; r < INT32(REALM_COUNT); ++r)
            m_lists[size_t(r)] = new CGSSpellList(this, r);
    }
    void Show() override
    {
        PanelEnableRegions(true);
        // Has to come before the regions are enabled: the first Fill creates the scroll panels,
        // and EnableRegions skips a list that has none yet.
        Rebuild();
        for (CGSSpellList* pList : m_lists)
            pList->EnableRegions(true);
        fStaticDirty = fCountersDirty = 1;
    }
    void Hide() override
    {
        PanelEnableRegions(false);
        for (CGSSpellList* pList : m_lists)
            pList->EnableRegions(false);
    }
    void Reset() override
    {
        for (SpellEntry& entry : entries)
            entry.fSelected = 0;
        // The status array has to be reset before Rebuild, which takes the new entries from it.
        ChargenResetSpellChoices(pCopy, pState);
        Rebuild();
        FullRedraw();
        pScreen->UpdateNavButtons(this);
    }
    // Unused picks do not hold the player on this page; only the reset button depends on whether a
    // pick has been spent.
    void GetButtonStates(bool* pfCanGoOn, bool* pfCanReset) override
    {
        *pfCanGoOn = true;
        *pfCanReset = pState->iSpellPicksLeft < pState->iSpellPicks;
    }
    void Refresh() override { Rebuild(); }
    void AutoFill() override
    {
        ChargenAutoSpells(pCopy, pState);
        Rebuild();
        FullRedraw();
        pScreen->UpdateNavButtons(this);
    }
    void RaiseBonus() override
    {
        ChargenStepSpellPicks(pCopy, pState, true);
        Rebuild();
        FullRedraw();
        pScreen->UpdateNavButtons(this);
    }
    void PanelDraw() override;

    void Pick(INT32 iEntry);
    void Info(INT32 iEntry) { pScreen->OpenSpellInfo(entries[size_t(iEntry)].iSpell); }
    void Rebuild();

    std::vector<SpellEntry> entries;

  private:
    void DrawRealmHeader(INT32 iRealm);

    std::array<CGSSpellList*, REALM_COUNT> m_lists{};
    // An index into entries, not a spell number. Choosing a spell does not move its entry, because
    // available and picked spells are gathered in the same pass of Rebuild.
    INT32 m_iLastPicked = -1;
    std::array<INT32, REALM_COUNT> m_aiIconFrame{};
    UINT32 m_uiIconClock = 0;
};

// ---- the list --------------------------------------------------------------------------

CGSSpellList::CGSSpellList(CGSSpellsPage* pPage, INT32 iRealmIn)
    : ControlBase(pPage, -1, ListX(iRealmIn) + 26, ListY(iRealmIn) + 25, ListX(iRealmIn) + 180,
                  ListY(iRealmIn) + 121),
      iRealm(iRealmIn), m_pPage(pPage)
{
    fVisible = 1;
}

void CGSSpellList::EnableRegions(bool fEnable)
{
    ButtonEnable(fEnable);
    if (pScroll)
        pScroll->PanelEnableRegions(fEnable);
}

// Points the list at a new stretch of entries. Offset and hovered row belong to the old content,
// so both start over, and each Rebuild brings the list back to its top.
void CGSSpellList::Fill(INT32 iFirstIn, INT32 iCountIn)
{
    iFirst = iFirstIn;
    iCount = iCountIn;
    iOffset = 0;
    iHovered = -1;
    if (!pScroll)
    {
        // The scroll panel is placed in screen coordinates, so the page origin is added here,
        // while the list itself was given page coordinates.
        const INT32 x = CGS_PAGE_X + ListX(iRealm), y = CGS_PAGE_Y + ListY(iRealm);
        pScroll = std::make_unique<ScrollPanel>(x + 184, y + 26, x + 202, y + 120,
                                                CGSSpellListRegionSet(iRealm));
        pScroll->pListener = this;
    }
    // The range is the number of rows that do not fit: 10 spells give 0 to 3, and 5 spells give 0
    // to 0 with scrolling disabled.
    pScroll->SliderSetRange(0, std::max(0, iCount - VISIBLE_ROWS));
    pScroll->SliderSetValue(0);
    pScroll->ScrollPanelEnable(iCount > VISIBLE_ROWS);
    pScroll->PanelEnable(true);
}

INT32 CGSSpellList::RowAt() const
{
    // Turns the mouse height into a row of the whole list: 30 pixels down with an offset of 2
    // gives 30 / 13 + 2 = 4. Below the last spell the result is -1.
    const INT32 iRow = EventYInControl(*this) / ROW_HEIGHT + iOffset;
    return iRow >= 0 && iRow < iCount ? iRow : -1;
}

void CGSSpellList::OnMouseMove(bool)
{
    const INT32 iRow = RowAt();
    // The list is redrawn only when the mouse reaches another row, not on each movement.
    if (iRow != iHovered)
    {
        iHovered = iRow;
        ControlRedraw(false);
    }
}

void CGSSpellList::OnMouseLeave(bool)
{
    iHovered = -1;
    ControlRedraw(false);
}

void CGSSpellList::OnLeftUp(bool)
{
    const INT32 iRow = RowAt();
    if (iRow < 0)
    {
        PlayButtonSound(0);
        return;
    }
    // A left click on a greyed row does nothing, while a right click still opens its description.
    if (m_pPage->entries[size_t(iFirst + iRow)].fSelectable)
        m_pPage->Pick(iFirst + iRow);
}

void CGSSpellList::OnRightUp(bool)
{
    const INT32 iRow = RowAt();
    if (iRow < 0)
        PlayButtonSound(0);
    else
        m_pPage->Info(iFirst + iRow);
}

void CGSSpellList::OnMouseWheel(INT32 iNotches)
{
    // Turning up moves the list towards its start, one step per event however many notches it
    // reports.
    if (pScroll)
        pScroll->ScrollStep(iNotches > 0 ? -1 : 1);
}

void CGSSpellList::OnControl(ScrollPanel* pPanel)
{
    iOffset = pPanel->iPos;
    ControlRedraw(false);
}

void CGSSpellList::Draw(bool)
{
    const ControlRect r = ScreenRect();
    // The background is restored first, so nothing of the former rows or shades shows through.
    BltVideoObjectRect(FRAME_BUFFER, r.x1, r.y1, r.x2, r.y2, CGS_IMAGE_LIST_BACKGROUND, r.x1, r.y1);
    CombatServices& combat = GetCombatServices();
    for (INT32 i = 0; i < VISIBLE_ROWS && iOffset + i < iCount; ++i)
    {
        const INT32 iRow = iOffset + i;
        const SpellEntry& entry = m_pPage->entries[size_t(iFirst + iRow)];
        // The order decides which state wins: a greyed row never lights up under the mouse, and a
        // picked one takes the hover shade while the mouse is on it.
        const INT32 iShade = !entry.fSelectable ? GREYED_SHADE
                             : iRow == iHovered ? HOVER_SHADE
                             : entry.fSelected  ? SELECTED_SHADE
                                                : LABEL_DEFAULT_SHADE;
        const INT32 y = r.y1 + ROW_HEIGHT * i;
        const char16_t* wzName = combat.SpellName(UINT32(entry.iSpell));
        // A picked spell is marked: its shade alone is hardly brighter.
        std::u16string name = entry.fSelected ? PICKED_MARK : u"";
        // A string cannot be extended from a null pointer, so a spell without a name adds nothing.
        name += wzName != nullptr ? wzName : u"";
        // The name's box ends 24 pixels before the right edge, which leaves room for the cost
        // printed next.
        CGSPrint(r.x1, y, r.x2 - 24, y + ROW_HEIGHT, name.c_str(), LABEL_LEFT | LABEL_SINGLE_LINE,
                 iShade);
        CGSPrint(r.x1, y, r.x2 - 2, y + ROW_HEIGHT,
                 FormatToWideString(u"%d", combat.SpellBaseCost(UINT32(entry.iSpell))).c_str(),
                 LABEL_RIGHT | LABEL_SINGLE_LINE, iShade);
    }
    fDirty = 0;
}

// ---- the page ------------------------------------------------------------------------------

void CGSSpellsPage::Rebuild()
{
    entries.clear();
    CombatServices& combat = GetCombatServices();
    for (INT32 r = 0; r < INT32(REALM_COUNT); ++r)
    {
        const INT32 iFirst = INT32(entries.size());
        // Spell 0 is never listed. Two passes put the spells that can be picked before the known
        // ones, each in spell order.
        for (UINT32 s = 1; s < SPELL_COUNT; ++s)
        {
            const INT32 iStatus = pCopy->iSpellStatus[s];
            if (combat.SpellRealm(s) == r &&
                (iStatus == SPELL_AVAILABLE || iStatus == SPELL_PICKED))
                entries.push_back({r, INT32(s), 1, UINT8(iStatus == SPELL_PICKED ? 1 : 0)});
        }
        for (UINT32 s = 1; s < SPELL_COUNT; ++s)
            if (combat.SpellRealm(s) == r && pCopy->iSpellStatus[s] == SPELL_KNOWN)
                entries.push_back({r, INT32(s), 0, 0});
        // With three spells to pick and two known in realm 0, that list gets first 0 and count 5,
        // and realm 1 starts at 5. A realm without spells gets count 0.
        m_lists[size_t(r)]->Fill(iFirst, INT32(entries.size()) - iFirst);
        m_aiIconFrame[size_t(r)] = REALM_START_FRAMES[r];
    }
    m_uiIconClock = ClockAfter(REALM_ICON_MS);
    FullRedraw();
}

// Toggles a spell: a picked one is given back, any other is chosen, after another pick has been
// given up if none is left.
void CGSSpellsPage::Pick(INT32 iEntry)
{
    SpellEntry& entry = entries[size_t(iEntry)];
    SR_ASSERT(entry.fSelectable);
    if (!entry.fSelectable)
        return;
    if (entry.fSelected)
        ChargenUnchooseSpell(pCopy, pState, UINT32(entry.iSpell));
    else
    {
        if (pState->iSpellPicksLeft <= 0)
        {
            // The oldest pick gives way (the newest one too when there is
            // only one).
            for (INT32 i = 0; i < INT32(entries.size()); ++i)
                if (entries[size_t(i)].fSelected &&
                    (i != m_iLastPicked || pState->iSpellPicks == 1))
                {
                    ChargenUnchooseSpell(pCopy, pState, UINT32(entries[size_t(i)].iSpell));
                    break;
                }
        }
        // Kept as a number because Rebuild clears entries, after which the reference entry is no
        // longer valid.
        const INT32 iSpell = entry.iSpell;
        ChargenChooseSpell(pCopy, pState, UINT32(iSpell));
        Rebuild();
        // The index is looked up again in the new entries, so that the next pick beyond the limit
        // spares this spell.
        for (INT32 i = 0; i < INT32(entries.size()); ++i)
            if (entries[size_t(i)].iSpell == iSpell)
                m_iLastPicked = i;
        fCountersDirty = 1;
        pScreen->UpdateNavButtons(this);
        return;
    }
    Rebuild();
    fCountersDirty = 1;
    pScreen->UpdateNavButtons(this);
}

// Prints the level of the realm's skill and its spell points, left and maximum, above the list.
// PanelDraw leaves it out for a realm without spells.
void CGSSpellsPage::DrawRealmHeader(INT32 r)
{
    const INT32 x = r % 2 == 0 ? 41 : 256, y = 15 + 130 * (r / 2);
    CGSPrint(X(x), Y(y), X(x + 60), Y(y + 12),
             FormatToWideString(u"%d", INT32(pCopy->Skill[FIRST_REALM_SKILL + UINT32(r)].uiCurrent))
                 .c_str(),
             LABEL_CENTRE | LABEL_SINGLE_LINE);
    CGSPrint(X(x + 88), Y(y), X(x + 171), Y(y + 12),
             FormatToWideString(u"%d/%d", pCopy->iSPLeft[r], pCopy->iSPMax[r]).c_str(),
             LABEL_CENTRE | LABEL_SINGLE_LINE);
}

void CGSSpellsPage::PanelDraw()
{
    if (!fVisible)
        return;
    // Taken before the base class draws, since the rest of the method still has to know whether
    // the whole page was repainted.
    const bool fWhole = fDirty != 0;
    CGSPage::PanelDraw();
    if (fWhole)
        for (INT32 r = 0; r < INT32(REALM_COUNT); ++r)
        {
            if (m_lists[size_t(r)]->iCount > 0)
                DrawRealmHeader(r);
            m_lists[size_t(r)]->Draw(true);
            if (m_lists[size_t(r)]->pScroll)
            {
                // The page ground has covered the scroll panel too, so it is marked for a complete
                // repaint in the loop below.
                m_lists[size_t(r)]->pScroll->fDirty = 1;
                m_lists[size_t(r)]->pScroll->fWholeDirty = 1;
            }
        }
    for (CGSSpellList* pList : m_lists)
        if (pList->pScroll)
            pList->pScroll->PanelDraw();
    // The realm icons turn while the page is shown.
    const UINT32 uiPeriods = ClockRemaining(m_uiIconClock) == 0 ? 1 : 0;
    // An icon is drawn when its time is up or the whole page was repainted. In the second case
    // alone uiPeriods is 0, so the same frame is painted again.
    if (uiPeriods != 0 || fWhole)
    {
        m_uiIconClock = ClockAfter(REALM_ICON_MS);
        // While a dialog is open only realms 0 and 1, the top pair, are drawn; the other icons
        // keep their frame.
        const INT32 iRealms = pScreen->IsDialogOpen() ? 2 : INT32(REALM_COUNT);
        for (INT32 r = 0; r < iRealms; ++r)
        {
            if (m_lists[size_t(r)]->iCount == 0)
                continue;
            INT32& iFrame = m_aiIconFrame[size_t(r)];
            // Moves on by at most one frame per draw, however late it comes, and wraps at the end:
            // realm 0 goes from 21 to (21 + 1) % 22 = 0.
            iFrame = (iFrame + INT32(uiPeriods)) % REALM_FRAMES[r];
            BltVideoObjectEx(FRAME_BUFFER, IMAGE_REALM_ICONS + r, 0, iFrame,
                             X(r % 2 == 0 ? 15 : 230), Y(10 + 130 * (r / 2)), BLT_TRANSPARENT, 0);
        }
    }
    if (fStaticDirty)
    {
        // The text depends on the picks granted, not on those left, so spending the last one does
        // not switch it.
        CGSPrint(4, 236, 194, 371, CGSText(pState->iSpellPicks > 0 ? 234 : 235));
        CGSPrint(4, 371, 143, 394, CGSText(244), LABEL_LEFT | LABEL_VCENTRE);
        fStaticDirty = 0;
    }
    if (fCountersDirty)
    {
        CGSPrintCounter(
            143, 371, 191, 394,
            FormatToWideString(u"%d/%d", pState->iSpellPicksLeft, pState->iSpellPicks).c_str());
        fCountersDirty = 0;
    }
}
} // namespace

std::unique_ptr<CGSPage> CreateSpellsPage(CGSScreen* pScreen, UINT32* puiRegionSet)
{
    return std::make_unique<CGSSpellsPage>(pScreen, puiRegionSet);
}
