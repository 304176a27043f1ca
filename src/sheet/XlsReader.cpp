// The old binary workbooks (Excel 97 and Excel 95 files), read through FreeXL, which also turns
// texts stored in a code page (GBK for Chinese Excel 95 files) into UTF-8.

#include "SheetGrid.h"

#include <QDateTime>
#include <QFile>

#include <freexl.h>

namespace qv::sheet::detail {

namespace {

// An encrypted zipped workbook is wrapped in a compound document with these streams.
bool isEncryptedPackage(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const QByteArray bytes = file.readAll();
    static const QByteArray name = QByteArray::fromRawData(
        reinterpret_cast<const char *>(u"EncryptedPackage"), 16 * 2);
    return bytes.contains(name);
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
    if (isEncryptedPackage(path)) {
        grid.error = GridError::Encrypted;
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
    return grid;
}

} // namespace qv::sheet::detail
