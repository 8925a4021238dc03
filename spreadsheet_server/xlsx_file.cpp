#include "xlsx_file.h"

#include <QFile>

#include <map>
#include <memory>

#include <xlsxwriter.h>

#include "destination_file.h"
#include "private_temporary_folder.h"

namespace {

using spreadsheet::Workbook;

struct WorkbookFree {
    void operator()(lxw_workbook *workbook) const { lxw_workbook_free(workbook); }
};

class XlsxWriter {
public:
    XlsxWriter(const QString &path, const QString &shownPath) : shownPath_(shownPath)
    {
        // Not in constant-memory mode: that mode would store text as inline
        // strings and need the cells in row order.
        lxw_workbook_options options{};
        workbook_.reset(workbook_new_opt(QFile::encodeName(path).constData(), &options));
        if (workbook_ == nullptr)
            throw CannotWrite(shownPath_, QStringLiteral("the spreadsheet file writer could not start"));
    }

    void Write(const Workbook &book)
    {
        for (const spreadsheet::Sheet &sheet : book.Sheets()) {
            lxw_worksheet *worksheet = workbook_add_worksheet(workbook_.get(), sheet.name.toUtf8().constData());
            if (worksheet == nullptr)
                throw CannotWrite(shownPath_, QStringLiteral("the sheet name \"%1\" was refused").arg(sheet.name));
            for (const auto &[number, column] : sheet.columns)
                WriteColumn(worksheet, static_cast<lxw_col_t>(number - 1), column);
        }
        // workbook_close() frees the workbook whatever it returns.
        Check(workbook_close(workbook_.release()));
    }

private:
    void Check(lxw_error error) const
    {
        if (error != LXW_NO_ERROR)
            throw CannotWrite(shownPath_, QString::fromUtf8(lxw_strerror(error)));
    }

    // Formats are workbook-wide: one per distinct format code.
    lxw_format *Format(const QString &code)
    {
        if (code.isEmpty())
            return nullptr;
        auto [entry, added] = formats_.try_emplace(code, nullptr);
        if (added) {
            entry->second = workbook_add_format(workbook_.get());
            if (entry->second == nullptr)
                throw CannotWrite(shownPath_, QString::fromUtf8(lxw_strerror(LXW_ERROR_MEMORY_MALLOC_FAILED)));
            format_set_num_format(entry->second, code.toUtf8().constData());
        }
        return entry->second;
    }

    void WriteColumn(lxw_worksheet *worksheet, lxw_col_t column, const spreadsheet::Column &settings)
    {
        lxw_format *format = Format(settings.numberFormat);
        if (settings.width.has_value() || format != nullptr)
            Check(worksheet_set_column(worksheet, column, column,
                                       settings.width.has_value() ? double(*settings.width) : LXW_DEF_COL_WIDTH,
                                       format));
        // In the file a cell without a style of its own is General whatever
        // its column's style, so each cell carries its column's format.
        for (const auto &[number, value] : settings.cells) {
            const auto row = static_cast<lxw_row_t>(number - 1);
            if (const QString *text = std::get_if<QString>(&value))
                Check(worksheet_write_string(worksheet, row, column, text->toUtf8().constData(), format));
            else
                Check(worksheet_write_number(worksheet, row, column, std::get<int>(value), format));
        }
    }

    QString shownPath_;
    std::unique_ptr<lxw_workbook, WorkbookFree> workbook_;
    std::map<QString, lxw_format *> formats_;
};

}  // namespace

void WriteXlsxContent(const Workbook &book, const QString &path, const QString &shownPath)
{
    XlsxWriter(path, shownPath).Write(book);
}

QByteArray ReadWrittenFile(const QString &path, const QString &shownPath)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw CannotWrite(shownPath, file.errorString());
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError || bytes.size() != file.size())
        throw CannotWrite(shownPath, file.errorString());
    return bytes;
}

void SaveXlsxFile(const Workbook &book, const QString &destination)
{
    DestinationFile file(destination);
    // The writer opens its file by name; it does so in a folder only we can
    // enter, and every byte reaches the destination through the checked write.
    const PrivateTemporaryFolder work(QStringLiteral("Orvanta-xlsx"));
    if (!work.IsValid())
        throw CannotWrite(destination, QStringLiteral("no private temporary folder: %1").arg(work.ErrorString()));
    const QString written = work.FilePath(QStringLiteral("workbook.xlsx"));
    WriteXlsxContent(book, written, destination);
    const QByteArray bytes = ReadWrittenFile(written, destination);
    // A zip file ends with its central directory's end record (22 bytes, no
    // comment): without it the writer was cut short.
    if (bytes.size() < 22 || !bytes.right(22).startsWith(QByteArrayLiteral("PK\x05\x06")))
        throw CannotWrite(destination, QStringLiteral("the spreadsheet file writer did not finish the file"));
    file.Save(bytes);
}
