// The conversation's choice dialog and the quote preview on the real
// platform: each choice type's size, buttons and answers, the buttons a
// multiple choice has room for, the payment lines built on the first
// redraw, the typed answer, and the quote preview's borrowed party slot 0
// (given back exactly, and only when it was taken) and its delayed quote.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "InfoDialogSupport.h"
#include "game/GameplayInit.h"
#include "platform/Input.h"
#include "services/ConversationServices.h"
#include "ui/Screens.h"
#include "ui/dialogs/EntryFields.h"
#include "ui/dialogs/NPCChoiceDialog.h"
#include "ui/dialogs/QuoteDialog.h"
#include "ui/dialogs/dvButton.h"

namespace
{
using uitest::GLYPH_WIDTH;

constexpr UINT32 KEY_BACKSPACE = 8;
constexpr UINT32 KEY_SPACE = 32;

// Runs the dialogs with one test font, tiny one-colour images and a screen device whose callbacks
// do nothing or report success, so that sizes can be worked out from the number of letters.
class ConversationDialogsTest : public infotest::InfoDialogTest
{
  protected:
    void SetUp() override
    {
        InfoDialogTest::SetUp();
        // The game's font table is global. It is saved here, pointed at the test font throughout,
        // and put back in TearDown.
        m_savedFonts.assign(std::begin(giGameFonts), std::end(giGameFonts));
        std::fill(std::begin(giGameFonts), std::end(giGameFonts), m_iFont);
        const std::vector<DvciFrameSource> tile = {fixtures::SolidFrame(8, 8, 22)};
        for (const char* zName :
             {"Data/Dialogs/DialogBackground.dvg", "Data/Dialogs/popup_quote.dvg"})
            fixtures::WriteImageFile(m_dir, zName, WriteDvciFrames(fixtures::TestPalette(), tile));
        fixtures::WriteImageFile(
            m_dir, "Data/Cursors/2D-Cursors.dvg",
            WriteDvciFrames(fixtures::TestPalette(),
                            std::vector<DvciFrameSource>(64, fixtures::SolidFrame(4, 4, 3))));
        ScreenDevice device;
        device.ClearFrameBufferRect = [](INT32, INT32, INT32, INT32) {};
        device.SetMouseCursorFromVideoObject = [](VideoObject*, UINT16, INT32, INT32)
        { return true; };
        device.BlitImageToCursor = [](VideoObject*, UINT16, INT32, INT32) { return true; };
        device.RefreshMouseCursor = [] {};
        device.SetMouseCursorSize = [](INT32, INT32) { return true; };
        device.SetCursorTexture = [](dvTextureAnim*) {};
        device.RestartTextureAnim = [](dvTextureAnim*, INT32) {};
        device.MoveMouseCursor = [](INT32, INT32) {};
        SetScreenDevice(device);
        m_fakes.mainScreen.onMGSHasModalDialog = [] { return true; };
    }
    void TearDown() override
    {
        // Entry fields are global as well, so a field left by one test must not reach the next.
        ResetEntryFields();
        std::copy(m_savedFonts.begin(), m_savedFonts.end(), giGameFonts);
        InfoDialogTest::TearDown();
    }

    // Game text n becomes a text of the test's own.
    void SetText(INT32 iText, const std::u16string& text)
    {
        // The string is stored first and its address taken afterwards, since the assignment may
        // move its characters.
        m_texts[static_cast<size_t>(iText)] = text;
        m_textPointers[static_cast<size_t>(iText)] = m_texts[static_cast<size_t>(iText)].data();
    }

    // An action of the given type over parameters with these texts.
    struct Action
    {
        // The record points into params, and params into texts, so an Action must outlive the
        // dialog using it. A copy would still point at the strings of the original.
        std::vector<std::string> texts;
        std::vector<NPCScriptParam> params;
        NPCScriptAction record{};

        Action(UINT8 ubType, std::vector<std::string> parameterTexts)
            : texts(std::move(parameterTexts))
        {
            // Runs after texts is complete, so the c_str pointers stay valid. The address of
            // params itself is taken only after the loop, because push_back can move the array.
            for (size_t i = 0; i < texts.size(); ++i)
                params.push_back({static_cast<INT32>(i), texts[i].c_str()});
            record = {ubType, 50, static_cast<UINT8>(params.size()), params.data()};
        }
    };

    // A label's text as given (a wrapped line reads as one).
    static std::u16string LabelText(const TextLabel* pLabel)
    {
        // A missing label or a null text reads as empty, so a test reports a difference instead of
        // crashing.
        std::u16string text = pLabel && pLabel->LabelText() ? pLabel->LabelText() : u"";
        std::replace(text.begin(), text.end(), u'\n', u' ');
        return text;
    }

    std::vector<INT32> m_savedFonts;
};

// ---- the choice dialog -----------------------------------------------------

TEST_F(ConversationDialogsTest, AMultipleChoiceIsAsWideAsItsButtonsAndTwoChoicesAtLeast200)
{
    // iButtons is the number of buttons expected, which can be fewer than the texts given.
    struct Case
    {
        std::vector<std::string> texts;
        INT32 iWidth;
        INT32 iButtons;
    };
    // B = widest text + 6; width (B + 10) x count + 30.
    const std::vector<Case> cases = {
        {{"Yes"}, (3 * GLYPH_WIDTH + 16) + 30, 1},
        {{"Yes", "No"}, 200, 2},
        {{"Yes", "No", "Maybe"}, (5 * GLYPH_WIDTH + 16) * 3 + 30, 3},
        // Room for three buttons only: the others are left out, the size is for three.
        {{"Yes", "No", "Maybe", "Never", "Later"}, (5 * GLYPH_WIDTH + 16) * 3 + 30, 3},
    };
    // With 8-pixel letters: "Yes" gives B = 30 and 40 + 30 = 70. "Yes" and "No" would give 110 and
    // are raised to 200. With "Maybe" B is 46 and the width 56 x 3 + 30 = 198, so the minimum of
    // 200 does not apply to three choices.
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.texts.size());
        Action action(CHOICE_MULTIPLE, c.texts);
        NPCChoiceDialog dialog(&action.record, 0);
        // Size and position are ready after construction; labels and buttons are looked at only
        // after the first Run.
        EXPECT_EQ(dialog.w, c.iWidth);
        EXPECT_EQ(dialog.h, 70);
        EXPECT_EQ(dialog.x, (640 - c.iWidth) / 2);
        EXPECT_EQ(dialog.y, 184);
        // The constructor alone makes this dialog the current one, before any redraw.
        EXPECT_EQ(CurrentChoiceDialog(), &dialog);
        Run(dialog);
        for (INT32 i = 0; i < CHOICE_BUTTON_SLOTS; ++i)
            EXPECT_EQ(dialog.GetButton(i) != nullptr, i < c.iButtons) << i;
        EXPECT_EQ(LabelText(dialog.GetLabel(0)), T(2020));
        // The row is centred: its first button starts where the buttons' span is centred.
        const INT32 B = dialog.usButtonWidth;
        // The span is B for each button plus 10 between neighbours. For three buttons that is 158
        // in a width of 198, so the first starts 20 pixels in.
        EXPECT_EQ(dialog.GetButton(0)->GetX(),
                  dialog.x + (dialog.w - ((B + 10) * c.iButtons - 10)) / 2);
        EXPECT_EQ(dialog.GetButton(0)->GetY(), dialog.y + 35);
    }
    // The last dialog went out of scope with the loop, and its destructor cleared the pointer to
    // the current one.
    EXPECT_EQ(CurrentChoiceDialog(), nullptr);
}

TEST_F(ConversationDialogsTest, AClickOnAChoiceClosesWithItsNumberAndEscDoesNothing)
{
    Action action(CHOICE_MULTIPLE, {"Yes", "No", "Maybe"});
    auto* pDialog = new NPCChoiceDialog(&action.record, 0);
    // The close callback is a lambda without captures, which can still reach a static. It is set
    // again on the next line because a static keeps its value if the test is repeated in one
    // process.
    static INT32 s_iSeen;
    s_iSeen = -5;
    pDialog->pfnClose = [](CDialog* p) { s_iSeen = static_cast<NPCChoiceDialog*>(p)->iChosen; };
    EXPECT_TRUE(Run(*pDialog));
    Key(infotest::KEY_ESCAPE);
    EXPECT_TRUE(Run(*pDialog)) << "Esc does not close the choice";
    // -1 means that nothing has been chosen; the answers count from 0.
    EXPECT_EQ(pDialog->iChosen, -1);
    dvButton* pSecond = pDialog->GetButton(1);
    ClickIn(*pDialog, pSecond->GetX() + 3, pSecond->GetY() + 3);
    EXPECT_FALSE(pDialog->fOpen);
    EXPECT_EQ(pDialog->iChosen, 1);
    delete pDialog;
    // The callback reads iChosen from the dialog, so it has to run while the derived object still
    // exists. The 1 shows that it did.
    EXPECT_EQ(s_iSeen, 1);
}

TEST_F(ConversationDialogsTest, ThePaymentQuestionShowsThePriceOfItsFirstRedrawAndTheGold)
{
    SetText(2021, u"Pay %d gold?");
    SetText(2022, u"You have");
    INT32 iPrice = 40;
    // The lambda reads iPrice through a reference, so changing the variable later changes the
    // price the dialog is told.
    m_fakes.conversation.onNPCPaymentPrice = [&iPrice] { return iPrice; };
    gStatus.uiPartyGold = 123;
    for (UINT8 ubType : {CHOICE_PAYMENT, CHOICE_PAYMENT_2})
    {
        Action action(ubType, {});
        NPCChoiceDialog dialog(&action.record, 0);
        // 2 x (width of "Text 2015" + 6) + 50, at least 200.
        EXPECT_EQ(dialog.w, 2 * (9 * GLYPH_WIDTH + 6) + 50);
        // "Text 2015" has 9 letters, which makes the width 2 x (72 + 6) + 50 = 206, just over the
        // minimum.
        EXPECT_EQ(dialog.h, 80);
        iPrice = 75; // the subscreen's adjustment after construction
        Run(dialog);
        // The label shows 75 and not 40, so the price is asked for at the first redraw and not in
        // the constructor.
        EXPECT_EQ(LabelText(dialog.GetLabel(0)), u"Pay 75 gold?");
        EXPECT_EQ(LabelText(dialog.GetLabel(1)), u"You have 123g");
        ASSERT_NE(dialog.GetButton(1), nullptr);
        EXPECT_EQ(dialog.GetButton(1)->GetX() - dialog.GetButton(0)->GetX(),
                  dialog.usButtonWidth + 10);
        EXPECT_EQ(dialog.GetButton(0)->GetY(), dialog.y + 30);
        dvButton* pRefuse = dialog.GetButton(1);
        ClickIn(dialog, pRefuse->GetX() + 2, pRefuse->GetY() + 2);
        // The second button is the refusal and answers 1.
        EXPECT_EQ(dialog.iChosen, 1);
        // Back to the starting price, so the second type is also built with 40 and shown with 75.
        iPrice = 40;
    }
}

TEST_F(ConversationDialogsTest, ATypedAnswerIsTakenWholeOnEnterAndAnEmptyOneToo)
{
    // Forty characters check that a long answer is not cut; the empty string checks that Enter
    // closes without any typing.
    for (const std::string& typed :
         {std::string("1234567890123456789012345678901234567890"), std::string()})
    {
        SCOPED_TRACE(typed.size());
        BeginEntryFieldGroup(0);
        Action action(CHOICE_TYPED, {});
        NPCChoiceDialog dialog(&action.record, 0);
        EXPECT_EQ(dialog.w, 200);
        EXPECT_EQ(dialog.h, 70);
        Run(dialog);
        // The dialog makes its field the active one in the first Run, so the keys that follow go
        // there without a click.
        EXPECT_EQ(GetActiveEntryFieldId(), dialog.usEntryField);
        for (char c : typed)
            Key(static_cast<UINT32>(c));
        EXPECT_TRUE(Run(dialog));
        Key(infotest::KEY_ENTER);
        EXPECT_FALSE(Run(dialog));
        EXPECT_EQ(std::u16string(dialog.wzAnswer), W(typed));
        // An explicit release gives the field back and resets its number. The destructor at the
        // end of the pass then finds no field to give back.
        dialog.Release();
        EXPECT_EQ(dialog.usEntryField, NO_ENTRY_FIELD);
        ResetEntryFields();
    }
}

// ---- the quote preview -----------------------------------------------------

class QuoteDialogTest : public ConversationDialogsTest
{
  protected:
    void SetUp() override
    {
        // The base SetUp comes first, since the character records filled below are the fixture's.
        ConversationDialogsTest::SetUp();
        PCRecord& own = m_chars[0];
        // Ten bytes are four 2-byte characters and the terminator.
        std::memcpy(own.wszName, u"Ashe", 10);
        own.iPortrait = 4;
        own.fInParty = 1;
        // Values unlike those of a freshly reset slot, so that both taking the slot and giving it
        // back can be seen.
        m_xchars[0].fOccupied = 1;
        m_xchars[0].iNPCIndex = 6;
        m_xchars[0].iColour = 99;
        gXStatus.RPC[0].iWord10 = 17;
        m_candidate = PCRecord{};
        std::memcpy(m_candidate.wszName, u"Bran", 10);
        m_candidate.iPortrait = 9;
        // The copies are taken after all three records are filled; SlotAsBefore compares against
        // them.
        m_savedPC = m_chars[0];
        m_savedXChar = m_xchars[0];
        m_savedRPC = gXStatus.RPC[0];

        m_fakes.conversation.onPCQuoteText =
            [this](PCRecord* pPC, INT32 iQuote, INT32, INT32, UINT32, char16_t* wz, UINT32 n)
        {
            // Notes whose quote was asked for, which shows both the character passed and the
            // number of requests.
            m_quoteAsked.push_back(pPC ? std::u16string(pPC->wszName, 4) : u"");
            const std::u16string text = u"Well met";
            EXPECT_EQ(iQuote, 0);
            std::copy(text.begin(), text.end(), wz);
            wz[std::min<size_t>(text.size(), n - 1)] = 0;
            return true;
        };
        m_fakes.conversation.onPlayPCQuote = [this](PCRecord* pPC, INT32, INT32, INT32, UINT32 v)
        {
            m_played.push_back(std::u16string(pPC->wszName, 4));
            EXPECT_EQ(v, 127u);
        };
        m_fakes.conversation.onStopPlayingQuotes = [this] { ++m_iStops; };
        // The hooks are global. The old function is kept so that TearDown can put it back after
        // the tests have used the empty one.
        m_pfnSavedClear = GetGameplayInitHooks().ClearQueuedCombatAction;
        GetGameplayInitHooks().ClearQueuedCombatAction = [](INT32) {};
        m_fakes.conversation.onDrawPCPortrait = [this](INT32 iPortrait, INT32 x, INT32 y, UINT32,
                                                       bool, INT32 iSlot) {
            m_portraits.push_back({iPortrait, x, y, iSlot});
        };
    }
    void TearDown() override
    {
        // The status block is global and would carry the 17 set above into later tests.
        gXStatus.RPC[0] = RPCRecord{};
        GetGameplayInitHooks().ClearQueuedCombatAction = m_pfnSavedClear;
        ConversationDialogsTest::TearDown();
    }

    // Compares the three records byte for byte, so fields that no test names have to come back
    // too.
    bool SlotAsBefore() const
    {
        return std::memcmp(&m_chars[0], &m_savedPC, sizeof(PCRecord)) == 0 &&
               std::memcmp(&m_xchars[0], &m_savedXChar, sizeof(XCharRecord)) == 0 &&
               std::memcmp(&gXStatus.RPC[0], &m_savedRPC, sizeof(RPCRecord)) == 0;
    }

    PCRecord m_candidate{};
    PCRecord m_savedPC{};
    XCharRecord m_savedXChar{};
    RPCRecord m_savedRPC{};
    std::vector<std::u16string> m_quoteAsked;
    std::vector<std::u16string> m_played;
    struct Portrait
    {
        INT32 iPortrait, x, y, iSlot;
    };
    std::vector<Portrait> m_portraits;
    int m_iStops = 0;
    void (*m_pfnSavedClear)(INT32) = nullptr;
};

// Slot 0 is borrowed at the first redraw and not at construction. Releasing earlier must therefore
// neither write saved records back nor stop a quote, which the stop count of 0 shows.
TEST_F(QuoteDialogTest, ADialogReleasedBeforeItsFirstRedrawLeavesSlot0AsItWas)
{
    CDialog* pDialog = CreateQuoteDialog(&m_candidate);
    ASSERT_NE(pDialog, nullptr);
    EXPECT_EQ(pDialog->GetDialogType(), DIALOG_TYPE_QUOTE);
    EXPECT_EQ(pDialog->x, 135);
    EXPECT_EQ(pDialog->y, 192);
    pDialog->Release();
    delete pDialog;
    EXPECT_TRUE(SlotAsBefore());
    EXPECT_EQ(m_iStops, 0);
}

TEST_F(QuoteDialogTest, TheCharacterStandsInSlot0WhileOpenAndTheSlotComesBackExactlyOnce)
{
    auto* pDialog = static_cast<QuoteDialog*>(CreateQuoteDialog(&m_candidate));
    EXPECT_TRUE(Run(*pDialog));
    EXPECT_EQ(std::u16string(m_chars[0].wszName, 4), u"Bran");
    // The candidate's own record has fInParty at 0; the dialog sets it while the character stands
    // in the slot.
    EXPECT_EQ(m_chars[0].fInParty, 1);
    // The slot's former owner had 6 here and colour 99, so neither value shows through for the
    // borrowed character.
    EXPECT_EQ(INT32(m_xchars[0].iNPCIndex), -1);
    EXPECT_EQ(INT32(m_xchars[0].iColour), 0) << "the slot is reset as for a joining character";
    EXPECT_EQ(m_quoteAsked, std::vector<std::u16string>{u"Bran"});
    EXPECT_EQ(std::u16string(pDialog->GetLabel()->LabelText()), u"Well met");
    ASSERT_FALSE(m_portraits.empty());
    EXPECT_EQ(m_portraits.back().iPortrait, 9);
    // The portrait sits 11 pixels inside the dialog's corner, at (146, 203).
    EXPECT_EQ(m_portraits.back().x, 135 + 11);
    EXPECT_EQ(m_portraits.back().y, 192 + 11);
    EXPECT_EQ(m_portraits.back().iSlot, 0);
    // Release is called here and again by the destructor. Only the first may restore the slot; a
    // second restore would overwrite whatever the game has put there since.
    pDialog->Release();
    EXPECT_TRUE(SlotAsBefore());
    // Slot 0 changes after the release; the destructor's release leaves it alone.
    m_chars[0].iPortrait = 77;
    delete pDialog;
    EXPECT_EQ(INT32(m_chars[0].iPortrait), 77);
    // Two releases, but the quotes are stopped once.
    EXPECT_EQ(m_iStops, 1);
}

TEST_F(QuoteDialogTest, TheQuotePlaysOnceAfter750MsAndNotWhenClosedSooner)
{
    auto* pDialog = static_cast<QuoteDialog*>(CreateQuoteDialog(&m_candidate));
    Run(*pDialog);
    Advance(750);
    Run(*pDialog);
    EXPECT_TRUE(m_played.empty()) << "750 ms is not yet more than 750";
    // 755 ms have passed now, and the delay has to be exceeded, not just reached.
    Advance(5);
    Run(*pDialog);
    // A further 2000 ms and another redraw add no second entry to m_played.
    Advance(2000);
    Run(*pDialog);
    EXPECT_EQ(m_played, std::vector<std::u16string>{u"Bran"});
    // Deleted without a call to Release, so it is the destructor that gives the slot back.
    delete pDialog;
    EXPECT_TRUE(SlotAsBefore());

    m_played.clear();
    auto* pEarly = static_cast<QuoteDialog*>(CreateQuoteDialog(&m_candidate));
    Run(*pEarly);
    Advance(300);
    // The dialog closes at 300 ms with its quote still waiting, and closing drops it.
    Key(KEY_SPACE);
    EXPECT_FALSE(Run(*pEarly));
    delete pEarly;
    EXPECT_TRUE(m_played.empty());
    EXPECT_TRUE(SlotAsBefore());
}

// Checks each input on a fresh dialog. Each goes out of scope at the end of its pass and returns
// slot 0 before the next one borrows it.
TEST_F(QuoteDialogTest, KeysAndClicksThatClose)
{
    struct Case
    {
        const char* zName;
        std::function<void()> input;
        bool fCloses;
    };
    const std::vector<Case> cases = {
        {"Backspace", [] { Key(KEY_BACKSPACE); }, true},
        {"Enter", [] { Key(infotest::KEY_ENTER); }, true},
        {"Esc", [] { Key(infotest::KEY_ESCAPE); }, true},
        {"Space", [] { Key(KEY_SPACE); }, true},
        {"a letter", [] { Key('A'); }, false},
        {"a key release", [] { QueueInputEvent(KEY_UP, infotest::KEY_ESCAPE, 0); }, false},
        {"a left click", [] { LeftDown(300, 230); }, true},
        {"a right click", [] { RightDown(300, 230); }, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.zName);
        QuoteDialog dialog(&m_candidate);
        dialog.SetPosition(135, 192);
        Run(dialog);
        c.input();
        // Run returns true while the dialog stays open, hence the negation.
        EXPECT_EQ(Run(dialog), !c.fCloses);
        // Lets go of both mouse buttons, so the next case does not start with one held.
        LeftUp(300, 230);
        RightUp(300, 230);
        Run(dialog);
    }
    EXPECT_TRUE(SlotAsBefore());
}
} // namespace
