#pragma once
// What the game state and the rendering layer ask of the animated world
// objects: the missile and spell tables, and the camera shake.

#include "platform/Types.h"

struct ItemRep;

class ObjectServices
{
  public:
    virtual ~ObjectServices() = default;

    virtual bool LoadMissileTables() = 0;
    virtual void FreeMissileTables() = 0;
    virtual bool LoadSpellTables() = 0;
    virtual void FreeSpellTables() = 0;

    // 3, 5, 8, 11, 14 or 18 for spell levels 2 to 7, else 1.
    virtual UINT32 GetSpellTableTier(UINT32 uiSpell) = 0;

    // A running camera shake gives its offset (three floats).
    virtual bool CameraShakeOffset(float* pOffset) = 0;

    // Item models (ItemRep): read from Data\Items3D\<name>.itm.
    virtual bool LoadItemRep(const char* zName, ItemRep** ppRep) = 0;
    virtual void DestroyItemRep(ItemRep* pRep) = 0;
    virtual void ItemSetPosition(ItemRep* pRep, const float* pPosition) = 0;
    virtual void ItemGetPosition(ItemRep* pRep, float* pPosition) = 0;
    virtual void ItemRepSetRotation(ItemRep* pRep, INT32 iDegrees) = 0;
    virtual void ItemAddToWorld(ItemRep* pRep) = 0;
    virtual void ItemRemoveFromWorld(ItemRep* pRep) = 0;
    virtual void ItemSetRepFlags(ItemRep* pRep, UINT32 uiMask, bool fOn) = 0;
    virtual UINT32 ItemGetRepFlags(ItemRep* pRep) = 0;
    virtual void ItemSetHighlight(ItemRep* pRep, bool fOn) = 0;
    virtual bool ItemIsUnderMouse(ItemRep* pRep) = 0;
    // -1 without bounds.
    virtual float ItemDistanceFromCamera(ItemRep* pRep) = 0;
    virtual bool ItemGetBounds(ItemRep* pRep, float* pMin, float* pMax) = 0;
    virtual void ItemGetTopPosition(ItemRep* pRep, float* pPosition) = 0;
    virtual void* ItemRepGetNode(ItemRep* pRep) = 0;
    virtual void ItemStartGlow(ItemRep* pRep) = 0;
    // Fires the model's trigger; false when it refuses the taking.
    virtual bool ItemFireTrigger(ItemRep* pRep) = 0;
    virtual bool IsPointInCameraView(const float* pPoint) = 0;
    virtual void Monster3DFreezeAll() = 0;
};
