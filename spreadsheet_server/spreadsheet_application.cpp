/*
 * Serves a late-bound object model over one shared ApplicationState. The Application hands out a
 * WorkbooksCollection, WorkbookObjects, Worksheets and ColumnRanges; each is a thin dispatcher
 * that holds the same state pointer plus the workbook, sheet and column it addresses. Every Invoke
 * first checks that the application has not quit and, for objects tied to a workbook, that the
 * workbook is still in the open list. It then matches the member name, checks the call's shape
 * with Expect and forwards the work to spreadsheet::Workbook. Workbooks.Add is where workbooks
 * enter the open list and become active; Close and Quit take them out, so objects handed out
 * earlier start refusing calls.
 */
#include "spreadsheet_application.h"

#include <QStringList>

#include <algorithm>
#include <initializer_list>

#include "spreadsheet_model.h"
#include "xls_conversion.h"
#include "xlsx_file.h"

namespace {

using spreadsheet::CellValue;
using spreadsheet::Workbook;

// What the application's objects share. Objects a client still holds after
// Close or quit keep their workbook alive but refuse every call.
struct ApplicationState {
    // Order matters: when the active workbook is closed, the last entry becomes active, so the
    // most recently added open workbook takes over.
    std::vector<std::shared_ptr<Workbook>> workbooks;  // open ones, oldest first
    // In the shown code this is null exactly when no workbook is open: Add sets it, Close moves it
    // to the newest remaining workbook, and Quit clears it.
    std::shared_ptr<Workbook> active;
    // Nothing here resets it once set, so every object sharing this state refuses calls from then
    // on.
    bool quit = false;
};
using State = std::shared_ptr<ApplicationState>;

void CheckRunning(const ApplicationState &state)
{
    if (state.quit)
        throw AutomationError(QStringLiteral("The spreadsheet application has quit"));
}

// Compares shared_ptr identity, not content, so a closed workbook stays refused even while other
// open workbooks hold equal data. The quit check comes first, so after Quit the error names the
// application, not the workbook.
void CheckOpen(const ApplicationState &state, const std::shared_ptr<Workbook> &book)
{
    CheckRunning(state);
    for (const auto &open : state.workbooks) {
        if (open == book)
            return;
    }
    throw AutomationError(QStringLiteral("The workbook has been closed"));
}

// Sheets(n) resolves its workbook here at the moment of the call; the Worksheet it returns keeps
// that workbook even if another becomes active later.
std::shared_ptr<Workbook> ActiveWorkbook(const ApplicationState &state)
{
    CheckRunning(state);
    if (state.active == nullptr)
        throw AutomationError(QStringLiteral("There is no open workbook"));
    return state.active;
}

// Member names match in any letter case, so "cells" and "CELLS" both reach Cells.
bool Is(const QString &member, const char *name)
{
    return member.compare(QLatin1String(name), Qt::CaseInsensitive) == 0;
}

[[noreturn]] void NoSuchMember(const char *object, const QString &member)
{
    throw AutomationError(QStringLiteral("The %1 has no member \"%2\"").arg(QLatin1String(object), member));
}

enum class Access { Read, ReadWrite };

// Checks how a member is used: a method and a property read are taken alike,
// as late-bound clients often ask for either; only a writable property may
// be assigned, with the value as one argument more than `parameters`.
void Expect(const QString &member, AutomationCall kind, const AutomationArgs &args,
            std::initializer_list<const char *> parameters, Access access = Access::Read)
{
    // Example: Cells(2, 3) = "x" arrives as a put with three arguments; parameters has two names,
    // so wanted is 2 + 1 = 3.
    const bool put = kind == AutomationCall::PropertyPut;
    if (put && access != Access::ReadWrite)
        throw AutomationError(QStringLiteral("\"%1\" cannot be assigned").arg(member));
    const size_t wanted = parameters.size() + (put ? 1 : 0);
    if (args.size() == wanted)
        return;
    // The message lists the expected names, for example "Cells" takes 3 argument(s) (row, column,
    // value), not 2.
    QStringList names;
    for (const char *name : parameters)
        names << QLatin1String(name);
    if (put)
        names << QStringLiteral("value");
    throw AutomationError(QStringLiteral("\"%1\" takes %2 argument(s)%3, not %4")
                              .arg(member)
                              .arg(wanted)
                              .arg(names.isEmpty() ? QString() : QStringLiteral(" (%1)").arg(names.join(u", ")))
                              .arg(args.size()));
}

// Only the int alternative is accepted; a string holding digits is refused, not converted.
int IntArgument(const QString &member, const AutomationArgs &args, size_t index, const char *name)
{
    if (const int *value = std::get_if<int>(&args.at(index)))
        return *value;
    throw AutomationError(QStringLiteral("The %1 given to \"%2\" must be an integer").arg(QLatin1String(name), member));
}

QString StringArgument(const QString &member, const AutomationArgs &args, size_t index, const char *name)
{
    if (const QString *value = std::get_if<QString>(&args.at(index)))
        return *value;
    throw AutomationError(QStringLiteral("The %1 given to \"%2\" must be a string").arg(QLatin1String(name), member));
}

AutomationValue Object(std::shared_ptr<AutomationDispatch> object)
{
    return AutomationValue(std::move(object));
}

// A column of a worksheet, as Columns(n) returns it.
class ColumnRange : public AutomationDispatch {
public:
    ColumnRange(State state, std::shared_ptr<Workbook> book, int sheet, int column)
        : state_(std::move(state)), book_(std::move(book)), sheet_(sheet), column_(column)
    {
    }

    AutomationValue Invoke(const QString &member, AutomationCall kind, const AutomationArgs &args) override
    {
        // The column number was range-checked when Columns(n) made this object, and the workbook
        // checks the sheet and column again on each call.
        CheckOpen(*state_, book_);
        const bool put = kind == AutomationCall::PropertyPut;
        if (Is(member, "NumberFormat")) {
            Expect(member, kind, args, {}, Access::ReadWrite);
            if (!put)
                return book_->ColumnNumberFormat(sheet_, column_);
            book_->SetColumnNumberFormat(sheet_, column_, StringArgument(member, args, 0, "number format"));
            return {};
        }
        if (Is(member, "ColumnWidth")) {
            Expect(member, kind, args, {}, Access::ReadWrite);
            if (!put) {
                // The standard width is 8.43 characters; values here are whole.
                return book_->ColumnWidth(sheet_, column_).value_or(8);
            }
            // The range 0 to kMaxColumnWidth is enforced by the workbook, which throws before
            // changing anything.
            book_->SetColumnWidth(sheet_, column_, IntArgument(member, args, 0, "column width"));
            return {};
        }
        NoSuchMember("column range", member);
    }

private:
    State state_;
    std::shared_ptr<Workbook> book_;
    int sheet_;
    int column_;
};

class Worksheet : public AutomationDispatch {
public:
    Worksheet(State state, std::shared_ptr<Workbook> book, int sheet)
        : state_(std::move(state)), book_(std::move(book)), sheet_(sheet)
    {
    }

    AutomationValue Invoke(const QString &member, AutomationCall kind, const AutomationArgs &args) override
    {
        CheckOpen(*state_, book_);
        const bool put = kind == AutomationCall::PropertyPut;
        if (Is(member, "Name")) {
            Expect(member, kind, args, {}, Access::ReadWrite);
            if (!put)
                return book_->SheetAt(sheet_).name;
            book_->RenameSheet(sheet_, StringArgument(member, args, 0, "sheet name"));
            return {};
        }
        if (Is(member, "Cells")) {
            // Cells is a read-write property with two index arguments, so a put carries the new
            // value as a third argument.
            Expect(member, kind, args, {"row", "column"}, Access::ReadWrite);
            const int row = IntArgument(member, args, 0, "row");
            const int column = IntArgument(member, args, 1, "column");
            if (!put) {
                const std::optional<CellValue> value = book_->CellAt(sheet_, row, column);
                // An empty cell reads as an empty AutomationValue, not as an empty string.
                if (!value.has_value())
                    return {};
                // Copies whichever alternative the cell holds, a QString or an int, into the
                // returned value.
                return std::visit([](const auto &held) { return AutomationValue(held); }, *value);
            }
            // The value is the last argument, after row and column. Empty text is passed on, and
            // the workbook then empties the cell.
            const AutomationValue &value = args.back();
            if (const QString *text = std::get_if<QString>(&value))
                book_->SetCell(sheet_, row, column, *text);
            else if (const int *number = std::get_if<int>(&value))
                book_->SetCell(sheet_, row, column, *number);
            else
                throw AutomationError(
                    QStringLiteral("The value given to \"%1\" must be a string or an integer").arg(member));
            return {};
        }
        if (Is(member, "Columns")) {
            Expect(member, kind, args, {"column"});
            const int column = IntArgument(member, args, 0, "column");
            // Checked here so that a bad column fails at Columns(n) rather than on the first use
            // of the returned range.
            spreadsheet::CheckColumn(column);
            return Object(std::make_shared<ColumnRange>(state_, book_, sheet_, column));
        }
        NoSuchMember("worksheet", member);
    }

private:
    State state_;
    std::shared_ptr<Workbook> book_;
    int sheet_;
};

// The file's format follows its name, as a save without a format argument
// does: ".xls" is Excel 97-2003, anything else Office Open XML.
void Save(const Workbook &book, const QString &fileName)
{
    // Example: "report.XLS" goes to SaveXlsFile, while "report.xlsx", "report.csv" or a name with
    // no extension all go to SaveXlsxFile.
    if (fileName.endsWith(QLatin1String(".xls"), Qt::CaseInsensitive))
        SaveXlsFile(book, fileName);
    else
        SaveXlsxFile(book, fileName);
}

class WorkbookObject : public AutomationDispatch {
public:
    WorkbookObject(State state, std::shared_ptr<Workbook> book) : state_(std::move(state)), book_(std::move(book)) {}

    AutomationValue Invoke(const QString &member, AutomationCall kind, const AutomationArgs &args) override
    {
        CheckOpen(*state_, book_);
        if (Is(member, "SaveAs")) {
            Expect(member, kind, args, {"file name"});
            // Saving leaves the active workbook unchanged and stores no file name on the workbook.
            Save(*book_, StringArgument(member, args, 0, "file name"));
            return {};
        }
        if (Is(member, "Close")) {
            Expect(member, kind, args, {});
            auto &open = state_->workbooks;
            // CheckOpen above has found the workbook in the list, so find cannot return end here.
            open.erase(std::find(open.begin(), open.end(), book_));
            // Only when the closed workbook was the active one does activity move, to the newest
            // remaining workbook or to none.
            if (state_->active == book_)
                state_->active = open.empty() ? nullptr : open.back();
            return {};
        }
        NoSuchMember("workbook", member);
    }

private:
    State state_;
    std::shared_ptr<Workbook> book_;
};

class WorkbooksCollection : public AutomationDispatch {
public:
    explicit WorkbooksCollection(State state) : state_(std::move(state)) {}

    AutomationValue Invoke(const QString &member, AutomationCall kind, const AutomationArgs &args) override
    {
        CheckRunning(*state_);
        if (Is(member, "Add")) {
            Expect(member, kind, args, {});
            // A new workbook has the three default sheets and becomes both the newest open
            // workbook and the active one.
            auto book = std::make_shared<Workbook>();
            state_->workbooks.push_back(book);
            state_->active = book;
            return Object(std::make_shared<WorkbookObject>(state_, book));
        }
        NoSuchMember("workbooks collection", member);
    }

private:
    State state_;
};

class Application : public AutomationDispatch {
public:
    Application() : state_(std::make_shared<ApplicationState>()) {}

    AutomationValue Invoke(const QString &member, AutomationCall kind, const AutomationArgs &args) override
    {
        CheckRunning(*state_);
        if (Is(member, "Workbooks")) {
            Expect(member, kind, args, {});
            // Each call makes a new collection object over the same state, so several collections
            // held by a client all see the same workbooks.
            return Object(std::make_shared<WorkbooksCollection>(state_));
        }
        if (Is(member, "ActiveWorkbook")) {
            Expect(member, kind, args, {});
            // Each call makes a new wrapper; wrappers of the same workbook behave alike because
            // they share its pointer.
            return Object(std::make_shared<WorkbookObject>(state_, ActiveWorkbook(*state_)));
        }
        if (Is(member, "Sheets")) {
            Expect(member, kind, args, {"index"});
            const int index = IntArgument(member, args, 0, "index");
            std::shared_ptr<Workbook> book = ActiveWorkbook(*state_);
            // Checked now so that an index beyond the sheet count fails at Sheets(n).
            book->CheckSheet(index);
            return Object(std::make_shared<Worksheet>(state_, std::move(book), index));
        }
        if (Is(member, "Quit")) {
            Expect(member, kind, args, {});
            // Objects already handed out now fail the quit check first, and the emptied list would
            // also fail their open check.
            state_->workbooks.clear();
            state_->active = nullptr;
            state_->quit = true;
            return {};
        }
        NoSuchMember("spreadsheet application", member);
    }

private:
    State state_;
};

}  // namespace

// Each call makes an independent application with its own state; two applications share no
// workbooks.
std::shared_ptr<AutomationDispatch> NewSpreadsheetApplication()
{
    return std::make_shared<Application>();
}
