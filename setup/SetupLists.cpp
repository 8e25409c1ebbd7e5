/*
 * Turns what the device and provider sources report into the dialog's three lists and keeps one
 * selection in each. Fill loads devices, then the modes of the first device, then the sound
 * providers; SelectGraphics rebuilds the modes whenever another device is chosen. Choice joins the
 * three selections into the record that is written to the configuration file.
 */
#include "setup/SetupLists.h"

#include <algorithm>
#include <cctype>
#include <cstdio>

namespace
{
bool ListHasText(const std::vector<GraphicsEntry>& list, const std::string& text)
{
    return std::any_of(list.begin(), list.end(),
                       [&](const GraphicsEntry& entry) { return entry.zText == text; });
}

// Counts up from 2 until the text is free. With "Card" and "Card(2)" already listed, another
// "Card" becomes "Card(3)".
std::string UniqueDeviceText(const std::vector<GraphicsEntry>& list, const std::string& name)
{
    if (!ListHasText(list, name))
        return name;
    for (int n = 2;; ++n)
    {
        std::string text = name + "(" + std::to_string(n) + ")";
        if (!ListHasText(list, text))
            return text;
    }
}

bool Contains(const std::string& text, const char* word)
{
    return text.find(word) != std::string::npos;
}

// Preference while the providers are listed: an EAX provider always takes
// the selection (so the last one wins), A3D only over Miles Fast or nothing,
// Miles Fast only over nothing.
enum ProviderPreference
{
    // The values must rise with preference, since FillSoundList compares them with <.
    PREFER_NOTHING = 0,
    PREFER_MILES_FAST = 1,
    PREFER_A3D = 2,
    PREFER_EAX = 3,
};
} // namespace

std::string DisplayModeText(const DisplayMode& mode)
{
    // Three 32-bit numbers take at most 11 characters each and the separators 6, so 40 bytes with
    // the terminator fit.
    char text[48];
    std::snprintf(text, sizeof(text), "%d x %d x %d", static_cast<int>(mode.iWidth),
                  static_cast<int>(mode.iHeight), static_cast<int>(mode.iDepth));
    return text;
}

bool IsAcceptedDisplayMode(const DisplayMode& mode)
{
    // 640 x 480 x 16 passes; 800 x 600 x 8 fails on depth alone.
    return mode.iDepth > 14 && mode.iWidth > 639 && mode.iHeight > 479;
}

std::vector<GraphicsEntry> FillGraphicsList(IDeviceSource& devices)
{
    std::vector<GraphicsEntry> list;
    int iCount = devices.GetDeviceCount();
    for (int i = 0; i < iCount; ++i)
        list.push_back({UniqueDeviceText(list, devices.GetDeviceName(i)), i});
    return list;
}

std::vector<ModeEntry> FillModeList(IDeviceSource& devices, int iDevice)
{
    std::vector<ModeEntry> list;
    if (iDevice < 0 || iDevice >= devices.GetDeviceCount())
        return list;
    for (const DisplayMode& mode : devices.GetDisplayModes(iDevice))
    {
        if (IsAcceptedDisplayMode(mode))
            list.push_back({DisplayModeText(mode), mode});
    }
    return list;
}

SoundList FillSoundList(IProviderSource& providers)
{
    SoundList list;
    // Entry 0 is always present, so the list is usable, with "None" selected, even when the sound
    // library does not start.
    list.entries.push_back({NO_3D_SOUND, -1});
    if (!providers.Startup())
        return list;

    std::vector<std::string> names = providers.EnumerateProviders();
    int preference = PREFER_NOTHING;
    for (int i = 0; i < static_cast<int>(names.size()); ++i)
    {
        if (!providers.TryOpenProvider(i))
            continue;
        const std::string& name = names[static_cast<size_t>(i)];
        // Counts listed entries, not providers: if provider 0 fails to open, provider 1 becomes
        // entry 1.
        int iEntry = static_cast<int>(list.entries.size());
        list.entries.push_back({name, iEntry});
        // Tested first, so a name holding both "EAX" and "A3D" counts as EAX.
        if (Contains(name, "EAX"))
        {
            list.iSelected = iEntry;
            preference = PREFER_EAX;
        }
        else if (Contains(name, "A3D"))
        {
            // The strict comparison keeps the first A3D provider when several open.
            if (preference < PREFER_A3D)
            {
                list.iSelected = iEntry;
                preference = PREFER_A3D;
            }
        }
        else if (Contains(name, "Miles Fast"))
        {
            if (preference < PREFER_MILES_FAST)
            {
                list.iSelected = iEntry;
                preference = PREFER_MILES_FAST;
            }
        }
    }
    // No name matched: the last entry is taken, which is "None" when no provider opened.
    if (preference == PREFER_NOTHING)
        list.iSelected = static_cast<int>(list.entries.size()) - 1;
    return list;
}

SetupLists::SetupLists(IDeviceSource& devices, IProviderSource& providers)
    : m_devices(devices), m_providers(providers)
{
}

bool SetupLists::Fill()
{
    m_graphics = FillGraphicsList(m_devices);
    // Returns before the sound library is started.
    if (m_graphics.empty())
        return false;
    SelectGraphics(0);
    m_sound = FillSoundList(m_providers);
    return true;
}

void SetupLists::SelectGraphics(int iEntry)
{
    if (iEntry < 0 || iEntry >= static_cast<int>(m_graphics.size()))
        return;
    m_iGraphics = iEntry;
    m_modes = FillModeList(m_devices, m_graphics[static_cast<size_t>(iEntry)].iDevice);
    // Without an accepted mode nothing is selected, and Choice gives nullopt.
    m_iMode = m_modes.empty() ? -1 : 0;
}

void SetupLists::SelectMode(int iEntry)
{
    // An index out of range clears the mode selection, whereas SelectGraphics and SelectSound
    // ignore one.
    m_iMode = iEntry >= 0 && iEntry < static_cast<int>(m_modes.size()) ? iEntry : -1;
}

void SetupLists::SelectSound(int iEntry)
{
    if (iEntry >= 0 && iEntry < static_cast<int>(m_sound.entries.size()))
        m_sound.iSelected = iEntry;
}

std::optional<VideoConfigFile> SetupLists::Choice() const
{
    if (m_iGraphics < 0 || m_iMode < 0 || m_sound.entries.empty())
        return std::nullopt;
    VideoConfigFile config;
    config.zDevice = m_graphics[static_cast<size_t>(m_iGraphics)].zText;
    config.mode = m_modes[static_cast<size_t>(m_iMode)].mode;
    config.zSound = m_sound.entries[static_cast<size_t>(m_sound.iSelected)].zText;
    return config;
}
