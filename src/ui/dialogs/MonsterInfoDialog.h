#pragma once
// The page about a living monster in view: its name as the title and a
// scrolling list of facts. How much the page tells depends on the party's
// knowledge of monsters (the best skill 21 in the party, lowered when the
// monster outranks the party, full for the party's own summoned creature).
// The release, wheel and right-click operations are shared with the spell
// information page.

#include "platform/Types.h"
#include "platform/WideString.h"
#include "ui/dialogs/Dialog.h"
#include "ui/dialogs/InfoDialogParts.h"
#include "ui/dialogs/dvButton.h"
#include "ui/dialogs/dvTextList.h"

struct MonsterInfoEntry;
struct MonsterDBRecord;

inline constexpr INT32 MONSTER_INFO_X = 156;
inline constexpr INT32 MONSTER_INFO_Y = 49;
inline constexpr INT32 MONSTER_INFO_WIDTH = 330;
inline constexpr INT32 MONSTER_INFO_HEIGHT = 270;
inline constexpr const char* MONSTER_INFO_BACKGROUND_FILE = "Data\\Dialogs\\popup_monsterinfo.dvg";
inline constexpr INT32 KNOWLEDGE_SUMMONED = 125;
inline constexpr INT32 GAME_TEXT_UNKNOWN = 314;

// The base of the monster and spell pages: a text list, its scroll bar and
// an OK button that closes the page.
class InfoDialog : public CDialog
{
  public:
    void Release() override;      // InfoDialogRelease
    void OnRightUp() override;    // InfoDialogCloseOnRightClick
    void OnWheel(INT32) override; // InfoDialogScroll

    dvOwnedScrollBar ScrollBar;
    dvButton OkButton;
    dvTextList Text;

    // The bar and the OK button of a filled page.
    bool CreateControls(const char* zTrackFile, dvScrollBarChangeFn pfnChanged, INT32 iBarX,
                        INT32 iBarY, INT32 iOkX, INT32 iOkY, INT32 iPageHeight = 185);
    // A new top line: the text rectangle is covered with the fill texture
    // and every visible item drawn again.
    void Scrolled(INT32 iTop, const ControlRect& textRect);
    void DrawControls();
    void MarkControlsDirty();
};

class MonsterInfoDialog : public InfoDialog
{
  public:
    explicit MonsterInfoDialog(INT32 iMonster);
    ~MonsterInfoDialog() override;

    UINT32 Create() override;
    void Update() override;

    bool FillText();
    ControlRect TextRect() const;

    INT32 iMonsterID = 0;
    // The knowledge the page was filled with.
    INT32 iKnowledge = 0;
};

// The party's knowledge of a species of level L: the knowledge value, less
// three for each level the monster stands above the party's average.
INT32 MonsterKnowledge(const MonsterInfoEntry* pMonster, const MonsterDBRecord* pSpecies);
// The level-class text offset 0..6 of a species level beside the party's
// average level.
INT32 MonsterLevelClass(INT32 iLevel, float flAverageLevel);

void MonsterInfoScrolled(dvScrollBar* pBar, INT32 iTop);
