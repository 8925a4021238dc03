#include "installation.h"

#include "embedded_files.h"
#include "scan/decoder_binding.h"
#include "stale_temporaries.h"

QString Installation::DecoderPath() const
{
    return Directory + QString::fromLatin1(kDecoderLibraryFile);
}

Installation Installation::In(const QString &programDirectory)
{
    Installation installation;
    installation.Directory = programDirectory;
    if (!installation.Directory.isEmpty() && !installation.Directory.endsWith(QLatin1Char('/')))
        installation.Directory += QLatin1Char('/');
    return installation;
}

Installation PrepareInstallation(const QString &programDirectory)
{
    Installation installation = Installation::In(programDirectory);

    // There are no hidden or system attributes to set on this file system.
    ExtractRes(QString::fromLatin1(kResourceLibraryName), QString::fromLatin1(kResourceLibraryType),
               installation.DecoderPath());
    ExtractRes(QString::fromLatin1(kResourceConfigName), QString::fromLatin1(kResourceConfigType),
               installation.ConfigPath());
    ExtractRes(QString::fromLatin1(kResourceCaptionsName), QString::fromLatin1(kResourceCaptionsType),
               installation.CaptionsPath());

    // Temporaries and position image folders that a killed or crashed run
    // left behind.
    RemoveStaleTemporaries(installation.Directory);

    if (!BindDecoder(installation.DecoderPath()))
        installation.DecoderError = Decoder().Error;
    return installation;
}
