#pragma once
// The developer tools' answers to the main game screen and the main menu.
// The placement editor and the two full database listings are not built
// yet and still answer as not built.

#include "services/NotBuiltServices.h"

class DevToolsServicesImpl final : public NotBuiltDevToolsServices
{
  public:
    // The editor cannot be opened yet, so it is never active.
    bool IsMipeActive() override;

    bool NotesRecorderActive() override;
    void NotesRecorderStart() override;
    UINT8 NotesRecorderKey(const InputEvent& event) override;
    void NotesRecorderFinish() override;

    void TestDumpDir7DupItems() override;
    void TestDumpMonsterXPAndLevel() override;
    void TestDumpProfessionChangeLevels() override;
    void TestDumpMonsterTypeAndMLS() override;
    void PatchItemDatabase() override;
    void PatchMonsterDatabase() override;
    void PatchMonsterSpells() override;
    void PatchItemSpells() override;
    void TestDumpRetiredSpellItems() override;

    void TestDumpMonstersMet() override;
    void TestExportAllChars() override;
    void TestAfflictParty() override;
    void PrintItemPopulation() override;
};
