#pragma once
// Little-endian fields of the processed level, read one by one from the
// file position. Each is true only when all of its bytes were read.

#include <cstddef>

#include "platform/FileManager.h"
#include "platform/Types.h"

bool ReadLevelBytes(FileHandle hFile, void* pData, size_t uiSize);
bool ReadLevelU8(FileHandle hFile, UINT8* pValue);
bool ReadLevelS16(FileHandle hFile, INT16* pValue);
bool ReadLevelU32(FileHandle hFile, UINT32* pValue);
bool ReadLevelF32(FileHandle hFile, float* pValue);
bool ReadLevelFloats(FileHandle hFile, float* pValues, size_t uiCount);
