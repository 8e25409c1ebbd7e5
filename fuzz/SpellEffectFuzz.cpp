// The spell effect database: its strings read by number, as the spell
// information dialog reads a spell's effect text, and laid out in its list.

#include "TextDatabaseFuzzCommon.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t uiSize)
{
    return fuzz::RunTextDatabase(
        {SPELL_EFFECT_DATABASE, ControlRect{17, 67, 287, 252}, u"Effect: "}, pData, uiSize);
}
