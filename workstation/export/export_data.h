// What one box contributes to an export, read from the window at the moment
// of the export.
#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <array>
#include <stdexcept>

class QTableWidget;

// The caption of a box information label and the text of its edit field.
struct BoxInformationPair {
    QString caption;
    QString text;
};
// Box code, box information, box type, location: in the order exported.
using BoxInformation = std::array<BoxInformationPair, 4>;

// Every cell of a results grid as text, the header row first.
using GridText = QList<QStringList>;
GridText GridTextOf(const QTableWidget *grid);

// Why an export wrote nothing (or stopped after its first file); the
// message is shown to the operator.
class ExportError : public std::runtime_error {
public:
    explicit ExportError(const QString &message) : std::runtime_error(message.toStdString()) {}
};
