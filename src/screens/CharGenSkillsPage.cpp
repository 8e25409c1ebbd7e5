// The skills page of character generation: one compact row per usable skill
// in its group's column.

#include "game/AttributesSkills.h"
#include "platform/Format.h"
#include "platform/VideoSurface.h"
#include "screens/CharGenInternal.h"
#include "ui/VideoObjectManager.h"

namespace
{
// Shows the skills of the working copy as rows in five groups and lets points be moved in and out
// of them. A change made on a row arrives in Adjust, which hands it to the creation rules and then
// brings the navigation buttons and rows up to date. A change in which skills are listed takes
// another path: Refresh only sets m_fRebuildPending, and the next PanelDraw of the visible page
// runs Rebuild before it paints. Init has to come first, since it creates the rows that Rebuild
// deals out.
constexpr INT32 GROUP_COUNT = 5;
constexpr INT32 ROW_STEP = 14;
constexpr INT32 ATTRIBUTE_GROUP = 4;
constexpr INT32 IMAGE_GROUP_HEADERS = 324;
constexpr INT32 PRIMARY_SHADE = 3;
// Frame 0 is a compact row's ground, 1 covers the attribute skills' area.
constexpr INT32 PAGE_FRAME = 2;

struct GroupShape
{
    INT32 x, y, iHeaderFrame;
};
// Place of each group's first row and the frame of its header, indexed by the result of GroupOf.
// The spacing fits full groups: group 1 has five skills, so its rows end at 205 + 5 * 14 = 275,
// above group 4 at 288.
constexpr GroupShape GROUPS[GROUP_COUNT] = {
    {249, 10, 2}, {249, 205, 3}, {34, 10, 0}, {34, 135, 1}, {249, 288, 4}};

// Skill 14 is picked out before the second range is tested, so group 0 holds 0 to 9 and 14, and
// group 1 holds 10 to 13 and 15. Each later test relies on the lower numbers having returned
// already.
INT32 GroupOf(UINT32 uiSkill)
{
    if (uiSkill <= 9 || uiSkill == 14)
        return 0;
    if (uiSkill <= 15)
        return 1;
    if (uiSkill <= 23)
        return 2;
    if (uiSkill <= 33)
        return 3;
    return ATTRIBUTE_GROUP;
}

class CGSSkillsPage final : public CGSPage, public CGSValueRowListener
{
  public:
    CGSSkillsPage(CGSScreen* pOwner, UINT32* puiSet)
        : CGSPage(pOwner, CGS_IMAGE_SKILLS_PAGE, puiSet, PAGE_FRAME)
    {
    }

    void Init(PCRecord* pCopyIn, ChargenState* pStateIn, INT32 iModeIn) override
    {
        CGSPage::Init(pCopyIn, pStateIn, iModeIn);
        // Id and position are only provisional here; Rebuild assigns both again for every row it
        // shows.
        for (UINT32 s = 0; s < SKILL_COUNT; ++s)
            rows.push_back(
                std::make_unique<CGSValueRow>(this, this, INT32(s), 0, 0, true, CGS_HELP_ROW));
    }
    void Show() override
    {
        PanelEnableRegions(true);
        Refresh();
        fStaticDirty = fCountersDirty = 1;
    }
    void Hide() override { PanelEnableRegions(false); }
    void Reset() override
    {
        ChargenResetSkills(pCopy, pState);
        FullRedraw();
        pScreen->UpdateNavButtons(this);
        UpdateRows();
    }
    void GetButtonStates(bool* pfCanGoOn, bool* pfCanReset) override
    {
        const bool fCanGoOn = pState->fSkillsDone != 0;
        *pfCanGoOn = fCanGoOn;
        *pfCanReset = pState->iSkillPointsLeft < pState->iSkillPoints;
        // Plus buttons are allowed exactly while the skills are not done, so the two flags should
        // be opposites. When they are equal, fSkillsDone has changed: if it turns from 0 to 1
        // while plus is allowed, both are true, plus is withdrawn and each row is updated once.
        if (m_fPlusAllowed == fCanGoOn)
        {
            m_fPlusAllowed = !fCanGoOn;
            for (auto& pRow : rows)
            {
                pRow->fPlusAllowed = m_fPlusAllowed;
                pRow->Update();
            }
        }
    }
    // Several requests before a draw cost one Rebuild, and a request made while the page is hidden
    // waits until it is visible.
    void Refresh() override { m_fRebuildPending = true; }
    void AutoFill() override
    {
        ChargenAutoSkills(pCopy, pState);
        Refresh();
        pScreen->UpdateNavButtons(this);
    }
    void RaiseBonus() override
    {
        // One call takes five steps of the points rule, where the spells page takes one step of
        // its own.
        for (INT32 i = 0; i < 5; ++i)
            ChargenStepSkillPoints(pCopy, pState, true);
        Refresh();
        pScreen->UpdateNavButtons(this);
    }

    void Adjust(CGSValueRow* pRow, INT32 iDelta) override
    {
        pRow->fDirty = true;
        fCountersDirty = 1;
        // The row id is the skill number given by Rebuild, not the row's index in rows. The change
        // has to come before the two updates below, which read the new state.
        ChargenAdjustSkill(pCopy, pState, UINT32(pRow->RowId()), iDelta);
        pScreen->UpdateNavButtons(this);
        UpdateRows();
    }
    void Info(CGSValueRow* pRow) override { pScreen->OpenSkillInfo(pRow->RowId()); }

    void PanelDraw() override;

  private:
    void Rebuild();
    void UpdateRows()
    {
        for (auto& pRow : rows)
            pRow->Update();
    }

    bool m_fRebuildPending = true;
    bool m_fGroup4Shown = false;
    bool m_fPlusAllowed = true;
};

// Deals the rows out afresh, so a row's id can differ from its index: with skill 0 left out and
// skill 1 shown, skill 1 gets rows[0] and stands at the top of group 0.
void CGSSkillsPage::Rebuild()
{
    m_fRebuildPending = false;
    std::array<INT32, GROUP_COUNT> aiUsed{};
    m_fGroup4Shown = false;
    for (auto& pRow : rows)
        pRow->Show(false);
    // Rows of a group are taken from the top in skill order: the row of
    // skill s is the next free one of its group.
    std::array<std::vector<CGSValueRow*>, GROUP_COUNT> free;
    for (UINT32 s = 0; s < SKILL_COUNT; ++s)
        free[size_t(GroupOf(s))].push_back(rows[s].get());
    // Without a profession the value is -1, which equals no skill number, so no name gets the
    // primary shade.
    const INT32 iPrimary = pCopy->iProfession >= 0 ? gPrimarySkill[pCopy->iProfession] : -1;
    for (UINT32 s = 0; s < SKILL_COUNT; ++s)
    {
        // A skill that is not usable still gets a row when it has base points.
        if (!SkillUsable(pCopy, s) && pCopy->Skill[s].uiBase == 0)
            continue;
        const INT32 g = GroupOf(s);
        // The index cannot run past the end, because a group has as many rows as it has skills.
        CGSValueRow* pRow = free[size_t(g)][size_t(aiUsed[size_t(g)])];
        pRow->SetRowId(INT32(s));
        pRow->SetPosition(GROUPS[g].x, GROUPS[g].y + ROW_STEP * aiUsed[size_t(g)]);
        pRow->SetName(CGSText(INT32(TEXT_SKILL_NAME + s)),
                      INT32(s) == iPrimary ? PRIMARY_SHADE : LABEL_DEFAULT_SHADE);
        // The functions read the working copy and the state when called, so the numbers follow
        // later changes without a Rebuild. They outlive this loop, hence s is captured by value.
        pRow->SetValues([this, s] { return INT32(pCopy->Skill[s].uiCurrent); },
                        [this, s] { return pState->iSkillSpent[s]; },
                        [this, s] { return pState->iSkillCap[s]; });
        pRow->fPlusAllowed = m_fPlusAllowed;
        pRow->Show(true);
        ++aiUsed[size_t(g)];
        if (g == ATTRIBUTE_GROUP)
            m_fGroup4Shown = true;
    }
    FullRedraw();
}

void CGSSkillsPage::PanelDraw()
{
    if (!fVisible)
        return;
    if (m_fRebuildPending)
        Rebuild();
    // Read after Rebuild, which asks for a full redraw, and before the base class draws, so both
    // branches and the rows go by the state at the start of painting.
    const bool fWhole = fDirty != 0;
    if (fWhole)
    {
        // The whole page first, then the rows over it.
        Panel::PanelDraw();
        for (INT32 g = 0; g < GROUP_COUNT; ++g)
            if (g != ATTRIBUTE_GROUP || m_fGroup4Shown)
                BltVideoObject(FRAME_BUFFER, IMAGE_GROUP_HEADERS, 0, GROUPS[g].iHeaderFrame,
                               X(GROUPS[g].x - 22), Y(GROUPS[g].y - 3), BLT_TRANSPARENT, 0);
        if (!m_fGroup4Shown)
            BltVideoObject(FRAME_BUFFER, CGS_IMAGE_SKILLS_PAGE, 0, 1, X(0), Y(280), BLT_TRANSPARENT,
                           0);
        // The page ground has just covered the rows, so they all have to be painted again, changed
        // or not.
        for (auto& pRow : rows)
            pRow->fDirty = true;
    }
    else
        Panel::PanelDraw();
    for (auto& pRow : rows)
        pRow->Draw();
    if (fStaticDirty)
    {
        CGSPrint(4, 236, 194, 354, CGSText(232));
        CGSPrint(4, 354, 143, 377, CGSText(227), LABEL_LEFT | LABEL_VCENTRE);
        CGSPrintCounter(143, 354, 191, 377,
                        FormatToWideString(u"%d", pState->iSkillMaxSpend).c_str());
        CGSPrint(4, 388, 143, 411, CGSText(228), LABEL_LEFT | LABEL_VCENTRE);
        fStaticDirty = 0;
    }
    if (fCountersDirty)
    {
        CGSPrintCounter(
            143, 388, 191, 411,
            FormatToWideString(u"%d/%d", pState->iSkillPointsLeft, pState->iSkillPoints).c_str());
        fCountersDirty = 0;
    }
}
} // namespace

std::unique_ptr<CGSPage> CreateSkillsPage(CGSScreen* pScreen, UINT32* puiRegionSet)
{
    return std::make_unique<CGSSkillsPage>(pScreen, puiRegionSet);
}
