/*
 * Runs the decoder over each position of a cut box. It first checks the grid, the position size
 * and the decoder binding, then fills box.Positions with numbers and cells. Then, position by
 * position, it cuts, writes a temporary bitmap, decodes it, rings it on the box image and reports
 * it. The observer gets DecodingEnded even when a file cannot be written.
 */
#include "position_decoding.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QFile>
#include <QPainter>

#include <cstring>

#include "box_geometry.h"
#include "decoder_binding.h"
#include "position_text.h"
#include "scan_files.h"

namespace {

const QColor kDecodedPen(0, 0, 255);
const QColor kFailedPen(255, 0, 0);

}  // namespace

ScanFailure DecodeBoxPositions(BoxResult &box, const QString &folder, ScanObserver &observer, QString &detail)
{
    const int rows = box.Rows;
    const int columns = box.Columns;
    if (!GridSizeAllowed(rows, columns))
        return ScanFailure::GridSize;
    // Example: a 520-pixel-wide box of 12 columns gives cells round(43.33) = 43 pixels wide.
    const int cellWidth = CellSize(box.Image.width(), columns);
    const int cellHeight = CellSize(box.Image.height(), rows);
    QImage position;
    if (ImageSizeAllowed(cellWidth, cellHeight))
        position = QImage(cellWidth, cellHeight, QImage::Format_RGB32);
    if (position.isNull())
        return ScanFailure::PositionsTooSmall;
    DecoderBinding &decoder = Decoder();
    if (decoder.QuorvexImage1 == nullptr)
        return ScanFailure::NoDecoder;

    // All results are laid out before any decoding, so observers and early stops see every
    // position numbered and the undecoded ones NotProcessed.
    box.Positions.assign(static_cast<size_t>(rows) * static_cast<size_t>(columns), PositionResult{});
    for (int r = 0; r < rows; ++r) {
        for (int c = 0; c < columns; ++c) {
            PositionResult &result = box.Positions[static_cast<size_t>(PositionNumber(r, c, columns) - 1)];
            result.Number = PositionNumber(r, c, columns);
            result.Row = r;
            result.Column = c;
            // The cell is moved from box coordinates into scan coordinates by the region's
            // top-left corner.
            result.Cell = PositionRect(r, c, columns, cellWidth, cellHeight).translated(box.Region.topLeft());
        }
    }
    observer.DecodingStarted(box);

    for (int r = 0; r < rows; ++r) {
        for (int c = 0; c < columns; ++c) {
            const QRect source = PositionRect(r, c, columns, cellWidth, cellHeight);
            // Cut from the box image as it is now, rings of earlier positions included.
            ColourKeyedCopy(box.Image, source.left(), source.top(), position);

            // In this run's own folder: another run's decoder never reads it.
            const QString path = folder + PositionFileName(QDateTime::currentDateTime());
            if (!WriteBitmapFile(path, position)) {
                QFile::remove(path);
                observer.DecodingEnded(box);
                detail = path;
                return ScanFailure::PositionFile;
            }
            // The buffer is cleared before each call, so text from the previous position cannot
            // show through.
            std::memset(decoder.ResultBuffer, 0, sizeof decoder.ResultBuffer);
            QElapsedTimer clock;
            clock.start();
            const int answer = decoder.QuorvexImage1(QFile::encodeName(path).constData(), kResultBufferSize,
                                                     decoder.ResultBuffer);
            PositionResult &result = box.Positions[static_cast<size_t>(PositionNumber(r, c, columns) - 1)];
            result.DecodeMilliseconds = static_cast<double>(clock.nsecsElapsed()) / 1e6;
            result.Text = ResultBufferText(decoder.ResultBuffer, answer, kResultBufferSize);
            // A text of only blanks counts as not decoded, though it is kept as read.
            result.Outcome = TrimBlanks(result.Text).isEmpty() ? PositionOutcome::NotDecoded : PositionOutcome::Decoded;
            {
                // The painter ends at the close of this block, before the observer is told, so the
                // ring is already on the image the observer sees.
                QPainter painter(&box.Image);
                painter.setBrush(Qt::NoBrush);
                painter.setPen(QPen(result.Decoded() ? kDecodedPen : kFailedPen, result.Decoded() ? 2 : 3,
                                    Qt::DashDotDotLine));
                painter.drawEllipse(source);
            }
            observer.PositionDecoded(box, result);
            std::memset(decoder.ResultBuffer, 0, sizeof decoder.ResultBuffer);
            QFile::remove(path);
        }
    }
    observer.DecodingEnded(box);
    return ScanFailure::None;
}
