#pragma once
// The character generation screen (row 3 of the screen table): a new
// character or one more level of a party member, page after page (stats,
// spells, skills and, for a new character, portrait, personality, voice and
// names), all on a working copy that is stored only when the last page is
// finished.

#include "game/CharGeneration.h"
#include "game/CharacterRecord.h"
#include "platform/Types.h"

// The screen's modes (the next-screen record's operation).
inline constexpr INT32 CGS_MODE_NEW = 0;
inline constexpr INT32 CGS_MODE_DEVELOP = 2;
inline constexpr INT32 CGS_MODE_CHAINED = 3;

inline constexpr INT32 CGS_PAGE_STATS = 0;
inline constexpr INT32 CGS_PAGE_SPELLS = 1;
inline constexpr INT32 CGS_PAGE_SKILLS = 2;
inline constexpr INT32 CGS_PAGE_PORTRAIT = 3;
inline constexpr INT32 CGS_PAGE_COUNT = 4;

// Message kinds.
inline constexpr INT32 CGS_DIALOG_NOTICE = 0;
inline constexpr INT32 CGS_DIALOG_QUOTE = 1;
inline constexpr INT32 CGS_DIALOG_CANCEL = 2;
inline constexpr INT32 CGS_DIALOG_SPELLS_LEFT = 3;
inline constexpr INT32 CGS_DIALOG_CLASS_CHANGE = 4;

// Region sets of the screen belong to the run: Init forgets them.
bool CharGenScreenInit();
bool CharGenScreenLoad();
void CharGenScreenHandle();
bool CharGenScreenUnload(bool fFinish);

// The skill rules tell the screen that a skill became usable or unusable.
void CGSEnableSkill(UINT32 uiSkill);
void CGSDisableSkill(UINT32 uiSkill);

// The nine characters a typed name that becomes a file name refuses.
bool IsForbiddenNameCharacter(char16_t c);

// ---- the portrait table
inline constexpr INT32 PORTRAIT_COUNT = 80;
inline constexpr INT32 PORTRAIT_GROUP_COUNT = 12;
// The group a portrait belongs to (0 to 13), -1 outside the table.
INT32 PortraitGroup(INT32 iPortrait);
// 0 as drawn, 1 or 2 mirrored in one of the party screen's columns.
INT32 PortraitFacing(INT32 iPortrait);
// The portraits offered at creation: the first of the group after (or
// before) the portrait's own, and the next (or previous) one in its group.
INT32 NextPortraitGroupStart(INT32 iPortrait, INT32 iStep);
INT32 NextPortraitInGroup(INT32 iPortrait, INT32 iStep);

// ---- what the tests look at while the screen runs
bool CGSIsRunning();
INT32 CGSMode();
INT32 CGSCurrentPage();
PCRecord* CGSWorkingCopy();
ChargenState* CGSCreationState();
// The open dialog's kind, -1 without one.
INT32 CGSDialogKind();
bool CGSNextEnabled();
bool CGSPageEnabled(INT32 iPage);
// The centre of a shown value row's minus or plus button on the current
// page; false when no shown row has that id.
bool CGSRowButtonCentre(INT32 iRowId, bool fPlus, INT32* piX, INT32* piY);
