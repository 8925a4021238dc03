/*
 * Summarises a box's positions: the counts of decoded and failed ones, and the list of decoded
 * numbers.
 */
#include "box_result.h"

BoxCounts BoxResult::Counts() const
{
    BoxCounts counts;
    for (const PositionResult &position : Positions) {
        // Positions still NotProcessed are counted in neither total.
        if (position.Outcome == PositionOutcome::Decoded)
            ++counts.Decoded;
        else if (position.Outcome == PositionOutcome::NotDecoded)
            ++counts.Failed;
    }
    return counts;
}

QString BoxResult::DecodedPositions() const
{
    QString list;
    for (const PositionResult &position : Positions)
        if (position.Decoded())
            list += QString::number(position.Number) + QLatin1Char(';');
    return list;
}
