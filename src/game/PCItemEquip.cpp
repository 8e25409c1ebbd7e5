// Which item may go into which equipment slot, how the two weapon sets
// share the hands, who may use an item, how curses bind worn items and what
// follows when a slot changes.

#include <cstring>

#include "game/AttributesSkills.h"
#include "game/ConditionsEnchantments.h"
#include "game/Gameloop.h"
#include "game/GameplayCode.h"
#include "game/GameplayInit.h"
#include "game/GameplayMods.h"
#include "game/PCItem.h"
#include "platform/DebugOutput.h"
#include "platform/WideString.h"
#include "services/CombatServices.h"
#include "services/InterfaceServices.h"
#include "services/MainScreenServices.h"
#include "services/ObjectServices.h"
#include "services/ServiceRegistry.h"
#include "sr/srAssert.h"

// Decides which equipment slots an item may take, who may use it, and what follows when a slot
// changes. Slot questions start from the item's database record: a default slot or a bit mask of
// allowed slots, then a separate test of whether the two items of a hand pair go together. Worn
// items live in each character's EquippedItem array, where slots 6 and 7 are the active weapon set
// and 8 and 9 the reserve. Changes to that array end in PCItemSlotChanged or SetupCharAttackHands,
// which refresh the hand types before the attacks are calculated from them.
UINT8 gfPartyHasGripItem = 0;

namespace
{
// Curses bind everywhere except in the reserve set.
constexpr INT32 kCurseBinding[SLOT_COUNT] = {0, 0, 0, 0, 0, 0, 0, 0, -1, -1, 0, 0};

// Launcher subtype and the subtype of its ammunition.
struct AmmoPair
{
    UINT16 usLauncher;
    UINT16 usAmmo;
};
// Several launchers can share one ammunition: 110 and 104 both take 132, while 114 takes 113.
// Lookups stop at the first row with the launcher's subtype, so a second row for the same launcher
// would have no effect.
constexpr AmmoPair kAmmoTable[] = {{114, 113}, {110, 132}, {104, 132}, {144, 143}, {145, 146}};

// The one slot of each worn type (types 6 to 12); type 11 also fits slot 2.
constexpr INT32 kWornTypeSlot[7] = {4, 10, 0, 5, 11, 1, 3};

// Relies on the weapon types being numbered from 0 up to the launcher type. A new type given a
// number in that range would be treated as a weapon throughout the slot rules.
bool IsWeaponType(UINT8 ubType)
{
    return ubType <= ITEM_TYPE_LAUNCHER;
}

// A table entry of 0 means binding and -1 means free, so slots 8 and 9 never hold a cursed item
// fast. An index outside the table counts as not binding.
bool CurseBinds(INT32 iSlot)
{
    return iSlot >= 0 && iSlot < INT32(SLOT_COUNT) && kCurseBinding[iSlot] == 0;
}

UINT32 SlotBit(INT32 iSlot)
{
    return 1u << UINT32(iSlot);
}

// A missing record counts as not two-handed, so an empty primary slot does not block its second
// hand.
bool TwoHanded(const ItemDBRecord* pRecord)
{
    return pRecord != nullptr && (pRecord->ubFlags & ITEM_FLAG_TWO_HANDED) != 0;
}

const ItemDBRecord* SlotRecord(const PCRecord* pPC, INT32 iSlot)
{
    return ItemRecord(&pPC->EquippedItem[iSlot]);
}

bool SlotEmpty(const PCRecord* pPC, INT32 iSlot)
{
    return PCItemIsEmpty(pPC->EquippedItem[iSlot]);
}

// A one-handed hand weapon (type 0 or 1) sits in the slot.
bool HoldsOneHandedMelee(const PCRecord* pPC, INT32 iSlot)
{
    const ItemDBRecord* pRecord = SlotRecord(pPC, iSlot);
    return pRecord != nullptr && pRecord->ubType <= 1 && !TwoHanded(pRecord);
}

bool HoldsLauncher(const PCRecord* pPC, INT32 iSlot)
{
    const ItemDBRecord* pRecord = SlotRecord(pPC, iSlot);
    return pRecord != nullptr && pRecord->ubType == ITEM_TYPE_LAUNCHER;
}

// Four things must hold together: the record is cursed, this item's curse has not been lifted, the
// slot binds, and the character has no curse-free condition running. That condition loosens the
// item only while it lasts, since nothing is written to the item here.
bool CursedAndBound(const PCRecord* pPC, INT32 iSlot)
{
    const PCItem& item = pPC->EquippedItem[iSlot];
    const ItemDBRecord* pRecord = ItemRecord(&item);
    return pRecord != nullptr && pRecord->fCursed && !item.fCurseLifted && CurseBinds(iSlot) &&
           pPC->uiCondition[CONDITION_CURSE_FREE] == 0;
}

// Says nothing for a character who is not in the party, because the message needs a party slot to
// be shown against.
void CharacterMessage(const PCRecord* pPC, const char16_t* wzText)
{
    const INT32 iSlot = PartySlotOf(pPC);
    if (iSlot >= 0)
    {
        GetMainScreenServices().MGSCharacterMessage(iSlot, wzText);
    }
}

const char16_t* CharName(const PCRecord* pPC)
{
    // One buffer serves all calls, so the returned pointer holds the name only until the next
    // call. Copy it, as UnequipUnusableItems does, if it must outlive another use.
    static char16_t wzName[11];
    std::memcpy(wzName, pPC->wszName, sizeof(pPC->wszName));
    // The last element is forced to zero so that a name filling its whole field still ends.
    wzName[10] = 0;
    return wzName;
}

// A negative index marks an unused requirement entry and passes. An index past the end of the
// array fails, which makes the item unusable instead of reading beyond the records.
bool RequirementMet(INT8 bIndex, UINT8 ubMinimum, const auto& records, UINT32 uiCount)
{
    if (bIndex < 0)
    {
        return true;
    }
    if (UINT32(bIndex) >= uiCount)
    {
        return false;
    }
    // Compares the current value, not the base, so a temporary rise or drop in an attribute or
    // skill changes what the character may use.
    return records[bIndex].uiCurrent >= ubMinimum;
}

// The first unmet attribute requirement (its index) or skill requirement
// (100 + its index); -1 when every requirement is met.
INT32 FirstUnmetRequirementText(const PCRecord* pPC, const ItemDBRecord& record)
{
    for (const ItemRequirement& need : record.AttributeRequirement)
    {
        if (!RequirementMet(need.bIndex, need.ubMinimum, pPC->Attribute, 9))
        {
            return need.bIndex;
        }
    }
    for (const ItemRequirement& need : record.SkillRequirement)
    {
        if (!RequirementMet(need.bIndex, need.ubMinimum, pPC->Skill, 56))
        {
            // The offset of 100 lets one number carry both kinds: skill 12 comes back as 112, and
            // UnequipUnusableItems recovers the skill with a remainder by 100.
            return 100 + need.bIndex;
        }
    }
    return -1;
}

// Profession, race and gender must all pass. The range checks come before the shifts, because a
// negative or too large shift count is undefined.
bool MasksAllow(const PCRecord* pPC, const ItemDBRecord& record)
{
    const INT32 iProfession = pPC->iProfession;
    const INT32 iRace = pPC->iRace;
    const INT32 iGender = pPC->iGender;
    if (iProfession < 0 || iProfession >= 16 || !(record.usProfessionMask & (1u << iProfession)))
    {
        return false;
    }
    if (iRace < 0 || iRace >= 32 || !(record.uiRaceMask & (1u << iRace)))
    {
        return false;
    }
    // Both gender bits set means no restriction, so the character's gender value is not even
    // looked at. Otherwise gender 0 tests bit 1 and gender 1 tests bit 2.
    if (record.ubGender == 3)
    {
        return true;
    }
    return iGender >= 0 && iGender < 2 && (record.ubGender & (1u << iGender)) != 0;
}

// The level in the given profession must be at least the spell's tier; a level equal to the tier
// is enough.
bool SpellTierAllowed(const PCRecord* pPC, UINT32 uiSpell, UINT32 uiProfession)
{
    return GetObjectServices().GetSpellTableTier(uiSpell) <= pPC->uiProfessionLevel[uiProfession];
}

INT32 GadgetGrade(UINT32 uiLevel)
{
    struct Band
    {
        UINT32 uiTop;
        INT32 iItem;
    };
    constexpr Band kBands[] = {{4, 600},  {6, 601},  {8, 602},  {10, 603}, {12, 604},
                               {15, 605}, {17, 606}, {20, 607}, {22, 608}, {25, 609}};
    // The bands are in rising order and the first whose top reaches the level wins. Level 7 passes
    // over 4 and 6, stops at 8 and gives item 602; level 26 is past every band and gets the last
    // gadget.
    for (const Band& band : kBands)
    {
        if (uiLevel <= band.uiTop)
        {
            return band.iItem;
        }
    }
    return GADGET_LAST_ITEM;
}

PCItem* FindGadget(PCRecord* pPC)
{
    PCItem* pFound = nullptr;
    return PCFindItemBySubtype(pPC, GADGET_SUBTYPE, &pFound, true) ? pFound : nullptr;
}
} // namespace

// The single slot an item goes to when nothing else decides, or BAD_INDEX for an item that is not
// worn or held. Other methods use a result of 0 or more as the test for equippable.
INT32 ItemDefaultSlot(INT32 iItemNo)
{
    const ItemDBRecord* pRecord = ItemRecord(iItemNo);
    if (pRecord == nullptr)
    {
        return BAD_INDEX;
    }
    const UINT8 ubType = pRecord->ubType;
    switch (ubType)
    {
    case 0:
    case 1:
        return SLOT_PRIMARY_1;
    case ITEM_TYPE_THROWN:
        return SLOT_PRIMARY_2;
    case ITEM_TYPE_LAUNCHER:
        // Before the game has started a launcher and its ammunition default to the active set;
        // afterwards they default to the reserve set. The two cases must switch together, or the
        // pair would be split across sets.
        return gStatus.fGameStarted ? SLOT_PRIMARY_2 : SLOT_PRIMARY_1;
    case ITEM_TYPE_AMMO:
        return gStatus.fGameStarted ? SLOT_SECOND_2 : SLOT_SECOND_1;
    case ITEM_TYPE_SHIELD:
        return SLOT_SECOND_1;
    default:
        break;
    }
    if (ubType >= 6 && ubType <= 12)
    {
        return kWornTypeSlot[ubType - 6];
    }
    return BAD_INDEX;
}

// Groups follow the default slot: 2 for the four hand slots, 4 for slots 1 to 3, 3 for the
// remaining worn slots and 5 for what cannot be equipped. The launcher's move between sets does
// not change its group, as both sets lie in group 2.
INT32 ItemSlotGroup(INT32 iItemNo)
{
    const INT32 iSlot = ItemDefaultSlot(iItemNo);
    if (iSlot < 0)
    {
        return 5;
    }
    if (iSlot >= SLOT_PRIMARY_1 && iSlot <= SLOT_SECOND_2)
    {
        return 2;
    }
    if (iSlot >= 1 && iSlot <= 3)
    {
        return 4;
    }
    return 3;
}

// Pairs each hand with the other hand of the same set, 6 with 7 and 8 with 9. Any other slot gives
// BAD_INDEX, which must not be used as an array index.
INT32 OtherHandSlot(INT32 iSlot)
{
    switch (iSlot)
    {
    case SLOT_PRIMARY_1:
        return SLOT_SECOND_1;
    case SLOT_SECOND_1:
        return SLOT_PRIMARY_1;
    case SLOT_PRIMARY_2:
        return SLOT_SECOND_2;
    case SLOT_SECOND_2:
        return SLOT_PRIMARY_2;
    default:
        return BAD_INDEX;
    }
}

// Builds a mask with one bit per slot. The flags describe the hands as the caller sees them: the
// first two say whether each second hand is empty, the last two whether each primary hand leaves
// room for a second item. A mask of 0 means the item fits nowhere.
UINT32 ItemAllowedSlots(INT32 iItemNo, bool fSlot7Free, bool fSlot9Free, bool fSlot6AllowsSecond,
                        bool fSlot8AllowsSecond)
{
    const ItemDBRecord* pRecord = ItemRecord(iItemNo);
    if (pRecord == nullptr)
    {
        return 0;
    }
    const UINT8 ubType = pRecord->ubType;
    UINT32 uiSlots = 0;
    if (IsWeaponType(ubType))
    {
        // A weapon without a skill is refused in every slot and reported, as a data error.
        if (pRecord->bSkill == -1)
        {
            char16_t wzName[ITEM_NAME_LENGTH + 1];
            CopyItemName(*pRecord, wzName);
            DEBUG_MSG(FormatString("ERROR - Item %ls is a weapon without a skill specified -> "
                                   "Vandrell",
                                   wzName));
            return 0;
        }
        if (TwoHanded(pRecord))
        {
            // A two-handed weapon sits in the primary slot alone but needs the other hand of that
            // set empty. With slot 7 filled and slot 9 empty only the bit for slot 8 is set.
            uiSlots |= fSlot7Free ? SlotBit(SLOT_PRIMARY_1) : 0;
            uiSlots |= fSlot9Free ? SlotBit(SLOT_PRIMARY_2) : 0;
            return uiSlots;
        }
        uiSlots = SlotBit(SLOT_PRIMARY_1) | SlotBit(SLOT_PRIMARY_2);
        // A one-handed weapon always fits both primary slots; the second hands need this flag on
        // the weapon and no two-handed weapon in the primary hand beside them.
        if (pRecord->ubFlags & ITEM_FLAG_SECOND_WEAPON)
        {
            uiSlots |= fSlot6AllowsSecond ? SlotBit(SLOT_SECOND_1) : 0;
            uiSlots |= fSlot8AllowsSecond ? SlotBit(SLOT_SECOND_2) : 0;
        }
        return uiSlots;
    }
    if (ubType == ITEM_TYPE_AMMO || ubType == ITEM_TYPE_SHIELD)
    {
        uiSlots |= fSlot6AllowsSecond ? SlotBit(SLOT_SECOND_1) : 0;
        uiSlots |= fSlot8AllowsSecond ? SlotBit(SLOT_SECOND_2) : 0;
        return uiSlots;
    }
    if (ubType >= 6 && ubType <= 12)
    {
        uiSlots = SlotBit(kWornTypeSlot[ubType - 6]);
        if (ubType == 11)
        {
            uiSlots |= SlotBit(2);
        }
    }
    return uiSlots;
}

// With fIgnoreOccupants the answer depends on the item's kind alone, as if all hands were empty.
// Even without it only emptiness and two-handedness are looked at; whether the two items suit each
// other is for ItemsCompatibleInHands.
bool ItemFitsSlot(const PCRecord* pPC, INT32 iItemNo, INT32 iSlot, bool fIgnoreOccupants)
{
    if (pPC == nullptr || iSlot < 0 || iSlot >= INT32(SLOT_COUNT))
    {
        return false;
    }
    const bool fSlot7Free = fIgnoreOccupants || SlotEmpty(pPC, SLOT_SECOND_1);
    const bool fSlot9Free = fIgnoreOccupants || SlotEmpty(pPC, SLOT_SECOND_2);
    const bool fSlot6Second = fIgnoreOccupants || !TwoHanded(SlotRecord(pPC, SLOT_PRIMARY_1));
    const bool fSlot8Second = fIgnoreOccupants || !TwoHanded(SlotRecord(pPC, SLOT_PRIMARY_2));
    return (ItemAllowedSlots(iItemNo, fSlot7Free, fSlot9Free, fSlot6Second, fSlot8Second) &
            SlotBit(iSlot)) != 0;
}

bool CursorItemFitsOtherHand(INT32 iChar, UINT32 uiSlot)
{
    SR_ASSERT(iChar != -1);
    SR_ASSERT(uiSlot < SLOT_COUNT);
    const PCRecord* pPC = PartyPC(iChar);
    // Outside the four hand slots there is no partner to clash with, so the answer is true, as it
    // is when there is no character.
    if (pPC == nullptr || uiSlot < UINT32(SLOT_PRIMARY_1) || uiSlot > UINT32(SLOT_SECOND_2))
    {
        return true;
    }
    const INT32 iOther = OtherHandSlot(INT32(uiSlot));
    return ItemsCompatibleInHands(CursorItemNumber(), pPC->EquippedItem[iOther].iItemNo);
}

// The order of the arguments does not say which item is in which hand; the ranged one is sorted
// out below. An empty hand goes with anything, whereas an index without a record goes with
// nothing.
bool ItemsCompatibleInHands(INT32 iItemA, INT32 iItemB)
{
    if (iItemA == BAD_INDEX || iItemB == BAD_INDEX)
    {
        return true;
    }
    const ItemDBRecord* pA = ItemRecord(iItemA);
    const ItemDBRecord* pB = ItemRecord(iItemB);
    if (pA == nullptr || pB == nullptr)
    {
        return false;
    }
    // Must come before the launcher test, so that a two-handed item is refused whatever its
    // subtype would have matched.
    if (TwoHanded(pA) || TwoHanded(pB))
    {
        return false;
    }
    // CompatiblePartnerItems wants the ranged item first. A launcher is that item, and so is
    // whatever is paired with ammunition; the mirrored test below swaps the arguments.
    if (pA->ubType == ITEM_TYPE_LAUNCHER || pB->ubType == ITEM_TYPE_AMMO)
    {
        return CompatiblePartnerItems(iItemA, iItemB);
    }
    if (pB->ubType == ITEM_TYPE_LAUNCHER || pA->ubType == ITEM_TYPE_AMMO)
    {
        return CompatiblePartnerItems(iItemB, iItemA);
    }
    if (IsWeaponType(pA->ubType) && IsWeaponType(pB->ubType))
    {
        // Two weapons may be wielded together only when their extra range is equal.
        return pA->ubExtraRange == pB->ubExtraRange;
    }
    return true;
}

// Matches by the subtype of the first item, which must be the ranged one; swapping the arguments
// gives a different answer. Subtypes that are not listed take no partner at all.
bool CompatiblePartnerItems(INT32 iRangedItem, INT32 iOtherItem)
{
    const ItemDBRecord* pLauncher = ItemRecord(iRangedItem);
    const ItemDBRecord* pOther = ItemRecord(iOtherItem);
    if (pLauncher == nullptr)
    {
        srAssertFail("uiRangedItem < gXStatus.uiItemsInDatabase", __FILE__, __LINE__,
                     FormatString("CompatiblePartnerItems: ERROR - Illegal RANGED item index %d",
                                  iRangedItem));
        return false;
    }
    if (pOther == nullptr)
    {
        srAssertFail("uiOtherItem < gXStatus.uiItemsInDatabase", __FILE__, __LINE__,
                     FormatString("CompatiblePartnerItems: ERROR - Illegal OTHER item index %d",
                                  iOtherItem));
        return false;
    }
    const UINT16 usOther = pOther->usSubtype;
    switch (pLauncher->usSubtype)
    {
    case 11:
    case 37:
        return usOther == 22;
    case 12:
        return usOther == 83;
    case 13:
        return usOther == 23;
    case 104:
    case 110:
    case 114:
        // Applies only when the partner is itself a weapon, since ammunition has no reach to
        // match.
        if (IsWeaponType(pOther->ubType) && pLauncher->ubExtraRange != pOther->ubExtraRange)
        {
            return false;
        }
        for (const AmmoPair& pair : kAmmoTable)
        {
            if (pair.usLauncher == pLauncher->usSubtype)
            {
                return usOther == pair.usAmmo;
            }
        }
        return true;
    case GADGET_SUBTYPE:
        // Within the gadget range the accepted partners add up with the item number: 23 and 113
        // for every grade, 112 from 600, 21, 126 and thrown items of subtype 0 from 602, then 22
        // and 83 from 606. Item 604 therefore accepts 126 but refuses 22. Changing the numbering
        // of the gadget items would break these steps.
        if (iRangedItem < GADGET_FIRST_ITEM || iRangedItem > GADGET_LAST_ITEM)
        {
            return false;
        }
        if (usOther == 23 || usOther == 113)
        {
            return true;
        }
        if (iRangedItem >= 600 && usOther == 112)
        {
            return true;
        }
        if (iRangedItem >= 602 && (usOther == 21 || usOther == 126 ||
                                   (pOther->ubType == ITEM_TYPE_THROWN && usOther == 0)))
        {
            return true;
        }
        return iRangedItem >= 606 && (usOther == 22 || usOther == 83);
    default:
        return false;
    }
}

// Passing null for the output merely asks whether the item has a row in kAmmoTable. On false the
// output is left untouched, so the caller must test the result before reading it.
bool AmmoPartnerSubtype(INT32 iItemNo, UINT16* pusSubtype)
{
    const ItemDBRecord* pRecord = ItemRecord(iItemNo);
    for (const AmmoPair& pair : kAmmoTable)
    {
        if (pRecord != nullptr && pair.usLauncher == pRecord->usSubtype)
        {
            if (pusSubtype != nullptr)
            {
                *pusSubtype = pair.usAmmo;
            }
            return true;
        }
    }
    return false;
}

// These are the subtypes whose partners CompatiblePartnerItems lists by hand instead of taking
// them from kAmmoTable.
bool ItemIsTypeGroupA(INT32 iItemNo)
{
    const ItemDBRecord* pRecord = ItemRecord(iItemNo);
    if (pRecord == nullptr)
    {
        return false;
    }
    const UINT16 usSubtype = pRecord->usSubtype;
    return usSubtype == 11 || usSubtype == 12 || usSubtype == 13 || usSubtype == 37 ||
           usSubtype == GADGET_SUBTYPE;
}

bool ItemIsReloadable(INT32 iItemNo)
{
    const ItemDBRecord* pRecord = ItemRecord(iItemNo);
    return pRecord != nullptr && pRecord->ubMultiKind == MULTI_RELOADABLE;
}

// Records what kind of thing an active hand holds, for slots 6 and 7 only, as Hand has entries for
// the active set alone. An empty slot gives HOLDS_NOTHING.
void SetHandType(PCRecord* pPC, UINT32 uiSlot)
{
    SR_ASSERT(pPC != NULL);
    SR_ASSERT(uiSlot < SLOT_COUNT);
    if (pPC == nullptr)
    {
        return;
    }
    if (uiSlot != UINT32(SLOT_PRIMARY_1) && uiSlot != UINT32(SLOT_SECOND_1))
    {
        DEBUG_MSG(FormatString("SetHandType: ERROR: uiSlot %d is not a hand/weapon slot!",
                               INT32(uiSlot)));
        return;
    }
    // Turns slot 6 into hand 0 and slot 7 into hand 1.
    const UINT32 uiHand = uiSlot - UINT32(SLOT_PRIMARY_1);
    const PCItem& item = pPC->EquippedItem[uiSlot];
    const ItemDBRecord* pRecord = ItemRecord(&item);
    UINT32 uiHolds = HOLDS_NOTHING;
    if (pRecord != nullptr)
    {
        switch (pRecord->ubType)
        {
        case 0:
        case 1:
        case ITEM_TYPE_LAUNCHER:
            uiHolds = HOLDS_WEAPON;
            break;
        case ITEM_TYPE_THROWN:
            uiHolds =
                (uiHand == 1 && ItemSubtype(&pPC->EquippedItem[SLOT_PRIMARY_1]) == GADGET_SUBTYPE)
                    ? HOLDS_AMMO
                    : HOLDS_WEAPON;
            break;
        case ITEM_TYPE_AMMO:
            uiHolds = HOLDS_AMMO;
            break;
        case ITEM_TYPE_SHIELD:
            uiHolds = HOLDS_SHIELD;
            break;
        default:
            DEBUG_MSG(FormatString("SetHandType: ERROR: invalid item %d type %d in hand %d!",
                                   item.iItemNo, INT32(pRecord->ubType), INT32(uiHand)));
            // An item that does not belong in a hand leaves the previously recorded kind as it
            // was.
            return;
        }
    }
    pPC->Hand[uiHand].uiHolds = uiHolds;
}

// Picks the slot for an item about to be equipped, and is not a pure query: it may move a held
// weapon to the second hand to make room. Call it only when the item is really going to be
// equipped.
INT32 ChooseEquipSlot(PCRecord* pPC, INT32 iItemNo)
{
    const ItemDBRecord* pRecord = ItemRecord(iItemNo);
    if (pPC == nullptr || pRecord == nullptr)
    {
        return BAD_INDEX;
    }
    const INT32 iDefault = ItemDefaultSlot(iItemNo);
    // Before the game starts the active set's default is taken as it stands, without looking for a
    // better hand.
    if (!gStatus.fGameStarted && (iDefault == SLOT_PRIMARY_1 || iDefault == SLOT_SECOND_1))
    {
        return iDefault;
    }
    switch (pRecord->ubType)
    {
    case 0:
    case 1:
    {
        // The bound check keeps the index inside the skill array. Without base points in the skill
        // a second weapon is not considered and the default slot stands.
        if (SKILL_DUAL_WIELD >= 56 || pPC->Skill[SKILL_DUAL_WIELD].uiBase == 0)
        {
            return iDefault;
        }
        // Occupants are ignored because this asks only whether the weapon is of a kind for the
        // second hand. Slot 7 stands for slot 9 here, as both follow the same rule; emptiness is
        // tested for each set below.
        if (ItemFitsSlot(pPC, iItemNo, SLOT_SECOND_1, true))
        {
            if (HoldsOneHandedMelee(pPC, SLOT_PRIMARY_1) && SlotEmpty(pPC, SLOT_SECOND_1))
            {
                return SLOT_SECOND_1;
            }
            if (HoldsOneHandedMelee(pPC, SLOT_PRIMARY_2) && SlotEmpty(pPC, SLOT_SECOND_2))
            {
                return SLOT_SECOND_2;
            }
            return iDefault;
        }
        // The new weapon cannot go in a second hand, but one already held may. The first set with
        // an empty second hand and such a weapon has it shifted across, and the vacated primary
        // slot is returned. With a suitable weapon in slot 6 and slot 7 empty, it moves to 7 and
        // the answer is 6.
        for (INT32 iPrimary : {SLOT_PRIMARY_1, SLOT_PRIMARY_2})
        {
            const INT32 iSecond = OtherHandSlot(iPrimary);
            const PCItem& held = pPC->EquippedItem[iPrimary];
            if (!PCItemIsEmpty(held) && SlotEmpty(pPC, iSecond) &&
                ItemFitsSlot(pPC, held.iItemNo, SLOT_SECOND_1, true))
            {
                MovePCItem(&pPC->EquippedItem[iSecond], &pPC->EquippedItem[iPrimary], pPC, true);
                return iPrimary;
            }
        }
        return iDefault;
    }
    case ITEM_TYPE_LAUNCHER:
        // A launcher needs its second hand for ammunition, so it goes to a set only when both
        // hands of it are empty, trying the active set first.
        if (SlotEmpty(pPC, SLOT_PRIMARY_1) && SlotEmpty(pPC, SLOT_SECOND_1))
        {
            return SLOT_PRIMARY_1;
        }
        if (SlotEmpty(pPC, SLOT_PRIMARY_2) && SlotEmpty(pPC, SLOT_SECOND_2))
        {
            return SLOT_PRIMARY_2;
        }
        return iDefault;
    case ITEM_TYPE_AMMO:
        // Ammunition follows the launcher, active set first, and has no slot when neither set
        // holds one. The second hand may already be full; that is left to the caller.
        if (HoldsLauncher(pPC, SLOT_PRIMARY_1))
        {
            return SLOT_SECOND_1;
        }
        if (HoldsLauncher(pPC, SLOT_PRIMARY_2))
        {
            return SLOT_SECOND_2;
        }
        return BAD_INDEX;
    default:
        return iDefault;
    }
}

// Checks the character against the item, not where the item is: masks first, then attributes and
// skills, then what its use type asks of the spell. PCItemIsUsableEquipped adds the rules on
// position and charges.
bool PCCanUseItem(const PCRecord* pPC, INT32 iItemNo)
{
    const ItemDBRecord* pRecord = ItemRecord(iItemNo);
    if (pPC == nullptr || pRecord == nullptr)
    {
        return false;
    }
    if (!MasksAllow(pPC, *pRecord) || FirstUnmetRequirementText(pPC, *pRecord) >= 0)
    {
        return false;
    }
    const UINT32 uiSpell = pRecord->ubSpellNumber;
    switch (pRecord->ubUseType)
    {
    case 3:
        SR_ASSERT(uiSpell != SPELL_NONE);
        // An item of use type 3 is refused when the character's status for its spell is 1. A spell
        // number outside the table passes without being used as an index.
        return uiSpell == SPELL_NONE || uiSpell >= SPELL_COUNT || pPC->iSpellStatus[uiSpell] != 1;
    case 6:
        SR_ASSERT(uiSpell != SPELL_NONE);
        // Use types 6 and 8 measure the spell's tier against the levels in professions 9 and 8
        // respectively, whatever the character's present profession is.
        return SpellTierAllowed(pPC, uiSpell, 9);
    case 8:
        SR_ASSERT(uiSpell != SPELL_NONE);
        return SpellTierAllowed(pPC, uiSpell, 8);
    default:
        return true;
    }
}

bool PartyCanUseItem(INT32 iItemNo)
{
    for (INT32 iSlot = 0; iSlot < INT32(MAX_CHARS); ++iSlot)
    {
        const PCRecord* pPC = CharOccupied(iSlot) ? PartyPC(iSlot) : nullptr;
        // Only living members count, so an item that only a dead member could use is reported as
        // unusable.
        if (pPC != nullptr && pPC->uiHP > 0 && pPC->uiWorstCondition < WORST_CONDITION_DEAD &&
            PCCanUseItem(pPC, iItemNo))
        {
            return true;
        }
    }
    return false;
}

bool PCItemIsUsableEquipped(const PCRecord* pPC, const PCItem* pPCItem)
{
    SR_ASSERT(pPC);
    SR_ASSERT(pPCItem);
    if (pPC == nullptr || pPCItem == nullptr)
    {
        return false;
    }
    SR_ASSERT(pPCItem->iItemNo >= -1);
    SR_ASSERT(pPCItem->iItemNo < (INT32)gXStatus.uiItemsInDatabase);
    const ItemDBRecord* pRecord = ItemRecord(pPCItem);
    if (pRecord == nullptr || !PCCanUseItem(pPC, pPCItem->iItemNo))
    {
        return false;
    }
    // Anything with a default slot must be worn to be used, even when the flag is not set on its
    // record.
    const bool fMustBeWorn =
        (pRecord->ubFlags & ITEM_FLAG_WORN_TO_USE) || ItemDefaultSlot(pPCItem->iItemNo) >= 0;
    if (fMustBeWorn && !PCItemInWornSlot(pPC, pPCItem))
    {
        return false;
    }
    if (pRecord->ubUseType == 0 || pRecord->ubUseType == 3)
    {
        return false;
    }
    // Item 671 is usable although it carries no spell, so it is let through by number.
    if (pRecord->ubSpellNumber == SPELL_NONE && pPCItem->iItemNo != 671)
    {
        return false;
    }
    // Only charged items can run out; for the other kinds the charge count is ignored.
    return pRecord->ubMultiKind != MULTI_CHARGED || pPCItem->ubCharges > 0;
}

UINT32 PCCountUsableItems(const PCRecord* pPC)
{
    if (pPC == nullptr)
    {
        return 0;
    }
    UINT32 uiCount = 0;
    for (UINT32 i = 0; i < SLOT_COUNT; ++i)
    {
        uiCount += PCItemIsUsableEquipped(pPC, &pPC->EquippedItem[i]) ? 1 : 0;
    }
    for (UINT32 i = 0; i < MAX_CARRY_ITEM_SLOTS; ++i)
    {
        uiCount += PCItemIsUsableEquipped(pPC, &pPC->CarriedItem[i]) ? 1 : 0;
    }
    return uiCount;
}

// Looks at both weapon sets, so a character with bare active hands but a filled reserve is not
// empty-handed. A null character gives false.
bool PCHandsEmpty(const PCRecord* pPC)
{
    return pPC != nullptr && SlotEmpty(pPC, SLOT_PRIMARY_1) && SlotEmpty(pPC, SLOT_SECOND_1) &&
           SlotEmpty(pPC, SLOT_PRIMARY_2) && SlotEmpty(pPC, SLOT_SECOND_2);
}

bool PCFindSpellItem(const PCRecord* pPC)
{
    if (pPC == nullptr)
    {
        return false;
    }
    auto casts = [pPC](const PCItem& item)
    {
        const ItemDBRecord* pRecord = ItemRecord(&item);
        // The item must be identified, carry spell 3 or 41, be of neither type 23 nor 25, and pass
        // the full use check for this character.
        return pRecord != nullptr && item.fIdentified && pRecord->ubType != 23 &&
               pRecord->ubType != 25 &&
               (pRecord->ubSpellNumber == 3 || pRecord->ubSpellNumber == 41) &&
               PCItemIsUsableEquipped(pPC, &item);
    };
    for (UINT32 i = 0; i < MAX_CARRY_ITEM_SLOTS; ++i)
    {
        if (casts(pPC->CarriedItem[i]))
        {
            return true;
        }
    }
    for (UINT32 i = 0; i < SLOT_COUNT; ++i)
    {
        if (casts(pPC->EquippedItem[i]))
        {
            return true;
        }
    }
    // Bounded by both the stored count and the array size, so a count that is too large cannot run
    // past the array.
    for (UINT32 i = 0; i < gStatus.uiPartyItemCount && i < MAX_PARTY_ITEM_SLOTS; ++i)
    {
        if (casts(gStatus.PartyItem[i]))
        {
            return true;
        }
    }
    return false;
}

namespace
{
// The character's carried slots, then the party inventory, then the ground in
// front of the party; false (the record still full) when none took it.
bool PlaceWithCharacterOrParty(PCRecord* pPC, PCItem* pItem)
{
    if (GiveItemToPC(pPC, pItem, false, false, false))
    {
        return true;
    }
    GiveItemToParty(pItem, false);
    // Whether the record was emptied tells if the item found a place, so a caller must keep the
    // item when this is false.
    return PCItemIsEmpty(*pItem);
}

// The name of a requirement: a skill's or an attribute's game text.
const char16_t* RequirementCaption(bool fSkill, UINT32 uiIndex)
{
    return GameTextOrEmpty((fSkill ? TEXT_SKILL_NAME : TEXT_ATTRIBUTE_NAME) + uiIndex);
}
} // namespace

void UnequipUnusableItems(PCRecord* pPC)
{
    // Moving an item rebuilds the character's values, which asks for this pass
    // again; the pass already under way looks at every slot, and an item kept
    // for want of room would otherwise be tried without end.
    static const PCRecord* s_pPassUnderWay = nullptr;
    if (PartySlotOf(pPC) < 0 || s_pPassUnderWay == pPC)
    {
        return;
    }
    // A pass for one character may start inside the pass for another. The outer one is remembered
    // and put back by the destructor, so the guard is right again however the method is left.
    const PCRecord* pOuterPass = s_pPassUnderWay;
    s_pPassUnderWay = pPC;
    struct PassEnd
    {
        const PCRecord* pOuter;
        ~PassEnd() { s_pPassUnderWay = pOuter; }
    } passEnd{pOuterPass};
    for (UINT32 i = 0; i < SLOT_COUNT; ++i)
    {
        PCItem* pItem = &pPC->EquippedItem[i];
        const ItemDBRecord* pRecord = ItemRecord(pItem);
        if (pRecord == nullptr || PCCanUseItem(pPC, pItem->iItemNo))
        {
            continue;
        }
        const WideString name(ItemDisplayName(pItem, false));
        const WideString charName(CharName(pPC));
        // When a mask refuses the item, or only its spell rule does, the value is -1 and the
        // general message is used instead of one naming a requirement.
        const INT32 iUnmet =
            MasksAllow(pPC, *pRecord) ? FirstUnmetRequirementText(pPC, *pRecord) : -1;
        if (iUnmet >= 0)
        {
            const WideString caption(RequirementCaption(iUnmet >= 100, UINT32(iUnmet % 100)));
            CharacterMessage(pPC, FormatWide(ItemGameText(495), charName.c_str(), name.c_str(),
                                             caption.c_str()));
        }
        else
        {
            CharacterMessage(pPC, FormatWide(ItemGameText(496), charName.c_str(), name.c_str()));
        }
        PCItem spare;
        ClearPCItemRecord(&spare);
        // The item is taken out through an empty spare record, which leaves the slot empty before
        // a new place is sought. From here until it is placed or swapped back, spare holds the
        // only copy.
        SwapPCItems(&spare, pItem, pPC, true);
        if (!PlaceWithCharacterOrParty(pPC, &spare))
        {
            // Nowhere to put it: it stays where it was rather than be lost.
            SwapPCItems(pItem, &spare, pPC, true);
        }
    }
}

// Marks an item's curse state as known once it sits in a binding slot. The message comes only the
// first time for a curse still in force; on a later call the flag is already set.
void RevealEquippedCurse(PCRecord* pPC, INT32 iSlot)
{
    if (pPC == nullptr || !CurseBinds(iSlot))
    {
        return;
    }
    PCItem& item = pPC->EquippedItem[iSlot];
    const ItemDBRecord* pRecord = ItemRecord(&item);
    if (pRecord == nullptr)
    {
        return;
    }
    if (pRecord->fCursed && !item.fCurseLifted)
    {
        if (!item.fCurseKnown)
        {
            item.fCurseKnown = 1;
            GetMainScreenServices().MGSTextBoxAddMessage(
                8, FormatWide(ItemGameText(490), WideString(ItemDisplayName(&item, false)).c_str()),
                -1, -1, false);
        }
        return;
    }
    // Reached for an uncursed item or a lifted curse too, so the flag means that the state is
    // known, not that there is a curse. ItemKnownCursed therefore tests the record as well.
    item.fCurseKnown = 1;
}

bool ItemKnownCursed(const PCItem* pPCItem)
{
    const ItemDBRecord* pRecord = ItemRecord(pPCItem);
    return pRecord != nullptr && pRecord->fCursed && pPCItem->fCurseKnown;
}

// A null character or a slot out of range counts as removable, so true does not prove that there
// is an item to take.
bool EquippedItemRemovable(const PCRecord* pPC, INT32 iSlot)
{
    if (pPC == nullptr || iSlot < 0 || iSlot >= INT32(SLOT_COUNT))
    {
        return true;
    }
    return !CursedAndBound(pPC, iSlot);
}

// Exchanges the active and reserve sets, and returns true only if something moved. fUpdate is
// handed to each swap and also decides whether the character's values are refreshed at the end.
bool SwapWeaponSets(INT32 iSlot, bool fAnnounce, bool fUpdate)
{
    PCRecord* pPC = PartyPC(iSlot);
    if (pPC == nullptr)
    {
        return false;
    }
    if (PCHandsEmpty(pPC))
    {
        if (fAnnounce)
        {
            GetMainScreenServices().MGSCharacterMessage(iSlot, ItemGameText(491));
        }
        return false;
    }
    // The curses are revealed before the refusal, so the player learns which item holds the hands.
    // Only the active set is examined because the reserve set does not bind. The refusal message
    // is shown even when fAnnounce is false.
    RevealEquippedCurse(pPC, SLOT_PRIMARY_1);
    RevealEquippedCurse(pPC, SLOT_SECOND_1);
    if (CursedAndBound(pPC, SLOT_PRIMARY_1) || CursedAndBound(pPC, SLOT_SECOND_1))
    {
        GetMainScreenServices().MGSCharacterMessage(iSlot, ItemGameText(494));
        return false;
    }
    PCItem* pItems = pPC->EquippedItem;
    bool fSwapPrimaries =
        !PCItemIsEmpty(pItems[SLOT_PRIMARY_1]) || !PCItemIsEmpty(pItems[SLOT_PRIMARY_2]);
    bool fSwapSeconds =
        !PCItemIsEmpty(pItems[SLOT_SECOND_1]) || !PCItemIsEmpty(pItems[SLOT_SECOND_2]);
    // A lone second-hand item of set 2 that suits set 1's other hand stays.
    if (PCItemIsEmpty(pItems[SLOT_PRIMARY_2]) && !PCItemIsEmpty(pItems[SLOT_SECOND_2]) &&
        ItemsCompatibleInHands(pItems[SLOT_PRIMARY_1].iItemNo, pItems[SLOT_SECOND_2].iItemNo))
    {
        // The primary item stays and only the second hands are exchanged: with a one-handed sword
        // in slot 6 and a shield in slot 9, the shield moves to slot 7 beside the sword.
        fSwapPrimaries = false;
    }
    if (PCItemIsEmpty(pItems[SLOT_SECOND_2]) && !PCItemIsEmpty(pItems[SLOT_PRIMARY_2]) &&
        ItemsCompatibleInHands(pItems[SLOT_SECOND_1].iItemNo, pItems[SLOT_PRIMARY_2].iItemNo))
    {
        // The mirror case: with a shield in slot 7 and a one-handed sword in slot 8, the sword
        // moves to slot 6 and the shield stays. The two cases exclude each other, as one needs
        // slot 8 empty and the other needs it filled.
        fSwapSeconds = false;
    }
    if (fSwapPrimaries)
    {
        SwapPCItems(&pItems[SLOT_PRIMARY_1], &pItems[SLOT_PRIMARY_2], pPC, fUpdate);
    }
    if (fSwapSeconds)
    {
        SwapPCItems(&pItems[SLOT_SECOND_1], &pItems[SLOT_SECOND_2], pPC, fUpdate);
    }
    if (fUpdate)
    {
        GetInterfaceServices().FlagCharDisplayDirty(iSlot);
        UpdateCharacterMods(pPC);
    }
    if (fAnnounce)
    {
        GetMainScreenServices().MGSCharacterMessage(iSlot, ItemGameText(492));
    }
    return true;
}

void SwapCharWeaponSetsCommand(INT32 iSlot, bool fAnnounce)
{
    if (gXStatus.fCombatMode && !GetCombatServices().CombatAllowsChanges())
    {
        GetMainScreenServices().MGSTextBoxAddMessage(12, ItemGameText(502), -1, -1, false);
        return;
    }
    PCRecord* pPC = PartyPC(iSlot);
    if (pPC == nullptr)
    {
        return;
    }
    if (gXStatus.fCombatMode && GetCombatServices().CharAttackingNow(iSlot))
    {
        GetMainScreenServices().MGSTextBoxAddMessage(
            12, FormatWide(ItemGameText(503), CharName(pPC)), -1, -1, false);
        return;
    }
    if (CharCanAct(iSlot) && SwapWeaponSets(iSlot, fAnnounce, true))
    {
        if (XCharRecord* pXChar = PartyXChar(iSlot))
        {
            // Cleared only after a real swap; a refused one leaves the character's target flag
            // alone.
            pXChar->ubTargetFlag = 0;
        }
    }
    GetMainScreenServices().MGSSetDirty(1u << 21);
}

void SwapPartyWeaponSets()
{
    // Tested once for the whole party, so that the refusal appears once and not for each member.
    if (gXStatus.fCombatMode && !GetCombatServices().CombatAllowsChanges())
    {
        GetMainScreenServices().MGSTextBoxAddMessage(12, ItemGameText(502), -1, -1, false);
        return;
    }
    for (INT32 iSlot = 0; iSlot < INT32(MAX_CHARS); ++iSlot)
    {
        const XCharRecord* pXChar = PartyXChar(iSlot);
        if (CharOccupied(iSlot) && pXChar != nullptr && !pXChar->ubItemFlag)
        {
            // Members are swapped without their own announcement because a single party message
            // follows the loop.
            SwapCharWeaponSetsCommand(iSlot, false);
        }
    }
    GetMainScreenServices().MGSTextBoxAddMessage(8, ItemGameText(493), -1, -1, false);
}

namespace
{
constexpr UINT8 kHandsMessagePalette = 8;
constexpr UINT8 kHandsRefusalPalette = 12;
constexpr UINT32 kHandsStatusDirtyBit = 1u << 21;

// In combat, hands change only while the round takes orders, and never for
// the member whose swing is running: true when that refuses the change.
bool HandsChangeRefused(INT32 iSlot, bool fMessages)
{
    if (!gXStatus.fCombatMode)
    {
        // Outside combat nothing refuses the change, and the combat services are not asked.
        return false;
    }
    if (!GetCombatServices().CombatAllowsChanges())
    {
        if (fMessages)
        {
            GetMainScreenServices().MGSTextBoxAddMessage(kHandsRefusalPalette, ItemGameText(502),
                                                         -1, -1, false);
        }
        return true;
    }
    if (!GetCombatServices().CharAttackingNow(iSlot))
    {
        return false;
    }
    if (fMessages)
    {
        GetMainScreenServices().MGSTextBoxAddMessage(
            kHandsMessagePalette, FormatWide(ItemGameText(503), CharName(PartyPC(iSlot))), -1, -1,
            false);
    }
    return true;
}

// Does no checking of its own; callers must first make sure that the slot is occupied and that the
// change is not refused.
void ReadyHandsOf(INT32 iSlot)
{
    SetupCharAttackHands(iSlot);
    if (XCharRecord* pXChar = PartyXChar(iSlot))
    {
        pXChar->ubTargetFlag = 0;
    }
    GetMainScreenServices().MGSSetDirty(kHandsStatusDirtyBit);
}
} // namespace

bool SetupCharAttackHands(INT32 iSlot)
{
    PCRecord* pPC = PartyPC(iSlot);
    if (pPC == nullptr || !CharOccupied(iSlot))
    {
        return false;
    }
    // Both hand types are set before the attacks are calculated, primary first. The return value
    // reads the attack flags after that calculation and tells whether either hand can attack.
    SetHandType(pPC, SLOT_PRIMARY_1);
    SetHandType(pPC, SLOT_SECOND_1);
    CalcAttacks(pPC);
    return pPC->Hand[0].fCanAttack != 0 || pPC->Hand[1].fCanAttack != 0;
}

void ReadyCharacterHands(INT32 iSlot, bool fMessages)
{
    if (PartyPC(iSlot) == nullptr || !CharOccupied(iSlot) || HandsChangeRefused(iSlot, fMessages))
    {
        return;
    }
    ReadyHandsOf(iSlot);
}

void ReadyPartyHands()
{
    if (gXStatus.fCombatMode && !GetCombatServices().CombatAllowsChanges())
    {
        GetMainScreenServices().MGSTextBoxAddMessage(kHandsRefusalPalette, ItemGameText(502), -1,
                                                     -1, false);
        return;
    }
    for (INT32 iSlot = 0; iSlot < INT32(MAX_CHARS); ++iSlot)
    {
        // Refusals for single members are silent here; a member in mid-swing is passed over and
        // the rest are still readied.
        if (CharOccupied(iSlot) && PartyPC(iSlot) != nullptr && !HandsChangeRefused(iSlot, false))
        {
            ReadyHandsOf(iSlot);
        }
    }
    GetMainScreenServices().MGSTextBoxAddMessage(kHandsMessagePalette, ItemGameText(493), -1, -1,
                                                 false);
}

// Must be called after the slot's contents have changed, with a pointer to the slot itself, since
// the slot is recognised by its address. A pointer to a copy of the item would not count as a
// hand.
void PCItemSlotChanged(PCItem* pPCItem, PCRecord* pPC, bool fUpdate)
{
    if (pPC == nullptr || pPCItem == nullptr)
    {
        return;
    }
    const bool fHandChanged = pPCItem == &pPC->EquippedItem[SLOT_PRIMARY_1] ||
                              pPCItem == &pPC->EquippedItem[SLOT_SECOND_1];
    if (fHandChanged)
    {
        // Done before the party checks, so the hand type is also kept right for characters outside
        // the party and before the game starts.
        SetHandType(pPC, UINT32(pPCItem - pPC->EquippedItem));
    }
    const INT32 iSlot = PartySlotOf(pPC);
    if (iSlot < 0 || !CharOccupied(iSlot) || !gStatus.fGameStarted)
    {
        return;
    }
    if (fHandChanged)
    {
        CalcAttacks(pPC);
    }
    // Without fUpdate the attacks are still recalculated, but the character's values and the
    // screen are left for the caller to refresh, as when several slots change in a row.
    if (!fUpdate)
    {
        return;
    }
    if (pPCItem == &pPC->EquippedItem[11])
    {
        // The flag is rebuilt from every worn slot of every member instead of simply being
        // cleared, because another member may still wear the item when this one is taken off.
        gfPartyHasGripItem = 0;
        for (INT32 i = 0; i < INT32(MAX_CHARS); ++i)
        {
            const PCRecord* pMember = CharOccupied(i) ? PartyPC(i) : nullptr;
            for (UINT32 j = 0; pMember != nullptr && j < SLOT_COUNT; ++j)
            {
                gfPartyHasGripItem |= pMember->EquippedItem[j].iItemNo == GRIP_ITEM ? 1 : 0;
            }
        }
    }
    UpdateCharacterMods(pPC);
    const XCharRecord* pXChar = PartyXChar(iSlot);
    // If the character's pending action uses the item in this very slot, the action is dropped, as
    // the slot no longer holds what was chosen.
    if (pXChar != nullptr && pXChar->iAction == 8 && gXStatus.XCharLink[iSlot].pItemUse == pPCItem)
    {
        GetCombatServices().ClearCharAction(iSlot);
    }
    if (fHandChanged)
    {
        GetCombatServices().HandAttackModeValid(iSlot);
        GetInterfaceServices().FlagCharDisplayDirty(iSlot);
    }
    if (gCurrentScreen.iScreenId == MAIN_GAME_SCREEN)
    {
        GetMainScreenServices().MGSRefreshCombatPanel(iSlot);
    }
}

void UpgradeGadgetItem(PCRecord* pPC)
{
    if (pPC == nullptr)
    {
        return;
    }
    const UINT32 uiLevel = pPC->uiProfessionLevel[PROFESSION_GADGETEER];
    // Level 0 has no gadget, and level 2 brings no change from level 1.
    if (uiLevel == 0 || uiLevel == 2)
    {
        return;
    }
    const INT32 iSlot = PartySlotOf(pPC);
    if (uiLevel == 1)
    {
        // A gadget already held stops a second from being made, so the method can be called again
        // at level 1 without piling them up.
        if (FindGadget(pPC) != nullptr || ItemRecord(GADGET_FIRST_ITEM) == nullptr)
        {
            return;
        }
        PCItem gadget;
        ClearPCItemRecord(&gadget);
        InitNewItem(&gadget, GADGET_FIRST_ITEM, false, true, true);
        if (!PlaceWithCharacterOrParty(pPC, &gadget))
        {
            // No room anywhere: the gadget comes at a later check instead.
            return;
        }
        if (iSlot >= 0)
        {
            GetMainScreenServices().MGSCharacterMessage(
                iSlot, FormatWide(ItemGameText(359), CharPossessiveWord(iSlot)));
        }
        return;
    }
    const INT32 iGrade = GadgetGrade(uiLevel);
    PCItem* pGadget = FindGadget(pPC);
    if (pGadget == nullptr)
    {
        PartyFindItemBySubtype(GADGET_SUBTYPE, &pGadget, nullptr, PARTY_SEARCH_INVENTORY);
    }
    // Gadgets only go up in grade, so a repeated call or a lower level changes nothing. At level
    // 11 the grade is 604: item 602 becomes 604, while 604 stays as it is.
    if (pGadget != nullptr && pGadget->iItemNo < iGrade && ItemRecord(iGrade) != nullptr)
    {
        // Only the item number is replaced, so the gadget keeps its place and the rest of its
        // record.
        pGadget->iItemNo = iGrade;
        if (iSlot >= 0)
        {
            // The text number runs alongside the item number, 240 below it: item 604 uses text
            // 364.
            GetMainScreenServices().MGSCharacterMessage(
                iSlot, FormatWide(ItemGameText(UINT32(iGrade - 240)), CharPossessiveWord(iSlot)));
        }
    }
}
