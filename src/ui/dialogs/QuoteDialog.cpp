/*
 * Shows a character's quote by lending it party slot 0 until Release. Create puts the character in
 * the slot and asks the conversation services for the text. Update draws the label and portrait
 * and notes when the dialog first appeared. ProcessInput starts the voice once after the delay and
 * closes on a click or one of four keys. Release stops the voice and puts the saved slot back; the
 * destructor calls it too, after the close callback.
 */
#include "ui/dialogs/QuoteDialog.h"

#include "game/Gameloop.h"
#include "platform/Clock.h"
#include "platform/Input.h"
#include "platform/VideoSurface.h"
#include "services/ConversationServices.h"
#include "services/ServiceRegistry.h"
#include "ui/dialogs/InfoDialogParts.h"

namespace
{
constexpr INT32 DIALOG_W = 369;
constexpr INT32 DIALOG_H = 96;
constexpr INT32 PREVIEW_SLOT = 0;
constexpr INT32 QUOTE_KIND = 0;
constexpr UINT32 QUOTE_VOLUME = 127;
constexpr UINT32 QUOTE_TEXT_SIZE = 512;
constexpr ControlRect LABEL_RECT = {121, 24, 345, 72};
constexpr UINT32 LABEL_FLAGS = 10;
constexpr INT32 LABEL_SHADE = 4;
constexpr INT32 PORTRAIT_X = 11;
constexpr INT32 PORTRAIT_Y = 11;
constexpr UINT32 PORTRAIT_BLT_FLAGS = 0;
constexpr UINT32 KEY_BACKSPACE = 8;
constexpr UINT32 KEY_ENTER = 13;
constexpr UINT32 KEY_ESCAPE = 27;
constexpr UINT32 KEY_SPACE = 32;
} // namespace

QuoteDialog::QuoteDialog(PCRecord* pPC) : pCharacter(pPC)
{
    SetSize(DIALOG_W, DIALOG_H);
    SetBackground(QUOTE_BACKGROUND_FILE, 0);
}

// The callback pointer is cleared before the call, so the opener is told once. It is told before
// Release, while the members can still be read, and it must not delete the dialog, whose
// destruction is already under way.
QuoteDialog::~QuoteDialog()
{
    if (DialogCloseCallback pfnCallback = pfnClose)
    {
        pfnClose = nullptr;
        pfnCallback(this);
    }
    QuoteDialog::Release();
}

void QuoteDialog::SwapIntoSlot0()
{
    PCRecord* pSlot = PartyPC(PREVIEW_SLOT);
    XCharRecord* pXChar = PartyXChar(PREVIEW_SLOT);
    // A second swap would save the previewed character as the slot's owner and lose the real one,
    // so m_fSwapped blocks it.
    if (m_fSwapped || pCharacter == nullptr || pSlot == nullptr || pXChar == nullptr)
        return;
    m_savedPC = *pSlot;
    m_savedRPC = gXStatus.RPC[PREVIEW_SLOT];
    m_savedXChar = *pXChar;
    // The reset below clears the slot's live item pointers too.
    m_savedLinks = gXStatus.XCharLink[PREVIEW_SLOT];
    m_fSwapped = true;
    *pSlot = *pCharacter;
    pSlot->fInParty = 1;
    ResetXCharRecord(PREVIEW_SLOT);
    ResetRPCRecord(PREVIEW_SLOT);
    pXChar->iNPCIndex = -1;
}

void QuoteDialog::RestoreSlot0()
{
    PCRecord* pSlot = PartyPC(PREVIEW_SLOT);
    XCharRecord* pXChar = PartyXChar(PREVIEW_SLOT);
    if (!m_fSwapped || pSlot == nullptr || pXChar == nullptr)
        return;
    *pSlot = m_savedPC;
    gXStatus.RPC[PREVIEW_SLOT] = m_savedRPC;
    *pXChar = m_savedXChar;
    gXStatus.XCharLink[PREVIEW_SLOT] = m_savedLinks;
    m_fSwapped = false;
}

void QuoteDialog::MakeLabel()
{
    char16_t wzText[QUOTE_TEXT_SIZE] = {};
    // The text is fetched for slot 0, so Create has to swap first. When the fetch fails the label
    // is made with an empty text.
    if (!GetConversationServices().PCQuoteText(PartyPC(PREVIEW_SLOT), QUOTE_KIND, 0, 0,
                                               QUOTE_VOLUME, wzText, QUOTE_TEXT_SIZE))
        wzText[0] = 0;
    m_label = std::make_unique<TextLabel>();
    m_label->LabelInit({x + LABEL_RECT.x1, y + LABEL_RECT.y1, x + LABEL_RECT.x2, y + LABEL_RECT.y2},
                       wzText, giGameFonts[FONT_KAR_TEXT], LABEL_FLAGS, LABEL_SHADE);
}

UINT32 QuoteDialog::Create()
{
    if (CDialog::Create() != DIALOG_OK)
        return uiStatus;
    SwapIntoSlot0();
    if (m_label == nullptr)
        MakeLabel();
    return uiStatus;
}

void QuoteDialog::Release()
{
    CDialog::Release();
    m_label.reset();
    // Nothing was said by a dialog that never swapped the slot in.
    if (m_fSwapped)
    {
        // The voice is stopped while the slot still holds the character it speaks for.
        GetConversationServices().StopPlayingQuotes();
        RestoreSlot0();
    }
}

void QuoteDialog::Update()
{
    if (uiFlags & DIALOG_NEEDS_UPDATE)
    {
        CDialog::Update();
        if (m_label != nullptr)
            m_label->fDirty = 1;
    }
    if (m_label != nullptr)
        m_label->LabelDraw(0, false, FRAME_BUFFER);
    if (m_fSwapped && pCharacter != nullptr)
        GetConversationServices().DrawPCPortrait(pCharacter->iPortrait, x + PORTRAIT_X,
                                                 y + PORTRAIT_Y, PORTRAIT_BLT_FLAGS, true,
                                                 PREVIEW_SLOT);
    // The delay counts from the first Update, not from creation.
    if (!fShown)
    {
        fShown = 1;
        uiShownTime = GetClock();
    }
}

bool QuoteDialog::HandleKey(const InputEvent& event)
{
    if (event.usType != KEY_DOWN && event.usType != KEY_REPEAT)
        return fOpen != 0;
    switch (event.uiParameter)
    {
    case KEY_BACKSPACE:
    case KEY_ENTER:
    case KEY_ESCAPE:
    case KEY_SPACE:
        fOpen = 0;
        break;
    default:
        break;
    }
    return fOpen != 0;
}

bool QuoteDialog::ProcessInput()
{
    TrackMouse();
    // With the first draw at 10000 the quote starts at the first call where the clock reads 10751
    // or more; fPlayed keeps it from starting again.
    if (!fPlayed && fShown && m_fSwapped && GetClock() - uiShownTime > QUOTE_PLAY_DELAY)
    {
        fPlayed = 1;
        GetConversationServices().PlayPCQuote(PartyPC(PREVIEW_SLOT), QUOTE_KIND, 0, 0,
                                              QUOTE_VOLUME);
    }
    InputEvent event{};
    while (GetInputEvent(&event))
    {
        // The flag falls before the event is routed, so a click closes the dialog even when a
        // button takes it.
        if (event.usType == LEFT_BUTTON_DOWN || event.usType == LEFT_BUTTON_REPEAT ||
            event.usType == RIGHT_BUTTON_DOWN)
            fOpen = 0;
        // The first event that no button takes ends this call; the loop does not go on to later
        // ones.
        if (!RouteButtonEvent(event))
            return HandleKey(event);
    }
    return fOpen != 0;
}
