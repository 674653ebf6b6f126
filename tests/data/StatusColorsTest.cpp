/*
 * Checks that LoadStatusColors reads the status colours from stored options. A value of zero, an
 * empty value or a missing value gives each colour's default. Text that is not a number throws
 * ConvertError and leaves the colours not yet loaded unchanged.
 */
#include "data/CVNColors.h"
#include "format/NumberText.h"
#include "support/DataModuleTest.h"

namespace
{

class StatusColorsTest : public DataModuleTest
{
protected:
    void put(const QString& key, const QString& value) { putOption(key, value); }
};

TEST_P(StatusColorsTest, ZeroEmptyOrMissingGivesTheDefault)
{
    put(QStringLiteral("First Warning Color"), QStringLiteral("0"));
    put(QStringLiteral("Second Warning Color"), QStringLiteral(""));
    put(QStringLiteral("Third Warning Color"), QStringLiteral("16711680"));
    // The key is written in lower case and its value is still loaded, so option names are matched
    // without regard to case.
    put(QStringLiteral("past due color"), QStringLiteral("65280"));
    LoadStatusColors();
    EXPECT_EQ(FirstWarningColor, 0x008000u);
    EXPECT_EQ(SecondWarningColor, 0x00FFFFu);
    EXPECT_EQ(ThirdWarningColor, 0xFF0000u);
    EXPECT_EQ(PastDueColor, 0x00FF00u);
    EXPECT_EQ(RequiredColor, 0x00FFFFu);
    EXPECT_EQ(NotIncludedColor, 0x0000FFu);
    EXPECT_EQ(IncludedColor, 0x80A000u);
}

TEST_P(StatusColorsTest, TextThatIsNotANumberStopsTheLoad)
{
    // Every colour starts at 1 so that, after the throw, it shows which colours were set before
    // the bad value: the third warning colour gets its default, while the past-due and included
    // colours keep 1.
    for (quint32* color : { &FirstWarningColor, &SecondWarningColor, &ThirdWarningColor, &PastDueColor, &RequiredColor,
             &NotIncludedColor, &IncludedColor })
        *color = 1;
    put(QStringLiteral("Past Due Color"), QStringLiteral("red"));
    EXPECT_THROW(LoadStatusColors(), ConvertError);
    EXPECT_EQ(ThirdWarningColor, 0x00B0F0u);
    EXPECT_EQ(PastDueColor, 1u);
    EXPECT_EQ(IncludedColor, 1u);
}

CVN_DB_TEST_SUITE(StatusColorsTest);

} // namespace
