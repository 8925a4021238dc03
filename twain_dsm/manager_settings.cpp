/*
 * Reads and writes the manager's per-user INI settings through QSettings. Each function opens the
 * file afresh through settings(), so nothing is kept between calls. SettingsFilePath picks the
 * file, preferring the environment variable. The readers supply defaults for absent keys, and
 * SetDefaultSourceName writes through at once. FlatbedImagePath falls back from environment to
 * setting to a file in the directory of the library that ManagerDirectory locates.
 */
#include "manager_settings.h"

#include <QDir>
#include <QFileInfo>
#include <QSettings>
#include <QStandardPaths>
#include <dlfcn.h>

namespace {

QSettings settings()
{
    // QSettings cannot be copied; returning the prvalue relies on guaranteed copy elision, as does
    // each `QSettings file = settings()`.
    return QSettings(SettingsFilePath(), QSettings::IniFormat);
}

}  // namespace

QString SettingsFilePath()
{
    const QString fromEnvironment = qEnvironmentVariable(kSettingsVariable);
    // A variable that is set but empty counts as unset.
    if (!fromEnvironment.isEmpty())
        return fromEnvironment;
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
           QString::fromUtf8("/Orvanta/twain_manager.ini");
}

QString DefaultSourceName()
{
    return settings().value(QString::fromUtf8("Manager/DefaultSource")).toString();
}

void SetDefaultSourceName(const QString &productName)
{
    QSettings file = settings();
    file.setValue(QString::fromUtf8("Manager/DefaultSource"), productName);
    // sync() flushes to disk now instead of only when the object is destroyed on return.
    file.sync();
}

QString FlatbedImagePath()
{
    const QString fromEnvironment = qEnvironmentVariable(kFlatbedImageVariable);
    if (!fromEnvironment.isEmpty())
        return fromEnvironment;
    const QString fromSettings = settings().value(QString::fromUtf8("VirtualFlatbed/ImageFile")).toString();
    if (!fromSettings.isEmpty())
        return fromSettings;
    return QDir(ManagerDirectory()).filePath(QLatin1String(kDefaultFlatbedImage));
}

double FlatbedResolution()
{
    return settings().value(QString::fromUtf8("VirtualFlatbed/Resolution"), 0.0).toDouble();
}

bool SaneEnabled()
{
    return settings().value(QString::fromUtf8("Sane/Enabled"), true).toBool();
}

double SaneResolution()
{
    return settings().value(QString::fromUtf8("Sane/Resolution"), 300.0).toDouble();
}

QStringList SaneDeviceOptions(const QString &deviceName)
{
    QSettings file = settings();
    QStringList options;
    // beginReadArray returns the stored size. Each entry holds Device and Options keys, read by
    // 0-based index through setArrayIndex.
    const int count = file.beginReadArray(QString::fromUtf8("SaneDeviceOptions"));
    for (int i = 0; i < count; ++i) {
        file.setArrayIndex(i);
        // Several entries may name the same device; their options are all collected, in file
        // order.
        if (file.value(QString::fromUtf8("Device")).toString() != deviceName)
            continue;
        // An unquoted value with commas reads back as a list: join it again.
        const QVariant value = file.value(QString::fromUtf8("Options"));
        // Example: Options=a=1,b=2 unquoted reads back as the list "a=1","b=2", which is joined
        // again into "a=1,b=2".
        const QString list = value.typeId() == QMetaType::QStringList ? value.toStringList().join(QLatin1Char(','))
                                                                      : value.toString();
        // Example: "mode=Color; resolution=600;" yields "mode=Color" and "resolution=600". Empty
        // pieces are dropped and each pair is trimmed.
        for (const QString &pair : list.split(QLatin1Char(';'), Qt::SkipEmptyParts))
            options << pair.trimmed();
    }
    file.endArray();
    return options;
}

QString ManagerDirectory()
{
    Dl_info info{};
    // dladdr on this function's own address names the shared object containing it, so the result
    // is the library's directory rather than the host program's. If dladdr fails, the working
    // directory is used.
    if (dladdr(reinterpret_cast<void *>(&ManagerDirectory), &info) && info.dli_fname)
        return QFileInfo(QString::fromLocal8Bit(info.dli_fname)).absolutePath();
    return QDir::currentPath();
}
