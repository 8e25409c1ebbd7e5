/*
 * Loads a text file of sound names into two tables and plays combat sounds from them. One table
 * gives a name for each weapon class, the other a name for each pair of weapon class and target
 * material. The play functions turn an attack and its target into a row and a column, look the
 * name up and hand it to CombatSound, which builds the path, checks it and starts the sound. The
 * tables are shared by the whole file, so lookups find names only after LoadHitSounds has filled
 * them and until FreeHitSounds empties them.
 */
#include "combat/CombatSounds.h"

#include <cstdio>
#include <cstring>
#include <iterator>
#include <string>

#include "combat/Combat.h"
#include "combat/CombatSupport.h"
#include "game/Configuration.h"
#include "game/PCItem.h"
#include "game/ReadFileLine.h"
#include "platform/Clock.h"
#include "platform/DebugOutput.h"
#include "platform/FileManager.h"
#include "platform/Format.h"
#include "platform/Sound.h"
#include "sr/srAssert.h"

namespace
{
// ReadFileLine's buffer: 255 characters and the terminator.
constexpr INT32 LINE_CAPACITY = 256;
constexpr UINT32 PATH_CAPACITY = 300;
constexpr INT32 VOLUME_SCALE = 127;
constexpr const char* SOUND_PATH_FORMAT = "Data\\Sound\\Combat\\%s.wav";

// The equipment slots that cover the hit locations 0..4 of a member.
constexpr INT32 AC_SLOT_OF_LOCATION[] = {0, 4, 10, 5, 11};

std::string s_attackSounds[WPNSND_NUM_WEAPONS];
// Rows are weapon sound classes and columns are target materials. Row 0 doubles as the fallback
// for empty cells in the other rows.
std::string s_hitSounds[WPNSND_NUM_IMPACTS][MATSND_NUM_SOUNDS];

void ClearTables()
{
    for (std::string& name : s_attackSounds)
        name.clear();
    for (auto& row : s_hitSounds)
        for (std::string& name : row)
            name.clear();
}

void CutAt(std::string* pLine, char c)
{
    const size_t at = pLine->find(c);
    if (at != std::string::npos)
        pLine->erase(at);
}

// Runs after the cuts, since cutting "sword * note" at the star leaves "sword " with a blank that
// would end up in the file name. Leading blanks are kept.
void StripTrailingSpace(std::string* pLine)
{
    while (!pLine->empty() &&
           (pLine->back() == ' ' || pLine->back() == '\t' || pLine->back() == '\r' ||
            pLine->back() == '\n' || pLine->back() == '\v' || pLine->back() == '\f'))
        pLine->pop_back();
}

// One line of the file, a longer one cut at 255 characters with its rest
// dropped; false at the end of the file.
bool NextLine(FileHandle hFile, std::string* pLine, bool* pfMore)
{
    char zLine[LINE_CAPACITY];
    UINT8 fMore = 0;
    const bool fRead = ReadFileLine(hFile, zLine, LINE_CAPACITY, &fMore);
    // A false return has two meanings here: with no more data it is the end of the file, otherwise
    // the line did not fit the buffer and its start is still used.
    if (!fRead && fMore == 0)
    {
        *pfMore = false;
        return false;
    }
    pLine->assign(zLine);
    if (!fRead)
    {
        // Cut: skip to the end of this line.
        char zRest[LINE_CAPACITY];
        UINT8 fRestMore = 1;
        while (fRestMore != 0 && !ReadFileLine(hFile, zRest, LINE_CAPACITY, &fRestMore))
            ;
        // The flag must come from the last piece skipped, because the one from the first read only
        // told that this line went on.
        fMore = fRestMore;
    }
    *pfMore = fMore != 0;
    return true;
}

void ReadAttackSounds(FileHandle hFile, bool* pfMore)
{
    UINT32 iRow = 0;
    std::string line;
    // The row count is tested before NextLine, so no line is consumed after the last weapon name
    // and ReadImpactSounds starts right behind it. Blank and comment lines use up no row.
    while (iRow < WPNSND_NUM_WEAPONS && *pfMore && NextLine(hFile, &line, pfMore))
    {
        CutAt(&line, '*');
        CutAt(&line, '#');
        StripTrailingSpace(&line);
        if (!line.empty())
            s_attackSounds[iRow++] = line;
    }
    if (iRow != WPNSND_NUM_WEAPONS)
        srAssertFail("(iRow == WPNSND_NUM_WEAPONS)", __FILE__, __LINE__,
                     "Error reading the Attack Sounds portion of HitSounds.txt!");
}

// The matrix, column by column: a line holding '#' opens the next material.
void ReadImpactSounds(FileHandle hFile, bool* pfMore)
{
    // Starts before the first column, so the first '#' line opens column 0 and a name ahead of it
    // is rejected by the column check below.
    INT32 iColumn = -1;
    INT32 iRow = 0;
    std::string line;
    while (*pfMore && NextLine(hFile, &line, pfMore))
    {
        // Tested before the '*' cut, so a '#' anywhere in the line, even behind a star, opens a
        // column and the rest of that line is ignored.
        if (line.find('#') != std::string::npos)
        {
            ++iColumn;
            iRow = 0;
            continue;
        }
        CutAt(&line, '*');
        StripTrailingSpace(&line);
        if (line.empty())
            continue;
        if (iRow < 0 || iRow >= INT32(WPNSND_NUM_IMPACTS))
        {
            srAssertFail("(iRow >= 0) && (iRow < WPNSND_NUM_IMPACTS)", __FILE__, __LINE__,
                         "Error in HITSOUNDS.TXT file, bad row counter value");
            continue;
        }
        if (iColumn < 0 || iColumn >= INT32(MATSND_NUM_SOUNDS))
        {
            srAssertFail("(iColumn >= 0) && (iColumn < MATSND_NUM_SOUNDS)", __FILE__, __LINE__,
                         "Error in HITSOUNDS.TXT file, bad column counter value");
            continue;
        }
        // The row moves on only when a name is stored. The third name after the second '#' line
        // goes to row 2, column 1.
        s_hitSounds[iRow++][iColumn] = line;
    }
}

// The weapon sound class of an item, for the attack and impact tables.
INT32 WeaponSoundClass(INT32 iItem)
{
    // A negative item number means no item and gives -1, which lies outside both tables: no attack
    // sound, and the plain sound for an impact.
    const ItemDBRecord* pItem = iItem >= 0 ? ItemRecord(iItem) : nullptr;
    return pItem != nullptr ? INT32(pItem->iImpactSound) : -1;
}

// The armour material of an item, for the columns of the impact table.
INT32 ItemMaterial(INT32 iItem)
{
    const ItemDBRecord* pItem = iItem >= 0 ? ItemRecord(iItem) : nullptr;
    return pItem != nullptr ? INT32(pItem->iHitSound) : MATSND_NONE;
}

// Refuses parent steps, a leading slash of either kind and drive colons. The name must not be
// empty, because front() is read; CombatSound returns earlier for empty names.
bool LeavesFolder(const std::string& name)
{
    return name.find("..") != std::string::npos || name.front() == '\\' || name.front() == '/' ||
           name.find(':') != std::string::npos;
}

bool InTable(INT32 iRow, INT32 iColumn)
{
    return iRow >= 0 && iRow < INT32(WPNSND_NUM_IMPACTS) && iColumn >= 0 &&
           iColumn < INT32(MATSND_NUM_SOUNDS);
}
} // namespace

// Returns the id of the started sound, or NO_SOUND for a null or empty name, a refused or missing
// file, or a failed start. With more than one variant a number is appended to the name, so a draw
// of 0 picks the file ending in "1".
INT32 CombatSound(const char* zName, UINT32 uiVariants, bool fWait, INT32 iVolume)
{
    if (zName == nullptr || zName[0] == '\0')
        return NO_SOUND;
    std::string name = zName;
    if (uiVariants > 1)
        name += std::to_string(Random(uiVariants) + 1);
    char zPath[PATH_CAPACITY];
    std::snprintf(zPath, sizeof(zPath), SOUND_PATH_FORMAT, name.c_str());
    // The names come from a data file: none may leave the sound folder.
    if (LeavesFolder(name) || !FileExists(zPath))
    {
        // A missing sound costs the blow its sound, not the game.
        DEBUG_MSG(FormatString("CombatSound: ERROR - Sound file %s not found", zPath));
        return NO_SOUND;
    }
    SoundParams params;
    const SoundParams* pParams = nullptr;
    // A volume of zero or less passes no parameters at all, so it does not mean silence. A
    // positive one is scaled by the configured volume: 100 with a setting of 64 gives 6400 / 127 =
    // 50.
    if (iVolume > 0)
    {
        params.iVolume =
            INT32(UINT32(iVolume) * UINT32(gConfig.ubSoundVolume) / UINT32(VOLUME_SCALE));
        pParams = &params;
    }
    const SoundId id = PlaySoundFile(zPath, pParams);
    if (id == NO_SOUND)
        return NO_SOUND;
    // Only a sound that did start is recorded. There is one slot, so a later waiting sound
    // replaces the id of an earlier one.
    if (gpCombat != nullptr && fWait)
    {
        gpCombat->uiWaitSound = UINT32(id);
        gpCombat->fWaitForSound = 1;
    }
    return id;
}

bool LoadHitSounds()
{
    // Clearing first means a failed open leaves empty tables instead of the names of an earlier
    // load.
    ClearTables();
    const FileHandle hFile = FileOpen(HIT_SOUNDS_PATH, FILE_ACCESS_READ, false);
    if (hFile == 0)
        return false;
    bool fMore = true;
    // The order is fixed by the file: the weapon names come first, and both readers share the file
    // position and the flag for more data.
    ReadAttackSounds(hFile, &fMore);
    ReadImpactSounds(hFile, &fMore);
    FileClose(hFile);
    return true;
}

void FreeHitSounds()
{
    ClearTables();
}

// Never returns null. A pair outside the table gives the plain sound, and an empty cell takes row
// 0 of the same material, which may be empty too and then plays nothing. The pointer refers to the
// table's own string, so don't keep it across a load or a free.
const char* HitSoundName(INT32 iRow, INT32 iColumn)
{
    if (!InTable(iRow, iColumn))
        return PLAIN_HIT_SOUND;
    const std::string& cell = s_hitSounds[iRow][iColumn];
    return (cell.empty() ? s_hitSounds[0][iColumn] : cell).c_str();
}

const char* AttackSoundName(INT32 iClass)
{
    if (iClass < 0 || iClass >= INT32(WPNSND_NUM_WEAPONS) || s_attackSounds[iClass].empty())
        return nullptr;
    return s_attackSounds[iClass].c_str();
}

// The record must not be null. Location 2, for example, reads equipment slot 10; an unknown
// location is reported and then treated as location 0.
INT32 PCItemInACSlot(const PCRecord* pPC, UINT32 uiLocation)
{
    INT32 iSlot = AC_SLOT_OF_LOCATION[0];
    if (uiLocation < std::size(AC_SLOT_OF_LOCATION))
        iSlot = AC_SLOT_OF_LOCATION[uiLocation];
    else
        srAssertFail("FALSE", __FILE__, __LINE__, "PCItemInACSlot: ERROR - Invalid AC location");
    return INT32(pPC->EquippedItem[iSlot].iItemNo);
}

// For a party member the material is that of the item worn at the hit location; for a monster it
// belongs to the species and the location is not used. MATSND_NONE stands for a target that can't
// be resolved.
INT32 TargetMaterial(const Target* pTarget, UINT32 uiLocation)
{
    if (pTarget == nullptr)
        return MATSND_NONE;
    if (pTarget->iType == TARGET_TYPE_CHAR)
    {
        const PCRecord* pPC = OccupiedChar(pTarget->iChar);
        if (pPC == nullptr)
            return MATSND_NONE;
        return ItemMaterial(PCItemInACSlot(pPC, uiLocation));
    }
    if (pTarget->iType == TARGET_TYPE_MONSTER && pTarget->iMonsterID > 0)
    {
        const MonsterInfoEntry* pMonster =
            MonsterInfoFromID(__LINE__, __FILE__, UINT32(pTarget->iMonsterID), false);
        const MonsterDBRecord* pSpecies =
            pMonster != nullptr ? MonsterDBFromInfo(pMonster) : nullptr;
        if (pSpecies == nullptr)
            return MATSND_NONE;
        return INT32(pSpecies->iBodyMaterial);
    }
    srAssertFail("FALSE", __FILE__, __LINE__, "MakePCHitSound : Unknown target type");
    return MATSND_NONE;
}

// Always asks to wait, so during combat each impact sound that starts becomes the one waited for.
void PlayImpactSound(INT32 iRow, INT32 iColumn, INT32 iVolume)
{
    CombatSound(HitSoundName(iRow, iColumn), 1, true, iVolume);
}

void PlayHandAttackSound(const CharCombatRecord* pCombatChar, const HandRecord* pHand,
                         [[maybe_unused]] INT32 iMode, bool fWait, INT32 iVolume)
{
    if (pCombatChar == nullptr || pHand == nullptr)
        return;
    // The swing or shot is voiced by the weapon itself, while MakePCHitSound takes the impact from
    // the ammo item.
    const INT32 iClass = pHand->uiHolds == HOLDS_NOTHING
                             ? WPNSND_EMPTY_HAND
                             : WeaponSoundClass(pCombatChar->iWeaponItem);
    if (const char* zName = AttackSoundName(iClass); zName != nullptr)
        CombatSound(zName, 1, fWait, iVolume);
}

void MakePCHitSound(INT32 iSlot, const HandRecord* pHand, const Target* pTarget, UINT32 uiLocation,
                    INT32 iVolume)
{
    if (pHand == nullptr || pTarget == nullptr || !SlotInRange(iSlot))
        return;
    INT32 iRow = WPNSND_EMPTY_HAND;
    // The slot was checked above because it indexes the combat records. Without a combat there is
    // no ammo item to read, and -1 leads to the plain hit sound.
    if (pHand->uiHolds != HOLDS_NOTHING)
        iRow = gpCombat != nullptr ? WeaponSoundClass(gpCombat->Char[iSlot].iAmmoItem) : -1;
    PlayImpactSound(iRow, TargetMaterial(pTarget, uiLocation), iVolume);
}

void PlayMissileHitSound(INT32 iSoundRow, const Target* pTarget, UINT32 uiLocation, INT32 iVolume)
{
    if (pTarget == nullptr)
        return;
    PlayImpactSound(iSoundRow, TargetMaterial(pTarget, uiLocation), iVolume);
}

void PlayMonsterHitSound(const MonsterAttack* pAttack, const Target* pTarget, UINT32 uiLocation,
                         INT32 iVolume)
{
    if (pAttack == nullptr || pTarget == nullptr)
        return;
    // The attack carries its table row directly, so no item is looked up; a row outside the table
    // ends in the plain hit sound.
    PlayImpactSound(pAttack->bHitSound, TargetMaterial(pTarget, uiLocation), iVolume);
}
