// Firing a trigger: the precondition check that chooses the action, the
// level callback's first word, the action, and the common end (sound,
// recipients, state variable, level message); the release of an invisible
// trigger when the party leaves it; the party's teleport.

#include <cmath>
#include <cstring>
#include <strings.h>

#include "game/Configuration.h"
#include "game/GameplayInit.h"
#include "game/NPCManager.h"
#include "game/PCItem.h"
#include "level/Levels.h"
#include "level/TimedEvent.h"
#include "level/Trigger.h"
#include "level/TriggerActions.h"
#include "level/Prop.h"
#include "level/TriggerVariables.h"
#include "objects/ShakeEvent.h"
#include "objects/Spell.h"
#include "platform/Format.h"
#include "platform/Sound.h"
#include "render/3dapi.h"
#include "render/dvSound3D.h"
#include "services/ConversationServices.h"
#include "services/MainScreenServices.h"
#include "services/ObjectServices.h"
#include "services/ServiceRegistry.h"
#include "sr/srAssert.h"
#include "world/GameData.h"
#include "world/Octree.h"
#include "world/PartyCamera.h"
#include "world/PartyMovement.h"

namespace
{
constexpr UINT8 MODE_SET = 1;
constexpr UINT8 MODE_CLEAR = 2;
constexpr UINT8 MODE_TOGGLE = 3;
constexpr UINT8 SOUND_ALTERNATE = 0;
constexpr UINT8 SOUND_ON_B = 1;
constexpr UINT8 SOUND_ON_C = 2;
constexpr UINT8 DEFAULT_VOLUME = 100;
constexpr UINT32 MAX_SOUND_VOLUME = 127;
constexpr INT16 ACTION_MISSILE = 12;
constexpr INT16 ACTION_TOGGLE_LIGHTS = 4;
constexpr INT16 ACTION_DARK_AREA = 34;
constexpr INT16 ACTION_HARMFUL_AREA = 35;
constexpr INT16 ACTION_SHAKE = 57;
constexpr UINT32 MESSAGE_TEXT_SIZE = 1024;
constexpr INT32 CALLBACK_ON_FAILED_ITEM = 1;
constexpr INT32 LEVEL_KEY_LENGTH = 3;
constexpr INT32 ENTRY_DIGITS = 2;
constexpr const char* ALWAYS_LEVEL_9_KEY = "MO2";
constexpr INT32 LEVEL_9 = 9;
// Also bounds ChainIdle's recursion, so that recipient lists that lead back to each other come to
// an end.
constexpr INT32 RECIPIENT_IDLE_DEPTH = 5;
// The NPC whose trigger gives the conversation the trigger's place even
// when the trigger is not a proximity one.
constexpr INT32 NPC_WITH_TRIGGER_CAMERA = 123;

// Firings under way: a firing runs recipients, key triggers and callbacks
// that fire again before it returns.
INT32 s_iTriggerFiringDepth = 0;

// Counts one firing for as long as the object lives, so each early return in Fire lowers the depth
// again. Copying is deleted because a copy would lower the count without having raised it.
struct TriggerFiringScope
{
    TriggerFiringScope() { ++s_iTriggerFiringDepth; }
    ~TriggerFiringScope() { --s_iTriggerFiringDepth; }
    TriggerFiringScope(const TriggerFiringScope&) = delete;
    TriggerFiringScope& operator=(const TriggerFiringScope&) = delete;
};

// The level callback of an NPC's trigger: the NPC's conversation opens
// unless one is open; the trigger's own action never runs.
bool NPCTriggerOpensConversation(Trigger* t)
{
    NPCNode* pNode = NPCTableEntry(t->iNPCPosition);
    ConversationServices& talk = GetConversationServices();
    // An NPC position without a table entry, or a conversation already open, ends the firing with
    // nothing marked as handled.
    if (pNode == nullptr || talk.IsConversationOpen())
        return false;
    const bool fNPCWithCamera =
        pNode->pNPCData != nullptr && pNode->pNPCData->iNPCID == NPC_WITH_TRIGGER_CAMERA;
    // The place is passed only when the trigger has one, and then only for an active trigger or
    // for the one NPC named above.
    const bool fCamera =
        ((t->ulFlags & TF_ACTIVE) != 0 || fNPCWithCamera) && (t->ulFlags & TF_HAS_POSITION) != 0;
    const Vector3 place = t->position;
    if (talk.TryNPCInteraction(pNode, fCamera ? &place : nullptr, -1, false) && t->fQuiet == 0)
        gfTriggerUseHandled = true;
    // False makes Fire return before any action, Finish or MarkHandled, which is why the handled
    // flag is set here.
    return false;
}

bool CombatRuns()
{
    return gXStatus.fCombatMode != 0;
}

// Only ever sets the flag: a quiet trigger leaves it as it was instead of clearing it.
void MarkHandled(const Trigger* t)
{
    if (t->fQuiet == 0)
        gfTriggerUseHandled = true;
}

// Step 3 of CheckFire: false at the first required variable that is 0.
bool RequiredStatesHold(const Trigger* t)
{
    // Without a list nothing is required, so the check passes.
    if (t->m_pacRequiredStates == nullptr)
        return true;
    char* pCursor = t->m_pacRequiredStates;
    char zName[TRIGGER_LIST_SIZE];
    while (NextListName(&pCursor, zName, sizeof(zName)) != nullptr)
    {
        // An unknown variable is reported by name and counts as a state that does not hold, so the
        // trigger falls to action C.
        if (FindTriggerVariable(zName) < 0)
        {
            srAssertFail("iVar != BAD_INDEX", __FILE__, __LINE__, zName);
            return false;
        }
        if (GetTriggerVariable(zName) == 0)
            return false;
    }
    return true;
}

// A trigger without a prop counts as idle, since nothing of it can be moving.
bool PropIdle(Trigger* t)
{
    Prop* pProp = t->GetProp();
    return pProp == nullptr || pProp->Rep()->fRunning == 0;
}

// Goes depth first through the recipients and stops at the first running prop. With iDepth 5 it
// looks at t and at recipients up to five steps away; at 0 only the prop of t itself is looked at.
// Names that match no trigger are passed over, and so is a trigger that lists itself.
bool ChainIdle(Trigger* t, INT32 iDepth)
{
    if (!PropIdle(t))
        return false;
    if (iDepth <= 0 || t->m_pacRecipients == nullptr)
        return true;
    char* pCursor = t->m_pacRecipients;
    char zName[TRIGGER_LIST_SIZE];
    while (NextListName(&pCursor, zName, sizeof(zName)) != nullptr)
    {
        Trigger* pNext = FindTrigger(zName);
        if (pNext != nullptr && pNext != t && !ChainIdle(pNext, iDepth - 1))
            return false;
    }
    return true;
}

// Passes a release on by name. A trigger that lists itself is skipped, because its Release would
// otherwise come straight back here.
void ReleaseRecipients(Trigger* t)
{
    if (t->m_pacRecipients == nullptr)
        return;
    char* pCursor = t->m_pacRecipients;
    char zName[TRIGGER_LIST_SIZE];
    while (NextListName(&pCursor, zName, sizeof(zName)) != nullptr)
        if (Trigger* pNext = FindTrigger(zName); pNext != nullptr && pNext != t)
            pNext->Release();
}

void ShowLevelMessageNumber(INT32 iMessage)
{
    // -1 stands for no message.
    if (iMessage == -1)
        return;
    const char* zDirectory = nullptr;
    const INT32 iLevel = GetCurrentLevel();
    // A level outside the table, or one with an empty directory name, falls back to the "Test"
    // message file below.
    if (iLevel >= 0 && iLevel < LEVEL_COUNT)
        zDirectory = GetLevelDirectory(iLevel);
    char zFile[TRIGGER_SOUND_SIZE * 2];
    FormatText(zFile, sizeof(zFile), "Data\\Messages\\%s.msg",
               zDirectory != nullptr && zDirectory[0] != '\0' ? zDirectory : "Test");
    char16_t wzText[MESSAGE_TEXT_SIZE] = {};
    ConversationServices& conversation = GetConversationServices();
    // A message that cannot be read queues nothing.
    if (conversation.ReadMSGString(zFile, iMessage, wzText, MESSAGE_TEXT_SIZE))
        conversation.QueueScriptText(wzText);
}

// Marks the event as done instead of removing it, and leaves m_pEvent set. The global shake flag
// is cleared even when this trigger has no event.
void StopShake(Trigger* t)
{
    if (t->m_pEvent != nullptr)
        t->m_pEvent->fDone = 1;
    gfShakeActive = 0;
}

// The game-data interface follows the open state.
void ApplyInterface(const Trigger* t, bool fOpen)
{
    World* pWorld = t->pWorld;
    // A negative id means that the trigger has no interface.
    if (pWorld == nullptr || pWorld->pOctree == nullptr || pWorld->pGameData == nullptr ||
        t->iInterfaceID < 0)
        return;
    pWorld->pGameData->SetInterfaceState(t->iInterfaceID, fOpen ? 1 : 0);
}
} // namespace

// ---- firing ----------------------------------------------------------------------

bool TriggerFiringNow()
{
    // Holds through nested firings too, as the outermost one keeps its count until it returns.
    return s_iTriggerFiringDepth > 0;
}

// Replaces whatever level callback the trigger had. From then on a firing that passes CheckFire
// ends in the conversation callback, which answers false.
void BindTriggerToNPC(Trigger* pTrigger, INT32 iNPCPosition)
{
    if (pTrigger == nullptr)
        return;
    pTrigger->iNPCPosition = iNPCPosition;
    pTrigger->pfnLevelCallback = NPCTriggerOpensConversation;
}

// CheckFire picks sCurrentAction and ubActionState, which the action runners and Finish then read.
// A special action may pass the firing on to the general ones; a kind and action without a special
// one start there directly.
void Trigger::Fire(INT32 iFireValue)
{
    // Counted before CheckFire, because the check can itself fire a key trigger or run a callback.
    const TriggerFiringScope firing;
    if (!CheckFire())
        return;
    // The callback can veto the action by answering false; nothing after this point runs then, not
    // even the sound.
    if (pfnLevelCallback != nullptr && !pfnLevelCallback(this))
        return;
    ActionResult result = ActionResult::PassOn;
    if (HasSpecialAction(iKind, sCurrentAction))
        result = RunSpecialAction(this, iFireValue);
    if (result == ActionResult::PassOn)
        result = RunGeneralAction(this, iFireValue);
    // Other results end here without sound, recipients or message. FinishedKeepState gets all of
    // those but leaves the state variable alone.
    if (result != ActionResult::Finished && result != ActionResult::FinishedKeepState)
        return;
    MarkHandled(this);
    Finish(result == ActionResult::Finished);
}

// More than a query: on the way to its answer it can use up the required item, clear the door's
// key bit, open a panel, fire the key trigger and move the A/B alternation on. Call it once per
// firing. When it returns true, sCurrentAction and ubActionState describe the action to run.
bool Trigger::CheckFire()
{
    DoorActionData* pDoor = Door();
    // 1: open doors stay open during combat.
    if (CombatRuns() && pDoor != nullptr && (pDoor->ubFlags & DOOR_OPEN) != 0)
        return false;
    // 2.
    const bool fFiredBusy = (ulFlags & TF_FIRED) != 0 && sCurrentAction != ACTION_SHAKE;
    // TF_FIRED blocks a new firing until a release clears it, except while the current action is
    // the shake. A once-only trigger is spent when Finish has set TF_HAS_FIRED, so a firing that
    // stopped earlier does not use it up.
    const bool fSpent = (ulFlags & TF_ONCE) != 0 && (ulFlags & TF_HAS_FIRED) != 0;
    if (fFiredBusy || (ulFlags & TF_ENABLED) == 0 || fSpent)
    {
        ubActionState = TRIGGER_ACTION_IDLE;
        return false;
    }
    // 3.
    bool fFailed = false;
    bool fItemFailed = false;
    if (!RequiredStatesHold(this))
    {
        // No return yet: the door, item and lock steps below still run, and fFailed keeps step 9
        // from replacing action C.
        sCurrentAction = sActionC;
        ubActionState = TRIGGER_ACTION_C;
        fFailed = true;
    }
    // 4, 5.
    if (pDoor != nullptr)
    {
        // A door does not fire while its own prop, or that of a recipient within the depth limit,
        // is still moving.
        if (!PropIdle(this) || !ChainIdle(this, RECIPIENT_IDLE_DEPTH))
        {
            // Using a moving door whose event is still listed restarts that event and counts as
            // handled, though nothing fires.
            if (m_pEvent != nullptr && IsTimedEventListed(m_pEvent))
            {
                RestartTimedEvent(m_pEvent);
                MarkHandled(this);
            }
            return false;
        }
        // A key item of -1 means that there is no item to ask for, so the key bit alone does not
        // fail the check here.
        if ((pDoor->ubFlags & DOOR_NEEDS_KEY) != 0 && pDoor->sKeyItem != -1)
        {
            if (CursorItemNumber() == pDoor->sKeyItem)
            {
                // Opening the lock as well keeps step 7 from showing a panel for a door that the
                // key has just opened. With the key bit cleared, later firings no longer ask for
                // the item.
                lock.fOpened = 1;
                pDoor->ubFlags &= static_cast<UINT8>(~DOOR_NEEDS_KEY);
                // A key trigger takes the place of the door's own action: it fires with -1, and
                // the door's firing ends here as handled.
                if (pDoor->zKeyTrigger[0] != '\0')
                {
                    ubActionState = TRIGGER_ACTION_IDLE;
                    if (Trigger* pKey = FindTrigger(pDoor->zKeyTrigger); pKey != nullptr)
                        pKey->Fire(-1);
                    MarkHandled(this);
                    return false;
                }
            }
            else
                fItemFailed = true;
        }
    }
    else if (iRequiredItem != -1)
    {
        if (CursorItemNumber() == iRequiredItem)
        {
            // A consumed item is asked for once: -1 afterwards means that no item is required.
            // Without this flag the item must be on the cursor at each firing.
            if ((ulFlags & TF_CONSUMES_ITEM) != 0)
            {
                PartyRemoveItemByNumber(iRequiredItem, false);
                iRequiredItem = -1;
            }
        }
        else
            fItemFailed = true;
    }
    // 6.
    if (fItemFailed)
    {
        // The callback hears of the wrong item here; its answer is not used.
        if (m_lData2 == CALLBACK_ON_FAILED_ITEM && pfnLevelCallback != nullptr)
            pfnLevelCallback(this);
        sCurrentAction = sActionC;
        ubActionState = TRIGGER_ACTION_C;
        fFailed = true;
    }
    // 7.
    if (lock.iKind != LOCK_NONE && lock.fOpened == 0 && fQuiet == 0)
    {
        // The panels answer "handled" also when they refused to open; only
        // the other panel being there leaves the use unanswered.
        MainScreenServices& screen = GetMainScreenServices();
        // LOCK_LOCK gets the lock panel and any other kind the trap panel. A quiet trigger skips
        // this step.
        gfTriggerUseHandled =
            lock.iKind == LOCK_LOCK ? screen.OpenLockPanel(this) : screen.OpenTrapPanel(this);
        // The firing ends at the panel; the trigger gets past this step only once lock.fOpened is
        // set.
        return false;
    }
    // 8.
    if (fFailed)
    {
        // Action 0 means that there is no action C, so a failed check ends silently. Otherwise
        // action C runs like any other, with sound, recipients and message.
        if (sActionC == 0)
        {
            ubActionState = TRIGGER_ACTION_IDLE;
            return false;
        }
        return true;
    }
    // 9.
    if ((ulFlags & TF_NEXT_IS_B) != 0)
    {
        // With TF_HAS_ACTION_B and TF_B_THEN_A the firings run A, B, A, B: A sets TF_NEXT_IS_B and
        // B clears it. Without TF_B_THEN_A the bit stays set, giving A, B, B, B.
        sCurrentAction = sActionB;
        ubActionState = TRIGGER_ACTION_B;
        if ((ulFlags & TF_B_THEN_A) != 0)
            ulFlags &= ~TF_NEXT_IS_B;
    }
    else
    {
        sCurrentAction = sActionA;
        ubActionState = TRIGGER_ACTION_A;
        // The alternation moves on here, even if the callback or the action then stops the firing.
        if ((ulFlags & TF_HAS_ACTION_B) != 0)
            ulFlags |= TF_NEXT_IS_B;
    }
    return true;
}

void Trigger::FireRecipients(INT32 iFireValue)
{
    if (m_pacRecipients == nullptr)
        return;
    // A copy: a recipient's callback may change this trigger's list.
    std::string list(m_pacRecipients);
    char* pCursor = list.data();
    char zName[TRIGGER_LIST_SIZE];
    while (NextListName(&pCursor, zName, sizeof(zName)) != nullptr)
    {
        // Looked up only when its turn comes, after the recipients before it have run. Unknown
        // names are skipped.
        Trigger* pRecipient = FindTrigger(zName);
        if (pRecipient == nullptr)
            continue;
        // Marked as fired while the recipient runs, so that a recipient which lists this trigger
        // in turn is stopped by step 2 of CheckFire. If A lists B and B lists A, then A fires B,
        // and B's call to A ends at once. Afterwards only this bit goes back to its earlier value;
        // other flag changes made meanwhile stay.
        const UINT32 ulKept = ulFlags & TF_FIRED;
        ulFlags |= TF_FIRED;
        pRecipient->Fire(iFireValue);
        ulFlags = (ulFlags & ~TF_FIRED) | ulKept;
    }
}

// Runs in a fixed order: sound, recipients, state variable, message. Recipients that check the
// variable therefore still see its value from before this firing.
void Trigger::Finish(bool fModifyState)
{
    PlaySounds();
    // With TF_RECIPIENTS_ON_RELEASE the recipients wait for FireRecipientsOnRelease instead.
    if ((ulFlags & TF_FIRE_RECIPIENTS) != 0 && (ulFlags & TF_RECIPIENTS_ON_RELEASE) == 0)
        FireRecipients(m_lData1);
    if (m_pacStateToMod != nullptr && fModifyState)
    {
        const INT32 iVar = FindTriggerVariable(m_pacStateToMod);
        // An unknown variable is reported and skipped, and the message below still follows. A mode
        // other than the three leaves the variable as it is.
        if (iVar < 0)
            srAssertFail("iVar != BAD_INDEX", __FILE__, __LINE__, m_pacStateToMod);
        else if (ubStateModMode == MODE_SET)
            SetTriggerVariableAt(iVar, 1);
        else if (ubStateModMode == MODE_CLEAR)
            SetTriggerVariableAt(iVar, 0);
        else if (ubStateModMode == MODE_TOGGLE)
            SetTriggerVariableAt(iVar, GetTriggerVariableAt(iVar) == 0 ? 1 : 0);
    }
    if ((ulFlags & TF_MESSAGE) != 0)
    {
        // Each action state has its own number: A uses m_lData1, B m_lData2 and C m_lData3.
        if (ubActionState == TRIGGER_ACTION_A)
            ShowLevelMessageNumber(m_lData1);
        else if (ubActionState == TRIGGER_ACTION_B)
            ShowLevelMessageNumber(m_lData2);
        else if (ubActionState == TRIGGER_ACTION_C)
            ShowLevelMessageNumber(m_lData3);
    }
    // Action C sets this as well, so a once-only trigger can be spent by a firing whose check
    // failed.
    ulFlags |= TF_HAS_FIRED;
}

// With one sound it is zSound1 each time. With two, the mode either alternates them or picks
// zSound2 when the current action number equals that of B or C; the comparison uses the number,
// not ubActionState.
void Trigger::PlaySounds()
{
    if ((ulFlags & (TF_SOUND | TF_TWO_SOUNDS)) == 0)
        return;
    const char* zPath = zSound1;
    if ((ulFlags & TF_TWO_SOUNDS) != 0)
    {
        if (ubSoundMode == SOUND_ALTERNATE)
        {
            // The bit flips before it is read, so a trigger that starts with it clear plays
            // zSound2 first, then zSound1, then zSound2 again.
            ulFlags ^= TF_SOUND_ALTERNATE;
            zPath = (ulFlags & TF_SOUND_ALTERNATE) != 0 ? zSound2 : zSound1;
        }
        else if ((ubSoundMode == SOUND_ON_B && sCurrentAction == sActionB) ||
                 (ubSoundMode == SOUND_ON_C && sCurrentAction == sActionC))
            zPath = zSound2;
    }
    PlaySound(zPath, ubSoundVolume);
}

// True only when a placed 3D sound has started. The flat path returns false although it has handed
// the file over to be played.
bool Trigger::PlaySound(const char* zPath, UINT8 ubVolume)
{
    if (zPath == nullptr || zPath[0] == '\0')
        return false;
    // A stored volume of 0 means the default of 100, not silence.
    const UINT32 uiVolume = ubVolume == 0 ? DEFAULT_VOLUME : ubVolume;
    Vector3 at{0, 0, 0};
    bool fPlaced = (ulFlags & TF_HAS_POSITION) != 0;
    // The trigger's own position comes first, then the centre of its prop; with neither, the sound
    // is played flat.
    if (fPlaced)
        at = position;
    else if (Prop* pProp = GetProp(); pProp != nullptr)
        fPlaced = pProp->GetCenter(&at);
    if (!fPlaced)
    {
        SoundParams params;
        // Scaled by the configured volume in whole numbers: 100 with a setting of 64 gives 6400 /
        // 127 = 50.
        params.iVolume = static_cast<INT32>(std::min(uiVolume, MAX_SOUND_VOLUME) *
                                            gConfig.ubSoundVolume / MAX_SOUND_VOLUME);
        PlaySoundFile(zPath, &params);
        return false;
    }
    dvSound3D* pSound = Sound3DCreate(zPath, nullptr);
    if (pSound == nullptr)
        return false;
    pSound->uiVolume = std::min(uiVolume, MAX_SOUND_VOLUME);
    pSound->setLocation(srVector3T<float>(at.x, at.y, at.z));
    if (!Sound3DPlay(pSound, false, true))
    {
        // A sound that did not start is released here; one that plays is not touched again by this
        // function.
        pSound->release();
        return false;
    }
    return true;
}

void Trigger::Release()
{
    // Kept before the bit is cleared, because the refire test at the end needs the old value.
    const bool fWasFired = (ulFlags & TF_FIRED) != 0;
    ulFlags &= ~TF_FIRED;
    if (iKind == TRIGGER_KIND_SWITCH && sCurrentAction == ACTION_SHAKE)
    {
        StopShake(this);
        ReleaseRecipients(this);
    }
    else if (iKind == TRIGGER_KIND_INVISIBLE)
    {
        // Records whether this release undid anything; only then is the release passed on to the
        // recipients.
        bool fApplied = false;
        if (sCurrentAction == ACTION_MISSILE && m_lData2 > 0 && m_pEvent != nullptr)
        {
            m_pEvent->fDone = 1;
            fApplied = true;
        }
        else if (sCurrentAction == ACTION_HARMFUL_AREA)
        {
            if (m_pEvent != nullptr)
                RemoveTimedEvent(m_pEvent);
            fApplied = true;
        }
        else if (sCurrentAction == ACTION_SHAKE)
        {
            StopShake(this);
            fApplied = true;
        }
        if ((ulFlags & TF_NO_RELEASE_ACTION) == 0 && sCurrentAction != 0)
        {
            // The call stands first in the || so that the lights are switched even when fApplied
            // is already true.
            if (sCurrentAction == ACTION_TOGGLE_LIGHTS)
                fApplied = SwitchNamedLights(this, 0) || fApplied;
            else if (sCurrentAction == ACTION_DARK_AREA)
            {
                // The kind is checked before the cast below, since other kinds of action data
                // share this pointer.
                if (m_pActionData == nullptr || m_pActionData->ubKind != ACTION_DATA_DARK_AREA)
                    srAssertFail("m_pActionData", __FILE__, __LINE__,
                                 "Trigger.cpp: Dark Area doesn't have action data");
                else
                {
                    if (pWorld != nullptr)
                        pWorld->flLightValue =
                            static_cast<DarkAreaActionData*>(m_pActionData)->flSavedLight;
                    // Freed and cleared once the saved light is back, so the same value cannot be
                    // restored a second time over a later change.
                    delete m_pActionData;
                    m_pActionData = nullptr;
                    fApplied = true;
                }
            }
        }
        if (fApplied && (ulFlags & TF_FIRE_RECIPIENTS) != 0)
            ReleaseRecipients(this);
    }
    // Needs the trigger to have been marked as fired before this release, so repeated releases do
    // not fire the recipients again.
    if (fWasFired && (ulFlags & TF_ENABLED) != 0 && (ulFlags & TF_REFIRE_ON_RELEASE) != 0)
        FireRecipients(-1);
}

// Counterpart of the recipient step in Finish: TF_RECIPIENTS_ON_RELEASE decides which of the two
// fires the list.
void Trigger::FireRecipientsOnRelease()
{
    ulFlags &= ~TF_FIRED;
    if ((ulFlags & TF_FIRE_RECIPIENTS) != 0 && (ulFlags & TF_RECIPIENTS_ON_RELEASE) != 0)
        FireRecipients(m_lData1);
}

// Includes this trigger's own prop, as ChainIdle starts there. The cast is needed because
// ChainIdle takes a non-const trigger.
bool Trigger::RecipientsIdle() const
{
    return ChainIdle(const_cast<Trigger*>(this), RECIPIENT_IDLE_DEPTH);
}

void Trigger::SetInterfaceOpen(bool fOpen)
{
    ApplyInterface(this, fOpen);
}

void Trigger::MatchInterface()
{
    // Any state other than 0 counts as open.
    ApplyInterface(this, ubState != 0);
}

// ---- the teleport -----------------------------------------------------------------

void Trigger::TeleportParty(const char* zDestination)
{
    if (zDestination == nullptr || GetMainScreenServices().MGSHasModalDialog())
        return;
    // Stopped before the destination is looked up, so the party halts even if the name leads
    // nowhere.
    StopPartyVelocity();
    float target[3] = {0, 0, 0};
    UINT32 uiValue = 0;
    UINT32 auiValues[3] = {0, 0, 0};
    float flTurn = 0.0f;
    Vector3 turnAxis{0, 1, 0};
    // The name is tried as a named location first, then as a level key with an entry number, and
    // last as a trigger of this level.
    bool fFound = FindNamedLocation(zDestination, target, &uiValue, auiValues);
    if (!fFound)
    {
        const size_t uiLength = std::strlen(zDestination);
        // Three characters of key and two of entry: "MO203" splits into "MO2", which is level 9 in
        // either letter case, and entry 3. Anything after the fifth character is ignored.
        if (uiLength >= size_t(LEVEL_KEY_LENGTH + ENTRY_DIGITS))
        {
            char zKey[LEVEL_KEY_LENGTH + 1] = {};
            std::memcpy(zKey, zDestination, LEVEL_KEY_LENGTH);
            const INT32 iLevel = strcasecmp(zKey, ALWAYS_LEVEL_9_KEY) == 0
                                     ? LEVEL_9
                                     : TranslateStringToLevel(zKey);
            // An unknown key or the current level falls through to the trigger lookup, so a
            // trigger may carry a name of this shape.
            if (iLevel >= 0 && iLevel != GetCurrentLevel())
            {
                const char zEntry[ENTRY_DIGITS + 1] = {zDestination[3], zDestination[4], '\0'};
                StopPartyVelocity();
                // The last argument is a byte: a negative m_lData1 becomes 0, and a larger value
                // keeps its low eight bits, so 300 becomes 44.
                GetMainScreenServices().RequestLevelChange(
                    iLevel, std::atoi(zEntry), m_lData1 < 0 ? 0 : UINT8(m_lData1 & 0xFF));
                return;
            }
        }
        const Trigger* pTarget = FindTrigger(zDestination);
        if (pTarget == nullptr)
            return;
        target[0] = pTarget->position.x;
        target[1] = pTarget->position.y;
        target[2] = pTarget->position.z;
        // Only a target trigger sets a turn; a named location leaves the angle at 0 and so the
        // rotation at identity.
        flTurn = pTarget->flAngle;
        turnAxis = pTarget->axis;
    }
    StopPartyVelocity();
    if (pWorld != nullptr && pWorld->pOctree != nullptr)
        pWorld->pOctree->EditorLinkTeleportals(position, Vector3(target[0], target[1], target[2]));
    SetWorldCameraPosition(GetWorld(), target);
    Matrix3 rotation;
    rotation.SetIdentity();
    if (flTurn != 0.0f)
        rotation.FromAxisAngle(std::sin(flTurn), std::cos(flTurn), turnAxis);
    UpdateGDCameraFromMovement(rotation);
    // Reached only for a move within the level, as a level change has returned above.
    CreateSpellFlashEffect("set_portal", 1, 0, 0);
}
