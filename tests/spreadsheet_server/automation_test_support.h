// Helpers shared by the spreadsheet server's tests.
#pragma once

#include <QString>

#include <functional>

#include "automation.h"

// One step of a client, run against an application object.
using Step = std::function<void(const OleVariant &application)>;

// The message of the AutomationError `step` throws, or "(no error)".
inline QString FailureOf(const std::function<void()> &step)
{
    try {
        step();
    } catch (const AutomationError &error) {
        return error.Message();
    }
    return QStringLiteral("(no error)");
}

inline OleVariant Sheet(const OleVariant &application, int index)
{
    return application.Get(QStringLiteral("Sheets"), {index});
}
