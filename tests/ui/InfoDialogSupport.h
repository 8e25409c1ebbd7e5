#pragma once
// The information and quantity dialogs on the real platform: their images
// written by the test (each frame of an icon sheet in a colour of its own,
// so that a pixel tells the frame drawn), the item database, game texts
// "Text n" and the dialog font of UiTest, and the mouse through the hooks
// and the real input queue.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "UiTestSupport.h"
#include "game/Gameloop.h"
#include "game/GameplayDatabase.h"
#include "game/GameplayInit.h"
#include "game/PCItem.h"
#include "platform/Button.h"
#include "ui/dialogs/Dialog.h"
#include "ui/dialogs/DialogInterface.h"
#include "ui/dialogs/dvTextList.h"

namespace infotest
{
inline constexpr UINT32 KEY_ENTER = 13;
inline constexpr UINT32 KEY_ESCAPE = 27;
inline constexpr INT32 ITEM_COUNT = 8;
inline constexpr UINT8 WINDOW_INDEX = 22; // the dialogs' background tile

// The frame buffer's 565 value of an index of the test palette.
inline UINT16 Colour(UINT8 ubIndex)
{
    const UINT32 r = ubIndex, g = 255u - ubIndex, b = (ubIndex * 7u) & 0xFFu;
    return static_cast<UINT16>(((r >> 3) << 11) | ((g >> 2) << 5) | (b >> 3));
}

// The index that frame f of an icon sheet is drawn in.
inline UINT8 FrameIndex(INT32 iFrame)
{
    return static_cast<UINT8>(8 * iFrame + 4);
}

class InfoDialogTest : public uitest::UiTest
{
  protected:
    void SetUp() override;
    void TearDown() override;

    // Every line of a text list as it reads ("heading: text").
    static std::vector<std::u16string> Lines(const dvTextList& list);
    static std::u16string T(INT32 iText) { return uitest::ToWide("Text " + std::to_string(iText)); }
    static std::u16string W(const std::string& text) { return uitest::ToWide(text); }

    // A click through the hooks, each step followed by the dialog's input.
    static void ClickIn(CDialog& dialog, INT32 x, INT32 y, bool fRight = false);
    static void Key(UINT32 uiKey) { QueueInputEvent(KEY_DOWN, uiKey, 0); }
    // The dialog's frame: its drawing, then its input.
    static bool Run(CDialog& dialog)
    {
        DialogProcess(&dialog);
        return DialogIsActive(&dialog);
    }

    // A glyph of the test font starts at (x, y) over a window of the tile
    // colour the dialog images use.
    bool GlyphOnWindow(INT32 x, INT32 y) const
    {
        const UINT16 usTile = Colour(WINDOW_INDEX);
        return m_host.Pixel(x, y) != usTile && m_host.Pixel(x - 1, y) == usTile &&
               m_host.Pixel(x, y - 1) == usTile &&
               m_host.Pixel(x + uitest::GLYPH_INK - 1, y) != usTile;
    }

    ItemDBRecord& Item(INT32 iItemNo) { return m_items[static_cast<size_t>(iItemNo)]; }
    // A party of one able member in slot 2 (whose skills the tests set).
    PCRecord& Member() { return m_chars[2]; }

    std::vector<ItemDBRecord> m_items;
    PCRecord m_chars[MAX_CHARS] = {};
    XCharRecord m_xchars[MAX_CHARS] = {};

  private:
    ItemDBRecord* m_pSavedItems = nullptr;
    UINT32 m_uiSavedItemCount = 0;
    PCRecord* m_pSavedChars = nullptr;
    XCharRecord* m_pSavedXChars = nullptr;
    INT32 m_iSavedTextFont = -1;
};
} // namespace infotest
