#include "screens/OptionsScreen.h"

#include <memory>

namespace
{
std::unique_ptr<UINT32[]> s_puiPageRegionSets;
} // namespace

bool OptionsScreenInit()
{
    s_puiPageRegionSets = std::make_unique<UINT32[]>(OPTIONS_PAGE_TYPE_COUNT);
    return true;
}

bool OptionsScreenShutdown()
{
    s_puiPageRegionSets.reset();
    return true;
}

UINT32* OptionsPageRegionSet(UINT32 uiPageType)
{
    if (!s_puiPageRegionSets || uiPageType >= OPTIONS_PAGE_TYPE_COUNT)
        return nullptr;
    return &s_puiPageRegionSets[uiPageType];
}
