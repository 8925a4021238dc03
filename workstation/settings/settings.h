// Config.ini, the workstation's settings file: the [BasicConfig] values the
// program uses, each with the default it has when the key is absent, and the
// section access the template store builds on. Every call reads the file
// afresh, so hand edits and other windows' writes are seen; every write goes
// through IniFile, which changes that one line and replaces the file whole.
#pragma once

#include <QList>
#include <QString>

class Settings {
public:
    // The save dialog's filter when FilterName is absent.
    static QString DefaultExportFilter();
    static constexpr int kDefaultColumnWidths[3] = {32, 30, 128};

    explicit Settings(const QString &path) : m_path(path) {}
    const QString &Path() const { return m_path; }

    // Reads give the stored text, trimmed, or the default when the key is
    // absent; a key present with nothing after "=" reads as empty. Setters
    // return false when the value was not stored (the file is unchanged).
    QString ScannerId() const;
    bool SetScannerId(const QString &name);
    QString Language() const;  // "Chinese" when absent
    bool SetLanguage(const QString &language);
    QString DefaultTemplateDesc() const;
    bool SetDefaultTemplateDesc(const QString &name);
    // The template names, each followed by ";" (see TemplateStore).
    QString TemplateList() const;
    bool SetTemplateList(const QString &list);
    QString ExportFilter() const;  // FilterName; DefaultExportFilter() when absent
    bool SetExportFilter(const QString &filter);
    // MergeExport: only "1" is on; absent is off.
    bool MergeExport() const;
    bool SetMergeExport(bool merge);
    // ColumnWidth01..03 of the result grids, `column` 0..2; the default of
    // kDefaultColumnWidths when absent or no whole number.
    int ColumnWidth(int column) const;
    bool SetColumnWidth(int column, int width);

    // One key of any section.
    struct Entry {
        QString key;
        QString value;
    };
    // Each entry's value replaced by the stored one, in one read of the
    // file; an absent key keeps the value it came with.
    void Read(const QString &section, QList<Entry> &entries) const;
    // The entries written in order; false at the first that is not stored,
    // the ones before it stay written.
    bool Write(const QString &section, const QList<Entry> &entries);
    // Removes every section of that name; true when there was none.
    bool EraseSection(const QString &section);

private:
    QString read(const QString &key, const QString &defaultValue) const;
    bool write(const QString &key, const QString &value);

    QString m_path;
};
