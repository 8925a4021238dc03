// Draws the virtual flatbed's stand-in picture: the 216 x 297 mm scanner
// glass at 100 dpi with two racks of vial bottoms where the default box
// template puts them. Usage: flatbed_placeholder OUTPUT.png
#include <QImage>
#include <QPainter>
#include <cstdio>

namespace {

// Millimetres to pixels at 100 dpi: 100 / 25.4 ≈ 3.937 dots per millimetre.
constexpr double kDotsPerMm = 100 / 25.4;

int px(double mm)
{
    // Rounds half up, which is correct only for non-negative lengths. px(216) = 850 and px(297) =
    // 1169 give the image's size.
    return static_cast<int>(mm * kDotsPerMm + 0.5);
}

void drawRack(QPainter &painter, double top, double left, double width, double height, int rows, int columns)
{
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(40, 44, 52));
    painter.drawRect(px(left), px(top), px(width), px(height));
    const double cellWidth = width / columns;
    const double cellHeight = height / rows;
    const double radius = std::min(cellWidth, cellHeight) * 0.38;
    painter.setBrush(QColor(205, 210, 214));
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < columns; ++c) {
            const double cx = left + (c + 0.5) * cellWidth;
            const double cy = top + (r + 0.5) * cellHeight;
            // Centres and radius are scaled without rounding, so antialiasing can place circles
            // between pixels.
            painter.drawEllipse(QPointF(cx * kDotsPerMm, cy * kDotsPerMm), radius * kDotsPerMm, radius * kDotsPerMm);
        }
}

}  // namespace

int main(int argc, char **argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s OUTPUT.png\n", argv[0]);
        return 2;
    }
    QImage glass(px(216), px(297), QImage::Format_RGB32);
    glass.fill(QColor(238, 238, 232));
    // 3.937 × 1000 + 0.5 gives 3937 dots per metre, so the PNG records 100 dpi.
    glass.setDotsPerMeterX(static_cast<int>(kDotsPerMm * 1000 + 0.5));
    glass.setDotsPerMeterY(static_cast<int>(kDotsPerMm * 1000 + 0.5));
    {
        // The painter is destroyed at the closing brace, so painting has ended before the image is
        // saved.
        QPainter painter(&glass);
        painter.setRenderHint(QPainter::Antialiasing);
        // Both racks span 48–173 mm across. They run 18–143 mm and 160–285 mm down, inside the 297
        // mm glass.
        drawRack(painter, 18, 48, 125, 125, 10, 10);
        drawRack(painter, 160, 48, 125, 125, 10, 10);
    }
    // Exit codes: 2 for wrong usage, 1 when the PNG cannot be written, 0 otherwise.
    if (!glass.save(QString::fromLocal8Bit(argv[1]), "PNG")) {
        std::fprintf(stderr, "cannot write %s\n", argv[1]);
        return 1;
    }
    return 0;
}
