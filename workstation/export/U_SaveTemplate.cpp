/*
 * A dialog with a name field and save and close buttons. Save accepts only a name for which
 * CheckTemplateName finds no problem, and sets Confirmed first. Otherwise it warns and returns the
 * focus to the name. An event filter on the name field catches Return and Enter before the dialog
 * sees them, so typing a name and pressing Enter moves to the save button instead of closing the
 * dialog.
 */
#include "U_SaveTemplate.h"

#include <QGuiApplication>
#include <QKeyEvent>
#include <QMessageBox>
#include <QScreen>

#include "settings/captions.h"
#include "template_name.h"
#include "ui_U_SaveTemplate.h"

TfrmSaveTemplate::TfrmSaveTemplate(QWidget *parent)
    : QDialog(parent), ui(std::make_unique<Ui::TfrmSaveTemplate>())
{
    ui->setupUi(this);
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
                   | Qt::WindowCloseButtonHint | Qt::WindowContextHelpButtonHint
                   | Qt::MSWindowsFixedSizeDialogHint);
    // Fixed at this size; the window flags above also ask the platform for a fixed-size dialog
    // frame.
    setFixedSize(393, 162);
    QFont dialogFont(QStringLiteral("宋体"));
    dialogFont.setPixelSize(13);
    setFont(dialogFont);
    if (const QScreen *screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());

    connect(ui->BtnSave, &QPushButton::clicked, this, &TfrmSaveTemplate::BtnSaveClick);
    connect(ui->BtnClose, &QPushButton::clicked, this, &TfrmSaveTemplate::BtnCloseClick);
    ui->edtTemplateName->installEventFilter(this);
    // Confirmed starts false on every construction.
    FormCreate();
}

TfrmSaveTemplate::~TfrmSaveTemplate() = default;

QString TfrmSaveTemplate::TemplateName() const
{
    return ui->edtTemplateName->text();
}

void TfrmSaveTemplate::FormCreate()
{
    Confirmed = false;
}

void TfrmSaveTemplate::BtnSaveClick()
{
    const TemplateNameProblem problem = CheckTemplateName(ui->edtTemplateName->text());
    if (problem == TemplateNameProblem::None) {
        // Set before accept(), so it is already true when the caller's exec() returns.
        Confirmed = true;
        accept();
        return;
    }
    // The dialog's own captions are Chinese; its messages follow the window.
    const auto *window = dynamic_cast<const CaptionsOwner *>(parentWidget());
    const Captions texts = window != nullptr ? window->Texts() : Captions::BuiltIn(true);
    // A blank name keeps its Chinese prompt in both faces, as it always did.
    const QString text = problem == TemplateNameProblem::Empty ? Captions::BlankTemplateName()
                                                               : texts.TemplateNameRefused(problem);
    QMessageBox::warning(this, ApplicationTitle(), text, QMessageBox::Ok);
    ui->edtTemplateName->setFocus();
}

void TfrmSaveTemplate::BtnCloseClick()
{
    reject();
}

void TfrmSaveTemplate::edtTemplateNameKeyPress(QObject *, QKeyEvent *event)
{
    // Keys other than Return and Enter are left untouched.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        ui->BtnSave->setFocus();
        event->accept();
    }
}

bool TfrmSaveTemplate::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == ui->edtTemplateName && event->type() == QEvent::KeyPress) {
        auto *key = static_cast<QKeyEvent *>(event);
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            // Consumed here, or the dialog would take Enter as "accept".
            edtTemplateNameKeyPress(watched, key);
            // Returning true stops the event here, so the edit and the dialog never receive it.
            return true;
        }
    }
    // Every other event, on any object, gets the default handling.
    return QDialog::eventFilter(watched, event);
}
