// Level 24, the Swamp: the spirit that rises from the first gas or fire
// plane the party crosses, the burning planes after it, the oil pool and the
// lid that frees a possessed party member.

#include "game/GameplayCode.h"
#include "game/ItemManager.h"
#include "game/MonsterGroup.h"
#include "game/MonsterManager.h"
#include "game/NPCManager.h"
#include "game/NPCScriptingFacts.h"
#include "game/PCItem.h"
#include "level/scripts/LevelScripts.h"
#include "level/scripts/MasterFunctionList.h"
#include "render/GDCamera.h"
#include "services/CombatServices.h"
#include "services/ConversationServices.h"
#include "services/InterfaceServices.h"
#include "services/ServiceRegistry.h"
#include "world/PartyCamera.h"
#include "world/PartyMovement.h"

namespace
{
// The content keys of the level: trigger names.
namespace keys
{
constexpr const char* GAS_PLANES[] = {"gas_trig_plane01", "gas_trig_plane02", "gas_trig_plane03",
                                      "gas_trig_plane04", "gas_trig_plane05", "gas_trig_plane06",
                                      "gas_trig_plane07"};
constexpr const char* FIRE_PLANES[] = {
    "fire_trig_plane01", "fire_trig_plane02", "fire_trig_plane03", "fire_trig_plane04",
    "fire_trig_plane05", "fire_trig_plane06", "fire_trig_plane07"};
constexpr const char* OIL_POOL = "oil_pool";
constexpr const char* ONE_LID = "onelid";
} // namespace keys

constexpr UINT32 FACT_SPIRIT_MET = 365;
constexpr UINT32 FACT_POSSESSED = 51;
constexpr UINT32 FACT_FREED = 57;
constexpr INT32 POSSESSING_NPC = 30;
constexpr UINT32 SPIRIT_SPECIES = 437;
constexpr float SPIRIT_FADE_SECONDS = 2.0f;
constexpr INT32 SPIRIT_GIFT_ITEM = 612;
constexpr UINT32 WORLD_ITEM_MODEL_FLAGS = 3;
constexpr INT8 FADE_REMOVES_NOTHING = 0;
constexpr UINT32 GAS_SPELL = 42;
constexpr UINT32 FIRE_SPELL = 36;
constexpr UINT32 PLANE_POWER = 4;
constexpr INT32 EMPTY_OIL_ITEM = 720;
constexpr INT32 OIL_ITEM = 350;

// ---- the spirit ----------------------------------------------------------------------
Monster* s_pSpirit = nullptr;

// Works by command. TASK_SAVE changes nothing but the done flag, TASK_STEP waits for the talk to
// end and then finishes the scene, and any other command registers the task again and starts the
// wait afresh.
void SpiritTask(INT32 iCommand)
{
    // Cleared on each call and set again only by the step that finishes, so a waiting task is not
    // taken for a finished one.
    gfLevelTaskDone = false;
    if (iCommand == TASK_SAVE)
        return;
    if (iCommand != TASK_STEP)
    {
        gfConversationEnded = false;
        RegisterLevelTask(SpiritTask);
        return;
    }
    if (!gfConversationEnded)
        return;
    gfLevelTaskDone = true;
    Vector3 at;
    // The spirit's position is read before the fade-out begins, because the gift is laid where it
    // stands. Without a position there is no gift, but the scene still ends.
    if (MonsterObjectPosition(s_pSpirit, &at))
    {
        const float position[3] = {at.x, at.y, at.z};
        if (ITEM_STRUCT* pGift =
                CreateNewWorldItem(SPIRIT_GIFT_ITEM, position, WORLD_ITEM_MODEL_FLAGS, true))
        {
            // The gift is marked as unidentified before it is activated in the world.
            pGift->Item.fIdentified = 0;
            ActivateItem(pGift);
        }
    }
    // The static pointer is dropped as soon as the fade is ordered, so it does not outlive the
    // monster it points to.
    MonsterObjectFadeOut(s_pSpirit, FADE_REMOVES_NOTHING);
    s_pSpirit = nullptr;
}

// The spirit rises in the middle of the plane; false once it has risen.
bool RaiseSpirit(Trigger* pPlane)
{
    if (CheckFact(FACT_SPIRIT_MET))
        return false;
    // Set before the spirit is created, so the next plane goes on to its spell even if the
    // creation fails.
    SetFact(FACT_SPIRIT_MET, 1);
    StopPartyVelocity();
    Vector3 at(0, 0, 0);
    // The weight of 0.25 gives the centre of a plane with four corners: x values of 0, 8, 8 and 0
    // add up to 4.
    for (const Vector3& corner : pPlane->plane)
        for (int a = 0; a < 3; ++a)
            at[a] += corner[a] * 0.25f;
    MonsterInfoEntry* pSpirit = FirstGroupMember(
        CreateMonsterGroupAt(SPIRIT_SPECIES, 1, &at, DISP_NEUTRAL, true, false, false));
    s_pSpirit = pSpirit != nullptr ? pSpirit->p3D : nullptr;
    if (s_pSpirit != nullptr)
    {
        MonsterObjectFadeIn(s_pSpirit, SPIRIT_FADE_SECONDS);
        Vector3 eyes;
        MonsterObjectPosition(s_pSpirit, &eyes);
        // Raises the point from the spirit's position to its top, so the camera turns to the head
        // and not to the feet.
        eyes.y += MonsterObjectTopHeight(s_pSpirit);
        if (gpGDCamera != nullptr)
            gpGDCamera->FaceCamera(eyes, false);
    }
    // Cleared before the task is registered and the talk requested; a flag left over from an
    // earlier conversation would end the scene at the first step.
    gfConversationEnded = false;
    RegisterLevelTask(SpiritTask);
    if (pSpirit != nullptr)
        GetConversationServices().RequestNPCInteraction(NPCNodeFromMonsterInfo(pSpirit, false),
                                                        nullptr, -1, 0, 0);
    return true;
}

// One instance serves the gas planes and one the fire planes. They share the spirit fact, so the
// first plane crossed, of either kind, raises the spirit and casts nothing; later ones cast SPELL
// from the camera's position.
template <UINT32 SPELL> bool BurningPlane(Trigger* pTrigger)
{
    if (!CheckFact(FACT_SPIRIT_MET))
    {
        RaiseSpirit(pTrigger);
        return false;
    }
    Vector3 party;
    GetGDCameraPosition(&party);
    const float from[3] = {party.x, party.y, party.z};
    GetCombatServices().PointCastSpell(SPELL, PLANE_POWER, from);
    return true;
}

// Exchanges item 720 on the cursor for item 350; with anything else on the cursor the pool does
// nothing.
bool OilPool(Trigger*)
{
    if (CursorItem() != EMPTY_OIL_ITEM)
        return false;
    InterfaceServices& ui = GetInterfaceServices();
    ui.ClearItemCursor();
    CreateCursorItem(OIL_ITEM, true);
    // The count belongs to the new cursor item, so it is written after CreateCursorItem and before
    // the cursor is shown again.
    gStatus.CursorItem.ubCount = 0;
    ui.SetItemCursor();
    // Set only when the exchange took place, so other items leave the use unhandled.
    gfTriggerUseHandled = true;
    return false;
}

bool OneLid(Trigger*)
{
    // Both the possession fact and a nonzero low byte of the NPC's slot are needed; otherwise
    // neither fact changes.
    if (CheckFact(FACT_POSSESSED) && (NPCSlotFromID(POSSESSING_NPC) & 0xFF) != 0)
    {
        SetFact(FACT_FREED, 1);
        SetFact(FACT_POSSESSED, 0);
    }
    return true;
}

using Plane = bool (*)(Trigger*);
constexpr Plane GAS = BurningPlane<GAS_SPELL>;
constexpr Plane FIRE = BurningPlane<FIRE_SPELL>;
constexpr LevelBinding BINDINGS[] = {
    {keys::GAS_PLANES[0], GAS},   {keys::GAS_PLANES[1], GAS},   {keys::GAS_PLANES[2], GAS},
    {keys::GAS_PLANES[3], GAS},   {keys::GAS_PLANES[4], GAS},   {keys::GAS_PLANES[5], GAS},
    {keys::GAS_PLANES[6], GAS},   {keys::OIL_POOL, OilPool},    {keys::ONE_LID, OneLid},
    {keys::FIRE_PLANES[0], FIRE}, {keys::FIRE_PLANES[1], FIRE}, {keys::FIRE_PLANES[2], FIRE},
    {keys::FIRE_PLANES[3], FIRE}, {keys::FIRE_PLANES[4], FIRE}, {keys::FIRE_PLANES[5], FIRE},
    {keys::FIRE_PLANES[6], FIRE},
};
} // namespace

// Drops the pointer without touching the monster, for when the level's objects are no longer to be
// used through it.
void ForgetSwampState()
{
    s_pSpirit = nullptr;
}

void BindSwamp()
{
    BindTriggers(BINDINGS);
}
