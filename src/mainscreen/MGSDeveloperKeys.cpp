/*
 * Carries out the developer commands, one for each call of MGSDeveloperKeys, which does nothing
 * unless developer mode is on. A switch hands the command number to a small helper or straight to
 * a subsystem, and numbers without a case go on to the missile tests. The helpers find their
 * subject in the selected character, the monster or group under the mouse, the 3D cursor or the
 * level's path data, give up when it is missing, and often report through the message box. A few
 * file-level variables carry toggles and a remembered monster from one command to the next, and
 * MGSResetDeveloperKeys puts them back to their starting values.
 */
#include "mainscreen/MGSDeveloperKeys.h"

#include <algorithm>
#include <cstring>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "combat/Combat.h"
#include "combat/CombatActions.h"
#include "combat/Hostility.h"
#include "combat/MonsterAI.h"
#include "combat/PointerTargets.h"
#include "combat/SourceTarget.h"
#include "combat/SpellBooks.h"
#include "combat/SpellEffectTables.h"
#include "combat/Targeting.h"
#include "game/AttributesSkills.h"
#include "game/CharGeneration.h"
#include "game/CharacterRecord.h"
#include "game/ConditionsEnchantments.h"
#include "game/DeveloperMode.h"
#include "game/Gameloop.h"
#include "game/GameplayCode.h"
#include "game/GameplayInit.h"
#include "game/HealthStaminaMana.h"
#include "game/ItemManager.h"
#include "game/LoadSaveGame.h"
#include "game/MonsterGroup.h"
#include "game/MonsterManager.h"
#include "game/NPCManager.h"
#include "game/NPCScriptingFacts.h"
#include "game/PCItem.h"
#include "game/UtilityFunctions.h"
#include "level/Levels.h"
#include "level/MonGen.h"
#include "level/TimedEvent.h"
#include "mainscreen/MGSDeveloperChoosers.h"
#include "mainscreen/MGSInterface.h"
#include "mainscreen/MGSLayout.h"
#include "mainscreen/MGSPortraitAnims.h"
#include "mainscreen/MGSTextBox.h"
#include "mainscreen/MainGameScreen.h"
#include "objects/Missile.h"
#include "objects/MissileTable.h"
#include "objects/MonsterServices.h"
#include "objects/MonsterSteering.h"
#include "objects/Spell.h"
#include "objects/SpellTable.h"
#include "platform/Clock.h"
#include "platform/Format.h"
#include "platform/Sound.h"
#include "render/3d.h"
#include "render/3dapi.h"
#include "render/Cursor3d.h"
#include "render/Environment.h"
#include "render/Quality.h"
#include "render/Video2.h"
#include "render/dvMeshModel.h"
#include "services/CombatServices.h"
#include "services/ConversationServices.h"
#include "services/DevToolsServices.h"
#include "services/LevelServices.h"
#include "services/RenderServices.h"
#include "services/ServiceRegistry.h"
#include "ui/PopupMessageBox.h"
#include "ui/Screens.h"
#include "world/Navigator.h"
#include "world/Octree.h"
#include "world/PartyCamera.h"
#include "world/PartyMovement.h"

namespace
{
// Default colour of DevKeyPrint; the warning palette below is passed explicitly.
constexpr UINT32 kDevKeyPalette = 7;
constexpr UINT32 kDevKeyWarningPalette = 12;
// Party slots run from 0 to 7, and a slot may be empty, so loops over them also test occupancy and
// the record.
constexpr INT32 kDevKeySlots = 8;
constexpr UINT32 kDevKeyLongDuration = 9999;
constexpr UINT32 kDevKeyConditionSleep = 17;
// Sleep is 17 and death 18. The order matters, because DownAndWorseThan and KillOrRevive compare
// condition numbers as degrees of severity.
constexpr UINT32 kDevKeyConditionDeath = 18;
constexpr UINT32 kDevKeyConditionAfflict = 15;
constexpr UINT32 kDevKeyRandomDurations = 1500;
constexpr UINT32 kDevKeyGold = 250;
constexpr UINT32 kDevKeyAllPortraits = 0xFF;
// The time of day is counted in milliseconds, so noon is 12 * 3600000 = 43200000.
constexpr UINT32 kDevKeyMsPerHour = 3600000;
// Loops over the hired members start at this slot and so cover 2 to 7. It is also the fixed target
// of AfflictSecondSlot and the credited source of WoundHoveredOrParty.
constexpr INT32 kDevKeySecondSlot = 2;

// Read by PlayPortraitSpells here and by other code through MGSDeveloperPositiveSpellAnims.
bool s_fPositiveSpellAnims = true;
// Counts on without being wrapped; the remainder by kDevKeyQuoteKinds is taken where it is used.
INT32 s_iQuoteCounter = 0;
constexpr INT32 kDevKeyQuoteKinds = 146;
constexpr UINT32 kDevKeyQuoteVolume = 127;
constexpr INT32 kDevKeyPortraits = 80;

// The missile tests: from the camera, from the character at the monster
// under the mouse, from that monster at the character.
constexpr INT32 kDevKeyMissileFromCamera = 1700;
// Each missile test owns a block of kDevKeyMissileKinds command numbers, and the offset in the
// block is the missile's table index. The blocks are 1700 to 1708, 1709 to 1717 and 1718 to 1726,
// so raising the number of kinds means moving the bases apart too.
constexpr INT32 kDevKeyMissileAtMonster = 1709;
constexpr INT32 kDevKeyMissileAtCharacter = 1718;
constexpr INT32 kDevKeyMissileKinds = 9;
constexpr float kDevKeyMissileRange = 50000.0f;
constexpr INT32 kDevKeyShakeStrength = 500;
constexpr float kDevKeyShakePeriod = 20.0f;
constexpr float kDevKeyShakeCountdown = 250.0f;
constexpr UINT8 kDevKeyShakeFade = 1;
// From here on several commands are plain numbers used as case labels beside the CMD_DEV_ ones.
// They must stay distinct from those, or the switch does not compile, and outside 1700 to 1726, or
// they would hide a missile test.
constexpr INT32 kDevKeyWoundHovered = 1104;
constexpr INT32 kDevKeyNextDisposition = 1200;
constexpr INT32 kDevKeyConditionHovered = 1205;
constexpr INT32 kDevKeyQuadrant = 1208;
constexpr INT32 kDevKeyFollowGround = 1303;
constexpr INT32 kDevKeyQualityAll = 1508;
constexpr INT32 kDevKeyAppendText = 5009;
constexpr INT32 kDevKeyFollowParty = 5014;
// Share of the monster's maximum hit points taken by one wound command.
constexpr UINT32 kDevKeyWoundPercent = 10;
constexpr UINT8 kDevKeyPartyWoundSides = 10;
constexpr UINT32 kDevKeyMonsterCondition = 13;
constexpr UINT32 kDevKeyMonsterConditionStrength = 100;
// Dispositions are stepped 0, 1, 2 and back to 0.
constexpr UINT8 kDevKeyDispositions = 3;
constexpr double kDevKeyFollowDistance = 3000.0;
// Indexed by the result of MonsterPositionIndex, so the order of the names must follow that
// numbering.
constexpr const char16_t* kDevKeyQuadrantNames[] = {u"Front", u"Right", u"Rear", u"Left",
                                                    u"Center"};
// Remembers what AlternateQuality did last, not the real quality settings; the first use therefore
// turns everything off.
bool s_fQualityAllOff = false;
// Two command numbers lead to the same removal.
constexpr INT32 kDevKeyRemovePicked = 1214;
constexpr INT32 kDevKeyRemovePickedToo = 1215;
constexpr const char* kDevKeyBooingSound = "Data\\Sound\\Misc\\Booing.wav";
constexpr UINT32 kDevKeyGroupsText = 457;
// The two results of EditorWayPointKey that WaypointKey reports; other results are passed over in
// silence.
constexpr INT32 kDevKeyWaypointPlaced = 1;
constexpr INT32 kDevKeyWaypointsWritten = 2;
constexpr float kDevKeyInspectionLightRange = 7500.0f;
constexpr float kDevKeyInspectionLightIntensity = 1.0f;
constexpr float kDevKeyInspectionGrey = 0.5f;
// The same value as the shader bit below but a different set of flags: this one goes to
// MGSSetDirty, the other to ClearLevelShaderBits.
constexpr UINT32 kDevKeyViewDirtyBit = 0x8000;
constexpr UINT32 kDevKeyTexturedShaderBit = 0x8000;
// Page 0 means that the statistics are hidden, which leaves pages 1 to 3 to show.
constexpr INT32 kDevKeyStatisticsPages = 4;
constexpr INT32 kDevKeyStatisticsRuns = 5;
constexpr INT32 kDevKeyStatisticsFrames = 60;
constexpr INT32 kDevKeyStatisticsX = 220;
constexpr INT32 kDevKeyStatisticsY = 50;
constexpr INT32 kDevKeyScreenWidth = 640;
constexpr INT32 kDevKeyScreenHeight = 480;
constexpr float kDevKeyFastClockRate = 2880.0f;
constexpr INT32 kDevKeyTestRace = 2;
constexpr INT32 kDevKeyTestClass = 3;
constexpr UINT32 kDevKeyTestAttributeB = 5;
constexpr UINT32 kDevKeyTestAttributeC = 3;
constexpr INT32 kDevKeyTestRaise = 15;
constexpr INT32 kDevKeyTestRaiseMore = 25;
constexpr INT32 kDevKeyTargetActionSlot = 6;
// The modes handed to StepCameraLight, picked from whether the light is on at that moment.
constexpr INT32 kDevKeyCameraLightOff = 2;
constexpr INT32 kDevKeyCameraLightOn = 3;
// The lead monster for LinkToRemembered. An ID is kept instead of a pointer, so a monster that has
// gone since is noticed when the ID is looked up.
UINT32 s_uiLinkMonster = 0;
bool s_fOverlaysHidden = false;

// Returns nothing, which lets a void helper print its complaint and leave in a single return
// statement.
void DevKeyPrint(const char16_t* wzText, UINT32 uiPalette = kDevKeyPalette)
{
    MGSTextBoxAddMessage(uiPalette, wzText, -1, -1, false);
}

bool DevKeyInCombat()
{
    return gXStatus.fCombatMode != 0;
}

// Gives the selected slot only if it is in range, occupied and backed by a record, otherwise -1.
// Callers may use PartyPC of a non-negative result without another null test.
INT32 DevKeySelected()
{
    const INT32 iSlot = gStatus.iSelectedCharacter;
    return iSlot >= 0 && iSlot < kDevKeySlots && CharOccupied(iSlot) && PartyPC(iSlot) != nullptr
               ? iSlot
               : -1;
}

// Calls the action with the slot number, not the record, for slots that pass the same occupancy
// test as DevKeySelected.
template <typename Action> void ForEachOccupiedSlot(Action action)
{
    for (INT32 s = 0; s < kDevKeySlots; ++s)
        if (CharOccupied(s) && PartyPC(s) != nullptr)
            action(s);
}

void ToggleFreeMovement()
{
    // Outside combat the command is ignored without a message.
    if (!DevKeyInCombat())
        return;
    if (IsPartyMovementHalted())
    {
        ResumePartyMovement();
        // Resuming alone is not relied on: holds still placed on the party's movement are dropped
        // as well.
        ClearPartyMovementHolds();
        DevKeyPrint(u"Free party movement ON");
    }
    else
    {
        HaltPartyMovement();
        DevKeyPrint(u"Free party movement OFF");
    }
}

void ToggleCollisions()
{
    ToggleMovementOption();
    // The text is built after the toggle, so it names the state now in force.
    const WideString text = FormatToWideString(u"Collisions %s", gfWalkMode != 0 ? u"ON" : u"OFF");
    DevKeyPrint(text.c_str());
}

void ToggleGodMode()
{
    gStatus.fGodMode = gStatus.fGodMode ? 0 : 1;
    DevKeyPrint(gStatus.fGodMode ? u"GOD Mode On." : u"GOD Mode Off.");
}

// True for a character at zero hit points whose worst condition ranks strictly above the given
// one. With 17 as the limit, a worst condition of 18 counts and 17 itself does not.
bool DownAndWorseThan(const PCRecord* pPC, UINT32 uiCondition)
{
    return pPC->uiHP == 0 && pPC->uiWorstCondition > uiCondition;
}

void ToggleSleep()
{
    const INT32 iSlot = DevKeySelected();
    // A character who is down with something worse than sleep, such as death, is left alone.
    if (iSlot < 0 || DownAndWorseThan(PartyPC(iSlot), kDevKeyConditionSleep))
        return;
    // The condition's own entry decides the direction, so sleep that came from elsewhere is also
    // removed by the first press.
    if (PartyPC(iSlot)->uiCondition[kDevKeyConditionSleep] != 0)
        RemoveCharCondition(iSlot, kDevKeyConditionSleep, true);
    else
        AddCharCondition(iSlot, kDevKeyConditionSleep, kDevKeyLongDuration, 0, false, true);
}

void KillOrRevive()
{
    const INT32 iSlot = DevKeySelected();
    if (iSlot < 0)
        return;
    const PCRecord* pPC = PartyPC(iSlot);
    // Both signs of death are needed for a revival. A character at zero hit points with a lesser
    // worst condition is given the death condition instead.
    if (pPC->uiHP == 0 && pPC->uiWorstCondition >= kDevKeyConditionDeath)
        RestoreCharFully(iSlot);
    else
        AddCharCondition(iSlot, kDevKeyConditionDeath, kDevKeyLongDuration, 0, false, true);
}

// Works on slot 2 whoever is selected, and does nothing if that slot is empty. The duration is
// drawn anew each time.
void AfflictSecondSlot()
{
    if (CharOccupied(kDevKeySecondSlot) && PartyPC(kDevKeySecondSlot) != nullptr)
        AddCharCondition(kDevKeySecondSlot, kDevKeyConditionAfflict, Random(kDevKeyRandomDurations),
                         0, false, true);
}

void SuperRest()
{
    ForEachOccupiedSlot([](INT32 s) { RestoreCharFully(s); });
    // The restoring loop changes several characters, so the portraits are marked for redrawing
    // once, after it.
    MGSSetDirty(kDevKeyAllPortraits);
    DevKeyPrint(u"Super-Rest...  Everyone's rested and healed!");
}

// The message depends on the result of the write, so a failure is reported too.
void SaveLevelStatus()
{
    DevKeyPrint(NewMasterLevelStatus() ? u"Level status SAVED" : u"FAILED to save Level status");
}

void ToggleSpellAnimFlag()
{
    s_fPositiveSpellAnims = !s_fPositiveSpellAnims;
    DevKeyPrint(s_fPositiveSpellAnims ? u"Test Spell Anims: Positive Effect"
                                      : u"Test Spell Anims: Negative Effect");
}

void NoonOrMidnight()
{
    const UINT32 uiTime = gStatus.uiTimeOfDay;
    // Night goes to noon and day to midnight. At 20:00 the time is 72000000, above 64800000, so it
    // becomes 43200000; the next press finds daytime and sets 0. Exactly 6:00 and exactly 18:00
    // count as day, since both comparisons are strict.
    gStatus.uiTimeOfDay =
        uiTime < 6 * kDevKeyMsPerHour || uiTime > 18 * kDevKeyMsPerHour ? 12 * kDevKeyMsPerHour : 0;
}

void PrintTimes()
{
    const WideString text =
        FormatToWideString(u"Time Played %d, Time of Day %d", INT32(gStatus.uiGameSeconds),
                           INT32(gStatus.uiTimeOfDay));
    DevKeyPrint(text.c_str());
}

// ---- the monsters
MonsterInfoEntry* HoveredMonster()
{
    // Null means that there is no main screen state, that the mouse is over no monster, or that
    // the ID is no longer found. Callers must test for it.
    if (gpMGSV == nullptr || gpMGSV->iHoverMonster < 0)
        return nullptr;
    return MonsterInfoFromID(__LINE__, __FILE__, UINT32(gpMGSV->iHoverMonster), false);
}

// A monster without a 3D model counts as not dying, since the dying state is read from the model.
bool DevKeyMonsterDying(MonsterInfoEntry* pMonster)
{
    return pMonster->p3D != nullptr && Monster3DIsDying(pMonster->p3D);
}

// Shared by the single kill and the mass kill. The colour step needs a model, but the death itself
// is started with or without one.
void StartKilling(MonsterInfoEntry* pMonster)
{
    if (pMonster->p3D != nullptr)
        ModifyMonsterColor(pMonster->p3D, 0);
    MonsterStartsDying(pMonster, true);
}

// Every live monster that is not dying yet (only those in combat when
// asked) starts dying. The list is gathered first: dying changes it.
void KillMonsters(bool fInCombatOnly)
{
    std::vector<MonsterInfoEntry*> victims;
    // Passing true starts the walk over the monster list and false continues it, so a second walk
    // must not be started inside this loop.
    for (MonsterInfoEntry* p = NextMonsterInfo(true); p != nullptr; p = NextMonsterInfo(false))
        if (p->uiHP > 0 && !DevKeyMonsterDying(p) && (!fInCombatOnly || p->fInCombat))
            victims.push_back(p);
    for (MonsterInfoEntry* p : victims)
        StartKilling(p);
}

void KillHoveredMonster()
{
    MonsterInfoEntry* pMonster = HoveredMonster();
    if (pMonster == nullptr)
        return DevKeyPrint(u"Highlight the monster to be killed!");
    // Monsters without a group and those already dying are ignored, which keeps a death from being
    // started twice.
    if (pMonster->uiGroupID == 0 || DevKeyMonsterDying(pMonster))
        return;
    // An unborn monster is not killed: its whole group is brought to birth instead, and a second
    // press can then kill it.
    if (MonsterIsUnborn(pMonster))
    {
        if (MonsterGroupEntry* pGroup = GroupFromID(pMonster->uiGroupID))
            GroupBirth(pGroup);
        return;
    }
    StartKilling(pMonster);
}

void ToggleMotionless()
{
    MonsterInfoEntry* pMonster = HoveredMonster();
    if (pMonster == nullptr)
        return DevKeyPrint(u"You must first highlight a monster!");
    // The new value is the opposite of the current flag, so the command works as a toggle for each
    // monster separately.
    MonsterInfoSetMotionless(pMonster, pMonster->fMotionless == 0);
}

// ---- the party's voices and faces
void NextQuoteKind()
{
    const INT32 iSlot = DevKeySelected();
    if (iSlot < 0)
        return DevKeyPrint(u"You must first select a character!");
    // The old counter value is used and then raised: calls play kinds 0 to 145, and call 147
    // starts at 0 again. The counter belongs to no character, so changing the selection continues
    // the sequence.
    GetConversationServices().PlayPCQuote(PartyPC(iSlot), s_iQuoteCounter++ % kDevKeyQuoteKinds, 0,
                                          0, kDevKeyQuoteVolume);
}

void StepPortrait(INT32 iStep)
{
    const INT32 iSlot = DevKeySelected();
    if (iSlot < 0)
        return;
    PCRecord* pPC = PartyPC(iSlot);
    // Adding the number of portraits before the remainder keeps the step down from going negative:
    // 0 - 1 + 80 gives 79, while 79 + 1 + 80 = 160 gives 0.
    pPC->iPortrait = (pPC->iPortrait + iStep + kDevKeyPortraits) % kDevKeyPortraits;
    FlagCharDisplayDirty(iSlot);
}

void LeaveDeveloperMode()
{
    gubDeveloperMode = 0;
    DevKeyPrint(u"Developer mode disabled.");
}

void TogglePlayIntro()
{
    gStatus.fPlayIntroOnLevelLoad = gStatus.fPlayIntroOnLevelLoad ? 0 : 1;
    DevKeyPrint(gStatus.fPlayIntroOnLevelLoad ? u"Play Intro On level Load ON"
                                              : u"Play Intro On level Load OFF",
                kDevKeyWarningPalette);
}

// ---- the switches the subsystems below keep
void ToggleAutoBackfire()
{
    CombatServices& combat = GetCombatServices();
    combat.SetAutoBackfire(!combat.AutoBackfire());
    // The message asks the service for its state again instead of trusting the value just passed.
    DevKeyPrint(combat.AutoBackfire() ? u"Debug mode auto-backfiring ON"
                                      : u"Debug mode auto-backfiring OFF",
                kDevKeyWarningPalette);
}

void ToggleNPCDebugMode()
{
    ConversationServices& conversation = GetConversationServices();
    conversation.SetNPCDebugMode(!conversation.NPCDebugMode());
    DevKeyPrint(conversation.NPCDebugMode() ? u"NPC Debug Mode On." : u"NPC Debug Mode Off.");
}

// The next visibility pass sees the switch: the quad tree's active
// polygons are only refreshed when visibility is invalid.
void ToggleViewConeCulling()
{
    RenderServices& render = GetRenderServices();
    render.SetViewConeCulling(!render.ViewConeCullingOn());
    render.InvalidateVisibility();
    DevKeyPrint(render.ViewConeCullingOn() ? u"View-cone culling enabled."
                                           : u"View-cone culling disabled.");
}

void ToggleUnloadMaterials()
{
    RenderServices& render = GetRenderServices();
    render.SetUnloadMaterials(!render.UnloadMaterialsOn());
    DevKeyPrint(render.UnloadMaterialsOn() ? u"Materials will be unloaded."
                                           : u"Materials will not be unloaded.");
}

// ---- the missile tests
bool HasMissile(INT32 iMissile)
{
    // The sign is tested before the cast, because a negative index would turn into a huge unsigned
    // number. The upper bound is the number of records in the missile table.
    return iMissile >= 0 && UINT32(iMissile) < s_uiMissileCount;
}

void FireFromCamera(INT32 iMissile)
{
    if (!HasMissile(iMissile))
        return;
    Vector3 from{};
    GetGDCameraPosition(&from);
    // The camera call fills whole arrays, so they must have this size, although only the first
    // heading and the first pitch are used for the launch.
    float afHeading[GD_CAMERA_ANGLE_FLOATS] = {};
    float afPitch[GD_CAMERA_ANGLE_FLOATS] = {};
    GetGDCameraAngles(afHeading, afPitch);
    LaunchMissile(iMissile, from, afHeading[0], afPitch[0], 0.0f, 0, true, kDevKeyMissileRange);
    // The shake accompanies the camera shot only; the two tests with a monster do not create one
    // here.
    CreateShakeCameraEvent(kDevKeyShakeStrength, kDevKeyShakePeriod, kDevKeyShakeCountdown,
                           kDevKeyShakeFade);
}

void FireWithHovered(INT32 iMissile, bool fAtMonster)
{
    MonsterInfoEntry* pMonster = HoveredMonster();
    // The monster is checked before the missile number, so a missing highlight is reported even
    // for a missile the table does not have.
    if (pMonster == nullptr)
        return DevKeyPrint(u"You must first highlight a monster!");
    if (!HasMissile(iMissile))
        return;
    DevToolsServices& tools = GetDevToolsServices();
    if (fAtMonster)
        tools.TestFireMissileAtMonster(iMissile, INT32(pMonster->uiMonsterID));
    else
        tools.TestFireMissileAtCharacter(iMissile, INT32(pMonster->uiMonsterID));
}

// True when the command was a missile test.
bool MissileTest(INT32 iCommand)
{
    // Accepts 1700 to 1726 and sorts by comparing with the block bases in rising order. Command
    // 1712 is below 1718 but not below 1709, so missile 1712 - 1709 = 3 is fired at the monster.
    if (iCommand < kDevKeyMissileFromCamera ||
        iCommand >= kDevKeyMissileAtCharacter + kDevKeyMissileKinds)
        return false;
    if (iCommand < kDevKeyMissileAtMonster)
        FireFromCamera(iCommand - kDevKeyMissileFromCamera);
    else if (iCommand < kDevKeyMissileAtCharacter)
        FireWithHovered(iCommand - kDevKeyMissileAtMonster, true);
    else
        FireWithHovered(iCommand - kDevKeyMissileAtCharacter, false);
    // Also true when nothing was fired, for want of a monster or a table record: it tells that the
    // number belongs to the tests.
    return true;
}

// ---- the monster under the mouse and its group
MonsterInfoEntry* HoveredOrSay()
{
    // The complaint is already printed when this returns null, so callers simply leave.
    MonsterInfoEntry* pMonster = HoveredMonster();
    if (pMonster == nullptr)
        DevKeyPrint(u"You must first highlight a monster!");
    return pMonster;
}

void WoundHoveredOrParty()
{
    if (MonsterInfoEntry* pMonster = HoveredMonster())
    {
        // The wound is credited to the character in slot 2. The source has to be packed into its
        // byte image first, as that is the form WoundMonster takes.
        Source source;
        InitSource(&source);
        SetSourceCharacter(kDevKeySecondSlot, &source);
        UINT8 abSource[SOURCE_IMAGE_SIZE] = {};
        StoreSource(source, abSource);
        // Multiplying before dividing keeps the small values: 45 maximum hit points give 450 / 100
        // = 4. Below 10 the result is 0.
        WoundMonster(pMonster, pMonster->uiHPMax * kDevKeyWoundPercent / 100, abSource, false, true,
                     false, nullptr, false);
        return;
    }
    Dice dice{};
    // With no monster under the mouse the party takes the damage instead, from one die of ten
    // sides.
    WoundParty(InitDice(&dice, 1, kDevKeyPartyWoundSides, 0), nullptr, true);
    MGSSetDirty(kDevKeyAllPortraits);
}

// The hovered group, else the hovered monster's, else the only one.
MonsterGroupEntry* DevKeyGroup()
{
    // A hovered group that can no longer be found does not end the search; the next candidate is
    // tried.
    if (gpMGSV != nullptr && gpMGSV->iHoverGroup >= 0)
        if (MonsterGroupEntry* pGroup = GroupFromID(UINT32(gpMGSV->iHoverGroup)))
            return pGroup;
    if (MonsterInfoEntry* pMonster = HoveredMonster())
        if (MonsterGroupEntry* pGroup = GroupFromID(pMonster->uiGroupID))
            return pGroup;
    // With a single group in the list there is nothing to choose between, so no highlight is
    // needed.
    if (PLLength(gXStatus.plsMonsterGroupList) == 1)
        return PLGetAs<MonsterGroupEntry>(gXStatus.plsMonsterGroupList, 0);
    return nullptr;
}

void NextDisposition()
{
    // Dispositions are not changed in the middle of a running round; between rounds, or outside
    // combat, the command goes ahead.
    if (DevKeyInCombat() && gpCombat != nullptr && gpCombat->fRoundInProgress)
        return DevKeyPrint(u"Wait until the end of this combat round!", kDevKeyWarningPalette);
    MonsterGroupEntry* pGroup = DevKeyGroup();
    if (pGroup == nullptr)
        return DevKeyPrint(u"Must highlight monster group");
    // Steps to the next disposition and wraps: 2 + 1 = 3 gives 0.
    MakeGroupHostile(pGroup, UINT8((pGroup->ubDisposition + 1) % kDevKeyDispositions), false);
    // The new disposition may leave nobody to fight, so the end of combat is tested at once.
    if (DevKeyInCombat())
        CheckCombatOver(false);
}

void ConditionOnHovered()
{
    MonsterInfoEntry* pMonster = HoveredOrSay();
    if (pMonster == nullptr)
        return;
    Source source;
    // The monster is named as the source of its own condition, so no character is credited with
    // it.
    SetSourceMonster(pMonster, &source);
    UINT8 abSource[SOURCE_IMAGE_SIZE] = {};
    StoreSource(source, abSource);
    AddMonsterCondition(pMonster->uiMonsterID, kDevKeyMonsterCondition,
                        kDevKeyMonsterConditionStrength, 0, abSource, true);
}

void PrintAttackedQuadrant()
{
    MonsterInfoEntry* pMonster = HoveredOrSay();
    if (pMonster == nullptr)
        return;
    const INT32 iQuadrant = MonsterPositionIndex(pMonster);
    // An index outside the table gives an empty name, and the raw number in the message still
    // shows what came back.
    const char16_t* wzQuadrant =
        iQuadrant >= 0 && iQuadrant < INT32(std::size(kDevKeyQuadrantNames))
            ? kDevKeyQuadrantNames[iQuadrant]
            : u"";
    const WideString text = FormatToWideString(
        u"%s is attacking the %s quadrant (%d)",
        MonsterName(pMonster, MonsterDBFromInfo(pMonster), false).c_str(), wzQuadrant, iQuadrant);
    DevKeyPrint(text.c_str());
    // An empty message sets the report off from the one that follows.
    DevKeyPrint(u"");
}

void FollowParty()
{
    MonsterInfoEntry* pMonster = HoveredMonster();
    // Following is set on the 3D model, so a monster without one is treated like no highlight.
    if (pMonster == nullptr || pMonster->p3D == nullptr)
        return DevKeyPrint(u"You must first HIGHLIGHT a monster!");
    Monster3DFollowParty(pMonster->p3D, kDevKeyFollowDistance);
}

void AlternateQuality()
{
    s_fQualityAllOff = !s_fQualityAllOff;
    if (s_fQualityAllOff)
        QualityAllOff();
    else
        QualityAllOn();
}

void AppendText()
{
    MGSTextBoxAppend(u" Append some text", -1);
    // Appending works on text already in the box, so the last message is then brought into view.
    MGSTextBoxShowLastMessage();
}

// The monster the 3D cursor picked up (Shift or Ctrl held near it) is
// removed from the level.
void RemovePickedMonster()
{
    if (!Is3DCursorEnabled())
        return;
    MonsterInfoEntry* pMonster = Get3DCursorPickedMonster();
    if (pMonster == nullptr)
        return;
    // The cursor lets go of the monster before the removal; otherwise it would still point at an
    // entry that is no longer in the level.
    Set3DCursorPickedMonster(nullptr);
    // RemoveMonster wants the position in the list, not the ID, so the ID is translated first.
    RemoveMonster(MonsterIndex(__LINE__, __FILE__, pMonster->uiMonsterID, false), true);
}

// ---- the party's experience
void CheatLevelUpSlot(INT32 iSlot, bool fSound)
{
    PCRecord* pPC = PartyPC(iSlot);
    // Adds exactly what is missing: a goal of 1000 with 700 earned adds 300. The comparison also
    // protects the unsigned subtraction, which would wrap if the goal had already been passed.
    if (pPC->uiExpGoal > pPC->uiExperience)
        AddCharExperience(pPC, pPC->uiExpGoal - pPC->uiExperience);
    MGSCharacterMessage(iSlot, u"gained a level (Cheater!)");
    if (fSound)
        PlaySoundFile(kDevKeyBooingSound);
    // Set even when no experience had to be added, so the level-up is offered in either case.
    gXStatus.RPC[iSlot].fLevelUpAvailable = 1;
}

// Without a selected member the hired slots gain; empty slots are skipped.
void CheatLevelUp()
{
    const INT32 iSlot = DevKeySelected();
    if (iSlot >= 0)
        return CheatLevelUpSlot(iSlot, true);
    // The sound is left out here, since up to six members may gain in one go.
    for (INT32 s = kDevKeySecondSlot; s < kDevKeySlots; ++s)
        if (CharOccupied(s) && PartyPC(s) != nullptr)
            CheatLevelUpSlot(s, false);
}

// ---- the monster under the mouse: its spells, its group's links and script
void ClearHoveredSpellEffects()
{
    MonsterInfoEntry* pMonster = HoveredOrSay();
    if (pMonster == nullptr)
        return;
    // Entries are visited by reference because the address of the monster's own entry is passed
    // on; a copy would leave the monster unchanged.
    for (SpellEffectEntry& entry : pMonster->SpellEffect)
        if (entry.fActive != 0)
            ClearMonsterSpellEffect(pMonster, &entry);
}

void RememberLinkMonster()
{
    MonsterInfoEntry* pMonster = HoveredOrSay();
    if (pMonster == nullptr)
        return;
    // Overwrites an earlier choice, and it stays after a link is made, so several groups can be
    // linked to the same lead.
    s_uiLinkMonster = pMonster->uiMonsterID;
    DevKeyPrint(u"Link groups: Select following group and hit ALT-J.");
}

void LinkToRemembered()
{
    MonsterInfoEntry* pFollower = HoveredOrSay();
    if (pFollower == nullptr)
        return;
    MonsterInfoEntry* pLead = MonsterInfoFromID(__LINE__, __FILE__, s_uiLinkMonster, false);
    // The checks run from left to right: the lead must still exist and both monsters must have a
    // group before LinkGroups is tried. The remembered monster's group comes first, as the lead,
    // and the hovered one's second.
    const bool fLinked = pLead != nullptr && pLead->uiGroupID != 0 && pFollower->uiGroupID != 0 &&
                         LinkGroups(pLead->uiGroupID, pFollower->uiGroupID);
    DevKeyPrint(fLinked ? u"Groups linked." : u"Error: Groups NOT linked. Possibly bad ID.");
}

void RestockGeneratedEncounters()
{
    RepopulateLevel();
    DevKeyPrint(u"Generated encouters restocked.");
}

void ChooseHoveredScript()
{
    if (MonsterInfoEntry* pMonster = HoveredOrSay())
        MGSDevChooseMonsterScript(pMonster->uiMonsterID);
}

void ReadPathingParams()
{
    DevKeyPrint(LoadPathParams() ? u"Pathing params read successfully."
                                 : u"Failed to read pathing params!");
}

void PrintGroupsAndItems(DevToolsServices& tools)
{
    DevKeyPrint(GameTextOrEmpty(kDevKeyGroupsText), kDevKeyWarningPalette);
    ListGroups();
    tools.PrintItemPopulation();
}

// ---- the 3D cursor
void ResetTargetingCursor()
{
    // The cursor must exist before its ground mode can be set.
    Ensure3DCursor();
    Set3DCursorGroundMode(true);
}

// ---- the path data of the level
void StepPathDisplays()
{
    // Without an octree there is no path data to work on. The path commands below make the same
    // test before they use it.
    if (gpOctree != nullptr)
        gpOctree->CycleDisplays();
}

void DeleteWaypoint()
{
    // Announces the attempt, not the outcome; it is printed whether or not anything gets deleted.
    DevKeyPrint(u"Deleting waypoint.");
    if (gpOctree != nullptr)
        gpOctree->EditorDeleteWayPoint();
}

void WaypointKey()
{
    // One key both places waypoints and writes the file; the octree decides which and tells by its
    // result. Without an octree the result is 0 and nothing is printed.
    const INT32 iResult = gpOctree != nullptr ? gpOctree->EditorWayPointKey() : 0;
    if (iResult == kDevKeyWaypointPlaced)
        DevKeyPrint(u"Adding new waypoint.");
    else if (iResult == kDevKeyWaypointsWritten)
        DevKeyPrint(u"Waypoint file has been written!");
}

void DeleteWaypointLink()
{
    DevKeyPrint(u"Deleting waypoint link.");
    if (gpOctree != nullptr)
        gpOctree->EditorDeleteLink();
}

void AddWaypointLink()
{
    DevKeyPrint(u"Add new waypoint link.");
    if (gpOctree != nullptr)
        gpOctree->EditorLinkSelected();
}

// The links and sample points of the region(s) at the party camera are
// deleted and the camera's place sampled anew.
void RelinkNearParty()
{
    if (gpOctree == nullptr)
        return;
    // Both counts are filled in by RelinkAtCamera. The number of links alone chooses between the
    // two texts.
    UINT32 ulLinks = 0, ulPoints = 0;
    gpOctree->RelinkAtCamera(&ulLinks, &ulPoints);
    const WideString text =
        ulLinks != 0 ? FormatToWideString(u"  Deleted %d Region Links, %d Sample Points  ",
                                          INT32(ulLinks), INT32(ulPoints))
                     : WideString(u"  NO EXISTING LINKS WERE FOUND!  ");
    PopupMessageBox(text.c_str(), giGameFonts[FONT_KAR_TEXT], 0, true, false, nullptr);
}

void SampleAtPartyCamera()
{
    if (gpOctree != nullptr)
        gpOctree->AddSamplePointAtCamera();
}

// The whole level linked from its floors, saved at the end.
void LinkLevelRegions(bool fFull)
{
    // Both link commands come here and differ only in this flag.
    if (gpOctree != nullptr)
        gpOctree->LinkLevel(fFull);
}

// ---- the rendering switches
void PrepareLightingInspection()
{
    World* pWorld = GetWorld();
    if (pWorld == nullptr)
        return;
    // This is a setup, not a toggle: the earlier settings are not stored, and a second press
    // applies the same values again. Fog can be brought back with ToggleWorldFog.
    ClearLevelShaderBits(pWorld, kDevKeyTexturedShaderBit);
    DisableFog();
    SetCameraLightRange(kDevKeyInspectionLightRange);
    SetCameraLightIntensity(kDevKeyInspectionLightIntensity);
    SetCameraLightColor(kDevKeyInspectionGrey, kDevKeyInspectionGrey, kDevKeyInspectionGrey);
    // With the day clock stopped the time of day no longer moves on while the lighting is being
    // looked at.
    SetDayClockRunning(false);
}

void PlayPortraitSpells()
{
    // Slots 2 to 7 pass 0 to 5 as the second argument, so each member gets a different number.
    for (INT32 s = kDevKeySecondSlot; s < kDevKeySlots; ++s)
        if (CharOccupied(s) && PartyPC(s) != nullptr)
            MGSPortraitSpell(s, s - kDevKeySecondSlot, s_fPositiveSpellAnims, 0);
}

void ToggleWorldFog()
{
    if (GetWorld() == nullptr)
        return;
    if (IsFogEnabled())
        return DisableFog();
    // The colour is looked up for the present time of day and set before the fog goes on, so it
    // does not appear in a colour left from earlier.
    SetCurrentFogColor(GetFogRampEntry(RampIndexOf(GetDayClockTime())));
    EnableFog();
}

void ClearViewToBlack()
{
    const VideoRect& view = GetViewportRect();
    // Blacks out just the 3D view's rectangle and then marks the view dirty so that it is drawn
    // again.
    ClearFrameBufferRect(view.x0, view.y0, view.x1, view.y1);
    MGSSetDirty(kDevKeyViewDirtyBit);
}

void ToggleLookAngles()
{
    if (gpMGSV == nullptr)
        return;
    gpMGSV->fShowLookAngles = gpMGSV->fShowLookAngles ? 0 : 1;
    // The cleared view removes readings already on the screen, which matters when they have just
    // been switched off.
    ClearViewToBlack();
}

void StepVideoStatistics()
{
    if (gpMGSV == nullptr)
        return;
    ClearViewToBlack();
    // Steps through pages 0 to 3 and back: (3 + 1) % 4 = 0. The screen's flag follows from the
    // page, so it drops when page 0 is reached.
    SetStatisticsMode((GetStatisticsMode() + 1) % kDevKeyStatisticsPages);
    gpMGSV->fShowVideoStats = GetStatisticsMode() != 0 ? 1 : 0;
}

void ToggleOverlayScenes()
{
    s_fOverlaysHidden = !s_fOverlaysHidden;
    SetOverlaysShown(!s_fOverlaysHidden);
    // With the overlays gone the 3D view takes the full 640 by 480 screen.
    if (s_fOverlaysHidden)
        SetViewport3D(0, 0, kDevKeyScreenWidth, kDevKeyScreenHeight);
    else if (gpMGSV != nullptr)
    {
        // The screen's row is unchanged: it is set again from the start.
        gpMGSV->iViewport = -1;
        MGSSetViewport(MGSGetViewportIndex());
    }
}

void StatisticsFrames()
{
    // Renders 5 * 60 = 300 frames before returning, so the command blocks the game loop for that
    // long. The statistics are drawn once before each run of 60.
    for (INT32 i = 0; i < kDevKeyStatisticsRuns; ++i)
    {
        DrawVideoStatistics(kDevKeyStatisticsX, kDevKeyStatisticsY);
        for (INT32 f = 0; f < kDevKeyStatisticsFrames; ++f)
            RenderFrame();
    }
}

// ---- the spell-effect test
void PlaySpellTest()
{
    const INT32 iSpell = MGSDevSpellTestSpell();
    // The chosen spell is checked against the loaded table, and the sign is tested before the
    // unsigned cast.
    if (s_pSpellTable == nullptr || iSpell < 0 || UINT32(iSpell) >= s_uiSpellCount)
        return;
    const SpellTableRecord& spell = s_pSpellTable[iSpell];
    // The name field may be filled to its last byte without a terminator. The bounded length and
    // the string copy make c_str() usable below.
    const std::string name(spell.acEffectName, strnlen(spell.acEffectName, SPELL_EFFECT_NAME_SIZE));
    switch (MGSDevSpellTestType())
    {
    case DEV_SPELL_TEST_FLASH:
        CreateSpellFlashEffect(name.c_str(), 0, 0, 0);
        return;
    case DEV_SPELL_TEST_EXPLOSION:
    {
        // An explosion needs a place in the world, and the 3D cursor is what supplies it.
        if (!Is3DCursorEnabled())
        {
            DevKeyPrint(u"Explosion requires a target!");
            return DevKeyPrint(u"Use the 3D cursor.");
        }
        Vector3 at{};
        Get3DCursorPosition(&at);
        CreateSpellExplosionEffect(at, name.c_str(), 0, 0, 0);
        return;
    }
    case DEV_SPELL_TEST_TARGET:
        if (MonsterInfoEntry* pMonster = HoveredMonster())
            CreateSpellTargetEffect(name.c_str(), 0, INT32(pMonster->uiMonsterID), 0, 0);
        else
            DevKeyPrint(u"Please highlight a monster.");
        return;
    // The cone type has no case of its own and continues after the switch.
    default:
        break;
    }
    // A hovered monster with a model plays its casting animation, and the named effect is then not
    // created here. Without one the cone effect is created directly.
    MonsterInfoEntry* pMonster = HoveredMonster();
    if (pMonster != nullptr && pMonster->p3D != nullptr)
        Monster3DQueueCycle(pMonster->p3D, CYCLE_SPELL);
    else
        CreateSpellConeEffect(name.c_str(), 0, -1, 0, 0);
}

// ---- time, the world and the party
void ToggleFastTime()
{
    // The clock rate itself is the toggle's state. A rate other than the default, whoever set it,
    // is therefore returned to normal by this command.
    if (GetDayClockRate() == DEFAULT_DAY_CLOCK_RATE)
    {
        DestroyUngroupedMonsters();
        SetDayClockRate(kDevKeyFastClockRate);
        SetAllNavigatorsFrozen(1);
        // As while resting: a level without a generator value keeps the normal rate.
        const float flGenerator = GetLevelServices().CurrentLevelGeneratorValue();
        // The rate is the reciprocal of the level's value: 0.5 gives 2.0 and 4 gives 0.25. Zero or
        // less gives 1.0, which also avoids a division by zero.
        SetMonGenTimeRate(flGenerator > 0.0f ? 1.0f / flGenerator : 1.0f);
        return;
    }
    // Clock, navigators and generator rate go back together, because all three were changed on the
    // way in. The ungrouped monsters destroyed then are not brought back here.
    SetDayClockRate(DEFAULT_DAY_CLOCK_RATE);
    SetAllNavigatorsFrozen(0);
    ResetMonGenTimeRate();
}

void ToggleCombatChances()
{
    SetShowCombatChances(!ShowCombatChances());
    DevKeyPrint(ShowCombatChances() ? u"Show combat chances ON." : u"Show combat chances OFF.");
}

// A run through the creation steps on a scratch record, which is dropped.
void BuildTestCharacter()
{
    auto pPC = std::make_unique<PCRecord>();
    auto pState = std::make_unique<ChargenState>();
    *pPC = {};
    *pState = {};
    // The reset comes first, then gender, class 0 and race, so the attributes are raised on a
    // character that already has them. Class 3 is chosen last, with the raised attributes in
    // place.
    ChargenResetCharacter(pPC.get(), pState.get());
    ChargenSetGender(pPC.get(), pState.get(), 0);
    ChargenSetClass(pPC.get(), pState.get(), 0);
    ChargenSetRace(pPC.get(), pState.get(), kDevKeyTestRace);
    ChargenAdjustAttribute(pPC.get(), pState.get(), 0, kDevKeyTestRaise);
    ChargenAdjustAttribute(pPC.get(), pState.get(), kDevKeyTestAttributeB, kDevKeyTestRaise);
    ChargenAdjustAttribute(pPC.get(), pState.get(), kDevKeyTestAttributeC, kDevKeyTestRaiseMore);
    ChargenSetClass(pPC.get(), pState.get(), kDevKeyTestClass);
}

void WriteFactFile()
{
    // Only success is reported; a failed dump leaves no message.
    if (DumpFacts())
        DevKeyPrint(u"NPC Fact file created.");
}

void ClearItemDisplayFlags()
{
    for (ITEM_STRUCT* pItem = NextItemInfo(true); pItem != nullptr; pItem = NextItemInfo(false))
        pItem->uiModelFlags &= ~ITEM_MODEL_INITIAL_STATUS;
}

void PartyTargetsNothing()
{
    // Outside combat nothing is done. In combat each occupied slot is given target ID 0.
    if (DevKeyInCombat())
        ForEachOccupiedSlot([](INT32 s) { TargetByID(s, 0, kDevKeyTargetActionSlot); });
}
} // namespace

bool MGSDeveloperPositiveSpellAnims()
{
    return s_fPositiveSpellAnims;
}

// Resets every toggle and counter declared at the top, then the choosers' own state. A new
// file-level variable that outlives a command belongs here too.
void MGSResetDeveloperKeys()
{
    s_fPositiveSpellAnims = true;
    s_iQuoteCounter = 0;
    s_fQualityAllOff = false;
    s_uiLinkMonster = 0;
    s_fOverlaysHidden = false;
    SetShowCombatChances(false);
    MGSResetDeveloperChoosers();
}

void MGSDeveloperKeys(INT32 iCommand)
{
    // The one gate for all commands: the helpers do not test developer mode themselves.
    if (!DeveloperMode())
        return;
    DevToolsServices& tools = GetDevToolsServices();
    // Each case ends in a return, so nothing falls through to the next one and the missile test is
    // reached only by the default. Helpers named in a return statement must themselves return
    // nothing.
    switch (iCommand)
    {
    case CMD_DEV_FREE_MOVEMENT:
        return ToggleFreeMovement();
    case CMD_DEV_COLLISIONS:
        return ToggleCollisions();
    case CMD_DEV_GOD_MODE:
        return ToggleGodMode();
    case CMD_DEV_CONDITION_17:
        return ToggleSleep();
    case CMD_DEV_CONDITION_18:
        return KillOrRevive();
    // The party-wide affliction lives in the developer tools service; the single-slot one is
    // AfflictSecondSlot here.
    case CMD_DEV_AFFLICT_PARTY:
        return tools.TestAfflictParty();
    case CMD_DEV_SUPER_REST:
        return SuperRest();
    case CMD_DEV_ADD_GOLD:
        return AddPartyGold(kDevKeyGold, true);
    case CMD_DEV_REMOVE_GOLD:
        return RemovePartyGold(kDevKeyGold);
    case CMD_DEV_PLACEMENT_EDITOR:
        return tools.MipeToggle();
    case CMD_DEV_SAVE_LEVEL_STATUS:
        return SaveLevelStatus();
    case CMD_DEV_SPELL_ANIM_FLAG:
        return ToggleSpellAnimFlag();
    case CMD_DEV_NOON_MIDNIGHT:
        return NoonOrMidnight();
    case CMD_DEV_PRINT_TIME:
        return PrintTimes();
    case CMD_DEV_LEAVE:
        return LeaveDeveloperMode();
    // One command writes two dumps, the cast counts and then the monsters met.
    case CMD_DEV_CAST_COUNTS:
        DumpCastCounts();
        return tools.TestDumpMonstersMet();
    case CMD_DEV_EXPORT_CHARS:
        return tools.TestExportAllChars();
    case CMD_DEV_PLAY_INTRO:
        return TogglePlayIntro();
    case CMD_DEV_MONSTER_SIZES:
        return tools.UpdateMonsterSizes();
    case CMD_DEV_RELOAD_LEVEL:
        return GetLevelServices().RequestLevelReload();
    case CMD_DEV_VIEW_CONE_CULLING:
        return ToggleViewConeCulling();
    case CMD_DEV_AUTO_BACKFIRE:
        return ToggleAutoBackfire();
    case CMD_DEV_NPC_DEBUG:
        return ToggleNPCDebugMode();
    case CMD_DEV_UNLOAD_MATERIALS:
        return ToggleUnloadMaterials();
    case CMD_DEV_NOTES:
        return tools.NotesRecorderStart();
    case CMD_DEV_CONDITION_15:
        return AfflictSecondSlot();
    case CMD_DEV_KILL_ALL:
        return KillMonsters(false);
    case CMD_DEV_KILL_HOVERED:
        return KillHoveredMonster();
    case CMD_DEV_KILL_IN_COMBAT:
        return KillMonsters(true);
    case CMD_DEV_RESET_NPCS:
        return ResetNPCTable();
    case CMD_DEV_NEXT_QUOTE:
        return NextQuoteKind();
    case CMD_DEV_PORTRAIT_DOWN:
        return StepPortrait(-1);
    case CMD_DEV_PORTRAIT_UP:
        return StepPortrait(1);
    case CMD_DEV_RANDOM_QUOTE:
        // Draws from the same number of kinds as NextQuoteKind but leaves its counter alone, so
        // that sequence goes on undisturbed.
        return GetConversationServices().PlayRandomPCQuote(INT32(Random(kDevKeyQuoteKinds)));
    case CMD_DEV_MOTIONLESS:
        return ToggleMotionless();
    case kDevKeyWoundHovered:
        return WoundHoveredOrParty();
    case kDevKeyNextDisposition:
        return NextDisposition();
    case kDevKeyConditionHovered:
        return ConditionOnHovered();
    case kDevKeyQuadrant:
        return PrintAttackedQuadrant();
    case kDevKeyFollowGround:
        // The ground-following switch is touched only while the cursor is in use.
        if (Is3DCursorEnabled())
            Toggle3DCursorFollowGround();
        return;
    case kDevKeyQualityAll:
        return AlternateQuality();
    case kDevKeyAppendText:
        return AppendText();
    case kDevKeyFollowParty:
        return FollowParty();
    case kDevKeyRemovePicked:
    case kDevKeyRemovePickedToo:
        return RemovePickedMonster();
    case CMD_DEV_LEVEL_UP:
        return CheatLevelUp();
    case CMD_DEV_REAL_TIME_AI:
        return ToggleMonsterRealTimeAI();
    case CMD_DEV_CLEAR_SPELL_EFFECT:
        return ClearHoveredSpellEffects();
    case CMD_DEV_LINK_FIRST:
        return RememberLinkMonster();
    case CMD_DEV_LINK_SECOND:
        return LinkToRemembered();
    case CMD_DEV_RESTOCK:
        return RestockGeneratedEncounters();
    case CMD_DEV_MONSTER_SCRIPT:
        return ChooseHoveredScript();
    case CMD_DEV_PATH_PARAMS:
        return ReadPathingParams();
    case CMD_DEV_RESET_CURSOR:
        return ResetTargetingCursor();
    case CMD_DEV_PATH_DISPLAYS:
        return StepPathDisplays();
    case CMD_DEV_DELETE_WAYPOINT:
        return DeleteWaypoint();
    case CMD_DEV_WAYPOINT:
        return WaypointKey();
    case CMD_DEV_DELETE_LINK:
        return DeleteWaypointLink();
    case CMD_DEV_ADD_LINK:
        return AddWaypointLink();
    case CMD_DEV_PRINT_GROUPS:
        return PrintGroupsAndItems(tools);
    case CMD_DEV_LIGHTING:
        return PrepareLightingInspection();
    case CMD_DEV_RELINK_AT_CAMERA:
        return RelinkNearParty();
    case CMD_DEV_SAMPLE_POINT:
        return SampleAtPartyCamera();
    case CMD_DEV_LINK_LEVEL:
        return LinkLevelRegions(false);
    case CMD_DEV_LINK_LEVEL_FULL:
        return LinkLevelRegions(true);
    case CMD_DEV_PORTRAIT_SPELLS:
        return PlayPortraitSpells();
    case CMD_DEV_WIREFRAME:
        // The renderer is asked for the present state, so no flag is kept here that could drift
        // from it.
        return SetWireframe(!IsWireframe());
    case CMD_DEV_SPELL_TEST_TYPE:
        return MGSDevChooseSpellTestType();
    case CMD_DEV_SPELL_TEST_SPELL:
        return MGSDevChooseSpellTestSpell();
    case CMD_DEV_SPELL_TEST:
        return PlaySpellTest();
    case CMD_DEV_FOG:
        return ToggleWorldFog();
    case CMD_DEV_LOOK_ANGLES:
        return ToggleLookAngles();
    case CMD_DEV_VIDEO_STATS:
        return StepVideoStatistics();
    case CMD_DEV_CAMERA_LIGHT:
        return StepCameraLight(IsCameraLightOn() ? kDevKeyCameraLightOff : kDevKeyCameraLightOn);
    case CMD_DEV_OVERLAYS:
        return ToggleOverlayScenes();
    case CMD_DEV_LEVEL_CHOOSER:
        return MGSDevChooseLevel();
    case CMD_DEV_FAST_TIME:
        return ToggleFastTime();
    case CMD_DEV_OCTREE_DISPLAY:
        return OctreeDebugQuery();
    case CMD_DEV_SONG_CHOOSER:
        return MGSDevChooseSong();
    case CMD_DEV_COMBAT_CHANCES:
        return ToggleCombatChances();
    case CMD_DEV_TEST_CHARACTER:
        return BuildTestCharacter();
    case CMD_DEV_FACT_FILE:
        return WriteFactFile();
    case CMD_DEV_TRIGGER_VARIABLES:
        return MGSDevShowTriggerVariables();
    case CMD_DEV_ITEM_FLAGS:
        return ClearItemDisplayFlags();
    case CMD_DEV_STATISTICS_FRAMES:
        return StatisticsFrames();
    case CMD_DEV_TARGET_NONE:
        return PartyTargetsNothing();
    case CMD_DEV_FLAT_DRAWING:
        // This command only switches plain drawing on; pressing it again changes nothing.
        return SetPlainInstances(true);
    case CMD_DEV_LOAD_SLOT:
        return MGSDevChooseLoadSlot();
    case CMD_DEV_SAVE_SLOT:
        return MGSDevChooseSaveSlot();
    default:
        break;
    }
    // Numbers without a case arrive here. Those from 1700 to 1726 run a missile test, others do
    // nothing, and the result is not needed.
    MissileTest(iCommand);
}
