/*
 * Builds a level in memory and writes it to disk for the benchmarks. WriteGridLevel fills two
 * Bytes buffers side by side, one for the editor level and one for the collision data, from the
 * same vertices and the same triangle indices, so that both files describe one floor. The buffers
 * are plain append streams, so the order of the calls is the file layout. SaveFile then writes
 * them out below the caller's directory, and ReadWholeFile reads such files back.
 */
#pragma once
// The generated level the compiler benchmarks build and load: a wavy floor
// of n x n cells of 1 m, two triangles each, as an editor level and as its
// collision data, with two opaque textured materials in a checker of 8
// cells, and a build display that shows nothing.

#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "compiler/OctBuild.h"
#include "render/LevelFileLayout.h"

namespace bench
{
// WaitForKey returns at once, so a build that asks for a key does not stop the benchmark.
class NullDisplay final : public BuildDisplay
{
  public:
    void SaveFogAndBlacken() override {}
    void RestoreFog() override {}
    void ClearRect(INT32, INT32, INT32, INT32) override {}
    void PrintLine(INT32, INT32, const std::u16string&) override {}
    void InvalidateRect(INT32, INT32, INT32, INT32) override {}
    void RenderFrames(INT32) override {}
    UINT32 WaitForKey() override { return 13; }
};

class Bytes
{
  public:
    Bytes& U8(UINT8 v)
    {
        m_data.push_back(v);
        return *this;
    }
    // The low byte goes first: 0x1234 is stored as 34 12. U32 and F32 are built on this, so they
    // keep the same order.
    Bytes& U16(UINT16 v) { return U8(UINT8(v)).U8(UINT8(v >> 8)); }
    Bytes& U32(UINT32 v) { return U16(UINT16(v)).U16(UINT16(v >> 16)); }
    Bytes& F32(float f)
    {
        UINT32 v;
        std::memcpy(&v, &f, 4);
        return U32(v);
    }
    // Writes exactly size bytes: a shorter string is padded with zeros, a longer one is cut and
    // gets no terminator.
    Bytes& Text(const std::string& s, size_t size)
    {
        for (size_t i = 0; i < size; ++i)
            U8(i < s.size() ? UINT8(s[i]) : 0);
        return *this;
    }
    // Overwrites four bytes already written.
    void PatchF32(size_t offset, float f) { std::memcpy(&m_data[offset], &f, sizeof(f)); }
    size_t Size() const { return m_data.size(); }
    const std::vector<UINT8>& Data() const { return m_data; }

  private:
    std::vector<UINT8> m_data;
};

// The height stays within 0.3 of zero, inside the -1 to 1 range written as the bounds of the
// collision data.
inline float GridHeight(INT32 x, INT32 z)
{
    return 0.3f * std::sin(float(x) * 0.13f) * std::cos(float(z) * 0.09f);
}

inline void SaveFile(const std::filesystem::path& p, const std::vector<UINT8>& data)
{
    std::ofstream(p, std::ios::binary)
        .write(reinterpret_cast<const char*>(data.data()), std::streamsize(data.size()));
}

// The empty braces are the end-of-stream iterator. A file that cannot be opened gives an empty
// vector.
inline std::vector<UINT8> ReadWholeFile(const std::filesystem::path& p)
{
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// Writes Levels/Grid.lvl, Levels/Grid.kgd and the two images below dir.
// With fSunlight the level holds one sunlight light, else none.
inline void WriteGridLevel(const std::filesystem::path& dir, INT32 n, bool fSunlight)
{
    constexpr UINT8 TEXTURE_VERSION = 3;
    constexpr UINT32 OPACITY_OFFSET = 253;
    const INT32 iVertices = (n + 1) * (n + 1);
    // Vertices are numbered along x first, then z, as the loop below writes them. With n = 2,
    // at(1, 2) is 2 * 3 + 1 = 7.
    auto at = [n](INT32 x, INT32 z) { return UINT32(z * (n + 1) + x); };
    Bytes lvl, kgd;
    lvl.U32(1).U32(UINT32(iVertices)).U32(UINT32(2 * n * n));
    kgd.U32(UINT32(iVertices)).U32(UINT32(2 * n * n));
    for (INT32 z = 0; z <= n; ++z)
        for (INT32 x = 0; x <= n; ++x)
        {
            lvl.F32(float(x)).F32(GridHeight(x, z)).F32(float(z));
            kgd.F32(float(x)).F32(GridHeight(x, z)).F32(float(z));
        }
    for (INT32 z = 0; z < n; ++z)
        for (INT32 x = 0; x < n; ++x)
        {
            // The two triangles share the diagonal from (x, z + 1) to (x + 1, z), and both are
            // wound so that the cross product of their edges points up.
            const UINT32 tris[2][3] = {{at(x, z), at(x, z + 1), at(x + 1, z)},
                                       {at(x + 1, z), at(x, z + 1), at(x + 1, z + 1)}};
            for (const auto& t : tris)
            {
                lvl.U32(t[0]).U32(t[1]).U32(t[2]);
                for (float uv : {0.0f, 0.0f, 0.0f, 1.0f, 1.0f, 0.0f})
                    lvl.F32(uv);
                // Indices 1 and 2 alternate and 0 is not used: cell (8, 0) gets 1 + 1 = 2, cell
                // (8, 8) gets 1 + 2 % 2 = 1.
                lvl.U32(1 + UINT32((x / 8 + z / 8) % 2)).U8(0);
                kgd.U32(t[0]).U32(t[1]).U32(t[2]).F32(0).F32(1).F32(0);
                kgd.U32(2).U32(1).F32(0).F32(0.5f).U8(0).U8(0).U16(0).U32(0).U32(0);
            }
        }
    for (float b : {0.0f, -1.0f, 0.0f, float(n), 1.0f, float(n)})
        kgd.F32(b);
    kgd.U32(0).U32(0);
    // Texture records, fully opaque, the image in slot 0: none, floor, stone.
    lvl.U16(3);
    for (const char* zMap : {"", "floor.tga", "stone.tga"})
    {
        const size_t start = lvl.Size();
        lvl.U8(TEXTURE_VERSION)
            .Text("", TEXTURE_RECORD_NAME_SIZE)
            .Text(zMap, TEXTURE_RECORD_NAME_SIZE)
            .Text("", TEXTURE_RECORD_SHORT_SIZE - TextureRecordMapOffset(1));
        // The offset counts from the start of this record. PatchF32 only overwrites, so the whole
        // record has to be written first.
        lvl.PatchF32(start + OPACITY_OFFSET, 1.0f);
    }
    if (fSunlight)
    {
        lvl.U16(1).U16(2).U8(0).U8(1).U8(0).U8(0).U16(9);
        for (float f : {10.0f, 50.0f, 10.0f, 1.0f, 1.0f, 1.0f, 1.0f, 10.0f})
            lvl.F32(f);
        lvl.Text("Sun", 20);
    }
    else
        lvl.U16(0);
    for (int i = 0; i < 8; ++i)
        lvl.U32(0); // monsters .. triggers
    lvl.U32(0).U32(0).F32(0.1f).F32(0.2f).F32(0.3f).U32(0).U32(0).U32(0x12345678);

    // The streams in SaveFile do not create directories, so these must exist first.
    std::filesystem::create_directories(dir / "Levels" / "Bitmaps");
    SaveFile(dir / "Levels" / "Grid.lvl", lvl.Data());
    SaveFile(dir / "Levels" / "Grid.kgd", kgd.Data());
    const std::vector<UINT8> targa = {0, 0, 2, 0, 0, 0,  0, 0,  0,   0,  0,
                                      0, 1, 0, 1, 0, 24, 0, 90, 120, 150};
    SaveFile(dir / "Levels" / "Bitmaps" / "floor.tga", targa);
    SaveFile(dir / "Levels" / "Bitmaps" / "stone.tga", targa);
}
} // namespace bench
