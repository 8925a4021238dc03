// Small helpers for tests that build images in memory and write files.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include <unistd.h>

namespace testing_support {

// A 24-bit BMP file image; `rgb` gives the red, green and blue of pixel
// (x, row from the top).
inline std::vector<uint8_t> rgbBmp24(int width, int height,
                                     const std::function<std::array<uint8_t, 3>(int, int)> &rgb,
                                     bool topDown = false)
{
    // Each row is padded up to a multiple of 4 bytes: width 5 gives 15 bytes, stored as 16.
    const uint32_t stride = (static_cast<uint32_t>(width) * 3 + 3) & ~3u;
    const uint32_t pixelBytes = stride * static_cast<uint32_t>(height);
    // 54 bytes of headers, a 14-byte file header followed by a 40-byte info header, precede the
    // pixels; the zero fill leaves compression and the other unset fields at 0.
    std::vector<uint8_t> file(54 + pixelBytes, 0);
    auto put32 = [&file](size_t at, uint32_t v) {
        for (int i = 0; i < 4; ++i)
            file[at + i] = static_cast<uint8_t>(v >> (8 * i));
    };
    file[0] = 'B';
    file[1] = 'M';
    put32(2, static_cast<uint32_t>(file.size()));
    put32(10, 54);
    put32(14, 40);
    put32(18, static_cast<uint32_t>(width));
    // A negative height marks rows stored top-down; otherwise the last picture row is stored
    // first.
    put32(22, static_cast<uint32_t>(topDown ? -height : height));
    file[26] = 1;
    file[28] = 24;
    put32(34, pixelBytes);
    for (int row = 0; row < height; ++row) {
        const int stored = topDown ? row : height - 1 - row;
        uint8_t *out = file.data() + 54 + static_cast<size_t>(stored) * stride;
        for (int x = 0; x < width; ++x) {
            const std::array<uint8_t, 3> pixel = rgb(x, row);
            // BMP stores each pixel as blue, green, red.
            out[3 * x] = pixel[2];
            out[3 * x + 1] = pixel[1];
            out[3 * x + 2] = pixel[0];
        }
    }
    return file;
}

// The same with the given grey in every pixel.
inline std::vector<uint8_t> greyBmp24(int width, int height,
                                      const std::function<uint8_t(int, int)> &grey,
                                      bool topDown = false)
{
    return rgbBmp24(
        width, height,
        [&grey](int x, int row) {
            const uint8_t g = grey(x, row);
            return std::array<uint8_t, 3>{g, g, g};
        },
        topDown);
}

inline void writeFile(const std::filesystem::path &path, const std::vector<uint8_t> &bytes)
{
    // Truncates any existing file; open or write failures are not reported.
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char *>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
}

// A fresh directory that is also the current directory for the test's lifetime.
class ScratchDirectory {
public:
    // previous_ is declared before path_ and so is captured before the body changes the current
    // directory. The process id plus a per-process counter keeps names apart across processes and
    // across several directories in one test.
    ScratchDirectory()
        : previous_(std::filesystem::current_path()),
          path_(std::filesystem::temp_directory_path() /
                ("quorvex-test-" + std::to_string(::getpid()) + "-" + std::to_string(counter()++)))
    {
        std::filesystem::create_directories(path_);
        std::filesystem::current_path(path_);
    }
    ~ScratchDirectory()
    {
        std::error_code ignored;
        // Returns to the previous directory before removing this one; the error_code overloads
        // keep the destructor from throwing.
        std::filesystem::current_path(previous_, ignored);
        std::filesystem::remove_all(path_, ignored);
    }
    // Copying is deleted so exactly one object restores the directory and removes it.
    ScratchDirectory(const ScratchDirectory &) = delete;
    ScratchDirectory &operator=(const ScratchDirectory &) = delete;
    const std::filesystem::path &path() const { return path_; }

private:
    static int &counter()
    {
        static int value = 0;
        return value;
    }
    std::filesystem::path previous_;
    std::filesystem::path path_;
};

}  // namespace testing_support
