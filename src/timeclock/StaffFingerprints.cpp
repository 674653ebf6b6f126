/*
 * Loads the staff rows' fingerprint templates in one of two orders and matches a reader sample
 * against them. The index the reader returns is mapped back to the row at that place. Each call of
 * read runs the query again, so match builds its gallery from the same list it then indexes. The
 * code also stamps a login time and turns the reader's raw grey bytes into an image.
 */
#include "timeclock/StaffFingerprints.h"

#include "os/FingerprintCapture.h"

namespace
{

// The code breaks ties, so two staff members enrolled with the same finger
// are always tried in the same order. NULLS LAST is explicit for PostgreSQL,
// which puts NULLs first in a descending order; SQLite does so already.
const QString kStaffByCode
    = QStringLiteral("SELECT \"Code\", \"First Name\", \"Fingerprint Template\" FROM \"Staff\" ORDER BY \"Code\"");
const QString kStaffByLastLogin
    = QStringLiteral("SELECT \"Code\", \"First Name\", \"Fingerprint Template\" FROM \"Staff\" "
                     "ORDER BY \"Last Login\" DESC NULLS LAST, \"Code\"");
const QString kWriteLastLogin = QStringLiteral("UPDATE \"Staff\" SET \"Last Login\" = ? WHERE \"Code\" = ?");

} // namespace

StaffFingerprints::StaffFingerprints(const Database& data, FingerprintOrder order) : m_data(data), m_order(order)
{
}

QList<EnrolledStaff> StaffFingerprints::read() const
{
    DbQuery query(m_data, m_order == FingerprintOrder::ByCode ? kStaffByCode : kStaffByLastLogin);
    query.exec();
    QList<EnrolledStaff> staff;
    while (query.next())
        staff.append({ query.text(0), query.text(1), query.value(2).toByteArray() });
    return staff;
}

QList<QByteArray> StaffFingerprints::templates() const
{
    QList<QByteArray> templates;
    for (const EnrolledStaff& row : read())
        templates.append(row.fingerprintTemplate);
    return templates;
}

std::optional<EnrolledStaff> StaffFingerprints::match(
    const FingerprintCapture& capture, const FingerprintSample& sample) const
{
    if (sample.isPoor())
        return std::nullopt;
    const QList<EnrolledStaff> staff = read();
    QList<QByteArray> templates;
    templates.reserve(staff.size());
    for (const EnrolledStaff& row : staff)
        templates.append(row.fingerprintTemplate);
    const std::optional<qsizetype> found = capture.identify(sample, templates);
    // No index, or one outside the list, counts as no match instead of being used to index staff.
    if (!found || *found < 0 || *found >= staff.size())
        return std::nullopt;
    return staff.at(*found);
}

void StaffFingerprints::recordLastLogin(const QString& code, const QDateTime& when) const
{
    // when is bound before code to follow the SET then WHERE placeholders.
    DbQuery(m_data, kWriteLastLogin).bind(when).bind(code).exec();
}

QImage fingerprintImage(const FingerprintPicture& picture)
{
    // Needs at least width × height bytes: one byte per pixel, with rows packed and no padding.
    if (picture.width <= 0 || picture.height <= 0 || picture.grey.size() < qsizetype(picture.width) * picture.height)
        return {};
    // QImage does not copy a buffer it is handed, so copy() gives the image its own pixels before
    // picture.grey can go away.
    return QImage(reinterpret_cast<const uchar*>(picture.grey.constData()), picture.width, picture.height,
        picture.width, QImage::Format_Grayscale8)
        .copy();
}
