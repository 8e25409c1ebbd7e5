/*
 * Keeps one pointer per service interface and hands it out as a reference, so callers reach
 * another subsystem through its interface alone. The setters fill a slot, the getters read it, and
 * a getter that finds its slot empty turns to a replaceable handler, which either supplies an
 * object or ends the program. A second replaceable handler receives reports of unset seams and has
 * no slots behind it. The slots and both handler pointers are state shared by the whole program
 * and changed without locking. Registration therefore has to come before the first use of a
 * getter, unless a handler that supplies objects is installed.
 */
#include "services/ServiceRegistry.h"

#include <string>

#include "platform/Fatal.h"

namespace
{
[[noreturn]] void StopOnMissingService(const char* zInterface)
{
    FatalError((std::string("No subsystem registered the service ") + zInterface + ".").c_str());
}

// Has the handler's void* return type so that it can be the default; no return statement is needed
// because the call inside never comes back.
void* StopWithoutService(const char* zInterface)
{
    StopOnMissingService(zInterface);
}

// Never null, since SetMissingServiceHandler puts the default in place of null; Get() calls it
// unchecked for that reason.
MissingServiceHandler s_pMissingHandler = StopWithoutService;

// Unlike its service counterpart it is not marked noreturn: it has to fit a handler type whose
// other handlers may return to the caller.
void StopOnMissingSeam(const char* zSeam)
{
    FatalError((std::string("The composition root left the seam ") + zSeam + " unset.").c_str());
}

MissingSeamHandler s_pMissingSeamHandler = StopOnMissingSeam;

// One registration. Asked for while nothing is registered, it hands out what
// the missing-service handler gives for this one call; when that is nothing,
// the program stops naming the interface.
template <typename Interface> class ServiceSlot
{
  public:
    explicit ServiceSlot(const char* zName) : m_zName(zName) {}
    Interface& Get()
    {
        if (m_pRegistered != nullptr)
            return *m_pRegistered;
        // The answer is not stored in m_pRegistered, so IsSet() stays false and the next Get()
        // asks the handler again.
        void* pStandIn = s_pMissingHandler(m_zName);
        if (pStandIn == nullptr)
            StopOnMissingService(m_zName);
        // The cast from void* adjusts no address, so the handler must convert its object to
        // Interface* before returning it as void*. With multiple base classes, a pointer to the
        // derived object could differ.
        return *static_cast<Interface*>(pStandIn);
    }
    // The previous pointer is overwritten, not deleted: the slot owns nothing, and the registering
    // side must keep the object alive while it is registered.
    void Set(Interface* pServices) { m_pRegistered = pServices; }
    bool IsSet() const { return m_pRegistered != nullptr; }

  private:
    // Only the pointer is kept, so the text must outlive the slot; the string literals below do.
    const char* m_zName;
    Interface* m_pRegistered = nullptr;
};

ServiceSlot<RenderServices> s_render{"RenderServices"};
ServiceSlot<WorldServices> s_world{"WorldServices"};
ServiceSlot<ObjectServices> s_object{"ObjectServices"};
ServiceSlot<LevelServices> s_level{"LevelServices"};
ServiceSlot<CombatServices> s_combat{"CombatServices"};
ServiceSlot<InterfaceServices> s_interface{"InterfaceServices"};
ServiceSlot<MainScreenServices> s_mainScreen{"MainScreenServices"};
ServiceSlot<ConversationServices> s_conversation{"ConversationServices"};
ServiceSlot<FrontEndServices> s_frontEnd{"FrontEndServices"};
ServiceSlot<CompilerServices> s_compiler{"CompilerServices"};
ServiceSlot<DevToolsServices> s_devTools{"DevToolsServices"};
} // namespace

// The reference is to the object registered at the time of the call; one that a caller keeps does
// not follow a later SetRenderServices. The same holds for the other getters.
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

// Asks the slots without going through the missing-service handler, so checking cannot stop the
// program. The table's order decides the answer: with CombatServices and CompilerServices both
// unset, it returns "CombatServices".
const char* FirstUnregisteredService()
{
    struct Slot
    {
        const char* zName;
        bool (*pRegistered)();
    };
    // A new interface needs a row here as well as a line in ClearAllServices, or its absence goes
    // unreported.
    static constexpr Slot SLOTS[] = {
        {"RenderServices", IsRenderServicesRegistered},
        {"WorldServices", IsWorldServicesRegistered},
        {"ObjectServices", IsObjectServicesRegistered},
        {"LevelServices", IsLevelServicesRegistered},
        {"CombatServices", IsCombatServicesRegistered},
        {"InterfaceServices", IsInterfaceServicesRegistered},
        {"MainScreenServices", IsMainScreenServicesRegistered},
        {"ConversationServices", IsConversationServicesRegistered},
        {"FrontEndServices", IsFrontEndServicesRegistered},
        {"CompilerServices", IsCompilerServicesRegistered},
        {"DevToolsServices", IsDevToolsServicesRegistered},
    };
    for (const Slot& slot : SLOTS)
        if (!slot.pRegistered())
            return slot.zName;
    return nullptr;
}

MissingServiceHandler SetMissingServiceHandler(MissingServiceHandler pHandler)
{
    // Saved before the overwrite, so a caller can install a handler for a while and then pass this
    // value back to restore the earlier one.
    const MissingServiceHandler pPrevious = s_pMissingHandler;
    s_pMissingHandler = pHandler != nullptr ? pHandler : StopWithoutService;
    return pPrevious;
}

MissingSeamHandler SetMissingSeamHandler(MissingSeamHandler pHandler)
{
    const MissingSeamHandler pPrevious = s_pMissingSeamHandler;
    s_pMissingSeamHandler = pHandler != nullptr ? pHandler : StopOnMissingSeam;
    return pPrevious;
}

void ReportMissingSeam(const char* zSeam)
{
    // Null is replaced first because the default handler appends the name to a std::string, which
    // requires a non-null pointer.
    s_pMissingSeamHandler(zSeam != nullptr ? zSeam : "");
}

// Both handlers stay installed and the objects are not deleted; afterwards
// FirstUnregisteredService returns "RenderServices", the first row of its table.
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
