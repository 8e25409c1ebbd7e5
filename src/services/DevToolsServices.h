#pragma once
// What the main game screen and the main menu ask of the developer tools:
// the placement editor's switch and key handling, the notes recorder and the
// developer reports, database rewrites and test actions. All of them act only
// in developer mode; their callers check it.

#include "platform/Input.h"
#include "platform/Types.h"

class DevToolsServices
{
  public:
    virtual ~DevToolsServices() = default;

    // ---- the placement editor
    // True while the editor is open.
    virtual bool IsMipeActive() = 0;
    // Opens the editor when closed, closes it when open.
    virtual void MipeToggle() = 0;
    // While the editor is open: true when it took the key event.
    virtual bool MipeHandleKey(const InputEvent& event) = 0;

    // ---- the notes recorder
    // True while record mode holds the keyboard.
    virtual bool NotesRecorderActive() = 0;
    // Switches record mode on and shows the prompt.
    virtual void NotesRecorderStart() = 0;
    // One key event: 1 after Return (the note is finished), 255 after
    // Escape, 0 otherwise.
    virtual UINT8 NotesRecorderKey(const InputEvent& event) = 0;
    // Appends the finished note to the notes file, or deletes the file for
    // the note "DELETE LOG".
    virtual void NotesRecorderFinish() = 0;

    // ---- reports and database rewrites (the main menu's developer keys)
    virtual void TestDumpDir7DupItems() = 0;
    virtual void TestDumpMonsterXPAndLevel() = 0;
    virtual void TestDumpProfessionChangeLevels() = 0;
    virtual void TestDumpMonsterTypeAndMLS() = 0;
    virtual void PrintNewItemDatabase(bool fSort, bool fGroup) = 0;
    virtual void PatchItemDatabase() = 0;
    virtual void PrintNewMonsterDatabase() = 0;
    virtual void PatchMonsterDatabase() = 0;
    virtual void PatchMonsterSpells() = 0;
    virtual void PatchItemSpells() = 0;
    virtual void TestDumpRetiredSpellItems() = 0;

    // ---- test actions of the main game screen's developer keys
    virtual void TestDumpMonstersMet() = 0;
    virtual void TestExportAllChars() = 0;
    virtual void TestAfflictParty() = 0;
    virtual void PrintItemPopulation() = 0;
};
