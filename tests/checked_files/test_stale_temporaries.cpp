// Removing what killed runs left behind, and nothing else.
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "stale_temporaries.h"
#include "temporary_names.h"

namespace {

// Truncates any old content; true only when the open, a full write and the flush all succeed.
bool writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size() && file.flush();
}

// The id of a process that has ended (and been reaped).
pid_t endedProcess()
{
    // The child exits at once, and reaping it leaves an id that no longer names a running process
    // unless the system reuses it.
    const pid_t child = ::fork();
    if (child == 0)
        ::_exit(0);
    int status = 0;
    ::waitpid(child, &status, 0);
    return child;
}

QString nameOf(const char *stem, pid_t pid)
{
    // Builds a name in the temporary pattern: the stem, the process id, and the marker with six
    // characters.
    return QStringLiteral("%1.%2.orvanta-tmp-k3x9q2").arg(QLatin1String(stem)).arg(pid);
}

}  // namespace

class TestStaleTemporaries : public QObject {
    Q_OBJECT

private slots:
    void removesOnlyLeftoversOfEndedRuns_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<bool>("removed");
        QTest::newRow("file of an ended run") << "stale file" << true;
        QTest::newRow("folder of an ended run, with a link out of it") << "stale folder" << true;
        QTest::newRow("file of this run") << "own file" << false;
        QTest::newRow("file of a running process") << "live file" << false;
        QTest::newRow("a user's file") << "foreign file" << false;
        QTest::newRow("link named as ours, to a file") << "stale link to file" << false;
        QTest::newRow("link named as ours, to a folder") << "stale link to folder" << false;
        QTest::newRow("another user's file of an ended run") << "stale file of another user" << false;
    }
    void removesOnlyLeftoversOfEndedRuns()
    {
        QFETCH(QString, kind);
        QFETCH(bool, removed);
        QTemporaryDir program;
        QTemporaryDir outside;
        // The precious file lives outside the swept folder; a link to it from a leftover must
        // never cause it to be deleted or emptied.
        const QString precious = outside.filePath("precious.txt");
        QVERIFY(writeFile(precious, "keep me"));
        const pid_t ended = endedProcess();
        QString name;
        if (kind == "stale file" || kind == "stale file of another user") {
            name = nameOf(".Config.ini", ended);
            QVERIFY(writeFile(program.filePath(name), "half"));
            if (kind.endsWith("another user")) {
                if (::geteuid() != 0)
                    QSKIP("handing a file to another user needs root (CI runs as root)");
                // The file is handed to uid and gid 65534; a file owned by another user must be
                // kept even though the process named in it has ended.
                QCOMPARE(::chown(QFile::encodeName(program.filePath(name)).constData(), 65534, 65534), 0);
            }
        } else if (kind == "stale folder") {
            name = nameOf("Orvanta-xls", ended);
            QVERIFY(QDir(program.path()).mkpath(name + "/out/profile"));
            QVERIFY(writeFile(program.filePath(name + "/out/workbook.xls"), "results"));
            QVERIFY(QFile::link(precious, program.filePath(name + "/out/link")));
            // Removing the stale folder must remove this link to the outside folder, and not the
            // folder it points to.
            QVERIFY(QFile::link(outside.path(), program.filePath(name + "/folder-link")));
        } else if (kind == "own file") {
            name = TemporaryName(".results.csv");
            QVERIFY(writeFile(program.filePath(name), "being written"));
        } else if (kind == "live file") {
            // The test's parent process is still running, so this name counts as live.
            name = nameOf(".results.csv", ::getppid());
            QVERIFY(writeFile(program.filePath(name), "being written"));
        } else if (kind == "foreign file") {
            // Only three characters follow the marker, so this name does not match the pattern.
            name = QStringLiteral(".results.csv.123.orvanta-tmp-abc");
            QVERIFY(writeFile(program.filePath(name), "mine"));
        } else {
            name = nameOf(".results.csv", ended);
            // A link that carries a stale name is kept, whether it points to a file or to a
            // folder.
            QVERIFY(QFile::link(kind.endsWith("file") ? precious : outside.path(), program.filePath(name)));
        }

        // The return value is the number of leftovers removed.
        QCOMPARE(RemoveStaleTemporariesIn(program.path()), removed ? 1 : 0);
        // exists() follows a link to its target, so isSymLink() is also checked, so that a link
        // left in place counts as present.
        QCOMPARE(QFileInfo(program.filePath(name)).exists() || QFileInfo(program.filePath(name)).isSymLink(), !removed);
        QFile kept(precious);
        QVERIFY(kept.open(QIODevice::ReadOnly));
        QCOMPARE(kept.readAll(), QByteArray("keep me"));
    }

    // Both the program's folder and the system's temporary folder are swept.
    void sweepsTheProgramAndTheTemporaryFolder()
    {
        QTemporaryDir program;
        QTemporaryDir temporary;
        const QByteArray saved = qgetenv("TMPDIR");
        // TMPDIR points the sweep of the system temporary folder at a scratch folder; the old
        // value is put back at the end.
        qputenv("TMPDIR", QFile::encodeName(temporary.path()));
        const pid_t ended = endedProcess();
        QVERIFY(writeFile(program.filePath(nameOf(".Config.ini", ended)), "half"));
        QVERIFY(QDir(temporary.path()).mkdir(nameOf("Orvanta-xls", ended)));
        QVERIFY(writeFile(temporary.filePath("unrelated"), "stays"));

        // One stale file in the program folder plus one stale folder in the temporary folder makes
        // 2; the unrelated file stays.
        QCOMPARE(RemoveStaleTemporaries(program.path()), 2);
        QCOMPARE(QDir(program.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), QStringList());
        QCOMPARE(QDir(temporary.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                 QStringList{"unrelated"});
        // A null value means TMPDIR was not set before, so it is unset again rather than set to
        // empty.
        if (saved.isNull())
            qunsetenv("TMPDIR");
        else
            qputenv("TMPDIR", saved);
    }
};

QTEST_GUILESS_MAIN(TestStaleTemporaries)
#include "test_stale_temporaries.moc"
