/*
 * Parses the grid's filter expressions into a tree of condition nodes and tests rows against it.
 * The Parser first splits the whole text into tokens, then descends by precedence: or binds
 * loosest, then and, then not, then a parenthesised group or one test (comparison, like, or is
 * null). Field names are turned into indexes into the field list given to parse, so the row
 * accessor passed to matches must use the same order. Evaluation uses three-valued logic in which
 * a null operand makes a test Unknown, and a row matches only when the root gives True.
 */
#include "widgets/GridFilter.h"

#include "common/Money.h"

#include <QDate>
#include <QRegularExpression>
#include <optional>
#include <vector>

namespace qv::ui {

// This is the text a value is matched as. Null gives a null string, Money gives its toFixed2 form,
// a QDate gives "yyyy-MM-dd" as the date columns show it, and anything else gives QVariant's own
// string conversion.
QString searchText(const QVariant &value)
{
    if (value.isNull())
        return QString();
    if (value.metaType() == QMetaType::fromType<Money>())
        return value.value<Money>().toFixed2();
    if (value.metaType().id() == QMetaType::QDate)
        return value.toDate().toString(QStringLiteral("yyyy-MM-dd"));
    return value.toString();
}

namespace {

// Unknown comes from testing a null value. It passes up through and, or and not unless the other
// side of an and or or settles the result.
enum class Tri { False, True, Unknown };

Tri fromBool(bool b) { return b ? Tri::True : Tri::False; }

enum class CompareOp { Eq, Ne, Lt, Gt, Le, Ge };

// An operand: a field of the row or a literal.
struct Operand {
    // The operand is read from the row when field is 0 or more, and from literal when field is -1.
    int field = -1; // index into the row, or -1 for a literal
    QVariant literal;
    bool numberLiteral = false;
};

// Only built-in integer and floating types count as numbers. Numeric text such as "100" does not,
// so two texts are still compared as texts.
bool isNumberType(const QVariant &v)
{
    switch (v.metaType().id()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Double:
    case QMetaType::Float:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Long:
    case QMetaType::ULong:
        return true;
    default:
        return false;
    }
}

bool isMoney(const QVariant &v) { return v.metaType() == QMetaType::fromType<Money>(); }

// Converts the other side of a comparison with an amount. Signed integers go through fromYuan,
// floating values through fromSpreadsheetNumber, and texts through Money::parse. Any other type,
// or text that does not parse, gives nullopt, and the comparison then falls back to text.
std::optional<Money> toMoney(const QVariant &v)
{
    if (isMoney(v))
        return v.value<Money>();
    switch (v.metaType().id()) {
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::Short:
    case QMetaType::Long:
        return Money::fromYuan(v.toLongLong());
    case QMetaType::Double:
    case QMetaType::Float:
        return Money::fromSpreadsheetNumber(v.toDouble());
    case QMetaType::QString:
        return Money::parse(v.toString());
    default:
        return std::nullopt;
    }
}

// Text is trimmed before conversion, so " 12.5 " compares as 12.5. Text that is not a number gives
// nullopt, and the caller then compares as text.
std::optional<double> toNumber(const QVariant &v)
{
    if (isNumberType(v))
        return v.toDouble();
    if (v.metaType().id() == QMetaType::QString) {
        bool ok = false;
        const double d = v.toString().trimmed().toDouble(&ok);
        if (ok)
            return d;
    }
    return std::nullopt;
}

// Every operator is built from == and < alone, so Money needs only those two. Gt swaps the
// operands, Le means "not greater" and Ge means "not less".
template <typename T>
bool applyOp(CompareOp op, const T &a, const T &b)
{
    switch (op) {
    case CompareOp::Eq: return a == b;
    case CompareOp::Ne: return !(a == b);
    case CompareOp::Lt: return a < b;
    case CompareOp::Gt: return b < a;
    case CompareOp::Le: return !(b < a);
    case CompareOp::Ge: return !(a < b);
    }
    return false;
}

// Picks how to compare from the operand types. Amounts come first and both sides must convert to
// Money. Plain numbers come next. Otherwise, or when a conversion fails, the searchText forms are
// compared ignoring case. For example, k_ye > 100 with k_ye a Money compares exact amounts, while
// 'abc' = 'ABC' is True as text.
Tri compareValues(const QVariant &a, const QVariant &b, CompareOp op)
{
    if (a.isNull() || b.isNull())
        return Tri::Unknown;
    if (isMoney(a) || isMoney(b)) {
        const auto ma = toMoney(a);
        const auto mb = toMoney(b);
        if (ma && mb)
            return fromBool(applyOp(op, *ma, *mb));
    } else if (isNumberType(a) || isNumberType(b)) {
        const auto na = toNumber(a);
        const auto nb = toNumber(b);
        if (na && nb)
            return fromBool(applyOp(op, *na, *nb));
    }
    // The sign of QString::compare against 0 decides the result, so between texts '10' < '9' is
    // True.
    const int c = QString::compare(searchText(a), searchText(b), Qt::CaseInsensitive);
    return fromBool(applyOp(op, c, 0));
}

// Turns a like pattern into a regular expression that must match the whole text: % becomes .*, _
// becomes ., and every other character is escaped. For example, 'a_c%' becomes \Aa.c.*\z. Case is
// ignored and . also matches line breaks. No escape is provided for a literal % or _.
QRegularExpression likePattern(const QString &pattern)
{
    QString rx;
    rx.reserve(pattern.size() * 2 + 4);
    rx += QLatin1String("\\A");
    for (QChar c : pattern) {
        if (c == QLatin1Char('%'))
            rx += QLatin1String(".*");
        else if (c == QLatin1Char('_'))
            rx += QLatin1Char('.');
        else
            rx += QRegularExpression::escape(QString(c));
    }
    rx += QLatin1String("\\z");
    QRegularExpression re(rx, QRegularExpression::CaseInsensitiveOption | QRegularExpression::DotMatchesEverythingOption);
    // The expression is compiled once at parse time and then reused for every row the filter
    // tests.
    re.optimize();
    return re;
}

} // namespace

// A node of the parsed condition. Nodes are built only by the Parser and are const afterwards,
// with children held through shared_ptr.
struct RowCondition::Node {
    enum class Kind { And, Or, Not, Compare, Like, IsNull };
    Kind kind = Kind::Compare;
    std::shared_ptr<const Node> left, right; // And/Or: both; Not: left
    Operand a, b;                            // Compare: both; Like, IsNull: a
    CompareOp op = CompareOp::Eq;
    QRegularExpression like;
    bool negated = false;                    // Like: not like; IsNull: is not null

    using Row = std::function<QVariant(int field)>;

    QVariant valueOf(const Operand &o, const Row &row) const
    {
        if (o.field < 0)
            return o.literal;
        return row(o.field);
    }

    // And returns False as soon as either side is False, even when the other is Unknown, and the
    // right side is evaluated only if the left does not settle it; Or does the same with True. For
    // a row where k_km is null, "k_km = 'a' or k_ye > 1" is True when k_ye is 2 and Unknown when
    // it is 0, so in the second case the row is not shown.
    Tri eval(const Row &row) const
    {
        switch (kind) {
        case Kind::And: {
            const Tri l = left->eval(row);
            if (l == Tri::False)
                return Tri::False;
            const Tri r = right->eval(row);
            if (r == Tri::False)
                return Tri::False;
            return (l == Tri::True && r == Tri::True) ? Tri::True : Tri::Unknown;
        }
        case Kind::Or: {
            const Tri l = left->eval(row);
            if (l == Tri::True)
                return Tri::True;
            const Tri r = right->eval(row);
            if (r == Tri::True)
                return Tri::True;
            return (l == Tri::False && r == Tri::False) ? Tri::False : Tri::Unknown;
        }
        case Kind::Not: {
            const Tri v = left->eval(row);
            // Not of Unknown stays Unknown, so "not (k_km = 'a')" also leaves out rows where k_km
            // is null.
            return v == Tri::Unknown ? v : fromBool(v == Tri::False);
        }
        case Kind::Compare:
            return compareValues(valueOf(a, row), valueOf(b, row), op);
        case Kind::Like: {
            const QVariant v = valueOf(a, row);
            // A null value makes both like and not like Unknown, so a null never passes either
            // test.
            if (v.isNull())
                return Tri::Unknown;
            return fromBool(like.match(searchText(v)).hasMatch() != negated);
        }
        case Kind::IsNull:
            // Only this test can be True for a null value, and it is never Unknown.
            return fromBool(valueOf(a, row).isNull() != negated);
        }
        return Tri::Unknown;
    }
};

namespace {

// pos is the index in the source where the token starts. It feeds the 1-based character number in
// error messages, and the End token carries the source length.
struct Token {
    enum class Type { End, Ident, Text, Number, Op, LParen, RParen };
    Type type = Type::End;
    QString text; // identifier (as written), text literal (unquoted), number, operator
    int pos = 0;
};

class Parser {
public:
    // Used once: run tokenizes the text and then parses it, with m_pos only ever moving forward.
    Parser(const QString &src, const QStringList &fields) : m_src(src), m_fields(fields) {}

    std::shared_ptr<const RowCondition::Node> run()
    {
        if (!tokenize())
            return nullptr;
        auto root = parseOr();
        if (!root)
            return nullptr;
        // After a complete parse, anything left over is an error. In "a = 1 b" the parse stops at
        // b.
        if (peek().type != Token::Type::End) {
            fail(QStringLiteral("多余的内容“%1”").arg(peek().text), peek().pos);
            return nullptr;
        }
        return root;
    }

    QString error() const { return m_error; }

private:
    using NodePtr = std::shared_ptr<const RowCondition::Node>;
    using Node = RowCondition::Node;

    // Only the first message is kept, so a later failure cannot replace the one that points at the
    // real cause.
    void fail(const QString &what, int pos)
    {
        if (m_error.isEmpty())
            m_error = QStringLiteral("筛选条件有误：%1（第 %2 个字符）").arg(what).arg(pos + 1);
    }

    bool tokenize()
    {
        const int n = int(m_src.size());
        int i = 0;
        while (i < n) {
            const QChar c = m_src.at(i);
            if (c.isSpace()) {
                ++i;
                continue;
            }
            Token t;
            t.pos = i;
            if (c == QLatin1Char('(') || c == QLatin1Char(')')) {
                t.type = c == QLatin1Char('(') ? Token::Type::LParen : Token::Type::RParen;
                t.text = c;
                ++i;
            } else if (c == QLatin1Char('\'')) {
                t.type = Token::Type::Text;
                ++i;
                bool closed = false;
                while (i < n) {
                    // Inside quotes, a doubled quote stands for one quote: 'it''s' reads as it's.
                    if (m_src.at(i) == QLatin1Char('\'')) {
                        if (i + 1 < n && m_src.at(i + 1) == QLatin1Char('\'')) {
                            t.text += QLatin1Char('\'');
                            i += 2;
                            continue;
                        }
                        closed = true;
                        ++i;
                        break;
                    }
                    t.text += m_src.at(i++);
                }
                if (!closed) {
                    fail(QStringLiteral("文字缺少结束的单引号"), t.pos);
                    return false;
                }
            } else if (c.isDigit() || (c == QLatin1Char('.') && i + 1 < n && m_src.at(i + 1).isDigit())) {
                t.type = Token::Type::Number;
                while (i < n && (m_src.at(i).isDigit() || m_src.at(i) == QLatin1Char('.')))
                    t.text += m_src.at(i++);
            } else if (c.isLetter() || c == QLatin1Char('_')) {
                t.type = Token::Type::Ident;
                while (i < n && (m_src.at(i).isLetterOrNumber() || m_src.at(i) == QLatin1Char('_')))
                    t.text += m_src.at(i++);
            } else if (c == QLatin1Char('[')) {
                // A bracketed name may hold spaces or symbols. "[ k ye ]" names the field "k ye",
                // with the outer spaces trimmed.
                t.type = Token::Type::Ident;
                const int close = int(m_src.indexOf(QLatin1Char(']'), i + 1));
                if (close < 0) {
                    fail(QStringLiteral("字段名缺少“]”"), i);
                    return false;
                }
                t.text = m_src.mid(i + 1, close - i - 1).trimmed();
                i = close + 1;
            } else if (c == QLatin1Char('-') && i + 1 < n
                       && (m_src.at(i + 1).isDigit() || m_src.at(i + 1) == QLatin1Char('.'))
                       && (m_tokens.isEmpty() || m_tokens.last().type == Token::Type::Op
                           || m_tokens.last().type == Token::Type::LParen)) {
                // A minus is read as a sign only at the start or after an operator or "(", as in
                // "k_ye > -5". Anywhere else it fails as an unrecognised character, since there is
                // no subtraction.
                t.type = Token::Type::Number;
                t.text = c;
                ++i;
                while (i < n && (m_src.at(i).isDigit() || m_src.at(i) == QLatin1Char('.')))
                    t.text += m_src.at(i++);
            } else {
                // Two-character operators are tried before their one-character prefixes, so "<="
                // is not read as "<" followed by "=".
                static const QStringList ops = {QStringLiteral("<>"), QStringLiteral("!="), QStringLiteral("<="),
                                                QStringLiteral(">="), QStringLiteral("="), QStringLiteral("<"),
                                                QStringLiteral(">")};
                for (const QString &op : ops) {
                    if (QStringView(m_src).mid(i).startsWith(op)) {
                        t.type = Token::Type::Op;
                        t.text = op;
                        i += int(op.size());
                        break;
                    }
                }
                // Any other character, such as "+" or ";", stops tokenizing with a message that
                // gives its position.
                if (t.type != Token::Type::Op) {
                    fail(QStringLiteral("无法识别的字符“%1”").arg(c), i);
                    return false;
                }
            }
            m_tokens << t;
        }
        // The closing End token lets peek and take look one step past the last real token without
        // running off the list.
        Token end;
        end.pos = n;
        m_tokens << end;
        return true;
    }

    const Token &peek() const { return m_tokens.at(m_pos); }
    // Never moves past End: taking at the end returns End again, so a parse that runs out of text
    // sees End and reports the condition as incomplete.
    Token take() { return m_tokens.at(m_pos < m_tokens.size() - 1 ? m_pos++ : m_pos); }

    // Keywords are identifiers compared ignoring case, so AND, And and and are the same word.
    bool isKeyword(const Token &t, const char *word) const
    {
        return t.type == Token::Type::Ident && t.text.compare(QLatin1String(word), Qt::CaseInsensitive) == 0;
    }

    // Left-associative: "a or b or c" builds Or(Or(a, b), c). It returns nullptr as soon as either
    // side fails, leaving the message in m_error.
    NodePtr parseOr()
    {
        NodePtr left = parseAnd();
        while (left && isKeyword(peek(), "or")) {
            take();
            NodePtr right = parseAnd();
            if (!right)
                return nullptr;
            auto node = std::make_shared<Node>();
            node->kind = Node::Kind::Or;
            node->left = left;
            node->right = right;
            left = node;
        }
        return left;
    }

    // Binds tighter than or, so "x or y and z" means x or (y and z).
    NodePtr parseAnd()
    {
        NodePtr left = parseNot();
        while (left && isKeyword(peek(), "and")) {
            take();
            NodePtr right = parseNot();
            if (!right)
                return nullptr;
            auto node = std::make_shared<Node>();
            node->kind = Node::Kind::And;
            node->left = left;
            node->right = right;
            left = node;
        }
        return left;
    }

    // Not may repeat ("not not x") and applies to the smallest group after it: "not a = 1 or b =
    // 2" is (not a = 1) or b = 2.
    NodePtr parseNot()
    {
        if (isKeyword(peek(), "not")) {
            take();
            NodePtr inner = parseNot();
            if (!inner)
                return nullptr;
            auto node = std::make_shared<Node>();
            node->kind = Node::Kind::Not;
            node->left = inner;
            return node;
        }
        return parsePrimary();
    }

    NodePtr parsePrimary()
    {
        // A missing ")" is reported at the position of the "(" it should close.
        if (peek().type == Token::Type::LParen) {
            const Token open = take();
            NodePtr inner = parseOr();
            if (!inner)
                return nullptr;
            if (peek().type != Token::Type::RParen) {
                fail(QStringLiteral("缺少与之配对的“)”"), open.pos);
                return nullptr;
            }
            take();
            return inner;
        }
        return parseComparison();
    }

    // Takes exactly one token, and a field name or a literal is the only token it accepts.
    std::optional<Operand> parseOperand()
    {
        const Token t = take();
        Operand o;
        switch (t.type) {
        case Token::Type::Text:
            o.literal = t.text;
            return o;
        case Token::Type::Number: {
            if (t.text.count(QLatin1Char('.')) > 1) {
                fail(QStringLiteral("数字“%1”不正确").arg(t.text), t.pos);
                return std::nullopt;
            }
            // Kept exact: an amount literal when it has at most four decimals.
            if (const auto m = Money::parse(t.text))
                o.literal = QVariant::fromValue(*m);
            else
                o.literal = t.text.toDouble();
            o.numberLiteral = true;
            return o;
        }
        case Token::Type::Ident: {
            static const QStringList reserved = {QStringLiteral("and"), QStringLiteral("or"), QStringLiteral("not"),
                                                 QStringLiteral("like"), QStringLiteral("is"), QStringLiteral("null")};
            // Keywords cannot be operands, even inside brackets, so "a = and" and "[not] = 1" are
            // refused with the word named in the message.
            if (reserved.contains(t.text, Qt::CaseInsensitive)) {
                fail(QStringLiteral("此处应为字段、文字或数字，而不是“%1”").arg(t.text), t.pos);
                return std::nullopt;
            }
            // Field names match ignoring case and the first match wins. Only the index is stored,
            // so the values given to matches must follow this field order.
            for (int i = 0; i < m_fields.size(); ++i) {
                if (m_fields.at(i).compare(t.text, Qt::CaseInsensitive) == 0) {
                    o.field = i;
                    return o;
                }
            }
            fail(QStringLiteral("没有字段“%1”").arg(t.text), t.pos);
            return std::nullopt;
        }
        // Reached when the text ends where an operand is needed, as in "k_ye >".
        case Token::Type::End:
            fail(QStringLiteral("条件不完整"), t.pos);
            return std::nullopt;
        default:
            fail(QStringLiteral("此处应为字段、文字或数字，而不是“%1”").arg(t.text), t.pos);
            return std::nullopt;
        }
    }

    // After the first operand, one of three forms must follow: is [not] null, [not] like
    // 'pattern', or an operator with a second operand. For example, "k_km not like '%a%'" gives a
    // Like node with negated set. The pattern must be quoted text, so a field after like is
    // refused.
    NodePtr parseComparison()
    {
        const auto a = parseOperand();
        if (!a)
            return nullptr;
        auto node = std::make_shared<Node>();
        node->a = *a;
        const Token t = peek();

        if (isKeyword(t, "is")) {
            take();
            node->kind = Node::Kind::IsNull;
            if (isKeyword(peek(), "not")) {
                take();
                node->negated = true;
            }
            if (!isKeyword(peek(), "null")) {
                fail(QStringLiteral("“is”之后应为“null”或“not null”"), peek().pos);
                return nullptr;
            }
            take();
            return node;
        }

        bool notLike = false;
        // Here not can only introduce not like, so "k not = 1" is refused.
        if (isKeyword(t, "not")) {
            take();
            if (!isKeyword(peek(), "like")) {
                fail(QStringLiteral("“not”之后应为“like”"), peek().pos);
                return nullptr;
            }
            notLike = true;
        }
        if (isKeyword(peek(), "like")) {
            const Token likeToken = take();
            const Token pattern = take();
            if (pattern.type != Token::Type::Text) {
                // When the text ends right after like, the error points at the like itself rather
                // than past the end of the text.
                fail(QStringLiteral("“like”之后应为用单引号括起的文字"), pattern.type == Token::Type::End ? likeToken.pos : pattern.pos);
                return nullptr;
            }
            node->kind = Node::Kind::Like;
            node->negated = notLike;
            node->like = likePattern(pattern.text);
            return node;
        }

        // For example, "k_km 'a'" fails here with a message naming 'a' as the token found where an
        // operator was expected.
        if (t.type != Token::Type::Op) {
            fail(t.type == Token::Type::End ? QStringLiteral("条件不完整，缺少比较符")
                                            : QStringLiteral("此处应为比较符，而不是“%1”").arg(t.text),
                 t.pos);
            return nullptr;
        }
        take();
        static const QHash<QString, CompareOp> ops = {
            {QStringLiteral("="), CompareOp::Eq},  {QStringLiteral("<>"), CompareOp::Ne},
            {QStringLiteral("!="), CompareOp::Ne}, {QStringLiteral("<"), CompareOp::Lt},
            {QStringLiteral(">"), CompareOp::Gt},  {QStringLiteral("<="), CompareOp::Le},
            {QStringLiteral(">="), CompareOp::Ge},
        };
        node->kind = Node::Kind::Compare;
        // The tokenizer makes Op tokens only from the same seven operators, so this lookup always
        // finds one.
        node->op = ops.value(t.text);
        const auto b = parseOperand();
        if (!b)
            return nullptr;
        node->b = *b;
        return node;
    }

    QString m_src;
    QStringList m_fields;
    QList<Token> m_tokens;
    int m_pos = 0;
    QString m_error;
};

} // namespace

// Blank text is refused with its own message instead of being parsed, so a caller that wants an
// empty expression to clear the filter must check for it before calling parse. On any failure
// m_root stays null and m_error holds the message.
RowCondition RowCondition::parse(const QString &expression, const QStringList &fields)
{
    RowCondition c;
    if (expression.trimmed().isEmpty()) {
        c.m_error = QStringLiteral("筛选条件为空");
        return c;
    }
    Parser p(expression, fields);
    c.m_root = p.run();
    if (!c.m_root)
        c.m_error = p.error();
    return c;
}

bool RowCondition::matches(const QVariantList &row) const
{
    // QList::value gives a null QVariant for an index past the end of the row. A short row
    // therefore reads the missing fields as null: comparisons on them are Unknown and is null is
    // True.
    return matches([&row](int field) { return row.value(field); });
}

bool RowCondition::matches(const std::function<QVariant(int field)> &valueOfField) const
{
    // Only True matches, so rows that evaluate to False or Unknown are filtered out, and a
    // condition that failed to parse matches no row.
    return m_root && m_root->eval(valueOfField) == Tri::True;
}

} // namespace qv::ui
