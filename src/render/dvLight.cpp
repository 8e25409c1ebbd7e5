/*
 * Steps, copies and saves the level's lights. UpdateLightAnimation looks at the kind of the
 * light's record: a keyed record is evaluated at a time set from outside, while a wave record is
 * advanced by the clock time since the light's last step and can also move the light along a path.
 * The running state (phase, path index, last step times) sits in the light, and the wave's
 * settings sit in the record. The status functions write the on/off flag of saved lights as
 * fixed-size records and find the lights again by name. The monster's light is separate, with its
 * own start time on the level's frame-step timer.
 */
#include "render/dvLight.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "platform/Clock.h"
#include "platform/LittleEndian.h"
#include "render/Environment.h"
#include "render/StatusRecords.h"
#include "render/dvTextureAnim.h"
#include "services/LevelServices.h"
#include "services/ObjectServices.h"
#include "services/ServiceRegistry.h"
#include "sr/srModel.h"

namespace
{
constexpr float SECONDS_PER_MILLISECOND = 0.001f;
// StepWave replaces a shorter period by 1 second before anything divides by it.
constexpr float MIN_PERIOD = 0.0001f;
constexpr float DIM_INTENSITY = 0.0001f;
// At this rate a fade takes 10 seconds.
constexpr float MON_FADE_PER_SECOND = 0.1f;
constexpr float MON_PULSE_PER_SECOND = 0.025f; // a 40-second period
constexpr float TWO_PI = 6.2831852f;
constexpr float MON_CUT_OFF = 5000.0f;
constexpr const char* MON_FIXED_LIGHT_NAME = "MonFixedLight";
constexpr INT32 LAMP_LIT_FRAME = 0;
constexpr INT32 LAMP_DARK_FRAME = 1;

// Read in dvLight::getEffectiveIntensity. The stored intensities stay as they are, so turning the
// switch back on restores the lights.
bool s_fGlobalLights = true;

// The clock of the dvLight animations. flLastUpdate and flLastPathStep are on this clock and must
// not be compared with RateTimerSeconds.
float NowSeconds()
{
    return float(GetTickCount32()) * SECONDS_PER_MILLISECOND;
}

// The clock of MonFixedLight::flStartTime, read from the level services and not from the system
// tick count.
float RateTimerSeconds()
{
    return GetLevelServices().FrameStepTimerAccumulated();
}

// Cuts off the top alone; a negative component passes through unchanged.
float AtMostOne(float v)
{
    return std::min(v, 1.0f);
}

// Blends from a at e = 0 to b at e = 1. With components 0.2 and 0.6 and e = 0.25 the result is
// 0.75 * 0.2 + 0.25 * 0.6 = 0.3.
void SetBlendedColour(srLight* pLight, const float* a, const float* b, float e)
{
    pLight->setDiffuseColor(AtMostOne((1 - e) * a[0] + e * b[0]),
                            AtMostOne((1 - e) * a[1] + e * b[1]),
                            AtMostOne((1 - e) * a[2] + e * b[2]));
}

// ---- keyed records -------------------------------------------------------

void StepKeyed(dvLight* pLight, KeyedLightAnimation& r)
{
    // Works out the light from r.flTime alone, without a clock, so the same time gives the same
    // result whether time runs forwards or backwards.
    const INT32 n = static_cast<INT32>(r.keyFrames.size());
    // The three key lists are parallel and public. A list shorter than keyFrames would be read
    // past its end below, so such a record leaves the light as it was.
    if (n == 0 || r.keyIntensities.size() < size_t(n) || r.keyColours.size() < size_t(n))
        return;
    const float flLast = float(r.keyFrames[size_t(n - 1)]);
    // The clamped time is stored back, so after a step past the end IsActiveAt still finds the
    // time within the keys.
    if (r.flTime > flLast)
        r.flTime = flLast;
    // Before the first key the light is dark; its colour and the key index keep their old values.
    // Past this point key 0 is known to be at or before the time, so the search can start from it.
    if (float(r.keyFrames[0]) > r.flTime)
    {
        pLight->setIntensity(0.0f);
        return;
    }
    INT32 j = 0;
    // Finds the last key at or before the time. With keys at 0, 10 and 20 and time 12 it stops at
    // j = 1. This needs ascending frames; where several keys share a frame, the last of them is
    // taken.
    while (j + 1 < n && float(r.keyFrames[size_t(j + 1)]) <= r.flTime)
        ++j;
    // The stored index names the start of an interval, so it stops at n - 2, or at 0 for a single
    // key. With three keys and the time on the last one, j is 2 but the index is 1.
    r.iKeyIndex = std::min(j, std::max(n - 2, 0));
    // The last key holds; every interval before it interpolates, the last
    // one included.
    if (j >= n - 1)
    {
        const srVector3T<float>& c = r.keyColours[size_t(n - 1)];
        pLight->setIntensity(r.keyIntensities[size_t(n - 1)]);
        pLight->setDiffuseColor(AtMostOne(c.x), AtMostOne(c.y), AtMostOne(c.z));
        return;
    }
    const float t0 = float(r.keyFrames[size_t(j)]);
    const float t1 = float(r.keyFrames[size_t(j + 1)]);
    const float c = t1 == t0 ? 1.0f : (r.flTime - t0) / (t1 - t0);
    // With keys at 10 and 20, time 12 and intensities 1 and 2, c is 0.2 and the light gets 0.8 * 1
    // + 0.2 * 2 = 1.2.
    pLight->setIntensity((1 - c) * r.keyIntensities[size_t(j)] +
                         c * r.keyIntensities[size_t(j + 1)]);
    const srVector3T<float>& a = r.keyColours[size_t(j)];
    const srVector3T<float>& b = r.keyColours[size_t(j + 1)];
    const float fa[3] = {a.x, a.y, a.z};
    const float fb[3] = {b.x, b.y, b.z};
    SetBlendedColour(pLight, fa, fb, c);
}

// ---- wave records ----------------------------------------------------------

void StepPulse(dvLight* pLight, WaveLightAnimation& r, float t)
{
    // Written as a negated test so that NaN also returns. The last update time is left alone here,
    // so two calls within the same clock tick lose no time.
    const float u = (t - pLight->flLastUpdate) * r.flSpeed;
    if (!(u > 0.0f))
        return;
    // The period is the time of one sweep between A and B at speed 1, so a full cycle there and
    // back takes two periods.
    const float w = u / r.flPeriod;
    float e;
    if (pLight->fPulseRising)
    {
        e = pLight->flPhase + w;
        if (e > 1.0f)
        {
            // At the top the step is taken downwards from the old phase: phase 0.9 with a step of
            // 0.2 would reach 1.1, so it becomes 0.7 and the pulse falls from then on. The other
            // branch does the same at the bottom.
            pLight->fPulseRising = false;
            e = pLight->flPhase - w;
        }
    }
    else
    {
        e = pLight->flPhase - w;
        if (e < 0.0f)
        {
            pLight->fPulseRising = true;
            e = pLight->flPhase + w;
        }
    }
    // A long gap between calls can make the step larger than the whole range. Phase 0.5 with a
    // step of 3 turns to -2.5 and is held at 0, which keeps the blend between A and B.
    e = std::clamp(e, 0.0f, 1.0f);
    pLight->flPhase = e;
    pLight->setIntensity(r.flIntensityA + e * (r.flIntensityB - r.flIntensityA));
    if (r.uiFlags & WAVE_COLOUR_FOLLOWS)
        SetBlendedColour(pLight, r.aflColourA, r.aflColourB, e);
    pLight->flLastUpdate = t;
}

// Runs once from A towards B and then holds. The phase never passes 1, and RestartLightAnimation
// sets it back to 0.
void StepRamp(dvLight* pLight, WaveLightAnimation& r, float t)
{
    const float u = (t - pLight->flLastUpdate) * r.flSpeed;
    if (!(u > 0.0f))
        return;
    const float v = pLight->flPhase + u / r.flPeriod;
    // Neither the phase nor the update time moves here, so the elapsed time keeps growing and
    // later calls end here too, until a restart.
    if (v > 1.0f)
        return;
    pLight->flPhase = v;
    pLight->setIntensity(r.flIntensityA + v * (r.flIntensityB - r.flIntensityA));
    if (r.uiFlags & WAVE_COLOUR_FOLLOWS)
        SetBlendedColour(pLight, r.aflColourA, r.aflColourB, v);
    pLight->flLastUpdate = t;
}

// Follows the prop to its node, model, mesh and first polygon texture, and returns null as soon as
// one link is absent or of another class. The casts rely on the isKindOf test before them.
dvTextureAnim* LampTexture(Prop* pProp)
{
    srNode* pNode = pProp != nullptr ? GetLevelServices().PropGetNode(pProp) : nullptr;
    if (pNode == nullptr || !pNode->isKindOf(srModelInstance::CLASS_ID))
        return nullptr;
    srModel* pModel = static_cast<srModelInstance*>(pNode)->getModel();
    if (pModel == nullptr || !pModel->isKindOf(srMeshModel::CLASS_ID))
        return nullptr;
    auto* pMesh = static_cast<srMeshModel*>(pModel);
    srTexture* pTexture = pMesh->getPolyTextures() != nullptr ? pMesh->getPolyTexture(0) : nullptr;
    if (pTexture == nullptr || !pTexture->isKindOf(DV_CLASS_TEXTURE_ANIM))
        return nullptr;
    return static_cast<dvTextureAnim*>(pTexture);
}

void StepFlash(dvLight* pLight, WaveLightAnimation& r)
{
    dvTextureAnim* pLamp = LampTexture(pLight->pLampProp);
    // A prop without an animated texture is forgotten, so later steps don't search it again.
    if (pLight->pLampProp != nullptr && pLamp == nullptr)
        pLight->pLampProp = nullptr;
    if (r.uiFlags & WAVE_COLOUR_FOLLOWS)
        pLight->setDiffuseColor(r.aflColourA[0], r.aflColourA[1], r.aflColourA[2]);
    // A lit light goes dark at the next step, so a flash lasts from one call to the next and its
    // length depends on how often the light is updated. The flag is the same one that SetLightOn
    // writes and EncodeLightStatus saves.
    if (!pLight->isFlagSet(SR_NODE_HIDDEN))
    {
        pLight->setFlag(SR_NODE_HIDDEN);
        if (pLamp != nullptr)
            pLamp->SetCurrentFrame(LAMP_DARK_FRAME);
        return;
    }
    // Tried once per step while the light is dark, so the number of flashes also follows the call
    // rate and not the period or speed.
    if (float(GameRand()) / float(GAME_RAND_MAX) < r.flFlashProbability)
    {
        pLight->clearFlag(SR_NODE_HIDDEN);
        if (pLamp != nullptr)
            pLamp->Restart(LAMP_LIT_FRAME);
    }
}

void StepPath(dvLight* pLight, const WaveLightAnimation& r, float t)
{
    if (pLight->pPath == nullptr)
        return;
    ObjectServices& objects = GetObjectServices();
    const INT32 iPoints = objects.PathAIPointCount(pLight->pPath);
    if (iPoints < 1)
        return;
    const float u = (t - pLight->flLastPathStep) * r.flPathSpeed;
    // Less than one whole point has passed. The step time is kept, so the fractions of several
    // short calls add up until a point is due.
    if (!(u >= 1.0f))
        return;
    // Steps beyond the path's length wrap the same as one step past the end.
    const INT64 llSteps = static_cast<INT64>(std::min(u, float(iPoints)));
    INT64 v = pLight->iPathIndex + llSteps * pLight->iPathDirection;
    if (v >= iPoints)
    {
        // On a path of 5 points, a step from index 4 gives 5: back and forth it turns to index 3,
        // otherwise it starts again at 0. The max keeps a one-point path at index 0.
        if (r.uiFlags & WAVE_PATH_BACK_AND_FORTH)
        {
            pLight->iPathDirection = -1;
            v = std::max(iPoints - 2, 0);
        }
        else
            v = 0;
    }
    else if (v < 0)
    {
        // Reached only while moving backwards; the light is put on the first point and moves
        // forwards from there.
        pLight->iPathDirection = 1;
        v = 0;
    }
    objects.PathAISetPosition(pLight->pPath, static_cast<INT32>(v));
    objects.PathAIApplyToNode(pLight->pPath, pLight);
    pLight->iPathIndex = static_cast<INT32>(v);
    pLight->flLastPathStep = t;
}

void StepWave(dvLight* pLight, WaveLightAnimation& r, float t)
{
    // The correction is written into the record itself, and it covers zero and negative periods.
    // StepPulse and StepRamp divide by the period without a check of their own, so this must come
    // first.
    if (r.flPeriod < MIN_PERIOD)
        r.flPeriod = 1.0f;
    switch (r.uiFlags & WAVE_MODE_MASK)
    {
    case WAVE_MODE_PULSE:
        StepPulse(pLight, r, t);
        break;
    case WAVE_MODE_RAMP:
        StepRamp(pLight, r, t);
        break;
    case WAVE_MODE_FLASH:
        StepFlash(pLight, r);
        break;
    // The steady mode keeps the intensity and colour it has.
    default:
        break;
    }
    // Movement is independent of the mode, so a steady light can travel too.
    StepPath(pLight, r, t);
}

// ---- the status payload ----------------------------------------------------

std::vector<dvLight*> RegisteredLights()
{
    // The order found here is the order of the records in the status payload.
    std::vector<srClass*> all;
    srRegistry::collectInstances(dvLight::sGetClassNode(), all);
    std::vector<dvLight*> lights;
    lights.reserve(all.size());
    for (srClass* p : all)
        lights.push_back(static_cast<dvLight*>(p));
    return lights;
}
} // namespace

void SetLightRangeAttenuation(srLight* pLight, float flRange)
{
    if (pLight == nullptr)
        return;
    // Clears the terms first, so that nothing of an earlier setting remains beside the linear term
    // set next.
    pLight->setAttenuation(0.0f, 0.0f, 0.0f);
    pLight->setLinearAttenuation(flRange, LIGHT_RANGE_FRACTION);
}

void SetGlobalLightsSwitch(bool fOn)
{
    s_fGlobalLights = fOn;
}

bool IsGlobalLightsSwitchOn()
{
    return s_fGlobalLights;
}

// ---- records ---------------------------------------------------------------

LightAnimation* WaveLightAnimation::Clone() const
{
    return new WaveLightAnimation(*this);
}

bool WaveLightAnimation::IsActiveAt(INT32 iValue) const
{
    // Only the low byte counts: 260 becomes 4, which is active in a range of 2 to 6, and -1
    // becomes 255. The bounds are not reduced, so a first frame above 255 is never reached.
    const INT32 iByte = iValue & 0xFF;
    return iByte >= iFirstFrame && iByte <= iLastFrame;
}

void ReadWaveLightRecord(const UINT8* p, WaveLightAnimation& r)
{
    // The caller must supply WAVE_RECORD_SIZE bytes. Values are taken without checks; an unusable
    // period is dealt with in StepWave. The offsets must match WriteWaveLightRecord.
    r.uiFlags = GetLE32(p);
    r.flFlashProbability = GetLEFloat(p + 4);
    for (int i = 0; i < 3; ++i)
    {
        // Colour A fills bytes 8 to 19 and colour B bytes 20 to 31; for i = 1 they are read at 12
        // and 24.
        r.aflColourA[i] = GetLEFloat(p + 8 + 4 * i);
        r.aflColourB[i] = GetLEFloat(p + 20 + 4 * i);
    }
    r.flIntensityA = GetLEFloat(p + 32);
    r.flIntensityB = GetLEFloat(p + 36);
    r.flPeriod = GetLEFloat(p + 40);
    r.flSpeed = GetLEFloat(p + 44);
    r.flPathSpeed = GetLEFloat(p + 48);
    r.iFirstFrame = static_cast<INT32>(GetLE32(p + 52));
    r.iLastFrame = static_cast<INT32>(GetLE32(p + 56));
}

void WriteWaveLightRecord(const WaveLightAnimation& r, UINT8* p)
{
    PutLE32(p, r.uiFlags);
    PutLEFloat(p + 4, r.flFlashProbability);
    for (int i = 0; i < 3; ++i)
    {
        PutLEFloat(p + 8 + 4 * i, r.aflColourA[i]);
        PutLEFloat(p + 20 + 4 * i, r.aflColourB[i]);
    }
    PutLEFloat(p + 32, r.flIntensityA);
    PutLEFloat(p + 36, r.flIntensityB);
    PutLEFloat(p + 40, r.flPeriod);
    PutLEFloat(p + 44, r.flSpeed);
    PutLEFloat(p + 48, r.flPathSpeed);
    PutLE32(p + 52, static_cast<UINT32>(r.iFirstFrame));
    PutLE32(p + 56, static_cast<UINT32>(r.iLastFrame));
}

LightAnimation* KeyedLightAnimation::Clone() const
{
    return new KeyedLightAnimation(*this);
}

bool KeyedLightAnimation::IsActiveAt(INT32) const
{
    // The empty test must come first, since front and back of an empty vector are undefined. The
    // argument is ignored; flTime decides.
    return !keyFrames.empty() && flTime >= float(keyFrames.front()) &&
           flTime <= float(keyFrames.back());
}

void KeyedLightAnimation::AddKey(INT32 iFrame, float flIntensity, const srVector3T<float>& colour)
{
    // The three lists must grow together and the frames must ascend, because StepKeyed uses one
    // index for all of them and stops searching at the first later frame.
    keyFrames.push_back(iFrame);
    keyIntensities.push_back(flIntensity);
    keyColours.push_back(colour);
}

// ---- dvLight -----------------------------------------------------------------

dvLight::dvLight(srNode* pParent)
{
    setType(SR_LIGHT_POINT);
    // Both clocks start at creation; from 0, the first step would count all the time the tick
    // counter had already run.
    flLastUpdate = flLastPathStep = NowSeconds();
    if (pParent != nullptr)
        setParent(pParent, 1);
}

dvLight::~dvLight()
{
    // The animation and the path belong to the light. The lamp prop does not and is left alone.
    delete pAnimation;
    if (pPath != nullptr)
        GetObjectServices().FreePathAI(pPath);
}

void dvLight::copyFields(const dvLight& source)
{
    // The source must be a different light: the old animation and path are freed before the
    // source's are duplicated. CopyGameLight checks for this.
    std::memcpy(aflOwnerOffset, source.aflOwnerOffset, sizeof(aflOwnerOffset));
    delete pAnimation;
    pAnimation = source.pAnimation != nullptr ? source.pAnimation->Clone() : nullptr;
    fPulseRising = source.fPulseRising;
    if (pPath != nullptr)
        GetObjectServices().FreePathAI(pPath);
    pPath = source.pPath != nullptr ? GetObjectServices().PathAIDuplicate(source.pPath) : nullptr;
    iPathIndex = source.iPathIndex;
    iPathDirection = source.iPathDirection;
    flPhase = source.flPhase;
    pLampProp = source.pLampProp;
    fSaved = source.fSaved;
    // The copy keeps the source's phase but counts time from now, so a source that hasn't been
    // stepped for long doesn't cause a jump.
    flLastUpdate = flLastPathStep = NowSeconds();
    // A destination that already has a parent keeps it.
    if (source.getParent() != nullptr && getParent() == nullptr)
        setParent(source.getParent(), 1);
}

float dvLight::getEffectiveIntensity() const
{
    const float flIntensity = getIntensity();
    // The absolute value lets lights of negative intensity through. The test uses the intensity
    // before the environment's fade is applied.
    if (!s_fGlobalLights || std::fabs(flIntensity) <= DIM_INTENSITY)
        return 0.0f;
    return flIntensity * GetLightFadeFraction();
}

dvLight* ConstructGameLight(srNode* pParent)
{
    return new (std::nothrow) dvLight(pParent);
}

void CopyGameLight(dvLight* pDestination, const dvLight* pSource)
{
    if (pDestination == nullptr || pSource == nullptr || pDestination == pSource)
        return;
    // The library part is assigned by itself, then copyFields duplicates what the light owns. A
    // plain memberwise copy would leave two lights freeing the same animation and path.
    static_cast<srLight&>(*pDestination) = static_cast<const srLight&>(*pSource);
    pDestination->copyFields(*pSource);
}

void UpdateLightAnimation(dvLight* pLight)
{
    if (pLight == nullptr || pLight->pAnimation == nullptr)
        return;
    const float t = NowSeconds();
    // A keyed light is not advanced here; without SetLightKeyTime between calls it stays as it is.
    // It doesn't move along a path either, as StepPath is called from StepWave.
    if (pLight->pAnimation->Kind() == LIGHT_ANIM_KEYED)
        StepKeyed(pLight, static_cast<KeyedLightAnimation&>(*pLight->pAnimation));
    else if (pLight->pAnimation->Kind() == LIGHT_ANIM_WAVE)
        StepWave(pLight, static_cast<WaveLightAnimation&>(*pLight->pAnimation), t);
}

void RestartLightAnimation(dvLight* pLight)
{
    if (pLight == nullptr)
        return;
    if (LightAnimation* pAnimation = pLight->pAnimation)
    {
        if (pAnimation->Kind() == LIGHT_ANIM_KEYED)
        {
            auto& keyed = static_cast<KeyedLightAnimation&>(*pAnimation);
            keyed.flTime = 0.0f;
            keyed.iKeyIndex = 0;
            pLight->iPathIndex = 0;
            pLight->iPathDirection = 1;
        }
        else
        {
            auto& wave = static_cast<WaveLightAnimation&>(*pAnimation);
            // fPulseRising needs no reset: from phase 0 a falling step drops below 0 and turns at
            // once, giving the same phase as a rising one.
            pLight->setIntensity(wave.flIntensityA);
            if (wave.uiFlags & WAVE_COLOUR_FOLLOWS)
                pLight->setDiffuseColor(wave.aflColourA[0], wave.aflColourA[1], wave.aflColourA[2]);
        }
    }
    pLight->flPhase = 0.0f;
    pLight->flLastUpdate = pLight->flLastPathStep = NowSeconds();
}

void SetLightKeyTime(dvLight* pLight, float flTime)
{
    // Takes effect at the next UpdateLightAnimation, which also limits a time past the last key.
    // Other kinds of light are ignored.
    if (pLight != nullptr && pLight->pAnimation != nullptr &&
        pLight->pAnimation->Kind() == LIGHT_ANIM_KEYED)
        static_cast<KeyedLightAnimation*>(pLight->pAnimation)->flTime = flTime;
}

void SetLightOn(srLight* pLight, bool fOn)
{
    if (pLight == nullptr)
        return;
    if (fOn)
        pLight->clearFlag(SR_NODE_HIDDEN);
    else
        pLight->setFlag(SR_NODE_HIDDEN);
}

// ---- the status payload ----------------------------------------------------

namespace
{
void ApplyLightRecord(const UINT8* pRecord)
{
    // One byte longer than the stored field, so a name that fills all 128 bytes is still
    // terminated.
    char zName[LIGHT_STATUS_NAME_SIZE + 1] = {};
    std::memcpy(zName, pRecord, LIGHT_STATUS_NAME_SIZE);
    srClass* pFound = srRegistry::find(dvLight::sGetClassNode(), zName);
    if (pFound != nullptr)
        SetLightOn(static_cast<dvLight*>(pFound), pRecord[LIGHT_STATUS_NAME_SIZE] != 0);
}
} // namespace

std::vector<UINT8> EncodeLightStatus()
{
    std::vector<dvLight*> saved;
    for (dvLight* pLight : RegisteredLights())
        if (pLight->fSaved)
            saved.push_back(pLight);
    // A version byte, a 4-byte count and 129 bytes per light: two lights give 5 + 258 = 263 bytes.
    // The zero fill supplies the terminator and padding after each name.
    std::vector<UINT8> bytes(1 + 4 + saved.size() * LIGHT_STATUS_RECORD_SIZE, 0);
    bytes[0] = LIGHT_STATUS_VERSION;
    PutLE32(bytes.data() + 1, static_cast<UINT32>(saved.size()));
    UINT8* p = bytes.data() + 5;
    for (dvLight* pLight : saved)
    {
        // A name that fills the field is cut so that its terminator fits.
        const char* zName = pLight->getName();
        const size_t uiLength = std::min(std::strlen(zName), size_t(LIGHT_STATUS_NAME_SIZE - 1));
        std::memcpy(p, zName, uiLength);
        p[LIGHT_STATUS_NAME_SIZE] = pLight->isFlagSet(SR_NODE_HIDDEN) ? 0 : 1;
        p += LIGHT_STATUS_RECORD_SIZE;
    }
    return bytes;
}

bool ApplyLightStatus(const UINT8* pBytes, size_t uiSize, size_t* puiUsed)
{
    // The record size must equal the stride used in EncodeLightStatus, and ApplyLightRecord reads
    // exactly that many bytes.
    return ApplyStatusRecords<LIGHT_STATUS_RECORD_SIZE>(pBytes, uiSize, puiUsed, ApplyLightRecord);
}

bool SaveLightStatus(FileHandle hFile)
{
    return WriteStatusBytes(hFile, EncodeLightStatus());
}

bool LoadLightStatus(FileHandle hFile)
{
    return ReadStatusRecords<LIGHT_STATUS_RECORD_SIZE>(hFile, ApplyLightRecord);
}

// ---- the monster's fixed light ---------------------------------------------

MonFixedLight* ConstructMonFixedLight(srNode* pParent, bool fPulsing, float flRange,
                                      const srVector3T<float>& colourA,
                                      const srVector3T<float>& colourB)
{
    auto* pLight = new (std::nothrow) MonFixedLight();
    if (pLight == nullptr)
        return nullptr;
    if (pParent != nullptr)
        pLight->setParent(pParent, 1);
    pLight->colourA = colourA;
    pLight->colourB = colourB;
    pLight->fPulsing = fPulsing;
    pLight->setName(MON_FIXED_LIGHT_NAME);
    pLight->setType(SR_LIGHT_POINT);
    pLight->setLightFlags(SR_LIGHT_ATTENUATED | SR_LIGHT_DIFFUSE);
    SetLightRangeAttenuation(pLight, flRange);
    pLight->setCutOff(MON_CUT_OFF);
    pLight->setSpecularColor(0, 0, 0);
    pLight->setDiffuseColor(colourA.x, colourA.y, colourA.z);
    // The light starts hidden and UpdateMonFixedLight doesn't change that, so it has to be
    // switched on separately, for example with SetLightOn.
    pLight->setFlag(SR_NODE_HIDDEN);
    pLight->flStartTime = RateTimerSeconds();
    return pLight;
}

MonFixedLight* CopyMonFixedLight(const MonFixedLight* pSource)
{
    if (pSource == nullptr)
        return nullptr;
    auto* pLight = new (std::nothrow) MonFixedLight();
    if (pLight == nullptr)
        return nullptr;
    static_cast<srLight&>(*pLight) = static_cast<const srLight&>(*pSource);
    pLight->flHeightOffset = pSource->flHeightOffset;
    pLight->colourA = pSource->colourA;
    pLight->colourB = pSource->colourB;
    pLight->fPulsing = pSource->fPulsing;
    if (pSource->getParent() != nullptr)
        pLight->setParent(pSource->getParent(), 1);
    // The fading state is not copied, and the intensity is set back to full, so a copy of a
    // half-faded light starts bright and with a fresh clock.
    pLight->setIntensity(1.0f);
    pLight->setFlag(SR_NODE_HIDDEN);
    pLight->flStartTime = RateTimerSeconds();
    return pLight;
}

void SetMonFixedLightRange(MonFixedLight* pLight, float flRange)
{
    if (pLight == nullptr)
        return;
    // The constant term is kept here, unlike in SetLightRangeAttenuation; the last term is cleared
    // and the linear one is then set for the new range.
    pLight->setAttenuation(pLight->getConstantAttenuation(), pLight->getLinearAttenuation(), 0.0f);
    pLight->setLinearAttenuation(flRange, LIGHT_RANGE_FRACTION);
}

void UpdateMonFixedLight(MonFixedLight* pLight, const srVector3T<float>& position)
{
    if (pLight == nullptr)
        return;
    const float a = RateTimerSeconds() - pLight->flStartTime;
    // Fading takes precedence over pulsing, so the colour stays where it was. After 3 seconds the
    // intensity is 0.7; from 10 seconds on it is held at 0, though the light is neither hidden nor
    // deleted.
    if (pLight->fFadingOut)
        pLight->setIntensity(1.0f - std::min(a * MON_FADE_PER_SECOND, 1.0f));
    else if (pLight->fPulsing)
    {
        const float b = a * MON_PULSE_PER_SECOND;
        // The fraction of b is the position in the cycle and c the share of colour A. At 0 seconds
        // c is 0.5, at 10 seconds the sine is 1 and the colour is A, and at 30 seconds it is -1
        // and the colour is B.
        const float c = (std::sin((b - std::floor(b)) * TWO_PI) + 1.0f) * 0.5f;
        const srVector3T<float>& ca = pLight->colourA;
        const srVector3T<float>& cb = pLight->colourB;
        pLight->setDiffuseColor(c * ca.x + (1 - c) * cb.x, c * ca.y + (1 - c) * cb.y,
                                c * ca.z + (1 - c) * cb.z);
    }
    pLight->setLocation(double(position.x), double(position.y + pLight->flHeightOffset),
                        double(position.z));
}

void FadeOutMonFixedLight(MonFixedLight* pLight)
{
    if (pLight == nullptr)
        return;
    pLight->fFadingOut = true;
    // The start time now counts the fade instead of the pulse. Calling this again during a fade
    // starts it over from full intensity.
    pLight->flStartTime = RateTimerSeconds();
}
