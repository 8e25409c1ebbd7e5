#pragma once
// The NPC interaction subscreen as the conversation runner and the story
// events see it: its state fields, the player-input lock of scripted scenes,
// its entry points, and the NPC's speech box over the 3D view.

#include "game/CharacterRecord.h"
#include "npc/NPCKeywords.h"
#include "npc/NPCTrade.h"
#include "platform/Types.h"

struct InputEvent;
struct NPCNode;
struct ScreenRegion;
struct ScriptAction;
struct NPCScriptNode;

inline constexpr UINT8 NPC_QUESTION_ABOUT_TO_OPEN = 255;
inline constexpr UINT8 NPC_MODE_STOCK = 4;
inline constexpr UINT8 NPC_MODE_CHARACTER_CHOICE = 3;

// The fields of the subscreen's one record that the runner reads and writes.
struct NPCInteractionState
{
    NPCNode* pNPC = nullptr;
    INT32 iNPCMonsterID = -1;
    INT32 iSpeakerSlot = -1;
    INT32 iTalkEntries = 0;
    UINT8 fCameraSaved = 0;
    UINT8 fQuestionPending = 0;
    UINT8 ubMode = 0;
    UINT8 fInBackground = 0;
    // Set while the keyword side panel is hidden, to be shown again.
    UINT8 fSidePanelShown = 0;
    UINT8 fBackgroundRedraw = 0;
    UINT8 fBackgroundShown = 0;
    UINT8 fWantsCursor = 0;
    // ---- the subscreen's own
    INT32 iSavedLayout = 0;
    INT32 iPrevMode = 0;
    INT32 iResumeMode = 0;
    INT32 iChoiceLayout = 0;
    INT32 iMouseX = -1;
    INT32 iMouseY = -1;
    INT32 iLastSpeaker = -1;
    UINT8 fSkipPartingQuote = 0;
    UINT8 fChoosingCharacter = 0;
    UINT8 fTradeFromAttitude = 0;
    UINT8 fAskMode = 0;
    UINT8 fOfferedFromCursor = 0;
    UINT8 fScrollOnNextLine = 0;
    UINT8 fCharacterItems = 1;
    float flSavedPitch = 0.0f;
    PCItem OfferedItem{};
};
NPCInteractionState& GetNPCInteractionState();
void ClearNPCInteractionState();
// The state of a new, ended or loaded game: cleared, with no keyword
// learned, and the keyword files read again.
void ResetNPCInteractionState();

// The subscreen is open (the talk flag of the game state).
bool NPCInteractionOpen();
bool NPCTalkIsInBackground();

// ---- the player-input lock of scripted scenes
void LockPlayerInput();
void UnlockPlayerInput();
bool IsPlayerInputLocked();

// ---- the subscreen's entry points
bool EndNPCInteraction(bool fKeepCursor);
void EndNPCInteractionIfOpen();
// Hides or shows the keyword side panel of talk mode; true when it acted.
bool NPCTalkShowSidePanel(bool fShow);
void SetNPCInteractionTarget(NPCNode* pNode, INT32 iFlag);
void FaceNPC(NPCNode* pNode);
// What became of a request: refused (the NPC cannot talk now), refused
// because its monster cannot act, dropped while another request waits, or
// queued to open on a later frame.
enum NPCRequestResult
{
    NPC_REQUEST_REFUSED = 0,
    NPC_REQUEST_UNABLE = 1,
    NPC_REQUEST_PENDING = 2,
    NPC_REQUEST_QUEUED = 3,
};
NPCRequestResult RequestNPCInteractionResult(NPCNode* pNode, const PCItem* pItem, INT32 iStartNode,
                                             INT32 iStartGiven, INT32 iResume);
// True only when the request was queued.
bool RequestNPCInteraction(NPCNode* pNode, const PCItem* pItem, INT32 iStartNode, INT32 iStartGiven,
                           INT32 iResume);
bool NPCInteractionRequestPending();
// A monster script's request: dropped while a conversation is open, in
// combat, and for NPC 7 while its fact 28 is set.
bool RequestNPCInteractionIfFree(NPCNode* pNode, const PCItem* pItem, INT32 iStartNode,
                                 INT32 iStartGiven);
void OpenPendingNPCInteraction();
void BeginNPCInteraction(NPCNode* pNode, const PCItem* pItem, INT32 iStartNode, INT32 iStartGiven,
                         INT32 iResume);
// The NPC's greeting: node 0 at the first meeting (its name learned, the
// party practising its trade skill), node 1 after.
void GreetNPC(bool fOnlyOnce);
void BeginNPCInteractionNow(NPCNode* pNode, const PCItem* pItem, INT32 iStartNode,
                            INT32 iStartGiven, INT32 iResume);
void LeaveAttitudeMenu();
void EnterTalkMode();

// ---- the speech box and the question dialogs
// Shows (or closes) the NPC's speech box; the text stays readable until the
// box closes.
void NPCSpeechBox(bool fShow, const char16_t* wzText, const NPCScriptNode* pNode, INT32 iNode,
                  UINT8 ubColour, UINT8 ubKind, void* pData, INT32 iSpeaker);
void ShowNPCSpeechBox(bool fShow, const char16_t* wzText, const NPCScriptNode* pNode, INT32 iNode,
                      UINT8 ubColour);
bool IsNPCSpeechBoxShown();
// The shown box's speech box, -1 for none.
INT32 NPCSpeechBoxId();
// Draws the shown box again at its place (the main screen's redraw calls it).
void DrawNPCSpeechBox();
// The box's mouse region: a left press skips the line on show.
bool NPCSpeechBoxMouse(const InputEvent* pEvent, ScreenRegion* pRegion);
// The text of the shown speech box ("" when none).
const char16_t* NPCSpeechBoxText();
void FlushNPCSpeechTexts();
void OpenNPCQuestion(const ScriptAction* pAction, INT32 iNode);
// Skips the NPC's line on show; true when one showed.
bool SkipNPCSpeechIfShowing();
bool CloseNPCSpeechOrQuote();

// ---- the party's speech (the quote manager)
void PlayPCQuoteOfSlot(INT32 iSlot, INT32 iQuote, INT32 iValue1, INT32 iValue2, UINT32 uiVolume);
bool PCHasQuoteText(INT32 iSlot, INT32 iQuote);
bool QuoteManagerHasQueued();
void EndRecruitPortraitSpeech(INT32 iSlot);
