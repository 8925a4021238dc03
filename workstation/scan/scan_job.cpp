/*
 * Runs one acquisition with no window. ScanJob::Run listens to the capture and error signals of
 * DUdazOvaza, calls Acquire, and handles events until the first picture comes, the source closes
 * or the deadline passes. The capture handler processes that picture at once through ProcessScan,
 * which fills result_ and outcome_. Error messages from the component are collected, and they are
 * added to error_ only when no image was processed.
 */
#include "scan_job.h"

#include <QCoreApplication>
#include <QDeadlineTimer>

#include <utility>

#include "twain/dudazovaza.h"

ScanJob::ScanJob(DUdazOvaza *twain, ScanRequest request, QObject *parent)
    : QObject(parent), twain_(twain), request_(std::move(request))
{
}

bool ScanJob::Run(int timeoutMs, ScanObserver &observer)
{
    bool captured = false;
    bool gotImage = false;
    QStringList errors;
    // Direct: the picture lives only while the component emits it.
    const auto onCapture = connect(
        twain_, &DUdazOvaza::OnCaptrue, this,
        [&](QObject *, const QImage *bmp) {
            // A second picture of the same acquisition is not this job's.
            if (captured)
                return;
            captured = true;
            // A null pointer or a null image still sets captured, so the first wait ends and Run
            // reports that no image was delivered.
            gotImage = bmp != nullptr && !bmp->isNull();
            if (!gotImage)
                return;
            const QImage scanned = bmp->convertToFormat(QImage::Format_RGB32);
            outcome_ = ProcessScan(scanned, request_, result_, observer);
        },
        Qt::DirectConnection);
    const auto onError = connect(twain_, &DUdazOvaza::OnErrorMessage, this,
                                 [&](QObject *, const QString &message) { errors << message; });
    twain_->Acquire(false);
    const QDeadlineTimer deadline(timeoutMs);
    // Each wait ends early once DSMOpen() turns false; both waits share one deadline.
    while (!captured && twain_->DSMOpen() && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    // Let the component end the transfer and close the source.
    while (twain_->DSMOpen() && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    disconnect(onCapture);
    disconnect(onError);

    if (gotImage)
        return true;
    // For example, timeoutMs 300000 reads "5 minutes"; the integer division shows 0 for any
    // timeout under one minute.
    error_ = captured              ? QStringLiteral("the scanner delivered no image")
             : deadline.hasExpired() ? QStringLiteral("the scanner did not answer within %1 minutes").arg(timeoutMs / 60000)
                                     : QStringLiteral("the scan did not start");
    if (!errors.isEmpty())
        error_ += QStringLiteral(" (") + errors.join(QStringLiteral("; ")) + QLatin1Char(')');
    return false;
}
