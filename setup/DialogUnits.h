// Dialog units: the layout of the dialog is given in units of the dialog
// font, a quarter of its average character width across and an eighth of its
// height down, so that the dialog grows with its font.
#pragma once

struct DialogBaseUnits
{
    int iCharWidth = 6;   // average character width in pixels
    int iCharHeight = 13; // character height in pixels
};

struct PixelRect
{
    int x = 0;
    int y = 0;
    int cx = 0;
    int cy = 0;

    bool operator==(const PixelRect&) const = default;
};

// The average character width of a font as dialogs measure it: the width of
// the 52 letters "A" to "Z" and "a" to "z" over 26, halved and rounded.
int DialogAverageCharWidth(int iLettersWidth);

int DialogUnitsToPixelsX(int iUnits, const DialogBaseUnits& base);
int DialogUnitsToPixelsY(int iUnits, const DialogBaseUnits& base);
PixelRect DialogRectToPixels(int x, int y, int cx, int cy, const DialogBaseUnits& base);
