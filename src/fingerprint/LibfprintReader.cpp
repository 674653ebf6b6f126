#include "fingerprint/LibfprintReader.h"

#include "os/SimulatedFingerprintReader.h"

#include <QAbstractEventDispatcher>
#include <QElapsedTimer>
#include <QLoggingCategory>
#include <QPointer>
#include <fprint.h>

namespace
{

Q_LOGGING_CATEGORY(lcFingerprint, "cvn.fingerprint")

constexpr qint64 kCloseWaitMs = 5000;

// What one identification gave: the gallery print that matched (none for
// no match), or a retry.
class LibfprintSample final : public FingerprintSample
{
public:
    LibfprintSample(FpPrint* match, bool poor, FingerprintPicture picture = {})
        : m_match(match ? FP_PRINT(g_object_ref(match)) : nullptr), m_poor(poor), m_picture(std::move(picture))
    {
    }
    ~LibfprintSample() override
    {
        if (m_match)
            g_object_unref(m_match);
    }
    LibfprintSample(const LibfprintSample&) = delete;
    LibfprintSample& operator=(const LibfprintSample&) = delete;
    bool isPoor() const override { return m_poor; }
    FingerprintPicture picture() const override { return m_picture; }
    FpPrint* match() const { return m_match; }

private:
    FpPrint* m_match;
    bool m_poor;
    FingerprintPicture m_picture;
};

// Readers that work from images keep the scan's image with the print.
FingerprintPicture pictureOf(FpPrint* scan)
{
    FingerprintPicture picture;
    FpImage* image = scan ? fp_print_get_image(scan) : nullptr;
    if (!image)
        return picture;
    gsize length = 0;
    const guchar* data = fp_image_get_data(image, &length);
    picture.width = int(fp_image_get_width(image));
    picture.height = int(fp_image_get_height(image));
    if (data && qint64(length) >= qint64(picture.width) * picture.height)
        picture.grey = QByteArray(reinterpret_cast<const char*>(data), qsizetype(picture.width) * picture.height);
    else
        picture = {};
    return picture;
}

// libfprint's serialized print: "FP3" and a GVariant of this type. Its
// loader asserts on short data and trusts the inner layout, so a stored
// template is checked here first.
constexpr char kPrintMark[] = "FP3";
constexpr char kPrintType[] = "(issbymsmsia{sv}v)";
enum StoredPrintKind { kRawPrint = 1, kNbisPrint = 2 };

bool isWellFormedPrint(const QByteArray& bytes)
{
    if (bytes.size() <= 3 || !bytes.startsWith(kPrintMark))
        return false;
    // The variant keeps its own copy, freed with it.
    GBytes* copy = g_bytes_new(bytes.constData() + 3, gsize(bytes.size() - 3));
    GVariant* raw = g_variant_new_from_bytes(G_VARIANT_TYPE(kPrintType), copy, FALSE);
    g_bytes_unref(copy);
    g_variant_ref_sink(raw);
    GVariant* value = g_variant_get_normal_form(raw);
    gint32 kind = 0;
    gint32 julian = 0;
    GVariant* data = nullptr;
    g_variant_get(value, "(i&s&sbymsmsi@a{sv}v)", &kind, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &julian,
        nullptr, &data);
    bool ok = g_date_valid_julian(guint32(julian)) && g_variant_is_container(data) && g_variant_n_children(data) > 0;
    if (ok) {
        GVariant* first = g_variant_get_child_value(data, 0);
        ok = kind == kRawPrint || (kind == kNbisPrint && g_variant_is_of_type(first, G_VARIANT_TYPE("a(aiaiai)")));
        g_variant_unref(first);
    }
    g_variant_unref(data);
    g_variant_unref(value);
    g_variant_unref(raw);
    return ok;
}

// A stored template as a print; null for an empty or unreadable one.
FpPrint* loadPrint(const QByteArray& bytes)
{
    if (!isWellFormedPrint(bytes))
        return nullptr;
    GError* error = nullptr;
    FpPrint* print
        = fp_print_deserialize(reinterpret_cast<const guchar*>(bytes.constData()), gsize(bytes.size()), &error);
    if (error)
        g_error_free(error);
    // Owned by the caller whether or not it came floating.
    if (print && g_object_is_floating(print))
        g_object_ref_sink(print);
    return print;
}

QString serialOf(FpDevice* device)
{
    return QString::fromUtf8(fp_device_get_device_id(device));
}

} // namespace

// Closes a device this reader no longer uses once nothing runs on it; the
// close holds its own reference.
void closeDetached(FpDevice* device)
{
    if (!fp_device_is_open(device))
        return;
    fp_device_close(
        FP_DEVICE(g_object_ref(device)), nullptr,
        [](GObject* source, GAsyncResult* result, gpointer) {
            fp_device_close_finish(FP_DEVICE(source), result, nullptr);
            g_object_unref(source);
        },
        nullptr);
}

struct LibfprintCallbacks {
    static void deviceUnplugged(FpDevice* device, gpointer self)
    {
        auto* reader = static_cast<LibfprintReader*>(self);
        if (device == reader->m_device)
            reader->dropDevice();
    }
    static void deviceAdded(FpContext*, FpDevice* device, gpointer self)
    {
        static_cast<LibfprintReader*>(self)->takeDevice(device);
    }
    static void deviceRemoved(FpContext*, FpDevice* device, gpointer self)
    {
        auto* reader = static_cast<LibfprintReader*>(self);
        if (device == reader->m_device)
            reader->dropDevice();
    }
    static void opened(GObject* source, GAsyncResult* result, gpointer self)
    {
        GError* error = nullptr;
        fp_device_open_finish(FP_DEVICE(source), result, &error);
        auto* reader = static_cast<LibfprintReader*>(self);
        reader->m_opening = false;
        if (FP_DEVICE(source) != reader->m_device) {
            if (!error)
                closeDetached(FP_DEVICE(source));
            g_clear_error(&error);
            return;
        }
        if (error) {
            qCWarning(lcFingerprint) << "The fingerprint reader did not open:" << error->message;
            g_error_free(error);
            return;
        }
        reader->proceed();
    }
    static void identified(GObject* source, GAsyncResult* result, gpointer self)
    {
        FpPrint* match = nullptr;
        FpPrint* scan = nullptr;
        GError* error = nullptr;
        fp_device_identify_finish(FP_DEVICE(source), result, &match, &scan, &error);
        auto* reader = static_cast<LibfprintReader*>(self);
        reader->m_identifying = false;
        g_clear_object(&reader->m_cancellable);
        g_clear_pointer(&reader->m_gallery, g_ptr_array_unref);
        const bool current = FP_DEVICE(source) == reader->m_device;

        std::shared_ptr<const FingerprintSample> sample;
        bool goOn = false;
        if (!error) {
            sample = std::make_shared<LibfprintSample>(match, false, pictureOf(scan));
            goOn = true;
        } else if (error->domain == FP_DEVICE_RETRY) {
            sample = std::make_shared<LibfprintSample>(nullptr, true);
            goOn = true;
        } else if (g_error_matches(error, FP_DEVICE_ERROR, FP_DEVICE_ERROR_DATA_NOT_FOUND)) {
            // A reader that keeps prints itself knows nothing of this finger.
            sample = std::make_shared<LibfprintSample>(nullptr, false);
            goOn = true;
        } else if (g_error_matches(error, G_IO_ERROR, G_IO_ERROR_CANCELLED)) {
            goOn = reader->m_restart;
        } else {
            // The next start of a capture tries again.
            qCWarning(lcFingerprint) << "The fingerprint reader stopped:" << error->message;
        }
        reader->m_restart = false;
        if (!current)
            closeDetached(FP_DEVICE(source));
        if (match)
            g_object_unref(match);
        if (scan)
            g_object_unref(scan);
        if (error)
            g_error_free(error);

        QPointer<LibfprintReader> alive(reader);
        if (sample && current)
            reader->deliverSample(serialOf(FP_DEVICE(source)), sample);
        // Capture goes on: the next finger is the next sample.
        if (alive && goOn && current)
            reader->proceed();
    }
};

LibfprintReader::LibfprintReader()
{
    // libfprint's callbacks arrive through the GLib main context, which Qt's
    // event loop runs only when it is built on GLib.
    const QAbstractEventDispatcher* dispatcher = QAbstractEventDispatcher::instance();
    m_loopIsGlib = dispatcher && dispatcher->inherits("QEventDispatcherGlib");
    m_context = fp_context_new();
    g_signal_connect(m_context, "device-added", G_CALLBACK(LibfprintCallbacks::deviceAdded), this);
    g_signal_connect(m_context, "device-removed", G_CALLBACK(LibfprintCallbacks::deviceRemoved), this);
    fp_context_enumerate(m_context);
}

LibfprintReader::~LibfprintReader()
{
    g_signal_handlers_disconnect_by_data(m_context, this);
    m_wanted = false;
    if (m_cancellable)
        g_cancellable_cancel(m_cancellable);
    // The callbacks still pending name this reader: they run now, not
    // later. A device that never answers is left behind rather than hang the exit.
    QElapsedTimer waiting;
    waiting.start();
    while ((m_identifying || m_opening) && waiting.elapsed() < kCloseWaitMs) {
        if (!g_main_context_iteration(nullptr, FALSE))
            g_usleep(1000);
    }
    if (m_identifying || m_opening)
        return;
    if (m_device) {
        g_signal_handlers_disconnect_by_data(m_device, this);
        if (fp_device_is_open(m_device))
            fp_device_close_sync(m_device, nullptr, nullptr);
        g_object_unref(m_device);
    }
    g_object_unref(m_context);
}

void LibfprintReader::takeDevice(FpDevice* device)
{
    if (m_device || !fp_device_has_feature(device, FP_DEVICE_FEATURE_IDENTIFY))
        return;
    m_device = FP_DEVICE(g_object_ref(device));
    g_signal_connect(m_device, "removed", G_CALLBACK(LibfprintCallbacks::deviceUnplugged), this);
    deliverReaderConnect(serialOf(device));
    if (m_wanted)
        proceed();
}

void LibfprintReader::dropDevice()
{
    FpDevice* device = m_device;
    m_device = nullptr;
    g_signal_handlers_disconnect_by_data(device, this);
    // A running identification or opening ends first and closes the device then.
    if (m_cancellable)
        g_cancellable_cancel(m_cancellable);
    else if (!m_opening)
        closeDetached(device);
    deliverReaderDisconnect(serialOf(device));
    g_object_unref(device);
}

bool LibfprintReader::startDevice()
{
    if (!m_device || !m_loopIsGlib)
        return false;
    m_wanted = true;
    proceed();
    return true;
}

void LibfprintReader::stopDevice()
{
    m_wanted = false;
    m_restart = false;
    if (m_cancellable)
        g_cancellable_cancel(m_cancellable);
}

void LibfprintReader::receiverChanged()
{
    if (m_identifying && m_galleryOf != receiverId()) {
        m_restart = true;
        g_cancellable_cancel(m_cancellable);
    } else {
        proceed();
    }
}

void LibfprintReader::proceed()
{
    if (!m_wanted || !m_device || m_opening || m_identifying || !hasReceiver())
        return;
    if (!fp_device_is_open(m_device)) {
        m_opening = true;
        fp_device_open(m_device, nullptr, LibfprintCallbacks::opened, this);
        return;
    }
    beginIdentify();
}

void LibfprintReader::beginIdentify()
{
    // The gallery in the receiving capture's order: identification reports
    // the first print that matches. Templates that do not load are left out.
    GPtrArray* gallery = g_ptr_array_new_with_free_func(g_object_unref);
    const QList<QByteArray> templates = receiverGallery();
    for (const QByteArray& bytes : templates) {
        if (FpPrint* print = loadPrint(bytes))
            g_ptr_array_add(gallery, print);
    }
    m_gallery = gallery;
    m_galleryOf = receiverId();
    m_cancellable = g_cancellable_new();
    m_identifying = true;
    fp_device_identify(
        m_device, gallery, m_cancellable, nullptr, nullptr, nullptr, LibfprintCallbacks::identified, this);
}

std::optional<qsizetype> LibfprintReader::identify(
    const FingerprintSample& sample, const QList<QByteArray>& templates) const
{
    const auto* found = dynamic_cast<const LibfprintSample*>(&sample);
    if (!found || !found->match())
        return std::nullopt;
    for (qsizetype i = 0; i < templates.size(); ++i) {
        FpPrint* print = loadPrint(templates.at(i));
        if (!print)
            continue;
        const bool equal = fp_print_equal(print, found->match());
        g_object_unref(print);
        if (equal)
            return i;
    }
    return std::nullopt;
}

std::unique_ptr<FingerprintReader> createWorkstationFingerprintReader()
{
    const QAbstractEventDispatcher* dispatcher = QAbstractEventDispatcher::instance();
    if (dispatcher && dispatcher->inherits("QEventDispatcherGlib"))
        return std::make_unique<LibfprintReader>();
    qCWarning(lcFingerprint) << "Qt's event loop does not run GLib: fingerprint readers are not used";
    return std::make_unique<SimulatedFingerprintReader>();
}
