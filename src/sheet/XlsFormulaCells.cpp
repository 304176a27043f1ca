// Formula cells and error values of an old binary workbook's first sheet. FreeXL leaves a formula
// cell empty and gives an error value as the number 1, so an amount computed in the sheet would
// be read as nothing and "#DIV/0!" as 1. The workbook stream is read here on its own (the
// compound document, then the records of the first worksheet) for the cached value of every
// formula and for the error values; every count and offset the file claims is checked against
// the bytes at hand, and a file that does not hold together adds nothing.

#include "SheetGrid.h"

#include <QList>
#include <QSet>
#include <QStringDecoder>

#include <cmath>
#include <cstring>
#include <optional>

namespace qv::sheet::detail {

namespace {

// Little-endian reads; the caller keeps at + 2 (or at + 4 for u32At) within the array.
quint32 u16At(const QByteArray &b, qsizetype at)
{
    return quint32(quint8(b[at])) | quint32(quint8(b[at + 1])) << 8;
}

quint32 u32At(const QByteArray &b, qsizetype at)
{
    return u16At(b, at) | u16At(b, at + 2) << 16;
}

// Special entries of an allocation table: the end of a chain and an unused sector.
constexpr quint32 kEndOfChain = 0xFFFFFFFE;
constexpr quint32 kFreeSector = 0xFFFFFFFF;

// The streams of a compound document, read through its allocation tables.
class CompoundDocument {
public:
    // Keeps a reference to file, which must outlive the document; the sector size and both tables
    // are filled in by stream().
    explicit CompoundDocument(const QByteArray &file) : m_file(file) {}

    // The contents of the first stream with one of the names, nothing when the document does not
    // hold together.
    std::optional<QByteArray> stream(const QStringList &names)
    {
        // A full 512-byte header and the eight-byte signature are required before any field is
        // read.
        if (m_file.size() < 512 || !m_file.startsWith(QByteArray("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8)))
            return std::nullopt;
        // The sector size is 2^shift, 512 or 4096 bytes; mini sectors must be 2^6 = 64 bytes, as
        // miniChain assumes.
        const quint32 shift = u16At(m_file, 0x1E);
        const quint32 miniShift = u16At(m_file, 0x20);
        if ((shift != 9 && shift != 12) || miniShift != 6)
            return std::nullopt;
        m_sectorSize = 1 << shift;
        if (!readFat())
            return std::nullopt;
        // The directory chain is read to its end (size -1) and parsed in 128-byte entries.
        const std::optional<QByteArray> directory = chain(u32At(m_file, 0x30), -1);
        if (!directory)
            return std::nullopt;
        // Streams smaller than this cutoff live in the ministream and are chained through the mini
        // allocation table.
        const quint32 cutoff = u32At(m_file, 0x38);
        std::optional<QByteArray> ministream;
        // Entries are read in order, so a small matching stream listed before the root entry finds
        // no ministream and gives nothing.
        for (qsizetype at = 0; at + 128 <= directory->size(); at += 128) {
            const quint32 nameBytes = u16At(*directory, at + 0x40);
            const int type = quint8((*directory)[at + 0x42]);
            const quint32 start = u32At(*directory, at + 0x74);
            const quint32 size = u32At(*directory, at + 0x78);
            if (type == 5) { // the root: its chain is the ministream
                ministream = chain(start, size);
                continue;
            }
            // Only stream entries with a name length of 2 to 64 bytes are considered; the length
            // counts the terminating zero.
            if (type != 2 || nameBytes < 2 || nameBytes > 64)
                continue;
            // The name is UTF-16, and (nameBytes - 2) / 2 drops the terminator: "Workbook" is
            // stored in 18 bytes, which gives 8 characters.
            const QString name = QString::fromUtf16(
                reinterpret_cast<const char16_t *>(directory->constData() + at), (nameBytes - 2) / 2);
            if (!names.contains(name))
                continue;
            // The first entry whose name matches decides the result; later entries are not tried.
            if (size >= cutoff)
                return chain(start, size);
            if (!ministream || !readMiniFat())
                return std::nullopt;
            return miniChain(*ministream, start, size);
        }
        return std::nullopt;
    }

private:
    // The header occupies the space before sector 0, so with 512-byte sectors sector 0 starts at
    // 512 and sector 3 at 2048.
    qsizetype offsetOf(quint32 sector) const { return (qsizetype(sector) + 1) * m_sectorSize; }
    bool sectorInFile(quint32 sector) const { return offsetOf(sector) + m_sectorSize <= m_file.size(); }

    bool readFat()
    {
        QList<quint32> fatSectors;
        const quint32 fatCount = u32At(m_file, 0x2C);
        // The header lists up to 109 allocation-table sectors; fatCount stops the list earlier
        // when fewer exist.
        for (int i = 0; i < 109 && quint32(fatSectors.size()) < fatCount; ++i)
            fatSectors << u32At(m_file, 0x4C + 4 * i);
        quint32 difat = u32At(m_file, 0x44);
        QSet<quint32> seen;
        // Further sector numbers come from a chain of DIFAT sectors, each holding sectorSize/4 - 1
        // numbers and the next DIFAT sector in its last four bytes; a DIFAT sector seen twice is a
        // loop and refuses the file.
        while (quint32(fatSectors.size()) < fatCount && difat != kEndOfChain && difat != kFreeSector) {
            if (!sectorInFile(difat) || seen.contains(difat))
                return false;
            seen.insert(difat);
            const qsizetype at = offsetOf(difat);
            for (qsizetype i = 0; i + 1 < m_sectorSize / 4 && quint32(fatSectors.size()) < fatCount; ++i)
                fatSectors << u32At(m_file, at + 4 * i);
            difat = u32At(m_file, at + m_sectorSize - 4);
        }
        // Each listed sector is appended whole, so m_fat gains sectorSize/4 entries per sector,
        // which is 128 for 512-byte sectors.
        for (quint32 sector : fatSectors) {
            if (!sectorInFile(sector))
                return false;
            for (qsizetype i = 0; i < m_sectorSize / 4; ++i)
                m_fat << u32At(m_file, offsetOf(sector) + 4 * i);
        }
        return !m_fat.isEmpty();
    }

    bool readMiniFat()
    {
        // The mini table is read once and kept for later calls.
        if (!m_miniFat.isEmpty())
            return true;
        const std::optional<QByteArray> bytes = chain(u32At(m_file, 0x3C), -1);
        if (!bytes)
            return false;
        for (qsizetype at = 0; at + 4 <= bytes->size(); at += 4)
            m_miniFat << u32At(*bytes, at);
        return !m_miniFat.isEmpty();
    }

    // The sectors of a chain joined, cut to `size` (all of them for -1).
    std::optional<QByteArray> chain(quint32 sector, qint64 size) const
    {
        QByteArray out;
        qsizetype steps = 0;
        while (sector != kEndOfChain) {
            // Every sector must lie within the table and the file; a chain with more steps than
            // the table has entries must loop, which ends the read.
            if (sector >= quint32(m_fat.size()) || !sectorInFile(sector) || ++steps > m_fat.size())
                return std::nullopt;
            out += m_file.mid(offsetOf(sector), m_sectorSize);
            // Reading stops as soon as size bytes are gathered, without following the rest of the
            // chain.
            if (size >= 0 && out.size() >= size)
                break;
            sector = m_fat.at(sector);
        }
        // A chain that ends before size bytes counts as damaged; a longer one is cut to size.
        if (size >= 0) {
            if (out.size() < size)
                return std::nullopt;
            out.truncate(size);
        }
        return out;
    }

    std::optional<QByteArray> miniChain(const QByteArray &ministream, quint32 sector, qint64 size) const
    {
        QByteArray out;
        qsizetype steps = 0;
        while (sector != kEndOfChain && out.size() < size) {
            const qsizetype at = qsizetype(sector) * 64;
            // Mini sectors are 64-byte slices of the ministream, and the same step bound as in
            // chain guards against cycles.
            if (sector >= quint32(m_miniFat.size()) || at + 64 > ministream.size() || ++steps > m_miniFat.size())
                return std::nullopt;
            out += ministream.mid(at, 64);
            sector = m_miniFat.at(sector);
        }
        if (out.size() < size)
            return std::nullopt;
        out.truncate(size);
        return out;
    }

    const QByteArray &m_file;
    qsizetype m_sectorSize = 512;
    QList<quint32> m_fat;
    QList<quint32> m_miniFat;
};

QString errorText(int code)
{
    switch (code) {
    case 0x00: return QStringLiteral("#NULL!");
    case 0x07: return QStringLiteral("#DIV/0!");
    case 0x0F: return QStringLiteral("#VALUE!");
    case 0x17: return QStringLiteral("#REF!");
    case 0x1D: return QStringLiteral("#NAME?");
    case 0x24: return QStringLiteral("#NUM!");
    case 0x2A: return QStringLiteral("#N/A");
    // Any code outside the list is shown as #VALUE!.
    default: return QStringLiteral("#VALUE!");
    }
}

struct Record {
    quint32 type = 0;
    QByteArray data;
};

// The records of a workbook stream from `at`.
class Records {
public:
    Records(const QByteArray &stream, qsizetype at) : m_stream(stream), m_at(at) {}
    // Each record is a 2-byte type, a 2-byte length and that many bytes; a negative start, or a
    // header or payload running past the stream, ends the sequence.
    std::optional<Record> next()
    {
        if (m_at < 0 || m_at + 4 > m_stream.size())
            return std::nullopt;
        Record r;
        r.type = u16At(m_stream, m_at);
        const quint32 length = u16At(m_stream, m_at + 2);
        if (m_at + 4 + length > m_stream.size())
            return std::nullopt;
        r.data = m_stream.mid(m_at + 4, length);
        m_at += 4 + length;
        return r;
    }
    // The record after the current one, without moving on.
    quint32 peekType() const { return m_at + 4 <= m_stream.size() ? u16At(m_stream, m_at) : 0; }

private:
    // Refers to the stream, which must outlive this object.
    const QByteArray &m_stream;
    qsizetype m_at;
};

// The text of a STRING record (a formula's text result) and its CONTINUE records.
QString stringResult(const QList<QByteArray> &parts, bool biff8, QStringDecoder &codePage)
{
    // The first part begins with the character count; without those two bytes there is no text.
    if (parts.isEmpty() || parts.first().size() < 2)
        return QString();
    const quint32 length = u16At(parts.first(), 0);
    // Excel 95 strings count bytes and are decoded with the workbook's code page.
    if (!biff8)
        return codePage.decode(parts.first().mid(2, length));
    QString out;
    qsizetype part = 0;
    qsizetype at = 2;
    while (quint32(out.size()) < length && part < parts.size()) {
        const QByteArray &bytes = parts.at(part);
        // Characters are read until length is reached. A used-up part passes on to the next, whose
        // first byte is again a flags byte. With length 3 and flags 0, the three bytes after the
        // flags become three characters; with flags 1 they are read as 16-bit units.
        if (at >= bytes.size()) {
            ++part;
            at = 0;
            continue;
        }
        const bool wide = quint8(bytes[at]) & 0x01; // each part starts with its own flags
        ++at;
        while (quint32(out.size()) < length && at < bytes.size()) {
            if (wide) {
                // A wide character cut at the end of a part is dropped, and reading goes on with
                // the next part.
                if (at + 2 > bytes.size())
                    break;
                out += QChar(char16_t(u16At(bytes, at)));
                at += 2;
            } else {
                out += QChar(char16_t(quint8(bytes[at])));
                ++at;
            }
        }
        ++part;
        at = 0;
    }
    return out;
}

} // namespace

// Returns quietly when the stream, its globals or the sheet's first record cannot be read; cells
// put before a record that runs past the stream stay in grid.
void addFormulaCells(const QByteArray &file, Grid &grid)
{
    CompoundDocument document(file);
    // Excel 97 files name the stream Workbook and Excel 95 files name it Book.
    const std::optional<QByteArray> stream = document.stream({QStringLiteral("Workbook"), QStringLiteral("Book")});
    if (!stream)
        return;

    // Globals: the version, the code page of Excel 95 texts, the first worksheet's offset.
    Records globals(*stream, 0);
    std::optional<Record> bof = globals.next();
    if (!bof || (bof->type != 0x0809) || bof->data.size() < 2)
        return;
    // Version 0x0600 selects the Excel 97 string layout in stringResult.
    const bool biff8 = u16At(bof->data, 0) == 0x0600;
    // Excel 95 texts default to Latin-1; only code page 936 switches them to GB18030.
    QStringDecoder codePage(QStringDecoder::Latin1);
    qsizetype sheetAt = -1;
    while (const std::optional<Record> r = globals.next()) {
        if (r->type == 0x000A)
            break;
        if (r->type == 0x0042 && r->data.size() >= 2 && u16At(r->data, 0) == 936)
            codePage = QStringDecoder("GB18030");
        // Only the first sheet record whose byte 5 is 0 sets sheetAt, the position of that
        // worksheet's records in the stream.
        if (r->type == 0x0085 && r->data.size() >= 6 && sheetAt < 0 && quint8(r->data[5]) == 0)
            sheetAt = u32At(r->data, 0);
    }
    // The scan is abandoned when no worksheet offset was found or QStringDecoder cannot provide
    // GB18030.
    if (sheetAt < 0 || !codePage.isValid())
        return;

    Records sheet(*stream, sheetAt);
    bof = sheet.next();
    if (!bof || bof->type != 0x0809)
        return;
    while (const std::optional<Record> r = sheet.next()) {
        if (r->type == 0x000A)
            break;
        if (r->type == 0x0205 && r->data.size() >= 8 && quint8(r->data[7]) == 1) { // BOOLERR holding an error
            // Bytes 0 and 2 hold the row and column, and byte 6 holds the error code.
            putCell(grid, int(u16At(r->data, 0)), int(u16At(r->data, 2)),
                    Cell{CellKind::Error, errorText(quint8(r->data[6])), 0});
            continue;
        }
        if (r->type != 0x0006 || r->data.size() < 14) // FORMULA
            continue;
        const int row = int(u16At(r->data, 0));
        const int column = int(u16At(r->data, 2));
        // The eight result bytes start at offset 6, after the row, the column and two more bytes.
        const QByteArray result = r->data.mid(6, 8);
        Cell cell;
        // When bytes 6 and 7 of the result are 0xFFFF, the result is not a number and its first
        // byte tells its type; otherwise the eight bytes are the number itself.
        if (u16At(result, 6) != 0xFFFF) {
            double number = 0;
            memcpy(&number, result.constData(), sizeof number);
            // A result that is infinite or NaN becomes the #NUM! error rather than a number.
            if (std::isfinite(number))
                cell = Cell{CellKind::Number, QString(), number};
            else
                cell = Cell{CellKind::Error, QStringLiteral("#NUM!"), 0};
        } else {
            switch (quint8(result[0])) {
            case 0: { // text: the STRING record that follows
                QList<QByteArray> parts;
                // The text comes in a STRING record directly after the formula, possibly followed
                // by CONTINUE records (0x003C); any other record in between leaves the text empty.
                if (sheet.peekType() == 0x0207) {
                    std::optional<Record> part = sheet.next();
                    while (part) {
                        parts << part->data;
                        part = sheet.peekType() == 0x003C ? sheet.next() : std::nullopt;
                    }
                }
                const QString text = stringResult(parts, biff8, codePage);
                // An empty text result leaves the cell Empty, as Cell's rule for empty texts
                // requires.
                if (!text.isEmpty())
                    cell = Cell{CellKind::Text, text, 0};
                break;
            }
            case 1:
                // A boolean result becomes the number 1 or 0.
                cell = Cell{CellKind::Number, QString(), double(quint8(result[2]) != 0)};
                break;
            case 2:
                cell = Cell{CellKind::Error, errorText(quint8(result[2])), 0};
                break;
            default: // an empty text
                break;
            }
        }
        // Every formula is put, even one that stays Empty, such as a text result that could not be
        // read.
        putCell(grid, row, column, std::move(cell));
        // Stops at the first cell that leaves grid.error set.
        if (grid.error != GridError::None)
            return;
    }
}

} // namespace qv::sheet::detail
