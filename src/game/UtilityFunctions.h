#pragma once
// Small helpers the whole game calls: dice, integer arithmetic, comparison
// functions for sorting, formatting into the two static buffers, angles,
// rectangles and the choice of party members by their state.

#include <cstdarg>

#include "platform/Types.h"

struct PCRecord;
struct RPCRecord;

#pragma pack(push, 1)
// Stored in this form inside records that saved games and databases hold.
struct Dice
{
    INT16 sBonus;
    UINT8 ubNumber;
    UINT8 ubSides;
};
#pragma pack(pop)
static_assert(sizeof(Dice) == 4);

struct GameRect
{
    INT32 iLeft;
    INT32 iTop;
    INT32 iRight;
    INT32 iBottom;
};

struct GamePoint
{
    INT32 iX;
    INT32 iY;
};

inline constexpr UINT32 NARROW_FORMAT_BUFFER_SIZE = 200;
inline constexpr UINT32 WIDE_FORMAT_BUFFER_SIZE = 4096; // 16-bit characters

// Party-member filters: the condition must hold, or any state passes.
inline constexpr UINT32 FILTER_REQUIRED = 1;
inline constexpr UINT32 FILTER_ANY = 2;

// A slot's character is alive below this worst condition...
inline constexpr UINT32 WORST_CONDITION_DEAD = 18;
// ...and able below this one.
inline constexpr UINT32 WORST_CONDITION_UNABLE = 15;

inline constexpr float TWO_PI_ANGLE = 6.283185f;

Dice* InitDice(Dice* pDice, UINT8 ubNumber, UINT8 ubSides, INT16 sBonus);
INT32 RollDice(const Dice* pDice);

INT32 IntPower(INT32 iBase, UINT32 uiExponent);
INT32 ClampInt(INT32* piValue, INT32 iMin, INT32 iMax);
UINT32 ClampUInt(UINT32* puiValue, UINT32 uiMin, UINT32 uiMax);

// qsort-style comparisons (arguments point to UINT32 / to records whose first
// field is an INT32).
int CompareUIntDescending(const void* pFirst, const void* pSecond);
int CompareIntAscending(const void* pFirst, const void* pSecond);
int CompareIntDescending(const void* pFirst, const void* pSecond);

// Results stay valid until the next call that uses the same buffer; the wide
// buffer is shared by FormatWide, NarrowToWide and WideToNarrow.
const char* FormatNarrow(const char* zFormat, ...);
const char16_t* FormatWide(const char16_t* wzFormat, ...);
const char16_t* FormatWideV(const char16_t* wzFormat, va_list args);
const char16_t* NarrowToWide(const char* zText);
const char* WideToNarrow(const char16_t* wzText);

// The destination must hold 14 characters (4,294,967,295 and the zero).
char16_t* FormatThousands(char16_t* wzDestination, UINT32 uiValue);
char* TitleCase(char* zText);

float NormalizeAngle(float flAngle);
float AngleDifference(float flFirst, float flSecond);

void RectUnion(const GameRect* pFirst, const GameRect* pSecond, GameRect* pDestination);
bool PointInRect(const GameRect* pRect, const GamePoint* pPoint);

char16_t* TruncateAtHash(char16_t* wzText);

INT32 PCPtrToPCSlot(const PCRecord* pPC);
bool IsPartyPCPtr(const PCRecord* pPC);
INT32 RPCPtrToPCSlot(const RPCRecord* pRPC);

void AddPercentByte(UINT8* pubValue, UINT32 uiPercentage);
void AddPercent(UINT32* puiValue, UINT32 uiPercentage);

// Party-slot choice; each filter is FILTER_REQUIRED or FILTER_ANY.
INT32 RandomPartyMembers(UINT32 uiHPFilter, UINT32 uiAliveFilter, INT32 iExcludedSlot,
                         INT32* piDestination, UINT32 uiWanted, bool fSkipFirstTwo);
INT32 RandomPartyMember(UINT32 uiAliveFilter, UINT32 uiAbleFilter, INT32 iExcludedSlot,
                        INT32 iExcludedGender);
INT32 NextPartySlot(UINT32 uiAliveFilter, UINT32 uiAbleFilter, INT32 iSlot);

// Formats one debug line (at most 199 characters); the first argument is not
// read. LogError is the same routine under the name later modules use.
void LogMessage(const void* pUnused, const char* zFormat, ...);
void LogError(const void* pUnused, const char* zFormat, ...);
