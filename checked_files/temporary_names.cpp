/*
 * Builds temporary names from a stem, this process's id, a fixed marker and six random letters or
 * digits, and parses such a name back to the id that made it.
 */
#include "temporary_names.h"

#include <QRandomGenerator>
#include <QRegularExpression>

#include <unistd.h>

namespace {

constexpr char kMarker[] = ".orvanta-tmp-";
constexpr int kRandomLetters = 6;

}  // namespace

QString TemporaryName(const QString &stem)
{
    static constexpr char kLetters[] = "abcdefghijklmnopqrstuvwxyz0123456789";
    QString name = stem + QLatin1Char('.') + QString::number(::getpid()) + QLatin1String(kMarker);
    for (int i = 0; i < kRandomLetters; ++i)
        name += QLatin1Char(kLetters[QRandomGenerator::global()->bounded(int(sizeof kLetters) - 1)]);
    return name;
}

pid_t TemporaryNameOwner(const QString &fileName)
{
    // Anchored at the end, so any stem matches; the id has no leading zero and at most ten digits.
    static const QRegularExpression kPattern(QStringLiteral("\\.([1-9][0-9]{0,9})\\.orvanta-tmp-[A-Za-z0-9]{%1}$")
                                                 .arg(kRandomLetters));
    const QRegularExpressionMatch match = kPattern.match(fileName);
    if (!match.hasMatch())
        return 0;
    bool ok = false;
    const qlonglong pid = match.captured(1).toLongLong(&ok);
    // Ten digits can exceed a 32-bit id, so larger values count as not ours.
    if (!ok || pid <= 0 || pid > 0x7fffffff)
        return 0;
    return static_cast<pid_t>(pid);
}
