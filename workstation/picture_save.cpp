#include "picture_save.h"

#include <QFileDialog>

#include "scan_files.h"

QStringList NameFiltersOf(const QString &filter)
{
    const QStringList parts = filter.split(QLatin1Char('|'));
    QStringList filters;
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

QString WithBitmapExtension(const QString &fileName)
{
    if (fileName.right(4).compare(QLatin1String(".bmp"), Qt::CaseInsensitive) == 0)
        return fileName;
    return fileName + QStringLiteral(".bmp");
}

QFileDialog *NewSavePictureDialog(QWidget *parent)
{
    auto *dialog = new QFileDialog(parent);
    dialog->setObjectName(QStringLiteral("SavePictureDialog1"));
    dialog->setAcceptMode(QFileDialog::AcceptSave);
    dialog->setFileMode(QFileDialog::AnyFile);
    dialog->setOption(QFileDialog::DontUseNativeDialog);
    dialog->setOption(QFileDialog::DontConfirmOverwrite);
    return dialog;
}

void SavePictureThroughDialog(QFileDialog *dialog, const QImage &picture)
{
    dialog->setNameFilters(NameFiltersOf(QString::fromUtf8(kBitmapFilter)));
    if (dialog->exec() != QDialog::Accepted)
        return;
    const QStringList chosen = dialog->selectedFiles();
    if (chosen.isEmpty() || chosen.first().isEmpty())
        return;
    WriteBitmapFile(WithBitmapExtension(chosen.first()), picture);
}
