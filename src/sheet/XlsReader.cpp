// The old binary workbooks (Excel 97 and Excel 95 files), read through FreeXL, which also turns
// texts stored in a code page (GBK for Chinese Excel 95 files) into UTF-8.

#include "SheetGrid.h"

#include <QDateTime>
#include <QFile>

#include <freexl.h>

#include <algorithm>

namespace qv::sheet::detail {

namespace {

// An encrypted zipped workbook is wrapped in a compound document with these streams.
bool isEncryptedPackage(const QByteArray &bytes)
{
    static const QByteArray name = QByteArray::fromRawData(
        reinterpret_cast<const char *>(u"EncryptedPackage"), 16 * 2);
    return bytes.contains(name);
}

// FreeXL sets memory aside for every cell a sheet's dimension record claims while it opens the
// file (65,536 rows by 256 columns cost it 270 MB and seconds), before any of its answers can be
// checked. So the file's bytes are searched for dimension records first, by their fixed layout:
// the largest sheet one claims, in cells. Writers store a workbook's records in order, so the
// search finds them; a stream scattered on purpose could hide one, which costs at most that much.
qint64 largestClaimedSheet(const QByteArray &bytes)
{
    auto u16 = [&bytes](qsizetype at) { return quint32(quint8(bytes[at])) | quint32(quint8(bytes[at + 1])) << 8; };
    auto u32 = [&u16](qsizetype at) { return u16(at) | u16(at + 2) << 16; };
    qint64 largest = 0;
    // Excel 97 and later: rows in 32 bits (at most 65,536); Excel 95: rows in 16 bits.
    static const QByteArray biff8("\x00\x02\x0e\x00", 4);
    for (qsizetype at = bytes.indexOf(biff8); at >= 0 && at + 18 <= bytes.size(); at = bytes.indexOf(biff8, at + 1)) {
        const quint32 firstRow = u32(at + 4), endRow = u32(at + 8), firstCol = u16(at + 12), endCol = u16(at + 14);
        if (firstRow <= endRow && endRow <= 65536 && firstCol <= endCol && endCol <= 256 && u16(at + 16) == 0)
            largest = std::max(largest, qint64(endRow) * endCol);
    }
    static const QByteArray biff5("\x00\x02\x0a\x00", 4);
    for (qsizetype at = bytes.indexOf(biff5); at >= 0 && at + 14 <= bytes.size(); at = bytes.indexOf(biff5, at + 1)) {
        const quint32 firstRow = u16(at + 4), endRow = u16(at + 6), firstCol = u16(at + 8), endCol = u16(at + 10);
        if (firstRow <= endRow && firstCol <= endCol && endCol <= 256 && u16(at + 12) == 0)
            largest = std::max(largest, qint64(endRow) * endCol);
    }
    return largest;
}

// FreeXL hands date and time cells over as text; give them back as serial day numbers.
double serialFromText(int type, const char *text, bool *ok)
{
    static const QDate epoch(1899, 12, 30);
    const QString s = QString::fromUtf8(text);
    *ok = false;
    if (type == FREEXL_CELL_DATE) {
        const QDate d = QDate::fromString(s, QStringLiteral("yyyy-MM-dd"));
        *ok = d.isValid();
        return double(epoch.daysTo(d));
    }
    if (type == FREEXL_CELL_DATETIME) {
        const QDateTime dt = QDateTime::fromString(s, QStringLiteral("yyyy-MM-dd HH:mm:ss"));
        *ok = dt.isValid();
        return double(epoch.daysTo(dt.date())) + dt.time().msecsSinceStartOfDay() / 86400000.0;
    }
    const QTime t = QTime::fromString(s, QStringLiteral("HH:mm:ss"));
    *ok = t.isValid();
    return t.msecsSinceStartOfDay() / 86400000.0;
}

struct Handle {
    const void *h = nullptr;
    ~Handle() { if (h) freexl_close(h); }
};

GridError errorFor(int rc)
{
    switch (rc) {
    case FREEXL_BIFF_WORKBOOK_NOT_FOUND:
    case FREEXL_INVALID_CFBF_HEADER:
        return GridError::NotWorkbook;
    default:
        return GridError::Damaged;
    }
}

} // namespace

Grid readXlsGrid(const QString &path)
{
    Grid grid;
    QByteArray bytes;
    {
        QFile file(path);
        if (file.open(QIODevice::ReadOnly))
            bytes = file.readAll();
    }
    if (isEncryptedPackage(bytes)) {
        grid.error = GridError::Encrypted;
        return grid;
    }
    if (largestClaimedSheet(bytes) > kMaxCells) {
        grid.error = GridError::TooLarge;
        return grid;
    }

    const QByteArray encodedPath = QFile::encodeName(path);
    {
        // Password protection is visible in the globals without loading any cells.
        Handle info;
        int rc = freexl_open_info(encodedPath.constData(), &info.h);
        if (rc != FREEXL_OK) {
            grid.error = errorFor(rc);
            return grid;
        }
        unsigned int value = 0;
        if (freexl_get_info(info.h, FREEXL_BIFF_PASSWORD, &value) == FREEXL_OK
            && value == FREEXL_BIFF_OBFUSCATED) {
            grid.error = GridError::Encrypted;
            return grid;
        }
    }

    Handle xls;
    int rc = freexl_open(encodedPath.constData(), &xls.h);
    if (rc != FREEXL_OK) {
        grid.error = errorFor(rc);
        return grid;
    }
    unsigned int value = 0;
    if (freexl_get_info(xls.h, FREEXL_BIFF_PASSWORD, &value) == FREEXL_OK
        && value == FREEXL_BIFF_OBFUSCATED) {
        grid.error = GridError::Encrypted;
        return grid;
    }
    unsigned int sheetCount = 0;
    if (freexl_get_info(xls.h, FREEXL_BIFF_SHEET_COUNT, &sheetCount) != FREEXL_OK || sheetCount == 0) {
        grid.error = GridError::NoSheet;
        return grid;
    }
    const char *name = nullptr;
    if (freexl_get_worksheet_name(xls.h, 0, &name) == FREEXL_OK && name)
        grid.sheetName = QString::fromUtf8(name);
    if (freexl_select_active_worksheet(xls.h, 0) != FREEXL_OK) {
        grid.error = GridError::Damaged;
        return grid;
    }
    unsigned int rows = 0;
    unsigned short columns = 0;
    if (freexl_worksheet_dimensions(xls.h, &rows, &columns) != FREEXL_OK) {
        grid.error = GridError::Damaged;
        return grid;
    }
    rows = std::min<unsigned int>(rows, kMaxRows);
    columns = std::min<unsigned short>(columns, kMaxColumns);
    if (qint64(rows) * columns > kMaxCells) {
        grid.error = GridError::TooLarge;
        return grid;
    }

    for (unsigned int r = 0; r < rows; ++r) {
        for (unsigned short c = 0; c < columns; ++c) {
            FreeXL_CellValue v;
            if (freexl_get_cell_value(xls.h, r, c, &v) != FREEXL_OK)
                continue;
            Cell cell;
            switch (v.type) {
            case FREEXL_CELL_INT:
                cell.kind = CellKind::Number;
                cell.number = v.value.int_value;
                break;
            case FREEXL_CELL_DOUBLE:
                cell.kind = CellKind::Number;
                cell.number = v.value.double_value;
                break;
            case FREEXL_CELL_TEXT:
            case FREEXL_CELL_SST_TEXT:
                if (v.value.text_value && *v.value.text_value) {
                    cell.kind = CellKind::Text;
                    cell.text = QString::fromUtf8(v.value.text_value);
                }
                break;
            case FREEXL_CELL_DATE:
            case FREEXL_CELL_DATETIME:
            case FREEXL_CELL_TIME:
                if (v.value.text_value) {
                    bool ok = false;
                    const double serial = serialFromText(v.type, v.value.text_value, &ok);
                    if (ok) {
                        cell.kind = CellKind::Number;
                        cell.number = serial;
                    } else {
                        cell.kind = CellKind::Text;
                        cell.text = QString::fromUtf8(v.value.text_value);
                    }
                }
                break;
            default:
                break;
            }
            putCell(grid, int(r), int(c), std::move(cell));
            if (grid.error != GridError::None)
                return grid;
        }
    }
    addFormulaCells(bytes, grid);
    return grid;
}

} // namespace qv::sheet::detail
