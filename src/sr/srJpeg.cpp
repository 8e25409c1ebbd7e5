// The JPEG importer and exporter, over libjpeg.
//
// libjpeg reports fatal errors through a routine that must not return; it
// jumps back to the setjmp of the call that failed. The functions that hold
// a setjmp keep no objects with destructors alive across it.

#include "sr/srStream.h"
#include "sr/srSurfaceIO.h"

#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

// libjpeg's own header typedefs INT32 as long unless told that one exists.
#define XMD_H
#include <jpeglib.h>
#undef XMD_H

namespace
{
// Limits that keep a damaged or hostile header from asking for gigabytes.
constexpr JDIMENSION JPEG_MAX_SIDE = 16384;
constexpr UINT64 JPEG_MAX_PIXELS = 16u * 1024 * 1024;
// A progressive file names its scans itself; a normal one has about ten.
// Each scan passes over the whole picture, so a file of thousands of tiny
// scans would take minutes.
constexpr int JPEG_MAX_SCANS = 256;
// What libjpeg may take for its own buffers (the whole-picture coefficients
// of a progressive file); more makes the decode fail, not the program.
constexpr long JPEG_MAX_MEMORY = 256L * 1024 * 1024;

struct JpegError
{
    jpeg_error_mgr manager;
    std::jmp_buf jump;
};

void OnJpegError(j_common_ptr info)
{
    auto* error = reinterpret_cast<JpegError*>(info->err);
    std::longjmp(error->jump, 1);
}

void OnJpegMessage(j_common_ptr) {} // warnings about damaged data are not printed

void OnJpegProgress(j_common_ptr info)
{
    auto* decompress = reinterpret_cast<j_decompress_ptr>(info);
    if (decompress->input_scan_number > JPEG_MAX_SCANS)
        OnJpegError(info);
}

// The size the header gives, checked before decompression starts: starting
// a progressive file allocates (and zeroes) its whole picture's coefficients,
// so a damaged size of a few bytes would ask for gigabytes.
bool HeaderSizeAcceptable(const jpeg_decompress_struct& info)
{
    return info.image_width > 0 && info.image_height > 0 && info.image_width <= JPEG_MAX_SIDE &&
           info.image_height <= JPEG_MAX_SIDE &&
           UINT64(info.image_width) * info.image_height <= JPEG_MAX_PIXELS;
}

// Decodes into rows of RGB bytes; false for data libjpeg refuses.
bool DecodeJpeg(const UINT8* data, size_t size, std::vector<UINT8>& rgb, INT32& width,
                INT32& height)
{
    jpeg_decompress_struct info;
    JpegError error;
    info.err = jpeg_std_error(&error.manager);
    error.manager.error_exit = OnJpegError;
    error.manager.output_message = OnJpegMessage;
    if (setjmp(error.jump))
    {
        jpeg_destroy_decompress(&info);
        return false;
    }
    jpeg_create_decompress(&info);
    info.mem->max_memory_to_use = JPEG_MAX_MEMORY;
    jpeg_progress_mgr progress{};
    progress.progress_monitor = OnJpegProgress;
    info.progress = &progress;
    jpeg_mem_src(&info, data, static_cast<unsigned long>(size));
    if (jpeg_read_header(&info, TRUE) != JPEG_HEADER_OK || !HeaderSizeAcceptable(info))
    {
        jpeg_destroy_decompress(&info);
        return false;
    }
    info.out_color_space = JCS_RGB;
    jpeg_start_decompress(&info);
    if (info.output_width == 0 || info.output_height == 0 || info.output_width > JPEG_MAX_SIDE ||
        info.output_height > JPEG_MAX_SIDE ||
        UINT64(info.output_width) * info.output_height > JPEG_MAX_PIXELS ||
        info.output_components != 3)
    {
        jpeg_destroy_decompress(&info);
        return false;
    }
    width = static_cast<INT32>(info.output_width);
    height = static_cast<INT32>(info.output_height);
    rgb.resize(static_cast<size_t>(width) * height * 3);
    while (info.output_scanline < info.output_height)
    {
        JSAMPROW row = &rgb[static_cast<size_t>(info.output_scanline) * width * 3];
        jpeg_read_scanlines(&info, &row, 1);
    }
    jpeg_finish_decompress(&info);
    jpeg_destroy_decompress(&info);
    return true;
}

// Encodes rows of RGB bytes; the result is a malloc'ed block that the caller frees.
bool EncodeJpeg(const UINT8* rgb, INT32 width, INT32 height, INT32 quality, unsigned char** output,
                unsigned long* outputSize)
{
    jpeg_compress_struct info;
    JpegError error;
    info.err = jpeg_std_error(&error.manager);
    error.manager.error_exit = OnJpegError;
    error.manager.output_message = OnJpegMessage;
    *output = nullptr;
    *outputSize = 0;
    if (setjmp(error.jump))
    {
        jpeg_destroy_compress(&info);
        return false;
    }
    jpeg_create_compress(&info);
    jpeg_mem_dest(&info, output, outputSize);
    info.image_width = static_cast<JDIMENSION>(width);
    info.image_height = static_cast<JDIMENSION>(height);
    info.input_components = 3;
    info.in_color_space = JCS_RGB;
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, quality, TRUE);
    jpeg_start_compress(&info, TRUE);
    while (info.next_scanline < info.image_height)
    {
        JSAMPROW row =
            const_cast<JSAMPROW>(&rgb[static_cast<size_t>(info.next_scanline) * width * 3]);
        jpeg_write_scanlines(&info, &row, 1);
    }
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    return true;
}

INT32 QualityFrom(const char* options)
{
    INT32 quality = 90;
    if (options)
        if (const char* found = std::strstr(options, "quality="))
        {
            long value = std::strtol(found + 8, nullptr, 10);
            if (value >= 1 && value <= 100)
                quality = static_cast<INT32>(value);
        }
    return quality;
}

class JpegImporter : public srSurfaceImporter
{
  public:
    srColorSurface* importSurface(srBinIStream& stream, UINT32) override
    {
        std::vector<UINT8> data;
        if (!stream.readAll(data) || data.empty())
            return nullptr;
        std::vector<UINT8> rgb;
        INT32 width = 0, height = 0;
        if (!DecodeJpeg(data.data(), data.size(), rgb, width, height))
            return nullptr;
        auto* surface = new (std::nothrow) srColorSurface(width, height, SR_PIXEL_RGB888);
        if (!surface || !surface->isValid())
        {
            delete surface;
            return nullptr;
        }
        for (INT32 y = 0; y < height; ++y)
            std::memcpy(surface->getRow(y), &rgb[static_cast<size_t>(y) * width * 3],
                        static_cast<size_t>(width) * 3);
        surface->touch();
        return surface;
    }
};

class JpegExporter : public srSurfaceExporter
{
  public:
    bool exportSurface(srBinOStream& stream, const srColorSurface& surface,
                       const char* options) override
    {
        INT32 width = surface.getWidth(), height = surface.getHeight();
        std::vector<UINT8> rgb(static_cast<size_t>(width) * height * 3);
        for (INT32 y = 0; y < height; ++y)
            for (INT32 x = 0; x < width; ++x)
            {
                UINT32 argb = surface.getPixel(x, y);
                UINT8* p = &rgb[(static_cast<size_t>(y) * width + x) * 3];
                p[0] = static_cast<UINT8>(argb >> 16);
                p[1] = static_cast<UINT8>(argb >> 8);
                p[2] = static_cast<UINT8>(argb);
            }
        unsigned char* encoded = nullptr;
        unsigned long size = 0;
        bool ok = EncodeJpeg(rgb.data(), width, height, QualityFrom(options), &encoded, &size);
        ok = ok && stream.write(encoded, size);
        std::free(encoded);
        return ok;
    }
};
} // namespace

srSurfaceImporter* srGetJpegImporter()
{
    static JpegImporter importer;
    return &importer;
}

srSurfaceExporter* srGetJpegExporter()
{
    static JpegExporter exporter;
    return &exporter;
}
