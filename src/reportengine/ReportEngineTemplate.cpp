/*
 * Reads report template XML into a Template. parseTemplate first bounds the text's size and
 * nesting with a streaming pass, then builds a DOM and hands the report element to TemplateReader.
 * read walks the root's children twice: page, font and data first, so pipelines and the default
 * font exist before any band is read and its expressions are parsed against them; then page
 * header, footer and section bands. Every error goes through fail, which throws ReportError naming
 * the element's line and tag; errors from makeCriterion and parseExpression are rethrown that way
 * too.
 */
#include "reportengine/ReportEngineModel.h"

#include <QDomDocument>
#include <QDomElement>
#include <QXmlStreamReader>

namespace rpt
{

// Case-insensitive linear search; readPipeline refuses a second field of the same name, so at most
// one can match.
int PipelineDef::fieldIndex(const QString& fieldName) const
{
    for (size_t i = 0; i < fields.size(); ++i) {
        if (fields[i].name.compare(fieldName, Qt::CaseInsensitive) == 0)
            return int(i);
    }
    return -1;
}

// Names are unique by readPipeline's check, which runs before the new pipeline is added, so a
// pipeline only ever finds the ones declared before it.
int Template::pipelineIndex(const QString& name) const
{
    for (size_t i = 0; i < pipelines.size(); ++i) {
        if (pipelines[i].name.compare(name, Qt::CaseInsensitive) == 0)
            return int(i);
    }
    return -1;
}

namespace
{

// Being noreturn lets flag and fieldType end after fail without a return value.
[[noreturn]] void fail(const QDomElement& e, const QString& what)
{
    throw ReportError(QStringLiteral("Template line %1, <%2>: %3").arg(e.lineNumber()).arg(e.tagName(), what));
}

// A missing attribute reads as empty and fails like a blank one; the value returned is untrimmed.
QString requiredText(const QDomElement& e, const char* name)
{
    const QString value = e.attribute(QLatin1String(name));
    if (value.trimmed().isEmpty())
        fail(e, QStringLiteral("the attribute \"%1\" is missing").arg(QLatin1String(name)));
    return value;
}

// Whether a template attribute must be present or falls back to a default.
enum class Attribute { Optional, Required };

// An absent optional attribute gives the fallback; a present one must be a number of 0 or more, so
// "", "-1" and "abc" all fail.
double number(const QDomElement& e, const char* name, double fallback, Attribute presence = Attribute::Optional)
{
    if (!e.hasAttribute(QLatin1String(name))) {
        if (presence == Attribute::Required)
            fail(e, QStringLiteral("the attribute \"%1\" is missing").arg(QLatin1String(name)));
        return fallback;
    }
    bool ok = false;
    const double value = e.attribute(QLatin1String(name)).trimmed().toDouble(&ok);
    if (!ok || value < 0)
        fail(e, QStringLiteral("the attribute \"%1\" must be a number of 0 or more").arg(QLatin1String(name)));
    return value;
}

// Trimmed and case-insensitive: "TRUE" is accepted, "yes" or "1" fail.
bool flag(const QDomElement& e, const char* name, bool fallback)
{
    if (!e.hasAttribute(QLatin1String(name)))
        return fallback;
    const QString value = e.attribute(QLatin1String(name)).trimmed().toLower();
    if (value == u"true")
        return true;
    if (value == u"false")
        return false;
    fail(e, QStringLiteral("the attribute \"%1\" must be true or false").arg(QLatin1String(name)));
}

// Collects the element children (text nodes skipped) so callers can go over them more than once.
std::vector<QDomElement> children(const QDomElement& e)
{
    std::vector<QDomElement> result;
    for (QDomElement c = e.firstChildElement(); !c.isNull(); c = c.nextSiblingElement())
        result.push_back(c);
    return result;
}

FieldType fieldType(const QDomElement& e)
{
    // A field without a type is text.
    const QString type = e.attribute(QStringLiteral("type"), QStringLiteral("text")).trimmed().toLower();
    static const std::pair<const char*, FieldType> types[] = {
        { "text", FieldType::Text },
        { "integer", FieldType::Integer },
        { "float", FieldType::Float },
        { "money", FieldType::Money },
        { "date", FieldType::Date },
        { "datetime", FieldType::DateTime },
        { "boolean", FieldType::Boolean },
    };
    for (const auto& [name, kind] : types) {
        if (type == QLatin1String(name))
            return kind;
    }
    fail(e, QStringLiteral("unknown field type \"%1\"").arg(type));
}

// Whether a band may hold a subreport (only a section's detail band does).
enum class Subreport { NotAllowed, Allowed };

class TemplateReader
{
public:
    explicit TemplateReader(Template& tpl) : m_tpl(tpl) { }

    void read(const QDomElement& root)
    {
        // Kept so the two passes below see the same children in the same order.
        const std::vector<QDomElement> elements = children(root);
        for (const QDomElement& e : elements) {
            if (e.tagName() == u"page")
                readPage(e);
            else if (e.tagName() == u"font")
                m_tpl.font = readFont(e, m_tpl.font);
            else if (e.tagName() == u"data")
                readData(e);
        }
        // Read only after the data elements, so the main pipeline is found wherever it is
        // declared.
        const QString mainName = requiredText(root, "pipeline");
        m_tpl.main.pipeline = m_tpl.pipelineIndex(mainName);
        if (m_tpl.main.pipeline < 0)
            fail(root, QStringLiteral("no data pipeline is named \"%1\"").arg(mainName));
        // A detail pipeline needs a master's current row, and the report's own pipeline never has
        // one.
        if (m_tpl.pipelines[m_tpl.main.pipeline].master >= 0)
            fail(root, QStringLiteral("the report's own pipeline cannot be a detail pipeline"));
        // Bands of the main section and the page header and footer see only the main pipeline's
        // fields.
        const std::vector<int> scope { m_tpl.main.pipeline };
        for (const QDomElement& e : elements) {
            if (e.tagName() == u"header")
                m_tpl.pageHeader = readBand(e, scope, Subreport::NotAllowed);
            else if (e.tagName() == u"footer")
                m_tpl.pageFooter = readBand(e, scope, Subreport::NotAllowed);
            else if (e.tagName() != u"page" && e.tagName() != u"font" && e.tagName() != u"data"
                && !readSectionBand(m_tpl.main, e, scope))
                fail(e, QStringLiteral("unknown element"));
        }
    }

private:
    void readPage(const QDomElement& e)
    {
        PageDef& page = m_tpl.page;
        const QString size = e.attribute(QStringLiteral("size")).trimmed();
        if (!size.isEmpty()) {
            // A preset sets width and height; explicit width or height attributes then override
            // it, so size="A4" height="auto" gives 210 mm wide with an auto height.
            static const std::tuple<const char*, double, double> sizes[]
                = { { "Letter", 215.9, 279.4 }, { "Legal", 215.9, 355.6 }, { "A4", 210, 297 } };
            bool known = false;
            for (const auto& [name, w, h] : sizes) {
                if (size.compare(QLatin1String(name), Qt::CaseInsensitive) == 0) {
                    page.width = w;
                    page.height = h;
                    known = true;
                }
            }
            if (!known)
                fail(e, QStringLiteral("unknown page size \"%1\"").arg(size));
        }
        page.width = number(e, "width", page.width);
        // "auto" stores 0, which the layout reads as a page as long as its content; height="0" has
        // the same effect.
        if (e.attribute(QStringLiteral("height")).trimmed().compare(u"auto", Qt::CaseInsensitive) == 0)
            page.height = 0;
        else
            page.height = number(e, "height", page.height);
        page.left = number(e, "left", page.left);
        page.right = number(e, "right", page.right);
        page.top = number(e, "top", page.top);
        page.bottom = number(e, "bottom", page.bottom);
        // Only the width is checked against its margins.
        if (page.width <= page.left + page.right)
            fail(e, QStringLiteral("the margins leave no room"));
    }

    // Takes the font by value as its base: the root font for the template default, the template
    // font for a text item; only attributes given override it.
    ReportFont readFont(const QDomElement& e, ReportFont font)
    {
        if (e.hasAttribute(QStringLiteral("family")))
            font.family = requiredText(e, "family");
        font.pointSize = number(e, "size", font.pointSize);
        // number lets 0 through, but a font of size 0 is refused.
        if (font.pointSize <= 0)
            fail(e, QStringLiteral("a font needs a size above 0"));
        font.bold = flag(e, "bold", font.bold);
        font.italic = flag(e, "italic", font.italic);
        return font;
    }

    void readData(const QDomElement& data)
    {
        for (const QDomElement& e : children(data)) {
            if (e.tagName() != u"pipeline")
                fail(e, QStringLiteral("unknown element"));
            readPipeline(e);
        }
    }

    void readPipeline(const QDomElement& e)
    {
        PipelineDef p;
        p.name = requiredText(e, "name");
        if (m_tpl.pipelineIndex(p.name) >= 0)
            fail(e, QStringLiteral("a second pipeline named \"%1\"").arg(p.name));
        const QDomElement sql = e.firstChildElement(QStringLiteral("sql"));
        // Counts the sources given: table attribute, sql child, memory flag. Exactly one is
        // allowed, so a table with memory="true" fails, while memory="false" counts for nothing.
        const int sources
            = int(e.hasAttribute(QStringLiteral("table"))) + int(!sql.isNull()) + int(flag(e, "memory", false));
        if (sources != 1)
            fail(e, QStringLiteral("a pipeline reads a table, an SQL text or rows in memory, one of them"));
        if (e.hasAttribute(QStringLiteral("table"))) {
            p.source = PipelineDef::Source::Table;
            p.table = requiredText(e, "table");
        } else if (!sql.isNull()) {
            p.source = PipelineDef::Source::Sql;
            p.sql = sql.text().trimmed();
            if (p.sql.isEmpty())
                fail(sql, QStringLiteral("the SQL text is empty"));
        } else {
            p.source = PipelineDef::Source::Memory;
        }
        if (e.hasAttribute(QStringLiteral("master"))) {
            const QString master = requiredText(e, "master");
            // Masters come first, so no pipeline can be its own master's master.
            p.master = m_tpl.pipelineIndex(master);
            if (p.master < 0)
                fail(e, QStringLiteral("the master \"%1\" must be declared before").arg(master));
            if (p.source == PipelineDef::Source::Memory)
                fail(e, QStringLiteral("rows in memory take no master"));
        }
        // Fields are read in a first pass so links, orders and conditions can name fields declared
        // after them in the XML.
        const std::vector<QDomElement> elements = children(e);
        for (const QDomElement& c : elements) {
            if (c.tagName() != u"field")
                continue;
            FieldDef field { requiredText(c, "name"), fieldType(c) };
            if (p.fieldIndex(field.name) >= 0)
                fail(c, QStringLiteral("a second field named \"%1\"").arg(field.name));
            p.fields.push_back(field);
        }
        if (p.fields.empty())
            fail(e, QStringLiteral("a pipeline declares its fields"));
        // Resolves a required attribute to one of this pipeline's own fields, or fails.
        auto ownField = [&p](const QDomElement& c, const char* attribute) {
            const QString name = requiredText(c, attribute);
            const int index = p.fieldIndex(name);
            if (index < 0)
                fail(c, QStringLiteral("\"%1\" is not a declared field of \"%2\"").arg(name, p.name));
            return index;
        };
        for (const QDomElement& c : elements) {
            const QString tag = c.tagName();
            if (tag == u"field" || tag == u"sql") {
                continue;
            } else if (tag == u"link") {
                if (p.master < 0)
                    fail(c, QStringLiteral("a link needs the pipeline's master"));
                const PipelineDef& master = m_tpl.pipelines[p.master];
                const QString masterField = requiredText(c, "master");
                const int mf = master.fieldIndex(masterField);
                if (mf < 0)
                    fail(c, QStringLiteral("\"%1\" is not a declared field of \"%2\"").arg(masterField, master.name));
                // Stored as (own field, master's field), the order PipelineDef::links documents.
                p.links.emplace_back(ownField(c, "field"), mf);
            } else if (tag == u"available") {
                if (p.source != PipelineDef::Source::Sql)
                    fail(c, QStringLiteral("only an SQL pipeline's query offers fields of its own"));
                p.available.emplace_back(requiredText(c, "name"), ownField(c, "field"));
            } else if (tag == u"order") {
                p.order.emplace_back(ownField(c, "field"), flag(c, "descending", false));
            } else if (tag == u"condition") {
                const int field = ownField(c, "field");
                // Read as a number, so number already refuses negatives.
                const double op = number(c, "operator", 0, Attribute::Required);
                // The range first: converting a larger number to int is undefined.
                if (op >= kSearchOperatorCount || op != int(op))
                    fail(c, QStringLiteral("unknown operator"));
                try {
                    // Template conditions always match date-times exactly, never the whole day.
                    p.conditions.push_back(makeCriterion(
                        p, field, SearchOperator(int(op)), c.attribute(QStringLiteral("value")), DayMatch::Exact));
                } catch (const ReportError& error) {
                    fail(c, error.message());
                }
            } else {
                fail(c, QStringLiteral("unknown element"));
            }
        }
        // Unless the template says otherwise, the query offers the fields it reads.
        if (p.source == PipelineDef::Source::Sql && p.available.empty()) {
            for (size_t i = 0; i < p.fields.size(); ++i)
                p.available.emplace_back(p.fields[i].name, int(i));
        }
        // Checked after the loop, since conditions are only known once all children are read.
        if (p.source == PipelineDef::Source::Memory && !p.conditions.empty())
            fail(e, QStringLiteral("rows in memory take no conditions"));
        if (p.master >= 0 && p.links.empty())
            fail(e, QStringLiteral("a detail pipeline needs at least one link"));
        // Added only after every check, so later pipelines never find a half-read one.
        m_tpl.pipelines.push_back(std::move(p));
    }

    // Title, detail, summary and groups; false for any other element.
    bool readSectionBand(Section& section, const QDomElement& e, const std::vector<int>& scope)
    {
        const QString tag = e.tagName();
        // A repeated title, detail or summary replaces the earlier one; groups append in order,
        // the first being the outermost level.
        if (tag == u"title") {
            section.title = readBand(e, scope, Subreport::NotAllowed);
        } else if (tag == u"detail") {
            section.detail = readBand(e, scope, Subreport::Allowed);
        } else if (tag == u"summary") {
            section.summary = readBand(e, scope, Subreport::NotAllowed);
        } else if (tag == u"group") {
            Group group;
            const QString fieldName = requiredText(e, "field");
            // A group's field must belong to the section's own pipeline, not an outer one.
            group.field = m_tpl.pipelines[section.pipeline].fieldIndex(fieldName);
            if (group.field < 0)
                fail(e,
                    QStringLiteral("\"%1\" is not a declared field of \"%2\"")
                        .arg(fieldName, m_tpl.pipelines[section.pipeline].name));
            for (const QDomElement& c : children(e)) {
                if (c.tagName() == u"header")
                    group.header = readBand(c, scope, Subreport::NotAllowed);
                else if (c.tagName() == u"footer")
                    group.footer = readBand(c, scope, Subreport::NotAllowed);
                else
                    fail(c, QStringLiteral("unknown element"));
            }
            section.groups.push_back(std::move(group));
        } else {
            return false;
        }
        return true;
    }

    Band readBand(const QDomElement& e, const std::vector<int>& scope, Subreport subreport)
    {
        Band band;
        band.present = true;
        // Height is required; item positions are relative to the band's top and are not checked
        // against it.
        band.height = number(e, "height", 0, Attribute::Required);
        for (const QDomElement& c : children(e)) {
            const QString tag = c.tagName();
            if (tag == u"text") {
                band.items.push_back(readText(c, scope));
            } else if (tag == u"line") {
                Item item;
                item.kind = Item::Kind::Line;
                item.rect
                    = QRectF(QPointF(number(c, "x1", 0, Attribute::Required), number(c, "y1", 0, Attribute::Required)),
                        QPointF(number(c, "x2", 0, Attribute::Required), number(c, "y2", 0, Attribute::Required)));
                item.thickness = number(c, "thickness", item.thickness);
                band.items.push_back(std::move(item));
            } else if (tag == u"subreport" && subreport == Subreport::Allowed) {
                if (band.subreport)
                    fail(c, QStringLiteral("a band holds one subreport"));
                // The subreport's scope is built from the band's scope, which readSubreport
                // extends.
                band.subreport = readSubreport(c, scope);
            } else {
                fail(c, QStringLiteral("unknown element"));
            }
        }
        return band;
    }

    Item readText(const QDomElement& e, const std::vector<int>& scope)
    {
        Item item;
        item.rect = QRectF(number(e, "x", 0, Attribute::Required), number(e, "y", 0, Attribute::Required),
            number(e, "width", 0, Attribute::Required), number(e, "height", 0, Attribute::Required));
        // The template font is complete by now because the first pass read every root font
        // element, wherever it stood.
        item.font = readFont(e, m_tpl.font);
        const QString align = e.attribute(QStringLiteral("align"), QStringLiteral("left")).trimmed().toLower();
        if (align == u"left")
            item.alignment = Qt::AlignLeft;
        else if (align == u"center")
            item.alignment = Qt::AlignHCenter;
        else if (align == u"right")
            item.alignment = Qt::AlignRight;
        else
            fail(e, QStringLiteral("align is left, center or right"));
        item.format = e.attribute(QStringLiteral("format"));
        // An expression takes precedence; otherwise the element's text, untrimmed, is shown as it
        // is.
        if (e.hasAttribute(QStringLiteral("expr"))) {
            try {
                item.expr = parseExpression(e.attribute(QStringLiteral("expr")), m_tpl, scope);
            } catch (const ReportError& error) {
                fail(e, error.message());
            }
        } else {
            item.literal = e.text();
        }
        return item;
    }

    std::unique_ptr<Section> readSubreport(const QDomElement& e, const std::vector<int>& outer)
    {
        auto section = std::make_unique<Section>();
        const QString name = requiredText(e, "pipeline");
        section->pipeline = m_tpl.pipelineIndex(name);
        if (section->pipeline < 0)
            fail(e, QStringLiteral("no data pipeline is named \"%1\"").arg(name));
        // A pipeline already running around this point may not run again inside it, so subreports
        // cannot nest the same data.
        if (std::find(outer.begin(), outer.end(), section->pipeline) != outer.end())
            fail(e, QStringLiteral("\"%1\" already runs around this subreport").arg(name));
        const int master = m_tpl.pipelines[section->pipeline].master;
        // The master must be in scope so that runSubreport has its current row when the rows are
        // fetched.
        if (master >= 0 && std::find(outer.begin(), outer.end(), master) == outer.end())
            fail(e, QStringLiteral("the master of \"%1\" has no current row here").arg(name));
        // Innermost first, as parseExpression looks up fields in this order.
        std::vector<int> scope { section->pipeline };
        scope.insert(scope.end(), outer.begin(), outer.end());
        for (const QDomElement& c : children(e)) {
            // A subreport holds only section bands; page bands belong to the report alone.
            if (!readSectionBand(*section, c, scope))
                fail(c, QStringLiteral("unknown element"));
        }
        return section;
    }

    Template& m_tpl;
};

// Size and depth are checked before the document is built: a deep tree
// takes the DOM a long time to build and recursion to take apart. Mistakes of
// the XML itself are left to the full reading, which names them.
void checkTemplateBounds(const QString& xml)
{
    // Size counts UTF-16 code units, as QString::size does.
    if (xml.size() > kMaxTemplateSize)
        throw ReportError(QStringLiteral("The template is too large (%1 characters, at most %2)")
                              .arg(xml.size())
                              .arg(kMaxTemplateSize));
    QXmlStreamReader reader(xml);
    int depth = 0;
    while (!reader.atEnd()) {
        const QXmlStreamReader::TokenType token = reader.readNext();
        // The root counts as depth 1, so the 65th element nested inside one another fails.
        if (token == QXmlStreamReader::StartElement && ++depth > kMaxTemplateDepth)
            throw ReportError(QStringLiteral("The template is nested too deeply (line %1: more than %2 elements "
                                             "inside one another)")
                                  .arg(reader.lineNumber())
                                  .arg(kMaxTemplateDepth));
        // On malformed XML readNext reports an error and atEnd turns true, ending the loop;
        // setContent then names the mistake.
        if (token == QXmlStreamReader::EndElement)
            --depth;
    }
}

} // namespace

std::unique_ptr<Template> parseTemplate(const QString& xml)
{
    checkTemplateBounds(xml);
    QDomDocument doc;
    QString message;
    int line = 0;
    int column = 0;
    if (!doc.setContent(xml, &message, &line, &column))
        throw ReportError(QStringLiteral("The template is not readable XML (line %1, column %2: %3)")
                              .arg(line)
                              .arg(column)
                              .arg(message));
    const QDomElement root = doc.documentElement();
    if (root.tagName() != u"report")
        throw ReportError(QStringLiteral("The template is not a report"));
    auto tpl = std::make_unique<Template>();
    // Set before reading, so a root font element without a family keeps Arial.
    tpl->font.family = QStringLiteral("Arial");
    TemplateReader(*tpl).read(root);
    return tpl;
}

} // namespace rpt
