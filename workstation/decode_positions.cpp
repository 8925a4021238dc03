// DecodePositions: every vial position of one box image through the decoder.
#include "decode_positions.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QFile>
#include <QPainter>
#include <QProgressBar>
#include <QStringDecoder>
#include <QTabWidget>
#include <QTableWidget>

#include <cstring>

#include "U_QryScanner.h"
#include "box_geometry.h"
#include "controls/U_Image.h"
#include "controls/U_RkBoxCDB.h"
#include "decoder_binding.h"
#include "scan_files.h"
#include "storable_text.h"
#include "ui_U_QryScanner.h"

// The length comes from the decoder's return value, clamped to the buffer: a result of zero or
// less (or a size of zero or less) gives empty text, and a result of 64 with size 64 reads 63
// bytes. Bytes that are not valid UTF-8 are read as Latin-1 instead, one character per byte,
// before StorableText.
QString ResultBufferText(const char *buffer, int result, int size)
{
    const qsizetype length = result <= 0 || size <= 0 ? 0 : result >= size ? size - 1 : result;
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = utf8.decode(QByteArrayView(buffer, length));
    if (utf8.hasError())
        text = QString::fromLatin1(buffer, length);
    return StorableText(text);
}

// Every character with a code up to and including space counts as blank; text made only of such
// characters comes back empty.
QString TrimBlanks(const QString &text)
{
    qsizetype first = 0;
    qsizetype last = text.size();
    while (first < last && text[first].unicode() <= u' ')
        ++first;
    while (last > first && text[last - 1].unicode() <= u' ')
        --last;
    return text.mid(first, last - first);
}

namespace {

// Ring colours drawn round each position: blue when text came back, red when none did.
const QColor kDecodedPen(0, 0, 255);
const QColor kFailedPen(255, 0, 0);

// Reuses the cell's item when there is one, otherwise gives the grid a new item, which the grid
// then owns.
void setCell(QTableWidget *grid, int row, int column, const QString &text)
{
    if (QTableWidgetItem *item = grid->item(row, column))
        item->setText(text);
    else
        grid->setItem(row, column, new QTableWidgetItem(text));
}

}  // namespace

// The three early failures set FLastScan.Failure and return before the grid or progress bar is
// touched. Positions are then taken row by row: cut, written to a file, decoded, entered in the
// grid, counted, ringed, and their file removed. A failed file write stops the run, leaving
// earlier rows and counts as they were.
bool TFrm_QryScanner::DecodePositions(TImage *boxImage, int rows, int columns, QTableWidget *grid,
                                      const QString &folder, BoxCounts &counts, QString &decodedPositions)
{
    if (!TRkBoxCDB::GridSizeAllowed(rows, columns)) {
        FLastScan.Failure = ScanFailure::GridSize;
        return false;
    }
    const QImage &box = boxImage->Picture();
    const int cellWidth = CellSize(box.width(), columns);
    const int cellHeight = CellSize(box.height(), rows);
    QImage position;
    // A refused cell size leaves the image null, so the one check below covers both a refused size
    // and an image that could not be allocated.
    if (ImageSizeAllowed(cellWidth, cellHeight))
        position = QImage(cellWidth, cellHeight, QImage::Format_RGB32);
    if (position.isNull()) {
        FLastScan.Failure = ScanFailure::PositionsTooSmall;
        return false;
    }
    DecoderBinding &decoder = Decoder();
    if (decoder.QuorvexImage1 == nullptr) {
        FLastScan.Failure = ScanFailure::NoDecoder;
        return false;
    }

    QProgressBar *bar = nullptr;
    const int total = rows * columns;
    // Only the tabs at index 2 and 0 have a progress bar; on any other tab the run shows no
    // progress.
    if (ui->PC->currentIndex() == 2)
        bar = ui->PBar_Preview;
    else if (ui->PC->currentIndex() == 0)
        bar = ui->PBar;
    if (bar) {
        bar->setRange(0, total);
        bar->show();
        bar->setValue(0);
    }
    // The header is the grid's own; data row n is table row n - 1.
    grid->setRowCount(total);

    for (int r = 0; r < rows; ++r) {
        for (int c = 0; c < columns; ++c) {
            const QRect source = PositionRect(r, c, columns, cellWidth, cellHeight);
            // Cut from the box image as it is now, rings of earlier positions included.
            ColourKeyedCopy(boxImage->Picture(), source.left(), source.top(), position);

            // In this run's own folder: another run's decoder never reads it.
            const QString path = folder + PositionFileName(QDateTime::currentDateTime());
            // On a failed write the partial file is removed and its path kept in FLastScan.Detail
            // for the message.
            if (!WriteBitmapFile(path, position)) {
                QFile::remove(path);
                if (bar)
                    bar->hide();
                FLastScan.Failure = ScanFailure::PositionFile;
                FLastScan.Detail = path;
                return false;
            }
            // Cleared before each call, so no bytes from the previous position stay behind what
            // the decoder writes.
            std::memset(decoder.ResultBuffer, 0, sizeof decoder.ResultBuffer);
            // The decoder gets the file path, the buffer's capacity and the buffer; its return
            // value is the length ResultBufferText reads.
            const int result = decoder.QuorvexImage1(QFile::encodeName(path).constData(), kResultBufferSize,
                                                     decoder.ResultBuffer);

            const int n = PositionNumber(r, c, columns);
            const QString label = QString::number(n);
            const QString text = ResultBufferText(decoder.ResultBuffer, result, kResultBufferSize);
            setCell(grid, n - 1, 1, label);
            setCell(grid, n - 1, 0, label);
            setCell(grid, n - 1, 2, text);

            // Text made only of blanks counts as failed, not decoded.
            const bool decoded = !TrimBlanks(text).isEmpty();
            if (decoded) {
                ++counts.Decoded;
                // Decoded position numbers collect as "1;3;7;", each followed by a semicolon.
                decodedPositions += label + QLatin1Char(';');
            } else {
                ++counts.Failed;
            }
            {
                // The painter lives only in this block, so painting is finished before the image
                // is asked to repaint.
                QPainter painter(&boxImage->Canvas());
                painter.setBrush(Qt::NoBrush);
                // Failed positions get the wider pen, 3 pixels against 2, drawn as an ellipse
                // inside the position's rectangle.
                painter.setPen(QPen(decoded ? kDecodedPen : kFailedPen, decoded ? 2 : 3, Qt::DashDotDotLine));
                painter.drawEllipse(source);
            }
            boxImage->update();

            // The window repaints and stays responsive between positions.
            QCoreApplication::processEvents();
            if (bar)
                bar->setValue(bar->value() + 1);
            std::memset(decoder.ResultBuffer, 0, sizeof decoder.ResultBuffer);
            // Each position's file is removed once decoded, so the folder holds at most one
            // position file at a time.
            QFile::remove(path);
        }
    }
    // The bar is hidden on success as well as on a failed write.
    if (bar)
        bar->hide();
    return true;
}
