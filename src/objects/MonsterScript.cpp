/*
 * Runs the text scripts that drive a monster, a few lines per frame. MonScriptParse is the
 * per-frame entry: it asks MonScriptWaitDone whether the last blocking command has finished, then
 * feeds lines to RunLine until one waits, stops the frame or ends the script. RunLine sends a line
 * to RunCommand, which acts at once, or, between BEGINORDERS and ENDORDERS, to RunOrder, which
 * mostly records standing orders in the monster's state. That MonsterScriptState carries the next
 * line, the wait, the IF stack and the orders from one call to the next. MonsterSetScript must
 * attach a script before any of this runs, and the save and restore functions turn the script
 * position and the orders into two separate byte blocks.
 */
#include "objects/MonsterScript.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <strings.h>

#include "game/GameplayInit.h"
#include "game/ItemManager.h"
#include "game/PCItem.h"
#include "objects/Missile.h"
#include "objects/Monster.h"
#include "objects/MonsterRecords.h"
#include "objects/MonsterServices.h"
#include "objects/dvScript.h"
#include "platform/Clock.h"
#include "platform/Fatal.h"
#include "render/3dapi.h"
#include "render/dvSound3D.h"
#include "services/ConversationServices.h"
#include "services/LevelServices.h"
#include "services/RenderServices.h"
#include "services/ServiceRegistry.h"
#include "sr/srAssert.h"
#include "world/Navigator.h"
#include "world/PartyCamera.h"

namespace
{
// The index of a word is its command number, so the order must match the MSC_ constants. The eight
// directions have to stay together and in this turning order from EAST, because RunOrder derives
// an angle from their distance to MSC_EAST.
constexpr const char* KEYWORDS[MSC_COUNT] = {"GOTO",
                                             "WALKTO",
                                             "FACE",
                                             "SAY",
                                             "CYCLE",
                                             "SHOOT",
                                             "GIVE",
                                             "TELEPORT",
                                             "CAST",
                                             "DIE",
                                             "END",
                                             "IF",
                                             "ELSE",
                                             "ENDIF",
                                             "NPCINTERACTION",
                                             "DISPOSITION",
                                             "DISAPPEAR",
                                             "LOOKHERE",
                                             "NPCNUMBER",
                                             "FOLLOW",
                                             "PATROL",
                                             "STOPPATROL",
                                             "TRIGGER",
                                             "DELAY",
                                             "BEGINORDERS",
                                             "ENDORDERS",
                                             "GUARD",
                                             "POINTPATROL",
                                             "RANDOMPOINTPATROL",
                                             "DEAF",
                                             "DOACTION",
                                             "EAST",
                                             "NORTHEAST",
                                             "NORTH",
                                             "NORTHWEST",
                                             "WEST",
                                             "SOUTHWEST",
                                             "SOUTH",
                                             "SOUTHEAST",
                                             "TURNTOFACEPARTY",
                                             "LOOKABOUT",
                                             "PLAY",
                                             "FADEOUT",
                                             "STAYHOME"};

// Longer script lines are cut to 255 characters plus the terminator.
constexpr size_t LINE_BUFFER = 256;
constexpr size_t CONDITION_BUFFER = 512;
// Scripts give distances in units of 500 world units: a range of 12 in a script is 6000 in the
// world.
constexpr float WORLD_UNITS = 500.0f;
constexpr double FOLLOW_PARTY_DISTANCE = 5.0;
constexpr float OFF_CAMERA = -10000000.0f;
constexpr float FACE_DONE = 0.001f;
constexpr float SHOOT_RANGE = 50000.0f;
constexpr float FADE_SECONDS = 3.0f;
constexpr float QUARTER_PI = 0.78539816f;
constexpr float DEFAULT_SOUND_RANGE = 25000.0f;
// Marks a word that names no disposition; it is tested before the record is touched and is not
// passed on.
constexpr UINT8 DISPOSITION_UNKNOWN = 255;
constexpr UINT8 DISPOSITION_NEUTRAL = 0;
constexpr UINT8 DISPOSITION_HOSTILE = 1;
constexpr UINT8 DISPOSITION_FRIENDLY = 2;
constexpr float MS_TO_SECONDS = 0.001f;
constexpr UINT32 TRIGGER_IN_PROGRESS = 0x40;
constexpr UINT32 CONDITION_ASLEEP = 15;
constexpr UINT32 ASLEEP_DURATION = 6;
constexpr INT32 NPC_BELA = 141;
constexpr INT32 BELA_NODE = 6;
constexpr UINT32 SPECIES_GOLEM = 104;
constexpr UINT32 SPECIES_GOLEM_MASTER = 318;

// Wait states are the numbers of the commands that wait.
constexpr INT32 WAIT_WALKTO = MSC_WALKTO;
constexpr INT32 WAIT_FACE = MSC_FACE;
constexpr INT32 WAIT_SAY = MSC_SAY;
constexpr INT32 WAIT_CYCLE = MSC_CYCLE;
constexpr INT32 WAIT_NPCINTERACTION = MSC_NPCINTERACTION;
constexpr INT32 WAIT_LOOKHERE = MSC_LOOKHERE;
constexpr INT32 WAIT_TRIGGER = MSC_TRIGGER;
constexpr INT32 WAIT_DELAY = MSC_DELAY;
constexpr INT32 WAIT_ENDORDERS = MSC_ENDORDERS;
constexpr INT32 WAIT_PLAY = MSC_PLAY;

bool IsBlank(char c)
{
    return c == ' ' || c == '\t';
}

// Only the length of the prefix is compared, so a longer word also matches: "SUPPRESSED" starts
// with "SUPPRESS".
bool StartsWith(const char* zWord, const char* zPrefix)
{
    return strncasecmp(zWord, zPrefix, std::strlen(zPrefix)) == 0;
}

// The words of one command line.
struct Words
{
    // Splits the line inside its own copy: blanks become terminators and apWords points into
    // acText. "WALKTO home NOBLOCK" gives three words, with At(3) null. Because of those inner
    // pointers a copied Words would still point into the original's buffer, so it is handed on by
    // reference.
    explicit Words(const char* zLine)
    {
        std::snprintf(acText, sizeof(acText), "%s", zLine);
        char* p = acText;
        while (*p != '\0' && uiCount < MAX_WORDS)
        {
            // Overwriting the blanks is also what terminates the word before them.
            while (IsBlank(*p))
                *p++ = '\0';
            if (*p == '\0')
                break;
            apWords[uiCount++] = p;
            while (*p != '\0' && !IsBlank(*p))
                ++p;
        }
    }
    // The word at the index, null beyond the last.
    const char* At(size_t i) const { return i < uiCount ? apWords[i] : nullptr; }

    static constexpr size_t MAX_WORDS = 64;
    char acText[LINE_BUFFER] = {};
    const char* apWords[MAX_WORDS] = {};
    size_t uiCount = 0;
};

// What one call of MonScriptParse keeps between its lines.
struct Frame
{
    // It lives for one call only, so whatever must survive to the next frame belongs in the
    // MonsterScriptState behind s. fStop ends the call without setting a wait, and iFileLine is
    // the line number for error messages.
    Monster* pMonster;
    MonsterScriptState& s;
    INT32 iFileLine = 0;
    bool fStop = false;
    bool fPointsAppended = false;
};

// The format must take the script name and the file line first; a third %s for the word is
// optional, as a surplus argument is ignored. A null word prints as nothing.
[[noreturn]] void ScriptFatal(const Frame& f, const char* zFormat, const char* zWord)
{
    char acText[LINE_BUFFER * 2];
    std::snprintf(acText, sizeof(acText), zFormat, f.s.strName.c_str(), f.iFileLine,
                  zWord != nullptr ? zWord : "");
    FatalError(acText);
}

Vector3 PartyCameraPoint()
{
    Vector3 p(0, 0, 0);
    GetGDCameraPosition(&p);
    return p;
}

// The three built-in words are compared first, ignoring case, so a named location called "home" or
// "party" in the level cannot be reached from a script. False means the word is missing or
// unknown; the caller decides whether that is fatal.
bool ResolveLocation(Frame& f, const char* zWord, Vector3* pOut)
{
    if (zWord == nullptr)
        return false;
    if (strcasecmp(zWord, "home") == 0)
    {
        *pOut = f.s.vHome;
        return true;
    }
    if (strcasecmp(zWord, "off_camera") == 0)
    {
        *pOut = Vector3(OFF_CAMERA, OFF_CAMERA, OFF_CAMERA);
        return true;
    }
    if (strcasecmp(zWord, "PARTY") == 0)
    {
        *pOut = PartyCameraPoint();
        return true;
    }
    return GetRenderServices().FindNamedLocation(zWord, pOut);
}

// For commands that make no sense without a place: a missing or misspelled location stops the
// program with the script name and line.
Vector3 LocationOrFatal(Frame& f, const char* zWord)
{
    Vector3 p(0, 0, 0);
    if (!ResolveLocation(f, zWord, &p))
        ScriptFatal(f, "MonScript %s Line %d: Unknown location %s", zWord);
    return p;
}

bool IsWord(const char* zWord, const char* zText)
{
    return zWord != nullptr && strcasecmp(zWord, zText) == 0;
}

// [NOBLOCK]: no wait, but the next line runs in the next frame.
void WaitUnlessNoBlock(Frame& f, const Words& w, size_t uiAt, INT32 iWait)
{
    if (IsWord(w.At(uiAt), "NOBLOCK"))
        f.fStop = true;
    else
        f.s.iWait = iWait;
}

// The sound is stopped before the reference is given up, since afterwards the state has no handle
// left to stop it with.
void ReleaseSound(MonsterScriptState& s)
{
    if (s.pSound != nullptr)
    {
        Sound3DStop(s.pSound);
        srReleaseRef(s.pSound);
    }
}

void ReleaseNode(MonsterScriptState& s)
{
    srReleaseRef(s.pNode);
}

// May run in the middle of a line, from END or FADEOUT. The loop in MonScriptParse relies on pNode
// being null afterwards to stop. Standing orders are left as they are.
void EndScript(Monster* pMonster)
{
    MonsterScriptState& s = pMonster->script;
    ReleaseNode(s);
    pMonster->fHasScript = false;
    pMonster->uiFlags &= ~MONSTER_SCRIPT_WAITS;
    s.iLine = 0;
    s.iWait = SCRIPT_NO_WAIT;
    ReleaseSound(s);
}

// Resets the frame time and the frame along with the cycle, so that the animation begins at its
// first frame now instead of continuing from the time of the previous one.
void StartCycleNow(Monster* pMonster, INT32 iCycle)
{
    MonsterRep* pRep = pMonster->Rep();
    pRep->bPendingCycle = INT8(iCycle);
    pRep->fAnimating = 1;
    pRep->uiLastFrameTime = KitTimerMilliseconds();
    pMonster->SetFrame(0);
}

// A monster without an NPC is passed over silently; the caller may still set its wait, which then
// ends as soon as no conversation is running.
void TryInteraction(Monster* pMonster, INT32 iNode, bool fSuppress)
{
    if (NPCNode* pNPC = MonsterRecordNPC(pMonster->iGameplayId))
        GetConversationServices().TryNPCInteraction(pNPC, nullptr, iNode, fSuppress);
}

// The default applies only to a missing word; a word that is no number counts as 0.
INT32 NumberOr(const char* zWord, INT32 iDefault)
{
    return zWord != nullptr ? std::atoi(zWord) : iDefault;
}

// Fires without waiting, unlike the TRIGGER command, and ignores a name the level does not know.
void FireNamedTrigger(const char* zName)
{
    LevelServices& level = GetLevelServices();
    if (Trigger* pTrigger = level.FindTrigger(zName))
        level.TriggerFire(pTrigger, -1);
}

// Scene-specific endings called by DOACTION. A missing or unknown action does nothing.
void SceneAction(Frame& f, const char* zAction)
{
    Monster* pMonster = f.pMonster;
    ConversationServices& talk = GetConversationServices();
    if (IsWord(zAction, "STARTGOLEMATTACK"))
    {
        talk.UnlockPlayerInput();
        // Only the second call asks for combat, so the first group has already been turned hostile
        // when combat is entered.
        SpeciesGroupTurnsHostile(SPECIES_GOLEM, false);
        SpeciesGroupTurnsHostile(SPECIES_GOLEM_MASTER, true);
    }
    else if (IsWord(zAction, "ENDORVANEWALK"))
    {
        pMonster->uiFlags |= MONSTER_SENT_AWAY;
        FireNamedTrigger("Path3Trigger");
    }
    else if (IsWord(zAction, "UNLOCKUI") || IsWord(zAction, "ENDGARIWALK"))
        talk.UnlockPlayerInput();
    else if (IsWord(zAction, "BELA_END_CC_WALK"))
    {
        if (NPCNode* pNPC = NPCFromID(NPC_BELA))
            talk.RequestNPCInteraction(pNPC, nullptr, BELA_NODE, 0, 0);
        Monster3DGetInfo(pMonster, false);
    }
    else if (IsWord(zAction, "ENDHOGARWALK") || IsWord(zAction, "ENDHOGARWALKANDPUTTOSLEEP"))
    {
        talk.UnlockPlayerInput();
        // Replaces the script that is running this very line. The line index goes back to 0, so
        // the loop in MonScriptParse carries on with the first line of the new script in the same
        // call. zAction stays readable below because it points into the copied words, not into the
        // old script.
        MonsterSetScript(pMonster, "ClosePatrol.msf", true);
        if (IsWord(zAction, "ENDHOGARWALKANDPUTTOSLEEP"))
            MonsterRecordAddCondition(pMonster->iGameplayId, CONDITION_ASLEEP, ASLEEP_DURATION);
    }
    else if (IsWord(zAction, "ENDBELAWALK"))
    {
        pMonster->uiFlags |= MONSTER_SENT_AWAY;
        talk.UnlockPlayerInput();
    }
}

// The volume and the range are optional and recognised by being non-zero numbers. "PLAY 100 20
// growl.wav" gives volume 100, range 20 * 500 = 10000 and then the sound; "PLAY growl.wav" leaves
// the index at 1, so that word is the sound. A sound name must therefore not begin with a non-zero
// number.
void PlaySound(Frame& f, const Words& w)
{
    size_t i = 1;
    const INT32 iVolume = NumberOr(w.At(i), 0);
    if (iVolume != 0)
        ++i;
    const float flRange = w.At(i) != nullptr ? float(std::atof(w.At(i))) * WORLD_UNITS : 0.0f;
    if (flRange != 0.0f)
        ++i;
    const char* zSound = w.At(i);
    if (zSound == nullptr)
        return;
    dvSound3D* pSound = Sound3DCreate(zSound, nullptr);
    if (pSound == nullptr)
        return;
    // This reference becomes the state's own once the sound plays; the failure path below has to
    // give it back.
    pSound->addReference();
    Vector3 position;
    f.pMonster->GetPosition(position);
    pSound->setLocation(position.ToDouble());
    pSound->uiVolume = UINT32(std::clamp(iVolume, 0, 127));
    pSound->flRange = flRange != 0.0f ? flRange : DEFAULT_SOUND_RANGE;
    if (!Sound3DPlay(pSound, false, false))
    {
        srReleaseRef(pSound);
        return;
    }
    // The previous sound is dropped only after the new one has started, so a PLAY that fails
    // changes nothing and sets no wait.
    ReleaseSound(f.s);
    f.s.pSound = pSound;
    f.s.iWait = WAIT_PLAY;
}

// The creature leaves play at once while its 3D object goes on fading for three seconds. Ending
// the script comes last, and no later line of it runs.
void FadeOut(Monster* pMonster)
{
    pMonster->uiFlags |= MONSTER_FADING_OUT;
    pMonster->FadeOut(FADE_SECONDS);
    MonsterRecordRemoveFromPlay(pMonster->iGameplayId);
    pMonster->iPostFadeAction = POST_FADE_NONE;
    EndScript(pMonster);
}

// Successive lines build one route: "POINTPATROL a b" followed by "POINTPATROL c" gives a, b, c.
// The first point clears the list left from earlier, and fPointsAppended keeps later lines from
// clearing it again. That flag lives in the Frame, so the lines must run within the same
// MonScriptParse call. A line without points changes neither the list nor the kind of order.
void AppendOrderPoints(Frame& f, const Words& w, UINT8 ubKind)
{
    bool fAny = false;
    for (size_t i = 1; w.At(i) != nullptr; ++i)
    {
        const Vector3 p = LocationOrFatal(f, w.At(i));
        if (!f.fPointsAppended)
        {
            f.s.orderPoints.clear();
            f.fPointsAppended = true;
        }
        f.s.orderPoints.push_back(p);
        fAny = true;
    }
    if (fAny)
        f.s.ubOrderKind = ubKind;
}

// Handles the lines between BEGINORDERS and ENDORDERS. It moves nothing itself but notes what the
// monster is to do from now on. Words without a case here, IF and ELSE among them, have no effect
// inside the block.
void RunOrder(Frame& f, INT32 iCommand, const Words& w)
{
    MonsterScriptState& s = f.s;
    switch (iCommand)
    {
    case MSC_FACE:
    {
        const char* zWord = w.At(1);
        // Facing the party is a separate flag and leaves ubOrderKind alone, so it can be combined
        // with a patrol or a guard order.
        if (IsWord(zWord, "PARTY"))
        {
            s.fFaceParty = 1;
            break;
        }
        // Here FACE takes a compass direction, not a location as in RunCommand. An unknown word
        // looks up as -1 and stays negative after the subtraction; a keyword that is no direction
        // falls outside 0 to 7. Both are fatal.
        const INT32 d = zWord != nullptr ? MonScriptLookup(zWord) - MSC_EAST : -1;
        if (d < 0 || d > MSC_SOUTHEAST - MSC_EAST)
            ScriptFatal(f, "MonScript %s Line %d: Unknown direction %s", zWord);
        s.ubOrderKind = ORDER_FACE;
        // Each step is 45 degrees from EAST on the x and z axes. NORTHWEST is step 3, so 135
        // degrees, which gives x of about -354 and z of about 354.
        const float a = float(d) * QUARTER_PI;
        s.vFacing = Vector3(std::cos(a) * WORLD_UNITS, 0.0f, std::sin(a) * WORLD_UNITS);
        break;
    }
    case MSC_TURNTOFACEPARTY:
        s.fFaceParty = 1;
        break;
    case MSC_PATROL:
        // Both distances are needed; with fewer words the line is ignored and the earlier order
        // stays. "PATROL 2 10" stores 1000 and 5000.
        if (w.At(2) != nullptr)
        {
            s.flPatrolMin = float(std::atof(w.At(1))) * WORLD_UNITS;
            s.flPatrolMax = float(std::atof(w.At(2))) * WORLD_UNITS;
            s.ubOrderKind = ORDER_PATROL;
        }
        break;
    case MSC_GUARD:
        // Guarding uses the same list as the point patrols, cut down to exactly one point.
        s.orderPoints.assign(1, LocationOrFatal(f, w.At(1)));
        s.ubOrderKind = ORDER_GUARD;
        break;
    case MSC_POINTPATROL:
        AppendOrderPoints(f, w, ORDER_POINT_PATROL);
        break;
    case MSC_RANDOMPOINTPATROL:
        AppendOrderPoints(f, w, ORDER_RANDOM_POINT_PATROL);
        break;
    case MSC_LOOKABOUT:
        if (w.At(1) == nullptr)
            ScriptFatal(f, "MonScript %s Line %d: Missing lookabout frequency", nullptr);
        if (w.At(2) == nullptr)
            ScriptFatal(f, "MonScript %s Line %d: Missing lookabout duration", nullptr);
        s.iLookAboutFrequency = std::atoi(w.At(1));
        s.iLookAboutDuration = std::atoi(w.At(2));
        // The record takes a single byte, so the frequency has to lie between 0 and 255 to arrive
        // unchanged.
        MonsterRecordSetLookAbout(f.pMonster->iGameplayId, UINT8(s.iLookAboutFrequency));
        break;
    case MSC_DEAF:
        s.fDeaf = 1;
        break;
    case MSC_STAYHOME:
        s.fStayHome = 1;
        break;
    case MSC_ENDORDERS:
        // fOrdersDone makes later MonScriptParse calls return at once, so lines after ENDORDERS do
        // not run until the flag is cleared, as MonsterSetScript does with fRestart. The wait ends
        // the current loop and also keeps the script attached when ENDORDERS is its last line.
        s.fInOrders = 0;
        s.fOrdersDone = 1;
        s.iWait = WAIT_ENDORDERS;
        break;
    default:
        break;
    }
}

// Carries out one line immediately. A command that takes time starts its action and sets iWait,
// and MonScriptWaitDone must know how to tell when that action is over.
void RunCommand(Frame& f, INT32 iCommand, const Words& w)
{
    Monster* pMonster = f.pMonster;
    MonsterScriptState& s = f.s;
    switch (iCommand)
    {
    case MSC_GOTO:
    {
        const INT32 iLabel = s.pNode->FindLabel(w.At(1));
        if (iLabel >= 0)
        {
            // The jump may leave any number of open IF blocks, so their values are thrown away;
            // the target line starts with an empty stack.
            s.conditions.clear();
            s.iLine = iLabel;
        }
        // Ends the frame even when the label is unknown, so a script that loops through GOTO runs
        // at most one round per frame.
        f.fStop = true;
        break;
    }
    case MSC_WALKTO:
    {
        const Vector3 p = LocationOrFatal(f, w.At(1));
        // Following keeps up with a moving party. Without a party navigator the monster walks to
        // the point where the party's camera was when the line ran.
        if (IsWord(w.At(1), "PARTY") && gpPartyNavigator != nullptr)
            pMonster->Follow(gpPartyNavigator, FOLLOW_PARTY_DISTANCE);
        else
            pMonster->WalkTo(p);
        WaitUnlessNoBlock(f, w, 2, WAIT_WALKTO);
        break;
    }
    case MSC_FACE:
        pMonster->FaceTowards(LocationOrFatal(f, w.At(1)));
        WaitUnlessNoBlock(f, w, 2, WAIT_FACE);
        break;
    case MSC_SAY:
    {
        // The node number may be left out, which shifts NOBLOCK forward: it is word 2 in "SAY 12
        // NOBLOCK" and word 1 in "SAY NOBLOCK". Without a number, node -1 is passed.
        const bool fHasNode = w.At(1) != nullptr && !IsWord(w.At(1), "NOBLOCK");
        TryInteraction(pMonster, fHasNode ? std::atoi(w.At(1)) : -1, true);
        WaitUnlessNoBlock(f, w, fHasNode ? 2 : 1, WAIT_SAY);
        break;
    }
    case MSC_CYCLE:
    {
        INT32 iSub = 1;
        const INT32 iCycle = w.At(1) != nullptr ? ParseCycleName(w.At(1), &iSub) : -1;
        if (iCycle < 0)
            ScriptFatal(f, "MonScript %s Line %d: Unknown cycle %s", w.At(1));
        StartCycleNow(pMonster, iCycle);
        // Scripts count sub-cycles from 1, the animation from 0.
        pMonster->Rep()->bForcedSubCycle = INT8(iSub - 1);
        pMonster->uiFlags |= MONSTER_KEEP_SUBCYCLE;
        if (IsWord(w.At(2), "NOBLOCK"))
            f.fStop = true;
        else
        {
            // The cycle must play only once here, because the wait ends when the animation reports
            // its end. MONSTER_SCRIPT_WAITS is taken off again by MonScriptWaitDone, or when the
            // script is ended or cleared.
            pMonster->Rep()->bPendingBehaviour = BEHAVIOUR_ONCE;
            pMonster->uiFlags |= MONSTER_SCRIPT_WAITS;
            s.iWait = WAIT_CYCLE;
        }
        break;
    }
    case MSC_SHOOT:
    {
        Vector3 target;
        const INT32 iType = NumberOr(w.At(1), 0);
        // A negative type is no row of the missile table.
        if (iType < 0 || !ResolveLocation(f, w.At(2), &target))
            break;
        Vector3 from;
        // When the ranged attack supplies no starting point, the missile leaves from a vertex
        // position of the monster. An unresolved target skips the shot instead of being fatal.
        if (!MonsterStartRangedAttack(pMonster, &from))
            pMonster->GetVertexPosition(&from);
        LaunchMissileAt(iType, from, target, 0.0f, 0, true, SHOOT_RANGE);
        break;
    }
    case MSC_GIVE:
    {
        const INT32 iItem = w.At(1) != nullptr ? FindItemByName(w.At(1)) : -1;
        if (iItem >= 0)
        {
            PCItem item{};
            InitNewItem(&item, UINT32(iItem), false, true, false);
            GiveItemToParty(&item, true);
        }
        break;
    }
    case MSC_TELEPORT:
        pMonster->SetPosition(LocationOrFatal(f, w.At(1)));
        break;
    case MSC_DIE:
        pMonster->Rep()->bPendingBehaviour = BEHAVIOUR_ONCE;
        StartCycleNow(pMonster, CYCLE_DIE);
        break;
    case MSC_END:
        EndScript(pMonster);
        break;
    case MSC_IF:
    {
        const char* zWord = w.At(1);
        if (zWord == nullptr)
            break;
        bool fNot = false;
        // NOT is a word of its own and the condition follows as the next one. As words are split
        // at blanks, a condition must contain none: "RANDOM(25)".
        if (StartsWith(zWord, "NOT"))
        {
            fNot = true;
            zWord = w.At(2);
        }
        const bool fValue = MonScriptEvalCondition(pMonster, zWord);
        // The newest IF goes to the front, so element 0 belongs to the innermost block. For "IF
        // NOT RANDOM(25)" a failed chance is false, differs from fNot and pushes 1, so the block
        // runs.
        s.conditions.insert(s.conditions.begin(), UINT8(fValue != fNot ? 1 : 0));
        break;
    }
    case MSC_ELSE:
        if (s.conditions.empty())
            ScriptFatal(f, "MonScript %s Line %d: ELSE without matching IF", nullptr);
        // Flips the value in place, so the lines after ELSE run exactly when those before it did
        // not. The entry stays until ENDIF.
        s.conditions[0] = s.conditions[0] ? 0 : 1;
        break;
    case MSC_ENDIF:
        if (s.conditions.empty())
            ScriptFatal(f, "MonScript %s Line %d: ENDIF without matching IF", nullptr);
        s.conditions.erase(s.conditions.begin());
        break;
    case MSC_NPCINTERACTION:
        TryInteraction(pMonster, NumberOr(w.At(1), -1),
                       w.At(2) != nullptr && StartsWith(w.At(2), "SUPPRESS"));
        // Set even if no interaction began; it is then over at the next call. There is no NOBLOCK
        // for this command.
        s.iWait = WAIT_NPCINTERACTION;
        break;
    case MSC_DISPOSITION:
    {
        const char* zWord = w.At(1);
        UINT8 ubValue = DISPOSITION_UNKNOWN;
        if (IsWord(zWord, "DISP_NEUTRAL"))
            ubValue = DISPOSITION_NEUTRAL;
        else if (IsWord(zWord, "DISP_HOSTILE"))
            ubValue = DISPOSITION_HOSTILE;
        else if (IsWord(zWord, "DISP_FRIENDLY"))
            ubValue = DISPOSITION_FRIENDLY;
        // An unknown word has no disposition to give: nothing changes.
        if (ubValue != DISPOSITION_UNKNOWN)
            MonsterRecordSetGroupDisposition(pMonster->iGameplayId, ubValue);
        break;
    }
    case MSC_DISAPPEAR:
        pMonster->uiFlags |= MONSTER_SENT_AWAY;
        break;
    case MSC_LOOKHERE:
        MonsterRecordTurnCameraTo(pMonster->iGameplayId);
        WaitUnlessNoBlock(f, w, 1, WAIT_LOOKHERE);
        break;
    case MSC_PATROL:
        if (w.At(2) != nullptr)
        {
            const float flMin = float(std::atof(w.At(1))) * WORLD_UNITS;
            const float flMax = float(std::atof(w.At(2))) * WORLD_UNITS;
            // A zero home counts as not set. The present position then becomes the home for good,
            // also for later "home" locations, so that repeated patrols keep the same centre.
            if (s.vHome.IsZero())
                pMonster->GetPosition(s.vHome);
            pMonster->StartPatrol(s.vHome, flMin, flMax);
        }
        break;
    case MSC_STOPPATROL:
        pMonster->m_ulMode &= ~NAV_MODE_PATROL;
        break;
    case MSC_TRIGGER:
    {
        LevelServices& level = GetLevelServices();
        Trigger* pTrigger = w.At(1) != nullptr ? level.FindTrigger(w.At(1)) : nullptr;
        if (pTrigger != nullptr)
        {
            level.TriggerFire(pTrigger, -1);
            // Remembered so that the wait can look at this trigger's in-progress flag. The state
            // does not own the trigger.
            s.pAwaitedTrigger = pTrigger;
            s.iWait = WAIT_TRIGGER;
        }
        break;
    }
    case MSC_DELAY:
    {
        const INT32 iMs = NumberOr(w.At(1), 0);
        if (iMs == 0)
            break;
        LevelServices& level = GetLevelServices();
        // The state owns one timer at a time, so the one from an earlier DELAY is destroyed before
        // its pointer is overwritten.
        if (s.pDelayTimer != nullptr)
            level.DestroyGameTimer(s.pDelayTimer);
        // Scripts give milliseconds, the timer takes seconds: "DELAY 1500" runs for 1.5. If no
        // timer can be made, the script goes on without waiting.
        s.pDelayTimer = level.CreateGameTimer(float(iMs) * MS_TO_SECONDS, false);
        if (s.pDelayTimer != nullptr)
        {
            level.GameTimerRestart(s.pDelayTimer);
            s.iWait = WAIT_DELAY;
        }
        break;
    }
    case MSC_BEGINORDERS:
        // From the next line on, RunLine sends everything to RunOrder.
        s.fInOrders = 1;
        break;
    case MSC_DEAF:
        s.fDeaf = 1;
        break;
    case MSC_DOACTION:
        SceneAction(f, w.At(1));
        break;
    case MSC_PLAY:
        PlaySound(f, w);
        break;
    case MSC_FADEOUT:
        FadeOut(pMonster);
        break;
    default:
        break;
    }
}

// A line inside a false IF block is skipped, except ELSE and ENDIF, which
// act on element 0 whatever IF it belongs to: a nested IF in a false block
// pushes nothing, so its ELSE and ENDIF work on the outer IF's value.
// Scripts are written against that behaviour, so it stays.
bool LineRuns(const MonsterScriptState& s, const char* zWord)
{
    return s.conditions.empty() || s.conditions[0] != 0 || StartsWith(zWord, "ELSE") ||
           StartsWith(zWord, "ENDIF");
}

// The IF check comes before the lookup, so a skipped line cannot raise a fatal error for a bad
// argument. A first word that is no keyword is passed over silently.
void RunLine(Frame& f, const char* zText)
{
    const Words w(zText);
    const char* zWord = w.At(0);
    if (zWord == nullptr || !LineRuns(f.s, zWord))
        return;
    const INT32 iCommand = MonScriptLookup(zWord);
    if (iCommand < 0)
        return;
    if (f.s.fInOrders)
        RunOrder(f, iCommand, w);
    else
        RunCommand(f, iCommand, w);
}
} // namespace

// ---- the state ------------------------------------------------------------------------

MonsterScriptState::~MonsterScriptState()
{
    // The node, the sound and the delay timer belong to the state; the awaited trigger is only
    // borrowed and is left alone.
    srReleaseRef(pNode);
    ReleaseSound(*this);
    if (pDelayTimer != nullptr)
        GetLevelServices().DestroyGameTimer(pDelayTimer);
}

const char* MonScriptKeyword(INT32 iCommand)
{
    return iCommand >= 0 && iCommand < MSC_COUNT ? KEYWORDS[iCommand] : nullptr;
}

// Compares whole words regardless of case and returns the table index, which is the command
// number. A null word ends the loop before it starts and gives -1.
INT32 MonScriptLookup(const char* zWord)
{
    for (INT32 i = 0; zWord != nullptr && i < MSC_COUNT; ++i)
        if (strcasecmp(zWord, KEYWORDS[i]) == 0)
            return i;
    return -1;
}

// The old script is removed before the new name is looked at, so every failure leaves the monster
// without a script. A null or empty name is therefore a way to take the script away, although the
// result is false. fRestart also lifts the block that finished orders put on MonScriptParse;
// without it they remain in force.
bool MonsterSetScript(Monster* pMonster, const char* zName, bool fRestart)
{
    if (pMonster == nullptr)
        return false;
    MonsterClearScript(pMonster);
    MonsterScriptState& s = pMonster->script;
    if (fRestart)
        s.fOrdersDone = 0;
    if (zName == nullptr || zName[0] == '\0')
        return false;
    // A script that is already loaded under this name is shared; the file is read only when none
    // is found.
    dvScript* pScript = FindScript(zName);
    if (pScript == nullptr)
    {
        char acPath[260];
        std::snprintf(acPath, sizeof(acPath), "%s%s", MONSTER_SCRIPT_FOLDER, zName);
        pScript = new (std::nothrow) dvScript();
        if (pScript == nullptr)
            return false;
        if (!pScript->LoadFile(acPath))
        {
            pScript->release();
            return false;
        }
        pScript->setName(zName);
        pScript->autoRelease();
    }
    srAssignRef(s.pNode, pScript);
    // Kept for error messages and for saved games, which find the script again by this name.
    s.strName = zName;
    pMonster->fHasScript = true;
    return true;
}

void MonsterClearScript(Monster* pMonster)
{
    if (pMonster == nullptr)
        return;
    MonsterScriptState& s = pMonster->script;
    ReleaseNode(s);
    pMonster->fHasScript = false;
    pMonster->uiFlags &= ~MONSTER_SCRIPT_WAITS;
    s.iLine = 0;
    s.iWait = SCRIPT_NO_WAIT;
    ReleaseSound(s);
}

// Moves only the next line to run. Unlike GOTO it leaves the IF stack alone, and a wait in
// progress still has to finish first. An unknown label changes nothing.
bool MonScriptJumpToLabel(Monster* pMonster, const char* zLabel)
{
    if (pMonster == nullptr || pMonster->script.pNode == nullptr)
        return false;
    const INT32 iLine = pMonster->script.pNode->FindLabel(zLabel);
    if (iLine < 0)
        return false;
    pMonster->script.iLine = iLine;
    return true;
}

// More than a query: when a wait is over it also clears what belonged to it, such as the animation
// flag, the awaited trigger or the sound. MonScriptParse resets iWait itself after a true result.
bool MonScriptWaitDone(Monster* pMonster)
{
    MonsterScriptState& s = pMonster->script;
    switch (s.iWait)
    {
    case WAIT_WALKTO:
        return pMonster->m_fStopped != 0;
    case WAIT_FACE:
        return std::fabs(pMonster->Request().flTargetHeading - pMonster->GetHeading()) < FACE_DONE;
    case WAIT_SAY:
        return !GetConversationServices().NPCConversationBusy(0);
    case WAIT_CYCLE:
        if (pMonster->GetState(QUERY_AT_END) == 0)
            return false;
        pMonster->uiFlags &= ~MONSTER_SCRIPT_WAITS;
        return true;
    case WAIT_NPCINTERACTION:
        return !GetConversationServices().IsNPCInteractionActive();
    case WAIT_TRIGGER:
        // The saved state holds no trigger, so a restored wait that has none counts as finished.
        if (s.pAwaitedTrigger != nullptr &&
            (GetLevelServices().TriggerFlags(s.pAwaitedTrigger) & TRIGGER_IN_PROGRESS) != 0)
            return false;
        s.pAwaitedTrigger = nullptr;
        return true;
    case WAIT_DELAY:
        // A restored wait without a timer likewise ends at once, and the rest of the delay is not
        // made up.
        return s.pDelayTimer == nullptr ||
               GetLevelServices().GameTimerElapsedFraction(s.pDelayTimer) >= 1.0f;
    case WAIT_PLAY:
        if (s.pSound != nullptr && Sound3DIsPlaying(s.pSound))
            return false;
        ReleaseSound(s);
        return true;
    // WAIT_LOOKHERE has no case of its own and ends here, so it lasts just until the next call.
    default:
        return true;
    }
}

// Takes a name with its parameters in brackets. "PARTYNEAR(12)" is cut at the bracket into the
// name and the list {12}. An unknown name is false, which makes it true behind NOT.
bool MonScriptEvalCondition(Monster* pMonster, const char* zCondition)
{
    const MonsterScriptState& s = pMonster->script;
    if (zCondition == nullptr)
    {
        srAssertFail("pEvalVar", __FILE__, __LINE__, nullptr);
        return false;
    }
    if (std::strlen(zCondition) >= CONDITION_BUFFER)
    {
        srAssertFail("strlen(pEvalVar) < 512", __FILE__, __LINE__, nullptr);
        return false;
    }
    char acWord[CONDITION_BUFFER];
    // Works on a copy, because the bracket is overwritten and strtok writes into the text it
    // splits.
    std::snprintf(acWord, sizeof(acWord), "%s", zCondition);
    std::vector<float> parms;
    if (char* pOpen = std::strchr(acWord, '('))
    {
        *pOpen = '\0';
        for (char* p = std::strtok(pOpen + 1, ",)"); p != nullptr; p = std::strtok(nullptr, ",)"))
            parms.push_back(float(std::atof(p)));
    }
    // The line's position among the command lines, from 1.
    const INT32 iLine = s.iLine;
    // Reports the missing parameter and returns false, so that the caller can pass the result on
    // as the value of the condition.
    const auto Missing = [&](const char* zFormat)
    {
        char acText[LINE_BUFFER];
        std::snprintf(acText, sizeof(acText), zFormat, s.strName.c_str(), iLine);
        srAssertFail("lsParmList.Length()", __FILE__, __LINE__, acText);
        return false;
    };
    if (StartsWith(acWord, "PARTYNEAR"))
    {
        if (parms.empty())
            return Missing("Monscr %s line %d: PARTYNEAR expects 1 parameter");
        Vector3 position;
        pMonster->GetPosition(position);
        const Vector3 camera = PartyCameraPoint();
        const float dx = camera.x - position.x, dy = camera.y - position.y,
                    dz = camera.z - position.z;
        // Distance alone is not enough: the monster must also see the party, and god mode makes
        // the condition false. The distance is measured in all three dimensions to the party's
        // camera, so height counts.
        return !gStatus.fGodMode &&
               std::sqrt(dx * dx + dy * dy + dz * dz) < parms[0] * WORLD_UNITS &&
               MonsterRecordSeesParty(pMonster->iGameplayId);
    }
    if (StartsWith(acWord, "RANDOM"))
    {
        if (parms.empty())
            return Missing("Monscr %s line %d: RANDOM expects 1 parameter");
        // Zero and negative values become 0 first, since converting a negative float to an
        // unsigned number is undefined.
        return Chance(parms[0] > 0.0f ? UINT32(parms[0]) : 0u);
    }
    return false;
}

// Call it once per frame for each scripted monster. A null monster or one without a script is
// accepted and does nothing.
void MonScriptParse(Monster* pMonster)
{
    if (pMonster == nullptr || pMonster->script.pNode == nullptr)
        return;
    MonsterScriptState& s = pMonster->script;
    if (s.fOrdersDone)
    {
        s.fRestored = 0;
        return;
    }
    bool fAsk = true;
    if (s.fRestored)
    {
        s.fRestored = 0;
        // iLine already points past the WALKTO that was waiting. With WALKTO at index 4 the saved
        // line is 5; stepping back to 4 makes the loop below issue the walk again. Without this
        // the stopped monster would count as having arrived.
        if (s.iWait == WAIT_WALKTO && pMonster->m_fStopped)
        {
            // The walk under way when the game was saved is issued again.
            if (s.iLine > 0)
                --s.iLine;
            fAsk = false;
        }
    }
    if (fAsk && !MonScriptWaitDone(pMonster))
        return;
    s.iWait = SCRIPT_NO_WAIT;
    Frame f{pMonster, s};
    INT32 iCounted = 0;
    // pNode is tested each time round because a line may end or replace its own script.
    while (s.pNode != nullptr && s.iWait == SCRIPT_NO_WAIT && !f.fStop &&
           s.iLine < s.pNode->LineCount())
    {
        const char* zText = s.pNode->LineText(s.iLine);
        f.iFileLine = s.pNode->LineNumber(s.iLine);
        // The line is run from a copy, as the command may release the script that holds the text.
        char acLine[LINE_BUFFER];
        std::snprintf(acLine, sizeof(acLine), "%s", zText != nullptr ? zText : "");
        // Advanced before the line runs, so that GOTO or a new script can set its own position and
        // a saved game records the line after the waiting one.
        ++s.iLine;
        RunLine(f, acLine);
        // Blank and skipped lines count too. The limit spreads a long script over several frames,
        // and the next call resumes at iLine.
        if (++iCounted >= SCRIPT_LINES_PER_FRAME)
            f.fStop = true;
    }
    // A wait set by the last line holds the script open; it ends in the call that finds the wait
    // over.
    if (s.pNode != nullptr && s.iLine >= s.pNode->LineCount() && s.iWait == SCRIPT_NO_WAIT)
        EndScript(pMonster);
}

// ---- saved games ----------------------------------------------------------------------

namespace
{
// One marker byte, the name field and three 32-bit numbers: wait, line and size of the IF stack,
// whose values follow with one byte each.
constexpr size_t SAVED_FIXED_SIZE = 1 + SCRIPT_SAVED_NAME_SIZE + 3 * 4;
constexpr UINT8 SAVED_HAS_SCRIPT = 1;

// Writes the lowest byte first whatever the machine's own order: 300 becomes 2C 01 00 00. GetS32
// is the exact reverse.
void PutS32(UINT8* p, INT32 v)
{
    const UINT32 u = UINT32(v);
    for (int i = 0; i < 4; ++i)
        p[i] = UINT8(u >> (8 * i));
}

INT32 GetS32(const UINT8* p)
{
    return INT32(UINT32(p[0]) | UINT32(p[1]) << 8 | UINT32(p[2]) << 16 | UINT32(p[3]) << 24);
}
} // namespace

// An empty result means that there is no script to save. Only the position is stored here;
// standing orders go through MonScriptSaveOrders.
std::vector<UINT8> MonScriptSaveState(const Monster* pMonster)
{
    std::vector<UINT8> out;
    if (pMonster == nullptr || pMonster->script.pNode == nullptr)
        return out;
    const MonsterScriptState& s = pMonster->script;
    // Sized once and filled in place: the fixed part, then the IF stack.
    out.assign(SAVED_FIXED_SIZE + s.conditions.size(), 0);
    out[0] = SAVED_HAS_SCRIPT;
    // At most the field size less one is copied into zeroed bytes, so the stored name always ends
    // in a zero.
    std::memcpy(&out[1], s.strName.c_str(), std::min(s.strName.size(), SCRIPT_SAVED_NAME_SIZE - 1));
    UINT8* pNumbers = &out[1 + SCRIPT_SAVED_NAME_SIZE];
    PutS32(pNumbers, s.iWait);
    PutS32(pNumbers + 4, s.iLine);
    PutS32(pNumbers + 8, INT32(s.conditions.size()));
    std::copy(s.conditions.begin(), s.conditions.end(), out.begin() + SAVED_FIXED_SIZE);
    return out;
}

// The block is checked in full before the monster is touched, so a malformed one leaves its
// present script in place. If the named script cannot be loaded, however, the old one is already
// gone.
bool MonScriptRestoreState(Monster* pMonster, const UINT8* pBytes, size_t uiSize)
{
    if (pMonster == nullptr || pBytes == nullptr || uiSize < SAVED_FIXED_SIZE ||
        pBytes[0] != SAVED_HAS_SCRIPT)
        return false;
    // One byte longer than the field, so the name is terminated even if the stored bytes contain
    // no zero.
    char acName[SCRIPT_SAVED_NAME_SIZE + 1] = {};
    std::memcpy(acName, pBytes + 1, SCRIPT_SAVED_NAME_SIZE);
    const UINT8* p = pBytes + 1 + SCRIPT_SAVED_NAME_SIZE;
    const INT32 iWait = GetS32(p), iLine = GetS32(p + 4), iCount = GetS32(p + 8);
    // The first test makes the cast harmless, the second keeps the IF values within the bytes that
    // were passed in.
    if (iCount < 0 || size_t(iCount) > uiSize - SAVED_FIXED_SIZE)
        return false;
    if (!MonsterSetScript(pMonster, acName, false))
        return false;
    MonsterScriptState& s = pMonster->script;
    // These must follow MonsterSetScript, which resets both the wait and the line.
    s.iWait = iWait;
    s.iLine = iLine < 0 ? 0 : iLine;
    s.conditions.assign(pBytes + SAVED_FIXED_SIZE, pBytes + SAVED_FIXED_SIZE + iCount);
    // Tells the next MonScriptParse call to check for a walk that has to be issued again.
    s.fRestored = 1;
    return true;
}

namespace
{
constexpr size_t ORDERS_POINT_SIZE = 12;
// Four flag bytes, two patrol distances, the face-party byte, the point count, the facing and two
// closing bytes: 31 in all. The points lie between the count and the facing, so two of them make
// 55 bytes.
constexpr size_t ORDERS_FIXED_SIZE = 4 + 8 + 1 + 4 + ORDERS_POINT_SIZE + 2;

// Copies the bit pattern, so the value comes back exactly, and returns the position behind it so
// that calls can be nested. The innermost call writes first.
UINT8* PutFloat(UINT8* p, float fl)
{
    UINT32 u = 0;
    std::memcpy(&u, &fl, sizeof(u));
    PutS32(p, INT32(u));
    return p + 4;
}

float GetFloat(const UINT8* p)
{
    const UINT32 u = UINT32(GetS32(p));
    float fl = 0.0f;
    std::memcpy(&fl, &u, sizeof(fl));
    return fl;
}

UINT8* PutPoint(UINT8* p, const Vector3& v)
{
    return PutFloat(PutFloat(PutFloat(p, v.x), v.y), v.z);
}

Vector3 GetPoint(const UINT8* p)
{
    return {GetFloat(p), GetFloat(p + 4), GetFloat(p + 8)};
}
} // namespace

// Unlike the script state, this is written for a monster without a script too. The order of the
// fields is the file layout that MonScriptRestoreOrders reads by fixed offsets; change both
// together.
std::vector<UINT8> MonScriptSaveOrders(const Monster* pMonster)
{
    std::vector<UINT8> out;
    if (pMonster == nullptr)
        return out;
    const MonsterScriptState& s = pMonster->script;
    out.assign(ORDERS_FIXED_SIZE + ORDERS_POINT_SIZE * s.orderPoints.size(), 0);
    UINT8* p = out.data();
    *p++ = s.fInOrders;
    *p++ = s.fOrdersDone;
    *p++ = s.ubOrderKind;
    *p++ = s.fDeaf;
    p = PutFloat(PutFloat(p, s.flPatrolMin), s.flPatrolMax);
    *p++ = s.fFaceParty;
    PutS32(p, INT32(s.orderPoints.size()));
    p += 4;
    for (const Vector3& point : s.orderPoints)
        p = PutPoint(p, point);
    p = PutPoint(p, s.vFacing);
    *p++ = s.fStayHome;
    *p = UINT8(s.iOrderPoint);
    return out;
}

bool MonScriptRestoreOrders(Monster* pMonster, const UINT8* pBytes, size_t uiSize)
{
    if (pMonster == nullptr || pBytes == nullptr || uiSize < ORDERS_FIXED_SIZE)
        return false;
    // The count sits at 4 + 8 + 1 = 13. Read as unsigned, a negative count becomes huge and fails
    // the test below.
    const UINT32 uiPoints = UINT32(GetS32(pBytes + 13));
    // Dividing the remaining size avoids an overflow that multiplying the count could cause. For
    // 55 bytes, (55 - 31) / 12 allows two points. Nothing in the state has been changed up to
    // here.
    if (uiPoints > (uiSize - ORDERS_FIXED_SIZE) / ORDERS_POINT_SIZE)
        return false;
    MonsterScriptState& s = pMonster->script;
    const UINT8* p = pBytes;
    s.fInOrders = p[0];
    s.fOrdersDone = p[1];
    s.ubOrderKind = p[2];
    s.fDeaf = p[3];
    s.flPatrolMin = GetFloat(p + 4);
    s.flPatrolMax = GetFloat(p + 8);
    s.fFaceParty = p[12];
    // Skips the 13 bytes before the count and the count itself; after the loop p stands on the
    // facing.
    p += 17;
    s.orderPoints.clear();
    for (UINT32 i = 0; i < uiPoints; ++i, p += ORDERS_POINT_SIZE)
        s.orderPoints.push_back(GetPoint(p));
    s.vFacing = GetPoint(p);
    s.fStayHome = p[ORDERS_POINT_SIZE];
    // Going through INT8 restores the sign: -1 is stored as 255 and comes back as -1. Only indices
    // from -128 to 127 survive the single byte.
    s.iOrderPoint = INT8(p[ORDERS_POINT_SIZE + 1]);
    return true;
}
