// DUdazOvaza against the scripted manager: the triplets it issues, in
// order, and how it reports and recovers from every refusal.
#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QWidget>
#include <QtTest>
#include <cstring>
#include <memory>
#include <typeinfo>

#include "dsm_library.h"
#include "dudazovaza.h"
#include "global_memory.h"
#include "scripted_manager.h"
#include "twain_records.h"
#include "window_messages.h"

namespace {

// Every test reads and edits this one shared manager. init() resets it, so scripts and record
// entries never carry over from one test to the next.
ScriptedManager &script()
{
    return ScriptedManager::Instance();
}

// Expected record entries. Each must match the manager's wording exactly, details included,
// because QCOMPARE checks whole lists. Acquire(false) enables with ShowUI=0, as the opening
// sequence shows.
const QString kOpenDsm = QStringLiteral("CONTROL/PARENT/OPENDSM");
const QString kOpenDs = QStringLiteral("CONTROL/IDENTITY/OPENDS");
const QString kEnable = QStringLiteral("CONTROL/USERINTERFACE/ENABLEDS ShowUI=0");
const QString kEvent = QStringLiteral("CONTROL/EVENT/PROCESSEVENT");
const QString kEnd = QStringLiteral("CONTROL/PENDINGXFERS/ENDXFER");
const QString kReset = QStringLiteral("CONTROL/PENDINGXFERS/RESET");
const QString kDisable = QStringLiteral("CONTROL/USERINTERFACE/DISABLEDS ShowUI=255");
const QString kCloseDs = QStringLiteral("CONTROL/IDENTITY/CLOSEDS");
const QString kCloseDsm = QStringLiteral("CONTROL/PARENT/CLOSEDSM");
const QString kNative = QStringLiteral("IMAGE/IMAGENATIVEXFER/GET");
const QString kInfo = QStringLiteral("IMAGE/IMAGEINFO/GET");
const QString kSetupMem = QStringLiteral("CONTROL/SETUPMEMXFER/GET");
// Capability queries are recorded with their details, so these two entries can stand in expected
// lists. Overrides, however, are keyed by the bare triplet, up to the first space.
const QString kUnits = QStringLiteral("CONTROL/CAPABILITY/GETCURRENT ICAP_UNITS ConType=ffff");
const QString kFlavour = QStringLiteral("CONTROL/CAPABILITY/GETCURRENT ICAP_PIXELFLAVOR ConType=ffff");
const QString kMemXfer = QStringLiteral("IMAGE/IMAGEMEMXFER/GET");
const QString kPalette = QStringLiteral("IMAGE/PALETTE8/GET");
const QString kFileGet = QStringLiteral("CONTROL/SETUPFILEXFER/GET");
const QString kFileSetDefault = QStringLiteral("CONTROL/SETUPFILEXFER/SET scripted_default.bmp Format=2");
const QString kFileXfer = QStringLiteral("IMAGE/IMAGEFILEXFER/GET");

// The record entry for setting the transfer mechanism. Tests pass their TtransferType as an int,
// and acquisitions with the default native type expect mech(0).
QString mech(int value)
{
    return QStringLiteral("CONTROL/CAPABILITY/SET ICAP_XFERMECH=%1").arg(value);
}

// The record as it stands when Acquire returns: library loaded, manager and source opened,
// mechanism set and source enabled. Nothing is transferred until pump() delivers the source's
// notification.
QStringList opening(int mechanism)
{
    return {QStringLiteral("load"), kOpenDsm, kOpenDs, mech(mechanism), kEnable};
}

// The teardown, in the reverse order of opening. "unload" comes last because the forwarding
// library is released after the manager closes.
QStringList closing()
{
    return {kDisable, kCloseDs, kCloseDsm, QStringLiteral("unload")};
}

// Written by the test's own capture handler in Connect, so the record shows where the capture
// signal fired among the triplets.
QString captured(int width, int height)
{
    return QStringLiteral("capture %1x%2").arg(width).arg(height);
}

// A 5x3 RGB image. With two rows per strip, a memory transfer needs two strips for its three rows.
// The channel values stay within 0..255, for example red 170 and blue 80 at x=4.
QImage rgbImage()
{
    QImage image(5, 3, QImage::Format_RGB888);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 5; ++x)
            image.setPixel(x, y, qRgb(40 * x + 10, 90 * y + 5, 200 - 30 * x));
    return image;
}

// A 7x4 grey image. Its 7-byte rows are not a multiple of four, so the DIB rows carry padding. The
// uchar cast wraps large values, e.g. x=6, y=3 gives 330, stored as 74.
QImage greyImage()
{
    QImage image(7, 4, QImage::Format_Grayscale8);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 7; ++x)
            image.scanLine(y)[x] = static_cast<uchar>(30 * x + 50 * y);
    return image;
}

// An 11-pixel-wide 1-bit image. The last byte of each row is only partly used. Pixels where (x +
// 2y) is divisible by 3 take index 1.
QImage monoImage()
{
    QImage image(11, 3, QImage::Format_Mono);
    image.setColorTable({qRgb(0, 0, 0), qRgb(255, 255, 255)});
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 11; ++x)
            image.setPixel(x, y, (x + 2 * y) % 3 == 0 ? 1 : 0);
    return image;
}

// A 6x2 indexed image whose index (x + y) % 3 uses all three colour table entries.
// memoryPaletteRefusedGivesAGreyRamp relies on those indexes.
QImage paletteImage()
{
    QImage image(6, 2, QImage::Format_Indexed8);
    image.setColorTable({qRgb(200, 0, 0), qRgb(0, 150, 0), qRgb(10, 20, 250)});
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 6; ++x)
            image.setPixel(x, y, (x + y) % 3);
    return image;
}

// Compares only red, green and blue, ignoring alpha, so a delivered image in another format still
// matches. A size mismatch fails before any pixel is read.
bool samePixels(const QImage &a, const QImage &b)
{
    if (a.size() != b.size())
        return false;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x)
            if (qRgb(qRed(a.pixel(x, y)), qGreen(a.pixel(x, y)), qBlue(a.pixel(x, y))) !=
                qRgb(qRed(b.pixel(x, y)), qGreen(b.pixel(x, y)), qBlue(b.pixel(x, y))))
                return false;
    return true;
}

// The source's notification reaches the component as a posted event, so the transfer, the teardown
// and the capture signal all run inside this call.
void pump()
{
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
}

// The owner: records the window messages that reach it past the filter.
class Host : public QWidget {
public:
    // Message codes that reached the owner, meaning those the component's filter let through
    // rather than consumed.
    QList<UINT> messages;

protected:
    // Window-message events are recorded and accepted here. Every other event keeps QWidget's
    // handling.
    bool event(QEvent *event) override
    {
        if (event->type() == WindowMessageEvent::eventType()) {
            messages << static_cast<WindowMessageEvent *>(event)->msg.message;
            return true;
        }
        return QWidget::event(event);
    }
};

}  // namespace

// Each test gets a fresh owner, component and signal wiring from init(). cleanup() destroys the
// owner and then requires that no global memory block is left, which covers handles the tests give
// the component as well as its own.
class ComponentTest : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<Host> host;
    // Created in init() with host as owner. Only destroyingClosesTheConnection deletes it
    // directly, and that test sets it to null afterwards.
    DUdazOvaza *twain = nullptr;
    // Copies of delivered images, taken with copy() so the pixels survive after the handler
    // returns.
    QList<QImage> images;
    // Capture signals that carried a null image, which is how cancelled or unreadable transfers
    // end.
    int nilCaptures = 0;
    QStringList reports;
    QString fileNameToGive;
    // Runs inside the capture handler, letting a test inspect or drive the component while a
    // capture signal is in progress.
    std::function<void()> duringCapture;

    // Captures and reports are appended to the manager's record as well. One list then shows how
    // triplets, captures and reports interleave, which the expected sequences depend on.
    void Connect()
    {
        connect(twain, &DUdazOvaza::OnCaptrue, this, [this](QObject *sender, const QImage *bmp) {
            QCOMPARE(sender, twain);
            if (bmp) {
                images << bmp->copy();
                script().record << captured(bmp->width(), bmp->height());
            } else {
                ++nilCaptures;
                script().record << QStringLiteral("capture nil");
            }
            if (duringCapture)
                duringCapture();
        });
        connect(twain, &DUdazOvaza::OnErrorMessage, this, [this](QObject *, const QString &text) {
            reports << text;
            script().record << QStringLiteral("report ") + text;
        });
    }

    // Returns only after a whole acquisition, including the posted notification, has been handled.
    void Acquire()
    {
        twain->Acquire(false);
        pump();
    }

    // All four state flags must be down after every completed or abandoned acquisition.
    void VerifyIdle()
    {
        QVERIFY(!twain->DSMOpen());
        QVERIFY(!twain->DSOpen());
        QVERIFY(!twain->DSEnabled());
        QVERIFY(!twain->Hooked());
    }

    // After a fault: a plain acquisition works again.
    void VerifyRecovers()
    {
        // Taken before Reset() so a test's custom image is used again for the recovery run.
        const QImage expected = script().image;
        ScriptedManager &s = script();
        // The test's record is put back at the end, so entries from the recovery run never reach
        // later checks on it.
        const QStringList record = s.record;
        s.Reset();
        s.image = expected;
        // Reset() restores default capabilities. Setting the mechanism to the component's current
        // transfer type keeps the scripted source in step with it.
        s.capabilities[ICAP_XFERMECH] = twain->TransferType();
        // Cleared so the counts below reflect only the recovery run.
        images.clear();
        nilCaptures = 0;
        Acquire();
        QCOMPARE(images.size(), 1);
        QVERIFY(samePixels(images.front(), expected));
        VerifyIdle();
        s.record = record;
    }

    // The :: qualifier is needed because this member's name hides the free function.
    QString ExecutableDirectory() const { return ::ExecutableDirectory(); }

private slots:
    // The static directory lives for the whole run, so the working directory stays valid. File
    // transfers write into it, e.g. scripted_default.bmp.
    void initTestCase()
    {
        static QTemporaryDir scratch;
        QVERIFY(scratch.isValid());
        QDir::setCurrent(scratch.path());
    }

    // The manager is reset before the component is created, so no override or record entry from
    // the previous test is seen. Connect() comes last because it needs the component.
    void init()
    {
        script().Reset();
        host = std::make_unique<Host>();
        twain = new DUdazOvaza(host.get());
        images.clear();
        nilCaptures = 0;
        reports.clear();
        duringCapture = nullptr;
        Connect();
    }

    void cleanup()
    {
        host.reset();
        // Fails if any global block, such as a container handle or an image block, was not freed
        // by the component or the transfer paths.
        QCOMPARE(GlobalBlockCount(), SIZE_T{0});
    }

    // A null owner throws std::bad_cast. A plain QObject owner still gets a window handle, though
    // one that belongs to no widget. The rest checks the application identity handed to the
    // manager and the defaults: no automatic feeding and native transfer.
    void constructionNeedsAnOwner()
    {
        QVERIFY_THROWS_EXCEPTION(std::bad_cast, DUdazOvaza{nullptr});
        // Without a window any object takes the source's notifications.
        QObject windowless;
        const DUdazOvaza headless(&windowless);
        QVERIFY(headless.OwnerWindowHandle() != nullptr);
        QCOMPARE(WidgetOfHandle(headless.OwnerWindowHandle()), nullptr);
        QCOMPARE(twain->ApplicationIdentity().ProtocolMajor, TW_UINT16{1});
        QCOMPARE(twain->ApplicationIdentity().ProtocolMinor, TW_UINT16{7});
        QCOMPARE(twain->ApplicationIdentity().Version.MajorNum, TW_UINT16{4});
        QCOMPARE(twain->ApplicationIdentity().Version.Language, TW_UINT16{41});
        QCOMPARE(twain->ApplicationIdentity().Version.Country, TW_UINT16{86});
        QCOMPARE(TW_UINT32(twain->ApplicationIdentity().SupportedGroups), TW_UINT32{3});
        QVERIFY(!twain->AutoFeed());
        QCOMPARE(twain->TransferType(), doNativeTransfer);
    }

    // One row per transfer mode and image kind. "transfer" is the record between the enable and
    // the disable.
    void acquisitionSequence_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<QImage>("image");
        QTest::addColumn<TW_UINT32>("flavour");
        QTest::addColumn<QStringList>("transfer");

        // A native transfer asks once for the image handle and then ends the transfer.
        const QStringList native{kEvent, kNative, kEnd};
        // A file transfer reads the source's default file setup and sets it back with the same
        // name before fetching the file.
        const QStringList file{kEvent, kFileGet, kFileSetDefault, kFileXfer, kEnd};
        QTest::newRow("native RGB") << int(doNativeTransfer) << rgbImage() << TW_UINT32{0} << native;
        QTest::newRow("native grey") << int(doNativeTransfer) << greyImage() << TW_UINT32{0} << native;
        QTest::newRow("native 1-bit") << int(doNativeTransfer) << monoImage() << TW_UINT32{0} << native;
        QTest::newRow("native palette") << int(doNativeTransfer) << paletteImage() << TW_UINT32{0} << native;
        QTest::newRow("file RGB") << int(doFileTransfer) << rgbImage() << TW_UINT32{0} << file;
        QTest::newRow("file grey") << int(doFileTransfer) << greyImage() << TW_UINT32{0} << file;
        QTest::newRow("file 1-bit") << int(doFileTransfer) << monoImage() << TW_UINT32{0} << file;
        // Two rows per strip: 3 rows take two strips, 4 rows two, 2 rows one.
        QTest::newRow("memory RGB") << int(doMemTransfer) << rgbImage() << TW_UINT32{0}
                                    << QStringList{kEvent, kInfo, kSetupMem, kUnits, kSetupMem, kMemXfer, kMemXfer, kEnd};
        QTest::newRow("memory grey") << int(doMemTransfer) << greyImage() << TW_UINT32{0}
                                     << QStringList{kEvent, kInfo, kSetupMem, kUnits, kSetupMem, kMemXfer, kMemXfer, kEnd};
        // For 1-bit images the memory path also asks for the pixel flavour. For palette images it
        // asks for PALETTE8 instead. In both cases this comes after the units query and before the
        // second buffer query.
        QTest::newRow("memory 1-bit chocolate")
            << int(doMemTransfer) << monoImage() << TW_UINT32{TWPF_CHOCOLATE}
            << QStringList{kEvent, kInfo, kSetupMem, kUnits, kFlavour, kSetupMem, kMemXfer, kMemXfer, kEnd};
        QTest::newRow("memory 1-bit vanilla")
            << int(doMemTransfer) << monoImage() << TW_UINT32{TWPF_VANILLA}
            << QStringList{kEvent, kInfo, kSetupMem, kUnits, kFlavour, kSetupMem, kMemXfer, kMemXfer, kEnd};
        QTest::newRow("memory palette")
            << int(doMemTransfer) << paletteImage() << TW_UINT32{0}
            << QStringList{kEvent, kInfo, kSetupMem, kUnits, kPalette, kSetupMem, kMemXfer, kEnd};
    }

    // The record is checked twice. Right after Acquire it holds only the opening. After pump it
    // holds the transfer, the teardown and then the capture, so the capture signal fires only
    // after "unload".
    void acquisitionSequence()
    {
        QFETCH(int, mode);
        QFETCH(QImage, image);
        QFETCH(TW_UINT32, flavour);
        QFETCH(QStringList, transfer);
        script().image = image;
        script().capabilities[ICAP_PIXELFLAVOR] = flavour;
        twain->SetTransferType(static_cast<TtransferType>(mode));

        twain->Acquire(false);
        QVERIFY(twain->DSEnabled());
        QVERIFY(twain->Hooked());
        QCOMPARE(script().record, opening(mode));
        pump();

        QCOMPARE(script().record, opening(mode) + transfer + closing() + QStringList{captured(image.width(), image.height())});
        QVERIFY(reports.isEmpty());
        QCOMPARE(images.size(), 1);
        QVERIFY(samePixels(images.front(), image));
        // A 1-bit source image must come back as Format_Mono, not widened to another format.
        if (image.format() == QImage::Format_Mono)
            QCOMPARE(images.front().format(), QImage::Format_Mono);
        VerifyIdle();
        // The file transfer leaves its file in the working directory.
        if (mode == doFileTransfer)
            QVERIFY(QFileInfo::exists(QStringLiteral("scripted_default.bmp")));  // left on disk
    }

    // "triplet" is either a record key whose first call is refused, or a keyword that failurePaths
    // turns into a longer script. Expected records show the component closing what it opened, in
    // reverse order, before the report. The exception is a refused ENDXFER, whose report precedes
    // the disable.
    void failurePaths_data()
    {
        QTest::addColumn<QString>("triplet");
        QTest::addColumn<bool>("autoFeed");
        QTest::addColumn<TW_UINT32>("feeder");
        QTest::addColumn<QStringList>("expected");

        // The shared beginning: everything up to the source being opened.
        const QStringList open{QStringLiteral("load"), kOpenDsm, kOpenDs};
        const QString feederGet = QStringLiteral("CONTROL/CAPABILITY/GET CAP_FEEDERENABLED");
        const QString feederSet = QStringLiteral("CONTROL/CAPABILITY/SET CAP_FEEDERENABLED=1");
        const QString autoGet = QStringLiteral("CONTROL/CAPABILITY/GET CAP_AUTOFEED");
        const QString autoSet = QStringLiteral("CONTROL/CAPABILITY/SET CAP_AUTOFEED=1");
        const QString unload = QStringLiteral("unload");
        // Builds the record entry that the error handler in Connect writes.
        auto report = [](const char *text) { return QStringLiteral("report ") + QLatin1String(text); };

        QTest::newRow("manager refuses to open")
            << kOpenDsm << false << TW_UINT32{0}
            << QStringList{QStringLiteral("load"), kOpenDsm, unload, report("Error Open DSM. (DG_CONTROL/DAT_PARENT/MSG_OPENDSM)")};
        QTest::newRow("source refuses to open")
            << QStringLiteral("CONTROL/IDENTITY/OPENDS") << false << TW_UINT32{0}
            << open + QStringList{kCloseDsm, unload, report("Error Open DS. (DG_CONTROL/DAT_IDENTITY/MSG_OPENDS)")};
        // The first capability SET of an acquisition is the mechanism, so refusing the bare key
        // refuses that call.
        QTest::newRow("transfer mechanism refused")
            << QStringLiteral("CONTROL/CAPABILITY/SET") << false << TW_UINT32{0}
            << open + QStringList{mech(0), kCloseDs, kCloseDsm, unload, report("Error XferMech DS. (DG_CONTROL/DAT_CAPABILITY/MSG_SET)")};
        QTest::newRow("enable refused")
            << QStringLiteral("CONTROL/USERINTERFACE/ENABLEDS") << false << TW_UINT32{0}
            << open + QStringList{mech(0), kEnable, kCloseDs, kCloseDsm, unload,
                                  report("Error Enable DS. (DG_CONTROL/DAT_USERINTERFACE/MSG_ENABLEDS)")};
        QTest::newRow("disable refused")
            << QStringLiteral("CONTROL/USERINTERFACE/DISABLEDS") << false << TW_UINT32{0}
            << open + QStringList{mech(0), kEnable, kEvent, kNative, kEnd, kDisable, kCloseDs, kCloseDsm, unload,
                                  report("Error Disable DS. (DG_CONTROL/DAT_USERINTERFACE/MSG_DISABLEDS)"), captured(5, 3)};
        QTest::newRow("source refuses to close")
            << QStringLiteral("CONTROL/IDENTITY/CLOSEDS") << false << TW_UINT32{0}
            << open + QStringList{mech(0), kEnable, kEvent, kNative, kEnd, kDisable, kCloseDs, kCloseDsm, unload,
                                  report("Error Close DS. (DG_CONTROL/DAT_IDENTITY/MSG_CLOSEDS)"), captured(5, 3)};
        QTest::newRow("manager refuses to close")
            << kCloseDsm << false << TW_UINT32{0}
            << open + QStringList{mech(0), kEnable, kEvent, kNative, kEnd, kDisable, kCloseDs, kCloseDsm, unload,
                                  report("Error Close DSM. (DG_CONTROL/DAT_PARENT/MSG_CLOSEDSM)"), captured(5, 3)};
        QTest::newRow("end of transfer refused")
            << QStringLiteral("CONTROL/PENDINGXFERS/ENDXFER") << false << TW_UINT32{0}
            << open + QStringList{mech(0), kEnable, kEvent, kNative, kEnd,
                                  report("DG_CONTROL/DAT_PENDINGXFERS/MSG_ENDXFER"), kDisable, kCloseDs, kCloseDsm,
                                  unload, captured(5, 3)};
        // Only with automatic feeding wanted does the component ask CAP_FEEDERENABLED. Refusing
        // that first GET stops before the enable.
        QTest::newRow("feeder query refused")
            << QStringLiteral("CONTROL/CAPABILITY/GET") << true << TW_UINT32{0}
            << open + QStringList{mech(0), feederGet, kCloseDs, kCloseDsm, unload,
                                  report("Error get AutoFeed. (DG_CONTROL/DAT_CAPABILITY/MSG_GET)")};
        QTest::newRow("feeder switch refused")
            << QStringLiteral("feeder set") << true << TW_UINT32{0}
            << open + QStringList{mech(0), feederGet, feederSet, kCloseDs, kCloseDsm, unload,
                                  report("Error Get AutoFeed. (DG_CONTROL, DAT_CAPABILITY, MSG_SET)")};
        QTest::newRow("feeder read-back refused")
            << QStringLiteral("feeder read-back") << true << TW_UINT32{0}
            << open + QStringList{mech(0), feederGet, feederSet, feederGet, kCloseDs, kCloseDsm, unload,
                                  report("Error Get AutoFeed. (DG_CONTROL, DAT_CAPABILITY, MSG_GET)")};
        QTest::newRow("feeder stays off")
            << QStringLiteral("feeder ignores") << true << TW_UINT32{0}
            << open + QStringList{mech(0), feederGet, feederSet, feederGet, kCloseDs, kCloseDsm, unload};
        // The feeder already reads 1, so no feeder SET is made. The refused CAP_AUTOFEED query
        // ends the acquisition without a report.
        QTest::newRow("automatic feeding query refused")
            << QStringLiteral("auto query") << true << TW_UINT32{1}
            << open + QStringList{mech(0), feederGet, autoGet, kCloseDs, kCloseDsm, unload};
        QTest::newRow("automatic feeding refused")
            << QStringLiteral("auto set") << true << TW_UINT32{1}
            << open + QStringList{mech(0), feederGet, autoGet, autoSet, kCloseDs, kCloseDsm, unload,
                                  report("Error set AutoFeed. (DG_CONTROL, DAT_CAPABILITY, MSG_SET)")};
        QTest::newRow("automatic feeding read-back refused")
            << QStringLiteral("auto read-back") << true << TW_UINT32{1}
            << open + QStringList{mech(0), feederGet, autoGet, autoSet, autoGet, kCloseDs, kCloseDsm, unload};
    }

    // Overrides on a key are used in the order they were added, each for one call, and later calls
    // fall back to the standard answer. For example, in "auto read-back" the first GET says the
    // feeder is on, the second says automatic feeding is off (so a SET follows), and the third,
    // the read-back, fails.
    void failurePaths()
    {
        QFETCH(QString, triplet);
        QFETCH(bool, autoFeed);
        QFETCH(TW_UINT32, feeder);
        QFETCH(QStringList, expected);
        ScriptedManager &s = script();
        s.capabilities[CAP_FEEDERENABLED] = feeder;
        twain->SetAutoFeed(autoFeed);
        const QString get = QStringLiteral("CONTROL/CAPABILITY/GET");
        const QString set = QStringLiteral("CONTROL/CAPABILITY/SET");
        // Answers a capability GET with a one-value TWTY_BOOL container. The container handle goes
        // to the component, and cleanup's block count expects it to be freed.
        auto answerGet = [](TW_UINT32 value) {
            return [value](const ScriptedCall &call) {
                auto *cap = static_cast<TW_CAPABILITY *>(call.data);
                cap->ConType = TWON_ONEVALUE;
                cap->hContainer = NewOneValue(TWTY_BOOL, value);
                return TWRC_SUCCESS;
            };
        };
        // The Answer lets the mechanism SET pass, so the Return hits the second SET, which
        // switches on the feeder.
        if (triplet == QLatin1String("feeder set")) {
            s.Answer(set, [](const ScriptedCall &) { return TWRC_SUCCESS; });  // the transfer mechanism
            s.Return(set, TWRC_FAILURE);
        } else if (triplet == QLatin1String("feeder read-back")) {
            s.Answer(get, answerGet(0));
            s.Return(get, TWRC_FAILURE);
        } else if (triplet == QLatin1String("feeder ignores")) {
            // The feeder SET succeeds but changes nothing, so the read-back still gives 0. The
            // component then closes without a report.
            s.ignoreSet[CAP_FEEDERENABLED] = true;
        } else if (triplet == QLatin1String("auto query")) {
            s.Answer(get, answerGet(1));
            s.Return(get, TWRC_FAILURE);
        } else if (triplet == QLatin1String("auto set")) {
            s.Answer(set, [](const ScriptedCall &) { return TWRC_SUCCESS; });
            s.Return(set, TWRC_FAILURE);
        } else if (triplet == QLatin1String("auto read-back")) {
            s.Answer(get, answerGet(1));
            s.Answer(get, answerGet(0));
            s.Return(get, TWRC_FAILURE);
        } else {
            // A plain key: only its first call fails.
            s.Return(triplet, TWRC_FAILURE);
        }

        Acquire();
        QCOMPARE(s.record, expected);
        VerifyIdle();
        // After any refusal the component must end idle and be able to acquire again.
        VerifyRecovers();
    }

    void missingLibrary_data()
    {
        QTest::addColumn<bool>("withoutEntry");
        QTest::newRow("no library") << false;
        QTest::newRow("library without DSM_Entry") << true;
    }

    // Moves libTWAIN_32.so aside. In the second row, NOENTRY_LIBRARY takes its place. Nothing
    // reaches the manager, so the record holds only the report, and SelectSource and
    // GetSourceIdentity fail too.
    void missingLibrary()
    {
        QFETCH(bool, withoutEntry);
        const QString library = ExecutableDirectory() + QStringLiteral("/libTWAIN_32.so");
        const QString away = library + QStringLiteral(".away");
        // QFile::rename does not overwrite, so a leftover .away file would make the rename below
        // fail.
        QFile::remove(away);
        QVERIFY(QFile::rename(library, away));
        // Put back even when a check fails, for the tests after this one.
        struct Restore {
            QString library, away;
            // If a check returns early, this puts the library back for the tests that follow. When
            // the test ends normally, the file has already been moved back and nothing happens
            // here.
            ~Restore()
            {
                if (QFileInfo::exists(away)) {
                    QFile::remove(library);
                    QFile::rename(away, library);
                }
            }
        } restore{library, away};
        if (withoutEntry)
            QVERIFY(QFile::copy(QStringLiteral(NOENTRY_LIBRARY), library));
        Acquire();
        QCOMPARE(reports, QStringList{QStringLiteral("Error in Open, LoadLibrary, or GetProcAddress.")});
        QCOMPARE(script().record, QStringList{QStringLiteral("report Error in Open, LoadLibrary, or GetProcAddress.")});
        VerifyIdle();
        QCOMPARE(twain->SelectSource(), TW_UINT16{TWRC_FAILURE});
        TW_IDENTITY identity{};
        QCOMPARE(twain->GetSourceIdentity(identity), TW_UINT16{TWRC_FAILURE});
        // The copied library has to be removed first, since the rename back would not replace it.
        if (withoutEntry)
            QVERIFY(QFile::remove(library));
        QVERIFY(QFile::rename(away, library));
        VerifyRecovers();
    }

    // While a source is enabled, further Acquire calls, with or without the interface, issue no
    // triplet and no report. The one pending transfer still delivers a single image.
    void acquireWhileOpenDoesNothing()
    {
        twain->Acquire(false);
        const QStringList before = script().record;
        twain->Acquire(false);
        twain->Acquire(true);
        QCOMPARE(script().record, before);
        QVERIFY(reports.isEmpty());
        pump();
        QCOMPARE(images.size(), 1);
    }

    // The capture for the last image is signalled after the manager is closed and the hook
    // removed.
    void lastImageArrivesWhenIdle()
    {
        duringCapture = [this] {
            QVERIFY(!twain->DSMOpen());
            QVERIFY(!twain->Hooked());
        };
        Acquire();
        QCOMPARE(images.size(), 1);
    }

    // A new acquisition started from inside the capture handler works because the component is
    // idle by then. The counter starts only one, and the second pump delivers that acquisition's
    // notification.
    void newAcquisitionFromInsideTheCapture()
    {
        int started = 0;
        duringCapture = [this, &started] {
            if (started++ == 0)
                twain->Acquire(false);
        };
        Acquire();
        pump();
        QCOMPARE(images.size(), 2);
        VerifyIdle();
    }

    void cancelledTransferDeliversNil_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<QString>("triplet");
        QTest::newRow("native") << int(doNativeTransfer) << kNative;
        QTest::newRow("file") << int(doFileTransfer) << kFileXfer;
        QTest::newRow("memory") << int(doMemTransfer) << kMemXfer;
    }

    // TWRC_CANCEL from the transfer triplet ends with one null capture and no report. The last
    // five record entries are the four closing ones followed by "capture nil".
    void cancelledTransferDeliversNil()
    {
        QFETCH(int, mode);
        QFETCH(QString, triplet);
        twain->SetTransferType(static_cast<TtransferType>(mode));
        script().Return(triplet, TWRC_CANCEL);
        Acquire();
        QCOMPARE(nilCaptures, 1);
        QVERIFY(images.isEmpty());
        QVERIFY(reports.isEmpty());
        QCOMPARE(script().record.mid(script().record.size() - 5), closing() + QStringList{QStringLiteral("capture nil")});
        VerifyIdle();
        VerifyRecovers();
    }

    void smallHandleDeliversNothing_data()
    {
        QTest::addColumn<quintptr>("handle");
        QTest::newRow("zero") << quintptr{0};
        QTest::newRow("five") << quintptr{5};
        QTest::newRow("thirty-two") << quintptr{32};
    }

    // The native transfer returns the handle values 0, 5 and 32, and each of them ends with one
    // null capture.
    void smallHandleDeliversNothing()
    {
        QFETCH(quintptr, handle);
        script().Answer(kNative, [handle](const ScriptedCall &call) {
            *static_cast<TW_HANDLE *>(call.data) = reinterpret_cast<TW_HANDLE>(handle);
            return TWRC_XFERDONE;
        });
        Acquire();
        QCOMPARE(nilCaptures, 1);
        QVERIFY(images.isEmpty());
        QCOMPARE(script().record.mid(script().record.size() - 5), closing() + QStringList{QStringLiteral("capture nil")});
        VerifyIdle();
        VerifyRecovers();
    }

    // A handle that neither DibBlock nor any allocation produced cannot be locked. It is reported,
    // and no capture signal is sent at all.
    void unknownHandleIsReported()
    {
        script().Answer(kNative, [](const ScriptedCall &call) {
            *static_cast<TW_HANDLE *>(call.data) = reinterpret_cast<TW_HANDLE>(quintptr{0x4000});
            return TWRC_XFERDONE;
        });
        Acquire();
        QCOMPARE(reports, QStringList{QStringLiteral("Could Not Lock Bitmap Memory.")});
        QCOMPARE(nilCaptures, 0);
        QVERIFY(images.isEmpty());
        VerifyIdle();
        VerifyRecovers();
    }

    // "good" is the BMP file without its 14-byte file header, so offsets follow the BMP info
    // header: 0 size, 4 width, 8 height, 14 bit count, 16 compression. Height 0xFFFF means 65535
    // rows, more than the block holds.
    void badDibDeliversNil_data()
    {
        QTest::addColumn<QByteArray>("dib");
        QByteArray file;
        QBuffer buffer(&file);
        buffer.open(QIODevice::WriteOnly);
        rgbImage().save(&buffer, "BMP");
        const QByteArray good = file.mid(14);
        auto patched = [&good](int offset, const QByteArray &bytes) {
            QByteArray dib = good;
            dib.replace(offset, bytes.size(), bytes);
            return dib;
        };
        QTest::newRow("header size 41") << patched(0, QByteArray("\x29\0\0\0", 4));
        QTest::newRow("bit count 7") << patched(14, QByteArray("\x07\0", 2));
        QTest::newRow("compressed") << patched(16, QByteArray("\x01\0\0\0", 4));
        QTest::newRow("width 0") << patched(4, QByteArray("\0\0\0\0", 4));
        QTest::newRow("height beyond the block") << patched(8, QByteArray("\xff\xff\0\0", 4));
        QTest::newRow("width beyond the block") << patched(4, QByteArray("\0\0\x10\0", 4));
        // Declaring 8 bits means a colour table is expected after the header. Four zero bytes are
        // appended, but the block no longer has room for the table and the rows.
        QTest::newRow("colour table beyond 8-bit") << patched(14, QByteArray("\x08\0", 2)) + QByteArray(4, '\0');
        QTest::newRow("cut short") << good.left(good.size() - 3);
        QTest::newRow("only a size") << QByteArray("\x28\0\0\0", 4);
    }

    // Each malformed block must give a null capture. cleanup's block count also requires the block
    // to be freed.
    void badDibDeliversNil()
    {
        QFETCH(QByteArray, dib);
        script().Answer(kNative, [dib](const ScriptedCall &call) {
            *static_cast<TW_HANDLE *>(call.data) = DibBlock(dib);
            return TWRC_XFERDONE;
        });
        Acquire();
        QCOMPARE(nilCaptures, 1);
        QVERIFY(images.isEmpty());
        VerifyIdle();
        VerifyRecovers();
    }

    // With the feeder off, it is switched on and read back before the same steps for automatic
    // feeding. Whatever already reads 1 is only queried.
    void autoFeedNegotiation_data()
    {
        QTest::addColumn<bool>("autoFeed");
        QTest::addColumn<TW_UINT32>("feeder");
        QTest::addColumn<TW_UINT32>("automatic");
        QTest::addColumn<QStringList>("negotiation");
        const QString feederGet = QStringLiteral("CONTROL/CAPABILITY/GET CAP_FEEDERENABLED");
        const QString feederSet = QStringLiteral("CONTROL/CAPABILITY/SET CAP_FEEDERENABLED=1");
        const QString autoGet = QStringLiteral("CONTROL/CAPABILITY/GET CAP_AUTOFEED");
        const QString autoSet = QStringLiteral("CONTROL/CAPABILITY/SET CAP_AUTOFEED=1");
        QTest::newRow("not wanted") << false << TW_UINT32{0} << TW_UINT32{0} << QStringList{};
        QTest::newRow("both off") << true << TW_UINT32{0} << TW_UINT32{0}
                                  << QStringList{feederGet, feederSet, feederGet, autoGet, autoSet, autoGet};
        QTest::newRow("feeder on") << true << TW_UINT32{1} << TW_UINT32{0} << QStringList{feederGet, autoGet, autoSet, autoGet};
        QTest::newRow("both on") << true << TW_UINT32{1} << TW_UINT32{1} << QStringList{feederGet, autoGet};
    }

    // When automatic feeding is wanted, both capabilities end at 1. Otherwise they are never
    // touched and stay 0.
    void autoFeedNegotiation()
    {
        QFETCH(bool, autoFeed);
        QFETCH(TW_UINT32, feeder);
        QFETCH(TW_UINT32, automatic);
        QFETCH(QStringList, negotiation);
        script().capabilities[CAP_FEEDERENABLED] = feeder;
        script().capabilities[CAP_AUTOFEED] = automatic;
        twain->SetAutoFeed(autoFeed);
        twain->Acquire(false);
        QStringList expected{QStringLiteral("load"), kOpenDsm, kOpenDs, mech(0)};
        expected << negotiation << kEnable;
        QCOMPARE(script().record, expected);
        QVERIFY(twain->DSEnabled());
        pump();
        QCOMPARE(images.size(), 1);
        QCOMPARE(script().capabilities[CAP_FEEDERENABLED], TW_UINT32{autoFeed ? 1u : 0u});
        QCOMPARE(script().capabilities[CAP_AUTOFEED], TW_UINT32{autoFeed ? 1u : 0u});
    }

    // userSelectChoice defaults to 1, so the user "picks" Scanner B. SelectSource opens the
    // manager only around USERSELECT. GetSourceIdentity then opens the source by product name and
    // closes everything again.
    void selectSourceAndIdentity()
    {
        QCOMPARE(twain->SelectSource(), TW_UINT16{TWRC_SUCCESS});
        QCOMPARE(DUdazOvaza::ProductNameOf(twain->SourceIdentity()), QStringLiteral("Scripted Scanner B"));
        QCOMPARE(TW_UINT32(twain->SourceIdentity().Id), TW_UINT32{0});  // cleared when the manager closed
        TW_IDENTITY identity{};
        QCOMPARE(twain->GetSourceIdentity(identity), TW_UINT16{TWRC_SUCCESS});
        QCOMPARE(DUdazOvaza::ProductNameOf(identity), QStringLiteral("Scripted Scanner B"));
        // Opening by product name leaves the identity zeroed afterwards.
        QCOMPARE(twain->SourceIdentity().ProductName[0], '\0');
        QCOMPARE(script().record,
                 (QStringList{QStringLiteral("load"), kOpenDsm, QStringLiteral("CONTROL/IDENTITY/USERSELECT"), kCloseDsm,
                              QStringLiteral("unload"), QStringLiteral("load"), kOpenDsm,
                              QStringLiteral("CONTROL/IDENTITY/OPENDS Scripted Scanner B"), kCloseDs, kCloseDsm,
                              QStringLiteral("unload")}));
        VerifyIdle();
    }

    // A cancelled selection leaves the stored identity unchanged byte for byte. record.value(2) is
    // the entry after "load" and the manager open.
    void selectSourceCancelled()
    {
        QCOMPARE(twain->SelectSource(), TW_UINT16{TWRC_SUCCESS});
        const TW_IDENTITY before = twain->SourceIdentity();
        script().userSelectChoice = -1;
        QCOMPARE(twain->SelectSource(), TW_UINT16{TWRC_CANCEL});
        QCOMPARE(std::memcmp(&before, &twain->SourceIdentity(), sizeof before), 0);
        VerifyIdle();
        // The source chosen earlier is still the one opened.
        script().record.clear();
        twain->Acquire(false);
        QCOMPARE(script().record.value(2), QStringLiteral("CONTROL/IDENTITY/OPENDS Scripted Scanner B"));
        pump();
    }

    // During an enabled acquisition the query returns the default source A and leaves the source
    // enabled. With only the manager opened by hand, the query leaves it open with no source open.
    void getSourceIdentityKeepsTheState()
    {
        TW_IDENTITY identity{};
        twain->Acquire(false);
        QCOMPARE(twain->GetSourceIdentity(identity), TW_UINT16{TWRC_SUCCESS});
        QCOMPARE(DUdazOvaza::ProductNameOf(identity), QStringLiteral("Scripted Scanner A"));
        QVERIFY(twain->DSEnabled());
        pump();
        QVERIFY(twain->OpenDSM() == TWRC_SUCCESS);
        QCOMPARE(twain->GetSourceIdentity(identity), TW_UINT16{TWRC_SUCCESS});
        QVERIFY(twain->DSMOpen());
        QVERIFY(!twain->DSOpen());
        twain->CloseAll();
        VerifyIdle();
    }

    // SelectSource during an acquisition only reports. UserSelectDS reports and also closes
    // everything, so the later notification finds no connection and no image arrives.
    void selectingWhileASourceIsOpen()
    {
        twain->Acquire(false);
        QCOMPARE(twain->SelectSource(), TW_UINT16{TWRC_FAILURE});
        QCOMPARE(reports, QStringList{QStringLiteral("Can't Do Select While DS is Openning.")});
        QVERIFY(twain->DSEnabled());  // not fatal
        QCOMPARE(twain->UserSelectDS(), TW_UINT16{TWRC_FAILURE});
        QCOMPARE(reports.last(), QStringLiteral("Can not Select New DS while DS is Openning"));
        VerifyIdle();  // fatal
        pump();
        QVERIFY(images.isEmpty());
    }

    // Without a manager, only OpenDS and EnableDS report. The close and disable calls fail
    // silently. During an acquisition, the refused EnableDS, OpenDS and CloseDS calls each leave
    // the component fully closed, so no image is ever delivered.
    void stateGuards()
    {
        QCOMPARE(twain->OpenDS(), TW_UINT16{TWRC_FAILURE});
        QCOMPARE(twain->EnableDS(false), TW_UINT16{TWRC_FAILURE});
        QCOMPARE(twain->CloseDS(), TW_UINT16{TWRC_FAILURE});
        QCOMPARE(twain->CloseDSM(), TW_UINT16{TWRC_FAILURE});
        QCOMPARE(twain->DisableDS(), TW_UINT16{TWRC_FAILURE});
        QCOMPARE(reports, (QStringList{QStringLiteral("Can not Open DS while DSM not Openning"),
                                       QStringLiteral("Can not Enable DS while DS is not Openning")}));
        twain->Acquire(false);
        QCOMPARE(twain->OpenDSM(), TW_UINT16{TWRC_FAILURE});
        QCOMPARE(twain->EnableDS(false), TW_UINT16{TWRC_FAILURE});
        QCOMPARE(reports.last(), QStringLiteral("Can not Enable DS while it already Enabled"));
        VerifyIdle();
        twain->Acquire(false);
        QCOMPARE(twain->OpenDS(), TW_UINT16{TWRC_FAILURE});
        QCOMPARE(reports.last(), QStringLiteral("Can not Open DS while It is Openning"));
        VerifyIdle();
        twain->Acquire(false);
        QCOMPARE(twain->CloseDS(), TW_UINT16{TWRC_FAILURE});
        QCOMPARE(reports.last(), QStringLiteral("Can not Close DS while DS is Enabled"));
        VerifyIdle();
        pump();
        QVERIFY(images.isEmpty());
    }

    void sourceAsksToClose_data()
    {
        QTest::addColumn<TW_UINT16>("message");
        QTest::newRow("close request") << TW_UINT16{MSG_CLOSEDSREQ};
        QTest::newRow("close after OK") << TW_UINT16{MSG_CLOSEDSOK};
    }

    // A close request posted in place of a ready notification gives one ProcessEvent and then the
    // teardown, with no capture signal at all.
    void sourceAsksToClose()
    {
        QFETCH(TW_UINT16, message);
        script().enableMessage = message;
        Acquire();
        QCOMPARE(script().record, opening(0) + QStringList{kEvent} + closing());
        QVERIFY(images.isEmpty());
        QCOMPARE(nilCaptures, 0);
    }

    // With two images pending, the first capture fires between its ENDXFER and the next transfer,
    // while the source is still open. The last one fires after the teardown.
    void twoPendingImages()
    {
        script().pending = 2;
        QList<bool> openDuringCapture;
        duringCapture = [this, &openDuringCapture] { openDuringCapture << twain->DSOpen(); };
        Acquire();
        QCOMPARE(images.size(), 2);
        QCOMPARE(openDuringCapture, (QList<bool>{true, false}));
        const QStringList expected = opening(0) + QStringList{kEvent, kNative, kEnd, captured(5, 3), kNative, kEnd} +
                                     closing() + QStringList{captured(5, 3)};
        QCOMPARE(script().record, expected);
    }

    // With the automatic notification off, the test posts its own. A foreign message reaches the
    // host while hooked, the source's message is consumed, and after the unhook foreign messages
    // pass straight through.
    void otherMessagesPassThrough()
    {
        script().readyOnEnable = false;
        twain->Acquire(false);
        PostMessage(twain->OwnerWindowHandle(), 0x1234, 0, 0);
        pump();
        QCOMPARE(host->messages, QList<UINT>{0x1234});  // not the source's: passed on
        QVERIFY(twain->DSEnabled());
        PostMessage(twain->OwnerWindowHandle(), kScriptedNotify, 0, MSG_XFERREADY);
        pump();
        QCOMPARE(host->messages, QList<UINT>{0x1234});  // the source's own was consumed
        QCOMPARE(images.size(), 1);
        VerifyIdle();
        PostMessage(twain->OwnerWindowHandle(), 0x1235, 0, 0);
        pump();
        QCOMPARE(host->messages, (QList<UINT>{0x1234, 0x1235}));  // unhooked: straight through
    }

    // "report" is the one expected report, or none when empty. "delivers" says whether an image
    // still arrives. The wording of the reports differs between paths.
    void memoryTransferFaults_data()
    {
        QTest::addColumn<QString>("fault");
        QTest::addColumn<QString>("report");
        QTest::addColumn<bool>("delivers");
        QTest::newRow("no image information") << "info" << "DG_IMAGE/DAT_IMAGEINFO/MSG_GET" << false;
        QTest::newRow("second buffer query refused") << "setup" << "DG_CONTROL/DAT_SETUPMEMXFER/MSG_GET" << false;
        QTest::newRow("preferred size 0") << "preferred0" << "DG_CONTROL/DAT_SETUPMEMXFER/MSG_GET" << false;
        QTest::newRow("image too large") << "huge" << "GlobalAlloc Failed in DoMemTransfer" << false;
        QTest::newRow("negative length") << "negative" << "GlobalAlloc Failed in DoMemTransfer" << false;
        QTest::newRow("strip claims more than its room") << "overrun" << "" << false;
        QTest::newRow("strip claims nothing") << "nothing" << "" << false;
        QTest::newRow("strip fails") << "strip" << "" << false;
        QTest::newRow("end of transfer refused") << "end" << "DG_CONTROL / DAT_PENDINGXFERS / MSG_ENDXFER" << true;
        QTest::newRow("units refused") << "units" << "" << true;
    }

    // editInfo keeps the standard image information and changes only selected fields. The "units"
    // fault truncates kUnits to its bare triplet because overrides are keyed without details. The
    // units query is the first GETCURRENT of a memory transfer.
    void memoryTransferFaults()
    {
        QFETCH(QString, fault);
        QFETCH(QString, report);
        QFETCH(bool, delivers);
        twain->SetTransferType(doMemTransfer);
        ScriptedManager &s = script();
        auto editInfo = [](std::function<void(TW_IMAGEINFO &)> edit) {
            return [edit](const ScriptedCall &call) {
                const TW_UINT16 rc = ScriptedManager::Instance().Standard(DG_IMAGE, DAT_IMAGEINFO, MSG_GET, call);
                edit(*static_cast<TW_IMAGEINFO *>(call.data));
                return rc;
            };
        };
        if (fault == QLatin1String("info"))
            s.Return(kInfo, TWRC_FAILURE);
        else if (fault == QLatin1String("setup")) {
            // The first buffer query succeeds with Preferred 30, so only the second query, after
            // the units, is refused.
            s.Answer(kSetupMem, [](const ScriptedCall &call) {
                *static_cast<TW_SETUPMEMXFER *>(call.data) = {4, 1000, 30};
                return TWRC_SUCCESS;
            });
            s.Return(kSetupMem, TWRC_FAILURE);
        } else if (fault == QLatin1String("preferred0")) {
            // A Preferred size of 0 is answered with success, and the component still gives up
            // with a report.
            s.Answer(kSetupMem, [](const ScriptedCall &call) {
                *static_cast<TW_SETUPMEMXFER *>(call.data) = {0, 0, 0};
                return TWRC_SUCCESS;
            });
        } else if (fault == QLatin1String("huge"))
            s.Answer(kInfo, editInfo([](TW_IMAGEINFO &info) { info.ImageWidth = info.ImageLength = 100000; }));
        else if (fault == QLatin1String("negative"))
            s.Answer(kInfo, editInfo([](TW_IMAGEINFO &info) { info.ImageLength = -1; }));
        else if (fault == QLatin1String("overrun") || fault == QLatin1String("nothing")) {
            // An overrun strip claims one byte more than the buffer it was given, while "nothing"
            // claims zero bytes. Both end with a null capture and no report.
            const bool overrun = fault == QLatin1String("overrun");
            s.Answer(kMemXfer, [overrun](const ScriptedCall &call) {
                auto *strip = static_cast<TW_IMAGEMEMXFER *>(call.data);
                strip->BytesWritten = overrun ? strip->Memory.Length + 1 : 0;
                return TWRC_SUCCESS;
            });
        } else if (fault == QLatin1String("strip"))
            s.Return(kMemXfer, TWRC_FAILURE);
        else if (fault == QLatin1String("end"))
            s.Return(kEnd, TWRC_FAILURE);
        else if (fault == QLatin1String("units"))
            s.Return(kUnits.left(kUnits.indexOf(QLatin1Char(' '))), TWRC_FAILURE);

        Acquire();
        if (report.isEmpty())
            QVERIFY(reports.isEmpty());
        else
            QCOMPARE(reports, QStringList{report});
        QCOMPARE(images.size(), delivers ? 1 : 0);
        if (delivers)
            QVERIFY(samePixels(images.front(), s.image));
        // These faults come before any strip is fetched. The component reports, resets the pending
        // transfers and closes, so the last six entries start with the report and RESET, followed
        // by the four closing entries.
        const bool abandoned = fault == QLatin1String("info") || fault == QLatin1String("setup") ||
                               fault == QLatin1String("preferred0") || fault == QLatin1String("huge") ||
                               fault == QLatin1String("negative");
        if (abandoned) {
            // The pending image is let go and the connection closed.
            QCOMPARE(nilCaptures, 0);
            QCOMPARE(s.record.mid(s.record.size() - 6, 2), (QStringList{QStringLiteral("report ") + report, kReset}));
        } else {
            QCOMPARE(nilCaptures, delivers ? 0 : 1);
        }
        VerifyIdle();
        VerifyRecovers();
    }

    // With PALETTE8 refused, each index is shown as the grey of the same value, e.g. index 2
    // becomes (2, 2, 2). The mask drops alpha from the comparison.
    void memoryPaletteRefusedGivesAGreyRamp()
    {
        twain->SetTransferType(doMemTransfer);
        script().image = paletteImage();
        script().Return(kPalette, TWRC_FAILURE);
        Acquire();
        QCOMPARE(images.size(), 1);
        const QImage &image = images.front();
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x) {
                const int index = script().image.pixelIndex(x, y);
                QCOMPARE(image.pixel(x, y) & 0xFFFFFF, qRgb(index, index, index) & 0xFFFFFF);
            }
    }

    // "delivered" is the number of images expected. -1 means neither an image nor a null capture.
    void fileTransferFaults_data()
    {
        QTest::addColumn<QString>("fault");
        QTest::addColumn<QStringList>("expectedReports");
        QTest::addColumn<int>("delivered");
        QTest::newRow("file cannot be created") << "create" << QStringList{"Unable to create file for file transfer"} << -1;
        QTest::newRow("file setup refused") << "setup" << QStringList{"DG_CONTROL/DAT_SETUPFILEXFER/MSG_SET"} << 0;
        QTest::newRow("end refused after an image")
            << "end done" << QStringList{"DG_CONTROL / DAT_PENDINGXFERS / MSG_ENDXFER"} << 1;
        QTest::newRow("end refused after a cancel")
            << "end cancel" << QStringList{"DG_CONTROL/DAT_PENDINGXFERS/MSG_ENDXFER"} << 0;
        QTest::newRow("file stays empty") << "empty" << QStringList{} << 0;
        QTest::newRow("stated size beyond the file") << "long" << QStringList{} << 1;
    }

    // "create" points the default file into folders that do not exist. "empty" reports done
    // without writing a file. "long" writes a valid BMP whose stated file size is far larger than
    // the file, and the image is still delivered.
    void fileTransferFaults()
    {
        QFETCH(QString, fault);
        QFETCH(QStringList, expectedReports);
        QFETCH(int, delivered);
        twain->SetTransferType(doFileTransfer);
        ScriptedManager &s = script();
        if (fault == QLatin1String("create"))
            s.defaultFileName = QStringLiteral("no/such/folder/scan.bmp");
        else if (fault == QLatin1String("setup"))
            s.Return(QStringLiteral("CONTROL/SETUPFILEXFER/SET"), TWRC_FAILURE);
        else if (fault == QLatin1String("end done"))
            s.Return(kEnd, TWRC_FAILURE);
        else if (fault == QLatin1String("end cancel")) {
            s.Return(kFileXfer, TWRC_CANCEL);
            s.Return(kEnd, TWRC_FAILURE);
        } else if (fault == QLatin1String("empty"))
            s.Return(kFileXfer, TWRC_XFERDONE);
        else if (fault == QLatin1String("long"))
            s.Answer(kFileXfer, [](const ScriptedCall &) {
                auto &script = ScriptedManager::Instance();
                QByteArray bmp;
                QBuffer buffer(&bmp);
                buffer.open(QIODevice::WriteOnly);
                script.image.save(&buffer, "BMP");
                // Written over bytes 2 to 5 of the BMP, the file header's size field. The
                // surrounding pixel data is left intact.
                const quint32 tooLong = 0x7FFFFFF0;
                bmp.replace(2, 4, QByteArray(reinterpret_cast<const char *>(&tooLong), 4));
                // The name the component last set through SETUPFILEXFER, so the file lands where
                // the component will read it.
                QFile file(script.setFileName);
                file.open(QIODevice::WriteOnly);
                file.write(bmp);
                return TWRC_XFERDONE;
            });

        Acquire();
        QCOMPARE(reports, expectedReports);
        if (delivered < 0) {
            // The source is not waiting on a capture here, so neither kind of capture signal may
            // fire.
            QCOMPARE(nilCaptures + images.size(), 0);
            // The source is let go instead of waiting forever.
            QCOMPARE(s.record.mid(s.record.size() - 6, 2),
                     (QStringList{QStringLiteral("report ") + expectedReports.front(), kReset}));
        } else {
            QCOMPARE(images.size(), delivered);
            // When no image arrives, the transfer must still end with exactly one null capture.
            QCOMPARE(nilCaptures, 1 - delivered);
        }
        VerifyIdle();
        VerifyRecovers();
    }

    // When the owner supplies a name, the component sets it directly without first asking the
    // source for its default. The name may contain a space.
    void fileNameFromTheOwner()
    {
        twain->SetTransferType(doFileTransfer);
        connect(twain, &DUdazOvaza::OnFileNameNeeded, this, [](QObject *, QString &name) {
            name = QStringLiteral("chosen scan.bmp");
        });
        Acquire();
        QCOMPARE(images.size(), 1);
        QVERIFY(script().record.contains(QStringLiteral("CONTROL/SETUPFILEXFER/SET chosen scan.bmp Format=2")));
        QVERIFY(!script().record.contains(kFileGet));
        QVERIFY(QFileInfo::exists(QStringLiteral("chosen scan.bmp")));
    }

    // Deleting the component mid-acquisition issues the whole teardown. The pointer is cleared so
    // nothing uses it afterwards, and the pump then finds no component to receive the pending
    // notification.
    void destroyingClosesTheConnection()
    {
        twain->Acquire(false);
        script().record.clear();
        delete twain;
        QCOMPARE(script().record, closing());
        twain = nullptr;
        pump();
    }

    void noCaptureHandlerFreesTheImage()
    {
        // With no capture handler connected the image must still be freed, which cleanup's block
        // count verifies.
        disconnect(twain, &DUdazOvaza::OnCaptrue, nullptr, nullptr);
        Acquire();
        VerifyIdle();
        // cleanup() checks that no block is left.
    }
};

// Creates the application object the widgets and posted events need, then runs every private slot
// as a test.
QTEST_MAIN(ComponentTest)
#include "test_component.moc"
