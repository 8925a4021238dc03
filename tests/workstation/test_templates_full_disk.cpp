// Templates with Config.ini on a full file system (run under
// tests/support/on_full_filesystem.sh): a picked template is used all the
// same, and no save is reported as done when it was not.
#include <QComboBox>
#include <QDir>
#include <QLineEdit>
#include <QTest>
#include <QToolButton>

#include <memory>

#include "window/U_QryScanner.h"
#include "full_filesystem.h"
#include "workstation_test_support.h"

namespace {

// A program directory on the small file system, started, then the disk filled.
struct FullDiskPlace {
    // Subdirectory of the full file system that holds this place's Config.ini.
    QString dir;
    // The bytes written as Config.ini, kept so tests can show the file was left unchanged.
    QByteArray config;
    std::unique_ptr<TFrm_QryScanner> window;

    FullDiskPlace(const QString &root, const QByteArray &language)
    {
        // The counter gives each place its own directory (program1, program2 and so on) within one
        // run, so rows do not share settings.
        static int count = 0;
        dir = root + QStringLiteral("/program%1").arg(++count);
        QDir().mkpath(dir);
        config = readBytes(shippedFile("Config.ini"));
        config.replace("Language=English", "Language=" + language);
        writeBytes(dir + QStringLiteral("/Config.ini"), config);
        // The window starts before the disk is filled, so start-up reads its settings normally.
        window = std::make_unique<TFrm_QryScanner>(dir);
        window->show();
        // Fills the file system so that later writes fail. The result records whether the fill
        // worked, and each test checks it first.
        filled = testing_support::fillFileSystem(root.toStdString());
        this->root = root;
    }
    ~FullDiskPlace()
    {
        // The window goes first, then the filler file is removed to free space, then the program
        // directory is deleted.
        window.reset();
        QFile::remove(root + QStringLiteral("/.filler"));
        QDir(dir).removeRecursively();
    }

    QString configPath() const { return dir + QStringLiteral("/Config.ini"); }
    QLineEdit *field(const char *name) const { return window->findChild<QLineEdit *>(QString::fromLatin1(name)); }

    // Declared after window but assigned at the end of the constructor body.
    bool filled = false;
    QString root;
};

// Empty when the tests are not run under the script, which makes init() skip them.
QString fullFileSystem()
{
    return QString::fromStdString(testing_support::fullFileSystemDirectory());
}

}  // namespace

class TestTemplatesFullDisk : public QObject {
    Q_OBJECT

private slots:
    void init();
    void pickedTemplateIsUsedThoughNotRemembered_data();
    void pickedTemplateIsUsedThoughNotRemembered();
    void failedSaveIsNeverReportedAsDone_data();
    void failedSaveIsNeverReportedAsDone();
};

// init runs before every test function, so each test is skipped on its own.
void TestTemplatesFullDisk::init()
{
    if (fullFileSystem().isEmpty())
        QSKIP("needs the full file system of tests/support/on_full_filesystem.sh");
}

void TestTemplatesFullDisk::pickedTemplateIsUsedThoughNotRemembered_data()
{
    QTest::addColumn<QByteArray>("language");
    QTest::addColumn<QString>("message");  // %1: Config.ini
    // The English row expects this warning text.
    QTest::newRow("English face") << QByteArray("English")
                                  << "The choice of template could not be saved: the settings file %1 cannot be written.";
    QTest::newRow("Chinese face") << QByteArray("Chinese") << QStringLiteral("默认模板的选择未能保存：无法写入设置文件 %1。");
}

void TestTemplatesFullDisk::pickedTemplateIsUsedThoughNotRemembered()
{
    QFETCH(QByteArray, language);
    QFETCH(QString, message);
    FullDiskPlace place(fullFileSystem(), language);
    QVERIFY(place.filled);
    // Rack100-100 at start; the operator picks Rack100-96.
    QCOMPARE(place.field("Edt_TopBox2")->text(), QStringLiteral("161"));
    auto *templates = place.window->findChild<QComboBox *>(QStringLiteral("Cmb_TemplateList"));
    templates->setCurrentIndex(1);
    MessageCatcher warning;
    // Armed before activated is emitted, because the warning appears during the pick handling.
    warning.arm();
    emit templates->activated(1);
    QVERIFY(warning.seen);
    QCOMPARE(warning.icon, QMessageBox::Warning);
    // %1 is filled with the window's ConfigPath().
    QCOMPARE(warning.text, message.arg(place.window->ConfigPath()));
    // Its values are loaded all the same, and the file is as it was.
    QCOMPARE(place.field("Edt_TopBox2")->text(), QStringLiteral("193"));
    QCOMPARE(place.field("Edt_RowBox2")->text(), QStringLiteral("8"));
    // The file still equals the bytes written before the fill, so nothing was partly written.
    QCOMPARE(readBytes(place.configPath()), place.config);
}

void TestTemplatesFullDisk::failedSaveIsNeverReportedAsDone_data()
{
    QTest::addColumn<QByteArray>("language");
    QTest::addColumn<QString>("button");
    QTest::addColumn<QString>("message");  // %1: Config.ini
    QTest::newRow("default template, English") << QByteArray("English") << "Btn_SaveDefaultTemp"
        << "The default template could not be saved: the settings file %1 cannot be written.";
    QTest::newRow("default template, Chinese") << QByteArray("Chinese") << "Btn_SaveDefaultTemp"
        << QStringLiteral("默认模板未能保存：无法写入设置文件 %1。");
    QTest::newRow("named template, English") << QByteArray("English") << "BtnSaveTemplate"
        << "The template \"Rack100-100\" could not be saved: the settings file %1 cannot be written.";
    QTest::newRow("named template, Chinese") << QByteArray("Chinese") << "BtnSaveTemplate"
        << QStringLiteral("模板“Rack100-100”未能保存：无法写入设置文件 %1。");
    // Clicking the merge check box toggles it, which tries to write MergeExport.
    QTest::newRow("merge setting, English") << QByteArray("English") << "Chb_UNION"
        << "The merge setting could not be saved: the settings file %1 cannot be written.";
}

void TestTemplatesFullDisk::failedSaveIsNeverReportedAsDone()
{
    QFETCH(QByteArray, language);
    QFETCH(QString, button);
    QFETCH(QString, message);
    FullDiskPlace place(fullFileSystem(), language);
    QVERIFY(place.filled);
    // A changed field, so that a save that did write would change the file.
    place.field("Edt_Top")->setText(QStringLiteral("21"));
    MessageCatcher shown;
    shown.arm();
    // Looked up as QAbstractButton so that push buttons, tool buttons and the check box all work.
    place.window->findChild<QAbstractButton *>(button)->click();
    QVERIFY(shown.seen);
    QCOMPARE(shown.icon, QMessageBox::Warning);
    QCOMPARE(shown.text, message.arg(place.window->ConfigPath()));
    // The byte comparison shows that no part of the save reached the file.
    QCOMPARE(readBytes(place.configPath()), place.config);
}

QTEST_MAIN(TestTemplatesFullDisk)
#include "test_templates_full_disk.moc"
