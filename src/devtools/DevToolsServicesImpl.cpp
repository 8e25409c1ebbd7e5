/*
 * Forwards the calls of the DevToolsServices interface to the free functions of the developer
 * tools. The class holds no state here: arguments and results pass straight through, and what a
 * tool remembers lives behind its free function. Callers need only the interface and not the
 * headers of the single tools.
 */
#include "devtools/DevToolsServicesImpl.h"

#include "devtools/DeveloperReports.h"
#include "devtools/Mipe.h"
#include "devtools/MonsterSizeReport.h"
#include "devtools/NotesRecorder.h"

bool DevToolsServicesImpl::IsMipeActive()
{
    // The leading :: is required wherever the free function shares the method's name. Without it
    // the name would find the member itself, and the call would recurse without end.
    return ::IsMipeActive();
}

void DevToolsServicesImpl::MipeToggle()
{
    ::MipeToggle();
}

bool DevToolsServicesImpl::MipeHandleKey(const InputEvent& event)
{
    return ::MipeHandleKey(event);
}

bool DevToolsServicesImpl::MipeMouseEvent(UINT16 usType, INT32 x, INT32 y)
{
    return ::MipeMouseEvent(usType, x, y);
}

void DevToolsServicesImpl::MipeMouseOver()
{
    ::MipeMouseOver();
}

bool DevToolsServicesImpl::MipeAllowsWorldInput()
{
    return ::MipeAllowsWorldInput();
}

bool DevToolsServicesImpl::MipeFullKeyHandling()
{
    return ::MipeFullKeyHandling();
}

bool DevToolsServicesImpl::MipeGeneratorNearCamera()
{
    return ::MipeGeneratorNearCamera();
}

bool DevToolsServicesImpl::MipeAnimationLine(WideString* pLine)
{
    return ::MipeAnimationLine(pLine);
}

bool DevToolsServicesImpl::NotesRecorderActive()
{
    // The free functions of the recorder are spelled NoteRecorder, without the s of the method
    // names, so they are found without a leading ::.
    return NoteRecorderActive();
}

void DevToolsServicesImpl::NotesRecorderStart()
{
    NoteRecorderStart();
}

UINT8 DevToolsServicesImpl::NotesRecorderKey(const InputEvent& event)
{
    // The interface passes just the event. The recorder's second argument, NoteRecorderPrompt, is
    // supplied here, so callers need not know about it.
    return NoteRecorderKey(event, NoteRecorderPrompt);
}

void DevToolsServicesImpl::NotesRecorderFinish()
{
    // The name differs from the method's: finishing the recorder means calling FinishNote.
    FinishNote();
}

void DevToolsServicesImpl::TestDumpDir7DupItems()
{
    ::TestDumpDir7DupItems();
}

void DevToolsServicesImpl::TestDumpMonsterXPAndLevel()
{
    ::TestDumpMonsterXPAndLevel();
}

void DevToolsServicesImpl::TestDumpProfessionChangeLevels()
{
    ::TestDumpProfessionChangeLevels();
}

void DevToolsServicesImpl::TestDumpMonsterTypeAndMLS()
{
    ::TestDumpMonsterTypeAndMLS();
}

void DevToolsServicesImpl::PrintNewItemDatabase(bool fSort, bool fGroup)
{
    ::PrintNewItemDatabase(fSort, fGroup);
}

void DevToolsServicesImpl::PrintNewMonsterDatabase()
{
    ::PrintNewMonsterDatabase();
}

void DevToolsServicesImpl::PatchItemDatabase()
{
    ::PatchItemDatabase();
}

void DevToolsServicesImpl::PatchMonsterDatabase()
{
    ::PatchMonsterDatabase();
}

void DevToolsServicesImpl::PatchMonsterSpells()
{
    ::PatchMonsterSpells();
}

void DevToolsServicesImpl::PatchItemSpells()
{
    ::PatchItemSpells();
}

void DevToolsServicesImpl::TestDumpRetiredSpellItems()
{
    ::TestDumpRetiredSpellItems();
}

void DevToolsServicesImpl::TestDumpMonstersMet()
{
    ::TestDumpMonstersMet();
}

void DevToolsServicesImpl::TestExportAllChars()
{
    ::TestExportAllChars();
}

void DevToolsServicesImpl::TestAfflictParty()
{
    ::TestAfflictParty();
}

void DevToolsServicesImpl::PrintItemPopulation()
{
    // This goes to the listing in the game's message box, not to a report file as the other Print
    // methods' names might suggest.
    TestListItemPopulation();
}

void DevToolsServicesImpl::TestFireMissileAtMonster(INT32 iMissile, INT32 iMonsterID)
{
    ::TestFireMissileAtMonster(iMissile, iMonsterID);
}

void DevToolsServicesImpl::TestFireMissileAtCharacter(INT32 iMissile, INT32 iMonsterID)
{
    ::TestFireMissileAtCharacter(iMissile, iMonsterID);
}

void DevToolsServicesImpl::UpdateMonsterSizes()
{
    ::UpdateMonsterSizes();
}
