#pragma once

#include <QChar>
#include <QString>
#include <array>

class QLocale;

// The process's display conventions, which the formatting functions read.
// Format strings are in the formatter's own language (see DateTimeFormat.h),
// not Qt's, so program code can keep and change them as text.
struct FormatSettings {
    QString shortDateFormat;
    QString longDateFormat;
    QString shortTimeFormat;
    QString longTimeFormat;
    QString timeAMString;
    QString timePMString;
    QChar dateSeparator = u'/';
    QChar timeSeparator = u':';
    QChar decimalSeparator = u'.';
    QChar thousandSeparator = u',';
    QString currencyString;
    // 0 "$1", 1 "1$", 2 "$ 1", 3 "1 $".
    int currencyFormat = 0;
    // 0 "($1)", 1 "-$1", 2 "$-1", 3 "$1-", 4 "(1$)", 5 "-1$", 6 "1-$", 7 "1$-", 8 "-1 $", 9 "-$ 1",
    // 10 "1 $-", 11 "$ 1-", 12 "$ -1", 13 "1- $", 14 "($ 1)", 15 "(1 $)".
    int negCurrFormat = 0;
    std::array<QString, 12> shortMonthNames; // [0] January
    std::array<QString, 12> longMonthNames;
    std::array<QString, 7> shortDayNames; // [0] Sunday: index with QDate::dayOfWeek() % 7
    std::array<QString, 7> longDayNames;

    static FormatSettings fromLocale(const QLocale& locale);
};

// The locale the formats follow: a C or POSIX locale (a machine left without
// one, such as Debian's default C.UTF-8) names no language, and its clock would
// read "15:27:11"; it is taken as en_US, as the demo runs. Others stand.
QLocale formatLocale(const QLocale& locale);

// The process-wide record; first use fills it from formatLocale(QLocale::system()).
FormatSettings& formatSettings();
// Fills the process-wide record from formatLocale(locale).
void initFormatSettings(const QLocale& locale);
