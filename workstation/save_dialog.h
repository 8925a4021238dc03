// Save dialogs that the program (and a test) can drive on any platform.
#pragma once

#include <QString>
#include <QStringList>

class QFileDialog;
class QWidget;

// A filter of "description|pattern" pairs as the dialog's name filters.
QStringList NameFiltersOf(const QString &filter);
// A save dialog named `objectName`. Replacing a file is not confirmed: the
// operator chose the name.
QFileDialog *NewSaveDialog(QWidget *parent, const QString &objectName);
// Sets the dialog's filter and runs it: the chosen file, or an empty string
// when the operator cancels.
QString ChooseSaveFile(QFileDialog *dialog, const QString &filter);
