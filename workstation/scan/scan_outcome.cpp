/*
 * Turns a ScanOutcome into one sentence for the operator, in Chinese or in English as the caller
 * asks. The failure picks the wording, the box number is filled in where a box is named, and any
 * Detail is added at the end in brackets. ScanFailure::None gives an empty string, so a caller can
 * test the text for emptiness.
 */
#include "scan_outcome.h"

#include "box_geometry.h"

QString ScanFailureText(const ScanOutcome &outcome, bool chinese)
{
    // Box is 0 when no box is at fault; only the wordings that name a box use this value.
    const QString box = QString::number(outcome.Box);
    QString text;
    switch (outcome.Failure) {
    case ScanFailure::None:
        return QString();
    case ScanFailure::NoDecoder:
        text = chinese ? QStringLiteral("解码库未能加载，无法识别条码")
                       : QStringLiteral("the decoder library could not be loaded, so no code can be read");
        break;
    case ScanFailure::RunFolder:
        text = chinese ? QStringLiteral("无法创建存放位置图像的临时文件夹")
                       : QStringLiteral("no folder for the position images could be created");
        break;
    case ScanFailure::TemplateValues:
        text = chinese ? QStringLiteral("盒%1的模板参数不是整数").arg(box)
                       : QStringLiteral("box %1: the template's values are not whole numbers").arg(box);
        break;
    case ScanFailure::BoxOutsideScan:
        text = chinese ? QStringLiteral("盒%1超出扫描图像范围，请检查模板").arg(box)
                       : QStringLiteral("box %1 lies outside the scanned image; check the template").arg(box);
        break;
    case ScanFailure::BoxTooLarge:
        text = chinese ? QStringLiteral("盒%1的模板尺寸与扫描图像不符").arg(box)
                       : QStringLiteral("box %1: the template's box does not fit the scanned image").arg(box);
        break;
    case ScanFailure::GridSize:
        // The highest position count is taken from kMaximumPositions rather than written into the
        // text.
        text = chinese ? QStringLiteral("盒%1的行数和列数须至少为1，且孔位总数不超过%2")
                             .arg(box)
                             .arg(kMaximumPositions)
                       : QStringLiteral("box %1: rows and columns must be at least 1, with at most %2 positions")
                             .arg(box)
                             .arg(kMaximumPositions);
        break;
    case ScanFailure::PositionsTooSmall:
        text = chinese ? QStringLiteral("盒%1的孔位小于一个像素，请检查行数和列数").arg(box)
                       : QStringLiteral("box %1: the positions are smaller than a pixel; check rows and columns")
                             .arg(box);
        break;
    case ScanFailure::PositionFile:
        text = chinese ? QStringLiteral("位置图像无法写入或读回") : QStringLiteral("a position image could not be written or read back");
        break;
    }
    // Chinese text gets full-width brackets with no space; English gets a space and plain
    // brackets, so a Detail of "disk full" adds " (disk full)".
    if (!outcome.Detail.isEmpty())
        text += chinese ? QStringLiteral("（%1）").arg(outcome.Detail) : QStringLiteral(" (%1)").arg(outcome.Detail);
    return text;
}
