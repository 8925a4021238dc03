// Late-bound automation, as the workstation drives its spreadsheet server:
// objects are reached through member names resolved at run time, values are
// integers, strings or objects, and every failure is an AutomationError.
#pragma once

#include <QString>

#include <memory>
#include <stdexcept>
#include <variant>
#include <vector>

class AutomationDispatch;
using AutomationValue = std::variant<std::monostate, int, QString, std::shared_ptr<AutomationDispatch>>;
using AutomationArgs = std::vector<AutomationValue>;

class AutomationError : public std::runtime_error {
public:
    explicit AutomationError(const QString &message) : std::runtime_error(message.toStdString()) {}
    QString Message() const { return QString::fromStdString(what()); }
};

enum class AutomationCall { Method, PropertyGet, PropertyPut };

// One object of a server. Member names are matched without regard to case.
class AutomationDispatch {
public:
    virtual ~AutomationDispatch() = default;
    // For PropertyPut the value to store is the last argument. Throws
    // AutomationError for an unknown member, wrong arguments or a refusal.
    virtual AutomationValue Invoke(const QString &member, AutomationCall kind, const AutomationArgs &args) = 0;
};

// The caller's side: a value that may hold an object, whose members are
// called by name. Calling a member of a value that holds no object throws.
class OleVariant {
public:
    OleVariant() = default;
    OleVariant(AutomationValue value) : value_(std::move(value)) {}

    OleVariant Call(const QString &member, const AutomationArgs &args = {}) const;
    OleVariant Get(const QString &member, const AutomationArgs &args = {}) const;
    void Put(const QString &member, AutomationArgs args, AutomationValue value) const;

    const AutomationValue &Value() const { return value_; }
    bool IsObject() const { return std::holds_alternative<std::shared_ptr<AutomationDispatch>>(value_); }

private:
    AutomationDispatch &Object(const QString &member) const;

    AutomationValue value_;
};
