#pragma once
// The item that heads a container's pile: a chest's trigger gathers its
// treasure under a world item of this number, so the item database reaches
// that far (the numbers between the demo's own items and it are spare,
// unnamed records that nothing draws).

#include "demo/DemoTables.h"
#include "level/Trigger.h"

inline constexpr UINT32 DEMO_CONTAINER_ITEM = TRIGGER_CONTAINER_ITEM;

const DemoItem& DemoContainerItem();
// A spare record between the demo's items and the container's.
const DemoItem& DemoSpareItem();
