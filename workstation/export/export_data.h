// What one box contributes to an export: its grid as text and the box
// information typed for it.
#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <array>
#include <stdexcept>

struct BoxResult;

// The caption of a box information label and the text of its edit field.
struct BoxInformationPair {
    QString caption;
    QString text;
};
// Box code, box information, box type, location: in the order exported.
using BoxInformation = std::array<BoxInformationPair, 4>;

// Every cell of a results grid as text, the header row first.
using GridText = QList<QStringList>;
// The grid a box's results fill: the header, then per position its number
// twice and its text, in number order (a position not processed is blank);
// without positions, the one row "1" of a grid that was reset.
GridText GridTextOf(const QStringList &header, const BoxResult &box);

// One box of an export.
struct BoxExport {
    GridText Grid;
    BoxInformation Information;
    QString PageCaption;  // the caption of the box's page
    // The box code, else the page caption.
    QString SheetName() const;
};

// Why an export wrote nothing (or stopped after its first file); the
// message is shown to the operator.
class ExportError : public std::runtime_error {
public:
    explicit ExportError(const QString &message) : std::runtime_error(message.toStdString()) {}
};
