// The saved-game lists of the options screen (pages 11 load and 12 save)
// and the name of the current saved game. Loading and saving themselves are
// the level-loading screen's: the list fills gNextScreen and asks for it.
//
// A save under a new name that replaces an existing entry (a rename) leaves
// the old file alone until the new one is written: the level-loading screen
// deletes it after a successful save, so a failed save loses nothing.

#include <algorithm>
#include <cstring>

#include "game/AttributesSkills.h"
#include "game/Gameloop.h"
#include "game/GameplayInit.h"
#include "game/LoadSaveGameBytes.h"
#include "level/Levels.h"
#include "platform/FileManager.h"
#include "platform/Font.h"
#include "platform/Format.h"
#include "platform/VideoHost.h"
#include "platform/VideoSurface.h"
#include "platform/WideString.h"
#include "screens/OptionsScreen.h"
#include "screens/PleaseWaitScreen.h"
#include "ui/Screens.h"
#include "ui/VideoObjectManager.h"

namespace
{
// Kept outside the menu set, so the name survives the screen being closed: the load page uses it
// to preselect the slot of the game last saved or loaded.
char16_t s_wzCurrentSaveName[SAVE_NAME_BUFFER] = u"";

constexpr INT32 SLOT_X = 10;
constexpr INT32 SLOT_FIRST_Y = 18;
constexpr INT32 SLOT_STEP = 73;
constexpr INT32 SLOT_DISABLED_FRAME = 4;
constexpr INT32 DELETE_X = 13;
constexpr INT32 ACTION_X = 245;
constexpr INT32 BUTTON_Y = 432;
constexpr INT32 EDIT_RIGHT_OF = 91;
constexpr INT32 EDIT_BELOW = 50;
// These are screen coordinates, unlike the slot offsets above. 70 is the first slot's top, 18,
// plus the name row, 52, on a page that starts at y 0, so the field lies over the printed name.
// Changing the slot layout means changing this too.
constexpr INT32 NAME_FIELD_X = 363;
constexpr INT32 NAME_FIELD_Y = 70;
constexpr INT32 THUMB_OFFSET = 6;
constexpr INT32 TEXT_X = 94;
constexpr INT32 TEXT_RIGHT = 342;
constexpr INT32 ROW_LEVEL = 9;
constexpr INT32 ROW_GAME_TIME = 22;
constexpr INT32 ROW_DATE = 35;
constexpr INT32 ROW_NAME = 52;
constexpr INT32 TEXT_ROW_HEIGHT = 14;
constexpr UINT32 MS_PER_HOUR = 3600000;
constexpr UINT32 MS_PER_MINUTE = 60000;
constexpr UINT32 MINUTES_PER_HOUR = 60;
constexpr const char16_t* DEFAULT_LEVEL_NAME = u"Default Level";

constexpr UINT32 TEXT_GAME_DAY = 2086;
constexpr UINT32 TEXT_SINGLE_SAVE_MARK = 2087;
constexpr UINT32 TEXT_DELETE_QUESTION = 2088;
constexpr UINT32 TEXT_OVERWRITE_QUESTION = 2089;
constexpr UINT32 TEXT_EMPTY_NAME = 2090;
constexpr UINT32 TEXT_CANNOT_REPLACE = 2094;
constexpr UINT32 TEXT_CANNOT_DELETE = 2095;

INT32 OptionsFont()
{
    return giGameFonts[FONT_OPT_DETAIL];
}

bool GameRunning()
{
    return gStatus.fGameStarted != 0;
}

// Tests for the default level before the range check; a number that is neither that nor a valid
// index gives an empty name, so gLevelNameText is not read out of bounds.
const char16_t* SlotLevelName(INT32 iLevel)
{
    if (iLevel == DEFAULT_TEST_LEVEL)
        return DEFAULT_LEVEL_NAME;
    if (iLevel >= 0 && iLevel < LEVEL_COUNT)
        return GameTextOrEmpty(gLevelNameText[iLevel]);
    return u"";
}

// Saves\<name>.KGM of a typed name; false for a name that cannot be a file.
bool SavePathOf(const char16_t* wzName, char* zPath, UINT32 uiCapacity)
{
    const std::string name = NarrowSaveName(wzName);
    return SaveGamePath(name.c_str(), zPath, uiCapacity);
}

// Compares the narrowed forms without regard to ASCII case, so a name retyped as "CAMP" over
// "Camp" counts as the same file and OnAnswer does not treat it as a rename.
bool SameName(const char16_t* a, const char16_t* b)
{
    const std::string na = NarrowSaveName(a), nb = NarrowSaveName(b);
    // The sizes are compared first because std::equal is given no end for the second string and
    // would read past a shorter one.
    return na.size() == nb.size() &&
           std::equal(na.begin(), na.end(), nb.begin(),
                      [](char x, char y) { return ToLowerAscii(x) == ToLowerAscii(y); });
}

bool DeleteSaveFile(const char16_t* wzName)
{
    char zPath[SAVE_PATH_BUFFER];
    if (!SavePathOf(wzName, zPath, sizeof(zPath)))
        return false;
    FileClearAttributes(zPath);
    return FileDelete(zPath);
}

// Draws the entry's picture, or the stock image when none was captured. The pixels are copied
// straight into the locked frame buffer, so the host has to be told afterwards which rectangle
// changed.
void DrawThumbnail(const SavedGameEntry& entry, INT32 x, INT32 y)
{
    if (entry.Thumbnail.ubCaptured == 0)
    {
        BltVideoObjectEx(FRAME_BUFFER, OPTIONS_IMAGE_NO_THUMBNAIL, 0, 0, x, y, BLT_TRANSPARENT, 0);
        return;
    }
    UINT32 uiPitch = 0;
    UINT8* pPixels = LockVideoSurface(FRAME_BUFFER, &uiPitch);
    if (pPixels == nullptr)
        return;
    for (UINT32 row = 0; row < THUMBNAIL_HEIGHT; ++row)
    {
        const INT32 iY = y + static_cast<INT32>(row);
        if (iY < 0 || iY >= SCREEN_HEIGHT || x < 0 || x + INT32(THUMBNAIL_WIDTH) > SCREEN_WIDTH)
            continue;
        // The pitch is in bytes and may be larger than the visible row, so y is multiplied by it
        // while x counts two bytes a pixel: x 276 starts 552 bytes into the row.
        std::memcpy(pPixels + size_t(iY) * uiPitch + size_t(x) * sizeof(UINT16),
                    reinterpret_cast<const UINT8*>(&entry.Thumbnail) +
                        offsetof(SaveGameThumbnail, usPixels) +
                        size_t(row) * THUMBNAIL_WIDTH * sizeof(UINT16),
                    THUMBNAIL_WIDTH * sizeof(UINT16));
    }
    UnlockVideoSurface(FRAME_BUFFER);
    HostInvalidateScreenRect(x, y, x + INT32(THUMBNAIL_WIDTH), y + INT32(THUMBNAIL_HEIGHT), 0);
}

void PrintRow(INT32 x, INT32 y, const char16_t* wzText, bool fRightAligned)
{
    const INT32 iFont = OptionsFont();
    if (GetFontObject(iFont) == nullptr || wzText == nullptr)
        return;
    SetFont(iFont);
    SetFontDestination(FRAME_BUFFER, x + TEXT_X, y, x + TEXT_RIGHT, y + TEXT_ROW_HEIGHT, false);
    const INT32 iX = fRightAligned ? x + TEXT_RIGHT - StringPixelWidth(wzText, iFont) : x + TEXT_X;
    // The text goes through %s because save names are typed by the player: a percent sign in one
    // must not be read as a format.
    PrintText(iX, y, u"%s", wzText);
    SetFontDestination(FRAME_BUFFER, 0, 0, SCREEN_WIDTH, SCREEN_HEIGHT, false);
}
} // namespace

// ---- the current save name ------------------------------------------------------------

void SetCurrentSaveName(const char16_t* wzName)
{
    const char16_t* p = wzName != nullptr ? wzName : u"";
    size_t i = 0;
    // Stops one short of the buffer to leave room for the terminator, so a longer name is cut off;
    // a null name clears the stored one.
    for (; i + 1 < SAVE_NAME_BUFFER && p[i] != 0; ++i)
        s_wzCurrentSaveName[i] = p[i];
    s_wzCurrentSaveName[i] = 0;
}

const char16_t* GetCurrentSaveName()
{
    return s_wzCurrentSaveName;
}

// ---- a slot ------------------------------------------------------------------------------

SaveSlotButton::SaveSlotButton(SaveListPage* pPage, INT32 iSlotIndex, INT32 y)
    : TextButton(pPage, NO_REGION, SLOT_X, y, 0, 0, OPTIONS_IMAGE_SLOTS, 0,
                 pPage->IsSavePage() ? 0 : 2, pPage->IsSavePage() ? 1 : 3, NO_FRAME, NO_FRAME,
                 SLOT_DISABLED_FRAME),
      m_pPage(pPage), iSlot(iSlotIndex), fSavePage(pPage->IsSavePage())
{
}

void SaveSlotButton::Draw(bool fForced)
{
    if (!fVisible || !(fForced || fDirty))
        return;
    TextButton::Draw(true);
    if (!fEnabled || pEntry == nullptr)
        return;
    const ControlRect screen = ScreenRect();
    DrawThumbnail(*pEntry, screen.x1 + THUMB_OFFSET, screen.y1 + THUMB_OFFSET);
    PrintRow(screen.x1, screen.y1 + ROW_LEVEL, SlotLevelName(pEntry->iLevel), false);
    WCHAR16 wzText[128];
    // The game time is in milliseconds: 45,000,000 gives hour 12, and 750 whole minutes modulo 60
    // gives 30, printed as 12:30.
    FormatWideText(wzText, 128, u"%s %3d, %2d:%2.2d", GameTextOrEmpty(TEXT_GAME_DAY),
                   static_cast<INT32>(pEntry->uiDayNumber),
                   static_cast<INT32>(pEntry->uiTimeOfDay / MS_PER_HOUR),
                   static_cast<INT32>(pEntry->uiTimeOfDay / MS_PER_MINUTE % MINUTES_PER_HOUR));
    PrintRow(screen.x1, screen.y1 + ROW_GAME_TIME, wzText, false);
    FormatWideText(wzText, 128, u"%d-%2.2d-%2.2d %2d:%2.2d", INT32(pEntry->usYear),
                   INT32(pEntry->usMonth), INT32(pEntry->usDay), INT32(pEntry->usHour),
                   INT32(pEntry->usMinute));
    PrintRow(screen.x1, screen.y1 + ROW_DATE, wzText, false);
    if (!fEditing)
        PrintRow(screen.x1, screen.y1 + ROW_NAME, pEntry->wzName, false);
    if (pEntry->fNamedGame != 0)
        PrintRow(screen.x1, screen.y1 + ROW_LEVEL, GameTextOrEmpty(TEXT_SINGLE_SAVE_MARK), true);
}

void SaveSlotButton::OnLeftUp(bool fRedrawPanel)
{
    // Read before the base class handles the release, which may change the selection, so a click
    // on a slot not yet chosen does not open its name.
    const bool fChosen = IsSelected();
    if (fSavePage && fEnabled && fVisible && !fEditing && fChosen &&
        EventXInControl(*this) > EDIT_RIGHT_OF && EventYInControl(*this) > EDIT_BELOW)
        m_pPage->OpenNameField(iSlot);
    TextButton::OnLeftUp(fRedrawPanel);
}

void SaveSlotButton::OnDoubleClick(bool fRedrawPanel)
{
    TextButton::OnDoubleClick(fRedrawPanel);
    if (fEnabled && fVisible && IsSelected() && !fEditing)
        m_pPage->SlotDoubleClicked();
}

// ---- the page ------------------------------------------------------------------------------

SaveListPage::SaveListPage(OptionsMenuSet* pMenuSet, INT32 iPageType)
    : OptionsListPage(pMenuSet, iPageType)
{
}

// Turns a slot into an index in m_lsSaves. Entry 0 is the current game, which the save page shows
// as its first slot and the load page skips: slot 2 of sub-page 0 is entry 2 when saving and entry
// 3 when loading. The result can lie past the end of the list, so callers check it.
INT32 SaveListPage::EntryIndex(INT32 iSlot) const
{
    if (iSlot < 0)
        return -1;
    return OPTIONS_SLOTS_PER_PAGE * iSubPage + iSlot + (IsSavePage() ? 0 : 1);
}

// Creates the slots and buttons, then fills the first sub-page to show. The save page gets no
// delete button, so code shared by both pages has to check before using pDelete.
void SaveListPage::Build()
{
    for (INT32 k = 0; k < OPTIONS_SLOTS_PER_PAGE; ++k)
    {
        apSlots[static_cast<size_t>(k)] = new SaveSlotButton(this, k, SLOT_FIRST_Y + SLOT_STEP * k);
        group.ButtonGroupAdd(apSlots[static_cast<size_t>(k)]);
    }
    group.pListener = this;
    if (IsSavePage())
        pAction = new TextButton(this, NO_REGION, ACTION_X, BUTTON_Y, 0, 0,
                                 OPTIONS_IMAGE_SAVE_BUTTONS, 0, 0, 2, 1, NO_FRAME, NO_FRAME);
    else
    {
        pDelete = new TextButton(this, NO_REGION, DELETE_X, BUTTON_Y, 0, 0,
                                 OPTIONS_IMAGE_SAVE_BUTTONS, 0, 6, 8, 7, NO_FRAME, NO_FRAME);
        pAction = new TextButton(this, NO_REGION, ACTION_X, BUTTON_Y, 0, 0,
                                 OPTIONS_IMAGE_SAVE_BUTTONS, 0, 3, 5, 4, NO_FRAME, NO_FRAME);
        pDelete->pListener = this;
    }
    pAction->pListener = this;
    UpdateActionButtons();
    INT32 iStartSubPage = 0, iStartSlot = 0;
    const std::vector<SavedGameEntry*>& saves = m_pMenuSet->m_lsSaves;
    if (!IsSavePage() && GetCurrentSaveName()[0] != 0)
    {
        for (size_t i = 1; i < saves.size(); ++i)
            if (WideLength(saves[i]->wzName) == WideLength(GetCurrentSaveName()) &&
                std::equal(saves[i]->wzName, saves[i]->wzName + WideLength(saves[i]->wzName),
                           GetCurrentSaveName()))
            {
                iStartSubPage = static_cast<INT32>(i - 1) / OPTIONS_SLOTS_PER_PAGE;
                iStartSlot = static_cast<INT32>(i - 1) % OPTIONS_SLOTS_PER_PAGE;
            }
    }
    // ShowSubPage selects slot 0 itself, so the wanted slot must be selected after it.
    ShowSubPage(iStartSubPage);
    group.ButtonGroupSelect(iStartSlot);
}

// Loading and deleting need a saved file, and entry 0 is not one, hence at least two entries.
void SaveListPage::UpdateActionButtons()
{
    if (IsSavePage())
        return;
    const bool fAny = m_pMenuSet->m_lsSaves.size() >= 2;
    pDelete->SetEnabled(fAny);
    pAction->SetEnabled(fAny);
}

// Called after whatever may leave the new-save slot selected: showing the page, turning a
// sub-page, changing the selection or answering a dialog. The NameFieldOpen test keeps a repeated
// call from restarting a field being typed in.
void SaveListPage::OpenNameFieldOnNewSave()
{
    if (IsSavePage() && fVisible && !m_pMenuSet->NameFieldOpen() && NewSaveChosen())
        OpenNameField(0);
}

void SaveListPage::Show(bool fShow)
{
    OptionsListPage::Show(fShow);
    if (fShow)
        OpenNameFieldOnNewSave();
}

void SaveListPage::ShowSubPage(INT32 iNewSubPage)
{
    // Closed before the slots are refilled, because NameEntryEnded still works on the slot that
    // was edited. The typed text is dropped.
    if (m_pMenuSet->pNameFieldOwner == this)
        m_pMenuSet->CloseNameField(false);
    iSubPage = iNewSubPage;
    const std::vector<SavedGameEntry*>& saves = m_pMenuSet->m_lsSaves;
    for (INT32 k = 0; k < OPTIONS_SLOTS_PER_PAGE; ++k)
    {
        SaveSlotButton* pSlot = apSlots[static_cast<size_t>(k)];
        const INT32 iIndex = EntryIndex(k);
        // Slots past the end of the list are disabled with a null entry, which Draw and
        // OpenNameField check for. The sub-page number is not clamped here; the navigator does
        // that before calling.
        const bool fHasEntry = iIndex < static_cast<INT32>(saves.size());
        pSlot->pEntry = fHasEntry ? saves[static_cast<size_t>(iIndex)] : nullptr;
        pSlot->SetEnabled(fHasEntry);
    }
    Redraw();
    group.ButtonGroupSelect(0);
    OpenNameFieldOnNewSave();
}

void SaveListPage::OpenNameField(INT32 iSlot)
{
    SaveSlotButton* pSlot = iSlot >= 0 && iSlot < OPTIONS_SLOTS_PER_PAGE
                                ? apSlots[static_cast<size_t>(iSlot)]
                                : nullptr;
    if (pSlot == nullptr || pSlot->pEntry == nullptr)
        return;
    m_pMenuSet->OpenNameField(this, NAME_FIELD_X, NAME_FIELD_Y + SLOT_STEP * iSlot,
                              pSlot->pEntry->wzName);
    // Must follow the menu set's call: that closes a field still open, and NameEntryEnded then
    // clears the editing flag and sets iEditedRow to -1.
    iEditedRow = iSlot;
    pSlot->fEditing = true;
    pSlot->ControlRedraw(false);
}

void SaveListPage::SlotDoubleClicked()
{
    OnControl(pAction);
}

// Receives the typed name from CloseNameField once the field is gone. A confirmed name is put into
// the entry before the player is asked anything; OnAnswer puts the old one back if a rename is
// declined.
void SaveListPage::NameEntryEnded(bool fConfirmed, const WCHAR16* wzText)
{
    // Uses the remembered row, not the selection: when the player clicks another slot,
    // OnButtonGroup closes the field after the selection has moved.
    if (iEditedRow >= 0 && iEditedRow < OPTIONS_SLOTS_PER_PAGE)
        apSlots[static_cast<size_t>(iEditedRow)]->fEditing = false;
    iEditedRow = -1;
    const INT32 iChosen = group.Selected();
    SaveSlotButton* pSlot = iChosen >= 0 ? apSlots[static_cast<size_t>(iChosen)] : nullptr;
    if (pSlot != nullptr)
        pSlot->ControlRedraw(false);
    if (!fConfirmed || pSlot == nullptr || pSlot->pEntry == nullptr)
        return;
    SavedGameEntry* pEntry = pSlot->pEntry;
    WideCopy(wzPreviousName, SAVE_NAME_BUFFER, pEntry->wzName);
    WideCopy(pEntry->wzName, SAVE_NAME_BUFFER, wzText);
    if (pEntry->wzName[0] == 0)
    {
        WideCopy(pEntry->wzName, SAVE_NAME_BUFFER, wzPreviousName);
        m_pMenuSet->OpenMessageDialog(this, false, TEXT_EMPTY_NAME, OPTIONS_KIND_EMPTY_NAME);
        return;
    }
    // An existing entry asks for confirmation even when the name was not changed, since saving
    // replaces its file. A new save asks only if a file of the typed name is already there.
    if (!NewSaveChosen())
    {
        m_pMenuSet->OpenMessageDialog(this, true, TEXT_OVERWRITE_QUESTION, OPTIONS_KIND_RENAME);
        return;
    }
    if (SavedGameExists(NarrowSaveName(pEntry->wzName).c_str()))
        m_pMenuSet->OpenMessageDialog(this, true, TEXT_OVERWRITE_QUESTION, OPTIONS_KIND_OVERWRITE);
    else
        SaveChosen();
}

void SaveListPage::OnControl(ControlBase* pControl)
{
    if (pControl == pDelete && pDelete != nullptr)
    {
        m_pMenuSet->OpenMessageDialog(this, true, TEXT_DELETE_QUESTION, OPTIONS_KIND_DELETE);
        return;
    }
    if (pControl != pAction || pAction == nullptr)
        return;
    if (!IsSavePage())
    {
        LoadChosen();
        return;
    }
    // With the name field open, saving goes through NameEntryEnded, which saves or asks by itself;
    // carrying on here would do it a second time.
    if (m_pMenuSet->pNameFieldOwner == this)
    {
        m_pMenuSet->CloseNameField(true);
        return;
    }
    if (!NewSaveChosen())
        m_pMenuSet->OpenMessageDialog(this, true, TEXT_OVERWRITE_QUESTION, OPTIONS_KIND_OVERWRITE);
    else
        SaveChosen();
}

void SaveListPage::OnButtonGroup(ButtonGroup*, INT32)
{
    if (m_pMenuSet->pNameFieldOwner == this)
        m_pMenuSet->CloseNameField(false);
    OpenNameFieldOnNewSave();
}

// Carries out the answered question; 1 is yes. Renaming "Alpha" to "Beta" puts "Alpha" in
// wzRenameFrom. If Beta exists, a second question follows with wzRenameFrom still set, so a yes
// passes "Alpha" on for removal and a no gives the entry its name back.
void SaveListPage::OnAnswer(UINT8 ubAnswer, INT32 iKind)
{
    const INT32 iChosen = group.Selected();
    SaveSlotButton* pSlot = iChosen >= 0 ? apSlots[static_cast<size_t>(iChosen)] : nullptr;
    SavedGameEntry* pEntry = pSlot != nullptr ? pSlot->pEntry : nullptr;
    const bool fYes = ubAnswer == 1;
    if (fYes && iKind == OPTIONS_KIND_DELETE)
        DeleteChosen();
    else if (fYes && iKind == OPTIONS_KIND_RENAME && pEntry != nullptr)
    {
        // The old save goes only once the new one is written; a save of the
        // new name that exists already is asked about first.
        const bool fRenamed = !SameName(pEntry->wzName, wzPreviousName);
        if (fRenamed)
            WideCopy(wzRenameFrom, SAVE_NAME_BUFFER, wzPreviousName);
        if (fRenamed && SavedGameExists(NarrowSaveName(pEntry->wzName).c_str()))
            m_pMenuSet->OpenMessageDialog(this, true, TEXT_OVERWRITE_QUESTION,
                                          OPTIONS_KIND_OVERWRITE);
        else
            SaveChosen();
    }
    else if (fYes && iKind == OPTIONS_KIND_OVERWRITE)
        SaveChosen();
    else if (!fYes && (iKind == OPTIONS_KIND_RENAME ||
                       (iKind == OPTIONS_KIND_OVERWRITE && wzRenameFrom[0] != 0)))
    {
        if (pEntry != nullptr)
            WideCopy(pEntry->wzName, SAVE_NAME_BUFFER,
                     wzRenameFrom[0] != 0 ? wzRenameFrom : wzPreviousName);
        wzRenameFrom[0] = 0;
        if (pSlot != nullptr)
            pSlot->ControlRedraw(false);
    }
    OpenNameFieldOnNewSave();
}

// Checks the chosen name and hands the job to the level-loading screen through gNextScreen;
// nothing is written here. Each refusal clears wzRenameFrom, so a later save does not remove a
// file on account of an abandoned rename.
void SaveListPage::SaveChosen()
{
    const INT32 iIndex = ChosenIndex();
    std::vector<SavedGameEntry*>& saves = m_pMenuSet->m_lsSaves;
    if (iIndex < 0 || iIndex >= static_cast<INT32>(saves.size()))
        return;
    const SavedGameEntry* pEntry = saves[static_cast<size_t>(iIndex)];
    const std::string name = NarrowSaveName(pEntry->wzName);
    char zPath[SAVE_PATH_BUFFER];
    // A name no file can have (a device name, a trailing dot) or one the
    // running game keeps for itself is refused like an empty one.
    if (pEntry->wzName[0] == 0 || !SavePathOf(pEntry->wzName, zPath, sizeof(zPath)) ||
        IsReservedSaveName(name.c_str()))
    {
        wzRenameFrom[0] = 0;
        m_pMenuSet->OpenMessageDialog(this, false, TEXT_EMPTY_NAME, OPTIONS_KIND_NOTICE);
        return;
    }
    // A file of that name is replaced whole by the save (written beside it
    // and renamed over it), so nothing is deleted before. A file that is
    // there but cannot be written over is reported now.
    if (FileExistsOnDisk(zPath) && !FileClearAttributes(zPath))
    {
        wzRenameFrom[0] = 0;
        m_pMenuSet->OpenMessageDialog(this, false, TEXT_CANNOT_REPLACE, OPTIONS_KIND_NOTICE);
        return;
    }
    SetCurrentSaveName(pEntry->wzName);
    FlagScreenExit();
    gNextScreen.iOperation = PLEASE_WAIT_SAVE;
    FormatText(gNextScreen.zFileName, sizeof(gNextScreen.zFileName), "%s", name.c_str());
    // Entry 0 holds the picture of the current game, whichever slot is overwritten. It is copied
    // because ~OptionsMenuSet frees the list when this screen is unloaded.
    SetPleaseWaitThumbnail(new SaveGameThumbnail(saves[0]->Thumbnail));
    // The narrowed string is a temporary, so its characters last only until this statement ends.
    // wzRenameFrom is cleared after it has been read here.
    SetPleaseWaitReplacedSave(wzRenameFrom[0] != 0 ? NarrowSaveName(wzRenameFrom).c_str() : "");
    wzRenameFrom[0] = 0;
    SetPendingScreen(LEVEL_LOADING_SCREEN);
}

void SaveListPage::LoadChosen()
{
    const INT32 iIndex = ChosenIndex();
    const std::vector<SavedGameEntry*>& saves = m_pMenuSet->m_lsSaves;
    if (iIndex < 1 || iIndex >= static_cast<INT32>(saves.size()))
        return;
    const SavedGameEntry* pEntry = saves[static_cast<size_t>(iIndex)];
    SetCurrentSaveName(pEntry->wzName);
    if (GameRunning())
        ClearItemCursor();
    FlagScreenExit();
    gNextScreen.iOperation = PLEASE_WAIT_LOAD;
    gNextScreen.iLevelId = pEntry->iLevel;
    FormatText(gNextScreen.zFileName, sizeof(gNextScreen.zFileName), "%s",
               NarrowSaveName(pEntry->wzName).c_str());
    SetPendingScreen(LEVEL_LOADING_SCREEN);
}

void SaveListPage::DeleteChosen()
{
    const INT32 iIndex = ChosenIndex();
    std::vector<SavedGameEntry*>& saves = m_pMenuSet->m_lsSaves;
    if (IsSavePage() || iIndex < 1 || iIndex >= static_cast<INT32>(saves.size()))
        return;
    // The file goes first: if that fails, the entry stays in the list and still matches the disk.
    if (!DeleteSaveFile(saves[static_cast<size_t>(iIndex)]->wzName))
    {
        m_pMenuSet->OpenMessageDialog(this, false, TEXT_CANNOT_DELETE, OPTIONS_KIND_NOTICE);
        return;
    }
    const bool fWasLast = iIndex == static_cast<INT32>(saves.size()) - 1;
    // The slots still point at the freed entry until ShowSubPage below gives them new ones, so
    // nothing may draw in between.
    delete saves[static_cast<size_t>(iIndex)];
    saves.erase(saves.begin() + iIndex);
    // The same slot stays chosen and now holds the entry that followed. If the last entry went,
    // the slot before it is taken, or from slot 0 the last slot of the previous sub-page; with no
    // files left, none.
    INT32 iSlot = group.Selected();
    if (saves.size() == 1)
        iSlot = -1;
    else if (fWasLast && iSlot == 0)
    {
        iSubPage = std::max(0, iSubPage - 1);
        iSlot = OPTIONS_SLOTS_PER_PAGE - 1;
    }
    else if (fWasLast)
        --iSlot;
    UpdateActionButtons();
    // The count must be renewed before the navigator's Refresh reads it. ShowSubPage resets the
    // selection to slot 0, so the slot worked out above is selected after it.
    m_pMenuSet->RecountSubPages();
    m_pMenuSet->RefreshTabs();
    ShowSubPage(iSubPage);
    group.ButtonGroupSelect(iSlot);
    m_pMenuSet->pNavigator->Refresh();
}
