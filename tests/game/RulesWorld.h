#pragma once
// A world for the stat-modifier, ability, generation and import tests: the
// item world of the item tests (item database, texts, party block) plus the
// recording fakes of the neighbouring subsystems, with a combat fake that
// answers the spell questions of a small model: casting opens at the
// profession's gate, spell n belongs to realm n % 6 and may be learnt by a
// caster when it is listed in allowedSpells.

#include <set>

#include "ItemTestSupport.h"
#include "fixtures/ServiceFakes.h"
#include "game/AttributesSkills.h"
#include "game/CharacterRecord.h"

namespace rulestest
{
inline UINT32 SpellRealmOf(UINT32 uiSpell)
{
    return uiSpell % REALM_COUNT;
}

class RulesWorld : public itemtest::ItemWorld
{
  public:
    RulesWorld()
    {
        for (UINT32 n = 0; n < 800; ++n)
            Item(n, 13, UINT16(n % 100 + 1), u"thing");
        fixtures::RecordingCombatServices& combat = fakes.combat;
        combat.onCastingLevel = [](const PCRecord* pPC, INT32 iProfession)
        {
            INT32 p = iProfession == -1 ? pPC->iProfession : iProfession;
            if (p < 0 || p >= INT32(PROF_COUNT) || gCastingGate[p] == -255)
                return -1;
            return gCastingGate[p] + INT32(pPC->uiProfessionLevel[p]);
        };
        combat.onSpellAllowedForProfession = [this](const PCRecord* pPC, UINT32 uiSpell)
        {
            INT32 p = pPC->iProfession;
            bool fCaster = p >= 0 && p < INT32(PROF_COUNT) && gCastingGate[p] != -255 &&
                           gCastingGate[p] + INT32(pPC->uiProfessionLevel[p]) > 0;
            return fCaster && allowedSpells.count(uiSpell) != 0;
        };
        combat.onLearnSpell = [](PCRecord* pPC, UINT32 uiSpell, bool)
        {
            if (pPC->iSpellStatus[uiSpell] != 1)
                ++pPC->uiRealmSpellCount[SpellRealmOf(uiSpell)];
            pPC->iSpellStatus[uiSpell] = 1;
        };
        combat.onRecountRealmSpells = [](PCRecord* pPC)
        {
            for (UINT32 r = 0; r < REALM_COUNT; ++r)
                pPC->uiRealmSpellCount[r] = 0;
            for (UINT32 s = 1; s < SPELL_COUNT; ++s)
                if (pPC->iSpellStatus[s] == 1 || pPC->iSpellStatus[s] == 2)
                    ++pPC->uiRealmSpellCount[SpellRealmOf(s)];
        };
        combat.onSpellCastableBySkill = [this](UINT32 uiSpell, UINT32 uiSkill) {
            return castableBy.count({uiSpell, uiSkill}) != 0;
        };
    }

    fixtures::ServiceFakes fakes;
    std::set<UINT32> allowedSpells;
    std::set<std::pair<UINT32, UINT32>> castableBy;
};

// Attributes within 1..125, skills within 0..125, pools within their maximums.
inline void ExpectRecordInvariants(const PCRecord& pc)
{
    for (UINT32 a = 0; a < ATTR_COUNT; ++a)
    {
        UINT32 uiBase = pc.Attribute[a].uiBase;
        EXPECT_GE(uiBase, ATTRIBUTE_MIN) << "attribute " << a;
        EXPECT_LE(uiBase, ATTRIBUTE_MAX) << "attribute " << a;
    }
    for (UINT32 s = 0; s < SKILL_COUNT; ++s)
    {
        UINT32 uiBase = pc.Skill[s].uiBase;
        EXPECT_LE(uiBase, SKILL_MAX) << "skill " << s;
    }
    UINT32 uiHP = pc.uiHP, uiHPMax = pc.uiHPMax;
    UINT32 uiStamina = pc.uiStamina, uiStaminaMax = pc.uiStaminaMax;
    EXPECT_LE(uiHP, uiHPMax);
    EXPECT_LE(uiStamina, uiStaminaMax);
}
} // namespace rulestest
