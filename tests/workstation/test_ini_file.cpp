// The settings-file reader and writer.
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>

#include <climits>

#include "full_filesystem.h"
#include "ini_file.h"
#include "workstation_test_support.h"

class TestIniFile : public QObject {
    Q_OBJECT

private:
    QTemporaryDir m_dir;
    QString path(const char *name) const { return m_dir.filePath(QString::fromLatin1(name)); }

private slots:
    void readsWithoutRegardToCase_data();
    void readsWithoutRegardToCase();
    void trimsValues_data();
    void trimsValues();
    void readsIntegers_data();
    void readsIntegers();
    void missingFileReadsDefaultsAndIsCreatedByAWrite();
    void rewriteKeepsEveryOtherLine_data();
    void rewriteKeepsEveryOtherLine();
    void roundTripsWhatTheProgramWrites_data();
    void roundTripsWhatTheProgramWrites();
    void eraseSectionRemovesItsLinesOnly();
    void refusesWhatCannotBeWrittenOnOneLine_data();
    void refusesWhatCannotBeWrittenOnOneLine();
    void hostileFilesReadAsEmptyAndAreNotRewritten_data();
    void hostileFilesReadAsEmptyAndAreNotRewritten();
    void shippedFilesHoldEveryKey();
    void fullDiskLeavesTheFileWhole();
    void specialFilesAreNeverReplaced_data();
    void specialFilesAreNeverReplaced();
};

void TestIniFile::readsWithoutRegardToCase_data()
{
    QTest::addColumn<QString>("section");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("expected");
    QTest::newRow("as written") << "BasicConfig" << "ScannerID" << "CanoScan 9000F";
    QTest::newRow("section in lower case") << "basicconfig" << "ScannerID" << "CanoScan 9000F";
    QTest::newRow("both in upper case") << "BASICCONFIG" << "SCANNERID" << "CanoScan 9000F";
    // The file writes the header as "[ Rack A ]" and the key as B2Widht. Both still match after
    // blanks are trimmed and case is ignored.
    QTest::newRow("section with blanks in the file") << "Rack A" << "b2widht" << "104";
    // A key is looked up only under its own section, and ScannerID belongs to BasicConfig.
    QTest::newRow("key of another section") << "Rack A" << "ScannerID" << "<default>";
    QTest::newRow("missing section") << "Nowhere" << "ScannerID" << "<default>";
    // An empty value comes back empty instead of falling back to the default.
    QTest::newRow("present but empty") << "BasicConfig" << "DefaultTemplateDesc" << "";
    // Language appears twice with different case, and the first one, English, is the one read.
    QTest::newRow("first of two equal keys") << "BasicConfig" << "Language" << "English";
    // A line starting with a semicolon is a comment and cannot be looked up, even by its full
    // text.
    QTest::newRow("comment line is no key") << "BasicConfig" << ";Language" << "<default>";
}

void TestIniFile::readsWithoutRegardToCase()
{
    QFETCH(QString, section);
    QFETCH(QString, key);
    QFETCH(QString, expected);
    const QString file = path("case.ini");
    QVERIFY(writeBytes(file, crlf({"[BasicConfig]", "ScannerID=CanoScan 9000F", "DefaultTemplateDesc=",
                                   ";Language=Chinese", "Language=English", "language=German",
                                   "[ Rack A ]", "B2Widht=104"})));
    const IniFile ini(file);
    QCOMPARE(ini.ReadString(section, key, QStringLiteral("<default>")), expected);
}

void TestIniFile::trimsValues_data()
{
    QTest::addColumn<QByteArray>("line");
    QTest::addColumn<QString>("expected");
    QTest::newRow("blanks around") << QByteArray("Key =   spaced out  ") << "spaced out";
    QTest::newRow("tabs around") << QByteArray("Key\t=\tvalue\t") << "value";
    // Only the first equals sign separates key from value; later ones stay in the value.
    QTest::newRow("rest after the first equals sign") << QByteArray("Key=a = b") << "a = b";
    QTest::newRow("line end of a Unix editor") << QByteArray("Key=unix") << "unix";
    // The UTF-8 bytes of a curly quote read back as the same characters.
    QTest::newRow("UTF-8 text") << QByteArray("Key=\xe2\x80\x9c" "Box 2\"") << QString::fromUtf8("\xe2\x80\x9c" "Box 2\"");
}

void TestIniFile::trimsValues()
{
    QFETCH(QByteArray, line);
    QFETCH(QString, expected);
    const QString file = path("trim.ini");
    // A data tag containing "Unix" selects bare LF line ends; every other row uses CR LF. Renaming
    // that row changes what it tests.
    const QByteArray end = QByteArray(QTest::currentDataTag()).contains("Unix") ? "\n" : "\r\n";
    QVERIFY(writeBytes(file, "[S]" + end + line + end));
    QCOMPARE(IniFile(file).ReadString("S", "Key", "<default>"), expected);
}

void TestIniFile::readsIntegers_data()
{
    QTest::addColumn<QString>("value");
    QTest::addColumn<int>("expected");
    QTest::newRow("plain") << "133" << 133;
    QTest::newRow("blanks trimmed") << "  40 " << 40;
    QTest::newRow("negative") << "-7" << -7;
    QTest::newRow("plus sign") << "+3" << 3;
    QTest::newRow("smallest") << "-2147483648" << INT_MIN;
    QTest::newRow("largest") << "2147483647" << INT_MAX;
    // 2^31 overflows int, so the default 99 comes back.
    QTest::newRow("one too large") << "2147483648" << 99;
    // Anything other than a whole signed decimal, including a hexadecimal form, an empty value or
    // a lone sign, yields the default.
    QTest::newRow("trailing letters") << "12px" << 99;
    QTest::newRow("hexadecimal") << "0x1F" << 99;
    QTest::newRow("empty") << "" << 99;
    QTest::newRow("sign only") << "-" << 99;
}

void TestIniFile::readsIntegers()
{
    QFETCH(QString, value);
    QFETCH(int, expected);
    const QString file = path("integers.ini");
    QVERIFY(writeBytes(file, crlf({"[BasicConfig]", "ColumnWidth01=" + value})));
    QCOMPARE(IniFile(file).ReadInteger("BasicConfig", "ColumnWidth01", 99), expected);
}

// A missing file counts as readable and empty. The first write creates it with the section header
// and CR LF line ends.
void TestIniFile::missingFileReadsDefaultsAndIsCreatedByAWrite()
{
    const QString file = path("missing.ini");
    QFile::remove(file);
    IniFile ini(file);
    QVERIFY(ini.IsReadable());
    QCOMPARE(ini.ReadString("BasicConfig", "Language", "Chinese"), QStringLiteral("Chinese"));
    QCOMPARE(ini.ReadInteger("BasicConfig", "ColumnWidth01", 32), 32);
    QVERIFY(!ini.SectionExists("BasicConfig"));
    QVERIFY(ini.WriteString("BasicConfig", "MergeExport", "1"));
    QCOMPARE(readBytes(file), QByteArray("[BasicConfig]\r\nMergeExport=1\r\n"));
}

void TestIniFile::rewriteKeepsEveryOtherLine_data()
{
    QTest::addColumn<QByteArray>("before");
    QTest::addColumn<QString>("section");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("value");
    QTest::addColumn<QByteArray>("after");

    // The sample file mixes a comment line, a key padded with blanks, an indented key, a line
    // without an equals sign, a blank line, a header ending in bare LF, and a last line with no
    // line end.
    const QByteArray file = "; settings written by hand\r\n"
                            "[BasicConfig]\r\n"
                            "ScannerID = CanoScan 9000F\r\n"
                            "  TemplateLst=Rack100-96;Rack100-100;\r\n"
                            "odd line without equals\r\n"
                            "\r\n"
                            "[Rack100-96]\n"
                            "BoxCount=2\r\n"
                            "B2Widht=104";
    // The replaced line takes the caller's spelling of the key and loses the blanks around the
    // equals sign; every other byte stays the same.
    QTest::newRow("existing key: only its line changes")
        << file << "basicconfig" << "scannerid" << "Scanner 2"
        << QByteArray(file).replace("ScannerID = CanoScan 9000F\r\n", "scannerid=Scanner 2\r\n");
    // A new key goes right after the last non-blank line of its section, so the blank line before
    // the next header stays where it is.
    QTest::newRow("new key: after the section's last line, before the blank one")
        << file << "BasicConfig" << "MergeExport" << "1"
        << QByteArray(file).replace("odd line without equals\r\n",
                                    "odd line without equals\r\nMergeExport=1\r\n");
    // Rewriting the unterminated last line also gives it a CR LF.
    QTest::newRow("key of the last section, file without a final line end")
        << file << "Rack100-96" << "B2Widht" << "125"
        << QByteArray(file).replace("B2Widht=104", "B2Widht=125\r\n");
    QTest::newRow("new key in the last section")
        << file << "Rack100-96" << "B2Row" << "8"
        << QByteArray(file).replace("B2Widht=104", "B2Widht=104\r\nB2Row=8\r\n");
    // A new section is appended after a line end is added to the unterminated last line, with no
    // blank line before it.
    QTest::newRow("new section at the end")
        << file << "Rack 7" << "BoxCount" << "1"
        << file + "\r\n[Rack 7]\r\nBoxCount=1\r\n";
    // Emptying a value also drops the old line's leading blanks.
    QTest::newRow("value emptied") << file << "BasicConfig" << "TemplateLst" << ""
        << QByteArray(file).replace("  TemplateLst=Rack100-96;Rack100-100;\r\n", "TemplateLst=\r\n");
}

void TestIniFile::rewriteKeepsEveryOtherLine()
{
    QFETCH(QByteArray, before);
    QFETCH(QString, section);
    QFETCH(QString, key);
    QFETCH(QString, value);
    QFETCH(QByteArray, after);
    const QString file = path("rewrite.ini");
    QVERIFY(writeBytes(file, before));
    IniFile ini(file);
    QVERIFY(ini.WriteString(section, key, value));
    QCOMPARE(readBytes(file), after);
    QCOMPARE(IniFile(file).ReadString(section, key, "<default>"), value);
}

void TestIniFile::roundTripsWhatTheProgramWrites_data()
{
    QTest::addColumn<QString>("section");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("value");
    QTest::newRow("scanner") << "BasicConfig" << "ScannerID" << "Virtual Flatbed";
    QTest::newRow("template list") << "BasicConfig" << "TemplateLst" << "Rack100-96;Rack100-100;My Rack;";
    QTest::newRow("default template emptied") << "BasicConfig" << "DefaultTemplateDesc" << "";
    QTest::newRow("merge switch") << "BasicConfig" << "MergeExport" << "1";
    QTest::newRow("box count of the default template") << "DefaultBoxConfig" << "BoxCount" << "1";
    QTest::newRow("box 2 width under its own spelling") << "DefaultBoxConfig" << "B2Widht" << "204";
    QTest::newRow("new named template") << "My Rack" << "B1Top" << "18";
    QTest::newRow("Chinese template name") << QString::fromUtf8("九十六孔盒") << "B2Row" << "8";
    QTest::newRow("value with = and ;") << "BasicConfig" << "FilterName" << "Excel(*.xlsx)|*.xlsx|a=b;";
}

// Copies the shipped Config.ini, writes one value, and checks that it reads back. It also checks
// that the listed keys of every section still read as before, apart from the key just written.
void TestIniFile::roundTripsWhatTheProgramWrites()
{
    QFETCH(QString, section);
    QFETCH(QString, key);
    QFETCH(QString, value);
    const QString file = path("roundtrip.ini");
    const QByteArray shipped = readBytes(shippedFile("Config.ini"));
    QVERIFY(!shipped.isEmpty());
    QVERIFY(writeBytes(file, shipped));

    IniFile ini(file);
    QVERIFY(ini.WriteString(section, key, value));
    const IniFile reread(file);
    QCOMPARE(reread.ReadString(section, key, "<default>"), value);
    // Every other value of the shipped file reads as before.
    const IniFile original(shippedFile("Config.ini"));
    for (const QString &name : original.ReadSections()) {
        for (const char *other : {"ScannerID", "TemplateLst", "Language", "BoxCount", "B1Top", "B2Widht", "B2Radial"}) {
            if (name.compare(section, Qt::CaseInsensitive) == 0 && key == QLatin1String(other))
                continue;
            QCOMPARE(reread.ReadString(name, other, "<absent>"), original.ReadString(name, other, "<absent>"));
        }
    }
    // And every line of the file but one is byte for byte the same.
    const QList<QByteArray> before = shipped.split('\n');
    // Splitting on LF leaves each CR attached, so lines are compared with their endings. At most
    // two may be new: the key's own line and, for a new section, its header.
    const QList<QByteArray> after = readBytes(file).split('\n');
    int changed = 0;
    for (const QByteArray &line : after)
        changed += before.contains(line) ? 0 : 1;
    QVERIFY2(changed <= 2, "a rewrite touches the key's line and at most a new section line");
}

// Erasing "A" removes both [a] and [A], since section names match whatever their case, along with
// every line up to the next header, including blank ones. Erasing a section that is absent still
// succeeds and leaves the bytes unchanged.
void TestIniFile::eraseSectionRemovesItsLinesOnly()
{
    const QString file = path("erase.ini");
    QVERIFY(writeBytes(file, crlf({"[BasicConfig]", "TemplateLst=A;B;", "[a]", "BoxCount=1", "",
                                   "[B]", "BoxCount=2", "[A]", "B1Top=3"})));
    IniFile ini(file);
    QVERIFY(ini.EraseSection("A"));
    QCOMPARE(readBytes(file), crlf({"[BasicConfig]", "TemplateLst=A;B;", "[B]", "BoxCount=2"}));
    QVERIFY(!IniFile(file).SectionExists("a"));
    QVERIFY(ini.EraseSection("not there"));
    QCOMPARE(readBytes(file), crlf({"[BasicConfig]", "TemplateLst=A;B;", "[B]", "BoxCount=2"}));
}

void TestIniFile::refusesWhatCannotBeWrittenOnOneLine_data()
{
    QTest::addColumn<QString>("section");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("value");
    QTest::newRow("line break in the value") << "S" << "K" << "one\r\n[Injected]";
    QTest::newRow("line feed in the section") << "S\nT" << "K" << "v";
    QTest::newRow("equals sign in the key") << "S" << "K=L" << "v";
    // A key in square brackets would read back as a section header.
    QTest::newRow("key that reads as a section") << "S" << "[K]" << "v";
    // A section made only of blanks would be empty after trimming.
    QTest::newRow("blank section") << "  " << "K" << "v";
    QTest::newRow("NUL in the value") << "S" << "K" << QString(QChar(0));
}

// A refused write returns false and leaves the file byte for byte as it was.
void TestIniFile::refusesWhatCannotBeWrittenOnOneLine()
{
    QFETCH(QString, section);
    QFETCH(QString, key);
    QFETCH(QString, value);
    const QString file = path("refuse.ini");
    const QByteArray before = crlf({"[S]", "K=old"});
    QVERIFY(writeBytes(file, before));
    IniFile ini(file);
    QVERIFY(!ini.WriteString(section, key, value));
    QCOMPARE(readBytes(file), before);
}

void TestIniFile::hostileFilesReadAsEmptyAndAreNotRewritten_data()
{
    QTest::addColumn<QString>("kind");
    QTest::newRow("directory") << "directory";
    QTest::newRow("named pipe") << "fifo";
    QTest::newRow("larger than any settings file") << "large";
    QTest::newRow("binary bytes") << "binary";
}

void TestIniFile::hostileFilesReadAsEmptyAndAreNotRewritten()
{
    QFETCH(QString, kind);
    QTemporaryDir dir;
    const QString file = dir.filePath("Config.ini");
    QByteArray content;
    if (kind == "directory") {
        QVERIFY(QDir().mkdir(file));
    } else if (kind == "fifo") {
        QCOMPARE(mkfifo(QFile::encodeName(file).constData(), 0600), 0);
    } else if (kind == "large") {
        content = crlf({"[BasicConfig]", "Language=English"});
        // kMaximumSize bytes of padding on top of the two header lines push the file over the size
        // limit.
        content += QByteArray(IniFile::kMaximumSize, 'x');
        QVERIFY(writeBytes(file, content));
    } else {
        // The value holds 0xFF, 0xFE and NUL bytes, and the file ends in a line of NULs and an
        // opening bracket with no line end.
        content = QByteArray("[BasicConfig]\r\nLanguage=") + QByteArray("\xff\xfe\x00\x01", 4)
                  + "English\r\n" + QByteArray("\x00\x00[", 3);
        QVERIFY(writeBytes(file, content));
    }

    IniFile ini(file);
    if (kind == "binary") {
        // Read, but nothing in it is taken for more than it is.
        QVERIFY(ini.IsReadable());
        QVERIFY(ini.ReadString("BasicConfig", "Language", "Chinese").endsWith("English"));
        QVERIFY(ini.WriteString("BasicConfig", "MergeExport", "1"));
        // That trailing bracket line is not taken as a header, so the new key lands at the very
        // end, after a line end is added.
        QCOMPARE(readBytes(file), content + "\r\nMergeExport=1\r\n");
        return;
    }
    // The directory, pipe and oversized cases are unreadable: reads give the defaults, and writes
    // and erases are refused. The oversized file keeps its size.
    QVERIFY(!ini.IsReadable());
    QCOMPARE(ini.ReadString("BasicConfig", "Language", "Chinese"), QStringLiteral("Chinese"));
    QVERIFY(!ini.WriteString("BasicConfig", "Language", "English"));
    QVERIFY(!ini.EraseSection("BasicConfig"));
    if (kind == "large")
        QCOMPARE(QFileInfo(file).size(), content.size());
}

void TestIniFile::shippedFilesHoldEveryKey()
{
    const IniFile config(shippedFile("Config.ini"));
    QCOMPARE(config.ReadString("BasicConfig", "Language", ""), QStringLiteral("English"));
    QCOMPARE(config.ReadString("BasicConfig", "FilterName", ""),
             QStringLiteral("Excel(*.xlsx)|*.xlsx|Excel(*.xls)|*.xls|Excel(*.csv)|*.csv"));
    QCOMPARE(config.ReadSections(),
             QStringList({"BasicConfig", "DefaultBoxConfig", "Rack100-96", "Rack100-100"}));
    QCOMPARE(config.ReadString("Rack100-96", "B2Widht", ""), QStringLiteral("104"));
    // The shipped Config.ini has no blank lines.
    QVERIFY(!readBytes(shippedFile("Config.ini")).contains("\n\n"));

    const IniFile captions(shippedFile("LanguageDesc.ini"));
    // Line7 holds U+201C, a left double quotation mark, which shows the file is read as UTF-8.
    QVERIFY(captions.ReadString("Desc", "Line7", "").contains(QChar(0x201C)));
    // Line11 is absent, while the names below exist with empty values. ValueExists tells these two
    // cases apart, which ReadString with an empty default cannot.
    QVERIFY(!captions.ValueExists("Desc", "Line11"));
    for (const char *empty : {"Chb_ShowUserIntf", "Btn_PictDecode", "Label18", "Label20", "Ckb_AutoRead"}) {
        QVERIFY2(captions.ValueExists("Desc", empty), empty);
        QCOMPARE(captions.ReadString("Desc", empty, "<absent>"), QString());
    }
    QCOMPARE(captions.ReadString("Desc", "Label2", ""), QStringLiteral("Depth"));
    QCOMPARE(captions.ReadString("Desc", "Label9", ""), QStringLiteral("Height"));
    // Every line ends in CR LF.
    const QByteArray bytes = readBytes(shippedFile("LanguageDesc.ini"));
    // The counts are equal only if every LF is preceded by a CR.
    QCOMPARE(bytes.count('\n'), bytes.count("\r\n"));
}

// Run by ctest through on_full_filesystem.sh: every change is refused and
// Config.ini stays byte for byte as it was.
void TestIniFile::fullDiskLeavesTheFileWhole()
{
    // An empty directory name means the test was not started by the full-disk script, so it is
    // skipped.
    const QString disk = QString::fromStdString(testing_support::fullFileSystemDirectory());
    if (disk.isEmpty())
        QSKIP("needs the small file system of on_full_filesystem.sh");
    const QString file = disk + QStringLiteral("/Config.ini");
    const QByteArray before = readBytes(shippedFile("Config.ini"));
    QVERIFY(writeBytes(file, before));
    // The disk is filled only after Config.ini has been written in full.
    QVERIFY(testing_support::fillFileSystem(disk.toStdString()));

    IniFile ini(file);
    QVERIFY(ini.IsReadable());
    QVERIFY(!ini.WriteString("BasicConfig", "DefaultTemplateDesc", "Rack100-96"));
    // A 5000-character value needs more room than the old line took.
    QVERIFY(!ini.WriteString("Rack100-96", "B1Row", QString(5000, '9')));
    QVERIFY(!ini.EraseSection("Rack100-100"));
    QCOMPARE(readBytes(file), before);
    QCOMPARE(IniFile(file).ReadSections(), QStringList({"BasicConfig", "DefaultBoxConfig", "Rack100-96", "Rack100-100"}));
    // No temporary or partial file remains beside Config.ini; the only other entry is the filler.
    QCOMPARE(QDir(disk).entryList(QDir::Files | QDir::Hidden, QDir::Name), (QStringList{".filler", "Config.ini"}));
}

// A settings file that is a link to a named pipe or to a device is never
// replaced, even where it could be read.
void TestIniFile::specialFilesAreNeverReplaced_data()
{
    QTest::addColumn<QString>("target");
    QTest::newRow("link to a named pipe") << "fifo";
    QTest::newRow("link to the null device") << "/dev/null";
}

// The link points either to a named pipe made in the temporary folder or to the absolute
// /dev/null. stat follows the link to its target.
void TestIniFile::specialFilesAreNeverReplaced()
{
    QFETCH(QString, target);
    QTemporaryDir dir;
    const QString file = dir.filePath("Config.ini");
    const QString linked = target.startsWith('/') ? target : dir.filePath(target);
    if (!target.startsWith('/'))
        QCOMPARE(mkfifo(QFile::encodeName(linked).constData(), 0600), 0);
    QVERIFY(QFile::link(linked, file));
    struct stat before {};
    QCOMPARE(stat(QFile::encodeName(linked).constData(), &before), 0);

    IniFile ini(file);
    QVERIFY(!ini.WriteString("BasicConfig", "Language", "English"));
    struct stat after {};
    QCOMPARE(stat(QFile::encodeName(linked).constData(), &after), 0);
    // The same inode and mode show that the target was neither replaced nor changed in type.
    QCOMPARE(after.st_ino, before.st_ino);
    QCOMPARE(after.st_mode, before.st_mode);
    // The settings path itself is still the symbolic link and was not replaced by a regular file.
    QVERIFY(QFileInfo(file).isSymLink());
}

QTEST_GUILESS_MAIN(TestIniFile)
#include "test_ini_file.moc"
