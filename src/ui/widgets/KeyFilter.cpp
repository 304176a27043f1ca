#include "widgets/KeyFilter.h"

#include "common/TextRules.h"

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

// Drops the refused characters from whatever is typed or pasted.
class SymbolStripper : public QValidator {
public:
    using QValidator::QValidator;

    State validate(QString &input, int &pos) const override
    {
        QString kept;
        kept.reserve(input.size());
        int newPos = pos;
        for (int i = 0; i < input.size(); ++i) {
            if (isRefusedSymbol(input.at(i))) {
                if (i < pos)
                    --newPos;
                continue;
            }
            kept += input.at(i);
        }
        if (kept.size() != input.size()) {
            input = kept;
            pos = qMax(0, newPos);
        }
        return Acceptable;
    }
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
