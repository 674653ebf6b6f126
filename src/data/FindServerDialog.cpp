// The discovery dialog: its pages, buttons and the modal run.

#include "data/FindServer.h"

#include "data/DiscoveryListDelegate.h"
#include "discovery/NetworkAdapters.h"
#include "widgets/FingerScrolling.h"
#include "widgets/Fonts.h"
#include "widgets/MessageSink.h"
#include "widgets/WidgetFactory.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QEventLoop>
#include <QGridLayout>
#include <QGroupBox>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMouseEvent>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QScreen>
#include <QScrollArea>
#include <QScroller>
#include <QStackedWidget>
#include <QTimer>
#include <QVBoxLayout>
#include <cmath>

// A magnifying glass circling over a folder while the search runs.
class SearchAnimation : public QWidget
{
public:
    explicit SearchAnimation(QWidget* parent) : QWidget(parent)
    {
        m_timer.setInterval(80);
        QObject::connect(&m_timer, &QTimer::timeout, this, [this] {
            m_step = (m_step + 1) % 24;
            update();
        });
    }
    void start() { m_timer.start(); }
    void stop() { m_timer.stop(); }
    bool isRunning() const { return m_timer.isActive(); }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        // Drawn at its designed 64 by 52 and grown with the dialog.
        p.scale(width() / 64.0, height() / 52.0);
        const QRectF folder(6, 14, 64 - 20, 52 - 20);
        p.setPen(QPen(QColor(0x9c, 0x7a, 0x1e), 1));
        p.setBrush(QColor(0xf3, 0xc8, 0x4b));
        p.drawRoundedRect(QRectF(folder.left(), folder.top() - 6, folder.width() * 0.4, 10), 2, 2);
        p.drawRoundedRect(folder, 3, 3);
        const double angle = m_step * 2 * 3.14159265 / 24;
        const QPointF centre(folder.center().x() + 10 * std::cos(angle), folder.center().y() + 7 * std::sin(angle));
        p.setPen(QPen(QColor(0x40, 0x40, 0x40), 3, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(centre + QPointF(7, 7), centre + QPointF(15, 15));
        p.setPen(QPen(QColor(0x40, 0x40, 0x40), 2));
        p.setBrush(QColor(200, 230, 255, 170));
        p.drawEllipse(centre, 9, 9);
    }

private:
    QTimer m_timer;
    int m_step = 0;
};

namespace
{

// The dialog as designed for the desktop, grown by kTouchScale for a finger
// and the screens' type sizes (its 11-pixel type becomes 19), inside a frame
// of its own: a caption strip and a border instead of the window manager's,
// which would offer a close box the dialog has no use for.
constexpr int kClientWidth = 437;
constexpr int kClientHeight = 212;
constexpr double kTouchScale = 19.0 / 11.0;
constexpr int kTouchFontSize = 19;
constexpr int kTitleHeight = 40;
constexpr int kFrame = 2;
// Room left below the server list, designed units: its foot lines up with
// the page's last button.
constexpr int kListFoot = 6;

int grow(int designed)
{
    return qRound(designed * kTouchScale);
}

QRect touch(const QRect& designed)
{
    return QRect(grow(designed.x()), grow(designed.y()), grow(designed.width()), grow(designed.height()));
}

// The suite's colour scheme: dark forms, white type, white touch buttons with
// a silver bevel and near-black captions.
const QString kTouchStyle = QStringLiteral(
    "#formFindDatabaseServer { background: #414141; border: 2px solid #c0c0c0; }"
    // Style sheets end the font's inheritance: each widget is given the type itself.
    "#formFindDatabaseServer * { font-family: \"Liberation Sans\"; font-size: 19px; }"
    "#labCaption { background: #333333; color: white; padding-left: 12px; }"
    "QLabel, QCheckBox, QGroupBox { color: white; }"
    "QGroupBox { border: 1px solid #c0c0c0; border-radius: 6px; margin-top: 14px; }"
    "QGroupBox::title { subcontrol-origin: margin; left: 10px; }"
    "QListWidget, QLineEdit { background: white; color: black; }"
    "#adapterDetails, #adapterDetailsContent { background: transparent; border: none; }"
    "QPushButton { background: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 white, stop:0.5 #f4f4f4, stop:1 white);"
    " color: #2c2c2c; border: 2px solid #c0c0c0; border-radius: 6px; font-weight: bold; }"
    "QPushButton:pressed { background: #d9d9d9; }"
    "QPushButton:disabled { color: #6e6e6e; }");

QLabel* label(
    QWidget* parent, const char* name, const QString& text, const QRect& geometry, QFont::Weight weight = QFont::Normal)
{
    QLabel* l = makeTextLabel(parent, text);
    l->setObjectName(QLatin1String(name));
    l->setGeometry(touch(geometry));
    // A normal label keeps the dialog's font.
    if (weight != QFont::Normal)
        l->setFont(arialFont(kTouchFontSize, weight));
    return l;
}

QPushButton* button(QWidget* parent, const char* name, const QString& text, const QRect& geometry)
{
    auto* b = new QPushButton(text, parent);
    b->setObjectName(QLatin1String(name));
    b->setGeometry(touch(geometry));
    b->setAutoDefault(false);
    return b;
}

// A list for a finger: its lines in columns, rows a finger high, and only
// the chosen line highlighted.
QListWidget* touchList(QWidget* parent, const char* name, const QRect& geometry, DiscoveryListDelegate::Fields fields)
{
    auto* list = new QListWidget(parent);
    list->setObjectName(QLatin1String(name));
    list->setGeometry(touch(geometry));
    list->setItemDelegate(new DiscoveryListDelegate(list, std::move(fields)));
    list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scrollByFinger(list);
    return list;
}

// The server list reaches down to the first of the widgets below it that
// shows (the manual address, the check boxes), else to the page's foot, so
// that it shows as many servers as the page has room for.
void fitServerList(QListWidget* list, std::initializer_list<QWidget*> below)
{
    int bottom = grow(kClientHeight - kListFoot);
    for (QWidget* widget : below) {
        if (widget->isVisibleTo(list->parentWidget()))
            bottom = std::min(bottom, widget->y() - grow(kListFoot));
    }
    QRect geometry = list->geometry();
    geometry.setBottom(bottom - 1);
    list->setGeometry(geometry);
}

QWidget* page(QStackedWidget* control, const char* name)
{
    auto* w = new QWidget;
    w->setObjectName(QLatin1String(name));
    control->addWidget(w);
    return w;
}

} // namespace

TformFindDatabaseServer::TformFindDatabaseServer(const DiscoveryNetwork& network, QWidget* owner)
    : QDialog(
        owner, Qt::Dialog | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::MSWindowsFixedSizeDialogHint),
      m_network(network)
{
    setObjectName(QStringLiteral("formFindDatabaseServer"));
    setWindowTitle(QStringLiteral("Data Server Discovery"));
    setFont(arialFont(kTouchFontSize));
    setStyleSheet(kTouchStyle);
    const QRect client = touch({ 0, 0, kClientWidth, kClientHeight });
    setFixedSize(client.width() + 2 * kFrame, client.height() + kTitleHeight + kFrame);

    m_caption = makeTextLabel(this, windowTitle());
    m_caption->setObjectName(QStringLiteral("labCaption"));
    m_caption->setGeometry(kFrame, kFrame, client.width(), kTitleHeight - kFrame);
    m_caption->setFont(arialFont(kTouchFontSize, QFont::Bold));
    connect(this, &QWidget::windowTitleChanged, m_caption, &QLabel::setText);

    PageControl = new QStackedWidget(this);
    PageControl->setObjectName(QStringLiteral("PageControl"));
    PageControl->setGeometry(touch({ 0, 0, kClientWidth, kClientHeight }).translated(kFrame, kTitleHeight));
    buildSearchingPage();
    buildServerListPage();
    buildAdapterPage();
    PageControl->setCurrentWidget(tsSearching);

    m_discovery = new ServerDiscovery(m_network, this);
    connectDiscovery();

    auto guarded = [this](void (TformFindDatabaseServer::*handler)()) {
        return [this, handler] { runGuarded([this, handler] { (this->*handler)(); }); };
    };
    connect(btnClose, &QPushButton::clicked, this, guarded(&TformFindDatabaseServer::btnCloseClick));
    connect(btnAbort, &QPushButton::clicked, this, guarded(&TformFindDatabaseServer::btnAbortClick));
    connect(btnSearchAgain, &QPushButton::clicked, this, guarded(&TformFindDatabaseServer::btnSearchAgainClick));
    connect(btnStopSearching, &QPushButton::clicked, this, guarded(&TformFindDatabaseServer::btnStopSearchingClick));
    connect(btnContinue, &QPushButton::clicked, this, guarded(&TformFindDatabaseServer::btnContinueClick));
    connect(btnSelectAdapter, &QPushButton::clicked, this, &TformFindDatabaseServer::btnSelectAdapterClick);
    connect(lbServers, &QListWidget::itemSelectionChanged, this, &TformFindDatabaseServer::lbServersClick);
    connect(lbServers, &QListWidget::itemDoubleClicked, this, guarded(&TformFindDatabaseServer::lbServersDblClick));
    connect(lbAdapters, &QListWidget::itemSelectionChanged, this, &TformFindDatabaseServer::lbAdaptersClick);

    FormCreate();
}

TformFindDatabaseServer::~TformFindDatabaseServer()
{
    FormDestroy();
}

void TformFindDatabaseServer::buildSearchingPage()
{
    tsSearching = page(PageControl, "tsSearching");
    RzBackground1 = new QWidget(tsSearching);
    RzBackground1->setObjectName(QStringLiteral("RzBackground1"));
    RzBackground1->setGeometry(touch({ 0, 0, 84, kClientHeight }));
    RzBackground1->setStyleSheet(QStringLiteral(
        "#RzBackground1 { background: qlineargradient(x1:0, y1:0, x2:1, y2:0, stop:0 #0a246a, stop:1 #a6caf0); }"));
    RzBackground1->setAttribute(Qt::WA_StyledBackground);

    Animate1 = new SearchAnimation(tsSearching);
    Animate1->setObjectName(QStringLiteral("Animate1"));
    Animate1->setGeometry(touch({ 98, 8, 64, 52 }));
    labMessage = label(
        tsSearching, "labMessage", QStringLiteral("Searching for server..."), { 172, 16, 250, 16 }, QFont::Bold);
    Label2 = label(tsSearching, "Label2", QStringLiteral("Please wait."), { 172, 36, 250, 16 }, QFont::Bold);

    meterRetry = new QProgressBar(tsSearching);
    meterRetry->setObjectName(QStringLiteral("meterRetry"));
    meterRetry->setGeometry(touch({ 98, 70, 327, 16 }));
    meterRetry->setTextVisible(false);
    meterRetry->setStyleSheet(
        QStringLiteral("QProgressBar { border: 1px solid #7a7a7a; background: white; padding: 1px; }"
                       "QProgressBar::chunk { background: #2f6fd0; width: 9px; margin-right: 2px; }"));

    Label3 = label(tsSearching, "Label3",
        QStringLiteral("Note: If there is a firewall notice asking if a program (or port) is allowed "
                       "access, please click on Unblock (or Allow)  button."),
        { 98, 96, 327, 48 });
    Label3->setWordWrap(true);
    Label3->setAlignment(Qt::AlignLeft | Qt::AlignTop);

    btnStopSearching = button(tsSearching, "btnStopSearching", QStringLiteral("Stop Searching"), { 305, 176, 120, 26 });
}

void TformFindDatabaseServer::buildServerListPage()
{
    tsServerList = page(PageControl, "tsServerList");
    tsServerList->installEventFilter(this);

    labMessage1 = label(tsServerList, "labMessage1", QString(), { 10, 6, 417, 16 }, QFont::Bold);
    labMessage1->installEventFilter(this);
    labMessage2 = label(tsServerList, "labMessage2", QString(), { 10, 24, 417, 70 });
    labMessage2->setWordWrap(true);
    labMessage2->setAlignment(Qt::AlignLeft | Qt::AlignTop);

    // The explanation above needs no more than four lines when servers are
    // listed; the list takes the page's height below it (fitServerList).
    lbServers = touchList(tsServerList, "lbServers", { 10, 84, 282, 64 }, serverListItemColumns);

    panelServerIP = new QFrame(tsServerList);
    panelServerIP->setObjectName(QStringLiteral("panelServerIP"));
    panelServerIP->setGeometry(touch({ 10, 150, 282, 26 }));
    label(panelServerIP, "labServerIP", QStringLiteral("Server IP:"), { 0, 5, 60, 16 });
    edComputerIP = new QLineEdit(panelServerIP);
    edComputerIP->setObjectName(QStringLiteral("edComputerIP"));
    edComputerIP->setGeometry(touch({ 62, 1, 130, 24 }));
    edComputerIP->setValidator(new QRegularExpressionValidator(serverAddressPattern(), edComputerIP));
    panelServerIP->hide();
    panelServerIP->installEventFilter(this);

    ckDoNotClear = new QCheckBox(QStringLiteral("Do not clear other servers"), tsServerList);
    ckDoNotClear->setObjectName(QStringLiteral("ckDoNotClear"));
    ckDoNotClear->setGeometry(touch({ 10, 178, 282, 16 }));
    ckDoNotClear->hide();
    ckDoNotClear->installEventFilter(this);
    ckSaveDefault = new QCheckBox(QStringLiteral("Save selected as the default server"), tsServerList);
    ckSaveDefault->setObjectName(QStringLiteral("ckSaveDefault"));
    ckSaveDefault->setGeometry(touch({ 10, 194, 282, 16 }));
    ckSaveDefault->hide();

    btnSelectAdapter
        = button(tsServerList, "btnSelectAdapter", QStringLiteral("Select Network Adapter"), { 300, 96, 127, 26 });
    btnSelectAdapter->hide();
    btnClose = button(tsServerList, "btnClose", QStringLiteral("Connect to Server"), { 300, 124, 127, 26 });
    btnClose->hide();
    btnSearchAgain = button(tsServerList, "btnSearchAgain", QStringLiteral("Search Again"), { 300, 152, 127, 26 });
    btnAbort = button(tsServerList, "btnAbort", QStringLiteral("Abort Connection"), { 300, 180, 127, 26 });
    fitServerList(lbServers, { panelServerIP, ckDoNotClear });
}

void TformFindDatabaseServer::buildAdapterPage()
{
    tsAdapter = page(PageControl, "tsAdapter");
    Label8 = label(tsAdapter, "Label8", QStringLiteral("Select a &Network Adapter"), { 10, 6, 417, 16 });
    // Three adapters a finger high in sight.
    lbAdapters = touchList(tsAdapter, "lbAdapters", { 10, 24, 417, 86 }, adapterLineColumns);
    Label8->setBuddy(lbAdapters);

    RzGroupBox1 = new QGroupBox(QStringLiteral(" Selected Adapter "), tsAdapter);
    RzGroupBox1->setObjectName(QStringLiteral("RzGroupBox1"));
    RzGroupBox1->setGeometry(touch({ 10, 114, 292, 92 }));
    // An adapter's addresses may take several lines: each value wraps, the
    // lines below it move down, and what the box cannot hold scrolls, under
    // a finger as the lists do.
    auto* box = new QVBoxLayout(RzGroupBox1);
    box->setContentsMargins(grow(10), grow(18), grow(6), grow(2));
    auto* scroll = new QScrollArea(RzGroupBox1);
    scroll->setObjectName(QStringLiteral("adapterDetails"));
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setFocusPolicy(Qt::NoFocus);
    scroll->viewport()->setAutoFillBackground(false);
    QScroller::grabGesture(scroll->viewport(), QScroller::LeftMouseButtonGesture);
    auto* content = new QWidget;
    content->setObjectName(QStringLiteral("adapterDetailsContent"));
    auto* details = new QGridLayout(content);
    details->setContentsMargins(0, 0, 0, 0);
    details->setHorizontalSpacing(grow(2));
    details->setVerticalSpacing(grow(2));
    const auto detail = [&](int row, const char* captionName, const QString& caption, const char* valueName) {
        details->addWidget(label(content, captionName, caption, {}), row, 0, Qt::AlignLeft | Qt::AlignTop);
        QLabel* value = label(content, valueName, QString(), {});
        value->setWordWrap(true);
        value->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        details->addWidget(value, row, 1);
        return value;
    };
    labName = detail(0, "labNameCaption", QStringLiteral("Name:"), "labName");
    labIP = detail(1, "labIPCaption", QStringLiteral("IP:"), "labIP");
    labMAC = detail(2, "labMACCaption", QStringLiteral("MAC:"), "labMAC");
    details->setColumnMinimumWidth(0, grow(40));
    details->setColumnStretch(1, 1);
    details->setRowStretch(3, 1);
    scroll->setWidget(content);
    box->addWidget(scroll);

    btnContinue = button(tsAdapter, "btnContinue", QStringLiteral("Continue"), { 312, 178, 115, 26 });
    btnContinue->setEnabled(false);
}

void TformFindDatabaseServer::execute()
{
    QEventLoop loop;
    m_loop = &loop;
    setWindowModality(Qt::ApplicationModal);
    if (!m_transparent)
        show();
    loop.exec(QEventLoop::DialogExec);
    m_loop = nullptr;
    hide();
    if (m_error)
        std::rethrow_exception(std::exchange(m_error, nullptr));
}

void TformFindDatabaseServer::requestClose()
{
    if (!m_loop || !FormCloseQuery())
        return;
    hide();
    m_loop->exit();
}

void TformFindDatabaseServer::setTransparent(bool on)
{
    // Not shown at all rather than shown at alpha 0: without a compositor an
    // X11 window ignores its opacity.
    m_transparent = on;
    if (!m_loop)
        return;
    if (on)
        hide();
    else if (!isVisible())
        show();
}

void TformFindDatabaseServer::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    FormShow();
}

void TformFindDatabaseServer::runGuarded(const std::function<void()>& handler)
{
    // Exceptions never cross the event loop: one raised in an event ends the
    // dialog and reaches whoever runs it.
    try {
        handler();
    } catch (...) {
        m_error = std::current_exception();
        FAbort = true;
        if (m_loop)
            m_loop->exit();
    }
}

// The dialog has no Cancel and no close box: it ends only through its own
// buttons, so neither Escape nor the window manager's close may end it (an
// early close on the searching page would show "not found" while the search
// runs on).
void TformFindDatabaseServer::closeEvent(QCloseEvent* event)
{
    event->ignore();
}

void TformFindDatabaseServer::reject()
{
}

bool TformFindDatabaseServer::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == tsServerList && event->type() == QEvent::MouseButtonPress) {
        const auto* mouse = static_cast<QMouseEvent*>(event);
        if (!tsServerList->childAt(mouse->position().toPoint()))
            tsServerListClick();
    } else if (watched == labMessage1 && event->type() == QEvent::MouseButtonDblClick) {
        labMessage1DblClick();
    } else if ((watched == panelServerIP || watched == ckDoNotClear)
        && (event->type() == QEvent::ShowToParent || event->type() == QEvent::HideToParent)) {
        fitServerList(lbServers, { panelServerIP, ckDoNotClear });
    }
    return QDialog::eventFilter(watched, event);
}

void TformFindDatabaseServer::FormCreate()
{
    FAbort = false;
    FServerList.clear();
    FTraceLog.clear();
    meterRetry->setRange(0, ServerDiscovery::kProgressFull);
    m_discovery->setProgress(0);
}

void TformFindDatabaseServer::FormShow()
{
    Animate1->start();
}

bool TformFindDatabaseServer::FormCloseQuery()
{
    Animate1->stop();
    m_discovery->stopListening();
    if (FAbort)
        return true;
    if (FMessageVisible) {
        if (lbServers->count() > 0 && FServerIndex < 0) {
            appMessages().show(MessageType::Warning,
                QStringLiteral("A computer (database server) must be selected to continue."), QMessageBox::Ok);
            return false;
        }
        return true;
    }
    return FinishSearch() || FDetectOnly;
}

void TformFindDatabaseServer::FormDestroy()
{
    m_discovery->stopListening();
    FServerList.clear();
    FTraceLog.clear();
}

void TformFindDatabaseServer::ShowPage(int n)
{
    PageControl->setCurrentIndex(n - 1);
    if (n == 2 || n == 3)
        FMessageVisible = true;
    setTransparent(false);
}

bool TformFindDatabaseServer::FinishSearch()
{
    AddTrace(QStringLiteral("No more responses"));
    AddTrace(QString());
    SaveTraceLog();

    if (FDetectOnly) {
        if (FServerList.isEmpty())
            return false;
        FServerIndex = std::max(FindLocalServerIndex(), 0);
        return true;
    }
    if (FServerList.isEmpty()) {
        labMessage1->setText(QStringLiteral("A Database Server cannot be found on this network."));
        labMessage2->setText(
            QStringLiteral("To correct this problem:\r\n"
                           "1. Make sure this computer is connected to a network with a database server\r\n"
                           "2. Make sure the database server computer is running\r\n"
                           "3. Make sure this computer's firewall is not blocking communication with the database "
                           "server computer (port 22009, UDP)"));
        lbServers->hide();
        btnClose->hide();
        ShowPage(2);
        return false;
    }
    if (FServerList.size() == 1) {
        FServerIndex = 0;
        return true;
    }
    panelServerIP->hide();
    lbServers->show();
    btnClose->show();
    setWindowTitle(QStringLiteral("Select Data Server"));
    ShowPage(2);
    // Only the entries heard since the list was last shown are added.
    if (m_listedEntries > FServerList.size()) {
        lbServers->clear();
        m_listedTexts.clear();
        m_listedEntries = 0;
    }
    for (qsizetype i = m_listedEntries; i < FServerList.size(); ++i) {
        const QString text = FormatServerListItem(int(i));
        if (!m_listedTexts.contains(text)) {
            m_listedTexts.insert(text);
            lbServers->addItem(text);
        }
    }
    m_listedEntries = FServerList.size();
    if (FServerIndex >= 0)
        return true;
    if (FSetupMode) {
        labMessage1->setText(QStringLiteral("Multiple Database Servers Found."));
        labMessage2->setText(QStringLiteral(
            "There is more than one computer running the Database Server. Only one computer can be used as the "
            "Database Server for this program. Select the correct computer below that should be used as your "
            "database server."));
    } else {
        labMessage1->setText(QStringLiteral("Multiple databases for this program found."));
        labMessage2->setText(QStringLiteral(
            "There is more than one computer with data for this program. Select the correct computer below that is "
            "your database server. The servers not selected will have their data connection removed. (The data "
            "will not be deleted.)"));
    }
    return false;
}

void TformFindDatabaseServer::btnCloseClick()
{
    requestClose();
}

void TformFindDatabaseServer::btnAbortClick()
{
    FAbort = true;
    requestClose();
}

void TformFindDatabaseServer::btnSearchAgainClick()
{
    FMessageVisible = false;
    m_discovery->setProgress(0);
    TimerCloseTimer();
}

void TformFindDatabaseServer::btnStopSearchingClick()
{
    m_discovery->setProgress(ServerDiscovery::kProgressFull);
    TimerCloseTimer();
}

void TformFindDatabaseServer::btnContinueClick()
{
    setTransparent(true);
    SendDiscoveryBroadcast();
}

void TformFindDatabaseServer::btnSelectAdapterClick()
{
    ShowPage(3);
}

void TformFindDatabaseServer::lbServersClick()
{
    FServerIndex = -1;
    const QListWidgetItem* selected = lbServers->currentItem();
    if (!selected || !selected->isSelected())
        return;
    for (int i = 0; i < FServerList.size(); ++i) {
        if (FormatServerListItem(i) == selected->text()) {
            FServerIndex = i;
            return;
        }
    }
}

void TformFindDatabaseServer::lbServersDblClick()
{
    lbServersClick();
    requestClose();
}

void TformFindDatabaseServer::lbAdaptersClick()
{
    const QListWidgetItem* selected = lbAdapters->currentItem();
    if (!selected || !selected->isSelected()) {
        labName->clear();
        labIP->clear();
        labMAC->clear();
        btnContinue->setEnabled(false);
        return;
    }
    // Shown as the list shows it: each address apart from the next.
    const QStringList fields = adapterLineColumns(selected->text());
    labName->setText(fields.value(0));
    labIP->setText(fields.value(1));
    const QString mac = fields.value(2);
    labMAC->setText(mac);
    FAdapterMAC = mac;
    btnContinue->setEnabled(true);
}

void TformFindDatabaseServer::tsServerListClick()
{
    ckDoNotClear->setVisible(!ckDoNotClear->isVisibleTo(tsServerList));
    ckSaveDefault->setVisible(!ckSaveDefault->isVisibleTo(tsServerList));
}

void TformFindDatabaseServer::labMessage1DblClick()
{
    const bool show = !panelServerIP->isVisibleTo(tsServerList);
    panelServerIP->setVisible(show);
    btnClose->setVisible(show);
}
