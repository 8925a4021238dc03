// The workstation's main window: composes the results, image, configuration
// and help pages (window/) into its tabs and wires them to the settings, the
// acquisition component and the scan controller.
#pragma once

#include <QString>
#include <QWidget>

#include <memory>

#include "installation.h"
#include "scan/scan_outcome.h"
#include "settings/captions.h"
#include "settings/settings.h"
#include "settings/template_store.h"

namespace Ui {
class TFrm_QryScanner;
}

class DUdazOvaza;
class QImage;
class ScanController;
class TImage;

class TFrm_QryScanner : public QWidget, public CaptionsOwner {
    Q_OBJECT

public:

    // `programDirectory` is where the embedded files are written and read:
    // the executable's directory, or the per-user directory standing in for it.
    explicit TFrm_QryScanner(const QString &programDirectory, QWidget *parent = nullptr);
    ~TFrm_QryScanner() override;

    QString ProgramDirectory() const { return FInstallation.Directory; }
    QString ConfigPath() const { return FSettings.Path(); }
    QString CaptionsPath() const { return FInstallation.CaptionsPath(); }
    // As LoadConfiguration read them, changed since by the operator's choices.
    QString ScannerName() const;
    QString TemplateList() const { return FTemplates.List(); }
    QString Language() const { return FCaptions.Language(); }
    QString ExportFilter() const;
    QString ScanMode() const;
    // The face LoadConfiguration chose; not Chinese before it ran.
    bool IsChineseFace() const { return FCaptions.Chinese(); }
    // Set when the start could not be completed; the program then ends.
    bool StartFailed() const { return FStartFailed; }
    // True while a captured image is being processed.
    bool Capturing() const;
    DUdazOvaza *TwainComponent() const { return OopsTwain1; }
    // What the last captured image gave: each box's counts, or why the
    // processing stopped.
    const ScanOutcome &LastScan() const;
    // Why the decoder library did not load; empty when it did.
    QString DecoderError() const { return FDecoderError; }

    // See ConfigurationPage::UseTemplate.
    bool UseTemplate(const QString &name);
    // The export behind SAVE AS, for the chosen file name; see ::ExportResults.
    void ExportResults(const QString &fileName);

    // Set before the window shows when no one is there to answer a message
    // box: start-up failures then go to standard error only.
    void SetUnattended(bool unattended);

public slots:
    void FormCreate();
    void FormShow();
    void LoadCaptions();
    void LoadConfiguration();
    void Cmb_BoxCountChange();
    void PCChange();
    void BtnExitClick();
    // The two scan buttons and the capture handler.
    void Btn_ReadAllClick();
    void Btn_ScanAndPreviewClick();
    void OopsTwain1Captrue(QObject *Sender, const QImage *bmp);
    // A picture double-clicked: shown in a window of its own.
    void Img_SquareDblClick(TImage *Sender);

protected:
    void showEvent(QShowEvent *event) override;

private:
    void SetCaption(const QString &componentName, const QString &text);

    std::unique_ptr<Ui::TFrm_QryScanner> ui;
    // The acquisition component.
    DUdazOvaza *OopsTwain1 = nullptr;
    ScanController *FScans = nullptr;
    Installation FInstallation;  // the program directory's files
    // Config.ini, the templates kept in it, and the face's texts.
    Settings FSettings;
    TemplateStore FTemplates;
    Captions FCaptions = Captions::BuiltIn(false);
    bool FShown = false;
    bool FStartFailed = false;
    bool FUnattended = false;
    QString FDecoderError;
};
