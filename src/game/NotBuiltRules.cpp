// Routines of the game rules that are declared in their modules' headers but
// not written yet: each reports itself through ReportNotBuilt and answers
// none, false or 0. A module that lands removes its routines from here.

#include "game/GameplayCode.h"
#include "game/GameplayMods.h"
#include "game/GameplayTime.h"
#include "game/MonsterManager.h"
#include "services/NotBuilt.h"

// ---- Gameplay Mods
void FlagPartyLightRecheck()
{
    ReportNotBuilt("GameplayMods.FlagPartyLightRecheck");
}

// ---- GameplayCode
const char16_t* CharPossessiveWord(INT32)
{
    ReportNotBuilt("GameplayCode.CharPossessiveWord");
    return u"";
}
