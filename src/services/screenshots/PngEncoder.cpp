#include "PngEncoder.h"

#include <csetjmp>
#include <png.h>
#include <vector>

namespace lumetra::PngEncoder {

namespace {

struct Output {
    QByteArray bytes;
    bool overflow = false;
};

void appendBytes(png_structp png, png_bytep data, size_t length) {
    auto* out = static_cast<Output*>(png_get_io_ptr(png));
    // No C++ exception may cross libpng's C frames: a failed append becomes png_error.
    try {
        out->bytes.append(reinterpret_cast<const char*>(data), qsizetype(length));
    } catch (...) {
        out->overflow = true;
    }
    if (out->overflow) {
        png_error(png, "Out of memory for the PNG");
    }
}

void flushNothing(png_structp) {}

// Runs on libpng's own copy of each row, while it is in cache: cheaper than a pass of its own
// over the whole frame.
void forceOpaque(png_structp, png_row_infop row, png_bytep data) {
    for (size_t i = 3; i < row->rowbytes; i += 4) {
        data[i] = 255;
    }
}

// libpng reports errors by longjmp, so everything that must survive one lives outside this
// function and nothing here has a destructor.
bool writeRows(png_structp png, png_infop info, png_bytepp rows, int width, int height) {
    if (setjmp(png_jmpbuf(png))) {
        return false;
    }
    png_set_IHDR(png, info, png_uint_32(width), png_uint_32(height), 8, PNG_COLOR_TYPE_RGB_ALPHA,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_set_compression_level(png, kCompressionLevel);
    png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_PAETH);
    png_write_info(png, info);
    // The rows are B, G, R, A; libpng swaps them to the file's R, G, B, A as it writes.
    png_set_bgr(png);
    png_set_write_user_transform_fn(png, &forceOpaque);
    png_write_image(png, rows);
    png_write_end(png, nullptr);
    return true;
}

} // namespace

QByteArray encodeBgra(const uchar* pixels, int width, int height, qsizetype stride) {
    if (width < 1 || height < 1 || stride < qsizetype(width) * 4) {
        throw PngEncodeError("Cannot encode an empty image");
    }
    std::vector<png_bytep> rows(static_cast<size_t>(height));
    for (int y = 0; y < height; ++y) {
        rows[static_cast<size_t>(y)] = const_cast<png_bytep>(pixels + qsizetype(y) * stride);
    }
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    if (png == nullptr) {
        throw PngEncodeError("Cannot start the PNG encoder");
    }
    png_infop info = png_create_info_struct(png);
    Output out;
    out.bytes.reserve(qsizetype(width) * height / 4 + 1024);
    bool written = false;
    if (info != nullptr) {
        png_set_write_fn(png, &out, &appendBytes, &flushNothing);
        written = writeRows(png, info, rows.data(), width, height);
    }
    png_destroy_write_struct(&png, info != nullptr ? &info : nullptr);
    if (!written) {
        throw PngEncodeError(out.overflow ? "Out of memory for the PNG" : "PNG encoding failed");
    }
    return std::move(out.bytes);
}

} // namespace lumetra::PngEncoder
