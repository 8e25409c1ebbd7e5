// kar8-fuzz-seeds <folder>: writes the seed corpus of every fuzz harness
// into <folder>/<Name>/, from the demo data set and the writers the tests
// use, so that each seed is a valid file the reader takes whole.

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <tuple>
#include <vector>

#include "combat/CombatActions.h"
#include "combat/Factions.h"
#include "combat/SourceTarget.h"
#include "combat/SpellCasts.h"
#include "demo/DemoCombatSounds.h"
#include "demo/DemoData.h"
#include "demo/DemoFrontEnd.h"
#include "demo/DemoKeywords.h"
#include "demo/DemoMagic.h"
#include "demo/DemoScripts.h"
#include "fixtures/CollisionWorld.h"
#include "fixtures/CycleFileWriter.h"
#include "fixtures/Fixtures.h"
#include "fixtures/ImageWriters.h"
#include "fixtures/JpegWriter.h"
#include "fixtures/KgdWriter.h"
#include "fixtures/MeshWriter.h"
#include "fixtures/MonsterFileWriter.h"
#include "fixtures/PathAIWriter.h"
#include "fixtures/PropWriter.h"
#include "fixtures/TargaWriter.h"
#include "fixtures/TriggerRecords.h"
#include "fixtures/WavWriter.h"
#include "game/Chunk.h"
#include "game/Configuration.h"
#include "game/InputMapper.h"
#include "game/ItemManager.h"
#include "game/Journal.h"
#include "game/LoadSaveGame.h"
#include "game/MonsterGroup.h"
#include "game/MonsterManager.h"
#include "game/Strings.h"
#include "level/MonGen.h"
#include "mainscreen/MGSTextBox.h"
#include "movie/Movie.h"
#include "npc/NPCKeywords.h"
#include "npc/NPCScriptWriter.h"
#include "platform/FileManager.h"
#include "platform/ImageWriters.h"
#include "platform/LibraryWriter.h"
#include "render/OctMeshModel.h"
#include "render/RenderServicesImpl.h"
#include "render/dvCube.h"
#include "services/ServiceRegistry.h"
#include "setup/VideoConfig.h"
#include "sr/srColorSurface.h"
#include "sr/srCore.h"
#include "sr/srHeap.h"
#include "sr/srHuffman.h"
#include "sr/srStream.h"
#include "sr/srSurfaceIO.h"
#include "ui/TextDatabase.h"
#include "world/GameData.h"

namespace
{
namespace fs = std::filesystem;
using Bytes = std::vector<UINT8>;

// Demo files larger than this are left out: small seeds fuzz faster.
constexpr size_t MAX_DEMO_SEED = 8 * 1024;

// The corpus folder, set once by main before a seed function runs. Seed builds its output paths
// from it.
fs::path s_root;
// Starts true and is only ever cleared. A failure therefore does not stop the remaining seeds from
// being written, but main still sees it at the end and returns 1.
bool s_fOk = true;

// Stores one seed as <root>/<harness>/<name>. An older file of that name is replaced, so two seeds
// for the same harness need different names or the later one wins.
void Seed(const std::string& harness, const std::string& name, const Bytes& bytes)
{
    // An empty seed counts as a failure. ReadHostFile returns no bytes for a file that could not
    // be opened, so this is also where a missing scratch file comes to light.
    if (bytes.empty())
    {
        std::fprintf(stderr, "kar8-fuzz-seeds: %s/%s is empty\n", harness.c_str(), name.c_str());
        s_fOk = false;
        return;
    }
    // Succeeds quietly when the folder is already there, so each call can ask for it.
    fs::create_directories(s_root / harness);
    std::ofstream out(s_root / harness / name, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
    if (!out)
        s_fOk = false;
}

// Copies the characters one to one, with no terminator and no change of line ends. Callers that
// need CR LF must spell it out in the text.
Bytes TextBytes(const std::string& text)
{
    return Bytes(text.begin(), text.end());
}

// The length is tested first because both sizes are unsigned: with a text shorter than the ending,
// the subtraction would wrap to a huge start position.
bool EndsWith(const std::string& text, const std::string& end)
{
    return text.size() >= end.size() &&
           text.compare(text.size() - end.size(), end.size(), end) == 0;
}

// Game paths are divided by backslashes, which std::filesystem treats as a separator only on
// Windows, so the split is done by hand. "Data\x.dbs" gives "x.dbs", and a path without a
// backslash comes back whole.
std::string BaseName(const std::string& gamePath)
{
    size_t slash = gamePath.rfind('\\');
    return slash == std::string::npos ? gamePath : gamePath.substr(slash + 1);
}

// Texts, key map, video configuration, databases and the smallest fonts.
void DemoSeeds()
{
    std::vector<DemoFile> files;
    std::string error;
    // Without the demo files nothing below can be built, so this function gives up, while main
    // goes on to the seeds that do not need them.
    if (!BuildDemoFiles(DefaultDemoSources(), &files, &error))
    {
        std::fprintf(stderr, "kar8-fuzz-seeds: %s\n", error.c_str());
        s_fOk = false;
        return;
    }
    // The position in this list becomes the first byte of the Database seed, so "Items" gets 0 and
    // "LEVELS" gets 5. Reordering the list changes that byte for the seeds behind it.
    const char* const DATABASES[] = {"Items", "ItemTables", "Monsters", "NPC", "FACT", "LEVELS"};
    // Gathers the small demo files during the loop below and is built into a single seed after it.
    LibraryWriter library("Data", "Data\\");
    for (const DemoFile& file : files)
    {
        const std::string name = BaseName(file.gamePath);
        if (file.gamePath == KEYBOARD_INI_PATH)
            Seed("KeyMap", "demo.ini", file.bytes);
        else if (EndsWith(file.gamePath, "3DVideo.CFG"))
        {
            Seed("VideoConfig", "demo.cfg", file.bytes);
            Seed("VidconfConfig", "demo.cfg", file.bytes);
        }
        // The name must match exactly, including the upper-case ".DBS". A database above
        // MAX_DEMO_SEED is passed over without being counted as a failure.
        for (size_t i = 0; i < std::size(DATABASES); ++i)
            if (name == std::string(DATABASES[i]) + ".DBS" && file.bytes.size() <= MAX_DEMO_SEED)
            {
                // The table's index goes in front of the file: the seed of Monsters.DBS is the
                // byte 2 followed by the file's own bytes.
                Bytes seed{static_cast<UINT8>(i)};
                seed.insert(seed.end(), file.bytes.begin(), file.bytes.end());
                Seed("Database", name, seed);
                // Index 0 is the item database. This harness gets the file as it is, without the
                // leading byte that the Database seed carries.
                if (i == 0)
                    Seed("ItemCursorImage", name, file.bytes);
            }
        // The developer reports: 0 and the item database, 1 and the monsters'.
        if (name == "Items.DBS" || name == "Monsters.DBS")
        {
            // These two seeds are not held to MAX_DEMO_SEED, so a database left out of the
            // Database corpus can still appear here.
            Bytes seed{static_cast<UINT8>(name == "Items.DBS" ? 0 : 1)};
            seed.insert(seed.end(), file.bytes.begin(), file.bytes.end());
            Seed("DeveloperReports", name, seed);
        }
        if (name == "PaletteBlue.dvg" || name == "SmFnt.dvg" || name == "TinyMonoFont.dvg")
        {
            // The same picture file serves two harnesses: one loads it as a video object, the
            // other gets it for the DVCI format itself.
            Seed("VideoObject", name, file.bytes);
            Seed("Dvci", name, file.bytes);
        }
        // Searching backwards from position 0 can match only at the start, so this tests for the
        // prefix "Data\". Its five characters are then cut off, since the library was created with
        // that prefix: "Data\a.txt" is added as "a.txt".
        if (file.bytes.size() <= 512 && file.gamePath.rfind("Data\\", 0) == 0)
            library.AddFile(file.gamePath.substr(5), file.bytes, 0x01D0000000000000ull);
    }
    library.AddFile("Gone.txt", TextBytes("deleted"), 0, true);
    // The image is built after the last AddFile, so that it holds each file gathered above.
    Seed("Library", "demo.dvl", library.Build());
}

void StringSeeds()
{
    Seed("Strings", "texts.dat",
         BuildStringTableImage({u"New game", u"", u"Caf\u00e9 \u00bb%d gold\u00ab", u"x"}));
    Seed("Strings", "one.dat", BuildStringTableImage({u"Only text"}));
}

void LibrarySeeds()
{
    // A library without a single file, the smallest the writer produces.
    LibraryWriter empty("Empty", "Data\\");
    Seed("Library", "empty.dvl", empty.Build());
    LibraryWriter nested("Nested", "Data\\");
    // The names differ in folder depth and in the case of letters, so looking up entries meets
    // both.
    nested.AddFile("Fonts\\A.txt", TextBytes("alpha"));
    nested.AddFile("b.TXT", TextBytes("bravo bravo"));
    // A file of no bytes is allowed inside a library, although Seed refuses a seed that is empty
    // as a whole.
    nested.AddFile("Z\\zero.bin", Bytes{});
    Seed("Library", "nested.dvl", nested.Build());
}

// Takes a host path and bypasses the game's file functions and game directory. A file that cannot
// be opened yields an empty vector instead of an error, which Seed then reports.
Bytes ReadHostFile(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return Bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// World-item piles: a loose item and a chest with two items in it.
void ItemPileSeeds()
{
    Bytes payload;
    // Stores the lowest byte first whatever the host's byte order is: 2 becomes 02 00 00 00.
    auto append32 = [&payload](UINT32 uiValue)
    {
        for (int i = 0; i < 4; ++i)
            payload.push_back(UINT8(uiValue >> (8 * i)));
    };
    // Appends one item in its stored form. fMore sets NextSlot, which says that the next record
    // belongs to the same pile, so the last record of a pile must pass false.
    auto record = [&payload](INT32 iID, INT32 iItemNo, bool fMore, UINT32 uiItemFlags)
    {
        ItemStructRecord item{};
        item.iItemID = iID;
        // The item is cleared before its number is set; the other way round the clearing would
        // wipe the number.
        ClearPCItemRecord(&item.Item);
        item.Item.iItemNo = iItemNo;
        item.uiItemFlags = uiItemFlags;
        item.NextSlot = fMore ? 1 : 0;
        item.iPropIndex = -1;
        UINT8 bytes[ITEM_STRUCT_SIZE];
        ItemStructToBytes(item, bytes);
        payload.insert(payload.end(), bytes, bytes + ITEM_STRUCT_SIZE);
    };
    // The count is of piles, not of records. Record 1 is a pile by itself; record 2 leads on to 3,
    // and 3 to 4, where fMore is false. Four records thus make two piles.
    append32(2);
    record(1, 7, false, WORLD_ITEM_INVISIBLE);
    record(2, 572, true, 0);
    record(3, 8, true, 0);
    record(4, 9, false, 0);
    Seed("ItemPile", "two-piles.bin", payload);
    // Four zero bytes are a pile count of 0 with no record after it.
    Seed("ItemPile", "no-piles.bin", Bytes{0, 0, 0, 0});
}

// Chunk files and the configuration: written by the game's own writers into
// a scratch game directory.
void ChunkAndConfigSeeds()
{
    fixtures::TempDir dir;
    // The name is copied into a string because the pointer need not survive the SetGameDirectory
    // below. An empty string stands for "no directory was set" and is turned back into a null
    // pointer at the end.
    const std::string previous = GetGameDirectory() ? GetGameDirectory() : "";
    SetGameDirectory(dir.Path().string().c_str());
    {
        CChunkFile file;
        // Each step runs only if the ones before it succeeded, so after a failure the rest of the
        // chain is skipped and fOk stays false.
        bool fOk = file.Create("tree.chk");
        fOk = fOk && file.BeginChunk(MakeChunkID("GSTA")) && file.Write("hello", 5) &&
              file.EndChunk();
        // Opens a chunk that holds other chunks. STAT and MONS are written between BeginChildren
        // and EndChildren, and each Begin needs its End before the parent can be ended.
        fOk = fOk && file.BeginChunk(MakeChunkID("LVLS")) && file.BeginChildren();
        const UINT32 uiLevel = 7;
        // Four bytes of the parent's own come before its first child, so a reader has to take them
        // before it asks for a child chunk.
        fOk = fOk && file.Write(&uiLevel, 4);
        fOk =
            fOk && file.BeginChunk(MakeChunkID("STAT")) && file.Write("abc", 3) && file.EndChunk();
        // A chunk that is ended at once and so has no content.
        fOk = fOk && file.BeginChunk(MakeChunkID("MONS")) && file.EndChunk();
        fOk = fOk && file.EndChildren() && file.EndChunk();
        fOk = fOk && file.BeginChunk(MakeChunkID("CNFG")) && file.Write("xy", 2) &&
              file.EndChunk() && file.FlagDeleted();
        // Close stands on the left so that it runs even when fOk is already false; with the
        // operands swapped a failed chain would leave the file open.
        fOk = file.Close() && fOk;
        if (!fOk)
            s_fOk = false;
    }
    // Read back only after Close, when the whole file has been written out.
    Seed("Chunk", "tree.chk", ReadHostFile(dir / "tree.chk"));

    // The configuration carries the rendering layer's quality switches.
    RenderServicesImpl render;
    // The services object is local, so it is unregistered below before it goes out of scope;
    // otherwise the registry would keep a pointer to a dead object.
    SetRenderServices(&render);
    SetDefaultConfig();
    gConfig.uiMessageDelay = 1200;
    if (!SaveConfig())
        s_fOk = false;
    SetRenderServices(nullptr);
    // The saved configuration is itself a chunk file, so the same bytes also serve as a seed for
    // the Chunk harness.
    const Bytes config = ReadHostFile(dir / "Kar8.CFG");
    Seed("Config", "defaults.cfg", config);
    Seed("Chunk", "config.chk", config);

    {
        KeyMap keyMap;
        // Two bindings that differ in every field except the third.
        keyMap.AddKeyBinding({'W', 0, 0, 3});
        keyMap.AddKeyBinding({'S', 1, 0, 4});
        FileHandle handle = FileOpen("bindings.bin", FILE_ACCESS_WRITE | FILE_CREATE_ALWAYS, false);
        if (handle == 0 || !keyMap.SaveKeyBindings(handle))
            s_fOk = false;
        FileClose(handle);
    }
    // The KeyMap folder now holds two forms: the text file that DemoSeeds stored and this binary
    // one, written by SaveKeyBindings.
    Seed("KeyMap", "bindings.bin", ReadHostFile(dir / "bindings.bin"));
    SetGameDirectory(previous.empty() ? nullptr : previous.c_str());
}

// A saved game, the working copy with a level's status and characters,
// written by the game's own save code into a scratch game directory.
void SavedGameSeeds()
{
    fixtures::TempDir dir;
    const std::string previous = GetGameDirectory() ? GetGameDirectory() : "";
    SetGameDirectory(dir.Path().string().c_str());
    // The folders, the character arrays and the monster and item lists have to exist before the
    // entries below are added. The first step that fails keeps the later ones from running.
    bool fOk = VerifyDataSubdirs() && AllocateStatusChars(&gStatus) && InitMonsterLists() &&
               InitItemLists();
    // Registers the parts of the game that write chunks into a save. It must come before the first
    // save, and ClearSaveChunkOwners takes the registrations back at the end so that the next
    // function can register its own set.
    RegisterGameSaveChunks();
    JournalInit();
    // The monster group and the monster below are of species 1, so slot 1 of the cache gets a
    // zeroed record and the database size is set to 4, which makes 1 a valid index.
    gXStatus.uiMonstersInDatabase = 4;
    gXStatus.pMonsterDBCache[1] =
        static_cast<MonsterDBRecord*>(std::calloc(1, sizeof(MonsterDBRecord)));
    auto* pGroup = new MonsterGroupEntry();
    pGroup->uiGroupID = 1;
    pGroup->uiSpecies = 1;
    pGroup->uiVersion = MONSTER_GROUP_VERSION;
    pGroup->plsMonsterIDList = ILCreate();
    // The list adopts the entry, and this function does not delete it. pGroup may still be used
    // below because the list keeps the entry alive until ReleaseMonsterLists.
    PLAdoptAppend(gXStatus.plsMonsterGroupList, pGroup);
    auto* pMonster = new MonsterInfoEntry();
    pMonster->uiMonsterID = 1;
    pMonster->uiGroupID = 1;
    pMonster->uiSpecies = 1;
    pMonster->uiHP = 12;
    PLAdoptAppend(gXStatus.plsMonsterList, pMonster);
    // The link between group and monster runs both ways: the monster carries group 1, and the
    // group lists monster 1 and counts one member. The three values have to agree.
    ILAppend(pGroup->plsMonsterIDList, 1);
    pGroup->uiNumMonsters = 1;
    // A loose item, number 7, that belongs to no prop (index -1).
    PCItem item;
    ClearPCItemRecord(&item);
    item.iItemNo = 7;
    auto* pItem = new ITEM_STRUCT();
    pItem->iItemID = 1;
    pItem->Item = item;
    pItem->iPropIndex = -1;
    PLAdoptAppend(gXStatus.plsItemList, pItem);

    PCRecord hero{};
    const char16_t wzName[] = u"Hero";
    // sizeof counts the terminator too, so five UTF-16 units, or ten bytes, are copied and the
    // name is closed.
    std::memcpy(hero.wszName, wzName, sizeof(wzName));
    hero.iProfession = 3;
    // While no game is started, SaveCharacter writes a file of the character's own under
    // Saves/Characters. Once the flag is 1, the same call writes into the working copy
    // CurrentGame.SAV.
    gStatus.fGameStarted = 0;
    fOk = SaveCharacter(&hero, -1, false) && fOk;
    Seed("CharacterFile", "hero.chr", ReadHostFile(dir / "Saves/Characters/Hero.CHR"));

    gStatus.fGameStarted = 1;
    gStatus.iCurrentLevel = 2;
    fOk = SaveLevelStatus(CURRENT_GAME_PATH) && fOk;
    // The hero is saved twice on purpose: the second call meets a working copy that already holds
    // him.
    fOk = SaveCharacter(&hero, -1, false) && SaveCharacter(&hero, -1, false) && fOk;
    // The working copy contains both the status of level 2 and a character, so it is a seed for
    // both readers.
    Seed("LevelStatus", "working-copy.sav", ReadHostFile(dir / "Saves/CurrentGame.SAV"));
    Seed("CharacterFile", "working-copy.sav", ReadHostFile(dir / "Saves/CurrentGame.SAV"));
    // The level changes before the full save, so the saved game names level 3 as current while the
    // stored status is that of level 2.
    gStatus.iCurrentLevel = 3;
    AddJournalEntry(5);
    fOk = SaveGame("Seed") && fOk;
    Seed("SavedGame", "game.kgm", ReadHostFile(dir / "Saves/Seed.KGM"));
    if (!fOk)
        s_fOk = false;
    // These lists, arrays and registrations are global. CubeStatusSeeds runs next and sets them up
    // again from nothing, so they are released here.
    ReleaseMonsterLists();
    ReleaseItemLists();
    FreeStatusChars(&gStatus);
    ClearSaveChunkOwners();
    SetGameDirectory(previous.empty() ? nullptr : previous.c_str());
}

// Level status files with cube markers, written by the game's own save code:
// a level's status (each cube's user data) and a master status (the cubes).
void CubeStatusSeeds()
{
    fixtures::TempDir dir;
    const std::string previous = GetGameDirectory() ? GetGameDirectory() : "";
    SetGameDirectory(dir.Path().string().c_str());
    bool fOk = VerifyDataSubdirs() && AllocateStatusChars(&gStatus) && InitMonsterLists() &&
               InitItemLists();
    // Registers the cube chunks instead of the full set that SavedGameSeeds uses, which keeps
    // these files small.
    RegisterCubeSaveChunks();
    CubeMarker* pDoor = CreateCube();
    SetCubeName(pDoor, "Door");
    SetCubeValue(pDoor, 0, 3);
    const Vector3 at{1000.0f, 0.0f, 2000.0f};
    SetCubePosition(pDoor, &at);
    ScaleCubeX(pDoor, 2.0);
    // The size is declared first and the six bytes are filled in afterwards; the two must match.
    SetCubeUserDataSize(pDoor, 6);
    pDoor->userData = {1, 2, 3, 4, 5, 6};
    // A second cube, left as it was created, stands beside the one with a name, position, scale
    // and data.
    CreateCube();
    gStatus.fGameStarted = 1;
    gStatus.iCurrentLevel = 2;
    // The same two cubes are saved in both forms, and gfMasterStatus chooses which. The file is
    // read back within each pass, before the next save changes it.
    for (bool fMaster : {false, true})
    {
        gfMasterStatus = fMaster;
        fOk = SaveLevelStatus(CURRENT_GAME_PATH) && fOk;
        Seed("LevelStatus", fMaster ? "cubes-master.sav" : "cubes-level.sav",
             ReadHostFile(dir / "Saves/CurrentGame.SAV"));
    }
    // The flag is global, so it is cleared again for the saves that follow.
    gfMasterStatus = false;
    if (!fOk)
        s_fOk = false;
    FreeAllCubes();
    ReleaseMonsterLists();
    ReleaseItemLists();
    FreeStatusChars(&gStatus);
    ClearSaveChunkOwners();
    SetGameDirectory(previous.empty() ? nullptr : previous.c_str());
}

void ImageSeeds()
{
    const Palette256 palette = fixtures::TestPalette();
    // Two frames of different sizes, so a reader cannot take the size of the first for the whole
    // file.
    const std::vector<DvciFrameSource> frames = {fixtures::CountingFrame(5, 4),
                                                 fixtures::SolidFrame(3, 6, 9, 2, -1)};
    // The same frames are stored plain and, with the last argument true, compressed. Both readers
    // get both files under the same names.
    Seed("Dvci", "frames.dvg", WriteDvciFrames(palette, frames));
    Seed("Dvci", "frames-zlib.dvg", WriteDvciFrames(palette, frames, true));
    Seed("VideoObject", "frames.dvg", WriteDvciFrames(palette, frames));
    Seed("VideoObject", "frames-zlib.dvg", WriteDvciFrames(palette, frames, true));
    // The 24 pixels have 24 different values. The largest is 23 * 7 = 161, which still fits in a
    // byte.
    std::vector<UINT8> indexes(6 * 4);
    for (size_t i = 0; i < indexes.size(); ++i)
        indexes[i] = static_cast<UINT8>(i * 7);
    Seed("Dvci", "picture.dvg", WriteDvciIndexedPicture(palette, 6, 4, indexes));
    Seed("Dvci", "picture-zlib.dvg", WriteDvciIndexedPicture(palette, 6, 4, indexes, true));
    std::vector<UINT16> pixels16(5 * 3);
    // The product is cut to 16 bits. This matters for the last pixel alone: 0x1234 * 15 is 69900,
    // which is stored as 4364.
    for (size_t i = 0; i < pixels16.size(); ++i)
        pixels16[i] = static_cast<UINT16>(0x1234 * (i + 1));
    Seed("Dvci", "rgb.dvg", WriteDvciRgbPicture(5, 3, pixels16));

    // The first row is three 4s, two 200s and four 4s. In PCX a byte of 192 or more is a run
    // count, so a pixel of 200 cannot be stored as a plain byte and has to be written as a run.
    std::vector<UINT8> runs(9 * 3, 4);
    runs[3] = 200;
    runs[4] = 200;
    Seed("Pcx", "runs.pcx", WritePcx(palette, 9, 3, runs));
    Seed("Pcx", "counting.pcx", WritePcx(palette, 6, 4, indexes));

    Seed("Targa", "rgb16.tga", WriteTarga16(5, 3, pixels16));
    std::vector<UINT8> pixels24(4 * 2 * 3);
    // Eight pixels of three bytes each. The last value is 23 * 11 = 253, so none wraps.
    for (size_t i = 0; i < pixels24.size(); ++i)
        pixels24[i] = static_cast<UINT8>(i * 11);
    Seed("Targa", "rgb24.tga", WriteTarga24(4, 2, pixels24));

    fixtures::TargaImage image;
    image.iWidth = 3;
    image.iHeight = 2;
    // Three by two pixels in ARGB order: the primaries, white, black and one half-transparent
    // orange, so that alpha and channel order both matter.
    image.pixels = {0xFFFF0000u, 0xFF00FF00u, 0xFF0000FFu, 0xFFFFFFFFu, 0xFF000000u, 0x80FF8040u};
    struct Variant
    {
        const char* zName;
        fixtures::TargaOptions options;
    };
    // The options are positional: "true32-rle.tga" sets the fourth value, "true16-topdown.tga" the
    // fifth and "mapped-rle.tga" both. Changing the order of the fields in TargaOptions would
    // silently change what these seeds cover.
    const Variant VARIANTS[] = {
        {"true24.tga", {24}},
        {"true32-rle.tga", {32, false, false, true}},
        {"true16-topdown.tga", {16, false, false, false, true}},
        {"grey-rle.tga", {8, true, false, true}},
        {"mapped.tga", {8, false, true}},
        {"mapped-rle.tga", {8, false, true, true, true}},
    };
    for (const Variant& variant : VARIANTS)
        Seed("SrTarga", variant.zName, fixtures::WriteTarga(image, variant.options));
}

void RenderingLibrarySeeds()
{
    srColorSurface picture(16, 8, SR_PIXEL_RGB565);
    // Each pixel gets its own colour below an opaque alpha. At x = 15 and y = 7 the sum is
    // 0xF0E1E0, so it never carries into the alpha byte.
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 16; ++x)
            picture.setPixel(x, y, 0xFF000000u | static_cast<UINT32>(x * 0x100F00 + y * 0x20));
    for (const char* zOptions : {"quality=90", "quality=5"})
    {
        srBinOMStream memory;
        if (!srGetJpegExporter()->exportSurface(memory, picture, zOptions))
            s_fOk = false;
        // Adding 8 skips "quality=", which leaves the number for the name: "picture-90.jpg" and
        // "picture-5.jpg".
        Seed("SrJpeg", std::string("picture-") + (zOptions + 8) + ".jpg", memory.getData());
    }
    // The exporter above is not used for this one; a progressive file comes from the writer in the
    // fixtures.
    Seed("SrJpeg", "progressive-24x16.jpg", fixtures::WriteProgressiveJpeg(24, 16));

    // Three cases for the code table: one symbol alone, a few symbols including the largest 32-bit
    // value, and eight distinct symbols with uneven counts.
    const std::vector<std::vector<UINT32>> blocks = {
        {7, 7, 7, 7},
        {1, 2, 3, 1, 1, 2, 0xFFFFFFFFu, 1, 1, 1},
        {5, 8, 13, 21, 34, 55, 89, 144, 5, 8, 13, 5, 8, 5, 5, 5}};
    int iBlock = 0;
    for (const std::vector<UINT32>& words : blocks)
    {
        // The code depends on how often each word occurs, so every word has to be sampled before
        // the compressor is made. The words are then gone through a second time to be compressed.
        srHuffman::Sampler sampler;
        for (UINT32 w : words)
            sampler.sample(w);
        srHuffman::Compressor compressor(sampler);
        srBinOMStream memory;
        {
            srHuffman::BitOStream bits(memory);
            // The order is fixed: a 32-bit header value, a 6-bit one, the number of words, the
            // symbol table, then the codes. After the six bits nothing is aligned to bytes any
            // more, so a reader must take the same widths in the same order.
            bits.putBits(compressor.getHeaderValue32(), 32);
            bits.putBits(compressor.getHeaderValue6(), 6);
            bits.putBits(static_cast<UINT32>(words.size()), 32);
            compressor.storeSymbolTable(bits);
            for (UINT32 w : words)
                compressor.compressSymbol(bits, w);
            // Pushes out the bits of the last, partly filled unit. Without it the end of the block
            // would be missing from the bytes fetched below.
            bits.flush();
        }
        Seed("Huffman", "block" + std::to_string(iBlock++) + ".huf", memory.getData());
    }
}

void SoundSeeds()
{
    fixtures::ToneSpec tone;
    // A short tone keeps the files small. The variants below are copies of this one, so they share
    // its other settings.
    tone.iFrames = 200;
    Seed("Sound", "pcm16.wav", fixtures::MakePcmWav(tone));
    Seed("Sound", "pcm8.wav", fixtures::MakePcmWav(tone, 8));
    fixtures::ToneSpec stereo = tone;
    stereo.iChannels = 2;
    stereo.iRate = 11025;
    Seed("Sound", "stereo16.wav", fixtures::MakePcmWav(stereo));
    Seed("Sound", "adpcm.wav", fixtures::MakeImaAdpcmWav(tone));
    fixtures::ToneSpec mp3 = tone;
    // One MP3 frame covers 1152 samples, or 576 at the lower rates. 200 samples would not fill
    // even one, while 2400 give the reader several frames to walk.
    mp3.iFrames = 2400;
    Seed("Sound", "tone.mp3", fixtures::MakeMp3(mp3));
}

void VideoConfigSeeds()
{
    const VideoConfigFile config{"OpenGL", {800, 600, 32}, "OpenAL Soft"};
    // The setup program's text goes to both readers, since the game and the setup program share
    // this file.
    Seed("VidconfConfig", "written.cfg", TextBytes(VideoConfigText(config)));
    Seed("VideoConfig", "written.cfg", TextBytes(VideoConfigText(config)));
    // Written by hand with bare line feeds, as a five-line file edited outside the setup program
    // might be.
    Seed("VideoConfig", "bare-lf.cfg", TextBytes("Software\n1024\n768\n16\nNone\n"));
}
void PlatformIniSeeds()
{
    // The plain case has a comment, the section and its key. The second seed puts the same key
    // under another section first, then uses lower case and extra spaces in the section name and
    // around the equals sign.
    Seed("PlatformIni", "depth16.ini", TextBytes("; display\r\n[QLX]\r\nPIXEL_DEPTH=16\r\n"));
    Seed("PlatformIni", "sections.ini",
         TextBytes("[Other]\nPIXEL_DEPTH=8\n[ qlx ]\n  pixel_depth = 32 \n"));
}

// Takes the memory from srHeap because the record releases these arrays through the library. No
// constructor runs, so T must be a plain type for which all-zero bytes are a valid value.
template <typename T> T* ZeroedLibraryArray(INT32 iCount)
{
    return static_cast<T*>(srHeap::allocateZeroed(sizeof(T) * static_cast<size_t>(iCount)));
}

// One quad of two triangles; per-vertex materials and a sunlight array when
// asked. The record's arrays are freed by the writer.
bool WriteQuadRecord(FileHandle hFile, INT32 iKind, bool fVertexMaterials, bool fSunlight)
{
    constexpr INT32 VERTICES = 4;
    constexpr INT32 POLYGONS = 2;
    constexpr INT32 MAPS = 4;
    OctMeshModel record;
    // The record starts out uninitialised. Clear puts the fields not set below, the optional
    // arrays among them, into a known state before Write looks at them.
    OctMeshModel::Clear(&record);
    record.iKind = iKind;
    // With a material per vertex there is none for the whole mesh, hence -1; otherwise the mesh
    // uses material 0.
    record.iMaterial = fVertexMaterials ? -1 : 0;
    record.iPrevious = -1;
    record.iNext = -1;
    record.iVertexCount = VERTICES;
    record.iPolygonCount = POLYGONS;
    record.iMapCount = MAPS;
    record.m_psrVertLoc = ZeroedLibraryArray<srVertLoc>(VERTICES);
    record.m_pVertNorms = ZeroedLibraryArray<srVertLoc>(VERTICES);
    record.m_pVertLights = ZeroedLibraryArray<srVector3T<float>>(VERTICES);
    record.m_psrMap = ZeroedLibraryArray<srMap>(MAPS);
    // Bit 0 of i gives x and bit 1 gives y, so the vertices are (0,0), (1,0), (0,1) and (1,1). The
    // texture coordinates follow the same pattern.
    for (INT32 i = 0; i < VERTICES; ++i)
    {
        record.m_psrVertLoc[i] = {static_cast<float>(i & 1), static_cast<float>(i >> 1), 0.0f};
        record.m_pVertNorms[i] = {0.0f, 0.0f, 1.0f};
        record.m_pVertLights[i] = {0.5f, 0.5f, 0.5f};
        record.m_psrMap[i] = {static_cast<float>(i & 1), static_cast<float>(i >> 1)};
    }
    if (fVertexMaterials)
    {
        // This array and the two below come from calloc and not from srHeap. The allocator has to
        // suit the way the record frees each field. Three vertices keep material 0 and the last
        // one gets 1.
        record.m_plVertMats = static_cast<INT32*>(std::calloc(VERTICES, sizeof(INT32)));
        record.m_plVertMats[VERTICES - 1] = 1;
    }
    record.m_psrPolyVertex = ZeroedLibraryArray<srPolyVertex>(POLYGONS);
    record.m_psrPolyUVIndex = ZeroedLibraryArray<srPolyUVIndex>(POLYGONS);
    record.m_psrPolyEqtns = ZeroedLibraryArray<srPolyEqtns>(POLYGONS);
    record.m_plPolyTextures = static_cast<INT32*>(std::calloc(POLYGONS, sizeof(INT32)));
    // The triangles share the edge between vertices 1 and 2 and turn the same way round, so both
    // face +z. That agrees with the normals above and with the plane equations (0, 0, 1, 0) below.
    record.m_psrPolyVertex[0] = {{0, 1, 2}};
    record.m_psrPolyVertex[1] = {{2, 1, 3}};
    record.m_psrPolyUVIndex[0] = {{0, 1, 2}};
    record.m_psrPolyUVIndex[1] = {{2, 1, 3}};
    record.m_psrPolyEqtns[0] = {0, 0, 1, 0};
    record.m_psrPolyEqtns[1] = {0, 0, 1, 0};
    // The first triangle keeps texture 0 and the second uses 1, so a level holding this record
    // needs at least two textures.
    record.m_plPolyTextures[1] = 1;
    if (fSunlight)
    {
        // One sunlight means one pointer, and it leads to a brightness for each of the four
        // vertices, all zero here.
        record.sSunlightCount = 1;
        record.m_ppflSunLights = static_cast<float**>(std::calloc(1, sizeof(float*)));
        record.m_ppflSunLights[0] = static_cast<float*>(std::calloc(VERTICES, sizeof(float)));
    }
    return record.Write(hFile);
}

// Sub-mesh records as the level compiler writes them, after the harness's
// leading byte (the number of models read before them).
void OctMeshSeeds()
{
    fixtures::TempDir dir;
    const std::string previous = GetGameDirectory() ? GetGameDirectory() : "";
    SetGameDirectory(dir.Path().string().c_str());
    struct MeshSeed
    {
        const char* zName;
        INT32 iKind;
        bool fVertexMaterials;
        bool fSunlight;
    };
    const MeshSeed SEEDS[] = {{"opaque.pvl", OCT_MESH_OPAQUE, false, false},
                              {"additive-sunlit.pvl", OCT_MESH_ADDITIVE, false, true},
                              {"vertex-materials.pvl", OCT_MESH_SUBTRACTIVE, true, false}};
    for (const MeshSeed& seed : SEEDS)
    {
        // The same scratch file is created anew on each pass, so nothing from a previous seed
        // remains in it.
        FileHandle hFile = FileOpen("mesh.pvl", FILE_ACCESS_WRITE | FILE_CREATE_ALWAYS, false);
        // Two records, so that the second may chain to the first.
        bool fOk = hFile != 0 &&
                   WriteQuadRecord(hFile, seed.iKind, seed.fVertexMaterials, seed.fSunlight) &&
                   WriteQuadRecord(hFile, OCT_MESH_UNTEXTURED, false, false);
        // Closed before it is read back below, and only if it was opened at all.
        if (hFile != 0)
            FileClose(hFile);
        if (!fOk)
            s_fOk = false;
        // The leading byte is 0 here. The file's records follow it unchanged.
        Bytes bytes{0};
        const Bytes records = ReadHostFile(dir / "mesh.pvl");
        bytes.insert(bytes.end(), records.begin(), records.end());
        Seed("OctMesh", seed.zName, bytes);
    }
    SetGameDirectory(previous.empty() ? nullptr : previous.c_str());
}
// Processed levels in both forms, after the harness's leading byte: 0, the
// form without octree (the editor level's sections back to back); 3, the
// compiled form of a level whose octree has two sub-meshes.
void PvlSeeds()
{
    auto Append = [](Bytes& out, const Bytes& more)
    { out.insert(out.end(), more.begin(), more.end()); };
    // Four FF bytes mark the end of a section. The compiled form has them after each section, the
    // plain form has none.
    auto Terminator = [](Bytes& out) { out.insert(out.end(), {0xFF, 0xFF, 0xFF, 0xFF}); };
    // A 16-bit count, then 282 bytes for each texture: the byte 3 and 281 zeros. Textures(2) is
    // therefore 2 + 2 * 282 = 566 bytes long.
    auto Textures = [](UINT16 usCount)
    {
        fixtures::ByteWriter out;
        out.U16(usCount);
        for (UINT16 i = 0; i < usCount; ++i)
            out.U8(3).Zeros(281);
        return out.Data();
    };
    // Lights, monsters, items, missiles, props, bitmaps, cameras, fog,
    // triggers, wobble and clipping planes, particles, named positions.
    std::vector<Bytes> sections;
    sections.push_back(fixtures::ByteWriter().U16(0).Data());
    // Eight sections with a 32-bit count of zero, from the monsters to the triggers. The lights
    // before them have a 16-bit count.
    for (int i = 0; i < 8; ++i)
        sections.push_back(fixtures::ByteWriter().U32(0).Data());
    sections.push_back(fixtures::ByteWriter().U32(0).U32(0).Data());
    // Three numbers come before the zero count here, so this section is not empty even though it
    // lists nothing.
    sections.push_back(fixtures::ByteWriter().F32(0.1f).F32(0.2f).F32(0.3f).U32(0).Data());
    sections.push_back(fixtures::ByteWriter().U32(0).Data());
    // Kept out of the list above, but added after it in both forms.
    const Bytes automap = fixtures::ByteWriter().F32(2000.0f).U32(1).U32(0x00200401).Data();

    Bytes plain{0};
    fixtures::ByteWriter mesh;
    // The 3 matches the three corner points that follow, nine floats in all: (0,0,0), (1,0,0) and
    // (0,1,0). The triangle below refers to them as 0, 1 and 2.
    mesh.U32(1).U32(3).U32(1);
    for (float f : {0.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f})
        mesh.F32(f);
    mesh.U32(0).U32(1).U32(2).Zeros(24).U32(0).U8(0);
    Append(plain, mesh.Data());
    Append(plain, Textures(1));
    for (const Bytes& section : sections)
        Append(plain, section);
    Append(plain, automap);
    // Stored before the scratch directory is set up: the plain form is put together entirely in
    // memory.
    Seed("Pvl", "plain.pvl", plain);

    fixtures::TempDir dir;
    const std::string previous = GetGameDirectory() ? GetGameDirectory() : "";
    SetGameDirectory(dir.Path().string().c_str());
    // The sub-meshes pass through a real file because the record writer takes a file handle. They
    // are the same kind of records that OctMeshSeeds writes.
    FileHandle hFile = FileOpen("mesh.pvl", FILE_ACCESS_WRITE | FILE_CREATE_ALWAYS, false);
    const bool fOk = hFile != 0 && WriteQuadRecord(hFile, OCT_MESH_OPAQUE, false, false) &&
                     WriteQuadRecord(hFile, OCT_MESH_UNTEXTURED, false, false);
    if (hFile != 0)
        FileClose(hFile);
    if (!fOk)
        s_fOk = false;
    const Bytes records = ReadHostFile(dir / "mesh.pvl");
    // From here on the level is assembled in memory, so the game directory can be put back
    // already.
    SetGameDirectory(previous.empty() ? nullptr : previous.c_str());

    Bytes compiled{3};
    Append(compiled, fixtures::ByteWriter().U32(2).U32(2).Data());
    // Two textures, because the second triangle of the quad refers to texture 1.
    Append(compiled, Textures(2));
    Terminator(compiled);
    Append(compiled, records);
    Terminator(compiled);
    // The sections are the same bytes as in the plain form; what differs is the mark after each
    // one.
    for (const Bytes& section : sections)
    {
        Append(compiled, section);
        Terminator(compiled);
    }
    Append(compiled, automap);
    Terminator(compiled);
    Seed("Pvl", "compiled.pvl", compiled);
}

// Region-to-mesh links and sample points as the octree writes them.
void LinkSeeds()
{
    fixtures::ByteWriter links;
    links.U32(3).U32(1).U32(1).U32(0x03010203).U16(1).U16(2).U16(1);
    Seed("Rlk", "three-links.rlk", links.Data());
    fixtures::ByteWriter points;
    // The count 2 is followed by two points of three floats: (100, 0, 100) and (2500, 500, -250).
    points.U32(2).F32(100).F32(0).F32(100).F32(2500).F32(500).F32(-250);
    Seed("Pts", "two-points.pts", points.Data());
}

// Mesh records of every kind the reader takes, naming the harness's
// texture and image list; image lists for the list harness.
void MeshSeeds()
{
    using fixtures::MeshFaceSpec;
    using fixtures::MeshMaterialSpec;
    using fixtures::MeshSpec;
    MeshMaterialSpec plain;
    MeshMaterialSpec textured;
    textured.textures[0] = "t.bmp";
    textured.uiFlags = 0x3;
    MeshMaterialSpec animated;
    animated.ubVersion = 4;
    animated.textures[2] = "a.IFL";
    animated.random[2] = 1.5f;
    MeshFaceSpec front;
    front.vertices = {0, 1, 2};
    front.uv = {0, 0, 1, 0, 0, 1};
    front.uiMaterial = 1;
    // A copy of the front face, so it keeps the texture coordinates and material 1; just the
    // corners and the flags change.
    MeshFaceSpec back = front;
    back.vertices = {2, 1, 3};
    back.ubFlags = 0x4;

    MeshSpec still;
    still.uiVersion = 1;
    still.vertices = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 0}};
    still.faces = {front, back};
    still.materials = {plain, textured};
    Seed("Mesh", "static-v1.msh", fixtures::WriteMeshRecord(still));
    // The same specification is altered and written again, so the second file has the geometry and
    // materials of the first under version 3 with other flags and an angle.
    still.uiVersion = 3;
    still.ubFlags = 0x4;
    still.flAngle = 0.5f;
    Seed("Mesh", "static-small-faces-v3.msh", fixtures::WriteMeshRecord(still));

    MeshSpec moving;
    moving.uiVersion = 4;
    moving.ubFlags = fixtures::MESH_ANIMATED_COMPRESSED;
    // Each frame lists four points as twelve numbers. The second frame is the first one moved by
    // 10 along z.
    moving.frames = {{0, 0, 0, 100, 0, 0, 0, 100, 0, 100, 100, 0},
                     {0, 0, 10, 100, 0, 10, 0, 100, 10, 100, 100, 10}};
    moving.markers = {{1, 2}, {2, 3}};
    moving.faces = {front, back};
    // The second face moves to material 2, so that both a textured and an animated material are in
    // use; material 0 is stored but no face names it.
    moving.faces[1].uiMaterial = 2;
    moving.materials = {animated, textured, animated};
    Seed("Mesh", "animated-v4.msh", fixtures::WriteMeshRecord(moving));

    // The two lists differ in their leading byte, 1 and 0, and in their line ends, CR LF and bare
    // LF.
    Seed("ImageList", "two-frames.ifl",
         Bytes{1, 't', '.', 't', 'g', 'a', '\r', '\n', 't', '.', 't', 'g', 'a', '\r', '\n'});
    Seed("ImageList", "short-line-ends.ifl",
         Bytes{0, 't', '.', 't', 'g', 'a', '\n', 'o', 'k', '\n', 'x', 'x', 'x', '\n'});
}
} // namespace

// The collision world of the world tests as a .kgd file, a file of one
// plain list, and the processed section the test world compiles into.
void CollisionSeeds()
{
    // The bytes are used twice: as a seed, and as the level file that is read and compiled below.
    Bytes world = fixtures::KgdBytes();
    Seed("Kgd", "test-world.kgd", world);
    Seed("Kgd", "plain-only.kgd",
         fixtures::KgdFileBytes(fixtures::PlainList(), fixtures::KgdList{}));

    fixtures::TempDir dir;
    dir.WriteFile("level.kgd", world);
    SetGameDirectory(dir.Path().c_str());
    // Can return null, which the chain below tests before it touches the object.
    std::unique_ptr<GameData> pGameData = ReadGameData("level.kgd", true);
    auto corners = fixtures::BoxCorners({6, 0, 1}, {9, 3, 4});
    std::vector<Vector3> box;
    // The fixture gives the corners as plain arrays, while AddEnvironBox takes Vector3 values.
    for (const auto& c : corners)
        box.push_back({c[0], c[1], c[2]});
    INT32 iDirection = 7;
    const Vector3 quad[4] = {{0, 0, 5}, {0, 2, 5}, {4, 2, 5}, {4, 0, 5}};
    // The trigger plane and the box are added before CompileGameData, so that the compiled section
    // contains them.
    bool fOk = pGameData && pGameData->AddTriggerPlaneFromQuad(quad) &&
               pGameData->AddEnvironBox(box.data(), 0.5f, 2.0f, &iDirection) &&
               pGameData->CompileGameData();
    FileHandle hOut = FileOpen("level.gd", FILE_ACCESS_WRITE | FILE_CREATE_ALWAYS, false);
    fOk = fOk && hOut != 0 && pGameData->WriteGameData(hOut);
    // The file is closed on both paths, and before ReadFile fetches it at the end.
    if (hOut != 0)
        FileClose(hOut);
    SetGameDirectory(nullptr);
    if (!fOk)
    {
        std::fprintf(stderr, "kar8-fuzz-seeds: the test world did not compile\n");
        s_fOk = false;
        return;
    }
    Seed("GameDataSection", "test-world.gd", dir.ReadFile("level.gd"));
}

// Monster definitions naming the harness's cycle files "idle", "walk" and
// "trans": one with every keyword and frame binding, and the least one.
void MonsterDefinitionSeeds()
{
    fixtures::MonsterFilesSpec full;
    full.strName = "full";
    full.lines = {"# every keyword",
                  "movementrate 3.5",
                  "RotationRate 0.6",
                  "scalefactor 1.1",
                  "walkradius 1.2",
                  "fightradius 1.4",
                  "targetheight 1.5",
                  "cameraheight 1.3",
                  "deathscale 1.2",
                  "scalerangestart 0.9",
                  "scalerangeend 1.2",
                  "hoverrangestart 0.1",
                  "hoverrangeend 0.3",
                  "bobrangestart 0.1",
                  "bobrangeend 0.2",
                  "missilestart 2",
                  "spellstart 1",
                  "quadruped",
                  "randomidlefps -2 2",
                  "loddistance 6 14",
                  "sound_falloff 20",
                  "footstep_vol 10 30",
                  "animscript none",
                  "opacity 0.8",
                  "glow 0.4",
                  "shadow 1.5 1",
                  "lefthanded 50",
                  "fulltransition",
                  "addlight pulsing (255 128 0) (0 64 255)",
                  "skin default",
                  "IDLE idle",
                  "TRANSITION trans",
                  "WALK walk 12",
                  "WALK2 walk",
                  "ATTACK_SWING walk",
                  "SOUND_FRAME WALK 2 step LOOP",
                  "pitch 3",
                  "volume 40 90",
                  "probability 70",
                  "SOUND_CYCLE IDLE 0 growl",
                  "SOUND_FOOTSTEP WALK2 1",
                  "SHAKE_FRAME WALK 1 0.5 1 4"};
    // MonsterFiles returns pairs, and the first one holds the definition. The others are not
    // stored, since the harness brings its own cycle files.
    Seed("MonsterDefinition", "full.mls", fixtures::MonsterFiles(full).front().second);
    fixtures::MonsterFilesSpec least;
    least.strName = "least";
    least.lines = {"IDLE idle"};
    Seed("MonsterDefinition", "least.mls", fixtures::MonsterFiles(least).front().second);
}

// Spell effect definitions naming the harness's cycle file "burst": one with
// cycles of every kind and power, sounds, shakes and lines to skip, and the
// least one.
void SpellDefinitionSeeds()
{
    // The lines to skip are of different kinds: a sound for EXPLOSION3 before that cycle is named,
    // a shake without numbers, a lone "x", an empty line, and TARGET3 without a file.
    Seed("SpellDefinition", "every-kind.mls",
         TextBytes("SOUND_FRAME EXPLOSION3 0 early\r\nFLASH1 burst\r\nFLASH4 burst\r\n"
                   "EXPLOSION1 burst\r\nEXPLOSION3 burst\r\nTARGET2 burst\r\nCONE1 burst\r\n"
                   "CONE7 burst\r\nSOUND_CYCLE EXPLOSION3 0 roar LOOP\r\n"
                   "SOUND_FRAME FLASH1 1 crack\r\nSHAKE_FRAME EXPLOSION1 2 0.5 2 3\r\n"
                   "SHAKE_FRAME CONE1\r\nx\r\n\r\nTARGET3\r\n"));
    Seed("SpellDefinition", "one-flash.mls", TextBytes("FLASH1 burst\n"));
}

// Cycle files: a morphing anim object at three levels of detail with a path
// and known boxes, and one of rigid parts moved by their paths.
void CycleSeeds()
{
    fixtures::CycleFileSpec morph;
    // The path is optional, so an empty one is put in first; only then may its points be set
    // through the arrow.
    morph.path = fixtures::PathRecordSpec{};
    morph.path->points = {{0, 0, 0}, {1, 0, 0}};
    morph.anim.boxes = {{{-1, 0, -1}, {1, 2, 1}}};
    // Three levels of detail, numbered 0 to 2. The first has a single mesh and the other two have
    // two meshes each to morph between.
    morph.anim.lods = {{0, {fixtures::TriangleMesh(0, 1)}},
                       {1, {fixtures::TriangleMesh(0, 1), fixtures::TriangleMesh(0, 2)}},
                       {2, {fixtures::TriangleMesh(0, 1), fixtures::TriangleMesh(0, 3)}}};
    Seed("CycleFile", "three-lods.mon", fixtures::CycleFileBytes(morph));
    fixtures::CycleFileSpec parts;
    // Kind 1 is the form with parts. It is filled through partEntries, where the morphing object
    // above uses lods.
    parts.anim.ubKind = 1;
    fixtures::AnimPartSpec part;
    part.mesh = fixtures::TriangleMesh(0, 1);
    part.path.points = {{0, 0, 0}, {1, 0, 0, 0.5f, {0, 1, 0}}, {2, 0, 0}};
    // The same part is entered twice, which is enough to give the reader more than one.
    parts.anim.partEntries = {{part, part}};
    Seed("CycleFile", "rigid-parts.mon", fixtures::CycleFileBytes(parts));
    fixtures::CycleFileSpec lamp;
    fixtures::MeshSpec tagged = fixtures::TriangleMesh(0, 1);
    // The marker numbered 5 is what the sparks below attach to through sAttachMarker, so the two
    // numbers must stay equal.
    tagged.markers = {{5, 2}};
    lamp.anim.lods = {{2, {tagged}}};
    // The count has to match the light records in lightBytes, which is one record with default
    // values.
    lamp.anim.ubLightCount = 1;
    lamp.anim.lightBytes = fixtures::AnimLightBytes({});
    fixtures::ParticleRecordSpec sparks;
    sparks.sAttachMarker = 5;
    // An emitter in the older version 1 beside one with the default version, so that one file
    // holds both layouts.
    fixtures::ParticleRecordSpec smoke;
    smoke.ubVersion = 1;
    smoke.uiDirectionMode = 4;
    lamp.particles = {sparks, smoke};
    Seed("CycleFile", "lamp-with-particles.mon", fixtures::CycleFileBytes(lamp));
    // The two definition seeders are called from here and not from main.
    MonsterDefinitionSeeds();
    SpellDefinitionSeeds();
}

// Monster scripts with walks, waits, conditions and orders; path parameter
// files with every key and with bad lines.
void MonsterScriptSeeds()
{
    // The jump goes back to a label before it, and one condition has an ELSE branch while the
    // other is negated.
    const std::string scene = "* a scene\nstart:\nFACE home NOBLOCK\nWALKTO off_camera NOBLOCK\n"
                              "IF RANDOM(50)\nCYCLE ATTACK_CLOSE\nELSE\nDELAY 300\nENDIF\n"
                              "IF NOT PARTYNEAR(4)\nGOTO start\nENDIF\nDISAPPEAR\n";
    Seed("MonsterScript", "scene.msf", Bytes(scene.begin(), scene.end()));
    const std::string orders = "DEAF\nBEGINORDERS\nFACE NORTHWEST\nPATROL 4 20\n"
                               "POINTPATROL home off_camera\nLOOKABOUT 3 2\nSTAYHOME\n"
                               "ENDORDERS\n";
    Seed("MonsterScript", "orders.msf", Bytes(orders.begin(), orders.end()));
    const std::string params = "# steering\nACCELERATION_FACTOR 3.5\nPREDICTION_TIME 2\n"
                               "PATH_PREDICTION_TIME 1.5\nAPPROACH_RUN_RATE 2.5\n"
                               "GROUP_REPULSION_FACTOR 1.2\nOBSTACLE_STEER_FACTOR bad\n"
                               "UNKNOWN_KEY 4\n";
    Seed("PathParams", "pathparms.txt", Bytes(params.begin(), params.end()));
}

// Path records of both entry sizes, and script texts with comments, labels
// and blank lines.
void ObjectSeeds()
{
    fixtures::PathRecordSpec plain;
    plain.flPosition = 0.25f;
    // The middle point alone spells out the values after its position; the other two leave them at
    // their defaults.
    plain.points = {{0, 0, 0}, {1, 0, 0, 1.5f, {0, 1, 0}}, {1, 0, 2}};
    Seed("PathAI", "three-points.bin", fixtures::PathAIRecordBytes(plain));
    fixtures::PathRecordSpec scaled;
    // In this mode the entries also carry a scale, the third triple of each point, which makes
    // them larger than those above.
    scaled.ubScaleMode = 2;
    scaled.points = {{0, 1, 0, 0.5f, {1, 0, 0}, {2, 2, 2}}, {3, 1, 0, 1.0f, {0, 0, 1}, {1, 1, 1}}};
    Seed("PathAI", "scaled.bin", fixtures::PathAIRecordBytes(scaled));
    // Besides comment and blank lines, the text has leading spaces, a tab and a label with words
    // after the colon.
    const std::string script = "* a guard walks\r\nStart:\r\n  WALK 10 20\r\n\r\n"
                               "\tWAIT 2\r\nLoop: extra words\r\nGOTO Start\r\n";
    Seed("ScriptText", "guard.msf", Bytes(script.begin(), script.end()));
    const std::string playlist = "Music\\Town.mp3\nMusic\\Night.mp3\n";
    Seed("ScriptText", "playlist.mpl", Bytes(playlist.begin(), playlist.end()));
    CycleSeeds();
    MonsterScriptSeeds();
}

// The demo's missile and spell tables cut to their first records.
void MagicTableSeeds()
{
    // The number of records kept. Each table must hold at least this many, since the copy below is
    // measured from this number and not from the table's length.
    constexpr UINT32 RECORDS = 3;
    constexpr size_t HEADER = 8;
    constexpr size_t PREFIX = 4;
    const struct
    {
        UINT8 ubTable;
        const char* zName;
        Bytes bytes;
        size_t uiRecordSize;
    } tables[] = {{0, "missiles.dbs", BuildMissileTable(), 485},
                  {1, "spells.dbs", BuildSpellTable(), 447}};
    for (const auto& table : tables)
    {
        Bytes seed{table.ubTable};
        // Copies the header and three records with their prefixes. For the missiles that is 8 + 3
        // * (4 + 485) = 1475 bytes, and for the spells 8 + 3 * (4 + 447) = 1361.
        seed.insert(seed.end(), table.bytes.begin(),
                    table.bytes.begin() + static_cast<std::ptrdiff_t>(
                                              HEADER + RECORDS * (PREFIX + table.uiRecordSize)));
        // The header begins with the record count, lowest byte first. It sits at 1 to 4 because
        // the table number takes place 0. It is rewritten to 3, since the original count would
        // promise records that were cut off.
        seed[1] = RECORDS;
        seed[2] = seed[3] = seed[4] = 0;
        Seed("MagicTable", table.zName, seed);
    }
}

// Item models: a version byte 2 before one mesh record.
void ItemModelSeeds()
{
    fixtures::MeshSpec mesh;
    mesh.vertices = {{0, 0, 0}, {1, 0, 0}, {0, 1, 1}};
    fixtures::MeshFaceSpec face;
    face.vertices = {0, 1, 2};
    mesh.faces = {face};
    mesh.materials = {fixtures::MeshMaterialSpec{}};
    // The version byte in front of the mesh record.
    Bytes seed{2};
    const Bytes record = fixtures::WriteMeshRecord(mesh);
    seed.insert(seed.end(), record.begin(), record.end());
    Seed("ItemModel", "triangle.itm", seed);
    seed.push_back(0); // odd length: read fresh
    Seed("ItemModel", "triangle-fresh.itm", seed);
}

// Missile definitions: a definition text, and a cycle file for the fixed
// definition of the harness.
void MissileDefinitionSeeds()
{
    Bytes text = TextBytes("#bolt\nvelocity 20\ngravity\nalign_camera\nFLY fuzz\nEXPLODE fuzz\n"
                           "SOUND_FRAME FLY 1 whizz LOOP\nSHAKE_FRAME EXPLODE 1 2 3 4\n");
    // The leading byte tells the two kinds of seed apart: 0 before a definition text, 1 before a
    // cycle file.
    text.insert(text.begin(), 0);
    Seed("MissileDefinition", "definition.mls", text);
    fixtures::CycleFileSpec spec;
    spec.anim.lods = {{0, {fixtures::TriangleMesh(0, 1), fixtures::TriangleMesh(0, 2)}}};
    Bytes cycle = fixtures::CycleFileBytes(spec);
    cycle.insert(cycle.begin(), 1);
    Seed("MissileDefinition", "cycle.mon", cycle);
}

// ---- the main game screen: the message box's TEXT chunk ----
void TextChunkSeeds()
{
    fixtures::TempDir dir;
    const std::string previous = GetGameDirectory() ? GetGameDirectory() : "";
    SetGameDirectory(dir.Path().string().c_str());
    // Puts a line into the global text box buffers. Lines of a buffer must be added in rising
    // order from 0, because the count of used lines is simply set to the last index plus one.
    auto fill = [](INT32 iBuffer, UINT32 uiLine, const char16_t* wzText, UINT8 ubSpan,
                   UINT32 uiGroup, INT32 iRight)
    {
        TextLine& line = MGSTextLine(iBuffer, uiLine);
        const size_t uiLength = std::char_traits<char16_t>::length(wzText);
        // One unit more than the length, so that the copy below takes the terminator along.
        // MGSTextBoxFreeAll releases the string later.
        line.wString = new char16_t[uiLength + 1];
        std::copy(wzText, wzText + uiLength + 1, line.wString);
        line.ubFontPalette = 12;
        line.ubSpanPalette = ubSpan;
        line.ubStartChar = 0;
        // A line with a span colours characters 0 to 3; for "Ana hits the rat" that is the name at
        // its start.
        line.ubStopChar = ubSpan == NO_SPAN ? 0 : 3;
        line.uiGroupLine = uiGroup;
        line.iRightTextStart = iRight;
        gStatus.uiTextBoxLinesUsed[iBuffer] = uiLine + 1;
    };
    // Saves the buffers as they stand at the moment of the call, so the same function gives the
    // empty seed first and the filled one later.
    auto write = [&](const char* zName)
    {
        CChunkFile file;
        bool fOk = file.Create(zName) && file.BeginChunk(MakeChunkID("TEXT")) &&
                   MGSTextBoxSave(&file) && file.EndChunk();
        fOk = file.Close() && fOk;
        if (!fOk)
            s_fOk = false;
        Seed("TextChunk", zName, ReadHostFile(dir / zName));
    };
    // Clears whatever earlier seed functions left in the counts, so that "empty.sav" really has no
    // lines.
    for (INT32 b = 0; b < 4; ++b)
        gStatus.uiTextBoxLinesUsed[b] = 0;
    write("empty.sav");
    fill(0, 0, u"You enter the crypt.", NO_SPAN, 0, -1);
    fill(1, 0, u"Ana hits the rat", 4, 0, -1);
    fill(1, 1, u" for 3 points.", NO_SPAN, 1, -1);
    // The right-hand part starts at character 5, which splits the text into "Sword" and "12". The
    // other lines pass -1 for having no such part.
    fill(2, 0, u"Sword12", NO_SPAN, 0, 5);
    fill(3, 0, u"Welcome, stranger.", NO_SPAN, 0, -1);
    write("four-buffers.sav");
    // The strings that fill allocated are released before the counts are set back to zero.
    MGSTextBoxFreeAll();
    for (INT32 b = 0; b < 4; ++b)
        gStatus.uiTextBoxLinesUsed[b] = 0;
    SetGameDirectory(previous.empty() ? nullptr : previous.c_str());
}

// ---- combat: the faction tables of a saved game, source and target records ----
void CombatSeeds()
{
    fixtures::TempDir dir;
    const std::string previous = GetGameDirectory() ? GetGameDirectory() : "";
    SetGameDirectory(dir.Path().string().c_str());
    // Wraps a table image in a proper FATA chunk. A null pRaw lets the game write its present
    // tables; otherwise the given bytes go in as they are, so a broken body still sits in an
    // intact chunk.
    auto writeFactions = [&](const char* zName, const Bytes* pRaw)
    {
        CChunkFile file;
        bool fOk = file.Create(zName) && file.BeginChunk(MakeChunkID("FATA"));
        fOk = fOk && (pRaw != nullptr ? file.Write(pRaw->data(), UINT32(pRaw->size()))
                                      : SaveFactionTables(&file));
        fOk = fOk && file.EndChunk();
        fOk = file.Close() && fOk;
        if (!fOk)
            s_fOk = false;
        Seed("FactionTables", zName, ReadHostFile(dir / zName));
    };
    InitFactionTables();
    writeFactions("new-game.sav", nullptr);
    // These changes stay in the global tables, so the images made below start from them and not
    // from a new game.
    AdjustFaction(FACTION_ADJUST_KILL, 1, 6, -1);
    AdjustFaction(1, 1, 4, 30);
    SetFactionKnown(7, 1);
    writeFactions("changed.sav", nullptr);
    Bytes image(FACTION_CHUNK_SIZE);
    // Takes the tables as they are in "changed.sav", so the broken seed differs from that one in a
    // single byte.
    StoreFactionTables(image.data());
    image[3] = 2; // a relation byte the reader refuses
    writeFactions("broken-relation.sav", &image);
    // Leaves the relation table alone, with the rest of the chunk missing.
    image.resize(FACTION_RELATION_TABLE_SIZE);
    writeFactions("short.sav", &image);

    // The active lure ("HYPN"), as the save writes it, and one cut short.
    auto writeLure = [&](const char* zName, const Bytes* pRaw)
    {
        CChunkFile file;
        bool fOk = file.Create(zName) && file.BeginChunk(MakeChunkID("HYPN"));
        fOk = fOk && (pRaw != nullptr ? file.Write(pRaw->data(), UINT32(pRaw->size()))
                                      : SaveLureChunk(&file));
        fOk = fOk && file.EndChunk();
        fOk = file.Close() && fOk;
        if (!fOk)
            s_fOk = false;
        Seed("LureChunk", zName, ReadHostFile(dir / zName));
    };
    // Handed over to the spells in flight below, which own it from then on.
    auto* pLure = new SpellCast;
    pLure->iSpell = SPELL_LURE;
    pLure->iTurnsLeft = 3;
    pLure->fLure = 1;
    pLure->fApplied = 1;
    SetSourceCharacter(1, &pLure->source);
    // The first source and the first target are copies, so they are taken after the originals have
    // been filled in.
    pLure->firstSource = pLure->source;
    pLure->target.iType = TARGET_TYPE_3D_POINT;
    pLure->target.vPosition[1] = -1000.0f;
    pLure->firstTarget = pLure->target;
    AddSpellCastInFlight(pLure);
    writeLure("lure.sav", nullptr);
    Bytes lure(HYPN_CHUNK_SIZE);
    // The record is stored before DeletePendingSpellCasts, because pLure must not be used after
    // that call.
    StoreLureRecord(*pLure, lure.data());
    DeletePendingSpellCasts();
    // Drops the last 48 bytes, so the chunk starts like a whole record and ends early.
    lure.resize(HYPN_CHUNK_SIZE - 48);
    writeLure("short-lure.sav", &lure);
    SetGameDirectory(previous.empty() ? nullptr : previous.c_str());

    Bytes records;
    // Appends a source and a target, each at its fixed size and with nothing between them. The
    // pointers are taken after the resize, which may move the buffer.
    auto addPair = [&](const Source& source, const Target& target)
    {
        const size_t at = records.size();
        records.resize(at + SOURCE_IMAGE_SIZE + TARGET_IMAGE_SIZE);
        StoreSource(source, records.data() + at);
        StoreTarget(target, records.data() + at + SOURCE_IMAGE_SIZE);
    };
    Source member;
    SetSourceCharacter(2, &member);
    Target monster;
    monster.iType = TARGET_TYPE_MONSTER;
    monster.iMonsterID = 12;
    addPair(member, monster);
    // Starts as a copy of the party member, so the character stays recorded while the type says
    // that the spell now comes from a point.
    Source backfired = member;
    backfired.iType = SOURCE_TYPE_3D_POINT;
    backfired.fBackfire = 1;
    Target point;
    point.iType = TARGET_TYPE_3D_POINT;
    point.vPosition[0] = 500.0f;
    addPair(backfired, point);
    Target group;
    group.iType = TARGET_TYPE_GROUP;
    group.iGroupID = 3;
    // A source left at its defaults, for a target hit by no one in particular.
    Source none;
    addPair(none, group);
    Seed("CombatRecords", "pairs.bin", records);
}

// The eight per-slot records of a party with a queued spell, a running
// attack and a standing defence, written by the orders' own writer.
void CombatOrderSeeds()
{
    GameStatus status;
    if (!AllocateStatusChars(&status))
        return;
    // The orders' writer works on gStatus, so its arrays are swapped for temporary ones and the
    // old pointers are kept to be put back at the end.
    PCRecord* pSavedChars = gStatus.Char;
    XCharRecord* pSavedXChars = gStatus.XChar;
    gStatus.Char = status.Char;
    gStatus.XChar = status.XChar;
    ResetAllCharOrders();
    // Two slots are occupied, but only slot 2 is given orders. The block thus has an empty slot,
    // an idle character and a busy one.
    for (INT32 iSlot : {0, 2})
        gStatus.XChar[iSlot].fOccupied = 1;
    Target monster;
    monster.iType = TARGET_TYPE_MONSTER;
    monster.iMonsterID = 5;
    CharOrders& orders = *CharOrderRecords(2);
    // Four different orders in one character, so that a reader that mixes up their places would
    // give a visibly different result.
    orders.current = CharOrder{0, -1, {}, monster};
    orders.queued = CharOrder{7, 12, {2, nullptr}, monster};
    orders.standing = CharOrder{4, -1, {}, {}};
    orders.lastSpell = CharOrder{-1, 12, {2, nullptr}, monster};
    orders.iLastNonAttack = 7;
    // Writes the orders into the XChar records, which are then copied out as raw bytes. Without
    // this step the seed would not contain them.
    StoreCharOrders();
    const UINT8* pBytes = reinterpret_cast<const UINT8*>(gStatus.XChar);
    Seed("CombatOrders", "party.bin", Bytes(pBytes, pBytes + sizeof(XCharRecord) * MAX_CHARS));
    ResetAllCharOrders();
    // The old pointers go back before the temporary arrays are freed; otherwise gStatus would be
    // left pointing at released memory.
    gStatus.Char = pSavedChars;
    gStatus.XChar = pSavedXChars;
    FreeStatusChars(&status);
}

// A trigger block of every record type, and the trigger chunks with an
// entry each for the triggers the chunk harness makes.
void TriggerSeeds()
{
    // The records refer to each other by name: the super trigger names "Lever" as its recipient,
    // and the lever names "Ring". Renaming one means changing the records that mention it.
    fixtures::SwitchRecord lever;
    lever.name = "Lever";
    lever.recipients = "Ring";
    lever.ubRecipientBits = 1;
    lever.fDoor = true;
    lever.door = {0x44, 3, "Ring"};
    fixtures::InvisibleRecord ring;
    ring.name = "Ring";
    ring.iAction = 35;
    fixtures::SuperRecord super;
    super.ubOptions = 0;
    super.ubPlacement = 1;
    super.iActionA = 63;
    super.aiData[0] = 10;
    super.recipients = "Lever";
    super.stateToMod = "Gate";
    super.ubInitialValue = 1;
    Seed("TriggerRecord", "every-type.bin",
         fixtures::TriggerBlock(
             {lever.Bytes(), ring.Bytes(), fixtures::SoundRecordBytes(5), super.Bytes()}));
    // Both records again in version 1, with their other fields at the defaults.
    fixtures::InvisibleRecord old;
    old.ubVersion = 1;
    fixtures::SwitchRecord plain;
    plain.ubVersion = 1;
    Seed("TriggerRecord", "old-versions.bin", fixtures::TriggerBlock({old.Bytes(), plain.Bytes()}));

    fixtures::TempDir dir;
    const std::string previous = GetGameDirectory() ? GetGameDirectory() : "";
    SetGameDirectory(dir.Path().string().c_str());
    CChunkFile file;
    bool fOk = file.Create("states.sav");
    // Writes one whole chunk. The identifier must have four characters, as they are passed on one
    // by one, and after a failure further calls do nothing.
    auto Chunk = [&](const char* zId, const Bytes& body)
    {
        fOk = fOk && file.BeginChunk(MakeChunkID(zId[0], zId[1], zId[2], zId[3])) &&
              file.Write(body.data(), UINT32(body.size())) && file.EndChunk();
    };
    // The entries in these chunks are matched by name, so DOOR, VAULT and CHEST have to stay the
    // names of the three triggers that the chunk harness creates: the door, the one with a lock
    // and a plain one.
    fixtures::ByteWriter trig;
    trig.U8(5).U32(3).FixedString("DOOR", 128).U32(0x10).U8(1).U8(1).U16(1).U8(2).I32(-1);
    trig.U8(1).U8(10).U8(2).U16(0x41).U16(401).U16(0xFFFF).U8(0).U8(0).I32(7).I32(0).I32(0);
    Chunk("TRIG", trig.Data());
    fixtures::ByteWriter locks;
    locks.U32(2).U32(1).U32(0).FixedString("VAULT", 128).U32(2).U8(0).Zeros(8).I32(5).I32(-1);
    Chunk("LCKS", locks.Data());
    fixtures::ByteWriter tables;
    tables.U32(1).U32(1).FixedString("CHEST", 128).FixedString("GOLDEN", 256);
    Chunk("TRES", tables.Data());
    fixtures::ByteWriter variables;
    variables.U32(1).I32(1).FixedString("GATE", 128).I32(40);
    // The variables belong to no trigger, so GATE needs no counterpart in the harness.
    Chunk("TVAR", variables.Data());
    fOk = file.Close() && fOk;
    if (!fOk)
        s_fOk = false;
    Seed("TriggerChunk", "states.sav", ReadHostFile(dir / "states.sav"));
    SetGameDirectory(previous.empty() ? nullptr : previous.c_str());
}

// Prop records of the new layout (a collidable door with segments) and the
// old one, and a saved state block naming a prop the harness holds.
void PropSeeds()
{
    fixtures::PropRecordSpec door;
    door.strName = "Door1";
    door.uiFlags = 1;
    door.segments = {{0, 1}, {1, 2}};
    door.anim = fixtures::RigidPropAnim();
    door.fCollisionParameters = true;
    Seed("Prop", "door.bin", fixtures::PropRecordBytes(door));
    fixtures::SwitchRecord opener;
    opener.name = "Door1Switch";
    opener.iAction = 44;
    opener.fDrivesProp = true;
    opener.fDoor = true;
    // The flag and the bytes belong together: the flag announces the switch record that follows.
    // The rest of the door is the same as in the seed before.
    door.ubHasTrigger = 1;
    door.triggerBytes = opener.Bytes();
    Seed("Prop", "door-with-switch.bin", fixtures::PropRecordBytes(door));
    Seed("Prop", "old-layout.bin",
         fixtures::OldPropRecordBytes(
             2, 2, 0, 10.0f, {fixtures::TriangleMesh(0, 1), fixtures::TriangleMesh(0, 2)}));
    fixtures::PropStateSpec lift;
    lift.strName = "Lift";
    // States 0 and 2 are set and the others keep their defaults, so a shift by one place would
    // show.
    lift.aubState[0] = 4;
    lift.aubState[2] = 9;
    Seed("Prop", "states.bin", fixtures::PropStateBytes({lift}));
}

// ---- the level runtime: encounter tables, sound lists, playlists, chunks ----
void LevelRuntimeSeeds()
{
    EncounterTable old;
    old.name = "Old";
    old.usVersion = ENCOUNTER_VERSION_WITHOUT_TYPE;
    // The lists run in parallel: position i in each of them describes encounter i, so they need
    // the same length.
    old.species = {4};
    old.rarity = {70};
    old.timeOfDay = {ENCOUNTER_ANY_TIME};
    old.level = {2};
    old.scripts = {"Guard.MSF"};
    EncounterTable wilds;
    wilds.name = "Wilds";
    wilds.species = {0, 1};
    // Read downwards, the first encounter is species 0 with rarity 3 by day at level 1, the second
    // is species 1 with rarity 20 by night at level 5.
    wilds.rarity = {3, 20};
    wilds.timeOfDay = {ENCOUNTER_DAY_ONLY, ENCOUNTER_NIGHT_ONLY};
    wilds.level = {1, 5};
    wilds.scripts = {"", ""};
    Seed("EncounterTables", "two-tables.dbs", BuildEncounterTableFile({old, wilds}, {"Cat"}));
    Seed("EncounterTables", "empty.dbs", BuildEncounterTableFile({}, {}));
    // One weight has a space before its bracket and the other has none.
    const std::string weighted = "#PAUSEMIN=2\r\n#PAUSEMAX=9\r\n#PAUSECHANCE=50\r\n"
                                 "Town.mp3 (3)\r\nNight.mp3(1)\r\n";
    Seed("Playlist", "weighted.mpl", Bytes(weighted.begin(), weighted.end()));
    const std::string nested = "# the inn\nInn.mp3\nFuzz.MPL\n";
    Seed("Playlist", "names-itself.mpl", Bytes(nested.begin(), nested.end()));
    // The first line gives the folder and the others a sound with seven numbers each; a blank line
    // stands between them.
    const std::string sounds = "Data\\Sound\\Cave\r\nBat.wav 0 0 60 90 3000 9000 -1\r\n\r\n"
                               "Hum.wav 0 0 10 100 0 0 0\r\n";
    Seed("SoundList", "cave.scf", Bytes(sounds.begin(), sounds.end()));

    // The level object chunks, behind the byte that picks the reader.
    fixtures::ByteWriter ambs;
    // Two names of 128 bytes, each followed by one byte. With the leading byte, the 1 and the
    // count, that is 1 + 1 + 4 + 2 * 129 = 264 bytes.
    ambs.U8(0).U8(1).U32(2).FixedString("Wind", 128).U8(1).FixedString("Drip", 128).U8(0);
    Seed("LevelObjectChunk", "ambs.bin", ambs.Data());
    fixtures::ByteWriter mong;
    mong.U8(1).U32(5).U32(101).U32(20).U32(180).U8(0).U16(100).U16(10).U16(0xFFFF).U32(2);
    mong.U8(3).FixedString("MonGen100", 32).U8(1).U32(8).U8(100).U16(100).U16(0xFFFF);
    mong.F32(1000).F32(0).F32(60000).I32(0).F32(0.25f).F32(1.0f);
    mong.U8(1).U32(0).U8(50).U16(30).U16(0xFFFF).F32(0).F32(0).F32(0).I32(-1);
    Seed("LevelObjectChunk", "mong.bin", mong.Data());
    fixtures::ByteWriter mgns;
    // The first name is the same "MonGen100" that the record above carries, while "Stranger" has
    // no such record.
    mgns.U8(2).U32(3).U8(0).U32(2).FixedString("MonGen100", 32).U8(0).U32(1).F32(0.5f).F32(1.0f);
    mgns.FixedString("Stranger", 32).U8(1).U32(0).F32(0.1f).F32(1.0f);
    Seed("LevelObjectChunk", "mgns.bin", mgns.Data());
    fixtures::ByteWriter record;
    record.U8(3).U8(5).I32(0).I32(0).I32(3000).I32(9000).I32(40).I32(100).U32(1).F32(2.0f);
    record.F32(1).F32(0).F32(1).F32(-1).F32(-1).F32(-1).F32(1).F32(1).F32(1);
    record.FixedString("Cave\\Bat.wav", 128).U8(1).U8(0).F32(0).F32(0).F32(0).F32(0.5f);
    record.F32(0).F32(1).F32(0).F32(1).F32(1).F32(1).FixedString("Bats", 128).U8(0);
    Seed("LevelObjectChunk", "emitter.bin", record.Data());
}

// The text databases of the information dialogs: the demo's own, and small
// ones plain and scrambled with extra values, an empty text and a long one.
void TextDatabaseSeeds()
{
    std::vector<DemoFile> files;
    std::string error;
    // A failure goes without a message because DemoSeeds has already built the same files and
    // reported it. The extension must be the lower-case ".dbs", and the limit is four times the
    // usual one, 32768 bytes.
    if (BuildDemoFiles(DefaultDemoSources(), &files, &error))
        for (const DemoFile& file : files)
            for (const char* zName : {"ItemDesc", "SpellEffect", "SpellDesc"})
                if (BaseName(file.gamePath) == std::string(zName) + ".dbs" &&
                    file.bytes.size() <= 4 * MAX_DEMO_SEED)
                    Seed(zName, "demo.dbs", file.bytes);
    // The second text is empty, and the last has 300 letters without a space, so wrapping finds no
    // place to break it.
    const std::vector<MSGStringEntry> entries = {
        {u"First text, wrapped across the width of the list at the spaces.", 7, 9},
        {u"", 0, 0},
        {std::u16string(300, u'w'), 1, 2},
    };
    for (const char* zName : {"ItemDesc", "SpellEffect", "SpellDesc"})
    {
        Seed(zName, "plain.dbs", BuildMSGStringEntriesImage(entries, false));
        Seed(zName, "scrambled.dbs", BuildMSGStringEntriesImage(entries, true));
        // A database with a count of zero, for the case where there is no text to show.
        Seed(zName, "no-strings.dbs", BuildMSGStringFileImage({}, false));
    }
}

// The demo's hit-sound table, and one whose sections stop early.
void HitSoundSeeds()
{
    const std::string demo = DemoHitSoundsText();
    Seed("HitSounds", "demo.txt", Bytes(demo.begin(), demo.end()));
    // Ends a section without any file, has a comment behind a name, and leaves the last section
    // empty.
    const std::string shortTable = "Swing # one class\nPunch\n# flesh\nHitFlesh\n\nHitArrow\n";
    Seed("HitSounds", "short.txt", Bytes(shortTable.begin(), shortTable.end()));
}

// ---- the front end: small movies of the movie library's writer, the demo's
// credits and a file of every line kind with an over-long line and a last
// line without its line feed.
void FrontEndSeeds()
{
    // The movie writer takes a path, so each movie goes through this one scratch file, which is
    // replaced every time and removed after the last.
    const std::filesystem::path scratch = std::filesystem::temp_directory_path() / "kar8-seed.avi";
    for (const auto& [zName, uiWidth, uiHeight, iFrames] :
         {std::tuple{"tiny.avi", 8u, 6u, 3}, std::tuple{"wide.avi", 40u, 2u, 2}})
    {
        std::vector<std::vector<uint32_t>> frames;
        // Every frame is one flat colour, and each differs from the one before: 0x102030,
        // 0x204060, 0x306090.
        for (int f = 0; f < iFrames; ++f)
            frames.push_back(std::vector<uint32_t>(size_t(uiWidth) * uiHeight,
                                                   0x102030u * static_cast<uint32_t>(f + 1)));
        std::string error;
        if (!movie::WriteMovie(scratch.string(), uiWidth, uiHeight, 10, frames, &error))
        {
            std::fprintf(stderr, "movie seed: %s\n", error.c_str());
            s_fOk = false;
            // Goes on to the next movie, so that the file of an earlier one is not stored under
            // this name.
            continue;
        }
        std::ifstream in(scratch, std::ios::binary);
        Seed("Movie", zName,
             Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()));
    }
    {
        // A movie with a short sound track.
        movie::MovieSound sound;
        // Left and right samples alternate, one rising and one falling. The largest is 2204 * 13 =
        // 28652, which stays within 16 bits.
        for (int i = 0; i < 2205; ++i)
            sound.samples.insert(sound.samples.end(),
                                 {static_cast<int16_t>(i * 13), static_cast<int16_t>(-i * 13)});
        const std::vector<std::vector<uint32_t>> frames(3, std::vector<uint32_t>(8 * 6, 0x405060u));
        std::string error;
        if (movie::WriteMovie(scratch.string(), 8, 6, 10, frames, sound, &error))
        {
            std::ifstream in(scratch, std::ios::binary);
            Seed("Movie", "sound.avi",
                 Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()));
        }
        else
        {
            std::fprintf(stderr, "movie seed: %s\n", error.c_str());
            s_fOk = false;
        }
    }
    std::filesystem::remove(scratch);
    Seed("Credits", "demo.txt", DemoCreditsBytes());
    std::u16string text = u"\uFEFF* comment\n!Heading\r\nLeft & Right\n\nSingle line\n";
    // The run of 130 letters is the over-long line.
    text += std::u16string(130, u'x') + u"\nrest & of it\nno line feed";
    Bytes bytes;
    for (char16_t c : text)
    {
        // UTF-16 with the low byte first, so the mark U+FEFF at the start of the text becomes FF
        // FE.
        bytes.push_back(static_cast<UINT8>(c & 0xFF));
        bytes.push_back(static_cast<UINT8>(c >> 8));
    }
    Seed("Credits", "kinds.txt", bytes);
    // ---- the automap's filter file: level sections with layers and textures
    const std::string filters = "* Automap filters\r\n[Level 0]\r\nLAYER=4\r\nLAYER=12.5\r\n"
                                "roof01\r\n\r\n[Level 1]\r\nLAYER=\r\nceiling\r\n[Level 2]\n";
    Seed("AutomapFilters", "sections.txt", Bytes(filters.begin(), filters.end()));
}

// ---- the conversation scripts: the demo's, and one with an action of every
// type (each with a parameter), a text-only node, an empty line and the
// special lines; the gap tables: pairs, and an odd count.
void ConversationSeeds()
{
    Seed("NPCScript", "demo-tobin.nsf", BuildNPCScriptFile(DemoTobinScript()));
    NPCScriptSource every;
    every.Title = "every action";
    NPCScriptSourceNode node;
    node.Lines = {u"first", u"", u"UNKNOWN"};
    // Types 0 to 36 make 37 actions. The other values repeat in short cycles; type 7, for example,
    // gets b = 1 and c = 2. Of the two parameters one has a text and the other has none.
    for (UINT8 ubType = 0; ubType <= 36; ++ubType)
        node.Actions.push_back({.ubType = ubType,
                                .a = 1,
                                .b = ubType % 3,
                                .c = ubType % 5,
                                .Params = {{.iValue = 2, .Text = std::string("NPC_word")},
                                           {.iValue = 0, .Text = std::nullopt}}});
    NPCScriptSourceNode special;
    special.Lines = {u"CLASSIFIED", u"SOUND", u"EMPTY"};
    NPCScriptSourceNode timed;
    timed.fTextOnly = true;
    timed.Lines = {u"a notice"};
    every.Nodes = {node, special, timed};
    Seed("NPCScript", "every-action.nsf", BuildNPCScriptFile(every));
    fixtures::ByteWriter pairs;
    // Two stretches, from 100 to 250 and from 900 to 1300. Both are wider than the harness's step
    // of 37, so its sweep lands inside each.
    for (UINT32 value : {100u, 250u, 900u, 1300u})
        pairs.U32(value);
    Seed("VoiceGap", "two-stretches.gap", pairs.Data());
    fixtures::ByteWriter odd;
    // 40 and 80 make a pair, and 120 is left without an end.
    for (UINT32 value : {40u, 80u, 120u})
        odd.U32(value);
    Seed("VoiceGap", "odd-count.gap", odd.Data());
}

void QuoteFileSeeds()
{
    // Twenty entries, all of them just a line feed except the three filled in below.
    std::vector<std::u16string> texts(20, u"\n");
    texts[0] = u"Ready.\n";
    texts[5] = u"I feel ill.\n";
    texts[14] = u"Are we there yet?\n";
    Seed("QuoteFile", "scrambled.MSG", BuildMSGStringFileImage(texts, true));
    Seed("QuoteFile", "plain.MSG", BuildMSGStringFileImage(texts, false));
    // A text of exactly the greatest length allowed, to reach the limit without passing it.
    Seed("QuoteFile", "longest.MSG",
         BuildMSGStringFileImage({std::u16string(MSG_STRING_MAX_LENGTH, u'a')}, true));
}

// ---- the talk keywords: the demo's keyword files, and NPCI chunks of an
// empty list, of learned words and of an older version without settings.
void KeywordSeeds()
{
    Seed("KeywordFile", "english.txt",
         BuildKeywordFile(u"English keywords", DemoEnglishKeywordLines()));
    Seed("KeywordFile", "translated.txt",
         BuildKeywordFile(u"Deutsch", DemoTranslatedKeywordLines()));
    // The first line has spaces around its words and an empty place between two slashes, the
    // second is empty and the third is a single word.
    Seed("KeywordFile", "cut-groups.txt",
         BuildKeywordFile(u"title", {u" a / b //c", u"", u"word"}));
    fixtures::TempDir dir;
    const std::string previous = GetGameDirectory() ? GetGameDirectory() : "";
    SetGameDirectory(dir.Path().string().c_str());
    // Saves the keyword state as it is at the time of the call, so what is learned between two
    // calls makes the difference between the seeds.
    auto write = [&](const char* zName)
    {
        CChunkFile file;
        bool fOk = file.Create(zName) && file.BeginChunk(MakeChunkID("NPCI")) &&
                   WriteNPCIChunk(&file) && file.EndChunk();
        fOk = file.Close() && fOk;
        if (!fOk)
            s_fOk = false;
        Seed("NPCIChunk", zName, ReadHostFile(dir / zName));
    };
    // The learned words are global, so they are cleared before the empty list is saved and again
    // after the last seed.
    ResetLearnedKeywords();
    write("empty.sav");
    LearnKeyword(u"crypt", KEYWORD_TOPIC);
    LearnKeyword(u"Tobin", KEYWORD_PERSON);
    LearnKeyword(u"rumours", KEYWORD_OTHER);
    // Both functions return a reference to the stored setting, which is why they can be assigned
    // to. The values differ from what the empty seed was written with only if the reset left
    // others.
    KeywordListCategory() = KEYWORD_PERSON;
    KeywordListSorted() = 1;
    write("three-words.sav");
    ResetLearnedKeywords();
    SetGameDirectory(previous.empty() ? nullptr : previous.c_str());
}

// Returns 2 for a wrong call, 1 if at least one seed failed and 0 if none did, so a build step can
// rely on the exit code.
int main(int argc, char** argv)
{
    if (argc != 2)
    {
        std::fprintf(stderr, "usage: kar8-fuzz-seeds <corpus folder>\n");
        return 2;
    }
    s_root = argv[1];
    // Starts the rendering library before the seed functions that use its heap, surfaces and
    // streams. srExit comes after the last of them.
    srInit();
    DemoSeeds();
    MagicTableSeeds();
    ItemModelSeeds();
    MissileDefinitionSeeds();
    LibrarySeeds();
    StringSeeds();
    ChunkAndConfigSeeds();
    ItemPileSeeds();
    SavedGameSeeds();
    CubeStatusSeeds();
    ImageSeeds();
    RenderingLibrarySeeds();
    SoundSeeds();
    VideoConfigSeeds();
    PlatformIniSeeds();
    OctMeshSeeds();
    PvlSeeds();
    LinkSeeds();
    MeshSeeds();
    CollisionSeeds();
    ObjectSeeds();
    CombatSeeds();
    TextChunkSeeds();
    CombatOrderSeeds();
    TriggerSeeds();
    PropSeeds();
    LevelRuntimeSeeds();
    TextDatabaseSeeds();
    HitSoundSeeds();
    FrontEndSeeds();
    ConversationSeeds();
    QuoteFileSeeds();
    KeywordSeeds();
    srExit();
    return s_fOk ? 0 : 1;
}
