#include "services/ServiceRegistry.h"

#include "services/NotBuiltServices.h"

namespace
{
// One registration: the registered object, or the not-built one until a
// subsystem registers.
template <typename Interface, typename NotBuilt> class ServiceSlot
{
  public:
    Interface& Get() { return m_pRegistered != nullptr ? *m_pRegistered : m_notBuilt; }
    void Set(Interface* pServices) { m_pRegistered = pServices; }
    bool IsSet() const { return m_pRegistered != nullptr; }

  private:
    NotBuilt m_notBuilt;
    Interface* m_pRegistered = nullptr;
};
ServiceSlot<RenderServices, NotBuiltRenderServices> s_render;
ServiceSlot<WorldServices, NotBuiltWorldServices> s_world;
ServiceSlot<ObjectServices, NotBuiltObjectServices> s_object;
ServiceSlot<LevelServices, NotBuiltLevelServices> s_level;
ServiceSlot<CombatServices, NotBuiltCombatServices> s_combat;
ServiceSlot<InterfaceServices, NotBuiltInterfaceServices> s_interface;
ServiceSlot<MainScreenServices, NotBuiltMainScreenServices> s_mainScreen;
ServiceSlot<ConversationServices, NotBuiltConversationServices> s_conversation;
ServiceSlot<FrontEndServices, NotBuiltFrontEndServices> s_frontEnd;
ServiceSlot<CompilerServices, NotBuiltCompilerServices> s_compiler;
ServiceSlot<DevToolsServices, NotBuiltDevToolsServices> s_devTools;
} // namespace

RenderServices& GetRenderServices()
{
    return s_render.Get();
}

void SetRenderServices(RenderServices* pServices)
{
    s_render.Set(pServices);
}

bool IsRenderServicesRegistered()
{
    return s_render.IsSet();
}

WorldServices& GetWorldServices()
{
    return s_world.Get();
}

void SetWorldServices(WorldServices* pServices)
{
    s_world.Set(pServices);
}

bool IsWorldServicesRegistered()
{
    return s_world.IsSet();
}

ObjectServices& GetObjectServices()
{
    return s_object.Get();
}

void SetObjectServices(ObjectServices* pServices)
{
    s_object.Set(pServices);
}

bool IsObjectServicesRegistered()
{
    return s_object.IsSet();
}

LevelServices& GetLevelServices()
{
    return s_level.Get();
}

void SetLevelServices(LevelServices* pServices)
{
    s_level.Set(pServices);
}

bool IsLevelServicesRegistered()
{
    return s_level.IsSet();
}

CombatServices& GetCombatServices()
{
    return s_combat.Get();
}

void SetCombatServices(CombatServices* pServices)
{
    s_combat.Set(pServices);
}

bool IsCombatServicesRegistered()
{
    return s_combat.IsSet();
}

InterfaceServices& GetInterfaceServices()
{
    return s_interface.Get();
}

void SetInterfaceServices(InterfaceServices* pServices)
{
    s_interface.Set(pServices);
}

bool IsInterfaceServicesRegistered()
{
    return s_interface.IsSet();
}

MainScreenServices& GetMainScreenServices()
{
    return s_mainScreen.Get();
}

void SetMainScreenServices(MainScreenServices* pServices)
{
    s_mainScreen.Set(pServices);
}

bool IsMainScreenServicesRegistered()
{
    return s_mainScreen.IsSet();
}

ConversationServices& GetConversationServices()
{
    return s_conversation.Get();
}

void SetConversationServices(ConversationServices* pServices)
{
    s_conversation.Set(pServices);
}

bool IsConversationServicesRegistered()
{
    return s_conversation.IsSet();
}

FrontEndServices& GetFrontEndServices()
{
    return s_frontEnd.Get();
}

void SetFrontEndServices(FrontEndServices* pServices)
{
    s_frontEnd.Set(pServices);
}

bool IsFrontEndServicesRegistered()
{
    return s_frontEnd.IsSet();
}

CompilerServices& GetCompilerServices()
{
    return s_compiler.Get();
}

void SetCompilerServices(CompilerServices* pServices)
{
    s_compiler.Set(pServices);
}

bool IsCompilerServicesRegistered()
{
    return s_compiler.IsSet();
}

DevToolsServices& GetDevToolsServices()
{
    return s_devTools.Get();
}

void SetDevToolsServices(DevToolsServices* pServices)
{
    s_devTools.Set(pServices);
}

bool IsDevToolsServicesRegistered()
{
    return s_devTools.IsSet();
}

void ClearAllServices()
{
    s_render.Set(nullptr);
    s_world.Set(nullptr);
    s_object.Set(nullptr);
    s_level.Set(nullptr);
    s_combat.Set(nullptr);
    s_interface.Set(nullptr);
    s_mainScreen.Set(nullptr);
    s_conversation.Set(nullptr);
    s_frontEnd.Set(nullptr);
    s_compiler.Set(nullptr);
    s_devTools.Set(nullptr);
}
