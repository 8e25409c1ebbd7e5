// The waypoint editor: placing, linking and deleting waypoints in the running
// level, with the waypoint display on.

#include <algorithm>
#include <cmath>
#include <vector>

#include "platform/Format.h"
#include "render/3dapi.h"
#include "services/MainScreenServices.h"
#include "services/ServiceRegistry.h"
#include "world/Octree.h"
#include "world/Pathing.h"

namespace
{
constexpr UINT32 MESSAGE_COLOUR = 15;
// Within this distance of an existing waypoint PlaceWayPoint edits that one instead of adding
// another.
constexpr float EDIT_RADIUS = 500.0f;
constexpr float DELETE_RADIUS = 2500.0f;
constexpr float SELECT_RADIUS = 2500.0f;
constexpr float TELEPORTAL_REUSE_RADIUS = 500.0f;
constexpr UINT16 NEW_WAYPOINT_FLAGS = 0x2000; // radius class 2
constexpr UINT16 TELEPORTAL_FLAGS = WP_TELEPORTAL;
// The entry of a teleportal gets links that lead to it, the exit links that lead away, and the
// user cannot change either direction in the dialog.
constexpr UINT32 TELEPORTAL_IN_MODE = WP_DIR_INWARD | WP_DIR_FIXED;   // 6
constexpr UINT32 TELEPORTAL_OUT_MODE = WP_DIR_OUTWARD | WP_DIR_FIXED; // 5
// About ten degrees, and a looser cone for a link that runs on to the target.
constexpr float SAME_DIRECTION = 0.9848f;
// A cosine, about 26 degrees.
constexpr float NEAR_DIRECTION = 0.9f;
constexpr float SELECT_STEP = 1000.0f;
constexpr INT32 SELECT_STEPS = 25;
// Half extents, as WayPointsInBox adds and subtracts them: this box is 200000 wide and 100000
// high.
constexpr Vector3 AUTO_LINK_BOX{100000.0f, 50000.0f, 100000.0f};
constexpr Vector3 GATHER_NEAR_BOX{12500.0f, 5000.0f, 12500.0f};
constexpr Vector3 GATHER_FAR_BOX{37500.0f, 12500.0f, 37500.0f};
constexpr size_t GATHER_LIMIT = 500;
// The largest key, so sorting puts these entries last and the linking loop can stop at the first
// one.
constexpr UINT32 UNREACHABLE = 0xFFFFFFFF;
constexpr UINT32 INSERTION_SORT_LIMIT = 9;
constexpr UINT32 LINK_CAPACITY_STEP = 100;

float Distance(const Vector3& a, const Vector3& b)
{
    const Vector3 d = a - b;
    return d.Length();
}

// An exact comparison; a point merely close to the origin does not count.
bool IsOrigin(const Vector3& v)
{
    return v.x == 0 && v.y == 0 && v.z == 0;
}

// A zero-length vector gives zero instead of a division by zero. Its dot product with anything is
// 0, so it fails the direction thresholds.
Vector3 Unit(const Vector3& v)
{
    const float l = v.Length();
    return l > 0 ? Vector3(v.x / l, v.y / l, v.z / l) : Vector3(0, 0, 0);
}

// Height is left out, so a target up a slope is compared by heading alone. Points directly above
// one another give the zero vector.
Vector3 HorizontalUnit(const Vector3& from, const Vector3& to)
{
    return Unit(Vector3(to.x - from.x, 0, to.z - from.z));
}

float Dot(const Vector3& a, const Vector3& b)
{
    return a.x * b.x + a.y * b.y + a.z * b.z;
}

void Message(const char16_t* wzFormat, INT32 a, INT32 b = 0)
{
    const WideString text = FormatToWideString(wzFormat, a, b);
    GetMainScreenServices().MGSTextBoxAddMessage(MESSAGE_COLOUR, text.c_str(), -1, -1, false);
}

// The waypoints the octree indexes in the box around a point.
std::vector<UINT16> WayPointsInBox(const Vector3& p, const Vector3& half, INT32 iExcluded)
{
    std::vector<UINT16> out;
    // Without an octree the result is empty, which callers treat as nothing nearby.
    if (gpOctree == nullptr)
        return out;
    UINT32* pIds = nullptr;
    const UINT32 n =
        gpOctree->GetObjectsInBox(&pIds, p - half, p + half, OCT_OBJECT_WAYPOINT, iExcluded);
    for (UINT32 i = 0; i < n; ++i)
        out.push_back(UINT16(pIds[i]));
    return out;
}
} // namespace

void Pathing::MarkEdited()
{
    InvalidateVisibility();
    m_fWayPtsLoaded = 1;
}

bool Pathing::LinkIsConditional(UINT16 usFrom, UINT16 usTo)
{
    const WayPoint& a = m_pWayPoints[usFrom];
    const WayPoint& b = m_pWayPoints[usTo];
    if ((a.usFlags & WP_CONDITIONAL) || (b.usFlags & WP_CONDITIONAL))
        return true;
    // A copy is passed, so the call cannot alter the stored position.
    Vector3 end = b.vPosition;
    // The walk's own verdict is dropped; what counts is m_fCrossedBlocked, which must be read
    // before another CanWalk call.
    CanWalk(a.vPosition, end, false, false);
    return m_fCrossedBlocked != 0;
}

// ---- placing -------------------------------------------------------------------------

UINT16 Pathing::AddEditorWayPoint(const Vector3& p)
{
    // Returns 0 when no waypoint could be added, so callers must check before indexing with the
    // result.
    const UINT16 w = AddWayPoint(p, NEW_WAYPOINT_FLAGS);
    if (w != 0 && (GetNodeValueAt(p) & PN_TOUCHES_CONDITIONAL))
        m_pWayPoints[w].usFlags |= WP_CONDITIONAL;
    return w;
}

void Pathing::PlaceWayPoint(const Vector3& p)
{
    UINT16 w = FindNearestWayPoint(p, false);
    // The test for 0 comes first so that record 0 is not measured. At exactly 500 units the
    // existing waypoint is still the one edited.
    const bool fNew = w == 0 || Distance(m_pWayPoints[w].vPosition, p) > EDIT_RADIUS;
    UINT16 usFlags = fNew ? NEW_WAYPOINT_FLAGS : m_pWayPoints[w].usFlags;
    // The dialog runs before anything is added, so a cancel leaves no waypoint behind.
    if (!EditWayPointFlags(usFlags, !fNew))
        return;
    if (fNew)
    {
        w = AddEditorWayPoint(p);
        if (w == 0)
            return;
        // What the level says of the place stays with the waypoint.
        usFlags |= m_pWayPoints[w].usFlags & WP_CONDITIONAL;
    }
    m_pWayPoints[w].usFlags = usFlags;

    // The mode is read after the dialog, which may just have changed it. Mode 0 lets the link
    // dialog start with both directions.
    if (m_usLinkMode == WP_LINK_AUTO)
        AutoLinkWayPoint(w, 0);
    else if (m_usLinkMode == WP_LINK_TO_LAST && m_usLastPlaced != 0 && m_usLastPlaced != w &&
             m_usLastPlaced < m_ulNumWayPoints && m_pWayPoints[m_usLastPlaced].usNumber != 0)
    {
        const UINT16 last = m_usLastPlaced;
        Vector3 to = m_pWayPoints[last].vPosition;
        if (CanWalk(m_pWayPoints[w].vPosition, to, false, false))
        {
            // The flags are asked for once; after any accepted link dialog the remembered ones are
            // used for further links.
            bool fChosen = m_fLinkFlagsChosen;
            if (!fChosen)
            {
                // Zeros make the dialog start from its default. The results are taken from
                // m_ulChosenLinkFlags, not from these two.
                UINT32 a = 0, b = 0;
                fChosen = EditLinkFlags("SET FLAGS FOR ALL LINKS WHILE IN LAST_LINK MODE", a, b,
                                        WP_DIR_BOTH) != 0;
            }
            if (fChosen)
            {
                AddLink(w, last, m_ulChosenLinkFlags);
                AddLink(last, w, m_ulChosenLinkFlags);
            }
        }
    }
    InvalidateVisibility();
    // Recorded in every link mode and for an edited waypoint too, so a later switch to
    // link-to-last continues from here.
    m_usLastPlaced = w;
    m_fWayPointDisplay = 1;
    m_fWayPtsLoaded = 1;
}

// ---- linking ---------------------------------------------------------------------------

void Pathing::AutoLinkWayPoint(UINT16 w, UINT32 ulMode)
{
    // Record 0 is not a waypoint, so a count below 2 means there are none.
    if (m_ulNumWayPoints < 2 || w == 0 || w >= m_ulNumWayPoints)
        return;
    UINT32 ulOut = 0, ulIn = 0;
    const UINT32 ulDirections =
        EditLinkFlags("SET FLAGS FOR ALL LINKS FOR THIS WAYPOINT", ulOut, ulIn, ulMode);
    if (ulDirections == 0)
        return;
    const Vector3 at = m_pWayPoints[w].vPosition;
    std::vector<UINT16> near = WayPointsInBox(at, AUTO_LINK_BOX, w);
    // Drops the waypoint itself and numbers that have no live record, so the loops below can index
    // without checking.
    near.erase(std::remove_if(near.begin(), near.end(),
                              [&](UINT16 t) {
                                  return t == 0 || t == w || t >= m_ulNumWayPoints ||
                                         m_pWayPoints[t].usNumber == 0;
                              }),
               near.end());
    if (near.empty())
        return;
    std::vector<UINT32> keys(near.size());
    for (size_t i = 0; i < near.size(); ++i)
    {
        const WayPoint& t = m_pWayPoints[near[i]];
        Vector3 to = t.vPosition;
        // The key is the distance cut to a whole number, 1234.7 giving 1234. Teleportal waypoints
        // are marked unreachable even if one could walk there, so automatic links do not join
        // them.
        keys[i] = (t.usFlags & WP_TELEPORTAL) || !CanWalk(at, to, false, false)
                      ? UNREACHABLE
                      : UINT32(Distance(at, t.vPosition));
    }
    // The two sorts take different bounds: the insertion sort the count, the other the last index.
    // The list is not empty here, so n - 1 cannot wrap.
    const UINT32 n = UINT32(near.size());
    if (n <= INSERTION_SORT_LIMIT)
        InsertionSortByKeyShort(near.data(), keys.data(), 0, n);
    else
        SortByKeyShort(near.data(), keys.data(), 0, n - 1);
    // Nearest first matters: outward links made in earlier rounds are seen by IsRedundantLink and
    // screen off farther waypoints in the same direction.
    for (UINT32 i = 0; i < n && keys[i] != UNREACHABLE; ++i)
    {
        const UINT16 t = near[i];
        if (IsRedundantLink(w, t))
            continue;
        if (ulDirections & WP_DIR_OUTWARD)
            AddLink(w, t, ulOut);
        if (ulDirections & WP_DIR_INWARD)
            AddLink(t, w, ulIn);
    }
}

// Tells whether usFrom already links to usTo, or to a nearer waypoint that serves the same
// direction. Only links leaving usFrom are considered, so with none the answer is false.
bool Pathing::IsRedundantLink(UINT16 usFrom, UINT16 usTo) const
{
    if (usFrom >= m_ulNumWayPoints || usTo >= m_ulNumWayPoints ||
        m_pWayPoints[usFrom].usFirstLink == 0)
        return false;
    const Vector3& w = m_pWayPoints[usFrom].vPosition;
    const Vector3& t = m_pWayPoints[usTo].vPosition;
    const Vector3 u = HorizontalUnit(w, t);
    const float L = Distance(w, t);
    for (UINT16 j = m_pWayPoints[usFrom].usFirstLink; j != 0; j = m_pWayPtLinks[j].usNext)
    {
        const UINT16 x = m_pWayPtLinks[j].usTo;
        if (x == usTo)
            return true;
        if (x == 0 || x >= m_ulNumWayPoints)
            continue;
        const Vector3& xp = m_pWayPoints[x].vPosition;
        // A waypoint as far as the target or farther cannot stand in for it. Distance includes
        // height, though the directions compared below do not.
        if (!(Distance(w, xp) < L))
            continue;
        const float d = Dot(u, HorizontalUnit(w, xp));
        // With the target straight ahead, a nearer neighbour 5 degrees off (cosine 0.996) makes
        // the link redundant by itself. One 20 degrees off (0.94) does so only if it links on to
        // the target.
        if ((FindLink(x, usTo) != 0 && d > NEAR_DIRECTION) || d > SAME_DIRECTION)
            return true;
    }
    return false;
}

UINT16 Pathing::AddLink(UINT16 usFrom, UINT16 usTo, UINT32 ulFlags)
{
    // Returns the link's number, or 0 when nothing was linked. Both ends must be real and
    // different waypoints.
    if (usFrom == 0 || usTo == 0 || usFrom == usTo || usFrom >= m_ulNumWayPoints ||
        usTo >= m_ulNumWayPoints)
    {
        Message(u"Cannot Link: Tried to link WayPt %d to WayPt %d. ", usFrom, usTo);
        return 0;
    }
    for (UINT16 e : {usFrom, usTo})
        if (IsOrigin(m_pWayPoints[e].vPosition))
        {
            Message(u"Cannot Link: WayPt %d is at (0, 0, 0). ", e);
            return 0;
        }
    // At most one link per direction is made: an existing one gets the new flags and keeps its
    // number and cost.
    if (const UINT16 j = FindLink(usFrom, usTo))
    {
        SetLinkFlags(usFrom, usTo, ulFlags);
        return j;
    }
    // Number 0 ends the link lists, so the first real link must be 1.
    if (m_ulNumWayPtLinks == 0)
        m_ulNumWayPtLinks = 1;
    if (m_ulNumWayPtLinks > WPT_MAX_RECORDS)
        return 0;
    // Grows to the next full hundred above the count: with 200 links in use the array becomes 300
    // long.
    if (m_ulNumWayPtLinks >= m_pWayPtLinks.size())
        m_pWayPtLinks.resize((m_ulNumWayPtLinks / LINK_CAPACITY_STEP + 1) * LINK_CAPACITY_STEP,
                             WayPtLink{});
    const UINT16 j = UINT16(m_ulNumWayPtLinks++);
    // Taken after the resize, which may move the array and would leave an earlier reference
    // dangling.
    WayPtLink& k = m_pWayPtLinks[j];
    k = WayPtLink{};
    k.ulFlags = ulFlags;
    k.usFrom = usFrom;
    k.usTo = usTo;
    k.flCost = Distance(m_pWayPoints[usFrom].vPosition, m_pWayPoints[usTo].vPosition);
    if (LinkIsConditional(usFrom, usTo))
        k.ulFlags |= LINK_CONDITIONAL;
    // At the end of from's list.
    UINT16* pNext = &m_pWayPoints[usFrom].usFirstLink;
    // Walking the address of each next field treats an empty list and a tail alike. The fresh
    // record's own next is 0, so it closes the list.
    while (*pNext != 0)
        pNext = &m_pWayPtLinks[*pNext].usNext;
    *pNext = j;
    m_fWayPtsLoaded = 1;
    return j;
}

// Replaces the whole flag word, so a bit the caller wants kept must be in ulFlags; the conditional
// bit is worked out again and added.
bool Pathing::SetLinkFlags(UINT16 usFrom, UINT16 usTo, UINT32 ulFlags)
{
    const UINT16 j = FindLink(usFrom, usTo);
    if (j == 0)
        return false;
    m_pWayPtLinks[j].ulFlags = ulFlags | (LinkIsConditional(usFrom, usTo) ? LINK_CONDITIONAL : 0);
    return true;
}

bool Pathing::SelectWayPoints(const Vector3& eye, const Vector3& direction)
{
    // Cleared first, so an early return does not leave an old target behind.
    m_usTargetWayPt = 0;
    m_fTargetReachable = 0;
    const UINT16 a = FindNearestWayPoint(eye, false);
    // Only a waypoint near the viewer is selected.
    if (a == 0 || Distance(m_pWayPoints[a].vPosition, eye) > SELECT_RADIUS)
    {
        m_usDetourWayPoint = 0;
        return false;
    }
    const Vector3 dir = Unit(direction);
    const Vector3 ap = m_pWayPoints[a].vPosition;
    // Cosine between the view direction and the way to x, measured from the nearby waypoint, not
    // from the eye.
    const auto towards = [&](UINT16 x) { return Dot(Unit(m_pWayPoints[x].vPosition - ap), dir); };

    UINT16 best = 0;
    // Below any cosine, so the first candidate is accepted.
    float flBest = -2.0f;
    for (UINT16 j = m_pWayPoints[a].usFirstLink; j != 0; j = m_pWayPtLinks[j].usNext)
    {
        const UINT16 x = m_pWayPtLinks[j].usTo;
        if (x == 0 || x >= m_ulNumWayPoints || x == a)
            continue;
        const float d = towards(x);
        if (d > flBest)
        {
            flBest = d;
            best = x;
        }
    }
    // Linked neighbours are preferred. An existing link counts as reachable without a walk test.
    if (best != 0 && flBest > SAME_DIRECTION)
    {
        m_usTargetWayPt = best;
        m_fTargetReachable = 1;
        m_usDetourWayPoint = a;
        return true;
    }

    best = 0;
    flBest = -2.0f;
    for (INT32 k = 1; k <= SELECT_STEPS; ++k)
    {
        // With no linked neighbour in line, points 1000 to 25000 units ahead are tried and the
        // waypoint nearest each becomes a candidate. It must still pass the ten-degree test, as it
        // may lie well off the line.
        const Vector3 probe = ap + dir * (SELECT_STEP * float(k));
        const UINT16 x = FindNearestWayPoint(probe, false);
        if (x == 0 || x == a)
            continue;
        const float d = towards(x);
        if (d > flBest)
        {
            flBest = d;
            best = x;
        }
    }
    // The nearby waypoint is kept even when no target is found and the result is false.
    m_usDetourWayPoint = a;
    if (best == 0 || !(flBest > SAME_DIRECTION))
        return false;
    m_usTargetWayPt = best;
    Vector3 to = m_pWayPoints[best].vPosition;
    // An unreachable target is still selected; EditLinkBetweenSelected then accepts just links
    // flagged not to collide.
    m_fTargetReachable = CanWalk(ap, to, false, false) ? 1 : 0;
    return true;
}

void Pathing::EditLinkBetweenSelected()
{
    const UINT16 s = SelectedWayPoint(), t = m_usTargetWayPt;
    if (s == 0 || s >= m_ulNumWayPoints)
    {
        Message(u"Cannot Link: No waypoint nearby! ", 0);
        return;
    }
    if (t == 0 || t >= m_ulNumWayPoints)
    {
        Message(u"Cannot Link: No waypoint selected to link to! ", 0);
        return;
    }
    for (UINT16 e : {s, t})
        if (IsOrigin(m_pWayPoints[e].vPosition))
        {
            Message(u"Cannot Link: WayPt %d is at (0, 0, 0). ", e);
            return;
        }
    const UINT16 out = FindLink(s, t), in = FindLink(t, s);
    // Zero for a missing link makes EditLinkFlags fill in its default.
    UINT32 ulOut = out ? m_pWayPtLinks[out].ulFlags : 0;
    UINT32 ulIn = in ? m_pWayPtLinks[in].ulFlags : 0;
    // With no link either way this is 0, and the dialog opens with both directions and the title
    // for a new link.
    const UINT32 ulExisting = (out ? WP_DIR_OUTWARD : 0) | (in ? WP_DIR_INWARD : 0);
    const UINT32 ulChosen = EditLinkFlags(
        ulExisting ? "EDIT EXISTING WAYPOINT LINK FLAGS: " : nullptr, ulOut, ulIn, ulExisting);
    const auto apply = [&](UINT32 ulDirection, UINT16 usFrom, UINT16 usTo, UINT32 ulFlags)
    {
        if (!(ulChosen & ulDirection))
            return;
        // Where no walk is possible, a link is stored only if it ignores collision; each direction
        // is judged by its own flags.
        if (!m_fTargetReachable && !(ulFlags & LINK_NO_COLLIDE))
            return;
        if (FindLink(usFrom, usTo) != 0)
            SetLinkFlags(usFrom, usTo, ulFlags);
        else
            AddLink(usFrom, usTo, ulFlags);
    };
    apply(WP_DIR_OUTWARD, s, t, ulOut);
    apply(WP_DIR_INWARD, t, s, ulIn);
    MarkEdited();
}

void Pathing::LinkTeleportals(const Vector3& a, const Vector3& b)
{
    // With the display off, a level that already has waypoint records is left alone.
    if (!m_fWayPointDisplay && m_ulNumWayPoints > 1)
        return;
    bool fReusedBoth = true;
    const auto endAt = [&](const Vector3& p, UINT32 ulMode) -> UINT16
    {
        const UINT16 w = FindNearestWayPoint(p, false);
        // The nearest waypoint is reused only if it is a teleportal one in range; any other kind
        // does not serve as an end.
        if (w != 0 && (m_pWayPoints[w].usFlags & WP_TELEPORTAL) &&
            Distance(m_pWayPoints[w].vPosition, p) <= TELEPORTAL_REUSE_RADIUS)
            return w;
        fReusedBoth = false;
        const UINT16 n = AddEditorWayPoint(p);
        if (n == 0)
            return 0;
        // Overwrites the default flags, radius class included, and keeps just the conditional bit
        // found from the place.
        m_pWayPoints[n].usFlags =
            UINT16(TELEPORTAL_FLAGS | (m_pWayPoints[n].usFlags & WP_CONDITIONAL));
        AutoLinkWayPoint(n, ulMode);
        return n;
    };
    const UINT16 from = endAt(a, TELEPORTAL_IN_MODE);
    const UINT16 to = endAt(b, TELEPORTAL_OUT_MODE);
    if (from == 0 || to == 0)
        return;
    // A new end cannot yet be linked to the other, since AutoLinkWayPoint skips teleportal
    // waypoints; the lookup is needed only when both were reused.
    const UINT16 existing = fReusedBoth ? FindLink(from, to) : 0;
    UINT32 ulOut = existing ? m_pWayPtLinks[existing].ulFlags : 0, ulIn = 0;
    const UINT32 ulChosen =
        EditLinkFlags(existing ? "EDIT FLAGS FOR EXISTING LINK BETWEEN TELEPORTAL WAYPOINTS: "
                               : "EDIT FLAGS FOR NEW LINK BETWEEN TELEPORTAL WAYPOINTS: ",
                      ulOut, ulIn, TELEPORTAL_OUT_MODE);
    if (ulChosen != 0)
    {
        // The comma expression updates the old link's flags and then yields its number, so both
        // branches end in a link number.
        const UINT16 j =
            existing ? (SetLinkFlags(from, to, ulOut), existing) : AddLink(from, to, ulOut);
        if (j != 0)
        {
            // Added last, because SetLinkFlags replaces the whole word. The zero cost replaces the
            // distance AddLink stored.
            m_pWayPtLinks[j].ulFlags |= LINK_TELEPORTAL;
            m_pWayPtLinks[j].flCost = 0.0f;
        }
    }
    MarkEdited();
}

// ---- deleting ---------------------------------------------------------------------------

void Pathing::DeleteLink(UINT16 k)
{
    if (m_ulNumWayPoints < 3 || k == 0 || k >= m_ulNumWayPtLinks)
        return;
    // Read before the record is blanked; it bridges the gap in the list.
    const UINT16 usNext = m_pWayPtLinks[k].usNext;
    bool fFound = false;
    for (UINT32 i = 1; i < m_ulNumWayPoints && !fFound; ++i)
    {
        // The slot is the field that points at the link, so removing a first link needs no special
        // case. The guard ends the walk even if a list runs in a circle.
        UINT16* pSlot = &m_pWayPoints[i].usFirstLink;
        for (UINT32 guard = 0; *pSlot != 0 && guard < m_ulNumWayPtLinks; ++guard)
        {
            if (*pSlot == k)
            {
                *pSlot = usNext;
                fFound = true;
                break;
            }
            pSlot = &m_pWayPtLinks[*pSlot].usNext;
        }
    }
    // The record is blanked, not removed, so the numbers of all other links stay valid.
    m_pWayPtLinks[k] = WayPtLink{};
    ++m_ulDeletedLinks;
    MarkEdited();
}

void Pathing::DeleteWayPointNear(const Vector3& p)
{
    if (m_ulNumWayPoints < 2)
        return;
    const UINT16 w = FindNearestWayPoint(p, false);
    if (w == 0 || Distance(m_pWayPoints[w].vPosition, p) > DELETE_RADIUS ||
        !ConfirmDeleteWayPoint())
        return;
    // Links from other waypoints are collected first and then removed through DeleteLink, which
    // takes them out of their owners' lists.
    std::vector<UINT16> into;
    for (UINT32 j = 1; j < m_ulNumWayPtLinks; ++j)
        if (m_pWayPtLinks[j].usTo == w && m_pWayPtLinks[j].usFrom != w)
            into.push_back(UINT16(j));
    for (UINT16 j : into)
        DeleteLink(j);
    for (UINT16 j = m_pWayPoints[w].usFirstLink, guard = 0; j != 0 && guard < m_ulNumWayPtLinks;
         ++guard)
    {
        // The next number must be saved before blanking. These links need no unhooking, because
        // the record that heads their list is cleared below.
        const UINT16 next = m_pWayPtLinks[j].usNext;
        m_pWayPtLinks[j] = WayPtLink{};
        ++m_ulDeletedLinks;
        j = next;
    }
    // Must come before the record is blanked, while it still holds the waypoint's data.
    UnregisterWayPoint(w);
    m_pWayPoints[w] = WayPoint{};
    // The editor's remembered numbers are dropped so that none refers to the blanked record.
    if (m_usLastPlaced == w)
        m_usLastPlaced = 0;
    if (m_usTargetWayPt == w)
        m_usTargetWayPt = 0;
    if (m_usDetourWayPoint == w)
        m_usDetourWayPoint = 0;
    ++m_ulDeletedWayPts;
    MarkEdited();
}

void Pathing::DeleteLinkBetweenSelected()
{
    const UINT16 s = SelectedWayPoint(), t = m_usTargetWayPt;
    if (s == 0 || t == 0)
        return;
    const UINT16 out = FindLink(s, t), in = FindLink(t, s);
    if (out == 0 && in == 0)
        return;
    const UINT32 ulChosen =
        AskDeleteDirections((out ? WP_DIR_OUTWARD : 0) | (in ? WP_DIR_INWARD : 0));
    // Deleting one link does not renumber the others, so the second number remains valid.
    if ((ulChosen & WP_DIR_OUTWARD) && out != 0)
        DeleteLink(out);
    if ((ulChosen & WP_DIR_INWARD) && in != 0)
        DeleteLink(in);
    MarkEdited();
}

// ---- what the display shows ------------------------------------------------------------

UINT16 Pathing::GatherWalkableWayPts(const Vector3& p)
{
    // The results are left in m_GatheredSet and m_ReachedSet. With no waypoint selected the sets
    // keep their former contents and 0 is returned.
    const UINT16 s = SelectedWayPoint();
    if (s == 0)
        return 0;
    m_ReachedSet.ClearAll();
    m_GatheredSet.ClearAll();
    // Numbers must fit both the waypoint array and the bit set.
    const UINT32 ulBits = std::min<UINT32>(m_ulNumWayPoints, m_GatheredSet.NumBits());
    const UINT16 t = m_usTargetWayPt;
    if (t != 0 && t < ulBits && FindLink(s, t) == 0)
    {
        // A target without a link from the selected waypoint is marked in both sets up front, so
        // collect passes over it and it gets no walk test.
        m_ReachedSet.TestAndSet(t);
        m_GatheredSet.TestAndSet(t);
    }
    std::vector<UINT16> list;
    const auto collect = [&](UINT16 x)
    {
        if (x == 0 || x >= ulBits || m_pWayPoints[x].usNumber == 0 || list.size() >= GATHER_LIMIT)
            return;
        // TestAndSet reports whether the bit was already set, so a waypoint found by several
        // routes is listed once.
        if (!m_GatheredSet.TestAndSet(x))
            list.push_back(x);
    };
    for (UINT16 x : WayPointsInBox(p, GATHER_NEAR_BOX, -1))
    {
        collect(x);
        // Link targets are collected even when they lie outside the near box.
        if (x != 0 && x < m_ulNumWayPoints)
            for (UINT16 j = m_pWayPoints[x].usFirstLink; j != 0; j = m_pWayPtLinks[j].usNext)
                collect(m_pWayPtLinks[j].usTo);
    }
    // The wider box comes second, so nearby waypoints and their neighbours claim the 500 places
    // first.
    for (UINT16 x : WayPointsInBox(p, GATHER_FAR_BOX, -1))
        collect(x);
    std::stable_sort(list.begin(), list.end(),
                     [&](UINT16 a, UINT16 b) {
                         return Distance(m_pWayPoints[a].vPosition, p) <
                                Distance(m_pWayPoints[b].vPosition, p);
                     });
    // The walk test starts from p itself, not from the selected waypoint; those that fail stay
    // gathered but not reached.
    for (UINT16 x : list)
    {
        Vector3 to = m_pWayPoints[x].vPosition;
        if (CanWalk(p, to, false, false))
            m_ReachedSet.TestAndSet(x);
    }
    return s;
}
