/*
 * A dialog that edits a report template's XML text beside a live rendering of it. Each edit
 * restarts a single-shot timer, and when it fires refreshPreview loads the text into a private
 * engine, generates the document and hands it to the preview widget, putting a page count or the
 * error text in the status label. Saving first proves the text loads in a throwaway engine, then
 * writes it into the form's template and asks the form to store it under the current report name.
 * The window place is read from the registry on the first show and written back in done, where the
 * form is also told the designer closed.
 */
#include "reports/ReportDesigner.h"

#include "os/RegistryKey.h"
#include "reports/ReportCore.h"
#include "reports/ReportPreview.h"
#include "widgets/ErrorHook.h"
#include "widgets/MessageSink.h"
#include "widgets/WidgetFactory.h"

#include <QFontDatabase>
#include <QLabel>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QScrollArea>
#include <QSplitter>
#include <QTimer>
#include <QVBoxLayout>

namespace
{
// Where the window stands before it is maximised, when nothing was kept.
const QRect kDefaultGeometry(100, 50, 600, 400);
// Edits closer together than this many milliseconds cause one render: each textChanged restarts
// the single-shot timer, so a burst of typing renders once, 400 ms after the last key.
constexpr int kPreviewDelayMs = 400;
} // namespace

ReportDesigner::ReportDesigner(TformReportCore& form, const Database& app, QWidget* parent)
    : QDialog(parent), m_form(form)
{
    setObjectName(QStringLiteral("RepDesigner"));
    setWindowTitle(QStringLiteral("Report Designer"));
    setGeometry(kDefaultGeometry);

    menuBar = new QMenuBar(this);
    QMenu* file = menuBar->addMenu(QStringLiteral("&File"));
    actSave = file->addAction(QStringLiteral("&Save"));
    actSave->setObjectName(QStringLiteral("actSave"));
    actSave->setShortcut(QKeySequence::Save);
    connect(actSave, &QAction::triggered, this, guard([this] { saveTemplate(); }));
    QAction* close = file->addAction(QStringLiteral("&Close"));
    connect(close, &QAction::triggered, this, &QDialog::reject);
    QMenu* help = menuBar->addMenu(QStringLiteral("&Help"));
    HelpTopics1 = help->addAction(QStringLiteral("Help &Topics"));
    About1 = help->addAction(QStringLiteral("&About"));
    connect(About1, &QAction::triggered, this, guard([this] { m_form.About1Click(); }));

    edTemplate = new QPlainTextEdit(this);
    edTemplate->setObjectName(QStringLiteral("edTemplate"));
    edTemplate->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    edTemplate->setLineWrapMode(QPlainTextEdit::NoWrap);
    // The editor starts from the form's template text; nothing goes back into the form until
    // saveTemplate.
    edTemplate->setPlainText(m_form.RepTemplate.xml);

    // No parent here: setWidget on the scroll area below reparents the preview and makes the
    // scroll area its owner.
    preview = new ReportPreview;
    auto* scroll = new QScrollArea(this);
    scroll->setObjectName(QStringLiteral("previewArea"));
    scroll->setWidget(preview);
    scroll->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    scroll->setBackgroundRole(QPalette::Dark);

    auto* splitter = new QSplitter(this);
    splitter->addWidget(edTemplate);
    splitter->addWidget(scroll);
    splitter->setObjectName(QStringLiteral("splitter"));
    // The text would take all the room its long lines ask for: the preview gets its half.
    splitter->setSizes({ 1, 1 });

    labStatus = makeTextLabel(this);
    labStatus->setObjectName(QStringLiteral("labStatus"));
    labStatus->setWordWrap(true);

    auto* layout = new QVBoxLayout(this);
    // setMenuBar places the menu bar above the layout's items rather than among them.
    layout->setMenuBar(menuBar);
    layout->addWidget(splitter, 1);
    layout->addWidget(labStatus);

    m_previewEngine.setDatabase(app);
    m_previewTimer = new QTimer(this);
    m_previewTimer->setSingleShot(true);
    m_previewTimer->setInterval(kPreviewDelayMs);
    connect(m_previewTimer, &QTimer::timeout, this, &ReportDesigner::refreshPreview);
    // qOverload picks the argument-less start, which restarts the timer with the interval set
    // above.
    connect(edTemplate, &QPlainTextEdit::textChanged, m_previewTimer, qOverload<>(&QTimer::start));
    // The hook is optional; when set, the form may adjust the preview's scroll area before the
    // first render.
    if (m_form.OnPreviewFormCreate)
        m_form.OnPreviewFormCreate(scroll);
    // The first render is called here because setPlainText ran before the textChanged connection
    // existed, so it started no timer.
    refreshPreview();
}

void ReportDesigner::refreshPreview()
{
    // Stopping a pending timer keeps a direct call from being followed by a second render of the
    // same text.
    m_previewTimer->stop();
    try {
        // The same engine serves every render, so it is reset before each load.
        m_previewEngine.reset();
        m_previewEngine.loadTemplate(edTemplate->toPlainText());
        ReportDocument document = m_previewEngine.generate();
        // The count is taken before document is moved into the preview.
        const qsizetype pages = qsizetype(document.pages.size());
        preview->setDocument(std::move(document));
        labStatus->setText(pages == 0 ? QStringLiteral("The report has no rows to show.")
                : pages == 1          ? QStringLiteral("1 page")
                                      : QStringLiteral("%1 pages").arg(pages));
    } catch (const std::exception& e) {
        // A failed render clears the preview rather than leaving the last good pages under an
        // error message.
        preview->setDocument({});
        // ReportError and DbError carry their own message text; any other std::exception shows
        // what().
        const auto* report = dynamic_cast<const ReportError*>(&e);
        const auto* database = dynamic_cast<const DbError*>(&e);
        labStatus->setText(report ? report->message() : database ? database->message() : QString::fromUtf8(e.what()));
    }
}

bool ReportDesigner::saveTemplate()
{
    const QString xml = edTemplate->toPlainText();
    // A template the engine cannot read would fail the next print, not this save.
    try {
        // A separate engine, so the check neither resets nor loads anything into the preview's
        // engine. Only ReportError is caught here; any other exception leaves saveTemplate.
        ReportEngine check;
        check.loadTemplate(xml);
    } catch (const ReportError& e) {
        appMessages().show(MessageType::Error, e.message(), QMessageBox::Ok);
        return false;
    }
    // The form's template is replaced only after the check passed, then stored under the current
    // report's name.
    m_form.RepTemplate.xml = xml;
    m_form.saveTemplateToDatabase(m_form.CurrentReportName());
    labStatus->setText(QStringLiteral("Saved."));
    return true;
}

void ReportDesigner::showEvent(QShowEvent* event)
{
    // Only the first show restores the place and notifies the form; a later show after hiding
    // skips both.
    if (!m_shown) {
        m_shown = true;
        restoreSettings();
        m_form.RepDesignerShow(this);
    }
    QDialog::showEvent(event);
}

void ReportDesigner::done(int result)
{
    // accept, reject and the Close action all end in done, so the place is stored and the form
    // told on every way out.
    storeSettings();
    m_form.RepDesignerClose();
    QDialog::done(result);
}

void ReportDesigner::restoreSettings()
{
    RegistryKey key;
    // Without a stored key the default geometry set in the constructor stays.
    if (!key.openKeyReadOnly(kRepDesignerKey))
        return;
    try {
        setGeometry(key.readInteger(QStringLiteral("Left")), key.readInteger(QStringLiteral("Top")),
            key.readInteger(QStringLiteral("Width")), key.readInteger(QStringLiteral("Height")));
    } catch (const RegistryError&) {
        // Settings of another kind than ours: the window keeps its default place.
    }
}

void ReportDesigner::storeSettings()
{
    // While maximised or minimised, geometry() is not the place to come back to; normalGeometry()
    // is.
    const QRect normal = isMaximized() || isMinimized() ? normalGeometry() : geometry();
    // An invalid rectangle, as from a window never shown in its normal state, stores the default
    // place instead.
    const QRect place = normal.isValid() ? normal : kDefaultGeometry;
    // Losing the window's place is no reason to bother the user.
    RegistryKey::writeKey(kRepDesignerKey,
        { { QStringLiteral("Left"), place.left() }, { QStringLiteral("Top"), place.top() },
            { QStringLiteral("Width"), place.width() }, { QStringLiteral("Height"), place.height() },
            { QStringLiteral("Maximized"), int(isMaximized()) } });
}
