#pragma once
// Story events: conversations, fact reactions, level scripts and combat
// append their follow-up work to one queue, carried out one event a frame
// while nobody speaks.

#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "platform/Types.h"

struct NPCNode;
struct NPCScript;
struct ScriptAction;

enum StoryEventType : UINT32
{
    STORY_RUN_NODE = 0,
    STORY_END_TALK = 1,
    STORY_DEFERRED_ACTION = 2,
    STORY_ENTER_TALK_MODE = 3,
    STORY_TAKE_ITEM = 4,
    STORY_TURN_HOSTILE = 5,
    STORY_NPC_JOINS = 6,
    STORY_RECRUIT_LEAVES = 7,
    STORY_JOURNAL_NOTICE = 8,
    STORY_GAME_TEXT = 9,
    STORY_INPUT_LOCK = 13,
    STORY_SKILL_REPORT = 20,
    STORY_AMOUNT_TEXT = 23,
    STORY_TIMED_TEXT = 24,
    STORY_LEVEL_UP = 25,
    STORY_HALT_PARTY = 29,
    STORY_PARTY_QUOTE = 39,
    STORY_OPEN_PENDING_INTERACTION = 55,
    STORY_LAST_EVENT = 66,
};

inline constexpr UINT32 STORY_TEXT_MAX_CHARACTERS = 511;

struct StoryEvent
{
    INT32 iNode = -1;
    UINT8 fRemember = 0;
    const ScriptAction* pAction = nullptr;
    // The script the action lies in: the event goes when that script does.
    const NPCScript* pActionScript = nullptr;
    UINT32 uiType = 0;
    INT32 iValue = 0;
    // A text value (events 20, 23, 24, 25), owned by the event.
    std::u16string Text;
    bool fHasText = false;
    INT32 iDeferredNode = 0;
    UINT8 fContinuation = 0;
    // Extra data of events 4, 20, 23 and 25, owned by the event.
    std::vector<UINT8> Data;
    NPCNode* pNPC = nullptr;
};

using StoryEventQueue = std::deque<std::unique_ptr<StoryEvent>>;

// Each returns the queue's new length.
UINT32 QueueScriptEvent(INT32 iNode, bool fRemember, bool fAtHead, bool fContinuation);
UINT32 QueueScriptCommand(UINT32 uiType, INT32 iValue);
UINT32 QueueScriptCommandData(UINT32 uiType, INT32 iValue, const void* pData, UINT32 uiSize);
UINT32 QueueScriptTextEvent(UINT32 uiType, const char16_t* wzText, const void* pData,
                            UINT32 uiSize);
UINT32 QueueScriptAction(const ScriptAction* pAction, INT32 iNode, bool fAtHead);
UINT32 QueueScriptText(const char16_t* wzText);
// Deletes the first queued event of the type; true when there was one.
bool DeleteFirstEventOfType(UINT32 uiType);

void ProcessStoryEvent();
void UpdateStoryEvents();
void HaltStoryEvents();
bool StoryQueueEmpty();

// The fixed scenes of the story (StoryScenes.cpp): false for a type that
// is none of them.
bool RunStoryScene(UINT32 uiType, INT32 iValue);
void ForgetStoryScenes();
// Sets a level variable to 0 when the level has it.
void ClearStoryTriggerVariable(const char* zName);
// The skill report's lines (a count, up to eight party slots, then from byte
// 9 the skill of each): one message a member, with the skill's value.
void PrintSkillReportData(const std::vector<UINT8>& data);
bool CharacterChoiceOpen();

void BeginCharacterChoice();
void EndCharacterChoice(INT32 iSlot);
void StartAscensionScene();
void SummonTemplarScene();
bool IsSceneDimmed();
