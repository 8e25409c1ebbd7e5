#pragma once
// The front end of the demo: the intro movie (drawn in code, with a sound
// track synthesized in code, and encoded by FFmpeg's own encoders, since no
// encoder of the original movie format exists), the main menu's background and entry sheets, the
// credits' background and the credits file.

#include <string>
#include <vector>

#include "demo/DemoData.h"

inline constexpr const char* DEMO_INTRO_MOVIE_PATH = "Data\\Flics\\Intro\\Karrowen8.bik";
inline constexpr const char* DEMO_CREDITS_PATH = "Data\\Options\\Credits.txt";
inline constexpr UINT32 DEMO_MOVIE_WIDTH = 640;
inline constexpr UINT32 DEMO_MOVIE_HEIGHT = 480;
inline constexpr int DEMO_MOVIE_FPS = 15;
inline constexpr int DEMO_MOVIE_FRAMES = 30;
inline constexpr int DEMO_MOVIE_SOUND_RATE = 22050;

// The intro's frame f: 0xRRGGBB a pixel.
std::vector<uint32_t> DemoMovieFrame(int iFrame);
// The intro's sound track, 16-bit stereo interleaved, as long as its
// pictures: a tone that rises an octave and follows the square from the
// left to the right.
std::vector<int16_t> DemoMovieSound();
// The credits file as the game reads it: UTF-16LE with its byte-order sign.
std::vector<UINT8> DemoCreditsBytes();
bool BuildDemoFrontEndFiles(std::vector<DemoFile>* pFiles, std::string* pError);
