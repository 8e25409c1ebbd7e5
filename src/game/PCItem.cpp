/*
 * Answers questions about items by pairing an instance, which carries its number, count and flags,
 * with the shared database record that number selects. The queries on an instance go through
 * ItemRecord, which yields null for a null item or a number outside the database, and each caller
 * turns that into an empty text, 0 or false. Names take one of two paths: identified items show
 * the record's own name, the others a text built per subtype and cached until PCItemShutdown.
 * InitNewItem works the other way and fills an instance from a record. The database and its item
 * count must be in place first, and the name functions return shared storage, so callers must not
 * free it.
 */
#include "game/PCItem.h"

#include <cstring>

#include "game/GameplayDatabase.h"
#include "game/GameplayInit.h"
#include "game/Strings.h"
#include "platform/DebugOutput.h"
#include "platform/Format.h"
#include "services/InterfaceServices.h"
#include "services/ServiceRegistry.h"
#include "sr/srAssert.h"

namespace
{
// Indexed by subtype, so the position of an entry is its meaning: inserting or removing one shifts
// every later subtype. Some names occur twice, such as "Bracelet" at 81 and 125 or "Shuriken" at
// 21 and 126, so a name can't be mapped back to a single subtype. The last two entries, 145 and
// 146, are empty strings rather than null pointers.
const char* const kSubtypeModelName[ITEM_SUBTYPE_COUNT] = {"Dagger",
                                                           "Long Sword",
                                                           "Bipennis",
                                                           "Battle Axe",
                                                           "Flail",
                                                           "Mace",
                                                           "Hammer",
                                                           "Staff",
                                                           "Halberd",
                                                           "Spear",
                                                           "Bo Stick",
                                                           "Bow",
                                                           "Crossbow",
                                                           "Sling",
                                                           "Great Sword",
                                                           "Rapier",
                                                           "Katana",
                                                           "Long Staff",
                                                           "Wand",
                                                           "Magic Stave",
                                                           "Spellbook",
                                                           "Shuriken",
                                                           "Arrows",
                                                           "Bullets",
                                                           "Kite Shield",
                                                           "Basnet",
                                                           "Plate Torso",
                                                           "Plate Leggings",
                                                           "Gauntlets",
                                                           "Sollerets",
                                                           "Amulet",
                                                           "Ring",
                                                           "Blue Potion",
                                                           "Scroll",
                                                           "Powder",
                                                           "Key",
                                                           "Locket",
                                                           "Great Bow",
                                                           "Round Shield",
                                                           "Wizard Cone",
                                                           "Leather Helm",
                                                           "Cuirass",
                                                           "Leather Top",
                                                           "Greaves",
                                                           "Leather Leggings",
                                                           "Gloves",
                                                           "Sandals",
                                                           "Buskins",
                                                           "Boots",
                                                           "Book",
                                                           "Ankh",
                                                           "Ninjato",
                                                           "War Hammer",
                                                           "Flamberge",
                                                           "Bullwhip",
                                                           "Sai",
                                                           "Nunchuka",
                                                           "Glaive",
                                                           "Black Sword",
                                                           "Fire Sword",
                                                           "Upper Robes",
                                                           "Lower Robes",
                                                           "Halter",
                                                           "Skirt",
                                                           "Skullcap",
                                                           "Feathered Cap",
                                                           "Mitre",
                                                           "Breast Plate",
                                                           "Kabuto",
                                                           "Upper Toseido",
                                                           "Lower Toseido",
                                                           "Burgonet",
                                                           "Fur Leggings",
                                                           "Cloak",
                                                           "Mantis Gloves",
                                                           "Mantis Boots",
                                                           "Garland",
                                                           "Cat 'O Nine Tails",
                                                           "Silver Cross",
                                                           "Ruby Talisman",
                                                           "Purple Amulet",
                                                           "Bracelet",
                                                           "Necklace",
                                                           "Quarrels",
                                                           "Jade Figure",
                                                           "Chain Coif",
                                                           "Upper Chain",
                                                           "Lower Chain",
                                                           "Mail Mittens",
                                                           "Chain Hosen",
                                                           "Lance",
                                                           "Armet",
                                                           "Ninja Cowl",
                                                           "Upper Ninja Garb",
                                                           "Lower Ninja Garb",
                                                           "Tabi Boots",
                                                           "Heaume",
                                                           "Box Helm",
                                                           "Diamond Ring",
                                                           "Bag",
                                                           "Red Potion",
                                                           "Green Potion",
                                                           "Purple Potion",
                                                           "Yellow Potion",
                                                           "Power Glove",
                                                           "D'Irev Staff",
                                                           "Bronze Gauntlets",
                                                           "Comm Link",
                                                           "Light Sword",
                                                           "Magic Bag",
                                                           "Phaser",
                                                           "ID Card",
                                                           "Darts",
                                                           "Powder Shot",
                                                           "Musket",
                                                           "Coin",
                                                           "Stone",
                                                           "Stick",
                                                           "Short Sword",
                                                           "UNDEFINED",
                                                           "Bagpipes",
                                                           "Lyre",
                                                           "Lute",
                                                           "Horn",
                                                           "Map",
                                                           "Bracelet",
                                                           "Shuriken",
                                                           "UNDEFINED",
                                                           "Wand",
                                                           "Yellow Potion",
                                                           "Medium Shield",
                                                           "UNDEFINED",
                                                           "UNDEFINED",
                                                           "UNDEFINED",
                                                           "UNDEFINED",
                                                           "UNDEFINED",
                                                           "Saxophone",
                                                           "Violin",
                                                           "Drum",
                                                           "Bullroarer",
                                                           "bomb",
                                                           "emptybottle",
                                                           "stix",
                                                           "rocket",
                                                           "rocketlauncher",
                                                           "",
                                                           ""};

// One buffer per subtype, made on first request and shared by every item of
// that subtype until shutdown.
char16_t* gpUnidentifiedName[ITEM_SUBTYPE_COUNT] = {};
// The single result buffer of ItemDisplayName. Each call overwrites it, so two display names can't
// be held by pointer at the same time.
char16_t gwzItemDisplayName[ITEM_DISPLAY_NAME_LENGTH];

// Copies up to the source's terminator or until the destination is full, and terminates the result
// either way. A null source gives an empty string. The capacity counts the terminator and must be
// at least 1, since one element is written even when nothing is copied.
void CopyWideTruncated(char16_t* wzDestination, UINT32 uiCapacity, const char16_t* wzSource)
{
    // Declared outside the loop because its final value is where the terminator goes.
    UINT32 i = 0;
    // The null test must come first, before the source is read. Testing i + 1 keeps one element
    // free for the terminator: with a capacity of 31 the loop stops at i = 30, after 30
    // characters, and element 30 takes the zero.
    for (; wzSource != nullptr && i + 1 < uiCapacity && wzSource[i] != 0; ++i)
    {
        wzDestination[i] = wzSource[i];
    }
    wzDestination[i] = 0;
}
} // namespace

// An out-of-range subtype gives the same empty string as entries 145 and 146, so an empty result
// doesn't tell the two cases apart.
const char* ItemSubtypeModelName(UINT32 uiSubtype)
{
    return uiSubtype < ITEM_SUBTYPE_COUNT ? kSubtypeModelName[uiSubtype] : "";
}

// Maps a subtype to the number of its caption text. Most subtypes follow the table order, but the
// special cases in the switch have no number of their own, so the runs on either side of them need
// different bases. The three runs are 0 to 118, 120 to 124 and 130 to 146, giving 1114 to 1232,
// 1233 to 1237 and 1238 to 1254 without a gap.
UINT32 ItemSubtypeCaptionText(UINT32 uiSubtype)
{
    if (uiSubtype >= ITEM_SUBTYPE_COUNT)
    {
        return 0;
    }
    switch (uiSubtype)
    {
    // Both are "UNDEFINED" in the model name table and share one text, the number just below the
    // first regular caption, 1114.
    case 119:
    case 127:
        return 1113;
    // Subtypes 125, 126, 128 and 129 repeat the model name of an earlier subtype and borrow its
    // caption. 125 is a second "Bracelet", whose first entry is 81, and 1114 + 81 = 1195. In the
    // same way 126 uses entry 21 (1135), 128 entry 18 (1132) and 129 entry 103 (1217).
    case 125:
        return 1195;
    case 126:
        return 1135;
    case 128:
        return 1132;
    case 129:
        return 1217;
    default:
        break;
    }
    // 119 has already returned from the switch, so this run ends at 118 with text 1232.
    if (uiSubtype < 119)
    {
        return 1114 + uiSubtype;
    }
    // Subtypes 120 to 124 remain here, since the run below 119 has returned. Subtype 120 gives
    // 1233, the number right after that of 118, because 119 used none.
    if (uiSubtype <= 124)
    {
        return 1233 + (uiSubtype - 120);
    }
    // What reaches this line is 130 to 146: 125 to 129 are all handled in the switch, so the
    // subtraction can't go below zero. Subtype 131 gives 1239.
    return 1238 + (uiSubtype - 130);
}

// The bounds check behind the instance queries below. The pointer leads into the shared database
// array, so the caller neither owns nor frees it.
const ItemDBRecord* ItemRecord(INT32 iItemNo)
{
    // The sign must be tested before the cast: -1 would become a huge unsigned number. The upper
    // bound is exclusive, so with 600 items the last valid number is 599.
    if (gpItemDB == nullptr || iItemNo < 0 || UINT32(iItemNo) >= gXStatus.uiItemsInDatabase)
    {
        return nullptr;
    }
    return &gpItemDB[iItemNo];
}

// Lets callers pass a null item. A non-null result therefore also proves that the item pointer was
// not null, which the functions below rely on when they read the count after checking just the
// record.
const ItemDBRecord* ItemRecord(const PCItem* pItem)
{
    return pItem != nullptr ? ItemRecord(pItem->iItemNo) : nullptr;
}

const char16_t* ItemGameText(UINT32 uiText)
{
    return LookUpGameText(uiText);
}

// The destination must hold ITEM_NAME_LENGTH + 1 characters, because the full field is copied
// whatever the length of the name.
void CopyItemName(const ItemDBRecord& record, char16_t* wzName)
{
    // Copies bytes instead of characters because a record may start at an odd address. The size is
    // that of the field, 30 characters of two bytes, or 60 bytes.
    std::memcpy(wzName, record.zName, sizeof(record.zName));
    // A name that fills all 30 characters has no terminator of its own, so one is added behind the
    // field.
    wzName[ITEM_NAME_LENGTH] = 0;
}

// Every die at its highest face plus the bonus: 2 dice of 6 sides with a bonus of 3 give 3 + 2 * 6
// = 15. The operands are widened first so that the sum is formed in 32 bits.
INT32 DiceMaximum(const Dice& dice)
{
    return INT32(dice.sBonus) + INT32(dice.ubNumber) * INT32(dice.ubSides);
}

// The cursor cache is sized by the database's item count, so the count must be set before this
// runs.
void PCItemInit()
{
    GetInterfaceServices().ItemCursorCacheCreate(gXStatus.uiItemsInDatabase);
}

// Ends the life of every pointer ItemUnidentifiedName has handed out, so none may be used
// afterwards.
void PCItemShutdown()
{
    GetInterfaceServices().ItemCursorCacheDestroy();
    // Iterates by reference so that the array entries themselves are cleared, not copies of them.
    for (char16_t*& pName : gpUnidentifiedName)
    {
        delete[] pName;
        // A null entry means "not made yet": a later request builds the name again, and a second
        // shutdown deletes nothing twice.
        pName = nullptr;
    }
}

// Builds the name on the first request for a subtype and returns the same pointer from then on.
// The text is fixed at that first request, so a later change to the game texts doesn't show until
// shutdown has emptied the cache.
const char16_t* ItemUnidentifiedName(UINT32 uiSubtype)
{
    if (uiSubtype >= ITEM_SUBTYPE_COUNT)
    {
        return u"";
    }
    if (gpUnidentifiedName[uiSubtype] == nullptr)
    {
        char16_t wzFormatted[UNIDENTIFIED_NAME_LENGTH];
        // The subtype's caption is inserted into a format that is itself a game text, so that text
        // must keep a placeholder matching one wide string argument.
        FormatWideText(wzFormatted, UNIDENTIFIED_NAME_LENGTH,
                       ItemGameText(TEXT_UNIDENTIFIED_FORMAT),
                       ItemGameText(ItemSubtypeCaptionText(uiSubtype)));
        char16_t* pBuffer = new char16_t[UNIDENTIFIED_NAME_LENGTH];
        CopyWideTruncated(pBuffer, UNIDENTIFIED_NAME_LENGTH, wzFormatted);
        // The array now owns the buffer, and PCItemShutdown frees it.
        gpUnidentifiedName[uiSubtype] = pBuffer;
    }
    return gpUnidentifiedName[uiSubtype];
}

// The two results live for different times. An unidentified name stays valid until shutdown, while
// an identified one lies in a static buffer. Holding two identified names by pointer shows the
// later one twice.
const char16_t* ItemNameRecord(const PCItem* pItem)
{
    const ItemDBRecord* pRecord = ItemRecord(pItem);
    if (pRecord == nullptr)
    {
        return u"";
    }
    if (pItem->fIdentified)
    {
        // Records are 269 bytes long, so a name inside the array may sit at
        // an odd address: hand out an aligned copy.
        static char16_t wzIdentifiedName[ITEM_NAME_LENGTH + 1];
        CopyItemName(*pRecord, wzIdentifiedName);
        return wzIdentifiedName;
    }
    return ItemUnidentifiedName(pRecord->usSubtype);
}

// Builds the name in a local buffer first, then writes the shared one, with the count appended on
// request. A name from the unidentified path is cut to 30 characters here, although its cache
// holds up to 59.
const char16_t* ItemDisplayName(const PCItem* pItem, bool fWithCount)
{
    // The stored name need not be terminated within its 30 characters.
    char16_t wzName[ITEM_NAME_LENGTH + 1];
    const ItemDBRecord* pRecord = ItemRecord(pItem);
    if (pRecord != nullptr && pItem->fIdentified)
    {
        // Copies straight from the record, which leaves the static buffer of ItemNameRecord
        // untouched, so a name a caller still holds from there survives this call.
        CopyItemName(*pRecord, wzName);
    }
    else
    {
        CopyWideTruncated(wzName, ITEM_NAME_LENGTH + 1, ItemNameRecord(pItem));
    }
    // A count of 0 or 1 shows no number. The null test is needed because a null item also gets
    // this far, with an empty name.
    if (fWithCount && pItem != nullptr && pItem->ubCount >= 2)
    {
        FormatWideText(gwzItemDisplayName, ITEM_DISPLAY_NAME_LENGTH, u"%s (%d)", wzName,
                       INT32(pItem->ubCount));
    }
    else
    {
        CopyWideTruncated(gwzItemDisplayName, ITEM_DISPLAY_NAME_LENGTH, wzName);
    }
    return gwzItemDisplayName;
}

// The value of the whole stack, or 0 without a record. Charges don't affect it.
INT32 ItemStackValue(const PCItem* pItem)
{
    const ItemDBRecord* pRecord = ItemRecord(pItem);
    if (pRecord == nullptr)
    {
        return 0;
    }
    INT32 iValue = pRecord->iValue;
    if (pRecord->ubType == ITEM_TYPE_AMMO)
    {
        // The database value of ammunition is the price of 25 pieces, and adding 24 before
        // dividing rounds a part up. Seven pieces at value 10 give (70 + 24) / 25 = 3 instead of
        // 2, while an empty stack gives 24 / 25 = 0.
        return (INT32(pItem->ubCount) * iValue + 24) / 25;
    }
    // A stackable item with a count of 0 or 1 falls through to the plain value, so a count of 0 is
    // priced as one piece, unlike ammunition. Five pieces at value 20 give 100.
    if (pRecord->ubMultiKind == MULTI_STACK && pItem->ubCount > 1)
    {
        return INT32(pItem->ubCount) * iValue;
    }
    return iValue;
}

// The weight of one piece in tenths, whatever the count.
UINT32 ItemUnitWeight(const PCItem* pItem)
{
    const ItemDBRecord* pRecord = ItemRecord(pItem);
    return pRecord != nullptr ? pRecord->usWeight : 0;
}

// Total weight in tenths: four pieces of weight 15 give 60, which is 6.0. Here the count applies
// to every multi kind, not just to stacks.
UINT32 ItemStackWeight(const PCItem* pItem)
{
    const ItemDBRecord* pRecord = ItemRecord(pItem);
    if (pRecord == nullptr)
    {
        return 0;
    }
    // A count of 0 weighs as one piece, because InitNewItem sets a count for MULTI_STACK items
    // alone and the others must still weigh something. The widening keeps the product unsigned:
    // 65535 * 255 fits easily.
    return pItem->ubCount == 0 ? pRecord->usWeight : UINT32(pRecord->usWeight) * pItem->ubCount;
}

// Returns 0 without a record, which is also a valid type, so a caller that must tell them apart
// has to ask ItemRecord.
UINT8 ItemType(const PCItem* pItem)
{
    const ItemDBRecord* pRecord = ItemRecord(pItem);
    return pRecord != nullptr ? pRecord->ubType : 0;
}

// As with the type, 0 is ambiguous: it is the answer for a missing record and also the subtype of
// the first table entry, "Dagger".
UINT16 ItemSubtype(const PCItem* pItem)
{
    const ItemDBRecord* pRecord = ItemRecord(pItem);
    return pRecord != nullptr ? pRecord->usSubtype : 0;
}

// Compares the records and not the results of ItemType, so that two items without a record, which
// would both answer 0, don't count as the same type.
bool ItemsSameType(const PCItem* pFirst, const PCItem* pSecond)
{
    const ItemDBRecord* pA = ItemRecord(pFirst);
    const ItemDBRecord* pB = ItemRecord(pSecond);
    return pA != nullptr && pB != nullptr && pA->ubType == pB->ubType;
}

// Looks at the subtype alone: items with different numbers match when they share it, and the type
// isn't compared.
bool ItemsSameSubtype(const PCItem* pFirst, const PCItem* pSecond)
{
    const ItemDBRecord* pA = ItemRecord(pFirst);
    const ItemDBRecord* pB = ItemRecord(pSecond);
    return pA != nullptr && pB != nullptr && pA->usSubtype == pB->usSubtype;
}

// The flag decides, not the cursor item's contents, so an item number left in the record doesn't
// count while the flag is off.
INT32 CursorItemNumber()
{
    return gStatus.fItemInCursor ? INT32(gStatus.CursorItem.iItemNo) : BAD_INDEX;
}

// Turns an instance into a new item, discarding what it held. An invalid item number or a null
// item returns early and leaves the instance unchanged. fMaximum gives the full count or charges
// in place of a roll.
void InitNewItem(PCItem* pItem, UINT32 uiItemNo, bool fMaximum, bool fIdentified, bool fCurseKnown)
{
    // Checked before anything is written, because the record is indexed directly further down
    // without going through ItemRecord.
    if (uiItemNo >= gXStatus.uiItemsInDatabase || gpItemDB == nullptr)
    {
        srAssertFail(
            "uiItemNo < gXStatus.uiItemsInDatabase", __FILE__, __LINE__,
            FormatString("InitNewItem: error, invalid item # %ld specified", long(uiItemNo)));
        return;
    }
    if (pItem == nullptr)
    {
        return;
    }
    // Must come before the fields are set, or it would wipe them. The null character and the false
    // flag go with an instance that is being made and not taken from anyone.
    ClearPCItem(pItem, nullptr, false);
    pItem->iItemNo = INT32(uiItemNo);
    const ItemDBRecord& record = gpItemDB[uiItemNo];
    // A single item has no amount to roll, so its count and charges stay as ClearPCItem left them.
    if (record.ubMultiKind != MULTI_SINGLE)
    {
        const INT32 iMaximum = DiceMaximum(record.CountDice);
        // Count and charges are stored in one byte, so dice that can exceed 255 are a data error.
        // The clamp below still bounds the amount if the assert returns.
        if (iMaximum >= 256)
        {
            srAssertFail("uiMAX_DICE(pMulti) < 256", __FILE__, __LINE__, "InitNewItem");
        }
        // MULTI_RELOADABLE is the highest known kind. A new kind must raise this bound, otherwise
        // its items end up here with neither count nor charges set.
        if (record.ubMultiKind > MULTI_RELOADABLE)
        {
            srAssertFail("FALSE", __FILE__, __LINE__, "InitNewItem: ERROR - Invalid multi code");
        }
        else
        {
            // RollDice takes a pointer to non-const dice, and the member lies at an odd offset in
            // a packed record, so it gets an aligned local copy.
            Dice dice = record.CountDice;
            INT32 iAmount = fMaximum ? iMaximum : RollDice(&dice);
            // Clamps before narrowing: a negative bonus that brings the amount to -2 gives 0, not
            // 254, and 300 gives 255, not 44.
            const UINT8 ubAmount = UINT8(iAmount < 0 ? 0 : (iAmount > 255 ? 255 : iAmount));
            if (record.ubMultiKind == MULTI_STACK)
            {
                pItem->ubCount = ubAmount;
            }
            else
            {
                // Kinds 2 to 4 all keep their amount as charges, and MULTI_CHARGED_MAX is rolled
                // like the others unless fMaximum is set.
                pItem->ubCharges = ubAmount;
            }
        }
    }
    // The database flag wins over the argument: such items are identified even when the caller
    // passes false.
    pItem->fIdentified = (fIdentified || (record.ubFlags & ITEM_FLAG_ALWAYS_IDENTIFIED)) ? 1 : 0;
    pItem->fCurseKnown = fCurseKnown ? 1 : 0;
}
