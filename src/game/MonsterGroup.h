#pragma once
// Monster groups: every monster in play belongs to a group of one species.
// A group may follow one leading group and lead up to four followers.
//
// MonsterGroupRecord is the 299-byte image that saved games store whole; its
// member list is a 4-byte placeholder (0 or 1) and the live list sits beside
// the image in MonsterGroupEntry, which the group lists hold.

#include <cstddef>

#include "game/MonsterManager.h"
#include "platform/Lists.h"
#include "platform/Types.h"
#include "services/Vector3.h"

inline constexpr UINT32 MAX_GROUP_MEMBERS = 9;
inline constexpr UINT32 MAX_FOLLOWER_GROUPS = 4;
// Follow chains longer than this (only a damaged saved game has them) are
// not followed further.
inline constexpr UINT32 MAX_FOLLOW_DEPTH = 4;
inline constexpr UINT32 MONSTER_GROUP_VERSION = 3;
inline constexpr UINT8 GROUP_STATE_NEW = 3;

#pragma pack(push, 1)
struct MonsterGroupRecord
{
    UINT32 uiGroupID;                               // 0: never 0
    UINT32 uiNumMonsters;                           // 4: at most 9
    UINT32 plsMonsterIDListSlot;                    // 8: placeholder
    UINT32 uiCountA;                                // 12
    UINT32 uiCountB;                                // 16
    UINT32 uiNumAble;                               // 20
    UINT32 uiSpecies;                               // 24
    float vCentre[3];                               // 28
    UINT8 fActive;                                  // 40
    UINT8 fInCombat;                                // 41
    UINT8 ubDisposition;                            // 42
    UINT8 ubState;                                  // 43
    UINT8 fIdentified;                              // 44
    UINT8 fCounted;                                 // 45
    UINT8 ubReserved46;                             // 46
    INT32 iReserved;                                // 47: -1 at creation
    UINT8 ubReserved51[104];                        // 51
    INT32 iGroupTarget;                             // 155
    UINT32 uiLeaderID;                              // 159
    UINT32 uiFollowedGroupID;                       // 163: 0 none
    UINT32 uiFollowerGroupIDs[MAX_FOLLOWER_GROUPS]; // 167: 0 a free slot
    float vAnchor[3];                               // 183
    UINT8 fGenerated;                               // 195
    UINT32 uiVersion;                               // 196
    UINT8 fGaveUpChase;                             // 200
    UINT8 ubChaseCount;                             // 201
    UINT8 fPacified;                                // 202
    UINT32 uiDispositionTime;                       // 203
    UINT32 uiCreationTime;                          // 207
    UINT8 fGeneratorReleased;                       // 211
    UINT8 ubReserved212[87];                        // 212
};
#pragma pack(pop)

static_assert(sizeof(MonsterGroupRecord) == 299);
static_assert(offsetof(MonsterGroupRecord, plsMonsterIDListSlot) == 8);
static_assert(offsetof(MonsterGroupRecord, uiNumAble) == 20);
static_assert(offsetof(MonsterGroupRecord, vCentre) == 28);
static_assert(offsetof(MonsterGroupRecord, fActive) == 40);
static_assert(offsetof(MonsterGroupRecord, fCounted) == 45);
static_assert(offsetof(MonsterGroupRecord, iReserved) == 47);
static_assert(offsetof(MonsterGroupRecord, iGroupTarget) == 155);
static_assert(offsetof(MonsterGroupRecord, uiLeaderID) == 159);
static_assert(offsetof(MonsterGroupRecord, uiFollowedGroupID) == 163);
static_assert(offsetof(MonsterGroupRecord, uiFollowerGroupIDs) == 167);
static_assert(offsetof(MonsterGroupRecord, vAnchor) == 183);
static_assert(offsetof(MonsterGroupRecord, fGenerated) == 195);
static_assert(offsetof(MonsterGroupRecord, uiVersion) == 196);
static_assert(offsetof(MonsterGroupRecord, fPacified) == 202);
static_assert(offsetof(MonsterGroupRecord, uiDispositionTime) == 203);
static_assert(offsetof(MonsterGroupRecord, uiCreationTime) == 207);
static_assert(offsetof(MonsterGroupRecord, fGeneratorReleased) == 211);
static_assert(offsetof(MonsterGroupRecord, ubReserved212) == 212);

inline constexpr UINT32 MONSTER_GROUP_RECORD_SIZE = sizeof(MonsterGroupRecord);

// A group in play: the stored image and its member id list.
struct MonsterGroupEntry : MonsterGroupRecord
{
    IList* plsMonsterIDList = nullptr;
};

// The stored image of a group (MONSTER_GROUP_RECORD_SIZE bytes).
void StoreMonsterGroupRecord(const MonsterGroupEntry* pGroup, UINT8* pImage);
// Reads a stored image of uiSize bytes into pGroup, which is cleared first
// (a shorter image leaves zeros in the tail); the member list is left null.
// Refused with a debug line: an image longer than the record, a group id of
// 0, more than nine members, a species outside the database.
bool LoadMonsterGroupRecord(const UINT8* pImage, UINT32 uiSize, MonsterGroupEntry* pGroup);

// A species' name as the party knows it (the species named after a party
// member takes that member's name).
WideString SpeciesName(const MonsterDBRecord* pSpecies, bool fIdentified, bool fPlural);
// Members in creation order: the count, and the record at a position (null
// when that id is no longer listed).
INT32 GroupMemberCount(const MonsterGroupEntry* pGroup);
MonsterInfoEntry* GroupMember(const MonsterGroupEntry* pGroup, INT32 iPosition);

// ---- creation, removal and lookup -------------------------------------------
MonsterGroupEntry* CreateGroup(UINT32 uiSpecies, UINT32 uiCount, const Vector3& position,
                               bool fIdentified, bool fAnnounce, bool fNoSpread);
bool RemoveGroup(MonsterGroupEntry* pGroup, MonsterInfoEntry* pLastMember);
bool RemoveGroupMonsters(MonsterGroupEntry* pGroup);
bool RemoveGroupAndLinked(MonsterGroupEntry* pGroup);
UINT32 GroupIndex(INT32 iLine, const char* zFile, UINT32 uiGroupID, bool fAssert);
MonsterGroupEntry* GroupInfo(UINT32 uiGroupListIndex);
// The group of an id, null when there is none.
MonsterGroupEntry* GroupFromID(UINT32 uiGroupID);
MonsterDBRecord* GroupMonsterDB(const MonsterGroupEntry* pGroup);
WideString GroupName(const MonsterGroupEntry* pGroup);
MonsterGroupEntry* GroupFromSpecies(UINT32 uiSpecies);
MonsterGroupEntry* NextGroup(UINT32 uiSpecies, const MonsterGroupEntry* pAfter);
bool GroupCountsAsEnemy(const MonsterGroupEntry* pGroup);
MonsterGroupEntry* NthEnemyGroup(UINT32 uiN);
bool GroupIsVisible(const MonsterGroupEntry* pGroup, bool fNeedSeen);
bool GroupAllDying(const MonsterGroupEntry* pGroup);
bool GroupHasBadlyHurtMember(UINT32 uiGroupID);
bool GroupIsUnborn(const MonsterGroupEntry* pGroup);
bool GroupBirth(MonsterGroupEntry* pGroup);

// ---- position, movement and chase ---------------------------------------------
void SetGroupPosition(MonsterGroupEntry* pGroup, const Vector3& position);
void UpdateGroupCentre(MonsterGroupEntry* pGroup, Vector3* pCentre);
void LeaderWalkTo(MonsterGroupEntry* pGroup, const Vector3& point, bool fToTop);
void SetGroupGaveUpChase(UINT32 uiGroupID, bool fGaveUp);
bool GroupGaveUpChase(UINT32 uiGroupID);
void SetGroupMoveMode(MonsterGroupEntry* pGroup, INT32 iMode);
void SetGroupMembers3DFlag(MonsterGroupEntry* pGroup, UINT8 ubFlag);
void ReleaseGroupFromGenerator(MonsterGroupEntry* pGroup);
void FlagGroupForRemoval(UINT32 uiGroupID);
MonsterGroupEntry* ReplaceGroup(MonsterGroupEntry* pGroup, UINT32 uiSpecies);
void PrintGroupInfo(UINT32 uiGroupID);
void ListGroups();

// ---- activation, leaders and formation -----------------------------------------
void ActivateGroup(MonsterGroupEntry* pGroup);
void DeactivateGroup(MonsterGroupEntry* pGroup);
void ActivateGroupModels(MonsterGroupEntry* pGroup, INT32 iMode);
void PassLeadership(MonsterGroupEntry* pGroup, MonsterInfoEntry* pLastMember);
bool LinkGroups(UINT32 uiLeadingGroupID, UINT32 uiFollowerGroupID);
bool LinkGroup(MonsterGroupEntry* pLead, MonsterGroupEntry* pFollower);
void ElectLeader(MonsterGroupEntry* pGroup);
void ReformGroup(MonsterGroupEntry* pGroup);
void ReformGroupAndFollowers(MonsterGroupEntry* pGroup);
void RecountAble(MonsterGroupEntry* pGroup);
bool GroupFormationPositions(MonsterGroupEntry* pGroup, const Vector3& position, float flFacing,
                             bool fRegister, bool fWithFollowers, bool fSpread, bool fWide);
void PlaceGroupNearParty(MonsterGroupEntry* pGroup, float flDistance, bool fRandom);

// ---- combat and disposition ------------------------------------------------------
void GroupEntersCombat(MonsterGroupEntry* pGroup);
void GroupLeavesCombat(MonsterGroupEntry* pGroup);
UINT8 MonsterGroupCalcDefaultDisposition(MonsterGroupEntry* pGroup);
void UpdateGroupDisposition(MonsterGroupEntry* pGroup);

// ---- after loading a level's monsters, and when a level is loaded ---------------
void FixLinksAfterLoad();
void RestoreAnchors();
void RestoreDefaultScripts();
void ResetGroupTimes();
void ReloadLeaderScripts();
