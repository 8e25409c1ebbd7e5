/*
 * Checks how the setup program turns devices and sound providers into lists and how a choice is
 * made from them. The list functions are tested alone first, on fakes: unique device names, the
 * display mode filter and the preselected sound. SetupLists then joins them: Fill has to come
 * first, after which selecting a device refills the modes, and Choice gives a result only while a
 * mode is selected. The fakes also record startups and tried providers, so the tests can check
 * what was not called.
 */
#include <gtest/gtest.h>

#include "setup/SetupFakes.h"
#include "setup/SetupLists.h"

using setupfakes::FakeDevice;
using setupfakes::FakeDeviceSource;
using setupfakes::FakeProvider;
using setupfakes::FakeProviderSource;

namespace
{
// This and the next two helpers reduce a list to its shown texts, so that a whole list can be
// compared in one check.
std::vector<std::string> GraphicsTexts(const std::vector<GraphicsEntry>& list)
{
    std::vector<std::string> texts;
    for (const GraphicsEntry& entry : list)
        texts.push_back(entry.zText);
    return texts;
}

std::vector<std::string> ModeTexts(const std::vector<ModeEntry>& list)
{
    std::vector<std::string> texts;
    for (const ModeEntry& entry : list)
        texts.push_back(entry.zText);
    return texts;
}

std::vector<std::string> SoundTexts(const std::vector<SoundEntry>& list)
{
    std::vector<std::string> texts;
    for (const SoundEntry& entry : list)
        texts.push_back(entry.zText);
    return texts;
}

const std::vector<DisplayMode> DESKTOP_MODES = {
    {640, 480, 16}, {800, 600, 16}, {800, 600, 32}, {1024, 768, 32}};

// The second device's middle mode has only 8 bits and is filtered out, so positions in its filled
// list differ from positions in the device's own list.
FakeDeviceSource TwoDevices()
{
    return FakeDeviceSource({{"OpenGL", DESKTOP_MODES},
                             {"Software", {{1024, 768, 16}, {640, 480, 8}, {1280, 1024, 32}}}});
}

FakeProviderSource ThreeProviders()
{
    return FakeProviderSource(
        {{"OpenAL Soft Stereo"}, {"OpenAL Soft Headphones (HRTF)"}, {"OpenAL Soft 5.1 Surround"}});
}
} // namespace

TEST(GraphicsList, NamesAreMadeUniqueAndKeepTheDeviceIndex)
{
    struct Case
    {
        std::vector<std::string> names;
        std::vector<std::string> expected;
    };
    // A repeated name gets the lowest free number from 2 up. In the third case "Voodoo(2)" is
    // already a device's own name, so the repeated "Voodoo" becomes "Voodoo(3)". Names that differ
    // only in case count as different and stay as they are.
    const Case cases[] = {
        {{"OpenGL", "Software"}, {"OpenGL", "Software"}},
        {{"Voodoo", "Voodoo", "Voodoo"}, {"Voodoo", "Voodoo(2)", "Voodoo(3)"}},
        {{"Voodoo", "Voodoo(2)", "Voodoo"}, {"Voodoo", "Voodoo(2)", "Voodoo(3)"}},
        {{"A", "B", "A", "B"}, {"A", "B", "A(2)", "B(2)"}},
        {{"voodoo", "Voodoo"}, {"voodoo", "Voodoo"}},
        {{}, {}},
    };
    for (const Case& c : cases)
    {
        FakeDeviceSource devices;
        for (const std::string& name : c.names)
            devices.devices.push_back({name, {}});
        std::vector<GraphicsEntry> list = FillGraphicsList(devices);
        EXPECT_EQ(GraphicsTexts(list), c.expected);
        // A renamed entry still has to lead back to its device, which its text alone can no longer
        // do.
        for (size_t i = 0; i < list.size(); ++i)
            EXPECT_EQ(list[i].iDevice, static_cast<int>(i));
    }
}

TEST(ModeList, OffersOnlyModesOfAtLeast640By480WithMoreThan14Bits)
{
    struct Case
    {
        DisplayMode mode;
        bool fOffered;
    };
    // Each limit is tested on both sides: a width of 639 against 640, a height of 479 against 480,
    // and 14 bits against 15. One failing value is enough to drop a mode.
    const Case cases[] = {
        {{640, 480, 16}, true},  {{640, 480, 8}, false},   {{512, 384, 16}, false},
        {{639, 480, 16}, false}, {{640, 479, 16}, false},  {{640, 480, 15}, true},
        {{640, 480, 14}, false}, {{1920, 1080, 32}, true}, {{0, 0, 0}, false},
    };
    for (const Case& c : cases)
    {
        // A single device with a single mode, so the list size alone tells whether the mode was
        // offered.
        FakeDeviceSource devices({{"D", {c.mode}}});
        std::vector<ModeEntry> list = FillModeList(devices, 0);
        EXPECT_EQ(list.size(), c.fOffered ? 1u : 0u) << DisplayModeText(c.mode);
    }
}

TEST(ModeList, ListsTheDeviceModesInItsOrderWithTheirNumbers)
{
    FakeDeviceSource devices = TwoDevices();
    std::vector<ModeEntry> list = FillModeList(devices, 1);
    EXPECT_EQ(ModeTexts(list), (std::vector<std::string>{"1024 x 768 x 16", "1280 x 1024 x 32"}));
    // Entry 1 is the device's third mode, because its 8-bit mode was dropped. The entry therefore
    // carries the mode itself, and its position must not be used to look the mode up in the
    // device.
    EXPECT_EQ(list[1].mode, (DisplayMode{1280, 1024, 32}));
    // There are two devices, so 2 is just past the end and -1 just before the start. Both give an
    // empty list.
    EXPECT_TRUE(FillModeList(devices, 2).empty());
    EXPECT_TRUE(FillModeList(devices, -1).empty());
}

TEST(SoundList, NoneAloneWhenTheSoundLibraryCannotStart)
{
    FakeProviderSource providers = ThreeProviders();
    providers.fStarts = false;
    SoundList list = FillSoundList(providers);
    EXPECT_EQ(SoundTexts(list.entries), std::vector<std::string>{"None"});
    // -1 marks the entry that stands for no provider, as provider numbers start at 0.
    EXPECT_EQ(list.entries[0].iData, -1);
    EXPECT_EQ(list.iSelected, 0);
    // After a failed start no provider may be opened, so the record of attempts stays empty.
    EXPECT_TRUE(providers.tried.empty());
}

TEST(SoundList, ProvidersThatDoNotOpenAreLeftOut)
{
    FakeProviderSource providers({{"First"}, {"Broken", false}, {"Third"}});
    SoundList list = FillSoundList(providers);
    EXPECT_EQ(SoundTexts(list.entries), (std::vector<std::string>{"None", "First", "Third"}));
    // iData is the provider's number and not its place in the list. Here both are 2 only because
    // "None" moves the entries up by one and the missing "Broken" moves "Third" back down.
    EXPECT_EQ(list.entries[2].iData, 2);
    EXPECT_EQ(providers.tried, (std::vector<int>{0, 1, 2}));
}

TEST(SoundList, PreselectsByTheProviderName)
{
    struct Case
    {
        const char* zWhat;
        std::vector<FakeProvider> providers;
        std::string expected;
    };
    // The cases fix an order of rank. A later EAX name replaces whatever was selected, so the last
    // one wins. The first A3D name stays against later A3D or Miles Fast names, but replaces an
    // earlier Miles Fast. Miles Fast beats plain names on either side of it, and among plain names
    // the last one wins. Only providers that open take part, and "None" remains when there are
    // none.
    const Case cases[] = {
        {"EAX after A3D wins", {{"Aureal A3D"}, {"Creative EAX"}, {"Plain"}}, "Creative EAX"},
        {"the last EAX wins", {{"EAX 1"}, {"A3D"}, {"EAX 2"}, {"Miles Fast 2D"}}, "EAX 2"},
        {"the first of two A3D stays", {{"A3D one"}, {"A3D two"}}, "A3D one"},
        {"A3D over an earlier Miles Fast", {{"Miles Fast 2D"}, {"A3D"}}, "A3D"},
        {"Miles Fast does not displace A3D", {{"A3D"}, {"Miles Fast 2D"}, {"A3D 2"}}, "A3D"},
        {"Miles Fast over plain names", {{"Plain"}, {"Miles Fast 2D"}, {"Other"}}, "Miles Fast 2D"},
        {"otherwise the last provider", {{"One"}, {"Two"}, {"Three"}}, "Three"},
        {"names are tested with their case", {{"eax"}, {"a3d"}, {"Last"}}, "Last"},
        {"a provider that does not open is never selected", {{"Plain"}, {"EAX", false}}, "Plain"},
        {"None when no provider opens", {{"EAX", false}}, "None"},
        {"None when there is no provider", {}, "None"},
        {"OpenAL Soft's modes: the last one",
         {{"OpenAL Soft Stereo"}, {"OpenAL Soft Headphones (HRTF)"}, {"OpenAL Soft 5.1 Surround"}},
         "OpenAL Soft 5.1 Surround"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.zWhat);
        FakeProviderSource providers(c.providers);
        SoundList list = FillSoundList(providers);
        // Checked before the cast below, where a negative selection would turn into a huge index.
        ASSERT_GE(list.iSelected, 0);
        EXPECT_EQ(list.entries.at(static_cast<size_t>(list.iSelected)).zText, c.expected);
    }
}

TEST(SetupLists, DefaultsAreTheFirstDeviceItsFirstModeAndThePreselectedSound)
{
    FakeDeviceSource devices = TwoDevices();
    FakeProviderSource providers({{"Plain"}, {"A3D"}, {"Other"}});
    SetupLists lists(devices, providers);
    ASSERT_TRUE(lists.Fill());
    EXPECT_EQ(GraphicsTexts(lists.Graphics()), (std::vector<std::string>{"OpenGL", "Software"}));
    EXPECT_EQ(ModeTexts(lists.Modes()),
              (std::vector<std::string>{"640 x 480 x 16", "800 x 600 x 16", "800 x 600 x 32",
                                        "1024 x 768 x 32"}));
    EXPECT_EQ(lists.SelectedGraphics(), 0);
    EXPECT_EQ(lists.SelectedMode(), 0);
    // The sound is neither the first nor the last provider: "A3D" is preselected by its name, and
    // the plain "Other" after it does not replace it.
    EXPECT_EQ(lists.Choice(), (VideoConfigFile{"OpenGL", {640, 480, 16}, "A3D"}));
}

TEST(SetupLists, FirstDevice800By600AndNoSoundWriteTheseFiveLines)
{
    FakeDeviceSource devices = TwoDevices();
    FakeProviderSource providers = ThreeProviders();
    SetupLists lists(devices, providers);
    ASSERT_TRUE(lists.Fill());
    // Mode 1 is 800 x 600 with 16 bits, and sound 0 is the "None" entry, which replaces the
    // preselected provider.
    lists.SelectMode(1);
    lists.SelectSound(0);
    // Stops the test here if there is no choice, since the next line dereferences the optional.
    ASSERT_TRUE(lists.Choice());
    EXPECT_EQ(VideoConfigText(*lists.Choice()), "OpenGL\r\n800\r\n600\r\n16\r\nNone\r\n");
}

TEST(SetupLists, AnotherDeviceRefillsTheModesAndSelectsItsFirst)
{
    FakeDeviceSource devices = TwoDevices();
    FakeProviderSource providers = ThreeProviders();
    SetupLists lists(devices, providers);
    ASSERT_TRUE(lists.Fill());
    // Mode 3 is the last of the first device's four modes, but the second device offers only two.
    // Keeping the old selection would point past the end of the new list, so it has to go back to
    // 0.
    lists.SelectMode(3);
    lists.SelectGraphics(1);
    EXPECT_EQ(ModeTexts(lists.Modes()),
              (std::vector<std::string>{"1024 x 768 x 16", "1280 x 1024 x 32"}));
    EXPECT_EQ(lists.SelectedMode(), 0);
    EXPECT_EQ(lists.Choice()->zDevice, "Software");
    lists.SelectGraphics(5); // not an entry: nothing changes
    EXPECT_EQ(lists.SelectedGraphics(), 1);
}

TEST(SetupLists, NoChoiceWithoutAMode)
{
    // Both modes of "Old" are refused, one for its 8 bits and the other for its size. Fill still
    // succeeds, since there are devices, but the mode selection is -1 and there is no choice.
    FakeDeviceSource devices({{"Old", {{640, 480, 8}, {512, 384, 16}}}, {"New", DESKTOP_MODES}});
    FakeProviderSource providers;
    SetupLists lists(devices, providers);
    ASSERT_TRUE(lists.Fill());
    EXPECT_TRUE(lists.Modes().empty());
    EXPECT_EQ(lists.SelectedMode(), -1);
    EXPECT_EQ(lists.Choice(), std::nullopt);
    // A device with usable modes selects its first one, so a choice exists again without a call to
    // SelectMode.
    lists.SelectGraphics(1);
    EXPECT_TRUE(lists.Choice());
    // -1 is accepted as no selection, unlike the out-of-range device number above, which is
    // ignored.
    lists.SelectMode(-1);
    EXPECT_EQ(lists.Choice(), std::nullopt);
}

TEST(SetupLists, NoDeviceFailsBeforeTheSoundLibraryStarts)
{
    FakeDeviceSource devices;
    FakeProviderSource providers = ThreeProviders();
    SetupLists lists(devices, providers);
    EXPECT_FALSE(lists.Fill());
    // The devices are checked first, so a failed Fill leaves no started sound library behind that
    // would need a shutdown.
    EXPECT_EQ(providers.iStartups, 0);
    EXPECT_EQ(lists.Choice(), std::nullopt);
}
