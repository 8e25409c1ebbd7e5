#pragma once
// The spell books of the party: the spells a character knows by realm, what
// it can cast now, and the developer's cast statistics.

#include "combat/SourceTarget.h"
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
// The last spell of a member: queued at the pending target as the member's
// action, or only written into its action fields.
void CharQueueSpell(PCRecord* pPC, INT32 iSpell, INT32 iPower);
void SetCharSpellAction(INT32 iSlot, INT32 iSpell, INT32 iPower, const Target& target);
// The last spell's target still fits the spell and is within reach.
bool CharSpellTargetValid(INT32 iSlot);
// The last spell queued again (power 0: its own power) at its own target;
// then the reaction quote, or the main screen asks for a target.
void CharStartsUsingItem(INT32 iSlot, INT32 iPower);

// ---- the queued item use and breath of a member
// The item of the last item use is still where it was queued, still the same
// item, usable by the member now, and its spell usable now. The item found is
// linked into the member's action fields.
bool CharItemActionValid(INT32 iSlot);
// The last item use queued again at its own target.
void CharThrowsItem(INT32 iSlot);
bool CanCharReBreathe(INT32 iSlot);
void CharStartsBreath(INT32 iSlot);
// One item chance for each spell the member's items could cast now, and one
// item use of the spell used.
void CountItemSpellChances(const PCRecord* pPC, INT32 iSpell);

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
