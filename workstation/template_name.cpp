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

QString TemplateNameProblemText(TemplateNameProblem problem, bool chinese)
{
    switch (problem) {
    case TemplateNameProblem::None:
        return QString();
    case TemplateNameProblem::Empty:
        return chinese ? QStringLiteral("请输入模版名称！") : QStringLiteral("Please enter a template name.");
    case TemplateNameProblem::OuterBlanks:
        return chinese ? QStringLiteral("模版名称的首尾不能有空格。")
                       : QStringLiteral("A template name cannot begin or end with a blank.");
    case TemplateNameProblem::Character:
        return chinese ? QStringLiteral("模版名称不能包含 [ ] ; = 、换行或控制字符。")
                       : QStringLiteral("A template name cannot hold [ ] ; = , line breaks or control characters.");
    case TemplateNameProblem::SettingsName:
        return chinese ? QStringLiteral("该名称为程序设置所用，请另选模版名称。")
                       : QStringLiteral("The program keeps its settings under this name; choose another template name.");
    }
    return QString();
}
