/*
 * Opens the developers' modal lists for monster scripts, music, levels, trigger variables, spell
 * tests and numbered save slots. Most are made by DevChooser, filled with rows that carry a
 * number, and handed to ShowDevChooser. When a list closes, its callback reads the row through
 * ChosenRow and acts on it; a cancelled list changes nothing. The monster for a script is
 * remembered between opening and closing, and the spell test choices stay until changed or reset.
 */
#include "mainscreen/MGSDeveloperChoosers.h"

#include <cstring>
#include <new>
#include <string>

#include "game/AttributesSkills.h"
#include "game/GameplayInit.h"
#include "game/LoadSaveGame.h"
#include "game/MonsterGroup.h"
#include "game/MonsterManager.h"
#include "level/Levels.h"
#include "level/Music.h"
#include "level/TriggerVariables.h"
#include "mainscreen/MGSActions.h"
#include "mainscreen/MGSDialogs.h"
#include "mainscreen/MGSTextBox.h"
#include "objects/MonsterScript.h"
#include "objects/SpellTable.h"
#include "platform/Format.h"
#include "platform/WideString.h"
#include "ui/Screens.h"
#include "ui/dialogs/DialogInterface.h"
#include "ui/dialogs/ListBox.h"

namespace
{
constexpr UINT32 kDevChooserPalette = 7;
constexpr const char* kDevChooserBackground = "Data\\Dialogs\\DialogBackground.dvg";
// The script chooser's place; the other lists of this kind share it.
constexpr INT32 kDevChooserX = 200;
constexpr INT32 kDevChooserY = 75;
constexpr INT32 kDevChooserW = 240;
constexpr INT32 kDevChooserH = 280;
constexpr INT32 kDevSongChooserX = 150;
constexpr INT32 kDevSongChooserW = 340;
constexpr const char* kDevScriptPattern = "Data\\Monsters\\Scripts\\*.MSF";
constexpr const char* kDevPlaylistPattern = "Data\\Music\\*.MPL";
constexpr const char* kDevTrackPattern = "Data\\Music\\*.MP3";
// The rows that name no file: "None" of the scripts, "Stop" of the songs.
constexpr INT32 kDevNoFileValue = -1;
// Room for "Slot ", ten digits and the end: 5 + 10 + 1 = 16, enough for any positive slot number.
constexpr size_t kDevSaveNameSize = 16;
// The quick save's own failure text.
constexpr UINT32 kDevSaveFailedText = 1782;
// The order matters: rows are numbered upwards from DEV_SPELL_TEST_FLASH, so a new type has to
// stand at the place of its constant.
constexpr const char16_t* kDevSpellTestTypes[] = {u"Flash", u"Explosion", u"Target", u"Cone"};

// Set when the script list opens and read when it closes, because the close callback receives only
// the dialog.
UINT32 s_uiScriptMonster = 0;
INT32 s_iSpellTestType = DEV_SPELL_TEST_FLASH;
INT32 s_iSpellTestSpell = 0;

// Creates an empty list at the common height and size with its close callback. Returns null when
// memory runs out, and callers then give up silently.
dvListBox* DevChooser(const char16_t* wzTitle, INT32 x, INT32 w, DialogCloseCallback pfnClosed)
{
    auto* pList = new (std::nothrow) dvListBox;
    if (pList == nullptr)
        return nullptr;
    pList->SetTitle(wzTitle);
    pList->SetPosition(x, kDevChooserY);
    pList->SetSize(w, kDevChooserH);
    pList->SetBackground(kDevChooserBackground, 0);
    DialogSetCloseCallback(pList, pfnClosed);
    return pList;
}

// Call it after the rows are added, since it selects the first one before the list becomes the
// modal dialog.
void ShowDevChooser(dvListBox* pList)
{
    if (pList == nullptr)
        return;
    pList->SetSelection(0);
    MGSSetModalDialog(pList);
}

// The chosen row, or null when the list was cancelled.
const char16_t* ChosenRow(CDialog* pDialog, INT32* piValue)
{
    // Only a dvListBox with a selection inside its row count passes. The value is written on
    // success alone, so callers must test the returned text before using it.
    auto* pList = dynamic_cast<dvListBox*>(pDialog);
    if (pList == nullptr || pList->GetSelection() < 0 || pList->GetSelection() >= pList->GetCount())
        return nullptr;
    *piValue = pList->GetItemValue(pList->GetSelection());
    return pList->GetItemText(pList->GetSelection());
}

// Keeps the low seven bits of each character, so names are expected to be plain ASCII. Letters
// such as U+00E9 would turn into 0x69, an "i".
std::string NarrowRow(const char16_t* wzRow)
{
    std::string text;
    for (; *wzRow != 0; ++wzRow)
        text.push_back(static_cast<char>(*wzRow & 0x7F));
    return text;
}

// ---- the behaviour script of a group
// The leader that takes the script: the group's own, or the leader of the
// group it follows.
MonsterInfoEntry* ScriptLeader(UINT32 uiMonsterID)
{
    MonsterInfoEntry* pMonster = MonsterInfoFromID(__LINE__, __FILE__, uiMonsterID, false);
    if (pMonster == nullptr)
        return nullptr;
    MonsterGroupEntry* pGroup = GroupFromID(pMonster->uiGroupID);
    if (pGroup == nullptr)
        return nullptr;
    // Follows one step only, not a chain of groups. If the followed group cannot be found, the
    // monster's own group is used.
    if (pGroup->uiFollowedGroupID != 0)
        if (MonsterGroupEntry* pLead = GroupFromID(pGroup->uiFollowedGroupID))
            pGroup = pLead;
    return MonsterInfoFromID(__LINE__, __FILE__, pGroup->uiLeaderID, false);
}

void ScriptChosen(CDialog* pDialog)
{
    INT32 iValue = 0;
    const char16_t* wzRow = ChosenRow(pDialog, &iValue);
    if (wzRow == nullptr)
        return;
    // The leader is looked up when the list closes, as the monster or its group may have changed
    // since it opened. Without a leader or its 3D object nothing is set.
    MonsterInfoEntry* pLeader = ScriptLeader(s_uiScriptMonster);
    if (pLeader == nullptr || pLeader->p3D == nullptr)
        return;
    if (iValue == kDevNoFileValue)
        MonsterClearScript(pLeader->p3D);
    else
        MonsterSetScript(pLeader->p3D, NarrowRow(wzRow).c_str(), false);
}

// The value separates the "Stop" row from the files; for a file, the row text itself is the name
// to play.
void SongChosen(CDialog* pDialog)
{
    INT32 iValue = 0;
    const char16_t* wzRow = ChosenRow(pDialog, &iValue);
    if (wzRow == nullptr)
        return;
    if (iValue == kDevNoFileValue)
        StopMusic(false);
    else
        PlayMusic(NarrowRow(wzRow).c_str(), 0, 1);
}

// The level dialog is made elsewhere, yet ChosenRow reads it too, so it must be a dvListBox whose
// row values are level numbers.
void LevelChosen(CDialog* pDialog)
{
    INT32 iLevel = 0;
    if (ChosenRow(pDialog, &iLevel) != nullptr)
        MGSRequestLevelChange(iLevel, 0, false);
}

void SpellTestTypeChosen(CDialog* pDialog)
{
    INT32 iValue = 0;
    if (ChosenRow(pDialog, &iValue) != nullptr)
        s_iSpellTestType = iValue;
}

void SpellTestSpellChosen(CDialog* pDialog)
{
    INT32 iValue = 0;
    if (ChosenRow(pDialog, &iValue) != nullptr)
        s_iSpellTestSpell = iValue;
}

bool DevSlotExists(INT32 iSlot)
{
    char zName[kDevSaveNameSize] = {};
    MGSDevSlotSaveName(iSlot, zName, sizeof(zName));
    return SavedGameExists(zName);
}

void LoadSlotChosen(CDialog* pDialog)
{
    INT32 iSlot = 0;
    if (ChosenRow(pDialog, &iSlot) == nullptr)
        return;
    char zName[kDevSaveNameSize] = {};
    MGSDevSlotSaveName(iSlot, zName, sizeof(zName));
    MGSLoadSavedGame(zName);
}

// Writes the game under the slot's name and reports either result in the text box. The name is
// built from the row's value, so the star shown on used slots never gets into it.
void SaveSlotChosen(CDialog* pDialog)
{
    INT32 iSlot = 0;
    if (ChosenRow(pDialog, &iSlot) == nullptr)
        return;
    char zName[kDevSaveNameSize] = {};
    MGSDevSlotSaveName(iSlot, zName, sizeof(zName));
    if (!SaveGame(zName))
    {
        MGSTextBoxAddMessage(kDevChooserPalette, GameTextOrEmpty(kDevSaveFailedText), -1, -1,
                             false);
        return;
    }
    const WideString text = FormatToWideString(u"Game saved into slot %d.", iSlot);
    MGSTextBoxAddMessage(kDevChooserPalette, text.c_str(), -1, -1, false);
}
} // namespace

void MGSDevChooseMonsterScript(UINT32 uiMonsterID)
{
    dvListBox* pList = DevChooser(u"Select Script:", kDevChooserX, kDevChooserW, ScriptChosen);
    if (pList == nullptr)
        return;
    s_uiScriptMonster = uiMonsterID;
    pList->AddItem(u"None", kDevNoFileValue);
    // Scripts are gathered twice with the same pattern, as loose files and from the libraries.
    pList->AddFiles(kDevScriptPattern, true);
    pList->AddLibraryFiles(kDevScriptPattern, true);
    ShowDevChooser(pList);
}

void MGSDevChooseSong()
{
    dvListBox* pList = DevChooser(u"Select Song:", kDevSongChooserX, kDevSongChooserW, SongChosen);
    if (pList == nullptr)
        return;
    pList->AddItem(u"Stop", kDevNoFileValue);
    // Playlists come before single tracks, each taken from loose files and then from the
    // libraries.
    pList->AddFiles(kDevPlaylistPattern, true);
    pList->AddLibraryFiles(kDevPlaylistPattern, true);
    pList->AddFiles(kDevTrackPattern, true);
    pList->AddLibraryFiles(kDevTrackPattern, true);
    ShowDevChooser(pList);
}

// This dialog brings its own rows and layout, so it skips DevChooser and ShowDevChooser and only
// gets its close callback here.
void MGSDevChooseLevel()
{
    RestoreCursor();
    auto* pList = static_cast<CDialog*>(CreateLevelSelectDialog());
    if (pList == nullptr)
        return;
    DialogSetCloseCallback(pList, LevelChosen);
    MGSSetModalDialog(pList);
}

// Needs no close callback, because nothing is read from this list afterwards.
void MGSDevShowTriggerVariables()
{
    if (auto* pList = static_cast<CDialog*>(CreateTriggerVariableListDialog()))
        MGSSetModalDialog(pList);
}

void MGSDevChooseSpellTestType()
{
    dvListBox* pList =
        DevChooser(u"Select Animation Type:", kDevChooserX, kDevChooserW, SpellTestTypeChosen);
    if (pList == nullptr)
        return;
    INT32 iType = DEV_SPELL_TEST_FLASH;
    for (const char16_t* wzType : kDevSpellTestTypes)
        pList->AddItem(wzType, iType++);
    ShowDevChooser(pList);
}

void MGSDevChooseSpellTestSpell()
{
    dvListBox* pList =
        DevChooser(u"Select Spell:", kDevChooserX, kDevChooserW, SpellTestSpellChosen);
    if (pList == nullptr)
        return;
    // The row value is the spell's index in the table, which is what MGSDevSpellTestSpell returns.
    // Without a loaded table the list stays empty.
    for (UINT32 i = 0; s_pSpellTable != nullptr && i < s_uiSpellCount; ++i)
    {
        const SpellTableRecord& spell = s_pSpellTable[i];
        std::u16string name;
        // The name is copied up to its end or the full field length, since a name filling the
        // field need not have a closing zero.
        for (UINT32 c = 0; c < SPELL_NAME_LENGTH && spell.awcName[c] != 0; ++c)
            name.push_back(spell.awcName[c]);
        pList->AddItem(name.c_str(), static_cast<INT32>(i));
    }
    ShowDevChooser(pList);
}

void MGSDevChooseLoadSlot()
{
    INT32 iSaves = 0;
    // Counts the saves first, so that a message appears in place of an empty list.
    for (INT32 iSlot = 1; iSlot <= DEV_GAME_SLOTS; ++iSlot)
        iSaves += DevSlotExists(iSlot) ? 1 : 0;
    if (iSaves == 0)
    {
        MGSTextBoxAddMessage(kDevChooserPalette, u"No saved games available.", -1, -1, false);
        return;
    }
    dvListBox* pList = DevChooser(u"Select Game Slot:", kDevChooserX, kDevChooserW, LoadSlotChosen);
    if (pList == nullptr)
        return;
    for (INT32 iSlot = 1; iSlot <= DEV_GAME_SLOTS; ++iSlot)
        if (DevSlotExists(iSlot))
            pList->AddItem(FormatToWideString(u"Slot %d", iSlot).c_str(), iSlot);
    ShowDevChooser(pList);
}

// Lists all slots, used or not, and puts a star after those that already hold a game. The load
// list offers only the used ones.
void MGSDevChooseSaveSlot()
{
    dvListBox* pList = DevChooser(u"Select Game Slot:", kDevChooserX, kDevChooserW, SaveSlotChosen);
    if (pList == nullptr)
        return;
    for (INT32 iSlot = 1; iSlot <= DEV_GAME_SLOTS; ++iSlot)
        pList->AddItem(
            FormatToWideString(DevSlotExists(iSlot) ? u"Slot %d*" : u"Slot %d", iSlot).c_str(),
            iSlot);
    ShowDevChooser(pList);
}

INT32 MGSDevSpellTestType()
{
    return s_iSpellTestType;
}

INT32 MGSDevSpellTestSpell()
{
    return s_iSpellTestSpell;
}

// The one place where slot names are made, so that testing, loading and saving agree. Slot 3 gives
// "Slot 3".
void MGSDevSlotSaveName(INT32 iSlot, char* zName, UINT32 uiCapacity)
{
    FormatText(zName, uiCapacity, "Slot %d", iSlot);
}

// Puts the remembered monster and both spell test choices back to their starting values; a list
// that is open is not closed.
void MGSResetDeveloperChoosers()
{
    s_uiScriptMonster = 0;
    s_iSpellTestType = DEV_SPELL_TEST_FLASH;
    s_iSpellTestSpell = 0;
}
