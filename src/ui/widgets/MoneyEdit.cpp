/*
 * Provides an amount line edit. A validator rebuilt whenever the decimals or the minus rule change
 * refuses any keystroke that could not be part of an amount. value parses the text into Money, and
 * setValue rounds a Money to the box's decimals before showing it.
 */
#include "widgets/MoneyEdit.h"

#include <QValidator>

namespace qv::ui {

namespace {

// Whole digits kept well inside what Money reads back.
constexpr int kMaxWholeDigits = 13;

class AmountValidator : public QValidator {
public:
    AmountValidator(int decimals, bool allowNegative, QObject *parent)
        : QValidator(parent), m_decimals(decimals), m_allowNegative(allowNegative) {}

    // The validator returns only Invalid or Acceptable, never Intermediate. Partial entries such
    // as "", "-", "." or "12." are therefore accepted and value() reads them. For example, with 2
    // decimals "12.345" is refused at the third fraction digit, and "-5" is refused while
    // negatives are off.
    State validate(QString &input, int &) const override
    {
        int i = 0;
        const int n = int(input.size());
        // A minus is looked for only at position 0; a later '-' fails the digit test.
        if (i < n && input.at(i) == QLatin1Char('-')) {
            if (!m_allowNegative)
                return Invalid;
            ++i;
        }
        int whole = 0, fraction = 0;
        bool point = false;
        for (; i < n; ++i) {
            const QChar c = input.at(i);
            if (c == QLatin1Char('.')) {
                if (point || m_decimals == 0)
                    return Invalid;
                point = true;
            } else if (c.unicode() >= '0' && c.unicode() <= '9') {
                if (point) {
                    if (++fraction > m_decimals)
                        return Invalid;
                } else if (++whole > kMaxWholeDigits) {
                    return Invalid;
                }
            } else {
                return Invalid;
            }
        }
        return Acceptable;
    }

private:
    int m_decimals;
    bool m_allowNegative;
};

} // namespace

MoneyEdit::MoneyEdit(QWidget *parent) : QLineEdit(parent)
{
    setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    updateValidator();
}

Money MoneyEdit::value() const
{
    // Text the validator accepted may still be only a sign or a point, so these cases read as
    // zero. A trailing point is dropped so "12." parses as "12", and a parse failure also gives
    // zero.
    QString t = text().trimmed();
    if (t.isEmpty() || t == QLatin1String("-") || t == QLatin1String(".") || t == QLatin1String("-."))
        return Money();
    if (t.endsWith(QLatin1Char('.')))
        t.chop(1);
    return Money::parse(t, 4).value_or(Money());
}

void MoneyEdit::setValue(Money value)
{
    // Rounds in units to a multiple of 10^(4 - decimals), working on the magnitude so halves go
    // away from zero. With 2 decimals step is 100, so 12350 units become 12400 and -12350 become
    // -12400.
    if (m_decimals < 4) {
        qint64 step = 1;
        for (int i = m_decimals; i < 4; ++i)
            step *= 10;
        const qint64 u = value.units();
        const qint64 mag = (u < 0 ? -u : u);
        const qint64 rounded = (mag + step / 2) / step * step;
        value = Money::fromUnits(u < 0 ? -rounded : rounded);
    }
    // The chops assume toFixed4 ends in a point and four decimals. They drop the unwanted digits,
    // and with 0 decimals the point as well.
    QString s = value.toFixed4();
    if (m_decimals < 4)
        s.chop(4 - m_decimals);
    if (m_decimals == 0)
        s.chop(1); // the point
    setText(s);
}

void MoneyEdit::setDecimals(int decimals)
{
    // Out-of-range values are clamped, e.g. 6 becomes 4 and -1 becomes 0.
    m_decimals = qBound(0, decimals, 4);
    updateValidator();
}

void MoneyEdit::setAllowNegative(bool allow)
{
    m_allowNegative = allow;
    updateValidator();
}

void MoneyEdit::updateValidator()
{
    // The new validator is installed before the old one is deleted, so the edit never holds a
    // deleted validator. A validator set on the edit from outside is deleted too.
    const QValidator *old = validator();
    setValidator(new AmountValidator(m_decimals, m_allowNegative, this));
    delete old;
}

} // namespace qv::ui
