// Every vial position of one cut box through the decoder, the way the
// decoder has always been given them: each position as a bitmap file.
#pragma once

#include <QString>

#include "box_result.h"
#include "scan_observer.h"
#include "scan_outcome.h"

// Cuts box.Image into box.Rows x box.Columns positions, writes each into
// `folder` (with a trailing separator), decodes it, records it in
// box.Positions and rings it on box.Image, which later positions are cut
// from. Returns ScanFailure::None, or why it stopped (with the file in
// `detail` where one is concerned).
ScanFailure DecodeBoxPositions(BoxResult &box, const QString &folder, ScanObserver &observer, QString &detail);
