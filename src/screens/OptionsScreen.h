#pragma once
// The options screen (row 10 of the screen table): the settings of gConfig
// and the quality switches, the key bindings, the saved-game lists (load,
// save under a new or an existing name, rename, delete) and Quit. It is
// opened with an operation in gNextScreen (0 options, 1 load, 2 save, 3 the
// menu shown last) and suspends the screen below it: Done or Esc goes back.
//
// The screen is one OptionsMenuSet made by Load and freed by Unload: a menu
// bar of tabs on the left, the page navigator below the page, and six menus
// of pages built on first show. Pages are panels at x 260 whose controls
// live in one region set per page type, kept across visits.

#include <array>
#include <vector>

#include "game/LoadSaveGame.h"
#include "platform/Types.h"
#include "ui/Controls.h"
#include "ui/dialogs/MessageDialog.h"

inline constexpr UINT32 OPTIONS_PAGE_TYPE_COUNT = 14;
inline constexpr INT32 OPTIONS_MENU_COUNT = 6;
inline constexpr INT32 OPTIONS_MENU_SLOTS = 8;
inline constexpr INT32 OPTIONS_MENU_LOAD = 4;
inline constexpr INT32 OPTIONS_MENU_SAVE = 5;
inline constexpr INT32 OPTIONS_MENU_KEYS = 3;
inline constexpr INT32 OPTIONS_PAGE_LOAD = 11;
inline constexpr INT32 OPTIONS_PAGE_SAVE = 12;
inline constexpr INT32 OPTIONS_PAGE_MESSAGE = 13;
inline constexpr INT32 OPTIONS_SLOTS_PER_PAGE = 5;
inline constexpr INT32 OPTIONS_TAB_COUNT = 8;

// Operations of gNextScreen for this screen.
enum OptionsOperation : INT32
{
    OPTIONS_OPERATION_OPTIONS = 0,
    OPTIONS_OPERATION_LOAD = 1,
    OPTIONS_OPERATION_SAVE = 2,
    OPTIONS_OPERATION_LAST_MENU = 3,
};

// The option images of the 2D image table.
inline constexpr INT32 OPTIONS_IMAGE_BACKGROUND = 238;
inline constexpr INT32 OPTIONS_IMAGE_TABS = 239;
inline constexpr INT32 OPTIONS_IMAGE_TITLES = 240;
inline constexpr INT32 OPTIONS_IMAGE_CONTROLS = 241;
inline constexpr INT32 OPTIONS_IMAGE_PAGE = 242;
inline constexpr INT32 OPTIONS_IMAGE_NAVIGATOR = 243;
inline constexpr INT32 OPTIONS_IMAGE_ARROWS = 244;
inline constexpr INT32 OPTIONS_IMAGE_SLIDER = 245;
inline constexpr INT32 OPTIONS_IMAGE_NO_THUMBNAIL = 246;
inline constexpr INT32 OPTIONS_IMAGE_SAVE_BUTTONS = 248;
inline constexpr INT32 OPTIONS_IMAGE_SLOTS = 249;

// Message kinds of the questions and notices (which question was answered).
inline constexpr INT32 OPTIONS_KIND_QUIT = 0;
inline constexpr INT32 OPTIONS_KIND_NOTICE = 0;
inline constexpr INT32 OPTIONS_KIND_DELETE = 1;
inline constexpr INT32 OPTIONS_KIND_OVERWRITE = 2;
inline constexpr INT32 OPTIONS_KIND_RENAME = 3;
inline constexpr INT32 OPTIONS_KIND_EMPTY_NAME = 4;

class OptionsMenuSet;
class OptionsListPage;

// Who hears the answer of a message dialog.
class OptionsAnswerListener
{
  public:
    virtual ~OptionsAnswerListener() = default;
    // ubAnswer 1 yes or OK, 0 no.
    virtual void OnAnswer(UINT8 ubAnswer, INT32 iKind) = 0;
};

// ---- widgets ---------------------------------------------------------------------------

class OptionsTabButton : public TextButton
{
  public:
    OptionsTabButton(Panel* pPanel, INT32 x, INT32 y, INT32 iNormal, INT32 iPressed, INT32 iHover,
                     INT32 iDisabled, INT32 iTitleFrame);
    void Draw(bool fForced) override;
    void Select(bool fRedrawPanel) override;

    INT32 iTitleFrame;
};

// A check box bound to a 32-bit slot: on stores 2, off 0.
class OptionsCheckBox : public TextButton
{
  public:
    OptionsCheckBox(Panel* pPanel, INT32 x, INT32 y, UINT32* puiBound);
    void OnLeftUp(bool fRedrawPanel) override;

    UINT32* puiBound;
};

class OptionsRadioButton : public TextButton
{
  public:
    OptionsRadioButton(Panel* pPanel, INT32 x, INT32 y);
};

// A slider bound to a float: the value is copied there while it is dragged.
class OptionsSlider : public FloatSlider
{
  public:
    OptionsSlider(Panel* pPanel, INT32 x, INT32 y, float* pflBound, bool fAlternateThumb);
    void Draw(bool fForced) override;
    void OnMouseMove(bool fLeftHeld) override;
    void OnLeftDown(bool fRedrawPanel) override;

    float* pflBound;

  private:
    void CopyToBound();
};

class OptionsRadioGroup : public ButtonGroup
{
  public:
    explicit OptionsRadioGroup(UINT32* puiBound) : puiBound(puiBound) {}
    void OnControl(ControlBase* pControl) override;

    UINT32* puiBound;
};

// A caption without an image: colour 13 pressed, 14 hovered.
class OptionsTextButton : public TextButton
{
  public:
    OptionsTextButton(Panel* pPanel, INT32 x1, INT32 y1, INT32 x2, INT32 y2,
                      const WCHAR16* wzCaption);
    void Draw(bool fForced) override;
    void OnMouseEnter(bool fRedrawPanel) override;
    void OnMouseLeave(bool fRedrawPanel) override;

    INT32 iDefaultShade;
};

// The menu a navigator shows: its pages and where it stands.
struct OptionsMenu
{
    INT32 iSubPages = 0; // sub-pages of a list menu, 0 for settings menus
    bool fListPage = false;
    bool fMessagePage = false;
    bool fShown = false;
    INT32 iCurrentPage = 0;
    std::vector<OptionsListPage*> pages;
};

class OptionsPageNavigator : public Panel, public ControlListener
{
  public:
    OptionsPageNavigator();
    void PanelDraw() override;
    void OnControl(ControlBase* pControl) override;
    void Refresh();
    // Steps the menu's page (or sub-page) by -1 or +1.
    void Step(INT32 iDelta);

    TextButton* pLeft = nullptr;
    TextButton* pRight = nullptr;
    TextLabel label;
    OptionsMenu* pMenu = nullptr;
    WCHAR16 wzCounter[16] = u"";
};

// ---- pages -------------------------------------------------------------------------------

class OptionsListPage : public Panel
{
  public:
    OptionsListPage(OptionsMenuSet* pMenuSet, INT32 iType);
    ~OptionsListPage() override;

    void PanelDraw() override;
    virtual void Build() = 0;
    virtual void Show(bool fShow);
    virtual void ShowSubPage(INT32 iSubPage);
    void Redraw();

    TextLabel* AddLabel(UINT32 uiText, INT32 iX1, INT32 iX2, INT32 iY, UINT32 uiAlign);
    OptionsCheckBox* AddCheckBox(UINT32 uiText, UINT32* puiBound);
    OptionsRadioButton* AddRadioButton(UINT32 uiText);
    OptionsSlider* AddSlider(UINT32 uiText, float* pflBound, bool fAlternateThumb);
    OptionsRadioGroup* AddRadioGroup(UINT32 uiText, const std::vector<UINT32>& texts,
                                     UINT32* puiBound);
    INT32 Width() const { return x2 - x1; }

    OptionsMenuSet* m_pMenuSet;
    INT32 iType;
    INT32 iSubPage = 0;
    INT32 iRowY = 24;
    std::vector<TextLabel*> m_lsLabels;
    std::vector<OptionsRadioGroup*> m_lsGroups;
};

class OptionsMessagePage : public OptionsListPage
{
  public:
    OptionsMessagePage(OptionsMenuSet* pMenuSet, UINT32 uiText)
        : OptionsListPage(pMenuSet, OPTIONS_PAGE_MESSAGE), uiText(uiText)
    {
    }
    void Build() override;

    UINT32 uiText;
};

// The settings pages 0 to 5: widgets bound to the working copy, or with
// callbacks of their own for the settings that apply at once.
class SettingsPage : public OptionsListPage, public ControlListener
{
  public:
    using OptionsListPage::OptionsListPage;
    void Build() override;
    void OnControl(ControlBase* pControl) override;
    void OnControlRight(ControlBase* pControl) override;

    OptionsSlider* pHelpSlider = nullptr;
    OptionsRadioButton* pHelpToggle = nullptr;
    // Music, effects, footsteps, speech.
    std::array<OptionsSlider*, 4> apVolumeSliders{};
    std::array<OptionsRadioButton*, 4> apMuteToggles{};
    std::array<float, 4> aflVolumes{};
    OptionsSlider* pGammaSlider = nullptr;
    float flHelpDelay = 0.0f;

  private:
    void BuildGameplay();
    void BuildSwitches();
    void BuildHelp();
    void BuildSound();
    void BuildDisplay();
    void BuildQuality();
    void ApplyVolume(INT32 iRow);
    void ToggleMute(INT32 iRow);
};

class SaveListPage;

class SaveSlotButton : public TextButton
{
  public:
    SaveSlotButton(SaveListPage* pPage, INT32 iSlot, INT32 y);
    void Draw(bool fForced) override;
    void OnLeftUp(bool fRedrawPanel) override;
    void OnDoubleClick(bool fRedrawPanel) override;

    SaveListPage* m_pPage;
    INT32 iSlot;
    bool fSavePage;
    bool fEditing = false;
    SavedGameEntry* pEntry = nullptr;
};

// Pages 11 (load) and 12 (save): five slots to a sub-page.
class SaveListPage : public OptionsListPage,
                     public ControlListener,
                     public ButtonGroupListener,
                     public OptionsAnswerListener
{
  public:
    SaveListPage(OptionsMenuSet* pMenuSet, INT32 iType);
    void Build() override;
    void Show(bool fShow) override;
    void ShowSubPage(INT32 iSubPage) override;
    void OnControl(ControlBase* pControl) override;
    void OnButtonGroup(ButtonGroup* pGroup, INT32 iSelected) override;
    void OnAnswer(UINT8 ubAnswer, INT32 iKind) override;
    // The name field of the edited slot closed: confirmed or cancelled.
    void NameEntryEnded(bool fConfirmed, const WCHAR16* wzText);
    void OpenNameField(INT32 iSlot);
    void SlotDoubleClicked();

    bool IsSavePage() const { return iType == OPTIONS_PAGE_SAVE; }
    // The list index of a slot of the current sub-page.
    INT32 EntryIndex(INT32 iSlot) const;
    INT32 ChosenIndex() const { return EntryIndex(group.Selected()); }
    bool NewSaveChosen() const { return iSubPage == 0 && group.Selected() == 0; }
    void SaveChosen();
    void DeleteChosen();
    void LoadChosen();

    std::array<SaveSlotButton*, OPTIONS_SLOTS_PER_PAGE> apSlots{};
    ButtonGroup group;
    TextButton* pDelete = nullptr;
    TextButton* pAction = nullptr;
    INT32 iEditedRow = -1;
    WCHAR16 wzPreviousName[SAVE_NAME_BUFFER] = u"";
    // A rename in progress: the save of this name goes once the new one is
    // written.
    WCHAR16 wzRenameFrom[SAVE_NAME_BUFFER] = u"";

  private:
    void OpenNameFieldOnNewSave();
    void UpdateActionButtons();
};

// Pages 6 to 10: a command's key per row.
class KeyBindingButton : public OptionsTextButton
{
  public:
    KeyBindingButton(Panel* pPanel, INT32 y, INT32 iCommand, INT32 iSecondCommand);
    void RefreshName();

    INT32 iCommand;
    INT32 iSecondCommand;
    WideString name;
};

class KeyBindingPage : public OptionsListPage,
                       public ButtonGroupListener,
                       public ControlListener,
                       public OptionsAnswerListener
{
  public:
    using OptionsListPage::OptionsListPage;
    void Build() override;
    void Show(bool fShow) override;
    void PanelAddDirtyRect(const ControlRect* pRect) override;
    void OnButtonGroup(ButtonGroup* pGroup, INT32 iSelected) override;
    void OnControl(ControlBase* pControl) override;
    void OnAnswer(UINT8 ubAnswer, INT32 iKind) override;
    // A key-down while a key button waits; whether it was used.
    bool KeyReceived(UINT32 uiKey, UINT16 usModifiers);
    void RefreshNames();

    ButtonGroup group;
    std::vector<KeyBindingButton*> m_lsButtons;
    OptionsTextButton* pDefaults = nullptr;
};

class OptionsMessageDialog : public dvMessageDialog
{
  public:
    OptionsMessageDialog(INT32 iKind, OptionsAnswerListener* pAnswer)
        : iKind(iKind), pAnswer(pAnswer)
    {
    }
    bool ProcessInput() override;

    INT32 iKind;
    OptionsAnswerListener* pAnswer;
};

// ---- the menu set ----------------------------------------------------------------------------

class OptionsMenuSet : public ControlListener,
                       public ButtonGroupListener,
                       public OptionsAnswerListener
{
  public:
    OptionsMenuSet();
    ~OptionsMenuSet() override;
    OptionsMenuSet(const OptionsMenuSet&) = delete;
    OptionsMenuSet& operator=(const OptionsMenuSet&) = delete;

    void BuildMenuBar();
    void ShowPage(INT32 iMenu, bool fSelectTab);
    void OpenMessageDialog(OptionsAnswerListener* pAnswer, bool fYesNo, UINT32 uiText, INT32 iKind);
    bool HandleKey(const InputEvent& event);
    void Frame();
    // The name entry field of a save slot.
    void OpenNameField(SaveListPage* pOwner, INT32 x, INT32 y, const WCHAR16* wzText);
    // Closes the field, telling its owner (cancelled unless confirmed).
    void CloseNameField(bool fConfirmed);
    bool NameFieldOpen() const { return pNameFieldOwner != nullptr; }
    void RecountSubPages();
    void RefreshTabs();

    void OnControl(ControlBase* pControl) override;
    void OnButtonGroup(ButtonGroup* pGroup, INT32 iSelected) override;
    void OnAnswer(UINT8 ubAnswer, INT32 iKind) override;

    OptionsMenu* Menu(INT32 iMenu) const
    {
        return iMenu >= 0 && iMenu < OPTIONS_MENU_SLOTS ? apMenus[iMenu] : nullptr;
    }
    OptionsListPage* CurrentPage() const;

    std::vector<SavedGameEntry*> m_lsSaves;
    bool fRedrawAll = true;
    bool fKeepDialog = false;
    INT32 iCurrentMenu = -1;
    Panel* pMenuBar = nullptr;
    OptionsPageNavigator* pNavigator = nullptr;
    ButtonGroup menuGroup;
    std::array<OptionsTabButton*, OPTIONS_TAB_COUNT> apTabs{};
    std::vector<TextButton*> m_lsExtraAreas;
    std::array<INT32, 8> aiExtraAreaTab{};
    std::array<OptionsMenu*, OPTIONS_MENU_SLOTS> apMenus{};
    OptionsMessageDialog* pDialog = nullptr;
    // A dialog replaced inside its own answer: freed at the end of the frame.
    OptionsMessageDialog* pRetiredDialog = nullptr;
    SaveListPage* pNameFieldOwner = nullptr;
    KeyBindingPage* pKeyReceiver = nullptr;
};

// ---- the working copy of the settings (OptionsSettings.cpp) -------------------------------------

struct OptionsSettings
{
    UINT32 uiSwitch65;
    UINT32 uiSwitch67;
    UINT32 uiInvertMouse;
    UINT32 uiSwitch76;
    UINT32 uiDifficulty;
    UINT32 uiCamera;
    UINT32 uiCombatMode;
    UINT32 uiSwitch1;
    UINT32 uiSwitch79;
    UINT32 uiScriptTexts;
    UINT32 uiSwitch68;
    UINT32 uiSwitch77;
    UINT32 uiSwitch11;
    UINT32 uiFriendlyTargets;
    UINT32 uiLooseSwitch;
    UINT32 uiSubtitles;
    float flCombatSpeed;
    float flMoveFactor;
    float flMessageTime;
    UINT32 uiAutoSave;
    float flGamma;
    std::array<UINT32, 9> auiQuality;
    UINT32 uiGroundShadows;
    UINT32 uiSwitch73;
    UINT32 uiSwitch74;
    UINT32 uiPartyQuotes;
    UINT32 uiSwitch66;
    UINT32 uiDirection; // 0 read from the configuration, 1 write to it

    void Exchange();
};
inline constexpr UINT32 OPTIONS_READ = 0;
inline constexpr UINT32 OPTIONS_WRITE = 1;
// The quality switches of the working copy, in its order.
inline constexpr std::array<UINT32, 9> OPTIONS_QUALITY_SWITCHES = {4, 9, 5, 10, 13, 14, 11, 12, 16};
OptionsSettings& GetOptionsSettings();

// ---- screen entries --------------------------------------------------------------------------

bool OptionsScreenInit();
bool OptionsScreenLoad();
void OptionsScreenHandle();
bool OptionsScreenUnload(bool fFinish);
bool OptionsScreenShutdown();
// The region-set id slot of a page type; null outside the table or before
// Init.
UINT32* OptionsPageRegionSet(UINT32 uiPageType);
OptionsListPage* NewOptionsPage(OptionsMenuSet* pMenuSet, INT32 iType, bool* pfList,
                                bool* pfMessage);

// The running screen's menu set (null while the screen is not up) and the
// menu shown last, for the tests and the pages.
OptionsMenuSet* GetOptionsMenuSet();
INT32 OptionsLastMenu();

// ---- the current save name (OptionsSaveLists.cpp) ---------------------------------------------

void SetCurrentSaveName(const char16_t* wzName);
const char16_t* GetCurrentSaveName();

// ---- the key-binding pages (OptionsKeyBindings.cpp) -------------------------------------------

struct KeyBindingRow
{
    INT32 iCommand;
    INT32 iSecondCommand;
    UINT32 uiLabel;
};
// The rows of every page, in table order.
const std::vector<KeyBindingRow>& KeyBindingRows();
// The shown name of a key (game text, character or "none").
WideString KeyDisplayName(UINT32 uiKey);
