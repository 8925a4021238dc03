/*
 * Keeps a table of connected applications keyed by the Id handed out when they open the manager,
 * and a catalogue of sources whose Ids are their one-based positions. Entry sends DAT_PARENT to
 * Parent, triplets with a destination to the matching open source, and identity triplets to
 * Identity. Each application gets its own condition code, which DAT_STATUS reports and then
 * clears. SANE devices are appended lazily, once per catalogue, and the SANE session is held until
 * the last application leaves with nothing open.
 */
#include "source_manager.h"

#include <QApplication>
#include <QStringList>
#include <cstring>
#include <set>
#include <string>

#include "manager_settings.h"
#include "sane_api.h"
#include "sane_source.h"
#include "select_source_dialog.h"
#include "virtual_flatbed.h"

namespace {

// Room for the field's terminating zero byte is kept.
constexpr std::size_t kProductNameBytes = sizeof(TW_STR32) - 1;

// Cuts UTF-8 text to the product-name field without splitting a character.
std::string fitProductName(std::string text)
{
    if (text.size() <= kProductNameBytes)
        return text;
    std::size_t cut = kProductNameBytes;
    // A byte of the form 10xxxxxx continues a character begun earlier, so backing up over such
    // bytes drops the whole character. For example, if a two-byte character starts at the last
    // kept byte, the cut moves back by one.
    while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80)
        --cut;
    return text.substr(0, cut);
}

std::string withoutOuterSpaces(const std::string &text)
{
    const auto first = text.find_first_not_of(' ');
    if (first == std::string::npos)
        return {};
    return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

}  // namespace

SourceManager::SourceManager() = default;

SourceManager::~SourceManager()
{
    // Sources are destroyed before the SANE session is released.
    sources_.clear();
    if (saneSession_)
        SaneSessionRelease();
}

bool SourceManager::AnySourceOpen() const
{
    for (const auto &source : sources_)
        if (source->IsOpen())
            return true;
    return false;
}

void SourceManager::Refresh()
{
    // Open sources keep their objects and Ids, so the catalogue is left alone, including any SANE
    // devices already listed.
    if (AnySourceOpen())
        return;
    sources_.clear();
    sources_.push_back(std::make_unique<VirtualFlatbed>());
    sources_.front()->SetId(1);
    saneListed_ = false;
}

void SourceManager::ListSaneSources()
{
    if (saneListed_ || !SaneEnabled())
        return;
    saneListed_ = true;
    if (!saneSession_)
        saneSession_ = SaneSessionAcquire();
    std::set<std::string> names;
    for (const auto &source : sources_)
        names.insert(source->ProductName().toStdString());
    for (const SaneDeviceInfo &device : SaneDevices()) {
        std::string base = withoutOuterSpaces(device.vendor + " " + device.model);
        if (base.empty())
            base = device.name;
        // Product names tell sources apart, so a second device of the
        // same model is numbered.
        std::string name = fitProductName(base);
        for (int n = 2; names.count(name); ++n) {
            const std::string suffix = " #" + std::to_string(n);
            // The base is shortened so the suffix still fits. If "Vendor Model" is already taken,
            // the next device becomes "Vendor Model #2", then "#3", until a name is free.
            name = fitProductName(base.substr(0, kProductNameBytes - suffix.size())) + suffix;
        }
        names.insert(name);
        sources_.push_back(std::make_unique<SaneSource>(device, name));
        // Appended: the Ids of sources already handed out stay.
        sources_.back()->SetId(static_cast<TW_UINT32>(sources_.size()));
    }
}

DataSource *SourceManager::Named(const char *name) const
{
    // The field may fill its array without a terminator, so the read stops at the array size.
    const std::size_t length = strnlen(name, sizeof(TW_STR32));
    const QString wanted = QString::fromUtf8(name, static_cast<qsizetype>(length));
    for (const auto &source : sources_)
        if (source->ProductName() == wanted)
            return source.get();
    return nullptr;
}

DataSource *SourceManager::ByProductName(const char *name)
{
    if (DataSource *source = Named(name))
        return source;
    ListSaneSources();
    return Named(name);
}

DataSource *SourceManager::StoredDefault() const
{
    const QByteArray stored = DefaultSourceName().toUtf8();
    // Looks only at sources already listed, so it never starts SANE.
    return stored.isEmpty() ? nullptr : Named(stored.constData());
}

DataSource *SourceManager::DefaultSource()
{
    if (DataSource *source = StoredDefault())
        return source;
    // A stored name missing from the current catalogue may belong to a SANE device, so SANE is
    // listed once and the lookup repeated. With no stored name, or still no match, the first
    // source, the flatbed, is used.
    if (!DefaultSourceName().isEmpty()) {
        ListSaneSources();
        if (DataSource *source = StoredDefault())
            return source;
    }
    return sources_.empty() ? nullptr : sources_.front().get();
}

TW_UINT16 SourceManager::Fail(Application &app, TW_UINT16 condition)
{
    app.condition = condition;
    return TWRC_FAILURE;
}

TW_UINT16 SourceManager::Entry(TW_IDENTITY *origin, TW_IDENTITY *dest, TW_UINT32 dg, TW_UINT16 dat,
                               TW_UINT16 msg, TW_MEMREF data)
{
    if (!origin)
        return TWRC_FAILURE;
    // DAT_PARENT is handled before the lookup because MSG_OPENDSM comes from an application not
    // yet in the table.
    if (dg == DG_CONTROL && dat == DAT_PARENT)
        return Parent(origin, msg, data);

    const TW_UINT32 appId = origin->Id;
    auto found = applications_.find(appId);
    if (found == applications_.end())
        return TWRC_FAILURE;
    Application &app = found->second;

    if (dest) {
        // Only a source this application opened takes its triplets.
        for (const auto &source : sources_)
            if (source->IsOpen() && source->Owner() == appId && source->Identity().Id == dest->Id) {
                return source->Entry(dg, dat, msg, data);
            }
        return Fail(app, TWCC_BADDEST);
    }
    if (dg != DG_CONTROL)
        return Fail(app, TWCC_BADPROTOCOL);
    if (dat == DAT_IDENTITY) {
        if (!data)
            return Fail(app, TWCC_BADVALUE);
        return Identity(app, appId, msg, static_cast<TW_IDENTITY *>(data));
    }
    // Reading the status hands back the last condition and resets it to success.
    if (dat == DAT_STATUS && msg == MSG_GET && data) {
        auto *status = static_cast<TW_STATUS *>(data);
        status->ConditionCode = app.condition;
        status->Reserved = 0;
        app.condition = TWCC_SUCCESS;
        return TWRC_SUCCESS;
    }
    return Fail(app, TWCC_BADPROTOCOL);
}

TW_UINT16 SourceManager::Parent(TW_IDENTITY *origin, TW_UINT16 msg, TW_MEMREF data)
{
    if (msg == MSG_OPENDSM) {
        if (!data)
            return TWRC_FAILURE;
        const TW_UINT32 previousId = origin->Id;  // packed: copied, never bound to a reference
        auto known = applications_.find(previousId);
        // The same record already registered under its Id means this application opened the
        // manager twice. Another record carrying that Id is a stale copy and gets a new Id.
        if (known != applications_.end() && known->second.record == origin)
            return Fail(known->second, TWCC_SEQERROR);
        // A fresh Id every time, whatever an earlier connection left in the record.
        const TW_UINT32 id = nextApplicationId_++;
        origin->Id = id;
        Application app;
        app.record = origin;
        // The data holds the parent window handle, copied out by its size.
        std::memcpy(&app.parent, data, sizeof app.parent);
        applications_[id] = app;
        Refresh();
        return TWRC_SUCCESS;
    }
    if (msg == MSG_CLOSEDSM) {
        const TW_UINT32 id = origin->Id;
        auto found = applications_.find(id);
        if (found == applications_.end())
            return TWRC_FAILURE;
        // Sources the application left open are closed for it.
        for (const auto &source : sources_)
            if (source->IsOpen() && source->Owner() == id)
                source->Close();
        applications_.erase(found);
        // The catalogue is dropped and SANE released only when the last application leaves with
        // nothing open. The next open rebuilds the catalogue through Refresh.
        if (applications_.empty() && saneSession_ && !AnySourceOpen()) {
            sources_.clear();
            saneListed_ = false;
            SaneSessionRelease();
            saneSession_ = false;
        }
        return TWRC_SUCCESS;
    }
    return TWRC_FAILURE;
}

TW_UINT16 SourceManager::Identity(Application &app, TW_UINT32 appId, TW_UINT16 msg, TW_IDENTITY *identity)
{
    switch (msg) {
    case MSG_GETFIRST:
        // Restarts the walk over a fresh catalogue that includes SANE's devices. The second
        // ListSaneSources after the fallthrough returns at once.
        app.cursor = 0;
        Refresh();
        ListSaneSources();
        [[fallthrough]];
    case MSG_GETNEXT:
        ListSaneSources();
        // The cursor belongs to each application, so two applications enumerate independently.
        if (app.cursor >= sources_.size())
            return TWRC_ENDOFLIST;
        *identity = sources_[app.cursor++]->Identity();
        return TWRC_SUCCESS;
    case MSG_GETDEFAULT: {
        DataSource *source = DefaultSource();
        if (!source)
            return Fail(app, TWCC_NODS);
        *identity = source->Identity();
        return TWRC_SUCCESS;
    }
    case MSG_OPENDS: {
        // An empty product name opens the default source. A named one may start SANE to find it.
        DataSource *source = identity->ProductName[0] ? ByProductName(identity->ProductName) : DefaultSource();
        if (!source)
            return Fail(app, TWCC_NODS);
        const TW_UINT16 rc = source->Open(appId);
        if (rc != TWRC_SUCCESS)
            return Fail(app, source->TakeCondition());
        *identity = source->Identity();
        return TWRC_SUCCESS;
    }
    case MSG_CLOSEDS:
        for (const auto &source : sources_)
            if (source->IsOpen() && source->Owner() == appId && source->Identity().Id == identity->Id) {
                source->Close();
                return TWRC_SUCCESS;
            }
        return Fail(app, TWCC_NODS);
    case MSG_USERSELECT:
        return UserSelect(appId, identity);
    default:
        return Fail(app, TWCC_BADPROTOCOL);
    }
}

TW_UINT16 SourceManager::UserSelect(TW_UINT32 appId, TW_IDENTITY *identity)
{
    Application &app = applications_[appId];
    // The dialog needs a widget application; a core-only application gets TWCC_BUMMER.
    if (!qobject_cast<QApplication *>(QCoreApplication::instance()))
        return Fail(app, TWCC_BUMMER);
    Refresh();
    ListSaneSources();
    if (sources_.empty())
        return Fail(app, TWCC_NODS);
    QStringList names;
    int current = 0;
    const DataSource *preselected = DefaultSource();
    for (std::size_t i = 0; i < sources_.size(); ++i) {
        names << sources_[i]->ProductName();
        if (sources_[i].get() == preselected)
            current = static_cast<int>(i);
    }
    const HWND parent = app.parent;
    const int chosen = RunSelectSourceDialog(names, current, WidgetOfHandle(parent));
    // The dialog ran an event loop: look everything up again.
    if (!applications_.count(appId))
        return TWRC_FAILURE;
    if (chosen < 0)
        return TWRC_CANCEL;
    // The choice is looked up again by name, because the catalogue may have been rebuilt while the
    // dialog ran.
    DataSource *source = ByProductName(names[chosen].toUtf8().constData());
    if (!source)
        return Fail(applications_[appId], TWCC_NODS);
    *identity = source->Identity();
    // The chosen source becomes the default for every later connection.
    SetDefaultSourceName(source->ProductName());
    return TWRC_SUCCESS;
}
