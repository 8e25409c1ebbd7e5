/*
 * Carries a spell from its release to its end: casts in flight sit in one shared list, and
 * SpellCastingDone steps them, applying each once its visuals allow and later reporting and
 * deleting it. Missiles add their hits to the cast that holds them, and the results become one
 * combat message. A monster's spell action is started and polled here, its completion depending on
 * the state of that same list. The lure is the exception to the flow: it lasts a number of turns
 * instead of the length of its visuals, and it is saved and loaded as its own chunk. The last part
 * is plain arithmetic for failure, backfire and the outcome of a roll, with the random number
 * passed in.
 */
#include "combat/SpellCasts.h"

#include <algorithm>
#include <cstring>
#include <iterator>
#include <memory>
#include <string>

#include "combat/Combat.h"
#include "combat/CombatSupport.h"
#include "combat/Hostility.h"
#include "combat/SpellBooks.h"
#include "combat/SpellCasting.h"
#include "combat/SpellEffects.h"
#include "combat/SpellTargets.h"
#include "combat/Targeting.h"
#include "game/AttributesSkills.h"
#include "game/Chunk.h"
#include "game/Configuration.h"
#include "game/LoadSaveGame.h"
#include "game/MonsterManager.h"
#include "objects/Missile.h"
#include "objects/Spell.h"
#include "objects/SpellTable.h"
#include "platform/DebugOutput.h"
#include "platform/Format.h"
#include "platform/LittleEndian.h"
#include "services/MainScreenServices.h"
#include "services/MonsterCycles.h"
#include "services/ObjectServices.h"
#include "services/ServiceRegistry.h"
#include "services/WorldServices.h"
#include "sr/srAssert.h"
#include "world/Octree.h"
#include "world/PartyCamera.h"

namespace
{
constexpr UINT32 COND_SILENCED = 8;
constexpr UINT8 TYPE_SPEAKS_SILENCED_A = 4;
constexpr UINT8 TYPE_SPEAKS_SILENCED_B = 5;
constexpr UINT8 TYPE_SPEAKS_SILENCED_C = 13;
} // namespace

bool SpellCastableNow(INT32 iSlot, INT32 iSpell)
{
    return SpellCastableNow(OccupiedChar(iSlot), iSpell);
}

namespace
{
// Byte offset in the monster's ActionData where StartMonsterSpell leaves the chosen power and
// MonsterPendingSpell picks it up; both must use the same offset and byte order.
constexpr UINT32 ACTION_DATA_POWER = 0;
constexpr INT32 MONSTER_SPELL_CYCLE = CYCLE_SPELL;
} // namespace

// The outputs are written only when the result is true. The power is meaningful once
// StartMonsterSpell has stored it for this action.
bool MonsterPendingSpell(MonsterInfoEntry* pMonster, INT32* piSpell, INT32* piPower)
{
    constexpr INT32 ACTION_SPELL = 2;
    if (pMonster == nullptr || pMonster->iCombatAction != ACTION_SPELL)
        return false;
    *piSpell = pMonster->iActionParam;
    *piPower = INT32(GetLE32(pMonster->ActionData + ACTION_DATA_POWER));
    return true;
}

bool StartMonsterSpell(MonsterInfoEntry* pMonster)
{
    if (pMonster == nullptr || pMonster->p3D == nullptr)
        return false;
    const INT32 iSpell = pMonster->iActionParam;
    if (!MonsterOKToCastSpell(pMonster, iSpell))
        return false;
    const INT32 iPower = MonsterChoosePowerLevel(pMonster, iSpell);
    // The level is fixed before the animation begins, so the release uses this stored choice
    // instead of choosing again.
    PutLE32(pMonster->ActionData + ACTION_DATA_POWER, UINT32(iPower));
    TurnMonsterToTarget(pMonster);
    // Cleared before the cycle starts: a flag left over from an earlier spell would let
    // ContinueMonsterSpell end the action before this one is released.
    pMonster->fSpellReleased = 0;
    GetObjectServices().Monster3DSetCycle(pMonster->p3D, MONSTER_SPELL_CYCLE, 0);
    return true;
}

UINT32 ContinueMonsterSpell(MonsterInfoEntry* pMonster)
{
    if (pMonster == nullptr || gpCombat == nullptr)
        return COMBAT_ACTION_COMPLETED;
    // The cast completes the action once it lands (or fizzles); until the
    // spell leaves the monster, the action is under way.
    if (gpCombat->eCombatActionStatus == COMBAT_ACTION_COMPLETED)
        return COMBAT_ACTION_COMPLETED;
    // Covers a release that left no cast waiting, which nothing else would mark as completed. A
    // running lure does not hold the action open, because NoSpellCastPending skips casts with
    // turns left.
    if (pMonster->fSpellReleased != 0 && NoSpellCastPending())
        return COMBAT_ACTION_COMPLETED;
    return COMBAT_ACTION_IN_PROGRESS;
}

WideString SpellNameText(INT32 iSpell)
{
    const SpellTableRecord* pRecord = SpellTableEntry(iSpell);
    if (pRecord == nullptr)
        return WideString(u"");
    // One character longer than the table's field and zero-filled, so a name that fills the whole
    // field is still terminated.
    char16_t wzName[SPELL_NAME_LENGTH + 1] = {};
    for (size_t i = 0; i < SPELL_NAME_LENGTH && pRecord->awcName[i] != 0; ++i)
        wzName[i] = char16_t(pRecord->awcName[i]);
    return WideString(wzName);
}

// Silence blocks a monster's spell with one exception: a spell with fList3 set, cast by a species
// of one of the three listed types. An unknown spell or species gets no exception and counts as
// silenced.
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

// ---- the casts in flight ------------------------------------------------------------
namespace
{
constexpr INT32 SPELL_DEATH_MARK = 79;
constexpr INT32 SPELL_DEATH_MARK_BURST = 118;
constexpr INT32 SPELL_KIND_POINT_MISSILE = 6;
constexpr INT32 SPELL_KIND_PARTY = 2;
constexpr float EFFECT_POINT_LOWERING = 1000.0f;
constexpr UINT8 LURE_SECOND_BEHAVIOUR = 3;
constexpr const char* LURE_SECOND_EFFECT = "hyp_lure2";
// Only the space reserved at the start; the list grows past five casts if it must.
constexpr size_t IN_FLIGHT_CAPACITY = 5;

constexpr UINT32 TEXT_NOTHING_HAPPENED = 421;
constexpr UINT32 TEXT_DAMAGE_ONE_HIT = 410;
constexpr UINT32 TEXT_DAMAGE_HITS = 409;
constexpr UINT32 TEXT_TARGET_MESSAGE = 913;
// The counters' texts for a count of one; the text for several follows.
constexpr UINT32 COUNTER_TEXT_ONE[SPELL_RESULT_COUNTERS] = {0,   845, 849, 853, 857, 861, 865,
                                                            869, 873, 877, 881, 885, 889, 893,
                                                            897, 901, 909, 905, 913, 917};

// Byte layout of the saved lure: spell at 0, turns at 4, source at 8, target at 60, first source
// at 92, first target at 144, four flag bytes at 176 and the amount block from 180 to the end. The
// asserts below stop the build if a changed image size would shift a field and make existing saves
// unreadable.
constexpr UINT32 HYPN_OFFSET_SPELL = 0;
constexpr UINT32 HYPN_OFFSET_TURNS = 4;
constexpr UINT32 HYPN_OFFSET_SOURCE = 8;
constexpr UINT32 HYPN_OFFSET_TARGET = HYPN_OFFSET_SOURCE + SOURCE_IMAGE_SIZE;
constexpr UINT32 HYPN_OFFSET_FIRST_SOURCE = HYPN_OFFSET_TARGET + TARGET_IMAGE_SIZE;
constexpr UINT32 HYPN_OFFSET_FIRST_TARGET = HYPN_OFFSET_FIRST_SOURCE + SOURCE_IMAGE_SIZE;
constexpr UINT32 HYPN_OFFSET_FLAGS = HYPN_OFFSET_FIRST_TARGET + TARGET_IMAGE_SIZE;
constexpr UINT32 HYPN_OFFSET_AMOUNT = HYPN_OFFSET_FLAGS + 4;
static_assert(HYPN_OFFSET_TARGET == 60 && HYPN_OFFSET_FIRST_SOURCE == 92 &&
              HYPN_OFFSET_FIRST_TARGET == 144 && HYPN_OFFSET_FLAGS == 176 &&
              HYPN_OFFSET_AMOUNT == 180);
static_assert(HYPN_OFFSET_AMOUNT + AMOUNT_BLOCK_SIZE == HYPN_CHUNK_SIZE);

// The list owns its casts through raw pointers, so whoever takes one out must also delete it. The
// effects and missiles a cast points to belong to the world and are only flagged for removal.
std::vector<SpellCast*>& InFlight()
{
    static std::vector<SpellCast*> s_casts = []
    {
        std::vector<SpellCast*> casts;
        casts.reserve(IN_FLIGHT_CAPACITY);
        return casts;
    }();
    return s_casts;
}

bool IsLure(const SpellCast* pCast)
{
    return pCast->fLure != 0;
}

// A lure is over once its turns are spent; a count below 0 read from a
// file would otherwise keep it for ever.
bool LureSpent(const SpellCast* pCast)
{
    return pCast->iTurnsLeft <= 0;
}

// A cast with neither effects nor missiles counts as finished at once, so a spell without visuals
// is not held up.
bool CastFinished(const SpellCast* pCast)
{
    for (const Spell* pEffect : pCast->effects)
    {
        if (pEffect->fFinished == 0)
            return false;
    }
    for (const Missile* pMissile : pCast->missiles)
    {
        if (pMissile->fDone == 0)
            return false;
    }
    return true;
}

INT32 AmountWord(const SpellCast* pCast, UINT32 uiOffset)
{
    return INT32(GetLE32(pCast->amount + uiOffset));
}

// The effect name of a spell as a terminated string.
std::string EffectNameOf(INT32 iSpell)
{
    const SpellTableRecord* pRecord = SpellTableEntry(iSpell);
    if (pRecord == nullptr)
        return std::string();
    const char* pacName = pRecord->acEffectName;
    // The table field may be filled to its last byte without a terminator, so the length is
    // bounded by the field size.
    return std::string(pacName, strnlen(pacName, SPELL_EFFECT_NAME_SIZE));
}

Spell* AddPointExplosion(SpellCast* pCast, const Vector3& at, const char* pacName, INT32 iPower,
                         UINT8 ubPendingBehaviour)
{
    Spell* pEffect = CreateSpellExplosionEffect(at, pacName, iPower, 0, 0);
    if (pEffect == nullptr)
        return nullptr;
    // The cast keeps this pointer and reads fFinished from it in CastFinished, so the effect must
    // not remove itself until the cast is released and sets the flag again.
    pEffect->fRemoveWhenFinished = 0;
    // Set before the effect is placed in the world, so it is already there when the effect starts;
    // 0 leaves the effect's own behaviour alone.
    if (ubPendingBehaviour != 0)
        pEffect->Rep().bPendingBehaviour = ubPendingBehaviour;
    pEffect->PlaceAndAdd(nullptr);
    pCast->effects.push_back(pEffect);
    return pEffect;
}

void ApplyCast(SpellCast* pCast)
{
    // StepCast leaves a cast alone once this is set, which is what keeps the spell from being
    // applied again on later frames.
    pCast->fApplied = 1;
    // Only a hostile spell that went where it was aimed provokes the listed monsters; a backfired
    // or reflected one does not.
    if (SpellIsHostile(pCast->iSpell) && pCast->source.fBackfire == 0 &&
        pCast->source.fReflection == 0)
    {
        for (const INT32 iMonsterID : pCast->monsters)
        {
            Target target;
            target.iType = TARGET_TYPE_MONSTER;
            target.iMonsterID = iMonsterID;
            ProvokeTarget(&pCast->source, &target);
        }
    }
    ApplySpellQueueEffect(pCast);
    // The action to complete belongs to the monster in firstSource, the one that began the cast,
    // and not to whatever source holds by now. Outside combat there is no action to complete.
    if (pCast->firstSource.iType != SOURCE_TYPE_MONSTER || gpCombat == nullptr)
        return;
    const INT32 iMonster = pCast->firstSource.iMonsterID;
    if (iMonster == BAD_INDEX)
    {
        srAssertFail("pOrigSource->iMonsterID != -1", __FILE__, __LINE__, nullptr);
        return;
    }
    MonsterInfoEntry* pActing = gpCombat->pActionMonsterInfo;
    // A cast may land while another monster is acting; completing the action then would cut that
    // monster's turn short.
    if (pActing != nullptr && INT32(pActing->uiMonsterID) == iMonster)
    {
        DEBUG_MSG(FormatString("SpellCastingDone (Monster ID %d): CombatActionStatus = COMPLETED",
                               iMonster));
        gpCombat->eCombatActionStatus = COMBAT_ACTION_COMPLETED;
    }
}

// The kind-6 missile has landed: its explosion replaces it in the cast.
void ExplodePointMissile(SpellCast* pCast)
{
    // Cleared even when no missile is left, so that a later StepCast goes on to ApplyCast instead
    // of coming back here.
    pCast->fPointMissilePending = 0;
    if (pCast->missiles.empty())
        return;
    Missile* pMissile = pCast->missiles.front();
    // Out of the list, the missile is no longer waited for or flagged by the cast; the flag set
    // next leaves its removal to the missile itself.
    pCast->missiles.erase(pCast->missiles.begin());
    pMissile->fRemoveWhenDone = 1;
    Vector3 at(0, 0, 0);
    pMissile->GetPosition(at);
    at.y -= EFFECT_POINT_LOWERING;
    // The power comes from the amount block the missile carried, not from the cast's own.
    const INT32 iPower = INT32(GetLE32(pMissile->abAmount + AMOUNT_OFFSET_POWER));
    AddPointExplosion(pCast, at, EffectNameOf(pCast->iSpell).c_str(), iPower, 0);
}

// Picks the spells whose results are gathered from missile hits, so that their report has to wait
// for the end of the cast. Kinds 6 and 2 and spells without power dice are left out.
bool ReportsMissileResults(INT32 iSpell)
{
    const SpellTableRecord* pRecord = SpellTableEntry(iSpell);
    if (pRecord == nullptr || pRecord->fMissile == 0 || IsSpellWithoutPowerDice(iSpell))
        return false;
    const INT32 iKind = pRecord->iTargetKind;
    return iKind != SPELL_KIND_POINT_MISSILE && iKind != SPELL_KIND_PARTY;
}

constexpr UINT32 TEXT_DEATH_MARK = 405;

// A marked target that died bursts: spell 118 goes off where it fell.
void EndDeathMark(SpellCast* pCast)
{
    const Target& marked = pCast->target;
    Target at;
    at.iType = TARGET_TYPE_3D_POINT;
    const bool fDetailed = gConfig.fDetailedCombatMessages != 0;
    if (marked.iType == TARGET_TYPE_MONSTER)
    {
        MonsterInfoEntry* pMonster =
            marked.iMonsterID > 0
                ? MonsterInfoFromID(__LINE__, __FILE__, UINT32(marked.iMonsterID), false)
                : nullptr;
        // A monster that is gone or still alive when the mark ends causes no burst.
        if (pMonster == nullptr || pMonster->uiHP > 0)
            return;
        Vector3 position(0, 0, 0);
        if (pMonster->p3D != nullptr)
            GetObjectServices().Monster3DGetPosition(pMonster->p3D, &position);
        bool fFound = false;
        // The burst is set on the ground below the monster; where no ground is found, it stays at
        // the monster's own height.
        const float flGround = GroundHeightAt(position, &fFound);
        if (fFound)
            position.y = flGround;
        at.vPosition[0] = position.x;
        at.vPosition[1] = position.y;
        at.vPosition[2] = position.z;
        if (IsMainScreenServicesRegistered())
            GetMainScreenServices().MGSMonsterMessage(pMonster->uiMonsterID,
                                                      GameTextOrEmpty(TEXT_DEATH_MARK));
    }
    else if (marked.iType == TARGET_TYPE_CHAR)
    {
        const PCRecord* pPC = OccupiedChar(marked.iChar);
        if (pPC == nullptr || pPC->uiHP > 0)
            return;
        Vector3 camera(0, 0, 0);
        GetGDCameraPosition(&camera);
        // A party member has no position of its own here, so the burst goes off at the camera
        // point brought down by the eye height.
        if (IsWorldServicesRegistered())
            camera.y -= GetWorldServices().PartyEyeHeight();
        at.vPosition[0] = camera.x;
        at.vPosition[1] = camera.y;
        at.vPosition[2] = camera.z;
        if (IsMainScreenServicesRegistered())
            GetMainScreenServices().MGSCharacterMessage(marked.iChar,
                                                        GameTextOrEmpty(TEXT_DEATH_MARK));
    }
    else
        return;
    (void)fDetailed;
    const INT32 iPower = AmountWord(pCast, AMOUNT_OFFSET_POWER);
    const INT32 iBonus = AmountWord(pCast, AMOUNT_OFFSET_BONUS);
    // The burst takes over the source, power and bonus of the mark and is cast with a failure
    // chance of 0. It may join the casts in flight while SpellCastingDone is still walking them.
    CastSpell(SPELL_DEATH_MARK_BURST, pCast->source, at, iPower, iBonus, 0, false, nullptr,
              CASTER_KIND_ANY, nullptr, nullptr);
}

} // namespace

// For a cast that is not in the list: nothing here takes it out, and a listed one would leave a
// dangling pointer behind. Effects and missiles still running play to their end and then remove
// themselves.
void DeleteAppliedCast(SpellCast* pCast)
{
    if (pCast == nullptr)
        return;
    for (Spell* pEffect : pCast->effects)
        pEffect->fRemoveWhenFinished = 1;
    for (Missile* pMissile : pCast->missiles)
        pMissile->fRemoveWhenDone = 1;
    delete pCast;
}

namespace
{
void ReleaseCast(SpellCast* pCast)
{
    for (Spell* pEffect : pCast->effects)
    {
        pEffect->fRemoveWhenFinished = 1;
        // A lure ends by its turns, not by its visuals, so its effects may still be running and
        // have to be told to finish.
        if (IsLure(pCast))
            pEffect->fFinished = 1;
    }
    for (Missile* pMissile : pCast->missiles)
        pMissile->fRemoveWhenDone = 1;
    delete pCast;
}

// Expects a cast already taken out of the list, and the pointer is invalid afterwards. The report,
// the reflection pass and the death mark all read the cast, so the release comes last.
void EndCast(SpellCast* pCast)
{
    if (ReportsMissileResults(pCast->iSpell))
    {
        SpellCastResultMessage(pCast);
        SpellReflectionPass(pCast);
    }
    if (pCast->iSpell == SPELL_DEATH_MARK)
        EndDeathMark(pCast);
    ReleaseCast(pCast);
}

// Returns true when the cast created an effect this frame.
bool StepCast(SpellCast* pCast)
{
    const bool fFinished = CastFinished(pCast);
    if (pCast->fApplied != 0)
        return false;
    const SpellTableRecord* pRecord = SpellTableEntry(pCast->iSpell);
    const bool fNoWait = pRecord == nullptr || pRecord->fWaitForVisuals == 0;
    // An unapplied cast moves on in three cases: the spell does not wait for visuals and has no
    // point missile under way, it is a lure, or all its visuals are done. A point missile thus
    // takes two steps: on landing it is swapped for its explosion, and a later frame applies the
    // spell, after the explosion if the spell waits for visuals.
    if (!((fNoWait && pCast->fPointMissilePending == 0) || IsLure(pCast) || fFinished))
        return false;
    if (pCast->fPointMissilePending == 0)
    {
        ApplyCast(pCast);
        return false;
    }
    ExplodePointMissile(pCast);
    return true;
}

// A lure stays until its turns run out, whatever its visuals do. Any other cast must be both
// applied and visually finished, so a spell applied early still waits for its effects and
// missiles.
bool CastEnds(const SpellCast* pCast)
{
    if (IsLure(pCast))
        return LureSpent(pCast);
    return pCast->fApplied != 0 && CastFinished(pCast);
}

// A count of one names the target, any other count is given as a number with the following text.
// Counter 1 at 1 uses text 845 after the target's name; at 3 it gives "3" and text 846. If the
// single target cannot be named, the number 1 stands in its place.
WideString CounterText(const SpellCast* pCast, UINT32 uiCounter)
{
    const UINT32 uiCount = pCast->results.auiCounters[uiCounter];
    const UINT32 uiText = COUNTER_TEXT_ONE[uiCounter];
    if (uiCount != 1)
        return FormatToWideString(u"%ld %s", long(uiCount), GameTextOrEmpty(uiText + 1));
    const Target& target = pCast->target;
    if (target.iType == TARGET_TYPE_CHAR && OccupiedChar(target.iChar) != nullptr)
        return FormatToWideString(u"%s %s", CharName(OccupiedChar(target.iChar)).c_str(),
                                  GameTextOrEmpty(uiText));
    if (target.iType == TARGET_TYPE_MONSTER && target.iMonsterID != BAD_INDEX)
    {
        const MonsterInfoEntry* pMonster =
            MonsterInfoFromID(__LINE__, __FILE__, UINT32(target.iMonsterID), false);
        if (pMonster != nullptr)
            return FormatToWideString(
                u"%s %s", MonsterName(pMonster, MonsterDBFromInfo(pMonster), false).c_str(),
                GameTextOrEmpty(uiText));
    }
    return FormatToWideString(u"%ld %s", long(uiCount), GameTextOrEmpty(uiText));
}

WideString TargetMessageText(const SpellTargetMessage& message)
{
    if (message.iKind == TARGET_TYPE_CHAR && OccupiedChar(message.iSlot) != nullptr)
        return FormatToWideString(u"%s %s!", CharName(OccupiedChar(message.iSlot)).c_str(),
                                  GameTextOrEmpty(TEXT_TARGET_MESSAGE));
    return FormatToWideString(u"%s %s!", message.name.c_str(),
                              GameTextOrEmpty(TEXT_TARGET_MESSAGE));
}

// Compares pointers only and does not look into the missile.
SpellCast* FindCastHolding(const Missile* pMissile)
{
    for (SpellCast* pCast : InFlight())
    {
        if (std::find(pCast->missiles.begin(), pCast->missiles.end(), pMissile) !=
            pCast->missiles.end())
            return pCast;
    }
    return nullptr;
}
} // namespace

// The list takes ownership: the caller must not delete the cast after this. Null is ignored.
void AddSpellCastInFlight(SpellCast* pCast)
{
    if (pCast != nullptr)
        InFlight().push_back(pCast);
}

const std::vector<SpellCast*>& SpellCastsInFlight()
{
    return InFlight();
}

// Casts with turns left, such as a running lure, are passed over; only those with none left count
// as pending.
bool NoSpellCastPending()
{
    for (const SpellCast* pCast : InFlight())
    {
        if (pCast->iTurnsLeft <= 0)
            return false;
    }
    return true;
}

void SpellCastingDone()
{
    std::vector<SpellCast*>& casts = InFlight();
    for (size_t i = 0; i < casts.size();)
    {
        SpellCast* pCast = casts[i];
        const bool fNewEffect = StepCast(pCast);
        if (fNewEffect || !CastEnds(pCast))
        {
            ++i;
            continue;
        }
        // Taken out before EndCast, which may append a new cast through the death mark and so move
        // the vector's storage. The index then points at the next cast, and an appended one is
        // reached in this same pass because the size is read anew.
        casts.erase(casts.begin() + std::ptrdiff_t(i));
        EndCast(pCast);
    }
}

bool SpellCastHoldsMissile(const Missile* pMissile)
{
    return FindCastHolding(pMissile) != nullptr;
}

// Must run while the cast still holds the missile; after RemoveMissileFromSpellCasts the hits find
// no cast and are dropped.
void SpellCastCollectMissile(Missile* pMissile)
{
    SpellCast* pCast = FindCastHolding(pMissile);
    if (pCast == nullptr)
        return;
    pCast->results.uiDamage += pMissile->hits.uiDamage;
    pCast->results.uiHits += pMissile->hits.uiHits;
    for (UINT32 i = 0; i < SPELL_RESULT_COUNTERS && i < MISSILE_HIT_COUNTERS; ++i)
        pCast->results.auiCounters[i] += pMissile->hits.auiCounters[i];
}

// Needed before a missile goes away, since the cast would otherwise go on reading fDone through a
// dead pointer.
void RemoveMissileFromSpellCasts(Missile* pMissile)
{
    if (SpellCast* pCast = FindCastHolding(pMissile))
        std::erase(pCast->missiles, pMissile);
}

WideString SpellCastResultText(SpellCast* pCast)
{
    SpellCastResults& results = pCast->results;
    WideString text;
    // fReported serves both as the sign that a comma is needed and as the sign that something was
    // reported at all. It is kept in the cast, not in this call.
    auto add = [&](const WideString& piece)
    {
        if (results.fReported != 0)
            text += u", ";
        text += piece;
        results.fReported = 1;
    };
    if (results.uiDamage > 0)
    {
        if (results.uiHits == 1)
            add(FormatToWideString(GameTextOrEmpty(TEXT_DAMAGE_ONE_HIT), long(results.uiDamage)));
        else
        {
            // Keeps the division valid when damage was recorded without a hit. The text shows the
            // average per hit, rounded down: 30 damage in 4 hits reads as 4 hits of 7.
            const UINT32 uiHits = std::max<UINT32>(results.uiHits, 1);
            add(FormatToWideString(GameTextOrEmpty(TEXT_DAMAGE_HITS), long(results.uiHits),
                                   long(results.uiDamage / uiHits)));
        }
    }
    // Counter 0 has no text of its own, so the walk begins at 1.
    for (UINT32 i = 1; i < SPELL_RESULT_COUNTERS; ++i)
    {
        if (results.auiCounters[i] != 0)
            add(CounterText(pCast, i));
    }
    for (const SpellTargetMessage& message : results.messages)
        add(TargetMessageText(message));
    results.messages.clear();
    if (results.fReported == 0)
        text = GameTextOrEmpty(TEXT_NOTHING_HAPPENED);
    return text;
}

void SpellCastResultMessage(SpellCast* pCast)
{
    PrintCombatMessage(SpellCastResultText(pCast));
}

void SpellCastsTurnPassed()
{
    bool fLureEnded = false;
    for (SpellCast* pCast : InFlight())
    {
        // Casts without a turn count stay at 0, so the count does not drop below it.
        if (pCast->iTurnsLeft <= 0)
            continue;
        --pCast->iTurnsLeft;
        // Notes only a lure that reaches 0 on this very turn; the cast itself is ended by the next
        // SpellCastingDone.
        fLureEnded = fLureEnded || (IsLure(pCast) && pCast->iTurnsLeft == 0);
    }
    if (!fLureEnded)
        return;
    // Every living monster that is not already dying is put back to move mode 0, since no record
    // is consulted of which ones followed the lure.
    for (MonsterInfoEntry* m = NextMonsterInfo(true); m != nullptr; m = NextMonsterInfo(false))
    {
        const bool fDying = m->p3D != nullptr && GetObjectServices().Monster3DIsDying(m->p3D);
        if (m->uiHP > 0 && !fDying)
            SetMonsterMoveMode(m, 0);
    }
}

void DeletePendingSpellCasts()
{
    // Called once the world that held the casts' effects and missiles is
    // gone or going: their pointers are not touched.
    std::vector<SpellCast*>& casts = InFlight();
    while (!casts.empty())
    {
        delete casts.back();
        casts.pop_back();
    }
}

SpellCast* FindActiveLureEffect()
{
    for (SpellCast* pCast : InFlight())
    {
        if (pCast->iSpell == SPELL_LURE)
            return pCast;
    }
    return nullptr;
}

// The pointer passes through Navigator before it becomes untyped, so a receiver must turn it back
// into a Navigator and no other type: the address of the base part may differ from that of the
// Spell.
void* LureCreature(SpellCast* pLure)
{
    if (pLure == nullptr || pLure->effects.empty())
        return nullptr;
    return static_cast<Navigator*>(pLure->effects.front());
}

// Lowers the caller's own target, not a copy, so the point must come in unlowered. The spell's own
// effect is added first because LureCreature takes the front one.
void LureVisuals(SpellCast* pCast, INT32 iPower, Target* pTarget)
{
    if (pCast == nullptr || pTarget == nullptr)
        return;
    pTarget->vPosition[1] -= EFFECT_POINT_LOWERING;
    const Vector3 at(pTarget->vPosition[0], pTarget->vPosition[1], pTarget->vPosition[2]);
    AddPointExplosion(pCast, at, EffectNameOf(SPELL_LURE).c_str(), iPower, 0);
    AddPointExplosion(pCast, at, LURE_SECOND_EFFECT, iPower, LURE_SECOND_BEHAVIOUR);
}

void RestartLureVisuals(SpellCast* pLure)
{
    // A lure that still shows its effects keeps them; a loaded one has none.
    if (pLure == nullptr || !pLure->effects.empty())
        return;
    // The saved point is already lowered: the visuals go back to it.
    Target at = pLure->target;
    // Cancels the lowering that LureVisuals is about to repeat: a saved height of 200 is raised to
    // 1200 and comes out at 200 again. This is done on a copy, so the cast's target stays as
    // loaded.
    at.vPosition[1] += EFFECT_POINT_LOWERING;
    LureVisuals(pLure, AmountWord(pLure, AMOUNT_OFFSET_POWER), &at);
}

// ---- the HYPN chunk -------------------------------------------------------------------
void StoreLureRecord(const SpellCast& cast, UINT8* pImage)
{
    // Bytes that the source and target writers may leave alone are then 0 and not leftovers from
    // the stack.
    std::memset(pImage, 0, HYPN_CHUNK_SIZE);
    PutLE32(pImage + HYPN_OFFSET_SPELL, UINT32(cast.iSpell));
    PutLE32(pImage + HYPN_OFFSET_TURNS, UINT32(cast.iTurnsLeft));
    StoreSource(cast.source, pImage + HYPN_OFFSET_SOURCE);
    StoreTarget(cast.target, pImage + HYPN_OFFSET_TARGET);
    StoreSource(cast.firstSource, pImage + HYPN_OFFSET_FIRST_SOURCE);
    StoreTarget(cast.firstTarget, pImage + HYPN_OFFSET_FIRST_TARGET);
    pImage[HYPN_OFFSET_FLAGS + 0] = cast.fRepeat;
    pImage[HYPN_OFFSET_FLAGS + 1] = cast.fLure;
    pImage[HYPN_OFFSET_FLAGS + 2] = cast.fPointMissilePending;
    pImage[HYPN_OFFSET_FLAGS + 3] = cast.fApplied;
    std::memcpy(pImage + HYPN_OFFSET_AMOUNT, cast.amount, AMOUNT_BLOCK_SIZE);
}

// Reads into a local cast and hands it over only at the end, so a rejected record leaves the
// caller's cast untouched. Visuals are not part of the record; RestartLureVisuals makes them anew.
bool LoadLureRecord(const UINT8* pImage, UINT32 uiSize, SpellCast* pCast)
{
    constexpr const char* WHERE = "LoadLureRecord";
    // Must stay ahead of any read of pImage: ReadLureImage passes null along with a wrong size
    // just to get this message and the failure.
    if (uiSize != HYPN_CHUNK_SIZE)
    {
        DEBUG_MSG(FormatString("LoadLureRecord: ERROR - chunk of %u bytes, not %u", uiSize,
                               HYPN_CHUNK_SIZE));
        return false;
    }
    SpellCast cast;
    cast.iSpell = INT32(GetLE32(pImage + HYPN_OFFSET_SPELL));
    cast.iTurnsLeft = INT32(GetLE32(pImage + HYPN_OFFSET_TURNS));
    if (cast.iSpell != SPELL_LURE)
    {
        DEBUG_MSG(FormatString("LoadLureRecord: ERROR - spell %d is not a lure", cast.iSpell));
        return false;
    }
    if (!LoadSource(pImage + HYPN_OFFSET_SOURCE, &cast.source, WHERE) ||
        !LoadTarget(pImage + HYPN_OFFSET_TARGET, &cast.target, WHERE) ||
        !LoadSource(pImage + HYPN_OFFSET_FIRST_SOURCE, &cast.firstSource, WHERE) ||
        !LoadTarget(pImage + HYPN_OFFSET_FIRST_TARGET, &cast.firstTarget, WHERE))
        return false;
    cast.fRepeat = pImage[HYPN_OFFSET_FLAGS + 0];
    cast.fLure = pImage[HYPN_OFFSET_FLAGS + 1];
    cast.fPointMissilePending = pImage[HYPN_OFFSET_FLAGS + 2];
    cast.fApplied = pImage[HYPN_OFFSET_FLAGS + 3];
    std::memcpy(cast.amount, pImage + HYPN_OFFSET_AMOUNT, AMOUNT_BLOCK_SIZE);
    *pCast = std::move(cast);
    return true;
}

namespace
{
bool ReadLureImage(CChunkFile* pFile, SpellCast* pCast)
{
    const UINT32 uiSize = pFile->GetChunkBytesLeft();
    if (uiSize != HYPN_CHUNK_SIZE)
        return LoadLureRecord(nullptr, uiSize, pCast);
    UINT8 image[HYPN_CHUNK_SIZE];
    return pFile->Read(image, uiSize) && LoadLureRecord(image, uiSize, pCast);
}
} // namespace

bool SaveLureChunk(CChunkFile* pFile)
{
    const SpellCast* pLure = FindActiveLureEffect();
    // Having no lure is not an error: nothing is written and the save goes on.
    if (pLure == nullptr)
        return true;
    UINT8 image[HYPN_CHUNK_SIZE];
    StoreLureRecord(*pLure, image);
    return pFile->Write(image, HYPN_CHUNK_SIZE);
}

bool LoadLureChunk(CChunkFile* pFile)
{
    auto pCast = std::make_unique<SpellCast>();
    if (!ReadLureImage(pFile, pCast.get()))
        return false;
    // Until this point a failed read frees the cast by itself; from here on the list owns it.
    AddSpellCastInFlight(pCast.release());
    return true;
}

// Parses the chunk into a throwaway cast, which tests it by the same rules as loading without
// touching the casts in flight.
bool CheckLureChunk(CChunkFile* pFile)
{
    SpellCast cast;
    return ReadLureImage(pFile, &cast);
}

bool LureChunkWanted()
{
    return FindActiveLureEffect() != nullptr;
}

void RegisterLureChunk()
{
    SaveChunkOwner owner;
    owner.uiChunkID = MakeChunkID("HYPN");
    owner.pfnWrite = SaveLureChunk;
    owner.pfnRead = LoadLureChunk;
    owner.pfnShouldWrite = LureChunkWanted;
    owner.pfnCheck = CheckLureChunk;
    RegisterSaveChunkOwner(SaveChunkPlace::Game, owner);
}

// ---- the failure roll ------------------------------------------------------------------
namespace
{
// The skill needed at power 7, indexed by the spell's weight from 0 to 16; heavier spells use the
// last entry.
constexpr UINT32 FAILURE_REQUIREMENT[] = {30, 40, 50, 58,  64,  70,  76,  81, 86,
                                          90, 94, 97, 100, 102, 105, 107, 110};
constexpr INT32 FAILURE_REQUIREMENT_TOP = INT32(std::size(FAILURE_REQUIREMENT)) - 1;
constexpr UINT32 FAILURE_POWER_DIVISOR = 7;
constexpr UINT32 FAILURE_SCALE = 70;
constexpr INT32 FAILURE_MAX = 100;
constexpr UINT32 COMBAT_THRESHOLD[] = {80, 60, 40};
constexpr INT32 COMBAT_ADJUST_BASE = 50;
constexpr INT32 BACKFIRE_FLOOR = 6;
constexpr INT32 BACKFIRE_DIVISOR = 3;
constexpr INT32 SPELL_KIND_AROUND_CASTER = 7;
constexpr INT32 AROUND_CASTER_PENALTY = 3;

// The level and half the cost of a spell, the base of its requirement.
INT32 SpellWeight(INT32 iSpell)
{
    const SpellTableRecord* pRecord = SpellTableEntry(iSpell);
    if (pRecord == nullptr)
        return 0;
    const INT32 iLevel = pRecord->iLevel;
    const INT32 iCost = pRecord->iSPCost;
    // A spell of level 3 that costs 5 points weighs 3 + 2 = 5, the half being rounded down.
    return iLevel + iCost / 2;
}
} // namespace

// The table entry scaled by power over 7: weight 5 at power 3 needs 3 * 70 / 7 = 30. A power of 0
// or less needs nothing.
UINT32 SpellFailureRequirement(INT32 iSpell, INT32 iPower)
{
    const INT32 iIndex = std::clamp(SpellWeight(iSpell), 0, FAILURE_REQUIREMENT_TOP);
    return UINT32(std::max(iPower, 0)) * FAILURE_REQUIREMENT[iIndex] / FAILURE_POWER_DIVISOR;
}

// The chance is the missing share of the requirement, scaled to 70: a skill of 12 against 30 gives
// 18 * 70 / 30 = 42, and no skill at all gives 70. A requirement of 0 is met by any skill, so the
// early return also keeps the division from dividing by zero.
INT32 SpellFailureChance(UINT32 uiSkillValue, INT32 iSpell, INT32 iPower)
{
    const UINT32 uiRequirement = SpellFailureRequirement(iSpell, iPower);
    if (uiSkillValue >= uiRequirement)
        return 0;
    const UINT32 uiFailure = (uiRequirement - uiSkillValue) * FAILURE_SCALE / uiRequirement;
    return std::min(INT32(uiFailure), FAILURE_MAX);
}

// Below the difficulty's threshold the chance is unchanged; from there it grows by 2 percent of
// itself per point. At difficulty 1, a stamp of 70 turns a failure of 20 into (10 + 50) * 20 * 2 /
// 100 = 24. The result is not capped at 100, and a difficulty outside the table gives -1.
INT32 CombatFailureAdjusted(INT32 iFailure, UINT32 uiStamp, UINT32 uiDifficulty)
{
    if (uiDifficulty >= std::size(COMBAT_THRESHOLD))
    {
        srAssertFail("CombatFailureAdjust: difficulty", __FILE__, __LINE__, nullptr);
        return -1;
    }
    const UINT32 uiThreshold = COMBAT_THRESHOLD[uiDifficulty];
    if (uiStamp < uiThreshold)
        return iFailure;
    return (INT32(uiStamp - uiThreshold) + COMBAT_ADJUST_BASE) * iFailure * 2 / 100;
}

// Power 4, weight 5 and caster level 7 score 4 + 2 + 3 = 9, or 6 for a spell of kind 7. A caster
// level of -1 halves to 0 and so takes nothing off.
INT32 PowerScore(INT32 iCasterLevel, INT32 iSpell, INT32 iPower)
{
    INT32 iScore = iPower + SpellWeight(iSpell) / 2 + iCasterLevel / 2;
    if (GetSpellTableKind(iSpell, false) == SPELL_KIND_AROUND_CASTER)
        iScore -= AROUND_CASTER_PENALTY;
    return std::max(iScore, 0);
}

INT32 CasterKindFailure(INT32 iFailure, INT32 iCasterKind)
{
    return iCasterKind == CASTER_KIND_SURE_ITEM ? iFailure / 2 : iFailure;
}

// The result is a part of the failure chance, not an extra roll: 30 gives 10, 6 gives 2, and
// anything below 6 gives none. For a sure item or a forced cast it equals the whole chance, so
// each failure backfires.
INT32 SpellBackfireChance(INT32 iFailure, INT32 iCasterKind, bool fForced, bool fCanBackfire)
{
    if (!fCanBackfire)
        return 0;
    if (iCasterKind == CASTER_KIND_SURE_ITEM || fForced)
        return iFailure;
    return iFailure < BACKFIRE_FLOOR ? 0 : iFailure / BACKFIRE_DIVISOR;
}

// One roll settles both questions, with the backfires at the low end. With failure 30 and backfire
// 10, rolls 0 to 9 backfire, 10 to 29 fizzle and 30 or more succeed. A chance of 0 or less
// succeeds whatever the roll.
INT32 SpellRollOutcome(INT32 iFailure, INT32 iBackfire, INT32 iRoll)
{
    if (iFailure <= 0 || iRoll >= iFailure)
        return CAST_DONE;
    return iRoll < iBackfire ? CAST_BACKFIRED : CAST_FIZZLED;
}
