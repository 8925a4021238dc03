// The box preview window: its layout, fitting at every size, the full-size
// view, saving its picture.
#include <QCheckBox>
#include <QDialog>
#include <QDir>
#include <QFileDialog>
#include <QPushButton>
#include <QScrollArea>
#include <QTemporaryDir>
#include <QTest>

#include "controls/U_Image.h"
#include "export/U_BoxPreview.h"
#include "fit_image.h"
#include "workstation_test_support.h"

namespace {

// Tests the box preview window TFrm_BoxPreview, reaching its child widgets by object name through
// part, a wrapper over findChild that yields null when no child has that name. The tests cover the
// fixed layout and captions, how the picture is fitted inside the scroll area as the window is
// resized, the full-size mode toggled by the show-all check box, saving to a BMP file, and
// closing. picture makes a solid RGB32 image, so a saved file can be compared with it pixel for
// pixel. Size checks rely on an 89-pixel button panel on the right, with the scroll area taking
// the remaining width.
QImage picture(int width, int height)
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(qRgb(30, 90, 160));
    return image;
}

template <typename T>
T *part(const TFrm_BoxPreview &window, const char *name)
{
    return window.findChild<T *>(QString::fromLatin1(name));
}

}  // namespace

class TestBoxPreview : public QObject {
    Q_OBJECT

private slots:
    void layout()
    {
        TFrm_BoxPreview window;
        window.SetPicture(picture(1250, 1250));
        window.show();
        QCOMPARE(window.windowTitle(), QStringLiteral("图像预览"));
        QCOMPARE(window.size(), QSize(807, 603));
        auto *panel = part<QWidget>(window, "Panel1");
        // The panel sits at x = 807 − 89 = 718 and spans the full height. The scroll area fills
        // the 718 pixels to its left.
        QCOMPARE(panel->geometry(), QRect(807 - 89, 0, 89, 603));
        QCOMPARE(part<QScrollArea>(window, "Scb_Preview")->geometry(), QRect(0, 0, 807 - 89, 603));
        auto *showAll = part<QCheckBox>(window, "Chb_ShowAll");
        QVERIFY(showAll->isChecked());
        QCOMPARE(showAll->text(), QStringLiteral("显示全图"));
        QCOMPARE(part<QPushButton>(window, "Btn_SavePic")->text(), QStringLiteral("保存图片(&S)"));
        QCOMPARE(part<QPushButton>(window, "Btn_Close")->text(), QStringLiteral("关闭(&C)"));
        for (const char *name : {"Chb_ShowAll", "Btn_SavePic", "Btn_Close"})
            QCOMPARE(part<QWidget>(window, name)->parentWidget(), panel);
        QVERIFY(part<QFileDialog>(window, "SavePictureDialog1") != nullptr);
    }

    void fittedAtEverySize_data()
    {
        QTest::addColumn<QSize>("pictureSize");
        QTest::addColumn<QSize>("windowSize");
        QTest::newRow("box 1 in the first showing") << QSize(1250, 1250) << QSize(807, 603);
        QTest::newRow("box 1, larger window") << QSize(1250, 1250) << QSize(1100, 900);
        QTest::newRow("box 2, smaller window") << QSize(1040, 710) << QSize(500, 400);
        QTest::newRow("small picture kept") << QSize(300, 200) << QSize(807, 603);
    }
    void fittedAtEverySize()
    {
        QFETCH(QSize, pictureSize);
        QFETCH(QSize, windowSize);
        TFrm_BoxPreview window;
        window.SetPicture(picture(pictureSize.width(), pictureSize.height()));
        window.show();
        window.resize(windowSize);
        auto *scroll = part<QScrollArea>(window, "Scb_Preview");
        // After a resize, the scroll area keeps tracking the window: full height, and the width
        // less the 89-pixel panel.
        QCOMPARE(scroll->size(), QSize(windowSize.width() - 89, windowSize.height()));
        // What the main window's fitting gives for the scroll box less 10.
        TImage reference;
        reference.setPicture(picture(pictureSize.width(), pictureSize.height()));
        // The expected geometry comes from running FitImage on a separate TImage with the scroll
        // area's size less a 10-pixel margin. The small 300 × 200 case is therefore compared
        // against whatever FitImage does, not a fixed size.
        FitImage(&reference, scroll->width() - 10, scroll->height() - 10, 1, 2);
        auto *image = part<TImage>(window, "Img_Preview");
        QCOMPARE(image->geometry(), reference.geometry());
        QVERIFY(image->width() <= scroll->width() - 10 && image->height() <= scroll->height() - 10);
    }

    void fullSizeKeepsItsSize()
    {
        TFrm_BoxPreview window;
        window.SetPicture(picture(1250, 1250));
        window.show();
        part<QCheckBox>(window, "Chb_ShowAll")->click();
        auto *image = part<TImage>(window, "Img_Preview");
        // The check box starts checked, so this click switches to full size: the image takes the
        // picture's own 1250 × 1250.
        QCOMPARE(image->size(), QSize(1250, 1250));
        window.resize(1000, 700);
        // In full-size mode, resizing the window does not rescale the image.
        QCOMPARE(image->size(), QSize(1250, 1250));
        // The scroll box scrolls over the whole picture.
        QVERIFY(part<QWidget>(window, "Scb_PreviewContents")->width() >= image->geometry().right() + 1);
        part<QCheckBox>(window, "Chb_ShowAll")->click();
        // Clicking again returns to fitting, which brings the image back under the window width.
        QVERIFY(image->width() < 1000);
    }

    void save_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("written");
        QTest::newRow("no extension: .bmp appended") << "box" << "box.bmp";
        QTest::newRow(".BMP in capitals kept") << "BOX.BMP" << "BOX.BMP";
    }
    // onNextModal receives the next modal widget as it opens. The callback ignores anything that
    // is not a QFileDialog, then selects the typed name in the temporary folder and accepts the
    // dialog.
    void save()
    {
        QFETCH(QString, typed);
        QFETCH(QString, written);
        const QImage shown = picture(87, 89);
        TFrm_BoxPreview window;
        window.SetPicture(shown);
        window.show();
        QTemporaryDir out;
        onNextModal([&](QWidget *modal) {
            auto *dialog = qobject_cast<QFileDialog *>(modal);
            if (dialog == nullptr)
                return;
            // The window appends .bmp only when the name has no extension, and it keeps an
            // upper-case .BMP as typed.
            dialog->selectFile(out.filePath(typed));
            static_cast<QDialog *>(dialog)->accept();
        });
        part<QPushButton>(window, "Btn_SavePic")->click();
        // Exactly one file is written, under the expected name. It loads back as BMP and, after
        // conversion to RGB32, matches the shown picture.
        QCOMPARE(QDir(out.path()).entryList(QDir::Files), QStringList{written});
        QImage back;
        QVERIFY(back.load(out.filePath(written), "BMP"));
        QCOMPARE(back.convertToFormat(QImage::Format_RGB32), shown);
        // The window stays open.
        QVERIFY(window.isVisible());
    }

    void closeButtonCloses()
    {
        TFrm_BoxPreview window;
        window.show();
        part<QPushButton>(window, "Btn_Close")->click();
        // The close button hides the window.
        QVERIFY(!window.isVisible());
    }
};

QTEST_MAIN(TestBoxPreview)
#include "test_box_preview.moc"
