// Box templates: reading, picking, saving, deleting, and the preview outlines.
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

#include "window/U_QryScanner.h"
#include "controls/U_RkBoxCDB.h"
#include "export/U_SaveTemplate.h"
#include "ini_file.h"
#include "workstation_test_support.h"

namespace {

// Object names of the fourteen geometry fields: box 1 first, then box 2, each as top, height,
// left, width, row, column and radial. The expected-value lists in the tests are indexed in this
// same order, so reordering this list breaks them.
const QStringList kGeometryFields = {"Edt_Top",     "Edt_Height",     "Edt_Left",      "Edt_Width",
                                     "Edt_Row",     "Edt_Column",     "Edt_Radial",    "Edt_TopBox2",
                                     "Edt_HeightBox2", "Edt_LeftBox2", "Edt_WidthBox2", "Edt_RowBox2",
                                     "Edt_ColumnBox2", "Edt_RadialBox2"};

// A program directory with the shipped settings, some lines replaced.
struct Workplace {
    // Owns the program directory. QTemporaryDir removes it with its contents when the Workplace is
    // destroyed, so every test starts from a fresh copy of the shipped settings.
    QTemporaryDir dir;
    // Held by pointer so start() can build a new window over the same directory, replacing the one
    // already running.
    std::unique_ptr<TFrm_QryScanner> window;

    // Each pair is applied with QByteArray::replace, so every occurrence of the first text is
    // swapped. A text that is not found leaves the settings as shipped without any error, so each
    // replaced line must match the shipped file exactly, including its line breaks.
    explicit Workplace(std::initializer_list<QPair<QByteArray, QByteArray>> replacements = {})
    {
        QByteArray config = readBytes(shippedFile("Config.ini"));
        for (const auto &[from, to] : replacements)
            config.replace(from, to);
        // The file is written before start() because the window reads its settings while it is
        // being built.
        writeBytes(dir.filePath("Config.ini"), config);
        start();
    }

    void start()
    {
        // A new window over the same directory stands for a program restart: it reads back
        // whatever the previous window wrote. The old window is destroyed when the new one is
        // assigned.
        window = std::make_unique<TFrm_QryScanner>(dir.path());
        window->show();
    }

    // Looks a child up by object name. findChild returns null when the name or the type does not
    // match, so a mistyped name reaches the caller as a null pointer rather than as a failed
    // comparison.
    template <typename T>
    T *get(const char *name) const
    {
        return window->findChild<T *>(QString::fromLatin1(name));
    }
    QLineEdit *field(const QString &name) const { return window->findChild<QLineEdit *>(name); }
    QComboBox *templates() const { return get<QComboBox>("Cmb_TemplateList"); }
    // Opens the settings file anew on each call, so tests see what the window has written so far.
    IniFile config() const { return IniFile(dir.filePath("Config.ini")); }

    // Lists the combo box texts in order. Index 0 is the empty entry that stands for the default
    // template, so the listed names start at index 1.
    QStringList items() const
    {
        QStringList texts;
        for (int i = 0; i < templates()->count(); ++i)
            texts.append(templates()->itemText(i));
        return texts;
    }

    // Picks a template as the operator does.
    void pick(int index) const
    {
        templates()->setCurrentIndex(index);
        // setCurrentIndex alone does not emit QComboBox::activated, because Qt sends that signal
        // only for user choices. The signal is therefore raised by hand to run the window's pick
        // handling.
        emit templates()->activated(index);
    }

    void type(const char *fieldName, const QString &text, bool enter = true) const
    {
        QLineEdit *edit = field(QString::fromLatin1(fieldName));
        // Clearing first makes the typed text replace the old value instead of being added to it.
        edit->clear();
        // Key clicks go through the field's own key handling, so characters the field refuses are
        // dropped just as they are for the operator.
        QTest::keyClicks(edit, text);
        // Without Enter the field holds the new text but the outlines stay where they were, as
        // outlinesFollowTheFields checks.
        if (enter)
            QTest::keyClick(edit, Qt::Key_Return);
    }

    // Clicks a button and answers the message box it shows; returns its text.
    QString clickAndReadMessage(const char *button) const
    {
        MessageCatcher message;
        // The catcher is armed before the click so it is ready when the message box opens during
        // the click.
        message.arm();
        window->findChild<QAbstractButton *>(QString::fromLatin1(button))->click();
        // The placeholder makes a missing message fail the comparison with a readable difference,
        // instead of comparing against empty text.
        return message.seen ? message.text : QStringLiteral("<no message>");
    }
};

}  // namespace

// Each slot that has a _data partner runs once for every row the partner adds with QTest::newRow.
class TestTemplates : public QObject {
    Q_OBJECT

private slots:
    void templateListParsing_data();
    void templateListParsing();
    void startSelection_data();
    void startSelection();
    void pickingATemplateLoadsItAndRemembersIt();
    void namedTemplateWithoutKeys();
    void boxCount_data();
    void boxCount();
    void outlinesFollowTheFields_data();
    void outlinesFollowTheFields();
    void keyFilter_data();
    void keyFilter();
    void valueThatIsNoNumberStopsThePlacement();
    void templateValueThatIsNoNumberStopsTheOutlineStep();
    void saveDefaultTemplate_data();
    void saveDefaultTemplate();
    void saveNewTemplateThroughTheDialog();
    void saveUnderAListedName();
    void listedNameTheSettingsCannotHoldIsNotSaved();
    void usingATemplateForOneRunStoresNothing();
    void saveWithoutANameSavesTheDefault_data();
    void saveWithoutANameSavesTheDefault();
    void deleteTemplate();
    void deleteMatchesWholeNamesOnly();
    void defaultTemplateCannotBeDeleted();
    void mergeSwitchIsWrittenBack();
};

void TestTemplates::templateListParsing_data()
{
    QTest::addColumn<QByteArray>("list");
    QTest::addColumn<QStringList>("items");
    // The shipped list gives three items: the empty default entry and the two names.
    QTest::newRow("shipped") << QByteArray("Rack100-96;Rack100-100;")
                             << QStringList{"", "Rack100-96", "Rack100-100"};
    // Only text followed by a semicolon becomes a name, so the trailing B is dropped.
    QTest::newRow("no final semicolon: the last is no name") << QByteArray("A;B") << QStringList{"", "A"};
    QTest::newRow("blank entry skipped") << QByteArray("A; ;B;") << QStringList{"", "A", "B"};
    // Blanks before a name are dropped and blanks after it are kept, so " B " becomes "B ".
    QTest::newRow("names kept untrimmed inside") << QByteArray("  A; B ;") << QStringList{"", "A", "B "};
    // An empty list still leaves the default entry.
    QTest::newRow("empty") << QByteArray("") << QStringList{""};
}

void TestTemplates::templateListParsing()
{
    QFETCH(QByteArray, list);
    QFETCH(QStringList, items);
    // Swaps the shipped list line for this row's list.
    Workplace place({{"TemplateLst=Rack100-96;Rack100-100;", "TemplateLst=" + list}});
    QCOMPARE(place.items(), items);
    // TemplateList() is expected to give the list text as read and trimmed at both ends, not one
    // rebuilt from the combo items. For "A;B" it is still "A;B", although the combo box holds only
    // A.
    QCOMPARE(place.window->TemplateList(), QString::fromUtf8(list).trimmed());
}

void TestTemplates::startSelection_data()
{
    QTest::addColumn<QByteArray>("desc");
    QTest::addColumn<int>("index");
    QTest::addColumn<QString>("top2");
    QTest::addColumn<QString>("rows2");
    // The name is matched with letter case ignored. An empty name selects index 0. A name missing
    // from the list leaves no item selected (-1) but still loads the default template values, 160
    // and 10.
    QTest::newRow("listed template") << QByteArray("Rack100-96") << 1 << "193" << "8";
    QTest::newRow("other letter case") << QByteArray("RACK100-96") << 1 << "193" << "8";
    QTest::newRow("default template") << QByteArray("") << 0 << "160" << "10";
    QTest::newRow("unlisted name: default template") << QByteArray("Rack-Gone") << -1 << "160" << "10";
}

void TestTemplates::startSelection()
{
    QFETCH(QByteArray, desc);
    QFETCH(int, index);
    QFETCH(QString, top2);
    QFETCH(QString, rows2);
    // The expected bytes are built the same way Workplace builds them, so the later comparison
    // shows that starting wrote nothing.
    QByteArray config = readBytes(shippedFile("Config.ini"));
    config.replace("DefaultTemplateDesc=Rack100-100", "DefaultTemplateDesc=" + desc);
    Workplace place({{"DefaultTemplateDesc=Rack100-100", "DefaultTemplateDesc=" + desc}});
    QCOMPARE(place.templates()->currentIndex(), index);
    // Starting changes no setting, not even a name that is no longer listed.
    QCOMPARE(readBytes(place.dir.filePath("Config.ini")), config);
    QCOMPARE(place.field("Edt_TopBox2")->text(), top2);
    QCOMPARE(place.field("Edt_RowBox2")->text(), rows2);
    // The diagrams start from the default template whatever is selected.
    QCOMPARE(place.get<TRkBoxCDB>("RkBoxCDB_Box2")->CellCount(), 100);
}

void TestTemplates::pickingATemplateLoadsItAndRemembersIt()
{
    Workplace place;
    // Index 1 is Rack100-96, because index 0 is the default entry.
    place.pick(1);
    // Picking stores the name in DefaultTemplateDesc at once.
    QCOMPARE(place.config().ReadString("BasicConfig", "DefaultTemplateDesc", ""), QStringLiteral("Rack100-96"));
    // Traced for box 2 with rounding to the nearest pixel: left 58 × 1.6 = 92.8 → 93, top 193 →
    // 308.8 → 309, width 104 → 166.4 → 166, height 71 → 113.6 → 114.
    const QStringList expected = {"18", "125", "48", "125", "10", "10", "10",
                                  "193", "71", "58", "104", "8", "12", "10"};
    for (int i = 0; i < kGeometryFields.size(); ++i)
        QCOMPARE(place.field(kGeometryFields[i])->text(), expected[i]);
    // The outlines follow the template at 1.6 pixels per millimetre.
    QCOMPARE(place.get<QWidget>("Pnl_Box2")->geometry(), QRect(93, 309, 166, 114));

    // After the restart the stored name selects Rack100-96 again.
    place.start();
    QCOMPARE(place.templates()->currentText(), QStringLiteral("Rack100-96"));

    // Picking the default entry writes an empty DefaultTemplateDesc. Reading with "<absent>" as
    // the fallback shows the key is kept with an empty value rather than removed.
    place.pick(0);
    QCOMPARE(place.config().ReadString("BasicConfig", "DefaultTemplateDesc", "<absent>"), QString());
    QCOMPARE(place.field("Edt_TopBox2")->text(), QStringLiteral("160"));
}

void TestTemplates::namedTemplateWithoutKeys()
{
    // Adds a section "Bare" that holds only B1Top. It becomes item 3, after the empty entry and
    // the two shipped names.
    Workplace place({{"TemplateLst=Rack100-96;Rack100-100;", "TemplateLst=Rack100-96;Rack100-100;Bare;"},
                     {"[Rack100-96]", "[Bare]\r\nB1Top=20\r\n[Rack100-96]"}});
    place.pick(3);
    QCOMPARE(place.templates()->currentText(), QStringLiteral("Bare"));
    // With no BoxCount key the template counts as two boxes (index 1), matching the empty row of
    // boxCount.
    QCOMPARE(place.get<QComboBox>("Cmb_BoxCount")->currentIndex(), 1);
    QCOMPARE(place.field("Edt_Top")->text(), QStringLiteral("20"));
    // Missing keys clear their fields instead of keeping the values of the template shown before.
    for (const QString &name : kGeometryFields.mid(1))
        QCOMPARE(place.field(name)->text(), QString());
    // 20 mm × 1.6 = 32 pixels, so the outline step still ran while the other fields were empty.
    QCOMPARE(place.get<QWidget>("Pnl_Box1")->y(), 32);
}

void TestTemplates::boxCount_data()
{
    QTest::addColumn<QByteArray>("value");
    QTest::addColumn<bool>("two");
    // Only "1", with or without trailing blanks, gives one box. An empty value or any other text
    // gives two.
    QTest::newRow("1") << QByteArray("1") << false;
    QTest::newRow("1 followed by blanks") << QByteArray("1   ") << false;
    QTest::newRow("2") << QByteArray("2") << true;
    QTest::newRow("empty") << QByteArray("") << true;
    QTest::newRow("other text") << QByteArray("one") << true;
}

void TestTemplates::boxCount()
{
    QFETCH(QByteArray, value);
    QFETCH(bool, two);
    // Replaces BoxCount in Rack100-100, the template selected at start.
    Workplace place({{"[Rack100-100]\r\nBoxCount=2", "[Rack100-100]\r\nBoxCount=" + value}});
    QCOMPARE(place.get<QComboBox>("Cmb_BoxCount")->currentIndex(), two ? 1 : 0);
    // Every box 2 control is hidden with one box and shown with two.
    for (const char *name : {"Label5", "Label9", "Label12", "Edt_TopBox2", "Edt_LeftBox2", "Edt_HeightBox2",
                             "Edt_WidthBox2", "Pnl_Box2", "Label17", "Label16", "Edt_RowBox2",
                             "Edt_ColumnBox2", "SG_Box2"})
        QVERIFY2(place.get<QWidget>(name)->isHidden() == !two, name);
    auto *boxes = place.get<QTabWidget>("RPC_ShowBox");
    QCOMPARE(boxes->isTabVisible(1), two);
    // The box 2 radial field and its labels stay hidden whatever the count.
    for (const char *name : {"Label20", "Label21", "Edt_RadialBox2"})
        QVERIFY2(place.get<QWidget>(name)->isHidden(), name);

    // The operator switches the count.
    auto *count = place.get<QComboBox>("Cmb_BoxCount");
    // Switching to the other count and emitting activated, as pick() does, must hide or show box 2
    // without a restart. The radial field still stays hidden.
    count->setCurrentIndex(two ? 0 : 1);
    emit count->activated(count->currentIndex());
    QCOMPARE(place.get<QWidget>("SG_Box2")->isHidden(), two);
    QCOMPARE(boxes->isTabVisible(1), !two);
    QVERIFY(place.get<QWidget>("Edt_RadialBox2")->isHidden());
}

void TestTemplates::outlinesFollowTheFields_data()
{
    QTest::addColumn<QByteArray>("field");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QByteArray>("outline");
    QTest::addColumn<QRect>("geometry");
    // Rack100-100 places box 1 at left 77, top 26, 200 x 200 and box 2 at top 258.
    QTest::newRow("18 mm top is 29 pixels") << QByteArray("Edt_Top") << "18" << QByteArray("Pnl_Box1")
                                            << QRect(77, 29, 200, 200);
    // 50 × 1.6 = 80.
    QTest::newRow("left") << QByteArray("Edt_Left") << "50" << QByteArray("Pnl_Box1") << QRect(80, 26, 200, 200);
    // 71 × 1.6 = 113.6, which rounds to 114.
    QTest::newRow("height") << QByteArray("Edt_Height") << "71" << QByteArray("Pnl_Box1") << QRect(77, 26, 200, 114);
    // 104 × 1.6 = 166.4, which rounds to 166.
    QTest::newRow("width") << QByteArray("Edt_Width") << "104" << QByteArray("Pnl_Box1") << QRect(77, 26, 166, 200);
    // 193 × 1.6 = 308.8 → 309, and only box 2 moves.
    QTest::newRow("box 2 top") << QByteArray("Edt_TopBox2") << "193" << QByteArray("Pnl_Box2") << QRect(77, 309, 200, 200);
    // Rows do not change the outline, so the expected geometry is the start geometry. This row
    // checks that Enter in the rows field places the boxes without moving them.
    QTest::newRow("Enter in a rows field places too") << QByteArray("Edt_Row") << "8" << QByteArray("Pnl_Box1")
                                                       << QRect(77, 26, 200, 200);
}

void TestTemplates::outlinesFollowTheFields()
{
    QFETCH(QByteArray, field);
    QFETCH(QString, typed);
    QFETCH(QByteArray, outline);
    QFETCH(QRect, geometry);
    Workplace place;
    QCOMPARE(place.get<QWidget>("Pnl_Box1")->geometry(), QRect(77, 26, 200, 200));
    // Typing alone moves nothing; Enter does.
    place.type(field.constData(), typed, false);
    // For Edt_Row the expected geometry equals the start geometry, so the "not moved yet" check
    // would fail there and is skipped.
    if (field != "Edt_Row")
        QVERIFY(place.get<QWidget>(outline.constData())->geometry() != geometry);
    QTest::keyClick(place.field(QString::fromLatin1(field)), Qt::Key_Return);
    QCOMPARE(place.get<QWidget>(outline.constData())->geometry(), geometry);
    // The two images are expected to take the sizes of the box 1 and box 2 outlines after each
    // placement.
    QCOMPARE(place.get<QWidget>("Img_Square")->size(), place.get<QWidget>("Pnl_Box1")->size());
    QCOMPARE(place.get<QWidget>("Img_Rectangle")->size(), place.get<QWidget>("Pnl_Box2")->size());
}

void TestTemplates::keyFilter_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("kept");
    QTest::newRow("digits pass") << "0123456789" << "0123456789";
    QTest::newRow("letters and signs dropped") << "1a2-3 b.4" << "1234";
    // '\b' in the data stands for a Backspace press, so "12\b3" leaves "13".
    QTest::newRow("backspace passes") << "12\b3" << "13";
}

void TestTemplates::keyFilter()
{
    QFETCH(QString, typed);
    QFETCH(QString, kept);
    Workplace place;
    for (const QString &name : kGeometryFields) {
        QLineEdit *edit = place.field(name);
        edit->clear();
        // Characters are sent one at a time so that '\b' can be turned into a real Backspace key.
        for (const QChar c : typed) {
            if (c == QLatin1Char('\b'))
                QTest::keyClick(edit, Qt::Key_Backspace);
            else
                QTest::keyClicks(edit, QString(c));
        }
        // Every geometry field is expected to apply the same filter.
        QVERIFY2(edit->text() == kept, qPrintable(name));
    }
    // Keys that type nothing still work.
    QLineEdit *edit = place.field("Edt_Top");
    edit->setText("123");
    edit->setCursorPosition(0);
    // Delete at position 0 removes the first digit, so keys that insert no character pass the
    // filter.
    QTest::keyClick(edit, Qt::Key_Delete);
    QCOMPARE(edit->text(), QStringLiteral("23"));
}

void TestTemplates::valueThatIsNoNumberStopsThePlacement()
{
    Workplace place;
    QLineEdit *top = place.field("Edt_Top");
    QLineEdit *height = place.field("Edt_Height");
    // Top 10 and left 20 give 16 and 32 pixels. The non-numeric height stops the placement, so
    // width and height stay at 200 and box 2 is not reached.
    top->setText("10");
    place.field("Edt_Left")->setText("20");
    height->setText("pasted text");
    place.field("Edt_Width")->setText("100");
    QTest::keyClick(top, Qt::Key_Return);
    // Top and left were placed, height and width and box 2 were not reached.
    QCOMPARE(place.get<QWidget>("Pnl_Box1")->geometry(), QRect(32, 16, 200, 200));
    // If box 2 were reached, a top of 0 would move it. It stays at 258 (161 × 1.6 = 257.6), so the
    // stop comes before box 2 on every Enter.
    place.field("Edt_TopBox2")->setText("0");
    QTest::keyClick(top, Qt::Key_Return);
    QCOMPARE(place.get<QWidget>("Pnl_Box2")->y(), 258);
}

void TestTemplates::templateValueThatIsNoNumberStopsTheOutlineStep()
{
    // Gives the template a top of 10 and a height that is not a number.
    Workplace place({{"B1Top=16\r\nB1Height=125", "B1Top=10\r\nB1Height=tall"}});
    // The text is loaded into the field as it is, and the rest of the template still fills its
    // fields, such as a box 2 top of 161.
    QCOMPARE(place.field("Edt_Height")->text(), QStringLiteral("tall"));
    QCOMPARE(place.field("Edt_TopBox2")->text(), QStringLiteral("161"));
    // Top was placed; height, left, width and box 2 kept their layout places.
    auto *box1 = place.get<QWidget>("Pnl_Box1");
    auto *box2 = place.get<QWidget>("Pnl_Box2");
    // 10 × 1.6 = 16 shows the top was placed before the height stopped the step. Box 2 stays at
    // 256, its layout place, not the 258 that 161 would give.
    QCOMPARE(box1->y(), 16);
    QCOMPARE(box2->y(), 256);
}

void TestTemplates::saveDefaultTemplate_data()
{
    QTest::addColumn<QByteArray>("language");
    QTest::addColumn<QString>("message");
    // Each language row expects the confirmation in that language.
    QTest::newRow("English face") << QByteArray("English") << "The default template saved successfully!";
    QTest::newRow("Chinese face") << QByteArray("Chinese") << QString::fromUtf8("保存默认模板成功！");
}

void TestTemplates::saveDefaultTemplate()
{
    QFETCH(QByteArray, language);
    QFETCH(QString, message);
    Workplace place({{"Language=English", "Language=" + language}});
    // Typed without Enter, because saving reads the field texts, not the outlines.
    place.type("Edt_Top", "21", false);
    place.type("Edt_WidthBox2", "99", false);
    auto *count = place.get<QComboBox>("Cmb_BoxCount");
    // Set without emitting activated, so only the combo box index changes. The saved BoxCount of 1
    // shows that the save reads the index directly.
    count->setCurrentIndex(0);
    QCOMPARE(place.clickAndReadMessage("Btn_SaveDefaultTemp"), message);

    const IniFile config = place.config();
    // An unrelated BasicConfig value survives, so the save leaves other settings in place.
    QCOMPARE(config.ReadString("BasicConfig", "ScannerID", ""), QStringLiteral("CanoScan 9000F"));
    QCOMPARE(config.ReadString("DefaultBoxConfig", "BoxCount", ""), QStringLiteral("1"));
    QCOMPARE(config.ReadString("DefaultBoxConfig", "B1Top", ""), QStringLiteral("21"));
    // Box 2 width is expected under the key "B2Widht", and no "B2Width" key is written.
    QCOMPARE(config.ReadString("DefaultBoxConfig", "B2Widht", ""), QStringLiteral("99"));
    QVERIFY(!config.ValueExists("DefaultBoxConfig", "B2Width"));
    // The named template on show is not touched.
    QCOMPARE(config.ReadString("Rack100-100", "B1Top", ""), QStringLiteral("16"));
}

void TestTemplates::saveNewTemplateThroughTheDialog()
{
    Workplace place;
    // The default entry is picked so the save button opens the name dialog instead of saving a
    // listed template.
    place.pick(0);
    place.type("Edt_Row", "8", false);
    place.type("Edt_Column", "12", false);
    place.type("Edt_RadialBox2", "7", false);
    MessageCatcher message;
    bool dialogSeen = false;
    // onNextModal hands the callback the next modal window. Windows that are not the save dialog
    // are passed over.
    onNextModal([&](QWidget *modal) {
        auto *dialog = qobject_cast<TfrmSaveTemplate *>(modal);
        if (dialog == nullptr)
            return;
        dialogSeen = true;
        QTest::keyClicks(dialog->findChild<QLineEdit *>("edtTemplateName"), "My Rack");
        // Armed before the dialog's save so that the confirmation box opened by the save is
        // caught.
        message.arm();
        dialog->findChild<QPushButton *>("BtnSave")->click();
    });
    place.get<QToolButton>("BtnSaveTemplate")->click();
    QVERIFY(dialogSeen);
    QCOMPARE(message.text, QStringLiteral("The template saved successfully!"));

    const IniFile config = place.config();
    // The new name is appended with a closing semicolon, both in the file and in TemplateList().
    QCOMPARE(config.ReadString("BasicConfig", "TemplateLst", ""),
             QStringLiteral("Rack100-96;Rack100-100;My Rack;"));
    QCOMPARE(place.window->TemplateList(), QStringLiteral("Rack100-96;Rack100-100;My Rack;"));
    const QStringList keys = {"BoxCount", "B1Top", "B1Height", "B1Left", "B1Width", "B1Row", "B1Column", "B1Radial",
                              "B2Top", "B2Height", "B2Left", "B2Widht", "B2Row", "B2Column", "B2Radial"};
    // Box count 2, the typed row, column and box 2 radial (8, 12, 7), and the default template's
    // values everywhere else.
    const QStringList values = {"2", "18", "125", "48", "125", "8", "12", "10",
                                "160", "125", "48", "125", "10", "10", "7"};
    for (int i = 0; i < keys.size(); ++i)
        QCOMPARE(config.ReadString("My Rack", keys[i], "<absent>"), values[i]);
    QCOMPARE(place.items().last(), QStringLiteral("My Rack"));
    // The new item is added at the end, while the combo box stays on the default entry.
    QCOMPARE(place.templates()->currentIndex(), 0);

    // The next start lists it.
    place.start();
    QVERIFY(place.items().contains("My Rack"));
}

void TestTemplates::saveUnderAListedName()
{
    Workplace place;
    // Rack100-100 is selected at start, so the save button writes it at once without the dialog,
    // and clickAndReadMessage catches the confirmation directly.
    QCOMPARE(place.templates()->currentText(), QStringLiteral("Rack100-100"));
    place.type("Edt_TopBox2", "170", false);
    QCOMPARE(place.clickAndReadMessage("BtnSaveTemplate"), QStringLiteral("The template saved successfully!"));
    const IniFile config = place.config();
    // Saving under a listed name adds no second list entry.
    QCOMPARE(config.ReadString("BasicConfig", "TemplateLst", ""), QStringLiteral("Rack100-96;Rack100-100;"));
    QCOMPARE(config.ReadString("Rack100-100", "B2Top", ""), QStringLiteral("170"));
    QCOMPARE(place.items(), QStringList({"", "Rack100-96", "Rack100-100"}));
}

void TestTemplates::listedNameTheSettingsCannotHoldIsNotSaved()
{
    // A name put into the list by hand: saving under it would write a
    // section that reads back as something else.
    Workplace place({{"TemplateLst=Rack100-96;Rack100-100;", "TemplateLst=Rack100-96;Rack100-100;x=y;"}});
    place.pick(3);
    QCOMPARE(place.templates()->currentText(), QStringLiteral("x=y"));
    const QByteArray before = readBytes(place.dir.filePath("Config.ini"));
    // The name is refused with this message, and the settings file stays the same byte for byte.
    QCOMPARE(place.clickAndReadMessage("BtnSaveTemplate"),
             QStringLiteral("A template name cannot hold [ ] ; = , line breaks or control characters."));
    QCOMPARE(readBytes(place.dir.filePath("Config.ini")), before);
}

void TestTemplates::usingATemplateForOneRunStoresNothing()
{
    Workplace place;
    const QByteArray before = readBytes(place.dir.filePath("Config.ini"));
    // UseTemplate matches names with letter case ignored and returns true when it loads one. An
    // empty name loads the default template, and an unknown name returns false. None of these
    // calls writes the settings file.
    QVERIFY(place.window->UseTemplate(QStringLiteral("rack100-96")));
    QCOMPARE(place.templates()->currentText(), QStringLiteral("Rack100-96"));
    QCOMPARE(place.field("Edt_TopBox2")->text(), QStringLiteral("193"));
    QVERIFY(place.window->UseTemplate(QString()));
    QCOMPARE(place.field("Edt_TopBox2")->text(), QStringLiteral("160"));
    QVERIFY(!place.window->UseTemplate(QStringLiteral("Rack-Gone")));
    QCOMPARE(readBytes(place.dir.filePath("Config.ini")), before);
}

void TestTemplates::saveWithoutANameSavesTheDefault_data()
{
    QTest::addColumn<bool>("tryBlankFirst");
    QTest::newRow("dialog closed") << false;
    QTest::newRow("blank name refused, then closed") << true;
}

void TestTemplates::saveWithoutANameSavesTheDefault()
{
    QFETCH(bool, tryBlankFirst);
    Workplace place;
    // The default entry is picked so the button opens the name dialog.
    place.pick(0);
    place.type("Edt_Top", "33", false);
    MessageCatcher warning;
    MessageCatcher message;
    onNextModal([&](QWidget *modal) {
        auto *dialog = qobject_cast<TfrmSaveTemplate *>(modal);
        if (dialog == nullptr)
            return;
        if (tryBlankFirst) {
            // A name of only blanks is refused with a warning and the dialog stays open, so
            // BtnClose can still be clicked after it.
            QTest::keyClicks(dialog->findChild<QLineEdit *>("edtTemplateName"), "   ");
            warning.arm();
            dialog->findChild<QPushButton *>("BtnSave")->click();
        }
        message.arm();
        // Closing the dialog without a name saves the fields as the default template.
        dialog->findChild<QPushButton *>("BtnClose")->click();
    });
    place.get<QToolButton>("BtnSaveTemplate")->click();
    QCOMPARE(warning.seen, tryBlankFirst);
    QCOMPARE(message.text, QStringLiteral("The default template saved successfully!"));
    const IniFile config = place.config();
    QCOMPARE(config.ReadString("DefaultBoxConfig", "B1Top", ""), QStringLiteral("33"));
    // No name is added to the list.
    QCOMPARE(config.ReadString("BasicConfig", "TemplateLst", ""), QStringLiteral("Rack100-96;Rack100-100;"));
}

void TestTemplates::deleteTemplate()
{
    Workplace place;
    place.pick(1);
    QCOMPARE(place.templates()->currentText(), QStringLiteral("Rack100-96"));
    // Deleting removes the name from TemplateLst and removes its section, while Rack100-100 is
    // kept.
    place.get<QToolButton>("BtnDeleteTemplate")->click();
    {
        const IniFile config = place.config();
        QCOMPARE(config.ReadString("BasicConfig", "TemplateLst", ""), QStringLiteral("Rack100-100;"));
        QVERIFY(!config.SectionExists("Rack100-96"));
        QVERIFY(config.SectionExists("Rack100-100"));
        // Still named until another template is picked.
        QCOMPARE(config.ReadString("BasicConfig", "DefaultTemplateDesc", ""), QStringLiteral("Rack100-96"));
    }
    // The combo box loses the item and is left with no selection. The fields keep Rack100-96's
    // values, such as 193.
    QCOMPARE(place.items(), QStringList({"", "Rack100-100"}));
    QCOMPARE(place.templates()->currentIndex(), -1);
    QCOMPARE(place.field("Edt_TopBox2")->text(), QStringLiteral("193"));

    // A new template afterwards leaves the deleted name out.
    MessageCatcher message;
    // With no item selected, the save button opens the dialog. The new template takes the fields
    // still showing Rack100-96, so its B2Row is 8.
    onNextModal([&message](QWidget *modal) {
        if (auto *dialog = qobject_cast<TfrmSaveTemplate *>(modal)) {
            QTest::keyClicks(dialog->findChild<QLineEdit *>("edtTemplateName"), "Rack 8x12");
            message.arm();
            dialog->findChild<QPushButton *>("BtnSave")->click();
        }
    });
    place.get<QToolButton>("BtnSaveTemplate")->click();
    QVERIFY(message.seen);
    QCOMPARE(place.config().ReadString("BasicConfig", "TemplateLst", ""), QStringLiteral("Rack100-100;Rack 8x12;"));
    QCOMPARE(place.config().ReadString("Rack 8x12", "B2Row", ""), QStringLiteral("8"));
}

void TestTemplates::deleteMatchesWholeNamesOnly()
{
    // " Rack1" is listed as "Rack1", and "ARack1" contains "Rack1", so deleting item 3 must match
    // whole names only.
    Workplace place({{"TemplateLst=Rack100-96;Rack100-100;", "TemplateLst=ARack1;B; Rack1;"},
                     {"[Rack100-96]", "[Rack1]\r\nBoxCount=1\r\n[Rack100-96]"}});
    QCOMPARE(place.items(), QStringList({"", "ARack1", "B", "Rack1"}));
    place.pick(3);
    place.get<QToolButton>("BtnDeleteTemplate")->click();
    QCOMPARE(place.config().ReadString("BasicConfig", "TemplateLst", ""), QStringLiteral("ARack1;B;"));
    // The file reads back "ARack1;B;", while TemplateList() keeps the blank that stood before the
    // removed name.
    QCOMPARE(place.window->TemplateList(), QStringLiteral("ARack1;B; "));
    QVERIFY(!place.config().SectionExists("Rack1"));
    QCOMPARE(place.items(), QStringList({"", "ARack1", "B"}));
}

void TestTemplates::defaultTemplateCannotBeDeleted()
{
    Workplace place;
    // Index 0 is the default entry.
    place.pick(0);
    const QByteArray before = readBytes(place.dir.filePath("Config.ini"));
    place.get<QToolButton>("BtnDeleteTemplate")->click();
    // Delete does nothing for the default entry: the file is unchanged and all three items remain.
    QCOMPARE(readBytes(place.dir.filePath("Config.ini")), before);
    QCOMPARE(place.items().size(), 3);
}

void TestTemplates::mergeSwitchIsWrittenBack()
{
    Workplace place({{"MergeExport=0", "MergeExport=1"}});
    auto *merge = place.get<QCheckBox>("Chb_UNION");
    // MergeExport=1 starts the box checked.
    QVERIFY(merge->isChecked());
    // Each change of the check box writes MergeExport at once, with no save button involved.
    merge->setChecked(false);
    QCOMPARE(place.config().ReadString("BasicConfig", "MergeExport", ""), QStringLiteral("0"));
    merge->setChecked(true);
    QCOMPARE(place.config().ReadString("BasicConfig", "MergeExport", ""), QStringLiteral("1"));
}

QTEST_MAIN(TestTemplates)
#include "test_templates.moc"
