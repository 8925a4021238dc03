// The box preview window: one picture (the whole scan or one box) in a
// window of its own, fitted or at full size, saved as a bitmap file.
#pragma once

#include <QDialog>
#include <QImage>

#include <memory>

namespace Ui {
class TFrm_BoxPreview;
}

class QFileDialog;

class TFrm_BoxPreview : public QDialog {
    Q_OBJECT

public:
    explicit TFrm_BoxPreview(QWidget *parent = nullptr);
    ~TFrm_BoxPreview() override;

    // The window works on its own copy of the picture.
    void SetPicture(const QImage &picture);

public slots:
    void Chb_ShowAllClick();
    void FormResize();
    void Btn_SavePicClick();
    void Btn_CloseClick();

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    std::unique_ptr<Ui::TFrm_BoxPreview> ui;
    QFileDialog *SavePictureDialog1 = nullptr;
};
