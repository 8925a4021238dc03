// Cutting one box of a template out of a scanned image.
#pragma once

#include <QImage>

#include "box_result.h"
#include "scan_outcome.h"
#include "settings/template_values.h"

// Reads box.Box's rows, columns and region from `values` (text as a template
// holds it) and cuts the region from `scanned` (Format_RGB32) into
// box.Image. Returns ScanFailure::None, or why the box cannot be read from
// this scan with these values.
ScanFailure CutBox(const QImage &scanned, const TemplateValues &values, BoxResult &box);
