// The template name dialog.
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include "export/U_SaveTemplate.h"
#include "workstation_test_support.h"

class TestSaveTemplateDialog : public QObject {
    Q_OBJECT

private slots:
    void createdUnconfirmedWithItsCaptions();
    void blankNameWarnsAndStaysOpen_data();
    void blankNameWarnsAndStaysOpen();
    void nameIsReturnedAsTyped_data();
    void nameIsReturnedAsTyped();
    void enterMovesTheFocusToSave();
    void closingLeavesItUnconfirmed();
};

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

void TestSaveTemplateDialog::blankNameWarnsAndStaysOpen_data()
{
    QTest::addColumn<QString>("name");
    QTest::newRow("empty") << "";
    QTest::newRow("blanks only") << "   ";
}

void TestSaveTemplateDialog::blankNameWarnsAndStaysOpen()
{
    QFETCH(QString, name);
    TfrmSaveTemplate dialog;
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    auto *edit = dialog.findChild<QLineEdit *>("edtTemplateName");
    edit->setText(name);
    MessageCatcher warning;
    warning.arm();
    dialog.findChild<QPushButton *>("BtnSave")->click();
    QVERIFY(warning.seen);
    QCOMPARE(warning.text, QStringLiteral("请输入模版名称！"));
    QCOMPARE(warning.icon, QMessageBox::Warning);
    QCOMPARE(warning.buttons, 1);
    QVERIFY(dialog.isVisible());
    QVERIFY(!dialog.Confirmed);
    QCOMPARE(dialog.focusWidget(), edit);
}

void TestSaveTemplateDialog::nameIsReturnedAsTyped_data()
{
    QTest::addColumn<QString>("name");
    QTest::newRow("plain") << "Rack100-96";
    QTest::newRow("blanks around are kept") << "  Rack 7 ";
    QTest::newRow("Chinese") << QString::fromUtf8("九十六孔盒");
}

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
