/*
 * Tests shared helpers: rounding currency to cents, stripping digits within a window, the per-user
 * app data folder and its permissions, and ApplyColorScheme's choices by Tag. The colour tests
 * build a SchemeForm whose window palette and button looks differ from what the scheme sets, so
 * each widget shows either the scheme's values or the planted ones. The folder tests point
 * XDG_CONFIG_HOME at a temporary folder through EnvironmentOverride and then check the paths and
 * modes that GetAppDataFolder creates.
 */
#include "data/CVNCommon.h"
#include "support/EnvironmentOverride.h"
#include "support/FileModes.h"
#include "widgets/BgrColor.h"
#include "widgets/SmoothButton.h"
#include "widgets/Tag.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QFrame>
#include <QLabel>
#include <QTemporaryDir>
#include <QTimer>
#include <gtest/gtest.h>
#include <type_traits>
#include <vector>

namespace
{

TEST(RoundCurrencyTo2, RoundsHalfCentsAwayFromZeroAfterTheFourDecimalStep)
{
    struct Case {
        double value;
        std::int64_t cents;
    };
    // Rounding goes first to four decimals, then half away from zero. 2.675 is stored as
    // 2.67499..., becomes 2.6750 and gives 268, while 2.6749 gives 267. -0.00004 becomes zero at
    // four decimals and gives 0 cents.
    const Case cases[] = {
        { 1.005, 101 }, // 1.00499... in binary; four decimals make it 1.0050
        { 2.675, 268 },
        { -2.345, -235 },
        { -1.005, -101 },
        { 1.004, 100 },
        { 2.345, 235 },
        { 0.125, 13 },
        { -0.125, -13 },
        { 7, 700 },
        { 0, 0 },
        { 2.6749, 267 },
        { 1.00496, 101 }, // 1.0050 at four decimals, so it rounds up like 1.005
        { -0.00004, 0 },
        { 123456789.994, 12345678999 },
    };
    // On failure, the result's storage string is printed next to the input.
    for (const Case& c : cases)
        EXPECT_EQ(RoundCurrencyTo2(c.value), Money::fromCents(c.cents))
            << c.value << " gave " << RoundCurrencyTo2(c.value).toStorageString().toStdString();
}

TEST(DigitsOnly, StripsNonDigitsInsideTheWindowOnly)
{
    struct Case {
        const char* text;
        int maxLen;
        const char* expected;
    };
    // Only the first maxLen characters are stripped. "1a2b3c" with 3 strips "1a2" to "12" and
    // keeps "b3c", giving "12b3c"; with 1 only "1" is examined, so nothing changes. A maxLen of 0,
    // a negative one or one past the end strips the whole text.
    const Case cases[] = {
        { "12a3-4", 0, "1234" },
        { "1a2b3c", 3, "12b3c" },
        { "1a2b3c", 1, "1a2b3c" },
        { "1a2b3c", 6, "123" },
        { "1a2b3c", 7, "123" }, // beyond the text: the whole text
        { "1a2b3c", -5, "123" },
        { "ab12", 2, "12" },
        { " 4 5 ", 0, "45" },
        { "", 0, "" },
        { "x", 3, "" },
    };
    for (const Case& c : cases)
        EXPECT_EQ(DigitsOnly(QString::fromLatin1(c.text), c.maxLen), QString::fromLatin1(c.expected))
            << '"' << c.text << "\", " << c.maxLen;
}

TEST(DigitsOnly, KeepsOnlyAsciiDigits)
{
    // Arabic-Indic digits are digits to Unicode but not to a PIN.
    EXPECT_EQ(DigitsOnly(QStringLiteral("1\u0663\u00bd2"), 0), QStringLiteral("12"));
}

TEST(AppDataFolder, IsTheExecutablesFolderNameUnderTheUsersFolder)
{
    const QString base = QStringLiteral("/home/pat/.config");
    // The executable path's last component is joined under base, and a trailing slash does not
    // change which component that is.
    EXPECT_EQ(appDataFolderFor(QStringLiteral("/opt/cvn/TimeClock"), base), base + QStringLiteral("/TimeClock"));
    EXPECT_EQ(appDataFolderFor(QStringLiteral("/opt/cvn/TimeClock/"), base), base + QStringLiteral("/TimeClock"));
    EXPECT_EQ(appDataFolderFor(QStringLiteral("/TimeClock"), base), base + QStringLiteral("/TimeClock"));
    // An executable at the root gets the root itself, nothing under the user's folder.
    EXPECT_EQ(appDataFolderFor(QStringLiteral("/"), base), QStringLiteral("/"));
}

TEST(AppDataFolder, IsCreatedUnderTheUsersConfigFolder)
{
    QTemporaryDir home;
    ASSERT_TRUE(home.isValid());
    // Both "missing" and "config" are absent, so GetAppDataFolder must create nested parents too.
    const QString configHome = home.filePath(QStringLiteral("missing/config"));
    const EnvironmentOverride config("XDG_CONFIG_HOME", QFile::encodeName(configHome));

    const QString folder = GetAppDataFolder();

    // The folder's name comes from the last component of the application's directory path.
    EXPECT_EQ(folder, configHome + u'/' + QFileInfo(QCoreApplication::applicationDirPath()).fileName());
    EXPECT_TRUE(QFileInfo(folder).isDir()) << folder.toStdString();
}

TEST(AppDataFolder, MissingFoldersAreMadeForTheUserAlone)
{
    // The umask is set loosely for this test, so 0700 must come from the folder creation itself.
    const LooseUmask umask;
    QTemporaryDir home;
    ASSERT_TRUE(home.isValid());
    const QString configHome = home.filePath(QStringLiteral("config"));
    const EnvironmentOverride config("XDG_CONFIG_HOME", QFile::encodeName(configHome));

    const QString folder = GetAppDataFolder();
    // The config home and the app folder are both created 0700.
    EXPECT_EQ(modeOf(configHome), 0700);
    EXPECT_EQ(modeOf(folder), 0700);
}

// A form whose widgets carry every Tag the scheme reads, with looks that
// differ from the common ones so a change shows.
struct SchemeForm {
    // The form's window starts darkCyan, so a form the scheme leaves alone can be recognised.
    explicit SchemeForm(int formTag)
    {
        setTag(&form, formTag);
        QPalette pal = form.palette();
        pal.setColor(QPalette::Window, Qt::darkCyan);
        form.setPalette(pal);
    }

    template <typename T> T* add(const char* name, int tag, QWidget* parent = nullptr)
    {
        auto* widget = new T(parent ? parent : &form);
        widget->setObjectName(QLatin1String(name));
        setTag(widget, tag);
        // The planted values are a red face, a blue bevel, glow 10, a green focus colour, a focus
        // rect and StrongFocus; all of them differ from the scheme's white, C0C0C0, 60 and
        // NoFocus.
        if constexpr (std::is_same_v<T, SmoothButton>) {
            widget->setFaceColor(Qt::red);
            widget->setBevelColor(Qt::blue);
            widget->setGlowPercent(10);
            widget->setFocusColor(Qt::green);
            widget->setShowFocusRect(true);
            widget->setFocusPolicy(Qt::StrongFocus);
        }
        return widget;
    }

    QWidget form;
};

QColor windowOf(const QWidget* w)
{
    return w->palette().color(QPalette::Window);
}
QColor textOf(const QWidget* w)
{
    return w->palette().color(QPalette::WindowText);
}

// Untouched: no palette or background of its own.
void expectOwnLook(const QWidget* w)
{
    EXPECT_FALSE(w->testAttribute(Qt::WA_SetPalette)) << w->objectName().toStdString();
    EXPECT_FALSE(w->autoFillBackground()) << w->objectName().toStdString();
}

TEST(ApplyColorScheme, FormTagChoosesDarkLightOrNothing)
{
    struct Case {
        int tag;
        QColor expected;
    };
    // Tag 1 gives dark grey and tag 2 light grey; any other tag leaves the darkCyan window.
    const Case cases[] = {
        { 1, colorFromBgr(0x414141) },
        { 2, colorFromBgr(0xEEEEEE) },
        { 0, QColor(Qt::darkCyan) },
        { 3, QColor(Qt::darkCyan) },
        { 99, QColor(Qt::darkCyan) },
    };
    for (const Case& c : cases) {
        SchemeForm f(c.tag);
        ApplyColorScheme(&f.form);
        EXPECT_EQ(windowOf(&f.form), c.expected) << "form tag " << c.tag;
    }
}

TEST(ApplyColorScheme, ColoursPanelsAndLabelsByTag)
{
    SchemeForm f(0);
    auto* dark = f.add<QFrame>("dark", 1);
    auto* light = f.add<QFrame>("light", 2);
    auto* plain = f.add<QFrame>("plain", 3);
    auto* exempt = f.add<QFrame>("exempt", 99);
    auto* nested = f.add<QFrame>("nested", 1, plain);
    auto* white = f.add<QLabel>("white", 3);
    auto* labelTag1 = f.add<QLabel>("labelTag1", 1); // a label is a frame, but not a panel
    auto* labelTag2 = f.add<QLabel>("labelTag2", 2);
    auto* labelExempt = f.add<QLabel>("labelExempt", 99);
    auto* nestedLabel = f.add<QLabel>("nestedLabel", 3, light);
    // A non-widget child, so the scheme's walk over children meets an object that is not a widget.
    new QTimer(&f.form);

    ApplyColorScheme(&f.form);

    const QColor darkGrey = colorFromBgr(0x414141);
    const QColor lightGrey = colorFromBgr(0xEEEEEE);
    // nested sits inside the tag-3 frame and is still coloured, so the scheme reaches nested
    // children.
    for (QFrame* panel : { dark, nested }) {
        EXPECT_EQ(windowOf(panel), darkGrey) << panel->objectName().toStdString();
        EXPECT_EQ(textOf(panel), QColor(Qt::white)) << panel->objectName().toStdString();
        EXPECT_TRUE(panel->autoFillBackground()) << panel->objectName().toStdString();
    }
    EXPECT_EQ(windowOf(light), lightGrey);
    // The light panel gets a light background without white text.
    EXPECT_NE(textOf(light), QColor(Qt::white));
    EXPECT_TRUE(light->autoFillBackground());
    for (QLabel* label : { white, nestedLabel })
        EXPECT_EQ(textOf(label), QColor(Qt::white)) << label->objectName().toStdString();
    EXPECT_FALSE(white->autoFillBackground());
    // Labels tagged 1 or 2, a tag-99 label, a tag-3 frame and a tag-99 frame all keep their own
    // look.
    for (QWidget* w : std::initializer_list<QWidget*> { plain, exempt, labelTag1, labelTag2, labelExempt })
        expectOwnLook(w);
}

TEST(ApplyColorScheme, StylesTouchButtonsUnlessTheirTagIsTaken)
{
    struct Case {
        int tag;
        bool styled;
    };
    // Tags 1, 2, 3 and 99, the ones panels and labels use, leave a button unstyled; any other tag,
    // even -1 or 100, is styled.
    const Case cases[] = { { 0, true }, { 4, true }, { -1, true }, { 100, true }, { 1, false }, { 2, false },
        { 3, false }, { 99, false } };
    // A form of Tag 0 keeps its colour but still styles its buttons, nested ones too.
    SchemeForm f(0);
    auto* panel = f.add<QFrame>("panel", 0);
    std::vector<SmoothButton*> buttons;
    for (const Case& c : cases)
        buttons.push_back(f.add<SmoothButton>("button", c.tag, buttons.size() % 2 ? panel : nullptr));

    ApplyColorScheme(&f.form);

    EXPECT_EQ(windowOf(&f.form), QColor(Qt::darkCyan));
    for (std::size_t i = 0; i < buttons.size(); ++i) {
        SmoothButton* button = buttons[i];
        SCOPED_TRACE(::testing::Message() << "button tag " << cases[i].tag);
        if (cases[i].styled) {
            EXPECT_EQ(button->faceColor(), QColor(Qt::white));
            EXPECT_EQ(button->bevelColor(), colorFromBgr(0xC0C0C0));
            EXPECT_EQ(button->glowPercent(), 60);
            EXPECT_EQ(button->focusColor(), colorFromBgr(0xC0C0C0));
            EXPECT_FALSE(button->showFocusRect());
            EXPECT_EQ(button->focusPolicy(), Qt::NoFocus);
        } else {
            EXPECT_EQ(button->faceColor(), QColor(Qt::red));
            EXPECT_EQ(button->bevelColor(), QColor(Qt::blue));
            EXPECT_EQ(button->glowPercent(), 10);
            EXPECT_EQ(button->focusColor(), QColor(Qt::green));
            EXPECT_TRUE(button->showFocusRect());
            EXPECT_EQ(button->focusPolicy(), Qt::StrongFocus);
        }
    }
}

} // namespace
