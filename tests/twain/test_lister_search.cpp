// Where the lister looks for the manager: five places, the first that holds
// the file wins, nothing is called when none does.
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include "dsm_library.h"
#include "scripted_manager.h"
#include "twain_lister.h"

// Checks where the lister finds the TWAIN manager library and what it calls on the ScriptedManager
// singleton, which records each call. initTestCase points TMPDIR and the working directory at two
// temporary directories, which puts two of the five search places under the test's control. init
// then resets the script and removes any library copy, so each test starts with nothing found.
// Each test places the scripted library under the expected name in one or both places, refreshes a
// Twain lister, and compares the library path, the source names or the recorded call sequence.
class ListerSearchTest : public QObject {
    Q_OBJECT

private:
    QTemporaryDir temp;
    QTemporaryDir current;

    void Place(const QString &directory)
    {
        // QFile::copy does not overwrite an existing file, which is why init removes both copies
        // first.
        QVERIFY(QFile::copy(QStringLiteral(SCRIPTED_LIBRARY), QDir(directory).filePath(QStringLiteral("libTWAIN_32.so"))));
    }

private slots:
    void initTestCase()
    {
        QVERIFY(temp.isValid());
        QVERIFY(current.isValid());
        // QDir::tempPath reads TMPDIR on Unix, so the fifth search place becomes this temporary
        // directory.
        qputenv("TMPDIR", temp.path().toLocal8Bit());
        QDir::setCurrent(current.path());
    }

    void init()
    {
        ScriptedManager::Instance().Reset();
        QFile::remove(QDir(temp.path()).filePath(QStringLiteral("libTWAIN_32.so")));
        QFile::remove(QDir(current.path()).filePath(QStringLiteral("libTWAIN_32.so")));
    }

    void fivePlacesInOrder()
    {
        const QStringList places = DsmSearchDirectories();
        QCOMPARE(places.size(), 5);
        QCOMPARE(places[0], QStringLiteral("/usr/local/lib"));
        // Only the prefix is fixed, so a platform library directory below /usr/lib also matches.
        QVERIFY(places[1].startsWith(QStringLiteral("/usr/lib")));
        QCOMPARE(places[2], QDir::currentPath());
        QCOMPARE(places[3], ExecutableDirectory());
        QCOMPARE(places[4], QDir::tempPath());
        QCOMPARE(QDir::tempPath(), temp.path());
    }

    void nothingFoundKeepsTheList()
    {
        Twain lister;
        QVERIFY(!lister.Refresh().has_value());
        QVERIFY(!lister.LibraryLoaded());
        QCOMPARE(lister.SourceCount(), 0);
        // With no library found the list stays empty, lookups give null, and nothing at all is
        // recorded.
        QCOMPARE(lister.Source(0), nullptr);
        QVERIFY(ScriptedManager::Instance().record.isEmpty());
    }

    void foundInTheLastPlace()
    {
        Place(temp.path());
        Twain lister;
        const std::optional<QStringList> names = lister.Refresh();
        QVERIFY(names.has_value());
        QCOMPARE(*names, (QStringList{QStringLiteral("Scripted Scanner A"), QStringLiteral("Scripted Scanner B")}));
        QCOMPARE(lister.LibraryPath(), QDir(temp.path()).filePath(QStringLiteral("libTWAIN_32.so")));
        // A second refresh of the same lister gives the same names.
        QCOMPARE(lister.Refresh(), names);
    }

    void earlierPlaceWins()
    {
        Place(temp.path());
        // The working directory is the third place and the temp directory the fifth, so the copy
        // in the working directory wins.
        Place(current.path());
        Twain lister;
        QVERIFY(lister.Refresh().has_value());
        QCOMPARE(lister.LibraryPath(), QDir(current.path()).filePath(QStringLiteral("libTWAIN_32.so")));
    }

    void listingTriplets()
    {
        Place(temp.path());
        ScriptedManager &script = ScriptedManager::Instance();
        script.sources = {QStringLiteral("One")};
        {
            // The lister lives in its own scope, so its destructor runs CLOSEDSM and the unload
            // before the record is compared.
            Twain lister;
            QCOMPARE(lister.Refresh(), std::optional<QStringList>(QStringList{QStringLiteral("One")}));
            QCOMPARE(lister.ApplicationIdentity().ProtocolMinor, TW_UINT16{9});
            QCOMPARE(QString::fromLatin1(lister.ApplicationIdentity().ProductName), QStringLiteral("App product name"));
        }
        // The DSM stays open between refreshes and closes with the lister.
        QCOMPARE(script.record,
                 (QStringList{QStringLiteral("load"), QStringLiteral("CONTROL/PARENT/OPENDSM"),
                              QStringLiteral("CONTROL/IDENTITY/GETFIRST"), QStringLiteral("CONTROL/IDENTITY/GETNEXT"),
                              QStringLiteral("CONTROL/PARENT/CLOSEDSM"), QStringLiteral("unload")}));
    }

    void managerThatWillNotOpen()
    {
        Place(temp.path());
        ScriptedManager::Instance().Return(QStringLiteral("CONTROL/PARENT/OPENDSM"), TWRC_FAILURE);
        Twain lister;
        const std::optional<QStringList> names = lister.Refresh();
        QVERIFY(names.has_value());
        // The library is found but the manager will not open, so Refresh gives an empty list
        // rather than no value; that tells this case apart from a missing library.
        QVERIFY(names->isEmpty());
        QVERIFY(!lister.SourceManagerLoaded());
    }
};

QTEST_MAIN(ListerSearchTest)
#include "test_lister_search.moc"
