// The automation servers this platform offers, by programmatic identifier.
#pragma once

#include <QString>

#include <functional>
#include <memory>

#include "automation.h"

// Creates a server's application object.
using AutomationServerFactory = std::function<std::shared_ptr<AutomationDispatch>()>;

// The application object of the server registered under `progId` (compared
// without regard to case). "Excel.application" is registered from the start
// with this platform's spreadsheet server. Throws AutomationError when no
// server is registered under that name.
OleVariant CreateOleObject(const QString &progId);

// Registers (or replaces) a server; an empty factory removes the entry.
// Not thread-safe: register before the user interface starts exporting.
void RegisterAutomationServer(const QString &progId, AutomationServerFactory factory);
