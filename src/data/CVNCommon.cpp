#include "data/CVNCommon.h"

#include "os/PrivateFiles.h"
#include "widgets/BgrColor.h"
#include "widgets/SmoothButton.h"
#include "widgets/Tag.h"

#include <QAbstractScrollArea>
#include <QCoreApplication>
#include <QDir>
#include <QFrame>
#include <QLCDNumber>
#include <QLabel>
#include <QSplitter>
#include <QStackedWidget>
#include <QStandardPaths>
#include <QToolBox>

namespace
{

void setBackground(QWidget* widget, quint32 bgr)
{
    QPalette pal = widget->palette();
    pal.setColor(QPalette::Window, colorFromBgr(bgr));
    widget->setPalette(pal);
    widget->setAutoFillBackground(true);
}

void setTextColor(QWidget* widget, quint32 bgr)
{
    QPalette pal = widget->palette();
    pal.setColor(QPalette::WindowText, colorFromBgr(bgr));
    widget->setPalette(pal);
}

// Labels, views, splitters and the like are frames too, but not panels.
bool isPanel(const QWidget* widget)
{
    return qobject_cast<const QFrame*>(widget) && !qobject_cast<const QLabel*>(widget)
        && !qobject_cast<const QAbstractScrollArea*>(widget) && !qobject_cast<const QStackedWidget*>(widget)
        && !qobject_cast<const QSplitter*>(widget) && !qobject_cast<const QToolBox*>(widget)
        && !qobject_cast<const QLCDNumber*>(widget);
}

} // namespace

QString appDataFolderFor(const QString& executableFolder, const QString& userConfigFolder)
{
    QString folder = QDir::fromNativeSeparators(executableFolder);
    if (folder.endsWith(u'/'))
        folder.chop(1);
    const qsizetype slash = folder.lastIndexOf(u'/');
    // An executable at the root of a drive used to get the drive itself; here
    // that root is "/". Nothing is put under the user's folder in that case.
    if (slash < 0)
        return folder.isEmpty() ? QStringLiteral("/") : folder;
    return userConfigFolder + folder.mid(slash);
}

QString GetAppDataFolder()
{
    // The generic config folder is the user's own, shared by every program,
    // like the roaming application-data folder it stands for.
    const QString folder = appDataFolderFor(QCoreApplication::applicationDirPath(),
        QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation));
    makePrivateFolder(folder);
    return folder;
}

Money RoundCurrencyTo2(double value)
{
    // The four-decimal step comes first on purpose: it is what turns the
    // binary 2.67499... back into 2.675 before the cents are rounded.
    return Money::fromDouble(value).roundedToCents();
}

QString DigitsOnly(const QString& text, int maxLen)
{
    const qsizetype window = (maxLen < 1 || maxLen > text.size()) ? text.size() : maxLen;
    QString result;
    result.reserve(text.size());
    for (qsizetype i = 0; i < window; ++i) {
        if (text[i] >= u'0' && text[i] <= u'9')
            result += text[i];
    }
    result += QStringView(text).mid(window);
    return result;
}

void ApplyColorScheme(QWidget* form)
{
    const int formTag = tagOf(form);
    if (formTag == kTagDark)
        setBackground(form, kSchemeDark);
    else if (formTag == kTagLight)
        setBackground(form, kSchemeLight);

    // Every widget the form holds, nested ones included, each parent before its children.
    const QList<QWidget*> widgets = form->findChildren<QWidget*>();
    for (QWidget* widget : widgets) {
        const int tag = tagOf(widget);
        if (tag == kTagExempt)
            continue;
        if (auto* button = qobject_cast<SmoothButton*>(widget)) {
            if (tag == kTagDark || tag == kTagLight || tag == kTagWhiteText)
                continue;
            button->setGlowPercent(60);
            button->setFocusColor(colorFromBgr(kSchemeSilver));
            button->setFaceColor(colorFromBgr(kSchemeWhite));
            button->setBevelColor(colorFromBgr(kSchemeSilver));
            button->setShowFocusRect(false);
            button->setFocusPolicy(Qt::NoFocus);
        } else if (qobject_cast<QLabel*>(widget)) {
            if (tag == kTagWhiteText)
                setTextColor(widget, kSchemeWhite);
        } else if (isPanel(widget)) {
            if (tag == kTagDark) {
                setBackground(widget, kSchemeDark);
                setTextColor(widget, kSchemeWhite);
            } else if (tag == kTagLight) {
                setBackground(widget, kSchemeLight);
            }
        }
    }
}
