// The virtual flatbed's picture file: whole pictures of every format are
// taken, cut-off or damaged ones, things that are not regular files and
// pictures beyond the size bound end the scan at once with a condition.
#include <gtest/gtest.h>

#include <QBuffer>
#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QImageReader>
#include <QTemporaryDir>
#include <functional>
#include <sys/stat.h>

#include "bounded_file.h"
#include "flatbed_picture.h"
#include "whole_picture.h"

namespace {

// Drives LoadFlatbedPicture, DecodeWholePicture and ReadRegularFile with pictures that Qt's own
// encoders build in memory, some of them damaged on purpose. A table pairs each case's name with a
// factory that writes its bytes into a fresh scratch directory, or picks a special path, and with
// the TWAIN condition the load must end with. Only TWCC_SUCCESS rows may carry an image, and that
// image must keep the 61 × 43 size of the source picture. The other tests cut every picture at
// many lengths, compare the strict JPEG decoder's pixels with Qt's reader row by row, and check
// the byte bound of the raw file read.
QImage colourPicture()
{
    // At 61 pixels a 24-bit row holds 61 × 3 = 183 bytes, which BMP pads to 184.
    QImage image(61, 43, QImage::Format_RGB888);
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            image.setPixel(x, y, qRgb((5 * x + 2 * y) % 256, (9 * y) % 256, (x * y) % 256));
    return image;
}

QByteArray encoded(const QImage &image, const char *format)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    // Writes through a QBuffer, so the encoded file stays in memory; the format string picks Qt's
    // writer for that format.
    image.save(&buffer, format);
    return bytes;
}

QByteArray jpeg()
{
    return encoded(colourPicture(), "JPG");
}
QByteArray greyJpeg()
{
    return encoded(colourPicture().convertToFormat(QImage::Format_Grayscale8), "JPG");
}
QByteArray png()
{
    return encoded(colourPicture(), "PNG");
}
QByteArray bmp()
{
    return encoded(colourPicture(), "BMP");
}
QByteArray monoBmp()
{
    return encoded(colourPicture().convertToFormat(QImage::Format_Mono), "BMP");
}

QByteArray cutAt(QByteArray bytes, double share)
{
    // The cast rounds the share down: 0.5 of a 1001-byte file keeps 500 bytes. 0.98 drops the last
    // 2%, which takes at least the closing bytes of any file of 50 bytes or more.
    bytes.truncate(static_cast<qsizetype>(bytes.size() * share));
    return bytes;
}

// A PNG whose last chunk, IEND, is missing.
QByteArray pngWithoutEnd()
{
    QByteArray bytes = png();
    // An IEND chunk is always 12 bytes (a zero length word, the four type letters and a four-byte
    // CRC), so chopping 12 removes exactly that chunk.
    bytes.chop(12);
    return bytes;
}

// One flipped bit inside the image data: the chunk's CRC no longer matches.
QByteArray pngWithBadCrc()
{
    QByteArray bytes = png();
    // indexOf finds the chunk type, and adding 4 skips those letters to the first data byte; byte
    // 10 of the data is then flipped.
    const qsizetype data = bytes.indexOf("IDAT") + 4;
    bytes[data + 10] = static_cast<char>(bytes[data + 10] ^ 0x10);
    return bytes;
}

// The JPEG's frame header claims 8000 x 6000 pixels.
QByteArray jpegOfManyPixels()
{
    QByteArray bytes = jpeg();
    // 0xFF 0xC0 opens a baseline frame header, followed by two length bytes and one precision
    // byte. So offset 5 holds the two-byte big-endian height and offset 7 the width: 6000 × 8000
    // gives the 48 million pixels named in the row.
    const qsizetype frame = bytes.indexOf("\xFF\xC0");
    const char size[] = {char(6000 >> 8), char(6000 & 0xFF), char(8000 >> 8), char(8000 & 0xFF)};
    bytes.replace(frame + 5, 4, size, 4);
    return bytes;
}

// Each row gets its own QTemporaryDir, which is removed with it, so no file from one row is seen
// by another.
struct Scratch {
    QTemporaryDir dir;
    QString path(const char *name) const { return dir.filePath(QString::fromUtf8(name)); }
};

QString writeFile(const Scratch &scratch, const char *name, const QByteArray &bytes)
{
    QFile file(scratch.path(name));
    // An empty result marks a failed open or short write; the main test's row check then fails
    // instead of loading a wrong path.
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        return QString();
    return file.fileName();
}

QString fileWith(const Scratch &scratch, const QByteArray &bytes)
{
    return writeFile(scratch, "picture", bytes);
}

// Each row makes the path the flatbed reads.
using MakePath = std::function<QString(const Scratch &)>;

MakePath bytes(QByteArray (*make)())
{
    // The bytes are built only when the row runs, not when the table is made.
    return [make](const Scratch &scratch) { return fileWith(scratch, make()); };
}

MakePath cut(QByteArray (*make)(), double share)
{
    return [make, share](const Scratch &scratch) { return fileWith(scratch, cutAt(make(), share)); };
}

// condition is the code the load must report: success for whole pictures, TWCC_OPERATIONERROR for
// damaged, empty or oversized content, TWCC_FILENOTFOUND for no file, and TWCC_DENIED for paths
// that are not regular files.
const struct item {
    const char *name;
    MakePath path;
    TW_UINT16 condition;
} data[] = {
    {"whole colour JPEG", bytes(jpeg), TWCC_SUCCESS},
    {"whole grey JPEG", bytes(greyJpeg), TWCC_SUCCESS},
    {"whole PNG", bytes(png), TWCC_SUCCESS},
    {"whole 24-bit BMP", bytes(bmp), TWCC_SUCCESS},
    {"whole 1-bit BMP", bytes(monoBmp), TWCC_SUCCESS},
    {"JPEG cut in half", cut(jpeg, 0.5), TWCC_OPERATIONERROR},
    {"JPEG without its last bytes", cut(jpeg, 0.98), TWCC_OPERATIONERROR},
    {"PNG cut in half", cut(png, 0.5), TWCC_OPERATIONERROR},
    {"PNG without IEND", bytes(pngWithoutEnd), TWCC_OPERATIONERROR},
    {"PNG with a bad CRC", bytes(pngWithBadCrc), TWCC_OPERATIONERROR},
    {"BMP cut in half", cut(bmp, 0.5), TWCC_OPERATIONERROR},
    {"BMP one row short", [](const Scratch &s) { return fileWith(s, bmp().chopped(61 * 3 + 1)); },
     TWCC_OPERATIONERROR},
    {"JPEG of 48 million pixels", bytes(jpegOfManyPixels), TWCC_OPERATIONERROR},
    {"zero-byte file", [](const Scratch &s) { return fileWith(s, QByteArray()); }, TWCC_OPERATIONERROR},
    {"not a picture", [](const Scratch &s) { return fileWith(s, QByteArray("Rack100-96,A1,0123456789\r\n")); },
     TWCC_OPERATIONERROR},
    {"missing file", [](const Scratch &s) { return s.path("missing.jpg"); }, TWCC_FILENOTFOUND},
    {"no name", [](const Scratch &) { return QString(); }, TWCC_FILENOTFOUND},
    {"FIFO without a writer",
     [](const Scratch &s) {
         const QString path = s.path("fifo.jpg");
         // mkfifo fails when the path exists, and the empty result then trips the row check. Under
         // POSIX a read-only open of a FIFO with no writer waits for one, so this row only
         // finishes if the load turns the path away without such an open.
         return ::mkfifo(QFile::encodeName(path).constData(), 0600) == 0 ? path : QString();
     },
     TWCC_DENIED},
    {"directory", [](const Scratch &s) { return s.dir.path(); }, TWCC_DENIED},
    {"endless device", [](const Scratch &) { return QStringLiteral("/dev/zero"); }, TWCC_DENIED},
};

TEST(FlatbedPicture, TakesWholePicturesOnlyAndNeverBlocks)
{
    for (std::size_t row = 0; row < std::size(data); ++row) {
        const item &it = data[row];
        Scratch scratch;
        ASSERT_TRUE(scratch.dir.isValid());
        const QString path = it.path(scratch);
        // Only the "no name" row may hand over an empty path; for any other row an empty path
        // means its setup failed.
        ASSERT_TRUE(!path.isEmpty() || std::string(it.name) == "no name") << "row " << row << " (" << it.name << ")";
        const FlatbedPicture loaded = LoadFlatbedPicture(path);
        EXPECT_EQ(loaded.condition, it.condition) << "row " << row << " (" << it.name << ")";
        // An image comes back exactly when the condition is TWCC_SUCCESS, never alongside a
        // failure.
        EXPECT_EQ(loaded.image.isNull(), it.condition != TWCC_SUCCESS) << "row " << row << " (" << it.name << ")";
        if (!loaded.image.isNull()) {
            EXPECT_EQ(loaded.image.size(), colourPicture().size()) << "row " << row << " (" << it.name << ")";
        }
    }
}

// Cut anywhere, at the headers, in the pixels or in the last marker, a
// picture is refused.
TEST(FlatbedPicture, RefusesEveryCut)
{
    const struct {
        const char *name;
        QByteArray bytes;
    } pictures[] = {{"JPEG", jpeg()}, {"grey JPEG", greyJpeg()}, {"PNG", png()}, {"BMP", bmp()}, {"1-bit BMP", monoBmp()}};
    for (std::size_t row = 0; row < std::size(pictures); ++row) {
        const QByteArray &whole = pictures[row].bytes;
        // Each whole picture must decode first, so a later refusal comes from the cut and not from
        // the encoder.
        ASSERT_EQ(DecodeWholePicture(whole, kFlatbedMaxPixels).fault, PictureFault::None) << "row " << row;
        // Every length from 0 to 64 and every length within 64 bytes of the end is tried, with
        // 37-byte steps between. For a 1000-byte file that is 0…64, 101, 138, …, 915, then each of
        // 952…999; the whole length itself is never tried.
        for (qsizetype length = 0; length < whole.size(); length += (length < 64 || whole.size() - length <= 64) ? 1 : 37)
            EXPECT_NE(DecodeWholePicture(whole.left(length), kFlatbedMaxPixels).fault, PictureFault::None)
                << "row " << row << " (" << pictures[row].name << ") cut to " << length << " of " << whole.size();
    }
}

// The strict JPEG decoder reads exactly what Qt's reader reads from a whole
// file, so the codes read from a scan do not change.
TEST(FlatbedPicture, WholeJpegPixelsAsQtReadsThem)
{
    // SAMPLE_SCAN is a macro path; an unreadable file leaves the bytes empty and fails the row's
    // first assertion.
    const QString sample = QStringLiteral(SAMPLE_SCAN);
    const struct {
        const char *name;
        QByteArray bytes;
    } pictures[] = {{"colour", jpeg()}, {"grey", greyJpeg()}, {"sample scan", [&] {
                        QFile file(sample);
                        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
                    }()}};
    for (std::size_t row = 0; row < std::size(pictures); ++row) {
        ASSERT_FALSE(pictures[row].bytes.isEmpty()) << "row " << row << " (" << pictures[row].name << ")";
        const WholePicture ours = DecodeWholePicture(pictures[row].bytes, kFlatbedMaxPixels);
        ASSERT_EQ(ours.fault, PictureFault::None) << "row " << row << " (" << pictures[row].name << ")";
        QImage qt = QImage::fromData(pictures[row].bytes, "JPG");
        ASSERT_FALSE(qt.isNull()) << "row " << row << " (" << pictures[row].name << ")";
        const QImage::Format format = ours.image.format();
        // Qt's picture is brought to the decoder's own format so both scanlines share one layout.
        qt = qt.convertToFormat(format);
        ASSERT_EQ(ours.image.size(), qt.size()) << "row " << row << " (" << pictures[row].name << ")";
        // Only pixel bytes are compared, one per pixel for Grayscale8 and three otherwise, because
        // QImage pads each scanline to a multiple of four bytes.
        const qsizetype rowBytes = ours.image.width() * (format == QImage::Format_Grayscale8 ? 1 : 3);
        int differentRows = 0;
        for (int y = 0; y < qt.height(); ++y)
            differentRows += std::memcmp(ours.image.constScanLine(y), qt.constScanLine(y), std::size_t(rowBytes)) != 0;
        EXPECT_EQ(differentRows, 0) << "row " << row << " (" << pictures[row].name << ")";
    }
}

// The byte bound holds however the file grows.
TEST(FlatbedPicture, ReadsNoMoreThanTheBound)
{
    Scratch scratch;
    // With a 100-byte file, a bound of 99 must refuse it and return no bytes, while a bound of
    // exactly 100 or more must return all 100.
    const QString path = fileWith(scratch, QByteArray(100, 'x'));
    const struct {
        qint64 bound;
        FileReadFault fault;
    } bounds[] = {{99, FileReadFault::TooLarge}, {100, FileReadFault::None}, {1000, FileReadFault::None}};
    for (std::size_t row = 0; row < std::size(bounds); ++row) {
        const FileBytes read = ReadRegularFile(path, bounds[row].bound);
        EXPECT_EQ(read.fault, bounds[row].fault) << "row " << row;
        EXPECT_EQ(read.bytes.size(), read.fault == FileReadFault::None ? 100 : 0) << "row " << row;
    }
}

}  // namespace
