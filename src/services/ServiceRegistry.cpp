#include "services/ServiceRegistry.h"

#include "services/NotBuiltServices.h"

namespace
{
NotBuiltRenderServices s_notBuiltRender;
RenderServices* s_pRender = nullptr;
NotBuiltWorldServices s_notBuiltWorld;
WorldServices* s_pWorld = nullptr;
NotBuiltObjectServices s_notBuiltObjects;
ObjectServices* s_pObjects = nullptr;
NotBuiltLevelServices s_notBuiltLevel;
LevelServices* s_pLevel = nullptr;
NotBuiltCombatServices s_notBuiltCombat;
CombatServices* s_pCombat = nullptr;
NotBuiltInterfaceServices s_notBuiltInterface;
InterfaceServices* s_pInterface = nullptr;
NotBuiltMainScreenServices s_notBuiltMainScreen;
MainScreenServices* s_pMainScreen = nullptr;
NotBuiltConversationServices s_notBuiltConversation;
ConversationServices* s_pConversation = nullptr;
NotBuiltFrontEndServices s_notBuiltFrontEnd;
FrontEndServices* s_pFrontEnd = nullptr;
NotBuiltCompilerServices s_notBuiltCompiler;
CompilerServices* s_pCompiler = nullptr;
} // namespace

RenderServices& GetRenderServices()
{
    return s_pRender != nullptr ? *s_pRender : s_notBuiltRender;
}

void SetRenderServices(RenderServices* pServices)
{
    s_pRender = pServices;
}

bool IsRenderServicesRegistered()
{
    return s_pRender != nullptr;
}

WorldServices& GetWorldServices()
{
    return s_pWorld != nullptr ? *s_pWorld : s_notBuiltWorld;
}

void SetWorldServices(WorldServices* pServices)
{
    s_pWorld = pServices;
}

bool IsWorldServicesRegistered()
{
    return s_pWorld != nullptr;
}

ObjectServices& GetObjectServices()
{
    return s_pObjects != nullptr ? *s_pObjects : s_notBuiltObjects;
}

void SetObjectServices(ObjectServices* pServices)
{
    s_pObjects = pServices;
}

bool IsObjectServicesRegistered()
{
    return s_pObjects != nullptr;
}

LevelServices& GetLevelServices()
{
    return s_pLevel != nullptr ? *s_pLevel : s_notBuiltLevel;
}

void SetLevelServices(LevelServices* pServices)
{
    s_pLevel = pServices;
}

bool IsLevelServicesRegistered()
{
    return s_pLevel != nullptr;
}

CombatServices& GetCombatServices()
{
    return s_pCombat != nullptr ? *s_pCombat : s_notBuiltCombat;
}

void SetCombatServices(CombatServices* pServices)
{
    s_pCombat = pServices;
}

bool IsCombatServicesRegistered()
{
    return s_pCombat != nullptr;
}

InterfaceServices& GetInterfaceServices()
{
    return s_pInterface != nullptr ? *s_pInterface : s_notBuiltInterface;
}

void SetInterfaceServices(InterfaceServices* pServices)
{
    s_pInterface = pServices;
}

bool IsInterfaceServicesRegistered()
{
    return s_pInterface != nullptr;
}

MainScreenServices& GetMainScreenServices()
{
    return s_pMainScreen != nullptr ? *s_pMainScreen : s_notBuiltMainScreen;
}

void SetMainScreenServices(MainScreenServices* pServices)
{
    s_pMainScreen = pServices;
}

bool IsMainScreenServicesRegistered()
{
    return s_pMainScreen != nullptr;
}

ConversationServices& GetConversationServices()
{
    return s_pConversation != nullptr ? *s_pConversation : s_notBuiltConversation;
}

void SetConversationServices(ConversationServices* pServices)
{
    s_pConversation = pServices;
}

bool IsConversationServicesRegistered()
{
    return s_pConversation != nullptr;
}

FrontEndServices& GetFrontEndServices()
{
    return s_pFrontEnd != nullptr ? *s_pFrontEnd : s_notBuiltFrontEnd;
}

void SetFrontEndServices(FrontEndServices* pServices)
{
    s_pFrontEnd = pServices;
}

bool IsFrontEndServicesRegistered()
{
    return s_pFrontEnd != nullptr;
}

CompilerServices& GetCompilerServices()
{
    return s_pCompiler != nullptr ? *s_pCompiler : s_notBuiltCompiler;
}

void SetCompilerServices(CompilerServices* pServices)
{
    s_pCompiler = pServices;
}

bool IsCompilerServicesRegistered()
{
    return s_pCompiler != nullptr;
}

void ClearAllServices()
{
    s_pRender = nullptr;
    s_pWorld = nullptr;
    s_pObjects = nullptr;
    s_pLevel = nullptr;
    s_pCombat = nullptr;
    s_pInterface = nullptr;
    s_pMainScreen = nullptr;
    s_pConversation = nullptr;
    s_pFrontEnd = nullptr;
    s_pCompiler = nullptr;
}
