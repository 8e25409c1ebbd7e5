#pragma once
// One getter and one setter per interface between subsystems. A getter never
// returns null: until a subsystem registers, it hands out the not-built object.
// Setting null unregisters (the not-built object answers again).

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

// Unregisters every interface.
void ClearAllServices();
