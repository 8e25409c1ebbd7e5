/*
 * Turns actor and object records into fixed little-endian images and back, fills and classifies
 * them, and judges whether a target still exists, fits what an action needs and stands on the
 * expected side. Loading resets the record, checks the type and party slot, and only then copies
 * the fields, so a refused image leaves an empty record. Characters, monsters and groups are held
 * as slots or ids and looked up again at each test, so an answer holds only for the moment it was
 * given. The kind test ends in the validity test, and the palette choices rest on the source
 * classification.
 */
#include "combat/SourceTarget.h"

#include <cstring>

#include "combat/CombatSupport.h"
#include "game/MonsterGroup.h"
#include "platform/DebugOutput.h"
#include "platform/LittleEndian.h"
#include "render/3dapi.h"
#include "services/ObjectServices.h"
#include "services/ServiceRegistry.h"
#include "sr/srAssert.h"
#include "world/Navigator.h"

namespace
{
// Points raised for aiming above the ground.
constexpr float RAISED_POINT_HEIGHT = 1000.0f;
// The flags fill bytes 24 to 30 of the image and the item power follows at 31, so an eighth flag
// would run into it.
constexpr UINT32 SOURCE_FLAG_COUNT = 7;
constexpr UINT32 COND_HOSTILE_SIDE = 13;

// The cast keeps the bit pattern: -1 is stored as four 0xFF bytes, and GetInt turns them back into
// -1.
void PutInt(UINT8* pImage, UINT32 uiOffset, INT32 iValue)
{
    PutLE32(pImage + uiOffset, static_cast<UINT32>(iValue));
}

INT32 GetInt(const UINT8* pImage, UINT32 uiOffset)
{
    return static_cast<INT32>(GetLE32(pImage + uiOffset));
}

void PutPoint(UINT8* pImage, UINT32 uiOffset, const float* pPoint)
{
    for (UINT32 i = 0; i < 3; ++i)
        PutLEFloat(pImage + uiOffset + 4 * i, pPoint[i]);
}

void GetPoint(const UINT8* pImage, UINT32 uiOffset, float* pPoint)
{
    for (UINT32 i = 0; i < 3; ++i)
        pPoint[i] = GetLEFloat(pImage + uiOffset + 4 * i);
}

// A stored slot is -1 or a party slot; anything else would index past the
// party.
bool StoredSlotOK(INT32 iSlot)
{
    return iSlot == BAD_INDEX || SlotInRange(iSlot);
}

void ReportRefused(const char* zRecord, const char* zWhere, INT32 iType, INT32 iSlot)
{
    DEBUG_MSG(FormatString("%s: ERROR - stored record refused (type %d, slot %d) in %s", zRecord,
                           iType, iSlot, zWhere != nullptr ? zWhere : "?"));
}

bool CharOnHostileSide(INT32 iSlot)
{
    const PCRecord* pPC = OccupiedChar(iSlot);
    return pPC != nullptr && CharHasCondition(pPC, COND_HOSTILE_SIDE);
}

// An id that finds no monster counts as not hostile, just as an empty party slot does in
// CharOnHostileSide.
bool MonsterOnHostileSide(INT32 iMonsterID)
{
    const MonsterInfoEntry* pMonster =
        MonsterInfoFromID(__LINE__, __FILE__, static_cast<UINT32>(iMonsterID), false);
    return pMonster != nullptr && pMonster->ubDisposition == DISP_HOSTILE;
}

// Asserts that a point source which still names an actor was backfired or reflected. The flags are
// only checked here; they do not change the result.
bool RedirectedSource(const Source* pSource)
{
    SR_ASSERT(pSource->fBackfire || pSource->fReflection);
    return true;
}
} // namespace

// ---- stored images ---------------------------------------------------------------

void StoreSource(const Source& source, UINT8* pImage)
{
    // Clearing first zeroes the 20 reserved bytes from offset 32, which no field below writes, so
    // no leftover memory reaches a saved game.
    std::memset(pImage, 0, SOURCE_IMAGE_SIZE);
    PutInt(pImage, SOURCE_OFFSET_TYPE, source.iType);
    PutInt(pImage, SOURCE_OFFSET_CHAR, source.iChar);
    PutInt(pImage, SOURCE_OFFSET_MONSTER, source.iMonsterID);
    PutPoint(pImage, SOURCE_OFFSET_POSITION, source.vPosition);
    // This order is part of the stored format: LoadSource reads the same flags back by index 0 to
    // 6, so both lists must change together.
    const UINT8 flags[SOURCE_FLAG_COUNT] = {
        source.fNoMisdirect, source.fNameSelf, source.fHasPosition,  source.fReflection,
        source.fBackfire,    source.fFromBody, source.fNoRetaliation};
    std::memcpy(pImage + SOURCE_OFFSET_FLAGS, flags, SOURCE_FLAG_COUNT);
    pImage[SOURCE_OFFSET_ITEM_POWER] = source.ubItemPowerScore;
}

bool LoadSource(const UINT8* pImage, Source* pSource, const char* zWhere)
{
    InitSource(pSource);
    const INT32 iType = GetInt(pImage, SOURCE_OFFSET_TYPE);
    const INT32 iChar = GetInt(pImage, SOURCE_OFFSET_CHAR);
    if (iType < SOURCE_TYPE_NONE || iType >= SOURCE_TYPE_COUNT || !StoredSlotOK(iChar))
    {
        ReportRefused("LoadSource", zWhere, iType, iChar);
        return false;
    }
    pSource->iType = iType;
    pSource->iChar = iChar;
    // The monster id is taken as stored, without a range check; the tests below treat an id that
    // finds nothing as no monster.
    pSource->iMonsterID = GetInt(pImage, SOURCE_OFFSET_MONSTER);
    GetPoint(pImage, SOURCE_OFFSET_POSITION, pSource->vPosition);
    const UINT8* pFlags = pImage + SOURCE_OFFSET_FLAGS;
    // Flag bytes are copied as they are, not reduced to 0 or 1, so a stored 2 compares unequal to
    // a 1.
    pSource->fNoMisdirect = pFlags[0];
    pSource->fNameSelf = pFlags[1];
    pSource->fHasPosition = pFlags[2];
    pSource->fReflection = pFlags[3];
    pSource->fBackfire = pFlags[4];
    pSource->fFromBody = pFlags[5];
    pSource->fNoRetaliation = pFlags[6];
    pSource->ubItemPowerScore = pImage[SOURCE_OFFSET_ITEM_POWER];
    return true;
}

void StoreTarget(const Target& target, UINT8* pImage)
{
    std::memset(pImage, 0, TARGET_IMAGE_SIZE);
    PutInt(pImage, TARGET_OFFSET_TYPE, target.iType);
    PutInt(pImage, TARGET_OFFSET_CHAR, target.iChar);
    PutInt(pImage, TARGET_OFFSET_MONSTER, target.iMonsterID);
    PutInt(pImage, TARGET_OFFSET_GROUP, target.iGroupID);
    PutPoint(pImage, TARGET_OFFSET_POSITION, target.vPosition);
    // The slot only tells whether an item was named.
    PutLE32(pImage + TARGET_OFFSET_ITEM, target.pPCItem != nullptr ? 1u : 0u);
}

bool LoadTarget(const UINT8* pImage, Target* pTarget, const char* zWhere)
{
    InitTarget(pTarget);
    const INT32 iType = GetInt(pImage, TARGET_OFFSET_TYPE);
    const INT32 iChar = GetInt(pImage, TARGET_OFFSET_CHAR);
    if (iType < TARGET_TYPE_NONE || iType >= TARGET_TYPE_COUNT || !StoredSlotOK(iChar))
    {
        ReportRefused("LoadTarget", zWhere, iType, iChar);
        return false;
    }
    pTarget->iType = iType;
    pTarget->iChar = iChar;
    pTarget->iMonsterID = GetInt(pImage, TARGET_OFFSET_MONSTER);
    pTarget->iGroupID = GetInt(pImage, TARGET_OFFSET_GROUP);
    GetPoint(pImage, TARGET_OFFSET_POSITION, pTarget->vPosition);
    // The item slot is not read, because a pointer means nothing after a reload. A loaded item
    // target therefore stays invalid until the caller supplies the item.
    return true;
}

// ---- initialisers and setters --------------------------------------------------------

void InitSource(Source* pSource)
{
    *pSource = Source{};
}

void InitTarget(Target* pTarget)
{
    *pTarget = Target{};
}

// Resets the whole record, so an earlier position, monster id or flag does not carry over. The
// slot is returned unchanged, even when pSource is null.
INT32 SetSourceCharacter(INT32 iSlot, Source* pSource)
{
    SR_ASSERT(pSource != NULL);
    if (pSource == nullptr)
        return iSlot;
    *pSource = Source{};
    pSource->iType = SOURCE_TYPE_CHAR;
    pSource->iChar = iSlot;
    return iSlot;
}

void SetSourceMonster(const MonsterInfoEntry* pMonster, Source* pSource)
{
    SR_ASSERT(pSource != NULL);
    if (pSource == nullptr)
        return;
    *pSource = Source{};
    pSource->iType = SOURCE_TYPE_MONSTER;
    // A null monster still gives a source of monster type, with -1 as its id.
    pSource->iMonsterID = pMonster != nullptr ? static_cast<INT32>(pMonster->uiMonsterID) : -1;
}

bool SourceIsCharacter(const Source* pSource, bool fRedirected)
{
    if (pSource == nullptr)
        return false;
    if (pSource->iType == SOURCE_TYPE_CHAR)
    {
        SR_ASSERT(pSource->iChar != BAD_INDEX);
        return true;
    }
    // A point source keeps the slot of the character behind it. With fRedirected it counts as that
    // character; without it, the same record is only a point.
    if (fRedirected && pSource->iType == SOURCE_TYPE_3D_POINT && pSource->iChar != BAD_INDEX)
        return RedirectedSource(pSource);
    return false;
}

// Works like SourceIsCharacter, on the monster id. A redirected point source that names both a
// slot and a monster satisfies both tests, so the order in which a caller asks matters.
bool SourceIsMonster(const Source* pSource, bool fRedirected)
{
    if (pSource == nullptr)
        return false;
    if (pSource->iType == SOURCE_TYPE_MONSTER)
    {
        SR_ASSERT(pSource->iMonsterID != BAD_INDEX);
        return true;
    }
    if (fRedirected && pSource->iType == SOURCE_TYPE_3D_POINT && pSource->iMonsterID != BAD_INDEX)
        return RedirectedSource(pSource);
    return false;
}

// ---- validity ----------------------------------------------------------------------

namespace
{
// Relies on condition numbers rising with severity: a worst condition above COND_EXHAUSTED rules
// the character out even with hit points left.
bool LivingCharValid(INT32 iSlot)
{
    const PCRecord* pPC = OccupiedChar(iSlot);
    return pPC != nullptr && pPC->uiHP > 0 && pPC->uiWorstCondition <= COND_EXHAUSTED;
}
} // namespace

bool TargetIsValid(const Target* pTarget)
{
    if (pTarget == nullptr)
        return false;
    switch (pTarget->iType)
    {
    case TARGET_TYPE_CHAR:
        SR_ASSERT(pTarget->iChar != BAD_INDEX);
        return LivingCharValid(pTarget->iChar);
    case TARGET_TYPE_MONSTER:
    {
        SR_ASSERT(pTarget->iMonsterID != BAD_INDEX);
        const MonsterInfoEntry* pMonster =
            MonsterInfoFromID(__LINE__, __FILE__, static_cast<UINT32>(pTarget->iMonsterID), false);
        // Hit points alone do not decide: a monster that carries the dead condition or is no
        // longer active is refused too.
        return pMonster != nullptr && pMonster->uiHP > 0 &&
               !MonsterHasCondition(pMonster, COND_DEAD) && pMonster->fActive != 0;
    }
    case TARGET_TYPE_GROUP:
    {
        SR_ASSERT(pTarget->iGroupID != BAD_INDEX);
        const MonsterGroupEntry* pGroup = GroupFromID(static_cast<UINT32>(pTarget->iGroupID));
        return pGroup != nullptr && GroupMemberCount(pGroup) > 0 && pGroup->fActive != 0;
    }
    case TARGET_TYPE_ITEM:
        SR_ASSERT(pTarget->pPCItem != NULL);
        return pTarget->pPCItem != nullptr && !PCItemIsEmpty(*pTarget->pPCItem);
    case TARGET_TYPE_DEAD_CHAR:
        SR_ASSERT(pTarget->iChar != BAD_INDEX);
        return CharIsDead(pTarget->iChar);
    // The remaining types, such as a party, a point or foes in range, name no single record that
    // could have gone, so they pass.
    default:
        return true;
    }
}

// A kind outside 1 to 8, such as TARGET_NEED_NONE, accepts whatever target is given without
// testing its validity. A null target is refused before that.
bool TargetMatchesKind(const Target* pTarget, INT32 iKind)
{
    if (pTarget == nullptr)
        return false;
    if (iKind < TARGET_NEED_CHAR || iKind > TARGET_NEED_SELF)
        return true;
    bool fTypeFits = false;
    switch (iKind)
    {
    case TARGET_NEED_CHAR:
    case TARGET_NEED_MONSTER:
    case TARGET_NEED_SELF:
        // These three kinds accept a character or a monster alike. Which side the target is on is
        // left to TargetOnWrongSide.
        fTypeFits = (pTarget->iType == TARGET_TYPE_CHAR && pTarget->iChar != BAD_INDEX) ||
                    (pTarget->iType == TARGET_TYPE_MONSTER && pTarget->iMonsterID != BAD_INDEX);
        break;
    case TARGET_NEED_POINT:
    case TARGET_NEED_CONE:
        fTypeFits = pTarget->iType == TARGET_TYPE_3D_POINT;
        break;
    case TARGET_NEED_GROUP:
        // A party target needs no group id, while a monster group must name one.
        fTypeFits = pTarget->iType == TARGET_TYPE_PARTY ||
                    (pTarget->iType == TARGET_TYPE_GROUP && pTarget->iGroupID != BAD_INDEX);
        break;
    case TARGET_NEED_ITEM:
        fTypeFits = pTarget->iType == TARGET_TYPE_ITEM && pTarget->pPCItem != nullptr;
        break;
    case TARGET_NEED_DEAD_CHAR:
        fTypeFits = pTarget->iType == TARGET_TYPE_DEAD_CHAR && pTarget->iChar != BAD_INDEX;
        break;
    default:
        break;
    }
    // The type test comes first, so the assertions on missing ids and items inside TargetIsValid
    // are not reached by a target that lacks them.
    return fTypeFits && TargetIsValid(pTarget);
}

bool TargetOnWrongSide(const Source* pSource, const Target* pTarget, bool fCheck, bool fHostile)
{
    if (!fCheck)
        return true;
    bool fSourceHostile = false;
    if (pSource != nullptr && pSource->iType == SOURCE_TYPE_CHAR)
        fSourceHostile = CharOnHostileSide(pSource->iChar);
    else if (pSource != nullptr && pSource->iType == SOURCE_TYPE_MONSTER)
        fSourceHostile = MonsterOnHostileSide(pSource->iMonsterID);
    else
    {
        srAssertFail("FALSE", __FILE__, __LINE__, nullptr);
        return false;
    }
    bool fTargetHostile = false;
    if (pTarget != nullptr && pTarget->iType == TARGET_TYPE_CHAR)
        fTargetHostile = CharOnHostileSide(pTarget->iChar);
    else if (pTarget != nullptr && pTarget->iType == TARGET_TYPE_MONSTER)
        fTargetHostile = MonsterOnHostileSide(pTarget->iMonsterID);
    else if (pTarget != nullptr && pTarget->iType == TARGET_TYPE_GROUP)
    {
        // A group is judged by its own disposition, not by its members; a group that is not found
        // counts as not hostile.
        const MonsterGroupEntry* pGroup = GroupFromID(static_cast<UINT32>(pTarget->iGroupID));
        fTargetHostile = pGroup != nullptr && pGroup->ubDisposition == DISP_HOSTILE;
    }
    else
    {
        srAssertFail("FALSE", __FILE__, __LINE__, nullptr);
        return false;
    }
    // With fHostile set, sharing a side is wrong; without it, being on different sides is wrong. A
    // hostile monster aiming at an ordinary character gives fSameSide false: the result is false
    // for a hostile action and true for a friendly one.
    const bool fSameSide = fSourceHostile == fTargetHostile;
    return fSameSide == fHostile;
}

// Writes the point into the target's own position and leaves its type and ids alone. On false the
// old position is untouched.
bool SetTargetPointFromTarget(Target* pTarget, bool fRaised)
{
    if (pTarget == nullptr)
        return false;
    Vector3 point(0.0f, 0.0f, 0.0f);
    if (pTarget->iType == TARGET_TYPE_CHAR || pTarget->iType == TARGET_TYPE_PARTY)
    {
        // Characters have no place of their own here: one member and the whole party share the
        // navigator's point or, when not raised or without a navigator, the camera's.
        if (fRaised && gpPartyNavigator != nullptr)
        {
            gpPartyNavigator->GetPosition(point);
            point.y += RAISED_POINT_HEIGHT;
        }
        else
            GetWorldCameraPosition(GetWorld(), &point.x);
    }
    else if (pTarget->iType == TARGET_TYPE_MONSTER)
    {
        const MonsterInfoEntry* pMonster =
            MonsterInfoFromID(__LINE__, __FILE__, static_cast<UINT32>(pTarget->iMonsterID), false);
        if (pMonster == nullptr)
            return false;
        point = Vector3(pMonster->vPosition[0], pMonster->vPosition[1], pMonster->vPosition[2]);
        Navigator* pNavigator = pMonster->p3D != nullptr
                                    ? GetObjectServices().Monster3DNavigator(pMonster->p3D)
                                    : nullptr;
        // A raised point needs the navigator. Without one the monster's recorded position is used
        // as if no raise had been asked for.
        if (fRaised && pNavigator != nullptr)
        {
            pNavigator->GetPosition(point);
            point.y += RAISED_POINT_HEIGHT;
        }
        else
        {
            float flLow = 0.0f;
            float flHigh = 0.0f;
            // The low aiming height is added to the recorded position: a y of 50 with a low height
            // of 30 aims at 80. Without a 3D object or heights, y stays 50.
            if (pMonster->p3D != nullptr &&
                GetObjectServices().Monster3DAimingHeights(pMonster->p3D, &flLow, &flHigh))
                point.y += flLow;
        }
    }
    else
        return false;
    pTarget->vPosition[0] = point.x;
    pTarget->vPosition[1] = point.y;
    pTarget->vPosition[2] = point.z;
    return true;
}

// ---- message palettes and party tests ---------------------------------------------------

UINT32 SourceMessagePalette(const Source* pSource)
{
    // Redirected sources count as well, so a reflected or backfired effect keeps the colour of
    // whoever first acted.
    if (SourceIsCharacter(pSource, true))
        return PALETTE_CHAR_SOURCE;
    if (SourceIsMonster(pSource, true))
        return PALETTE_MONSTER_SOURCE;
    return PALETTE_OTHER_SOURCE;
}

UINT32 SourceTargetMessagePalette(const Source* pSource, const Target* pTarget)
{
    if (SourceIsCharacter(pSource, true))
        return PALETTE_CHAR_SOURCE;
    // The occupant test guards the index into XChar, and the message then takes the target
    // character's own colour. A character source has already been answered above, whatever the
    // target.
    if (pTarget != nullptr && pTarget->iType == TARGET_TYPE_CHAR && OccupiedChar(pTarget->iChar))
        return static_cast<UINT8>(gStatus.XChar[pTarget->iChar].iColour);
    if (pTarget != nullptr && pTarget->iType == TARGET_TYPE_MONSTER)
        return PALETTE_MONSTER_SOURCE;
    return PALETTE_OTHER_SOURCE;
}

bool CharIsAlive(INT32 iSlot)
{
    return CharLivesBelow(OccupiedChar(iSlot), COND_DEAD);
}

// All the conditions must hold together: no hit points, the dead condition, and not bound to a
// monster. An empty slot is not dead, so a false result does not prove that someone is alive.
bool CharIsDead(INT32 iSlot)
{
    const PCRecord* pPC = OccupiedChar(iSlot);
    return pPC != nullptr && pPC->uiHP == 0 && CharHasCondition(pPC, COND_DEAD) &&
           !CharHasCondition(pPC, COND_BOUND_TO_MONSTER);
}
