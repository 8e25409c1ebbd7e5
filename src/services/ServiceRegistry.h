#pragma once
// One getter and one setter per interface between subsystems. The registry
// holds only what the subsystems register: asked for an interface nobody
// registered, a getter asks the missing-service handler, and when that gives
// nothing the program stops with a fatal error naming the interface. Setting
// null unregisters.

class RenderServices;
class WorldServices;
class ObjectServices;
class LevelServices;
class CombatServices;
class InterfaceServices;
class MainScreenServices;
class ConversationServices;
class FrontEndServices;
class CompilerServices;
class DevToolsServices;

RenderServices& GetRenderServices();
void SetRenderServices(RenderServices* pServices);
bool IsRenderServicesRegistered();

WorldServices& GetWorldServices();
void SetWorldServices(WorldServices* pServices);
bool IsWorldServicesRegistered();

ObjectServices& GetObjectServices();
void SetObjectServices(ObjectServices* pServices);
bool IsObjectServicesRegistered();

LevelServices& GetLevelServices();
void SetLevelServices(LevelServices* pServices);
bool IsLevelServicesRegistered();

CombatServices& GetCombatServices();
void SetCombatServices(CombatServices* pServices);
bool IsCombatServicesRegistered();

InterfaceServices& GetInterfaceServices();
void SetInterfaceServices(InterfaceServices* pServices);
bool IsInterfaceServicesRegistered();

MainScreenServices& GetMainScreenServices();
void SetMainScreenServices(MainScreenServices* pServices);
bool IsMainScreenServicesRegistered();

ConversationServices& GetConversationServices();
void SetConversationServices(ConversationServices* pServices);
bool IsConversationServicesRegistered();

FrontEndServices& GetFrontEndServices();
void SetFrontEndServices(FrontEndServices* pServices);
bool IsFrontEndServicesRegistered();

CompilerServices& GetCompilerServices();
void SetCompilerServices(CompilerServices* pServices);
bool IsCompilerServicesRegistered();

DevToolsServices& GetDevToolsServices();
void SetDevToolsServices(DevToolsServices* pServices);
bool IsDevToolsServicesRegistered();

// The first interface nobody registered ("CombatServices"); null when all are.
const char* FirstUnregisteredService();

// Called with the interface's name ("CombatServices") when a getter finds
// nothing registered: the object (of that interface) that answers this one
// call, registered nowhere, or null. The default handler stops the program
// (test programs answer with their stand-ins); null restores it. Returns the
// handler installed before.
using MissingServiceHandler = void* (*)(const char* zInterface);
MissingServiceHandler SetMissingServiceHandler(MissingServiceHandler pHandler);

// A seam that the composition root sets (a hook, a screen's entry, a part of
// the monster AI's body) was found unset: the missing-seam handler is told
// its name, and the caller answers none. The default handler stops the
// program naming the seam (the game checks every seam at start, so it never
// gets here); test programs, which set only the seams they test, count the
// call. Null restores the default; returns the handler installed before.
using MissingSeamHandler = void (*)(const char* zSeam);
MissingSeamHandler SetMissingSeamHandler(MissingSeamHandler pHandler);
void ReportMissingSeam(const char* zSeam);

// Unregisters every interface.
void ClearAllServices();
