/*
 * Turns dialog units into whole pixels, scaling by the font's measured width and height in integer
 * arithmetic.
 */
#include "setup/DialogUnits.h"

namespace
{
// a * b / c rounded half away from zero.
int MulDivRounded(int a, int b, int c)
{
    // The product is widened to 64 bits so that it can't overflow an int.
    long long product = static_cast<long long>(a) * b;
    long long half = c / 2;
    return static_cast<int>(product >= 0 ? (product + half) / c : (product - half) / c);
}
} // namespace

int DialogAverageCharWidth(int iLettersWidth)
{
    // Adding 1 before halving rounds up: 338 pixels / 26 = 13, then 14 / 2 = 7.
    return (iLettersWidth / 26 + 1) / 2;
}

int DialogUnitsToPixelsX(int iUnits, const DialogBaseUnits& base)
{
    return MulDivRounded(iUnits, base.iCharWidth, 4);
}

int DialogUnitsToPixelsY(int iUnits, const DialogBaseUnits& base)
{
    return MulDivRounded(iUnits, base.iCharHeight, 8);
}

PixelRect DialogRectToPixels(int x, int y, int cx, int cy, const DialogBaseUnits& base)
{
    return {DialogUnitsToPixelsX(x, base), DialogUnitsToPixelsY(y, base),
            DialogUnitsToPixelsX(cx, base), DialogUnitsToPixelsY(cy, base)};
}
