// The manager's settings: an INI file per user, chosen by the environment
// variable ORVANTA_TWAIN_SETTINGS when set, else "Orvanta/twain_manager.ini"
// in the user's configuration directory.
//
//   [Manager]        DefaultSource=<product name of the default source>
//   [VirtualFlatbed] ImageFile=<picture to scan>   Resolution=<dpi, 0: from the width>
//   [Sane]           Enabled=true   Resolution=300
//   [SaneDeviceOptions]  array of Device=<SANE device name>, Options=<name=value;name=value>
//
// The flatbed's picture is, in this order: the file named by the environment
// variable ORVANTA_FLATBED_IMAGE, the ImageFile setting, and
// "virtual_flatbed.jpg" beside the manager library (the bundled sample scan).
#pragma once

#include <QString>
#include <QStringList>

inline constexpr const char *kSettingsVariable = "ORVANTA_TWAIN_SETTINGS";
inline constexpr const char *kFlatbedImageVariable = "ORVANTA_FLATBED_IMAGE";
inline constexpr const char *kDefaultFlatbedImage = "virtual_flatbed.jpg";

QString SettingsFilePath();
QString DefaultSourceName();
void SetDefaultSourceName(const QString &productName);
QString FlatbedImagePath();
double FlatbedResolution();
bool SaneEnabled();
double SaneResolution();
// "name=value" pairs to set on the device after the manager's own choices.
QStringList SaneDeviceOptions(const QString &deviceName);
// Directory holding the manager library itself.
QString ManagerDirectory();
