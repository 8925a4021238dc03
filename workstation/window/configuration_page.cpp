/*
 * Drives the configuration page: a template editor, a list of scanner sources, and a preview of
 * the scan bed where each box's outline and cut image are placed. Signals from the editor are
 * handled here. Box-count changes and second-box visibility are passed on as the page's own
 * signals, a loaded template moves the outlines from its values, and a request for outlines places
 * them from the fields and sizes the images to match. The chosen scanner is held in FScannerName
 * and pushed to the name field, the editor and the settings whenever it changes. Attach must run
 * before LoadConfiguration, RefreshSources or any slot, because those use the settings, captions,
 * acquisition component and source lister that Attach stores or creates.
 */
#include "window/configuration_page.h"

#include <QListWidget>

#include <algorithm>
#include <cmath>

#include "controls/U_Image.h"
#include "ini_file.h"
#include "scan/scan_processing.h"
#include "settings/captions.h"
#include "settings/settings.h"
#include "twain/dudazovaza.h"
#include "twain/twain_lister.h"
#include "ui_configuration_page.h"
#include "window/message_boxes.h"
#include "window/template_editor.h"

namespace {

// Pixels per millimetre of the preview: the 216 mm x 297 mm scan bed on
// the 348 x 475 preview panel.
constexpr double kPreviewScale = 1.6;

// Millimetres to preview pixels, halves away from zero; huge values from a
// hand-edited file are held to what a widget can take.
int previewPixels(int millimetres)
{
    // The result is rounded to the nearest pixel. For example, 25 mm gives exactly 40 pixels, and
    // 3 mm gives 4.8, which becomes 5.
    const long pixels = std::lround(millimetres * kPreviewScale);
    // The clamp is done in long before narrowing to int, so the returned value stays within plus
    // or minus QWIDGETSIZE_MAX, Qt's largest widget size.
    return static_cast<int>(std::clamp<long>(pixels, -QWIDGETSIZE_MAX, QWIDGETSIZE_MAX));
}

}  // namespace

ConfigurationPage::ConfigurationPage(QWidget *parent)
    : QWidget(parent), ui(std::make_unique<Ui::ConfigurationPage>())
{
    // setupUi must run first, because every connection below reads a widget that it creates.
    ui->setupUi(this);

    TemplateEditor *editor = ui->Pnl_TemplateEditor;
    connect(editor, &TemplateEditor::BoxCountChanged, this, &ConfigurationPage::BoxCountChanged);
    // The page shows or hides box 2's outline itself before re-emitting, so listeners of
    // SecondBoxShown find the preview already updated.
    connect(editor, &TemplateEditor::SecondBoxShown, this, [this](bool two) {
        ui->Pnl_Box2->setVisible(two);
        emit SecondBoxShown(two);
    });
    // A loaded template moves only the outlines, from the template's own values. A request for
    // outlines re-reads the editor's fields and also resizes the box images.
    connect(editor, &TemplateEditor::TemplateLoaded, this, &ConfigurationPage::OutlineTemplate);
    connect(editor, &TemplateEditor::OutlinesRequested, this, &ConfigurationPage::PlaceTemplateBoxes);
    connect(ui->Btn_SelectSource, &QPushButton::clicked, this, &ConfigurationPage::Btn_SelectSourceClick);
    connect(ui->ListSources, &QListWidget::itemClicked, this, &ConfigurationPage::ListSourcesClick);
    // The preview button does not scan here; it only emits the page's signal for its owner to act
    // on.
    connect(ui->Btn_ScanAndPreview, &QPushButton::clicked, this, &ConfigurationPage::PreviewScanRequested);
    // A double-click on either box image is passed straight on as PreviewRequested.
    for (TImage *image : {ui->Img_Square, ui->Img_Rectangle})
        connect(image, &TImage::DblClick, this, &ConfigurationPage::PreviewRequested);
}

ConfigurationPage::~ConfigurationPage() = default;

void ConfigurationPage::Attach(Settings &settings, TemplateStore &templates, const Captions &captions,
                               DUdazOvaza &acquisition)
{
    // The page keeps plain pointers and owns none of these objects.
    FSettings = &settings;
    FCaptions = &captions;
    OopsTwain1 = &acquisition;
    // The leading :: names the global class, not the member that has the same name.
    Twain = new ::Twain(this);
    ui->Pnl_TemplateEditor->Attach(settings, templates, captions);
}

void ConfigurationPage::LoadConfiguration()
{
    // The editor receives the scanner name before it loads the templates.
    FScannerName = FSettings->ScannerId();
    ui->Pnl_TemplateEditor->SetScannerName(FScannerName);
    ui->Edt_DefaultDevice->setText(FScannerName);
    ui->Pnl_TemplateEditor->LoadTemplates();
}

int ConfigurationPage::BoxCountIndex() const
{
    return ui->Pnl_TemplateEditor->BoxCountIndex();
}

ScanRequest ConfigurationPage::ScanRequestOnShow() const
{
    ScanRequest request = ui->Pnl_TemplateEditor->ScanRequestOnShow();
    // The editor fills the request from its fields, and the source is then overwritten, so the
    // scanner chosen on this page always wins.
    request.Source = FScannerName;
    return request;
}

bool ConfigurationPage::UseTemplate(const QString &name)
{
    return ui->Pnl_TemplateEditor->UseTemplate(name);
}

void ConfigurationPage::Cmb_BoxCountChange()
{
    ui->Pnl_TemplateEditor->Cmb_BoxCountChange();
}

void ConfigurationPage::OutlineTemplate(const TemplateValues &values)
{
    const struct {
        QWidget *outline;
        size_t first;
    } boxes[] = {{ui->Pnl_Box1, FirstKeyOfBox(1)}, {ui->Pnl_Box2, FirstKeyOfBox(2)}};
    for (const auto &box : boxes) {
        for (size_t edge = 0; edge < 4; ++edge) {
            const QString &text = values[box.first + edge];
            // A blank value skips only its own edge, which keeps the outline's current position or
            // size for that edge.
            if (text.trimmed().isEmpty())
                continue;
            int millimetres = 0;
            // This returns instead of continuing, so a non-number ends the whole step. For
            // example, if box 1's height is not a number, box 1's top is applied but its left and
            // width, and all of box 2, stay as they were.
            if (!ParseDecimalInteger(text, millimetres))
                return;
            const int pixels = previewPixels(millimetres);
            QWidget *outline = box.outline;
            // Edges 0 and 2 move the outline (top sets y, left sets x), while edges 1 and 3 resize
            // it (height, then width). For example, a top of 25 mm puts y at 40.
            switch (edge) {
            case 0: outline->move(outline->x(), pixels); break;
            case 1: outline->resize(outline->width(), pixels); break;
            case 2: outline->move(pixels, outline->y()); break;
            default: outline->resize(pixels, outline->height()); break;
            }
        }
    }
}

void ConfigurationPage::PlaceTemplateBoxes()
{
    struct Box {
        QWidget *outline;
        QWidget *image;
        size_t first;  // the box's top; height, left and width follow
    };
    // The values come from the fields as they stand now, not from a stored template.
    const TemplateValues fields = ui->Pnl_TemplateEditor->TemplateOnShow();
    // Each value is applied before the next one is parsed, so a failure on the height leaves the
    // outline already moved but still at its old size. The image takes the outline's size only
    // when all four values parse.
    auto place = [&fields](const Box &box) {
        const QString &top = fields[box.first];
        const QString &height = fields[box.first + 1];
        const QString &left = fields[box.first + 2];
        const QString &width = fields[box.first + 3];
        int value = 0;
        if (!ParseDecimalInteger(top.trimmed(), value))
            return false;
        box.outline->move(box.outline->x(), previewPixels(value));
        if (!ParseDecimalInteger(left.trimmed(), value))
            return false;
        box.outline->move(previewPixels(value), box.outline->y());
        if (!ParseDecimalInteger(height.trimmed(), value))
            return false;
        box.outline->resize(box.outline->width(), previewPixels(value));
        if (!ParseDecimalInteger(width.trimmed(), value))
            return false;
        box.outline->resize(previewPixels(value), box.outline->height());
        box.image->resize(box.outline->size());
        return true;
    };
    // Box 2 is placed only when box 1 placed fully and the list index is 1, meaning two boxes.
    if (!place({ui->Pnl_Box1, ui->Img_Square, FirstKeyOfBox(1)}))
        return;
    if (ui->Pnl_TemplateEditor->BoxCountIndex() == 1)
        place({ui->Pnl_Box2, ui->Img_Rectangle, FirstKeyOfBox(2)});
}

void ConfigurationPage::RefreshSources()
{
    // A manager that cannot be loaded leaves the list as it was.
    const std::optional<QStringList> names = Twain->Refresh();
    if (!names)
        return;
    // A manager that loads but reports no sources clears the list and selects nothing.
    ui->ListSources->clear();
    ui->ListSources->addItems(*names);
    if (names->isEmpty())
        return;
    // A blank scanner name, or one missing from the list (indexOf gives -1), selects row 0. For
    // example, with the list A, B and the scanner B, row 1 is selected.
    const int found = FScannerName.trimmed().isEmpty() ? 0 : static_cast<int>(names->indexOf(FScannerName));
    // Selecting a row from code does not emit itemClicked, so ChooseScanner is not called here.
    ui->ListSources->setCurrentRow(found < 0 ? 0 : found);
}

void ConfigurationPage::ChooseScanner(const QString &name)
{
    ui->Edt_DefaultDevice->setText(name);
    FScannerName = name;
    ui->Pnl_TemplateEditor->SetScannerName(name);
    // A blank name still updates the field and the editor but is never stored. A failed store only
    // warns, naming the settings file, and keeps the choice on show.
    if (!name.trimmed().isEmpty() && !FSettings->SetScannerId(name))
        ShowWarning(this, FCaptions->ScannerChoiceNotStored(FSettings->Path()));
}

void ConfigurationPage::Btn_SelectSourceClick()
{
    OopsTwain1->SelectSource();
    // The identity starts zeroed. Any result other than TWRC_SUCCESS leaves the chosen scanner as
    // it was.
    TW_IDENTITY identity{};
    if (OopsTwain1->GetSourceIdentity(identity) != TWRC_SUCCESS)
        return;
    ChooseScanner(DUdazOvaza::ProductNameOf(identity));
}

void ConfigurationPage::ListSourcesClick()
{
    const QListWidgetItem *item = ui->ListSources->currentItem();
    // This reads the current item, not the clicked one passed by the signal. No item, or blank
    // text, changes nothing.
    if (!item || item->text().trimmed().isEmpty())
        return;
    ChooseScanner(item->text());
}

TImage *ConfigurationPage::BoxImage(int box) const
{
    // Any box number other than 1 yields box 2's image.
    return box == 1 ? ui->Img_Square : ui->Img_Rectangle;
}

void ConfigurationPage::ShowBoxImage(int box, const QImage &image)
{
    TImage *shown = BoxImage(box);
    // The image is shown at its own size, not stretched.
    shown->setVisible(true);
    shown->setStretch(false);
    shown->setPicture(image);
}

void ConfigurationPage::UpdateBoxImage(int box, const QImage &image)
{
    // Only the picture is replaced; visibility, stretch and geometry stay as the earlier step left
    // them.
    BoxImage(box)->setPicture(image);
}

void ConfigurationPage::FitBoxImage(int box, const QImage &image)
{
    TImage *shown = BoxImage(box);
    // The image is laid over the contents rectangle of its box's outline and stretched to fill it.
    shown->setGeometry((box == 1 ? ui->Pnl_Box1 : ui->Pnl_Box2)->contentsRect());
    shown->setStretch(true);
    shown->setPicture(image);
}

void ConfigurationPage::RepaintImages(bool withScanBed)
{
    // repaint() paints at once, whereas update() would wait for the event loop, which a scan keeps
    // busy.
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
    // The page's own button comes first, followed by the editor's controls.
    return QList<QWidget *>{ui->Btn_ScanAndPreview} + ui->Pnl_TemplateEditor->ScanLockedControls();
}
