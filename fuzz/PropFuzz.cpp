// Fuzzes the prop record reader and the saved prop states ("APST"). The
// input is read as one prop record, its trigger through the real trigger
// reader; a prop that reads is started, stepped over time through its
// frames and segments, and placed, and its trigger is used as a click
// would; then the same
// bytes are loaded as a state block into a world holding that prop and one
// of its own, which is stepped and saved again.
#include <cstddef>
#include <cstdint>
#include <memory>

#include "FuzzFrame.h"
#include "FuzzSupport.h"
#include "level/GDProp.h"
#include "level/Prop.h"
#include "level/Trigger.h"
#include "objects/AniMesh.h"
#include "objects/AnimObj.h"
#include "platform/FileManager.h"
#include "render/3dapi.h"
#include "render/ReadMesh.h"
#include "sr/srCore.h"

namespace
{
UINT32 s_uiNow = 1000;

void Prepare()
{
    static bool s_fDone = false;
    if (s_fDone)
        return;
    s_fDone = true;
    fuzz::QuietFailures();
    fuzz::GameDirectory();
    srInit();
    srSetTimeSource([] { return s_uiNow; });
}

// What a click on the prop does once the pick has found its trigger.
void UseTrigger(Prop* pProp)
{
    Trigger* pTrigger = pProp->GetTrigger();
    if (pTrigger == nullptr)
        return;
    try
    {
        gfTriggerUseHandled = false;
        pTrigger->Fire(-1);
        pTrigger->ShowNoEffectMessage();
    }
    catch (const fuzz::FatalError&)
    {
    }
}

Prop* ReadProp(World* pWorld)
{
    const FileHandle hFile = FileOpen("prop.bin", FILE_ACCESS_READ | FILE_OPEN_EXISTING, false);
    if (hFile == 0)
        return nullptr;
    MeshReadInfo info{pWorld, hFile, "Bitmaps", "prop.bin"};
    Prop* pProp = nullptr;
    try
    {
        pProp = CreatePropFromFile(&info);
    }
    catch (const fuzz::FatalError&)
    {
    }
    FileClose(hFile);
    return pProp;
}

void Step(Prop* pProp, World* pWorld)
{
    try
    {
        pProp->StartAnimation(true, true);
        pProp->PlayToSegment(1);
        pProp->PlayNextSegment();
        for (INT32 i = 0; i < 5; ++i)
        {
            s_uiNow += 40 + 300 * (i & 1);
            StepPropInWorld(pProp, pWorld);
        }
        Vector3 lo, hi, motion;
        pProp->GetAllFramesBounds(&lo, &hi);
        pProp->GetMotion(&motion);
        std::vector<srNode*> nodes;
        pProp->CollectNodes(&nodes);
    }
    catch (const fuzz::FatalError&)
    {
    }
}

// A prop of its own: ten frames, no geometry.
Prop* OwnProp()
{
    auto* pProp = new Prop();
    AnimObj* pao = AnimObjCreate();
    pao->ubKind = ANIMOBJ_RIGID_PARTS;
    pao->ubFrameCount = 10;
    pProp->Rep()->pAnimObj = pao;
    pProp->Rep()->ubLastFrame = 9;
    pProp->SetName("Lift");
    return pProp;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Prepare();
    AniMeshInit(-1, -1);
    fuzz::WriteGameFile("prop.bin", data, size);
    auto pWorld = std::make_unique<World>();
    SetWorld(pWorld.get());
    if (Prop* pProp = ReadProp(pWorld.get()))
    {
        pWorld->plsProps.push_back(pProp);
        if (pProp->GetFlags() & PROP_COLLIDABLE)
            pWorld->plsCollidableProps.push_back(pProp);
        Step(pProp, pWorld.get());
        UseTrigger(pProp);
        Step(pProp, pWorld.get());
    }
    pWorld->plsProps.push_back(OwnProp());
    const FileHandle hFile = FileOpen("prop.bin", FILE_ACCESS_READ | FILE_OPEN_EXISTING, false);
    if (hFile != 0)
    {
        try
        {
            LoadPropStates(pWorld.get(), hFile);
        }
        catch (const fuzz::FatalError&)
        {
        }
        FileClose(hFile);
    }
    for (void* pEntry : pWorld->plsProps)
        Step(static_cast<Prop*>(pEntry), pWorld.get());
    const FileHandle hOut = FileOpen(
        "states.bin", FILE_ACCESS_READ | FILE_ACCESS_WRITE | FILE_CREATE_ALWAYS, false);
    if (hOut != 0)
    {
        SavePropStates(pWorld.get(), hOut);
        FileClose(hOut);
    }
    FreeWorldProps(pWorld.get());
    DestroyWorldTriggers(pWorld.get());
    SetWorld(nullptr);
    AniMeshShutdown();
    fuzz::EndOfFrame();
    return 0;
}
