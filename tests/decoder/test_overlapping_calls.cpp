// QuorvexImage1 calls that overlap, in threads and in processes sharing one
// current directory, and a planted link under the name the half-size retry
// once wrote: every call reads its own file and touches no other.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "quorvex.h"
#include "symbol_renderer.h"
#include "test_files.h"

namespace fs = std::filesystem;
using namespace testing_support;

namespace {

constexpr const char *kOldRetryName = "temp980230458232345234502380823452345.bmp";

struct SymbolFile {
    std::string path;
    std::string text;
};

// Symbols at 8 pixels per module. Those saved under an ending the file route
// does not take are read only by the half-size retry; the .bmp ones directly.
std::vector<SymbolFile> writeSymbolFiles()
{
    static const struct item {
        const char *text;
        double angle;
        bool lightOnDark;
        const char *ending;
    } data[] = {
        /* 0*/ {"4015550101", 30, false, ".dat"}, /* 1*/ {"4015550202", 75, true, ".dat"},
        /* 2*/ {"4015550303", 10, false, ".bmp"}, /* 3*/ {"4015550404", 120, true, ".img"},
        /* 4*/ {"4015550505", 200, false, ".dat"}, /* 5*/ {"4015550606", 45, true, ".bmp"},
        /* 6*/ {"4015550707", 300, false, ".raw"}, /* 7*/ {"4015550808", 160, false, ".dat"},
    };
    std::vector<SymbolFile> files;
    for (size_t i = 0; i < sizeof data / sizeof data[0]; ++i) {
        RenderOptions options;
        options.moduleSize = 8;
        options.angleDegrees = data[i].angle;
        options.lightOnDark = data[i].lightOnDark;
        const GreyPicture picture = renderSymbol(encodeDataMatrix(data[i].text, 14), options);
        const std::string path = "symbol" + std::to_string(i) + data[i].ending;
        writeFile(path, bmp24Of(picture));
        files.push_back({path, data[i].text});
    }
    return files;
}

std::string decodeFile(const std::string &path)
{
    char buffer[64];
    const int returned = QuorvexImage1(path.c_str(), sizeof buffer, buffer);
    return returned > 0 && returned < static_cast<int>(sizeof buffer) ? std::string(buffer, static_cast<size_t>(returned))
                                                                      : "<" + std::to_string(returned) + ">";
}

// Decodes the files from `first` on, round and round; returns how many calls
// gave another text than the file's own.
int decodeRounds(const std::vector<SymbolFile> &files, size_t first, int rounds)
{
    int wrong = 0;
    for (int round = 0; round < rounds; ++round)
        for (size_t k = 0; k < files.size(); ++k) {
            const SymbolFile &file = files[(first + k) % files.size()];
            if (decodeFile(file.path) != file.text)
                ++wrong;
        }
    return wrong;
}

// Every file once, alone: the fixtures must read.
void checkFixtures(const std::vector<SymbolFile> &files)
{
    for (size_t i = 0; i < files.size(); ++i)
        ASSERT_EQ(decodeFile(files[i].path), files[i].text) << "row " << i << ": " << files[i].path;
}

std::vector<uint8_t> readFile(const fs::path &path)
{
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Every entry under the directory with its kind, link target and size.
std::vector<std::string> listing(const fs::path &directory)
{
    std::vector<std::string> entries;
    for (const fs::directory_entry &entry : fs::recursive_directory_iterator(directory)) {
        std::string line = entry.path().lexically_relative(directory).string();
        if (entry.is_symlink())
            line += " -> " + fs::read_symlink(entry.path()).string();
        else if (entry.is_regular_file())
            line += " " + std::to_string(entry.file_size());
        entries.push_back(line);
    }
    std::sort(entries.begin(), entries.end());
    return entries;
}

}  // namespace

TEST(OverlappingCalls, FourThreadsEachReadTheirOwnFiles)
{
    ScratchDirectory scratch;
    const std::vector<SymbolFile> files = writeSymbolFiles();
    checkFixtures(files);

    constexpr int kThreads = 4;
    constexpr int kRounds = 40;
    std::atomic<int> wrong{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&files, &wrong, t] { wrong += decodeRounds(files, static_cast<size_t>(t) * 2, kRounds); });
    for (std::thread &thread : threads)
        thread.join();
    EXPECT_EQ(wrong.load(), 0) << "of " << kThreads * kRounds * files.size() << " calls";
    EXPECT_FALSE(fs::exists(kOldRetryName));
}

TEST(OverlappingCalls, TwoProcessesInOneDirectoryEachReadTheirOwnFiles)
{
    ScratchDirectory scratch;
    const std::vector<SymbolFile> files = writeSymbolFiles();
    checkFixtures(files);

    constexpr int kRounds = 80;
    const pid_t child = fork();
    ASSERT_GE(child, 0) << std::strerror(errno);
    if (child == 0)
        _exit(std::min(decodeRounds(files, 4, kRounds), 255));
    const int parentWrong = decodeRounds(files, 0, kRounds);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "calls in the child that read another file's text";
    EXPECT_EQ(parentWrong, 0) << "calls in the parent that read another file's text";
    EXPECT_FALSE(fs::exists(kOldRetryName));
}

// A link planted under the old retry name must be neither written through
// nor removed, whether the calls decode, fail or cannot load their file.
TEST(OverlappingCalls, APlantedLinkIsNeverFollowed)
{
    ScratchDirectory scratch;
    const std::vector<SymbolFile> files = writeSymbolFiles();
    writeFile("blank.dat", greyBmp24(160, 120, [](int, int) { return uint8_t{200}; }));
    writeFile("notapicture.dat", {'n', 'o', 't', ' ', 'a', ' ', 'p', 'i', 'c', 't', 'u', 'r', 'e'});
    fs::create_directory("elsewhere");
    const std::vector<uint8_t> precious = {'k', 'e', 'e', 'p', ' ', 'm', 'e', '\n'};
    writeFile("elsewhere/precious.txt", precious);
    fs::create_symlink("elsewhere/precious.txt", kOldRetryName);
    const std::vector<std::string> before = listing(fs::current_path());

    static const struct item {
        const char *path;
        int returned;  // the text's length when positive
    } data[] = {
        /* 0*/ {"symbol0.dat", 10},      // read by the retry
        /* 1*/ {"symbol2.bmp", 10},      // read directly
        /* 2*/ {"blank.dat", 0},         // the retry runs and finds nothing
        /* 3*/ {"notapicture.dat", -1},  // the retry cannot load it
        /* 4*/ {"missing.bmp", -1},
    };
    for (size_t i = 0; i < sizeof data / sizeof data[0]; ++i) {
        char buffer[64];
        EXPECT_EQ(QuorvexImage1(data[i].path, sizeof buffer, buffer), data[i].returned) << "row " << i << ": " << data[i].path;
        EXPECT_EQ(readFile("elsewhere/precious.txt"), precious) << "row " << i << ": " << data[i].path;
        EXPECT_EQ(listing(fs::current_path()), before) << "row " << i << ": " << data[i].path;
    }
}
