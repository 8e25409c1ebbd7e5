// The quantity and price dialog driven through the real input queue: the
// default split, the arrows' steps of one and five within the stack, the
// weights and prices of both parts, OK and Enter refusing a purchase the
// party cannot pay for, typing the split part, and the results of OK,
// Cancel and Esc.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "InfoDialogSupport.h"
#include "platform/Input.h"
#include "ui/dialogs/QuantityDialog.h"

namespace
{
using infotest::KEY_ENTER;
using infotest::KEY_ESCAPE;

// The dialog's screen position. The typing test adds its field offsets to these two, so its click
// follows the dialog: 161 + 188 + 48 = 397 across and 148 + 111 + 5 = 264 down.
constexpr INT32 X = 161;
constexpr INT32 Y = 148;
constexpr INT32 ITEM = 3;
constexpr INT32 PRICE_EACH = 10;
constexpr UINT32 KEY_BACKSPACE = 8;

// Holds a stack of twelve items and opens a real dialog over it. The tests queue clicks and keys,
// run a frame, then read the dialog's public counts, labels, buttons and result. Input has no
// effect on these until a frame has run, so an expectation placed before Run or ClickButton would
// still see the old state.
class QuantityDialogTest : public infotest::InfoDialogTest
{
  protected:
    void SetUp() override
    {
        // The base set-up comes first, since the item table and the fakes changed below belong to
        // it.
        InfoDialogTest::SetUp();
        Item(ITEM).ubMaxPerSlot = 20;
        Item(ITEM).usWeight = 15;
        m_stack = PCItem{ITEM, 12, 0, 1, 0, 0, 0, 0, 0};
        // The price depends on the count in the item passed and doubles for a purchase: six items
        // cost 6 * 10 * 2 = 120 to buy and bring 60 when sold.
        m_fakes.conversation.onItemTradePrice = [](const PCItem* pItem, bool fPurchase)
        { return pItem->ubCount * PRICE_EACH * (fPurchase ? 2 : 1); };
    }

    // A dialog made as its openers make it, run for one frame.
    std::unique_ptr<QuantityDialog> Open(INT32 iType, INT32 iAmount)
    {
        // The dialog gets the address of the fixture's stack, which outlives it because the stack
        // is a member.
        auto pDialog = std::make_unique<QuantityDialog>(iType, &m_stack, iAmount);
        pDialog->SetTitle(u"");
        pDialog->SetPosition(X, Y);
        // Run returns true while the dialog is still open, so this also shows that opening alone
        // does not close it.
        EXPECT_TRUE(Run(*pDialog));
        EXPECT_EQ(pDialog->uiStatus, DIALOG_OK);
        return pDialog;
    }
    // A slot without a label, or a label without text, gives an empty string. A wrong index then
    // fails the comparison instead of building a string from a null pointer.
    static std::u16string Label(const QuantityDialog& dialog, INT32 i)
    {
        return dialog.apLabels[i] && dialog.apLabels[i]->LabelText()
                   ? dialog.apLabels[i]->LabelText()
                   : u"";
    }
    // Clicks three pixels inside the button's corner and runs the frame that handles it. On the
    // arrows a right click moves five and a left click one. The result of Run is dropped, so a
    // test whose click may close the dialog has to look at fOpen.
    void ClickButton(QuantityDialog& dialog, INT32 iButton, bool fRight = false)
    {
        const dvButton& button = *dialog.apButtons[iButton];
        ClickIn(dialog, button.GetX() + 3, button.GetY() + 3, fRight);
        Run(dialog);
    }

    PCItem m_stack{};
};

TEST_F(QuantityDialogTest, TheStackIsSplitByDefaultAsItsSlotSizeSays)
{
    struct Case
    {
        UINT8 ubMaxPerSlot;
        UINT8 ubCount;
        INT32 iAmount;
        INT32 iSplit;
    };
    // An amount of -1 asks for the default: twelve items split into 6 with a slot size of 20 but
    // into 1 with a slot size of 10, and a single item rounds down to 0. An explicit amount is
    // kept up to the size of the stack, so 30 becomes 12.
    const Case cases[] = {
        {20, 12, -1, 6}, {10, 12, -1, 1}, {20, 1, -1, 0}, {20, 12, 4, 4}, {20, 12, 30, 12},
    };
    for (const Case& c : cases)
    {
        Item(ITEM).ubMaxPerSlot = c.ubMaxPerSlot;
        m_stack.ubCount = c.ubCount;
        // No frame is run here: the constructor alone settles the split.
        QuantityDialog dialog(QUANTITY_SPLIT, &m_stack, c.iAmount);
        EXPECT_EQ(dialog.iSplit, c.iSplit) << int(c.ubMaxPerSlot) << " " << c.iAmount;
        EXPECT_EQ(dialog.iStays, c.ubCount - c.iSplit);
        EXPECT_EQ(dialog.iTotal, c.ubCount);
    }
}

TEST_F(QuantityDialogTest, TheArrowsMoveOneOrFiveWithinTheStackAndShowWeights)
{
    auto pDialog = Open(QUANTITY_SPLIT, 9);
    QuantityDialog& dialog = *pDialog;
    // Label 2 is the count that stays, label 7 its weight and label 9 the weight split off.
    // Weights are in tenths: 3 * 15 = 45 shows as 4.5 and 9 * 15 = 135 as 13.5.
    EXPECT_EQ(Label(dialog, 2), u"3");
    EXPECT_EQ(Label(dialog, 7), u"4.5");
    EXPECT_EQ(Label(dialog, 9), u"13.5");

    // Five are asked for but only three stay, so three move and the arrow that has nothing left to
    // move is disabled.
    ClickButton(dialog, QUANTITY_MOVE_ACROSS, true);
    EXPECT_EQ(dialog.iStays, 0);
    EXPECT_EQ(dialog.iSplit, 12);
    EXPECT_FALSE(dialog.apButtons[QUANTITY_MOVE_ACROSS]->IsEnabled());
    EXPECT_TRUE(dialog.apButtons[QUANTITY_MOVE_BACK]->IsEnabled());
    EXPECT_EQ(dialog.pNumber->iValue, 12);

    ClickButton(dialog, QUANTITY_MOVE_BACK);
    EXPECT_EQ(dialog.iSplit, 11);
    EXPECT_EQ(dialog.iStays, 1);
    EXPECT_TRUE(dialog.apButtons[QUANTITY_MOVE_ACROSS]->IsEnabled());

    // From eleven the steps of five give 6, 1 and then 0, the last one cut short at the end of the
    // stack.
    for (int i = 0; i < 3; ++i)
        ClickButton(dialog, QUANTITY_MOVE_BACK, true);
    EXPECT_EQ(dialog.iSplit, 0);
    EXPECT_EQ(dialog.iStays, 12);
    EXPECT_FALSE(dialog.apButtons[QUANTITY_MOVE_BACK]->IsEnabled());
    EXPECT_FALSE(dialog.apButtons[QUANTITY_OK_BUTTON]->IsEnabled()) << "nothing split off";

    // A direct call refreshes the labels without a frame: 4 * 15 = 60 shows as 6.0, and eight
    // stay.
    dialog.MoveAcross(4);
    EXPECT_EQ(Label(dialog, 9), u"6.0");
    EXPECT_EQ(Label(dialog, 2), u"8");
}

TEST_F(QuantityDialogTest, APurchaseThePartyCannotPayForIsRefusedByOkAndEnter)
{
    gStatus.uiPartyGold = 100;
    auto pDialog = Open(QUANTITY_BUY, 6);
    QuantityDialog& dialog = *pDialog;
    EXPECT_EQ(Label(dialog, 0), T(276));
    EXPECT_EQ(Label(dialog, 1), T(275));
    // Label 13 is the price of the part bought and label 11 that of the part left. Both are 6 * 20
    // = 120, which is more than the 100 gold.
    EXPECT_EQ(Label(dialog, 13), u"120");
    EXPECT_EQ(Label(dialog, 11), u"120");
    EXPECT_FALSE(dialog.apButtons[QUANTITY_OK_BUTTON]->IsEnabled());
    Key(KEY_ENTER);
    EXPECT_TRUE(Run(dialog)) << "Enter answers only what OK would";
    ClickButton(dialog, QUANTITY_OK_BUTTON);
    EXPECT_TRUE(dialog.fOpen);

    // One item fewer costs 5 * 20 = 100, exactly the party's gold, and that is enough to enable
    // OK. The seven left are priced at 140.
    ClickButton(dialog, QUANTITY_MOVE_BACK);
    EXPECT_EQ(Label(dialog, 13), u"100");
    EXPECT_EQ(Label(dialog, 11), u"140");
    EXPECT_TRUE(dialog.apButtons[QUANTITY_OK_BUTTON]->IsEnabled());
    Key(KEY_ENTER);
    EXPECT_FALSE(Run(dialog));
    EXPECT_EQ(dialog.iResult, QUANTITY_OK);
    EXPECT_EQ(dialog.iSplit, 5);
}

TEST_F(QuantityDialogTest, ASaleAsksNothingOfThePartysGold)
{
    gStatus.uiPartyGold = 0;
    auto pDialog = Open(QUANTITY_SELL, 12);
    QuantityDialog& dialog = *pDialog;
    EXPECT_EQ(Label(dialog, 0), T(268));
    EXPECT_EQ(Label(dialog, 1), T(274));
    // Twelve items sold at the single price bring 120. With no gold at all OK is still enabled, so
    // the check on gold applies to purchases only.
    EXPECT_EQ(Label(dialog, 13), u"120");
    EXPECT_EQ(Label(dialog, 11), u"0") << "no item stays";
    EXPECT_TRUE(dialog.apButtons[QUANTITY_OK_BUTTON]->IsEnabled());
    ClickButton(dialog, QUANTITY_OK_BUTTON);
    EXPECT_FALSE(dialog.fOpen);
    EXPECT_EQ(dialog.iResult, QUANTITY_OK);
}

TEST_F(QuantityDialogTest, TypingTheSplitPartMovesTheRestToTheStaysSide)
{
    auto pDialog = Open(QUANTITY_SPLIT, 6);
    QuantityDialog& dialog = *pDialog;
    ClickIn(dialog, X + 188 + 48, Y + 111 + 5);
    ASSERT_EQ(dialog.pFocus, dialog.pNumber);
    ASSERT_TRUE(dialog.pNumber->fEditing);
    // Erasing the 6 leaves an empty field, which counts as 0 and sends the whole stack to the
    // other side.
    Key(KEY_BACKSPACE);
    EXPECT_TRUE(Run(dialog));
    EXPECT_EQ(dialog.iSplit, 0);
    EXPECT_EQ(dialog.iStays, 12);
    Key('3');
    EXPECT_TRUE(Run(dialog));
    EXPECT_EQ(dialog.iSplit, 3);
    EXPECT_EQ(dialog.iStays, 9);
    EXPECT_EQ(Label(dialog, 2), u"9");
    // The digit would make 39. Since that exceeds the twelve in the stack, the split keeps its
    // last accepted value of 3.
    Key('9');
    EXPECT_TRUE(Run(dialog));
    EXPECT_EQ(dialog.iSplit, 3) << "39 is more than the stack";
}

TEST_F(QuantityDialogTest, CancelAndEscCloseWithTheirResults)
{
    {
        // The inner scope destroys this dialog before the second one is opened.
        auto pDialog = Open(QUANTITY_SPLIT, -1);
        ClickButton(*pDialog, QUANTITY_CANCEL_BUTTON);
        EXPECT_FALSE(pDialog->fOpen);
        EXPECT_EQ(pDialog->iResult, QUANTITY_CANCEL);
    }
    auto pDialog = Open(QUANTITY_SPLIT, -1);
    Key(KEY_ESCAPE);
    EXPECT_FALSE(Run(*pDialog));
    // Esc closes the dialog with QUANTITY_OPEN as its result, not QUANTITY_CANCEL, so code that
    // tests only for the cancel result does not notice Esc.
    EXPECT_EQ(pDialog->iResult, QUANTITY_OPEN);
}
} // namespace
