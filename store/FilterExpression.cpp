/*
 * Turns a user's filter text into a tree and then into a parenthesized SQL condition. A
 * recursive-descent Parser reads the lexer's tokens with NOT binding tighter than AND and AND
 * tighter than OR, and builds shared, immutable Nodes. SqlWriter walks that tree and resolves each
 * field name through the caller's resolver. It converts each literal to the type of the field it
 * is compared with and appends one bound value per placeholder to the caller's list, in the order
 * the placeholders appear. Blank text yields no tree and an empty condition.
 */
#include "FilterExpression.h"

#include "EngineError.h"
#include "SqlLexer.h"

#include <cmath>
#include <vector>

namespace marubo::store {

// A compared side: a field when isField is set, otherwise a literal from the text, which is
// invalid for NULL.
struct FilterOperand {
    bool isField = false;
    QString name;     // field name
    QVariant literal; // literal value; invalid for NULL
};

// Or and And hold one child per operand and Not holds one. Compare uses op with left and right,
// and the NULL tests use left only.
struct FilterExpression::Node {
    enum class Kind { Or, And, Not, Compare, IsNull, IsNotNull };
    Kind kind = Kind::Compare;
    std::vector<std::shared_ptr<const Node>> children;
    QString op;
    FilterOperand left, right;
};

namespace {

using Node = FilterExpression::Node;
using NodePtr = std::shared_ptr<const Node>;

// Brackets and NOTs nest at most this deep: the parser and the writer recurse
// once per level, and SQLite refuses deeper expressions anyway.
constexpr int kMaxNesting = 100;

// The filter as it goes into messages: a long text is cut.
QString shownText(const QString& text) {
    constexpr qsizetype kShown = 60;
    // A text of 70 characters is shown as its first 60 followed by an ellipsis.
    return text.size() <= kShown ? text : text.left(kShown) + QStringLiteral("…");
}

class Parser {
public:
    explicit Parser(const QString& text)
        : text_(text), tokens_(tokenizeSql(text, QStringLiteral("フィルタ"))) {}

    NodePtr parseAll() {
        NodePtr root = parseOr();
        if (current().kind != SqlToken::Kind::End)
            fail(QStringLiteral("余分な「%1」があります").arg(current().text));
        return root;
    }

private:
    const SqlToken& current() const { return tokens_[index_]; }
    const SqlToken& peek(qsizetype ahead) const {
        // Looking past the end returns the last token, the End token, so a lookahead never leaves
        // the vector.
        const qsizetype i = qMin<qsizetype>(index_ + ahead, qsizetype(tokens_.size()) - 1);
        return tokens_[i];
    }
    void advance() {
        // Stays on End, so current() is valid after any number of advances.
        if (current().kind != SqlToken::Kind::End)
            ++index_;
    }

    [[noreturn]] void fail(const QString& problem) const {
        throw EngineError(
            EngineError::Kind::Syntax,
            QStringLiteral("フィルタ「%1」の書き方が正しくありません（%2文字目：%3）。")
                .arg(shownText(text_))
                .arg(current().pos + 1)
                .arg(problem));
    }

    // A chain of ORs (or of ANDs) is one node with a child per operand, so
    // that a long chain does not make a deep tree.
    NodePtr parseOr() {
        NodePtr first = parseAnd();
        if (!current().isWord(u"or"))
            return first;
        auto node = std::make_shared<Node>();
        // "a=1 or b=2 or c=3" gives one Or node with three children.
        node->kind = Node::Kind::Or;
        node->children.push_back(std::move(first));
        while (current().isWord(u"or")) {
            advance();
            node->children.push_back(parseAnd());
        }
        return node;
    }

    NodePtr parseAnd() {
        NodePtr first = parseNot();
        if (!current().isWord(u"and"))
            return first;
        auto node = std::make_shared<Node>();
        node->kind = Node::Kind::And;
        node->children.push_back(std::move(first));
        while (current().isWord(u"and")) {
            advance();
            node->children.push_back(parseNot());
        }
        return node;
    }

    NodePtr parseNot() {
        if (current().isWord(u"not")) {
            // The level counts toward the nesting limit, so a long run of NOTs is refused instead
            // of recursing without bound.
            const Nesting level(*this);
            advance();
            auto node = std::make_shared<Node>();
            node->kind = Node::Kind::Not;
            // Recursing into parseNot lets "not not x = 1" nest twice.
            node->children.push_back(parseNot());
            return node;
        }
        return parseTerm();
    }

    NodePtr parseTerm() {
        if (current().isSymbol(u"(")) {
            const Nesting level(*this);
            advance();
            NodePtr inner = parseOr();
            if (!current().isSymbol(u")"))
                fail(QStringLiteral("「)」がありません"));
            advance();
            // The brackets leave no node of their own; the inner expression is returned as it is.
            return inner;
        }
        auto node = std::make_shared<Node>();
        node->left = parseOperand();
        if (current().isWord(u"is")) {
            advance();
            node->kind = Node::Kind::IsNull;
            if (current().isWord(u"not")) {
                advance();
                node->kind = Node::Kind::IsNotNull;
            }
            if (!current().isWord(u"null"))
                fail(QStringLiteral("IS の後に NULL がありません"));
            advance();
            return node;
        }
        static const QStringList operators = {
            QStringLiteral("="), QStringLiteral("=="), QStringLiteral("<>"), QStringLiteral("!="),
            QStringLiteral("<"), QStringLiteral("<="), QStringLiteral(">"),  QStringLiteral(">=")};
        // Only the listed symbols are accepted, so a word such as LIKE after an operand is refused
        // here.
        if (current().kind != SqlToken::Kind::Symbol || !operators.contains(current().text))
            fail(QStringLiteral("比較演算子がありません"));
        node->kind = Node::Kind::Compare;
        node->op = current().text;
        // "==" and "!=" are stored as "=" and "<>", so the writer checks only those two spellings.
        if (node->op == u"==")
            node->op = QStringLiteral("=");
        if (node->op == u"!=")
            node->op = QStringLiteral("<>");
        advance();
        node->right = parseOperand();
        return node;
    }

    FilterOperand parseOperand() {
        FilterOperand operand;
        const SqlToken& token = current();
        bool negative = false;
        // A minus joins only a number that follows it: "-3" gives the integer -3, and "-x" is
        // refused because "-" is not an operand.
        if (token.isSymbol(u"-") && peek(1).kind == SqlToken::Kind::Number) {
            negative = true;
            advance();
        }
        const SqlToken& value = current();
        switch (value.kind) {
        case SqlToken::Kind::Number: {
            bool ok = false;
            // Text with a fraction or beyond the 64-bit range fails toLongLong and is read as a
            // double: "2.50" gives 2.5.
            const qint64 whole = value.text.toLongLong(&ok);
            if (ok)
                operand.literal = QVariant(negative ? -whole : whole);
            else
                operand.literal =
                    QVariant(negative ? -value.text.toDouble() : value.text.toDouble());
            break;
        }
        case SqlToken::Kind::String:
            operand.literal = QVariant(value.text);
            break;
        case SqlToken::Kind::QuotedIdentifier:
            // A quoted identifier is always a field, even when its text is "null".
            operand.isField = true;
            operand.name = value.text;
            break;
        case SqlToken::Kind::Identifier:
            if (value.isWord(u"null")) {
                operand.literal = QVariant();
            } else if (value.isWord(u"true") || value.isWord(u"false")) {
                operand.literal = QVariant(value.isWord(u"true"));
            } else if (value.isWord(u"and") || value.isWord(u"or") || value.isWord(u"not") ||
                       value.isWord(u"is")) {
                // These keywords never stand for a field, so "x = and" is refused.
                fail(QStringLiteral("項目名か値がありません"));
            } else {
                operand.isField = true;
                operand.name = value.text;
            }
            break;
        default:
            fail(QStringLiteral("項目名か値がありません"));
        }
        advance();
        return operand;
    }

    // One more level of brackets or NOT while it lives.
    class Nesting {
    public:
        explicit Nesting(Parser& parser) : parser_(parser) {
            // The depth is raised before the check, and the destructor lowers it again when the
            // level ends.
            if (++parser_.depth_ > kMaxNesting)
                parser_.fail(
                    QStringLiteral("括弧や NOT の入れ子が深すぎます（%1段まで）").arg(kMaxNesting));
        }
        ~Nesting() { --parser_.depth_; }
        Nesting(const Nesting&) = delete;
        Nesting& operator=(const Nesting&) = delete;

    private:
        Parser& parser_;
    };

    QString text_;
    std::vector<SqlToken> tokens_;
    qsizetype index_ = 0;
    int depth_ = 0;
};

void collectNames(const Node& node, QStringList& names) {
    // Children are visited first, and names are added once regardless of case, keeping the
    // spelling first met.
    for (const auto& child : node.children)
        collectNames(*child, names);
    for (const FilterOperand* operand : {&node.left, &node.right})
        if (operand->isField && !names.contains(operand->name, Qt::CaseInsensitive))
            names << operand->name;
}

class SqlWriter {
public:
    // Holds references to its arguments, so it is used only within the call that builds it.
    SqlWriter(const FilterExpression::FieldResolver& resolve, QVariantList& binds,
              const QString& table, const QString& text)
        : resolve_(resolve), binds_(binds), table_(table), text_(text) {}

    QString write(const Node& node) {
        switch (node.kind) {
        case Node::Kind::Or:
        case Node::Kind::And: {
            const QString joiner =
                node.kind == Node::Kind::Or ? QStringLiteral(" OR ") : QStringLiteral(" AND ");
            // One operand after the other: the placeholders are bound left to right.
            QString sql = QStringLiteral("(");
            for (std::size_t i = 0; i < node.children.size(); ++i) {
                if (i > 0)
                    sql += joiner;
                sql += write(*node.children[i]);
            }
            return sql + QLatin1Char(')');
        }
        case Node::Kind::Not:
            return QStringLiteral("(NOT ") + write(*node.children[0]) + QLatin1Char(')');
        case Node::Kind::IsNull:
        case Node::Kind::IsNotNull:
            // A literal tested here is bound as is, so "1 IS NULL" compares a placeholder.
            return QLatin1Char('(') + operand(node.left, node.left.literal) +
                   (node.kind == Node::Kind::IsNull ? QStringLiteral(" IS NULL)")
                                                    : QStringLiteral(" IS NOT NULL)"));
        case Node::Kind::Compare:
            break;
        }
        const FieldDef* leftField = node.left.isField ? field(node.left.name) : nullptr;
        const FieldDef* rightField = node.right.isField ? field(node.right.name) : nullptr;
        // Each literal takes the type of the field on the other side; with no field there it stays
        // as parsed.
        const QVariant leftValue = literalFor(node.left, rightField);
        const QVariant rightValue = literalFor(node.right, leftField);
        // "x = NULL" means "x IS NULL" here, as users of the engine's filters expect;
        // so does "x = ''", empty text being stored as NULL.
        const bool leftNull = !node.left.isField && !leftValue.isValid();
        const bool rightNull = !node.right.isField && !rightValue.isValid();
        // Through literalFor, "name = ''" is converted to NULL and written as ("name" IS NULL).
        // Other operators with NULL keep a bound NULL.
        if ((leftNull || rightNull) && (node.op == u"=" || node.op == u"<>")) {
            const QString other =
                leftNull ? operand(node.right, rightValue) : operand(node.left, leftValue);
            return QLatin1Char('(') + other +
                   (node.op == u"=" ? QStringLiteral(" IS NULL)")
                                    : QStringLiteral(" IS NOT NULL)"));
        }
        const QString left = operand(node.left, leftValue);
        const QString right = operand(node.right, rightValue);
        return QLatin1Char('(') + left + QLatin1Char(' ') + node.op + QLatin1Char(' ') + right +
               QLatin1Char(')');
    }

private:
    const FieldDef* field(const QString& name) {
        // A name the resolver does not know is an error naming the filter, the field and the
        // table.
        const FieldDef* def = resolve_(name);
        if (!def)
            throw EngineError(
                EngineError::Kind::NotFound,
                QStringLiteral("フィルタ「%1」の項目「%2」はテーブル「%3」にありません。")
                    .arg(shownText(text_), name, table_));
        return def;
    }

    // The value of a literal compared with a field, in the field's type; invalid
    // for NULL. Nothing is lost on the way: text is not cut to the field's size
    // and a fraction compared with whole numbers is not rounded.
    QVariant literalFor(const FilterOperand& op, const FieldDef* comparedWith) const {
        if (op.isField || !comparedWith || !op.literal.isValid())
            return op.literal;
        // A fraction compared with an integer field is kept as written, so "qty < 2.5" still
        // matches a qty of 2. A whole value such as 3.0 goes on to conversion.
        if (comparedWith->isInteger() && op.literal.typeId() == QMetaType::Double) {
            const double number = op.literal.toDouble();
            if (number != std::floor(number))
                return op.literal;
        }
        FieldDef unlimited = *comparedWith;
        // With the size set to 0, coerceValue does not cut a long text, so a text longer than the
        // field matches nothing instead of matching a cut prefix.
        unlimited.size = 0;
        try {
            return coerceValue(unlimited, op.literal, table_);
        } catch (const EngineError&) {
            // Keep the literal as written; the comparison then simply fails to match.
            return op.literal;
        }
    }

    // SQL for one operand: a field's name, or a placeholder bound to `value`.
    QString operand(const FilterOperand& op, QVariant value) {
        if (op.isField)
            return quoteIdentifier(field(op.name)->name);
        if (value.typeId() == QMetaType::QDate)
            value = value.toDate().toString(Qt::ISODate);
        binds_ << value;
        return QStringLiteral("?");
    }

    const FilterExpression::FieldResolver& resolve_;
    QVariantList& binds_;
    const QString& table_;
    const QString& text_;
};

} // namespace

FilterExpression FilterExpression::parse(const QString& text) {
    FilterExpression expression;
    expression.text_ = text;
    // Blank text keeps no root: fieldNames() is empty and toSql() returns empty text and adds no
    // binds.
    if (text.trimmed().isEmpty())
        return expression;
    expression.root_ = Parser(text).parseAll();
    return expression;
}

QStringList FilterExpression::fieldNames() const {
    QStringList names;
    if (root_)
        collectNames(*root_, names);
    return names;
}

QString FilterExpression::toSql(const FieldResolver& resolve, QVariantList& binds,
                                const QString& table) const {
    if (!root_)
        return {};
    // Values are appended to binds without clearing it, so entries the caller already holds stay
    // in front.
    return SqlWriter(resolve, binds, table, text_).write(*root_);
}

} // namespace marubo::store
