// Finding and loading the TWAIN data source manager library.
#pragma once

#include <QString>
#include <QStringList>

#include "twain_types.h"

// The manager's file name on this platform.
#if defined(_WIN32)
inline constexpr const char *kDsmLibraryName = "TWAIN_32.DLL";
#else
inline constexpr const char *kDsmLibraryName = "libTWAIN_32.so";
#endif

// Directory of the running executable.
QString ExecutableDirectory();

// The lister's five places, in order: the locally installed libraries (where
// Windows keeps the manager in its own directory), the system library
// directory, the current directory, the executable's directory and the
// temporary directory.
QStringList DsmSearchDirectories();

// One loaded copy of the manager library and its entry point.
class DsmLibrary {
public:
    DsmLibrary() = default;
    ~DsmLibrary();
    DsmLibrary(const DsmLibrary &) = delete;
    DsmLibrary &operator=(const DsmLibrary &) = delete;

    // The acquisition component's order: the executable's directory, then the
    // dynamic linker's own search. False when no library with the entry loads.
    bool LoadBySearchOrder();
    // Loads exactly this file. False when it does not load or lacks the entry.
    bool LoadFile(const QString &path);
    void Unload();

    bool Loaded() const { return handle_ != nullptr; }
    DSMENTRYPROC Entry() const { return entry_; }
    // False when the library loaded but had no entry point (already unloaded).
    bool EntryMissing() const { return entryMissing_; }

private:
    bool Open(const char *pathOrName);

    void *handle_ = nullptr;
    DSMENTRYPROC entry_ = nullptr;
    bool entryMissing_ = false;
};
