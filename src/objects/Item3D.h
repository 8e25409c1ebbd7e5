#pragma once
// 3D item models: the item object (a graphic object of kind 2) and its
// representation, one static mesh read from "Data\Items3D\<name>.itm", which
// spins, glows, is highlighted in one of two colours, is placed through its
// placement record and can be picked with the mouse.

#include "objects/GrObject.h"
#include "objects/Placement.h"
#include "platform/Types.h"
#include "world/Vector3.h"

class Trigger;
class dvModelInstance;
struct Item;
struct MeshReadInfo;
struct World;

inline constexpr UINT8 ITEM_FILE_VERSION = 2;
inline constexpr const char* ITEM_MODEL_FOLDER = "Data\\Items3D";
inline constexpr const char* ITEM_BITMAP_FOLDER = "Data\\Items3D\\Bitmaps";
inline constexpr const char* ITEM_NODE_NAME = "ItemRep::ReadFromFile";

inline constexpr UINT32 ITEM_FLAG_GLOWING = 0x1;
inline constexpr UINT32 ITEM_FLAG_SPINNING = 0x2;
inline constexpr UINT32 ITEM_FLAG_MAGENTA = 0x10;
inline constexpr UINT32 ITEM_FLAG_GLOW_RISING = 0x20;
inline constexpr UINT32 ITEM_FLAG_LOADED = 0x40;
inline constexpr UINT32 ITEM_FLAG_CYAN = 0x80;

inline constexpr float ITEM_GLOW_STEP = 0.05f;
inline constexpr float ITEM_GLOW_MIN = 0.25f;
inline constexpr float ITEM_GLOW_MAX = 1.0f;
// Minus pi/16 about the vertical axis per update.
inline constexpr double ITEM_SPIN_STEP = -0.1963495375;
inline constexpr float ITEM_TOP_FRACTION = 0.66f;
inline constexpr UINT32 ITEM_TIMER_MS = 10000;

struct ItemRep : Placement
{
    ~ItemRep() override;

    dvModelInstance* m_psrMesh = nullptr; // one reference held
    Vector3 vBoxMin{0, 0, 0};
    Vector3 vBoxMax{0, 0, 0};
    float flRadius = 0.0f;
    float flGlowLevel = 0.0f;
    UINT32 uiFlags = ITEM_FLAG_GLOW_RISING;
    Item* pItem = nullptr; // the object that owns this representation
    // The radar has shown the item once: it keeps showing it out of sight.
    UINT8 fRadarSeen = 0;

    // Reads the mesh record at the context's file position, its bitmaps from
    // the item bitmap folder; without fFresh a model of the same name already
    // read becomes an instance of it.
    bool ReadFromFile(MeshReadInfo* pInfo, const char* pacName, bool fFresh);
    void UpdateBounds();
};

struct Item : GrObject
{
    Item();
    ~Item() override;

    ItemRep* m_pRep = nullptr;   // owned
    Trigger* pTrigger = nullptr; // not owned
    UINT32 uiTimer = 0;
};

// Reads "Data\Items3D\<name>.itm" into a new item: false for a file of
// another version or a bad name; a missing file is fatal.
bool LoadItemRep(void* pWorld, const char* pacName, Item** ppItem, bool fFresh);

UINT32 ItemSetRepFlags(ItemRep* pRep, UINT32 uiMask, bool fOn);
void ItemSetPosition(ItemRep* pRep, const Vector3& position);
void ItemSetFacing(ItemRep* pRep, float flAngle);
void ItemUpdate(ItemRep* pRep);
void ItemAddToWorld(ItemRep* pRep, World* pWorld);
void ItemRemoveFromWorld(ItemRep* pRep, World* pWorld);
void ItemUpdateSceneNode(ItemRep* pRep);
bool ItemGetBounds(const ItemRep* pRep, Vector3* pMin, Vector3* pMax);
Vector3 ItemGetTopPosition(const ItemRep* pRep);
bool ItemGetWorldBounds(const ItemRep* pRep, Vector3* pMin, Vector3* pMax);
void ItemSetHighlight(ItemRep* pRep, bool fOn);
bool ItemIsUnderMouse(const ItemRep* pRep);
float ItemDistanceToCamera(const ItemRep* pRep, World* pWorld);
void ItemStartTimer(ItemRep* pRep);
bool ItemTimerRunning(const ItemRep* pRep);
bool ItemFireTrigger(ItemRep* pRep);
