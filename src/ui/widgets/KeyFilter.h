#pragma once

#include <QList>
#include <QObject>
#include <QString>

class QKeyEvent;
class QLineEdit;
class QWidget;

namespace qv::ui {

// One key of a window bound to one of its buttons, found by objectName.
struct KeyBinding {
    int key = 0;        // Qt::Key_F5, Qt::Key_Escape, ... (Key_Return also covers Key_Enter)
    QString buttonName; // objectName of a QAbstractButton inside the window
};

// The window-wide function keys: F5 saves or confirms, Esc leaves, F2 queries, F3 adds,
// F4 modifies, Del deletes. A window installs one filter for all of them:
//
//     KeyFilter::install(this, {{Qt::Key_F5, "btnOK"}, {Qt::Key_Escape, "btnCancel"}});
//
// The filter sees a key before the focused control does (it watches the application's key
// presses and keeps those aimed at the window or a control inside it). A bound key clicks
// its button only while that button is visible and enabled; then the key is consumed.
// Otherwise — and for every unbound key, or a bound key with Ctrl/Alt/Shift held — the key
// goes on to the focused control as usual. Popups (drop-down lists) and other windows,
// modal children included, are not the window: their keys are left alone.
class KeyFilter : public QObject {
    Q_OBJECT
public:
    // Creates the filter as a child of `window` (it goes away with the window).
    static KeyFilter *install(QWidget *window, const QList<KeyBinding> &bindings);

    KeyFilter(QWidget *window, const QList<KeyBinding> &bindings);
    ~KeyFilter() override;

    // Adds or replaces the binding of a key.
    void bind(int key, const QString &buttonName);
    void unbind(int key);
    QList<KeyBinding> bindings() const { return m_bindings; }

    // Clicks the button bound to `key` when `target` lies in the window and the button is
    // visible and enabled; true when the key was used.
    bool handleKey(QWidget *target, QKeyEvent *key);

private:
    QWidget *m_window;
    QList<KeyBinding> m_bindings;
};

// True for the characters name, code and password boxes refuse: codes 33 to 47
// ("!" to "/"), "?" and "@".
bool isRefusedSymbol(QChar c);

// Makes `edit` discard those characters as they are typed (and drop them from pasted text).
// Replaces any validator the edit had.
void refuseSymbolCharacters(QLineEdit *edit);

} // namespace qv::ui
