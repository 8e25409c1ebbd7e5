// The end of a monster: dying, the kill's rewards, the per-frame pass that
// finishes every monster's cycles (death, fade, removal, idle spice); and the
// party's view of monsters: names, hit points shown and identification.

#include <algorithm>
#include <cmath>
#include <string>

#include "game/AttributesSkills.h"
#include "game/ConditionsEnchantments.h"
#include "game/GameplayCode.h"
#include "game/GameplayDatabase.h"
#include "game/GameplayInit.h"
#include "game/ItemManager.h"
#include "game/MonsterGroup.h"
#include "game/MonsterManager.h"
#include "game/NPCScriptingFacts.h"
#include "platform/Clock.h"
#include "platform/DebugOutput.h"
#include "platform/Format.h"
#include "services/CombatServices.h"
#include "services/ConversationServices.h"
#include "services/MainScreenServices.h"
#include "services/ObjectServices.h"
#include "services/ServiceRegistry.h"
#include "services/WorldServices.h"

namespace
{
constexpr UINT32 BUFFER_CHARACTER_KILL = 8;
constexpr UINT32 BUFFER_MONSTERS = 9;
constexpr UINT32 PALETTE_MONSTERS = 9;
constexpr UINT32 PALETTE_WARNING = 8;
constexpr UINT32 TEXT_KILLED = 913;
constexpr UINT32 TEXT_DIES_AT_COMBAT_END = 467;
constexpr UINT32 TEXT_IDENTIFIES = 458;
constexpr UINT32 TEXT_IDENTIFIED_ONE_CONSONANT = 459;
constexpr UINT32 TEXT_IDENTIFIED_ONE_VOWEL = 460;
constexpr UINT32 TEXT_IDENTIFIED_SEVERAL = 461;
constexpr INT32 QUOTE_SIGNIFICANT_KILL = 37;
constexpr UINT32 QUOTE_VOLUME = 127;
constexpr UINT32 SKILL_IDENTIFY = 21;
constexpr UINT32 IDENTIFY_TRAINING = 10;
constexpr UINT32 IDENTIFY_ATTRIBUTE = 1;
// The met counters are stored as UINT8, so the sum is clamped to this before it is written back;
// without the clamp a count would wrap to a small number and identification would get harder
// again.
constexpr UINT32 MET_COUNT_MAX = 255;
// Used as a threshold, not a single value: a worst condition of 11 or anything higher rules the
// character out, so the check depends on conditions being numbered in order of severity.
constexpr UINT32 WORST_CONDITION_CANNOT_IDENTIFY = 11;
constexpr UINT32 CONDITION_BLIND = 12;
// Stands in for the party's skill when the monster was summoned for the party. It has to stay
// above both thresholds below so that such a monster shows its full hit points.
constexpr UINT32 KNOWLEDGE_SUMMONED = 125;
constexpr UINT32 KNOWLEDGE_HIT_POINTS = 10;
// Lower than the threshold for current hit points, so a middling score shows the maximum while the
// current value stays a question mark.
constexpr UINT32 KNOWLEDGE_MAXIMUM = 5;
constexpr UINT32 SPICE_CHANCE_PER_MEMBER = 20;
constexpr UINT32 SIGNIFICANT_LEVEL_MARGIN = 2;
constexpr UINT32 SIGNIFICANT_LEVEL_NO_PARTY = 3;

void MessageTo(UINT32 uiPalette, UINT32 uiBuffer, const WideString& text)
{
    GetMainScreenServices().MGSTextBoxAddMessage(uiPalette, text.c_str(), INT32(uiBuffer), -1,
                                                 false);
}

// A monster without a 3D object counts as not dying, so callers need no null test of their own.
bool IsDyingNow(const MonsterInfoEntry* pMonster)
{
    return pMonster->p3D != nullptr && GetObjectServices().Monster3DIsDying(pMonster->p3D);
}

// The average level of the occupied slots plus the margin, rounded.
UINT32 SignificantKillLevel()
{
    UINT32 uiSum = 0, uiCount = 0;
    for (INT32 i = 0; i < INT32(MAX_CHARS); ++i)
        if (CharOccupied(i))
        {
            uiSum += PartyPC(i)->uiExpLevel;
            ++uiCount;
        }
    // Avoids dividing by zero when no slot is occupied.
    if (uiCount == 0)
        return SIGNIFICANT_LEVEL_NO_PARTY;
    // Levels 5, 6 and 6 average 5.67, which rounds to 6, so the kill must be of level 8 or higher.
    // The rounding comes before the margin is added.
    return UINT32(std::lround(double(uiSum) / double(uiCount))) + SIGNIFICANT_LEVEL_MARGIN;
}

// Now and then starts the spice cycle on an idling monster. It is called for a monster on every
// pass, not just when a cycle ends, so the odds are per pass and depend on how often the pass
// runs.
void MonsterSpiceChance(MonsterInfoEntry* pMonster, Monster* p3D, INT32 iCycle)
{
    ObjectServices& objects = GetObjectServices();
    if (!pMonster->fActive || pMonster->uiHP == 0 || pMonster->uiWorstCondition >= COND_DEAD ||
        !pMonster->fSeenByParty || iCycle != CYCLE_IDLE ||
        objects.Monster3DGetState(p3D, MONSTER_QUERY_PLAYABLE) <= 0 || pMonster->fMotionless)
        return;
    // Set as soon as the basic tests pass, before the tests below, so the bit records that the
    // monster was considered and not that a spice cycle started.
    objects.Monster3DSetTargetingBits(p3D, MONSTER3D_SPICE_CHECKED, true);
    // These tests keep the spice from being queued twice, from cutting off a cycle that may not be
    // interrupted, and from playing on the monster now acting in combat or during an open
    // conversation.
    if (!objects.Monster3DIsCycleSupported(p3D, CYCLE_SPICE) ||
        objects.Monster3DGetState(p3D, MONSTER_QUERY_PENDING_CYCLE) == CYCLE_SPICE ||
        !objects.MonsterCycleInterruptable(p3D, CYCLE_SPICE) ||
        GetCombatServices().ActingMonsterID() == pMonster->uiMonsterID ||
        GetConversationServices().IsConversationOpen())
        return;
    MonsterGroupEntry* pGroup = GroupFromID(pMonster->uiGroupID);
    // A monster with no group, or whose group reports no members, counts as a group of one, which
    // keeps the range passed to Random above zero.
    UINT32 uiSize = pGroup != nullptr && pGroup->uiNumMonsters > 0 ? pGroup->uiNumMonsters : 1;
    // The range grows with the group, so a crowd does not fidget more often than a lone monster:
    // one monster draws from 20, each of four draws from 80, and the group as a whole keeps about
    // the same rate.
    if (Random(SPICE_CHANCE_PER_MEMBER * uiSize) == 0)
        StartMonsterCycle(pMonster, CYCLE_SPICE, BEHAVIOUR_ONCE);
}

// One monster of the per-frame pass; true when it left the live list.
bool HandleMonsterAnimation(UINT32 uiIndex, MonsterInfoEntry* pMonster)
{
    Monster* p3D = pMonster->p3D;
    if (p3D == nullptr)
        return false;
    ObjectServices& objects = GetObjectServices();
    UINT32 uiBits = objects.Monster3DGetTargetingBits(p3D);
    // A monster gets here after its death cycle has ended. While the fade runs, the early return
    // keeps the death branch below from running again.
    if (uiBits & MONSTER3D_FADING)
    {
        if (!objects.MonsterFadeDone(p3D))
            return false;
        // Must come before RemoveMonster, while the 3D object is still there to be used.
        objects.MonsterRunAfterFade(p3D);
        RemoveMonster(uiIndex, true);
        return true;
    }
    if (uiBits & MONSTER3D_REMOVE)
    {
        RemoveMonster(uiIndex, true);
        return true;
    }
    if (uiBits & MONSTER3D_SCRIPT_CONTROLLED)
        return false;
    if (uiBits & MONSTER3D_REMOVE_NOW)
    {
        RemoveMonster(uiIndex, true);
        return true;
    }
    // Read before the spice roll, so the switch below works on the cycle that was playing when the
    // pass began, even if a spice cycle has just been started.
    INT32 iCycle = objects.Monster3DGetState(p3D, MONSTER_QUERY_CURRENT_CYCLE);
    MonsterSpiceChance(pMonster, p3D, iCycle);
    if (objects.Monster3DGetState(p3D, MONSTER_QUERY_CYCLE_FINISHED) <= 0)
        return false;
    // Combat is told here that the special attack has ended. The switch then still runs, and its
    // default branch sends the monster back to idle.
    if (gXStatus.fCombatMode && iCycle == CYCLE_ATTACK_SPECIAL)
    {
        GetCombatServices().MonsterSpecialFinished(pMonster);
        DEBUG_MSG(FormatString("HandleMonsterAnimation (ID %d) - Special attack cycle finished",
                               INT32(pMonster->uiMonsterID)));
    }
    switch (iCycle)
    {
    // These cycles need no follow-up when they report finished, so they are left as they are.
    case CYCLE_IDLE:
    case CYCLE_TRANSITION:
    case CYCLE_WALK:
    case CYCLE_TALK_SPICE:
    case CYCLE_TALK:
        return false;
    case CYCLE_DIE:
        // The facts are recorded first, while the index and the monster's group are still intact.
        MonsterDeathFacts(uiIndex);
        DEBUG_MSG(FormatString("MonsterDies: ID %d", INT32(pMonster->uiMonsterID)));
        // StartDying has normally made this call already; the group test catches a monster that
        // reached the death cycle another way. The entry is used again below, so removal with
        // false must leave it in the list.
        if (pMonster->uiGroupID != 0)
            RemoveMonster(uiIndex, false);
        DropMonsterItems(pMonster);
        objects.MonsterStartFade(p3D, MONSTER_DEATH_FADE_SECONDS);
        // Sends later passes into the fade branch at the top, so the items drop once and the entry
        // is deleted only when the fade is done.
        objects.Monster3DSetTargetingBits(p3D, MONSTER3D_FADING, true);
        return false;
    default:
        // Any other finished cycle, such as an attack, falls back to endless idling unless another
        // cycle is already waiting. A motionless monster has its animation stopped instead and
        // holds its pose.
        if (pMonster->fMotionless)
            objects.MonsterSetAnimating(p3D, false);
        else if (objects.Monster3DGetState(p3D, MONSTER_QUERY_PENDING_CYCLE) == CYCLE_NONE)
            StartMonsterCycle(pMonster, CYCLE_IDLE, NEVER_STOP);
        return false;
    }
}

bool MonsterIsRecruitable(const MonsterInfoEntry* pMonster)
{
    const MonsterDBRecord* pSpecies = MonsterDBFromInfo(pMonster);
    // The index is checked against the number of loaded NPCs before the table is read, since a
    // species that is no NPC may hold an index outside it.
    return pSpecies != nullptr && gpNPCDB != nullptr &&
           pSpecies->ubNPCIndex < gXStatus.uiNPCsInDatabase &&
           gpNPCDB[pSpecies->ubNPCIndex].fRecruitable != 0;
}

// Does the work of dying without asking whether the monster is dying already; both callers must
// check that first, or the kill would be rewarded twice.
void StartDying(MonsterInfoEntry* pMonster, bool fMessage)
{
    DEBUG_MSG(FormatString("MonsterStartsDying: ID %d", INT32(pMonster->uiMonsterID)));
    StartMonsterCycle(pMonster, CYCLE_DIE, BEHAVIOUR_ONCE);
    DeactivateMonster(pMonster);
    // Runs before the monster is taken from its group below, because the name in the kill message
    // depends on whether that group is identified.
    AwardMonsterKill(pMonster, fMessage);
    UINT32 uiIndex = MonsterIndex(__LINE__, __FILE__, pMonster->uiMonsterID, false);
    // Removal with false keeps the entry in the live list: MonsterDies still has to find it there
    // to finish the death cycle and the fade, and MonstersStartDying goes on counting through the
    // same list.
    if (uiIndex != UINT32(BAD_INDEX))
        RemoveMonster(uiIndex, false);
}
} // namespace

void MonsterStartsDying(MonsterInfoEntry* pMonster, bool fMessage)
{
    // A further hit on a monster already playing its death cycle is ignored, so one monster yields
    // one set of rewards.
    if (pMonster->p3D != nullptr && GetObjectServices().Monster3DIsDying(pMonster->p3D))
        return;
    StartDying(pMonster, fMessage);
}

// Works through gates that get stricter: the message and the release of dependencies come first,
// then faction and species facts for a real kill, and last the experience, statistics and quote,
// which need a counted kill in combat.
void AwardMonsterKill(MonsterInfoEntry* pMonster, bool fMessage)
{
    CombatServices& combat = GetCombatServices();
    bool fByCharacter = combat.SourceIsCharacter(pMonster->Killer, false);
    INT32 iKilledByPC = fByCharacter ? combat.SourceCharacter(pMonster->Killer) : BAD_INDEX;
    if (iKilledByPC != BAD_INDEX && !CharOccupied(iKilledByPC))
    {
        // After the assertion the kill is treated as having no character behind it, so PartyPC is
        // never called for an empty slot.
        MONSTER_ASSERT(false, "(iKilledByPC == BAD_INDEX) || VALID_CHAR(iKilledByPC)");
        iKilledByPC = BAD_INDEX;
    }
    UINT32 uiBuffer = iKilledByPC != BAD_INDEX ? BUFFER_CHARACTER_KILL : BUFFER_MONSTERS;
    // A monster that dies at the end of combat has had its own message from MonstersStartDying, so
    // the usual one is held back.
    if (fMessage && !pMonster->fDiedAtCombatEnd && pMonster->PartySight.fSeesParty)
        MessageTo(PALETTE_MONSTERS, uiBuffer,
                  FormatToWideString(u"%s %s!", MonsterName(pMonster, nullptr, false).c_str(),
                                     GameTextOrEmpty(TEXT_KILLED)));
    // Done before the early returns, because summoned monsters and those dying at combat end must
    // let go of their dependencies too.
    ReleaseDependencies(pMonster);
    if (pMonster->iSummoned == SUMMONED_FOR_PARTY || pMonster->fDiedAtCombatEnd)
        return;
    const MonsterDBRecord* pSpecies = MonsterDBFromInfo(pMonster);
    if (pSpecies == nullptr)
        return;
    bool fByFriend = false;
    if (combat.SourceIsMonster(pMonster->Killer, false))
    {
        const MonsterInfoEntry* pKiller =
            MonsterInfoFromID(__LINE__, __FILE__, combat.SourceMonsterID(pMonster->Killer), false);
        fByFriend = pKiller != nullptr && pKiller->ubDisposition == DISP_FRIENDLY;
    }
    // Faction changes only when a character or a friendly monster made the kill; deaths from other
    // causes leave it alone. This also applies outside combat.
    if ((iKilledByPC != BAD_INDEX || fByFriend) && pSpecies->iAlliedFaction != 0)
        combat.AdjustFaction(0, 1, pSpecies->iAlliedFaction, MonsterPositionIndex(pMonster));
    SpeciesKillFacts(pSpecies->usDBIndex, iKilledByPC);
    if (!pMonster->fInCombat)
        return;
    bool fTurned = pMonster->uiCondition[COND_TURNED] != 0;
    // Turning swaps the side a monster counts for: a turned hostile fights for the party and earns
    // nothing, while a turned friend counts as an enemy.
    bool fCounts = (pMonster->ubDisposition == DISP_HOSTILE && !fTurned) ||
                   (pMonster->ubDisposition == DISP_FRIENDLY && fTurned);
    if (!fCounts)
        return;
    UINT32 uiXP = MonsterXPValue(pSpecies);
    if (uiXP == 0)
        DEBUG_MSG(FormatString("DATA ERROR: %S is worth 0 XPs",
                               MonsterName(pMonster, pSpecies, false).c_str()));
    // Guards the statistics array, since the current level can be negative or beyond the last
    // slot.
    if (gStatus.iCurrentLevel >= 0 && UINT32(gStatus.iCurrentLevel) < LEVEL_STATISTICS_COUNT)
        ++gStatus.LevelStats[gStatus.iCurrentLevel].usMonstersKilled;
    if (iKilledByPC != BAD_INDEX)
    {
        PCRecord* pPC = PartyPC(iKilledByPC);
        ++pPC->uiMonstersKilled;
        if (pSpecies->fSignificantKill && pSpecies->ubLevel >= SignificantKillLevel())
            GetConversationServices().PlayPCQuote(pPC, QUOTE_SIGNIFICANT_KILL, 0, 0, QUOTE_VOLUME);
    }
    combat.CombatRecordKill(uiXP);
    // Holds this state until MarkKilledSpeciesKnown moves it on. A new kill of a species already
    // moved on sets it back to the first state.
    if (pMonster->uiSpecies < MONSTER_SPECIES_SLOTS)
        gStatus.iSpeciesKilled[pMonster->uiSpecies] = SPECIES_KILLED;
}

// Second step of the two-step record that AwardMonsterKill starts; species never killed, or
// already moved on, are left unchanged.
void MarkKilledSpeciesKnown()
{
    // The record is packed: its entries are reached by index, not by reference.
    for (UINT32 i = 0; i < MONSTER_SPECIES_SLOTS; ++i)
        if (gStatus.iSpeciesKilled[i] == SPECIES_KILLED)
            gStatus.iSpeciesKilled[i] = SPECIES_KILLED_AND_AWARDED;
}

// Ends the summoned monsters that are still alive, whichever side they were summoned for. Ordinary
// monsters are skipped by the SUMMONED_NONE test.
void MonstersStartDying()
{
    PList* pList = gXStatus.plsMonsterList;
    for (INT32 i = 0; pList != nullptr && i < PLLength(pList); ++i)
    {
        auto* pMonster = PLGetAs<MonsterInfoEntry>(pList, i);
        if (pMonster == nullptr || !pMonster->fActive || pMonster->uiHP == 0 ||
            pMonster->uiWorstCondition >= COND_DEAD || pMonster->iSummoned == SUMMONED_NONE)
            continue;
        MessageTo(PALETTE_MONSTERS, BUFFER_MONSTERS,
                  FormatToWideString(GameTextOrEmpty(TEXT_DIES_AT_COMBAT_END),
                                     MonsterName(pMonster, nullptr, false).c_str()));
        ReleaseDependencies(pMonster);
        // Must be set before StartDying, because AwardMonsterKill reads it to hold back the second
        // message and to give no rewards.
        pMonster->fDiedAtCombatEnd = 1;
        if (!IsDyingNow(pMonster))
            StartDying(pMonster, true);
    }
}

void MonsterDies()
{
    PList* pList = gXStatus.plsMonsterList;
    for (INT32 i = 0; pList != nullptr && i < PLLength(pList); ++i)
    {
        auto* pMonster = PLGetAs<MonsterInfoEntry>(pList, i);
        // When an entry is removed, the next one moves into its place. If index 2 goes, the old
        // index 3 is now 2, and stepping back makes the loop visit it instead of skipping it.
        if (pMonster != nullptr && HandleMonsterAnimation(UINT32(i), pMonster))
            --i;
    }
}

// The caller may pass the species to save the lookup, but the monster is still needed for its
// group. A monster without a group gets the unidentified name, and an unknown species gives an
// empty string.
WideString MonsterName(const MonsterInfoEntry* pMonster, const MonsterDBRecord* pSpecies,
                       bool fPlural)
{
    if (pSpecies == nullptr)
        pSpecies = MonsterDBFromInfo(pMonster);
    if (pSpecies == nullptr)
        return WideString();
    const MonsterGroupEntry* pGroup = GroupFromID(pMonster->uiGroupID);
    // A dying monster has already been taken out of its group, so a missing group is reported only
    // for the others.
    if (pGroup == nullptr && pSpecies->usDBIndex != SPECIES_NAMED_AFTER_MEMBER &&
        !IsDyingNow(pMonster))
        DEBUG_MSG(FormatString("ERROR: Monster ID %d has no group", INT32(pMonster->uiMonsterID)));
    return SpeciesName(pSpecies, pGroup != nullptr && pGroup->fIdentified, fPlural);
}

// Builds the text as current/maximum, with each half hidden separately according to what the party
// knows. Developer mode skips all of that.
WideString MonsterHPText(const MonsterInfoEntry* pMonster)
{
    if (GetMainScreenServices().MGSDeveloperMode())
        return FormatToWideString(u"%d/%d", INT32(pMonster->uiHP), INT32(pMonster->uiHPMax));
    const MonsterDBRecord* pSpecies = MonsterDBFromInfo(pMonster);
    INT32 iKnowledge = INT32(KNOWLEDGE_SUMMONED);
    if (pMonster->iSummoned != SUMMONED_FOR_PARTY)
    {
        iKnowledge = INT32(BestPartySkill(SKILL_IDENTIFY, nullptr));
        INT32 iPartyLevel = INT32(AveragePartyLevel());
        INT32 iLevel = pSpecies != nullptr ? INT32(pSpecies->ubEncounterLevel[1]) : 0;
        // Each level the monster has above the party's average costs three points. With skill 20,
        // party level 8 and monster level 12, knowledge is 20 - 12 = 8: enough for the maximum but
        // not the current value, giving for instance "?/40".
        if (iLevel > iPartyLevel)
            iKnowledge =
                std::max(0, INT32(double(iKnowledge) - double(iLevel - iPartyLevel) * 3 + 0.5));
    }
    bool fMayKnow = true;
    // An NPC who can be recruited and is not hostile keeps both numbers hidden, however skilled
    // the party is.
    if (pSpecies != nullptr && (pSpecies->ubFlags & MONSTER_FLAG_IS_NPC) &&
        pSpecies->ubNPCIndex != NPC_INDEX_NONE && pMonster->ubDisposition != DISP_HOSTILE &&
        MonsterIsRecruitable(pMonster))
        fMayKnow = false;
    WideString text = fMayKnow && iKnowledge >= INT32(KNOWLEDGE_HIT_POINTS)
                          ? FormatToWideString(u"%d", INT32(pMonster->uiHP))
                          : WideString(u"?");
    text += u"/";
    text += fMayKnow && iKnowledge >= INT32(KNOWLEDGE_MAXIMUM)
                ? FormatToWideString(u"%d", INT32(pMonster->uiHPMax))
                : WideString(u"?");
    return text;
}

// Handles two separate things for each visible group: one attempt by every able character to
// identify it, and one count of its members as met. A group is skipped for good once both are
// done; until then, an unidentified group is tried again on each call.
void IdentifyMonsterGroups()
{
    bool fIdentifiedAny = false;
    PList* pList = gXStatus.plsMonsterGroupList;
    for (INT32 g = 0; pList != nullptr && g < PLLength(pList); ++g)
    {
        auto* pGroup = PLGetAs<MonsterGroupEntry>(pList, g);
        // In combat, groups that take no part in it are passed over.
        if (pGroup == nullptr || !pGroup->fActive || (pGroup->fIdentified && pGroup->fCounted) ||
            (gXStatus.fCombatMode && !pGroup->fInCombat) || !GroupIsVisible(pGroup, true))
            continue;
        const MonsterDBRecord* pSpecies = GroupMonsterDB(pGroup);
        // The species number indexes the met counters of each character, so it must be in range
        // before either part below runs.
        if (pSpecies == nullptr || pGroup->uiSpecies >= MONSTER_SPECIES_SLOTS)
            continue;
        if (!pGroup->fIdentified)
        {
            INT32 iBestSlot = BAD_INDEX, iBestMargin = 0;
            for (INT32 s = 0; s < INT32(MAX_CHARS); ++s)
            {
                PCRecord* pPC = CharOccupied(s) ? PartyPC(s) : nullptr;
                if (pPC == nullptr || pPC->uiHP == 0 ||
                    pPC->uiWorstCondition >= WORST_CONDITION_CANNOT_IDENTIFY ||
                    pPC->uiCondition[CONDITION_BLIND] != 0)
                    continue;
                // Each earlier meeting beyond the monster's level adds three points. With 10 met,
                // level 6, attribute 60 and skill 25, the chance is (10 - 6) * 3 + 6 + 25 = 43.
                // Signed arithmetic is needed, as few meetings with a high-level monster make it
                // negative.
                INT32 iChance =
                    (INT32(pPC->ubMonstersMet[pGroup->uiSpecies]) - INT32(pSpecies->ubLevel)) * 3 +
                    INT32(AttributeCurrent(pPC, IDENTIFY_ATTRIBUTE) / 10) +
                    INT32(SkillCurrent(pPC, SKILL_IDENTIFY));
                INT32 iRoll = INT32(Random(100));
                // Trains on every attempt, successful or not, but only those who have the skill.
                // The chance is already worked out, so training cannot affect the current roll.
                if (SkillCurrent(pPC, SKILL_IDENTIFY) > 0)
                    TrainCharSkill(pPC, SKILL_IDENTIFY, IDENTIFY_TRAINING, false);
                // The widest margin wins, so a chance of 43 with a roll of 30 gives 13 and beats a
                // margin of 10. On a tie the earlier slot keeps the credit.
                if (iRoll < iChance && iChance - iRoll > iBestMargin)
                {
                    iBestMargin = iChance - iRoll;
                    iBestSlot = s;
                }
            }
            if (iBestSlot != BAD_INDEX)
            {
                // Set before GroupName is called, so the name is fetched for a group that already
                // counts as identified.
                pGroup->fIdentified = 1;
                fIdentifiedAny = true;
                WideString name = GroupName(pGroup);
                WideString said =
                    FormatToWideString(GameTextOrEmpty(TEXT_IDENTIFIES), name.c_str());
                GetMainScreenServices().MGSCharacterMessage(iBestSlot, said.c_str());
                UINT32 uiText = TEXT_IDENTIFIED_SEVERAL;
                if (pGroup->uiNumMonsters <= 1)
                {
                    // Setting bit 0x20 turns an ASCII capital into its small letter, so O and o
                    // both pick the vowel text. An empty name becomes x and takes the consonant
                    // text.
                    char16_t c = name.empty() ? u'x' : char16_t(name[0] | 0x20);
                    bool fVowel = c == u'a' || c == u'e' || c == u'i' || c == u'o' || c == u'u';
                    uiText = fVowel ? TEXT_IDENTIFIED_ONE_VOWEL : TEXT_IDENTIFIED_ONE_CONSONANT;
                }
                MessageTo(PALETTE_WARNING, BUFFER_CHARACTER_KILL,
                          FormatToWideString(u"%s %s!", GameTextOrEmpty(uiText), name.c_str()));
            }
        }
        // Comes after the identification attempt, so meeting this group helps with later groups
        // and not with its own first roll.
        if (!pGroup->fCounted)
        {
            for (INT32 s = 0; s < INT32(MAX_CHARS); ++s)
            {
                PCRecord* pPC = CharOccupied(s) ? PartyPC(s) : nullptr;
                if (pPC == nullptr || pPC->uiHP == 0 ||
                    pPC->uiWorstCondition >= WORST_CONDITION_CANNOT_IDENTIFY ||
                    pPC->uiCondition[CONDITION_BLIND] != 0)
                    continue;
                // Added in a wider type and then clamped: 250 met plus a group of 8 gives 258,
                // stored as 255.
                UINT32 uiMet = pPC->ubMonstersMet[pGroup->uiSpecies] + pGroup->uiNumMonsters;
                pPC->ubMonstersMet[pGroup->uiSpecies] =
                    static_cast<UINT8>(uiMet > MET_COUNT_MAX ? MET_COUNT_MAX : uiMet);
            }
            // Set even when no character was fit to look, so the group is not counted again later
            // for those who recover.
            pGroup->fCounted = 1;
        }
    }
    if (fIdentifiedAny)
        GetMainScreenServices().MGSRedrawMonsterGroups();
}

// Rolls new values for living and unborn monsters alike and fills them up, so a wounded monster
// comes out at full hit points and stamina.
void RerollMonsterStats()
{
    for (PList* pList : {gXStatus.plsMonsterList, gXStatus.plsUnbornMonsterList})
        for (INT32 i = 0; pList != nullptr && i < PLLength(pList); ++i)
        {
            auto* pMonster = PLGetAs<MonsterInfoEntry>(pList, i);
            const MonsterDBRecord* pSpecies =
                pMonster != nullptr ? MonsterDBFromInfo(pMonster) : nullptr;
            if (pSpecies == nullptr)
                continue;
            pMonster->uiHPMax = pMonster->uiHP = UINT32(RollDice(&pSpecies->HitPoints));
            pMonster->uiStaminaMax = pMonster->uiStamina = UINT32(RollDice(&pSpecies->Stamina));
            pMonster->uiFatigueLevel = 0;
            if (pMonster->p3D == nullptr)
                continue;
            ObjectServices& objects = GetObjectServices();
            float flMin = 0.0f, flMax = 0.0f;
            objects.MonsterScaleRange(pMonster->p3D, &flMin, &flMax);
            // The size depends on the new maximum hit points, so the roll must come first. A
            // monster without a 3D object has been skipped by now and keeps its old size.
            pMonster->flSize = ComputeMonsterSize(pSpecies, pMonster->uiHPMax, flMin, flMax,
                                                  objects.MonsterScale(pMonster->p3D));
            objects.MonsterSetScale(pMonster->p3D, pMonster->flSize);
            // Follows the change of scale, so the bounds are rebuilt for the new size.
            objects.MonsterRefreshBounds(pMonster->p3D);
        }
}

// Restarts movement for monsters that still have hit points; the dead are left alone.
void ResetMonsterMovesAfterCombat()
{
    PList* pList = gXStatus.plsMonsterList;
    for (INT32 i = 0; pList != nullptr && i < PLLength(pList); ++i)
    {
        auto* pMonster = PLGetAs<MonsterInfoEntry>(pList, i);
        if (pMonster == nullptr || pMonster->uiHP == 0)
            continue;
        Navigator* pNavigator = pMonster->p3D != nullptr
                                    ? GetObjectServices().Monster3DNavigator(pMonster->p3D)
                                    : nullptr;
        if (pNavigator != nullptr)
            GetWorldServices().NavigatorRestartMovement(pNavigator);
        // Only the values 1 to 3 are cleared; any higher value is kept.
        if (pMonster->ubMoveFlags >= 1 && pMonster->ubMoveFlags <= 3)
            pMonster->ubMoveFlags = 0;
    }
}
