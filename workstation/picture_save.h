// Saving a shown picture as a Windows bitmap file through a save dialog, as
// the image page and the box preview window do.
#pragma once

#include <QImage>
#include <QString>

#include "save_dialog.h"

class QFileDialog;
class QWidget;

// The filter of the picture save dialogs.
inline constexpr char kBitmapFilter[] = "BMP位图(*.bmp)|*.bmp";

// The chosen name with ".bmp" appended unless it already ends so, in any
// letter case.
QString WithBitmapExtension(const QString &fileName);
// The picture save dialog of a window.
QFileDialog *NewSavePictureDialog(QWidget *parent);
// Sets the dialog's filter and runs it; when the operator confirms, writes
// `picture` under the chosen name, whole or not at all. Nothing is written
// for an empty picture. Returns why a write failed (the file and the cause),
// else empty.
QString SavePictureThroughDialog(QFileDialog *dialog, const QImage &picture);
