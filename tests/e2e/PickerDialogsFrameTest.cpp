// The list box, the item pile dialog and the amount split dialog in the
// shipped program: the level runtime's choosers reach the real list box
// through the registered interface, the item pile dialog opens over a pile
// of demo items, and each is drawn into the frame buffer from the demo data
// and driven by mouse and keys through the input hooks and the real queue.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "DemoLevelSteps.h"
#include "FrontEndSteps.h"
#include "GameSession.h"
#include "fixtures/ImageWriters.h"
#include "game/GameplayInit.h"
#include "game/ItemManager.h"
#include "game/PCItem.h"
#include "level/Levels.h"
#include "level/TriggerVariables.h"
#include "platform/Button.h"
#include "platform/FileManager.h"
#include "platform/ImageWriters.h"
#include "platform/Input.h"
#include "platform/MouseRegion.h"
#include "platform/VideoSurface.h"
#include "render/Video2.h"
#include "services/InterfaceServices.h"
#include "services/ServiceRegistry.h"
#include "ui/VideoObjectTableData.h"
#include "ui/dialogs/ChestDialog.h"
#include "ui/dialogs/DialogInterface.h"
#include "ui/dialogs/ListBox.h"
#include "ui/dialogs/SplitAmountDialog.h"
#include "ui/dialogs/dvButton.h"

namespace
{
using e2e::GameSession;
using e2e::GameTest;

constexpr INT32 DEMO_LONG_SWORD = 1;
constexpr INT32 DEMO_LEATHER_HELM = 5;
constexpr UINT32 DEMO_LONG_SWORD_SUBTYPE = 1;
constexpr UINT32 DEMO_LEATHER_HELM_SUBTYPE = 40;
constexpr UINT32 KEY_RETURN = 13;
constexpr UINT32 KEY_ESCAPE = 27;
constexpr UINT32 KEY_END = 35;

// Pixels that are not transparent in a rectangle of the frame buffer.
INT32 Ink(INT32 x1, INT32 y1, INT32 x2, INT32 y2)
{
    INT32 iInk = 0;
    UINT32 uiPitch = 0;
    UINT8* pPixels = LockVideoSurface(FRAME_BUFFER, &uiPitch);
    if (pPixels == nullptr)
        return -1;
    for (INT32 y = y1; y < y2; ++y)
        for (INT32 x = x1; x < x2; ++x)
            iInk += reinterpret_cast<UINT16*>(pPixels + y * uiPitch)[x] != 0;
    UnlockVideoSurface(FRAME_BUFFER);
    return iInk;
}

// The frame buffer's pixels under a button.
std::vector<UINT16> Pixels(const dvButton* pButton)
{
    std::vector<UINT16> pixels;
    UINT32 uiPitch = 0;
    UINT8* pPixels = LockVideoSurface(FRAME_BUFFER, &uiPitch);
    if (pPixels == nullptr)
        return pixels;
    for (INT32 y = pButton->GetY(); y < pButton->GetY() + pButton->GetHeight(); ++y)
        for (INT32 x = pButton->GetX(); x < pButton->GetX() + pButton->GetWidth(); ++x)
            pixels.push_back(reinterpret_cast<UINT16*>(pPixels + y * uiPitch)[x]);
    UnlockVideoSurface(FRAME_BUFFER);
    return pixels;
}

INT32 Ink(const CDialog& dialog)
{
    return Ink(dialog.x, dialog.y, dialog.x + dialog.w, dialog.y + dialog.h);
}

// The hooks take screen coordinates: the game's picture lies where the
// window shows it.
constexpr auto& Mouse = e2e::GameScreenMouse;

bool ClickIn(CDialog* pDialog, INT32 x, INT32 y)
{
    Mouse(MSG_MOUSEMOVE, x, y);
    DialogIsActive(pDialog);
    Mouse(MSG_LBUTTONDOWN, x, y);
    DialogIsActive(pDialog);
    Mouse(MSG_LBUTTONUP, x, y);
    return DialogIsActive(pDialog);
}

bool ClickButton(CDialog* pDialog, const dvButton* pButton)
{
    return ClickIn(pDialog, pButton->GetX() + 3, pButton->GetY() + 3);
}

// The navigation keys are those beside the keypad.
void Key(UINT32 uiKey)
{
    const UINT32 uiFlags = uiKey >= 33 && uiKey <= 46 ? KEY_FLAG_EXTENDED : 0;
    KeyboardHookProc(0, uiKey, uiFlags);
    KeyboardHookProc(0, uiKey, uiFlags | KEY_FLAG_RELEASED);
}

void Drain()
{
    InputEvent event;
    while (GetInputEvent(&event))
    {
    }
}

class PickerDialogs : public GameTest
{
  protected:
    void SetUp() override
    {
        GameTest::SetUp();
        m_pSession = std::make_unique<GameSession>();
        ASSERT_EQ(m_pSession->Start(), "");
        // The dialogs open over the main menu, whose Load entry brought the
        // mouse regions up.
        e2e::SkipIntroToMainMenu(*m_pSession);
        m_pSession->Steps(3);
        Drain();
        // The tests measure each dialog's own ink.
        ClearFrameBuffer();
    }
    void TearDown() override
    {
        EXPECT_EQ(GetOpenDialogCount(), 0);
        ShutdownMouseRegions();
        m_pSession->Shutdown();
        m_pSession.reset();
        GameTest::TearDown();
    }
    std::unique_ptr<GameSession> m_pSession;
};

TEST_F(PickerDialogs, TheLevelChooserIsTheRealListBoxAndEnterChoosesALevel)
{
    auto* pDialog = static_cast<CDialog*>(CreateLevelSelectDialog());
    ASSERT_NE(pDialog, nullptr);
    auto* pList = dynamic_cast<dvListBox*>(pDialog);
    ASSERT_NE(pList, nullptr);
    INT32 levels[TEST_LEVEL_COUNT] = {};
    const INT32 iCount = static_cast<INT32>(LevelSelectEntries(levels, TEST_LEVEL_COUNT));
    ASSERT_GT(iCount, 0);
    EXPECT_EQ(pList->GetCount(), iCount);
    EXPECT_EQ((std::vector<INT32>{pDialog->x, pDialog->y, pDialog->w, pDialog->h}),
              (std::vector<INT32>{150, 75, 320, 280}));
    EXPECT_EQ(Ink(*pDialog), 0);
    DialogProcess(pDialog);
    ASSERT_EQ(pDialog->uiStatus, DIALOG_OK);
    EXPECT_EQ(Ink(*pDialog), pDialog->w * pDialog->h) << "window, bars, list and buttons";
    EXPECT_EQ(std::u16string(GetButton(pList->iTitleBar)->pText), u"Select Level:");
    Key(KEY_END);
    EXPECT_TRUE(DialogIsActive(pDialog));
    DialogProcess(pDialog);
    Key(KEY_RETURN);
    EXPECT_FALSE(DialogIsActive(pDialog));
    EXPECT_EQ(DialogListBoxGetSelection(pDialog), iCount - 1);
    EXPECT_EQ(static_cast<INT32>(DialogListBoxGetItemValue(pDialog, iCount - 1)),
              levels[iCount - 1]);
    delete pDialog;
    EXPECT_EQ(Ink(150, 75, 470, 355), 0) << "the area is cleared";
}

TEST_F(PickerDialogs, TheTriggerVariableListSelectsItsFirstRowAndEscCancels)
{
    auto* pDialog = static_cast<CDialog*>(CreateTriggerVariableListDialog());
    ASSERT_NE(pDialog, nullptr);
    DialogProcess(pDialog);
    ASSERT_EQ(pDialog->uiStatus, DIALOG_OK);
    EXPECT_EQ(DialogListBoxGetSelection(pDialog), TriggerVariableCount() > 0 ? 0 : -1);
    Key(KEY_ESCAPE);
    EXPECT_FALSE(DialogIsActive(pDialog));
    EXPECT_EQ(DialogListBoxGetSelection(pDialog), -1);
    delete pDialog;
}

TEST_F(PickerDialogs, APileOfDemoItemsIsGroupedTickedAndTakenIntoThePartyInventory)
{
    // The demo data has no item pictures yet: the two the rows show.
    const std::filesystem::path items = std::filesystem::path(GetGameDirectory()) / "Data/Items";
    std::filesystem::create_directories(items);
    const std::vector<UINT8> picture =
        WriteDvciFrames(fixtures::TestPalette(), {fixtures::SolidFrame(40, 30, 5)});
    for (UINT32 uiSubtype : {DEMO_LONG_SWORD_SUBTYPE, DEMO_LEATHER_HELM_SUBTYPE})
    {
        std::ofstream file(items / (std::string(DefaultItemImageName(uiSubtype)) + ".dvg"),
                           std::ios::binary);
        file.write(reinterpret_cast<const char*>(picture.data()),
                   static_cast<std::streamsize>(picture.size()));
    }
    // The world's item list, as a loaded level has it.
    const bool fOwnList = gXStatus.plsItemList == nullptr;
    if (fOwnList)
    {
        ASSERT_TRUE(InitItemLists());
    }
    const float position[3] = {0.0f, 0.0f, 0.0f};
    // The demo database has no chest item: an empty record heads the pile.
    ITEM_STRUCT* pContainer = CreateNewWorldItem(BAD_INDEX, position, 0, false);
    ASSERT_NE(pContainer, nullptr);
    for (INT32 iItemNo : {DEMO_LONG_SWORD, DEMO_LEATHER_HELM, DEMO_LONG_SWORD})
        ItemInfoAddToGroup(pContainer, CreateNewWorldItem(iItemNo, position, 0, false));
    ChestDialog* pChest = nullptr;
    m_pSession->StandIns().mainScreen.onMGSSetModalDialog = [&](CDialog* pDialog)
    {
        pChest = dynamic_cast<ChestDialog*>(pDialog);
        return true;
    };
    m_pSession->StandIns().conversation.onSkipSpeechOnClick = [] { return false; };
    GetInterfaceServices().ChestDialogOpen(pContainer);
    ASSERT_NE(pChest, nullptr);
    EXPECT_EQ(ItemInfoGetNumInGroup(pContainer), 1u) << "the dialog holds the items";
    ASSERT_EQ(pChest->GetCount(), 3);
    EXPECT_EQ(e2e::Copy(pChest->GetItem(0)->Item.iItemNo), DEMO_LONG_SWORD);
    EXPECT_EQ(e2e::Copy(pChest->GetItem(1)->Item.iItemNo), DEMO_LONG_SWORD)
        << "identical items together";
    EXPECT_EQ(e2e::Copy(pChest->GetItem(2)->Item.iItemNo), DEMO_LEATHER_HELM);

    DialogProcess(pChest);
    ASSERT_EQ(pChest->uiStatus, DIALOG_OK);
    EXPECT_EQ(pChest->GetRowCount(), 3);
    EXPECT_EQ(Ink(*pChest), pChest->w * pChest->h);
    // The four buttons lie on the bottom panel: drawn again alone, each
    // leaves the picture as it was, so nothing covered it.
    for (INT32 iButton : {ChestDialog::SELECT_ALL, ChestDialog::TAKE_FOR_PARTY,
                          ChestDialog::TAKE_FOR_CHARACTER, ChestDialog::DONE})
    {
        dvButton* pButton = pChest->GetButton(iButton);
        ASSERT_NE(pButton, nullptr);
        const std::vector<UINT16> shown = Pixels(pButton);
        pButton->fDirty = 1;
        pButton->Draw();
        EXPECT_EQ(Pixels(pButton), shown) << "button " << iButton << " is painted over";
    }
    const UINT32 uiBefore = gStatus.uiPartyItemCount;
    // Taking with nothing ticked changes nothing.
    EXPECT_TRUE(ClickButton(pChest, pChest->GetButton(ChestDialog::TAKE_FOR_PARTY)));
    EXPECT_EQ(pChest->GetCount(), 3);
    for (INT32 iRow : {0, 1})
    {
        EXPECT_TRUE(ClickButton(pChest, pChest->GetButton(ChestDialog::FIRST_ROW + iRow)));
        DialogProcess(pChest);
    }
    EXPECT_TRUE(pChest->IsSelected(0) && pChest->IsSelected(1) && !pChest->IsSelected(2));
    EXPECT_TRUE(ClickButton(pChest, pChest->GetButton(ChestDialog::TAKE_FOR_PARTY)));
    DialogProcess(pChest);
    ASSERT_EQ(pChest->GetCount(), 1);
    EXPECT_EQ(e2e::Copy(pChest->GetItem(0)->Item.iItemNo), DEMO_LEATHER_HELM);
    EXPECT_EQ(e2e::Copy(gStatus.uiPartyItemCount), uiBefore + 2);
    Key(KEY_ESCAPE);
    EXPECT_FALSE(DialogIsActive(pChest));
    delete pChest;
    // What was left went back into the pile.
    ASSERT_EQ(ItemInfoGetNumInGroup(pContainer), 2u);
    EXPECT_EQ(e2e::Copy(ItemInfoGroupGetNext(pContainer)->Item.iItemNo), DEMO_LEATHER_HELM);
    FreeItemPile(pContainer);
    if (fOwnList)
        ReleaseItemLists();
}

TEST_F(PickerDialogs, TheSplitDialogOfCreateDialogIsDrawnFromTheDemoData)
{
    auto* pSplit = static_cast<SplitAmountDialog*>(CreateDialog(DIALOG_TYPE_SPLIT));
    ASSERT_NE(pSplit, nullptr);
    pSplit->iTotal = pSplit->iStays = 12;
    DialogProcess(pSplit);
    ASSERT_EQ(pSplit->uiStatus, DIALOG_OK);
    EXPECT_EQ(Ink(*pSplit), pSplit->w * pSplit->h);
    for (int i = 0; i < 7; ++i)
    {
        EXPECT_TRUE(ClickButton(pSplit, pSplit->GetButton(SplitAmountDialog::MOVE_ACROSS)));
        DialogProcess(pSplit);
    }
    EXPECT_EQ(pSplit->iSplit, 7);
    EXPECT_FALSE(ClickButton(pSplit, pSplit->GetButton(SplitAmountDialog::OK_BUTTON)));
    EXPECT_EQ(pSplit->ubResult, SPLIT_OK);
    delete pSplit;
}
} // namespace
