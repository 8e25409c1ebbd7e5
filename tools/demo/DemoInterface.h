#pragma once
// The interface's own files of the demo data set: the mouse cursor sheet,
// drawn in code, and the click and hover sounds of the buttons, synthesized.

#include <string>
#include <vector>

#include "demo/DemoData.h"

inline constexpr const char* DEMO_CURSOR_SHEET = "Data\\Cursors\\2D-Cursors.dvg";
// The sheet's frames: the normal pointer first, then the cursors' pictures
// and animation frames.
inline constexpr UINT16 DEMO_CURSOR_FRAMES = 38;

std::vector<DemoFile> BuildDemoInterfaceFiles();

// The demo level's sounds: its playlist and two synthesized tracks, its
// sound list with a looping hum and a chirp at random times (the list's
// file names hold no blanks).
inline constexpr const char* DEMO_PLAYLIST = "Data\\Music\\Spare14.MPL";
inline constexpr const char* DEMO_MUSIC_TRACKS[] = {"Demo Theme 1.wav", "Demo Theme 2.wav"};
inline constexpr const char* DEMO_SOUND_LIST = "Levels\\Spare14\\Spare14.SCF";
inline constexpr const char* DEMO_AMBIENT_DIRECTORY = "Data\\Sound\\Ambient";
inline constexpr const char* DEMO_AMBIENT_SOUNDS[] = {"DemoHum.wav", "DemoChirp.wav"};
std::vector<DemoFile> BuildDemoLevelSoundFiles();
