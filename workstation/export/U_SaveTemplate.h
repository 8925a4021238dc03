// Asks for the name under which a box template is saved.
#pragma once

#include <QDialog>

#include <memory>

namespace Ui {
class TfrmSaveTemplate;
}

class QKeyEvent;

class TfrmSaveTemplate : public QDialog {
    Q_OBJECT

public:
    explicit TfrmSaveTemplate(QWidget *parent = nullptr);
    ~TfrmSaveTemplate() override;

    // True only when the dialog was closed through "保存" with a name that
    // Config.ini can hold (see template_name.h).
    bool Confirmed = false;
    // The name as typed.
    QString TemplateName() const;

public slots:
    void FormCreate();
    void BtnSaveClick();
    void BtnCloseClick();

public:
    // Enter moves the focus to the save button without pressing it.
    void edtTemplateNameKeyPress(QObject *Sender, QKeyEvent *event);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    std::unique_ptr<Ui::TfrmSaveTemplate> ui;
};
