// The results page: each box's grid and diagram following each other, the
// box information typed beside them, the status pane, and SAVE AS.
#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <array>
#include <optional>
#include <memory>

#include "export/export_data.h"
#include "scan/box_result.h"
#include "settings/template_values.h"

namespace Ui {
class ResultsPage;
}

class Captions;
class QFileDialog;
class QLineEdit;
class QProgressBar;
class QTableWidget;
class Settings;
struct ResultsExport;

class ResultsPage : public QWidget {
    Q_OBJECT

public:
    explicit ResultsPage(QWidget *parent = nullptr);
    ~ResultsPage() override;

    // The settings and the face the page works with, both outliving it.
    // Called once, before the page is used.
    void Attach(Settings &settings, const Captions &captions);

    // The merge choice and the export filter from the settings.
    void LoadConfiguration();
    // The captions of the English face: the merge check box and the grid
    // headers; the column widths from the settings.
    void LoadCaptions();
    void LoadColumnWidths();
    // The diagrams laid out with the default template's grid; false when
    // its rows or columns are no number, leaving the rest of the start undone.
    bool ShowDefaultLayout(const TemplateValues &defaults, bool twoBoxes);
    // Neither box shows counts.
    void ClearHints();
    void ClearHint(int box);

    QString ExportFilter() const { return FExportFilter; }
    // The box count as the configuration page's list shows it: its index,
    // -1 for none.
    void SetBoxCountIndex(int index) { FBoxCountIndex = index; }
    // Box 2's grid and page show only for two boxes.
    void ShowSecondBox(bool two);

    // A scan's steps on the views of box 1 or 2.
    void ResetGrid(int box);
    void SetPositionCount(int box, int count);
    void ShowPosition(int box, const PositionResult &position);
    void LayOutDiagram(const BoxResult &box);
    // A box read to the end: its counts show in its hint.
    void ShowBoxFinished(const BoxResult &box);
    // Keeps what a scan gave a box, finished or not, for SAVE AS.
    void KeepResult(BoxResult &&box);
    QProgressBar *ProgressBar() const;
    // The caption of box 1's or 2's page.
    QString BoxPageCaption(int box) const;
    // Controls that must not act while a capture is processed.
    QList<QWidget *> ScanLockedControls() const;

    // What SAVE AS saves: the shown grids and the typed box information.
    ResultsExport ShownResults() const;
    // The export behind SAVE AS; see ::ExportResults.
    void ExportResults(const QString &fileName);

signals:
    void ScanRequested();
    void ExitRequested();

public slots:
    void ResetResultGrids();
    void RkBoxCDBChange();
    void RkBoxCDB_Box2Change();
    void SGClick(int row, int column);
    // The status pane shows the hint of the box on show.
    void RPC_ShowBoxChange();
    void Chb_UNIONClick();
    void Btn_SaveAllClick();

private:
    QTableWidget *Grid(int box) const;
    // Header row in the current language, one data row.
    void ResetGrid(QTableWidget *grid, const QString &header0, const QString &header1, const QString &header2);
    // Box 1 or 2: the four (caption, text) pairs.
    BoxInformation BoxInformationOf(int box) const;
    QList<QLineEdit *> BoxInformationFields() const;

    std::unique_ptr<Ui::ResultsPage> ui;
    Settings *FSettings = nullptr;
    const Captions *FCaptions = nullptr;
    QString FExportFilter;
    int FBoxCountIndex = 0;
    // What each box's grid shows: its header and the results of the last
    // scan that reached it, none since the grid was reset.
    struct ShownBox {
        QStringList Header;
        BoxResult Result;
        // The counts of the last processing of the box that finished; a
        // grid reset before the next one keeps them on show.
        std::optional<BoxCounts> FinishedCounts;
    };
    // "decoded/failed" of the last finished processing, else nothing; drawn
    // in the box's hint and, for the box on show, in the status bar.
    QString HintText(int box) const;
    void DrawHint(int box);
    std::array<ShownBox, 2> FShownBoxes;
    // The spreadsheet save dialog; a workbook export sets its next filter.
    QFileDialog *dlgSavedlg1 = nullptr;
    QString FSaveAllFilter;
};
