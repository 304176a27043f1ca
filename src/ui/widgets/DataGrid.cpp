/*
 * A read-only grid of loaded rows with a per-column footer. GridModel holds the RowTable, maps
 * each column to a field and keeps the indices of the rows that pass the filter in force. GridView
 * shows those rows and turns Enter into activation. GridFooter draws counts and sums under the
 * header sections. Loading rows, changing the filter and releasing rows all reset the model, then
 * go through afterRowsChanged. That step puts the cursor back on the same key, or on the same
 * position, then refreshes the footer and refits the columns.
 */
#include "widgets/DataGrid.h"

#include "common/Money.h"
#include "common/RowTable.h"
#include "widgets/GridFilter.h"

#include <QAbstractTableModel>
#include <QDate>
#include <QHeaderView>
#include <QKeyEvent>
#include <QPainter>
#include <QHelpEvent>
#include <QScrollBar>
#include <QStyle>
#include <QTableView>
#include <QToolTip>
#include <QVBoxLayout>
#include <algorithm>
#include <vector>

namespace qv::ui {

namespace {

const QString kCountLabel = QStringLiteral("记录数：");

// An explicit alignment on the column wins; otherwise money and integer columns are right-aligned,
// and everything else is left-aligned and vertically centred.
Qt::Alignment defaultAlignment(const GridColumn &c)
{
    if (c.alignment != Qt::Alignment())
        return c.alignment;
    const bool right = c.isMoney() || c.format == GridFormat::Integer;
    return (right ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter;
}

// Money values are formatted by the column's money format, and other values fall back to toString.
// A Money shown in a Text or Integer column still prints with two decimals. Null gives an empty
// text.
QString formatValue(const QVariant &v, GridFormat format)
{
    if (v.isNull())
        return QString();
    const bool money = v.metaType() == QMetaType::fromType<Money>();
    switch (format) {
    case GridFormat::Money:
        return money ? v.value<Money>().toGrouped2() : v.toString();
    case GridFormat::MoneyCurrency:
        return money ? v.value<Money>().toCurrencyText() : v.toString();
    case GridFormat::Money4:
        return money ? v.value<Money>().toFixed4() : v.toString();
    case GridFormat::Date:
        if (v.metaType().id() == QMetaType::QDate)
            return v.toDate().toString(QStringLiteral("yyyy-MM-dd"));
        if (v.metaType().id() == QMetaType::QDateTime)
            return v.toDateTime().toString(QStringLiteral("yyyy-MM-dd"));
        return v.toString();
    case GridFormat::Flag: {
        const QString s = v.toString().trimmed();
        // Flag columns show 是 for "1" and 否 for "2", and any other value as its trimmed text.
        if (s == QLatin1String("1"))
            return QStringLiteral("是");
        if (s == QLatin1String("2"))
            return QStringLiteral("否");
        return s;
    }
    case GridFormat::Integer:
    case GridFormat::Text:
        break;
    }
    return money ? v.value<Money>().toFixed2() : v.toString();
}

// Maps a RowTable column kind to a grid format; rates get four decimals, and unknown kinds get
// plain text.
GridFormat formatOf(ColumnKind kind)
{
    switch (kind) {
    case ColumnKind::Money:
        return GridFormat::Money;
    case ColumnKind::Rate:
        return GridFormat::Money4;
    case ColumnKind::Integer:
        return GridFormat::Integer;
    case ColumnKind::Date:
        return GridFormat::Date;
    case ColumnKind::Text:
        break;
    }
    return GridFormat::Text;
}

} // namespace

// The rows loaded and the subset shown. The model's rows are the shown rows.
class GridModel : public QAbstractTableModel {
public:
    using QAbstractTableModel::QAbstractTableModel;
    using QAbstractTableModel::beginResetModel;
    using QAbstractTableModel::endResetModel;

    QList<GridColumn> columns;
    RowTable table;     // the rows loaded; a table of typed rows makes a value only when asked
    QStringList fields; // the table's fields
    // Changes whenever a filter or a load runs refilter; view row r is table row shown[r].
    std::vector<int> shown;  // indices into the table's rows
    // Must be rebuilt through resolveColumns whenever columns or fields change, or cells read the
    // wrong field.
    std::vector<int> colField; // column -> field index (-1: missing)

    // The filter in force: none, text, or expression.
    enum class FilterKind { None, Text, Expression };
    FilterKind filterKind = FilterKind::None;
    QString filterText;
    QStringList filterFields;
    QString filterExpression;

    // Uses an exact, case-sensitive match only; a column whose field is absent gets -1 and shows
    // empty cells.
    void resolveColumns()
    {
        colField.assign(columns.size(), -1);
        for (int c = 0; c < columns.size(); ++c)
            colField[c] = int(fields.indexOf(columns.at(c).field));
    }

    // Tries an exact match first, then the first case-insensitive one, so "Code" finds a field
    // named "code".
    int fieldIndex(const QString &field) const
    {
        const int i = int(fields.indexOf(field));
        if (i >= 0)
            return i;
        for (int k = 0; k < fields.size(); ++k)
            if (fields.at(k).compare(field, Qt::CaseInsensitive) == 0)
                return k;
        return -1;
    }

    QVariant raw(int shownRow, int field) const
    {
        // A -1 field from fieldIndex is accepted here and yields an invalid QVariant, so callers
        // need not check it themselves.
        if (shownRow < 0 || shownRow >= int(shown.size()) || field < 0)
            return QVariant();
        return table.value(shown[shownRow], field);
    }

    // Recomputes the shown rows from the filter in force. An expression that no longer
    // parses (fields changed) shows every row.
    void refilter()
    {
        shown.clear();
        const int n = table.rowCount();
        shown.reserve(n);
        if (filterKind == FilterKind::Text) {
            std::vector<int> idx;
            // Filter fields that do not exist are skipped. If none exist, no row passes the text
            // filter.
            for (const QString &f : filterFields)
                if (const int i = fieldIndex(f); i >= 0)
                    idx.push_back(i);
            for (int r = 0; r < n; ++r) {
                for (int i : idx) {
                    const QVariant v = table.value(r, i);
                    if (v.isNull())
                        continue;
                    // A row passes on its first non-null field that contains the text, ignoring
                    // case; strings are compared directly and other values through searchText.
                    const bool hit = v.metaType().id() == QMetaType::QString
                        ? v.toString().contains(filterText, Qt::CaseInsensitive)
                        : searchText(v).contains(filterText, Qt::CaseInsensitive);
                    if (hit) {
                        shown.push_back(r);
                        break;
                    }
                }
            }
            return;
        }
        if (filterKind == FilterKind::Expression) {
            // Parsed again against the current fields on each refilter, so a later load with other
            // fields can invalidate it.
            const RowCondition cond = RowCondition::parse(filterExpression, fields);
            if (cond.isValid()) {
                for (int r = 0; r < n; ++r)
                    if (cond.matches([&](int field) { return table.value(r, field); }))
                        shown.push_back(r);
                return;
            }
        }
        for (int r = 0; r < n; ++r)
            shown.push_back(r);
    }

    int rowCount(const QModelIndex &parent = QModelIndex()) const override
    {
        return parent.isValid() ? 0 : int(shown.size());
    }
    int columnCount(const QModelIndex &parent = QModelIndex()) const override
    {
        return parent.isValid() ? 0 : int(columns.size());
    }

    QVariant data(const QModelIndex &index, int role) const override
    {
        if (!index.isValid() || index.column() >= int(columns.size()))
            return QVariant();
        const GridColumn &col = columns.at(index.column());
        switch (role) {
        case Qt::DisplayRole:
        case Qt::ToolTipRole:
            // The tooltip repeats the formatted text, so cells cut off by a narrow column can be
            // read whole.
            return formatValue(raw(index.row(), colField[index.column()]), col.format);
        case Qt::TextAlignmentRole:
            return int(defaultAlignment(col));
        case Qt::UserRole:
            // UserRole hands out the unformatted value, for example a Money rather than its
            // grouped text.
            return raw(index.row(), colField[index.column()]);
        default:
            return QVariant();
        }
    }

    QVariant headerData(int section, Qt::Orientation orientation, int role) const override
    {
        if (orientation != Qt::Horizontal || section < 0 || section >= int(columns.size()))
            return QVariant();
        if (role == Qt::DisplayRole) {
            const GridColumn &c = columns.at(section);
            return c.caption.isEmpty() ? c.field : c.caption;
        }
        if (role == Qt::TextAlignmentRole)
            return int(Qt::AlignCenter);
        return QVariant();
    }

    Qt::ItemFlags flags(const QModelIndex &index) const override
    {
        return index.isValid() ? (Qt::ItemIsEnabled | Qt::ItemIsSelectable) : Qt::NoItemFlags;
    }

    // Goes down the shown rows of a field: `amount` with each amount (read from the rows' own
    // member where the column is laid out with one, without making a value per cell),
    // `other` with each value that is neither an amount nor null.
    template <typename Amount, typename Other>
    void shownAmounts(int field, Amount &&amount, Other &&other) const
    {
        // The fast path reads amounts straight from the table's money member and skips every
        // QVariant; the `other` callback is never called on it.
        if (table.hasMoneyMember(field)) {
            for (int r : shown)
                amount(table.moneyAt(r, field));
            return;
        }
        for (int r : shown) {
            const QVariant v = table.value(r, field);
            if (v.metaType() == QMetaType::fromType<Money>())
                amount(v.value<Money>());
            else if (!v.isNull())
                other(v);
        }
    }

    QString footer(int column) const
    {
        const GridColumn &c = columns.at(column);
        switch (c.footer) {
        case FooterKind::None:
            return QString();
        case FooterKind::Count:
            // For example, "记录数：3" for three shown rows; a column's own footerText replaces the
            // label.
            return (c.footerText.isEmpty() ? kCountLabel : c.footerText) + QString::number(shown.size());
        case FooterKind::CountValue:
            return QString::number(shown.size());
        case FooterKind::Label:
            return c.footerText;
        case FooterKind::Sum:
            break;
        }
        const int f = colField[column];
        // Sums count only the shown rows, so a filter changes the footer.
        if (c.isMoney() || c.format == GridFormat::Text || c.format == GridFormat::Integer) {
            MoneySum moneySum;
            qint64 intSum = 0;
            bool anyMoney = false;
            if (f >= 0)
                shownAmounts(
                    f,
                    [&](const Money &m) {
                        moneySum += m;
                        anyMoney = true;
                    },
                    [&](const QVariant &v) {
                        if (c.isMoney())
                            moneySum += std::optional<Money>(); // no amount in a money column
                        else
                            intSum += v.toLongLong();
                    });
            // A text or integer column holding any Money is summed as money in the grouped
            // two-decimal format; otherwise its values are added as integers, so 2 and 5 give "7".
            if (c.isMoney() || anyMoney) {
                if (!moneySum.ok())
                    return Money::outOfRangeMessage();
                return formatValue(QVariant::fromValue(*moneySum.value()),
                                   c.isMoney() ? c.format : GridFormat::Money);
            }
            return QString::number(intSum);
        }
        // Date, flag and any other columns show no sum.
        return QString();
    }

    void reset() { beginResetModel(); endResetModel(); }
};

// The table: rows selected whole; Home and End go to the first and last row; Enter activates.
class GridView : public QTableView {
public:
    using QTableView::QTableView;
    std::function<void(int)> onActivate;
    QString emptyText;

protected:
    void paintEvent(QPaintEvent *event) override
    {
        QTableView::paintEvent(event);
        // The hint is drawn only over an empty grid, inset 12 pixels, in the palette's placeholder
        // colour.
        if (emptyText.isEmpty() || !model() || model()->rowCount() > 0)
            return;
        QPainter p(viewport());
        p.setPen(palette().color(QPalette::PlaceholderText));
        p.drawText(viewport()->rect().adjusted(12, 12, -12, -12), Qt::AlignHCenter | Qt::AlignTop | Qt::TextWordWrap, emptyText);
    }

    void keyPressEvent(QKeyEvent *event) override
    {
        // The keypad modifier is ignored, so both Enter keys activate; Enter is swallowed even
        // when no row is current.
        if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)
            && (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier) {
            if (currentIndex().isValid() && onActivate)
                onActivate(currentIndex().row());
            event->accept();
            return;
        }
        QTableView::keyPressEvent(event);
    }

    QModelIndex moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers) override
    {
        // Home and End keep the current column and jump to the first or last row, instead of the
        // table view's default move.
        if ((action == MoveHome || action == MoveEnd) && model() && model()->rowCount() > 0) {
            const int column = currentIndex().isValid() ? currentIndex().column() : firstShownColumn();
            const int row = action == MoveHome ? 0 : model()->rowCount() - 1;
            return model()->index(row, column);
        }
        return QTableView::moveCursor(action, modifiers);
    }

private:
    int firstShownColumn() const
    {
        for (int c = 0; c < model()->columnCount(); ++c)
            if (!isColumnHidden(c))
                return c;
        // Falls back to column 0 when every column is hidden.
        return 0;
    }
};

// The footer strip: one text per column, drawn in line with the header's sections.
class GridFooter : public QWidget {
public:
    GridFooter(GridModel *model, QTableView *view, QWidget *parent)
        : QWidget(parent), m_model(model), m_view(view)
    {
        setObjectName(QStringLiteral("gridFooter"));
        setFixedHeight(fontMetrics().height() + 8);
        setAutoFillBackground(true);
        setBackgroundRole(QPalette::Button);
        QHeaderView *h = view->horizontalHeader();
        // Repaints on section resize, move, geometry change and horizontal scroll, so each text
        // stays under its section.
        connect(h, &QHeaderView::sectionResized, this, qOverload<>(&QWidget::update));
        connect(h, &QHeaderView::sectionMoved, this, qOverload<>(&QWidget::update));
        connect(h, &QHeaderView::geometriesChanged, this, qOverload<>(&QWidget::update));
        connect(view->horizontalScrollBar(), &QScrollBar::valueChanged, this, qOverload<>(&QWidget::update));
    }

    // Must run after any change to rows, columns or filter; the texts are cached, and paintEvent
    // and the tooltip only read them.
    void refresh()
    {
        m_texts.clear();
        for (int c = 0; c < m_model->columnCount(); ++c)
            m_texts << m_model->footer(c);
        update();
    }
    QString text(int column) const { return column >= 0 && column < m_texts.size() ? m_texts.at(column) : QString(); }
    // The room a column gives its footer text.
    QRect cellRect(int column) const
    {
        QHeaderView *h = m_view->horizontalHeader();
        // Section positions are relative to the viewport, so the frame and any visible vertical
        // header are added. A section at 100 with width 80 and a frame of 1 gives x 104 and width
        // 74.
        const int offset = m_view->frameWidth() + (m_view->verticalHeader()->isVisible() ? m_view->verticalHeader()->width() : 0);
        return QRect(offset + h->sectionViewportPosition(column) + 3, 1, h->sectionSize(column) - 6, height() - 2);
    }
    bool elided(int column) const
    {
        const QString t = text(column);
        return !t.isEmpty() && fontMetrics().horizontalAdvance(t) > cellRect(column).width();
    }
    void setTextColor(const QColor &color)
    {
        m_color = color;
        update();
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setPen(palette().color(QPalette::Mid));
        p.drawLine(0, 0, width(), 0);
        p.setPen(m_color.isValid() ? m_color : palette().color(QPalette::ButtonText));
        QHeaderView *h = m_view->horizontalHeader();
        for (int c = 0; c < m_texts.size(); ++c) {
            if (m_texts.at(c).isEmpty() || h->isSectionHidden(c))
                continue;
            const QRect r = cellRect(c);
            const GridColumn &col = m_model->columns.at(c);
            // Sums take the column's own alignment; other footers keep only its horizontal part
            // and are centred vertically.
            const Qt::Alignment a = col.footer == FooterKind::Sum ? defaultAlignment(col)
                                                                  : ((defaultAlignment(col) & Qt::AlignHorizontal_Mask) | Qt::AlignVCenter);
            // A text wider than its column is shortened with "…" where it starts (sums) or ends
            // (labels), never cut off without a sign; the tooltip shows it whole.
            QString t = m_texts.at(c);
            if (elided(c))
                t = fontMetrics().elidedText(t, (a & Qt::AlignRight) ? Qt::ElideLeft : Qt::ElideRight, r.width());
            p.drawText(r, int(a), t);
        }
    }

    bool event(QEvent *e) override
    {
        if (e->type() == QEvent::ToolTip) {
            auto *help = static_cast<QHelpEvent *>(e);
            for (int c = 0; c < m_texts.size(); ++c) {
                // Only an elided text gets a tooltip, since a text that fits already shows whole.
                if (!m_view->horizontalHeader()->isSectionHidden(c) && cellRect(c).contains(help->pos()) && elided(c)) {
                    QToolTip::showText(help->globalPos(), m_texts.at(c), this);
                    return true;
                }
            }
            // Hides any tooltip left from another cell, and ignores the event so nothing else
            // shows one.
            QToolTip::hideText();
            e->ignore();
            return true;
        }
        return QWidget::event(e);
    }

private:
    GridModel *m_model;
    QTableView *m_view;
    QStringList m_texts;
    QColor m_color;
};

DataGrid::DataGrid(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("cxGrid1View"));
    m_model = new GridModel(this);
    m_view = new GridView(this);
    m_view->setObjectName(QStringLiteral("gridTable"));
    m_view->setModel(m_model);
    // Read-only, with one whole row selected at a time; sorting and column moves are off, so model
    // columns and header sections keep the same order.
    m_view->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_view->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_view->setSelectionMode(QAbstractItemView::SingleSelection);
    m_view->setSortingEnabled(false);
    m_view->setWordWrap(false);
    m_view->setAlternatingRowColors(true);
    m_view->verticalHeader()->setVisible(false);
    m_view->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    // Fixed row height lets placeStretchColumn estimate the table height as row count × section
    // size.
    m_view->verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 8);
    m_view->horizontalHeader()->setSectionsMovable(false);
    m_view->horizontalHeader()->setHighlightSections(false);
    m_view->horizontalHeader()->setStretchLastSection(false);
    setFocusProxy(m_view);

    m_footer = new GridFooter(m_model, m_view, this);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_view, 1);
    layout->addWidget(m_footer);

    // Enter and double-click both end in rowActivated with a view row, that is, an index into the
    // shown rows.
    m_view->onActivate = [this](int row) { Q_EMIT rowActivated(row); };
    connect(m_view, &QAbstractItemView::doubleClicked, this, [this](const QModelIndex &index) {
        if (index.isValid())
            Q_EMIT rowActivated(index.row());
    });
    connect(m_view->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex &current) {
                const int row = current.isValid() ? current.row() : -1;
                // Reports each row once; afterRowsChanged uses the same m_lastReportedRow to send
                // -1 when no row ends up current.
                if (row != m_lastReportedRow) {
                    m_lastReportedRow = row;
                    Q_EMIT currentRowChanged(row);
                }
            });
}

DataGrid::~DataGrid() = default;

// Resets the model so no view reads columns against stale colField entries, then applies hidden
// flags and widths and recomputes the footer texts.
void DataGrid::setColumns(const QList<GridColumn> &columns)
{
    m_model->beginResetModel();
    m_model->columns = columns;
    m_model->resolveColumns();
    m_model->endResetModel();
    applyColumnsToView();
    m_footer->refresh();
}

QList<GridColumn> DataGrid::columns() const { return m_model->columns; }

// Matches captions' fields case-insensitively only, and returns the first match.
int DataGrid::columnIndex(const QString &field) const
{
    for (int c = 0; c < m_model->columns.size(); ++c)
        if (m_model->columns.at(c).field.compare(field, Qt::CaseInsensitive) == 0)
            return c;
    return -1;
}

void DataGrid::applyColumnsToView()
{
    for (int c = 0; c < m_model->columns.size(); ++c)
        m_view->setColumnHidden(c, m_model->columns.at(c).hidden);
    fitColumns();
}

// Each visible column gets the widest of 60, caption + 24, footer text + 12, content + margin and
// its own configured width. One text column is chosen to take the spare room. Reads the footer
// texts, so it must follow m_footer->refresh().
void DataGrid::fitColumns()
{
    QHeaderView *h = m_view->horizontalHeader();
    const QFontMetrics headFm = h->fontMetrics();
    const QFontMetrics cellFm = m_view->fontMetrics();
    const QFontMetrics footFm = m_footer->fontMetrics();
    const int cellMargin = 2 * (m_view->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, m_view) + 1) + 8;
    const int columns = int(m_model->columns.size());
    const int n = rowCount();
    m_natural = QList<int>(columns, 0);
    m_stretchColumn = -1;
    int widestText = -1, widestTextWidth = 0;
    int roomiestText = -1; // without rows: the text column asking for the most room by its caption or least width
    for (int c = 0; c < columns; ++c) {
        const GridColumn &col = m_model->columns.at(c);
        if (col.hidden)
            continue;
        const QString caption = col.caption.isEmpty() ? col.field : col.caption;
        int width = qMax(60, headFm.horizontalAdvance(caption) + 24);
        width = qMax(width, footFm.horizontalAdvance(m_footer->text(c)) + 12);
        int content = 0;
        const int f = m_model->colField[c];
        if (f >= 0 && n > 0) {
            if (col.isMoney()) {
                // The widest amounts are the largest either way: look at every row (no text
                // made per row), then measure those two.
                qint64 high = 0, low = 0;
                m_model->shownAmounts(
                    f,
                    [&](const Money &m) {
                        high = qMax(high, m.units());
                        low = qMin(low, m.units());
                    },
                    [](const QVariant &) {});
                for (qint64 u : {high, low})
                    content = qMax(content, cellFm.horizontalAdvance(formatValue(QVariant::fromValue(Money::fromUnits(u)), col.format)));
            } else {
                // Samples at most about 400 rows, plus the last. With 2000 rows the step is 5.
                const int step = qMax(1, n / 400);
                for (int r = 0; r < n; r += step)
                    content = qMax(content, cellFm.horizontalAdvance(formatValue(m_model->raw(r, f), col.format)));
                content = qMax(content, cellFm.horizontalAdvance(formatValue(m_model->raw(n - 1, f), col.format)));
            }
            content += cellMargin;
        }
        width = qMax(qMax(width, content), col.width);
        if (col.format == GridFormat::Text) {
            // The first text column flagged stretch wins. Later flagged columns compete as
            // ordinary text columns for widestText.
            if (col.stretch && m_stretchColumn < 0)
                m_stretchColumn = c;
            else if (content > widestTextWidth) {
                widestText = c;
                widestTextWidth = content;
            }
            if (roomiestText < 0 || width > m_natural[roomiestText])
                roomiestText = c;
        }
        m_natural[c] = width;
    }
    if (m_stretchColumn < 0)
        m_stretchColumn = widestText >= 0 ? widestText : roomiestText;
    for (int c = 0; c < columns; ++c) {
        const GridColumn &col = m_model->columns.at(c);
        if (col.hidden)
            continue;
        // Other long texts (a second name column) keep a readable width without pushing the
        // amounts out of sight; their cells end in "…" and show whole as a tooltip.
        if (c != m_stretchColumn && col.format == GridFormat::Text)
            m_natural[c] = qMin(m_natural[c], qMax(col.width, 300));
        if (c != m_stretchColumn)
            h->resizeSection(c, m_natural[c]);
    }
    if (m_stretchColumn >= 0) {
        const GridColumn &col = m_model->columns.at(m_stretchColumn);
        const QString caption = col.caption.isEmpty() ? col.field : col.caption;
        // The stretch column never shrinks below its caption, footer, configured width, or its
        // natural width up to 160.
        m_stretchLeast = std::max({headFm.horizontalAdvance(caption) + 24, footFm.horizontalAdvance(m_footer->text(m_stretchColumn)) + 12,
                                   col.width, qMin(m_natural[m_stretchColumn], 160)});
        placeStretchColumn();
    }
    m_footer->update();
}

void DataGrid::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    placeStretchColumn();
}

// Gives the stretch column what the visible columns leave of the view's width, but no less than
// m_stretchLeast. With room 800 and others 500 it gets 300. With others 700 and a least of 160 it
// gets 160, and the table scrolls sideways.
void DataGrid::placeStretchColumn()
{
    if (m_stretchColumn < 0 || m_stretchColumn >= m_model->columns.size())
        return;
    QHeaderView *h = m_view->horizontalHeader();
    int others = 0;
    for (int c = 0; c < m_model->columns.size(); ++c)
        if (c != m_stretchColumn && !m_model->columns.at(c).hidden)
            others += h->sectionSize(c);
    int room = m_view->width() - 2 * m_view->frameWidth();
    // When the rows overflow the height, the vertical scroll bar's width is taken from the room.
    if (rowCount() * m_view->verticalHeader()->defaultSectionSize() > m_view->height() - h->height() - 2 * m_view->frameWidth())
        room -= m_view->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, m_view);
    h->resizeSection(m_stretchColumn, qMax(m_stretchLeast, room - others));
}

void DataGrid::setKeyField(const QString &field) { m_keyField = field; }
QString DataGrid::keyField() const { return m_keyField; }
void DataGrid::setSelectsFirstRow(bool selects) { m_selectsFirstRow = selects; }

QVariant DataGrid::keyOfRow(int row) const
{
    // Without a key field or a row there is no key, and rows are then restored by position only.
    if (m_keyField.isEmpty() || row < 0)
        return QVariant();
    return m_model->raw(row, m_model->fieldIndex(m_keyField));
}

void DataGrid::setRows(const RowTable &table)
{
    // Only a grid without columns takes the table's column layout; a grid with columns keeps its
    // own.
    if (m_model->columns.isEmpty()) {
        QList<GridColumn> columns;
        for (const RowColumn &c : table.columns())
            columns << GridColumn(c.field, c.caption, formatOf(c.kind));
        setColumns(columns);
    }
    load(table);
}

// Plain fields carry no kinds. On a grid without columns, load detects money columns from the
// first row's values.
void DataGrid::setRows(const QStringList &fields, const QList<QVariantList> &rows)
{
    QList<RowColumn> columns;
    for (const QString &f : fields)
        columns << RowColumn(f);
    load(RowTable(std::move(columns), rows));
}

void DataGrid::releaseRows()
{
    // -2 means nothing is released. Only the first release after a load records the row and key,
    // so repeated releases keep the original position.
    if (m_releasedRow == -2) {
        m_releasedRow = currentRow();
        m_releasedKey = keyOfRow(m_releasedRow);
    }
    m_model->beginResetModel();
    // Keeps the column layout but drops every row, so the footer counts become zero until the next
    // load.
    m_model->table = RowTable(m_model->table.columns());
    m_model->shown.clear();
    m_model->endResetModel();
    m_footer->refresh();
}

void DataGrid::load(const RowTable &table)
{
    // After releaseRows the current row is already gone, so the remembered position is used
    // instead of reading the view.
    const bool released = m_releasedRow != -2;
    const int rowBefore = released ? m_releasedRow : currentRow();
    const QVariant keyBefore = released ? m_releasedKey : keyOfRow(rowBefore);
    m_releasedRow = -2;
    m_releasedKey = QVariant();

    const bool autoColumns = m_model->columns.isEmpty();
    m_model->beginResetModel();
    m_model->table = table;
    m_model->fields = table.fields();
    if (autoColumns) {
        for (int i = 0; i < m_model->fields.size(); ++i) {
            GridColumn c;
            c.field = m_model->fields.at(i);
            // Amounts are known by their values, never by a column name.
            if (table.rowCount() > 0 && table.value(0, i).metaType() == QMetaType::fromType<Money>())
                c.format = GridFormat::Money;
            m_model->columns << c;
        }
    }
    m_model->resolveColumns();
    // The filter in force is applied again to the new rows.
    m_model->refilter();
    m_model->endResetModel();
    if (autoColumns)
        applyColumnsToView();
    afterRowsChanged(keyBefore, rowBefore);
}

// Keeps the fields so columns stay resolved, and loads no rows.
void DataGrid::clear() { setRows(m_model->fields, {}); }

// The row to restore is found first by key, then by position, then by the first-row preference.
// The footer is refreshed before fitColumns because widths measure the footer texts.
void DataGrid::afterRowsChanged(const QVariant &keyBefore, int rowBefore)
{
    const int n = rowCount();
    int target = -1;
    if (n > 0) {
        if (keyBefore.isValid() && !keyBefore.isNull()) {
            const int f = m_model->fieldIndex(m_keyField);
            const QString keyText = searchText(keyBefore);
            for (int r = 0; r < n && target < 0; ++r) {
                const QVariant v = m_model->raw(r, f);
                // A row matches when its key equals the old one, or when their searchText forms
                // agree.
                if (v == keyBefore || (!v.isNull() && searchText(v) == keyText))
                    target = r;
            }
        }
        if (target < 0)
            target = rowBefore >= 0 ? qMin(rowBefore, n - 1) : m_selectsFirstRow ? 0 : -1;
    }
    m_footer->refresh();
    fitColumns();
    setCurrentRow(target);
    // Tells listeners once that no row is current after a reset leaves none.
    if (target < 0 && m_lastReportedRow != -1) {
        m_lastReportedRow = -1;
        Q_EMIT currentRowChanged(-1);
    }
    Q_EMIT rowsChanged();
}

QStringList DataGrid::fields() const { return m_model->fields; }
int DataGrid::rowCount() const { return int(m_model->shown.size()); }
int DataGrid::totalRowCount() const { return m_model->table.rowCount(); }

QVariant DataGrid::value(int row, const QString &field) const
{
    return m_model->raw(row, m_model->fieldIndex(field));
}

// Uses the grid's column format when the field is a column, else the plain searchText form.
QString DataGrid::displayText(int row, const QString &field) const
{
    const int c = columnIndex(field);
    const QVariant v = value(row, field);
    return c >= 0 ? formatValue(v, m_model->columns.at(c).format) : searchText(v);
}

int DataGrid::currentRow() const
{
    const QModelIndex i = m_view->currentIndex();
    return i.isValid() ? i.row() : -1;
}

void DataGrid::setCurrentRow(int row)
{
    // An out-of-range row clears both the current index and the selection.
    if (row < 0 || row >= rowCount()) {
        m_view->selectionModel()->clearCurrentIndex();
        m_view->clearSelection();
        return;
    }
    int column = m_view->currentIndex().isValid() ? m_view->currentIndex().column() : -1;
    // Keeps the cursor's column unless it is gone or hidden, and then takes the first visible
    // column.
    if (column < 0 || m_view->isColumnHidden(column)) {
        column = 0;
        for (int c = 0; c < m_model->columnCount(); ++c)
            if (!m_view->isColumnHidden(c)) {
                column = c;
                break;
            }
    }
    const QModelIndex index = m_model->index(row, column);
    m_view->selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    m_view->scrollTo(index);
}

QVariant DataGrid::currentValue(const QString &field) const { return value(currentRow(), field); }

// Looks only at the shown rows and selects the first match; it returns false for an unknown field
// or no match.
bool DataGrid::selectWhere(const QString &field, const QVariant &value)
{
    const int f = m_model->fieldIndex(field);
    if (f < 0)
        return false;
    const QString text = searchText(value);
    for (int r = 0; r < rowCount(); ++r) {
        const QVariant v = m_model->raw(r, f);
        if (v == value || (!v.isNull() && searchText(v) == text)) {
            setCurrentRow(r);
            return true;
        }
    }
    return false;
}

void DataGrid::setTextFilter(const QString &text, const QStringList &fields)
{
    // The key is read before the reset, which drops the current index.
    const int rowBefore = currentRow();
    const QVariant keyBefore = keyOfRow(rowBefore);
    m_model->beginResetModel();
    m_model->filterKind = GridModel::FilterKind::Text;
    m_model->filterText = text;
    m_model->filterFields = fields;
    m_model->refilter();
    m_model->endResetModel();
    afterRowsChanged(keyBefore, rowBefore);
}

Outcome DataGrid::setFilterExpression(const QString &expression)
{
    // A blank expression clears any filter, text filters included.
    if (expression.trimmed().isEmpty()) {
        clearFilter();
        return Outcome::success();
    }
    const RowCondition cond = RowCondition::parse(expression, m_model->fields);
    // A bad expression is refused before anything changes, so the previous filter and rows stay.
    if (!cond.isValid())
        return Outcome::refuse(cond.errorMessage());
    const int rowBefore = currentRow();
    const QVariant keyBefore = keyOfRow(rowBefore);
    m_model->beginResetModel();
    m_model->filterKind = GridModel::FilterKind::Expression;
    m_model->filterExpression = expression;
    m_model->refilter();
    m_model->endResetModel();
    afterRowsChanged(keyBefore, rowBefore);
    return Outcome::success();
}

void DataGrid::clearFilter()
{
    const int rowBefore = currentRow();
    const QVariant keyBefore = keyOfRow(rowBefore);
    m_model->beginResetModel();
    m_model->filterKind = GridModel::FilterKind::None;
    m_model->filterText.clear();
    m_model->filterFields.clear();
    m_model->filterExpression.clear();
    m_model->refilter();
    m_model->endResetModel();
    afterRowsChanged(keyBefore, rowBefore);
}

bool DataGrid::isFiltered() const { return m_model->filterKind != GridModel::FilterKind::None; }

// An unknown field gives index -1, and so an empty text and, below, false.
QString DataGrid::footerText(const QString &field) const { return m_footer->text(columnIndex(field)); }
void DataGrid::setEmptyText(const QString &text)
{
    m_view->emptyText = text;
    m_view->viewport()->update();
}
QString DataGrid::emptyText() const { return m_view->emptyText; }

bool DataGrid::footerElided(const QString &field) const { return m_footer->elided(columnIndex(field)); }

void DataGrid::setFooterVisible(bool visible) { m_footer->setVisible(visible); }
void DataGrid::setFooterColor(const QColor &color) { m_footer->setTextColor(color); }

QTableView *DataGrid::view() const { return m_view; }

} // namespace qv::ui
