// A stand-in for the decoder's QuorvexImage1 that recognises which position
// it was given by the colour of the cell's centre in a synthetic scan, checks
// the file and the buffer it is handed, and answers from a table.
#pragma once

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QPainter>
#include <QRegularExpression>
#include <QStringList>
#include <QSet>

#include <cstring>
#include <functional>
#include <map>
#include <optional>
#include <utility>
#include <vector>

#include <unistd.h>

#include "temporary_names.h"

namespace fake {

// The synthetic layout: Box 1 a 10 x 10 box at top 18, left 48, 125 x 125 mm;
// Box 2 an 8 x 12 box at top 193, left 58, 104 x 71 mm, on a 2160 x 2970 scan.
struct SyntheticBox {
    int blue;  // tells the boxes apart
    int left, top, width, height, rows, columns, cellWidth, cellHeight;
};
inline const SyntheticBox kBox1{200, 480, 180, 1250, 1250, 10, 10, 125, 125};
inline const SyntheticBox kBox2{150, 580, 1930, 1040, 710, 8, 12, 87, 89};

// The bed around the boxes: no box's blue.
inline constexpr QRgb kGlass = qRgb(205, 205, 190);

// Each strip k and row r of a box gets its own colour.
inline QRgb cellColour(const SyntheticBox &box, int strip, int row)
{
    return qRgb(20 + strip * 18, 20 + row * 20, box.blue);
}

inline QImage syntheticScan()
{
    QImage scan(2160, 2970, QImage::Format_RGB32);
    scan.fill(kGlass);
    QPainter painter(&scan);
    for (const SyntheticBox &box : {kBox1, kBox2}) {
        painter.setClipRect(box.left, box.top, box.width, box.height);
        for (int r = 0; r < box.rows; ++r)
            for (int k = 0; k < box.columns; ++k)
                painter.fillRect(box.left + k * box.cellWidth, box.top + r * box.cellHeight, box.cellWidth,
                                 box.cellHeight, QColor(cellColour(box, k, r)));
    }
    return scan;
}

struct Call {
    int box = 0;       // 1 or 2, 0 when not recognised
    int position = 0;  // position number
    QString fileName;
    QSize size;
};

struct State {
    QString programDir;
    // Answers by (box, position); absent: "B<box>-<position>"; nullopt: no code.
    std::map<std::pair<int, int>, std::optional<QByteArray>> answers;
    std::vector<Call> calls;
    QStringList problems;
    QSet<QString> folders;  // where the positions were handed over
    std::function<void(const Call &)> onCall;
};

inline State &state()
{
    static State s;
    return s;
}

inline void reset(const QString &programDir)
{
    State &s = state();
    s.programDir = QDir(programDir).absolutePath();
    s.answers.clear();
    s.calls.clear();
    s.problems.clear();
    s.folders.clear();
    s.onCall = nullptr;
}

inline std::optional<QByteArray> answerFor(int box, int position)
{
    const auto found = state().answers.find({box, position});
    if (found != state().answers.end())
        return found->second;
    return QByteArray("B") + QByteArray::number(box) + '-' + QByteArray::number(position);
}

inline quint32 le32(const QByteArray &bytes, int at)
{
    return quint32(quint8(bytes[at])) | quint32(quint8(bytes[at + 1])) << 8 | quint32(quint8(bytes[at + 2])) << 16
           | quint32(quint8(bytes[at + 3])) << 24;
}

inline int QuorvexImage1(const char *path, int size, char *buffer)
{
    State &s = state();
    Call call;
    const QString file = QFile::decodeName(path);
    const QFileInfo info(file);
    call.fileName = info.fileName();
    // In a private folder of this process, where no other run writes.
    const QFileInfo folder(info.absolutePath());
    if (!folder.fileName().startsWith(QStringLiteral("Orvanta-scan."))
        || TemporaryNameOwner(folder.fileName()) != ::getpid())
        s.problems << QStringLiteral("not in a run folder of this process: %1").arg(file);
    if (folder.permissions() != (QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadUser
                                 | QFile::WriteUser | QFile::ExeUser))
        s.problems << QStringLiteral("run folder open to others: %1").arg(folder.filePath());
    s.folders.insert(folder.absoluteFilePath());
    static const QRegularExpression timeName(QStringLiteral("^\\d{17}\\.bmp$"));
    if (!timeName.match(call.fileName).hasMatch())
        s.problems << QStringLiteral("not named by the time: %1").arg(call.fileName);
    if (size != 1024)
        s.problems << QStringLiteral("size %1").arg(size);
    for (int i = 0; i < 1025; ++i)
        if (buffer[i] != 0) {
            s.problems << QStringLiteral("buffer not zeroed");
            break;
        }

    QFile handle(file);
    const QByteArray bytes = handle.open(QIODevice::ReadOnly) ? handle.readAll() : QByteArray();
    if (bytes.size() < 54 || !bytes.startsWith("BM") || le32(bytes, 14) != 40 || quint8(bytes[28]) != 24
        || le32(bytes, 30) != 0 || static_cast<int>(le32(bytes, 22)) <= 0)
        s.problems << QStringLiteral("not a bottom-up 24-bit bitmap: %1").arg(call.fileName);
    QImage image;
    image.loadFromData(bytes, "BMP");
    call.size = image.size();
    if (!image.isNull()) {
        const QRgb centre = image.pixel(image.width() / 2, image.height() / 2);
        const SyntheticBox *box = qBlue(centre) == kBox1.blue ? &kBox1 : qBlue(centre) == kBox2.blue ? &kBox2 : nullptr;
        if (box) {
            call.box = box == &kBox1 ? 1 : 2;
            const int strip = (qRed(centre) - 20) / 18;
            const int row = (qGreen(centre) - 20) / 20;
            call.position = row * box->columns + (box->columns - 1 - strip) + 1;
        }
    }
    s.calls.push_back(call);
    if (s.onCall)
        s.onCall(call);

    const std::optional<QByteArray> answer = call.box ? answerFor(call.box, call.position) : std::nullopt;
    if (!answer)
        return 0;
    // The decoder's contract: at most size - 1 bytes and a NUL.
    const int length = static_cast<int>(answer->size());
    const int kept = std::min(length, size - 1);
    std::memcpy(buffer, answer->constData(), static_cast<size_t>(kept));
    buffer[kept] = 0;
    return length < size ? length : size;
}

}  // namespace fake
