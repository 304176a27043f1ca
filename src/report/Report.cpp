/*
 * Lays report templates out into pages and draws those pages on a painter, into a PDF file or on a
 * printer. Report holds the template, data sets, variables and captions; every setter marks it
 * dirty, and the next refresh() drops cached pages, counts and measurements, and rebuilds the
 * generic list template when that layout was chosen. Layouter walks the template's flow bands in
 * order, breaking pages around page headers and footers, column headers, carry bands and blank
 * table rows, and keeps texts only for a requested page range. pages() lays out everything,
 * pageCount() only paginates, and page() lays out a window of pages around the requested index;
 * renderPage() scales millimetre positions to device dots.
 */
#include "Report.h"

#include "common/Money.h"
#include "common/QuickHash.h"
#include "common/ProgramFiles.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QPrinter>
#include <QPrinterInfo>

#include <limits>

namespace qv::report {

// The font of a text object as it is measured. A text of printable ASCII (amounts, codes,
// dates) is set in one run of the object's own font, so its characters, each at its own
// advance, take what the line takes up to kerning; one that takes less than the width less
// half a line's height fits on one line, and only other texts are laid out to measure them.
struct MeasureCache::Font {
    // The sum starts at spare, half a line's height, so a text counts as one line only if it
    // leaves that much room; with width 100 and height 10 dots, the advances may total at most 95.
    Font(const QFont &font, double width) : metrics(font), width(width), spare(metrics.height() / 2) {}
    bool fitsOnOneLine(const QString &text)
    {
        double sum = spare;
        for (const QChar c : text) {
            const char16_t u = c.unicode();
            // Only printable ASCII, 0x20 to 0x7e, is summed here; anything else falls back to a
            // full layout in measureText.
            if (u < 0x20 || u > 0x7e)
                return false; // a line break, or a character that may come from another font
            auto it = advances.find(u);
            // Advances are cached per character for this font object, so repeated digits in long
            // columns are measured once.
            if (it == advances.end())
                it = advances.emplace(u, metrics.horizontalAdvance(c)).first;
            sum += it->second;
            // Returns as soon as the running sum passes the width, without looking at the rest of
            // the text.
            if (sum > width)
                return false;
        }
        return true;
    }

    QFontMetricsF metrics;
    double width;
    double spare;
    std::unordered_map<char16_t, double> advances;
};

// The object's address seeds the text hash, so the same text in two different text objects gives
// two different keys.
size_t MeasureCache::KeyHash::operator()(const Key &k) const noexcept
{
    return quickHash(k.text, std::hash<const void *>()(k.object));
}

namespace {

// Millimetres in one typographic point: 1 pt is about 0.3528 mm.
constexpr double kMmPerPoint = 25.4 / 72.0;
// Text is measured for stretching bands at this resolution (dots per mm); fine enough that
// rounding of font sizes does not matter.
constexpr double kMeasureDotsPerMm = 720.0 / 25.4;

// A value wrapped in single quotes loses the outer pair, and each doubled quote inside becomes
// one: 'it''s' gives it's. Anything else, including a lone quote, is returned unchanged.
QString quoteText(const QString &value)
{
    if (value.size() >= 2 && value.startsWith(QLatin1Char('\'')) && value.endsWith(QLatin1Char('\'')))
        return value.mid(1, value.size() - 2).replace(QStringLiteral("''"), QStringLiteral("'"));
    return value;
}

// Falls back to the page's font family and size when the object has none (size zero or less). The
// size in points becomes pixels at the given resolution: 10 pt at 600 dpi (about 23.62 dots/mm)
// gives 10 × 0.3528 × 23.62 ≈ 83 pixels, never less than 1.
QFont fontFor(const TextObject &t, const PageSetup &page, double dotsPerMm)
{
    QFont f(t.fontFamily.isEmpty() ? page.fontFamily : t.fontFamily);
    const double pt = t.fontSize > 0 ? t.fontSize : page.fontSize;
    f.setPixelSize(std::max(1, int(std::lround(pt * kMmPerPoint * dotsPerMm))));
    f.setBold(t.bold);
    f.setItalic(t.italic);
    f.setStyleStrategy(QFont::PreferAntialias);
    return f;
}

// The same flags serve measuring and drawing, so the height measured for a stretching band matches
// the height the text takes when drawn.
int textFlags(const TextObject &t)
{
    return int(t.align) | Qt::TextDontClip | (t.wordWrap ? Qt::TextWordWrap : 0);
}

// QPageSize wants portrait dimensions, so a page wider than tall is swapped and marked landscape:
// 297 × 210 becomes size 210 × 297, landscape. Margins are zero because placed positions already
// include the template's margins.
QPageLayout pageLayoutFor(const PageSetup &p)
{
    const bool landscape = p.width > p.height;
    const QSizeF portrait = landscape ? QSizeF(p.height, p.width) : QSizeF(p.width, p.height);
    return QPageLayout(QPageSize(portrait, QPageSize::Millimeter, QString(), QPageSize::ExactMatch),
                       landscape ? QPageLayout::Landscape : QPageLayout::Portrait, QMarginsF(0, 0, 0, 0),
                       QPageLayout::Millimeter);
}

// Escapes HTML special characters and doubles every '[' before a value goes into generated
// template XML: "a[1]" becomes "a[[1]".
QString xmlText(const QString &s)
{
    return s.toHtmlEscaped().replace(QLatin1Char('['), QStringLiteral("[["));
}

// Lays the bands of a template out into pages. Every page is paginated, but only the pages
// first..last (0-based) get their texts and lines: the others only move down by the heights of
// their bands, which need the texts of stretching bands alone. The run stops after page last.
// With total > 0 the page total is written at once, else it is filled in at the end.
class Layouter {
public:
    // The defaults keep every page; total 0 leaves the total-pages mark to be patched once the
    // page count is known.
    struct Keep {
        int first = 0;
        int last = std::numeric_limits<int>::max();
        int total = 0;
    };

    // Bands are sorted once: page headers, column headers and page footers are kept apart, only
    // the first carry-out and carry-in band of each data set is used, and every other band goes to
    // the flow in template order. m_limit is the lowest point flow bands may reach, e.g. 297 − 10
    // − 8 = 279 for an A4 page with a 10 mm bottom margin and an 8 mm footer.
    Layouter(const Template &t, const QHash<QString, const DataSet *> &data, const QHash<QString, QString> &variables,
             const QDateTime &now, QList<Page> &out, const Keep &keep, MeasureCache &measured)
        : m_page(t.page), m_out(out), m_keep(keep), m_measured(measured)
    {
        m_base.dataSets = &data;
        m_base.variables = &variables;
        m_base.now = now.isValid() ? now : QDateTime::currentDateTime();
        // Measuring needs fonts, which need a QGuiApplication; without one, stretching bands keep
        // their designed heights.
        m_canMeasure = qobject_cast<QGuiApplication *>(QCoreApplication::instance()) != nullptr;
        for (const Band &b : t.bands) {
            switch (b.type) {
            case BandType::PageHeader: m_pageHeaders << &b; break;
            case BandType::ColumnHeader: m_columnHeaders << &b; break;
            case BandType::PageFooter:
                m_pageFooters << &b;
                m_footerHeight += b.height;
                break;
            case BandType::CarryOut:
                if (!m_carryOut.contains(b.dataSet))
                    m_carryOut.insert(b.dataSet, &b);
                break;
            case BandType::CarryIn:
                if (!m_carryIn.contains(b.dataSet))
                    m_carryIn.insert(b.dataSet, &b);
                break;
            default: m_flow << &b; break;
            }
        }
        m_limit = m_page.height - m_page.bottom - m_footerHeight;
    }

    // An early stop (after page last) returns before footers and the page total, since the pages
    // past the kept range are never produced.
    void run()
    {
        m_out.clear();
        startPage();
        for (const Band *b : std::as_const(m_flow)) {
            if (m_stopped)
                return;
            if (b->type == BandType::MasterData) {
                printData(*b);
            } else {
                EvalContext c = m_base;
                Evaluated e = evaluateBand(*b, c);
                fit(e.height);
                place(*b, e);
            }
        }
        if (m_stopped)
            return;
        finishPage();
        // Only reached when the run went to the end, so the number of pages in m_out is the
        // report's full page count.
        const QString total = QString::number(m_out.size());
        for (const auto &[page, index] : std::as_const(m_needTotal)) {
            QString &text = m_out[page].texts[index].text;
            text.replace(kTotalPagesMark, total);
        }
    }

private:
    // texts are parallel to the band's text objects by index; height may exceed the band's
    // designed height after stretching.
    struct Evaluated {
        QStringList texts;
        double height = 0;
    };

    // Whether the page being filled is one whose contents are kept.
    bool keeping() const
    {
        const qsizetype at = m_out.size() - 1;
        return at >= m_keep.first && at <= m_keep.last;
    }

    // A band evaluated now may still go to the next page: its texts are needed when this page
    // or the next one is kept; otherwise only the texts that can stretch the band.
    Evaluated evaluateBand(const Band &b, const EvalContext &c)
    {
        const qsizetype at = m_out.size() - 1;
        // Full when this page or the next is kept, since the band may still be moved to the next
        // page: with keep 5..7, a band evaluated on page 4 is full, one on page 8 is not.
        const bool full = at + 1 >= m_keep.first && at <= m_keep.last;
        const bool stretches = b.stretch && m_canMeasure;
        Evaluated e;
        e.height = b.height;
        // Neither kept nor stretching: the band keeps its designed height and no text is
        // evaluated.
        if (!full && !stretches)
            return e;
        e.texts.reserve(b.texts.size());
        for (const TextObject &t : b.texts) {
            // Unkept texts that cannot stretch the band get empty placeholders, so indices stay
            // aligned with b.texts; a constant content is taken from its first segment without
            // evaluation.
            if (!full && !t.wordWrap)
                e.texts << QString();
            else
                e.texts << (t.content.isConstant()
                                ? (t.content.segments.isEmpty() ? QString() : t.content.segments.first().text)
                                : evaluate(t.content, c, t.format, t.hideZeros));
        }
        if (b.stretch && m_canMeasure) {
            for (int i = 0; i < b.texts.size(); ++i) {
                const TextObject &t = b.texts.at(i);
                if (!t.wordWrap || e.texts.at(i).isEmpty())
                    continue;
                // The band must reach the text's top plus its measured height plus padding on both
                // sides: y 1, measured 12, padding 0.5 gives 14, stretching a 7 mm band to 14.
                const double needed = t.rect.y() + measure(t, e.texts.at(i)) + 2 * t.padding;
                e.height = std::max(e.height, needed);
            }
        }
        return e;
    }

    // The height of a wrapped text; a text already measured for the same object is not measured again.
    double measure(const TextObject &t, const QString &text)
    {
        // The cache lives in Report and is cleared by refresh(), so measurements are shared
        // between the page count run and later window runs.
        MeasureCache::Key key{&t, text};
        if (auto it = m_measured.heights.find(key); it != m_measured.heights.end())
            return it->second;
        const double height = measureText(t, text);
        m_measured.heights.emplace(std::move(key), height);
        return height;
    }

    double measureText(const TextObject &t, const QString &text)
    {
        // One Font per text object, built on first use; its width is the object's inner width in
        // measure dots: 30 mm less 2 × 1 mm padding is about 794 dots.
        auto &slot = m_measured.fonts[&t];
        if (!slot)
            slot = std::make_shared<MeasureCache::Font>(fontFor(t, m_page, kMeasureDotsPerMm),
                                                        (t.rect.width() - 2 * t.padding) * kMeasureDotsPerMm);
        MeasureCache::Font &font = *slot;
        // Zero means no stretching: the band keeps its designed height for this text.
        if (font.fitsOnOneLine(text))
            return 0;
        // A height of 1e7 dots leaves the wrap unbounded downward; the width is kept at least one
        // dot.
        const QRectF r = font.metrics.boundingRect(QRectF(0, 0, std::max(1.0, font.width), 1e7), textFlags(t), text);
        // A 1% tolerance keeps rounding in the bounding box from turning a single line into a
        // stretch.
        if (r.height() <= font.metrics.height() * 1.01)
            return 0; // one line: the band's own height is the designer's choice
        return r.height() / kMeasureDotsPerMm;
    }

    // Pages outside the kept range only move m_y. Texts that are empty and unframed are dropped,
    // and a text whose bottom lies on the band's bottom (within 0.01 mm) grows with the band, so
    // framed table cells stay joined.
    void place(const Band &b, const Evaluated &e)
    {
        if (m_stopped)
            return;
        if (!keeping()) {
            m_y += e.height;
            m_flowOnPage = true;
            return;
        }
        Page &page = m_out.last();
        const double stretchBy = e.height - b.height;
        for (int i = 0; i < b.texts.size(); ++i) {
            const TextObject &t = b.texts.at(i);
            const QString &text = e.texts.at(i);
            if (text.isEmpty() && !t.frame.any())
                continue;
            QRectF r = t.rect.translated(m_page.left, m_y);
            if (stretchBy > 0 && std::abs(t.rect.bottom() - b.height) < 0.01)
                r.setHeight(r.height() + stretchBy);
            // The total-pages mark is replaced at once when the total is known; otherwise the page
            // index and the index this text is about to get are recorded, for run() to patch.
            if (t.content.usesPageNumbers && text.contains(kTotalPagesMark)) {
                if (m_keep.total > 0) {
                    page.texts.append(PlacedText{r, QString(text).replace(kTotalPagesMark, QString::number(m_keep.total)), &t});
                    continue;
                }
                m_needTotal.append({int(m_out.size() - 1), int(page.texts.size())});
            }
            page.texts.append(PlacedText{r, text, &t});
        }
        for (const LineObject &l : b.lines)
            page.lines.append(PlacedLine{l.line.translated(m_page.left, m_y), l.width});
        m_y += e.height;
        m_flowOnPage = true;
    }

    void placeAll(const QList<const Band *> &bands, const EvalContext &c)
    {
        for (const Band *b : bands) {
            Evaluated e = evaluateBand(*b, c);
            place(*b, e);
        }
    }

    // Page-level expressions see the 1-based page number and the rows placed on this page.
    EvalContext pageContext() const
    {
        EvalContext c = m_base;
        c.page = m_pageNo;
        c.ranges = &m_ranges;
        return c;
    }

    // m_out.size() is the index of the page about to start; with last 3, pages 0..3 exist and the
    // fifth start stops the run. Ranges are cleared so per-page row ranges restart, and column
    // headers repeat on each page once data has begun.
    void startPage()
    {
        if (m_out.size() > m_keep.last) {
            m_stopped = true;
            return;
        }
        m_out.append(Page());
        ++m_pageNo;
        m_y = m_page.top;
        m_ranges.clear();
        placeAll(m_pageHeaders, pageContext());
        // Headers do not count as flow, so fit() does not break a page that holds only headers.
        m_flowOnPage = false;
        m_columnHeaderDone = false;
        if (m_dataStarted)
            printColumnHeaders();
    }

    // Footers go at m_limit, the top of the footer area, however much of the page is filled.
    void finishPage()
    {
        m_y = m_limit;
        placeAll(m_pageFooters, pageContext());
    }

    // Starts a new page unless the band fits below what is already on this one. A band
    // taller than a whole page is printed anyway (cut at the paper's edge).
    void fit(double height)
    {
        // A break needs something already placed on this page; otherwise a band taller than the
        // page would start new pages forever.
        if (!m_stopped && m_y + height > m_limit + 1e-6 && m_flowOnPage) {
            finishPage();
            startPage();
        }
    }

    void printColumnHeaders()
    {
        if (m_columnHeaderDone)
            return;
        m_columnHeaderDone = true;
        placeAll(m_columnHeaders, pageContext());
    }

    // Designed heights only; a stretching column header is not measured here.
    double columnHeaderHeight() const
    {
        double h = 0;
        for (const Band *b : m_columnHeaders)
            h += b->height;
        return h;
    }

    // With carry bands, a page the rows of a group continue from ends with the carry-out line and
    // the next page starts with the carry-in line; both show the sums of the group's rows so far
    // and the fields of the last row before the break. Every row that is not its group's last
    // keeps room below it for the carry-out line, so the line never falls off the page.
    void printData(const Band &b)
    {
        // A missing data set has zero rows, so only the column header is fitted and printed.
        const DataSet *ds = m_base.dataSets->value(b.dataSet);
        const int rows = ds ? ds->rowCount() : 0;
        const Band *carryOut = m_carryOut.value(b.dataSet);
        const Band *carryIn = m_carryIn.value(b.dataSet);
        const bool carries = carryOut || carryIn;
        const int groupField = ds && !b.carryGroup.isEmpty() ? ds->fieldIndex(b.carryGroup) : -1;
        // Without a carry group field every row belongs to one group.
        auto sameGroup = [&](int a, int z) {
            return groupField < 0 || ds->value(a, groupField).toString() == ds->value(z, groupField).toString();
        };
        // Room for the carry-out band is kept only when the next row exists and belongs to the
        // same group.
        auto reserveAfter = [&](int row) {
            return carryOut && row + 1 < rows && sameGroup(row, row + 1) ? carryOut->height : 0.0;
        };
        EvalContext c = m_base;
        c.currentDataSet = b.dataSet;
        if (!m_columnHeaderDone) {
            // Keep the header together with the first row.
            c.currentRow = 0;
            // The first row is evaluated as row 0 so its stretched height and carry room break the
            // page together with the header.
            const double first = rows > 0 ? evaluateBand(b, c).height + reserveAfter(0) : 0;
            fit(columnHeaderHeight() + first);
            printColumnHeaders();
        }
        m_dataStarted = true;
        int groupStart = 0;
        for (int row = 0; row < rows && !m_stopped; ++row) {
            if (row > 0 && !sameGroup(row - 1, row))
                groupStart = row;
            c.currentRow = row;
            c.page = m_pageNo;
            Evaluated e = evaluateBand(b, c);
            // A row breaks the page only when flow is already on it and the row plus its carry
            // room would pass m_limit.
            const bool breaks = m_flowOnPage && m_y + e.height + reserveAfter(row) > m_limit + 1e-6;
            // Carry bands appear only when the break falls inside a group, after its first row;
            // carry-out and carry-in both cover groupStart..row−1 and show row−1's fields.
            if (breaks && carries && row > groupStart) {
                if (carryOut)
                    placeCarry(*carryOut, b.dataSet, groupStart, row - 1);
                finishPage();
                startPage();
                if (carryIn)
                    placeCarry(*carryIn, b.dataSet, groupStart, row - 1);
                c.page = m_pageNo;
                // The row is evaluated again on the new page, whose page number and kept status
                // may differ.
                e = evaluateBand(b, c);
            } else if (breaks) {
                finishPage();
                startPage();
            }
            // The range records the first row on this page and the count of rows placed on it, for
            // page-level sums.
            auto it = m_ranges.find(b.dataSet);
            if (it == m_ranges.end())
                m_ranges.insert(b.dataSet, RowRange{row, 1});
            else
                ++it->count;
            place(b, e);
        }
        if (b.fillPage && !m_stopped)
            fillWithBlankRows(b);
    }

    // A carry band for the rows first..last of a data set: sums cover those rows, fields show
    // the last of them.
    void placeCarry(const Band &band, const QString &dataSet, int first, int last)
    {
        // A private range limited to this group's rows, so the carry sums cover only rows
        // groupStart..last.
        QHash<QString, RowRange> range;
        range.insert(dataSet, RowRange{first, last - first + 1});
        EvalContext c = m_base;
        c.currentDataSet = dataSet;
        c.currentRow = last;
        c.page = m_pageNo;
        c.ranges = &range;
        c.sums = &m_carriedSums;
        place(band, evaluateBand(band, c));
    }

    // Blank rows (frames only) after the data, so a form's table reaches down to the bands
    // that follow it (a voucher's totals). When those bands no longer fit, they go to a new
    // page whose table is filled the same way.
    void fillWithBlankRows(const Band &b)
    {
        // rest is the total designed height of the flow bands after this one, which must still fit
        // below the blank rows.
        double rest = 0;
        bool after = false;
        for (const Band *f : std::as_const(m_flow)) {
            if (after)
                rest += f->height;
            after = after || f == &b;
        }
        // A zero-height band would loop forever, and bands that cannot fit even on an empty page
        // are not filled for: with limit 279, top 10 and rest 300, no blank rows are added.
        if (b.height <= 0 || rest > m_limit - m_page.top)
            return;
        // When the following bands no longer fit under the data, a new page is started first so
        // its table is filled instead.
        if (m_y + rest > m_limit + 1e-6) {
            finishPage();
            startPage();
        }
        // Empty texts: place() then draws only the frames of the band's cells.
        Evaluated blank;
        blank.height = b.height;
        for (int i = 0; i < b.texts.size(); ++i)
            blank.texts << QString();
        // Each blank row is added only while it and the following bands still fit above m_limit.
        while (!m_stopped && m_y + b.height + rest <= m_limit + 1e-6)
            place(b, blank);
    }

    // A reference into the template, which must outlive the Layouter.
    const PageSetup &m_page;
    QList<Page> &m_out;
    const Keep m_keep;
    MeasureCache &m_measured;
    bool m_stopped = false;
    EvalContext m_base;
    QList<const Band *> m_pageHeaders, m_columnHeaders, m_pageFooters, m_flow;
    QHash<QString, const Band *> m_carryOut, m_carryIn; // by data set
    SumCache m_carriedSums;
    QHash<QString, RowRange> m_ranges;
    // Pairs of page index and text index whose total-pages mark run() patches at the end.
    QList<QPair<int, int>> m_needTotal;
    double m_footerHeight = 0;
    double m_limit = 0;
    double m_y = 0;
    int m_pageNo = 0;
    // Whether a flow band has been placed on the current page; fit() and printData() break only
    // when it is set.
    bool m_flowOnPage = false;
    bool m_columnHeaderDone = false;
    // Set after the first master data band, so later pages repeat the column headers.
    bool m_dataStarted = false;
    bool m_canMeasure = false;
};

} // namespace

// Non-empty texts in placement order, one per line.
QString Page::plainText() const
{
    QStringList lines;
    lines.reserve(texts.size());
    for (const PlacedText &t : texts)
        if (!t.text.isEmpty())
            lines << t.text;
    return lines.join(QLatin1Char('\n'));
}

Report::Report() = default;
Report::~Report() = default;

QString Report::templatePath(const QString &fileName)
{
    return programfiles::path(QStringLiteral("report/") + fileName);
}

Outcome Report::loadTemplate(const QString &fileName, const QString &fallbackXml)
{
    return loadFile(templatePath(fileName), fallbackXml);
}

// m_fileTitle is taken from the path even when loading fails. A missing file with no fallback XML
// switches to the generic list layout; a file that cannot be opened clears the template, so
// hasTemplate() is false and savePdf() and print() refuse with m_error.
Outcome Report::loadFile(const QString &path, const QString &fallbackXml)
{
    const QFileInfo info(path);
    m_fileTitle = info.completeBaseName();
    if (!info.exists()) {
        if (fallbackXml.isEmpty()) {
            useGenericLayout();
            m_usedFallback = true;
            return Outcome::success();
        }
        Outcome o = loadXml(fallbackXml.toUtf8(), info.fileName());
        m_usedFallback = o.ok;
        return o;
    }
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) {
        m_template.reset();
        m_generic = false;
        m_usedFallback = false;
        m_dirty = true;
        m_error = QStringLiteral("无法打开报表模板“%1”：%2").arg(QDir::toNativeSeparators(path), f.errorString());
        return Outcome::refuse(m_error);
    }
    return loadXml(f.readAll(), info.fileName());
}

// Any load marks the report dirty and leaves generic mode; a parse error clears the template, and
// an empty source name is shown with the built-in label.
Outcome Report::loadXml(const QByteArray &xml, const QString &sourceName)
{
    m_dirty = true;
    m_generic = false;
    m_usedFallback = false;
    QString why;
    std::optional<Template> t = Template::parse(xml, &why);
    if (!t) {
        m_template.reset();
        m_error = QStringLiteral("报表模板“%1”格式错误，%2")
                      .arg(sourceName.isEmpty() ? QStringLiteral("(内置)") : sourceName, why);
        return Outcome::refuse(m_error);
    }
    m_template = std::make_unique<Template>(std::move(*t));
    m_error.clear();
    return Outcome::success();
}

// No template yet: refresh() builds the generic list from the data sets then present.
void Report::useGenericLayout()
{
    m_template.reset();
    m_generic = true;
    m_error.clear();
    m_dirty = true;
}

bool Report::hasTemplate() const { return m_template || m_generic; }

// An explicit title wins, then the template's name (not for the generic layout), then the loaded
// file's base name.
QString Report::title() const
{
    if (!m_title.isEmpty())
        return m_title;
    if (m_template && !m_generic && !m_template->name.isEmpty())
        return m_template->name;
    return m_fileTitle;
}

void Report::setTitle(const QString &title) { m_title = title; m_dirty = true; }

// Data set names are stored lowercased; setVariable also trims names and strips quoting from
// values.
void Report::setDataSet(const QString &name, DataSet data)
{
    m_data.insert(name.toLower(), std::make_shared<DataSet>(std::move(data)));
    m_dirty = true;
}

void Report::setVariable(const QString &name, const QString &value)
{
    m_variables.insert(name.trimmed().toLower(), quoteText(value));
    m_dirty = true;
}

void Report::setVariables(const QHash<QString, QString> &variables)
{
    for (auto it = variables.begin(); it != variables.end(); ++it)
        setVariable(it.key(), it.value());
}

// Captions replace the whole previous set.
void Report::setFieldCaptions(const QHash<QString, QString> &captions)
{
    m_captions.clear();
    for (auto it = captions.begin(); it != captions.end(); ++it)
        m_captions.insert(it.key().toLower(), it.value());
    m_dirty = true;
}

void Report::setNow(const QDateTime &now) { m_now = now; m_dirty = true; }

// Without a template a default PageSetup is returned; it is static so the reference stays valid.
const PageSetup &Report::pageSetup() const
{
    static const PageSetup a4;
    return m_template ? m_template->page : a4;
}

QSizeF Report::paperSize() const { return QSizeF(pageSetup().width, pageSetup().height); }

// Lists the data set frxdbdataset1, or else the alphabetically first data set. A column's first
// non-null value decides its format: a Money value gives "0.00" right-aligned, others keep
// defaults. More than 7 columns switch to landscape.
void Report::buildGenericTemplate()
{
    QString name = QStringLiteral("frxdbdataset1");
    std::shared_ptr<DataSet> ds = m_data.value(name);
    if (!ds && !m_data.isEmpty()) {
        QStringList names = m_data.keys();
        names.sort();
        name = names.first();
        ds = m_data.value(name);
    }
    QList<ListColumn> columns;
    if (ds) {
        for (int i = 0; i < ds->fields.size(); ++i) {
            ListColumn c;
            c.field = ds->fields.at(i);
            c.caption = m_captions.value(c.field.toLower(), c.field);
            for (const QVariantList &row : std::as_const(ds->rows)) {
                const QVariant v = row.value(i);
                if (v.isNull() || !v.isValid())
                    continue;
                if (v.userType() == qMetaTypeId<Money>()) {
                    c.format = QStringLiteral("0.00");
                    c.align = Qt::AlignRight;
                }
                break;
            }
            columns << c;
        }
    }
    QString why;
    auto t = Template::parse(genericListXml(title(), columns, name, columns.size() > 7).toUtf8(), &why);
    Q_ASSERT(t);
    m_template = t ? std::make_unique<Template>(std::move(*t)) : nullptr;
}

// Drops every cached page, count, window and measurement; the generic template is rebuilt last
// because data sets and captions may have changed.
void Report::refresh()
{
    if (!m_dirty)
        return;
    m_dirty = false;
    m_pages.clear();
    m_allLaidOut = false;
    m_count = -1;
    m_window.clear();
    m_windowFirst = 0;
    m_windowLast = -1;
    m_measured.clear();
    if (m_generic)
        buildGenericTemplate();
}

// Data sets are passed as raw pointers; the shared pointers in m_data keep them alive for the run.
// Without a template out stays empty and false is returned.
bool Report::run(QList<Page> &out, int first, int last, int total)
{
    out.clear();
    if (!m_template)
        return false;
    QHash<QString, const DataSet *> data;
    for (auto it = m_data.begin(); it != m_data.end(); ++it)
        data.insert(it.key(), it.value().get());
    Layouter(*m_template, data, m_variables, m_now, out, Layouter::Keep{first, last, total}, m_measured).run();
    return true;
}

const QList<Page> &Report::pages()
{
    refresh();
    if (m_allLaidOut)
        return m_pages;
    m_allLaidOut = true;
    // total 0: the total-pages mark is patched after the whole report is laid out.
    run(m_pages, 0, std::numeric_limits<int>::max(), 0);
    m_count = int(m_pages.size());
    return m_pages;
}

int Report::pageCount()
{
    refresh();
    if (m_count < 0) {
        QList<Page> none;
        // Keeping from page INT_MAX keeps nothing, so the run only paginates: the list holds empty
        // pages whose number is the page count.
        run(none, std::numeric_limits<int>::max(), std::numeric_limits<int>::max(), 0);
        m_count = int(none.size());
    }
    return m_count;
}

// Outside a full layout, pages are laid out in a window. Continuing past a window of 10..26 (17
// pages) to 27 lays out 27..60, capped at the last page; any other index gets index ± 8.
const Page &Report::page(int index)
{
    static const Page empty;
    refresh();
    if (m_allLaidOut)
        return index >= 0 && index < m_pages.size() ? m_pages.at(index) : empty;
    const int count = pageCount();
    if (index < 0 || index >= count)
        return empty;
    if (index < m_windowFirst || index > m_windowLast) {
        // A few pages either side, for paging back and forth. Going on from the last page laid
        // out (printing page after page) doubles the pages laid out at a time, so a long report
        // is paginated again only a few times.
        constexpr int kAround = 8;
        if (m_windowLast >= 0 && index == m_windowLast + 1) {
            const int size = 2 * (m_windowLast - m_windowFirst + 1);
            m_windowFirst = index;
            m_windowLast = std::min(count - 1, index + size - 1);
        } else {
            m_windowFirst = std::max(0, index - kAround);
            m_windowLast = std::min(count - 1, index + kAround);
        }
        // count is passed as the total, since a window run stops early and could not count pages
        // itself.
        run(m_window, m_windowFirst, m_windowLast, count);
    }
    // The window run appends an empty Page for every page before m_windowFirst, so the absolute
    // index addresses the list directly.
    return index < m_window.size() ? m_window.at(index) : empty;
}

void Report::renderPage(QPainter &painter, int index)
{
    const QPaintDevice *d = painter.device();
    // Dots per millimetre from the device's logical DPI, or 96 DPI without a device.
    renderPage(painter, index, (d ? d->logicalDpiX() : 96) / 25.4);
}

void Report::renderPage(QPainter &painter, int index, double dotsPerMm)
{
    if (index < 0 || index >= pageCount())
        return;
    const Page &page = this->page(index);
    const PageSetup &setup = pageSetup();
    auto pt = [dotsPerMm](QPointF p) { return p * dotsPerMm; };

    painter.save();
    // Lines first, then frames and texts. Pen widths are at least one device pixel so thin lines
    // do not vanish.
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.setRenderHint(QPainter::TextAntialiasing, true);
    QPen pen(Qt::black);
    pen.setCapStyle(Qt::SquareCap);
    auto setPenWidth = [&](double mm) {
        pen.setWidthF(std::max(1.0, mm * dotsPerMm));
        painter.setPen(pen);
    };

    for (const PlacedLine &l : page.lines) {
        setPenWidth(l.width);
        painter.drawLine(QLineF(pt(l.line.p1()), pt(l.line.p2())));
    }

    const TextObject *lastStyle = nullptr;
    QFont font;
    for (const PlacedText &t : page.texts) {
        const TextObject &s = *t.style;
        const QRectF r(pt(t.rect.topLeft()), pt(t.rect.bottomRight()));
        if (s.frame.any()) {
            setPenWidth(s.frame.width);
            if (s.frame.top)
                painter.drawLine(r.topLeft(), r.topRight());
            if (s.frame.bottom)
                painter.drawLine(r.bottomLeft(), r.bottomRight());
            if (s.frame.left)
                painter.drawLine(r.topLeft(), r.bottomLeft());
            if (s.frame.right)
                painter.drawLine(r.topRight(), r.bottomRight());
        }
        if (t.text.isEmpty())
            continue;
        // The font is rebuilt only when the text object changes, since consecutive texts often
        // share one.
        if (&s != lastStyle) {
            font = fontFor(s, setup, dotsPerMm);
            painter.setFont(font);
            lastStyle = &s;
        }
        // The pen is reset after frame drawing, which may have left a wide pen.
        painter.setPen(Qt::black);
        const double pad = s.padding * dotsPerMm;
        painter.drawText(r.adjusted(pad, pad, -pad, -pad), textFlags(s), t.text);
    }
    painter.restore();
}

namespace {

// Fonts (and so PDF and printer output) need a QGuiApplication; a console program without
// one gets a refusal instead of an abort.
Outcome checkCanDraw()
{
    if (!qobject_cast<QGuiApplication *>(QCoreApplication::instance()))
        return Outcome::refuse(QStringLiteral("输出报表需要图形环境，程序未创建 QGuiApplication。"));
    return Outcome::success();
}

} // namespace

Outcome Report::savePdf(const QString &path)
{
    if (!hasTemplate())
        return Outcome::refuse(m_error.isEmpty() ? QStringLiteral("没有可打印的报表模板。") : m_error);
    if (const Outcome o = checkCanDraw(); !o.ok)
        return o;
    // Makes sure m_pages holds the full layout before it is iterated below.
    pages();
    {
        // Opening the file first gives a refusal with the system's reason instead of a silent
        // writer failure.
        QFile probe(path);
        if (!probe.open(QIODevice::WriteOnly))
            return Outcome::refuse(QStringLiteral("无法写入文件“%1”：%2").arg(QDir::toNativeSeparators(path), probe.errorString()));
    }
    QPdfWriter writer(path);
    // 600 dpi: positions in millimetres are scaled by about 23.62 dots per mm.
    writer.setResolution(600);
    writer.setPageLayout(pageLayoutFor(pageSetup()));
    writer.setTitle(title());
    writer.setCreator(QStringLiteral("Quorvane"));
    QPainter painter;
    if (!painter.begin(&writer))
        return Outcome::refuse(QStringLiteral("无法写入文件“%1”。").arg(QDir::toNativeSeparators(path)));
    const double dotsPerMm = writer.resolution() / 25.4;
    for (int i = 0; i < m_pages.size(); ++i) {
        if (i > 0)
            writer.newPage();
        renderPage(painter, i, dotsPerMm);
    }
    painter.end();
    return Outcome::success();
}

Outcome Report::print(QPrinter &printer)
{
    if (!hasTemplate())
        return Outcome::refuse(m_error.isEmpty() ? QStringLiteral("没有可打印的报表模板。") : m_error);
    if (const Outcome o = checkCanDraw(); !o.ok)
        return o;
    const int count = int(pages().size());
    printer.setFullPage(true);
    printer.setPageLayout(pageLayoutFor(pageSetup()));
    if (printer.docName().isEmpty())
        printer.setDocName(title());
    // The printer's page range is 1-based and 0-based here: fromPage 2, toPage 3 prints indices
    // 1..2; toPage 0 means to the last page.
    int from = 0, to = count - 1;
    if (printer.printRange() == QPrinter::PageRange && printer.fromPage() > 0) {
        from = printer.fromPage() - 1;
        to = std::min(to, printer.toPage() > 0 ? printer.toPage() - 1 : to);
    }
    QPainter painter;
    if (!painter.begin(&printer))
        return Outcome::refuse(QStringLiteral("无法开始打印，请检查打印机。"));
    const double dotsPerMm = printer.resolution() / 25.4;
    for (int i = from; i <= to; ++i) {
        if (i > from)
            printer.newPage();
        renderPage(painter, i, dotsPerMm);
    }
    painter.end();
    return Outcome::success();
}

Outcome Report::printToDefaultPrinter()
{
    const QPrinterInfo info = QPrinterInfo::defaultPrinter();
    if (info.isNull())
        return Outcome::refuse(QStringLiteral("没有找到默认打印机，无法打印。"));
    // HighResolution lets renderPage scale by the printer's full resolution.
    QPrinter printer(info, QPrinter::HighResolution);
    return print(printer);
}

// Columns with a set width keep it; the rest share the remaining printable width, at least 8 mm
// each: portrait printable 186 mm, fixed 40 mm, 4 shared columns gives 36.5 mm each.
QString Report::genericListXml(const QString &title, const QList<ListColumn> &columns, const QString &dataSet,
                               bool landscape)
{
    const double paperWidth = landscape ? 297 : 210;
    const double margin = 12;
    const double printable = paperWidth - 2 * margin;
    double fixed = 0;
    int shared = 0;
    for (const ListColumn &c : columns) {
        if (c.width > 0)
            fixed += c.width;
        else
            ++shared;
    }
    const double share = shared > 0 ? std::max(8.0, (printable - fixed) / shared) : 0;
    const QString ds = xmlText(dataSet);

    auto num = [](double v) { return QString::number(v, 'f', 2); };
    auto alignName = [](Qt::AlignmentFlag a) {
        return a == Qt::AlignRight ? QStringLiteral("right") : a == Qt::AlignHCenter ? QStringLiteral("center")
                                                                                     : QStringLiteral("left");
    };

    QString header, row;
    double x = 0;
    for (const ListColumn &c : columns) {
        const double w = c.width > 0 ? c.width : share;
        header += QStringLiteral("    <text x=\"%1\" y=\"0\" width=\"%2\" height=\"8\" align=\"center\" bold=\"true\" "
                                 "frame=\"all\">%3</text>\n")
                      .arg(num(x), num(w), xmlText(c.caption));
        // Each row cell prints the field through the expression [dataset."field"], with the
        // column's format when one is set.
        row += QStringLiteral("    <text x=\"%1\" y=\"0\" width=\"%2\" height=\"7\" align=\"%3\"%4 wrap=\"true\" "
                              "frame=\"all\">[%5.\"%6\"]</text>\n")
                   .arg(num(x), num(w), alignName(c.align),
                        c.format.isEmpty() ? QString() : QStringLiteral(" format=\"%1\"").arg(xmlText(c.format)), ds,
                        xmlText(c.field));
        x += w;
    }
    // Title, summary and footer texts span at least the printable width, wider when the columns
    // overrun it.
    const double width = std::max(x, printable);
    QString xml;
    xml += QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<report name=\"%1\">\n").arg(xmlText(title));
    xml += QStringLiteral("  <page size=\"A4\" orientation=\"%1\" margin=\"%2\" fontSize=\"10\"/>\n")
               .arg(landscape ? QStringLiteral("landscape") : QStringLiteral("portrait"), num(margin));
    xml += QStringLiteral("  <band type=\"reportTitle\" height=\"20\">\n"
                          "    <text x=\"0\" y=\"0\" width=\"%1\" height=\"12\" align=\"center\" fontSize=\"16\" "
                          "bold=\"true\">%2</text>\n"
                          "    <text x=\"0\" y=\"13\" width=\"%1\" height=\"6\" align=\"right\">打印日期：[Date] [Time]</text>\n"
                          "  </band>\n")
               .arg(num(width), xmlText(title));
    xml += QStringLiteral("  <band type=\"columnHeader\" height=\"8\">\n") + header + QStringLiteral("  </band>\n");
    xml += QStringLiteral("  <band type=\"masterData\" dataset=\"%1\" height=\"7\" stretch=\"true\">\n").arg(ds) + row +
           QStringLiteral("  </band>\n");
    xml += QStringLiteral("  <band type=\"summary\" height=\"8\">\n"
                          "    <text x=\"0\" y=\"1\" width=\"%1\" height=\"6\">记录数：[COUNT(%2)]</text>\n"
                          "  </band>\n")
               .arg(num(width), ds);
    xml += QStringLiteral("  <band type=\"pageFooter\" height=\"8\">\n"
                          "    <text x=\"0\" y=\"2\" width=\"%1\" height=\"6\" align=\"center\">第 [Page#] 页 共 "
                          "[TotalPages#] 页</text>\n"
                          "  </band>\n</report>\n")
               .arg(num(width));
    return xml;
}

} // namespace qv::report
