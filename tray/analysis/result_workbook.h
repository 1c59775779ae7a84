#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>

#include <map>
#include <regex>
#include <utility>
#include <vector>

// The result workbook: report texts become blocks of a worksheet (two header
// rows, then one value row), every value found in the text by a regular
// expression. The sheet is kept in memory and written as .xlsx on save, so a
// failed save loses nothing and can be tried again under another name.
class ResultWorkbook {
public:
    struct Cell {
        QByteArray text;  // UTF-8
        bool centred = false;
    };
    // Rows and columns from 1, as in "A1".
    struct Range {
        int firstRow, firstColumn, lastRow, lastColumn;
        bool operator==(const Range& o) const {
            return firstRow == o.firstRow && firstColumn == o.firstColumn && lastRow == o.lastRow &&
                   lastColumn == o.lastColumn;
        }
    };

    // One block whose first row is `row`: with `header`, header rows `row`
    // and `row` + 1 and values in `row` + 2; without, the values in `row`.
    // The video name is `videoName` when given, else the one in the text.
    void writeResult(int taskType, int row, bool header, const QByteArray& report,
                     const QByteArray* videoName = nullptr);

    // Writes the workbook to `fileName`; on failure `error` says why and an
    // existing file of that name is left as it was.
    bool save(const QString& fileName, QString* error) const;

    const Cell* cell(int row, int column) const;
    const std::vector<Range>& merges() const { return merges_; }
    const std::map<int, double>& columnWidths() const { return widths_; }

private:
    void write(int row, int column, const QByteArray& text, bool centred = false);
    void merge(int firstRow, int firstColumn, int lastRow, int lastColumn);
    // The first capture of `pattern` in `text` into (row, column); with a
    // second column, the next match after that capture goes there.
    bool writeMatches(const QByteArray& text, int row, int column, const std::regex& pattern,
                      int secondColumn = 0);

    std::map<std::pair<int, int>, Cell> cells_;
    std::vector<Range> merges_;
    std::map<int, double> widths_;
};

// "result_yyyy_MM_dd_hh_mm.xlsx" for the given local time.
QString makeResultFileName(const QDateTime& now = QDateTime::currentDateTime());

// The exercise name of column P; "Unknown taskname" for other numbers.
const char* exerciseName(int taskType);
