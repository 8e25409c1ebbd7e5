/*
 * Runs the scripted talk of NPCs: it steps through a script's nodes line by line, runs the actions
 * of a node, and shows and voices its lines. RunNPCScriptNode visits a node; effects such as
 * questions, gifts and switches to another NPC are put on the story queue and carried out by
 * RunDeferredScriptAction. PlayNPCSpeechLine starts a line and its timers, and EndNPCSpeechLine
 * tears it down when time, the end of the voice or a skip calls for it. Nearly everything works on
 * the one shared s_state, so a conversation must be started with its NPC and script set before
 * nodes are run. UpdateConversationFrame drives it, speech first and then story events.
 */
#include "npc/NPCScripting.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "combat/Factions.h"
#include "game/AttributesSkills.h"
#include "game/CharacterRecord.h"
#include "game/Configuration.h"
#include "game/GameplayCode.h"
#include "game/GameplayInit.h"
#include "game/NPCManager.h"
#include "game/NPCScriptingFacts.h"
#include "game/PCItem.h"
#include "level/Levels.h"
#include "npc/NPCInteraction.h"
#include "npc/Quotes.h"
#include "objects/Monster.h"
#include "objects/MonsterScript.h"
#include "objects/MonsterServices.h"
#include "platform/Clock.h"
#include "platform/DebugOutput.h"
#include "platform/Format.h"
#include "platform/WideString.h"
#include "ui/Screens.h"

namespace
{
NPCScriptState s_state;

// Negative results of ResolveScriptGoto, kept apart from node numbers, which start at 0. NO_TARGET
// lets the action list go on, while SWITCH_QUEUED ends it without a node for the caller to queue.
constexpr INT32 NO_TARGET = -1;
constexpr INT32 SWITCH_QUEUED = -2;
constexpr INT32 SELECTOR_OTHER_NPC = 4;
constexpr INT32 MODE_RANDOM = 2;
constexpr UINT32 NAME_PREFIX_LENGTH = 4;
// Nodes 70 to 82, both ends included, in which the two actions that make a recruit leave do
// nothing.
constexpr INT32 NO_ACTION_NODES_FIRST = 70;
constexpr INT32 NO_ACTION_NODES_LAST = 82;
constexpr INT32 SUBSTITUTE_GREETING_FIRST = 103;
constexpr INT32 SUBSTITUTE_GREETING_LAST = 105;
constexpr UINT32 SUBSTITUTE_GREETING_TEXTS[2] = {1867, 1868};
constexpr UINT32 TEXT_ITEM_GIVEN = 2026;
constexpr UINT32 TEXT_GOLD_GIVEN = 2025;
constexpr UINT32 TEXT_ITEM_TAKEN_FROM_MEMBER = 2028;
constexpr UINT32 TEXT_ITEM_TAKEN_FROM_PARTY = 2029;
constexpr const char* NOTICE_SOUND = "Data\\Sound\\misc\\startgame.wav";
constexpr const char* VOICE_FORMAT = "Data\\Sound\\%s\\%s\\%s_%03d";
constexpr UINT32 VOICE_PERCENT_OF_SPEECH_VOLUME = 70;
constexpr INT32 NPC_VI_NODE_RESET = 0;
constexpr INT32 CURSOR_WAIT = 9;
constexpr INT32 CURSOR_HAND = 1;
constexpr INT32 CURSOR_ITEM = 8;
constexpr INT32 CURSOR_RESTORE = -1;
constexpr INT32 LEVEL_WITH_SKIP_LOCK = 4;

// Keyword categories of learned words.
constexpr UINT32 KEYWORD_ITEM = 0;
constexpr UINT32 KEYWORD_PERSON = 1;
constexpr UINT32 KEYWORD_TOPIC = 2;
constexpr UINT32 KEYWORD_OTHER = 3;

// Values of ScriptAction::ubType. Not all of them do something when a node runs: keywords, answers
// and item tags are data for the lookups below, and ACTION_ITEM_NODE is acted on by
// RunNodeItemActions. The types 25 to 28 and 31 to 34, which teach keywords, appear as plain
// numbers in RunAction.
enum ActionType : UINT8
{
    ACTION_GOTO = 2,
    ACTION_CONDITIONAL_GOTO = 3,
    ACTION_KEYWORD = 4,
    ACTION_QUESTION = 5,
    ACTION_ANSWER = 6,
    ACTION_SET_FACT = 7,
    ACTION_END_TALK = 8,
    ACTION_GIVE_ITEM = 9,
    ACTION_TAKE_ITEM = 10,
    ACTION_ITEM_TAG = 11,
    ACTION_MONSTER_LABEL = 12,
    ACTION_RECRUIT_LEAVES_BY_NAME = 13,
    ACTION_TURN_HOSTILE = 14,
    ACTION_ITEM_TAG_B = 15,
    ACTION_GIVE_GOLD = 16,
    ACTION_EXPERIENCE = 17,
    ACTION_PAYMENT = 18,
    ACTION_TYPED_QUESTION = 19,
    ACTION_RECRUIT_LEAVES = 20,
    ACTION_NPC_REACTS = 21,
    ACTION_FACTION = 22,
    ACTION_ITEM_NODE = 23,
    ACTION_PARTY_QUOTE = 24,
    ACTION_REPEATABLE = 29,
    ACTION_ALWAYS_PAY = 30,
};

// The step through UINT8 keeps characters above 127 from being sign-extended: 0xE9 becomes 0x00E9
// and not 0xFFE9.
WideString Widen(const std::string& text)
{
    WideString wide;
    wide.reserve(text.size());
    for (char c : text)
        wide.push_back(static_cast<char16_t>(static_cast<UINT8>(c)));
    return wide;
}

WideString Widen(const char* zText)
{
    return zText != nullptr ? Widen(std::string(zText)) : WideString();
}

// Folds A to Z only, so accented letters that differ in case still count as different in every
// comparison built on this.
char16_t AsciiLower(char16_t c)
{
    return c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c - u'A' + u'a') : c;
}

bool EqualsNoCase(const WideString& a, const WideString& b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (AsciiLower(a[i]) != AsciiLower(b[i]))
            return false;
    return true;
}

bool EqualsNoCase(const std::string& a, const char* zB)
{
    return EqualsNoCase(Widen(a), Widen(zB));
}

// Null without a script, and also when the script gives no node for iCurrentNode, so callers have
// to check the result.
const NPCScriptNode* CurrentNode()
{
    return s_state.pScript != nullptr ? s_state.pScript->Node(s_state.iCurrentNode) : nullptr;
}

// The NPC's name as the player reads it.
WideString NPCDisplayName(const NPCNode* pNode)
{
    if (pNode == nullptr || pNode->pNPCData == nullptr)
        return {};
    const WCHAR16* wzName = pNode->pNPCData->zName;
    size_t length = 0;
    // The length is bounded by the array because a name that fills it completely has no
    // terminating zero.
    while (length < std::size(pNode->pNPCData->zName) && wzName[length] != 0)
        ++length;
    return WideString(wzName, length);
}

// p0's text without the four leading characters that NPC names carry.
const char* NamedNPCText(const ScriptAction& action)
{
    const char* zText = ParamText(action, 0);
    // Shorter texts are refused so that the pointer never moves past the terminator. A text of
    // exactly four characters yields an empty string, not null.
    if (zText == nullptr || std::strlen(zText) < NAME_PREFIX_LENGTH)
        return nullptr;
    return zText + NAME_PREFIX_LENGTH;
}

NPCNode* NamedNPC(const ScriptAction& action)
{
    const char* zName = NamedNPCText(action);
    return zName != nullptr ? NPCNodeByScriptName(zName) : nullptr;
}

// a + random(0 .. c - a); the difference is worked out on 8 bits, and a
// range that runs backwards (c below a) keeps a instead of wrapping.
INT32 RandomTarget(const ScriptAction& action)
{
    if (action.iC < action.iValue)
        return action.iValue;
    // The 1 is added after the cast, so a difference of 255 gives a span of 256 and not 0. With
    // iValue 10 and iC 14 the span is 5 and the targets are 10 to 14; a difference of 300 counts
    // as 44.
    const UINT32 uiSpan = static_cast<UINT8>(action.iC - action.iValue) + 1u;
    return action.iValue + static_cast<INT32>(Random(uiSpan));
}

bool InNoActionNodes(INT32 iNode)
{
    return iNode >= NO_ACTION_NODES_FIRST && iNode <= NO_ACTION_NODES_LAST;
}

// In random mode iC is the upper end of the node range, so a 4 there is a node number and must not
// be taken for the selector.
bool IsSwitchToOtherNPC(const ScriptAction& action)
{
    return action.iC == SELECTOR_OTHER_NPC && action.iB != MODE_RANDOM;
}

void ShowNotice(const WideString& text)
{
    ShowNPCMessage(text.c_str(), true);
}

void LearnScriptKeyword(const ScriptAction& action, UINT32 uiCategory)
{
    if (gConfig.fScriptKeywords == 0)
        return;
    const char* zWord = ParamText(action, 0);
    if (zWord == nullptr)
        return;
    const WideString word = Widen(zWord);
    // With the talk screen open in the foreground the word goes through its keyword list;
    // otherwise it is only recorded as learned.
    if (NPCInteractionOpen() && !NPCTalkIsInBackground())
        AddKeywordToList(word.c_str(), uiCategory, true);
    else
        LearnKeyword(word.c_str(), uiCategory);
}

// 25 to 27 and 31 to 33 are two parallel runs with the same categories; the fourth of each run, 28
// and 34, ends in the default.
UINT32 KeywordCategoryOf(UINT8 ubType)
{
    switch (ubType)
    {
    case 25:
    case 31:
        return KEYWORD_PERSON;
    case 26:
    case 32:
        return KEYWORD_ITEM;
    case 27:
    case 33:
        return KEYWORD_TOPIC;
    default:
        return KEYWORD_OTHER;
    }
}

// One action of the node whose last line shows; true when it ends the list.
bool RunAction(const ScriptAction& action, INT32 iNode, INT32* piTarget)
{
    // This runs before the node's line is shown. Whatever opens a screen, moves items or gold, or
    // changes the speaker is therefore queued here and not done on the spot.
    switch (action.ubType)
    {
    case ACTION_GOTO:
        // A switch leaves piTarget alone: the queued action itself names the node to run in the
        // other NPC's script. Any goto ends the list, so actions placed after it are not reached.
        if (IsSwitchToOtherNPC(action))
            QueueScriptAction(&action, iNode, false);
        else if (action.iB == MODE_RANDOM)
            *piTarget = RandomTarget(action);
        else
            *piTarget = action.iValue;
        return true;
    case ACTION_CONDITIONAL_GOTO:
    {
        // Three outcomes: a failed condition (-1) moves on to the next action, so several
        // conditional gotos in a row act like an else-if chain; a queued switch (-2) ends the
        // list; 0 or more becomes the target.
        const INT32 iResult = ResolveScriptGoto(&action);
        if (iResult == NO_TARGET)
            return false;
        if (iResult >= 0)
            *piTarget = iResult;
        return true;
    }
    case ACTION_QUESTION:
    case ACTION_TYPED_QUESTION:
        // Set at once and not when the queued action runs, because EndNPCSpeechLine keeps the text
        // and box on screen while a question is pending.
        GetNPCInteractionState().fQuestionPending = NPC_QUESTION_ABOUT_TO_OPEN;
        QueueScriptAction(&action, iNode, false);
        return true;
    case ACTION_SET_FACT:
        // The mask brings the value into 0 to 255, so an iB of -1 is stored as 255.
        SetFact(static_cast<UINT32>(action.iValue), action.iB & 0xFF, false);
        return false;
    case ACTION_END_TALK:
        QueueScriptCommand(STORY_END_TALK, 0);
        DeleteFirstEventOfType(31);
        return false;
    case ACTION_GIVE_ITEM:
    case ACTION_TAKE_ITEM:
    case ACTION_GIVE_GOLD:
    case ACTION_EXPERIENCE:
        QueueScriptAction(&action, iNode, false);
        return false;
    case ACTION_MONSTER_LABEL:
        if (Monster* pMonster = NPCNodeMonster3D(s_state.pNPC);
            pMonster != nullptr && action.iC != SELECTOR_OTHER_NPC && ParamText(action, 0))
            MonScriptJumpToLabel(pMonster, ParamText(action, 0));
        return false;
    case ACTION_RECRUIT_LEAVES_BY_NAME:
        if (!InNoActionNodes(s_state.iCurrentNode))
        {
            // Input stays locked when the command is queued; only the branch that finds no
            // recruited member by that name unlocks it here.
            LockPlayerInput();
            NPCNode* pOther = NamedNPC(action);
            if (pOther != nullptr && IsRecruitedMember(pOther))
                QueueScriptCommand(STORY_RECRUIT_LEAVES, pOther->ubPartySlot);
            else
                UnlockPlayerInput();
        }
        return false;
    case ACTION_TURN_HOSTILE:
        QueueScriptCommand(STORY_TURN_HOSTILE, 0);
        // Turning hostile ends the list, so any later goto or gift in the same node is skipped.
        return true;
    case ACTION_RECRUIT_LEAVES:
        if (!InNoActionNodes(s_state.iCurrentNode) && s_state.pNPC != nullptr)
        {
            LockPlayerInput();
            QueueScriptCommand(STORY_RECRUIT_LEAVES, s_state.pNPC->ubPartySlot);
        }
        return false;
    case ACTION_NPC_REACTS:
        if (NPCNode* pOther = NamedNPC(action))
            NPCReact(pOther, NPC_REACT_CHANGE, 0, action.iValue);
        return false;
    case ACTION_FACTION:
    {
        const char* zFaction = ParamText(action, 0);
        const INT32 iFaction = zFaction != nullptr ? FactionFromName(zFaction) : -1;
        // Both -1, which also stands for a missing name, and 255 mean that there is no faction to
        // adjust.
        if (iFaction >= 0 && iFaction != 255)
            AdjustFaction(3, 1, iFaction, action.iValue);
        return false;
    }
    case ACTION_PARTY_QUOTE:
        QueueScriptCommand(STORY_PARTY_QUOTE, action.iValue);
        return false;
    case 25:
    case 26:
    case 27:
    case 28:
    case 31:
    case 32:
    case 33:
    case 34:
        LearnScriptKeyword(action, KeywordCategoryOf(action.ubType));
        return false;
    default:
        return false;
    }
}

// Makes the named NPC the speaker and then queues node iValue for it. A recruited member is
// started through BeginNPCScript, which saves the present conversation for RestoreConversation;
// anyone else becomes the interaction target. An unknown name changes nothing.
void SwitchToNamedNPC(const ScriptAction& action, bool fHidePanelForRecruit)
{
    NPCNode* pOther = NamedNPC(action);
    if (pOther == nullptr)
        return;
    // RunNPCScriptNode restarts at the first line only when the node number differs from
    // iLastShownNode, a test that does not look at who is speaking. For this NPC's node 0 the
    // restart is forced here.
    if (pOther->ubNPCDBaseID == NPC_VI && action.iValue == NPC_VI_NODE_RESET)
        s_state.ubLineCounter = 0;
    const bool fRecruit = IsRecruitedMember(pOther);
    if (fRecruit)
    {
        BeginNPCScript(pOther, true);
        // The flag only adds an earlier hide; for a recruit the panel is hidden again after the
        // node is queued, whatever the flag says.
        if (fHidePanelForRecruit)
            NPCTalkShowSidePanel(false);
    }
    else
    {
        SetNPCInteractionTarget(pOther, 0);
        if (!(IsPlayerInputLocked() && GetCurrentLevel() == LEVEL_WITH_SKIP_LOCK))
            FaceNPC(pOther);
    }
    QueueScriptEvent(action.iValue, false, false, false);
    if (fRecruit)
        NPCTalkShowSidePanel(false);
    FlushNPCSpeechTexts();
}

// Creates one unit of item iValue. With the talk screen open it goes to the party with a notice;
// without it the item lands on the cursor and no notice is shown. In both cases the same number is
// removed from the NPC's goods.
void GiveScriptItem(const ScriptAction& action)
{
    PCItem item{};
    InitNewItem(&item, static_cast<UINT32>(action.iValue), false, true, false);
    item.ubCount = 1;
    const char16_t* wzName = ItemNameRecord(&item);
    const WideString text =
        FormatToWideString(GameTextOrEmpty(TEXT_ITEM_GIVEN), wzName != nullptr ? wzName : u"");
    if (NPCInteractionOpen())
    {
        GiveItemToParty(&item, false);
        ShowNotice(text);
    }
    else
    {
        std::memcpy(&gStatus.CursorItem, &item, sizeof(item));
        gStatus.fItemInCursor = 1;
        // The normal pointer drawn over the item, as elsewhere: there is no
        // image -1 to draw.
        SetItemCursor(0);
    }
    if (s_state.pNPC != nullptr)
        RemoveNPCGoods(s_state.pNPC, action.iValue);
    // In stock mode the item lists are part of the screen and have to be rebuilt after goods have
    // moved.
    if (NPCInteractionOpen() && GetNPCInteractionState().ubMode == NPC_MODE_STOCK)
        MGSRefreshInteractionLists();
}

void GiveScriptGold(const ScriptAction& action)
{
    const WideString name = NPCDisplayName(s_state.pNPC);
    const WideString text =
        FormatToWideString(GameTextOrEmpty(TEXT_GOLD_GIVEN), name.c_str(), action.iValue);
    // Clamped before the cast, since a negative amount would turn into a huge unsigned one: -5
    // would become 4294967291. A negative value thus adds nothing.
    AddPartyGold(static_cast<UINT32>(std::max(action.iValue, 0)), false);
    ShowNotice(text);
}

// Returns true when the slot was emptied. A stack of 3 becomes 2 and gives false; a count of 1 or
// 0 clears the item and gives true.
bool TakeOneUnit(PCItem* pItem, PCRecord* pOwner)
{
    if (pItem->ubCount > 1)
    {
        --pItem->ubCount;
        return false;
    }
    ClearPCItem(pItem, pOwner, true);
    return true;
}

bool ItemMatches(const PCItem& candidate, const PCItem* pItem, bool fByNumber, INT32 iItem)
{
    if (PCItemIsEmpty(candidate))
        return false;
    // Without a number the comparison is by address: only that very slot matches, not another item
    // of the same kind.
    return fByNumber ? candidate.iItemNo == iItem : &candidate == pItem;
}

// The player reads a text for the first of these found; nothing when the
// cursor gave it.
bool TakeFromMembers(PCItem* pItem, bool fByNumber, INT32 iItem, WideString* pText)
{
    // Party slots and then carried slots are searched in order and the first match ends the
    // search, so one call takes a single unit from a single member.
    for (INT32 iSlot = 0; iSlot < static_cast<INT32>(MAX_CHARS); ++iSlot)
    {
        PCRecord* pPC = CharOccupied(iSlot) ? PartyPC(iSlot) : nullptr;
        if (pPC == nullptr)
            continue;
        for (UINT32 i = 0; i < MAX_CARRY_ITEM_SLOTS; ++i)
        {
            PCItem& carried = pPC->CarriedItem[i];
            if (!ItemMatches(carried, pItem, fByNumber, iItem))
                continue;
            // The result is not needed: one unit is gone whether or not the slot was emptied.
            TakeOneUnit(&carried, pPC);
            *pText = FormatToWideString(GameTextOrEmpty(TEXT_ITEM_TAKEN_FROM_MEMBER), pPC->wszName);
            return true;
        }
    }
    return false;
}

bool TakeFromInventory(PCItem* pItem, bool fByNumber, INT32 iItem, WideString* pText)
{
    for (UINT32 i = 0; i < gStatus.uiPartyItemCount && i < PARTY_INVENTORY_SIZE; ++i)
    {
        PCItem& held = gStatus.PartyItem[i];
        if (!ItemMatches(held, pItem, fByNumber, iItem))
            continue;
        // The last unit removes the whole entry instead of leaving one with a count of 0. The
        // function returns right afterwards, so a shift of the later entries cannot upset the
        // loop.
        if (held.ubCount > 1)
            --held.ubCount;
        else
            RemovePartyInventoryAt(i);
        *pText = WideString(GameTextOrEmpty(TEXT_ITEM_TAKEN_FROM_PARTY));
        return true;
    }
    return false;
}

// Plays the file named in s_state.VoicePath, which the caller must have set. The text is used only
// to work out a display time when no sound could be started.
void StartVoice(const WideString& text)
{
    SoundParams params;
    // Speech plays at 70 percent of the configured volume in whole numbers: 127 gives 8890 / 100,
    // so 88.
    params.iVolume =
        static_cast<INT32>(gConfig.ubSpeechVolume * VOICE_PERCENT_OF_SPEECH_VOLUME / 100u);
    params.pEndCallback = [](uintptr_t uiData)
    { OnNPCSpeechSoundEnd(static_cast<SoundId>(uiData), uiData); };
    s_state.iVoice = PlaySoundFile(s_state.VoicePath.c_str(), &params);
    const UINT32 uiNow = GetTickCount32();
    // Both clocks start together but part later: uiLineStart is set anew when the voice ends,
    // while uiVoiceStart stays for the guard in SkipNPCSpeech.
    s_state.uiLineStart = uiNow;
    s_state.uiVoiceStart = uiNow;
    if (s_state.iVoice == NO_SOUND)
    {
        s_state.fSpeechSound = 0;
        s_state.uiDisplayMs = NPCSpeechDuration(text.c_str());
    }
    else
    {
        // No display time is set here. While fSpeechSound is 1, UpdateNPCSpeech does not time the
        // line out, and the end callback of the sound sets the remaining time.
        s_state.fSpeechSound = 1;
        Monster3DStartTalking(NPCNodeMonster3D(s_state.pNPC), 0);
        ReadGapFile(s_state.VoicePath.c_str(), &s_state.Gaps);
    }
    s_state.fSpeechShowing = 1;
}

// The special lines: true when the line is handled (nothing more to show).
bool HandleSpecialLine(const std::string& line, INT32 iNode, bool* pfSoundOnly)
{
    // These lines are skipped in silence, except in nodes 103 to 105, where two stock texts take
    // turns: with the alternation at 0 text 1867 is shown and the bit flips, so the next time it
    // is 1868.
    if (EqualsNoCase(line, "EMPTY") || EqualsNoCase(line, "BLANK"))
    {
        if (iNode >= SUBSTITUTE_GREETING_FIRST && iNode <= SUBSTITUTE_GREETING_LAST)
        {
            const UINT32 uiText = SUBSTITUTE_GREETING_TEXTS[s_state.ubGreetingAlternation & 1];
            s_state.ubGreetingAlternation ^= 1;
            const WideString name = NPCDisplayName(s_state.pNPC);
            ShowNotice(FormatToWideString(GameTextOrEmpty(uiText), name.c_str()));
        }
        return true;
    }
    if (EqualsNoCase(line, "UNKNOWN"))
    {
        QueueScriptEvent(Random(2) == 0 ? NODE_UNKNOWN_A : NODE_UNKNOWN_B, false, false, false);
        return true;
    }
    if (EqualsNoCase(line, "CLASSIFIED"))
    {
        QueueScriptEvent(NODE_CLASSIFIED, false, false, false);
        return true;
    }
    *pfSoundOnly = EqualsNoCase(line, "SOUND");
    // A SOUND line is not finished here: the caller still plays its voice file but leaves out the
    // text.
    return false;
}
} // namespace

NPCScriptState& GetNPCScriptState()
{
    return s_state;
}

// False for null, so s_state.pNPC can be passed unchecked, and a true result proves that the node
// exists. Several callers read ubPartySlot on the strength of that.
bool IsRecruitedMember(const NPCNode* pNode)
{
    return pNode != nullptr && NPCNodeRPC(pNode) != nullptr;
}

// ---- conversation state ---------------------------------------------------

void SaveConversation()
{
    // The values must stand in the order of the fields of NPCSavedConversation. There is room for
    // one conversation: saving again replaces the one held before.
    s_state.Saved = {s_state.iCurrentNode,   s_state.iLastShownNode, s_state.usSaved,
                     s_state.fSpeechShowing, s_state.pScript,        s_state.pNPC};
    s_state.fConversationSaved = 1;
}

// Brings back the six saved fields and drops the saved mark, so a second call does nothing. The
// line counter, the voice and the shown text are not among them and keep their present values.
void RestoreConversation()
{
    if (s_state.fConversationSaved == 0)
        return;
    const NPCSavedConversation& saved = s_state.Saved;
    s_state.iCurrentNode = saved.iCurrentNode;
    s_state.iLastShownNode = saved.iLastShownNode;
    s_state.usSaved = saved.usSaved;
    s_state.fSpeechShowing = saved.fSpeechShowing;
    s_state.pScript = saved.pScript;
    s_state.pNPC = saved.pNPC;
    s_state.fConversationSaved = 0;
}

void BeginNPCScript(NPCNode* pNode, bool fRemember)
{
    // Must come before the assignments below, which overwrite the fields that are being saved.
    if (fRemember)
        SaveConversation();
    s_state.pNPC = pNode;
    if (pNode != nullptr && pNode->fBound == 0 && pNode->pNPCData != nullptr)
        AttachNPCToMonster(pNode->ubNPCDBaseID, false, 0);
    s_state.usSaved = 0;
    s_state.fSpeechShowing = 0;
    // -1 matches no real node, so the first node run afterwards starts at its first line.
    s_state.iLastShownNode = -1;
    s_state.pScript = pNode != nullptr ? pNode->pScript : nullptr;
}

void ClearNPCScriptState()
{
    if (s_state.iVoice != NO_SOUND)
    {
        // Makes OnNPCSpeechSoundEnd return at once if stopping the sound calls it, so it cannot
        // start a new waiting time. The reset below clears the flag again, along with the queue
        // and the saved conversation.
        s_state.fStopInProgress = 1;
        StopSound(s_state.iVoice);
    }
    s_state = NPCScriptState{};
    ForgetStoryScenes();
}

// Drops each reference to a script that is about to go away. The state and the queued events hold
// plain pointers to it, so this has to run before the script is destroyed.
void ForgetNPCScript(const NPCScript* pScript)
{
    // Without this check a null argument would match, and erase, every queued event that has no
    // action script.
    if (pScript == nullptr)
        return;
    StoryEventQueue& queue = s_state.Queue;
    queue.erase(std::remove_if(queue.begin(), queue.end(),
                               [&](const std::unique_ptr<StoryEvent>& pEvent)
                               { return pEvent->pActionScript == pScript; }),
                queue.end());
    if (s_state.pScript == pScript)
        s_state.pScript = nullptr;
    // The saved conversation counts too; otherwise RestoreConversation would bring the old pointer
    // back.
    if (s_state.Saved.pScript == pScript)
        s_state.Saved.pScript = nullptr;
}

// ---- running nodes ----------------------------------------------------------

void StopAfterThisNode()
{
    // Lasts for one node: RunNPCScriptNode clears the flag after the actions, then returns without
    // queueing the target, playing the line or moving the counter.
    s_state.fStopAfterThisNode = 1;
}

// Checks all conditions of a goto and returns the node to go to, NO_TARGET or SWITCH_QUEUED. With
// no condition pairs at all the goto succeeds.
INT32 ResolveScriptGoto(const ScriptAction* pAction)
{
    if (pAction == nullptr)
        return NO_TARGET;
    const ScriptAction& action = *pAction;
    const bool fOther = IsSwitchToOtherNPC(action);
    // Parameters are pairs of fact number and expected value. For a switch, parameter 0 is the
    // NPC's name and the pairs start at 1: five parameters give the pairs (1,2) and (3,4). An odd
    // one left at the end is ignored.
    for (UINT32 i = fOther ? 1 : 0; i + 1 < action.ubParamCount; i += 2)
    {
        const INT32 iFact = action.pParams[i].iValue;
        const UINT8 ubExpected = static_cast<UINT8>(action.pParams[i + 1].iValue);
        // A fact counts as 0 or 1, and a negative fact number as 0, so any other expected value
        // makes the condition fail.
        const UINT8 ubValue = iFact >= 0 && CheckFact(static_cast<UINT32>(iFact)) ? 1 : 0;
        if (ubValue != ubExpected)
            return NO_TARGET;
    }
    if (fOther)
    {
        QueueScriptAction(pAction, s_state.iCurrentNode, false);
        return SWITCH_QUEUED;
    }
    if (action.iB == MODE_RANDOM)
        return RandomTarget(action);
    return action.iValue;
}

// Each call handles one line and queues the same node again while lines remain. In a three-line
// node the counter goes 0, 1, 2: the first two calls only speak and queue again, the third runs
// the actions as well and leaves the counter at 3.
void RunNPCScriptNode(INT32 iNode, bool fNPCVoice)
{
    s_state.iCurrentNode = iNode;
    // iLastShownNode is set when a line ends, so the queued repeat of a node keeps its counter
    // while a move to another node starts at 0.
    if (iNode != s_state.iLastShownNode)
        s_state.ubLineCounter = 0;
    const NPCScriptNode* pNode = CurrentNode();
    if (pNode == nullptr)
        return;
    // The counter stands at the line count after a full pass; visiting the same node again starts
    // it over.
    if (s_state.ubLineCounter == pNode->ubLineCount)
        s_state.ubLineCounter = 0;
    INT32 iTarget = NO_TARGET;
    // Actions wait for the last line, so gotos and gifts do not cut the earlier lines short. A
    // node without lines runs no actions.
    if (pNode->ubLineCount > 0 && s_state.ubLineCounter == pNode->ubLineCount - 1)
    {
        for (UINT32 i = 0; i < pNode->ActionCount(); ++i)
            if (RunAction(pNode->ActionAt(i), iNode, &iTarget))
                break;
    }
    if (s_state.fStopAfterThisNode != 0)
    {
        s_state.fStopAfterThisNode = 0;
        return;
    }
    if (iTarget >= 0)
        QueueScriptEvent(iTarget, false, false, false);
    // The actions may have switched scripts; the line is the visited node's.
    PlayNPCSpeechLine(pNode, s_state.ubLineCounter, fNPCVoice);
    // Counts lines that showed nothing too, such as empty or special ones; otherwise the node
    // would be stuck on them.
    ++s_state.ubLineCounter;
    if (iNode == NODE_GREETING && s_state.pNPC != nullptr)
        s_state.pNPC->fNew = 0;
    if (s_state.ubLineCounter < pNode->ubLineCount)
        QueueScriptEvent(iNode, false, true, true);
}

// Visits the nodes named by ACTION_ITEM_NODE directly, without the queue. Each visit changes
// iCurrentNode, so afterwards it is the last visited node and not iNode.
void RunNodeItemActions(INT32 iNode)
{
    const NPCScriptNode* pNode =
        s_state.pScript != nullptr ? s_state.pScript->Node(iNode) : nullptr;
    if (pNode == nullptr)
        return;
    for (UINT32 i = 0; i < pNode->ActionCount(); ++i)
        if (pNode->ActionAt(i).ubType == ACTION_ITEM_NODE)
            RunNPCScriptNode(pNode->ActionAt(i).iValue, false);
}

// Second half of the actions that RunAction queued. For gotos only the switch to another NPC is
// left to do, since plain targets were settled when the node ran.
void RunDeferredScriptAction(const ScriptAction* pAction, INT32 iNode)
{
    if (pAction == nullptr)
        return;
    const ScriptAction& action = *pAction;
    switch (action.ubType)
    {
    case ACTION_GOTO:
        if (IsSwitchToOtherNPC(action))
            SwitchToNamedNPC(action, false);
        break;
    case ACTION_CONDITIONAL_GOTO:
        if (IsSwitchToOtherNPC(action))
            SwitchToNamedNPC(action, true);
        break;
    case ACTION_QUESTION:
    case ACTION_TYPED_QUESTION:
        OpenNPCQuestion(pAction, -1);
        break;
    case ACTION_GIVE_ITEM:
        GiveScriptItem(action);
        break;
    case ACTION_TAKE_ITEM:
        TakeItemFromParty(nullptr, true, action.iValue);
        break;
    case ACTION_GIVE_GOLD:
        GiveScriptGold(action);
        break;
    case ACTION_EXPERIENCE:
        AddPartyExperience(static_cast<UINT32>(std::max(action.iValue, 0)), 0);
        break;
    case ACTION_PAYMENT:
    case ACTION_ALWAYS_PAY:
        // Payments hand over the node they belong to, whereas questions pass -1.
        OpenNPCQuestion(pAction, iNode);
        break;
    default:
        break;
    }
}

// Takes one unit, looking through the members first, then the party inventory, then the cursor.
// The item is named either by number or by the address of its slot; with neither there is nothing
// to look for.
bool TakeItemFromParty(PCItem* pItem, bool fByNumber, INT32 iItem)
{
    if (!fByNumber && pItem == nullptr)
        return false;
    WideString text;
    bool fTaken = TakeFromMembers(pItem, fByNumber, iItem, &text) ||
                  TakeFromInventory(pItem, fByNumber, iItem, &text);
    // The cursor is considered only when its own slot was passed in; a search by number does not
    // touch an item held there.
    if (!fTaken && !fByNumber && gStatus.fItemInCursor != 0 && pItem == &gStatus.CursorItem)
    {
        if (gStatus.CursorItem.ubCount > 1)
            --gStatus.CursorItem.ubCount;
        else
        {
            gStatus.fItemInCursor = 0;
            ClearPCItem(&gStatus.CursorItem, nullptr, false);
            ClearItemCursor();
        }
        fTaken = true;
    }
    if (!fTaken)
        return false;
    // In stock mode the refreshed lists take the place of the notice. An item taken from the
    // cursor leaves the text empty, so that case shows none either.
    if (NPCInteractionOpen() && GetNPCInteractionState().ubMode == NPC_MODE_STOCK)
        MGSRefreshInteractionLists();
    else if (!text.empty())
        ShowNotice(text);
    return true;
}

// ---- speech ---------------------------------------------------------------

UINT32 NPCSpeechDuration(const char16_t* wzText)
{
    UINT32 uiLength = 0;
    while (wzText != nullptr && wzText[uiLength] != 0)
        ++uiLength;
    // Counts the characters as displayed, added quotes and name included: the word Hi is passed as
    // space, quote, H, i, quote and counts as 5. Null or empty text still gets the base time.
    return SPEECH_MS_PER_CHARACTER * uiLength + SPEECH_BASE_MS;
}

// Shows line uiLine of the node and starts its voice. Empty and special lines return early without
// starting a timer, which leaves the way free for the next queued event.
void PlayNPCSpeechLine(const NPCScriptNode* pNode, UINT32 uiLine, bool fNPCVoice)
{
    if (pNode == nullptr)
        return;
    const INT32 iNode = s_state.iCurrentNode;
    const bool fHasLine = uiLine < pNode->Lines.size();
    // Text-only nodes have no voice; their box is closed by the timed-message branch of
    // UpdateNPCSpeech.
    if (pNode->fTextOnly != 0)
    {
        const WideString text = fHasLine ? Widen(pNode->Lines[uiLine]) : WideString();
        s_state.ShownText = text;
        ShowNPCSpeechBox(true, text.c_str(), pNode, iNode,
                         s_state.pNPC != nullptr ? s_state.pNPC->ubTableIndex : 0);
        s_state.fTimedMessage = 1;
        s_state.uiDisplayMs = NPCSpeechDuration(text.c_str());
        s_state.uiLineStart = GetTickCount32();
        return;
    }
    const bool fRecruit = IsRecruitedMember(s_state.pNPC);
    const std::string name = NPCPrefixedScriptName(s_state.pNPC);
    char zVoice[FILE_FIND_NAME_SIZE];
    // Recruits use the PCs folder unless the caller asks for the NPC voice. The first line of node
    // 12 ends in _012.wav, and later lines add a letter from a on, so the third line (uiLine 2)
    // ends in _012b.wav.
    std::snprintf(zVoice, sizeof(zVoice), VOICE_FORMAT, fRecruit && !fNPCVoice ? "PCs" : "NPCs",
                  name.c_str(), name.c_str(), iNode);
    std::string voice = zVoice;
    if (uiLine > 0)
        voice.push_back(static_cast<char>('a' + uiLine - 1));
    voice += ".wav";

    WideString text;
    bool fSoundOnly = false;
    if (pNode->ubLineCount == 0 || !fHasLine)
    {
        const WideString npcName = NPCDisplayName(s_state.pNPC);
        // A missing line is made visible as text and still goes through the voice and timing
        // steps, so the conversation moves on.
        text = FormatToWideString(u" Missing quote #%d for %s.", iNode, npcName.c_str());
    }
    else
    {
        const std::string& line = pNode->Lines[uiLine];
        if (line.empty())
            return;
        if (HandleSpecialLine(line, iNode, &fSoundOnly))
            return;
        text = u" \"" + Widen(line) + u"\"";
    }
    s_state.VoicePath = voice;
    if (fSoundOnly)
        text.clear();
    else if (!fRecruit)
    {
        // Outside the talk screen the name is put in front so that the player can tell who is
        // speaking.
        if (!NPCInteractionOpen() && s_state.pNPC != nullptr && s_state.pNPC->pNPCData != nullptr &&
            s_state.pNPC->pNPCData->fTalkWithoutMonster == 0)
            text =
                FormatToWideString(u"%s: %s", NPCDisplayName(s_state.pNPC).c_str(), text.c_str());
        NPCSpeechBox(true, text.c_str(), pNode, iNode,
                     s_state.pNPC != nullptr ? s_state.pNPC->ubTableIndex : 0, 0, nullptr,
                     s_state.pNPC != nullptr ? s_state.pNPC->ubNPCDBaseID : -1);
    }
    s_state.ShownText = text;
    StartVoice(text);
    // Recruits speak through their portrait and not the speech box. This must follow StartVoice,
    // which supplies the sound and the display time; a time of 0 is passed while a voice plays.
    if (fRecruit)
        RecruitPortraitSpeech(s_state.pNPC->ubPartySlot, text.c_str(), s_state.iVoice,
                              s_state.fSpeechSound != 0 ? 0 : s_state.uiDisplayMs);
}

// Ends whatever is showing. With fAdvance the text and box go too, unless a question is pending
// and still needs them.
void EndNPCSpeechLine(bool fAdvance)
{
    // A timed message ends by itself and returns early. ShowNPCMessage also sets fSpeechShowing,
    // so with no voice playing the next UpdateNPCSpeech calls this again and the part below clears
    // that flag.
    if (s_state.fTimedMessage != 0)
    {
        ShowNPCSpeechBox(false, nullptr, CurrentNode(), s_state.iCurrentNode, 0);
        s_state.fTimedMessage = 0;
        s_state.ShownText.clear();
        s_state.iLastShownNode = s_state.iCurrentNode;
        return;
    }
    if (s_state.iVoice != NO_SOUND)
    {
        // Keeps the end callback from treating this stop as the natural end of the voice, which
        // would come back in here and start the extra waiting time.
        s_state.fStopInProgress = 1;
        StopSound(s_state.iVoice);
        s_state.fStopInProgress = 0;
    }
    FreeGapList(&s_state.Gaps);
    Monster3DStopTalking(NPCNodeMonster3D(s_state.pNPC));
    if (IsRecruitedMember(s_state.pNPC))
        EndRecruitPortraitSpeech(s_state.pNPC->ubPartySlot);
    s_state.fSpeechShowing = 0;
    s_state.fSpeechSound = 0;
    s_state.iVoice = NO_SOUND;
    s_state.iLastShownNode = s_state.iCurrentNode;
    if (fAdvance && GetNPCInteractionState().fQuestionPending == 0)
    {
        s_state.ShownText.clear();
        CloseNPCSpeechBox();
    }
}

void OnNPCSpeechSoundEnd(SoundId, uintptr_t)
{
    if (s_state.fStopInProgress != 0)
        return;
    // The voice is over: the line stays a little longer.
    s_state.iVoice = NO_SOUND;
    // Ends the sound but leaves the text up. It also clears fSpeechShowing, so the flag has to be
    // set again after the call; with fSpeechSound now 0, UpdateNPCSpeech closes the line when the
    // new time runs out.
    EndNPCSpeechLine(false);
    s_state.fSpeechShowing = 1;
    s_state.uiLineStart = GetTickCount32();
    s_state.uiDisplayMs = SPEECH_AFTER_VOICE_MS;
}

// Ignores a skip within SKIP_GUARD_MS of the start of the voice, so a click meant for the previous
// line does not swallow the new one. fForce lifts that guard but not the input lock on level 4.
void SkipNPCSpeech(bool fForce)
{
    if (IsPlayerInputLocked() && GetCurrentLevel() == LEVEL_WITH_SKIP_LOCK)
        return;
    if (!fForce && GetTickCount32() - s_state.uiVoiceStart <= SKIP_GUARD_MS)
        return;
    EndNPCSpeechLine(true);
}

void UpdateNPCSpeech()
{
    const UINT32 uiNow = GetTickCount32();
    // The unsigned difference stays right when the tick counter wraps: a start of 0xFFFFFFF0 and a
    // present time of 0x10 give 32 ms.
    const bool fExpired = uiNow - s_state.uiLineStart >= s_state.uiDisplayMs;
    if (s_state.fTimedMessage != 0 && fExpired)
        EndNPCSpeechLine(true);
    else if (s_state.fSpeechShowing != 0 && s_state.fSpeechSound == 0 && fExpired)
        EndNPCSpeechLine(true);
    else if (s_state.fSpeechSound != 0 && !IsRecruitedMember(s_state.pNPC))
    {
        // The mouth closes during the pauses listed in the gap data. Recruits are left out, as
        // they speak through a portrait.
        s_state.fMouthOpen = InGap(s_state.iVoice, &s_state.Gaps) ? 0 : 1;
        if (Monster* pMonster = NPCNodeMonster3D(s_state.pNPC))
            pMonster->fMouthClosed = s_state.fMouthOpen == 0 ? 1 : 0;
    }
    if (!NPCInteractionOpen())
        return;
    // Order of precedence: a wish for the hand cursor wins, then waiting while speech or events
    // are outstanding, unless a character is being chosen. Otherwise the cursor is restored, but
    // not while it shows a carried item.
    if (GetNPCInteractionState().fWantsCursor != 0)
        SetCurrentCursor(CURSOR_HAND);
    else if ((NPCSpeechInProgress() || !StoryQueueEmpty()) && s_state.fCharacterChoice == 0)
        SetCurrentCursor(CURSOR_WAIT);
    else if (gXStatus.iCurrentCursor != CURSOR_ITEM)
        SetCurrentCursor(CURSOR_RESTORE);
}

bool NPCSpeechInProgress()
{
    return s_state.fSpeechShowing != 0 || s_state.fTimedMessage != 0;
}

// Queued events count as busy even when no line is showing. A halted story or a missing NPC is not
// busy, and recruits count only on request.
bool NPCConversationBusy(bool fIncludeRecruits)
{
    const bool fActive =
        s_state.fStoryHalted == 0 && (NPCSpeechInProgress() || !s_state.Queue.empty());
    if (!fActive || s_state.pNPC == nullptr)
        return false;
    return fIncludeRecruits || !IsRecruitedMember(s_state.pNPC);
}

// Shows a text that belongs to no node, hence the null node and -1. It stays for NOTICE_MS however
// long it is, and null is shown as empty.
void ShowNPCMessage(const char16_t* wzText, bool fWithSound)
{
    const WideString text = wzText != nullptr ? wzText : u"";
    s_state.ShownText = text;
    ShowNPCSpeechBox(true, text.c_str(), nullptr, -1, NOTICE_PALETTE);
    if (fWithSound)
        PlaySoundFile(NOTICE_SOUND);
    s_state.fTimedMessage = 1;
    s_state.fSpeechShowing = 1;
    s_state.uiDisplayMs = NOTICE_MS;
    s_state.uiLineStart = GetTickCount32();
}

// Closes the box only; the timers and speech flags are left to EndNPCSpeechLine.
void CloseNPCSpeechBox()
{
    ShowNPCSpeechBox(false, nullptr, CurrentNode(), s_state.iCurrentNode, 0);
}

// Copies the first line of a node without running it. Long text is cut so that the terminator
// fits: a capacity of 8 holds 7 characters and the zero. When it returns false the buffer is
// untouched.
bool GetNPCScriptNodeText(const NPCNode* pNode, INT32 iNode, char16_t* wzBuffer, UINT32 uiCapacity)
{
    if (pNode == nullptr || pNode->pScript == nullptr || wzBuffer == nullptr || uiCapacity == 0)
        return false;
    const NPCScriptNode* pScriptNode = pNode->pScript->Node(iNode);
    if (pScriptNode == nullptr || pScriptNode->Lines.empty())
        return false;
    const WideString text = Widen(pScriptNode->Lines[0]);
    const size_t length = std::min<size_t>(text.size(), uiCapacity - 1);
    std::copy_n(text.begin(), length, wzBuffer);
    wzBuffer[length] = 0;
    return true;
}

// ---- lookups ------------------------------------------------------------------

INT32 FindNPCScriptKeyword(const char16_t* wzWord, INT32* piAction, INT32* piParam)
{
    if (wzWord == nullptr || s_state.pScript == nullptr)
        return -1;
    // Scripts are matched against the translated word when there is one, and otherwise against the
    // word as given.
    const char16_t* wzTranslated = TranslateKeyword(wzWord);
    const WideString word = wzTranslated != nullptr ? wzTranslated : wzWord;
    const std::vector<NPCScriptNode>& nodes = s_state.pScript->Nodes;
    for (size_t n = 0; n < nodes.size(); ++n)
        for (UINT32 a = 0; a < nodes[n].ActionCount(); ++a)
        {
            const ScriptAction& action = nodes[n].ActionAt(a);
            if (action.ubType != ACTION_KEYWORD)
                continue;
            for (UINT32 p = 0; p < action.ubParamCount; ++p)
            {
                const char* zText = action.pParams[p].zText;
                if (zText == nullptr || !EqualsNoCase(Widen(zText), word))
                    continue;
                if (piAction != nullptr)
                    *piAction = static_cast<INT32>(a);
                if (piParam != nullptr)
                    *piParam = static_cast<INT32>(p);
                return static_cast<INT32>(n);
            }
        }
    return -1;
}

// Finds the first node whose tag names this item. Both tag types match, and pfTypeEleven tells the
// caller which it was: true for 11, false for 15.
INT32 FindNPCScriptItemNode(INT32 iItem, INT32* piAction, bool* pfTypeEleven)
{
    if (s_state.pScript == nullptr)
        return -1;
    const std::vector<NPCScriptNode>& nodes = s_state.pScript->Nodes;
    for (size_t n = 0; n < nodes.size(); ++n)
        for (UINT32 a = 0; a < nodes[n].ActionCount(); ++a)
        {
            const ScriptAction& action = nodes[n].ActionAt(a);
            if ((action.ubType != ACTION_ITEM_TAG && action.ubType != ACTION_ITEM_TAG_B) ||
                action.iValue != iItem)
                continue;
            if (piAction != nullptr)
                *piAction = static_cast<INT32>(a);
            if (pfTypeEleven != nullptr)
                *pfTypeEleven = action.ubType == ACTION_ITEM_TAG;
            return static_cast<INT32>(n);
        }
    return -1;
}

namespace
{
bool ParamsContain(const ScriptAction& action, const WideString& word)
{
    for (UINT32 p = 0; p < action.ubParamCount; ++p)
        if (action.pParams[p].zText != nullptr &&
            EqualsNoCase(Widen(action.pParams[p].zText), word))
            return true;
    return false;
}

// For an answer iC is the selector and iValue the node to go to. A null pWord accepts the first
// answer with that selector whatever its words.
INT32 FirstAnswerWithSelector(const NPCScriptNode& node, INT32 iSelector, const WideString* pWord)
{
    for (UINT32 a = 0; a < node.ActionCount(); ++a)
    {
        const ScriptAction& action = node.ActionAt(a);
        if (action.ubType == ACTION_ANSWER && action.iC == iSelector &&
            (pWord == nullptr || ParamsContain(action, *pWord)))
            return action.iValue;
    }
    return -1;
}
} // namespace

// Say the question lists yes and no, and the node has a selector 3 answer for yes leading to 20, a
// selector 1 answer to 30 and a selector 2 answer to 40. Then YES gives 20, no gives 30 and maybe
// gives 40.
INT32 FindNPCScriptAnswerNode(const char16_t* wzAnswer)
{
    const NPCScriptNode* pNode = CurrentNode();
    if (pNode == nullptr || wzAnswer == nullptr)
        return -1;
    const WideString word = wzAnswer;
    const ScriptAction* pQuestion = nullptr;
    // Only the first question of the node supplies the list of accepted words.
    for (UINT32 a = 0; a < pNode->ActionCount() && pQuestion == nullptr; ++a)
        if (pNode->ActionAt(a).ubType == ACTION_QUESTION ||
            pNode->ActionAt(a).ubType == ACTION_TYPED_QUESTION)
            pQuestion = &pNode->ActionAt(a);
    constexpr INT32 SELECT_MATCHING = 3;
    constexpr INT32 SELECT_ANY_LISTED = 1;
    constexpr INT32 SELECT_OTHERWISE = 2;
    if (pQuestion != nullptr && ParamsContain(*pQuestion, word))
    {
        const INT32 iMatching = FirstAnswerWithSelector(*pNode, SELECT_MATCHING, &word);
        return iMatching >= 0 ? iMatching
                              : FirstAnswerWithSelector(*pNode, SELECT_ANY_LISTED, nullptr);
    }
    return FirstAnswerWithSelector(*pNode, SELECT_OTHERWISE, nullptr);
}

// Works in place: the write position never passes the read position, so no unread character is
// overwritten. Spaces stay, so "Who, me?" becomes "Who me".
void StripKeywordPunctuation(char16_t* wzText)
{
    if (wzText == nullptr)
        return;
    static const char16_t PUNCTUATION[] = u"!?#$,.\":@";
    UINT32 uiOut = 0;
    for (UINT32 uiIn = 0; wzText[uiIn] != 0; ++uiIn)
    {
        // The length leaves out the terminating zero of the list.
        if (std::char_traits<char16_t>::find(PUNCTUATION, std::size(PUNCTUATION) - 1,
                                             wzText[uiIn]) != nullptr)
            continue;
        // Characters beyond the limit are dropped, while the loop still runs to the end of the
        // input.
        if (uiOut < KEYWORD_MAX_CHARACTERS)
            wzText[uiOut++] = wzText[uiIn];
    }
    wzText[uiOut] = 0;
}

// ---- the frame ----------------------------------------------------------------

void UpdateConversationFrame()
{
    // Speech comes first, so a line that ends in this frame is already cleared when the events are
    // looked at. Events wait while a player character is speaking.
    UpdateNPCSpeech();
    if (NoPCSpeaking())
        UpdateStoryEvents();
}

namespace
{
// Kept outside s_state, so ClearNPCScriptState does not switch it off.
bool s_fNPCDebugMode = false;
} // namespace

void SetNPCDebugMode(bool fOn)
{
    s_fNPCDebugMode = fOn;
}

bool NPCDebugMode()
{
    return s_fNPCDebugMode;
}
