#include "twain_lister.h"

#include <QDir>
#include <QFileInfo>
#include <QWidget>
#include <cstring>

#include "dudazovaza.h"

namespace {

// No manager lists this many sources; a longer enumeration is a broken one.
constexpr int kMaxSources = 1000;

template <std::size_t N> void copyText(char (&field)[N], const char *text)
{
    std::memset(field, 0, N);
    std::strncpy(field, text, N - 1);
}

}  // namespace

Twain::Twain(QObject *parent) : QObject(parent)
{
    identity_.Id = 0;
    identity_.Version.MajorNum = 1;
    identity_.Version.MinorNum = 0;
    identity_.Version.Language = TWLG_USERLOCALE;
    identity_.Version.Country = TWCY_USA;
    copyText(identity_.Version.Info, "Application name");
    identity_.ProtocolMajor = 1;
    identity_.ProtocolMinor = 9;
    identity_.SupportedGroups = DG_CONTROL | DG_IMAGE;
    copyText(identity_.Manufacturer, "Application manufacturer");
    copyText(identity_.ProductFamily, "App product family");
    copyText(identity_.ProductName, "App product name");

    hiddenWindow_ = std::make_unique<QWidget>();
    hiddenWindow_->resize(10, 10);
    hiddenHandle_ = WindowHandleOf(hiddenWindow_.get());
}

Twain::~Twain()
{
    SetLibraryLoaded(false);
    hiddenWindow_.reset();
}

void Twain::SetLibraryLoaded(bool value)
{
    if (!value) {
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
        if (library_.Entry()(&identity_, nullptr, DG_CONTROL, DAT_PARENT, MSG_OPENDSM, &hiddenHandle_) ==
            TWRC_SUCCESS) {
            sourceManagerLoaded_ = true;
            listFilled_ = false;
        }
        return;
    }
    sources_.clear();
    listFilled_ = false;
    if (sourceManagerLoaded_ && library_.Loaded())
        library_.Entry()(&identity_, nullptr, DG_CONTROL, DAT_PARENT, MSG_CLOSEDSM, &hiddenHandle_);
    sourceManagerLoaded_ = false;
}

void Twain::FillList()
{
    sources_.clear();
    TW_IDENTITY source{};
    TW_UINT16 rc = library_.Entry()(&identity_, nullptr, DG_CONTROL, DAT_IDENTITY, MSG_GETFIRST, &source);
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
    SetSourceManagerLoaded(true);
    QStringList names;
    const int count = SourceCount();
    for (int i = 0; i < count; ++i)
        names << DUdazOvaza::ProductNameOf(*Source(i));
    return names;
}
