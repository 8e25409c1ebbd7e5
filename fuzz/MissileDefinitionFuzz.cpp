// Missile definitions and their cycle files. The first byte picks what the
// rest is: even, the definition "Data\Missiles\fuzz.mls" (its cycle lines
// may name "fuzz", the same bytes read as a cycle file); odd, the cycle file
// "Data\Missiles\fuzz.mon" named by a fixed definition. A missile of the
// table's one row is then made twice (read, then copied), launched and
// flown a few frames.

#include <cstdint>
#include <string>
#include <vector>

#include "FuzzFrame.h"
#include "FuzzSupport.h"
#include "objects/AniMesh.h"
#include "objects/Missile.h"
#include "objects/MissileTable.h"
#include "render/3dapi.h"
#include "sr/srCore.h"

namespace
{
constexpr int FRAMES = 4;
constexpr const char* FIXED_DEFINITION = "velocity 30\nFLY fuzz\nEXPLODE fuzz\n"
                                         "SHAKE_FRAME EXPLODE 0 2 0.5\nSOUND_CYCLE FLY 0 hum\n";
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
    std::vector<uint8_t> table(8 + 4 + MISSILE_RECORD_SIZE, 0);
    table[0] = 1;
    const std::string name = "fuzz";
    std::copy(name.begin(), name.end(), table.begin() + 12 + 256);
    fuzz::WriteGameFile("Data\\Databases\\MissileTables.dbs", table.data(), table.size());
    LoadMissileTables();
}

void Fly(World& world)
{
    Missile* pMissile = LaunchMissile(0, Vector3(0, 500, 0), 0.3f, 0.1f, 0.0f, 1, true, 4000.0f);
    if (pMissile == nullptr)
        return;
    CreateMissile(0);
    for (int i = 0; i < FRAMES; ++i)
    {
        s_uiNow += 40;
        UpdateWorldMissiles(&world);
    }
    pMissile->Explode();
    UpdateWorldMissiles(&world);
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t uiSize)
{
    if (uiSize == 0)
        return 0;
    Prepare();
    AniMeshInit(-1, -1);
    const bool fCycleFile = (pData[0] & 1) != 0;
    fuzz::WriteGameFile("Data\\Missiles\\fuzz.mon", pData + 1, uiSize - 1);
    if (fCycleFile)
        fuzz::WriteGameFile("Data\\Missiles\\fuzz.mls",
                            reinterpret_cast<const uint8_t*>(FIXED_DEFINITION),
                            std::char_traits<char>::length(FIXED_DEFINITION));
    else
        fuzz::WriteGameFile("Data\\Missiles\\fuzz.mls", pData + 1, uiSize - 1);
    World world;
    SetWorld(&world);
    try
    {
        Fly(world);
    }
    catch (const fuzz::FatalError&)
    {
    }
    DestroyWorldMissiles(&world);
    SetWorld(nullptr);
    AniMeshShutdown();
    fuzz::EndOfFrame();
    return 0;
}
