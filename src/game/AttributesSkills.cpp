/*
 * Derives a character's attribute and skill values and controls which skills can be used, how use
 * raises them and how raises are announced. Base values plus signed modifiers give the clamped
 * current values, and a recalculation is followed by an equipment check. Skill access depends on
 * profession tables, mastery of an attribute, known spells and casting level, and is refreshed
 * after a skill gain. Raises are sent in groups as story events, or kept as flags for each party
 * slot until AnnounceRaisedSkills flushes them.
 */
#include "game/AttributesSkills.h"

#include <cstring>

#include "game/Abilities.h"
#include "game/Gameloop.h"
#include "game/GameplayCode.h"
#include "game/GameplayInit.h"
#include "game/PCItem.h"
#include "game/Strings.h"
#include "platform/Clock.h"
#include "platform/Format.h"
#include "services/CombatServices.h"
#include "services/ConversationServices.h"
#include "services/FrontEndServices.h"
#include "services/LevelServices.h"
#include "services/MainScreenServices.h"
#include "services/ServiceRegistry.h"

// clang-format off
const SkillTableEntry gSkillTable[SKILL_COUNT] = {
    {0, 1, 0, 4}, {0, 1, 0, 4}, {0, 1, 0, 4}, {0, 1, 0, 4}, {0, 1, 4, 5},
    {0, 0, 0, 4}, {0, 1, 0, 4}, {0, 1, 4, 5}, {0, 1, 4, 0}, {0, 0, 4, 0},
    {1, 1, 4, 1}, {1, 1, 4, 1}, {1, 2, 4, 1}, {1, 1, 4, 5}, {0, 1, 4, 5},
    {1, 2, 6, 1}, {2, 0, 6, 1}, {2, 0, 6, 1}, {2, 1, 4, 6}, {2, 1, 6, 5},
    {2, 0, 1, 6}, {2, 0, 6, 1}, {2, 0, 1, 6}, {2, 2, 1, 4}, {3, 1, 1, 1},
    {3, 1, 2, 2}, {3, 1, 4, 1}, {3, 1, 6, 1}, {3, 1, 1, 2}, {3, 1, 1, 2},
    {3, 1, 1, 2}, {3, 1, 1, 2}, {3, 1, 1, 2}, {3, 1, 1, 2}, {4, 3, 0, 0},
    {4, 3, 1, 1}, {4, 3, 2, 2}, {4, 3, 3, 3}, {4, 3, 4, 4}, {4, 3, 5, 5},
    {4, 3, 6, 6},
};

// Professions 0..14 left to right.
const INT32 gSkillAvailability[SKILL_COUNT][PROF_COUNT] = {
    {1, 1, 1, 1, 1, 1, 0, 1, 1, 1, 0, 0, 0, 0, 0},  // 0
    {1, 1, 1, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},  // 1
    {1, 1, 1, 1, 0, 1, 1, 0, 0, 0, 0, 0, 0, 0, 0},  // 2
    {1, 1, 1, 1, 0, 1, 1, 0, 0, 0, 1, 0, 1, 0, 0},  // 3
    {1, 1, 1, 1, 1, 1, 0, 1, 1, 1, 0, 1, 0, 1, 1},  // 4
    {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1},  // 5
    {1, 1, 1, 1, 1, 0, 0, 1, 1, 1, 1, 1, 1, 0, 0},  // 6
    {1, 1, 1, 1, 0, 0, 0, 1, 1, 0, 0, 0, 0, 0, 0},  // 7
    {1, 1, 1, 1, 1, 1, 0, 1, 1, 1, 0, 0, 0, 0, 0},  // 8
    {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1},  // 9
    {0, 0, 0, 0, 0, 1, 0, 1, 1, 1, 0, 0, 0, 0, 0},  // 10
    {0, 0, 0, 0, 0, 1, 1, 1, 0, 0, 0, 0, 0, 0, 0},  // 11
    {0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0},  // 12
    {0, 0, 0, 0, 0, 1, 0, 1, 0, 1, 0, 0, 0, 0, 0},  // 13
    {0, 0, 0, 0, 0, 1, 1, 0, 0, 0, 0, 0, 0, 0, 0},  // 14
    {0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},  // 15
    {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1},  // 16
    {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1},  // 17
    {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 0, 0, 0, 0, 0},  // 18
    {0, 0, 0, 0, 1, 1, 1, 0, 0, 0, 0, 0, 0, 0, 0},  // 19
    {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1},  // 20
    {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1},  // 21
    {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1},  // 22
    {0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0},  // 23
    {0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 1, 0, 1},  // 24
    {0, 1, 1, 0, 0, 0, 0, 0, 0, 0, 1, 0, 1, 0, 0},  // 25
    {0, 0, 0, 1, 0, 1, 0, 0, 0, 0, 0, 1, 1, 0, 0},  // 26
    {0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 1, 1, 0},  // 27
    {0, 1, 1, 1, 1, 1, 1, 0, 0, 0, 1, 1, 1, 1, 1},  // 28
    {0, 1, 1, 1, 1, 1, 1, 0, 0, 0, 1, 1, 1, 1, 1},  // 29
    {0, 1, 1, 1, 1, 1, 1, 0, 0, 0, 1, 1, 1, 1, 1},  // 30
    {0, 1, 1, 1, 1, 1, 1, 0, 0, 0, 1, 1, 1, 1, 1},  // 31
    {0, 1, 1, 1, 1, 1, 1, 0, 0, 0, 1, 1, 1, 1, 1},  // 32
    {0, 1, 1, 1, 1, 1, 1, 0, 0, 0, 1, 1, 1, 1, 1},  // 33
    {-1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1}, // 34
    {-1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1}, // 35
    {-1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1}, // 36
    {-1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1}, // 37
    {-1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1}, // 38
    {-1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1}, // 39
    {-1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1}, // 40
};

// One skill for each profession. It skips the level and mastery tests and gets the bonus of
// PrimarySkillBonus.
const INT32 gPrimarySkill[PROF_COUNT] = {16, 18, 2, 17, 0, 19, 14, 10, 7, 22, 25, 26, 20, 27, 24};

// Further skills opened to a profession, padded with -1. Realm skills listed here still need the
// realm conditions, because CharSkillAvailable answers for them first.
const INT32 gListedSkills[PROF_COUNT][4] = {
    {0, 1, 6, 17},    {0, 4, 16, -1},   {1, 16, 21, -1},  {8, 15, 21, -1},  {16, 18, 19, -1},
    {9, 11, 14, 16},  {5, 11, 16, 19},  {4, 11, 13, 18},  {10, 17, 23, -1}, {12, 20, 21, -1},
    {3, 5, 22, -1},   {9, 21, -1, -1},  {24, 25, 26, 27}, {21, 22, 32, -1}, {28, 29, 30, 32},
};

// Values from -254 to -1 are level gates for casting skills. -255 and 0 lie outside that range and
// add no level test.
const INT32 gCastingGate[PROF_COUNT] = {-255, -4, -4, -4, -4, -4, -4, -255, -255, -255,
                                        0,    0,  0,  0,  0};
// clang-format on

namespace
{
// Some slot has a raised skill waiting to be announced.
bool gfSkillRaisePending = false;

// A character may carry no valid profession, so the table lookups below ask here first.
bool ProfessionValid(const PCRecord* pPC)
{
    return pPC->iProfession >= 0 && pPC->iProfession < INT32(PROF_COUNT);
}

bool IsPrimarySkill(const PCRecord* pPC, UINT32 uiSkill)
{
    return ProfessionValid(pPC) && gPrimarySkill[pPC->iProfession] == INT32(uiSkill);
}

bool IsListedSkill(const PCRecord* pPC, UINT32 uiSkill)
{
    if (!ProfessionValid(pPC))
        return false;
    for (INT32 iListed : gListedSkills[pPC->iProfession])
        if (iListed == INT32(uiSkill))
            return true;
    return false;
}

// Never usable by the profession (a character without a profession has no
// such limit).
bool SkillBarred(const PCRecord* pPC, UINT32 uiSkill)
{
    // Only 0 bars a skill. The -1 rows of the attribute skills pass and are left to the mastery
    // test. uiSkill must be in range, as nothing here checks it.
    return ProfessionValid(pPC) && gSkillAvailability[uiSkill][pPC->iProfession] == 0;
}

// The wide signed input lets a negative sum land on the minimum instead of wrapping to a huge
// unsigned value.
UINT32 ClampedValue(INT64 iValue, UINT32 uiMin, UINT32 uiMax)
{
    if (iValue < INT64(uiMin))
        return uiMin;
    if (iValue > INT64(uiMax))
        return uiMax;
    return UINT32(iValue);
}

void ComputeAttributeCurrent(PCRecord* pPC, UINT32 uiAttribute)
{
    AttributeRecord& attribute = pPC->Attribute[uiAttribute];
    // Attribute modifiers start at index 12 and skill modifiers at 19, so attribute 2 uses entry
    // 14.
    INT64 iValue = INT64(attribute.uiBase) + TotalModifierValue(pPC, 12 + uiAttribute);
    attribute.uiCurrent = ClampedValue(iValue, ATTRIBUTE_MIN, ATTRIBUTE_MAX);
}

void ComputeSkillCurrent(PCRecord* pPC, UINT32 uiSkill)
{
    SkillRecord& skill = pPC->Skill[uiSkill];
    // The primary bonus is taken from the base, not from the modified value. Base 40 with modifier
    // -5 becomes 40 - 5 + 10 = 45.
    INT64 iValue = INT64(skill.uiBase) + TotalModifierValue(pPC, 19 + uiSkill);
    if (IsPrimarySkill(pPC, uiSkill))
        iValue += PrimarySkillBonus(pPC, uiSkill);
    skill.uiCurrent = ClampedValue(iValue, 0, SKILL_MAX);
}

// The creation screen shows or hides a skill whose usability changed.
void SetSkillUsable(PCRecord* pPC, UINT32 uiSkill, bool fUsable)
{
    // The flag is written on any screen; the front end is told just while characters are being
    // created.
    pPC->Skill[uiSkill].fUsable = fUsable ? 1 : 0;
    if (CurrentScreenId() != SCREEN_CHARACTER_GENERATION)
        return;
    if (fUsable)
        GetFrontEndServices().CGSEnableSkill(uiSkill);
    else
        GetFrontEndServices().CGSDisableSkill(uiSkill);
}

void AnnounceAttributeSkill(PCRecord* pPC, UINT32 uiAttribute, UINT32 uiSkill)
{
    if (CurrentScreenId() != SCREEN_MAIN_GAME)
        return;
    // The eleventh character stays 0, so a name of ten characters is still terminated.
    char16_t wzName[11] = {};
    std::memcpy(wzName, pPC->wszName, sizeof(pPC->wszName));
    WideString text =
        FormatToWideString(GameTextOrEmpty(470), GameTextOrEmpty(TEXT_ATTRIBUTE_NAME + uiAttribute),
                           wzName, GameTextOrEmpty(TEXT_SKILL_NAME + uiSkill));
    GetMainScreenServices().MGSMessageDialog(text.c_str(), 0);
}

void AppendText(char16_t* wzText, UINT32 uiCapacity, UINT32* puiLength, const char16_t* wzMore)
{
    // Cuts off what does not fit and keeps one place for the terminator. The length must be below
    // the capacity on entry, or the closing 0 lands outside the buffer.
    while (*wzMore != 0 && *puiLength + 1 < uiCapacity)
        wzText[(*puiLength)++] = *wzMore++;
    wzText[*puiLength] = 0;
}

// One announcement group: byte 0 count, bytes 1..8 slots, bytes 9..16 skills.
struct SkillAnnouncement
{
    char16_t wzText[SKILL_ANNOUNCE_TEXT_SIZE];
    UINT32 uiLength;
    UINT8 ubRecord[1 + 2 * SKILL_ANNOUNCE_GROUP];
};

void BeginAnnouncement(SkillAnnouncement& group)
{
    std::memset(&group, 0, sizeof(group));
}

// An empty group sends nothing, so callers can flush without checking. The group is cleared either
// way and can be filled again.
void SendAnnouncement(SkillAnnouncement& group)
{
    if (group.ubRecord[0] > 0)
        GetConversationServices().QueueScriptCommandData(STORY_EVENT_SKILL_RAISED, group.wzText,
                                                         group.ubRecord, sizeof(group.ubRecord));
    BeginAnnouncement(group);
}

void AddAnnouncementEntry(SkillAnnouncement& group, INT32 iSlot, UINT32 uiSkill)
{
    UINT8 ubCount = group.ubRecord[0];
    AppendSkillRaisedText(group.wzText, SKILL_ANNOUNCE_TEXT_SIZE, &group.uiLength, iSlot,
                          ubCount > 0, uiSkill);
    // Slot and skill of an entry share an offset within their halves: the third entry writes bytes
    // 3 and 11.
    group.ubRecord[1 + ubCount] = UINT8(iSlot);
    group.ubRecord[1 + SKILL_ANNOUNCE_GROUP + ubCount] = UINT8(uiSkill);
    group.ubRecord[0] = UINT8(ubCount + 1);
    // Flushing a full group here keeps the next entry from running past the record.
    if (group.ubRecord[0] == SKILL_ANNOUNCE_GROUP)
        SendAnnouncement(group);
}

void AnnounceOneRaisedSkill(PCRecord* pPC, UINT32 uiSkill, bool fDefer)
{
    INT32 iSlot = PartyBlockSlot(pPC);
    // Records outside the party array have no slot to announce for.
    if (iSlot < 0)
        return;
    if (fDefer || SkillAnnouncementDeferred())
    {
        // One flag for each skill, so repeated raises before the flush merge into one announcement
        // that shows the base reached by then.
        gXStatus.RPC[iSlot].fSkillRaised[uiSkill] = 1;
        gfSkillRaisePending = true;
        return;
    }
    SkillAnnouncement group;
    BeginAnnouncement(group);
    AddAnnouncementEntry(group, iSlot, uiSkill);
    SendAnnouncement(group);
}
} // namespace

// ---- shared helpers ---------------------------------------------------------

INT32 TotalModifierValue(const PCRecord* pPC, UINT32 uiIndex)
{
    if (uiIndex >= MOD_BYTE_COUNT)
        return 0;
    // Modifiers are read as signed bytes: 246 counts as -10.
    return static_cast<INT8>(pPC->TotalMods.ubMod[uiIndex]);
}

const char16_t* GameTextOrEmpty(UINT32 uiNumber)
{
    return LookUpGameText(uiNumber);
}

INT32 CurrentScreenId()
{
    return gCurrentScreen.iScreenId;
}

// Compares addresses, not content, so a copy of a party member's record gives -1.
INT32 PartyBlockSlot(const PCRecord* pPC)
{
    for (INT32 iSlot = 0; iSlot < INT32(MAX_CHARS) && gStatus.Char != nullptr; ++iSlot)
        if (pPC == &gStatus.Char[iSlot])
            return iSlot;
    return -1;
}

char16_t PartyColourPaletteCode(INT32 iColour)
{
    static constexpr char16_t PALETTE[MAX_CHARS] = {7, 4, 6, 2, 5, 8, 9, 3};
    // An unknown colour falls back to the first code, 7.
    if (iColour < 0 || iColour >= INT32(MAX_CHARS))
        return PALETTE[0];
    return PALETTE[iColour];
}

UINT32 AttributeCurrent(const PCRecord* pPC, UINT32 uiAttribute)
{
    return pPC->Attribute[uiAttribute].uiCurrent;
}

UINT32 SkillCurrent(const PCRecord* pPC, UINT32 uiSkill)
{
    return pPC->Skill[uiSkill].uiCurrent;
}

bool SkillUsable(const PCRecord* pPC, UINT32 uiSkill)
{
    return pPC->Skill[uiSkill].fUsable != 0;
}

// ---- current values ---------------------------------------------------------

void RecalcCharAttributes(PCRecord* pPC)
{
    // Equipment is checked after each attribute, because a lower value may leave a worn item
    // unusable. The averages can wait until the end, since they rest on base values alone.
    for (UINT32 a = 0; a < ATTR_COUNT; ++a)
    {
        ComputeAttributeCurrent(pPC, a);
        UnequipUnusableItems(pPC);
    }
    RecalcSkillAttributeAverages(pPC);
}

// Refreshes the values alone; it does not re-evaluate access the way RecalcCharSkill does.
void RecalcCharSkills(PCRecord* pPC)
{
    for (UINT32 s = 0; s < SKILL_COUNT; ++s)
    {
        ComputeSkillCurrent(pPC, s);
        UnequipUnusableItems(pPC);
    }
}

void RecalcCharAttribute(PCRecord* pPC, UINT32 uiAttribute)
{
    if (uiAttribute >= ATTR_COUNT)
        return;
    UINT32 uiSkill = FIRST_ATTRIBUTE_SKILL + uiAttribute;
    // Mastery looks at the base, so modifiers neither open nor close the skill tied to this
    // attribute. Opening it is announced, closing it is not.
    bool fMastered = pPC->Attribute[uiAttribute].uiBase >= SKILL_MASTERY_BASE;
    if (fMastered && !SkillUsable(pPC, uiSkill))
    {
        SetSkillUsable(pPC, uiSkill, true);
        AnnounceAttributeSkill(pPC, uiAttribute, uiSkill);
    }
    else if (!fMastered && SkillUsable(pPC, uiSkill))
    {
        SetSkillUsable(pPC, uiSkill, false);
    }
    // The new value must be in place before items are checked against it, and the stats are
    // updated after that check.
    ComputeAttributeCurrent(pPC, uiAttribute);
    UnequipUnusableItems(pPC);
    UpdateCharacterStats(pPC);
    RecalcSkillAttributeAverages(pPC);
}

void RecalcCharSkill(PCRecord* pPC, UINT32 uiSkill)
{
    if (uiSkill >= SKILL_COUNT)
        return;
    RecalcCharSkillAccess(pPC);
    ComputeSkillCurrent(pPC, uiSkill);
    UnequipUnusableItems(pPC);
    UpdateCharacterStats(pPC);
}

void RecalcSkillAttributeAverages(PCRecord* pPC)
{
    for (UINT32 s = 0; s < SKILL_COUNT; ++s)
    {
        const SkillTableEntry& entry = gSkillTable[s];
        // The sum is widened to 64 bits and halves are dropped, so 45 and 60 give 52. A skill that
        // names one attribute twice gets that attribute's base.
        UINT64 uiSum = UINT64(pPC->Attribute[entry.iAttributeA].uiBase) +
                       pPC->Attribute[entry.iAttributeB].uiBase;
        pPC->Skill[s].uiAttributeAverage = UINT32(uiSum / 2);
    }
}

// ---- which skills may be used ---------------------------------------------

void RecalcCharSkillAccess(PCRecord* pPC)
{
    // A realm whose spell is offered or chosen but not yet confirmed counts
    // as known while the choice is open.
    UINT8 ubRealmFlags[REALM_COUNT] = {};
    // Spell numbers start at 1. Statuses -1 and 2 are the open choices meant above.
    for (UINT32 uiSpell = 1; uiSpell < SPELL_COUNT; ++uiSpell)
    {
        INT32 iStatus = pPC->iSpellStatus[uiSpell];
        if (iStatus != -1 && iStatus != 2)
            continue;
        // Numbers outside the realm range are ignored, which protects the flag array.
        INT32 iRealm = GetCombatServices().SpellRealm(uiSpell);
        if (iRealm >= 0 && iRealm < INT32(REALM_COUNT))
            ubRealmFlags[iRealm] = 1;
    }
    // Ascending order matters: realm skills read the usable flags of the casting skills, which
    // this same loop must have refreshed before.
    for (UINT32 s = 0; s < SKILL_COUNT; ++s)
    {
        bool fAvailable = CharSkillAvailable(pPC, s, ubRealmFlags);
        // Acting on changes alone avoids needless calls to the creation screen.
        if (fAvailable != SkillUsable(pPC, s))
            SetSkillUsable(pPC, s, fAvailable);
    }
}

// The first matching rule decides, in this order: barred, no magic, realm, primary or listed,
// mastery, level gate, and otherwise available.
bool CharSkillAvailable(const PCRecord* pPC, UINT32 uiSkill, const UINT8* pubRealmFlags)
{
    if (uiSkill >= SKILL_COUNT || SkillBarred(pPC, uiSkill))
        return false;
    // Covers casting and realm skills together, as both are lost with the ability that rules out
    // magic.
    bool fMagicSkill = uiSkill >= FIRST_CASTING_SKILL && uiSkill < FIRST_ATTRIBUTE_SKILL;
    if (fMagicSkill && CharHasAbility(pPC, ABILITY_NO_MAGIC))
        return false;
    if (uiSkill >= FIRST_REALM_SKILL && uiSkill < FIRST_ATTRIBUTE_SKILL)
    {
        // A realm skill needs at least one usable casting skill, whichever it is, besides a spell
        // in the realm.
        bool fCaster = false;
        for (UINT32 c = FIRST_CASTING_SKILL; c < FIRST_REALM_SKILL; ++c)
            fCaster = fCaster || SkillUsable(pPC, c);
        if (!fCaster)
            return false;
        UINT32 uiRealm = uiSkill - FIRST_REALM_SKILL;
        // pubRealmFlags may be null; then the stored spell count alone decides.
        return pPC->uiRealmSpellCount[uiRealm] > 0 ||
               (pubRealmFlags != nullptr && pubRealmFlags[uiRealm] != 0);
    }
    // Placed before the mastery and level tests, so a primary or listed casting skill is open
    // whatever the level.
    if (IsPrimarySkill(pPC, uiSkill) || IsListedSkill(pPC, uiSkill))
        return true;
    if (uiSkill >= FIRST_ATTRIBUTE_SKILL)
        return pPC->Attribute[uiSkill - FIRST_ATTRIBUTE_SKILL].uiBase >= SKILL_MASTERY_BASE;
    if (uiSkill >= FIRST_CASTING_SKILL && uiSkill < FIRST_REALM_SKILL && ProfessionValid(pPC))
    {
        // A gate of -4 gives 4 - 4 = 0 at level 4, which is refused, and 1 at level 5, which is
        // allowed.
        INT32 iGate = gCastingGate[pPC->iProfession];
        if (iGate >= -254 && iGate <= -1)
            return INT64(pPC->uiProfessionLevel[pPC->iProfession]) + iGate > 0;
    }
    return true;
}

UINT32 PrimarySkillBonus(const PCRecord* pPC, UINT32 uiSkill)
{
    // A quarter of the base, rounded down but at least 1: base 50 gives 12, base 3 gives 1.
    UINT32 uiBonus = UINT32(UINT64(pPC->Skill[uiSkill].uiBase) * 25 / 100);
    return uiBonus > 1 ? uiBonus : 1;
}

// ---- training by use --------------------------------------------------------

void TrainCharSkill(PCRecord* pPC, UINT32 uiSkill, UINT32 uiUses, bool fDefer)
{
    if (uiUses == 0 || uiSkill >= SKILL_COUNT || SkillBarred(pPC, uiSkill))
        return;
    SkillRecord& skill = pPC->Skill[uiSkill];
    // Set before the access test, so a use is recorded even if the skill stays closed.
    skill.fUsed = 1;
    if (skill.fUsable == 0)
    {
        // Passing null means that unconfirmed spell choices do not open a realm skill here.
        if (!CharSkillAvailable(pPC, uiSkill, nullptr))
            return;
        SetSkillUsable(pPC, uiSkill, true);
    }
    bool fGained = false;
    for (UINT32 n = 0; n < uiUses && skill.uiBase < SKILL_MASTERY_BASE; ++n)
    {
        // The chance shrinks as the base nears mastery. Being 40 points below it with an attribute
        // average of 60 gives 24 %, halved to 12 % for attribute skills; the floor of 1 % keeps
        // progress possible.
        UINT32 uiChance = (SKILL_MASTERY_BASE - skill.uiBase) * skill.uiAttributeAverage / 100;
        if (UINT32(gSkillTable[uiSkill].iCategory) == SKILL_CATEGORY_ATTRIBUTE)
            uiChance /= 2;
        if (uiChance < 1)
            uiChance = 1;
        if (Random(100) >= uiChance)
            continue;
        // Eight successes make one point, and the count is kept in the record between calls. A
        // point gained here can lower the chance for the remaining uses.
        if (++skill.uiSuccesses >= 8)
        {
            ++skill.uiBase;
            skill.uiSuccesses = 0;
            skill.fRaised = 1;
            fGained = true;
        }
    }
    if (!fGained)
        return;
    // Runs once after all uses, so several points gained in one call give a single refresh and a
    // single announcement.
    RecalcCharSkillAccess(pPC);
    ComputeSkillCurrent(pPC, uiSkill);
    UnequipUnusableItems(pPC);
    UpdateCharacterStats(pPC);
    AnnounceOneRaisedSkill(pPC, uiSkill, fDefer);
}

// ---- announcements ----------------------------------------------------------

void AppendSkillRaisedText(char16_t* wzText, UINT32 uiCapacity, UINT32* puiLength, INT32 iSlot,
                           bool fSeparator, UINT32 uiSkill)
{
    const PCRecord* pPC = PartyPC(iSlot);
    const XCharRecord* pXChar = PartyXChar(iSlot);
    if (wzText == nullptr || uiCapacity == 0 || pPC == nullptr || uiSkill >= SKILL_COUNT)
        return;
    // Meets the entry condition of AppendText by pulling an overlong length back inside the
    // buffer.
    if (*puiLength >= uiCapacity)
        *puiLength = uiCapacity - 1;
    if (fSeparator)
        AppendText(wzText, uiCapacity, puiLength, u" \n ");
    char16_t wzName[11] = {};
    std::memcpy(wzName, pPC->wszName, sizeof(pPC->wszName));
    // Opens a message span in the member's colour; the matching close follows the name.
    const char16_t wzOpen[] = {u' ', MESSAGE_SPAN_OPEN, PartyColourPaletteCode(pXChar->iColour),
                               u' ', 0};
    AppendText(wzText, uiCapacity, puiLength, wzOpen);
    AppendText(wzText, uiCapacity, puiLength, FormatToWideString(u"%s's", wzName).c_str());
    const char16_t wzClose[] = {u' ', MESSAGE_SPAN_CLOSE, u' ', 0};
    AppendText(wzText, uiCapacity, puiLength, wzClose);
    // Shows the base without modifiers. A primary skill includes its extra quarter: base 60 reads
    // as 75.
    UINT32 uiShown = pPC->Skill[uiSkill].uiBase;
    if (IsPrimarySkill(pPC, uiSkill))
        uiShown = UINT32(UINT64(uiShown) * 125 / 100);
    WideString line = FormatToWideString(GameTextOrEmpty(475),
                                         GameTextOrEmpty(TEXT_SKILL_NAME + uiSkill), uiShown);
    AppendText(wzText, uiCapacity, puiLength, line.c_str());
}

bool SkillAnnouncementDeferred()
{
    // Combat, a modal dialog, a running trigger, an open subscreen or a screen other than the main
    // game each hold the message back.
    return gXStatus.fCombatMode != 0 || GetMainScreenServices().MGSHasModalDialog() ||
           GetLevelServices().TriggerRunning() || CurrentScreenId() != SCREEN_MAIN_GAME ||
           !GetMainScreenServices().MGSNoSubscreenOpen();
}

bool SkillRaisePending()
{
    return gfSkillRaisePending;
}

// Does not test SkillAnnouncementDeferred itself, so the caller picks the moment. Full groups are
// sent during the loop, the rest after it.
void AnnounceRaisedSkills()
{
    if (!gfSkillRaisePending)
        return;
    SkillAnnouncement group;
    BeginAnnouncement(group);
    for (INT32 iSlot = 0; iSlot < INT32(MAX_CHARS); ++iSlot)
    {
        const PCRecord* pPC = PartyPC(iSlot);
        // Members who are dead or without hit points are passed over, and their flags are cleared
        // below with the rest.
        if (!CharOccupied(iSlot) || pPC == nullptr || pPC->uiHP == 0 ||
            pPC->uiWorstCondition >= WORST_CONDITION_DEAD)
            continue;
        for (UINT32 s = 0; s < SKILL_COUNT; ++s)
            if (gXStatus.RPC[iSlot].fSkillRaised[s] != 0)
                AddAnnouncementEntry(group, iSlot, s);
    }
    SendAnnouncement(group);
    // All slots are cleared together with the pending flag, so the two stay consistent.
    for (RPCRecord& rpc : gXStatus.RPC)
        std::memset(rpc.fSkillRaised, 0, sizeof(rpc.fSkillRaised));
    gfSkillRaisePending = false;
}

UINT32 BestPartySkill(UINT32 uiSkill, INT32* piSlot)
{
    INT32 iBest = -1;
    UINT32 uiBest = 0;
    // An out-of-range skill keeps the loop from starting, giving 0 and slot -1.
    for (INT32 iSlot = 0; iSlot < INT32(MAX_CHARS) && uiSkill < SKILL_COUNT; ++iSlot)
    {
        const PCRecord* pPC = PartyPC(iSlot);
        if (!CharOccupied(iSlot) || pPC == nullptr || pPC->uiHP == 0 ||
            pPC->uiWorstCondition >= WORST_CONDITION_CANNOT_ACT)
            continue;
        // The first eligible member is taken even with skill 0; after that only a higher value
        // replaces it, so ties go to the earlier slot.
        if (iBest == -1 || SkillCurrent(pPC, uiSkill) > uiBest)
        {
            iBest = iSlot;
            uiBest = SkillCurrent(pPC, uiSkill);
        }
    }
    // Slot -1 tells the case of nobody eligible apart from a best value of 0.
    if (piSlot != nullptr)
        *piSlot = iBest;
    return iBest == -1 ? 0 : uiBest;
}

void CopyPartyFormation(PartyFormation* pDestination, const PartyFormation* pSource)
{
    std::memcpy(pDestination, pSource, sizeof(PartyFormation));
}
