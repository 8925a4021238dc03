// One scan: the picture's facts, the template it was cut with, and what each
// box gave.
#pragma once

#include <QDateTime>
#include <QSize>
#include <QString>

#include <vector>

#include "box_result.h"
#include "settings/template_values.h"

struct ScanResult {
    QString TemplateName;        // blank for the default template
    TemplateValues Template;     // the values the boxes were cut with
    QDateTime Time;              // when the picture arrived
    QString Source;              // the scanner that delivered it
    QSize ImageSize;             // in pixels
    int DotsPerInch = 0;         // 0 when the picture does not say
    std::vector<BoxResult> Boxes;

    const BoxResult *Box(int box) const;
};
