#pragma once
// The collision side of a collidable prop: its triangles in world space as
// collision surfaces, its state as the path planner sees it, the
// conditional waypoints and links it can block, the door trigger that
// governs passage, and the items lying on it.

#include <vector>

#include "platform/Types.h"
#include "world/GameData.h"
#include "world/Vector3.h"

class Trigger;
class srNode;
struct ITEM_STRUCT;

// GDProp flags.
inline constexpr UINT16 GDPROP_DOOR_TRIGGER = 0x2;
inline constexpr UINT16 GDPROP_MOVING = 0x4;
inline constexpr UINT16 GDPROP_DOOR_OPENABLE = 0x8;
inline constexpr UINT16 GDPROP_NO_STATE = 0xFFFF;
// Door bits given to the path planner's nodes of the prop's frame.
inline constexpr UINT32 GDPROP_DOOR_CAN_OPEN = 0x8000000;
inline constexpr UINT32 GDPROP_DOOR_CANNOT_OPEN = 0x28000000;
inline constexpr float GDPROP_NO_MIDDLE_HEIGHT = -10000000.0f;
// The number lists grow by this many entries.
inline constexpr size_t GDPROP_LIST_STEP = 10;

class GDProp
{
  public:
    // The compiler form: a zeroed record.
    GDProp();
    // Takes the prop's part node at a frame; asks the path planner (when
    // there is one) for the prop by name and lets it offer every
    // conditional waypoint and link; then updates as settled.
    GDProp(srNode* pNode, const char* zName, INT32 iFrame, UINT8 ubA, UINT8 ubB);
    GDProp(const GDProp&) = delete;
    GDProp& operator=(const GDProp&) = delete;
    ~GDProp();

    void Update(srNode* pNode, bool fSettled, INT32 iState, UINT8 ubA, UINT8 ubB);
    void SetTrigger(Trigger* pTrigger);
    Trigger* GetTrigger() const { return m_pTrigger; }
    bool CheckConditionalWayPt(UINT16 usWayPt, UINT32 uiCellX, UINT32 uiCellZ);
    bool CheckConditionalWayPtLink(UINT16 usLink, UINT32 uiAX, UINT32 uiAZ, UINT32 uiBX,
                                   UINT32 uiBZ);
    // The box over every vertex, stored and returned, with the heights.
    void GetWaypointBox(Vector3* pMin, Vector3* pMax);
    bool IsCellInBox(UINT32 uiCellX, UINT32 uiCellZ) const;
    bool TouchesBox(const Vector3& boxMin, const Vector3& boxMax) const;
    bool HasItems() const { return !m_items.empty(); }
    void AddItem(ITEM_STRUCT* pItem);
    void RemoveItem(ITEM_STRUCT* pItem);

    UINT16 m_usFlags = 0;
    UINT16 m_usState = GDPROP_NO_STATE;
    UINT32 m_ulPathId = 0;
    UINT16 m_usLinkCount = 0;
    UINT16 m_usWayPtCount = 0;
    std::vector<UINT16> m_pusLinks;
    std::vector<UINT16> m_pusWayPts;
    INT32 m_iSurfaceCount = 0;
    INT32 m_iVertexCount = 0;
    std::vector<GDSurface> m_pGDSurfaces;
    std::vector<Vector3> m_pVertices;
    Trigger* m_pTrigger = nullptr;
    float m_aflHeightRange[3] = {0.0f, GDPROP_NO_MIDDLE_HEIGHT, 0.0f};
    Vector3 m_vMin{0, 0, 0};
    Vector3 m_vMax{0, 0, 0};
    UINT16 m_ausCellBox[4] = {0, 0, 0, 0}; // min x, max x, min z, max z
    std::vector<ITEM_STRUCT*> m_items;

  private:
    void BuildSurfaces(srNode* pNode, UINT8 ubA, UINT8 ubB);
    UINT32 DoorBits(bool fRemember);
};

// Appends a number to a list that grows by whole steps of ten.
void AppendGrowing(std::vector<UINT16>* pList, UINT16* pusCount, UINT16 usValue);
