// The indexed text databases: strings read by number through the index,
// scrambled or plain, with their two extra values; the longest text whole;
// and every damaged or short file refused with an empty buffer.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "fixtures/Fixtures.h"
#include "platform/FileManager.h"
#include "ui/TextDatabase.h"

namespace
{
// Writes database images into a temporary game directory and reads their strings back by number
// through ReadMSGString. Read() folds the text, a refusal and an unemptied buffer into one string,
// so one comparison covers all three. The damage tests patch fields at fixed places: the first
// record follows five header bytes, while the index and the count are found from the end of the
// file.
constexpr const char* PATH = "Data\\Databases\\Test.dbs";

class TextDatabaseTest : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        SetGameDirectory(m_dir.Path().c_str());
        // One test calls WriteMSGStringFile without using Write, so the folders must already
        // exist.
        std::filesystem::create_directories(m_dir.Path() / "Data" / "Databases");
    }
    void TearDown() override { SetGameDirectory(nullptr); }

    void Write(const std::vector<UINT8>& image) const
    {
        m_dir.WriteFile("Data/Databases/Test.dbs", image);
    }
    // The string read, or "<refused>" (the buffer must then be empty).
    static std::u16string Read(INT32 iString, UINT32* puiExtra1 = nullptr,
                               UINT32* puiExtra2 = nullptr)
    {
        WCHAR16 buffer[MSG_STRING_BUFFER_SIZE];
        // A mark that must be gone after a refusal. A stored empty string comes back as u"", so it
        // stays distinct from a refusal.
        buffer[0] = u'?';
        if (!ReadMSGString(PATH, iString, buffer, puiExtra1, puiExtra2))
            return buffer[0] == 0 ? u"<refused>" : u"<refused, buffer not emptied>";
        return buffer;
    }
    // Overwrites four bytes, low byte first, without changing the size; uiAt + 4 must lie within
    // the image.
    static void PutU32(std::vector<UINT8>& image, size_t uiAt, UINT32 uiValue)
    {
        for (int i = 0; i < 4; ++i)
            image[uiAt + i] = static_cast<UINT8>(uiValue >> (8 * i));
    }

    fixtures::TempDir m_dir;
};

TEST_F(TextDatabaseTest, StringsAreFoundThroughTheIndexScrambledOrPlain)
{
    for (bool fScrambled : {true, false})
    {
        Write(BuildMSGStringEntriesImage(
            std::vector<MSGStringEntry>{{u"A sharp blade.", 7, 9}, {u"", 0, 0}, {u"Heavy.", 1, 2}},
            fScrambled));
        UINT32 uiExtra1 = 0, uiExtra2 = 0;
        EXPECT_EQ(Read(0, &uiExtra1, &uiExtra2), u"A sharp blade.") << fScrambled;
        EXPECT_EQ(uiExtra1, 7u);
        EXPECT_EQ(uiExtra2, 9u);
        EXPECT_EQ(Read(1), u"");
        EXPECT_EQ(Read(2), u"Heavy.");
        EXPECT_EQ(Read(3), u"<refused>") << "a number at the count";
        EXPECT_EQ(Read(-1), u"<refused>");
    }
}

TEST_F(TextDatabaseTest, ScrambledTextsDoNotShowInTheFileAndComeBackWhole)
{
    std::u16string every;
    // Gives 676 different 16-bit units, from 1 to 65476, lone surrogates included. Starting at 1
    // leaves out 0, which would end the text.
    for (UINT32 u = 1; u < 0x10000; u += 97)
        every += static_cast<char16_t>(u);
    const std::vector<UINT8> image =
        BuildMSGStringFileImage(std::vector<std::u16string>{every, u"plain words"}, true);
    const std::u16string plain = u"plain words";
    const auto* pBytes = reinterpret_cast<const char*>(plain.data());
    // Searches for the 22 raw bytes of the words; getting the end back means they were not found.
    EXPECT_EQ(std::search(image.begin(), image.end(), pBytes, pBytes + 2 * plain.size()),
              image.end());
    Write(image);
    EXPECT_EQ(Read(0), every);
    EXPECT_EQ(Read(1), plain);
}

TEST_F(TextDatabaseTest, TheLongestTextIsReadWholeAndALongerOneRefused)
{
    const std::u16string longest(MSG_STRING_MAX_LENGTH, u'x');
    std::vector<UINT8> image = BuildMSGStringFileImage(std::vector<std::u16string>{longest}, true);
    Write(image);
    EXPECT_EQ(Read(0), longest);
    // The same record claiming one unit more (the file holds it).
    image.insert(image.end() - 12, {0, 0});
    // The length follows the 5 header bytes and the two 4-byte extra values. The 2 bytes inserted
    // before the last 12 (one index entry and the 8-byte trailer) hold the extra unit, so the
    // refusal comes from the length limit and not from the end of the file.
    PutU32(image, 5 + 8, MSG_STRING_MAX_LENGTH + 1);
    Write(image);
    EXPECT_EQ(Read(0), u"<refused>");
}

TEST_F(TextDatabaseTest, DamagedFilesAreRefusedWithAnEmptyBuffer)
{
    const std::vector<UINT8> good =
        BuildMSGStringFileImage(std::vector<std::u16string>{u"one", u"two"}, true);
    const size_t uiEnd = good.size();
    struct Case
    {
        const char* zName;
        std::vector<UINT8> image;
    };
    auto with = [&](size_t uiAt, UINT32 uiValue)
    {
        // Patches a copy, so each case carries just its own damage.
        std::vector<UINT8> image = good;
        PutU32(image, uiAt, uiValue);
        return image;
    };
    // Header and trailer take 5 + 8 = 13 bytes, so 12 is one short, and (uiEnd - 13) / 4 + 1 is
    // the first count whose 4-byte index entries cannot fit. With two strings the index starts at
    // uiEnd - 16, with the entry Read(0) uses.
    const std::vector<Case> cases = {
        {"empty file", {}},
        {"shorter than header and trailer", std::vector<UINT8>(good.begin(), good.begin() + 12)},
        {"count larger than the file's index room", with(uiEnd - 8, 0x40000000)},
        {"count just past the index room",
         with(uiEnd - 8, static_cast<UINT32>((uiEnd - 13) / 4 + 1))},
        {"record offset past the end", with(uiEnd - 16, 0xFFFFFFF0)},
        {"record header cut by the end", with(uiEnd - 16, static_cast<UINT32>(uiEnd - 6))},
        {"length past the end", with(5 + 8, 5000)},
        {"length inside the limit but past the file", with(5 + 8, 1999)},
    };
    for (const Case& c : cases)
    {
        Write(c.image);
        EXPECT_EQ(Read(0), u"<refused>") << c.zName;
    }
    // Test.dbs from the last case still exists in m_dir, so the refusal comes from the missing
    // folder.
    SetGameDirectory((m_dir.Path() / "nowhere").c_str());
    EXPECT_EQ(Read(0), u"<refused>") << "no file";
}

TEST_F(TextDatabaseTest, TheWriterReplacesTheFileWhole)
{
    ASSERT_TRUE(WriteMSGStringFile(PATH, {u"old"}, true));
    ASSERT_TRUE(WriteMSGStringFile(PATH, {u"new", u"second"}, true));
    EXPECT_EQ(Read(0), u"new");
    EXPECT_EQ(Read(1), u"second");
    // No temporary file may be left beside the database after a write.
    EXPECT_FALSE(FileExists("Data\\Databases\\Test.dbs.tmp"));
}
} // namespace
