// Start-up: embedded files, decoder binding, language faces, captions, and
// the choice of the directory the program keeps its files in.
#include <QCheckBox>
#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSplitter>
#include <QStandardPaths>
#include <QTabWidget>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBlock>

#include "window/U_QryScanner.h"
#include "controls/U_RkBoxCDB.h"
#include "scan/decoder_binding.h"
#include "embedded_files.h"
#include "ini_file.h"
#include "program_directory.h"
#include "workstation_test_support.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>

namespace {

// The shipped Config.ini with one line replaced, or removed when `line` is empty.
QByteArray shippedConfigWith(const QByteArray &key, const QByteArray &line)
{
    // Splitting on '\n' alone leaves any trailing '\r' on an existing line, so kept lines are
    // re-joined with '\n' only, while the replacement carries its own "\r\n". Empty pieces are
    // dropped, including the one after the final newline.
    QByteArray result;
    for (const QByteArray &existing : readBytes(shippedFile("Config.ini")).split('\n')) {
        if (existing.isEmpty())
            continue;
        // The match is on the exact text "key=", so a line written as "Language =" would be kept
        // rather than replaced. For example, key "Language" with an empty `line` drops that
        // setting entirely, which is the "no key" case of the language rows.
        if (existing.startsWith(key + '=')) {
            if (!line.isEmpty())
                result += line + "\r\n";
            continue;
        }
        result += existing + '\n';
    }
    return result;
}

// The shipped caption file with every line starting "key=" left out, so the window meets that
// caption key as absent rather than empty. Blank lines are dropped too.
QByteArray shippedCaptionsWithout(const QByteArray &key)
{
    QByteArray result;
    for (const QByteArray &line : readBytes(shippedFile("LanguageDesc.ini")).split('\n')) {
        if (!line.isEmpty() && !line.startsWith(key + '='))
            result += line + '\n';
    }
    return result;
}

// Collects the horizontal header texts of every column. A column with no header item yields an
// empty string, so a blanked caption and a missing item compare the same.
QStringList headers(const QTableWidget *grid)
{
    QStringList texts;
    for (int column = 0; column < grid->columnCount(); ++column) {
        const QTableWidgetItem *item = grid->horizontalHeaderItem(column);
        texts.append(item == nullptr ? QString() : item->text());
    }
    return texts;
}

// Only the first three columns are read; the grids compared here have the number, position and
// barcode columns.
QList<int> columnWidths(const QTableWidget *grid)
{
    return {grid->columnWidth(0), grid->columnWidth(1), grid->columnWidth(2)};
}

}  // namespace

// QtTest runs these private slots in declaration order after initTestCase. Each test builds its
// window on its own temporary directory, so files one test writes do not reach the next.
class TestStartup : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void firstStartInAnEmptyDirectory();
    void startRemovesWhatKilledRunsLeftBehind();
    void windowLayout();
    void existingFilesAreNeverReplaced();
    void deletedCaptionFileComesBackAndEditsShow();
    void languageRules_data();
    void languageRules();
    void everyCaptionKeyReachesItsComponent();
    void missingKeyBlanksItsCaption_data();
    void missingKeyBlanksItsCaption();
    void laterGridResetsUseTheFirstBoxHeaders();
    void columnWidthsThatAreNoNumbers_data();
    void columnWidthsThatAreNoNumbers();
    void scannerChoiceDecidesTheFirstPage_data();
    void scannerChoiceDecidesTheFirstPage();
    void programDirectoryChoice_data();
    void programDirectoryChoice();
    void startupFailureIsToldOnStandardErrorAndInAWindow();
    void startInTheStandInDirectory();
    void settingsFileThatCannotBeWrittenStopsTheStartWithAMessage();
};

// Runs once before every other slot.
void TestStartup::initTestCase()
{
    // Test mode points QStandardPaths at test-only locations. This matters because
    // startInTheStandInDirectory recursively removes the AppDataLocation directory.
    QStandardPaths::setTestModeEnabled(true);
    QCoreApplication::setApplicationName(QStringLiteral("OrvantaTest"));
}

void TestStartup::firstStartInAnEmptyDirectory()
{
    QTemporaryDir dir;
    QVERIFY(QDir(dir.path()).isEmpty());
    // Decoder() is assignable, so it is reset to an empty binding first; the non-null checks below
    // then prove that this window bound the library itself and did not inherit a binding from an
    // earlier test.
    Decoder() = DecoderBinding{};
    // Constructing the window on an empty directory is what writes the library and both INI files
    // into it.
    TFrm_QryScanner window(dir.path());

    // The three files, byte for byte what this build embedded.
    const QByteArray library = readBytes(dir.filePath("libQuorvex.so"));
    QVERIFY(!library.isEmpty());
    QCOMPARE(library, readBytes(QStringLiteral(QUORVEX_LIBRARY)));
    QCOMPARE(readBytes(dir.filePath("Config.ini")), readBytes(shippedFile("Config.ini")));
    QCOMPARE(readBytes(dir.filePath("LanguageDesc.ini")), readBytes(shippedFile("LanguageDesc.ini")));
    // The bytes written to disk match the embedded resource, and the written library matches the
    // build's library path, so what lands in the directory is the build's own file.
    QCOMPARE(EmbeddedResource("quorvex", "dm"), library);

    // Bound in the same run, and it answers: a missing file cannot be loaded.
    QVERIFY(Decoder().Library != nullptr);
    QVERIFY(Decoder().QuorvexImage1 != nullptr);
    const QByteArray missing = QFile::encodeName(dir.filePath("no such image.bmp"));
    // Asking the bound function to decode a nonexistent image must return -1 and leave the result
    // buffer as an empty C string. This shows the binding reaches real code, not just a resolved
    // symbol.
    QCOMPARE(Decoder().QuorvexImage1(missing.constData(), kResultBufferSize, Decoder().ResultBuffer), -1);
    QCOMPARE(Decoder().ResultBuffer[0], '\0');

    // The shipped language is English.
    window.show();
    // Start-up checks are reported when the window is shown, so StartFailed is read after show().
    QVERIFY(!window.StartFailed());
    QCOMPARE(window.windowTitle(), QStringLiteral("Velmora Scanning System"));
    QCOMPARE(window.findChild<QPushButton *>("Btn_ReadAll")->text(), QStringLiteral("SCAN"));
    auto *pages = window.findChild<QTabWidget *>("PC");
    QCOMPARE(pages->tabText(0), QStringLiteral("Identification List"));
    QCOMPARE(pages->tabText(3), QStringLiteral("Instructions"));
    QCOMPARE(window.findChild<QTabWidget *>("RPC_ShowBox")->tabText(1), QStringLiteral("Box 2"));
    QCOMPARE(window.findChild<QLabel *>("Label2")->text(), QStringLiteral("Depth"));
    QCOMPARE(window.findChild<QLabel *>("Label1")->text(), QStringLiteral("X："));
    auto *grid = window.findChild<QTableWidget *>("SG");
    QCOMPARE(headers(grid), QStringList({"#", "Position", "Barcode"}));
    QCOMPARE(grid->rowCount(), 1);
    QCOMPARE(grid->item(0, 0)->text(), QStringLiteral("1"));
    QCOMPARE(grid->item(0, 2)->text(), QString());
    // English-face widths; the Chinese face gives 32, 30, 128, as languageRules checks.
    QCOMPARE(columnWidths(grid), QList<int>({30, 40, 133}));
    QCOMPARE(columnWidths(window.findChild<QTableWidget *>("SG_Box2")), QList<int>({30, 40, 133}));

    // Ten instruction lines and three empty ones, each followed by an empty line.
    auto *help = window.findChild<QPlainTextEdit *>("MM_Help");
    QCOMPARE(help->document()->blockCount(), 26);
    // In the English face the help text is bold; languageRules checks that the Chinese face is
    // not.
    QVERIFY(help->font().bold());
    QCOMPARE(help->document()->findBlockByNumber(0).text(),
             IniFile(shippedFile("LanguageDesc.ini")).ReadString("Desc", "Line1", ""));
    QVERIFY(help->document()->findBlockByNumber(12).text().contains(QChar(0x201C)));
    QCOMPARE(help->document()->findBlockByNumber(1).text(), QString());
    QCOMPARE(help->document()->findBlockByNumber(20).text(), QString());

    QCOMPARE(window.findChild<QLineEdit *>("Edt_DefaultDevice")->text(), QStringLiteral("CanoScan 9000F"));
    // No scan mode is set on a first start.
    QCOMPARE(window.ScanMode(), QString());
    QCOMPARE(window.ExportFilter(), QStringLiteral("Excel(*.xlsx)|*.xlsx|Excel(*.xls)|*.xls|Excel(*.csv)|*.csv"));
    QCOMPARE(window.findChild<QLabel *>("Lbl_Hint")->text(), QString());
    // Diagrams start from the default template's grid, numbered.
    auto *diagram = window.findChild<TRkBoxCDB *>("RkBoxCDB");
    // The first-start diagram uses the default template: a 100-cell grid with numbered cells.
    // Compare the 8 × 12 = 96 cells that existingFilesAreNeverReplaced gets from the operator's
    // own box settings.
    QCOMPARE(diagram->DrawLocation(), 1);
    QCOMPARE(diagram->CodeStyle(), 1);
    QCOMPARE(diagram->CellCount(), 100);
    QCOMPARE(window.findChild<TRkBoxCDB *>("RkBoxCDB_Box2")->CellCount(), 100);
}

// show() is never called here, so the window keeps its built-in Chinese captions. The English
// title seen after show() in firstStartInAnEmptyDirectory shows the caption file is applied at
// show time, not in the constructor.
void TestStartup::windowLayout()
{
    QTemporaryDir dir;
    TFrm_QryScanner window(dir.path());
    QCOMPARE(window.objectName(), QStringLiteral("TFrm_QryScanner"));
    QCOMPARE(window.size(), QSize(732, 595));
    // Equal minimum and maximum sizes fix the window at 732 × 595, and no maximize button is
    // offered.
    QCOMPARE(window.minimumSize(), window.maximumSize());
    QVERIFY(!(window.windowFlags() & Qt::WindowMaximizeButtonHint));
    QCOMPARE(window.windowTitle(), QStringLiteral("整版扫描样本管理"));
    auto *pages = window.findChild<QTabWidget *>("PC");
    QCOMPARE(pages->count(), 4);
    const char *const names[] = {"TS_ShowList", "TS_ShowImage", "TS_ScannerConfig", "TS_Help"};
    for (int i = 0; i < 4; ++i)
        QCOMPARE(pages->widget(i)->objectName(), QString::fromLatin1(names[i]));
    // Before show, only the list and help tabs are visible; the image tab and the scanner
    // configuration tab are hidden.
    QVERIFY(pages->isTabVisible(0));
    QVERIFY(!pages->isTabVisible(1));
    QVERIFY(!pages->isTabVisible(2));
    QVERIFY(pages->isTabVisible(3));
    QCOMPARE(pages->tabText(2), QStringLiteral("扫描参数配置"));

    // Every named control exists; the hidden ones are hidden.
    const char *const shown[] = {
        "SG", "SG_Box2", "RPC_ShowBox", "TS", "TS_Box2", "EdtBCode", "EdtYBInfo", "EdtBInfo",
        "Edt_Location", "Edt_BoxCode2", "Edt_BoxType2", "Edt_BoxInfo2", "Edt_Location2", "RkBoxCDB",
        "RkBoxCDB_Box2", "Lbl_Hint", "Lbl_HintBox2", "Btn_ReadAll", "Btn_SaveAll", "BtnExit", "RSP_Hint",
        "Scb_Image", "Img_Scanner", "Chb_ShowImageStyle", "Btn_SavePicture", "Pnl_Preview", "Img_Preview",
        "Pnl_Box1", "Img_Square", "Pnl_Box2", "Img_Rectangle", "Edt_DefaultDevice", "Btn_SelectSource",
        "Cmb_TemplateList", "BtnSaveTemplate", "BtnDeleteTemplate", "Cmb_BoxCount", "Edt_Top",
        "Edt_Height", "Edt_Left", "Edt_Width", "Edt_Row", "Edt_Column", "Edt_TopBox2", "Edt_HeightBox2",
        "Edt_LeftBox2", "Edt_WidthBox2", "Edt_RowBox2", "Edt_ColumnBox2", "Btn_SaveDefaultTemp",
        "Btn_ScanAndPreview", "MM_Help", "lblbox_01", "LB2_Location", "Label13", "Lbl_AutoGetdateInteval",
        "Lbl_BoxCount", "Lbl_Unit3", "Label21"};
    // QVERIFY2 reports the missing control's name as the failure message.
    for (const char *name : shown)
        QVERIFY2(window.findChild<QWidget *>(name) != nullptr, name);
    const char *const hidden[] = {"Chb_UNION", "PBar", "Chb_ShowUserIntf", "ListSources", "Edt_Radial",
                                  "Edt_RadialBox2", "Label18", "Label20", "lblsample_01", "cmbBoxType",
                                  "cmbYBLocal", "Btn_PictDecode", "PBar_Preview"};
    // isHidden tests the control's own hidden flag. Since the window is not shown, isVisible would
    // be false for every control and could not tell these apart.
    for (const char *name : hidden) {
        QWidget *control = window.findChild<QWidget *>(name);
        QVERIFY2(control != nullptr, name);
        QVERIFY2(control->isHidden(), name);
    }
    // The preview panel keeps a fixed 348 × 475 size.
    QCOMPARE(window.findChild<QWidget *>("Pnl_Preview")->size(), QSize(348, 475));
    QVERIFY(window.findChild<QCheckBox *>("Chb_ShowImageStyle")->isChecked());
    QVERIFY(window.findChild<QLineEdit *>("Edt_DefaultDevice")->isReadOnly());
    auto *boxCount = window.findChild<QComboBox *>("Cmb_BoxCount");
    // The box-count list offers two entries, starting at "1".
    QCOMPARE(boxCount->count(), 2);
    QCOMPARE(boxCount->itemText(0), QStringLiteral("1"));
    // The grid splitter has SG above SG_Box2.
    QWidget *grid1 = window.findChild<QWidget *>("SG");
    QWidget *grid2 = window.findChild<QWidget *>("SG_Box2");
    // Both grids must share one vertical splitter, with SG first and SG_Box2 second.
    auto *splitter = qobject_cast<QSplitter *>(grid1->parentWidget());
    QVERIFY(splitter != nullptr);
    QCOMPARE(splitter->orientation(), Qt::Vertical);
    QCOMPARE(splitter->indexOf(grid1), 0);
    QCOMPARE(splitter->indexOf(grid2), 1);
    auto *help = window.findChild<QPlainTextEdit *>("MM_Help");
    QVERIFY(help->isReadOnly());
    QVERIFY(help->toPlainText().contains(QStringLiteral("操作说明")));
}

void TestStartup::startRemovesWhatKilledRunsLeftBehind()
{
    // A process that has ended: its id names no running process.
    const pid_t child = ::fork();
    if (child == 0)
        ::_exit(0);
    QVERIFY(child > 0);
    int status = 0;
    QCOMPARE(::waitpid(child, &status, 0), child);

    // Position image folders as a scan makes them: one of a killed run, one
    // of a run still going (this test's parent process).
    const QString killed = QDir::temp().filePath(QStringLiteral("Orvanta-scan.%1.orvanta-tmp-ab3de9").arg(child));
    // getppid() names the process that started this test, which is still alive for the whole test.
    const QString running = QDir::temp().filePath(QStringLiteral("Orvanta-scan.%1.orvanta-tmp-ab3de9").arg(::getppid()));
    // Each folder gets an image file, so removing the dead-run folder means deleting contents as
    // well, not just an empty directory.
    for (const QString &folder : {killed, running}) {
        QVERIFY(QDir().mkpath(folder));
        QVERIFY(writeBytes(folder + QStringLiteral("/20240101120000000.bmp"), "BM"));
    }
    QTemporaryDir dir;
    TFrm_QryScanner window(dir.path());
    // Only the dead run's folder is gone; the live run's folder and its image stay.
    QVERIFY(!QFileInfo::exists(killed));
    QVERIFY(QFileInfo::exists(running + QStringLiteral("/20240101120000000.bmp")));
    // The live run's folder is removed here, since start-up left it in place.
    QDir(running).removeRecursively();
}

void TestStartup::existingFilesAreNeverReplaced()
{
    QTemporaryDir dir;
    // crlf joins these lines with CRLF endings. The leading comment line lets the test tell
    // whether the file was rewritten.
    const QByteArray config = crlf({"; the operator's own settings", "[BasicConfig]", "ScannerID=Lab Scanner",
                                    "Language=Chinese", "[DefaultBoxConfig]", "BoxCount=1", "B1Row=8",
                                    "B1Column=12"});
    QVERIFY(writeBytes(dir.filePath("Config.ini"), config));
    // Not a library: loading fails, and the window works without a decoder.
    QVERIFY(writeBytes(dir.filePath("libQuorvex.so"), "not a library"));

    TFrm_QryScanner window(dir.path());
    QCOMPARE(readBytes(dir.filePath("libQuorvex.so")), QByteArray("not a library"));
    // A failed load leaves the binding empty, and the error text is kept on the window.
    QVERIFY(Decoder().Library == nullptr);
    QVERIFY(Decoder().QuorvexImage1 == nullptr);
    QVERIFY(!window.DecoderError().isEmpty());
    // The operator learns at once, in the face's language, that nothing can be read.
    MessageCatcher message;
    message.arm();
    window.show();
    QVERIFY(!window.StartFailed());
    QVERIFY(message.seen);
    QCOMPARE(message.icon, QMessageBox::Warning);
    // Language=Chinese in the operator's settings makes the warning Chinese. The text begins with
    // the library's full path.
    QVERIFY2(message.text.startsWith(QStringLiteral("解码库 %1 未能加载").arg(dir.filePath("libQuorvex.so"))),
             qPrintable(message.text));

    const IniFile after(dir.filePath("Config.ini"));
    QCOMPARE(after.ReadString("BasicConfig", "ScannerID", ""), QStringLiteral("Lab Scanner"));
    // The operator's comment is still the first line, so the file was not rewritten from the
    // shipped copy.
    QVERIFY(readBytes(dir.filePath("Config.ini")).startsWith(crlf({"; the operator's own settings"})));
    // The operator's file gains no Rack100-96 section at start-up.
    QVERIFY(!after.SectionExists("Rack100-96"));
    // B1Row=8 and B1Column=12 give 8 × 12 = 96 cells instead of the default 100.
    QCOMPARE(window.findChild<TRkBoxCDB *>("RkBoxCDB")->CellCount(), 96);
    // The device field shows the ScannerID from the operator's file.
    QCOMPARE(window.findChild<QLineEdit *>("Edt_DefaultDevice")->text(), QStringLiteral("Lab Scanner"));
}

void TestStartup::deletedCaptionFileComesBackAndEditsShow()
{
    QTemporaryDir dir;
    {
        // The scoped first window writes the three files and is destroyed before one of them is
        // deleted.
        TFrm_QryScanner first(dir.path());
    }
    QVERIFY(QFile::remove(dir.filePath("LanguageDesc.ini")));
    {
        TFrm_QryScanner second(dir.path());
        // A second start restores only the missing caption file, byte for byte from the shipped
        // copy.
        QCOMPARE(readBytes(dir.filePath("LanguageDesc.ini")), readBytes(shippedFile("LanguageDesc.ini")));
    }
    // Caption edits made on disk after the file is restored are read by the next window's start.
    IniFile(dir.filePath("LanguageDesc.ini")).WriteString("Desc", "Btn_ReadAll", "READ ALL");
    TFrm_QryScanner third(dir.path());
    third.show();
    QCOMPARE(third.findChild<QPushButton *>("Btn_ReadAll")->text(), QStringLiteral("READ ALL"));
}

// Language rules: the value is compared case-insensitively, blanks around key and value are
// ignored, and a missing key means Chinese. An empty or any other value means English.
void TestStartup::languageRules_data()
{
    QTest::addColumn<QByteArray>("line");
    QTest::addColumn<bool>("chinese");
    QTest::newRow("CHINESE") << QByteArray("Language=CHINESE") << true;
    QTest::newRow("Chinese") << QByteArray("Language=Chinese") << true;
    // Spaces before the "=" and around the value still count as Chinese.
    QTest::newRow("chinese with blanks") << QByteArray("Language =  chinese ") << true;
    QTest::newRow("no key") << QByteArray() << true;
    QTest::newRow("English") << QByteArray("Language=English") << false;
    QTest::newRow("German") << QByteArray("Language=German") << false;
    // A present but empty value counts as English, unlike a missing key.
    QTest::newRow("present but empty") << QByteArray("Language=") << false;
}

void TestStartup::languageRules()
{
    QFETCH(QByteArray, line);
    QFETCH(bool, chinese);
    QTemporaryDir dir;
    // Only the Language line of the shipped settings is replaced or removed; everything else stays
    // as shipped.
    QVERIFY(writeBytes(dir.filePath("Config.ini"), shippedConfigWith("Language", line)));
    TFrm_QryScanner window(dir.path());
    window.show();
    QCOMPARE(window.IsChineseFace(), chinese);
    auto *grid = window.findChild<QTableWidget *>("SG");
    auto *grid2 = window.findChild<QTableWidget *>("SG_Box2");
    auto *help = window.findChild<QPlainTextEdit *>("MM_Help");
    if (chinese) {
        QCOMPARE(window.windowTitle(), QStringLiteral("整版扫描样本管理"));
        QCOMPARE(window.findChild<QPushButton *>("Btn_ReadAll")->text(), QStringLiteral("扫描解码(&A)"));
        QCOMPARE(headers(grid), QStringList({"序号", "位置", "样本编号(Box1)"}));
        QCOMPARE(headers(grid2), QStringList({"序号", "位置", "样本编号(Box2)"}));
        // Chinese-face widths; the English branch expects 30, 40, 133.
        QCOMPARE(columnWidths(grid), QList<int>({32, 30, 128}));
        QVERIFY(!help->font().bold());
        QVERIFY(help->toPlainText().contains(QStringLiteral("本程序功能")));
    } else {
        QCOMPARE(window.windowTitle(), QStringLiteral("Velmora Scanning System"));
        QCOMPARE(window.findChild<QPushButton *>("Btn_ReadAll")->text(), QStringLiteral("SCAN"));
        QCOMPARE(headers(grid), QStringList({"#", "Position", "Barcode"}));
        QCOMPARE(columnWidths(grid), QList<int>({30, 40, 133}));
        QVERIFY(help->font().bold());
    }
    // Both grids start with a single row numbered 1 in either language.
    QCOMPARE(grid->rowCount(), 1);
    QCOMPARE(grid2->item(0, 0)->text(), QStringLiteral("1"));
}

void TestStartup::everyCaptionKeyReachesItsComponent()
{
    QTemporaryDir dir;
    // Every key of the shipped file, its value replaced by "[key]".
    QByteArray marked;
    QStringList keys;
    for (const QByteArray &line : readBytes(shippedFile("LanguageDesc.ini")).split('\n')) {
        const qsizetype equals = line.indexOf('=');
        if (equals < 0) {
            marked += line + '\n';
            continue;
        }
        // The key is the text before the first "=", kept exactly as written in the file.
        const QByteArray key = line.left(equals);
        keys.append(QString::fromLatin1(key));
        marked += key + "=[" + key + "]\r\n";
    }
    QVERIFY(writeBytes(dir.filePath("LanguageDesc.ini"), marked));
    // The scanner id is set empty here.
    QVERIFY(writeBytes(dir.filePath("Config.ini"), shippedConfigWith("ScannerID", "ScannerID=")));
    TFrm_QryScanner window(dir.path());
    window.show();

    auto *pages = window.findChild<QTabWidget *>("PC");
    auto *boxes = window.findChild<QTabWidget *>("RPC_ShowBox");
    const QStringList grid1 = headers(window.findChild<QTableWidget *>("SG"));
    const QStringList grid2 = headers(window.findChild<QTableWidget *>("SG_Box2"));
    const QString help = window.findChild<QPlainTextEdit *>("MM_Help")->toPlainText();
    // These keys do not name a widget of the same name: the window title, the merge check box and
    // the six grid header cells are looked up directly.
    const QMap<QString, QString> special = {
        {"FormCaption", window.windowTitle()},
        {"MergeExport", window.findChild<QCheckBox *>("Chb_UNION")->text()},
        {"Cells100", grid1.at(0)}, {"Cells110", grid1.at(1)}, {"Cells120", grid1.at(2)},
        {"Cells200", grid2.at(0)}, {"Cells210", grid2.at(1)}, {"Cells220", grid2.at(2)},
    };
    int checked = 0;
    for (const QString &key : keys) {
        const QString expected = '[' + key + ']';
        QString actual;
        if (special.contains(key)) {
            actual = special.value(key);
        } else if (key.startsWith("Line")) {
            QVERIFY2(help.contains(expected), qPrintable(key));
            actual = expected;
        } else if (key.startsWith("MSG") || key == "Ckb_AutoRead") {
            // Skipped keys are not counted, which makes the count check below fail if the set of
            // skipped keys changes.
            continue;  // messages are checked where they are shown; Ckb_AutoRead is read by nothing
        } else if (QWidget *component = window.findChild<QWidget *>(key)) {
            if (auto *label = qobject_cast<QLabel *>(component))
                actual = label->text();
            else if (auto *button = qobject_cast<QAbstractButton *>(component))
                actual = button->text();
            else if (pages->indexOf(component) >= 0)
                actual = pages->tabText(pages->indexOf(component));
            else if (boxes->indexOf(component) >= 0)
                actual = boxes->tabText(boxes->indexOf(component));
        }
        QVERIFY2(actual == expected, qPrintable(key + ": " + actual));
        ++checked;
    }
    // Exactly four keys must fall through the skip branch; every other key must have been matched
    // and counted.
    QCOMPARE(checked, keys.size() - 4);
    // The position labels have no key.
    QCOMPARE(window.findChild<QLabel *>("Label5")->text(), QStringLiteral("X："));
    QCOMPARE(window.findChild<QLabel *>("Label6")->text(), QStringLiteral("Y："));

    MessageCatcher message;
    message.arm();
    // Saving the default template raises a message whose text comes from the caption file's MSG02
    // key, so message texts are also read from that file.
    window.findChild<QPushButton *>("Btn_SaveDefaultTemp")->click();
    QCOMPARE(message.text, QStringLiteral("[MSG02]"));
}

// Each row removes one caption key and names where its caption is shown. These cover a tab, a
// button, a label, the window title, a check box reached through its own key, and one grid header
// cell.
void TestStartup::missingKeyBlanksItsCaption_data()
{
    QTest::addColumn<QByteArray>("key");
    QTest::addColumn<QString>("component");
    QTest::newRow("help tab") << QByteArray("TS_Help") << "TS_Help";
    QTest::newRow("scan button") << QByteArray("Btn_ReadAll") << "Btn_ReadAll";
    QTest::newRow("unit label") << QByteArray("Lbl_Unit2") << "Lbl_Unit2";
    QTest::newRow("window caption") << QByteArray("FormCaption") << "TFrm_QryScanner";
    QTest::newRow("merge check box") << QByteArray("MergeExport") << "Chb_UNION";
    QTest::newRow("box 2 barcode header") << QByteArray("Cells220") << "SG_Box2";
}

void TestStartup::missingKeyBlanksItsCaption()
{
    QFETCH(QByteArray, key);
    QFETCH(QString, component);
    QTemporaryDir dir;
    QVERIFY(writeBytes(dir.filePath("LanguageDesc.ini"), shippedCaptionsWithout(key)));
    TFrm_QryScanner window(dir.path());
    window.show();
    auto *pages = window.findChild<QTabWidget *>("PC");
    // The placeholder is not empty, so a component that none of the branches match makes the
    // comparison fail instead of passing by accident.
    QString caption = QStringLiteral("<not checked>");
    if (component == "TS_Help")
        caption = pages->tabText(pages->indexOf(window.findChild<QWidget *>(component)));
    else if (component == "TFrm_QryScanner")
        caption = window.windowTitle();
    else if (component == "SG_Box2")
        caption = headers(window.findChild<QTableWidget *>(component)).at(2);
    else if (auto *button = window.findChild<QAbstractButton *>(component))
        caption = button->text();
    else if (auto *label = window.findChild<QLabel *>(component))
        caption = label->text();
    // An absent key gives an empty caption, not the built-in one.
    QCOMPARE(caption, QString());
    // Its neighbours keep theirs.
    QCOMPARE(pages->tabText(0), QStringLiteral("Identification List"));
}

void TestStartup::laterGridResetsUseTheFirstBoxHeaders()
{
    QTemporaryDir dir;
    // The first window creates the caption file, which is then edited before the second window
    // starts.
    TFrm_QryScanner first(dir.path());
    IniFile captions(dir.filePath("LanguageDesc.ini"));
    QVERIFY(captions.WriteString("Desc", "Cells200", "No."));
    QVERIFY(captions.WriteString("Desc", "Cells210", "Place"));
    QVERIFY(captions.WriteString("Desc", "Cells220", "Code 2"));
    TFrm_QryScanner window(dir.path());
    window.show();
    auto *grid2 = window.findChild<QTableWidget *>("SG_Box2");
    QCOMPARE(headers(grid2), QStringList({"No.", "Place", "Code 2"}));
    // Reloading the configuration resets the grids. SG_Box2's first two headers then come from the
    // box 1 keys (Cells100, Cells110), while its third header still comes from Cells220.
    window.LoadConfiguration();
    QCOMPARE(headers(grid2), QStringList({"#", "Position", "Code 2"}));
    QCOMPARE(headers(window.findChild<QTableWidget *>("SG")), QStringList({"#", "Position", "Barcode"}));
}

void TestStartup::columnWidthsThatAreNoNumbers_data()
{
    QTest::addColumn<QByteArray>("line");
    QTest::addColumn<int>("width");
    // A numeric value is used as given. Letters, a missing key, or a number too large for an int
    // all fall back to 32. For example, "-20" gives a width of 0.
    QTest::newRow("number") << QByteArray("ColumnWidth01=45") << 45;
    QTest::newRow("letters") << QByteArray("ColumnWidth01=wide") << 32;
    QTest::newRow("absent") << QByteArray() << 32;
    QTest::newRow("too large for an integer") << QByteArray("ColumnWidth01=99999999999") << 32;
    QTest::newRow("negative") << QByteArray("ColumnWidth01=-20") << 0;
}

void TestStartup::columnWidthsThatAreNoNumbers()
{
    QFETCH(QByteArray, line);
    QFETCH(int, width);
    QTemporaryDir dir;
    QVERIFY(writeBytes(dir.filePath("Config.ini"), shippedConfigWith("ColumnWidth01", line)));
    TFrm_QryScanner window(dir.path());
    window.show();
    QCOMPARE(window.findChild<QTableWidget *>("SG")->columnWidth(0), width);
    // Only SG's first column depends on ColumnWidth01; SG_Box2's position column stays at 40.
    QCOMPARE(window.findChild<QTableWidget *>("SG_Box2")->columnWidth(1), 40);
}

void TestStartup::scannerChoiceDecidesTheFirstPage_data()
{
    QTest::addColumn<QByteArray>("line");
    QTest::addColumn<QString>("page");
    // A ScannerID of only blanks counts the same as a missing key: start on the scanner
    // configuration page.
    QTest::newRow("scanner configured") << QByteArray("ScannerID=Lab Scanner") << "TS_ShowList";
    QTest::newRow("scanner blank") << QByteArray("ScannerID=   ") << "TS_ScannerConfig";
    QTest::newRow("no scanner key") << QByteArray() << "TS_ScannerConfig";
}

void TestStartup::scannerChoiceDecidesTheFirstPage()
{
    QFETCH(QByteArray, line);
    QFETCH(QString, page);
    QTemporaryDir dir;
    QVERIFY(writeBytes(dir.filePath("Config.ini"), shippedConfigWith("ScannerID", line)));
    TFrm_QryScanner window(dir.path());
    window.show();
    auto *pages = window.findChild<QTabWidget *>("PC");
    QCOMPARE(pages->currentWidget()->objectName(), page);
    // The configuration tab is visible only when it is the starting page.
    QCOMPARE(pages->isTabVisible(2), page == "TS_ScannerConfig");
    QVERIFY(pages->isTabVisible(0));
    QVERIFY(!pages->isTabVisible(1));
    // Once left, the configuration page has no tab to come back by.
    pages->setCurrentIndex(3);
    QVERIFY(!pages->isTabVisible(2));
    pages->setCurrentIndex(0);
    QVERIFY(!pages->isTabVisible(2));
}

void TestStartup::programDirectoryChoice_data()
{
    // A directory counts as not writable when its path lies under a plain file; see the comment
    // below. The program directory wins when writable, the data directory stands in otherwise, and
    // if neither works nothing is chosen.
    QTest::addColumn<bool>("programWritable");
    QTest::addColumn<bool>("dataWritable");
    QTest::addColumn<QString>("chosen");
    QTest::newRow("program directory writable") << true << true << "program";
    QTest::newRow("installed program: the user's directory stands in") << false << true << "data";
    QTest::newRow("neither writable") << false << false << "";
}

void TestStartup::programDirectoryChoice()
{
    QFETCH(bool, programWritable);
    QFETCH(bool, dataWritable);
    QFETCH(QString, chosen);
    QTemporaryDir dir;
    // Root writes anywhere, so "cannot be written" is a path below a plain file.
    QVERIFY(writeBytes(dir.filePath("plain file"), "x"));
    // Both paths are built inside the temporary directory, so the checks do not depend on the real
    // program or user directories.
    const QString program = programWritable ? dir.filePath("bin") : dir.filePath("plain file/bin");
    const QString data = dataWritable ? dir.filePath("share/Orvanta") : dir.filePath("plain file/share");
    // Only the writable program directory is created beforehand; the data directory is left for
    // ChooseProgramDirectory to deal with.
    if (programWritable)
        QVERIFY(QDir().mkpath(program));

    const ProgramDirectoryChoice choice = ChooseProgramDirectory(program, data);
    // When nothing is chosen, the error must name both paths that were tried.
    if (chosen.isEmpty()) {
        QCOMPARE(choice.Directory, QString());
        QVERIFY(choice.Error.contains(program));
        QVERIFY(choice.Error.contains(data));
        return;
    }
    // The chosen directory is returned with a trailing slash.
    QCOMPARE(choice.Directory, (chosen == "program" ? program : data) + '/');
    QVERIFY(choice.Error.isEmpty());
    // The probe leaves nothing behind.
    QCOMPARE(QDir(choice.Directory).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
             QStringList());
}

void TestStartup::startupFailureIsToldOnStandardErrorAndInAWindow()
{
    QTemporaryDir dir;
    QVERIFY(writeBytes(dir.filePath("plain file"), "x"));
    // Both candidates lie under a plain file, so the choice fails and yields the error text
    // reported below.
    const ProgramDirectoryChoice choice =
        ChooseProgramDirectory(dir.filePath("plain file/bin"), dir.filePath("plain file/share"));
    QVERIFY(choice.Directory.isEmpty());

    // Standard error goes to a file for the duration of the report.
    const QString errors = dir.filePath("stderr.txt");
    // Flushing before the swap keeps stderr output already buffered from landing in the capture
    // file.
    std::fflush(stderr);
    // The original stderr descriptor is duplicated so it can be restored once the report is done.
    const int saved = dup(STDERR_FILENO);
    const int file = open(QFile::encodeName(errors).constData(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    QVERIFY(saved >= 0 && file >= 0);
    // From here until the restore, anything written to stderr goes to the capture file.
    dup2(file, STDERR_FILENO);
    MessageCatcher message;
    message.arm();
    ReportStartupFailure(choice.Error);
    // The report's output is flushed into the file before the original stderr is put back.
    std::fflush(stderr);
    dup2(saved, STDERR_FILENO);
    close(saved);
    close(file);

    QVERIFY(message.seen);
    QCOMPARE(message.icon, QMessageBox::Critical);
    QCOMPARE(message.text, choice.Error);
    // The stderr line is the error prefixed with "Orvanta: " and ending in a newline. The message
    // box shows the bare error.
    QCOMPARE(QString::fromLocal8Bit(readBytes(errors)), "Orvanta: " + choice.Error + '\n');
}

void TestStartup::startInTheStandInDirectory()
{
    QTemporaryDir dir;
    QVERIFY(writeBytes(dir.filePath("plain file"), "x"));
    // With test mode on, this is the test-only application data location.
    const QString data = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    // Removing it first makes the start begin from a missing directory.
    QDir(data).removeRecursively();
    // The program path lies under a plain file, so the data location is chosen.
    const ProgramDirectoryChoice choice = ChooseProgramDirectory(dir.filePath("plain file/bin"), data);
    QCOMPARE(choice.Directory, data + '/');
    TFrm_QryScanner window(choice.Directory);
    window.show();
    QVERIFY(!window.StartFailed());
    for (const char *name : {"libQuorvex.so", "Config.ini", "LanguageDesc.ini"})
        QVERIFY2(QFileInfo(QDir(data).filePath(name)).isFile(), name);
    QVERIFY(Decoder().QuorvexImage1 != nullptr);
    QCOMPARE(window.findChild<QPushButton *>("Btn_ReadAll")->text(), QStringLiteral("SCAN"));
    QDir(data).removeRecursively();
}

void TestStartup::settingsFileThatCannotBeWrittenStopsTheStartWithAMessage()
{
    QTemporaryDir dir;
    // A directory where the settings file belongs: nothing can be written there.
    QVERIFY(QDir(dir.path()).mkdir("Config.ini"));
    TFrm_QryScanner window(dir.path());
    MessageCatcher message;
    // The failure is reported at show(), so the catcher is armed after construction.
    message.arm();
    window.show();
    QVERIFY(window.StartFailed());
    QVERIFY(message.seen);
    QCOMPARE(message.icon, QMessageBox::Critical);
    // The critical message names the settings path that could not be written.
    QVERIFY(message.text.contains(window.ConfigPath()));
}

// Including the moc output is needed because the Q_OBJECT class is declared in this .cpp file.
QTEST_MAIN(TestStartup)
#include "test_startup.moc"
