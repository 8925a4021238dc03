/*
 * Shows modal message boxes with the application's title and one OK button, parented to the
 * top-level window of the given widget, or to none when it is null.
 */
#include "window/message_boxes.h"

#include <QMessageBox>
#include <QWidget>

#include "settings/captions.h"

namespace {

void show(QMessageBox::Icon icon, QWidget *near, const QString &text)
{
    QMessageBox box(icon, ApplicationTitle(), text, QMessageBox::Ok, near ? near->window() : nullptr);
    box.exec();
}

}  // namespace

void ShowMessage(QWidget *near, const QString &text)
{
    show(QMessageBox::NoIcon, near, text);
}

void ShowWarning(QWidget *near, const QString &text)
{
    show(QMessageBox::Warning, near, text);
}
