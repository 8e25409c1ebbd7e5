#pragma once
// The item information page: the item's picture, name, type and weight, a
// scrolling list of what the party knows of it (damage, bonuses, slots,
// resistances, skills, spell, charges, requirements, its description from
// the item description database), and two tabbed pages of icons telling
// which professions or races may use it.

#include "platform/Types.h"
#include "ui/Controls.h"
#include "ui/dialogs/Dialog.h"
#include "ui/dialogs/InfoDialogParts.h"
#include "ui/dialogs/dvButton.h"
#include "ui/dialogs/dvTextList.h"

struct PCItem;
struct PCRecord;

inline constexpr INT32 ASSAY_BUTTON_COUNT = 37;
inline constexpr INT32 ASSAY_LABEL_COUNT = 5;
inline constexpr INT32 ASSAY_WIDTH = 384;
inline constexpr INT32 ASSAY_HEIGHT = 285;
inline constexpr const char* ASSAY_BACKGROUND_FILE = "Data\\Dialogs\\popup_iteminfo.dvg";

// Buttons of the page.
inline constexpr INT32 ASSAY_PROFESSIONS_PAGE = 0;
inline constexpr INT32 ASSAY_RACES_PAGE = 1;
inline constexpr INT32 ASSAY_PROFESSIONS_TAB = 2;
inline constexpr INT32 ASSAY_RACES_TAB = 3;
inline constexpr INT32 ASSAY_LIST_FRAME = 4;
inline constexpr INT32 ASSAY_CLOSE = 5;
inline constexpr INT32 ASSAY_FIRST_PROFESSION_BUTTON = 6;
inline constexpr INT32 ASSAY_FIRST_RACE_BUTTON = 21;

// 1 while the professions page is the chosen one; outlives the dialogs.
extern UINT8 gfAssayProfessionsTab;

class AssayDialog : public CDialog
{
  public:
    AssayDialog(PCItem* pShownItem, PCRecord* pForCharacter);
    ~AssayDialog() override;

    UINT32 Create() override;
    void Release() override;
    void Update() override;
    void OnWheel(INT32 iNotches) override;

    void FillInfoList();
    void ShowProfessionIcons(bool fShow);
    void ShowRaceIcons(bool fShow);
    // The button of a profession (0..14) or of a race's place (0..15, -1
    // for a race 11..15 that has not joined the party).
    static INT32 ProfessionButton(INT32 iProfession);
    INT32 RaceButton(INT32 iRace) const;

    dvButton* apButtons[ASSAY_BUTTON_COUNT] = {};
    TextLabel* apLabels[ASSAY_LABEL_COUNT] = {};
    dvOwnedScrollBar ScrollBar;
    PCItem* pItem = nullptr;
    UINT8 fPictureDirty = 0;
    dvTextList InfoList;
    PCRecord* pCharacter = nullptr;

  private:
    bool CreateButtons();
    bool CreateLabels();
    void DeleteButtons();
    void DeleteLabels();
    void ShowChosenPage();
    void DrawPicture();
};

void AssayShowProfessions(dvButton* pButton);
void AssayShowRaces(dvButton* pButton);
void AssayCloseClicked(dvButton* pButton);
void AssayScrollChanged(dvScrollBar* pBar, INT32 iTop);
