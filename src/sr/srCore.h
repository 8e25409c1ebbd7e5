#pragma once
// Start and stop of the library, its options, its extensions and its clock.
//
// Built-in extensions (srExtension::load, names compared without regard to case):
//   "TargaImporter"  the Targa importer (tga)
//   "JPEGImporter"   the JPEG importer and exporter (jpg, jpeg)
//   "JPEGExporter"   the JPEG exporter alone
//   "INSPECTOR"      the scene inspector; it keeps its option string and has no
//                    window of its own here
// srExit unregisters them again.

#include "sr/srTypes.h"

class srMaterial;
class srSurfaceIOManager;

// Starts the library; true (also when it already runs).
bool srInit();
// Drains the automatic release pool, removes the options, the extensions and
// the registered stream types.
void srExit();
bool srIsInitialized();

// The library's milliseconds. The default source is a steady clock counted
// from the first call; srSetTimeSource(null) goes back to it.
void srSetTimeSource(UINT32 (*source)());
UINT32 srGetTickCount();

class srConfig
{
  public:
    // Stores an option string under a name (case-insensitive); replaces an older one.
    static void set(const char* name, const char* options);
    // The option string, or null.
    static const char* get(const char* name);
    static void remove(const char* name);
    static void removeAll();
};

class srExtension
{
  public:
    // Loads a built-in extension; false for a name that is not one.
    static bool load(const char* name, const char* options = nullptr);
    static bool isLoaded(const char* name);
    // The option string the extension was loaded with, or null.
    static const char* getOptions(const char* name);
    static void unloadAll();
};

class srCore
{
  public:
    static srSurfaceIOManager* getSurfaceIOManager();
    // The material meshes without one of their own are drawn with.
    static srMaterial* getDefaultMaterial();
};
