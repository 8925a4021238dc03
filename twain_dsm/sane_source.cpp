/*
 * Implements a TWAIN data source over one SANE device. The handle lives from OpenDevice to
 * CloseDevice, and each scan configures the device and then reads frames on a worker thread. The
 * worker collects frames with scanFrames, assembles them with AssembleSaneImage and posts the
 * outcome back with a queued call. There a generation counter discards results of scans cancelled
 * or replaced since. Option helpers look options up by name on each use, require them active and
 * settable, and fit numbers to the device's range or word list.
 */
#include "sane_source.h"

#include <QMetaObject>
#include <QString>
#include <QStringList>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <sane/saneopts.h>
#include <vector>

#include "manager_settings.h"
#include "sane_frames.h"
#include "twain_records.h"

namespace {

// The SANE device name goes into info, the vendor into manufacturer and the device type into
// product family. The version is 1.0 and the protocol 1.9.
TW_IDENTITY identityOf(const SaneDeviceInfo &device, const std::string &productName)
{
    return MakeIdentity({.majorNum = 1,
                         .minorNum = 0,
                         .language = TWLG_ENGLISH_USA,
                         .country = TWCY_USA,
                         .info = device.name,
                         .protocolMajor = 1,
                         .protocolMinor = 9,
                         .manufacturer = device.vendor,
                         .productFamily = device.type,
                         .productName = productName});
}

struct Option {
    // Index -1 with a null descriptor means not found, which settable() rejects.
    SANE_Int index = -1;
    const SANE_Option_Descriptor *descriptor = nullptr;
};

Option findOption(SANE_Handle handle, const char *name)
{
    const SaneApi *sane = Sane();
    SANE_Int count = 0;
    // Option 0's value is the option count, including option 0 itself, so the search starts at 1.
    // It also stops at 10000 whatever the count says.
    if (sane->control_option(handle, 0, SANE_ACTION_GET_VALUE, &count, nullptr) != SANE_STATUS_GOOD)
        return {};
    for (SANE_Int i = 1; i < count && i < 10000; ++i) {
        const SANE_Option_Descriptor *descriptor = sane->get_option_descriptor(handle, i);
        // Null descriptors and unnamed options are skipped; the first match by exact name wins.
        if (descriptor && descriptor->name && std::strcmp(descriptor->name, name) == 0)
            return {i, descriptor};
    }
    return {};
}

bool settable(const Option &option)
{
    return option.descriptor && SANE_OPTION_IS_ACTIVE(option.descriptor->cap) &&
           SANE_OPTION_IS_SETTABLE(option.descriptor->cap);
}

double wordToDouble(const SANE_Option_Descriptor *d, SANE_Word word)
{
    // Fixed-point words use SANE's 16.16 format; other words are plain integers.
    return d->type == SANE_TYPE_FIXED ? SANE_UNFIX(word) : static_cast<double>(word);
}

SANE_Word doubleToWord(const SANE_Option_Descriptor *d, double value)
{
    // Integers are rounded to nearest, so 299.6 becomes 300.
    return d->type == SANE_TYPE_FIXED ? SANE_FIX(value) : static_cast<SANE_Word>(std::lround(value));
}

// The allowed value nearest to `wanted`, or the range end it asks for.
SANE_Word nearestAllowed(const SANE_Option_Descriptor *d, double wanted)
{
    if (d->constraint_type == SANE_CONSTRAINT_RANGE && d->constraint.range) {
        const SANE_Range *range = d->constraint.range;
        const double low = wordToDouble(d, range->min);
        const double high = wordToDouble(d, range->max);
        double value = std::clamp(wanted, low, high);
        const double quant = wordToDouble(d, range->quant);
        if (quant > 0)
            value = std::min(high, low + std::round((value - low) / quant) * quant);
        return doubleToWord(d, value);
    }
    if (d->constraint_type == SANE_CONSTRAINT_WORD_LIST && d->constraint.word_list) {
        const SANE_Word *list = d->constraint.word_list;
        // list[0] is the entry count and the values follow; entries are capped at 4096. Ties keep
        // the earlier value. Example: {3, 150, 300, 600} with 400 wanted gives 300.
        SANE_Word best = list[1];
        const SANE_Word entries = std::min<SANE_Word>(list[0], 4096);
        for (SANE_Word i = 1; i <= entries; ++i)
            if (std::abs(wordToDouble(d, list[i]) - wanted) < std::abs(wordToDouble(d, best) - wanted))
                best = list[i];
        return best;
    }
    // Unconstrained options take the wanted value as it is.
    return doubleToWord(d, wanted);
}

bool setWord(SANE_Handle handle, const Option &option, SANE_Word word)
{
    // Only single-word options are set, which rules out word arrays.
    if (!settable(option) || option.descriptor->size != static_cast<SANE_Int>(sizeof(SANE_Word)))
        return false;
    return Sane()->control_option(handle, option.index, SANE_ACTION_SET_VALUE, &word, nullptr) == SANE_STATUS_GOOD;
}

bool setString(SANE_Handle handle, const Option &option, const std::string &text)
{
    // The text plus its terminating NUL must fit the option's declared size. The zero-filled
    // buffer of exactly that size supplies the terminator.
    if (!settable(option) || option.descriptor->type != SANE_TYPE_STRING || option.descriptor->size <= 0 ||
        text.size() >= static_cast<std::size_t>(option.descriptor->size))
        return false;
    std::vector<char> value(static_cast<std::size_t>(option.descriptor->size), '\0');
    std::memcpy(value.data(), text.data(), text.size());
    return Sane()->control_option(handle, option.index, SANE_ACTION_SET_VALUE, value.data(), nullptr) ==
           SANE_STATUS_GOOD;
}

bool offers(const SANE_Option_Descriptor *d, const char *value)
{
    // Only string-list constraints can offer a value; any other option reports false.
    if (d->constraint_type != SANE_CONSTRAINT_STRING_LIST || !d->constraint.string_list)
        return false;
    for (const SANE_String_Const *entry = d->constraint.string_list; *entry; ++entry)
        if (std::strcmp(*entry, value) == 0)
            return true;
    return false;
}

// "name=value" from the settings, by the option's own type.
void applySetting(SANE_Handle handle, const QString &pair)
{
    const qsizetype equals = pair.indexOf(QLatin1Char('='));
    // A pair without '=' or with nothing before it is ignored.
    if (equals <= 0)
        return;
    const QByteArray name = pair.left(equals).trimmed().toUtf8();
    const QString value = pair.mid(equals + 1).trimmed();
    const Option option = findOption(handle, name.constData());
    if (!settable(option))
        return;
    switch (option.descriptor->type) {
    case SANE_TYPE_BOOL: {
        const QString v = value.toLower();
        // "yes", "true" or "1" in any letter case sets true; anything else sets false.
        setWord(handle, option, v == QLatin1String("yes") || v == QLatin1String("true") || v == QLatin1String("1"));
        break;
    }
    case SANE_TYPE_INT:
    case SANE_TYPE_FIXED: {
        bool ok = false;
        // A value that does not parse leaves the option as it was. A parsed number is converted
        // but not fitted to the option's range.
        const double number = value.toDouble(&ok);
        if (ok)
            setWord(handle, option, doubleToWord(option.descriptor, number));
        break;
    }
    case SANE_TYPE_STRING:
        setString(handle, option, value.toStdString());
        break;
    case SANE_TYPE_BUTTON:
        // Buttons carry no value; setting one presses it.
        Sane()->control_option(handle, option.index, SANE_ACTION_SET_VALUE, nullptr, nullptr);
        break;
    default:
        break;
    }
}

TW_UINT16 conditionOf(SANE_Status status)
{
    switch (status) {
    case SANE_STATUS_NO_MEM:
        return TWCC_LOWMEMORY;
    case SANE_STATUS_JAMMED:
        return 20;  // TWCC_PAPERJAM
    default:
        return TWCC_OPERATIONERROR;
    }
}

struct ScanResult {
    SANE_Status status = SANE_STATUS_GOOD;
    std::vector<SaneFrame> frames;
};

// The worker's whole scan: every frame until the last, then sane_cancel.
ScanResult scanFrames(SANE_Handle handle, const std::atomic<bool> &cancelled)
{
    // At most three frames are read. The loop stops at the first error or at the frame marked
    // last.
    const SaneApi *sane = Sane();
    ScanResult result;
    std::uint64_t total = 0;
    // Reads in 64 KiB chunks. total counts bytes across all frames against kMaxSaneBytes.
    std::vector<SANE_Byte> chunk(64 * 1024);
    for (int frameNumber = 0; frameNumber < 3; ++frameNumber) {
        result.status = sane->start(handle);
        if (result.status != SANE_STATUS_GOOD)
            break;
        SaneFrame frame;
        result.status = sane->get_parameters(handle, &frame.parameters);
        if (result.status != SANE_STATUS_GOOD)
            break;
        if (!SaneParametersUsable(frame.parameters)) {
            result.status = SANE_STATUS_INVAL;
            break;
        }
        const SANE_Parameters &p = frame.parameters;
        // Space is reserved only when the line count is known.
        if (p.lines > 0)
            frame.data.reserve(static_cast<std::size_t>(p.bytes_per_line) * static_cast<std::size_t>(p.lines));
        for (;;) {
            // Cancellation is checked before each read and ends the scan as cancelled.
            if (cancelled.load()) {
                result.status = SANE_STATUS_CANCELLED;
                break;
            }
            SANE_Int length = 0;
            const SANE_Status status = sane->read(handle, chunk.data(), static_cast<SANE_Int>(chunk.size()), &length);
            if (status == SANE_STATUS_EOF)
                break;
            if (status != SANE_STATUS_GOOD) {
                result.status = status;
                break;
            }
            // A length outside 0..chunk size, or a running total above 1 GiB, ends the scan as out
            // of memory. The total is updated inside the check.
            if (length < 0 || length > static_cast<SANE_Int>(chunk.size()) || (total += length) > kMaxSaneBytes) {
                result.status = SANE_STATUS_NO_MEM;
                break;
            }
            frame.data.insert(frame.data.end(), chunk.begin(), chunk.begin() + length);
        }
        if (result.status != SANE_STATUS_GOOD)
            break;
        // A device that stops short of the lines it announced has gone away.
        if (p.lines > 0 && frame.data.size() < static_cast<std::size_t>(p.bytes_per_line) * static_cast<std::size_t>(p.lines)) {
            result.status = SANE_STATUS_IO_ERROR;
            break;
        }
        // last_frame is read before the frame is moved into the result.
        const bool last = p.last_frame != SANE_FALSE;
        result.frames.push_back(std::move(frame));
        if (last)
            break;
    }
    // sane_cancel runs on every exit path, after a complete scan as well as after a failure.
    sane->cancel(handle);
    return result;
}

}  // namespace

SaneSource::SaneSource(const SaneDeviceInfo &device, const std::string &productName)
    : DataSource(identityOf(device, productName)), deviceName_(device.name)
{
}

SaneSource::~SaneSource()
{
    // The worker is joined before worker_ is destroyed, since destroying a joinable std::thread
    // terminates the program.
    Close();
    Join();
}

bool SaneSource::OpenDevice()
{
    const SaneApi *sane = Sane();
    if (!sane)
        return false;
    SANE_Handle handle = nullptr;
    // Success needs both a good status and a non-null handle.
    if (sane->open(deviceName_.c_str(), &handle) != SANE_STATUS_GOOD || !handle)
        return false;
    handle_ = handle;
    return true;
}

void SaneSource::CloseDevice()
{
    // The worker uses the handle, so it is joined before sane_close.
    Join();
    if (handle_)
        Sane()->close(handle_);
    handle_ = nullptr;
}

double SaneSource::Configure()
{
    const Option mode = findOption(handle_, SANE_NAME_SCAN_MODE);
    // Colour is chosen only when the mode option lists it; otherwise the device keeps its mode.
    if (settable(mode) && offers(mode.descriptor, SANE_VALUE_SCAN_MODE_COLOR))
        setString(handle_, mode, SANE_VALUE_SCAN_MODE_COLOR);

    const Option resolution = findOption(handle_, SANE_NAME_SCAN_RESOLUTION);
    if (settable(resolution))
        setWord(handle_, resolution, nearestAllowed(resolution.descriptor, SaneResolution()));

    // The whole bed: top-left corner at the minimum, bottom-right at the maximum.
    const struct {
        const char *name;
        bool high;
    } corners[] = {{SANE_NAME_SCAN_TL_X, false}, {SANE_NAME_SCAN_TL_Y, false}, {SANE_NAME_SCAN_BR_X, true}, {SANE_NAME_SCAN_BR_Y, true}};
    for (const auto &corner : corners) {
        const Option option = findOption(handle_, corner.name);
        if (!settable(option) || option.descriptor->constraint_type != SANE_CONSTRAINT_RANGE ||
            !option.descriptor->constraint.range)
            continue;
        const SANE_Range *range = option.descriptor->constraint.range;
        // Range ends are already words in the option's own type, so they are set without
        // conversion.
        setWord(handle_, option, corner.high ? range->max : range->min);
    }

    // The settings' options come last, so they can override the mode, resolution or area chosen
    // above.
    for (const QString &pair : SaneDeviceOptions(QString::fromStdString(deviceName_)))
        applySetting(handle_, pair);

    // The resolution is looked up and read back because a setting or the device may have changed
    // it. 0 comes back when it cannot be read, and that value is stamped on the image.
    const Option final = findOption(handle_, SANE_NAME_SCAN_RESOLUTION);
    SANE_Word word = 0;
    if (final.descriptor && final.descriptor->size == static_cast<SANE_Int>(sizeof word) &&
        Sane()->control_option(handle_, final.index, SANE_ACTION_GET_VALUE, &word, nullptr) == SANE_STATUS_GOOD)
        return wordToDouble(final.descriptor, word);
    return 0;
}

void SaneSource::StartScan()
{
    // Any earlier worker must finish before a new thread is assigned to worker_.
    Join();
    if (!handle_) {
        Finished(Outcome::Failed, std::nullopt, TWCC_CHECKDEVICEONLINE);
        return;
    }
    // Options are set on this thread before the worker starts, never while frames are being read.
    const double dpi = Configure();
    cancelled_ = false;
    SANE_Handle handle = handle_;
    // The worker's result carries the generation of the scan that produced it.
    const unsigned generation = ++generation_;
    worker_ = std::thread([this, handle, dpi, generation] {
        ScanResult result = scanFrames(handle, cancelled_);
        // The image travels in a shared_ptr captured by the queued lambda, which moves it out when
        // it runs.
        auto image = std::make_shared<std::optional<ScannedImage>>();
        if (result.status == SANE_STATUS_GOOD)
            *image = AssembleSaneImage(result.frames, dpi);
        const SANE_Status status = result.status;
        // Back on the source's own thread; dropped if the source is gone by then.
        QMetaObject::invokeMethod(
            this,
            [this, status, image, generation] {
                // A result whose generation is no longer current was cancelled or replaced and is
                // dropped.
                if (generation != generation_)
                    return;
                if (status == SANE_STATUS_CANCELLED)
                    Finished(Outcome::Cancelled, std::nullopt, TWCC_SUCCESS);
                else if (status != SANE_STATUS_GOOD)
                    Finished(Outcome::Failed, std::nullopt, conditionOf(status));
                else
                    Finished(Outcome::Image, std::move(*image), TWCC_OPERATIONERROR);
            },
            Qt::QueuedConnection);
    });
}

void SaneSource::CancelScan()
{
    // The generation is raised first, so a result already queued is ignored when it arrives.
    ++generation_;
    cancelled_ = true;
    // sane_cancel is called from this thread while the worker may be inside sane_read; the worker
    // is then joined.
    if (handle_ && worker_.joinable())
        Sane()->cancel(handle_);
    Join();
}

void SaneSource::Join()
{
    if (worker_.joinable())
        worker_.join();
}
