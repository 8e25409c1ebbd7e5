#pragma once
// The level-loading screen (row 4 of the screen table): every operation that
// builds or replaces the world passes through it. It shows the target
// level's loading picture with a caption and a turning progress indicator,
// does the operation in one frame and hands over to the main game screen.
//
// The caller fills gNextScreen: iOperation (below), iLevelId, uiParam1 the
// entry number of a level change (as an INT32), zFileName the saved game to
// load or write. A save's thumbnail block travels beside the record
// (SetPleaseWaitThumbnail), since a pointer does not fit its 4-byte field.

#include "platform/Types.h"

struct SaveGameThumbnail;

enum PleaseWaitOperation : INT32
{
    PLEASE_WAIT_NEW_GAME = 0,
    PLEASE_WAIT_LOAD = 1,
    PLEASE_WAIT_SAVE = 2,
    PLEASE_WAIT_CHANGE_LEVEL = 3,
};

inline constexpr UINT32 PLEASE_WAIT_CAPTION_SIZE = 121;
inline constexpr INT32 PLEASE_WAIT_PROGRESS_FRAMES = 24;
inline constexpr UINT32 PLEASE_WAIT_STEP_MS = 500;
inline constexpr INT32 PLEASE_WAIT_PICTURE_COUNT = 47;

bool PleaseWaitScreenInit();
bool PleaseWaitScreenLoad();
void PleaseWaitScreenHandle();
bool PleaseWaitScreenUnload(bool fFinish);
// Called by the mesh reader and the texture loader while the screen is
// current: keeps sound and music going and steps the progress indicator.
void PleaseWaitScreenProgress();

// The thumbnail the next save stores; the screen owns it from here on and
// frees it (operator delete) after the save.
void SetPleaseWaitThumbnail(SaveGameThumbnail* pThumbnail);
// The saved game the next save replaces under a new name (a rename): it is
// deleted only after the new one was written. "" for none.
void SetPleaseWaitReplacedSave(const char* zOldName);

// The loading picture of a level (image 228 above the table).
INT32 LevelLoadPicture(INT32 iLevel);
// What the screen shows and does, for the tests.
const char16_t* PleaseWaitCaption();
INT32 PleaseWaitProgressFrame();
bool PleaseWaitScreenActive();
// The text the main menu shows after an operation that left no world.
inline constexpr const char16_t* PLEASE_WAIT_LOAD_FAILED_TEXT =
    u"The game could not be loaded. The saved game may be damaged.";
inline constexpr const char16_t* PLEASE_WAIT_LEVEL_FAILED_TEXT = u"The level could not be loaded.";
