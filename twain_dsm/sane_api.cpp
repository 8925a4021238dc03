/*
 * Loads libsane once per process with dlopen and exposes its entry points through a SaneApi table.
 * It also runs one reference-counted SANE session shared by every caller. Sane() caches the load
 * result. SaneSessionAcquire and SaneSessionRelease are meant to be paired, and SaneDevices lists
 * devices only while a session is up. initCalls counts sane_init runs for inspection.
 */
#include "sane_api.h"

#include <dlfcn.h>

namespace {

template <typename F> bool bind(void *library, const char *name, F &function)
{
    // dlsym yields a data pointer; it is cast to the member's function-pointer type F.
    function = reinterpret_cast<F>(dlsym(library, name));
    return function != nullptr;
}

const SaneApi *loadSane()
{
    static SaneApi api;
    // RTLD_NODELETE keeps the library mapped even if it is later dlclosed. RTLD_GLOBAL makes its
    // symbols visible to libraries loaded afterwards.
    void *library = dlopen("libsane.so.1", RTLD_NOW | RTLD_GLOBAL | RTLD_NODELETE);
    if (!library)
        return nullptr;
    // All eleven symbols must resolve. The && chain stops at the first missing one, and then
    // nullptr is returned.
    const bool complete = bind(library, "sane_init", api.init) && bind(library, "sane_exit", api.exit) &&
                          bind(library, "sane_get_devices", api.get_devices) && bind(library, "sane_open", api.open) &&
                          bind(library, "sane_close", api.close) &&
                          bind(library, "sane_get_option_descriptor", api.get_option_descriptor) &&
                          bind(library, "sane_control_option", api.control_option) &&
                          bind(library, "sane_get_parameters", api.get_parameters) &&
                          bind(library, "sane_start", api.start) && bind(library, "sane_read", api.read) &&
                          bind(library, "sane_cancel", api.cancel);
    return complete ? &api : nullptr;
}

int sessionUsers = 0;
bool sessionUp = false;
unsigned initCalls = 0;

}  // namespace

const SaneApi *Sane()
{
    // A function-local static, so loadSane runs on the first call only and a failed load is not
    // retried.
    static const SaneApi *api = loadSane();
    return api;
}

bool SaneSessionAcquire()
{
    const SaneApi *sane = Sane();
    if (!sane)
        return false;
    // Only the first user runs sane_init; later users share its result. A failed init still counts
    // its user, so the failure stands until every user has released.
    if (sessionUsers == 0) {
        SANE_Int version = 0;
        ++initCalls;
        sessionUp = sane->init(&version, nullptr) == SANE_STATUS_GOOD;
    }
    ++sessionUsers;
    return sessionUp;
}

void SaneSessionRelease()
{
    // Releases beyond the acquires are ignored.
    if (sessionUsers == 0)
        return;
    // sane_exit runs only when the last user leaves and init had succeeded.
    if (--sessionUsers == 0 && sessionUp) {
        Sane()->exit();
        sessionUp = false;
    }
}

std::vector<SaneDeviceInfo> SaneDevices()
{
    std::vector<SaneDeviceInfo> devices;
    if (!sessionUp)
        return devices;
    const SANE_Device **list = nullptr;
    // SANE_FALSE for localOnly asks for network devices as well as local ones.
    if (Sane()->get_devices(&list, SANE_FALSE) != SANE_STATUS_GOOD || !list)
        return devices;
    // Null strings from the backend become empty strings.
    auto text = [](SANE_String_Const s) { return s ? std::string(s) : std::string(); };
    for (const SANE_Device **device = list; *device; ++device)
        devices.push_back({text((*device)->name), text((*device)->vendor), text((*device)->model), text((*device)->type)});
    return devices;
}

unsigned SaneInitCalls()
{
    return initCalls;
}
