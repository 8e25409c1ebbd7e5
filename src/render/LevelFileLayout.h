#pragma once
// The layout rules that the level compiler's writer of processed levels and
// the game's reader of them must share, in one place. Where the two sides
// once described a field apart, the rule here is the one both follow.

#include "platform/Types.h"

// Every section of a processed level of a level with an octree ends with it.
inline constexpr UINT32 LEVEL_FILE_TERMINATOR = 0xFFFFFFFF;

// Counts of monsters, items, props, bitmap objects and cameras stay below
// this; the missile count is at most one less.
inline constexpr UINT32 LEVEL_SECTION_COUNT_LIMIT = 100000;

// Texture (material) records: 282 bytes, 298 from version 4. Within one
// list every record has the size its first record's version gives.
inline constexpr UINT32 TEXTURE_RECORD_SHORT_SIZE = 282;
inline constexpr UINT32 TEXTURE_RECORD_LONG_SIZE = 298;
inline constexpr UINT8 TEXTURE_RECORD_LONG_VERSION = 4;
inline constexpr UINT32 TextureRecordSize(UINT8 ubVersion)
{
    return ubVersion >= TEXTURE_RECORD_LONG_VERSION ? TEXTURE_RECORD_LONG_SIZE
                                                    : TEXTURE_RECORD_SHORT_SIZE;
}

// Within a texture record: byte 0 the version; bytes 1 to 40 the record's
// own name, which neither side uses (the game's reader clears it); then the
// 40-byte image names of texture slots 0 to 3, each zero-terminated. Slot 0
// is the texture's image; an empty name means no image in that slot.
inline constexpr UINT32 TEXTURE_RECORD_NAME_OFFSET = 1;
inline constexpr UINT32 TEXTURE_RECORD_NAME_SIZE = 40;
inline constexpr UINT32 TEXTURE_RECORD_MAP_OFFSET = 41;
inline constexpr UINT32 TEXTURE_RECORD_MAP_COUNT = 4;
inline constexpr UINT32 TextureRecordMapOffset(UINT32 uiSlot)
{
    return TEXTURE_RECORD_MAP_OFFSET + uiSlot * TEXTURE_RECORD_NAME_SIZE;
}

// Mesh record flags.
inline constexpr UINT8 MESH_FLAG_FRAMES = 0x01;
inline constexpr UINT8 MESH_FLAG_COMPRESSED_FRAMES = 0x02;
inline constexpr UINT8 MESH_FLAG_COMPRESSED_FACES = 0x04;
inline constexpr UINT8 MESH_FRAME_KIND_WITH_RATE = 2;
// The 4-byte frame-rate (scale) field follows the frame count of every mesh
// with vertex frames whose frame kind is 2 or more, compressed or not.
inline constexpr bool MeshHasFrameRate(UINT8 ubFlags, UINT8 ubFrameKind)
{
    return (ubFlags & MESH_FLAG_FRAMES) != 0 && ubFrameKind >= MESH_FRAME_KIND_WITH_RATE;
}
// The marker pairs after the pair count: as many as the count says (a
// signed byte on the reading side, so at most 127).
inline constexpr UINT32 MESH_MAX_MARKER_PAIRS = 127;

// Path records: 28-byte points (position, rotation), 40-byte points for the
// scaled kind (position, rotation, scale). A monster's path is always stored
// with points of its own kind's size.
inline constexpr UINT8 PATH_RECORD_VERSION = 0;
inline constexpr UINT8 PATH_KIND_SCALED = 2;
inline constexpr UINT32 PATH_POINT_SIZE = 28;
inline constexpr UINT32 PATH_SCALED_POINT_SIZE = 40;
inline constexpr UINT32 PathPointSize(UINT8 ubKind)
{
    return ubKind == PATH_KIND_SCALED ? PATH_SCALED_POINT_SIZE : PATH_POINT_SIZE;
}

// Item records are 68 bytes; no trigger record follows an item, so the
// trigger flag byte is always 0 in a processed level.
inline constexpr UINT32 ITEM_RECORD_SIZE = 68;
inline constexpr UINT32 ITEM_TRIGGER_FLAG_OFFSET = 48;

// Fog start camera: a position from kind 1, a position and a rotation
// (angle, axis) from kind 2 on.
inline constexpr bool FogCameraHasPosition(UINT8 ubKind)
{
    return ubKind >= 1;
}
inline constexpr bool FogCameraHasRotation(UINT8 ubKind)
{
    return ubKind >= 2;
}

// The record versions both sides read alike.
inline constexpr UINT8 PROP_OLDEST_VERSION = 4;
inline constexpr UINT8 ANIM_OBJECT_NEWEST_VERSION = 9;
inline constexpr UINT8 ANIM_LIGHT_NEWEST_VERSION = 2;
inline constexpr UINT8 NAMED_POSITION_VERSION = 1;
inline constexpr UINT8 PARTICLE_OLDEST_VERSION = 1;
inline constexpr UINT8 PARTICLE_NEWEST_VERSION = 4;

// ---- trigger records --------------------------------------------------------
// Every trigger record begins with a byte neither side uses and the record
// type; offsets below count from the record's start.
inline constexpr UINT8 TRIGGER_RECORD_SWITCH = 1;
inline constexpr UINT8 TRIGGER_RECORD_INVISIBLE = 2;
inline constexpr UINT8 TRIGGER_RECORD_SOUND = 3;
inline constexpr UINT8 TRIGGER_RECORD_SUPER = 4;
// The newest version of each record type that both sides know.
inline constexpr UINT8 SWITCH_NEWEST_VERSION = 4;
inline constexpr UINT8 INVISIBLE_NEWEST_VERSION = 5;
inline constexpr UINT8 SUPER_NEWEST_VERSION = 3;
// A sound record's size, its version byte included, by version (the last
// entry for every later version).
inline constexpr UINT32 SOUND_RECORD_SIZE_BY_VERSION[] = {197, 197, 199, 239, 367, 368};
// The action-data byte's kinds: a door record, and the box block of an
// invisible or super trigger.
inline constexpr UINT8 TRIGGER_DATA_DOOR = 1;
inline constexpr UINT8 TRIGGER_DATA_BOX = 2;
inline constexpr UINT32 TRIGGER_DOOR_RECORD_SIZE = 153;
inline constexpr UINT32 TRIGGER_BOX_RECORD_SIZE = 435;
// A switch's interface text: the editor's file names the game-data interface
// from the second character on. The compiler replaces the name by the
// interface's number (from 1; -1 none) written in decimal from the second
// character, the first byte 0 and the rest of the field zeros; when the first
// byte is 0 the game takes the decimal number in bytes 1 to 4. A number must
// therefore fit in four characters, its sign included.
inline constexpr UINT32 SWITCH_INTERFACE_TEXT_SIZE = 64;
inline constexpr UINT32 SWITCH_INTERFACE_NUMBER_OFFSET = 1;
inline constexpr UINT32 SWITCH_INTERFACE_NUMBER_DIGITS = 4;
inline constexpr INT32 SWITCH_INTERFACE_NONE = -1;
inline constexpr INT32 SWITCH_INTERFACE_NUMBER_MAX = 9999;

// Writes the number into a whole field; false (and the field naming no
// interface) when the number does not fit.
inline bool PutSwitchInterfaceNumber(UINT8* pField, INT32 iNumber)
{
    const bool fFits = iNumber >= SWITCH_INTERFACE_NONE && iNumber <= SWITCH_INTERFACE_NUMBER_MAX;
    INT32 iValue = fFits ? iNumber : SWITCH_INTERFACE_NONE;
    for (UINT32 i = 0; i < SWITCH_INTERFACE_TEXT_SIZE; ++i)
        pField[i] = 0;
    UINT8* pText = pField + SWITCH_INTERFACE_NUMBER_OFFSET;
    if (iValue < 0)
    {
        *pText++ = '-';
        iValue = -iValue;
    }
    char acDigits[SWITCH_INTERFACE_NUMBER_DIGITS] = {};
    UINT32 uiDigits = 0;
    do
    {
        acDigits[uiDigits++] = static_cast<char>('0' + iValue % 10);
        iValue /= 10;
    } while (iValue != 0);
    while (uiDigits > 0)
        *pText++ = static_cast<UINT8>(acDigits[--uiDigits]);
    return fFits;
}

// The number in bytes 1 to 4 of a field whose first byte is 0: an optional
// minus sign and the digits that follow it; a text without a digit names no
// interface.
inline INT32 GetSwitchInterfaceNumber(const UINT8* pField)
{
    const UINT8* pText = pField + SWITCH_INTERFACE_NUMBER_OFFSET;
    const UINT8* pEnd = pText + SWITCH_INTERFACE_NUMBER_DIGITS;
    const bool fNegative = *pText == '-';
    if (fNegative)
        ++pText;
    INT32 iValue = 0;
    bool fDigit = false;
    for (; pText < pEnd && *pText >= '0' && *pText <= '9'; ++pText)
    {
        iValue = iValue * 10 + (*pText - '0');
        fDigit = true;
    }
    if (!fDigit)
        return SWITCH_INTERFACE_NONE;
    return fNegative ? -iValue : iValue;
}
// An invisible trigger's plane is registered (compiled into the game data
// and handed its trigger on reading) only when its plane byte is 1 and the
// record carries no box; a super trigger's only with placement 2.
inline constexpr UINT8 INVISIBLE_PLANE_TRIGGER = 1;
