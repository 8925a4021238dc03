/*
 * Keeps a process-wide table from lower-cased identifiers to factories: creating an object looks
 * up and runs the factory and wraps its result, while registering replaces or erases entries.
 */
#include "automation_registry.h"

#include <map>

#include "spreadsheet_application.h"

namespace {

// Keyed by the identifier in lower case: identifiers are compared without
// regard to case.
std::map<QString, AutomationServerFactory> &Servers()
{
    // A function-local static built on first use, so the default spreadsheet entry exists before
    // any registration.
    static std::map<QString, AutomationServerFactory> servers{
        {QStringLiteral("excel.application"), &NewSpreadsheetApplication}};
    return servers;
}

}  // namespace

OleVariant CreateOleObject(const QString &progId)
{
    const auto found = Servers().find(progId.toLower());
    if (found == Servers().end())
        throw AutomationError(QStringLiteral("No automation server is registered as \"%1\"").arg(progId));
    std::shared_ptr<AutomationDispatch> application = found->second();
    // A factory returning null counts as a failed start.
    if (application == nullptr)
        throw AutomationError(QStringLiteral("The automation server \"%1\" did not start").arg(progId));
    return OleVariant(AutomationValue(std::move(application)));
}

void RegisterAutomationServer(const QString &progId, AutomationServerFactory factory)
{
    if (factory)
        Servers()[progId.toLower()] = std::move(factory);
    else
        Servers().erase(progId.toLower());
}
