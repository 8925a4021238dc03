// The TWAIN side of a data source: states 4 to 7, the capabilities the
// workstation negotiates (kept in a CapabilityTable), the user interface,
// events, pending transfers and the native, file and memory transfers.
// Subclasses only acquire the image.
#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <optional>

#include "capability_table.h"
#include "scanned_image.h"
#include "twain_types.h"
#include "window_messages.h"

class QDialog;

// The window message a source posts to its application's window; wParam is
// the source's Id, lParam the TWAIN message (MSG_XFERREADY, MSG_CLOSEDSREQ).
constexpr UINT kSourceNotifyMessage = WM_APP + 0x0601;

class DataSource : public QObject {
public:
    explicit DataSource(const TW_IDENTITY &identity);
    ~DataSource() override;

    const TW_IDENTITY &Identity() const { return identity_; }
    void SetId(TW_UINT32 id) { identity_.Id = id; }
    QString ProductName() const;

    bool IsOpen() const { return state_ >= 4; }
    TW_UINT32 Owner() const { return owner_; }
    // MSG_OPENDS for the application with this Id: state 4, defaults restored.
    TW_UINT16 Open(TW_UINT32 applicationId);
    // MSG_CLOSEDS, from whatever state.
    void Close();

    // A triplet addressed to this source.
    TW_UINT16 Entry(TW_UINT32 dg, TW_UINT16 dat, TW_UINT16 msg, TW_MEMREF data);
    // Condition code of the last failure, cleared by reading it.
    TW_UINT16 TakeCondition();

protected:
    // How one acquisition ended.
    enum class Outcome { Image, Failed, Cancelled };

    virtual bool OpenDevice() { return true; }
    virtual void CloseDevice() {}
    // Starts acquiring one image; the result arrives through Finished, now or later.
    virtual void StartScan() = 0;
    // Stops an acquisition still running; Finished is not expected afterwards.
    virtual void CancelScan() {}
    void Finished(Outcome outcome, std::optional<ScannedImage> image, TW_UINT16 condition);

private:
    TW_UINT16 Fail(TW_UINT16 condition);
    TW_UINT16 Capability(TW_UINT16 msg, TW_CAPABILITY *cap);
    TW_UINT16 UserInterface(TW_UINT16 msg, TW_USERINTERFACE *ui);
    TW_UINT16 ProcessEvent(TW_EVENT *event);
    TW_UINT16 PendingTransfers(TW_UINT16 msg, TW_PENDINGXFERS *pending);
    TW_UINT16 SetupFileTransfer(TW_UINT16 msg, TW_SETUPFILEXFER *setup);
    TW_UINT16 SetupMemoryTransfer(TW_SETUPMEMXFER *setup);
    TW_UINT16 NativeTransfer(TW_HANDLE *image);
    TW_UINT16 FileTransfer();
    TW_UINT16 MemoryTransfer(TW_IMAGEMEMXFER *strip);
    TW_UINT16 ImageInfo(TW_IMAGEINFO *info);
    TW_UINT16 Palette(TW_PALETTE8 *palette);
    // The transfer's answer when no image came: failure or cancel.
    std::optional<TW_UINT16> NoImageAnswer();
    void BeginScan();
    void StopAcquiring();
    void Post(TW_UINT16 message);
    void ResetCapabilities();
    void ShowUserInterface();

    TW_IDENTITY identity_{};
    int state_ = 3;
    TW_UINT32 owner_ = 0;
    TW_UINT16 condition_ = TWCC_SUCCESS;
    HWND parent_ = nullptr;
    bool showUI_ = false;
    bool scanning_ = false;
    unsigned scanNumber_ = 0;
    CapabilityTable capabilities_;
    QByteArray fileName_;
    Outcome outcome_ = Outcome::Failed;
    TW_UINT16 outcomeCondition_ = TWCC_SUCCESS;
    std::optional<ScannedImage> image_;
    int nextMemoryRow_ = 0;
    QPointer<QDialog> userInterface_;
};
