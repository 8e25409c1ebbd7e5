// The game data's files: the modelling tool's .kgd file (two polygon lists
// in metres) and the processed section of the level's octree file.
#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <utility>

#include "platform/DebugOutput.h"
#include "platform/LittleEndian.h"
#include "world/GameData.h"

namespace
{
constexpr INT32 KGD_MAX_COUNT = 200000;
constexpr INT32 KGD_FACE_VERSION = 2;
constexpr UINT32 KGD_VERTEX_SIZE = 12;
// A face is read in parts. Bytes 0 to 27 hold three vertex indices, the normal and the version;
// the tail from 28 holds kind, traction, collision distance, the two sound bytes and the pass
// value. Faces of a conditional list go on at 52 with a value and, from 56, the interface name.
constexpr UINT32 KGD_FACE_HEAD_SIZE = 28;
constexpr UINT32 KGD_FACE_TAIL_SIZE = 24;
constexpr UINT32 KGD_COND_SIZE = 68;
constexpr UINT32 KGD_BOX_SIZE = 24;
constexpr INT32 KGD_KIND_FLOOR = 1;
constexpr INT32 POLY_TYPE_PLAIN = 0;
constexpr INT32 POLY_TYPE_LAST = 2;

// Besides the message for the caller this is the failure mark of ReadGameData, which clears it and
// then tests for an empty text.
char s_zError[512] = {};

// Reads exactly `size` bytes; a short read fails.
bool ReadBytes(FileHandle hFile, void* pOut, UINT32 size)
{
    return FileRead(hFile, pOut, size, nullptr);
}

// Bytes left in the file after its current position.
UINT64 BytesLeft(FileHandle hFile)
{
    INT32 iPos = FileGetPos(hFile);
    UINT32 uiSize = FileGetSize(hFile);
    // A failed or out-of-range position counts as nothing left; without this test the unsigned
    // subtraction below would wrap to a huge size.
    if (iPos < 0 || static_cast<UINT32>(iPos) > uiSize)
        return 0;
    return uiSize - static_cast<UINT32>(iPos);
}

// The scale turns the metres of a .kgd file into world units; normals and processed data, which
// need no conversion, pass 1.
Vector3 VectorAt(const UINT8* p, float flScale)
{
    return {GetLEFloat(p) * flScale, GetLEFloat(p + 4) * flScale, GetLEFloat(p + 8) * flScale};
}

void PutVector(UINT8* p, const Vector3& v)
{
    PutLEFloat(p, v.x);
    PutLEFloat(p + 4, v.y);
    PutLEFloat(p + 8, v.z);
}

// Index of the axis along which the normal is longest, 0 for x, 1 for y, 2 for z. A tie goes to
// the earlier axis: (0.1, -0.9, 0.3) gives 1, and (0.5, 0.5, 0) gives 0.
UINT32 FileAxis(const Vector3& n)
{
    float ax = std::fabs(n.x), ay = std::fabs(n.y), az = std::fabs(n.z);
    if (ax >= ay && ax >= az)
        return 0;
    return ay >= az ? 1 : 2;
}

// Returns false so that a caller can report and leave in one statement. The text is passed as an
// argument, not as the format, so a percent sign in it is printed as it is.
bool Fail(const char* zText)
{
    SetGameDataError("%s", zText);
    return false;
}

// Vertices bound the level's grids and place its surfaces; normals, traction
// and collision distances scale the collision tests.
const char* NonFiniteFaceField(const UINT8* pFace)
{
    if (!Vector3IsFinite(VectorAt(pFace + 12, 1.0f)))
        return "normal";
    if (!std::isfinite(GetLEFloat(pFace + 32)))
        return "traction";
    // Tested after scaling, because a large finite float can overflow to infinity in the
    // multiplication.
    if (!std::isfinite(GetLEFloat(pFace + 36) * GD_UNITS_PER_METRE))
        return "collision distance";
    return nullptr;
}

// A processed surface's plane and the collision values that scale the
// movement tests.
const char* NonFiniteSurfaceField(const GDSurface& s)
{
    if (!Vector3IsFinite(s.vNormal))
        return "normal";
    if (!std::isfinite(s.flPlaneD))
        return "plane distance";
    if (!std::isfinite(s.flCollideDistance))
        return "collision distance";
    if (!std::isfinite(s.flTraction))
        return "traction";
    return nullptr;
}

// Every field of a movement environment scales or moves the party.
const char* NonFiniteEnvironField(const GD_Environ& e)
{
    const std::pair<const char*, float> fields[] = {{"step fraction", e.flStepFraction},
                                                    {"gravity", e.vGravity.x},
                                                    {"gravity", e.vGravity.y},
                                                    {"gravity", e.vGravity.z},
                                                    {"base traction", e.flBaseTraction},
                                                    {"traction", e.flTraction},
                                                    {"drift", e.vDrift.x},
                                                    {"drift", e.vDrift.y},
                                                    {"drift", e.vDrift.z},
                                                    {"eye height", e.flEyeHeight},
                                                    {"speed", e.flSpeed},
                                                    {"grip", e.flGrip},
                                                    {"input factor", e.flInputFactor},
                                                    {"last word", e.flLastWord}};
    for (const auto& [zName, flValue] : fields)
        if (!std::isfinite(flValue))
            return zName;
    return nullptr;
}
} // namespace

void SetGameDataError(const char* zFormat, ...)
{
    va_list args;
    va_start(args, zFormat);
    // Text beyond 511 characters is cut off; the buffer stays terminated. A new error replaces the
    // one before.
    vsnprintf(s_zError, sizeof s_zError, zFormat, args);
    va_end(args);
    DebugMessage(s_zError, __LINE__, __FILE__);
}

const char* GameDataLastError()
{
    return s_zError;
}

// Writes the fixed little-endian layout that LoadSurface reads, the last field ending at byte 76.
// A change of an offset has to be made in both functions, and files already written would no
// longer match.
void StoreSurface(const GDSurface& s, UINT8* p)
{
    PutLE32(p + 0, s.ulFlags);
    PutLE32(p + 4, static_cast<UINT32>(s.iIndex));
    PutLE32(p + 8, static_cast<UINT32>(s.iTag));
    for (int i = 0; i < 3; ++i)
    {
        PutLE32(p + 12 + 4 * i, static_cast<UINT32>(s.aiNeighbours[i]));
        PutLE32(p + 24 + 4 * i, static_cast<UINT32>(s.aiVertices[i]));
    }
    PutVector(p + 36, s.vNormal);
    PutLEFloat(p + 48, s.flPlaneD);
    PutLEFloat(p + 52, s.flLastHitDistance);
    // A pointer means nothing in a file, so just its presence is stored.
    PutLE32(p + 56, s.pPropPlane ? 1u : 0u);
    p[60] = s.ucAcoustics;
    p[61] = s.ucFloorSound;
    p[62] = 0;
    p[63] = 0;
    PutLEFloat(p + 64, s.flCollideDistance);
    PutLE32(p + 68, static_cast<UINT32>(s.iPassValue));
    PutLEFloat(p + 72, s.flTraction);
}

// Only decodes. Whether indices and floats are usable is checked by ReadProcessedGameData, which
// knows the counts.
void LoadSurface(const UINT8* p, GDSurface* pSurface)
{
    GDSurface& s = *pSurface;
    s.ulFlags = GetLE32(p + 0);
    s.iIndex = static_cast<INT32>(GetLE32(p + 4));
    s.iTag = static_cast<INT32>(GetLE32(p + 8));
    for (int i = 0; i < 3; ++i)
    {
        s.aiNeighbours[i] = static_cast<INT32>(GetLE32(p + 12 + 4 * i));
        s.aiVertices[i] = static_cast<INT32>(GetLE32(p + 24 + 4 * i));
    }
    s.vNormal = VectorAt(p + 36, 1.0f);
    s.flPlaneD = GetLEFloat(p + 48);
    s.flLastHitDistance = GetLEFloat(p + 52);
    // A stored prop plane has no meaning outside the run that made it.
    s.pPropPlane = nullptr;
    s.ucAcoustics = p[60];
    s.ucFloorSound = p[61];
    s.aucReserved[0] = s.aucReserved[1] = 0;
    s.flCollideDistance = GetLEFloat(p + 64);
    s.iPassValue = static_cast<INT32>(GetLE32(p + 68));
    s.flTraction = GetLEFloat(p + 72);
}

// ---- the .kgd file -----------------------------------------------------

bool GameData::ReadKGDList(FileHandle hFile, INT32 iPolyType)
{
    // Appends one list to what the object already holds, so a second call adds to the first. A
    // failure part way leaves vertices and surfaces appended without the counters being raised;
    // ReadGameData then discards the whole object.
    if (iPolyType < POLY_TYPE_PLAIN || iPolyType > POLY_TYPE_LAST)
        return Fail("ReadKGDList: Invalid poly type.\n");
    UINT8 counts[8];
    if (!ReadBytes(hFile, counts, sizeof counts))
        return Fail("Error reading counts from KGD file.");
    INT32 iV = static_cast<INT32>(GetLE32(counts));
    INT32 iF = static_cast<INT32>(GetLE32(counts + 4));
    // A list without vertices or faces is no error: false with no message lets ReadGameData carry
    // on with the next list, which starts right after these 8 bytes.
    if (iV <= 0 || iF <= 0)
        return false;
    if (iF > KGD_MAX_COUNT)
    {
        SetGameDataError("Too many GameData polygons: %d!\n", iF);
        return false;
    }
    if (iV > KGD_MAX_COUNT)
    {
        SetGameDataError("Too many GameData vertices: %d!\n", iV);
        return false;
    }
    bool fConditional = iPolyType != POLY_TYPE_PLAIN;
    UINT32 uiFaceSize =
        KGD_FACE_HEAD_SIZE + KGD_FACE_TAIL_SIZE + (fConditional ? KGD_COND_SIZE : 0);
    // Four vertices and two plain faces need 4 * 12 + 2 * 52 + 24 = 176 bytes; a conditional face
    // takes 120 instead of 52. Comparing this with the rest of the file before reserving keeps a
    // wrong count from causing a large allocation.
    UINT64 ullNeeded = static_cast<UINT64>(iV) * KGD_VERTEX_SIZE +
                       static_cast<UINT64>(iF) * uiFaceSize + KGD_BOX_SIZE;
    if (BytesLeft(hFile) < ullNeeded)
        return Fail("ReadKGDList: the list is longer than the file.");

    // Indices in the file count from the start of their own list. With 100 vertices already
    // loaded, index 3 of this list becomes 103.
    INT32 iVertexBase = iNumVertices;
    m_pVertices.reserve(static_cast<size_t>(iNumVertices) + iV);
    m_pSurfaces.reserve(static_cast<size_t>(iNumSurfaces) + iF);
    for (INT32 i = 0; i < iV; ++i)
    {
        UINT8 bytes[KGD_VERTEX_SIZE];
        if (!ReadBytes(hFile, bytes, sizeof bytes))
            return Fail("Error reading vertex from KGD file.");
        // Scaled first and tested afterwards, so that an overflow in the conversion is caught too,
        // before the position can reach the bounds.
        Vector3 v = VectorAt(bytes, GD_UNITS_PER_METRE);
        if (!Vector3IsFinite(v))
        {
            SetGameDataError("ReadKGDList: vertex %d is not a finite position.", i);
            return false;
        }
        m_pVertices.push_back(v);
        GrowBounds(v);
    }

    // One entry per conditional face: interface number, surface index and the value at byte 52.
    // They are gathered here and compiled together once the whole list is in.
    std::vector<std::array<INT32, 3>> condFaces;
    for (INT32 k = 0; k < iF; ++k)
    {
        UINT8 face[KGD_FACE_HEAD_SIZE + KGD_FACE_TAIL_SIZE + KGD_COND_SIZE] = {};
        if (!ReadBytes(hFile, face, KGD_FACE_HEAD_SIZE))
            return Fail("Error reading face from KGD file.");
        // The version is checked before the rest of the face is read, since the layout of that
        // rest depends on it.
        if (static_cast<INT32>(GetLE32(face + 24)) != KGD_FACE_VERSION)
            return Fail("Wrong version of KGD data--Get new plugin.");
        if (!ReadBytes(hFile, face + KGD_FACE_HEAD_SIZE,
                       KGD_FACE_TAIL_SIZE + (fConditional ? KGD_COND_SIZE : 0)))
            return Fail("Error reading face from KGD file.");

        if (const char* zField = NonFiniteFaceField(face))
        {
            SetGameDataError("ReadKGDList: the %s of face %d is not a finite number.", zField, k);
            return false;
        }
        GDSurface s = {};
        for (int c = 0; c < 3; ++c)
        {
            INT32 iIndex = static_cast<INT32>(GetLE32(face + 4 * c));
            // The index is tested against this list's own count before the base is added, so a
            // face cannot reach into the vertices of an earlier list.
            if (iIndex < 0 || iIndex >= iV)
            {
                SetGameDataError("ReadKGDList: face %d names vertex %d of %d.", k, iIndex, iV);
                return false;
            }
            s.aiVertices[c] = iIndex + iVertexBase;
            // -1 means no neighbour, the one value outside the surface range that
            // ReadProcessedGameData accepts here.
            s.aiNeighbours[c] = -1;
        }
        s.vNormal = VectorAt(face + 12, 1.0f);
        INT32 iKind = static_cast<INT32>(GetLE32(face + 28));
        // The axis number 0 to 2 shares the flag word with the floor flags. The kind in the file
        // decides about the floor, not the slope of the normal.
        s.ulFlags =
            (iKind == KGD_KIND_FLOOR ? (GDS_FLOOR | GDS_FILE_FLOOR) : 0) | FileAxis(s.vNormal);
        s.flTraction = GetLEFloat(face + 32);
        s.flCollideDistance = GetLEFloat(face + 36);
        s.ucFloorSound = face[40];
        s.ucAcoustics = face[41];
        s.iPassValue = static_cast<INT32>(GetLE32(face + 44));
        // The counter is not raised until the loop is over, so this sum is the position that
        // push_back gives the surface: with 50 surfaces loaded, face 2 gets 52.
        s.iIndex = iNumSurfaces + k;
        // Needs this list's vertices in place, which is why they are read first. No vertex is
        // added during the face loop, so the array does not move.
        SetupSurface(&s, m_pVertices.data());

        if (fConditional)
        {
            // The extra zero byte ends a name that fills its whole field.
            char zName[GD_NAME_SIZE + 1] = {};
            memcpy(zName, face + 56, GD_NAME_SIZE);
            // Faces with the same name share one interface number; only an unknown name makes a
            // new one.
            INT32 iID = FindInterfaceByName(zName);
            if (iID < 0)
            {
                m_ppNames.emplace_back(zName);
                iNumNames = static_cast<INT32>(m_ppNames.size());
                // Number 0 is kept for surfaces without an interface. The first name raises the
                // count from 0 to 1, takes number 1 and leaves the count at 2; the second name
                // takes 2. The count therefore includes the unused slot 0.
                if (m_iNumInterfaces == 0)
                    m_iNumInterfaces = 1;
                iID = m_iNumInterfaces++;
            }
            s.iTag = iID;
            condFaces.push_back({iID, s.iIndex, static_cast<INT32>(GetLE32(face + 52))});
        }
        m_pSurfaces.push_back(s);
    }

    UINT8 box[KGD_BOX_SIZE];
    if (!ReadBytes(hFile, box, sizeof box))
        return Fail("Error reading face from KGD file.");
    // The list ends with a box in metres, whose two corners widen the bounds just as the vertices
    // did.
    GrowBounds(VectorAt(box, GD_UNITS_PER_METRE));
    GrowBounds(VectorAt(box + 12, GD_UNITS_PER_METRE));

    // Raised only now because the vertex base and surface indices above rely on the old values,
    // and before the compile step so that the surfaces named in condFaces are already counted.
    iNumVertices += iV;
    iNumSurfaces += iF;
    if (fConditional && !CompileGDInterfaces(condFaces))
        return false;
    return true;
}

std::unique_ptr<GameData> ReadGameData(const char* zPath, bool fNoFrameTimer)
{
    FileHandle hFile = FileOpen(zPath, FILE_ACCESS_READ | FILE_OPEN_EXISTING, false);
    if (hFile == 0)
    {
        SetGameDataError("ReadGameData: Couldn't open %s.", zPath);
        return nullptr;
    }
    auto pGameData = std::make_unique<GameData>(0, fNoFrameTimer);
    // A message left by an earlier load would otherwise look like a failure of this one.
    // ReadKGDList returns false for an empty list as well as for an error, so the text is what
    // tells them apart.
    s_zError[0] = 0;
    bool fAdded = pGameData->ReadKGDList(hFile, 0);
    // The call stands before fAdded on purpose: the other way round, a successful first list would
    // short-circuit the expression and the second would not be read.
    if (s_zError[0] == 0)
        fAdded = pGameData->ReadKGDList(hFile, 1) || fAdded;
    // Closed before the results are looked at, so the failure returns below need no close of their
    // own.
    FileClose(hFile);
    if (s_zError[0] != 0)
        return nullptr;
    // Both lists were empty. One filled list is enough for the load to succeed.
    if (!fAdded)
    {
        SetGameDataError("ReadGameData: No polygons or vertices in GameData!\n");
        return nullptr;
    }
    return pGameData;
}

// ---- the processed section ----------------------------------------------

namespace
{
struct ProcessedHeader
{
    INT32 iVersion;
    Vector3 vMin, vMax;
    INT32 iNumVertices, iNumSurfaces, iNumFloorSurfaces, iNumOtherSurfaces, iNumMergedTrigSurfaces,
        iNumInterfaces, iNumStates, iNumTriggers, iNumCondPolys, iNumEnvirons;
};

// The counts follow the version and the two bounds vectors: 4 + 2 * 12 = 28. Ten of them end at
// byte 68.
constexpr size_t HEADER_COUNTS_AT = 28;
constexpr size_t HEADER_COUNT_FIELDS = 10;

void StoreHeader(const ProcessedHeader& h, UINT8* p)
{
    // Clears the whole header, so bytes that no field covers are written as zero and not as
    // leftovers of the buffer.
    memset(p, 0, GD_HEADER_SIZE);
    PutLE32(p, static_cast<UINT32>(h.iVersion));
    PutVector(p + 4, h.vMin);
    PutVector(p + 16, h.vMax);
    // Position in this array decides the place in the file; LoadHeader has to list the same fields
    // in the same order.
    const INT32 aiCounts[HEADER_COUNT_FIELDS] = {
        h.iNumVertices,           h.iNumSurfaces,   h.iNumFloorSurfaces, h.iNumOtherSurfaces,
        h.iNumMergedTrigSurfaces, h.iNumInterfaces, h.iNumStates,        h.iNumTriggers,
        h.iNumCondPolys,          h.iNumEnvirons};
    for (size_t i = 0; i < HEADER_COUNT_FIELDS; ++i)
        PutLE32(p + HEADER_COUNTS_AT + 4 * i, static_cast<UINT32>(aiCounts[i]));
}

void LoadHeader(const UINT8* p, ProcessedHeader* pHeader)
{
    ProcessedHeader& h = *pHeader;
    h.iVersion = static_cast<INT32>(GetLE32(p));
    h.vMin = VectorAt(p + 4, 1.0f);
    h.vMax = VectorAt(p + 16, 1.0f);
    INT32* const apiCounts[HEADER_COUNT_FIELDS] = {
        &h.iNumVertices,           &h.iNumSurfaces,   &h.iNumFloorSurfaces, &h.iNumOtherSurfaces,
        &h.iNumMergedTrigSurfaces, &h.iNumInterfaces, &h.iNumStates,        &h.iNumTriggers,
        &h.iNumCondPolys,          &h.iNumEnvirons};
    for (size_t i = 0; i < HEADER_COUNT_FIELDS; ++i)
        *apiCounts[i] = static_cast<INT32>(GetLE32(p + HEADER_COUNTS_AT + 4 * i));
}

// Reads `count` records of `size` bytes into a buffer, after checking that
// the file holds them (so that no count field makes a huge allocation).
bool ReadRecords(FileHandle hFile, INT32 iCount, size_t size, std::vector<UINT8>* pBytes)
{
    // The count must not be negative, which the caller checks for the whole header beforehand. The
    // product is formed in 64 bits, so a large count cannot wrap round to a small size and pass
    // the test below.
    UINT64 ullBytes = static_cast<UINT64>(iCount) * size;
    if (BytesLeft(hFile) < ullBytes)
        return false;
    pBytes->resize(static_cast<size_t>(ullBytes));
    // A count of zero succeeds with an emptied buffer and without touching the file, matching the
    // writer, which writes nothing for an empty section.
    return ullBytes == 0 || ReadBytes(hFile, pBytes->data(), static_cast<UINT32>(ullBytes));
}

bool InRange(INT32 iValue, INT32 iCount)
{
    return iValue >= 0 && iValue < iCount;
}
} // namespace

// Reads the sections in the order WriteGameData writes them: header, vertices, surfaces,
// interfaces, states, entries, environments. Links between sections are checked as soon as both
// sides are loaded. The object is filled along the way, so after a false return it is only partly
// loaded and must not be used.
bool GameData::ReadProcessedGameData(FileHandle hStream)
{
    UINT8 head[GD_HEADER_SIZE];
    if (!ReadBytes(hStream, head, sizeof head))
        return Fail("ReadProcessedGameData: Couldn't read GameData info.");
    ProcessedHeader h;
    LoadHeader(head, &h);
    if (h.iVersion != GAMEDATA_VERSION)
    {
        SetGameDataError(
            "ReadProcessedGameData: File version %d does not match program version %d.", h.iVersion,
            GAMEDATA_VERSION);
        return false;
    }
    const INT32 aiCounts[] = {h.iNumVertices,      h.iNumSurfaces,           h.iNumFloorSurfaces,
                              h.iNumOtherSurfaces, h.iNumMergedTrigSurfaces, h.iNumInterfaces,
                              h.iNumStates,        h.iNumTriggers,           h.iNumCondPolys,
                              h.iNumEnvirons};
    // Must come before the counts are cast to unsigned sizes, where -1 would turn into a huge
    // number.
    for (INT32 iCount : aiCounts)
        if (iCount < 0)
            return Fail("ReadProcessedGameData: a count of the GameData header is negative.");
    if (h.iNumFloorSurfaces > h.iNumSurfaces)
        return Fail("ReadProcessedGameData: more floor surfaces than surfaces.");
    // Trigger planes come from the pending surfaces, two each at least.
    if (h.iNumTriggers > MAX_TRIG_SURFACES)
    {
        SetGameDataError("ReadProcessedGameData: %d triggers, more than %d.", h.iNumTriggers,
                         MAX_TRIG_SURFACES);
        return false;
    }

    // The bounds size the level's grids.
    if (!Vector3IsFinite(h.vMin) || !Vector3IsFinite(h.vMax))
        return Fail("ReadProcessedGameData: the bounds are not finite positions.");
    // The members are set only after the header checks, so a rejected header leaves the object as
    // it was.
    vMin = h.vMin;
    vMax = h.vMax;
    iNumFloorSurfaces = h.iNumFloorSurfaces;
    iNumOtherSurfaces = h.iNumOtherSurfaces;
    iNumMergedTrigSurfaces = h.iNumMergedTrigSurfaces;
    m_iNumTriggers = h.iNumTriggers;
    CreateTriggerBits();

    std::vector<UINT8> bytes;
    if (!ReadRecords(hStream, h.iNumVertices, KGD_VERTEX_SIZE, &bytes))
        return Fail("ReadProcessedGameData: Couldn't read vertices.\n");
    m_pVertices.resize(static_cast<size_t>(h.iNumVertices));
    for (INT32 i = 0; i < h.iNumVertices; ++i)
    {
        // Processed positions are already in world units, so they are not scaled again.
        m_pVertices[i] = VectorAt(&bytes[12 * static_cast<size_t>(i)], 1.0f);
        if (!Vector3IsFinite(m_pVertices[i]))
        {
            SetGameDataError("ReadProcessedGameData: vertex %d is not a finite position.", i);
            return false;
        }
    }
    // Set before the surfaces are read, because their vertex indices are tested against it.
    iNumVertices = h.iNumVertices;

    if (!ReadRecords(hStream, h.iNumSurfaces, GD_SURFACE_SIZE, &bytes))
        return Fail("ReadProcessedGameData: Couldn't read Surface info.");
    m_pSurfaces.resize(static_cast<size_t>(h.iNumSurfaces));
    for (INT32 i = 0; i < h.iNumSurfaces; ++i)
    {
        GDSurface& s = m_pSurfaces[i];
        LoadSurface(&bytes[GD_SURFACE_SIZE * static_cast<size_t>(i)], &s);
        if (const char* zField = NonFiniteSurfaceField(s))
        {
            SetGameDataError("ReadProcessedGameData: the %s of surface %d is not a finite number.",
                             zField, i);
            return false;
        }
        for (int c = 0; c < 3; ++c)
        {
            if (!InRange(s.aiVertices[c], iNumVertices))
            {
                SetGameDataError("ReadProcessedGameData: surface %d names vertex %d of %d.", i,
                                 s.aiVertices[c], iNumVertices);
                return false;
            }
            // Tested against the header's count: a neighbour may be a surface further on in the
            // file, and iNumSurfaces is not set until the loop has ended.
            if (s.aiNeighbours[c] != -1 && !InRange(s.aiNeighbours[c], h.iNumSurfaces))
            {
                SetGameDataError("ReadProcessedGameData: surface %d names neighbour %d of %d.", i,
                                 s.aiNeighbours[c], h.iNumSurfaces);
                return false;
            }
        }
    }
    iNumSurfaces = h.iNumSurfaces;

    if (h.iNumInterfaces > 0)
    {
        if (!ReadRecords(hStream, h.iNumInterfaces, GD_INTERFACE_SIZE, &bytes))
            return Fail("ReadProcessedGameData: Couldn't read switch interface info.");
        m_pInterfaces.resize(static_cast<size_t>(h.iNumInterfaces));
        for (INT32 i = 0; i < h.iNumInterfaces; ++i)
        {
            const UINT8* p = &bytes[GD_INTERFACE_SIZE * static_cast<size_t>(i)];
            // The three words are number, state count and first state, in the order of the
            // structure's fields that WriteGameData stores.
            m_pInterfaces[i] = {static_cast<INT32>(GetLE32(p)), static_cast<INT32>(GetLE32(p + 4)),
                                static_cast<INT32>(GetLE32(p + 8))};
        }
    }
    m_iNumInterfaces = h.iNumInterfaces;
    if (h.iNumStates > 0)
    {
        if (!ReadRecords(hStream, h.iNumStates, GD_STATE_SIZE, &bytes))
            return Fail("ReadProcessedGameData: Couldn't read switch state info.");
        m_pStates.resize(static_cast<size_t>(h.iNumStates));
        for (INT32 i = 0; i < h.iNumStates; ++i)
        {
            const UINT8* p = &bytes[GD_STATE_SIZE * static_cast<size_t>(i)];
            m_pStates[i] = {static_cast<INT32>(GetLE32(p)), static_cast<INT32>(GetLE32(p + 4)),
                            static_cast<INT32>(GetLE32(p + 8))};
        }
    }
    m_iNumStates = h.iNumStates;
    if (h.iNumCondPolys > 0)
    {
        if (!ReadRecords(hStream, h.iNumCondPolys, 4, &bytes))
            return Fail("ReadProcessedGameData: Couldn't read conditional poly list.");
        m_piCondPolys.resize(static_cast<size_t>(h.iNumCondPolys));
        for (INT32 i = 0; i < h.iNumCondPolys; ++i)
            m_piCondPolys[i] = static_cast<INT32>(GetLE32(&bytes[4 * static_cast<size_t>(i)]));
    }
    m_iNumCondPolys = h.iNumCondPolys;

    // Every interface's states, and every state's run of entries, must lie
    // inside their arrays, and the entries must name surfaces (or -1, a
    // polygon that the compile dropped).
    for (INT32 i = 1; i < m_iNumInterfaces; ++i)
    {
        // Slot 0 is skipped, since interface numbers are given out from 1.
        const GDInterface& gi = m_pInterfaces[i];
        // With 5 states, a first state of 3 and a count of 2 just fits, as 3 + 2 is not above 5; a
        // count of 3 fails. The sum is made in 64 bits because two large 32-bit values could
        // overflow and seem to fit.
        if (gi.iStateCount < 0 || gi.iFirstState < 0 ||
            static_cast<INT64>(gi.iFirstState) + gi.iStateCount > m_iNumStates)
        {
            SetGameDataError("ReadProcessedGameData: interface %d names states past %d.", i,
                             m_iNumStates);
            return false;
        }
    }
    for (INT32 i = 0; i < m_iNumStates; ++i)
    {
        const GDState& st = m_pStates[i];
        // Has to pass before the loop below, which uses the run to index m_piCondPolys.
        if (st.iPolyCount < 0 || st.iFirstEntry < 0 ||
            static_cast<INT64>(st.iFirstEntry) + st.iPolyCount > m_iNumCondPolys)
        {
            SetGameDataError("ReadProcessedGameData: state %d names entries past %d.", i,
                             m_iNumCondPolys);
            return false;
        }
        for (INT32 e = 0; e < st.iPolyCount; ++e)
        {
            INT32 iSurface = m_piCondPolys[st.iFirstEntry + e];
            if (iSurface != -1 && !InRange(iSurface, iNumSurfaces))
            {
                SetGameDataError("ReadProcessedGameData: state %d names surface %d of %d.", i,
                                 iSurface, iNumSurfaces);
                return false;
            }
        }
    }

    if (!ReadRecords(hStream, h.iNumEnvirons, GD_ENVIRON_SIZE, &bytes))
        return Fail("ReadProcessedGameData: Couldn't read GD_Environ.");
    m_ppEnvirons.clear();
    for (INT32 i = 0; i < h.iNumEnvirons; ++i)
    {
        // Each environment has its own allocation, so a pointer to one, such as gpEnviron, is not
        // disturbed when the table grows.
        auto pEnviron = std::make_unique<GD_Environ>();
        LoadEnviron(&bytes[GD_ENVIRON_SIZE * static_cast<size_t>(i)], pEnviron.get());
        if (const char* zField = NonFiniteEnvironField(*pEnviron))
        {
            SetGameDataError(
                "ReadProcessedGameData: the %s of environment %d is not a finite number.", zField,
                i);
            return false;
        }
        m_ppEnvirons.push_back(std::move(pEnviron));
    }
    m_iNumEnvirons = h.iNumEnvirons;

    // The tag of a surface names its environment, trigger or interface.
    for (INT32 i = 0; i < iNumSurfaces; ++i)
    {
        const GDSurface& s = m_pSurfaces[i];
        // The flags decide which table the tag points into, with the environment flag taking
        // precedence over the trigger flag. This waits until the environments are loaded because
        // it needs their count. The lower limit of 1 lets plain surfaces keep tag 0 in a level
        // without interfaces.
        INT32 iLimit = (s.ulFlags & GDS_ENVIRON)   ? m_iNumEnvirons
                       : (s.ulFlags & GDS_TRIGGER) ? m_iNumTriggers
                                                   : std::max(m_iNumInterfaces, 1);
        if (!InRange(s.iTag, iLimit))
        {
            SetGameDataError("ReadProcessedGameData: surface %d names tag %d of %d.", i, s.iTag,
                             iLimit);
            return false;
        }
    }

    // Environment 0 is the yardstick for the whole table: if it is within 1 % of the settings,
    // nothing is rescaled.
    if (m_iNumEnvirons > 0 && AdjustEnvironToSettings(m_ppEnvirons[0].get(), nullptr))
    {
        // The others come first, while environment 0 still has its stored values. With a stored
        // gravity of 187.5 and a setting of 93.75 each is scaled by 0.5; had environment 0 been
        // changed first, the ratio would be 1 and the others would keep their old gravity.
        for (INT32 i = 1; i < m_iNumEnvirons; ++i)
            AdjustEnvironToSettings(m_ppEnvirons[i].get(), m_ppEnvirons[0].get());
        AdjustEnvironToSettings(m_ppEnvirons[0].get(), m_ppEnvirons[0].get());
    }
    return true;
}

bool GameData::WriteGameData(FileHandle hStream) const
{
    if (hStream == 0)
        return Fail("WriteGameData: File not open.\n");
    // Filled by position, so the order must follow the members of ProcessedHeader. The counts come
    // from the counters, not from the array sizes, and the arrays must hold at least that many
    // elements for the loops below.
    ProcessedHeader h = {GAMEDATA_VERSION,
                         vMin,
                         vMax,
                         iNumVertices,
                         iNumSurfaces,
                         iNumFloorSurfaces,
                         iNumOtherSurfaces,
                         iNumMergedTrigSurfaces,
                         m_iNumInterfaces,
                         m_iNumStates,
                         m_iNumTriggers,
                         m_iNumCondPolys,
                         m_iNumEnvirons};
    std::vector<UINT8> bytes(GD_HEADER_SIZE);
    StoreHeader(h, bytes.data());
    if (!FileWrite(hStream, bytes.data(), GD_HEADER_SIZE, nullptr))
        return Fail("WriteGameData: Couldn't write GameData info.\n");

    // Writes whatever the shared buffer holds at the time of the call, so each section is built in
    // it first. An empty section counts as written.
    auto writeAll = [&](const char* zError)
    {
        if (bytes.empty() ||
            FileWrite(hStream, bytes.data(), static_cast<UINT32>(bytes.size()), nullptr))
            return true;
        return Fail(zError);
    };

    // assign sets both size and contents anew, so nothing of the section before remains.
    bytes.assign(12 * static_cast<size_t>(iNumVertices), 0);
    for (INT32 i = 0; i < iNumVertices; ++i)
        PutVector(&bytes[12 * static_cast<size_t>(i)], m_pVertices[i]);
    if (!writeAll("WriteGameData: Couldn't write vertex info.\n"))
        return false;

    bytes.assign(GD_SURFACE_SIZE * static_cast<size_t>(iNumSurfaces), 0);
    for (INT32 i = 0; i < iNumSurfaces; ++i)
        StoreSurface(m_pSurfaces[i], &bytes[GD_SURFACE_SIZE * static_cast<size_t>(i)]);
    if (!writeAll("WriteGameData: Couldn't write Surface info.\n"))
        return false;

    // A negative count would become a huge size in the cast; limited to 0 it gives an empty
    // section, and the loop does not run.
    bytes.assign(GD_INTERFACE_SIZE * static_cast<size_t>(std::max(m_iNumInterfaces, 0)), 0);
    for (INT32 i = 0; i < m_iNumInterfaces; ++i)
    {
        UINT8* p = &bytes[GD_INTERFACE_SIZE * static_cast<size_t>(i)];
        PutLE32(p, static_cast<UINT32>(m_pInterfaces[i].iID));
        PutLE32(p + 4, static_cast<UINT32>(m_pInterfaces[i].iStateCount));
        PutLE32(p + 8, static_cast<UINT32>(m_pInterfaces[i].iFirstState));
    }
    if (!writeAll("WriteGameData: Couldn't write switch interface info.\n"))
        return false;

    bytes.assign(GD_STATE_SIZE * static_cast<size_t>(std::max(m_iNumStates, 0)), 0);
    for (INT32 i = 0; i < m_iNumStates; ++i)
    {
        UINT8* p = &bytes[GD_STATE_SIZE * static_cast<size_t>(i)];
        // Value, number of entries and first entry, the order in which ReadProcessedGameData takes
        // them back.
        PutLE32(p, static_cast<UINT32>(m_pStates[i].iValue));
        PutLE32(p + 4, static_cast<UINT32>(m_pStates[i].iPolyCount));
        PutLE32(p + 8, static_cast<UINT32>(m_pStates[i].iFirstEntry));
    }
    if (!writeAll("WriteGameData: Couldn't write switch state info.\n"))
        return false;

    bytes.assign(4 * static_cast<size_t>(std::max(m_iNumCondPolys, 0)), 0);
    // An entry of -1 survives the round trip: it is stored as 0xFFFFFFFF and read back as -1.
    for (INT32 i = 0; i < m_iNumCondPolys; ++i)
        PutLE32(&bytes[4 * static_cast<size_t>(i)], static_cast<UINT32>(m_piCondPolys[i]));
    if (!writeAll("WriteGameData: Couldn't write conditional poly list.\n"))
        return false;

    bytes.assign(GD_ENVIRON_SIZE * static_cast<size_t>(std::max(m_iNumEnvirons, 0)), 0);
    // Stores the environments as they are now, including any rescaling done on loading; the next
    // load compares them with the settings in force then.
    for (INT32 i = 0; i < m_iNumEnvirons; ++i)
        StoreEnviron(*m_ppEnvirons[i], &bytes[GD_ENVIRON_SIZE * static_cast<size_t>(i)]);
    return writeAll("WriteGameData: Couldn't write GD_Environ.\n");
}
