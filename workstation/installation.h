// The files the program keeps in its directory, made ready at every start by
// the window and by the unattended command alike.
#pragma once

#include <QString>

struct Installation {
    QString Directory;     // with a trailing separator
    QString DecoderError;  // why the decoder library did not load; empty when it did

    QString ConfigPath() const { return Directory + QStringLiteral("Config.ini"); }
    QString CaptionsPath() const { return Directory + QStringLiteral("LanguageDesc.ini"); }
    QString DecoderPath() const;

    // The installation in `programDirectory`, nothing prepared.
    static Installation In(const QString &programDirectory);
};

// Writes the embedded decoder library, Config.ini and LanguageDesc.ini where
// they are missing (an edited Config.ini survives every start), removes what
// a killed run left behind, and binds the decoder.
Installation PrepareInstallation(const QString &programDirectory);
