/*
 * Two fixed item records, each built on the first call and returned by reference, so every caller
 * sees the same object for the whole run.
 */
#include "demo/DemoContainers.h"

namespace
{
constexpr Dice kDemoContainerNoDice = {0, 0, 0};
} // namespace

const DemoItem& DemoContainerItem()
{
    // Weightless and worth nothing: the pile is never carried.
    static const DemoItem item = {
        u"Treasure",          0, 0, 0, 0, -1, kDemoContainerNoDice, 0, 0, 0, 0,
        kDemoContainerNoDice, 0, 0, 0, 0, 0};
    return item;
}

const DemoItem& DemoSpareItem()
{
    static const DemoItem item = {
        u"", 0, 0, 0, 0, -1, kDemoContainerNoDice, 0, 0, 0, 0, kDemoContainerNoDice, 0, 0, 0, 0, 0};
    return item;
}
