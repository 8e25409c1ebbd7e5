#pragma once
// What the game state and the rendering layer ask of the animated world
// objects: the missile and spell tables, the object bookkeeping and the
// camera shake.

#include "platform/Types.h"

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

    // The engine's bookkeeping of world objects, started with two limits (-1
    // for the default) by 3D start-up and shut down by 3D shutdown.
    virtual void StartObjectBookkeeping(INT32 iLimit1, INT32 iLimit2) = 0;
    virtual void ShutdownObjectBookkeeping() = 0;

    // A running camera shake gives its offset (three floats).
    virtual bool CameraShakeOffset(float* pOffset) = 0;
};
