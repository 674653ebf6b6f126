// The libfprint reader against libfprint's own virtual devices, driven
// through their socket as libfprint's tests drive them.

#include "fingerprint/LibfprintReader.h"
#include "os/FingerprintCapture.h"
#include "support/EnvironmentOverride.h"

#include <QEventLoop>
#include <QFile>
#include <QLocalSocket>
#include <QTemporaryDir>
#include <QTimer>
#include <fprint.h>
#include <gtest/gtest.h>
#include <memory>
#include <vector>

namespace
{

// One command to the virtual device. Its listener reads one command per
// connection, drops a connection that arrives before the last was read, and
// closes each once read: the command is in when the socket closes.
bool sendCommand(const QString& socketPath, const QByteArray& command)
{
    QLocalSocket socket;
    socket.connectToServer(socketPath);
    if (!socket.waitForConnected(2000))
        return false;
    socket.write(command);
    socket.flush();
    QEventLoop loop;
    QObject::connect(&socket, &QLocalSocket::disconnected, &loop, &QEventLoop::quit);
    QTimer::singleShot(5000, &loop, &QEventLoop::quit);
    if (socket.state() != QLocalSocket::UnconnectedState)
        loop.exec();
    return socket.state() == QLocalSocket::UnconnectedState;
}

// Enrols the finger the next scan names and returns the serialized print.
QByteArray enrol(FpDevice* device, const QString& socketPath, const QByteArray& finger)
{
    if (!sendCommand(socketPath, "SCAN " + finger))
        return {};
    GError* error = nullptr;
    FpPrint* print = fp_device_enroll_sync(device, fp_print_new(device), nullptr, nullptr, nullptr, &error);
    if (!print) {
        ADD_FAILURE() << "enrolment failed: " << (error ? error->message : "");
        g_clear_error(&error);
        return {};
    }
    guchar* data = nullptr;
    gsize length = 0;
    QByteArray bytes;
    if (fp_print_serialize(print, &data, &length, &error))
        bytes = QByteArray(reinterpret_cast<const char*>(data), qsizetype(length));
    g_free(data);
    g_clear_error(&error);
    g_object_unref(print);
    return bytes;
}

bool waitFor(const std::function<bool()>& condition)
{
    QEventLoop loop;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
        if (condition())
            loop.quit();
    });
    poll.start(10);
    QTimer::singleShot(10000, &loop, &QEventLoop::quit);
    if (!condition())
        loop.exec();
    return condition();
}

TEST(LibfprintReader, IdentifiesAgainstTheGalleryInItsOrderOnTheVirtualDevice)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString socketPath = dir.filePath(QStringLiteral("fprint.socket"));
    // Of libfprint's virtual devices only the one with storage identifies;
    // the plain one verifies alone.
    EnvironmentOverride env("FP_VIRTUAL_DEVICE_STORAGE", QFile::encodeName(socketPath));
    LibfprintReader reader;
    if (!reader.device())
        GTEST_SKIP() << "this libfprint has no virtual_device_storage driver";
    FpDevice* device = reader.device();
    const QString serial = QString::fromUtf8(fp_device_get_device_id(device));

    GError* error = nullptr;
    ASSERT_TRUE(fp_device_open_sync(device, nullptr, &error)) << (error ? error->message : "");
    ASSERT_TRUE(sendCommand(socketPath, "SET_ENROLL_STAGES 1"));
    const QByteArray fingerA = enrol(device, socketPath, "finger-a");
    const QByteArray fingerB = enrol(device, socketPath, "finger-b");
    ASSERT_FALSE(fingerA.isEmpty());
    ASSERT_FALSE(fingerB.isEmpty());

    // Rows without a usable template come first: they are passed over.
    const QList<QByteArray> gallery
        = { QByteArrayLiteral("not a print"), QByteArray(), QByteArrayLiteral("FP3garbage"), fingerA, fingerB };
    FingerprintCapture capture([&] { return gallery; }, reader);
    std::vector<std::shared_ptr<const FingerprintSample>> samples;
    QStringList serials;
    QObject::connect(&capture, &FingerprintCapture::OnComplete,
        [&](const QString& from, const std::shared_ptr<const FingerprintSample>& sample) {
            serials << from;
            samples.push_back(sample);
        });
    QStringList removed;
    QObject::connect(&capture, &FingerprintCapture::OnReaderDisconnect, [&](const QString& from) { removed << from; });

    // A finger, then one the device asks to try again: capture goes on by itself.
    ASSERT_TRUE(sendCommand(socketPath, "SCAN finger-b"));
    ASSERT_TRUE(sendCommand(socketPath, "RETRY 0"));
    ASSERT_TRUE(capture.StartCapture());
    ASSERT_TRUE(waitFor([&] { return samples.size() >= 2; })) << samples.size();

    EXPECT_EQ(serials, QStringList({ serial, serial }));
    ASSERT_FALSE(samples[0]->isPoor());
    EXPECT_EQ(capture.identify(*samples[0], gallery), std::optional<qsizetype>(4));
    EXPECT_EQ(capture.identify(*samples[0], { fingerB, fingerA }), std::optional<qsizetype>(0));
    EXPECT_EQ(capture.identify(*samples[0], { fingerA, QByteArrayLiteral("x") }), std::nullopt);
    EXPECT_TRUE(samples[1]->isPoor());
    EXPECT_EQ(capture.identify(*samples[1], gallery), std::nullopt);

    ASSERT_TRUE(sendCommand(socketPath, "UNPLUG"));
    ASSERT_TRUE(waitFor([&] { return !removed.isEmpty(); }));
    EXPECT_EQ(removed, QStringList({ serial }));
    EXPECT_EQ(reader.device(), nullptr);
    EXPECT_FALSE(capture.StartCapture());
}

TEST(LibfprintReader, ADeviceThatCannotIdentifyIsNoReader)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    EnvironmentOverride env("FP_VIRTUAL_DEVICE", QFile::encodeName(dir.filePath(QStringLiteral("fprint.socket"))));
    LibfprintReader reader;
    EXPECT_EQ(reader.device(), nullptr);
    FingerprintCapture capture({}, reader);
    EXPECT_FALSE(capture.StartCapture());
}

} // namespace
