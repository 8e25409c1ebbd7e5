#pragma once
// The file form the missile and spell tables share: a record count, a word
// that is not used, then per record a skipped 4-byte word and the record.

#include "platform/Types.h"

// Reads every record into a new block (std::malloc; null for no records).
// A count the file cannot hold fails before anything is allocated; any
// failed read frees what was read. The file is closed in every case.
bool LoadPrefixedRecordTable(const char* zPath, UINT32 uiRecordSize, void** ppBlock,
                             UINT32* puiCount);
