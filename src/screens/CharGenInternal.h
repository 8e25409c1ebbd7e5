#pragma once
// What the character generation screen's modules share: the page base, the
// labelled number row, the selector, the four pages and the screen object.

#include <array>
#include <functional>
#include <memory>
#include <vector>

#include "screens/CharGenScreen.h"
#include "ui/Controls.h"

class CDialog;
class CGSScreen;
struct GameTimer;

inline constexpr INT32 CGS_IMAGE_STATS_PAGE = 260;
inline constexpr INT32 CGS_IMAGE_PORTRAIT_PAGE = 261;
inline constexpr INT32 CGS_IMAGE_BOTTOM_BUTTONS = 262;
inline constexpr INT32 CGS_IMAGE_PIECES = 263;
inline constexpr INT32 CGS_IMAGE_SKILLS_PAGE = 264;
inline constexpr INT32 CGS_IMAGE_SPELLS_PAGE = 265;
inline constexpr INT32 CGS_IMAGE_BUTTONS = 266;
inline constexpr INT32 CGS_IMAGE_PORTRAITS = 17;
inline constexpr INT32 CGS_IMAGE_LIST_BACKGROUND = 438;
inline constexpr INT32 CGS_HELP_ROW = 257;

// The page rectangle on the screen.
inline constexpr INT32 CGS_PAGE_X = 195;
inline constexpr INT32 CGS_PAGE_Y = 43;

// ---- drawing helpers
const char16_t* CGSText(INT32 iText);
// A text in a screen rectangle with the label flags.
void CGSPrint(INT32 x1, INT32 y1, INT32 x2, INT32 y2, const char16_t* wzText,
              UINT32 uiFlags = LABEL_LEFT | LABEL_TOP, INT32 iShade = LABEL_DEFAULT_SHADE);
// A counter box: image 263 frame 5 behind the centred text.
void CGSPrintCounter(INT32 x1, INT32 y1, INT32 x2, INT32 y2, const char16_t* wzText);
INT32 CGSFont();

class CGSValueRow;

// What a value row reports.
class CGSValueRowListener
{
  public:
    virtual ~CGSValueRowListener() = default;
    virtual void Adjust(CGSValueRow* pRow, INT32 iDelta) = 0;
    virtual void Info(CGSValueRow* pRow) = 0;
};

using CGSValue = std::function<INT32()>;

// One labelled number with minus and plus buttons.
class CGSValueRow : public ControlListener
{
  public:
    CGSValueRow(Panel* pPage, CGSValueRowListener* pListener, INT32 iRowId, INT32 x, INT32 y,
                bool fCompact, INT32 iHelpText);
    ~CGSValueRow() override;

    void SetValues(CGSValue shown, CGSValue added, CGSValue maximum);
    void SetName(const char16_t* wzName, INT32 iShade);
    void SetRowId(INT32 iRowId) { m_iRowId = iRowId; }
    void SetPosition(INT32 x, INT32 y);
    void Show(bool fVisible);
    // Re-reads the numbers and the buttons' states.
    void Update();
    void Draw();
    void FlagButtons();

    void OnControl(ControlBase* pControl) override;
    void OnControlRight(ControlBase* pControl) override;

    INT32 RowId() const { return m_iRowId; }
    bool Visible() const { return m_fVisible; }
    bool fPlusAllowed = true;
    bool fDirty = true;
    TextButton* pMinus = nullptr;
    TextButton* pPlus = nullptr;
    TextButton* pRow = nullptr;

  private:
    INT32 Width() const { return m_fCompact ? 109 : 120; }
    ControlRect ScreenRect(INT32 dx1, INT32 dy1, INT32 dx2, INT32 dy2) const;

    Panel* m_pPage;
    CGSValueRowListener* m_pListener;
    INT32 m_iRowId;
    INT32 m_x;
    INT32 m_y;
    bool m_fCompact;
    bool m_fVisible = false;
    [[maybe_unused]] INT32 m_iHelpText;
    std::u16string m_name;
    INT32 m_iNameShade = LABEL_DEFAULT_SHADE;
    CGSValue m_shown;
    CGSValue m_added;
    CGSValue m_maximum;
};

// The page base: a panel over the page area with its value rows.
class CGSPage : public Panel
{
  public:
    CGSPage(CGSScreen* pScreen, INT32 iBackground, UINT32* puiRegionSet, INT32 iFrame = 0);
    ~CGSPage() override;

    void PanelEnable(bool fEnable) override;
    void PanelAddDirtyRect(const ControlRect* pRect) override;
    void PanelDraw() override;

    virtual void Init(PCRecord* pCopy, ChargenState* pState, INT32 iMode);
    virtual void Show() = 0;
    virtual void Hide() = 0;
    virtual void Reset() = 0;
    virtual void GetButtonStates(bool* pfCanGoOn, bool* pfCanReset) = 0;
    virtual bool OnInput(const InputEvent& event)
    {
        (void)event;
        return false;
    }
    virtual void Refresh() {}
    virtual void FullRedraw();
    // Developer mode: fill the page, raise its point bonus.
    virtual void AutoFill() {}
    virtual void RaiseBonus() {}

    CGSScreen* pScreen;
    PCRecord* pCopy = nullptr;
    ChargenState* pState = nullptr;
    INT32 iMode = CGS_MODE_NEW;
    UINT8 fStaticDirty = 1;
    UINT8 fCountersDirty = 1;
    std::vector<std::unique_ptr<CGSValueRow>> rows;

  protected:
    // Page coordinates to screen coordinates.
    static INT32 X(INT32 x) { return CGS_PAGE_X + x; }
    static INT32 Y(INT32 y) { return CGS_PAGE_Y + y; }
};

// The page factories.
std::unique_ptr<CGSPage> CreateStatsPage(CGSScreen* pScreen, UINT32* puiRegionSet);
std::unique_ptr<CGSPage> CreateSpellsPage(CGSScreen* pScreen, UINT32* puiRegionSet);
std::unique_ptr<CGSPage> CreateSkillsPage(CGSScreen* pScreen, UINT32* puiRegionSet);
std::unique_ptr<CGSPage> CreatePortraitPage(CGSScreen* pScreen, UINT32* puiRegionSet);
// The selectors' list panels of the stats page keep region sets too.
UINT32* CGSSelectorRegionSet(INT32 iSelector);
UINT32* CGSSpellListRegionSet(INT32 iRealm);

// What the pages ask of the screen.
class CGSScreen : public ControlListener
{
  public:
    CGSScreen(INT32 iMode, PCRecord* pSource);
    ~CGSScreen() override;

    void BuildBottomBar();
    void ShowPage(INT32 iPage);
    void UpdateNavButtons(CGSPage* pPage);
    void Next(bool fFromKeyboard);
    void Previous(bool fFromKeyboard);
    void Cancel();
    bool Finish();
    bool CheckName();
    void ShowMessage(const char16_t* wzText, bool fYesNo, INT32 iKind);
    void OpenDialog(CDialog* pDialog, INT32 iKind);
    void OpenSpellInfo(INT32 iSpell);
    void OpenClassInfo(INT32 iClass);
    void OpenRaceInfo(INT32 iRace);
    void OpenAttributeInfo(INT32 iAttribute);
    void OpenStatInfo(INT32 iRow);
    void OpenSkillInfo(INT32 iSkill);
    void ShowSkillUnlocked(INT32 iAttribute, INT32 iSkill);
    void OpenQuotePreview();
    bool IsDialogOpen() const { return pDialog != nullptr; }
    PCRecord* GetSourceCharacter() const { return pSource; }

    void Frame();
    void DrawHeader();
    CGSPage* CurrentPage() const;

    void OnControl(ControlBase* pControl) override;

    INT32 iMode;
    INT32 iPage = -1;
    UINT8 fHeaderDirty = 1;
    PCRecord* pSource;
    PCRecord copy{};
    ChargenState state{};
    UINT8 fSpellsConfirmed = 0;
    UINT8 fClassChangeConfirmed = 0;
    std::unique_ptr<Panel> pBottomBar;
    TextButton* pNext = nullptr;
    TextButton* pPrevious = nullptr;
    TextButton* pReset = nullptr;
    TextButton* pCancel = nullptr;
    std::array<UINT8, CGS_PAGE_COUNT> afPageEnabled{};
    std::array<std::unique_ptr<CGSPage>, CGS_PAGE_COUNT> apPages;
    CDialog* pDialog = nullptr;
    INT32 iDialogKind = -1;
    UINT8 fMessageBox = 0;
    bool fNextWasEnabled = false;
    // The class at the start of a level-up, for the class-change question.
    INT32 iSourceClass = -1;

  private:
    void CloseDialog();
    void ActOnAnswer(INT32 iKind, bool fYes);
    void HandleKey(UINT32 uiKey);
    bool NextEnabledPage(INT32 iFrom, INT32 iStep, INT32* piPage) const;
};

CGSScreen* CGS();
