// The built-in rows and file entries of the 2D image table.

#include "ui/VideoObjectTableData.h"

#include <cstdio>
#include <initializer_list>

#include "sr/srAssert.h"

namespace
{
constexpr UINT32 OBJECT = IMAGE_KIND_OBJECT;
constexpr UINT32 SURFACE = IMAGE_KIND_SURFACE;

constexpr UINT32 RECRUIT_PORTRAITS = 14;
constexpr UINT32 LEVEL_LOAD_PLACES = 33;

const char* const PORTRAIT_RACES[] = {"hum", "elf", "dwa", "gno", "hob", "fai",
                                      "liz", "wyr", "mir", "lup", "gla"};
const char PORTRAIT_SEXES[] = {'m', 'f'};
const char PORTRAIT_VARIANTS[] = {'d', 'e', 'f'};

const char* const DEATH_SUFFIXES[] = {"",       "_wyrm", "_mirr", "_liz", "_glaven", "_raw",
                                      "_kzeth", "_tryn", "_ump",  "_rap", "_and"};

// Fills the table in row order; every row either opens its own file entry
// or reuses the last one with another first frame.
class TableBuilder
{
  public:
    TableBuilder(ImageFileEntry* pFiles, ImageRow* pRows) : m_pFiles(pFiles), m_pRows(pRows) {}

    UINT32 Files() const { return m_uiFile; }
    UINT32 Rows() const { return m_uiRow; }

    // A file entry "Data\<dir>\<name>" (".dvg" unless the name has an
    // extension); returns its index.
    UINT32 File(const char* zDir, const char* zName, UINT32 uiKind)
    {
        ImageFileEntry& entry = m_pFiles[m_uiFile];
        bool fExtension = false;
        for (const char* p = zName; *p; ++p)
            fExtension = *p == '.' ? true : (*p == '\\' ? false : fExtension);
        int iLength = std::snprintf(entry.zPath, sizeof(entry.zPath), "Data\\%s\\%s%s", zDir, zName,
                                    fExtension ? "" : ".dvg");
        SR_ASSERT(iLength > 0 && static_cast<size_t>(iLength) < sizeof(entry.zPath));
        entry.uiKind = uiKind;
        entry.fLoaded = 0;
        entry.uiHandle = 0;
        return m_uiFile++;
    }

    void Row(UINT32 uiFirstFile, UINT16 usFirstFrame)
    {
        m_pRows[m_uiRow++] = ImageRow{uiFirstFile, usFirstFrame, 0};
    }

    // One row over one new file.
    void Single(const char* zDir, const char* zName, UINT32 uiKind = OBJECT)
    {
        Row(m_uiFile, 0);
        File(zDir, zName, uiKind);
    }

    void Singles(const char* zDir, std::initializer_list<const char*> names, UINT32 uiKind = OBJECT)
    {
        for (const char* zName : names)
            Single(zDir, zName, uiKind);
    }

    // One file whose frames each get a row, from first frames 0..count-1.
    void Frames(const char* zDir, const char* zName, UINT16 usCount)
    {
        UINT32 uiFile = File(zDir, zName, OBJECT);
        for (UINT16 f = 0; f < usCount; ++f)
            Row(uiFile, f);
    }

    // One file with rows at the given first frames.
    void FramesAt(const char* zDir, const char* zName, std::initializer_list<UINT16> frames)
    {
        UINT32 uiFile = File(zDir, zName, OBJECT);
        for (UINT16 f : frames)
            Row(uiFile, f);
    }

  private:
    ImageFileEntry* m_pFiles;
    ImageRow* m_pRows;
    UINT32 m_uiFile = 0;
    UINT32 m_uiRow = 0;
};

// Part n of a portrait row is portrait n in that size.
void AddPortraits(TableBuilder& table, const char* zDir, char cSize, UINT32 uiKind)
{
    table.Row(table.Files(), 0);
    char zName[IMAGE_PATH_SIZE];
    for (const char* zRace : PORTRAIT_RACES)
        for (char cSex : PORTRAIT_SEXES)
            for (char cVariant : PORTRAIT_VARIANTS)
            {
                std::snprintf(zName, sizeof(zName), "%c%s%c%c", cSize, zRace, cSex, cVariant);
                table.File(zDir, zName, uiKind);
            }
    for (UINT32 i = 1; i <= RECRUIT_PORTRAITS; ++i)
    {
        std::snprintf(zName, sizeof(zName), "%cRecruit%02u", cSize, i);
        table.File(zDir, zName, uiKind);
    }
}

void AddDeathPortraits(TableBuilder& table, const char* zDir, const char* zSkull, UINT32 uiKind)
{
    char zName[IMAGE_PATH_SIZE];
    for (const char* zSuffix : DEATH_SUFFIXES)
    {
        std::snprintf(zName, sizeof(zName), "%s%s", zSkull, zSuffix);
        table.Single(zDir, zName, uiKind);
    }
}

void AddCursorsAndPortraits(TableBuilder& table)
{
    table.FramesAt("Cursors", "2D-Cursors",
                   {0, 1, 2, 7, 12, 13, 14, 18, 22, 23, 24, 29, 30, 31, 35, 36, 37});
    AddPortraits(table, "Portraits\\Large", 'L', SURFACE);
    AddPortraits(table, "Portraits\\Medium", 'M', OBJECT);
    AddPortraits(table, "Portraits\\Small", 'S', SURFACE);
    AddDeathPortraits(table, "Portraits\\Small", "SSkull", SURFACE);
    AddDeathPortraits(table, "Portraits\\Medium", "MSkull", OBJECT);
}

void AddMainInterface(TableBuilder& table)
{
    const char* const MAIN = "Main Interface";
    table.Singles(MAIN, {"roof", "bottom", "bottomB", "leftcorner", "rightcorner", "leftplug",
                         "rightplug", "pback", "CharHighlight", "CharSelect", "dragons"});
    for (const char* zButton : {"option2", "party2", "search2", "camp2"})
        for (const char* zState : {"N", "H", "G"})
        {
            char zName[IMAGE_PATH_SIZE];
            std::snprintf(zName, sizeof(zName), "%s%s", zButton, zState);
            table.Single(MAIN, zName);
        }
    table.Singles(MAIN, {"layout",           "Inside",          "Outside",
                         "Outside2",         "lefttop",         "leftside1",
                         "leftside2",        "leftside3",       "leftside4",
                         "righttop",         "rightside1",      "rightside2",
                         "rightside3",       "rightside4",      "HealthBar",
                         "StaminaBar",       "MagicBar",        "HealthBarWide",
                         "StaminaBarWide",   "MagicBarWide",    "GoldBar",
                         "TextUpArrowOff",   "TextUpArrowOn",   "TextUpArrowHigh",
                         "TextDownArrowOff", "TextDownArrowOn", "TextDownArrowHigh",
                         "SliderBar",        "SliderNut",       "EdgeHighlight",
                         "EdgeSelect",       "CornerSelect",    "condition_highlight",
                         "NameSelect",       "WeaponSelect",    "StatsSelect",
                         "StatsSelectWide",  "HandLeft",        "HandRight",
                         "FHandLeft",        "FHandRight",      "PawLeft",
                         "PawRight",         "ClawLeft",        "ClawRight",
                         "RHandLeft",        "RHandRight",      "popup_edge",
                         "popup_divider",    "PopupHighlight",  "Weapon2Select",
                         "LeftWingTip",      "RightWingTip",    "LeftStrip",
                         "RightStrip",       "BottomStrip",     "Compass",
                         "ViewCone"});
    table.Single("Flics", "FormationSymbol");
    table.Singles(MAIN, {"FormationJewels",
                         "FormationJewelsH",
                         "main_bottom_bar",
                         "main_submenu_bar",
                         "main_column_info_normal",
                         "main_columns_hit",
                         "main_columns_normal",
                         "small_formation_back",
                         "main_radar_back",
                         "main_roof",
                         "main_scroll",
                         "main_textbox_back",
                         "main_textbox_tabs",
                         "icons_submenu",
                         "icons_portrait",
                         "icons_portrait_shield",
                         "icons_portrait_jewels",
                         "progressbar",
                         "confirmation_buttons",
                         "undo_button",
                         "damage_splat_anim",
                         "damage_splat_anim2",
                         "death_splat_anim",
                         "partymovement_back",
                         "partymovement_buttons",
                         "partymovement_man",
                         "partymovement_bars",
                         "item_bottompanel",
                         "item_inventorypool"});
    table.Singles("Party Formation",
                  {"small_formation_cage", "small_form_cage_high", "small_formation_cone",
                   "small_formation_symbol", "small_formation_jewels", "large_formation_panel",
                   "large_formation_symbol", "large_formation_jewels"});
    table.Singles("Radar Compass", {"compass_rim", "compass_rim_high", "formation_dot_large",
                                    "formation_dot_small", "formation_jewels"});
    table.Singles(MAIN, {"CombatPortraitPanel", "leveling_button", "cond_icon_rim_wide",
                         "paused_background"});
}

void AddSpellsAndIcons(TableBuilder& table)
{
    table.Single("Spells\\Bitmaps", "default_2D_anim");
    for (const char* zRealm : {"fire", "water", "air", "earth", "mental", "divine"})
        for (const char* zSign : {"_positive", "_negative"})
        {
            char zName[IMAGE_PATH_SIZE];
            std::snprintf(zName, sizeof(zName), "%s%s", zRealm, zSign);
            table.Single("Spells\\Bitmaps", zName);
        }
    table.Singles("Icons\\Conditions",
                  {"Drained", "Diseased", "Irritated", "Nauseated", "Slowed", "Afraid", "Poisoned",
                   "Silenced", "Hexed", "Infatuated", "Insane", "Blind", "Turncoat", "Webbed",
                   "Asleep", "Paralyzed", "Unconscious", "Dead", "Missing"});
    table.Singles("Icons\\Enchantments", {"Wyrmlin_Breath", "Guardian_Angel", "Razor_Cloak",
                                          "Eye4Eye", "Haste", "Super_Man", "Body_Stone"});
    table.Singles("Icons\\TravelingSpells",
                  {"armor_plate", "chameleon", "detect_secret", "enchanted_blade", "light",
                   "magic_screen", "missile_shield", "shadow_hound", "x_ray"});
    table.Singles("Icons\\PartySpells",
                  {"Armor_Melt", "Acid_Cloud", "Toxic_Cloud", "Fire_Storm", "Death_Cloud",
                   "Draining_Cloud", "Bless", "Element_Shield", "Soul_Shield", "Ring_Of_Fire"});
}

void AddFrontEnd(TableBuilder& table)
{
    table.Singles("Options", {"intro_bg", "intro_bg_menu"}, SURFACE);
    table.Singles("Options", {"intro_menu", "opt_menu"});
    table.Singles("Options", {"intro_bg_text", "intro_bg_credits"}, SURFACE);
    table.Singles("Options",
                  {"introtext_normal", "introtext_depressed", "introtext_highlight",
                   "introtext_unavailable", "options_base", "options_buttons", "options_computer",
                   "options_controls", "options_submenu", "options_pagingbase",
                   "options_navigation_arrows", "options_slider", "save_load_defaultscreen",
                   "save_load_back", "save_load_buttons", "save_load_gamelists"});
    table.Singles("Party Generation", {"back", "listboxes", "detailbox", "bottombuttons",
                                       "listbuttons", "scrollbuttons", "portraitborder",
                                       "portraithighlight", "options_back", "import_addon"});
    table.Singles("Char Generation",
                  {"CG_Profession", "CG_Personality", "CG_BottomButtons", "CG_Pieces", "CG_Skills",
                   "CG_Magic", "CG_Buttons", "CG_Icons_Profession", "CG_Icons_Race",
                   "CG_Icons_Gender", "CG_Icons_Base"});
}

void AddReview(TableBuilder& table)
{
    table.Singles("Review", {"CommonCorner",
                             "BottomButtonBar",
                             "ReviewPageButtons",
                             "ReviewItemButtons",
                             "dismiss_button",
                             "ReviewItemPage",
                             "ReviewItemHighlights",
                             "PortraitExit",
                             "SmallPortraitHighlight",
                             "ReviewGoldIcon",
                             "BoxesOnly",
                             "ItemUsableBackground",
                             "ItemUnidentifiedOverlay",
                             "AC_Ovals",
                             "Leveling_bar",
                             "InventorySwapButtons",
                             "InventoryFilterButtons",
                             "commod_button_bar",
                             "commod_buttons",
                             "commod_back",
                             "reviewscreen_popups",
                             "InvCursedHighlight"});
    for (const char* zRace : {"human", "elf", "dwarf", "gnome", "hobbit", "fairy", "lizard",
                              "wyrmlin", "mirrow", "lupar", "glaven"})
        for (const char* zSex : {"_m", "_f"})
        {
            char zName[IMAGE_PATH_SIZE];
            std::snprintf(zName, sizeof(zName), "statue_%s%s", zRace, zSex);
            table.Single("Review", zName);
        }
    table.Singles("Review",
                  {"statue_Quillet", "statue_Kzeth", "statue_Rudivi", "statue_Vorrak",
                   "statue_Android", "ReviewMagicPage", "ReviewSkillsPage", "ReviewStatsPage",
                   "ReviewSliderbar", "ReviewSkillsIcons", "ReviewFXFilters", "SecondaryOccupied",
                   "ButtonBackgroundOff", "ButtonBackgroundOn", "ButtonHighlight"});
}

void AddAutomapAndSpellCasting(TableBuilder& table)
{
    table.Single("Automap", "map_border");
    table.Frames("Automap", "map_cursors", 5);
    table.Frames("Automap", "map_exitbutton", 4);
    table.Frames("Automap", "map_layerbuttons", 8);
    table.Frames("Automap", "map_markerbuttons", 12);
    table.Frames("Automap", "map_movementbuttons", 20);
    table.Frames("Automap", "map_notebuttons", 8);
    table.Frames("Automap", "map_zoombuttons", 12);

    const char* const CASTING = "Spell Casting";
    table.Singles(CASTING, {"MagicBottomNew", "RealmHighlightNew", "PowerButtons", "fire_realm",
                            "water_realm", "air_realm", "earth_realm", "mental_realm",
                            "divine_realm", "MagicBottom", "ReviewSpellCast"});
    table.FramesAt(CASTING, "SmallPowerBalls", {0, 8});
    table.Single(CASTING, "SmallPowerRings");
    table.FramesAt(CASTING, "LargePowerBalls", {0, 8});
    table.Single(CASTING, "LargePowerRings");
    table.Frames(CASTING, "CastCancelButtons", 6);
    table.Frames(CASTING, "RealmHighlight", 2);
}

void AddPanelsAndLevelLoad(TableBuilder& table)
{
    table.Singles("NPC Interaction",
                  {"Npc_bottompanel", "Npc_buttons", "Npc_itemfilters", "Npc_gold"});
    table.Singles("Locks And Traps",
                  {"LockPickMockup", "lockpick_tumblers", "lockpick_bottompanel",
                   "lockpick_bashbutton", "traps_bottompanel", "traps_deviceicons",
                   "traps_devicehighlight", "traps_buttonglow", "inspecting_bar"});
    table.Single("Main Interface", "basic_fill_texture.pcx", SURFACE);
    table.Singles("Journal", {"journal_base", "journal_parchment", "journal_whitepal",
                              "journal_redpal", "Faction_ratings_button"});
    for (UINT32 i = 1; i <= LEVEL_LOAD_PLACES; ++i)
    {
        char zName[IMAGE_PATH_SIZE];
        std::snprintf(zName, sizeof(zName), "Place%02u", i);
        table.Single("Level Load", zName, SURFACE);
    }
    table.Singles("Level Load", {"levelload_gears", "levelload_textbar"});
    table.Singles("Level Load",
                  {"DeathScreen", "Camping Screen", "DarkLord", "Stellar ending", "BlowOut"},
                  SURFACE);
}

void AddPalettesAndRealms(TableBuilder& table)
{
    table.Row(table.Files(), 0);
    for (const char* zName :
         {"PaletteRed", "PaletteGreen", "PalettePurple", "PaletteBlue", "PaletteOrange",
          "PaletteYellow", "PalettePink", "PaletteBrown", "PaletteWhite", "PaletteRust",
          "PaletteBronze", "PaletteGray", "PaletteBeige", "PaletteOptGreen", "PaletteOptWhite"})
        table.File("Fonts", zName, OBJECT);
    table.Singles("Flics\\Realms", {"Fire", "Water", "Air", "Earth", "Mental", "Divine"});
}
} // namespace

BuiltInTableCounts BuildImageTable(ImageFileEntry* pFiles, ImageRow* pRows)
{
    TableBuilder table(pFiles, pRows);
    AddCursorsAndPortraits(table);
    AddMainInterface(table);
    AddSpellsAndIcons(table);
    AddFrontEnd(table);
    AddReview(table);
    AddAutomapAndSpellCasting(table);
    AddPanelsAndLevelLoad(table);
    AddPalettesAndRealms(table);
    return BuiltInTableCounts{table.Files(), table.Rows()};
}

const char* DefaultItemImageName(UINT32 uiSubtype)
{
    static const char* const NAMES[DEFAULT_ITEM_IMAGE_COUNT] = {"Dagger",
                                                                "LongSword",
                                                                "Bipennis",
                                                                "BattleAxe",
                                                                "Flail",
                                                                "Mace",
                                                                "Hammer",
                                                                "ShortStaff",
                                                                "Halberd",
                                                                "Spear",
                                                                "BoStaff",
                                                                "LongBow",
                                                                "Crossbow",
                                                                "Sling",
                                                                "GreatSword",
                                                                "Rapier",
                                                                "Katana",
                                                                "LongStaff",
                                                                "Wand",
                                                                "MagicStave",
                                                                "QuestionMark",
                                                                "Shuriken",
                                                                "Arrow",
                                                                "SlingShot",
                                                                "KiteShield",
                                                                "Basnet",
                                                                "PlateTorso",
                                                                "PlateLegs",
                                                                "GauntletSteel",
                                                                "Sollerets",
                                                                "Amulet",
                                                                "Ring",
                                                                "BluePotion",
                                                                "Scroll",
                                                                "PowderPouch",
                                                                "Key",
                                                                "Locket",
                                                                "GreatBow",
                                                                "RoundShield",
                                                                "WizardCone",
                                                                "LeatherHelm",
                                                                "Cuirass",
                                                                "LeatherHauberk",
                                                                "Greaves",
                                                                "LeatherPants",
                                                                "Gloves",
                                                                "Sandals",
                                                                "Buskins",
                                                                "Boots",
                                                                "Book",
                                                                "Ankh",
                                                                "Ninjato",
                                                                "WarHammer",
                                                                "Flamberge",
                                                                "Bullwhip",
                                                                "Sai",
                                                                "Nunchuka",
                                                                "Glaive",
                                                                "BlackSword",
                                                                "FireSword",
                                                                "RobeUpper",
                                                                "RobeLower",
                                                                "HalterTop",
                                                                "Skirt",
                                                                "SkullCap",
                                                                "FeatheredCap",
                                                                "Mitre",
                                                                "QuestionMark",
                                                                "Kabuto",
                                                                "Do-MaruUpper",
                                                                "Tosei-GusokuLower",
                                                                "Burgonet",
                                                                "FurLegs",
                                                                "Cloak",
                                                                "QuestionMark",
                                                                "QuestionMark",
                                                                "Garland",
                                                                "CatONineTails",
                                                                "SilverCross",
                                                                "QuestionMark",
                                                                "QuestionMark",
                                                                "Bracelet",
                                                                "Necklace",
                                                                "Quarrel",
                                                                "QuestionMark",
                                                                "Coif",
                                                                "Hauberk",
                                                                "ChainLower",
                                                                "MailMittens",
                                                                "ChainHosen",
                                                                "Lance",
                                                                "Armet",
                                                                "NinjaCowl",
                                                                "NinjaGarbUpper",
                                                                "NinjaGarbLower",
                                                                "TabiBoots",
                                                                "Heaume",
                                                                "BoxHelm",
                                                                "DiamondRing",
                                                                "Bag",
                                                                "RedPotion",
                                                                "GreenPotion",
                                                                "PurplePotion",
                                                                "YellowPotion",
                                                                "QuestionMark",
                                                                "D'IrevStaff",
                                                                "GauntletBronze",
                                                                "QuestionMark",
                                                                "LightSword",
                                                                "QuestionMark",
                                                                "QuestionMark",
                                                                "QuestionMark",
                                                                "Dart",
                                                                "PowderShot",
                                                                "Musket",
                                                                "QuestionMark",
                                                                "Stone",
                                                                "Stick",
                                                                "ShortSword",
                                                                "QuestionMark",
                                                                "Bagpipes",
                                                                "Lyre",
                                                                "Lute",
                                                                "Horn",
                                                                "QuestionMark",
                                                                "Bracelet2",
                                                                "Shuriken2",
                                                                "QuestionMark",
                                                                "Wand2",
                                                                "YellowPotion2",
                                                                "MediumShield",
                                                                "Omnigun_1",
                                                                "QuestionMark",
                                                                "QuestionMark",
                                                                "QuestionMark",
                                                                "QuestionMark",
                                                                "Saxaphone",
                                                                "Violin",
                                                                "Drum",
                                                                "Bullroar",
                                                                "QuestionMark",
                                                                "emptybottle",
                                                                "Stix",
                                                                "rocket",
                                                                "rocketlauncher"};
    return uiSubtype < DEFAULT_ITEM_IMAGE_COUNT ? NAMES[uiSubtype] : nullptr;
}
