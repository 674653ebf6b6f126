/*
 * Turns a parsed template and the rows a RowSource gives into a ReportDocument: pages of draw
 * operations placed in millimetres. layoutReport builds one Layout and calls run, which fetches
 * the main pipeline's rows and walks the main section. runSection emits the title, group headers,
 * detail, group footers and summary in that order, and recurses through runSubreport for a detail
 * band's subreport. Every band goes through emit, which opens and breaks pages, and through
 * evaluateBand, which points the shared EvalContext at the band's rows before any expression runs.
 */
#include "reportengine/ReportEngineModel.h"

namespace rpt
{
namespace
{

// Bands are placed whole; a band that does not fit below the last one starts a new page.
class Layout
{
public:
    Layout(const Template& tpl, const std::vector<std::vector<Criterion>>& criteria, const RowSource& source)
        : m_tpl(tpl), m_page(tpl.page), m_source(source)
    {
        m_ctx.tpl = &tpl;
        // One current-row pointer per pipeline, null until a section over that pipeline runs;
        // runSection sets it and puts the outer value back.
        m_ctx.current.assign(tpl.pipelines.size(), nullptr);
        m_ctx.criteria = &criteria;
    }

    ReportDocument run()
    {
        m_doc.pageSizeMm = QSizeF(m_page.width, m_page.height);
        const Rows rows = m_source(m_tpl.main.pipeline, nullptr);
        // Without main rows the document has no pages at all, not even a page header, but it keeps
        // the page size.
        if (rows.empty())
            return std::move(m_doc);
        // Points at a local; page header and footer read it through mainScope, and only while this
        // call runs.
        m_mainRows = &rows;
        runSection(m_tpl.main, rows);
        finishPage();
        // The page is as long as its content: the furthest band end plus the bottom margin, e.g.
        // 120 + 6.35 = 126.35 mm.
        if (autoHeight())
            m_doc.pageSizeMm.setHeight(m_contentEnd + m_page.bottom);
        return std::move(m_doc);
    }

private:
    struct Scope {
        int pipeline = -1;
        const Rows* rows = nullptr;
        size_t from = 0;
        size_t to = 0;
    };

    bool autoHeight() const { return m_page.height <= 0; }

    double bodyLimit() const
    {
        // Example: height 279.4, bottom 6.35 and a 10 mm footer leave the body ending at 263.05.
        return m_page.height - m_page.bottom - (m_tpl.pageFooter.present ? m_tpl.pageFooter.height : 0);
    }

    std::vector<ReportDrawOp> evaluateBand(const Band& band, const Scope& scope, double top)
    {
        // Written before any item is evaluated so that aggregates such as Sum and Count see only
        // rows from..to of this band.
        m_ctx.scopePipeline = scope.pipeline;
        m_ctx.scopeRows = scope.rows;
        m_ctx.scopeFrom = scope.from;
        m_ctx.scopeTo = scope.to;
        std::vector<ReportDrawOp> ops;
        const QPointF offset(m_page.left, top);
        for (const Item& item : band.items) {
            ReportDrawOp op;
            op.rect = item.rect.translated(offset);
            if (item.kind == Item::Kind::Line) {
                op.kind = ReportDrawOp::Kind::Line;
                op.thickness = item.thickness;
            } else {
                op.text = item.expr ? displayText(evaluate(*item.expr, m_ctx), item.format) : item.literal;
                // A text item that comes out empty makes no draw op; lines are always kept.
                if (op.text.isEmpty())
                    continue;
                op.font = item.font;
                op.alignment = item.alignment;
            }
            ops.push_back(std::move(op));
        }
        return ops;
    }

    void append(std::vector<ReportDrawOp>&& ops)
    {
        // Needs an open page; startPage and emit make sure there is one.
        auto& page = m_doc.pages.back().ops;
        page.insert(page.end(), std::make_move_iterator(ops.begin()), std::make_move_iterator(ops.end()));
    }

    Scope mainScope() const { return Scope { m_tpl.main.pipeline, m_mainRows, 0, m_mainRows->size() }; }

    void startPage()
    {
        m_doc.pages.emplace_back();
        m_pageOpen = true;
        m_y = m_page.top;
        if (m_tpl.pageHeader.present) {
            append(evaluateBand(m_tpl.pageHeader, mainScope(), m_y));
            m_y += m_tpl.pageHeader.height;
        }
        // Where body bands begin on this page; emit breaks a page only once something lies below
        // this.
        m_bodyTop = m_y;
    }

    void finishPage()
    {
        if (!m_pageOpen)
            return;
        double end = m_y;
        if (m_tpl.pageFooter.present) {
            // With an auto height the footer follows the last band; otherwise it is pinned just
            // above the bottom margin.
            const double top = autoHeight() ? m_y : bodyLimit();
            append(evaluateBand(m_tpl.pageFooter, mainScope(), top));
            end = top + m_tpl.pageFooter.height;
        }
        m_contentEnd = std::max(m_contentEnd, end);
        m_pageOpen = false;
    }

    void emit(const Band& band, const Scope& scope)
    {
        if (!band.present)
            return;
        if (!m_pageOpen)
            startPage();
        // A band that does not fit moves to a new page, unless it is the first body band there; it
        // is then placed anyway and may overrun, so an over-tall band cannot start empty pages
        // without end.
        if (!autoHeight() && m_y + band.height > bodyLimit() && m_y > m_bodyTop) {
            finishPage();
            startPage();
        }
        append(evaluateBand(band, scope, m_y));
        m_y += band.height;
    }

    void runSection(const Section& s, const Rows& rows)
    {
        const int p = s.pipeline;
        const size_t n = rows.size();
        // Restored at the end so a nested run does not leave the pointer inside rows that are
        // about to be destroyed.
        const Row* saved = m_ctx.current[p];
        const Scope all { p, &rows, 0, n };
        // rows is never empty here: run and runSubreport return before calling with no rows.
        m_ctx.current[p] = &rows.front();
        emit(s.title, all);

        const size_t levels = s.groups.size();
        // Level g breaks before row i when its field or any outer level's field changes.
        auto breaksBefore = [&](size_t i, size_t g) {
            // The first row and the position past the last always count as breaks, so every level
            // opens at row 0 and closes after row n-1.
            if (i == 0 || i >= n)
                return true;
            for (size_t k = 0; k <= g; ++k) {
                const int f = s.groups[k].field;
                if (rows[i][f] != rows[i - 1][f])
                    return true;
            }
            return false;
        };
        std::vector<size_t> groupStart(levels, 0);
        for (size_t i = 0; i < n; ++i) {
            m_ctx.current[p] = &rows[i];
            for (size_t g = 0; g < levels; ++g) {
                if (!breaksBefore(i, g))
                    continue;
                groupStart[g] = i;
                size_t end = i + 1;
                while (!breaksBefore(end, g))
                    ++end;
                // The header's scope runs to the next break of this level: for field values A, A,
                // B, the header at i = 0 gets rows 0 to 2.
                emit(s.groups[g].header, Scope { p, &rows, i, end });
            }
            emit(s.detail, Scope { p, &rows, i, i + 1 });
            if (s.detail.subreport)
                runSubreport(*s.detail.subreport);
            m_ctx.current[p] = &rows[i];
            // Innermost footer first; a level closes when the next row breaks it, with its scope
            // from groupStart[g] through row i.
            for (size_t g = levels; g-- > 0;) {
                if (breaksBefore(i + 1, g))
                    emit(s.groups[g].footer, Scope { p, &rows, groupStart[g], i + 1 });
            }
        }
        // The summary sees the last row as current.
        m_ctx.current[p] = &rows.back();
        emit(s.summary, all);
        m_ctx.current[p] = saved;
    }

    void runSubreport(const Section& sub)
    {
        const int master = m_tpl.pipelines[sub.pipeline].master;
        // Fetched again for each master detail row, with the master's current row as the link.
        const Rows rows = m_source(sub.pipeline, master >= 0 ? m_ctx.current[master] : nullptr);
        if (!rows.empty())
            runSection(sub, rows);
    }

    const Template& m_tpl;
    const PageDef& m_page;
    const RowSource& m_source;
    EvalContext m_ctx;
    ReportDocument m_doc;
    const Rows* m_mainRows = nullptr;
    bool m_pageOpen = false;
    // Next free vertical position on the current page, in mm from the page top.
    double m_y = 0;
    double m_bodyTop = 0;
    // Largest end of content over all pages, used only for the auto page height.
    double m_contentEnd = 0;
};

} // namespace

ReportDocument layoutReport(
    const Template& tpl, const std::vector<std::vector<Criterion>>& criteria, const RowSource& source)
{
    return Layout(tpl, criteria, source).run();
}

} // namespace rpt
