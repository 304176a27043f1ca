/*
 * Turns a WriteTable into a one-sheet .xlsx through libxlsxwriter. writeXlsx first checks the
 * table's size and the target folder, then writes the workbook into a temporary file beside the
 * target. It renames that file over the target only after libxlsxwriter has closed it without
 * error. Each cell is converted by its column's format through moneyOf, numberOf or textOf, and a
 * value that cannot become a number falls back to a text cell. While cells are written, the widest
 * shown text of each column is tracked with displayWidth to size the columns that have no width of
 * their own.
 */
#include "SheetWriter.h"

#include "common/Money.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryFile>

#include <xlsxwriter.h>

#include <cmath>
#include <filesystem>

namespace qv::sheet {

namespace {

// An .xlsx sheet has 1,048,576 rows, less the header row; writeXlsx refuses a larger table rather
// than cutting it.
constexpr int kMaxDataRows = 1048575;      // one row of the sheet goes to the header
constexpr int kMaxColumns = 16384;
// Captions and texts are cut to this many UTF-16 units before they are escaped and written.
constexpr qsizetype kMaxCellText = 32767;  // longest text a cell can hold
// Upper bound, in characters, for a width derived from a column's contents; an explicit
// WriteColumn::width is not limited by it.
constexpr double kMaxAutoWidth = 50;

// Sheet names: at most 31 characters, none of []:*?/\ and no apostrophe at either end.
QString validSheetName(const QString &wanted)
{
    QString name = wanted;
    static const QString forbidden = QStringLiteral("[]:*?/\\");
    // Forbidden characters and control characters below 32 become underscores, so "a:b" turns into
    // "a_b".
    for (QChar &ch : name) {
        if (forbidden.contains(ch) || ch.unicode() < 32)
            ch = QLatin1Char('_');
    }
    while (name.startsWith(QLatin1Char('\'')))
        name.remove(0, 1);
    if (name.size() > 31)
        name.truncate(31);
    // Trailing apostrophes are stripped after truncation, because cutting to 31 characters can
    // leave an apostrophe at the new end.
    while (name.endsWith(QLatin1Char('\'')))
        name.chop(1);
    // A name that ends up empty or only spaces falls back to Sheet1.
    if (name.trimmed().isEmpty())
        name = QStringLiteral("Sheet1");
    return name;
}

// Width in character cells as a sheet shows it: wide (CJK) characters take two.
double displayWidth(const QString &text)
{
    double width = 0;
    // Counts UTF-16 units; a unit from U+1100 up counts two, so "合计" measures 4 and "ab" measures
    // 2.
    for (const QChar ch : text)
        width += ch.unicode() >= 0x1100 ? 2 : 1;
    return width;
}

bool isMoney(const QVariant &v)
{
    return v.metaType() == QMetaType::fromType<qv::Money>();
}

bool isInteger(const QVariant &v)
{
    switch (v.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Long:
    case QMetaType::ULong:
    case QMetaType::Short:
    case QMetaType::UShort:
        return true;
    default:
        return false;
    }
}

bool isFloating(const QVariant &v)
{
    return v.typeId() == QMetaType::Double || v.typeId() == QMetaType::Float;
}

// The amount a money cell holds, or nothing when the value is not an amount.
std::optional<Money> moneyOf(const QVariant &v)
{
    if (isMoney(v))
        return v.value<Money>();
    // An integer is taken as a count of Money units, matching the qint64 of ten-thousandths in the
    // header's Money rule, not as whole amounts.
    if (isInteger(v))
        return Money::fromUnits(v.toLongLong());
    if (isFloating(v))
        return Money::fromSpreadsheetNumber(v.toDouble()); // a double is read as yuan
    if (v.typeId() == QMetaType::QString)
        return Money::parse(v.toString().trimmed());
    return std::nullopt;
}

QString textOf(const QVariant &v)
{
    // Money is shown with two decimals and dates as yyyy-MM-dd; anything else uses QVariant's own
    // conversion, which gives an empty string for types it cannot turn into text.
    if (isMoney(v))
        return v.value<Money>().toFixed2();
    if (v.typeId() == QMetaType::QDate)
        return v.toDate().toString(QStringLiteral("yyyy-MM-dd"));
    return v.toString();
}

std::optional<double> numberOf(const QVariant &v)
{
    // Money becomes its units divided by Money::kScale.
    if (isMoney(v))
        return double(v.value<Money>().units()) / Money::kScale;
    // Booleans count as 1 and 0; infinities and NaN give nothing, so the caller falls back to
    // text.
    if (isInteger(v) || isFloating(v) || v.typeId() == QMetaType::Bool) {
        const double d = v.toDouble();
        return std::isfinite(d) ? std::optional<double>(d) : std::nullopt;
    }
    if (v.typeId() == QMetaType::QString) {
        bool ok = false;
        // The C locale reads the decimal point the same way whatever the user's locale is.
        const double d = QLocale::c().toDouble(v.toString().trimmed(), &ok);
        if (ok && std::isfinite(d))
            return d;
    }
    return std::nullopt;
}

// The format writes characters XML cannot carry as _xHHHH_; a text that itself contains such a
// sequence keeps it by escaping its underscore (_x005F_).
QByteArray cellText(const QString &text)
{
    static const QRegularExpression escapeLike(QStringLiteral("_(x[0-9A-Fa-f]{4}_)"));
    // A text without "_x" cannot hold the sequence and skips the regular expression.
    if (!text.contains(QLatin1String("_x")))
        return text.toUtf8();
    QString escaped = text;
    // For example "_x0041_" becomes "_x005F_x0041_".
    escaped.replace(escapeLike, QStringLiteral("_x005F_\\1"));
    return escaped.toUtf8();
}

// Declared after the QTemporaryFile in writeXlsx, so on an early return the workbook is closed
// into the temporary file before the QTemporaryFile's destructor removes that file.
struct Workbook {
    lxw_workbook *wb = nullptr;
    ~Workbook() { if (wb) workbook_close(wb); } // only on an early exit: the result is discarded
};

} // namespace

Outcome writeXlsx(const QString &path, const WriteTable &table)
{
    const QFileInfo target(path);
    const QString shown = target.fileName();
    // Every refusal names the file by its file name only, not its full path.
    auto failure = [&shown](const QString &reason) {
        return Outcome::refuse(QStringLiteral("保存文件“%1”失败：%2").arg(shown, reason));
    };

    if (table.columns.isEmpty())
        return failure(QStringLiteral("没有要导出的列。"));
    if (table.columns.size() > kMaxColumns)
        return failure(QStringLiteral("列数超过Excel工作表的上限（%1列）。").arg(kMaxColumns));
    // Size limits are checked before any file is created, so a table that is too large leaves the
    // folder untouched.
    if (table.rows.size() > kMaxDataRows)
        return failure(QStringLiteral("行数超过Excel工作表的上限（%1行）。").arg(kMaxDataRows));
    if (shown.isEmpty() || target.isDir())
        return failure(QStringLiteral("请指定一个文件名。"));
    const QDir folder = target.absoluteDir();
    if (!folder.exists())
        return failure(QStringLiteral("文件夹“%1”不存在。").arg(QDir::toNativeSeparators(folder.path())));

    // The workbook goes to a temporary file beside the target and replaces it only when complete.
    QTemporaryFile temp(folder.filePath(QStringLiteral(".%1.XXXXXX.tmp").arg(target.completeBaseName())));
    // Opening creates the temporary file under a unique name. It is closed again at once so
    // libxlsxwriter can write to that path, while the QTemporaryFile still removes it on any
    // return before the rename.
    if (!temp.open()) {
        return failure(QStringLiteral("不能在文件夹“%1”中写入文件，请检查该文件夹的写入权限。")
                           .arg(QDir::toNativeSeparators(folder.path())));
    }
    const QString tempPath = temp.fileName();
    temp.close();

    lxw_workbook_options options{};
    // The whole sheet is held in memory until workbook_close writes the file.
    options.constant_memory = LXW_FALSE;
    options.tmpdir = nullptr;
    options.use_zip64 = LXW_FALSE;
    Workbook book;
    const QByteArray encodedTemp = QFile::encodeName(tempPath);
    book.wb = workbook_new_opt(encodedTemp.constData(), &options);
    if (!book.wb)
        return failure(QStringLiteral("不能创建工作簿。"));

    const QByteArray sheetName = validSheetName(table.sheetName).toUtf8();
    lxw_worksheet *ws = workbook_add_worksheet(book.wb, sheetName.constData());
    if (!ws)
        return failure(QStringLiteral("不能创建工作表。"));

    // The formats belong to the workbook and are released by workbook_close.
    lxw_format *headerFormat = workbook_add_format(book.wb);
    format_set_bold(headerFormat);
    format_set_align(headerFormat, LXW_ALIGN_CENTER);
    lxw_format *textFormat = workbook_add_format(book.wb);
    format_set_num_format(textFormat, "@");
    lxw_format *moneyFormat = workbook_add_format(book.wb);
    format_set_num_format(moneyFormat, "#,##0.00");
    lxw_format *integerFormat = workbook_add_format(book.wb);
    format_set_num_format(integerFormat, "0");

    const int columnCount = int(table.columns.size());
    QList<double> widths(columnCount, 0);
    for (int c = 0; c < columnCount; ++c) {
        // The caption is cut before escaping, while its display width is measured on the full
        // caption.
        const QByteArray caption = cellText(table.columns.at(c).caption.left(kMaxCellText));
        worksheet_write_string(ws, 0, lxw_col_t(c), caption.constData(), headerFormat);
        widths[c] = displayWidth(table.columns.at(c).caption);
    }

    for (int r = 0; r < table.rows.size(); ++r) {
        const QVariantList &row = table.rows.at(r);
        const lxw_row_t sheetRow = lxw_row_t(r + 1);
        // A row shorter than the column list leaves its last cells empty; values beyond the last
        // column are ignored.
        const int n = std::min<int>(columnCount, int(row.size()));
        for (int c = 0; c < n; ++c) {
            const QVariant &v = row.at(c);
            if (!v.isValid() || v.isNull())
                continue;
            const ColumnFormat format = table.columns.at(c).format;
            const lxw_col_t col = lxw_col_t(c);
            QString shownText;
            // Text columns always write strings; Money, Integer and Number columns set asText only
            // when their value cannot be converted.
            bool asText = format == ColumnFormat::Text;
            if (format == ColumnFormat::Money) {
                if (const auto amount = moneyOf(v)) {
                    worksheet_write_number(ws, sheetRow, col, double(amount->units()) / Money::kScale,
                                           moneyFormat);
                    // The width is measured on the grouped text with two decimals, as the number
                    // format displays it, e.g. 1234567.5 gives "1,234,567.50", which is 12 wide.
                    shownText = amount->toGrouped2();
                } else {
                    asText = true;
                }
            } else if (format == ColumnFormat::Integer || format == ColumnFormat::Number) {
                if (const auto number = numberOf(v)) {
                    // std::round rounds halves away from zero, so 2.5 becomes 3 and -2.5 becomes
                    // -3.
                    const double value = format == ColumnFormat::Integer ? std::round(*number) : *number;
                    worksheet_write_number(ws, sheetRow, col, value,
                                           format == ColumnFormat::Integer ? integerFormat : nullptr);
                    shownText = QString::number(value, 'f', QLocale::FloatingPointShortest);
                } else {
                    asText = true;
                }
            }
            if (asText) {
                shownText = textOf(v).left(kMaxCellText);
                // An empty text leaves the cell blank and does not widen the column.
                if (shownText.isEmpty())
                    continue;
                const QByteArray utf8 = cellText(shownText);
                worksheet_write_string(ws, sheetRow, col, utf8.constData(), textFormat);
            }
            widths[c] = std::max(widths[c], displayWidth(shownText));
        }
    }

    for (int c = 0; c < columnCount; ++c) {
        const WriteColumn &column = table.columns.at(c);
        // Without an explicit width a column gets its widest text plus 2, kept between 8 and 50: a
        // widest text of 3 gives 8, 10 gives 12 and 60 gives 50.
        const double width = column.width > 0 ? double(column.width)
                                              : std::min(kMaxAutoWidth, std::max(8.0, widths.at(c) + 2));
        // Text columns also carry the "@" format as a column format, so values typed into empty
        // cells later stay text.
        lxw_format *format = column.format == ColumnFormat::Text ? textFormat : nullptr;
        worksheet_set_column(ws, lxw_col_t(c), lxw_col_t(c), width, format);
    }
    // Keeps the header row visible while the rows scroll.
    worksheet_freeze_panes(ws, 1, 0);

    lxw_workbook *wb = book.wb;
    // The pointer is taken out of Workbook first, so its destructor does not close the workbook a
    // second time.
    book.wb = nullptr;
    // Closing is what writes the file, so errors from libxlsxwriter appear here and are reported
    // through lxw_strerror.
    const lxw_error error = workbook_close(wb);
    if (error != LXW_NO_ERROR)
        return failure(QString::fromUtf8(lxw_strerror(error)));

    // A temporary file is private to its owner; the workbook gets the permissions of the file it
    // replaces, or the usual ones of a new document.
    const QFileDevice::Permissions permissions = target.exists()
        ? QFile::permissions(target.absoluteFilePath())
        : (QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup | QFileDevice::ReadOther);
    QFile::setPermissions(tempPath, permissions);

    std::error_code ec;
    // The temporary file sits in the target's folder, so the rename stays within one file system.
    std::filesystem::rename(std::filesystem::path(encodedTemp.toStdString()),
                            std::filesystem::path(QFile::encodeName(target.absoluteFilePath()).toStdString()),
                            ec);
    // When the rename fails, the target is left as it was and the QTemporaryFile removes the
    // temporary file.
    if (ec)
        return failure(QStringLiteral("不能替换文件（%1）。").arg(QString::fromLocal8Bit(ec.message())));
    return Outcome::success();
}

} // namespace qv::sheet
