// The spell description database: its strings read by number, as the spell
// information dialog reads a spell's description, and laid out in its list.

#include "TextDatabaseFuzzCommon.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t uiSize)
{
    return fuzz::RunTextDatabase(
        {SPELL_DESC_DATABASE, ControlRect{17, 67, 287, 252}, u"Description: "}, pData, uiSize);
}
