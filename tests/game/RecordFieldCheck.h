#pragma once
// Checks that writing a field of a packed record through its name lands at
// the offset and width a file format gives, and nowhere else.

#include <gtest/gtest.h>

#include <bit>
#include <cstring>
#include <memory>
#include <string>
#include <type_traits>
#include <vector>

#include "platform/Types.h"

namespace recordcheck
{
// The bytes 0x11, 0x22, 0x33, ... as a value of the field's type.
template <typename T> T Pattern()
{
    static_assert(std::is_trivially_copyable_v<T>);
    unsigned char abBytes[sizeof(T)];
    for (size_t i = 0; i < sizeof(T); ++i)
    {
        abBytes[i] = static_cast<unsigned char>(0x11 * (i % 15 + 1));
    }
    T value;
    std::memcpy(&value, abBytes, sizeof(T));
    return value;
}

template <typename R> struct FieldCase
{
    const char* zName;
    size_t offset;
    size_t width;
    void (*set)(R&);
};

template <typename R> void ExpectFieldsAtOffsets(const std::vector<FieldCase<R>>& cases)
{
    for (const FieldCase<R>& field : cases)
    {
        SCOPED_TRACE(field.zName);
        auto pRecord = std::make_unique<R>();
        std::memset(static_cast<void*>(pRecord.get()), 0, sizeof(R));
        field.set(*pRecord);
        const auto* pBytes = reinterpret_cast<const unsigned char*>(pRecord.get());
        ASSERT_LE(field.offset + field.width, sizeof(R));
        for (size_t i = 0; i < sizeof(R); ++i)
        {
            const bool fInside = i >= field.offset && i < field.offset + field.width;
            const unsigned expected =
                fInside ? static_cast<unsigned char>(0x11 * ((i - field.offset) % 15 + 1)) : 0;
            if (pBytes[i] != expected)
            {
                ADD_FAILURE() << "byte " << i << " is " << unsigned(pBytes[i]) << ", expected "
                              << expected;
                break;
            }
        }
    }
}
} // namespace recordcheck

// One row: the field expression (member path), its offset and its width.
#define RECORD_FIELD(R, expr, offset, width)                                                       \
    recordcheck::FieldCase<R>                                                                      \
    {                                                                                              \
#expr, offset, width,                                                                      \
            [](R & r) { r.expr = recordcheck::Pattern<std::remove_cvref_t<decltype(r.expr)>>(); }  \
    }
