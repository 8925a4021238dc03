// Twain: lists the product names of the installed TWAIN data sources. It is a
// TWAIN client of its own, with its own identity and manager connection,
// which stays open between refreshes and does not disturb the acquisition
// component's connection.
#pragma once

#include <QObject>
#include <QString>
#include <QStringList>
#include <memory>
#include <optional>
#include <vector>

#include "dsm_library.h"
#include "twain_types.h"
#include "window_messages.h"

class QWidget;

class Twain : public QObject {
    Q_OBJECT

public:
    explicit Twain(QObject *parent = nullptr);
    ~Twain() override;

    bool LibraryLoaded() const { return library_.Loaded(); }
    // True finds and loads the manager library from the five search places;
    // false closes the manager, empties the list and unloads the library.
    void SetLibraryLoaded(bool value);
    bool SourceManagerLoaded() const { return sourceManagerLoaded_; }
    void SetSourceManagerLoaded(bool value);

    // Number of installed sources; fills the list on first use after the
    // manager opened. 0 while library or manager is not loaded.
    int SourceCount();
    // The i-th source, nullptr outside 0 .. SourceCount() - 1.
    const TW_IDENTITY *Source(int index);

    // The window's refresh: unload, reload, open the manager and read every
    // product name in the manager's order. nullopt when the library did not
    // load, so the caller keeps the list it shows.
    std::optional<QStringList> Refresh();

    const TW_IDENTITY &ApplicationIdentity() const { return identity_; }
    // Where the library was found, empty when none was.
    QString LibraryPath() const { return libraryPath_; }

private:
    void FillList();

    DsmLibrary library_;
    QString libraryPath_;
    bool sourceManagerLoaded_ = false;
    TW_IDENTITY identity_{};
    std::unique_ptr<QWidget> hiddenWindow_;
    HWND hiddenHandle_ = nullptr;
    std::vector<TW_IDENTITY> sources_;
    bool listFilled_ = false;
};
