#pragma once
// The indexed text databases of the information dialogs for the demo's items
// and spells: the item descriptions ("Data\Databases\ItemDesc.dbs", string n
// for item n) and the spell effect and description texts
// ("Data\Databases\SpellEffect.dbs", "Data\Databases\SpellDesc.dbs", string
// n for spell n), stored scrambled as the game's own are.

#include <string>
#include <vector>

#include "demo/DemoData.h"

// The texts, one per item and one per spell number, in order.
std::vector<std::u16string> DemoItemDescriptions();
std::vector<std::u16string> DemoSpellEffects();
std::vector<std::u16string> DemoSpellDescriptions();

std::vector<DemoFile> BuildDemoDescriptionFiles();
