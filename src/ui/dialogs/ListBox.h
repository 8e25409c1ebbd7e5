#pragma once
// The modal list box: a titled, scrollable list of wide-text lines, each
// with a value of the caller's, picked with the mouse or the keys and
// confirmed with OK, Enter or a second press on the selected line, or
// cancelled with Cancel or Esc (the selection is then -1). Every visible
// part is a platform button; the dialog prints the lines over the list area.

#include <string>
#include <vector>

#include "platform/Types.h"
#include "ui/dialogs/Dialog.h"

struct Button;
struct InputEvent;

// The chooser's pieces, all under Data\Dialogs.
inline constexpr const char* LISTBOX_EDGE_FILE = "Data\\Dialogs\\DialogEdge.DVG";
inline constexpr const char* LISTBOX_INLAY_FILE = "Data\\Dialogs\\DialogInlay.DVG";
inline constexpr const char* LISTBOX_INLAY_BACKGROUND = "Data\\Dialogs\\DialogBackground_dark.DVG";
inline constexpr const char* LISTBOX_UP_FILE = "Data\\Dialogs\\DialogUpArrow.DVG";
inline constexpr const char* LISTBOX_DOWN_FILE = "Data\\Dialogs\\DialogDownArrow.DVG";
inline constexpr const char* LISTBOX_THUMB_FILE = "Data\\Dialogs\\DialogSlideBar.DVG";
inline constexpr const char* DIALOG_CONFIRMATION_FILE = "Data\\Dialogs\\DialogConfirmation.DVG";

// dvListBox::Create's states beyond the base's.
inline constexpr UINT32 LISTBOX_NO_INLAY = 4;
inline constexpr UINT32 LISTBOX_NO_BUTTON = 6;

// A name a directory search adds is kept to this many characters.
inline constexpr size_t LISTBOX_MAX_FILE_NAME = 256;

class dvListBox : public CDialog
{
  public:
    dvListBox();
    ~dvListBox() override;

    UINT32 Create() override;
    void Release() override;
    void Update() override;
    UINT32 GetDialogType() override;
    void SetTitle(const WCHAR16* wzText) override;
    bool ProcessInput() override;

    // The new item's index; -1 for a null text.
    INT32 AddItem(const WCHAR16* wzText, INT32 iValue);
    // Every file the narrow pattern finds below the game directory, value 0;
    // the number of lines added.
    INT32 AddFiles(const char* zPattern, bool fKeepExtension);
    // The files the open libraries hold for the pattern (FindLibraryFileNames),
    // value 0, leaving out a name the list already has (a loose file of the
    // same name is the one that opens); the number of lines added.
    INT32 AddLibraryFiles(const char* zPattern, bool fKeepExtension);
    // An index at or beyond the count yields item 0 (an empty list: none, 0).
    const WCHAR16* GetItemText(INT32 iIndex) const;
    INT32 GetItemValue(INT32 iIndex) const;
    void SetSelection(INT32 iIndex);
    INT32 GetSelection() const { return iSelection; }
    INT32 GetVisibleLineCount() const;
    INT32 GetCount() const { return static_cast<INT32>(m_texts.size()); }
    INT32 GetTopLine() const { return iTopLine; }

    // The button callbacks.
    static void ListClick(Button* pButton, UINT32 uiReason);
    static void UpArrow(Button* pButton, UINT32 uiReason);
    static void DownArrow(Button* pButton, UINT32 uiReason);
    static void TrackClick(Button* pButton, UINT32 uiReason);
    static void OkButton(Button* pButton, UINT32 uiReason);
    static void CancelButton(Button* pButton, UINT32 uiReason);

    UINT32 uiSelectionColour;
    INT32 iTitleBar = -1;
    INT32 iBottomBar = -1;
    INT16 sInlaySet = -1;
    INT32 iListArea = -1;
    INT32 iUpButton = -1;
    INT32 iUpImage = -1;
    INT32 iDownButton = -1;
    INT32 iDownImage = -1;
    INT32 iThumbButton = -1;
    INT32 iThumbImage = -1;
    INT16 sTrackSet = -1;
    INT32 iTrackButton = -1;
    INT32 iOkButton = -1;
    INT32 iOkImage = -1;
    INT32 iCancelButton = -1;
    INT32 iCancelImage = -1;
    UINT8 fScrollBarShown = 0;
    INT32 iTopLine = 0;
    INT32 iSelection = -1;
    INT16 sEdgeSet = -1;

  private:
    void ReleaseControls();
    bool MakeImageButtons();
    void PlaceBottomBar();
    INT32 FontHeight() const;
    INT32 ListTop() const;
    INT32 ListHeight() const;
    void DrawScrollBar(INT32 iListX, INT32 iListWidth, INT32 iHeight);
    void DrawLines(INT32 iListX, INT32 iListWidth, INT32 iLines);
    void HandleKey(const InputEvent& event);
    void Close(bool fCancel);
    bool HasListedText(const std::string& name) const;

    std::vector<std::u16string> m_texts;
    std::vector<INT32> m_values;
};
