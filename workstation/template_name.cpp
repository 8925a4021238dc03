/*
 * Checks a template name in a fixed order (blank, outer blanks, forbidden characters, reserved
 * section names) and returns the first problem found.
 */
#include "template_name.h"

TemplateNameProblem CheckTemplateName(const QString &name)
{
    if (name.trimmed().isEmpty())
        return TemplateNameProblem::Empty;
    if (name.trimmed() != name)
        return TemplateNameProblem::OuterBlanks;
    for (const QChar c : name) {
        const char16_t u = c.unicode();
        const QChar::Category category = c.category();
        // Inside a name only the plain space and the ideographic space are allowed. Any other
        // whitespace, such as a tab or a no-break space, is refused.
        if (u == u'[' || u == u']' || u == u';' || u == u'=' || category == QChar::Other_Control
            || category == QChar::Separator_Line || category == QChar::Separator_Paragraph
            || (c.isSpace() && u != u' ' && u != 0x3000))
            return TemplateNameProblem::Character;
    }
    // Saving or deleting such a template would overwrite or erase the settings.
    for (const char *reserved : {"BasicConfig", "DefaultBoxConfig"})
        if (QString::compare(name, QLatin1String(reserved), Qt::CaseInsensitive) == 0)
            return TemplateNameProblem::SettingsName;
    return TemplateNameProblem::None;
}
