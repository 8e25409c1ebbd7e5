/*
 * Rolls dice, does integer and angle arithmetic, formats text into static buffers and picks party
 * slots by the state of their characters. The wide conversions write one shared buffer and allow
 * for input that already lies in it. Slot choice reads each candidate through ReadSlotState, which
 * copies the needed fields out of the gStatus arrays, so both arrays must exist before a slot can
 * qualify. NextPartySlot and RandomPartyMember test candidates with SlotPasses and call
 * WidenFilters when none fits, while RandomPartyMembers gathers a list and loosens its filters in
 * its own order.
 */
#include "game/UtilityFunctions.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstring>
#include <vector>

#include "game/CharacterRecord.h"
#include "game/GameplayInit.h"
#include "platform/Clock.h"
#include "platform/DebugOutput.h"
#include "platform/Format.h"
#include "platform/WideString.h"
#include "sr/srAssert.h"

namespace
{
char gzNarrowBuffer[NARROW_FORMAT_BUFFER_SIZE];
// Shared by FormatWide, NarrowToWide and WideToNarrow; WideToNarrow uses its
// bytes for narrow text.
char16_t gwzWideBuffer[WIDE_FORMAT_BUFFER_SIZE];

// Compares byte addresses over the half-open range of all 8192 bytes (4096 units of two), so the
// address just past the end counts as outside.
bool PointsIntoWideBuffer(const void* pText)
{
    const char* p = static_cast<const char*>(pText);
    const char* pStart = reinterpret_cast<const char*>(gwzWideBuffer);
    return p >= pStart && p < pStart + sizeof(gwzWideBuffer);
}

// State of a party slot as the party-member filters read it.
struct SlotState
{
    bool fOccupied;
    UINT32 uiHP;
    UINT32 uiWorstCondition;
    INT32 iGender;
};

// Returns false and leaves pState unwritten when an array is missing or the slot is out of range.
// The arrays are tested again after the assertions because the code allows for srAssertFail
// returning.
bool ReadSlotState(INT32 iSlot, SlotState* pState)
{
    if (gStatus.Char == nullptr)
    {
        srAssertFail("pStatus->Char != NULL", __FILE__, __LINE__, nullptr);
    }
    if (gStatus.XChar == nullptr)
    {
        srAssertFail("pStatus->XChar != NULL", __FILE__, __LINE__, nullptr);
    }
    if (gStatus.Char == nullptr || gStatus.XChar == nullptr || iSlot < 0 ||
        iSlot >= INT32(MAX_CHARS))
    {
        return false;
    }
    const PCRecord& pc = gStatus.Char[iSlot];
    pState->fOccupied = gStatus.XChar[iSlot].fOccupied != 0;
    pState->uiHP = pc.uiHP;
    pState->uiWorstCondition = pc.uiWorstCondition;
    pState->iGender = pc.iGender;
    return true;
}

// Both conditions must hold: 5 hit points with worst condition 18 is not alive, and neither is 0
// hit points with condition 0.
bool SlotAlive(const SlotState& state)
{
    return state.uiHP > 0 && state.uiWorstCondition < WORST_CONDITION_DEAD;
}

// Hit points are not looked at here, so a caller who needs them must also require the alive
// filter. Conditions 15 to 17 are alive but not able.
bool SlotAble(const SlotState& state)
{
    return state.uiWorstCondition < WORST_CONDITION_UNABLE;
}

// Loosens the filters one step: able first, then alive. False when both
// already let any slot pass.
bool WidenFilters(UINT32* puiAliveFilter, UINT32* puiAbleFilter)
{
    // Starting with both filters required, a caller's loop gets three passes: alive and able, then
    // alive only, then any state.
    if (*puiAbleFilter != FILTER_ANY)
    {
        *puiAbleFilter = FILTER_ANY;
        return true;
    }
    if (*puiAliveFilter != FILTER_ANY)
    {
        *puiAliveFilter = FILTER_ANY;
        return true;
    }
    return false;
}

// An empty slot and the two exclusions reject a slot whatever the filters say, so widening never
// brings them back. A value of -1 excludes no slot or no gender.
bool SlotPasses(INT32 iSlot, UINT32 uiAliveFilter, UINT32 uiAbleFilter, INT32 iExcludedSlot,
                INT32 iExcludedGender)
{
    SlotState state;
    if (!ReadSlotState(iSlot, &state) || !state.fOccupied || iSlot == iExcludedSlot)
    {
        return false;
    }
    if (uiAliveFilter != FILTER_ANY && !SlotAlive(state))
    {
        return false;
    }
    if (iExcludedGender != -1 && state.iGender == iExcludedGender)
    {
        return false;
    }
    return uiAbleFilter == FILTER_ANY || SlotAble(state);
}

// The slot of a record in a block of MAX_CHARS records; -1 when it is none of
// them (or there is no block).
template <typename Record> INT32 SlotInBlock(const Record* pBlock, const Record* pRecord)
{
    // Compares addresses one by one instead of subtracting pointers, which is defined only inside
    // one array. A pointer into the middle of a record matches nothing.
    for (INT32 i = 0; pBlock != nullptr && i < INT32(MAX_CHARS); ++i)
    {
        if (pRecord == &pBlock[i])
        {
            return i;
        }
    }
    return -1;
}
} // namespace

// ---- dice and arithmetic ----------------------------------------------

Dice* InitDice(Dice* pDice, UINT8 ubNumber, UINT8 ubSides, INT16 sBonus)
{
    pDice->sBonus = sBonus;
    pDice->ubNumber = ubNumber;
    pDice->ubSides = ubSides;
    return pDice;
}

// With Random(n) giving 0 to n-1, each die adds 1 to its number of sides: two six-sided dice with
// bonus 3 give 5 to 15. With no dice the result is the bonus alone.
INT32 RollDice(const Dice* pDice)
{
    INT32 iTotal = pDice->sBonus;
    for (UINT32 i = 0; i < pDice->ubNumber; ++i)
    {
        iTotal += INT32(Random(pDice->ubSides)) + 1;
    }
    return iTotal;
}

// An exponent of 0 gives 1 for every base. Results keep the low 32 bits: 10 to the power 10 comes
// out as 1,410,065,408.
INT32 IntPower(INT32 iBase, UINT32 uiExponent)
{
    // Unsigned arithmetic wraps where a signed product would overflow.
    UINT32 uiResult = 1;
    for (UINT32 i = 0; i < uiExponent; ++i)
    {
        uiResult *= UINT32(iBase);
    }
    return INT32(uiResult);
}

// Returns the value from before the clamp, so a caller can tell whether it was changed: 12 limited
// to 0..10 stores 10 and returns 12.
INT32 ClampInt(INT32* piValue, INT32 iMin, INT32 iMax)
{
    const INT32 iOld = *piValue;
    if (iOld > iMax)
    {
        *piValue = iMax;
    }
    else if (iOld < iMin)
    {
        *piValue = iMin;
    }
    return iOld;
}

UINT32 ClampUInt(UINT32* puiValue, UINT32 uiMin, UINT32 uiMax)
{
    const UINT32 uiOld = *puiValue;
    if (uiOld > uiMax)
    {
        *puiValue = uiMax;
    }
    else if (uiOld < uiMin)
    {
        *puiValue = uiMin;
    }
    return uiOld;
}

// Copies the values out with memcpy, so the pointers need no alignment. Comparing instead of
// subtracting matters because an unsigned difference would wrap.
int CompareUIntDescending(const void* pFirst, const void* pSecond)
{
    UINT32 uiFirst;
    UINT32 uiSecond;
    std::memcpy(&uiFirst, pFirst, sizeof(uiFirst));
    std::memcpy(&uiSecond, pSecond, sizeof(uiSecond));
    return uiFirst > uiSecond ? -1 : (uiFirst < uiSecond ? 1 : 0);
}

int CompareIntAscending(const void* pFirst, const void* pSecond)
{
    INT32 iFirst;
    INT32 iSecond;
    std::memcpy(&iFirst, pFirst, sizeof(iFirst));
    std::memcpy(&iSecond, pSecond, sizeof(iSecond));
    return iFirst < iSecond ? -1 : (iFirst > iSecond ? 1 : 0);
}

// Negating works because the ascending comparison returns only -1, 0 or 1.
int CompareIntDescending(const void* pFirst, const void* pSecond)
{
    return -CompareIntAscending(pFirst, pSecond);
}

// The added 50 rounds to the nearest whole: 10 raised by 25 percent is 1300 / 100 = 13. The result
// is masked to eight bits and does not saturate as AddPercent does.
void AddPercentByte(UINT8* pubValue, UINT32 uiPercentage)
{
    const UINT32 uiValue = (uiPercentage + 100) * UINT32(*pubValue) + 50;
    *pubValue = UINT8((uiValue / 100) & 0xFF);
}

void AddPercent(UINT32* puiValue, UINT32 uiPercentage)
{
    // Widened so that large values do not wrap; the sum saturates.
    const UINT64 ullValue = UINT64(*puiValue) + UINT64(*puiValue) * uiPercentage / 100;
    *puiValue = ullValue > 0xFFFFFFFFull ? 0xFFFFFFFFu : UINT32(ullValue);
}

// ---- formatting --------------------------------------------------------

const char* FormatNarrow(const char* zFormat, ...)
{
    va_list args;
    va_start(args, zFormat);
    // Writes straight into the static buffer, so an argument must not be an earlier FormatNarrow
    // result.
    FormatTextV(gzNarrowBuffer, sizeof(gzNarrowBuffer), zFormat, args);
    va_end(args);
    return gzNarrowBuffer;
}

const char16_t* FormatWideV(const char16_t* wzFormat, va_list args)
{
    // An argument may be an earlier result in the same buffer.
    char16_t wzResult[WIDE_FORMAT_BUFFER_SIZE];
    FormatWideTextV(wzResult, WIDE_FORMAT_BUFFER_SIZE, wzFormat, args);
    std::memcpy(gwzWideBuffer, wzResult, sizeof(gwzWideBuffer));
    return gwzWideBuffer;
}

const char16_t* FormatWide(const char16_t* wzFormat, ...)
{
    va_list args;
    va_start(args, wzFormat);
    const char16_t* wzResult = FormatWideV(wzFormat, args);
    va_end(args);
    return wzResult;
}

// The text may be a WideToNarrow result lying in the wide buffer. It is copied first so that the
// source does not depend on when that buffer is rewritten.
const char16_t* NarrowToWide(const char* zText)
{
    if (zText != nullptr && PointsIntoWideBuffer(zText))
    {
        const std::string copy(zText);
        return FormatWide(u"%hs", copy.c_str());
    }
    return FormatWide(u"%hs", zText);
}

const char* WideToNarrow(const char16_t* wzText)
{
    char* zBuffer = reinterpret_cast<char*>(gwzWideBuffer);
    if (wzText != nullptr && PointsIntoWideBuffer(wzText))
    {
        // FormatText writes directly into the wide buffer here, so text read from the same place
        // would be overwritten while it is being converted.
        const WideString copy(wzText);
        FormatText(zBuffer, sizeof(gwzWideBuffer), "%ls", copy.c_str());
    }
    else
    {
        FormatText(zBuffer, sizeof(gwzWideBuffer), "%ls", wzText);
    }
    return zBuffer;
}

// Emits groups of three digits from the highest power down. For 5000042 the billions are skipped,
// the millions give "5", the thousands are below their power and add ",000", and the last group
// adds ",042".
char16_t* FormatThousands(char16_t* wzDestination, UINT32 uiValue)
{
    static constexpr UINT32 POWERS[] = {1000000000u, 1000000u, 1000u, 1u};
    WideString text;
    UINT32 uiRest = uiValue;
    for (UINT32 uiPower : POWERS)
    {
        // The last group is always written, so that 0 becomes "0" and not an empty text.
        if (uiRest >= uiPower || uiPower == 1)
        {
            if (!text.empty())
            {
                text += u',';
            }
            text += FormatToWideString(text.empty() ? u"%d" : u"%03d", INT32(uiRest / uiPower));
            uiRest %= uiPower;
        }
        else if (!text.empty())
        {
            text += u",000";
        }
    }
    WideCopy(wzDestination, text.size() + 1, text.c_str());
    return wzDestination;
}

// Works in place: "o'brien-SMITH" becomes "O'Brien-Smith".
char* TitleCase(char* zText)
{
    bool fUpper = true;
    for (char* p = zText; *p != '\0'; ++p)
    {
        // The unsigned form is needed because toupper and tolower are undefined for negative
        // values other than EOF.
        const unsigned char c = static_cast<unsigned char>(*p);
        *p = char(fUpper ? std::toupper(c) : std::tolower(c));
        fUpper = std::strchr(" &'(*-.2?", c) != nullptr;
    }
    return zText;
}

// ---- angles and rectangles ----------------------------------------------

float NormalizeAngle(float flAngle)
{
    // A NaN fails every comparison below and would otherwise be returned as the angle.
    if (!std::isfinite(flAngle))
    {
        srAssertFail("_finite(flAngle)", __FILE__, __LINE__, nullptr);
        return 0.0f;
    }
    // Far from the circle a step of one turn no longer changes a float; bring
    // such angles near it first so that the loops below end.
    if (std::fabs(flAngle) > 64.0f * TWO_PI_ANGLE)
    {
        flAngle = std::fmod(flAngle, TWO_PI_ANGLE);
    }
    // One turn is added first, then the loops bring the angle into 0 up to, but not including,
    // TWO_PI_ANGLE: 7 becomes about 13.283 and then 0.717. The lifting loop must come first, since
    // a tiny negative angle plus a turn can round to a full turn.
    flAngle += 6.2831852f;
    while (flAngle < 0.0f)
    {
        flAngle += TWO_PI_ANGLE;
    }
    while (flAngle >= TWO_PI_ANGLE)
    {
        flAngle -= TWO_PI_ANGLE;
    }
    return flAngle;
}

// The two differences run round the circle in opposite directions and the smaller is the short
// way: 0.1 and 6.2 give about 0.183, not 6.1.
float AngleDifference(float flFirst, float flSecond)
{
    return std::min(NormalizeAngle(flFirst - flSecond), NormalizeAngle(flSecond - flFirst));
}

// Building the result in a local lets the destination be one of the two sources.
void RectUnion(const GameRect* pFirst, const GameRect* pSecond, GameRect* pDestination)
{
    GameRect result;
    result.iLeft = std::min(pFirst->iLeft, pSecond->iLeft);
    result.iTop = std::min(pFirst->iTop, pSecond->iTop);
    result.iRight = std::max(pFirst->iRight, pSecond->iRight);
    result.iBottom = std::max(pFirst->iBottom, pSecond->iBottom);
    *pDestination = result;
}

// Left and top edges belong to the rectangle, right and bottom do not, so neighbours that share an
// edge never both hold a point.
bool PointInRect(const GameRect* pRect, const GamePoint* pPoint)
{
    if (pRect == nullptr || pPoint == nullptr)
    {
        return false;
    }
    return pRect->iLeft <= pPoint->iX && pPoint->iX < pRect->iRight && pRect->iTop <= pPoint->iY &&
           pPoint->iY < pRect->iBottom;
}

// Returns the place of the new terminator, so the text behind the mark starts one further:
// "abc#12" becomes "abc" and the result plus one points to "12". Without a mark the result is
// null.
char16_t* TruncateAtHash(char16_t* wzText)
{
    if (wzText == nullptr)
    {
        return nullptr;
    }
    for (char16_t* p = wzText; *p != u'\0'; ++p)
    {
        if (*p == u'#')
        {
            *p = u'\0';
            return p;
        }
    }
    return nullptr;
}

// ---- party records --------------------------------------------------------

INT32 PCPtrToPCSlot(const PCRecord* pPC)
{
    if (pPC != nullptr && pPC->fInParty == 0)
    {
        srAssertFail("pPC->fInParty", __FILE__, __LINE__,
                     "PCPtrToPCSlot: ERROR - called for non-party character");
    }
    INT32 iSlot = SlotInBlock<PCRecord>(gStatus.Char, pPC);
    if (iSlot >= 0)
    {
        return iSlot;
    }
    // After the assertion the result is slot 0, which a caller cannot tell from a real match.
    // IsPartyPCPtr answers the question without an assertion. A null pointer ends up here too.
    srAssertFail("FALSE", __FILE__, __LINE__,
                 FormatString("PCPtrToPCSlot: ERROR - no match on ptr %d",
                              INT32(reinterpret_cast<std::uintptr_t>(pPC))));
    return 0;
}

bool IsPartyPCPtr(const PCRecord* pPC)
{
    return pPC != nullptr && SlotInBlock<PCRecord>(gStatus.Char, pPC) >= 0;
}

INT32 RPCPtrToPCSlot(const RPCRecord* pRPC)
{
    INT32 iSlot = SlotInBlock<RPCRecord>(gXStatus.RPC, pRPC);
    if (iSlot >= 0)
    {
        return iSlot;
    }
    srAssertFail("FALSE", __FILE__, __LINE__,
                 FormatString("RPCPtrToPCSlot: ERROR - no match on ptr %d",
                              INT32(reinterpret_cast<std::uintptr_t>(pRPC))));
    return 0;
}

// Searches forward from the slot after iSlot and wraps round, reaching iSlot itself last. The
// current slot is therefore returned when it alone fits, before any filter is loosened.
INT32 NextPartySlot(UINT32 uiAliveFilter, UINT32 uiAbleFilter, INT32 iSlot)
{
    const INT32 iStart = iSlot < 0 ? 0 : (iSlot + 1) % INT32(MAX_CHARS);
    for (;;)
    {
        for (INT32 i = 0; i < INT32(MAX_CHARS) + 1; ++i)
        {
            const INT32 iCandidate = (iStart + i) % INT32(MAX_CHARS);
            if (SlotPasses(iCandidate, uiAliveFilter, uiAbleFilter, -1, -1))
            {
                return iCandidate;
            }
        }
        if (!WidenFilters(&uiAliveFilter, &uiAbleFilter))
        {
            return -1;
        }
    }
}

// Walks the slots in a circle, passes over n fitting ones and returns the next. With n = 5 and
// fitting slots 1, 3 and 4 it passes 1, 3, 4, 1, 3 and returns 4. MAX_CHARS + 1 misses in a row
// prove that no slot fits.
INT32 RandomPartyMember(UINT32 uiAliveFilter, UINT32 uiAbleFilter, INT32 iExcludedSlot,
                        INT32 iExcludedGender)
{
    for (;;)
    {
        UINT32 n = Random(MAX_CHARS);
        UINT32 uiFailsInRow = 0;
        for (INT32 iSlot = 0; uiFailsInRow < MAX_CHARS + 1; iSlot = (iSlot + 1) % INT32(MAX_CHARS))
        {
            if (!SlotPasses(iSlot, uiAliveFilter, uiAbleFilter, iExcludedSlot, iExcludedGender))
            {
                ++uiFailsInRow;
                continue;
            }
            uiFailsInRow = 0;
            if (n == 0)
            {
                return iSlot;
            }
            --n;
        }
        if (!WidenFilters(&uiAliveFilter, &uiAbleFilter))
        {
            return -1;
        }
    }
}

// Fills piDestination with different slots and returns how many, which may be fewer than wanted;
// the entries after them are left alone. The condition filter is dropped before the hit-point
// filter, and the excluded slot and the first two are never let back in.
INT32 RandomPartyMembers(UINT32 uiHPFilter, UINT32 uiAliveFilter, INT32 iExcludedSlot,
                         INT32* piDestination, UINT32 uiWanted, bool fSkipFirstTwo)
{
    if (uiWanted == 0 || piDestination == nullptr)
    {
        return 0;
    }
    std::vector<INT32> candidates;
    auto collect = [&]()
    {
        for (INT32 iSlot = fSkipFirstTwo ? 2 : 0; iSlot < INT32(MAX_CHARS); ++iSlot)
        {
            SlotState state;
            // Collecting runs again after each loosening, so slots already listed must be passed
            // over.
            if (!ReadSlotState(iSlot, &state) || !state.fOccupied || iSlot == iExcludedSlot ||
                std::find(candidates.begin(), candidates.end(), iSlot) != candidates.end())
            {
                continue;
            }
            if (uiHPFilter != FILTER_ANY && state.uiHP == 0)
            {
                continue;
            }
            if (uiAliveFilter != FILTER_ANY && state.uiWorstCondition >= WORST_CONDITION_DEAD)
            {
                continue;
            }
            candidates.push_back(iSlot);
        }
    };
    collect();
    while (candidates.size() < uiWanted)
    {
        if (uiAliveFilter != FILTER_ANY)
        {
            uiAliveFilter = FILTER_ANY;
        }
        else if (uiHPFilter != FILTER_ANY)
        {
            uiHPFilter = FILTER_ANY;
        }
        else
        {
            break;
        }
        collect();
    }
    if (candidates.size() <= uiWanted)
    {
        std::copy(candidates.begin(), candidates.end(), piDestination);
        return INT32(candidates.size());
    }
    std::vector<bool> picked(candidates.size(), false);
    for (UINT32 uiTaken = 0; uiTaken < uiWanted; ++uiTaken)
    {
        const UINT32 uiLeft = UINT32(candidates.size()) - uiTaken;
        // Draws without repeats. With 5 candidates and 2 taken, k is at most 2, and of the three
        // places from there on only two can be taken.
        UINT32 k = Random(uiLeft);
        while (picked[k])
        {
            ++k; // an unpicked candidate always lies at or after k
        }
        picked[k] = true;
        piDestination[uiTaken] = candidates[k];
    }
    return INT32(uiWanted);
}

// ---- debug lines ----------------------------------------------------------

namespace
{
void LogMessageV(const char* zFormat, va_list args)
{
    // A local buffer keeps an earlier FormatNarrow result intact, even when it is an argument of
    // the line.
    char zLine[NARROW_FORMAT_BUFFER_SIZE];
    FormatTextV(zLine, sizeof(zLine), zFormat, args);
    DEBUG_MSG(zLine);
}
} // namespace

void LogMessage(const void* /*pUnused*/, const char* zFormat, ...)
{
    va_list args;
    va_start(args, zFormat);
    LogMessageV(zFormat, args);
    va_end(args);
}

void LogError(const void* /*pUnused*/, const char* zFormat, ...)
{
    va_list args;
    va_start(args, zFormat);
    LogMessageV(zFormat, args);
    va_end(args);
}
