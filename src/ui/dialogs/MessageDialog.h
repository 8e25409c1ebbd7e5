#pragma once
// The modal box that tells the player something or asks yes or no: the text
// word-wrapped and centred, OK alone or Yes and No below it, and a result
// byte (1 OK or Yes, 0 No or Esc) the owner reads once the box has closed.
// Screens derive their own boxes from it and may replace HandleKey.

#include <string>
#include <vector>

#include "platform/Types.h"
#include "ui/dialogs/Dialog.h"

struct Button;
struct InputEvent;

// Wrapping keeps to this many lines of this many characters.
inline constexpr UINT32 MESSAGE_MAX_LINES = 32;
inline constexpr size_t MESSAGE_MAX_LINE_LENGTH = 255;

// dvMessageDialog::Create's states beyond the base's.
inline constexpr UINT32 MESSAGE_NO_EDGE = 3;
inline constexpr UINT32 MESSAGE_NO_BUTTON = 6;

class dvMessageDialog : public CDialog
{
  public:
    dvMessageDialog() = default;
    ~dvMessageDialog() override;

    UINT32 Create() override;
    void Release() override;
    void Update() override;
    UINT32 GetDialogType() override;
    bool ProcessInput() override;
    // A key-down event; answers the open byte.
    virtual bool HandleKey(const InputEvent& event);

    void SetMessage(const WCHAR16* wzText, UINT32 uiLineCount, UINT16 usLineLength,
                    UINT8 fShowFirst, UINT8 fShowSecond, UINT8 fFit, UINT8 fWrap, INT32 iMaxWidth,
                    INT32 iMaxHeight);
    void SetSizeCentered(INT32 iWidth, INT32 iHeight);
    // Word-wraps the text to the box's width; the number of lines.
    UINT32 SplitIntoLines(const WCHAR16* wzText);

    const std::vector<std::u16string>& Lines() const { return m_lines; }

    static void FirstButton(Button* pButton, UINT32 uiReason);
    static void SecondButton(Button* pButton, UINT32 uiReason);

    UINT8 ubResult = 0;
    UINT8 fMessageOpen = 1;
    INT16 sEdgeSet = -1;
    INT32 iTextArea = -1;
    INT32 iFirstButton = -1;
    INT32 iFirstImage = -1;
    INT32 iSecondButton = -1;
    INT32 iSecondImage = -1;
    UINT8 fShowFirstButton = 0;
    UINT8 fShowSecondButton = 0;

  private:
    void CloseWith(UINT8 ubAnswer);
    void FitToLines(INT32 iMaxWidth, INT32 iMaxHeight);
    void ReleaseControls();

    std::vector<std::u16string> m_lines;
};
