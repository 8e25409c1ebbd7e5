#include "npc/ConversationServicesImpl.h"

#include "npc/NPCInteraction.h"
#include "npc/NPCScript.h"
#include "npc/NPCScripting.h"
#include "npc/StoryEvents.h"

void ConversationServicesImpl::QueueScriptAction(UINT32 uiEvent, const char16_t* wzText,
                                                 const void* pData, UINT32 uiSize)
{
    QueueScriptTextEvent(uiEvent, wzText, pData, uiSize);
}

void ConversationServicesImpl::QueueScriptCommandData(UINT32 uiEvent, const char16_t* wzText,
                                                      const void* pData, UINT32 uiSize)
{
    QueueScriptTextEvent(uiEvent, wzText, pData, uiSize);
}

void ConversationServicesImpl::QueueScriptCommand(UINT32 uiEvent, UINT32 uiValue)
{
    ::QueueScriptCommand(uiEvent, static_cast<INT32>(uiValue));
}

void ConversationServicesImpl::QueueScriptText(const char16_t* wzText)
{
    ::QueueScriptText(wzText);
}

void ConversationServicesImpl::SetStoryRestartFlag()
{
    StopAfterThisNode();
}

void ConversationServicesImpl::QueueScriptNode(INT32 iNode)
{
    QueueScriptEvent(iNode, false, false, false);
}

bool ConversationServicesImpl::NPCConversationBusy(INT32 iKind)
{
    return ::NPCConversationBusy(iKind != 0);
}

bool ConversationServicesImpl::SkipSpeechOnClick()
{
    if (NPCSpeechInProgress())
    {
        SkipNPCSpeech(true);
        return true;
    }
    // The party's quote on show is the quote manager's to end.
    return NotBuiltConversationServices::SkipSpeechOnClick();
}

void ConversationServicesImpl::LockPlayerInput()
{
    ::LockPlayerInput();
}

void ConversationServicesImpl::UnlockPlayerInput()
{
    ::UnlockPlayerInput();
}

bool ConversationServicesImpl::IsPlayerInputLocked()
{
    return ::IsPlayerInputLocked();
}

bool ConversationServicesImpl::LoadNPCScript(NPCNode* pNode)
{
    return ::LoadNPCScript(pNode);
}

void ConversationServicesImpl::FreeNPCScript(NPCScript* pScript)
{
    ::FreeNPCScript(pScript);
}

void ConversationServicesImpl::ResetNPCScripts()
{
    ClearNPCScriptState();
}

void ConversationServicesImpl::ResetNPCInteraction()
{
    ClearNPCInteractionState();
}

void InitNewGameConversation()
{
    ClearNPCScriptState();
    ClearNPCInteractionState();
}

void ConversationServicesImpl::ShowNPCMessage(const char16_t* wzText, bool fWithSound)
{
    ::ShowNPCMessage(wzText, fWithSound);
}
