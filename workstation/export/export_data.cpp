/*
 * Turns a box's results into a text grid of header plus rows, and picks the name of its sheet.
 */
#include "export_data.h"

#include "scan/box_result.h"

GridText GridTextOf(const QStringList &header, const BoxResult &box)
{
    GridText rows;
    rows << header;
    if (box.Positions.empty()) {
        rows << QStringList{QStringLiteral("1"), QString(), QString()};
        return rows;
    }
    for (const PositionResult &position : box.Positions) {
        // A position that was not processed keeps a blank row, so every later position stays on
        // its own row.
        if (position.Outcome == PositionOutcome::NotProcessed) {
            rows << QStringList{QString(), QString(), QString()};
            continue;
        }
        const QString number = QString::number(position.Number);
        rows << QStringList{number, number, position.Text};
    }
    return rows;
}

QString BoxExport::SheetName() const
{
    // A box code made only of white space counts as no code.
    const QString code = Information[0].text.trimmed();
    return code.isEmpty() ? PageCaption : code;
}
