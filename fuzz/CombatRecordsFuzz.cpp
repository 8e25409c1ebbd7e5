// Source and target records as a saved game's monster and party records
// carry them: the input is cut into stored sources (52 bytes) and targets
// (32 bytes), each is read and, when taken, asked what combat asks of it.

#include <cstdint>
#include <cstring>

#include "FuzzSupport.h"
#include "combat/SourceTarget.h"
#include "platform/LittleEndian.h"

namespace
{
void UseSource(const Source& source)
{
    SourceIsCharacter(&source, true);
    SourceIsMonster(&source, true);
    SourceMessagePalette(&source);
    // The round trip keeps every bit: compared as stored, since a position
    // that is not a number equals nothing, itself included.
    UINT8 image[SOURCE_IMAGE_SIZE];
    StoreSource(source, image);
    Source again;
    UINT8 imageAgain[SOURCE_IMAGE_SIZE];
    if (!LoadSource(image, &again, "fuzz"))
        __builtin_trap();
    StoreSource(again, imageAgain);
    if (std::memcmp(image, imageAgain, sizeof(image)) != 0)
        __builtin_trap();
}

void UseTarget(const Source& source, const Target& target)
{
    for (INT32 iKind = TARGET_NEED_NONE; iKind <= TARGET_NEED_SELF + 1; ++iKind)
        TargetMatchesKind(&target, iKind);
    SourceTargetMessagePalette(&source, &target);
    TargetOnWrongSide(&source, &target, true, true);
    UINT8 image[TARGET_IMAGE_SIZE];
    StoreTarget(target, image);
    Target again;
    UINT8 imageAgain[TARGET_IMAGE_SIZE];
    if (!LoadTarget(image, &again, "fuzz"))
        __builtin_trap();
    StoreTarget(again, imageAgain);
    if (std::memcmp(image, imageAgain, sizeof(image)) != 0)
        __builtin_trap();
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t uiSize)
{
    fuzz::QuietFailures();
    constexpr size_t PAIR = SOURCE_IMAGE_SIZE + TARGET_IMAGE_SIZE;
    for (size_t at = 0; at + PAIR <= uiSize; at += PAIR)
    {
        Source source;
        if (LoadSource(pData + at, &source, "fuzz"))
            UseSource(source);
        Target target;
        // A stored item slot never becomes a pointer, so an item target
        // read here names no item.
        if (LoadTarget(pData + at + SOURCE_IMAGE_SIZE, &target, "fuzz") &&
            target.iType != TARGET_TYPE_ITEM)
            UseTarget(source, target);
    }
    return 0;
}
