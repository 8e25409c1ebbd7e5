/*
 * Finds, reads and queries the table of pauses that belongs to a voice. ReadGapFile derives the
 * table's path from the voice's path and refills the list. InGap then takes the sound's elapsed
 * time and lets InGapAt compare it with the stretches. The list's fInGap flag carries the last
 * answer over to the next query.
 */
#include "npc/gap.h"

#include "platform/DebugOutput.h"
#include "platform/FileManager.h"
#include "platform/LittleEndian.h"

namespace
{
constexpr const char* GAP_DIRECTORY = "GAP";
constexpr const char* GAP_EXTENSION = ".gap";
constexpr UINT32 GAP_PAIR_SIZE = 8;
// A table longer than this is no gap table of a voice.
constexpr UINT32 GAP_MAX_FILE_SIZE = 1u << 20;
} // namespace

// "Dir\Line.01.wav" gives "Dir\GAP\Line.01.gap", since the last dot alone counts; a voice without
// a directory gives "GAP\Name.gap".
std::string GapFilePath(const char* zVoicePath)
{
    const std::string voice = zVoicePath != nullptr ? zVoicePath : "";
    const size_t slash = voice.find_last_of("\\/");
    const std::string directory = slash == std::string::npos ? "" : voice.substr(0, slash);
    std::string name = slash == std::string::npos ? voice : voice.substr(slash + 1);
    // Only the file name's own extension goes: a dot in a directory name stays.
    const size_t dot = name.find_last_of('.');
    if (dot != std::string::npos)
        name.resize(dot);
    std::string path =
        directory.empty() ? std::string(GAP_DIRECTORY) : directory + "\\" + GAP_DIRECTORY;
    return path + "\\" + name + GAP_EXTENSION;
}

void FreeGapList(GapList* pList)
{
    if (pList == nullptr)
        return;
    pList->Stretches.clear();
    pList->Stretches.shrink_to_fit();
    pList->iCursor = 0;
    pList->fInGap = 0;
}

void ReadGapFile(const char* zVoicePath, GapList* pList)
{
    if (pList == nullptr)
        return;
    FreeGapList(pList);
    const std::string path = GapFilePath(zVoicePath);
    const FileHandle file = FileOpen(path.c_str(), FILE_ACCESS_READ | FILE_OPEN_EXISTING, false);
    if (file == 0)
        return;
    const UINT32 uiSize = FileGetSize(file);
    // Tested before the buffer is made, so a huge file costs no memory.
    if (uiSize > GAP_MAX_FILE_SIZE)
    {
        DEBUG_MSG(FormatString("Gap table %s of %u bytes refused", path.c_str(), uiSize));
        FileClose(file);
        return;
    }
    std::vector<UINT8> bytes(uiSize);
    UINT32 uiRead = 0;
    // A failed read counts as no bytes, which leaves the list empty.
    if (uiSize > 0 && !FileRead(file, bytes.data(), uiSize, &uiRead))
        uiRead = 0;
    FileClose(file);
    // A trailing lone value (or part of one) is ignored.
    for (UINT32 uiAt = 0; uiAt + GAP_PAIR_SIZE <= uiRead; uiAt += GAP_PAIR_SIZE)
        pList->Stretches.push_back({static_cast<INT32>(GetLE32(&bytes[uiAt])),
                                    static_cast<INT32>(GetLE32(&bytes[uiAt + 4]))});
}

bool InGapAt(UINT32 uiElapsedMs, GapList* pList)
{
    if (pList == nullptr)
        return false;
    // The wider signed type lets the unsigned time be compared with signed bounds without
    // wrapping.
    const INT64 llTime = uiElapsedMs;
    bool fInGap = false;
    for (const GapStretch& stretch : pList->Stretches)
    {
        // The first stretch that has not ended decides, which needs rising order. Both bounds are
        // exclusive: 100 to 200 is a gap from 101 to 199.
        if (stretch.iEnd < llTime)
            continue;
        fInGap = stretch.iStart < llTime && llTime < stretch.iEnd;
        break;
    }
    // The line goes out when a gap begins, not every frame it lasts.
    if (fInGap && pList->fInGap == 0)
        DEBUG_MSG(FormatString("Gap Started at %u", uiElapsedMs));
    pList->fInGap = fInGap ? 1 : 0;
    return fInGap;
}

bool InGap(SoundId soundId, GapList* pList)
{
    if (pList == nullptr)
        return false;
    if (pList->Stretches.empty())
    {
        pList->fInGap = 0;
        return false;
    }
    return InGapAt(SoundElapsedMs(soundId), pList);
}
