// SAVE AS after a scan: workbooks read back by an independent reader,
// comma-separated files byte for byte and through a CSV parser, the exact
// automation calls, and failed exports that say why and keep the operator's
// box information.
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QTabWidget>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <unistd.h>

#include "automation_registry.h"
#include "fake_scan_bench.h"
#include "full_filesystem.h"
#include "ini_file.h"
#include "spreadsheet_application.h"
#include "spreadsheet_reader.h"

namespace {

// The eight information line edits, box 1's four then box 2's four; kTyped, information() and
// verifyBox all rely on this order, so box b's field k sits at index (b - 1) * 4 + k. For example,
// box 2 with k = 3 gives index 7, which is Edt_Location2 with Freezer "B".
const char *const kInformationFields[] = {"EdtBCode",     "EdtBInfo",     "EdtYBInfo",    "Edt_Location",
                                          "Edt_BoxCode2", "Edt_BoxInfo2", "Edt_BoxType2", "Edt_Location2"};
// What the operator typed, in the order of the fields above.
const QStringList kTyped = {QStringLiteral(" RACK-0007 "), QStringLiteral("serum, aliquot 2"),
                            QStringLiteral("SBS 96"),      QStringLiteral("Freezer 3"),
                            QStringLiteral("RACK-0008"),   QStringLiteral("plasma"),
                            QStringLiteral("SBS 96"),      QStringLiteral("Freezer \"B\"")};
// Box information captions of the English face, in the order exported.
const QStringList kCaptions = {QStringLiteral("Box ID"), QStringLiteral("Box Description"), QStringLiteral("Box Type"),
                               QStringLiteral("Box Location")};
const QString kDefaultFilter = QStringLiteral("Excel(*.xlsx)|*.xlsx|Excel(*.xls)|*.xls|Excel(*.csv)|*.csv");

// A scan of the synthetic two-box rack with the stand-in decoder: box 1 is
// 10 x 10 (101 grid rows), box 2 8 x 12 (97 grid rows). Position 2 of box 1
// reads a code with leading zeros, position 3 nothing.
struct ExportBench : FakeBench {
    // Replaced at the start of every saveAs, so seen, text and icon describe only the latest save.
    MessageCatcher message;

    // By default there are two boxes, merge is off and the face is English; the decoder answers
    // are set before scanning, and the eight fields are typed only after the scan has finished.
    explicit ExportBench(int boxes = 2, bool merge = false, bool chinese = false)
    {
        // Because the window is built again, the synthetic template and the decoder hook are
        // installed again on the new window, which otherwise would not have them.
        if (chinese) {
            // The face is chosen at start: start again with the setting.
            IniFile(window->ConfigPath())
                .WriteString(QStringLiteral("BasicConfig"), QStringLiteral("Language"), QStringLiteral("Chinese"));
            window = std::make_unique<TFrm_QryScanner>(programDir.path());
            window->show();
            useSyntheticTemplate(*this);
            Decoder().QuorvexImage1 = &fake::QuorvexImage1;
        }
        // Answers are keyed by {box, position}: box 1 position 2 returns a code with leading
        // zeros, and nullopt makes position 3 read nothing, which leaves an empty barcode cell.
        fake::state().answers[{1, 2}] = QByteArray("0012345678");
        fake::state().answers[{1, 3}] = std::nullopt;
        if (boxes == 1)
            useOneBox(*this);
        // Set before the scan, so the scanned grids and the later export both see the chosen merge
        // mode.
        get<QCheckBox>("Chb_UNION")->setChecked(merge);
        // A constructor cannot report a test failure through QVERIFY, so a scan that does not
        // finish stops the whole run instead.
        if (!scan())
            qFatal("the scan did not finish");
        for (int i = 0; i < 8; ++i)
            setField(kInformationFields[i], kTyped[i]);
    }

    // Texts come back in kTyped's order, so a test can compare them with kTyped, with a snapshot
    // taken before a save, or with eight empty strings after a successful export.
    QStringList information() const
    {
        QStringList texts;
        for (const char *name : kInformationFields)
            texts << get<QLineEdit>(name)->text();
        return texts;
    }

    // SAVE AS, the dialog answered with `path`; the message shown, if any,
    // lands in `message`.
    void saveAs(const QString &path)
    {
        // A fresh catcher is armed inside the callback given to answerSaveDialog, so only the
        // message that follows this click is recorded.
        message = MessageCatcher();
        answerSaveDialog(path, [this]() { message.arm(); });
        get<QPushButton>("Btn_SaveAll")->click();
    }

    // Row 0 gives the header captions and row n gives table row n - 1, matching a sheet where row
    // 1 is the header; cells without an item come back as empty strings.
    QStringList gridRow(const char *grid, int row) const
    {
        const auto *table = get<QTableWidget>(grid);
        QStringList cells;
        for (int column = 0; column < table->columnCount(); ++column) {
            if (row == 0)
                cells << table->horizontalHeaderItem(column)->text();
            else
                cells << (table->item(row - 1, column) ? table->item(row - 1, column)->text() : QString());
        }
        return cells;
    }
    // One more than the table rows because of the header: a 10 x 10 box has 100 positions and so
    // 101 grid rows.
    int gridRows(const char *grid) const { return get<QTableWidget>(grid)->rowCount() + 1; }
};

// One box on a sheet from `firstRow`: its grid in columns 1 to 3 as text
// under "@", its information in columns 4 to 7 (captions, then the typed
// texts on every data row), all seven columns 15 wide.
void verifyBox(const ReadSheet &sheet, const ExportBench &bench, const char *grid, int box, int firstRow)
{
    // The header row is included, so sheet rows firstRow through firstRow + rows - 1 are checked.
    const int rows = bench.gridRows(grid);
    for (int row = 0; row < rows; ++row) {
        const QStringList cells = bench.gridRow(grid, row);
        // Sheet columns are 1-based while table columns are 0-based; only the first three grid
        // columns are compared.
        for (int column = 1; column <= 3; ++column) {
            const auto found = sheet.cells.find({firstRow + row, column});
            const QString where = QStringLiteral("%1 row %2 column %3").arg(sheet.name).arg(firstRow + row).arg(column);
            // An empty grid cell, such as box 1 position 3, may be missing from the sheet or
            // present with an empty value.
            if (cells[column - 1].isEmpty()) {
                QVERIFY2(found == sheet.cells.end() || found->second.value.isEmpty(), qPrintable(where));
                continue;
            }
            QVERIFY2(found != sheet.cells.end(), qPrintable(where));
            QCOMPARE(found->second.value, cells[column - 1]);
            // Type "s" means a string cell, and the "@" text format is what keeps a code like
            // 0012345678 from being read as a number.
            QCOMPARE(found->second.type, QStringLiteral("s"));
            QCOMPARE(found->second.numberFormat, QStringLiteral("@"));
        }
        for (int k = 0; k < 4; ++k) {
            // The header row expects the captions, and every data row repeats the box's typed
            // texts untrimmed: box 2 with k = 1 gives kTyped[5], plasma.
            const QString expected = row == 0 ? kCaptions[k] : kTyped[(box - 1) * 4 + k];
            QCOMPARE(sheet.text(firstRow + row, 4 + k), expected);
        }
    }
    // A missing width turns into -1 so the comparison fails, where at() would throw.
    for (int column = 1; column <= 7; ++column)
        QCOMPARE(sheet.widths.count(column) ? sheet.widths.at(column) : -1.0, 15.0);
}

// Every field is followed by a comma, the last one too, and the line ends with CR LF; fields are
// passed in already quoted. For example {"a", "b"} gives a,b,\r\n.
QByteArray csvLine(const QStringList &cells)
{
    return (cells.join(QLatin1Char(',')) + QStringLiteral(",\r\n")).toUtf8();
}

// The file through Python's CSV reader: the fields of every line.
QList<QStringList> parseCsv(const QString &path)
{
    // The script opens the file with newline='' so the csv module itself handles CR or LF inside
    // quoted fields, then prints all rows as one JSON array of arrays.
    QProcess reader;
    reader.start(QStringLiteral(SPREADSHEET_READER_PYTHON),
                 {QStringLiteral("-c"), QStringLiteral("import csv, json, sys\n"
                                                       "with open(sys.argv[1], newline='', encoding='utf-8') as f:\n"
                                                       "    print(json.dumps(list(csv.reader(f))))\n"),
                  path});
    // If the reader fails or times out, its output is not a JSON array, so the loop below sees no
    // rows and the callers' line counts fail.
    reader.waitForFinished(60000);
    QList<QStringList> lines;
    for (const QJsonValue &line : QJsonDocument::fromJson(reader.readAllStandardOutput()).array()) {
        QStringList fields;
        for (const QJsonValue &field : line.toArray())
            fields << field.toString();
        lines << fields;
    }
    return lines;
}

// Records every automation call, then passes it on to the real server.
class RecordingDispatch : public AutomationDispatch {
public:
    RecordingDispatch(std::shared_ptr<AutomationDispatch> inner, std::shared_ptr<QStringList> log)
        : inner_(std::move(inner)), log_(std::move(log))
    {
    }

    // The call is logged before it is forwarded, so it appears even if the server then fails. Ints
    // are shown bare, strings in quotes without escaping, and any other argument as ?. An object
    // result is wrapped with the same log, so a call on a returned sheet or column is recorded
    // too: Get Sheets(1) returns a sheet whose later Put Name shows up in the log.
    AutomationValue Invoke(const QString &member, AutomationCall kind, const AutomationArgs &args) override
    {
        QStringList shown;
        for (const AutomationValue &arg : args) {
            if (const int *number = std::get_if<int>(&arg))
                shown << QString::number(*number);
            else if (const QString *text = std::get_if<QString>(&arg))
                shown << QLatin1Char('"') + *text + QLatin1Char('"');
            else
                shown << QStringLiteral("?");
        }
        // Any kind other than Method or PropertyGet is logged as Put.
        const char *verb = kind == AutomationCall::Method ? "Call" : kind == AutomationCall::PropertyGet ? "Get" : "Put";
        *log_ << QStringLiteral("%1 %2(%3)").arg(QLatin1String(verb), member, shown.join(QStringLiteral(", ")));
        AutomationValue result = inner_->Invoke(member, kind, args);
        if (auto *object = std::get_if<std::shared_ptr<AutomationDispatch>>(&result))
            return std::make_shared<RecordingDispatch>(*object, log_);
        return result;
    }

private:
    std::shared_ptr<AutomationDispatch> inner_;
    // Shared by every wrapper made from one factory call, so a single list holds all calls in the
    // order they were made.
    std::shared_ptr<QStringList> log_;
};

// The name under which the export looks up its automation server; tests replace or wrap the
// factory, and cleanup puts the real one back.
const QString kServer = QStringLiteral("Excel.application");

// Hidden and system entries are included, so pipes, sockets and leftover hidden files all count;
// the list is sorted by name so snapshots can be compared.
QStringList filesIn(const QString &folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
}

// Makes `kind` at `path`: a named pipe, a socket, a device node like
// /dev/null (false without root), or a link to a device node.
bool makeSpecialFile(const QString &kind, const QString &path)
{
    const QByteArray name = QFile::encodeName(path);
    // The FIFO is readable and writable by the owner only.
    if (kind == "named pipe")
        return ::mkfifo(name.constData(), 0600) == 0;
    if (kind == "device")
        return ::mknod(name.constData(), S_IFCHR | 0666, makedev(1, 3)) == 0;
    // Both steps must succeed: a device node at path.device, then a symbolic link at path that
    // points to it.
    if (kind == "link to a device")
        return makeSpecialFile("device", path + ".device") && QFile::link(path + ".device", path);
    // Any other kind is a Unix socket, bound at the path so the socket file appears there; the
    // file stays after close. A path that does not fit sun_path returns false.
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // The zeroed address keeps a terminating NUL, which is why a name exactly as long as sun_path
    // is rejected.
    if (fd < 0 || size_t(name.size()) >= sizeof address.sun_path)
        return false;
    memcpy(address.sun_path, name.constData(), size_t(name.size()));
    const bool bound = ::bind(fd, reinterpret_cast<sockaddr *>(&address), sizeof address) == 0;
    ::close(fd);
    return bound;
}

// lstat describes a link itself rather than its target. Mode in octal together with the inode
// means that replacing the entry, even with one of the same type, changes the result; a missing
// entry gives nothing.
QString kindOf(const QString &path)
{
    struct stat status {};
    if (::lstat(QFile::encodeName(path).constData(), &status) != 0)
        return QStringLiteral("nothing");
    return QStringLiteral("mode %1 inode %2").arg(status.st_mode, 0, 8).arg(status.st_ino);
}

void restoreServer()
{
    RegisterAutomationServer(kServer, &NewSpreadsheetApplication);
}

}  // namespace

class TestSpreadsheetExport : public QObject {
    Q_OBJECT

private slots:
    // Runs after every test function and every data row, so a null or recording factory never
    // carries over into the next one.
    void cleanup() { restoreServer(); }

    // R.XLS checks that the format follows the extension regardless of case, and r.csv.xlsx checks
    // that only the last extension counts.
    void workbooks_data()
    {
        QTest::addColumn<int>("boxes");
        QTest::addColumn<bool>("merge");
        QTest::addColumn<QString>("fileName");
        QTest::addColumn<QString>("format");
        QTest::newRow("one box: sheet 1, the others as created") << 1 << false << "r.xlsx" << "xlsx";
        QTest::newRow("two boxes on two sheets") << 2 << false << "r.xlsx" << "xlsx";
        QTest::newRow("two boxes on two sheets, Excel 97-2003") << 2 << false << "r.xls" << "xls";
        QTest::newRow("two boxes merged on one sheet") << 2 << true << "r.xlsx" << "xlsx";
        QTest::newRow("merged, Excel 97-2003") << 2 << true << "R.XLS" << "xls";
        QTest::newRow("a name ending in .csv.xlsx is a workbook") << 1 << false << "r.csv.xlsx" << "xlsx";
    }
    void workbooks()
    {
        QFETCH(int, boxes);
        QFETCH(bool, merge);
        QFETCH(QString, fileName);
        QFETCH(QString, format);
        ExportBench bench(boxes, merge);
        QTemporaryDir out;
        bench.saveAs(out.filePath(fileName));

        // A successful export shows the completion message, clears all eight information fields
        // and leaves exactly the one chosen file.
        QVERIFY(bench.message.seen);
        QCOMPARE(bench.message.text, QStringLiteral("Excel file export is complete!"));
        QCOMPARE(bench.information(), QStringList(8, QString()));
        QCOMPARE(QDir(out.path()).entryList(QDir::Files), QStringList{fileName});

        const ReadWorkbook book = ReadSpreadsheet(out.filePath(fileName));
        QVERIFY2(book.ok, qPrintable(book.error));
        // The format is the one found inside the file, not the one its name suggests.
        QCOMPARE(book.format, format);
        QStringList names;
        for (const ReadSheet &sheet : book.sheets)
            names << sheet.name;
        // The box code as typed, trimmed; the other sheets keep their names.
        const QStringList expectedNames = {QStringLiteral("RACK-0007"),
                                           boxes == 2 && !merge ? QStringLiteral("RACK-0008") : QStringLiteral("Sheet2"),
                                           QStringLiteral("Sheet3")};
        QCOMPARE(names, expectedNames);

        const ReadSheet &first = book.sheets[0];
        verifyBox(first, bench, "SG", 1, 1);
        // A failed check inside verifyBox returns only from that helper, so it is checked here to
        // stop before indexing further.
        if (QTest::currentTestFailed())
            return;
        // Row 3 is position 2 because row 1 is the header; the leading zeros survive.
        QCOMPARE(first.text(3, 3), QStringLiteral("0012345678"));
        QCOMPARE(first.maxColumn, 7);
        // Box 2's header lands on row 102, which is 101 + 1, so the merged sheet ends at 101 + 97
        // = 198.
        if (merge) {
            // Box 2's header row right under box 1's last row.
            verifyBox(first, bench, "SG_Box2", 2, 102);
            QCOMPARE(first.maxRow, 101 + 97);
        } else {
            QCOMPARE(first.maxRow, 101);
        }
        if (boxes == 2 && !merge) {
            // The grid of 3 columns and 97 rows: data in columns 1 to 7, rows 1 to 97.
            const ReadSheet &second = book.sheets[1];
            verifyBox(second, bench, "SG_Box2", 2, 1);
            QCOMPARE(second.maxRow, 97);
            QCOMPARE(second.maxColumn, 7);
        } else {
            // With one box, or with both boxes merged, the second sheet stays empty.
            QVERIFY(book.sheets[1].cells.empty());
        }
        QVERIFY(book.sheets[2].cells.empty());
    }

    // A code of spaces counts as no code for the sheet name, which falls back to the tab caption
    // Box 1, yet the cell keeps the three spaces.
    void sheetsNamedAfterTheTabsWithoutABoxCode()
    {
        ExportBench bench;
        bench.setField("EdtBCode", QStringLiteral("   "));
        bench.setField("Edt_BoxCode2", QString());
        QTemporaryDir out;
        bench.saveAs(out.filePath(QStringLiteral("r.xlsx")));
        const ReadWorkbook book = ReadSpreadsheet(out.filePath(QStringLiteral("r.xlsx")));
        QVERIFY2(book.ok, qPrintable(book.error));
        QCOMPARE(book.sheets[0].name, QStringLiteral("Box 1"));
        QCOMPARE(book.sheets[1].name, QStringLiteral("Box 2"));
        // The blank box code is exported as typed.
        QCOMPARE(book.sheets[0].text(2, 4), QStringLiteral("   "));
    }

    // The filter is stored as name|pattern pairs, and only the names reach the dialog:
    // Workbook(*.xlsx)|*.xlsx becomes the single filter Workbook(*.xlsx). The first SAVE AS still
    // shows the default three filters and the configured one appears only on the second; the first
    // success clears the fields, so the second workbook has no code and no information.
    void nextSaveUsesTheConfiguredFilterAndEmptyInformation()
    {
        ExportBench bench(1);
        IniFile(bench.window->ConfigPath())
            .WriteString(QStringLiteral("BasicConfig"), QStringLiteral("FilterName"),
                         QStringLiteral("Workbook(*.xlsx)|*.xlsx"));
        bench.window->LoadConfiguration();
        auto *dialog = bench.get<QFileDialog>("dlgSavedlg1");
        QTemporaryDir out;
        bench.saveAs(out.filePath(QStringLiteral("first.xlsx")));
        QCOMPARE(dialog->nameFilters(),
                 (QStringList{QStringLiteral("Excel(*.xlsx)"), QStringLiteral("Excel(*.xls)"), QStringLiteral("Excel(*.csv)")}));
        bench.saveAs(out.filePath(QStringLiteral("second.xlsx")));
        QCOMPARE(dialog->nameFilters(), QStringList{QStringLiteral("Workbook(*.xlsx)")});
        const ReadWorkbook book = ReadSpreadsheet(out.filePath(QStringLiteral("second.xlsx")));
        QVERIFY2(book.ok, qPrintable(book.error));
        QCOMPARE(book.sheets[0].name, QStringLiteral("Box 1"));
        QCOMPARE(book.sheets[0].text(1, 4), QStringLiteral("Box ID"));
        QCOMPARE(book.sheets[0].text(2, 4), QString());
    }

    // In separate mode box 1 goes to "<stem>_<tab caption>.csv" beside the chosen file and box 2
    // to the chosen name, even with one box. With R.CSV, box 1's file gets a lowercase .csv while
    // box 2 keeps the chosen name.
    void csvFiles_data()
    {
        QTest::addColumn<int>("boxes");
        QTest::addColumn<bool>("merge");
        QTest::addColumn<QString>("chosen");
        QTest::addColumn<QString>("box1File");
        QTest::addColumn<QString>("box2File");
        QTest::newRow("separate: box 1 beside the chosen name") << 2 << false << "r.csv" << "r_Box 1.csv" << "r.csv";
        QTest::newRow(".CSV in capitals takes the same path") << 2 << false << "R.CSV" << "R_Box 1.csv" << "R.CSV";
        QTest::newRow("separate with one box: both files still") << 1 << false << "r.csv" << "r_Box 1.csv" << "r.csv";
        QTest::newRow("merged: one file, box 2 after box 1") << 2 << true << "all.csv" << "all.csv" << "all.csv";
    }
    void csvFiles()
    {
        QFETCH(int, boxes);
        QFETCH(bool, merge);
        QFETCH(QString, chosen);
        QFETCH(QString, box1File);
        QFETCH(QString, box2File);
        ExportBench bench(boxes, merge);
        QTemporaryDir out;
        bench.saveAs(out.filePath(chosen));
        QCOMPARE(bench.message.text, QStringLiteral("Excel file export is complete!"));
        QCOMPARE(bench.information(), QStringList(8, QString()));
        // When merged both names are the same file, so the duplicate is removed before comparing.
        QStringList files = {box1File, box2File};
        files.removeDuplicates();
        files.sort();
        QCOMPARE(QDir(out.path()).entryList(QDir::Files, QDir::Name), files);

        // Byte for byte: every field followed by ",", CR LF line ends, and
        // only the fields with a comma or a quotation mark quoted.
        const QByteArray box1 = readBytes(out.filePath(box1File));
        // The box code keeps its spaces and the description is quoted because of its comma;
        // position 3 has an empty barcode.
        QVERIFY(box1.startsWith(csvLine({"#", "Position", "Barcode", "Box ID", "Box Description", "Box Type", "Box Location"})
                                + csvLine({"1", "1", "B1-1", " RACK-0007 ", "\"serum, aliquot 2\"", "SBS 96", "Freezer 3"})
                                + csvLine({"2", "2", "0012345678", " RACK-0007 ", "\"serum, aliquot 2\"", "SBS 96", "Freezer 3"})
                                + csvLine({"3", "3", "", " RACK-0007 ", "\"serum, aliquot 2\"", "SBS 96", "Freezer 3"})));
        const QByteArray box2 = readBytes(out.filePath(box2File));
        // Without a second box its grid is the reset one: a header and an empty row.
        const QStringList box2Row = boxes == 2 ? QStringList{"1", "1", "B2-1"} : QStringList{"1", "", ""};
        const QByteArray box2Line =
            csvLine(box2Row + QStringList{"RACK-0008", "plasma", "SBS 96", "\"Freezer \"\"B\"\"\""});
        QVERIFY(box2.contains(box2Line));

        // A CSV reader sees seven columns (and the empty one after the last
        // comma) on every line, the texts whole.
        const QList<QStringList> box1Lines = parseCsv(out.filePath(box1File));
        // Merged, box 1's file holds both boxes with both headers: 101 + 97 = 198 lines.
        const int expectedLines = merge ? 101 + 97 : 101;
        QCOMPARE(int(box1Lines.size()), expectedLines);
        for (const QStringList &fields : box1Lines)
            QCOMPARE(int(fields.size()), 8);
        QCOMPARE(box1Lines[1][4], QStringLiteral("serum, aliquot 2"));
        const QList<QStringList> box2Lines = parseCsv(out.filePath(box2File));
        // The last line of box 2's file: the location arrives whole with its quotation marks, and
        // field 7 is the empty field after the final comma.
        QCOMPARE(box2Lines.last()[6], QStringLiteral("Freezer \"B\""));
        QCOMPARE(box2Lines.last()[7], QString());
    }

    // The Chinese face translates the messages and names box 1's CSV after its tab caption; a
    // failed workbook save into a missing folder starts with the translated failure prefix.
    void chineseFace()
    {
        ExportBench bench(2, false, true);
        QTemporaryDir out;
        bench.saveAs(out.filePath(QStringLiteral("r.csv")));
        QCOMPARE(bench.message.text, QStringLiteral("Excel 文件导出完成！"));
        QCOMPARE(QDir(out.path()).entryList(QDir::Files, QDir::Name),
                 (QStringList{QStringLiteral("r.csv"), QStringLiteral("r_冻存盒显示(Box1).csv")}));
        QVERIFY(readBytes(out.filePath(QStringLiteral("r_冻存盒显示(Box1).csv"))).contains(",B1-1,"));

        bench.saveAs(out.filePath(QStringLiteral("missing/r.xlsx")));
        QVERIFY2(bench.message.text.startsWith(QStringLiteral("导出失败：")), qPrintable(bench.message.text));
    }

    // cause is text the warning must contain: the chosen path, the automation server name, the
    // program name, or the box count. For a CSV save into a missing folder the message names box
    // 1's file.
    void failedExportSaysWhyAndKeepsEverything_data()
    {
        QTest::addColumn<QString>("fileName");
        QTest::addColumn<QString>("boxCode1");
        QTest::addColumn<QString>("boxCode2");
        QTest::addColumn<QString>("breakage");
        QTest::addColumn<QString>("cause");
        QTest::newRow("folder that does not exist") << "missing/r.xlsx" << "RACK-0007" << "RACK-0008" << "" << "missing/r.xlsx";
        QTest::newRow("folder that is a file") << "file/r.xlsx" << "RACK-0007" << "RACK-0008" << "" << "file/r.xlsx";
        QTest::newRow("csv into a folder that does not exist") << "missing/r.csv" << "RACK-0007" << "RACK-0008" << "" << "r_Box 1.csv";
        QTest::newRow("no automation server") << "r.xlsx" << "RACK-0007" << "RACK-0008" << "no server" << "Excel.application";
        QTest::newRow(".xls without LibreOffice") << "r.xls" << "RACK-0007" << "RACK-0008" << "no soffice" << "LibreOffice";
        QTest::newRow("no box count selected") << "r.xlsx" << "RACK-0007" << "RACK-0008" << "no box count" << "box count";
    }
    void failedExportSaysWhyAndKeepsEverything()
    {
        QFETCH(QString, fileName);
        QFETCH(QString, boxCode1);
        QFETCH(QString, boxCode2);
        QFETCH(QString, breakage);
        QFETCH(QString, cause);
        ExportBench bench;
        bench.setField("EdtBCode", boxCode1);
        bench.setField("Edt_BoxCode2", boxCode2);
        const QStringList typed = bench.information();
        QTemporaryDir out;
        // A regular file named file, so file/r.xlsx has a parent that is not a folder.
        QVERIFY(writeBytes(out.filePath(QStringLiteral("file")), "not a folder"));
        // An earlier export under the chosen name must survive a failed one.
        const QByteArray earlier = "earlier results";
        QVERIFY(writeBytes(out.filePath(QStringLiteral("r.xlsx")), earlier));
        QVERIFY(writeBytes(out.filePath(QStringLiteral("r.xls")), earlier));

        // PATH is put back straight after the save so later steps and tests see it again;
        // emptyPath is an empty folder, so no program can be found on PATH.
        const QByteArray path = qgetenv("PATH");
        QTemporaryDir emptyPath;
        if (breakage == QLatin1String("no server"))
            RegisterAutomationServer(kServer, nullptr);
        if (breakage == QLatin1String("no soffice"))
            qputenv("PATH", emptyPath.path().toLocal8Bit());
        if (breakage == QLatin1String("no box count"))
            bench.get<QComboBox>("Cmb_BoxCount")->setCurrentIndex(-1);
        bench.saveAs(out.filePath(fileName));
        qputenv("PATH", path);

        QVERIFY(bench.message.seen);
        QCOMPARE(bench.message.icon, QMessageBox::Warning);
        QVERIFY2(bench.message.text.startsWith(QStringLiteral("Export failed: ")), qPrintable(bench.message.text));
        QVERIFY2(bench.message.text.contains(cause), qPrintable(bench.message.text));
        QCOMPARE(bench.information(), typed);
        // Hidden entries are listed too, so no partly written or temporary file may remain beside
        // the three seeded ones.
        QCOMPARE(QDir(out.path()).entryList(QDir::Files | QDir::Hidden, QDir::Name),
                 (QStringList{QStringLiteral("file"), QStringLiteral("r.xls"), QStringLiteral("r.xlsx")}));
        QCOMPARE(readBytes(out.filePath(QStringLiteral("r.xlsx"))), earlier);
        QCOMPARE(readBytes(out.filePath(QStringLiteral("r.xls"))), earlier);
    }

    // Fields that a spreadsheet would run as formulas get a leading "'" in
    // the CSV, wherever they stand; workbook cells are text cells under "@"
    // already and keep the text exactly.
    void formulaLookingFields_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("csvField");  // as a CSV reader returns it
        QTest::newRow("=, a command") << "=cmd|' /C calc'!A0" << "'=cmd|' /C calc'!A0";
        QTest::newRow("+") << "+41 22" << "'+41 22";
        QTest::newRow("-") << "-0012" << "'-0012";
        QTest::newRow("@") << "@SUM(A1:A9)" << "'@SUM(A1:A9)";
        QTest::newRow("tab") << "\t=1+1" << "'\t=1+1";
        QTest::newRow("carriage return, quoted as well") << "\r=1+1" << "'\r=1+1";
        QTest::newRow("= inside is no formula") << "A=1" << "A=1";
        QTest::newRow("an apostrophe of its own stays as it is") << "'0012" << "'0012";
    }
    // The answer for box 2 position 2 is set after construction, so the scan is run again. In the
    // parsed rows, [1][4] is box 1's first description and [2][2] and [2][4] are position 2's
    // barcode and box 2's description.
    void formulaLookingFields()
    {
        QFETCH(QString, text);
        QFETCH(QString, csvField);
        ExportBench bench(2);
        QTemporaryDir out;
        // The code read at position 2 of box 2, and a typed box information.
        fake::state().answers[{2, 2}] = text.toUtf8();
        QVERIFY(bench.scan());
        bench.setField("EdtBInfo", text);
        bench.setField("Edt_BoxInfo2", text);
        bench.saveAs(out.filePath("r.csv"));
        QCOMPARE(bench.message.text, QStringLiteral("Excel file export is complete!"));
        const QList<QStringList> box1 = parseCsv(out.filePath("r_Box 1.csv"));
        const QList<QStringList> box2 = parseCsv(out.filePath("r.csv"));
        // A CR inside a quoted field does not split the line, so box 1 still has 101 lines.
        QCOMPARE(box1.size(), 101);
        QCOMPARE(box1[1][4], csvField);
        QCOMPARE(box2[2][2], csvField);
        QCOMPARE(box2[2][4], csvField);

        // The reader shows a carriage return as the file's escape, _x000D_.
        if (text.contains(QLatin1Char('\r')))
            return;
        // The successful CSV export cleared the fields, so they are typed again before the
        // workbook save.
        bench.setField("EdtBInfo", text);
        bench.setField("Edt_BoxInfo2", text);
        bench.saveAs(out.filePath("r.xlsx"));
        const ReadWorkbook book = ReadSpreadsheet(out.filePath("r.xlsx"));
        QVERIFY2(book.ok, qPrintable(book.error));
        // Sheet 2, row 3, column 3 holds box 2's position 2 code; at() throws if the cell is
        // missing.
        const ReadCell code = book.sheets[1].cells.at({3, 3});
        QCOMPARE(code.value, text);
        QCOMPARE(code.type, QStringLiteral("s"));
        QCOMPARE(book.sheets[0].text(2, 5), text);
        QCOMPARE(book.sheets[1].text(2, 5), text);
    }

    // A character that XML cannot carry becomes U+FFFD in cells and sheet
    // names; the rest of the export is as usual.
    void charactersAWorkbookCannotHold_data()
    {
        // The expected values after replacement: R\x01\x1FX keeps R and X and gets one U+FFFD for
        // each control character. The same typed text goes into box 1's code and description, so
        // it reaches the sheet name and columns 4 and 5.
        QTest::addColumn<QByteArray>("code");    // read at position 2 of box 1, as the decoder returns it
        QTest::addColumn<QString>("typed");      // box 1's information and code
        QTest::addColumn<QString>("fileName");
        QTest::addColumn<QString>("storedCode");
        QTest::addColumn<QString>("storedTyped");
        const QString fffd(QChar(0xFFFD));
        QTest::newRow("U+FFFE typed") << QByteArray("0012") << "R" + QString(QChar(0xFFFE)) << "r.xlsx" << "0012"
                                      << "R" + fffd;
        QTest::newRow("control characters typed") << QByteArray("0012") << QStringLiteral("R\x01\x1FX") << "r.xlsx"
                                                  << "0012" << "R" + fffd + fffd + "X";
        QTest::newRow("U+FFFF typed") << QByteArray("0012") << "R" + QString(QChar(0xFFFF)) << "r.xlsx" << "0012"
                                      << "R" + fffd;
        QTest::newRow("half a surrogate pair typed") << QByteArray("0012") << "R" + QString(QChar(0xD800)) << "r.xlsx"
                                                     << "0012" << "R" + fffd;
        QTest::newRow("U+FFFE read and typed, Excel 97-2003") << QByteArray("\xEF\xBF\xBE") << "R" + QString(QChar(0xFFFE))
                                                              << "r.xls" << fffd << "R" + fffd;
    }
    void charactersAWorkbookCannotHold()
    {
        QFETCH(QByteArray, code);
        QFETCH(QString, typed);
        QFETCH(QString, fileName);
        QFETCH(QString, storedCode);
        QFETCH(QString, storedTyped);
        // One box; the new answer for position 2 needs another scan before the save.
        ExportBench bench(1);
        fake::state().answers[{1, 2}] = code;
        QVERIFY(bench.scan());
        bench.setField("EdtBCode", typed);
        bench.setField("EdtBInfo", typed);
        QTemporaryDir out;
        bench.saveAs(out.filePath(fileName));
        QCOMPARE(bench.message.text, QStringLiteral("Excel file export is complete!"));
        const ReadWorkbook book = ReadSpreadsheet(out.filePath(fileName));
        QVERIFY2(book.ok, qPrintable(book.error));
        QCOMPARE(book.sheets[0].name, storedTyped);
        QCOMPARE(book.sheets[0].text(3, 3), storedCode);
        QCOMPARE(book.sheets[0].text(2, 4), storedTyped);
        QCOMPARE(book.sheets[0].text(2, 5), storedTyped);
        // Position 4 on row 5 still reads B1-4, so nothing else is disturbed.
        QCOMPARE(book.sheets[0].text(5, 3), QStringLiteral("B1-4"));
    }

    // Sheet names and the box 1 CSV file from box codes and tab captions
    // (LanguageDesc.ini may hold anything): valid names, kept as they are
    // when valid, and the CSV always in the chosen folder.
    void namesFromCodesAndCaptions_data()
    {
        QTest::addColumn<QString>("caption1");
        QTest::addColumn<QString>("code1");
        QTest::addColumn<QString>("code2");
        QTest::addColumn<QString>("sheet1");
        QTest::addColumn<QString>("sheet2");
        QTest::addColumn<QString>("csvFile");
        const QString long40 = QStringLiteral("Box one with a caption of forty letters");
        QTest::newRow("valid names are kept") << "Box 1" << "RACK-0007" << "" << "RACK-0007" << "Box 2" << "r_Box 1.csv";
        QTest::newRow("forbidden characters in a code") << "Box 1" << "RACK/7" << "A[1]:*?\\" << "RACK_7" << "A_1_____"
                                                          << "r_Box 1.csv";
        QTest::newRow("two codes differing in case") << "Box 1" << "Rack" << "RACK" << "Rack" << "RACK (2)" << "r_Box 1.csv";
        QTest::newRow("a code named as a new sheet") << "Box 1" << "Sheet2" << "sheet3" << "Sheet2 (2)" << "sheet3 (2)"
                                                     << "r_Box 1.csv";
        QTest::newRow("caption climbing out of the folder") << "/../../x" << "" << "" << "_.._.._x" << "Box 2"
                                                             << "r__.._.._x.csv";
        QTest::newRow("empty caption") << "" << "" << "" << "Box 1" << "Box 2" << "r_Box 1.csv";
        QTest::newRow("caption of forty letters") << long40 << "" << "" << long40.left(31) << "Box 2"
                                                  << "r_" + long40 + ".csv";
        const QString wide(100, QChar(0x76D2));  // 300 bytes in UTF-8
        QTest::newRow("caption too long for a file name") << wide << "" << "" << wide.left(31) << "Box 2"
                                                          << "r_" + wide.left(83) + ".csv";
        QTest::newRow("apostrophes at the ends") << "'Box 1'" << "" << "''" << "Box 1" << "Box 2" << "r_'Box 1'.csv";
        QTest::newRow("caption with a line break") << "Box\n1" << "" << "" << "Box_1" << "Box 2" << "r_Box_1.csv";
    }
    void namesFromCodesAndCaptions()
    {
        QFETCH(QString, caption1);
        QFETCH(QString, code1);
        QFETCH(QString, code2);
        QFETCH(QString, sheet1);
        QFETCH(QString, sheet2);
        QFETCH(QString, csvFile);
        ExportBench bench;
        // TS's caption is the fallback name of box 1's sheet and names box 1's CSV file.
        auto *tabs = bench.get<QTabWidget>("RPC_ShowBox");
        tabs->setTabText(tabs->indexOf(bench.get<QWidget>("TS")), caption1);
        bench.setField("EdtBCode", code1);
        bench.setField("Edt_BoxCode2", code2);
        QTemporaryDir parent;
        // Exports go into a subfolder, so a name that climbed out would show up in the parent,
        // which must hold only out.
        QVERIFY(QDir(parent.path()).mkdir("out"));
        const QString out = parent.filePath("out");
        bench.saveAs(out + "/r.xlsx");
        QCOMPARE(bench.message.text, QStringLiteral("Excel file export is complete!"));
        const ReadWorkbook book = ReadSpreadsheet(out + "/r.xlsx");
        QVERIFY2(book.ok, qPrintable(book.error));
        QCOMPARE(book.sheets[0].name, sheet1);
        QCOMPARE(book.sheets[1].name, sheet2);

        // Only box 1's code is typed again after the success cleared it; box 1's CSV name comes
        // from the tab caption.
        bench.setField("EdtBCode", code1);
        bench.saveAs(out + "/r.csv");
        QCOMPARE(bench.message.text, QStringLiteral("Excel file export is complete!"));
        QStringList expected = {csvFile, "r.csv", "r.xlsx"};
        expected.sort();
        QStringList written = filesIn(out);
        written.sort();
        QCOMPARE(written, expected);
        QCOMPARE(filesIn(parent.path()), QStringList{"out"});
    }

    // A chosen name that is no regular file is refused and left as it is.
    void specialTargetsAreRefused_data()
    {
        // Each special kind is tried under all three extensions; the socket only under .xlsx.
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("fileName");
        QTest::addColumn<QString>("cause");
        const QString notRegular = QStringLiteral("not a regular file");
        for (const char *name : {"r.xlsx", "r.xls", "r.csv"}) {
            QTest::addRow("named pipe as %s", name) << "named pipe" << name << notRegular;
            QTest::addRow("device node as %s", name) << "device" << name << notRegular;
            QTest::addRow("link to a device node as %s", name) << "link to a device" << name << notRegular;
        }
        QTest::newRow("socket") << "socket" << "r.xlsx" << notRegular;
    }
    void specialTargetsAreRefused()
    {
        QFETCH(QString, kind);
        QFETCH(QString, fileName);
        QFETCH(QString, cause);
        ExportBench bench;
        const QStringList typed = bench.information();
        QTemporaryDir out;
        const QString path = out.filePath(fileName);
        // When the entry cannot be made, such as a device node without root or a socket path too
        // long, the row is skipped.
        if (!makeSpecialFile(kind, path))
            QSKIP("making a device node needs root (CI runs as root)");
        // Snapshots before the save: after the refusal the entry must have the same mode and
        // inode, and the folder the same entries.
        const QString before = kindOf(path);
        const QStringList entries = filesIn(out.path());
        bench.saveAs(path);
        QVERIFY2(bench.message.text.startsWith(QStringLiteral("Export failed: ")), qPrintable(bench.message.text));
        QVERIFY2(bench.message.text.contains(cause), qPrintable(bench.message.text));
        QCOMPARE(kindOf(path), before);
        // Not even the box 1 file of a CSV export.
        QCOMPARE(filesIn(out.path()), entries);
        QCOMPARE(bench.information(), typed);
    }

    // Run by ctest through on_full_filesystem.sh: each export fails with the
    // reason and the earlier files stay byte for byte, none added.
    void fullDiskLeavesTheOldFiles_data()
    {
        QTest::addColumn<QString>("fileName");
        QTest::addColumn<bool>("merge");
        QTest::newRow("two CSV files") << "r.csv" << false;
        QTest::newRow("one CSV file") << "r.csv" << true;
        QTest::newRow("workbook") << "r.xlsx" << false;
        QTest::newRow("Excel 97-2003") << "r.xls" << false;
    }
    void fullDiskLeavesTheOldFiles()
    {
        QFETCH(QString, fileName);
        QFETCH(bool, merge);
        // An empty directory name means the small file system is not set up, so the rows are
        // skipped.
        const QString disk = QString::fromStdString(testing_support::fullFileSystemDirectory());
        if (disk.isEmpty())
            QSKIP("needs the small file system of on_full_filesystem.sh");
        QDir(disk).removeRecursively();
        QVERIFY(QDir().mkpath(disk));
        ExportBench bench(2, merge);
        const QStringList typed = bench.information();
        // Each seeded file gets its own content, 2000 e's followed by its name, so a file
        // overwritten with another's bytes is caught as well.
        const QByteArray earlier = QByteArray(2000, 'e');
        for (const char *name : {"r.csv", "r_Box 1.csv", "r.xlsx", "r.xls"})
            QVERIFY(writeBytes(disk + "/" + name, earlier + name));
        // The disk is filled only after the bench is built and the files are seeded, so the export
        // itself is what runs out of space.
        QVERIFY(testing_support::fillFileSystem(disk.toStdString()));
        const QStringList entries = filesIn(disk);

        bench.saveAs(disk + "/" + fileName);
        QVERIFY2(bench.message.text.startsWith(QStringLiteral("Export failed: ")), qPrintable(bench.message.text));
        QVERIFY2(bench.message.text.contains(QStringLiteral("No space left on device")), qPrintable(bench.message.text));
        QCOMPARE(filesIn(disk), entries);
        for (const char *name : {"r.csv", "r_Box 1.csv", "r.xlsx", "r.xls"})
            QCOMPARE(readBytes(disk + "/" + name), earlier + name);
        QCOMPARE(bench.information(), typed);
    }

    void cancelledDialogSavesNothing()
    {
        ExportBench bench;
        QTemporaryDir out;
        // An empty answer acts as a cancelled dialog: no message, and the typed fields stay as
        // they were.
        bench.saveAs(QString());
        QVERIFY(!bench.message.seen);
        QCOMPARE(bench.information(), kTyped);
    }

    // One box before any scan (a header and one empty row), merge off: the
    // calls, their arguments and their order as the server receives them.
    void automationCalls()
    {
        // The factory wraps a real application in a recorder, so the export drives the real server
        // while every call is logged.
        auto log = std::make_shared<QStringList>();
        RegisterAutomationServer(kServer, [log]() {
            return std::make_shared<RecordingDispatch>(NewSpreadsheetApplication(), log);
        });
        // No scan is run, so the grid is only the header and one empty row; # is 1 and position
        // and barcode are empty.
        ScanBench bench;
        useOneBox(bench);
        bench.setField("EdtBCode", QStringLiteral("R1"));
        bench.setField("EdtBInfo", QStringLiteral("info"));
        bench.setField("EdtYBInfo", QStringLiteral("type"));
        bench.setField("Edt_Location", QStringLiteral("here"));
        QTemporaryDir out;
        const QString path = out.filePath(QStringLiteral("calls.xlsx"));
        // The message catcher is armed before the click, since this dialog answer carries no
        // callback.
        answerSaveDialog(path);
        MessageCatcher message;
        message.arm();
        bench.get<QPushButton>("Btn_SaveAll")->click();

        QStringList expected = {"Call WorkBooks()", "Call Add()", "Get Sheets(1)"};
        const char *header[] = {"#", "Position", "Barcode"};
        const char *row[] = {"1", "", ""};
        // For each grid column the expected order is: fetch the column, set the text format,
        // rename sheet 1 to R1 again, write rows 1 and 2, then fetch the column once more to set
        // width 15.
        for (int column = 1; column <= 3; ++column)
            expected << QStringLiteral("Get Columns(%1)").arg(column) << "Put NumberFormat(\"@\")"
                     << "Put Name(\"R1\")" << QStringLiteral("Put Cells(1, %1, \"%2\")").arg(column).arg(header[column - 1])
                     << QStringLiteral("Put Cells(2, %1, \"%2\")").arg(column).arg(row[column - 1])
                     << QStringLiteral("Get Columns(%1)").arg(column) << "Put Columnwidth(15)";
        const char *information[][2] = {{"Box ID", "R1"}, {"Box Description", "info"}, {"Box Type", "type"}, {"Box Location", "here"}};
        // Information columns 4 to 7 get their width before their cells, with no text format.
        for (int k = 0; k < 4; ++k)
            expected << QStringLiteral("Get Columns(%1)").arg(4 + k) << "Put Columnwidth(15)"
                     << QStringLiteral("Put Cells(1, %1, \"%2\")").arg(4 + k).arg(information[k][0])
                     << QStringLiteral("Put Cells(2, %1, \"%2\")").arg(4 + k).arg(information[k][1]);
        // The workbook is saved under the chosen path, then closed, and the server is told to
        // quit.
        expected << "Call ActiveWorkbook()" << QStringLiteral("Call saveas(\"%1\")").arg(path) << "Call Close()" << "Call quit()";
        QCOMPARE(*log, expected);
        QVERIFY(message.seen);
    }
};

// QTEST_MAIN builds the application and runs every private slot; the moc include is needed because
// Q_OBJECT is declared in this .cpp file.
QTEST_MAIN(TestSpreadsheetExport)
#include "test_spreadsheet_export.moc"
