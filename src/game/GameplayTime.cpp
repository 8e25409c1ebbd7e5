/*
 * Turns elapsed milliseconds into game seconds, turns, hours and hazard and stamina ticks, and
 * applies what they bring to the party, the monsters and the active effects. AdvanceGameTime keeps
 * unfinished intervals in gStatus, so short updates add up. Turns go through GameTurnsPassed to
 * GameTurnsPassedChar and MonsterTurnsPassed, which wound, regenerate and count durations down.
 * Resting moves through phases kept in gXStatus: BeginRest fades out, StartFastClock speeds time
 * up, FinishFastClock restores it and EndRestMessages closes the rest, with RestUpdate checking
 * when a phase is over.
 */
#include "game/GameplayTime.h"
#include "game/NPCScriptingFacts.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "game/Abilities.h"
#include "game/AttributesSkills.h"
#include "game/CharacterRecord.h"
#include "game/ConditionsEnchantments.h"
#include "game/Configuration.h"
#include "game/GameplayCode.h"
#include "game/GameplayInit.h"
#include "game/HealthStaminaMana.h"
#include "game/MonsterGroup.h"
#include "game/MonsterManager.h"
#include "game/NPCManager.h"
#include "game/PCItem.h"
#include "game/UtilityFunctions.h"
#include "platform/Clock.h"
#include "platform/Sound.h"
#include "services/CombatServices.h"
#include "services/ConversationServices.h"
#include "services/InterfaceServices.h"
#include "services/LevelServices.h"
#include "services/MainScreenServices.h"
#include "services/ObjectServices.h"
#include "services/RenderServices.h"
#include "services/ServiceRegistry.h"
#include "services/Vector3.h"
#include "services/WorldServices.h"

namespace
{
constexpr UINT32 MS_PER_SECOND = 1000;
constexpr UINT32 COMBAT_HAZARD_DICE = 4;
constexpr UINT32 COMBAT_HAZARD_ACCUM_DROP = 10000;
constexpr UINT32 HAZARD_TICKS_PER_SIDE = 6;
constexpr UINT32 HAZARD_BASE_SIDES = 2;
constexpr UINT32 MAX_DICE = 255;
constexpr UINT32 NPC_TIMER_STEPS_PER_TURN = 10;
constexpr UINT32 PALETTE_TIME = 12;
constexpr UINT32 PALETTE_WARNING = 8;
constexpr UINT32 REST_HOURS = 8;
constexpr INT32 PORTRAIT_NORMAL = 1;
constexpr INT32 PORTRAIT_RESTING = 2;
constexpr UINT32 PORTRAIT_TIMER_BASE_MS = 5000;
constexpr UINT32 PORTRAIT_TIMER_SPREAD_MS = 5000;
constexpr UINT32 MGS_DIRTY_ALL = 255;
constexpr UINT32 MGS_DIRTY_PARTY_EFFECTS = 0x100;
constexpr UINT32 MGS_DIRTY_COMBAT_EFFECTS = 0x8000;
// A spell effect with this many turns left is not aged, for the party and for monsters alike.
// Lasting conditions and enchantments are marked by DURATION_LASTING instead.
constexpr UINT32 SPELL_EFFECT_LASTING = 9999;

constexpr UINT32 TEXT_HAZARD = 474;
constexpr UINT32 TEXT_STAYS_ASLEEP = 579;
constexpr UINT32 TEXT_NOT_IN_COMBAT = 1908;
constexpr UINT32 TEXT_REST_BEGINS = 1936;
constexpr UINT32 TEXT_REST_COMPLETE = 1937;
constexpr UINT32 TEXT_REST_CUT_SHORT = 1938;
constexpr UINT32 TEXT_REST_ENDS = 1939;
constexpr UINT32 TEXT_AUTO_REST = 1940;
constexpr UINT32 TEXT_AUTO_REST_ENDS = 1941;
constexpr UINT32 TEXT_CANNOT_REST_HERE = 1942;
constexpr UINT32 TEXT_DISEASE_ATTRIBUTE = 624;
constexpr UINT32 TEXT_DISEASE_HP_ONE = 622;
constexpr UINT32 TEXT_DISEASE_HP = 623;
constexpr UINT32 TEXT_DISEASE_STAMINA = 625;

constexpr UINT32 REST_REGION_EVENT = 3;
constexpr UINT32 QUOTE_CONDITION_19_ENDS = 52;
constexpr UINT32 FACT_CONDITION_19_ENDED = 182;

constexpr UINT32 ABILITY_STAMINA_RECOVERY = 0;
constexpr UINT32 ABILITY_HEALING = 1;
constexpr UINT32 ABILITY_ITEM_CREATION = 18;
constexpr UINT32 ABILITY_FAST_SPELL_POINTS = 26;
constexpr UINT32 ABILITY_SLOW_SPELL_POINTS = 27;

// Byte positions in the modifier records. They match the MOD_ constants of GameplayMods.h, such as
// MOD_HP_REGEN at 9 and MOD_PARTY_HP_REGEN at 66, so a change of layout has to be made in both
// places.
constexpr UINT32 MOD_POISON = 8;
constexpr UINT32 MOD_HIT_POINTS = 9;
constexpr UINT32 MOD_STAMINA = 10;
constexpr UINT32 MOD_SPELL_POINTS = 11;
constexpr UINT32 MOD_FAST_HP_REGEN = 66;
constexpr UINT32 MOD_FAST_STAMINA_REGEN = 67;
constexpr UINT32 MOD_FAST_SP_REGEN = 68;
constexpr float FAST_REGEN_FACTOR = 1.5f;
constexpr float ONE_240TH = 1.0f / 240.0f;

constexpr UINT32 ATTRIBUTE_WAKING = 6;
constexpr UINT32 ATTRIBUTE_DISEASE = 3;
constexpr UINT32 DISEASE_CONDITIONS[5] = {3, 4, 5, 12, 11};
constexpr UINT32 DISEASED_ATTRIBUTES = 7;
// Disease takes up to 4 points from a maximum, so a pool of at least 5 keeps 1 or more.
constexpr UINT32 DISEASE_MINIMUM_POOL = 5;
constexpr UINT32 REGION_DARKNESS_ENDS_A = 9;
constexpr UINT32 REGION_DARKNESS_ENDS_B = 10;

// ---- the monster side -----------------------------------------------------

void DestroyUngroupedMonstersForRest()
{
    DestroyUngroupedMonsters();
}

void IdentifyVisibleGroups()
{
    IdentifyMonsterGroups();
}

// Every living monster of the level receives the turns; a monster that goes
// away meanwhile is skipped.
void MonstersTurnsPassed(UINT32 uiTurns, bool fCatchingUp)
{
    // IDs are gathered first and looked up again one by one, because a monster's turn can change
    // the list and would leave stored pointers or positions out of date.
    std::vector<UINT32> ids;
    for (INT32 i = 0; i < PLLength(gXStatus.plsMonsterList); ++i)
    {
        const MonsterInfoEntry* pMonster = PLGetAs<MonsterInfoEntry>(gXStatus.plsMonsterList, i);
        if (pMonster != nullptr && pMonster->uiWorstCondition < WORST_CONDITION_DEAD)
            ids.push_back(pMonster->uiMonsterID);
    }
    for (UINT32 uiID : ids)
        if (MonsterInfoEntry* pMonster = MonsterInfoFromID(__LINE__, __FILE__, uiID, false))
            MonsterTurnsPassed(pMonster, uiTurns, fCatchingUp);
}

// ---- small helpers -------------------------------------------------------

bool InCombat()
{
    return gXStatus.fCombatMode != 0;
}

bool HasCondition(const PCRecord* pPC, UINT32 uiCondition)
{
    return pPC->uiCondition[uiCondition] != 0;
}

UINT32 Saturate(UINT64 uiValue)
{
    return uiValue > 0xFFFFFFFFull ? 0xFFFFFFFFu : UINT32(uiValue);
}

UINT32 AddSaturating(UINT32 uiValue, UINT32 uiAmount)
{
    return Saturate(UINT64(uiValue) + uiAmount);
}

void TimeMessage(UINT32 uiText)
{
    GetMainScreenServices().MGSTextBoxAddMessage(PALETTE_TIME, GameTextOrEmpty(uiText), -1, -1,
                                                 false);
}

void CharacterMessage(INT32 iSlot, const char16_t* wzText)
{
    GetMainScreenServices().MGSCharacterMessage(iSlot, wzText);
}

bool CharHasAbilityNow(const PCRecord* pPC, UINT32 uiAbility)
{
    return CharHasAbility(pPC, uiAbility);
}

float ScaleByLevel(const PCRecord* pPC, UINT32 uiAbility, float flValue)
{
    return ScaleByClassLevel(pPC, uiAbility, flValue);
}

// Alive, or held in condition 19 by a living link.
bool SlotReceivesTurns(INT32 iSlot)
{
    if (!CharOccupied(iSlot))
        return false;
    const PCRecord* pPC = PartyPC(iSlot);
    if (pPC->uiWorstCondition < WORST_CONDITION_DEAD)
        return true;
    return HasCondition(pPC, COND_BOUND_TO_MONSTER) && !HasCondition(pPC, COND_DEAD) &&
           GetCharDependence(iSlot, 1) != 0;
}

void RechargeHourlyItems(UINT32 uiHours)
{
    auto recharge = [uiHours](PCItem& item)
    {
        if (item.iItemNo == ITEM_RECHARGES_HOURLY)
            RechargeItem(&item, uiHours);
    };
    for (INT32 iSlot = 0; iSlot < INT32(MAX_CHARS); ++iSlot)
    {
        if (!CharOccupied(iSlot))
            continue;
        PCRecord* pPC = PartyPC(iSlot);
        for (UINT32 i = 0; i < SLOT_COUNT; ++i)
            recharge(pPC->EquippedItem[i]);
        for (UINT32 i = 0; i < MAX_CARRY_ITEM_SLOTS; ++i)
            recharge(pPC->CarriedItem[i]);
    }
    // The stored count is checked against the array size as well, so too large a count cannot run
    // past PartyItem.
    for (UINT32 i = 0; i < gStatus.uiPartyItemCount && i < PARTY_INVENTORY_SIZE; ++i)
        recharge(gStatus.PartyItem[i]);
}

void ClearHazardState()
{
    // Clearing fHazardWarned lets the warning appear again at the next exposure and lets
    // PartyStaminaTick serve characters without the ward again.
    gStatus.uiHazardAccum = 0;
    gStatus.fHazardWarned = 0;
    gStatus.uiHazardTicks = 0;
}

void AdvanceHazards(UINT32 uiMilliseconds, UINT32 uiTurns)
{
    const bool fHazard = GetLevelServices().CurrentLevelHasHazard();
    if (!fHazard || (InCombat() && uiTurns == 0))
    {
        ClearHazardState();
        return;
    }
    if (InCombat())
    {
        // In combat the hazard strikes once per update that completes a turn, with four dice,
        // however many turns that update brought.
        HazardDamage(COMBAT_HAZARD_DICE);
        gStatus.uiHazardAccum = gStatus.uiHazardAccum > COMBAT_HAZARD_ACCUM_DROP
                                    ? gStatus.uiHazardAccum - COMBAT_HAZARD_ACCUM_DROP
                                    : 0;
        return;
    }
    gStatus.uiHazardAccum = AddSaturating(gStatus.uiHazardAccum, uiMilliseconds);
    // Whole ticks become dice and the rest waits: with two and a half ticks gathered, HazardDamage
    // gets 2 and half a tick stays in the accumulator.
    const UINT32 uiTicks = gStatus.uiHazardAccum / HAZARD_TICK_MS;
    if (uiTicks > 0)
    {
        gStatus.uiHazardAccum %= HAZARD_TICK_MS;
        HazardDamage(uiTicks);
    }
}

void AdvanceStamina(UINT32 uiMilliseconds)
{
    if (InCombat())
    {
        // Combat drops a partly gathered tick, so a fresh interval starts afterwards. Meanwhile
        // TurnRegeneration gives stamina to those who have the recovery ability.
        gStatus.uiStaminaAccum = 0;
        return;
    }
    gStatus.uiStaminaAccum = AddSaturating(gStatus.uiStaminaAccum, uiMilliseconds);
    const UINT32 uiTicks = gStatus.uiStaminaAccum / STAMINA_TICK_MS;
    if (uiTicks > 0)
    {
        gStatus.uiStaminaAccum %= STAMINA_TICK_MS;
        PartyStaminaTick(uiTicks);
    }
}

bool NobodyCanActButSomeoneAlive()
{
    // A party without an active member does not match, so automatic rest is not started for it.
    return !AnyPartyMemberCanAct() && AnyPartyMemberActive();
}

void FreezeWorldForRest(float flRate)
{
    GetRenderServices().SetDayClockRate(flRate);
    GetWorldServices().SetAllNavigatorsFrozen(true);
    // The timers run at the inverse of the generator value: 4 gives a rate of 0.25. The test also
    // prevents a division by zero.
    const float flGenerator = GetLevelServices().CurrentLevelGeneratorValue();
    // A level without a generator value keeps its normal rate.
    const float flTimerRate = flGenerator > 0.0f ? 1.0f / flGenerator : 1.0f;
    GetLevelServices().RateTimerSetRate(flTimerRate);
    GetLevelServices().SetMonGenTimeRate(flTimerRate);
}

void StartFastClock()
{
    // The end is set when the fade-out is done, not when the rest was asked for, so the fade does
    // not shorten the rest. An automatic rest ignores it and lasts until someone can act.
    gXStatus.uiRestEnd = gStatus.uiGameSeconds + REST_SECONDS;
    DestroyUngroupedMonstersForRest();
    FreezeWorldForRest(CLOCK_RATE_RESTING);
    gXStatus.sRestPhase = REST_PHASE_FAST_CLOCK;
}

// The end of the fast clock: normal time, the world moving again and the
// fade back in.
void FinishFastClock()
{
    // BeginRest toggled the time fade once, so the toggle here brings the picture back. The rest
    // is not over yet: fResting stays set until RestUpdate sees the fade finished and calls
    // EndRestMessages.
    ResetClockRate();
    GetRenderServices().RefreshSkyForTime();
    GetRenderServices().RefreshLightForTime();
    GetMainScreenServices().MGSToggleTimeFade();
    gXStatus.sRestPhase = REST_PHASE_FADE_IN;
    UpdateNPCMoves();
    GetLevelServices().StartLevelMusic(1, 1);
}

void ShowRestDisplay()
{
    ConversationServices& conversation = GetConversationServices();
    conversation.ShowNPCQuoteBox(0, u"");
    conversation.StopPlayingQuotes();
    for (INT32 iSlot = 0; iSlot < INT32(MAX_CHARS); ++iSlot)
        if (CharOccupied(iSlot))
            conversation.SetPortraitExpression(iSlot, PORTRAIT_RESTING);
    GetMainScreenServices().MGSDisableButtons();
    GetMainScreenServices().MGSSetDirty(MGS_DIRTY_ALL);
}

// Steps 3 to 5 of starting a rest: false when a region or an open mode
// refuses it.
bool BeginRest()
{
    // Both refusals come before the first write to the rest state, so a refused rest leaves
    // fResting and the phase as they were.
    if (GetLevelServices().DispatchRegionEvent(nullptr, REST_REGION_EVENT, 0) != 0)
        return false;
    MainScreenServices& screen = GetMainScreenServices();
    if (!screen.MGSNoSubscreenOpen())
        return false;
    if (screen.MGSWorldPaused())
        screen.MGSResumeWorld();
    if (AnyPartyMemberCanAct())
    {
        gXStatus.fAutoRest = 0;
        GetMainScreenServices().MGSTextBoxAddMessage(
            PALETTE_TIME, FormatWide(GameTextOrEmpty(TEXT_REST_BEGINS), REST_HOURS), -1, -1, false);
    }
    else
    {
        gXStatus.fAutoRest = 1;
        TimeMessage(TEXT_AUTO_REST);
    }
    ShowRestDisplay();
    gXStatus.fResting = 1;
    GetInterfaceServices().EnableTableRegion(REST_MOUSE_REGION, true);
    // Zero means that the fast clock has not started; StartFastClock sets the real end.
    // EndRestMessages uses the zero to choose its plain ending text.
    gXStatus.uiRestEnd = 0;
    screen.MGSBuildTimeFade();
    screen.MGSToggleTimeFade();
    gXStatus.sRestPhase = REST_PHASE_FADE_OUT;
    GetLevelServices().PlayMusic(CAMPING_PLAYLIST, 0, 1);
    return true;
}

// Ages a table of spell-effect entries; true when one ended.
bool AgePartySpellEffects(UINT32 uiTurns)
{
    bool fEnded = false;
    const bool fFast = GetRenderServices().GetDayClockRate() == CLOCK_RATE_RESTING;
    for (SpellEffectEntry& entry : gStatus.PartySpellEffect)
    {
        if (!entry.fActive)
            continue;
        INT32 iDuration = entry.iValue[2];
        // A lasting effect does not run out.
        if (UINT32(iDuration) == SPELL_EFFECT_LASTING)
            continue;
        // iValue[2] holds the turns left: 5 with 3 turns passed becomes 2, and 3 more turns end
        // the effect. The cap keeps a huge turn count from becoming negative in the cast. The
        // subtraction below is reached when fewer turns passed than are left, so that cast fits
        // too.
        if (iDuration <= INT32(std::min<UINT32>(uiTurns, 0x7FFFFFFF)))
        {
            GetCombatServices().ClearSpellEffectEntry(&entry);
            // The sound for a single effect is left out on the resting clock; GameTurnsPassed
            // still plays its own sound when something ended.
            if (!fFast)
                PlaySoundFile(SPELL_EXPIRY_SOUND);
            fEnded = true;
        }
        else
        {
            entry.iValue[2] = iDuration - INT32(uiTurns);
        }
    }
    return fEnded;
}

// ---- per-turn effects on a character -------------------------------------

void TurnPoison(INT32 iSlot, PCRecord* pPC, UINT32 t)
{
    const UINT32 p = pPC->TotalMods.ubMod[MOD_POISON];
    if (p == 0)
        return;
    // Poison of strength 3 over 2 turns costs 6 hit points, or 9 while the party is not standing
    // or is in combat. The product is taken in 64 bits and saturated, so a long stretch of turns
    // cannot wrap to a small wound.
    UINT64 d = UINT64(t) * p;
    if (gStatus.uiMoveState != MOVE_STATE_STANDING || InCombat())
        d += d / 2;
    WoundCharacter(iSlot, Saturate(d), true, true, false, nullptr, false);
}

void DiseaseEffect(INT32 iSlot, PCRecord* pPC)
{
    switch (Random(4))
    {
    case 0:
        AddCharCondition(iSlot, DISEASE_CONDITIONS[Random(5)], DURATION_LASTING, 0, false, true);
        break;
    case 1:
    {
        const UINT32 a = Random(DISEASED_ATTRIBUTES);
        AttributeRecord& attribute = pPC->Attribute[a];
        // A base of 1 is not lowered further, so disease cannot bring an attribute to 0. What
        // leaves uiBase is counted in uiLost, and the two must change together.
        if (attribute.uiBase >= 2)
        {
            attribute.uiBase -= 1;
            attribute.uiLost += 1;
        }
        RecalcCharAttribute(pPC, a);
        CharacterMessage(iSlot, FormatWide(GameTextOrEmpty(TEXT_DISEASE_ATTRIBUTE),
                                           GameTextOrEmpty(TEXT_ATTRIBUTE_NAME + a)));
        break;
    }
    case 2:
        // The maximum and iHPMaxAdjust fall by the same amount, so the loss stays on record. The
        // stamina branch records its loss the other way round, as a positive count in
        // uiStaminaDrain.
        if (pPC->uiHPMax >= DISEASE_MINIMUM_POOL)
        {
            const UINT32 k = Random(4) + 1;
            pPC->uiHPMax -= k;
            pPC->iHPMaxAdjust -= INT32(k);
            CharacterMessage(iSlot, k == 1 ? GameTextOrEmpty(TEXT_DISEASE_HP_ONE)
                                           : FormatWide(GameTextOrEmpty(TEXT_DISEASE_HP), k));
            // The current value drops with the maximum but not below 1, so this loss does not
            // kill: 5 with k = 3 becomes 2, and 3 with k = 3 becomes 1. A character at 0 or 1 is
            // left there.
            if (pPC->uiHP > 1)
                pPC->uiHP = pPC->uiHP > k + 1 ? pPC->uiHP - k : 1;
            GetInterfaceServices().FlagCharDisplayDirty(iSlot);
        }
        break;
    default:
        if (pPC->uiStaminaMax >= DISEASE_MINIMUM_POOL)
        {
            const UINT32 k = Random(4) + 1;
            pPC->uiStaminaMax -= k;
            pPC->uiStaminaDrain += k;
            CharacterMessage(iSlot, FormatWide(GameTextOrEmpty(TEXT_DISEASE_STAMINA), k));
            if (pPC->uiStamina > 1)
                pPC->uiStamina = pPC->uiStamina > k + 1 ? pPC->uiStamina - k : 1;
            GetInterfaceServices().FlagCharDisplayDirty(iSlot);
        }
        break;
    }
}

void TurnDisease(INT32 iSlot, PCRecord* pPC, UINT32 t)
{
    if (!HasCondition(pPC, COND_DISEASED))
        return;
    // A higher attribute makes an outbreak rarer and more turns make it likelier: with 50 and one
    // turn, just a draw of 0 from Random(500) triggers it. However many turns passed, one call
    // brings at most one effect.
    if (Random(10 * AttributeCurrent(pPC, ATTRIBUTE_DISEASE)) < t)
        DiseaseEffect(iSlot, pPC);
}

void TurnDarkness(INT32 iSlot, PCRecord* pPC, UINT32 t)
{
    if (!HasCondition(pPC, COND_DARK_SIGHT_SOURCE))
        return;
    const INT32 iRegion = GetLevelServices().GetLevelRegion(gStatus.iCurrentLevel);
    if (iRegion == INT32(REGION_DARKNESS_ENDS_A) || iRegion == INT32(REGION_DARKNESS_ENDS_B))
    {
        // A lasting condition is lifted in these regions; one with a countdown is left to run out
        // in TurnCountdowns.
        if (pPC->uiCondition[COND_DARK_SIGHT] == DURATION_LASTING)
            RemoveCharCondition(iSlot, COND_DARK_SIGHT, true);
        return;
    }
    // Each turn draws separately, with one draw in four costing a point, and the points are dealt
    // as a single wound. A character who already has the sight condition, timed or lasting, keeps
    // it unchanged.
    UINT32 uiHits = 0;
    for (UINT32 i = 0; i < t; ++i)
        if (Random(4) == 0)
            ++uiHits;
    if (uiHits > 0)
        WoundCharacter(iSlot, uiHits, false, true, false, nullptr, false);
    if (!HasCondition(pPC, COND_DARK_SIGHT))
        AddCharCondition(iSlot, COND_DARK_SIGHT, DURATION_LASTING, 0, false, true);
}

void TurnBindingItem(INT32 iSlot, PCRecord* pPC)
{
    PCItem* pFound = nullptr;
    PCRecord* pHolder = nullptr;
    bool fFound = PartyFindItem(ITEM_BINDING, &pFound, &pHolder, PARTY_SEARCH_INVENTORY, nullptr);
    // An item held on the cursor does not count, so the search is made again with that find passed
    // in to look for another one.
    if (fFound && pFound == &gStatus.CursorItem)
        fFound = PartyFindItem(ITEM_BINDING, &pFound, &pHolder, PARTY_SEARCH_INVENTORY, pFound);
    if (!fFound)
        return;
    // The ward is looked for on the item's holder, yet the condition is set or lifted on iSlot, so
    // one binding item can affect characters other than its holder. Without a holder the ward is
    // not checked.
    if (pHolder != nullptr && PCFindItem(pHolder, ITEM_BINDING_WARD, nullptr, true, nullptr))
    {
        if (pPC->uiCondition[COND_ITEM_BOUND] == DURATION_LASTING)
            RemoveCharCondition(iSlot, COND_ITEM_BOUND, true);
        return;
    }
    if (pPC->uiCondition[COND_ITEM_BOUND] != DURATION_LASTING)
        AddCharCondition(iSlot, COND_ITEM_BOUND, DURATION_LASTING, 0, false, true);
}

void TurnModifiers(INT32 iSlot, PCRecord* pPC, UINT32 t)
{
    // A modifier is a fixed amount per turn, apart from the gradual regeneration below: -2 over 3
    // turns is a wound of 6. Healing is skipped when the pool is full.
    const INT32 m9 = TotalModifierValue(pPC, MOD_HIT_POINTS);
    if (m9 < 0)
        WoundCharacter(iSlot, Saturate(UINT64(t) * UINT32(-m9)), false, true, false, nullptr,
                       false);
    else if (m9 > 0 && pPC->uiHP < pPC->uiHPMax)
        HealCharacter(iSlot, Saturate(UINT64(t) * UINT32(m9)), false);
    const INT32 m10 = TotalModifierValue(pPC, MOD_STAMINA);
    if (m10 < 0)
        FatigueCharacter(iSlot, Saturate(UINT64(t) * UINT32(-m10)), false, nullptr);
    else if (m10 > 0 && pPC->uiStamina < pPC->uiStaminaMax)
        RestoreCharStamina(iSlot, Saturate(UINT64(t) * UINT32(m10)), false);
    // The modifier applies in full to each realm; it is not shared out among them.
    const INT32 m11 = TotalModifierValue(pPC, MOD_SPELL_POINTS);
    for (UINT32 r = 0; r < REALM_COUNT; ++r)
    {
        if (m11 < 0)
            DrainCharRealmSP(iSlot, r, Saturate(UINT64(t) * UINT32(-m11)), true);
        else if (m11 > 0 && pPC->iSPLeft[r] < pPC->iSPMax[r])
            RestoreCharRealmSP(iSlot, r, Saturate(UINT64(t) * UINT32(m11)));
    }
}

// Adds factor x turns x rate to the accumulator and hands out its whole
// part; a full pool forgets what it had gathered.
template <typename Give>
void Regenerate(bool fBelowMaximum, float flFactor, UINT32 t, float flRate, float& flAccum,
                Give give)
{
    if (!fBelowMaximum)
    {
        flAccum = 0.0f;
        return;
    }
    // With a factor of 0 the fraction gathered so far is kept, whereas a full pool resets it
    // above.
    if (flFactor <= 0.0f)
        return;
    // With factor 0.5, 10 turns and rate 0.25 an empty accumulator reaches 1.25: one point is
    // handed out and 0.25 waits for the next call.
    flAccum += flFactor * float(t) * flRate;
    if (!(flAccum >= 1.0f))
        return;
    // The limit of 4.0e9 keeps the whole part within UINT32, since converting a larger float would
    // be undefined.
    const float flWhole = std::floor(std::min(flAccum, 4.0e9f));
    give(UINT32(flWhole));
    flAccum -= flWhole;
}

void TurnRegeneration(INT32 iSlot, PCRecord* pPC, UINT32 t)
{
    // The base factor is 1 while resting, 0.5 while standing, and 0 in combat or in another move
    // state. The first standing turn after a move still counts as 0. Disease cuts the factor to a
    // quarter.
    float g = gXStatus.fResting
                  ? 1.0f
                  : (gStatus.uiMoveState != MOVE_STATE_STANDING || InCombat() ? 0.0f : 0.5f);
    if (HasCondition(pPC, COND_DISEASED))
        g *= 0.25f;
    float h = g;
    // Spell points have a floor of 0.5, so they return even on the move or in combat, and disease
    // cannot push them lower. The fast and slow abilities multiply, so having both gives 1.25 x
    // 0.75 = 0.9375.
    float s = std::max(g, 0.5f);
    float st = 0.0f;
    // With the healing ability a base factor of 0 is replaced by 0.5, so hit points return during
    // movement and combat too.
    if (CharHasAbilityNow(pPC, ABILITY_HEALING))
        h = ScaleByLevel(pPC, ABILITY_HEALING, 16.67f) * (g != 0.0f ? g : 0.5f);
    // Outside combat the stamina factor stays 0 here, because CharStaminaTick does that work on
    // its own interval with the same accumulator.
    if (InCombat() && CharHasAbilityNow(pPC, ABILITY_STAMINA_RECOVERY))
        st = ScaleByLevel(pPC, ABILITY_STAMINA_RECOVERY, 3.3f);
    if (CharHasAbilityNow(pPC, ABILITY_FAST_SPELL_POINTS))
        s *= 1.25f;
    if (CharHasAbilityNow(pPC, ABILITY_SLOW_SPELL_POINTS))
        s *= 0.75f;

    // Regenerate works on a local copy that is written back afterwards, so a change the heal call
    // makes to the stored accumulator is overwritten. SPRegen follows the same pattern, with the
    // rate at index 0 and the accumulator at index 1.
    float flAccum = pPC->flHPRegenAccum;
    Regenerate(pPC->uiHP < pPC->uiHPMax, h, t, pPC->flHPRegenRate, flAccum,
               [&](UINT32 n) { HealCharacter(iSlot, n, false); });
    pPC->flHPRegenAccum = flAccum;
    flAccum = pPC->flStaminaRegenAccum;
    Regenerate(pPC->uiStamina < pPC->uiStaminaMax, st, t, pPC->flStaminaRegenRate, flAccum,
               [&](UINT32 n) { RestoreCharStamina(iSlot, n, false); });
    pPC->flStaminaRegenAccum = flAccum;
    for (UINT32 r = 0; r < REALM_COUNT; ++r)
    {
        flAccum = pPC->SPRegen[r][1];
        Regenerate(pPC->iSPLeft[r] < pPC->iSPMax[r], s, t, pPC->SPRegen[r][0], flAccum,
                   [&](UINT32 n) { RestoreCharRealmSP(iSlot, r, n); });
        pPC->SPRegen[r][1] = flAccum;
    }
}

void TurnCountdowns(INT32 iSlot, PCRecord* pPC, UINT32 t)
{
    for (UINT32 c = 0; c < CONDITION_COUNT; ++c)
    {
        const UINT32 uiDuration = pPC->uiCondition[c];
        // Zero is an inactive condition, and DURATION_LASTING or more does not run out.
        if (uiDuration >= 1 && uiDuration < DURATION_LASTING)
            ReduceCharCondition(iSlot, c, t);
    }
    for (UINT32 e = 0; e < ENCHANTMENT_COUNT; ++e)
    {
        const UINT32 uiDuration = pPC->Enchantment[e].uiDuration;
        if (uiDuration < 1 || uiDuration >= DURATION_LASTING)
            continue;
        // An enchantment whose time is used up is cleared outright, so the reduction is called
        // just with fewer turns than remain.
        if (t >= uiDuration)
            ClearCharEnchantment(iSlot, e);
        else
            ReduceCharEnchantment(iSlot, e, t);
    }
}

void TurnItemCreation(PCRecord* pPC, UINT32 t)
{
    if (!CharHasAbilityNow(pPC, ABILITY_ITEM_CREATION))
        return;
    // Waking turns run the timer down and resting turns use it: an item is made during rest once
    // the timer has reached 0. The timer does not fall while resting.
    if (gXStatus.fResting)
    {
        if (pPC->uiItemCreationTimer == 0)
            CreateAbilityItem(pPC);
        return;
    }
    pPC->uiItemCreationTimer = pPC->uiItemCreationTimer > t ? pPC->uiItemCreationTimer - t : 0;
}
} // namespace

// ---- the clock -----------------------------------------------------------

void AdvanceGameTime(UINT32 uiMilliseconds)
{
    // The leftover milliseconds are carried over: a remainder of 700 plus 1500 gives 2 seconds and
    // a new remainder of 200. The sum is 64 bits wide so that it cannot wrap.
    const UINT64 uiTotal = UINT64(uiMilliseconds) + gStatus.uiGameMsRemainder;
    gStatus.uiGameSeconds = AddSaturating(gStatus.uiGameSeconds, UINT32(uiTotal / MS_PER_SECOND));
    gStatus.uiGameMsRemainder = UINT32(uiTotal % MS_PER_SECOND);

    gStatus.uiTurnAccum = AddSaturating(gStatus.uiTurnAccum, uiMilliseconds);
    UINT32 uiTurns = 0;
    // While turns are held the accumulator keeps growing, and the turns are handed out together
    // after the hold ends. Seconds, hours and stamina go on meanwhile.
    if (!GetMainScreenServices().GameTurnsHeld())
    {
        uiTurns = gStatus.uiTurnAccum / GAME_TURN_MS;
        if (uiTurns > 0)
        {
            gStatus.uiTurnAccum %= GAME_TURN_MS;
            GameTurnsPassed(uiTurns);
        }
    }

    gStatus.uiHourAccum = AddSaturating(gStatus.uiHourAccum, uiMilliseconds);
    const UINT32 uiHours = gStatus.uiHourAccum / GAME_HOUR_MS;
    if (uiHours > 0)
    {
        gStatus.uiHourAccum %= GAME_HOUR_MS;
        RechargeHourlyItems(uiHours);
    }

    // Hazards need both measures: elapsed milliseconds outside combat and completed turns in
    // combat.
    AdvanceHazards(uiMilliseconds, uiTurns);
    AdvanceStamina(uiMilliseconds);

    // Rest starts by itself when nobody can act but someone is still active, the party is not
    // moving and no hazard is at work. Checking fResting prevents a second start during a rest.
    if (!InCombat() && !gXStatus.fResting && NobodyCanActButSomeoneAlive() &&
        !GetWorldServices().PartyIsMoving() && GetWorldServices().MovementFlag10() &&
        !gStatus.fHazardWarned && GetMainScreenServices().MGSNoSubscreenOpen())
    {
        BeginRest();
    }
    // An automatic rest ends here, as soon as a member can act again. RestUpdate ends just the
    // timed kind.
    if (gXStatus.fResting && gXStatus.fAutoRest && gXStatus.sRestPhase == REST_PHASE_FAST_CLOCK &&
        AnyPartyMemberCanAct())
    {
        FinishFastClock();
    }
}

void GameTurnsPassed(UINT32 t)
{
    // The move state is settled before the characters' turns because poison and regeneration read
    // it. Stopping takes two steps, from moving to first standing and then to standing, so the
    // benefits of standing begin one call later.
    if (gStatus.flWalkDistance + gStatus.flRunDistance != 0.0f)
    {
        gStatus.uiMoveState =
            gStatus.flRunDistance != 0.0f ? MOVE_STATE_RUNNING : MOVE_STATE_MOVING;
        gStatus.flWalkDistance = 0.0f;
        gStatus.flRunDistance = 0.0f;
    }
    else if (gStatus.uiMoveState == MOVE_STATE_MOVING || gStatus.uiMoveState == MOVE_STATE_RUNNING)
    {
        // The fatigue gathered from moving is dropped once, at the change from moving to standing.
        gStatus.uiMoveState = MOVE_STATE_FIRST_STANDING;
        for (INT32 iSlot = 0; iSlot < INT32(MAX_CHARS); ++iSlot)
            if (XCharRecord* pXChar = PartyXChar(iSlot))
                pXChar->flMoveFatigue = 0.0f;
    }
    else if (gStatus.uiMoveState == MOVE_STATE_FIRST_STANDING)
    {
        gStatus.uiMoveState = MOVE_STATE_STANDING;
    }

    // Characters and monsters take their turns before the spell effects are aged, so an effect in
    // its last turn still counts for them.
    for (INT32 iSlot = 0; iSlot < INT32(MAX_CHARS); ++iSlot)
        if (SlotReceivesTurns(iSlot))
            GameTurnsPassedChar(iSlot, t);

    CombatServices& combat = GetCombatServices();
    if (InCombat())
        combat.CombatSpellEffectTurnStep();

    MonstersTurnsPassed(t, false);

    const bool fPartyEnded = AgePartySpellEffects(t);
    // The results are kept apart so that combat effects age even when a party effect ended in the
    // same call; joining the two calls with a short-circuit test would skip the second.
    const bool fCombatEnded = InCombat() && combat.AgeCombatSpellEffects(t);
    if (fPartyEnded || fCombatEnded)
        GetMainScreenServices().MGSSetDirty((fPartyEnded ? MGS_DIRTY_PARTY_EFFECTS : 0) |
                                            (fCombatEnded ? MGS_DIRTY_COMBAT_EFFECTS : 0));
    // The lure is stepped once per turn, but an active one is run a single time after the steps.
    for (UINT32 i = 0; i < t; ++i)
        combat.LureEffectTurnStep();
    if (void* pLure = combat.FindActiveLureEffect())
        combat.RunLureEffect(pLure);
    if (fPartyEnded || fCombatEnded)
        PlaySoundFile(GENERAL_MAGIC_SOUND);

    if (!gXStatus.fResting)
        IdentifyVisibleGroups();
    UpdateNPCTimers(Saturate(UINT64(t) * NPC_TIMER_STEPS_PER_TURN));
    UpdateNPCRegionReactions();
}

void HazardDamage(UINT32 n)
{
    // Returns before touching the hazard state, so no exposure is gathered in this mode.
    if (gStatus.fGodMode)
        return;
    bool fAnyAffected = false;
    const bool fMessage = InCombat() && gConfig.fDetailedCombatMessages != 0;
    for (INT32 iSlot = 0; iSlot < INT32(MAX_CHARS); ++iSlot)
    {
        if (!CharOccupied(iSlot))
            continue;
        PCRecord* pPC = PartyPC(iSlot);
        if (pPC->uiHP == 0 || pPC->uiWorstCondition >= WORST_CONDITION_DEAD ||
            pPC->iRace == RACE_HAZARD_IMMUNE ||
            PCFindItem(pPC, ITEM_HAZARD_WARD, nullptr, true, nullptr))
            continue;
        Dice dice;
        // Sides grow with exposure as ticks / 6 + 2: up to 5 ticks roll two-sided dice, and 12
        // ticks four-sided ones. Count and sides are capped at 255 because they are passed as
        // bytes.
        InitDice(&dice, UINT8(std::min(n, MAX_DICE)),
                 UINT8(std::min<UINT32>(
                     gStatus.uiHazardTicks / HAZARD_TICKS_PER_SIDE + HAZARD_BASE_SIDES, MAX_DICE)),
                 0);
        const UINT32 uiRoll = UINT32(std::max(RollDice(&dice), 0));
        // Stamina pays first and hit points cover the rest: a roll of 9 against 5 stamina takes 5
        // stamina and wounds for 4.
        if (uiRoll > pPC->uiStamina)
        {
            // The value is saved because FatigueCharacter changes uiStamina before the wound is
            // worked out.
            const UINT32 uiStamina = pPC->uiStamina;
            if (uiStamina > 0)
                FatigueCharacter(iSlot, uiStamina, false, nullptr);
            WoundCharacter(iSlot, uiRoll - uiStamina, false, fMessage, false, nullptr, false);
        }
        else
        {
            FatigueCharacter(iSlot, uiRoll, false, nullptr);
        }
        if (!gStatus.fHazardWarned)
        {
            GetMainScreenServices().MGSTextBoxAddMessage(
                PALETTE_WARNING, GameTextOrEmpty(TEXT_HAZARD), -1, -1, false);
            gStatus.fHazardWarned = 1;
        }
        fAnyAffected = true;
    }
    // Exposure grows after the loop, so the party rolls the same dice within one call. If nobody
    // was affected, for instance because the members are warded or immune, the whole hazard state
    // starts over.
    if (fAnyAffected)
        gStatus.uiHazardTicks = AddSaturating(gStatus.uiHazardTicks, n);
    else
        ClearHazardState();
}

void PartyStaminaTick(UINT32 n)
{
    WorldServices& world = GetWorldServices();
    // This replaces the move state that GameTurnsPassed derives from distances with what the world
    // reports now. Here a stop becomes standing at once, without the first-standing step.
    if (world.MovementFlag100())
        gStatus.uiMoveState = MOVE_STATE_RUNNING;
    else if (world.DidPartyMoveLastUpdate())
        gStatus.uiMoveState = MOVE_STATE_MOVING;
    else
        gStatus.uiMoveState = MOVE_STATE_STANDING;
    const bool fHazardActive = gStatus.fHazardWarned != 0;
    for (INT32 iSlot = 0; iSlot < INT32(MAX_CHARS); ++iSlot)
    {
        if (!SlotReceivesTurns(iSlot))
            continue;
        // While the hazard is active, a character without the ward gets no stamina tick at all,
        // neither modifiers nor regeneration.
        if (fHazardActive && !PCFindItem(PartyPC(iSlot), ITEM_HAZARD_WARD, nullptr, true, nullptr))
            continue;
        CharStaminaTick(iSlot, n);
    }
}

void CharStaminaTick(INT32 iSlot, UINT32 n)
{
    PCRecord* pPC = PartyPC(iSlot);
    if (pPC == nullptr)
        return;
    const INT32 s = TotalModifierValue(pPC, MOD_STAMINA);
    if (s < 0)
        FatigueCharacter(iSlot, Saturate(UINT64(n) * UINT32(-s)), false, nullptr);
    else if (s > 0 && pPC->uiStamina < pPC->uiStaminaMax)
        RestoreCharStamina(iSlot, Saturate(UINT64(n) * UINT32(s)), false);

    // Resting restores at the full rate, standing at half, and walking or the first standing turn
    // at a tenth. Running falls to the default and restores nothing.
    float f = 1.0f;
    if (!gXStatus.fResting)
    {
        switch (gStatus.uiMoveState)
        {
        case MOVE_STATE_MOVING:
        case MOVE_STATE_FIRST_STANDING:
            f = 0.1f;
            break;
        case MOVE_STATE_STANDING:
            f = 0.5f;
            break;
        default:
            f = 0.0f;
            break;
        }
    }
    if (HasCondition(pPC, COND_DISEASED))
        f *= 0.25f;
    // The ability raises a working factor by half, so a diseased character standing still gets 0.5
    // x 0.25 x 1.5 = 0.1875. A factor of 0 stays 0 outside combat.
    if (CharHasAbilityNow(pPC, ABILITY_STAMINA_RECOVERY))
    {
        if (f != 0.0f)
            f *= 1.5f;
        else if (InCombat())
            f = ScaleByLevel(pPC, ABILITY_STAMINA_RECOVERY, 3.3f);
    }
    float flAccum = pPC->flStaminaRegenAccum;
    Regenerate(pPC->uiStamina < pPC->uiStaminaMax, f, n, pPC->flStaminaRegenRate, flAccum,
               [&](UINT32 uiAmount) { RestoreCharStamina(iSlot, uiAmount, false); });
    pPC->flStaminaRegenAccum = flAccum;
}

void ComputeRegenRates(PCRecord* pPC)
{
    auto boost = [pPC](UINT32 uiModifier)
    { return pPC->TotalMods.ubMod[uiModifier] != 0 ? FAST_REGEN_FACTOR : 1.0f; };
    // Rates are points per turn before the activity factor: a maximum of 100 gives (40 + 20) / 240
    // = 0.25 hit points, or 0.375 with the party boost. They depend on the maxima and TotalMods,
    // so they must be computed again when either changes.
    pPC->flHPRegenRate =
        (float(pPC->uiHPMax) * 0.4f + 20.0f) * ONE_240TH * boost(MOD_FAST_HP_REGEN);
    pPC->flStaminaRegenRate =
        (float(pPC->uiStaminaMax) * 0.9f + 20.0f) * ONE_240TH * boost(MOD_FAST_STAMINA_REGEN);
    for (UINT32 r = 0; r < REALM_COUNT; ++r)
    {
        // A realm without a maximum gets rate 0, because the constant 20 would otherwise give it a
        // rate of its own.
        pPC->SPRegen[r][0] = pPC->iSPMax[r] == 0 ? 0.0f
                                                 : (float(pPC->iSPMax[r]) * 0.65f + 20.0f) *
                                                       ONE_240TH * boost(MOD_FAST_SP_REGEN);
    }
}

bool AnyPartyMemberCanAct()
{
    for (INT32 iSlot = 0; iSlot < INT32(MAX_CHARS); ++iSlot)
        if (CharOccupied(iSlot) && CharCanAct(iSlot))
            return true;
    return false;
}

// ---- resting ---------------------------------------------------------------

void StartRest()
{
    if (gXStatus.fResting)
        return;
    if (InCombat())
    {
        TimeMessage(TEXT_NOT_IN_COMBAT);
        return;
    }
    if (GetWorldServices().PartyIsMoving() || !GetWorldServices().MovementFlag10())
    {
        TimeMessage(TEXT_CANNOT_REST_HERE);
        return;
    }
    BeginRest();
}

void EnterRestDisplay()
{
    ShowRestDisplay();
}

void RestUpdate()
{
    if (!gXStatus.fResting)
        return;
    MainScreenServices& screen = GetMainScreenServices();
    // Each phase waits for its own condition, so this must be called repeatedly during a rest. The
    // fade phases wait for the screen, and the fast clock waits for the game time.
    switch (gXStatus.sRestPhase)
    {
    case REST_PHASE_FADE_OUT:
        if (screen.MGSTimeFadeDone())
            StartFastClock();
        break;
    case REST_PHASE_FAST_CLOCK:
        if (!gXStatus.fAutoRest && gStatus.uiGameSeconds >= gXStatus.uiRestEnd)
            FinishFastClock();
        break;
    case REST_PHASE_FADE_IN:
        if (screen.MGSTimeFadeDone())
        {
            EndRestMessages();
            if (InCombat())
                GetObjectServices().Monster3DFreezeAll();
        }
        break;
    default:
        break;
    }
}

void InterruptRest()
{
    // An automatic rest cannot be broken off outside combat; the message is repeated and the rest
    // goes on.
    if (gXStatus.fAutoRest && !InCombat())
    {
        TimeMessage(TEXT_AUTO_REST);
        return;
    }
    EndFastClock();
}

void EndFastClock()
{
    // Has an effect in the fast-clock phase alone, so an interruption during either fade leaves
    // that fade to run its course.
    if (gXStatus.fResting && gXStatus.sRestPhase == REST_PHASE_FAST_CLOCK)
        FinishFastClock();
}

void ResetClockRate()
{
    // Undoes the four settings of FreezeWorldForRest: day clock, navigators, rate timer and
    // monster generator. A setting added there needs its reset here.
    GetRenderServices().SetDayClockRate(CLOCK_RATE_NORMAL);
    GetWorldServices().SetAllNavigatorsFrozen(false);
    GetLevelServices().RateTimerResetRate();
    GetLevelServices().ResetMonGenTimeRate();
}

void EndRestMessages()
{
    // The flag is cleared before the other steps, so RestUpdate does not enter this phase again.
    gXStatus.fResting = 0;
    WakeUp();
    GetInterfaceServices().DisableTableRegion(REST_MOUSE_REGION);
    UINT32 uiText = TEXT_REST_ENDS;
    if (gXStatus.fAutoRest)
    {
        // fAutoRest chooses the text, so it is cleared after the choice and not before.
        uiText = AnyPartyMemberCanAct() ? TEXT_AUTO_REST_ENDS : TEXT_REST_CUT_SHORT;
        gXStatus.fAutoRest = 0;
    }
    else if (gXStatus.uiRestEnd != 0)
    {
        uiText =
            gXStatus.uiRestEnd <= gStatus.uiGameSeconds ? TEXT_REST_COMPLETE : TEXT_REST_CUT_SHORT;
    }
    TimeMessage(uiText);

    // Checked when a rest ends, not while time runs: the bound condition is lifted if more than a
    // day has passed since uiCond19Start. Clearing the pending flag first makes this happen once,
    // and the fact is set even if the slot is now empty.
    if (gStatus.fCond19Pending &&
        UINT32(gStatus.uiGameSeconds - gStatus.uiCond19Start) > GAME_DAY_SECONDS)
    {
        gStatus.fCond19Pending = 0;
        gStatus.fCond19Ended = 1;
        const INT32 iSlot = gStatus.iCond19Slot;
        if (CharOccupied(iSlot))
        {
            RemoveCharCondition(iSlot, COND_BOUND_TO_MONSTER, false);
            GetConversationServices().PlayPCQuote(PartyPC(iSlot), QUOTE_CONDITION_19_ENDS, 0, 0,
                                                  QUOTE_VOLUME_FULL);
        }
        SetFact(FACT_CONDITION_19_ENDED, 1);
    }
}

void WakeUp()
{
    ConversationServices& conversation = GetConversationServices();
    if (InCombat() && GetCombatServices().CombatInterruptedRest())
    {
        for (INT32 iSlot = 0; iSlot < INT32(MAX_CHARS); ++iSlot)
        {
            if (!CharOccupied(iSlot) || PartyPC(iSlot)->uiWorstCondition >= WORST_CONDITION_DEAD)
                continue;
            // The signed casts let the result fall to 0 or below, which means no sleep. With an
            // attribute of 50, a draw of 90 gives 90 - 20 - 35 = 35 and so 35 / 30 + 1 = 2 turns
            // asleep, while a draw of 55 gives 0.
            const INT32 b = INT32(Random(100)) - 20 -
                            INT32(AttributeCurrent(PartyPC(iSlot), ATTRIBUTE_WAKING) * 70 / 100);
            if (b > 0)
                AddCharCondition(iSlot, COND_ASLEEP, UINT32(b / 30 + 1), 0, false, false);
            else
                CharacterMessage(iSlot,
                                 FormatWide(GameTextOrEmpty(TEXT_STAYS_ASLEEP),
                                            GameTextOrEmpty(ConditionNameText(COND_ASLEEP))));
        }
    }
    for (INT32 iSlot = 0; iSlot < INT32(MAX_CHARS); ++iSlot)
    {
        if (!CharOccupied(iSlot))
            continue;
        conversation.SetPortraitExpression(iSlot, PORTRAIT_NORMAL);
        RPCRecord& rpc = gXStatus.RPC[iSlot];
        // About half of the portraits get a new blink time, 5000 to 9999 milliseconds ahead; the
        // others keep theirs, so the faces do not fall into step.
        if (Random(2) != 0)
            rpc.uiBlinkClock =
                ClockAfter(PORTRAIT_TIMER_BASE_MS + Random(PORTRAIT_TIMER_SPREAD_MS));
        rpc.fWake = 1;
        GetMainScreenServices().MGSSetDirty(1u << iSlot);
    }
    GetMainScreenServices().MGSEnableButtons();
}

void EndResting()
{
    // Drops the rest without messages or WakeUp. The phase keeps its old value, but RestUpdate
    // ignores it while fResting is 0.
    gXStatus.fResting = 0;
    gXStatus.fAutoRest = 0;
    ResetClockRate();
    GetMainScreenServices().MGSReleaseRestOverlays();
    GetRenderServices().SetFullScreenOverlayOnTop(1);
    GetRenderServices().SetOverlayRendererSwitch(1);
}

void ToggleFastClock()
{
    // Works outside the rest phases: fResting is not set, so RestUpdate does not end this fast
    // clock and a second call has to.
    if (GetRenderServices().GetDayClockRate() == CLOCK_RATE_NORMAL)
    {
        DestroyUngroupedMonstersForRest();
        FreezeWorldForRest(CLOCK_RATE_RESTING);
        return;
    }
    ResetClockRate();
}

bool GameClockAccelerated()
{
    return GetRenderServices().GetDayClockRate() != CLOCK_RATE_NORMAL;
}

// ---- turn effects on a character -------------------------------------------

void GameTurnsPassedChar(INT32 iSlot, UINT32 t)
{
    PCRecord* pPC = PartyPC(iSlot);
    if (pPC == nullptr || t == 0)
        return;
    // The order matters: poison, disease and modifiers act before regeneration, and countdowns
    // come late, so a condition in its last turn has had its effect before it is reduced.
    TurnPoison(iSlot, pPC, t);
    TurnDisease(iSlot, pPC, t);
    TurnDarkness(iSlot, pPC, t);
    TurnBindingItem(iSlot, pPC);
    TurnModifiers(iSlot, pPC, t);
    TurnRegeneration(iSlot, pPC, t);
    TurnCountdowns(iSlot, pPC, t);
    TurnItemCreation(pPC, t);
}

// ---- turn effects on a monster ---------------------------------------------

namespace
{
constexpr float MONSTER_HOME_RANGE = 500.0f;
constexpr float MONSTER_STUCK_DISTANCE = 500.0f;
constexpr float VIEW_TEST_LIFT = 1000.0f;
constexpr UINT8 STUCK_CHECK_FIRST = 2;
constexpr UINT8 STUCK_CHECK_LAST = 3;
constexpr UINT8 STUCK_GIVE_UP = 4;
constexpr UINT32 MOVEMENT_HOLDS = 3;
constexpr UINT32 HOLD_ONLY_WHILE_NOT_STUCK = 2;
constexpr UINT8 MAX_COUNTER = 255;

float Distance3(const Vector3& a, const Vector3& b)
{
    const float dx = a.x - b.x, dy = a.y - b.y, dz = a.z - b.z;
    return std::sqrt(dx * dx + dy * dy + dz * dz);
}

bool IsZero(const Vector3& v)
{
    return v.x == 0.0f && v.y == 0.0f && v.z == 0.0f;
}

Vector3 Lifted(Vector3 point, float flLift)
{
    point.y += flLift;
    return point;
}

// Inside the camera view or in clear line from the party camera.
bool PartyCanSee(const Vector3& point)
{
    // The address of x is passed as an array of three floats, so x, y and z must lie next to each
    // other in Vector3. The line test is made when the point is outside the camera view.
    if (GetObjectServices().IsPointInCameraView(&point.x))
        return true;
    float camera[3];
    GetWorldServices().GetGDCameraPosition(camera);
    return GetWorldServices().IsLineClear(camera, &point.x, false);
}

Vector3 RecordPosition(const MonsterInfoRecord* pMonster)
{
    return {pMonster->vPosition[0], pMonster->vPosition[1], pMonster->vPosition[2]};
}

void SetRecordPosition(MonsterInfoRecord* pMonster, const Vector3& v, bool fPrevious)
{
    float* pTarget = fPrevious ? pMonster->vPrevPosition : pMonster->vPosition;
    std::memcpy(pTarget, &v, sizeof(v));
}

Vector3 PreviousPosition(const MonsterInfoRecord* pMonster)
{
    Vector3 v;
    std::memcpy(&v, pMonster->vPrevPosition, sizeof(v));
    return v;
}

// The home of a 3D object, set from its navigator when still zero.
Vector3 HomeOf(Monster* p3D, const Vector3& navigator)
{
    Vector3 home{};
    GetObjectServices().Monster3DGetHome(p3D, &home);
    if (IsZero(home))
    {
        home = navigator;
        GetObjectServices().Monster3DSetHome(p3D, home);
    }
    return home;
}

void PlaceGroupsAt(MonsterInfoEntry* pMonster, const Vector3& point, float flHeading)
{
    // Positions are set through the group, so a monster with group 0 or an unknown group stays
    // where it is, and the other members move along with a grouped one.
    MonsterGroupEntry* pGroup =
        pMonster->uiGroupID != 0 ? GroupFromID(pMonster->uiGroupID) : nullptr;
    if (pGroup != nullptr)
        GroupFormationPositions(pGroup, point, flHeading, true, true, true, false);
}

void ResetStuck(MonsterInfoEntry* pMonster, bool fClearCounter)
{
    // Keeping the counter lets a monster that stays stuck go on towards STUCK_GIVE_UP; clearing it
    // ends the whole sequence.
    if (fClearCounter)
        pMonster->ubAIState = 0;
    pMonster->ubMoveFlags = 0;
    pMonster->ubAITimer = 0;
}

void MonsterGoesHome(MonsterInfoEntry* pMonster, Navigator* pNavigator, const Vector3& navigator)
{
    // Just the home is tested for visibility here, not the place the monster leaves. Within 500
    // units of home nothing is moved.
    const Vector3 home = HomeOf(pMonster->p3D, navigator);
    if (Distance3(navigator, home) > MONSTER_HOME_RANGE &&
        !PartyCanSee(Lifted(home, VIEW_TEST_LIFT)))
        PlaceGroupsAt(pMonster, home, GetWorldServices().NavigatorGetHeading(pNavigator));
}

bool MovementHeld(MonsterInfoEntry* pMonster)
{
    for (UINT32 uiHold = 0; uiHold < MOVEMENT_HOLDS; ++uiHold)
    {
        // The third hold stops counting once the stuck counter is above 1, so it cannot block the
        // attempts to free the monster.
        if (uiHold == HOLD_ONLY_WHILE_NOT_STUCK && pMonster->ubAIState > 1)
            continue;
        if (GetObjectServices().Monster3DMovementHold(pMonster->p3D, uiHold))
            return true;
    }
    return false;
}

// A wandering monster that is stuck or strayed is put back where the party
// does not see it happen.
void MonsterUnstick(MonsterInfoEntry* pMonster, Navigator* pNavigator, const Vector3& navigator)
{
    WorldServices& world = GetWorldServices();
    // vPosition takes the present place while vPrevPosition still holds the one from the last
    // call, so their distance shows how far the monster got in between.
    SetRecordPosition(pMonster, navigator, false);
    const UINT8 c = pMonster->ubAIState;
    const float flHeading = world.NavigatorGetHeading(pNavigator);
    // After the tries at counts 2 and 3 the group is sent home, but just when neither its present
    // place nor its home can be seen. Otherwise the counter stays high and the move is tried again
    // on the next call.
    if (c >= STUCK_GIVE_UP)
    {
        const Vector3 home = HomeOf(pMonster->p3D, navigator);
        if (!PartyCanSee(Lifted(navigator, VIEW_TEST_LIFT)) &&
            !PartyCanSee(Lifted(home, VIEW_TEST_LIFT)))
        {
            PlaceGroupsAt(pMonster, home, flHeading);
            ResetStuck(pMonster, true);
        }
    }
    else if (c >= STUCK_CHECK_FIRST && c <= STUCK_CHECK_LAST &&
             Distance3(RecordPosition(pMonster), PreviousPosition(pMonster)) <
                 MONSTER_STUCK_DISTANCE)
    {
        // A monster that has a path node at its position or sees the party is not moved. Its flags
        // are reset but its counter goes on.
        if (world.PathingFindNode(navigator) || pMonster->PartySight.fSeesParty)
        {
            ResetStuck(pMonster, false);
        }
        else
        {
            Vector3 point{};
            // Without a usable path point the monster's own position serves, so the group is
            // formed up again on the spot.
            if (!world.PathGetCurrentPoint(pNavigator, &point) || IsZero(point))
                point = navigator;
            const bool fSeen = PartyCanSee(point);
            if (!fSeen)
                PlaceGroupsAt(pMonster, point, flHeading);
            // The counter is cleared if the group could be moved unseen. If the party was
            // watching, it is kept and the next call goes a step further.
            ResetStuck(pMonster, !fSeen);
        }
    }
    // A counter of 0 means that no check is running and stays 0 here. From 1 it rises once per
    // call, whatever the number of turns, and stops at 255 instead of wrapping to 0.
    if (pMonster->ubAIState > 0 && pMonster->ubAIState < MAX_COUNTER)
        ++pMonster->ubAIState;
    SetRecordPosition(pMonster, RecordPosition(pMonster), true);
}

UINT8 CounterRestart(UINT32 uiLength)
{
    // A length of 10 gives 5 to 14. The minimum of 1 matters for tiny lengths: a 0 would leave
    // both counters at 0, and MonsterTimeCounters would then stop alternating.
    const UINT32 uiValue = std::max<UINT32>(Random(uiLength) + uiLength / 2, 1);
    return UINT8(std::min<UINT32>(uiValue, MAX_COUNTER));
}

void MonsterTimeCounters(MonsterInfoEntry* pMonster, UINT32 t)
{
    ObjectServices& objects = GetObjectServices();
    UINT8 counter0 = pMonster->ubTimeCounter[0];
    UINT8 counter1 = pMonster->ubTimeCounter[1];
    // The two counters take turns: when one runs out the other is started with a new random
    // length. Turns beyond the end are not carried over, and if both are 0 nothing happens.
    if (counter0 > 0)
    {
        counter0 = t >= counter0 ? 0 : UINT8(counter0 - t);
        if (counter0 == 0)
            counter1 = CounterRestart(objects.Monster3DCycleLength(pMonster->p3D, 1));
    }
    else if (counter1 > 0)
    {
        counter1 = t >= counter1 ? 0 : UINT8(counter1 - t);
        if (counter1 == 0)
            counter0 = CounterRestart(objects.Monster3DCycleLength(pMonster->p3D, 0));
    }
    pMonster->ubTimeCounter[0] = counter0;
    pMonster->ubTimeCounter[1] = counter1;
}

INT32 MonsterModifier(const MonsterInfoRecord* pMonster, UINT32 uiIndex)
{
    // Reads the byte as signed, so it does not suit poison, which can exceed 127 and is read
    // directly below.
    return INT32(INT8(pMonster->bMods.ubMod[uiIndex]));
}

void MonsterPoolsPerTurn(MonsterInfoEntry* pMonster, UINT32 t)
{
    const UINT32 p = pMonster->bMods.ubMod[MOD_POISON];
    if (p > 0)
    {
        // The extra half depends on the monster's own combat flag, so one outside the fight takes
        // plain poison damage even during party combat.
        UINT64 d = UINT64(t) * p;
        if (pMonster->fInCombat)
            d += d / 2;
        WoundMonster(pMonster, Saturate(d), nullptr, true, InCombat(), false, nullptr, false);
    }
    const MonsterDBRecord* pSpecies = MonsterDBFromInfo(pMonster);
    const INT64 iHPRegen = pSpecies != nullptr ? pSpecies->bHPRegen : 0;
    const INT64 iStaminaRegen = pSpecies != nullptr ? pSpecies->bStaminaRegen : 0;
    // Species and modifier are netted before anything is applied: +2 and -3 over 4 turns make one
    // wound of 4. The 64-bit product leaves room for the large turn counts that CatchUpMonsters
    // can pass.
    const INT64 kHP = INT64(t) * (iHPRegen + MonsterModifier(pMonster, MOD_HIT_POINTS));
    if (kHP > 0 && pMonster->uiHP < pMonster->uiHPMax)
        HealMonster(pMonster, Saturate(UINT64(kHP)), false);
    else if (kHP < 0)
        WoundMonster(pMonster, Saturate(UINT64(-kHP)), nullptr, false, false, false, nullptr,
                     false);
    const INT64 kStamina = INT64(t) * (MonsterModifier(pMonster, MOD_STAMINA) + iStaminaRegen);
    if (kStamina > 0)
        RestoreMonsterStamina(pMonster, Saturate(UINT64(kStamina)), false);
    else if (kStamina < 0)
        FatigueMonster(pMonster, Saturate(UINT64(-kStamina)), nullptr);
}

void MonsterRegeneration(MonsterInfoEntry* pMonster, UINT32 t, bool fCatchingUp)
{
    // Turns caught up after an absence count as rest, at the full factor. Otherwise a monster in
    // combat regenerates nothing and an idle one at half rate.
    float f = gXStatus.fResting || fCatchingUp ? 1.0f : (pMonster->fInCombat ? 0.0f : 0.5f);
    if (pMonster->uiCondition[COND_DISEASED] != 0)
        f *= 0.25f;
    // flRegen holds pairs: the hit point rate and its accumulator at 0 and 1, the stamina rate and
    // its accumulator at 2 and 3.
    float flAccum = pMonster->flRegen[1];
    Regenerate(pMonster->uiHP < pMonster->uiHPMax, f, t, pMonster->flRegen[0], flAccum,
               [&](UINT32 n) { HealMonster(pMonster, n, false); });
    pMonster->flRegen[1] = flAccum;
    flAccum = pMonster->flRegen[3];
    Regenerate(pMonster->uiStamina < pMonster->uiStaminaMax, f, t, pMonster->flRegen[2], flAccum,
               [&](UINT32 n) { RestoreMonsterStamina(pMonster, n, false); });
    pMonster->flRegen[3] = flAccum;
}

void MonsterCountdowns(MonsterInfoEntry* pMonster, UINT32 t)
{
    const UINT32 uiID = pMonster->uiMonsterID;
    for (UINT32 c = 0; c < CONDITION_COUNT; ++c)
    {
        const UINT32 uiDuration = pMonster->uiCondition[c];
        if (uiDuration >= 1 && uiDuration < DURATION_LASTING)
            ReduceMonsterCondition(uiID, c, t);
    }
    for (UINT32 e = 0; e < ENCHANTMENT_COUNT; ++e)
    {
        const UINT32 uiDuration = pMonster->Enchantment[e].uiDuration;
        if (uiDuration < 1 || uiDuration >= DURATION_LASTING)
            continue;
        if (t >= uiDuration)
            ClearMonsterEnchantment(uiID, e);
        else
            ReduceMonsterEnchantment(uiID, e, t);
    }
    CombatServices& combat = GetCombatServices();
    for (UINT32 i = 0; i < MONSTER_SPELL_EFFECTS; ++i)
    {
        SpellEffectEntry entry;
        // The entry is copied out, changed and copied back. The duration is compared in 64 bits,
        // so after the test t is smaller than the duration and fits the INT32 cast.
        std::memcpy(&entry, &pMonster->SpellEffect[i], sizeof(entry));
        if (!entry.fActive || UINT32(entry.iValue[2]) == SPELL_EFFECT_LASTING)
            continue;
        if (INT64(entry.iValue[2]) <= INT64(t))
        {
            // The clear gets the stored entry, not the local copy, and the loop moves on so that
            // the old copy is not written over it.
            combat.ClearMonsterSpellEffect(pMonster, &pMonster->SpellEffect[i]);
            continue;
        }
        entry.iValue[2] -= INT32(t);
        std::memcpy(&pMonster->SpellEffect[i], &entry, sizeof(entry));
    }
    if (pMonster->fInCombat)
        combat.AgeMonsterCombatEffects(pMonster, t);
}
} // namespace

void MonsterTurnsPassed(MonsterInfoEntry* pMonster, UINT32 t, bool fCatchingUp)
{
    if (pMonster == nullptr || t == 0)
        return;
    if (pMonster->fInCombat)
    {
        GetCombatServices().MonsterCombatSpellEffectTurnStep(pMonster);
    }
    else if (pMonster->p3D != nullptr)
    {
        ObjectServices& objects = GetObjectServices();
        Navigator* pNavigator = objects.Monster3DNavigator(pMonster->p3D);
        // The recorded position is the fallback when the object has no navigator.
        Vector3 navigator = RecordPosition(pMonster);
        if (pNavigator != nullptr)
            GetWorldServices().NavigatorGetPosition(pNavigator, &navigator);
        // On the fast clock a monster is neither freed from being stuck nor are its time counters
        // run, but one bound to its home can still be sent back there.
        const bool fNormalClock = !GameClockAccelerated();
        if (objects.Monster3DHomeBound(pMonster->p3D))
            MonsterGoesHome(pMonster, pNavigator, navigator);
        else if (fNormalClock && !MovementHeld(pMonster))
            MonsterUnstick(pMonster, pNavigator, navigator);
        if (fNormalClock)
            MonsterTimeCounters(pMonster, t);
    }
    // This part runs for a monster without a 3D object too, so absent models do not stop poison,
    // regeneration or countdowns.
    MonsterPoolsPerTurn(pMonster, t);
    MonsterRegeneration(pMonster, t, fCatchingUp);
    MonsterCountdowns(pMonster, t);
}

void ComputeMonsterRegenRates(MonsterInfoEntry* pMonster)
{
    auto boost = [pMonster](UINT32 uiModifier)
    { return pMonster->bMods.ubMod[uiModifier] != 0 ? FAST_REGEN_FACTOR : 1.0f; };
    // The modifier is added to the base rate before the boost: a maximum of 100 with +1 gives 0.25
    // + 1 = 1.25, or 1.875 when boosted. UpdateMonsterMods calls this after its sums, so the rates
    // follow the current bMods.
    pMonster->flRegen[0] = ((float(pMonster->uiHPMax) * 0.4f + 20.0f) * ONE_240TH +
                            float(MonsterModifier(pMonster, MOD_HIT_POINTS))) *
                           boost(MOD_FAST_HP_REGEN);
    pMonster->flRegen[2] = ((float(pMonster->uiStaminaMax) * 0.9f + 20.0f) * ONE_240TH +
                            float(MonsterModifier(pMonster, MOD_STAMINA))) *
                           boost(MOD_FAST_STAMINA_REGEN);
}

void CatchUpMonsters()
{
    const INT32 iLevel = gStatus.iCurrentLevel;
    if (iLevel < 0 || iLevel >= INT32(LEVEL_STATISTICS_COUNT))
        return;
    const UINT32 uiLeft = gStatus.LevelStats[iLevel].uiTimeLastLeft;
    // A level cannot have been left after now; a later time gives no turns.
    if (uiLeft > gStatus.uiGameSeconds)
        return;
    // The elapsed seconds are widened before the multiplication, because 5,000,000 seconds already
    // make 5,000,000,000 milliseconds, more than 32 bits hold. A remainder shorter than a turn is
    // dropped.
    const UINT64 uiTurns = UINT64(gStatus.uiGameSeconds - uiLeft) * MS_PER_SECOND / GAME_TURN_MS;
    if (uiTurns > 0)
        MonstersTurnsPassed(Saturate(uiTurns), true);
}
