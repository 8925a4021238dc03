#include "picture_save.h"

#include <QFileDialog>

#include "scan_files.h"

QString WithBitmapExtension(const QString &fileName)
{
    if (fileName.right(4).compare(QLatin1String(".bmp"), Qt::CaseInsensitive) == 0)
        return fileName;
    return fileName + QStringLiteral(".bmp");
}

QFileDialog *NewSavePictureDialog(QWidget *parent)
{
    return NewSaveDialog(parent, QStringLiteral("SavePictureDialog1"));
}

void SavePictureThroughDialog(QFileDialog *dialog, const QImage &picture)
{
    const QString chosen = ChooseSaveFile(dialog, QString::fromUtf8(kBitmapFilter));
    if (chosen.isEmpty())
        return;
    WriteBitmapFile(WithBitmapExtension(chosen), picture);
}
