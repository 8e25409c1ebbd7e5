#pragma once
// The surface I/O manager: image importers and exporters by file extension.
// The built-in ones join it when their extension is loaded (srExtension::load):
// "TargaImporter" (tga), "JPEGImporter" (jpg and jpeg, import and export),
// "JPEGExporter" (export only).
//
// Targa import reads image types 1 and 9 (colour-mapped, 8-bit indexes into a
// 15-, 16-, 24- or 32-bit map), 2 and 10 (true colour, 15, 16, 24 or 32 bits)
// and 3 and 11 (grey, 8 bits), uncompressed or run-length coded, rows from
// the bottom up or, with descriptor bit 5, from the top down. 32-bit and 16-bit
// images with alpha bits give surfaces with alpha (ARGB8888, ARGB1555); the
// others RGB888 or XRGB1555.
// JPEG import gives RGB888 surfaces. Export options: "quality=N" (1 to 100,
// default 90).

#include "sr/srColorSurface.h"

class srBinIStream;
class srBinOStream;

class srSurfaceImporter
{
  public:
    virtual ~srSurfaceImporter() = default;
    // A new surface (reference count 0), or null when the data cannot be read.
    virtual srColorSurface* importSurface(srBinIStream& stream, UINT32 options) = 0;
};

class srSurfaceExporter
{
  public:
    virtual ~srSurfaceExporter() = default;
    virtual bool exportSurface(srBinOStream& stream, const srColorSurface& surface,
                               const char* options) = 0;
};

class srSurfaceIOManager
{
  public:
    // Importers and exporters are not owned; they stay alive while registered.
    void addImporter(const char* extension, srSurfaceImporter* importer);
    void addExporter(const char* extension, srSurfaceExporter* exporter);
    void removeAll();
    bool hasImporter(const char* extension) const;
    bool hasExporter(const char* extension) const;

    // Opens the file through the stream opener table and imports it by its
    // extension; null when there is no importer, no file or no valid image.
    srColorSurface* importSurface(const char* fileName, UINT32 options);
    // Writes the surface to a file by its extension; false on any failure (an
    // existing file of that name is then left as it was).
    bool exportSurface(const char* fileName, const srColorSurface& surface, const char* options);

    static const char* getDefaultExportOptions() { return "quality=90"; }
};

// The importers and exporters behind the built-in extensions.
srSurfaceImporter* srGetTargaImporter();
srSurfaceImporter* srGetJpegImporter();
srSurfaceExporter* srGetJpegExporter();
