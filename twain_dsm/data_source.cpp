/*
 * Drives a source through states 3 to 7. Open moves it to 4, and MSG_ENABLEDS moves it to 5 and
 * starts a scan directly or from a dialog. Finished moves it to 6 and posts MSG_XFERREADY, a
 * transfer moves it to 7, and MSG_ENDXFER or MSG_RESET return it to 5. Entry routes each triplet
 * by group and data type, and every refusal goes through Fail, which keeps the condition until
 * DAT_STATUS reads it. The image, its outcome and the next memory row are shared by the native,
 * file and memory transfers.
 */
#include "data_source.h"

#include <QApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>
#include <QWidget>
#include <algorithm>
#include <cstring>

#include "global_memory.h"
#include "twain_records.h"

namespace {

// Restored on each open, by MSG_RESET, and reported by MSG_GETDEFAULT.
constexpr const char *kDefaultFileName = "TWAIN.TMP";
// Byte targets for memory strips; SetupMemoryTransfer rounds them down to whole rows.
constexpr std::uint32_t kPreferredStrip = 64 * 1024;
constexpr std::uint32_t kLargestStrip = 1024 * 1024;

}  // namespace

DataSource::DataSource(const TW_IDENTITY &identity) : identity_(identity)
{
    ResetCapabilities();
}

DataSource::~DataSource()
{
    // The QPointer is null once the dialog is destroyed, and deleting null does nothing, so a
    // dialog is never deleted twice.
    delete userInterface_.data();
}

QString DataSource::ProductName() const
{
    const std::string_view name = TextOf(identity_.ProductName);
    return QString::fromUtf8(name.data(), static_cast<qsizetype>(name.size()));
}

void DataSource::ResetCapabilities()
{
    capabilities_.Reset();
    fileName_ = kDefaultFileName;
}

TW_UINT16 DataSource::Fail(TW_UINT16 condition)
{
    condition_ = condition;
    return TWRC_FAILURE;
}

TW_UINT16 DataSource::TakeCondition()
{
    const TW_UINT16 condition = condition_;
    condition_ = TWCC_SUCCESS;
    return condition;
}

TW_UINT16 DataSource::Open(TW_UINT32 applicationId)
{
    // Only one session at a time: a second MSG_OPENDS fails while the state is 4 or more,
    // whichever application sends it.
    if (IsOpen())
        return Fail(TWCC_MAXCONNECTIONS);
    if (!OpenDevice())
        return Fail(TWCC_CHECKDEVICEONLINE);
    owner_ = applicationId;
    state_ = 4;
    // Settings from an earlier session do not carry over.
    ResetCapabilities();
    return TWRC_SUCCESS;
}

void DataSource::Close()
{
    if (!IsOpen())
        return;
    // A running scan is cancelled and the dialog dropped before the device hook runs.
    StopAcquiring();
    CloseDevice();
    state_ = 3;
    owner_ = 0;
}

void DataSource::StopAcquiring()
{
    if (scanning_)
        CancelScan();
    scanning_ = false;
    ++scanNumber_;
    image_.reset();
    delete userInterface_.data();
}

void DataSource::Post(TW_UINT16 message)
{
    PostMessage(parent_, kSourceNotifyMessage, identity_.Id, message);
}

void DataSource::BeginScan()
{
    scanning_ = true;
    image_.reset();
    StartScan();
}

void DataSource::Finished(Outcome outcome, std::optional<ScannedImage> image, TW_UINT16 condition)
{
    // A late result is ignored: after a cancel, MSG_DISABLEDS or an earlier Finished, either the
    // state is not 5 or scanning_ is false.
    if (state_ != 5 || !scanning_)
        return;
    scanning_ = false;
    // Image without an image becomes Failed. A failure reported with TWCC_SUCCESS gets
    // TWCC_OPERATIONERROR, so the transfer always has a condition to give.
    outcome_ = image ? outcome : (outcome == Outcome::Image ? Outcome::Failed : outcome);
    outcomeCondition_ = condition == TWCC_SUCCESS && outcome_ == Outcome::Failed ? TWCC_OPERATIONERROR : condition;
    image_ = std::move(image);
    // Memory transfers restart at row 0 for each new image.
    nextMemoryRow_ = 0;
    // Even a failed acquisition is announced: the transfer then tells why.
    state_ = 6;
    if (userInterface_)
        userInterface_->hide();
    Post(MSG_XFERREADY);
}

void DataSource::ShowUserInterface()
{
    // Without a QApplication no dialog can be shown, so the scan starts as if ShowUI were 0.
    auto *application = qobject_cast<QApplication *>(QCoreApplication::instance());
    if (!application) {
        BeginScan();
        return;
    }
    auto *dialog = new QDialog(WidgetOfHandle(parent_));
    dialog->setObjectName(QString::fromUtf8("SourceUserInterface"));
    dialog->setWindowTitle(ProductName());
    auto *layout = new QVBoxLayout(dialog);
    layout->addWidget(new QLabel(QString::fromUtf8("Place the boxes on the glass and press Scan."), dialog));
    auto *buttons = new QDialogButtonBox(dialog);
    QPushButton *scan = buttons->addButton(QString::fromUtf8("Scan"), QDialogButtonBox::AcceptRole);
    scan->setObjectName(QString::fromUtf8("ScanButton"));
    QPushButton *cancel = buttons->addButton(QString::fromUtf8("Cancel"), QDialogButtonBox::RejectRole);
    cancel->setObjectName(QString::fromUtf8("CancelButton"));
    layout->addWidget(buttons);
    QObject::connect(buttons, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
    QObject::connect(scan, &QPushButton::clicked, this, [this] {
        // Only in state 5 with no scan running, so a click while a scan runs or an image waits
        // does nothing.
        if (state_ == 5 && !scanning_)
            BeginScan();
    });
    // Closing the source's window asks the application to close the source.
    QObject::connect(dialog, &QDialog::rejected, this, [this] {
        // Only while enabled; in state 4 there is nothing to close.
        if (state_ >= 5)
            Post(MSG_CLOSEDSREQ);
    });
    userInterface_ = dialog;
    dialog->show();
}

TW_UINT16 DataSource::Entry(TW_UINT32 dg, TW_UINT16 dat, TW_UINT16 msg, TW_MEMREF data)
{
    if (!IsOpen())
        return Fail(TWCC_SEQERROR);
    // Every triplet needs a data pointer except DAT_IMAGEFILEXFER, whose file name comes from
    // DAT_SETUPFILEXFER.
    if (!data && !(dg == DG_IMAGE && dat == DAT_IMAGEFILEXFER))
        return Fail(TWCC_BADVALUE);
    if (dg == DG_CONTROL) {
        switch (dat) {
        case DAT_CAPABILITY:
            return Capability(msg, static_cast<TW_CAPABILITY *>(data));
        case DAT_USERINTERFACE:
            return UserInterface(msg, static_cast<TW_USERINTERFACE *>(data));
        case DAT_EVENT:
            if (msg != MSG_PROCESSEVENT)
                break;
            return ProcessEvent(static_cast<TW_EVENT *>(data));
        case DAT_PENDINGXFERS:
            return PendingTransfers(msg, static_cast<TW_PENDINGXFERS *>(data));
        case DAT_SETUPFILEXFER:
            return SetupFileTransfer(msg, static_cast<TW_SETUPFILEXFER *>(data));
        case DAT_SETUPMEMXFER:
            if (msg != MSG_GET)
                break;
            return SetupMemoryTransfer(static_cast<TW_SETUPMEMXFER *>(data));
        case DAT_STATUS:
            if (msg != MSG_GET)
                break;
            static_cast<TW_STATUS *>(data)->ConditionCode = TakeCondition();
            static_cast<TW_STATUS *>(data)->Reserved = 0;
            return TWRC_SUCCESS;
        default:
            break;
        }
    } else if (dg == DG_IMAGE && msg == MSG_GET) {
        switch (dat) {
        case DAT_IMAGEINFO:
            return ImageInfo(static_cast<TW_IMAGEINFO *>(data));
        case DAT_IMAGENATIVEXFER:
            return NativeTransfer(static_cast<TW_HANDLE *>(data));
        case DAT_IMAGEFILEXFER:
            return FileTransfer();
        case DAT_IMAGEMEMXFER:
            return MemoryTransfer(static_cast<TW_IMAGEMEMXFER *>(data));
        case DAT_PALETTE8:
            return Palette(static_cast<TW_PALETTE8 *>(data));
        default:
            break;
        }
    }
    // Any combination not routed above, including a known DAT with the wrong MSG, lands here.
    return Fail(TWCC_BADPROTOCOL);
}

TW_UINT16 DataSource::Capability(TW_UINT16 msg, TW_CAPABILITY *cap)
{
    // Set and reset only in state 4; queries work in every open state.
    const TW_UINT16 condition = capabilities_.Negotiate(msg, cap, state_ == 4);
    return condition == TWCC_SUCCESS ? TWRC_SUCCESS : Fail(condition);
}

TW_UINT16 DataSource::UserInterface(TW_UINT16 msg, TW_USERINTERFACE *ui)
{
    if (msg == MSG_ENABLEDS) {
        if (state_ != 4)
            return Fail(TWCC_SEQERROR);
        // Posted notifications go to this window.
        parent_ = ui->hParent;
        showUI_ = ui->ShowUI != 0;
        state_ = 5;
        if (showUI_)
            ShowUserInterface();
        else
            BeginScan();
        return TWRC_SUCCESS;
    }
    if (msg == MSG_DISABLEDS) {
        // Also from states 6 and 7: whatever is pending is dropped.
        if (state_ < 5)
            return Fail(TWCC_SEQERROR);
        StopAcquiring();
        state_ = 4;
        return TWRC_SUCCESS;
    }
    return Fail(TWCC_BADPROTOCOL);
}

TW_UINT16 DataSource::ProcessEvent(TW_EVENT *event)
{
    // Cleared first, so each event not claimed leaves MSG_NULL.
    event->TWMessage = MSG_NULL;
    const auto *msg = static_cast<const MSG *>(event->pEvent);
    if (state_ < 5 || !msg)
        return TWRC_NOTDSEVENT;
    // Only this source's own notification is claimed: the Id in wParam, and in lParam the message
    // Post sent.
    if (msg->message != kSourceNotifyMessage || msg->wParam != identity_.Id)
        return TWRC_NOTDSEVENT;
    event->TWMessage = static_cast<TW_UINT16>(msg->lParam);
    return TWRC_DSEVENT;
}

TW_UINT16 DataSource::PendingTransfers(TW_UINT16 msg, TW_PENDINGXFERS *pending)
{
    switch (msg) {
    case MSG_GET:
        // At most one image is ever pending.
        pending->Count = state_ >= 6 ? 1 : 0;
        pending->Reserved = 0;
        return TWRC_SUCCESS;
    case MSG_ENDXFER:
    case MSG_RESET:
        // MSG_ENDXFER is accepted from 6 or 7, MSG_RESET only from 6, before any transfer began.
        if (state_ < 6 || (msg == MSG_RESET && state_ != 6))
            return Fail(TWCC_SEQERROR);
        // One image per acquisition: after it nothing is pending.
        image_.reset();
        state_ = 5;
        pending->Count = 0;
        pending->Reserved = 0;
        // Showing the dialog again lets the user scan another image in state 5.
        if (userInterface_)
            userInterface_->show();
        return TWRC_SUCCESS;
    default:
        return Fail(TWCC_BADPROTOCOL);
    }
}

TW_UINT16 DataSource::SetupFileTransfer(TW_UINT16 msg, TW_SETUPFILEXFER *setup)
{
    switch (msg) {
    case MSG_GET:
    case MSG_GETDEFAULT: {
        // GETDEFAULT reports the default without changing fileName_.
        const QByteArray name = msg == MSG_GET ? fileName_ : QByteArray(kDefaultFileName);
        CopyText(setup->FileName, std::string_view(name.constData(), static_cast<std::size_t>(name.size())));
        setup->Format = TWFF_BMP;
        setup->VRefNum = 0;
        return TWRC_SUCCESS;
    }
    case MSG_SET: {
        if (state_ < 4 || state_ > 6)
            return Fail(TWCC_SEQERROR);
        const std::size_t length = strnlen(setup->FileName, sizeof setup->FileName);
        // An empty name, or one filling the whole field with no terminator, is refused, as is any
        // format but BMP.
        if (length == 0 || length == sizeof setup->FileName || setup->Format != TWFF_BMP)
            return Fail(TWCC_BADVALUE);
        fileName_ = QByteArray(setup->FileName, static_cast<qsizetype>(length));
        return TWRC_SUCCESS;
    }
    case MSG_RESET:
        if (state_ != 4)
            return Fail(TWCC_SEQERROR);
        fileName_ = kDefaultFileName;
        // Answers with the restored name just as MSG_GET would.
        return SetupFileTransfer(MSG_GET, setup);
    default:
        return Fail(TWCC_BADPROTOCOL);
    }
}

TW_UINT16 DataSource::SetupMemoryTransfer(TW_SETUPMEMXFER *setup)
{
    if (state_ > 6)
        return Fail(TWCC_SEQERROR);
    // Whole rows per strip, so the application's rows stay whole.
    const std::uint32_t row = image_ ? static_cast<std::uint32_t>(image_->RowBytes()) : 4;
    // The row size is 4 before an image exists. For 3000-byte rows, Preferred is 65536 / 3000 *
    // 3000 = 63000 and MaxBufSize is 349 * 3000 = 1047000; a row over 64 KiB makes Preferred one
    // row.
    const std::uint32_t preferred = std::max(row, kPreferredStrip / row * row);
    setup->MinBufSize = row;
    setup->Preferred = preferred;
    setup->MaxBufSize = std::max(preferred, kLargestStrip / row * row);
    return TWRC_SUCCESS;
}

std::optional<TW_UINT16> DataSource::NoImageAnswer()
{
    if (image_)
        return std::nullopt;
    // A cancel still moves to state 7, so the application ends it with MSG_ENDXFER; a failure
    // stays in 6 with the acquisition's condition.
    if (outcome_ == Outcome::Cancelled) {
        state_ = 7;
        return TWRC_CANCEL;
    }
    return Fail(outcomeCondition_);
}

TW_UINT16 DataSource::NativeTransfer(TW_HANDLE *image)
{
    if (state_ != 6 || capabilities_.XferMech() != TWSX_NATIVE)
        return Fail(TWCC_SEQERROR);
    if (auto answer = NoImageAnswer())
        return *answer;
    const std::vector<std::uint8_t> dib = DibOf(*image_);
    // GHND gives zero-filled movable memory. On success the handle goes to the application through
    // *image.
    HGLOBAL block = GlobalAlloc(GHND, dib.size());
    void *bytes = GlobalLock(block);
    // A failed allocation gives a null block, and locking it gives null, so both cases end here.
    if (!bytes) {
        GlobalFree(block);
        return Fail(TWCC_LOWMEMORY);
    }
    std::memcpy(bytes, dib.data(), dib.size());
    GlobalUnlock(block);
    *image = block;
    state_ = 7;
    return TWRC_XFERDONE;
}

TW_UINT16 DataSource::FileTransfer()
{
    if (state_ != 6 || capabilities_.XferMech() != TWSX_FILE)
        return Fail(TWCC_SEQERROR);
    if (auto answer = NoImageAnswer())
        return *answer;
    const std::vector<std::uint8_t> bmp = BmpFileOf(*image_);
    // fileName_ holds the 8-bit local name, decoded the same way QFile encodes paths.
    QFile file(QFile::decodeName(fileName_));
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
        file.write(reinterpret_cast<const char *>(bmp.data()), static_cast<qint64>(bmp.size())) !=
            static_cast<qint64>(bmp.size()))
        return Fail(TWCC_FILEWRITEERROR);
    state_ = 7;
    return TWRC_XFERDONE;
}

TW_UINT16 DataSource::MemoryTransfer(TW_IMAGEMEMXFER *strip)
{
    if ((state_ != 6 && state_ != 7) || capabilities_.XferMech() != TWSX_MEMORY)
        return Fail(TWCC_SEQERROR);
    if (auto answer = NoImageAnswer())
        return *answer;
    const TW_UINT32 flags = strip->Memory.Flags;
    // Only buffers the application owns are filled.
    if (!(flags & TWMF_APPOWNS))
        return Fail(TWCC_BADVALUE);
    auto *out = static_cast<std::uint8_t *>(strip->Memory.TheMem);
    std::uint64_t room = strip->Memory.Length;
    HGLOBAL locked = nullptr;
    // With TWMF_HANDLE, TheMem is a global handle: room is also capped by its real size, and the
    // handle is locked for the copy.
    if (flags & TWMF_HANDLE) {
        locked = strip->Memory.TheMem;
        room = std::min<std::uint64_t>(room, GlobalSize(locked));
        out = static_cast<std::uint8_t *>(GlobalLock(locked));
    }
    const std::size_t rowBytes = image_->RowBytes();
    const int rowsLeft = image_->height - nextMemoryRow_;
    // Whole rows that fit, capped by the rows left. A 70000-byte buffer with 3000-byte rows and
    // 500 rows left takes 23 rows.
    const int rows = static_cast<int>(std::min<std::uint64_t>(room / rowBytes, static_cast<std::uint64_t>(rowsLeft)));
    // A buffer smaller than one row, or a failed lock, fails without advancing nextMemoryRow_.
    if (!out || rows <= 0) {
        if (locked)
            GlobalUnlock(locked);
        return Fail(TWCC_BADVALUE);
    }
    CopyMemoryRows(*image_, nextMemoryRow_, rows, capabilities_.PixelFlavor(), out);
    if (locked)
        GlobalUnlock(locked);
    strip->Compression = TWCP_NONE;
    strip->BytesPerRow = static_cast<TW_UINT32>(rowBytes);
    strip->Columns = static_cast<TW_UINT32>(image_->width);
    strip->Rows = static_cast<TW_UINT32>(rows);
    strip->XOffset = 0;
    strip->YOffset = static_cast<TW_UINT32>(nextMemoryRow_);
    strip->BytesWritten = static_cast<TW_UINT32>(static_cast<std::size_t>(rows) * rowBytes);
    nextMemoryRow_ += rows;
    state_ = 7;
    // Earlier strips return TWRC_SUCCESS and the application asks again from state 7; the strip
    // holding the last row returns TWRC_XFERDONE.
    return nextMemoryRow_ >= image_->height ? TWRC_XFERDONE : TWRC_SUCCESS;
}

TW_UINT16 DataSource::ImageInfo(TW_IMAGEINFO *info)
{
    if (state_ < 6)
        return Fail(TWCC_SEQERROR);
    // A cancelled acquisition has no image to describe, so it is reported as TWCC_OPERATIONERROR.
    if (!image_)
        return Fail(outcome_ == Outcome::Cancelled ? TWCC_OPERATIONERROR : outcomeCondition_);
    *info = ImageInfoOf(*image_, capabilities_.Units());
    return TWRC_SUCCESS;
}

TW_UINT16 DataSource::Palette(TW_PALETTE8 *palette)
{
    if (!image_ || image_->pixelType != TWPT_PALETTE)
        return Fail(TWCC_BADPROTOCOL);
    std::memset(palette, 0, sizeof *palette);
    // Colors holds at most 256 entries, and each entry records its own index.
    palette->NumColors = static_cast<TW_UINT16>(std::min<std::size_t>(image_->palette.size(), 256));
    palette->PaletteType = TWPA_RGB;
    for (std::size_t i = 0; i < palette->NumColors; ++i) {
        const QRgb colour = image_->palette[i];
        palette->Colors[i] = {static_cast<TW_UINT8>(i), static_cast<TW_UINT8>(qRed(colour)),
                              static_cast<TW_UINT8>(qGreen(colour)), static_cast<TW_UINT8>(qBlue(colour))};
    }
    return TWRC_SUCCESS;
}
