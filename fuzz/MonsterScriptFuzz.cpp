// Fuzzes the monster script reader and interpreter. The input is a script
// file, attached to a monster read from a small definition (its cycle files
// copies of a checked-in cycle seed), then run for a number of frames with
// the navigator and the cycle advancing between them, saved and restored
// into a second monster and run again. A script's fatal message is an
// ordinary result.
#include <cstddef>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "FuzzSupport.h"
#include "objects/AniMesh.h"
#include "objects/GrObject.h"
#include "objects/Monster.h"
#include "objects/MonsterScript.h"
#include "objects/ShakeEvent.h"
#include "render/Quality.h"
#include "sr/srClass.h"
#include "sr/srCore.h"
#include "wiring/Wiring.h"

namespace
{
UINT32 s_uiNow = 1000;
constexpr int FRAMES = 12;
constexpr const char* DEFINITION = "IDLE idle\nWALK walk\nATTACK_CLOSE walk\n";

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
    WireSubsystems();
    QualityInit();
    QualityOn(14);
    std::ifstream in(KAR8_CYCLE_SEED, std::ios::binary);
    const std::vector<uint8_t> cycle(std::istreambuf_iterator<char>(in), {});
    for (const char* zName : {"idle", "walk"})
        fuzz::WriteGameFile(std::string("data\\monsters\\") + zName + ".mon", cycle.data(),
                            cycle.size());
    const std::string definition = DEFINITION;
    fuzz::WriteGameFile("data\\Monsters\\scripted.mls",
                        reinterpret_cast<const uint8_t*>(definition.data()), definition.size());
}

void Run(Monster* pMonster)
{
    for (int i = 0; i < FRAMES && pMonster->script.pNode != nullptr; ++i)
    {
        s_uiNow += 250;
        pMonster->Navigator::Update(0, 0);
        pMonster->Update(1.0f);
        MonScriptParse(pMonster);
    }
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Prepare();
    AniMeshInit(-1, -1);
    fuzz::WriteGameFile("Data\\Monsters\\Scripts\\fuzz.msf", data, size);
    Monster* pFirst = nullptr;
    Monster* pSecond = nullptr;
    try
    {
        if (MonsterReadAllCycles(nullptr, "scripted", &pFirst, true, 3) &&
            MonsterSetScript(pFirst, "fuzz.msf", true))
        {
            Run(pFirst);
            const std::vector<UINT8> saved = MonScriptSaveState(pFirst);
            if (MonsterReadAllCycles(nullptr, "scripted", &pSecond, true, 4) &&
                MonScriptRestoreState(pSecond, saved.data(), saved.size()))
                Run(pSecond);
        }
    }
    catch (const fuzz::FatalError&)
    {
    }
    delete pSecond;
    delete pFirst;
    srClass::drainAutoReleasePool();
    ShutdownShakes();
    FreeKitTimer();
    AniMeshShutdown();
    return 0;
}
