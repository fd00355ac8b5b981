/*
 * Splits SQL text into tokens and strips comments from it. tokenizeSql walks the text once,
 * skipping blanks and comments, and sorts each run into a string, a quoted identifier, a number, a
 * name or a symbol. stripSqlComments copies the text with each comment turned into a space and
 * quoted runs left untouched. Both share skipQuoted and skipComment, and both report bad input by
 * throwing EngineError(Syntax) through syntaxError. quoteIdentifier goes the other way, wrapping a
 * name for use in SQL text.
 */
#include "SqlLexer.h"

#include "EngineError.h"

#include <QStringList>

namespace marubo::store {

namespace {

// The position is shown 1-based, so index 0 reads as character 1, and the text is shown simplified
// so line breaks in the statement do not split the message.
[[noreturn]] void syntaxError(const QString& what, const QString& text, qsizetype pos,
                              const QString& problem) {
    throw EngineError(EngineError::Kind::Syntax,
                      QStringLiteral("%1の書き方が正しくありません（%2文字目：%3）。\n%4")
                          .arg(what)
                          .arg(pos + 1)
                          .arg(problem, text.simplified()));
}

bool isNameStart(QChar c) {
    return c.isLetter() || c == u'_';
}
bool isNamePart(QChar c) {
    return c.isLetterOrNumber() || c == u'_' || c == u'$';
}
bool isAsciiDigit(QChar c) {
    return c >= u'0' && c <= u'9';
}

// Index just past a quoted run that starts at `i` with `quote`; a doubled quote
// stands for itself. Fills `out` with the unquoted text.
qsizetype skipQuoted(const QString& s, qsizetype i, QChar quote, QChar close, QString& out,
                     const QString& what) {
    const qsizetype start = i;
    ++i;
    while (i < s.size()) {
        if (s[i] == close) {
            // Only a run that opens and closes with the same character can double it: in 'it''s'
            // the pair yields one quote and the run goes on, while a bracketed name ends at its
            // first ']'.
            if (close == quote && i + 1 < s.size() && s[i + 1] == close) {
                out += close;
                i += 2;
                continue;
            }
            return i + 1;
        }
        out += s[i++];
    }
    // Running out of text before the closing character is reported at the opening quote, not at
    // the end.
    syntaxError(what, s, start, QStringLiteral("引用符が閉じていません"));
}

qsizetype skipComment(const QString& s, qsizetype i, const QString& what) {
    // Callers come here only after commentStartsAt, so a '-' means a '--' comment, which runs up
    // to the newline and leaves it in place.
    if (s[i] == u'-') {
        while (i < s.size() && s[i] != u'\n')
            ++i;
        return i;
    }
    const qsizetype end = s.indexOf(QStringLiteral("*/"), i + 2);
    if (end < 0)
        syntaxError(what, s, i, QStringLiteral("コメントが閉じていません"));
    return end + 2;
}

bool commentStartsAt(const QString& s, qsizetype i) {
    return i + 1 < s.size() &&
           ((s[i] == u'/' && s[i + 1] == u'*') || (s[i] == u'-' && s[i + 1] == u'-'));
}

} // namespace

std::vector<SqlToken> tokenizeSql(const QString& s, const QString& what) {
    std::vector<SqlToken> tokens;
    qsizetype i = 0;
    while (i < s.size()) {
        const QChar c = s[i];
        // Control characters below 32 count as blanks, whatever isSpace says of them.
        if (c.isSpace() || c.unicode() < 32) {
            ++i;
            continue;
        }
        if (commentStartsAt(s, i)) {
            i = skipComment(s, i, what);
            continue;
        }
        SqlToken token;
        token.pos = i;
        if (c == u'\'') {
            token.kind = SqlToken::Kind::String;
            i = skipQuoted(s, i, c, c, token.text, what);
        } else if (c == u'"') {
            token.kind = SqlToken::Kind::QuotedIdentifier;
            i = skipQuoted(s, i, c, c, token.text, what);
        } else if (c == u'[') {
            token.kind = SqlToken::Kind::QuotedIdentifier;
            i = skipQuoted(s, i, c, u']', token.text, what);
        } else if (isAsciiDigit(c) || (c == u'.' && i + 1 < s.size() && isAsciiDigit(s[i + 1]))) {
            token.kind = SqlToken::Kind::Number;
            const qsizetype start = i;
            while (i < s.size() && isAsciiDigit(s[i]))
                ++i;
            if (i < s.size() && s[i] == u'.') {
                ++i;
                while (i < s.size() && isAsciiDigit(s[i]))
                    ++i;
            }
            // An exponent is taken only when a digit follows the 'e' and its optional sign, so
            // '1e' gives the number '1' and then the name 'e'.
            if (i < s.size() && (s[i] == u'e' || s[i] == u'E')) {
                qsizetype j = i + 1;
                if (j < s.size() && (s[j] == u'+' || s[j] == u'-'))
                    ++j;
                if (j < s.size() && isAsciiDigit(s[j])) {
                    i = j;
                    while (i < s.size() && isAsciiDigit(s[i]))
                        ++i;
                }
            }
            token.text = s.mid(start, i - start);
        } else if (isNameStart(c)) {
            token.kind = SqlToken::Kind::Identifier;
            const qsizetype start = i;
            while (i < s.size() && isNamePart(s[i]))
                ++i;
            token.text = s.mid(start, i - start);
        } else {
            token.kind = SqlToken::Kind::Symbol;
            static const QStringList pairs = {QStringLiteral("<>"), QStringLiteral("<="),
                                              QStringLiteral(">="), QStringLiteral("!="),
                                              QStringLiteral("==")};
            // Two-character operators are tried first so '<=' stays one token instead of '<' and
            // '='.
            const QString two = s.mid(i, 2);
            if (pairs.contains(two)) {
                token.text = two;
                i += 2;
            } else if (QStringLiteral("(),;=<>+-*/.%|").contains(c)) {
                token.text = c;
                ++i;
            } else {
                syntaxError(what, s, i, QStringLiteral("使えない文字「%1」").arg(c));
            }
        }
        tokens.push_back(std::move(token));
    }
    // The list always ends with a token positioned at the text's length, also for empty input.
    SqlToken end;
    end.pos = s.size();
    tokens.push_back(end);
    return tokens;
}

QString stripSqlComments(const QString& s, const QString& what) {
    QString out;
    out.reserve(s.size());
    qsizetype i = 0;
    while (i < s.size()) {
        const QChar c = s[i];
        if (c == u'\'' || c == u'"' || c == u'[') {
            QString ignored;
            const qsizetype end = skipQuoted(s, i, c, c == u'[' ? u']' : c, ignored, what);
            out += s.mid(i, end - i);
            i = end;
        } else if (commentStartsAt(s, i)) {
            i = skipComment(s, i, what);
            out += u' ';
        } else {
            out += c;
            ++i;
        }
    }
    return out;
}

// Example: the name a"b comes out as "a""b".
QString quoteIdentifier(const QString& name) {
    QString quoted;
    quoted.reserve(name.size() + 2);
    quoted += QLatin1Char('"');
    for (const QChar c : name) {
        if (c == u'"')
            quoted += QLatin1Char('"'); // a quote inside is doubled
        quoted += c;
    }
    quoted += QLatin1Char('"');
    return quoted;
}

} // namespace marubo::store
