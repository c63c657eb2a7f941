#include "bench/covers_benchmark.h"

#include "app/artwork/artwork_files.h"
#include "app/artwork/jpeg_writer.h"
#include "app/output/cover_writer.h"
#include "bench/bench_ipod.h"
#include "bench/stopwatch.h"
#include "tools/artworkdb_writer.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>
#include <string>
#include <vector>

#include <jpeglib.h>

namespace {

constexpr int kSide = 320;
constexpr int kFormat = 1060;
// Distinct pictures in the .ithmb file; the covers take their slots in turn, so that the file
// stays some 50 MB however many covers there are, and every cover is still read and decoded.
constexpr int kDistinctPictures = 250;

// A picture with detail enough that the encoder works as on a real cover: soft gradients and
// a pattern that differs from picture to picture.
artworkdb::PixelSource Picture(int number) {
    return [number](int x, int y) {
        return artworkdb::Rgb{static_cast<std::uint8_t>(x * 255 / kSide),
                              static_cast<std::uint8_t>((x * y / 7 + number * 13) % 256),
                              static_cast<std::uint8_t>(y * 255 / kSide)};
    };
}

// The artwork database of `covers` pictures whose slots repeat every kDistinctPictures.
void WriteArtwork(const std::filesystem::path& artworkFolder, int covers) {
    std::vector<artworkdb::ImageSpec> images;
    for (int i = 0; i < covers; ++i) {
        artworkdb::SizeSpec size;
        size.formatId = kFormat;
        size.fileName = "F1060_1.ithmb";
        size.width = size.height = kSide;
        if (i < kDistinctPictures)
            size.pixels = Picture(i);
        else
            size.sharedSlotOffset = std::int64_t{i % kDistinctPictures} * kSide * kSide * 2;
        images.push_back({static_cast<std::uint32_t>(100 + i), static_cast<std::uint64_t>(i + 1),
                          {size}});
    }
    artworkdb::SaveArtwork(artworkdb::WriteArtwork(images), artworkFolder.string());
}

// libjpeg-turbo on its own: the same settings as the program's writer, into memory.
std::size_t EncodeAlone(const RgbPicture& picture) {
    jpeg_compress_struct info{};
    jpeg_error_mgr error{};
    info.err = jpeg_std_error(&error);
    jpeg_create_compress(&info);
    unsigned char* output = nullptr;
    unsigned long outputSize = 0;
    jpeg_mem_dest(&info, &output, &outputSize);
    info.image_width = static_cast<JDIMENSION>(picture.Width);
    info.image_height = static_cast<JDIMENSION>(picture.Height);
    info.input_components = 3;
    info.in_color_space = JCS_RGB;
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, 92, TRUE);
    jpeg_start_compress(&info, TRUE);
    while (info.next_scanline < info.image_height) {
        auto* row = const_cast<JSAMPLE*>(picture.Pixels.data() +
                                         static_cast<std::size_t>(info.next_scanline) *
                                             static_cast<std::size_t>(picture.Width) * 3);
        jpeg_write_scanlines(&info, &row, 1);
    }
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    std::free(output);
    return outputSize;
}

} // namespace

void RunCoversBenchmark(BenchMachine& machine, int covers) {
    const std::filesystem::path ipod = machine.MakeFolder("covers-ipod");
    WriteArtwork(ipod / "iPod_Control" / "Artwork", covers);
    machine.AttachDrive('f', ipod);
    const std::filesystem::path out = machine.MakeFolder("covers-out");
    machine.AttachDrive('g', out);

    // The program's way (the database read, every cover's slot read and decoded, its JPEG
    // written to a file of its own) and libjpeg-turbo alone on the same pixels already in memory
    // take turns, a batch of covers each, so that other work on a shared machine weighs on both
    // alike. The program's time counts from before the database is read, and each batch's until
    // its last file is written.
    constexpr std::size_t kBatch = 50;
    double program = 0, alone = 0, decoding = 0, encoding = 0, waiting = 0;
    std::size_t bytes = 0;
    const Stopwatch readClock;
    ArtworkFiles files("f:");
    const std::vector<ArtworkImage> images = files.ReadImages();
    program += readClock.Seconds();
    if (images.size() != static_cast<std::size_t>(covers))
        throw std::runtime_error("the artwork database holds " + std::to_string(images.size()) +
                                 " covers, not " + std::to_string(covers));
    std::vector<RgbPicture> batch;
    CoverWriter writer;
    for (std::size_t first = 0; first < images.size(); first += kBatch) {
        const std::size_t end = std::min(images.size(), first + kBatch);
        batch.clear();
        const Stopwatch programClock;
        for (std::size_t i = first; i < end; ++i) {
            const Stopwatch decodeClock;
            std::optional<RgbPicture> picture = files.Decode(*LargestStoredSize(images[i].Sizes));
            if (!picture)
                throw std::runtime_error("cover " + std::to_string(i) + " does not decode");
            decoding += decodeClock.Seconds();
            const Stopwatch encodeClock;
            std::vector<std::byte> jpeg = EncodeJpeg(*picture);
            encoding += encodeClock.Seconds();
            const Stopwatch waitClock;
            writer.Write("g:\\" + std::to_string(i) + ".jpg", std::move(jpeg));
            waiting += waitClock.Seconds();
            batch.push_back(std::move(*picture));
        }
        const Stopwatch waitClock;
        for (const CoverWriter::Written& file : writer.Finish()) {
            if (!file.Problem.empty())
                throw std::runtime_error(file.Problem);
        }
        waiting += waitClock.Seconds();
        program += programClock.Seconds();
        const Stopwatch aloneClock;
        for (const RgbPicture& picture : batch)
            bytes += EncodeAlone(picture);
        alone += aloneClock.Seconds();
    }
    if (bytes == 0)
        throw std::runtime_error("libjpeg-turbo wrote nothing");

    PrintFigure("covers", program);
    PrintFigure("covers_read_decode", decoding);
    PrintFigure("covers_encode", encoding);
    PrintFigure("covers_write_wait", waiting);
    PrintFigure("libjpeg_turbo", alone);
    std::printf("ratio %.2f\n", alone > 0 ? program / alone : 0.0);
}
