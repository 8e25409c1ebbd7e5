#pragma once
// The seventeen quality switches (0 to 16). Each trades picture quality or
// detail against speed and memory and takes effect at once, on the rendering
// device or on a value the game reads; the states are kept in gpQuality so
// that the options screen can show them and the configuration file store them.
//
//  switch  on                      off
//  0, 1    stored only
//  2       magnification filtered  unfiltered
//  3       minification filtered   unfiltered
//  4       mipmapping blended      none
//  5       device flag 0 on        off
//  6       LOD distance 1.0        0.8
//  7       LOD bias at most 0.3    at least 0.7
//  8       LOD bias at most 0.1    at least 0.9
//  9       effects hang nodes and lights into the world (read by their users)
//  10      the sky pass
//  11      texture reduction 0     1
//  12      texture cache 32 MB     16 MB
//  13      swap interval 1         0
//  14      full monster animation sets (read by their users)
//  15      footstep sounds (read by their users)
//  16      texel bias 0.5          0.0

#include "platform/FileManager.h"
#include "platform/Types.h"

inline constexpr UINT32 QUALITY_COUNT = 17;
inline constexpr UINT32 QUALITY_BLOCK_VERSION = 1;
inline constexpr UINT32 QUALITY_SKY_PASS = 10;
inline constexpr UINT32 QUALITY_TEXEL_BIAS = 16;

struct QualityRecord
{
    UINT8 aubSwitch[QUALITY_COUNT];
};

extern QualityRecord* gpQuality;

void QualityInit();
void QualityFree();
void ApplyQualitySwitch(UINT32 uiSwitch, INT32 iFlag);
void QualityOn(UINT32 uiSwitch);
void QualityOff(UINT32 uiSwitch);
void QualityAllOn();
void QualityAllOff();
bool GetQualitySwitch(UINT32 uiSwitch);
// The block stored in the configuration file: a 32-bit version (1) and the
// 17 state bytes. A short read or another version applies nothing.
bool ReadQualitySettings(FileHandle hFile);
bool WriteQualitySettings(FileHandle hFile);

// The level-of-detail values of animated models.
float GetLODDistanceFactor();
float GetLODBias();
