/*
 * Keeps box templates in Config.ini through Settings. TemplateLst holds the names, each template's
 * values sit in a section of its own name, and the default template sits in [DefaultBoxConfig].
 * m_list caches TemplateLst from Load and changes only after the writes succeed, so Load must come
 * first for Save's listed check and for Delete's removal to see the stored list.
 */
#include "settings/template_store.h"

const QString TemplateStore::kDefaultSection = QStringLiteral("DefaultBoxConfig");

namespace {

TemplateValues builtInDefault()
{
    // Indexed like kTemplateKeys: entry k is the default of key k.
    static const char *const kValues[kTemplateKeyCount] = {"2",   "50",  "204", "68", "204", "10", "10", "10",
                                                           "280", "137", "68",  "204", "9",   "12", "10"};
    TemplateValues values;
    for (size_t k = 0; k < values.size(); ++k)
        values[k] = QString::fromLatin1(kValues[k]);
    return values;
}

}  // namespace

void TemplateStore::Load()
{
    m_list = m_settings.TemplateList();
}

QStringList TemplateStore::NamesIn(const QString &list)
{
    QStringList names;
    QString rest = list.trimmed();
    // Each pass takes the text before the next ";" and trims what follows. For example, " A; ;B;C"
    // gives A and B: the blank entry is dropped and the unterminated C is ignored.
    for (qsizetype end = rest.indexOf(QLatin1Char(';')); end >= 0; end = rest.indexOf(QLatin1Char(';'))) {
        const QString name = rest.left(end);
        if (!name.trimmed().isEmpty())
            names.append(name);
        rest = rest.mid(end + 1).trimmed();
    }
    return names;
}

QString TemplateStore::WithoutName(const QString &list, const QString &name)
{
    const QString entry = name + QLatin1Char(';');
    // A match counts only when the text before it, past any blanks, is the start or a ";". In
    // "ARack1;Rack1;" the hit at 1 is skipped and the one at 7 is removed, leaving "ARack1;".
    for (qsizetype at = list.indexOf(entry); at >= 0; at = list.indexOf(entry, at + 1)) {
        qsizetype before = at - 1;
        while (before >= 0 && list[before].isSpace())
            --before;
        if (before < 0 || list[before] == QLatin1Char(';'))
            return list.left(at) + list.mid(at + entry.size());
    }
    return list;
}

const TemplateValues &TemplateStore::BuiltInDefault()
{
    static const TemplateValues values = builtInDefault();
    return values;
}

TemplateValues TemplateStore::Read(const QString &name) const
{
    // A blank or all-space name reads [DefaultBoxConfig], not a section named by blanks.
    const bool isDefault = name.trimmed().isEmpty();
    QList<Settings::Entry> entries;
    for (size_t k = 0; k < kTemplateKeys.size(); ++k) {
        const QString fallback = isDefault ? BuiltInDefault()[k] : k == size_t(kBoxCountKey) ? QStringLiteral("2") : QString();
        entries.append({QString::fromLatin1(kTemplateKeys[k]), fallback});
    }
    m_settings.Read(isDefault ? kDefaultSection : name, entries);
    TemplateValues values;
    for (size_t k = 0; k < values.size(); ++k)
        values[k] = entries[qsizetype(k)].value;
    return values;
}

bool TemplateStore::writeValues(const QString &section, const TemplateValues &values)
{
    QList<Settings::Entry> entries;
    for (size_t k = 0; k < kTemplateKeys.size(); ++k)
        entries.append({QString::fromLatin1(kTemplateKeys[k]), values[k]});
    return m_settings.Write(section, entries);
}

bool TemplateStore::Save(const QString &name, const QString &scannerId, const TemplateValues &values)
{
    // Framing both the list and the name with ";" makes the test whole-entry. For example, "Rack1"
    // is not found in "ARack1;", because ";Rack1;" does not occur in ";ARack1;;".
    const bool listed = (QLatin1Char(';') + m_list + QLatin1Char(';')).contains(QLatin1Char(';') + name + QLatin1Char(';'));
    const QString list = listed ? m_list : m_list + name + QLatin1Char(';');
    if (!m_settings.SetScannerId(scannerId) || (!listed && !m_settings.SetTemplateList(list))
        || !writeValues(name, values))
        return false;
    m_list = list;
    return true;
}

bool TemplateStore::SaveDefault(const QString &scannerId, const TemplateValues &values)
{
    return m_settings.SetScannerId(scannerId) && writeValues(kDefaultSection, values);
}

bool TemplateStore::Delete(const QString &name)
{
    if (name.trimmed().isEmpty())
        return false;
    const QString list = WithoutName(m_list, name);
    if (!m_settings.SetTemplateList(list))
        return false;
    m_list = list;
    return m_settings.EraseSection(name);
}
