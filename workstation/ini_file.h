// Initialisation files in the Windows layout ("[Section]" lines followed by
// "Key=Value" lines), read and written the way the workstation's settings code
// expects: sections and keys match without regard to case, values are trimmed,
// and writing one key rewrites that line only, so comments, blank lines and the
// spelling of every other line survive. Files are UTF-8 with CR LF line ends.
//
// The file may have been edited by hand, so nothing in it is trusted: anything
// that is not a regular file, or is too large, reads as empty and refuses
// writes rather than being truncated by a rewrite.
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <vector>

// A decimal 32-bit integer with an optional sign and nothing else around it.
bool ParseDecimalInteger(const QString &text, int &value);

class IniFile {
public:
    // Larger files are refused: every setting this program keeps fits many
    // times over, and a rewrite must never cut a file it could not read whole.
    static constexpr qint64 kMaximumSize = 1024 * 1024;

    // Reads the whole file now; a missing file is an empty, writable one.
    explicit IniFile(const QString &path);

    const QString &Path() const { return m_path; }
    // False when the file exists but could not be read (not a regular file,
    // unreadable, too large): reads give defaults and writes fail.
    bool IsReadable() const { return m_readable; }

    // The value of the first key of that name in the first section of that
    // name, trimmed; `defaultValue` when the section or key is absent. A key
    // that is present with nothing after its "=" reads as the empty text.
    QString ReadString(const QString &section, const QString &key,
                       const QString &defaultValue) const;
    // The value read by ParseDecimalInteger, otherwise `defaultValue`.
    int ReadInteger(const QString &section, const QString &key, int defaultValue) const;
    bool SectionExists(const QString &section) const;
    bool ValueExists(const QString &section, const QString &key) const;
    QStringList ReadSections() const;

    // Replaces the key's line, or adds the key at the end of its section, or
    // adds the section at the end of the file; then saves the file. Returns
    // false, leaving the file as it was, when the names or the value cannot be
    // represented on one line or the file cannot be written.
    bool WriteString(const QString &section, const QString &key, const QString &value);
    // Removes every section of that name with all its lines, then saves.
    bool EraseSection(const QString &section);

private:
    enum class Kind { Other, Section, Key };
    struct Line {
        QByteArray raw;  // as in the file, terminator included
        Kind kind = Kind::Other;
        QString name;    // section name or key, trimmed
        QString value;   // key lines only, trimmed
    };

    static Line parse(QByteArray raw, bool first);
    // Index of the first header line of `section`, or -1.
    int findSection(const QString &section) const;
    // One past the last line of the section whose header is at `header`.
    int sectionEnd(int header) const;
    int findKey(int header, const QString &key) const;
    bool save(const std::vector<Line> &lines);

    QString m_path;
    bool m_readable = true;
    std::vector<Line> m_lines;
};
