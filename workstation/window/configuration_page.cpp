#include "window/configuration_page.h"

#include <QKeyEvent>
#include <QListWidget>
#include <QPainter>

#include <algorithm>
#include <array>
#include <cmath>

#include "controls/U_Image.h"
#include "export/U_SaveTemplate.h"
#include "ini_file.h"
#include "scan/scan_processing.h"
#include "settings/captions.h"
#include "settings/settings.h"
#include "settings/template_store.h"
#include "template_name.h"
#include "twain/dudazovaza.h"
#include "twain/twain_lister.h"
#include "ui_configuration_page.h"
#include "window/message_boxes.h"

namespace {

// Edit field of each geometry key, in the order of kTemplateKeys (none for BoxCount).
const std::array<const char *, kTemplateKeyCount> kTemplateFieldNames = {
    nullptr,       "Edt_Top",        "Edt_Height",    "Edt_Left",      "Edt_Width",
    "Edt_Row",     "Edt_Column",     "Edt_Radial",    "Edt_TopBox2",   "Edt_HeightBox2",
    "Edt_LeftBox2", "Edt_WidthBox2", "Edt_RowBox2",   "Edt_ColumnBox2", "Edt_RadialBox2"};

// Pixels per millimetre of the preview: the 216 mm x 297 mm scan bed on
// the 348 x 475 preview panel.
constexpr double kPreviewScale = 1.6;

// Millimetres to preview pixels, halves away from zero; huge values from a
// hand-edited file are held to what a widget can take.
int previewPixels(int millimetres)
{
    const long pixels = std::lround(millimetres * kPreviewScale);
    return static_cast<int>(std::clamp<long>(pixels, -QWIDGETSIZE_MAX, QWIDGETSIZE_MAX));
}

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

ConfigurationPage::ConfigurationPage(QWidget *parent)
    : QWidget(parent), ui(std::make_unique<Ui::ConfigurationPage>())
{
    ui->setupUi(this);
    ui->BtnSaveTemplate->setIcon(templateGlyph(true));
    ui->BtnDeleteTemplate->setIcon(templateGlyph(false));

    connect(ui->Cmb_TemplateList, &QComboBox::activated, this, &ConfigurationPage::Cmb_TemplateListChange);
    connect(ui->Cmb_BoxCount, &QComboBox::activated, this, &ConfigurationPage::Cmb_BoxCountChange);
    connect(ui->Cmb_BoxCount, &QComboBox::currentIndexChanged, this, &ConfigurationPage::BoxCountChanged);
    connect(ui->Btn_SaveDefaultTemp, &QPushButton::clicked, this, &ConfigurationPage::Btn_SaveDefaultTempClick);
    connect(ui->BtnSaveTemplate, &QToolButton::clicked, this, &ConfigurationPage::BtnSaveTemplateClick);
    connect(ui->BtnDeleteTemplate, &QToolButton::clicked, this, &ConfigurationPage::BtnDeleteTemplateClick);
    connect(ui->Btn_SelectSource, &QPushButton::clicked, this, &ConfigurationPage::Btn_SelectSourceClick);
    connect(ui->ListSources, &QListWidget::itemClicked, this, &ConfigurationPage::ListSourcesClick);
    connect(ui->Btn_ScanAndPreview, &QPushButton::clicked, this, &ConfigurationPage::PreviewScanRequested);
    for (TImage *image : {ui->Img_Square, ui->Img_Rectangle})
        connect(image, &TImage::DblClick, this, &ConfigurationPage::PreviewRequested);
    for (int i = 1; i < kTemplateKeyCount; ++i)
        TemplateField(i)->installEventFilter(this);
}

ConfigurationPage::~ConfigurationPage() = default;

void ConfigurationPage::Attach(Settings &settings, TemplateStore &templates, const Captions &captions,
                               DUdazOvaza &acquisition)
{
    FSettings = &settings;
    FTemplates = &templates;
    FCaptions = &captions;
    OopsTwain1 = &acquisition;
    Twain = new ::Twain(this);
}

void ConfigurationPage::LoadConfiguration()
{
    FScannerName = FSettings->ScannerId();
    const QString defaultTemplateDesc = FSettings->DefaultTemplateDesc();
    ui->Edt_DefaultDevice->setText(FScannerName);

    ui->Cmb_TemplateList->clear();
    ui->Cmb_TemplateList->addItem(QString());
    ui->Cmb_TemplateList->addItems(FTemplates->Names());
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

int ConfigurationPage::BoxCountIndex() const
{
    return ui->Cmb_BoxCount->currentIndex();
}

QLineEdit *ConfigurationPage::TemplateField(int index) const
{
    return findChild<QLineEdit *>(QString::fromLatin1(kTemplateFieldNames[static_cast<size_t>(index)]));
}

TemplateValues ConfigurationPage::TemplateOnShow() const
{
    TemplateValues values;
    values[kBoxCountKey] = ui->Cmb_BoxCount->currentText();
    for (int i = 1; i < kTemplateKeyCount; ++i)
        values[static_cast<size_t>(i)] = TemplateField(i)->text();
    return values;
}

ScanRequest ConfigurationPage::ScanRequestOnShow() const
{
    ScanRequest request;
    request.TemplateName = ui->Cmb_TemplateList->currentText().trimmed();
    request.BoxCount = ui->Cmb_BoxCount->currentIndex() == 1 ? 2 : 1;
    request.Values[kBoxCountKey] = QString::number(request.BoxCount);
    for (int i = 1; i < kTemplateKeyCount; ++i)
        request.Values[static_cast<size_t>(i)] = TemplateField(i)->text();
    request.Source = FScannerName;
    return request;
}

void ConfigurationPage::Cmb_TemplateListChange()
{
    // The operator's pick is used even when it cannot be remembered.
    LoadSelectedTemplate();
    if (!FSettings->SetDefaultTemplateDesc(ui->Cmb_TemplateList->currentText().trimmed()))
        ShowWarning(this, FCaptions->TemplateChoiceNotStored(FSettings->Path()));
}

bool ConfigurationPage::UseTemplate(const QString &name)
{
    const int index = ui->Cmb_TemplateList->findText(name, Qt::MatchFixedString);
    if (index < 0)
        return false;
    ui->Cmb_TemplateList->setCurrentIndex(index);
    LoadSelectedTemplate();
    return true;
}

void ConfigurationPage::LoadSelectedTemplate()
{
    const TemplateValues values = FTemplates->Read(ui->Cmb_TemplateList->currentText());

    ui->Cmb_BoxCount->setCurrentIndex(values[kBoxCountKey].trimmed() == QLatin1String("1") ? 0 : 1);
    Cmb_BoxCountChange();
    for (int i = 1; i < kTemplateKeyCount; ++i)
        TemplateField(i)->setText(values[static_cast<size_t>(i)]);

    // Outlines from the template's own values: top, height, left, width of
    // each box, blank values skipped, the first non-number ending the step.
    const struct {
        QWidget *outline;
        size_t first;
    } boxes[] = {{ui->Pnl_Box1, FirstKeyOfBox(1)}, {ui->Pnl_Box2, FirstKeyOfBox(2)}};
    for (const auto &box : boxes) {
        for (size_t edge = 0; edge < 4; ++edge) {
            const QString &text = values[box.first + edge];
            if (text.trimmed().isEmpty())
                continue;
            int millimetres = 0;
            if (!ParseDecimalInteger(text, millimetres))
                return;
            const int pixels = previewPixels(millimetres);
            QWidget *outline = box.outline;
            switch (edge) {
            case 0: outline->move(outline->x(), pixels); break;
            case 1: outline->resize(outline->width(), pixels); break;
            case 2: outline->move(pixels, outline->y()); break;
            default: outline->resize(pixels, outline->height()); break;
            }
        }
    }
}

void ConfigurationPage::Cmb_BoxCountChange()
{
    const int index = ui->Cmb_BoxCount->currentIndex();
    if (index < 0)
        return;
    const bool two = index == 1;
    const char *const box2[] = {"Label5",        "Label6",       "Label7",         "Label8",
                                "Label9",        "Label10",      "Label11",        "Label12",
                                "Edt_TopBox2",   "Edt_LeftBox2", "Edt_HeightBox2", "Edt_WidthBox2",
                                "Pnl_Box2",      "Label17",      "Label16",        "Edt_RowBox2",
                                "Edt_ColumnBox2"};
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

void ConfigurationPage::PlaceTemplateBoxes()
{
    struct Box {
        QWidget *outline;
        QWidget *image;
        QLineEdit *top;
        QLineEdit *left;
        QLineEdit *height;
        QLineEdit *width;
    };
    const Box box1{ui->Pnl_Box1, ui->Img_Square, ui->Edt_Top, ui->Edt_Left, ui->Edt_Height, ui->Edt_Width};
    const Box box2{ui->Pnl_Box2, ui->Img_Rectangle, ui->Edt_TopBox2, ui->Edt_LeftBox2,
                   ui->Edt_HeightBox2, ui->Edt_WidthBox2};
    auto place = [](const Box &box) {
        int value = 0;
        if (!ParseDecimalInteger(box.top->text().trimmed(), value))
            return false;
        box.outline->move(box.outline->x(), previewPixels(value));
        if (!ParseDecimalInteger(box.left->text().trimmed(), value))
            return false;
        box.outline->move(previewPixels(value), box.outline->y());
        if (!ParseDecimalInteger(box.height->text().trimmed(), value))
            return false;
        box.outline->resize(box.outline->width(), previewPixels(value));
        if (!ParseDecimalInteger(box.width->text().trimmed(), value))
            return false;
        box.outline->resize(previewPixels(value), box.outline->height());
        box.image->resize(box.outline->size());
        return true;
    };
    if (!place(box1))
        return;
    if (ui->Cmb_BoxCount->currentIndex() == 1)
        place(box2);
}

void ConfigurationPage::Edt_TopKeyPress(QObject *, char16_t &Key)
{
    const bool digit = Key >= u'0' && Key <= u'9';
    if (!digit && Key != 8 && Key != 13)
        Key = 0;
    if (Key == 13)
        PlaceTemplateBoxes();
}

bool ConfigurationPage::eventFilter(QObject *watched, QEvent *event)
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
                char16_t typed = key->text().at(0).unicode();
                Edt_TopKeyPress(watched, typed);
                return typed == 0;
            }
        }
    }
    return QWidget::eventFilter(watched, event);
}

bool ConfigurationPage::SaveDefaultTemplate()
{
    if (!FTemplates->SaveDefault(FScannerName, TemplateOnShow())) {
        ShowWarning(this, FCaptions->DefaultTemplateNotStored(FSettings->Path()));
        return false;
    }
    ShowMessage(this, FCaptions->DefaultTemplateSaved());
    return true;
}

void ConfigurationPage::Btn_SaveDefaultTempClick()
{
    SaveDefaultTemplate();
}

void ConfigurationPage::BtnSaveTemplateClick()
{
    QString name;
    if (!ui->Cmb_TemplateList->currentText().trimmed().isEmpty()) {
        name = ui->Cmb_TemplateList->currentText().trimmed();
    } else {
        // The window is the dialog's parent: the dialog takes its face from it.
        TfrmSaveTemplate dialog(window());
        dialog.exec();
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
    for (int i = 0; i < ui->Cmb_TemplateList->count() && !inCombo; ++i)
        inCombo = sameText(ui->Cmb_TemplateList->itemText(i), trimmed);
    if (!inCombo)
        ui->Cmb_TemplateList->addItem(trimmed);
    ShowMessage(this, FCaptions->TemplateSaved());
}

void ConfigurationPage::BtnDeleteTemplateClick()
{
    // The default template has no name and cannot be deleted.
    const QString name = ui->Cmb_TemplateList->currentText();
    if (name.trimmed().isEmpty())
        return;
    if (!FTemplates->Delete(name))
        return;
    ui->Cmb_TemplateList->removeItem(ui->Cmb_TemplateList->currentIndex());
    ui->Cmb_TemplateList->setCurrentIndex(-1);
}

void ConfigurationPage::RefreshSources()
{
    // A manager that cannot be loaded leaves the list as it was.
    const std::optional<QStringList> names = Twain->Refresh();
    if (!names)
        return;
    ui->ListSources->clear();
    ui->ListSources->addItems(*names);
    if (names->isEmpty())
        return;
    const int found = FScannerName.trimmed().isEmpty() ? 0 : static_cast<int>(names->indexOf(FScannerName));
    ui->ListSources->setCurrentRow(found < 0 ? 0 : found);
}

void ConfigurationPage::ChooseScanner(const QString &name)
{
    ui->Edt_DefaultDevice->setText(name);
    FScannerName = name;
    if (!name.trimmed().isEmpty() && !FSettings->SetScannerId(name))
        ShowWarning(this, FCaptions->ScannerChoiceNotStored(FSettings->Path()));
}

void ConfigurationPage::Btn_SelectSourceClick()
{
    OopsTwain1->SelectSource();
    TW_IDENTITY identity{};
    if (OopsTwain1->GetSourceIdentity(identity) != TWRC_SUCCESS)
        return;
    ChooseScanner(DUdazOvaza::ProductNameOf(identity));
}

void ConfigurationPage::ListSourcesClick()
{
    const QListWidgetItem *item = ui->ListSources->currentItem();
    if (!item || item->text().trimmed().isEmpty())
        return;
    ChooseScanner(item->text());
}

TImage *ConfigurationPage::BoxImage(int box) const
{
    return box == 1 ? ui->Img_Square : ui->Img_Rectangle;
}

void ConfigurationPage::ShowBoxImage(int box, const QImage &image)
{
    TImage *shown = BoxImage(box);
    shown->setVisible(true);
    shown->setStretch(false);
    shown->setPicture(image);
}

void ConfigurationPage::UpdateBoxImage(int box, const QImage &image)
{
    BoxImage(box)->setPicture(image);
}

void ConfigurationPage::FitBoxImage(int box, const QImage &image)
{
    TImage *shown = BoxImage(box);
    shown->setGeometry((box == 1 ? ui->Pnl_Box1 : ui->Pnl_Box2)->contentsRect());
    shown->setStretch(true);
    shown->setPicture(image);
}

void ConfigurationPage::RepaintImages(bool withScanBed)
{
    if (withScanBed)
        ui->Img_Preview->repaint();
    ui->Img_Square->repaint();
    ui->Img_Rectangle->repaint();
}

QProgressBar *ConfigurationPage::ProgressBar() const
{
    return ui->PBar_Preview;
}

QList<QWidget *> ConfigurationPage::ScanLockedControls() const
{
    QList<QWidget *> controls = {ui->Btn_ScanAndPreview, ui->Cmb_TemplateList, ui->BtnSaveTemplate,
                                 ui->BtnDeleteTemplate,  ui->Btn_SaveDefaultTemp, ui->Cmb_BoxCount};
    for (int i = 1; i < kTemplateKeyCount; ++i)
        controls << TemplateField(i);
    return controls;
}
