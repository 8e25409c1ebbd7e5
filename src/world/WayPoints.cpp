// The waypoint graph of a level: its file, its compaction and the octree
// index of its waypoints.

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

#include "game/FileReplace.h"
#include "game/UtilityFunctions.h"
#include "platform/FileManager.h"
#include "platform/LittleEndian.h"
#include "services/MainScreenServices.h"
#include "services/ServiceRegistry.h"
#include "world/Octree.h"
#include "world/Path.h"
#include "world/Pathing.h"

namespace
{
constexpr UINT32 CAPACITY_STEP = 100;
constexpr INT32 MIN_OPEN_LIST = 2000;
constexpr UINT32 PATH_MAX_CHARS = 1024;

// The count rounded up to the next multiple of 100, one more hundred when
// it already is one.
UINT32 CapacityFor(UINT32 ulCount)
{
    // The result is greater than the count, which the growing arrays rely on: with 100 records in
    // 100 slots it gives 200, so index 100 exists.
    return (ulCount / CAPACITY_STEP + 1) * CAPACITY_STEP;
}

std::string FileNameOf(const std::string& base)
{
    return base + ".WPT";
}

bool ReadWholeFile(const char* zPath, std::vector<UINT8>& bytes)
{
    const FileHandle hFile = FileOpen(zPath, FILE_ACCESS_READ, false);
    if (hFile == 0)
        return false;
    bytes.resize(FileGetSize(hFile));
    UINT32 ulRead = 0;
    // An empty file counts as read, which lets LoadWayPointBytes tell a set without waypoints from
    // a failure. A short read fails.
    const bool fOk =
        bytes.empty() ||
        (FileRead(hFile, bytes.data(), UINT32(bytes.size()), &ulRead) && ulRead == bytes.size());
    FileClose(hFile);
    return fOk;
}

void PutU16(std::vector<UINT8>& out, UINT16 v)
{
    UINT8 b[2];
    PutLE16(b, v);
    out.insert(out.end(), b, b + 2);
}

void PutU32(std::vector<UINT8>& out, UINT32 v)
{
    UINT8 b[4];
    PutLE32(b, v);
    out.insert(out.end(), b, b + 4);
}

void PutF32(std::vector<UINT8>& out, float f)
{
    UINT32 bits;
    // Copying the bits keeps the exact value, so a float read and written again gives the same
    // bytes and WriteWayPoints can see that a file is unchanged.
    std::memcpy(&bits, &f, sizeof bits);
    PutU32(out, bits);
}

float GetF32(const UINT8* p)
{
    const UINT32 bits = GetLE32(p);
    float f;
    std::memcpy(&f, &bits, sizeof f);
    return f;
}

bool DeveloperMode()
{
    return GetMainScreenServices().MGSDeveloperMode();
}
} // namespace

// Decides whether a search with this mask may follow the link. All three searches over the graph
// ask it, so a rule changed here changes routes, retreats and patrols alike.
bool LinkAdmits(const WayPtLink& link, UINT32 ulMask, const WayPoint& target)
{
    if (target.usFlags & WP_CLOSED)
        return false;
    // A blocked link passes only if both the link and the mask have LINK_THROUGH_DOOR. Mask 0
    // therefore never passes a blocked link, though it admits all others below.
    if ((link.ulFlags & LINK_BLOCKED) && !(link.ulFlags & ulMask & LINK_THROUGH_DOOR))
        return false;
    if (ulMask == 0)
        return true;
    // A link with every bit of a field set suits any mask, even one with no bit there. Otherwise
    // one common bit is enough: in a field of three bits, link 010 passes mask 110 but not mask
    // 100.
    const auto shares = [&](UINT32 field)
    { return (link.ulFlags & field) == field || (link.ulFlags & ulMask & field) != 0; };
    return shares(LINK_GROUPS) && shares(LINK_MOVEMENT_KINDS) && shares(LINK_SIZES);
}

// Sizes all that is indexed by waypoint number to the same capacity and discards what the arrays
// held. The open list gets at least 2000 entries, so a capacity of 300 still makes a heap of 2000,
// and it is never smaller than the number of waypoints, as SearchWayPts expects.
void Pathing::SizeWayPtArrays(UINT32 ulWayPtCapacity, UINT32 ulLinkCapacity)
{
    m_pWayPoints.assign(ulWayPtCapacity, WayPoint{});
    m_pWayPtLinks.assign(ulLinkCapacity, WayPtLink{});
    m_ReachedSet.Resize(ulWayPtCapacity);
    m_ClosedSet.Resize(ulWayPtCapacity);
    m_GatheredSet.Resize(ulWayPtCapacity);
    m_pusRouteBuffer.assign(ulWayPtCapacity, 0);
    m_pOpenList.pHeap =
        std::make_unique<dvHeap>(std::max<INT32>(INT32(ulWayPtCapacity), MIN_OPEN_LIST));
}

void Pathing::RegisterWayPoint(UINT16 usWayPt) const
{
    if (gpOctree == nullptr || !gpOctree->pObjectMap)
        return;
    OctCell cell;
    if (gpOctree->CellOfPoint(m_pWayPoints[usWayPt].vPosition, &cell) == nullptr)
        return;
    // The index uses the waypoint number plus one as its id; UnregisterWayPoint must form it the
    // same way.
    gpOctree->pObjectMap->AddPair(OCT_OBJECT_WAYPOINT, UINT32(usWayPt) + 1,
                                  MakeCellKey(cell.x, cell.y, cell.z));
}

void Pathing::UnregisterWayPoint(UINT16 usWayPt) const
{
    if (gpOctree != nullptr && gpOctree->pObjectMap)
        gpOctree->pObjectMap->RemoveAll(OCT_OBJECT_WAYPOINT, UINT32(usWayPt) + 1);
}

bool Pathing::ReadWayPoints()
{
    // The path nodes have to be there first, since loading an older file looks up node values in
    // RecomputeConditionals.
    if (m_ulNumPathNodes == 0)
        return false;
    const std::string name = FileNameOf(m_pszLevelBase);
    std::vector<UINT8> bytes;
    if (!FileExists(name.c_str()) || !ReadWholeFile(name.c_str(), bytes))
        return false;
    const char* zError = nullptr;
    // False with no error text means an empty file, which is a valid set without waypoints and is
    // not logged.
    const bool fLoaded = LoadWayPointBytes(bytes.data(), bytes.size(), &zError);
    // A file that holds waypoints the set could not take is never emptied
    // by a later write.
    m_fWayPtLoadFailed = !fLoaded && zError != nullptr ? 1 : 0;
    if (fLoaded)
        return true;
    if (zError != nullptr)
        LogError(nullptr, "ReadWayPoints: %s not loaded: %s", name.c_str(), zError);
    return false;
}

// Parses into local arrays and installs them only after every check has passed. The old set is
// given up at the start, however, so a failed load leaves no waypoints rather than the earlier
// ones.
bool Pathing::LoadWayPointBytes(const UINT8* pBytes, size_t size, const char** pzError)
{
    *pzError = nullptr;
    m_fWayPtsLoaded = 0;
    // A set read before leaves the index and the level.
    for (UINT32 i = 1; i < m_ulNumWayPoints && i < m_pWayPoints.size(); ++i)
        UnregisterWayPoint(UINT16(i));
    // Cleared after the loop above, which needs the old count to find the waypoints to unregister.
    m_ulNumWayPoints = m_ulNumWayPtLinks = 0;
    if (size == 0)
        return false; // the file of a set without waypoints
    if (size < WPT_HEADER_SIZE)
    {
        *pzError = "the header is cut short";
        return false;
    }
    const UINT32 ulVersion = GetLE32(pBytes);
    const UINT32 N = GetLE32(pBytes + 8), L = GetLE32(pBytes + 12);
    if (ulVersion == 0)
    {
        *pzError = "bad version";
        return false;
    }
    // Both counts include the reserved record 0. Links may number one more than waypoints, which
    // matches the limit in AddWayPtLink.
    if (N == 0 || L == 0 || N > WPT_MAX_RECORDS || L > WPT_MAX_RECORDS + 1)
    {
        *pzError = "bad waypoint or link count";
        return false;
    }
    const UINT32 ulLinkSize = ulVersion == 1 ? WPT_V1_LINK_RECORD_SIZE : WPT_LINK_RECORD_SIZE;
    // Summed in 64 bits so that large counts cannot wrap round to a small size. A file longer than
    // its counts is accepted.
    if (UINT64(WPT_HEADER_SIZE) + UINT64(N) * WPT_WAYPOINT_RECORD_SIZE + UINT64(L) * ulLinkSize >
        size)
    {
        *pzError = "the file is shorter than its counts";
        return false;
    }

    std::vector<WayPoint> wayPts(CapacityFor(N), WayPoint{});
    std::vector<WayPtLink> links(CapacityFor(L), WayPtLink{});
    const UINT8* p = pBytes + WPT_HEADER_SIZE;
    for (UINT32 i = 0; i < N; ++i, p += WPT_WAYPOINT_RECORD_SIZE)
    {
        if (i == 0)
            continue; // record 0 is reserved
        WayPoint& w = wayPts[i];
        w.usFlags = GetLE16(p);
        w.usFirstLink = GetLE16(p + 2);
        w.vPosition = Vector3(GetF32(p + 4), GetF32(p + 8), GetF32(p + 12));
        w.usNumber = UINT16(i);
        // Radius class 0 in a file means none was given and becomes the default class, as in
        // AddWayPoint.
        if ((w.usFlags & WP_RADIUS_MASK) == 0)
            w.usFlags = UINT16(w.usFlags | (WP_DEFAULT_RADIUS_CLASS << WP_RADIUS_SHIFT));
        if (w.usFirstLink >= L || !Vector3IsFinite(w.vPosition))
        {
            *pzError = w.usFirstLink >= L ? "first link out of range" : "bad waypoint position";
            return false;
        }
    }
    for (UINT32 j = 0; j < L; ++j, p += ulLinkSize)
    {
        WayPtLink& k = links[j];
        k.ulFlags = GetLE32(p);
        // Version 1 records have no usFrom, so the fields after the flags sit two bytes earlier;
        // the owner is filled in from the lists below.
        if (ulVersion == 1)
        {
            k.usTo = GetLE16(p + 4);
            k.flCost = GetF32(p + 6);
            k.usNext = GetLE16(p + 10);
        }
        else
        {
            k.usFrom = GetLE16(p + 4);
            k.usTo = GetLE16(p + 6);
            k.flCost = GetF32(p + 8);
            k.usNext = GetLE16(p + 12);
        }
        if (j == 0)
        {
            k = WayPtLink{}; // record 0 is reserved
            continue;
        }
        // These bounds must hold before the lists are walked below, because usNext is then used as
        // an index without another test.
        if (k.usTo >= N || k.usFrom >= N || k.usNext >= L)
        {
            *pzError = "link index out of range";
            return false;
        }
        if (!std::isfinite(k.flCost) || k.flCost < 0)
        {
            *pzError = "bad link cost";
            return false;
        }
    }
    // Every link list must end, and no link may sit in two lists: the
    // searches walk them without a bound.
    std::vector<UINT8> seen(L, 0);
    // With a list 5, 6, 5 the second visit to 5 finds it marked and the file is refused. Up to
    // version 2 the waypoint whose list holds a link becomes its usFrom, whatever the record said.
    for (UINT32 i = 1; i < N; ++i)
        for (UINT16 j = wayPts[i].usFirstLink; j != 0; j = links[j].usNext)
        {
            if (seen[j])
            {
                *pzError = "a link list loops or is shared";
                return false;
            }
            seen[j] = 1;
            if (ulVersion <= 2)
                links[j].usFrom = UINT16(i);
        }

    m_ulWayPtReserved = GetLE32(pBytes + 4);
    // Comes before the swaps, because it fills the member arrays with blank records. Registering
    // comes after them, because it reads positions from the member array.
    SizeWayPtArrays(UINT32(wayPts.size()), UINT32(links.size()));
    m_pWayPoints.swap(wayPts);
    m_pWayPtLinks.swap(links);
    m_ulNumWayPoints = N;
    m_ulNumWayPtLinks = L;
    for (UINT16 i = 1; i < N; ++i)
        RegisterWayPoint(i);
    if (ulVersion <= 2)
        RecomputeConditionals();
    m_fWayPtsLoaded = 1;
    return true;
}

// Works out for older files which waypoints and links can change with the doors. It only sets
// flags and never clears one. Waypoints go first, since a link is conditional when either of its
// ends is.
void Pathing::RecomputeConditionals()
{
    for (UINT32 i = 1; i < m_ulNumWayPoints; ++i)
        if (GetNodeValueAt(m_pWayPoints[i].vPosition) & PN_TOUCHES_CONDITIONAL)
            m_pWayPoints[i].usFlags |= WP_CONDITIONAL;
    for (UINT32 i = 1; i < m_ulNumWayPoints; ++i)
        for (UINT16 j = m_pWayPoints[i].usFirstLink; j != 0; j = m_pWayPtLinks[j].usNext)
        {
            WayPtLink& link = m_pWayPtLinks[j];
            const WayPoint& from = m_pWayPoints[i];
            const WayPoint& to = m_pWayPoints[link.usTo];
            Vector3 end = to.vPosition;
            // Called for m_fCrossedBlocked, which is read below; whether the walk succeeds does
            // not matter here.
            CanWalk(from.vPosition, end, false, false);
            if ((from.usFlags & WP_CONDITIONAL) || (to.usFlags & WP_CONDITIONAL) ||
                m_fCrossedBlocked)
                link.ulFlags |= LINK_CONDITIONAL;
        }
}

// Drops unused waypoints and those without an outgoing link, then closes the gaps in both arrays.
// Numbers held elsewhere are out of date afterwards. The order of the waypoints, and of the links
// within each list, stays the same.
void Pathing::CompactWayPoints()
{
    const UINT32 N = m_ulNumWayPoints, L = m_ulNumWayPtLinks;
    if (N == 0)
        return;
    std::vector<UINT16> newWayPt(N, 0);
    std::vector<UINT8> incoming(N, 0);
    for (UINT32 j = 1; j < L; ++j)
        if (m_pWayPtLinks[j].usTo < N)
            incoming[m_pWayPtLinks[j].usTo] = 1;
    UINT16 usKept = 0;
    // Asked only once something is deleted.
    INT32 iLog = -1;
    for (UINT32 i = 1; i < N; ++i)
    {
        const WayPoint& w = m_pWayPoints[i];
        // No outgoing link is enough to be deleted, even if other waypoints lead here; incoming
        // only chooses the wording of the log. With 2 dropped from 1, 2, 3, waypoint 3 becomes 2.
        if (w.usNumber != 0 && w.usFirstLink != 0)
        {
            newWayPt[i] = ++usKept;
            continue;
        }
        UnregisterWayPoint(UINT16(i));
        if (w.usNumber != 0 && iLog < 0)
            iLog = DeveloperMode() ? 1 : 0;
        if (w.usNumber != 0 && iLog == 1)
            LogError(nullptr,
                     incoming[i] ? "Deleting Dead End WayPt at (%.1f, %.1f, %.1f)"
                                 : "Deleting Isolated WayPt at (%.1f, %.1f, %.1f)",
                     double(w.vPosition.x), double(w.vPosition.y), double(w.vPosition.z));
    }

    // A link stays when both its ends stay; its owner is the waypoint whose
    // list holds it.
    std::vector<UINT16> owner(L, 0);
    // A link that two lists reach belongs to the first of them.
    for (UINT32 i = 1; i < N; ++i)
        for (UINT16 j = m_pWayPoints[i].usFirstLink; j != 0 && owner[j] == 0;
             j = m_pWayPtLinks[j].usNext)
            owner[j] = UINT16(i);
    std::vector<UINT16> newLink(L, 0);
    UINT16 usKeptLinks = 0;
    for (UINT32 j = 1; j < L; ++j)
    {
        const WayPtLink& k = m_pWayPtLinks[j];
        // A link in no list has owner 0, and newWayPt[0] is 0, so it is dropped here too.
        if (k.usTo != 0 && k.usTo < N && newWayPt[k.usTo] != 0 && newWayPt[owner[j]] != 0)
            newLink[j] = ++usKeptLinks;
    }

    std::vector<WayPoint> wayPts(m_pWayPoints.size(), WayPoint{});
    std::vector<WayPtLink> links(m_pWayPtLinks.size(), WayPtLink{});
    for (UINT32 i = 1; i < N; ++i)
    {
        if (newWayPt[i] == 0)
            continue;
        WayPoint w = m_pWayPoints[i];
        w.usNumber = newWayPt[i];
        w.usFirstLink = 0;
        UINT16 usLastNew = 0;
        for (UINT16 j = m_pWayPoints[i].usFirstLink; j != 0 && owner[j] == i;
             j = m_pWayPtLinks[j].usNext)
        {
            if (newLink[j] == 0)
                continue;
            // The copy still holds old numbers: both ends are translated, and usNext is set once
            // the next kept link of this list is known.
            WayPtLink k = m_pWayPtLinks[j];
            k.usFrom = newWayPt[i];
            k.usTo = newWayPt[k.usTo];
            k.usNext = 0;
            links[newLink[j]] = k;
            if (usLastNew == 0)
                w.usFirstLink = newLink[j];
            else
                links[usLastNew].usNext = newLink[j];
            usLastNew = newLink[j];
        }
        wayPts[newWayPt[i]] = w;
    }
    // All old numbers go before any new one is added, as they overlap: if 3 becomes 2 and 4
    // becomes 3, removing the old 3 later would take out the new 3.
    for (UINT32 i = 1; i < N; ++i)
        if (newWayPt[i] != 0 && newWayPt[i] != i)
            UnregisterWayPoint(UINT16(i));
    m_pWayPoints.swap(wayPts);
    m_pWayPtLinks.swap(links);
    m_ulNumWayPoints = UINT32(usKept) + 1;
    m_ulNumWayPtLinks = UINT32(usKeptLinks) + 1;
    for (UINT32 i = 1; i < N; ++i)
        if (newWayPt[i] != 0 && newWayPt[i] != i)
            RegisterWayPoint(newWayPt[i]);
}

// Compacts the live set first, so asking for the bytes can renumber waypoints and links. No
// waypoints give no bytes, which LoadWayPointBytes reads back as an empty set.
std::vector<UINT8> Pathing::WayPointFileBytes()
{
    CompactWayPoints();
    std::vector<UINT8> out;
    if (m_ulNumWayPoints <= 1)
        return out;
    PutU32(out, WPT_WRITTEN_VERSION);
    PutU32(out, m_ulWayPtReserved);
    PutU32(out, m_ulNumWayPoints);
    PutU32(out, m_ulNumWayPtLinks);
    for (UINT32 i = 0; i < m_ulNumWayPoints; ++i)
    {
        const WayPoint& w = m_pWayPoints[i];
        PutU16(out, UINT16(w.usFlags & ~WP_CLOSED));
        PutU16(out, w.usFirstLink);
        PutF32(out, w.vPosition.x);
        PutF32(out, w.vPosition.y);
        PutF32(out, w.vPosition.z);
    }
    for (UINT32 j = 0; j < m_ulNumWayPtLinks; ++j)
    {
        WayPtLink& k = m_pWayPtLinks[j];
        // Blocking follows the doors and is not stored. The live link loses the flag too, until
        // CheckConditionalLinkStatus sets it again, while WP_CLOSED above is left out of the bytes
        // only.
        k.ulFlags &= ~LINK_BLOCKED;
        PutU32(out, k.ulFlags);
        PutU16(out, k.usFrom);
        PutU16(out, k.usTo);
        PutF32(out, k.flCost);
        PutU16(out, k.usNext);
    }
    return out;
}

// True means that a file with waypoints is in place, whether just written or already the same. An
// empty set gives false even when the file was emptied as intended.
bool Pathing::WriteWayPoints(bool fForce)
{
    if (!m_fWayPtsLoaded && !fForce)
        return false;
    if (m_ulNumWayPoints > WPT_MAX_RECORDS)
        return false;
    const std::vector<UINT8> bytes = WayPointFileBytes();
    const std::string name = FileNameOf(m_pszLevelBase);
    std::vector<UINT8> old;
    const bool fExists = FileExistsOnDisk(name.c_str()) && ReadWholeFile(name.c_str(), old);
    // Unchanged, or nothing to write where nothing was or where a file
    // failed to load: leave the file be.
    if ((fExists && old == bytes) || (bytes.empty() && (!fExists || m_fWayPtLoadFailed)))
        return !bytes.empty();
    char zTemporary[PATH_MAX_CHARS];
    TemporaryPathFor(name.c_str(), zTemporary, sizeof zTemporary);
    // The old file is replaced only after the new bytes are complete, so a write that fails part
    // way leaves it whole.
    const FileHandle hFile = FileOpen(zTemporary, FILE_ACCESS_WRITE | FILE_CREATE_ALWAYS, false);
    if (hFile == 0)
        return false;
    UINT32 ulWritten = 0;
    const bool fWritten =
        bytes.empty() || (FileWrite(hFile, bytes.data(), UINT32(bytes.size()), &ulWritten) &&
                          ulWritten == bytes.size());
    FileClose(hFile);
    if (!fWritten)
    {
        FileDelete(zTemporary);
        return false;
    }
    return ReplaceFileWithTemporary(zTemporary, name.c_str()) && !bytes.empty();
}

// The first call sets up the arrays with the reserved record 0, so the first waypoint gets number
// 1. A result of 0 means the set is full.
UINT16 Pathing::AddWayPoint(const Vector3& position, UINT16 usFlags)
{
    if (m_ulNumWayPoints == 0)
    {
        SizeWayPtArrays(CAPACITY_STEP, CAPACITY_STEP);
        m_ulNumWayPoints = m_ulNumWayPtLinks = 1;
    }
    if (m_ulNumWayPoints >= WPT_MAX_RECORDS)
        return 0;
    if (m_ulNumWayPoints >= m_pWayPoints.size())
    {
        // The sets, the route buffer and the heap must grow with the waypoints, because the
        // searches index them by waypoint number. The new heap starts empty, so this must not
        // happen during a search.
        const UINT32 ulCapacity = CapacityFor(m_ulNumWayPoints);
        m_pWayPoints.resize(ulCapacity, WayPoint{});
        m_ReachedSet.Expand(ulCapacity);
        m_ClosedSet.Expand(ulCapacity);
        m_GatheredSet.Expand(ulCapacity);
        m_pusRouteBuffer.resize(ulCapacity, 0);
        m_pOpenList.pHeap =
            std::make_unique<dvHeap>(std::max<INT32>(INT32(ulCapacity), MIN_OPEN_LIST));
    }
    const UINT16 n = UINT16(m_ulNumWayPoints++);
    WayPoint& w = m_pWayPoints[n];
    w = WayPoint{};
    w.usNumber = n;
    w.usFlags = usFlags;
    if ((w.usFlags & WP_RADIUS_MASK) == 0)
        w.usFlags = UINT16(w.usFlags | (WP_DEFAULT_RADIUS_CLASS << WP_RADIUS_SHIFT));
    w.vPosition = position;
    RegisterWayPoint(n);
    m_fWayPtsLoaded = 1;
    return n;
}

// Makes a one-way link; the way back needs a second call. An end that does not exist, or a full
// set, gives 0. No test is made for a link that is already there; FindLink can tell.
UINT16 Pathing::AddWayPtLink(UINT16 usFrom, UINT16 usTo, UINT32 ulFlags)
{
    if (usFrom == 0 || usTo == 0 || usFrom >= m_ulNumWayPoints || usTo >= m_ulNumWayPoints ||
        m_ulNumWayPtLinks > WPT_MAX_RECORDS)
        return 0;
    if (m_ulNumWayPtLinks >= m_pWayPtLinks.size())
        m_pWayPtLinks.resize(CapacityFor(m_ulNumWayPtLinks), WayPtLink{});
    const UINT16 j = UINT16(m_ulNumWayPtLinks++);
    WayPtLink& k = m_pWayPtLinks[j];
    k.ulFlags = ulFlags;
    k.usFrom = usFrom;
    k.usTo = usTo;
    Vector3 d;
    // A teleportal costs nothing in SearchWayPts, however far apart its ends are; retreat and
    // patrol searches skip such links.
    k.flCost = (ulFlags & LINK_TELEPORTAL) ? 0.0f
                                           : Vector3Subtract(d, m_pWayPoints[usTo].vPosition,
                                                             m_pWayPoints[usFrom].vPosition)
                                                 .Length();
    // The new link goes to the head of the list, so links are walked with the newest first.
    k.usNext = m_pWayPoints[usFrom].usFirstLink;
    m_pWayPoints[usFrom].usFirstLink = j;
    m_fWayPtsLoaded = 1;
    return j;
}

// Looks only at the links leaving usFrom, so a link that exists solely from usTo back is not
// found. Of several to the same target, the first in the list is returned.
UINT16 Pathing::FindLink(UINT16 usFrom, UINT16 usTo) const
{
    if (usFrom == 0 || usFrom >= m_ulNumWayPoints)
        return 0;
    for (UINT16 j = m_pWayPoints[usFrom].usFirstLink; j != 0; j = m_pWayPtLinks[j].usNext)
        if (m_pWayPtLinks[j].usTo == usTo)
            return j;
    return 0;
}

// The half width is the radius class in the flags times WP_RADIUS_STEP: class 3 gives three steps.
float Pathing::WayPointHalfWidth(UINT16 usWayPt) const
{
    if (usWayPt >= m_pWayPoints.size())
        return 0.0f;
    return float((m_pWayPoints[usWayPt].usFlags & WP_RADIUS_MASK) >> WP_RADIUS_SHIFT) *
           WP_RADIUS_STEP;
}
