// Fuzzes the voice gap table reader and the gap test over its stretches: the
// input is the gap table of a voice file, asked at a sweep of play times.
#include <cstddef>
#include <cstdint>

#include "FuzzSupport.h"
#include "npc/gap.h"

namespace
{
constexpr const char* VOICE_PATH = "Data\\Sound\\NPCs\\NPC_Fuzz\\NPC_Fuzz_000.wav";
constexpr const char* GAP_PATH = "Data\\Sound\\NPCs\\NPC_Fuzz\\GAP\\NPC_Fuzz_000.gap";
constexpr UINT32 SWEEP_END_MS = 20000;
constexpr UINT32 SWEEP_STEP_MS = 37;
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t size)
{
    static const bool s_fPrepared = []
    {
        fuzz::QuietFailures();
        fuzz::GameDirectory();
        return true;
    }();
    (void)s_fPrepared;
    fuzz::WriteGameFile(GAP_PATH, pData, size);
    GapList list;
    ReadGapFile(VOICE_PATH, &list);
    for (UINT32 ms = 0; ms < SWEEP_END_MS; ms += SWEEP_STEP_MS)
        InGapAt(ms, &list);
    FreeGapList(&list);
    return 0;
}
