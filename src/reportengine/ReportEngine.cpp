/*
 * Holds the loaded template and the report's inputs in a private Impl and turns them into laid-out
 * pages. loadTemplate parses the XML and sizes the criteria per pipeline. setDatabase,
 * setMemoryRows, addSearchCriterion, selectQueryCriterion and insertQueryOr fill the Impl.
 * generate hands rpt::layoutReport a row source that serves memory rows or fetches database rows
 * with the criteria, and print checks the output, generates and draws.
 */
#include "reportengine/ReportEngine.h"
#include "reportengine/ReportEngineModel.h"

#include <algorithm>

#include <map>

ReportError::ReportError(const QString& message) : std::runtime_error(message.toStdString()), m_message(message)
{
}

ReportFieldMissingError::ReportFieldMissingError(const QString& pipeline, const QString& field)
    : ReportError(QStringLiteral("Field not found: the data of \"%1\" has no field \"%2\"").arg(pipeline, field)),
      m_field(field)
{
}

ReportOutput ReportOutput::fromPrinterName(const QString& name)
{
    // "/tmp/out.pdf" becomes a PDF file and "Kitchen" a print queue.
    return name.contains(u'/') ? pdfFile(name) : printer(name);
}

QStringList ReportDocument::texts() const
{
    QStringList result;
    for (const ReportPage& page : pages) {
        for (const ReportDrawOp& op : page.ops) {
            if (op.kind == ReportDrawOp::Kind::Text)
                result << op.text;
        }
    }
    return result;
}

struct ReportEngine::Impl {
    std::unique_ptr<rpt::Template> tpl;
    Database db;
    std::vector<SearchCriterion> given;
    // One list per template pipeline, sized by loadTemplate, so index p is valid for any loaded
    // template.
    std::vector<std::vector<rpt::Criterion>> criteria; // per pipeline
    // A nullopt entry is an OR put in by insertQueryOr.
    std::vector<rpt::QueryItem> query; // the report query's own criteria
    // Keyed by pipeline index; a memory pipeline with no entry gives no rows.
    std::map<int, rpt::Rows> memoryRows;

    // The guard that methods needing a template call before using it.
    const rpt::Template& loaded() const
    {
        if (!tpl)
            throw ReportError(QStringLiteral("No report template is loaded"));
        return *tpl;
    }
};

ReportEngine::ReportEngine() : d(std::make_unique<Impl>())
{
}

ReportEngine::~ReportEngine() = default;

void ReportEngine::reset()
{
    // Only the database survives a reset; the template, criteria and rows are dropped.
    const Database db = d->db;
    d = std::make_unique<Impl>();
    d->db = db;
}

void ReportEngine::loadTemplate(const QString& xml)
{
    // Parsing into a local first means a template that fails to parse leaves the previous one and
    // its criteria untouched.
    std::unique_ptr<rpt::Template> tpl = rpt::parseTemplate(xml);
    d->given.clear();
    d->memoryRows.clear();
    d->criteria.assign(tpl->pipelines.size(), {});
    d->query.clear();
    d->tpl = std::move(tpl);
}

bool ReportEngine::hasReportQuery() const
{
    return d->tpl && d->tpl->pipelines[d->tpl->main.pipeline].source == rpt::PipelineDef::Source::Sql;
}

QStringList ReportEngine::availableCriteriaFields() const
{
    QStringList names;
    if (hasReportQuery()) {
        for (const auto& [name, field] : d->tpl->pipelines[d->tpl->main.pipeline].available)
            names << name;
    }
    return names;
}

void ReportEngine::selectQueryCriterion(int index, SearchOperator op, const QString& values)
{
    const rpt::Template& tpl = d->loaded();
    const rpt::PipelineDef& def = tpl.pipelines[tpl.main.pipeline];
    // Throws when there is no template (through loaded), no SQL query, or the index is outside the
    // available list.
    if (!hasReportQuery() || index < 0 || index >= int(def.available.size()))
        throw ReportError(QStringLiteral("The report's query offers no field number %1").arg(index));
    // The available entry holds the pipeline field's index; query criteria always match dates
    // exactly.
    d->query.push_back(rpt::makeCriterion(def, def.available[size_t(index)].second, op, values, rpt::DayMatch::Exact));
}

void ReportEngine::insertQueryOr(int position)
{
    d->loaded();
    if (!hasReportQuery())
        throw ReportError(QStringLiteral("The report has no query of its own"));
    // The position is clamped: a negative one goes to the front, and 5 with two criteria goes to
    // the end.
    const auto at = std::clamp<qsizetype>(position, 0, qsizetype(d->query.size()));
    d->query.insert(d->query.begin() + at, std::nullopt);
}

bool ReportEngine::hasTemplate() const
{
    return d->tpl != nullptr;
}

QString ReportEngine::mainPipeline() const
{
    return d->tpl ? d->tpl->pipelines[d->tpl->main.pipeline].name : QString();
}

QStringList ReportEngine::pipelineNames() const
{
    QStringList names;
    if (d->tpl) {
        for (const rpt::PipelineDef& p : d->tpl->pipelines)
            names << p.name;
    }
    return names;
}

QStringList ReportEngine::fieldNames(const QString& pipeline) const
{
    QStringList names;
    if (d->tpl) {
        const int p = d->tpl->pipelineIndex(pipeline);
        if (p >= 0) {
            for (const rpt::FieldDef& f : d->tpl->pipelines[p].fields)
                names << f.name;
        }
    }
    return names;
}

void ReportEngine::setDatabase(const Database& database)
{
    d->db = database;
}

void ReportEngine::setMemoryRows(const QString& pipeline, const std::vector<QVariantList>& rows)
{
    const rpt::Template& tpl = d->loaded();
    const int p = tpl.pipelineIndex(pipeline);
    if (p < 0 || tpl.pipelines[p].source != rpt::PipelineDef::Source::Memory)
        throw ReportError(QStringLiteral("The report has no in-memory pipeline \"%1\"").arg(pipeline));
    const rpt::PipelineDef& def = tpl.pipelines[p];
    rpt::Rows converted;
    converted.reserve(rows.size());
    for (const QVariantList& row : rows) {
        rpt::Row values;
        // Each row is padded or cut to the declared fields. With three fields and a row of two
        // values, the third is converted from a null QVariant; extra values are dropped.
        for (size_t i = 0; i < def.fields.size(); ++i)
            values.push_back(
                rpt::valueFromVariant(qsizetype(i) < row.size() ? row[qsizetype(i)] : QVariant(), def.fields[i].type));
        converted.push_back(std::move(values));
    }
    // Replaces any rows given before for this pipeline.
    d->memoryRows[p] = std::move(converted);
}

void ReportEngine::addSearchCriterion(const SearchCriterion& criterion)
{
    const rpt::Template& tpl = d->loaded();
    const QString pipelineName = criterion.pipeline.isEmpty() ? mainPipeline() : criterion.pipeline;
    const int p = tpl.pipelineIndex(pipelineName);
    if (p < 0)
        throw ReportError(QStringLiteral("The report has no data pipeline \"%1\"").arg(pipelineName));
    const rpt::PipelineDef& def = tpl.pipelines[p];
    // Memory rows are given whole, so criteria on them are refused.
    if (def.source == rpt::PipelineDef::Source::Memory)
        throw ReportError(QStringLiteral("The rows of \"%1\" are given, not searched").arg(def.name));
    const int field = def.fieldIndex(criterion.field);
    if (field < 0)
        throw ReportError(
            QStringLiteral("The data pipeline \"%1\" has no field \"%2\"").arg(def.name, criterion.field));
    // If makeCriterion throws, nothing has been added yet, so the criteria and the given list stay
    // in step.
    d->criteria[p].push_back(rpt::makeCriterion(def, field, criterion.op, criterion.values,
        criterion.wholeDay ? rpt::DayMatch::WholeDay : rpt::DayMatch::Exact));
    d->given.push_back(criterion);
}

const std::vector<SearchCriterion>& ReportEngine::searchCriteria() const
{
    return d->given;
}

ReportDocument ReportEngine::generate()
{
    const rpt::Template& tpl = d->loaded();
    // layoutReport calls this for each pipeline it reads, passing the current master row for
    // detail pipelines.
    const rpt::RowSource source = [this, &tpl](int p, const rpt::Row* masterRow) {
        const rpt::PipelineDef& def = tpl.pipelines[p];
        if (def.source == rpt::PipelineDef::Source::Memory) {
            const auto it = d->memoryRows.find(p);
            return it == d->memoryRows.end() ? rpt::Rows() : it->second;
        }
        // The database is checked only when a table or SQL pipeline is read, so a report with only
        // memory pipelines needs none.
        if (!d->db.isOpen())
            throw ReportError(QStringLiteral("The report has no open database to read \"%1\" from").arg(def.name));
        static const std::vector<rpt::QueryItem> none;
        // Only the main pipeline gets the query's own criteria; the others get an empty list.
        return rpt::fetchRows(d->db, def, d->criteria[p], masterRow, p == tpl.main.pipeline ? d->query : none);
    };
    return rpt::layoutReport(tpl, d->criteria, source);
}

bool ReportEngine::print(const ReportOutput& output, const QString& documentName)
{
    // An unusable output fails before any data is read.
    checkReportOutput(output);
    const ReportDocument document = generate();
    if (document.pages.empty())
        return false;
    printReportDocument(document, output, documentName);
    return true;
}
