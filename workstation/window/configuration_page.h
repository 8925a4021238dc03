// The configuration page: the scanner to use, the template editor and the
// preview of the boxes on the scan bed.
#pragma once

#include <QList>
#include <QString>
#include <QWidget>

#include <memory>

#include "settings/template_values.h"

namespace Ui {
class ConfigurationPage;
}

class Captions;
class DUdazOvaza;
class QImage;
class QProgressBar;
class Settings;
class TemplateStore;
class TImage;
class Twain;
struct ScanRequest;

class ConfigurationPage : public QWidget {
    Q_OBJECT

public:
    explicit ConfigurationPage(QWidget *parent = nullptr);
    ~ConfigurationPage() override;

    // What the page works with, all outliving it: the settings, the
    // templates kept in them, the face, and the acquisition component whose
    // source the operator may pick. Called once, before the page is used.
    void Attach(Settings &settings, TemplateStore &templates, const Captions &captions, DUdazOvaza &acquisition);

    // The scanner and the template list from the settings, the chosen
    // template in the fields; the settings are not written.
    void LoadConfiguration();
    QString ScannerName() const { return FScannerName; }
    // Index of the box count list: 0 one box, 1 two, -1 none.
    int BoxCountIndex() const;

    // Selects the template of that name (the blank name: the default one) and
    // loads its values into the fields without storing the choice. False
    // when there is no such template.
    bool UseTemplate(const QString &name);
    // The template as its fields hold it, for the scanner chosen here; the
    // boxes' captions are the caller's.
    ScanRequest ScanRequestOnShow() const;

    // Lists the installed sources again, the chosen one selected.
    void RefreshSources();

    // A scan's steps on the preview of box 1 or 2: the cut image as it
    // comes, then fitted into its outline.
    void ShowBoxImage(int box, const QImage &image);
    void UpdateBoxImage(int box, const QImage &image);
    void FitBoxImage(int box, const QImage &image);
    // Paints the preview now, before a scan keeps the window busy.
    void RepaintImages(bool withScanBed);
    QProgressBar *ProgressBar() const;
    // Controls that must not act while a capture is processed.
    QList<QWidget *> ScanLockedControls() const;

signals:
    void PreviewScanRequested();
    void PreviewRequested(TImage *image);
    // The list's index changed, by the operator or not.
    void BoxCountChanged(int index);
    // The views of box 2 show only for two boxes.
    void SecondBoxShown(bool two);

public slots:
    void Cmb_BoxCountChange();
    // The outlines (and box images) from the editor's fields, up to the
    // first field that is not a number.
    void PlaceTemplateBoxes();
    void Btn_SelectSourceClick();
    void ListSourcesClick();

private:
    // The outlines from a template's own values: top, height, left, width
    // of each box, blank values skipped, the first non-number ending the step.
    void OutlineTemplate(const TemplateValues &values);
    // Edt_DefaultDevice, the scanner name and, unless blank, ScannerID.
    void ChooseScanner(const QString &name);
    TImage *BoxImage(int box) const;

    std::unique_ptr<Ui::ConfigurationPage> ui;
    Settings *FSettings = nullptr;
    const Captions *FCaptions = nullptr;
    DUdazOvaza *OopsTwain1 = nullptr;
    // The source lister, independent of the acquisition component.
    ::Twain *Twain = nullptr;
    QString FScannerName;
};
