/*
 * Turns one living monster into a titled, scrolling page of facts. Create has FillText look up the
 * monster and its species, work out the party's knowledge and pass both records to a short-lived
 * MonsterFacts, whose methods append lines to the text list in page order. Only then does
 * CreateControls add the bar and the OK button, because the bar is sized from the laid-out text.
 * Later Update calls repaint the page, while the bar's callback moves the top line. OK and right
 * click merely clear the open flag.
 */
#include "ui/dialogs/MonsterInfoDialog.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>

#include "game/AttributesSkills.h"
#include "game/GameplayCode.h"
#include "game/GameplayInit.h"
#include "game/MonsterGroup.h"
#include "game/MonsterManager.h"
#include "game/NPCManager.h"
#include "game/UtilityFunctions.h"
#include "platform/Format.h"
#include "platform/VideoHost.h"
#include "platform/VideoSurface.h"
#include "services/CombatServices.h"
#include "services/MainScreenServices.h"
#include "services/ObjectServices.h"
#include "services/RenderServices.h"
#include "services/ServiceRegistry.h"
#include "ui/VideoObjectManager.h"

namespace
{
constexpr const char* CONFIRM_FILE = "Data\\Dialogs\\popup_confirmationbuttons.dvg";
constexpr INT8 PRIORITY_CONTROL = 127;
constexpr INT32 TRACK_FRAME = 1;
constexpr INT32 IMAGE_FILL_TEXTURE = 438;
constexpr UINT32 HEADING_PALETTE = 10;
constexpr UINT32 DEVELOPER_PALETTE = 5;
constexpr UINT32 SKILL_MONSTER_LORE = 21;
constexpr UINT8 DISPOSITION_HOSTILE = 1;
constexpr UINT8 SPECIES_IS_NPC = 0x01;
constexpr INT32 MOVE_MODE_LURED = 1;
constexpr INT32 LEVEL_CLASS_LAST = 6;
constexpr INT32 RANGE_CATEGORIES = 4;
constexpr UINT32 RANGE_NAME_FIRST = 1307;
constexpr UINT32 GROUP_ATTACK_NAME_FIRST = 1597;
constexpr UINT32 SPECIAL_NAME_FIRST = 1330;
constexpr UINT32 ENCHANTMENT_NAME_FIRST = 920;
constexpr UINT32 RESISTANCE_CAPTION_FIRST = 308;
constexpr INT32 SPECIAL_EFFECTS = 16;
constexpr UINT32 IMMUNITY_ROW_CONDITIONS = 20;
// WARD_TABLE is read to this many entries, while AREA_TABLE is read to
// COMBAT_EFFECT_TABLE_ENTRIES.
constexpr UINT32 WARD_ENTRIES = 6;
constexpr UINT32 AREA_TABLE = 0;
constexpr UINT32 WARD_TABLE = 1;
constexpr float METRES_PER_UNIT = 0.002f;
constexpr INT32 TITLE_FIELD_WIDTH = 274;
constexpr INT32 TITLE_FIELD_LEFT = 14;
constexpr INT32 TITLE_TOP = 17;
// Relative to the dialog's corner; TextRect adds the position. Its height, 223 - 38 = 185, equals
// the default page height of CreateControls, so change the two together.
constexpr ControlRect TEXT_RECT = {17, 38, 287, 223};
constexpr INT32 BAR_X = 299;
constexpr INT32 BAR_Y = 38;
constexpr INT32 OK_X = 282;
constexpr INT32 OK_Y = 230;

// The knowledge at which each realm's resistance is told.
constexpr std::array<INT32, 6> RESISTANCE_KNOWLEDGE = {70, 60, 40, 50, 80, 90};

WideString Text(INT32 iText)
{
    return DialogGameText(iText);
}

void OkClicked(dvButton* pButton)
{
    // The owner is the dialog that CreateControls attached to the button. The click only lowers
    // its open flag and destroys nothing, as the button is still running its callback.
    if (CDialog* pDialog = ButtonOwner<CDialog>(pButton))
        pDialog->fOpen = 0;
}

bool DeveloperMode()
{
    return GetMainScreenServices().MGSDeveloperMode();
}

// One stored spell-effect record: its active flag and its spell.
struct EffectRecord
{
    bool fActive;
    UINT32 uiSpell;
};

// Byte 0 is the active flag and bytes 1 to 4 hold the spell number. The number starts at an odd
// offset, so it is copied out with memcpy instead of being read through a pointer.
EffectRecord ReadEffect(const UINT8* pRecord)
{
    UINT32 uiSpell = 0;
    std::memcpy(&uiSpell, pRecord + 1, sizeof(uiSpell));
    return {pRecord[0] != 0, uiSpell};
}

WideString SpellName(UINT32 uiSpell)
{
    // A null name becomes an empty string, because a string must not be built from a null pointer.
    const WCHAR16* wzName = GetCombatServices().SpellName(uiSpell);
    return wzName ? WideString(wzName) : WideString();
}

// The names of the active entries of a combat effect table of the monster.
void AddTableSpells(TextJoiner& parts, UINT32 uiMonsterID, UINT32 uiTable, UINT32 uiEntries)
{
    const UINT8* pTable = GetCombatServices().MonsterCombatSpellEffectTable(uiMonsterID, uiTable);
    if (pTable == nullptr)
        return;
    for (UINT32 i = 0; i < uiEntries; ++i)
    {
        const EffectRecord effect = ReadEffect(pTable + i * COMBAT_EFFECT_RECORD_SIZE);
        if (effect.fActive)
            parts.Add(SpellName(effect.uiSpell));
    }
}

// True for a monster that is not hostile, whose species is flagged as an NPC and whose NPC data
// marks it recruitable. MonsterFacts then gives its level, health and stamina as unknown, however
// much the party knows.
bool HiddenNPC(const MonsterInfoEntry& monster, const MonsterDBRecord& species)
{
    if (monster.ubDisposition == DISPOSITION_HOSTILE || !(species.ubFlags & SPECIES_IS_NPC))
        return false;
    const NPCNode* pNode = NPCNodeFromID(species.ubNPCIndex);
    return pNode != nullptr && pNode->pNPCData != nullptr && pNode->pNPCData->fRecruitable;
}

// Adds the facts of one monster to the page.
class MonsterFacts
{
  public:
    // Keeps references to the list and both records, so they must outlive this object; FillText
    // uses it as a temporary within one statement. The hidden and developer flags are settled once
    // here and hold for the whole page.
    MonsterFacts(dvTextList& list, MonsterInfoEntry& monster, const MonsterDBRecord& species,
                 INT32 iKnowledge)
        : m_list(list), m_m(monster), m_s(species), K(iKnowledge),
          m_fHidden(HiddenNPC(monster, species)), m_fDeveloper(DeveloperMode())
    {
    }

    void WriteAll();

  private:
    void Add(const WideString& heading, const WideString& text, UINT32 uiPalette = HEADING_PALETTE)
    {
        m_list.AddText(heading.c_str(), text.c_str(), uiPalette, TEXT_PALETTE_OWN, 0);
    }
    void AddDeveloper(const char16_t* wzHeading, const WideString& text)
    {
        Add(wzHeading, text, DEVELOPER_PALETTE);
    }
    WideString Known(UINT32 uiValue, bool fKnown) const
    {
        return fKnown ? FormatToWideString(u"%d", uiValue) : Text(GAME_TEXT_UNKNOWN);
    }
    // Without a 3D object the distance counts as 0, so Range then takes the first category whose
    // limit is not negative.
    float PartyDistance() const
    {
        return m_m.p3D ? GetObjectServices().Monster3DDistanceToParty(m_m.p3D) : 0.0f;
    }

    void Identity();
    void Level();
    void Experience();
    void Vitals();
    void Conditions();
    void Spells();
    void Range();
    void SpecialAttacks();
    void Immunities();
    void DeveloperLines();

    dvTextList& m_list;
    MonsterInfoEntry& m_m;
    const MonsterDBRecord& m_s;
    // The party's knowledge, compared with a separate threshold for each fact.
    const INT32 K;
    const bool m_fHidden;
    const bool m_fDeveloper;
};

void MonsterFacts::Identity()
{
    if (!m_fDeveloper)
        return;
    const MonsterGroupEntry* pGroup = GroupFromID(m_m.uiGroupID);
    // A group without a leader, or no group at all, makes the monster its own leader. The followed
    // group falls back to the monster's own group in the same way.
    const UINT32 uiLeader = pGroup && pGroup->uiLeaderID ? pGroup->uiLeaderID : m_m.uiMonsterID;
    const UINT32 uiLeaderGroup =
        pGroup && pGroup->uiFollowedGroupID ? pGroup->uiFollowedGroupID : m_m.uiGroupID;
    const bool fRandom = pGroup && pGroup->fGenerated;
    AddDeveloper(u"ID/Group (Leader)",
                 FormatToWideString(u"%d/%d (%d/%d) %S", m_m.uiMonsterID, m_m.uiGroupID, uiLeader,
                                    uiLeaderGroup, fRandom ? "random" : "placed"));
}

void MonsterFacts::Level()
{
    if (m_fHidden)
    {
        Add(Text(315), Text(GAME_TEXT_UNKNOWN));
        return;
    }
    // The class 0 to 6 selects one of the texts 301 to 307, printed in brackets after the level.
    const INT32 iClass = MonsterLevelClass(m_s.ubLevel, AveragePartyLevel());
    Add(Text(315), FormatToWideString(u"%d (%s)", m_s.ubLevel, Text(301 + iClass).c_str()));
}

void MonsterFacts::Experience()
{
    // The value depends on the party's kill record for the species, not on its knowledge. The
    // bounds test must come first, as the species number indexes the kill table.
    if (m_m.uiSpecies < MONSTER_SPECIES_SLOTS &&
        gStatus.iSpeciesKilled[m_m.uiSpecies] == SPECIES_KILLED_AND_AWARDED)
    {
        char16_t wzValue[32];
        Add(Text(316), FormatThousands(wzValue, MonsterXPValue(&m_s)));
    }
    else
        Add(Text(316), Text(GAME_TEXT_UNKNOWN));
}

// The maximum is told at a lower knowledge than the current value: with K = 7 the health line
// reads unknown / maximum, and from K = 10 both numbers show. Stamina follows the same pattern at
// 15 and 20.
void MonsterFacts::Vitals()
{
    Add(Text(317),
        Known(m_m.uiHP, K >= 10 && !m_fHidden) + u" / " + Known(m_m.uiHPMax, K >= 5 && !m_fHidden));
    // Below this knowledge the line above withholds the current value, so developer mode adds a
    // second line with both numbers.
    if (m_fDeveloper && K < 10)
        AddDeveloper(Text(317).c_str(), FormatToWideString(u"%d / %d", m_m.uiHP, m_m.uiHPMax));
    Add(Text(318), Known(m_m.uiStamina, K >= 20 && !m_fHidden) + u" / " +
                       Known(m_m.uiStaminaMax, K >= 15 && !m_fHidden));
    if (m_fDeveloper && K < 20)
        AddDeveloper(Text(318).c_str(),
                     FormatToWideString(u"%d / %d", m_m.uiStamina, m_m.uiStaminaMax));
}

void MonsterFacts::Conditions()
{
    TextJoiner parts;
    for (UINT32 c = 0; c < CONDITION_COUNT; ++c)
        if (m_m.uiCondition[c] > 0)
            parts.Add(Text(static_cast<INT32>(GetCombatServices().ConditionTextNumber(c, 0))));
    // The monster's combat effect table is consulted only while it is in combat; the conditions
    // above come from its own record.
    if (m_m.fInCombat)
        AddTableSpells(parts, m_m.uiMonsterID, AREA_TABLE, COMBAT_EFFECT_TABLE_ENTRIES);
    if (m_m.iMoveMode == MOVE_MODE_LURED)
        parts.Add(Text(324));
    if (m_m.iSummoned != 0)
        parts.Add(Text(326));
    if (!parts.Empty())
        Add(Text(327), parts.Text());
}

void MonsterFacts::Spells()
{
    TextJoiner parts;
    for (UINT32 e = 0; e < ENCHANTMENT_COUNT; ++e)
    {
        // An enchantment slot counts as active when one or more of its bytes is non-zero, so the
        // test needs no knowledge of the slot's fields.
        const auto* pBytes = reinterpret_cast<const UINT8*>(&m_m.Enchantment[e]);
        if (std::any_of(pBytes, pBytes + sizeof(m_m.Enchantment[e]), [](UINT8 b) { return b; }))
            parts.Add(Text(static_cast<INT32>(ENCHANTMENT_NAME_FIRST + e)));
    }
    for (const SpellEffectEntry& effect : m_m.SpellEffect)
        if (effect.fActive)
            parts.Add(SpellName(static_cast<UINT32>(effect.iSpell)));
    if (m_m.fInCombat)
        AddTableSpells(parts, m_m.uiMonsterID, WARD_TABLE, WARD_ENTRIES);
    if (!parts.Empty())
        Add(Text(328), parts.Text());
}

void MonsterFacts::Range()
{
    const float flDistance = PartyDistance();
    // Text 320 stands for a distance beyond all four categories. Otherwise the first category
    // whose limit reaches the distance wins, so the search relies on limits that rise with k. A
    // distance between the second and third limits stops at k = 2 and gives text 1309.
    INT32 iText = 320;
    for (INT32 k = 0; k < RANGE_CATEGORIES; ++k)
        if (GetCombatServices().CalcRangeDistance(k) >= flDistance)
        {
            iText = static_cast<INT32>(RANGE_NAME_FIRST) + k;
            break;
        }
    Add(Text(319), Text(iText));
    if (K >= 20)
    {
        // A result of -1 means there is no range to name, and the line is left out.
        const INT32 iCategory = GetCombatServices().MonsterMaxAttackRange(&m_m, true);
        if (iCategory != -1)
            Add(Text(321), Text(static_cast<INT32>(RANGE_NAME_FIRST) + iCategory));
    }
    if (K >= 50 && m_s.ubGroupAttack != 0)
        Add(Text(322), Text(static_cast<INT32>(GROUP_ATTACK_NAME_FIRST) + m_s.ubGroupAttack));
}

// Whether an effect of the greatest chance F among the attacks is named.
bool EffectNamed(INT32 F, INT32 K)
{
    // The rarer the effect, the more knowledge it takes to name it. A chance of 75 or more needs
    // nothing further here, 50 needs K = 30, 10 needs K = 80, and a chance of 3 is named only from
    // K = 100.
    return F >= 75 || (K >= 30 && F >= 50) || (K >= 60 && F >= 25) || (K >= 80 && F >= 10) ||
           (K >= 90 && F >= 5) || K >= 100;
}

void MonsterFacts::SpecialAttacks()
{
    if (K < 10)
        return;
    TextJoiner parts;
    bool fHidden = false;
    for (INT32 e = 0; e < SPECIAL_EFFECTS; ++e)
    {
        // The greatest chance of this effect among the attacks the species really has; slots
        // without fHasAttack are ignored. Zero means the effect does not occur, so it must not
        // count as hidden either.
        INT32 F = 0;
        for (const MonsterAttack& attack : m_s.Attack)
            if (attack.fHasAttack)
                F = std::max<INT32>(F, attack.ubSpecialAttack[e]);
        if (F == 0)
            continue;
        if (EffectNamed(F, K))
            parts.Add(Text(static_cast<INT32>(SPECIAL_NAME_FIRST) + e));
        else
            fHidden = true;
    }
    // With nothing named the line is dropped altogether, even if effects were hidden. The question
    // marks below therefore appear only after at least one named effect.
    if (parts.Empty())
        return;
    if (fHidden)
        parts.Add(u"???");
    Add(Text(323), parts.Text());
}

void MonsterFacts::Immunities()
{
    if (K < 30)
        return;
    // In the row, byte 1 is a flag of its own and the four-byte condition numbers start at byte 2,
    // so entry 3 lies in bytes 14 to 17. The list ends at the first zero or after
    // IMMUNITY_ROW_CONDITIONS entries.
    const UINT8* pRow = GetCombatServices().MonsterTypeImmunityRow(m_s.ubType);
    if (pRow == nullptr)
        return;
    TextJoiner parts;
    for (UINT32 i = 0; i < IMMUNITY_ROW_CONDITIONS; ++i)
    {
        INT32 iCondition = 0;
        // The numbers are not aligned to four bytes, hence the memcpy.
        std::memcpy(&iCondition, pRow + 2 + 4 * i, sizeof(iCondition));
        if (iCondition == 0)
            break;
        parts.Add(Text(static_cast<INT32>(
            GetCombatServices().ConditionTextNumber(static_cast<UINT32>(iCondition), 3))));
    }
    if (pRow[1] != 0)
        parts.Add(Text(331));
    if (!parts.Empty())
        Add(Text(330), parts.Text());
}

void MonsterFacts::DeveloperLines()
{
    if (!m_fDeveloper)
        return;
    Vector3 position{};
    float camera[3] = {};
    GetRenderServices().GetWorldCameraPosition(camera);
    if (m_m.p3D)
        GetObjectServices().Monster3DGetPosition(m_m.p3D, &position);
    const float dx = position.x - camera[0], dy = position.y - camera[1],
                dz = position.z - camera[2];
    // The first figure is the distance to the party, the second the straight line from the camera
    // to the monster. Both are scaled from world units: 5000 units print as 10.00.
    AddDeveloper(u"Range (Combat/Ground)",
                 FormatToWideString(u"%5.2f / %5.2f M", PartyDistance() * METRES_PER_UNIT,
                                    std::sqrt(dx * dx + dy * dy + dz * dz) * METRES_PER_UNIT));
    const MonsterGroupEntry* pGroup = GroupFromID(m_m.uiGroupID);
    // Starts as the monster itself and changes only if the group names a leader that can be found,
    // so the pointer is never null below.
    MonsterInfoEntry* pLeader = &m_m;
    if (pGroup && pGroup->uiLeaderID)
        if (MonsterInfoEntry* p = MonsterInfoFromID(__LINE__, __FILE__, pGroup->uiLeaderID, false))
            pLeader = p;
    const char* zScript =
        pLeader->p3D ? GetObjectServices().MonsterScriptName(pLeader->p3D) : nullptr;
    // A missing script name prints as an empty pair of brackets rather than passing null to the
    // formatter.
    AddDeveloper(u"Leader's Current Script", FormatToWideString(u"<%S>", zScript ? zScript : ""));
    AddDeveloper(u"Leader's AI Mode", FormatToWideString(u"%d", pLeader->ubAIState));
    AddDeveloper(u"Combat Strategy", m_s.fRanged ? u"Ranged" : u"Close");
}

// The order of these calls is the order of the lines on the page.
void MonsterFacts::WriteAll()
{
    Identity();
    Level();
    Experience();
    Vitals();
    Conditions();
    Spells();
    Range();
    SpecialAttacks();
    Immunities();
    // The same index r picks the threshold, the caption and the resistance, so the three must stay
    // in step. The thresholds do not rise with r: K = 55 passes those of 40 and 50, which tells r
    // = 2 and 3 with captions 310 and 311.
    for (UINT32 r = 0; r < RESISTANCE_KNOWLEDGE.size(); ++r)
        if (K >= RESISTANCE_KNOWLEDGE[r])
            Add(Text(static_cast<INT32>(RESISTANCE_CAPTION_FIRST + r)),
                FormatToWideString(u"%d", m_s.ubResistance[r]));
    DeveloperLines();
}
} // namespace

INT32 MonsterLevelClass(INT32 iLevel, float flAverageLevel)
{
    // A party without a level stands below every monster.
    if (!(flAverageLevel > 0.0f))
        return LEVEL_CLASS_LAST;
    // Level 10 beside an average of 10 gives 5 - 1.5 = 3.5, cut to class 3. Level 20 gives 8.5,
    // cut to 8 and held to 6, while a very low level goes below zero and is raised to 0.
    INT32 iClass = static_cast<INT32>(5.0f * static_cast<float>(iLevel) / flAverageLevel - 1.5f);
    ClampInt(&iClass, 0, LEVEL_CLASS_LAST);
    return iClass;
}

INT32 MonsterKnowledge(const MonsterInfoEntry* pMonster, const MonsterDBRecord* pSpecies)
{
    // The fixed value lies above the highest threshold used on the page, 100, so knowledge
    // withholds nothing about the party's own creature.
    if (pMonster->iSummoned == SUMMONED_FOR_PARTY)
        return KNOWLEDGE_SUMMONED;
    INT32 K = static_cast<INT32>(BestPartySkill(SKILL_MONSTER_LORE, nullptr));
    const float A = AveragePartyLevel();
    const INT32 L = pSpecies->ubLevel;
    // The comparison uses the average cut to a whole level, but the deduction uses its fraction
    // too. With K = 60, L = 12 and A = 9.5 it is 60 - 7.5 + 0.5 = 53, the half rounding to the
    // nearest number. The floor of 0 keeps a far stronger monster from giving a negative result.
    if (L > static_cast<INT32>(A))
        K = static_cast<INT32>(std::max(0.0f, static_cast<float>(K) - 3.0f * (L - A) + 0.5f));
    return K;
}

// ---- the shared base --------------------------------------------------------

void InfoDialog::Release()
{
    ScrollBar.Release();
    CDialog::Release();
}

void InfoDialog::OnRightUp()
{
    fOpen = 0;
}

// One line per notch: positive counts scroll up, negative ones down, and zero does nothing.
void InfoDialog::OnWheel(INT32 iNotches)
{
    for (; iNotches > 0; --iNotches)
        ScrollBar.LineUp();
    for (; iNotches < 0; ++iNotches)
        ScrollBar.LineDown();
}

// Call this after the text is filled, since the bar takes its range from the text height and its
// step from the line height. Controls that already exist are kept and only placed again, so a
// repeated call does not create them twice. False means that one of them could not be created.
bool InfoDialog::CreateControls(const char* zTrackFile, dvScrollBarChangeFn pfnChanged, INT32 iBarX,
                                INT32 iBarY, INT32 iOkX, INT32 iOkY, INT32 iPageHeight)
{
    const ScrollBarDesc desc{SCROLL_ARROW_FILE, zTrackFile, TRACK_FRAME, pfnChanged};
    if (!ScrollBar.fCreated && !ScrollBar.Create(desc))
        return false;
    ScrollBar.SetPosition(x + iBarX, y + iBarY, Text.GetTextHeight(), 0, Text.GetLineHeight(),
                          iPageHeight);
    // The change callback receives only the bar and finds its dialog through this pointer.
    ScrollBar.pOwner = this;
    if (OkButton.ButtonId() == -1 && !OkButton.Create(CONFIRM_FILE, 3, 0, 1, 4, 2, OkClicked,
                                                      nullptr, false, PRIORITY_CONTROL, -1))
        return false;
    OkButton.SetPosition(x + iOkX, y + iOkY);
    SetButtonOwner(OkButton, this);
    return true;
}

// The new top line is set first, then the old text is covered. The items are not drawn here: the
// flag leaves that to the next DrawControls, which the monster page runs on each Update.
void InfoDialog::Scrolled(INT32 iTop, const ControlRect& r)
{
    Text.ScrollToLine(iTop);
    HostInvalidateScreenRect(r.x1, r.y1, r.x2, r.y2, 0);
    BltVideoObjectRect(FRAME_BUFFER, r.x1, r.y1, r.x2, r.y2, IMAGE_FILL_TEXTURE, r.x1, r.y1);
    Text.fScrolled = 1;
}

void InfoDialog::MarkControlsDirty()
{
    Text.fScrolled = 1;
    ScrollBar.fDirty = 1;
    OkButton.fDirty = 1;
}

void InfoDialog::DrawControls()
{
    Text.Draw(false);
    ScrollBar.Draw(false);
    OkButton.Draw();
}

// ---- the monster page -------------------------------------------------------

MonsterInfoDialog::MonsterInfoDialog(INT32 iMonster) : iMonsterID(iMonster)
{
    SetPosition(MONSTER_INFO_X, MONSTER_INFO_Y);
    SetSize(MONSTER_INFO_WIDTH, MONSTER_INFO_HEIGHT);
    SetBackground(MONSTER_INFO_BACKGROUND_FILE, 0);
}

MonsterInfoDialog::~MonsterInfoDialog()
{
    // The call is qualified because virtual dispatch no longer reaches a derived class from a
    // destructor. The button and the text list are still alive here, as members are destroyed
    // after this body.
    InfoDialog::Release();
}

ControlRect MonsterInfoDialog::TextRect() const
{
    // Worked out on each call, so it follows the dialog's position. At the starting corner (156,
    // 49) it is 173, 87 to 443, 272.
    return {x + TEXT_RECT.x1, y + TEXT_RECT.y1, x + TEXT_RECT.x2, y + TEXT_RECT.y2};
}

// Sets the text area up before adding lines. If the monster or its species cannot be found it
// returns false with no facts written, and Create reports that there is no window.
bool MonsterInfoDialog::FillText()
{
    Text.SetRect(TextRect(), InfoTitleFont(), 0);
    Text.SetItemSpacing(1);
    MonsterInfoEntry* pMonster =
        MonsterInfoFromID(__LINE__, "MonsterInfoDialog", static_cast<UINT32>(iMonsterID), true);
    const MonsterDBRecord* pSpecies =
        pMonster ? MonsterDBFromSpecies(pMonster->uiSpecies) : nullptr;
    if (pMonster == nullptr || pSpecies == nullptr)
        return false;
    iKnowledge = MonsterKnowledge(pMonster, pSpecies);
    MonsterFacts(Text, *pMonster, *pSpecies, iKnowledge).WriteAll();
    return true;
}

UINT32 MonsterInfoDialog::Create()
{
    // The base's update creates again while its window is missing: the
    // page is not filled twice.
    if (Text.fSetUp)
        return uiStatus;
    CDialog::Create();
    if (!FillText())
        return uiStatus = DIALOG_NO_WINDOW;
    // The scroll track comes from the page's own background file, at frame TRACK_FRAME.
    if (!CreateControls(MONSTER_INFO_BACKGROUND_FILE, MonsterInfoScrolled, BAR_X, BAR_Y, OK_X,
                        OK_Y))
        return uiStatus = DIALOG_NO_WINDOW;
    return DIALOG_OK;
}

void MonsterInfoDialog::Update()
{
    if (uiFlags & DIALOG_NEEDS_UPDATE)
    {
        if (!fCreated)
            Create();
        // The base update comes between marking and drawing: the controls are flagged first, the
        // base repaints the dialog, and DrawControls at the end puts them on top.
        MarkControlsDirty();
        CDialog::Update();
        // Looked up again by ID, as the monster may have gone since the page was filled. The facts
        // then stay and only the title is left out.
        const MonsterInfoEntry* pMonster = MonsterInfoFromID(
            __LINE__, "MonsterInfoDialog", static_cast<UINT32>(iMonsterID), false);
        if (pMonster != nullptr)
        {
            const WideString name = MonsterName(pMonster, nullptr, false);
            // Centres the name in a field 274 wide that begins 14 from the left edge: a name 100
            // wide starts at 87 + 14 = 101.
            PrintInfoTitle(x + (TITLE_FIELD_WIDTH - InfoTitleWidth(name.c_str())) / 2 +
                               TITLE_FIELD_LEFT,
                           y + TITLE_TOP, name.c_str());
        }
    }
    // Runs even when no full update is due, so that a scrolled list or a changed button still
    // reaches the screen.
    DrawControls();
}

void MonsterInfoScrolled(dvScrollBar* pBar, INT32 iTop)
{
    auto* pDialog = ScrollBarOwner<MonsterInfoDialog>(pBar);
    if (pDialog != nullptr)
        pDialog->Scrolled(iTop, pDialog->TextRect());
}
