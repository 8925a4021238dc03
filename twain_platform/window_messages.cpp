/*
 * Gives Qt objects numeric window handles, kept in two maps (handle to object and object to
 * handle) that are filled and emptied together under one mutex, and delivers posted messages as
 * WindowMessageEvent. WindowHandleOf registers an object on first use and ties the removal of both
 * entries to its destroyed signal; WidgetOfHandle and PostMessage only look handles up.
 */
#include "window_messages.h"

#include <QCoreApplication>
#include <QObject>
#include <QWidget>
#include <mutex>
#include <unordered_map>

namespace {

constexpr std::uintptr_t kFirstWindowHandle = 0x20000;
constexpr std::uintptr_t kWindowHandleStep = 0x10;

struct WindowRegistry {
    std::mutex mutex;
    std::unordered_map<std::uintptr_t, QObject *> objects;
    std::unordered_map<const QObject *, std::uintptr_t> handles;
    std::uintptr_t next = kFirstWindowHandle;
};

WindowRegistry &windows()
{
    static WindowRegistry instance;
    return instance;
}

}  // namespace

HWND WindowHandleOf(QObject *object)
{
    if (!object)
        return nullptr;
    WindowRegistry &r = windows();
    std::uintptr_t handle = 0;
    {
        std::lock_guard lock(r.mutex);
        auto found = r.handles.find(object);
        if (found != r.handles.end())
            return reinterpret_cast<HWND>(found->second);
        // Counting from 0x20000 in steps of 0x10, no handle is reused; an object already
        // registered returns its stored handle above, so each object gets a single destroyed
        // connection.
        handle = r.next;
        r.next += kWindowHandleStep;
        r.objects.emplace(handle, object);
        r.handles.emplace(object, handle);
    }
    // The lambda captures handle and object by value and only erases map entries, so it never
    // touches the dying object.
    QObject::connect(object, &QObject::destroyed, [handle, object] {
        WindowRegistry &reg = windows();
        std::lock_guard lock(reg.mutex);
        reg.objects.erase(handle);
        reg.handles.erase(object);
    });
    return reinterpret_cast<HWND>(handle);
}

QWidget *WidgetOfHandle(HWND handle)
{
    WindowRegistry &r = windows();
    std::lock_guard lock(r.mutex);
    auto found = r.objects.find(reinterpret_cast<std::uintptr_t>(handle));
    return found == r.objects.end() ? nullptr : qobject_cast<QWidget *>(found->second);
}

BOOL PostMessage(HWND handle, UINT message, WPARAM wParam, LPARAM lParam)
{
    WindowRegistry &r = windows();
    // Held while posting, so the object cannot finish dying in between.
    std::lock_guard lock(r.mutex);
    auto found = r.objects.find(reinterpret_cast<std::uintptr_t>(handle));
    if (found == r.objects.end() || !QCoreApplication::instance())
        return 0;
    // postEvent takes ownership of the event and queues it for the thread the object lives in.
    QCoreApplication::postEvent(found->second, new WindowMessageEvent(handle, message, wParam, lParam));
    return 1;
}

WindowMessageEvent::WindowMessageEvent(HWND handle, UINT message, WPARAM wParam, LPARAM lParam)
    : QEvent(eventType()), msg{handle, message, wParam, lParam, 0, {0, 0}}
{
}

WindowMessageEvent::~WindowMessageEvent() = default;

QEvent::Type WindowMessageEvent::eventType()
{
    static const auto type = static_cast<QEvent::Type>(QEvent::registerEventType());
    return type;
}
