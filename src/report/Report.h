#pragma once

#include "DataSet.h"
#include "Template.h"

#include "common/Outcome.h"

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QSizeF>
#include <QString>
#include <memory>
#include <unordered_map>

class QPainter;
class QPrinter;

namespace qv::report {

// A text placed on a laid-out page: its final rectangle (mm from the paper's top-left
// corner), its evaluated text and the template object giving font, alignment and frame.
struct PlacedText {
    QRectF rect;
    QString text;
    const TextObject *style = nullptr;
};

struct PlacedLine {
    QLineF line; // mm from the paper's top-left corner
    double width = 0.2;
};

// One laid-out page. Valid until the report loads another template.
struct Page {
    QList<PlacedText> texts;
    QList<PlacedLine> lines;

    // Every text of the page, one per line, in placing order (for search and tests).
    QString plainText() const;
};

// Heights of wrapped texts already measured, by text object and text, and what is known of
// each object's font: the width it wraps at and the advance of every character met, so that a
// text fitting on one line with room to spare is known without laying it out.
struct MeasureCache {
    struct Key {
        const TextObject *object = nullptr;
        QString text;
        bool operator==(const Key &) const = default;
    };
    struct KeyHash {
        size_t operator()(const Key &k) const noexcept;
    };
    struct Font;
    std::unordered_map<Key, double, KeyHash> heights;
    std::unordered_map<const TextObject *, std::shared_ptr<Font>> fonts;
    void clear()
    {
        heights.clear();
        fonts.clear();
    }
};

// A column of the generic list layout.
struct ListColumn {
    ListColumn() = default;
    ListColumn(QString field, QString caption, double width = 0, QString format = QString(),
               Qt::AlignmentFlag align = Qt::AlignLeft)
        : field(std::move(field)), caption(std::move(caption)), width(width), format(std::move(format)), align(align)
    {
    }

    QString field;
    QString caption;
    double width = 0; // mm; 0 shares the remaining width
    QString format;   // see formatValue(); amounts default to "0.00"
    Qt::AlignmentFlag align = Qt::AlignLeft;
};

// A report: a template, the data sets and variables it is given, and the pages laid out
// from them. Typical use by a window:
//
//     qv::report::Report report;
//     report.loadTemplate("kmzh.fr3", fallbackXml);        // report/ beside the program
//     report.setDataSet("frxDBDataset1", DataSet::fromRows(chart.printTable()));
//     report.setVariable("comName", session.unitName);
//     qv::ui::showReport(this, report);                     // preview; or savePdf / print
//
// Nothing here throws: failures come back as an Outcome carrying a Chinese message.
class Report {
public:
    Report();
    ~Report();
    Report(const Report &) = delete;
    Report &operator=(const Report &) = delete;

    // The path of a template in the report/ folder beside the running program.
    static QString templatePath(const QString &fileName);

    // Loads a template file. A missing file is not an error: the fallback layout given as
    // XML text is used, or when none is given the generic list of the first data set's
    // fields (usedFallback() tells). A file or fallback that cannot be read or parsed is
    // refused with a message naming the file, line and column; the report then has no pages.
    Outcome loadFile(const QString &path, const QString &fallbackXml = QString());
    // loadFile(templatePath(fileName), fallbackXml).
    Outcome loadTemplate(const QString &fileName, const QString &fallbackXml = QString());
    // A template given as XML text; sourceName only names it in messages.
    Outcome loadXml(const QByteArray &xml, const QString &sourceName = QString());
    // The generic list layout (also used for a missing template without a fallback).
    void useGenericLayout();

    bool hasTemplate() const;
    bool usedFallback() const { return m_usedFallback; }
    // The message of the last failed load, empty after a successful one.
    QString errorMessage() const { return m_error; }
    // Shown as the preview's caption and in the generic layout's title.
    QString title() const;
    void setTitle(const QString &title);

    // Binds rows under a data set name ("frxDBDataset1"); names are case-insensitive.
    void setDataSet(const QString &name, DataSet data);
    // A named text. A value wrapped in single quotes ('ABC', quotes doubled inside) is a
    // quoted text and is unwrapped, so callers may hand variables over either way.
    void setVariable(const QString &name, const QString &value);
    void setVariables(const QHash<QString, QString> &variables);
    // Captions of fields for the generic layout (field name → caption).
    void setFieldCaptions(const QHash<QString, QString> &captions);
    // The moment [Date] and [Time] show; the current time when not set.
    void setNow(const QDateTime &now);

    // Lays out every page (again, if data, variables or template changed) and returns them.
    const QList<Page> &pages();
    // The number of pages. Without the pages laid out, the report is paginated without
    // placing any text (the texts of stretching bands are only measured), which is cheap.
    int pageCount();
    // One page, laid out on demand with a few pages around it (the pages before it are only
    // paginated), so a preview shows a page of a long report without laying out the others.
    // An index out of range gives an empty page.
    const Page &page(int index);
    // Paper size in millimetres.
    QSizeF paperSize() const;
    const PageSetup &pageSetup() const;

    // Draws a page with its top-left paper corner at the painter's origin, at the painter
    // device's resolution (or at dotsPerMm device units per millimetre).
    void renderPage(QPainter &painter, int index);
    void renderPage(QPainter &painter, int index, double dotsPerMm);

    // Every page to a PDF file (the text stays searchable and copyable).
    Outcome savePdf(const QString &path);
    // Every page (or the printer's chosen page range) to a printer set up by the caller.
    Outcome print(QPrinter &printer);
    // Every page to the system's default printer, without a dialog.
    Outcome printToDefaultPrinter();

    // A complete template listing the given columns of one data set: title, print date,
    // column captions on every page, one framed row per record, the record count and the
    // page number. Handy as the fallback of loadFile().
    static QString genericListXml(const QString &title, const QList<ListColumn> &columns,
                                  const QString &dataSet = QStringLiteral("frxDBDataset1"), bool landscape = false);

private:
    void buildGenericTemplate();
    // Drops what was laid out when data, variables or template changed.
    void refresh();
    // Runs the layout keeping the pages first..last; false without a template.
    bool run(QList<Page> &out, int first, int last, int total);

    std::unique_ptr<Template> m_template;
    bool m_generic = false;
    bool m_usedFallback = false;
    QString m_error;
    QString m_title;     // set by the caller
    QString m_fileTitle; // the template file's base name
    QHash<QString, QString> m_variables;          // lower-case names
    QHash<QString, std::shared_ptr<DataSet>> m_data; // lower-case names
    QHash<QString, QString> m_captions;
    QDateTime m_now;
    QList<Page> m_pages;      // every page, once pages() ran
    bool m_allLaidOut = false;
    int m_count = -1;         // the number of pages, -1 while not known
    QList<Page> m_window;     // pages m_windowFirst..m_windowLast laid out by page(); the others empty
    int m_windowFirst = 0;
    int m_windowLast = -1;
    MeasureCache m_measured;
    bool m_dirty = true;
};

} // namespace qv::report
