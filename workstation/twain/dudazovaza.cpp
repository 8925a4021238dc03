#include "dudazovaza.h"

#include <QMetaMethod>
#include <QWidget>
#include <cstring>
#include <typeinfo>

#include "dib_image.h"

namespace {

// Copies a text into a TWAIN string field, cut so that a NUL always ends it.
template <std::size_t N> void copyText(char (&field)[N], const char *text)
{
    std::memset(field, 0, N);
    std::strncpy(field, text, N - 1);
}

// The Item of a TW_ONEVALUE container; false when the block is not one.
bool readContainerItem(HGLOBAL container, TW_UINT32 &item)
{
    item = 0;
    if (GlobalSize(container) < sizeof(TW_ONEVALUE))
        return false;
    const void *bytes = GlobalLock(container);
    if (!bytes)
        return false;
    TW_ONEVALUE value;
    std::memcpy(&value, bytes, sizeof value);
    GlobalUnlock(container);
    item = value.Item;
    return true;
}

bool writeContainer(HGLOBAL container, TW_UINT16 itemType, TW_UINT32 item)
{
    if (GlobalSize(container) < sizeof(TW_ONEVALUE))
        return false;
    void *bytes = GlobalLock(container);
    if (!bytes)
        return false;
    const TW_ONEVALUE value{itemType, item};
    std::memcpy(bytes, &value, sizeof value);
    GlobalUnlock(container);
    return true;
}

}  // namespace

DUdazOvaza::DUdazOvaza(QObject *owner) : QObject(owner)
{
    auto *widget = qobject_cast<QWidget *>(owner);
    if (!widget)
        throw std::bad_cast();
    owner_ = widget;
    ownerHandle_ = WindowHandleOf(widget);

    appIdentity_.Id = 0;
    appIdentity_.Version.MajorNum = 4;
    appIdentity_.Version.MinorNum = 0;
    appIdentity_.Version.Language = TWLG_CHINESE_SIMPLIFIED;
    appIdentity_.Version.Country = TWCY_CHINA;
    copyText(appIdentity_.Version.Info, "DUdazOvaza 4.0");
    appIdentity_.ProtocolMajor = 1;
    appIdentity_.ProtocolMinor = 7;
    appIdentity_.SupportedGroups = DG_CONTROL | DG_IMAGE;
    copyText(appIdentity_.Manufacturer, "Velmora");
    copyText(appIdentity_.ProductFamily, "Orvanta Workstation");
    copyText(appIdentity_.ProductName, "DUdazOvaza TWAIN Component");
}

DUdazOvaza::~DUdazOvaza()
{
    CloseAll();
}

QString DUdazOvaza::ProductNameOf(const TW_IDENTITY &identity)
{
    const std::size_t length = strnlen(identity.ProductName, sizeof identity.ProductName);
    return QString::fromUtf8(identity.ProductName, static_cast<qsizetype>(length));
}

TW_UINT16 DUdazOvaza::Call(TW_IDENTITY *dest, TW_UINT32 dg, TW_UINT16 dat, TW_UINT16 msg, TW_MEMREF data)
{
    DSMENTRYPROC entry = library_.Entry();
    if (!entry)
        return TWRC_FAILURE;
    return entry(&appIdentity_, dest, dg, dat, msg, data);
}

TW_UINT16 DUdazOvaza::CallSource(TW_UINT32 dg, TW_UINT16 dat, TW_UINT16 msg, TW_MEMREF data)
{
    return Call(&sourceIdentity_, dg, dat, msg, data);
}

void DUdazOvaza::ReportError(const QString &text, bool fatal)
{
    if (fatal)
        CloseAll();
    emit OnErrorMessage(this, text);
}

bool DUdazOvaza::Captured() const
{
    return isSignalConnected(QMetaMethod::fromSignal(&DUdazOvaza::OnCaptrue));
}

bool DUdazOvaza::FileNameWanted() const
{
    return isSignalConnected(QMetaMethod::fromSignal(&DUdazOvaza::OnFileNameNeeded));
}

TW_UINT16 DUdazOvaza::OpenDSM()
{
    if (dsmOpen_)
        return TWRC_FAILURE;
    if (!library_.LoadBySearchOrder()) {
        ReportError(QStringLiteral("Error in Open, LoadLibrary, or GetProcAddress."), true);
        return TWRC_FAILURE;
    }
    const TW_UINT16 rc = Call(nullptr, DG_CONTROL, DAT_PARENT, MSG_OPENDSM, &ownerHandle_);
    if (rc == TWRC_SUCCESS) {
        dsmOpen_ = true;
    } else {
        // A manager that would not open is not kept loaded.
        library_.Unload();
        ReportError(QStringLiteral("Error Open DSM. (DG_CONTROL/DAT_PARENT/MSG_OPENDSM)"), true);
    }
    return rc;
}

TW_UINT16 DUdazOvaza::CloseDSM()
{
    if (!dsmOpen_)
        return TWRC_FAILURE;
    const TW_UINT16 rc = Call(nullptr, DG_CONTROL, DAT_PARENT, MSG_CLOSEDSM, &ownerHandle_);
    library_.Unload();
    sourceIdentity_.Id = 0;
    dsmOpen_ = false;
    if (rc != TWRC_SUCCESS)
        ReportError(QStringLiteral("Error Close DSM. (DG_CONTROL/DAT_PARENT/MSG_CLOSEDSM)"), true);
    return rc;
}

TW_UINT16 DUdazOvaza::OpenDS()
{
    if (!dsmOpen_) {
        ReportError(QStringLiteral("Can not Open DS while DSM not Openning"), true);
        return TWRC_FAILURE;
    }
    if (dsOpen_) {
        ReportError(QStringLiteral("Can not Open DS while It is Openning"), true);
        return TWRC_FAILURE;
    }
    const TW_UINT16 rc = Call(nullptr, DG_CONTROL, DAT_IDENTITY, MSG_OPENDS, &sourceIdentity_);
    if (rc == TWRC_SUCCESS) {
        dsOpen_ = true;
        Hook();
    } else {
        ReportError(QStringLiteral("Error Open DS. (DG_CONTROL/DAT_IDENTITY/MSG_OPENDS)"), true);
    }
    return rc;
}

TW_UINT16 DUdazOvaza::CloseDS()
{
    if (!dsOpen_)
        return TWRC_FAILURE;
    if (dsEnabled_) {
        ReportError(QStringLiteral("Can not Close DS while DS is Enabled"), true);
        return TWRC_FAILURE;
    }
    const TW_UINT16 rc = Call(nullptr, DG_CONTROL, DAT_IDENTITY, MSG_CLOSEDS, &sourceIdentity_);
    Unhook();
    std::memset(&sourceIdentity_, 0, sizeof sourceIdentity_);
    dsOpen_ = false;
    if (rc != TWRC_SUCCESS)
        ReportError(QStringLiteral("Error Close DS. (DG_CONTROL/DAT_IDENTITY/MSG_CLOSEDS)"), true);
    return rc;
}

TW_UINT16 DUdazOvaza::SetXferMech()
{
    HGLOBAL container = GlobalAlloc(GHND, sizeof(TW_ONEVALUE));
    if (!container) {
        ReportError(QStringLiteral("Memory Allocation Failed. (MSG_SET/ICAP_XFERMECH)"), true);
        return TWRC_FAILURE;
    }
    writeContainer(container, TWTY_UINT16, static_cast<TW_UINT32>(transferType_));
    TW_CAPABILITY cap{ICAP_XFERMECH, TWON_ONEVALUE, container};
    const TW_UINT16 rc = CallSource(DG_CONTROL, DAT_CAPABILITY, MSG_SET, &cap);
    GlobalFree(container);
    if (rc != TWRC_SUCCESS)
        ReportError(QStringLiteral("Error XferMech DS. (DG_CONTROL/DAT_CAPABILITY/MSG_SET)"), true);
    return rc;
}

TW_UINT16 DUdazOvaza::GetOneValue(TW_UINT16 cap, TW_UINT16 msg, TW_UINT16 conType, TW_UINT32 &item,
                                  TW_UINT16 *answerConType)
{
    item = 0;
    TW_CAPABILITY query{cap, conType, nullptr};
    const TW_UINT16 rc = CallSource(DG_CONTROL, DAT_CAPABILITY, msg, &query);
    if (rc != TWRC_SUCCESS)
        return rc;
    if (answerConType)
        *answerConType = query.ConType;
    readContainerItem(query.hContainer, item);
    GlobalFree(query.hContainer);
    return rc;
}

TW_UINT16 DUdazOvaza::NegotiateAutoFeed()
{
    if (!autoFeed_)
        return TWRC_SUCCESS;

    // The feeder: queried into a container that is then written and sent back.
    TW_CAPABILITY feeder{CAP_FEEDERENABLED, TWON_ONEVALUE, nullptr};
    TW_UINT16 rc = CallSource(DG_CONTROL, DAT_CAPABILITY, MSG_GET, &feeder);
    if (rc != TWRC_SUCCESS) {
        ReportError(QStringLiteral("Error get AutoFeed. (DG_CONTROL/DAT_CAPABILITY/MSG_GET)"), true);
        return rc;
    }
    TW_UINT32 item = 0;
    readContainerItem(feeder.hContainer, item);
    if (item == 0) {
        HGLOBAL container = feeder.hContainer;
        if (!writeContainer(container, TWTY_BOOL, 1)) {
            GlobalFree(container);
            container = GlobalAlloc(GHND, sizeof(TW_ONEVALUE));
            writeContainer(container, TWTY_BOOL, 1);
        }
        TW_CAPABILITY set{CAP_FEEDERENABLED, TWON_ONEVALUE, container};
        rc = container ? CallSource(DG_CONTROL, DAT_CAPABILITY, MSG_SET, &set) : TWRC_FAILURE;
        GlobalFree(container);
        if (rc != TWRC_SUCCESS) {
            ReportError(QStringLiteral("Error Get AutoFeed. (DG_CONTROL, DAT_CAPABILITY, MSG_SET)"), true);
            return rc;
        }
        rc = GetOneValue(CAP_FEEDERENABLED, MSG_GET, TWON_ONEVALUE, item, nullptr);
        if (rc != TWRC_SUCCESS) {
            ReportError(QStringLiteral("Error Get AutoFeed. (DG_CONTROL, DAT_CAPABILITY, MSG_GET)"), true);
            return rc;
        }
        if (item == 0)
            return TWRC_FAILURE;
    } else {
        GlobalFree(feeder.hContainer);
    }

    // Automatic feeding. A refused first query is taken like a refused read-back.
    TW_CAPABILITY autoFeed{CAP_AUTOFEED, TWON_ONEVALUE, nullptr};
    rc = CallSource(DG_CONTROL, DAT_CAPABILITY, MSG_GET, &autoFeed);
    if (rc != TWRC_SUCCESS)
        return rc;
    readContainerItem(autoFeed.hContainer, item);
    if (item != 0) {
        GlobalFree(autoFeed.hContainer);
        return TWRC_SUCCESS;
    }
    HGLOBAL container = autoFeed.hContainer;
    if (!writeContainer(container, TWTY_BOOL, 1)) {
        GlobalFree(container);
        container = GlobalAlloc(GHND, sizeof(TW_ONEVALUE));
        writeContainer(container, TWTY_BOOL, 1);
    }
    TW_CAPABILITY set{CAP_AUTOFEED, TWON_ONEVALUE, container};
    rc = container ? CallSource(DG_CONTROL, DAT_CAPABILITY, MSG_SET, &set) : TWRC_FAILURE;
    GlobalFree(container);
    if (rc != TWRC_SUCCESS) {
        ReportError(QStringLiteral("Error set AutoFeed. (DG_CONTROL, DAT_CAPABILITY, MSG_SET)"), true);
        return rc;
    }
    rc = GetOneValue(CAP_AUTOFEED, MSG_GET, TWON_ONEVALUE, item, nullptr);
    if (rc != TWRC_SUCCESS)
        return rc;
    return item == 0 ? TWRC_FAILURE : TWRC_SUCCESS;
}

TW_UINT16 DUdazOvaza::EnableDS(bool ShowUI)
{
    if (!dsOpen_) {
        ReportError(QStringLiteral("Can not Enable DS while DS is not Openning"), true);
        return TWRC_FAILURE;
    }
    if (dsEnabled_) {
        ReportError(QStringLiteral("Can not Enable DS while it already Enabled"), true);
        return TWRC_FAILURE;
    }
    userInterface_.ShowUI = ShowUI ? 1 : 0;
    userInterface_.ModalUI = 0;
    userInterface_.hParent = ownerHandle_;
    const TW_UINT16 rc = CallSource(DG_CONTROL, DAT_USERINTERFACE, MSG_ENABLEDS, &userInterface_);
    if (rc == TWRC_SUCCESS)
        dsEnabled_ = true;
    else
        ReportError(QStringLiteral("Error Enable DS. (DG_CONTROL/DAT_USERINTERFACE/MSG_ENABLEDS)"), true);
    return rc;
}

TW_UINT16 DUdazOvaza::DisableDS()
{
    if (!dsEnabled_)
        return TWRC_FAILURE;
    userInterface_.ShowUI = 255;
    userInterface_.hParent = ownerHandle_;
    const TW_UINT16 rc = CallSource(DG_CONTROL, DAT_USERINTERFACE, MSG_DISABLEDS, &userInterface_);
    dsEnabled_ = false;
    if (rc != TWRC_SUCCESS)
        ReportError(QStringLiteral("Error Disable DS. (DG_CONTROL/DAT_USERINTERFACE/MSG_DISABLEDS)"), true);
    return rc;
}

void DUdazOvaza::Acquire(bool ShowUI)
{
    if (dsmOpen_)
        return;
    if (OpenDSM() != TWRC_SUCCESS)
        return;
    if (OpenDS() != TWRC_SUCCESS)
        return;
    // Fatal reports have already shut the connection down; a refusal without
    // a report (feeder that stays off) must not leave it half open either.
    if (SetXferMech() != TWRC_SUCCESS || NegotiateAutoFeed() != TWRC_SUCCESS) {
        CloseAll();
        return;
    }
    if (!dsEnabled_)
        EnableDS(ShowUI);
}

void DUdazOvaza::Hook()
{
    if (owner_)
        owner_->installEventFilter(this);
    hooked_ = true;
}

void DUdazOvaza::Unhook()
{
    if (!hooked_)
        return;
    // Safe from inside eventFilter: Qt lets a filter remove itself while it runs.
    if (owner_)
        owner_->removeEventFilter(this);
    hooked_ = false;
}

bool DUdazOvaza::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == owner_ && event->type() == WindowMessageEvent::eventType())
        return SourceEventFilter(static_cast<WindowMessageEvent *>(event));
    return QObject::eventFilter(watched, event);
}

bool DUdazOvaza::SourceEventFilter(WindowMessageEvent *event)
{
    if (!dsOpen_)
        return false;
    MSG msg{ownerHandle_, event->msg.message, event->msg.wParam, event->msg.lParam, 0, {0, 0}};
    TW_EVENT twEvent{&msg, MSG_NULL};
    const TW_UINT16 rc = CallSource(DG_CONTROL, DAT_EVENT, MSG_PROCESSEVENT, &twEvent);
    event->msg.message = msg.message;
    event->msg.wParam = msg.wParam;
    event->msg.lParam = msg.lParam;
    event->result = rc;
    switch (twEvent.TWMessage) {
    case MSG_XFERREADY:
        switch (transferType_) {
        case doNativeTransfer:
            DoNativeTransfer();
            break;
        case doFileTransfer:
            DoFileTransfer();
            break;
        case doMemTransfer:
            DoMemTransfer();
            break;
        }
        break;
    case MSG_CLOSEDSREQ:
    case MSG_CLOSEDSOK:
        CloseAll();
        break;
    default:
        break;
    }
    return rc == TWRC_DSEVENT;
}

void DUdazOvaza::DoNativeTransfer()
{
    TW_PENDINGXFERS pending{};
    TW_HANDLE image = nullptr;
    do {
        const TW_UINT16 rc = CallSource(DG_IMAGE, DAT_IMAGENATIVEXFER, MSG_GET, &image);
        if (CallSource(DG_CONTROL, DAT_PENDINGXFERS, MSG_ENDXFER, &pending) != TWRC_SUCCESS) {
            // No count can be trusted after a refused end: take nothing as pending.
            pending.Count = 0;
            ReportError(QStringLiteral("DG_CONTROL/DAT_PENDINGXFERS/MSG_ENDXFER"), false);
        }
        HGLOBAL delivered = nullptr;
        if (rc == TWRC_XFERDONE && reinterpret_cast<std::uintptr_t>(image) > 32)
            delivered = image;
        // The last image is delivered with the connection already closed, so
        // the capture handler may start the next acquisition.
        if (pending.Count == 0)
            CloseAll();
        DeliverImage(delivered);
    } while (pending.Count != 0);
}

void DUdazOvaza::AbandonTransfers()
{
    if (dsEnabled_) {
        TW_PENDINGXFERS pending{};
        CallSource(DG_CONTROL, DAT_PENDINGXFERS, MSG_RESET, &pending);
    }
    CloseAll();
}

void DUdazOvaza::DeliverImage(HGLOBAL block)
{
    if (!Captured()) {
        GlobalFree(block);
        return;
    }
    if (!block) {
        emit OnCaptrue(this, nullptr);
        return;
    }
    const auto *bytes = static_cast<const unsigned char *>(GlobalLock(block));
    if (!bytes) {
        ReportError(QStringLiteral("Could Not Lock Bitmap Memory."), false);
        GlobalFree(block);
        return;
    }
    // Device palettes do not exist here: every image is true colour or
    // monochrome, so no logical palette is realised.
    const QImage bitmap = ImageFromDib(bytes, GlobalSize(block));
    GlobalUnlock(block);
    if (bitmap.isNull()) {
        // A DIB we cannot read counts as a failed transfer.
        GlobalFree(block);
        emit OnCaptrue(this, nullptr);
        return;
    }
    emit OnCaptrue(this, &bitmap);
    GlobalFree(block);
}

TW_UINT16 DUdazOvaza::UserSelectDS()
{
    if (dsOpen_) {
        ReportError(QStringLiteral("Can not Select New DS while DS is Openning"), true);
        return TWRC_FAILURE;
    }
    TW_IDENTITY chosen{};
    const TW_UINT16 rc = Call(nullptr, DG_CONTROL, DAT_IDENTITY, MSG_USERSELECT, &chosen);
    if (rc == TWRC_SUCCESS)
        sourceIdentity_ = chosen;
    return rc;
}

TW_UINT16 DUdazOvaza::SelectSource()
{
    if (!dsmOpen_ && OpenDSM() != TWRC_SUCCESS)
        return TWRC_FAILURE;
    if (dsOpen_) {
        ReportError(QStringLiteral("Can't Do Select While DS is Openning."), false);
        return TWRC_FAILURE;
    }
    const TW_UINT16 rc = UserSelectDS();
    CloseDSM();
    return rc;
}

TW_UINT16 DUdazOvaza::GetSourceIdentity(TW_IDENTITY &Dest)
{
    if (dsmOpen_ && dsOpen_) {
        Dest = sourceIdentity_;
        return TWRC_SUCCESS;
    }
    if (dsmOpen_) {
        if (OpenDS() != TWRC_SUCCESS)
            return TWRC_FAILURE;
        Dest = sourceIdentity_;
        CloseDS();
        return TWRC_SUCCESS;
    }
    if (OpenDSM() != TWRC_SUCCESS)
        return TWRC_FAILURE;
    if (OpenDS() != TWRC_SUCCESS)
        return TWRC_FAILURE;
    Dest = sourceIdentity_;
    CloseDS();
    CloseDSM();
    return TWRC_SUCCESS;
}

void DUdazOvaza::CloseAll()
{
    DisableDS();
    CloseDS();
    CloseDSM();
}
