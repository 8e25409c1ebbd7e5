// Level 18, the main floor of the Vorrak castle: the demon at the altar and
// the platform that lays out the ascension garments.

#include "game/GameplayInit.h"
#include "game/ItemManager.h"
#include "game/MonsterManager.h"
#include "level/scripts/LevelScripts.h"
#include "level/scripts/MasterFunctionList.h"

namespace
{
// The content keys of the level: trigger, variable and position names.
namespace keys
{
constexpr const char* ALTAR_BOX = "AltarBox";
constexpr const char* PLATFORM = "platformtrigger";
constexpr const char* PLATFORM_1 = "platformtrigger01";
constexpr const char* PLATFORM_2 = "platformtrigger02";
constexpr const char* STEP_3 = "RAM03";
constexpr const char* STEP_7 = "RAM07";
constexpr const char* STEP_11 = "RAM11";
constexpr const char* DEMON_APPEARED = "LezboDemonAppeared";
constexpr const char* DEMON_POSITION = "NP_Al-Vaelthor";
constexpr const char* ROBE_POSITION = "NP_CRobe";
constexpr const char* HELM_POSITION = "NP_CHelm";
constexpr const char* DAGGER_POSITION = "NP_CDagger";
} // namespace keys

constexpr UINT32 DEMON_SPECIES = 292;
constexpr INT32 ALTAR_ITEM = 508;
constexpr UINT32 WORLD_ITEM_MODEL_FLAGS = 3;

// Pairs an item number with the named position where Platform lays it.
struct PlacedItem
{
    INT32 iItem;
    const char* zPosition;
};
constexpr PlacedItem GARMENTS[] = {
    {509, keys::ROBE_POSITION}, {510, keys::HELM_POSITION}, {511, keys::DAGGER_POSITION}};

bool AltarBox(Trigger* pTrigger)
{
    // In ascension the altar places no demon and leaves its required item unchanged.
    if (gStatus.fAscension)
        return true;
    if (VariableOr(keys::DEMON_APPEARED, 0) == 1)
        return true;
    // Stored as 1, the value tested above, so the demon is placed once even if the trigger fires
    // again.
    StoreVariable(keys::DEMON_APPEARED, 1);
    CreateMonsterGroupAtNamed(DEMON_SPECIES, 1, keys::DEMON_POSITION, DISP_NEUTRAL, true);
    // The altar asks for item 508 only from the firing that placed the demon onwards; before that
    // the trigger keeps the requirement it came with.
    pTrigger->iRequiredItem = ALTAR_ITEM;
    return true;
}

bool Platform(Trigger*)
{
    for (const PlacedItem& garment : GARMENTS)
    {
        Vector3 at;
        // A missing position skips that garment alone; the others are still laid out.
        if (!FindPosition(garment.zPosition, &at))
            continue;
        const float position[3] = {at.x, at.y, at.z};
        ITEM_STRUCT* pItem =
            CreateNewWorldItem(garment.iItem, position, WORLD_ITEM_MODEL_FLAGS, true);
        if (pItem != nullptr)
            ActivateItem(pItem);
    }
    // The steps are handed on in a chain: this platform turns on RAM03, Platform1 swaps it for
    // RAM07 and Platform2 swaps that for RAM11. The first step goes on even if a garment could not
    // be placed.
    SetTriggerActive(keys::STEP_3, true);
    return true;
}

bool Platform1(Trigger*)
{
    SetTriggerActive(keys::STEP_3, false);
    SetTriggerActive(keys::STEP_7, true);
    return true;
}

bool Platform2(Trigger*)
{
    SetTriggerActive(keys::STEP_7, false);
    SetTriggerActive(keys::STEP_11, true);
    return true;
}

constexpr LevelBinding BINDINGS[] = {
    {keys::ALTAR_BOX, AltarBox},
    {keys::PLATFORM, Platform},
    {keys::PLATFORM_1, Platform1},
    {keys::PLATFORM_2, Platform2},
};
} // namespace

void BindVorrakMainFloor()
{
    BindTriggers(BINDINGS);
}
