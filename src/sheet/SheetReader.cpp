/*
 * Reads the first sheet of a workbook into a header and data rows. readFirstSheet checks the path
 * and sniffs the first bytes to choose the binary or zipped reader; both readers fill a Grid
 * through putCell, which enforces the size limits. Each grid error is mapped to a message. The
 * first non-blank row becomes the header, and its last non-blank column sets the width to which
 * every later row is cut or padded. Blank rows are dropped. Cell::asText renders any cell as text,
 * and Sheet::column looks up a header.
 */
#include "SheetReader.h"

#include "SheetGrid.h"
#include "common/PlainFile.h"

#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cmath>

namespace qv::sheet {

QString Cell::asText() const
{
    switch (kind) {
    case CellKind::Text:
    case CellKind::Error:
        return text;
    case CellKind::Number: {
        // Infinite and NaN numbers render as empty text.
        if (!std::isfinite(number))
            return QString();
        // Shortest digits that give the same double back, always in fixed notation.
        QString s = QString::number(number, 'f', QLocale::FloatingPointShortest);
        // Negative zero would otherwise show as "-0".
        if (s == QLatin1String("-0"))
            s = QStringLiteral("0");
        return s;
    }
    // A formula without a cached value reads as empty text, just like an empty cell.
    case CellKind::Empty:
    case CellKind::NoValue:
        break;
    }
    return QString();
}

int Sheet::column(const QString &name) const
{
    // Matching is trimmed and case-insensitive, and the first match wins among duplicate headers.
    // A blank or unknown name gives -1.
    const QString wanted = name.trimmed();
    if (wanted.isEmpty())
        return -1;
    for (int i = 0; i < header.size(); ++i) {
        if (header.at(i).compare(wanted, Qt::CaseInsensitive) == 0)
            return i;
    }
    return -1;
}

namespace detail {

void putCell(Grid &grid, int row, int column, Cell cell)
{
    // Coordinates outside the format's limits are dropped without marking an error.
    if (row < 0 || row >= kMaxRows || column < 0 || column >= kMaxColumns)
        return;
    // Once an error is set, every later cell is ignored, so the first error found is the one
    // reported.
    if (cell.kind == CellKind::Empty || grid.error != GridError::None)
        return;
    if (cell.text.size() > kMaxCellText) {
        grid.error = GridError::LongText;
        // The rows are cleared to free memory, since the grid will be refused anyway.
        grid.rows.clear();
        return;
    }
    // The count is raised before appending, so with kMaxCells at 4,000,000 it is the 4,000,001st
    // cell that sets TooLarge.
    if (++grid.cellCount > kMaxCells) {
        grid.error = GridError::TooLarge;
        grid.rows.clear();
        return;
    }
    grid.rows[row].append(PlacedCell{column, std::move(cell)});
}

} // namespace detail

namespace {

// A formula without value shows nothing: a row of nothing else carries no data.
bool isBlank(const Cell &cell)
{
    // Whitespace-only text is not blank here, although the header width check below trims it.
    return cell.kind == CellKind::Empty || cell.kind == CellKind::NoValue ||
           (cell.kind == CellKind::Text && cell.text.isEmpty());
}

bool isBlankRow(const QList<detail::PlacedCell> &cells)
{
    return std::all_of(cells.cbegin(), cells.cend(), [](const detail::PlacedCell &p) { return isBlank(p.cell); });
}

// The row's cells in columns 0..width-1; a later cell for the same column wins.
QList<Cell> spread(const QList<detail::PlacedCell> &placed, int width)
{
    // Columns with no placed cell keep a default Cell; cells at or beyond width are dropped.
    QList<Cell> cells(width);
    for (const detail::PlacedCell &p : placed) {
        if (p.column < width)
            cells[p.column] = p.cell;
    }
    return cells;
}

QString tooLarge(const QString &shown)
{
    return QStringLiteral("文件“%1”的数据量过大（超过%2个单元格），不能读取。").arg(shown).arg(detail::kMaxCells);
}

ReadResult refuse(const QString &message)
{
    ReadResult result;
    result.message = message;
    return result;
}

} // namespace

ReadResult readFirstSheet(const QString &path)
{
    // Messages name just the file, or the whole path when it has no file name part, such as a path
    // ending in a separator.
    const QString shown = QFileInfo(path).fileName().isEmpty() ? path : QFileInfo(path).fileName();
    const QFileInfo info(path);
    if (const QString problem = notAPlainFile(path, shown); !problem.isEmpty())
        return refuse(problem);
    if (!info.exists())
        return refuse(QStringLiteral("文件“%1”不存在。").arg(shown));

    QByteArray magic;
    {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            return refuse(QStringLiteral("无法打开文件“%1”：%2").arg(shown, file.errorString()));
        // The file is closed at the end of the block, before the chosen reader opens the path
        // again.
        magic = file.read(8);
    }
    // A zero-length file is refused before any format check.
    if (magic.isEmpty())
        return refuse(QStringLiteral("文件“%1”是空文件，没有可导入的数据。").arg(shown));

    static const QByteArray compoundMagic("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8);
    static const QByteArray zipMagic("PK\x03\x04", 4);

    // The compound signature must match all eight bytes, while the zip signature only needs to be
    // a prefix. Files matching neither are NotWorkbook.
    detail::Grid grid;
    if (magic == compoundMagic)
        grid = detail::readXlsGrid(path);
    else if (magic.startsWith(zipMagic))
        grid = detail::readXlsxGrid(path);
    else
        grid.error = detail::GridError::NotWorkbook;

    switch (grid.error) {
    case detail::GridError::None:
        break;
    case detail::GridError::NotWorkbook:
        return refuse(QStringLiteral("文件“%1”不是有效的Excel文件。").arg(shown));
    case detail::GridError::Damaged:
        return refuse(QStringLiteral("文件“%1”已损坏，无法读取。").arg(shown));
    case detail::GridError::Encrypted:
        return refuse(QStringLiteral("文件“%1”设置了打开密码，请在Excel中取消密码并另存后再导入。").arg(shown));
    case detail::GridError::NoSheet:
        return refuse(QStringLiteral("文件“%1”中没有工作表。").arg(shown));
    case detail::GridError::TooLarge:
        return refuse(tooLarge(shown));
    case detail::GridError::LongText:
        return refuse(QStringLiteral("文件“%1”中有单元格的文字超过%2个字，不能读取。")
                          .arg(shown)
                          .arg(detail::kMaxCellText));
    case detail::GridError::Oversized:
        return refuse(QStringLiteral("文件“%1”解压后的数据量过大，与其中的工作表不相称，文件可能已损坏或被篡改，不能读取。")
                          .arg(shown));
    }

    // The header is the first row holding anything; fully blank rows carry no data and are dropped.
    auto it = grid.rows.cbegin();
    // QMap iterates row indexes in ascending order, so the header is the lowest-numbered non-blank
    // row.
    while (it != grid.rows.cend() && isBlankRow(it.value()))
        ++it;
    if (it == grid.rows.cend()) {
        return refuse(QStringLiteral("文件“%1”的第一个工作表“%2”中没有任何数据。")
                          .arg(shown, grid.sheetName));
    }

    ReadResult result;
    result.ok = true;
    Sheet &sheet = result.sheet;
    sheet.name = grid.sheetName;

    int width = 0;
    // Width runs to the last column whose text is non-blank after trimming. Header cells at
    // columns 0, 1 and 4, with column 4 holding only spaces, give width 2.
    for (const detail::PlacedCell &p : it.value()) {
        if (p.column >= width && !p.cell.asText().trimmed().isEmpty())
            width = p.column + 1;
    }
    // Counts header and blank rows too, as every row would be padded to width: 100 columns ×
    // 40,001 rows = 4,000,100 is refused.
    if (qint64(width) * grid.rows.size() > detail::kMaxCells)
        return refuse(tooLarge(shown));
    const QList<Cell> headerCells = spread(it.value(), width);
    sheet.header.reserve(width);
    for (int c = 0; c < width; ++c)
        sheet.header << headerCells.at(c).asText().trimmed();

    for (++it; it != grid.rows.cend(); ++it) {
        QList<Cell> cells = spread(it.value(), width);
        // A row whose content lies only beyond the header's width counts as blank and is skipped.
        if (std::all_of(cells.cbegin(), cells.cend(), isBlank))
            continue;
        sheet.rows << std::move(cells);
    }
    return result;
}

} // namespace qv::sheet
