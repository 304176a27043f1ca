/*
 * A modal rich-text notes dialog kept in a single note.html under the home folder it is given.
 * Each time it is shown, it clears the editor, sets a default typing format and loads the file if
 * the file opens. Every way of closing it passes through done(), which writes the editor's HTML
 * back. The toolbar controls build a QTextCharFormat and pass it to mergeFormat, which styles both
 * the selection and the text typed next. syncControls copies the caret's format back into the
 * controls whenever that format changes. F5 is routed to the search button by object name.
 */
#include "shell/TF_Bqjl.h"

#include "widgets/KeyFilter.h"
#include "widgets/Messages.h"

#include <QColorDialog>
#include <QComboBox>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFontComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QSaveFile>
#include <QTextCursor>
#include <QTextEdit>
#include <QToolButton>
#include <QVBoxLayout>

namespace qv::ui {

namespace {

// Draws a 20x20 transparent pixmap with a 15x15 square of the colour, 2 px in and outlined in dark
// grey, so the colour button shows the colour currently in use.
QIcon colourSwatch(const QColor &color)
{
    QPixmap pm(20, 20);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setPen(QPen(Qt::darkGray, 1));
    p.setBrush(color);
    p.drawRect(2, 2, 15, 15);
    return QIcon(pm);
}

// A clock face for the insert-time button: an antialiased white circle 16 px wide, with two hands
// drawn from the centre point (10,10).
QIcon clockIcon()
{
    QPixmap pm(20, 20);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(0x30, 0x50, 0x80), 1.6));
    p.setBrush(Qt::white);
    p.drawEllipse(QRectF(2, 2, 16, 16));
    p.drawLine(QPointF(10, 10), QPointF(10, 5));
    p.drawLine(QPointF(10, 10), QPointF(14, 11));
    return QIcon(pm);
}

} // namespace

// The constructor only builds and wires the widgets; the note text is read on each show, not here.
// Object names are set so KeyFilter and style sheets can find the widgets by name.
TF_Bqjl::TF_Bqjl(const QString &home, QWidget *parent)
    : QDialog(parent), m_home(home), m_note(new QTextEdit(this)), m_word(new QLineEdit(this)),
      m_fontName(new QFontComboBox(this)), m_fontSize(new QComboBox(this)), m_fontColor(new QToolButton(this)),
      m_bold(new QToolButton(this)), m_italic(new QToolButton(this)), m_underline(new QToolButton(this))
{
    setObjectName(QStringLiteral("TF_Bqjl"));
    setWindowTitle(QStringLiteral("便签记录"));
    setModal(true);
    resize(760, 540);

    m_note->setObjectName(QStringLiteral("bqNote"));
    m_note->setAcceptRichText(true);
    m_word->setObjectName(QStringLiteral("tword"));
    m_fontName->setObjectName(QStringLiteral("fontName"));
    m_fontSize->setObjectName(QStringLiteral("fontSize"));
    // The size combo is editable so a size missing from the list can be typed; the validator
    // limits typed text to whole numbers from 1 to 400.
    m_fontSize->setEditable(true);
    for (int size : {8, 9, 10, 11, 12, 14, 16, 18, 20, 22, 24, 26, 28, 36, 48, 72})
        m_fontSize->addItem(QString::number(size));
    m_fontSize->setValidator(new QIntValidator(1, 400, m_fontSize));
    m_fontColor->setObjectName(QStringLiteral("fontColor"));
    m_fontColor->setToolTip(QStringLiteral("颜色"));
    m_fontColor->setIcon(colourSwatch(Qt::black));
    struct Style {
        QToolButton *button;
        const char *name;
        const char *text;
    };
    // The three style toggles share their setup. Each is checkable, so its checked state is the
    // on/off value the clicked handlers below receive, and syncControls sets that state back from
    // the caret.
    for (const Style &s : {Style{m_bold, "btnJc", "B"}, Style{m_italic, "btnXt", "I"}, Style{m_underline, "btnXhx", "U"}}) {
        s.button->setObjectName(QString::fromLatin1(s.name));
        s.button->setText(QString::fromLatin1(s.text));
        s.button->setCheckable(true);
        s.button->setFixedWidth(28);
    }
    QFont f = m_bold->font();
    f.setBold(true);
    m_bold->setFont(f);
    f = m_italic->font();
    f.setItalic(true);
    m_italic->setFont(f);
    f = m_underline->font();
    f.setUnderline(true);
    m_underline->setFont(f);
    auto *clock = new QToolButton(this);
    clock->setObjectName(QStringLiteral("btnClock"));
    clock->setIcon(clockIcon());
    clock->setToolTip(QStringLiteral("插入当前时间"));
    auto *search = new QPushButton(QStringLiteral("查找(F5)"), this);
    search->setObjectName(QStringLiteral("btnSearch"));
    // Turning off autoDefault keeps Return from pressing search; search runs by click or through
    // F5.
    search->setAutoDefault(false);

    auto *searchRow = new QHBoxLayout;
    searchRow->addWidget(new QLabel(QStringLiteral("请输入要查找的文字信息："), this));
    searchRow->addWidget(m_word, 1);
    searchRow->addWidget(search);
    auto *formatRow = new QHBoxLayout;
    formatRow->addWidget(new QLabel(QStringLiteral("字体"), this));
    formatRow->addWidget(m_fontName, 1);
    formatRow->addWidget(new QLabel(QStringLiteral("大小"), this));
    formatRow->addWidget(m_fontSize);
    formatRow->addWidget(m_fontColor);
    formatRow->addWidget(m_bold);
    formatRow->addWidget(m_italic);
    formatRow->addWidget(m_underline);
    formatRow->addWidget(clock);
    formatRow->addStretch();
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(searchRow);
    layout->addLayout(formatRow);
    layout->addWidget(m_note, 1);

    connect(search, &QPushButton::clicked, this, &TF_Bqjl::btnSearchClick);
    connect(clock, &QToolButton::clicked, this, &TF_Bqjl::btnClockClick);
    // Turning bold off writes Normal weight explicitly instead of removing the property, so a bold
    // selection becomes normal.
    connect(m_bold, &QToolButton::clicked, this, [this](bool on) {
        QTextCharFormat fmt;
        fmt.setFontWeight(on ? QFont::Bold : QFont::Normal);
        mergeFormat(fmt);
    });
    connect(m_italic, &QToolButton::clicked, this, [this](bool on) {
        QTextCharFormat fmt;
        fmt.setFontItalic(on);
        mergeFormat(fmt);
    });
    connect(m_underline, &QToolButton::clicked, this, [this](bool on) {
        QTextCharFormat fmt;
        fmt.setFontUnderline(on);
        mergeFormat(fmt);
    });
    connect(m_fontName, &QFontComboBox::textActivated, this, [this](const QString &family) {
        QTextCharFormat fmt;
        fmt.setFontFamilies({family});
        mergeFormat(fmt);
    });
    // toInt returns 0 for text that does not parse, so an empty or zero size is ignored and the
    // format is left unchanged.
    connect(m_fontSize, &QComboBox::textActivated, this, [this](const QString &text) {
        const int size = text.toInt();
        if (size <= 0)
            return;
        QTextCharFormat fmt;
        fmt.setFontPointSize(size);
        mergeFormat(fmt);
    });
    // A cancelled colour dialog returns an invalid colour, and that case changes nothing.
    connect(m_fontColor, &QToolButton::clicked, this, [this] {
        const QColor color = QColorDialog::getColor(m_note->textColor(), this, QStringLiteral("颜色"));
        if (color.isValid())
            setColor(color);
    });
    // Keeps the toolbar in step as the caret moves through text with different formats.
    connect(m_note, &QTextEdit::currentCharFormatChanged, this, [this] { syncControls(); });
    KeyFilter::install(this, {{Qt::Key_F5, QStringLiteral("btnSearch")}});
}

// The path is the same for every dialog that shares a home folder, e.g. home "/data" gives
// "/data/note.html".
QString TF_Bqjl::notePath(const QString &home) { return QDir(home).filePath(QStringLiteral("note.html")); }

// The typing format is set before the file is loaded, so an empty note starts in 12 pt black when
// the file is missing or unreadable. After loading, the search box is cleared, the controls are
// synced to the caret and focus goes to the editor.
void TF_Bqjl::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    m_note->clear();
    QTextCharFormat typing;
    typing.setFontFamilies({QStringLiteral("宋体"), QStringLiteral("WenQuanYi Micro Hei")});
    typing.setFontPointSize(12);
    typing.setForeground(Qt::black);
    m_note->setCurrentCharFormat(typing);
    QFile file(notePath(m_home));
    if (file.open(QIODevice::ReadOnly))
        m_note->setHtml(QString::fromUtf8(file.readAll()));
    m_word->clear();
    syncControls();
    m_note->setFocus(Qt::OtherFocusReason);
}

// accept, reject, Esc and the window's close button all end in QDialog::done(). Saving here
// therefore stores the note on every close, and the dialog closes even when saving fails.
void TF_Bqjl::done(int result)
{
    save();
    QDialog::done(result);
}

// QSaveFile writes to a temporary file and replaces note.html only on commit, so a failed open,
// write or commit leaves the previous file in place. Any of those failures shows one error with
// the path and Qt's error text.
void TF_Bqjl::save()
{
    QSaveFile file(notePath(m_home));
    if (!file.open(QIODevice::WriteOnly) || file.write(m_note->toHtml().toUtf8()) < 0 || !file.commit())
        messages::error(this, QStringLiteral("便签无法保存到 %1：%2").arg(notePath(m_home), file.errorString()));
}

// Empty or whitespace-only search text does nothing. The search matches whole words only and
// starts at position 1, or at 0 when the document holds only its final paragraph mark
// (characterCount 1 gives min(1, 0) = 0). When no match is found, the caret stays where it was.
void TF_Bqjl::btnSearchClick()
{
    const QString word = m_word->text().trimmed();
    if (word.isEmpty())
        return;
    QTextCursor from(m_note->document());
    from.setPosition(std::min(1, m_note->document()->characterCount() - 1));
    const QTextCursor found = m_note->document()->find(word, from, QTextDocument::FindWholeWords);
    if (found.isNull())
        return;
    // A fresh cursor at the match start puts the caret there with no selection, so the found word
    // is reached but not highlighted.
    QTextCursor caret(m_note->document());
    caret.setPosition(found.selectionStart());
    m_note->setTextCursor(caret);
    m_note->setFocus(Qt::OtherFocusReason);
}

// The time is always inserted at the start of the note, not at the caret, in the form "yyyy-MM-dd
// hh:mm" with no separator after it. It takes the character format found at that position.
void TF_Bqjl::btnClockClick()
{
    QTextCursor cursor(m_note->document());
    cursor.movePosition(QTextCursor::Start);
    cursor.insertText(QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd hh:mm")));
}

// Shared by the colour button and outside callers: it applies the foreground colour like the other
// toolbar controls, then repaints the swatch to match.
void TF_Bqjl::setColor(const QColor &color)
{
    QTextCharFormat fmt;
    fmt.setForeground(color);
    mergeFormat(fmt);
    m_fontColor->setIcon(colourSwatch(color));
}

// When text is selected, the format is merged into that text. The editor's current format is
// merged in either case, so characters typed next carry it too. Only the given properties change
// and all others are kept.
void TF_Bqjl::mergeFormat(const QTextCharFormat &format)
{
    QTextCursor cursor = m_note->textCursor();
    if (cursor.hasSelection())
        cursor.mergeCharFormat(format);
    m_note->mergeCurrentCharFormat(format);
}

// Bold counts as on for any weight from Bold upward. The font size is cut to a whole number for
// display, e.g. 10.5 shows as "10". A format with no family or no size leaves that combo as it
// was.
void TF_Bqjl::syncControls()
{
    const QTextCharFormat fmt = m_note->currentCharFormat();
    m_bold->setChecked(fmt.fontWeight() >= QFont::Bold);
    m_italic->setChecked(fmt.fontItalic());
    m_underline->setChecked(fmt.fontUnderline());
    const QStringList families = fmt.fontFamilies().toStringList();
    if (!families.isEmpty()) {
        // Signals are blocked while the combo is set from the caret's format, so showing the
        // format does not feed back into the editor as a new one.
        QSignalBlocker block(m_fontName);
        m_fontName->setCurrentFont(QFont(families.first()));
    }
    if (fmt.fontPointSize() > 0) {
        QSignalBlocker block(m_fontSize);
        m_fontSize->setCurrentText(QString::number(int(fmt.fontPointSize())));
    }
    // A format with no foreground brush yields the default brush colour, so the swatch falls back
    // to black.
    m_fontColor->setIcon(colourSwatch(fmt.foreground().color()));
}

} // namespace qv::ui
