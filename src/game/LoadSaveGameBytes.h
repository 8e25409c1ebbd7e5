#pragma once
// Small helpers the saved-game modules share: little-endian words inside
// chunks, chunk ids as text, and names.

#include <string>

#include "game/Chunk.h"
#include "game/LoadSaveGame.h"
#include "platform/Types.h"

inline bool WriteChunkU32(CChunkFile* pFile, UINT32 uiValue)
{
    const UINT8 abBytes[4] = {UINT8(uiValue), UINT8(uiValue >> 8), UINT8(uiValue >> 16),
                              UINT8(uiValue >> 24)};
    return pFile->Write(abBytes, 4);
}

inline bool ReadChunkU32(CChunkFile* pFile, UINT32* puiValue)
{
    UINT8 abBytes[4] = {};
    const bool fOk = pFile->Read(abBytes, 4);
    *puiValue = UINT32(abBytes[0]) | (UINT32(abBytes[1]) << 8) | (UINT32(abBytes[2]) << 16) |
                (UINT32(abBytes[3]) << 24);
    return fOk;
}

inline bool WriteChunkU8(CChunkFile* pFile, UINT8 ubValue)
{
    return pFile->Write(&ubValue, 1);
}

inline bool ReadChunkU8(CChunkFile* pFile, UINT8* pubValue)
{
    *pubValue = 0;
    return pFile->Read(pubValue, 1);
}

// "GSTA" for the id of "GSTA"; unprintable bytes as '?'.
inline std::string ChunkIDText(UINT32 uiChunkID)
{
    std::string text(4, '?');
    for (int i = 0; i < 4; ++i)
    {
        const char c = char((uiChunkID >> (8 * i)) & 0xFF);
        if (c >= 0x20 && c < 0x7F)
            text[size_t(i)] = c;
    }
    return text;
}

inline char ToLowerAscii(char c)
{
    return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c;
}

// A wide name typed by the player as the narrow name of a file (UTF-8); the
// name check then decides whether it may become one.
std::string NarrowSaveName(const char16_t* wzName);

// The owner of a chunk id at a place, null without one; and the owner of a
// chunk inside a level's status container (either place).
const SaveChunkOwner* FindSaveChunkOwner(SaveChunkPlace place, UINT32 uiChunkID);
const SaveChunkOwner* FindLevelChunkOwner(UINT32 uiChunkID);
