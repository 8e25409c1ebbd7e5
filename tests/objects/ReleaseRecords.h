#pragma once
// A monster record with its species in the cache, for the tests of what a
// monster's release frames do (kept apart from the cycle objects' headers,
// whose frame constants the game state's headers also name).

#include <cstdint>

namespace releasetest
{
// The record of uiMonsterID and its species with one attack of the given
// mode flags and missile type; a party of one able member in slot 2.
void SetUpRecords(std::uint32_t uiMonsterID, std::int8_t bMissile, std::uint16_t usModes,
                  std::uint8_t ubLevel);
void TearDownRecords();

struct RecordView
{
    std::uint8_t fMissileReleased;
    std::uint8_t fSpellReleased;
    std::uint32_t uiStamina;
    std::int32_t iActionParam;
    std::int32_t aiTarget[3]; // kind, party slot, monster
};
RecordView ViewRecord(std::uint32_t uiMonsterID);
// What the sight passes leave on the record: the species' camouflage and the
// party's view (sighted, line clear, within viewing distance).
void SetSight(std::uint32_t uiMonsterID, std::uint8_t ubCamouflage, std::uint8_t fSighted,
              std::uint8_t fLineClear, std::uint8_t fWithin);
} // namespace releasetest
