// The file readers and the picture loader on arbitrary file contents.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>

#include "image_readers.h"
#include "picture_loader.h"

namespace {

// One file per process, so that parallel fuzzing jobs do not share it.
std::string makeScratchPath()
{
    // The process id keeps names distinct between fuzzing processes, while one process reuses a
    // single file for every input.
    const std::string name = "quorvex_fuzz_" + std::to_string(getpid()) + ".img";
    return (std::filesystem::temp_directory_path() / name).string();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    // Static, so the path is built once per process and each input overwrites the same file.
    static const std::string scratch = makeScratchPath();
    const char *path = scratch.c_str();
    std::FILE *file = std::fopen(path, "wb");
    if (!file)
        return 0;
    // A short write or a failed close skips the input, so no reader is handed a partly written
    // file.
    const bool written = std::fwrite(data, 1, size, file) == size;
    if (std::fclose(file) != 0 || !written)
        return 0;

    quorvex::GrayImage image;
    quorvex::resetImage(image);
    // Every reader gets the same image, released after each call whatever its result, before the
    // next reader reuses it.
    for (int (*read)(quorvex::GrayImage &, const char *) :
         {quorvex::readBmpFile, quorvex::readPngFile, quorvex::readJpegFile}) {
        read(image, path);
        quorvex::releaseImage(image);
    }

    quorvex::RgbPicture picture;
    // Only a loaded picture goes on to halving and reading, and each picture made is released.
    if (quorvex::loadPicture(path, picture)) {
        quorvex::RgbPicture half;
        if (quorvex::halvePicture(picture, half)) {
            if (quorvex::readPicture(image, half))
                quorvex::releaseImage(image);
            quorvex::releasePicture(half);
        }
        quorvex::releasePicture(picture);
    }
    // Removed after each input; the next input creates the file again.
    std::remove(path);
    return 0;
}
