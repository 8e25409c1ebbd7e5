#pragma once
// A small right-aligned field of a dialog that shows a signed number and,
// while editing, lets the player change it digit by digit at a caret. It
// tells its owner about every change of its value and redraws over a
// dvButton that serves as its background box.

#include "platform/Types.h"
#include "ui/Controls.h"

class CDialog;
class dvButton;
struct InputEvent;

class NumberEntry
{
  public:
    // ppFocus is the owner's focused-control slot, cleared when editing ends.
    NumberEntry(INT32 iControlId, const ControlRect& rect, INT32 iValue, INT32 iFont,
                CDialog* pOwner, dvButton* pBackground, NumberEntry** ppFocus = nullptr);

    void SetValue(INT32 iValue);
    void SetEditing(bool fOn);
    void BeginEdit(bool fOn, INT32 iClickX);
    bool HandleKey(const InputEvent& event);
    void Draw(bool fForce);
    // The number as it is shown.
    std::u16string Text() const;

    ControlRect rect;
    INT32 iCaret = -1;
    INT32 iFont = 0;
    INT32 iValue = 0;
    UINT8 fDirty = 0;
    UINT8 fEditing = 0;
    INT32 iMaximum = -1;
    CDialog* pOwner = nullptr;
    dvButton* pBackground = nullptr;
    INT32 iControlId = 0;

  private:
    void MarkDirty();
    void ClearFocus();
    // The value read back from an edited text, then the owner told.
    void TakeText(const std::u16string& text);
    void TypeDigit(char16_t wcDigit);
    void Backspace();
    void Delete();
    void DrawCaret(INT32 y) const;

    NumberEntry** ppFocus = nullptr;
};
