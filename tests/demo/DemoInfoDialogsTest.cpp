// The demo's files for the information dialogs, read back from the written
// set as the game reads them: every item's description and every spell's
// texts by number out of the packed databases, and the realm animations
// with the frame counts the spell page plays.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "demo/DemoData.h"
#include "demo/DemoDescriptions.h"
#include "demo/DemoMagic.h"
#include "demo/DemoTables.h"
#include "fixtures/Fixtures.h"
#include "platform/FileManager.h"
#include "platform/Library.h"
#include "platform/VideoObject.h"
#include "ui/TextDatabase.h"
#include "ui/VideoObjectManager.h"
#include "ui/dialogs/SpellInfoDialog.h"

namespace
{
// The data set is written once for the whole suite and shared by its tests, so a test must leave
// the directory as it found it. The file database and video objects are opened and closed again
// around each test, so no loaded image carries over from one to the next.
class DemoInfoDialogs : public ::testing::Test
{
  protected:
    static void SetUpTestSuite()
    {
        s_pDirectory = new fixtures::TempDir();
        // The outcome is only stored here. SetUp asserts it, so a failed write fails each test
        // with the writer's own message in s_error.
        s_fWritten = WriteDemoDataSet(s_pDirectory->Path(), DefaultDemoSources(), &s_error);
    }
    static void TearDownTestSuite()
    {
        delete s_pDirectory;
        s_pDirectory = nullptr;
    }
    void SetUp() override
    {
        ASSERT_TRUE(s_fWritten) << s_error;
        SetGameDirectory(s_pDirectory->Path().string().c_str());
        ASSERT_TRUE(InitializeFileDatabase());
        ASSERT_TRUE(InitializeVideoObjects());
    }
    void TearDown() override
    {
        // The images go first, while the video object manager and the file database are still up;
        // those two then close in the reverse of the order SetUp opened them.
        UnloadAllVideoObjects();
        ResetImageTable();
        ShutdownVideoObjects();
        ShutdownFileDatabase();
        SetGameDirectory(nullptr);
    }
    // A failed read comes back as the text "(unreadable)" instead of ending the test, so one
    // comparison covers both wrong text and no text, and a test can also expect the failure.
    static std::u16string Read(const char* zDatabase, size_t uiString)
    {
        WCHAR16 wzText[MSG_STRING_BUFFER_SIZE];
        if (!ReadMSGString(zDatabase, static_cast<INT32>(uiString), wzText, nullptr, nullptr))
            return u"(unreadable)";
        return wzText;
    }

    fixtures::AssertionsThrow m_assertions;
    fixtures::CapturedDebugOutput m_debug;

  private:
    static inline fixtures::TempDir* s_pDirectory = nullptr;
    static inline bool s_fWritten = false;
    static inline std::string s_error;
};
} // namespace

TEST_F(DemoInfoDialogs, EveryItemAndSpellHasItsTextsUnderItsNumber)
{
    struct Case
    {
        const char* zDatabase;
        std::vector<std::u16string> texts;
        size_t uiCount;
    };
    const Case cases[] = {
        {ITEM_DESC_DATABASE, DemoItemDescriptions(), DemoItems().size()},
        {SPELL_EFFECT_DATABASE, DemoSpellEffects(), DemoSpells().size()},
        {SPELL_DESC_DATABASE, DemoSpellDescriptions(), DemoSpells().size()},
    };
    for (const Case& c : cases)
    {
        // The loop below indexes texts up to uiCount, so a mismatch has to stop the test before it
        // reads past the end.
        ASSERT_EQ(c.texts.size(), c.uiCount) << c.zDatabase;
        for (size_t i = 0; i < c.uiCount; ++i)
            ASSERT_EQ(Read(c.zDatabase, i), c.texts[i]) << c.zDatabase << " " << i;
        // Numbers start at 0, so uiCount is one past the last record. With 10 items, 0 to 9 must
        // read and 10 must fail, which shows that the database holds no surplus record.
        EXPECT_EQ(Read(c.zDatabase, c.uiCount), u"(unreadable)") << c.zDatabase;
    }
    // The named ones have texts of their own; number 0 stands for no spell.
    EXPECT_EQ(Read(ITEM_DESC_DATABASE, 0).rfind(u"A short blade", 0), 0u);
    // With a start position of 0, rfind can match only at the very beginning, so a result of 0
    // means "starts with" and the rest of the text is free to change.
    EXPECT_EQ(Read(SPELL_EFFECT_DATABASE, 1).rfind(u"A bolt of flame", 0), 0u);
    // An empty text is a successful read. A missing record would give "(unreadable)" and fail
    // here.
    EXPECT_EQ(Read(SPELL_DESC_DATABASE, 0), u"");
}

TEST_F(DemoInfoDialogs, TheRealmAnimationsHaveTheFramesTheSpellPagePlays)
{
    for (const RealmAnimation& realm : RealmAnimations)
    {
        VideoObject* pObject = GetVideoObjectPtr(realm.iImage, 0);
        ASSERT_NE(pObject, nullptr) << realm.iImage;
        // The expected count comes from the same RealmAnimations table that the dialog's header
        // supplies, so a change on either side alone shows up here.
        EXPECT_EQ(pObject->usNumberOfFrames, realm.uiFrames) << realm.iImage;
    }
}
