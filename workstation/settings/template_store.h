// The box templates kept in Config.ini: each a section of its own name,
// listed in [BasicConfig] TemplateLst as "NAME;" entries, plus the unnamed
// default template in [DefaultBoxConfig].
#pragma once

#include <QString>
#include <QStringList>

#include "settings/settings.h"
#include "settings/template_values.h"

class TemplateStore {
public:
    static const QString kDefaultSection;  // "DefaultBoxConfig"

    // Built on `settings`, which must outlive the store.
    explicit TemplateStore(Settings &settings) : m_settings(settings) {}

    // TemplateLst read again; List() and Names() follow it until the next
    // save or delete.
    void Load();
    // The list as last read or written, untrimmed after a delete.
    const QString &List() const { return m_list; }
    QStringList Names() const { return NamesIn(m_list); }

    // The names of a list: every name ends in ";", so text after the last
    // ";" is no name; blank names are skipped; names keep inner blanks.
    static QStringList NamesIn(const QString &list);
    // The list without the entry `name` + ";", matching whole entries only
    // (removing "Rack1" leaves "ARack1;"); the first such entry goes.
    static QString WithoutName(const QString &list, const QString &name);

    // The default template's values when a key of [DefaultBoxConfig] is absent.
    static const TemplateValues &BuiltInDefault();
    // The values of template `name`; the blank name is the default template.
    // A named template without a key has two boxes and blank geometry.
    TemplateValues Read(const QString &name) const;

    // Stores ScannerID, then the name in the list when it is not there yet,
    // then the values under `name` (trimmed, not blank, checked by
    // CheckTemplateName). False at the first write that fails; the list is
    // then what it was.
    bool Save(const QString &name, const QString &scannerId, const TemplateValues &values);
    // Stores ScannerID, then the values as the default template.
    bool SaveDefault(const QString &scannerId, const TemplateValues &values);
    // Takes the name out of the list, then erases its section. False when
    // either fails (the list stays changed when only the erase failed); the
    // blank name, the default template, is never deleted.
    bool Delete(const QString &name);

private:
    bool writeValues(const QString &section, const TemplateValues &values);

    Settings &m_settings;
    QString m_list;
};
