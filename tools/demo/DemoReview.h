#pragma once
// The review-character screen's pictures of the demo data set, drawn in
// code: its page backgrounds, buttons, slot highlights, body pictures and
// bars, the small portraits, the condition and enchantment icons it shows
// and the item pictures of the demo's items.

#include <vector>

#include "demo/DemoData.h"

std::vector<DemoFile> BuildDemoReviewImages();
