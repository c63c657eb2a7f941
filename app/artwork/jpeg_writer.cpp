/*
 * Encodes an RGB picture into an in-memory JPEG with libjpeg and turns the library's errors into
 * std::runtime_error. Encoder owns the compress object and the output buffer, so its destructor
 * frees both on return and on every throw after it is built. ErrorJump's handler formats the
 * library's message and longjmps back to the setjmp in EncodeJpeg, which throws in C++ code with
 * that message.
 */
#include "app/artwork/jpeg_writer.h"

#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <string>

#include <jpeglib.h>

namespace {

// libjpeg reports errors by calling error_exit, which must not return; it jumps back here so
// that no C++ exception has to cross the library's frames.
struct ErrorJump {
    jpeg_error_mgr manager{};
    std::jmp_buf jump{};
    char message[JMSG_LENGTH_MAX] = {};
};

[[noreturn]] void JumpOnError(j_common_ptr info) {
    // The cast holds only while manager stays the first member of ErrorJump, because info->err
    // points at manager.
    auto* error = reinterpret_cast<ErrorJump*>(info->err);
    (*info->err->format_message)(info, error->message);
    std::longjmp(error->jump, 1);
}

// Everything the encoder allocates, released on every way out.
struct Encoder {
    jpeg_compress_struct info{};
    ErrorJump error{};
    unsigned char* output = nullptr;
    unsigned long outputSize = 0;

    ~Encoder() {
        jpeg_destroy_compress(&info);
        // jpeg_mem_dest allocates the output with malloc, so it is released with free.
        std::free(output);
    }
};

} // namespace

std::vector<std::byte> EncodeJpeg(const RgbPicture& picture, int quality) {
    // A matching Pixels size guarantees that every row pointer taken below lies inside the vector.
    if (picture.Width <= 0 || picture.Height <= 0 ||
        picture.Pixels.size() != static_cast<std::size_t>(picture.Width) *
                                     static_cast<std::size_t>(picture.Height) * 3)
        throw std::runtime_error("Cannot write a JPEG picture of " + std::to_string(picture.Width) +
                                 "x" + std::to_string(picture.Height) + " pixels");
    Encoder encoder;
    // The error manager is installed before jpeg_create_compress, so errors during creation also
    // jump back here.
    encoder.info.err = jpeg_std_error(&encoder.error.manager);
    encoder.error.manager.error_exit = JumpOnError;
    // setjmp returns 0 when first called and nonzero after JumpOnError; the throw unwinds through
    // Encoder's destructor.
    if (setjmp(encoder.error.jump) != 0)
        throw std::runtime_error(std::string("Cannot write a JPEG picture: ") +
                                 encoder.error.message);
    jpeg_create_compress(&encoder.info);
    jpeg_mem_dest(&encoder.info, &encoder.output, &encoder.outputSize);
    encoder.info.image_width = static_cast<JDIMENSION>(picture.Width);
    encoder.info.image_height = static_cast<JDIMENSION>(picture.Height);
    encoder.info.input_components = 3;
    encoder.info.in_color_space = JCS_RGB;
    jpeg_set_defaults(&encoder.info);
    // TRUE limits the quantization tables to baseline values.
    jpeg_set_quality(&encoder.info, quality, TRUE);
    jpeg_start_compress(&encoder.info, TRUE);
    const std::size_t rowBytes = static_cast<std::size_t>(picture.Width) * 3;
    // jpeg_write_scanlines advances next_scanline by the rows it accepts, one per call here.
    while (encoder.info.next_scanline < encoder.info.image_height) {
        // libjpeg's row pointer is not const, though it only reads through it.
        auto* row = const_cast<JSAMPLE*>(picture.Pixels.data() +
                                         encoder.info.next_scanline * rowBytes);
        jpeg_write_scanlines(&encoder.info, &row, 1);
    }
    jpeg_finish_compress(&encoder.info);
    const auto* bytes = reinterpret_cast<const std::byte*>(encoder.output);
    // The bytes are copied out before Encoder's destructor frees the library buffer.
    return {bytes, bytes + encoder.outputSize};
}
