#include "devtools/DevToolsServicesImpl.h"

#include "devtools/DeveloperReports.h"
#include "devtools/Mipe.h"
#include "devtools/NotesRecorder.h"

bool DevToolsServicesImpl::IsMipeActive()
{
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

bool DevToolsServicesImpl::NotesRecorderActive()
{
    return NoteRecorderActive();
}

void DevToolsServicesImpl::NotesRecorderStart()
{
    NoteRecorderStart();
}

UINT8 DevToolsServicesImpl::NotesRecorderKey(const InputEvent& event)
{
    return NoteRecorderKey(event, NoteRecorderPrompt);
}

void DevToolsServicesImpl::NotesRecorderFinish()
{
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
    TestListItemPopulation();
}
