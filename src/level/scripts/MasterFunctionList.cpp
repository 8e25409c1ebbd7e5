/*
 * Runs the script side of a level. BindLevelFunctions empties the task list, resets shared flags
 * and calls the level's binding, which hooks callbacks to triggers and may register tasks.
 * RunLevelTasks then steps the tasks, and a task asks for its removal through gfLevelTaskDone.
 * Region events go from DispatchRegionEvent, over the cubes that hold a point, to a handler picked
 * by cube type. The rest are helpers for triggers, variables, items, monsters and sounds.
 * ClearLevelTasks creates the list, so it has to run before a task can be registered.
 */
#include "level/scripts/MasterFunctionList.h"
#include "level/TriggerVariables.h"

#include <algorithm>
#include <cmath>
#include <new>
#include <vector>

#include "game/Abilities.h"
#include "game/AttributesSkills.h"
#include "game/CharacterRecord.h"
#include "game/GameplayInit.h"
#include "game/GameplayMods.h"
#include "game/ItemManager.h"
#include "game/LoadSaveGame.h"
#include "game/MonsterGroup.h"
#include "game/MonsterManager.h"
#include "game/NPCScriptingFacts.h"
#include "game/PCItem.h"
#include "level/Levels.h"
#include "level/Prop.h"
#include "level/scripts/LevelScripts.h"
#include "platform/DebugOutput.h"
#include "platform/Format.h"
#include "platform/Sound.h"
#include "render/3dapi.h"
#include "render/dvCube.h"
#include "render/dvSound3D.h"
#include "services/CombatServices.h"
#include "services/ConversationServices.h"
#include "services/ServiceRegistry.h"
#include "sr/srAssert.h"
#include "world/GameData.h"
#include "world/Octree.h"
#include "world/PartyCamera.h"

bool gfLevelTaskDone = false;
bool gfScriptFiring = false;
bool gfConversationEnded = true;
UINT32 guiStoryCastTick = 0;
bool gfStorySceneTalks = false;
bool gfStorySceneTalksWithNPC = false;
CubeMarker* gpLastRegion = nullptr;

namespace
{
// Room reserved up front, not a limit: a sixth task makes the vector grow.
constexpr size_t TASK_LIST_CAPACITY = 5;
constexpr INT32 CAMP_LEVEL = 16;
constexpr INT32 CAMP_NO_VORRAK_LEVEL = 38;
constexpr UINT32 FACT_VORRAK_FREED = 91;
constexpr UINT32 FACT_CAMP_CHEST_FILLED = 462;
constexpr float REGION_EYE_HEIGHT = 125.0f;
constexpr float SOUND_RANGE_UNITS = 500.0f; // a range of 1 in level code is a metre
constexpr UINT32 SOUND_FULL_VOLUME = 127;
constexpr INT32 MAIN_GAME_SCREEN = 7;
constexpr UINT32 ABILITY_SEES_HIDDEN = 12;
constexpr UINT32 MESSAGE_TEXT_SIZE = 1024;
constexpr INT32 QUOTE_REGION = 27;   // the quote manager's kind for a region remark
constexpr INT32 QUOTE_ASCENDED = 45; // the ascended character's remark
constexpr INT32 QUOTE_BODIES = 64;   // the remark at the bodies
constexpr UINT32 QUOTE_VOLUME = 127;
constexpr UINT32 FACT_ORVANE_SEEN = 92;
constexpr UINT32 FACT_BELA_SEEN = 151;
constexpr UINT32 FACT_BODIES_PENDING = 307;
constexpr INT32 ASCENSION_ITEMS[] = {578, 579, 580};
constexpr const char* SEEN_BODIES = "AP_SeenBodies";
constexpr const char* AWAY_CAMP_CHEST = "AwayCampChest";
constexpr const char* MESSAGE_FILE = "Data\\Messages\\%s.msg";
constexpr const char* NO_LEVEL_DIRECTORY = "Test";

std::vector<LevelTask>* s_pTasks = nullptr;

// ---- region handlers ----------------------------------------------------------
using RegionHandler = bool (*)(CubeMarker* pCube, INT32 iEvent, UINT8 ubArgument);

// The cube's one-byte done flag, made on first use; null when it cannot be.
UINT8* RegionDoneFlag(CubeMarker* pCube)
{
    UINT8* pData = nullptr;
    UINT32 uiSize = 0;
    GetCubeUserData(pCube, &pData, &uiSize);
    if (pData == nullptr || uiSize == 0)
    {
        // The cube has no user data yet, so one byte is made and the pointer asked for again.
        SetCubeUserDataSize(pCube, 1);
        GetCubeUserData(pCube, &pData, &uiSize);
    }
    return uiSize > 0 ? pData : nullptr;
}

// True the first time it is asked of the cube.
bool TakeRegionOnce(CubeMarker* pCube)
{
    // Without storage for the flag the answer is false, so a once-only region stays silent instead
    // of repeating itself.
    UINT8* pDone = RegionDoneFlag(pCube);
    if (pDone == nullptr || *pDone != 0)
        return false;
    *pDone = 1;
    return true;
}

bool ReadLevelMessage(INT32 iMessage, char16_t* wzText, UINT32 uiCapacity)
{
    // A level without a directory reads Data\Messages\Test.msg.
    const char* zDirectory = GetLevelDirectory(GetCurrentLevel());
    const std::string path =
        FormatString(MESSAGE_FILE, zDirectory != nullptr ? zDirectory : NO_LEVEL_DIRECTORY);
    return GetConversationServices().ReadMSGString(path.c_str(), iMessage, wzText, uiCapacity);
}

// The cube's message as script text when it has one that is not empty.
void ShowRegionText(CubeMarker* pCube)
{
    char16_t wzText[MESSAGE_TEXT_SIZE] = {};
    if (ReadLevelMessage(GetCubeValue(pCube, REGION_VALUE_TEXT), wzText, MESSAGE_TEXT_SIZE) &&
        wzText[0] != 0)
        GetConversationServices().QueueScriptText(wzText);
}

bool PartySeesHidden()
{
    // Search mode or the party-wide mod settles it; failing that, one occupied slot whose
    // character has the ability is enough.
    if (gStatus.fSearchMode || gStatus.PartyMods.ubMod[MOD_FINDS_EVERYTHING])
        return true;
    for (INT32 i = 0; i < INT32(MAX_CHARS); ++i)
    {
        PCRecord* pPC = PartyPC(i);
        if (pPC != nullptr && PartyXChar(i) != nullptr && PartyXChar(i)->fOccupied && CharHasAbility(pPC, ABILITY_SEES_HIDDEN))
            return true;
    }
    return false;
}

bool RegionMessageOnce(CubeMarker* pCube, INT32 iEvent, UINT8)
{
    // Tested before the region is taken, so a party that misses a hidden message does not use it
    // up.
    if (GetCubeValue(pCube, REGION_VALUE_HIDDEN) != 0 && !PartySeesHidden())
        return false;
    // The handler table sends types 0 and 1 here, and type 1 is turned away by this test.
    if (iEvent != REGION_EVENT_ENTER || GetCubeValue(pCube, REGION_VALUE_TYPE) != 0)
        return false;
    // The region is used up from here on, even when the message below cannot be read.
    if (!TakeRegionOnce(pCube))
        return false;
    char16_t wzText[MESSAGE_TEXT_SIZE] = {};
    if (ReadLevelMessage(GetCubeValue(pCube, REGION_VALUE_TEXT), wzText, MESSAGE_TEXT_SIZE))
        GetConversationServices().QueueScriptText(wzText);
    return true;
}

bool RegionNoMagic(CubeMarker* pCube, INT32 iEvent, UINT8 ubArgument)
{
    if (iEvent != REGION_EVENT_MAGIC)
        return false;
    // The argument and the screen decide only whether text is shown; the answer to a magic event
    // is true either way.
    if (ubArgument != 0 && CurrentScreenId() == MAIN_GAME_SCREEN)
        ShowRegionText(pCube);
    return true;
}

bool RegionNoRest(CubeMarker* pCube, INT32 iEvent, UINT8)
{
    if (iEvent != REGION_EVENT_REST)
        return false;
    ShowRegionText(pCube);
    return true;
}

bool RegionQuote27(CubeMarker*, INT32 iEvent, UINT8)
{
    if (iEvent == REGION_EVENT_ENTER)
        GetConversationServices().PlayRandomPCQuote(QUOTE_REGION);
    return true;
}

bool RegionSeenBodies(CubeMarker*, INT32 iEvent, UINT8)
{
    // The remark needs all three ascension items, one of the two facts, and the variable not yet
    // defined. When it is withheld the answer is still true.
    if (iEvent != REGION_EVENT_ENTER || VariableExists(SEEN_BODIES) ||
        AscensionItemsHeld() != INT32(std::size(ASCENSION_ITEMS)) ||
        !(CheckFact(FACT_ORVANE_SEEN) || CheckFact(FACT_BELA_SEEN)))
        return true;
    GetConversationServices().PlayRandomPCQuote(QUOTE_BODIES);
    // The test above asks only whether the variable exists, so defining it keeps the remark from
    // coming again.
    StoreVariable(SEEN_BODIES, 1);
    if (CheckFact(FACT_BODIES_PENDING))
        SetFact(FACT_BODIES_PENDING, 0);
    return true;
}

bool RegionQuote64(CubeMarker*, INT32 iEvent, UINT8)
{
    if (iEvent == REGION_EVENT_ENTER)
        GetConversationServices().PlayRandomPCQuote(QUOTE_BODIES);
    return true;
}

bool RegionOfferingPlace(CubeMarker*, INT32 iEvent, UINT8)
{
    return iEvent == REGION_EVENT_OFFERING;
}

bool RegionQuoteOnce(CubeMarker* pCube, INT32 iEvent, UINT8)
{
    if (iEvent != REGION_EVENT_ENTER || !TakeRegionOnce(pCube))
        return true;
    // For this type the text value is a quote number, not a message number.
    const INT32 iQuote = GetCubeValue(pCube, REGION_VALUE_TEXT);
    ConversationServices& talk = GetConversationServices();
    // A negative slot means that nobody speaks, though the region has been used up by now.
    const INT32 iSlot = talk.PickQuoteSpeaker(iQuote, -1);
    if (iSlot >= 0)
        talk.PlayPCQuote(PartyPC(iSlot), iQuote, 0, 0, QUOTE_VOLUME);
    return true;
}

bool RegionAscendedQuote(CubeMarker*, INT32 iEvent, UINT8)
{
    if (iEvent != REGION_EVENT_ENTER || !gStatus.fAscension)
        return true;
    PCRecord* pPC = PartyPC(gStatus.iStorySlot);
    if (pPC != nullptr && pPC->iGender == 0)
        GetConversationServices().PlayPCQuote(pPC, QUOTE_ASCENDED, 0, 0, QUOTE_VOLUME);
    return true;
}

// A cube's type is the index into this table, so the order must fit the types stored in the cubes
// and agree with REGION_NO_MAGIC, REGION_NO_REST and REGION_OFFERING.
constexpr RegionHandler REGION_HANDLERS[] = {
    RegionMessageOnce, RegionMessageOnce,   RegionNoMagic,  RegionNoRest,
    RegionQuote27,     RegionSeenBodies,    RegionQuote64,  RegionOfferingPlace,
    RegionQuoteOnce,   RegionAscendedQuote,
};
constexpr INT32 REGION_NO_MAGIC = 2;
constexpr INT32 REGION_NO_REST = 3;
constexpr INT32 REGION_OFFERING = 7;

// A cube of a type outside the table takes no event.
bool CallRegion(CubeMarker* pCube, INT32 iEvent, UINT8 ubArgument)
{
    const INT32 iType = GetCubeValue(pCube, REGION_VALUE_TYPE);
    if (iType < 0 || iType >= INT32(std::size(REGION_HANDLERS)))
        return false;
    return REGION_HANDLERS[iType](pCube, iEvent, ubArgument);
}

// A null monster means the party, which is placed at the camera. Both kinds then get the same
// height above the floor, a floor at 200 giving 325, so the cube search does not depend on how
// high the camera or the body is.
bool RegionPoint(MonsterInfoEntry* pMonster, Vector3* pPoint)
{
    if (pMonster != nullptr)
    {
        if (!MonsterObjectPosition(pMonster->p3D, pPoint))
            return false;
    }
    else
        GetGDCameraPosition(pPoint);
    bool fFound = false;
    const float flFloor = GroundHeightAt(*pPoint, &fFound);
    // Without a floor below, the point keeps its own height.
    if (fFound)
        pPoint->y = flFloor + REGION_EYE_HEIGHT;
    return true;
}

// ---- the away-camp chest ---------------------------------------------------
bool IsPileHolder(const ITEM_STRUCT* pItem)
{
    return pItem->Item.iItemNo == TRIGGER_CONTAINER_ITEM;
}
} // namespace

// ---- level tasks -----------------------------------------------------------------
bool RegisterLevelTask(LevelTask pfnTask)
{
    // Duplicates are accepted and would be stepped twice, so whoever starts a task has to know
    // whether it is already in the list.
    if (s_pTasks == nullptr || pfnTask == nullptr)
        return false;
    try
    {
        s_pTasks->push_back(pfnTask);
    }
    catch (const std::bad_alloc&)
    {
        return false;
    }
    return true;
}

UINT32 LevelTaskCount()
{
    return s_pTasks != nullptr ? UINT32(s_pTasks->size()) : 0;
}

LevelTask LevelTaskAt(UINT32 uiIndex)
{
    return uiIndex < LevelTaskCount() ? (*s_pTasks)[uiIndex] : nullptr;
}

void ClearLevelTasks()
{
    if (s_pTasks == nullptr)
    {
        s_pTasks = new std::vector<LevelTask>();
        s_pTasks->reserve(TASK_LIST_CAPACITY);
    }
    s_pTasks->clear();
}

void RunLevelTasks()
{
    if (s_pTasks == nullptr)
        return;
    // Counted before the pass, so a task added to the end during it waits for the next call.
    INT32 n = INT32(s_pTasks->size());
    for (INT32 i = 0; i < n; ++i)
    {
        // A task may clear the list (a binding from inside a task).
        if (size_t(i) >= s_pTasks->size())
            return;
        // Cleared for each task, so that one task's answer cannot remove the next.
        gfLevelTaskDone = false;
        (*s_pTasks)[size_t(i)](TASK_STEP);
        // The size is checked anew because the task may have emptied the list.
        if (gfLevelTaskDone && size_t(i) < s_pTasks->size())
        {
            // With tasks A, B and C, B ending at index 1 moves C there. Stepping i back to 0 makes
            // the loop visit index 1 again, so C is not skipped.
            s_pTasks->erase(s_pTasks->begin() + i);
            --i;
            --n;
        }
    }
}

void SaveLevelTasks()
{
    if (s_pTasks == nullptr)
        return;
    // Walks a copy, so a task that changes the list while saving cannot upset the loop.
    const std::vector<LevelTask> tasks = *s_pTasks;
    for (LevelTask pfnTask : tasks)
        pfnTask(TASK_SAVE);
}

// Reads a switch that BindLevelFunctions zeroes before each binding, not the level number.
bool LevelIsSeaCaves()
{
    return gfLevelGripSwitch != 0;
}

bool PartyHasItem596()
{
    return gfPartyHasGripItem != 0;
}

// ---- callbacks and binding ---------------------------------------------------
bool ReturnFalseStub(Trigger*)
{
    return false;
}

bool ScreenReturnTrue(Trigger*)
{
    return true;
}

// A missing name raises the assertion and can still come back as null, so callers have to test the
// result.
Trigger* RequireTrigger(const char* zName, const char* zExpression)
{
    Trigger* pTrigger = FindTrigger(zName);
    if (pTrigger == nullptr)
        srAssertFail(zExpression, __FILE__, __LINE__,
                     FormatString(MISSING_TRIGGER_MESSAGE, zName));
    return pTrigger;
}

void BindTriggers(const LevelBinding* pBindings, size_t uiCount)
{
    for (size_t i = 0; i < uiCount; ++i)
    {
        Trigger* pTrigger = RequireTrigger(pBindings[i].zTrigger);
        // One missing trigger does not keep the remaining bindings from being made.
        if (pTrigger != nullptr)
            pTrigger->pfnLevelCallback = pBindings[i].pfnCallback;
    }
}

// ---- helpers ---------------------------------------------------------------------
void FireTrigger(Trigger* pTrigger)
{
    if (pTrigger != nullptr)
        pTrigger->Fire(-1);
}

void FireTriggerNamed(const char* zName)
{
    FireTrigger(FindTrigger(zName));
}

// The flag ends up false whatever it was before, so a call from within another scripted firing
// ends that one's mark too.
void FireScripted(Trigger* pTrigger)
{
    gfScriptFiring = true;
    FireTrigger(pTrigger);
    gfScriptFiring = false;
}

Prop* PropOfTrigger(Trigger* pTrigger)
{
    if (pTrigger == nullptr)
        return nullptr;
    // The prop pointer is read only for a trigger represented by a prop; another kind raises the
    // assertion and gives null.
    if (pTrigger->m_bRepType != TRIGGER_REP_PROP)
    {
        srAssertFail("m_bRepType == TRIGGER_REP_PROP", __FILE__, __LINE__, nullptr);
        return nullptr;
    }
    return pTrigger->m_pProp;
}

bool PropIsRunning(const Prop* pProp)
{
    return pProp != nullptr && pProp->Rep() != nullptr && pProp->Rep()->fRunning != 0;
}

// A missing trigger is passed over silently here, unlike in RequireTrigger.
void SetTriggerActive(const char* zName, bool fActive)
{
    Trigger* pTrigger = FindTrigger(zName);
    if (pTrigger == nullptr)
        return;
    if (fActive)
        pTrigger->ulFlags |= TF_ACTIVE;
    else
        pTrigger->ulFlags &= ~TF_ACTIVE;
}

void SetTriggerEnabled(Trigger* pTrigger, bool fEnabled)
{
    if (pTrigger == nullptr)
        return;
    if (fEnabled)
        pTrigger->ulFlags |= TF_ENABLED;
    else
        pTrigger->ulFlags &= ~TF_ENABLED;
}

bool FindPosition(const char* zName, Vector3* pPosition)
{
    float position[3] = {};
    if (!FindNamedLocation(zName, position, nullptr, nullptr))
        return false;
    *pPosition = Vector3(position[0], position[1], position[2]);
    return true;
}

bool VariableExists(const char* zName)
{
    // A negative index stands for an undefined name, so a variable holding 0 still counts as
    // existing.
    return FindTriggerVariable(zName) >= 0;
}

INT32 VariableOr(const char* zName, INT32 iFallback)
{
    const INT32 iVar = FindTriggerVariable(zName);
    return iVar >= 0 ? GetTriggerVariableAt(iVar) : iFallback;
}

void StoreVariable(const char* zName, INT32 iValue)
{
    // The first store defines the variable, later ones overwrite it.
    if (!VariableExists(zName))
        DefineTriggerVariable(zName, iValue);
    else
        SetTriggerVariable(zName, iValue);
}

INT32 VariableDefined(const char* zName, INT32 iDefault)
{
    // The default is written only for an undefined name; a value already stored wins, even 0.
    if (!VariableExists(zName))
        DefineTriggerVariable(zName, iDefault);
    return VariableOr(zName, iDefault);
}

bool IsItemNumber(INT32 iItemNo)
{
    return iItemNo >= 0 && UINT32(iItemNo) < gXStatus.uiItemsInDatabase;
}

INT32 CursorItem()
{
    return gStatus.fItemInCursor ? gStatus.CursorItem.iItemNo : -1;
}

bool PartyHolds(INT32 iItemNo)
{
    return PartyFindItem(iItemNo, nullptr, nullptr, PARTY_SEARCH_INVENTORY, nullptr);
}

bool InCombat()
{
    return gXStatus.fCombatMode != 0;
}

void PlayLevelSound(const char* zPath)
{
    PlaySoundFile(zPath);
}

INT32 AscensionItemsHeld()
{
    // Counts kinds, not pieces: two of 578 and one of 579 give 2.
    return INT32(std::count_if(std::begin(ASCENSION_ITEMS), std::end(ASCENSION_ITEMS),
                               [](INT32 iItem) { return PartyHolds(iItem); }));
}

// ---- services --------------------------------------------------------------------
MonsterGroupEntry* CreateMonsterGroupAt(UINT32 uiSpecies, UINT32 uiCount, Vector3* pPosition,
                                        UINT8 ubDisposition, bool fOnGround, bool fIdentified,
                                        bool fAnnounce)
{
    // The floor height is written into the caller's own position; with no floor found the given
    // height stays.
    if (fOnGround)
    {
        bool fFound = false;
        const float flFloor = GroundHeightAt(*pPosition, &fFound);
        if (fFound)
            pPosition->y = flFloor;
    }
    MonsterGroupEntry* pGroup =
        CreateGroup(uiSpecies, uiCount, *pPosition, fIdentified, fAnnounce, fOnGround);
    if (pGroup == nullptr)
        return nullptr;
    CombatServices& combat = GetCombatServices();
    if (ubDisposition != DISP_DEFAULT)
        combat.SetGroupDisposition(pGroup, ubDisposition, false);
    // Sight is refreshed last, once the group exists and has its disposition.
    combat.RefreshAllMonsterSight();
    return pGroup;
}

MonsterGroupEntry* CreateMonsterGroupAtNamed(UINT32 uiSpecies, UINT32 uiCount,
                                             const char* zPosition, UINT8 ubDisposition,
                                             bool fOnGround)
{
    Vector3 position;
    if (!FindPosition(zPosition, &position))
        return nullptr;
    return CreateMonsterGroupAt(uiSpecies, uiCount, &position, ubDisposition, fOnGround, false,
                                false);
}

MonsterInfoEntry* FirstGroupMember(MonsterGroupEntry* pGroup)
{
    return pGroup != nullptr ? GroupMember(pGroup, 0) : nullptr;
}

dvSound3D* CreateSound3DAt(const char* zWave, float x, float y, float z, float flVolume,
                           float flRange, bool fLoop)
{
    // Written as a negation so that NaN is refused along with negative volumes.
    if (!(flVolume >= 0.0f))
        return nullptr;
    flVolume = std::min(flVolume, 1.0f);
    dvSound3D* pSound = Sound3DCreate(zWave, nullptr);
    if (pSound == nullptr)
        return nullptr;
    pSound->setLocation(srVector3T<float>(x, y, z));
    // Scales 0 to 1 onto 0 to 127 and drops the fraction: 0.7 gives 88.
    pSound->uiVolume = UINT32(flVolume * float(SOUND_FULL_VOLUME));
    pSound->flRange = flRange * SOUND_RANGE_UNITS;
    // A sound that cannot be played is released here, so the caller gets either a started sound or
    // null.
    if (!Sound3DPlay(pSound, fLoop, true))
    {
        pSound->release();
        return nullptr;
    }
    return pSound;
}

bool ShowLevelMessage(INT32 iMessage)
{
    char16_t wzText[MESSAGE_TEXT_SIZE] = {};
    // Unlike in ShowRegionText, an empty message that could be read is still queued and reported
    // as shown.
    if (!ReadLevelMessage(iMessage, wzText, MESSAGE_TEXT_SIZE))
        return false;
    GetConversationServices().QueueScriptText(wzText);
    return true;
}

void FillAwayCampChest()
{
    Prop* pChest = FindPropByName(GetWorld(), AWAY_CAMP_CHEST);
    if (pChest == nullptr)
        return srAssertFail("pChest", __FILE__, __LINE__, nullptr);
    Trigger* pTrigger = pChest->GetTrigger();
    if (pTrigger == nullptr)
        return srAssertFail("pTrigger", __FILE__, __LINE__, nullptr);
    ITEM_STRUCT* pContainer = pTrigger->GetContainer(true);
    if (pContainer == nullptr)
        return srAssertFail("pContainer", __FILE__, __LINE__, nullptr);
    // Loaded only once the chest, its trigger and its container are known, so no items are read in
    // without a place to go.
    std::vector<ITEM_STRUCT*> items;
    LoadLevelItems(CAMP_NO_VORRAK_LEVEL, &items);
    // The list grows while it is walked: a holder's pile joins it.
    for (size_t i = 0; i < items.size(); ++i)
    {
        ITEM_STRUCT* pItem = items[i];
        if (IsPileHolder(pItem) || pItem->pNext != nullptr)
        {
            for (ITEM_STRUCT* p = ItemInfoGroupGetNext(pItem); p != nullptr;
                 p = ItemInfoGroupGetNext(p))
                items.push_back(p);
            pItem->pNext = nullptr;
            if (IsPileHolder(pItem))
            {
                FreeItemPile(pItem);
                continue;
            }
        }
        ItemInfoAddToGroup(pContainer, pItem);
    }
}

// ---- regions ---------------------------------------------------------------------
bool DispatchRegionEvent(MonsterInfoEntry* pMonster, INT32 iEvent, UINT8 ubArgument)
{
    Vector3 point;
    if (!RegionPoint(pMonster, &point))
        return false;
    bool fTaken = false;
    // Cubes may overlap, so the search goes on from each cube found; one that takes the event is
    // enough for true.
    for (CubeMarker* pCube = FindCubeContaining(nullptr, point); pCube != nullptr;
         pCube = FindCubeContaining(pCube, point))
    {
        const INT32 iType = GetCubeValue(pCube, REGION_VALUE_TYPE);
        bool fResult = false;
        switch (iEvent)
        {
        case REGION_EVENT_MOVE:
            // Going from cube A into cube B sends LEAVE to A and then ENTER to B; a move within B
            // alone sends neither.
            if (gpLastRegion != nullptr && gpLastRegion != pCube)
                fResult = CallRegion(gpLastRegion, REGION_EVENT_LEAVE, 0);
            // The call stands to the left of ||, so ENTER reaches the handler even when LEAVE has
            // returned true.
            if (pCube != gpLastRegion)
                fResult = CallRegion(pCube, REGION_EVENT_ENTER, 0) || fResult;
            gpLastRegion = pCube;
            break;
        case REGION_EVENT_REST:
            // Some quote handlers answer true to events they do not use, so without this test a
            // region of type 4 would count as taking a rest event.
            if (iType == REGION_NO_REST)
                fResult = CallRegion(pCube, iEvent, 0);
            break;
        case REGION_EVENT_MAGIC:
            if (iType == REGION_NO_MAGIC)
                fResult = CallRegion(pCube, iEvent, ubArgument);
            break;
        case REGION_EVENT_OFFERING:
            if (iType == REGION_OFFERING)
                fResult = CallRegion(pCube, iEvent, 0);
            break;
        default:
            break;
        }
        fTaken = fTaken || fResult;
    }
    return fTaken;
}

// The next move event hands this pointer to CallRegion, so it must be reset before its cube is
// freed.
void ResetRegionTracking()
{
    gpLastRegion = nullptr;
}

// ---- the level table -------------------------------------------------------------
INT32 ResolveCampLevel(INT32 iLevel)
{
    if (iLevel != CAMP_LEVEL && iLevel != CAMP_NO_VORRAK_LEVEL)
        return iLevel;
    // Either fact leads to level 16 and neither to 38, whichever of the two was asked for.
    return (CheckFact(FACT_VORRAK_FREED) || CheckFact(FACT_CAMP_CHEST_FILLED))
               ? CAMP_LEVEL
               : CAMP_NO_VORRAK_LEVEL;
}

void BindLevelFunctions(INT32 iLevel)
{
    // The list and the flags are reset before the binding, because a binding may register tasks
    // and fire triggers of its own. A level without an entry is left with an empty list.
    ClearLevelTasks();
    gfScriptFiring = false;
    gfConversationEnded = true;
    gfLevelGripSwitch = 0;
    for (const LevelScript& script : LevelScriptTable())
    {
        if (script.iLevel == iLevel)
        {
            script.pfnBind();
            return;
        }
    }
}
