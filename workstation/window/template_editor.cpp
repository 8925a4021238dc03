/*
 * Edits scan templates: a blank list entry stands for the default template, the other entries are
 * names held by the template store, and the box count and fourteen line edits carry the values.
 * LoadTemplates and UseTemplate route through LoadSelectedTemplate, which reads the store, sets
 * the box count, shows or hides the box 2 widgets and emits TemplateLoaded. Fields are found by
 * object name through kTemplateFieldNames, and an event filter passes their typed keys through
 * Edt_TopKeyPress. Attach must come first, since the settings, store and captions pointers are
 * used without checks.
 */
#include "window/template_editor.h"

#include <QKeyEvent>
#include <QPainter>

#include <array>

#include "export/U_SaveTemplate.h"
#include "scan/scan_processing.h"
#include "settings/captions.h"
#include "settings/settings.h"
#include "settings/template_store.h"
#include "template_name.h"
#include "ui_template_editor.h"
#include "window/message_boxes.h"

namespace {

// Edit field of each geometry key, in the order of kTemplateKeys (none for BoxCount).
const std::array<const char *, kTemplateKeyCount> kTemplateFieldNames = {
    nullptr,       "Edt_Top",        "Edt_Height",    "Edt_Left",      "Edt_Width",
    "Edt_Row",     "Edt_Column",     "Edt_Radial",    "Edt_TopBox2",   "Edt_HeightBox2",
    "Edt_LeftBox2", "Edt_WidthBox2", "Edt_RowBox2",   "Edt_ColumnBox2", "Edt_RadialBox2"};

// Template names are matched without regard to case, so "Tube" and "TUBE" count as one entry in
// the list.
bool sameText(const QString &a, const QString &b)
{
    return QString::compare(a, b, Qt::CaseInsensitive) == 0;
}

// Glyphs of the two template buttons, drawn rather than shipped as files.
QIcon templateGlyph(bool save)
{
    QPixmap pixmap(16, 16);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    // Save is a blue rounded square with two white panels; delete is a red cross of two
    // round-capped lines.
    if (save) {
        painter.setPen(QPen(QColor(19, 85, 86), 1));
        painter.setBrush(QColor(38, 146, 210));
        painter.drawRoundedRect(QRectF(1.5, 1.5, 13, 13), 1.5, 1.5);
        painter.setBrush(Qt::white);
        painter.drawRect(QRectF(4.5, 1.5, 7, 5));
        painter.drawRect(QRectF(3.5, 9.5, 9, 5));
    } else {
        painter.setPen(QPen(QColor(200, 30, 30), 2.5, Qt::SolidLine, Qt::RoundCap));
        painter.drawLine(QPointF(4, 4), QPointF(12, 12));
        painter.drawLine(QPointF(12, 4), QPointF(4, 12));
    }
    return QIcon(pixmap);
}

}  // namespace

TemplateEditor::TemplateEditor(QWidget *parent) : QWidget(parent), ui(std::make_unique<Ui::TemplateEditor>())
{
    ui->setupUi(this);
    ui->BtnSaveTemplate->setIcon(templateGlyph(true));
    ui->BtnDeleteTemplate->setIcon(templateGlyph(false));

    // activated fires only on the operator's pick, so a template chosen by code is not stored as
    // the default; currentIndexChanged fires either way and is passed on as BoxCountChanged.
    connect(ui->Cmb_TemplateList, &QComboBox::activated, this, &TemplateEditor::Cmb_TemplateListChange);
    connect(ui->Cmb_BoxCount, &QComboBox::activated, this, &TemplateEditor::Cmb_BoxCountChange);
    connect(ui->Cmb_BoxCount, &QComboBox::currentIndexChanged, this, &TemplateEditor::BoxCountChanged);
    connect(ui->Btn_SaveDefaultTemp, &QPushButton::clicked, this, &TemplateEditor::Btn_SaveDefaultTempClick);
    connect(ui->BtnSaveTemplate, &QToolButton::clicked, this, &TemplateEditor::BtnSaveTemplateClick);
    connect(ui->BtnDeleteTemplate, &QToolButton::clicked, this, &TemplateEditor::BtnDeleteTemplateClick);
    // The loop starts at 1 because index 0, BoxCount, has no edit field and a null name in the
    // table.
    for (int i = 1; i < kTemplateKeyCount; ++i)
        TemplateField(i)->installEventFilter(this);
}

TemplateEditor::~TemplateEditor() = default;

void TemplateEditor::Attach(Settings &settings, TemplateStore &templates, const Captions &captions)
{
    FSettings = &settings;
    FTemplates = &templates;
    FCaptions = &captions;
}

void TemplateEditor::LoadTemplates()
{
    const QString defaultTemplateDesc = FSettings->DefaultTemplateDesc();
    ui->Cmb_TemplateList->clear();
    ui->Cmb_TemplateList->addItem(QString());
    ui->Cmb_TemplateList->addItems(FTemplates->Names());
    // With no match the list selects nothing (-1); an empty default description matches the blank
    // entry at index 0.
    int selected = -1;
    for (int i = 0; i < ui->Cmb_TemplateList->count(); ++i) {
        if (sameText(ui->Cmb_TemplateList->itemText(i), defaultTemplateDesc)) {
            selected = i;
            break;
        }
    }
    ui->Cmb_TemplateList->setCurrentIndex(selected);
    // Loading the settings changes none of them.
    LoadSelectedTemplate();
}

int TemplateEditor::BoxCountIndex() const
{
    return ui->Cmb_BoxCount->currentIndex();
}

QLineEdit *TemplateEditor::TemplateField(int index) const
{
    // The field is looked up by its object name on every call, through the table entry at that key
    // index.
    return findChild<QLineEdit *>(QString::fromLatin1(kTemplateFieldNames[static_cast<size_t>(index)]));
}

TemplateValues TemplateEditor::TemplateOnShow() const
{
    TemplateValues values;
    values[kBoxCountKey] = ui->Cmb_BoxCount->currentText();
    for (int i = 1; i < kTemplateKeyCount; ++i)
        values[static_cast<size_t>(i)] = TemplateField(i)->text();
    return values;
}

ScanRequest TemplateEditor::ScanRequestOnShow() const
{
    ScanRequest request;
    request.TemplateName = ui->Cmb_TemplateList->currentText().trimmed();
    // List index 1 gives two boxes; 0 or no selection (-1) gives one, and the count value is
    // rewritten to match, e.g. index -1 gives "1".
    request.BoxCount = ui->Cmb_BoxCount->currentIndex() == 1 ? 2 : 1;
    request.Values[kBoxCountKey] = QString::number(request.BoxCount);
    for (int i = 1; i < kTemplateKeyCount; ++i)
        request.Values[static_cast<size_t>(i)] = TemplateField(i)->text();
    return request;
}

void TemplateEditor::Cmb_TemplateListChange()
{
    // The operator's pick is used even when it cannot be remembered.
    LoadSelectedTemplate();
    // The template is loaded before the choice is written, so a failed write still leaves the
    // picked values in the fields.
    if (!FSettings->SetDefaultTemplateDesc(ui->Cmb_TemplateList->currentText().trimmed()))
        ShowWarning(this, FCaptions->TemplateChoiceNotStored(FSettings->Path()));
}

bool TemplateEditor::UseTemplate(const QString &name)
{
    // MatchFixedString compares without case, in line with sameText.
    const int index = ui->Cmb_TemplateList->findText(name, Qt::MatchFixedString);
    if (index < 0)
        return false;
    ui->Cmb_TemplateList->setCurrentIndex(index);
    LoadSelectedTemplate();
    return true;
}

void TemplateEditor::LoadSelectedTemplate()
{
    const TemplateValues values = FTemplates->Read(ui->Cmb_TemplateList->currentText());

    // Only "1" after trimming selects one box: " 1 " gives index 0, while "2", an empty value or
    // anything else gives index 1.
    ui->Cmb_BoxCount->setCurrentIndex(values[kBoxCountKey].trimmed() == QLatin1String("1") ? 0 : 1);
    // Called directly because setCurrentIndex does not emit activated, so the box 2 widgets would
    // otherwise keep their old visibility.
    Cmb_BoxCountChange();
    for (int i = 1; i < kTemplateKeyCount; ++i)
        TemplateField(i)->setText(values[static_cast<size_t>(i)]);
    emit TemplateLoaded(values);
}

void TemplateEditor::Cmb_BoxCountChange()
{
    const int index = ui->Cmb_BoxCount->currentIndex();
    if (index < 0)
        return;
    const bool two = index == 1;
    const char *const box2[] = {"Label5",        "Label6",       "Label7",         "Label8",
                                "Label9",        "Label10",      "Label11",        "Label12",
                                "Edt_TopBox2",   "Edt_LeftBox2", "Edt_HeightBox2", "Edt_WidthBox2",
                                "Label17",       "Label16",      "Edt_RowBox2",    "Edt_ColumnBox2"};
    for (const char *name : box2)
        findChild<QWidget *>(QString::fromLatin1(name))->setVisible(two);
    emit SecondBoxShown(two);
    // The radius of box 2 is never shown; hiding box 2 hides it once more.
    if (!two) {
        ui->Label20->hide();
        ui->Label21->hide();
        ui->Edt_RadialBox2->hide();
    }
}

void TemplateEditor::Edt_TopKeyPress(QObject *, char16_t &Key)
{
    const bool digit = Key >= u'0' && Key <= u'9';
    // 8 is backspace and 13 is Enter; setting Key to 0 tells the caller to drop the key.
    if (!digit && Key != 8 && Key != 13)
        Key = 0;
    if (Key == 13)
        emit OutlinesRequested();
}

bool TemplateEditor::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::KeyPress) {
        auto *key = static_cast<QKeyEvent *>(event);
        // Only keys that type a character are filtered; Delete, Tab and the
        // cursor keys keep working.
        const bool typesCharacter = !key->text().isEmpty() && key->key() != Qt::Key_Delete
                                    && key->key() != Qt::Key_Tab && key->key() != Qt::Key_Backtab;
        if (typesCharacter) {
            for (int i = 1; i < kTemplateKeyCount; ++i) {
                if (watched != TemplateField(i))
                    continue;
                // Only the first character of the event text is checked; returning true swallows
                // the key before the field sees it.
                char16_t typed = key->text().at(0).unicode();
                Edt_TopKeyPress(watched, typed);
                return typed == 0;
            }
        }
    }
    return QWidget::eventFilter(watched, event);
}

bool TemplateEditor::SaveDefaultTemplate()
{
    // The box count and fields on show are stored as the scanner's default template.
    if (!FTemplates->SaveDefault(FScannerName, TemplateOnShow())) {
        ShowWarning(this, FCaptions->DefaultTemplateNotStored(FSettings->Path()));
        return false;
    }
    ShowMessage(this, FCaptions->DefaultTemplateSaved());
    return true;
}

void TemplateEditor::Btn_SaveDefaultTempClick()
{
    SaveDefaultTemplate();
}

void TemplateEditor::BtnSaveTemplateClick()
{
    QString name;
    // A named template is saved over without asking; the dialog appears only when the list shows
    // the blank default entry.
    if (!ui->Cmb_TemplateList->currentText().trimmed().isEmpty()) {
        name = ui->Cmb_TemplateList->currentText().trimmed();
    } else {
        // The window is the dialog's parent: the dialog takes its face from it.
        TfrmSaveTemplate dialog(window());
        dialog.exec();
        // If the dialog is not confirmed, name stays empty and the default template is saved
        // instead.
        if (dialog.Confirmed)
            name = dialog.TemplateName();
    }
    const QString trimmed = name.trimmed();
    if (trimmed.isEmpty()) {
        SaveDefaultTemplate();
        return;
    }
    // A name Config.ini cannot hold would come back as other templates.
    const TemplateNameProblem problem = CheckTemplateName(trimmed);
    if (problem != TemplateNameProblem::None) {
        ShowWarning(this, FCaptions->TemplateNameRefused(problem));
        return;
    }
    if (!FTemplates->Save(trimmed, FScannerName, TemplateOnShow())) {
        ShowWarning(this, FCaptions->TemplateNotStored(trimmed, FSettings->Path()));
        return;
    }

    bool inCombo = false;
    // The case-insensitive match keeps a name saved as "tube" from being added next to an existing
    // "Tube".
    for (int i = 0; i < ui->Cmb_TemplateList->count() && !inCombo; ++i)
        inCombo = sameText(ui->Cmb_TemplateList->itemText(i), trimmed);
    if (!inCombo)
        ui->Cmb_TemplateList->addItem(trimmed);
    ShowMessage(this, FCaptions->TemplateSaved());
}

void TemplateEditor::BtnDeleteTemplateClick()
{
    // The default template has no name and cannot be deleted.
    const QString name = ui->Cmb_TemplateList->currentText();
    if (name.trimmed().isEmpty())
        return;
    // When the store refuses the deletion, the list is left unchanged.
    if (!FTemplates->Delete(name))
        return;
    ui->Cmb_TemplateList->removeItem(ui->Cmb_TemplateList->currentIndex());
    // After removal nothing is selected, but the fields keep the deleted template's values, since
    // no template is loaded.
    ui->Cmb_TemplateList->setCurrentIndex(-1);
}

QList<QWidget *> TemplateEditor::ScanLockedControls() const
{
    // ScanController::Capture disables these together with the fourteen fields while a capture is
    // processed, and restores their earlier state afterwards.
    QList<QWidget *> controls = {ui->Cmb_TemplateList, ui->BtnSaveTemplate, ui->BtnDeleteTemplate,
                                 ui->Btn_SaveDefaultTemp, ui->Cmb_BoxCount};
    for (int i = 1; i < kTemplateKeyCount; ++i)
        controls << TemplateField(i);
    return controls;
}
