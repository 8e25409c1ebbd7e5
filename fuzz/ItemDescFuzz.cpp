// The item description database: its strings read by number, as the item
// information dialog reads an item's description, and laid out in its list.

#include "TextDatabaseFuzzCommon.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t uiSize)
{
    return fuzz::RunTextDatabase(
        {ITEM_DESC_DATABASE, ControlRect{72, 74, 342, 239}, u"Description: "}, pData, uiSize);
}
