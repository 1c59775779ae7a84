/*
 * Turns report texts into worksheet cells and saves them as an .xlsx file through libxlsxwriter.
 * writeResult lays out one block: by task type it picks headings and regular expressions, and
 * writeMatches searches the report and stores what they capture. Cells, merged ranges and column
 * widths collect in memory, and save only reads them, so it can run again after a failure.
 * Positions count from 1 and are lowered by one where they are passed to the library.
 */
#include "tray/analysis/result_workbook.h"

#include "tray/analysis/video_result.h"

#include <QFile>
#include <QFileInfo>
#include <xlsxwriter.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace {

// Starts at 1, so A is column 1 and P is column 16; this leaves 0 free to mean "no second column"
// in writeMatches.
enum Column { A = 1, B, C, D, E, F, G, H, I, J, K, L, M, N, O, P };

const char* const kPoints = "Result:\\s*([0-9.]+) points.*";
const char* const kTime = "Time:\\s*([0-9.]+)s.*";
const char* const kVideoName = "NAME_VIDEOS=([\\w/\\:_!-]+.[a-z]{3})";
const char* const kFalls = "Falls = ([0-9]+).*";

// The right value, or the second half of a wide column, goes to left + 1, so entries stand two
// columns apart.
struct PairColumns {
    int left;
    const char* header;
    const char* expression;
};

// Left/right pairs of every task type but the ligating loop.
const PairColumns kPairs[] = {
    {D, "Path, mm", "instr Path:\\s*([0-9.,]+) mm.*"},
    {F, "Av.Speed, mm/sec", "Speed:\\s*([0-9.,]+) mm/sec.*"},
    {H, "Max.Speed, mm/sec", "Max:([0-9.,]+) mm/sec.*"},
    {J, "Usage, %", "Usage:\\s*([0-9.,]+)%.*"},
};
const PairColumns kScissors = {L, "Scissors", "Scissors:\\s*([0-9.,]+)%.*"};

// The ligating loop's wide columns, each two columns across.
const PairColumns kLoopColumns[] = {
    {D, "Path, mm", "Path:\\s*([0-9.]+) mm.*"},
    {F, "Av.Speed, mm/sec", "Speed:\\s*([0-9.,]+) mm/sec.*"},
    {H, "Max.Speed, mm/sec", "Max Speed:\\s*([0-9.,]+) mm/sec.*"},
    {J, "Placement", "Placement:\\s*([0-9.,]+)mm.*"},
    {L, "DH", "DH\\s*([a-z]+).*"},
};

struct TaskColumn {
    const char* header;
    const char* expression;
};

// Task types 5 and 6 share the entries of 4 and 2. An unknown type gets null pointers, for which
// writeResult leaves out heading and value but still merges the header cells.
TaskColumn taskColumn(int taskType) {
    switch (taskType) {
    case 1: return {"Penalty", "Penalty:\\s*([0-9]?).*"};
    case 2:
    case 6: return {"Precision", "Precision:\\s*([0-9]+)%.*"};
    case 3: return {"Knot tied at", "Knot tied at:\\s*([0-9.,]+)s.*"};
    case 4:
    case 5: return {"Gap", "Gap:\\s*([0-9.,]+) mm.*"};
    default: return {nullptr, nullptr};
    }
}

// Every pattern of the layout, compiled once (ECMAScript grammar).
const std::regex& pattern(const char* expression) {
    // Keyed by the address of the expression, not by its characters, so a lookup must pass the
    // very pointer held in the tables or returned by taskColumn. C++ runs this initialiser once,
    // even if several threads arrive together.
    static const std::map<const char*, std::regex> compiled = [] {
        std::map<const char*, std::regex> all;
        auto add = [&all](const char* e) {
            if (e)
                all.emplace(e, std::regex(e, std::regex::ECMAScript));
        };
        for (const char* e : {kPoints, kTime, kVideoName, kFalls, kScissors.expression})
            add(e);
        for (const PairColumns& p : kPairs)
            add(p.expression);
        for (const PairColumns& p : kLoopColumns)
            add(p.expression);
        // Types 5 and 6 need no turn, as they use the expressions of 4 and 2. An expression left
        // out of these loops would make at() below throw std::out_of_range.
        for (int task : {1, 2, 3, 4})
            add(taskColumn(task).expression);
        return all;
    }();
    return compiled.at(expression);
}

}  // namespace

const char* exerciseName(int taskType) {
    switch (taskType) {
    case 1: return "Peg transfer";
    case 2: return "Precision Cutting";
    case 3: return "Ligating Loop";
    case 4: return "Extracorporeal Suture";
    case 5: return "Intracorporeal Suture";
    case 6: return "Circle Cutting";
    default: return "Unknown taskname";
    }
}

QString makeResultFileName(const QDateTime& now) {
    return QStringLiteral("result_%1_%2.xlsx")
        .arg(now.toString(QStringLiteral("yyyy_MM_dd")), now.toString(QStringLiteral("hh_mm")));
}

void ResultWorkbook::write(int row, int column, const QByteArray& text, bool centred) {
    // A second write to the same place replaces both text and centring, so writeResult writes a
    // cell before it merges from it.
    Cell& cell = cells_[{row, column}];
    cell.text = text;
    cell.centred = centred;
}

// Indexing the map creates an empty cell where nothing was written, so a range without a value
// still has its first cell.
void ResultWorkbook::merge(int firstRow, int firstColumn, int lastRow, int lastColumn) {
    merges_.push_back({firstRow, firstColumn, lastRow, lastColumn});
    // The merged cells carry the centred format; the first one keeps its text.
    cells_[{firstRow, firstColumn}].centred = true;
}

const ResultWorkbook::Cell* ResultWorkbook::cell(int row, int column) const {
    const auto it = cells_.find({row, column});
    return it == cells_.end() ? nullptr : &it->second;
}

bool ResultWorkbook::writeMatches(const QByteArray& text, int row, int column,
                                  const std::regex& expression, int secondColumn) {
    const char* begin = text.constData();
    const char* end = begin + text.size();
    std::cmatch match;
    if (!std::regex_search(begin, end, match, expression))
        return false;
    auto value = [](const std::csub_match& group) {
        if (!group.matched)
            return QByteArray();
        // A value is shorter than a result text. The text is 8-bit; a byte
        // that is no character there (a file name in another code page)
        // would leave the whole workbook unreadable.
        const QByteArray bytes = QByteArray(group.first, static_cast<int>(group.length()));
        return QString::fromLocal8Bit(cutUtf8(bytes, kResultTextSize - 1)).toUtf8();
    };
    write(row, column, value(match[1]));
    if (secondColumn) {
        // The expressions for pairs end in ".*", which swallows the rest of the line, so the
        // second search starts behind the first capture and not behind the whole match. In "Usage:
        // 40% Usage: 60%" the capture is "40"; the search goes on in "% Usage: 60%" and finds "60"
        // for the second column.
        const char* rest = match[1].matched ? match[1].second : match[0].second;
        std::cmatch next;
        if (std::regex_search(rest, end, next, expression))
            write(row, secondColumn, value(next[1]));
    }
    return true;
}

void ResultWorkbook::writeResult(int taskType, int row, bool header, const QByteArray& report,
                                 const QByteArray* videoName) {
    // With a header and row 1, r is 1 and the values land in row 3. Without a header and with row
    // 4, r is 2 and the values land in row 4; r and r + 1 are then not written.
    const int r = header ? row : row - 2;
    const int values = r + 2;

    auto single = [&](int column, const char* title, const char* expression) {
        if (header) {
            if (title)
                write(r, column, title);
            merge(r, column, r + 1, column);
        }
        if (expression)
            writeMatches(report, values, column, pattern(expression));
    };
    single(A, "Points", kPoints);
    single(B, "Time", kTime);
    const TaskColumn task = taskColumn(taskType);
    single(C, task.header, task.expression);

    if (taskType == 3) {
        widths_[C] = 20.0;
        for (const PairColumns& wide : kLoopColumns) {
            if (header) {
                write(r, wide.left, wide.header);
                merge(r, wide.left, r + 1, wide.left + 1);
            }
            writeMatches(report, values, wide.left, pattern(wide.expression));
            // The value row is merged with or without a header, because here one value fills two
            // columns.
            merge(values, wide.left, values, wide.left + 1);
        }
    } else {
        auto pair = [&](const PairColumns& columns) {
            if (header) {
                write(r, columns.left, columns.header);
                merge(r, columns.left, r, columns.left + 1);
                write(r + 1, columns.left, "L", true);
                write(r + 1, columns.left + 1, "R", true);
            }
            writeMatches(report, values, columns.left, pattern(columns.expression),
                         columns.left + 1);
        };
        for (const PairColumns& columns : kPairs)
            pair(columns);
        if (taskType == 1)
            single(L, "Falls", kFalls);
        else
            pair(kScissors);
    }

    if (videoName)
        write(values, O, QString::fromLocal8Bit(*videoName).toUtf8());
    else
        writeMatches(report, values, O, pattern(kVideoName));
    write(values, P, exerciseName(taskType));
}

bool ResultWorkbook::save(const QString& fileName, QString* error) const {
    auto fail = [&](const QString& why) {
        if (error)
            *error = why;
        return false;
    };
    // Written aside and renamed over the target only when complete.
    const QByteArray target = QFile::encodeName(QFileInfo(fileName).absoluteFilePath());
    // The suffix keeps the partial file in the target's own folder, so the rename does not cross
    // file systems.
    const QByteArray part = target + ".part";
    lxw_workbook* workbook = workbook_new(part.constData());
    if (!workbook)
        return fail(QStringLiteral("the workbook could not be made"));
    lxw_worksheet* sheet = workbook_add_worksheet(workbook, nullptr);
    lxw_format* centred = workbook_add_format(workbook);
    format_set_align(centred, LXW_ALIGN_CENTER);
    format_set_align(centred, LXW_ALIGN_VERTICAL_CENTER);

    // Cells inside a merged range are skipped in the cell loop, because the merge call further
    // down writes the text of the first one itself.
    auto inMerge = [this](int row, int column) {
        for (const Range& m : merges_)
            if (row >= m.firstRow && row <= m.lastRow && column >= m.firstColumn &&
                column <= m.lastColumn)
                return true;
        return false;
    };
    lxw_error status = LXW_NO_ERROR;
    // Keeps the first error, so the message names the cause and not a later consequence.
    auto keep = [&status](lxw_error e) {
        if (status == LXW_NO_ERROR)
            status = e;
    };
    for (const auto& [column, width] : widths_)
        keep(worksheet_set_column(sheet, static_cast<lxw_col_t>(column - 1),
                                  static_cast<lxw_col_t>(column - 1), width, nullptr));
    for (const auto& [place, cell] : cells_) {
        if (inMerge(place.first, place.second))
            continue;
        keep(worksheet_write_string(sheet, static_cast<lxw_row_t>(place.first - 1),
                                    static_cast<lxw_col_t>(place.second - 1), cell.text.constData(),
                                    cell.centred ? centred : nullptr));
    }
    for (const Range& m : merges_) {
        const Cell* first = cell(m.firstRow, m.firstColumn);
        keep(worksheet_merge_range(sheet, static_cast<lxw_row_t>(m.firstRow - 1),
                                   static_cast<lxw_col_t>(m.firstColumn - 1),
                                   static_cast<lxw_row_t>(m.lastRow - 1),
                                   static_cast<lxw_col_t>(m.lastColumn - 1),
                                   first ? first->text.constData() : "", centred));
    }
    // Closing writes the file and frees the workbook, so it is done even when an earlier call
    // failed.
    const lxw_error closed = workbook_close(workbook);
    keep(closed);
    if (status != LXW_NO_ERROR) {
        std::remove(part.constData());
        return fail(QString::fromUtf8(lxw_strerror(status)));
    }
    if (std::rename(part.constData(), target.constData()) != 0) {
        // errno is read before std::remove, which may change it.
        const QString why = QString::fromLocal8Bit(std::strerror(errno));
        std::remove(part.constData());
        return fail(why);
    }
    return true;
}
