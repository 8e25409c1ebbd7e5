// The demo adventure played from the main menu to its end: a new game in
// the monastery, a dagger bought from Old Tobin through the trade panel, its
// far corner to the hall, the hall's locked door picked in the lock panel,
// the trapped chest disarmed in the trap panel (its dice scripted) and
// emptied through its dialog, Mend Wounds cast from the spell panel, a
// goblin fought and killed in the hall (its experience shared, the
// fighter's level taken on the level-up screen), Mend Wounds again, a save
// and a load, the lever that opens the gate to the level exit, the exit to
// the garden, and the warden there whose words end the game: the fade, the
// ending picture, the ending save, the credits and the main menu. The
// generator is seeded at the start and the clock is the test's, so the run
// is the same every time: its end state is checked against fixed values.
// One frame of each screen is kept as a PNG among the build's test
// artefacts.

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "DemoFightSteps.h"
#include "DemoLevelSteps.h"
#include "DemoTalk.h"
#include "GameSession.h"
#include "combat/Formation.h"
#include "demo/DemoLevel.h"
#include "demo/DemoScripts.h"
#include "fixtures/Fixtures.h"
#include "fixtures/PngWriter.h"
#include "game/CharacterRecord.h"
#include "game/GameplayCode.h"
#include "game/GameplayInit.h"
#include "game/LoadSaveGame.h"
#include "game/NPCManager.h"
#include "game/NPCScriptingFacts.h"
#include "game/PCItem.h"
#include "level/Levels.h"
#include "level/Prop.h"
#include "level/Trigger.h"
#include "mainscreen/MGSButtons.h"
#include "mainscreen/MGSLevelUp.h"
#include "mainscreen/MGSLockPanel.h"
#include "mainscreen/MGSSpellCasting.h"
#include "mainscreen/MGSTextBox.h"
#include "mainscreen/MGSTrapPanel.h"
#include "mainscreen/MainGameScreen.h"
#include "npc/NPCInteraction.h"
#include "npc/NPCScripting.h"
#include "npc/NPCTalkPanels.h"
#include "npc/NPCTrade.h"
#include "npc/Quotes.h"
#include "npc/StoryEvents.h"
#include "platform/Clock.h"
#include "platform/Input.h"
#include "render/3dapi.h"
#include "render/Video2.h"
#include "screens/IntroScreen.h"
#include "screens/PleaseWaitScreen.h"
#include "screens/ScreenFade.h"
#include "services/ConversationServices.h"
#include "services/ServiceRegistry.h"
#include "sr/srColorSurface.h"
#include "sr/srGERD.h"
#include "ui/Screens.h"
#include "ui/dialogs/ChestDialog.h"
#include "ui/dialogs/dvButton.h"
#include "world/PartyMovement.h"

namespace
{
using e2e::GameSession;
using e2e::GameTest;

constexpr INT32 kPlayMonastery = 8;
constexpr INT32 kPlaySteps = 400;
constexpr UINT32 kPlayEscape = 27;
constexpr UINT32 kPlayLockSkillSlot = 10;
constexpr INT32 kPlaySeed = 8600;
constexpr INT32 kPlayTobin = 1;
constexpr INT32 kPlayDagger = 0;
constexpr UINT32 kPlayGold = 40;
constexpr UINT32 kPlayDaggerPrice = 15;
// The caster: a sorcerer who knows Mend Wounds (spell 6, realm 3, two points
// a level), with the skills her spells ask for.
constexpr INT32 kPlaySorcerer = 4;
constexpr INT32 kPlayMendWounds = 6;
constexpr INT32 kPlayMendRealm = 3;
constexpr INT32 kPlayMendCost = 2;
constexpr INT32 kPlayMendPoints = 10;
constexpr INT32 kPlayMagicButton = 4;
constexpr INT32 kPlayPortraitX = 64;
constexpr INT32 kPlayPortraitY = 58;
constexpr INT32 kPlayRestX = 630;
constexpr INT32 kPlayRestY = 470;
constexpr UINT32 kPlayWounded = 20;
constexpr UINT32 kPlayStamina = 100;
constexpr const char* kPlaySave = "PlayThrough";
// The party's second member, a fighter, who kills the goblin and takes the
// level its experience brings.
constexpr INT32 kPlayCaster = 0;
constexpr INT32 kPlayFighter = 1;
constexpr float kPlayGoblinEast = 0.5f;
// A step is one 10 ms period of the session's clock.
constexpr INT32 kPlayEndingFadeSteps = 1500 / 10 + 10;
constexpr INT32 kPlayClosingFadeSteps = 1200 / 10 + 10;
constexpr INT32 kPlayLeaveFadeSteps = 800 / 10 + 10;

UINT32 PlayPartyHas(INT32 iItem)
{
    return PartyCountItem(iItem, nullptr, nullptr, PARTY_SEARCH_INVENTORY);
}

// What the end of the run leaves: the same inputs leave the same state.
struct PlayEndState
{
    UINT32 uiGold;
    UINT32 uiItems;
    UINT32 uiHealedHP;
    INT32 iRealmPoints;
    UINT32 uiCasterExperience;
    UINT32 uiFighterLevel;
    bool fEndingSave;
    bool operator==(const PlayEndState&) const = default;
};

std::ostream& operator<<(std::ostream& out, const PlayEndState& e)
{
    return out << "gold " << e.uiGold << ", items " << e.uiItems << ", healed to " << e.uiHealedHP
               << ", points " << e.iRealmPoints << ", caster's experience "
               << e.uiCasterExperience << ", fighter's level " << e.uiFighterLevel
               << ", ending save " << e.fEndingSave;
}

Prop* PlayProp(const char* zName)
{
    if (GetWorld() == nullptr)
        return nullptr;
    for (auto* pClass : GetWorld()->plsProps)
        if (strcasecmp(static_cast<Prop*>(pClass)->GetName(), zName) == 0)
            return static_cast<Prop*>(pClass);
    return nullptr;
}

class DemoPlayThrough : public e2e::DemoTalkTest
{
  protected:
    void TearDown() override
    {
        PrintDebugOnFailure();
        if (gpCombat != nullptr)
            EndCombat(true);
        gXStatus.fCombatMode = 0;
        gXStatus.uiHostileMonsters = 0;
        // The fight's formation and combat settings outlive the session in
        // this process.
        if (m_fFought)
        {
            gStatus.Formation = m_savedFormation;
            gXStatus.RequestedFormation = m_savedRequested;
            gConfig = m_savedConfig;
        }
        m_builtButNotBuilt.clear();
        GameTest::TearDown();
    }

    void StepUntil(const std::function<bool()>& done, const char* zWhat)
    {
        e2e::StepSessionUntil(m_session, done, zWhat, kPlaySteps);
    }
    void StepUntilScreen(INT32 iScreen)
    {
        StepUntil([&] { return gCurrentScreen.iScreenId == iScreen && !ScreenChangePending(); },
                  ("screen " + std::to_string(iScreen) + " comes").c_str());
    }
    void StepUntilEntered(INT32 iScreen)
    {
        StepUntil([&] { return gCurrentScreen.iScreenId == iScreen; }, "the screen is entered");
    }

    void Click(INT32 x, INT32 y) { e2e::GameScreenClickAway(m_session, x, y); }
    void Click(const ControlRect& r) { Click((r.x1 + r.x2) / 2, (r.y1 + r.y2) / 2); }
    void Click(const dvButton* pButton)
    {
        ASSERT_NE(pButton, nullptr);
        Click(pButton->GetX() + 3, pButton->GetY() + 3);
    }

    // The last frame the game drew, kept as "NN-name.png".
    void Snapshot(const char* zName)
    {
        srColorSurface* pFrame = GetRenderDevice()->lockBuffer();
        ASSERT_NE(pFrame, nullptr);
        const INT32 w = pFrame->getWidth(), h = pFrame->getHeight();
        std::vector<UINT32> pixels;
        pixels.reserve(size_t(w) * size_t(h));
        for (INT32 y = 0; y < h; ++y)
            for (INT32 x = 0; x < w; ++x)
                pixels.push_back(pFrame->getPixel(x, y) | 0xFF000000u);
        GetRenderDevice()->unlockBuffer();
        char zFile[64];
        std::snprintf(zFile, sizeof(zFile), "DemoPlayThrough-%02d-%s.png", ++m_iShot, zName);
        const std::filesystem::path folder(KAR8_TEST_ARTEFACT_DIRECTORY);
        std::error_code error;
        std::filesystem::create_directories(folder, error);
        EXPECT_TRUE(fixtures::WritePng(folder / zFile, UINT32(w), UINT32(h), pixels)) << zFile;
    }

    // The party walks into a level exit's ring and arrives on the level.
    void TakeExit(const char* zExit, INT32 iLevel)
    {
        Trigger* pExit = FindTrigger(zExit);
        ASSERT_NE(pExit, nullptr) << zExit;
        gfWalkMode = 1;
        const float at[3] = {pExit->position.x, pExit->position.y, pExit->position.z};
        SetWorldCameraPosition(GetWorld(), at);
        StepUntilEntered(LEVEL_LOADING_SCREEN);
        m_session.Steps(2);
        Snapshot("Loading");
        StepUntilScreen(MAIN_GAME_SCREEN);
        ASSERT_EQ(GetCurrentLevel(), iLevel);
        m_session.Steps(3);
    }

    // A click off the 3D view once it is done: in targeting mode the pointer
    // over the view picks the target.
    void PanelClick(INT32 x, INT32 y)
    {
        e2e::GameScreenClickAway(m_session, x, y, kPlayRestX, kPlayRestY);
    }
    void PanelClick(const ControlRect& r)
    {
        ASSERT_LT(r.x1, r.x2) << "no such control";
        PanelClick((r.x1 + r.x2) / 2, (r.y1 + r.y2) / 2);
    }

    // A dagger bought from Old Tobin: the trade button lists his stock, a
    // click on the dagger and one on the deal buy it; Escape twice leaves.
    void BuyFromTobin()
    {
        gStatus.uiPartyGold = kPlayGold;
        const UINT32 uiDaggers = PlayPartyHas(kPlayDagger);
        ASSERT_NE(OpenTalkWith(kPlayTobin), nullptr);
        Snapshot("Tobin");
        NPCTalkControls& c = TalkControls();
        TalkClick(c.apMenu[0]->ScreenRect());
        ASSERT_EQ(GetNPCInteractionState().ubMode, NPC_MODE_STOCK);
        ASSERT_GE(MGSTextBoxLinesUsed(TRADE_LIST_BUFFER), 1u);
        EXPECT_EQ(std::u16string(MGSTextLine(TRADE_LIST_BUFFER, 0).wString), u"Dagger15g");
        TalkClickLine(0);
        ASSERT_NE(GetTradeState().pSelectedItem, nullptr) << "the dagger is chosen";
        Snapshot("Trade");
        TalkClick(c.pExecute->ScreenRect());
        EXPECT_EQ(e2e::Copy(gStatus.uiPartyGold), kPlayGold - kPlayDaggerPrice);
        EXPECT_EQ(PlayPartyHas(kPlayDagger), uiDaggers + 1);
        Silence();
        Key(kPlayEscape);
        Key(kPlayEscape);
        EXPECT_FALSE(NPCInteractionOpen());
        m_session.Steps(2);
    }

    // Mend Wounds from the spell panel: the magic button, the realm, the
    // spell, a power level, and the wounded caster as its target.
    void CastMendWounds()
    {
        PCRecord& pc = gStatus.Char[0];
        pc.uiHP = kPlayWounded;
        // Her points and her stamina as the party screen would have given
        // them (casting tires her).
        pc.iSPLeft[kPlayMendRealm] = kPlayMendPoints;
        pc.iSPMax[kPlayMendRealm] = kPlayMendPoints;
        pc.uiStamina = pc.uiStaminaMax = kPlayStamina;
        const dvButton* pMagic = MGSGroupButton(MGSButtonGroup::MAIN, kPlayMagicButton);
        ASSERT_NE(pMagic, nullptr);
        MGSRefreshButtons();
        PanelClick(pMagic->GetX() + pMagic->GetWidth() / 2,
                   pMagic->GetY() + pMagic->GetHeight() / 2);
        ASSERT_TRUE(GetSpellPanelView().fOpen) << "the magic button opens the panel";
        PanelClick(SpellRealmScreenRect(kPlayMendRealm));
        SpellPanelView view = GetSpellPanelView();
        ASSERT_EQ(view.iRealm, kPlayMendRealm);
        INT32 iLine = -1;
        for (UINT32 i = 0; i < view.uiSpellsInList && iLine < 0; ++i)
            if (view.aiListSpells[i] == kPlayMendWounds)
                iLine = INT32(i);
        ASSERT_GE(iLine, 0) << "the realm lists Mend Wounds";
        PanelClick((234 + 396) / 2, SpellListLineY(iLine));
        ASSERT_EQ(GetSpellPanelView().uiSpellToCast, UINT32(kPlayMendWounds));
        m_session.Steps(2);
        Snapshot("SpellPanel");
        // The healing's dice from a known point of the random sequence.
        GameSeedRand(kPlaySeed);
        PanelClick(SpellPowerScreenRect(0));
        // Mend Wounds heals one member: her portrait (the first, top left)
        // is the target.
        PanelClick(kPlayPortraitX, kPlayPortraitY);
        EXPECT_FALSE(gXStatus.fResting);
        StepUntil([] { return !GetSpellPanelView().fOpen; }, "the spell is cast");
        for (INT32 i = 0; i < kPlaySteps && pc.uiHP == kPlayWounded; ++i)
            Turn();
        EXPECT_GT(e2e::Copy(pc.uiHP), kPlayWounded) << "the spell healed the caster";
        m_uiHealedHP = pc.uiHP;

        EXPECT_LE(INT32(pc.iSPLeft[kPlayMendRealm]), kPlayMendPoints - kPlayMendCost)
            << "the spell took its points";
    }

    // A goblin before the party in the hall: the fighter's sword kills it
    // while the caster defends, both share its experience, and the fighter's
    // level-up button opens the level-up, gone through page by page.
    void FightTheGoblin()
    {
        m_savedFormation = gStatus.Formation;
        m_savedRequested = gXStatus.RequestedFormation;
        m_savedConfig = gConfig;
        m_fFought = true;
        PCRecord& fighter = gStatus.Char[kPlayFighter];
        const UINT32 uiLevel = fighter.uiExpLevel;
        const UINT32 uiFighterBefore = fighter.uiExperience;
        const UINT32 uiCasterBefore = gStatus.Char[kPlayCaster].uiExperience;
        EXPECT_FALSE(MGSLevelUpButtonShown(kPlayFighter));
        // The fight's dice: every draw 0 (every blow lands, the goblin drops
        // the least gold its dice give). Its draws between the seed and the
        // kill vary with the time the fight takes to step.
        auto random = std::make_unique<fixtures::ScriptedRandom>(std::vector<INT32>{0});
        MonsterInfoEntry* pGoblin = e2e::StartDemoGoblinFight(
            m_session, {kPlayFighter, kPlayCaster}, kPlayGoblinEast, 0.0f);
        ASSERT_NE(pGoblin, nullptr);
        pGoblin->uiHP = 1; // the first blow that lands kills it
        const auto orders = [pGoblin]
        {
            e2e::OrderDemoAttack({kPlayFighter}, pGoblin);
            SetCharAction(kPlayCaster, CHAR_ACTION_DEFEND, -1, OrderItem{}, false, false);
        };
        orders();
        m_session.Steps(2);
        Snapshot("Fight");
        ASSERT_TRUE(e2e::StepDemoFightToEnd(m_session, orders, pGoblin, MONSTER_ACTION_DEFEND))
            << "the fight does not end";
        random.reset();
        EXPECT_EQ(e2e::Copy(pGoblin->uiHP), 0u) << "the goblin is dead";
        const UINT32 uiGain = fighter.uiExperience - uiFighterBefore;
        EXPECT_GT(uiGain, 0u);
        EXPECT_EQ(e2e::Copy(gStatus.Char[kPlayCaster].uiExperience), uiCasterBefore + uiGain)
            << "an even share each";
        EXPECT_EQ(e2e::Copy(fighter.uiExpLevel), uiLevel) << "the level waits for its screen";
        m_session.Steps(3);
        ASSERT_TRUE(MGSLevelUpButtonShown(kPlayFighter));
        EXPECT_FALSE(MGSLevelUpButtonShown(kPlayCaster));

        e2e::DemoFightClick(m_session, e2e::kDemoFightLevelUpRightX, e2e::kDemoFightLevelUpY);
        StepUntilScreen(CHARACTER_GENERATION_SCREEN);
        ASSERT_EQ(CGSMode(), CGS_MODE_DEVELOP);
        ChargenState* pState = CGSCreationState();
        ASSERT_NE(pState, nullptr);
        EXPECT_GT(pState->iAttrPoints, 0) << "a level brings attribute points";
        m_session.Steps(2);
        Snapshot("LevelUp");
        e2e::SpendDemoLevelUpPoints(m_session, INT32(ATTR_COUNT), true);
        ASSERT_TRUE(CGSNextEnabled());
        e2e::DemoFightClick(m_session, e2e::kDemoFightNextX, e2e::kDemoFightNextY);
        if (CGSCurrentPage() == CGS_PAGE_SPELLS)
            e2e::DemoFightClick(m_session, e2e::kDemoFightNextX, e2e::kDemoFightNextY);
        ASSERT_EQ(CGSCurrentPage(), CGS_PAGE_SKILLS);
        e2e::SpendDemoLevelUpPoints(m_session, INT32(SKILL_COUNT), false);
        e2e::DemoFightClick(m_session, e2e::kDemoFightNextX, e2e::kDemoFightNextY);
        StepUntilScreen(MAIN_GAME_SCREEN);
        EXPECT_EQ(e2e::Copy(fighter.uiExpLevel), uiLevel + 1) << "the level is the fighter's";
        m_session.Steps(3);
    }

    void ThroughLoadingScreen(INT32 iOperation, INT32 iLevel, const char* zName)
    {
        gNextScreen.iOperation = iOperation;
        gNextScreen.iLevelId = iLevel;
        gNextScreen.uiParam1 = 0;
        std::snprintf(gNextScreen.zFileName, sizeof(gNextScreen.zFileName), "%s", zName);
        SetPendingScreen(LEVEL_LOADING_SCREEN);
        StepUntilEntered(LEVEL_LOADING_SCREEN);
        StepUntilScreen(MAIN_GAME_SCREEN);
        m_session.Steps(3);
    }

    // The warden's greeting ends the game: the fade, the ending picture and
    // the ending save, a key, the credits, and the main menu.
    void TheEnding()
    {
        ASSERT_NE(e2e::AskDemoNPCToTalk(DEMO_WARDEN_NPC), nullptr);
        ASSERT_TRUE(TurnUntil([] { return EndSequenceActive(); })) << "her words end the game";
        EXPECT_TRUE(CheckFact(DEMO_ENDING_FACT));
        EXPECT_TRUE(e2e::Copy(gStatus.fGameEnded));
        m_session.Steps(kPlayEndingFadeSteps + kPlayClosingFadeSteps);
        EXPECT_FALSE(ScreenFadeRunning());
        m_session.Steps(3);
        EXPECT_EQ(gCurrentScreen.iScreenId, MAIN_GAME_SCREEN) << "the picture waits for a key";
        Snapshot("Ending");
        EXPECT_TRUE(Directory().Exists("Saves/Ending.KGM")) << "the ending save";
        QueueInputEvent(KEY_DOWN, kPlayEscape, MakeEventPosition(320, 240));
        m_session.Steps(kPlayLeaveFadeSteps);
        EXPECT_FALSE(EndSequenceActive());
        StepUntilScreen(CREDITS_SCREEN);
        m_session.Steps(20);
        Snapshot("Credits");
        QueueInputEvent(KEY_DOWN, kPlayEscape, MakeEventPosition(320, 240));
        StepUntilScreen(MAIN_MENU_SCREEN);
        m_session.Steps(3);
        Snapshot("MainMenuAtTheEnd");
    }

    INT32 m_iShot = 0;
    UINT32 m_uiHealedHP = 0;
    bool m_fFought = false;
    PartyFormation m_savedFormation{};
    PartyFormation m_savedRequested{};
    ConfigRecord m_savedConfig{};
};

TEST_F(DemoPlayThrough, FromTheMainMenuThroughTheHallAndTheGardenToTheEnd)
{
    ASSERT_EQ(m_session.Start(), "");
    SetMovieToPlay(MOVIE_INTRO);
    m_session.Steps(5);
    QueueInputEvent(KEY_DOWN, kPlayEscape, MakeEventPosition(320, 240));
    StepUntilScreen(MAIN_MENU_SCREEN);
    ASSERT_EQ(e2e::Copy(gCurrentScreen.iScreenId), MAIN_MENU_SCREEN);
    m_session.Steps(2);
    Snapshot("MainMenu");

    // New Party opens the party creation screen over the menu, and a party
    // of two starts the new game from it: the caster and a fighter.
    SetPendingScreen(PARTY_CREATION_SCREEN);
    StepUntilScreen(PARTY_CREATION_SCREEN);
    m_session.Steps(2);
    Snapshot("PartyCreation");
    GameSeedRand(kPlaySeed);
    ASSERT_TRUE(InitNewGameStatus());
    PartyXChar(0)->fOccupied = 1;
    // Added to the party, the member takes her place in the formation.
    PlaceNewMember(&gStatus.Formation, 0);
    gStatus.iSelectedCharacter = 0;
    PCRecord& pc = gStatus.Char[0];
    pc.uiHP = pc.uiHPMax = 40;
    SkillRecord& skill = pc.Skill[kPlayLockSkillSlot];
    skill.fUsable = 1;
    skill.uiBase = skill.uiCurrent = 100;
    pc.iProfession = kPlaySorcerer;
    pc.uiProfessionLevel[kPlaySorcerer] = 10;
    pc.Skill[24].uiBase = pc.Skill[24].uiCurrent = 100;
    pc.Skill[28].uiBase = pc.Skill[28].uiCurrent = 100;
    pc.iSpellStatus[kPlayMendWounds] = 1;
    if (pc.uiExpGoal == 0)
        SetCharacterLevel(&pc, 1);
    e2e::MakeDemoFighter(kPlayFighter, u"Bram");
    PlaceNewMember(&gStatus.Formation, kPlayFighter);
    StartNewGame(true, nullptr);
    StepUntilEntered(LEVEL_LOADING_SCREEN);
    StepUntilScreen(MAIN_GAME_SCREEN);
    ASSERT_EQ(GetCurrentLevel(), kPlayMonastery);
    m_session.Steps(3);
    Snapshot("Monastery");

    // Old Tobin sells the party a dagger.
    BuyFromTobin();

    // The monastery's far corner leads to the hall.
    TakeExit("hallroad", DEMO_LEVEL_INDEX);
    Snapshot("Hall");

    // The locked door, picked pin by pin.
    Trigger* pDoor = FindTrigger("door1switch");
    ASSERT_NE(pDoor, nullptr);
    pDoor->Fire(-1);
    ASSERT_TRUE(gXStatus.fLockPickMode);
    m_session.Steps(2);
    Snapshot("LockPanel");
    const INT32 iPins = GetLockPanelView().iPinCount;
    ASSERT_EQ(iPins, 2);
    for (INT32 i = 0; i < iPins; ++i)
    {
        Click(LockPinScreenRect(i));
        StepUntil(
            []
            {
                const LockPanelView v = GetLockPanelView();
                if (!v.fExists)
                    return true;
                for (INT32 p = 0; p < v.iPinCount; ++p)
                    if (v.afMoving[p])
                        return false;
                return v.iState == 0 || v.iState >= 8;
            },
            "the pin is resolved");
    }
    StepUntil([] { return !GetLockPanelView().fExists; }, "the picked lock closes its panel");
    EXPECT_EQ(pDoor->lock.fOpened, 1);
    Prop* pDoorProp = PlayProp("door1");
    ASSERT_NE(pDoorProp, nullptr);
    StepUntil([&] { return pDoor->IsDoorOpen() && !pDoorProp->Rep()->fRunning; },
              "the door swings open");

    // The chest: its trap disarmed device by device, its treasure taken.
    Trigger* pChest = FindTrigger("chest");
    ASSERT_NE(pChest, nullptr);
    // The trap's dice: every draw 0 (a needle trap, the type the list shows
    // first, and every attempt succeeds).
    auto random = std::make_unique<fixtures::ScriptedRandom>(std::vector<INT32>{0});
    pChest->Fire(-1);
    ASSERT_TRUE(gXStatus.fTrapDisarmMode);
    m_session.Steps(2);
    Snapshot("TrapPanel");
    for (INT32 iTry = 0; iTry < 16 && GetTrapPanelView().fExists; ++iTry)
    {
        const TrapPanelView view = GetTrapPanelView();
        INT32 iDevice = -1;
        for (INT32 d = 0; d < 8 && iDevice < 0; ++d)
            if (view.afDeviceEnabled[d] && !view.afDeviceDisarmed[d] && !view.afDeviceBlocked[d])
                iDevice = d;
        if (iDevice < 0)
            break;
        Click(TrapDeviceScreenRect(iDevice));
        StepUntil(
            []
            {
                const TrapPanelView v = GetTrapPanelView();
                return !v.fExists || (!v.fBarActive && v.iState == 0);
            },
            "the disarm attempt ends");
    }
    StepUntil([] { return !GetTrapPanelView().fExists; }, "the trap panel closes");
    random.reset();
    ASSERT_EQ(pChest->lock.fOpened, 1) << "disarmed";
    StepUntil([] { return dynamic_cast<ChestDialog*>(gpMGSModalDialog) != nullptr; },
              "the chest dialog opens");
    auto* pDialog = dynamic_cast<ChestDialog*>(gpMGSModalDialog);
    ASSERT_NE(pDialog, nullptr);
    m_session.Steps(2);
    Snapshot("Chest");
    const UINT32 uiTreasure = static_cast<UINT32>(pDialog->GetCount());
    const UINT32 uiBefore = gStatus.uiPartyItemCount;
    Click(pDialog->GetButton(ChestDialog::SELECT_ALL));
    Click(pDialog->GetButton(ChestDialog::TAKE_FOR_PARTY));
    m_session.Steps(3);
    EXPECT_EQ(dynamic_cast<ChestDialog*>(gpMGSModalDialog), nullptr);
    EXPECT_EQ(e2e::Copy(gStatus.uiPartyItemCount), uiBefore + uiTreasure);

    // Mend Wounds from the spell panel heals the caster.
    CastMendWounds();

    // A goblin of the demo in the hall, fought and killed.
    FightTheGoblin();

    // Mend Wounds again after the level-up: the clicks of the level-up and
    // of the panel come quickly, and the portrait's click still casts.
    CastMendWounds();

    // A save, then a load of it: the party stands in the hall again with
    // what it had.
    const UINT32 uiGoldSaved = gStatus.uiPartyGold;
    const UINT32 uiItemsSaved = gStatus.uiPartyItemCount;
    ThroughLoadingScreen(PLEASE_WAIT_SAVE, 0, kPlaySave);
    ASSERT_TRUE(Directory().Exists(std::string("Saves/") + kPlaySave + ".KGM"));
    gStatus.uiPartyGold = 0;
    ThroughLoadingScreen(PLEASE_WAIT_LOAD, GetSaveGameLevel(kPlaySave), kPlaySave);
    ASSERT_EQ(GetCurrentLevel(), DEMO_LEVEL_INDEX);
    EXPECT_EQ(e2e::Copy(gStatus.uiPartyGold), uiGoldSaved) << "the load brought the gold back";
    EXPECT_EQ(e2e::Copy(gStatus.uiPartyItemCount), uiItemsSaved);
    Snapshot("Loaded");

    // The lever opens the gate before the level exit.
    Trigger* pLever = FindTrigger("lever");
    Trigger* pGate = FindTrigger("gate");
    ASSERT_NE(pLever, nullptr);
    ASSERT_NE(pGate, nullptr);
    pLever->Fire(-1);
    Prop* pGateProp = PlayProp("gate");
    ASSERT_NE(pGateProp, nullptr);
    StepUntil([&] { return pGate->IsDoorOpen() && !pGateProp->Rep()->fRunning; },
              "the gate swings open");
    Snapshot("GateOpen");

    // Through the exit to the garden.
    TakeExit("hallexit", DEMO_SECOND_LEVEL_INDEX);
    Snapshot("Garden");
    float at[3] = {};
    GetWorldCameraPosition(GetWorld(), at);
    EXPECT_NEAR(at[0], 3500.0f, 1.0f) << "at the garden's entry";
    EXPECT_EQ(e2e::Copy(gStatus.uiPartyItemCount), uiBefore + uiTreasure)
        << "the treasure came along";

    // The warden by the shrine ends the game.
    const PlayEndState before{gStatus.uiPartyGold,
                              gStatus.uiPartyItemCount,
                              m_uiHealedHP,
                              gStatus.Char[kPlayCaster].iSPLeft[kPlayMendRealm],
                              gStatus.Char[kPlayCaster].uiExperience,
                              gStatus.Char[kPlayFighter].uiExpLevel,
                              false};
    TheEnding();
    PlayEndState end = before;
    end.fEndingSave = Directory().Exists("Saves/Ending.KGM");
    // The state the scripted inputs lead to, on every run.
    EXPECT_EQ(end, (PlayEndState{35, 10, 24, 4, 10, 2, true}));

    SetMovieToPlay(MOVIE_INTRO);
    if (gStatus.iCurrentLevel != NO_LEVEL)
        UnloadLevel("");
    UnloadSky();
    m_session.Shutdown();
}
} // namespace
