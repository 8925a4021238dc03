/*
 * Plays the TWAIN manager and a single source for tests through one process-wide instance. Each
 * call arriving through ScriptedDsmEntry is appended to record as "GROUP/DAT/MSG" plus details,
 * then answered by the first queued scripted action for that triplet or by Standard. Standard
 * keeps shared state between calls: the image, capability values, source list, pending-transfer
 * count and a row cursor for memory transfers, so ENABLEDS, SETUPMEMXFER, IMAGEMEMXFER and
 * PENDINGXFERS/ENDXFER see each other's effects. Reset restores every default and must run before
 * each test.
 */
#include "scripted_manager.h"

#include <QBuffer>
#include <QFile>
#include <cstring>

#include "global_memory.h"
#include "twain_records.h"

namespace {

QString groupName(TW_UINT32 dg)
{
    // Only CONTROL and IMAGE get names; other groups appear as decimal numbers. These strings form
    // the keys tests pass to Answer and Return, e.g. "CONTROL/CAPABILITY/SET".
    return dg == DG_CONTROL ? QStringLiteral("CONTROL") : dg == DG_IMAGE ? QStringLiteral("IMAGE") : QString::number(dg);
}

QString datName(TW_UINT16 dat)
{
    switch (dat) {
    case DAT_CAPABILITY: return QStringLiteral("CAPABILITY");
    case DAT_EVENT: return QStringLiteral("EVENT");
    case DAT_IDENTITY: return QStringLiteral("IDENTITY");
    case DAT_PARENT: return QStringLiteral("PARENT");
    case DAT_PENDINGXFERS: return QStringLiteral("PENDINGXFERS");
    case DAT_SETUPMEMXFER: return QStringLiteral("SETUPMEMXFER");
    case DAT_SETUPFILEXFER: return QStringLiteral("SETUPFILEXFER");
    case DAT_STATUS: return QStringLiteral("STATUS");
    case DAT_USERINTERFACE: return QStringLiteral("USERINTERFACE");
    case DAT_IMAGEINFO: return QStringLiteral("IMAGEINFO");
    case DAT_IMAGEMEMXFER: return QStringLiteral("IMAGEMEMXFER");
    case DAT_IMAGENATIVEXFER: return QStringLiteral("IMAGENATIVEXFER");
    case DAT_IMAGEFILEXFER: return QStringLiteral("IMAGEFILEXFER");
    case DAT_PALETTE8: return QStringLiteral("PALETTE8");
    // Unnamed codes appear in hexadecimal, so a script must spell them the same way to match.
    default: return QString::number(dat, 16);
    }
}

QString msgName(TW_UINT16 msg)
{
    switch (msg) {
    case MSG_GET: return QStringLiteral("GET");
    case MSG_GETCURRENT: return QStringLiteral("GETCURRENT");
    case MSG_GETDEFAULT: return QStringLiteral("GETDEFAULT");
    case MSG_GETFIRST: return QStringLiteral("GETFIRST");
    case MSG_GETNEXT: return QStringLiteral("GETNEXT");
    case MSG_SET: return QStringLiteral("SET");
    case MSG_RESET: return QStringLiteral("RESET");
    case MSG_OPENDSM: return QStringLiteral("OPENDSM");
    case MSG_CLOSEDSM: return QStringLiteral("CLOSEDSM");
    case MSG_OPENDS: return QStringLiteral("OPENDS");
    case MSG_CLOSEDS: return QStringLiteral("CLOSEDS");
    case MSG_USERSELECT: return QStringLiteral("USERSELECT");
    case MSG_DISABLEDS: return QStringLiteral("DISABLEDS");
    case MSG_ENABLEDS: return QStringLiteral("ENABLEDS");
    case MSG_PROCESSEVENT: return QStringLiteral("PROCESSEVENT");
    case MSG_ENDXFER: return QStringLiteral("ENDXFER");
    default: return QString::number(msg, 16);
    }
}

QString capName(TW_UINT16 cap)
{
    switch (cap) {
    case ICAP_XFERMECH: return QStringLiteral("ICAP_XFERMECH");
    case ICAP_UNITS: return QStringLiteral("ICAP_UNITS");
    case ICAP_PIXELFLAVOR: return QStringLiteral("ICAP_PIXELFLAVOR");
    case CAP_FEEDERENABLED: return QStringLiteral("CAP_FEEDERENABLED");
    case CAP_AUTOFEED: return QStringLiteral("CAP_AUTOFEED");
    default: return QString::number(cap, 16);
    }
}

QString productName(const TW_IDENTITY &identity)
{
    const std::string_view name = TextOf(identity.ProductName);
    return QString::fromUtf8(name.data(), static_cast<qsizetype>(name.size()));
}

void setProductName(TW_IDENTITY &identity, const QString &name)
{
    const QByteArray bytes = name.toUtf8();
    CopyText(identity.ProductName, std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())));
}

}  // namespace

// Copies the bytes into a movable zero-filled global block and returns it unlocked; this code does
// not free it.
TW_HANDLE DibBlock(const QByteArray &dib)
{
    TW_HANDLE block = GlobalAlloc(GHND, static_cast<SIZE_T>(dib.size()));
    std::memcpy(GlobalLock(block), dib.constData(), static_cast<std::size_t>(dib.size()));
    GlobalUnlock(block);
    return block;
}

ScriptedManager &ScriptedManager::Instance()
{
    // A function-local static, so the exported entry points and the tests share one manager.
    static ScriptedManager instance;
    return instance;
}

void ScriptedManager::Reset()
{
    *this = ScriptedManager();
    image = QImage(5, 3, QImage::Format_RGB888);
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            image.setPixel(x, y, qRgb(40 * x + 10, 90 * y + 5, 200 - 30 * x));
    capabilities = {{ICAP_XFERMECH, TWSX_NATIVE}, {ICAP_UNITS, TWUN_INCHES}, {ICAP_PIXELFLAVOR, TWPF_CHOCOLATE},
                    {CAP_FEEDERENABLED, 0}, {CAP_AUTOFEED, 0}};
}

void ScriptedManager::Answer(const QString &triplet, ScriptedAction action, int times)
{
    // Actions queue per triplet in call order; times counts remaining uses, and zero or negative
    // keeps an action forever because Entry only counts down positive values.
    overrides_[triplet].push_back({std::move(action), times});
}

void ScriptedManager::Return(const QString &triplet, TW_UINT16 rc, int times)
{
    Answer(triplet, [rc](const ScriptedCall &) { return rc; }, times);
}

TW_INT16 ScriptedManager::PixelType() const
{
    // Any format not listed, including the RGB888 that Reset sets, is reported as RGB.
    switch (image.format()) {
    case QImage::Format_Mono:
    case QImage::Format_MonoLSB:
        return TWPT_BW;
    case QImage::Format_Grayscale8:
        return TWPT_GRAY;
    case QImage::Format_Indexed8:
        return TWPT_PALETTE;
    default:
        return TWPT_RGB;
    }
}

QByteArray ScriptedManager::Dib() const
{
    QByteArray file;
    QBuffer buffer(&file);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "BMP");
    // Dropping the 14-byte BMP file header leaves the info header followed by the pixels, the
    // layout a native transfer hands over.
    return file.mid(14);
}

QString ScriptedManager::Details(TW_UINT16 dat, TW_UINT16 msg, const ScriptedCall &call) const
{
    if (dat == DAT_CAPABILITY && call.data) {
        const auto *cap = static_cast<const TW_CAPABILITY *>(call.data);
        QString text = QLatin1Char(' ') + capName(cap->Cap);
        TW_ONEVALUE value{};
        // On SET, a container that reads as one value adds its item, e.g. " ICAP_XFERMECH=2";
        // ConType is shown in hex only when it is not ONEVALUE.
        if (msg == MSG_SET && ReadOneValue(cap->hContainer, value))
            text += QStringLiteral("=%1").arg(value.Item);
        if (cap->ConType != TWON_ONEVALUE)
            text += QStringLiteral(" ConType=%1").arg(cap->ConType, 0, 16);
        return text;
    }
    if (dat == DAT_USERINTERFACE && call.data)
        return QStringLiteral(" ShowUI=%1").arg(static_cast<const TW_USERINTERFACE *>(call.data)->ShowUI);
    if (dat == DAT_IDENTITY && msg == MSG_OPENDS && call.data) {
        const QString name = productName(*static_cast<const TW_IDENTITY *>(call.data));
        return name.isEmpty() ? QString() : QLatin1Char(' ') + name;
    }
    if (dat == DAT_SETUPFILEXFER && msg == MSG_SET && call.data) {
        const auto *setup = static_cast<const TW_SETUPFILEXFER *>(call.data);
        return QStringLiteral(" %1 Format=%2").arg(QString::fromUtf8(setup->FileName)).arg(setup->Format);
    }
    return {};
}

TW_UINT16 ScriptedManager::Entry(TW_IDENTITY *origin, TW_IDENTITY *dest, TW_UINT32 dg, TW_UINT16 dat, TW_UINT16 msg,
                                 TW_MEMREF data)
{
    const ScriptedCall call{origin, dest, data};
    const QString triplet = groupName(dg) + QLatin1Char('/') + datName(dat) + QLatin1Char('/') + msgName(msg);
    // Manager triplets go without a destination, source triplets to the open source.
    const bool toManager = dat == DAT_PARENT || (dat == DAT_IDENTITY && dg == DG_CONTROL);
    QString text = triplet + Details(dat, msg, call);
    if (toManager ? dest != nullptr : (!dest || dest->Id != kScriptedSourceId))
        text += QStringLiteral(" !dest");
    // Recording happens before dispatch, so overridden calls are logged too.
    record << text;

    auto found = overrides_.find(triplet);
    if (found != overrides_.end() && !found->second.empty()) {
        Override &next = found->second.front();
        // The action is copied first because erasing the entry destroys next; times 2 serves two
        // calls, then the next override or Standard takes over.
        ScriptedAction action = next.action;
        if (next.times > 0 && --next.times == 0)
            found->second.erase(found->second.begin());
        return action(call);
    }
    return Standard(dg, dat, msg, call);
}

TW_UINT16 ScriptedManager::Standard(TW_UINT32 dg, TW_UINT16 dat, TW_UINT16 msg, const ScriptedCall &call)
{
    if (dg == DG_CONTROL && dat == DAT_PARENT) {
        if (msg == MSG_OPENDSM)
            call.origin->Id = 1;
        return TWRC_SUCCESS;
    }
    if (dg == DG_CONTROL && dat == DAT_IDENTITY) {
        auto *identity = static_cast<TW_IDENTITY *>(call.data);
        switch (msg) {
        case MSG_OPENDS: {
            // The requested name is read before the identity is cleared; an empty name opens the
            // first listed source, or an empty name when the list is empty.
            const QString wanted = productName(*identity);
            *identity = TW_IDENTITY{};
            identity->Id = kScriptedSourceId;
            setProductName(*identity, wanted.isEmpty() ? sources.value(0) : wanted);
            return TWRC_SUCCESS;
        }
        case MSG_USERSELECT:
            // A negative choice cancels; otherwise ids are 20 plus the list index.
            if (userSelectChoice < 0)
                return TWRC_CANCEL;
            *identity = TW_IDENTITY{};
            identity->Id = 20 + static_cast<TW_UINT32>(userSelectChoice);
            setProductName(*identity, sources.value(userSelectChoice));
            return TWRC_SUCCESS;
        // GETFIRST rewinds the cursor and falls into GETNEXT: with two sources, GETFIRST gives id
        // 20, GETNEXT 21, and the next GETNEXT ENDOFLIST.
        case MSG_GETFIRST:
            cursor_ = 0;
            [[fallthrough]];
        case MSG_GETNEXT:
            if (cursor_ >= static_cast<std::size_t>(sources.size()))
                return TWRC_ENDOFLIST;
            *identity = TW_IDENTITY{};
            identity->Id = 20 + static_cast<TW_UINT32>(cursor_);
            setProductName(*identity, sources.value(static_cast<qsizetype>(cursor_++)));
            return TWRC_SUCCESS;
        default:
            return TWRC_SUCCESS;
        }
    }
    if (dg == DG_CONTROL && dat == DAT_CAPABILITY) {
        auto *cap = static_cast<TW_CAPABILITY *>(call.data);
        if (msg == MSG_SET) {
            TW_ONEVALUE value{};
            if (!ReadOneValue(cap->hContainer, value))
                return TWRC_FAILURE;
            // ignoreSet lets a test have SET succeed while the value stays unchanged; operator[]
            // inserts false for capabilities not listed.
            if (!ignoreSet[cap->Cap])
                capabilities[cap->Cap] = value.Item;
            return TWRC_SUCCESS;
        }
        // Every non-SET message answers with the current value as a fresh ONEVALUE; the two feeder
        // capabilities are BOOL, all others UINT16, and unknown capabilities read 0.
        const TW_UINT16 type = cap->Cap == CAP_FEEDERENABLED || cap->Cap == CAP_AUTOFEED ? TWTY_BOOL : TWTY_UINT16;
        cap->ConType = TWON_ONEVALUE;
        cap->hContainer = NewOneValue(type, capabilities[cap->Cap]);
        return TWRC_SUCCESS;
    }
    if (dg == DG_CONTROL && dat == DAT_USERINTERFACE) {
        if (msg == MSG_ENABLEDS) {
            // Enabling starts a fresh batch: the pending count is reloaded and memory transfers
            // restart at row 0.
            enabledParent = static_cast<TW_USERINTERFACE *>(call.data)->hParent;
            remaining_ = pending;
            nextRow_ = 0;
            if (readyOnEnable)
                PostMessage(enabledParent, kScriptedNotify, 0, enableMessage);
        }
        return TWRC_SUCCESS;
    }
    if (dg == DG_CONTROL && dat == DAT_EVENT) {
        auto *event = static_cast<TW_EVENT *>(call.data);
        const auto *msgRecord = static_cast<const MSG *>(event->pEvent);
        if (msgRecord && msgRecord->message == kScriptedNotify) {
            event->TWMessage = static_cast<TW_UINT16>(msgRecord->lParam);
            return TWRC_DSEVENT;
        }
        event->TWMessage = MSG_NULL;
        return TWRC_NOTDSEVENT;
    }
    if (dg == DG_CONTROL && dat == DAT_PENDINGXFERS) {
        auto *pendingXfers = static_cast<TW_PENDINGXFERS *>(call.data);
        // ENDXFER counts one transfer down, and every other message sets the count to 0; pending 2
        // gives 1 after the first ENDXFER and 0 after the second.
        remaining_ = msg == MSG_ENDXFER && remaining_ > 0 ? remaining_ - 1 : 0;
        nextRow_ = 0;
        pendingXfers->Count = static_cast<TW_UINT16>(remaining_);
        return TWRC_SUCCESS;
    }
    if (dg == DG_CONTROL && dat == DAT_SETUPFILEXFER) {
        auto *setup = static_cast<TW_SETUPFILEXFER *>(call.data);
        if (msg == MSG_SET) {
            // The stored name is what a later file transfer writes to.
            setFileName = QString::fromUtf8(setup->FileName);
            return TWRC_SUCCESS;
        }
        const QByteArray name = defaultFileName.toUtf8();
        CopyText(setup->FileName, std::string_view(name.constData(), static_cast<std::size_t>(name.size())));
        setup->Format = TWFF_BMP;
        return TWRC_SUCCESS;
    }
    if (dg == DG_CONTROL && dat == DAT_SETUPMEMXFER) {
        auto *setup = static_cast<TW_SETUPMEMXFER *>(call.data);
        // Two DWORD-padded rows: 5 pixels at 24 bits give 16 bytes per row, so 32.
        const auto twoRows = static_cast<TW_UINT32>((image.width() * image.depth() + 31) / 32 * 4 * 2);
        const TW_UINT32 strip = preferred ? preferred : twoRows;
        *setup = {4, strip * 16, strip};
        return TWRC_SUCCESS;
    }
    if (dg == DG_IMAGE && dat == DAT_IMAGENATIVEXFER) {
        *static_cast<TW_HANDLE *>(call.data) = DibBlock(Dib());
        return TWRC_XFERDONE;
    }
    if (dg == DG_IMAGE && dat == DAT_IMAGEFILEXFER) {
        // Unlike Dib, the complete BMP file, header included, is written to the set name or else
        // the default; the file closes when it goes out of scope.
        QFile file(setFileName.isEmpty() ? defaultFileName : setFileName);
        if (!file.open(QIODevice::WriteOnly))
            return TWRC_FAILURE;
        QByteArray bmp;
        QBuffer buffer(&bmp);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, "BMP");
        file.write(bmp);
        return TWRC_XFERDONE;
    }
    if (dg == DG_IMAGE && dat == DAT_IMAGEINFO) {
        auto *info = static_cast<TW_IMAGEINFO *>(call.data);
        *info = TW_IMAGEINFO{};
        info->XResolution = {300, 0};
        info->YResolution = {300, 0};
        info->ImageWidth = image.width();
        info->ImageLength = image.height();
        info->PixelType = PixelType();
        // 24 bits for RGB, 1 for black and white, 8 for grey and palette.
        info->BitsPerPixel = static_cast<TW_INT16>(PixelType() == TWPT_RGB ? 24 : PixelType() == TWPT_BW ? 1 : 8);
        info->SamplesPerPixel = static_cast<TW_INT16>(PixelType() == TWPT_RGB ? 3 : 1);
        return TWRC_SUCCESS;
    }
    if (dg == DG_IMAGE && dat == DAT_PALETTE8) {
        auto *palette = static_cast<TW_PALETTE8 *>(call.data);
        const QList<QRgb> table = image.colorTable();
        palette->NumColors = static_cast<TW_UINT16>(table.size());
        palette->PaletteType = TWPA_RGB;
        // Copies at most 256 entries, each tagged with its index.
        for (qsizetype i = 0; i < table.size() && i < 256; ++i)
            palette->Colors[i] = {static_cast<TW_UINT8>(i), static_cast<TW_UINT8>(qRed(table[i])),
                                  static_cast<TW_UINT8>(qGreen(table[i])), static_cast<TW_UINT8>(qBlue(table[i]))};
        return TWRC_SUCCESS;
    }
    if (dg == DG_IMAGE && dat == DAT_IMAGEMEMXFER) {
        // Rows top first, padded like DIB rows, as the component expects.
        auto *strip = static_cast<TW_IMAGEMEMXFER *>(call.data);
        const TW_INT16 type = PixelType();
        const int bits = type == TWPT_RGB ? 24 : type == TWPT_BW ? 1 : 8;
        const int rowBytes = (image.width() * bits + 31) / 32 * 4;
        // As many whole rows as fit in the buffer and remain: a 32-byte buffer on the 5×3 RGB
        // image gives rows 0–1 with SUCCESS, then row 2 with XFERDONE. A buffer smaller than one
        // row, or a finished image, gives FAILURE.
        const int rows = std::min<int>(static_cast<int>(strip->Memory.Length) / rowBytes, image.height() - nextRow_);
        if (rows <= 0)
            return TWRC_FAILURE;
        auto *out = static_cast<unsigned char *>(strip->Memory.TheMem);
        const bool vanilla = capabilities[ICAP_PIXELFLAVOR] == TWPF_VANILLA;
        for (int r = 0; r < rows; ++r) {
            const int y = nextRow_ + r;
            unsigned char *row = out + r * rowBytes;
            // Zeroing clears the row padding and all black-and-white bits before any are set.
            std::memset(row, 0, static_cast<std::size_t>(rowBytes));
            for (int x = 0; x < image.width(); ++x) {
                const QRgb colour = image.pixel(x, y);
                if (type == TWPT_RGB) {
                    row[3 * x] = static_cast<unsigned char>(qRed(colour));
                    row[3 * x + 1] = static_cast<unsigned char>(qGreen(colour));
                    row[3 * x + 2] = static_cast<unsigned char>(qBlue(colour));
                } else if (type == TWPT_BW) {
                    const bool white = qRed(colour) > 127;
                    // Bits are packed most significant first; a set bit means white under
                    // CHOCOLATE and black under VANILLA.
                    if (white != vanilla)
                        row[x / 8] |= static_cast<unsigned char>(0x80 >> (x % 8));
                } else if (type == TWPT_GRAY) {
                    row[x] = static_cast<unsigned char>(qGray(colour));
                } else {
                    row[x] = static_cast<unsigned char>(image.pixelIndex(x, y));
                }
            }
        }
        strip->BytesPerRow = static_cast<TW_UINT32>(rowBytes);
        strip->Rows = static_cast<TW_UINT32>(rows);
        // YOffset is the image row where this strip starts.
        strip->YOffset = static_cast<TW_UINT32>(nextRow_);
        strip->BytesWritten = static_cast<TW_UINT32>(rows * rowBytes);
        nextRow_ += rows;
        return nextRow_ >= image.height() ? TWRC_XFERDONE : TWRC_SUCCESS;
    }
    return TWRC_SUCCESS;
}

// Called by the forwarding library.
extern "C" __attribute__((visibility("default"))) TW_UINT16 ScriptedDsmEntry(TW_IDENTITY *origin, TW_IDENTITY *dest,
                                                                            TW_UINT32 dg, TW_UINT16 dat, TW_UINT16 msg,
                                                                            TW_MEMREF data)
{
    // Exported with C linkage and default visibility so it can be found by name at run time.
    return ScriptedManager::Instance().Entry(origin, dest, dg, dat, msg, data);
}

extern "C" __attribute__((visibility("default"))) void ScriptedDsmNote(const char *what)
{
    // Notes join the same record as the triplets, so tests can check when a library was loaded or
    // unloaded relative to the calls.
    ScriptedManager::Instance().record << QString::fromUtf8(what);
}
