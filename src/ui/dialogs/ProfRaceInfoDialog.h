#pragma once
// The information pages of character generation about a profession or a
// race: its icon and name, the seven attributes with the profession's
// minimums or the race's base values, and a scrolling text with its
// description and, for a profession, its abilities, special skill, skills
// and starting items, for a race its abilities.

#include <array>

#include "game/CharacterRecord.h"
#include "platform/Types.h"
#include "ui/dialogs/MonsterInfoDialog.h"

inline constexpr INT32 PROF_RACE_INFO_X = 133;
inline constexpr INT32 PROF_RACE_INFO_Y = 105;
inline constexpr INT32 PROF_RACE_INFO_WIDTH = 375;
inline constexpr INT32 PROF_RACE_INFO_HEIGHT = 270;
inline constexpr const char* PROF_RACE_BACKGROUND_FILE = "Data\\Dialogs\\popup_race_profession.dvg";
inline constexpr INT32 IMAGE_PROFESSION_ICONS = 267;
inline constexpr INT32 IMAGE_RACE_ICONS = 268;

class ProfRaceInfoDialog : public InfoDialog
{
  public:
    ProfRaceInfoDialog();
    ~ProfRaceInfoDialog() override;

    UINT32 Create() override;
    void Update() override;
    // The member's text; the base has none.
    virtual bool FillText() { return true; }

    ControlRect TextRect() const;
    // One line of the page: a heading joined to its text.
    void AddLine(INT32 iHeading, const WideString& text);
    void AddBlank();

    INT32 iIconImage = -1;
    INT32 iIconFrame = 0;
    INT32 iTitle = 0;
    INT32 iSubtitle = 0;
    INT32 iDescription = 0;
    std::array<INT32, ATTR_COUNT> aiAttributes = {-1, -1, -1, -1, -1, -1, -1};
    UINT32 uiIndex = 0;

  private:
    void DrawPage();
};

class ProfessionInfoDialog : public ProfRaceInfoDialog
{
  public:
    explicit ProfessionInfoDialog(UINT32 uiProfession);
    bool FillText() override;
};

class RaceInfoDialog : public ProfRaceInfoDialog
{
  public:
    explicit RaceInfoDialog(UINT32 uiRace);
    bool FillText() override;
};

void ProfRaceInfoScrolled(dvScrollBar* pBar, INT32 iTop);
// A name of the item database, "" for a number it lacks.
WideString ItemDatabaseName(INT32 iItemNo);
