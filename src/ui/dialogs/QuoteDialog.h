#pragma once
// Lets the player hear a character being created: its portrait, one of its
// quotes as text, and 750 ms after the first redraw the quote in its voice.
// Quotes are spoken for party members only, so the character stands in
// party slot 0 while the dialog is open; the slot is given back on release.

#include <memory>

#include "game/CharacterRecord.h"
#include "game/GameplayInit.h"
#include "platform/Types.h"
#include "ui/Controls.h"
#include "ui/dialogs/Dialog.h"

inline constexpr const char* QUOTE_BACKGROUND_FILE = "Data\\Dialogs\\popup_quote.dvg";
inline constexpr INT32 QUOTE_DIALOG_X = 135;
inline constexpr INT32 QUOTE_DIALOG_Y = 192;
inline constexpr UINT32 QUOTE_PLAY_DELAY = 750;

class QuoteDialog : public CDialog
{
  public:
    explicit QuoteDialog(PCRecord* pCharacter);
    ~QuoteDialog() override;

    UINT32 Create() override;
    void Release() override;
    void Update() override;
    UINT32 GetDialogType() override { return DIALOG_TYPE_QUOTE; }
    bool ProcessInput() override;

    TextLabel* GetLabel() const { return m_label.get(); }

    UINT8 fPlayed = 0;
    PCRecord* pCharacter = nullptr;
    UINT8 fShown = 0;
    UINT32 uiShownTime = 0;

  private:
    void SwapIntoSlot0();
    void RestoreSlot0();
    void MakeLabel();
    bool HandleKey(const InputEvent& event);

    std::unique_ptr<TextLabel> m_label;
    // Party slot 0 as it was before the character took it; held only while
    // the slot is swapped.
    bool m_fSwapped = false;
    PCRecord m_savedPC{};
    RPCRecord m_savedRPC{};
    XCharRecord m_savedXChar{};
    XCharLinks m_savedLinks{};
};
