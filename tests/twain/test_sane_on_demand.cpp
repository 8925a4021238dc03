// SANE is started only when its devices are wanted: listing the sources or
// opening a SANE source starts it; opening and scanning from the virtual
// flatbed never does, so a flatbed scan neither waits for SANE's network
// discovery nor lets its backends broadcast.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QImage>
#include <QSettings>
#include <QStringList>
#include <QTemporaryDir>
#include <cstring>
#include <vector>

#include "global_memory.h"
#include "sane_api.h"
#include "source_manager.h"

namespace {

// Product names compared with TW_IDENTITY.ProductName. The first is the source that needs no SANE.
// The second is the name the table expects the one configured test-backend device to appear under
// once SANE is on.
const char kFlatbed[] = "Virtual Flatbed";
const char kTester[] = "Noname frontend-tester";

// Each step stands for one triplet sequence run by the switch in the test; a row lists its steps
// in the order they run on one connection.
enum class Step { OpenDefault, OpenFlatbed, OpenTester, GetDefault, ScanFlatbed, ListSources };

// One table row holds the settings written before it runs, its steps, and whether SANE must have
// started. The third row stores the SANE device as default yet opens the flatbed by name, so a
// stored SANE default alone must not start SANE. saneStarts is true only where sources are listed
// with SANE on, or the SANE device is opened by name or as the stored default.
const struct item {
    const char *name;
    const char *storedDefault;  // empty: no stored choice
    // Written to Sane/Enabled; it also decides whether a listing expects the SANE device after the
    // flatbed.
    bool saneEnabled;
    std::vector<Step> steps;
    bool saneStarts;
} data[] = {
    {"scan from the default, nothing stored", "", true, {Step::OpenDefault, Step::ScanFlatbed}, false},
    {"scan from the stored flatbed", kFlatbed, true, {Step::OpenDefault, Step::ScanFlatbed}, false},
    {"scan from the flatbed by name", kTester, true, {Step::OpenFlatbed, Step::ScanFlatbed}, false},
    {"default asked for", kFlatbed, true, {Step::GetDefault}, false},
    {"sources listed", kFlatbed, true, {Step::ListSources}, true},
    {"SANE device stored as the default", kTester, true, {Step::OpenDefault}, true},
    {"SANE device by name", kFlatbed, true, {Step::OpenTester}, true},
    {"sources listed, SANE off", kFlatbed, false, {Step::ListSources}, false},
};

class SaneOnDemand : public testing::Test {
protected:
    // Runs once for all rows, so the scratch directory and the environment it sets stay in place
    // for the whole loop and exist before the test builds its first SourceManager.
    static void SetUpTestSuite()
    {
        scratch = new QTemporaryDir;
        ASSERT_TRUE(scratch->isValid());
        // A private SANE configuration with one device of the test backend.
        ASSERT_TRUE(QDir(scratch->path()).mkpath(QStringLiteral("sane")));
        writeText(QStringLiteral("sane/dll.conf"), "test\n");
        writeText(QStringLiteral("sane/test.conf"), "number_of_devices 1\n");
        // SANE_CONFIG_DIR is where SANE looks for dll.conf and the backend configuration files, so
        // libsane loads only the test backend from the scratch directory.
        qputenv("SANE_CONFIG_DIR", scratch->filePath(QStringLiteral("sane")).toLocal8Bit());
        qputenv("ORVANTA_TWAIN_SETTINGS", scratch->filePath(QStringLiteral("twain_manager.ini")).toLocal8Bit());
        // A 23 by 17 grey picture with every pixel 200, saved as a PNG whose path the next
        // variable carries.
        QImage picture(23, 17, QImage::Format_Grayscale8);
        picture.fill(200);
        ASSERT_TRUE(picture.save(scratch->filePath(QStringLiteral("flatbed.png"))));
        qputenv("ORVANTA_FLATBED_IMAGE", scratch->filePath(QStringLiteral("flatbed.png")).toLocal8Bit());
    }
    // Deleting the QTemporaryDir removes the scratch tree, while the environment variables still
    // name its paths.
    static void TearDownTestSuite()
    {
        delete scratch;
        scratch = nullptr;
    }
    // A failed ASSERT here returns from writeText only, so the failure is recorded and
    // SetUpTestSuite goes on.
    static void writeText(const QString &name, const QByteArray &text)
    {
        QFile file(scratch->filePath(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        ASSERT_EQ(file.write(text), text.size());
    }
    // Rewrites the settings file for one row. clear() drops the previous row's keys, so a default
    // stored by an earlier row cannot leak into a row that stores none. An empty storedDefault
    // leaves the key absent rather than storing an empty name, and sync() puts the file on disk
    // before the row's SourceManager is built.
    static void storeSettings(const item &it)
    {
        QSettings settings(qEnvironmentVariable("ORVANTA_TWAIN_SETTINGS"), QSettings::IniFormat);
        settings.clear();
        if (*it.storedDefault)
            settings.setValue(QStringLiteral("Manager/DefaultSource"), QString::fromUtf8(it.storedDefault));
        settings.setValue(QStringLiteral("Sane/Enabled"), it.saneEnabled);
        settings.sync();
    }

    static QTemporaryDir *scratch;
};

QTemporaryDir *SaneOnDemand::scratch = nullptr;

// strnlen bounds the read to the field, so a ProductName that fills its field with no NUL is read
// whole and never past its end.
QString productName(const TW_IDENTITY &identity)
{
    return QString::fromUtf8(identity.ProductName, qsizetype(strnlen(identity.ProductName, sizeof identity.ProductName)));
}

// One application's connection to the manager, driven triplet by triplet.
struct Connection {
    SourceManager manager;
    TW_IDENTITY application{};
    // Filled in by MSG_OPENDS; triplets for the open source pass its address as the destination.
    TW_IDENTITY source{};
    HWND parent = nullptr;

    // Manager-level triplets leave dest null; triplets meant for the open source pass &source.
    TW_UINT16 Control(TW_UINT16 dat, TW_UINT16 msg, TW_MEMREF data, TW_IDENTITY *dest = nullptr)
    {
        return manager.Entry(&application, dest, DG_CONTROL, dat, msg, data);
    }
    TW_UINT16 Open(const char *name)
    {
        // Zeroing first clears the Id and text left from an earlier open. Because strncpy may fill
        // at most size minus one bytes, the last byte stays zero and the name always ends in NUL.
        // The test expects an empty name to open the default source.
        std::memset(&source, 0, sizeof source);
        std::strncpy(source.ProductName, name, sizeof source.ProductName - 1);
        return Control(DAT_IDENTITY, MSG_OPENDS, &source);
    }
    QStringList List()
    {
        QStringList names;
        TW_IDENTITY identity{};
        // Walks MSG_GETFIRST then MSG_GETNEXT until a call returns anything but TWRC_SUCCESS,
        // reusing one identity record.
        for (TW_UINT16 rc = Control(DAT_IDENTITY, MSG_GETFIRST, &identity); rc == TWRC_SUCCESS;
             rc = Control(DAT_IDENTITY, MSG_GETNEXT, &identity))
            names << productName(identity);
        return names;
    }
    // Acquires one image without the source's window and transfers it natively.
    bool Scan()
    {
        TW_USERINTERFACE ui{};
        // Enabling must succeed before any transfer; on failure nothing else is sent to the
        // source.
        if (Control(DAT_USERINTERFACE, MSG_ENABLEDS, &ui, &source) != TWRC_SUCCESS)
            return false;
        TW_HANDLE image = nullptr;
        const bool transferred =
            manager.Entry(&application, &source, DG_IMAGE, DAT_IMAGENATIVEXFER, MSG_GET, &image) == TWRC_XFERDONE;
        // The handle is freed whether or not the transfer succeeded, keeping the block count that
        // the test checks at its end.
        GlobalFree(image);
        TW_PENDINGXFERS pending{};
        // ENDXFER and DISABLEDS run even after a failed transfer and their results are ignored, so
        // the source can still be closed when the row sends MSG_CLOSEDS.
        Control(DAT_PENDINGXFERS, MSG_ENDXFER, &pending, &source);
        Control(DAT_USERINTERFACE, MSG_DISABLEDS, &ui, &source);
        return transferred;
    }
};

TEST_F(SaneOnDemand, OnlyWhenItsDevicesAreWanted)
{
    if (!Sane())
        GTEST_SKIP() << "libsane.so.1 is not installed: no SANE to start";
    for (std::size_t row = 0; row < std::size(data); ++row) {
        const item &it = data[row];
        const std::string where = "row " + std::to_string(row) + " (" + it.name + ")";
        storeSettings(it);
        // Taken per row and compared with > afterwards, so one start or several during the row
        // count the same.
        const unsigned before = SaneInitCalls();
        {
            // The inner scope destroys the connection and its manager before the counter is read
            // again, so a start during teardown is counted too.
            Connection c;
            ASSERT_EQ(c.Control(DAT_PARENT, MSG_OPENDSM, &c.parent), TWRC_SUCCESS) << where;
            for (Step step : it.steps) {
                TW_IDENTITY identity{};
                switch (step) {
                case Step::OpenDefault:
                    ASSERT_EQ(c.Open(""), TWRC_SUCCESS) << where;
                    // With nothing stored, the default falls back to the flatbed, as the first row
                    // expects.
                    EXPECT_EQ(productName(c.source), QString::fromUtf8(*it.storedDefault ? it.storedDefault : kFlatbed))
                        << where;
                    break;
                case Step::OpenFlatbed:
                    ASSERT_EQ(c.Open(kFlatbed), TWRC_SUCCESS) << where;
                    break;
                case Step::OpenTester:
                    ASSERT_EQ(c.Open(kTester), TWRC_SUCCESS) << where;
                    EXPECT_EQ(productName(c.source), QString::fromUtf8(kTester)) << where;
                    break;
                case Step::GetDefault:
                    ASSERT_EQ(c.Control(DAT_IDENTITY, MSG_GETDEFAULT, &identity), TWRC_SUCCESS) << where;
                    EXPECT_EQ(productName(identity), QString::fromUtf8(it.storedDefault)) << where;
                    break;
                case Step::ScanFlatbed:
                    EXPECT_TRUE(c.Scan()) << where;
                    break;
                case Step::ListSources: {
                    // QStringList equality compares order, so the flatbed must come first and the
                    // SANE device follows only when SANE is enabled.
                    QStringList expected{QString::fromUtf8(kFlatbed)};
                    if (it.saneEnabled)
                        expected << QString::fromUtf8(kTester);
                    EXPECT_EQ(c.List(), expected) << where;
                    break;
                }
                }
            }
            // The result is ignored because rows that only ask for the default or list sources
            // never opened a source, and source is still zero-filled.
            c.Control(DAT_IDENTITY, MSG_CLOSEDS, &c.source);
            EXPECT_EQ(c.Control(DAT_PARENT, MSG_CLOSEDSM, &c.parent), TWRC_SUCCESS) << where;
        }
        EXPECT_EQ(SaneInitCalls() > before, it.saneStarts) << where;
    }
    // Compared with zero rather than a count taken before, so every block that the manager or Scan
    // allocated over all rows must have been freed.
    EXPECT_EQ(GlobalBlockCount(), SIZE_T{0});
}

}  // namespace
