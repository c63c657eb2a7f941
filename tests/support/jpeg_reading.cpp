/*
 * Decodes JPEG bytes in memory to packed RGB rows with libjpeg, turning libjpeg's fatal errors
 * into a failure of the calling test rather than an ended process. Failure holds the error manager
 * together with a jump buffer. Jump, installed as the error exit, jumps back into DecodeJpeg,
 * which destroys the decoder and returns an empty picture.
 */
#include "tests/support/jpeg_reading.h"

#include <gtest/gtest.h>

#include <csetjmp>
#include <cstdio>

#include <jpeglib.h>

namespace testsupport {
namespace {

struct Failure {
    jpeg_error_mgr manager{};
    std::jmp_buf jump{};
};

[[noreturn]] void Jump(j_common_ptr info) {
    // manager is the first member, so the pointer libjpeg keeps in info->err also addresses the
    // whole Failure.
    std::longjmp(reinterpret_cast<Failure*>(info->err)->jump, 1);
}

} // namespace

DecodedJpeg DecodeJpeg(std::string_view file) {
    jpeg_decompress_struct info{};
    Failure failure;
    info.err = jpeg_std_error(&failure.manager);
    failure.manager.error_exit = Jump;
    DecodedJpeg picture;
    if (setjmp(failure.jump) != 0) {
        jpeg_destroy_decompress(&info);
        ADD_FAILURE() << "not a JPEG file of " << file.size() << " bytes";
        return {};
    }
    jpeg_create_decompress(&info);
    jpeg_mem_src(&info, reinterpret_cast<const unsigned char*>(file.data()),
                 static_cast<unsigned long>(file.size()));
    jpeg_read_header(&info, TRUE);
    // Set after the header and before starting, so any source colour space comes out as three
    // bytes per pixel.
    info.out_color_space = JCS_RGB;
    jpeg_start_decompress(&info);
    picture.width = static_cast<int>(info.output_width);
    picture.height = static_cast<int>(info.output_height);
    picture.pixels.resize(static_cast<std::size_t>(picture.width) *
                          static_cast<std::size_t>(picture.height) * 3);
    while (info.output_scanline < info.output_height) {
        JSAMPLE* row = picture.pixels.data() +
                       static_cast<std::size_t>(info.output_scanline) *
                           static_cast<std::size_t>(picture.width) * 3;
        jpeg_read_scanlines(&info, &row, 1);
    }
    jpeg_finish_decompress(&info);
    jpeg_destroy_decompress(&info);
    return picture;
}

} // namespace testsupport
