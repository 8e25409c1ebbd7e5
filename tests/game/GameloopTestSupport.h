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
#include "fixtures/ServiceFakes.h"
#include "game/Chunk.h"
#include "game/Configuration.h"
#include "game/InputMapper.h"
#include "platform/Fatal.h"
#include "platform/FileManager.h"
#include "platform/Shell.h"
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

// The neighbouring subsystems as recording fakes that answer the way a
// working game would (palettes, tables and the key map load), with switches
// for the failures; the platform's memory size is set by the test.
class RecordingServices
{
  public:
    RecordingServices()
    {
        PlatformServices platform = DefaultPlatformServices();
        platform.TotalPhysicalMemory = [this] { return ullMemory; };
        SetPlatformServices(&platform);
        fakes.interface.onGetVideoObjectPalette = [this](UINT32, UINT32 uiPart) -> UINT16*
        {
            if (!fInterfacePalettes)
                return nullptr;
            UINT16* pPalette = new UINT16[256]();
            pPalette[0] = static_cast<UINT16>(uiPart);
            return pPalette;
        };
        fakes.objects.onLoadMissileTables = [this] { return fMissileTable; };
        fakes.objects.onLoadSpellTables = [this] { return fSpellTable; };
        fakes.combat.onLoadHitSounds = [this] { return fHitSoundTable; };
        fakes.level.onLoadEncounterTables = [] { return true; };
        fakes.level.onRegisterMusicPlaylistClass = [this] { return fMusicPlaylistClass; };
        fakes.level.onSetAmbientSoundVolume = [this](UINT32 uiVolume)
        { uiAmbientVolume = uiVolume; };
        fakes.level.onSetMusicVolume = [this](UINT32 uiVolume) { uiMusicVolume = uiVolume; };
        fakes.conversation.onIsQuotePlaying = [this] { return fPartyQuotePlaying; };
        fakes.render.onDeviceKind = [this] { return deviceKind; };
        fakes.render.onSetGamma = [this](float flValue) { flGamma = flValue; };
        fakes.render.onSetQualitySwitch = [this](UINT32 uiSwitch, bool fOn)
        {
            if (uiSwitch < QUALITY_SWITCH_COUNT)
                m_ubQualitySwitches[uiSwitch] = fOn ? 1 : 0;
        };
        fakes.render.onQualitySwitch = [this](UINT32 uiSwitch) { return QualitySwitch(uiSwitch); };
        fakes.render.onWriteQualitySwitches = [this](CChunkFile& file)
        {
            UINT8 image[4 + QUALITY_SWITCH_COUNT] = {1, 0, 0, 0};
            std::memcpy(image + 4, m_ubQualitySwitches, QUALITY_SWITCH_COUNT);
            return file.Write(image, sizeof(image));
        };
        fakes.render.onReadQualitySwitches = [this](CChunkFile& file)
        {
            UINT8 image[4 + QUALITY_SWITCH_COUNT];
            if (!file.Read(image, sizeof(image)))
                return false;
            std::memcpy(m_ubQualitySwitches, image + 4, QUALITY_SWITCH_COUNT);
            return true;
        };
        fakes.mainScreen.onMGSLoadKeyboardMap = [this]
        {
            keyMap.ClearKeyBindings();
            return keyMap.LoadKeyboardIni("Data\\Strings\\MGSKeyboard.ini");
        };
        fakes.mainScreen.onMGSGetKeyMap = [this] { return &keyMap; };
    }
    ~RecordingServices()
    {
        SetPlatformServices(nullptr);
        ResetShellState();
    }
    RecordingServices(const RecordingServices&) = delete;
    RecordingServices& operator=(const RecordingServices&) = delete;

    fixtures::ServiceFakes fakes;
    UINT64 ullMemory = 512ull * 1024 * 1024;
    RenderDeviceKind deviceKind = RenderDeviceKind::OpenGL;
    bool fMissileTable = true;
    bool fSpellTable = true;
    bool fHitSoundTable = true;
    bool fInterfacePalettes = true;
    bool fPartyQuotePlaying = false;
    bool fMusicPlaylistClass = true;
    float flGamma = -1.0f;
    UINT32 uiAmbientVolume = 1000;
    UINT32 uiMusicVolume = 1000;
    KeyMap keyMap;

    // The routines called so far ("Level.UpdateMusic"), in order.
    std::vector<std::string> Calls() const { return fakes.log.Routines(); }
    void ClearCalls() { fakes.log.Clear(); }
    bool Called(const std::string& name) const { return fakes.log.Count(name) > 0; }
    int CountOf(const std::string& name) const { return int(fakes.log.Count(name)); }
    bool QualitySwitch(UINT32 uiSwitch) const
    {
        return uiSwitch < QUALITY_SWITCH_COUNT && m_ubQualitySwitches[uiSwitch] != 0;
    }

  private:
    UINT8 m_ubQualitySwitches[QUALITY_SWITCH_COUNT] = {};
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
