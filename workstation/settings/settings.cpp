/*
 * Each getter and setter opens a fresh IniFile on m_path, so every call sees the file as it is
 * now. The named values go through read and write on [BasicConfig], each with its own default for
 * an absent key. Column widths use an integer read with defaults from kDefaultColumnWidths. Read,
 * Write and EraseSection reach any section by name.
 */
#include "settings/settings.h"

#include "ini_file.h"

namespace {

const QString kBasicConfig = QStringLiteral("BasicConfig");

QString columnWidthKey(int column)
{
    // The key is one-based and zero-padded to two digits: column 0 gives ColumnWidth01 and column
    // 2 gives ColumnWidth03.
    return QStringLiteral("ColumnWidth%1").arg(column + 1, 2, 10, QLatin1Char('0'));
}

bool isColumn(int column)
{
    // Guards the index into the three-entry kDefaultColumnWidths; any other column has no key.
    return column >= 0 && column < 3;
}

}  // namespace

QString Settings::DefaultExportFilter()
{
    return QStringLiteral("Excel(*.xlsx)|*.xlsx|Excel(*.xls)|*.xls|Excel(*.csv)|*.csv");
}

QString Settings::read(const QString &key, const QString &defaultValue) const
{
    return IniFile(m_path).ReadString(kBasicConfig, key, defaultValue);
}

bool Settings::write(const QString &key, const QString &value)
{
    IniFile ini(m_path);
    return ini.WriteString(kBasicConfig, key, value);
}

QString Settings::ScannerId() const
{
    return read(QStringLiteral("ScannerID"), QString());
}

bool Settings::SetScannerId(const QString &name)
{
    return write(QStringLiteral("ScannerID"), name);
}

QString Settings::Language() const
{
    return read(QStringLiteral("Language"), QStringLiteral("Chinese"));
}

bool Settings::SetLanguage(const QString &language)
{
    return write(QStringLiteral("Language"), language);
}

QString Settings::DefaultTemplateDesc() const
{
    return read(QStringLiteral("DefaultTemplateDesc"), QString());
}

bool Settings::SetDefaultTemplateDesc(const QString &name)
{
    return write(QStringLiteral("DefaultTemplateDesc"), name);
}

QString Settings::TemplateList() const
{
    return read(QStringLiteral("TemplateLst"), QString());
}

bool Settings::SetTemplateList(const QString &list)
{
    return write(QStringLiteral("TemplateLst"), list);
}

QString Settings::ExportFilter() const
{
    return read(QStringLiteral("FilterName"), DefaultExportFilter());
}

bool Settings::SetExportFilter(const QString &filter)
{
    return write(QStringLiteral("FilterName"), filter);
}

bool Settings::MergeExport() const
{
    // Anything stored other than exactly "1", such as "true" or "2", counts as off.
    return read(QStringLiteral("MergeExport"), QStringLiteral("0")) == QLatin1String("1");
}

bool Settings::SetMergeExport(bool merge)
{
    return write(QStringLiteral("MergeExport"), merge ? QStringLiteral("1") : QStringLiteral("0"));
}

int Settings::ColumnWidth(int column) const
{
    // An out-of-range column reads as 0 without opening the file, and its setter returns false
    // without writing anything.
    if (!isColumn(column))
        return 0;
    return IniFile(m_path).ReadInteger(kBasicConfig, columnWidthKey(column), kDefaultColumnWidths[column]);
}

bool Settings::SetColumnWidth(int column, int width)
{
    return isColumn(column) && write(columnWidthKey(column), QString::number(width));
}

void Settings::Read(const QString &section, QList<Entry> &entries) const
{
    const IniFile ini(m_path);
    // One IniFile is opened for the whole list, so all the values come from the same state of the
    // file.
    for (Entry &entry : entries)
        entry.value = ini.ReadString(section, entry.key, entry.value);
}

bool Settings::Write(const QString &section, const QList<Entry> &entries)
{
    IniFile ini(m_path);
    for (const Entry &entry : entries) {
        if (!ini.WriteString(section, entry.key, entry.value))
            return false;
    }
    return true;
}

bool Settings::EraseSection(const QString &section)
{
    IniFile ini(m_path);
    return ini.EraseSection(section);
}
