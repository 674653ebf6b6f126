#include "reports/ReportDesigner.h"
#include "dbsetup/Schema.h"
#include "os/RegistryKey.h"
#include "reports/ReportCore.h"
#include "reports/ReportPreview.h"
#include "support/DataModuleTest.h"
#include "support/EnvironmentOverride.h"
#include "support/LabelFormats.h"
#include "support/ModalDriver.h"
#include "support/PdfText.h"

#include <QAction>
#include <QLabel>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QTemporaryDir>

namespace
{

QString staffReport(const QString& word)
{
    return QStringLiteral("<report pipeline=\"Staff\"><page width=\"80\" height=\"auto\"/><data>"
                          "<pipeline name=\"Staff\" table=\"Staff\"><field name=\"Code\"/></pipeline></data>"
                          "<detail height=\"8\"><text x=\"0\" y=\"0\" width=\"60\" height=\"8\" expr=\"'%1 ' + "
                          "[Code]\"/></detail></report>")
        .arg(word);
}

class ReportDesignerTest : public DataModuleTest
{
protected:
    void SetUp() override
    {
        DataModuleTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        setServerTime(clock, db::naive(QDate(2025, 3, 14), QTime(15, 30, 20)));
    }
    int store(const QString& name, int folder, int itemType, const QString& xml)
    {
        return store(system(), name, folder, itemType, xml);
    }
    int store(const Database& into, const QString& name, int folder, int itemType, const QString& xml)
    {
        DbQuery insert(into,
            QStringLiteral("INSERT INTO \"ReportItem\" (\"Folder Number\", \"Name\", \"Item Type\", \"Template\") "
                           "VALUES (?, ?, ?, ?) RETURNING \"Number\""));
        insert.bind(folder).bind(name).bind(itemType).bind(xml).exec();
        EXPECT_TRUE(insert.next());
        return int(insert.integer(0));
    }
    QVariant field(int report, const char* name)
    {
        DbQuery q(system(),
            QStringLiteral("SELECT %1 FROM \"ReportItem\" WHERE \"Number\" = ?")
                .arg(quoteIdentifier(QString::fromUtf8(name))));
        q.bind(report).exec();
        return q.next() ? q.value(0) : QVariant();
    }

    FakeClock clock;
    FakeMessages messages;
    QTemporaryDir m_config;
    const EnvironmentOverride m_env { "XDG_CONFIG_HOME", m_config.path().toUtf8() };
};

TEST(ReportTemplateStoreTest, ItemTypeComesFromTheFileExtension)
{
    const std::pair<const char*, int> cases[] = {
        { "Receipt.rtm", 1 },
        { "Code.CTM", 2 },
        { "Data.dtm", 3 },
        { "Notes.txt", 1 },
        { "", 1 },
    };
    for (const auto& [file, type] : cases) {
        ReportTemplateStore store;
        store.fileName = QString::fromUtf8(file);
        EXPECT_EQ(TformReportCore::ItemTypeOfTemplate(store), type) << file;
    }
}

TEST_P(ReportDesignerTest, StoreLocatesByFolderTypeAndNameRegardlessOfCaseThenLoads)
{
    const int lower = store(QStringLiteral("Receipt"), 4, 1, staffReport(QStringLiteral("first")));
    store(QStringLiteral("RECEIPT"), 4, 1, staffReport(QStringLiteral("second")));
    const int code = store(QStringLiteral("receipt"), 4, 2, staffReport(QStringLiteral("code")));
    store(QStringLiteral("Receipt"), 5, 1, staffReport(QStringLiteral("elsewhere")));

    TformReportCore form({ system(), data() });
    ASSERT_TRUE(form.InitializeReports());
    EXPECT_FALSE(form.LocateReportItem(QStringLiteral("Receipt"), 3, 4));
    EXPECT_EQ(form.currentItemRow(), -1);
    ASSERT_TRUE(form.LocateReportItem(QStringLiteral("receipt"), 1, 4));
    EXPECT_EQ(form.currentItemRow(), lower);

    form.FCurrentFolderId = 4;
    form.RepTemplate.fileName = QStringLiteral("x.ctm");
    EXPECT_FALSE(form.OnPreviewFormCreate);
    ASSERT_TRUE(form.loadTemplateFromDatabase(QStringLiteral("RECEIPT")));
    ASSERT_TRUE(form.OnPreviewFormCreate) << "the load's end prepares the preview";
    ReportPreview preview;
    preview.setZoom(50);
    form.OnPreviewFormCreate(&preview);
    EXPECT_EQ(preview.zoom(), 100);
    EXPECT_TRUE(preview.windowState() & Qt::WindowMaximized);
    EXPECT_EQ(form.currentItemRow(), code);
    EXPECT_EQ(form.RepTemplate.xml, staffReport(QStringLiteral("code")));
    EXPECT_TRUE(form.RepEngine.hasTemplate());
    // The load's end takes folder, name and type from the row loaded.
    EXPECT_EQ(form.CurrentReportName(), QStringLiteral("receipt"));
    EXPECT_EQ(form.FCurrentItemType, 2);
    EXPECT_EQ(form.FCurrentFolderId, 4);
    EXPECT_FALSE(form.loadTemplateFromDatabase(QStringLiteral("Missing")));
}

TEST_P(ReportDesignerTest, CreateReportCoreCopiesTheDataDictionary)
{
    system().execute(
        QStringLiteral("INSERT INTO \"DataTable\" (\"Table Name\", \"Table Alias\") VALUES (?, ?), (?, ?)"),
        { QStringLiteral("Staff"), QStringLiteral("Employees"), QStringLiteral("Hours"), QStringLiteral("Shifts") });
    system().execute(QStringLiteral("INSERT INTO \"DataField\" (\"Table Name\", \"Field Name\", \"Field Alias\", "
                                    "\"Searchable\") VALUES (?, ?, ?, ?)"),
        { QStringLiteral("Staff"), QStringLiteral("Code"), QStringLiteral("Staff Code"),
            system().dialect().boolValue(true) });
    system().execute(QStringLiteral("INSERT INTO \"ReportJoin\" (\"Table 1 Name\", \"Table 2 Name\", \"Join Type\", "
                                    "\"Field 1 Names\", \"Field 2 Names\", \"Operators\") VALUES (?, ?, ?, ?, ?, ?)"),
        { QStringLiteral("Hours"), QStringLiteral("Staff"), QStringLiteral("Inner"), QStringLiteral("Staff Code"),
            QStringLiteral("Code"), QStringLiteral("=") });
    const std::unique_ptr<TformReportCore> form(CreateReportCore({ system(), data() }, nullptr));
    EXPECT_EQ(form->mtbTables.fields(), QStringList({ QStringLiteral("Table Name"), QStringLiteral("Table Alias") }));
    ASSERT_EQ(form->mtbTables.rowCount(), 2u);
    EXPECT_EQ(form->mtbTables.value(0, QStringLiteral("Table Name")).toString(), QStringLiteral("Hours"));
    EXPECT_EQ(form->mtbTables.value(1, QStringLiteral("Table Alias")).toString(), QStringLiteral("Employees"));
    EXPECT_EQ(form->mtbFields.fields().size(), 9);
    ASSERT_EQ(form->mtbFields.rowCount(), 1u);
    EXPECT_EQ(form->mtbFields.value(0, QStringLiteral("Field Alias")).toString(), QStringLiteral("Staff Code"));
    EXPECT_TRUE(db::readBool(form->mtbFields.value(0, QStringLiteral("Searchable"))));
    EXPECT_EQ(form->plJoins.fields().size(), 6);
    ASSERT_EQ(form->plJoins.rowCount(), 1u);
    EXPECT_EQ(form->plJoins.value(0, QStringLiteral("Field 2 Names")).toString(), QStringLiteral("Code"));
    EXPECT_EQ(form->plJoins.value(0, QStringLiteral("Join Type")).toString(), QStringLiteral("Inner"));
}

TEST_P(ReportDesignerTest, DesignerEditsPreviewsAndSavesThroughTheBookkeeping)
{
    insertStaff({ .code = QStringLiteral("1234") });
    const QString older = staffReport(QStringLiteral("other"));
    const int sibling = store(QStringLiteral("TIPS"), 3, 1, older);
    const int report = store(QStringLiteral("Tips"), 3, 1, staffReport(QStringLiteral("Hello")));
    const QString changed = staffReport(QStringLiteral("Goodbye"));

    TformReportCore form({ system(), data() });
    ModalDriver driver;
    driver.then([&](QWidget* w) {
        auto* designer = qobject_cast<ReportDesigner*>(w);
        ASSERT_TRUE(designer);
        EXPECT_EQ(designer->windowTitle(), QStringLiteral("Report Designer"));
        EXPECT_TRUE(designer->windowState() & Qt::WindowMaximized);
        EXPECT_EQ(designer->edTemplate->toPlainText(), staffReport(QStringLiteral("Hello")));
        EXPECT_EQ(designer->preview->document().texts(), QStringList { QStringLiteral("Hello 1234") });
        EXPECT_EQ(designer->preview->zoom(), 100);
        QStringList menus;
        for (QAction* a : designer->menuBar->actions())
            menus << a->text();
        EXPECT_EQ(menus, QStringList({ QStringLiteral("&File"), QStringLiteral("&Help") }));
        EXPECT_EQ(designer->HelpTopics1->text(), QStringLiteral("Help &Topics"));
        EXPECT_EQ(designer->About1->text(), QStringLiteral("&About"));

        // Not a template: refused, nothing written.
        designer->edTemplate->setPlainText(QStringLiteral("<report"));
        designer->actSave->trigger();
        EXPECT_EQ(messages.shown.size(), 1);
        EXPECT_TRUE(field(report, "Date Modified").isNull());

        designer->edTemplate->setPlainText(changed);
        designer->refreshPreview();
        EXPECT_EQ(designer->preview->document().texts(), QStringList { QStringLiteral("Goodbye 1234") });
        designer->actSave->trigger();
        EXPECT_EQ(designer->labStatus->text(), QStringLiteral("Saved."));

        setServerTime(clock, db::naive(QDate(2025, 3, 15), QTime(8, 0)));
        designer->actSave->trigger();
        designer->reject();
    });
    ASSERT_TRUE(form.designReport(report));
    ASSERT_TRUE(driver.done());

    EXPECT_EQ(field(report, "Template").toString(), changed);
    EXPECT_EQ(field(report, "Name").toString(), QStringLiteral("Tips"));
    EXPECT_EQ(field(report, "Size").toInt(), changed.toUtf8().size());
    EXPECT_EQ(field(report, "Item Type").toInt(), 1);
    EXPECT_EQ(field(report, "Folder Number").toInt(), 3);
    EXPECT_EQ(db::readDateTime(field(report, "Date Created")), db::naive(QDate(2025, 3, 14), QTime(15, 30, 20)))
        << "set by the first save, kept by the next";
    EXPECT_EQ(db::readDateTime(field(report, "Date Modified")), db::naive(QDate(2025, 3, 15), QTime(8, 0)));
    EXPECT_EQ(field(sibling, "Template").toString(), older) << "the report opened is the one saved";
    EXPECT_TRUE(field(sibling, "Date Modified").isNull());

    RegistryKey settings;
    ASSERT_TRUE(settings.openKeyReadOnly(QStringLiteral("\\software\\Corvane\\RepDesigner")));
    EXPECT_EQ(settings.readInteger(QStringLiteral("Left")), 100);
    EXPECT_EQ(settings.readInteger(QStringLiteral("Top")), 50);
    EXPECT_EQ(settings.readInteger(QStringLiteral("Width")), 600);
    EXPECT_EQ(settings.readInteger(QStringLiteral("Height")), 400);

    EXPECT_FALSE(form.designReport(report + 100));
}

// A template naming a field in markup: the status line says what went wrong
// with the name as written.
TEST_P(ReportDesignerTest, StatusLineShowsAFieldNameInMarkupAsWritten)
{
    const QString markup = QStringLiteral("<b>x</b>");
    const int report = store(QStringLiteral("Tips"), 3, 1,
        QStringLiteral("<report pipeline=\"Staff\"><page width=\"80\" height=\"auto\"/><data>"
                       "<pipeline name=\"Staff\" table=\"Staff\"><field name=\"%1\"/></pipeline></data>"
                       "<detail height=\"8\"/></report>")
            .arg(markup.toHtmlEscaped()));

    TformReportCore form({ system(), data() });
    ModalDriver driver;
    driver.then([&](QWidget* w) {
        auto* designer = qobject_cast<ReportDesigner*>(w);
        ASSERT_TRUE(designer);
        EXPECT_TRUE(designer->labStatus->text().contains(markup)) << designer->labStatus->text().toStdString();
        EXPECT_EQ(labelsReadingMarkup(designer), QStringList());
        designer->reject();
    });
    ASSERT_TRUE(form.designReport(report));
    EXPECT_TRUE(driver.done());
}

TEST_P(ReportDesignerTest, CodeModuleKeepsItsTypeAndNewTemplatesGetARow)
{
    const int code = store(QStringLiteral("Helpers"), 6, 2, staffReport(QStringLiteral("x")));
    TformReportCore form({ system(), data() });
    ModalDriver driver;
    driver.then([&](QWidget* w) {
        auto* designer = qobject_cast<ReportDesigner*>(w);
        ASSERT_TRUE(designer);
        designer->actSave->trigger();
        designer->reject();
    });
    ASSERT_TRUE(form.designReport(code));
    ASSERT_TRUE(driver.done());
    EXPECT_EQ(field(code, "Item Type").toInt(), 2);
    EXPECT_EQ(field(code, "Size").toInt(), staffReport(QStringLiteral("x")).size());

    // A name the folder does not hold yet becomes a new row of the current folder.
    form.FCurrentFolderId = 6;
    form.RepTemplate.fileName.clear();
    form.RepTemplate.xml = staffReport(QStringLiteral("new"));
    form.saveTemplateToDatabase(QStringLiteral("Fresh"));
    const int fresh = form.currentItemRow();
    ASSERT_GT(fresh, code);
    EXPECT_EQ(field(fresh, "Name").toString(), QStringLiteral("Fresh"));
    EXPECT_EQ(field(fresh, "Folder Number").toInt(), 6);
    EXPECT_EQ(field(fresh, "Item Type").toInt(), 1);
    EXPECT_FALSE(field(fresh, "Date Created").isNull());
}

TEST_P(ReportDesignerTest, FormWorksOnTheDatabasesItIsMadeOn)
{
    // The data module's databases stay empty: whatever the form finds comes
    // from the pair it was made on.
    const Database otherSystem = openDatabase(QStringLiteral("other system"), QStringLiteral("othersystem"));
    const Database otherData = openDatabase(QStringLiteral("other data"), QStringLiteral("otherdata"));
    createSchema(otherSystem, DbRole::System);
    createSchema(otherData, DbRole::Data);
    otherData.execute(QStringLiteral("INSERT INTO \"Staff\" (\"Code\") VALUES (?)"), { QStringLiteral("77") });
    otherSystem.execute(QStringLiteral("INSERT INTO \"DataTable\" (\"Table Name\", \"Table Alias\") VALUES (?, ?)"),
        { QStringLiteral("Staff"), QStringLiteral("Employees") });
    const int report = store(otherSystem, QStringLiteral("Tips"), 3, 1, staffReport(QStringLiteral("Hello")));

    const std::unique_ptr<TformReportCore> form(CreateReportCore({ otherSystem, otherData }, nullptr));
    ASSERT_EQ(form->mtbTables.rowCount(), 1u);
    EXPECT_EQ(form->mtbTables.value(0, QStringLiteral("Table Alias")).toString(), QStringLiteral("Employees"));

    ModalDriver driver;
    driver.then([&](QWidget* w) {
        auto* designer = qobject_cast<ReportDesigner*>(w);
        ASSERT_TRUE(designer);
        EXPECT_EQ(designer->preview->document().texts(), QStringList { QStringLiteral("Hello 77") });
        designer->edTemplate->setPlainText(staffReport(QStringLiteral("Goodbye")));
        designer->actSave->trigger();
        designer->reject();
    });
    ASSERT_TRUE(form->designReport(report));
    ASSERT_TRUE(driver.done());

    QTemporaryDir dir;
    const QString pdf = dir.filePath(QStringLiteral("tips.pdf"));
    form->setPrinterName(pdf);
    ASSERT_TRUE(form->PrintReport(report, nullptr));
    EXPECT_EQ(pdfText(pdf).simplified(), QStringLiteral("Goodbye 77")) << "the template saved, the data given";
    EXPECT_TRUE(messages.shown.isEmpty());
}

CVN_DB_TEST_SUITE(ReportDesignerTest);

} // namespace
