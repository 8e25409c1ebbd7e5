#pragma once
// A small NPC database the tests define, installed as gpNPCDB with a fresh
// NPC table while alive (both are taken down afterwards).

#include <vector>

#include "game/GameplayDatabase.h"
#include "game/GameplayInit.h"
#include "game/NPCManager.h"

namespace gametest
{
class NPCDatabase
{
  public:
    // uiCount NPCs, none transient, merchant or recruitable until changed.
    explicit NPCDatabase(UINT32 uiCount) : m_records(uiCount)
    {
        for (UINT32 i = 0; i < uiCount; ++i)
            m_records[i].iNPCID = INT32(i);
        Install();
    }
    // Installs the records again (after a fixture cleared the game state).
    void Install()
    {
        gpNPCDB = m_records.data();
        gXStatus.uiNPCsInDatabase = UINT32(m_records.size());
    }
    ~NPCDatabase()
    {
        DestroyNPCTable();
        gpNPCDB = nullptr;
        gXStatus.uiNPCsInDatabase = 0;
    }
    NPCDatabase(const NPCDatabase&) = delete;
    NPCDatabase& operator=(const NPCDatabase&) = delete;

    NPCDBEntry& operator[](UINT32 uiNPC) { return m_records[uiNPC]; }
    // A node for every NPC that is not transient.
    void Reset()
    {
        Install();
        ResetNPCTable();
    }

  private:
    std::vector<NPCDBEntry> m_records;
};
} // namespace gametest
