// Window handles and posted window messages on top of Qt objects.
//
// A data source knows its application only by the owner window handle that
// travels in TWAIN records. Here a handle is an opaque number standing for a
// widget, or for any object that takes events when there is no window; the source posts its notifications to that handle, they arrive in
// the widget's event queue as WindowMessageEvent, and the application's event
// filter hands each one to the manager with MSG_PROCESSEVENT.
#pragma once

#include <QEvent>
#include <cstdint>

#include "global_memory.h"
#include "platform_export.h"

class QObject;
class QWidget;

using HWND = void *;
using WPARAM = std::uintptr_t;
using LPARAM = std::intptr_t;
using LRESULT = std::intptr_t;
using DWORD = std::uint32_t;

struct POINT {
    std::int32_t x;
    std::int32_t y;
};

// The message record that TW_EVENT.pEvent points to.
struct MSG {
    HWND hwnd;
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
    DWORD time;
    POINT pt;
};

// First message number free for private use.
constexpr UINT WM_APP = 0x8000;

// The handle standing for the object (a widget, or any object that takes
// the messages when no window is shown), made on first use; it dies with
// the object and is never given to another one.
TWAIN_PLATFORM_API HWND WindowHandleOf(QObject *object);
// The widget of a handle: nullptr for an unknown or dead handle, and for a
// handle that stands for an object that is no widget.
TWAIN_PLATFORM_API QWidget *WidgetOfHandle(HWND handle);
// Queues a message for the handle's widget; false for an unknown handle.
// Callable from any thread.
TWAIN_PLATFORM_API BOOL PostMessage(HWND handle, UINT message, WPARAM wParam, LPARAM lParam);

class TWAIN_PLATFORM_API WindowMessageEvent : public QEvent {
public:
    WindowMessageEvent(HWND handle, UINT message, WPARAM wParam, LPARAM lParam);
    ~WindowMessageEvent() override;

    static QEvent::Type eventType();

    MSG msg;
    LRESULT result = 0;
};
