// The manager's Select Source dialog.
#pragma once

#include <QStringList>

class QWidget;

// Shows the sources modally with `current` selected; the chosen row, or -1
// when the user cancelled.
int RunSelectSourceDialog(const QStringList &productNames, int current, QWidget *parent);
