#include "reports/ReportCore.h"
#include "support/DataModuleTest.h"
#include "support/LabelFormats.h"
#include "support/ModalDriver.h"
#include "support/UnwritableFolder.h"

#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QtEndian>
#include <cstring>

namespace
{

struct StoredReport {
    QString name;
    int folder = 1;
    int itemType = 1;
    bool favorite = false;
    QString tmpl = QStringLiteral("<report/>");
};

class ReportLibraryTest : public DataModuleTest
{
protected:
    int store(const StoredReport& r)
    {
        DbQuery insert(system(),
            QStringLiteral("INSERT INTO \"ReportItem\" (\"Folder Number\", \"Name\", \"Item Type\", \"Favorite\", "
                           "\"Template\") VALUES (?, ?, ?, ?, ?) RETURNING \"Number\""));
        insert.bind(r.folder).bind(r.name).bind(r.itemType).bind(r.favorite).bind(r.tmpl).exec();
        EXPECT_TRUE(insert.next());
        return int(insert.integer(0));
    }
    void addFolder(int number, const QString& name)
    {
        system().execute(
            QStringLiteral("INSERT INTO \"ReportFolder\" (\"Number\", \"Name\") VALUES (?, ?)"), { number, name });
    }
    QVariant field(int report, const char* name)
    {
        DbQuery q(system(),
            QStringLiteral("SELECT %1 FROM \"ReportItem\" WHERE \"Number\" = ?")
                .arg(quoteIdentifier(QString::fromUtf8(name))));
        q.bind(report).exec();
        return q.next() ? q.value(0) : QVariant();
    }
    int folderOf(int report) { return field(report, "Folder Number").toInt(); }
    bool favorite(int report) { return db::readBool(field(report, "Favorite")); }
    bool exists(int report) { return field(report, "Name").isValid(); }
    QByteArray readFile(const QString& path)
    {
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << path.toStdString();
        return f.readAll();
    }
    QStringList files() const { return QDir(m_dir.path()).entryList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot); }

    FakeMessages messages;
    QTemporaryDir m_dir;
    TformReportCore form { { system(), data() } };
};

TEST_P(ReportLibraryTest, DeleteAsksThenRecyclesLosingTheFavouriteAndFromTheBinDeletesForGood)
{
    const int first = store({ .name = QStringLiteral("Sales"), .favorite = true });
    const int second = store({ .name = QStringLiteral("Tips"), .favorite = true });

    messages.answers = { QMessageBox::No };
    EXPECT_EQ(form.DeleteReports(second, {}), QString::number(first));
    EXPECT_EQ(folderOf(second), 1) << "No changes nothing";
    EXPECT_TRUE(favorite(second));

    messages.answers = { QMessageBox::Yes };
    EXPECT_EQ(form.DeleteReports(first, { QString::number(first) }), QString::number(first))
        << "the first row's own number; a list of one acts on the number alone";
    EXPECT_EQ(folderOf(first), -2);
    EXPECT_FALSE(favorite(first));

    messages.answers = { QMessageBox::No, QMessageBox::Yes };
    form.DeleteReports(first, {});
    EXPECT_TRUE(exists(first));
    form.DeleteReports(first, {});
    EXPECT_FALSE(exists(first));

    ASSERT_EQ(messages.shown.size(), 4);
    EXPECT_EQ(messages.shown[0].first, MessageType::Confirmation);
    EXPECT_EQ(messages.shown[0].second,
        QStringLiteral("Are you sure the report \"Tips\"\n should be placed in the recycle bin?"));
    EXPECT_EQ(messages.shown[2].second,
        QStringLiteral(
            "Deleting this report from the recycle bin will permanently remove it.\n\nAre you sure the report "
            "\"Sales\" should be removed permanently?"));

    messages.shown.clear();
    EXPECT_EQ(form.DeleteReports(0, {}), QString());
    EXPECT_EQ(form.DeleteReports(second + 50, {}), QString());
    EXPECT_TRUE(messages.shown.isEmpty());
}

// A report named in markup is asked about by its name as written, in the
// library's own folder and in the recycle bin.
TEST_P(ReportLibraryTest, DeleteQuestionShowsAReportNameInMarkupAsWritten)
{
    const std::pair<QString, int> cases[] = {
        { QStringLiteral("<b>x</b>"), 1 },
        { QStringLiteral("<img src=x>"), -2 },
    };
    setAppMessages(nullptr);
    for (const auto& [name, folder] : cases) {
        SCOPED_TRACE(name.toStdString());
        const int report = store({ .name = name, .folder = folder });
        ModalDriver driver;
        driver.then([&](QWidget* dialog) {
            auto* box = qobject_cast<QMessageBox*>(dialog);
            ASSERT_TRUE(box);
            const QString shown = messageShownAsWritten(box);
            EXPECT_TRUE(shown.contains(u'"' + name + u'"')) << shown.toStdString();
            EXPECT_TRUE(shown.contains(u'\n'));
            modal::click(box->button(QMessageBox::No));
        });
        form.DeleteReports(report, {});
        EXPECT_TRUE(driver.done());
        EXPECT_EQ(folderOf(report), folder);
    }
}

// A report another program stored in no folder goes to the recycle bin like
// any other: the write names its folder as the row holds it, empty.
TEST_P(ReportLibraryTest, AReportInNoFolderIsRecycled)
{
    const int report = store({ .name = QStringLiteral("Loose"), .favorite = true });
    system().execute(
        QStringLiteral("UPDATE \"ReportItem\" SET \"Folder Number\" = NULL WHERE \"Number\" = ?"), { report });
    messages.answers = { QMessageBox::Yes };
    EXPECT_NO_THROW(form.DeleteReports(report, {}));
    EXPECT_EQ(folderOf(report), -2);
    EXPECT_FALSE(favorite(report));
}

TEST_P(ReportLibraryTest, DeletingASelectionAsksForEachFoundAndSelectsTheRowBeforeTheLast)
{
    const int a = store({ .name = QStringLiteral("A") });
    const int b = store({ .name = QStringLiteral("B") });
    const int c = store({ .name = QStringLiteral("C") });
    messages.answers = { QMessageBox::Yes, QMessageBox::Yes };
    EXPECT_EQ(
        form.DeleteReports(a, { QString::number(c), QStringLiteral("999"), QString::number(b) }), QString::number(a));
    EXPECT_EQ(messages.shown.size(), 2);
    EXPECT_EQ(folderOf(a), 1);
    EXPECT_EQ(folderOf(b), -2);
    EXPECT_EQ(folderOf(c), -2);
}

TEST_P(ReportLibraryTest, MovingToTheRecycleBinAsksNothingAndKeepsFavourites)
{
    const int a = store({ .name = QStringLiteral("A"), .favorite = true });
    const int b = store({ .name = QStringLiteral("B"), .favorite = true });
    const int c = store({ .name = QStringLiteral("C") });
    form.MoveReports(a, -2, { QString::number(a), QString::number(b), QStringLiteral("0") });
    EXPECT_EQ(folderOf(a), -2);
    EXPECT_EQ(folderOf(b), -2);
    EXPECT_TRUE(favorite(a));
    EXPECT_TRUE(favorite(b));
    form.MoveReports(c, 7, { QString::number(a) });
    EXPECT_EQ(folderOf(c), 7) << "a list of one: the number alone";
    EXPECT_EQ(folderOf(a), -2);
    EXPECT_TRUE(messages.shown.isEmpty());
}

TEST_P(ReportLibraryTest, RenameRefusesEmptyAndOverlongNamesAndFavouritesToggle)
{
    const int a = store({ .name = QStringLiteral("Old") });
    form.RenameReport(a, QString(60, u'x'));
    EXPECT_EQ(field(a, "Name").toString(), QString(60, u'x'));
    form.RenameReport(a, QStringLiteral("  "));
    form.RenameReport(a, QString(61, u'y'));
    EXPECT_EQ(field(a, "Name").toString(), QString(60, u'x'));
    ASSERT_EQ(messages.shown.size(), 2);
    EXPECT_EQ(messages.shown[0], qMakePair(MessageType::Error, QStringLiteral("A report needs a name.")));
    EXPECT_EQ(messages.shown[1],
        qMakePair(MessageType::Error, QStringLiteral("A report's name can be at most 60 characters long.")));
    form.RenameReport(a + 9, QStringLiteral("Ghost"));
    EXPECT_EQ(messages.shown.size(), 2) << "an unknown number changes nothing and says nothing";

    form.MarkAsFavoriteReport(a);
    EXPECT_TRUE(favorite(a));
    form.MarkAsFavoriteReport(a);
    EXPECT_FALSE(favorite(a));
    form.MarkAsFavoriteReport(0);
}

TEST_P(ReportLibraryTest, FolderNamesAndValidFileNames)
{
    addFolder(3, QStringLiteral("Payroll"));
    EXPECT_EQ(form.GetFolderName(3), QStringLiteral("Payroll"));
    EXPECT_EQ(form.GetFolderName(4), QStringLiteral("My Reports"));
    EXPECT_EQ(form.GetFolderName(0), QStringLiteral("My Reports")) << "no current folder";
    form.FCurrentFolderId = 3;
    EXPECT_EQ(form.GetFolderName(0), QStringLiteral("Payroll"));

    EXPECT_EQ(TformReportCore::MakeValidFileName(QStringLiteral("A/B:C?")), QStringLiteral("A B C "));
    EXPECT_EQ(TformReportCore::MakeValidFileName(QStringLiteral("\\/:*?\"<>|ok")), QStringLiteral("         ok"));
    EXPECT_FALSE(form.ImportReports(3));
}

TEST_P(ReportLibraryTest, ExportFileHoldsTheHeaderByteForByteThenTheTemplate)
{
    const QString folderName = QStringLiteral("F") + QString(59, u'o');
    addFolder(5, folderName);
    const int report = store({ .name = QStringLiteral("A/B:C?"), .folder = 5, .tmpl = QStringLiteral("abc") });
    system().execute(QStringLiteral("UPDATE \"ReportItem\" SET \"Author\" = ?, \"Version\" = ?, \"Category\" = ?, "
                                    "\"Factory Report\" = ?, \"Description\" = ?, \"Password\" = ?, "
                                    "\"Date Created\" = ?, \"Date Modified\" = ? WHERE \"Number\" = ?"),
        { QStringLiteral("Jos\u00e9"), QStringLiteral("2.1"), QStringLiteral("Staff"), -2,
            QStringLiteral("Caf\u00e9 ") + QString(245, u'd'), QStringLiteral("\u00a9pw"),
            QStringLiteral("1899-12-30 06:00:00.000"), QStringLiteral("2025-03-14 18:30:00.000"), report });

    ModalDriver driver;
    driver.then([&](QWidget* w) {
        auto* dlg = qobject_cast<QFileDialog*>(w);
        ASSERT_TRUE(dlg);
        EXPECT_EQ(dlg->windowTitle(), QStringLiteral("Export Template Report to File"));
        EXPECT_EQ(dlg->nameFilters(),
            QStringList({ QStringLiteral("Report Files (*.rtm)"), QStringLiteral("Code Files (*.ctm)"),
                QStringLiteral("Data Module (*.dtm)") }));
        EXPECT_EQ(dlg->defaultSuffix(), QStringLiteral("rtm"));
        EXPECT_EQ(dlg->acceptMode(), QFileDialog::AcceptSave);
        EXPECT_FALSE(dlg->testOption(QFileDialog::DontConfirmOverwrite));
        EXPECT_EQ(modal::child<QLineEdit>(dlg, QStringLiteral("fileNameEdit"))->text(), QStringLiteral("A B C "));
        dlg->setDirectory(m_dir.path());
        dlg->selectFile(QStringLiteral("A B C "));
        static_cast<QDialog*>(dlg)->accept();
    });
    form.ExportReports(report, {});
    ASSERT_TRUE(driver.done());
    ASSERT_EQ(files(), QStringList { QStringLiteral("A B C .rtm") });
    const QByteArray bytes = readFile(m_dir.filePath(QStringLiteral("A B C .rtm")));

    ASSERT_EQ(bytes.size(), 417 + 3);
    EXPECT_EQ(bytes[0], char(1)) << "file version";
    EXPECT_EQ(int(quint8(bytes[1])), 50) << "the folder name is cut to its slot";
    EXPECT_EQ(bytes.mid(2, 50), folderName.left(50).toLatin1());
    EXPECT_EQ(bytes.mid(52, 6), QByteArray("\x04Jos\xe9\0", 6)) << "windows-1252, zeros after the text";
    EXPECT_EQ(bytes.mid(83, 4),
        QByteArray("\x03"
                   "2.1"));
    EXPECT_EQ(bytes.mid(94, 6), QByteArray("\x05Staff"));
    EXPECT_EQ(qFromLittleEndian<qint32>(bytes.constData() + 125), -2);
    EXPECT_EQ(int(quint8(bytes[129])), 250);
    EXPECT_EQ(bytes.mid(130, 5), QByteArray("Caf\xe9 "));
    EXPECT_EQ(bytes.mid(380, 5), QByteArray("\x03\xa9pw\0", 5));
    EXPECT_EQ(bytes.mid(396, 5), QByteArray(5, '\0'));
    const auto dateAt = [&](int offset) {
        double d = 0;
        const quint64 bits = qFromLittleEndian<quint64>(bytes.constData() + offset);
        std::memcpy(&d, &bits, sizeof d);
        return d;
    };
    EXPECT_DOUBLE_EQ(dateAt(401), 0.25);
    EXPECT_NEAR(dateAt(409), 45730.0 + 18.5 / 24, 1e-9);
    EXPECT_EQ(bytes.mid(417), QByteArray("abc"));
}

TEST_P(ReportLibraryTest, ExtensionFollowsTheItemTypeUnlessThePathEndsInOne)
{
    const struct {
        int itemType;
        const char* path;
        const char* written;
    } cases[] = {
        { 1, "plain", "plain.rtm" },
        { 2, "code", "code.ctm" },
        { 3, "data", "data.dtm" },
        { 4, "other", "other" },
        { 2, "module.rtm", "module.rtm" },
        { 1, "upper.DTM", "upper.DTM" },
        { 1, "Form rtm ", "Form rtm .rtm" }, // "rtm " is no extension, though it stands in ".rtm .dtm .ctm"
        { 1, "sheet.rtmx", "sheet.rtmx.rtm" },
    };
    for (const auto& c : cases) {
        const QString name = QString::fromUtf8(c.path);
        store({ .name = name, .folder = 9, .itemType = c.itemType });
        ASSERT_TRUE(form.LocateReportItem(name, c.itemType, 9)) << c.path;
        EXPECT_TRUE(form.ExportReportToFile(m_dir.filePath(name))) << c.path;
        EXPECT_TRUE(QFile::exists(m_dir.filePath(QString::fromUtf8(c.written)))) << c.path << " -> " << c.written;
    }
    EXPECT_EQ(files().size(), std::size(cases));
}

TEST_P(ReportLibraryTest, SelectionExportsIntoTheChosenFolderWithoutOverwritingItsOwnFiles)
{
    const int a = store({ .name = QStringLiteral("Same"), .tmpl = QStringLiteral("one") });
    const int b = store({ .name = QStringLiteral("same"), .tmpl = QStringLiteral("two") });
    const int c = store({ .name = QStringLiteral("Same"), .itemType = 2, .tmpl = QStringLiteral("code") });
    const int d = store({ .name = QStringLiteral("Same"), .tmpl = QStringLiteral("three") });
    {
        QFile old(m_dir.filePath(QStringLiteral("Same.rtm")));
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write("an older export, replaced without asking");
    }
    ModalDriver driver;
    driver.then([&](QWidget* w) {
        auto* dlg = qobject_cast<QFileDialog*>(w);
        ASSERT_TRUE(dlg);
        EXPECT_EQ(dlg->fileMode(), QFileDialog::Directory);
        EXPECT_TRUE(dlg->filter() & QDir::Hidden);
        dlg->setDirectory(m_dir.path());
        dlg->selectFile(m_dir.path());
        static_cast<QDialog*>(dlg)->accept();
    });
    form.ExportReports(
        a, { QString::number(a), QString::number(b), QStringLiteral("12345"), QString::number(c), QString::number(d) });
    ASSERT_TRUE(driver.done());
    EXPECT_EQ(readFile(m_dir.filePath(QStringLiteral("Same.rtm"))).mid(417), QByteArray("one"));
    EXPECT_EQ(readFile(m_dir.filePath(QStringLiteral("same (2).rtm"))).mid(417), QByteArray("two"));
    EXPECT_EQ(readFile(m_dir.filePath(QStringLiteral("Same.ctm"))).mid(417), QByteArray("code"));
    EXPECT_EQ(readFile(m_dir.filePath(QStringLiteral("Same (3).rtm"))).mid(417), QByteArray("three"));
    EXPECT_EQ(files().size(), 4);
    EXPECT_TRUE(messages.shown.isEmpty());
}

TEST_P(ReportLibraryTest, FileThatCannotBeWrittenIsReportedAndNothingIsLeftHalfWritten)
{
    const int report = store({ .name = QStringLiteral("Busy"), .folder = 2 });
    ASSERT_TRUE(form.LocateReportItem(QStringLiteral("Busy"), 1, 2));
    const UnwritableFolder nowhere;
    const QString missingFolder = nowhere.path() + QStringLiteral("/Busy");
    EXPECT_FALSE(form.ExportReportToFile(missingFolder));
    // A folder of that name stands where the file would go: writing succeeds, putting it in place fails.
    ASSERT_TRUE(QDir(m_dir.path()).mkdir(QStringLiteral("Busy.rtm")));
    EXPECT_FALSE(form.ExportReportToFile(m_dir.filePath(QStringLiteral("Busy"))));
    ASSERT_EQ(messages.shown.size(), 2);
    EXPECT_EQ(messages.shown[0],
        qMakePair(MessageType::Plain, QStringLiteral("File \"%1.rtm\" cannot be saved").arg(missingFolder)));
    EXPECT_EQ(messages.shown[1].second,
        QStringLiteral("File \"%1\" cannot be saved").arg(m_dir.filePath(QStringLiteral("Busy.rtm"))));
    EXPECT_EQ(files(), QStringList { QStringLiteral("Busy.rtm") }) << "no temporary file left behind";
    EXPECT_TRUE(QFileInfo(m_dir.filePath(QStringLiteral("Busy.rtm"))).isDir());
    EXPECT_TRUE(exists(report));
}

CVN_DB_TEST_SUITE(ReportLibraryTest);

} // namespace
