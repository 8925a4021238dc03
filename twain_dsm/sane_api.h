// libsane, loaded at run time. The manager is loaded and unloaded once per
// TWAIN connection; SANE and the backends it loads (with their USB and
// network threads) stay resident instead, loaded once for the process. A
// machine without SANE simply has no SANE sources.
#pragma once

#include <sane/sane.h>
#include <string>
#include <vector>

struct SaneApi {
    SANE_Status (*init)(SANE_Int *version, SANE_Auth_Callback authorize) = nullptr;
    void (*exit)() = nullptr;
    SANE_Status (*get_devices)(const SANE_Device ***list, SANE_Bool localOnly) = nullptr;
    SANE_Status (*open)(SANE_String_Const name, SANE_Handle *handle) = nullptr;
    void (*close)(SANE_Handle handle) = nullptr;
    const SANE_Option_Descriptor *(*get_option_descriptor)(SANE_Handle handle, SANE_Int option) = nullptr;
    SANE_Status (*control_option)(SANE_Handle handle, SANE_Int option, SANE_Action action, void *value,
                                  SANE_Int *info) = nullptr;
    SANE_Status (*get_parameters)(SANE_Handle handle, SANE_Parameters *parameters) = nullptr;
    SANE_Status (*start)(SANE_Handle handle) = nullptr;
    SANE_Status (*read)(SANE_Handle handle, SANE_Byte *data, SANE_Int maxLength, SANE_Int *length) = nullptr;
    void (*cancel)(SANE_Handle handle) = nullptr;
};

// The loaded library, nullptr when libsane is not installed.
const SaneApi *Sane();

struct SaneDeviceInfo {
    std::string name;
    std::string vendor;
    std::string model;
    std::string type;
};

// sane_init for the first user, sane_exit after the last. Starting SANE is
// costly and not private: its backends probe USB and broadcast on the
// network for scanners, so the manager starts it only to list or open SANE
// devices.
bool SaneSessionAcquire();
void SaneSessionRelease();
// The devices SANE sees now, in its order; empty without a session.
std::vector<SaneDeviceInfo> SaneDevices();
// How often sane_init has run in this process: lets the tests see that SANE
// stays off when no SANE device is wanted.
unsigned SaneInitCalls();
