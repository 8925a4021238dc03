/*
 * Saves a picture as a bitmap through a save dialog: ".bmp" is added unless the name already ends
 * with it in any case, the bytes are written atomically, and only a failed write returns a
 * message.
 */
#include "picture_save.h"

#include <QDir>
#include <QFileDialog>

#include "atomic_write.h"

#include "scan/scan_files.h"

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

QString SavePictureThroughDialog(QFileDialog *dialog, const QImage &picture)
{
    const QString chosen = ChooseSaveFile(dialog, QString::fromUtf8(kBitmapFilter));
    if (chosen.isEmpty())
        return {};
    const QByteArray bytes = BitmapFileBytes(picture);
    // Empty bytes mean the picture could not be encoded, which returns nothing, as a cancelled
    // dialog does.
    if (bytes.isEmpty())
        return {};
    const QString path = WithBitmapExtension(chosen);
    QString error;
    if (!WriteFileAtomically(path, bytes, &error))
        return QStringLiteral("\"%1\": %2").arg(QDir::toNativeSeparators(path), error);
    return {};
}
