// A data source manager for tests: records every triplet it receives and
// answers from a script. It lives in the test program; the library
// libTWAIN_32.so that the component loads only forwards DSM_Entry here, so
// the script and the record survive the library's unloading.
#pragma once

#include <QImage>
#include <QString>
#include <QStringList>
#include <functional>
#include <map>

#include "twain_types.h"
#include "window_messages.h"

// Message the scripted source posts to the application's window.
constexpr UINT kScriptedNotify = WM_APP + 0x0777;
constexpr TW_UINT32 kScriptedSourceId = 7;

struct ScriptedCall {
    TW_IDENTITY *origin;
    TW_IDENTITY *dest;
    TW_MEMREF data;
};
using ScriptedAction = std::function<TW_UINT16(const ScriptedCall &)>;

class ScriptedManager {
public:
    static ScriptedManager &Instance();
    // Back to the defaults: one RGB image pending, every triplet succeeds.
    void Reset();

    // The triplet's next `times` calls (all when negative) run `action`
    // instead of the default answer. Triplets are named as in the record,
    // without details: "CONTROL/IDENTITY/OPENDS".
    void Answer(const QString &triplet, ScriptedAction action, int times = 1);
    void Return(const QString &triplet, TW_UINT16 rc, int times = 1);

    TW_UINT16 Entry(TW_IDENTITY *origin, TW_IDENTITY *dest, TW_UINT32 dg, TW_UINT16 dat, TW_UINT16 msg,
                    TW_MEMREF data);
    // The answer a triplet gets when no override applies, without recording it.
    TW_UINT16 Standard(TW_UINT32 dg, TW_UINT16 dat, TW_UINT16 msg, const ScriptedCall &call);

    // What happened, in order: "load", "unload", triplets with details, and
    // whatever the tests add.
    QStringList record;

    // The scripted source.
    QImage image;                      // delivered by every transfer
    int pending = 1;                   // images per acquisition
    bool readyOnEnable = true;         // posts MSG_XFERREADY when enabled
    TW_UINT16 enableMessage = MSG_XFERREADY;
    std::map<TW_UINT16, TW_UINT32> capabilities;  // current values
    std::map<TW_UINT16, bool> ignoreSet;           // MSG_SET accepted but without effect
    TW_UINT32 preferred = 0;           // 0: two rows per strip
    QStringList sources{QStringLiteral("Scripted Scanner A"), QStringLiteral("Scripted Scanner B")};
    int userSelectChoice = 1;          // index into sources, -1 cancels
    QString defaultFileName = QStringLiteral("scripted_default.bmp");
    QString setFileName;               // the last MSG_SET of the file setup
    HWND enabledParent = nullptr;

    // The image as a bottom-up DIB, as Qt's BMP writer makes it.
    QByteArray Dib() const;
    TW_INT16 PixelType() const;

private:
    struct Override {
        ScriptedAction action;
        int times;
    };
    QString Details(TW_UINT16 dat, TW_UINT16 msg, const ScriptedCall &call) const;

    std::map<QString, std::vector<Override>> overrides_;
    int remaining_ = 0;
    int nextRow_ = 0;
    std::size_t cursor_ = 0;
};

// A DIB block, as a source would hand it over in a native transfer.
TW_HANDLE DibBlock(const QByteArray &dib);
