#pragma once
// A fight's test world: two party members and two goblins of the demo data
// set, stepped frame by frame with the injected clock.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "MonsterTestSupport.h"
#include "combat/Combat.h"
#include "combat/CombatActions.h"
#include "combat/CombatSight.h"
#include "combat/Factions.h"
#include "demo/DemoTables.h"
#include "game/Configuration.h"
#include "platform/Clock.h"
#include "world/PartyMovement.h"

namespace combattest
{
constexpr UINT32 FRAME_MS = 50;
constexpr UINT32 SPECIES = 1;

// The demo data set's first species (the goblin) as the database holds it.
inline const DemoMonster& DemoSpecies()
{
    return DemoMonsters().front();
}

class CombatFight : public monsters::MonsterWorld
{
  protected:
    void SetUp() override
    {
        MonsterWorld::SetUp();
        ResetAllCharOrders(); // the members' orders outlive a fight
        m_savedConfig = gConfig;
        gConfig.fCombatPause = 0; // phased: the player starts each round
        gConfig.uiCombatDelay = 1000;
        gConfig.uiCombatStartDelay = 5000;
        gConfig.fDetailedCombatMessages = 0;
        m_pSavedMovement = gpMovement;
        movement.ulFlags = MOVE_ON_FLOOR | MOVE_HALTED;
        gpMovement = &movement;
        gXStatus.fResting = 0;
        gStatus.fSearchMode = 0;
        gStatus.iCurrentLevel = 3;

        AddMember(3, 89);                 // acts at phase 1 whatever the roll
        gStatus.Char[2].iInitiative = 40; // phase 47..50
        gStatus.Char[2].uiHP = gStatus.Char[2].uiHPMax = 20;
        gStatus.Char[2].uiStamina = gStatus.Char[2].uiStaminaMax = 20;
        gStatus.iSelectedCharacter = 2;

        const DemoMonster& demo = DemoSpecies();
        MonsterDBRecord& species = DefineSpecies(SPECIES, demo.ubLevel);
        species.uiFixedXP = demo.uiFixedXP;
        species.ubType = demo.ubType;
        species.ubInitiative = 0; // the demo's: phase 87..90
        pGroup = CreateGroup(SPECIES, 2, Vector3{0, 0, 5000}, false, false, false);
        ASSERT_NE(pGroup, nullptr);
        for (INT32 i = 0; i < 2; ++i)
        {
            MonsterInfoEntry* pMonster = Member(pGroup, i);
            ASSERT_NE(pMonster, nullptr);
            pMonster->fActive = 1;
            pMonster->ubDisposition = DISP_HOSTILE;
            pMonster->PartySight.fSeesParty = 1; // nobody is surprised
            pMonster->fSeenByParty = 1;
            MonsterEntersCombat(pMonster);
            ASSERT_NE(pMonster->pCombat, nullptr);
            foes.push_back(pMonster);
        }
        pGroup->fActive = 1;
        pGroup->ubDisposition = DISP_HOSTILE;
        pGroup->fInCombat = 1;
        // The hostile count of the other half of combat is not built: the
        // test keeps it.
        gXStatus.uiHostileMonsters = 2;
        // The game's kill award reaches the combat state as the composition
        // root routes it.
        fakes.combat.onCombatRecordKill = [](UINT32 uiXP) { CombatRecordKill(uiXP); };
        // The records of the sight lists are the sight rules' to free.
        fakes.combat.onReleaseMonToMonVisibilityList = [](MonsterInfoEntry* p)
        { ReleaseMonToMonVisibilityList(p); };
        InitFactionTables();
    }

    void TearDown() override
    {
        if (gpCombat != nullptr)
            EndCombat(true);
        gXStatus.uiHostileMonsters = 0;
        gpMovement = m_pSavedMovement;
        gConfig = m_savedConfig;
        MonsterWorld::TearDown();
    }

    void AddMember(INT32 iSlot, INT32 iInitiative)
    {
        gStatus.XChar[iSlot].fOccupied = 1;
        PCRecord& pc = gStatus.Char[iSlot];
        pc.uiExpLevel = 2;
        pc.uiHP = pc.uiHPMax = 20;
        pc.uiStamina = pc.uiStaminaMax = 20;
        pc.iInitiative = iInitiative;
    }

    // One frame of the main game screen in combat.
    void Frame()
    {
        clock.Advance(FRAME_MS);
        UpdateCombat();
    }

    // Frames until the round ends (or a limit, to fail instead of hanging).
    UINT32 RunRound()
    {
        UINT32 uiFrames = 0;
        while (gpCombat != nullptr && gpCombat->fRoundInProgress != 0 && uiFrames < 2000)
        {
            Frame();
            ++uiFrames;
        }
        return uiFrames;
    }

    std::vector<std::string> Selections() const
    {
        std::vector<std::string> picks;
        for (const std::string& line : debug.Lines())
        {
            const size_t at = line.find("Phase ");
            if (at != std::string::npos && line.find("selected", at) != std::string::npos)
                picks.push_back(line.substr(at));
        }
        return picks;
    }

    static std::string Pick(UINT32 uiPhase, const char* zWho)
    {
        return "Phase " + std::to_string(uiPhase) + ": " + zWho;
    }

    fixtures::FakeClock clock{100000};
    fixtures::CapturedDebugOutput debug;
    // Combat's own later parts and the neighbours it needs that are not
    // built report themselves; the fight goes on without them.
    fixtures::ExpectNotBuilt laterParts{[](const std::string&) { return true; }};
    monsters::PartyOfOne party;
    PartyMovement movement;
    MonsterGroupEntry* pGroup = nullptr;
    std::vector<MonsterInfoEntry*> foes;

  private:
    ConfigRecord m_savedConfig{};
    PartyMovement* m_pSavedMovement = nullptr;
};
} // namespace combattest
