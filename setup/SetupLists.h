// The three lists of the setup dialog, their defaults and the choice they
// make, apart from any window system.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "setup/SetupSources.h"
#include "setup/VideoConfig.h"

struct GraphicsEntry
{
    std::string zText;
    int iDevice = 0;
};

struct ModeEntry
{
    std::string zText;
    DisplayMode mode;
};

struct SoundEntry
{
    std::string zText;
    int iData = -1; // -1 for "None", else the entry's index
};

struct SoundList
{
    std::vector<SoundEntry> entries;
    int iSelected = 0;
};

inline constexpr const char* NO_3D_SOUND = "None";

// "%d x %d x %d": width, height, depth.
std::string DisplayModeText(const DisplayMode& mode);

// Only modes of at least 640 by 480 with more than 14 bits are offered.
bool IsAcceptedDisplayMode(const DisplayMode& mode);

// One entry per device, names made unique with "(2)", "(3)" ...
std::vector<GraphicsEntry> FillGraphicsList(IDeviceSource& devices);
std::vector<ModeEntry> FillModeList(IDeviceSource& devices, int iDevice);
// "None" first, then every provider that opens, with the preselection.
SoundList FillSoundList(IProviderSource& providers);

// The lists with their selections. -1 means no selection.
class SetupLists
{
  public:
    SetupLists(IDeviceSource& devices, IProviderSource& providers);

    // Fills the lists and selects the defaults: the first device, its first
    // mode and the sound provider the naming rule prefers. An existing file
    // does not change them. False without any device.
    bool Fill();

    const std::vector<GraphicsEntry>& Graphics() const { return m_graphics; }
    const std::vector<ModeEntry>& Modes() const { return m_modes; }
    const std::vector<SoundEntry>& Sounds() const { return m_sound.entries; }

    int SelectedGraphics() const { return m_iGraphics; }
    int SelectedMode() const { return m_iMode; }
    int SelectedSound() const { return m_sound.iSelected; }

    // Selecting another device refills the mode list and selects its first
    // mode.
    void SelectGraphics(int iEntry);
    void SelectMode(int iEntry);
    void SelectSound(int iEntry);

    // What OK writes; nullopt while a list has no selection.
    std::optional<VideoConfigFile> Choice() const;

  private:
    IDeviceSource& m_devices;
    IProviderSource& m_providers;
    std::vector<GraphicsEntry> m_graphics;
    std::vector<ModeEntry> m_modes;
    SoundList m_sound;
    int m_iGraphics = -1;
    int m_iMode = -1;
};
