/*
 * Reads missile definitions, launches missiles and flies them until they hit, meet an obstacle or
 * run out of range. ReadMissile copies a registered missile or builds one from its files,
 * CreateMissile puts it on the world's list, and LaunchMissile aims it and attaches a MissileAI.
 * UpdateWorldMissiles runs UpdateFrame on the listed missiles, and MissileAIStep moves a missile
 * and looks for creatures on its way. OnCollision settles target and result, then Explode requests
 * the explosion cycle, after which EndFlight sets fDone. Finished missiles leave the list on a
 * later pass, provided fRemoveWhenDone is set.
 */
#include "objects/Missile.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <strings.h>

#include "game/ReadFileLine.h"
#include "game/UtilityFunctions.h"
#include "objects/AnimObj.h"
#include "objects/MissileTable.h"
#include "objects/MissileTargets.h"
#include "objects/ShakeEvent.h"
#include "objects/SoundEvent.h"
#include "platform/Clock.h"
#include "platform/DebugOutput.h"
#include "platform/FileManager.h"
#include "platform/LittleEndian.h"
#include "render/3dapi.h"
#include "render/ReadMesh.h"
#include "render/dvLight.h"
#include "services/CombatServices.h"
#include "services/LevelServices.h"
#include "services/MainScreenServices.h"
#include "services/ServiceRegistry.h"
#include "sr/srAssert.h"
#include "world/Navigator.h"
#include "world/Octree.h"

namespace
{
// One hundred characters and the terminator. The %100s widths in Words depend on this size.
constexpr INT32 LINE_CAPACITY = 101;
constexpr size_t MIN_MATCHED_LINE = 3;
// Flight times are counted in units of two milliseconds; step speeds are per unit, not per
// millisecond.
constexpr UINT32 CLOCK_UNIT_MS = 2;
constexpr float DEFAULT_FRAME_RATE = 15.0f;
constexpr float SHAKE_DEFAULT_STRENGTH = 1.0f;
constexpr float SHAKE_DEFAULT_DURATION = 1.0f;
constexpr float SHAKE_DEFAULT_REACH = 10.0f;
constexpr float SHAKE_REACH_SCALE = 500.0f;
constexpr UINT8 SHAKE_ATTENUATE = 1;
constexpr INT32 SOUND_KIND_FRAME = 1;
constexpr INT32 SOUND_KIND_CYCLE = 2;
constexpr const char* SOUND_DIRECTORY = "Data\\Missiles\\Sounds";
constexpr float HALF_TURN = 3.1415925f;
// The launch point of a party member's missile, in world units.
constexpr float LAUNCH_SIDE = 75.0f;
constexpr float LAUNCH_TOP = 81.25f;
constexpr float LAUNCH_ROW_DROP = 32.5f;
// The octree's segment test options: no props, no creatures, no mover.
constexpr INT32 TRACE_NO_OBJECTS = -3;
constexpr INT32 NO_EXCLUDED_CREATURE = -2;
constexpr INT32 NO_AVOID_LIST = -3;
constexpr UINT32 ALL_PARTY = 255;
constexpr UINT8 BEHAVIOUR_EXPLODE = BEHAVIOUR_ONCE;

// The index is the cycle number that CycleOfWord returns, so the order must match the cycle
// constants.
const char* const CYCLE_NAMES[MISSILE_NUM_CYCLES] = {"FLY", "EXPLODE"};

// Accepts a zero handle, which it leaves alone.
struct FileCloser
{
    FileHandle hFile;
    ~FileCloser()
    {
        if (hFile != 0)
            FileClose(hFile);
    }
};

// Game time stands still while a definition is read, so timers do not age.
struct GameTimePause
{
    // Tied to a scope so that each return of ReadMissile after the pause starts game time again.
    GameTimePause() { GetLevelServices().PauseGameTime(); }
    ~GameTimePause() { GetLevelServices().ResumeGameTime(); }
};

// Applied both to the missile name given to ReadMissile and to the cycle file names found inside a
// definition, since either becomes part of a path.
bool IsPlainName(const char* zName)
{
    return zName[0] != '\0' && std::strpbrk(zName, "\\/:") == nullptr &&
           std::strstr(zName, "..") == nullptr;
}

// The cycle a word names by prefix (letter case ignored); -1 for none.
INT32 CycleOfWord(const char* zWord)
{
    // The whole cycle name must match, but more may follow: "fly2" gives 0 and "EXPLODE_BIG" gives
    // 1, while "FL" gives -1.
    for (INT32 i = 0; i < MISSILE_NUM_CYCLES; ++i)
        if (strncasecmp(zWord, CYCLE_NAMES[i], std::strlen(CYCLE_NAMES[i])) == 0)
            return i;
    return -1;
}

UINT32 ClockUnits()
{
    // For example, 1000 ms on the shared clock are 500 units.
    return GetLevelServices().SharedClockMilliseconds() / CLOCK_UNIT_MS;
}

// The party has no position of its own here: the world camera's position stands for it.
Vector3 PartyPosition()
{
    float camera[3] = {0, 0, 0};
    GetWorldCameraPosition(GetWorld(), camera);
    return Vector3(camera[0], camera[1], camera[2]);
}

Matrix3 Facing(float flHeading, float flElevation)
{
    Matrix3 m;
    m.SetIdentity();
    // Heading first, then pitch. The two rotations do not commute, so swapping them would tilt the
    // missile about the wrong axis.
    m.RotateY(flHeading);
    m.RotateX(flElevation);
    return m;
}

void Orient(Missile* pMissile, float flHeading, float flElevation)
{
    pMissile->Rep().mOrientation = Facing(flHeading, flElevation);
}

void FaceParty(Missile* pMissile)
{
    Vector3 position;
    pMissile->GetPosition(position);
    const Vector3 party = PartyPosition();
    // The angles run from the party to the missile, so the missile's forward direction points away
    // from the viewer.
    Orient(pMissile, AngleToTarget(party, position), ElevationToTarget(party, position));
}

// The words of a definition line, white-space separated.
struct Words
{
    // Words that the line does not supply stay empty strings; words after the fifth are ignored.
    char az[5][LINE_CAPACITY] = {};
    int n = 0;
    explicit Words(const char* zLine)
    {
        n = std::sscanf(zLine, "%100s %100s %100s %100s %100s", az[0], az[1], az[2], az[3], az[4]);
        // sscanf returns EOF, a negative number, for an empty line; the count is raised to zero so
        // callers can compare it directly.
        n = std::max(n, 0);
    }
};

float WordOr(const Words& w, int i, float flDefault)
{
    float flValue = flDefault;
    // The finite test is needed because %f also accepts "nan" and "inf". Trailing text is
    // tolerated: "12abc" gives 12.
    if (w.n > i && std::sscanf(w.az[i], "%f", &flValue) == 1 && std::isfinite(flValue))
        return flValue;
    return flDefault;
}

// The words are keyword, cycle, frame, wave name and an optional LOOP. "SOUND_FRAME FLY 3 whoosh
// LOOP" asks for whoosh.WAV from the sound folder, looped, at frame 3 of cycle 0.
void AddSound(Missile* pMissile, const Words& w, INT32 iKind)
{
    if (w.n < 4)
        return;
    const INT32 iCycle = CycleOfWord(w.az[1]);
    // The longest wave word has 100 characters; with the folder, the separator and the extension
    // it still fits in 202.
    char zWave[LINE_CAPACITY * 2];
    std::snprintf(zWave, sizeof(zWave), "%s\\%s.WAV", SOUND_DIRECTORY, w.az[3]);
    const UINT8 fLoop = w.n > 4 && strcasecmp(w.az[4], "LOOP") == 0;
    const INT32 iFrame = static_cast<INT32>(WordOr(w, 2, 0.0f));
    // A null event means nothing is added.
    if (SoundEvent* pEvent = CreateSoundEvent(iKind, iCycle, iFrame, 0, zWave, fLoop))
        GrObjectAddSoundEvent(pMissile, pEvent);
}

// The words are keyword, cycle, frame, strength and duration. "SHAKE_FRAME EXPLODE 2 0.5 3" shakes
// at frame 2 with strength 0.5 for a duration of 3; a missing or unreadable number takes its
// default.
void AddShake(Missile* pMissile, const Words& w)
{
    const INT32 iCycle = CycleOfWord(w.az[1]);
    // Without a known cycle the event could not be tied to a frame, so the line is dropped before
    // anything is allocated.
    if (iCycle < 0)
        return;
    auto* pEvent = new ShakeEvent();
    ShakeEventInit(pEvent, WordOr(w, 4, SHAKE_DEFAULT_DURATION), SHAKE_ATTENUATE,
                   WordOr(w, 3, SHAKE_DEFAULT_STRENGTH),
                   WordOr(w, 5, SHAKE_DEFAULT_REACH) * SHAKE_REACH_SCALE, nullptr);
    pEvent->iCycle = iCycle;
    pEvent->iFrame = static_cast<INT32>(WordOr(w, 2, 0.0f));
    pMissile->AddShake(pEvent);
}

// A cycle file of the missile folder, read into the missile (created when
// still null). A file that is not there fails without ending the game.
bool ReadCycle(void* pWorld, const char* zFile, INT32 iCycle, Missile** ppMissile)
{
    if (!IsPlainName(zFile))
    {
        DEBUG_MSG(FormatString("ReadMissile: ERROR - bad cycle file name %s", zFile));
        return false;
    }
    const std::string strPath = std::string(MISSILE_DIRECTORY) + "\\" + zFile + ".mon";
    if (!FileExists(strPath.c_str()))
    {
        DEBUG_MSG(FormatString("ReadMissile: ERROR - no cycle file %s", strPath.c_str()));
        return false;
    }
    // Read works on a GrCycle pointer, so the missile goes in through a local. A missile that
    // already exists gains another cycle; the caller's pointer is written just on success.
    GrCycle* pCycle = *ppMissile;
    if (!GrCycle::Read(pWorld, zFile, &pCycle, iCycle, true, MISSILE_DIRECTORY, CYCLE_KIND_MISSILE,
                       MISSILE_BITMAP_DIRECTORY))
        return false;
    *ppMissile = static_cast<Missile*>(pCycle);
    return true;
}

// Settings are collected apart from the missile because their lines may come before the first
// cycle line, when no missile exists yet. ReadMissile copies them over at the end; the defaults
// serve missiles without a definition file.
struct Definition
{
    UINT8 fAlignCamera = 0, fExplodeGround = 0, fAlignExplosion = 0, fGravity = 0;
    float flVelocity = MISSILE_DEFAULT_VELOCITY;
};

// Handles one keyword per line. Sound and shake lines count only after a cycle line has created
// the missile; before that they are passed over, as are unknown words.
bool ReadDefinition(void* pWorld, FileHandle hFile, Missile** ppMissile, Definition* pDef)
{
    // Holds the result of the latest cycle line, so a definition without a cycle line fails.
    bool fLastRead = false;
    char zLine[LINE_CAPACITY];
    UINT8 fMore = 1;
    while (fMore && ReadFileLine(hFile, zLine, LINE_CAPACITY, &fMore))
    {
        // Only a '#' in the first column marks a comment line.
        if (zLine[0] == '#')
            continue;
        const Words w(zLine);
        if (w.n == 0)
            continue;
        // "velocity" must be in lower case; the other keywords match in any case.
        const char* zFirst = w.az[0];
        if (strcasecmp(zFirst, "align_camera") == 0)
            pDef->fAlignCamera = 1;
        else if (strcasecmp(zFirst, "explode_ground") == 0)
            pDef->fExplodeGround = 1;
        else if (strcasecmp(zFirst, "align_explosion") == 0)
            pDef->fAlignExplosion = 1;
        else if (strcasecmp(zFirst, "gravity") == 0)
            pDef->fGravity = 1;
        else if (std::strcmp(zFirst, "velocity") == 0)
            pDef->flVelocity = WordOr(w, 1, MISSILE_DEFAULT_VELOCITY);
        else if (std::strlen(zLine) < MIN_MATCHED_LINE)
            continue;
        else if (strcasecmp(zFirst, "SOUND_FRAME") == 0 && *ppMissile != nullptr)
            AddSound(*ppMissile, w, SOUND_KIND_FRAME);
        else if (strcasecmp(zFirst, "SOUND_CYCLE") == 0 && *ppMissile != nullptr)
            AddSound(*ppMissile, w, SOUND_KIND_CYCLE);
        else if (strcasecmp(zFirst, "SHAKE_FRAME") == 0 && *ppMissile != nullptr && w.n >= 3)
            AddShake(*ppMissile, w);
        else if (const INT32 iCycle = CycleOfWord(zFirst); iCycle >= 0 && w.n >= 2)
        {
            // The first cycle line creates the missile and later ones add to the same object
            // through ppMissile.
            fLastRead = ReadCycle(pWorld, w.az[1], iCycle, ppMissile);
            // One unreadable cycle ends the reading. The missile built so far stays in *ppMissile,
            // and ReadMissile deletes it.
            if (!fLastRead)
                break;
        }
    }
    return fLastRead;
}
} // namespace

// ---- the rep -------------------------------------------------------------------

MissileRep::MissileRep(const MissileRep& other) : AnimRep(other)
{
    // Animations and lights are duplicated, not shared, because the destructor of each rep frees
    // its own.
    for (INT32 i = 0; i < MISSILE_NUM_CYCLES; ++i)
    {
        apAnim[i] = other.apAnim[i] != nullptr ? AnimObjDuplicate(other.apAnim[i]) : nullptr;
        aflFrameRate[i] = other.aflFrameRate[i];
        aplsLights[i] = CopyLightList(other.aplsLights[i]);
    }
    bCycle = other.bCycle;
}

MissileRep::~MissileRep()
{
    for (std::vector<dvLight*>*& pList : aplsLights)
    {
        FreeLightList(pList);
        pList = nullptr;
    }
    for (AnimObj*& pao : apAnim)
        if (pao != nullptr)
        {
            AnimObjFree(pao);
            pao = nullptr;
        }
}

srNode* MissileRep::GetMeshNode(INT32 iCycle, INT32 iFrame, INT32 iLOD)
{
    // The frame is checked against the count of the requested detail level, not of the level in
    // use.
    if (iCycle < 0 || iCycle >= MISSILE_NUM_CYCLES || apAnim[iCycle] == nullptr ||
        iFrame >= AnimObjFrameCount(apAnim[iCycle], static_cast<UINT8>(iLOD)))
        return nullptr;
    return AnimObjGetFrameMesh(apAnim[iCycle], static_cast<UINT8>(iLOD),
                               static_cast<UINT8>(iFrame));
}

INT32 MissileRep::GetCycleFrameCount(INT32 iCycle)
{
    // An unknown or unread cycle counts as having no frames, which GetState and UpdateFrame allow
    // for.
    if (iCycle < 0 || iCycle >= MISSILE_NUM_CYCLES || apAnim[iCycle] == nullptr)
        return 0;
    return AnimObjFrameCount(apAnim[iCycle], static_cast<UINT8>(bLOD));
}

AniMesh* MissileRep::GetAniMesh(INT32 iCycle)
{
    if (iCycle < 0 || iCycle >= MISSILE_NUM_CYCLES || apAnim[iCycle] == nullptr)
        return nullptr;
    return AnimObjGetMorph(apAnim[iCycle], static_cast<UINT8>(bLOD), 0);
}

// ---- the missile ---------------------------------------------------------------

Missile::Missile() = default;

Missile::Missile(const Missile& source) : GrCycle(source), m_rep(source.m_rep)
{
    // The copy is an object of its own and takes a new id. The settings from the definition are
    // carried over below; iType, fDone and fExploding are not, and CreateMissile sets them.
    iId = NextObjectId();
    fRemoveWhenDone = source.fRemoveWhenDone;
    fGravity = source.fGravity;
    fAlignCamera = source.fAlignCamera;
    fExplodeGround = source.fExplodeGround;
    fAlignExplosion = source.fAlignExplosion;
    flSpeed = source.flSpeed;
}

Missile::~Missile()
{
    // Its meshes go with its rep: out of the scene before they are freed.
    TakeOutOfScene();
    // Keeps the world's list free of pointers to deleted missiles. Where the caller has already
    // removed the entry, nothing is found and nothing happens.
    if (World* pWorld = GetWorld())
        std::erase(pWorld->plsMissiles, static_cast<void*>(this));
}

Missile* Missile::Copy() const
{
    auto* pCopy = new Missile(*this);
    // A copied flight record must point to the copy. MissileAIDuplicate leaves that pointer null,
    // and MissileAIStep refuses to move a record without a missile.
    PathAI* pAI = pCopy->GetAI();
    if (pAI != nullptr)
    {
        if (pAI->ubType != MISSILE_AI_TYPE)
            srAssertFail("pAI->ubAIType == AI_TYPE_MISSILE", __FILE__, __LINE__, nullptr);
        else
            static_cast<MissileAI*>(pAI)->pMissile = pCopy;
    }
    return pCopy;
}

MissileAI* Missile::AI() const
{
    PathAI* pAI = GetAI();
    // A path record of another type counts as none, so the cast is made only after the type
    // matches.
    return pAI != nullptr && pAI->ubType == MISSILE_AI_TYPE ? static_cast<MissileAI*>(pAI)
                                                            : nullptr;
}

INT32 Missile::GetFrameCount()
{
    return m_rep.GetCycleFrameCount(m_rep.bCycle);
}

bool Missile::IsCycleSupported(INT32 iCycle)
{
    return iCycle >= 0 && iCycle < MISSILE_NUM_CYCLES && m_rep.apAnim[iCycle] != nullptr;
}

INT32 Missile::GetCycleCount()
{
    return static_cast<INT32>(std::count_if(std::begin(m_rep.apAnim), std::end(m_rep.apAnim),
                                            [](const AnimObj* p) { return p != nullptr; }));
}

float Missile::GetCycleValue()
{
    const INT32 c = m_rep.bCycle;
    // A cycle number outside the table falls back to 15 frames per second.
    return c >= 0 && c < MISSILE_NUM_CYCLES ? m_rep.aflFrameRate[c] : DEFAULT_FRAME_RATE;
}

void Missile::SetCycle(INT32 iCycle)
{
    if (iCycle < 0 || iCycle >= MISSILE_NUM_CYCLES)
        return srAssertFail("bCycle >= MISSILE_CYCLE_FIRST && bCycle <= MISSILE_CYCLE_LAST",
                            __FILE__, __LINE__, nullptr);
    StartOwnedCycle(m_rep, iCycle, m_rep.apAnim[iCycle], m_rep.aplsLights[iCycle]);
}

AnimObj* Missile::GetAnimObj()
{
    const INT32 c = m_rep.bCycle;
    return c >= 0 && c < MISSILE_NUM_CYCLES ? m_rep.apAnim[c] : nullptr;
}

AniMesh* Missile::GetLODMesh()
{
    return m_rep.GetAniMesh(m_rep.bCycle);
}

bool Missile::ReadCycleData(MeshReadInfo* pInfo, INT32 iCycle, bool fLoadNow)
{
    if (iCycle < 0 || iCycle >= MISSILE_NUM_CYCLES)
    {
        srAssertFail("bCycle<MISSILE_NUM_CYCLES", __FILE__, __LINE__, nullptr);
        return false;
    }
    // The slots of this cycle are filled in place, with 15 as the fallback frame rate.
    if (!ReadOwnedCycle(pInfo, fLoadNow, m_rep.apAnim[iCycle], m_rep.aplsLights[iCycle],
                        m_rep.aflFrameRate[iCycle], DEFAULT_FRAME_RATE))
        return false;
    // Animation data exists: the object may be placed in the world.
    m_rep.fReady = 1;
    return true;
}

// This is more than a question: OnCollision carries out the hit, so a true answer means damage has
// been resolved and the explosion requested. The party is passed as id 0.
bool Missile::CanCollideWith(Navigator* pOther)
{
    return OnCollision(pOther, pOther == gpPartyNavigator ? 0 : pOther->GetMoverId());
}

bool Missile::InFlight()
{
    // Looks at the current cycle, not the pending one, so a missile that has just been told to
    // explode still counts as in flight until the cycle changes.
    return !fDone && m_rep.bCycle != MISSILE_CYCLE_EXPLODE;
}

// Answers numbered queries; yes-or-no answers come back as 1 or 0, and an unknown query as -1.
INT32 Missile::GetState(INT32 iQuery)
{
    const INT32 iFrames = GetFrameCount();
    switch (iQuery)
    {
    case 0:
        return iFrames;
    case 1:
        return GetCycleCount();
    case 2:
        // With 4 frames, frame 3 is the last. A cycle without frames is not at its end by this
        // test.
        return iFrames > 0 && m_rep.bFrame >= iFrames - 1;
    case 3:
        return m_rep.bFrame == 0;
    case 4:
        return m_rep.bFrame;
    case 5:
        return iFrames > 0;
    case 6:
        return m_rep.bCycle;
    case 7:
        return !m_rep.fAnimating;
    default:
        return -1;
    }
}

void Missile::EndFlight()
{
    // Once this is set UpdateFrame returns at once, and UpdateWorldMissiles may delete the missile
    // on its next visit.
    fDone = 1;
    // A deflected rocket ends without casting its blast.
    if (iType == MISSILE_TYPE_ROCKET && ubHitResult != MISSILE_RESULT_DEFLECTED)
        RocketExplodes();
    const MissileTableRecord* pRow = MissileTableEntry(iType);
    if (pRow != nullptr && pRow->fSpellMissile)
        GetCombatServices().SpellCastCollectMissile(this);
}

void Missile::RocketExplodes()
{
    // Just a rocket launched by a character may cast the spell; any other source asserts and casts
    // nothing.
    if (MissileRecordField(abSource, RECORD_TYPE_OFFSET) != MISSILE_SOURCE_CHAR)
        return srAssertFail("m_Source.iType == SOURCE_TYPE_CHAR", __FILE__, __LINE__, nullptr);
    Vector3 at;
    GetPosition(at);
    const float afPoint[3] = {at.x, at.y, at.z};
    GetCombatServices().CastSpellAtPoint(ROCKET_SPELL, ROCKET_SPELL_POWER, abSource, afPoint);
    DEBUG_MSG(FormatString("Rocket collided and exploded: Target Type %d(char %d,ID %d), Source "
                           "Type %d(char %d,ID %d)",
                           MissileRecordField(abTarget, RECORD_TYPE_OFFSET),
                           MissileRecordField(abTarget, RECORD_CHAR_OFFSET),
                           MissileRecordField(abTarget, RECORD_MONSTER_OFFSET),
                           MissileRecordField(abSource, RECORD_TYPE_OFFSET),
                           MissileRecordField(abSource, RECORD_CHAR_OFFSET),
                           MissileRecordField(abSource, RECORD_MONSTER_OFFSET)));
}

void Missile::Explode()
{
    // Without an explosion cycle there is nothing to play, so the flight ends immediately.
    if (!IsCycleSupported(MISSILE_CYCLE_EXPLODE))
        return EndFlight();
    if (m_rep.bCycle == MISSILE_CYCLE_EXPLODE)
        return;
    // The change is only requested here. fExploding stops the flight at once, while bCycle still
    // shows the old cycle until the animation code takes up the pending one.
    m_rep.bPendingCycle = MISSILE_CYCLE_EXPLODE;
    m_rep.bPendingBehaviour = BEHAVIOUR_EXPLODE;
    fExploding = 1;
    if (fExplodeGround)
    {
        // The navigator's position is where the explosion is drawn.
        bool fFound = false;
        Vector3 position;
        GetPosition(position);
        position.y = GroundHeightAt(position, &fFound);
        SetPosition(position);
    }
}

// Decides whether this missile strikes pOther, and resolves the hit if so. False means that it
// flies on and nothing has changed; true means that target, result and explosion are settled. The
// party's navigator is recognised by pointer, other creatures by a positive id.
bool Missile::OnCollision(Navigator* pOther, INT32 iId)
{
    const MissileTableRecord* pRow = MissileTableEntry(iType);
    const bool fSpell = pRow != nullptr && pRow->fSpellMissile != 0;
    const INT32 iSourceType = MissileRecordField(abSource, RECORD_TYPE_OFFSET);
    const INT32 iTargetType = MissileRecordField(abTarget, RECORD_TYPE_OFFSET);
    if (pOther == gpPartyNavigator)
    {
        // Missiles launched by characters pass through the party.
        if (iSourceType == MISSILE_SOURCE_CHAR)
            return false;
        if (iTargetType != MISSILE_TARGET_CHAR && iTargetType != MISSILE_TARGET_PARTY)
        {
            // A spell missile strikes just what it was aimed at; others strike whatever is in the
            // way.
            if (fSpell)
                return false;
            // Marked as retargeted only if it had a different target; one launched at nothing
            // simply acquires a target.
            fRetargeted = iTargetType != MISSILE_TARGET_NONE;
            SetMissileRecordField(abTarget, RECORD_TYPE_OFFSET, MISSILE_TARGET_CHAR);
            SetMissileRecordField(abTarget, RECORD_CHAR_OFFSET,
                                  RandomPartyMember(1, 1, -1, ALL_PARTY));
        }
    }
    else
    {
        if (iId <= 0)
            return false;
        // A monster's missile passes its own launcher, where its flight begins.
        if (iSourceType == MISSILE_SOURCE_MONSTER &&
            MissileRecordField(abSource, RECORD_MONSTER_OFFSET) == iId)
            return false;
        if (!MissileMonsterHasHitPoints(iId))
            return false;
        // The id must match as well as the type: a missile aimed at monster 7 that meets monster 9
        // is not aimed here.
        const bool fAimedHere = iTargetType == MISSILE_TARGET_MONSTER &&
                                MissileRecordField(abTarget, RECORD_MONSTER_OFFSET) == iId;
        if (!fAimedHere)
        {
            if (fSpell)
                return false;
            fRetargeted = iTargetType != MISSILE_TARGET_NONE;
            SetMissileRecordField(abTarget, RECORD_TYPE_OFFSET, MISSILE_TARGET_MONSTER);
            SetMissileRecordField(abTarget, RECORD_CHAR_OFFSET, -1);
            SetMissileRecordField(abTarget, RECORD_MONSTER_OFFSET, iId);
        }
    }
    DEBUG_MSG(FormatString(
        "Missile Collided: Target Type %d(char %d,ID %d), Source Type %d(char %d,ID %d)",
        MissileRecordField(abTarget, RECORD_TYPE_OFFSET),
        MissileRecordField(abTarget, RECORD_CHAR_OFFSET),
        MissileRecordField(abTarget, RECORD_MONSTER_OFFSET), iSourceType,
        MissileRecordField(abSource, RECORD_CHAR_OFFSET),
        MissileRecordField(abSource, RECORD_MONSTER_OFFSET)));
    UINT8 ubResult = MISSILE_RESULT_HIT;
    if (!fSpell)
    {
        // Asked after the target record is settled, because the chance is that of the creature
        // actually struck.
        const INT32 iChance = GetCombatServices().MissileDeflectionChance(abTarget);
        // With a chance of 30, rolls up to 30 deflect and higher ones hit. A chance of zero skips
        // the roll.
        if (iChance != 0 && iChance >= static_cast<INT32>(Random(100)) + 1)
        {
            DEBUG_MSG("bMissileCollision DEFLECTED");
            ubResult = MISSILE_RESULT_DEFLECTED;
        }
    }
    // Must be stored before Explode, which can call EndFlight directly, and EndFlight reads it to
    // decide about the rocket's blast.
    ubHitResult = ubResult;
    if (fSpell)
        GetCombatServices().SpellMissileHit(this);
    else
        GetCombatServices().ResolveMissileHit(this, ubResult == MISSILE_RESULT_DEFLECTED);
    Explode();
    // Stops HitCreature from searching again, so the missile does not strike a second creature
    // while its explosion plays.
    m_fCollidable = 0;
    return true;
}

void Missile::UpdateFrame()
{
    if (fDone)
        return;
    const INT32 iFrames = GetFrameCount();
    // Both tests are needed: fExploding is set before the explosion cycle begins, and the frame
    // numbers until then belong to the flight.
    if (fExploding && m_rep.bCycle == MISSILE_CYCLE_EXPLODE &&
        (!m_rep.fAnimating || (iFrames > 0 && m_rep.bFrame >= iFrames - 1)))
        return EndFlight();
    PathAIStep(GetAI(), FRAME_FORWARD);
    // The step can end the flight, in which case the animation must not advance any further.
    if (!fDone)
        Update(1.0f);
}

// ---- the flight record ------------------------------------------------------------

PathAI* MissileAIDuplicate(const PathAI* pMissileAI)
{
    if (pMissileAI == nullptr || pMissileAI->ubType != MISSILE_AI_TYPE)
        return nullptr;
    auto* pCopy = new MissileAI(*static_cast<const MissileAI*>(pMissileAI));
    // The copy must not steer the missile of the original; Missile::Copy fills in the new owner.
    pCopy->pMissile = nullptr;
    return pCopy;
}

namespace
{
// The first creature on the move whose hook takes the hit.
bool HitCreature(Missile* pMissile, const Vector3& from, const Vector3& to)
{
    if (!pMissile->m_fCollidable || gpOctree == nullptr)
        return false;
    Vector3 end = to;
    // Goes in as the avoid-list option and comes back as the id of the creature found.
    INT32 iId = NO_AVOID_LIST;
    if (!gpOctree->FindObjectOnSegment(from, end, NO_EXCLUDED_CREATURE, &iId, TRACE_NO_OBJECTS, 0,
                                       false))
        return false;
    // Id 0 stands for the party, other ids for monsters.
    Navigator* pOther = iId == 0 ? gpPartyNavigator : MonsterNavigatorFromID(iId);
    if (pOther == nullptr)
        return false;
    return pMissile->OnCollision(pOther, iId);
}

void OrientAlong(Missile* pMissile, const Vector3& from, const Vector3& to)
{
    const float flHeading = AngleToTarget(from, to);
    const float flElevation = ElevationToTarget(from, to);
    Orient(pMissile, flHeading, flElevation);
    // The target angles are set along with the matrix so that both describe the same direction.
    pMissile->SetTargetHeading(flHeading);
    pMissile->SetTargetPitch(flElevation);
}
} // namespace

// Moves the missile for the time since the last step. False means that there is no missile record
// or no missile; a paused world and a running explosion still return true.
bool MissileAIStep(PathAI* pPathAI, INT8)
{
    if (pPathAI == nullptr || pPathAI->ubType != MISSILE_AI_TYPE)
        return false;
    auto* pAI = static_cast<MissileAI*>(pPathAI);
    Missile* pMissile = pAI->pMissile;
    if (pMissile == nullptr)
        return false;
    if (pMissile->fExploding)
    {
        if (pMissile->fAlignExplosion)
            FaceParty(pMissile);
        return true;
    }
    const UINT32 uiNow = ClockUnits();
    // The cap keeps a long stall from throwing the missile a great distance in one step.
    const UINT32 uiElapsed = std::min(uiNow - pAI->uiLastTime, MISSILE_MAX_STEP);
    // Updated before the pause test, so time spent paused is not made up in one jump afterwards.
    pAI->uiLastTime = uiNow;
    if (GetMainScreenServices().MGSWorldPaused())
        return true;
    Vector3 from, motion;
    pMissile->GetPosition(from);
    pMissile->GetMotion(motion);
    // The motion vector has unit length from LaunchMissile, so scaling it by the step gives the
    // path. 8 units at step speed 5 move the missile 40.
    float flStep = static_cast<float>(uiElapsed) * pAI->flStepSpeed;
    Vector3 to;
    Vector3Scale(to, motion, flStep);
    Vector3Add(to, from, to);
    if (pAI->fGravity)
    {
        pAI->flVerticalSpeed -= static_cast<float>(uiElapsed) * MISSILE_GRAVITY;
        if (to.y != from.y && (to.x != from.x || to.z != from.z))
            OrientAlong(pMissile, from, to);
    }
    // This limits the distance that is counted; the new position has already been worked out from
    // the full step.
    flStep = std::min(flStep, pMissile->flRange - pAI->flTravelled + 1.0f);
    if (pAI->flStopDistance > 0.0f)
        flStep = std::min(flStep, pAI->flStopDistance - pAI->flTravelled + 1.0f);
    pAI->flTravelled += flStep;
    pMissile->SetPosition(to);
    // The whole path of this step is tested, not just its end, so a fast missile cannot jump over
    // a creature.
    const bool fHit = HitCreature(pMissile, from, to);
    if (!fHit && pMissile->fAlignCamera)
        FaceParty(pMissile);
    // Looks one step ahead. With range 100 and steps of 40 the flight ends at 80, because another
    // 40 would pass 100. Running out of range ends the flight without an explosion, unlike
    // reaching an obstacle.
    if (pAI->flTravelled + flStep > pMissile->flRange)
        pMissile->EndFlight();
    else if (pAI->flStopDistance > 0.0f && pAI->flTravelled + flStep > pAI->flStopDistance && !fHit)
        pMissile->Explode();
    return true;
}

// ---- launching and the world's list -------------------------------------------------

INT32 MissileRecordField(const UINT8* pRecord, UINT32 uiOffset)
{
    // Record fields are little-endian 32-bit numbers at a byte offset. The cast keeps the sign, so
    // a stored -1 reads back as -1.
    return static_cast<INT32>(GetLE32(pRecord + uiOffset));
}

void SetMissileRecordField(UINT8* pRecord, UINT32 uiOffset, INT32 iValue)
{
    PutLE32(pRecord + uiOffset, static_cast<UINT32>(iValue));
}

float AngleToTarget(const Vector3& from, const Vector3& to)
{
    // Heading 0 looks along +z and a quarter turn along +x, hence x comes first. A target 5 units
    // along +x gives pi/2.
    return std::atan2(to.x - from.x, to.z - from.z);
}

float ElevationToTarget(const Vector3& from, const Vector3& to)
{
    const float dx = to.x - from.x, dz = to.z - from.z;
    // A positive pitch turns the forward direction down.
    return std::atan2(from.y - to.y, std::sqrt(dx * dx + dz * dz));
}

// Tries the registered missiles first, then a ".mls" definition, and last a single flight cycle
// under the same name. The output is null on each failure.
bool ReadMissile(void* pWorld, const char* pacName, Missile** ppMissile)
{
    *ppMissile = nullptr;
    if (pacName == nullptr || !IsPlainName(pacName))
    {
        DEBUG_MSG(FormatString("ReadMissile: ERROR - bad missile name %s",
                               pacName != nullptr ? pacName : "(none)"));
        return false;
    }
    if (auto* pFound = dynamic_cast<Missile*>(FindCycleList(pacName)))
    {
        Missile* pCopy = pFound->Copy();
        // The copy is registered under the same name as its source.
        RegisterCycleByName(pacName, pCopy);
        *ppMissile = pCopy;
        return true;
    }
    // Placed after the lookup, so a missile that is merely copied does not stop game time.
    GameTimePause pause;
    const std::string strPath = std::string(MISSILE_DIRECTORY) + "\\" + pacName + ".mls";
    Definition def;
    Missile* pMissile = nullptr;
    bool fRead = false;
    const FileHandle hFile =
        FileOpen(strPath.c_str(), FILE_ACCESS_READ | FILE_OPEN_EXISTING, false);
    if (hFile != 0)
    {
        FileCloser closer{hFile};
        fRead = ReadDefinition(pWorld, hFile, &pMissile, &def);
    }
    else
        fRead = ReadCycle(pWorld, pacName, MISSILE_CYCLE_FLY, &pMissile);
    // A missile that cannot fly is useless even if its explosion was read. Deleting also disposes
    // of a half-built one, and a null pointer does no harm.
    if (!fRead || pMissile == nullptr || !pMissile->IsCycleSupported(MISSILE_CYCLE_FLY))
    {
        delete pMissile;
        return false;
    }
    pMissile->fAlignCamera = def.fAlignCamera;
    pMissile->fExplodeGround = def.fExplodeGround;
    pMissile->fAlignExplosion = def.fAlignExplosion;
    pMissile->fGravity = def.fGravity;
    // Stored already scaled; LaunchMissile falls back to it when it is given a speed of zero.
    pMissile->flSpeed = def.flVelocity * MISSILE_VELOCITY_SCALE;
    // Registered last, so a missile that failed above is not entered here.
    RegisterCycleByName(pacName, pMissile);
    *ppMissile = pMissile;
    return true;
}

Missile* CreateMissile(INT32 iType)
{
    const MissileTableRecord* pRow = MissileTableEntry(iType);
    if (pRow == nullptr)
    {
        DEBUG_MSG(
            FormatString("CreateMissile: ERROR - missile type %d is not in the table", iType));
        return nullptr;
    }
    // The table's name may fill its field without a terminator; the extra zero byte supplies one.
    char zName[MISSILE_NAME_SIZE + 1] = {};
    std::memcpy(zName, pRow->acMissileName, MISSILE_NAME_SIZE);
    Missile* pMissile = nullptr;
    if (!ReadMissile(GetWorld(), zName, &pMissile))
        return nullptr;
    pMissile->iType = iType;
    pMissile->Rep().bPendingCycle = MISSILE_CYCLE_FLY;
    // Clears the state of a flight, so a missile copied from a used one starts afresh.
    pMissile->fDone = 0;
    pMissile->ubHitResult = 0;
    pMissile->fExploding = 0;
    // From here UpdateWorldMissiles finds the missile and may delete it once it is done.
    if (World* pWorld = GetWorld())
        pWorld->plsMissiles.push_back(pMissile);
    pMissile->SetBounds(Vector3(-MISSILE_BOX, -MISSILE_BOX, -MISSILE_BOX),
                        Vector3(MISSILE_BOX, MISSILE_BOX, MISSILE_BOX));
    pMissile->m_fCollidable = 1;
    return pMissile;
}

// Returns null if the missile cannot be created. The source and target records that OnCollision
// reads are not filled in here.
Missile* LaunchMissile(INT32 iType, const Vector3& from, float flHeading, float flElevation,
                       float flSpeed, INT32 iLaunchWord, bool fRemoveWhenDone, float flRange)
{
    Missile* pMissile = CreateMissile(iType);
    if (pMissile == nullptr)
        return nullptr;
    MissileRep& rep = pMissile->Rep();
    rep.bPendingCycle = MISSILE_CYCLE_FLY;
    rep.bCycle = MISSILE_CYCLE_FLY;
    rep.bPendingBehaviour = NEVER_STOP;
    rep.sPendingFrame = -1;
    rep.bFrame = 0;
    Vector3 direction(0, 0, 0);
    // Moving the origin by one unit yields a unit direction, as MissileAIStep needs.
    MovePointAlongHeading(1.0f, direction, flHeading, flElevation);
    pMissile->SetMotion(direction);
    pMissile->SetPosition(from);
    Orient(pMissile, flHeading, flElevation);
    pMissile->SetHeading(flHeading);
    pMissile->SetPitch(flElevation);

    // A negative value means no obstacle; MissileAIStep looks for a distance above zero.
    float flStop = -1.0f;
    if (gpOctree != nullptr)
    {
        Vector3 end;
        Vector3Scale(end, direction, flRange);
        Vector3Add(end, from, end);
        // The trace moves the end point to the obstacle it meets, so the span below is the
        // distance to it.
        if (gpOctree->TraceSegment(from, end, false, TRACE_NO_OBJECTS, TRACE_NO_OBJECTS, true,
                                   false) != 0)
        {
            Vector3 span;
            Vector3Subtract(span, end, from);
            // The lower limit matters when launching right against a wall: a stop distance of zero
            // would count as no obstacle.
            flStop = std::max(span.Length(), MISSILE_MIN_STOP);
        }
    }
    const float flUsed = flSpeed != 0.0f ? flSpeed : pMissile->flSpeed;
    auto* pAI = new MissileAI();
    pAI->fGravity = pMissile->fGravity;
    pAI->flStepSpeed = flUsed * MISSILE_STEP_SCALE;
    pAI->flStopDistance = flStop;
    // Starting from the present makes the first step cover just the time since launch.
    pAI->uiLastTime = ClockUnits();
    pAI->pMissile = pMissile;
    pAI->flVerticalSpeed = std::sin(-flElevation) * flUsed * MISSILE_STEP_SCALE;
    pMissile->SetAI(pAI);
    pMissile->iLaunchWord = iLaunchWord;
    pMissile->fRemoveWhenDone = fRemoveWhenDone;
    pMissile->flRange = flRange;
    return pMissile;
}

Missile* LaunchMissileAt(INT32 iType, const Vector3& from, const Vector3& to, float flSpeed,
                         INT32 iLaunchWord, bool fRemoveWhenDone, float flRange)
{
    // The target point gives the direction alone. The missile does not stop there but flies on
    // until flRange or an obstacle.
    return LaunchMissile(iType, from, AngleToTarget(from, to), ElevationToTarget(from, to), flSpeed,
                         iLaunchWord, fRemoveWhenDone, flRange);
}

void MissileSetTable(Missile* pMissile, const UINT8* pAmount)
{
    // Copies the caller's whole amount record, which must be MISSILE_AMOUNT_SIZE bytes long; the
    // table's value then replaces its first four bytes. For a type not in the table the caller's
    // bytes stay.
    std::memcpy(pMissile->abAmount, pAmount, MISSILE_AMOUNT_SIZE);
    if (const MissileTableRecord* pRow = MissileTableEntry(pMissile->iType))
        PutLE32(pMissile->abAmount, static_cast<UINT32>(pRow->iAmountWord));
}

Missile* NextWorldMissile(bool fRestart)
{
    // The position is kept between calls and shared by all callers, so two walks cannot overlap.
    // Start with fRestart true and go on with false until null comes back.
    static size_t s_uiNext = 0;
    World* pWorld = GetWorld();
    if (fRestart)
        s_uiNext = 0;
    if (pWorld == nullptr || s_uiNext >= pWorld->plsMissiles.size())
        return nullptr;
    return static_cast<Missile*>(pWorld->plsMissiles[s_uiNext++]);
}

Vector3 PartyMissileLaunchPoint(INT32 iSlot)
{
    // Even slots lie on the positive side and odd ones on the negative, two to a row, each row
    // 32.5 lower. Slot 3 gives -75 and 81.25 - 32.5 = 48.75.
    Vector3 offset(iSlot % 2 == 0 ? LAUNCH_SIDE : -LAUNCH_SIDE,
                   LAUNCH_TOP - LAUNCH_ROW_DROP * static_cast<float>(iSlot / 2), 0.0f);
    Matrix3 m;
    m.SetIdentity();
    // Turned by half a turn from the camera's heading, and the pitch below is negated to go with
    // it.
    const float flHeading = GetCameraHeading() - HALF_TURN;
    if (flHeading != 0.0f)
        m.RotateY(flHeading);
    if (GetCameraPitch() != 0.0f)
        m.RotateX(-GetCameraPitch());
    Vector3 turned;
    m.Transform(turned, offset);
    Vector3 point;
    // The offset is turned before the party's position is added; the other way round it would
    // swing about the world's origin.
    Vector3Add(point, turned, PartyPosition());
    return point;
}

void DestroyMissile(Missile* pMissile)
{
    delete pMissile;
}

void UpdateWorldMissiles(World* pWorld)
{
    if (pWorld == nullptr)
        return;
    const Vector3 camera = PartyPosition();
    // The size is read again on each pass because the list can change while missiles are updated.
    for (size_t i = 0; i < pWorld->plsMissiles.size();)
    {
        auto* pMissile = static_cast<Missile*>(pWorld->plsMissiles[i]);
        if (pMissile->fDone && pMissile->fRemoveWhenDone)
        {
            // Taken off the list before it is deleted. The index stays put, because the next
            // missile has moved into this place.
            pWorld->plsMissiles.erase(pWorld->plsMissiles.begin() + static_cast<std::ptrdiff_t>(i));
            DestroyMissile(pMissile);
            continue;
        }
        // The detail level is chosen first because frame counts depend on it; the missile enters
        // the world after the update, at its new position.
        pMissile->ChooseLOD(camera);
        pMissile->UpdateFrame();
        pMissile->AddToWorld(pWorld);
        ++i;
    }
}

void DestroyWorldMissiles(World* pWorld)
{
    if (pWorld == nullptr)
        return;
    while (!pWorld->plsMissiles.empty())
    {
        auto* pMissile = static_cast<Missile*>(pWorld->plsMissiles.back());
        // Removed before it is destroyed, so the loop shrinks the list even when an entry is null.
        // Missiles still in flight go as well, without EndFlight.
        pWorld->plsMissiles.pop_back();
        if (pMissile == nullptr)
            srAssertFail("pMissile", __FILE__, __LINE__, nullptr);
        else
            DestroyMissile(pMissile);
    }
}
