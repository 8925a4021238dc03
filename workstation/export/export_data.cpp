#include "export_data.h"

#include <QTableWidget>

GridText GridTextOf(const QTableWidget *grid)
{
    const int columns = grid->columnCount();
    GridText rows;
    QStringList header;
    for (int column = 0; column < columns; ++column) {
        const QTableWidgetItem *item = grid->horizontalHeaderItem(column);
        header << (item != nullptr ? item->text() : QString());
    }
    rows << header;
    for (int row = 0; row < grid->rowCount(); ++row) {
        QStringList cells;
        for (int column = 0; column < columns; ++column) {
            const QTableWidgetItem *item = grid->item(row, column);
            cells << (item != nullptr ? item->text() : QString());
        }
        rows << cells;
    }
    return rows;
}
