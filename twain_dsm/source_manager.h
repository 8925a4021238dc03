// The data source manager: the applications that opened it, the catalogue of
// sources (the virtual flatbed first, then one per SANE device, in SANE's
// order) and the routing of every triplet. SANE is started only when the
// sources are listed or a source other than the flatbed is asked for, so a
// scan from the flatbed never waits for SANE's network discovery.
#pragma once

#include <map>
#include <memory>
#include <vector>

#include "data_source.h"
#include "twain_types.h"
#include "window_messages.h"

class SourceManager {
public:
    SourceManager();
    ~SourceManager();
    SourceManager(const SourceManager &) = delete;
    SourceManager &operator=(const SourceManager &) = delete;

    TW_UINT16 Entry(TW_IDENTITY *origin, TW_IDENTITY *dest, TW_UINT32 dg, TW_UINT16 dat, TW_UINT16 msg,
                    TW_MEMREF data);

private:
    struct Application {
        const TW_IDENTITY *record = nullptr;  // tells a reopening application from a stale Id
        HWND parent = nullptr;
        TW_UINT16 condition = TWCC_SUCCESS;
        std::size_t cursor = 0;
    };

    TW_UINT16 Parent(TW_IDENTITY *origin, TW_UINT16 msg, TW_MEMREF data);
    TW_UINT16 Identity(Application &app, TW_UINT32 appId, TW_UINT16 msg, TW_IDENTITY *identity);
    TW_UINT16 UserSelect(TW_UINT32 appId, TW_IDENTITY *identity);
    TW_UINT16 Fail(Application &app, TW_UINT16 condition);
    // Rebuilds the catalogue unless a source is open: the virtual flatbed
    // alone, SANE's devices being added only when they are wanted.
    void Refresh();
    // Starts SANE and adds its devices, once per catalogue: for listing
    // the sources and for finding a source that is not the flatbed.
    void ListSaneSources();
    DataSource *DefaultSource();
    DataSource *ByProductName(const char *name);
    DataSource *StoredDefault() const;
    DataSource *Named(const char *name) const;
    bool AnySourceOpen() const;

    std::map<TW_UINT32, Application> applications_;
    std::vector<std::unique_ptr<DataSource>> sources_;
    TW_UINT32 nextApplicationId_ = 1;
    bool saneSession_ = false;
    bool saneListed_ = false;
};
