/*
 * Turns numbered on/off switches into settings of the rendering device, of the video code and of
 * two level-of-detail values kept here, and records each state as 0 or 1. Single changes,
 * all-at-once changes and the stored block all go through ApplyQualitySwitch, which runs the
 * effect first and then stores the state. QualityInit has to run before states can be kept:
 * without the record the effects still happen, but every switch reads back as off.
 */
#include "render/Quality.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "render/Video2.h"
#include "sr/srAssert.h"
#include "sr/srGERD.h"

QualityRecord* gpQuality = nullptr;

namespace
{
constexpr UINT32 MEGABYTE = 1048576;
float s_flLODDistanceFactor = 1.0f;
float s_flLODBias = 0.5f;

// Toggles device enable flag 0 until its state equals the wanted one.
void SetDeviceFlagZero(bool fOn)
{
    srGERD* pDevice = GetRenderDevice();
    if (!pDevice)
        return;
    // The device is only toggled here, so its state is asked before each try; the limit of two
    // ends the loop on a device that never reports the wanted state.
    for (int i = 0; i < 2 && pDevice->isEnabled(SR_ENABLE_SPECULAR) != fOn; ++i)
        pDevice->toggle(SR_ENABLE_SPECULAR);
}

void ApplyEffect(UINT32 uiSwitch, bool fOn)
{
    srGERD* pDevice = GetRenderDevice();
    switch (uiSwitch)
    {
    case 2:
        if (pDevice)
            pDevice->setTextureDefaultMagFilter(fOn ? 3 : 0);
        break;
    case 3:
        if (pDevice)
            pDevice->setTextureDefaultMinFilter(fOn ? 3 : 0);
        break;
    case 4:
        if (pDevice)
            pDevice->setTextureDefaultMipmap(fOn ? 2 : 0);
        break;
    case 5:
        SetDeviceFlagZero(fOn);
        break;
    case 6:
        s_flLODDistanceFactor = fOn ? 1.0f : 0.8f;
        break;
    case 7:
        // The bias moves only as far as the limit demands, so the result depends on its earlier
        // value: from 0.5, switch 7 on gives 0.3 and switch 8 on gives 0.1; switch 7 off then
        // lifts it to 0.7.
        s_flLODBias = fOn ? std::min(s_flLODBias, 0.3f) : std::max(s_flLODBias, 0.7f);
        break;
    case 8:
        s_flLODBias = fOn ? std::min(s_flLODBias, 0.1f) : std::max(s_flLODBias, 0.9f);
        break;
    case 11:
        SetTextureReduction(fOn ? 0 : 1);
        break;
    case 12:
        SetTextureCacheSize((fOn ? 32 : 16) * MEGABYTE);
        break;
    case 13:
        SetSwapInterval(fOn);
        break;
    case 16:
        SetTexelBias(fOn ? 0.5f : 0.0f);
        break;
    default:
        break; // stored only; their users read the state
    }
}
} // namespace

void QualityInit()
{
    if (!gpQuality)
        gpQuality = static_cast<QualityRecord*>(std::calloc(1, sizeof(QualityRecord)));
    SR_ASSERT(gpQuality);
    // A repeated call keeps the allocation and resets the states to 0. No effect is run to match,
    // so the LOD values stay as they were.
    if (gpQuality)
        std::memset(gpQuality, 0, sizeof(QualityRecord));
}

void QualityFree()
{
    std::free(gpQuality);
    gpQuality = nullptr;
}

void ApplyQualitySwitch(UINT32 uiSwitch, INT32 iFlag)
{
    if (uiSwitch >= QUALITY_COUNT)
        return;
    bool fOn = iFlag != 0;
    ApplyEffect(uiSwitch, fOn);
    if (gpQuality)
        gpQuality->aubSwitch[uiSwitch] = fOn ? 1 : 0;
}

void QualityOn(UINT32 uiSwitch)
{
    ApplyQualitySwitch(uiSwitch, 1);
}

void QualityOff(UINT32 uiSwitch)
{
    ApplyQualitySwitch(uiSwitch, 0);
}

void QualityAllOn()
{
    for (UINT32 i = 0; i < QUALITY_COUNT; ++i)
        QualityOn(i);
}

void QualityAllOff()
{
    for (UINT32 i = 0; i < QUALITY_COUNT; ++i)
        QualityOff(i);
}

bool GetQualitySwitch(UINT32 uiSwitch)
{
    return uiSwitch < QUALITY_COUNT && gpQuality && gpQuality->aubSwitch[uiSwitch] != 0;
}

bool ReadQualitySettings(FileHandle hFile)
{
    UINT8 aubBlock[4 + QUALITY_COUNT];
    UINT32 uiRead = 0;
    // All 21 bytes must arrive before the first switch is touched, so a short block cannot leave
    // half the settings changed.
    if (!FileRead(hFile, aubBlock, sizeof(aubBlock), &uiRead) || uiRead != sizeof(aubBlock))
        return false;
    UINT32 uiVersion = UINT32(aubBlock[0]) | (UINT32(aubBlock[1]) << 8) |
                       (UINT32(aubBlock[2]) << 16) | (UINT32(aubBlock[3]) << 24);
    if (uiVersion != QUALITY_BLOCK_VERSION)
        return false;
    // Ascending order matters for the shared LOD bias: with 7 on and 8 off, 0.5 becomes 0.3 and
    // then 0.9.
    for (UINT32 i = 0; i < QUALITY_COUNT; ++i)
        ApplyQualitySwitch(i, aubBlock[4 + i] != 0 ? 1 : 0);
    return true;
}

bool WriteQualitySettings(FileHandle hFile)
{
    UINT8 aubBlock[4 + QUALITY_COUNT];
    // Lowest byte first, as the reader puts it together: version 1 is stored as 1, 0, 0, 0.
    for (UINT32 i = 0; i < 4; ++i)
        aubBlock[i] = static_cast<UINT8>(QUALITY_BLOCK_VERSION >> (8 * i));
    for (UINT32 i = 0; i < QUALITY_COUNT; ++i)
        aubBlock[4 + i] = GetQualitySwitch(i) ? 1 : 0;
    UINT32 uiWritten = 0;
    return FileWrite(hFile, aubBlock, sizeof(aubBlock), &uiWritten) &&
           uiWritten == sizeof(aubBlock);
}

float GetLODDistanceFactor()
{
    return s_flLODDistanceFactor;
}

float GetLODBias()
{
    return s_flLODBias;
}
