// The template name dialog.
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <QTemporaryDir>

#include "window/U_QryScanner.h"
#include "export/U_SaveTemplate.h"
#include "workstation_test_support.h"

namespace {

// Types the name into the dialog and presses SAVE; a message box it raises
// is caught in `said`.
QLineEdit *saveUnderName(TfrmSaveTemplate &dialog, const QString &name, MessageCatcher &said)
{
    // setText fills the edit without key events. The catcher is armed before the click, so a
    // message box raised during the click is recorded. The edit is returned so callers can check
    // its text and focus.
    auto *edit = dialog.findChild<QLineEdit *>("edtTemplateName");
    edit->setText(name);
    said.arm();
    dialog.findChild<QPushButton *>("BtnSave")->click();
    return edit;
}

}  // namespace

class TestSaveTemplateDialog : public QObject {
    Q_OBJECT

private slots:
    void createdUnconfirmedWithItsCaptions();
    void blankNameWarnsAndStaysOpen_data();
    void blankNameWarnsAndStaysOpen();
    void nameIsReturnedAsTyped_data();
    void nameIsReturnedAsTyped();
    void namesTheSettingsCannotHoldAreRefused_data();
    void namesTheSettingsCannotHoldAreRefused();
    void refusalSpeaksTheWindowsFace();
    void enterMovesTheFocusToSave();
    void closingLeavesItUnconfirmed();
};

// A fresh dialog is unconfirmed with an empty name. Its captions, size of 393 x 162 and 13-pixel
// font are compared verbatim.
void TestSaveTemplateDialog::createdUnconfirmedWithItsCaptions()
{
    TfrmSaveTemplate dialog;
    QVERIFY(!dialog.Confirmed);
    QCOMPARE(dialog.objectName(), QStringLiteral("TfrmSaveTemplate"));
    QCOMPARE(dialog.windowTitle(), QStringLiteral("保存导入模版"));
    QCOMPARE(dialog.size(), QSize(393, 162));
    QCOMPARE(dialog.font().pixelSize(), 13);
    QCOMPARE(dialog.findChild<QLabel *>("Label1")->text(), QStringLiteral("保存导入模版名称为:"));
    QVERIFY(dialog.findChild<QLabel *>("Label1")->alignment() & Qt::AlignRight);
    QCOMPARE(dialog.findChild<QPushButton *>("BtnSave")->text(), QStringLiteral("保存"));
    QCOMPARE(dialog.findChild<QPushButton *>("BtnClose")->text(), QStringLiteral("关闭"));
    QVERIFY(dialog.findChild<QLineEdit *>("edtTemplateName")->text().isEmpty());
}

// Both an empty name and one of blanks only count as no name.
void TestSaveTemplateDialog::blankNameWarnsAndStaysOpen_data()
{
    QTest::addColumn<QString>("name");
    QTest::newRow("empty") << "";
    QTest::newRow("blanks only") << "   ";
}

// The dialog is shown and exposed first so focus can be checked. After the one-button warning it
// stays open, unconfirmed, with focus back on the edit.
void TestSaveTemplateDialog::blankNameWarnsAndStaysOpen()
{
    QFETCH(QString, name);
    TfrmSaveTemplate dialog;
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    MessageCatcher warning;
    auto *edit = saveUnderName(dialog, name, warning);
    QVERIFY(warning.seen);
    QCOMPARE(warning.text, QStringLiteral("请输入模版名称！"));
    QCOMPARE(warning.icon, QMessageBox::Warning);
    QCOMPARE(warning.buttons, 1);
    QVERIFY(dialog.isVisible());
    QVERIFY(!dialog.Confirmed);
    QCOMPARE(dialog.focusWidget(), edit);
}

// These rows must all pass unchanged: inner blanks (including the ideographic space), non-ASCII
// text, and signs such as # ( ) , / that the settings file does not use.
void TestSaveTemplateDialog::nameIsReturnedAsTyped_data()
{
    QTest::addColumn<QString>("name");
    QTest::newRow("plain") << "Rack100-96";
    QTest::newRow("blanks inside") << "Rack 7";
    QTest::newRow("Chinese") << QString::fromUtf8("九十六孔盒");
    QTest::newRow("ideographic space inside") << QString::fromUtf8("九十六孔　盒");
    QTest::newRow("signs the settings file does not use") << "Rack#1 (old), 8x12/96";
}

// exec runs the modal loop, and onNextModal's handler types the name and presses save inside it.
// TemplateName must return the name exactly as typed, untrimmed.
void TestSaveTemplateDialog::nameIsReturnedAsTyped()
{
    QFETCH(QString, name);
    TfrmSaveTemplate dialog;
    onNextModal([name](QWidget *modal) {
        auto *shown = qobject_cast<TfrmSaveTemplate *>(modal);
        QVERIFY(shown != nullptr);
        auto *edit = shown->findChild<QLineEdit *>("edtTemplateName");
        // QTest types ASCII only; other text arrives as an input method would put it.
        if (QByteArray(name.toUtf8()) == name.toLatin1())
            QTest::keyClicks(edit, name);
        else
            edit->insert(name);
        shown->findChild<QPushButton *>("BtnSave")->click();
    });
    QCOMPARE(dialog.exec(), int(QDialog::Accepted));
    QVERIFY(dialog.Confirmed);
    QCOMPARE(dialog.TemplateName(), name);
}

// The rows cover three refusals. Characters the section or list format uses, or any line break or
// control character (including U+2028), are refused. So are blanks at either end, including
// U+3000. Section names the program itself uses are refused without regard to case.
void TestSaveTemplateDialog::namesTheSettingsCannotHoldAreRefused_data()
{
    // A template is a "[NAME]" section of Config.ini and an entry of the
    // ";"-terminated TemplateLst: "Test[1];x=y" came back after a restart
    // as two broken templates.
    const QString character = QStringLiteral("模版名称不能包含 [ ] ; = 、换行或控制字符。");
    const QString blanks = QStringLiteral("模版名称的首尾不能有空格。");
    const QString settings = QStringLiteral("该名称为程序设置所用，请另选模版名称。");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("message");
    QTest::newRow("brackets and list signs") << "Test[1];x=y" << character;
    QTest::newRow("section header") << "[Rack]" << character;
    QTest::newRow("closing bracket") << "Rack]" << character;
    QTest::newRow("semicolon") << "A;B" << character;
    QTest::newRow("equals sign") << "A=B" << character;
    QTest::newRow("line feed") << "line\nbreak" << character;
    QTest::newRow("carriage return") << "Rack\r1" << character;
    QTest::newRow("tab") << "Rack\t1" << character;
    QTest::newRow("control character") << QStringLiteral("Rack\x01") << character;
    QTest::newRow("line separator") << QStringLiteral("Rack\u2028B") << character;
    QTest::newRow("leading blank") << " Rack" << blanks;
    QTest::newRow("trailing blank") << "Rack " << blanks;
    QTest::newRow("ideographic space at the end") << QStringLiteral("Rack\u3000") << blanks;
    QTest::newRow("the settings section") << "BasicConfig" << settings;
    QTest::newRow("the default template's section, any case") << "defaultboxconfig" << settings;
}

// After a refusal the dialog stays open and unconfirmed, and the edit keeps the refused text so it
// can be corrected.
void TestSaveTemplateDialog::namesTheSettingsCannotHoldAreRefused()
{
    QFETCH(QString, name);
    QFETCH(QString, message);
    TfrmSaveTemplate dialog;
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    MessageCatcher warning;
    auto *edit = saveUnderName(dialog, name, warning);
    QVERIFY(warning.seen);
    QCOMPARE(warning.text, message);
    QCOMPARE(warning.icon, QMessageBox::Warning);
    QVERIFY(dialog.isVisible());
    QVERIFY(!dialog.Confirmed);
    QCOMPARE(edit->text(), name);
}

// The warning's language follows the parent window. The window reads a copy of the shipped
// Config.ini from a temporary folder, and with the non-Chinese face the dialog warns in English.
void TestSaveTemplateDialog::refusalSpeaksTheWindowsFace()
{
    // The shipped settings choose the English face.
    QTemporaryDir program;
    QVERIFY(writeBytes(program.filePath("Config.ini"), readBytes(shippedFile("Config.ini"))));
    TFrm_QryScanner window(program.path());
    window.show();
    QVERIFY(!window.IsChineseFace());
    TfrmSaveTemplate dialog(&window);
    dialog.show();
    MessageCatcher warning;
    saveUnderName(dialog, QStringLiteral("Test[1];x=y"), warning);
    QVERIFY(warning.seen);
    QCOMPARE(warning.text, QStringLiteral("A template name cannot hold [ ] ; = , line breaks or control characters."));
    QVERIFY(!dialog.Confirmed);
}

// The window must be active so the key events reach the focused edit. Return does not accept the
// dialog: it moves focus to the save button and keeps the text.
void TestSaveTemplateDialog::enterMovesTheFocusToSave()
{
    TfrmSaveTemplate dialog;
    dialog.show();
    QVERIFY(QTest::qWaitForWindowActive(&dialog));
    auto *edit = dialog.findChild<QLineEdit *>("edtTemplateName");
    edit->setFocus();
    QTest::keyClicks(edit, QStringLiteral("Rack"));
    QTest::keyClick(edit, Qt::Key_Return);
    QVERIFY(dialog.isVisible());
    QVERIFY(!dialog.Confirmed);
    QCOMPARE(dialog.focusWidget(), dialog.findChild<QPushButton *>("BtnSave"));
    QCOMPARE(edit->text(), QStringLiteral("Rack"));
}

// Pressing the close button after typing makes exec return Rejected and leaves Confirmed false.
void TestSaveTemplateDialog::closingLeavesItUnconfirmed()
{
    TfrmSaveTemplate dialog;
    onNextModal([](QWidget *modal) {
        QTest::keyClicks(modal->findChild<QLineEdit *>("edtTemplateName"), QStringLiteral("Rack"));
        modal->findChild<QPushButton *>("BtnClose")->click();
    });
    QCOMPARE(dialog.exec(), int(QDialog::Rejected));
    QVERIFY(!dialog.Confirmed);
}

QTEST_MAIN(TestSaveTemplateDialog)
#include "test_save_template_dialog.moc"
