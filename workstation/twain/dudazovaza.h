// DUdazOvaza: acquires images from a scanner through the TWAIN data source
// manager and hands each one to its owner through OnCaptrue.
//
// The component drives the whole connection itself: it loads the manager,
// opens the manager and the source, negotiates the transfer mechanism,
// enables the source, watches the owner widget's events for the source's
// notifications, transfers every pending image and closes the connection
// when none is left. Errors are reported through OnErrorMessage, never thrown.
#pragma once

#include <QImage>
#include <QObject>
#include <QPointer>
#include <QString>
#include <memory>

#include "dsm_library.h"
#include "global_memory.h"
#include "twain_types.h"
#include "window_messages.h"


enum TtransferType { doNativeTransfer = 0, doFileTransfer = 1, doMemTransfer = 2 };

class DUdazOvaza : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool AutoFeed READ AutoFeed WRITE SetAutoFeed)
    Q_PROPERTY(int TransferType READ TransferTypeValue WRITE SetTransferTypeValue)

public:
    // The owner receives the source's notifications: the window, or any
    // object when none is shown. A null owner throws std::bad_cast.
    explicit DUdazOvaza(QObject *owner);
    ~DUdazOvaza() override;

    bool AutoFeed() const { return autoFeed_; }
    void SetAutoFeed(bool value) { autoFeed_ = value; }
    TtransferType TransferType() const { return transferType_; }
    void SetTransferType(TtransferType value) { transferType_ = value; }

    TW_UINT16 OpenDSM();
    TW_UINT16 CloseDSM();
    TW_UINT16 OpenDS();
    TW_UINT16 CloseDS();
    TW_UINT16 SetXferMech();
    TW_UINT16 NegotiateAutoFeed();
    TW_UINT16 EnableDS(bool ShowUI);
    TW_UINT16 DisableDS();
    void Acquire(bool ShowUI);
    TW_UINT16 UserSelectDS();
    TW_UINT16 SelectSource();
    TW_UINT16 GetSourceIdentity(TW_IDENTITY &Dest);
    void CloseAll();

    // The product name of an identity: its 34-byte field up to the first NUL.
    static QString ProductNameOf(const TW_IDENTITY &identity);

    // Connection state, for the owner and for tests.
    bool DSMOpen() const { return dsmOpen_; }
    bool DSOpen() const { return dsOpen_; }
    bool DSEnabled() const { return dsEnabled_; }
    bool Hooked() const { return hooked_; }
    const TW_IDENTITY &ApplicationIdentity() const { return appIdentity_; }
    const TW_IDENTITY &SourceIdentity() const { return sourceIdentity_; }
    HWND OwnerWindowHandle() const { return ownerHandle_; }

signals:
    // Once per finished transfer; bmp is nullptr for a cancelled or failed
    // one. The image belongs to the component and lives only during the call,
    // so connect directly and copy what you keep.
    void OnCaptrue(QObject *Sender, const QImage *bmp);
    void OnErrorMessage(QObject *Sender, const QString &Msg);
    // Before each file transfer; leave FileName empty for the source's default.
    void OnFileNameNeeded(QObject *Sender, QString &FileName);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    int TransferTypeValue() const { return transferType_; }
    void SetTransferTypeValue(int value) { transferType_ = static_cast<TtransferType>(value); }

    TW_UINT16 Call(TW_IDENTITY *dest, TW_UINT32 dg, TW_UINT16 dat, TW_UINT16 msg, TW_MEMREF data);
    TW_UINT16 CallSource(TW_UINT32 dg, TW_UINT16 dat, TW_UINT16 msg, TW_MEMREF data);
    void ReportError(const QString &text, bool fatal);
    void Hook();
    void Unhook();
    bool SourceEventFilter(WindowMessageEvent *event);

    // Runs the transfers of the pending images by the chosen mechanism.
    void TransferImages();

    bool Captured() const;
    bool FileNameWanted() const;

    TW_IDENTITY appIdentity_{};
    TW_IDENTITY sourceIdentity_{};
    TW_USERINTERFACE userInterface_{};
    QPointer<QObject> owner_;
    HWND ownerHandle_ = nullptr;
    bool dsmOpen_ = false;
    bool dsOpen_ = false;
    bool dsEnabled_ = false;
    TtransferType transferType_ = doNativeTransfer;
    DsmLibrary library_;
    bool hooked_ = false;
    bool autoFeed_ = false;
};
