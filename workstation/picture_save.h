// Saving a shown picture as a Windows bitmap file through a save dialog, as
// the image page and the box preview window do.
#pragma once

#include <QImage>
#include <QString>
#include <QStringList>

class QFileDialog;
class QWidget;

// The filter of the picture save dialogs.
inline constexpr char kBitmapFilter[] = "BMP位图(*.bmp)|*.bmp";

// A filter of "description|pattern" pairs as the dialog's name filters.
QStringList NameFiltersOf(const QString &filter);
// The chosen name with ".bmp" appended unless it already ends so, in any
// letter case.
QString WithBitmapExtension(const QString &fileName);
// A save dialog that the program (and a test) can drive on any platform.
QFileDialog *NewSavePictureDialog(QWidget *parent);
// Sets the dialog's filter and runs it; when the operator confirms, writes
// `picture` under the chosen name. Nothing is written for an empty picture,
// and a failed write says nothing.
void SavePictureThroughDialog(QFileDialog *dialog, const QImage &picture);
