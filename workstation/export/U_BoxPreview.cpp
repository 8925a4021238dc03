/*
 * Shows one picture in a dialog split into a scroll area and a fixed panel on the right.
 * SetPicture and every resize run FormResize, which lays out the two parts and then reapplies the
 * "show all" choice through Chb_ShowAllClick. That either fits the image into the scroll area or
 * gives it the picture's own size. It then grows the scroll contents to cover the image. Saving
 * goes through a save dialog created at construction.
 */
#include "U_BoxPreview.h"

#include <QFileDialog>
#include <QGuiApplication>
#include <QMessageBox>
#include <QScreen>

#include <algorithm>

#include "fit_image.h"
#include "picture_save.h"
#include "ui_U_BoxPreview.h"

namespace {

// Width in pixels of the right-hand panel.
constexpr int kPanelWidth = 89;

}  // namespace

TFrm_BoxPreview::TFrm_BoxPreview(QWidget *parent)
    : QDialog(parent), ui(std::make_unique<Ui::TFrm_BoxPreview>())
{
    ui->setupUi(this);
    // Chinese captions only, whatever the main window's face.
    resize(807, 603);
    // Centred on the primary screen's free area; with no screen the dialog keeps its default
    // place.
    if (const QScreen *screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
    SavePictureDialog1 = NewSavePictureDialog(this);

    connect(ui->Chb_ShowAll, &QCheckBox::clicked, this, &TFrm_BoxPreview::Chb_ShowAllClick);
    connect(ui->Btn_SavePic, &QPushButton::clicked, this, &TFrm_BoxPreview::Btn_SavePicClick);
    connect(ui->Btn_Close, &QPushButton::clicked, this, &TFrm_BoxPreview::Btn_CloseClick);
}

TFrm_BoxPreview::~TFrm_BoxPreview() = default;

void TFrm_BoxPreview::SetPicture(const QImage &picture)
{
    ui->Img_Preview->setPicture(picture);
    FormResize();
}

void TFrm_BoxPreview::resizeEvent(QResizeEvent *event)
{
    QDialog::resizeEvent(event);
    FormResize();
}

void TFrm_BoxPreview::FormResize()
{
    // The panel keeps the right-hand side, the scroll box takes the rest.
    const int panelWidth = std::min(kPanelWidth, width());
    ui->Panel1->setGeometry(width() - panelWidth, 0, panelWidth, height());
    ui->Scb_Preview->setGeometry(0, 0, width() - panelWidth, height());
    Chb_ShowAllClick();
}

void TFrm_BoxPreview::Chb_ShowAllClick()
{
    TImage *image = ui->Img_Preview;
    if (ui->Chb_ShowAll->isChecked()) {
        image->setStretch(false);
        FitImage(image, ui->Scb_Preview->width() - 10, ui->Scb_Preview->height() - 10, 1, 2);
    } else {
        image->resize(image->Picture().size());
        image->update();
    }
    const QRect placed = image->geometry();
    const QSize viewport = ui->Scb_Preview->maximumViewportSize();
    // The contents cover at least the viewport and reach the image's bottom-right corner. A
    // 1200×800 image in a 700×500 viewport gives 1200×800 contents and scroll bars; a smaller
    // image gives none.
    ui->Scb_PreviewContents->resize(std::max(viewport.width(), placed.right() + 1),
                                    std::max(viewport.height(), placed.bottom() + 1));
}

void TFrm_BoxPreview::Btn_SavePicClick()
{
    // In the window's own language, Chinese, like its captions.
    const QString failure = SavePictureThroughDialog(SavePictureDialog1, ui->Img_Preview->Picture());
    // An empty failure text shows no message.
    if (!failure.isEmpty())
        QMessageBox::warning(this, windowTitle(), QStringLiteral("图片未能保存：") + failure);
}

void TFrm_BoxPreview::Btn_CloseClick()
{
    close();
}
