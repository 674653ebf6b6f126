/*
 * Parses and evaluates report expressions. tokenize splits the text into numbers, quoted texts,
 * bracketed or plain names and single punctuation marks. Parser builds an Expr tree by recursive
 * descent, resolves field names against the template's pipelines in scope, and checks calls
 * against the built-in aggregates or the function registry. Nesting depth is limited both during
 * recursion and across left-leaning operator chains. evaluate walks the tree with an EvalContext
 * that supplies the current row of each pipeline and, for Sum and Count, a range of rows.
 * Arithmetic keeps whole numbers and amounts exact and throws on overflow.
 */
#include "reportengine/ReportEngineModel.h"
#include "reportengine/ReportFunctions.h"

#include "db/DbTypes.h"

#include <limits>

namespace rpt
{
namespace
{

struct Token {
    enum class Kind { End, Number, String, Ident, Bracket, Punct };
    Kind kind = Kind::End;
    QString text;
};

// Turns the expression text into tokens and always appends an End token, so the parser can look
// ahead past the last real token without leaving the vector. An unterminated text, an unclosed "["
// or an unknown character throws ReportError quoting the whole expression.
std::vector<Token> tokenize(const QString& text)
{
    std::vector<Token> tokens;
    qsizetype i = 0;
    const qsizetype n = text.size();
    auto fail = [&text](const QString& what) {
        throw ReportError(QStringLiteral("%1 in the expression \"%2\"").arg(what, text));
    };
    while (i < n) {
        const QChar c = text[i];
        if (c.isSpace()) {
            ++i;
        } else if (c.isDigit()) {
            qsizetype end = i;
            // Dots are taken into numbers without limit. A text like "1.2.3" becomes one token and
            // fails later as a bad number.
            while (end < n && (text[end].isDigit() || text[end] == u'.'))
                ++end;
            tokens.push_back({ Token::Kind::Number, text.mid(i, end - i) });
            i = end;
        } else if (c == u'\'') {
            QString s;
            qsizetype j = i + 1;
            for (;;) {
                if (j >= n)
                    fail(QStringLiteral("Unterminated text"));
                if (text[j] == u'\'') {
                    // Two quotes in a row stand for one quote, so 'it''s' yields it's.
                    if (j + 1 < n && text[j + 1] == u'\'') {
                        s += u'\'';
                        j += 2;
                        continue;
                    }
                    break;
                }
                s += text[j++];
            }
            tokens.push_back({ Token::Kind::String, s });
            i = j + 1;
        } else if (c == u'[') {
            // A bracketed name runs to the first "]", so it may hold spaces or punctuation but no
            // "]".
            const qsizetype close = text.indexOf(u']', i + 1);
            if (close < 0)
                fail(QStringLiteral("Missing \"]\""));
            tokens.push_back({ Token::Kind::Bracket, text.mid(i + 1, close - i - 1) });
            i = close + 1;
        } else if (c.isLetter() || c == u'_') {
            qsizetype end = i;
            while (end < n && (text[end].isLetterOrNumber() || text[end] == u'_'))
                ++end;
            tokens.push_back({ Token::Kind::Ident, text.mid(i, end - i) });
            i = end;
        } else if (QStringView(u"+-*/(),.").contains(c)) {
            tokens.push_back({ Token::Kind::Punct, QString(c) });
            ++i;
        } else {
            fail(QStringLiteral("Unexpected \"%1\"").arg(c));
        }
    }
    tokens.push_back({ Token::Kind::End, QString() });
    return tokens;
}

class Parser
{
public:
    // The parser keeps references to tpl and scope, so both must outlive it. parseExpression uses
    // it only as a temporary.
    Parser(const QString& text, const Template& tpl, const std::vector<int>& scope)
        : m_text(text), m_tokens(tokenize(text)), m_tpl(tpl), m_scope(scope)
    {
    }

    // The whole text must be one additive expression. Leftover tokens, such as the second "2" in
    // "1 2", throw.
    std::unique_ptr<Expr> parse()
    {
        auto e = parseAdditive();
        if (peek().kind != Token::Kind::End)
            fail(QStringLiteral("Unexpected \"%1\"").arg(peek().text));
        return e;
    }

private:
    // Looking past the end returns the final End token rather than reading out of range.
    const Token& peek(int ahead = 0) const { return m_tokens[std::min(m_pos + ahead, m_tokens.size() - 1)]; }
    // Advances the position even past the end, which peek's clamping tolerates.
    Token take() { return m_tokens[std::min(m_pos++, m_tokens.size() - 1)]; }
    bool isPunct(const char* p, int ahead = 0) const
    {
        return peek(ahead).kind == Token::Kind::Punct && peek(ahead).text == QLatin1String(p);
    }
    void expectPunct(const char* p)
    {
        if (!isPunct(p))
            fail(QStringLiteral("\"%1\" expected").arg(QLatin1String(p)));
        ++m_pos;
    }
    [[noreturn]] void fail(const QString& what) const
    {
        throw ReportError(QStringLiteral("%1 in the expression \"%2\"").arg(what, m_text));
    }

    [[noreturn]] void tooDeep() const
    {
        fail(QStringLiteral("Parentheses, signs and operators nested too deeply (more than %1 levels)")
                 .arg(kMaxExpressionDepth));
    }

    // Every level of parentheses, signs and call arguments passes through
    // parseUnary; counting there bounds the parser's recursion.
    class Nesting
    {
    public:
        explicit Nesting(Parser& parser) : m_parser(parser)
        {
            // The destructor decrements the count again, including when a ReportError unwinds the
            // parse, so the count always equals the current parseUnary depth.
            if (++m_parser.m_nesting > kMaxExpressionDepth)
                m_parser.tooDeep();
        }
        ~Nesting() { --m_parser.m_nesting; }
        Nesting(const Nesting&) = delete;
        Nesting& operator=(const Nesting&) = delete;

    private:
        Parser& m_parser;
    };

    // Chains like 1+1+1... grow the tree without recursing here, so its depth
    // is checked as it is built too.
    std::unique_ptr<Expr> checkedDepth(std::unique_ptr<Expr> e) const
    {
        // A node's depth is one more than its deepest argument. For example, 1+2+3 is parsed as
        // (1+2)+3, and the outer node gets depth one more than the inner one.
        for (const std::unique_ptr<Expr>& arg : e->args)
            e->depth = std::max(e->depth, arg->depth + 1);
        if (e->depth > kMaxExpressionDepth)
            tooDeep();
        return e;
    }

    std::unique_ptr<Expr> binary(Expr::Kind kind, std::unique_ptr<Expr> l, std::unique_ptr<Expr> r) const
    {
        auto e = std::make_unique<Expr>();
        e->kind = kind;
        e->args.push_back(std::move(l));
        e->args.push_back(std::move(r));
        return checkedDepth(std::move(e));
    }

    std::unique_ptr<Expr> parseAdditive()
    {
        auto left = parseMultiplicative();
        // The loop makes the operators left-associative, so 8-2-1 is (8-2)-1, which is 5.
        while (isPunct("+") || isPunct("-")) {
            const Expr::Kind kind = take().text == u"+" ? Expr::Kind::Add : Expr::Kind::Subtract;
            left = binary(kind, std::move(left), parseMultiplicative());
        }
        return left;
    }

    std::unique_ptr<Expr> parseMultiplicative()
    {
        auto left = parseUnary();
        // Parsing * and / below + and - gives them precedence, so 1+2*3 is 1+(2*3).
        while (isPunct("*") || isPunct("/")) {
            const Expr::Kind kind = take().text == u"*" ? Expr::Kind::Multiply : Expr::Kind::Divide;
            left = binary(kind, std::move(left), parseUnary());
        }
        return left;
    }

    std::unique_ptr<Expr> parseUnary()
    {
        const Nesting nesting(*this);
        // Signs stack through recursion: "--5" is Negate(Negate(5)). A unary plus adds no node.
        if (isPunct("-")) {
            ++m_pos;
            auto e = std::make_unique<Expr>();
            e->kind = Expr::Kind::Negate;
            e->args.push_back(parseUnary());
            return checkedDepth(std::move(e));
        }
        if (isPunct("+")) {
            ++m_pos;
            return parseUnary();
        }
        return parsePrimary();
    }

    std::unique_ptr<Expr> parsePrimary()
    {
        const Token t = take();
        switch (t.kind) {
        case Token::Kind::Number: {
            auto e = std::make_unique<Expr>();
            bool ok = false;
            // A dot makes a double; otherwise the number is a 64-bit whole number. Digits past
            // that range fail toLongLong and are reported as a bad number.
            if (t.text.contains(u'.')) {
                e->constant = t.text.toDouble(&ok);
            } else {
                e->constant = qint64(t.text.toLongLong(&ok));
            }
            if (!ok)
                fail(QStringLiteral("Bad number \"%1\"").arg(t.text));
            return e;
        }
        case Token::Kind::String: {
            auto e = std::make_unique<Expr>();
            e->constant = t.text;
            return e;
        }
        case Token::Kind::Punct:
            if (t.text == u"(") {
                auto e = parseAdditive();
                expectPunct(")");
                return e;
            }
            // fail never returns, so this case does not fall into the Ident case.
            fail(QStringLiteral("Unexpected \"%1\"").arg(t.text));
        case Token::Kind::Ident:
            // A name directly followed by "(" is a function call. Otherwise, a name or bracketed
            // name is a field, optionally qualified as pipeline.field.
            if (isPunct("("))
                return parseCall(t.text);
            [[fallthrough]];
        case Token::Kind::Bracket:
            if (isPunct(".")) {
                ++m_pos;
                const Token field = take();
                if (field.kind != Token::Kind::Ident && field.kind != Token::Kind::Bracket)
                    fail(QStringLiteral("Field name expected after \"%1.\"").arg(t.text));
                return fieldRef(t.text, field.text);
            }
            return fieldRef(QString(), t.text);
        case Token::Kind::End:
            break;
        }
        fail(QStringLiteral("Unexpected end"));
    }

    std::unique_ptr<Expr> fieldRef(const QString& pipelineName, const QString& fieldName)
    {
        auto e = std::make_unique<Expr>();
        e->kind = Expr::Kind::Field;
        // A qualified name must name a pipeline that is in scope, that is, one that has a current
        // row at this point.
        if (!pipelineName.isEmpty()) {
            const int p = m_tpl.pipelineIndex(pipelineName);
            if (p < 0)
                fail(QStringLiteral("Unknown data pipeline \"%1\"").arg(pipelineName));
            if (std::find(m_scope.begin(), m_scope.end(), p) == m_scope.end())
                fail(QStringLiteral("The data pipeline \"%1\" has no current row here").arg(pipelineName));
            e->pipeline = p;
            e->field = m_tpl.pipelines[p].fieldIndex(fieldName);
        } else {
            // An unqualified name takes the first pipeline in scope order that has a field of that
            // name, so an earlier pipeline hides a same-named field in a later one.
            for (int p : m_scope) {
                e->field = m_tpl.pipelines[p].fieldIndex(fieldName);
                if (e->field >= 0) {
                    e->pipeline = p;
                    break;
                }
            }
        }
        if (e->field < 0)
            fail(QStringLiteral("Unknown field \"%1\"").arg(fieldName));
        return e;
    }

    std::vector<std::unique_ptr<Expr>> parseArguments()
    {
        std::vector<std::unique_ptr<Expr>> args;
        expectPunct("(");
        // "()" gives no arguments. Otherwise, arguments are full additive expressions separated by
        // commas.
        if (isPunct(")")) {
            ++m_pos;
            return args;
        }
        for (;;) {
            args.push_back(parseAdditive());
            if (isPunct(")")) {
                ++m_pos;
                return args;
            }
            expectPunct(",");
        }
    }

    QString constantText(const Expr& e, const QString& function) const
    {
        // Only a quoted text literal is accepted, not an expression that evaluates to text.
        if (e.kind != Expr::Kind::Constant || !std::holds_alternative<QString>(e.constant))
            fail(QStringLiteral("%1 takes quoted names").arg(function));
        return std::get<QString>(e.constant);
    }

    std::unique_ptr<Expr> parseCall(const QString& name)
    {
        auto e = std::make_unique<Expr>();
        e->function = name;
        e->args = parseArguments();
        // Depth is checked before the name is looked up, so a deeply nested call fails on depth
        // even if its name is unknown.
        e = checkedDepth(std::move(e));
        const size_t argc = e->args.size();
        // Names of the built-in aggregates are matched case-insensitively. Sum takes exactly one
        // argument; Count takes none or one.
        if (name.compare(u"Sum", Qt::CaseInsensitive) == 0) {
            if (argc != 1)
                fail(QStringLiteral("Sum takes one argument"));
            e->kind = Expr::Kind::Sum;
        } else if (name.compare(u"Count", Qt::CaseInsensitive) == 0) {
            if (argc > 1)
                fail(QStringLiteral("Count takes at most one argument"));
            e->kind = Expr::Kind::Count;
        } else if (name.compare(u"CriterionValue", Qt::CaseInsensitive) == 0) {
            if (argc != 3)
                fail(QStringLiteral("CriterionValue takes a pipeline, a field and a number"));
            e->kind = Expr::Kind::CriterionValue;
            const QString pipelineName = constantText(*e->args[0], name);
            const QString fieldName = constantText(*e->args[1], name);
            // The pipeline and field are resolved at parse time and need not be in scope, because
            // the value comes from the criteria rather than from a row.
            e->pipeline = m_tpl.pipelineIndex(pipelineName);
            if (e->pipeline < 0)
                fail(QStringLiteral("Unknown data pipeline \"%1\"").arg(pipelineName));
            e->field = m_tpl.pipelines[e->pipeline].fieldIndex(fieldName);
            if (e->field < 0)
                fail(QStringLiteral("Unknown field \"%1\"").arg(fieldName));
            const Expr& n = *e->args[2];
            if (n.kind != Expr::Kind::Constant || !std::holds_alternative<qint64>(n.constant)
                || std::get<qint64>(n.constant) < 1)
                fail(QStringLiteral("CriterionValue counts values from 1"));
            // No criterion holds two thousand million values: past that, every index finds none.
            e->index = int(std::min<qint64>(std::get<qint64>(n.constant), std::numeric_limits<int>::max()));
            // The literal arguments have been read into pipeline, field and index, so they are
            // dropped and never evaluated.
            e->args.clear();
        } else {
            // An instance is created only to read its signature and is discarded. evaluate creates
            // a new one for each call.
            const std::unique_ptr<ReportFunction> function = ReportFunctionRegistry::create(name);
            if (!function)
                fail(QStringLiteral("Unknown function \"%1\"").arg(name));
            ReportFunctionSignature sig;
            if (!parseReportFunctionSignature(function->GetSignature(), sig))
                fail(QStringLiteral("The function \"%1\" has an unreadable declaration").arg(name));
            if (sig.params.size() != argc)
                fail(QStringLiteral("%1 takes %2 argument(s)").arg(name).arg(sig.params.size()));
            e->kind = Expr::Kind::Call;
            e->isFunction = function->IsFunction();
            for (const ReportFunctionParam& p : sig.params)
                e->paramTypes.push_back(p.type.toLower());
        }
        return e;
    }

    QString m_text;
    std::vector<Token> m_tokens;
    size_t m_pos = 0;
    int m_nesting = 0;
    const Template& m_tpl;
    const std::vector<int>& m_scope;
};

[[noreturn]] void cannotCompute(const Value& v)
{
    throw ReportError(QStringLiteral("Cannot compute with the value \"%1\"").arg(displayText(v, QString())));
}

bool isNumber(const Value& v)
{
    return std::holds_alternative<qint64>(v) || std::holds_alternative<double>(v) || std::holds_alternative<Money>(v);
}

// Precondition: v is a number. Any other alternative makes std::get throw.
double toDouble(const Value& v)
{
    if (const auto* i = std::get_if<qint64>(&v))
        return double(*i);
    if (const auto* m = std::get_if<Money>(&v))
        return m->toDouble();
    return std::get<double>(v);
}

Money toMoney(const Value& v)
{
    // A whole number becomes the amount of that many units. For example, 3 becomes the amount 3.00
    // via one unit times 3.
    if (const auto* i = std::get_if<qint64>(&v))
        return Money::fromRaw(Money::kScale) * *i;
    return std::get<Money>(v);
}

[[noreturn]] void outOfRange(Expr::Kind kind, const Value& a, const Value& b)
{
    const QString op = kind == Expr::Kind::Add ? QStringLiteral("+")
        : kind == Expr::Kind::Subtract         ? QStringLiteral("-")
                                               : QStringLiteral("*");
    throw ReportError(QStringLiteral("The result of %1 %2 %3 is out of range")
                          .arg(displayText(a, QString()), op, displayText(b, QString())));
}

// Amounts and whole numbers stay exact, and a result past their range is an
// error rather than a wrapped value.
Value exactArithmetic(Expr::Kind kind, const Value& a, const Value& b)
{
    const bool anyMoney = std::holds_alternative<Money>(a) || std::holds_alternative<Money>(b);
    if (anyMoney) {
        // Sums of amounts, and amounts times whole numbers.
        try {
            // Only amount times whole number reaches here. Amount times amount and anything
            // involving a double are handled as doubles by arithmetic.
            if (kind == Expr::Kind::Multiply)
                return std::holds_alternative<Money>(a) ? std::get<Money>(a) * std::get<qint64>(b)
                                                        : std::get<Money>(b) * std::get<qint64>(a);
            return kind == Expr::Kind::Add ? toMoney(a) + toMoney(b) : toMoney(a) - toMoney(b);
        } catch (const MoneyOverflow&) {
            outOfRange(kind, a, b);
        }
    }
    const qint64 x = std::get<qint64>(a), y = std::get<qint64>(b);
    qint64 result = 0;
    // The builtins report overflow instead of wrapping. For example, the largest qint64 plus 1
    // throws an out-of-range error.
    const bool overflow = kind == Expr::Kind::Add ? __builtin_add_overflow(x, y, &result)
        : kind == Expr::Kind::Subtract            ? __builtin_sub_overflow(x, y, &result)
                                                  : __builtin_mul_overflow(x, y, &result);
    if (overflow)
        outOfRange(kind, a, b);
    return result;
}

Value arithmetic(Expr::Kind kind, const Value& a, const Value& b)
{
    // Text concatenation is checked before NULL, so a text plus an empty value still concatenates,
    // using displayText for both sides.
    if (kind == Expr::Kind::Add && (std::holds_alternative<QString>(a) || std::holds_alternative<QString>(b)))
        return displayText(a, QString()) + displayText(b, QString());
    // Any other operation with an empty operand gives an empty result.
    if (isNull(a) || isNull(b))
        return {};
    if (!isNumber(a))
        cannotCompute(a);
    if (!isNumber(b))
        cannotCompute(b);
    // Division always yields a double, so 7/2 gives 3.5. A zero divisor gives an empty value
    // rather than an error.
    if (kind == Expr::Kind::Divide) {
        const double divisor = toDouble(b);
        if (divisor == 0)
            return {};
        return toDouble(a) / divisor;
    }
    const bool anyFloat = std::holds_alternative<double>(a) || std::holds_alternative<double>(b);
    const bool bothMoney = std::holds_alternative<Money>(a) && std::holds_alternative<Money>(b);
    // Any double operand, or amount times amount, is computed in doubles.
    if (anyFloat || (kind == Expr::Kind::Multiply && bothMoney)) {
        const double x = toDouble(a), y = toDouble(b);
        return kind == Expr::Kind::Add ? x + y : kind == Expr::Kind::Subtract ? x - y : x * y;
    }
    return exactArithmetic(kind, a, b);
}

// Converts an evaluated value to the form a registered function's parameter type expects. Type
// names are compared in lowercase, and an empty value passes as an invalid QVariant.
QVariant argumentFor(const Value& v, const QString& type)
{
    if (isNull(v))
        return {};
    static const QStringList integers
        = { "integer", "longint", "int64", "smallint", "shortint", "word", "byte", "cardinal", "longword" };
    static const QStringList floats = { "double", "extended", "single", "real", "currency" };
    static const QStringList texts = { "string", "ansistring", "widestring", "unicodestring", "char" };
    if (integers.contains(type)) {
        if (const auto* i = std::get_if<qint64>(&v))
            return *i;
        if (isNumber(v)) {
            // Truncated, as a cast would; 2^63 and beyond have no whole number to become.
            const double d = toDouble(v);
            constexpr double kLimit = 9223372036854775808.0;
            // The negated comparison also rejects NaN. Truncation goes toward zero, so 2.9 gives 2
            // and -2.9 gives -2.
            if (!(d >= -kLimit && d < kLimit))
                throw ReportError(QStringLiteral("The value %1 is out of range for an integer argument")
                                      .arg(displayText(v, QString())));
            return qint64(d);
        }
        // Text is parsed as a whole number, and text that does not parse gives 0, as
        // QString::toLongLong does.
        return displayText(v, QString()).trimmed().toLongLong();
    }
    if (floats.contains(type))
        return isNumber(v) ? toDouble(v) : displayText(v, QString()).toDouble();
    if (texts.contains(type))
        return displayText(v, QString());
    if (type == u"boolean")
        return std::holds_alternative<bool>(v) ? std::get<bool>(v) : !displayText(v, QString()).isEmpty();
    if (type == u"tstringlist" || type == u"tstrings")
        return displayText(v, QString()).split(u'\n');
    return valueToVariant(v);
}

// Maps a function's QVariant result back to a Value. Unsigned and 32-bit integers become qint64,
// and types not listed become text.
Value resultValue(const QVariant& v)
{
    if (!v.isValid() || v.isNull())
        return {};
    switch (v.metaType().id()) {
    case QMetaType::Bool:
        return v.toBool();
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
        return qint64(v.toLongLong());
    case QMetaType::Double:
    case QMetaType::Float:
        return v.toDouble();
    case QMetaType::QDate:
        return v.toDate();
    case QMetaType::QDateTime:
        return db::naive(v.toDateTime());
    case QMetaType::QStringList:
        return v.toStringList().join(u'\n');
    default:
        return v.toString();
    }
}

} // namespace

std::unique_ptr<Expr> parseExpression(const QString& text, const Template& tpl, const std::vector<int>& scope)
{
    return Parser(text, tpl, scope).parse();
}

Value evaluate(const Expr& e, EvalContext& c)
{
    switch (e.kind) {
    case Expr::Kind::Constant:
        return e.constant;
    case Expr::Kind::Field: {
        const Row* row = c.current[e.pipeline];
        // A pipeline with no current row yields an empty value for its fields.
        return row ? (*row)[e.field] : Value();
    }
    case Expr::Kind::Negate: {
        const Value v = evaluate(*e.args[0], c);
        if (isNull(v))
            return v;
        // The most negative whole number and amount have no positive twin.
        if (const auto* i = std::get_if<qint64>(&v))
            return exactArithmetic(Expr::Kind::Subtract, qint64(0), *i);
        if (const auto* f = std::get_if<double>(&v))
            return -*f;
        if (const auto* m = std::get_if<Money>(&v))
            return exactArithmetic(Expr::Kind::Subtract, Money(), *m);
        cannotCompute(v);
    }
    case Expr::Kind::Add:
    case Expr::Kind::Subtract:
    case Expr::Kind::Multiply:
    case Expr::Kind::Divide:
        return arithmetic(e.kind, evaluate(*e.args[0], c), evaluate(*e.args[1], c));
    case Expr::Kind::Sum:
    case Expr::Kind::Count: {
        // Without a row range, both Sum and Count give 0.
        if (!c.scopeRows)
            return qint64(0);
        // Count() without an argument counts the rows in [scopeFrom, scopeTo). With an argument,
        // it counts only rows where the argument is not empty.
        if (e.kind == Expr::Kind::Count && e.args.empty())
            return qint64(c.scopeTo - c.scopeFrom);
        const Row* saved = c.current[c.scopePipeline];
        Value total = qint64(0);
        qint64 count = 0;
        for (size_t r = c.scopeFrom; r < c.scopeTo; ++r) {
            // Each row of the range becomes the scope pipeline's current row in turn, so field
            // references in the argument read that row. The saved pointer is put back afterwards.
            c.current[c.scopePipeline] = &(*c.scopeRows)[r];
            const Value v = evaluate(*e.args[0], c);
            if (isNull(v))
                continue;
            ++count;
            if (e.kind == Expr::Kind::Sum) {
                if (!isNumber(v)) {
                    // The current row is restored before throwing, so the context is left as it
                    // was found.
                    c.current[c.scopePipeline] = saved;
                    cannotCompute(v);
                }
                // The total starts as the whole number 0 and takes on the type of what is added.
                // Adding amounts keeps an exact amount, and one double makes the total a double.
                total = arithmetic(Expr::Kind::Add, total, v);
            }
        }
        c.current[c.scopePipeline] = saved;
        return e.kind == Expr::Kind::Sum ? total : Value(count);
    }
    case Expr::Kind::CriterionValue:
        if (c.criteria) {
            for (const Criterion& criterion : (*c.criteria)[e.pipeline]) {
                // Values are counted from 1. An index beyond the criterion's values, or a field
                // with no criterion, gives an empty value. Only the first criterion on that field
                // is consulted.
                if (criterion.field == e.field)
                    return size_t(e.index) <= criterion.values.size() ? criterion.values[e.index - 1] : Value();
            }
        }
        return {};
    case Expr::Kind::Call: {
        const std::unique_ptr<ReportFunction> function = ReportFunctionRegistry::create(e.function);
        if (!function)
            throw ReportError(QStringLiteral("The function \"%1\" is not registered").arg(e.function));
        QVariantList values;
        for (size_t i = 0; i < e.args.size(); ++i)
            values.append(argumentFor(evaluate(*e.args[i], c), e.paramTypes[i]));
        // The result is read from the slot just after the last argument. A call that is not a
        // function returns an empty value.
        const int resultSlot = int(values.size());
        ReportFunctionParams params(values);
        function->ExecuteFunction(params);
        return e.isFunction ? resultValue(params.value(resultSlot)) : Value();
    }
    }
    return {};
}

} // namespace rpt
