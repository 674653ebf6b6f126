#pragma once

#include "timeclock/ClockEntries.h"

#include <QList>
#include <QStringList>
#include <functional>
#include <utility>

// The business day of a clock-in that stays as the test set it in the session.
inline BusinessDaySource sessionDay(const ClockSession& session)
{
    return [&session] { return session.FCurrentBusinessDay; };
}

// The main screen as the clock entries see it, without widgets: keeps what
// they show and ask, and answers the dialogs as the test sets.
class RecordingScreen : public ClockScreen
{
public:
    void ShowDisplayMessage(const QString& text) override { display = text; }
    // The mask and the buttons are the main screen's; the PIN is in the session.
    void showPassword() override
    {
        if (whenPinShown)
            std::exchange(whenPinShown, nullptr)();
    }
    bool closingRequested() const override { return closing; }
    void showError(const QString& text) override
    {
        errors << text;
        if (duringError)
            duringError();
    }
    void showInformation(const QString& text) override { information << text; }
    bool managerApproves(int nOperation) override
    {
        asked << nOperation;
        return approve;
    }
    int ChoosePosition(const QString& sCode) override
    {
        if (duringDialog)
            duringDialog();
        chooserFor << sCode;
        return position;
    }
    Money AskClockOutTips(const QString&, const QDate&) override
    {
        if (duringDialog)
            duringDialog();
        return tips;
    }
    void printReceipt(int nReportID, const TReportParam& criteria) override
    {
        receipts << QString::number(nReportID) + u'|' + criteria.join(u'|');
    }

    // What the display shows last.
    QString display;
    QStringList errors;
    QStringList information;
    // Operations a manager was asked to approve.
    QList<int> asked;
    // Staff codes the position was asked for.
    QStringList chooserFor;
    // Report number and criteria of each receipt, "|"-separated.
    QStringList receipts;

    // The answers.
    bool approve = false;
    bool closing = false;
    int position = 1;
    Money tips;
    // Runs while a dialog is open: what another workstation or the
    // auto-close does meanwhile.
    std::function<void()> duringDialog;
    // Runs while an error message is up.
    std::function<void()> duringError;
    // Runs once, the next time the display shows the PIN anew (cleared after
    // a failure): what happens meanwhile, such as the server coming back.
    std::function<void()> whenPinShown;
};
