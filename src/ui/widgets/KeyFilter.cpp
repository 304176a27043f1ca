#include "widgets/KeyFilter.h"

#include "common/TextRules.h"
#include "common/TextSanitizer.h"

#include <QAbstractButton>
#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QValidator>

namespace qv::ui {

namespace {

bool sameKey(int bound, int pressed)
{
    if (bound == pressed)
        return true;
    const auto isEnter = [](int k) { return k == Qt::Key_Return || k == Qt::Key_Enter; };
    return isEnter(bound) && isEnter(pressed);
}

// Drops a refused character as it is typed. Pasted text (more than one character at once)
// goes through the sanitiser first, as a stored name does, so "O'Neil" becomes "O‘Neil"
// rather than losing its apostrophe; what the sanitiser keeps and the box refuses ("#") goes.
// The box hands over its new text only, so the text last seen tells a paste from a keystroke.
class SymbolStripper : public QValidator {
public:
    using QValidator::QValidator;

    State validate(QString &input, int &pos) const override
    {
        const bool pasted = input.size() - m_last.size() > 1;
        auto clean = [pasted](const QString &part) {
            QString kept;
            for (QChar c : pasted ? sanitizeText(part) : part)
                if (!isRefusedSymbol(c))
                    kept += c;
            return kept;
        };
        const QString before = clean(input.left(pos));
        const QString after = clean(input.mid(pos));
        if (before + after != input) {
            input = before + after;
            pos = int(before.size());
        }
        m_last = input;
        return Acceptable;
    }

private:
    mutable QString m_last;
};

// One application-wide watcher hands key presses to the filters, newest first, so that the
// number of windows does not add to the cost of every other event.
class KeyPreview : public QObject {
public:
    static KeyPreview &instance()
    {
        if (!s_preview) {
            s_preview = new KeyPreview(qApp); // goes away with the application
            qApp->installEventFilter(s_preview);
        }
        return *s_preview;
    }
    static KeyPreview *existing() { return s_preview; }

    ~KeyPreview() override { s_preview = nullptr; }

    QList<KeyFilter *> filters;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() != QEvent::KeyPress || !watched->isWidgetType())
            return false;
        for (qsizetype i = filters.size() - 1; i >= 0; --i)
            if (filters.at(i)->handleKey(static_cast<QWidget *>(watched), static_cast<QKeyEvent *>(event)))
                return true;
        return false;
    }

private:
    using QObject::QObject;
    static inline KeyPreview *s_preview = nullptr;
};

} // namespace

KeyFilter *KeyFilter::install(QWidget *window, const QList<KeyBinding> &bindings)
{
    return new KeyFilter(window, bindings);
}

KeyFilter::KeyFilter(QWidget *window, const QList<KeyBinding> &bindings)
    : QObject(window), m_window(window), m_bindings(bindings)
{
    setObjectName(QStringLiteral("keyFilter"));
    KeyPreview::instance().filters << this;
}

KeyFilter::~KeyFilter()
{
    if (KeyPreview *preview = KeyPreview::existing())
        preview->filters.removeOne(this);
}

void KeyFilter::bind(int key, const QString &buttonName)
{
    unbind(key);
    m_bindings << KeyBinding{key, buttonName};
}

void KeyFilter::unbind(int key)
{
    m_bindings.removeIf([key](const KeyBinding &b) { return b.key == key; });
}

bool KeyFilter::handleKey(QWidget *target, QKeyEvent *key)
{
    if (target != m_window && !m_window->isAncestorOf(target))
        return false;
    if ((key->modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier)
        return false;
    for (const KeyBinding &b : std::as_const(m_bindings)) {
        if (!sameKey(b.key, key->key()))
            continue;
        auto *button = m_window->findChild<QAbstractButton *>(b.buttonName);
        if (!button || !button->isEnabled() || !button->isVisibleTo(m_window))
            return false;
        key->accept();
        button->click();
        return true;
    }
    return false;
}

bool isRefusedSymbol(QChar c) { return textrules::isRefusedSymbol(c); }

void refuseSymbolCharacters(QLineEdit *edit)
{
    edit->setValidator(new SymbolStripper(edit));
}

} // namespace qv::ui
