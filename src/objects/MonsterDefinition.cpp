// Monster definition files: "data\Monsters\<name>.mls", read line by line
// into settings, sub-cycle lines naming cycle files, and lines that bind
// sounds and camera shakes to frames.

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <new>
#include <string>
#include <strings.h>
#include <vector>

#include "game/ReadFileLine.h"
#include "objects/AniMesh.h"
#include "objects/AnimObj.h"
#include "objects/Monster.h"
#include "objects/ShakeEvent.h"
#include "objects/SoundEvent.h"
#include "platform/Clock.h"
#include "platform/DebugOutput.h"
#include "platform/Fatal.h"
#include "platform/FileManager.h"
#include "platform/Format.h"
#include "render/3dapi.h"
#include "render/Quality.h"
#include "render/ReadMesh.h"
#include "render/dvLight.h"
#include "render/dvMeshModel.h"
#include "render/dvModelInstance.h"
#include "render/materials.h"
#include "services/LevelServices.h"
#include "services/ServiceRegistry.h"
#include "sr/srAssert.h"
#include "sr/srNode.h"
#include "world/Navigator.h"

// While this is off, a cycle line whose file name begins with "gib" in any letter case is passed
// over and still counts as read, so the monster loads without those variants.
bool gfLoadGibCycles = true;

namespace
{
constexpr INT32 MLS_LINE_CAPACITY = 251; // 250 characters and the terminator
// Lengths in a definition file are in units of 500 world units, so a walkradius of 0.8 becomes
// 400. Some keywords convert as they are read and others only in ApplySettings, so check which
// before using a setting.
constexpr float FILE_UNITS = 500.0f;
constexpr float FULL_TURN = 6.2831852f;
constexpr float MIN_MOVEMENT_RATE = 0.1f;
// A movement rate below 0.1 is replaced by this value, not raised to the minimum: 0.05 becomes
// 2.0, while 0.1 stays.
constexpr float FALLBACK_MOVEMENT_RATE = 2.0f;
// This one is already in world units and is compared after the conversion, so it equals 0.5 in the
// file.
constexpr float MIN_TARGET_HEIGHT = 250.0f;
// The inverse of FILE_UNITS: it brings a walk radius in world units back to file units, because
// the shadow size is multiplied by FILE_UNITS afterwards.
constexpr float SHADOW_FROM_WALK_RADIUS = 0.002f;
constexpr float COLOUR_SCALE = 255.0f;
constexpr INT32 VOLUME_FOOTSTEP = 35;
constexpr INT32 VOLUME_DEFAULT = 127;
constexpr INT32 DEFAULT_LEFT_HANDED_CHANCE = 45;
constexpr float DEFAULT_IDLE_OFFSET = 3.0f;
constexpr float MIN_IDLE_RATE = 1.0f;
constexpr UINT32 QUALITY_ALL_ATTACKS = 14;
constexpr INT32 MAX_PERCENT = 100;
constexpr size_t MIN_CYCLE_LINE = 3;
constexpr float SHAKE_DEFAULT_STRENGTH = 1.0f;
constexpr float SHAKE_DEFAULT_SECONDS = 1.0f;
constexpr float SHAKE_DEFAULT_REACH = 10.0f;

// The settings of the file being read, applied once it is read whole.
struct MlsSettings
{
    float flMovementRate = 3.0f;
    float flRotationRate = 0.7f;
    float flScale = 1.0f;
    float flWalkRadius = 0.0f;
    float flFightRadius = 0.0f;
    float flTargetHeight = 0.0f;
    float flCameraHeight = 0.0f;
    float flDeathScale = 1.0f;
    // -1 marks an end that was not given; the range counts only when both ends are set.
    float flScaleStart = -1.0f;
    float flScaleEnd = -1.0f;
    float flHoverStart = 0.0f, flHoverEnd = 0.0f;
    float flBobStart = 0.0f, flBobEnd = 0.0f;
    INT32 iMissileStart = -1;
    INT32 iSpellStart = -1;
    bool fFlies = false, fSwims = false, fCrawls = false, fQuadruped = false;
    bool fSpice = false;
    bool fIdleRange = false;
    float flIdleMin = -DEFAULT_IDLE_OFFSET, flIdleMax = DEFAULT_IDLE_OFFSET;
    bool fLOD = false;
    float flNearLOD = 0.0f, flFarLOD = 0.0f;
    // Sound lines take this and the footstep volumes at the moment they are read, so these
    // keywords affect only the sounds bound below them in the file.
    float flSoundFalloff = -1.0f;
    INT32 iFootstepVolume = 0, iNearFootstepVolume = 0;
    float flOpacity = -1.0f;
    float flGlow = -1.0f;
    // Negative asks for a shadow derived from the walk radius, 0 for no shadow at all. A second
    // size of 0 means the same as the first.
    float flShadow = -1.0f, flShadowSecond = 0.0f;
    INT32 iLeftHanded = DEFAULT_LEFT_HANDED_CHANCE;
    bool fFullTransition = false;
    bool fLight = false;
    bool fPulsing = false;
    float aflColourA[3] = {0, 0, 0}, aflColourB[3] = {0, 0, 0};
};

struct MlsReader
{
    World* pWorld = nullptr;
    std::string strName;
    std::string strPath;
    Monster* pMonster = nullptr;
    bool fLoadNow = false;
    INT32 iOwnerId = 0;
    MlsSettings s;
    // The sound event added last, which pitch, volume and probability lines change. It is not
    // owned here: the monster has accepted it by the time it is set.
    SoundEvent* pSndEvent = nullptr;
    // Skins: the set names in order and, per mesh node, its slot of each.
    std::vector<std::string> skins;
    // An index into skins, -1 until StartSkins has made the first set.
    INT32 iCurrentSkin = -1;
    // Keyed by node and skin index. A failed slot is stored as -1 too, so it is not tried again
    // for that node.
    std::map<std::pair<dvModelInstance*, INT32>, INT32> slots;
    std::string script; // the behaviour script the definition names
};

// Closes the definition file and resumes game time on every way out.
struct ReadScope
{
    FileHandle hFile = 0;
    // Holds the answer of PauseGameTime, so game time is resumed only if this read was the one
    // that got true for pausing it.
    bool fPaused = false;
    ~ReadScope()
    {
        if (hFile != 0)
            FileClose(hFile);
        if (fPaused)
            GetLevelServices().ResumeGameTime();
    }
};

// Runs of separators give no empty words. The terminator is treated like a separator first and
// ends the loop second, so a last word that touches the end of the line is kept.
std::vector<std::string> SplitWords(const char* zLine, const char* zSeparators)
{
    std::vector<std::string> words;
    std::string word;
    for (const char* p = zLine;; ++p)
    {
        if (*p == '\0' || std::strchr(zSeparators, *p) != nullptr)
        {
            if (!word.empty())
                words.push_back(word);
            word.clear();
            if (*p == '\0')
                break;
        }
        else
            word += *p;
    }
    return words;
}

// A number of the line, the fallback when it is missing or not finite.
float Number(const std::vector<std::string>& words, size_t i, float flFallback)
{
    if (i >= words.size())
        return flFallback;
    char* pEnd = nullptr;
    const float f = std::strtof(words[i].c_str(), &pEnd);
    // strtof leaves pEnd at the start when it finds no number, and isfinite turns away "inf",
    // "nan" and overflow. Trailing text is tolerated: "12abc" reads as 12.
    return pEnd != words[i].c_str() && std::isfinite(f) ? f : flFallback;
}

INT32 Whole(const std::vector<std::string>& words, size_t i, INT32 iFallback)
{
    if (i >= words.size())
        return iFallback;
    char* pEnd = nullptr;
    const long l = std::strtol(words[i].c_str(), &pEnd, 10);
    if (pEnd == words[i].c_str())
        return iFallback;
    constexpr long LIMIT = 1L << 30;
    // The value is clamped to plus or minus 2^30 before the cast, so 5000000000 gives 1073741824
    // instead of an arbitrary narrowed number.
    return static_cast<INT32>(l < -LIMIT ? -LIMIT : (l > LIMIT ? LIMIT : l));
}

bool Is(const std::string& word, const char* zKeyword)
{
    return strcasecmp(word.c_str(), zKeyword) == 0;
}

// Every mesh node of every cycle of the monster.
template <typename F> void ForEachMonsterNode(Monster* pMonster, F&& fn)
{
    // The walk goes cycle, sub-cycle, level of detail, mesh part, node, and skips missing meshes
    // and nodes. It sees only what is loaded at the time of the call, so while the file is being
    // read, skin lines reach only the cycles named above them.
    for (const std::vector<AnimObj*>& subs : pMonster->Rep()->aplsSubCycles)
        for (AnimObj* pao : subs)
            for (INT32 iLOD = 0; iLOD < ANIMOBJ_LODS; ++iLOD)
                for (UINT8 part = 0; part < AnimObjMeshCount(pao, static_cast<UINT8>(iLOD)); ++part)
                    if (AniMesh* pMesh = AnimObjGetMorph(pao, static_cast<UINT8>(iLOD), part))
                        for (dvModelInstance* pNode : pMesh->ppsrMeshes)
                            if (pNode != nullptr)
                                fn(pNode);
}

// The node's slot of the reader's skin, created where missing.
INT32 SkinSlot(MlsReader& r, dvModelInstance* pNode, INT32 iSkin)
{
    const auto key = std::make_pair(pNode, iSkin);
    const auto it = r.slots.find(key);
    if (it != r.slots.end())
        return it->second;
    const char* zName = r.skins[static_cast<size_t>(iSkin)].c_str();
    // A new slot is tried first; when the node refuses it, the slot is taken from a skin of that
    // name that already exists. Either way the result, even a negative one, goes into the cache.
    INT32 iSlot = pNode->AddSkinSlot(zName);
    if (iSlot < 0)
        iSlot = pNode->AddExistingSkinSlot(zName);
    r.slots[key] = iSlot;
    return iSlot;
}

void SelectSkin(MlsReader& r, INT32 iSkin)
{
    // The current skin is set even if some nodes get no slot; such nodes keep the skin they show,
    // and later skinswap lines pass over them.
    r.iCurrentSkin = iSkin;
    ForEachMonsterNode(r.pMonster,
                       [&](dvModelInstance* pNode)
                       {
                           const INT32 iSlot = SkinSlot(r, pNode, iSkin);
                           if (iSlot >= 0)
                               pNode->SetCurrentSkin(iSlot);
                       });
}

void StartSkins(MlsReader& r)
{
    // Both skin and skinswap lines call this, so a file may begin with either. Only the first call
    // does anything: it makes set 0, "<name>0", current.
    if (!r.skins.empty())
        return;
    r.skins.push_back(r.strName + "0");
    SelectSkin(r, 0);
}

void ReadSkin(MlsReader& r, const std::vector<std::string>& words)
{
    StartSkins(r);
    // A skin line with no name or with "default" adds no set; it only makes sure that set 0
    // exists.
    if (words.size() < 2 || Is(words[1], "default"))
        return;
    // The word on the line is not used as the set's name. The number is the count so far, so for a
    // monster "orc" the sets become orc0, orc1, orc2, which is the "<base><number>" form that
    // Monster3DSwapSkin looks up.
    r.skins.push_back(r.strName + std::to_string(r.skins.size()));
    SelectSkin(r, static_cast<INT32>(r.skins.size()) - 1);
}

void ReadSkinSwap(MlsReader& r, const std::vector<std::string>& words)
{
    StartSkins(r);
    if (words.size() < 3)
        FatalError(
            FormatString("Missing skin texture: %s", words.size() > 1 ? words[1].c_str() : ""));
    // words[1] names the texture to be replaced in the model and words[2] the bitmap that takes
    // its place. The bitmap is loaded once and handed to every node that has a slot.
    srTexture* pTexture = LoadTextureFile("Data\\Monsters\\Bitmaps\\", words[2].c_str(), true);
    if (pTexture == nullptr)
        FatalError(FormatString("Missing skin texture: %s", words[2].c_str()));
    bool fReplaced = false;
    ForEachMonsterNode(r.pMonster,
                       [&](dvModelInstance* pNode)
                       {
                           const INT32 iSlot = SkinSlot(r, pNode, r.iCurrentSkin);
                           if (iSlot >= 0 &&
                               pNode->ReplaceSkinTexture(iSlot, words[1].c_str(), pTexture))
                               fReplaced = true;
                       });
    // One node that accepts the texture is enough, since not every mesh part need use it. When
    // none does, the name on the line matches nothing in the cycles read so far.
    if (!fReplaced)
        FatalError(FormatString("The skin texture %s not found in monster %s!", words[1].c_str(),
                                r.strName.c_str()));
}

void AddSoundEvent(MlsReader& r, SoundEvent* pEvent, bool fFootstep)
{
    if (pEvent == nullptr)
        return;
    pEvent->iOwner = r.iOwnerId;
    // These are starting values, 35 for a footstep and 127 for other sounds; a volume line below
    // the sound line may change them.
    pEvent->iMinVolume = pEvent->iMaxVolume = fFootstep ? VOLUME_FOOTSTEP : VOLUME_DEFAULT;
    if (r.s.flSoundFalloff > 0.0f)
        pEvent->flFalloff = r.s.flSoundFalloff;
    // One nonzero volume is enough for both to be copied, so a zero beside it replaces the event's
    // own value as well.
    if (r.s.iFootstepVolume != 0 || r.s.iNearFootstepVolume != 0)
    {
        pEvent->iFootstepVolume = r.s.iFootstepVolume;
        pEvent->iNearFootstepVolume = r.s.iNearFootstepVolume;
    }
    if (!GrObjectAddSoundEvent(r.pMonster, pEvent))
    {
        SoundEventFree(pEvent);
        delete pEvent;
        // The refused event is gone, so the pointer is cleared; otherwise a following pitch or
        // volume line would quietly change the sound before it.
        r.pSndEvent = nullptr;
        return;
    }
    r.pSndEvent = pEvent;
}

void ReadFrameBinding(MlsReader& r, const std::vector<std::string>& words)
{
    // The first three words are the kind, the cycle word and the frame, 0 when missing. After them
    // a sound line has the wave name and LOOP, and a shake line has strength, seconds and reach.
    const std::string& kind = words[0];
    // The file counts sub-cycles from 1 and the events from 0, hence the "iSub - 1" below: a cycle
    // word ending in 2 binds to index 1.
    INT32 iSub = 1;
    const INT32 iCycle = words.size() > 1 ? ParseCycleName(words[1].c_str(), &iSub) : -1;
    const INT32 iFrame = Whole(words, 2, 0);
    if (Is(kind, "SHAKE_FRAME"))
    {
        auto* pEvent = new (std::nothrow) ShakeEvent();
        if (pEvent == nullptr)
            return;
        // The arguments are not in the order of the line: the duration is word 4 and the strength
        // word 3. Words 3 to 5 of "2 0.5 8" give strength 2, half a second and a reach of 8 * 500
        // = 4000.
        ShakeEventInit(pEvent, Number(words, 4, SHAKE_DEFAULT_SECONDS), 1,
                       Number(words, 3, SHAKE_DEFAULT_STRENGTH),
                       Number(words, 5, SHAKE_DEFAULT_REACH) * FILE_UNITS, nullptr);
        pEvent->iCycle = iCycle;
        pEvent->iFrame = iFrame;
        pEvent->iSubCycle = iSub - 1;
        r.pMonster->AddShake(pEvent);
        return;
    }
    if (Is(kind, "SOUND_FOOTSTEP"))
    {
        AddSoundEvent(
            r, CreateSoundEvent(SOUND_EVENT_FOOTSTEP, iCycle, iFrame, iSub - 1, nullptr, 0), true);
        return;
    }
    // ReadLine lets only four kinds through and two have returned above, so whatever is not
    // SOUND_FRAME here is SOUND_CYCLE.
    const INT32 iKind = Is(kind, "SOUND_FRAME") ? SOUND_EVENT_FRAME : SOUND_EVENT_CYCLE;
    const std::string strWave =
        words.size() > 3 ? FormatString("Data\\Sound\\Monsters\\%s.WAV", words[3].c_str())
                         : std::string();
    const UINT8 fLoop = words.size() > 4 && Is(words[4], "LOOP") ? 1 : 0;
    AddSoundEvent(r, CreateSoundEvent(iKind, iCycle, iFrame, iSub - 1, strWave.c_str(), fLoop),
                  false);
}

// The cycle a line's cycle word reads as, with the attack cycles folded
// while only the first of each kind is loaded.
INT32 FoldedCycle(INT32 iCycle)
{
    if (GetQualitySwitch(QUALITY_ALL_ATTACKS))
        return iCycle;
    if (iCycle == CYCLE_ATTACK_THROW || iCycle == CYCLE_ATTACK_SHOOT)
        return CYCLE_ATTACK_RANGED;
    // The range test relies on the close attack cycles standing together in the cycle numbering,
    // from SWING to LASH. A cycle inserted between them would be folded too.
    if (iCycle >= CYCLE_ATTACK_SWING && iCycle <= CYCLE_ATTACK_LASH)
        return CYCLE_ATTACK_CLOSE;
    return iCycle;
}

void MissingSubCycle(const MlsReader& r, INT32 iCycle, INT32 iSub)
{
    FatalError(FormatString("Monster %s: Missing CYCLE_%s, sub-cycle %d", r.strName.c_str(),
                            MonsterCycleText(iCycle), iSub));
}

// A cycle line; false when its cycle file could not be read.
bool ReadCycleLine(MlsReader& r, INT32 iCycle, const std::vector<std::string>& words)
{
    if (words.size() < 2)
        return true;
    const std::string& file = words[1];
    // Returning true matters: false would abandon the whole monster, while a line left out on
    // purpose is no failure.
    if (!gfLoadGibCycles && strncasecmp(file.c_str(), "gib", 3) == 0)
        return true;
    // Folding must come before the support test below. With the quality switch off, a throw line
    // loads as the ranged attack, and a later shoot line folds to the same cycle, finds it
    // supported and is skipped.
    iCycle = FoldedCycle(iCycle);
    const float flRate = Number(words, 2, -1.0f);
    // This holds for every cycle, not only attacks: with the switch off, each cycle keeps just the
    // first variant that the file gives.
    if (r.pMonster->IsCycleSupported(iCycle) && !GetQualitySwitch(QUALITY_ALL_ATTACKS))
        return true;
    GrCycle* pCycle = r.pMonster;
    if (!GrCycle::Read(r.pWorld, file.c_str(), &pCycle, iCycle, r.fLoadNow, "data\\monsters",
                       CYCLE_KIND_MONSTER, nullptr))
        return false;
    MonsterRep& rep = *r.pMonster->Rep();
    // A cycle file that has just been read is the last sub-cycle of its list, so its index is the
    // size less one, or -1 when nothing was added.
    const INT32 iSub = static_cast<INT32>(rep.aplsSubCycles[iCycle].size()) - 1;
    // A missing rate reads as -1 and leaves the rate that came with the cycle file.
    if (flRate > 0.0f)
    {
        if (iSub < 0)
            MissingSubCycle(r, iCycle, iSub);
        // The rate is kept twice, in the anim object and in the parallel list of the rep. Both
        // must change together, as InitInstanceVariation also does for idle.
        rep.aplsSubCycles[iCycle][static_cast<size_t>(iSub)]->flFrameRate = flRate;
        rep.aplsFrameRates[iCycle][static_cast<size_t>(iSub)] = flRate;
    }
    return true;
}

void ReadAddLight(MlsReader& r, const char* zLine)
{
    // The raw line is split again because brackets and commas also separate here. "addlight
    // pulsing (255,128,0) (64,0,0)" puts the first colour in words 2 to 4 and the second in words
    // 5 to 7.
    const std::vector<std::string> words = SplitWords(zLine, " \t(),");
    r.s.fLight = true;
    r.s.fPulsing = words.size() > 1 && Is(words[1], "pulsing");
    for (size_t i = 0; i < 3; ++i)
    {
        // Components go from 0..255 to 0..1, so 128 becomes about 0.5; a missing one is 0. Word 1
        // is never read as a colour, so some word must stand there even for a steady light.
        r.s.aflColourA[i] = Number(words, 2 + i, 0.0f) / COLOUR_SCALE;
        r.s.aflColourB[i] = Number(words, 5 + i, 0.0f) / COLOUR_SCALE;
    }
}

void RequireSoundEvent(const MlsReader& r, const char* zKeyword)
{
    // The callers test the pointer again after this, so they do not depend on the assertion
    // stopping the program.
    if (r.pSndEvent == nullptr)
        srAssertFail(
            "pSndEvent", __FILE__, __LINE__,
            FormatString("mls %s: Must specify a sound before specifying parameters", zKeyword));
}

// A settings line; false when the first word is no keyword.
bool ReadKeyword(MlsReader& r, const std::vector<std::string>& words, const char* zLine)
{
    // Most settings pass their present value as the fallback, so a missing or unreadable number
    // changes nothing, and of several lines with the same keyword the last valid one wins.
    MlsSettings& s = r.s;
    const std::string& k = words[0];
    if (Is(k, "movementrate"))
        s.flMovementRate = Number(words, 1, s.flMovementRate);
    else if (Is(k, "RotationRate"))
        s.flRotationRate = Number(words, 1, s.flRotationRate);
    else if (Is(k, "scalefactor"))
        s.flScale = Number(words, 1, s.flScale);
    else if (Is(k, "walkradius"))
        s.flWalkRadius = Number(words, 1, s.flWalkRadius);
    else if (Is(k, "fightradius"))
        s.flFightRadius = Number(words, 1, s.flFightRadius);
    else if (Is(k, "targetheight"))
        s.flTargetHeight = Number(words, 1, s.flTargetHeight);
    else if (Is(k, "cameraheight"))
        s.flCameraHeight = Number(words, 1, s.flCameraHeight);
    else if (Is(k, "deathscale"))
        s.flDeathScale = Number(words, 1, s.flDeathScale);
    else if (Is(k, "scalerangestart"))
        s.flScaleStart = Number(words, 1, s.flScaleStart);
    else if (Is(k, "scalerangeend"))
        s.flScaleEnd = Number(words, 1, s.flScaleEnd);
    else if (Is(k, "hoverrangestart"))
        s.flHoverStart = Number(words, 1, s.flHoverStart);
    else if (Is(k, "hoverrangeend"))
        s.flHoverEnd = Number(words, 1, s.flHoverEnd);
    else if (Is(k, "bobrangestart"))
        s.flBobStart = Number(words, 1, s.flBobStart);
    else if (Is(k, "bobrangeend"))
        s.flBobEnd = Number(words, 1, s.flBobEnd);
    else if (Is(k, "missilestart"))
        s.iMissileStart = Whole(words, 1, s.iMissileStart);
    else if (Is(k, "spellstart"))
        s.iSpellStart = Whole(words, 1, s.iSpellStart);
    else if (Is(k, "flies"))
        s.fFlies = true;
    else if (Is(k, "swims"))
        s.fSwims = true;
    else if (Is(k, "crawls"))
        s.fCrawls = true;
    else if (Is(k, "quadruped"))
        s.fQuadruped = true;
    else if (Is(k, "spicemonster"))
        s.fSpice = true;
    else if (Is(k, "randomidlefps"))
    {
        s.fIdleRange = true;
        s.flIdleMin = Number(words, 1, -DEFAULT_IDLE_OFFSET);
        s.flIdleMax = Number(words, 2, DEFAULT_IDLE_OFFSET);
    }
    else if (Is(k, "loddistance"))
    {
        s.fLOD = true;
        // Converted to world units here, unlike the radii and heights, so ApplySettings must not
        // scale it again.
        s.flNearLOD = Number(words, 1, 0.0f) * FILE_UNITS;
        s.flFarLOD = Number(words, 2, 0.0f) * FILE_UNITS;
    }
    else if (Is(k, "pitch"))
    {
        RequireSoundEvent(r, "pitch");
        if (r.pSndEvent != nullptr)
            r.pSndEvent->iPitch = Whole(words, 1, r.pSndEvent->iPitch);
    }
    else if (Is(k, "volume"))
    {
        RequireSoundEvent(r, "volume");
        if (r.pSndEvent != nullptr)
        {
            // Each word falls back by itself: "volume 80" on a new sound makes the minimum 80 and
            // leaves the maximum at 127.
            r.pSndEvent->iMinVolume = Whole(words, 1, r.pSndEvent->iMinVolume);
            r.pSndEvent->iMaxVolume = Whole(words, 2, r.pSndEvent->iMaxVolume);
        }
    }
    else if (Is(k, "sound_falloff"))
        s.flSoundFalloff = Number(words, 1, -1.0f) * FILE_UNITS;
    else if (Is(k, "footstep_vol"))
    {
        s.iFootstepVolume = Whole(words, 1, 0);
        s.iNearFootstepVolume = Whole(words, 2, 0);
    }
    else if (Is(k, "probability"))
    {
        RequireSoundEvent(r, "frequency");
        if (r.pSndEvent != nullptr)
        {
            const INT32 iChance = Whole(words, 1, r.pSndEvent->ubChance);
            // The chance is limited to 0..100 while still a wide integer. Narrowing first would
            // turn 300 into 44 instead of 100.
            r.pSndEvent->ubChance =
                static_cast<UINT8>(iChance < 0 ? 0 : std::min(iChance, MAX_PERCENT));
        }
    }
    else if (Is(k, "animscript"))
    {
    }
    else if (Is(k, "script"))
    {
        // Only the name is kept here; the script is attached once the monster is set up and
        // registered.
        if (words.size() > 1)
            r.script = words[1];
    }
    else if (Is(k, "opacity"))
        s.flOpacity = Number(words, 1, s.flOpacity);
    else if (Is(k, "glow"))
        s.flGlow = Number(words, 1, s.flGlow);
    else if (Is(k, "shadow"))
    {
        s.flShadow = Number(words, 1, s.flShadow);
        s.flShadowSecond = Number(words, 2, s.flShadowSecond);
    }
    else if (Is(k, "lefthanded"))
        s.iLeftHanded = Whole(words, 1, s.iLeftHanded);
    else if (Is(k, "fulltransition"))
        s.fFullTransition = true;
    else if (Is(k, "addlight"))
        ReadAddLight(r, zLine);
    else if (Is(k, "skin"))
        ReadSkin(r, words);
    else if (Is(k, "skinswap"))
        ReadSkinSwap(r, words);
    else
        return false;
    return true;
}

// One line; false when a cycle file failed to read.
bool ReadLine(MlsReader& r, const char* zLine)
{
    // A '#' starts a comment only in the first column.
    if (zLine[0] == '\0' || zLine[0] == '#')
        return true;
    const std::vector<std::string> words = SplitWords(zLine, " \t");
    // Settings keywords are tried before cycle names, so a cycle named like a keyword could never
    // be read. A line ReadKeyword knows counts as handled even if its values were unusable.
    if (words.empty() || ReadKeyword(r, words, zLine))
        return true;
    if (std::strlen(zLine) < MIN_CYCLE_LINE)
        return true;
    const INT32 iCycle = ParseCycleName(words[0].c_str(), nullptr);
    // Only a cycle line can make the read fail; every other path through here returns true.
    if (iCycle >= 0)
        return ReadCycleLine(r, iCycle, words);
    if (Is(words[0], "SOUND_FRAME") || Is(words[0], "SOUND_CYCLE") ||
        Is(words[0], "SOUND_FOOTSTEP") || Is(words[0], "SHAKE_FRAME"))
    {
        ReadFrameBinding(r, words);
        return true;
    }
    // An unknown word is reported and then passed over, and reading goes on with the next line.
    srAssertFail(
        "FALSE", __FILE__, __LINE__,
        FormatString("Monster::ReadAllCycles: ERROR - Unrecognized MLS string \"%s\" in %s",
                     words[0].c_str(), r.strPath.c_str()));
    return true;
}

INT32 Locomotion(const MlsSettings& s)
{
    // The order of the tests is the priority when a file sets several: a monster that both flies
    // and is a quadruped gets NAV_FLIES.
    if (s.fFlies)
        return NAV_FLIES;
    if (s.fSwims)
        return NAV_SWIMS;
    if (s.fQuadruped)
        return NAV_QUADRUPED;
    if (s.fCrawls)
        return NAV_CRAWLS;
    return NAV_WALKS;
}

void RaiseLargestRadius(float flRadius)
{
    // A maximum over all monsters read so far; nothing here lowers it again.
    gflLargestNavRadius = std::max(gflLargestNavRadius, flRadius);
}

void ApplyNavigatorSizes(Monster& m, const MlsSettings& s)
{
    // Zero means that the file did not give the value, and the monster keeps the one it was
    // constructed with.
    if (s.flWalkRadius != 0.0f)
    {
        m.m_flWalkRadius = s.flWalkRadius * FILE_UNITS;
        RaiseLargestRadius(m.m_flWalkRadius);
    }
    if (s.flFightRadius != 0.0f)
    {
        m.m_flFightRadius = s.flFightRadius * FILE_UNITS;
        RaiseLargestRadius(m.m_flFightRadius);
    }
    // The minimum is applied in world units: 0.3 gives 150 and is raised to 250. The camera height
    // has no such limit.
    if (s.flTargetHeight != 0.0f)
        m.m_flTargetHeight = std::max(s.flTargetHeight * FILE_UNITS, MIN_TARGET_HEIGHT);
    if (s.flCameraHeight != 0.0f)
        m.m_flCameraHeight = s.flCameraHeight * FILE_UNITS;
}

void ApplyLight(MlsReader& r)
{
    MonsterRep& rep = *r.pMonster->Rep();
    // A rep has at most one light, so one that is already there is kept.
    if (!r.s.fLight || rep.pMonsterLight != nullptr)
        return;
    const MlsSettings& s = r.s;
    srNode* pParent = r.pWorld != nullptr ? r.pWorld->pDynamicScene : nullptr;
    // The third argument is three times the walk radius in world units, so ApplyNavigatorSizes has
    // to run before this.
    rep.pMonsterLight = ConstructMonFixedLight(
        pParent, s.fPulsing, 3.0f * r.pMonster->m_flWalkRadius,
        srVector3T<float>(s.aflColourA[0], s.aflColourA[1], s.aflColourA[2]),
        srVector3T<float>(s.aflColourB[0], s.aflColourB[1], s.aflColourB[2]));
    if (rep.pMonsterLight == nullptr)
        return;
    rep.pMonsterLight->addReference(); // the rep's own
    // Taken before InitInstanceVariation adds the hover height to the target height, so the offset
    // is without it.
    rep.pMonsterLight->flHeightOffset = r.pMonster->m_flTargetHeight;
}

void ApplyGlow(Monster* pMonster, float flGlow)
{
    ForEachMonsterNode(pMonster, [flGlow](dvModelInstance* pNode)
                       { pNode->SetGlowColour(flGlow, flGlow, flGlow, flGlow); });
}

void ApplySettings(MlsReader& r)
{
    Monster& m = *r.pMonster;
    MonsterRep& rep = *m.Rep();
    MlsSettings& s = r.s;
    rep.strName = r.strName;
    // The midpoint, 1.0 for a range of 0.8 to 1.2, is only a provisional scale;
    // InitInstanceVariation draws the real one when both ends are nonzero.
    if (s.flScaleStart != -1.0f && s.flScaleEnd != -1.0f)
    {
        rep.flScaleStart = s.flScaleStart;
        rep.flScaleEnd = s.flScaleEnd;
        s.flScale = (s.flScaleStart + s.flScaleEnd) / 2.0f;
    }
    rep.flScale = s.flScale;
    rep.flDeathScale = s.flDeathScale;
    ApplyNavigatorSizes(m, s);
    if (s.flMovementRate < MIN_MOVEMENT_RATE)
        s.flMovementRate = FALLBACK_MOVEMENT_RATE;
    // Idle is the one cycle a definition must supply: its first rate is read just below and the
    // monster is started in it.
    if (!m.IsCycleSupported(CYCLE_IDLE))
        MissingSubCycle(r, CYCLE_IDLE, 0);
    rep.fRandomIdle = 1;
    // The base is saved before InitInstanceVariation overwrites the idle rates, so each variation
    // is drawn around the file's rate and not around an earlier draw.
    rep.flIdleBaseRate = rep.aplsFrameRates[CYCLE_IDLE][0];
    rep.flIdleOffsetMin = s.flIdleMin;
    rep.flIdleOffsetMax = s.flIdleMax;
    // Zero and the unset -1 are both ignored, leaving the monster's own value.
    if (s.iMissileStart > 0)
        m.iMissileStart = s.iMissileStart;
    if (s.iSpellStart > 0)
        m.iSpellStart = s.iSpellStart;
    if (s.fLOD)
    {
        rep.flNearLOD = s.flNearLOD;
        rep.flFarLOD = s.flFarLOD;
    }
    // Only 0 up to but not including 1 counts; otherwise flOpacitySetting keeps its -1, the mark
    // of no setting.
    if (s.flOpacity >= 0.0f && s.flOpacity < 1.0f)
    {
        m.flOpacity = s.flOpacity;
        m.flOpacitySetting = s.flOpacity;
    }
    if (s.flGlow > 0.0f)
    {
        m.flGlow = s.flGlow;
        ApplyGlow(&m, s.flGlow);
    }
    m.flHoverStart = s.flHoverStart;
    m.flHoverEnd = s.flHoverEnd;
    m.flBobStart = s.flBobStart;
    m.flBobEnd = s.flBobEnd;
    if (s.flShadow != 0.0f)
    {
        // With a walk radius of 400 the size becomes 400 * 0.002 = 0.8 and is scaled back to 400
        // units below, so the shadow follows the walk radius. The radius must be final by now.
        if (s.flShadow < 0.0f)
            s.flShadow = m.m_flWalkRadius * SHADOW_FROM_WALK_RADIUS;
        if (s.flShadowSecond == 0.0f)
            s.flShadowSecond = s.flShadow;
        m.CreateGroundShadow(s.flShadow * FILE_UNITS, s.flShadowSecond * FILE_UNITS);
    }
    rep.iLeftHandedChance = s.iLeftHanded;
    // Fliers and swimmers always get full transitions, whether or not the file asks for them.
    rep.fFullTransition = s.fFlies || s.fSwims || s.fFullTransition ? 1 : 0;
    ApplyLight(r);
    // The first idle variant at frame 0 is selected before GetBounds, so the stored bounds belong
    // to that pose.
    rep.bSubCycle = 0;
    m.SetCycle(CYCLE_IDLE);
    rep.bFrame = 0;
    Vector3 lo, hi;
    if (m.GetBounds(&lo, &hi))
        m.SetBounds(lo, hi);
    m.SetSpeed(s.flMovementRate);
    // The file gives the rate in full turns; 0.7 becomes about 4.4 radians.
    m.SetTurnRate(s.flRotationRate * FULL_TURN);
    m.SetLocomotion(Locomotion(s));
    if (s.fSpice)
    {
        m.fSpiceMonster = 1;
        m.m_fCollidable = 0;
    }
}

bool CopyFromFirstOfName(const char* zName, Monster** ppMonster)
{
    // The cast also gives null when the name belongs to a cycle object that is not a monster, and
    // the caller then reads the file.
    auto* pFirst = dynamic_cast<Monster*>(FindCycleList(zName));
    if (pFirst == nullptr)
        return false;
    auto* pMonster = new (std::nothrow) Monster(*pFirst);
    if (pMonster == nullptr)
    {
        srAssertFail("*ppMonster", __FILE__, __LINE__, nullptr);
        return false;
    }
    // The copied rep starts on cycle 0, which no monster has; like a monster
    // read from its file, the copy starts idle.
    pMonster->Rep()->bSubCycle = 0;
    pMonster->SetCycle(CYCLE_IDLE);
    pMonster->Rep()->bFrame = 0;
    // The copy draws its own scale, idle rate, hover and bob, so monsters of one name do not move
    // in step.
    InitInstanceVariation(pMonster);
    RegisterCycleByName(zName, pMonster);
    pMonster->strDefinitionScript = pFirst->strDefinitionScript;
    if (!pMonster->strDefinitionScript.empty())
        MonsterSetScript(pMonster, pMonster->strDefinitionScript.c_str(), false);
    *ppMonster = pMonster;
    return true;
}
} // namespace

INT32 Monster3DSwapSkin(Monster* pMonster, const char* zBase, INT32 iNumber)
{
    if (pMonster == nullptr || zBase == nullptr)
        return -1;
    const std::string name = FormatString("%s%d", zBase, iNumber);
    INT32 iAnswer = -1;
    ForEachMonsterNode(pMonster,
                       [&](dvModelInstance* pNode)
                       {
                           const INT32 iIndex = pNode->FindSkinByName(name.c_str());
                           // Reset for every node, so the answer speaks for the last node visited:
                           // -1 if that one lacks the skin, even when earlier nodes have changed.
                           iAnswer = -1;
                           if (iIndex < 0)
                               return; // a model without that skin keeps its own
                           const INT32 iId = pNode->GetMeshModel()->GetSkinId(iIndex);
                           // Looks for a slot that already shows this skin. Only when none does is
                           // one added below, so swapping back and forth does not make the slots
                           // grow.
                           for (INT32 i = 0; i < pNode->GetSkinSlotCount() && iAnswer < 0; ++i)
                               if (pNode->GetSkinSlot(i) == iId)
                                   iAnswer = i;
                           if (iAnswer < 0)
                               iAnswer = pNode->AddExistingSkinSlot(name.c_str());
                           if (iAnswer >= 0)
                               pNode->SetCurrentSkin(iAnswer);
                       });
    return iAnswer;
}

bool MonsterReadAllCycles(World* pWorld, const char* zName, Monster** ppMonster, bool fLoadNow,
                          INT32 iOwnerId)
{
    if (zName == nullptr || ppMonster == nullptr)
        return false;
    // Tried before the pause and the file access, because a copy needs neither. It relies on
    // RegisterCycleByName having been called for an earlier monster of the name.
    if (CopyFromFirstOfName(zName, ppMonster))
        return true;
    // Declared before the reader and the monster, so on an early return those are destroyed first,
    // then the file is closed and game time resumes.
    ReadScope scope;
    scope.fPaused = GetLevelServices().PauseGameTime();
    MlsReader r;
    r.pWorld = pWorld;
    r.strName = zName;
    r.strPath = FormatString("data\\Monsters\\%s.mls", zName);
    r.fLoadNow = fLoadNow;
    r.iOwnerId = iOwnerId;
    scope.hFile = FileOpen(r.strPath.c_str(), FILE_ACCESS_READ | FILE_OPEN_EXISTING, false);
    if (scope.hFile == 0)
    {
        srAssertFail("hFile", __FILE__, __LINE__,
                     FormatString("Couldn't open %s", r.strPath.c_str()));
        return false;
    }
    // Owned here until the release at the end, so a failed read destroys the half-built monster;
    // the reader only borrows the pointer.
    std::unique_ptr<Monster> pMonster(new Monster());
    pMonster->Rep()->bCycle = NO_CYCLE;
    // A running total of bytes; the difference after the read is what this model took.
    const UINT32 uiBytesBefore = guiCycleBytesRead;
    r.pMonster = pMonster.get();
    bool fSuccess = true;
    char zLine[MLS_LINE_CAPACITY];
    UINT8 fMore = 0;
    for (;;)
    {
        const bool fLine = ReadFileLine(scope.hFile, zLine, MLS_LINE_CAPACITY, &fMore);
        // Both answers must be false to stop. A line reported as false while more remains is still
        // passed to ReadLine.
        if (!fLine && !fMore)
            break;
        if (!ReadLine(r, zLine))
        {
            fSuccess = false;
            break;
        }
    }
    // Returns before the registration, so a monster that failed to load is not found by name
    // later, and *ppMonster is left untouched.
    if (!fSuccess)
        return false;
    ApplySettings(r);
    // Has to follow ApplySettings, which supplies the scale range, the idle base rate, the hover
    // and bob ranges and the heights used in the draws.
    InitInstanceVariation(pMonster.get());
    RegisterCycleByName(zName, pMonster.get());
    pMonster->uiModelMemory = guiCycleBytesRead - uiBytesBefore;
    // Copies return long before this line, so a model shared by several monsters is added only
    // when its file is read.
    guiMonsterModelMemory += pMonster->uiModelMemory;
    pMonster->strDefinitionScript = r.script;
    if (!r.script.empty())
        MonsterSetScript(pMonster.get(), r.script.c_str(), false);
    FreeMeshReadBuffers();
    *ppMonster = pMonster.release();
    return true;
}

void InitInstanceVariation(Monster* pMonster)
{
    if (pMonster == nullptr)
        return;
    MonsterRep& rep = *pMonster->Rep();
    // A fraction in steps of a thousandth, used below to pick a point between the two ends of a
    // range.
    const auto Draw = [] { return static_cast<float>(Random(1000)) * 0.001f; };
    // The chance is in percent: with the default 45, draws below 45 make the monster left-handed.
    pMonster->fLeftHanded = static_cast<INT32>(Random(MAX_PERCENT)) < rep.iLeftHandedChance ? 1 : 0;
    // A zero at either end means no range, and the scale already in the rep stands.
    if (rep.flScaleStart != 0.0f && rep.flScaleEnd != 0.0f)
    {
        if (!(rep.flScaleStart <= rep.flScaleEnd))
            srAssertFail("flStart <= flEnd", __FILE__, __LINE__, nullptr);
        rep.flScale = rep.flScaleStart + Draw() * (rep.flScaleEnd - rep.flScaleStart);
    }
    if (rep.fRandomIdle)
    {
        const float flOffset =
            rep.flIdleOffsetMin + Draw() * (rep.flIdleOffsetMax - rep.flIdleOffsetMin);
        // With base 10 and offsets -3 to 3, a draw of 0.25 gives 10 - 1.5 = 8.5. The floor of 1
        // keeps a slow base with a large negative offset from stopping or reversing idle.
        const float flRate = std::max(rep.flIdleBaseRate + flOffset, MIN_IDLE_RATE);
        std::vector<AnimObj*>& subs = rep.aplsSubCycles[CYCLE_IDLE];
        // All idle variants get the same rate, replacing any rates given to them one by one.
        for (size_t i = 0; i < subs.size(); ++i)
        {
            subs[i]->flFrameRate = flRate;
            rep.aplsFrameRates[CYCLE_IDLE][i] = flRate;
        }
    }
    PathRequest& q = pMonster->Request();
    // The range is in file units: 0.2 to 0.6 with a draw of 0.5 gives 0.4 * 500 = 200.
    q.flHoverHeight =
        (pMonster->flHoverStart + Draw() * (pMonster->flHoverEnd - pMonster->flHoverStart)) *
        FILE_UNITS;
    q.flBobAmplitude =
        (pMonster->flBobStart + Draw() * (pMonster->flBobEnd - pMonster->flBobStart)) * FILE_UNITS;
    q.flBobPhase = Draw();
    // The phase is a fraction of a turn, so 0.25 starts at the top of the bob, hover height plus
    // amplitude, and 0 starts at the hover height itself.
    pMonster->m_flVerticalOffset =
        std::sin(q.flBobPhase * FULL_TURN) * q.flBobAmplitude + q.flHoverHeight;
    // The hover height is added, not assigned, so each further run on the same monster would raise
    // both heights again.
    pMonster->m_flTargetHeight += q.flHoverHeight;
    pMonster->m_flCameraHeight += q.flHoverHeight;
    if (pMonster->flOpacity < 1.0f)
    {
        // The opacity takes effect through the rep, which needs both the value and the flag;
        // opaque monsters leave the two as they are.
        rep.flBlend = pMonster->flOpacity;
        rep.fUseBlend = 1;
    }
}
