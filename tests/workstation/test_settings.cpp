// Config.ini through Settings and TemplateStore, and the two faces' texts.
#include <QDir>
#include <QTemporaryDir>
#include <QTest>

#include <functional>
#include <map>

#include "settings/captions.h"
#include "settings/settings.h"
#include "settings/template_store.h"
#include "workstation_test_support.h"

namespace {

// A settings file of its own for one test.
struct ConfigFile {
    // dir is declared before path, so it is constructed first; path's initializer calls
    // dir.filePath and needs the directory to exist.
    QTemporaryDir dir;
    QString path = dir.filePath(QStringLiteral("Config.ini"));

    explicit ConfigFile(const QByteArray &bytes = QByteArray())
    {
        // A null array means "no file": nothing is written and the path stays absent. An empty but
        // non-null array would instead create an empty file.
        if (!bytes.isNull())
            writeBytes(path, bytes);
    }
    QByteArray bytes() const { return readBytes(path); }
};

// Copies the values into a QStringList so that QCOMPARE can print both sides when they differ.
QStringList textsOf(const TemplateValues &values)
{
    return QStringList(values.begin(), values.end());
}

// "Key=Value" lines of one template, in the order in which it is saved.
QStringList templateLines(const QStringList &values)
{
    // Order and spelling ("B2Widht") are the keys the store writes; readingATemplate row 4 shows
    // that "B2Width" is not read.
    const QStringList keys = QStringLiteral("BoxCount B1Top B1Height B1Left B1Width B1Row B1Column B1Radial "
                                            "B2Top B2Height B2Left B2Widht B2Row B2Column B2Radial").split(' ');
    QStringList lines;
    for (qsizetype k = 0; k < keys.size(); ++k)
        lines.append(keys[k] + QLatin1Char('=') + values.value(k));
    return lines;
}

// Fifteen values in the saved key order: BoxCount, then seven for box 1 and seven for box 2.
const TemplateValues kSomeValues = {"1", "10", "20", "30", "40", "8", "12", "5", "50", "60", "70", "80", "9", "11", "6"};

using Accessor = std::function<QString(const Settings &)>;
// Turns a row's accessor name into a getter returning text, so one data-driven test covers the
// strings, the bool (as "0"/"1") and the int column widths.
const std::map<QString, Accessor> &accessors()
{
    static const std::map<QString, Accessor> map = {
        {"ScannerId", [](const Settings &s) { return s.ScannerId(); }},
        {"Language", [](const Settings &s) { return s.Language(); }},
        {"DefaultTemplateDesc", [](const Settings &s) { return s.DefaultTemplateDesc(); }},
        {"TemplateList", [](const Settings &s) { return s.TemplateList(); }},
        {"ExportFilter", [](const Settings &s) { return s.ExportFilter(); }},
        {"MergeExport", [](const Settings &s) { return QString::number(int(s.MergeExport())); }},
        {"ColumnWidth0", [](const Settings &s) { return QString::number(s.ColumnWidth(0)); }},
        {"ColumnWidth1", [](const Settings &s) { return QString::number(s.ColumnWidth(1)); }},
        {"ColumnWidth2", [](const Settings &s) { return QString::number(s.ColumnWidth(2)); }},
    };
    return map;
}

using Setter = std::function<bool(Settings &, const QString &)>;
// Seven setters, ColumnWidth0 and ColumnWidth1 having none; settersReportWhatIsNotStored walks all
// of them in the map's key order.
const std::map<QString, Setter> &setters()
{
    static const std::map<QString, Setter> map = {
        {"ScannerId", [](Settings &s, const QString &v) { return s.SetScannerId(v); }},
        {"Language", [](Settings &s, const QString &v) { return s.SetLanguage(v); }},
        {"DefaultTemplateDesc", [](Settings &s, const QString &v) { return s.SetDefaultTemplateDesc(v); }},
        {"TemplateList", [](Settings &s, const QString &v) { return s.SetTemplateList(v); }},
        {"ExportFilter", [](Settings &s, const QString &v) { return s.SetExportFilter(v); }},
        {"MergeExport", [](Settings &s, const QString &v) { return s.SetMergeExport(v == QLatin1String("1")); }},
        {"ColumnWidth2", [](Settings &s, const QString &v) { return s.SetColumnWidth(2, v.toInt()); }},
    };
    return map;
}

using Message = std::function<QString(const Captions &)>;
// Each message gets fixed arguments so its full expected text can be written in a row; "R%2"
// checks that a name containing "%2" is not taken as a placeholder.
const std::map<QString, Message> &messages()
{
    static const std::map<QString, Message> map = {
        {"DefaultTemplateSaved", [](const Captions &c) { return c.DefaultTemplateSaved(); }},
        {"TemplateSaved", [](const Captions &c) { return c.TemplateSaved(); }},
        {"ExportDone", [](const Captions &c) { return c.ExportDone(); }},
        {"ExportFailed", [](const Captions &c) { return c.ExportFailed(QStringLiteral("disk full")); }},
        {"PictureNotSaved", [](const Captions &c) { return c.PictureNotSaved(QStringLiteral("\"a.bmp\": denied")); }},
        {"DecoderNotLoaded", [](const Captions &c) { return c.DecoderNotLoaded(QStringLiteral("L.so"), QStringLiteral("why")); }},
        {"TemplateNotStored", [](const Captions &c) { return c.TemplateNotStored(QStringLiteral("R%2"), QStringLiteral("C.ini")); }},
        {"MergeSettingNotStored", [](const Captions &c) { return c.MergeSettingNotStored(QStringLiteral("C.ini")); }},
        {"ScannerChoiceNotStored", [](const Captions &c) { return c.ScannerChoiceNotStored(QStringLiteral("C.ini")); }},
        {"TemplateNameRefused", [](const Captions &c) { return c.TemplateNameRefused(TemplateNameProblem::OuterBlanks); }},
        {"ScanFailed", [](const Captions &c) { return c.ScanFailed({ScanFailure::BoxOutsideScan, 2, "x", {}}); }},
        {"GridHeaders2", [](const Captions &c) { return c.GridHeaders(2).join(QLatin1Char('|')); }},
        {"GridHeaders1", [](const Captions &c) { return c.GridHeaders(1).join(QLatin1Char('|')); }},
    };
    return map;
}

// CRLF language file with MSG01, MSG03, grid captions and one button caption; it has no MSG02, so
// the English DefaultTemplateSaved comes out empty.
const QByteArray kDesc = crlf({"[Desc]", "MSG01=Exported.", "MSG03=Template kept.", "Cells100=No.",
                               "Cells110=Place", "Cells120=Code 1", "Cells220=Code 2", "Btn_ReadAll=READ"});

}  // namespace

class TestSettings : public QObject {
    Q_OBJECT

private slots:
    void settingsReadWithTheirDefaults_data();
    void settingsReadWithTheirDefaults();
    void settersWriteOneLineOfBasicConfig_data();
    void settersWriteOneLineOfBasicConfig();
    void settersReportWhatIsNotStored();
    void templateNamesOfAList_data();
    void templateNamesOfAList();
    void removingANameTakesWholeEntriesOnly_data();
    void removingANameTakesWholeEntriesOnly();
    void readingATemplate_data();
    void readingATemplate();
    void savingWritesTheSameBytesAsEver_data();
    void savingWritesTheSameBytesAsEver();
    void deletingTakesTheEntryThenTheSection_data();
    void deletingTakesTheEntryThenTheSection();
    void facesAndCaptions_data();
    void facesAndCaptions();
    void messagesOfBothFaces_data();
    void messagesOfBothFaces();
};

void TestSettings::settingsReadWithTheirDefaults_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QString>("accessor");
    QTest::addColumn<QString>("expected");
    // none is a null array (no file at all), while empty has only the section header and no keys;
    // both rows must give the defaults.
    const QByteArray none;
    const QByteArray empty = crlf({"[BasicConfig]"});
    int row = 0;
    // The counter keeps row names distinct when an accessor repeats, e.g. "3: Language".
    auto add = [&row](const QByteArray &file, const char *accessor, const QString &expected) {
        QTest::addRow("%d: %s", ++row, accessor) << file << QString::fromLatin1(accessor) << expected;
    };
    add(none, "ScannerId", QString());
    add(none, "Language", "Chinese");
    add(empty, "Language", "Chinese");
    // A key that is present but empty reads as empty, not as the default; the default applies only
    // when the key is absent.
    add(crlf({"[BasicConfig]", "Language="}), "Language", QString());
    // Section and key match without regard to letter case, and the value is trimmed: "LANGUAGE =
    // English " reads "English".
    add(crlf({"[basicconfig]", "LANGUAGE = English "}), "Language", "English");
    add(none, "DefaultTemplateDesc", QString());
    add(none, "TemplateList", QString());
    // Trimming removes only the outer blanks: " A;B; " reads "A;B;".
    add(crlf({"[BasicConfig]", "TemplateLst= A;B; "}), "TemplateList", "A;B;");
    add(none, "ExportFilter", Settings::DefaultExportFilter());
    add(crlf({"[BasicConfig]", "FilterName="}), "ExportFilter", QString());
    add(none, "MergeExport", "0");
    add(crlf({"[BasicConfig]", "MergeExport=1"}), "MergeExport", "1");
    // Only "1" turns MergeExport on; any other text, such as "yes", reads as off.
    add(crlf({"[BasicConfig]", "MergeExport=yes"}), "MergeExport", "0");
    add(none, "ColumnWidth0", "32");
    add(none, "ColumnWidth1", "30");
    add(none, "ColumnWidth2", "128");
    // ColumnWidth(i) reads key ColumnWidth0(i+1), e.g. index 0 reads ColumnWidth01. Text that is
    // not a number falls back to the default 32, while a negative number such as -7 is returned as
    // read.
    add(crlf({"[BasicConfig]", "ColumnWidth01=wide"}), "ColumnWidth0", "32");
    add(crlf({"[BasicConfig]", "ColumnWidth03=-7"}), "ColumnWidth2", "-7");
    add(readBytes(shippedFile("Config.ini")), "ColumnWidth1", "40");
    add(readBytes(shippedFile("Config.ini")), "ScannerId", "CanoScan 9000F");
    // Another section's key of the same name is not the setting.
    add(crlf({"[Other]", "ScannerID=X", "[BasicConfig]"}), "ScannerId", QString());
}

void TestSettings::settingsReadWithTheirDefaults()
{
    QFETCH(QByteArray, file);
    QFETCH(QString, accessor);
    QFETCH(QString, expected);
    // ConfigFile must outlive the Settings reads, because its temporary directory is deleted
    // together with it.
    const ConfigFile config(file);
    const Settings settings(config.path);
    // std::map::at throws for an unknown name, so a mistyped row fails loudly instead of comparing
    // an empty result.
    QCOMPARE(accessors().at(accessor)(settings), expected);
}

void TestSettings::settersWriteOneLineOfBasicConfig_data()
{
    QTest::addColumn<QString>("setter");
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("line");  // the line that replaces the shipped one
    // The shipped line that the set value is expected to replace.
    QTest::addColumn<QString>("replaced");
    QTest::newRow("1: ScannerId") << "ScannerId" << "Lab Scanner" << "ScannerID=Lab Scanner" << "ScannerID=CanoScan 9000F";
    QTest::newRow("2: Language") << "Language" << "Chinese" << "Language=Chinese" << "Language=English";
    QTest::newRow("3: DefaultTemplateDesc") << "DefaultTemplateDesc" << "" << "DefaultTemplateDesc="
                                            << "DefaultTemplateDesc=Rack100-100";
    QTest::newRow("4: TemplateList") << "TemplateList" << "A;" << "TemplateLst=A;" << "TemplateLst=Rack100-96;Rack100-100;";
    QTest::newRow("5: ExportFilter") << "ExportFilter" << "Book(*.xlsx)|*.xlsx" << "FilterName=Book(*.xlsx)|*.xlsx"
                                     << "FilterName=Excel(*.xlsx)|*.xlsx|Excel(*.xls)|*.xls|Excel(*.csv)|*.csv";
    QTest::newRow("6: MergeExport on") << "MergeExport" << "1" << "MergeExport=1" << "MergeExport=0";
    // This row writes the value that is already there, so the expected bytes equal the shipped
    // file unchanged.
    QTest::newRow("7: MergeExport off") << "MergeExport" << "0" << "MergeExport=0" << "MergeExport=0";
    // The setter index follows the same +1 naming as reading: ColumnWidth(2) writes ColumnWidth03.
    QTest::newRow("8: ColumnWidth03") << "ColumnWidth2" << "90" << "ColumnWidth03=90" << "ColumnWidth03=133";
}

void TestSettings::settersWriteOneLineOfBasicConfig()
{
    QFETCH(QString, setter);
    QFETCH(QString, value);
    QFETCH(QString, line);
    QFETCH(QString, replaced);
    const QByteArray shipped = readBytes(shippedFile("Config.ini"));
    const ConfigFile config(shipped);
    Settings settings(config.path);
    QVERIFY(setters().at(setter)(settings, value));
    QByteArray expected = shipped;
    // Swapping one CRLF-terminated line in the shipped bytes means any other change to the file
    // fails the compare: reordered keys, altered line endings or added keys. Including "\r\n" in
    // the match keeps it from hitting a longer line that starts the same way.
    expected.replace(replaced.toUtf8() + "\r\n", line.toUtf8() + "\r\n");
    QCOMPARE(config.bytes(), expected);
}

void TestSettings::settersReportWhatIsNotStored()
{
    // A directory in the file's place: nothing can be stored, and every
    // setter says so.
    QTemporaryDir dir;
    // A directory in place of the file makes every write fail, while the path itself still exists.
    QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("Config.ini")));
    Settings settings(dir.filePath(QStringLiteral("Config.ini")));
    int row = 0;
    // The structured binding walks the map in key order, so the row numbers in failure messages
    // are stable.
    for (const auto &[name, set] : setters()) {
        ++row;
        // "1" is a value every setter accepts as input: MergeExport turns on and ColumnWidth2
        // becomes 1. A false result must therefore come from the failed write.
        QVERIFY2(!set(settings, QStringLiteral("1")), qPrintable(QStringLiteral("row %1: %2").arg(row).arg(name)));
    }
    // A value that cannot be kept on one line is refused, the file untouched.
    const ConfigFile config(readBytes(shippedFile("Config.ini")));
    Settings writable(config.path);
    // A value with an embedded newline must be refused before anything is written; the byte
    // compare that follows proves the file was not touched.
    QVERIFY(!writable.SetScannerId(QStringLiteral("two\nlines")));
    QCOMPARE(config.bytes(), readBytes(shippedFile("Config.ini")));
}

void TestSettings::templateNamesOfAList_data()
{
    QTest::addColumn<QString>("list");
    QTest::addColumn<QStringList>("names");
    QTest::newRow("1: shipped") << "Rack100-96;Rack100-100;" << QStringList{"Rack100-96", "Rack100-100"};
    // Only text followed by ';' counts as a name, so "A;B" yields just "A".
    QTest::newRow("2: no final ';': the last is no name") << "A;B" << QStringList{"A"};
    QTest::newRow("3: blank entries skipped") << "A; ;;B;" << QStringList{"A", "B"};
    // Blanks before a name are dropped and blanks after it are kept: " B " becomes "B ".
    QTest::newRow("4: blanks around names dropped, inside kept") << "  A; B ;C D;" << QStringList{"A", "B ", "C D"};
    QTest::newRow("5: empty") << "" << QStringList{};
    QTest::newRow("6: blanks only") << "   " << QStringList{};
    QTest::newRow("7: one ';'") << ";" << QStringList{};
    QTest::newRow("8: duplicates kept") << "A;A;" << QStringList{"A", "A"};
    QTest::newRow("9: text after the last ';'") << "A;B;tail" << QStringList{"A", "B"};
}

void TestSettings::templateNamesOfAList()
{
    QFETCH(QString, list);
    QFETCH(QStringList, names);
    // The static parser is checked first, then the same list read through a Load() from a file.
    QCOMPARE(TemplateStore::NamesIn(list), names);
    // The store parses what the file holds, trimmed as every value is.
    const ConfigFile config(crlf({"[BasicConfig]", "TemplateLst=" + list}));
    Settings settings(config.path);
    TemplateStore store(settings);
    store.Load();
    // The file value is trimmed on reading, so "  A; B ;C D;" is listed as "A; B ;C D;". Names
    // still match the untrimmed parse because leading blanks are dropped anyway.
    QCOMPARE(store.List(), list.trimmed());
    QCOMPARE(store.Names(), names);
}

void TestSettings::removingANameTakesWholeEntriesOnly_data()
{
    QTest::addColumn<QString>("list");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("remaining");
    QTest::newRow("1: first") << "A;B;C;" << "A" << "B;C;";
    QTest::newRow("2: middle") << "A;B;C;" << "B" << "A;C;";
    QTest::newRow("3: last") << "A;B;C;" << "C" << "A;B;";
    // Removal matches whole entries only: "Rack1" must not cut the tail off "ARack1;".
    QTest::newRow("4: a longer name ending alike stays") << "ARack1;Rack1;" << "Rack1" << "ARack1;";
    QTest::newRow("5: only the longer name: nothing") << "ARack1;B;" << "Rack1" << "ARack1;B;";
    // The entry " Rack1;" is matched after its blank and removed, but the blank itself stays:
    // "ARack1;B; Rack1;" becomes "ARack1;B; ".
    QTest::newRow("6: after blanks") << "ARack1;B; Rack1;" << "Rack1" << "ARack1;B; ";
    QTest::newRow("7: absent") << "A;B;" << "C" << "A;B;";
    // Only the first matching entry goes; the later "A;" remains.
    QTest::newRow("8: the first of two") << "A;B;A;" << "A" << "B;A;";
    // A trailing "B" has no ';' after it, so it is no entry and is left in place.
    QTest::newRow("9: no final ';': not an entry") << "A;B" << "B" << "A;B";
    QTest::newRow("10: letter case matters") << "A;B;" << "a" << "A;B;";
}

void TestSettings::removingANameTakesWholeEntriesOnly()
{
    QFETCH(QString, list);
    QFETCH(QString, name);
    QFETCH(QString, remaining);
    QCOMPARE(TemplateStore::WithoutName(list, name), remaining);
}

void TestSettings::readingATemplate_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QStringList>("values");
    // The built-in default's fifteen values, in templateLines order.
    const QStringList builtIn = {"2", "50", "204", "68", "204", "10", "10", "10", "280", "137", "68", "204", "9", "12", "10"};
    QStringList partly = builtIn;
    // Index 1 (B1Top) comes from "b1top=7", so keys match in any letter case.
    partly[1] = "7";
    // Index 11 is B2Widht; a stored empty value overrides the built-in one instead of falling back
    // to it.
    partly[11] = "";
    // A named template with missing keys gets BoxCount "2" and blanks, not the built-in values
    // that the default template falls back to.
    const QStringList bare = {"2", "", "", "", "", "", "", "", "", "", "", "", "", "", ""};
    QStringList bareTop = bare;
    bareTop[1] = "20";
    QTest::newRow("1: no file: the built-in default") << QByteArray() << "" << builtIn;
    // This check runs while the rows are built and pins BuiltInDefault() to the table used by rows
    // 1, 2 and 4.
    QCOMPARE(textsOf(TemplateStore::BuiltInDefault()), builtIn);
    // A blank name is trimmed to empty and reads the default template.
    QTest::newRow("2: blank name is the default") << crlf({"[DefaultBoxConfig]"}) << "   " << builtIn;
    QTest::newRow("3: stored keys win, absent ones built in")
        << crlf({"[DefaultBoxConfig]", "b1top=7", "B2Widht="}) << "" << partly;
    QTest::newRow("4: B2Width is not the key") << crlf({"[DefaultBoxConfig]", "B2Width=1"}) << "" << builtIn;
    QTest::newRow("5: named without keys") << crlf({"[Bare]", "B1Top=20"}) << "Bare" << bareTop;
    // A name with no section reads the same as a section without keys.
    QTest::newRow("6: name of no section") << QByteArray() << "Gone" << bare;
    QTest::newRow("7: the shipped default") << readBytes(shippedFile("Config.ini")) << ""
        << QStringList{"2", "18", "125", "48", "125", "10", "10", "10", "160", "125", "48", "125", "10", "10", "10"};
    // Section names match in any letter case: "RACK100-96" reads the shipped "[Rack100-96]".
    QTest::newRow("8: a shipped template, other letter case") << readBytes(shippedFile("Config.ini")) << "RACK100-96"
        << QStringList{"2", "18", "125", "48", "125", "10", "10", "10", "193", "71", "58", "104", "8", "12", "10"};
}

void TestSettings::readingATemplate()
{
    QFETCH(QByteArray, file);
    QFETCH(QString, name);
    QFETCH(QStringList, values);
    const ConfigFile config(file);
    Settings settings(config.path);
    const TemplateStore store(settings);
    QCOMPARE(textsOf(store.Read(name)), values);
}

void TestSettings::savingWritesTheSameBytesAsEver_data()
{
    QTest::addColumn<QByteArray>("before");
    QTest::addColumn<QString>("name");  // blank: the default template
    QTest::addColumn<QByteArray>("after");
    QTest::addColumn<QString>("list");  // List() afterwards
    // The fifteen "Key=Value" lines for kSomeValues, e.g. "BoxCount=1", "B1Top=10".
    const QStringList values = templateLines(textsOf(kSomeValues));
    // Into a new file the store writes [BasicConfig] with ScannerID first, then the list holding
    // just the new name, then the template section.
    QTest::newRow("1: new name into a new file")
        << QByteArray() << "My Rack"
        << crlf(QStringList{"[BasicConfig]", "ScannerID=Scan A", "TemplateLst=My Rack;", "[My Rack]"} + values)
        << "My Rack;";
    // Keys that already exist are rewritten where they stand (ScannerID, B1Top) and foreign keys
    // such as Extra are kept. The missing keys follow in save order, which is why B1Top, at index
    // 1, is cut from the appended lines.
    QTest::newRow("2: listed name: the list is not rewritten")
        << crlf({"[BasicConfig]", "TemplateLst=A;My Rack;", "ScannerID=old", "[My Rack]", "B1Top=1", "Extra=x"})
        << "My Rack"
        << crlf(QStringList{"[BasicConfig]", "TemplateLst=A;My Rack;", "ScannerID=Scan A", "[My Rack]",
                            "B1Top=10", "Extra=x"}
                + QStringList(values.mid(0, 1)) + values.mid(2))
        << "A;My Rack;";
    // The new entry is appended as "B;" straight after the existing text, so "A" becomes "AB;"; no
    // separator is inserted.
    QTest::newRow("3: appended after a list without its final ';'")
        << crlf({"[BasicConfig]", "TemplateLst=A"}) << "B"
        << crlf(QStringList{"[BasicConfig]", "TemplateLst=AB;", "ScannerID=Scan A", "[B]"} + values) << "AB;";
    // Saving the default leaves the list alone but still writes ScannerID, and fills
    // [DefaultBoxConfig].
    QTest::newRow("4: the default template")
        << crlf({"[BasicConfig]", "TemplateLst=A;"}) << ""
        << crlf(QStringList{"[BasicConfig]", "TemplateLst=A;", "ScannerID=Scan A", "[DefaultBoxConfig]"} + values)
        << "A;";
}

void TestSettings::savingWritesTheSameBytesAsEver()
{
    QFETCH(QByteArray, before);
    QFETCH(QString, name);
    QFETCH(QByteArray, after);
    QFETCH(QString, list);
    const ConfigFile config(before);
    Settings settings(config.path);
    TemplateStore store(settings);
    store.Load();
    // A blank row name chooses SaveDefault; any other name is saved under that name.
    const bool saved = name.isEmpty() ? store.SaveDefault(QStringLiteral("Scan A"), kSomeValues)
                                      : store.Save(name, QStringLiteral("Scan A"), kSomeValues);
    QVERIFY(saved);
    QCOMPARE(config.bytes(), after);
    QCOMPARE(store.List(), list);
    if (!name.isEmpty())
        QCOMPARE(store.Read(name), kSomeValues);
}

void TestSettings::deletingTakesTheEntryThenTheSection_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("deleted");
    QTest::addColumn<QByteArray>("after");
    QTest::addColumn<QString>("list");
    const QByteArray before =
        crlf({"[BasicConfig]", "TemplateLst=ARack1;B; Rack1;", "[Rack1]", "BoxCount=1", "[ARack1]", "BoxCount=2"});
    // The whole entry " Rack1;" leaves the list and [Rack1] is removed, while [ARack1] and its key
    // stay.
    QTest::newRow("1: whole entry, its section")
        << "Rack1" << true
        << crlf({"[BasicConfig]", "TemplateLst=ARack1;B; ", "[ARack1]", "BoxCount=2"}) << "ARack1;B; ";
    // A name that is listed but has no section still returns true; only its list entry goes.
    QTest::newRow("2: listed without a section") << "B" << true
        << crlf({"[BasicConfig]", "TemplateLst=ARack1; Rack1;", "[Rack1]", "BoxCount=1", "[ARack1]", "BoxCount=2"})
        << "ARack1; Rack1;";
    // A blank name is refused with false, and the file and list stay exactly as before.
    QTest::newRow("3: blank name: the default stays") << " " << false << before << "ARack1;B; Rack1;";
}

void TestSettings::deletingTakesTheEntryThenTheSection()
{
    QFETCH(QString, name);
    QFETCH(bool, deleted);
    QFETCH(QByteArray, after);
    QFETCH(QString, list);
    // The same bytes as the data function's before, built again here because that value is not a
    // data column.
    const ConfigFile config(
        crlf({"[BasicConfig]", "TemplateLst=ARack1;B; Rack1;", "[Rack1]", "BoxCount=1", "[ARack1]", "BoxCount=2"}));
    Settings settings(config.path);
    TemplateStore store(settings);
    store.Load();
    QCOMPARE(store.Delete(name), deleted);
    QCOMPARE(config.bytes(), after);
    QCOMPARE(store.List(), list);
}

void TestSettings::facesAndCaptions_data()
{
    QTest::addColumn<QString>("language");
    QTest::addColumn<bool>("chinese");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("caption");
    QTest::newRow("1: English reads [Desc]") << "English" << false << "Btn_ReadAll" << "READ";
    // Keys match in any letter case.
    QTest::newRow("2: key in another letter case") << "English" << false << "btn_readall" << "READ";
    QTest::newRow("3: absent key is empty") << "English" << false << "Btn_SaveAll" << "";
    // Only "Chinese", in any letter case, picks the Chinese face; every other language, blank
    // included, is English.
    QTest::newRow("4: any other language is English") << "German" << false << "Cells100" << "No.";
    QTest::newRow("5: blank language is English") << "" << false << "Cells100" << "No.";
    // The Chinese face takes no captions from the file, so even a key present there reads empty.
    QTest::newRow("6: Chinese: the forms' own captions") << "Chinese" << true << "Btn_ReadAll" << "";
    QTest::newRow("7: Chinese in any letter case") << "CHINESE" << true << "Cells100" << "";
}

void TestSettings::facesAndCaptions()
{
    QFETCH(QString, language);
    QFETCH(bool, chinese);
    QFETCH(QString, key);
    QFETCH(QString, caption);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("LanguageDesc.ini"));
    QVERIFY(writeBytes(path, kDesc));
    const Captions captions(language, path);
    QCOMPARE(captions.Chinese(), chinese);
    QCOMPARE(captions.Language(), language);
    QCOMPARE(captions.Caption(key), caption);
    // The number of help lines is fixed whatever the face or the file.
    QCOMPARE(captions.HelpLines().size(), Captions::kHelpLineCount);
    // A missing file: every caption blank, the face the same.
    const Captions without(language, dir.filePath(QStringLiteral("absent.ini")));
    QCOMPARE(without.Chinese(), chinese);
    QCOMPARE(without.Caption(key), QString());
}

void TestSettings::messagesOfBothFaces_data()
{
    QTest::addColumn<bool>("chinese");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("text");
    int row = 0;
    auto add = [&row](bool chinese, const char *message, const QString &text) {
        // Row names carry the counter, the message and the face, e.g. "3: TemplateSaved, Chinese".
        QTest::addRow("%d: %s, %s", ++row, message, chinese ? "Chinese" : "English")
            << chinese << QString::fromLatin1(message) << text;
    };
    add(true, "DefaultTemplateSaved", QStringLiteral("保存默认模板成功！"));
    add(false, "DefaultTemplateSaved", QString());  // MSG02 absent from this file
    add(true, "TemplateSaved", QStringLiteral("保存模板成功！"));
    add(false, "TemplateSaved", "Template kept.");
    add(true, "ExportDone", QStringLiteral("Excel 文件导出完成！"));
    add(false, "ExportDone", "Exported.");
    add(true, "ExportFailed", QStringLiteral("导出失败：disk full"));
    add(false, "ExportFailed", "Export failed: disk full");
    add(true, "PictureNotSaved", QStringLiteral("图片未能保存：\"a.bmp\": denied"));
    add(false, "PictureNotSaved", "The picture was not saved: \"a.bmp\": denied");
    add(true, "DecoderNotLoaded", QStringLiteral("解码库 L.so 未能加载，无法识别条码。\nwhy"));
    add(false, "DecoderNotLoaded", "The decoder library L.so could not be loaded, so no code can be read.\nwhy");
    // A "%2" in the name is no place holder.
    add(true, "TemplateNotStored", QStringLiteral("模板“R%2”未能保存：无法写入设置文件 C.ini。"));
    add(false, "TemplateNotStored", "The template \"R%2\" could not be saved: the settings file C.ini cannot be written.");
    add(true, "MergeSettingNotStored", QStringLiteral("合并导出的设置未能保存：无法写入设置文件 C.ini。"));
    add(false, "ScannerChoiceNotStored", "The choice of scanner could not be saved: the settings file C.ini cannot be written.");
    add(true, "TemplateNameRefused", QStringLiteral("模版名称的首尾不能有空格。"));
    add(false, "TemplateNameRefused", "A template name cannot begin or end with a blank.");
    add(true, "ScanFailed", QStringLiteral("盒2超出扫描图像范围，请检查模板（x）"));
    add(false, "ScanFailed", "box 2 lies outside the scanned image; check the template (x)");
    add(true, "GridHeaders2", QStringLiteral("序号|位置|样本编号(Box2)"));
    add(true, "GridHeaders1", QStringLiteral("序号|位置|样本编号(Box1)"));
    // Later resets head box 2 with box 1's first two captions.
    add(false, "GridHeaders2", "No.|Place|Code 2");
    add(false, "GridHeaders1", "No.|Place|Code 1");
}

void TestSettings::messagesOfBothFaces()
{
    QFETCH(bool, chinese);
    QFETCH(QString, message);
    QFETCH(QString, text);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("LanguageDesc.ini"));
    QVERIFY(writeBytes(path, kDesc));
    const Captions captions(chinese ? QStringLiteral("Chinese") : QStringLiteral("English"), path);
    QCOMPARE(messages().at(message)(captions), text);
    // Built-in texts do not depend on the file; the English file-borne ones
    // are empty without it.
    const Captions builtIn = Captions::BuiltIn(chinese);
    // The English texts taken from the file are the three MSG-based messages and the grid headers;
    // every other text, and every Chinese one, is built in.
    const bool fromFile = !chinese
        && (message == QLatin1String("DefaultTemplateSaved") || message == QLatin1String("TemplateSaved")
            || message == QLatin1String("ExportDone")
            || message.startsWith(QLatin1String("GridHeaders")));
    // Without the file, English grid headers are three empty captions joined by '|', giving "||";
    // the other file-borne messages are empty. Built-in texts must equal the row's text.
    const QString expected = !fromFile ? text : message.startsWith(QLatin1String("GridHeaders")) ? QStringLiteral("||") : QString();
    QCOMPARE(messages().at(message)(builtIn), expected);
}

QTEST_GUILESS_MAIN(TestSettings)
#include "test_settings.moc"
