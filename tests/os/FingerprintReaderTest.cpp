// The fingerprint reader layer: which capture gets a sample, the reader's
// events, and matching against an ordered list of templates.

#include "os/FingerprintCapture.h"
#include "os/SimulatedFingerprintReader.h"

#include <QStringList>
#include <gtest/gtest.h>

namespace
{

// What one capture heard, in order.
struct Heard {
    // Records each signal of one capture as a text line that starts with its name, so a test can
    // compare the whole order of samples, connects and disconnects with one list.
    explicit Heard(FingerprintCapture& capture, const QString& name)
    {
        QObject::connect(&capture, &FingerprintCapture::OnComplete,
            [this, name](const QString& serial, const std::shared_ptr<const FingerprintSample>& sample) {
                // A poor sample gets a trailing " poor", which sets touchPoorly's samples apart
                // from good ones.
                events << name + QStringLiteral(" sample ") + serial
                        + (sample->isPoor() ? QStringLiteral(" poor") : QString());
            });
        QObject::connect(&capture, &FingerprintCapture::OnReaderConnect,
            [this, name](const QString& serial) { events << name + QStringLiteral(" connect ") + serial; });
        QObject::connect(&capture, &FingerprintCapture::OnReaderDisconnect,
            [this, name](const QString& serial) { events << name + QStringLiteral(" disconnect ") + serial; });
    }
    QStringList events;
};

// The expected lists show the rule: only the most recently started capture gets samples, while
// every capture hears each connect and disconnect.
TEST(FingerprintReader, TheCaptureStartedLastReceivesUntilItGoes)
{
    SimulatedFingerprintReader reader;
    FingerprintCapture main({}, reader);
    Heard mainHeard(main, QStringLiteral("main"));
    // No reader attached: capture does not start and a finger goes nowhere.
    EXPECT_FALSE(main.StartCapture());
    EXPECT_FALSE(main.isCapturing());
    // touch reports whether some capture took the sample; with no reader attached, none does.
    EXPECT_FALSE(reader.touch(QStringLiteral("f")));

    // Attaching sends "connect R1" to main even though it is not capturing yet; this is the first
    // entry of mainHeard.
    reader.attach(QStringLiteral("R1"));
    ASSERT_TRUE(main.StartCapture());
    EXPECT_TRUE(reader.touch(QStringLiteral("f")));
    {
        // Made after R1 was attached, pad never hears "connect R1".
        FingerprintCapture pad({}, reader);
        Heard padHeard(pad, QStringLiteral("pad"));
        // Made but not started: the main screen still receives.
        EXPECT_TRUE(reader.touch(QStringLiteral("f")));
        ASSERT_TRUE(pad.StartCapture());
        EXPECT_TRUE(reader.touchPoorly());
        // Detaching and attaching under another serial reach both captures, as both lists show.
        reader.detach();
        reader.attach(QStringLiteral("R2"));
        EXPECT_EQ(padHeard.events,
            QStringList({ QStringLiteral("pad sample R1 poor"), QStringLiteral("pad disconnect R1"),
                QStringLiteral("pad connect R2") }));
    }
    // The keypad's capture is gone: the main screen gets the samples back.
    EXPECT_TRUE(reader.touch(QStringLiteral("f")));
    EXPECT_EQ(mainHeard.events,
        QStringList({ QStringLiteral("main connect R1"), QStringLiteral("main sample R1"),
            QStringLiteral("main sample R1"), QStringLiteral("main disconnect R1"), QStringLiteral("main connect R2"),
            QStringLiteral("main sample R2") }));
}

TEST(FingerprintReader, ASampleArrivingWhileTheLastIsHandledIsDropped)
{
    SimulatedFingerprintReader reader;
    reader.attach();
    FingerprintCapture capture({}, reader);
    ASSERT_TRUE(capture.StartCapture());
    int handled = 0;
    bool nestedTaken = true;
    // The handler counts its calls and touches the reader only from inside the first one.
    QObject::connect(&capture, &FingerprintCapture::OnComplete, [&] {
        ++handled;
        // A handler that runs the event loop (a message box) lets the reader speak.
        if (handled == 1)
            nestedTaken = reader.touch(QStringLiteral("again"));
    });
    EXPECT_TRUE(reader.touch(QStringLiteral("f")));
    // The nested touch is dropped, not queued, so handled stays at 1 until the next outer touch.
    EXPECT_FALSE(nestedTaken);
    EXPECT_EQ(handled, 1);
    // Once the first handler has returned, the capture takes samples again.
    EXPECT_TRUE(reader.touch(QStringLiteral("f")));
    EXPECT_EQ(handled, 2);
}

TEST(FingerprintReader, FirstMatchingTemplateWinsAndBadTemplatesNeverMatch)
{
    SimulatedFingerprintReader reader;
    reader.attach();
    FingerprintCapture capture({}, reader);
    std::shared_ptr<const FingerprintSample> sample;
    // The shared pointer keeps the last completed sample alive after the signal, for identify
    // below.
    QObject::connect(&capture, &FingerprintCapture::OnComplete,
        [&](const QString&, const std::shared_ptr<const FingerprintSample>& s) { sample = s; });
    ASSERT_TRUE(capture.StartCapture());
    ASSERT_TRUE(reader.touch(QStringLiteral("thumb")));
    ASSERT_TRUE(sample);

    // enrol gives the template for a named finger, so "thumb" matches the touched sample and
    // "index" does not.
    const QByteArray thumb = SimulatedFingerprintReader::enrol(QStringLiteral("thumb"));
    const QByteArray other = SimulatedFingerprintReader::enrol(QStringLiteral("index"));
    const struct {
        const char* name;
        QList<QByteArray> templates;
        // found is the index of the first matching template, or nullopt; with { other, thumb,
        // thumb } the answer is 1, not 2.
        std::optional<qsizetype> found;
    } cases[] = {
        { "first of two equal", { other, thumb, thumb }, 1 },
        { "empty and unreadable passed over", { QByteArray(), QByteArrayLiteral("\xff\x00junk"), thumb }, 2 },
        { "none", { other, QByteArray() }, std::nullopt },
        { "no templates", {}, std::nullopt },
    };
    for (const auto& c : cases)
        EXPECT_EQ(capture.identify(*sample, c.templates), c.found) << c.name;

    // The poor touch replaces sample with a poor one, which matches no template, not even thumb's.
    ASSERT_TRUE(reader.touchPoorly());
    EXPECT_EQ(capture.identify(*sample, { thumb }), std::nullopt);
}

} // namespace
