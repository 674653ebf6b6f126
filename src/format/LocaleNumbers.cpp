/*
 * Maps a QLocale to a Windows locale number by looking up its language and territory pair in a
 * fixed table. The constant table in the anonymous namespace is the only data. windowsLocaleId
 * scans it in order and returns the number of the first row whose pair equals the locale's, or 0
 * when no row matches. Nothing else is shared or cached, so calls can come in any order and from
 * any place.
 */
#include "format/LocaleNumbers.h"

#include <QLocale>

namespace
{

// One table row: a Qt language and territory pair and the number Windows gives that pair. Under
// the layout the header describes, the low ten bits hold the primary language and the bits above
// hold the sub-language. For example, 0x0C09 splits into 0x09 and 3, and every English row shares
// the low part 0x09.
struct LocaleNumber {
    // Matched against QLocale::language(). Norwegian Bokmal and Nynorsk are separate languages
    // here, so they keep separate numbers for the same territory.
    QLocale::Language language;
    QLocale::Territory territory;
    // Kept at 32 bits to match the return type, though every listed value fits in 16 bits.
    std::uint32_t lcid;
};

// Where Windows has two numbers for one place (Spanish in Spain), the one a
// current Windows reports for the user's locale.
constexpr LocaleNumber kLocaleNumbers[] = {
    // English
    { QLocale::English, QLocale::UnitedStates, 0x0409 },
    { QLocale::English, QLocale::UnitedKingdom, 0x0809 },
    { QLocale::English, QLocale::Australia, 0x0C09 },
    { QLocale::English, QLocale::Canada, 0x1009 },
    { QLocale::English, QLocale::NewZealand, 0x1409 },
    { QLocale::English, QLocale::Ireland, 0x1809 },
    { QLocale::English, QLocale::SouthAfrica, 0x1C09 },
    { QLocale::English, QLocale::Jamaica, 0x2009 },
    { QLocale::English, QLocale::Belize, 0x2809 },
    { QLocale::English, QLocale::TrinidadAndTobago, 0x2C09 },
    { QLocale::English, QLocale::Zimbabwe, 0x3009 },
    { QLocale::English, QLocale::Philippines, 0x3409 },
    { QLocale::English, QLocale::India, 0x4009 },
    { QLocale::English, QLocale::Malaysia, 0x4409 },
    { QLocale::English, QLocale::Singapore, 0x4809 },
    // German
    { QLocale::German, QLocale::Germany, 0x0407 },
    { QLocale::German, QLocale::Switzerland, 0x0807 },
    { QLocale::German, QLocale::Austria, 0x0C07 },
    { QLocale::German, QLocale::Luxembourg, 0x1007 },
    { QLocale::German, QLocale::Liechtenstein, 0x1407 },
    // French
    { QLocale::French, QLocale::France, 0x040C },
    { QLocale::French, QLocale::Belgium, 0x080C },
    { QLocale::French, QLocale::Canada, 0x0C0C },
    { QLocale::French, QLocale::Switzerland, 0x100C },
    { QLocale::French, QLocale::Luxembourg, 0x140C },
    { QLocale::French, QLocale::Monaco, 0x180C },
    // Spanish
    { QLocale::Spanish, QLocale::Spain, 0x0C0A },
    { QLocale::Spanish, QLocale::Mexico, 0x080A },
    { QLocale::Spanish, QLocale::Guatemala, 0x100A },
    { QLocale::Spanish, QLocale::CostaRica, 0x140A },
    { QLocale::Spanish, QLocale::Panama, 0x180A },
    { QLocale::Spanish, QLocale::DominicanRepublic, 0x1C0A },
    { QLocale::Spanish, QLocale::Venezuela, 0x200A },
    { QLocale::Spanish, QLocale::Colombia, 0x240A },
    { QLocale::Spanish, QLocale::Peru, 0x280A },
    { QLocale::Spanish, QLocale::Argentina, 0x2C0A },
    { QLocale::Spanish, QLocale::Ecuador, 0x300A },
    { QLocale::Spanish, QLocale::Chile, 0x340A },
    { QLocale::Spanish, QLocale::Uruguay, 0x380A },
    { QLocale::Spanish, QLocale::Paraguay, 0x3C0A },
    { QLocale::Spanish, QLocale::Bolivia, 0x400A },
    { QLocale::Spanish, QLocale::ElSalvador, 0x440A },
    { QLocale::Spanish, QLocale::Honduras, 0x480A },
    { QLocale::Spanish, QLocale::Nicaragua, 0x4C0A },
    { QLocale::Spanish, QLocale::PuertoRico, 0x500A },
    { QLocale::Spanish, QLocale::UnitedStates, 0x540A },
    // Italian, Dutch, Portuguese
    { QLocale::Italian, QLocale::Italy, 0x0410 },
    { QLocale::Italian, QLocale::Switzerland, 0x0810 },
    { QLocale::Dutch, QLocale::Netherlands, 0x0413 },
    { QLocale::Dutch, QLocale::Belgium, 0x0813 },
    { QLocale::Portuguese, QLocale::Brazil, 0x0416 },
    { QLocale::Portuguese, QLocale::Portugal, 0x0816 },
    // Nordic
    { QLocale::Danish, QLocale::Denmark, 0x0406 },
    { QLocale::Swedish, QLocale::Sweden, 0x041D },
    { QLocale::Swedish, QLocale::Finland, 0x081D },
    { QLocale::NorwegianBokmal, QLocale::Norway, 0x0414 },
    { QLocale::NorwegianNynorsk, QLocale::Norway, 0x0814 },
    { QLocale::Finnish, QLocale::Finland, 0x040B },
    { QLocale::Icelandic, QLocale::Iceland, 0x040F },
    // Central and eastern Europe
    { QLocale::Polish, QLocale::Poland, 0x0415 },
    { QLocale::Czech, QLocale::CzechRepublic, 0x0405 },
    { QLocale::Slovak, QLocale::Slovakia, 0x041B },
    { QLocale::Hungarian, QLocale::Hungary, 0x040E },
    { QLocale::Romanian, QLocale::Romania, 0x0418 },
    { QLocale::Bulgarian, QLocale::Bulgaria, 0x0402 },
    { QLocale::Croatian, QLocale::Croatia, 0x041A },
    { QLocale::Slovenian, QLocale::Slovenia, 0x0424 },
    { QLocale::Estonian, QLocale::Estonia, 0x0425 },
    { QLocale::Latvian, QLocale::Latvia, 0x0426 },
    { QLocale::Lithuanian, QLocale::Lithuania, 0x0427 },
    { QLocale::Greek, QLocale::Greece, 0x0408 },
    { QLocale::Turkish, QLocale::Turkey, 0x041F },
    { QLocale::Russian, QLocale::Russia, 0x0419 },
    { QLocale::Ukrainian, QLocale::Ukraine, 0x0422 },
    // Other European
    { QLocale::Catalan, QLocale::Spain, 0x0403 },
    { QLocale::Basque, QLocale::Spain, 0x042D },
    { QLocale::Galician, QLocale::Spain, 0x0456 },
    { QLocale::Irish, QLocale::Ireland, 0x083C },
    { QLocale::Welsh, QLocale::UnitedKingdom, 0x0452 },
    // Asia
    { QLocale::Japanese, QLocale::Japan, 0x0411 },
    { QLocale::Korean, QLocale::SouthKorea, 0x0412 },
    { QLocale::Chinese, QLocale::Taiwan, 0x0404 },
    { QLocale::Chinese, QLocale::China, 0x0804 },
    { QLocale::Chinese, QLocale::HongKong, 0x0C04 },
    { QLocale::Chinese, QLocale::Singapore, 0x1004 },
    { QLocale::Chinese, QLocale::Macao, 0x1404 },
    { QLocale::Hindi, QLocale::India, 0x0439 },
    { QLocale::Thai, QLocale::Thailand, 0x041E },
    { QLocale::Vietnamese, QLocale::Vietnam, 0x042A },
    { QLocale::Indonesian, QLocale::Indonesia, 0x0421 },
    { QLocale::Malay, QLocale::Malaysia, 0x043E },
    { QLocale::Filipino, QLocale::Philippines, 0x0464 },
    // Middle East and Africa
    { QLocale::Hebrew, QLocale::Israel, 0x040D },
    { QLocale::Arabic, QLocale::SaudiArabia, 0x0401 },
    { QLocale::Arabic, QLocale::Iraq, 0x0801 },
    { QLocale::Arabic, QLocale::Egypt, 0x0C01 },
    { QLocale::Arabic, QLocale::Morocco, 0x1801 },
    { QLocale::Arabic, QLocale::UnitedArabEmirates, 0x3801 },
    { QLocale::Afrikaans, QLocale::SouthAfrica, 0x0436 },
};

} // namespace

// Both language and territory must match exactly. The script is never consulted, so Chinese in
// Taiwan gives 0x0404 whatever script the locale carries. A pair without a row, such as German in
// Belgium or Qt's C locale, gets 0.
std::uint32_t windowsLocaleId(const QLocale& locale)
{
    // A linear scan over about a hundred rows. No pair is listed twice, so the order of the rows
    // never changes the result.
    for (const LocaleNumber& n : kLocaleNumbers) {
        // Example: an en_GB locale fails on the first row and stops at the second, returning
        // 0x0809.
        if (n.language == locale.language() && n.territory == locale.territory())
            return n.lcid;
    }
    // A listed language under an unlisted territory also ends here. French in Canada has a row,
    // but French in Senegal does not.
    return 0;
}
