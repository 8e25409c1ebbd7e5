#pragma once
// Who acts and what is acted on. Every attack, spell, missile, trap and
// scripted cast names its actor in a Source and its object in a Target.
// Both are stored inside the party's per-slot records and the monster
// records of a saved game, so their stored images are fixed to the byte:
// a Source is 52 bytes, a Target 32, read and written field by field. The
// Target's item is a live pointer; its stored image keeps only a 4-byte
// slot that says whether one was set.

#include "platform/Types.h"

struct PCItem;
struct MonsterInfoEntry;

inline constexpr INT32 SOURCE_TYPE_NONE = 0;
inline constexpr INT32 SOURCE_TYPE_CHAR = 1;
inline constexpr INT32 SOURCE_TYPE_MONSTER = 2;
inline constexpr INT32 SOURCE_TYPE_3D_POINT = 3;
inline constexpr INT32 SOURCE_TYPE_COUNT = 4;

inline constexpr INT32 TARGET_TYPE_NONE = 0;
inline constexpr INT32 TARGET_TYPE_CHAR = 1;
inline constexpr INT32 TARGET_TYPE_PARTY = 2;
inline constexpr INT32 TARGET_TYPE_MONSTER = 3;
inline constexpr INT32 TARGET_TYPE_GROUP = 4;
inline constexpr INT32 TARGET_TYPE_FOES_IN_RANGE = 5;
inline constexpr INT32 TARGET_TYPE_3D_POINT = 6;
inline constexpr INT32 TARGET_TYPE_ITEM = 7;
inline constexpr INT32 TARGET_TYPE_SPELL_ONLY = 8;
inline constexpr INT32 TARGET_TYPE_DEAD_CHAR = 9;
inline constexpr INT32 TARGET_TYPE_COUNT = 10;

// What an action or spell needs as its target (also the targeting modes).
inline constexpr INT32 TARGET_NEED_NONE = 0;
inline constexpr INT32 TARGET_NEED_CHAR = 1;
inline constexpr INT32 TARGET_NEED_MONSTER = 2;
inline constexpr INT32 TARGET_NEED_POINT = 3;
inline constexpr INT32 TARGET_NEED_CONE = 4;
inline constexpr INT32 TARGET_NEED_GROUP = 5;
inline constexpr INT32 TARGET_NEED_ITEM = 6;
inline constexpr INT32 TARGET_NEED_DEAD_CHAR = 7;
inline constexpr INT32 TARGET_NEED_SELF = 8;

// Text palettes of combat messages.
inline constexpr UINT32 PALETTE_CHAR_SOURCE = 8;
inline constexpr UINT32 PALETTE_MONSTER_SOURCE = 9;
inline constexpr UINT32 PALETTE_OTHER_SOURCE = 12;

// ---- stored images -----------------------------------------------------------
inline constexpr UINT32 SOURCE_IMAGE_SIZE = 52;
inline constexpr UINT32 SOURCE_OFFSET_TYPE = 0;
inline constexpr UINT32 SOURCE_OFFSET_CHAR = 4;
inline constexpr UINT32 SOURCE_OFFSET_MONSTER = 8;
inline constexpr UINT32 SOURCE_OFFSET_POSITION = 12;
inline constexpr UINT32 SOURCE_OFFSET_FLAGS = 24; // seven flag bytes
inline constexpr UINT32 SOURCE_OFFSET_ITEM_POWER = 31;
inline constexpr UINT32 SOURCE_OFFSET_RESERVED = 32;

inline constexpr UINT32 TARGET_IMAGE_SIZE = 32;
inline constexpr UINT32 TARGET_OFFSET_TYPE = 0;
inline constexpr UINT32 TARGET_OFFSET_CHAR = 4;
inline constexpr UINT32 TARGET_OFFSET_MONSTER = 8;
inline constexpr UINT32 TARGET_OFFSET_GROUP = 12;
inline constexpr UINT32 TARGET_OFFSET_POSITION = 16;
inline constexpr UINT32 TARGET_OFFSET_ITEM = 28;

struct Source
{
    INT32 iType = SOURCE_TYPE_NONE;
    INT32 iChar = BAD_INDEX;
    INT32 iMonsterID = BAD_INDEX;
    float vPosition[3] = {0.0f, 0.0f, 0.0f};
    UINT8 fNoMisdirect = 0;
    UINT8 fNameSelf = 0;
    UINT8 fHasPosition = 0;
    UINT8 fReflection = 0;
    UINT8 fBackfire = 0;
    UINT8 fFromBody = 0;
    UINT8 fNoRetaliation = 0;
    UINT8 ubItemPowerScore = 0;

    bool operator==(const Source&) const = default;
};

struct Target
{
    INT32 iType = TARGET_TYPE_NONE;
    INT32 iChar = BAD_INDEX;
    INT32 iMonsterID = BAD_INDEX;
    INT32 iGroupID = BAD_INDEX;
    float vPosition[3] = {0.0f, 0.0f, 0.0f};
    PCItem* pPCItem = nullptr;

    bool operator==(const Target&) const = default;
};

// The stored image of a record (its reserved bytes zero).
void StoreSource(const Source& source, UINT8* pImage);
void StoreTarget(const Target& target, UINT8* pImage);
// Reads a stored image. A type outside the record's types, or a party slot
// outside 0..7 (other than -1), is refused with a debug line naming zWhere:
// the record is then left empty and the result is false. A stored item slot
// carries no pointer: the item of a loaded target is always null.
bool LoadSource(const UINT8* pImage, Source* pSource, const char* zWhere);
bool LoadTarget(const UINT8* pImage, Target* pTarget, const char* zWhere);

// ---- initialisers and setters ----------------------------------------------------
void InitSource(Source* pSource);
void InitTarget(Target* pTarget);
INT32 SetSourceCharacter(INT32 iSlot, Source* pSource);
void SetSourceMonster(const MonsterInfoEntry* pMonster, Source* pSource);

// fRedirected also counts a backfired or reflected point source as the
// character or monster that first acted.
bool SourceIsCharacter(const Source* pSource, bool fRedirected);
bool SourceIsMonster(const Source* pSource, bool fRedirected);

bool TargetIsValid(const Target* pTarget);
bool TargetMatchesKind(const Target* pTarget, INT32 iKind);
// Whether an action no longer fits the sides of its source and target; true
// at once when fCheck is false.
bool TargetOnWrongSide(const Source* pSource, const Target* pTarget, bool fCheck, bool fHostile);
bool SetTargetPointFromTarget(Target* pTarget, bool fRaised);

UINT32 SourceMessagePalette(const Source* pSource);
UINT32 SourceTargetMessagePalette(const Source* pSource, const Target* pTarget);

bool CharIsAlive(INT32 iSlot);
bool CharIsDead(INT32 iSlot);
