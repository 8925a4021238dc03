// The files the program carries inside itself: the decoder library, the
// default "Config.ini" and the English "LanguageDesc.ini".
#pragma once

#include <QByteArray>
#include <QString>

// Resource names and types of the three embedded files.
inline constexpr char kResourceLibraryName[] = "QUORVEX";
inline constexpr char kResourceLibraryType[] = "DM";
inline constexpr char kResourceConfigName[] = "CONFIG";
inline constexpr char kResourceConfigType[] = "Configini";
inline constexpr char kResourceCaptionsName[] = "LANGUAGEDESC";
inline constexpr char kResourceCaptionsType[] = "LDesc";

// The resource's bytes, looked up without regard to the case of name and
// type; a null array when there is no such resource.
QByteArray EmbeddedResource(const QString &name, const QString &type);

// Writes the resource to `path` when no file exists there; an existing file,
// whatever it holds, is left alone. Returns true when a file now exists at
// `path`. A failed write leaves no partial file behind, so the next start
// tries again instead of keeping a truncated copy for good.
bool ExtractRes(const QString &name, const QString &type, const QString &path);
