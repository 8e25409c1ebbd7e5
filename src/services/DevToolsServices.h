#pragma once
// What the main game screen and the main menu ask of the developer tools:
// the placement editor's switch and key handling, the notes recorder and the
// developer reports, database rewrites and test actions. All of them act only
// in developer mode; their callers check it.

#include "platform/Input.h"
#include "platform/Types.h"
#include "platform/WideString.h"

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
    // A mouse event of the 3D view (a button, or the move of every frame,
    // MOUSE_POS) at a position: true when the editor took it.
    virtual bool MipeMouseEvent(UINT16 usType, INT32 x, INT32 y) = 0;
    // The 3D view's mouse move while the editor is open.
    virtual void MipeMouseOver() = 0;
    // False while the arrow keys belong to the editor's page: the main game
    // screen then skips its movement keys and the party camera update.
    virtual bool MipeAllowsWorldInput() = 0;
    // While true the main game screen keeps all its held keys although the
    // editor is open.
    virtual bool MipeFullKeyHandling() = 0;
    // True when some monster generator's marker is near the party camera.
    virtual bool MipeGeneratorNearCamera() = 0;
    // The animation line of the edited monster while the edit-monster page
    // has been opened; false when there is none to print.
    virtual bool MipeAnimationLine(WideString* pLine) = 0;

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
    // Missile n fired from the selected character at the monster, or from
    // the monster at the selected character.
    virtual void TestFireMissileAtMonster(INT32 iMissile, INT32 iMonsterID) = 0;
    virtual void TestFireMissileAtCharacter(INT32 iMissile, INT32 iMonsterID) = 0;
    // Measures the memory each species' monster group takes with the full
    // animation sets off and on, writes MonsterList.TXT and stores both
    // figures in the saved monster database.
    virtual void UpdateMonsterSizes() = 0;
};
