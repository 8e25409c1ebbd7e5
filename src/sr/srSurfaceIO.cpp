/*
 * Maps file extensions to registered importers and exporters and runs the matching one over a
 * stream. Both tables are function-local statics, so all srSurfaceIOManager objects share the same
 * registrations. Keys are lowercased when stored and when looked up; a path is first reduced to
 * its extension, then a stream is opened and handed to the converter found. A converter must
 * therefore be registered before a file of its type is requested.
 */
#include "sr/srSurfaceIO.h"

#include "sr/srStream.h"

#include <cstring>
#include <map>
#include <memory>
#include <string>

namespace
{
// A dot counts only after the last slash or backslash: "Tex/Wall.TGA" gives "tga", while
// "maps.v2/wall" gives an empty string.
std::string LowerExtension(const char* name)
{
    if (!name)
        return "";
    const char* dot = std::strrchr(name, '.');
    const char* slash = std::strrchr(name, '/');
    const char* backslash = std::strrchr(name, '\\');
    if (!dot || (slash && slash > dot) || (backslash && backslash > dot))
        return "";
    std::string ext = dot + 1;
    for (char& c : ext)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return ext;
}

std::string LowerText(const char* text)
{
    std::string s = text ? text : "";
    for (char& c : s)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return s;
}

std::map<std::string, srSurfaceImporter*>& Importers()
{
    static std::map<std::string, srSurfaceImporter*> importers;
    return importers;
}

std::map<std::string, srSurfaceExporter*>& Exporters()
{
    static std::map<std::string, srSurfaceExporter*> exporters;
    return exporters;
}
} // namespace

// The extension comes without its dot, to match what LowerExtension produces. Registering one
// twice replaces the earlier importer; a null argument is ignored.
void srSurfaceIOManager::addImporter(const char* extension, srSurfaceImporter* importer)
{
    if (extension && importer)
        Importers()[LowerText(extension)] = importer;
}

void srSurfaceIOManager::addExporter(const char* extension, srSurfaceExporter* exporter)
{
    if (extension && exporter)
        Exporters()[LowerText(extension)] = exporter;
}

void srSurfaceIOManager::removeAll()
{
    Importers().clear();
    Exporters().clear();
}

bool srSurfaceIOManager::hasImporter(const char* extension) const
{
    return Importers().count(LowerText(extension)) != 0;
}

bool srSurfaceIOManager::hasExporter(const char* extension) const
{
    return Exporters().count(LowerText(extension)) != 0;
}

srColorSurface* srSurfaceIOManager::importSurface(const char* fileName, UINT32 options)
{
    auto it = Importers().find(LowerExtension(fileName));
    if (it == Importers().end())
        return nullptr;
    // The unique_ptr deletes the stream on each way out, so an importer must not keep a reference
    // to it.
    std::unique_ptr<srBinIStream> stream(srIStreamOpener::open(fileName));
    if (!stream || !stream->isGood())
        return nullptr;
    return it->second->importSurface(*stream, options);
}

bool srSurfaceIOManager::exportSurface(const char* fileName, const srColorSurface& surface,
                                       const char* options)
{
    // Tested before the stream is constructed, so an unknown extension or an invalid surface
    // touches nothing on disk.
    auto it = Exporters().find(LowerExtension(fileName));
    if (it == Exporters().end() || !surface.isValid())
        return false;
    srBinOFStream stream(fileName);
    if (!stream.isGood())
        return false;
    if (!it->second->exportSurface(stream, surface, options ? options : getDefaultExportOptions()))
        return false;
    return stream.commit();
}
