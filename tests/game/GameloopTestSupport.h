#pragma once
// Helpers shared by the tests of start-up, the screen loop, the game texts,
// the configuration, the key map and the databases: a game directory in a
// temp folder, assertion and fatal-error handlers that throw with their
// message, and recording services in place of the neighbouring subsystems.

#include <cstdio>
#include <cstring>
#include <stdexcept>
#include <string>
#include <vector>

#include "fixtures/Fixtures.h"
#include "game/GameServices.h"
#include "game/InputMapper.h"
#include "platform/Fatal.h"
#include "platform/FileManager.h"
#include "sr/srAssert.h"

namespace gametest
{
// A failed assertion with its expression and message.
struct AssertionThrown : std::runtime_error
{
    AssertionThrown(std::string expressionText, std::string messageText)
        : std::runtime_error("assertion: " + expressionText + " " + messageText),
          expression(std::move(expressionText)), message(std::move(messageText))
    {
    }
    std::string expression;
    std::string message;
};

struct FatalThrown : std::runtime_error
{
    explicit FatalThrown(const std::string& text) : std::runtime_error(text) {}
};

// While alive, assertions and FatalError throw instead of ending the program.
class ThrowingFailures
{
  public:
    ThrowingFailures()
        : m_pPreviousAssert(srAssertGetFunc()), m_pPreviousFatal(SetFatalErrorHandler(ThrowFatal))
    {
        srAssertSetFunc(ThrowAssert);
    }
    ~ThrowingFailures()
    {
        srAssertSetFunc(m_pPreviousAssert);
        SetFatalErrorHandler(m_pPreviousFatal);
    }
    ThrowingFailures(const ThrowingFailures&) = delete;
    ThrowingFailures& operator=(const ThrowingFailures&) = delete;

  private:
    static void ThrowAssert(const char* zExpression, const char*, int, const char* zMessage)
    {
        throw AssertionThrown(zExpression ? zExpression : "", zMessage ? zMessage : "");
    }
    [[noreturn]] static void ThrowFatal(const char* zText)
    {
        throw FatalThrown(zText ? zText : "");
    }

    srAssertFunc m_pPreviousAssert;
    FatalErrorHandler m_pPreviousFatal;
};

// A temp directory that is the game directory while alive.
class GameDirectory : public fixtures::TempDir
{
  public:
    GameDirectory() : m_previous(GetGameDirectory() ? GetGameDirectory() : "")
    {
        SetGameDirectory(Path().string().c_str());
    }
    ~GameDirectory() { SetGameDirectory(m_previous.empty() ? nullptr : m_previous.c_str()); }

  private:
    std::string m_previous;
};

// Services that record what was called and answer as a test sets them.
class RecordingServices : public GameServices
{
  public:
    RecordingServices() : m_pPrevious(SetGameServices(this)) {}
    ~RecordingServices() override { SetGameServices(m_pPrevious); }

    std::vector<std::string> calls;
    std::string stringDataOption; // "/STRINGDATA" when not empty
    bool fLoadOption = false;
    std::string quickSave; // the newest quick save, none when empty
    INT32 iQuickSaveLevel = 17;
    UINT64 ullMemory = 512ull * 1024 * 1024;
    RenderDeviceKind deviceKind = RenderDeviceKind::OpenGL;
    bool fMissileTable = true;
    bool fSpellTable = true;
    bool fHitSoundTable = true;
    bool fInterfacePalettes = true;
    bool fVerifyDataSubdirs = true;
    bool fPartyQuotePlaying = false;
    bool fMusicPlaylistClass = true;
    float flGamma = -1.0f;
    UINT32 uiAmbientVolume = 1000;
    UINT32 uiMusicVolume = 1000;
    KeyMap keyMap;

    bool Called(const std::string& name) const
    {
        for (const std::string& call : calls)
            if (call == name)
                return true;
        return false;
    }
    int CountOf(const std::string& name) const
    {
        int iCount = 0;
        for (const std::string& call : calls)
            iCount += call == name ? 1 : 0;
        return iCount;
    }

    bool CommandLineOption(const char* zOption, char* zValue, UINT32 uiCapacity) override
    {
        std::string option(zOption);
        if (option == "/STRINGDATA" && !stringDataOption.empty())
        {
            std::snprintf(zValue, uiCapacity, "%s", stringDataOption.c_str());
            return true;
        }
        if (option == "/LOAD" && fLoadOption)
        {
            zValue[0] = '\0';
            return true;
        }
        return false;
    }
    void ClearRunningFlag() override { calls.push_back("ClearRunningFlag"); }
    UINT64 TotalPhysicalMemory() override { return ullMemory; }
    bool InitializeLibraries() override { return Record("InitializeLibraries"); }
    bool AddPatchLibraries(const char* zDirectory) override
    {
        return Record(std::string("AddPatchLibraries:") + zDirectory);
    }
    void ShutdownLibraries() override { Record("ShutdownLibraries"); }
    void ClearFrameBuffer() override { Record("ClearFrameBuffer"); }
    void SetShadeTableFactor(float) override { Record("SetShadeTableFactor"); }
    INT32 LoadFont(const char* zPath) override
    {
        Record(std::string("LoadFont:") + zPath);
        return 100 + static_cast<INT32>(m_iFonts++);
    }
    void BuildFontShadePalettes(INT32 iSlot, INT32 iKind) override
    {
        Record("Shade:" + std::to_string(iSlot) + ":" + std::to_string(iKind));
    }
    bool CopyInterfacePalette(UINT32 uiPart, UINT16* pPalette) override
    {
        Record("Palette:" + std::to_string(uiPart));
        pPalette[0] = static_cast<UINT16>(uiPart);
        return fInterfacePalettes;
    }
    const void* GetFontPalette(INT32 iSlot) override
    {
        Record("GetFontPalette:" + std::to_string(iSlot));
        return nullptr;
    }
    void SetFontPalette(INT32 iSlot, const void*) override
    {
        Record("SetFontPalette:" + std::to_string(iSlot));
    }
    void SetDialogDefaults(INT32 iSlot, UINT32, UINT32, UINT32) override
    {
        Record("SetDialogDefaults:" + std::to_string(iSlot));
    }
    void InitializeButtons() override { Record("InitializeButtons"); }
    void RemoveAllButtons() override { Record("RemoveAllButtons"); }
    void InitRegionTables() override { Record("InitRegionTables"); }
    void FreeRegionTables() override { Record("FreeRegionTables"); }
    void SetRegionHelp(bool fOn, UINT32 uiDelay) override
    {
        Record("SetRegionHelp:" + std::to_string(fOn) + ":" + std::to_string(uiDelay));
    }
    void RestoreCursor() override { Record("RestoreCursor"); }
    void FlushOverlayNodeList() override { Record("FlushOverlayNodeList"); }
    void ServiceSounds() override { Record("ServiceSounds"); }
    void UpdateMusic() override { Record("UpdateMusic"); }
    bool IsPartyQuotePlaying() override { return fPartyQuotePlaying; }
    void EndPartyQuote() override { Record("EndPartyQuote"); }
    void StartAmbientSound() override { Record("StartAmbientSound"); }
    void SetAmbientSoundVolume(UINT32 uiVolume) override { uiAmbientVolume = uiVolume; }
    void SetMusicVolume(UINT32 uiVolume) override { uiMusicVolume = uiVolume; }
    bool RegisterMusicPlaylistClass() override
    {
        Record("RegisterMusicPlaylistClass");
        return fMusicPlaylistClass;
    }
    RenderDeviceKind DeviceKind() override { return deviceKind; }
    void SetGamma(float flValue) override { flGamma = flValue; }
    bool VerifyDataSubdirs() override
    {
        Record("VerifyDataSubdirs");
        return fVerifyDataSubdirs;
    }
    bool NewestQuickSave(char* zName, UINT32 uiCapacity) override
    {
        if (quickSave.empty())
            return false;
        std::snprintf(zName, uiCapacity, "%s", quickSave.c_str());
        return true;
    }
    INT32 GetSaveGameLevel(const char*) override { return iQuickSaveLevel; }
    void PCItemInit() override { Record("PCItemInit"); }
    void PCItemShutdown() override { Record("PCItemShutdown"); }
    void FreeNPCTable() override { Record("FreeNPCTable"); }
    bool LoadEncounterTables() override { return Record("LoadEncounterTables"); }
    void FreeEncounterTables() override { Record("FreeEncounterTables"); }
    bool LoadMissileTable() override { return Record("LoadMissileTable") && fMissileTable; }
    bool LoadSpellTable() override { return Record("LoadSpellTable") && fSpellTable; }
    bool LoadHitSoundTable() override { return Record("LoadHitSoundTable") && fHitSoundTable; }
    void FreeMissileAndSpellTables() override { Record("FreeMissileAndSpellTables"); }
    void FreeHitSoundTable() override { Record("FreeHitSoundTable"); }
    void ClearMessageBoxStore() override { Record("ClearMessageBoxStore"); }
    void ClearTriggerVariables() override { Record("ClearTriggerVariables"); }
    KeyMap* LoadKeyboardMap() override
    {
        Record("LoadKeyboardMap");
        keyMap.ClearKeyBindings();
        keyMap.LoadKeyboardIni("Data\\Strings\\MGSKeyboard.ini");
        return &keyMap;
    }
    KeyMap* CurrentKeyMap() override { return &keyMap; }

  private:
    bool Record(const std::string& name)
    {
        calls.push_back(name);
        return true;
    }

    GameServices* m_pPrevious;
    UINT32 m_iFonts = 0;
};

// The 16-bit little-endian bytes of a text file.
inline std::vector<UINT8> WideFileBytes(const std::u16string& text)
{
    std::vector<UINT8> bytes;
    for (char16_t unit : text)
    {
        bytes.push_back(static_cast<UINT8>(unit & 0xFF));
        bytes.push_back(static_cast<UINT8>(unit >> 8));
    }
    return bytes;
}
} // namespace gametest
