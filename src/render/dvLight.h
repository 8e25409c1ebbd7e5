#pragma once
// The engine's lights. dvLight is a library light that can carry a light
// animation (a pulse, a flash, a one-way ramp or keyed brightness and
// colour), move along a path, flash the texture of a lamp prop with it, and
// have its on/off state saved with the level ("LGHT"). The monster's fixed
// light is a plain library light that pulses between two colours and fades
// out with its monster.
//
// A light is off while its node flag 0 is set. Its strength as the device
// sees it is its intensity times the fade fraction of the environment; a
// light that is too dim, or any light while the global lights switch is off,
// gives none.

#include <vector>

#include "platform/FileManager.h"
#include "platform/Types.h"
#include "render/dvClassIds.h"
#include "sr/srLight.h"

class PathAI;
class Prop;

// The strength a light keeps at its range.
inline constexpr double LIGHT_RANGE_FRACTION = 0.0019569471;
// Range with linear attenuation: the other terms 0, then the linear term.
void SetLightRangeAttenuation(srLight* pLight, float flRange);

// The global lights switch (initially on); renders without lights clear it.
void SetGlobalLightsSwitch(bool fOn);
bool IsGlobalLightsSwitchOn();

// ---- light animation records -----------------------------------------------
inline constexpr UINT32 LIGHT_ANIM_WAVE = 1;
inline constexpr UINT32 LIGHT_ANIM_KEYED = 2;

// Wave flag bits.
inline constexpr UINT32 WAVE_MODE_MASK = 0x03;
inline constexpr UINT32 WAVE_MODE_PULSE = 0;
inline constexpr UINT32 WAVE_MODE_FLASH = 1;
inline constexpr UINT32 WAVE_MODE_STEADY = 2;
inline constexpr UINT32 WAVE_MODE_RAMP = 3;
inline constexpr UINT32 WAVE_COLOUR_FOLLOWS = 0x08;
inline constexpr UINT32 WAVE_HAS_PATH = 0x10;
inline constexpr UINT32 WAVE_PATH_BACK_AND_FORTH = 0x20;
inline constexpr UINT32 WAVE_FRAME_BOUNDED = 0x40;
// The stored record: fifteen 4-byte values.
inline constexpr UINT32 WAVE_RECORD_SIZE = 60;

class LightAnimation
{
  public:
    explicit LightAnimation(UINT32 uiKind) : m_uiKind(uiKind) {}
    virtual ~LightAnimation() = default;
    virtual LightAnimation* Clone() const = 0;
    virtual bool IsActiveAt(INT32 iValue) const = 0;
    UINT32 Kind() const { return m_uiKind; }

  private:
    UINT32 m_uiKind;
};

class WaveLightAnimation final : public LightAnimation
{
  public:
    WaveLightAnimation() : LightAnimation(LIGHT_ANIM_WAVE) {}
    LightAnimation* Clone() const override;
    // The value taken as a byte lies within the first..last active frame.
    bool IsActiveAt(INT32 iValue) const override;

    UINT32 uiFlags = 0;
    float flFlashProbability = 0.0f;
    float aflColourA[3] = {0, 0, 0};
    float aflColourB[3] = {0, 0, 0};
    float flIntensityA = 0.0f;
    float flIntensityB = 0.0f;
    float flPeriod = 1.0f; // seconds
    float flSpeed = 1.0f;
    float flPathSpeed = 0.0f; // path points per second
    INT32 iFirstFrame = 0;
    INT32 iLastFrame = 0;
};

// The record as stored, little-endian (the intensities as written: the
// level reader orders them).
void ReadWaveLightRecord(const UINT8* pBytes, WaveLightAnimation& record);
void WriteWaveLightRecord(const WaveLightAnimation& record, UINT8* pBytes);

class KeyedLightAnimation final : public LightAnimation
{
  public:
    KeyedLightAnimation() : LightAnimation(LIGHT_ANIM_KEYED) {}
    LightAnimation* Clone() const override;
    // The current time lies within the first and the last key frame.
    bool IsActiveAt(INT32 iValue) const override;
    // Appends a key (frames ascending).
    void AddKey(INT32 iFrame, float flIntensity, const srVector3T<float>& colour);

    std::vector<INT32> creatorValues;
    std::vector<INT32> keyFrames;
    std::vector<float> keyIntensities;
    std::vector<srVector3T<float>> keyColours;
    INT32 iKeyIndex = 0;
    float flTime = 0.0f; // a frame number, set from outside
    INT32 iCreatorInt = 0;
    float flCreatorFloat = 0.0f;
};

// ---- dvLight -------------------------------------------------------------------

class dvLight : public srClassSupport<dvLight, srLight, DV_CLASS_LIGHT>
{
  public:
    static const char* sGetClassName() { return "dvLight"; }

    dvLight() : dvLight(nullptr) {}
    explicit dvLight(srNode* pParent);
    ~dvLight() override;

    void copyFields(const dvLight& source);
    float getEffectiveIntensity() const override;

    float aflOwnerOffset[3] = {0, 0, 0};
    LightAnimation* pAnimation = nullptr; // owned
    bool fPulseRising = true;
    bool fSaved = false;
    float flLastUpdate = 0.0f; // seconds
    float flPhase = 0.0f;
    PathAI* pPath = nullptr; // owned
    INT32 iPathIndex = 0;
    float flLastPathStep = 0.0f;
    INT32 iPathDirection = 1;
    Prop* pLampProp = nullptr;
};

dvLight* ConstructGameLight(srNode* pParent);
void CopyGameLight(dvLight* pDestination, const dvLight* pSource);
void UpdateLightAnimation(dvLight* pLight);
void RestartLightAnimation(dvLight* pLight);
void SetLightKeyTime(dvLight* pLight, float flTime);
void SetLightOn(srLight* pLight, bool fOn);

// ---- the level-status payload "LGHT" ---------------------------------------
inline constexpr UINT8 LIGHT_STATUS_VERSION = 1;
inline constexpr UINT32 LIGHT_STATUS_NAME_SIZE = 128;
inline constexpr UINT32 LIGHT_STATUS_RECORD_SIZE = LIGHT_STATUS_NAME_SIZE + 1;

// The saved lights (saved flag set, registry order): version, count, then
// name and on byte per light. False when the file refuses the bytes.
bool SaveLightStatus(FileHandle hFile);
// Switches every named light that exists; unknown names are skipped. False
// only when the payload ends early.
bool LoadLightStatus(FileHandle hFile);
// The same over bytes in memory (the file forms read and write these).
std::vector<UINT8> EncodeLightStatus();
bool ApplyLightStatus(const UINT8* pBytes, size_t uiSize, size_t* puiUsed);

// ---- the monster's fixed light ---------------------------------------------
class MonFixedLight : public srLight
{
  public:
    MonFixedLight() : srLight(1) {}

    float flHeightOffset = 0.0f;
    srVector3T<float> colourA{0, 0, 0};
    srVector3T<float> colourB{0, 0, 0};
    float flStartTime = 0.0f; // seconds of the world's rate timer
    bool fPulsing = false;
    bool fFadingOut = false;

  protected:
    MonFixedLight(const MonFixedLight& other) = default;
};

MonFixedLight* ConstructMonFixedLight(srNode* pParent, bool fPulsing, float flRange,
                                      const srVector3T<float>& colourA,
                                      const srVector3T<float>& colourB);
MonFixedLight* CopyMonFixedLight(const MonFixedLight* pSource);
void SetMonFixedLightRange(MonFixedLight* pLight, float flRange);
void UpdateMonFixedLight(MonFixedLight* pLight, const srVector3T<float>& position);
void FadeOutMonFixedLight(MonFixedLight* pLight);
