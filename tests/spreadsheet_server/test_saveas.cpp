// Workbooks saved by the spreadsheet server and read back by an independent
// reader; failed saves leave the folder as it was.
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>

#include <functional>

#include "automation_registry.h"
#include "automation_test_support.h"
#include "spreadsheet_reader.h"

namespace {

// Repeats the 11-character chunk until the text reaches at least 32767 characters, then cuts it to
// exactly that: 2978 chunks give 32758, 2979 give 32769, so the last two characters are dropped.
const QString kLongText = [] {
    QString text;
    while (text.size() < 32767)
        text += QStringLiteral("0123456789 ");
    return text.left(32767);
}();

// An export's worth of content in a new workbook of a new application: text
// under "@" and General, a format set after the cells, widths, a number and
// the corner of the grid an .xls file still holds.
OleVariant ApplicationWithResults()
{
    // Callers reach this workbook through ActiveWorkbook and call SaveAs on it, so the workbook
    // added here must stay the active one.
    const OleVariant application = CreateOleObject(QStringLiteral("Excel.application"));
    application.Call("WorkBooks").Call("Add");
    const OleVariant sheet = Sheet(application, 1);
    sheet.Put("Name", {}, QStringLiteral("Rack 7 results"));

    const OleVariant text = sheet.Get("Columns", {1});
    text.Put("NumberFormat", {}, QStringLiteral("@"));
    text.Put("Columnwidth", {}, 15);
    sheet.Put("Cells", {1, 1}, QStringLiteral("Tube"));
    sheet.Put("Cells", {2, 1}, QStringLiteral("0012"));
    sheet.Put("Cells", {3, 1}, QStringLiteral("1E5"));

    // Column 2 keeps the General format, yet VerifyResults expects these date-, number- and
    // formula-looking strings back as text ("s") with their exact characters.
    sheet.Put("Cells", {1, 2}, QStringLiteral("2024-01-05"));
    sheet.Put("Cells", {2, 2}, QStringLiteral("3.14"));
    sheet.Put("Cells", {3, 2}, QStringLiteral("=1+1"));
    sheet.Put("Cells", {4, 2}, kLongText);

    sheet.Put("Cells", {1, 3}, QStringLiteral("007"));
    sheet.Put("Cells", {2, 3}, QString::fromUtf8("\xe6\xa0\xb7\xe5\x93\x81 A1"));
    sheet.Get("Columns", {3}).Put("NumberFormat", {}, QStringLiteral("@"));

    sheet.Get("Columns", {4}).Put("ColumnWidth", {}, 15);
    sheet.Put("Cells", {1, 4}, QStringLiteral("A01"));
    // Passed as an integer rather than a string, so VerifyResults expects type "n" for this one
    // cell.
    sheet.Put("Cells", {1, 5}, 42);
    // The failure cases go one step past this corner, to row 65537 and column 257; VerifyResults
    // expects maxRow 65536 and maxColumn 256 here.
    sheet.Put("Cells", {65536, 256}, QStringLiteral("last"));
    return application;
}

// Values longer than 40 characters become their length and SHA-1, so a failed QCOMPARE prints
// kLongText as "32767 characters, SHA-1 …" rather than the whole text; lines read "row,column:
// value [type] format".
QString Described(int row, int column, const QString &value, const QString &type, const QString &format)
{
    const QString shown =
        value.size() <= 40
            ? value
            : QStringLiteral("%1 characters, SHA-1 %2")
                  .arg(value.size())
                  .arg(QString::fromLatin1(QCryptographicHash::hash(value.toUtf8(), QCryptographicHash::Sha1).toHex()));
    return QStringLiteral("%1,%2: %3 [%4] %5").arg(row).arg(column).arg(shown, type, format);
}

QStringList Described(const ReadSheet &sheet)
{
    QStringList lines;
    // cells is a std::map keyed by (row, column), so lines come out row by row, then column by
    // column, which is the order of the expected list in VerifyResults.
    for (const auto &[at, cell] : sheet.cells)
        lines << Described(at.first, at.second, cell.value, cell.type, cell.numberFormat);
    return lines;
}

void VerifyResults(const ReadWorkbook &book)
{
    QVERIFY2(book.ok, qPrintable(book.error));
    QCOMPARE(book.sheets.size(), 3);
    QCOMPARE((QStringList{book.sheets[0].name, book.sheets[1].name, book.sheets[2].name}),
             (QStringList{"Rack 7 results", "Sheet2", "Sheet3"}));
    const QString text = QStringLiteral("s");
    const QString general = QStringLiteral("General");
    const QString textFormat = QStringLiteral("@");
    const QStringList expected{
        Described(1, 1, "Tube", text, textFormat),
        Described(1, 2, "2024-01-05", text, general),
        Described(1, 3, "007", text, textFormat),
        Described(1, 4, "A01", text, general),
        Described(1, 5, "42", "n", general),
        Described(2, 1, "0012", text, textFormat),
        Described(2, 2, "3.14", text, general),
        Described(2, 3, QString::fromUtf8("\xe6\xa0\xb7\xe5\x93\x81 A1"), text, textFormat),
        Described(3, 1, "1E5", text, textFormat),
        Described(3, 2, "=1+1", text, general),
        Described(4, 2, kLongText, text, general),
        Described(65536, 256, "last", text, general),
    };
    const ReadSheet &results = book.sheets[0];
    QCOMPARE(Described(results), expected);
    QCOMPARE(results.maxRow, 65536);
    QCOMPARE(results.maxColumn, 256);
    // Only columns 1 and 4 are given widths; column 3 has just a format, so it has a width only in
    // the .xls case.
    std::map<int, double> widths{{1, 15.0}, {4, 15.0}};
    // An .xls column has a width whatever set it; LibreOffice gives the one
    // with just a format the standard width as a width of its own.
    if (book.format == QLatin1String("xls"))
        widths[3] = 8.43;
    QCOMPARE(results.widths, widths);
    // Indexes 1 and 2 are "Sheet2" and "Sheet3", which the workbook adds and nothing fills.
    for (int unused = 1; unused <= 2; ++unused) {
        QCOMPARE(book.sheets[unused].cells.size(), size_t(0));
        QCOMPARE(book.sheets[unused].maxRow, 0);
        QVERIFY(book.sheets[unused].widths.empty());
    }
}

QStringList Entries(const QString &folder)
{
    // Hidden and system entries are listed too, so a leftover dot-named temporary file fails the
    // comparison; sorting by name keeps the list stable.
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
}

QByteArray Contents(const QString &path)
{
    QFile file(path);
    // A marker instead of an empty array, so an unreadable file cannot compare equal to expected
    // content.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("(unreadable)");
}

// Returns false on an open failure or a short write; the owner execute bit is added only after
// closing, for the fake soffice scripts.
bool WriteFile(const QString &path, const QByteArray &bytes, bool executable = false)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        return false;
    file.close();
    return !executable || file.setPermissions(file.permissions() | QFileDevice::ExeOwner);
}

}  // namespace

// Lets Step serve as a QTest data column, through addColumn<Step> and QFETCH.
Q_DECLARE_METATYPE(Step)

class TestSaveAs : public QObject {
    Q_OBJECT

private slots:
    void savesInTheFormatItsNameCalls_data();
    void savesInTheFormatItsNameCalls();
    void failedSaveLeavesTheFolderAsItWas_data();
    void failedSaveLeavesTheFolderAsItWas();
    void unwritableTargets_data();
    void unwritableTargets();
};

// Each row gives the file name, whether a file of that name already exists and the format the
// reader must find; only names ending in .xls, in any case, are expected as xls, and any other
// ending, or none, as xlsx.
void TestSaveAs::savesInTheFormatItsNameCalls_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("replacesAFile");
    QTest::addColumn<QString>("format");
    QTest::newRow("xlsx") << "results.xlsx" << false << "xlsx";
    QTest::newRow("xlsx over an existing file") << "results.xlsx" << true << "xlsx";
    QTest::newRow("upper-case xlsx") << "RESULTS.XLSX" << false << "xlsx";
    QTest::newRow("csv before xlsx") << "r.csv.xlsx" << false << "xlsx";
    QTest::newRow("csv") << "results.csv" << false << "xlsx";
    QTest::newRow("no extension") << "results" << false << "xlsx";
    QTest::newRow("xls before xlsx") << "results.xls.xlsx" << false << "xlsx";
    QTest::newRow("blanks and Chinese") << QString::fromUtf8("Rack 7 \xe6\xa0\xb7\xe5\x93\x81.xlsx") << false << "xlsx";
    QTest::newRow("xls") << "results.xls" << false << "xls";
    QTest::newRow("upper-case xls over an existing file") << "RESULTS.XLS" << true << "xls";
    QTest::newRow("xls, blanks and Chinese")
        << QString::fromUtf8("Rack 7 \xe6\xa0\xb7\xe5\x93\x81.xls") << false << "xls";
}

void TestSaveAs::savesInTheFormatItsNameCalls()
{
    QFETCH(QString, name);
    QFETCH(bool, replacesAFile);
    QFETCH(QString, format);
    const QTemporaryDir folder;
    QVERIFY(folder.isValid());
    const QString path = folder.filePath(name);
    if (replacesAFile)
        QVERIFY(WriteFile(path, QByteArray(100000, 'z')));

    const OleVariant application = ApplicationWithResults();
    // Called as "saveas" here and "SaveAs" in the failure tests; both must reach the same save.
    application.Call("ActiveWorkbook").Call("saveas", {path});

    // The folder must hold the saved file alone, with no temporary or side files left by the save.
    QCOMPARE(Entries(folder.path()), QStringList{name});
    const ReadWorkbook book = ReadSpreadsheet(path);
    QVERIFY2(book.ok, qPrintable(book.error));
    // The format comes from the file's content as the reader finds it, not from its name.
    QCOMPARE(book.format, format);
    VerifyResults(book);
}

void TestSaveAs::failedSaveLeavesTheFolderAsItWas_data()
{
    // The fake soffice programs answer as the real one would, from what it
    // is asked: a conversion of the last argument into the --outdir folder.
    QTest::addColumn<QByteArray>("fakeSoffice");  // "" for the real one; "none" for none at all
    // Step runs against the application after ApplicationWithResults, to add content that the save
    // must refuse.
    QTest::addColumn<Step>("content");
    QTest::addColumn<QString>("message");  // %1: the destination
    const Step nothingMore = [](const OleVariant &) {};
    // With "none", PATH points at the empty programs folder, so no soffice is found; this message
    // has no %1.
    QTest::newRow("no soffice") << QByteArray("none") << nothingMore
                                << "Cannot write .xls files: LibreOffice (soffice) is not installed";
    QTest::newRow("soffice fails")
        << QByteArray("#!/bin/sh\necho 'conversion broke' >&2\nexit 3\n") << nothingMore
        << "Cannot write \"%1\": LibreOffice failed to convert the workbook to .xls (exit code 3): conversion broke";
    QTest::newRow("soffice writes no file")
        << QByteArray("#!/bin/sh\necho 'Error: source file could not be loaded'\n") << nothingMore
        << "Cannot write \"%1\": LibreOffice produced no .xls file: Error: source file could not be loaded";
    // The script keeps the value after --outdir, leaves the last argument in $1 and writes a
    // one-line text file with that argument's name, .xlsx replaced by .xls; the file exists but
    // holds no Excel 97-2003 workbook.
    QTest::newRow("soffice writes something else")
        << QByteArray(
               "#!/bin/sh\n"
               "while [ $# -gt 1 ]; do [ \"$1\" = --outdir ] && out=$2; shift; done\n"
               "name=${1##*/}\n"
               "printf 'Tube;0012\\n' > \"$out/${name%.xlsx}.xls\"\n")
        << nothingMore << "Cannot write \"%1\": LibreOffice produced no Excel 97-2003 file";
    // An empty fakeSoffice leaves PATH untouched, so the save is refused before any conversion,
    // from the sheet's extent alone.
    QTest::newRow("row beyond an xls sheet") << QByteArray() << Step([](const OleVariant &a) {
        Sheet(a, 2).Put("Cells", {65537, 1}, QStringLiteral("x"));
    })
                                             << "Cannot write \"%1\": Excel 97-2003 files hold 65536 rows and 256 "
                                                "columns, but sheet \"Sheet2\" uses row 65537";
    QTest::newRow("formatted column beyond an xls sheet") << QByteArray() << Step([](const OleVariant &a) {
        // Column 257 holds no value, only a format, and still counts as used.
        Sheet(a, 3).Get("Columns", {257}).Put("NumberFormat", {}, QStringLiteral("@"));
    })
                                                          << "Cannot write \"%1\": Excel 97-2003 files hold 65536 rows "
                                                             "and 256 columns, but sheet \"Sheet3\" uses column 257";
}

void TestSaveAs::failedSaveLeavesTheFolderAsItWas()
{
    QFETCH(QByteArray, fakeSoffice);
    QFETCH(Step, content);
    QFETCH(QString, message);
    const QTemporaryDir folder;
    const QTemporaryDir programs;
    QVERIFY(folder.isValid() && programs.isValid());
    const QByteArray path = qgetenv("PATH");
    // The scope guard restores PATH even when a QVERIFY returns from the test early.
    const auto restorePath = qScopeGuard([path] { qputenv("PATH", path); });
    if (!fakeSoffice.isEmpty()) {
        if (fakeSoffice != "none")
            QVERIFY(WriteFile(programs.filePath("soffice"), fakeSoffice, true));
        // PATH is replaced, not extended, so only the fake soffice, or none at all, can be found.
        qputenv("PATH", QFile::encodeName(programs.path()));
    }
    const QString destination = folder.filePath("results.xls");
    // The destination already holds this content, and the content must survive each failed save.
    const QByteArray before("an earlier export, not to be lost");
    QVERIFY(WriteFile(destination, before));

    const OleVariant application = ApplicationWithResults();
    content(application);
    QCOMPARE(FailureOf([&] { application.Call("ActiveWorkbook").Call("SaveAs", {destination}); }),
             QString(message).replace(QLatin1String("%1"), destination));
    QCOMPARE(Entries(folder.path()), QStringList{"results.xls"});
    QCOMPARE(Contents(destination), before);
}

void TestSaveAs::unwritableTargets_data()
{
    QTest::addColumn<QString>("name");
    // Rows create a regular file or a folder under the base before saving; cause is the text after
    // "Cannot write \"destination\": ".
    QTest::addColumn<QString>("regularFile");  // made before saving, when not empty
    QTest::addColumn<QString>("folder");       // made before saving, when not empty
    QTest::addColumn<QString>("cause");
    QTest::newRow("missing folder") << "missing/r.xlsx"
                                    << ""
                                    << ""
                                    << "No such file or directory";
    QTest::newRow("missing folder, xls") << "missing/r.xls"
                                         << ""
                                         << ""
                                         << "No such file or directory";
    QTest::newRow("folder is a regular file") << "notes.txt/r.xlsx"
                                              << "notes.txt"
                                              << ""
                                              << "Not a directory";
    QTest::newRow("folder is a regular file, xls") << "notes.txt/r.xls"
                                                   << "notes.txt"
                                                   << ""
                                                   << "Not a directory";
    QTest::newRow("target is a directory") << "r.xlsx"
                                           << ""
                                           << "r.xlsx"
                                           << "Is a directory";
    QTest::newRow("target is a directory, xls") << "r.xls"
                                                << ""
                                                << "r.xls"
                                                << "Is a directory";
    // "exports/" names the folder the row creates, so the save meets a directory; "missing/" names
    // nothing and gets a message of its own.
    QTest::newRow("name of a folder") << "exports/"
                                      << ""
                                      << "exports"
                                      << "Is a directory";
    QTest::newRow("name ending in a separator") << "missing/"
                                                << ""
                                                << ""
                                                << "the name ends in a folder separator, not a file name";
}

void TestSaveAs::unwritableTargets()
{
    QFETCH(QString, name);
    QFETCH(QString, regularFile);
    QFETCH(QString, folder);
    QFETCH(QString, cause);
    const QTemporaryDir base;
    QVERIFY(base.isValid());
    if (!regularFile.isEmpty())
        QVERIFY(WriteFile(base.filePath(regularFile), "notes"));
    if (!folder.isEmpty())
        QVERIFY(QDir(base.path()).mkdir(folder));
    // Taken after the set-up, so the comparison catches only what the failed save adds or removes.
    const QStringList before = Entries(base.path());

    const QString destination = base.filePath(name);
    const OleVariant application = ApplicationWithResults();
    QCOMPARE(FailureOf([&] { application.Call("ActiveWorkbook").Call("SaveAs", {destination}); }),
             QStringLiteral("Cannot write \"%1\": %2").arg(destination, cause));
    QCOMPARE(Entries(base.path()), before);
    // A folder the row created, including one used as the target, must stay empty.
    if (!folder.isEmpty())
        QCOMPARE(Entries(base.filePath(folder)), QStringList());
}

// Runs the tests without a GUI application; the .moc include supplies the meta-object code for the
// Q_OBJECT class declared in this .cpp file.
QTEST_GUILESS_MAIN(TestSaveAs)
#include "test_saveas.moc"
