// The texts of the window's two faces in one place. The Chinese face's
// captions are the forms' own and its messages are built in; the English
// face takes its captions and three messages from LanguageDesc.ini [Desc]
// (an absent key gives an empty text, never the Chinese one) and has its
// other messages built in.
#pragma once

#include <QString>
#include <QStringList>

#include <array>
#include <memory>
#include <span>

#include "scan/scan_outcome.h"
#include "template_name.h"

class IniFile;

// Title of the application in both faces.
QString ApplicationTitle();

class Captions {
public:
    static const QString kSection;  // "Desc"
    static constexpr int kHelpLineCount = 13;

    // The face of `language`: Chinese for "Chinese" in any letter case,
    // English for anything else, blank included. The English face reads
    // `captionsPath` now.
    Captions(const QString &language, const QString &captionsPath);
    // The face's built-in texts only, nothing read: the English face's
    // captions and file-borne messages are empty.
    static Captions BuiltIn(bool chinese);

    bool Chinese() const { return m_chinese; }
    // The language it was built from.
    const QString &Language() const { return m_language; }

    // The English caption of `key`; empty when absent, and in the Chinese
    // face, whose captions are the forms' own.
    QString Caption(const QString &key) const;
    // Components captioned after the grid headers, in order; each key names
    // its component.
    static std::span<const char *const> ComponentKeys();
    // Line1 .. Line13 of the help page.
    QStringList HelpLines() const;
    // The caption of box 1's or box 2's page.
    QString BoxPageCaption(int box) const;
    // The captions of box 1's or box 2's information fields, in the order
    // exported: box code, box information, box type, location.
    std::array<QString, 4> BoxInformationCaptions(int box) const;
    // Headers of box 1 or 2 for every reset after the first: the English
    // face then heads both grids with Cells100 and Cells110.
    QStringList GridHeaders(int box) const;

    // Said before a face is chosen, so in both languages at once.
    static QString SettingsFileUnwritable(const QString &configPath);
    static QString NoWritableProgramDirectory(const QString &executableDirectory,
                                              const QString &applicationDataDirectory);
    // The template dialog's blank-name prompt: Chinese in both faces, as the
    // dialog's own captions are.
    static QString BlankTemplateName();

    QString DecoderNotLoaded(const QString &libraryPath, const QString &why) const;
    QString DefaultTemplateSaved() const;  // English: MSG02
    QString TemplateSaved() const;         // English: MSG03
    QString ExportDone() const;            // English: MSG01
    QString ExportFailed(const QString &cause) const;
    QString PictureNotSaved(const QString &failure) const;
    // A setting that could not be written to `configPath`.
    QString TemplateChoiceNotStored(const QString &configPath) const;
    QString DefaultTemplateNotStored(const QString &configPath) const;
    QString TemplateNotStored(const QString &name, const QString &configPath) const;
    QString MergeSettingNotStored(const QString &configPath) const;
    QString ScannerChoiceNotStored(const QString &configPath) const;
    // Why a template name is refused; empty for None.
    QString TemplateNameRefused(TemplateNameProblem problem) const;
    // One sentence naming the box and the reason; empty when it succeeded.
    QString ScanFailed(const ScanOutcome &outcome) const;

private:
    Captions(bool chinese, const QString &language) : m_chinese(chinese), m_language(language) {}
    QString notStored(const QString &chineseWhat, const QString &englishWhat, const QString &configPath) const;

    bool m_chinese = false;
    QString m_language;
    std::shared_ptr<const IniFile> m_desc;  // English face read from a file only
};

// A window whose dialogs speak its face: a dialog asks its parent for the
// texts without knowing the window's class.
class CaptionsOwner {
public:
    const Captions &Texts() const { return *m_texts; }

protected:
    // Only the address of the owner's face is kept: the face may be
    // assigned anew, and need not be built yet.
    explicit CaptionsOwner(const Captions *texts) : m_texts(texts) {}
    ~CaptionsOwner() = default;

private:
    const Captions *m_texts;
};
