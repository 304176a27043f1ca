#pragma once

#include <QString>
#include <QStringList>
#include <QVariant>
#include <functional>
#include <memory>

namespace qv::ui {

// A row condition over loaded grid rows, parsed from a small expression language:
//
//     k_kmlx = '1' and (k_km like '%现金%' or not k_ye <= 100) and k_jm is not null
//
// Comparisons = <> != < > <= >= between fields, 'texts' ('' for a quote inside) and numbers;
// like with % (any run) and _ (one character); is null / is not null; and, or, not,
// parentheses. Keywords and texts compare case-insensitively. An amount (qv::Money) compares
// exactly with a number or a text that reads as an amount; numbers compare as numbers;
// anything else compares as text. A comparison with a null value is unknown, and a row is
// kept only when its condition is true (as in SQL).
class RowCondition {
public:
    struct Node;

    // Parses `expression` for rows whose values come in the order of `fields`.
    // On failure the condition is invalid and errorMessage() says what is wrong.
    static RowCondition parse(const QString &expression, const QStringList &fields);

    bool isValid() const { return m_root != nullptr; }
    QString errorMessage() const { return m_error; }
    bool matches(const QVariantList &row) const;
    // The same for a row whose values are asked for by field index, as the condition needs them.
    bool matches(const std::function<QVariant(int field)> &valueOfField) const;

private:
    std::shared_ptr<const Node> m_root;
    QString m_error;
};

// The text a value is searched and compared by: amounts with two decimals, dates as
// "yyyy-MM-dd", everything else as its text.
QString searchText(const QVariant &value);

} // namespace qv::ui
