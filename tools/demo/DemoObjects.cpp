/*
 * Builds in memory the item model, spell and missile files and returns each with its game path.
 * The .mls scripts are plain text that refer to cycles by name: "generic" and "shot" are the stems
 * of the two .mon files in the same list, so a renamed cycle needs its scripts changed too. The
 * shapes come from the fixtures writers.
 */
#include "demo/DemoObjects.h"

#include <string>

#include "fixtures/CycleFileWriter.h"
#include "fixtures/MeshWriter.h"
#include "game/ItemManager.h"

namespace
{
constexpr UINT8 ITEM_MODEL_VERSION = 2;
constexpr UINT8 EFFECT_FRAMES = 4;
constexpr UINT8 PLAY_ONCE = 1;
constexpr float EFFECT_FRAME_RATE = 10.0f;
constexpr UINT8 EFFECT_LODS = 3;

std::vector<UINT8> ItemModelBytes()
{
    // The version byte must come first, with the mesh record straight after it.
    std::vector<UINT8> bytes = {ITEM_MODEL_VERSION};
    const std::vector<UINT8> mesh = fixtures::WriteMeshRecord(fixtures::GridMesh(1, ""));
    bytes.insert(bytes.end(), mesh.begin(), mesh.end());
    return bytes;
}

// A flare that grows over four frames, played once.
std::vector<UINT8> EffectCycleBytes()
{
    fixtures::CycleFileSpec spec;
    spec.anim.ubPlayMode = PLAY_ONCE;
    spec.anim.flFrameRate = EFFECT_FRAME_RATE;
    std::vector<fixtures::MeshSpec> frames;
    // The second argument runs 0.25, 0.5, 0.75, 1.0. At 10 frames a second the flare lasts 0.4
    // seconds.
    for (UINT8 f = 0; f < EFFECT_FRAMES; ++f)
        frames.push_back(fixtures::TriangleMesh(0.0f, 0.25f * (f + 1)));
    // The three levels of detail share the same frames, so the shape does not change with the
    // level.
    for (UINT8 l = 0; l < EFFECT_LODS; ++l)
        spec.anim.lods.emplace_back(l, frames);
    return fixtures::CycleFileBytes(spec);
}

// A small looping shape for missiles in flight.
std::vector<UINT8> ShotCycleBytes()
{
    fixtures::CycleFileSpec spec;
    // The play mode keeps the spec's default here, where EffectCycleBytes sets PLAY_ONCE.
    spec.anim.flFrameRate = EFFECT_FRAME_RATE;
    const std::vector<fixtures::MeshSpec> frames = {fixtures::TriangleMesh(0.0f, 0.1f)};
    for (UINT8 l = 0; l < EFFECT_LODS; ++l)
        spec.anim.lods.emplace_back(l, frames);
    return fixtures::CycleFileBytes(spec);
}

// Copies the characters as they are, with no terminating zero; line ends must already be in the
// text.
std::vector<UINT8> TextBytes(const std::string& text)
{
    return std::vector<UINT8>(text.begin(), text.end());
}
} // namespace

std::vector<DemoFile> BuildDemoObjectFiles()
{
    return {
        {std::string("Data\\Items3D\\") + ITEM_FALLBACK_MODEL + ".itm", ItemModelBytes()},
        {"Data\\Spells\\Generic.mls",
         TextBytes("# every kind at power 1: spells without an effect of their own\r\n"
                   "FLASH1 generic\r\nEXPLOSION1 generic\r\nTARGET1 generic\r\nCONE1 generic\r\n")},
        {"Data\\Spells\\generic.mon", EffectCycleBytes()},
        // The arrow, the bolt and the stone fly as one small shape.
        {"Data\\Missiles\\Arrow.mls", TextBytes("# an arrow\r\nvelocity 20\r\nFLY shot\r\n")},
        {"Data\\Missiles\\Bolt.mls", TextBytes("# a bolt\r\nvelocity 24\r\nFLY shot\r\n")},
        {"Data\\Missiles\\Stone.mls",
         TextBytes("# a stone\r\nvelocity 14\r\ngravity\r\nFLY shot\r\n")},
        {"Data\\Missiles\\shot.mon", ShotCycleBytes()},
    };
}
