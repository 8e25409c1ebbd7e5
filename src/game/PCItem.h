/*
 * Fixes the byte layout of an item database entry and declares the rules that work on items.
 * ItemDBRecord is packed to 269 bytes, and the asserts after it stop the build when a field moves.
 * An instance refers to its record by item number, and ItemRecord makes that step with a bounds
 * check. The remaining declarations cover places and moves, equipment, and the use, stacking and
 * identifying of items. Many take several flags or two items of the same type in a row, where a
 * swapped argument still compiles, so check the order at each call.
 */
#pragma once
// The item database record: one entry of Items.DBS, held in gpItemDB and
// indexed by item number. The item instance (PCItem) is in CharacterRecord.h.

#include <cstddef>

#include "game/CharacterRecord.h"
#include "game/UtilityFunctions.h"
#include "platform/Types.h"

// Counts characters without a terminator: 30 of two bytes fill the 60 bytes before sEarlierNumber.
// A buffer for a name needs one more.
inline constexpr UINT32 ITEM_NAME_LENGTH = 30;
// Sizes an array inside the record, so changing it moves every field after offset 80.
inline constexpr UINT32 ITEM_SPECIAL_ATTACK_COUNT = 16;
// Also part of the layout: six bytes from 111 put ubArmorWeightClass at 117.
inline constexpr UINT32 ITEM_RESISTANCE_COUNT = 6;

#pragma pack(push, 1)
// Two bytes, so a pair of them takes four: the attribute pair fills 125 to 128 and the skill pair
// 129 to 132.
struct ItemRequirement
{
    // Signed so that -1 can mark an unused entry, which leaves 0 as a real index. Test it before
    // using it as a subscript.
    INT8 bIndex; // -1 none
    UINT8 ubMinimum;
};

// The same size as ItemRequirement, but the amount is signed, so the entry can lower a value as
// well as raise it.
struct ItemBonus
{
    INT8 bIndex; // -1 none
    INT8 bAmount;
};

// Packing is part of the format: without it the compiler would pad before usSubtype at 63 and
// every later offset would change. Several wide fields thus lie at odd offsets, so read them
// through the record or copy them out instead of keeping a plain pointer to the member. New data
// has to take over reserved bytes, not add to the size.
struct ItemDBRecord
{
    // Not necessarily terminated when all 30 characters are used, so read it through CopyItemName.
    WCHAR16 zName[ITEM_NAME_LENGTH];                  // 0
    INT16 sEarlierNumber;                             // 60
    UINT8 ubType;                                     // 62: 0 to 25
    // Selects the model name and the caption text, so it should stay below ITEM_SUBTYPE_COUNT.
    // Larger values get an empty name.
    UINT16 usSubtype;                                 // 63
    // A combination of the ITEM_FLAG bits below; test single bits with a mask.
    UINT8 ubFlags;                                    // 65
    UINT8 ubUseType;                                  // 66
    // Holds the place of bytes 67 to 69 so that bSkill stays at 70.
    UINT8 ubReserved67[3];                            // 67
    INT8 bSkill;                                      // 70: -1 none
    UINT8 ubExtraRange;                               // 71
    INT8 bInitiativeModifier;                         // 72
    INT8 bToHitModifier;                              // 73
    Dice Damage;                                      // 74
    UINT16 usAttackModes;                             // 78
    UINT8 ubSpecialAttack[ITEM_SPECIAL_ATTACK_COUNT]; // 80
    UINT8 ubSpecialStrength;                          // 96
    INT8 bDoubleDamageAgainst;                        // 97: -1 none
    INT8 bArmorModifier;                              // 98
    UINT8 ubSpellNumber;                              // 99
    UINT8 ubPower;                                    // 100
    UINT8 ubReserved101;                              // 101
    // One of the MULTI constants. It decides whether InitNewItem fills the count, the charges or
    // neither.
    UINT8 ubMultiKind;                                // 102: 0 to 4
    // Rolled for the starting count or charges of a new instance. Its maximum must stay below 256,
    // because both are stored in a byte.
    Dice CountDice;                                   // 103
    UINT8 ubMaxPerSlot;                               // 107
    INT8 bHPRegen;                                    // 108
    INT8 bStaminaRegen;                               // 109
    INT8 bSPRegen;                                    // 110
    UINT8 ubResistance[ITEM_RESISTANCE_COUNT];        // 111
    UINT8 ubArmorWeightClass;                         // 117
    UINT16 usProfessionMask;                          // 118
    UINT32 uiRaceMask;                                // 120
    UINT8 ubGender;                                   // 124: 3 anyone
    ItemRequirement AttributeRequirement[2];          // 125
    ItemRequirement SkillRequirement[2];              // 129
    UINT8 ubComplexity;                               // 133
    // The price of one piece, except for ammunition, where it is the price of 25.
    INT32 iValue;                                     // 134
    // The weight of one piece, so 15 means 1.5. ItemStackWeight multiplies it by the count.
    UINT16 usWeight;                                  // 138: tenths
    UINT8 fCursed;                                    // 140
    char zModelName[32];                              // 141
    INT32 iExtraSwings;                               // 173
    ItemBonus SkillBonus;                             // 177
    ItemBonus AttributeBonus;                         // 179
    // Keeps four bytes in place between the bonuses, which end at 180, and iMergeSourceA at 185.
    INT32 iReserved181;                               // 181
    INT32 iMergeSourceA;                              // 185
    INT32 iMergeSourceB;                              // 189
    INT32 iHitSound;                                  // 193
    INT32 iImpactSound;                               // 197
    INT8 bMergeSkill;                                 // 201
    UINT8 ubMergeSkillMinimum;                        // 202
    UINT8 fDeleted;                                   // 203
    INT8 bMissileType;                                // 204
    char zCursorImage[24];                            // 205
    // The last field: 229 + 40 gives the record size of 269.
    char zUseSound[40];                               // 229
};
#pragma pack(pop)

// The database is an array of these, so an error of one byte adds up: entry 2 starts at 538, and
// with a size of 270 it would be read from 540.
static_assert(sizeof(ItemDBRecord) == 269);
// The size check alone would miss two fields of equal size that changed places. These asserts pin
// selected fields, and the ones between them are held just by the sum of their sizes.
static_assert(offsetof(ItemDBRecord, ubType) == 62);
static_assert(offsetof(ItemDBRecord, usSubtype) == 63);
static_assert(offsetof(ItemDBRecord, Damage) == 74);
static_assert(offsetof(ItemDBRecord, ubSpecialAttack) == 80);
static_assert(offsetof(ItemDBRecord, ubMultiKind) == 102);
static_assert(offsetof(ItemDBRecord, CountDice) == 103);
// With CountDice at 103 this also pins Dice to four bytes, so a change to that struct stops the
// build here.
static_assert(offsetof(ItemDBRecord, ubMaxPerSlot) == 107);
static_assert(offsetof(ItemDBRecord, usProfessionMask) == 118);
static_assert(offsetof(ItemDBRecord, uiRaceMask) == 120);
static_assert(offsetof(ItemDBRecord, AttributeRequirement) == 125);
// Covers the stretch before it: 125 plus eight bytes of requirements and one of complexity is 134.
static_assert(offsetof(ItemDBRecord, iValue) == 134);
static_assert(offsetof(ItemDBRecord, usWeight) == 138);
static_assert(offsetof(ItemDBRecord, zModelName) == 141);
static_assert(offsetof(ItemDBRecord, iExtraSwings) == 173);
static_assert(offsetof(ItemDBRecord, SkillBonus) == 177);
// Follows from 177 plus two bonuses of two bytes and the four reserved bytes, which is 185.
static_assert(offsetof(ItemDBRecord, iMergeSourceA) == 185);
static_assert(offsetof(ItemDBRecord, iHitSound) == 193);
static_assert(offsetof(ItemDBRecord, iImpactSound) == 197);
static_assert(offsetof(ItemDBRecord, fDeleted) == 203);
static_assert(offsetof(ItemDBRecord, zCursorImage) == 205);
static_assert(offsetof(ItemDBRecord, zUseSound) == 229);

// The distance between entries. Being odd, it puts every second record at an odd offset from the
// first, which is why names are copied out bytewise.
inline constexpr UINT32 ITEM_DB_RECORD_SIZE = sizeof(ItemDBRecord);

// ---- item records --------------------------------------------------------
inline constexpr UINT32 ITEM_SUBTYPE_COUNT = 147;
// Not the size of zModelName, which is 32 bytes; don't use it to measure or copy that field.
inline constexpr UINT32 ITEM_MODEL_NAME_LENGTH = 30;
// Includes the terminator, so a generated name has at most 59 characters.
inline constexpr UINT32 UNIDENTIFIED_NAME_LENGTH = 60;
// Also includes the terminator. The longest result is a 30-character name plus " (255)", 36
// characters, so it fits with room to spare.
inline constexpr UINT32 ITEM_DISPLAY_NAME_LENGTH = 42;

// Database flag bits.
inline constexpr UINT8 ITEM_FLAG_ALWAYS_IDENTIFIED = 0x01;
inline constexpr UINT8 ITEM_FLAG_KEEP = 0x02; // never dropped, never sold
inline constexpr UINT8 ITEM_FLAG_TWO_HANDED = 0x04;
inline constexpr UINT8 ITEM_FLAG_SECOND_WEAPON = 0x08;
// The bit before this one, 0x10, has no name here. Don't take it for free without checking the
// database.
inline constexpr UINT8 ITEM_FLAG_CONTAINER = 0x20;
inline constexpr UINT8 ITEM_FLAG_WORN_TO_USE = 0x40;
inline constexpr UINT8 ITEM_FLAG_WEAPON_ATTACK = 0x80;

// Multi kinds: which of count and charges an instance uses.
inline constexpr UINT8 MULTI_SINGLE = 0;
// The amount is kept in ubCount, which also multiplies the item's value.
inline constexpr UINT8 MULTI_STACK = 1;
// This kind and the two after it keep their amount in ubCharges when InitNewItem makes the item.
inline constexpr UINT8 MULTI_CHARGED = 2;
inline constexpr UINT8 MULTI_CHARGED_MAX = 3;
// The upper bound InitNewItem accepts; a higher value in the database raises an assert there.
inline constexpr UINT8 MULTI_RELOADABLE = 4;

inline constexpr UINT32 USE_TYPE_COUNT = 10;
// Zero marks "no spell", unlike the index fields of the record, which use -1.
inline constexpr UINT8 SPELL_NONE = 0;

inline constexpr UINT8 ITEM_TYPE_THROWN = 2;
inline constexpr UINT8 ITEM_TYPE_LAUNCHER = 3;
// ItemStackValue tests for this type first, so ammunition is priced per 25 pieces whatever its
// multi kind.
inline constexpr UINT8 ITEM_TYPE_AMMO = 4;
inline constexpr UINT8 ITEM_TYPE_SHIELD = 5;

inline constexpr UINT8 ITEM_REACTION_PLAYED = 0x01;

// Game texts of the item rules.
inline constexpr UINT32 TEXT_ITEM_TYPE_FIRST = 1087;
// The number of a format string with a place for the subtype's caption, not of a finished text.
inline constexpr UINT32 TEXT_UNIDENTIFIED_FORMAT = 487;

// Default 3D model name and generic-caption game text of a subtype (empty /
// 0 for a subtype out of range).
const char* ItemSubtypeModelName(UINT32 uiSubtype);
UINT32 ItemSubtypeCaptionText(UINT32 uiSubtype);

// The database record of an instance or an item number; null when the
// number is outside the database.
const ItemDBRecord* ItemRecord(INT32 iItemNo);
const ItemDBRecord* ItemRecord(const PCItem* pItem);

// A game text by number, "" when the table has no such text.
const char16_t* ItemGameText(UINT32 uiText);

void PCItemInit();
// Frees the cached unidentified names, so let go of pointers from ItemUnidentifiedName before
// calling it.
void PCItemShutdown();
// Returns a shared buffer that the next call overwrites; copy the text to keep it. fWithCount adds
// the number for counts of 2 and up, as in "Arrows (20)".
const char16_t* ItemDisplayName(const PCItem* pItem, bool fWithCount);
// The identified name (a copy that the next call overwrites) or the cached
// unidentified name.
const char16_t* ItemNameRecord(const PCItem* pItem);
// Takes a subtype, not an item number. Both are plain integers, so the compiler won't notice a
// mix-up.
const char16_t* ItemUnidentifiedName(UINT32 uiSubtype);
INT32 ItemStackValue(const PCItem* pItem);
UINT32 ItemUnitWeight(const PCItem* pItem);
UINT32 ItemStackWeight(const PCItem* pItem);
UINT8 ItemType(const PCItem* pItem);
UINT16 ItemSubtype(const PCItem* pItem);
bool ItemsSameType(const PCItem* pFirst, const PCItem* pSecond);
bool ItemsSameSubtype(const PCItem* pFirst, const PCItem* pSecond);
INT32 CursorItemNumber();
// Three flags in a row: full amount instead of a roll, identified, and curse known. The item's
// former contents are lost, so don't pass one that is still needed.
void InitNewItem(PCItem* pItem, UINT32 uiItemNo, bool fMaximum, bool fIdentified, bool fCurseKnown);
// The identified name of a record into a buffer of ITEM_NAME_LENGTH + 1.
void CopyItemName(const ItemDBRecord& record, char16_t* wzName);
// Largest value of a dice record.
INT32 DiceMaximum(const Dice& dice);

// ---- item places and moves -----------------------------------------------
inline constexpr UINT32 MAX_PARTY_ITEM_SLOTS = 500;
// Counts the real places, 0 to 2. SLOT_TYPE_NONE lies outside it, so check for that value before
// using a slot type as an index.
inline constexpr UINT32 SLOT_TYPE_COUNT = 3;
// Slot types and the PARTY_SEARCH modes number the same places differently: carried is 0 here but
// 1 there, and equipped is 1 here but 0 there. Never pass one for the other.
inline constexpr UINT8 SLOT_TYPE_CARRIED = 0;
inline constexpr UINT8 SLOT_TYPE_EQUIPPED = 1;
inline constexpr UINT8 SLOT_TYPE_PARTY = 2;
// The largest value of a byte, so it fits the UINT8 that LocatePCItem writes its slot type to.
inline constexpr UINT8 SLOT_TYPE_NONE = 255;

// Search modes of the party searches and counts.
inline constexpr UINT32 PARTY_SEARCH_EQUIPPED = 0;
inline constexpr UINT32 PARTY_SEARCH_CARRIED = 1;
// A mode of its own, not a bit mask: although 0, 1 and 2 look like flags, equipped is 0 and can't
// be combined with the others.
inline constexpr UINT32 PARTY_SEARCH_INVENTORY = 2;

inline constexpr const char* GOLD_SOUND_PATH = "Data\\Sound\\Misc\\ChaChing.wav";

// The party slot of a character record in the party block, -1 otherwise.
INT32 PartySlotOf(const PCRecord* pPC);
bool IsCursorRecord(const PCItem* pItem);
// The index of a record in the used part of the party inventory, -1 otherwise.
INT32 PartyInventoryIndex(const PCItem* pItem);
// Empties the item cursor and resets where its item came from.
void EmptyItemCursor();

// Takes the slot type and the index as INT32, so the narrower values LocatePCItem writes can be
// passed on without a cast.
PCItem* GetPCItemSlot(INT32 iSlot, INT32 bSlotType, INT32 sSlotIndex);
bool LocatePCItem(INT32 iSlot, const PCItem* pPCItem, UINT8* pubSlotType, INT16* psSlotIndex);
// The destination comes first and the source second, as in memcpy. Both have the same type, so a
// reversed call compiles.
void MovePCItem(PCItem* pToPCItem, PCItem* pFromPCItem, PCRecord* pPC, bool fUpdate);
// The character may be null for an item that belongs to nobody; InitNewItem calls it that way,
// with fUpdate off.
void ClearPCItem(PCItem* pPCItem, PCRecord* pPC, bool fUpdate);
void ClearAllPCItems(PCRecord* pPC);
void SwapPCItems(PCItem* pPCItem1, PCItem* pPCItem2, PCRecord* pPC, bool fUpdate);
bool PCItemInWornSlot(const PCRecord* pPC, const PCItem* pPCItem);
bool PCItemInCarriedSlot(const PCRecord* pPC, const PCItem* pPCItem);
void RemoveCarriedItem(PCRecord* pPC, INT32 iIndex);

bool AddItemToPartyInventory(PCItem* pPCItem, bool fAnnounce, bool fNoStack);
bool GiveItemToParty(PCItem* pPCItem, bool fAnnounce);
bool InsertPartyInventoryAt(PCItem* pPCItem, UINT32 uiIndex);
void RemovePartyInventoryAt(UINT32 uiIndex);
void CompactPartyInventoryAt(UINT32 uiIndex);
void SortPartyInventory();

// The flags here run equip, announce, no stacking, while GiveItemToPCOrParty takes party first,
// announce, equip. As all are bool, arguments carried over from one call to the other compile with
// a different meaning.
bool GiveItemToPC(PCRecord* pPC, PCItem* pPCItem, bool fTryEquip, bool fAnnounce, bool fNoStack);
bool GiveItemToPCOrParty(PCRecord* pPC, PCItem* pPCItem, bool fPartyFirst, bool fAnnounce,
                         bool fTryEquip);
bool PutCursorItemToPC(INT32 iSlot, bool fPartyFirst);
bool GiveItemRecordToPC(INT32 iSlot, PCItem* pPCItem, bool fPartyFirst);
void CreateCursorItem(UINT32 uiItemNo, bool fIdentified);
bool DropCursorItem();
void ReleaseAllItemsToParty(PCRecord* pPC);

// The item is handed back through ppFound as a pointer to the instance, not a copy, so changes
// through it reach the original.
bool PCFindItem(PCRecord* pPC, INT32 iItemNo, PCItem** ppFound, bool fIncludeCarried,
                const PCItem* pStart);
// uiMode takes a PARTY_SEARCH value, where the single-character search has a bool. Passing true
// would select mode 1, PARTY_SEARCH_CARRIED.
bool PartyFindItem(INT32 iItemNo, PCItem** ppFound, PCRecord** ppOwner, UINT32 uiMode,
                   const PCItem* pStart);
UINT32 PCCountItem(PCRecord* pPC, INT32 iItemNo, PCItem** ppFirst, bool fIncludeCarried);
UINT32 PartyCountItem(INT32 iItemNo, PCItem** ppFirst, PCRecord** ppFirstOwner, UINT32 uiMode);
bool AllPartyHaveItem(INT32 iItemNo, bool fIncludeCarried);
bool PCFindItemBySubtype(PCRecord* pPC, UINT32 uiSubtype, PCItem** ppFound, bool fIncludeCarried);
bool PartyFindItemBySubtype(UINT32 uiSubtype, PCItem** ppFound, PCRecord** ppOwner, UINT32 uiMode);
bool PartyRemoveItemByNumber(INT32 iItemNo, bool fRemoveAll);

void AddPartyGold(UINT32 uiAmount, bool fAnnounce);
void RemovePartyGold(UINT32 uiAmount);

void RecheckPartyItemsAfterLoad();

// ---- equipment rules -------------------------------------------------------
// Equipment slots.
inline constexpr INT32 SLOT_PRIMARY_1 = 6;
// The hands form two pairs, 6 with 7 and 8 with 9. Within each pair the primary slot is even and
// the second is one higher.
inline constexpr INT32 SLOT_SECOND_1 = 7;
inline constexpr INT32 SLOT_PRIMARY_2 = 8;
inline constexpr INT32 SLOT_SECOND_2 = 9;
inline constexpr UINT32 PROFESSION_GADGETEER = 8;
inline constexpr UINT32 SKILL_DUAL_WIELD = 18;
// The model name table has "UNDEFINED" for this subtype, yet it has a caption number of its own,
// 1239.
inline constexpr UINT16 GADGET_SUBTYPE = 131;
inline constexpr INT32 GADGET_FIRST_ITEM = 599;
// With both ends counted, 599 to 610 covers twelve item numbers. They are positions in the
// database, so reordering its entries would break the range.
inline constexpr INT32 GADGET_LAST_ITEM = 610;
inline constexpr INT32 GRIP_ITEM = 596; // grip floors hold a party that wears it
// Equal to SKILL_DUAL_WIELD by value but part of another numbering, so the two can't stand in for
// each other.
inline constexpr UINT32 CONDITION_CURSE_FREE = 18;

INT32 ItemDefaultSlot(INT32 iItemNo);
INT32 ChooseEquipSlot(PCRecord* pPC, INT32 iItemNo);
INT32 ItemSlotGroup(INT32 iItemNo);
INT32 OtherHandSlot(INT32 iSlot);
// The four flags follow the slot constants out of numeric order: first the second hands, 7 and 9,
// then the primary ones, 6 and 8.
UINT32 ItemAllowedSlots(INT32 iItemNo, bool fSlot7Free, bool fSlot9Free, bool fSlot6AllowsSecond,
                        bool fSlot8AllowsSecond);
bool ItemFitsSlot(const PCRecord* pPC, INT32 iItemNo, INT32 iSlot, bool fIgnoreOccupants);
bool CursorItemFitsOtherHand(INT32 iChar, UINT32 uiSlot);
bool ItemsCompatibleInHands(INT32 iItemA, INT32 iItemB);
bool CompatiblePartnerItems(INT32 iRangedItem, INT32 iOtherItem);
bool ItemIsTypeGroupA(INT32 iItemNo);
bool ItemIsReloadable(INT32 iItemNo);
void SetHandType(PCRecord* pPC, UINT32 uiSlot);
bool PCCanUseItem(const PCRecord* pPC, INT32 iItemNo);
bool PartyCanUseItem(INT32 iItemNo);
bool PCItemIsUsableEquipped(const PCRecord* pPC, const PCItem* pPCItem);
UINT32 PCCountUsableItems(const PCRecord* pPC);
bool PCHandsEmpty(const PCRecord* pPC);
bool PCFindSpellItem(const PCRecord* pPC);
void UnequipUnusableItems(PCRecord* pPC);
void RevealEquippedCurse(PCRecord* pPC, INT32 iSlot);
bool ItemKnownCursed(const PCItem* pPCItem);
bool EquippedItemRemovable(const PCRecord* pPC, INT32 iSlot);
bool SwapWeaponSets(INT32 iSlot, bool fAnnounce, bool fUpdate);
void SwapCharWeaponSetsCommand(INT32 iSlot, bool fAnnounce);
void SwapPartyWeaponSets();
// Sets the hand records up again from the items in the hands (hand types,
// attacks); true when a hand can attack.
bool SetupCharAttackHands(INT32 iSlot);
// The player's ready-hands commands: refused in combat while the round takes
// no changes or the member is swinging (with messages for one member).
void ReadyCharacterHands(INT32 iSlot, bool fMessages);
void ReadyPartyHands();
void PCItemSlotChanged(PCItem* pPCItem, PCRecord* pPC, bool fUpdate);
void UpgradeGadgetItem(PCRecord* pPC);
// The party-wide flag recomputed when a slot 11 changes.
// Whether a party member wears the grip item: the party collision's switch,
// refreshed when an equipment slot 11 changes and when the grip level binds.
extern UINT8 gfPartyHasGripItem;

// ---- using, stacking, merging and identifying ---------------------------
bool StackItemsIfPossible(PCItem* pIntoPCItem, PCItem* pFromPCItem, bool* pfPartial);
void RepairStackOverflow(PCItem* pPCItem);
void NormalizeItemAmounts(PCItem* pPCItem);
bool PCTryIdentifyItem(PCRecord* pPC, PCItem* pPCItem);
bool PartyTryIdentifyItem(PCItem* pPCItem);
void ItemAcquiredFacts(const PCItem* pPCItem);
void ItemAcquiredReaction(PCItem* pPCItem, bool fRandomMember, PCRecord* pPC);
bool ItemNeedsIdentifying(const PCItem* pPCItem);
void ConsumeCharge(PCRecord* pPC, PCItem* pPCItem, bool fRemoveWhenEmpty);
void RechargeItem(PCItem* pPCItem, UINT32 uiAmount);
// The subtype comes back through the pointer in the same 16 bits as usSubtype, so read it after a
// true result.
bool AmmoPartnerSubtype(INT32 iItemNo, UINT16* pusSubtype);
void ReloadFromItem(PCRecord* pPC, PCItem* pPCItem, PCItem* pSource);
void AutoReload(PCRecord* pPC, PCItem* pPCItem);
void ReloadLauncherAmmo(PCRecord* pPC, PCItem* pLauncher, INT32 iAmmoItemNo, INT32 iAmmoSlot);
void SplitThrownStack(PCRecord* pPC, INT32 iSlot);
bool MergeCursorItemInto(PCRecord* pPC, PCItem* pIntoPCItem);
bool ItemHasLastingEffect(INT32 iItemNo);
bool ItemIsTypeGroupB(const ItemDBRecord* pRecord);
bool ItemIsNonCombatUse(const PCItem* pPCItem);
UINT8 GetItemSpell(const PCItem* pPCItem);
INT32 ItemUseSkill(const ItemDBRecord* pRecord);
// Takes the item and a bonus percentage, while CursePowerNeeded takes just a party slot.
UINT32 IdentifyPowerNeeded(const PCItem* pPCItem, UINT32 uiBonusPercent);
bool IdentifyBySpell(PCItem* pPCItem, UINT32 uiPower, UINT32 uiBonusPercent);
UINT32 RemoveCurseBySpell(INT32 iSlot, UINT32 uiPower, UINT32 uiBonusPercent);
UINT32 CursePowerNeeded(INT32 iSlot);
INT32 ItemSkillChance(const PCRecord* pPC, INT32 iSkill, UINT32 uiSkillValue, UINT32 uiSpell,
                      UINT32 uiPower);
INT32 UseItemSpell(PCRecord* pPC, PCItem* pPCItem, UINT32 uiPower);
INT32 UseItem(PCRecord* pPC, PCItem* pPCItem, INT32* piStaminaCost);
void CharSetItemAction(INT32 iSlot, PCItem* pPCItem, const UINT8* pTarget);
void CharQueueItemUse(PCRecord* pPC, PCItem* pPCItem);
INT32 ItemSpellRange(const PCItem* pPCItem);
bool CanUseItemNow(INT32 iSlot, const PCItem* pPCItem);
// Takes the arguments of CanUseItemNow plus a function that receives a message text. The text is
// passed as a pointer, so a receiver that keeps it should make a copy.
bool RefuseItemUseNow(INT32 iSlot, const PCItem* pPCItem, void (*pfnMessage)(const char16_t*));
