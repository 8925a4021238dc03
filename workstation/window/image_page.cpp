/*
 * Shows the whole scan in a scroll box, either fitted by FitImage or at full size, and saves the
 * picture on show through a file dialog. Showing a new scan and clicking either check box both end
 * in UpdateScannerScrollExtent, so the scroll contents always reach the image's far edges. Attach
 * must have been called before a save fails, because the warning reads the captions.
 */
#include "window/image_page.h"

#include <algorithm>

#include "controls/U_Image.h"
#include "fit_image.h"
#include "picture_save.h"
#include "settings/captions.h"
#include "ui_image_page.h"
#include "window/message_boxes.h"

ImagePage::ImagePage(QWidget *parent) : QWidget(parent), ui(std::make_unique<Ui::ImagePage>())
{
    ui->setupUi(this);
    connect(ui->Chb_ShowImageStyle, &QCheckBox::clicked, this, &ImagePage::Chb_ShowImageStyleClick);
    // Both check boxes run the same slot, so clicking either one re-applies the fit choice.
    connect(ui->Chb_ShowUserIntf, &QCheckBox::clicked, this, &ImagePage::Chb_ShowImageStyleClick);
    connect(ui->Btn_SavePicture, &QPushButton::clicked, this, &ImagePage::Btn_SavePictureClick);
    connect(ui->Img_Scanner, &TImage::DblClick, this, &ImagePage::PreviewRequested);
    SavePictureDialog1 = NewSavePictureDialog(this);
}

ImagePage::~ImagePage() = default;

void ImagePage::ShowScannedImage(const QImage &scanned)
{
    ui->Img_Scanner->setPicture(scanned);
    if (ui->Chb_ShowImageStyle->isChecked()) {
        FitImage(ui->Img_Scanner, ui->Scb_Image->width() - 10, ui->Scb_Image->height() - 10, 1, 2);
    } else {
        // Each dimension is reduced by 10 and held at 0, so an image smaller than that leaves no
        // negative size.
        ui->Img_Scanner->resize(std::max(scanned.width() - 10, 0), std::max(scanned.height() - 10, 0));
        ui->Img_Scanner->update();
    }
    UpdateScannerScrollExtent();
}

void ImagePage::RepaintImage()
{
    ui->Img_Scanner->repaint();
}

void ImagePage::Chb_ShowImageStyleClick()
{
    if (ui->Chb_ShowImageStyle->isChecked()) {
        ui->Img_Scanner->setStretch(false);
        FitImage(ui->Img_Scanner, 701, 507, 1, 2);
    } else {
        // With fitting off, the widget takes the picture's own size.
        ui->Img_Scanner->resize(ui->Img_Scanner->Picture().size());
        ui->Img_Scanner->update();
    }
    UpdateScannerScrollExtent();
}

void ImagePage::UpdateScannerScrollExtent()
{
    const QRect placed = ui->Img_Scanner->geometry();
    const QSize viewport = ui->Scb_Image->maximumViewportSize();
    // right() and bottom() are the last pixel inside the rectangle, hence the +1. For example, an
    // image at x 5 that is 100 wide has right() 104 and needs contents 105 wide. The viewport size
    // is the floor, so the contents are never smaller than the view.
    ui->Scb_ImageContents->resize(std::max(viewport.width(), placed.right() + 1),
                                  std::max(viewport.height(), placed.bottom() + 1));
}

void ImagePage::Btn_SavePictureClick()
{
    // An empty string means there is nothing to report.
    const QString failure = SavePictureThroughDialog(SavePictureDialog1, ui->Img_Scanner->Picture());
    if (!failure.isEmpty())
        ShowWarning(this, FCaptions->PictureNotSaved(failure));
}
