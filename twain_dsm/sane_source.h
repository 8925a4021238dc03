// One data source per SANE device: scans the whole bed in colour. The scan
// runs on a worker thread from the moment the source is enabled, so the
// application's window stays responsive; MSG_XFERREADY follows when the
// image (or the reason there is none) is in.
#pragma once

#include <atomic>
#include <string>
#include <thread>

#include "data_source.h"
#include "sane_api.h"

class SaneSource : public DataSource {
public:
    SaneSource(const SaneDeviceInfo &device, const std::string &productName);
    ~SaneSource() override;

    const std::string &DeviceName() const { return deviceName_; }

protected:
    bool OpenDevice() override;
    void CloseDevice() override;
    void StartScan() override;
    void CancelScan() override;

private:
    // Colour, the whole bed, the configured resolution, then the settings'
    // own options for this device. Returns the resolution in effect.
    double Configure();
    void Join();

    std::string deviceName_;
    SANE_Handle handle_ = nullptr;
    std::thread worker_;
    std::atomic<bool> cancelled_{false};
    // Tells a late result of a cancelled scan from the current one's.
    unsigned generation_ = 0;
};
