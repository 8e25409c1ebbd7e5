/*
 * Finds a class row by linear search; library identifiers give null.
 */
#include "render/dvClassIds.h"

const dvClassInfo* FindEngineClassInfo(UINT32 uiID)
{
    for (const dvClassInfo& info : DV_CLASS_TABLE)
    {
        if (info.uiID == uiID)
            return &info;
    }
    return nullptr;
}
