// The workstation's main window: results page, image page, scanner and
// template configuration page, help page.
#pragma once

#include <QString>
#include <QWidget>

#include <QList>

#include <memory>

#include "export/export_data.h"
#include "scan/box_result.h"
#include "scan/scan_outcome.h"
#include "settings/captions.h"
#include "settings/settings.h"
#include "settings/template_store.h"

namespace Ui {
class TFrm_QryScanner;
}

class DUdazOvaza;
class QFileDialog;
class QImage;
class QLabel;
class QLineEdit;
class QTableWidget;
class QWidget;
struct ResultsExport;
struct ScanRequest;
class TImage;
class TRkBoxCDB;
class Twain;

class TFrm_QryScanner : public QWidget, public CaptionsOwner {
    Q_OBJECT

public:
    // File names in the program directory.
    static const QString ConfigFileName;
    static const QString CaptionsFileName;
    // Filter of the spreadsheet save dialog until the settings give one.
    static const QString DefaultExportFilter;

    // `programDirectory` is where the embedded files are written and read:
    // the executable's directory, or the per-user directory standing in for it.
    explicit TFrm_QryScanner(const QString &programDirectory, QWidget *parent = nullptr);
    ~TFrm_QryScanner() override;

    QString ProgramDirectory() const { return FProgramDir; }
    QString ConfigPath() const { return FSettings.Path(); }
    QString CaptionsPath() const { return FProgramDir + CaptionsFileName; }
    // As LoadConfiguration read them, changed since by the operator's choices.
    QString ScannerName() const { return FScannerName; }
    QString TemplateList() const { return FTemplates.List(); }
    QString Language() const { return FCaptions.Language(); }
    QString ExportFilter() const { return FExportFilter; }
    QString ScanMode() const { return FScanMode; }
    // The face LoadConfiguration chose; not Chinese before it ran.
    bool IsChineseFace() const { return FCaptions.Chinese(); }
    const Captions &Texts() const override { return FCaptions; }
    // Set when the start could not be completed; the program then ends.
    bool StartFailed() const { return FStartFailed; }
    // True while a captured image is being processed.
    bool Capturing() const { return FCapturing; }
    DUdazOvaza *TwainComponent() const { return OopsTwain1; }

public slots:
    void FormCreate();
    void FormShow();
    void LoadCaptions();
    void LoadConfiguration();
    void Cmb_TemplateListChange();
    void Cmb_BoxCountChange();
    void PlaceTemplateBoxes();
    void Btn_SaveDefaultTempClick();
    void BtnSaveTemplateClick();
    void BtnDeleteTemplateClick();
    void Chb_UNIONClick();
    void PCChange();
    void Btn_SelectSourceClick();
    void ListSourcesClick();
    void BtnExitClick();

    // Scanning: the two scan buttons and the capture handler.
    void Btn_ReadAllClick();
    void Btn_ScanAndPreviewClick();
    void OopsTwain1Captrue(QObject *Sender, const QImage *bmp);

    // Results view.
    void ResetResultGrids();
    void RkBoxCDBChange();
    void RkBoxCDB_Box2Change();
    void SGClick(int row, int column);
    void RPC_ShowBoxChange();
    void Chb_ShowImageStyleClick();
    void Btn_SavePictureClick();
    void Img_SquareDblClick(TImage *Sender);

    // Saving the results.
    void Btn_SaveAllClick();

public:
    // Key filter of the fourteen geometry fields: digits, backspace and
    // Enter pass, every other typed character is dropped (Key becomes 0).
    void Edt_TopKeyPress(QObject *Sender, char16_t &Key);

    // What the last captured image gave: each box's counts, or why the
    // processing stopped.
    const ScanOutcome &LastScan() const { return FLastScan; }
    // Why the decoder library did not load; empty when it did.
    QString DecoderError() const { return FDecoderError; }

    // Selects the template of that name (the blank name: the default one) and
    // loads its values into the fields without storing the choice. False
    // when there is no such template.
    bool UseTemplate(const QString &name);

    // The export behind SAVE AS, for the chosen file name: comma-separated
    // text when the name ends with ".csv" in any letter case, else a workbook
    // of one or two sheets, or one merged sheet. Throws ExportError or
    // AutomationError naming the cause; a failed workbook export writes
    // nothing.
    void ExportResults(const QString &fileName);

    // Set before the window shows when no one is there to answer a message
    // box: start-up failures then go to standard error only.
    void SetUnattended(bool unattended) { FUnattended = unattended; }

protected:
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // Grid header reset: header row in the current language, one data row.
    void ResetGrid(QTableWidget *grid);
    void ResetGrid(QTableWidget *grid, const QString &header0, const QString &header1, const QString &header2);
    // One position's row of a grid.
    static void ShowPosition(QTableWidget *grid, const PositionResult &position);
    void SetCaption(const QString &componentName, const QString &text);
    QLineEdit *TemplateField(int index) const;  // index 1 .. 14 of kTemplateKeys
    // The box count and the fourteen fields, as a template is saved.
    TemplateValues TemplateOnShow() const;
    bool SaveDefaultTemplate();
    // The values of the template selected in the list into the fields and
    // the preview outlines.
    void LoadSelectedTemplate();
    void ShowMessage(const QString &text);
    void ShowWarning(const QString &text);
    // Edt_DefaultDevice, the scanner name and, unless blank, ScannerID.
    void ChooseScanner(const QString &name);

    // The controls of one box as the capture handler uses them.
    struct BoxControls {
        TImage *image;
        QWidget *outline;
        QTableWidget *grid;
        QLabel *hint;
        TRkBoxCDB *diagram;
    };
    BoxControls Box1Controls() const;
    BoxControls Box2Controls() const;
    class CaptureViews;
    // The template as its fields hold it, with the boxes' captions.
    ScanRequest CurrentScanRequest() const;
    // What SAVE AS saves: the shown grids and the typed box information.
    ResultsExport ShownResults() const;
    void ShowScannedImage(const QImage &scanned);
    // The scroll box's contents cover the image wherever it is placed.
    void UpdateScannerScrollExtent();
    // Box 1 or 2: the four (caption, text) pairs, the caption of its page and
    // the sheet name (the box code, else the page caption).
    BoxInformation BoxInformationOf(int box) const;
    QString BoxPageCaption(int box) const;
    QList<QLineEdit *> BoxInformationFields() const;
    // Controls that must not act while a capture is processed.
    QList<QWidget *> ScanLockedControls() const;

    std::unique_ptr<Ui::TFrm_QryScanner> ui;
    // The acquisition component and the independent source lister.
    DUdazOvaza *OopsTwain1 = nullptr;
    ::Twain *Twain = nullptr;
    QString FProgramDir;  // with a trailing separator
    // Config.ini, the templates kept in it, and the face's texts.
    Settings FSettings;
    TemplateStore FTemplates;
    Captions FCaptions = Captions::BuiltIn(false);
    QString FScannerName;
    QString FScanMode;
    QString FExportFilter;
    // The English face's MSG01 for the export; FCaptions.ExportDone() says the same.
    bool FShown = false;
    bool FStartFailed = false;
    bool FCapturing = false;
    bool FUnattended = false;
    QString FDecoderError;
    ScanOutcome FLastScan;
    // What each box's grid shows: its header and the results of the last
    // scan that reached it, none since the grid was reset.
    struct ShownBox {
        QStringList Header;
        BoxResult Result;
    };
    std::array<ShownBox, 2> FShownBoxes;
    QFileDialog *SavePictureDialog1 = nullptr;
    // The spreadsheet save dialog; a workbook export sets its next filter.
    QFileDialog *dlgSavedlg1 = nullptr;
    QString FSaveAllFilter = DefaultExportFilter;
};
