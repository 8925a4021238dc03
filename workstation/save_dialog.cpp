/*
 * Builds non-native save dialogs and turns a "description|pattern" filter string into the dialog's
 * name filters. NewSaveDialog makes the dialog once; ChooseSaveFile sets its filters from
 * NameFiltersOf before each run and returns the first selected file.
 */
#include "save_dialog.h"

#include <QFileDialog>

QStringList NameFiltersOf(const QString &filter)
{
    const QStringList parts = filter.split(QLatin1Char('|'));
    QStringList filters;
    // Parts are read two at a time, and a trailing description without a pattern is dropped.
    // Example: "Text|*.txt;*.csv" gives "Text (*.txt *.csv)".
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        const QString patterns = QString(parts[i + 1]).replace(QLatin1Char(';'), QLatin1Char(' '));
        // The dialog reads the patterns from the parentheses at the end.
        if (parts[i].endsWith(QLatin1Char('(') + parts[i + 1] + QLatin1Char(')')))
            filters << parts[i];
        else
            filters << parts[i] + QStringLiteral(" (") + patterns + QLatin1Char(')');
    }
    return filters;
}

QFileDialog *NewSaveDialog(QWidget *parent, const QString &objectName)
{
    auto *dialog = new QFileDialog(parent);
    dialog->setObjectName(objectName);
    dialog->setAcceptMode(QFileDialog::AcceptSave);
    dialog->setFileMode(QFileDialog::AnyFile);
    dialog->setOption(QFileDialog::DontUseNativeDialog);
    dialog->setOption(QFileDialog::DontConfirmOverwrite);
    return dialog;
}

QString ChooseSaveFile(QFileDialog *dialog, const QString &filter)
{
    dialog->setNameFilters(NameFiltersOf(filter));
    if (dialog->exec() != QDialog::Accepted)
        return QString();
    const QStringList chosen = dialog->selectedFiles();
    return chosen.isEmpty() ? QString() : chosen.first();
}
