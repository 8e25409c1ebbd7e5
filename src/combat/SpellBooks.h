#pragma once
// The spell books of the party: the spells a character knows by realm, what
// it can cast now, and the developer's cast statistics.

#include "platform/Types.h"

struct PCRecord;
struct PCItem;

inline constexpr INT32 SPELL_BOOK_REALMS = 6;
inline constexpr INT32 SPELL_BOOK_REALM_SIZE = 40;
inline constexpr INT32 CAST_STATISTICS_SPELLS = 150;
inline constexpr const char* CAST_COUNT_DUMP_FILE = "CastCountDump.txt";

// The sorted book: by realm in spell-number order, six zero words and the
// number of spells listed (247 words).
struct SpellBook
{
    INT32 aiLists[SPELL_BOOK_REALMS][SPELL_BOOK_REALM_SIZE] = {};
    INT32 aiZero[SPELL_BOOK_REALMS] = {};
    INT32 iTotal = 0;
};
static_assert(sizeof(SpellBook) == 247 * sizeof(INT32));

// Recounts the per-realm known counts and fills the book (at most 40 a realm).
void SortKnownSpells(SpellBook* pBook, PCRecord* pPC);
void RecountKnownSpells(PCRecord* pPC);
// State 1 (in the book and castable) with the realm's points for its cost.
bool SpellCastableNow(const PCRecord* pPC, INT32 iSpell);
bool CanCastAnySpell(const PCRecord* pPC);

// ---- learning and the skills a cast uses
// The list skill (24..27) a character uses for the spell; -1 when the spell
// is on none of the lists.
INT32 BestSpellListSkill(const PCRecord* pPC, INT32 iSlot, INT32 iSpell, bool fCasting,
                         bool fPreferOpen, INT32 iPower);
bool SpellAllowedForProfession(const PCRecord* pPC, INT32 iSpell);
void LearnSpell(PCRecord* pPC, INT32 iSpell, bool fTell);
bool ItemIsSpellScroll(const PCRecord* pPC, const PCItem* pItem);
void LearnSpellFromItem(PCRecord* pPC, PCItem* pItem);
// Whether the situation allows the spell (its usable-when class).
bool SpellUsableNow(INT32 iSpell, bool fForce);
bool SpellBlockedForChar(const PCRecord* pPC, INT32 iSpell);

// ---- the queued spell action of a member
bool CharSpellActionValid(INT32 iSlot);
// The highest power up to the queued one (8 counts as 1) the points pay;
// 0 when none or the action is not valid.
INT32 CharActionSpell(INT32 iSlot);
// An active entry of the spell in the party's table, or in either table of
// the combat record.
bool PartySpellEffectActive(INT32 iSpell);
bool CombatSpellEffectActive(INT32 iSpell);

// ---- the developer's cast statistics, for the whole run
void CountSpellCast(INT32 iSpell);
void CountSpellChance(INT32 iSpell);
void CountItemSpellUse(INT32 iSpell);
void CountItemSpellChance(INT32 iSpell);
void ResetCastStatistics();
// Writes "CastCountDump.txt" (through a temporary file); false when nothing
// was written.
bool DumpCastCounts();
