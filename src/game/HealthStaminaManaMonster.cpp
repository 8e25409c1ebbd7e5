// The pools of monsters: damage with its shield, messages, killer and death,
// the reaction to being hit, healing, fatigue and its recovery, and the
// stamina cost of a monster's combat action.

#include <cmath>
#include <cstring>

#include "game/AttributesSkills.h"
#include "game/ConditionsEnchantments.h"
#include "game/GameplayInit.h"
#include "game/HealthStaminaMana.h"
#include "game/MonsterManager.h"
#include "platform/Clock.h"
#include "platform/DebugOutput.h"
#include "platform/Format.h"
#include "services/CombatServices.h"
#include "services/MainScreenServices.h"
#include "services/ObjectServices.h"
#include "services/RenderServices.h"
#include "services/ServiceRegistry.h"

namespace
{
constexpr UINT32 PALETTE_BY_CHARACTER = 8;
constexpr UINT32 PALETTE_MONSTERS = 9;
constexpr UINT32 TEXT_SHIELD_POISON = 402;
constexpr UINT32 TEXT_SHIELD = 403;
constexpr UINT32 TEXT_SHIELD_GONE = 404;
constexpr UINT32 TEXT_DAMAGE_ALT = 596;
constexpr UINT32 TEXT_MONSTER_DAMAGE = 598;
constexpr UINT32 TEXT_DAMAGE_ALT2 = 616;
constexpr UINT32 TEXT_HEALED_FULL = 601;
constexpr UINT32 TEXT_HEALED = 603;
constexpr UINT32 TEXT_RESTED_FULL = 605;
constexpr UINT32 TEXT_RESTED = 607;
// Index into ubAttribute of the value that decides how readily a blow rouses a sleeping monster.
constexpr UINT32 WAKE_ATTRIBUTE = 4;
// Lasting exhaustion ends only above this value, so 10 is the first stamina that lifts it.
constexpr UINT32 STAMINA_TO_WAKE = 9;
constexpr INT32 MOVE_MODE_FREE = 0;
constexpr INT32 DISPOSITION_FRIENDLY = 2;
constexpr INT32 ACTION_ATTACK = 0;
constexpr INT32 ACTION_PARAM_HEAVY = 3;

void MonsterLine(UINT32 uiPalette, const WideString& text)
{
    GetMainScreenServices().MGSTextBoxAddMessage(uiPalette, text.c_str(), -1, -1, false);
}

WideString NameOf(const MonsterInfoEntry* pMonster)
{
    return MonsterName(pMonster, nullptr, false);
}

// A null source is ruled out first, so the combat queries never receive one. Both the killer
// record and the release of a turned monster depend on this answer.
bool DirectSource(const UINT8* pSource)
{
    CombatServices& combat = GetCombatServices();
    return pSource != nullptr &&
           (combat.SourceIsCharacter(pSource, false) || combat.SourceIsMonster(pSource, false)) &&
           !combat.SourceIsIndirect(pSource);
}

// The level is derived from stamina, so this must run after every change to uiStamina or the
// stored level goes stale.
void RecomputeFatigue(MonsterInfoEntry* pMonster)
{
    pMonster->uiFatigueLevel = FatigueLevelFor(pMonster->uiStamina, pMonster->uiStaminaMax);
}
} // namespace

void AttackReport::AddMonsterKill(const char16_t* wzName)
{
    KillEntry entry{};
    entry.iKind = INT32(KILL_ENTRY_MONSTER);
    entry.iSlot = -1;
    // The capacity is passed in characters, not bytes: 92 bytes of two-byte characters give 46.
    WideCopy(entry.wzName, sizeof(entry.wzName) / sizeof(entry.wzName[0]), wzName);
    kills.push_back(entry);
}

// Rolls the dice separately for each monster in range. The list may shrink while it is walked, so
// its length is read again on each pass and the index steps back when entry i is no longer the
// same monster: if entry 2 is removed, its successor moves to 2 and is visited next.
void WoundMonstersInRadius(const Vector3& centre, float flRadius, const Dice* pDice,
                           const UINT8* pSource, AttackReport* pResult)
{
    PList* pList = gXStatus.plsMonsterList;
    for (INT32 i = 0; pList != nullptr && i < PLLength(pList); ++i)
    {
        auto* pMonster = PLGetAs<MonsterInfoEntry>(pList, i);
        Vector3 position{};
        if (pMonster == nullptr || !pMonster->fActive || pMonster->p3D == nullptr ||
            !GetObjectServices().Monster3DGetPosition(pMonster->p3D, &position))
            continue;
        float dx = position.x - centre.x, dy = position.y - centre.y, dz = position.z - centre.z;
        // The distance includes height, and a monster exactly on the radius is still hit.
        if (std::sqrt(dx * dx + dy * dy + dz * dz) > flRadius)
            continue;
        // A negative roll has to become 0 before the cast, since -1 as UINT32 would be 4294967295
        // damage.
        INT32 iRoll = RollDice(pDice);
        WoundMonster(pMonster, iRoll > 0 ? UINT32(iRoll) : 0, pSource, false, true, false, pResult,
                     false);
        // A kill may have taken the monster out of the list.
        if (PLGet(pList, i) != pMonster)
            --i;
    }
}

// Returns the damage left after the shield, or 0 when nothing got through. The value is not capped
// at the remaining hit points: 30 damage to a monster with 10 returns 30.
UINT32 WoundMonster(MonsterInfoEntry* pMonster, UINT32 uiDamage, const UINT8* pSource, bool fPoison,
                    bool fMessage, bool fAltMessage, AttackReport* pResult, bool fAltMessage2)
{
    // A monster at 0 hit points is already dead; stopping here keeps it from being counted or
    // killed twice.
    if (pMonster == nullptr || pMonster->uiHP == 0)
        return 0;
    EnchantmentRecord& shield = pMonster->Enchantment[ENCH_DAMAGE_SHIELD];
    const char16_t* wzShieldText = GameTextOrEmpty(fPoison ? TEXT_SHIELD_POISON : TEXT_SHIELD);
    if (shield.uiDuration != 0)
    {
        // A pool equal to the damage still absorbs all of it. Such a blow counts as a hit but adds
        // no damage, and it leaves killer, stamina and sleep untouched.
        if (shield.usPool >= uiDamage)
        {
            MonsterLine(PALETTE_MONSTERS,
                        NameOf(pMonster) + u" " + FormatToWideString(wzShieldText, uiDamage));
            shield.usPool = UINT16(shield.usPool - uiDamage);
            if (pResult != nullptr)
                ++pResult->uiHits;
            return 0;
        }
        // The pool is copied first because shield refers to the very record that is cleared below.
        // With a pool of 10 and 25 damage, 15 carries on to the hit points.
        UINT32 uiPool = shield.usPool;
        MonsterLine(PALETTE_MONSTERS,
                    NameOf(pMonster) + u" " + FormatToWideString(wzShieldText, uiPool));
        ClearMonsterEnchantment(pMonster->uiMonsterID, ENCH_DAMAGE_SHIELD);
        MonsterLine(PALETTE_MONSTERS,
                    NameOf(pMonster) + u" " + WideString(GameTextOrEmpty(TEXT_SHIELD_GONE)));
        uiDamage -= uiPool;
    }
    // Only what passed the shield is added to the damage total, yet a blow of zero still counts as
    // a hit.
    if (pResult != nullptr)
    {
        pResult->uiDamage += uiDamage;
        ++pResult->uiHits;
    }
    // Without this return a harmless blow would reach the survivor branch and could wake a
    // sleeping monster.
    if (uiDamage == 0)
        return 0;
    CombatServices& combat = GetCombatServices();
    bool fByCharacter = pSource != nullptr && combat.SourceIsCharacter(pSource, false);
    // This condition governs only the camera and the message; the damage below is applied either
    // way.
    if (gXStatus.fCombatMode || pMonster->Awareness.ubState != AWARE_NONE)
    {
        GetRenderServices().TurnCameraToMonster(pMonster);
        if (fMessage)
        {
            UINT32 uiPalette = fByCharacter ? PALETTE_BY_CHARACTER : PALETTE_MONSTERS;
            WideString text;
            // fAltMessage2 takes precedence when both flags are set. The fAltMessage text is given
            // the damage but no monster name.
            if (fAltMessage2)
                text = FormatToWideString(
                    u"%s %s", NameOf(pMonster).c_str(),
                    FormatToWideString(GameTextOrEmpty(TEXT_DAMAGE_ALT2), uiDamage).c_str());
            else if (fAltMessage)
                text = FormatToWideString(GameTextOrEmpty(TEXT_DAMAGE_ALT), uiDamage);
            else
                text = FormatToWideString(GameTextOrEmpty(TEXT_MONSTER_DAMAGE),
                                          NameOf(pMonster).c_str(), uiDamage,
                                          fPoison ? u"POISON " : u"");
            MonsterLine(uiPalette, text);
        }
    }
    // Poison and indirect sources leave Killer as it was, so the last direct attacker stays on
    // record. The copy is made before the hit points change, so a fatal blow is already recorded
    // when dying starts.
    if (!fPoison && DirectSource(pSource))
    {
        std::memcpy(pMonster->Killer, pSource, SOURCE_RECORD_SIZE);
        if (pMonster->fInCombat && fByCharacter)
            combat.AddCharDamageOnMonster(pMonster, combat.SourceCharacter(pSource), uiDamage);
    }
    // The strict comparison keeps the unsigned subtraction from wrapping; damage equal to the
    // remaining hit points kills.
    if (uiDamage < pMonster->uiHP)
    {
        pMonster->uiHP -= uiDamage;
        DEBUG_MSG(FormatString("WoundMonster: ID %d, Dmg %d, HPs now %d",
                               INT32(pMonster->uiMonsterID), INT32(uiDamage),
                               INT32(pMonster->uiHP)));
        // A survivor also loses two thirds of the damage as stamina, rounded down: 10 damage costs
        // 6, and 1 damage costs nothing.
        FatigueMonster(pMonster, 2 * uiDamage / 3, pResult);
        MonsterHitReaction(pMonster, pSource, fPoison);
    }
    else
    {
        // Zero hit points is the mark of death that wounding, healing, fatigue and stamina
        // recovery all test, so it is set before dying starts.
        pMonster->uiHP = 0;
        DEBUG_MSG(FormatString("WoundMonster: ID %d, Dmg %d, KILLED!", INT32(pMonster->uiMonsterID),
                               INT32(uiDamage)));
        if (pResult != nullptr)
            pResult->AddMonsterKill(NameOf(pMonster).c_str());
        // The flag is true only when there is no report to carry the kill.
        MonsterStartsDying(pMonster, pResult == nullptr);
    }
    GetMainScreenServices().MGSRefreshMonsterDisplay(pMonster);
    ShowMonsterWounds(pMonster);
    if (pMonster->p3D != nullptr)
        GetObjectServices().MonsterShowDamageNumber(pMonster->p3D, uiDamage);
    return uiDamage;
}

// WoundMonster calls this only for survivors, after the hit points and stamina have been reduced.
void MonsterHitReaction(MonsterInfoEntry* pMonster, const UINT8* pSource, bool fPoison)
{
    if (pMonster->p3D != nullptr &&
        GetObjectServices().MonsterCycleInterruptable(pMonster->p3D, CYCLE_GET_HIT))
        StartMonsterCycle(pMonster, CYCLE_GET_HIT, BEHAVIOUR_ONCE);
    // The threshold is half the attribute plus 50, so an attribute of 60 compares the roll with
    // 80. Poison never disturbs sleep.
    if (pMonster->uiCondition[COND_ASLEEP] != 0 && !fPoison &&
        Random(100) < UINT32(pMonster->ubAttribute[WAKE_ATTRIBUTE]) / 2 + 50)
        ReduceMonsterCondition(pMonster->uiMonsterID, COND_ASLEEP, 1);
    // Any wound that gets this far releases a held monster, poison included.
    if (pMonster->iMoveMode == MOVE_MODE_HELD)
        SetMonsterMoveMode(pMonster, MOVE_MODE_FREE);
    // From here on only the turned condition is handled, and only a direct, non-poison blow can
    // affect it.
    if (fPoison || !DirectSource(pSource) || pMonster->uiCondition[COND_TURNED] == 0)
        return;
    CombatServices& combat = GetCombatServices();
    INT32 iDisposition = 0;
    if (combat.SourceIsCharacter(pSource, false))
        iDisposition = combat.MonsterVsCharDisposition(pMonster, combat.SourceCharacter(pSource));
    else
    {
        // DirectSource has already established a character or a monster, so this one is a monster.
        // If its id finds no entry, the disposition stays 0 and the condition is kept.
        MonsterInfoEntry* pAttacker =
            MonsterInfoFromID(__LINE__, __FILE__, combat.SourceMonsterID(pSource), false);
        if (pAttacker != nullptr)
            iDisposition = combat.MonsterVsMonsterDisposition(pMonster, pAttacker);
    }
    if (iDisposition == DISPOSITION_FRIENDLY)
        ReduceMonsterCondition(pMonster->uiMonsterID, COND_TURNED, 1);
}

void HealMonster(MonsterInfoEntry* pMonster, UINT32 uiAmount, bool fMessage)
{
    // The dead are not revived here, and the check against the maximum keeps the subtraction below
    // from wrapping.
    if (pMonster->uiHP == 0 || pMonster->uiHP >= pMonster->uiHPMax || uiAmount == 0)
        return;
    UINT32 uiRoom = pMonster->uiHPMax - pMonster->uiHP;
    // Healing stops at the maximum: at 18 of 20, an amount of 5 adds 2.
    pMonster->uiHP += uiAmount < uiRoom ? uiAmount : uiRoom;
    GetMainScreenServices().MGSRefreshMonsterDisplay(pMonster);
    ShowMonsterWounds(pMonster);
    if (!fMessage)
        return;
    // Below the maximum nothing was capped, so uiAmount in the second message is exactly what was
    // gained.
    if (pMonster->uiHP == pMonster->uiHPMax)
        MonsterLine(PALETTE_MONSTERS, FormatToWideString(GameTextOrEmpty(TEXT_HEALED_FULL),
                                                         NameOf(pMonster).c_str()));
    else
        MonsterLine(PALETTE_MONSTERS, FormatToWideString(GameTextOrEmpty(TEXT_HEALED),
                                                         NameOf(pMonster).c_str(), uiAmount));
}

void FatigueMonster(MonsterInfoEntry* pMonster, UINT32 uiAmount, AttackReport* pResult)
{
    if (pMonster->uiHP == 0)
        return;
    // Stamina stops at 0 instead of wrapping: 4 less 6 leaves 0.
    pMonster->uiStamina = uiAmount < pMonster->uiStamina ? pMonster->uiStamina - uiAmount : 0;
    RecomputeFatigue(pMonster);
    // Exhaustion that is already lasting is neither added nor counted again, while one with a
    // limited duration does not prevent the lasting one.
    if (pMonster->uiStamina != 0 || pMonster->uiCondition[COND_EXHAUSTED] == DURATION_LASTING)
        return;
    AddMonsterCondition(pMonster->uiMonsterID, COND_EXHAUSTED, DURATION_LASTING, 0, nullptr,
                        pResult == nullptr);
    if (pResult != nullptr)
        ++pResult->uiConditionCount[COND_EXHAUSTED];
}

void RestoreMonsterStamina(MonsterInfoEntry* pMonster, UINT32 uiAmount, bool fMessage)
{
    if (pMonster->uiWorstCondition >= COND_DEAD || pMonster->uiHP == 0)
        return;
    // Stamina above its maximum gives no room rather than a huge unsigned difference, so it is
    // left unchanged.
    UINT32 uiRoom = pMonster->uiStaminaMax > pMonster->uiStamina
                        ? pMonster->uiStaminaMax - pMonster->uiStamina
                        : 0;
    pMonster->uiStamina += uiAmount < uiRoom ? uiAmount : uiRoom;
    if (fMessage)
    {
        if (pMonster->uiStamina >= pMonster->uiStaminaMax)
            MonsterLine(PALETTE_MONSTERS, FormatToWideString(GameTextOrEmpty(TEXT_RESTED_FULL),
                                                             NameOf(pMonster).c_str()));
        else
            MonsterLine(PALETTE_MONSTERS, FormatToWideString(GameTextOrEmpty(TEXT_RESTED),
                                                             NameOf(pMonster).c_str(), uiAmount));
    }
    RecomputeFatigue(pMonster);
    // Only lasting exhaustion is lifted here. A monster brought from 0 to 5 stamina stays
    // exhausted until a later gain takes it past the threshold.
    if (pMonster->uiCondition[COND_EXHAUSTED] == DURATION_LASTING &&
        pMonster->uiStamina > STAMINA_TO_WAKE)
        RemoveMonsterCondition(pMonster->uiMonsterID, COND_EXHAUSTED);
}

UINT32 MonsterActionFatigueCost(const MonsterInfoEntry* pMonster)
{
    UINT32 uiCost = 0;
    switch (pMonster->iCombatAction)
    {
    case ACTION_ATTACK:
        // A heavy attack starts from a base of 5 and has a wider random spread; other attacks
        // start from 2.
        uiCost = pMonster->iActionParam == ACTION_PARAM_HEAVY ? Random(8) + 5 : Random(3) + 2;
        break;
    case 1:
    case 9:
        uiCost = Random(2) + 1;
        break;
    case 4:
    case 7:
        uiCost = Random(5) + 5;
        break;
    case 5:
    case 6:
        uiCost = Random(3) + 3;
        break;
    // These actions are free, but they must be listed or they would reach the assertion below.
    case -1:
    case 2:
    case 3:
    case 8:
        uiCost = 0;
        break;
    default:
        srAssertFail("MonsterActionFatigueCost", __FILE__, __LINE__,
                     FormatString("MonsterActionFatigueCost: ERROR - Invalid action %d",
                                  pMonster->iCombatAction));
        return 0;
    }
    // Disease doubles the finished cost, so a free action remains free.
    return pMonster->uiCondition[COND_DISEASED] != 0 ? uiCost * 2 : uiCost;
}
