// The item information page: what it says of an item the test builds, entry
// by entry, with and without identification; its title labels and picture
// in the frame buffer; the profession and race pages with their tabs, the
// chosen page kept between dialogs, recruitable races at their list places;
// the wheel and the close button through the real input queue.

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "InfoDialogSupport.h"
#include "platform/Input.h"
#include "ui/TextDatabase.h"
#include "ui/dialogs/AssayDialog.h"
#include "ui/dialogs/SpellRecordFields.h"

namespace
{
using infotest::Colour;
using infotest::FrameIndex;

// The dialog's corner on the screen. Clicks and pixel checks below add offsets inside the dialog
// to it.
constexpr INT32 X = 128;
constexpr INT32 Y = 72;
// Also the index of the item's text in the description database, which is why the tests write an
// empty string before it. Record 0 serves as the blank one that cases are reset from.
constexpr INT32 ITEM = 1;
constexpr UINT32 SPELL = 9;
constexpr INT32 SPELL_LEVEL = 4;

class AssayDialogTest : public infotest::InfoDialogTest
{
  protected:
    void SetUp() override
    {
        InfoDialogTest::SetUp();
        // The chosen tab is a global that outlives dialogs, and tests here change it, so it is set
        // back both before and after a test.
        gfAssayProfessionsTab = 1;
        m_item.iItemNo = ITEM;
        m_item.ubCount = 1;
        m_item.fIdentified = 1;
        // The loop below writes the low byte of each 16-bit character. The high bytes and the end
        // of the name come from this zero fill, so it has to happen first.
        std::memset(m_spell, 0, sizeof(m_spell));
        const std::u16string name = u"Bolt";
        for (size_t i = 0; i < name.size(); ++i)
            m_spell[SPELL_FIELD_NAME + 2 * i] = static_cast<UINT8>(name[i]);
        m_spell[SPELL_FIELD_LEVEL] = SPELL_LEVEL;
        // The dialog reads the spell from m_spell itself, not from a copy, and other spell numbers
        // have no record. The buffer belongs to the fixture, so the fake is valid as long as the
        // test runs.
        m_fakes.objects.onSpellTableRecordImage = [this](UINT32 uiSpell)
        { return uiSpell == SPELL ? m_spell : nullptr; };
        // The same tier for any spell; the 8 returns at the end of the requirements line.
        m_fakes.objects.onGetSpellTableTier = [](UINT32) { return 8u; };
    }
    void TearDown() override
    {
        gfAssayProfessionsTab = 1;
        InfoDialogTest::TearDown();
    }

    // The lines of the page of the test's item.
    std::vector<std::u16string> Facts(PCRecord* pCharacter = nullptr, PCItem* pShown = nullptr)
    {
        // pShown lets a case show an entry of the character's equipment; otherwise the page is
        // about m_item.
        AssayDialog dialog(pShown ? pShown : &m_item, pCharacter);
        dialog.SetPosition(X, Y);
        // One pass is enough to fill the list. The lines are returned by value because the dialog
        // ends with this function.
        DialogProcess(&dialog);
        EXPECT_EQ(dialog.uiStatus, DIALOG_OK);
        return Lines(dialog.InfoList);
    }
    // The line of a caption, or none.
    static std::optional<std::u16string> LineOf(const std::vector<std::u16string>& lines,
                                                const std::u16string& caption)
    {
        // Looking backwards from position 0 can match only at the start of the line, so a caption
        // that turns up inside another line does not count. The first match wins.
        for (const std::u16string& line : lines)
            if (line.rfind(caption, 0) == 0)
                return line;
        return std::nullopt;
    }

    // Each word is five characters with its space, so 260 of them make a text of 1300 characters
    // with plenty of places to wrap.
    static std::u16string Words(int iCount)
    {
        std::u16string text;
        for (int i = 0; i < iCount; ++i)
            text += u"word ";
        return text;
    }

    PCItem m_item{};
    UINT8 m_spell[SPELL_RECORD_IMAGE_SIZE];
};

TEST_F(AssayDialogTest, EachFactOfTheItemReadsAsItsRecordSays)
{
    // One fact of the page: setUp changes a blank item record, a blank character and an identified
    // item, caption is the text the line must begin with, and line is the complete text expected.
    // Each case sets just the fields its line depends on.
    struct Case
    {
        const char* zName;
        std::function<void(ItemDBRecord&, PCItem&, PCRecord&)> setUp;
        bool fWithCharacter;
        std::u16string caption;
        std::optional<std::u16string> line; // none: the caption is absent
    };
    const std::vector<Case> cases = {
        {"damage range",
         [](ItemDBRecord& r, PCItem&, PCRecord&) {
             // Read as 2 plus 3 dice of 4 sides: at least 2 + 3 = 5, at most 2 + 12 = 14.
             r.Damage = {2, 3, 4};
         },
         false, T(2278), T(2278) + u": 5 - 14"},
        {"no damage",
         [](ItemDBRecord& r, PCItem&, PCRecord&) {
             // No bonus and no dice give a range of 0 to 0, and the line is left out, whatever the
             // sides say.
             r.Damage = {0, 0, 6};
         },
         false, T(2278), std::nullopt},
        {"ammunition weapon's bonus",
         [](ItemDBRecord& r, PCItem&, PCRecord&)
         {
             r.usSubtype = 11;
             // For this subtype the first number reads as tens of percent, 3 giving +30%, and the
             // dice are not shown as a range.
             r.Damage = {3, 1, 6};
         },
         false, T(2278), T(2278) + u": +30%"},
        {"damage needs identification",
         [](ItemDBRecord& r, PCItem& i, PCRecord&)
         {
             // The dice of the first case again, so the missing identification alone has to remove
             // the line.
             r.Damage = {2, 3, 4};
             i.fIdentified = 0;
         },
         false, T(2278), std::nullopt},
        {"to-hit", [](ItemDBRecord& r, PCItem&, PCRecord&) { r.bToHitModifier = 2; }, false,
         T(2229), T(2229) + u": +2"},
        {"initiative", [](ItemDBRecord& r, PCItem&, PCRecord&) { r.bInitiativeModifier = -1; },
         false, T(2223), T(2223) + u": -1"},
        {"curse unknown", [](ItemDBRecord& r, PCItem&, PCRecord&) { r.ubType = 8; }, false, T(2299),
         T(2299) + u": " + T(2298)},
        {"known uncursed",
         [](ItemDBRecord& r, PCItem& i, PCRecord&)
         {
             r.ubType = 8;
             // The one difference from the case before. The record is uncursed in both, but the
             // page says so only when the item's curse state is known.
             i.fCurseKnown = 1;
         },
         false, T(2299), T(2299) + u": " + T(2297)},
        {"curse lifted",
         [](ItemDBRecord& r, PCItem& i, PCRecord&)
         {
             r.ubType = 8;
             r.fCursed = 1;
             // The curse is in the record, shared by all items of the kind, while known and lifted
             // belong to this one item. Lifted has to win over the record's curse.
             i.fCurseKnown = i.fCurseLifted = 1;
         },
         false, T(2299), T(2299) + u": " + T(2295)},
        {"two-handed",
         [](ItemDBRecord& r, PCItem&, PCRecord&) { r.ubFlags = ITEM_FLAG_TWO_HANDED; }, false,
         T(2321), T(2321) + u": " + T(1257)},
        {"special effects with the poison strength",
         [](ItemDBRecord& r, PCItem&, PCRecord&)
         {
             // Two entries with a gap between them: zero chances are skipped and the rest are
             // joined by commas. The names follow the index, 1330 for entry 0 and 1332 for entry
             // 2, and the strength stands in brackets after entry 2 only.
             r.ubSpecialAttack[0] = 5;
             r.ubSpecialAttack[2] = 25;
             r.ubSpecialStrength = 10;
         },
         false, T(2260),
         T(2260) + u": " + T(1330) + u" 5%, " + T(1332) + u" 25% (" + T(2259) + u" 10)"},
        {"slaying", [](ItemDBRecord& r, PCItem&, PCRecord&) { r.bDoubleDamageAgainst = 4; }, false,
         T(2262), T(2262) + u": " + T(1404)},
        {"armour bonus", [](ItemDBRecord& r, PCItem&, PCRecord&) { r.bArmorModifier = 2; }, false,
         T(2269), T(2269) + u": +2"},
        {"a worn shield beside the wearer's other shields",
         [this](ItemDBRecord& r, PCItem&, PCRecord& pc)
         {
             r.ubType = ITEM_TYPE_SHIELD;
             r.bArmorModifier = 2;
             // A second shield record with a different bonus, so the two numbers in the line can
             // be told apart: +2 for the item shown and +1 for the other one worn.
             Item(2).ubType = ITEM_TYPE_SHIELD;
             Item(2).bArmorModifier = 1;
             // The loop below looks at slot 7 and, finding the item there, shows this very entry
             // instead of m_item.
             pc.EquippedItem[7] = m_item;
             pc.EquippedItem[1].iItemNo = 2;
             pc.EquippedItem[1].ubCount = 1;
         },
         true, T(2269), T(2269) + u": +2, +1 " + T(1064)},
        {"armour class", [](ItemDBRecord& r, PCItem&, PCRecord&) { r.ubArmorWeightClass = 2; },
         false, T(2279), T(2279) + u": " + T(1291)},
        {"range of a launcher",
         [](ItemDBRecord& r, PCItem&, PCRecord&)
         {
             r.ubType = ITEM_TYPE_LAUNCHER;
             r.ubExtraRange = 2;
         },
         false, T(2277), T(2277) + u": " + T(1309)},
        {"two skills",
         [](ItemDBRecord& r, PCItem&, PCRecord&)
         {
             // Two separate fields feed one line. Skill 5 is text 743, as the requirements case
             // shows too, so text 758 stands for the use type and comes first.
             r.ubUseType = 1;
             r.bSkill = 5;
         },
         false, T(2246), T(2246) + u": " + T(758) + u", " + T(743)},
        {"attack modes", [](ItemDBRecord& r, PCItem&, PCRecord&) { r.usAttackModes = 0x0009; },
         false, T(2261), T(2261) + u": " + T(1311) + u", " + T(1317)},
        {"spell and power",
         [](ItemDBRecord& r, PCItem&, PCRecord&)
         {
             // The name comes from the record image built in SetUp, the power from the item
             // record.
             r.ubSpellNumber = SPELL;
             r.ubPower = 3;
         },
         false, T(2280), T(2280) + u": Bolt (Pwr 3)"},
        {"a known spell without identification",
         [](ItemDBRecord& r, PCItem& i, PCRecord&)
         {
             r.ubSpellNumber = SPELL;
             r.ubType = 19;
             i.fIdentified = 0;
             // Knowing the spell is enough for its facts to appear on an unidentified item. The 4
             // is the level written into the spell's record.
             i.fSpellKnown = 1;
         },
         false, T(2281), T(2281) + u": 4"},
        {"charges",
         [](ItemDBRecord& r, PCItem& i, PCRecord&)
         {
             r.ubMultiKind = MULTI_CHARGED_MAX;
             // The most charges come from the dice at their highest, 2 + 3 * 2 = 8; the 4 before
             // the slash is what this item has left.
             r.CountDice = {2, 3, 2};
             i.ubCharges = 4;
         },
         false, T(1267), T(1267) + u": 4/8"},
        {"stamina loss", [](ItemDBRecord& r, PCItem&, PCRecord&) { r.bStaminaRegen = -1; }, false,
         T(2266), T(2266) + u": -1"},
        {"attribute penalty",
         [](ItemDBRecord& r, PCItem&, PCRecord&) {
             // The pair is attribute and amount. Attribute 3 is text 631, and the requirements
             // case agrees with attribute 2 as text 630.
             r.AttributeBonus = {3, -2};
         },
         false, T(2242), T(2242) + u": " + T(631) + u" -2"},
        {"resistances",
         [](ItemDBRecord& r, PCItem&, PCRecord&)
         {
             // Entries 1 and 4 take texts 780 and 783, so the name follows the index; the zero
             // entries between them are left out.
             r.ubResistance[1] = 10;
             r.ubResistance[4] = 20;
         },
         false, T(2249), T(2249) + u": 10% vs. " + T(780) + u", 20% vs. " + T(783)},
        {"gender", [](ItemDBRecord& r, PCItem&, PCRecord&) { r.ubGender = 0; }, false, T(2289),
         T(2289) + u": " + T(2320)},
        {"requirements with the spell's tier",
         [](ItemDBRecord& r, PCItem&, PCRecord&)
         {
             r.AttributeRequirement[0] = {2, 12};
             // Entry 0 of the skill requirements stays blank, so an empty entry must not end the
             // search.
             r.SkillRequirement[1] = {5, 30};
             // With this use type and a spell, the spell's tier joins the requirements as a third
             // part, after the attribute and the skill.
             r.ubUseType = 6;
             r.ubSpellNumber = SPELL;
         },
         false, T(2290), T(2290) + u": " + T(630) + u" 12, " + T(743) + u" 30, " + T(2300) + u" 8"},
        {"most per slot", [](ItemDBRecord& r, PCItem&, PCRecord&) { r.ubMaxPerSlot = 20; }, false,
         T(2294), T(2294) + u": 20"},
        {"a scroll the character knows",
         [](ItemDBRecord& r, PCItem&, PCRecord& pc)
         {
             r.ubType = 19;
             r.ubSpellNumber = SPELL;
             // A known spell gives a line made of the caption alone, with no colon or value after
             // it.
             pc.iSpellStatus[SPELL] = 1;
         },
         true, T(2283), T(2283)},
    };
    for (const Case& c : cases)
    {
        // Records, item and character are rebuilt for each case, so nothing set by one case leaks
        // into the next.
        Item(ITEM) = Item(0);
        Item(2) = Item(0);
        // The values go by position, so a change to the order of PCItem's fields changes what they
        // mean. The two ones after the number make a single, identified item, the state a case
        // starts from.
        m_item = PCItem{ITEM, 1, 0, 1, 0, 0, 0, 0, 0};
        Member() = PCRecord{};
        c.setUp(Item(ITEM), m_item, Member());
        // Only the shield case fills this slot. Comparing the item number finds it without another
        // field in the table, and the blank character leaves the pointer null.
        PCItem* pShown =
            Member().EquippedItem[7].iItemNo == ITEM ? &Member().EquippedItem[7] : nullptr;
        const std::vector<std::u16string> lines =
            Facts(c.fWithCharacter ? &Member() : nullptr, pShown);
        EXPECT_EQ(LineOf(lines, c.caption), c.line) << c.zName;
    }
}

TEST_F(AssayDialogTest, AnUnidentifiedItemTellsOnlyWhatNeedsNoIdentification)
{
    // Fills in facts of both kinds at once, so the list checked below shows what is held back as
    // well as what is told.
    ItemDBRecord& r = Item(ITEM);
    r.ubType = 8;
    r.Damage = {2, 3, 4};
    r.bToHitModifier = 1;
    r.bInitiativeModifier = 1;
    r.ubFlags = ITEM_FLAG_TWO_HANDED;
    r.ubSpecialAttack[3] = 9;
    r.bDoubleDamageAgainst = 1;
    r.bArmorModifier = 1;
    r.ubArmorWeightClass = 1;
    r.bSkill = 4;
    r.usAttackModes = 1;
    r.ubSpellNumber = SPELL;
    r.ubMultiKind = MULTI_CHARGED;
    r.bHPRegen = 1;
    r.SkillBonus = {2, 1};
    r.ubResistance[0] = 5;
    r.ubGender = 1;
    r.AttributeRequirement[0] = {1, 10};
    r.ubMaxPerSlot = 1;
    ASSERT_TRUE(WriteMSGStringFile(ITEM_DESC_DATABASE, {u"", u"Described."}, true));
    m_item.fIdentified = 0;

    std::vector<std::u16string> captions;
    // Cuts each line at its colon. A line without one stays whole, because find then returns npos
    // and substr takes everything.
    for (const std::u16string& line : Facts())
        captions.push_back(line.substr(0, line.find(u':')));
    // The order is part of the expectation. Damage, to-hit, initiative, special attacks, the
    // armour bonus, the spell, charges, skill bonus, resistances and the description are absent,
    // though the record has values for them.
    const std::vector<std::u16string> expected = {T(2275), T(2299), T(2321), T(2279), T(2246),
                                                  T(2261), T(2289), T(2290), T(2294)};
    EXPECT_EQ(captions, expected);

    m_item.fSpellKnown = 1;
    // Just the spell becomes visible by this flag. The power was not set in the record, hence 0.
    EXPECT_EQ(LineOf(Facts(), T(2280)), T(2280) + u": Bolt (Pwr 0)");
    m_item.fIdentified = 1;
    EXPECT_EQ(LineOf(Facts(), T(2317)), T(2317) + u": Described.");
}

TEST_F(AssayDialogTest, TheDescriptionIsShownWholeAndAMissingDatabaseOnlyLeavesItOut)
{
    // No description file has been written in this test yet. Facts still expects the dialog to
    // open properly, so the missing file costs one line and not the page.
    EXPECT_EQ(LineOf(Facts(), T(2317)), std::nullopt);
    // Exactly the longest string allowed, so a buffer one character short would cut it.
    const std::u16string longest(MSG_STRING_MAX_LENGTH, u'w');
    ASSERT_TRUE(WriteMSGStringFile(ITEM_DESC_DATABASE, {u"", longest}, true));
    EXPECT_EQ(LineOf(Facts(), T(2317)), T(2317) + u": " + longest);
    // The file holds two strings, for items 0 and 1, so item 2 asks for one past the end.
    m_item.iItemNo = 2;
    EXPECT_EQ(LineOf(Facts(), T(2317)), std::nullopt) << "an item beyond the count";
}

TEST_F(AssayDialogTest, TheLabelsShowNameTypeAndTheWeightOfAStack)
{
    ItemDBRecord& r = Item(ITEM);
    const std::u16string name = u"Arrow";
    // Copies no terminator, so the name ends correctly only because the rest of zName is zero.
    std::copy(name.begin(), name.end(), r.zName);
    r.ubType = 4;
    // Weights are kept in tenths: 12 reads as 1.2, and a stack of five as 60 tenths, 6.0, with the
    // weight of one piece in brackets. A single piece drops the brackets.
    r.usWeight = 12;
    r.ubMultiKind = MULTI_STACK;
    m_item.ubCount = 5;
    AssayDialog dialog(&m_item, nullptr);
    dialog.SetPosition(X, Y);
    DialogProcess(&dialog);
    ASSERT_EQ(dialog.uiStatus, DIALOG_OK);
    // Labels 0, 2 and 4 carry the name, the type and the weight.
    EXPECT_EQ(std::u16string(dialog.apLabels[0]->LabelText()), u"Arrow");
    EXPECT_EQ(std::u16string(dialog.apLabels[2]->LabelText()), T(1091));
    EXPECT_EQ(std::u16string(dialog.apLabels[4]->LabelText()), u"6.0 (1.2 " + T(279) + u")");
    m_item.ubCount = 1;
    AssayDialog single(&m_item, nullptr);
    single.SetPosition(X, Y);
    DialogProcess(&single);
    EXPECT_EQ(std::u16string(single.apLabels[4]->LabelText()), u"1.2");
}

TEST_F(AssayDialogTest, TheUnidentifiedOverlayLiesOverThePicture)
{
    // Five pixels inside the picture, whose corner is at (69, 14) in the dialog. A drawn frame is
    // recognised by its colour, so one pixel is enough.
    const INT32 px = X + 69 + 5, py = Y + 14 + 5;
    {
        AssayDialog dialog(&m_item, nullptr);
        dialog.SetPosition(X, Y);
        DialogProcess(&dialog);
        EXPECT_NE(m_host.Pixel(px, py), Colour(FrameIndex(30)));
    }
    m_item.fIdentified = 0;
    AssayDialog dialog(&m_item, nullptr);
    dialog.SetPosition(X, Y);
    DialogProcess(&dialog);
    EXPECT_EQ(m_host.Pixel(px, py), Colour(FrameIndex(30)));
}

TEST_F(AssayDialogTest, TheTabsSwitchPagesAndTheChosenPageOutlivesTheDialog)
{
    Item(ITEM).usProfessionMask = 0x0001; // profession 0 only
    Item(ITEM).uiRaceMask = 0x0004;       // race 2 only
    // Takes the corner of a button inside the dialog and looks two pixels further in, past the
    // edge.
    auto pixel = [this](INT32 dx, INT32 dy) { return m_host.Pixel(X + dx + 2, Y + dy + 2); };
    {
        AssayDialog dialog(&m_item, nullptr);
        dialog.SetPosition(X, Y);
        ASSERT_TRUE(Run(dialog));
        EXPECT_TRUE(dialog.apButtons[ASSAY_PROFESSIONS_TAB]->IsOn());
        EXPECT_EQ(pixel(13, 42), Colour(FrameIndex(10))) << "profession 0 may use it";
        EXPECT_EQ(pixel(13, 71), Colour(FrameIndex(25))) << "profession 1 grayed";

        // ClickIn already carries the click through the dialog, as the close button test shows;
        // Run gives it another pass before the pixels are read.
        ClickIn(dialog, X + 39 + 3, Y + 13 + 3);
        ASSERT_TRUE(Run(dialog));
        EXPECT_EQ(gfAssayProfessionsTab, 0);
        EXPECT_TRUE(dialog.apButtons[ASSAY_RACES_TAB]->IsOn());
        EXPECT_FALSE(dialog.apButtons[ASSAY_PROFESSIONS_TAB]->IsOn());
        EXPECT_EQ(pixel(13, 42), Colour(FrameIndex(9))) << "race 0 grayed";
        // The same place held profession 1 on the other page, so the two pages do not number their
        // places alike.
        EXPECT_EQ(pixel(13, 71), Colour(FrameIndex(12))) << "race 2 may use it";

        // The chosen tab clicked again stays pressed.
        ClickIn(dialog, X + 39 + 3, Y + 13 + 3);
        ASSERT_TRUE(Run(dialog));
        EXPECT_TRUE(dialog.apButtons[ASSAY_RACES_TAB]->IsOn());
        EXPECT_EQ(gfAssayProfessionsTab, 0);
    }
    AssayDialog next(&m_item, nullptr);
    next.SetPosition(X, Y);
    // Nothing is clicked in this second dialog: it opens on the races because the global still
    // holds the earlier choice.
    ASSERT_TRUE(Run(next));
    EXPECT_TRUE(next.apButtons[ASSAY_RACES_TAB]->IsOn());
    EXPECT_EQ(pixel(13, 71), Colour(FrameIndex(12)));
}

TEST_F(AssayDialogTest, RecruitableRacesAppearAtTheirPlaceInTheOrderOfJoining)
{
    gfAssayProfessionsTab = 0;
    // Bit n of the mask allows race n, so of the two recruited races only 12 may use the item.
    Item(ITEM).uiRaceMask = 1u << 12;
    // The place follows the index in this array, not the race number: race 13 takes the first
    // place, button 34, and race 12 the second, button 27. The button numbers do not run in step
    // with the places, so they must not be worked out by adding.
    gStatus.ubRecruitedNPCRace[0] = 13;
    gStatus.ubRecruitedNPCRace[1] = 12;
    AssayDialog dialog(&m_item, nullptr);
    dialog.SetPosition(X, Y);
    ASSERT_TRUE(Run(dialog));
    EXPECT_EQ(dialog.RaceButton(13), 34);
    EXPECT_EQ(dialog.RaceButton(12), 27);
    // Race 14 was not recruited and has no button, which -1 says.
    EXPECT_EQ(dialog.RaceButton(14), -1);
    EXPECT_EQ(m_host.Pixel(X + 38 + 2, Y + 187 + 2), Colour(FrameIndex(23))) << "race 13 grayed";
    EXPECT_EQ(m_host.Pixel(X + 13 + 2, Y + 216 + 2), Colour(FrameIndex(24))) << "race 12 allowed";
    EXPECT_NE(m_host.Pixel(X + 38 + 2, Y + 216 + 2), Colour(FrameIndex(8))) << "place 2 is free";
    // The button of the third place exists even though no race fills it. It must neither be drawn
    // nor take the mouse, so its region has to be without the enabled flag.
    const Button* pFree = GetButton(dialog.apButtons[35]->ButtonId());
    ASSERT_NE(pFree, nullptr);
    EXPECT_EQ(pFree->region.uiFlags & MOUSE_REGION_ENABLED, 0u);
}

TEST_F(AssayDialogTest, TheWheelScrollsTheListAndTheCloseButtonEndsThePage)
{
    ASSERT_TRUE(WriteMSGStringFile(ITEM_DESC_DATABASE, {u"", Words(260)}, true));
    AssayDialog dialog(&m_item, nullptr);
    dialog.SetPosition(X, Y);
    ASSERT_TRUE(Run(dialog));
    // The wheel checks below mean something only if the text has more lines than fit.
    ASSERT_GT(dialog.ScrollBar.iTotal, dialog.ScrollBar.Visible());
    // One notch is 120 in the high half of the event's parameter. The step through UINT16 keeps
    // the sign as two's complement: -2 gives -240 = 0xFF10, shifted to 0xFF100000. Positive
    // notches scroll towards the top.
    auto wheel = [&](INT32 iNotches)
    {
        Queue(MOUSE_WHEEL, X + 100, Y + 100,
              static_cast<UINT32>(static_cast<UINT16>(iNotches * 120)) << 16);
        return Run(dialog);
    };
    EXPECT_TRUE(wheel(1));
    EXPECT_EQ(dialog.ScrollBar.iTop, 0) << "already at the first line";
    EXPECT_TRUE(wheel(-2));
    // One notch moves one line: from 0 down to 2, then back up to 1.
    EXPECT_EQ(dialog.ScrollBar.iTop, 2);
    // The list keeps its own position as an item and a line within it. It has to move together
    // with the bar, or the bar would show a place that is not on the screen.
    EXPECT_EQ(dialog.InfoList.iTopLine + dialog.InfoList.iTopItem, 2);
    EXPECT_TRUE(wheel(1));
    EXPECT_EQ(dialog.ScrollBar.iTop, 1);

    // The click lands five pixels inside the close button. No further pass follows, so the dialog
    // must already be closed and off the active list when ClickIn returns.
    ClickIn(dialog, X + 335 + 5, Y + 245 + 5);
    EXPECT_FALSE(dialog.fOpen);
    EXPECT_FALSE(DialogIsActive(&dialog));
}
} // namespace
