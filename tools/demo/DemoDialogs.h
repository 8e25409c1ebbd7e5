#pragma once
// The images of the list box, message, item pile and amount split dialogs:
// edge and inlay sets, arrows, thumbs, confirmation buttons, the pile's rows
// and panel, the split dialog's pieces and the gold picture.

#include <vector>

#include "demo/DemoData.h"

std::vector<DemoFile> BuildDemoPickerDialogImages();
