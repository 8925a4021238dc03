// The ground truth of a rendered sample scan: every position's kind and text.
#pragma once

#include <QFile>
#include <QString>
#include <QStringList>

#include <map>
#include <utility>

struct Truth {
    QString kind;  // code, empty, blank-tube, frosted-code or defocused-code
    QString text;
};

// By (box, position); empty when the file cannot be read.
inline std::map<std::pair<int, int>, Truth> readTruth(const QString &path)
{
    std::map<std::pair<int, int>, Truth> truth;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return truth;
    while (!file.atEnd()) {
        const QString line = QString::fromUtf8(file.readLine()).trimmed();
        if (line.isEmpty() || line.startsWith(QLatin1Char('#')) || line.startsWith(QLatin1String("box,")))
            continue;
        const QStringList fields = line.split(QLatin1Char(','));
        if (fields.size() >= 6)
            truth[{fields[0].toInt(), fields[1].toInt()}] = {fields[2], fields[5]};
    }
    return truth;
}
