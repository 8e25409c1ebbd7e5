#pragma once
// Attributes and skills of a character: current values kept in step with
// base values and the modifier totals, which skills a character may use,
// training by use, the announcement of raised skills and the party's best
// value of a skill. Also the small helpers the other character-rule
// modules share (modifier bytes, game texts, screen ids).

#include "game/CharacterRecord.h"
#include "platform/Types.h"

struct PartyFormation;

inline constexpr UINT32 SKILL_CATEGORY_ATTRIBUTE = 4;
inline constexpr UINT32 FIRST_CASTING_SKILL = 24;
inline constexpr UINT32 FIRST_REALM_SKILL = 28;
inline constexpr UINT32 FIRST_ATTRIBUTE_SKILL = 34;
// A base at or above this makes the attribute's skill usable, and stops a
// skill from rising by use.
inline constexpr UINT32 SKILL_MASTERY_BASE = 100;
inline constexpr UINT32 ATTRIBUTE_MIN = 1;
inline constexpr UINT32 ATTRIBUTE_MAX = 125;
inline constexpr UINT32 SKILL_MAX = 125;

// A character acts below this worst condition.
inline constexpr UINT32 WORST_CONDITION_CANNOT_ACT = 13;

inline constexpr INT32 SCREEN_CHARACTER_GENERATION = 3;
inline constexpr INT32 SCREEN_CHARACTER_REVIEW = 6;
inline constexpr INT32 SCREEN_MAIN_GAME = 7;

inline constexpr UINT32 STORY_EVENT_SKILL_RAISED = 20;
inline constexpr UINT32 SKILL_ANNOUNCE_GROUP = 8;
inline constexpr UINT32 SKILL_ANNOUNCE_TEXT_SIZE = 512;
inline constexpr UINT32 ABILITY_NO_MAGIC = 31;

inline constexpr UINT32 TEXT_ATTRIBUTE_NAME = 628;
inline constexpr UINT32 TEXT_SKILL_NAME = 738;
inline constexpr UINT32 TEXT_REALM_NAME = 779;

// Characters 180 and 181 open and close a coloured span of the message box.
inline constexpr char16_t MESSAGE_SPAN_OPEN = 180;
inline constexpr char16_t MESSAGE_SPAN_CLOSE = 181;

struct SkillTableEntry
{
    INT32 iCategory;
    INT32 iImportKind;
    INT32 iAttributeA;
    INT32 iAttributeB;
};
extern const SkillTableEntry gSkillTable[SKILL_COUNT];
extern const INT32 gSkillAvailability[SKILL_COUNT][PROF_COUNT];
extern const INT32 gPrimarySkill[PROF_COUNT];
extern const INT32 gListedSkills[PROF_COUNT][4];
extern const INT32 gCastingGate[PROF_COUNT];

// ---- helpers shared by the character rules
// Signed modifier byte uiIndex of the record's modifier total.
INT32 TotalModifierValue(const PCRecord* pPC, UINT32 uiIndex);
// Game text uiNumber, an empty text when the table lacks it.
const char16_t* GameTextOrEmpty(UINT32 uiNumber);
INT32 CurrentScreenId();
// The slot of a record inside the party block, -1 for any other record (a
// record being created, a recruit's own copy).
INT32 PartyBlockSlot(const PCRecord* pPC);
// The palette code of party colour 0..7 in coloured message spans.
char16_t PartyColourPaletteCode(INT32 iColour);
UINT32 AttributeCurrent(const PCRecord* pPC, UINT32 uiAttribute);
UINT32 SkillCurrent(const PCRecord* pPC, UINT32 uiSkill);
bool SkillUsable(const PCRecord* pPC, UINT32 uiSkill);

// ---- the rules
void RecalcCharAttributes(PCRecord* pPC);
void RecalcCharSkills(PCRecord* pPC);
void RecalcCharAttribute(PCRecord* pPC, UINT32 uiAttribute);
void RecalcCharSkill(PCRecord* pPC, UINT32 uiSkill);
void RecalcSkillAttributeAverages(PCRecord* pPC);
void RecalcCharSkillAccess(PCRecord* pPC);
// pubRealmFlags: six bytes, or null.
bool CharSkillAvailable(const PCRecord* pPC, UINT32 uiSkill, const UINT8* pubRealmFlags);
UINT32 PrimarySkillBonus(const PCRecord* pPC, UINT32 uiSkill);
void TrainCharSkill(PCRecord* pPC, UINT32 uiSkill, UINT32 uiUses, bool fDefer);
// Appends to wzText (capacity uiCapacity characters including the zero);
// *puiLength is the text's length before and after.
void AppendSkillRaisedText(char16_t* wzText, UINT32 uiCapacity, UINT32* puiLength, INT32 iSlot,
                           bool fSeparator, UINT32 uiSkill);
void AnnounceRaisedSkills();
bool SkillAnnouncementDeferred();
// Some slot has a raised skill waiting for AnnounceRaisedSkills.
bool SkillRaisePending();
UINT32 BestPartySkill(UINT32 uiSkill, INT32* piSlot);
void CopyPartyFormation(PartyFormation* pDestination, const PartyFormation* pSource);
