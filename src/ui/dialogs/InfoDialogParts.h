#pragma once
// Pieces the information and quantity dialogs share: the owning dialog of a
// button (kept in its platform button's user value) and of a scroll bar,
// game texts by number, and the joining of parts into one text.

#include <string>

#include "platform/Button.h"
#include "platform/Types.h"
#include "platform/WideString.h"
#include "ui/dialogs/Dialog.h"
#include "ui/dialogs/dvButton.h"

// A scroll bar whose change callback finds its dialog.
class dvOwnedScrollBar : public dvScrollBar
{
  public:
    CDialog* pOwner = nullptr;
};

inline void SetButtonOwner(dvButton& button, CDialog* pDialog)
{
    if (button.ButtonId() != -1)
        SetButtonUserData(button.ButtonId(), 1, reinterpret_cast<uintptr_t>(pDialog));
}

template <typename T> T* ButtonOwner(dvButton* pButton)
{
    return pButton ? reinterpret_cast<T*>(pButton->GetValue()) : nullptr;
}

template <typename T> T* ScrollBarOwner(dvScrollBar* pBar)
{
    return pBar ? static_cast<T*>(static_cast<dvOwnedScrollBar*>(pBar)->pOwner) : nullptr;
}

// Game text n, "" when the table has none.
const WCHAR16* DialogGameText(INT32 iText);

// Parts joined with ", " in a buffer of a fixed number of characters: a part
// or separator that would not fit with the terminator is left out.
class TextJoiner
{
  public:
    explicit TextJoiner(size_t uiCapacity = 256) : m_uiCapacity(uiCapacity) {}
    void Add(const WideString& part);
    bool Empty() const { return m_fEmpty; }
    const WideString& Text() const { return m_text; }

  private:
    void Append(const WideString& text);

    size_t m_uiCapacity;
    WideString m_text;
    bool m_fEmpty = true;
};

// Titles of the information pages: in the text font and the title palette,
// printed into the frame buffer and flagged for the screen.
INT32 InfoTitleFont();
INT32 InfoTitleWidth(const WCHAR16* wzText);
void PrintInfoTitle(INT32 x, INT32 y, const WCHAR16* wzText);
