#include "U_QryScanner.h"

#include <QAbstractButton>
#include <QApplication>
#include <QFileInfo>
#include <QGuiApplication>
#include <QIcon>
#include <QLabel>
#include <QScreen>
#include <QStackedWidget>
#include <QTabWidget>

#include "controls/U_Image.h"
#include "export/U_BoxPreview.h"
#include "installation.h"
#include "program_directory.h"
#include "scan/decoder_binding.h"
#include "twain/dudazovaza.h"
#include "ui_U_QryScanner.h"
#include "window/message_boxes.h"
#include "window/scan_controller.h"

TFrm_QryScanner::TFrm_QryScanner(const QString &programDirectory, QWidget *parent)
    : QWidget(parent),
      CaptionsOwner(&FCaptions),
      ui(std::make_unique<Ui::TFrm_QryScanner>()),
      FInstallation(Installation::In(programDirectory)),
      FSettings(FInstallation.ConfigPath()),
      FTemplates(FSettings)
{
    ui->setupUi(this);
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
                   | Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint
                   | Qt::MSWindowsFixedSizeDialogHint);
    setFixedSize(732, 595);
    if (const QScreen *screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());

    // Only the results and help pages have tabs; the configuration page is
    // reached only when the start finds no scanner (PCChange), the image
    // page not at all.
    ui->PC->setTabVisible(ui->PC->indexOf(ui->TS_ShowImage), false);
    ui->PC->setTabVisible(ui->PC->indexOf(ui->TS_ScannerConfig), false);
    ui->PC->setCurrentWidget(ui->TS_ShowList);
    connect(ui->PC, &QTabWidget::currentChanged, this, &TFrm_QryScanner::PCChange);

    OopsTwain1 = new DUdazOvaza(this);
    // Direct: the image lives only while the component emits it.
    connect(OopsTwain1, &DUdazOvaza::OnCaptrue, this, &TFrm_QryScanner::OopsTwain1Captrue, Qt::DirectConnection);

    ResultsPage *results = ui->TS_ShowList;
    ConfigurationPage *configuration = ui->TS_ScannerConfig;
    results->Attach(FSettings, FCaptions);
    ui->TS_ShowImage->Attach(FCaptions);
    configuration->Attach(FSettings, FTemplates, FCaptions, *OopsTwain1);
    FScans = new ScanController(*OopsTwain1, {ui->PC, results, ui->TS_ShowImage, configuration}, FCaptions, this);

    // What SAVE AS saves follows the box count list, however it changes.
    results->SetBoxCountIndex(configuration->BoxCountIndex());
    connect(configuration, &ConfigurationPage::BoxCountChanged, results, &ResultsPage::SetBoxCountIndex);
    connect(configuration, &ConfigurationPage::SecondBoxShown, results, &ResultsPage::ShowSecondBox);
    connect(results, &ResultsPage::ScanRequested, this, &TFrm_QryScanner::Btn_ReadAllClick);
    connect(configuration, &ConfigurationPage::PreviewScanRequested, this, &TFrm_QryScanner::Btn_ScanAndPreviewClick);
    connect(results, &ResultsPage::ExitRequested, this, &TFrm_QryScanner::BtnExitClick);
    connect(ui->TS_ShowImage, &ImagePage::PreviewRequested, this, &TFrm_QryScanner::Img_SquareDblClick);
    connect(configuration, &ConfigurationPage::PreviewRequested, this, &TFrm_QryScanner::Img_SquareDblClick);

    FormCreate();
}

TFrm_QryScanner::~TFrm_QryScanner() = default;

QString TFrm_QryScanner::ScannerName() const
{
    return ui->TS_ScannerConfig->ScannerName();
}

QString TFrm_QryScanner::ExportFilter() const
{
    return ui->TS_ShowList->ExportFilter();
}

QString TFrm_QryScanner::ScanMode() const
{
    return FScans->ScanMode();
}

bool TFrm_QryScanner::Capturing() const
{
    return FScans->Capturing();
}

const ScanOutcome &TFrm_QryScanner::LastScan() const
{
    return FScans->LastScan();
}

bool TFrm_QryScanner::UseTemplate(const QString &name)
{
    return ui->TS_ScannerConfig->UseTemplate(name);
}

void TFrm_QryScanner::ExportResults(const QString &fileName)
{
    ui->TS_ShowList->ExportResults(fileName);
}

void TFrm_QryScanner::SetUnattended(bool unattended)
{
    FUnattended = unattended;
    FScans->SetUnattended(unattended);
}

void TFrm_QryScanner::FormCreate()
{
    // The icon is looked up in the current directory, not beside the program.
    if (QFileInfo(QStringLiteral("logo.ico")).isFile())
        QApplication::setWindowIcon(QIcon(QStringLiteral("logo.ico")));

    FDecoderError = PrepareInstallation(FInstallation.Directory).DecoderError;
}

void TFrm_QryScanner::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (!FShown) {
        FShown = true;
        FormShow();
    }
}

void TFrm_QryScanner::FormShow()
{
    LoadConfiguration();
    if (!IsChineseFace())
        LoadCaptions();
    // Without its settings file the program cannot keep templates: say so
    // instead of ending without a word.
    if (!QFileInfo(ConfigPath()).isFile()) {
        FStartFailed = true;
        ReportStartupFailure(Captions::SettingsFileUnwritable(ConfigPath()), !FUnattended);
        QCoreApplication::exit(1);
        return;
    }
    // Said at once rather than at the first scan; the unattended command
    // reports it itself.
    if (!FDecoderError.isEmpty() && !FUnattended)
        ShowWarning(this, FCaptions.DecoderNotLoaded(FInstallation.DecoderPath(), FDecoderError));
}

void TFrm_QryScanner::SetCaption(const QString &componentName, const QString &text)
{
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
    ui->TS_ShowList->LoadCaptions();
    for (const char *key : Captions::ComponentKeys())
        SetCaption(QString::fromLatin1(key), caption(key));
    ui->TS_Help->ShowHelp(FCaptions.HelpLines());
    ui->TS_ShowList->LoadColumnWidths();
}

void TFrm_QryScanner::LoadConfiguration()
{
    FScans->ForgetMode();
    FCaptions = Captions(FSettings.Language(), CaptionsPath());
    FTemplates.Load();
    ResultsPage *results = ui->TS_ShowList;
    ConfigurationPage *configuration = ui->TS_ScannerConfig;
    results->LoadConfiguration();
    configuration->LoadConfiguration();

    if (configuration->ScannerName().trimmed().isEmpty()) {
        // Its tab shows while it is on show; a current page without a tab
        // would leave a stray piece of tab in the bar.
        ui->PC->setTabVisible(ui->PC->indexOf(configuration), true);
        ui->PC->setCurrentWidget(configuration);
    }

    results->ResetResultGrids();
    if (!results->ShowDefaultLayout(FTemplates.Read(QString()), configuration->BoxCountIndex() == 1))
        return;
    configuration->PlaceTemplateBoxes();
    results->ClearHints();
}

void TFrm_QryScanner::Cmb_BoxCountChange()
{
    ui->TS_ScannerConfig->Cmb_BoxCountChange();
}

void TFrm_QryScanner::PCChange()
{
    // Once left, the configuration page cannot be reached again in this run.
    const int configuration = ui->PC->indexOf(ui->TS_ScannerConfig);
    if (ui->PC->currentIndex() != configuration) {
        ui->PC->setTabVisible(configuration, false);
        return;
    }
    ui->TS_ScannerConfig->RefreshSources();
}

void TFrm_QryScanner::BtnExitClick()
{
    close();
}

void TFrm_QryScanner::Btn_ReadAllClick()
{
    FScans->Scan();
}

void TFrm_QryScanner::Btn_ScanAndPreviewClick()
{
    FScans->ScanAndPreview();
}

void TFrm_QryScanner::OopsTwain1Captrue(QObject *, const QImage *bmp)
{
    FScans->Capture(bmp);
}

void TFrm_QryScanner::Img_SquareDblClick(TImage *Sender)
{
    if (Sender == nullptr)
        return;
    TFrm_BoxPreview preview(this);
    preview.SetPicture(Sender->Picture());
    preview.exec();
}
