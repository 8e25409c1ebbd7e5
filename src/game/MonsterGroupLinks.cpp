// Leaders, followers and formation of monster groups, their entry into and
// exit from combat, their disposition and their chase of the party.

#include <algorithm>
#include <cmath>
#include <string>

#include "game/AttributesSkills.h"
#include "game/GameplayInit.h"
#include "game/MonsterGroup.h"
#include "game/MonsterManager.h"
#include "game/NPCManager.h"
#include "platform/Clock.h"
#include "platform/DebugOutput.h"
#include "platform/Format.h"
#include "services/CombatServices.h"
#include "services/ConversationServices.h"
#include "services/LevelServices.h"
#include "services/MainScreenServices.h"
#include "services/ObjectServices.h"
#include "services/ServiceRegistry.h"
#include "services/WorldServices.h"
#include "sr/srAssert.h"

#include <vector>

namespace
{
// How far a combat entry has been handed up a follow chain.
UINT32 s_uiCombatHandOvers = 0;
// Level outweighs ID in the sort key as long as IDs stay below this step. Level 3 with ID 20 gives
// 196628, which beats level 2 with ID 500 at 131572.
constexpr UINT32 SORT_KEY_LEVEL_STEP = 65536;
constexpr INT32 QUOTE_MORE_ENEMIES = 33;
constexpr INT32 FACTION_NONE = 0;
constexpr INT32 FACTION_PARTY = 1;
constexpr INT32 HOSTILE_RANGE_NEVER = -1;
// World distances are divided by this for display, and a species' iHostileRange is multiplied by
// it, so that range is in metres. 3000 units print as 6 M.
constexpr float UNITS_PER_METRE = 500.0f;
constexpr UINT32 ATTRIBUTE_PATIENCE = 1;
constexpr UINT32 SECONDS_PER_MINUTE = 60;
constexpr const char* DEFAULT_SCRIPT = "Default.MSF";
constexpr float PI_ANGLE = 3.1415925f;
// The step and the offset together turn a random number into an angle in radians around a centre:
// 0 gives -0.8, 500 gives 0 and 999 gives about +0.8.
constexpr float RANDOM_SPREAD_STEP = 0.0016f;
constexpr float RANDOM_SPREAD_OFFSET = 0.8f;

// Ranks monsters for leadership by level first, with the higher ID breaking ties. A monster whose
// species record is not found counts as level 0. The pointer must not be null.
UINT32 SortKey(const MonsterInfoEntry* pMonster)
{
    const MonsterDBRecord* pSpecies = MonsterDBFromInfo(pMonster);
    return pMonster->uiMonsterID +
           (pSpecies != nullptr ? pSpecies->ubLevel : 0) * SORT_KEY_LEVEL_STEP;
}

// Accepts a null group, so callers can pass the result of GroupFromID straight in. The leader is
// stored as an ID and looked up on each call, so the result can be null even for a valid group.
MonsterInfoEntry* LeaderOf(const MonsterGroupEntry* pGroup)
{
    return pGroup != nullptr ? MonsterInfoFromID(__LINE__, __FILE__, pGroup->uiLeaderID, false)
                             : nullptr;
}

// Null covers both a missing monster and one without a 3D object; callers need only the one test.
Navigator* NavigatorOf(const MonsterInfoEntry* pMonster)
{
    return pMonster != nullptr && pMonster->p3D != nullptr
               ? GetObjectServices().Monster3DNavigator(pMonster->p3D)
               : nullptr;
}

// A monster without a 3D object has radius 0, which drops out of the std::max comparisons and adds
// nothing to follow distances.
float RadiusOf(const MonsterInfoEntry* pMonster, bool fWide)
{
    return pMonster != nullptr && pMonster->p3D != nullptr
               ? GetObjectServices().MonsterRadius(pMonster->p3D, fWide)
               : 0.0f;
}

// Reads the bit that FlagGroupForRemoval sets. Unlike IsDying this does not accept null, so the
// caller has to test the pointer first.
bool FlaggedForRemoval(const MonsterInfoEntry* pMonster)
{
    return pMonster->p3D != nullptr &&
           (GetObjectServices().Monster3DGetTargetingBits(pMonster->p3D) & MONSTER3D_REMOVE) != 0;
}

// Null counts as dying, so a caller that has seen false may dereference the pointer. A monster
// without a 3D object is not dying, so false does not promise that p3D is set.
bool IsDying(const MonsterInfoEntry* pMonster)
{
    return pMonster == nullptr ||
           (pMonster->p3D != nullptr && GetObjectServices().Monster3DIsDying(pMonster->p3D));
}

// The new leader takes over the old one's script and what it last heard.
void HandOverLeadership(MonsterInfoEntry* pOld, MonsterInfoEntry* pNew)
{
    // ElectLeader may pick the same monster again; in that case its script is not set a second
    // time.
    if (pOld == nullptr || pNew == nullptr || pOld == pNew)
        return;
    if (pOld->p3D != nullptr && pNew->p3D != nullptr)
    {
        const char* zScript = GetObjectServices().MonsterScriptName(pOld->p3D);
        if (zScript != nullptr)
        {
            // The name is copied first, so it no longer depends on storage that belongs to the old
            // leader's object when the new script is set.
            std::string script = zScript;
            GetObjectServices().MonsterSetScript(pNew->p3D, script.c_str());
        }
    }
    // The noise data lives in the info entry, so it is handed over even when one of the two has no
    // 3D object and the script could not be.
    for (int i = 0; i < 3; ++i)
        pNew->vNoisePosition[i] = pOld->vNoisePosition[i];
    pNew->iNoiseKind = pOld->iNoiseKind;
}

// Undoes both halves of a link: the follower's ID of its lead and the lead's slot for the
// follower. Does nothing for a group that follows no one.
void DetachFromLead(MonsterGroupEntry* pFollower)
{
    if (pFollower->uiFollowedGroupID == 0)
        return;
    MonsterGroupEntry* pLead = GroupFromID(pFollower->uiFollowedGroupID);
    // Cleared before the lead is checked, so a link to a group that no longer exists is dropped
    // too.
    pFollower->uiFollowedGroupID = 0;
    if (pLead == nullptr)
        return;
    // The loop runs through all slots without stopping at the first match, so an ID entered twice
    // is removed completely.
    for (UINT32 iF = 0; iF < MAX_FOLLOWER_GROUPS; ++iF)
        if (pLead->uiFollowerGroupIDs[iF] == pFollower->uiGroupID)
            pLead->uiFollowerGroupIDs[iF] = 0;
    ReformGroup(pLead);
}

// Writes the group and member fields directly instead of going through
// CombatServices::SetGroupDisposition, which UpdateGroupDisposition uses.
void SetGroupDispositionQuietly(MonsterGroupEntry* pGroup, UINT8 ubDisposition)
{
    pGroup->ubDisposition = ubDisposition;
    for (INT32 i = 0; i < GroupMemberCount(pGroup); ++i)
    {
        MonsterInfoEntry* pMonster = GroupMember(pGroup, i);
        if (pMonster != nullptr)
            pMonster->ubDisposition = ubDisposition;
    }
}

// Straight-line distance in world units, height included. The monster must not be null.
float DistanceToParty(const MonsterInfoEntry* pMonster)
{
    Vector3 party{},
        position{pMonster->vPosition[0], pMonster->vPosition[1], pMonster->vPosition[2]};
    GetWorldServices().GetPartyPosition(&party);
    Navigator* pNavigator = NavigatorOf(pMonster);
    // The navigator's position takes precedence; the stored vPosition set above remains the answer
    // for monsters without one.
    if (pNavigator != nullptr)
        GetWorldServices().NavigatorGetPosition(pNavigator, &position);
    float dx = party.x - position.x, dy = party.y - position.y, dz = party.z - position.z;
    return std::sqrt(dx * dx + dy * dy + dz * dz);
}

// Puts this one group into combat without any test of whether it may fight and without touching
// its followers. GroupEntersCombat makes those decisions beforehand.
void EnterCombatHere(MonsterGroupEntry* pGroup)
{
    for (INT32 i = 0; i < GroupMemberCount(pGroup); ++i)
    {
        MonsterInfoEntry* pMonster = GroupMember(pGroup, i);
        if (pMonster != nullptr && !pMonster->fInCombat)
            MonsterEntersCombat(pMonster);
    }
    pGroup->fInCombat = 1;
    DEBUG_MSG(FormatString("Monster Group %d ENTERS combat", INT32(pGroup->uiGroupID)));
}

UINT32 CountEnemyGroups()
{
    UINT32 uiCount = 0;
    PList* pList = gXStatus.plsMonsterGroupList;
    for (INT32 i = 0; pList != nullptr && i < PLLength(pList); ++i)
    {
        auto* pGroup = PLGetAs<MonsterGroupEntry>(pList, i);
        if (pGroup != nullptr && GroupCountsAsEnemy(pGroup))
            ++uiCount;
    }
    return uiCount;
}

// Visits the groups in list order and skips null entries, so the visitor gets a valid pointer. The
// list is walked by index, so a visitor must not add or remove groups, or entries would be missed
// or visited twice.
template <typename F> void ForEachLiveGroup(F visit)
{
    PList* pList = gXStatus.plsMonsterGroupList;
    for (INT32 i = 0; pList != nullptr && i < PLLength(pList); ++i)
    {
        auto* pGroup = PLGetAs<MonsterGroupEntry>(pList, i);
        if (pGroup != nullptr)
            visit(pGroup);
    }
}
} // namespace

// Promotes one of the group's followers to lead in its place. The follower group with the
// highest-ranked member by SortKey wins, the other followers are linked to it, and the old
// leader's script and noise data pass to its leader. pLastMember stands in when the old leader can
// no longer be found.
void PassLeadership(MonsterGroupEntry* pGroup, MonsterInfoEntry* pLastMember)
{
    MonsterGroupEntry* pBest = nullptr;
    MonsterInfoEntry* pBestMember = nullptr;
    for (UINT32 iF = 0; iF < MAX_FOLLOWER_GROUPS; ++iF)
    {
        UINT32 uiFollowerID = pGroup->uiFollowerGroupIDs[iF];
        MonsterGroupEntry* pFollower = uiFollowerID != 0 ? GroupFromID(uiFollowerID) : nullptr;
        if (pFollower == nullptr || pFollower == pGroup)
            continue;
        for (INT32 i = 0; i < GroupMemberCount(pFollower); ++i)
        {
            MonsterInfoEntry* pMonster = GroupMember(pFollower, i);
            // Members are compared across all follower groups, so one strong monster is enough to
            // make its whole group the new lead.
            if (pMonster != nullptr &&
                (pBestMember == nullptr || SortKey(pMonster) > SortKey(pBestMember)))
            {
                pBestMember = pMonster;
                pBest = pFollower;
            }
        }
    }
    // Without a usable follower there is no one to promote, and the links stay as they are.
    if (pBest == nullptr)
        return;
    UINT32 auiOthers[MAX_FOLLOWER_GROUPS] = {};
    // The remaining IDs are saved and the old slots emptied before relinking. With followers 5 and
    // 7, and 7 chosen, auiOthers holds 5 and 0, and group 5 is then linked to group 7.
    for (UINT32 i = 0; i < MAX_FOLLOWER_GROUPS; ++i)
    {
        UINT32 uiID = pGroup->uiFollowerGroupIDs[i];
        auiOthers[i] = uiID != pBest->uiGroupID ? uiID : 0;
        pGroup->uiFollowerGroupIDs[i] = 0;
    }
    pBest->uiFollowedGroupID = 0;
    for (UINT32 uiID : auiOthers)
    {
        MonsterGroupEntry* pOther = uiID != 0 ? GroupFromID(uiID) : nullptr;
        if (pOther != nullptr)
        {
            // With this cleared, DetachFromLead inside LinkGroup returns at once. Otherwise it
            // would call ReformGroup on the old group, which may have no leader left.
            pOther->uiFollowedGroupID = 0;
            LinkGroup(pBest, pOther);
        }
    }
    MonsterInfoEntry* pOldLeader = LeaderOf(pGroup);
    // The script goes to the leader that pBest already has, which need not be pBestMember, because
    // the member only decided which group was chosen.
    HandOverLeadership(pOldLeader != nullptr ? pOldLeader : pLastMember, LeaderOf(pBest));
    // Has to come after the relinking, since it walks the new lead's follower slots.
    ReformGroupAndFollowers(pBest);
}

// Links by ID. A leading ID of 0 is a request to detach the follower, while a nonzero ID that is
// not found fails and leaves the existing link alone.
bool LinkGroups(UINT32 uiLeadingGroupID, UINT32 uiFollowerGroupID)
{
    if (uiLeadingGroupID == uiFollowerGroupID)
        return false;
    MonsterGroupEntry* pFollower = GroupFromID(uiFollowerGroupID);
    if (pFollower == nullptr)
        return false;
    MonsterGroupEntry* pLead = uiLeadingGroupID != 0 ? GroupFromID(uiLeadingGroupID) : nullptr;
    if (uiLeadingGroupID != 0 && pLead == nullptr)
        return false;
    return LinkGroup(pLead, pFollower);
}

// Moves a follower from its present lead to pLead, or makes it independent when pLead is null. The
// old link is cut before a free slot is sought, so a false result from a full lead also means the
// follower no longer follows its former one.
bool LinkGroup(MonsterGroupEntry* pLead, MonsterGroupEntry* pFollower)
{
    if (pLead == pFollower)
        return false;
    // Level services keep a generated group registered only while it has no lead. This must be
    // tested before DetachFromLead, which clears the ID that shows whether it had one.
    if (pLead != nullptr && pFollower->fGenerated && pFollower->uiFollowedGroupID == 0)
        GetLevelServices().ForgetGeneratedGroup(pFollower);
    DetachFromLead(pFollower);
    if (pLead == nullptr)
    {
        if (pFollower->fGenerated)
            GetLevelServices().RegisterGeneratedGroup(pFollower);
        return true;
    }
    // A slot value of 0 means free, and the first free slot is taken.
    for (UINT32 iF = 0; iF < MAX_FOLLOWER_GROUPS; ++iF)
        if (pLead->uiFollowerGroupIDs[iF] == 0)
        {
            pLead->uiFollowerGroupIDs[iF] = pFollower->uiGroupID;
            pFollower->uiFollowedGroupID = pLead->uiGroupID;
            // ReformGroup reads uiFollowedGroupID to choose whom to follow, so it can run only
            // after the link has been written.
            ReformGroup(pFollower);
            // A new follower takes on the lead's disposition at once, so linked groups do not
            // start out with different attitudes.
            SetGroupDispositionQuietly(pFollower, pLead->ubDisposition);
            return true;
        }
    // No slot was free, so the follower stands alone now and is registered again like any other
    // independent generated group.
    if (pFollower->fGenerated)
        GetLevelServices().RegisterGeneratedGroup(pFollower);
    return false;
}

// Chooses the highest SortKey among members that can act and are not flagged for removal. Of two
// level 4 monsters with IDs 10 and 12, the keys are 262154 and 262156, so ID 12 leads.
void ElectLeader(MonsterGroupEntry* pGroup)
{
    MONSTER_ASSERT(pGroup != nullptr, "pMonsterGroup");
    if (pGroup == nullptr)
        return;
    MONSTER_ASSERT(GroupMemberCount(pGroup) > 0, "ILLength(pMonsterGroup->plsMonsterIDList)");
    if (GroupMemberCount(pGroup) == 0)
        return;
    MonsterInfoEntry* pBest = nullptr;
    for (INT32 i = 0; i < GroupMemberCount(pGroup); ++i)
    {
        MonsterInfoEntry* pMonster = GroupMember(pGroup, i);
        if (pMonster == nullptr || pMonster->uiWorstCondition >= WORST_CONDITION_CANNOT_ACT ||
            FlaggedForRemoval(pMonster))
            continue;
        if (pBest == nullptr || SortKey(pMonster) > SortKey(pBest))
            pBest = pMonster;
    }
    // When no member qualifies, the first one leads anyway, so that the group still has a leader
    // ID for the navigation code to work with.
    if (pBest == nullptr)
        pBest = GroupMember(pGroup, 0);
    if (pBest == nullptr)
        return;
    // The old leader must be fetched before uiLeaderID is overwritten, as LeaderOf reads that
    // field.
    MonsterInfoEntry* pOld = LeaderOf(pGroup);
    pGroup->uiLeaderID = pBest->uiMonsterID;
    HandOverLeadership(pOld, pBest);
}

// Sets up who walks behind whom. In an independent group the members follow their own leader; in a
// follower group all of them, the leader included, follow the leader of the lead group.
void ReformGroup(MonsterGroupEntry* pGroup)
{
    MonsterInfoEntry* pLeader = LeaderOf(pGroup);
    MONSTER_ASSERT(pLeader != nullptr, "pLeader");
    if (pLeader == nullptr)
        return;
    WorldServices& world = GetWorldServices();
    // Stays the group's own leader if the lead group or its leader cannot be found, so the group
    // then moves as an independent one.
    MonsterInfoEntry* pFollowed = pLeader;
    if (pGroup->uiFollowedGroupID != 0)
    {
        MonsterInfoEntry* pLeadLeader = LeaderOf(GroupFromID(pGroup->uiFollowedGroupID));
        if (pLeadLeader != nullptr)
            pFollowed = pLeadLeader;
    }
    Navigator* pTarget = NavigatorOf(pFollowed);
    // A leader that used to belong to a follower group may still be trailing someone, so that is
    // ended here.
    if (pFollowed == pLeader && NavigatorOf(pLeader) != nullptr)
        world.NavigatorStopFollowing(NavigatorOf(pLeader));
    float flLeaderRadius = RadiusOf(pFollowed, false);
    for (INT32 i = 0; i < GroupMemberCount(pGroup); ++i)
    {
        MonsterInfoEntry* pMonster = GroupMember(pGroup, i);
        Navigator* pNavigator = NavigatorOf(pMonster);
        // The followed monster is skipped so that it does not follow itself.
        if (pMonster == nullptr || pMonster == pFollowed || pNavigator == nullptr ||
            pTarget == nullptr)
            continue;
        // The gap grows with the size of both: a leader radius of 40 and a member radius of 30
        // give 2 * 40 + 30 = 110 units.
        world.NavigatorFollow(pNavigator, pTarget,
                              2.0f * flLeaderRadius + RadiusOf(pMonster, false));
    }
}

// Reforms the group and its direct followers, one level deep; followers of followers are not
// visited.
void ReformGroupAndFollowers(MonsterGroupEntry* pGroup)
{
    ReformGroup(pGroup);
    for (UINT32 iF = 0; iF < MAX_FOLLOWER_GROUPS; ++iF)
    {
        UINT32 uiFollowerID = pGroup->uiFollowerGroupIDs[iF];
        MonsterGroupEntry* pFollower = uiFollowerID != 0 ? GroupFromID(uiFollowerID) : nullptr;
        if (pFollower != nullptr && pFollower != pGroup)
            ReformGroup(pFollower);
    }
    // Runs once at the end, when the follow orders of the group and its followers have been given.
    Navigator* pNavigator = NavigatorOf(LeaderOf(pGroup));
    if (pNavigator != nullptr)
        GetWorldServices().NavigatorRefreshFollowers(pNavigator);
}

// Counts members that can act and are not held in place. The group display is redrawn only when
// the number changes, so repeated calls cost no redraw.
void RecountAble(MonsterGroupEntry* pGroup)
{
    UINT32 uiAble = 0;
    for (INT32 i = 0; i < GroupMemberCount(pGroup); ++i)
    {
        const MonsterInfoEntry* pMonster = GroupMember(pGroup, i);
        if (pMonster != nullptr && pMonster->uiWorstCondition < WORST_CONDITION_CANNOT_ACT &&
            pMonster->iMoveMode != MOVE_MODE_HELD)
            ++uiAble;
    }
    if (uiAble != pGroup->uiNumAble)
    {
        pGroup->uiNumAble = uiAble;
        GetMainScreenServices().MGSRedrawMonsterGroups();
    }
}

// Finds free spots around a position and places the members there, the leader first.
// fWithFollowers includes the direct follower groups, and fSpread asks for one spot per member
// instead of one for all. With fRegister and fSpread together, members that get no spot are
// removed from the game. Returns false for an inactive group or when no spot is found.
bool GroupFormationPositions(MonsterGroupEntry* pGroup, const Vector3& position, float flFacing,
                             bool fRegister, bool fWithFollowers, bool fSpread, bool fWide)
{
    if (!pGroup->fActive)
        return false;
    // Holds IDs, which are looked up again when placing, so an entry that no longer resolves is
    // skipped.
    std::vector<UINT32> ids;
    float flRadius = RadiusOf(LeaderOf(pGroup), fWide);
    MonsterInfoEntry* pLeader = LeaderOf(pGroup);
    auto addMembers = [&ids](const MonsterGroupEntry* pFrom)
    {
        for (INT32 i = 0; i < GroupMemberCount(pFrom); ++i)
            ids.push_back(UINT32(ILGet(pFrom->plsMonsterIDList, i)));
    };
    addMembers(pGroup);
    if (fWithFollowers)
        for (UINT32 iF = 0; iF < MAX_FOLLOWER_GROUPS; ++iF)
        {
            UINT32 uiFollowerID = pGroup->uiFollowerGroupIDs[iF];
            MonsterGroupEntry* pFollower = uiFollowerID != 0 ? GroupFromID(uiFollowerID) : nullptr;
            if (pFollower == nullptr || pFollower == pGroup)
                continue;
            addMembers(pFollower);
            // The largest leader radius among the groups sets the spacing for everyone; the sizes
            // of ordinary members are not considered.
            flRadius = std::max(flRadius, RadiusOf(LeaderOf(pFollower), fWide));
        }
    WorldServices& world = GetWorldServices();
    // The members leave the octree before the search, so their own old entries are not in it while
    // free spots are sought.
    if (fRegister)
        for (UINT32 uiID : ids)
            world.OctreeUnregisterObject(uiID);
    UINT32 uiWanted = fSpread ? UINT32(ids.size()) : 1;
    // At least one element, so the search gets a usable buffer even when the member list is empty.
    std::vector<Vector3> spots(std::max<size_t>(uiWanted, 1));
    UINT32 uiSpots = world.OctreeFindFreeSpots(position, flFacing, 2.0f * flRadius, uiWanted,
                                               spots.data(), fWide);
    if (uiSpots == 0)
        return false;
    // Keeps later indexing inside the buffer should the search report more spots than it was given
    // room for.
    uiSpots = std::min<UINT32>(uiSpots, UINT32(spots.size()));
    // Surplus members go from the back: six members and four spots lose the last two. Follower
    // groups were appended after the group's own members, so theirs go first. An ID without a
    // valid index below UNBORN_INDEX_BASE is only dropped from the list.
    if (fRegister && fSpread)
        while (ids.size() > uiSpots)
        {
            UINT32 uiIndex = MonsterIndex(__LINE__, __FILE__, ids.back(), false);
            ids.pop_back();
            if (uiIndex != UINT32(BAD_INDEX) && uiIndex < UNBORN_INDEX_BASE)
                RemoveMonster(uiIndex, true);
        }
    // The leader stands first.
    if (pLeader != nullptr)
    {
        auto leader = std::find(ids.begin(), ids.end(), pLeader->uiMonsterID);
        // Moves the leader to the front and keeps the order of the others: 7, 8, 9 with leader 9
        // becomes 9, 7, 8.
        if (leader != ids.end())
            std::rotate(ids.begin(), leader, leader + 1);
    }
    for (size_t i = 0; i < ids.size(); ++i)
    {
        MonsterInfoEntry* pMonster = MonsterInfoFromID(__LINE__, __FILE__, ids[i], false);
        if (pMonster == nullptr)
            continue;
        // Members beyond the last spot share it. With a single spot everyone stands on spot 0.
        // uiSpots is at least 1 here, so the subtraction cannot wrap.
        const Vector3& spot = spots[std::min<size_t>(i, uiSpots - 1)];
        pMonster->vPosition[0] = spot.x;
        pMonster->vPosition[1] = spot.y;
        pMonster->vPosition[2] = spot.z;
        Navigator* pNavigator = NavigatorOf(pMonster);
        if (pNavigator != nullptr)
        {
            world.NavigatorSetHeading(pNavigator, flFacing);
            world.NavigatorFreeze(pNavigator);
            world.NavigatorSetPosition(pNavigator, spot);
        }
        // Runs for members without a navigator too, so the octree matches the vPosition just
        // written.
        world.OctreeUpdateMonsterCell(pMonster->uiMonsterID, spot);
    }
    return true;
}

// Places a group with its followers around the party. Without fRandom the search is centred on the
// party itself and flDistance is ignored; with it, a point at that distance opposite the camera
// heading is used.
void PlaceGroupNearParty(MonsterGroupEntry* pGroup, float flDistance, bool fRandom)
{
    WorldServices& world = GetWorldServices();
    Vector3 party{};
    world.GetPartyPosition(&party);
    if (!fRandom)
    {
        GroupFormationPositions(pGroup, party, 0.0f, true, true, true, true);
        return;
    }
    // Adding PI points away from the camera heading, and the random part swings that by up to
    // about 0.8 radians to either side.
    float flAngle =
        NormalizeAngle(world.GetGDCameraHeading() + float(Random(1000)) * RANDOM_SPREAD_STEP +
                       PI_ANGLE - RANDOM_SPREAD_OFFSET);
    float flRadius = RadiusOf(LeaderOf(pGroup), true);
    for (UINT32 iF = 0; iF < MAX_FOLLOWER_GROUPS; ++iF)
    {
        UINT32 uiFollowerID = pGroup->uiFollowerGroupIDs[iF];
        MonsterGroupEntry* pFollower = uiFollowerID != 0 ? GroupFromID(uiFollowerID) : nullptr;
        if (pFollower != nullptr)
            flRadius = std::max(flRadius, RadiusOf(LeaderOf(pFollower), true));
    }
    // Zero or less asks for the closest distance at which the two do not overlap: party radius 60
    // and group radius 40 give 101.
    if (flDistance <= 0.0f)
        flDistance = world.PartyRadius() + flRadius + 1.0f;
    // Angle 0 lies along +z, hence sine for x and cosine for z. The height is taken from the
    // party.
    Vector3 spot{party.x + flDistance * std::sin(flAngle), party.y,
                 party.z + flDistance * std::cos(flAngle)};
    float flFacing = GetObjectServices().AngleToTargetFromParty(spot);
    GroupFormationPositions(pGroup, spot, flFacing, true, true, true, true);
}

// Brings a whole linked formation into combat. A follower hands the request to its lead, and the
// lead then takes its direct followers in with it. The tests at the top can refuse the entry, in
// which case nothing is changed.
void GroupEntersCombat(MonsterGroupEntry* pGroup)
{
    if (pGroup->fInCombat)
        return;
    const MonsterDBRecord* pSpecies = GroupMonsterDB(pGroup);
    if (pSpecies == nullptr || pSpecies->fNotAttackable)
        return;
    ObjectServices& objects = GetObjectServices();
    for (INT32 i = 0; i < GroupMemberCount(pGroup); ++i)
    {
        MonsterInfoEntry* pMonster = GroupMember(pGroup, i);
        // A single member in either of these states keeps the entire group out.
        if (pMonster != nullptr && pMonster->p3D != nullptr &&
            (objects.Monster3DGetState(pMonster->p3D, MONSTER_QUERY_NEVER_COMBAT) > 0 ||
             objects.Monster3DGetState(pMonster->p3D, MONSTER_QUERY_RUNS_SCRIPT) > 0))
            return;
    }
    if (GetWorldServices().PartyNavigatorFrozen() || GroupAllDying(pGroup))
        return;
    if (pGroup->uiFollowedGroupID != 0)
    {
        MonsterGroupEntry* pLead = GroupFromID(pGroup->uiFollowedGroupID);
        // Links could run in a circle, such as A following B and B following A. The counter ends
        // the hand-over at MAX_FOLLOW_DEPTH, and the group reached by then enters combat itself.
        if (pLead != nullptr && pLead != pGroup && s_uiCombatHandOvers < MAX_FOLLOW_DEPTH)
        {
            // Raised and lowered around the call, so the counter is back at its old value for the
            // next independent entry.
            ++s_uiCombatHandOvers;
            GroupEntersCombat(pLead);
            --s_uiCombatHandOvers;
            return;
        }
    }
    EnterCombatHere(pGroup);
    // The party remarks on reinforcements only when a hostile group joins a fight already past its
    // opening and more than one enemy group is counted.
    if (pGroup->ubDisposition == DISP_HOSTILE && gXStatus.fCombatMode &&
        !GetCombatServices().CombatBeforeFirstRound() && CountEnemyGroups() > 1)
        GetConversationServices().PlayRandomPCQuote(QUOTE_MORE_ENEMIES);
    for (UINT32 iF = 0; iF < MAX_FOLLOWER_GROUPS; ++iF)
    {
        UINT32 uiFollowerID = pGroup->uiFollowerGroupIDs[iF];
        MonsterGroupEntry* pFollower = uiFollowerID != 0 ? GroupFromID(uiFollowerID) : nullptr;
        // Followers enter directly, because GroupEntersCombat would hand the request back up to
        // this group. The tests at the top are therefore not repeated for them.
        if (pFollower != nullptr && pFollower != pGroup && !pFollower->fInCombat)
            EnterCombatHere(pFollower);
    }
    GetMainScreenServices().MGSRedrawMonsterGroups();
    // Entering combat cancels a given-up chase, for the followers as well.
    SetGroupGaveUpChase(pGroup->uiGroupID, false);
}

// Takes only this group out of combat. Unlike the entry, it does not extend to lead or followers,
// so each of them has to leave by its own call.
void GroupLeavesCombat(MonsterGroupEntry* pGroup)
{
    MONSTER_ASSERT(gXStatus.fCombatMode, "gXStatus.fCombatMode");
    MONSTER_ASSERT(pGroup->fInCombat, "pMonsterGroup->fInCombat");
    for (INT32 i = 0; i < GroupMemberCount(pGroup); ++i)
    {
        MonsterInfoEntry* pMonster = GroupMember(pGroup, i);
        if (pMonster != nullptr && pMonster->fInCombat)
            MonsterLeavesCombat(pMonster);
    }
    pGroup->fInCombat = 0;
    DEBUG_MSG(FormatString("Monster Group %d LEAVES combat", INT32(pGroup->uiGroupID)));
    GetMainScreenServices().MGSRedrawMonsterGroups();
    MonsterInfoEntry* pLeader = LeaderOf(pGroup);
    if (pLeader != nullptr && pLeader->p3D != nullptr)
        GetObjectServices().Monster3DSetTargetingBits(pLeader->p3D, MONSTER3D_SPICE_CHECKED, true);
}

// Works out the attitude a group has without further events. The first rule that fits decides: NPC
// attitude, alliance with the party, standing with another faction, then hostile range. Neutral is
// the answer when data is missing or a band is out of range.
UINT8 MonsterGroupCalcDefaultDisposition(MonsterGroupEntry* pGroup)
{
    MONSTER_ASSERT(pGroup != nullptr, "pMonsterGroup != NULL");
    const MonsterDBRecord* pSpecies = pGroup != nullptr ? GroupMonsterDB(pGroup) : nullptr;
    if (pSpecies == nullptr)
        return DISP_NEUTRAL;
    if (pSpecies->ubFlags & MONSTER_FLAG_IS_NPC)
    {
        // The first member speaks for the whole group.
        MonsterInfoEntry* pFirst = GroupMemberCount(pGroup) > 0 ? GroupMember(pGroup, 0) : nullptr;
        NPCNode* pNode = pFirst != nullptr ? NPCNodeFromMonsterInfo(pFirst, false) : nullptr;
        if (pNode == nullptr)
        {
            std::string text = FormatToString("MonsterGroupCalcDefaultDisposition: Monster species "
                                              "%d(%ls) NPC data not found",
                                              INT32(pGroup->uiSpecies), GroupName(pGroup).c_str());
            srAssertFail("pNode", __FILE__, __LINE__, text.c_str());
            return DISP_NEUTRAL;
        }
        // Indexed by attitude band, from friendly at 0 to hostile at 2.
        static const UINT8 BAND_DISPOSITION[3] = {DISP_FRIENDLY, DISP_NEUTRAL, DISP_HOSTILE};
        INT32 iBand = NPCAttitudeBand(pNode);
        return iBand >= 0 && iBand < 3 ? BAND_DISPOSITION[iBand] : DISP_NEUTRAL;
    }
    if (pSpecies->iAlliedFaction == FACTION_PARTY)
        return DISP_FRIENDLY;
    if (pSpecies->iAlliedFaction != FACTION_NONE)
    {
        // Runs the opposite way to the NPC table: band 0 is hostile and band 2 friendly. The two
        // must not be swapped or merged.
        static const UINT8 STANDING_DISPOSITION[3] = {DISP_HOSTILE, DISP_NEUTRAL, DISP_FRIENDLY};
        INT32 iBand = GetCombatServices().GetFactionAttitude(pSpecies->iAlliedFaction);
        return iBand >= 0 && iBand < 3 ? STANDING_DISPOSITION[iBand] : DISP_NEUTRAL;
    }
    // Range 0 means hostile from the start. With other ranges the group begins neutral, and
    // UpdateGroupDisposition may turn it hostile when the party comes near.
    return pSpecies->iHostileRange == 0 ? DISP_HOSTILE : DISP_NEUTRAL;
}

// Turns a group hostile when the party comes within range and sight, and returns it to its default
// disposition once its patience has run out or its faction's standing has changed.
void UpdateGroupDisposition(MonsterGroupEntry* pGroup)
{
    const MonsterDBRecord* pSpecies = GroupMonsterDB(pGroup);
    if (pSpecies == nullptr)
        return;
    // The first member that is not dying is used to measure the distance. If there is none, the
    // disposition stays as it is.
    MonsterInfoEntry* pMember = nullptr;
    for (INT32 i = 0; i < GroupMemberCount(pGroup) && pMember == nullptr; ++i)
        if (!IsDying(GroupMember(pGroup, i)))
            pMember = GroupMember(pGroup, i);
    if (pMember == nullptr)
        return;
    CombatServices& combat = GetCombatServices();
    // Range applies only to species that are neither NPCs nor in a faction. 0 is excluded because
    // those are hostile by default, and HOSTILE_RANGE_NEVER because those do not react to
    // distance.
    bool fRangeRule = (pSpecies->ubFlags & MONSTER_FLAG_IS_NPC) == 0 &&
                      pSpecies->iAlliedFaction == FACTION_NONE && pSpecies->iHostileRange != 0 &&
                      pSpecies->iHostileRange != HOSTILE_RANGE_NEVER;
    // A range of 10 reaches 5000 units. The sight test comes last, so it runs only for groups that
    // are close enough.
    if (pGroup->ubDisposition != DISP_HOSTILE && fRangeRule &&
        DistanceToParty(pMember) <= float(pSpecies->iHostileRange) * UNITS_PER_METRE &&
        combat.GroupSeesParty(pGroup))
        combat.SetGroupDisposition(pGroup, DISP_HOSTILE, false);
    UINT32 uiNow = gStatus.uiGameSeconds;
    UINT32 uiPatience = UINT32(pSpecies->ubAttributes[ATTRIBUTE_PATIENCE]);
    // The wait grows with the square of the attribute: a value of 5 gives 5 * 5 * 60 = 1500 game
    // seconds.
    uiPatience = uiPatience * uiPatience * SECONDS_PER_MINUTE;
    // A time of 0 means no calculation has been recorded, so the default is worked out at once. A
    // faction change since the recorded time also cuts the wait short.
    if (pGroup->uiDispositionTime != 0 && uiNow - pGroup->uiDispositionTime <= uiPatience &&
        !(pSpecies->iAlliedFaction != FACTION_NONE &&
          combat.FactionChangedSince(pSpecies->iAlliedFaction, pGroup->uiDispositionTime)))
        return;
    combat.SetGroupDisposition(pGroup, MonsterGroupCalcDefaultDisposition(pGroup), false);
    pGroup->uiDispositionTime = uiNow;
}

// Puts the 3D objects of all members on the same point and records it as the anchor that
// RestoreAnchors reads. The members' vPosition is not changed here.
void SetGroupPosition(MonsterGroupEntry* pGroup, const Vector3& position)
{
    pGroup->vAnchor[0] = position.x;
    pGroup->vAnchor[1] = position.y;
    pGroup->vAnchor[2] = position.z;
    for (INT32 i = 0; i < GroupMemberCount(pGroup); ++i)
    {
        MonsterInfoEntry* pMonster = GroupMember(pGroup, i);
        if (pMonster != nullptr && pMonster->p3D != nullptr)
            GetObjectServices().Monster3DSetPosition(pMonster->p3D, position);
    }
}

// Averages the positions of members whose 3D object reports one: x values 100 and 300 give 200. An
// inactive group, or one without such members, keeps its last centre. pCentre may be null when
// only the stored value is to be refreshed.
void UpdateGroupCentre(MonsterGroupEntry* pGroup, Vector3* pCentre)
{
    if (pGroup->fActive)
    {
        Vector3 sum{0, 0, 0};
        UINT32 uiCount = 0;
        for (INT32 i = 0; i < GroupMemberCount(pGroup); ++i)
        {
            MonsterInfoEntry* pMonster = GroupMember(pGroup, i);
            Vector3 position{};
            if (pMonster == nullptr || pMonster->p3D == nullptr ||
                !GetObjectServices().Monster3DGetPosition(pMonster->p3D, &position))
                continue;
            sum.x += position.x;
            sum.y += position.y;
            sum.z += position.z;
            ++uiCount;
        }
        if (uiCount > 0)
        {
            pGroup->vCentre[0] = sum.x / float(uiCount);
            pGroup->vCentre[1] = sum.y / float(uiCount);
            pGroup->vCentre[2] = sum.z / float(uiCount);
        }
    }
    if (pCentre != nullptr)
        *pCentre = Vector3{pGroup->vCentre[0], pGroup->vCentre[1], pGroup->vCentre[2]};
}

// Sends only the leader; the others come along through the follow orders from ReformGroup. With
// fToTop the order goes to the topmost lead instead.
void LeaderWalkTo(MonsterGroupEntry* pGroup, const Vector3& point, bool fToTop)
{
    // The step limit ends the climb if the links form a circle.
    for (UINT32 uiSteps = 0; fToTop && pGroup->uiFollowedGroupID != 0 && uiSteps < MAX_FOLLOW_DEPTH;
         ++uiSteps)
    {
        MonsterGroupEntry* pLead = GroupFromID(pGroup->uiFollowedGroupID);
        if (pLead == nullptr || pLead == pGroup)
            break;
        pGroup = pLead;
    }
    Navigator* pNavigator = NavigatorOf(LeaderOf(pGroup));
    if (pNavigator != nullptr)
        GetWorldServices().NavigatorWalkTo(pNavigator, point);
}

// Sets or clears the given-up state for a group and its direct followers. An unknown ID is
// ignored.
void SetGroupGaveUpChase(UINT32 uiGroupID, bool fGaveUp)
{
    MonsterGroupEntry* pGroup = GroupFromID(uiGroupID);
    if (pGroup == nullptr)
        return;
    auto apply = [fGaveUp](MonsterGroupEntry* pTarget)
    {
        // A change of state restarts the count, and repeating true raises it. Three calls with
        // true on a cleared group leave ubChaseCount at 0, 1 and 2. It stops at 255, where the
        // byte would wrap to 0; repeating false changes nothing.
        if (bool(pTarget->fGaveUpChase) != fGaveUp)
        {
            pTarget->fGaveUpChase = fGaveUp ? 1 : 0;
            DEBUG_MSG(FormatString("Monster Group %d - fGaveUpChase = %d",
                                   INT32(pTarget->uiGroupID), fGaveUp ? 1 : 0));
            pTarget->ubChaseCount = 0;
        }
        else if (pTarget->fGaveUpChase && pTarget->ubChaseCount < 255)
            ++pTarget->ubChaseCount;
    };
    apply(pGroup);
    for (UINT32 iF = 0; iF < MAX_FOLLOWER_GROUPS; ++iF)
    {
        UINT32 uiFollowerID = pGroup->uiFollowerGroupIDs[iF];
        MonsterGroupEntry* pFollower = uiFollowerID != 0 ? GroupFromID(uiFollowerID) : nullptr;
        if (pFollower != nullptr && pFollower != pGroup)
            apply(pFollower);
    }
}

bool GroupGaveUpChase(UINT32 uiGroupID)
{
    const MonsterGroupEntry* pGroup = GroupFromID(uiGroupID);
    return pGroup != nullptr && pGroup->fGaveUpChase;
}

void SetGroupMoveMode(MonsterGroupEntry* pGroup, INT32 iMode)
{
    for (INT32 i = 0; i < GroupMemberCount(pGroup); ++i)
    {
        MonsterInfoEntry* pMonster = GroupMember(pGroup, i);
        // IsDying also filters out null members.
        if (!IsDying(pMonster))
            SetMonsterMoveMode(pMonster, iMode);
    }
}

// Writes the state that GroupEntersCombat queries: a value above 0 on any member keeps the group
// out of combat.
void SetGroupMembers3DFlag(MonsterGroupEntry* pGroup, UINT8 ubFlag)
{
    for (INT32 i = 0; i < GroupMemberCount(pGroup); ++i)
    {
        MonsterInfoEntry* pMonster = GroupMember(pGroup, i);
        if (pMonster != nullptr && pMonster->p3D != nullptr)
            GetObjectServices().Monster3DSetState(pMonster->p3D, MONSTER_QUERY_NEVER_COMBAT,
                                                  ubFlag);
    }
}

// Frees a whole formation from its generator. It climbs to the topmost lead first, so the call
// works from any follower, then releases that group and its direct followers.
void ReleaseGroupFromGenerator(MonsterGroupEntry* pGroup)
{
    for (UINT32 uiSteps = 0; pGroup->uiFollowedGroupID != 0 && uiSteps < MAX_FOLLOW_DEPTH;
         ++uiSteps)
    {
        MonsterGroupEntry* pLead = GroupFromID(pGroup->uiFollowedGroupID);
        if (pLead == nullptr || pLead == pGroup)
            break;
        pGroup = pLead;
    }
    // Only the top group's flag decides; its followers are released along with it without a test
    // of their own.
    if (!pGroup->fGenerated)
        return;
    auto release = [](MonsterGroupEntry* pTarget)
    {
        GetLevelServices().ForgetGeneratedGroup(pTarget);
        pTarget->fGenerated = 0;
        pTarget->fGeneratorReleased = 1;
    };
    release(pGroup);
    for (UINT32 iF = 0; iF < MAX_FOLLOWER_GROUPS; ++iF)
    {
        UINT32 uiFollowerID = pGroup->uiFollowerGroupIDs[iF];
        MonsterGroupEntry* pFollower = uiFollowerID != 0 ? GroupFromID(uiFollowerID) : nullptr;
        if (pFollower != nullptr && pFollower != pGroup)
            release(pFollower);
    }
}

// Marks the living members of a group and its direct followers with MONSTER3D_REMOVE. Nothing is
// deleted here, but ElectLeader passes over marked monsters from then on.
void FlagGroupForRemoval(UINT32 uiGroupID)
{
    MonsterGroupEntry* pGroup = GroupFromID(uiGroupID);
    if (pGroup == nullptr)
        return;
    auto flag = [](MonsterGroupEntry* pTarget)
    {
        for (INT32 i = 0; i < GroupMemberCount(pTarget); ++i)
        {
            MonsterInfoEntry* pMonster = GroupMember(pTarget, i);
            // The p3D test is still needed after IsDying, which also returns false for a monster
            // without a 3D object.
            if (!IsDying(pMonster) && pMonster->p3D != nullptr)
                GetObjectServices().Monster3DSetTargetingBits(pMonster->p3D, MONSTER3D_REMOVE,
                                                              true);
        }
    };
    flag(pGroup);
    for (UINT32 iF = 0; iF < MAX_FOLLOWER_GROUPS; ++iF)
    {
        UINT32 uiFollowerID = pGroup->uiFollowerGroupIDs[iF];
        MonsterGroupEntry* pFollower = uiFollowerID != 0 ? GroupFromID(uiFollowerID) : nullptr;
        if (pFollower != nullptr && pFollower != pGroup)
            flag(pFollower);
    }
}

// Swaps a group for one of another species with the same number of members, each new one taking
// the place of the old one at the same index. Returns null when the new group does not match in
// size. The old group entry itself is not deleted here.
MonsterGroupEntry* ReplaceGroup(MonsterGroupEntry* pGroup, UINT32 uiSpecies)
{
    Vector3 centre{};
    UpdateGroupCentre(pGroup, &centre);
    UINT32 uiCount = pGroup->uiNumMonsters;
    // Created before any old member is deactivated, so the old monsters are still active if the
    // counts do not match.
    MonsterGroupEntry* pNew = CreateGroup(uiSpecies, uiCount, centre, false, false, true);
    if (pNew == nullptr || pNew->uiNumMonsters != uiCount ||
        GroupMemberCount(pNew) != GroupMemberCount(pGroup))
        return nullptr;
    for (INT32 i = 0; i < GroupMemberCount(pGroup); ++i)
    {
        MonsterInfoEntry* pOld = GroupMember(pGroup, i);
        MonsterInfoEntry* pMember = GroupMember(pNew, i);
        if (pOld == nullptr || pMember == nullptr)
            continue;
        // The position has to be read before DeactivateMonster runs on the old member. The 3D
        // object's position is preferred and vPosition is the fallback.
        Vector3 position{pOld->vPosition[0], pOld->vPosition[1], pOld->vPosition[2]};
        if (pOld->p3D != nullptr)
            GetObjectServices().Monster3DGetPosition(pOld->p3D, &position);
        DeactivateMonster(pOld);
        pMember->vPosition[0] = position.x;
        pMember->vPosition[1] = position.y;
        pMember->vPosition[2] = position.z;
        if (pMember->p3D != nullptr)
            GetObjectServices().Monster3DSetPosition(pMember->p3D, position);
        // vPosition, the 3D object and the octree cell are set together so that the three agree on
        // where the new member stands.
        GetWorldServices().OctreeUpdateMonsterCell(pMember->uiMonsterID, position);
    }
    return pNew;
}

namespace
{
// The group lists print in palette 12 into the current buffer (a buffer
// number of 12 would drop them: the message box has four).
constexpr UINT32 GROUP_LIST_PALETTE = 12;
} // namespace

void PrintGroupInfo(UINT32 uiGroupID)
{
    const MonsterGroupEntry* pGroup = GroupFromID(uiGroupID);
    if (pGroup == nullptr)
        return;
    MainScreenServices& screen = GetMainScreenServices();
    WideString text =
        FormatToWideString(u"%d %s", INT32(pGroup->uiNumMonsters), GroupName(pGroup).c_str());
    screen.MGSTextBoxAddMessage(GROUP_LIST_PALETTE, text.c_str(), -1, -1, false);
    const UINT32 auiCounts[3] = {pGroup->uiCountA, pGroup->uiCountB, pGroup->uiNumAble};
    for (UINT32 i = 0; i < 3; ++i)
    {
        // Text IDs 453 to 455 belong to the array entries in order, so i = 2 formats text 455 with
        // uiNumAble. Reordering the array would put numbers under the wrong captions.
        WideString line = FormatToWideString(GameTextOrEmpty(453 + i), INT32(auiCounts[i]));
        screen.MGSTextBoxAddMessage(GROUP_LIST_PALETTE, line.c_str(), -1, -1, false);
    }
    screen.MGSTextBoxAddMessage(GROUP_LIST_PALETTE, GameTextOrEmpty(456), -1, -1, false);
}

void ListGroups()
{
    ForEachLiveGroup(
        [](MonsterGroupEntry* pGroup)
        {
            MonsterInfoEntry* pLeader = LeaderOf(pGroup);
            // The distance is measured from the leader, and a group without one is listed with 0
            // metres.
            float flMetres = pLeader != nullptr ? DistanceToParty(pLeader) / UNITS_PER_METRE : 0.0f;
            WideString text = FormatToWideString(u"ID %d: %d %s (%.0f M)", INT32(pGroup->uiGroupID),
                                                 INT32(pGroup->uiNumMonsters),
                                                 GroupName(pGroup).c_str(), double(flMetres));
            GetMainScreenServices().MGSTextBoxAddMessage(GROUP_LIST_PALETTE, text.c_str(), -1, -1,
                                                         false);
        });
}

// Repairs loaded links in two passes. The first removes links from a group to itself, and it must
// finish for all groups before the second gives out follow orders based on those links.
void FixLinksAfterLoad()
{
    ForEachLiveGroup(
        [](MonsterGroupEntry* pGroup)
        {
            if (pGroup->uiFollowedGroupID == pGroup->uiGroupID)
                pGroup->uiFollowedGroupID = 0;
            for (UINT32 iF = 0; iF < MAX_FOLLOWER_GROUPS; ++iF)
                if (pGroup->uiFollowerGroupIDs[iF] == pGroup->uiGroupID)
                    pGroup->uiFollowerGroupIDs[iF] = 0;
        });
    ForEachLiveGroup(
        [](MonsterGroupEntry* pGroup)
        {
            // Only independent groups start a reform, since their followers are reformed along
            // with them. Groups without a leader are left out because ReformGroup asserts on one.
            if (pGroup->uiFollowedGroupID == 0 && LeaderOf(pGroup) != nullptr)
                ReformGroupAndFollowers(pGroup);
        });
}

// Moves only the leaders back to the anchor stored by SetGroupPosition; the other members keep
// their positions.
void RestoreAnchors()
{
    ForEachLiveGroup(
        [](MonsterGroupEntry* pGroup)
        {
            MonsterInfoEntry* pLeader = LeaderOf(pGroup);
            if (pLeader != nullptr && pLeader->p3D != nullptr)
                GetObjectServices().Monster3DSetPosition(
                    pLeader->p3D,
                    Vector3{pGroup->vAnchor[0], pGroup->vAnchor[1], pGroup->vAnchor[2]});
        });
}

void RestoreDefaultScripts()
{
    ForEachLiveGroup(
        [](MonsterGroupEntry* pGroup)
        {
            MonsterInfoEntry* pLeader = LeaderOf(pGroup);
            // Only leaders of generated groups that have no script get the default, so an assigned
            // script is not overwritten.
            if (pGroup->fGenerated && pLeader != nullptr && pLeader->p3D != nullptr &&
                GetObjectServices().MonsterScriptName(pLeader->p3D) == nullptr)
                GetObjectServices().MonsterSetScript(pLeader->p3D, DEFAULT_SCRIPT);
        });
}

// A time of 0 makes the next UpdateGroupDisposition recalculate without waiting for patience. The
// first two time counters of each monster are cleared as well.
void ResetGroupTimes()
{
    ForEachLiveGroup([](MonsterGroupEntry* pGroup) { pGroup->uiDispositionTime = 0; });
    PList* pList = gXStatus.plsMonsterList;
    for (INT32 i = 0; pList != nullptr && i < PLLength(pList); ++i)
    {
        auto* pMonster = PLGetAs<MonsterInfoEntry>(pList, i);
        if (pMonster != nullptr)
            pMonster->ubTimeCounter[0] = pMonster->ubTimeCounter[1] = 0;
    }
}

// Sets each leader's current script again by name. Leaders without a script are left alone.
void ReloadLeaderScripts()
{
    ForEachLiveGroup(
        [](MonsterGroupEntry* pGroup)
        {
            MonsterInfoEntry* pLeader = LeaderOf(pGroup);
            if (pLeader == nullptr || pLeader->p3D == nullptr)
                return;
            const char* zScript = GetObjectServices().MonsterScriptName(pLeader->p3D);
            if (zScript != nullptr)
            {
                // The copy keeps the name valid while MonsterSetScript replaces the script it was
                // read from.
                std::string script = zScript;
                GetObjectServices().MonsterSetScript(pLeader->p3D, script.c_str());
            }
        });
}
