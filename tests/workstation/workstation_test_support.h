// Helpers shared by the workstation tests.
#pragma once

#include <QApplication>
#include <QByteArray>
#include <QDir>
#include <QFileDialog>
#include <QFile>
#include <QAbstractButton>
#include <QMessageBox>
#include <QString>
#include <QTimer>
#include <QWidget>

#include <functional>

inline QByteArray readBytes(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QByteArray();
    return file.readAll();
}

inline bool writeBytes(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size();
}

// Lines joined with CR LF, each ending with one, as the program's files are.
inline QByteArray crlf(const QStringList &lines)
{
    QByteArray bytes;
    for (const QString &line : lines)
        bytes += line.toUtf8() + "\r\n";
    return bytes;
}

inline QString shippedFile(const char *name)
{
    return QStringLiteral(ORVANTA_RESOURCES "/") + QString::fromLatin1(name);
}

// Runs `action` with the next modal window once its own event loop runs, for
// code under test that opens a dialog or a message box and waits in it.
inline void onNextModal(std::function<void(QWidget *)> action, int attempts = 1000)
{
    QTimer::singleShot(0, [action, attempts]() {
        QWidget *modal = QApplication::activeModalWidget();
        if (modal == nullptr) {
            if (attempts > 0)
                onNextModal(action, attempts - 1);
            return;
        }
        action(modal);
    });
}

// Answers the next save dialog with `path`, or cancels it when empty; then
// runs `afterwards`, if given, once the dialog has closed.
inline void answerSaveDialog(const QString &path, std::function<void()> afterwards = nullptr)
{
    onNextModal([path, afterwards](QWidget *modal) {
        auto *dialog = qobject_cast<QFileDialog *>(modal);
        if (dialog == nullptr)
            return;
        if (path.isEmpty()) {
            dialog->reject();
        } else {
            dialog->selectFile(path);
            static_cast<QDialog *>(dialog)->accept();
        }
        if (afterwards)
            afterwards();
    });
}

// Records the text of the next message box and presses its only button.
struct MessageCatcher {
    QString text;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    int buttons = 0;
    bool seen = false;

    void arm()
    {
        onNextModal([this](QWidget *modal) {
            auto *box = qobject_cast<QMessageBox *>(modal);
            if (box == nullptr)
                return;
            seen = true;
            text = box->text();
            icon = box->icon();
            buttons = static_cast<int>(box->buttons().size());
            if (!box->buttons().isEmpty())
                box->buttons().first()->click();
            else
                box->accept();
        });
    }
};
