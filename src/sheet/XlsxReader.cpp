// Zipped XML workbooks: the package's relationships lead to the workbook, the workbook's first
// <sheet> and its relationships to the sheet part and the shared strings. Every index and
// reference taken from the file is checked before use; a malformed part makes the file "damaged".

#include "SheetGrid.h"

#include <QDateTime>
#include <QFile>
#include <QHash>
#include <QRegularExpression>
#include <QXmlStreamReader>

#include <zip.h>

#include <limits>

namespace qv::sheet::detail {

namespace {

// A part larger than this is not a spreadsheet anyone means to import.
constexpr qint64 kMaxPartBytes = qint64(512) << 20;
// XML of real sheets packs to a tenth or a fiftieth of its size; a part that unpacks to more
// than this many times its packed size (and to more than a few megabytes) is a bomb, refused
// before it is unpacked.
constexpr qint64 kMaxPackingRatio = 200;
constexpr qint64 kRatioCheckedFrom = qint64(8) << 20;
// The fewest bytes a cell referring to a shared string takes in the sheet: <c t="s"><v>0</v></c>.
constexpr qint64 kMinCellBytes = 20;
// What one shared string may take in its part: the longest cell text as UTF-8, with its markup.
constexpr qint64 kMaxStringBytes = qint64(kMaxCellText) * 3 + 64;

// What the shared strings of a sheet of that unpacked size can hold: no more strings than the
// sheet has room for cells (plus the few a writer keeps unused), each at most one cell's text.
struct StringBudget {
    qint64 count;
    qint64 bytes;
};

StringBudget stringBudgetFor(qint64 sheetBytes)
{
    const qint64 cells = sheetBytes / kMinCellBytes + 1000;
    return {std::min(cells, kMaxCells), std::min(cells * kMaxStringBytes, kMaxPartBytes)};
}

class Archive {
public:
    explicit Archive(const QString &path)
    {
        int error = 0;
        m_zip = zip_open(QFile::encodeName(path).constData(), ZIP_RDONLY | ZIP_CHECKCONS, &error);
    }
    ~Archive() { if (m_zip) zip_discard(m_zip); }
    Archive(const Archive &) = delete;
    Archive &operator=(const Archive &) = delete;

    bool isOpen() const { return m_zip != nullptr; }
    bool contains(const QString &name) const { return locate(name) >= 0; }

    // The unpacked size the archive gives for the part; -1 when the part is missing or has none.
    qint64 declaredSize(const QString &name) const
    {
        const zip_int64_t index = locate(name);
        zip_stat_t st;
        zip_stat_init(&st);
        if (index < 0 || zip_stat_index(m_zip, zip_uint64_t(index), 0, &st) != 0 || !(st.valid & ZIP_STAT_SIZE))
            return -1;
        return st.size > zip_uint64_t(std::numeric_limits<qint64>::max()) ? std::numeric_limits<qint64>::max()
                                                                          : qint64(st.size);
    }

    // The part's bytes; nothing when the part is missing, unreadable (error Damaged) or would
    // unpack to more than `limit` bytes or beyond any real packing ratio (error Oversized). Sizes
    // are checked before unpacking and again while unpacking, since the archive may lie about them.
    std::optional<QByteArray> read(const QString &name, GridError *error, qint64 limit = kMaxPartBytes) const
    {
        *error = GridError::None;
        const zip_int64_t index = locate(name);
        if (index < 0)
            return std::nullopt;
        zip_stat_t st;
        zip_stat_init(&st);
        if (zip_stat_index(m_zip, zip_uint64_t(index), 0, &st) != 0) {
            *error = GridError::Damaged;
            return std::nullopt;
        }
        if ((st.valid & ZIP_STAT_SIZE) && st.size > zip_uint64_t(limit)) {
            *error = GridError::Oversized;
            return std::nullopt;
        }
        if ((st.valid & ZIP_STAT_SIZE) && (st.valid & ZIP_STAT_COMP_SIZE) &&
            st.size > zip_uint64_t(kRatioCheckedFrom) && st.size / kMaxPackingRatio > st.comp_size) {
            *error = GridError::Oversized;
            return std::nullopt;
        }
        zip_file_t *file = zip_fopen_index(m_zip, zip_uint64_t(index), 0);
        if (!file) {
            *error = GridError::Damaged;
            return std::nullopt;
        }
        QByteArray bytes;
        if (st.valid & ZIP_STAT_SIZE)
            bytes.reserve(qsizetype(st.size));
        char buffer[65536];
        for (;;) {
            const zip_int64_t n = zip_fread(file, buffer, sizeof buffer);
            if (n < 0 || bytes.size() + n > limit) {
                *error = n < 0 ? GridError::Damaged : GridError::Oversized;
                zip_fclose(file);
                return std::nullopt;
            }
            if (n == 0)
                break;
            bytes.append(buffer, qsizetype(n));
        }
        if (zip_fclose(file) != 0) { // a checksum mismatch shows here
            *error = GridError::Damaged;
            return std::nullopt;
        }
        return bytes;
    }

private:
    zip_int64_t locate(const QString &name) const
    {
        const QByteArray utf8 = name.toUtf8();
        zip_int64_t index = zip_name_locate(m_zip, utf8.constData(), 0);
        if (index < 0)
            index = zip_name_locate(m_zip, utf8.constData(), ZIP_FL_NOCASE);
        return index;
    }

    zip_t *m_zip = nullptr;
};

struct Relationship {
    QString type;
    QString target; // resolved part name
};

QString folderOf(const QString &part)
{
    const int slash = int(part.lastIndexOf(QLatin1Char('/')));
    return slash < 0 ? QString() : part.left(slash + 1);
}

// Resolves a relationship target against the folder of the part that owns it. Targets
// climbing above the package root are refused (empty result).
QString resolvePart(const QString &baseFolder, const QString &target)
{
    QString joined = target.startsWith(QLatin1Char('/')) ? target.mid(1) : baseFolder + target;
    joined.replace(QLatin1Char('\\'), QLatin1Char('/'));
    QStringList parts;
    for (const QString &segment : joined.split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
        if (segment == QLatin1String("."))
            continue;
        if (segment == QLatin1String("..")) {
            if (parts.isEmpty())
                return QString();
            parts.removeLast();
            continue;
        }
        parts << segment;
    }
    return parts.join(QLatin1Char('/'));
}

QString relsPartFor(const QString &part)
{
    const int slash = int(part.lastIndexOf(QLatin1Char('/')));
    return folderOf(part) + QStringLiteral("_rels/") + part.mid(slash + 1) + QStringLiteral(".rels");
}

bool parseRelationships(const QByteArray &xml, const QString &ownerFolder,
                        QHash<QString, Relationship> *out)
{
    QXmlStreamReader reader(xml);
    while (!reader.atEnd()) {
        reader.readNext();
        if (reader.isStartElement() && reader.name() == QLatin1String("Relationship")) {
            const QXmlStreamAttributes a = reader.attributes();
            if (a.value(QLatin1String("TargetMode")) == QLatin1String("External"))
                continue;
            Relationship rel;
            rel.type = a.value(QLatin1String("Type")).toString();
            rel.target = resolvePart(ownerFolder, a.value(QLatin1String("Target")).toString());
            const QString id = a.value(QLatin1String("Id")).toString();
            if (!id.isEmpty() && !rel.target.isEmpty() && !out->contains(id))
                out->insert(id, rel);
        }
    }
    return !reader.hasError();
}

// The big parts are read without namespace processing (it costs a quarter of the parse);
// elements are then matched by their local name, whatever prefix the writer chose.
QStringView localName(const QXmlStreamReader &reader)
{
    const QStringView name = reader.qualifiedName();
    const qsizetype colon = name.lastIndexOf(QLatin1Char(':'));
    return colon < 0 ? name : name.mid(colon + 1);
}

// Undoes the _xHHHH_ escapes the format uses for characters XML cannot carry.
QString unescapeText(const QString &text)
{
    if (!text.contains(QLatin1String("_x")))
        return text;
    static const QRegularExpression escape(QStringLiteral("_x([0-9A-Fa-f]{4})_"));
    QString out;
    out.reserve(text.size());
    qsizetype last = 0;
    auto it = escape.globalMatch(text);
    while (it.hasNext()) {
        const QRegularExpressionMatch m = it.next();
        out += QStringView(text).mid(last, m.capturedStart() - last);
        out += QChar(char16_t(m.captured(1).toUShort(nullptr, 16)));
        last = m.capturedEnd();
    }
    out += QStringView(text).mid(last);
    return out;
}

// Reads the text of a rich or plain string element (<si> or <is>): its <t> pieces, leaving out
// phonetic runs. The reader stands on the start element and ends on its end element. A text
// longer than a cell can hold sets *tooLong and stops the reading.
QString readStringItem(QXmlStreamReader &reader, bool *tooLong)
{
    QString text;
    int phonetic = 0;
    int depth = 1;
    while (depth > 0 && !reader.atEnd()) {
        switch (reader.readNext()) {
        case QXmlStreamReader::StartElement:
            ++depth;
            if (localName(reader) == QLatin1String("rPh"))
                ++phonetic;
            else if (localName(reader) == QLatin1String("t")) {
                const QString piece = reader.readElementText(QXmlStreamReader::IncludeChildElements);
                --depth; // readElementText consumed the end element
                if (phonetic == 0)
                    text += piece;
                if (text.size() > kMaxCellText) {
                    *tooLong = true;
                    return QString();
                }
            }
            break;
        case QXmlStreamReader::EndElement:
            --depth;
            if (localName(reader) == QLatin1String("rPh") && phonetic > 0)
                --phonetic;
            break;
        default:
            break;
        }
    }
    return unescapeText(text);
}

GridError parseSharedStrings(const QByteArray &xml, qint64 maxCount, QStringList *out)
{
    QXmlStreamReader reader(xml);
    reader.setNamespaceProcessing(false);
    bool tooLong = false;
    while (!reader.atEnd()) {
        reader.readNext();
        if (reader.isStartElement() && localName(reader) == QLatin1String("si")) {
            if (out->size() >= maxCount) // more strings than the sheet has cells for
                return GridError::Oversized;
            *out << readStringItem(reader, &tooLong);
            if (tooLong)
                return GridError::LongText;
        }
    }
    return reader.hasError() ? GridError::Damaged : GridError::None;
}

// "BC12" → column 54, row 11 (zero-based). False when the text is not a cell reference.
bool parseReference(QStringView ref, int *row, int *column)
{
    qsizetype i = 0;
    int col = 0;
    while (i < ref.size() && ref[i].isLetter() && ref[i].unicode() < 128) {
        col = col * 26 + (ref[i].toUpper().unicode() - 'A' + 1);
        if (col > kMaxColumns)
            return false;
        ++i;
    }
    if (i == 0 || i == ref.size())
        return false;
    bool ok = false;
    const int r = ref.mid(i).toInt(&ok);
    if (!ok || r < 1 || r > kMaxRows)
        return false;
    *row = r - 1;
    *column = col - 1;
    return true;
}

std::optional<double> parseNumber(const QString &text)
{
    bool ok = false;
    const double value = QLocale::c().toDouble(text.trimmed(), &ok);
    if (!ok || !std::isfinite(value))
        return std::nullopt;
    return value;
}

double serialFromIsoDate(const QString &text, bool *ok)
{
    static const QDate epoch(1899, 12, 30);
    QDateTime dt = QDateTime::fromString(text.trimmed(), Qt::ISODateWithMs);
    if (!dt.isValid())
        dt = QDateTime(QDate::fromString(text.trimmed(), Qt::ISODate), QTime(0, 0));
    *ok = dt.isValid();
    return double(epoch.daysTo(dt.date())) + dt.time().msecsSinceStartOfDay() / 86400000.0;
}

Cell makeCell(const QString &type, const QString &value, bool hasValue, bool hasFormula, const QString &inlineText,
              const QStringList &shared, bool *damaged)
{
    Cell cell;
    if (type == QLatin1String("inlineStr")) {
        if (!inlineText.isEmpty()) {
            cell.kind = CellKind::Text;
            cell.text = inlineText;
        }
        return cell;
    }
    if (!hasValue) {
        if (hasFormula)
            cell.kind = CellKind::NoValue;
        return cell;
    }
    if (type == QLatin1String("s")) {
        bool ok = false;
        const int index = value.trimmed().toInt(&ok);
        if (!ok || index < 0 || index >= shared.size()) {
            *damaged = true;
            return cell;
        }
        if (!shared.at(index).isEmpty()) {
            cell.kind = CellKind::Text;
            cell.text = shared.at(index);
        }
        return cell;
    }
    if (type == QLatin1String("str")) {
        const QString text = unescapeText(value);
        if (!text.isEmpty()) {
            cell.kind = CellKind::Text;
            cell.text = text;
        }
        return cell;
    }
    if (type == QLatin1String("e")) {
        cell.kind = CellKind::Error;
        cell.text = unescapeText(value).trimmed();
        if (cell.text.isEmpty())
            cell.text = QStringLiteral("#VALUE!");
        return cell;
    }
    if (type == QLatin1String("d")) {
        bool ok = false;
        const double serial = serialFromIsoDate(value, &ok);
        if (ok) {
            cell.kind = CellKind::Number;
            cell.number = serial;
        } else if (!value.isEmpty()) {
            cell.kind = CellKind::Text;
            cell.text = value;
        }
        return cell;
    }
    // "n", "b" and no type: numbers (booleans as 1 and 0).
    if (value.trimmed().isEmpty())
        return cell;
    if (const auto number = parseNumber(value)) {
        cell.kind = CellKind::Number;
        cell.number = *number;
    } else {
        cell.kind = CellKind::Text;
        cell.text = value;
    }
    return cell;
}

bool parseSheet(const QByteArray &xml, const QStringList &shared, Grid *grid)
{
    bool tooLong = false;
    QXmlStreamReader reader(xml);
    reader.setNamespaceProcessing(false);
    int nextRow = 0;
    int nextColumn = 0;
    bool damaged = false;
    while (!reader.atEnd() && !damaged) {
        reader.readNext();
        if (!reader.isStartElement())
            continue;
        const QStringView name = localName(reader);
        if (name == QLatin1String("row")) {
            int row = nextRow;
            const QStringView r = reader.attributes().value(QLatin1String("r"));
            if (!r.isEmpty()) {
                bool ok = false;
                const int n = r.toInt(&ok);
                if (!ok || n < 1 || n > kMaxRows)
                    return false;
                row = n - 1;
            }
            nextRow = row + 1;
            nextColumn = 0;
        } else if (name == QLatin1String("c")) {
            const QXmlStreamAttributes a = reader.attributes();
            int row = std::max(nextRow - 1, 0);
            int column = nextColumn;
            const QStringView ref = a.value(QLatin1String("r"));
            if (!ref.isEmpty() && !parseReference(ref, &row, &column))
                return false;
            if (column >= kMaxColumns)
                return false;
            nextColumn = column + 1;
            const QString type = a.value(QLatin1String("t")).toString();
            QString value;
            QString inlineText;
            bool hasValue = false;
            bool hasFormula = false;
            // Read the cell's children: <v>, <is>, <f> (formulas keep their cached <v>).
            while (!reader.atEnd()) {
                reader.readNext();
                if (reader.isEndElement() && localName(reader) == QLatin1String("c"))
                    break;
                if (!reader.isStartElement())
                    continue;
                if (localName(reader) == QLatin1String("v")) {
                    value = reader.readElementText(QXmlStreamReader::IncludeChildElements);
                    hasValue = true;
                } else if (localName(reader) == QLatin1String("is")) {
                    inlineText = readStringItem(reader, &tooLong);
                    if (tooLong) {
                        grid->error = GridError::LongText;
                        grid->rows.clear();
                        return true; // the caller reports the grid's own error
                    }
                } else {
                    hasFormula = hasFormula || localName(reader) == QLatin1String("f");
                    reader.skipCurrentElement();
                }
            }
            putCell(*grid, row, column, makeCell(type, value, hasValue, hasFormula, inlineText, shared, &damaged));
            if (grid->error != GridError::None)
                return true; // the caller reports the grid's own error
        }
    }
    return !reader.hasError() && !damaged;
}

struct FirstSheet {
    QString name;
    QString relationshipId;
};

bool parseWorkbook(const QByteArray &xml, std::optional<FirstSheet> *out)
{
    QXmlStreamReader reader(xml);
    while (!reader.atEnd()) {
        reader.readNext();
        if (reader.isStartElement() && reader.name() == QLatin1String("sheet")) {
            FirstSheet sheet;
            const QXmlStreamAttributes attributes = reader.attributes();
            sheet.name = attributes.value(QLatin1String("name")).toString();
            for (const QXmlStreamAttribute &a : attributes) {
                if (a.name() == QLatin1String("id") && !a.namespaceUri().isEmpty())
                    sheet.relationshipId = a.value().toString();
            }
            if (sheet.relationshipId.isEmpty())
                sheet.relationshipId = attributes.value(QLatin1String("r:id")).toString();
            *out = sheet;
            return true;
        }
    }
    return !reader.hasError();
}

} // namespace

Grid readXlsxGrid(const QString &path)
{
    Grid grid;
    Archive zip(path);
    if (!zip.isOpen()) {
        grid.error = GridError::NotWorkbook;
        return grid;
    }
    GridError error = GridError::None;
    auto fail = [&grid](GridError error) {
        grid.error = error;
        grid.rows.clear();
        return grid;
    };

    // The package relationships name the workbook part.
    QString workbookPart;
    if (const auto rels = zip.read(QStringLiteral("_rels/.rels"), &error)) {
        QHash<QString, Relationship> relationships;
        if (!parseRelationships(*rels, QString(), &relationships))
            return fail(GridError::Damaged);
        for (const Relationship &rel : std::as_const(relationships)) {
            if (rel.type.endsWith(QLatin1String("/officeDocument"))) {
                workbookPart = rel.target;
                break;
            }
        }
    }
    if (error != GridError::None)
        return fail(error);
    if (workbookPart.isEmpty())
        workbookPart = QStringLiteral("xl/workbook.xml");
    if (!workbookPart.endsWith(QLatin1String(".xml"), Qt::CaseInsensitive))
        return fail(GridError::NotWorkbook); // the binary variant of the zipped workbook

    const auto workbook = zip.read(workbookPart, &error);
    if (!workbook)
        return fail(error != GridError::None ? error : GridError::NotWorkbook);
    std::optional<FirstSheet> first;
    if (!parseWorkbook(*workbook, &first))
        return fail(GridError::Damaged);
    if (!first)
        return fail(GridError::NoSheet);
    grid.sheetName = first->name;

    QHash<QString, Relationship> relationships;
    const auto workbookRels = zip.read(relsPartFor(workbookPart), &error);
    if (error != GridError::None)
        return fail(error);
    if (!workbookRels || !parseRelationships(*workbookRels, folderOf(workbookPart), &relationships))
        return fail(GridError::Damaged);
    const auto sheetRel = relationships.constFind(first->relationshipId);
    if (sheetRel == relationships.cend())
        return fail(GridError::Damaged);

    // The shared strings are measured against the sheets that use them (every sheet of the
    // workbook shares them) before anything is unpacked: a few kilobytes of sheets cannot need
    // hundreds of megabytes of strings.
    if (zip.declaredSize(sheetRel->target) < 0)
        return fail(GridError::Damaged);
    qint64 sheetBytes = 0;
    for (auto it = relationships.cbegin(); it != relationships.cend(); ++it) {
        if (it.key() == first->relationshipId || it->type.endsWith(QLatin1String("/worksheet")))
            sheetBytes = std::min(sheetBytes + std::max<qint64>(zip.declaredSize(it->target), 0), kMaxPartBytes);
    }
    const StringBudget budget = stringBudgetFor(sheetBytes);
    QStringList shared;
    QString sharedPart;
    for (const Relationship &rel : std::as_const(relationships)) {
        if (rel.type.endsWith(QLatin1String("/sharedStrings")))
            sharedPart = rel.target;
    }
    if (!sharedPart.isEmpty()) {
        const auto xml = zip.read(sharedPart, &error, budget.bytes);
        if (error != GridError::None)
            return fail(error);
        if (xml) {
            const GridError parsed = parseSharedStrings(*xml, budget.count, &shared);
            if (parsed != GridError::None)
                return fail(parsed);
        }
    }

    const auto sheetXml = zip.read(sheetRel->target, &error);
    if (error != GridError::None)
        return fail(error);
    if (!sheetXml || !parseSheet(*sheetXml, shared, &grid))
        return fail(GridError::Damaged);
    if (grid.error != GridError::None)
        return fail(grid.error);
    return grid;
}

} // namespace qv::sheet::detail
