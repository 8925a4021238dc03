/*
 * Draws a box as rows by columns of cells and lets the operator pick one. SetGrid stores the
 * counts and styles, then buildCells splits the control's current size into cell rectangles, names
 * each cell and marks those listed in the selected text. paintEvent draws the frame, the blue
 * grid, the white unmarked cells, optional captions, the header labels and the red active cell.
 * Mouse presses and left-button drags go through CellAt to setActiveIndex, which emits OnChange.
 * Cell rectangles are fixed when built, so resizing the control does not move them until SetGrid
 * runs again.
 */
#include "U_RkBoxCDB.h"

#include <QMouseEvent>
#include <QPainter>

const QColor TRkBoxCDB::FrameGrey(128, 128, 128);
const QColor TRkBoxCDB::GridTeal(19, 85, 86);
const QColor TRkBoxCDB::MarkedBlue(38, 146, 210);
const QColor TRkBoxCDB::ActiveRed(255, 0, 0);

namespace {

const QString kAlphabet = QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZ");

// The drawing below is specified in the pixel rules of a Windows canvas:
// a rectangle (l, t, r, b) covers l .. r - 1 and t .. b - 1 with its outline,
// and a line leaves out its end point. These two helpers keep those rules.
void canvasRectangle(QPainter &painter, int left, int top, int right, int bottom)
{
    // An empty or inverted rectangle draws nothing; (0, 0, 10, 10) becomes drawRect(0, 0, 9, 9),
    // whose one-pixel outline covers pixels 0 .. 9.
    if (right - left < 1 || bottom - top < 1)
        return;
    painter.drawRect(left, top, right - left - 1, bottom - top - 1);
}

void canvasLine(QPainter &painter, int x1, int y1, int x2, int y2)
{
    // A zero-length line draws nothing.
    if (x1 == x2 && y1 == y2)
        return;
    // dx and dy are the direction signs (-1, 0 or 1); stepping the end back one pixel leaves it
    // undrawn, so (0, 5) to (10, 5) draws up to (9, 5).
    const int dx = (x2 > x1) - (x2 < x1);
    const int dy = (y2 > y1) - (y2 < y1);
    painter.drawLine(x1, y1, x2 - dx, y2 - dy);
}

}  // namespace

TRkBoxCDB::TRkBoxCDB(QWidget *parent) : QWidget(parent)
{
    // buildCells divides whatever size the control has when SetGrid runs, so this size applies
    // only if SetGrid runs before any resize.
    resize(100, 100);
}

TRkBoxCDB::~TRkBoxCDB() = default;

QString TRkBoxCDB::LetterCode(int k)
{
    // Zero and negative numbers have no code.
    if (k < 1)
        return QString();
    if (k <= 26)
        return kAlphabet.at(k - 1);
    // Traces: 27 gives q 1, m 1, "AA"; 52 gives q 2, m 0, adjusted to 1 and 26, "AZ"; 702 gives q
    // 27, m 0, adjusted to 26 and 26, "ZZ".
    int q = k / 26;
    int m = k - 26 * q;
    // Multiples of 26 end in "Z" of the previous first letter, so the codes
    // run on without a gap ("AY", "AZ", "BA").
    if (m == 0) {
        --q;
        m = 26;
    }
    if (q <= 26)
        return QString(kAlphabet.at(q - 1)) + kAlphabet.at(m - 1);
    // From 703 on, q exceeds 26, so 703 gives "A703".
    return QStringLiteral("A") + QString::number(k);
}

void TRkBoxCDB::SetGrid(const QString &Selected, int Rows, int Cols, int VHStyle, int CodeStyle)
{
    // Clearing the cells is needed because buildCells returns at once while any remain; the active
    // index is left as it is.
    m_myLocation.clear();
    m_cells.clear();
    m_rows = Rows;
    m_cols = Cols;
    m_vhStyle = VHStyle;
    m_codeStyle = CodeStyle;
    buildCells(Selected);
    update();
}

void TRkBoxCDB::buildCells(const QString &selected)
{
    // Non-positive counts leave the diagram with no cells.
    if (!m_cells.empty() || m_rows <= 0 || m_cols <= 0)
        return;
    // The product is taken in 64 bits so large counts cannot overflow before the limit check.
    if (static_cast<long long>(m_rows) * m_cols > kMaximumCells)
        return;
    const int width = this->width();
    const int height = this->height();
    if (m_codeStyle != 0) {
        m_grid.Left = 1;
        m_grid.Top = 1;
    } else {
        m_headerColumnWidth = width / (m_cols + 1);
        m_headerRowHeight = height / (m_rows + 1);
        m_columnHeader = {m_headerColumnWidth, 0, width, m_headerRowHeight};
        m_rowHeader = {0, m_headerRowHeight, m_headerColumnWidth, height};
        m_grid.Left = m_headerColumnWidth;
        m_grid.Top = m_headerRowHeight;
    }
    m_grid.Right = width;
    m_grid.Bottom = height;

    const int gridWidth = m_grid.Right - m_grid.Left;
    const int gridHeight = m_grid.Bottom - m_grid.Top;
    // Example: gridWidth 91 over 10 columns gives cellWidth 9 and one spare pixel, so column 0 is
    // 10 wide and the rest 9.
    const int cellWidth = gridWidth / m_cols;
    const int cellHeight = gridHeight / m_rows;
    // The pixels that do not divide evenly widen the first columns and rows.
    const int spareColumns = gridWidth - cellWidth * m_cols;
    const int spareRows = gridHeight - cellHeight * m_rows;
    // With the leading ';', selected "A1;B2;" becomes ";A1;B2;", so each name is searched with ';'
    // on both sides; a last name not followed by ';' stays unmarked.
    const QString marks = QLatin1Char(';') + selected;

    m_cells.reserve(static_cast<size_t>(m_rows) * static_cast<size_t>(m_cols));
    int top = m_grid.Top;
    for (int row = 0; row < m_rows; ++row) {
        const int rowHeight = cellHeight + (row < spareRows ? 1 : 0);
        int left = m_grid.Left;
        for (int col = 0; col < m_cols; ++col) {
            const int colWidth = cellWidth + (col < spareColumns ? 1 : 0);
            TInnerBoxCell cell;
            cell.Left = left;
            cell.Top = top;
            cell.Right = left + colWidth;
            cell.Bottom = top + rowHeight;
            cell.Owner = this;
            // Naming: with CodeStyle non-zero, numbers run row by row (8 columns, row 1, column 2
            // is "11"); with VHStyle 0, row letter plus column number ("B3"); otherwise row number
            // plus column letter ("2C").
            if (m_codeStyle != 0)
                cell.Name = QString::number(col + m_cols * row + 1);
            else if (m_vhStyle == 0)
                cell.Name = LetterCode(row + 1) + QString::number(col + 1);
            else
                cell.Name = QString::number(row + 1) + LetterCode(col + 1);
            // Names are matched between semicolons: "1;" does not mark 11.
            cell.Marked = marks.contains(QLatin1Char(';') + cell.Name + QLatin1Char(';'));
            cell.MarkedCopy = cell.Marked;
            m_cells.push_back(std::move(cell));
            left += colWidth;
        }
        top += rowHeight;
    }
}

QString TRkBoxCDB::ActiveLocation() const
{
    // A negative index or one past the built cells yields the empty text.
    if (m_activeIndex < 0 || m_activeIndex >= CellCount())
        return QString();
    return m_cells[static_cast<size_t>(m_activeIndex)].Name;
}

int TRkBoxCDB::CellAt(int X, int Y) const
{
    // The first cell containing the point wins; since rectangles are half-open and adjacent, a
    // border pixel belongs to the cell right of or below it, and header or frame points give -1.
    const long long count = static_cast<long long>(m_rows) * m_cols;
    for (int i = 0; i < CellCount() && i < count; ++i) {
        const TInnerBoxCell &cell = m_cells[static_cast<size_t>(i)];
        if (cell.Left <= X && X < cell.Right && cell.Top <= Y && Y < cell.Bottom)
            return i;
    }
    return -1;
}

QString TRkBoxCDB::CellCaption(int index) const
{
    if (index < 0 || index >= CellCount() || m_cols <= 0)
        return QString();
    const int row = index / m_cols;
    const int col = index % m_cols;
    // Example, 3 rows and 4 columns, index 5 (row 1, column 1): row order gives 6, column order
    // gives 1 * 3 + 1 + 1 = 5.
    if (m_codeStyle != 0) {
        // Column by column when the columns carry the letters.
        return m_vhStyle == 0 ? QString::number(row * m_cols + col + 1)
                              : QString::number(col * m_rows + row + 1);
    }
    // The caption can differ from the cell's Name: with VHStyle non-zero, index 1 of a 3-column
    // grid is named "1B" but captioned "B1".
    return m_vhStyle != 0 ? LetterCode(col + 1) + QString::number(row + 1)
                          : LetterCode(row + 1) + QString::number(col + 1);
}

void TRkBoxCDB::setActiveIndex(int value)
{
    // Negative values and the current index are ignored.
    if (value < 0 || value == m_activeIndex)
        return;
    // The previous cell loses its red fill at the next paint.
    if (m_enableSelected)
        update();
    // An index at or past the cell count becomes 0, so 20 in a 4 x 4 grid selects the first cell;
    // OnChange is emitted either way.
    m_activeIndex = value >= CellCount() ? 0 : value;
    if (m_enableSelected)
        update();
    emit OnChange(this);
}

void TRkBoxCDB::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    // Antialiasing is off so one-pixel lines fall on exact pixels, as the canvas helpers assume.
    painter.setRenderHint(QPainter::Antialiasing, false);

    painter.setPen(QPen(FrameGrey, 1));
    painter.setBrush(Qt::white);
    // The frame rectangle stops at width - 2 and height - 2: both this call and canvasRectangle
    // subtract one.
    canvasRectangle(painter, 0, 0, width() - 1, height() - 1);

    painter.setPen(QPen(GridTeal, 1));
    painter.setBrush(MarkedBlue);
    // The whole grid is filled blue first; unmarked cells are painted white over it below.
    canvasRectangle(painter, m_grid.Left, m_grid.Top, m_grid.Right, m_grid.Bottom);

    for (int i = 0; i < CellCount(); ++i) {
        const TInnerBoxCell &cell = m_cells[static_cast<size_t>(i)];
        const int row = i / m_cols;
        const int col = i % m_cols;
        // Marked cells are not filled: the blue of the grid shows through.
        if (!cell.Marked) {
            painter.setPen(QPen(FrameGrey, 1));
            painter.setBrush(Qt::white);
            canvasRectangle(painter, cell.Left + 1, cell.Top + 1, cell.Right - 1, cell.Bottom - 1);
        }
        // White lines on each cell's bottom and right, plus the first row's top and the first
        // column's left, separate the cells.
        painter.setPen(QPen(Qt::white, 1));
        if (row == 0)
            canvasLine(painter, cell.Left, cell.Top, cell.Right, cell.Top);
        if (col == 0)
            canvasLine(painter, cell.Left, cell.Bottom, cell.Left, cell.Top);
        canvasLine(painter, cell.Left, cell.Bottom, cell.Right, cell.Bottom);
        canvasLine(painter, cell.Right, cell.Bottom, cell.Right, cell.Top);
        // Captions are drawn only when DrawLocation is exactly 1.
        if (m_drawLocation == 1) {
            painter.setPen(palette().color(QPalette::WindowText));
            painter.setFont(font());
            const QRect inner(QPoint(cell.Left + 1, cell.Top + 1),
                              QPoint(cell.Right - 2, cell.Bottom - 2));
            painter.drawText(inner, Qt::AlignCenter | Qt::TextSingleLine, CellCaption(i));
        }
    }

    // Header labels are drawn only with CodeStyle 0 and built cells; widths repeat buildCells'
    // division so labels line up with their columns, letters on columns when VHStyle is non-zero,
    // on rows otherwise.
    if (m_codeStyle == 0 && m_rows > 0 && m_cols > 0 && !m_cells.empty()) {
        QFont headerFont = font();
        headerFont.setPointSize(10);
        headerFont.setBold(true);
        painter.setFont(headerFont);
        painter.setPen(MarkedBlue);
        const int gridWidth = m_grid.Right - m_grid.Left;
        const int gridHeight = m_grid.Bottom - m_grid.Top;
        int left = m_columnHeader.Left;
        for (int col = 0; col < m_cols; ++col) {
            const int w = gridWidth / m_cols + (col < gridWidth % m_cols ? 1 : 0);
            const QString text = m_vhStyle != 0 ? LetterCode(col + 1) : QString::number(col + 1);
            painter.drawText(QRect(left, m_columnHeader.Top, w, m_columnHeader.Bottom - m_columnHeader.Top),
                             Qt::AlignCenter | Qt::TextSingleLine, text);
            left += w;
        }
        int top = m_rowHeader.Top;
        for (int row = 0; row < m_rows; ++row) {
            const int h = gridHeight / m_rows + (row < gridHeight % m_rows ? 1 : 0);
            const QString text = m_vhStyle != 0 ? QString::number(row + 1) : LetterCode(row + 1);
            painter.drawText(QRect(m_rowHeader.Left, top, m_rowHeader.Right - m_rowHeader.Left, h),
                             Qt::AlignCenter | Qt::TextSingleLine, text);
            top += h;
        }
    }

    // The red fill is drawn last, over any caption, only when EnableSelected; resetting the index
    // to 0 here emits no OnChange.
    if (m_enableSelected && m_activeIndex >= 0) {
        // A grid rebuilt smaller than the active index falls back to its first cell.
        if (m_activeIndex >= CellCount())
            m_activeIndex = 0;
        if (!m_cells.empty()) {
            const TInnerBoxCell &cell = m_cells[static_cast<size_t>(m_activeIndex)];
            painter.setPen(QPen(ActiveRed, 1));
            painter.setBrush(ActiveRed);
            canvasRectangle(painter, cell.Left + 1, cell.Top + 1, cell.Right - 1, cell.Bottom - 1);
        }
    }
}

void TRkBoxCDB::pickAt(int x, int y)
{
    // Points outside every cell are ignored, and with OnlySelectedOne set the mouse never changes
    // the active cell.
    const int index = CellAt(x, y);
    if (index >= 0 && !m_onlySelectedOne)
        setActiveIndex(index);
}

void TRkBoxCDB::mousePressEvent(QMouseEvent *event)
{
    QWidget::mousePressEvent(event);
    const QPoint at = event->position().toPoint();
    pickAt(at.x(), at.y());
    event->accept();
}

void TRkBoxCDB::mouseMoveEvent(QMouseEvent *event)
{
    // Dragging with the left button moves the active cell along; staying inside one cell emits
    // nothing more, as setActiveIndex ignores repeats.
    if (event->buttons() & Qt::LeftButton) {
        const QPoint at = event->position().toPoint();
        pickAt(at.x(), at.y());
    }
    QWidget::mouseMoveEvent(event);
}
