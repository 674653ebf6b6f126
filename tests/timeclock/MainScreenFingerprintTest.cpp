// Fingerprint login on the main screen.

#include "timeclock/MainScreenTest.h"

namespace
{

// Fingerprint login on the demo restaurant with the simulated reader.
class MainScreenFingerprintTest : public MainScreenEntriesTest
{
protected:
    // The reader is attached and registered before any test calls createShown, so the screen finds
    // it when it starts and begins capture at once.
    void SetUp() override
    {
        MainScreenEntriesTest::SetUp();
        reader.attach();
        setAppFingerprintReader(&reader);
    }
    // Writes the template bytes straight into the Staff row with that code; an empty array leaves
    // the row with an empty template.
    void enrol(const char* code, const QByteArray& fingerprint)
    {
        exec(QStringLiteral("UPDATE \"Staff\" SET \"Fingerprint Template\" = ? WHERE \"Code\" = ?"),
            { fingerprint, QString::fromLatin1(code) });
    }
    // Counts audit rows whose description ends with the failure text; the leading % lets any
    // prefix match.
    int failedLogins()
    {
        return scalar(QStringLiteral("SELECT Count(*) FROM \"Audit\" WHERE \"Description\" LIKE ?"),
            { QStringLiteral("%Fingerprint login attempt failed.") })
            .toInt();
    }
    QString fingerprintLine() const { return form->labFingerprintMessage->text(); }
    // The line's red or black is read from the WindowText role of its palette.
    QColor fingerprintColor() const { return form->labFingerprintMessage->palette().color(QPalette::WindowText); }

    // Outlives every screen the test creates, since the screen is given only its address.
    SimulatedFingerprintReader reader;
};

// Two staff enrolled with the same finger: the lower code is taken. Rows with
// an empty or unreadable template are passed over.
TEST_P(MainScreenFingerprintTest, MatchGreetsUntilADigitAndTheNextInClocksInByCode)
{
    setServerTime(clock, db::naive(kMonday, QTime(15, 50)));
    // Code 104 is enrolled before 103, so the match below goes by code, not by the order of
    // enrolment.
    enrol("100", QByteArray());
    enrol("101", QByteArrayLiteral("\x01unreadable"));
    enrol("104", SimulatedFingerprintReader::enrol(QStringLiteral("shared")));
    enrol("103", SimulatedFingerprintReader::enrol(QStringLiteral("shared")));
    createShown();
    ASSERT_TRUE(form->FFingerprintRunning);

    ASSERT_TRUE(reader.touch(QStringLiteral("shared")));
    EXPECT_EQ(display(), QStringLiteral("Hello Tom"));
    EXPECT_EQ(fingerprintLine(), QStringLiteral("Verified fingerprint"));
    // "~" stands in the PIN for an identity proved by fingerprint, which is why the entries open
    // without digits.
    EXPECT_EQ(form->session().FPassword, QStringLiteral("~"));
    EXPECT_EQ(form->session().FUserCode, QStringLiteral("103"));
    EXPECT_TRUE(form->session().FDoFingerprintLogin);
    EXPECT_FALSE(form->FFingerprintRunning);
    EXPECT_TRUE(form->sbIn->isEnabled());

    // A digit after a match drops both the match and the digit, and capture starts again.
    press(QStringLiteral("5"));
    EXPECT_EQ(display(), QString());
    EXPECT_TRUE(form->session().FPassword.isEmpty());
    EXPECT_FALSE(form->session().FDoFingerprintLogin);
    EXPECT_EQ(fingerprintLine(), QStringLiteral("Fingerprint Login is Active"));
    EXPECT_FALSE(form->sbIn->isEnabled());

    ASSERT_TRUE(reader.touch(QStringLiteral("shared")));
    // The second match clocks in only the staff member with code 103, and capture resumes after
    // the entry.
    modal::click(form->sbIn);
    EXPECT_EQ(display(), QStringLiteral("Hello Tom"));
    EXPECT_EQ(openRows("103"), 1);
    EXPECT_EQ(openRows("104"), 0);
    EXPECT_FALSE(form->session().FDoFingerprintLogin);
    EXPECT_TRUE(form->FFingerprintRunning);
    EXPECT_EQ(failedLogins(), 0);
    EXPECT_EQ(beeper.count, 0);
    EXPECT_TRUE(messages.shown.isEmpty());
}

TEST_P(MainScreenFingerprintTest, NoMatchDeniesAndAuditsAPoorSampleOnlyTurnsTheLineRed)
{
    enrol("103", SimulatedFingerprintReader::enrol(QStringLiteral("tom")));
    createShown();

    ASSERT_TRUE(reader.touch(QStringLiteral("stranger")));
    EXPECT_EQ(beeper.count, 1);
    EXPECT_EQ(display(), QStringLiteral("Access Denied!"));
    EXPECT_EQ(failedLogins(), 1);
    EXPECT_TRUE(form->FFingerprintRunning);
    EXPECT_EQ(fingerprintLine(), QStringLiteral("Fingerprint Login is Active"));
    EXPECT_TRUE(form->session().FPassword.isEmpty());

    // A poor sample neither beeps nor audits, but it stops capture until the next touch.
    ASSERT_TRUE(reader.touchPoorly());
    EXPECT_EQ(fingerprintLine(), QStringLiteral("Quality of the fingerprint sample was poor. Try again."));
    // The value is given in BGR order, so this is pure red.
    EXPECT_EQ(fingerprintColor(), colorFromBgr(0x0000FF));
    EXPECT_EQ(beeper.count, 1);
    EXPECT_EQ(failedLogins(), 1);
    EXPECT_FALSE(form->FFingerprintRunning);

    // The next sample is matched as usual; the line keeps its red.
    ASSERT_TRUE(reader.touch(QStringLiteral("tom")));
    EXPECT_EQ(display(), QStringLiteral("Hello Tom"));
    EXPECT_EQ(fingerprintColor(), colorFromBgr(0x0000FF));

    // Only the reader's coming and going turn it black again.
    reader.detach();
    EXPECT_EQ(fingerprintLine(), QStringLiteral("Fingerprint scanning is NOT active!"));
    EXPECT_EQ(fingerprintColor(), QColor(Qt::black));
    reader.attach();
    EXPECT_EQ(fingerprintLine(), QStringLiteral("Fingerprint scanning is active"));
}

CVN_DB_TEST_SUITE(MainScreenFingerprintTest);

} // namespace
