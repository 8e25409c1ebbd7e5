/*
 * Works out who sees whom, who has a clear line of fire, and which monster groups hear a noise.
 * For each monster a party pass fills PartySight (its view of the party) and PartyView (the
 * party's view of it), and a monster pass in combat fills a list with one record per other
 * fighter. Both passes ask the 3D side for a line of sight first and then compare the distance
 * with SightRange; the previous result feeds the next one as alertness. The queries further down
 * mostly read these stored results, so they are as fresh as the last pass. Noise takes a separate
 * path, from MakeNoise through each group's leader to a stored noise or entry into combat.
 */
#include "combat/CombatSight.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

#include "combat/AutoTarget.h"
#include "combat/Combat.h"
#include "combat/CombatSupport.h"
#include "combat/Factions.h"
#include "combat/Hostility.h"
#include "game/AttributesSkills.h"
#include "game/Gameloop.h"
#include "game/MonsterGroup.h"
#include "game/MonsterManager.h"
#include "game/UtilityFunctions.h"
#include "objects/MonsterSight.h"
#include "platform/Clock.h"
#include "platform/DebugOutput.h"
#include "platform/Lists.h"
#include "render/3d.h"
#include "render/3dapi.h"
#include "services/ConversationServices.h"
#include "services/MainScreenServices.h"
#include "services/ObjectServices.h"
#include "services/RenderServices.h"
#include "services/ServiceRegistry.h"
#include "sr/srAssert.h"
#include "world/Navigator.h"
#include "world/Octree.h"
#include "world/PartyCamera.h"

namespace
{
// In radians, and equal to 45 degrees. A target whose angle off the viewer's heading is below this
// counts as in front.
constexpr float FRONT_CONE = 0.785398150f;
constexpr INT32 FULL_PERCENT = 100;
// The floor of SightRange's percentage: a viewer who isn't blinded keeps 2 percent of the viewing
// distance however well the target is concealed.
constexpr INT32 MIN_PERCENT = 2;
constexpr INT32 ALERT_CONCEALMENT_STEP = 5;
constexpr INT32 CONCEALMENT_STEP = 10;
constexpr float PERCENT = 0.01f;

// Worst-condition bounds and conditions.
constexpr UINT32 WORST_CAN_SEE = 15;
// Both bounds are exclusive, so a monster whose worst condition is exactly 12 no longer makes its
// group count as seen, though it can still look around itself.
constexpr UINT32 WORST_GROUP_SEEN = 12;
constexpr UINT32 COND_BLIND = 12;

constexpr UINT8 KIND_SIGHT_BY_LEVEL = 4;
constexpr UINT8 KIND_SEES_BLIND = 12;
constexpr INT32 LEVEL_BONUS_STEP = 5;
// Reached at level 25, since 5 * 25 = 125; a level 30 monster gets the same 125.
constexpr INT32 LEVEL_BONUS_LIMIT = 125;
constexpr INT32 CLASS_SEES_BLIND = 6;
constexpr UINT32 ATTR_SIGHT = 6;
constexpr UINT32 SKILL_PERCEPTION = 39;
// Start value for the search for the lowest level. With no living member it is passed on as the
// target level, which drives the off-front percentage far below zero and so down to the floor.
constexpr UINT32 NO_MEMBER_LEVEL = 9999;

constexpr float SEARCH_SIGHT_SHARE = 2.0f / 3.0f;
constexpr float FADE_SECONDS = 5.0f;
constexpr UINT32 TEXT_CONCEALED_APPEARS = 477;
constexpr UINT32 TEXT_CONCEALED_VANISHES = 478;
constexpr UINT32 FADE_MESSAGE_INTERVAL = 200;
constexpr UINT32 COMMENT_INTERVAL = 199;
constexpr INT32 QUOTE_SIGHTED_A = 67;
constexpr INT32 QUOTE_SIGHTED_B = 68;

// Noise.
constexpr INT32 COMBAT_NOISE_LOUDNESS = 50000;
// Loudness is measured in distance units: this noise fades to nothing 37500 units from its origin.
constexpr INT32 PARTY_NOISE_LOUD = 37500;
constexpr INT32 PARTY_NOISE_QUIET = 25000;
// Each 1000 units of remaining loudness add one point to the chance of hearing. A combat noise of
// 50000 heard from 10000 away adds 40 points.
constexpr float MARGIN_TO_PERCENT = 0.001f;
constexpr float SPEED_TO_DISTANCE = 1000.0f;

// These four are shared by all monsters, so that a crowd coming into view gives one message and
// one remark. The flags let the first one through whatever the clock says, because a time of zero
// could otherwise pass for a recent one.
UINT32 gLastFadeMessage = 0;
bool gFadeMessageShown = false;
UINT32 gLastSightComment = 0;
bool gSightCommented = false;

UINT32 Now()
{
    return gStatus.uiGameSeconds;
}

bool InCombatMode()
{
    return gXStatus.fCombatMode != 0;
}

// The subtraction is unsigned. A time later than the clock wraps to a huge span and counts as not
// recent: 90 - 100 gives 4294967286.
bool Recent(UINT32 uiTime, UINT32 uiSpan)
{
    return Now() - uiTime < uiSpan;
}

Vector3 CameraPosition()
{
    Vector3 position(0, 0, 0);
    GetGDCameraPosition(&position);
    return position;
}

// The records are packed: the floats may sit at any byte.
void StoreVector(float* pOut, const Vector3& v)
{
    const float values[3] = {v.x, v.y, v.z};
    std::memcpy(pOut, values, sizeof(values));
}

bool OnMainScreen()
{
    return gCurrentScreen.iScreenId == MAIN_GAME_SCREEN;
}

ObjectServices& Objects()
{
    return GetObjectServices();
}

float MonsterHeading(const MonsterInfoEntry* pMonster)
{
    return Objects().MonsterHeading(pMonster->p3D);
}

Vector3 EyeOf(Monster* p3D)
{
    Vector3 eye(0, 0, 0);
    Objects().MonsterEyePosition(p3D, &eye);
    return eye;
}

// Applies to species of one movement kind; the others get zero, which SightRange treats as no
// bonus. A level 10 monster of that kind gets 50, so 40 percent becomes 60.
INT32 LevelBonus(const MonsterDBRecord* pSpecies)
{
    if (SpeciesMovementKind(pSpecies) != KIND_SIGHT_BY_LEVEL)
        return 0;
    return std::min(LEVEL_BONUS_STEP * INT32(pSpecies->ubLevel), LEVEL_BONUS_LIMIT);
}

bool MonsterCanLook(const MonsterInfoEntry* pMonster)
{
    return pMonster->uiHP > 0 && pMonster->uiWorstCondition < WORST_CAN_SEE;
}

UINT32 LowestMemberLevel()
{
    UINT32 uiLowest = NO_MEMBER_LEVEL;
    for (INT32 iSlot = 0; iSlot < PARTY_SLOTS; ++iSlot)
        if (const PCRecord* pPC = OccupiedChar(iSlot); pPC != nullptr && CharIsAlive(iSlot))
            uiLowest = std::min<UINT32>(uiLowest, UINT32(pPC->uiExpLevel)); // packed: by value
    return uiLowest;
}

float DistanceToParty(MonsterInfoEntry* pMonster)
{
    return GetObjectServices().Monster3DDistanceToParty(pMonster->p3D);
}

bool MonsterLivesActive(const MonsterInfoEntry* pMonster)
{
    return pMonster != nullptr && pMonster->fActive != 0 && pMonster->uiHP > 0 &&
           pMonster->p3D != nullptr;
}

// ---- the monster's view of the party --------------------------------------------------

// The launch points of a monster's missile and spell, each to the target.
bool MissileLineClear(MonsterInfoEntry* pMonster, const Vector3& target, INT32 iOtherID)
{
    Vector3 start;
    const bool fFound = GetObjectServices().MonsterStartRangedAttack(pMonster->p3D, &start);
    if (!fFound)
    {
        srAssertFail("fFoundMissileVertex", __FILE__, __LINE__, nullptr);
        return false;
    }
    // Without a world to trace through there is nothing to block the shot, so the line counts as
    // clear.
    if (gpOctree == nullptr)
        return true;
    Vector3 end = target;
    (void)iOtherID; // the trace excludes the shooter; the target is what it aims at
    // Here just a result of 0 passes, while the spell line accepts everything except 1. The two
    // tests are not interchangeable.
    return gpOctree->TraceSegment(start, end, true, INT32(pMonster->uiMonsterID), iOtherID, true,
                                  false) == 0;
}

bool SpellLineClear(MonsterInfoEntry* pMonster, const Vector3& target)
{
    Vector3 start;
    if (!GetObjectServices().MonsterStartSpellCycle(pMonster->p3D, &start))
    {
        srAssertFail("fFoundSpellVertex", __FILE__, __LINE__, nullptr);
        return false;
    }
    if (gpOctree == nullptr)
        return true;
    Vector3 end = target;
    return gpOctree->TraceSegment(start, end, true, INT32(pMonster->uiMonsterID), -1, true,
                                  false) != 1;
}

// Runs for distant monsters too, with fWithin false. Line of sight is then zero, so the memory of
// the party ages and the old fire lines are cleared instead of lingering.
void MonsterViewOfParty(MonsterInfoEntry* pMonster, float flViewing, float flDistance, bool fWithin)
{
    MonsterPartySight& view = pMonster->PartySight;
    Monster* p3D = pMonster->p3D;
    const MonsterDBRecord* pSpecies = MonsterDBFromInfo(pMonster);
    const Vector3 camera = CameraPosition();
    const Vector3 eye = EyeOf(p3D);
    view.fLineOfSight = fWithin && Objects().MonsterCanSeeParty(p3D) ? 1 : 0;

    bool fSighted = false;
    if (view.fLineOfSight != 0 && MonsterCanLook(pMonster) && pSpecies != nullptr)
    {
        SightTest test;
        test.viewer = eye;
        test.target = camera;
        test.flHeading = MonsterHeading(pMonster);
        test.iSight = SpeciesSight(pSpecies);
        test.iBonusPercent = LevelBonus(pSpecies);
        test.fBlind = MonsterHasCondition(pMonster, COND_BLIND);
        test.fSeesBlind = SpeciesMovementKind(pSpecies) == KIND_SEES_BLIND;
        // Using the weakest living member's level makes the party as easy to notice off to the
        // side as that member would be.
        test.iTargetLevel = INT32(LowestMemberLevel());
        test.iConcealment = InCombatMode() ? 0 : gStatus.ubPartyConcealment;
        // Last pass's state serves as alertness, so it has to be read before fSeesParty is
        // overwritten below.
        test.iAlert = view.fSeesParty;
        test.flDistance = flDistance;
        fSighted = flDistance <= SightRange(test, flViewing);
    }
    view.fSighted = fSighted ? 1 : 0;
    // A sighting refreshes the time and both eye points. Otherwise the old positions stay in place
    // as the last known ones, and the state falls to SEEN_RECENTLY until the memory time has run
    // out. Testing for SEEN_NOT keeps a never-set time from counting as a memory early in the
    // game.
    if (fSighted)
    {
        view.fSeesParty = SEEN_NOW;
        view.iTimeSeen = INT32(Now());
        StoreVector(view.vTargetEye, camera);
        StoreVector(view.vOwnEye, eye);
    }
    else
        view.fSeesParty =
            Recent(UINT32(view.iTimeSeen), MONSTER_MEMORY_SECONDS) && view.fSeesParty != SEEN_NOT
                ? SEEN_RECENTLY
                : SEEN_NOT;

    // Cleared before the early return, so a monster without line of sight can't keep a fire line
    // from an earlier pass.
    view.fTraceClear = view.fTraceNoWall = view.fMissileLine = view.fSpellLine = 0;
    if (view.fLineOfSight == 0)
        return;
    bool fClear = false;
    bool fNoWall = false;
    Objects().MonsterTraceToParty(p3D, &fClear, &fNoWall);
    view.fTraceClear = fClear ? 1 : 0;
    view.fTraceNoWall = fNoWall ? 1 : 0;
    // The missile and spell traces are made only for monsters flagged for them. VisibilityFlag
    // knows this and substitutes a plain trace for the rest.
    if (pMonster->fShootsMissiles != 0)
        view.fMissileLine = MissileLineClear(pMonster, camera, -1) ? 1 : 0;
    if (pMonster->fCastsSpells != 0)
        view.fSpellLine = SpellLineClear(pMonster, camera) ? 1 : 0;
}

// ---- the party's view of the monster ------------------------------------------------------

bool PartySightsMonster(MonsterInfoEntry* pMonster, float flViewing, float flDistance)
{
    const MonsterDBRecord* pSpecies = MonsterDBFromInfo(pMonster);
    if (pSpecies == nullptr)
        return false;
    float flRange = 0.0f;
    for (INT32 iSlot = 0; iSlot < PARTY_SLOTS; ++iSlot)
    {
        const PCRecord* pPC = OccupiedChar(iSlot);
        if (!CharLivesBelow(pPC, WORST_CAN_SEE))
            continue;
        SightTest test;
        // All members look from the camera along its heading. They differ in sight attribute,
        // perception, blindness and profession, and the first one whose range covers the distance
        // settles the question.
        test.viewer = CameraPosition();
        test.target = EyeOf(pMonster->p3D);
        test.flHeading = GetGDCameraHeading();
        test.iSight = INT32(pPC->Attribute[ATTR_SIGHT].uiCurrent);
        test.iBonusPercent = INT32(pPC->Skill[SKILL_PERCEPTION].uiCurrent);
        test.fBlind = CharHasCondition(pPC, COND_BLIND);
        test.fSeesBlind = pPC->iProfession == CLASS_SEES_BLIND;
        test.iTargetLevel = pSpecies->ubLevel;
        // Camouflage stops counting once the monster is in combat.
        test.iConcealment = pMonster->fInCombat != 0 ? 0 : pSpecies->ubCamouflage;
        test.iAlert = pMonster->fSeenByParty;
        test.fAllRound = gStatus.fPartyAllRoundSight != 0;
        test.flDistance = flDistance;
        flRange = SightRange(test, flViewing);
        // Searching shortens the range to two thirds: with a viewing distance of 30000 and a full
        // 100 percent, monsters are noticed up to 20000.
        if (gStatus.fSearchMode != 0)
            flRange *= SEARCH_SIGHT_SHARE;
        if (flDistance <= flRange)
            return true;
    }
    return false;
}

// A true result also books the message, so call it only when the message is printed next.
// Appearing and vanishing share one interval: after a message at 1000 the next is possible from
// 1200. While resting it refuses and leaves the stored time alone.
bool FadeMessageDue()
{
    if (gXStatus.fResting != 0)
        return false;
    if (gFadeMessageShown && Now() - gLastFadeMessage < FADE_MESSAGE_INTERVAL)
        return false;
    gFadeMessageShown = true;
    gLastFadeMessage = Now();
    return true;
}

// Reads fSeenByParty and the time of the last sighting as the previous pass left them, so it must
// run before PartySighted updates them. A monster still in the party's memory draws no new remark.
void CommentOnSighting(MonsterInfoEntry* pMonster, const MonsterDBRecord* pSpecies)
{
    const MonsterPartyView& view = pMonster->PartyView;
    if (pSpecies->ubFlags & MONSTER_FLAG_IS_NPC)
        return; // the party's comments on NPCs belong to the conversation rules
    if (pMonster->fSeenByParty != SEEN_NOT && Recent(view.uiTimeSighted, PARTY_MEMORY_SECONDS))
        return;
    if (pMonster->ubDisposition == DISP_FRIENDLY)
        return;
    // The comparison includes the limit, so with 199 a remark at 1000 blocks the next one through
    // 1199 and allows it at 1200.
    if (gSightCommented && Now() - gLastSightComment <= COMMENT_INTERVAL)
        return;
    if (!IsConversationServicesRegistered())
        return;
    gSightCommented = true;
    gLastSightComment = Now();
    GetConversationServices().PlayRandomPCQuote(Random(2) == 0 ? QUOTE_SIGHTED_A : QUOTE_SIGHTED_B);
}

void PartySighted(MonsterInfoEntry* pMonster, const MonsterDBRecord* pSpecies)
{
    MonsterPartyView& view = pMonster->PartyView;
    if (IsRenderServicesRegistered() && GetRenderServices().IsDayClockRunning())
    {
        SetFactionKnown(pSpecies->iAlliedFaction, 1);
        CommentOnSighting(pMonster, pSpecies);
    }
    // The old state is tested before it is set below, so the fade and its message come on the
    // change into view and not on each pass while the monster stays visible.
    if (pSpecies->ubCamouflage != 0 && pMonster->fSeenByParty != SEEN_NOW)
    {
        Objects().MonsterFadeIn(pMonster->p3D, FADE_SECONDS);
        if (FadeMessageDue())
            PrintCombatMessage(GameTextOrEmpty(TEXT_CONCEALED_APPEARS));
    }
    pMonster->fSeenByParty = SEEN_NOW;
    view.fSighted = 1;
    view.uiTimeSighted = Now();
    StoreVector(view.vMonsterEye, EyeOf(pMonster->p3D));
    StoreVector(view.vCameraAt, CameraPosition());
}

// Also runs for monsters that weren't in view to begin with. The fade-out needs the state
// SEEN_NOW, which the assignment at the end replaces, so it happens once per loss of sight.
void PartyLostSight(MonsterInfoEntry* pMonster, const MonsterDBRecord* pSpecies)
{
    MonsterPartyView& view = pMonster->PartyView;
    if (pSpecies->ubCamouflage != 0 && pMonster->fSeenByParty == SEEN_NOW)
    {
        Objects().MonsterFadeOut(pMonster->p3D, FADE_SECONDS);
        if (FadeMessageDue())
            PrintCombatMessage(GameTextOrEmpty(TEXT_CONCEALED_VANISHES));
    }
    view.fSighted = 0;
    pMonster->fSeenByParty =
        pMonster->fSeenByParty != SEEN_NOT && Recent(view.uiTimeSighted, PARTY_MEMORY_SECONDS)
            ? SEEN_RECENTLY
            : SEEN_NOT;
}

void PartyViewOfMonster(MonsterInfoEntry* pMonster, float flViewing, float flDistance,
                        bool fBoxMode)
{
    MonsterPartyView& view = pMonster->PartyView;
    const MonsterDBRecord* pSpecies = MonsterDBFromInfo(pMonster);
    if (pSpecies == nullptr)
        return;
    // A monster the party sees or still remembers is tested in box mode even if the caller didn't
    // ask for it. This uses the state from before the current pass.
    view.fBoxMode = (fBoxMode || pMonster->fSeenByParty != SEEN_NOT) ? 1 : 0;
    view.fLineClear = Objects().PartyCanSeeMonster(pMonster->p3D, view.fBoxMode != 0) ? 1 : 0;
    if (view.fLineClear != 0 && PartySightsMonster(pMonster, flViewing, flDistance))
        PartySighted(pMonster, pSpecies);
    else
        PartyLostSight(pMonster, pSpecies);
    view.fTraceClear = view.fTraceNoWall = 0;
    if (view.fLineClear != 0)
    {
        bool fClear = false;
        bool fNoWall = false;
        const Vector3 camera = CameraPosition();
        Objects().MonsterTraceFromPoint(pMonster->p3D, &fClear, &fNoWall, &camera);
        view.fTraceClear = fClear ? 1 : 0;
        view.fTraceNoWall = fNoWall ? 1 : 0;
    }
}

// Does nothing away from the main screen, so the stored views keep their last values there.
void PartyPass(MonsterInfoEntry* pMonster, bool fBoxMode)
{
    if (!OnMainScreen())
        return;
    const float flViewing = ViewingDistance();
    SR_ASSERT(flViewing > 0);
    // ViewingDistance gives zero when there is no world. The check stands beside the assertion so
    // that the pass stops even where the assertion lets execution continue; written this way it
    // also catches a NaN.
    if (!(flViewing > 0))
        return;
    const float flDistance = DistanceToParty(pMonster);
    const bool fWithin = flDistance <= flViewing;
    pMonster->PartyView.fWithinViewingDistance = fWithin ? 1 : 0;
    MonsterViewOfParty(pMonster, flViewing, flDistance, fWithin);
    if (fWithin)
        PartyViewOfMonster(pMonster, flViewing, flDistance, fBoxMode);
}

// ---- the monster pass -------------------------------------------------------------------------

bool InCombatAlive(const MonsterInfoEntry* pMonster)
{
    return MonsterLivesActive(pMonster) && pMonster->fInCombat != 0;
}

// Returns the viewer's record about iOtherID, adding one if needed; the pointer belongs to the
// viewer's list and must not be deleted by the caller. A null entry met on the way ends the search
// with nullptr, which makes MonsterPass give up for this monster.
MonsterVisibility* FindOrCreateVisibility(MonsterInfoEntry* pMonster, INT32 iOtherID)
{
    PList* pList = pMonster->plsVisMonToMon;
    for (INT32 i = 0; i < PLLength(pList); ++i)
    {
        auto* pRecord = PLGetAs<MonsterVisibility>(pList, i);
        if (pRecord == nullptr)
        {
            DEBUG_MSG("UpdateAllMonstersLOSAndLOF: ERROR - PLGet pVisibility failed ");
            return nullptr;
        }
        if (pRecord->iMonsterID == iOtherID)
            return pRecord;
    }
    if (pList == nullptr)
    {
        pList = pMonster->plsVisMonToMon = PLCreate();
        if (pList == nullptr)
        {
            DEBUG_MSG("UpdateAllMonstersLOSAndLOF: ERROR - MemAlloc pVisibility failed ");
            return nullptr;
        }
    }
    auto* pRecord = new MonsterVisibility;
    pRecord->iMonsterID = iOtherID;
    // The list takes the record over only on success. After a failure it is still ours and has to
    // be deleted here.
    if (PLAdoptAppend(pList, pRecord) < 0)
    {
        delete pRecord;
        DEBUG_MSG("UpdateAllMonstersLOSAndLOF: ERROR - PLAdoptAppend pVisibility failed");
        return nullptr;
    }
    return pRecord;
}

void UpdateVisibilityAbout(MonsterInfoEntry* pMonster, MonsterInfoEntry* pOther,
                           MonsterVisibility* pRecord, float flViewing)
{
    ObjectServices& objects = GetObjectServices();
    const bool fWithin = objects.Monster3DDistanceTo(pMonster->p3D, pOther->p3D) <= flViewing;
    pRecord->fLineOfSight =
        fWithin && Objects().MonsterCanSeeMonster(pMonster->p3D, pOther->p3D) ? 1 : 0;
    // The record goes in with its old ubSeen, which serves as the viewer's alertness.
    // MonsterSeesMonster judges range and angle but not obstacles, so line of sight is checked
    // before it.
    const bool fSighted =
        pRecord->fLineOfSight != 0 && MonsterSeesMonster(pMonster, pOther, pRecord);
    pRecord->fSighted = fSighted ? 1 : 0;
    if (fSighted)
    {
        pRecord->ubSeen = SEEN_NOW;
        pRecord->uiTimeSighted = Now();
        pRecord->vTargetEye = EyeOf(pOther->p3D);
        pRecord->vOwnEye = EyeOf(pMonster->p3D);
    }
    else
        pRecord->ubSeen =
            pRecord->ubSeen != SEEN_NOT && Recent(pRecord->uiTimeSighted, MONSTER_MEMORY_SECONDS)
                ? SEEN_RECENTLY
                : SEEN_NOT;
    pRecord->fTraceClear = pRecord->fTraceNoWall = pRecord->fMissileLine = pRecord->fSpellLine = 0;
    if (pRecord->fLineOfSight == 0)
        return;
    bool fClear = false;
    bool fNoWall = false;
    Objects().MonsterTraceToMonster(pMonster->p3D, pOther->p3D, &fClear, &fNoWall);
    pRecord->fTraceClear = fClear ? 1 : 0;
    pRecord->fTraceNoWall = fNoWall ? 1 : 0;
    const Vector3 otherEye = EyeOf(pOther->p3D);
    if (pMonster->fShootsMissiles != 0)
        pRecord->fMissileLine =
            MissileLineClear(pMonster, otherEye, INT32(pOther->uiMonsterID)) ? 1 : 0;
    if (pMonster->fCastsSpells != 0)
        pRecord->fSpellLine = SpellLineClear(pMonster, otherEye) ? 1 : 0;
}

// Outside combat mode this does nothing and existing records stay as they are. The others looked
// at must be in combat, but pMonster itself need not be.
void MonsterPass(MonsterInfoEntry* pMonster)
{
    if (!InCombatMode() || !MonsterLivesActive(pMonster))
        return;
    const float flViewing = ViewingDistance();
    for (INT32 i = 0; i < PLLength(gXStatus.plsMonsterList); ++i)
    {
        auto* pOther = PLGetAs<MonsterInfoEntry>(gXStatus.plsMonsterList, i);
        if (pOther == pMonster || !InCombatAlive(pOther))
            continue;
        MonsterVisibility* pRecord = FindOrCreateVisibility(pMonster, INT32(pOther->uiMonsterID));
        if (pRecord == nullptr)
            return;
        UpdateVisibilityAbout(pMonster, pOther, pRecord, flViewing);
    }
}

// Skips null entries and nothing else: dead and inactive monsters are passed on too. The callback
// has to filter them where that matters, as UpdateAllMonstersLOSAndLOF does.
template <typename F> void ForEachLiveMonster(F f)
{
    for (INT32 i = 0; i < PLLength(gXStatus.plsMonsterList); ++i)
        if (auto* p = PLGetAs<MonsterInfoEntry>(gXStatus.plsMonsterList, i); p != nullptr)
            f(p);
}

// Belongs after the party pass over the whole list, so that the panel and the characters' targets
// are refreshed from the new sight results.
void AfterPartyRefresh()
{
    if (!InCombatMode())
        return;
    if (IsMainScreenServicesRegistered())
        GetMainScreenServices().MGSRefreshCombatPanel(-1);
    RefreshAllCharTargets();
}

// ---- noise ------------------------------------------------------------------------------------

MonsterInfoEntry* GroupLeader(const MonsterGroupEntry* pGroup)
{
    return MonsterInfoFromID(__LINE__, __FILE__, pGroup->uiLeaderID, false);
}

// A missing leader, or one without a 3D monster, counts as deaf. That is also the null check
// GroupHears depends on before it uses the leader.
bool LeaderDeaf(const MonsterInfoEntry* pLeader)
{
    return pLeader == nullptr || pLeader->p3D == nullptr || pLeader->fDeaf != 0;
}

// A fight draws in groups that aren't fighting yet, or any group while combat mode is off. Party
// noise concerns hostile groups, and other kinds concern everyone.
bool GroupConcerned(const MonsterGroupEntry* pGroup, INT32 iKind)
{
    if (iKind == NOISE_FIGHT)
        return pGroup->fInCombat == 0 || !InCombatMode();
    if (iKind == NOISE_PARTY)
        return pGroup->ubDisposition == DISP_HOSTILE;
    return true;
}

void StoreNoise(MonsterInfoEntry* pLeader, const Vector3& position, INT32 iLoudness, INT32 iMargin,
                INT32 iKind)
{
    pLeader->iNoiseLoudness = iLoudness;
    pLeader->iNoiseMargin = iMargin;
    pLeader->iNoiseKind = iKind;
    StoreVector(pLeader->vNoisePosition, position);
}

// A negative path length means no usable route. Otherwise a leader with move speed 12 answers
// noises up to 12000 units of path away.
bool LeaderReachesNoise(MonsterInfoEntry* pLeader, const Vector3& position, INT32 iLoudness)
{
    const float flLength = Objects().MonsterPathLength(pLeader->p3D, position, float(iLoudness));
    if (flLength < 0.0f)
        return false;
    return MonsterMoveSpeed(pLeader) * SPEED_TO_DISTANCE >= flLength;
}

// The group's leader listens for the whole group. A group that follows another does the hearing,
// but the followed group's leader stores the noise and that group enters combat.
void GroupHears(MonsterGroupEntry* pGroup, const Vector3& position, INT32 iLoudness, INT32 iKind)
{
    MonsterInfoEntry* pLeader = GroupLeader(pGroup);
    if (LeaderDeaf(pLeader))
        return;
    const MonsterDBRecord* pSpecies = MonsterDBFromInfo(pLeader);
    if (pSpecies == nullptr || !GroupConcerned(pGroup, iKind))
        return;
    const Vector3 at(pLeader->vPosition[0], pLeader->vPosition[1], pLeader->vPosition[2]);
    // What is left of the loudness at the listener. Party noise of 37500 heard from 17500 away
    // leaves 20000; zero or less is out of earshot.
    const INT32 iMargin = iLoudness - INT32(std::trunc(PointDistance(at, position)));
    if (iMargin <= 0)
        return;
    // That margin of 20000 is worth 20 points, so with a hearing of 30 the sum is 50, which must
    // exceed the roll. A sum above 100 can't fail.
    if (!(float(iMargin) * MARGIN_TO_PERCENT + float(SpeciesHearing(pSpecies)) >
          float(Random(100))))
        return;
    MonsterGroupEntry* pReacting = pGroup;
    if (pGroup->uiFollowedGroupID != 0)
    {
        pReacting = GroupFromID(pGroup->uiFollowedGroupID);
        if (pReacting == nullptr)
            return;
        pLeader = GroupLeader(pReacting);
        if (LeaderDeaf(pLeader))
            return;
    }
    // While combat is on, a fight pulls in just those groups whose leader can get there, and the
    // noise replaces whatever was stored.
    if (iKind == NOISE_FIGHT && InCombatMode())
    {
        if (!LeaderReachesNoise(pLeader, position, iLoudness))
            return;
        GroupEntersCombat(pReacting);
        StoreNoise(pLeader, position, iLoudness, iMargin, iKind);
        return;
    }
    // An earlier noise with an equal or larger margin keeps the leader's attention. For a fight
    // outside combat mode this return also skips the entry into combat.
    if (pLeader->iNoiseLoudness != 0 && pLeader->iNoiseMargin >= iMargin)
        return;
    StoreNoise(pLeader, position, iLoudness, iMargin, iKind);
    if (iKind == NOISE_FIGHT)
        GroupEntersCombat(pReacting);
}

Vector3 PartyPosition()
{
    Vector3 position(0, 0, 0);
    if (gpPartyNavigator != nullptr)
        gpPartyNavigator->GetPosition(position);
    return position;
}
} // namespace

// The far clip distance is the outer limit of sight, so changing how far the world is drawn also
// changes how far everyone sees.
float ViewingDistance()
{
    World* pWorld = GetWorld();
    return pWorld != nullptr ? GetFarClipDistance(pWorld) : 0.0f;
}

// Gives the greatest distance at which the target is noticed, as a percentage of the viewing
// distance; callers compare it with the actual distance. It knows nothing of walls. The order of
// steps matters: angle, concealment, bonus, then the limits.
float SightRange(const SightTest& test, float flViewingDistance)
{
    const float flToTarget = AngleToTargetCPP(test.viewer, test.target);
    const float flOff = AngleDifference(test.flHeading, flToTarget);
    if (test.fBlind && !test.fSeesBlind)
        return 0.0f;
    INT32 iPercent = FULL_PERCENT;
    const bool fFront = flOff < FRONT_CONE;
    // An unaware viewer with the target off to the side starts from a reduced percentage. Being
    // alert or having all-round sight lifts this, and the zero check keeps the division below
    // defined.
    if (!fFront && test.iAlert == 0 && !test.fAllRound && test.flDistance != 0.0f)
    {
        // With sight 60, target level 5 and a viewing distance of 40000, a target 16000 away gives
        // 50 * 24000 / 16000 = 75 percent, a range of 30000, and is seen. At 25000 it gives 30
        // percent, a range of 12000, and is missed.
        const double dScaled = double(test.iSight - 2 * test.iTargetLevel) *
                               double(flViewingDistance - test.flDistance) /
                               double(test.flDistance);
        // Close targets can produce enormous values, so the number is bounded before the
        // conversion to an integer, which would be undefined outside its range.
        iPercent = INT32(std::clamp(std::trunc(dScaled), -1e9, 1e9));
    }
    if (test.iConcealment > 0)
        iPercent -=
            (test.iAlert != 0 ? ALERT_CONCEALMENT_STEP : CONCEALMENT_STEP) * test.iConcealment;
    // Comes after concealment, so skill wins back part of what concealment took: concealment 3
    // against an unaware viewer leaves 70, and a bonus of 20 makes that 84.
    if (test.iBonusPercent > 0)
        iPercent = iPercent * (test.iBonusPercent + 100) / 100;
    iPercent = std::clamp(iPercent, MIN_PERCENT, FULL_PERCENT);
    return float(iPercent) * flViewingDistance * PERCENT;
}

// Updates one monster in one direction of interest: the party pass or the monster pass, not both.
// fBoxMode has no effect on the monster pass.
void UpdateAllMonstersLOSAndLOF(MonsterInfoEntry* pMonster, bool fPartyPass, bool fBoxMode)
{
    if (!MonsterLivesActive(pMonster))
        return;
    if (fPartyPass)
        PartyPass(pMonster, fBoxMode);
    else
        MonsterPass(pMonster);
}

void UpdateMonsterSight(MonsterInfoEntry* pMonster)
{
    UpdateAllMonstersLOSAndLOF(pMonster, true, false);
    UpdateAllMonstersLOSAndLOF(pMonster, false, false);
}

void RefreshMonsterSight()
{
    ForEachLiveMonster([](MonsterInfoEntry* p) { UpdateAllMonstersLOSAndLOF(p, true, false); });
    AfterPartyRefresh();
}

void RefreshMonsterSightMonsters()
{
    ForEachLiveMonster([](MonsterInfoEntry* p) { UpdateAllMonstersLOSAndLOF(p, false, false); });
}

// The party pass for the whole list and the refresh of the characters' targets are finished before
// the first monster looks at another.
void RefreshMonsterSightBoth()
{
    RefreshMonsterSight();
    RefreshMonsterSightMonsters();
}

// Forgets the views between party and monsters, then recomputes. The monster-to-monster lists are
// kept. Since fSeenByParty is cleared, a camouflaged monster in plain view fades in again as if
// newly found.
void ResetAllMonsterSight()
{
    ForEachLiveMonster(
        [](MonsterInfoEntry* p)
        {
            p->PartySight = MonsterPartySight{};
            p->PartyView = MonsterPartyView{};
            p->fSeenByParty = SEEN_NOT;
        });
    RefreshMonsterSightBoth();
}

// Tests range, angle and the viewer's condition, without line of sight; callers combine it with
// MonsterCanSeeMonster. A null pRecord stands for a viewer that hasn't noticed the target yet.
bool MonsterSeesMonster(MonsterInfoEntry* pViewer, MonsterInfoEntry* pTarget,
                        const MonsterVisibility* pRecord)
{
    if (pViewer == nullptr || pTarget == nullptr || !MonsterCanLook(pViewer) ||
        pViewer->p3D == nullptr || pTarget->p3D == nullptr)
        return false;
    const MonsterDBRecord* pSpecies = MonsterDBFromInfo(pViewer);
    const MonsterDBRecord* pTargetSpecies = MonsterDBFromInfo(pTarget);
    if (pSpecies == nullptr || pTargetSpecies == nullptr)
        return false;
    const float flDistance = GetObjectServices().Monster3DDistanceTo(pViewer->p3D, pTarget->p3D);
    SightTest test;
    test.viewer = EyeOf(pViewer->p3D);
    test.target = EyeOf(pTarget->p3D);
    test.flHeading = MonsterHeading(pViewer);
    test.iSight = SpeciesSight(pSpecies);
    test.iBonusPercent = LevelBonus(pSpecies);
    test.fBlind = MonsterHasCondition(pViewer, COND_BLIND);
    test.fSeesBlind = SpeciesMovementKind(pSpecies) == KIND_SEES_BLIND;
    test.iTargetLevel = pTargetSpecies->ubLevel;
    test.iConcealment = pTarget->fInCombat != 0 ? 0 : pTargetSpecies->ubCamouflage;
    test.iAlert = pRecord != nullptr ? pRecord->ubSeen : 0;
    test.flDistance = flDistance;
    return flDistance <= SightRange(test, ViewingDistance());
}

// Looks up without creating. The pointer is borrowed from the source's list and dies with the
// record, so don't hold it across a release. A nullptr can simply mean that no monster pass has
// covered this pair.
MonsterVisibility* FindMonToMonVisibility(MonsterInfoEntry* pSource, MonsterInfoEntry* pTarget)
{
    if (pSource == nullptr || pTarget == nullptr)
        return nullptr;
    if (pSource->fActive == 0)
    {
        srAssertFail("pSourceMonsterInfo->fActive", __FILE__, __LINE__, nullptr);
        return nullptr;
    }
    if (pTarget->fActive == 0)
    {
        srAssertFail("pTargetMonsterInfo->fActive", __FILE__, __LINE__, nullptr);
        return nullptr;
    }
    for (INT32 i = 0; i < PLLength(pSource->plsVisMonToMon); ++i)
        if (auto* p = PLGetAs<MonsterVisibility>(pSource->plsVisMonToMon, i);
            p != nullptr && p->iMonsterID == INT32(pTarget->uiMonsterID))
            return p;
    return nullptr;
}

// VIS_SEEN returns the three-way seen state, while the other kinds return plain flags. An unknown
// kind yields the line of sight. pMonster must not be null for the missile and spell kinds.
UINT8 VisibilityFlag(const MonsterInfoEntry* pMonster, const MonsterVisibility* pRecord,
                     INT32 iKind)
{
    if (pRecord == nullptr)
        return 0;
    switch (iKind)
    {
    case VIS_SEEN:
        return pRecord->ubSeen;
    case VIS_SIGHTED:
        return pRecord->fSighted;
    case VIS_TRACE_CLEAR:
        return pRecord->fTraceClear;
    case VIS_TRACE_NO_WALL:
        return pRecord->fTraceNoWall;
    case VIS_MISSILE_LINE:
        // The missile line is never traced for monsters that don't shoot, so their field is always
        // zero; the plain trace answers instead. The spell case does the same with the no-wall
        // trace.
        return pMonster->fShootsMissiles != 0 ? pRecord->fMissileLine : pRecord->fTraceClear;
    case VIS_SPELL_LINE:
        return pMonster->fCastsSpells != 0 ? pRecord->fSpellLine : pRecord->fTraceNoWall;
    default:
        return pRecord->fLineOfSight;
    }
}

// Copies the monster's view of the party into a temporary record so that the fallback rules of
// VisibilityFlag apply to the party as well. A flag added to both types has to be copied here too.
UINT8 PartyVisibilityFlag(const MonsterInfoEntry* pMonster, INT32 iKind)
{
    if (pMonster == nullptr)
        return 0;
    const MonsterPartySight& view = pMonster->PartySight;
    MonsterVisibility record;
    record.ubSeen = view.fSeesParty;
    record.fSighted = view.fSighted;
    record.fTraceClear = view.fTraceClear;
    record.fTraceNoWall = view.fTraceNoWall;
    record.fMissileLine = view.fMissileLine;
    record.fSpellLine = view.fSpellLine;
    record.fLineOfSight = view.fLineOfSight;
    return VisibilityFlag(pMonster, &record, iKind);
}

// Reads the party's view of the monster, the opposite direction to PartyVisibilityFlag. Every
// index other than 0 selects the no-wall trace.
UINT8 PartyLineByte(const MonsterInfoEntry* pMonster, INT32 iIndex)
{
    if (pMonster == nullptr)
        return 0;
    return iIndex == 0 ? pMonster->PartyView.fTraceClear : pMonster->PartyView.fTraceNoWall;
}

bool MonsterHasMissileStart(const MonsterInfoEntry* pMonster)
{
    return pMonster != nullptr && pMonster->fShootsMissiles != 0;
}

bool MonsterCastsSpells(const MonsterInfoEntry* pMonster)
{
    return pMonster != nullptr && pMonster->fCastsSpells != 0;
}

// The flags steer the next sight pass; lines already stored aren't traced anew here. pMonster must
// not be null.
void SetMonsterFireLines(MonsterInfoEntry* pMonster, bool fMissiles, bool fSpells)
{
    pMonster->fShootsMissiles = fMissiles ? 1 : 0;
    pMonster->fCastsSpells = fSpells ? 1 : 0;
}

INT32 MonsterFireKind(const MonsterInfoEntry* pMonster)
{
    return MonsterCastsSpells(pMonster) ? 3 : 2;
}

// One member in view is enough, but it must be seen right now: a remembered monster doesn't count,
// nor does one that is dying.
bool GroupSeenByParty(const MonsterGroupEntry* pGroup)
{
    if (pGroup == nullptr)
        return false;
    for (INT32 i = 0; i < GroupMemberCount(pGroup); ++i)
    {
        const MonsterInfoEntry* p = GroupMember(pGroup, i);
        if (p != nullptr && p->fActive != 0 && p->p3D != nullptr &&
            !GetObjectServices().Monster3DIsDying(p->p3D) &&
            MonsterLivesBelow(p, WORST_GROUP_SEEN) && p->fSeenByParty == SEEN_NOW)
            return true;
    }
    return false;
}

// The leaders stand for their groups. Whether other members could see each other isn't considered.
bool GroupSeesGroup(MonsterGroupEntry* pGroup, MonsterGroupEntry* pOther)
{
    if (pGroup == nullptr || pOther == nullptr)
        return false;
    MonsterInfoEntry* pLeader = GroupLeader(pGroup);
    MonsterInfoEntry* pOtherLeader = GroupLeader(pOther);
    if (!MonsterLivesActive(pLeader) || !MonsterLivesActive(pOtherLeader))
        return false;
    // The monster pass keeps records about monsters in combat, so for those the stored result is
    // used. For the rest the question is worked out on the spot below.
    if (pOtherLeader->fInCombat != 0)
    {
        const MonsterVisibility* pRecord = FindMonToMonVisibility(pLeader, pOtherLeader);
        return pRecord != nullptr && pRecord->ubSeen == SEEN_NOW;
    }
    if (GetObjectServices().Monster3DDistanceTo(pLeader->p3D, pOtherLeader->p3D) >
        ViewingDistance())
        return false;
    // A temporary record that presents the viewer as already aware of the other leader, since
    // there is no stored state to draw on.
    MonsterVisibility alert;
    alert.ubSeen = SEEN_NOW;
    return MonsterSeesMonster(pLeader, pOtherLeader, &alert) &&
           Objects().MonsterCanSeeMonster(pLeader->p3D, pOtherLeader->p3D);
}

void ReleaseMonToMonVisibilityInfoAbout(INT32 iMonsterID)
{
    ForEachLiveMonster(
        [iMonsterID](MonsterInfoEntry* p)
        {
            if (p->fActive == 0)
                return;
            PList* pList = p->plsVisMonToMon;
            // Runs backwards so that removing an entry doesn't shift those still to be visited.
            for (INT32 i = PLLength(pList) - 1; i >= 0; --i)
            {
                auto* pRecord = PLGetAs<MonsterVisibility>(pList, i);
                if (pRecord == nullptr)
                {
                    DEBUG_MSG("ReleaseMonToMonVisibilityInfoAbout: ERROR - PLGet pVisibility "
                              "failed ");
                    srAssertFail("pVisibility != NULL", __FILE__, __LINE__, nullptr);
                    continue;
                }
                if (pRecord->iMonsterID != iMonsterID)
                    continue;
                // After a failed removal the list may still hold the record, so it is deleted only
                // when the list has given it up.
                if (PLRemoveAt(pList, i) == nullptr)
                    DEBUG_MSG(FormatString("ReleaseMonToMonVisibilityInfoAbout: ERROR - "
                                           "PLRemoveAt failed, index %d",
                                           i));
                else
                    delete pRecord;
            }
        });
}

// Frees the monster's own list first and then the records others hold about it. Skipping the
// second half would leave records under an ID that no longer has a monster, or that matches a
// later one.
void ReleaseMonToMonVisibilityList(MonsterInfoEntry* pMonster)
{
    if (pMonster == nullptr)
        return;
    if (PList* pList = pMonster->plsVisMonToMon; pList != nullptr)
    {
        while (PLLength(pList) > 0)
        {
            auto* pRecord = static_cast<MonsterVisibility*>(PLRemoveAt(pList, PLLength(pList) - 1));
            // A failed removal leaves the length as it was, so the loop has to be left here or it
            // would never end.
            if (pRecord == nullptr)
            {
                DEBUG_MSG("ReleaseMonToMonVisibilityList: ERROR - PLRemoveAt failed");
                break;
            }
            delete pRecord;
        }
        if (!PLDestroy(pList))
            DEBUG_MSG("ReleaseMonToMonVisibilityList: ERROR - PLDestroy (plsVisMonToMon) failed");
        pMonster->plsVisMonToMon = nullptr;
    }
    ReleaseMonToMonVisibilityInfoAbout(INT32(pMonster->uiMonsterID));
}

// Offers the noise to each group in turn; GroupHears decides whether it reacts. God mode silences
// every kind of noise here, which MakeCombatNoise relies on.
void MakeNoise(const Vector3& position, INT32 iLoudness, INT32 iKind)
{
    if (gStatus.fGodMode != 0)
        return;
    for (INT32 i = 0; i < PLLength(gXStatus.plsMonsterGroupList); ++i)
        if (auto* pGroup = PLGetAs<MonsterGroupEntry>(gXStatus.plsMonsterGroupList, i))
            GroupHears(pGroup, position, iLoudness, iKind);
}

void MakeCombatNoise()
{
    MakeNoise(PartyPosition(), COMBAT_NOISE_LOUDNESS, NOISE_FIGHT);
}

void MakePartyNoise(bool fLoud)
{
    if (gStatus.fGodMode != 0)
        return;
    MakeNoise(PartyPosition(), fLoud ? PARTY_NOISE_LOUD : PARTY_NOISE_QUIET, NOISE_PARTY);
}
