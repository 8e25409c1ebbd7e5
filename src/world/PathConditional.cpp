// Conditional path nodes: the cells that doors, gates and other animated
// props block or free in each of their frames. The prop code tells the
// planner a prop's frame and its door state; the nodes' blocked and door
// bits follow, so that walks and searches see the world as it stands.
#include <algorithm>
#include <cstring>

#include "world/Pathing.h"

namespace
{
// The two bits that SetConditionalFlag clears together from the nodes of the frames a prop does
// not show.
constexpr UINT32 DOOR_BITS = PN_OPENABLE | PN_NEVER_ENTERED;
// Start values for a minimum and maximum search over heights: the first node's height replaces
// both. With no node the range stays inverted, 1e8 down to -1e8.
constexpr float HEIGHT_RANGE_START = 1e8f;
// The same trick for cell columns and rows. With no node the box keeps a minimum of 0xFFFF above a
// maximum of 0, so a containment test against it fails.
constexpr UINT16 CELL_BOX_EMPTY = 0xFFFF;
} // namespace

// Finds the live node that a run's entry stands for. Only the level is compared, because the
// blocked and door bits of the live value change with the prop's frame while the entry stays as
// loaded. Returns 0 when the cell has no node at that level.
UINT32 Pathing::FindNodeValue(UINT32 key, UINT32 ulRunValue) const
{
    const UINT32 level = PathNodeLevel(ulRunValue);
    // One cell key can carry several nodes, one above another, so the whole chain under the key is
    // walked.
    for (INT32 i = m_pNodeMap.FindFirst(key); i >= 0; i = m_pNodeMap.FindNext(key, i))
    {
        const UINT32 v = UINT32(m_pNodeMap.Entries()[i].value);
        if (PathNodeLevel(v) == level)
            return v;
    }
    return 0;
}

// The old node is removed as a pair of key and value, which leaves the cell's nodes at other
// levels in place. An old value of 0 means there is nothing to remove.
void Pathing::ReplaceNodeValue(UINT32 key, UINT32 oldValue, UINT32 newValue)
{
    // The changed node moves to the front of its cell's nodes.
    if (oldValue != 0)
        m_pNodeMap.RemovePair(key, HashValue(oldValue));
    AddNode(key, newValue);
}

template <class Visit> void Pathing::ForEachRun(UINT32 ulFirstLookup, Visit&& visit) const
{
    // A prop's runs are consecutive lookup entries ended by a 0. Entries 12, 40, 0 visit the runs
    // that start at nodes 12 and 40. The frame number sits at the same index in the parallel frame
    // array.
    for (UINT32 k = ulFirstLookup; k < m_ulNumCondFrames && k < m_pulCondLookup.size(); ++k)
    {
        const UINT32 start = m_pulCondLookup[k];
        if (start == 0)
            break;
        const UINT16 frame = k < m_pusCondNodeFrames.size() ? m_pusCondNodeFrames[k] : 0;
        visit(start, frame);
    }
}

template <class Visit> void Pathing::ForEachRunNode(UINT32 ulRunStart, Visit&& visit) const
{
    const size_t n = std::min<size_t>(m_pulCondNodeKeys.size(), m_pulCondNodeValues.size());
    // A key of 0 ends the run. The loop is also held to the shorter of the two arrays, as keys and
    // values are read in step.
    for (UINT32 j = ulRunStart; j < m_ulNumCondNodes && j < n; ++j)
    {
        const UINT32 key = m_pulCondNodeKeys[j];
        if (key == 0)
            break;
        visit(key, m_pulCondNodeValues[j]);
    }
}

// Returns the index of the prop's first lookup entry, which the other conditional calls take as
// their handle, or 0 when the name is empty or unknown. On 0 both outputs are left untouched.
UINT32 Pathing::FindConditionalByName(const char* pszName, UINT16* pusCellBox,
                                      float* pflHeightRange) const
{
    if (pszName == nullptr || pszName[0] == '\0' || m_ulNumCondPaths == 0)
        return 0;
    const CondPath* pFound = nullptr;
    // The first path with the name wins. The bounded comparison also copes with a name that fills
    // its whole field without a terminator.
    for (UINT32 i = 0; i < m_ulNumCondPaths && i < m_pCondPaths.size() && !pFound; ++i)
        if (std::strncmp(m_pCondPaths[i].name, pszName, COND_PATH_NAME_SIZE) == 0)
            pFound = &m_pCondPaths[i];
    if (pFound == nullptr)
        return 0;
    // Order: lowest column, highest column, lowest row, highest row. SetConditionalPropFrame reads
    // the box in this order.
    UINT16 box[4] = {CELL_BOX_EMPTY, 0, CELL_BOX_EMPTY, 0};
    float range[2] = {HEIGHT_RANGE_START, -HEIGHT_RANGE_START};
    ForEachRun(pFound->ulFirstLookup,
               [&](UINT32 start, UINT16)
               {
                   ForEachRunNode(start,
                                  [&](UINT32 key, UINT32 value)
                                  {
                                      const UINT16 cx = UINT16(PathKeyColumn(key));
                                      const UINT16 cz = UINT16(PathKeyRow(key));
                                      box[0] = std::min(box[0], cx);
                                      box[1] = std::max(box[1], cx);
                                      box[2] = std::min(box[2], cz);
                                      box[3] = std::max(box[3], cz);
                                      // One level above the floor height.
                                      const float y =
                                          m_vMin.y + float(PathNodeLevel(value)) * m_flLevelHeight;
                                      range[0] = std::min(range[0], y);
                                      range[1] = std::max(range[1], y);
                                  });
               });
    if (pusCellBox != nullptr)
        std::memcpy(pusCellBox, box, sizeof(box));
    if (pflHeightRange != nullptr)
        std::memcpy(pflHeightRange, range, sizeof(range));
    return pFound->ulFirstLookup;
}

void Pathing::SetRunBlocked(UINT32 ulRunStart, bool fFrameRun)
{
    ForEachRunNode(ulRunStart,
                   [&](UINT32 key, UINT32 entry)
                   {
                       // Bit 25 of the entry: blocked while the prop shows
                       // the run's frame, free in every other frame.
                       const bool fBlockedInFrame = (entry & PN_CONDITIONAL_ONLY) != 0;
                       // An entry without the bit works the other way round: free in the run's own
                       // frame, blocked in the others. So the same entry gives opposite results
                       // for fFrameRun true and false.
                       const bool fBlock = fFrameRun ? fBlockedInFrame : !fBlockedInFrame;
                       // The new value is built from the live node, not from the entry, so door
                       // bits set earlier survive a change of the blocked bit.
                       const UINT32 v = FindNodeValue(key, entry);
                       if (fBlock && !(v & PN_BLOCKED))
                           ReplaceNodeValue(key, v, v | PN_BLOCKED);
                       else if (!fBlock && (v & PN_BLOCKED))
                           ReplaceNodeValue(key, v, v & ~PN_BLOCKED);
                   });
}

void Pathing::SetConditionalFrame(UINT32 ulFirstLookup, INT16 sFrame)
{
    if (sFrame == -1)
    {
        // An inactive prop blocks every node it lists.
        ForEachRun(ulFirstLookup,
                   [&](UINT32 start, UINT16)
                   {
                       ForEachRunNode(start,
                                      [&](UINT32 key, UINT32 entry)
                                      {
                                          const UINT32 v = FindNodeValue(key, entry);
                                          if (!(v & PN_BLOCKED))
                                              ReplaceNodeValue(key, v, v | PN_BLOCKED);
                                      });
                   });
        return;
    }
    // The other frames' runs first, so that a node listed by several runs
    // ends in the state of the current frame's run.
    ForEachRun(ulFirstLookup,
               [&](UINT32 start, UINT16 frame)
               {
                   // The frame is widened before the comparison, so a stored 65535 does not equal
                   // a frame of -1.
                   if (INT32(frame) != sFrame)
                       SetRunBlocked(start, false);
               });
    ForEachRun(ulFirstLookup,
               [&](UINT32 start, UINT16 frame)
               {
                   if (INT32(frame) == sFrame)
                       SetRunBlocked(start, true);
               });
}

// Moves the door bits to the runs of the shown frame. The other frames are cleared first, so a
// node listed in both kinds of run ends with the bits set. With a frame of -1 no run matches, and
// the bits are only cleared.
void Pathing::SetConditionalFlag(UINT32 ulFirstLookup, INT16 sFrame, UINT32 ulBits)
{
    ForEachRun(ulFirstLookup,
               [&](UINT32 start, UINT16 frame)
               {
                   if (INT32(frame) == sFrame)
                       return;
                   ForEachRunNode(start,
                                  [&](UINT32 key, UINT32 entry)
                                  {
                                      const UINT32 v = FindNodeValue(key, entry);
                                      // Only a node marked openable loses its bits; one that has
                                      // just PN_NEVER_ENTERED keeps it.
                                      if (v & PN_OPENABLE)
                                          ReplaceNodeValue(key, v, v & ~DOOR_BITS);
                                  });
               });
    ForEachRun(ulFirstLookup,
               [&](UINT32 start, UINT16 frame)
               {
                   if (INT32(frame) != sFrame)
                       return;
                   ForEachRunNode(start,
                                  [&](UINT32 key, UINT32 entry)
                                  {
                                      const UINT32 v = FindNodeValue(key, entry);
                                      if (!(v & ulBits))
                                          ReplaceNodeValue(key, v, v | ulBits);
                                  });
               });
}
