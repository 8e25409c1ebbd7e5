#pragma once
// The conversation runner: plays the current NPC's script one line a visit,
// runs a node's actions with its last line, and hands follow-up work to the
// story queue, which carries it out one event a frame.

#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "npc/NPCScript.h"
#include "npc/StoryEvents.h"
#include "npc/gap.h"
#include "platform/Sound.h"
#include "platform/Types.h"

struct NPCNode;
struct PCItem;

// Nodes the runner and the story step give a meaning to.
inline constexpr INT32 NODE_GREETING = 0;
inline constexpr INT32 NODE_PAY_FIRST = 18;
inline constexpr INT32 NODE_UNKNOWN_A = 28;
inline constexpr INT32 NODE_UNKNOWN_B = 29;
inline constexpr INT32 NODE_CLASSIFIED = 30;
inline constexpr INT32 NODE_ALREADY_SAID = 31;
inline constexpr INT32 NODE_NO_REPEAT_CHECK = 118;
inline constexpr INT32 NODE_OWN_NAME = 117;

inline constexpr UINT32 SPEECH_MS_PER_CHARACTER = 60;
inline constexpr UINT32 SPEECH_BASE_MS = 2000;
inline constexpr UINT32 SPEECH_AFTER_VOICE_MS = 700;
inline constexpr UINT32 NOTICE_MS = 2000;
inline constexpr UINT32 SKIP_GUARD_MS = 500;
inline constexpr UINT8 NOTICE_PALETTE = 71;
inline constexpr UINT32 KEYWORD_MAX_CHARACTERS = 199;

// What one saved conversation keeps.
struct NPCSavedConversation
{
    INT32 iCurrentNode = 0;
    INT32 iLastShownNode = -1;
    UINT16 usSaved = 0;
    UINT8 fSpeechShowing = 0;
    NPCScript* pScript = nullptr;
    NPCNode* pNPC = nullptr;
};

struct NPCScriptState
{
    INT32 iCurrentNode = 0;
    INT32 iLastShownNode = -1;
    UINT8 ubLineCounter = 0;
    UINT16 usSaved = 0;
    UINT8 fSpeechShowing = 0;
    UINT8 fSpeechSound = 0;
    NPCScript* pScript = nullptr;
    NPCNode* pNPC = nullptr;
    SoundId iVoice = NO_SOUND;
    UINT32 uiDisplayMs = 0;
    UINT32 uiLineStart = 0;
    StoryEventQueue Queue;
    std::vector<INT32> RememberedNodes;
    GapList Gaps;
    UINT8 fMouthOpen = 0;
    UINT32 uiVoiceStart = 0;
    UINT8 fStopAfterThisNode = 0;
    UINT8 fConversationSaved = 0;
    UINT8 fTimedMessage = 0;
    UINT8 fStoryHalted = 0;
    UINT8 fSceneStart = 0;
    UINT8 fSceneEnd = 0;
    UINT8 fSceneDimmed = 0;
    UINT8 fStopInProgress = 0;
    UINT8 ubGreetingAlternation = 0;
    UINT8 fQueueIdle = 0;
    UINT8 fCharacterChoice = 0;
    // The text on show (its speech box keeps its own copy).
    std::u16string ShownText;
    // The voice file of the line on show ("" without voice).
    std::string VoicePath;
    NPCSavedConversation Saved;
};

NPCScriptState& GetNPCScriptState();

// ---- conversation state
void BeginNPCScript(NPCNode* pNode, bool fRemember);
void ClearNPCScriptState();
void SaveConversation();
void RestoreConversation();
bool IsRecruitedMember(const NPCNode* pNode);
// Forgets everything that points into a script about to be freed.
void ForgetNPCScript(const NPCScript* pScript);

// ---- running nodes
void RunNPCScriptNode(INT32 iNode, bool fNPCVoice);
void RunNodeItemActions(INT32 iNode);
void RunDeferredScriptAction(const ScriptAction* pAction, INT32 iNode);
void StopAfterThisNode();
// -1: no match; -2: a switch to another NPC was queued; else the target.
INT32 ResolveScriptGoto(const ScriptAction* pAction);

// ---- speech
UINT32 NPCSpeechDuration(const char16_t* wzText);
void PlayNPCSpeechLine(const NPCScriptNode* pNode, UINT32 uiLine, bool fNPCVoice);
void EndNPCSpeechLine(bool fAdvance);
void OnNPCSpeechSoundEnd(SoundId id, uintptr_t uiData);
void SkipNPCSpeech(bool fForce);
void UpdateNPCSpeech();
bool NPCSpeechInProgress();
bool NPCConversationBusy(bool fIncludeRecruits);
void ShowNPCMessage(const char16_t* wzText, bool fWithSound);
void CloseNPCSpeechBox();
bool GetNPCScriptNodeText(const NPCNode* pNode, INT32 iNode, char16_t* wzBuffer, UINT32 uiCapacity);

// ---- lookups on the current NPC's script
INT32 FindNPCScriptKeyword(const char16_t* wzWord, INT32* piAction, INT32* piParam);
INT32 FindNPCScriptItemNode(INT32 iItem, INT32* piAction, bool* pfTypeEleven);
INT32 FindNPCScriptAnswerNode(const char16_t* wzAnswer);
INT32 DefaultTopicNode(const NPCNode* pNode, const char16_t* wzWord);
bool GetPlaceName(INT32 iPlace, char16_t* wzName, UINT32 uiCapacity);
void StripKeywordPunctuation(char16_t* wzText);
bool TakeItemFromParty(PCItem* pItem, bool fByNumber, INT32 iItem);

// The frame's conversation work once no party quote is queued: the NPC's
// line, then the story queue.
void UpdateConversationFrame();

// The conversations' debug mode, a developer switch (off at start).
void SetNPCDebugMode(bool fOn);
bool NPCDebugMode();
