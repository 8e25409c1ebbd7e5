#pragma once
// The NPC interaction subscreen as the player sees it: its seven panels over
// the bottom of the main game screen, the modes (1 conversation spells and
// items, 2 the attitude menu, 3 talk, 4 trade) with their menus, the
// character choice of a pickpocket, and the routing of keys and of the
// mouse over the message box into the conversation.

#include <array>

#include "platform/Types.h"
#include "platform/WideString.h"

struct InputEvent;
struct NPCNode;
struct PCItem;
struct PCRecord;
class Panel;
class TextButton;
class KeywordListBox;

inline constexpr UINT8 NPC_MODE_NONE = 0;
inline constexpr UINT8 NPC_MODE_SPELLS = 1;
inline constexpr UINT8 NPC_MODE_ATTITUDE = 2;
inline constexpr UINT8 NPC_MODE_TALK = 3;
inline constexpr INT32 TALK_MENU_BUTTONS = 6;
inline constexpr INT32 TALK_FILTER_TOGGLES = 6;
inline constexpr INT32 TALK_CATEGORY_BUTTONS = 5;
// The script nodes of leaving and of an unfriendly turn.
inline constexpr INT32 NODE_TAKE_LEAVE = 92;

struct NPCTalkControls
{
    Panel* pMenuPanel = nullptr;
    Panel* pTextPanel = nullptr;
    KeywordListBox* pKeywordList = nullptr;
    Panel* pCategoryPanel = nullptr;
    Panel* pCoverPanel = nullptr;
    Panel* pTradePanel = nullptr;
    Panel* pInputPanel = nullptr;
    TextButton* pTitle = nullptr;
    std::array<TextButton*, TALK_MENU_BUTTONS> apMenu{};
    TextButton* pBack = nullptr;
    std::array<TextButton*, TALK_FILTER_TOGGLES> apFilter{};
    TextButton* pSubCaption = nullptr;
    TextButton* pKeywordUp = nullptr;
    TextButton* pKeywordDown = nullptr;
    TextButton* pAddWord = nullptr;
    TextButton* pRemoveWord = nullptr;
    TextButton* pTell = nullptr;
    TextButton* pAsk = nullptr;
    TextButton* pSort = nullptr;
    std::array<TextButton*, TALK_CATEGORY_BUTTONS> apCategory{};
    TextButton* pItemPicture = nullptr;
    TextButton* pQuantity = nullptr;
    TextButton* pGoldLabel = nullptr;
    TextButton* pGoldTitle = nullptr;
    TextButton* pPriceLabel = nullptr;
    TextButton* pItemName = nullptr;
    TextButton* pExecute = nullptr;
};
NPCTalkControls& TalkControls();
// The NPC's name as the player reads it.
// A party member's name as the texts print it.
WideString TalkMemberName(const PCRecord* pPC);
WideString NPCTalkName(const NPCNode* pNode);
bool TalkControlsBuilt();

// ---- opening and closing
void OpenNPCInteraction(NPCNode* pNode, const PCItem* pItem, bool fResume);
// The subscreen's side of closing (the open, not the background, talk).
bool CloseNPCInteractionPanels(bool fKeepCursor);
void BuildNPCInteractionControls();
void FreeNPCInteractionControls();
void SuspendNPCInteraction();
void ResumeNPCInteraction();
void ResumeNPCInteractionKeepTrade();

// ---- the modes
void SwitchNPCTalkMode(INT32 iMode);
void LeaveCurrentNPCTalkMode();
void EnterAttitudeMenu();
void LeaveTalkMode();
void EnterSpellsMenu();
void LeaveSpellsMenu();
void ShowCharacterChoice(bool fShow);
void NPCTalkPickPocket(INT32 iSlot);
void PickPocketNPC(INT32 iSlot);
// A member caught stealing: the NPC's node 23, the NPC no longer friendly
// and the party's standing with its faction lowered.
void TalkCaughtStealing(NPCNode* pNode);
void AskToJoinParty();
void NPCTalkCharacterChanged(INT32 iSlot);
void UpdateKeywordCategoryButtons();

// ---- the buttons' actions
void AttitudeReactButton(INT32 iKind);
void NPCTalkLeaveButton();
void NPCTalkBackButton();
void NPCTalkAttackButton();
void NPCTalkStealButton();
void TalkTradeButton();
void AttitudeGiveGoldButton();
void NPCTalkSpellsButton();
void SelectKeywordCategory(INT32 iButton);

// ---- the frame, keys and the mouse over the message box
void UpdateNPCInteraction();
void NPCTalkHandleKey(const InputEvent& event);
void NPCTalkBusyInput();
bool NPCTalkTextBoxMouse(const InputEvent* pEvent, INT32 x, INT32 y);
void NPCTalkDrawPanels(bool fInvalidate);
bool NPCTalkPanelsDirty();
bool NPCTalkListCoversRow(INT32 iRow);
// The open conversation (in front) covers that right-column portrait.
bool NPCTalkCoversPortrait(INT32 iSlot);
bool NPCTalkKeywordListShown();
// Trade is open (its stock or party list in the message box).
bool NPCTalkInStockMode();
bool IsNPCStockListShown();
// The portraits wait for a pickpocket's choice.
bool NPCTalkChoosingCharacter();
// The message box's text changed: the text panel is drawn again.
void NPCTalkInvalidatePanel();

// ---- what the list box and the words ask of the panels
KeywordListBox* NPCTalkKeywordBox();
void NPCTalkRedrawCategoryPanel();
void NPCTalkRedrawInputPanel();
void NPCTalkEnableKeywordScroll(bool fEnable);
void SetTalkCaption(TextButton* pButton, const char16_t* wzText, bool fBold = false);
