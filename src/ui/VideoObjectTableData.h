#pragma once
// Inside the image table: the built-in rows and files and the default item
// image names.

#include "ui/VideoObjectManager.h"

inline constexpr UINT32 DEFAULT_ITEM_IMAGE_COUNT = 145;

struct BuiltInTableCounts
{
    UINT32 uiFiles;
    UINT32 uiRows;
};

// Writes the built-in entries from the start of both arrays; answers how
// many of each it wrote.
BuiltInTableCounts BuildImageTable(ImageFileEntry* pFiles, ImageRow* pRows);
// The image file name of an item subtype without a cursor image of its own;
// null for a subtype outside the table.
const char* DefaultItemImageName(UINT32 uiSubtype);
