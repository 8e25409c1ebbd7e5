/*
 * Queues story events for NPC conversations and scenes and carries them out one at a time from the
 * head of the queue. The queueing functions stamp an event with the current NPC and append it, or
 * put it at the head when asked. UpdateStoryEvents drives the rest: it completes pending scene
 * changes, waits while the story is halted or speech is running, then lets ProcessStoryEvent take
 * one event, which CarryOut dispatches by type. Queue, current NPC, script, remembered nodes and
 * scene flags share one NPCScriptState, so a handler can queue further events while it runs.
 */
#include "npc/StoryEvents.h"

#include <algorithm>
#include <cstring>

#include "combat/Combat.h"
#include "game/AttributesSkills.h"
#include "game/CharacterRecord.h"
#include "game/ConditionsEnchantments.h"
#include "game/Configuration.h"
#include "game/GameplayInit.h"
#include "game/MonsterGroup.h"
#include "game/MonsterManager.h"
#include "game/NPCManager.h"
#include "game/NPCScriptingFacts.h"
#include "level/Trigger.h"
#include "level/TriggerVariables.h"
#include "level/scripts/MasterFunctionList.h"
#include "mainscreen/MGSTextBox.h"
#include "npc/NPCInteraction.h"
#include "npc/NPCScripting.h"
#include "npc/Quotes.h"
#include "objects/Monster.h"
#include "objects/MonsterScript.h"
#include "platform/Clock.h"
#include "platform/DebugOutput.h"
#include "platform/Sound.h"
#include "render/3dapi.h"
#include "render/CameraPaths.h"
#include "render/Environment.h"
#include "services/FrontEndServices.h"
#include "services/ServiceRegistry.h"
#include "world/PartyMovement.h"

namespace
{
constexpr UINT32 TEXT_JOURNAL_NOTICE = 1866;
constexpr const char* JOURNAL_SOUND = "Data\\Sound\\Misc\\Journal Entry.wav";
constexpr const char* LEVEL_GAIN_SOUND = "Data\\Sound\\Misc\\GainLevel.wav";
// The speech box kinds of the report events.
constexpr UINT8 SPEECH_REPORT_GOLD_BOX = 1;
constexpr UINT8 SPEECH_REPORT_SKILLS_BOX = 2;
constexpr UINT8 SPEECH_REPORT_LEVEL_BOX = 3;
constexpr const char* MOANING_SOUND = "Data\\Sound\\Ambients\\Al_Vaelthor Moaning.wav";
// StartAscensionScene puts this on the members other than the chosen one, and UpdateStoryEvents
// takes it off again at the scene's end.
constexpr UINT32 CONDITION_SCENE = 17;
constexpr UINT32 CONDITION_CHOSEN = 19;
constexpr UINT32 SCENE_TURNS = 9999;
// The scene code takes a member with no hit points left as long as the worst condition is below
// this. The speaker limit below is stricter: a worst condition of 16 passes here but bars the
// member from speaking.
constexpr UINT32 WORST_ALIVE_LIMIT = 18;
constexpr UINT32 WORST_SPEAKER_LIMIT = 15;
constexpr INT32 QUOTE_VOLUME = 127;
constexpr INT8 FADE_ACTION_REMOVE = 0;

// Handle of the scene's looping mood sound, kept from the scene's start so that its end can stop
// it.
SoundId s_moaning = NO_SOUND;
// Starts at -1, which matches no slot, so the first remark can come from any eligible member.
INT32 s_iLastQuoteSpeaker = -1;

// An absent character gives the largest UINT32, so it fails each "below the limit" test without a
// separate null check at the caller.
UINT32 WorstCondition(INT32 iSlot)
{
    const PCRecord* pPC = PartyPC(iSlot);
    return pPC != nullptr ? pPC->uiWorstCondition : UINT32(~0u);
}

// The range test has to come first, because the profession indexes gPrimarySkill.
bool IsClassSkill(const PCRecord* pPC, UINT32 uiSkill)
{
    return pPC->iProfession >= 0 && pPC->iProfession < static_cast<INT32>(PROF_COUNT) &&
           gPrimarySkill[pPC->iProfession] == static_cast<INT32>(uiSkill);
}

// RemoveMonster is called with a list index, while the entry carries an ID, so the ID is looked up
// at the moment of removal.
UINT32 MonsterListIndexOf(const MonsterInfoEntry* pMonster)
{
    return MonsterIndex(__LINE__, __FILE__, pMonster->uiMonsterID, false);
}

NPCScriptState& State()
{
    return GetNPCScriptState();
}

UINT32 Append(std::unique_ptr<StoryEvent> pEvent)
{
    State().Queue.push_back(std::move(pEvent));
    return static_cast<UINT32>(State().Queue.size());
}

// The NPC is recorded when the event is created, not when it runs. ProcessStoryEvent compares it
// with the current NPC to switch the conversation for a queued node.
std::unique_ptr<StoryEvent> NewEvent(UINT32 uiType, INT32 iValue)
{
    auto pEvent = std::make_unique<StoryEvent>();
    pEvent->uiType = uiType;
    pEvent->iValue = iValue;
    pEvent->pNPC = State().pNPC;
    return pEvent;
}

// ---- the words of the event table

void EndTalk()
{
    EndNPCInteraction(false);
}

MonsterInfoEntry* FirstOfSpecies(UINT32 uiSpecies)
{
    MonsterGroupEntry* pGroup = GroupFromSpecies(uiSpecies);
    return pGroup != nullptr ? FirstGroupMember(pGroup) : nullptr;
}

Monster* GroupMonster3D(UINT32 uiSpecies)
{
    MonsterInfoEntry* pMonster = FirstOfSpecies(uiSpecies);
    return pMonster != nullptr ? pMonster->p3D : nullptr;
}

// Does nothing when the species has no group, the group has no member, or its first member has no
// 3D object. Only the first member walks.
void WalkToScript(UINT32 uiSpecies, const char* zScript)
{
    if (Monster* pMonster = GroupMonster3D(uiSpecies))
        MonsterSetScript(pMonster, zScript, true);
}

void FireTrigger(const char* zName)
{
    if (Trigger* pTrigger = FindTrigger(zName))
        pTrigger->Fire(-1);
}

// A monster with a 3D object fades out first and the fade's end action removes it. One without has
// nothing to fade, so it leaves the list at once. Null is accepted, which lets callers pass on a
// failed lookup.
void FadeOrRemoveMonster(MonsterInfoEntry* pMonster)
{
    if (pMonster == nullptr)
        return;
    if (pMonster->p3D != nullptr)
        pMonster->p3D->StartFadeOut(FADE_ACTION_REMOVE);
    else
        RemoveMonster(MonsterListIndexOf(pMonster), true);
}

void FadeOrRemoveNPC(INT32 iNPC)
{
    FadeOrRemoveMonster(NPCMonsterInfo(NPCNodeFromID(iNPC)));
}

void FadeGroup(UINT32 uiSpecies)
{
    FadeOrRemoveMonster(FirstOfSpecies(uiSpecies));
}

void TalkTo(INT32 iNPC, INT32 iNode)
{
    if (NPCNode* pNode = NPCNodeFromID(iNPC))
        RequestNPCInteraction(pNode, nullptr, iNode, 0, 0);
}

// Occupancy is checked before the record is fetched. Hit points above zero are not enough: the
// worst condition must also be below 15.
bool CanSpeak(INT32 iSlot)
{
    const PCRecord* pPC = CharOccupied(iSlot) ? PartyPC(iSlot) : nullptr;
    return pPC != nullptr && pPC->uiHP > 0 && WorstCondition(iSlot) < WORST_SPEAKER_LIMIT;
}

void SayQuote(INT32 iSlot, INT32 iQuote, INT32 iValue1)
{
    PlayPCQuoteOfSlot(iSlot, iQuote, iValue1, 0, QUOTE_VOLUME);
}

// Event 39: a member other than the last speaker who has a text for the kind.
void RandomMemberSpeaks(INT32 iQuote)
{
    // One place per slot, so the list cannot overflow even when the whole party qualifies.
    INT32 iCandidates[MAX_CHARS];
    UINT32 uiCount = 0;
    for (INT32 iSlot = 0; iSlot < static_cast<INT32>(MAX_CHARS); ++iSlot)
        if (iSlot != s_iLastQuoteSpeaker && CanSpeak(iSlot) && PCHasQuoteText(iSlot, iQuote))
            iCandidates[uiCount++] = iSlot;
    // This also happens when the last speaker is the only one able to talk. That member then stays
    // barred, since the last speaker changes only when someone speaks.
    if (uiCount == 0)
        return;
    const INT32 iSpeaker = iCandidates[Random(uiCount)];
    s_iLastQuoteSpeaker = iSpeaker;
    SayQuote(iSpeaker, iQuote, 8);
    NPCTalkShowSidePanel(false);
    NPCInteractionState& talk = GetNPCInteractionState();
    // A redraw is asked for only if the background is already up.
    if (talk.fBackgroundShown != 0)
        talk.fBackgroundRedraw = 1;
}

void ShowTimedText(const StoryEvent& event)
{
    ShowNPCMessage(event.Text.c_str(), false);
}

// Event 20 without the report boxes: one message per listed character.
void PrintSkillReport(const StoryEvent& event)
{
    PrintSkillReportData(event.Data);
}

// A report's box shows as a timed message: when its time is up the box
// closes and prints its report.
void ShowReportBox(const StoryEvent& event, UINT8 ubKind)
{
    // The box outlives the event, which is destroyed when ProcessStoryEvent returns, so the report
    // data goes along as its own heap copy.
    auto* pData = new std::vector<UINT8>(event.Data);
    NPCSpeechBox(true, event.Text.c_str(), nullptr, -1, NOTICE_PALETTE, ubKind, pData, -1);
    NPCScriptState& state = State();
    state.ShownText = event.Text;
    // Marks the box as timed. The duration is worked out from the text and counted from the tick
    // stored in uiLineStart.
    state.fTimedMessage = 1;
    state.uiDisplayMs = NPCSpeechDuration(event.Text.c_str());
    state.uiLineStart = GetTickCount32();
}

void LevelUpNotice(const StoryEvent& event)
{
    // The slot is in the first four data bytes. With fewer bytes it stays -1 and the character
    // lookup is made with that.
    INT32 iSlot = -1;
    if (event.Data.size() >= sizeof(INT32))
        std::memcpy(&iSlot, event.Data.data(), sizeof(INT32));
    if (XCharRecord* pXChar = PartyXChar(iSlot))
        pXChar->fLevelUpQuiet = 1;
    // With story events switched off there is no box, only the sound.
    if (gConfig.fStoryEvents != 0)
        ShowReportBox(event, SPEECH_REPORT_LEVEL_BOX);
    else
        PlaySoundFile(LEVEL_GAIN_SOUND);
}

void RecruitLeaves(INT32 iSlot)
{
    UnlockPlayerInput();
    NPCLeavesParty(iSlot, false, false, false);
}

void HaltOrResumeParty(INT32 iValue)
{
    // In combat with movement mode 0 both halting and resuming are ignored, so a queued halt and
    // resume pair leaves the party's movement alone there.
    if (gXStatus.fCombatMode && gXStatus.fPartyMovementMode == 0)
        return;
    if (iValue != 0)
        HaltPartyMovement();
    else
        ResumePartyMovement();
}

bool NodeRemembered(INT32 iNode)
{
    const std::vector<INT32>& nodes = State().RememberedNodes;
    return std::find(nodes.begin(), nodes.end(), iNode) != nodes.end();
}

// Whether a queued node said in the previous exchange asks for the NPC's
// "I told you" node first.
bool WantsAlreadySaid(const StoryEvent& event)
{
    const NPCScriptState& state = State();
    // A continuation is part of a line already under way, so it never counts as a repeat, and
    // neither does a node absent from the previous exchange.
    if (event.uiType != STORY_RUN_NODE || event.fContinuation != 0 || !NodeRemembered(event.iNode))
        return false;
    const NPCNode* pNPC = state.pNPC;
    const bool fNoRepeatCheck =
        pNPC != nullptr && pNPC->pNPCData != nullptr && pNPC->pNPCData->fTriggerTalk != 0;
    const NPCScriptNode* pNode =
        state.pScript != nullptr ? state.pScript->Node(event.iNode) : nullptr;
    // Three things permit a repeat without the remark: the NPC's fTriggerTalk flag, the node
    // reserved for it, and a node holding an action of type 29.
    return !fNoRepeatCheck && event.iNode != NODE_NO_REPEAT_CHECK &&
           !(pNode != nullptr && pNode->HasActionOfType(29));
}

// The first event of a new exchange (taken from the queue's head, so looked
// at first): a node said in the previous exchange comes after the NPC's
// "I told you" node. True when that node was spoken.
bool SpeakAlreadySaidFirst(const StoryEvent& head)
{
    NPCScriptState& state = State();
    const NPCNode* pNPC = state.pNPC;
    const bool fVoiced =
        pNPC != nullptr && pNPC->pNPCData != nullptr && pNPC->pNPCData->fTalkWithoutMonster != 0;
    // An NPC that talks without a monster skips the repeat check, but its remembered nodes are
    // still cleared below.
    if (!fVoiced)
    {
        // The head has already been taken out of the queue, so it is tested on its own before the
        // loop looks at the events still waiting. One repeated node among them is enough.
        bool fWanted = WantsAlreadySaid(head);
        for (size_t i = 0; !fWanted && i < state.Queue.size(); ++i)
            fWanted = WantsAlreadySaid(*state.Queue[i]);
        if (fWanted)
        {
            RunNPCScriptNode(NODE_ALREADY_SAID, false);
            return true;
        }
    }
    // Reached only when no remark was made: the old exchange is forgotten and the new one starts
    // collecting. After a remark the list is kept.
    state.RememberedNodes.clear();
    return false;
}

// Type 0; true when the event stays queued for a later frame.
bool RunNodeEvent(StoryEvent& event)
{
    NPCScriptState& state = State();
    // The idle flag is set once the queue has run dry, so it marks the first node of a new
    // exchange. Clearing it before the check matters: the event put back after the remark then
    // runs normally on the next pass instead of causing the remark again.
    if (state.fQueueIdle != 0)
    {
        state.fQueueIdle = 0;
        if (SpeakAlreadySaidFirst(event))
            return true;
    }
    // Noted before the node runs, so a node that goes on to ask for payment is remembered too.
    if (event.fRemember != 0)
        state.RememberedNodes.push_back(event.iNode);
    // Without an NPC or a script there is nothing to run, and the event is dropped, not retried.
    if (state.pNPC == nullptr || state.pScript == nullptr)
        return false;
    // A continuation goes straight to its node and skips the payment search below.
    if (event.fContinuation != 0)
    {
        RunNPCScriptNode(event.iNode, false);
        return false;
    }
    const NPCScriptNode* pNode = state.pScript->Node(event.iNode);
    if (pNode != nullptr)
        for (UINT32 i = 0; i < pNode->ActionCount(); ++i)
        {
            const ScriptAction& action = pNode->ActionAt(i);
            // An action of type 30 asks for payment each time. Type 18 asks only until the NPC has
            // been given the item for this node. The first action that applies ends the search.
            const bool fAlways = action.ubType == 30;
            if (!fAlways && action.ubType != 18)
                continue;
            if (!fAlways && NPCWasGivenItem(state.pNPC, event.iNode))
                continue;
            // Unpaid: the NPC names the price first, then asks for it.
            const INT32 iChosen = event.iNode;
            RunNPCScriptNode(NODE_PAY_FIRST, false);
            GetNPCInteractionState().fQuestionPending = NPC_QUESTION_ABOUT_TO_OPEN;
            // Queued at the head, so the price question comes before whatever else is waiting. It
            // carries the node the player chose, not the price node just spoken.
            QueueScriptAction(&action, iChosen, true);
            return false;
        }
    RunNPCScriptNode(event.iNode, false);
    return false;
}

// Carries out the event; true when it stays queued.
bool CarryOut(StoryEvent& event)
{
    switch (event.uiType)
    {
    case STORY_RUN_NODE:
        return RunNodeEvent(event);
    case STORY_END_TALK:
        EndNPCInteractionIfOpen();
        gfConversationEnded = true;
        break;
    case STORY_DEFERRED_ACTION:
        RunDeferredScriptAction(event.pAction, event.iDeferredNode);
        break;
    case STORY_ENTER_TALK_MODE:
        LeaveAttitudeMenu();
        EnterTalkMode();
        break;
    case STORY_TAKE_ITEM:
        // The data holds the item's pointer itself, not the item. It is copied out bytewise
        // because a byte vector has no PCItem* to read from, and data of another size is ignored.
        if (event.Data.size() == sizeof(PCItem*))
        {
            PCItem* pItem = nullptr;
            std::memcpy(&pItem, event.Data.data(), sizeof(pItem));
            TakeItemFromParty(pItem, false, 0);
        }
        break;
    case STORY_TURN_HOSTILE:
    {
        // Fetched before the talk is closed, so the NPC turned hostile does not depend on what
        // closing leaves in the interaction state.
        NPCNode* pNPC = GetNPCInteractionState().pNPC;
        EndNPCInteractionIfOpen();
        if (pNPC != nullptr)
            SetNPCHostile(pNPC, true);
        break;
    }
    case STORY_NPC_JOINS:
        if (NPCNode* pNode = NPCNodeFromID(event.iValue))
            RecruitNPC(pNode);
        EndNPCInteraction(false);
        // The greeting is queued after the talk has ended, so it runs as a later event.
        QueueScriptEvent(NODE_GREETING, false, false, false);
        break;
    case STORY_RECRUIT_LEAVES:
        RecruitLeaves(event.iValue);
        break;
    case STORY_JOURNAL_NOTICE:
        ShowNPCMessage(GameTextOrEmpty(TEXT_JOURNAL_NOTICE), false);
        PlaySoundFile(JOURNAL_SOUND);
        break;
    case STORY_GAME_TEXT:
    {
        const char16_t* wzText = GameTextOrEmpty(static_cast<UINT32>(event.iValue));
        ShowNPCMessage(wzText, false);
        // Set after the message is shown, so that the duration computed from this text is the one
        // that stands.
        State().uiDisplayMs = NPCSpeechDuration(wzText);
        break;
    }
    case STORY_INPUT_LOCK:
        if (event.iValue != 0)
            LockPlayerInput();
        else
            UnlockPlayerInput();
        break;
    case 14:
        FireTrigger("Path2Trigger");
        break;
    case 15:
        EndTalk();
        HaltPartyMovement();
        WalkToScript(194, "MoveOrvane.msf");
        break;
    case 16:
    {
        EndTalk();
        HaltPartyMovement();
        WalkToScript(396, "MoveBela.msf");
        float flPoint[3];
        if (FindNamedLocation("NP_DSExit", flPoint, nullptr, nullptr))
            TurnCameraToPoint(Vector3{flPoint[0], flPoint[1], flPoint[2]}, true, true);
        break;
    }
    // These two types are accepted and use up their turn in the queue without doing anything.
    case 17:
    case 59:
        break;
    case 18:
        EndTalk();
        LockPlayerInput();
        WalkToScript(318, "MoveGolem.msf");
        break;
    case STORY_SKILL_REPORT:
        if (gConfig.fStoryEvents != 0)
            ShowReportBox(event, SPEECH_REPORT_SKILLS_BOX);
        else
            PrintSkillReport(event);
        break;
    case STORY_AMOUNT_TEXT:
        ShowReportBox(event, SPEECH_REPORT_GOLD_BOX);
        break;
    case STORY_TIMED_TEXT:
        ShowTimedText(event);
        State().uiDisplayMs = NPCSpeechDuration(event.Text.c_str());
        break;
    case STORY_LEVEL_UP:
        LevelUpNotice(event);
        break;
    case 26:
        FireTrigger("pillargate05");
        FadeOrRemoveNPC(63);
        break;
    case 27:
        FireTrigger("pillargate04");
        FadeOrRemoveNPC(62);
        break;
    case 28:
        FireTrigger("pillargate01");
        FadeOrRemoveNPC(61);
        break;
    case STORY_HALT_PARTY:
        HaltOrResumeParty(event.iValue);
        break;
    case 30:
        // The member's fall is its own remark: the condition's comes not.
        SkipNextConditionQuote();
        // The condition is added only after the quote has been suppressed, as the skip applies to
        // the next one. The fields below give the clock its slot and start time.
        AddCharCondition(event.iValue, CONDITION_CHOSEN, SCENE_TURNS, 0, 0, 0);
        // The game clock ends the condition a day later.
        gStatus.iCond19Slot = event.iValue;
        gStatus.uiCond19Start = gStatus.uiGameSeconds;
        gStatus.fCond19Pending = 1;
        gStatus.fCond19Ended = 0;
        break;
    case 31:
        NPCTalkShowSidePanel(true);
        break;
    case 33:
        EndTalk();
        if (State().pNPC != nullptr)
            FadeOrRemoveMonster(NPCMonsterInfo(State().pNPC));
        break;
    case 34:
    {
        EndTalk();
        NPCNode* pNode = NPCNodeFromID(98);
        // With a monster present the NPC dies visibly. Otherwise only the NPC entry, if there is
        // one, is removed.
        if (MonsterInfoEntry* pMonster = NPCMonsterInfo(pNode))
            MonsterStartsDying(pMonster, true);
        else if (pNode != nullptr)
            RemoveNPCByID(98);
        break;
    }
    case 35:
        EndTalk();
        FadeOrRemoveNPC(100);
        break;
    case 38:
        EndTalk();
        FadeOrRemoveNPC(77);
        break;
    case 42:
        EndTalk();
        ClearStoryTriggerVariable("LezboDemonAppeared");
        FadeOrRemoveNPC(64);
        break;
    case 44:
        EndTalk();
        FadeOrRemoveNPC(66);
        break;
    case 36:
        EndTalk();
        LockPlayerInput();
        WalkToScript(354, "MoveGari.msf");
        break;
    case 37:
        // The door's trigger may be missing from a changed level.
        if (Trigger* pDoor = FindTrigger("RatDoor02"))
            pDoor->Unlock();
        EndTalk();
        WalkToScript(207, "Milano.msf");
        break;
    case STORY_PARTY_QUOTE:
        RandomMemberSpeaks(event.iValue);
        break;
    case 40:
        SayQuote(event.iValue, 1, 8);
        break;
    case 41:
        EndTalk();
        LockPlayerInput();
        WalkToScript(131, "MoveRubble.msf");
        break;
    case 43:
        FireTrigger("triggerFix");
        break;
    case 46:
    {
        INT32 iAlive = 0;
        // The count starts at slot 2, so members in slots 0 and 1 do not help to reach the two
        // required. With slots 0, 1 and 2 filled it is 1 and nobody speaks.
        for (INT32 iSlot = 2; iSlot < static_cast<INT32>(MAX_CHARS); ++iSlot)
            if (CharOccupied(iSlot) && WorstCondition(iSlot) < WORST_SPEAKER_LIMIT)
                ++iAlive;
        if (iAlive < 2)
            break;
        constexpr INT32 RACE_TEN = 10;
        // The search for the speaker does cover every slot. The first fitting member speaks, and
        // the inner break leaves just this loop.
        for (INT32 iSlot = 0; iSlot < static_cast<INT32>(MAX_CHARS); ++iSlot)
        {
            const PCRecord* pPC = CharOccupied(iSlot) ? PartyPC(iSlot) : nullptr;
            if (pPC != nullptr && WorstCondition(iSlot) < WORST_SPEAKER_LIMIT &&
                pPC->iRace == RACE_TEN)
            {
                SayQuote(iSlot, 51, 8);
                break;
            }
        }
        break;
    }
    case 48:
    {
        EndTalk();
        WalkToScript(436, "belapath1.msf");
        // Plane 3 is switched off here and stays so until event 49 enables and fires it. Each
        // trigger is looked up separately, so a missing one does not stop the other.
        if (Trigger* pPlane = FindTrigger("CC_TRIGGERPLANE3"))
            pPlane->ulFlags &= ~TF_ENABLED;
        if (Trigger* pPlane = FindTrigger("CC_TRIGGERPLANE2"))
        {
            pPlane->ulFlags |= TF_ENABLED;
            pPlane->Fire(-1);
        }
        break;
    }
    case 49:
        if (Trigger* pPlane = FindTrigger("CC_TRIGGERPLANE3"))
        {
            pPlane->ulFlags |= TF_ENABLED;
            pPlane->Fire(-1);
        }
        TalkTo(141, 7);
        break;
    case 53:
        // The story's last scene: the game ends.
        UnlockPlayerInput();
        GetFrontEndServices().StartEndGameSequence();
        break;
    case STORY_OPEN_PENDING_INTERACTION:
        OpenPendingNPCInteraction();
        break;
    case 57:
        EndTalk();
        FadeGroup(426);
        break;
    case 58:
        PlayPCQuoteOfSlot(event.iValue, 24, 72, 0, QUOTE_VOLUME);
        break;
    case 60:
        TalkTo(135, -1);
        break;
    case 62:
        EndTalk();
        // Removed at once even when it has a 3D object, unlike FadeOrRemoveNPC, which would fade
        // it. Events 63 and 64 do the same for other NPCs.
        if (MonsterInfoEntry* p = NPCMonsterInfo(NPCNodeFromID(46)))
            RemoveMonster(MonsterListIndexOf(p), true);
        break;
    case 63:
        EndTalk();
        if (MonsterInfoEntry* p = NPCMonsterInfo(NPCNodeFromID(45)))
            RemoveMonster(MonsterListIndexOf(p), true);
        break;
    case 64:
        EndTalk();
        if (MonsterInfoEntry* p = NPCMonsterInfo(NPCNodeFromID(47)))
            RemoveMonster(MonsterListIndexOf(p), true);
        break;
    case 65:
        SummonTemplarScene();
        break;
    // A type without a case above goes to RunStoryScene together with its value.
    default:
        // Types beyond the table are dropped without effect.
        RunStoryScene(event.uiType, event.iValue);
        break;
    }
    return false;
}
} // namespace

// The data is a count byte, eight slot bytes at offsets 1 to 8, then the skill bytes from offset
// 9. Entry 2, for example, pairs byte 3 with byte 11.
void PrintSkillReportData(const std::vector<UINT8>& data)
{
    constexpr size_t SKILLS_OFFSET = 9;
    constexpr size_t MAX_ENTRIES = 8;
    if (data.empty())
        return;
    // The count is capped at eight so that slot reads stay out of the skill bytes. The loop also
    // stops where the data ends, and since a skill byte lies behind its slot byte, that one test
    // covers both reads.
    const size_t count = std::min<size_t>(data[0], MAX_ENTRIES);
    for (size_t i = 0; i < count && SKILLS_OFFSET + i < data.size(); ++i)
    {
        const INT32 iSlot = data[1 + i];
        const UINT32 uiSkill = data[SKILLS_OFFSET + i];
        const PCRecord* pPC = PartyPC(iSlot);
        // A bad entry is skipped and the ones after it are still printed.
        if (pPC == nullptr || uiSkill >= std::size(pPC->Skill))
            continue;
        INT32 iValue = static_cast<INT32>(pPC->Skill[uiSkill].uiCurrent);
        // The profession's primary skill is shown a quarter higher, in whole numbers: 50 becomes
        // 6250 / 100 = 62. The stored skill is not changed.
        if (IsClassSkill(pPC, uiSkill))
            iValue = iValue * 125 / 100;
        MGSCharacterMessage(iSlot, GameTextOrEmpty(473), GameTextOrEmpty(TEXT_SKILL_NAME + uiSkill),
                            iValue);
    }
}

// ---- creating events ----------------------------------------------------------

UINT32 QueueScriptEvent(INT32 iNode, bool fRemember, bool fAtHead, bool fContinuation)
{
    auto pEvent = NewEvent(STORY_RUN_NODE, 0);
    pEvent->iNode = iNode;
    pEvent->fRemember = fRemember ? 1 : 0;
    pEvent->fContinuation = fContinuation ? 1 : 0;
    // The return value is the queue's length after adding, for the head as well as the tail.
    if (!fAtHead)
        return Append(std::move(pEvent));
    State().Queue.push_front(std::move(pEvent));
    return static_cast<UINT32>(State().Queue.size());
}

UINT32 QueueScriptCommand(UINT32 uiType, INT32 iValue)
{
    return Append(NewEvent(uiType, iValue));
}

UINT32 QueueScriptCommandData(UINT32 uiType, INT32 iValue, const void* pData, UINT32 uiSize)
{
    auto pEvent = NewEvent(uiType, iValue);
    if (pData != nullptr && uiSize > 0)
    {
        const UINT8* pBytes = static_cast<const UINT8*>(pData);
        // The bytes are copied, so the caller's buffer may go away after the call. Pointers inside
        // those bytes are copied as they are, and what they point to must last until the event
        // runs.
        pEvent->Data.assign(pBytes, pBytes + uiSize);
    }
    return Append(std::move(pEvent));
}

UINT32 QueueScriptTextEvent(UINT32 uiType, const char16_t* wzText, const void* pData, UINT32 uiSize)
{
    auto pEvent = NewEvent(uiType, 0);
    if (wzText != nullptr)
    {
        pEvent->Text = wzText;
        // Longer text is cut to the limit, counted in char16_t units.
        if (pEvent->Text.size() > STORY_TEXT_MAX_CHARACTERS)
            pEvent->Text.resize(STORY_TEXT_MAX_CHARACTERS);
        // Tells an empty text apart from no text at all.
        pEvent->fHasText = true;
    }
    if (pData != nullptr && uiSize > 0)
    {
        const UINT8* pBytes = static_cast<const UINT8*>(pData);
        pEvent->Data.assign(pBytes, pBytes + uiSize);
    }
    return Append(std::move(pEvent));
}

UINT32 QueueScriptAction(const ScriptAction* pAction, INT32 iNode, bool fAtHead)
{
    auto pEvent = NewEvent(STORY_DEFERRED_ACTION, 0);
    // Held by pointer, not copied, so the action has to exist until the event is carried out.
    pEvent->pAction = pAction;
    pEvent->pActionScript = State().pScript;
    pEvent->iDeferredNode = iNode;
    if (!fAtHead)
        return Append(std::move(pEvent));
    State().Queue.push_front(std::move(pEvent));
    return static_cast<UINT32>(State().Queue.size());
}

UINT32 QueueScriptText(const char16_t* wzText)
{
    // A moving party is halted before the text and released after it, so an empty queue grows to
    // 3. If the party already stands still only the text is queued, giving 1, because a resume
    // here would undo a halt that someone else made.
    const bool fFrame = !IsPartyMovementHalted();
    if (fFrame)
        QueueScriptCommand(STORY_HALT_PARTY, 1);
    UINT32 uiLength = QueueScriptTextEvent(STORY_TIMED_TEXT, wzText, nullptr, 0);
    if (fFrame)
        uiLength = QueueScriptCommand(STORY_HALT_PARTY, 0);
    return uiLength;
}

bool DeleteFirstEventOfType(UINT32 uiType)
{
    StoryEventQueue& queue = State().Queue;
    // Removes just the earliest match and destroys it. The event being carried out has left the
    // queue by then and cannot be found.
    auto it =
        std::find_if(queue.begin(), queue.end(),
                     [&](const std::unique_ptr<StoryEvent>& p) { return p->uiType == uiType; });
    if (it == queue.end())
        return false;
    queue.erase(it);
    return true;
}

// ---- carrying out ---------------------------------------------------------------

void ProcessStoryEvent()
{
    NPCScriptState& state = State();
    if (state.Queue.empty())
    {
        // The speech texts are flushed once, on the first pass that finds the queue empty. Later
        // empty passes only return.
        if (state.fQueueIdle == 0)
            FlushNPCSpeechTexts();
        state.fQueueIdle = 1;
        return;
    }
    StoryEvent* pHead = state.Queue.front().get();
    // Only node events switch the conversation. Other types run under whatever NPC is current, and
    // an event without an NPC keeps it too.
    if (pHead->uiType == STORY_RUN_NODE && pHead->pNPC != state.pNPC && pHead->pNPC != nullptr)
    {
        // Has to come before the NPC and script are replaced below, or the conversation to return
        // to would be lost. UpdateStoryEvents restores it when the queue is empty.
        SaveConversation();
        NPCNode* pNPC = pHead->pNPC;
        if (pNPC->fBound == 0 && pNPC->pNPCData != nullptr)
            AttachNPCToMonster(pNPC->ubNPCDBaseID, false, 0);
        state.pNPC = pNPC;
        state.pScript = pNPC->pScript;
        // The last shown node belonged to the other NPC's script and means nothing in this one.
        state.iLastShownNode = -1;
    }
    // The event leaves the queue before it runs: what it queues at the head
    // comes next.
    std::unique_ptr<StoryEvent> pEvent = std::move(state.Queue.front());
    state.Queue.pop_front();
    // An event that asks to stay goes back in front, ahead of anything queued while it ran.
    if (CarryOut(*pEvent))
        state.Queue.push_front(std::move(pEvent));
}

void UpdateStoryEvents()
{
    NPCScriptState& state = State();
    // A scene's start or end waits here until the light has finished fading. Until then a halted
    // story stays halted.
    if ((state.fSceneStart != 0 || state.fSceneEnd != 0) && GetLightState() != LIGHT_STATE_FADING)
    {
        state.fStoryHalted = 0;
        // If both flags are set the end wins: the moaning is stopped and not started, and both
        // flags are cleared.
        if (state.fSceneEnd != 0)
        {
            UnlockPlayerInput();
            const INT32 iChosen = gStatus.iStorySlot;
            for (INT32 iSlot = 0; iSlot < static_cast<INT32>(MAX_CHARS); ++iSlot)
            {
                // The same test as in StartAscensionScene, so the condition is taken from the
                // members who could have been given it. The chosen member is left out in both
                // places.
                const PCRecord* pPC = CharOccupied(iSlot) ? PartyPC(iSlot) : nullptr;
                if (pPC != nullptr && iSlot != iChosen &&
                    (pPC->uiHP > 0 || WorstCondition(iSlot) < WORST_ALIVE_LIMIT))
                    RemoveCharCondition(iSlot, CONDITION_SCENE, false);
            }
            const PCRecord* pChosen = PartyPC(iChosen);
            if (pChosen != nullptr && pChosen->iGender == 0)
                PlayPCQuoteOfSlot(iChosen, 43, 0, 0, QUOTE_VOLUME);
            state.fSceneDimmed = 0;
            if (s_moaning != NO_SOUND)
                StopSound(s_moaning);
            // Forgetting the handle keeps a later scene end from stopping a sound that is no
            // longer this scene's.
            s_moaning = NO_SOUND;
        }
        else
            s_moaning = PlayStreamedSoundFile(MOANING_SOUND);
        state.fSceneStart = 0;
        state.fSceneEnd = 0;
    }
    if (state.fStoryHalted != 0 || NPCSpeechInProgress())
        return;
    // The value is read as signed: a byte of 255 becomes -1 and lets events continue, while 1 and
    // above hold them until the question is dealt with.
    if (static_cast<INT8>(GetNPCInteractionState().fQuestionPending) <= 0)
    {
        ProcessStoryEvent();
        // The event may have started a line. What follows must wait for it, even if the queue is
        // now empty.
        if (NPCSpeechInProgress())
            return;
    }
    if (!state.Queue.empty())
        return;
    // Nothing is left to say, so the conversation saved when a queued node switched NPCs can come
    // back.
    RestoreConversation();
    const NPCInteractionState& talk = GetNPCInteractionState();
    // A talk left in the background is closed only when nothing holds it open: no locked input, no
    // character choice and no pending question.
    if (NPCInteractionOpen() && !IsPlayerInputLocked() && state.fCharacterChoice == 0 &&
        talk.fQuestionPending == 0 && NPCTalkIsInBackground())
        EndNPCInteraction(false);
    // Checked again because the talk may just have been closed. The panel waits for queued quotes
    // to finish, since a member's remark makes the same call with false.
    if (NPCInteractionOpen() && talk.fQuestionPending == 0 && talk.fSidePanelShown != 0 &&
        !QuoteManagerHasQueued())
        NPCTalkShowSidePanel(true);
}

void HaltStoryEvents()
{
    // Lasts until UpdateStoryEvents handles a scene's start or end, the one place here that clears
    // it.
    State().fStoryHalted = 1;
}

bool StoryQueueEmpty()
{
    return State().Queue.empty();
}

// ---- the scenes ---------------------------------------------------------------------

void StartAscensionScene()
{
    NPCScriptState& state = State();
    // Holds the queue back until the fade is over. The sound is not started here but by
    // UpdateStoryEvents, which finds fSceneStart set when the light has settled.
    state.fStoryHalted = 1;
    LockPlayerInput();
    state.fSceneStart = 1;
    state.fSceneDimmed = 1;
    StartLightFade(-1000);
    const INT32 iChosen = gStatus.iStorySlot;
    for (INT32 iSlot = 0; iSlot < static_cast<INT32>(MAX_CHARS); ++iSlot)
    {
        const PCRecord* pPC = CharOccupied(iSlot) ? PartyPC(iSlot) : nullptr;
        // A member without hit points still gets the condition if the worst condition is below 18.
        // Empty slots are passed over.
        if (pPC != nullptr && iSlot != iChosen &&
            (pPC->uiHP > 0 || WorstCondition(iSlot) < WORST_ALIVE_LIMIT))
            AddCharCondition(iSlot, CONDITION_SCENE, SCENE_TURNS, 0, 0, 0);
    }
}

// True from the scene's start until its end has been handled, so it also covers the time between
// the two fades.
bool IsSceneDimmed()
{
    return State().fSceneDimmed != 0;
}
