#include "engine/graphics/image.h"

#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <jpeglib.h>
#include <jerror.h>
#include <png.h>

#include "engine/files/file.h"
#include "engine/system/log.h"

uint32_t NextPowerOfTwo(uint32_t n)
{
    uint32_t side = 1;
    while (side < n)
        side <<= 1;
    return side;
}

namespace {

// A zeroed square block for an image, or null when the image is too large or memory runs out.
uint8_t* AllocateBlock(uint32_t width, uint32_t height, uint32_t& side)
{
    if (width == 0 || height == 0 || width > kMaxImageSide || height > kMaxImageSide)
        return nullptr;
    side = NextPowerOfTwo(width > height ? width : height);
    return static_cast<uint8_t*>(std::calloc(static_cast<size_t>(side) * side, 4));
}

// ---- PNG --------------------------------------------------------------------------------------

// Everything a PNG load owns, kept outside the function that calls setjmp so that a jump back
// finds the allocations as they were made.
struct PngLoad
{
    const char* fileName = nullptr;
    TFile* file = nullptr;
    png_structp png = nullptr;
    png_infop info = nullptr;
    png_bytep* rows = nullptr;
    uint8_t* block = nullptr;
    uint32_t width = 0, height = 0, side = 0;
    bool hasAlpha = false;
};

void PngError(png_structp png, png_const_charp message)
{
    auto* load = static_cast<PngLoad*>(png_get_error_ptr(png));
    Log("LoadPngImage: %s: %s", load->fileName, message);
    png_longjmp(png, 1);
}

void PngWarning(png_structp, png_const_charp) {}

void PngRead(png_structp png, png_bytep data, size_t length)
{
    auto* load = static_cast<PngLoad*>(png_get_io_ptr(png));
    if (FileRead(load->file, data, static_cast<int>(length)) != static_cast<int>(length))
        png_error(png, "Read Error");
}

// Asks libpng for 8-bit blue, green, red, alpha rows whatever the file holds.
void SetPngConversions(png_structp png, png_infop info, int colorType, int bitDepth)
{
    if (bitDepth == 16)
        png_set_strip_16(png);
    if (colorType == PNG_COLOR_TYPE_PALETTE)
        png_set_palette_to_rgb(png);
    if (colorType == PNG_COLOR_TYPE_GRAY && bitDepth < 8)
        png_set_expand_gray_1_2_4_to_8(png);
    const bool transparency = png_get_valid(png, info, PNG_INFO_tRNS) != 0;
    if (transparency)
        png_set_tRNS_to_alpha(png);
    if (colorType == PNG_COLOR_TYPE_GRAY || colorType == PNG_COLOR_TYPE_GRAY_ALPHA)
        png_set_gray_to_rgb(png);
    if (!(colorType & PNG_COLOR_MASK_ALPHA) && !transparency)
        png_set_filler(png, 0xFF, PNG_FILLER_AFTER);
    png_set_bgr(png);
    double fileGamma = 0;
    if (png_get_gAMA(png, info, &fileGamma))
        png_set_gamma(png, 2.2, fileGamma);
    png_set_interlace_handling(png);
}

// The libpng part of a load; false after a libpng error.
bool DecodePng(PngLoad& load)
{
    if (setjmp(png_jmpbuf(load.png)))
        return false;
    png_set_read_fn(load.png, &load, PngRead);
    png_set_sig_bytes(load.png, 8);
    png_set_user_limits(load.png, kMaxImageSide, kMaxImageSide);
    png_read_info(load.png, load.info);
    png_uint_32 width = 0, height = 0;
    int bitDepth = 0, colorType = 0;
    png_get_IHDR(load.png, load.info, &width, &height, &bitDepth, &colorType, nullptr, nullptr, nullptr);
    SetPngConversions(load.png, load.info, colorType, bitDepth);
    png_read_update_info(load.png, load.info);
    load.hasAlpha = (colorType & PNG_COLOR_MASK_ALPHA) != 0;
    if (colorType == PNG_COLOR_TYPE_PALETTE)
        load.hasAlpha = (png_get_color_type(load.png, load.info) & PNG_COLOR_MASK_ALPHA) != 0;
    if (png_get_rowbytes(load.png, load.info) != static_cast<size_t>(width) * 4)
        png_error(load.png, "unexpected row size after conversion");
    load.width = width;
    load.height = height;
    load.block = AllocateBlock(width, height, load.side);
    load.rows = static_cast<png_bytep*>(std::calloc(height, sizeof(png_bytep)));
    if (!load.block || !load.rows)
        png_error(load.png, "Visual PNG: out of memory");
    for (png_uint_32 y = 0; y < height; ++y)
        load.rows[y] = load.block + static_cast<size_t>(y) * load.side * 4;
    png_read_image(load.png, load.rows);
    png_read_end(load.png, nullptr);
    return true;
}

bool HasPngSignature(TFile* file)
{
    png_byte signature[8];
    return FileRead(file, signature, 8) == 8 && png_sig_cmp(signature, 0, 8) == 0;
}

// ---- JPEG -------------------------------------------------------------------------------------

constexpr size_t kJpegBufferSize = 4096;
constexpr long kJpegMemoryLimit = 16777216;

struct JpegError
{
    jpeg_error_mgr manager;
    std::jmp_buf jump;
    const char* fileName;
};

struct JpegSource
{
    jpeg_source_mgr manager;
    TFile* file;
    bool started;
    JOCTET buffer[kJpegBufferSize];
};

// The library's default would end the process; a broken file must only fail its own load.
void JpegErrorExit(j_common_ptr info)
{
    auto* error = reinterpret_cast<JpegError*>(info->err);
    char text[JMSG_LENGTH_MAX];
    info->err->format_message(info, text);
    Log("LoadJpegImage: %s: %s", error->fileName, text);
    std::longjmp(error->jump, 1);
}

void JpegOutputMessage(j_common_ptr info)
{
    auto* error = reinterpret_cast<JpegError*>(info->err);
    char text[JMSG_LENGTH_MAX];
    info->err->format_message(info, text);
    Log("LoadJpegImage: %s: %s", error->fileName, text);
}

void JpegInitSource(j_decompress_ptr) {}
void JpegTermSource(j_decompress_ptr) {}

boolean JpegFillInput(j_decompress_ptr info)
{
    auto* source = reinterpret_cast<JpegSource*>(info->src);
    int count = FileRead(source->file, source->buffer, static_cast<int>(kJpegBufferSize));
    if (count <= 0) {
        if (!source->started)
            ERREXIT(info, JERR_INPUT_EMPTY);
        // A cut-off file: end the image here and let the decoder fill in the rest.
        WARNMS(info, JWRN_JPEG_EOF);
        source->buffer[0] = 0xFF;
        source->buffer[1] = JPEG_EOI;
        count = 2;
    }
    source->started = true;
    source->manager.next_input_byte = source->buffer;
    source->manager.bytes_in_buffer = static_cast<size_t>(count);
    return TRUE;
}

void JpegSkipInput(j_decompress_ptr info, long count)
{
    jpeg_source_mgr* source = info->src;
    while (count > 0) {
        if (static_cast<size_t>(count) <= source->bytes_in_buffer) {
            source->next_input_byte += count;
            source->bytes_in_buffer -= static_cast<size_t>(count);
            return;
        }
        count -= static_cast<long>(source->bytes_in_buffer);
        source->fill_input_buffer(info);
    }
}

void SetJpegSource(jpeg_decompress_struct& info, JpegSource& source, TFile* file)
{
    source.manager.init_source = JpegInitSource;
    source.manager.fill_input_buffer = JpegFillInput;
    source.manager.skip_input_data = JpegSkipInput;
    source.manager.resync_to_restart = jpeg_resync_to_restart;
    source.manager.term_source = JpegTermSource;
    source.manager.next_input_byte = nullptr;
    source.manager.bytes_in_buffer = 0;
    source.file = file;
    source.started = false;
    info.src = &source.manager;
}

struct JpegLoad
{
    jpeg_decompress_struct info;
    JpegError error;
    JpegSource source;
    uint8_t* block = nullptr;
    uint32_t side = 0;
};

// The libjpeg part of a load; false after a libjpeg error.
bool DecodeJpeg(JpegLoad& load, TFile* file)
{
    if (setjmp(load.error.jump))
        return false;
    jpeg_create_decompress(&load.info);
    load.info.mem->max_memory_to_use = kJpegMemoryLimit;
    SetJpegSource(load.info, load.source, file);
    jpeg_read_header(&load.info, TRUE);
    load.info.out_color_space = JCS_EXT_BGRA;
    load.block = AllocateBlock(load.info.image_width, load.info.image_height, load.side);
    if (!load.block)
        ERREXIT(&load.info, JERR_OUT_OF_MEMORY);
    jpeg_start_decompress(&load.info);
    while (load.info.output_scanline < load.info.output_height) {
        JSAMPROW row = load.block + static_cast<size_t>(load.info.output_scanline) * load.side * 4;
        jpeg_read_scanlines(&load.info, &row, 1);
    }
    jpeg_finish_decompress(&load.info);
    return true;
}

}  // namespace

bool LoadPngImage(const char* fileName, uint8_t*& block, uint32_t& width, uint32_t& height, uint32_t& side,
                  int& channels, bool& hasAlpha)
{
    block = nullptr;
    PngLoad load;
    load.fileName = fileName;
    load.file = FileOpen(fileName, 0);
    if (!load.file)
        return false;
    if (!HasPngSignature(load.file)) {
        Log("LoadPngImage: %s is not a PNG file", fileName);
        FileClose(load.file);
        return false;
    }
    load.png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &load, PngError, PngWarning);
    load.info = load.png ? png_create_info_struct(load.png) : nullptr;
    const bool ok = load.info && DecodePng(load);
    png_destroy_read_struct(load.png ? &load.png : nullptr, load.info ? &load.info : nullptr, nullptr);
    std::free(load.rows);
    FileClose(load.file);
    if (!ok) {
        std::free(load.block);
        return false;
    }
    block = load.block;
    width = load.width;
    height = load.height;
    side = load.side;
    channels = 4;
    hasAlpha = load.hasAlpha;
    return true;
}

void FreePngImage(uint8_t* block) { std::free(block); }

bool LoadJpegImage(const char* fileName, uint8_t*& block, uint32_t& width, uint32_t& height, uint32_t& side)
{
    block = nullptr;
    TFile* file = FileOpen(fileName, 0);
    if (!file)
        return false;
    auto* load = new JpegLoad();
    load->info.err = jpeg_std_error(&load->error.manager);
    load->error.manager.error_exit = JpegErrorExit;
    load->error.manager.output_message = JpegOutputMessage;
    load->error.fileName = fileName;
    const bool ok = DecodeJpeg(*load, file);
    jpeg_destroy_decompress(&load->info);
    FileClose(file);
    if (ok) {
        block = load->block;
        width = load->info.image_width;
        height = load->info.image_height;
        side = load->side;
    } else {
        std::free(load->block);
    }
    delete load;
    return ok;
}

void FreeJpegImage(uint8_t* block) { std::free(block); }
