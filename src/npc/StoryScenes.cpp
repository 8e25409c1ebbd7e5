// The story's fixed scenes: monsters that act out a moment, the shrines of
// the ascension level, fades into camera paths and movies, the choice of the
// ascending character and the templar's arrival.

#include <cstring>
#include <string>

#include "combat/Combat.h"
#include "combat/Hostility.h"
#include "combat/Targeting.h"
#include "game/AttributesSkills.h"
#include "game/CharacterRecord.h"
#include "game/ConditionsEnchantments.h"
#include "game/GameplayInit.h"
#include "game/MonsterGroup.h"
#include "game/MonsterManager.h"
#include "game/NPCManager.h"
#include "game/NPCScriptingFacts.h"
#include "game/PCItem.h"
#include "level/Trigger.h"
#include "level/TriggerVariables.h"
#include "level/scripts/LevelScripts.h"
#include "level/scripts/MasterFunctionList.h"
#include "mainscreen/MGSDialogs.h"
#include "npc/NPCInteraction.h"
#include "npc/NPCScripting.h"
#include "npc/StoryEvents.h"
#include "objects/Monster.h"
#include "objects/MonsterScript.h"
#include "objects/MonsterServices.h"
#include "platform/Clock.h"
#include "platform/DebugOutput.h"
#include "platform/Sound.h"
#include "render/3dapi.h"
#include "render/CameraPaths.h"
#include "render/Environment.h"
#include "services/FrontEndServices.h"
#include "services/ServiceRegistry.h"
#include "ui/RegionManager.h"
#include "ui/Screens.h"
#include "ui/dialogs/DialogInterface.h"
#include "world/PartyMovement.h"

namespace
{
// Passed to the group creation calls of these scenes, so that a placed monster is created on the
// ground.
constexpr UINT8 kSceneOnGround = 1;
constexpr UINT8 kSceneDispositionPlaced = 2;
constexpr UINT8 kSceneDispositionAsPlaced = 0;
constexpr UINT8 kSceneStoppedMoveFlag = 0x40;
constexpr INT32 kSceneQuoteVolume = 127;
// A candidate's worst condition must lie below this value: 14 still passes, while 15 and above
// count as unfit.
constexpr UINT32 kSceneWorstAlive = 15;
constexpr UINT32 kSceneFadeOutMs = 500;
constexpr UINT32 kSceneFadeInMs = 1000;
constexpr INT32 kSceneFadeToBlack = 0;
constexpr INT32 kSceneFadeFromBlack = 1;
constexpr INT32 kSceneEndingMovie = 5;
constexpr INT32 kSceneMovieScreen = 0;
constexpr UINT32 kSceneTextLeaveQuestion = 2027;
constexpr UINT32 kSceneTextHenchmenGone = 349;
// The region ids follow the party slot: slot 2 uses region set 7 + 2 = 9 and choice region 90 + 2
// = 92.
constexpr UINT32 kSceneFirstRegionSet = 7;
constexpr UINT32 kSceneFirstChoiceRegion = 90;
constexpr INT32 kSceneTargetingOff = 0;
constexpr INT32 kSceneTargetingCharacter = 1;
constexpr INT32 kSceneQuoteChoiceRefused = 43;
constexpr INT32 kSceneQuoteAscends = 505;
// The chosen character needs the three items together; one missing item leads to
// kSceneFactNoItems.
constexpr INT32 kSceneAscensionItems[] = {509, 510, 511};
// These facts tell the story scripts how a choice ended. They are reset before an answer is
// judged, so at most one of them is set afterwards.
constexpr UINT32 kSceneFactRefused = 448;
constexpr UINT32 kSceneFactNoItems = 449;
constexpr UINT32 kSceneFactCleared = 512;
constexpr UINT32 kSceneFactUnfit = 551;
constexpr const char* kSceneDemonVariable = "LezboDemonAppeared";
constexpr const char* kSceneLeaveLine =
    "RPC Left (char %d): action %s, CombatActionStatus = NONE\n";

// The monster whose one-shot cycle a scene waits on, by monster id: the
// record may be gone by the time the cycle ends.
UINT32 s_uiSceneMonsterID = 0;
// The place event 56 asks the party about, kept until the dialog answers.
INT32 s_iScenePlace = 0;

// The pointer must lead to three floats, in the order x, y, z.
Vector3 ScenePoint(const float* pflPoint)
{
    return Vector3{pflPoint[0], pflPoint[1], pflPoint[2]};
}

// Leaves *pPoint untouched when the location is not found, so callers must test the result before
// they use the point.
bool FindScenePoint(const char* zName, Vector3* pPoint)
{
    float flPoint[3];
    if (!FindNamedLocation(zName, flPoint, nullptr, nullptr))
        return false;
    *pPoint = ScenePoint(flPoint);
    return true;
}

// Gives the first member of the species' group, or null without a group. PlaySceneCycle accepts
// that null, so the result can be passed straight on to it.
MonsterInfoEntry* SceneGroupMonster(UINT32 uiSpecies)
{
    MonsterGroupEntry* pGroup = GroupFromSpecies(uiSpecies);
    return pGroup != nullptr ? FirstGroupMember(pGroup) : nullptr;
}

// Makes a group of one monster at a named point and returns its member. The point is looked up
// first, so nothing is created when the location is not found.
MonsterInfoEntry* CreateSceneGroup(UINT32 uiSpecies, const char* zPoint, UINT8 ubDisposition)
{
    Vector3 point;
    if (!FindScenePoint(zPoint, &point))
        return nullptr;
    MonsterGroupEntry* pGroup =
        CreateMonsterGroupAt(uiSpecies, 1, &point, ubDisposition, kSceneOnGround, false, false);
    return pGroup != nullptr ? FirstGroupMember(pGroup) : nullptr;
}

// A null node is accepted and skipped, which lets a scene go on when its speaker cannot be found.
void SceneTalkTo(NPCNode* pNode, INT32 iNode)
{
    if (pNode != nullptr)
        RequestNPCInteraction(pNode, nullptr, iNode, 0, 0);
}

void SceneTalkToID(INT32 iNPC, INT32 iNode)
{
    SceneTalkTo(NPCNodeFromID(iNPC), iNode);
}

// The waited-on monster when it is still the one whose cycle ended.
MonsterInfoEntry* SceneMonsterOf(Monster* pObject)
{
    const UINT32 uiID = s_uiSceneMonsterID;
    // The wait is used up before the tests, so the first cycle end that arrives clears it even
    // when it brings no monster.
    s_uiSceneMonsterID = 0;
    if (uiID == 0 || pObject == nullptr)
        return nullptr;
    MonsterInfoEntry* pMonster = MonsterInfoFromID(__LINE__, __FILE__, uiID, false);
    // The id alone is not enough: the record must still hold the very 3D object that reported the
    // end, or the caller gets null.
    return pMonster != nullptr && pMonster->p3D == pObject ? pMonster : nullptr;
}

// Plays the cycle once; pfnEnd runs when it ends. False without the 3D
// object or the cycle.
bool PlaySceneCycle(MonsterInfoEntry* pMonster, INT32 iCycle, MonsterCycleEnd pfnEnd)
{
    if (pMonster == nullptr || pMonster->p3D == nullptr)
        return false;
    // The start comes before the wait is recorded, so a failed start leaves an earlier wait and
    // its callback as they were.
    if (!StartMonsterCycle(pMonster, iCycle, BEHAVIOUR_ONCE))
        return false;
    if (pfnEnd != nullptr)
    {
        // The id is stored, not the record pointer, and SceneMonsterOf looks it up again when the
        // cycle ends. A cycle without a callback leaves the stored id alone.
        s_uiSceneMonsterID = pMonster->uiMonsterID;
        pMonster->p3D->iCallbackCycle = iCycle;
        pMonster->p3D->pfnCycleEnd = pfnEnd;
    }
    return true;
}

// The record must not be null, though its 3D object may be. The flag is set in both cases, so the
// record shows the stop even when there is no cycle to stop.
void StopSceneMonster(MonsterInfoEntry* pMonster)
{
    if (pMonster->p3D != nullptr)
        pMonster->p3D->Stop();
    pMonster->ubMoveFlags |= kSceneStoppedMoveFlag;
}

// ---- event 21: the henchmen are called
void HenchmenCalled(Monster* pObject)
{
    // Fetched first, because this also uses up the stored wait before new monsters and a
    // conversation come into play.
    MonsterInfoEntry* pMonster = SceneMonsterOf(pObject);
    Vector3 point;
    if (FindScenePoint("NP_HENCHMEN", &point))
    {
        TurnCameraToPoint(point, true, true);
        MonsterGroupEntry* pGroup = CreateMonsterGroupAt(220, 1, &point, kSceneDispositionPlaced,
                                                         kSceneOnGround, false, false);
        // The new henchman opens the talk. A missing group or a monster without an NPC node skips
        // the talk.
        if (MonsterInfoEntry* pFirst = pGroup != nullptr ? FirstGroupMember(pGroup) : nullptr)
            SceneTalkTo(NPCNodeFromMonsterInfo(pFirst, false), -1);
    }
    // Done outside the point test, so the caller stops even when the level has no place for the
    // henchmen.
    if (pMonster != nullptr)
        StopSceneMonster(pMonster);
}

// ---- event 22: the henchmen's blow
void HenchmenStruck(Monster* pObject)
{
    if (MonsterInfoEntry* pMonster = SceneMonsterOf(pObject))
        StopSceneMonster(pMonster);
    // The message does not depend on the monster: it appears even when the record went away during
    // the blow.
    MGSMessageDialog(GameTextOrEmpty(kSceneTextHenchmenGone), nullptr, true, false);
}

// ---- event 47: the duel's spell
void DuelSpellCast(Monster* pObject)
{
    // The returned monster is not needed here; the call is made to clear the stored wait id.
    SceneMonsterOf(pObject);
    guiStoryCastTick = GetTickCount32();
}

// In combat mode, with party movement mode at 0, the party is neither halted nor resumed.
// Otherwise fHalt picks between the two.
void HaltUnlessCombatHolds(bool fHalt)
{
    if (gXStatus.fCombatMode && gXStatus.fPartyMovementMode == 0)
        return;
    if (fHalt)
        HaltPartyMovement();
    else
        ResumePartyMovement();
}

// ---- event 51
void CompanionLeavesForTheVision()
{
    if (NPCPresentInParty(24))
    {
        // The slot is looked up while the companion is still in the party, and a negative slot
        // skips the leaving.
        const INT32 iSlot = PartySlotOfNPC(24);
        if (iSlot >= 0)
            NPCLeavesParty(iSlot, false, true, false);
    }
    // The figure of the vision appears whether or not the companion was in the party. It is turned
    // towards NP_DS1 when it has a 3D object and that point exists.
    MonsterInfoEntry* pMonster = CreateSceneGroup(441, "NP_VI1", kSceneDispositionPlaced);
    Vector3 facing;
    if (pMonster != nullptr && pMonster->p3D != nullptr && FindScenePoint("NP_DS1", &facing))
        pMonster->p3D->FaceTowards(facing);
}

// ---- event 52
void QuathrenStrikes()
{
    // The two monsters act independently: if one is missing, the other still plays its cycle, and
    // the talk at the end starts in either case.
    if (MonsterInfoEntry* pNPCMonster = NPCMonsterInfo(NPCNodeFromID(132)))
        PlaySceneCycle(pNPCMonster, CYCLE_SPECIAL, nullptr);
    Vector3 point;
    MonsterInfoEntry* pMonster = SceneGroupMonster(407);
    if (pMonster != nullptr && pMonster->p3D != nullptr && FindScenePoint("NP_QUATHRENLEE", &point))
    {
        // The qualified name calls the GrCycle version directly, without virtual dispatch. The
        // move comes before the attack cycle, so the blow starts from the named point.
        pMonster->p3D->GrCycle::SetPosition(point);
        Monster3DGetInfo(pMonster->p3D, false);
        PlaySceneCycle(pMonster, CYCLE_ATTACK_SPECIAL, nullptr);
    }
    SceneTalkToID(141, 18);
}

// ---- event 54: a companion walks out of a fight
std::string SceneActionName(INT32 iAction)
{
    // Makes the text for the debug line: 12 becomes ACTION_12, and a negative value, also passed
    // for a slot without a record, becomes NO_ACTION.
    if (iAction < 0)
        return "NO_ACTION";
    return FormatString("ACTION_%d", iAction);
}

// Takes a companion out of a running fight. If the combat is acting on this slot, that action is
// dropped first, so the combat does not go on naming a member who has left. Input is then
// unlocked, the companion leaves, and the actions aimed at the slot are checked again.
void CompanionLeavesCombat(INT32 iSlot)
{
    if (gpCombat != nullptr && gpCombat->iActionChar == iSlot)
    {
        // The record is read for the debug line before NPCLeavesParty takes the member out.
        const XCharRecord* pXChar = PartyXChar(iSlot);
        const std::string action = SceneActionName(pXChar != nullptr ? pXChar->iAction : -1);
        DEBUG_MSG(FormatString(kSceneLeaveLine, iSlot, action.c_str()));
        gpCombat->iActionChar = -1;
        gpCombat->eCombatActionStatus = COMBAT_ACTION_NONE;
    }
    UnlockPlayerInput();
    NPCLeavesParty(iSlot, false, false, true);
    RecheckActionsOnChar(iSlot, false);
    // The slot is an event value, so its range is tested before it indexes the combat's array.
    // Clearing the flag leaves the slot marked as not having acted.
    if (gpCombat != nullptr && iSlot >= 0 && iSlot < static_cast<INT32>(MAX_CHARS))
        gpCombat->Char[iSlot].fActed = 0;
}

// ---- event 56: the companions who will not go there
void LeaveForPlaceAnswered(CDialog* pDialog)
{
    // A nonzero result means the companions go. With a null dialog or a zero result the party
    // stays as it is.
    if (pDialog != nullptr && DialogGetResult(pDialog) != 0)
        NPCsLeaveOnLevelChange(s_iScenePlace);
}

// ---- events 61 and 66: fades
void CameraPathFadedIn()
{
    // Two ways lead to the talk: the plain flag, or the second flag together with an existing node
    // for NPC 135. The talk itself is held with NPC 142 in both cases.
    const bool fTalks =
        gfStorySceneTalks || (gfStorySceneTalksWithNPC && NPCNodeFromID(135) != nullptr);
    if (fTalks)
        SceneTalkToID(142, -1);
}

// Runs while the screen is black, so the jump to the camera path is not seen. The fade back in is
// started even without a world, because the screen would otherwise stay black.
void CameraPathFadedOut()
{
    if (World* pWorld = GetWorld())
    {
        CameraPathWorld pathWorld;
        pathWorld.plsCameras = &pWorld->plsCameras;
        PlayCameraPath(&pathWorld, "CameraPath4", true);
    }
    GetFrontEndServices().StartScreenFade(false, kSceneFadeFromBlack, kSceneFadeInMs,
                                          CameraPathFadedIn, false, false);
}

void EndingMovieFadedOut()
{
    // The movie is chosen before the movie screen is requested, so the screen finds it set. No
    // fade back in follows here.
    GetFrontEndServices().SetMovieToPlay(kSceneEndingMovie);
    SetPendingScreen(kSceneMovieScreen);
}

// Fades out in 500 ms and then runs pfnEnd. Bringing a picture back is the task of pfnEnd, since
// nothing here undoes the black.
void FadeToBlack(ScreenFadeEnd pfnEnd)
{
    GetFrontEndServices().StartScreenFade(false, kSceneFadeToBlack, kSceneFadeOutMs, pfnEnd, true,
                                          true);
}

// ---- the character choice
void EnableChoiceRegions(bool fEnable)
{
    for (UINT32 uiSlot = 0; uiSlot < MAX_CHARS; ++uiSlot)
    {
        // Empty slots are passed over, so their regions are neither switched on nor off.
        if (!CharOccupied(static_cast<INT32>(uiSlot)))
            continue;
        // Slot 3, for example, has region set 7 + 3 = 10 and choice region 90 + 3 = 93.
        const UINT32 uiSet = kSceneFirstRegionSet + uiSlot;
        if (fEnable)
        {
            EnableRegionSet(uiSet);
            EnableRegionsInSet(uiSet);
            EnableRegion(kSceneFirstChoiceRegion + uiSlot);
        }
        else
        {
            DisableRegionsInSet(uiSet);
            DisableRegion(kSceneFirstChoiceRegion + uiSlot);
        }
    }
}

// Stops at the first item that is not found. pFound merely receives the item; the search result is
// what counts.
bool CarriesAscensionItems(PCRecord* pPC)
{
    PCItem* pFound = nullptr;
    for (INT32 iItem : kSceneAscensionItems)
        if (!PCFindItem(pPC, iItem, &pFound, true, nullptr))
            return false;
    return true;
}

// Looks for an occupied slot whose gender value differs from 1. In a party where all have the
// value 1 it returns false, and EndCharacterChoice then does not refuse such a character on this
// ground.
bool SomeoneOtherThanFemale()
{
    for (INT32 iSlot = 0; iSlot < static_cast<INT32>(MAX_CHARS); ++iSlot)
    {
        const PCRecord* pPC = CharOccupied(iSlot) ? PartyPC(iSlot) : nullptr;
        if (pPC != nullptr && pPC->iGender != 1)
            return true;
    }
    return false;
}

// Writes the ascending character's full name as the prefix plus the short name, records the slot
// in the game status and plays the character's quote. The record must not be null; the caller has
// already checked the fitness and the items.
void AscendChosen(INT32 iSlot, PCRecord* pPC)
{
    // The record is packed: its names are copied unit by unit, never bound.
    std::u16string title = u"Al-";
    // The array size bounds the loop, so a name that fills its field without a terminator is still
    // read within the field.
    const size_t nameUnits = sizeof(pPC->wszName) / sizeof(char16_t);
    const char* pName = reinterpret_cast<const char*>(pPC->wszName);
    for (size_t i = 0; i < nameUnits; ++i)
    {
        char16_t c = 0;
        std::memcpy(&c, pName + i * sizeof(c), sizeof(c));
        if (c == 0)
            break;
        title.push_back(c);
    }
    // One unit is held back for the terminator, and a longer title is cut to fit.
    const size_t capacity = sizeof(pPC->wszFullName) / sizeof(char16_t) - 1;
    if (title.size() > capacity)
        title.resize(capacity);
    // Clearing the whole field first removes the rest of a longer old name and supplies the
    // terminator after the copied units.
    std::memset(pPC->wszFullName, 0, sizeof(pPC->wszFullName));
    std::memcpy(pPC->wszFullName, title.data(), title.size() * sizeof(char16_t));
    gStatus.iStorySlot = iSlot;
    gStatus.fAscension = 1;
    gStatus.fNPCStoryFlag = 1;
    PlayPCQuoteOfSlot(iSlot, kSceneQuoteAscends, 0, 0, kSceneQuoteVolume);
}
} // namespace

void ClearStoryTriggerVariable(const char* zName)
{
    // Setting a variable the level never defined is a fatal assertion: a
    // level without it just has nothing to clear.
    const INT32 iIndex = FindTriggerVariable(zName);
    if (iIndex >= 0)
        SetTriggerVariableAt(iIndex, 0);
}

// Carries out one fixed scene. True means that the type belongs here, not that the scene could be
// played: a missing monster or point still gives true. False is kept for types that are none of
// these scenes.
bool RunStoryScene(UINT32 uiType, INT32 iValue)
{
    switch (uiType)
    {
    case 10:
    case 11:
    case 12:
    case 19:
    {
        bool fResult = false;
        // The result is taken but not passed on, so the event counts as handled whatever it says.
        RunAscensionStoryEvent(uiType, &fResult);
        return true;
    }
    case 21:
        // The talk ends and input is locked before the cycle starts. HenchmenCalled goes on from
        // the cycle's end, and event 22 unlocks the input again.
        EndNPCInteraction(false);
        LockPlayerInput();
        PlaySceneCycle(SceneGroupMonster(274), CYCLE_ATTACK_SPECIAL, HenchmenCalled);
        return true;
    case 22:
        EndNPCInteraction(false);
        PlaySceneCycle(SceneGroupMonster(220), CYCLE_ATTACK_SPECIAL, HenchmenStruck);
        // Input comes back as soon as the blow has started, without waiting for HenchmenStruck.
        UnlockPlayerInput();
        return true;
    case 32:
        EndNPCInteraction(false);
        if (MonsterInfoEntry* pMonster = SceneGroupMonster(427))
        {
            // With a 3D object the monster fades out; without one there is nothing to fade, so its
            // record is removed at once.
            if (pMonster->p3D != nullptr)
                pMonster->p3D->StartFadeOut(0);
            else
                RemoveMonster(MonsterIndex(__LINE__, __FILE__, pMonster->uiMonsterID, false), true);
        }
        // The group of species 349 turns hostile even when no monster of species 427 was found.
        if (MonsterGroupEntry* pGroup = GroupFromSpecies(349))
            MakeGroupHostile(pGroup, 1, false);
        return true;
    case 45:
    {
        Vector3 point;
        Monster* pMonster = NPCNodeMonster3D(NPCNodeFromID(12));
        if (pMonster != nullptr && FindScenePoint("NP_Balbrakhome", &point))
            pMonster->WalkTo(point);
        return true;
    }
    case 47:
        // The cast is timed from the end of the cycle, where DuelSpellCast stores the tick.
        PlaySceneCycle(SceneGroupMonster(438), CYCLE_SPELL, DuelSpellCast);
        return true;
    case 50:
        if (MonsterInfoEntry* pMonster = CreateSceneGroup(564, "NP_DS1", kSceneDispositionAsPlaced))
            Monster3DGetInfo(pMonster->p3D, false);
        SceneTalkToID(132, -1);
        return true;
    case 51:
        CompanionLeavesForTheVision();
        return true;
    case 52:
        QuathrenStrikes();
        return true;
    case 54:
        CompanionLeavesCombat(iValue);
        return true;
    case 56:
        // Stored before the dialog opens, because the answer callback receives the dialog alone
        // and reads the place from here.
        s_iScenePlace = iValue;
        MGSMessageDialog(GameTextOrEmpty(kSceneTextLeaveQuestion), LeaveForPlaceAnswered, true,
                         true);
        return true;
    case 61:
        // Three steps follow one another: 500 ms to black, then CameraPathFadedOut starts the path
        // and a fade in of 1000 ms, then CameraPathFadedIn may start a talk.
        FadeToBlack(CameraPathFadedOut);
        return true;
    case 66:
        FadeToBlack(EndingMovieFadedOut);
        return true;
    default:
        return false;
    }
}

// With the id at 0, a cycle end still to come finds no monster to stop. Its callback is not
// removed and still runs its other steps.
void ForgetStoryScenes()
{
    s_uiSceneMonsterID = 0;
    s_iScenePlace = 0;
}

// Opens the choice: the story halts, the targeting mode changes and the regions of the occupied
// slots are switched on. EndCharacterChoice takes these steps back.
void BeginCharacterChoice()
{
    NPCScriptState& state = GetNPCScriptState();
    state.fStoryHalted = 1;
    state.fCharacterChoice = 1;
    // Leaving a targeting mode resumes the world: the party halts after it.
    SetTargetingMode(kSceneTargetingCharacter);
    HaltPartyMovement();
    EnableChoiceRegions(true);
}

bool CharacterChoiceOpen()
{
    return GetNPCScriptState().fCharacterChoice != 0;
}

// Closes the choice and then judges the slot. The outcome is either the ascension or one of the
// facts for refused, no items and unfit; the story halt is lifted before that, whatever the
// outcome.
void EndCharacterChoice(INT32 iSlot)
{
    NPCScriptState& state = GetNPCScriptState();
    // Without an open choice the call does nothing, so a second answer cannot reset the facts set
    // by the first.
    if (state.fCharacterChoice == 0)
        return;
    HaltUnlessCombatHolds(false);
    SetTargetingMode(kSceneTargetingOff);
    EnableChoiceRegions(false);
    state.fStoryHalted = 0;
    state.fCharacterChoice = 0;
    // Results of an earlier choice must not linger. kSceneFactCleared is reset here too, though no
    // branch below sets it.
    for (UINT32 uiFact : {kSceneFactRefused, kSceneFactCleared, kSceneFactNoItems, kSceneFactUnfit})
        SetFact(uiFact, 0);
    PCRecord* pPC = CharOccupied(iSlot) ? PartyPC(iSlot) : nullptr;
    if (pPC == nullptr)
    {
        // No one there to choose: the story goes on as with an unfit choice.
        SetFact(kSceneFactUnfit, 1);
        return;
    }
    const XCharRecord* pXChar = PartyXChar(iSlot);
    // An NPC index of 0 or more marks a recruit, and recruits cannot ascend. A slot without this
    // record does not count as a recruit.
    const bool fRecruit = pXChar != nullptr && pXChar->iNPCIndex >= 0;
    // This test comes first, so a recruit with gender value 1 in a mixed party is refused, with
    // the quote, instead of being reported as unfit.
    if (pPC->iGender == 1 && SomeoneOtherThanFemale())
    {
        SetFact(kSceneFactRefused, 1);
        PlayPCQuoteOfSlot(iSlot, kSceneQuoteChoiceRefused, 8, 0, kSceneQuoteVolume);
    }
    else if (!fRecruit && pPC->uiWorstCondition < kSceneWorstAlive)
    {
        if (CarriesAscensionItems(pPC))
            AscendChosen(iSlot, pPC);
        else
            SetFact(kSceneFactNoItems, 1);
    }
    else
        SetFact(kSceneFactUnfit, 1);
}

// Clears the stage, places the templar with its script, halts the story, starts the light fade and
// fires the gate triggers. A missing point or monster skips the templar alone; the other steps
// still run.
void SummonTemplarScene()
{
    RemoveNPCByID(59);
    RemoveNPCByID(64);
    ClearStoryTriggerVariable(kSceneDemonVariable);
    if (MonsterInfoEntry* pMonster =
            CreateSceneGroup(216, "np_al-adryian51", kSceneDispositionPlaced))
        if (pMonster->p3D != nullptr)
            MonsterSetScript(pMonster->p3D, "proximitytemplar.msf", true);
    NPCScriptState& state = GetNPCScriptState();
    // Unlike the character choice, this scene sets the halt without lifting it again in this
    // function.
    state.fStoryHalted = 1;
    state.fSceneEnd = 1;
    StartLightFade(1000);
    // A trigger the level does not have is passed over.
    for (const char* zTrigger : {"al-vaelthorgate", "templargate14"})
        if (Trigger* pTrigger = FindTrigger(zTrigger))
            pTrigger->Fire(-1);
}
