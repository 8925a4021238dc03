// The spreadsheet server: an application object with the object
// model the workstation drives (workbooks, sheets, columns, cells, saveas).
#pragma once

#include <memory>

#include "automation.h"

// A new application with no workbook open; registered as "Excel.application".
std::shared_ptr<AutomationDispatch> NewSpreadsheetApplication();
