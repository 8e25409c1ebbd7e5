// Fuzzes the spell effect definitions (Data\Spells\<name>.mls). The input is
// a definition whose cycle lines may name the cycle file "burst" (a copy of
// a checked-in cycle seed); a generic effect stands behind it as in the
// game. Effects of all four kinds are made from it at a power the input's
// size picks, read again (a copy of the first), played frame by frame until
// they end, and removed with the world.
#include <cstddef>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "FuzzFrame.h"
#include "FuzzSupport.h"
#include "objects/AniMesh.h"
#include "objects/ShakeEvent.h"
#include "objects/Spell.h"
#include "render/3dapi.h"
#include "render/dvBinIStream.h"
#include "sr/srCore.h"
#include "wiring/Wiring.h"

namespace
{
UINT32 s_uiNow = 1000;
constexpr const char* EFFECT_NAME = "fuzz";
constexpr const char* GENERIC_DEFINITION = "FLASH1 burst\r\nEXPLOSION1 burst\r\nTARGET1 burst\r\n"
                                           "CONE1 burst\r\n";
constexpr INT32 POWER_LEVELS = 7;
constexpr INT32 FRAMES = 24;
constexpr UINT32 FRAME_MS = 50;

std::vector<uint8_t> ReadSeedCycle()
{
    std::ifstream in(KAR8_CYCLE_SEED, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

void Prepare()
{
    static bool s_fDone = false;
    if (s_fDone)
        return;
    s_fDone = true;
    fuzz::QuietFailures();
    fuzz::GameDirectory();
    srInit();
    RegisterTextureStreams();
    srSetTimeSource([] { return s_uiNow; });
    WireSubsystems();
    const std::vector<uint8_t> cycle = ReadSeedCycle();
    fuzz::WriteGameFile("Data\\Spells\\burst.mon", cycle.data(), cycle.size());
    const std::string generic = GENERIC_DEFINITION;
    fuzz::WriteGameFile(std::string("Data\\Spells\\") + SPELL_GENERIC_EFFECT + ".mls",
                        reinterpret_cast<const uint8_t*>(generic.data()), generic.size());
}

void MakeEffects(World* pWorld, INT32 iPower)
{
    CreateSpellFlashEffect(EFFECT_NAME, iPower, 1, 2);
    CreateSpellExplosionEffect(Vector3(100, 0, 200), EFFECT_NAME, iPower, 3, 4);
    CreateSpellTargetEffect(EFFECT_NAME, iPower, 0, 5, 6);
    CreateSpellConeEffect(EFFECT_NAME, iPower, 0, 7, 8);
    Matrix3 facing;
    facing.SetIdentity();
    CreateSpellConeEffectAt(EFFECT_NAME, iPower, Vector3(0, 50, 0), facing, 9, 10);
    // Read straight, each kind: the copy of an effect already read, or the
    // definition again.
    for (INT32 iKind = 0; iKind < SPELL_KINDS; ++iKind)
    {
        Spell* pSpell = nullptr;
        ReadSpellEffect(pWorld, EFFECT_NAME, iKind, &pSpell);
        delete pSpell;
    }
}

void Play(World* pWorld)
{
    for (INT32 i = 0; i < FRAMES && !pWorld->plsSpellEffects.empty(); ++i)
    {
        s_uiNow += FRAME_MS;
        UpdateWorldSpells(pWorld);
    }
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Prepare();
    AniMeshInit(-1, -1);
    fuzz::WriteGameFile(std::string("Data\\Spells\\") + EFFECT_NAME + ".mls", data, size);
    World world;
    SetWorld(&world);
    try
    {
        MakeEffects(&world, INT32(size % POWER_LEVELS) + 1);
        Play(&world);
    }
    catch (const fuzz::FatalError&)
    {
    }
    DestroyWorldSpells(&world);
    SetWorld(nullptr);
    ShutdownShakes();
    AniMeshShutdown();
    fuzz::EndOfFrame();
    return 0;
}
