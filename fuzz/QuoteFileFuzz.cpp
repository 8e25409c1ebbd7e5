// Fuzzes the party's quote files: the input is a member's .MSG quote file,
// read as the quote manager reads it. Every kind's text is fetched as a
// quote's text is (its last character dropped, wrapped in quotes), timed as
// a quote without voice is, and a speaker is picked for each kind among the
// members that have a text for it.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "FuzzSupport.h"
#include "game/GameplayInit.h"
#include "npc/NPCScripting.h"
#include "npc/Quotes.h"
#include "platform/Clock.h"

namespace
{
constexpr const char* QUOTE_PATH = "Data\\Quotes\\PCs\\m_aggr10.MSG";
constexpr INT32 KINDS_ASKED[] = {0, 1, 2, 5, 10, 14, 15, 63, 127, 145, 146, 500, -1};

void Prepare()
{
    static bool s_fDone = false;
    if (s_fDone)
        return;
    s_fDone = true;
    fuzz::QuietFailures();
    fuzz::GameDirectory();
    if (!ResetGameStatus(false))
        return;
    for (INT32 iSlot = 0; iSlot < 2; ++iSlot)
    {
        gStatus.XChar[iSlot].fOccupied = 1;
        gStatus.XChar[iSlot].iNPCIndex = -1;
        PCRecord& pc = gStatus.Char[iSlot];
        pc.iGender = GENDER_MALE;
        pc.iPersonality = 0;
        pc.iVoice = 0;
        pc.uiHP = pc.uiHPMax = 10;
    }
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t uiSize)
{
    Prepare();
    fuzz::WriteGameFile(QUOTE_PATH, pData, uiSize);
    UINT32 uiTotal = 0;
    for (INT32 iKind : KINDS_ASKED)
    {
        INT32 iValue = 0;
        if (GetPCQuoteText(&gStatus.Char[0], iKind, &iValue))
            uiTotal += NPCSpeechDuration(SharedQuoteText());
        uiTotal += static_cast<UINT32>(PickQuoteSpeaker(iKind, -1) + 1);
    }
    return uiTotal == 0xFFFFFFFF ? 1 : 0;
}
