// Saving the results of a scan: as a workbook through the spreadsheet
// automation server, or as comma-separated text.
#pragma once

#include <QString>

#include <array>

#include "export_data.h"

struct ResultsExport {
    std::array<BoxExport, 2> Boxes;
    int BoxCount = 1;    // 1 or 2; anything else cannot be saved unmerged
    bool Merge = false;  // both boxes on one sheet, or in one text file
};

// True when the name asks for comma-separated text: it ends with ".csv" in
// any letter case. Only the name decides, whichever filter was chosen.
bool IsCsvName(const QString &fileName);

// Comma-separated text when IsCsvName, else a workbook of one or two sheets,
// or of one merged sheet. Throws ExportError or AutomationError naming the
// cause; a failed export writes nothing.
void ExportResults(const ResultsExport &results, const QString &fileName);
