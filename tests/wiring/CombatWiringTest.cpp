// The composition root registers combat: the lower subsystems reach its
// source records and faction tables through the interface, a new game resets
// the factions, and a saved game carries them as its "FATA" chunk.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "combat/Combat.h"
#include "combat/CombatActions.h"
#include "combat/Factions.h"
#include "combat/SourceTarget.h"
#include "fixtures/Fixtures.h"
#include "fixtures/NotBuiltFixtures.h"
#include "fixtures/ServiceFakes.h"
#include "game/Configuration.h"
#include "game/GameplayInit.h"
#include "npc/StoryEvents.h"
#include "game/ItemManager.h"
#include "game/LoadSaveGame.h"
#include "game/MonsterManager.h"
#include "game/NPCManager.h"
#include "platform/FileManager.h"
#include "services/CombatServices.h"
#include "services/ServiceRegistry.h"
#include "wiring/Wiring.h"

namespace
{
// Checks combat as the wired program sees it: WireSubsystems registers the combat interface and
// fills the hooks, the tests then work through them, and UnwireSubsystems empties the hooks again.
// The state underneath is global (gStatus, gXStatus, gConfig, the faction tables and the order
// records), so the tests reset what they touch or put it back. The save tests write a real file
// into a temporary directory, change the running state, load the file and compare. The service
// fakes live in an inner block, which ends them before the subsystems are unwired.
constexpr INT32 RUDIVI = 4;
constexpr INT32 GLAVEN = 6;

TEST(CombatWiring, TheRulesReachSourcesAndFactionsThroughTheInterface)
{
    // Registration has to come first: the reference taken below is only fetched once the registry
    // is known to hold a combat service.
    WireSubsystems();
    ASSERT_TRUE(IsCombatServicesRegistered());
    CombatServices& combat = GetCombatServices();

    UINT8 image[SOURCE_IMAGE_SIZE];
    Source source;
    SetSourceCharacter(5, &source);
    // Overwriting the type after SetSourceCharacter leaves a record that still carries character 5
    // but is typed as a point. The two SourceIsCharacter calls below differ only in their flag,
    // and it alone turns the answer from no to yes.
    source.iType = SOURCE_TYPE_3D_POINT;
    source.fReflection = 1;
    // The interface takes the stored byte image and not the Source struct, so the record has to be
    // written out before it can be asked about.
    StoreSource(source, image);
    EXPECT_FALSE(combat.SourceIsCharacter(image, false));
    EXPECT_TRUE(combat.SourceIsCharacter(image, true));
    EXPECT_TRUE(combat.SourceIsIndirect(image));
    EXPECT_EQ(combat.SourceCharacter(image), 5);

    UINT8 target[TARGET_IMAGE_SIZE];
    // The buffer starts as junk, so InitTarget has to write the fields itself: a byte left at 0x5A
    // in a loaded field would make the result differ from a default Target.
    std::fill(std::begin(target), std::end(target), UINT8(0x5A));
    combat.InitTarget(target);
    Target loaded;
    ASSERT_TRUE(LoadTarget(target, &loaded, "test"));
    EXPECT_EQ(loaded, Target{});

    {
        fixtures::ServiceFakes fakes(true);
        InitFactionTables();
        // The default standing is 80, as the check after the reset shows, so 80 - 50 gives 30,
        // which falls in the hostile band.
        combat.AdjustFaction(1, 1, RUDIVI, -50);
        EXPECT_EQ(GetFactionStanding(RUDIVI), 30);
        EXPECT_EQ(combat.GetFactionAttitude(RUDIVI), FACTION_BAND_HOSTILE);
        combat.SetFactionFlag(16, 1);
        EXPECT_TRUE(combat.FactionFlag(16));
        // The new game's tables: the factions return to their defaults and
        // the story queue of the conversation code is emptied.
        QueueScriptCommand(STORY_GAME_TEXT, 1);
        ASSERT_FALSE(StoryQueueEmpty());
        // The game reaches this reset only through a hook pointer, so the pointer is checked
        // before the call. After unwiring it must be null again.
        ASSERT_NE(GetGameplayInitHooks().InitNewGameTables, nullptr);
        GetGameplayInitHooks().InitNewGameTables();
        EXPECT_EQ(GetFactionStanding(RUDIVI), 80);
        EXPECT_FALSE(combat.FactionFlag(16));
        EXPECT_TRUE(StoryQueueEmpty());
    }
    UnwireSubsystems();
    EXPECT_EQ(GetGameplayInitHooks().InitNewGameTables, nullptr);
}

TEST(CombatWiring, ASavedGameCarriesTheFactionTables)
{
    fixtures::TempDir dir;
    SetGameDirectory(dir.Path().c_str());
    WireSubsystems();
    {
        fixtures::ServiceFakes fakes(true);
        SetInterfaceServices(&fakes.interface);
        ASSERT_TRUE(VerifyDataSubdirs());
        ASSERT_TRUE(AllocateStatusChars(&gStatus));
        ASSERT_TRUE(InitMonsterLists());
        ASSERT_TRUE(InitItemLists());
        gStatus.iCurrentLevel = -1;
        // The clock value serves as a marker: a faction change is stamped with the current game
        // seconds, so 4321 must come back as GLAVEN's change time after the load.
        gStatus.uiGameSeconds = 4321;
        InitFactionTables();
        AdjustFaction(FACTION_ADJUST_KILL, 1, GLAVEN, -1); // at 80: turns hostile
        // 80 + 40 would be 120, which is beyond the upper limit for an adjusted standing.
        AdjustFaction(1, 1, RUDIVI, 40);                   // held at 99
        ASSERT_TRUE(SaveGame("Factions"));
        const std::vector<UINT8> bytes = dir.ReadFile("Saves/Factions.KGM");
        const std::string text(bytes.begin(), bytes.end());
        // The file is searched as text only to find the tag. The offset found is that of the chunk
        // header, and the tables begin CHUNK_HEADER_SIZE bytes later.
        const size_t at = text.find("FATA");
        ASSERT_NE(at, std::string::npos);

        // A copy whose tables hold a relation byte of 2 is refused before
        // anything of the running game changes.
        std::vector<UINT8> broken = bytes;
        // Skips the header and then three bytes, so the fourth byte of the chunk's data is the one
        // replaced.
        broken[at + CHUNK_HEADER_SIZE + 3] = 2;
        dir.WriteFile("Saves/Broken.KGM", broken);

        InitFactionTables();
        // 80 - 70 gives 10, which is neither the default 80 nor the saved 99. Reading 10 after the
        // refused load therefore shows that the tables were neither reset nor partly loaded.
        AdjustFaction(1, 1, RUDIVI, -70);
        EXPECT_FALSE(LoadGame("Broken"));
        EXPECT_EQ(GetFactionStanding(RUDIVI), 10);

        ASSERT_TRUE(LoadGame("Factions"));
        // The kill was passed with an amount of -1, yet the standing is 25 and not 79: a kill at
        // 80 drops the faction straight into hostility and is counted in iKills.
        EXPECT_EQ(GetFactionStanding(GLAVEN), 25);
        EXPECT_EQ(FactionStandingOf(GLAVEN).iKills, 1);
        EXPECT_EQ(GetFactionChangeTime(GLAVEN), 4321);
        EXPECT_EQ(GetFactionStanding(RUDIVI), 99);
        // The party's own side stands at 100, one above the 99 at which RUDIVI's raise was held.
        EXPECT_EQ(GetFactionStanding(FACTION_PARTY_SIDE), 100);
        EXPECT_EQ(FactionRelation(RUDIVI, 5), FACTION_RELATION_HOSTILE);

        ReleaseMonsterLists();
        ReleaseItemLists();
        DestroyNPCTable();
        FreeStatusChars(&gStatus);
    }
    UnwireSubsystems();
    SetGameDirectory(nullptr);
}

// The game's own chances (an NPC's theft) scale for difficulty through
// combat, and the stamina cost of a swing reads the swing's mode.
TEST(CombatWiring, TheGameAsksCombatForDifficultyAndTheSwingUnderWay)
{
    WireSubsystems();
    CombatServices& combat = GetCombatServices();
    // The difficulty is a global setting, so it is kept here and put back after the loop for the
    // tests that follow.
    const UINT32 uiSaved = gConfig.uiDifficulty;
    // Each pair is a difficulty and the expected result for a base of 50: 20 more at 0, unchanged
    // at 1 and 20 less at 2.
    const std::pair<UINT32, INT32> cases[] = {{0, 70}, {1, 50}, {2, 30}};
    for (const auto& [uiDifficulty, iExpected] : cases)
    {
        gConfig.uiDifficulty = uiDifficulty;
        EXPECT_EQ(combat.DifficultyScale(1, 50), iExpected) << uiDifficulty;
    }
    gConfig.uiDifficulty = uiSaved;
    // Without a swing under way the mode and the slot are both reported as -1, so callers must
    // test for that before using either as an index.
    EXPECT_EQ(combat.CurrentSwingAttackMode(1), -1) << "out of combat";
    EXPECT_EQ(combat.CurrentSwingSlot(1), -1);
    EXPECT_FALSE(combat.CharAttackingNow(1));
    UnwireSubsystems();
}

// ---- orders ------------------------------------------------------------------------

// Orders given during a round survive a save and a load: the queued order
// with its target, the running one, the standing mode, the last spell and a
// queued item order, whose item is found again in its slot.
TEST(CombatWiring, ASavedGameKeepsThePartysOrders)
{
    fixtures::TempDir dir;
    SetGameDirectory(dir.Path().c_str());
    WireSubsystems();
    {
        fixtures::ServiceFakes fakes(true);
        SetInterfaceServices(&fakes.interface);
        ASSERT_TRUE(VerifyDataSubdirs());
        ASSERT_TRUE(AllocateStatusChars(&gStatus));
        ASSERT_TRUE(InitMonsterLists());
        ASSERT_TRUE(InitItemLists());
        gStatus.iCurrentLevel = -1;
        InitFactionTables();
        ResetAllCharOrders();
        for (INT32 iSlot : {2, 3})
        {
            gStatus.XChar[iSlot].fOccupied = 1;
            gStatus.Char[iSlot].uiHP = gStatus.Char[iSlot].uiHPMax = 10;
        }
        Target monster;
        monster.iType = TARGET_TYPE_MONSTER;
        monster.iMonsterID = 17;
        Target member;
        member.iType = TARGET_TYPE_CHAR;
        member.iChar = 3;
        // This is a reference to the live record, so the assignments below are what SaveGame
        // stores. The copies taken before saving are by value, because the reset overwrites the
        // records themselves.
        CharOrders& fighter = *CharOrderRecords(2);
        // The initialisers run in the order code, value, item (word and pointer), target. A value
        // of -1 is given where the order has none.
        fighter.current = CharOrder{ORDER_ATTACK, -1, {}, monster};
        fighter.queued = CharOrder{ORDER_SPELL, 42, {3, nullptr}, member};
        fighter.standing = CharOrder{CHAR_ACTION_DEFEND, -1, {}, {}};
        fighter.lastSpell = CharOrder{-1, 42, {3, nullptr}, member};
        fighter.iLastNonAttack = ORDER_SPELL;
        PCItem& potion = gStatus.Char[3].CarriedItem[5];
        potion.iItemNo = 12;
        potion.ubCount = 1;
        CharOrders& healer = *CharOrderRecords(3);
        // The order points into member 3's own inventory. A pointer means nothing in a file, so
        // the load has to find the slot again and the check below compares addresses, not
        // contents.
        healer.queued = CharOrder{ORDER_ITEM, -1, {0, &potion}, member};
        healer.standing = CharOrder{ORDER_ATTACK_SPECIAL, -1, {}, {}};
        healer.fStandingSpecial = 1;
        const CharOrders savedFighter = fighter;
        const CharOrders savedHealer = healer;
        ASSERT_TRUE(SaveGame("Orders"));

        // Clearing the orders first means that matching values after the load can only have come
        // from the file.
        ResetAllCharOrders();
        ASSERT_TRUE(LoadGame("Orders"));
        const CharOrders& loadedFighter = *CharOrderRecords(2);
        EXPECT_EQ(loadedFighter.current.iCode, ORDER_ATTACK);
        EXPECT_EQ(loadedFighter.current.target, monster);
        EXPECT_EQ(loadedFighter.queued.iCode, ORDER_SPELL);
        EXPECT_EQ(loadedFighter.queued.iValue, 42);
        EXPECT_EQ(loadedFighter.queued.item.iWord, 3);
        EXPECT_EQ(loadedFighter.queued.target, member);
        EXPECT_EQ(loadedFighter.standing.iCode, savedFighter.standing.iCode);
        EXPECT_EQ(loadedFighter.lastSpell.iValue, 42);
        EXPECT_EQ(loadedFighter.lastSpell.item.iWord, 3);
        EXPECT_EQ(loadedFighter.lastSpell.target, member);
        EXPECT_EQ(loadedFighter.iLastNonAttack, ORDER_SPELL);
        const CharOrders& loadedHealer = *CharOrderRecords(3);
        EXPECT_EQ(loadedHealer.queued.iCode, ORDER_ITEM);
        EXPECT_EQ(loadedHealer.queued.item.pItem, &gStatus.Char[3].CarriedItem[5]);
        EXPECT_EQ(loadedHealer.queued.target, savedHealer.queued.target);
        EXPECT_EQ(loadedHealer.standing.iCode, ORDER_ATTACK_SPECIAL);
        EXPECT_EQ(loadedHealer.fStandingSpecial, 1);

        // A stored order code the orders do not know comes back as none.
        gStatus.XChar[2].iAction = 77;
        // The queued code is rebuilt from the character record's iAction, so the unknown value 77
        // can be tried without writing another save.
        RestoreCharOrders();
        EXPECT_EQ(CharOrderRecords(2)->queued.iCode, ORDER_NONE);

        ResetAllCharOrders();
        ReleaseMonsterLists();
        ReleaseItemLists();
        DestroyNPCTable();
        FreeStatusChars(&gStatus);
    }
    UnwireSubsystems();
    SetGameDirectory(nullptr);
}

TEST(CombatWiring, PartyMovementAndItemOrdersReachTheOrdersThroughTheInterface)
{
    // Static arrays start zeroed, so member 1, filled in below, is the only occupied slot. gStatus
    // borrows them for this test and gets its own pointers back at the end.
    static PCRecord chars[MAX_CHARS];
    static XCharRecord xchars[MAX_CHARS];
    PCRecord* pSavedChar = gStatus.Char;
    XCharRecord* pSavedXChar = gStatus.XChar;
    gStatus.Char = chars;
    gStatus.XChar = xchars;
    xchars[1].fOccupied = 1;
    chars[1].uiHP = chars[1].uiHPMax = 10;
    WireSubsystems();
    CombatServices& combat = GetCombatServices();
    ResetAllCharOrders();

    // The party may walk while a member can act.
    EXPECT_TRUE(combat.AnyCharActionPending());
    // Member 1 is the only one present, so taking the hit points to 0 leaves nobody able to act.
    chars[1].uiHP = 0;
    EXPECT_FALSE(combat.AnyCharActionPending());
    chars[1].uiHP = 10;

    // An item order outside combat that waits for confirmation is taken as
    // the member's order with the item the item rules linked.
    PCItem item{};
    // The link must be set before the call, since SetCharAction receives only the member and the
    // code and takes the item from here. The order becomes the current one, not the queued one.
    gXStatus.XCharLink[1].pItemUse = &item;
    combat.SetCharAction(1, ORDER_ITEM, true);
    EXPECT_EQ(CharRunningOrder(1), ORDER_ITEM);
    EXPECT_EQ(CharOrderRecords(1)->current.item.pItem, &item);
    EXPECT_FALSE(combat.CombatPartyMoveInProgress());

    // The item is a local variable, so the link and the order that point at it are both cleared
    // before it goes out of scope.
    gXStatus.XCharLink[1].pItemUse = nullptr;
    ResetAllCharOrders();
    UnwireSubsystems();
    gStatus.Char = pSavedChar;
    gStatus.XChar = pSavedXChar;
}
} // namespace

namespace
{
TEST(CombatWiring, APartySlotMadeAnewLosesItsQueuedCombatAction)
{
    WireSubsystems();
    {
        fixtures::ServiceFakes fakes(true);
        ASSERT_TRUE(AllocateStatusChars(&gStatus));
        ResetAllCharOrders();
        CharOrders* pOrders = CharOrderRecords(2);
        ASSERT_NE(pOrders, nullptr);
        // Adding one to each constant gives a code and a target type that differ from the plain
        // attack and from no target, so the reset has something visible to undo.
        pOrders->queued.iCode = ORDER_ATTACK_CODE + 1;
        pOrders->queued.target.iType = TARGET_TYPE_NONE + 1;
        pOrders->queued.target.iMonsterID = 17;
        // The game's record reset reaches into combat's orders. The record is cleared in place, so
        // the pointer taken before the call can still be read after it.
        ResetXCharRecord(2);
        EXPECT_EQ(pOrders->queued.target, Target{});
        EXPECT_EQ(pOrders->queued.iCode, pOrders->standing.iCode) << "back to the standing order";
        ResetAllCharOrders();
        FreeStatusChars(&gStatus);
    }
    UnwireSubsystems();
    EXPECT_EQ(GetGameplayInitHooks().ClearQueuedCombatAction, nullptr);
}
} // namespace
