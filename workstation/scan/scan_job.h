// One acquisition through the TWAIN component and the processing of the
// picture it brings, with no window: what the unattended command runs.
#pragma once

#include <QObject>
#include <QStringList>

#include "scan_observer.h"
#include "scan_outcome.h"
#include "scan_processing.h"
#include "scan_result.h"

class DUdazOvaza;

class ScanJob : public QObject {
    Q_OBJECT

public:
    // `twain` stays its owner's; the job only listens to it while it runs.
    ScanJob(DUdazOvaza *twain, ScanRequest request, QObject *parent = nullptr);

    // Acquires one picture and processes it, handling events until the
    // source has closed or `timeoutMs` has passed. True when a picture was
    // processed (Outcome() says how); false with the reason in Error().
    bool Run(int timeoutMs, ScanObserver &observer);

    const ScanResult &Result() const { return result_; }
    const ScanOutcome &Outcome() const { return outcome_; }
    QString Error() const { return error_; }

private:
    DUdazOvaza *twain_;
    ScanRequest request_;
    ScanResult result_;
    ScanOutcome outcome_;
    QString error_;
};
