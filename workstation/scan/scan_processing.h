// One scanned image into the results of its boxes, with no window: each box
// cut by the template, its positions decoded, its marked image through its
// file and back, as the workstation has always done it.
#pragma once

#include <QImage>
#include <QString>

#include <array>

#include "scan_observer.h"
#include "scan_outcome.h"
#include "scan_result.h"
#include "settings/template_values.h"

// What to cut a scan with.
struct ScanRequest {
    QString TemplateName;
    int BoxCount = 1;                    // 1 or 2
    TemplateValues Values;               // as the template's fields hold them
    std::array<QString, 2> BoxCaptions;  // the caption of each box's page
    QString Source;                      // the scanner's name
};

// Processes `scanned` into `result` (its boxes in order, as far as they
// got), telling `observer` each step. The positions' files live in a
// private folder that is gone when this returns. The outcome says which box
// stopped the processing and why, or gives the counts of every box.
ScanOutcome ProcessScan(const QImage &scanned, const ScanRequest &request, ScanResult &result,
                        ScanObserver &observer);
