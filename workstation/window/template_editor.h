// The template editor of the configuration page: the template list with its
// save and delete buttons, the box count and the fourteen geometry fields.
// The outlines on the preview are the page's; the editor says when they
// must be drawn again.
#pragma once

#include <QList>
#include <QString>
#include <QWidget>

#include <memory>

#include "settings/template_values.h"

namespace Ui {
class TemplateEditor;
}

class Captions;
class QLineEdit;
class Settings;
class TemplateStore;
struct ScanRequest;

class TemplateEditor : public QWidget {
    Q_OBJECT

public:
    explicit TemplateEditor(QWidget *parent = nullptr);
    ~TemplateEditor() override;

    // The settings, the templates kept in them and the face, all outliving
    // the editor. Called once, before the editor is used.
    void Attach(Settings &settings, TemplateStore &templates, const Captions &captions);
    // The scanner that templates are saved for.
    void SetScannerName(const QString &name) { FScannerName = name; }

    // The template list from the settings, the chosen template in the
    // fields; the settings are not written.
    void LoadTemplates();
    // Index of the box count list: 0 one box, 1 two, -1 none.
    int BoxCountIndex() const;
    // Selects the template of that name (the blank name: the default one) and
    // loads its values into the fields without storing the choice. False
    // when there is no such template.
    bool UseTemplate(const QString &name);
    // The box count and the fourteen fields, as a template is saved.
    TemplateValues TemplateOnShow() const;
    // The template as its fields hold it; the source and the boxes'
    // captions are the caller's.
    ScanRequest ScanRequestOnShow() const;
    // Controls that must not act while a capture is processed.
    QList<QWidget *> ScanLockedControls() const;

    // Key filter of the fourteen geometry fields: digits, backspace and
    // Enter pass, every other typed character is dropped (Key becomes 0).
    void Edt_TopKeyPress(QObject *Sender, char16_t &Key);

signals:
    // The list's index changed, by the operator or not.
    void BoxCountChanged(int index);
    // The fields of box 2 show only for two boxes.
    void SecondBoxShown(bool two);
    // A template's values went into the fields: its outlines follow them.
    void TemplateLoaded(const TemplateValues &values);
    // Enter in a field: the outlines follow the fields.
    void OutlinesRequested();

public slots:
    void Cmb_TemplateListChange();
    void Cmb_BoxCountChange();
    void Btn_SaveDefaultTempClick();
    void BtnSaveTemplateClick();
    void BtnDeleteTemplateClick();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QLineEdit *TemplateField(int index) const;  // index 1 .. 14 of kTemplateKeys
    bool SaveDefaultTemplate();
    // The values of the template selected in the list into the fields, then
    // TemplateLoaded for the outlines.
    void LoadSelectedTemplate();

    std::unique_ptr<Ui::TemplateEditor> ui;
    Settings *FSettings = nullptr;
    TemplateStore *FTemplates = nullptr;
    const Captions *FCaptions = nullptr;
    QString FScannerName;
};
