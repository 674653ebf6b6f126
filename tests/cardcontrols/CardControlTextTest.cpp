#include "cardcontrols/CardControlText.h"

#include <QXmlStreamReader>
#include <gtest/gtest.h>

namespace
{

struct EscapeCase {
    const char16_t* text;
    const char16_t* xmlEscape;
    const char16_t* escapedOnce;
};

TEST(CardControlText, EscapesEachCharacterAndEntitiesAsTheRoutinesDo)
{
    const EscapeCase cases[] = {
        { u"A & B", u"A &amp; B", u"A &amp; B" },
        { u"<b>\"x\"</b>", u"&lt;b&gt;&quot;x&quot;&lt;/b&gt;", u"&lt;b&gt;&quot;x&quot;&lt;/b&gt;" },
        { u"C:\\pos", u"C:&#92;pos", u"C:&#92;pos" },
        { u"a\u00A0b\u00FF", u"a&#160;b&#255;", u"a&#160;b&#255;" },
        { u"O'Brien", u"O'Brien", u"O'Brien" },
        // An entity already in the text: escaped again by XmlEscape, kept by
        // the element writer, so a value arriving escaped is not escaped twice.
        { u"1 &lt; 2", u"1 &amp;lt; 2", u"1 &lt; 2" },
        { u"Fish &amp; Chips &#92; &#x41;", u"Fish &amp;amp; Chips &amp;#92; &amp;#x41;",
            u"Fish &amp; Chips &#92; &#x41;" },
        // Not a reference: the ampersand is escaped.
        { u"&nbsp; &#; &amp", u"&amp;nbsp; &amp;#; &amp;amp", u"&amp;nbsp; &amp;#; &amp;amp" },
    };
    for (const EscapeCase& c : cases) {
        const QString text = QString::fromUtf16(c.text);
        EXPECT_EQ(XmlEscape(text), QString::fromUtf16(c.xmlEscape)) << text.toStdString();
        EXPECT_EQ(xmlValueEscapedOnce(text), QString::fromUtf16(c.escapedOnce)) << text.toStdString();
    }
}

TEST(CardControlText, EscapedOnceValueIsWellFormedAndReadsBackAsTyped)
{
    const QString name = QStringLiteral("Ana & <Bo> \"Cafe\" \\ O'Neil\r\n\x01");
    const QString element = QStringLiteral("<Name>") + xmlValueEscapedOnce(name) + QStringLiteral("</Name>");
    EXPECT_FALSE(element.contains(u'\n'));
    QXmlStreamReader reader(element);
    ASSERT_TRUE(reader.readNextStartElement());
    // Control characters are left out; everything else comes back unchanged.
    EXPECT_EQ(reader.readElementText(), QStringLiteral("Ana & <Bo> \"Cafe\" \\ O'Neil"));
    EXPECT_FALSE(reader.hasError());
}

} // namespace
