#pragma once

#include "db/Database.h"

#include <QByteArray>
#include <QDateTime>
#include <QImage>
#include <QList>
#include <QString>
#include <optional>

class FingerprintCapture;
class FingerprintSample;
struct FingerprintPicture;

// The order in which a form tries the staff members' fingerprints: the main
// screen by code, the PIN keypad by the latest login first (never-logged-in
// staff last).
enum class FingerprintOrder { ByCode, ByLastLogin };

struct EnrolledStaff {
    QString code;
    QString firstName;
    QByteArray fingerprintTemplate;
};

// The Staff rows' stored fingerprints, as one form matches a sample against them.
class StaffFingerprints
{
public:
    StaffFingerprints(const Database& data, FingerprintOrder order);

    // Every staff row in the form's order; a row without a template is kept
    // (it matches nothing).
    QList<EnrolledStaff> read() const;
    // The templates alone, in the same order: the reader's gallery.
    QList<QByteArray> templates() const;
    // The first staff member, in the form's order, whose template the sample
    // matches; nothing for a poor sample or no match.
    std::optional<EnrolledStaff> match(const FingerprintCapture& capture, const FingerprintSample& sample) const;
    // The staff member logged in by fingerprint at when.
    void recordLastLogin(const QString& code, const QDateTime& when) const;

private:
    Database m_data;
    FingerprintOrder m_order;
};

// The sample's picture as the forms' hidden image takes it; a null image when
// the reader gave none.
QImage fingerprintImage(const FingerprintPicture& picture);
