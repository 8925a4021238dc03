#include "scan_processing.h"

#include <QDateTime>
#include <QFile>

#include "box_cutting.h"
#include "decoder_binding.h"
#include "position_decoding.h"
#include "private_temporary_folder.h"
#include "scan_files.h"

namespace {

// The prefix of each box's image file, by box number.
const QString kBoxFilePrefixes[] = {QStringLiteral("Img_Square_"), QStringLiteral("Img_Rectangle_")};

ScanFailure processBox(const QImage &scanned, const ScanRequest &request, BoxResult &box, const QString &folder,
                       ScanObserver &observer, QString &detail)
{
    observer.BoxStarted(box);
    if (const ScanFailure failure = CutBox(scanned, request.Values, box); failure != ScanFailure::None)
        return failure;
    observer.BoxCut(box);
    // Named before the positions are processed, from the time at that moment.
    const QString boxFile =
        folder + BoxImageFileName(kBoxFilePrefixes[box.Box == 1 ? 0 : 1], QDateTime::currentDateTime());
    if (const ScanFailure failure = DecodeBoxPositions(box, folder, observer, detail); failure != ScanFailure::None)
        return failure;
    observer.PositionsDecoded(box);

    // The marked box image goes through its file and back.
    detail = boxFile;
    if (!WriteBitmapFile(boxFile, box.Image)) {
        QFile::remove(boxFile);
        return ScanFailure::PositionFile;
    }
    QImage reloaded;
    const bool loaded = reloaded.load(boxFile, "BMP");
    QFile::remove(boxFile);
    if (!loaded)
        return ScanFailure::PositionFile;
    detail.clear();
    box.Image = reloaded.convertToFormat(QImage::Format_RGB32);
    observer.BoxFinished(box);
    return ScanFailure::None;
}

}  // namespace

ScanOutcome ProcessScan(const QImage &scanned, const ScanRequest &request, ScanResult &result,
                        ScanObserver &observer)
{
    result = ScanResult{};
    result.TemplateName = request.TemplateName;
    result.Template = request.Values;
    result.Time = QDateTime::currentDateTime();
    result.Source = request.Source;
    result.ImageSize = scanned.size();
    result.DotsPerInch = qRound(scanned.dotsPerMeterX() * 0.0254);

    ScanOutcome outcome;
    if (Decoder().QuorvexImage1 == nullptr) {
        outcome.Failure = ScanFailure::NoDecoder;
        outcome.Detail = Decoder().Error;
        return outcome;
    }
    // This scan's position and box images, and only they: another run from
    // the same installation never reads them. Removed with everything in it
    // however the processing ends; a killed run's is removed at the next
    // start.
    const PrivateTemporaryFolder folder(QStringLiteral("Orvanta-scan"));
    if (!folder.IsValid()) {
        outcome.Failure = ScanFailure::RunFolder;
        outcome.Detail = folder.ErrorString();
        return outcome;
    }
    const QString files = folder.Path() + QLatin1Char('/');
    for (int number = 1; number <= request.BoxCount; ++number) {
        BoxResult &box = result.Boxes.emplace_back();
        box.Box = number;
        box.Caption = request.BoxCaptions[static_cast<size_t>(number - 1)];
        outcome.Box = number;
        outcome.Failure = processBox(scanned, request, box, files, observer, outcome.Detail);
        if (outcome.Failure != ScanFailure::None)
            return outcome;
        outcome.Boxes.push_back(box.Counts());
    }
    outcome.Box = 0;
    return outcome;
}
