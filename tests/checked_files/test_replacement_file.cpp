// The checked write: whole files or nothing, only regular files replaced,
// files published together put back together, and temporaries named as ours.
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <unistd.h>

#include <memory>

#include "full_filesystem.h"
#include "replacement_file.h"
#include "temporary_names.h"

namespace {

// Reads a whole file. A file that cannot be opened, including one that does not exist, gives the
// marker "<unreadable>", so the tests can tell a missing file from an empty one.
QByteArray contents(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>");
}

// Truncates any old content first; true only when the open, a write of the full length and the
// flush all succeed.
bool writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size() && file.flush();
}

// Lists hidden and system entries too, sorted by name, so a dot-prefixed temporary left behind
// would show up when two listings are compared.
QStringList entries(const QString &folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
}

// Creates a socket file at the path by binding a Unix-domain socket; the file remains after the
// descriptor is closed.
bool makeSocket(const QString &path)
{
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const QByteArray name = QFile::encodeName(path);
    // The encoded name must leave room for the terminating zero, which the zero-initialised
    // address already holds.
    if (fd < 0 || size_t(name.size()) >= sizeof address.sun_path)
        return false;
    memcpy(address.sun_path, name.constData(), size_t(name.size()));
    const bool bound = ::bind(fd, reinterpret_cast<sockaddr *>(&address), sizeof address) == 0;
    ::close(fd);
    return bound;
}

}  // namespace

class TestReplacementFile : public QObject {
    Q_OBJECT

private slots:
    void replacesTheWholeFile_data()
    {
        QTest::addColumn<QString>("before");  // "" none, "file", "read-only for others", "link"
        QTest::addColumn<QString>("name");
        // An empty "before" means nothing exists at the path beforehand.
        QTest::newRow("new file") << "" << "results.csv";
        QTest::newRow("over a file") << "file" << "results.csv";
        QTest::newRow("over a file with its own permissions") << "mode 0600" << "Config.ini";
        QTest::newRow("through a link to a file: the link stays") << "link" << "results.xlsx";
        // The character 0x6837 takes 3 bytes in UTF-8 and the appended sequence takes 4, so the
        // name is 80 × 3 + 4 + 4 = 248 bytes. The temporary name derived from it must still come
        // out under the 200-byte check below.
        QTest::newRow("long name of wide characters")
            << "file" << QString(80, QChar(0x6837)) + QString::fromUtf8("\xF0\x9F\x98\x80.csv");
    }
    void replacesTheWholeFile()
    {
        QFETCH(QString, before);
        QFETCH(QString, name);
        QTemporaryDir dir;
        const QString path = dir.filePath(name);
        // The file whose content must change: the path itself, or the link's target in the link
        // case.
        QString real = path;
        if (before == "link") {
            real = dir.filePath("elsewhere.xlsx");
            QVERIFY(writeFile(real, "old"));
            QVERIFY(QFile::link(real, path));
        } else if (!before.isEmpty()) {
            QVERIFY(writeFile(path, "old"));
            if (before == "mode 0600")
                QCOMPARE(::chmod(QFile::encodeName(path).constData(), 0600), 0);
        }
        // A new file must leave exactly its own name in the directory; otherwise the listing must
        // not change, so no temporary may be left once Commit returns.
        const QStringList entriesBefore = before.isEmpty() ? QStringList{name} : entries(dir.path());
        // That is 200003 bytes, written as 100 and then 199903 bytes, so the test also checks that
        // successive Writes append.
        const QByteArray bytes = QByteArray(200000, 'x') + "end";

        ReplacementFile file(path);
        QVERIFY2(file.Open(), qPrintable(file.ErrorString()));
        // Only the file name is kept, so the checks below apply to the temporary's own name and
        // not to its folder.
        const QString temporary = QFileInfo(file.TemporaryPath()).fileName();
        // Hidden, says what it stands for, and carries our process id.
        QVERIFY2(temporary.startsWith(QLatin1Char('.')), qPrintable(temporary));
        // TemporaryNameOwner reads the process id back out of the name, and it must be this
        // process's id.
        QCOMPARE(TemporaryNameOwner(temporary), ::getpid());
        QVERIFY(temporary.toUtf8().size() < 200);
        QVERIFY(file.Write(bytes.left(100)) && file.Write(bytes.mid(100)));
        // Until Commit, the target still holds its old content, or still does not exist.
        QCOMPARE(contents(real), before.isEmpty() ? QByteArray("<unreadable>") : QByteArray("old"));
        QVERIFY2(file.Commit(), qPrintable(file.ErrorString()));

        QCOMPARE(contents(real), bytes);
        QCOMPARE(entries(dir.path()), entriesBefore);
        // A replacement made through a link keeps the link and changes the content of its target.
        if (before == "link")
            QVERIFY(QFileInfo(path).isSymLink());
        struct stat status {};
        QCOMPARE(::stat(QFile::encodeName(real).constData(), &status), 0);
        // The replacement takes on the permission bits of the file it replaced.
        if (before == "mode 0600")
            QCOMPARE(status.st_mode & 07777, mode_t(0600));
    }

    void refusesWhatIsNoRegularFile_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("cause");
        QTest::newRow("directory") << "directory" << "Is a directory";
        QTest::newRow("named pipe") << "fifo" << "not a regular file";
        QTest::newRow("socket") << "socket" << "not a regular file";
        QTest::newRow("device node") << "device" << "not a regular file";
        QTest::newRow("link to a named pipe") << "link to fifo" << "not a regular file";
        QTest::newRow("link to a device node") << "link to device" << "not a regular file";
        QTest::newRow("link to a directory") << "link to directory" << "Is a directory";
        QTest::newRow("link to nothing") << "dangling link" << "symbolic link to a file that does not exist";
    }
    void refusesWhatIsNoRegularFile()
    {
        QFETCH(QString, kind);
        QFETCH(QString, cause);
        QTemporaryDir dir;
        const QString path = dir.filePath("output.xlsx");
        const QString other = dir.filePath("other");
        const QByteArray otherName = QFile::encodeName(other);
        // For the link kinds the special object is created at "other" and the path becomes a link
        // to it; otherwise the object sits at the path itself.
        const QString made = kind.startsWith("link") ? other : path;
        const QByteArray madeName = QFile::encodeName(made);
        if (kind.endsWith("directory"))
            QVERIFY(QDir().mkdir(made));
        else if (kind.endsWith("fifo"))
            QCOMPARE(::mkfifo(madeName.constData(), 0600), 0);
        else if (kind == "socket")
            QVERIFY(makeSocket(made));
        else if (kind.endsWith("device") && ::mknod(madeName.constData(), S_IFCHR | 0666, makedev(1, 3)) != 0)
            QSKIP("making a device node needs root (CI runs as root)");
        // For "dangling link" nothing was created at "other", so the link points at nothing.
        if (kind.contains("link"))
            QVERIFY(QFile::link(other, path));
        struct stat before {};
        // lstat describes the path itself, whether it is a link or the object, and not what a link
        // points to.
        QCOMPARE(::lstat(QFile::encodeName(path).constData(), &before), 0);
        const QStringList entriesBefore = entries(dir.path());

        QString error;
        // The refusal must leave the path as it was (same inode and mode) and must leave no
        // temporary in the directory.
        QVERIFY(!ReplaceFileContent(path, "results", &error));
        QVERIFY2(error.contains(cause), qPrintable(error));
        struct stat after {};
        QCOMPARE(::lstat(QFile::encodeName(path).constData(), &after), 0);
        QCOMPARE(after.st_ino, before.st_ino);
        QCOMPARE(after.st_mode, before.st_mode);
        QCOMPARE(entries(dir.path()), entriesBefore);
    }

    // The second file cannot replace its target (a folder took its place
    // after the check): the first one is put back as it was.
    void filesPublishedTogetherFailTogether_data()
    {
        QTest::addColumn<bool>("firstExisted");
        QTest::newRow("first file replaced an earlier one") << true;
        QTest::newRow("first file was new") << false;
    }
    void filesPublishedTogetherFailTogether()
    {
        QFETCH(bool, firstExisted);
        QTemporaryDir dir;
        const QString first = dir.filePath("r_Box 1.csv");
        const QString second = dir.filePath("r.csv");
        if (firstExisted)
            QVERIFY(writeFile(first, "earlier box 1"));
        ReplacementFile one(first);
        ReplacementFile two(second);
        QVERIFY(one.Open() && one.Write("new box 1") && one.Finish());
        QVERIFY(two.Open() && two.Write("new box 2") && two.Finish());
        QVERIFY(QDir().mkdir(second));

        // PublishTogether returns the file that failed, which here is the second one.
        QCOMPARE(ReplacementFile::PublishTogether({&one, &two}), &two);
        QVERIFY2(two.ErrorString().contains("Is a directory"), qPrintable(two.ErrorString()));
        // Rollback puts the first target back: its earlier content is restored, or it is removed
        // if it was new.
        QCOMPARE(contents(first), firstExisted ? QByteArray("earlier box 1") : QByteArray("<unreadable>"));
        QCOMPARE(QFileInfo::exists(first), firstExisted);
        QVERIFY(QFileInfo(second).isDir());
    }
    void filesPublishedTogether()
    {
        QTemporaryDir dir;
        const QString first = dir.filePath("r_Box 1.csv");
        const QString second = dir.filePath("r.csv");
        QVERIFY(writeFile(first, "earlier box 1"));
        ReplacementFile one(first);
        ReplacementFile two(second);
        QVERIFY(one.Open() && one.Write("new box 1") && one.Finish());
        QVERIFY(two.Open() && two.Write("new box 2") && two.Finish());
        // nullptr means every file was published; the listing afterwards shows that both
        // temporaries are gone.
        QCOMPARE(ReplacementFile::PublishTogether({&one, &two}), nullptr);
        QCOMPARE(contents(first), QByteArray("new box 1"));
        QCOMPARE(contents(second), QByteArray("new box 2"));
        QCOMPARE(entries(dir.path()), (QStringList{"r.csv", "r_Box 1.csv"}));
    }

    void temporaryNamesAreTold_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("owner");
        // A name counts as temporary when it has a stem, the owner's process id, and the marker
        // followed by exactly six letters or digits. File temporaries start with a dot, but folder
        // temporaries need not.
        QTest::newRow("a file's") << ".results.csv.4242.orvanta-tmp-a1b2c3" << 4242;
        QTest::newRow("a folder's") << "Orvanta-xls.17.orvanta-tmp-zzzzzz" << 17;
        QTest::newRow("a QTemporaryDir's") << "Orvanta-scan.17.orvanta-tmp-aB3dE9" << 17;
        QTest::newRow("a user's file") << "results.csv" << 0;
        // Names that break any part of the pattern give 0: no id, an id of 0, five characters
        // instead of six, text after them, or an id too large to be a process id.
        QTest::newRow("no process id") << ".results.csv.orvanta-tmp-a1b2c3" << 0;
        QTest::newRow("process id 0") << ".r.0.orvanta-tmp-a1b2c3" << 0;
        QTest::newRow("too few letters") << ".r.42.orvanta-tmp-a1b2c" << 0;
        QTest::newRow("something after") << ".r.42.orvanta-tmp-a1b2c3.bak" << 0;
        QTest::newRow("process id out of range") << ".r.99999999999.orvanta-tmp-a1b2c3" << 0;
    }
    void temporaryNamesAreTold()
    {
        QFETCH(QString, name);
        QFETCH(int, owner);
        QCOMPARE(int(TemporaryNameOwner(name)), owner);
        // For every stem, including one that is already a temporary name, TemporaryName builds a
        // name that TemporaryNameOwner maps back to this process.
        QCOMPARE(TemporaryNameOwner(TemporaryName(name)), ::getpid());
    }

    // Run by ctest through on_full_filesystem.sh.
    void fullDiskLeavesTheOldFile()
    {
        const QString disk = QString::fromStdString(testing_support::fullFileSystemDirectory());
        // The directory is empty unless the test runs under the small file system.
        if (disk.isEmpty())
            QSKIP("needs the small file system of on_full_filesystem.sh");
        const QString path = disk + QStringLiteral("/Config.ini");
        const QByteArray old = QByteArray(3000, 'o') + "\r\n";
        QVERIFY(writeFile(path, old));
        // The disk is filled only after the old file is written, so that the old file itself still
        // fits.
        QVERIFY(testing_support::fillFileSystem(disk.toStdString()));
        const QStringList entriesBefore = entries(disk);

        // A small and a large replacement must both fail, each time leaving the old content and no
        // temporary behind.
        for (const qsizetype size : {qsizetype(10), qsizetype(100000)}) {
            QString error;
            QVERIFY2(!ReplaceFileContent(path, QByteArray(size, 'n'), &error), qPrintable(QString::number(size)));
            // The error must be exactly the system's text for a full device.
            QCOMPARE(error, QStringLiteral("No space left on device"));
            QCOMPARE(contents(path), old);
            QCOMPARE(entries(disk), entriesBefore);
        }
    }
};

QTEST_GUILESS_MAIN(TestReplacementFile)
#include "test_replacement_file.moc"
