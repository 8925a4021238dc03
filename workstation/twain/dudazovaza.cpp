/*
 * Drives one TWAIN session through three nested stages, each tracked by a flag: manager open
 * (dsmOpen_), source open (dsOpen_) and source enabled (dsEnabled_). Every call goes through Call,
 * which prefixes the component's identity and fails when no entry point is loaded. Opening a
 * source installs an event filter on the owner so that window-message events reach the source. Its
 * transfer-ready notice runs TransferImages, which hands callbacks to the transfer functions, and
 * its close requests run CloseAll. Fatal errors close every stage before OnErrorMessage is
 * emitted.
 */
#include "dudazovaza.h"

#include <QMetaMethod>
#include <cstring>
#include <functional>
#include <typeinfo>

#include "capability_calls.h"
#include "twain_records.h"
#include "twain_transfers.h"

DUdazOvaza::DUdazOvaza(QObject *owner) : QObject(owner)
{
    // A null owner is rejected before any state is set.
    if (!owner)
        throw std::bad_cast();
    owner_ = owner;
    // The handle is taken once and reused as the parent when opening and closing the manager and
    // when enabling the source.
    ownerHandle_ = WindowHandleOf(owner);

    appIdentity_ = MakeIdentity({.majorNum = 4,
                                 .minorNum = 0,
                                 .language = TWLG_CHINESE_SIMPLIFIED,
                                 .country = TWCY_CHINA,
                                 .info = "DUdazOvaza 4.0",
                                 .protocolMajor = 1,
                                 .protocolMinor = 7,
                                 .manufacturer = "Velmora",
                                 .productFamily = "Orvanta Workstation",
                                 .productName = "DUdazOvaza TWAIN Component"});
}

DUdazOvaza::~DUdazOvaza()
{
    CloseAll();
}

QString DUdazOvaza::ProductNameOf(const TW_IDENTITY &identity)
{
    const std::string_view name = TextOf(identity.ProductName);
    return QString::fromUtf8(name.data(), static_cast<qsizetype>(name.size()));
}

TW_UINT16 DUdazOvaza::Call(TW_IDENTITY *dest, TW_UINT32 dg, TW_UINT16 dat, TW_UINT16 msg, TW_MEMREF data)
{
    DSMENTRYPROC entry = library_.Entry();
    // Without a loaded entry point, every call reports failure instead of reaching the manager.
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
    // Closing comes before the signal, so a handler already sees every stage shut down and may
    // start over.
    if (fatal)
        CloseAll();
    emit OnErrorMessage(this, text);
}

bool DUdazOvaza::Captured() const
{
    // Transfers ask this whether anyone takes images; with no OnCaptrue connection, each
    // transferred image is freed undelivered.
    return isSignalConnected(QMetaMethod::fromSignal(&DUdazOvaza::OnCaptrue));
}

bool DUdazOvaza::FileNameWanted() const
{
    return isSignalConnected(QMetaMethod::fromSignal(&DUdazOvaza::OnFileNameNeeded));
}

TW_UINT16 DUdazOvaza::OpenDSM()
{
    // A second open while the manager is open is refused without a report.
    if (dsmOpen_)
        return TWRC_FAILURE;
    if (!library_.LoadBySearchOrder()) {
        ReportError(QStringLiteral("Error in Open, LoadLibrary, or GetProcAddress."), true);
        return TWRC_FAILURE;
    }
    // The manager receives a pointer to the owner's window handle as its parent.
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
    // The library is unloaded and the stage cleared even when the manager refuses to close; the
    // source identity keeps its other fields but its Id becomes 0.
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
    // The manager opens the source described by sourceIdentity_ and writes the opened identity
    // back into it.
    const TW_UINT16 rc = Call(nullptr, DG_CONTROL, DAT_IDENTITY, MSG_OPENDS, &sourceIdentity_);
    if (rc == TWRC_SUCCESS) {
        dsOpen_ = true;
        // Only an opened source needs the owner's window messages.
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
    // The source must be disabled first; CloseAll keeps that order.
    if (dsEnabled_) {
        ReportError(QStringLiteral("Can not Close DS while DS is Enabled"), true);
        return TWRC_FAILURE;
    }
    const TW_UINT16 rc = Call(nullptr, DG_CONTROL, DAT_IDENTITY, MSG_CLOSEDS, &sourceIdentity_);
    // After the call, the whole source identity is zeroed, including a choice made by
    // UserSelectDS, and the stage is cleared even if the source refused.
    Unhook();
    std::memset(&sourceIdentity_, 0, sizeof sourceIdentity_);
    dsOpen_ = false;
    if (rc != TWRC_SUCCESS)
        ReportError(QStringLiteral("Error Close DS. (DG_CONTROL/DAT_IDENTITY/MSG_CLOSEDS)"), true);
    return rc;
}

TW_UINT16 DUdazOvaza::SetXferMech()
{
    // The transfer type's enum value (0 native, 1 file, 2 memory) goes out as a one-value UINT16
    // container, which is freed right after the call whatever its result.
    HGLOBAL container = NewOneValue(TWTY_UINT16, static_cast<TW_UINT32>(transferType_));
    if (!container) {
        ReportError(QStringLiteral("Memory Allocation Failed. (MSG_SET/ICAP_XFERMECH)"), true);
        return TWRC_FAILURE;
    }
    TW_CAPABILITY cap{ICAP_XFERMECH, TWON_ONEVALUE, container};
    const TW_UINT16 rc = CallSource(DG_CONTROL, DAT_CAPABILITY, MSG_SET, &cap);
    GlobalFree(container);
    if (rc != TWRC_SUCCESS)
        ReportError(QStringLiteral("Error XferMech DS. (DG_CONTROL/DAT_CAPABILITY/MSG_SET)"), true);
    return rc;
}

TW_UINT16 DUdazOvaza::NegotiateAutoFeed()
{
    // With automatic feeding off, nothing is negotiated and the step counts as success.
    if (!autoFeed_)
        return TWRC_SUCCESS;
    const SourceCall callSource = std::bind_front(&DUdazOvaza::CallSource, this);
    const auto fatal = [this](const QString &text) { ReportError(text, true); };
    // The feeder first; only then automatic feeding, whose refused first
    // query or read-back is taken without a report.
    const TW_UINT16 rc =
        SwitchOn(callSource, CAP_FEEDERENABLED,
                 {QStringLiteral("Error get AutoFeed. (DG_CONTROL/DAT_CAPABILITY/MSG_GET)"),
                  QStringLiteral("Error Get AutoFeed. (DG_CONTROL, DAT_CAPABILITY, MSG_SET)"),
                  QStringLiteral("Error Get AutoFeed. (DG_CONTROL, DAT_CAPABILITY, MSG_GET)")},
                 fatal);
    if (rc != TWRC_SUCCESS)
        return rc;
    return SwitchOn(callSource, CAP_AUTOFEED,
                    {QString(), QStringLiteral("Error set AutoFeed. (DG_CONTROL, DAT_CAPABILITY, MSG_SET)"), QString()},
                    fatal);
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
    // ModalUI is 0 on every enable, so this call returns while the source runs, and its transfer
    // notices arrive later through the event filter.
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
    // The flag is cleared even when the source refuses, so a following CloseDS is not blocked.
    dsEnabled_ = false;
    if (rc != TWRC_SUCCESS)
        ReportError(QStringLiteral("Error Disable DS. (DG_CONTROL/DAT_USERINTERFACE/MSG_DISABLEDS)"), true);
    return rc;
}

void DUdazOvaza::Acquire(bool ShowUI)
{
    // While the manager is still open from an earlier call, a new acquisition is ignored.
    if (dsmOpen_)
        return;
    // OpenDSM and OpenDS report their own failures as fatal, which already closes whatever had
    // opened.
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
    // Enabling is the last step; images come back asynchronously through SourceEventFilter.
    if (!dsEnabled_)
        EnableDS(ShowUI);
}

void DUdazOvaza::Hook()
{
    if (owner_)
        owner_->installEventFilter(this);
    // hooked_ is set even when the owner has gone, so Unhook still resets it.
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
    // Only the owner's window-message events go to the source; all other events take the normal
    // filter chain.
    if (watched == owner_ && event->type() == WindowMessageEvent::eventType())
        return SourceEventFilter(static_cast<WindowMessageEvent *>(event));
    return QObject::eventFilter(watched, event);
}

bool DUdazOvaza::SourceEventFilter(WindowMessageEvent *event)
{
    // Messages arriving while no source is open are passed on untouched.
    if (!dsOpen_)
        return false;
    MSG msg{ownerHandle_, event->msg.message, event->msg.wParam, event->msg.lParam, 0, {0, 0}};
    TW_EVENT twEvent{&msg, MSG_NULL};
    const TW_UINT16 rc = CallSource(DG_CONTROL, DAT_EVENT, MSG_PROCESSEVENT, &twEvent);
    // The source may rewrite the message, so its fields and the call's result are copied back into
    // the event.
    event->msg.message = msg.message;
    event->msg.wParam = msg.wParam;
    event->msg.lParam = msg.lParam;
    event->result = rc;
    switch (twEvent.TWMessage) {
    case MSG_XFERREADY:
        // A transfer may close the whole connection after the last image, which also removes this
        // filter.
        TransferImages();
        break;
    case MSG_CLOSEDSREQ:
    case MSG_CLOSEDSOK:
        CloseAll();
        break;
    default:
        break;
    }
    // Only messages the source claims are consumed; all others still reach the owner.
    return rc == TWRC_DSEVENT;
}

void DUdazOvaza::TransferImages()
{
    TransferLink link;
    link.callSource = std::bind_front(&DUdazOvaza::CallSource, this);
    // Transfer errors are reported as non-fatal; the transfer functions close the connection
    // themselves through closeAll.
    link.report = [this](const QString &text) { ReportError(text, false); };
    link.closeAll = [this] { CloseAll(); };
    link.sourceEnabled = [this] { return dsEnabled_; };
    link.imagesWanted = [this] { return Captured(); };
    link.deliver = [this](const QImage *bitmap) { emit OnCaptrue(this, bitmap); };
    // An empty name makes the file transfer use the source's default; OnFileNameNeeded is emitted
    // only when something is connected to it.
    link.fileName = [this] {
        QString fileName;
        if (FileNameWanted())
            emit OnFileNameNeeded(this, fileName);
        return fileName;
    };
    // Values outside the three types, which the integer property can store, start no transfer.
    switch (transferType_) {
    case doNativeTransfer:
        DoNativeTransfer(link);
        break;
    case doFileTransfer:
        DoFileTransfer(link);
        break;
    case doMemTransfer:
        DoMemTransfer(link);
        break;
    }
}

TW_UINT16 DUdazOvaza::UserSelectDS()
{
    if (dsOpen_) {
        ReportError(QStringLiteral("Can not Select New DS while DS is Openning"), true);
        return TWRC_FAILURE;
    }
    TW_IDENTITY chosen{};
    // The manager's selection dialog fills a fresh identity; a cancelled or failed choice leaves
    // the previous identity as it was.
    const TW_UINT16 rc = Call(nullptr, DG_CONTROL, DAT_IDENTITY, MSG_USERSELECT, &chosen);
    if (rc == TWRC_SUCCESS)
        sourceIdentity_ = chosen;
    return rc;
}

TW_UINT16 DUdazOvaza::SelectSource()
{
    // The manager is opened on demand and closed after the selection, so the chosen identity stays
    // in sourceIdentity_ with its Id reset by CloseDSM.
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
    // On success, each branch closes only the stages it opened itself; the copy is taken before
    // CloseDS zeroes sourceIdentity_.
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
    // Each step returns at once when its stage is not active, so this runs in any state. The order
    // matters because CloseDS refuses an enabled source and the manager is closed last.
    DisableDS();
    CloseDS();
    CloseDSM();
}
