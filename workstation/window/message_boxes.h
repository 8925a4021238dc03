// The window's two kinds of message box, shown over the window that holds
// `near`, with the application's title and one OK button.
#pragma once

#include <QString>

class QWidget;

void ShowMessage(QWidget *near, const QString &text);
void ShowWarning(QWidget *near, const QString &text);
