// The message box's "TEXT" chunk of a saved game: the file is walked as a
// chunk file, every TEXT chunk in it is read into the four buffers, and the
// buffers are then used as the main game screen uses a loaded game's: their
// times turned back into clock values, their word links rebuilt, every
// buffer scrolled, drawn and hovered.

#include <cstdint>
#include <cstring>

#include "FuzzSupport.h"
#include "game/Chunk.h"
#include "game/GameplayInit.h"
#include "mainscreen/MGSTextBox.h"
#include "mainscreen/MainGameScreen.h"

namespace
{
constexpr const char* SAVE_PATH = "text.sav";
constexpr UINT32 ID_TEXT = MakeChunkID("TEXT");
constexpr int MAX_CHUNKS = 64;
// Older game states keep three buffers; the first byte picks one or the other.
constexpr float OLD_STATUS_VERSION = 1.0f;

void UseBuffers()
{
    MGSTextBoxLineTimesToClock();
    MGSTextBoxRebuildLinks();
    for (INT32 b = 0; b < TEXT_BUFFER_COUNT; ++b)
    {
        MGSTextBoxSelectBuffer(b);
        MGSTextBoxSetTopLine(0);
        MGSTextBoxDrawLines(false);
        MGSTextBoxScrollToEnd();
        MGSTextBoxShowLastMessage();
        MGSTextBoxSetHoverLine(static_cast<INT32>(gpMGSV->uiTopLine[b]), b);
        MGSTextBoxHoverLinkAt(b, TEXT_BOX_LEFT + 20, TEXT_BOX_TOP + 2);
        MGSTextBoxDrawLines(false);
        INT32 iLine = -1;
        const TextLink* pLink = MGSTextBoxLinkAt(b, TEXT_BOX_LEFT + 20, TEXT_BOX_TOP + 2, &iLine);
        char16_t wzWord[16];
        MGSTextBoxGetLinkText(pLink, wzWord, sizeof(wzWord), b, iLine);
    }
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t uiSize)
{
    fuzz::QuietFailures();
    fuzz::GameDirectory();
    fuzz::WriteGameFile(SAVE_PATH, pData, uiSize);
    MGSVars vars;
    std::memset(&vars, 0, sizeof(vars));
    vars.iTextLeft = TEXT_BOX_LEFT;
    vars.iTextTop = TEXT_BOX_TOP;
    vars.iTextRight = TEXT_BOX_RIGHT;
    vars.iTextBottom = TEXT_BOX_BOTTOM;
    vars.iTextFont = -1;
    vars.fFollowNewest = 1;
    gpMGSV = &vars;
    gStatus.flVersion = uiSize > 0 && (pData[0] & 1) != 0 ? OLD_STATUS_VERSION : GAME_STATUS_VERSION;
    for (INT32 b = 0; b < TEXT_BUFFER_COUNT; ++b)
        gStatus.uiTextBoxLinesShown[b] = MAX_TEXT_BOX_LINES;
    CChunkFile file;
    if (file.OpenRead(SAVE_PATH))
    {
        for (int i = 0; i < MAX_CHUNKS && file.BeginChunk(); ++i)
        {
            if (file.GetChunkID() == ID_TEXT)
                MGSTextBoxLoad(&file);
            file.SkipChunk();
            file.EndChunk();
        }
        file.Close();
        UseBuffers();
    }
    MGSTextBoxFreeAll();
    gpMGSV = nullptr;
    return 0;
}
