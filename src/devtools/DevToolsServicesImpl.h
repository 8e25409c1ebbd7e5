/*
 * Declares the concrete class behind the DevToolsServices interface. It adds no data members and
 * no methods of its own, so a new developer tool needs a method in the interface, an override here
 * and a forwarding body in the source file.
 */
#pragma once
// The developer tools' answers to the main game screen and the main menu.

#include "services/DevToolsServices.h"

// The class is final, and each method is marked override, so a signature that drifts away from the
// interface stops the build instead of quietly adding an unrelated method.
class DevToolsServicesImpl final : public DevToolsServices
{
  public:
    bool IsMipeActive() override;
    void MipeToggle() override;
    bool MipeHandleKey(const InputEvent& event) override;
    bool MipeMouseEvent(UINT16 usType, INT32 x, INT32 y) override;
    void MipeMouseOver() override;
    bool MipeAllowsWorldInput() override;
    bool MipeFullKeyHandling() override;
    bool MipeGeneratorNearCamera() override;
    bool MipeAnimationLine(WideString* pLine) override;

    bool NotesRecorderActive() override;
    void NotesRecorderStart() override;
    UINT8 NotesRecorderKey(const InputEvent& event) override;
    void NotesRecorderFinish() override;

    void TestDumpDir7DupItems() override;
    void TestDumpMonsterXPAndLevel() override;
    void TestDumpProfessionChangeLevels() override;
    void TestDumpMonsterTypeAndMLS() override;
    void PrintNewItemDatabase(bool fSort, bool fGroup) override;
    void PatchItemDatabase() override;
    void PrintNewMonsterDatabase() override;
    void PatchMonsterDatabase() override;
    void PatchMonsterSpells() override;
    void PatchItemSpells() override;
    void TestDumpRetiredSpellItems() override;

    void TestDumpMonstersMet() override;
    void TestExportAllChars() override;
    void TestAfflictParty() override;
    void PrintItemPopulation() override;
    void TestFireMissileAtMonster(INT32 iMissile, INT32 iMonsterID) override;
    void TestFireMissileAtCharacter(INT32 iMissile, INT32 iMonsterID) override;
    void UpdateMonsterSizes() override;
};
