/*
 * Prints reports stored as rows of the ReportItem table in the system database, and loads and
 * saves their templates. PrintReport finds the item, checks its password and loads the template
 * into the engine. It then feeds the engine box-label rows from a memory table or search criteria,
 * prints, and clears everything. Callbacks set on the template store tie it to the current item:
 * locating moves FItemPipeline->row, loading refreshes folder, name and type from that row, and
 * saving fills the item's bookkeeping columns. While the form exists, its handler replaces the
 * unhandled-error handler.
 */
#include "reports/ReportCore.h"

#include "data/dmCVNMain.h"
#include "reports/ReportParam.h"
#include "reports/ReportPassword.h"
#include "reports/ReportPreview.h"
#include "widgets/MessageSink.h"

#include <QApplication>
#include <QFileInfo>
#include <QPrinterInfo>
#include <QSqlRecord>
#include <memory>

namespace
{

const QString kOpenItems = QStringLiteral("SELECT \"Number\" FROM \"ReportItem\" WHERE \"Number\" = ?");
const QString kFindItem
    = QStringLiteral("SELECT \"Folder Number\", \"Name\", \"Item Type\", \"Password\", \"Template\" "
                     "FROM \"ReportItem\" WHERE \"Number\" = ?");
// The name is matched regardless of case within a folder and item type. The fourth parameter ranks
// one given item number first; otherwise the lowest number wins.
const QString kLocateItem = QStringLiteral(
    "SELECT \"Number\" FROM \"ReportItem\" WHERE \"Folder Number\" = ? AND \"Item Type\" = ? "
    "AND lower(\"Name\") = lower(?) ORDER BY CASE WHEN \"Number\" = ? THEN 0 ELSE 1 END, \"Number\" LIMIT 1");
const QString kItemOfRow
    = QStringLiteral("SELECT \"Folder Number\", \"Name\", \"Item Type\" FROM \"ReportItem\" WHERE \"Number\" = ?");
const QString kTemplateOfRow = QStringLiteral("SELECT \"Template\" FROM \"ReportItem\" WHERE \"Number\" = ?");
const QString kDateCreatedOfRow = QStringLiteral("SELECT \"Date Created\" FROM \"ReportItem\" WHERE \"Number\" = ?");
const QString kDataTables = QStringLiteral("SELECT * FROM \"DataTable\" ORDER BY \"Table Name\"");
const QString kDataFields = QStringLiteral("SELECT * FROM \"DataField\" ORDER BY \"Table Name\", \"Field Name\"");
const QString kReportJoins
    = QStringLiteral("SELECT * FROM \"ReportJoin\" ORDER BY \"Table 1 Name\", \"Table 2 Name\", \"Field 1 Names\"");

// ReportExceptionHandler appends the error's own message to this text.
const QString kFieldMissing
    = QStringLiteral("This report cannot be generated.  This report definition requires a data field that is not "
                     "present in the current set of data.\n\n");

// A whole table copied into memory, fields and rows.
void copyTable(const Database& db, const QString& sql, MemoryTable& into)
{
    DbQuery query(db, sql);
    query.exec();
    // The field names come from the result's record, so the memory table gets the query's columns
    // in the query's order.
    QStringList fields;
    const QSqlRecord record = query.raw().record();
    for (int i = 0; i < record.count(); ++i)
        fields << record.fieldName(i);
    // Closing first drops the old rows, so a reload replaces the table's contents rather than
    // extending them.
    into.close();
    into.setFields(fields);
    into.open();
    while (query.next()) {
        QVariantList row;
        for (int i = 0; i < record.count(); ++i)
            row << query.value(i);
        into.appendRow(row);
    }
}

} // namespace

bool PrintReportByID(int nReportID, const QString& printerName, const TReportParam* slPrimKeys)
{
    // "None", an empty name or an ID below 1 returns false before any form is created.
    if (printerName == u"None" || printerName.isEmpty() || nReportID < 1)
        return false;
    // The form is owned here and destroyed on return, which also restores the previous error
    // handler.
    const std::unique_ptr<TformReportCore> form(
        CreateReportCore({ DataModuleMain->DatabaseSystem, DataModuleMain->DatabaseApp }, nullptr));
    form->setPrinterName(printerName);
    form->FNoDataNoDialog = true;
    return form->PrintReport(nReportID, slPrimKeys);
}

TformReportCore* CreateReportCore(const ReportDatabases& databases, QWidget* owner)
{
    // The unique_ptr frees the form if LoadDataDictionary throws. Only on success does ownership
    // pass to the caller or, through Qt parenting, to owner.
    std::unique_ptr<TformReportCore> form(new TformReportCore(databases, owner));
    form->LoadDataDictionary();
    return form.release();
}

TformReportCore::TformReportCore(const ReportDatabases& databases, QWidget* owner)
    : QWidget(owner), m_system(databases.system), m_app(databases.app)
{
    setObjectName(QStringLiteral("formReportCore"));
    setWindowTitle(QStringLiteral("Report Core"));
    FormCreate();
}

TformReportCore::~TformReportCore()
{
    FormDestroy();
}

void TformReportCore::FormCreate()
{
    FrtmVersion = 1;
    FItemPipeline = &plReportItems;
    // Exceptions nobody catches go to this form's handler while it exists. The previous handler is
    // kept so FormDestroy can put it back.
    m_previousErrorHandler = setUnhandledErrorHandler([this](const std::exception& e) { ReportExceptionHandler(e); });
}

void TformReportCore::FormDestroy()
{
    setUnhandledErrorHandler(std::move(m_previousErrorHandler));
}

bool TformReportCore::OpenItemPipeline()
{
    try {
        // Success only shows that the system database answers a ReportItem query; no rows are
        // kept.
        DbQuery(m_system, kOpenItems).bind(0).exec();
        return true;
    } catch (const std::exception&) {
        appMessages().show(
            MessageType::Confirmation, QStringLiteral("Report Item Pipeline could not be opened"), QMessageBox::Ok);
        return false;
    }
}

bool TformReportCore::InitializeReports()
{
    // Initialisation runs once. If the pipeline fails to open, FInitialized stays false and the
    // next call tries again.
    if (!FInitialized && OpenItemPipeline()) {
        SetTemplateEvents();
        FCurrentFolderId = -1;
        FCurrentReportName.clear();
        FCurrentItemType = -1;
        FCurrentItemNumber = -1;
        FInitialized = true;
    }
    return FInitialized;
}

void TformReportCore::SetCurrentReportName(const QString& name)
{
    FCurrentReportName = name;
}

void TformReportCore::ApplyReportParams(const TReportParam& params)
{
    params.CreateSearchCriteria(RepEngine);
}

bool TformReportCore::PrintReport(int nReportID, const TReportParam* slPrimKeys)
{
    // The engine is cleared and pointed at the application database before any early return, so no
    // earlier template remains in it.
    RepEngine.reset();
    RepEngine.setDatabase(m_app);
    if (!InitializeReports() || nReportID < 1)
        return false;

    DbQuery item(m_system, kFindItem);
    item.bind(nReportID).exec();
    if (!item.next()) {
        appMessages().show(MessageType::Error, QStringLiteral("Report not found!"), QMessageBox::Ok);
        return false;
    }
    // Columns follow kFindItem: folder, name, item type, password, template. The item type is not
    // read here.
    const int folder = int(item.integer(0));
    const QString name = item.text(1);
    const QString password = item.text(3);
    // The template is this row's own: the one whose password was asked for,
    // not another of the folder whose name differs only in case.
    RepTemplate.xml = item.text(4);
    item.finish();
    // Setting the row here lets later locates and the load hook refer to this item.
    FItemPipeline->row = nReportID;

    // An empty password skips the prompt. A refused password stops before the current folder, name
    // and item change.
    if (!password.isEmpty() && !AskReportPassword(this, password))
        return false;

    FCurrentItemNumber = nReportID;
    FCurrentFolderId = folder;
    SetCurrentReportName(name);

    // The load hook refreshes folder, name and type from the row set above, unless an import is
    // running.
    RepEngine.loadTemplate(RepTemplate.xml);
    if (RepTemplate.onLoadEnd)
        RepTemplate.onLoadEnd();
    // The callbacks are bound again after loading, so later locate, load and save calls on the
    // store reach this form.
    SetTemplateEvents();
    // Without data the engine prints nothing and shows nothing, which is all
    // FNoDataNoDialog asks for.
    if (RepEngine.mainPipeline() == kBoxLabelPipeline) {
        // The criteria are the box labels' parameters here, not search criteria.
        BuildBoxLabelData(slPrimKeys);
        QString missing;
        const QStringList fields = RepEngine.fieldNames(kBoxLabelPipeline);
        // The engine's declared fields choose and order the memory table's columns. A field the
        // table lacks throws ReportFieldMissingError, and ReportExceptionHandler shows it with
        // kFieldMissing if it goes uncaught.
        const std::vector<QVariantList> rows = mtbBoxLabelData.rowsFor(fields, &missing);
        if (!missing.isEmpty())
            throw ReportFieldMissingError(kBoxLabelPipeline, missing);
        RepEngine.setMemoryRows(kBoxLabelPipeline, rows);
    } else if (slPrimKeys) {
        ApplyReportParams(*slPrimKeys);
    }

    // A printer name serves one print: it is taken and cleared, and an empty one falls back to the
    // system default printer.
    QString printer = FPrinterName;
    FPrinterName.clear();
    if (printer.isEmpty())
        printer = QPrinterInfo::defaultPrinterName();
    RepEngine.print(ReportOutput::fromPrinterName(printer), name);
    // Engine, template and box-label table are cleared after printing so the next report starts
    // empty.
    RepEngine.reset();
    RepTemplate.newTemplate();
    mtbBoxLabelData.close();
    return true;
}

void TformReportCore::SetTemplateEvents()
{
    // Each callback captures this, so the store must not invoke them once the form is destroyed.
    RepTemplate.onLocateRecord = [this](const QString& name) { return TemplateLocateRecord(RepTemplate, name); };
    RepTemplate.onLoadEnd = [this] { TemplateLoadEnd(); };
    RepTemplate.onSaveEnd = [this](qint64 size) { TemplateSaveEnd(RepTemplate, size); };
}

int TformReportCore::ItemTypeOfTemplate(const ReportTemplateStore& aTemplate)
{
    // The item type comes from the file suffix, compared in lower case: "a.CTM" gives 2, ".dtm"
    // gives 3, and any other suffix or none gives 1.
    const QString extension = QFileInfo(aTemplate.fileName).suffix().toLower();
    if (extension == u"ctm")
        return 2;
    if (extension == u"dtm")
        return 3;
    return 1;
}

bool TformReportCore::TemplateLocateRecord(const ReportTemplateStore& aTemplate, const QString& name)
{
    // Records the item type derived from the file name, then searches only the current folder.
    FCurrentItemType = ItemTypeOfTemplate(aTemplate);
    return LocateReportItem(name, FCurrentItemType, FCurrentFolderId);
}

bool TformReportCore::LocateReportItem(const QString& name, int itemType, int folder)
{
    DbQuery locate(m_system, kLocateItem);
    // The row in hand first: a save from the designer goes back to the report it
    // opened, never to an older one whose name differs only in case.
    locate.bind(folder).bind(itemType).bind(name).bind(FItemPipeline->row).exec();
    if (!locate.next())
        return false;
    // On a match the pipeline moves to that item; with no match it stays on its previous row.
    FItemPipeline->row = int(locate.integer(0));
    return true;
}

void TformReportCore::TemplateLoadEnd()
{
    // During an import, or with no row selected, the current folder, name and type are left as
    // they are.
    if (!FDoingImport && FItemPipeline->row > 0) {
        DbQuery row(m_system, kItemOfRow);
        row.bind(FItemPipeline->row).exec();
        if (row.next()) {
            FCurrentFolderId = int(row.integer(0));
            SetCurrentReportName(row.text(1));
            FCurrentItemType = int(row.integer(2));
        }
    }
    OnPreviewFormCreate = [this](QWidget* preview) { PreviewFormCreate(preview); };
}

void TformReportCore::PreviewFormCreate(QWidget* preview)
{
    if (!preview)
        return;
    // The preview may be a ReportPreview itself or a widget containing one. Either way its zoom is
    // set to 100, and a top-level window opens maximised.
    preview->setWindowIcon(QApplication::windowIcon());
    if (auto* pages = qobject_cast<ReportPreview*>(preview))
        pages->setZoom(100);
    else if (auto* inner = preview->findChild<ReportPreview*>())
        inner->setZoom(100);
    if (preview->isWindow())
        preview->setWindowState(preview->windowState() | Qt::WindowMaximized);
}

bool TformReportCore::loadTemplateFromDatabase(const QString& name)
{
    // Without a locate callback or a matching item, nothing is loaded. On a match, the template is
    // read from the row the locate selected.
    if (!RepTemplate.onLocateRecord || !RepTemplate.onLocateRecord(name))
        return false;
    DbQuery row(m_system, kTemplateOfRow);
    row.bind(FItemPipeline->row).exec();
    if (!row.next())
        return false;
    RepTemplate.xml = row.text(0);
    row.finish();
    RepEngine.loadTemplate(RepTemplate.xml);
    if (RepTemplate.onLoadEnd)
        RepTemplate.onLoadEnd();
    return true;
}

void TformReportCore::saveTemplateToDatabase(const QString& name)
{
    const Database& db = m_system;
    const bool found = RepTemplate.onLocateRecord && RepTemplate.onLocateRecord(name);
    // A found item is updated; otherwise a new one is inserted under the given name. m_itemChanges
    // gathers the columns to write.
    m_itemState = found ? ItemState::Edit : ItemState::Insert;
    m_itemChanges.clear();
    if (!found)
        m_itemChanges[QStringLiteral("Name")] = name;
    m_itemChanges[QStringLiteral("Template")] = RepTemplate.xml;
    const QByteArray stream = RepTemplate.xml.toUtf8();
    try {
        // TemplateSaveEnd runs here and adds type, folder, size and date columns to m_itemChanges,
        // so it must run before the field list is built. The size is the UTF-8 byte length, so "é"
        // counts as 2.
        if (RepTemplate.onSaveEnd)
            RepTemplate.onSaveEnd(stream.size());
        QStringList fields;
        QVariantList values;
        for (auto it = m_itemChanges.cbegin(); it != m_itemChanges.cend(); ++it) {
            // Column names are quoted, and values are bound in the same order. For an update, the
            // row number is bound last for the WHERE clause.
            fields << quoteIdentifier(it.key());
            values << it.value();
        }
        if (found) {
            QStringList sets;
            for (const QString& field : fields)
                sets << field + QStringLiteral(" = ?");
            values << FItemPipeline->row;
            // An update that changes anything other than exactly one row is reported as the item
            // having been deleted by another user.
            if (db.execute(
                    QStringLiteral("UPDATE \"ReportItem\" SET %1 WHERE \"Number\" = ?").arg(sets.join(u", ")), values)
                != 1)
                throw DbError(DbErrorCode::ChangedByOtherUser,
                    QStringLiteral("The report \"%1\" was deleted by another user.").arg(name));
        } else {
            DbQuery insert(db,
                QStringLiteral("INSERT INTO \"ReportItem\" (%1) VALUES (%2) RETURNING \"Number\"")
                    .arg(fields.join(u", "), QStringList(fields.size(), QStringLiteral("?")).join(u", ")));
            for (const QVariant& v : values)
                insert.bind(v);
            insert.exec();
            insert.next();
            // The new number from RETURNING becomes the current row, so a later save under the
            // same name updates this item.
            FItemPipeline->row = int(insert.integer(0));
        }
    } catch (...) {
        // On any failure the state and pending changes are reset before rethrowing, so the next
        // save starts from Browse.
        m_itemState = ItemState::Browse;
        m_itemChanges.clear();
        throw;
    }
    m_itemState = ItemState::Browse;
    m_itemChanges.clear();
}

void TformReportCore::TemplateSaveEnd(const ReportTemplateStore& aTemplate, qint64 streamSize)
{
    // Outside a save the state is Browse and the hook does nothing.
    if (m_itemState == ItemState::Browse)
        return;
    // Timestamps come from ServerNow and are written as text.
    const QDateTime now = ServerNow();
    m_itemChanges[QStringLiteral("Item Type")] = ItemTypeOfTemplate(aTemplate);
    m_itemChanges[QStringLiteral("Folder Number")] = FCurrentFolderId;
    m_itemChanges[QStringLiteral("Size")] = streamSize;
    m_itemChanges[QStringLiteral("Date Modified")] = db::dateTimeText(now);
    bool created = false;
    if (m_itemState == ItemState::Edit) {
        DbQuery row(m_system, kDateCreatedOfRow);
        row.bind(FItemPipeline->row).exec();
        // Date Created is written only for a new item or an existing one whose value is null, so
        // edits keep the original creation date.
        created = row.next() && !row.isNull(0);
    }
    if (!created)
        m_itemChanges[QStringLiteral("Date Created")] = db::dateTimeText(now);
}

void TformReportCore::LoadDataDictionary()
{
    // The dictionary is copied into memory once, so later changes to these tables are not seen by
    // this form.
    copyTable(m_system, kDataTables, mtbTables);
    copyTable(m_system, kDataFields, mtbFields);
    copyTable(m_system, kReportJoins, plJoins);
}

void TformReportCore::ReportExceptionHandler(const std::exception& error)
{
    // A missing-field error gets the dedicated message with its own text appended; every other
    // exception goes to the standard error display.
    if (const auto* missing = dynamic_cast<const ReportFieldMissingError*>(&error)) {
        appMessages().show(MessageType::Error, kFieldMissing + missing->message(), QMessageBox::Ok);
        return;
    }
    showStandardError(error);
}
