// What one vial position of a box gave.
#pragma once

#include <QRect>
#include <QString>

enum class PositionOutcome {
    NotProcessed,  // the box's processing stopped before this position
    Decoded,       // the decoder gave a text that is not blank
    NotDecoded,    // nothing read, or only blanks
};

struct PositionResult {
    int Number = 0;    // row x columns + column + 1
    int Row = 0;       // from the top, from 0
    int Column = 0;    // position column from the right-hand side, from 0
    QRect Cell;        // in the scanned image's pixels
    QString Text;      // as read, blanks included
    PositionOutcome Outcome = PositionOutcome::NotProcessed;
    double DecodeMilliseconds = 0;

    bool Decoded() const { return Outcome == PositionOutcome::Decoded; }
};
