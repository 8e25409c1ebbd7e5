#pragma once
// The rules of character generation and level-up: point pools, profession
// minimums and attribute debt, spending limits, default and automatic
// choices, spell choices, starting items and the appearance defaults. The
// character generation screen drives them on a working record and a
// ChargenState.

#include "game/CharacterRecord.h"
#include "platform/Types.h"

inline constexpr UINT32 STARTING_ITEM_ROWS = 16;
inline constexpr UINT32 STARTING_ITEMS_PER_ROW = 6;
inline constexpr UINT32 STARTING_ITEM_ROW_RACE_5 = 15;
inline constexpr UINT32 PREFERRED_ATTRIBUTE_COUNT = 3;
inline constexpr UINT32 APPEARANCE_ROWS = 17;
inline constexpr UINT32 GENDER_COUNT = 2;
inline constexpr UINT32 CASTING_SKILL_COUNT = 4;
inline constexpr UINT32 TEXT_PROFESSION_NAME = 676;
inline constexpr INT32 PROFESSION_WOMEN_ONLY = 2;
inline constexpr INT32 PROFESSION_ANY_SPELL_PICKS = 12;
inline constexpr INT32 RACE_OWN_STARTING_ITEMS = 5;

// The shared tables (attributes 0..6).
extern const INT32 gRaceBaseAttributes[PC_RACE_COUNT][ATTR_COUNT];
extern const INT32 gProfessionMinimums[PROF_COUNT][ATTR_COUNT]; // 0: none
// The three attributes automatic assignment fills first (also the import's
// key attributes).
extern const INT32 gPreferredAttributes[PROF_COUNT][PREFERRED_ATTRIBUTE_COUNT];
extern const INT32 gStartingItems[STARTING_ITEM_ROWS][STARTING_ITEMS_PER_ROW]; // -1: none

struct AppearanceDefault
{
    INT32 iPersonality;
    INT32 iVoiceCode; // 1 or 2
};
extern const AppearanceDefault gAppearanceDefaults[APPEARANCE_ROWS][GENDER_COUNT];
extern const INT32 gDefaultPortraits[GENDER_COUNT][RACE_COUNT][PROF_COUNT];

// What one creation or level-up has spent (memory only).
struct ChargenState
{
    INT32 iAttrPointsLeft;
    INT32 iAttrPoints;
    INT32 iAttrSpent[ATTR_COUNT];
    INT32 iAttrMaxSpend;
    INT32 iAttrCap[ATTR_COUNT];
    UINT8 fAttrDone;
    INT32 iAttrForced[ATTR_COUNT];
    INT32 iSkillPointsLeft;
    INT32 iSkillPoints;
    INT32 iSkillSpent[SKILL_COUNT];
    INT32 iSkillMaxSpend;
    INT32 iSkillCap[SKILL_COUNT];
    UINT8 fSkillsDone;
    INT32 iSkillFree[SKILL_COUNT];
    INT32 iSpellPicksLeft;
    INT32 iSpellPicks;
    INT32 iSpellPicksExtra;
    UINT8 fSpellsDone;
    // The developer steps and whether the gender was forced to female; they
    // outlive the clearing of the rest at the start of a creation or level-up
    // only to be cleared themselves there.
    INT32 iAttrStep;
    INT32 iSkillStep;
    INT32 iSpellStep;
    UINT8 fForcedFemale;
};

// ---- creation and level-up
void ChargenResetCharacter(PCRecord* pPC, ChargenState* pState);
void ChargenSetClass(PCRecord* pPC, ChargenState* pState, INT32 iProfession);
void ChargenSetRace(PCRecord* pPC, ChargenState* pState, INT32 iRace);
void ChargenSetGender(PCRecord* pPC, ChargenState* pState, INT32 iGender);
void ChargenRecompute(PCRecord* pPC, ChargenState* pState);
void ChargenClassAvailability(const PCRecord* pPC, const ChargenState* pState,
                              UINT8 pfAvailable[PROF_COUNT]);
void ChargenApplyProfessionMinimums(PCRecord* pPC, ChargenState* pState);
void ChargenPayAttributeDebt(PCRecord* pPC, ChargenState* pState);
INT32 AttributePointsForLevel(UINT32 uiLevel);
void ChargenAttributeLimits(PCRecord* pPC, ChargenState* pState);
void ChargenClampAttributeSpend(PCRecord* pPC, ChargenState* pState);
void ChargenAdjustAttribute(PCRecord* pPC, ChargenState* pState, UINT32 uiAttribute,
                            INT32 iModifier);
void ChargenResetAttributes(PCRecord* pPC, ChargenState* pState);
void ChargenSkillLimits(PCRecord* pPC, ChargenState* pState);
void ChargenClampSkillSpend(PCRecord* pPC, ChargenState* pState);
void ChargenAdjustSkill(PCRecord* pPC, ChargenState* pState, UINT32 uiSkill, INT32 iModifier);
void ChargenResetSkills(PCRecord* pPC, ChargenState* pState);
void ChargenEnableSkill(PCRecord* pPC, ChargenState* pState, UINT32 uiSkill);
void ChargenDisableSkill(PCRecord* pPC, ChargenState* pState, UINT32 uiSkill);
UINT32 ChargenDefaultSkills(PCRecord* pPC, ChargenState* pState);
void ChargenRandomize(PCRecord* pPC, ChargenState* pState);
void ChargenAutoAttributes(PCRecord* pPC, ChargenState* pState);
void ChargenAutoSkills(PCRecord* pPC, ChargenState* pState);
void ChargenStepAttributePoints(PCRecord* pPC, ChargenState* pState, bool fUp);
void ChargenStepSkillPoints(PCRecord* pPC, ChargenState* pState, bool fUp);
void ChargenStepSpellPicks(PCRecord* pPC, ChargenState* pState, bool fUp);
void ChargenStartLevelUp(PCRecord* pPC, ChargenState* pState);
void ChargenCommit(PCRecord* pPC, ChargenState* pState, bool fGiveItems);

// ---- spell choices
INT32 ChargenSpellPickCount(PCRecord* pPC, ChargenState* pState);
INT32 ChargenOfferSpells(PCRecord* pPC, ChargenState* pState);
void ChargenChooseSpell(PCRecord* pPC, ChargenState* pState, UINT32 uiSpell);
void ChargenUnchooseSpell(PCRecord* pPC, ChargenState* pState, UINT32 uiSpell);
void ChargenResetSpellChoices(PCRecord* pPC, ChargenState* pState);
void ChargenAutoSpells(PCRecord* pPC, ChargenState* pState);
INT32 ChargenSpellPointPreview(PCRecord* pPC, ChargenState* pState);
UINT32 ChargenSpellPicksLost(const PCRecord* pBefore, const PCRecord* pAfter);
void ConfirmSpellChoices(PCRecord* pPC, ChargenState* pState);

// ---- starting items and appearance
// The starting item row of a character, and its extra item (-1 none).
UINT32 StartingItemRow(const PCRecord* pPC);
INT32 ExtraStartingItem(const PCRecord* pPC);
void ChargenGiveStartingItems(PCRecord* pPC);
UINT32 StartingItemsValue(PCRecord* pPC);
bool CanAffordStartingItems(PCRecord* pPC);
void ChargenResetAppearance(PCRecord* pPC);
void SetProfessionDefaults(PCRecord* pPC);
void LookupRaceProfessionValue(PCRecord* pPC);
