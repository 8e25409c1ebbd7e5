/*
 * Keeps the list of hidden things and runs the recurring pass in which the party may notice them.
 * SearchUpdate drives it: FindSearchCandidates narrows the list, WhoFindsIt picks the member who
 * notices a candidate, AnnounceFind speaks, and RevealSearchable then changes the world. The
 * registered list owns its entries while the candidate list borrows the same pointers, so a single
 * entry is removed through ForgetSearchable, which keeps both in step. Passes run with search mode
 * off too, because a member's ability or a party modifier can find things without it.
 */
#include "game/Search.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "game/Abilities.h"
#include "game/AttributesSkills.h"
#include "game/CharacterRecord.h"
#include "game/GameplayInit.h"
#include "game/ItemManager.h"
#include "game/PCItem.h"
#include "game/UtilityFunctions.h"
#include "platform/Clock.h"
#include "services/ConversationServices.h"
#include "services/LevelServices.h"
#include "services/MainScreenServices.h"
#include "services/ObjectServices.h"
#include "services/RenderServices.h"
#include "services/ServiceRegistry.h"
#include "services/WorldServices.h"
#include "sr/srAssert.h"

namespace
{
// Stands for an unknown position. Squaring a difference this large overflows to infinity, so
// Distance fails the radius test and the entry never becomes a candidate.
constexpr float NO_POSITION = 3.4028235e38f;
constexpr float ITEM_SEARCH_LIFT = 100.0f;
constexpr float QUARTER_TURN = 1.5707964f;
constexpr UINT32 MAX_FIND_CHANCE = 100;
constexpr UINT32 FIND_TRAINING_USES = 5;
constexpr UINT32 PALETTE_TIME = 12;
constexpr UINT32 TEXT_GROUND_HINDERS = 1933;
constexpr UINT32 TEXT_SEARCH_ON = 1934;
constexpr UINT32 TEXT_SEARCH_OFF = 1935;
constexpr UINT32 TEXT_NOT_IN_COMBAT = 1908;
constexpr INT32 QUOTE_FOUND_ITEM_A = 23;
constexpr INT32 QUOTE_FOUND_ITEM_B = 24;
constexpr INT32 QUOTE_FOUND_OTHER = 26;
constexpr INT32 QUOTE_NOTHING_FOUND = 514;
constexpr UINT32 NOTHING_FOUND_ODDS = 100;
constexpr UINT32 QUOTE_VOLUME = 127;

// Owns its entries: they are created by the Add functions and deleted in ForgetSearchable or
// ClearSearchables.
std::vector<Searchable*> gSearchables;
// Borrowed pointers into the list above, rebuilt by each FindSearchCandidates. Entries turn null
// when their searchable is forgotten, so a reader must expect gaps.
std::vector<Searchable*> gCandidates;
INT32 giCandidate = -1;
UINT32 guiSearchDeadline = 0;

void TimeMessage(UINT32 uiText)
{
    GetMainScreenServices().MGSTextBoxAddMessage(PALETTE_TIME, GameTextOrEmpty(uiText), -1, -1,
                                                 false);
}

bool GroundHindersSearch()
{
    return (GetWorldServices().GroundRegionFlags() & GROUND_HINDERS_SEARCH) != 0;
}

bool InterfaceModeActive()
{
    return gXStatus.fSpellCastMode || gXStatus.fUseItemMode || gXStatus.fNPCInteractionMode ||
           gXStatus.fLockPickMode || gXStatus.fTrapDisarmMode || gXStatus.fFormationPopupMode;
}

float Distance(const float* pA, const float* pB)
{
    const float dx = pA[0] - pB[0];
    const float dy = pA[1] - pB[1];
    const float dz = pA[2] - pB[2];
    return std::sqrt(dx * dx + dy * dy + dz * dz);
}

// Within a quarter turn either side of the camera heading.
bool InFrontOfCamera(const float* pCamera, const float* pPoint)
{
    // The angle is taken in the x-z plane, zero along +z and growing towards +x; height plays no
    // part.
    const float flAngle = std::atan2(pPoint[0] - pCamera[0], pPoint[2] - pCamera[2]);
    const float flHeading = GetWorldServices().GetGDCameraHeading();
    float flDifference = NormalizeAngle(flAngle) - NormalizeAngle(flHeading);
    flDifference = NormalizeAngle(flDifference);
    // The difference can run the long way round the circle. With the point at 350 degrees and the
    // heading at 10 it is 340, which folds to 20 and counts as in front.
    if (flDifference > TWO_PI_ANGLE / 2.0f)
        flDifference = TWO_PI_ANGLE - flDifference;
    return flDifference < QUARTER_TURN;
}

// Frees the searchable, so the caller's pointer is dead afterwards. The candidate slot is set to
// null rather than erased, which leaves the other candidates at their indices.
void ForgetSearchable(Searchable* pSearchable)
{
    gSearchables.erase(std::remove(gSearchables.begin(), gSearchables.end(), pSearchable),
                       gSearchables.end());
    std::replace(gCandidates.begin(), gCandidates.end(), pSearchable,
                 static_cast<Searchable*>(nullptr));
    delete pSearchable;
}

// Has to run before RevealSearchable, which can free the searchable. An item gets a spoken quote
// only; a trigger may also show a text from the level's message file.
void AnnounceFind(Searchable* pSearchable, INT32 iFinder, const float* pPosition)
{
    ConversationServices& conversation = GetConversationServices();
    PCRecord* pFinder = PartyPC(iFinder);
    if (pSearchable->pItem != nullptr)
    {
        PartyTryIdentifyItem(&pSearchable->pItem->Item);
        const INT32 iQuote = Random(2) != 0 ? QUOTE_FOUND_ITEM_B : QUOTE_FOUND_ITEM_A;
        conversation.QueuePositionedQuote(iFinder, iQuote, pPosition);
        return;
    }
    conversation.PlayPCQuote(pFinder, QUOTE_FOUND_OTHER, 0, 0, QUOTE_VOLUME);
    if (pSearchable->pTrigger == nullptr)
        return;
    const INT32 iMessage = GetLevelServices().TriggerMessageNumber(pSearchable->pTrigger);
    if (iMessage < 0)
        return;
    const char* zDirectory = GetLevelServices().GetLevelDirectory();
    char zFile[160];
    // A level without a directory name falls back to Data\Messages\Test.msg.
    std::snprintf(zFile, sizeof(zFile), "Data\\Messages\\%s.msg",
                  zDirectory != nullptr && zDirectory[0] != 0 ? zDirectory : "Test");
    char16_t wzText[1024] = {};
    if (conversation.ReadMSGString(zFile, iMessage, wzText, 1024))
        conversation.QueueScriptText(wzText);
}
} // namespace

// Stores the pointer itself, so the item must be unregistered before it is freed.
void AddSearchableItem(ITEM_STRUCT* pItemInfo)
{
    Searchable* pSearchable = new Searchable{pItemInfo, nullptr, nullptr};
    SR_ASSERT(pSearchable);
    gSearchables.push_back(pSearchable);
}

void RemoveSearchableItem(ITEM_STRUCT* pItemInfo)
{
    // Walking down from the end keeps the indices still to be visited valid while ForgetSearchable
    // erases entries.
    for (size_t i = gSearchables.size(); i-- > 0;)
        if (gSearchables[i]->pItem == pItemInfo)
            ForgetSearchable(gSearchables[i]);
}

void AddSearchableTrigger(Trigger* pTrigger)
{
    gSearchables.push_back(new Searchable{nullptr, nullptr, pTrigger});
}

void RemoveSearchableTrigger(Trigger* pTrigger)
{
    for (size_t i = gSearchables.size(); i-- > 0;)
        if (gSearchables[i]->pTrigger == pTrigger)
            ForgetSearchable(gSearchables[i]);
}

void ClearSearchables()
{
    for (Searchable* pSearchable : gSearchables)
        delete pSearchable;
    gSearchables.clear();
    // The borrowed pointers must go as well, since what they point to has just been deleted.
    gCandidates.clear();
    giCandidate = -1;
}

UINT32 SearchableCount()
{
    return UINT32(gSearchables.size());
}

Searchable* SearchableAt(UINT32 uiIndex)
{
    return uiIndex < gSearchables.size() ? gSearchables[uiIndex] : nullptr;
}

// Gives the point that distance, line of sight and the camera turn all use. A trigger must have a
// prop, whose box centre is taken: bounds of 0 and 200 on an axis give 100.
void SearchablePosition(const Searchable* pSearchable, float* pPosition)
{
    if (pSearchable->pItem != nullptr)
    {
        ITEM_STRUCT* pItemInfo = pSearchable->pItem;
        if (pItemInfo->p3D != nullptr)
        {
            GetObjectServices().ItemGetTopPosition(pItemInfo->p3D, pPosition);
            return;
        }
        GetItemPosition(pItemInfo, pPosition);
        // Without a 3D model there is no top position to ask for, so the point is raised above the
        // item's own position instead.
        pPosition[1] += ITEM_SEARCH_LIFT;
        return;
    }
    if (pSearchable->pObject != nullptr)
    {
        if (!GetRenderServices().GetObjectPosition(pSearchable->pObject, pPosition))
            pPosition[0] = pPosition[1] = pPosition[2] = NO_POSITION;
        return;
    }
    float boxMin[3] = {};
    float boxMax[3] = {};
    const bool fProp = GetLevelServices().TriggerPropBounds(pSearchable->pTrigger, boxMin, boxMax);
    SR_ASSERT(fProp);
    for (int i = 0; i < 3; ++i)
        pPosition[i] = (boxMin[i] + boxMax[i]) * 0.5f;
}

const std::vector<Searchable*>* FindSearchCandidates()
{
    gCandidates.clear();
    giCandidate = -1;
    float camera[3];
    WorldServices& world = GetWorldServices();
    world.GetGDCameraPosition(camera);
    const bool fOctree = world.IsOctreeLoaded();
    for (Searchable* pSearchable : gSearchables)
    {
        float position[3];
        SearchablePosition(pSearchable, position);
        if (Distance(position, camera) >= SEARCH_RADIUS)
            continue;
        // A trigger qualifies by distance alone, even behind the camera. Anything else also needs
        // a loaded octree, the right direction and a clear line, with the line test made last and
        // only if the others pass.
        if (pSearchable->pTrigger != nullptr || (fOctree && InFrontOfCamera(camera, position) &&
                                                 world.IsLineClear(camera, position, false)))
            gCandidates.push_back(pSearchable);
    }
    return gCandidates.empty() ? nullptr : &gCandidates;
}

// A piecewise curve whose pieces meet at the joins: 50 gives 10, 80 gives 20, 90 gives 30 and 100
// gives 50. Beyond that, 25 more points add 10, so 125 gives 60. Divisions truncate: 52 still
// gives 10, and 53 gives 11.
INT32 SearchAttributeBonus(INT32 e)
{
    if (e <= 50)
        return e / 5;
    if (e <= 80)
        return (e - 50) / 3 + 10;
    if (e <= 90)
        return e - 60;
    if (e < 100)
        return 2 * e - 150;
    if (e == 100)
        return 50;
    return (10 * e - 1000) / 25 + 50;
}

// Returns the slot of the member who notices the thing, or BAD_INDEX. The chance is not rolled
// against; the best one sets how far away the thing can be noticed.
INT32 WhoFindsIt(Searchable* pSearchable)
{
    const bool fSearchMode = gStatus.fSearchMode != 0;
    const bool fGroundHinders = GroundHindersSearch();
    const bool fFindsEverything = gStatus.PartyMods.ubMod[PARTY_MOD_FINDS_EVERYTHING] != 0;
    INT32 iFinder = BAD_INDEX;
    INT32 iBest = 0;
    bool fTrained = false;
    for (INT32 iSlot = 0; iSlot < INT32(MAX_CHARS); ++iSlot)
    {
        PCRecord* pPC = PartyPC(iSlot);
        if (!CharOccupied(iSlot) || pPC == nullptr || pPC->uiHP == 0 ||
            pPC->uiWorstCondition >= WORST_CONDITION_CANNOT_ACT)
            continue;
        if (CharHasAbility(pPC, ABILITY_ALWAYS_SEARCHING) || fSearchMode)
        {
            // Skill 40 gives 20, or 10 on hindering ground.
            INT32 iChance = INT32(SkillCurrent(pPC, SKILL_SEARCH) / 2);
            if (fGroundHinders)
                iChance /= 2;
            // The attribute bonus needs some skill left after the halving, unless search mode is
            // on and the ground does not hinder. In that case an unskilled member with attribute
            // 60 still gets 13.
            if (iChance > 0 || (fSearchMode && !fGroundHinders))
                iChance +=
                    SearchAttributeBonus(INT32(AttributeCurrent(pPC, ATTRIBUTE_SEARCH_BONUS)));
            iChance = std::min(iChance, INT32(MAX_FIND_CHANCE));
            // Strictly greater, so on a tie the earlier slot keeps the find.
            if (iChance > iBest)
            {
                iBest = iChance;
                iFinder = iSlot;
                fTrained = true;
            }
        }
        // Under the party modifier a member takes the find if nobody has it yet, or else on a coin
        // toss. Their chance becomes 100, which no later skill can beat, and no training is
        // earned.
        if (fFindsEverything && (iFinder == BAD_INDEX || Random(2) != 0))
        {
            iFinder = iSlot;
            iBest = INT32(MAX_FIND_CHANCE);
            fTrained = false;
        }
    }
    float camera[3];
    float position[3];
    GetWorldServices().GetGDCameraPosition(camera);
    SearchablePosition(pSearchable, position);
    // A chance of 35 reaches things nearer than 3500 units; 100 reaches 10000, the same as
    // SEARCH_RADIUS.
    if (iFinder == BAD_INDEX || Distance(camera, position) >= SEARCH_RANGE_PER_POINT * float(iBest))
        return BAD_INDEX;
    if (fTrained)
        TrainCharSkill(PartyPC(iFinder), SKILL_SEARCH, FIND_TRAINING_USES, false);
    return iFinder;
}

void RevealSearchable(Searchable* pSearchable)
{
    if (pSearchable->pItem != nullptr)
    {
        ITEM_STRUCT* pItemInfo = pSearchable->pItem;
        if (!ItemHasFlag(pItemInfo, WORLD_ITEM_INVISIBLE))
            return;
        SetItemFlags(pItemInfo, WORLD_ITEM_INVISIBLE, false);
        SetItemFlags(pItemInfo, WORLD_ITEM_FOUND, true);
        SetItemModelFlags(pItemInfo, ITEM_MODEL_HIGHLIGHT_COLOUR, false);
    }
    else if (pSearchable->pTrigger != nullptr)
    {
        GetLevelServices().TriggerFire(pSearchable->pTrigger, -1);
        GetLevelServices().TriggerSetFlags(pSearchable->pTrigger, TRIGGER_FLAG_FOUND);
    }
    ForgetSearchable(pSearchable);
}

void SearchUpdate()
{
    if (ClockRemaining(guiSearchDeadline) != 0)
        return;
    // The timer is set again before the checks below, so a pass that is held back also waits a
    // full interval before the next try.
    guiSearchDeadline = ClockAfter(SEARCH_INTERVAL_MS);
    if (!GetRenderServices().IsDayClockRunning() || InterfaceModeActive())
        return;
    const bool fGroundHinders = GroundHindersSearch();
    if (fGroundHinders && gStatus.fSearchMode)
        TimeMessage(TEXT_GROUND_HINDERS);
    bool fFound = false;
    if (FindSearchCandidates() != nullptr)
    {
        // Revealing takes found things out of the list; the pass works on a
        // copy and skips those gone meanwhile.
        const std::vector<Searchable*> candidates = gCandidates;
        for (Searchable* pSearchable : candidates)
        {
            // Only the pointer value is compared here, because the local copy may hold an entry
            // that has already been freed.
            if (std::find(gSearchables.begin(), gSearchables.end(), pSearchable) ==
                gSearchables.end())
                continue;
            const INT32 iFinder = WhoFindsIt(pSearchable);
            if (iFinder == BAD_INDEX)
                continue;
            float position[3];
            // Position, announcement and camera turn come first because the searchable may no
            // longer exist after RevealSearchable.
            SearchablePosition(pSearchable, position);
            AnnounceFind(pSearchable, iFinder, position);
            GetWorldServices().StopPartyVelocity();
            GetRenderServices().TurnCameraToPoint(position, true, true);
            RevealSearchable(pSearchable);
            fFound = true;
        }
    }
    // At one chance in 100 and two passes a second, a fruitless search brings this remark about
    // every 50 seconds.
    if (gStatus.fSearchMode && !fGroundHinders && !fFound && Random(NOTHING_FOUND_ODDS) == 0)
        GetConversationServices().PlayRandomPCQuote(QUOTE_NOTHING_FOUND);
}

void ToggleSearchMode()
{
    // Switching off is tested first, so it works in combat too; only switching on is refused
    // there.
    if (gStatus.fSearchMode)
    {
        gStatus.fSearchMode = 0;
        TimeMessage(TEXT_SEARCH_OFF);
        return;
    }
    if (gXStatus.fCombatMode)
    {
        TimeMessage(TEXT_NOT_IN_COMBAT);
        return;
    }
    gStatus.fSearchMode = 1;
    TimeMessage(TEXT_SEARCH_ON);
    // The first pass after switching on comes a full interval later.
    guiSearchDeadline = ClockAfter(SEARCH_INTERVAL_MS);
    GetLevelServices().ClearCurrentRegionCache();
}

void ResetSearchTimer()
{
    guiSearchDeadline = GetClock();
}
