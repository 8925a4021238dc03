// Scans through the real data source manager: a program directory, the
// manager's own settings with only the virtual flatbed, and the picture it
// "scans".
#pragma once

#include <QAbstractButton>
#include <QByteArray>
#include <QDir>
#include <QImage>
#include <QLineEdit>
#include <QSettings>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

#include "window/U_QryScanner.h"
#include "twain/dudazovaza.h"
#include "workstation_test_support.h"

// The manager's own settings in `managerDir`, with SANE off and no SANE
// configuration: the virtual flatbed is the only source, whatever scanners
// this machine has.
inline void useOnlyTheVirtualFlatbed(const QTemporaryDir &managerDir)
{
    qputenv("SANE_CONFIG_DIR", managerDir.path().toLocal8Bit());
    const QString settings = managerDir.filePath(QStringLiteral("twain.ini"));
    qputenv("ORVANTA_TWAIN_SETTINGS", settings.toLocal8Bit());
    QSettings manager(settings, QSettings::IniFormat);
    manager.setValue(QStringLiteral("Sane/Enabled"), false);
}

struct ScanBench {
    QTemporaryDir programDir;
    QTemporaryDir managerDir;
    std::unique_ptr<TFrm_QryScanner> window;

    ScanBench()
    {
        useOnlyTheVirtualFlatbed(managerDir);
        QByteArray config = readBytes(shippedFile("Config.ini"));
        const qsizetype at = config.indexOf("ScannerID=");
        config.replace(at, config.indexOf("\r\n", at) - at, "ScannerID=Virtual Flatbed");
        writeBytes(programDir.filePath(QStringLiteral("Config.ini")), config);
        window = std::make_unique<TFrm_QryScanner>(programDir.path());
        window->show();
    }

    template <typename T>
    T *get(const char *name) const
    {
        T *control = window->findChild<T *>(QString::fromLatin1(name));
        if (control == nullptr)
            qFatal("no control %s", name);
        return control;
    }

    void setField(const char *name, const QString &text) const { get<QLineEdit>(name)->setText(text); }

    // The picture the flatbed delivers next.
    void putOnTheGlass(const QImage &picture) const
    {
        const QString path = managerDir.filePath(QStringLiteral("glass.png"));
        QFile::remove(path);
        if (!picture.save(path))
            qFatal("cannot write the flatbed picture");
        qputenv("ORVANTA_FLATBED_IMAGE", path.toLocal8Bit());
    }
    void emptyGlass() const
    {
        qputenv("ORVANTA_FLATBED_IMAGE", managerDir.filePath(QStringLiteral("missing.png")).toLocal8Bit());
    }

    // Presses a scan button and waits until the capture event has been
    // handled (the spy's slot runs after the window's handler).
    bool press(const char *button) const
    {
        QSignalSpy captured(window->TwainComponent(), &DUdazOvaza::OnCaptrue);
        get<QAbstractButton>(button)->click();
        return captured.wait(120000) || captured.count() > 0;
    }
    bool scan() const { return press("Btn_ReadAll"); }
    bool preview() const { return press("Btn_ScanAndPreview"); }

    // Bitmap files left in the program directory.
    QStringList leftoverBitmaps() const
    {
        return QDir(programDir.path()).entryList({QStringLiteral("*.bmp"), QStringLiteral("*.BMP")}, QDir::Files);
    }
    // Anything a scan left in the program directory besides the program's
    // own three files: bitmaps, run folders.
    QStringList leftoverFiles() const
    {
        QStringList names = QDir(programDir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
        for (const char *own : {"Config.ini", "LanguageDesc.ini", "libQuorvex.so"})
            names.removeAll(QString::fromLatin1(own));
        return names;
    }
};
