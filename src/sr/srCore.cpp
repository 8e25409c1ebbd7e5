/*
 * Keeps the library's global state: the started flag, the clock source, the option and extension
 * tables and the default material. Tables and material sit in function-local statics made at first
 * use, so these calls also work before srInit, which just sets the flag. Names pass through Lower
 * before a lookup. srExtension::load registers codecs with the one srSurfaceIOManager; srExit
 * clears the tables, the material and the flag, but a time source that was set stays.
 */
#include "sr/srCore.h"

#include "sr/srClass.h"
#include "sr/srMaterial.h"
#include "sr/srStream.h"
#include "sr/srSurfaceIO.h"

#include <chrono>
#include <map>
#include <string>

namespace
{
bool s_fInitialized = false;
UINT32 (*s_pfnTimeSource)() = nullptr;

// A null text becomes the empty string; only A to Z change, whatever the locale.
std::string Lower(const char* text)
{
    std::string s = text ? text : "";
    for (char& c : s)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return s;
}

std::map<std::string, std::string>& Options()
{
    static std::map<std::string, std::string> options;
    return options;
}

std::map<std::string, std::string>& LoadedExtensions()
{
    static std::map<std::string, std::string> loaded;
    return loaded;
}

// The first call starts the clock and so returns about 0. The cast keeps the low 32 bits, so the
// count wraps after 2^32 ms, about 49.7 days.
UINT32 SteadyMilliseconds()
{
    static const auto start = std::chrono::steady_clock::now();
    auto elapsed = std::chrono::steady_clock::now() - start;
    return static_cast<UINT32>(
        std::chrono::duration_cast<std::chrono::milliseconds>(elapsed).count());
}

srMaterial*& DefaultMaterialSlot()
{
    static srMaterial* material = nullptr;
    return material;
}
} // namespace

bool srInit()
{
    s_fInitialized = true;
    return true;
}

void srExit()
{
    srClass::drainAutoReleasePool();
    srReleaseRef(DefaultMaterialSlot());
    // Drained again for anything that releasing the default material put into the pool.
    srClass::drainAutoReleasePool();
    srConfig::removeAll();
    srExtension::unloadAll();
    srIStreamOpener::removeAll();
    s_fInitialized = false;
}

bool srIsInitialized()
{
    return s_fInitialized;
}

void srSetTimeSource(UINT32 (*source)())
{
    s_pfnTimeSource = source;
}

UINT32 srGetTickCount()
{
    return s_pfnTimeSource ? s_pfnTimeSource() : SteadyMilliseconds();
}

void srConfig::set(const char* name, const char* options)
{
    if (name)
        Options()[Lower(name)] = options ? options : "";
}

// The pointer looks into the stored string, so it holds only until the option is set again or
// removed.
const char* srConfig::get(const char* name)
{
    auto it = Options().find(Lower(name));
    return it == Options().end() ? nullptr : it->second.c_str();
}

void srConfig::remove(const char* name)
{
    Options().erase(Lower(name));
}

void srConfig::removeAll()
{
    Options().clear();
}

// "JPEGImporter" registers the exporter too but records only its own name, so it does not make
// isLoaded("JPEGExporter") true.
bool srExtension::load(const char* name, const char* options)
{
    std::string key = Lower(name);
    srSurfaceIOManager* io = srCore::getSurfaceIOManager();
    if (key == "targaimporter")
        io->addImporter("tga", srGetTargaImporter());
    else if (key == "jpegimporter")
    {
        io->addImporter("jpg", srGetJpegImporter());
        io->addImporter("jpeg", srGetJpegImporter());
        io->addExporter("jpg", srGetJpegExporter());
        io->addExporter("jpeg", srGetJpegExporter());
    }
    else if (key == "jpegexporter")
    {
        io->addExporter("jpg", srGetJpegExporter());
        io->addExporter("jpeg", srGetJpegExporter());
    }
    else if (key != "inspector")
        return false;
    LoadedExtensions()[key] = options ? options : "";
    return true;
}

bool srExtension::isLoaded(const char* name)
{
    return LoadedExtensions().count(Lower(name)) != 0;
}

const char* srExtension::getOptions(const char* name)
{
    auto it = LoadedExtensions().find(Lower(name));
    return it == LoadedExtensions().end() ? nullptr : it->second.c_str();
}

void srExtension::unloadAll()
{
    LoadedExtensions().clear();
    srCore::getSurfaceIOManager()->removeAll();
}

srSurfaceIOManager* srCore::getSurfaceIOManager()
{
    static srSurfaceIOManager manager;
    return &manager;
}

// Made at the first call with a reference that srExit gives back. After a failed allocation the
// slot stays null and the next call tries again.
srMaterial* srCore::getDefaultMaterial()
{
    srMaterial*& material = DefaultMaterialSlot();
    if (!material)
    {
        material = new (std::nothrow) srMaterial();
        if (material)
        {
            material->setName("Default Material");
            material->addReference();
        }
    }
    return material;
}
