// The demo content. Numbers follow the record layouts: item types and
// subtypes as the item rules use them (0 hand weapon, 3 launcher, 4
// ammunition, 5 shield, 6 helmet, 16 usable on a member, 19 charged item,
// 24 quest item), dice as {bonus, count, sides}.

#include "demo/DemoTables.h"

#include <iterator>

namespace
{
constexpr Dice NO_DICE = {0, 0, 0};
constexpr UINT8 NO_NPC = 250;
constexpr UINT8 DEMO_BOW_RANGE = 3;
constexpr INT8 DEMO_ARROW_MISSILE = 0;
// The healing items heal as the spell Mend Wounds (spell 1 is Fire Bolt),
// and the wand's sparks burn as Flame Dart.
constexpr UINT8 DEMO_MEND_WOUNDS = 6;
constexpr UINT8 DEMO_FLAME_DART = 4;
constexpr UINT16 MODE_SHOOT_BIT = 0x0100;
} // namespace

const std::vector<DemoItem>& DemoItems()
{
    // name, type, subtype, flags, use type, skill, damage, armour, spell,
    // power, multi kind, count dice, per slot, value, weight, impact sound,
    // attack modes
    // The bow is a missile launcher (skill 7) that needs its arrows.
    static const std::vector<DemoItem> items = []
    {
        std::vector<DemoItem> list = {
            {u"Dagger", 0, 0, 0x08, 0, 0, {0, 1, 4}, 0, 0, 0, 0, NO_DICE, 0, 10, 10, 1, 0x0003},
            {u"Long Sword", 0, 1, 0, 0, 0, {1, 1, 8}, 0, 0, 0, 0, NO_DICE, 0, 120, 40, 2, 0x0003},
            {u"Short Bow", 3, 11, 0x04, 0, 7, {1, 1, 6}, 0, 0, 0, 0, NO_DICE, 0, 80, 25, 3, 0x0001},
            {u"Arrows", 4, 22, 0, 0, 7, {0, 1, 6}, 0, 0, 0, 1, {19, 1, 1}, 99, 1, 1, -1},
            {u"Round Shield", 5, 38, 0, 0, -1, NO_DICE, 2, 0, 0, 0, NO_DICE, 0, 40, 60, -1},
            {u"Leather Helm", 6, 40, 0, 0, -1, NO_DICE, 1, 0, 0, 0, NO_DICE, 0, 25, 15, -1},
            {u"Healing Draught",
             16,
             100,
             0x01,
             1,
             -1,
             NO_DICE,
             0,
             DEMO_MEND_WOUNDS,
             1,
             1,
             {0, 1, 1},
             10,
             25,
             5,
             -1},
            {u"Wand of Sparks", 19, 18, 0, 2, -1, NO_DICE, 0, DEMO_FLAME_DART, 3, 3, {0, 1, 6}, 0, 150,
             5, -1},
            {u"Brass Key", 24, 35, 0x03, 0, -1, NO_DICE, 0, 0, 0, 0, NO_DICE, 0, 0, 1, -1},
        };
        // The numbers up to the travelling gear hold pebbles, an item with
        // no rule of its own.
        constexpr size_t FIRST_GEAR_ITEM = 335;
        const DemoItem pebble = {u"Pebble", 15, 35, 0,       0, -1, NO_DICE, 0,
                                 0,         0,  0,  NO_DICE, 0, 0,  1,       -1};
        list.resize(FIRST_GEAR_ITEM, pebble);
        // The travelling gear every new party starts with (items 335, 341,
        // 346 and 347) and its neighbours, which the starting equipment
        // tables of the professions hand out.
        const DemoItem gear[] = {
            {u"Torch", 15, 35, 0, 0, -1, NO_DICE, 0, 0, 0, 0, NO_DICE, 0, 2, 10, -1},
            {u"Flint and Steel", 15, 35, 0, 0, -1, NO_DICE, 0, 0, 0, 0, NO_DICE, 0, 3, 2, -1},
            {u"Coil of Rope", 15, 35, 0, 0, -1, NO_DICE, 0, 0, 0, 0, NO_DICE, 0, 5, 30, -1},
            {u"Hooded Lantern", 15, 35, 0, 0, -1, NO_DICE, 0, 0, 0, 0, NO_DICE, 0, 12, 20, -1},
            {u"Flask of Oil", 15, 35, 0, 0, -1, NO_DICE, 0, 0, 0, 0, NO_DICE, 0, 4, 10, -1},
            {u"Bandages", 15, 35, 0, 0, -1, NO_DICE, 0, 0, 0, 0, NO_DICE, 0, 2, 2, -1},
            {u"Bedroll", 15, 35, 0, 0, -1, NO_DICE, 0, 0, 0, 0, NO_DICE, 0, 6, 40, -1},
            {u"Waterskin", 15, 35, 0, 0, -1, NO_DICE, 0, 0, 0, 0, NO_DICE, 0, 3, 15, -1},
            {u"Map Case", 15, 35, 0, 0, -1, NO_DICE, 0, 0, 0, 0, NO_DICE, 0, 8, 5, -1},
            {u"Tallow Candles", 15, 35, 0, 0, -1, NO_DICE, 0, 0, 0, 0, NO_DICE, 0, 1, 3, -1},
            {u"Stick of Chalk", 15, 35, 0, 0, -1, NO_DICE, 0, 0, 0, 0, NO_DICE, 0, 1, 1, -1},
            {u"Trail Rations", 15, 35, 0, 0, -1, NO_DICE, 0, 0, 0, 0, NO_DICE, 0, 5, 20, -1},
            {u"Healing Herbs",
             16,
             100,
             0x01,
             1,
             -1,
             NO_DICE,
             0,
             DEMO_MEND_WOUNDS,
             1,
             1,
             {0, 1, 1},
             10,
             15,
             2,
             -1},
        };
        list.insert(list.end(), std::begin(gear), std::end(gear));
        // The bow shoots at long range; its arrows fly as missile row 0.
        // Both know only the shooting mode, which the arrow's penetration
        // is rolled in.
        for (DemoItem& item : list)
            if (item.name == u"Short Bow")
            {
                item.ubRange = DEMO_BOW_RANGE;
                item.usAttackModes = MODE_SHOOT_BIT;
            }
            else if (item.name == u"Arrows")
            {
                item.bMissileType = DEMO_ARROW_MISSILE;
                item.usAttackModes = MODE_SHOOT_BIT;
            }
        return list;
    }();
    return items;
}

const std::vector<DemoDropTable>& DemoDropTables()
{
    static const std::vector<DemoDropTable> tables = {
        {"Goblin Loot", 1, {0, 1, 2}, {{0, 30}, {3, 50}, {6, 20}}},
        {"Crypt Hoard", 2, {1, 1, 2}, {{1, 25}, {4, 25}, {7, 10}, {6, 40}}, 1},
        {"Trader Goods", 3, {2, 1, 3}, {{0, 40}, {3, 60}, {5, 30}, {6, 50}}},
    };
    return tables;
}

const std::vector<DemoMonster>& DemoMonsters()
{
    static const std::vector<DemoMonster> monsters = {
        {.name = u"Goblin",
         .plural = u"Goblins",
         .genericName = u"Small Humanoid",
         .genericPlural = u"Small Humanoids",
         .ubType = 1,
         .ubSex = 0,
         .ubNPCIndex = NO_NPC,
         .ubFlags = 0,
         .ubAttributes = {40, 45, 30, 50, 35},
         .NumberAppearing = {1, 1, 4},
         .HitPoints = {2, 2, 6},
         .Stamina = {10, 2, 6},
         .bNaturalAC = 2,
         .ubLevel = 1,
         .attacks = {{.ubBaseToHit = 50, .Damage = {0, 1, 6}, .usAttackModes = 0x0001}},
         .graphicsFile = "goblin",
         .Gold = {0, 1, 10},
         .usDropTable = 1,
         .uiFixedXP = 20,
         .iHostileRange = 0,
         .fDeleted = false},
        {.name = u"Giant Rat",
         .plural = u"Giant Rats",
         .genericName = u"Rodent",
         .genericPlural = u"Rodents",
         .ubType = 2,
         .ubSex = 0,
         .ubNPCIndex = NO_NPC,
         .ubFlags = 0x10, // auto-identified
         .ubAttributes = {20, 60, 20, 10, 25},
         .NumberAppearing = {2, 1, 3},
         .HitPoints = {0, 1, 4},
         .Stamina = {5, 1, 6},
         .bNaturalAC = 0,
         .ubLevel = 1,
         .attacks = {{.ubBaseToHit = 45, .Damage = {0, 1, 3}, .usAttackModes = 0x0002}},
         .graphicsFile = "rat",
         .Gold = NO_DICE,
         .usDropTable = 0,
         .uiFixedXP = 5,
         .iHostileRange = 0,
         .fDeleted = false},
        // The generic names carry a hidden "#" part that loading cuts off.
        {.name = u"Skeleton",
         .plural = u"Skeletons",
         .genericName = u"Undead#bones",
         .genericPlural = u"Undead#bones",
         .ubType = 3,
         .ubSex = 2,
         .ubNPCIndex = NO_NPC,
         .ubFlags = 0,
         .ubAttributes = {55, 35, 10, 5, 60},
         .NumberAppearing = {1, 1, 3},
         .HitPoints = {5, 3, 8},
         .Stamina = {30, 1, 1},
         .bNaturalAC = 4,
         .ubLevel = 3,
         .attacks = {{.ubBaseToHit = 60, .Damage = {1, 1, 8}, .usAttackModes = 0x0001},
                     {.ubBaseToHit = 40, .Damage = {0, 1, 4}, .usAttackModes = 0x0004}},
         .graphicsFile = "skeleton",
         .Gold = {5, 2, 10},
         .usDropTable = 2,
         .uiFixedXP = 60,
         .iHostileRange = 0,
         .fDeleted = false},
        // NPC 1 (Tobin) in the world: flagged "Is NPC" and auto-identified.
        {.name = u"Tobin",
         .plural = u"Tobins",
         .genericName = u"Old Man",
         .genericPlural = u"Old Men",
         .ubType = 4,
         .ubSex = 0,
         .ubNPCIndex = 1,
         .ubFlags = 0x11,
         .ubAttributes = {30, 30, 60, 55, 50},
         .NumberAppearing = {0, 1, 1},
         .HitPoints = {8, 2, 4},
         .Stamina = {20, 1, 1},
         .bNaturalAC = 0,
         .ubLevel = 2,
         .attacks = {},
         .graphicsFile = "villager",
         .Gold = NO_DICE,
         .usDropTable = 0,
         .uiFixedXP = 0,
         .iHostileRange = -1,
         .fDeleted = false},
        // A retired species: kept so that the numbers after it stay put.
        {.name = u"Mud Crawler",
         .plural = u"Mud Crawlers",
         .genericName = u"Crawler",
         .genericPlural = u"Crawlers",
         .ubType = 2,
         .ubSex = 0,
         .ubNPCIndex = NO_NPC,
         .ubFlags = 0,
         .ubAttributes = {10, 10, 10, 10, 10},
         .NumberAppearing = {1, 1, 2},
         .HitPoints = {0, 1, 4},
         .Stamina = {5, 1, 1},
         .bNaturalAC = 0,
         .ubLevel = 1,
         .attacks = {},
         .graphicsFile = "crawler",
         .Gold = NO_DICE,
         .usDropTable = 0,
         .uiFixedXP = 1,
         .iHostileRange = 0,
         .fDeleted = true},
        // NPC 3 (Ysolde the Warden) in the garden.
        {.name = u"Warden",
         .plural = u"Wardens",
         .genericName = u"Woman in Grey",
         .genericPlural = u"Women in Grey",
         .ubType = 4,
         .ubSex = 1,
         .ubNPCIndex = 3,
         .ubFlags = 0x11,
         .ubAttributes = {40, 40, 70, 60, 60},
         .NumberAppearing = {0, 1, 1},
         .HitPoints = {20, 2, 6},
         .Stamina = {30, 1, 1},
         .bNaturalAC = 2,
         .ubLevel = 5,
         .attacks = {},
         .graphicsFile = "warden",
         .Gold = NO_DICE,
         .usDropTable = 0,
         .uiFixedXP = 0,
         .iHostileRange = -1,
         .fDeleted = false},
    };
    return monsters;
}

const std::vector<DemoNPC>& DemoNPCs()
{
    static const std::vector<DemoNPC> npcs = {
        {.name = u"Mira",
         .firstName = u"Mira",
         .fullName = u"Mira the Trader",
         .scriptName = "NP_Mira",
         .ubAttitude = 60,
         .ubFaction = 1,
         .fMerchant = true,
         .fRecruitable = false,
         .iItemTable = 3, // "Trader Goods"
         .iGold = 250,
         .iProfession = 0,
         .iRace = 0,
         .iLevel = 3,
         .bGender = 1,
         .stock = {{.iItem = 6, .ubCount = 5, .fAlwaysInStock = true},
                   {.iItem = 3, .ubCount = 40, .fAlwaysInStock = true},
                   {.iItem = 0, .ubCount = 1, .fAlwaysInStock = false},
                   {.iItem = 5, .ubCount = 1, .fAlwaysInStock = false}}},
        {.name = u"Tobin",
         .firstName = u"Tobin",
         .fullName = u"Old Tobin",
         .scriptName = "NP_Tobin",
         .ubAttitude = 50,
         .ubFaction = 0,
         .fMerchant = true,
         .fRecruitable = false,
         .iItemTable = 0,
         .iGold = 12,
         .iProfession = 0,
         .iRace = 0,
         .iLevel = 1,
         .bGender = 0,
         // Tobin sells a little of what the road needs: healing draughts
         // and a dagger.
         .stock = {{.iItem = 6, .ubCount = 3, .fAlwaysInStock = true},
                   {.iItem = 0, .ubCount = 1, .fAlwaysInStock = true}}},
        {.name = u"Aldric",
         .firstName = u"Aldric",
         .fullName = u"Sir Aldric of Venn",
         .scriptName = "NP_Aldric",
         .ubAttitude = 40,
         .ubFaction = 2,
         .fMerchant = false,
         .fRecruitable = true,
         .iItemTable = 0,
         .iGold = 80,
         .iProfession = 1,
         .iRace = 0,
         .iLevel = 4,
         .bGender = 0,
         .stock = {}},
        // The warden of the garden's shrine: talking with her ends the game.
        {.name = u"Warden",
         .firstName = u"Ysolde",
         .fullName = u"Ysolde the Warden",
         .scriptName = "NP_Warden",
         .ubAttitude = 50,
         .ubFaction = 0,
         .fMerchant = false,
         .fRecruitable = false,
         .iItemTable = 0,
         .iGold = 0,
         .iProfession = 0,
         .iRace = 0,
         .iLevel = 5,
         .bGender = 1,
         .stock = {}},
    };
    return npcs;
}

const std::vector<DemoFact>& DemoFacts()
{
    static const std::vector<DemoFact> facts = {
        {"", false, 0, u"", u""},
        {"MetMira", true, 1, u"I have met Mira, a trader of the crossroads.", u""},
        {"TobinAskedForHelp", true, 1, u"Old Tobin asked us to clear the crypt of skeletons.",
         u"Old Tobin seems troubled."},
        {"FoundBrassKey", true, 2, u"We found a brass key in the crypt.", u""},
        {"CryptCleared", true, 1, u"The crypt is quiet again.", u"Skeletons still walk the crypt."},
        {"AldricJoined", false, 0, u"", u""},
    };
    return facts;
}
