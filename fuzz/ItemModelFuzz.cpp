// The 3D item model reader: the input is "Data\Items3D\fuzz.itm", read as a
// world item's model (alternately fresh and shared by name), then placed,
// spun, made to glow and measured as the world does each frame.

#include <cstdint>

#include "FuzzFrame.h"
#include "FuzzSupport.h"
#include "objects/Item3D.h"
#include "sr/srCore.h"

namespace
{
constexpr int UPDATES = 4;

void Prepare()
{
    static bool s_fDone = false;
    if (s_fDone)
        return;
    s_fDone = true;
    fuzz::QuietFailures();
    fuzz::GameDirectory();
    srInit();
}

void Use(ItemRep* pRep)
{
    ItemSetPosition(pRep, Vector3(100, 0, 100));
    ItemSetFacing(pRep, 1.0f);
    ItemSetRepFlags(pRep, ITEM_FLAG_SPINNING | ITEM_FLAG_GLOWING | ITEM_FLAG_CYAN, true);
    for (int i = 0; i < UPDATES; ++i)
        ItemUpdate(pRep);
    Vector3 lo, hi;
    ItemGetWorldBounds(pRep, &lo, &hi);
    volatile float flTop = ItemGetTopPosition(pRep).y + pRep->flRadius;
    (void)flTop;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t uiSize)
{
    Prepare();
    fuzz::WriteGameFile("Data\\Items3D\\fuzz.itm", pData, uiSize);
    int iWorld = 0;
    Item* pItem = nullptr;
    try
    {
        if (LoadItemRep(&iWorld, "fuzz", &pItem, uiSize % 2 == 0) && pItem != nullptr)
            Use(pItem->m_pRep);
    }
    catch (const fuzz::FatalError&)
    {
    }
    delete pItem;
    fuzz::EndOfFrame();
    return 0;
}
