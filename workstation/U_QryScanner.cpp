/*
 * Runs the scanner setup window: it reads the settings and captions, fills the template list and
 * the geometry fields, draws each template's boxes on the preview panel, and stores the operator's
 * choices of scanner, template and export merging back through FSettings and FTemplates. The
 * constructor builds the widgets and connects the controls; the first show runs FormShow, which
 * loads the configuration and captions and ends the event loop with code 1 when the settings file
 * is missing. Template values travel as a TemplateValues array indexed like kTemplateKeys: entry 0
 * is the box count, and each later entry pairs with the edit field named in kTemplateFieldNames.
 * Failed writes are reported in a warning box and otherwise left alone.
 */
#include "U_QryScanner.h"

#include <QAbstractButton>
#include <QApplication>
#include <QFileInfo>
#include <QGuiApplication>
#include <QHeaderView>
#include <QIcon>
#include <QKeyEvent>
#include <QListWidget>
#include <QMessageBox>
#include <QPainter>
#include <QPainterPath>
#include <QScreen>
#include <QStackedWidget>
#include <QTabWidget>

#include <algorithm>
#include <cmath>

#include "scan/decoder_binding.h"
#include "twain/dudazovaza.h"
#include "twain/twain_lister.h"
#include "installation.h"
#include "export/U_SaveTemplate.h"
#include "ini_file.h"
#include "picture_save.h"
#include "program_directory.h"
#include "template_name.h"
#include "ui_U_QryScanner.h"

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
    // Example: 3 mm gives 4.8, rounded to 5; 100 mm gives 160.
    const long pixels = std::lround(millimetres * kPreviewScale);
    return static_cast<int>(std::clamp<long>(pixels, -QWIDGETSIZE_MAX, QWIDGETSIZE_MAX));
}

bool sameText(const QString &a, const QString &b)
{
    // Template and default names are matched this way, so 'Form A' and 'form a' count as one.
    return QString::compare(a, b, Qt::CaseInsensitive) == 0;
}

// Glyphs of the two template buttons, drawn rather than shipped as files.
QIcon templateGlyph(bool save)
{
    // Drawn at 16 x 16 on a transparent pixmap: a blue rounded square with two white rectangles
    // for save, a red cross for delete.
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

QString withTrailingSeparator(const QString &directory)
{
    // 'C:/scan' becomes 'C:/scan/', and a name already ending in '/' is kept; an empty directory
    // stays empty, so file names built on it are taken relative to the current directory.
    return directory.isEmpty() || directory.endsWith(QLatin1Char('/')) ? directory : directory + QLatin1Char('/');
}

}  // namespace

const QString TFrm_QryScanner::ConfigFileName = QStringLiteral("Config.ini");
const QString TFrm_QryScanner::CaptionsFileName = QStringLiteral("LanguageDesc.ini");
const QString TFrm_QryScanner::DefaultExportFilter = Settings::DefaultExportFilter();

// Members are built in their declaration order, not this list's, so FProgramDir must come before
// FSettings, and FSettings before FTemplates, in the class for each to see a finished predecessor.
TFrm_QryScanner::TFrm_QryScanner(const QString &programDirectory, QWidget *parent)
    : QWidget(parent),
      ui(std::make_unique<Ui::TFrm_QryScanner>()),
      FProgramDir(withTrailingSeparator(programDirectory)),
      FSettings(FProgramDir + ConfigFileName),
      FTemplates(FSettings)
{
    ui->setupUi(this);
    // With no maximize hint and setFixedSize below, the window keeps its 732 x 595 size.
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
                   | Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint
                   | Qt::MSWindowsFixedSizeDialogHint);
    setFixedSize(732, 595);
    // Centred on the primary screen's free area; without a screen the position is left to the
    // platform.
    if (const QScreen *screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());

    // Only the results and help pages have tabs; the configuration page is
    // reached only when the start finds no scanner (PCChange), the image
    // page not at all.
    ui->PC->setTabVisible(ui->PC->indexOf(ui->TS_ShowImage), false);
    ui->PC->setTabVisible(ui->PC->indexOf(ui->TS_ScannerConfig), false);
    ui->PC->setCurrentWidget(ui->TS_ShowList);

    // Stretch 1 gives the hint label all spare width; the progress bar sits at the right edge as a
    // permanent widget.
    ui->StatusBar1->addWidget(ui->RSP_Hint, 1);
    ui->StatusBar1->addPermanentWidget(ui->PBar);

    // These built-in widths hold until LoadCaptions applies the stored ones, which it does only
    // for the English face.
    for (QTableWidget *grid : {ui->SG, ui->SG_Box2}) {
        grid->verticalHeader()->setVisible(false);
        grid->verticalHeader()->setDefaultSectionSize(20);
        grid->horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
        for (int column = 0; column < 3; ++column)
            grid->setColumnWidth(column, Settings::kDefaultColumnWidths[column]);
    }

    ui->BtnSaveTemplate->setIcon(templateGlyph(true));
    ui->BtnDeleteTemplate->setIcon(templateGlyph(false));

    // activated fires only on the operator's choice, not on setCurrentIndex, so the loads in
    // LoadConfiguration and LoadSelectedTemplate write nothing back.
    connect(ui->Cmb_TemplateList, &QComboBox::activated, this, &TFrm_QryScanner::Cmb_TemplateListChange);
    connect(ui->Cmb_BoxCount, &QComboBox::activated, this, &TFrm_QryScanner::Cmb_BoxCountChange);
    connect(ui->Btn_SaveDefaultTemp, &QPushButton::clicked, this, &TFrm_QryScanner::Btn_SaveDefaultTempClick);
    connect(ui->BtnSaveTemplate, &QToolButton::clicked, this, &TFrm_QryScanner::BtnSaveTemplateClick);
    connect(ui->BtnDeleteTemplate, &QToolButton::clicked, this, &TFrm_QryScanner::BtnDeleteTemplateClick);
    // toggled, unlike activated, also fires when code sets the box, hence the QSignalBlocker in
    // LoadConfiguration.
    connect(ui->Chb_UNION, &QCheckBox::toggled, this, &TFrm_QryScanner::Chb_UNIONClick);
    connect(ui->BtnExit, &QPushButton::clicked, this, &TFrm_QryScanner::BtnExitClick);
    // currentChanged also fires on setCurrentWidget, so LoadConfiguration's switch to the
    // configuration page runs PCChange and fills the source list.
    connect(ui->PC, &QTabWidget::currentChanged, this, &TFrm_QryScanner::PCChange);

    OopsTwain1 = new DUdazOvaza(this);
    // Direct: the image lives only while the component emits it.
    connect(OopsTwain1, &DUdazOvaza::OnCaptrue, this, &TFrm_QryScanner::OopsTwain1Captrue, Qt::DirectConnection);
    Twain = new ::Twain(this);
    connect(ui->Btn_SelectSource, &QPushButton::clicked, this, &TFrm_QryScanner::Btn_SelectSourceClick);
    connect(ui->ListSources, &QListWidget::itemClicked, this, &TFrm_QryScanner::ListSourcesClick);
    // Index 0, the box count, has no field; each geometry field's keys pass through eventFilter.
    for (int i = 1; i < kTemplateKeyCount; ++i)
        TemplateField(i)->installEventFilter(this);

    connect(ui->Btn_ReadAll, &QPushButton::clicked, this, &TFrm_QryScanner::Btn_ReadAllClick);
    connect(ui->Btn_ScanAndPreview, &QPushButton::clicked, this, &TFrm_QryScanner::Btn_ScanAndPreviewClick);
    connect(ui->RkBoxCDB, &TRkBoxCDB::OnChange, this, &TFrm_QryScanner::RkBoxCDBChange);
    connect(ui->RkBoxCDB_Box2, &TRkBoxCDB::OnChange, this, &TFrm_QryScanner::RkBoxCDB_Box2Change);
    connect(ui->SG, &QTableWidget::cellClicked, this, &TFrm_QryScanner::SGClick);
    connect(ui->SG_Box2, &QTableWidget::cellClicked, this, &TFrm_QryScanner::SGClick);
    connect(ui->RPC_ShowBox, &QTabWidget::currentChanged, this, &TFrm_QryScanner::RPC_ShowBoxChange);
    connect(ui->Chb_ShowImageStyle, &QCheckBox::clicked, this, &TFrm_QryScanner::Chb_ShowImageStyleClick);
    connect(ui->Chb_ShowUserIntf, &QCheckBox::clicked, this, &TFrm_QryScanner::Chb_ShowImageStyleClick);
    connect(ui->Btn_SavePicture, &QPushButton::clicked, this, &TFrm_QryScanner::Btn_SavePictureClick);
    for (TImage *image : {ui->Img_Scanner, ui->Img_Square, ui->Img_Rectangle})
        connect(image, &TImage::DblClick, this, &TFrm_QryScanner::Img_SquareDblClick);
    SavePictureDialog1 = NewSavePictureDialog(this);
    connect(ui->Btn_SaveAll, &QPushButton::clicked, this, &TFrm_QryScanner::Btn_SaveAllClick);
    dlgSavedlg1 = NewSaveDialog(this, QStringLiteral("dlgSavedlg1"));

    // Runs once at the end of construction, before any show, so FDecoderError is set by the time
    // FormShow reports it.
    FormCreate();
}

TFrm_QryScanner::~TFrm_QryScanner() = default;

void TFrm_QryScanner::FormCreate()
{
    // The icon is looked up in the current directory, not beside the program.
    if (QFileInfo(QStringLiteral("logo.ico")).isFile())
        QApplication::setWindowIcon(QIcon(QStringLiteral("logo.ico")));

    FDecoderError = PrepareInstallation(FProgramDir).DecoderError;
}

void TFrm_QryScanner::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // FShown limits FormShow to the first show; showing again after a minimise reloads nothing.
    if (!FShown) {
        FShown = true;
        FormShow();
    }
}

void TFrm_QryScanner::FormShow()
{
    LoadConfiguration();
    // For the Chinese face no captions file is read here, and the other texts set up by setupUi
    // stay.
    if (!IsChineseFace())
        LoadCaptions();
    // Without its settings file the program cannot keep templates: say so
    // instead of ending without a word.
    if (!QFileInfo(ConfigPath()).isFile()) {
        // exit only asks the event loop to end with code 1, so the return is still needed to skip
        // the decoder warning.
        FStartFailed = true;
        ReportStartupFailure(Captions::SettingsFileUnwritable(ConfigPath()), !FUnattended);
        QCoreApplication::exit(1);
        return;
    }
    // Said at once rather than at the first scan; the unattended command
    // reports it itself.
    if (!FDecoderError.isEmpty() && !FUnattended)
        ShowWarning(FCaptions.DecoderNotLoaded(FProgramDir + QString::fromLatin1(kDecoderLibraryFile), FDecoderError));
}

void TFrm_QryScanner::SetCaption(const QString &componentName, const QString &text)
{
    // findChild searches all descendants by object name; a caption key that names no widget is
    // skipped.
    QWidget *component = findChild<QWidget *>(componentName);
    if (component == nullptr)
        return;
    if (auto *label = qobject_cast<QLabel *>(component)) {
        label->setText(text);
    } else if (auto *button = qobject_cast<QAbstractButton *>(component)) {
        button->setText(text);
    } else if (auto *stack = qobject_cast<QStackedWidget *>(component->parentWidget())) {
        // A page: its caption is the tab's.
        if (auto *pages = qobject_cast<QTabWidget *>(stack->parentWidget()))
            pages->setTabText(pages->indexOf(component), text);
    }
}

void TFrm_QryScanner::LoadCaptions()
{
    // The English face's texts as LoadConfiguration read them; an absent key
    // blanks its caption: the Chinese text is not a fallback.
    auto caption = [this](const char *key) { return FCaptions.Caption(QString::fromLatin1(key)); };

    setWindowTitle(caption("FormCaption"));
    SetCaption(QStringLiteral("TS_ShowList"), caption("TS_ShowList"));
    ui->Chb_UNION->setText(caption("MergeExport"));
    ResetGrid(ui->SG, caption("Cells100"), caption("Cells110"), caption("Cells120"));
    ResetGrid(ui->SG_Box2, caption("Cells200"), caption("Cells210"), caption("Cells220"));
    for (const char *key : Captions::ComponentKeys())
        SetCaption(QString::fromLatin1(key), caption(key));

    // Each help line is followed by an empty one, and the whole memo is set bold.
    ui->MM_Help->clear();
    QFont bold = ui->MM_Help->font();
    bold.setBold(true);
    ui->MM_Help->setFont(bold);
    for (const QString &line : FCaptions.HelpLines()) {
        ui->MM_Help->appendPlainText(line);
        ui->MM_Help->appendPlainText(QString());
    }

    // Stored widths replace the constructor's: 9999 is shown as 4000 and -5 as 0.
    for (QTableWidget *grid : {ui->SG, ui->SG_Box2}) {
        for (int column = 0; column < 3; ++column)
            // A hand-edited width is kept to something the grid can show.
            grid->setColumnWidth(column, std::clamp(FSettings.ColumnWidth(column), 0, 4000));
    }
}

void TFrm_QryScanner::ResetGrid(QTableWidget *grid, const QString &header0, const QString &header1,
                                const QString &header2)
{
    // Slot 0 belongs to SG and slot 1 to SG_Box2; the headers are kept and the stored result is
    // cleared along with the grid.
    FShownBoxes[grid == ui->SG_Box2 ? 1 : 0] = {{header0, header1, header2}, BoxResult{}};
    // The header row is the grid's header; the one data row is row 1.
    grid->clearContents();
    grid->setColumnCount(3);
    grid->setRowCount(1);
    grid->setHorizontalHeaderLabels({header0, header1, header2});
    // One data row: its first cell holds 1, the other two are empty.
    grid->setItem(0, 0, new QTableWidgetItem(QStringLiteral("1")));
    grid->setItem(0, 1, new QTableWidgetItem(QString()));
    grid->setItem(0, 2, new QTableWidgetItem(QString()));
}

void TFrm_QryScanner::ResetGrid(QTableWidget *grid)
{
    // Headers 0 to 2 are read, so GridHeaders must return at least three.
    const QStringList headers = FCaptions.GridHeaders(grid == ui->SG_Box2 ? 2 : 1);
    ResetGrid(grid, headers[0], headers[1], headers[2]);
}

QLineEdit *TFrm_QryScanner::TemplateField(int index) const
{
    // Only indices from 1 upward are meant here: entry 0 has no field name.
    return findChild<QLineEdit *>(QString::fromLatin1(kTemplateFieldNames[static_cast<size_t>(index)]));
}

TemplateValues TFrm_QryScanner::TemplateOnShow() const
{
    TemplateValues values;
    // The box count is kept as the combo's text, because LoadSelectedTemplate compares it with
    // '1'.
    values[kBoxCountKey] = ui->Cmb_BoxCount->currentText();
    for (int i = 1; i < kTemplateKeyCount; ++i)
        values[static_cast<size_t>(i)] = TemplateField(i)->text();
    return values;
}

void TFrm_QryScanner::LoadConfiguration()
{
    FScanMode.clear();
    FScannerName = FSettings.ScannerId();
    FCaptions = Captions(FSettings.Language(), CaptionsPath());
    const QString defaultTemplateDesc = FSettings.DefaultTemplateDesc();
    FTemplates.Load();
    // An empty name reads the default template, whose row and column lay out the diagrams below.
    const TemplateValues defaults = FTemplates.Read(QString());
    FExportFilter = FSettings.ExportFilter();
    {
        // Loading the setting is no change of it: nothing to write back.
        const QSignalBlocker blocker(ui->Chb_UNION);
        ui->Chb_UNION->setChecked(FSettings.MergeExport());
    }
    ui->Edt_DefaultDevice->setText(FScannerName);

    ui->Cmb_TemplateList->clear();
    // The blank first entry stands for the default template.
    ui->Cmb_TemplateList->addItem(QString());
    ui->Cmb_TemplateList->addItems(FTemplates.Names());
    int selected = -1;
    for (int i = 0; i < ui->Cmb_TemplateList->count(); ++i) {
        if (sameText(ui->Cmb_TemplateList->itemText(i), defaultTemplateDesc)) {
            selected = i;
            break;
        }
    }
    // When no name matches, -1 blanks the combo; its empty current text then makes
    // LoadSelectedTemplate read the default template.
    ui->Cmb_TemplateList->setCurrentIndex(selected);
    // Loading the settings changes none of them.
    LoadSelectedTemplate();

    if (FScannerName.trimmed().isEmpty()) {
        // Its tab shows while it is on show; a current page without a tab
        // would leave a stray piece of tab in the bar.
        ui->PC->setTabVisible(ui->PC->indexOf(ui->TS_ScannerConfig), true);
        ui->PC->setCurrentWidget(ui->TS_ScannerConfig);
    }

    ResetGrid(ui->SG);
    ResetGrid(ui->SG_Box2);

    // The diagrams start with the default template's grid, whichever
    // template is selected; scans lay them out from the fields later.
    ui->RkBoxCDB->setDrawLocation(1);
    ui->RkBoxCDB_Box2->setDrawLocation(1);
    int rows = 0;
    int columns = 0;
    // When the default template's row or column is not a decimal integer, the return also skips
    // placing the boxes and clearing the hints.
    if (!ParseDecimalInteger(defaults[kB1Row], rows) || !ParseDecimalInteger(defaults[kB1Column], columns))
        return;
    ui->RkBoxCDB->SetGrid(QString(), rows, columns, 0, 1);
    // Box 2's grid is set only when the box count shows two boxes (index 1).
    if (ui->Cmb_BoxCount->currentIndex() == 1) {
        if (!ParseDecimalInteger(defaults[kB2Row], rows) || !ParseDecimalInteger(defaults[kB2Column], columns))
            return;
        ui->RkBoxCDB_Box2->SetGrid(QString(), rows, columns, 0, 1);
    }

    PlaceTemplateBoxes();
    ui->Lbl_Hint->clear();
    ui->Lbl_HintBox2->clear();
}

void TFrm_QryScanner::Cmb_TemplateListChange()
{
    // The operator's pick is used even when it cannot be remembered.
    LoadSelectedTemplate();
    // Stored trimmed, so the blank entry stores an empty name, the same name that reads the
    // default template.
    if (!FSettings.SetDefaultTemplateDesc(ui->Cmb_TemplateList->currentText().trimmed()))
        ShowWarning(FCaptions.TemplateChoiceNotStored(ConfigPath()));
}

bool TFrm_QryScanner::UseTemplate(const QString &name)
{
    // MatchFixedString compares the whole text without regard to case; on no match, the selection
    // and the fields stay as they were.
    const int index = ui->Cmb_TemplateList->findText(name, Qt::MatchFixedString);
    if (index < 0)
        return false;
    ui->Cmb_TemplateList->setCurrentIndex(index);
    LoadSelectedTemplate();
    return true;
}

void TFrm_QryScanner::LoadSelectedTemplate()
{
    const TemplateValues values = FTemplates.Read(ui->Cmb_TemplateList->currentText());

    // Only a box count of '1' after trimming picks one box; any other text, blank included, picks
    // two.
    ui->Cmb_BoxCount->setCurrentIndex(values[kBoxCountKey].trimmed() == QLatin1String("1") ? 0 : 1);
    // Called directly because setCurrentIndex does not emit activated; it shows or hides box 2's
    // controls before the fields are filled.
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
            // The return leaves both loops, so a bad value in box 1 leaves box 2's outline unmoved
            // too. With Top '10', y becomes 16.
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

void TFrm_QryScanner::Cmb_BoxCountChange()
{
    const int index = ui->Cmb_BoxCount->currentIndex();
    // The index is -1 when the combo holds no items; nothing is shown or hidden then.
    if (index < 0)
        return;
    const bool two = index == 1;
    const char *const box2[] = {"Label5",        "Label6",       "Label7",         "Label8",
                                "Label9",        "Label10",      "Label11",        "Label12",
                                "Edt_TopBox2",   "Edt_LeftBox2", "Edt_HeightBox2", "Edt_WidthBox2",
                                "Pnl_Box2",      "Label17",      "Label16",        "Edt_RowBox2",
                                "Edt_ColumnBox2", "SG_Box2"};
    // Each name must exist in the form, because the findChild result is used without a check.
    for (const char *name : box2)
        findChild<QWidget *>(QString::fromLatin1(name))->setVisible(two);
    ui->RPC_ShowBox->setTabVisible(ui->RPC_ShowBox->indexOf(ui->TS_Box2), two);
    // The radius of box 2 is never shown; hiding box 2 hides it once more.
    if (!two) {
        ui->Label20->hide();
        ui->Label21->hide();
        ui->Edt_RadialBox2->hide();
    }
}

void TFrm_QryScanner::PlaceTemplateBoxes()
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
    // Edges are set in the order top, left, height, width, and the first unparsable one ends the
    // placement with earlier edges kept; the image takes the outline's size only when all four
    // parse.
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
    // Box 2 is placed only after box 1 has been placed fully, and only when two boxes are chosen.
    if (ui->Cmb_BoxCount->currentIndex() == 1)
        place(box2);
}

void TFrm_QryScanner::Edt_TopKeyPress(QObject *, char16_t &Key)
{
    // Digits, Backspace (8) and Enter (13) pass; anything else becomes 0, which eventFilter takes
    // as a key to swallow. A minus sign is refused, so no negative value can be typed.
    const bool digit = Key >= u'0' && Key <= u'9';
    if (!digit && Key != 8 && Key != 13)
        Key = 0;
    // Enter redraws the outlines from what the fields now hold.
    if (Key == 13)
        PlaceTemplateBoxes();
}

bool TFrm_QryScanner::eventFilter(QObject *watched, QEvent *event)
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
                // Only the first character is checked; Enter arrives here as the text '\r', code
                // 13.
                char16_t typed = key->text().at(0).unicode();
                Edt_TopKeyPress(watched, typed);
                // true swallows the key; digits, Backspace and Enter reach the field.
                return typed == 0;
            }
        }
    }
    return QWidget::eventFilter(watched, event);
}

bool TFrm_QryScanner::SaveDefaultTemplate()
{
    // The default template is stored with the current scanner name.
    if (!FTemplates.SaveDefault(FScannerName, TemplateOnShow())) {
        ShowWarning(FCaptions.DefaultTemplateNotStored(ConfigPath()));
        return false;
    }
    ShowMessage(FCaptions.DefaultTemplateSaved());
    return true;
}

void TFrm_QryScanner::Btn_SaveDefaultTempClick()
{
    SaveDefaultTemplate();
}

void TFrm_QryScanner::BtnSaveTemplateClick()
{
    QString name;
    // A selected template is overwritten without asking; only a blank combo asks for a name.
    if (!ui->Cmb_TemplateList->currentText().trimmed().isEmpty()) {
        name = ui->Cmb_TemplateList->currentText().trimmed();
    } else {
        TfrmSaveTemplate dialog(this);
        dialog.exec();
        if (dialog.Confirmed)
            name = dialog.TemplateName();
    }
    const QString trimmed = name.trimmed();
    // A cancelled dialog or a blank name stores the default template instead.
    if (trimmed.isEmpty()) {
        SaveDefaultTemplate();
        return;
    }
    // A name Config.ini cannot hold would come back as other templates.
    const TemplateNameProblem problem = CheckTemplateName(trimmed);
    if (problem != TemplateNameProblem::None) {
        ShowWarning(FCaptions.TemplateNameRefused(problem));
        return;
    }
    if (!FTemplates.Save(trimmed, FScannerName, TemplateOnShow())) {
        ShowWarning(FCaptions.TemplateNotStored(trimmed, ConfigPath()));
        return;
    }

    bool inCombo = false;
    // Compared without case, so saving 'form a' while 'Form A' is listed adds no second entry.
    for (int i = 0; i < ui->Cmb_TemplateList->count() && !inCombo; ++i)
        inCombo = sameText(ui->Cmb_TemplateList->itemText(i), trimmed);
    if (!inCombo)
        ui->Cmb_TemplateList->addItem(trimmed);
    ShowMessage(FCaptions.TemplateSaved());
}

void TFrm_QryScanner::BtnDeleteTemplateClick()
{
    // The default template has no name and cannot be deleted.
    const QString name = ui->Cmb_TemplateList->currentText();
    if (name.trimmed().isEmpty())
        return;
    // A failed delete is silent, and the entry stays.
    if (!FTemplates.Delete(name))
        return;
    ui->Cmb_TemplateList->removeItem(ui->Cmb_TemplateList->currentIndex());
    // -1 leaves the combo showing no entry; the fields keep the deleted template's values.
    ui->Cmb_TemplateList->setCurrentIndex(-1);
}

void TFrm_QryScanner::Chb_UNIONClick()
{
    if (!FSettings.SetMergeExport(ui->Chb_UNION->isChecked()))
        ShowWarning(FCaptions.MergeSettingNotStored(ConfigPath()));
}

void TFrm_QryScanner::PCChange()
{
    // Once left, the configuration page cannot be reached again in this run.
    const int configuration = ui->PC->indexOf(ui->TS_ScannerConfig);
    // Any page other than the configuration page hides its tab, including on the first change away
    // from it.
    if (ui->PC->currentIndex() != configuration) {
        ui->PC->setTabVisible(configuration, false);
        return;
    }
    // A manager that cannot be loaded leaves the list as it was.
    const std::optional<QStringList> names = Twain->Refresh();
    if (!names)
        return;
    ui->ListSources->clear();
    ui->ListSources->addItems(*names);
    if (names->isEmpty())
        return;
    // indexOf matches exactly: a saved 'Scanner X' listed third selects row 2, and no saved name
    // or no match selects row 0. setCurrentRow emits no itemClicked, so ListSourcesClick stores
    // nothing until the operator clicks.
    const int found = FScannerName.trimmed().isEmpty() ? 0 : static_cast<int>(names->indexOf(FScannerName));
    ui->ListSources->setCurrentRow(found < 0 ? 0 : found);
}

void TFrm_QryScanner::ChooseScanner(const QString &name)
{
    ui->Edt_DefaultDevice->setText(name);
    FScannerName = name;
    // A blank name is shown and kept in FScannerName, but it is not written to the settings.
    if (!name.trimmed().isEmpty() && !FSettings.SetScannerId(name))
        ShowWarning(FCaptions.ScannerChoiceNotStored(ConfigPath()));
}

void TFrm_QryScanner::Btn_SelectSourceClick()
{
    OopsTwain1->SelectSource();
    TW_IDENTITY identity{};
    // Whatever SelectSource did, only a source identity read with TWRC_SUCCESS changes the chosen
    // scanner.
    if (OopsTwain1->GetSourceIdentity(identity) != TWRC_SUCCESS)
        return;
    ChooseScanner(DUdazOvaza::ProductNameOf(identity));
}

void TFrm_QryScanner::ListSourcesClick()
{
    const QListWidgetItem *item = ui->ListSources->currentItem();
    if (!item || item->text().trimmed().isEmpty())
        return;
    ChooseScanner(item->text());
}

void TFrm_QryScanner::BtnExitClick()
{
    close();
}

void TFrm_QryScanner::ShowMessage(const QString &text)
{
    // Modal, titled with ApplicationTitle, with a single OK button; ShowWarning differs only in
    // its icon.
    QMessageBox box(QMessageBox::NoIcon, ApplicationTitle(), text, QMessageBox::Ok, this);
    box.exec();
}

void TFrm_QryScanner::ShowWarning(const QString &text)
{
    QMessageBox box(QMessageBox::Warning, ApplicationTitle(), text, QMessageBox::Ok, this);
    box.exec();
}
