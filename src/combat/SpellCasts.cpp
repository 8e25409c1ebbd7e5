#include "combat/SpellCasts.h"

#include "combat/Combat.h"
#include "combat/CombatSupport.h"
#include "game/MonsterManager.h"
#include "objects/SpellTable.h"
#include "services/NotBuilt.h"

namespace
{
constexpr UINT32 COND_SILENCED = 8;
constexpr UINT8 TYPE_SPEAKS_SILENCED_A = 4;
constexpr UINT8 TYPE_SPEAKS_SILENCED_B = 5;
constexpr UINT8 TYPE_SPEAKS_SILENCED_C = 13;
} // namespace

bool NoSpellCastPending()
{
    ReportNotBuilt("SpellCasts.NoSpellCastPending");
    return true;
}

bool SpellCastableNow([[maybe_unused]] INT32 iSlot, [[maybe_unused]] INT32 iSpell)
{
    ReportNotBuilt("SpellCasts.SpellCastableNow");
    return false;
}

INT32 StartCharSpell([[maybe_unused]] INT32 iSlot, [[maybe_unused]] INT32 iSpell,
                     [[maybe_unused]] INT32 iPower, UINT32* puiCost)
{
    ReportNotBuilt("SpellCasts.StartCharSpell");
    if (puiCost != nullptr)
        *puiCost = 0;
    return 0;
}

bool StartMonsterSpell([[maybe_unused]] MonsterInfoEntry* pMonster)
{
    ReportNotBuilt("SpellCasts.StartMonsterSpell");
    return false;
}

WideString SpellNameText(INT32 iSpell)
{
    const SpellTableRecord* pRecord = SpellTableEntry(iSpell);
    if (pRecord == nullptr)
        return WideString(u"");
    char16_t wzName[SPELL_NAME_LENGTH + 1] = {};
    for (size_t i = 0; i < SPELL_NAME_LENGTH && pRecord->awcName[i] != 0; ++i)
        wzName[i] = char16_t(pRecord->awcName[i]);
    return WideString(wzName);
}

bool MonsterSilencedForSpell(const MonsterInfoEntry* pMonster, INT32 iSpell)
{
    if (!MonsterHasCondition(pMonster, COND_SILENCED))
        return false;
    const SpellTableRecord* pRecord = SpellTableEntry(iSpell);
    const MonsterDBRecord* pSpecies = MonsterDBFromInfo(pMonster);
    const bool fSpeaks = pSpecies != nullptr && (pSpecies->ubType == TYPE_SPEAKS_SILENCED_A ||
                                                 pSpecies->ubType == TYPE_SPEAKS_SILENCED_B ||
                                                 pSpecies->ubType == TYPE_SPEAKS_SILENCED_C);
    return !(pRecord != nullptr && pRecord->fList3 != 0 && fSpeaks);
}

void ApplySpellEffect([[maybe_unused]] INT32 iSpell, [[maybe_unused]] INT32 iPower,
                      [[maybe_unused]] const Source& source, [[maybe_unused]] Target& target,
                      [[maybe_unused]] std::vector<INT32>& monsters,
                      [[maybe_unused]] std::vector<INT32>& party, [[maybe_unused]] bool fPreview)
{
    ReportNotBuilt("SpellCasts.ApplySpellEffect");
}

SpellCast* FindActiveLureEffect()
{
    ReportNotBuilt("SpellCasts.FindActiveLureEffect");
    return nullptr;
}

void* LureCreature([[maybe_unused]] SpellCast* pLure)
{
    return nullptr;
}
