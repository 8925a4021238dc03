/*
 * Runs a second, separate TWAIN client that only lists sources. The library is found by file in
 * the five search directories, and the manager is opened with a hidden window as its parent. The
 * identities are read once by enumeration and cached until the manager or the library is reset.
 * Refresh chains these steps from a clean state.
 */
#include "twain_lister.h"

#include <QDir>
#include <QFileInfo>
#include <QWidget>

#include "dudazovaza.h"
#include "twain_records.h"

namespace {

// No manager lists this many sources; a longer enumeration is a broken one.
constexpr int kMaxSources = 1000;

}  // namespace

Twain::Twain(QObject *parent) : QObject(parent)
{
    identity_ = MakeIdentity({.majorNum = 1,
                              .minorNum = 0,
                              .language = TWLG_USERLOCALE,
                              .country = TWCY_USA,
                              .info = "Application name",
                              .protocolMajor = 1,
                              .protocolMinor = 9,
                              .manufacturer = "Application manufacturer",
                              .productFamily = "App product family",
                              .productName = "App product name"});

    // The 10×10 widget exists to supply the window handle used to open and close the manager.
    hiddenWindow_ = std::make_unique<QWidget>();
    hiddenWindow_->resize(10, 10);
    hiddenHandle_ = WindowHandleOf(hiddenWindow_.get());
}

Twain::~Twain()
{
    // The library goes while the hidden window still exists, because closing the manager passes
    // that window's handle.
    SetLibraryLoaded(false);
    hiddenWindow_.reset();
}

void Twain::SetLibraryLoaded(bool value)
{
    if (!value) {
        // The manager is closed first, while its entry point is still loaded.
        SetSourceManagerLoaded(false);
        sources_.clear();
        listFilled_ = false;
        library_.Unload();
        libraryPath_.clear();
        return;
    }
    if (library_.Loaded())
        return;
    for (const QString &directory : DsmSearchDirectories()) {
        const QString candidate = QDir(directory).filePath(QLatin1String(kDsmLibraryName));
        if (!QFileInfo::exists(candidate))
            continue;
        // The first place holding the file decides, whether it loads or not.
        if (library_.LoadFile(candidate))
            libraryPath_ = candidate;
        return;
    }
}

void Twain::SetSourceManagerLoaded(bool value)
{
    if (value) {
        if (!library_.Loaded() || sourceManagerLoaded_)
            return;
        // A failed open leaves the flag false, so SourceCount then returns 0.
        if (library_.Entry()(&identity_, nullptr, DG_CONTROL, DAT_PARENT, MSG_OPENDSM, &hiddenHandle_) ==
            TWRC_SUCCESS) {
            sourceManagerLoaded_ = true;
            listFilled_ = false;
        }
        return;
    }
    sources_.clear();
    listFilled_ = false;
    // Close is sent only to a manager that this object opened.
    if (sourceManagerLoaded_ && library_.Loaded())
        library_.Entry()(&identity_, nullptr, DG_CONTROL, DAT_PARENT, MSG_CLOSEDSM, &hiddenHandle_);
    sourceManagerLoaded_ = false;
}

void Twain::FillList()
{
    sources_.clear();
    TW_IDENTITY source{};
    TW_UINT16 rc = library_.Entry()(&identity_, nullptr, DG_CONTROL, DAT_IDENTITY, MSG_GETFIRST, &source);
    // Enumeration stops at the first result other than success or at kMaxSources entries; each
    // round starts from a zeroed identity.
    while (rc == TWRC_SUCCESS && static_cast<int>(sources_.size()) < kMaxSources) {
        sources_.push_back(source);
        source = TW_IDENTITY{};
        rc = library_.Entry()(&identity_, nullptr, DG_CONTROL, DAT_IDENTITY, MSG_GETNEXT, &source);
    }
    listFilled_ = true;
}

int Twain::SourceCount()
{
    if (!library_.Loaded() || !sourceManagerLoaded_)
        return 0;
    if (!listFilled_)
        FillList();
    return static_cast<int>(sources_.size());
}

const TW_IDENTITY *Twain::Source(int index)
{
    // Calling SourceCount may fill the list; the returned pointer stays valid until the list is
    // next cleared.
    if (index < 0 || index >= SourceCount())
        return nullptr;
    return &sources_[static_cast<std::size_t>(index)];
}

std::optional<QStringList> Twain::Refresh()
{
    SetLibraryLoaded(false);
    SetLibraryLoaded(true);
    if (!LibraryLoaded())
        return std::nullopt;
    // If the manager does not open, the result is an empty list rather than nullopt.
    SetSourceManagerLoaded(true);
    QStringList names;
    const int count = SourceCount();
    for (int i = 0; i < count; ++i)
        names << DUdazOvaza::ProductNameOf(*Source(i));
    return names;
}
