// Reading a mesh file of 50,562 triangles (a 159 x 159 grid, one textured
// material) through the mesh reader, static (sub-meshes built, polygons and
// vertices reordered, normals computed) and compressed-animated (one
// frame), against a plain read of the same file's bytes through the file
// manager and against a straightforward loader of the static record: it
// reads the file the same way, shares the corners into vertices with a hash
// map on position and texture coordinate, and sums the faces' normals into
// them. The material list is cached after the first read, as it is for the
// meshes of one level.

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <unordered_map>
#include <vector>

#include "fixtures/MeshWriter.h"
#include "fixtures/TargaWriter.h"
#include "platform/FileManager.h"
#include "render/ReadMesh.h"
#include "render/dvBinIStream.h"
#include "render/dvModelInstance.h"
#include "sr/srClass.h"
#include "sr/srCore.h"

namespace
{
namespace fs = std::filesystem;
constexpr INT32 GRID = 159;

// Creates the parent directories too; the first call is what brings the benchmark's root directory
// into being.
void WriteHostFile(const fs::path& path, const std::vector<UINT8>& bytes)
{
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

// Writes the image and both mesh files, then points the file manager at them and starts the sr
// layer. The destructor undoes this in turn: buffers and textures are released before srExit, and
// the files go last.
struct BenchFiles
{
    BenchFiles()
    {
        // The process id keeps two runs at the same time out of each other's files.
        root = fs::temp_directory_path() / ("kar8-mesh-bench-" + std::to_string(::getpid()));
        fixtures::TargaImage image;
        image.iWidth = image.iHeight = 8;
        image.pixels.assign(64, 0xFF808080);
        WriteHostFile(root / "Bitmaps/t.tga", fixtures::WriteTarga(image, {}));
        fixtures::MeshSpec mesh = fixtures::GridMesh(GRID, "t.bmp");
        triangles = mesh.faces.size();
        WriteHostFile(root / "static.msh", fixtures::WriteMeshRecord(mesh));
        // The animated record is the same grid with its positions moved into a single frame of
        // 16-bit values. Each coordinate is scaled by 1000, so 1.5 becomes 1500, and must stay
        // below about 32.767 in size to fit.
        fixtures::MeshSpec moving = mesh;
        moving.ubFlags = fixtures::MESH_ANIMATED_COMPRESSED;
        std::vector<INT16> frame;
        for (const auto& v : mesh.vertices)
            for (float c : v)
                frame.push_back(INT16(c * 1000));
        moving.frames = {frame};
        // The positions now live in the frame, so the plain vertex list is emptied.
        moving.vertices.clear();
        WriteHostFile(root / "animated.msh", fixtures::WriteMeshRecord(moving));
        SetGameDirectory(root.c_str());
        srInit();
        RegisterTextureStreams();
    }
    ~BenchFiles()
    {
        FreeMeshReadBuffers();
        ReleaseKeptTextures();
        srExit();
        SetGameDirectory(nullptr);
        fs::remove_all(root);
    }
    fs::path root;
    size_t triangles = 0;
};

// The files are made on the first call, shared by the benchmarks that follow, and removed when the
// program exits.
BenchFiles& Files()
{
    static BenchFiles s_files;
    return s_files;
}

void ReadMesh(benchmark::State& state, const char* zPath)
{
    // Has to run before FileOpen, since it sets the game directory that the relative path is
    // looked up in.
    Files();
    // Only its address is used: it is the first member of every MeshReadInfo and stays the same
    // for the whole loop.
    int iWorld = 0;
    size_t uiBytes = 0;
    for (auto _ : state)
    {
        FileHandle h = FileOpen(zPath, FILE_ACCESS_READ, false);
        uiBytes = FileGetSize(h);
        MeshReadInfo info{&iWorld, h, "Bitmaps", zPath};
        dvModelInstance* pNode = nullptr;
        if (!ReadDVMeshFromFile(&info, &pNode, nullptr) || !pNode)
            state.SkipWithError("the mesh did not read");
        FileClose(h);
        if (pNode)
        {
            // Takes a reference and gives it back, then the pool is drained below. The timer is
            // not paused, so this clean-up counts in the measured time, as do the opening and
            // closing of the file.
            pNode->addReference();
            pNode->release();
        }
        srClass::drainAutoReleasePool();
    }
    state.SetBytesProcessed(INT64(state.iterations() * uiBytes));
    state.counters["triangles"] = double(Files().triangles);
}

void PlainRead(benchmark::State& state, const char* zPath)
{
    Files();
    // Kept outside the loop, so that after the first pass resize has nothing to allocate and the
    // time is that of the file access.
    std::vector<UINT8> buffer;
    size_t uiBytes = 0;
    for (auto _ : state)
    {
        FileHandle h = FileOpen(zPath, FILE_ACCESS_READ, false);
        uiBytes = FileGetSize(h);
        buffer.resize(uiBytes);
        if (!FileRead(h, buffer.data(), UINT32(uiBytes), nullptr))
            state.SkipWithError("the file did not read");
        FileClose(h);
        benchmark::DoNotOptimize(buffer.data());
    }
    state.SetBytesProcessed(INT64(state.iterations() * uiBytes));
}

// ---- the straightforward loader ----
struct PlainVertex
{
    float position[3];
    float uv[2];
    float normal[3];
};

// Three indices per face point into the shared vertices.
struct PlainMesh
{
    std::vector<PlainVertex> vertices;
    std::vector<UINT32> indices;
};

// Copies instead of casting, because the fields of the record are not aligned: a single flags byte
// after the 12-byte header already shifts what follows.
float FloatAt(const UINT8* p)
{
    float f;
    std::memcpy(&f, p, sizeof f);
    return f;
}

UINT32 U32At(const UINT8* p)
{
    UINT32 v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

// The corner's position and texture coordinate, as the sharing key.
struct CornerKey
{
    // x, y, z in scaled units, then u, v.
    float values[5];
    bool operator==(const CornerKey& o) const
    {
        // Compares bits, as the hash does, so equal keys always hash alike. With a float
        // comparison 0.0 and -0.0 would be equal but hash differently. Here they count as two
        // different corners.
        return std::memcmp(values, o.values, sizeof values) == 0;
    }
};

struct CornerKeyHash
{
    size_t operator()(const CornerKey& k) const
    {
        // FNV-1a, taken over whole 32-bit words instead of single bytes.
        UINT64 h = 14695981039346656037ULL;
        for (float f : k.values)
        {
            UINT32 bits;
            std::memcpy(&bits, &f, sizeof bits);
            h = (h ^ bits) * 1099511628211ULL;
        }
        return size_t(h);
    }
};

// A static version-4 record with wide faces: header, flags, transform,
// markers, the positions, then the faces with their corners' coordinates.
bool LoadPlainly(const std::vector<UINT8>& bytes, PlainMesh& mesh)
{
    if (bytes.size() < 12)
        return false;
    const UINT32 uiVertices = U32At(bytes.data() + 4), uiFaces = U32At(bytes.data() + 8);
    // Skips the 12-byte header, the flags byte and the transform, and lands on the marker count,
    // which is read only after the check below.
    size_t at = 12 + 1 + MESH_TRANSFORM_SIZE;
    if (at >= bytes.size())
        return false;
    // One byte for the count and four for each marker: two markers move the offset by 9.
    at += 1 + 4 * size_t(bytes[at]);
    const size_t facesAt = at + 12 * size_t(uiVertices);
    // The faces come after the positions, so this one check covers both arrays. The size_t casts
    // keep the products from wrapping at 32 bits.
    if (facesAt + size_t(uiFaces) * MESH_FACE_SIZE > bytes.size())
        return false;
    std::unordered_map<CornerKey, UINT32, CornerKeyHash> shared;
    shared.reserve(uiVertices * 2);
    // The mesh is reused between passes. Clearing drops the old normals, which would otherwise be
    // added to, but keeps the memory.
    mesh.vertices.clear();
    mesh.indices.resize(3 * size_t(uiFaces));
    for (UINT32 f = 0; f < uiFaces; ++f)
    {
        const UINT8* face = bytes.data() + facesAt + size_t(f) * MESH_FACE_SIZE;
        float corner[3][3];
        for (int k = 0; k < 3; ++k)
        {
            const UINT32 v = U32At(face + 4 * k);
            // Checked before the index is used to find a position. On this return the mesh is left
            // partly filled.
            if (v >= uiVertices)
                return false;
            CornerKey key;
            for (int c = 0; c < 3; ++c)
                corner[k][c] = key.values[c] =
                    FloatAt(bytes.data() + at + 12 * size_t(v) + 4 * c) * MESH_UNITS_PER_METRE;
            // The coordinates follow the three 4-byte indices, 8 bytes a corner: corner 1 has u at
            // 20 and v at 24.
            key.values[3] = FloatAt(face + 12 + 8 * k);
            key.values[4] = FloatAt(face + 16 + 8 * k);
            // The proposed index is the current vertex count, which is where push_back puts a new
            // vertex. With 5 vertices so far a new corner gets 5, while a known one keeps its old
            // index and adds nothing.
            auto [it, fNew] = shared.try_emplace(key, UINT32(mesh.vertices.size()));
            if (fNew)
                mesh.vertices.push_back({{key.values[0], key.values[1], key.values[2]},
                                         {key.values[3], key.values[4]},
                                         {0, 0, 0}});
            mesh.indices[3 * size_t(f) + size_t(k)] = it->second;
        }
        float e1[3], e2[3];
        for (int c = 0; c < 3; ++c)
        {
            e1[c] = corner[1][c] - corner[0][c];
            e2[c] = corner[2][c] - corner[0][c];
        }
        // Not normalised here: the length is twice the area of the face, so larger faces weigh
        // more in the sum.
        const float n[3] = {e1[1] * e2[2] - e1[2] * e2[1], e1[2] * e2[0] - e1[0] * e2[2],
                            e1[0] * e2[1] - e1[1] * e2[0]};
        // Corners with the same position but other texture coordinates are separate vertices, so
        // each sums only its own faces.
        for (int k = 0; k < 3; ++k)
            for (int c = 0; c < 3; ++c)
                mesh.vertices[mesh.indices[3 * size_t(f) + size_t(k)]].normal[c] += n[c];
    }
    for (PlainVertex& v : mesh.vertices)
    {
        const float len = std::sqrt(v.normal[0] * v.normal[0] + v.normal[1] * v.normal[1] +
                                    v.normal[2] * v.normal[2]);
        // The sum is zero when all faces at the vertex have no area or cancel out. It then stays
        // zero instead of being divided by zero.
        if (len > 0)
            for (float& c : v.normal)
                c /= len;
    }
    return true;
}

// Times opening, reading and parsing together, to match what ReadMesh does with the same file. The
// buffer and the mesh keep their memory between passes.
void BM_PlainLoaderStaticMesh(benchmark::State& state)
{
    Files();
    std::vector<UINT8> buffer;
    PlainMesh mesh;
    for (auto _ : state)
    {
        FileHandle h = FileOpen("static.msh", FILE_ACCESS_READ, false);
        buffer.resize(FileGetSize(h));
        if (!FileRead(h, buffer.data(), UINT32(buffer.size()), nullptr))
            state.SkipWithError("the file did not read");
        FileClose(h);
        if (!LoadPlainly(buffer, mesh))
            state.SkipWithError("the record did not parse");
        benchmark::DoNotOptimize(mesh.vertices.data());
    }
    state.SetBytesProcessed(INT64(state.iterations() * buffer.size()));
    // Together the two counters show the sharing: 50,562 faces have 151,686 corners, against the
    // vertices left after merging.
    state.counters["corners"] = double(mesh.indices.size());
    state.counters["vertices"] = double(mesh.vertices.size());
}

void BM_ReadStaticMesh(benchmark::State& state)
{
    ReadMesh(state, "static.msh");
}
void BM_PlainReadStaticMesh(benchmark::State& state)
{
    PlainRead(state, "static.msh");
}
void BM_ReadAnimatedMesh(benchmark::State& state)
{
    ReadMesh(state, "animated.msh");
}
void BM_PlainReadAnimatedMesh(benchmark::State& state)
{
    PlainRead(state, "animated.msh");
}
BENCHMARK(BM_ReadStaticMesh)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlainReadStaticMesh)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlainLoaderStaticMesh)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadAnimatedMesh)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlainReadAnimatedMesh)->Unit(benchmark::kMillisecond);
} // namespace

BENCHMARK_MAIN();
