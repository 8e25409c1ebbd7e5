#pragma once
// The options screen (row 10 of the screen table): what lives for the whole
// run. Each page type keeps one region set across visits; the table of
// their ids is made at start and freed at shutdown.

#include "platform/Types.h"

inline constexpr UINT32 OPTIONS_PAGE_TYPE_COUNT = 14;

bool OptionsScreenInit();
bool OptionsScreenShutdown();
// The region-set id slot of a page type; null outside the table or before
// Init.
UINT32* OptionsPageRegionSet(UINT32 uiPageType);
