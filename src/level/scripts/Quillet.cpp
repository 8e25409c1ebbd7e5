// Levels 25 and 26, the Quillet villages: the fountain, the vines, Hogar's
// meat, the urns that disarm the pagoda, the clean-up after the Quillets
// were killed, and the offering items the party lays down at an offering
// place.

#include "game/AttributesSkills.h"
#include "game/CharacterRecord.h"
#include "game/ConditionsEnchantments.h"
#include "game/GameplayCode.h"
#include "game/GameplayInit.h"
#include "game/HealthStaminaMana.h"
#include "game/ItemManager.h"
#include "game/MonsterGroup.h"
#include "game/MonsterManager.h"
#include "game/NPCScriptingFacts.h"
#include "game/PCItem.h"
#include "game/UtilityFunctions.h"
#include "level/MonGen.h"
#include "level/TriggerVariables.h"
#include "level/scripts/LevelScripts.h"
#include "level/scripts/MasterFunctionList.h"
#include "platform/Clock.h"
#include "platform/DebugOutput.h"
#include "services/ConversationServices.h"
#include "services/InterfaceServices.h"
#include "services/MainScreenServices.h"
#include "services/ObjectServices.h"
#include "services/ServiceRegistry.h"
#include "sr/srAssert.h"

namespace
{
// The content keys of the two levels: trigger, variable, position,
// generator, encounter table, script and sound names.
namespace keys
{
// Handles the triggers of two village levels, replaces dead villagers' groups on loading, and
// processes offering items used by the party. Both binding functions bind their handlers and then
// run the same clean-up, which works once per village and only after the killing fact is set.
// Trigger variables mark what has been done, so experience and clean-up are not repeated. The
// offering functions stand apart from the trigger tables: they take an item directly and ask the
// region whether it accepts offerings.
constexpr const char* FOUNTAIN = "Fount_randomFX";
constexpr const char* VINE_A = "GoodaVine_A";
constexpr const char* VINE_B = "GoodaVine_B";
constexpr const char* MEAT_MAKER = "Meat_Maker";
constexpr const char* MEAT_POSITION = "Meat_Position";
constexpr const char* MEAT_BOX = "Meat_Box";
constexpr const char* GIVE_ZULU = "Give_Zulu";
constexpr const char* URN_TRIGGERS[] = {"URN_Trigger_01", "URN_Trigger_02", "URN_Trigger_03",
                                        "URN_Trigger_04"};
constexpr const char* URNS[] = {"Urn1", "Urn2", "Urn3", "Urn4"};
constexpr const char* PAGODA = "PAGODA";
constexpr const char* QUILLET1_KILLED = "Quillet1Killed";
constexpr const char* QUILLET2_KILLED = "Quillet2Killed";
constexpr const char* HOGAR_DRUGGED_EXP = "HogarDruggedGivenExp";
constexpr const char* QUILLETS = "Quillets";
constexpr const char* DEAD_QUILLETS = "Dead Quillets";
constexpr const char* SHAMAN_DYING = "VOC_SHAMAN_DYING";
constexpr const char* MYSTICAL_SHAMAN = "NP_MysticalShaman";
constexpr const char* HOGAR_SCRIPT = "MoveHogar.msf";
constexpr const char* HOGAR_DRUGGED_SCRIPT = "MoveHogarDrugged.msf";
constexpr const char* FOUNTAIN_SOUND = "Data\\Sound\\misc\\fountain_magic.wav";
} // namespace keys

constexpr UINT32 FACT_QUILLETS_KILLED = 553;
// The ally number of the Quillet species, and the species that replaces them.
constexpr INT32 QUILLET_ALLIES = 13;
constexpr UINT32 DEAD_QUILLET_SPECIES = 446;
constexpr UINT32 DYING_SHAMAN_SPECIES = 205;
constexpr UINT32 HOGAR_SPECIES = 468;
constexpr INT32 MEAT_ITEM = 436;
constexpr INT32 DRUGGED_MEAT_ITEM = 450;
constexpr UINT32 HOGAR_DRUGGED_EXPERIENCE = 500;
// A leader whose worst condition is above this sleeps or worse: he eats nothing.
constexpr UINT32 HOGAR_AWAKE_LIMIT = 14;
constexpr UINT32 TEXT_NO_EFFECT = 2402;
constexpr UINT32 TEXT_NO_EFFECT_PALETTE = 15;
constexpr INT32 VINE_A_ITEM = 365;
constexpr INT32 VINE_B_ITEM = 366;
constexpr INT32 ZULU_ITEM = 435;
constexpr UINT32 WORLD_ITEM_MODEL_FLAGS = 3;
// Three filled urns are enough, although there are four.
constexpr INT32 URNS_TO_DISARM = 3;
constexpr INT32 MESSAGE_URNS_DONE = 20;
constexpr INT32 MESSAGE_URNS_WAITING = 19;

constexpr UINT32 FOUNTAIN_CONDITION = 9;
constexpr UINT32 FOUNTAIN_HEAL = 100;
constexpr UINT32 FOUNTAIN_STAMINA = 100;

// ---- the offerings ---------------------------------------------------------------------
constexpr INT32 OFFERING_ITEMS[] = {435, 451};
constexpr UINT32 TEXT_NOT_HERE = 2404;
constexpr UINT32 TEXT_OFFERED_451 = 2405;
constexpr UINT32 TEXT_OFFERED_435 = 2406;
constexpr UINT32 TEXT_SHAMAN_COMES = 2407;
constexpr UINT32 SHAMAN_SPECIES = 236;

void ScriptText(UINT32 uiText)
{
    GetConversationServices().QueueScriptText(GameTextOrEmpty(uiText));
}

void HandOut(INT32 iItem)
{
    CreateCursorItem(UINT32(iItem), true);
    GetInterfaceServices().SetItemCursor();
}

// ---- level 25 ----------------------------------------------------------------------------
bool Fountain(Trigger*)
{
    // One roll picks one effect: under 25 puts a condition on a random member, 25 to 49 restores
    // spell points, 50 to 74 heals, and the rest restores stamina. A roll of 60 heals everyone in
    // an occupied slot.
    const UINT32 uiRoll = Random(100);
    if (uiRoll < 25)
    {
        const INT32 iSlot = RandomPartyMember(FILTER_ANY, FILTER_ANY, -1, -1);
        const UINT32 uiTurns = 10 + Random(5);
        // A negative slot means that no member was found, and the condition is then skipped.
        if (iSlot >= 0)
            AddCharCondition(iSlot, FOUNTAIN_CONDITION, uiTurns, 0, false, true);
    }
    else if (uiRoll < 50)
        RestorePartySP(-1);
    else
    {
        for (INT32 iSlot = 0; iSlot < INT32(MAX_CHARS); ++iSlot)
        {
            // Empty party slots are passed over, so only present characters are healed or
            // refreshed.
            if (!CharOccupied(iSlot))
                continue;
            if (uiRoll < 75)
                HealCharacter(iSlot, FOUNTAIN_HEAL, true);
            else
                RestoreCharStamina(iSlot, FOUNTAIN_STAMINA, true);
        }
    }
    PlayLevelSound(keys::FOUNTAIN_SOUND);
    return true;
}

// Once the Quillets are dead their groups turn into the dead and their
// generators bring the dead from then on.
void CleanUpQuillets(bool fFirstVillage)
{
    // Each village has its own variable, so cleaning up one does not mark the other as done.
    const char* zDone = fFirstVillage ? keys::QUILLET1_KILLED : keys::QUILLET2_KILLED;
    if (!CheckFact(FACT_QUILLETS_KILLED) || VariableExists(zDone))
        return;
    // Groups are collected first and replaced afterwards, so the walk by index is finished before
    // the groups change.
    std::vector<MonsterGroupEntry*> quillets;
    for (UINT32 i = 0;; ++i)
    {
        // The first null entry marks the end of the list.
        MonsterGroupEntry* pGroup = GroupInfo(i);
        if (pGroup == nullptr)
            break;
        const MonsterDBRecord* pSpecies = GroupMonsterDB(pGroup);
        // Inactive groups and those without a species record are left alone.
        if (pGroup->fActive && pSpecies != nullptr && pSpecies->iAlliedFaction == QUILLET_ALLIES)
            quillets.push_back(pGroup);
    }
    for (MonsterGroupEntry* pGroup : quillets)
        if (ReplaceGroup(pGroup, DEAD_QUILLET_SPECIES) != nullptr)
            RemoveGroupMonsters(pGroup);

    const INT32 iLiving = FindEncounterTable(keys::QUILLETS);
    if (iLiving < 0)
        srAssertFail("iTable", __FILE__, __LINE__,
                     FormatString("Can't find monster table '%s'", keys::QUILLETS));
    const INT32 iDead = FindEncounterTable(keys::DEAD_QUILLETS);
    if (iDead < 0)
        srAssertFail("iTable", __FILE__, __LINE__,
                     FormatString("Can't find monster table '%s'", keys::DEAD_QUILLETS));
    // Checked again because execution may go on after a failed assertion; generators are switched
    // only when both tables were found.
    if (iLiving >= 0 && iDead >= 0)
        for (INT32 i = 0; i < GetMonGenCount(); ++i)
            if (MonGen* pGenerator = GetMonGen(i);
                pGenerator != nullptr && pGenerator->iTable == iLiving)
                pGenerator->SetTable(iDead);

    // Only the first village receives the dying shaman.
    if (fFirstVillage)
    {
        Vector3 at;
        if (!FindPosition(keys::SHAMAN_DYING, &at))
            srAssertFail("fFound", __FILE__, __LINE__, nullptr);
        else if (CreateGroup(DYING_SHAMAN_SPECIES, 1, at, true, false, true) == nullptr)
            srAssertFail("pShaman", __FILE__, __LINE__, nullptr);
    }
    // Set at the end, and also when an assertion above has failed, so the clean-up is not tried
    // again on the next load.
    DefineTriggerVariable(zDone, 1);
}

constexpr LevelBinding QUILLET1_BINDINGS[] = {{keys::FOUNTAIN, Fountain}};

// ---- level 26 ----------------------------------------------------------------------------
template <INT32 ITEM> bool GiveItem(Trigger*)
{
    HandOut(ITEM);
    return true;
}

bool MeatMaker(Trigger*)
{
    Vector3 at;
    // Without the named position no meat is created, yet the handler still returns true.
    if (!FindPosition(keys::MEAT_POSITION, &at))
        return true;
    const float position[3] = {at.x, at.y, at.z};
    if (ITEM_STRUCT* pMeat = CreateNewWorldItem(MEAT_ITEM, position, WORLD_ITEM_MODEL_FLAGS, true))
        ActivateItem(pMeat);
    return true;
}

bool MeatBox(Trigger*)
{
    MonsterGroupEntry* pHogar = GroupFromSpecies(HOGAR_SPECIES);
    const INT32 iMeat = CursorItem();
    // The leader stays null when the group does not exist, so the one check below covers both
    // cases.
    MonsterInfoEntry* pLeader =
        pHogar != nullptr ? MonsterInfoFromID(__LINE__, __FILE__, pHogar->uiLeaderID, false)
                          : nullptr;
    // Without a leader, or with anything other than the two meats on the cursor, the party gets
    // the no-effect message and keeps its item.
    if (pLeader == nullptr || (iMeat != MEAT_ITEM && iMeat != DRUGGED_MEAT_ITEM))
    {
        GetMainScreenServices().MGSTextBoxAddMessage(
            TEXT_NO_EFFECT_PALETTE, GameTextOrEmpty(TEXT_NO_EFFECT), -1, -1, false);
        return true;
    }
    // Returning before the cursor is cleared lets the party keep the meat while the leader cannot
    // eat.
    if (pLeader->uiWorstCondition > HOGAR_AWAKE_LIMIT)
        return true;
    const bool fDrugged = iMeat == DRUGGED_MEAT_ITEM;
    // The movement script needs the leader's 3D object. Without one the script is skipped, but the
    // meat is still used up.
    if (pLeader->p3D != nullptr)
        GetObjectServices().MonsterSetScript(pLeader->p3D, fDrugged ? keys::HOGAR_DRUGGED_SCRIPT
                                                                    : keys::HOGAR_SCRIPT);
    // The variable limits the experience to the first drugged meat, while the script runs each
    // time.
    if (fDrugged && !VariableExists(keys::HOGAR_DRUGGED_EXP))
    {
        AddPartyExperience(HOGAR_DRUGGED_EXPERIENCE, 0);
        DefineTriggerVariable(keys::HOGAR_DRUGGED_EXP, 1);
    }
    GetInterfaceServices().ClearItemCursor();
    GetConversationServices().LockPlayerInput();
    return true;
}

bool Urn(Trigger*)
{
    INT32 iFilled = 0;
    // An urn counts once its variable is above zero, however high. Values of 1, 0, 2 and 1 make
    // three filled urns, which is enough.
    for (const char* zUrn : keys::URNS)
        iFilled += GetTriggerVariable(zUrn) > 0 ? 1 : 0;
    if (iFilled >= URNS_TO_DISARM)
    {
        // If the generator is not found, the success message is still shown.
        if (MonGen* pPagoda = FindMonGenByName(keys::PAGODA))
            pPagoda->fActive = 0;
        ShowLevelMessage(MESSAGE_URNS_DONE);
    }
    else
        ShowLevelMessage(MESSAGE_URNS_WAITING);
    return true;
}

constexpr LevelBinding QUILLET2_BINDINGS[] = {
    {keys::VINE_A, GiveItem<VINE_A_ITEM>},  {keys::VINE_B, GiveItem<VINE_B_ITEM>},
    {keys::MEAT_MAKER, MeatMaker},          {keys::MEAT_BOX, MeatBox},
    {keys::GIVE_ZULU, GiveItem<ZULU_ITEM>}, {keys::URN_TRIGGERS[0], Urn},
    {keys::URN_TRIGGERS[1], Urn},           {keys::URN_TRIGGERS[2], Urn},
    {keys::URN_TRIGGERS[3], Urn},
};
} // namespace

void BindQuillet1()
{
    BindTriggers(QUILLET1_BINDINGS);
    CleanUpQuillets(true);
}

void BindQuillet2()
{
    BindTriggers(QUILLET2_BINDINGS);
    CleanUpQuillets(false);
}

bool IsOfferingItem(const PCItem* pItem)
{
    // UseOfferingItem relies on this null check and makes none of its own.
    if (pItem == nullptr)
        return false;
    for (INT32 iOffering : OFFERING_ITEMS)
        if (pItem->iItemNo == iOffering)
            return true;
    return false;
}

bool UseOfferingItem(PCItem* pItem)
{
    // False is returned only for items that are not offerings. An offering used in the wrong place
    // still returns true.
    if (!IsOfferingItem(pItem))
        return false;
    // If the region does not take the event, the party sees a text and keeps the item.
    if (!DispatchRegionEvent(nullptr, REGION_EVENT_OFFERING, 0))
    {
        ScriptText(TEXT_NOT_HERE);
        return true;
    }
    ScriptText(pItem->iItemNo == ZULU_ITEM ? TEXT_OFFERED_435 : TEXT_OFFERED_451);
    // The first accepted offering only sets the flag. The second finds it set and brings the
    // shaman, and so does each later one while the flag stays set.
    if (gStatus.fOfferingMade)
    {
        ScriptText(TEXT_SHAMAN_COMES);
        CreateMonsterGroupAtNamed(SHAMAN_SPECIES, 1, keys::MYSTICAL_SHAMAN, DISP_NEUTRAL, true);
    }
    else
        gStatus.fOfferingMade = 1;
    // An empty local item takes over the offering and is dropped on return.
    PCItem consumed{};
    consumed.iItemNo = -1;
    // Has to come last, since the text chosen above depends on the item number still held in
    // pItem.
    MovePCItem(&consumed, pItem, nullptr, true);
    return true;
}
