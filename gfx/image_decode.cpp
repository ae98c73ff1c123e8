// PNG through libpng and JPEG through libjpeg: both report errors by jumping out of the decoder
// (longjmp). Every call that can jump sits in a function of its own whose frame, like the
// callbacks, holds no object with a destructor: the buffers belong to the caller, which frees
// the decoder's state after the function returns, jump or not.

#include <csetjmp>
#include <cstdio>
#include <cstring>

#include <jpeglib.h>
#include <png.h>

#include "gfx/image.h"

namespace {

// Larger pictures are refused: 8192 x 8192 x 4 bytes is the most a decode allocates.
constexpr uint32_t kMaxSide = 8192;
// The JPEG decoder's own working memory (a progressive file keeps all its coefficients).
constexpr long kMaxJpegMemory = 256L << 20;
// A progressive JPEG takes a pass over the picture per scan; real files have a dozen or so.
constexpr int kMaxJpegScans = 500;

// A picture as the decoder gives it: rows bottom first, 1 to 4 channels of 8 bits.
struct Pixels {
    uint32_t width = 0;
    uint32_t height = 0;
    uint32_t channels = 0;
    std::vector<uint8_t> bytes;
    std::vector<uint8_t*> rows; // top row first, pointing into `bytes` from its end
};

// Sizes the buffer and points the rows at it bottom up, which flips the picture as it is read.
void Allocate(Pixels& p, uint32_t width, uint32_t height, uint32_t channels) {
    const size_t stride = size_t(width) * channels;
    p.width = width;
    p.height = height;
    p.channels = channels;
    p.bytes.assign(stride * height, 0);
    p.rows.resize(height);
    for (uint32_t y = 0; y < height; ++y)
        p.rows[y] = p.bytes.data() + stride * (height - 1 - y);
}

uint8_t Luma(uint8_t r, uint8_t g, uint8_t b) {
    return uint8_t((r * 77 + g * 150 + b * 29) >> 8);
}

// From one channel count to another: grey from colour is Luma, grey to colour is copied, an
// added alpha is opaque and a dropped one is lost.
void ConvertChannels(const Pixels& in, uint32_t channels, DecodedImage& out) {
    const size_t count = size_t(in.width) * in.height;
    out.pixels.resize(count * channels);
    const uint32_t from = in.channels;
    const uint8_t* s = in.bytes.data();
    uint8_t* d = out.pixels.data();
    for (size_t i = 0; i < count; ++i, s += from, d += channels) {
        const bool colour = from >= 3;
        const uint8_t r = s[0], g = colour ? s[1] : s[0], b = colour ? s[2] : s[0];
        const uint8_t a = from == 2 ? s[1] : from == 4 ? s[3] : 255;
        if (channels <= 2) {
            d[0] = colour ? Luma(r, g, b) : r;
            if (channels == 2) d[1] = a;
        } else {
            d[0] = r, d[1] = g, d[2] = b;
            if (channels == 4) d[3] = a;
        }
    }
}

// ---- PNG ----

struct PngSource {
    const uint8_t* data;
    size_t size;
    size_t at;
};

void PngRead(png_structp png, png_bytep out, size_t count) {
    PngSource* source = static_cast<PngSource*>(png_get_io_ptr(png));
    if (count > source->size - source->at) png_error(png, "file ends early");
    std::memcpy(out, source->data + source->at, count);
    source->at += count;
}

[[noreturn]] void PngFail(png_structp png, png_const_charp) {
    png_longjmp(png, 1);
}

void PngQuiet(png_structp, png_const_charp) {}

// 8-bit grey, grey and alpha, RGB or RGBA: palettes become RGB, a transparent colour becomes
// alpha, small grey depths are scaled up and 16-bit channels keep their high byte.
bool ReadPng(png_structp png, png_infop info, PngSource& source, Pixels& out) {
    if (setjmp(png_jmpbuf(png))) return false;
    png_set_read_fn(png, &source, PngRead);
    png_set_user_limits(png, kMaxSide, kMaxSide);
    // Text, colour profiles and the rest are skipped unread: only the pixels are used.
    png_set_keep_unknown_chunks(png, PNG_HANDLE_CHUNK_NEVER, nullptr, -1);
    png_read_info(png, info);
    const int type = png_get_color_type(png, info);
    if (type == PNG_COLOR_TYPE_PALETTE) png_set_palette_to_rgb(png);
    if (type == PNG_COLOR_TYPE_GRAY && png_get_bit_depth(png, info) < 8) {
        png_set_expand_gray_1_2_4_to_8(png);
    }
    if (png_get_valid(png, info, PNG_INFO_tRNS)) png_set_tRNS_to_alpha(png);
    png_set_strip_16(png);
    png_set_interlace_handling(png);
    png_read_update_info(png, info);
    const uint32_t width = png_get_image_width(png, info), height = png_get_image_height(png, info);
    const uint32_t channels = png_get_channels(png, info);
    if (png_get_bit_depth(png, info) != 8 || channels < 1 || channels > 4 ||
        png_get_rowbytes(png, info) != size_t(width) * channels) {
        return false;
    }
    Allocate(out, width, height, channels);
    png_read_image(png, out.rows.data());
    return true;
}

bool DecodePng(const uint8_t* data, size_t size, Pixels& out) {
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, PngFail, PngQuiet);
    if (png == nullptr) return false;
    png_infop info = png_create_info_struct(png);
    PngSource source{data, size, 0};
    const bool ok = info != nullptr && ReadPng(png, info, source, out);
    png_destroy_read_struct(&png, info != nullptr ? &info : nullptr, nullptr);
    return ok;
}

// ---- JPEG ----

// The error manager comes first: the decoder hands it back as `err`.
struct JpegHandlers {
    jpeg_error_mgr errors;
    jpeg_progress_mgr progress;
    jmp_buf jump;
};

[[noreturn]] void JpegFail(j_common_ptr info) {
    std::longjmp(reinterpret_cast<JpegHandlers*>(info->err)->jump, 1);
}

void JpegQuiet(j_common_ptr, int) {}

void JpegScanLimit(j_common_ptr info) {
    if (reinterpret_cast<j_decompress_ptr>(info)->input_scan_number > kMaxJpegScans) {
        JpegFail(info);
    }
}

// Ink on paper, as Adobe writes CMYK (inverted): each colour scaled by the black.
uint8_t Ink(uint8_t colour, uint8_t black) {
    const unsigned t = unsigned(colour) * black + 128;
    return uint8_t((t + (t >> 8)) >> 8);
}

// 8-bit grey or RGB; CMYK files come out as RGB, and grey alone is asked for the luma plane of a
// YCbCr file.
bool ReadJpeg(jpeg_decompress_struct& info, JpegHandlers& handlers, const uint8_t* data,
              size_t size, bool grey, Pixels& out) {
    if (setjmp(handlers.jump)) return false;
    jpeg_create_decompress(&info);
    info.progress = &handlers.progress;
    info.mem->max_memory_to_use = kMaxJpegMemory;
    jpeg_mem_src(&info, data, static_cast<unsigned long>(size));
    jpeg_read_header(&info, TRUE);
    if (info.image_width == 0 || info.image_height == 0 || info.image_width > kMaxSide ||
        info.image_height > kMaxSide) {
        return false;
    }
    switch (info.jpeg_color_space) {
    case JCS_GRAYSCALE: info.out_color_space = JCS_GRAYSCALE; break;
    case JCS_YCbCr: info.out_color_space = grey ? JCS_GRAYSCALE : JCS_RGB; break;
    case JCS_RGB: info.out_color_space = JCS_RGB; break;
    case JCS_CMYK:
    case JCS_YCCK: info.out_color_space = JCS_CMYK; break;
    default: return false;
    }
    jpeg_start_decompress(&info);
    const uint32_t channels = uint32_t(info.output_components);
    if (info.output_width != info.image_width || info.output_height != info.image_height ||
        (channels != 1 && channels != 3 && channels != 4)) {
        return false;
    }
    Allocate(out, info.output_width, info.output_height, channels);
    while (info.output_scanline < info.output_height) {
        jpeg_read_scanlines(&info, out.rows.data() + info.output_scanline,
                            info.output_height - info.output_scanline);
    }
    if (channels == 4) {
        // CMYK to RGB in place: each pixel moves down to where the previous one ended.
        uint8_t* p = out.bytes.data();
        const size_t count = size_t(out.width) * out.height;
        for (size_t i = 0; i < count; ++i) {
            const uint8_t* s = p + i * 4;
            const uint8_t c = s[0], m = s[1], y = s[2], k = s[3];
            uint8_t* d = p + i * 3;
            d[0] = Ink(c, k), d[1] = Ink(m, k), d[2] = Ink(y, k);
        }
        out.bytes.resize(count * 3);
        out.rows.clear();
        out.channels = 3;
    }
    return true;
}

bool DecodeJpeg(const uint8_t* data, size_t size, bool grey, Pixels& out) {
    JpegHandlers handlers{};
    jpeg_std_error(&handlers.errors);
    handlers.errors.error_exit = JpegFail;
    handlers.errors.emit_message = JpegQuiet;
    handlers.progress.progress_monitor = JpegScanLimit;
    jpeg_decompress_struct info{};
    info.err = &handlers.errors;
    const bool ok = ReadJpeg(info, handlers, data, size, grey, out);
    jpeg_destroy_decompress(&info);
    return ok;
}

} // namespace

bool DecodeImage(const uint8_t* data, size_t size, uint32_t channels, DecodedImage& out) {
    out = DecodedImage{};
    if (data == nullptr || size == 0 || channels > 4) return false;
    static const uint8_t kPng[8] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
    Pixels pixels;
    bool ok = false;
    if (size >= 8 && std::memcmp(data, kPng, 8) == 0) {
        ok = DecodePng(data, size, pixels);
    } else if (size >= 2 && data[0] == 0xFF && data[1] == 0xD8) {
        ok = DecodeJpeg(data, size, channels == 1 || channels == 2, pixels);
    }
    if (!ok) return false;
    out.width = pixels.width;
    out.height = pixels.height;
    out.channels = channels != 0 ? channels : pixels.channels;
    if (out.channels == pixels.channels) {
        out.pixels = std::move(pixels.bytes);
    } else {
        ConvertChannels(pixels, out.channels, out);
    }
    return true;
}
