#pragma once
// Arrays of fixed-size records written to and read from the platform's
// files. The bytes in the file are the records one after another, each
// 32-bit field little-endian; writers go through a buffer of 256 records,
// which the file does not show.

#include "platform/FileManager.h"
#include "platform/Types.h"

bool WriteRecords16(FileHandle hFile, const void* pArray, INT32 iCount);
bool WriteRecords12(FileHandle hFile, const void* pArray, INT32 iCount);
bool WriteRecords8(FileHandle hFile, const void* pArray, INT32 iCount);
bool ReadRecords16(FileHandle hFile, void* pArray, INT32 iCount);
bool ReadRecords12(FileHandle hFile, void* pArray, INT32 iCount);
bool ReadRecords8(FileHandle hFile, void* pArray, INT32 iCount);
