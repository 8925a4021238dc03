/*
 * Finds the TWAIN manager library on disk, loads it with dlopen and resolves its DSM_Entry symbol.
 * A DsmLibrary holds at most one handle and entry point, and each of its loads unloads the
 * previous library first.
 */
#include "dsm_library.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <dlfcn.h>
#include <filesystem>
#include <system_error>

#ifndef TWAIN_SYSTEM_LIBRARY_DIR
#define TWAIN_SYSTEM_LIBRARY_DIR "/usr/lib"
#endif

// Reads the /proc/self/exe link; when that fails, the current directory is returned instead.
QString ExecutableDirectory()
{
    std::error_code error;
    const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", error);
    if (error)
        return QDir::currentPath();
    return QFileInfo(QString::fromStdString(self.parent_path().string())).absoluteFilePath();
}

QStringList DsmSearchDirectories()
{
    return {QStringLiteral("/usr/local/lib"), QStringLiteral(TWAIN_SYSTEM_LIBRARY_DIR), QDir::currentPath(),
            ExecutableDirectory(), QDir::tempPath()};
}

DsmLibrary::~DsmLibrary()
{
    Unload();
}

bool DsmLibrary::Open(const char *pathOrName)
{
    entryMissing_ = false;
    // RTLD_NOW makes unresolved symbols fail the load here rather than at the first call.
    void *handle = dlopen(pathOrName, RTLD_NOW | RTLD_LOCAL);
    if (!handle)
        return false;
    void *symbol = dlsym(handle, "DSM_Entry");
    // A library without the entry is closed again and handle_ stays null, so Loaded() is false
    // after the preceding Unload.
    if (!symbol) {
        dlclose(handle);
        entryMissing_ = true;
        return false;
    }
    handle_ = handle;
    entry_ = reinterpret_cast<DSMENTRYPROC>(symbol);
    return true;
}

bool DsmLibrary::LoadBySearchOrder()
{
    Unload();
    const QString besideExecutable = ExecutableDirectory() + QLatin1Char('/') + QLatin1String(kDsmLibraryName);
    // When a copy exists beside the executable, its result decides; a failed load there does not
    // fall back to the linker's search.
    if (QFileInfo::exists(besideExecutable))
        return Open(QFile::encodeName(besideExecutable).constData());
    return Open(kDsmLibraryName);
}

bool DsmLibrary::LoadFile(const QString &path)
{
    Unload();
    return Open(QFile::encodeName(path).constData());
}

void DsmLibrary::Unload()
{
    if (handle_)
        dlclose(handle_);
    handle_ = nullptr;
    entry_ = nullptr;
}
