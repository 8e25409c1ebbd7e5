// The answers an NPC gives to words its own script does not know: its name,
// the factions and the places of the world.

#include <algorithm>
#include <array>

#include "game/NPCManager.h"
#include "level/Levels.h"
#include "npc/NPCScripting.h"
#include "platform/WideString.h"

namespace
{
// An NPC answers a faction's name with iNode only if its own mask shares a bit with uiMask;
// several factions may lead to the same node.
struct FactionTopic
{
    const char16_t* wzName;
    UINT32 uiMask;
    INT32 iNode;
};

constexpr std::array<FactionTopic, 20> FACTION_TOPICS = {{
    {u"Quathren", 0x4000, 116},    {u"Stellar Lords", 0x8000, 116},
    {u"Ostrel", 0x10000, 111},     {u"Q'Ell", 0x20000, 109},
    {u"Vi Serana", 0x40000, 106},  {u"Al-Vaelthor", 0x80000, 113},
    {u"Astral Luminae", 0x1, 106}, {u"Fatalis Regnus", 0x2, 112},
    {u"Chaos Veshari", 0x4, 106},  {u"Helm of Serinity", 0x8, 107},
    {u"Glaven", 0x10, 106},        {u"Rudivi", 0x20, 111},
    {u"D'Irev", 0x40, 109},        {u"Orsani", 0x80, 106},
    {u"Quillet", 0x100, 107},      {u"Vorrak", 0x200, 114},
    {u"Tavrin", 0x400, 114},       {u"Vermkin", 0x800, 107},
    {u"Dark Orvane", 0x1000, 106}, {u"Harrow", 0x2000, 112},
}};

// Answered like "D'Irev" in the table above: same mask bit, same node.
constexpr const char16_t* KZETH = u"Kzeth";
constexpr UINT32 KZETH_MASK = 0x40;
constexpr INT32 KZETH_NODE = 109;

struct PlaceTopic
{
    const char16_t* wzName;
    INT32 iPlace;
};

// Place numbers run from 1 without gaps and pick the row of DIRECTION_NODES (number - 1), so a new
// place needs a row there as well; the bound in DirectionNode follows this array's size.
constexpr std::array<PlaceTopic, 14> PLACES = {{
    {u"Monastery", 1},
    {u"Belmora", 2},
    {u"Thornmere", 3},
    {u"Swamp", 4},
    {u"Harrow's Bluff", 5},
    {u"Mine Tunnels", 6},
    {u"Sea Caves", 7},
    {u"Sundrel", 8},
    {u"Vorrak Castle", 9},
    {u"Vorrak Rift", 10},
    {u"Mt. Korvath", 11},
    {u"Ascension Peak", 12},
    {u"Vorrak Away Camp", 13},
    {u"Stellar Circle", 14},
}};

// Other names of a few places.
constexpr std::array<PlaceTopic, 4> PLACE_ALIASES = {{
    {u"Mt Korvath", 11},
    {u"Korvath", 11},
    {u"the swamp", 4},
    {u"the Monastery", 1},
}};

// Region numbers 0 to 17 are the columns of the table below; DirectionNode answers -1 outside
// them.
constexpr INT32 REGION_COUNT = 18;
// The direction node of a place (row, place 1 first) as seen from each
// level region (column); -1 no answer.
constexpr INT32 DIRECTION_NODES[14][REGION_COUNT] = {
    {-1, 117, 210, 210, 210, 210, 210, 213, 210, 211, 211, 211, 211, 213, 210, -1, 210, 213},
    {-1, 211, 117, 210, 210, 210, 210, 213, 210, 213, 213, 211, 211, 213, 210, -1, 210, 213},
    {-1, 211, 211, 117, 213, 213, 213, 213, 213, 213, 213, 211, 211, 213, 213, -1, 212, 213},
    {-1, 211, 212, 212, 117, 210, 213, 213, 211, 211, 211, 211, 211, 213, 211, -1, 212, 211},
    {-1, 211, 212, 212, 211, 117, 211, 213, 211, 211, 211, 211, 211, 213, 211, -1, 212, 211},
    {-1, 211, 212, 212, 212, 212, 117, 213, 212, 211, 211, 211, 211, 213, 212, -1, 212, 211},
    {-1, 213, 212, 212, 212, 212, 212, 117, 212, 211, 211, 211, 211, 213, 212, -1, 212, 211},
    {-1, 211, 212, 212, 210, 210, 210, 213, 117, 211, 211, 212, 212, 213, 210, -1, 212, 213},
    {-1, 212, 212, 210, 210, 210, 210, 210, 212, 117, 210, 212, 212, 210, 210, -1, 212, 211},
    {-1, 212, 212, 210, 210, 210, 210, 210, 210, 211, 117, 212, 212, 210, 210, -1, 212, 211},
    {-1, 210, 210, 210, 210, 210, 210, 210, 210, 213, 213, 117, 213, 210, 210, -1, 210, 210},
    {-1, 212, 210, 210, 210, 210, 210, 210, 210, 213, 213, 212, 117, 210, 210, -1, 212, 212},
    {-1, -1, -1, -1, -1, -1, -1, -1, -1, -1, 211, 211, 211, 117, -1, -1, 212, 211},
    {-1, 118, 118, 118, 118, 118, 118, 118, 118, 118, 118, 118, 118, 118, 118, 118, 212, 212},
};

// Compares whole texts, with A to Z folded and other characters taken as they are: "vorrak"
// matches "Vorrak" but not "Vorrak Castle".
bool SameWord(const WideString& a, const char16_t* wzB)
{
    const WideString b = wzB;
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i)
    {
        auto lower = [](char16_t c)
        { return c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c - u'A' + u'a') : c; };
        if (lower(a[i]) != lower(b[i]))
            return false;
    }
    return true;
}

// Both indices are checked before the lookup. Belmora (place 2) asked about in region 1 reads row
// 1, column 1 and gives node 211; in region 2 it is 117.
INT32 DirectionNode(INT32 iPlace)
{
    const INT32 iRegion = GetLevelRegion(GetCurrentLevel());
    if (iPlace < 1 || iPlace > static_cast<INT32>(PLACES.size()) || iRegion < 0 ||
        iRegion >= REGION_COUNT)
        return -1;
    return DIRECTION_NODES[iPlace - 1][iRegion];
}

// The bytes are put together lowest first, so the result doesn't depend on alignment or the
// machine's byte order: 00 20 00 00 gives 0x2000, the bit of "Harrow". An NPC without data gets 0
// and so matches no faction.
UINT32 NPCFactionMask(const NPCNode* pNode)
{
    if (pNode == nullptr || pNode->pNPCData == nullptr)
        return 0;
    // The mask is the 32-bit field at +96 of the stored record.
    const UINT8* pRecord =
        reinterpret_cast<const UINT8*>(static_cast<const NPCDBRecord*>(pNode->pNPCData));
    constexpr size_t FACTION_MASK_OFFSET = 96;
    return static_cast<UINT32>(pRecord[FACTION_MASK_OFFSET]) |
           (static_cast<UINT32>(pRecord[FACTION_MASK_OFFSET + 1]) << 8) |
           (static_cast<UINT32>(pRecord[FACTION_MASK_OFFSET + 2]) << 16) |
           (static_cast<UINT32>(pRecord[FACTION_MASK_OFFSET + 3]) << 24);
}

// A name that fills zName may have no terminator, so the array's size ends the scan too.
WideString NPCName(const NPCNode* pNode)
{
    if (pNode == nullptr || pNode->pNPCData == nullptr)
        return {};
    const WCHAR16* wzName = pNode->pNPCData->zName;
    size_t length = 0;
    while (length < std::size(pNode->pNPCData->zName) && wzName[length] != 0)
        ++length;
    return WideString(wzName, length);
}
} // namespace

// The order decides: own name first, then factions, then places and their aliases; -1 means no
// answer, which SubmitTypedText turns into node 118.
INT32 DefaultTopicNode(const NPCNode* pNode, const char16_t* wzWord)
{
    if (wzWord == nullptr)
        return -1;
    const WideString word = wzWord;
    const WideString name = NPCName(pNode);
    // The empty test keeps a nameless NPC from taking an empty topic as its name.
    if (!name.empty() && SameWord(word, name.c_str()))
        return NODE_OWN_NAME;
    const UINT32 uiMask = NPCFactionMask(pNode);
    // A faction's name ends the search even when the NPC doesn't belong to it.
    for (const FactionTopic& faction : FACTION_TOPICS)
        if (SameWord(word, faction.wzName))
            return (uiMask & faction.uiMask) != 0 ? faction.iNode : -1;
    if (SameWord(word, KZETH) && (uiMask & KZETH_MASK) != 0)
        return KZETH_NODE;
    for (const PlaceTopic& place : PLACES)
        if (SameWord(word, place.wzName))
            return DirectionNode(place.iPlace);
    for (const PlaceTopic& alias : PLACE_ALIASES)
        if (SameWord(word, alias.wzName))
            return DirectionNode(alias.iPlace);
    return -1;
}

// True means the number is a known place, even with no buffer to fill. The name is cut to fit and
// terminated: "Swamp" with a capacity of 5 becomes "Swam". An unknown number leaves the buffer
// untouched. Aliases are not searched, so place 11 gives "Mt. Korvath".
bool GetPlaceName(INT32 iPlace, char16_t* wzName, UINT32 uiCapacity)
{
    for (const PlaceTopic& place : PLACES)
    {
        if (place.iPlace != iPlace)
            continue;
        if (wzName != nullptr && uiCapacity > 0)
        {
            const WideString name = place.wzName;
            const size_t length = std::min<size_t>(name.size(), uiCapacity - 1);
            std::copy_n(name.begin(), length, wzName);
            wzName[length] = 0;
        }
        return true;
    }
    return false;
}
