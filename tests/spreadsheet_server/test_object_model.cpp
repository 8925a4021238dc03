// The spreadsheet server's object model as a late-bound client sees it, and
// the registry that hands out application objects.
#include <QScopeGuard>
#include <QTest>

#include <functional>

#include "automation_registry.h"
#include "automation_test_support.h"
#include "spreadsheet_application.h"

namespace {

// An application with one new workbook, as every export starts.
OleVariant ApplicationWithWorkbook()
{
    // Each call yields an application of its own, as workbooksOpenCloseAndQuit checks, so the rows
    // of a data-driven test never see each other's workbooks, sheets or cells.
    const OleVariant application = CreateOleObject(QStringLiteral("Excel.application"));
    // Adding a workbook gives it three sheets named Sheet1 to Sheet3; the "sheet 4" message and
    // the sheet name rows below depend on that count and those names.
    application.Call(QStringLiteral("WorkBooks")).Call(QStringLiteral("Add"));
    return application;
}

QString SheetName(const OleVariant &application, int index)
{
    // std::get throws std::bad_variant_access, not AutomationError, when the name is not a
    // QString, so FailureOf would not turn that case into a message.
    return std::get<QString>(Sheet(application, index).Get(QStringLiteral("Name")).Value());
}

AutomationValue CellValue(const OleVariant &application, int row, int column)
{
    // Always reads from sheet 1; row and column are numbered from 1, as the range messages below
    // require.
    return Sheet(application, 1).Get(QStringLiteral("Cells"), {row, column}).Value();
}

// Counts the calls made to the application object it wraps.
class CountingServer : public AutomationDispatch {
public:
    // Each application object made by the registered factory gets its own wrapped spreadsheet
    // application, but all of them share the one counter; the int behind calls must outlive every
    // server made.
    explicit CountingServer(int *calls) : inner_(NewSpreadsheetApplication()), calls_(calls) {}
    AutomationValue Invoke(const QString &member, AutomationCall kind, const AutomationArgs &args) override
    {
        // The count is taken before forwarding, so a call that the inner object refuses by
        // throwing is still counted.
        ++*calls_;
        return inner_->Invoke(member, kind, args);
    }

private:
    // Shared ownership of the real application, which answers every call this wrapper forwards.
    std::shared_ptr<AutomationDispatch> inner_;
    // Not owned: points at a counter on the test's stack.
    int *calls_;
};

}  // namespace

// Lets a Step stand in a QtTest data column, so addColumn<Step> and QFETCH(Step, ...) compile.
Q_DECLARE_METATYPE(Step)

class TestObjectModel : public QObject {
    Q_OBJECT

private slots:
    // Each slot ending in _data fills the table over which QtTest runs the slot of the same name,
    // once per newRow.
    void memberNamesIgnoreCase_data();
    void memberNamesIgnoreCase();
    void acceptsTheLimits_data();
    void acceptsTheLimits();
    void refusesWithAPlainMessage_data();
    void refusesWithAPlainMessage();
    void refusedWritesChangeNothing();
    void sheetNameRules_data();
    void sheetNameRules();
    void workbooksOpenCloseAndQuit();
    void registryFindsServersWithoutRegardToCase_data();
    void registryFindsServersWithoutRegardToCase();
    void registryServerCanBeReplacedAndRestored();
};

void TestObjectModel::memberNamesIgnoreCase_data()
{
    // Every member the workstation uses, in the order the test calls them.
    QTest::addColumn<QStringList>("members");
    // The nine names are used by position: 0 and 1 open a workbook, 2 and 3 reach sheet 2 and
    // column 3, 4 to 7 write, and 8 fetches the active workbook.
    QTest::newRow("as the workstation writes them") << QStringList{
        "WorkBooks", "Add", "Sheets", "Columns", "NumberFormat", "Columnwidth", "Name", "Cells", "ActiveWorkbook"};
    QTest::newRow("lower case") << QStringList{"workbooks",   "add",  "sheets", "columns",       "numberformat",
                                               "columnwidth", "name", "cells",  "activeworkbook"};
    QTest::newRow("upper case") << QStringList{"WORKBOOKS",   "ADD",  "SHEETS", "COLUMNS",       "NUMBERFORMAT",
                                               "COLUMNWIDTH", "NAME", "CELLS",  "ACTIVEWORKBOOK"};
    QTest::newRow("mixed case") << QStringList{"wOrKbOoKs",   "aDd",  "sHeEtS", "cOlUmNs",       "nUmBeRfOrMaT",
                                               "cOlUmNwIdTh", "nAmE", "cElLs",  "aCtIvEwOrKbOoK"};
}

// Writes with the row's spelling and reads back with a fixed spelling, so the test passes only if
// every spelling reaches the same property.
void TestObjectModel::memberNamesIgnoreCase()
{
    QFETCH(QStringList, members);
    // Starts with no workbook, so members[0] and members[1] must create the one that later calls
    // work on.
    const OleVariant application = CreateOleObject(QStringLiteral("Excel.application"));
    const OleVariant book = application.Call(members[0]).Call(members[1]);
    QVERIFY(book.IsObject());
    // Sheet 2 and column 3 are used rather than the first ones, so a lookup that ignored its index
    // would show up in the read-back.
    const OleVariant sheet = application.Get(members[2], {2});
    const OleVariant column = sheet.Get(members[3], {3});
    // "@" and width 15 differ from the defaults ("General", per acceptsTheLimits), so reading them
    // back proves the writes landed.
    column.Put(members[4], {}, QStringLiteral("@"));
    column.Put(members[5], {}, 15);
    sheet.Put(members[6], {}, QStringLiteral("Renamed"));
    // Cells takes row 4, column 3 and the value; "0012" must come back as the same text, not a
    // number.
    sheet.Put(members[7], {4, 3}, QStringLiteral("0012"));

    // Read back through other objects, in the documented spelling.
    const OleVariant again = application.Get(QStringLiteral("Sheets"), {2});
    QCOMPARE(again.Get(QStringLiteral("Name")).Value(), AutomationValue(QStringLiteral("Renamed")));
    QCOMPARE(again.Get(QStringLiteral("Cells"), {4, 3}).Value(), AutomationValue(QStringLiteral("0012")));
    const OleVariant columnAgain = again.Get(QStringLiteral("Columns"), {3});
    QCOMPARE(columnAgain.Get(QStringLiteral("NumberFormat")).Value(), AutomationValue(QStringLiteral("@")));
    QCOMPARE(columnAgain.Get(QStringLiteral("Columnwidth")).Value(), AutomationValue(15));
    // The active workbook here is the one members[1] created.
    QVERIFY(application.Call(members[8]).IsObject());
    // Close and Quit in further spellings; the test expects both to finish without an
    // AutomationError.
    application.Call(QStringLiteral("ACTIVEWORKBOOK")).Call(QStringLiteral("cLoSe"));
    application.Call(QStringLiteral("QUIT"));
}

void TestObjectModel::acceptsTheLimits_data()
{
    // write changes the fresh application and check then reads it, each row on its own
    // application.
    QTest::addColumn<Step>("write");
    QTest::addColumn<Step>("check");

    // 32767 is the longest text a cell takes; one more character is refused in
    // refusesWithAPlainMessage_data.
    const QString longest(32767, QLatin1Char('x'));
    // Row 1048576 and column 16384 are the last ones the range messages allow.
    QTest::newRow("last row and column") << Step([](const OleVariant &a) {
        Sheet(a, 1).Put("Cells", {1048576, 16384}, QStringLiteral("corner"));
    }) << Step([](const OleVariant &a) {
        QCOMPARE(Sheet(a, 1).Get("Cells", {1048576, 16384}).Value(), AutomationValue(QStringLiteral("corner")));
    });
    QTest::newRow("longest cell text") << Step([longest](const OleVariant &a) {
        Sheet(a, 1).Put("Cells", {1, 1}, longest);
    }) << Step([longest](const OleVariant &a) { QCOMPARE(CellValue(a, 1, 1), AutomationValue(longest)); });
    // AutomationValue compares type as well as content, so "0012" written as text must not come
    // back as the number 12.
    QTest::newRow("text that looks like a number stays text") << Step([](const OleVariant &a) {
        Sheet(a, 1).Put("Cells", {2, 2}, QStringLiteral("0012"));
    }) << Step([](const OleVariant &a) { QCOMPARE(CellValue(a, 2, 2), AutomationValue(QStringLiteral("0012"))); });
    QTest::newRow("integer stays a number") << Step([](const OleVariant &a) {
        Sheet(a, 1).Put("Cells", {2, 2}, 42);
    }) << Step([](const OleVariant &a) { QCOMPARE(CellValue(a, 2, 2), AutomationValue(42)); });
    // Writing an empty QString clears the earlier text: the cell then reads as a
    // default-constructed AutomationValue.
    QTest::newRow("empty text empties the cell") << Step([](const OleVariant &a) {
        Sheet(a, 1).Put("Cells", {3, 3}, QStringLiteral("something"));
        Sheet(a, 1).Put("Cells", {3, 3}, QString());
    }) << Step([](const OleVariant &a) { QCOMPARE(CellValue(a, 3, 3), AutomationValue()); });
    // U+1F600 takes a surrogate pair in UTF-16; the whole pair is accepted, while half of one is
    // refused below.
    QTest::newRow("control characters and a character outside the BMP in text") << Step([](const OleVariant &a) {
        Sheet(a, 1).Put("Cells", {1, 1}, QStringLiteral("a\tb\x01\U0001F600"));
    }) << Step([](const OleVariant &a) {
        QCOMPARE(CellValue(a, 1, 1), AutomationValue(QStringLiteral("a\tb\x01\U0001F600")));
    });
    // 0 and 255 are the bounds of the width range; 256 and -1 are refused.
    QTest::newRow("narrowest and widest column") << Step([](const OleVariant &a) {
        Sheet(a, 1).Get("Columns", {1}).Put("ColumnWidth", {}, 0);
        Sheet(a, 1).Get("Columns", {16384}).Put("ColumnWidth", {}, 255);
    }) << Step([](const OleVariant &a) {
        QCOMPARE(Sheet(a, 1).Get("Columns", {1}).Get("ColumnWidth").Value(), AutomationValue(0));
        QCOMPARE(Sheet(a, 1).Get("Columns", {16384}).Get("ColumnWidth").Value(), AutomationValue(255));
    });
    // Setting "GENERAL" reads back as "General", and column 2, never written, reads "General" as
    // well, which makes it the default.
    QTest::newRow("General in any case is the default format") << Step([](const OleVariant &a) {
        Sheet(a, 1).Get("Columns", {1}).Put("NumberFormat", {}, QStringLiteral("@"));
        Sheet(a, 1).Get("Columns", {1}).Put("NumberFormat", {}, QStringLiteral("GENERAL"));
    }) << Step([](const OleVariant &a) {
        QCOMPARE(Sheet(a, 1).Get("Columns", {1}).Get("NumberFormat").Value(),
                 AutomationValue(QStringLiteral("General")));
        QCOMPARE(Sheet(a, 1).Get("Columns", {2}).Get("NumberFormat").Value(),
                 AutomationValue(QStringLiteral("General")));
    });
}

void TestObjectModel::acceptsTheLimits()
{
    QFETCH(Step, write);
    QFETCH(Step, check);
    // Both steps work on the same application, so state written by write is what check sees.
    const OleVariant application = ApplicationWithWorkbook();
    write(application);
    check(application);
}

void TestObjectModel::refusesWithAPlainMessage_data()
{
    QTest::addColumn<Step>("step");
    QTest::addColumn<QString>("message");

    // Wraps a step so the active workbook is closed before it runs; step is captured by value
    // because the Step outlives this function in the test table.
    const auto noWorkbook = [](const Step &step) {
        return Step([step](const OleVariant &a) {
            a.Call("ActiveWorkbook").Call("Close");
            step(a);
        });
    };
    // Messages name the kind of object asked: application, worksheet, column range or workbook.
    QTest::newRow("unknown member of the application") << Step([](const OleVariant &a) { a.Get("Visible"); })
                                                       << "The spreadsheet application has no member \"Visible\"";
    QTest::newRow("unknown member of a worksheet")
        << Step([](const OleVariant &a) { Sheet(a, 1).Call("Delete"); }) << "The worksheet has no member \"Delete\"";
    QTest::newRow("unknown member of a column")
        << Step([](const OleVariant &a) { Sheet(a, 1).Get("Columns", {1}).Put("Hidden", {}, 1); })
        << "The column range has no member \"Hidden\"";
    QTest::newRow("unknown member of a workbook")
        << Step([](const OleVariant &a) { a.Call("ActiveWorkbook").Call("Save"); })
        << "The workbook has no member \"Save\"";
    // Valid sheet indexes are 1 to 3 after one Add, so both 0 and 4 are refused with the count.
    QTest::newRow("sheet 0") << Step([](const OleVariant &a) { Sheet(a, 0); })
                             << "There is no sheet 0: the workbook has 3 sheets";
    QTest::newRow("sheet 4") << Step([](const OleVariant &a) { Sheet(a, 4); })
                             << "There is no sheet 4: the workbook has 3 sheets";
    // Sheets takes only an integer index; a sheet name in its place is refused rather than looked
    // up.
    QTest::newRow("sheet by name") << Step([](const OleVariant &a) { a.Get("Sheets", {QStringLiteral("Sheet1")}); })
                                   << "The index given to \"Sheets\" must be an integer";
    // The argument-count message lists the expected parameters in brackets after the count.
    QTest::newRow("sheets without index")
        << Step([](const OleVariant &a) { a.Get("Sheets"); }) << "\"Sheets\" takes 1 argument(s) (index), not 0";
    QTest::newRow("sheets with no workbook open")
        << noWorkbook([](const OleVariant &a) { Sheet(a, 1); }) << "There is no open workbook";
    QTest::newRow("active workbook with none open")
        << noWorkbook([](const OleVariant &a) { a.Call("ActiveWorkbook"); }) << "There is no open workbook";
    QTest::newRow("row 0") << Step([](const OleVariant &a) {
        Sheet(a, 1).Put("Cells", {0, 1}, QStringLiteral("x"));
    }) << "Row 0 is out of range: rows are numbered 1 to 1048576";
    QTest::newRow("row past the last") << Step([](const OleVariant &a) {
        Sheet(a, 1).Put("Cells", {1048577, 1}, QStringLiteral("x"));
    }) << "Row 1048577 is out of range: rows are numbered 1 to 1048576";
    // Reads are range-checked too, not only writes; here the column is negative.
    QTest::newRow("negative column") << Step([](const OleVariant &a) {
        Sheet(a, 1).Get("Cells", {1, -5});
    }) << "Column -5 is out of range: columns are numbered 1 to 16384";
    QTest::newRow("column past the last") << Step([](const OleVariant &a) { Sheet(a, 1).Get("Columns", {16385}); })
                                          << "Column 16385 is out of range: columns are numbered 1 to 16384";
    QTest::newRow("text one character too long") << Step([](const OleVariant &a) {
        Sheet(a, 1).Put("Cells", {1, 1}, QString(32768, QLatin1Char('x')));
    }) << "A cell holds at most 32767 characters; the text has 32768";
    // QChar(0xD83D) is a high surrogate with no low half after it; its position is given from 1,
    // so after "ab" it is 3.
    QTest::newRow("half a surrogate pair") << Step([](const OleVariant &a) {
        Sheet(a, 1).Put("Cells", {1, 1}, QStringLiteral("ab") + QChar(0xD83D));
    }) << "The cell text has a character that cannot be stored in a file (U+D83D at position 3)";
    // Value() of a sheet is an object, which a cell refuses; only strings and integers are stored.
    QTest::newRow("cell value an object") << Step([](const OleVariant &a) {
        Sheet(a, 1).Put("Cells", {1, 1}, Sheet(a, 2).Value());
    }) << "The value given to \"Cells\" must be a string or an integer";
    QTest::newRow("cell row as text") << Step([](const OleVariant &a) {
        Sheet(a, 1).Put("Cells", {QStringLiteral("1"), 1}, 1);
    }) << "The row given to \"Cells\" must be an integer";
    // For Put the value counts as an argument: {1} plus the value makes 2, but Cells needs row,
    // column and value, 3.
    QTest::newRow("cells without column") << Step([](const OleVariant &a) { Sheet(a, 1).Put("Cells", {1}, 1); })
                                          << "\"Cells\" takes 3 argument(s) (row, column, value), not 2";
    QTest::newRow("width too large") << Step([](const OleVariant &a) {
        Sheet(a, 1).Get("Columns", {1}).Put("ColumnWidth", {}, 256);
    }) << "Column width 256 is out of range: widths are 0 to 255 characters";
    QTest::newRow("negative width") << Step([](const OleVariant &a) {
        Sheet(a, 1).Get("Columns", {1}).Put("ColumnWidth", {}, -1);
    }) << "Column width -1 is out of range: widths are 0 to 255 characters";
    QTest::newRow("width as text") << Step([](const OleVariant &a) {
        Sheet(a, 1).Get("Columns", {1}).Put("ColumnWidth", {}, QStringLiteral("15"));
    }) << "The column width given to \"ColumnWidth\" must be an integer";
    // 256 zeros, one more than the 255 a number format may hold; the message quotes the whole
    // format.
    const QString tooLong(256, QLatin1Char('0'));
    QTest::newRow("number format too long")
        << Step([tooLong](const OleVariant &a) { Sheet(a, 1).Get("Columns", {1}).Put("NumberFormat", {}, tooLong); })
        << "Number format \"" + tooLong + "\" is not allowed: a number format has at most 255 characters";
    QTest::newRow("number format with a line break") << Step([](const OleVariant &a) {
        Sheet(a, 1).Get("Columns", {1}).Put("NumberFormat", {}, QStringLiteral("0\n0"));
    }) << "Number format \"0\n0\" is not allowed: number formats may not contain control characters";
    // Methods such as Add and read-only properties such as Columns give the same message when
    // assigned.
    QTest::newRow("assigning a method") << Step([](const OleVariant &a) { a.Call("WorkBooks").Put("Add", {}, 1); })
                                        << "\"Add\" cannot be assigned";
    QTest::newRow("assigning a read-only property")
        << Step([](const OleVariant &a) { Sheet(a, 1).Put("Columns", {1}, 1); }) << "\"Columns\" cannot be assigned";
    QTest::newRow("add with an argument") << Step([](const OleVariant &a) { a.Call("WorkBooks").Call("Add", {1}); })
                                          << "\"Add\" takes 0 argument(s), not 1";
    QTest::newRow("saveas without a name") << Step([](const OleVariant &a) { a.Call("ActiveWorkbook").Call("SaveAs"); })
                                           << "\"SaveAs\" takes 1 argument(s) (file name), not 0";
    QTest::newRow("saveas with a number")
        << Step([](const OleVariant &a) { a.Call("ActiveWorkbook").Call("SaveAs", {7}); })
        << "The file name given to \"SaveAs\" must be a string";
    // A null QString is a string, so it passes the type check and is refused only for being empty.
    QTest::newRow("saveas with an empty name")
        << Step([](const OleVariant &a) { a.Call("ActiveWorkbook").Call("SaveAs", {QString()}); })
        << "Cannot write \"\": no file name was given";
    // Name gives a plain string, so asking it for a member fails the same way as asking an empty
    // OleVariant.
    QTest::newRow("member of a value that is no object")
        << Step([](const OleVariant &a) { Sheet(a, 1).Get("Name").Get("Length"); })
        << "Cannot use \"Length\": the value is not an object";
    QTest::newRow("member of an empty value") << Step([](const OleVariant &) { OleVariant().Call("Quit"); })
                                              << "Cannot use \"Quit\": the value is not an object";
}

void TestObjectModel::refusesWithAPlainMessage()
{
    QFETCH(Step, step);
    QFETCH(QString, message);
    const OleVariant application = ApplicationWithWorkbook();
    // FailureOf gives "(no error)" when nothing is thrown, so a step that wrongly succeeds fails
    // this comparison.
    QCOMPARE(FailureOf([&] { step(application); }), message);
}

// Sets a known cell, width and format, then tries a refused write of each kind against them.
void TestObjectModel::refusedWritesChangeNothing()
{
    const OleVariant application = ApplicationWithWorkbook();
    const OleVariant sheet = Sheet(application, 1);
    const OleVariant column = sheet.Get("Columns", {2});
    sheet.Put("Cells", {1, 2}, QStringLiteral("kept"));
    column.Put("ColumnWidth", {}, 15);
    column.Put("NumberFormat", {}, QStringLiteral("@"));

    // The messages are dropped; only the state left afterwards is checked below.
    FailureOf([&] { sheet.Put("Cells", {1, 2}, QString(32768, QLatin1Char('x'))); });
    FailureOf([&] { sheet.Put("Cells", {1, 2}, sheet.Value()); });
    FailureOf([&] { column.Put("ColumnWidth", {}, 300); });
    FailureOf([&] { column.Put("NumberFormat", {}, QString(300, QLatin1Char('0'))); });
    // "/" is one of the characters barred from sheet names.
    FailureOf([&] { sheet.Put("Name", {}, QStringLiteral("a/b")); });

    QCOMPARE(sheet.Get("Cells", {1, 2}).Value(), AutomationValue(QStringLiteral("kept")));
    QCOMPARE(column.Get("ColumnWidth").Value(), AutomationValue(15));
    QCOMPARE(column.Get("NumberFormat").Value(), AutomationValue(QStringLiteral("@")));
    // The refused rename leaves the name the workbook was created with.
    QCOMPARE(SheetName(application, 1), QStringLiteral("Sheet1"));
}

void TestObjectModel::sheetNameRules_data()
{
    QTest::addColumn<int>("sheet");
    QTest::addColumn<QString>("name");
    // For refused names only the rule is listed; sheetNameRules wraps it in the full message with
    // the name.
    QTest::addColumn<QString>("ruleBroken");  // empty when the name is accepted

    QTest::newRow("31 characters") << 1 << QString(31, QLatin1Char('n')) << "";
    QTest::newRow("32 characters") << 1 << QString(32, QLatin1Char('n')) << "sheet names have 1 to 31 characters";
    QTest::newRow("empty") << 1 << ""
                           << "sheet names have 1 to 31 characters";
    // One row per barred character, seven in all, each between an A and a B.
    for (const char *forbidden : {"[", "]", ":", "*", "?", "/", "\\"}) {
        QTest::addRow("contains %s", forbidden) << 1 << QStringLiteral("A%1B").arg(QLatin1String(forbidden))
                                                << "sheet names may not contain [ ] : * ? / \\";
    }
    QTest::newRow("leading apostrophe") << 1 << "'Results"
                                        << "sheet names may not begin or end with an apostrophe";
    QTest::newRow("trailing apostrophe") << 1 << "Results'"
                                         << "sheet names may not begin or end with an apostrophe";
    // An apostrophe is refused only at the start or the end.
    QTest::newRow("apostrophe inside") << 1 << "Rack's results"
                                       << "";
    // Names clash without regard to case, and the message quotes the spelling of the sheet already
    // there.
    QTest::newRow("another sheet's name in other case") << 1 << "sHEET2"
                                                        << "the workbook already has a sheet named \"Sheet2\"";
    // A sheet may take its own name again, in any case, since the only clash is with itself.
    QTest::newRow("its own name again") << 2 << "Sheet2"
                                        << "";
    QTest::newRow("its own name in other case") << 2 << "SHEET2"
                                                << "";
    // Names outside Latin script are accepted as they are.
    QTest::newRow("Chinese") << 3 << QString::fromUtf8("\xe6\xa0\xb7\xe5\x93\x81\xe7\xbb\x93\xe6\x9e\x9c") << "";
    // 31 copies of one character from the Basic Multilingual Plane stay within the 31-character
    // limit.
    QTest::newRow("31 Chinese characters") << 3 << QString(31, QChar(0x6837)) << "";
    QTest::newRow("tab") << 1 << "A\tB"
                         << "sheet names may not contain control characters";
    // U+FFFF is a noncharacter; it is refused for storage, separately from the control-character
    // rule.
    QTest::newRow("noncharacter U+FFFF") << 1 << QStringLiteral("A") + QChar(0xFFFF)
                                         << "it contains a character that cannot be stored in a file";
}

void TestObjectModel::sheetNameRules()
{
    QFETCH(int, sheet);
    QFETCH(QString, name);
    QFETCH(QString, ruleBroken);
    const OleVariant application = ApplicationWithWorkbook();
    // Kept so a refused rename can be shown to leave the old name in place.
    const QString before = SheetName(application, sheet);
    const QString failure = FailureOf([&] { Sheet(application, sheet).Put("Name", {}, name); });
    if (ruleBroken.isEmpty()) {
        QCOMPARE(failure, QStringLiteral("(no error)"));
        QCOMPARE(SheetName(application, sheet), name);
    } else {
        // Full message for a refused name: the name quoted, then the broken rule after a colon.
        QCOMPARE(failure, QStringLiteral("Sheet name \"%1\" is not allowed: %2").arg(name, ruleBroken));
        QCOMPARE(SheetName(application, sheet), before);
    }
}

void TestObjectModel::workbooksOpenCloseAndQuit()
{
    // A new application has no workbook, so even ActiveWorkbook is refused.
    const OleVariant application = CreateOleObject(QStringLiteral("Excel.application"));
    QCOMPARE(FailureOf([&] { application.Call("ActiveWorkbook"); }), QStringLiteral("There is no open workbook"));

    const OleVariant first = application.Call("WorkBooks").Call("Add");
    QCOMPARE((QStringList{SheetName(application, 1), SheetName(application, 2), SheetName(application, 3)}),
             (QStringList{"Sheet1", "Sheet2", "Sheet3"}));
    Sheet(application, 1).Put("Name", {}, QStringLiteral("First"));
    // Held across the later closes to show that an object outlives its workbook but then refuses
    // every use.
    const OleVariant firstSheet = Sheet(application, 1);

    // The new workbook becomes the active one, with sheets of its own.
    const OleVariant second = application.Call("WorkBooks").Call("Add");
    // Sheets resolves against the active workbook, which is now the second one, so its sheet 1
    // still has the default name although the first workbook's was renamed.
    QCOMPARE(SheetName(application, 1), QStringLiteral("Sheet1"));
    Sheet(application, 1).Put("Name", {}, QStringLiteral("Second"));
    application.Call("ActiveWorkbook").Call("Close");
    // second still refers to the workbook just closed, so SaveAs on it is refused rather than
    // writing a file.
    QCOMPARE(FailureOf([&] { second.Call("SaveAs", {QStringLiteral("never.xlsx")}); }),
             QStringLiteral("The workbook has been closed"));

    // Closing the active workbook leaves the remaining one active.
    QCOMPARE(SheetName(application, 1), QStringLiteral("First"));
    // Closing through a held workbook object works as well as through ActiveWorkbook.
    first.Call("Close");
    QCOMPARE(FailureOf([&] { firstSheet.Get("Name"); }), QStringLiteral("The workbook has been closed"));
    // With both workbooks closed, sheet lookups fail for lack of a workbook, not for a bad index.
    QCOMPARE(FailureOf([&] { Sheet(application, 1); }), QStringLiteral("There is no open workbook"));

    application.Call("WorkBooks").Call("Add");
    const OleVariant open = Sheet(application, 1);
    application.Call("quit");
    // After quit, objects obtained before it and the application itself all report that it has
    // quit.
    QCOMPARE(FailureOf([&] { open.Get("Name"); }), QStringLiteral("The spreadsheet application has quit"));
    QCOMPARE(FailureOf([&] { application.Call("WorkBooks"); }), QStringLiteral("The spreadsheet application has quit"));

    // Each object created is an application of its own.
    const OleVariant fresh = CreateOleObject(QStringLiteral("Excel.application"));
    // The earlier quit does not carry over; the new application simply has no workbook yet.
    QCOMPARE(FailureOf([&] { fresh.Call("ActiveWorkbook"); }), QStringLiteral("There is no open workbook"));
}

void TestObjectModel::registryFindsServersWithoutRegardToCase_data()
{
    QTest::addColumn<QString>("progId");
    QTest::addColumn<QString>("message");  // empty when a server is found
    QTest::newRow("as the workstation asks") << "Excel.application"
                                             << "";
    QTest::newRow("upper case") << "EXCEL.APPLICATION"
                                << "";
    QTest::newRow("unknown server") << "Foo.application"
                                    << "No automation server is registered as \"Foo.application\"";
    // An empty id is quoted as "" in the message rather than given special treatment.
    QTest::newRow("empty") << ""
                           << "No automation server is registered as \"\"";
    // Ids are not trimmed: the trailing blank makes this a different, unregistered id.
    QTest::newRow("trailing blank") << "Excel.application "
                                    << "No automation server is registered as \"Excel.application \"";
}

void TestObjectModel::registryFindsServersWithoutRegardToCase()
{
    QFETCH(QString, progId);
    QFETCH(QString, message);
    // Declared outside so the lambda can assign it; on failure it stays default-constructed and is
    // not used.
    OleVariant application;
    const QString failure = FailureOf([&] { application = CreateOleObject(progId); });
    if (message.isEmpty()) {
        QCOMPARE(failure, QStringLiteral("(no error)"));
        // A found server must also work, not just be created.
        QVERIFY(application.Call("WorkBooks").Call("Add").IsObject());
    } else {
        QCOMPARE(failure, message);
    }
}

void TestObjectModel::registryServerCanBeReplacedAndRestored()
{
    // The registry outlives this test, and a failed QCOMPARE returns early, so the guard puts
    // Excel.application back and removes Test.server however the test ends.
    const auto restore = qScopeGuard([] {
        RegisterAutomationServer(QStringLiteral("Excel.application"), &NewSpreadsheetApplication);
        RegisterAutomationServer(QStringLiteral("Test.server"), {});
    });
    int calls = 0;
    // Registering under another case replaces the entry for Excel.application, since the lookup
    // below finds the counting server.
    RegisterAutomationServer(QStringLiteral("excel.APPLICATION"),
                             [&calls] { return std::make_shared<CountingServer>(&calls); });
    const OleVariant wrapped = CreateOleObject(QStringLiteral("Excel.application"));
    // WorkBooks goes through the application; Add goes to the object WorkBooks returned.
    wrapped.Call("WorkBooks").Call("Add");
    QCOMPARE(SheetName(wrapped, 3), QStringLiteral("Sheet3"));
    // WorkBooks and Sheets: the objects they return answer the rest themselves.
    QCOMPARE(calls, 2);

    // Registering the plain factory again drops the wrapper, so the new application's call leaves
    // the count at 2.
    RegisterAutomationServer(QStringLiteral("Excel.application"), &NewSpreadsheetApplication);
    CreateOleObject(QStringLiteral("Excel.application")).Call("WorkBooks");
    QCOMPARE(calls, 2);

    // A factory that returns an empty pointer counts as a server that did not start; the message
    // quotes the id as the caller spelt it.
    RegisterAutomationServer(QStringLiteral("Test.server"), [] { return std::shared_ptr<AutomationDispatch>(); });
    QCOMPARE(FailureOf([] { CreateOleObject(QStringLiteral("test.server")); }),
             QStringLiteral("The automation server \"test.server\" did not start"));
    // An empty function removes the registration, and the lookup ignores case, so "TEST.SERVER"
    // removes what was registered as "Test.server".
    RegisterAutomationServer(QStringLiteral("TEST.SERVER"), {});
    QCOMPARE(FailureOf([] { CreateOleObject(QStringLiteral("Test.server")); }),
             QStringLiteral("No automation server is registered as \"Test.server\""));
}

// Builds a main that runs the test object under a QCoreApplication, with no GUI.
QTEST_GUILESS_MAIN(TestObjectModel)
#include "test_object_model.moc"
