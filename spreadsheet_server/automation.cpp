/*
 * Implements the caller's side of late-bound calls: each member call first requires a non-null
 * object, then forwards name, call kind and arguments to its Invoke.
 */
#include "automation.h"

AutomationDispatch &OleVariant::Object(const QString &member) const
{
    const auto *object = std::get_if<std::shared_ptr<AutomationDispatch>>(&value_);
    if (object == nullptr || *object == nullptr)
        throw AutomationError(QStringLiteral("Cannot use \"%1\": the value is not an object").arg(member));
    return **object;
}

OleVariant OleVariant::Call(const QString &member, const AutomationArgs &args) const
{
    return Object(member).Invoke(member, AutomationCall::Method, args);
}

OleVariant OleVariant::Get(const QString &member, const AutomationArgs &args) const
{
    return Object(member).Invoke(member, AutomationCall::PropertyGet, args);
}

void OleVariant::Put(const QString &member, AutomationArgs args, AutomationValue value) const
{
    AutomationDispatch &object = Object(member);
    // args is a copy, so the caller's list is unchanged; the stored value goes last, as
    // PropertyPut expects.
    args.push_back(std::move(value));
    object.Invoke(member, AutomationCall::PropertyPut, args);
}
