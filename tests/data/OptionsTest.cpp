/*
 * Tests how program options, kept as text rows in ProgramOptions, are read, written, renamed and
 * turned into booleans, integers, date-times, currency and strings. The fixture stores raw text
 * with put and reads it back with stored, so each getter and setter is checked against the exact
 * text in the table; in these tests keys match regardless of case. Date-times are day numbers
 * counted from 1899-12-30, with the fraction of a day as the time, and decimals use the separator
 * of the locale given to initFormatSettings. A second fixture drives TableEditError with no
 * database, catching its modal dialog and counting refresh calls.
 */
#include "format/FormatSettings.h"
#include "format/NumberText.h"
#include "support/DataModuleTest.h"
#include "support/Fakes.h"
#include "support/ModalDriver.h"

#include <QAbstractButton>
#include <QLabel>
#include <QLocale>
#include <optional>

namespace
{

class OptionsTest : public DataModuleTest
{
protected:
    void SetUp() override
    {
        DataModuleTest::SetUp();
        // Each test starts under en_US, so a point is the decimal separator unless a test switches
        // locale.
        initFormatSettings(QLocale(QStringLiteral("en_US")));
    }
    void put(const QString& key, const QString& value) { putOption(key, value); }
    // The stored value, or nothing when no row has the key (in any case).
    std::optional<QString> stored(const QString& key)
    {
        const QVariant v = scalar(
            QStringLiteral("SELECT \"Value\" FROM \"ProgramOptions\" WHERE lower(\"Property\") = lower(?)"), { key });
        return v.isValid() ? std::optional<QString>(v.toString()) : std::nullopt;
    }
    // Counts every option row, so a test can show that a write updated an existing row instead of
    // adding one.
    qint64 rowCount() { return scalar(QStringLiteral("SELECT COUNT(*) FROM \"ProgramOptions\"")).toLongLong(); }
};

// Only the text t, in either case, reads as true; True and 1 do not, and the fallback is used only
// when no row has the key.
TEST_P(OptionsTest, BooleanIsTrueOnlyForTWhateverItsCase)
{
    put(QStringLiteral("Lower T"), QStringLiteral("t"));
    put(QStringLiteral("Upper T"), QStringLiteral("T"));
    put(QStringLiteral("Word"), QStringLiteral("True"));
    put(QStringLiteral("One"), QStringLiteral("1"));
    put(QStringLiteral("Empty"), QStringLiteral(""));

    EXPECT_TRUE(dm().GetAppOptionBoolean(QStringLiteral("Lower T"), false));
    // The key is found regardless of case: upper t finds the row stored as Upper T.
    EXPECT_TRUE(dm().GetAppOptionBoolean(QStringLiteral("upper t"), false));
    EXPECT_FALSE(dm().GetAppOptionBoolean(QStringLiteral("Word"), true));
    EXPECT_FALSE(dm().GetAppOptionBoolean(QStringLiteral("One"), true));
    // An existing empty value is False, never the default.
    EXPECT_FALSE(dm().GetAppOptionBoolean(QStringLiteral("Empty"), true));
    EXPECT_TRUE(dm().GetAppOptionBoolean(QStringLiteral("Missing"), true));
    EXPECT_FALSE(dm().GetAppOptionBoolean(QStringLiteral("Missing"), false));
}

TEST_P(OptionsTest, OptionsReadTogetherReadAsTheirGettersDo)
{
    put(QStringLiteral("Lower T"), QStringLiteral("t"));
    put(QStringLiteral("Word"), QStringLiteral("True"));
    put(QStringLiteral("Empty"), QStringLiteral(""));
    put(QStringLiteral("Break Minutes"), QStringLiteral("15"));
    put(QStringLiteral("With Unit"), QStringLiteral("15 min"));
    put(QStringLiteral("Pay Period Start"), QStringLiteral("45717.5"));
    put(QStringLiteral("Not A Day"), QStringLiteral("soon"));
    put(QStringLiteral("Not Asked"), QStringLiteral("T"));
    put(QStringLiteral("Chef's Note"), QStringLiteral("T"));
    // The names differ in case from the stored keys, include one with an apostrophe that the
    // generated SQL has to carry, and leave Not Asked out.
    const QStringList names = { QStringLiteral("lower t"), QStringLiteral("Word"), QStringLiteral("Empty"),
        QStringLiteral("BREAK MINUTES"), QStringLiteral("With Unit"), QStringLiteral("Pay Period Start"),
        QStringLiteral("Not A Day"), QStringLiteral("Missing"), QStringLiteral("chef's note") };
    // Read on their own, and as the columns of a statement that reads a row anyway.
    DbQuery joined(data(),
        QStringLiteral("SELECT %1 FROM (SELECT 1 AS one) t CROSS JOIN %2")
            .arg(TDataModuleMain::appOptionColumnsSql(names.size(), QStringLiteral("o")),
                TDataModuleMain::appOptionsTableSql(names, QStringLiteral("o"))));
    // The one-row derived table stands in for a row that a real statement reads; the option
    // columns are cross-joined onto it starting at column 0.
    ASSERT_TRUE(joined.exec().next());
    // Both ways of reading must give the same answer as the single-option getters for every name,
    // each fallback and each date.
    const TDataModuleMain::AppOptions ways[]
        = { dm().readAppOptions(names), TDataModuleMain::appOptionsFromColumns(joined, 0, names) };

    for (const TDataModuleMain::AppOptions& options : ways) {
        for (const QString& name : names) {
            for (const bool fallback : { false, true })
                EXPECT_EQ(options.boolean(name, fallback), dm().GetAppOptionBoolean(name, fallback))
                    << name.toStdString();
            EXPECT_EQ(options.dateTime(name), dm().GetAppOptionDateTime(name)) << name.toStdString();
        }
        EXPECT_TRUE(options.boolean(QStringLiteral("Lower T"), false));
        EXPECT_FALSE(options.boolean(QStringLiteral("Empty"), true)) << "an empty value is there, so not the default";
        EXPECT_TRUE(options.boolean(QStringLiteral("Missing"), true));
        EXPECT_FALSE(options.boolean(QStringLiteral("Not Asked"), false)) << "only the names asked for are read";
        EXPECT_TRUE(options.boolean(QStringLiteral("Chef's Note"), false));
        EXPECT_EQ(options.integer(QStringLiteral("Break Minutes")), 15);
        EXPECT_EQ(options.integer(QStringLiteral("Missing")), 0);
        // Text with a unit raises from the batch just as GetAppOptionInteger raises on it.
        EXPECT_THROW(options.integer(QStringLiteral("With Unit")), ConvertError);
        // 45717.5 is two days before 45719, which the write test stores for 2025-03-03, plus half
        // a day, hence noon on 2025-03-01.
        EXPECT_EQ(options.dateTime(QStringLiteral("Pay Period Start")), db::naive(QDate(2025, 3, 1), QTime(12, 0)));
    }
}

TEST_P(OptionsTest, IntegerReadsWholeNumbersAndRaisesOnAnythingElse)
{
    put(QStringLiteral("Break Minutes"), QStringLiteral("15"));
    put(QStringLiteral("Negative"), QStringLiteral("-7"));
    put(QStringLiteral("Empty"), QStringLiteral(""));
    put(QStringLiteral("With Unit"), QStringLiteral("15 min"));
    // 2147483648 is one past the largest 32-bit signed int, so it raises the same error as text
    // does.
    put(QStringLiteral("Too Big"), QStringLiteral("2147483648"));

    EXPECT_EQ(dm().GetAppOptionInteger(QStringLiteral("BREAK MINUTES")), 15);
    EXPECT_EQ(dm().GetAppOptionInteger(QStringLiteral("Negative")), -7);
    // An empty value reads 0, as a missing key does, instead of raising.
    EXPECT_EQ(dm().GetAppOptionInteger(QStringLiteral("Empty")), 0);
    EXPECT_EQ(dm().GetAppOptionInteger(QStringLiteral("Missing")), 0);
    // Each error message quotes the stored text between single quotes.
    for (const auto& [key, text] : { std::pair { "With Unit", "'15 min' is not a valid integer value" },
             std::pair { "Too Big", "'2147483648' is not a valid integer value" } }) {
        SCOPED_TRACE(key);
        try {
            dm().GetAppOptionInteger(QString::fromUtf8(key));
            ADD_FAILURE() << "no error raised";
        } catch (const ConvertError& e) {
            EXPECT_EQ(e.message(), QString::fromUtf8(text));
        }
    }
}

TEST_P(OptionsTest, DateTimeThatDoesNotConvertReadsZero)
{
    // Day 0 of the serial; each value below that does not convert reads as this date.
    const QDateTime zero = db::naive(QDate(1899, 12, 30));
    put(QStringLiteral("Letters"), QStringLiteral("abc"));
    put(QStringLiteral("Empty"), QStringLiteral(""));
    // 1E10 is a valid number but lands past year 9999, so it also reads as day 0.
    put(QStringLiteral("Beyond Year 9999"), QStringLiteral("1E10"));
    put(QStringLiteral("Noon"), QStringLiteral("45719.5"));
    // Under en_US the comma form still reads as noon, so the getter accepts either separator.
    put(QStringLiteral("Noon With Comma"), QStringLiteral("45719,5"));

    EXPECT_EQ(dm().GetAppOptionDateTime(QStringLiteral("Letters")), zero);
    EXPECT_EQ(dm().GetAppOptionDateTime(QStringLiteral("Empty")), zero);
    EXPECT_EQ(dm().GetAppOptionDateTime(QStringLiteral("Missing")), zero);
    EXPECT_EQ(dm().GetAppOptionDateTime(QStringLiteral("Beyond Year 9999")), zero);
    EXPECT_EQ(dm().GetAppOptionDateTime(QStringLiteral("Noon")), db::naive(QDate(2025, 3, 3), QTime(12, 0)));
    EXPECT_EQ(dm().GetAppOptionDateTime(QStringLiteral("Noon With Comma")), db::naive(QDate(2025, 3, 3), QTime(12, 0)));
}

TEST_P(OptionsTest, CurrencyRoundsToFourDecimalsAndRaisesOnText)
{
    put(QStringLiteral("Bank Open Amount"), QStringLiteral("150.123456"));
    put(QStringLiteral("Default Tab Amount"), QStringLiteral("12 dollars"));
    put(QStringLiteral("Empty"), QStringLiteral(""));

    // 150.123456 rounds to 150.1235, held as the raw count 1501235 of ten-thousandths.
    EXPECT_EQ(dm().GetAppOptionCurrency(QStringLiteral("bank open amount")), Money::fromRaw(1501235));
    // Empty and missing both give a zero Money instead of raising.
    EXPECT_EQ(dm().GetAppOptionCurrency(QStringLiteral("Empty")), Money());
    EXPECT_EQ(dm().GetAppOptionCurrency(QStringLiteral("Missing")), Money());
    try {
        dm().GetAppOptionCurrency(QStringLiteral("Default Tab Amount"));
        ADD_FAILURE() << "no error raised";
    } catch (const ConvertError& e) {
        EXPECT_EQ(e.message(), QStringLiteral("'12 dollars' is not a valid floating point value"));
    }
}

TEST_P(OptionsTest, WritesEncodeByTypeAndUpdateTheRowWhateverTheKeysCase)
{
    // Booleans are stored as T or F, integers as their digits, and a date with no time as its
    // whole day number, 45719 for 2025-03-03.
    dm().SetAppOptionBoolean(QStringLiteral("Allow Tips"), true);
    dm().SetAppOptionInteger(QStringLiteral("Break Minutes"), 30);
    dm().SetAppOptionDateTime(QStringLiteral("Current Business Day"), db::naive(QDate(2025, 3, 3)));
    dm().SetAppOptionString(QStringLiteral("Signature Line"), QString(60, u'x'));
    EXPECT_EQ(stored(QStringLiteral("Allow Tips")), QStringLiteral("T"));
    EXPECT_EQ(stored(QStringLiteral("Break Minutes")), QStringLiteral("30"));
    EXPECT_EQ(stored(QStringLiteral("Current Business Day")), QStringLiteral("45719"));
    // Cut to the field's 50 characters on both engines.
    EXPECT_EQ(stored(QStringLiteral("Signature Line")), QString(50, u'x'));

    // Keys in another case update the existing rows: the count stays at 4 and the row keeps its
    // first spelling, Allow Tips, now holding F.
    dm().SetAppOptionBoolean(QStringLiteral("ALLOW TIPS"), false);
    dm().SetAppOptionInteger(QStringLiteral("break minutes"), 45);
    EXPECT_EQ(rowCount(), 4);
    EXPECT_EQ(scalar(QStringLiteral("SELECT \"Property\" FROM \"ProgramOptions\" WHERE \"Value\" = ?"),
                  { QStringLiteral("F") }),
        QStringLiteral("Allow Tips"));
    EXPECT_EQ(dm().GetAppOptionInteger(QStringLiteral("Break Minutes")), 45);
}

TEST_P(OptionsTest, AmountsAndDateTimesUseTheRegionalSeparatorAndReadEitherWay)
{
    // 1250 cents is 12.50, written without its trailing zero; 6:00 is a quarter of a day, so the
    // day number gains .25.
    const Money amount = Money::fromCents(1250);
    const QDateTime sixAm = db::naive(QDate(2025, 3, 3), QTime(6, 0));
    initFormatSettings(QLocale(QStringLiteral("en_US")));
    dm().SetAppOptionCurrency(QStringLiteral("Bank Open Amount"), amount);
    dm().SetAppOptionDateTime(QStringLiteral("Pay Period Start"), sixAm);
    EXPECT_EQ(stored(QStringLiteral("Bank Open Amount")), QStringLiteral("12.5"));
    EXPECT_EQ(stored(QStringLiteral("Pay Period Start")), QStringLiteral("45719.25"));

    // Under de_DE the values written with a point still read back, and new writes use a comma.
    initFormatSettings(QLocale(QStringLiteral("de_DE")));
    EXPECT_EQ(dm().GetAppOptionCurrency(QStringLiteral("Bank Open Amount")), amount);
    EXPECT_EQ(dm().GetAppOptionDateTime(QStringLiteral("Pay Period Start")), sixAm);
    dm().SetAppOptionCurrency(QStringLiteral("Default Tab Amount"), amount);
    dm().SetAppOptionDateTime(QStringLiteral("Pay Period End"), sixAm);
    EXPECT_EQ(stored(QStringLiteral("Default Tab Amount")), QStringLiteral("12,5"));
    EXPECT_EQ(stored(QStringLiteral("Pay Period End")), QStringLiteral("45719,25"));

    // Back under en_US the comma-written values read the same, so the stored text works under
    // either locale.
    initFormatSettings(QLocale(QStringLiteral("en_US")));
    EXPECT_EQ(dm().GetAppOptionCurrency(QStringLiteral("Default Tab Amount")), amount);
    EXPECT_EQ(dm().GetAppOptionDateTime(QStringLiteral("Pay Period End")), sixAm);
}

TEST_P(OptionsTest, ExistenceAndRename)
{
    put(QStringLiteral("Old Name"), QStringLiteral("5"));
    put(QStringLiteral("Taken"), QStringLiteral("6"));
    EXPECT_TRUE(dm().DoesPropertyExist(QStringLiteral("OLD NAME")));
    EXPECT_FALSE(dm().DoesPropertyExist(QStringLiteral("New Name")));

    // Renaming a key that does not exist reports false and adds no row.
    EXPECT_FALSE(dm().RenameProperty(QStringLiteral("Missing"), QStringLiteral("New Name")));
    EXPECT_EQ(rowCount(), 2);

    // The old name is matched regardless of case, and the value moves to the new name.
    EXPECT_TRUE(dm().RenameProperty(QStringLiteral("old name"), QStringLiteral("New Name")));
    EXPECT_FALSE(dm().DoesPropertyExist(QStringLiteral("Old Name")));
    EXPECT_EQ(dm().GetAppOptionInteger(QStringLiteral("New Name")), 5);

    // The unique key refuses a second row of the same name, in any case.
    try {
        dm().RenameProperty(QStringLiteral("New Name"), QStringLiteral("TAKEN"));
        ADD_FAILURE() << "no error raised";
    } catch (const DbError& e) {
        EXPECT_EQ(e.code(), DbErrorCode::DuplicateKey);
    }
    // The refused rename leaves the existing row and its value as they were.
    EXPECT_EQ(dm().GetAppOptionInteger(QStringLiteral("Taken")), 6);
}

CVN_DB_TEST_SUITE(OptionsTest);

// Without databases: the handler only shows messages and refreshes.
class TableEditErrorTest : public ::testing::Test
{
protected:
    TDataModuleMain module;
    // Collects error boxes; the locked-record test expects it to stay empty because that warning
    // uses the large dialog instead.
    FakeMessages messages;
    int refreshes = 0;
    // Counts each refresh call, so a test can tell whether the handler asked for the data to be
    // reloaded.
    std::function<void()> refresh = [this] { ++refreshes; };
    // Starts as daFail so a test can see the handler set daAbort.
    TDataAction action = TDataAction::daFail;

    // Runs the handler and answers the large message dialog, returning its caption and text.
    QPair<QString, QString> bigMessageOf(int nTriedAction, const QString& niceName, const std::exception& e)
    {
        QPair<QString, QString> shown;
        ModalDriver driver;
        // Runs when the dialog opens: copies its caption and the labMessage text, then clicks sbOK
        // so TableEditError can return.
        driver.then([&](QWidget* dlg) {
            shown = { dlg->windowTitle(), modal::child<QLabel>(dlg, QStringLiteral("labMessage"))->text() };
            modal::click(modal::child<QAbstractButton>(dlg, QStringLiteral("sbOK")));
        });
        module.TableEditError(nTriedAction, niceName, refresh, e, action);
        // Fails the test if no dialog was shown and answered.
        EXPECT_TRUE(driver.done());
        return shown;
    }
};

TEST_F(TableEditErrorTest, LockedRecordWarnsWithVerbAndTwoCarriageReturns)
{
    const DbError locked(DbErrorCode::RecordLocked, QStringLiteral("locked"));
    // Action 2 gives the verb delete in the text; below, 1 gives edit and 7 gives do something
    // with.
    const auto shown = bigMessageOf(2, QStringLiteral("program setting"), locked);
    EXPECT_EQ(shown.first, QStringLiteral("Warning!"));
    EXPECT_EQ(shown.second,
        QStringLiteral("The program setting you are trying to delete is currently in use by another user.\r\r"));
    EXPECT_EQ(action, TDataAction::daAbort);
    // A lock leaves the data as it is, so nothing is refreshed; the text ends in two carriage
    // returns.
    EXPECT_EQ(refreshes, 0);

    EXPECT_EQ(bigMessageOf(1, QStringLiteral("shift"), locked).second,
        QStringLiteral("The shift you are trying to edit is currently in use by another user.\r\r"));
    EXPECT_EQ(bigMessageOf(7, QStringLiteral("shift"), locked).second,
        QStringLiteral("The shift you are trying to do something with is currently in use by another user.\r\r"));
    EXPECT_TRUE(messages.shown.isEmpty());
}

TEST_F(TableEditErrorTest, ChangedRecordWarnsAndRefreshes)
{
    const auto shown = bigMessageOf(
        2, QStringLiteral("program setting"), DbError(DbErrorCode::ChangedByOtherUser, QStringLiteral("changed")));
    EXPECT_EQ(shown.first, QStringLiteral("Warning!"));
    EXPECT_EQ(shown.second,
        QStringLiteral("The program setting you are trying to delete was deleted (or changed) by another user."));
    // A record changed by another user refreshes once, and its text has no trailing carriage
    // returns.
    EXPECT_EQ(refreshes, 1);
    EXPECT_EQ(action, TDataAction::daAbort);
}

TEST_F(TableEditErrorTest, OtherErrorsShowTheirOwnMessageInAnErrorBox)
{
    // Neither a duplicate key nor a plain std::exception gets the large dialog: each shows its own
    // message in an error box, and neither refreshes.
    module.tblProgramOptionsDeleteError(
        refresh, DbError(DbErrorCode::DuplicateKey, QStringLiteral("duplicate")), action);
    EXPECT_EQ(action, TDataAction::daAbort);
    module.TableEditError(1, QStringLiteral("shift"), refresh, std::runtime_error("disk gone"), action);
    ASSERT_EQ(messages.shown.size(), 2);
    EXPECT_EQ(messages.shown[0], qMakePair(MessageType::Error, QStringLiteral("duplicate")));
    EXPECT_EQ(messages.shown[1], qMakePair(MessageType::Error, QStringLiteral("disk gone")));
    EXPECT_EQ(refreshes, 0);
}

} // namespace
