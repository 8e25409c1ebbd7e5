// Using an item: reading it with a skill, casting its spell, and the tests
// of whether it may be used now.

#include <cstring>

#include "game/AttributesSkills.h"
#include "game/Configuration.h"
#include "game/GameplayCode.h"
#include "game/GameplayInit.h"
#include "game/HealthStaminaMana.h"
#include "game/NPCManager.h"
#include "game/NPCScriptingFacts.h"
#include "game/PCItem.h"
#include "platform/Clock.h"
#include "platform/DebugOutput.h"
#include "platform/Format.h"
#include "platform/Sound.h"
#include "platform/WideString.h"
#include "services/CombatServices.h"
#include "services/ConversationServices.h"
#include "services/LevelServices.h"
#include "services/MainScreenServices.h"
#include "services/ObjectServices.h"
#include "services/ServiceRegistry.h"
#include "sr/srAssert.h"

namespace
{
constexpr UINT32 CONDITION_BLOCKS_READING = 8;
constexpr INT32 KX42A_ITEM = 671;
// Differs from 0, which means that no action took place.
constexpr INT32 USE_SPENT = 2; // the action was spent without effect
constexpr INT32 CAST_TOOK_EFFECT = 1;
constexpr INT32 CAST_NO_EFFECT = 3;
constexpr INT32 ACTION_USE_ITEM = 8;
// Highest failure figure at which ReadingPower will still attempt a power.
constexpr UINT32 READ_FAILURE_LIMIT = 15;

// The 32-byte target record of the combat rules: type, party slot, monster
// id and group id as int32, then a point and an item link.
constexpr INT32 TARGET_TYPE_CHAR = 1;
constexpr size_t TARGET_TYPE_OFFSET = 0;
constexpr size_t TARGET_CHAR_OFFSET = 4;
constexpr size_t TARGET_MONSTER_OFFSET = 8;
constexpr size_t TARGET_GROUP_OFFSET = 12;

// Writes the lowest byte first whatever the machine's own order: 258 becomes 2, 1, 0, 0, and
// BAD_INDEX keeps its sign bits through the unsigned cast.
void PutTargetWord(UINT8* pTarget, size_t offset, INT32 iValue)
{
    const UINT32 uiValue = static_cast<UINT32>(iValue);
    for (size_t i = 0; i < 4; ++i)
    {
        pTarget[offset + i] = static_cast<UINT8>(uiValue >> (8 * i));
    }
}

// In combat an item used on a party member is used on the character itself:
// its item-use target names its own slot.
void TargetSelfWithItem(INT32 iSlot)
{
    XCharRecord* pXChar = PartyXChar(iSlot);
    if (pXChar == nullptr)
    {
        return;
    }
    UINT8* pTarget = pXChar->ItemUseTarget;
    std::memset(pTarget, 0, TARGET_RECORD_SIZE);
    PutTargetWord(pTarget, TARGET_TYPE_OFFSET, TARGET_TYPE_CHAR);
    PutTargetWord(pTarget, TARGET_CHAR_OFFSET, iSlot);
    // Monster and group need an explicit BAD_INDEX, because the zero left by memset would read as
    // index 0.
    PutTargetWord(pTarget, TARGET_MONSTER_OFFSET, BAD_INDEX);
    PutTargetWord(pTarget, TARGET_GROUP_OFFSET, BAD_INDEX);
}

// UseItemSpell hands this on as the free-use flag of CanCastItemSpell. UseItem spares the same
// three types the region event.
bool IsFreeUseType(UINT8 ubType)
{
    return ubType == 14 || ubType == 21 || ubType == 22;
}

void CharMessage(INT32 iSlot, const char16_t* wzText)
{
    if (iSlot >= 0)
    {
        GetMainScreenServices().MGSCharacterMessage(iSlot, wzText);
    }
}

// Returns 0 for an index out of range, so the -1 that ItemUseSkill gives for no skill does not
// read outside the array.
UINT32 SkillValue(const PCRecord* pPC, INT32 iSkill)
{
    return iSkill >= 0 && iSkill < 56 ? pPC->Skill[iSkill].uiCurrent : 0;
}

// The use sound is a bare file name inside the spell sound folder.
bool SafeSoundName(const char* zName)
{
    if (zName[0] == 0 || std::strstr(zName, "..") != nullptr)
    {
        return false;
    }
    // A separator or a colon would let the name point outside the folder that PlayUseSound puts in
    // front of it.
    return std::strpbrk(zName, "\\/:") == nullptr;
}

void PlayUseSound(const ItemDBRecord& record)
{
    // The record's field may be filled to its last byte without a terminator, so the copy has one
    // byte more to hold it.
    char zName[sizeof(record.zUseSound) + 1];
    std::memcpy(zName, record.zUseSound, sizeof(record.zUseSound));
    zName[sizeof(record.zUseSound)] = 0;
    if (!SafeSoundName(zName))
    {
        return;
    }
    char zPath[128];
    FormatText(zPath, sizeof(zPath), "Data\\Spells\\Sounds\\%s.wav", zName);
    PlaySoundFile(zPath);
}

// The power at which a skill reads the item, 0 when the reading fails.
UINT32 ReadingPower(const PCRecord* pPC, INT32 iSkill, UINT32 uiSpell)
{
    const UINT32 uiValue = SkillValue(pPC, iSkill);
    UINT32 uiStart = 0;
    // Finds the highest power whose failure figure is 15 or less. If even power 1 is too risky,
    // uiStart stays 0, the second loop is skipped and the reading fails.
    for (UINT32 p = 7; p >= 1; --p)
    {
        if (ItemSkillChance(pPC, iSkill, uiValue, uiSpell, p) <= INT32(READ_FAILURE_LIMIT))
        {
            uiStart = p;
            break;
        }
    }
    for (UINT32 p = uiStart; p >= 1; --p)
    {
        // Each power fails 7 times its value in 100 and then drops to the next lower one with a
        // fresh roll. From a start of 3 the failure chances are 21, 14 and 7 in 100, and the
        // reading fails only if all three go wrong.
        if (Random(100) >= 7 * p)
        {
            return p;
        }
    }
    return 0;
}

bool SpecialModeActive()
{
    return gXStatus.fUseItemMode || gXStatus.fSpellCastMode || gXStatus.fNPCInteractionMode;
}
} // namespace

// Returns a failure figure, so lower is better. Skills 9 and 20 scale the base figure down, skills
// 12 and 23 can only add to it, and others keep it as it is. The result is not limited to 100.
INT32 ItemSkillChance(const PCRecord* pPC, INT32 iSkill, UINT32 uiSkillValue, UINT32 uiSpell,
                      UINT32 uiPower)
{
    INT32 iFigure = GetCombatServices().SpellFailureChance(uiSkillValue, uiSpell, uiPower);
    if (iSkill == 9)
    {
        // A base figure of 40 becomes 32 here and 36 for skill 20; the division drops fractions.
        return iFigure * 8 / 10;
    }
    if (iSkill == 20)
    {
        return iFigure * 9 / 10;
    }
    if ((iSkill == 12 || iSkill == 23) && pPC != nullptr)
    {
        const INT32 iLevel = INT32(GetCombatServices().SpellLevel(uiSpell));
        // A level 3 spell asks for a skill of 45. With a skill of 30 the shortfall of 15 adds 5 to
        // the figure.
        const INT32 iNeeded = 15 * iLevel;
        if (INT32(uiSkillValue) < iNeeded)
        {
            iFigure += (iNeeded - INT32(uiSkillValue)) / 3;
        }
        const INT32 iTier = INT32(GetObjectServices().GetSpellTableTier(uiSpell));
        const INT32 iProfessionLevel = INT32(pPC->uiProfessionLevel[iSkill == 12 ? 9 : 8]);
        // Power and tier together may exceed the profession level by 1 at no cost. Power 5 with
        // tier 2 at profession level 4 leaves an excess of 2, which adds 6 for a level 3 spell.
        const INT32 iExcess = INT32(uiPower) + iTier - iProfessionLevel - 1;
        if (iExcess > 0)
        {
            iFigure += iExcess * iLevel;
        }
    }
    return iFigure;
}

// Casts the item's spell and returns the result of CastSpell, or 0 when no cast was made. It does
// not take a charge; UseItem does that when the result is not 0.
INT32 UseItemSpell(PCRecord* pPC, PCItem* pPCItem, UINT32 uiPower)
{
    const ItemDBRecord* pRecord = ItemRecord(pPCItem);
    const INT32 iSlot = PartySlotOf(pPC);
    if (pRecord == nullptr || iSlot < 0)
    {
        return 0;
    }
    const UINT32 uiSpell = pRecord->ubSpellNumber;
    const bool fFreeUse = IsFreeUseType(pRecord->ubType) || uiSpell == SPELL_NONE;
    if (!GetCombatServices().CanCastItemSpell(iSlot, uiSpell, uiPower, fFreeUse))
    {
        return 0;
    }
    const INT32 iSkill = ItemUseSkill(pRecord);
    INT32 iFailure = 0;
    if (iSkill >= 0)
    {
        iFailure = ItemSkillChance(pPC, iSkill, SkillValue(pPC, iSkill), uiSpell, uiPower);
        iFailure = GetCombatServices().AdjustCastChance(iSlot, iFailure);
        // The 30 points for an unidentified item are added after AdjustCastChance, so that
        // adjustment does not change them. Items that need no skill skip this block and are cast
        // with a failure of 0.
        iFailure += pPCItem->fIdentified ? 0 : 30;
    }
    GetCombatServices().SetSourceCharacter(iSlot);
    GetCombatServices().CountSpellUse(iSlot, uiSpell);
    // Skills 12 and 23 cast at the level of their own profession, the same entries that
    // ItemSkillChance compares with. The rest use the experience level.
    UINT32 uiLevel = pPC->uiExpLevel;
    UINT32 uiRealm = 1;
    switch (iSkill)
    {
    case 9:
        uiRealm = 4;
        break;
    case 12:
        uiLevel = pPC->uiProfessionLevel[9];
        uiRealm = 2;
        break;
    case 23:
        uiLevel = pPC->uiProfessionLevel[8];
        uiRealm = 3;
        break;
    default:
        break;
    }
    PlayUseSound(*pRecord);
    const bool fDetailed = gConfig.fDetailedCombatMessages != 0;
    const WideString name(ItemNameRecord(pPCItem));
    // Read before the cast, along with the name, so that the message below describes the item as
    // the player knew it even if the spell changes the item's state.
    const bool fWasIdentified = pPCItem->fIdentified != 0;
    const INT32 iResult = GetCombatServices().CastSpell(iSlot, uiSpell, uiPower, uiLevel, uiRealm,
                                                        iFailure, !fDetailed);
    if (iResult == CAST_TOOK_EFFECT)
    {
        if (fDetailed || !fWasIdentified)
        {
            const WideString spellName(GetCombatServices().SpellName(uiSpell));
            CharMessage(iSlot, FormatWide(ItemGameText(500), name.c_str(), spellName.c_str(),
                                          INT32(uiPower)));
        }
        pPCItem->fSpellKnown = 1;
    }
    else if (iResult == CAST_NO_EFFECT)
    {
        CharMessage(iSlot, FormatWide(ItemGameText(425), name.c_str()));
    }
    if (iSkill >= 0 && GetCombatServices().SpellCastCountsForTraining())
    {
        // A level 3 spell at power 5 trains by 3 + 2 = 5. The result of the cast plays no part, so
        // a cast that failed can train as well.
        TrainCharSkill(pPC, UINT32(iSkill), GetCombatServices().SpellLevel(uiSpell) + uiPower / 2,
                       false);
    }
    return iResult;
}

// Runs the checks in order, settles power and cost, then casts and takes a charge. Returns 0 when
// no use took place, USE_SPENT when the action is lost, and otherwise the result of the cast. The
// item may be gone afterwards.
INT32 UseItem(PCRecord* pPC, PCItem* pPCItem, INT32* piStaminaCost)
{
    INT32 iCostStore = -1;
    INT32& iCost = piStaminaCost != nullptr ? *piStaminaCost : iCostStore;
    // -1 means that no cost was set here. Reading sets its own, skill 9 sets 10, and a use called
    // off by a region event or a refused cast sets 0.
    iCost = -1;
    const ItemDBRecord* pRecord = ItemRecord(pPCItem);
    const INT32 iSlot = PartySlotOf(pPC);
    if (pRecord == nullptr || iSlot < 0)
    {
        return 0;
    }
    const WideString name(ItemNameRecord(pPCItem));
    if (!PCCanUseItem(pPC, pPCItem->iItemNo))
    {
        CharMessage(iSlot, FormatWide(ItemGameText(356), name.c_str()));
        return 0;
    }
    if (!PCItemIsUsableEquipped(pPC, pPCItem))
    {
        CharMessage(iSlot, FormatWide(ItemGameText(357), name.c_str()));
        return USE_SPENT;
    }
    if (pPCItem->ubCharges == 0 && pRecord->ubMultiKind == MULTI_CHARGED)
    {
        CharMessage(iSlot, FormatWide(ItemGameText(497), name.c_str()));
        GetConversationServices().PlayPCQuote(&gStatus.Char[iSlot], 515, 0, 0, QUOTE_VOLUME_FULL);
        return USE_SPENT;
    }
    if (pPCItem->ubCharges == 0 && pRecord->ubMultiKind == MULTI_RELOADABLE)
    {
        CharMessage(iSlot, FormatWide(ItemGameText(498), name.c_str()));
        GetConversationServices().PlayPCQuote(&gStatus.Char[iSlot], 39, 0, 0, QUOTE_VOLUME_FULL);
        return USE_SPENT;
    }
    if (pRecord->ubType == 13 && pPC->uiCondition[CONDITION_BLOCKS_READING] != 0)
    {
        CharMessage(iSlot, FormatWide(ItemGameText(358), name.c_str()));
        return USE_SPENT;
    }
    // This item works without a spell and only for one particular NPC. For others the failed
    // assertion is reported and the use ends before the facts or the charge are touched.
    if (pPCItem->iItemNo == KX42A_ITEM)
    {
        const XCharRecord* pXChar = PartyXChar(iSlot);
        const bool fNPC = pXChar != nullptr && CharIsNPC(iSlot);
        if (!fNPC)
        {
            srAssertFail("pNPC", __FILE__, __LINE__, "UseItem");
        }
        const bool fKX42A = fNPC && NPCDatabaseId(pXChar->iNPCIndex) == NPC_KX42A;
        if (fNPC && !fKX42A)
        {
            srAssertFail("pNPC->ubNPCDBaseID == NPC_KX42A", __FILE__, __LINE__, "UseItem");
        }
        if (!fKX42A)
        {
            return 0;
        }
        SetFact(68, 1);
        SetFact(644, 0);
        ConsumeCharge(pPC, pPCItem, true);
        return 1;
    }
    const UINT32 uiSpell = pRecord->ubSpellNumber;
    const INT32 iSkill = ItemUseSkill(pRecord);
    UINT32 uiPower = pRecord->ubPower;
    if (pRecord->ubType == 13 || pRecord->ubType == 14)
    {
        // A level 3 spell costs 8 * 3 + 20 = 44, and the cost stands even when the reading fails.
        const INT32 iReadCost = INT32(8 * GetCombatServices().SpellLevel(uiSpell) + 20);
        // For these two types the power read by the character replaces the ubPower of the record.
        uiPower = ReadingPower(pPC, iSkill, uiSpell);
        iCost = iReadCost;
        if (uiPower == 0)
        {
            CharMessage(iSlot, FormatWide(ItemGameText(499), name.c_str()));
            if (iSkill >= 0)
            {
                TrainCharSkill(pPC, UINT32(iSkill), 1, false);
            }
            // Returning here skips ConsumeCharge, so a failed reading costs the action and the
            // stamina but keeps the item.
            return USE_SPENT;
        }
    }
    else if (iSkill == 9)
    {
        iCost = 10;
    }
    GetCombatServices().SetSourceCharacter(iSlot);
    if (ItemIsTypeGroupB(pRecord))
    {
        if (gXStatus.fCombatMode)
        {
            TargetSelfWithItem(iSlot);
        }
        else
        {
            GetCombatServices().SetSourceFromTarget(iSlot);
        }
    }
    // Has to come before the verb lookup below, which uses the type to work out a text number,
    // such as 1276 for type 3.
    if (pRecord->ubUseType >= USE_TYPE_COUNT)
    {
        srAssertFail("pItemDB->ubUseType < USE_TYPE_COUNT", __FILE__, __LINE__, "UseItem");
        return 0;
    }
    // A region event that answers with nonzero takes the place of the spell, so neither stamina
    // nor a charge is spent.
    if (uiSpell != SPELL_NONE && pRecord->ubType != 14 && pRecord->ubType != 21 &&
        pRecord->ubType != 22 && (GetLevelServices().DispatchRegionEvent(nullptr, 4, 0) != 0))
    {
        iCost = 0;
        return 0;
    }
    const WideString verb(ItemGameText(1270 + 2 * UINT32(pRecord->ubUseType)));
    if (const char16_t* wzMonster = GetCombatServices().SpellSourceMonsterName())
    {
        const WideString monster(wzMonster);
        GetMainScreenServices().MGSTextBoxAddMessage(
            9, FormatWide(u"%s %s %s", monster.c_str(), verb.c_str(), name.c_str()), -1, -1, false);
    }
    else
    {
        CharMessage(GetCombatServices().SpellSourceSlot(iSlot),
                    FormatWide(u"%s %s", verb.c_str(), name.c_str()));
    }
    if (uiSpell == SPELL_NONE)
    {
        DEBUG_MSG(FormatString("UseItem: ERROR - Usable item %d doesn't do anything!",
                               INT32(pPCItem->iItemNo)));
        return 0;
    }
    const INT32 iResult = UseItemSpell(pPC, pPCItem, uiPower);
    if (iResult == 0)
    {
        iCost = 0;
        return 0;
    }
    // Reached for each nonzero result, so a cast without effect costs a charge too. With true as
    // the last argument, an item that is already out of charges is removed.
    ConsumeCharge(pPC, pPCItem, true);
    return iResult;
}

// Records which item a character is about to use. A null item clears the record, while a null
// target leaves the earlier target in place.
void CharSetItemAction(INT32 iSlot, PCItem* pPCItem, const UINT8* pTarget)
{
    XCharRecord* pXChar = PartyXChar(iSlot);
    if (pXChar == nullptr || iSlot < 0 || iSlot >= INT32(MAX_CHARS))
    {
        return;
    }
    // The real pointer is kept only in XCharLink; the character record holds a 0 or 1 in its
    // place. Both must change together.
    gXStatus.XCharLink[iSlot].pItemUse = pPCItem;
    pXChar->pItemUse = pPCItem != nullptr ? 1 : 0;
    if (pTarget != nullptr)
    {
        std::memcpy(pXChar->ItemUseTarget, pTarget, TARGET_RECORD_SIZE);
    }
    pXChar->iItemUseNumber = pPCItem != nullptr ? INT32(pPCItem->iItemNo) : BAD_INDEX;
    UINT8 ubType = SLOT_TYPE_NONE;
    INT16 sIndex = -1;
    if (pPCItem != nullptr)
    {
        LocatePCItem(iSlot, pPCItem, &ubType, &sIndex);
    }
    // Slot type and index describe where the item sits, next to its number, so the item can be
    // told by place as well as by pointer. They stay at none and -1 when there is no item.
    pXChar->ubItemSlotType = ubType;
    pXChar->sItemSlotIndex = sIndex;
}

void CharQueueItemUse(PCRecord* pPC, PCItem* pPCItem)
{
    const INT32 iSlot = PartySlotOf(pPC);
    if (iSlot < 0 || ItemRecord(pPCItem) == nullptr)
    {
        return;
    }
    UINT8 target[TARGET_RECORD_SIZE] = {};
    // The character's present action target is fetched first and stored with the item, so both are
    // in place when SetCharAction makes the use the current action.
    GetCombatServices().GetCharActionTarget(iSlot, target);
    CharSetItemAction(iSlot, pPCItem, target);
    const bool fConfirm = GetItemSpell(pPCItem) == 23;
    GetCombatServices().SetCharAction(iSlot, ACTION_USE_ITEM, fConfirm);
    if (fConfirm)
    {
        GetMainScreenServices().MGSSetInfoCharacter(iSlot);
    }
}

// BAD_INDEX stands for no range, given when there is no item, no record or no spell.
INT32 ItemSpellRange(const PCItem* pPCItem)
{
    if (pPCItem == nullptr)
    {
        return BAD_INDEX;
    }
    const ItemDBRecord* pRecord = ItemRecord(pPCItem);
    SR_ASSERT(pRecord != nullptr);
    if (pRecord == nullptr || pRecord->ubSpellNumber == SPELL_NONE)
    {
        return BAD_INDEX;
    }
    return GetCombatServices().SpellRangeCategory(pRecord->ubSpellNumber);
}

namespace
{
// 0 when the use may go ahead, else the game text that explains why not
// (1 for a refusal without a message).
UINT32 ItemUseRefusal(INT32 iSlot, const PCItem* pPCItem)
{
    const ItemDBRecord* pRecord = ItemRecord(pPCItem);
    const PCRecord* pPC = PartyPC(iSlot);
    if (pRecord == nullptr || pPC == nullptr)
    {
        return 1;
    }
    // For these items only the game mode counts: they are refused in combat or during a special
    // mode, and the condition and target tests below are not reached.
    if (ItemIsNonCombatUse(pPCItem) || GetCombatServices().ItemIsSpellScroll(pPCItem))
    {
        return (gXStatus.fCombatMode || SpecialModeActive()) ? 1958 : 0;
    }
    if (pRecord->ubType == 13 && pPC->uiCondition[CONDITION_BLOCKS_READING] != 0)
    {
        return 1959;
    }
    const UINT32 uiSpell = pRecord->ubSpellNumber;
    if (!GetCombatServices().SpellHasValidTarget(iSlot, uiSpell, pPCItem))
    {
        // A missing target is explained only in combat; outside it the refusal is silent.
        return gXStatus.fCombatMode ? 1960 : 1;
    }
    return GetCombatServices().SpellUsableNow(iSlot, uiSpell) ? 0 : 1958;
}
} // namespace

bool CanUseItemNow(INT32 iSlot, const PCItem* pPCItem)
{
    return ItemUseRefusal(iSlot, pPCItem) == 0;
}

// The opposite sense of CanUseItemNow: true means refused. The message is sent only for a real
// text number, so the silent refusal 1 also returns true, and pfnMessage may be null.
bool RefuseItemUseNow(INT32 iSlot, const PCItem* pPCItem, void (*pfnMessage)(const char16_t*))
{
    const UINT32 uiText = ItemUseRefusal(iSlot, pPCItem);
    if (uiText > 1 && pfnMessage != nullptr)
    {
        pfnMessage(ItemGameText(uiText));
    }
    return uiText != 0;
}
