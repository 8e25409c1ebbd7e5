// Monster groups: creation, removal and lookup, activation, names and the
// questions the other rules ask of a group.

#include "game/MonsterGroup.h"

#include <new>

#include "game/AttributesSkills.h"
#include "game/CharacterRecord.h"
#include "game/GameplayInit.h"
#include "game/MonsterManager.h"
#include "platform/DebugOutput.h"
#include "platform/Format.h"
#include "services/CombatServices.h"
#include "services/LevelServices.h"
#include "services/MainScreenServices.h"
#include "services/ObjectServices.h"
#include "services/ServiceRegistry.h"
#include "services/WorldServices.h"
#include "sr/srAssert.h"

namespace
{
// Creates, finds, activates and removes monster groups, which live in two lists in gXStatus: one
// for groups in play and one for unborn groups. Groups name their members, leaders and followers
// by id, and GroupIndex and GroupInfo turn a group id into a list index and then a pointer.
// CreateGroup lists a group before it makes the members, and GroupBirth moves a group from the
// unborn list to the other. RemoveGroup unlinks and frees a group, so a pointer or index kept
// across a removal may no longer be valid.
constexpr UINT32 DEVELOPER_BUFFER = 9;
constexpr UINT32 MONSTER_PALETTE = 9;

// Returns a position that holds only until the list changes, or -1. A null list or a null entry
// counts as no match.
INT32 FindGroupInList(const PList* pList, UINT32 uiGroupID)
{
    for (INT32 i = 0; pList != nullptr && i < PLLength(pList); ++i)
    {
        auto* pGroup = PLGetAs<MonsterGroupEntry>(pList, i);
        if (pGroup != nullptr && pGroup->uiGroupID == uiGroupID)
            return i;
    }
    return -1;
}

// Takes a new group out of its list after a failed creation and frees it
// with the members it already has.
void DiscardNewGroup(MonsterGroupEntry* pGroup)
{
    RemoveGroupMonsters(pGroup);
    PLRemove(gXStatus.plsMonsterGroupList, pGroup);
    PLRemove(gXStatus.plsUnbornMonsterGroupList, pGroup);
    if (pGroup->plsMonsterIDList != nullptr)
        ILDestroy(pGroup->plsMonsterIDList);
    delete pGroup;
}

// An id without a monster record counts as dying, while a monster without a 3D model does not.
bool MemberIsDying(const MonsterInfoEntry* pMonster)
{
    return pMonster == nullptr ||
           (pMonster->p3D != nullptr && GetObjectServices().Monster3DIsDying(pMonster->p3D));
}

// Species that are not identified show their generic names. The result points into the species
// record and may lack a terminator, so SpeciesName copies it with a bound.
const char16_t* NameField(const MonsterDBRecord* pSpecies, bool fIdentified, bool fPlural)
{
    if (fIdentified)
        return fPlural ? pSpecies->zNamePlural : pSpecies->zName;
    return fPlural ? pSpecies->zGenericNamePlural : pSpecies->zGenericName;
}
} // namespace

static WideString NamedAfterMember()
{
    // With no character in the story slot the name is just the prefix.
    const PCRecord* pPC = PartyPC(gStatus.iStorySlot);
    return FormatToWideString(u"Al-%s", pPC != nullptr ? pPC->wszName : u"");
}

WideString SpeciesName(const MonsterDBRecord* pSpecies, bool fIdentified, bool fPlural)
{
    // This species ignores both flags: it has one name, whether identified or plural.
    if (pSpecies->usDBIndex == SPECIES_NAMED_AFTER_MEMBER)
        return NamedAfterMember();
    const char16_t* pName = NameField(pSpecies, fIdentified, fPlural);
    WideString name;
    // The length bound matters for a name that fills its whole field and so has no closing zero.
    for (UINT32 i = 0; i < MONSTER_NAME_LENGTH && pName[i] != 0; ++i)
        name.push_back(pName[i]);
    return name;
}

// Lookup does not assert, because a stale id is an expected case; callers test for null. The id
// list must exist, which looping up to GroupMemberCount ensures.
MonsterInfoEntry* GroupMember(const MonsterGroupEntry* pGroup, INT32 iPosition)
{
    INT32 iID = ILGet(pGroup->plsMonsterIDList, iPosition);
    return MonsterInfoFromID(__LINE__, __FILE__, UINT32(iID), false);
}

// A group without an id list has 0 members, so loops over the members need no null check of their
// own.
INT32 GroupMemberCount(const MonsterGroupEntry* pGroup)
{
    return pGroup->plsMonsterIDList != nullptr ? ILLength(pGroup->plsMonsterIDList) : 0;
}

// Returns the listed and activated group, or null after any failure. Up to the point where the
// group is listed, each failure path frees by hand what has been made so far.
MonsterGroupEntry* CreateGroup(UINT32 uiSpecies, UINT32 uiCount, const Vector3& position,
                               bool fIdentified, bool fAnnounce, bool fNoSpread)
{
    if (uiCount > MAX_GROUP_MEMBERS)
    {
        DEBUG_MSG(FormatString("CreateGroup: ERROR - Group Size for monster index %d was %d",
                               INT32(uiSpecies), INT32(uiCount)));
        // A request for 12 is logged as 12 and goes on with 9. The reduced count also appears in
        // the announcement.
        uiCount = MAX_GROUP_MEMBERS;
    }
    auto* pGroup = new (std::nothrow) MonsterGroupEntry();
    if (pGroup == nullptr)
    {
        DEBUG_MSG("CreateGroup: ERROR - MemAlloc pMonsterGroup failed");
        return nullptr;
    }
    // The range is tested first, so that the database is not asked for a species it does not have.
    MonsterDBRecord* pSpecies =
        uiSpecies < gXStatus.uiMonstersInDatabase ? MonsterDBFromSpecies(uiSpecies) : nullptr;
    if (pSpecies == nullptr)
    {
        DEBUG_MSG("CreateGroup: ERROR - MonsterDBFromSpecies failed");
        delete pGroup;
        return nullptr;
    }
    pGroup->uiGroupID = gStatus.uiNextMonsterGroupID++;
    // Id 0 means "no group" in the follow links, so it is skipped when the counter wraps: after
    // 4294967295 comes 0, and the group takes 1 instead.
    if (pGroup->uiGroupID == 0)
        pGroup->uiGroupID = gStatus.uiNextMonsterGroupID++;
    pGroup->plsMonsterIDList = ILCreate();
    if (pGroup->plsMonsterIDList == nullptr)
    {
        DEBUG_MSG("CreateGroup: ERROR - ILCreate (MONSTER ID) failed");
        delete pGroup;
        return nullptr;
    }
    pGroup->uiSpecies = uiSpecies;
    pGroup->vCentre[0] = position.x;
    pGroup->vCentre[1] = position.y;
    pGroup->vCentre[2] = position.z;
    pGroup->ubState = GROUP_STATE_NEW;
    // Some species are known on sight, whatever the caller passes.
    pGroup->fIdentified =
        (fIdentified || (pSpecies->ubFlags & MONSTER_FLAG_AUTO_IDENTIFIED)) ? 1 : 0;
    pGroup->iReserved = -1;
    pGroup->uiVersion = MONSTER_GROUP_VERSION;
    pGroup->uiCreationTime = gStatus.uiGameSeconds;

    // The species decides the list, and with it the index range in which GroupIndex will report
    // the group.
    PList* pList =
        pSpecies->fStartsUnborn ? gXStatus.plsUnbornMonsterGroupList : gXStatus.plsMonsterGroupList;
    if (pList == nullptr || PLAdoptAppend(pList, pGroup) < 0)
    {
        DEBUG_MSG(FormatString("CreateGroup: ERROR - PLAdoptAppend (GROUP) failed, pList %d",
                               pSpecies->fStartsUnborn ? 1 : 0));
        // The group was not adopted, so it is still owned here. Its id list is a plain pointer
        // that delete would not free.
        ILDestroy(pGroup->plsMonsterIDList);
        delete pGroup;
        return nullptr;
    }
    MonsterInfoEntry* pLast = nullptr;
    for (UINT32 i = 0; i < uiCount; ++i)
    {
        pLast = CreateMonster(pGroup, pSpecies, position);
        if (pLast == nullptr)
        {
            DEBUG_MSG(FormatString("CreateGroup: ERROR - CreateMonster in group %d failed",
                                   INT32(pGroup->uiGroupID)));
            DiscardNewGroup(pGroup);
            return nullptr;
        }
    }
    // The member created last starts as leader; a group created with a count of 0 has leader id 0.
    pGroup->uiLeaderID = pLast != nullptr ? pLast->uiMonsterID : 0;
    ActivateGroup(pGroup);
    float flFacing = GetObjectServices().AngleToTargetFromParty(position);
    // Only the spread setting varies here. A new group has no followers to place along with it.
    GroupFormationPositions(pGroup, position, flFacing, false, false, !fNoSpread, false);
    ReformGroupAndFollowers(pGroup);
    GetCombatServices().SetGroupDisposition(pGroup, MonsterGroupCalcDefaultDisposition(pGroup),
                                            false);
    // Even with fAnnounce set, the message appears only in developer mode.
    if (fAnnounce && GetMainScreenServices().MGSDeveloperMode())
    {
        // A count of 1 gives the singular name with "appears"; 3 gives the plural with "appear".
        // The figure in brackets is always 0.
        WideString text =
            FormatToWideString(u"%d %s %s nearby! (%dK)", INT32(uiCount),
                               SpeciesName(pSpecies, pGroup->fIdentified, uiCount != 1).c_str(),
                               uiCount == 1 ? u"appears" : u"appear", 0);
        GetMainScreenServices().MGSTextBoxAddMessage(MONSTER_PALETTE, text.c_str(),
                                                     INT32(DEVELOPER_BUFFER), -1, false);
    }
    return pGroup;
}

// Expects the members to be gone already: it destroys the id list but removes no monsters. On true
// pGroup has been freed and must not be used again; on false it has not been freed, though its
// links may already be cleared.
bool RemoveGroup(MonsterGroupEntry* pGroup, MonsterInfoEntry* pLastMember)
{
    // Done while the group is still listed and linked, so targets on it are dropped before it
    // disappears.
    if (pGroup->fActive)
        DeactivateGroup(pGroup);
    if (pGroup->uiFollowedGroupID != 0)
    {
        MonsterGroupEntry* pLead = GroupFromID(pGroup->uiFollowedGroupID);
        pGroup->uiFollowedGroupID = 0;
        if (pLead != nullptr)
        {
            // Both ends of the link are cleared before the leading group is formed anew, so that
            // it no longer counts this group among its followers.
            for (UINT32 iF = 0; iF < MAX_FOLLOWER_GROUPS; ++iF)
                if (pLead->uiFollowerGroupIDs[iF] == pGroup->uiGroupID)
                    pLead->uiFollowerGroupIDs[iF] = 0;
            ReformGroup(pLead);
        }
    }
    else
    {
        // Reached only by a group that follows no other. Its own followers may need a new lead,
        // which PassLeadership handles.
        if (pGroup->fGenerated)
            GetLevelServices().ReleaseGeneratedGroup(pGroup);
        PassLeadership(pGroup, pLastMember);
    }
    if (pGroup->plsMonsterIDList != nullptr && !ILDestroy(pGroup->plsMonsterIDList))
    {
        DEBUG_MSG("RemoveGroup: ERROR - ILDestroy (MONSTER ID) failed");
        return false;
    }
    pGroup->plsMonsterIDList = nullptr;
    // Looked up just before the removal, since positions shift whenever a list changes. An index
    // of UNBORN_INDEX_BASE + 2 means position 2 in the unborn list.
    UINT32 uiIndex = GroupIndex(__LINE__, __FILE__, pGroup->uiGroupID, false);
    bool fUnborn = uiIndex != UINT32(BAD_INDEX) && uiIndex >= UNBORN_INDEX_BASE;
    PList* pList = fUnborn ? gXStatus.plsUnbornMonsterGroupList : gXStatus.plsMonsterGroupList;
    INT32 iPosition = INT32(fUnborn ? uiIndex - UNBORN_INDEX_BASE : uiIndex);
    // The index test comes first, so PLRemoveAt is not called for a group that was not found.
    // Comparing the result confirms that the entry taken out is this group.
    if (uiIndex == UINT32(BAD_INDEX) || PLRemoveAt(pList, iPosition) != pGroup)
    {
        DEBUG_MSG(FormatString("RemoveMonster: ERROR - PLRemoveAt (GROUP) failed, index %d, "
                               "pList %d",
                               INT32(uiIndex), fUnborn ? 1 : 0));
        return false;
    }
    delete pGroup;
    return true;
}

bool RemoveGroupMonsters(MonsterGroupEntry* pGroup)
{
    // The group itself goes with its last member.
    UINT32 uiGroupID = pGroup->uiGroupID;
    // Removing a member can free the group, so each pass looks the id up again and compares
    // pointers before it touches pGroup. A group that is empty from the start is left listed, and
    // the result is true.
    while (GroupFromID(uiGroupID) == pGroup && GroupMemberCount(pGroup) > 0)
    {
        INT32 iID = ILGet(pGroup->plsMonsterIDList, GroupMemberCount(pGroup) - 1);
        UINT32 uiIndex = MonsterIndex(__LINE__, __FILE__, UINT32(iID), false);
        if (uiIndex == UINT32(BAD_INDEX))
        {
            // An id without a record must leave the list here, or the loop would fetch it again
            // forever.
            ILRemove(pGroup->plsMonsterIDList, iID);
            continue;
        }
        if (uiIndex >= UNBORN_INDEX_BASE)
        {
            // Unborn members leave their group here and are freed with the lists.
            MonsterInfoEntry* pMonster = MonsterInfo(uiIndex);
            ILRemove(pGroup->plsMonsterIDList, iID);
            // Guards the unsigned count against wrapping below 0.
            if (pGroup->uiNumMonsters > 0)
                --pGroup->uiNumMonsters;
            pMonster->uiGroupID = 0;
            // Returns at once, because RemoveGroup may have freed pGroup.
            if (GroupMemberCount(pGroup) == 0)
                return RemoveGroup(pGroup, pMonster);
            continue;
        }
        if (!RemoveMonster(uiIndex, true))
            return false;
    }
    return true;
}

bool RemoveGroupAndLinked(MonsterGroupEntry* pGroup)
{
    // Followers go first, while this group and its follower ids still exist. Only direct followers
    // are visited, not the groups that follow them.
    for (UINT32 iF = 0; iF < MAX_FOLLOWER_GROUPS; ++iF)
    {
        MonsterGroupEntry* pFollower = pGroup->uiFollowerGroupIDs[iF] != 0
                                           ? GroupFromID(pGroup->uiFollowerGroupIDs[iF])
                                           : nullptr;
        if (pFollower != nullptr && !RemoveGroupMonsters(pFollower))
            return false;
        // Also clears an id whose group no longer exists.
        pGroup->uiFollowerGroupIDs[iF] = 0;
    }
    return RemoveGroupMonsters(pGroup);
}

// One number tells both list and position: position 3 gives 3 for a group in play and
// UNBORN_INDEX_BASE + 3 for an unborn one. iLine and zFile serve only the debug line.
UINT32 GroupIndex(INT32 iLine, const char* zFile, UINT32 uiGroupID, bool fAssert)
{
    INT32 i = FindGroupInList(gXStatus.plsMonsterGroupList, uiGroupID);
    if (i >= 0)
        return UINT32(i);
    i = FindGroupInList(gXStatus.plsUnbornMonsterGroupList, uiGroupID);
    if (i >= 0)
        return UNBORN_INDEX_BASE + UINT32(i);
    // Callers for whom a missing group is normal pass false and test for BAD_INDEX.
    if (fAssert)
    {
        DEBUG_MSG(FormatString("GroupIndex: ID %d not found (%s line %d)", INT32(uiGroupID),
                               zFile != nullptr ? zFile : "", iLine));
        srAssertFail("GroupIndex", __FILE__, __LINE__, "GroupIndex: ID not found");
    }
    return UINT32(BAD_INDEX);
}

// The reverse of GroupIndex. An index past the unborn range is not shifted, so it is checked
// against the length of the main list and gives null when it lies beyond it.
MonsterGroupEntry* GroupInfo(UINT32 uiGroupListIndex)
{
    PList* pList = gXStatus.plsMonsterGroupList;
    UINT32 uiPosition = uiGroupListIndex;
    if (uiGroupListIndex >= UNBORN_INDEX_BASE && uiGroupListIndex < UNBORN_INDEX_END)
    {
        pList = gXStatus.plsUnbornMonsterGroupList;
        uiPosition -= UNBORN_INDEX_BASE;
    }
    if (pList == nullptr || uiPosition >= UINT32(PLLength(pList)))
        return nullptr;
    auto* pMonsterGroup = PLGetAs<MonsterGroupEntry>(pList, INT32(uiPosition));
    if (pMonsterGroup == nullptr)
    {
        DEBUG_MSG(FormatString("GroupInfo: ERROR - PLGet failed, index %d, pList %d",
                               INT32(uiGroupListIndex),
                               pList == gXStatus.plsMonsterGroupList ? 0 : 1));
        SR_ASSERT(pMonsterGroup != NULL);
    }
    return pMonsterGroup;
}

MonsterGroupEntry* GroupFromID(UINT32 uiGroupID)
{
    UINT32 uiIndex = GroupIndex(__LINE__, __FILE__, uiGroupID, false);
    return uiIndex == UINT32(BAD_INDEX) ? nullptr : GroupInfo(uiIndex);
}

// Compares pointers, not ids, so it needs the listed object itself and not a copy.
bool GroupIsUnborn(const MonsterGroupEntry* pGroup)
{
    return PLFind(gXStatus.plsUnbornMonsterGroupList, pGroup) >= 0;
}

MonsterDBRecord* GroupMonsterDB(const MonsterGroupEntry* pGroup)
{
    MONSTER_ASSERT(pGroup != nullptr, "pMonsterGroup != NULL");
    return pGroup != nullptr ? MonsterDBFromSpecies(pGroup->uiSpecies) : nullptr;
}

WideString GroupName(const MonsterGroupEntry* pGroup)
{
    const MonsterDBRecord* pSpecies = GroupMonsterDB(pGroup);
    if (pSpecies == nullptr)
        return WideString();
    // The plural follows the stored count, so a group with 0 monsters gets the singular name.
    return SpeciesName(pSpecies, pGroup->fIdentified, pGroup->uiNumMonsters > 1);
}

// Starts the walk that NextGroup continues.
MonsterGroupEntry* GroupFromSpecies(UINT32 uiSpecies)
{
    return NextGroup(uiSpecies, nullptr);
}

// Walks the groups in play, then the unborn ones. With A and C of species 5 and B of species 7
// between them, passing A returns C and passing C returns null. pAfter must still be listed: if it
// is not found, nothing after it is either, so fetch the next group before removing the current
// one.
MonsterGroupEntry* NextGroup(UINT32 uiSpecies, const MonsterGroupEntry* pAfter)
{
    bool fPassed = pAfter == nullptr;
    for (PList* pList : {gXStatus.plsMonsterGroupList, gXStatus.plsUnbornMonsterGroupList})
        for (INT32 i = 0; pList != nullptr && i < PLLength(pList); ++i)
        {
            auto* pGroup = PLGetAs<MonsterGroupEntry>(pList, i);
            if (pGroup == nullptr)
                continue;
            if (!fPassed)
            {
                fPassed = pGroup == pAfter;
                continue;
            }
            if (pGroup->uiSpecies == uiSpecies)
                return pGroup;
        }
    return nullptr;
}

bool GroupCountsAsEnemy(const MonsterGroupEntry* pGroup)
{
    // Before the first round of combat the disposition does not matter; afterwards only hostile
    // groups count.
    return pGroup->fActive && pGroup->fInCombat && pGroup->uiNumMonsters > 0 &&
           (pGroup->ubDisposition == DISP_HOSTILE || GetCombatServices().CombatBeforeFirstRound());
}

MonsterGroupEntry* NthEnemyGroup(UINT32 uiN)
{
    MonsterGroupEntry* pExamined = nullptr;
    UINT32 uiFound = 0;
    PList* pList = gXStatus.plsMonsterGroupList;
    for (INT32 i = 0; pList != nullptr && i < PLLength(pList); ++i)
    {
        pExamined = PLGetAs<MonsterGroupEntry>(pList, i);
        // uiN counts from 0, and uiFound grows only for groups that count as enemies. With enemies
        // at positions 1 and 4, uiN 1 returns position 4.
        if (pExamined != nullptr && GroupCountsAsEnemy(pExamined) && uiFound++ == uiN)
            return pExamined;
    }
    // With too few enemies this is the last entry examined, whether or not it is an enemy, so a
    // non-null result does not prove that an nth enemy exists.
    return pExamined;
}

bool GroupIsVisible(const MonsterGroupEntry* pGroup, bool fNeedSeen)
{
    if (!pGroup->fActive)
        return false;
    ObjectServices& objects = GetObjectServices();
    for (INT32 i = 0; i < GroupMemberCount(pGroup); ++i)
    {
        MonsterInfoEntry* pMonster = GroupMember(pGroup, i);
        if (pMonster == nullptr || pMonster->p3D == nullptr)
            continue;
        // One member that is both visible and active is enough. With fNeedSeen that same member
        // must also see the party.
        if (objects.MonsterIsVisible(pMonster->p3D) && objects.MonsterIsActive(pMonster->p3D) &&
            (!fNeedSeen || pMonster->PartySight.fSeesParty))
            return true;
    }
    return false;
}

// True for a group without members, since there is nobody left to disprove it.
bool GroupAllDying(const MonsterGroupEntry* pGroup)
{
    for (INT32 i = 0; i < GroupMemberCount(pGroup); ++i)
        if (!MemberIsDying(GroupMember(pGroup, i)))
            return false;
    return true;
}

// Follower links come from saved games, so a chain is followed only as deep
// as four levels of followers can reach.
static bool BadlyHurtWithin(UINT32 uiGroupID, UINT32 uiDepth)
{
    const MonsterGroupEntry* pGroup = GroupFromID(uiGroupID);
    if (pGroup == nullptr)
        return false;
    for (INT32 i = 0; i < GroupMemberCount(pGroup); ++i)
    {
        const MonsterInfoEntry* pMonster = GroupMember(pGroup, i);
        // Both ends of the range count: 14 and 17 match, 13 and 18 do not.
        if (pMonster != nullptr && pMonster->uiWorstCondition >= 14 &&
            pMonster->uiWorstCondition <= 17)
            return true;
    }
    // The first group has depth 0, so groups at depths 0 to 4 have their members checked. This
    // also ends a loop such as A following B and B following A.
    if (uiDepth >= MAX_FOLLOW_DEPTH)
        return false;
    for (UINT32 iF = 0; iF < MAX_FOLLOWER_GROUPS; ++iF)
    {
        UINT32 uiFollower = pGroup->uiFollowerGroupIDs[iF];
        // Skips free slots and a group linked to itself.
        if (uiFollower != 0 && uiFollower != uiGroupID && BadlyHurtWithin(uiFollower, uiDepth + 1))
            return true;
    }
    return false;
}

bool GroupHasBadlyHurtMember(UINT32 uiGroupID)
{
    return BadlyHurtWithin(uiGroupID, 0);
}

// Moves the group to the end of the main list, so any index held for it is out of date.
bool GroupBirth(MonsterGroupEntry* pGroup)
{
    MONSTER_ASSERT(pGroup != nullptr, "pMonsterGroup");
    // The removal doubles as the test: a group that is not in the unborn list is refused without
    // any change.
    if (pGroup == nullptr || PLRemove(gXStatus.plsUnbornMonsterGroupList, pGroup) == nullptr)
        return false;
    PLAdoptAppend(gXStatus.plsMonsterGroupList, pGroup);
    for (INT32 i = 0; i < GroupMemberCount(pGroup); ++i)
        MonsterBirth(GroupMember(pGroup, i));
    // A second pass, so that sight is worked out only after the whole group has been through
    // MonsterBirth.
    for (INT32 i = 0; i < GroupMemberCount(pGroup); ++i)
    {
        MonsterInfoEntry* pMonster = GroupMember(pGroup, i);
        if (pMonster != nullptr)
            GetCombatServices().RefreshMonsterSight(pMonster);
    }
    return true;
}

// Can be called again on an active group: members already active are not placed anew, but the
// group's target is reset.
void ActivateGroup(MonsterGroupEntry* pGroup)
{
    pGroup->iGroupTarget = -1;
    for (INT32 i = 0; i < GroupMemberCount(pGroup); ++i)
    {
        MonsterInfoEntry* pMonster = GroupMember(pGroup, i);
        if (pMonster != nullptr && !pMonster->fActive)
            PlaceMonster(pMonster);
    }
    pGroup->fActive = 1;
    DEBUG_MSG(FormatString("Monster Group %d activated", INT32(pGroup->uiGroupID)));
}

void DeactivateGroup(MonsterGroupEntry* pGroup)
{
    // Runs before the flag is cleared, so the combat code still sees an active group while it
    // drops the targets.
    GetCombatServices().DropTargetsOnGroup(pGroup);
    pGroup->fActive = 0;
    DEBUG_MSG(FormatString("Monster Group %d DEactivated", INT32(pGroup->uiGroupID)));
}

// Works on the members one by one and leaves the group's own fActive flag as it is.
void ActivateGroupModels(MonsterGroupEntry* pGroup, INT32 iMode)
{
    for (INT32 i = 0; i < GroupMemberCount(pGroup); ++i)
    {
        MonsterInfoEntry* pMonster = GroupMember(pGroup, i);
        if (pMonster != nullptr)
            ActivateMonster(pMonster, iMode);
    }
}
