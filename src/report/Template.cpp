/*
 * Parses the XML form of a report template into a Template with a streaming QXmlStreamReader.
 * Parser::run expects a <report> root, reads <page> into the page setup, and reads each <band>
 * together with its <text> and <line> children, checking every attribute as it reads it. Any
 * problem calls fail(), which throws a ParseError whose message begins with the reader's current
 * line and column. Template::parse catches that error and returns nothing plus the message. A
 * band's height is checked against the page setup read so far, so the <page> element must come
 * before the bands for its sizes to apply.
 */
#include "Template.h"

#include <QXmlStreamReader>

namespace qv::report {

namespace {

// Thrown inside the parser only; turned into the returned message.
struct ParseError {
    // Already carries the line and column prefix added by fail().
    QString message;
};

// Every read method starts with the reader on its element's start tag and returns after that
// element's end tag, so the caller's nextChildOf loop resumes at the next sibling.
class Parser {
public:
    explicit Parser(const QByteArray &xml) : m_xml(xml) {}

    Template run()
    {
        // Starts from the PageSetup defaults (A4, 15/10 mm margins), which stay in place when no
        // <page> element appears.
        Template t;
        // Input with no start element at all, such as an empty document or one holding only a
        // comment, is refused here.
        if (!nextElement())
            fail(QStringLiteral("文件中没有 <report> 元素"));
        if (m_xml.name() != QLatin1String("report"))
            fail(QStringLiteral("根元素应为 <report>，实际为 <%1>").arg(m_xml.name().toString()));
        // Taken as written, without the trimming that attr() applies.
        t.name = m_xml.attributes().value(QLatin1String("name")).toString();
        // Unknown children are refused rather than skipped, so a misspelt element name cannot
        // silently drop part of a layout.
        while (nextChildOf(QStringLiteral("report"))) {
            const auto name = m_xml.name();
            if (name == QLatin1String("page"))
                readPage(t.page);
            else if (name == QLatin1String("band"))
                t.bands << readBand(t.page);
            else
                unknownElement();
        }
        while (!m_xml.atEnd())
            m_xml.readNext(); // anything after </report> must still be well-formed
        if (m_xml.hasError())
            xmlError();
        return t;
    }

private:
    // The position is the reader's position after the token it last read, which is usually just
    // past the offending tag.
    [[noreturn]] void fail(const QString &what)
    {
        throw ParseError{QStringLiteral("第 %1 行第 %2 列：%3").arg(m_xml.lineNumber()).arg(m_xml.columnNumber()).arg(what)};
    }
    [[noreturn]] void xmlError()
    {
        fail(QStringLiteral("不是有效的 XML（%1）").arg(m_xml.errorString()));
    }
    [[noreturn]] void unknownElement() { fail(QStringLiteral("无法识别的元素 <%1>").arg(m_xml.name().toString())); }

    // Advances to the next start element anywhere; false at the end.
    bool nextElement()
    {
        // Skips the prolog, comments and text until the first start tag.
        while (!m_xml.atEnd()) {
            m_xml.readNext();
            if (m_xml.isStartElement())
                return true;
        }
        if (m_xml.hasError())
            xmlError();
        return false;
    }

    // Advances to the next child element of the element `parent` being read; false at its end.
    bool nextChildOf(const QString &parent)
    {
        // Each child's read method consumes that child's own end tag, so an end tag named `parent`
        // that is met here belongs to the parent itself. Whitespace and comments pass, but stray
        // non-whitespace text is refused.
        while (!m_xml.atEnd()) {
            m_xml.readNext();
            if (m_xml.isStartElement())
                return true;
            if (m_xml.isEndElement() && m_xml.name() == parent)
                return false;
            if (m_xml.isCharacters() && !m_xml.isWhitespace())
                fail(QStringLiteral("<%1> 中不应有文字“%2”").arg(parent, m_xml.text().toString().trimmed()));
        }
        if (m_xml.hasError())
            xmlError();
        return false;
    }

    // An absent attribute gives an empty string; has() is what tells an absent attribute apart
    // from an empty one.
    QString attr(const char *name) const { return m_xml.attributes().value(QLatin1String(name)).toString().trimmed(); }
    bool has(const char *name) const { return m_xml.attributes().hasAttribute(QLatin1String(name)); }

    // An absent attribute gives the fallback. A present but empty or non-numeric value fails. A
    // negative value fails unless allowed: x="-2" is accepted for a text's x, but width="-2" is
    // refused.
    double number(const char *name, double fallback, bool allowNegative = false)
    {
        if (!has(name))
            return fallback;
        bool ok = false;
        const double v = attr(name).toDouble(&ok);
        if (!ok || (!allowNegative && v < 0))
            fail(QStringLiteral("属性 %1 的值“%2”不是有效的数字").arg(QLatin1String(name), attr(name)));
        return v;
    }

    // Matching is case-insensitive, so "TRUE", "Yes" and "1" all give true. Any other value fails,
    // and fail() never returns.
    bool flag(const char *name, bool fallback)
    {
        if (!has(name))
            return fallback;
        const QString v = attr(name).toLower();
        if (v == QLatin1String("true") || v == QLatin1String("1") || v == QLatin1String("yes"))
            return true;
        if (v == QLatin1String("false") || v == QLatin1String("0") || v == QLatin1String("no"))
            return false;
        fail(QStringLiteral("属性 %1 的值“%2”应为 true 或 false").arg(QLatin1String(name), attr(name)));
    }

    void readPage(PageSetup &p)
    {
        // An empty size means A4. CUSTOM keeps whatever width and height p already holds and
        // expects the width and height attributes to set them.
        const QString size = attr("size").toUpper();
        if (size.isEmpty() || size == QLatin1String("A4")) {
            p.width = 210;
            p.height = 297;
        } else if (size == QLatin1String("A5")) {
            p.width = 148;
            p.height = 210;
        } else if (size == QLatin1String("A3")) {
            p.width = 297;
            p.height = 420;
        } else if (size == QLatin1String("B5")) {
            p.width = 176;
            p.height = 250;
        } else if (size == QLatin1String("LETTER")) {
            p.width = 215.9;
            p.height = 279.4;
        } else if (size != QLatin1String("CUSTOM")) {
            fail(QStringLiteral("无法识别的纸张“%1”").arg(attr("size")));
        }
        // Explicit width and height override the named size.
        p.width = number("width", p.width);
        p.height = number("height", p.height);
        const QString orientation = attr("orientation").toLower();
        // The sizes are swapped only when the paper is taller than wide, so A4 landscape gives
        // 297×210, while a custom 300×200 stays as it is.
        if (orientation == QLatin1String("landscape")) {
            if (p.width < p.height)
                std::swap(p.width, p.height);
        } else if (!orientation.isEmpty() && orientation != QLatin1String("portrait")) {
            fail(QStringLiteral("纸张方向应为 portrait 或 landscape，实际为“%1”").arg(attr("orientation")));
        }
        // The -1 fallback marks an absent margin, leaving the four sides untouched. The per-side
        // attributes then override it: margin="20" left="25" gives left 25 and the other three
        // sides 20.
        const double margin = number("margin", -1);
        if (margin >= 0)
            p.left = p.top = p.right = p.bottom = margin;
        p.left = number("left", p.left);
        p.top = number("top", p.top);
        p.right = number("right", p.right);
        p.bottom = number("bottom", p.bottom);
        if (has("font"))
            p.fontFamily = attr("font");
        p.fontSize = number("fontSize", p.fontSize);
        // Checked after every override. For example, A5 (148 mm wide) with left=right=74 fails
        // because 148 >= 148.
        if (p.width <= 0 || p.height <= 0 || p.left + p.right >= p.width || p.top + p.bottom >= p.height)
            fail(QStringLiteral("纸张尺寸或页边距不合理"));
        if (p.fontSize <= 0)
            fail(QStringLiteral("字号必须大于 0"));
        // Moves past the end tag, ignoring any content of <page> without checking it.
        m_xml.skipCurrentElement();
    }

    Band readBand(const PageSetup &page)
    {
        // Type names match case-insensitively. The names are distinct, so at most one entry
        // matches even though the loop does not stop early.
        static const QList<QPair<QString, BandType>> types = {
            {QStringLiteral("reportTitle"), BandType::ReportTitle}, {QStringLiteral("pageHeader"), BandType::PageHeader},
            {QStringLiteral("columnHeader"), BandType::ColumnHeader}, {QStringLiteral("masterData"), BandType::MasterData},
            {QStringLiteral("summary"), BandType::Summary},         {QStringLiteral("pageFooter"), BandType::PageFooter},
            {QStringLiteral("carryOut"), BandType::CarryOut},       {QStringLiteral("carryIn"), BandType::CarryIn},
        };
        Band b;
        const QString type = attr("type");
        bool known = false;
        for (const auto &[name, t] : types) {
            if (name.compare(type, Qt::CaseInsensitive) == 0) {
                b.type = t;
                known = true;
            }
        }
        if (!known)
            fail(QStringLiteral("无法识别的区域类型“%1”").arg(type));
        b.name = attr("name");
        b.height = number("height", 0);
        b.stretch = flag("stretch", false);
        b.fillPage = flag("fillPage", false);
        // Lower-cased so it matches the data set names, which Report stores in lower case.
        b.dataSet = attr("dataset").toLower();
        b.carryGroup = attr("carryGroup");
        if (b.type == BandType::MasterData && b.dataSet.isEmpty())
            fail(QStringLiteral("数据区域必须用 dataset 属性指定数据集"));
        if (b.type == BandType::CarryOut || b.type == BandType::CarryIn) {
            if (b.dataSet.isEmpty())
                fail(QStringLiteral("承前页、过次页区域必须用 dataset 属性指定所接续的数据集"));
            b.stretch = false; // its room is kept below every row at its given height
        }
        // Compared with the printable height of the page read so far. With default A4 margins that
        // is 297 - 10 - 10 = 277 mm, so height="280" is refused.
        if (b.height > page.height - page.top - page.bottom)
            fail(QStringLiteral("区域高度 %1 毫米超出了纸张的可打印高度").arg(b.height));
        while (nextChildOf(QStringLiteral("band"))) {
            if (m_xml.name() == QLatin1String("text"))
                b.texts << readText();
            else if (m_xml.name() == QLatin1String("line"))
                b.lines << readLine();
            else
                unknownElement();
        }
        return b;
    }

    TextObject readText()
    {
        TextObject t;
        // x and y may be negative, since they are relative to the band and the left margin; width
        // and height may not.
        t.rect = QRectF(number("x", 0, true), number("y", 0, true), number("width", 0), number("height", 0));
        t.format = attr("format");
        t.hideZeros = flag("hideZeros", false);
        t.wordWrap = flag("wrap", false);
        t.fontFamily = attr("font");
        // A value of 0 means the page's font size.
        t.fontSize = number("fontSize", 0);
        t.bold = flag("bold", false);
        t.italic = flag("italic", false);
        t.padding = number("padding", t.padding);

        // Defaults are left-aligned horizontally and centred vertically.
        Qt::Alignment h = Qt::AlignLeft, v = Qt::AlignVCenter;
        const QString align = attr("align").toLower();
        if (align == QLatin1String("center"))
            h = Qt::AlignHCenter;
        else if (align == QLatin1String("right"))
            h = Qt::AlignRight;
        else if (!align.isEmpty() && align != QLatin1String("left"))
            fail(QStringLiteral("对齐方式应为 left、center 或 right，实际为“%1”").arg(attr("align")));
        const QString valign = attr("valign").toLower();
        if (valign == QLatin1String("top"))
            v = Qt::AlignTop;
        else if (valign == QLatin1String("bottom"))
            v = Qt::AlignBottom;
        else if (!valign.isEmpty() && valign != QLatin1String("center"))
            fail(QStringLiteral("垂直对齐应为 top、center 或 bottom，实际为“%1”").arg(attr("valign")));
        t.align = h | v;

        const QString frame = attr("frame").toLower();
        // The frame is a comma list; empty entries are skipped. "none" adds nothing but does not
        // clear sides named earlier, so "all,none" still frames all four sides.
        for (const QString &side : frame.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
            const QString s = side.trimmed();
            if (s == QLatin1String("all"))
                t.frame.left = t.frame.top = t.frame.right = t.frame.bottom = true;
            else if (s == QLatin1String("left"))
                t.frame.left = true;
            else if (s == QLatin1String("top"))
                t.frame.top = true;
            else if (s == QLatin1String("right"))
                t.frame.right = true;
            else if (s == QLatin1String("bottom"))
                t.frame.bottom = true;
            else if (s != QLatin1String("none"))
                fail(QStringLiteral("无法识别的边框“%1”").arg(s));
        }
        t.frame.width = number("frameWidth", t.frame.width);

        // ErrorOnUnexpectedElement turns any child element inside <text> into a reader error,
        // which the next check reports.
        t.source = m_xml.readElementText(QXmlStreamReader::ErrorOnUnexpectedElement).trimmed();
        if (m_xml.hasError())
            xmlError();
        // Parsed here once, so evaluating the text later reuses content instead of reparsing
        // source.
        t.content = TextTemplate::parse(t.source);
        return t;
    }

    LineObject readLine()
    {
        LineObject l;
        // Endpoints may be negative; the stroke width may not.
        l.line = QLineF(number("x1", 0, true), number("y1", 0, true), number("x2", 0, true), number("y2", 0, true));
        l.width = number("width", l.width);
        // Any content inside <line> is ignored.
        m_xml.skipCurrentElement();
        return l;
    }

    QXmlStreamReader m_xml;
};

} // namespace

// Only ParseError is caught. error may be null when the caller needs no message.
std::optional<Template> Template::parse(const QByteArray &xml, QString *error)
{
    try {
        Parser p(xml);
        return p.run();
    } catch (const ParseError &e) {
        if (error)
            *error = e.message;
        return std::nullopt;
    }
}

} // namespace qv::report
