/*
 * Keeps an initialisation file as a list of parsed lines that each hold their original bytes. The
 * constructor splits the file at line feeds and parse classifies each piece, and the finders
 * search that list without regard to case. Each write edits a copy of the list, saves the copy's
 * concatenated raw bytes atomically and adopts it only when the save succeeds. A file that could
 * not be read leaves m_readable false, and every write then refuses.
 */
#include "ini_file.h"

#include <QFile>
#include <QFileInfo>

#include <limits>

#include "atomic_write.h"

namespace {

const QByteArray kLineEnd("\r\n");
const QByteArray kUtf8Bom("\xEF\xBB\xBF");

bool sameName(const QString &a, const QString &b)
{
    return QString::compare(a, b, Qt::CaseInsensitive) == 0;
}

bool endsWithNewline(const QByteArray &raw)
{
    return raw.endsWith('\n');
}

// A name or value that would break the line structure when written.
bool fitsOnOneLine(const QString &text)
{
    for (const QChar c : text) {
        if (c == QLatin1Char('\r') || c == QLatin1Char('\n') || c == QChar(0))
            return false;
    }
    return true;
}

}  // namespace

// Accumulates digits in 64 bits and stops once the magnitude passes INT_MAX + 1, so "-2147483648"
// parses while "2147483648" fails the later check; a lone sign, spaces or any other character
// fail, and value is untouched on failure.
bool ParseDecimalInteger(const QString &text, int &value)
{
    if (text.isEmpty())
        return false;
    qsizetype i = 0;
    const bool negative = text[0] == QLatin1Char('-');
    if (negative || text[0] == QLatin1Char('+'))
        i = 1;
    if (i == text.size())
        return false;
    qint64 magnitude = 0;
    for (; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        if (c < u'0' || c > u'9')
            return false;
        magnitude = magnitude * 10 + (c - u'0');
        if (magnitude > qint64(std::numeric_limits<int>::max()) + 1)
            return false;
    }
    const qint64 result = negative ? -magnitude : magnitude;
    if (result > std::numeric_limits<int>::max())
        return false;
    value = static_cast<int>(result);
    return true;
}

IniFile::IniFile(const QString &path) : m_path(path)
{
    const QFileInfo info(path);
    if (!info.exists())
        return;
    // FIFOs, devices and directories would block, never end or fail later.
    if (!info.isFile()) {
        m_readable = false;
        return;
    }
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        m_readable = false;
        return;
    }
    // Read one byte past the limit instead of trusting the reported size.
    const QByteArray bytes = file.read(kMaximumSize + 1);
    if (bytes.size() > kMaximumSize || file.error() != QFileDevice::NoError) {
        m_readable = false;
        return;
    }
    qsizetype start = 0;
    // Each piece keeps its line feed, a last line without one ends at the end of the bytes, and
    // only the first piece may lose a BOM in parse.
    while (start < bytes.size()) {
        qsizetype end = bytes.indexOf('\n', start);
        end = end < 0 ? bytes.size() : end + 1;
        m_lines.push_back(parse(bytes.mid(start, end - start), m_lines.empty()));
        start = end;
    }
}

// raw stays verbatim for saving and only the trimmed copy decides the kind; a "[" line without a
// later "]", a line starting with "=" and a line without "=" stay Other, written back unchanged
// but never found.
IniFile::Line IniFile::parse(QByteArray raw, bool first)
{
    Line line;
    line.raw = raw;
    QByteArray body = raw;
    if (first && body.startsWith(kUtf8Bom))
        body.remove(0, kUtf8Bom.size());
    while (body.endsWith('\n') || body.endsWith('\r'))
        body.chop(1);
    const QString text = QString::fromUtf8(body).trimmed();
    if (text.startsWith(QLatin1Char('['))) {
        const qsizetype close = text.lastIndexOf(QLatin1Char(']'));
        if (close > 0) {
            line.kind = Kind::Section;
            line.name = text.mid(1, close - 1).trimmed();
        }
        return line;
    }
    if (text.startsWith(QLatin1Char(';')))
        return line;
    const qsizetype equals = text.indexOf(QLatin1Char('='));
    if (equals <= 0)
        return line;
    line.name = text.left(equals).trimmed();
    if (line.name.isEmpty())
        return line;
    line.kind = Kind::Key;
    line.value = text.mid(equals + 1).trimmed();
    return line;
}

// Only the first header counts, so keys under a repeated section of the same name are invisible to
// reads and writes.
int IniFile::findSection(const QString &section) const
{
    const QString wanted = section.trimmed();
    for (size_t i = 0; i < m_lines.size(); ++i) {
        if (m_lines[i].kind == Kind::Section && sameName(m_lines[i].name, wanted))
            return static_cast<int>(i);
    }
    return -1;
}

int IniFile::sectionEnd(int header) const
{
    size_t i = static_cast<size_t>(header) + 1;
    while (i < m_lines.size() && m_lines[i].kind != Kind::Section)
        ++i;
    return static_cast<int>(i);
}

int IniFile::findKey(int header, const QString &key) const
{
    const QString wanted = key.trimmed();
    const int end = sectionEnd(header);
    for (int i = header + 1; i < end; ++i) {
        const Line &line = m_lines[static_cast<size_t>(i)];
        if (line.kind == Kind::Key && sameName(line.name, wanted))
            return i;
    }
    return -1;
}

QString IniFile::ReadString(const QString &section, const QString &key,
                            const QString &defaultValue) const
{
    const int header = findSection(section);
    if (header < 0)
        return defaultValue;
    const int line = findKey(header, key);
    return line < 0 ? defaultValue : m_lines[static_cast<size_t>(line)].value;
}

int IniFile::ReadInteger(const QString &section, const QString &key, int defaultValue) const
{
    int value = 0;
    // The empty default fails ParseDecimalInteger, so a missing key and a non-number both give
    // defaultValue.
    return ParseDecimalInteger(ReadString(section, key, QString()), value) ? value : defaultValue;
}

bool IniFile::SectionExists(const QString &section) const
{
    return findSection(section) >= 0;
}

bool IniFile::ValueExists(const QString &section, const QString &key) const
{
    const int header = findSection(section);
    return header >= 0 && findKey(header, key) >= 0;
}

QStringList IniFile::ReadSections() const
{
    QStringList names;
    for (const Line &line : m_lines) {
        if (line.kind == Kind::Section)
            names.append(line.name);
    }
    return names;
}

bool IniFile::WriteString(const QString &section, const QString &key, const QString &value)
{
    if (!m_readable)
        return false;
    const QString sectionName = section.trimmed();
    const QString keyName = key.trimmed();
    if (sectionName.isEmpty() || keyName.isEmpty() || !fitsOnOneLine(sectionName)
        || !fitsOnOneLine(keyName) || !fitsOnOneLine(value))
        return false;
    // A key that would read back as a section, a comment or a shorter key.
    if (keyName.startsWith(QLatin1Char('[')) || keyName.startsWith(QLatin1Char(';'))
        || keyName.contains(QLatin1Char('=')))
        return false;

    // m_lines changes only after the save succeeds, so a failed write leaves the file and this
    // object as they were.
    std::vector<Line> lines = m_lines;
    // Built through parse so it is trimmed as when read back: key "Port" with value " 80" gives
    // raw "Port= 80\r\n", which reads as "80".
    const Line keyLine = parse(keyName.toUtf8() + '=' + value.toUtf8() + kLineEnd, false);
    const int header = findSection(sectionName);
    if (header >= 0) {
        const int existing = findKey(header, keyName);
        if (existing >= 0) {
            lines[static_cast<size_t>(existing)] = keyLine;
        } else {
            // After the section's last non-blank line, before blank separators.
            int at = sectionEnd(header);
            // Header at 0, a key at 1, a blank line at 2, the next header at 3: sectionEnd gives
            // 3, the loop steps back to 2, and the key is inserted at 2, before the blank.
            while (at > header + 1 && lines[static_cast<size_t>(at - 1)].raw.trimmed().isEmpty())
                --at;
            Line &previous = lines[static_cast<size_t>(at - 1)];
            // A last line without a terminator gets CR LF so the inserted line does not join it.
            if (!endsWithNewline(previous.raw))
                previous.raw += kLineEnd;
            lines.insert(lines.begin() + at, keyLine);
        }
    } else {
        if (!lines.empty()) {
            if (!endsWithNewline(lines.back().raw))
                lines.back().raw += kLineEnd;
        }
        // first is true only when the file was empty, so the header is its first line.
        lines.push_back(parse('[' + sectionName.toUtf8() + ']' + kLineEnd, lines.empty()));
        lines.push_back(keyLine);
    }
    if (!save(lines))
        return false;
    m_lines = std::move(lines);
    return true;
}

bool IniFile::EraseSection(const QString &section)
{
    if (!m_readable)
        return false;
    const QString wanted = section.trimmed();
    std::vector<Line> lines;
    bool inErased = false;
    bool erased = false;
    // Each header switches inErased, so every same-named section with its lines is dropped while
    // lines before the first header stay.
    for (const Line &line : m_lines) {
        if (line.kind == Kind::Section)
            inErased = sameName(line.name, wanted);
        if (inErased) {
            erased = true;
            continue;
        }
        lines.push_back(line);
    }
    // Nothing to remove counts as success without a rewrite.
    if (!erased)
        return true;
    if (!save(lines))
        return false;
    m_lines = std::move(lines);
    return true;
}

bool IniFile::save(const std::vector<Line> &lines)
{
    QByteArray bytes;
    for (const Line &line : lines)
        bytes += line.raw;
    // Joining raw bytes reproduces every untouched line exactly, BOM and line ends included.
    return WriteFileAtomically(m_path, bytes);
}
