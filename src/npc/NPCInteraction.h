#pragma once
// The NPC interaction subscreen as the conversation runner and the story
// events see it: its state fields, the player-input lock of scripted scenes,
// and its entry points. The subscreen itself, its keywords and its speech box
// come in later; until then those entry points report that they are not built.

#include "platform/Types.h"

struct NPCNode;
struct ScriptAction;
struct NPCScriptNode;
struct PCItem;

inline constexpr UINT8 NPC_QUESTION_ABOUT_TO_OPEN = 255;
inline constexpr UINT8 NPC_MODE_STOCK = 4;
inline constexpr UINT8 NPC_MODE_CHARACTER_CHOICE = 3;

// The fields of the subscreen's one record that the runner reads and writes.
struct NPCInteractionState
{
    NPCNode* pNPC = nullptr;
    UINT8 fQuestionPending = 0;
    UINT8 ubMode = 0;
    UINT8 fInBackground = 0;
    UINT8 fSidePanelShown = 0;
    UINT8 fBackgroundRedraw = 0;
    UINT8 fBackgroundShown = 0;
    UINT8 fWantsCursor = 0;
};
NPCInteractionState& GetNPCInteractionState();
void ClearNPCInteractionState();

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
void NPCTalkShowSidePanel(bool fShow);
void SetNPCInteractionTarget(NPCNode* pNode, INT32 iFlag);
void FaceNPC(NPCNode* pNode);
bool RequestNPCInteraction(NPCNode* pNode, const PCItem* pItem, INT32 iStartNode, INT32 iFlag1,
                           INT32 iFlag2);
void OpenPendingNPCInteraction();
void LeaveAttitudeMenu();
void EnterTalkMode();
void MGSRefreshInteractionLists();

// ---- keywords
void AddKeywordToList(const char16_t* wzWord, UINT32 uiCategory, bool fChime);
void LearnKeyword(const char16_t* wzWord, UINT32 uiCategory);
// The word as the scripts know it (the translated keyword list maps the
// player's language to the scripts'); the word itself when no entry maps it.
const char16_t* TranslateKeyword(const char16_t* wzWord);

// ---- the speech box and the question dialogs
// Shows (or closes) the NPC's speech box; the text stays readable until the
// box closes.
void NPCSpeechBox(bool fShow, const char16_t* wzText, const NPCScriptNode* pNode, INT32 iNode,
                  UINT8 ubColour, UINT8 ubKind, void* pData, INT32 iSpeaker);
void ShowNPCSpeechBox(bool fShow, const char16_t* wzText, const NPCScriptNode* pNode, INT32 iNode,
                      UINT8 ubColour);
bool IsNPCSpeechBoxShown();
// The text of the shown speech box ("" when none).
const char16_t* NPCSpeechBoxText();
void FlushNPCSpeechTexts();
void OpenNPCQuestion(const ScriptAction* pAction, INT32 iNode);

// ---- the party's speech (the quote manager)
void PlayPCQuoteOfSlot(INT32 iSlot, INT32 iQuote, INT32 iValue1, INT32 iValue2, UINT32 uiVolume);
bool PCHasQuoteText(INT32 iSlot, INT32 iQuote);
bool QuoteManagerHasQueued();
void EndRecruitPortraitSpeech(INT32 iSlot);
