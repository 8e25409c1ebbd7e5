#pragma once
// The information pages about an attribute, a skill or a derived statistic:
// a centred title and a scrolling text with the description and, for a
// skill, the attributes that govern it and up to three notes.

#include <array>

#include "platform/Types.h"
#include "ui/dialogs/MonsterInfoDialog.h"

inline constexpr INT32 STAT_INFO_X = 156;
inline constexpr INT32 STAT_INFO_Y = 105;
inline constexpr INT32 STAT_INFO_WIDTH = 330;
inline constexpr INT32 STAT_INFO_HEIGHT = 270;
// The derived statistics that have a title and a description.
inline constexpr UINT32 STATISTIC_COUNT = 5;
inline constexpr UINT32 SKILL_NOTE_COUNT = 3;

class StatInfoDialog : public InfoDialog
{
  public:
    StatInfoDialog(INT32 iTitleText, INT32 iDescriptionText, UINT32 uiStatIndex);
    ~StatInfoDialog() override;

    UINT32 Create() override;
    void Update() override;
    virtual void DrawTitle();
    // Attribute and statistic pages: the description.
    virtual bool FillText();

    ControlRect TextRect() const;
    void AddLine(INT32 iHeading, const WideString& text, UINT32 uiBodyPalette = TEXT_PALETTE_OWN);

    INT32 iTitle = 0;
    INT32 iDescription = 0;
    UINT32 uiIndex = 0;
    std::array<UINT8, SKILL_NOTE_COUNT> afNotes = {};
};

class AttributeInfoDialog : public StatInfoDialog
{
  public:
    explicit AttributeInfoDialog(UINT32 uiAttribute);
};

class SkillInfoDialog : public StatInfoDialog
{
  public:
    SkillInfoDialog(UINT32 uiSkill, bool fNote1, bool fNote2, bool fNote3);
    bool FillText() override;
};

class StatisticInfoDialog : public StatInfoDialog
{
  public:
    explicit StatisticInfoDialog(UINT32 uiStatistic);
};

// The description text of a skill.
INT32 SkillDescriptionText(UINT32 uiSkill);
void StatInfoScrolled(dvScrollBar* pBar, INT32 iTop);
