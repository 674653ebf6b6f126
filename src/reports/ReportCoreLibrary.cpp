/*
 * Carries out the report library's actions on ReportItem rows in the system database: deleting to
 * and from the recycle bin, renaming, moving, toggling a favorite, exporting to files and opening
 * the designer. Each action first checks that the row exists and stands the item pipeline on it,
 * and most accept either one report number or a selection of several. Export writes a fixed
 * 417-byte header of the report's fields followed by the template text. The file goes through a
 * save file, so a failed write leaves no partial file.
 */
#include "format/Windows1252.h"
#include "reports/ReportCore.h"
#include "reports/ReportDesigner.h"
#include "widgets/MessageSink.h"
#include "widgets/ModalDialog.h"

#include <QDir>
#include <QFileDialog>
#include <QSaveFile>
#include <QSet>
#include <QtEndian>
#include <cstring>

namespace
{

const QString kItemExists
    = QStringLiteral("SELECT \"Folder Number\", \"Name\" FROM \"ReportItem\" WHERE \"Number\" = ?");
// The highest report number below the given one, or NULL when none is lower.
const QString kRowBefore = QStringLiteral("SELECT MAX(\"Number\") FROM \"ReportItem\" WHERE \"Number\" < ?");
// A check and a write separated by a question: the write names the state it
// expects, the folder compared with the dialect's NULL-safe equality (%1): a
// report another program stored may have none.
const QString kToRecycleBin = QStringLiteral("UPDATE \"ReportItem\" SET \"Folder Number\" = ?, \"Favorite\" = ? "
                                             "WHERE \"Number\" = ? AND \"Folder Number\" %1 ?");
// The folder condition keeps the delete from removing a row that was taken out of the recycle bin
// after the question was asked.
const QString kDeleteFromRecycleBin
    = QStringLiteral("DELETE FROM \"ReportItem\" WHERE \"Number\" = ? AND \"Folder Number\" = ?");
const QString kRename = QStringLiteral("UPDATE \"ReportItem\" SET \"Name\" = ? WHERE \"Number\" = ?");
const QString kMove = QStringLiteral("UPDATE \"ReportItem\" SET \"Folder Number\" = ? WHERE \"Number\" = ?");
// A NULL favorite counts as false, so the first toggle sets it true.
const QString kToggleFavorite
    = QStringLiteral("UPDATE \"ReportItem\" SET \"Favorite\" = NOT COALESCE(\"Favorite\", ?) WHERE \"Number\" = ?");
const QString kDesignRow = QStringLiteral(
    "SELECT \"Folder Number\", \"Name\", \"Item Type\", \"Template\" FROM \"ReportItem\" WHERE \"Number\" = ?");
const QString kFolderName = QStringLiteral("SELECT \"Name\" FROM \"ReportFolder\" WHERE \"Number\" = ?");
const QString kExportRow = QStringLiteral(
    "SELECT \"Folder Number\", \"Name\", \"Item Type\", \"Author\", \"Version\", \"Category\", \"Factory Report\", "
    "\"Description\", \"Password\", \"Date Created\", \"Date Modified\", \"Template\" FROM \"ReportItem\" "
    "WHERE \"Number\" = ?");

// Compared with QString::size, so the limit counts UTF-16 units.
constexpr int kNameSize = 60;
const QStringList kExtensions = { QStringLiteral(".rtm"), QStringLiteral(".ctm"), QStringLiteral(".dtm") };

// Offsets of the export file, from its start.
constexpr int kFolderSlot = 1;
// Each text slot is a length byte plus its maximum bytes: folder name 1 to 51, author 52 to 82,
// version 83 to 93, category 94 to 124; the factory flag is a 4-byte integer at 125 to 128, and
// description takes 129 to 379.
constexpr int kAuthorSlot = 52;
constexpr int kVersionSlot = 83;
constexpr int kCategorySlot = 94;
constexpr int kFactoryReport = 125;
constexpr int kDescriptionSlot = 129;
constexpr int kPasswordSlot = 380;
// Password fills 380 to 395 and bytes 396 to 400 stay zero; each date is an 8-byte double, so the
// template text begins right after the second one, at 417.
constexpr int kDateCreated = 401;
constexpr int kDateModified = 409;
constexpr int kTemplateStart = 417;

QString extensionOfType(int itemType)
{
    // Item types 1 to 3 map to the three template kinds; any other type gets no extension.
    switch (itemType) {
    case 1:
        return QStringLiteral(".rtm");
    case 2:
        return QStringLiteral(".ctm");
    case 3:
        return QStringLiteral(".dtm");
    default:
        return {};
    }
}

// The extension the path ends in, when it is one of the three; else empty.
QString knownExtension(const QString& path)
{
    for (const QString& extension : kExtensions) {
        // Case is ignored for the test, but the path's own spelling of the extension is returned.
        if (path.endsWith(extension, Qt::CaseInsensitive))
            return path.right(extension.size());
    }
    return {};
}

QString withExtension(const QString& path, int itemType)
{
    // A path already ending in any known extension is kept even when that extension differs from
    // the type: "Sales" with type 2 becomes "Sales.ctm", while "Sales.RTM" stays as it is.
    return knownExtension(path).isEmpty() ? path + extensionOfType(itemType) : path;
}

// A length byte and up to maxLength bytes of text in the 8-bit code page.
void putText(QByteArray& file, int offset, int maxLength, const QString& text)
{
    // The code page has one byte per character, so left cuts the text to the slot; bytes after the
    // text stay zero, as the file was created.
    const QByteArray bytes = toWindows1252(text).left(maxLength);
    file[offset] = char(bytes.size());
    std::memcpy(file.data() + offset + 1, bytes.constData(), size_t(bytes.size()));
}

void putDate(QByteArray& file, int offset, const QDateTime& value)
{
    // An invalid date is written as day count 0.0, and the double's bits go out in little-endian
    // order whatever the host.
    const double days = value.isValid() ? dateTimeToDayCount(value) : 0.0;
    quint64 bits = 0;
    std::memcpy(&bits, &days, sizeof bits);
    qToLittleEndian(bits, file.data() + offset);
}

void cannotSave(const QString& path)
{
    appMessages().show(MessageType::Plain, QStringLiteral("File \"%1\" cannot be saved").arg(path), QMessageBox::Ok);
}

// Qt's own file dialog, so it looks and behaves alike on every desktop.
void prepareFileDialog(QFileDialog& dialog)
{
    dialog.setOption(QFileDialog::DontUseNativeDialog);
}

} // namespace

QList<int> TformReportCore::selection(int nReportNumber, const QStringList& aSelectedList) const
{
    // With fewer than two entries the list is ignored; otherwise nReportNumber is ignored and each
    // entry is read as a number, where text that is not a number gives 0, which findItem rejects.
    if (aSelectedList.size() < 2)
        return { nReportNumber };
    QList<int> numbers;
    for (const QString& entry : aSelectedList)
        numbers << entry.trimmed().toInt();
    return numbers;
}

bool TformReportCore::findItem(int number)
{
    if (number < 1)
        return false;
    DbQuery item(m_system, kItemExists);
    item.bind(number).exec();
    if (!item.next())
        return false;
    // Success leaves the item pipeline on that row; ExportReportToFile reads the row from there.
    FItemPipeline->row = number;
    return true;
}

QString TformReportCore::DeleteReports(int nReportNumber, const QStringList& aSelectedList)
{
    // A report number below 1 stops the whole call, even when a selection is given.
    if (nReportNumber < 1)
        return {};
    const auto rowBefore = [this](int number) {
        DbQuery before(m_system, kRowBefore);
        before.bind(number).exec();
        // When no number lies below, the report's own number is returned.
        return before.next() && !before.isNull(0) ? QString::number(before.integer(0)) : QString::number(number);
    };
    QString result;
    const QList<int> numbers = selection(nReportNumber, aSelectedList);
    for (qsizetype i = 0; i < numbers.size(); ++i) {
        if (!findItem(numbers[i]))
            continue;
        // The row to select is worked out from the last entry before it is deleted, and stays
        // empty if that entry does not exist. For 4, 7 and 9 with row 8 present, "8" is returned.
        if (i == numbers.size() - 1)
            result = rowBefore(numbers[i]);
        // Each report asks its own confirmation; a DbError from one ends the loop and leaves the
        // later reports untouched.
        DeleteReport(numbers[i]);
    }
    return result;
}

void TformReportCore::DeleteReport(int nReportNumber)
{
    if (nReportNumber < 1)
        return;
    const Database& db = m_system;
    DbQuery item(db, kItemExists);
    item.bind(nReportNumber).exec();
    if (!item.next())
        return;
    const int folder = int(item.integer(0));
    // A NULL folder goes in as a typed NULL, so the NULL-safe comparison still matches the row.
    const QVariant heldFolder = item.isNull(0) ? QVariant(QMetaType::fromType<int>()) : QVariant(folder);
    const QString name = item.text(1);
    item.finish();

    int changed = 0;
    // A report already in the recycle bin is removed for good; from any other folder it moves into
    // the bin and loses its favorite flag.
    if (folder == kRecycleBinFolder) {
        const QString question
            = QStringLiteral("Deleting this report from the recycle bin will permanently remove it.\n\nAre you sure "
                             "the report \"%1\" should be removed permanently?")
                  .arg(name);
        if (appMessages().show(MessageType::Confirmation, question, QMessageBox::Yes | QMessageBox::No)
            != QMessageBox::Yes)
            return;
        changed = db.execute(kDeleteFromRecycleBin, { nReportNumber, kRecycleBinFolder });
    } else {
        const QString question
            = QStringLiteral("Are you sure the report \"%1\"\n should be placed in the recycle bin?").arg(name);
        if (appMessages().show(MessageType::Confirmation, question, QMessageBox::Yes | QMessageBox::No)
            != QMessageBox::Yes)
            return;
        changed = db.execute(kToRecycleBin.arg(db.dialect().nullSafeEqual()),
            { kRecycleBinFolder, db.dialect().boolValue(false), nReportNumber, heldFolder });
    }
    // Anything but exactly one changed row means the row was altered between the read and the
    // write, and the throw passes that to the caller.
    if (changed != 1)
        throw DbError(DbErrorCode::ChangedByOtherUser,
            QStringLiteral("The report \"%1\" was changed or deleted by another user; nothing was deleted.").arg(name));
}

void TformReportCore::RenameReport(int nReportID, const QString& sNewName)
{
    if (!findItem(nReportID))
        return;
    if (sNewName.trimmed().isEmpty()) {
        appMessages().show(MessageType::Error, QStringLiteral("A report needs a name."), QMessageBox::Ok);
        return;
    }
    if (sNewName.size() > kNameSize) {
        appMessages().show(MessageType::Error,
            QStringLiteral("A report's name can be at most %1 characters long.").arg(kNameSize), QMessageBox::Ok);
        return;
    }
    // The name is stored as given, untrimmed.
    m_system.execute(kRename, { sNewName, nReportID });
}

void TformReportCore::MoveReports(int nReportNumber, int nNewFolder, const QStringList& aSelectedList)
{
    if (nReportNumber < 1)
        return;
    // Each number that still exists is moved; the folder number is written as given, without being
    // checked against ReportFolder.
    for (int number : selection(nReportNumber, aSelectedList)) {
        if (findItem(number))
            m_system.execute(kMove, { nNewFolder, number });
    }
}

void TformReportCore::MarkAsFavoriteReport(int nReportID)
{
    if (!findItem(nReportID))
        return;
    const Database& db = m_system;
    db.execute(kToggleFavorite, { db.dialect().boolValue(false), nReportID });
}

QString TformReportCore::GetFolderName(int folder)
{
    // Folder 0 stands for the current folder; a number ReportFolder lacks, such as -2 for the
    // recycle bin when it has no row there, gets the My Reports name.
    if (folder == 0)
        folder = FCurrentFolderId;
    DbQuery name(m_system, kFolderName);
    name.bind(folder).exec();
    return name.next() ? name.text(0) : kMyReportsFolder;
}

QString TformReportCore::MakeValidFileName(const QString& name)
{
    QString result = name;
    for (QChar& c : result) {
        // Characters not allowed in Windows file names become spaces, so "A/B: C" becomes "A B
        // C".
        if (QStringView(u"\\/:*?\"<>|").contains(c))
            c = u' ';
    }
    return result;
}

bool TformReportCore::ImportReports(int)
{
    return false;
}

void TformReportCore::DoAutoImport()
{
}

bool TformReportCore::ExportReportToFile(const QString& path)
{
    DbQuery row(m_system, kExportRow);
    // The report is the row the item pipeline stands on, so callers position it first; a row that
    // is gone returns false with no message.
    row.bind(FItemPipeline->row).exec();
    if (!row.next())
        return false;
    const QString target = withExtension(path, int(row.integer(2)));

    // The header starts zero-filled, so unused slot bytes and the gap before the dates are zero.
    QByteArray file(kTemplateStart, '\0');
    file[0] = char(FrtmVersion);
    putText(file, kFolderSlot, 50, GetFolderName(int(row.integer(0))));
    putText(file, kAuthorSlot, 30, row.text(3));
    putText(file, kVersionSlot, 10, row.text(4));
    putText(file, kCategorySlot, 30, row.text(5));
    qToLittleEndian(qint32(row.integer(6)), file.data() + kFactoryReport);
    putText(file, kDescriptionSlot, 250, row.text(7));
    putText(file, kPasswordSlot, 15, row.text(8));
    putDate(file, kDateCreated, row.dateTime(9));
    putDate(file, kDateModified, row.dateTime(10));
    // The template text follows the header as UTF-8, with no length in front.
    file += row.text(11).toUtf8();
    row.finish();

    // Written whole or not at all: a file that exists stays as it was until the new one is complete.
    QSaveFile out(target);
    if (!out.open(QIODevice::WriteOnly) || out.write(file) != file.size() || !out.commit()) {
        // Cancelling discards the temporary file, so a failed export leaves no partial file
        // behind.
        out.cancelWriting();
        cannotSave(target);
        return false;
    }
    return true;
}

void TformReportCore::ExportReports(int nReportNumber, const QStringList& aSelectedList)
{
    if (nReportNumber < 1)
        return;
    // For one report, the dialog offers the three kinds and proposes the report's name made valid
    // for a file; a name typed without an extension gets .rtm from the dialog.
    if (aSelectedList.size() < 2) {
        DbQuery item(m_system, kItemExists);
        item.bind(nReportNumber).exec();
        if (!item.next())
            return;
        FItemPipeline->row = nReportNumber;
        const QString name = item.text(1);
        item.finish();

        ModalDialog<QFileDialog> dialog(this, QStringLiteral("Export Template Report to File"));
        prepareFileDialog(*dialog.get());
        dialog->setObjectName(QStringLiteral("ExportDialog"));
        dialog->setAcceptMode(QFileDialog::AcceptSave);
        dialog->setFileMode(QFileDialog::AnyFile);
        dialog->setNameFilters({ QStringLiteral("Report Files (*.rtm)"), QStringLiteral("Code Files (*.ctm)"),
            QStringLiteral("Data Module (*.dtm)") });
        dialog->setDefaultSuffix(QStringLiteral("rtm"));
        dialog->selectFile(MakeValidFileName(name));
        // Cancelling the dialog, or choosing no file, exports nothing.
        if (!dialog.exec() || dialog->result() != QDialog::Accepted || dialog->selectedFiles().isEmpty())
            return;
        ExportReportToFile(dialog->selectedFiles().first());
        return;
    }

    ModalDialog<QFileDialog> chooser(this);
    prepareFileDialog(*chooser.get());
    chooser->setObjectName(QStringLiteral("FolderChooser"));
    chooser->setFileMode(QFileDialog::Directory);
    chooser->setOption(QFileDialog::ShowDirsOnly);
    chooser->setFilter(chooser->filter() | QDir::Hidden);
    if (!chooser.exec() || chooser->result() != QDialog::Accepted || chooser->selectedFiles().isEmpty())
        return;
    const QString folder = chooser->selectedFiles().first();

    // Two reports of one name each get a file of their own: the second gets " (2)".
    QSet<QString> taken;
    for (int number : selection(nReportNumber, aSelectedList)) {
        DbQuery item(
            m_system, QStringLiteral("SELECT \"Name\", \"Item Type\" FROM \"ReportItem\" WHERE \"Number\" = ?"));
        item.bind(number).exec();
        if (!item.next())
            continue;
        FItemPipeline->row = number;
        const QString path
            = withExtension(QDir(folder).filePath(MakeValidFileName(item.text(0))), int(item.integer(1)));
        item.finish();
        const QString extension = knownExtension(path);
        const QString stem = path.left(path.size() - extension.size());
        QString unique = path;
        // Names compare in lower case, so "Sales.rtm" and "sales.rtm" collide and the second
        // becomes "sales (2).rtm", a third "(3)". Only names from this call count: a file already
        // in the folder is replaced.
        for (int n = 2; taken.contains(unique.toLower()); ++n)
            unique = stem + QStringLiteral(" (%1)").arg(n) + extension;
        taken.insert(unique.toLower());
        ExportReportToFile(unique);
    }
}

bool TformReportCore::designReport(int nReportID)
{
    // InitializeReports runs before the number check, and its failure stops the design.
    if (!InitializeReports() || nReportID < 1)
        return false;
    DbQuery row(m_system, kDesignRow);
    row.bind(nReportID).exec();
    if (!row.next())
        return false;
    FItemPipeline->row = nReportID;
    FCurrentItemNumber = nReportID;
    FCurrentFolderId = int(row.integer(0));
    // The file name carries the item type, so a save keeps a code or data module what it is.
    RepTemplate.fileName = MakeValidFileName(row.text(1)) + extensionOfType(int(row.integer(2)));
    RepTemplate.xml = row.text(3);
    row.finish();
    // onLoadEnd runs only when it is set, after the store already holds the row's file name and
    // text.
    if (RepTemplate.onLoadEnd)
        RepTemplate.onLoadEnd();

    ModalDialog<ReportDesigner> designer(*this, m_app, this);
    RepDesignerCreate();
    designer.exec();
    // After the designer closes, the store gets a new blank template, and the call returns true
    // whether or not anything was saved.
    RepTemplate.newTemplate();
    return true;
}

void TformReportCore::RepDesignerShow(QWidget* designer)
{
    // Other window-state flags are kept; only maximized is added.
    designer->setWindowState(designer->windowState() | Qt::WindowMaximized);
}

void TformReportCore::RepDesignerClose()
{
    // Nothing the designer began writing outlives it.
    m_itemState = ItemState::Browse;
    m_itemChanges.clear();
}

void TformReportCore::RepDesignerCreate()
{
}

void TformReportCore::About1Click()
{
}
