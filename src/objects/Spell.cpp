/*
 * Turns definition files into animated spell effects and keeps them placed and running until their
 * cycle ends. The CreateSpell functions go through CreateEffect, which reads or copies an effect,
 * picks the cycle for the power, marks it pending and puts the effect on the world's
 * plsSpellEffects list. UpdateWorldSpells then advances and places each listed effect, and deletes
 * it on the pass after it finishes. The list and the aiming cone pointer both refer to live
 * effects, so the Spell destructor removes itself from both. Icons over monsters are separate:
 * they are nodes held in the monster's rep.
 */
#include "objects/Spell.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <strings.h>

#include "game/MonsterManager.h"
#include "game/ReadFileLine.h"
#include "objects/AnimObj.h"
#include "objects/Missile.h"
#include "objects/Monster.h"
#include "objects/MonsterServices.h"
#include "objects/ShakeEvent.h"
#include "objects/SoundEvent.h"
#include "platform/DebugOutput.h"
#include "platform/FileManager.h"
#include "render/3dapi.h"
#include "render/dvLight.h"
#include "render/dvModelInstance.h"
#include "services/LevelServices.h"
#include "services/ServiceRegistry.h"
#include "sr/srAssert.h"
#include "world/Navigator.h"

namespace
{
// Room for 100 characters and the terminator. The %100s widths in Words depend on this value, so
// change them together.
constexpr INT32 LINE_CAPACITY = 101;
constexpr size_t MIN_LINE = 3;
constexpr float DEFAULT_FRAME_RATE = 15.0f;
constexpr float SHAKE_DEFAULT = 1.0f;
constexpr float SHAKE_DEFAULT_REACH = 10.0f;
// The reach in a definition line is multiplied by this: the default of 10 becomes 5000.
constexpr float SHAKE_REACH_SCALE = 500.0f;
constexpr UINT8 SHAKE_ATTENUATE = 1;
// These two match SOUND_EVENT_FRAME and SOUND_EVENT_CYCLE, because AddSound passes them on as the
// event's kind.
constexpr INT32 SOUND_KIND_FRAME = 1;
constexpr INT32 SOUND_KIND_CYCLE = 2;
constexpr const char* SOUND_DIRECTORY = "Data\\Spells\\Sounds";
// In single precision this and BILLBOARD_TURN round to the same value, although the last digits
// differ.
constexpr float HALF_TURN = 3.1415925f;
constexpr float BILLBOARD_TURN = 3.1415926f;
constexpr INT32 NAV_LOCOMOTION_FIXED = 4;
constexpr UINT8 FOLLOW_GROUND = 1;
// A Target or Cone effect is drawn at 0.001 of the monster's larger box side.
constexpr float MONSTER_BOX_TO_SCALE = 0.001f;

// Indexed by the SPELL_KIND_ values, so the order must follow them. The words are also the cycle
// keywords in definition files.
const char* const KIND_STEMS[SPELL_KINDS] = {"FLASH", "EXPLOSION", "TARGET", "CONE"};

// Indexed by icon number, and each word is part of a texture file name. Icons 0, 8 and 9 share one
// picture.
const char* const ICON_NAMES[SPELL_NUM_ICONS] = {
    "Hexed",           "Diseased",     "Irritated",      "Nauseated",      "Slowed",
    "Afraid",          "Poisoned",     "Silenced",       "Hexed",          "Hexed",
    "Insane",          "Blind",        "Turncoat",       "Webbed",         "Asleep",
    "Paralyzed",       "Unconscious",  "Wyrmlin_Breath", "Guardian_Angel", "Razor_Cloak",
    "Eye4Eye",         "Haste",        "Super_Man",      "Body_Stone",     "Armor_Plate",
    "Enchanted_Blade", "Magic_Screen", "Missile_Shield", "Armor_Melt",     "Acid_Cloud",
    "Toxic_Cloud",     "Fire_Storm",   "Death_Cloud",    "Draining_Cloud", "Bless",
    "Element_Shield",  "Soul_Shield",  "Ring_Of_Fire",   "Charmed",        "Summoned"};

// The cone is also on the world's effect list, so it can be deleted from there; the destructor
// then clears this pointer.
Spell* s_pTargetingCone = nullptr;

// Closes the file when the scope ends, whichever way it is left.
struct FileCloser
{
    FileHandle hFile;
    ~FileCloser() { FileClose(hFile); }
};

// Holds game time still for its lifetime, so that every return from a slow read resumes it.
struct GameTimePause
{
    GameTimePause() { GetLevelServices().PauseGameTime(); }
    ~GameTimePause() { GetLevelServices().ResumeGameTime(); }
};

// Names are joined to a directory to form a path, so separators, colons and ".." are refused, as
// are null and empty names.
bool IsPlainName(const char* zName)
{
    return zName != nullptr && zName[0] != '\0' && std::strpbrk(zName, "\\/:") == nullptr &&
           std::strstr(zName, "..") == nullptr;
}

// The cycle number is kind * 7 + variant. Cycle 9 gives 9 / 7 = 1 and 9 % 7 = 2, hence
// "EXPLOSION3". The caller must pass 0 to 27, as nothing is checked here.
std::string CycleName(INT32 iCycle)
{
    return std::string(KIND_STEMS[iCycle / SPELL_VARIANTS]) +
           static_cast<char>('1' + iCycle % SPELL_VARIANTS);
}

// The first cycle, in table order, whose name begins the word.
INT32 CycleOfWord(const char* zWord)
{
    for (INT32 i = 0; i < SPELL_NUM_CYCLES; ++i)
    {
        const std::string name = CycleName(i);
        // Only the length of the cycle name is compared, without regard to case, so "flash1" and
        // "FLASH1_x" both give cycle 0.
        if (strncasecmp(zWord, name.c_str(), name.size()) == 0)
            return i;
    }
    return -1;
}

// Splits a line at white space into at most six words; anything after the sixth is ignored. Words
// that are absent stay empty strings, and n tells how many were read.
struct Words
{
    char az[6][LINE_CAPACITY] = {};
    int n = 0;
    explicit Words(const char* zLine)
    {
        n = std::sscanf(zLine, "%100s %100s %100s %100s %100s %100s", az[0], az[1], az[2], az[3],
                        az[4], az[5]);
        // sscanf returns EOF, a negative number, for a line with no words; that counts as zero.
        n = std::max(n, 0);
    }
    // Falls back to the default when the word is absent, does not start with a number, or reads as
    // an infinity or NaN, which %f accepts.
    float Number(int i, float flDefault) const
    {
        float flValue = flDefault;
        if (n > i && std::sscanf(az[i], "%f", &flValue) == 1 && std::isfinite(flValue))
            return flValue;
        return flDefault;
    }
};

// Line layout: keyword, cycle, frame, wave name, optional LOOP. "SOUND_FRAME CONE2 5 zap LOOP"
// gives cycle 3 * 7 + 1 = 22, frame 5 and a looping Data\Spells\Sounds\zap.WAV. With fewer than
// four words the line is ignored.
void AddSound(Spell* pSpell, const Words& w, INT32 iKind)
{
    const INT32 iCycle = w.n >= 4 ? CycleOfWord(w.az[1]) : -1;
    // A sound for a cycle the effect does not have (yet) is dropped.
    if (iCycle < 0 || !pSpell->IsCycleSupported(iCycle))
        return;
    char zWave[LINE_CAPACITY * 2];
    std::snprintf(zWave, sizeof(zWave), "%s\\%s.WAV", SOUND_DIRECTORY, w.az[3]);
    const UINT8 fLoop = w.n > 4 && strcasecmp(w.az[4], "LOOP") == 0;
    if (SoundEvent* pEvent =
            CreateSoundEvent(iKind, iCycle, static_cast<INT32>(w.Number(2, 0)), 0, zWave, fLoop))
        GrObjectAddSoundEvent(pSpell, pEvent);
}

// Line layout: keyword, cycle, frame, then three optional numbers. Unlike a sound, a shake is kept
// even if its cycle has not been read.
void AddShake(Spell* pSpell, const Words& w)
{
    const INT32 iCycle = w.n >= 3 ? CycleOfWord(w.az[1]) : -1;
    if (iCycle < 0)
        return;
    auto* pEvent = new ShakeEvent();
    // The fifth word is passed before the fourth. "SHAKE_FRAME EXPLOSION1 3 2 0.5 4" passes 0.5,
    // then 2, then 4 * 500 = 2000, for cycle 7 at frame 3.
    ShakeEventInit(pEvent, w.Number(4, SHAKE_DEFAULT), SHAKE_ATTENUATE, w.Number(3, SHAKE_DEFAULT),
                   w.Number(5, SHAKE_DEFAULT_REACH) * SHAKE_REACH_SCALE, nullptr);
    pEvent->iCycle = iCycle;
    pEvent->iFrame = static_cast<INT32>(w.Number(2, 0));
    pSpell->AddShake(pEvent);
}

// Adds one cycle file to the effect. The first call of a definition passes a null effect; later
// calls pass the one already being built.
bool ReadCycle(void* pWorld, const char* zFile, INT32 iCycle, Spell** ppSpell)
{
    const std::string strPath = std::string(SPELL_DIRECTORY) + "\\" + zFile + ".mon";
    if (!IsPlainName(zFile) || !FileExists(strPath.c_str()))
    {
        DEBUG_MSG(FormatString("ReadSpellEffect: ERROR - no cycle file %s", strPath.c_str()));
        return false;
    }
    // Read works on a base class pointer, so a local stands in. It is handed back only on success,
    // which leaves *ppSpell unchanged after a failure.
    GrCycle* pCycle = *ppSpell;
    if (!GrCycle::Read(pWorld, zFile, &pCycle, iCycle, true, SPELL_DIRECTORY, CYCLE_KIND_SPELL,
                       nullptr))
        return false;
    *ppSpell = static_cast<Spell*>(pCycle);
    return true;
}

// The definition's lines up to its end or the first cycle that fails.
bool ReadDefinition(void* pWorld, FileHandle hFile, INT32 iKind, Spell** ppSpell)
{
    // The result is that of the last cycle line tried, and false if there was none. After a
    // failure *ppSpell still holds what earlier lines built.
    bool fLastRead = false;
    char zLine[LINE_CAPACITY];
    UINT8 fMore = 1;
    while (fMore && ReadFileLine(hFile, zLine, LINE_CAPACITY, &fMore))
    {
        if (std::strlen(zLine) < MIN_LINE)
            continue;
        const Words w(zLine);
        if (w.n == 0)
            continue;
        if (strcasecmp(w.az[0], "SOUND_FRAME") == 0 || strcasecmp(w.az[0], "SOUND_CYCLE") == 0)
        {
            // Sounds and shakes need an effect to attach to, so lines before the first cycle that
            // was read have no effect.
            if (*ppSpell != nullptr)
                AddSound(*ppSpell, w,
                         strcasecmp(w.az[0], "SOUND_FRAME") == 0 ? SOUND_KIND_FRAME
                                                                 : SOUND_KIND_CYCLE);
            continue;
        }
        if (strcasecmp(w.az[0], "SHAKE_FRAME") == 0)
        {
            if (*ppSpell != nullptr)
                AddShake(*ppSpell, w);
            continue;
        }
        const INT32 iCycle = CycleOfWord(w.az[0]);
        // A definition may hold cycles of several kinds; only those of the requested kind are
        // read. Cycle 15 is 15 / 7 = 2, a Target cycle, and is passed over when a Cone is wanted.
        if (iCycle < 0 || iCycle / SPELL_VARIANTS != iKind || w.n < 2)
            continue;
        fLastRead = ReadCycle(pWorld, w.az[1], iCycle, ppSpell);
        if (!fLastRead)
            break;
    }
    return fLastRead;
}

Vector3 CameraPosition()
{
    float camera[3] = {0, 0, 0};
    GetWorldCameraPosition(GetWorld(), camera);
    return Vector3(camera[0], camera[1], camera[2]);
}

// Faces opposite to the camera's heading, with the pitch negated. The heading is applied before
// the pitch, and swapping the two would give a different orientation.
Matrix3 CameraFacing()
{
    Matrix3 m;
    m.SetIdentity();
    const float flHeading = GetCameraHeading() - HALF_TURN;
    if (flHeading != 0.0f)
        m.RotateY(flHeading);
    if (GetCameraPitch() != 0.0f)
        m.RotateX(-GetCameraPitch());
    return m;
}

// The effect of the kind and power, else the generic one of the kind; null
// when neither can be read.
Spell* CreateEffect(INT32 iKind, const char* pacName, INT32 iPower, INT32 iValue1, INT32 iValue2)
{
    if (pacName == nullptr || pacName[0] == '\0')
    {
        srAssertFail("pacName && *pacName", __FILE__, __LINE__, nullptr);
        return nullptr;
    }
    // Powers 1 to 7 become variants 0 to 6. A power of 0 or less counts as 1, and one above 7 as
    // 7.
    const INT32 iVariant = std::clamp(iPower, 1, SPELL_VARIANTS) - 1;
    Spell* pSpell = nullptr;
    INT32 iCycle = -1;
    if (ReadSpellEffect(GetWorld(), pacName, iKind, &pSpell))
        iCycle = pSpell->FindCycleVariant(iKind, iVariant);
    if (iCycle < 0)
    {
        // ReadSpellEffect can return false and still hand back an effect, so this one is released
        // before the next read overwrites the pointer.
        delete pSpell;
        pSpell = nullptr;
        if (ReadSpellEffect(GetWorld(), SPELL_GENERIC_EFFECT, iKind, &pSpell))
            iCycle = pSpell->FindCycleVariant(iKind, iVariant);
    }
    if (iCycle < 0)
    {
        DEBUG_MSG(
            FormatString("CreateSpellEffect: ERROR - neither %s nor %s has a cycle of kind %d",
                         pacName, SPELL_GENERIC_EFFECT, iKind));
        delete pSpell;
        return nullptr;
    }
    pSpell->iKind = iKind;
    // The cycle is only marked pending here. Until it is taken up, UpdateFrame does not regard the
    // effect as finished.
    pSpell->Rep().bPendingCycle = static_cast<INT8>(iCycle);
    pSpell->aiCallerValues[0] = iValue1;
    pSpell->aiCallerValues[1] = iValue2;
    pSpell->SetLocomotion(NAV_LOCOMOTION_FIXED);
    pSpell->m_fCollidable = 0;
    pSpell->SetGroundAlignment(FOLLOW_GROUND, FOLLOW_GROUND);
    // From here the world's list deletes the effect when it finishes, so a caller must not count
    // on the returned pointer after that. Without a world the effect is on no list.
    if (World* pWorld = GetWorld())
        pWorld->plsSpellEffects.push_back(pSpell);
    return pSpell;
}

void Place(Spell* pSpell, const Vector3& position, const Matrix3& orientation)
{
    pSpell->SetPosition(position);
    pSpell->Rep().mOrientation = orientation;
}
} // namespace

// ---- the rep ---------------------------------------------------------------------

SpellRep::SpellRep(const SpellRep& other) : AnimRep(other), fBillboard(other.fBillboard)
{
    // Animations and lights are duplicated, not shared by pointer, because the destructor of each
    // rep frees what its tables hold.
    for (INT32 i = 0; i < SPELL_NUM_CYCLES; ++i)
    {
        apAnim[i] = other.apAnim[i] != nullptr ? AnimObjDuplicate(other.apAnim[i]) : nullptr;
        aflFrameRate[i] = other.aflFrameRate[i];
        aplsLights[i] = CopyLightList(other.aplsLights[i]);
    }
    bCycle = other.bCycle;
}

SpellRep::~SpellRep()
{
    for (std::vector<dvLight*>* pList : aplsLights)
        FreeLightList(pList);
    for (AnimObj* pao : apAnim)
        if (pao != nullptr)
            AnimObjFree(pao);
}

// Returns null for a cycle outside the table, one that was not read, or a frame past the end. The
// frame count is taken at the requested detail level, not at the current one.
srNode* SpellRep::GetMeshNode(INT32 iCycle, INT32 iFrame, INT32 iLOD)
{
    if (iCycle < 0 || iCycle >= SPELL_NUM_CYCLES || apAnim[iCycle] == nullptr ||
        iFrame >= AnimObjFrameCount(apAnim[iCycle], static_cast<UINT8>(iLOD)))
        return nullptr;
    return AnimObjGetFrameMesh(apAnim[iCycle], static_cast<UINT8>(iLOD),
                               static_cast<UINT8>(iFrame));
}

// Counts at the current detail level; an absent cycle has 0 frames.
INT32 SpellRep::GetCycleFrameCount(INT32 iCycle)
{
    if (iCycle < 0 || iCycle >= SPELL_NUM_CYCLES || apAnim[iCycle] == nullptr)
        return 0;
    return AnimObjFrameCount(apAnim[iCycle], static_cast<UINT8>(bLOD));
}

AniMesh* SpellRep::GetAniMesh(INT32 iCycle)
{
    if (iCycle < 0 || iCycle >= SPELL_NUM_CYCLES || apAnim[iCycle] == nullptr)
        return nullptr;
    return AnimObjGetMorph(apAnim[iCycle], static_cast<UINT8>(bLOD), 0);
}

// ---- the effect ---------------------------------------------------------------------

Spell::Spell() = default;

// A copy gets its own id. The finished flag, monster id and caller values are not taken over, so
// it starts unfinished and tied to no monster.
Spell::Spell(const Spell& source) : GrCycle(source), m_rep(source.m_rep)
{
    iId = NextObjectId();
    iKind = source.iKind;
    fRemoveWhenFinished = source.fRemoveWhenFinished;
    fFixedPlacement = source.fFixedPlacement;
    flScale = source.flScale;
}

Spell::~Spell()
{
    // Its meshes go with its rep: out of the scene before they are freed.
    TakeOutOfScene();
    // An effect may be deleted directly, as the aiming cone is, and must not stay on the list. The
    // world functions take it off first, in which case nothing is found here.
    if (World* pWorld = GetWorld())
        std::erase(pWorld->plsSpellEffects, static_cast<void*>(this));
    if (s_pTargetingCone == this)
        s_pTargetingCone = nullptr;
}

Spell* Spell::Copy() const
{
    return new Spell(*this);
}

INT32 Spell::GetFrameCount()
{
    return m_rep.GetCycleFrameCount(m_rep.bCycle);
}

bool Spell::IsCycleSupported(INT32 iCycle)
{
    return iCycle >= 0 && iCycle < SPELL_NUM_CYCLES && m_rep.apAnim[iCycle] != nullptr;
}

INT32 Spell::GetCycleCount()
{
    return static_cast<INT32>(std::count_if(std::begin(m_rep.apAnim), std::end(m_rep.apAnim),
                                            [](const AnimObj* p) { return p != nullptr; }));
}

// The frame rate of the current cycle, or 15 when no cycle is current or its stored rate is not
// positive.
float Spell::GetCycleValue()
{
    const INT32 c = m_rep.bCycle;
    return c >= 0 && c < SPELL_NUM_CYCLES && m_rep.aflFrameRate[c] > 0.0f ? m_rep.aflFrameRate[c]
                                                                          : DEFAULT_FRAME_RATE;
}

void Spell::SetCycle(INT32 iCycle)
{
    if (iCycle < 0 || iCycle >= SPELL_NUM_CYCLES)
        return srAssertFail("bCycle >= SPELL_CYCLE_FIRST && bCycle <= SPELL_CYCLE_LAST", __FILE__,
                            __LINE__, nullptr);
    StartOwnedCycle(m_rep, iCycle, m_rep.apAnim[iCycle], m_rep.aplsLights[iCycle]);
}

AnimObj* Spell::GetAnimObj()
{
    const INT32 c = m_rep.bCycle;
    return c >= 0 && c < SPELL_NUM_CYCLES ? m_rep.apAnim[c] : nullptr;
}

AniMesh* Spell::GetLODMesh()
{
    return m_rep.GetAniMesh(m_rep.bCycle);
}

// Fills this cycle's slots in the rep. On failure fReady is not set here, and PlaceAndAdd does not
// show an effect that is not ready.
bool Spell::ReadCycleData(MeshReadInfo* pInfo, INT32 iCycle, bool fLoadNow)
{
    if (iCycle < 0 || iCycle >= SPELL_NUM_CYCLES)
    {
        srAssertFail("bCycle<SPELL_NUM_CYCLES", __FILE__, __LINE__, nullptr);
        return false;
    }
    if (!ReadOwnedCycle(pInfo, fLoadNow, m_rep.apAnim[iCycle], m_rep.aplsLights[iCycle],
                        m_rep.aflFrameRate[iCycle], DEFAULT_FRAME_RATE))
        return false;
    // Animation data exists: the object may be placed in the world.
    m_rep.fReady = 1;
    return true;
}

// Searches downwards, so a weaker variant stands in for an absent one. For kind 3 and n = 4 with
// only CONE2 read, cycles 25, 24 and 23 fail and 22 is returned. An n above 6 is cut to 6; a
// negative n gives -1.
INT32 Spell::FindCycleVariant(INT32 iKind, INT32 n)
{
    if (iKind < 0 || iKind >= SPELL_KINDS)
        return -1;
    for (INT32 v = std::min(n, SPELL_VARIANTS - 1); v >= 0; --v)
        if (IsCycleSupported(iKind * SPELL_VARIANTS + v))
            return iKind * SPELL_VARIANTS + v;
    return -1;
}

void Spell::UpdateFrame()
{
    // All three conditions are needed: a new effect is not animating either, but it has a pending
    // cycle or no current one, and must not count as finished.
    if (m_rep.bPendingCycle == NO_CYCLE && m_rep.bCycle >= 0 && !m_rep.fAnimating)
    {
        fFinished = 1;
        return;
    }
    Update(1.0f);
}

// Runs on every update, so effects tied to the camera or a monster move along with it. An
// explosion, or a cone with fFixedPlacement, keeps the position it was given. A Target effect with
// a monster id follows regardless of that flag.
void Spell::PlaceAndAdd(World* pWorld)
{
    const bool fFollows = iMonsterId > 0 && !fFixedPlacement;
    if (iKind == SPELL_KIND_FLASH)
        Place(this, CameraPosition(), CameraFacing());
    else if (iKind == SPELL_KIND_TARGET && iMonsterId > 0)
        FollowMonster(Monster3DFromID(iMonsterId));
    else if (iKind == SPELL_KIND_CONE && fFollows)
        FollowCaster(Monster3DFromID(iMonsterId));
    else if (iKind == SPELL_KIND_CONE && !fFixedPlacement)
        Place(this, CameraPosition(), CameraFacing());
    // Must come after the placement, since the angle to the camera is measured from the new
    // position. It replaces any orientation set above.
    if (m_rep.fBillboard)
    {
        Vector3 position;
        GetPosition(position);
        Matrix3 m;
        m.SetIdentity();
        m.RotateY(AngleToTarget(position, CameraPosition()) + BILLBOARD_TURN);
        m_rep.mOrientation = m;
    }
    // With a null world the effect is placed but not shown, which CreateSpellTargetEffect relies
    // on.
    if (pWorld == nullptr || !m_rep.fReady || m_rep.bCycle < 0)
        return;
    // The effect is not picked under the mouse in place of what it covers.
    if (srNode* pTop = GetMeshNodeAt(m_rep.bCycle, m_rep.bFrame, m_rep.bLOD))
        if (pTop->isKindOf(dvModelInstance::CLASS_ID))
            static_cast<dvModelInstance*>(pTop)->SetInstanceFlags(DV_INSTANCE_NOT_PICKABLE);
    GrCycle::AddToWorld(pWorld);
}

// Uses the larger of height and width and ignores depth: a box 200 high and 120 wide gives 0.2.
// Without bounds the scale stays as it was.
void Spell::TakeMonsterScale(Monster* pMonster)
{
    Vector3 lo, hi;
    if (pMonster != nullptr && pMonster->GetBounds(&lo, &hi))
        flScale = std::max(hi.y - lo.y, hi.x - lo.x) * MONSTER_BOX_TO_SCALE;
}

void Spell::FollowMonster(Monster* pMonster)
{
    // A monster that has left keeps the effect at its last place and scale.
    Vector3 lo, hi;
    if (pMonster == nullptr || !pMonster->GetBounds(&lo, &hi))
        return;
    // The scale is set again on each call because the current mesh can change with the frame. The
    // walk goes down through first children only; siblings are not touched.
    if (srNode* pMesh = m_rep.fReady && m_rep.bCycle >= 0 ? GetCurrentMesh() : nullptr)
        for (srNode* pNode = pMesh; pNode != nullptr; pNode = pNode->getFirstChild())
            pNode->setScale(flScale, flScale, flScale);
    Vector3 position;
    pMonster->GetPosition(position);
    position.y += (hi.y - lo.y) * 0.5f;
    SetPosition(position);
}

void Spell::FollowCaster(Monster* pMonster)
{
    // The cone moves with the caster only during its spell cycle; afterwards it stays at its last
    // place and orientation.
    if (pMonster == nullptr || pMonster->Rep()->bCycle != CYCLE_SPELL)
        return;
    Vector3 vertex;
    if (!MonsterStartSpellCycle(pMonster, &vertex))
        return;
    SetPosition(vertex);
    Matrix3 m;
    m.SetIdentity();
    const float flHeading = pMonster->GetHeading();
    if (flHeading != 0.0f)
        m.RotateY(flHeading);
    // The cone is turned to the caster's heading first and then tilted by the elevation from the
    // spell point to the camera.
    const float flElevation = ElevationToTarget(vertex, CameraPosition());
    if (flElevation != 0.0f)
        m.RotateX(flElevation);
    m_rep.mOrientation = m;
}

// ---- reading and making effects ---------------------------------------------------------

const char* SpellCycleName(INT32 iCycle)
{
    // Static storage keeps the returned pointers valid after the call; each name is built on first
    // request.
    static std::string s_names[SPELL_NUM_CYCLES];
    if (iCycle < 0 || iCycle >= SPELL_NUM_CYCLES)
        return nullptr;
    if (s_names[iCycle].empty())
        s_names[iCycle] = CycleName(iCycle);
    return s_names[iCycle].c_str();
}

// Copies an effect already registered under the name, or else reads its definition file. The
// result may be false while *ppSpell is set, when a later cycle failed after a usable one, so
// callers must check both.
bool ReadSpellEffect(void* pWorld, const char* pacName, INT32 iKind, Spell** ppSpell)
{
    *ppSpell = nullptr;
    if (!IsPlainName(pacName) || iKind < 0 || iKind >= SPELL_KINDS)
    {
        DEBUG_MSG(FormatString("ReadSpellEffect: ERROR - bad effect %s of kind %d",
                               pacName != nullptr ? pacName : "(none)", iKind));
        return false;
    }
    // The kind must match too: one name can serve several kinds, and an effect read for one kind
    // holds only that kind's cycles.
    if (auto* pFound = dynamic_cast<Spell*>(FindCycleList(pacName));
        pFound != nullptr && pFound->iKind == iKind)
    {
        Spell* pCopy = pFound->Copy();
        pCopy->iMonsterId = 0;
        RegisterCycleByName(pacName, pCopy);
        *ppSpell = pCopy;
        return true;
    }
    GameTimePause pause;
    const std::string strPath = std::string(SPELL_DIRECTORY) + "\\" + pacName + ".mls";
    const FileHandle hFile =
        FileOpen(strPath.c_str(), FILE_ACCESS_READ | FILE_OPEN_EXISTING, false);
    // A definition that cannot be opened is not asserted on; CreateEffect then tries the generic
    // effect.
    if (hFile == 0)
        return false;
    Spell* pSpell = nullptr;
    bool fRead = false;
    {
        FileCloser closer{hFile};
        fRead = ReadDefinition(pWorld, hFile, iKind, &pSpell);
    }
    // Searching from the highest variant down means that a single cycle of the kind is enough.
    if (pSpell == nullptr || pSpell->FindCycleVariant(iKind, SPELL_VARIANTS - 1) < 0)
    {
        srAssertFail("Spell missing cycle", __FILE__, __LINE__,
                     FormatString("Spell %s missing cycle of type %d", pacName, iKind));
        delete pSpell;
        return false;
    }
    pSpell->iKind = iKind;
    pSpell->Rep().fBillboard = 0;
    // Effects play once by default; ShowTargetingCone replaces this for the aiming cone.
    pSpell->Rep().bPendingBehaviour = BEHAVIOUR_ONCE;
    RegisterCycleByName(pacName, pSpell);
    *ppSpell = pSpell;
    return fRead;
}

Spell* CreateSpellFlashEffect(const char* pacName, INT32 iPower, INT32 iValue1, INT32 iValue2)
{
    Spell* pSpell = CreateEffect(SPELL_KIND_FLASH, pacName, iPower, iValue1, iValue2);
    if (pSpell != nullptr)
        Place(pSpell, CameraPosition(), CameraFacing());
    return pSpell;
}

// The position is set once and kept; the billboard flag makes PlaceAndAdd turn the effect towards
// the camera on each update.
Spell* CreateSpellExplosionEffect(const Vector3& position, const char* pacName, INT32 iPower,
                                  INT32 iValue1, INT32 iValue2)
{
    Spell* pSpell = CreateEffect(SPELL_KIND_EXPLOSION, pacName, iPower, iValue1, iValue2);
    if (pSpell != nullptr)
    {
        pSpell->SetPosition(position);
        pSpell->Rep().fBillboard = 1;
    }
    return pSpell;
}

Spell* CreateSpellTargetEffect(const char* pacName, INT32 iPower, INT32 iMonsterId, INT32 iValue1,
                               INT32 iValue2)
{
    Spell* pSpell = CreateEffect(SPELL_KIND_TARGET, pacName, iPower, iValue1, iValue2);
    if (pSpell != nullptr)
    {
        pSpell->iMonsterId = iMonsterId;
        pSpell->Rep().fBillboard = 1;
        Monster* pMonster = Monster3DFromID(iMonsterId);
        // The scale must be taken before PlaceAndAdd, because FollowMonster applies it to the
        // mesh.
        pSpell->TakeMonsterScale(pMonster);
        pSpell->PlaceAndAdd(nullptr);
    }
    return pSpell;
}

Spell* CreateSpellConeEffect(const char* pacName, INT32 iPower, INT32 iMonsterId, INT32 iValue1,
                             INT32 iValue2)
{
    Spell* pSpell = CreateEffect(SPELL_KIND_CONE, pacName, iPower, iValue1, iValue2);
    if (pSpell == nullptr)
        return nullptr;
    // Zero or a negative id means no monster, and the cone then follows the camera. A positive id
    // whose monster is not found leaves the cone where it is.
    pSpell->iMonsterId = iMonsterId > 0 ? iMonsterId : 0;
    Monster* pMonster = pSpell->iMonsterId > 0 ? Monster3DFromID(pSpell->iMonsterId) : nullptr;
    if (pMonster != nullptr)
    {
        pSpell->TakeMonsterScale(pMonster);
        // Without its spell point the monster's hit point serves.
        Vector3 point;
        if (MonsterStartSpellCycle(pMonster, &point) || pMonster->GetVertexPosition(&point))
            pSpell->SetPosition(point);
    }
    else if (pSpell->iMonsterId == 0)
        Place(pSpell, CameraPosition(), CameraFacing());
    return pSpell;
}

Spell* CreateSpellConeEffectAt(const char* pacName, INT32 iPower, const Vector3& position,
                               const Matrix3& orientation, INT32 iValue1, INT32 iValue2)
{
    Spell* pSpell = CreateEffect(SPELL_KIND_CONE, pacName, iPower, iValue1, iValue2);
    if (pSpell != nullptr)
    {
        Place(pSpell, position, orientation);
        // Without this flag PlaceAndAdd would move the cone to the camera, since it has no
        // monster.
        pSpell->fFixedPlacement = 1;
    }
    return pSpell;
}

// ---- icons over monsters and the aiming cone -------------------------------------------------

const char* SpellIconName(INT32 iIcon)
{
    return iIcon >= 0 && iIcon < SPELL_NUM_ICONS ? ICON_NAMES[iIcon] : nullptr;
}

// Showing adds an icon even if the same one is already there; hiding removes every icon with that
// number. Both end by laying out the overhead signs again.
void ShowSpellIconOverMonster(Monster* pMonster, INT32 iIcon, bool fShow)
{
    // The upper limit matters only when showing, where the number indexes ICON_NAMES; hiding
    // merely compares it.
    if (iIcon == SPELL_ICON_NONE || (fShow && iIcon >= SPELL_NUM_ICONS))
        return srAssertFail("iIcon != SPELL_ICON_NONE && iIcon < SPELL_NUM_ICONS", __FILE__,
                            __LINE__, nullptr);
    if (pMonster == nullptr)
        return srAssertFail("pMonster", __FILE__, __LINE__, nullptr);
    MonsterRep* pMonRep = pMonster->Rep();
    if (pMonRep == nullptr)
        return srAssertFail("pMonRep", __FILE__, __LINE__, nullptr);
    std::vector<MonsterSpellIcon>& icons = pMonRep->plsSpellIcons;
    if (fShow)
    {
        // Icon 4 loads Data\Icons\MonsterSpells\Slowed_A.TGA.
        srNode* pNode = CreateBillboardNode(
            (std::string("Data\\Icons\\MonsterSpells\\") + ICON_NAMES[iIcon] + "_A.TGA").c_str());
        if (pNode == nullptr)
            return srAssertFail("pSpellMI->psrBMO", __FILE__, __LINE__, nullptr);
        if (World* pWorld = GetWorld(); pWorld != nullptr && pWorld->pDynamicScene != nullptr)
            pNode->setParent(pWorld->pDynamicScene);
        icons.push_back({iIcon, pNode});
    }
    else
        std::erase_if(icons,
                      [iIcon](const MonsterSpellIcon& icon)
                      {
                          if (icon.iIcon != iIcon)
                              return false;
                          // The list holds plain pointers, so the node is destroyed here, just
                          // before its entry is dropped.
                          DestroyMonsterNode(icon.pNode);
                          return true;
                      });
    pMonster->LayoutOverheadSigns();
}

void ClearMonsterSpellIcons(Monster* pMonster)
{
    if (pMonster == nullptr || pMonster->Rep() == nullptr)
        return;
    for (const MonsterSpellIcon& icon : pMonster->Rep()->plsSpellIcons)
        DestroyMonsterNode(icon.pNode);
    pMonster->Rep()->plsSpellIcons.clear();
}

// Showing twice keeps the first cone. Hiding deletes it, and its destructor takes it off the
// world's list.
void ShowTargetingCone(bool fShow)
{
    if (!fShow)
    {
        delete s_pTargetingCone;
        s_pTargetingCone = nullptr;
        return;
    }
    if (s_pTargetingCone != nullptr)
        return;
    // Monster id 0 makes the cone follow the camera.
    s_pTargetingCone = CreateSpellConeEffect(SPELL_TARGETING_CONE, 1, 0, 0, 0);
    // Keeps the cone from finishing after one run, which would get it deleted by
    // UpdateWorldSpells.
    if (s_pTargetingCone != nullptr)
        s_pTargetingCone->Rep().bPendingBehaviour = NEVER_STOP;
}

Spell* TargetingCone()
{
    return s_pTargetingCone;
}

// ---- the world's effects -------------------------------------------------------------------

void UpdateWorldSpells(World* pWorld)
{
    if (pWorld == nullptr)
        return;
    const Vector3 camera = CameraPosition();
    // The index advances only when an effect is kept, because erasing moves the next one into the
    // same slot.
    for (size_t i = 0; i < pWorld->plsSpellEffects.size();)
    {
        auto* pSpell = static_cast<Spell*>(pWorld->plsSpellEffects[i]);
        if (pSpell->fFinished && pSpell->fRemoveWhenFinished)
        {
            pWorld->plsSpellEffects.erase(pWorld->plsSpellEffects.begin() +
                                          static_cast<std::ptrdiff_t>(i));
            delete pSpell;
            continue;
        }
        if (pSpell->Rep().bCycle >= 0)
            pSpell->ChooseLOD(camera);
        // The frame advances before placement, so that the mesh shown is that of the new frame. An
        // effect that finishes here is still placed once more and deleted on the next pass.
        pSpell->UpdateFrame();
        pSpell->PlaceAndAdd(pWorld);
        ++i;
    }
}

void DestroyWorldSpells(World* pWorld)
{
    if (pWorld == nullptr)
        return;
    // Tests for emptiness instead of iterating, since each Spell destructor also searches this
    // list and would disturb a running iterator.
    while (!pWorld->plsSpellEffects.empty())
    {
        auto* pSpell = static_cast<Spell*>(pWorld->plsSpellEffects.back());
        pWorld->plsSpellEffects.pop_back();
        delete pSpell;
    }
}
