#pragma once

#include <QDialog>

class QLabel;
class QLineEdit;
class QPushButton;

// Asks for a report's password before it prints; storedPassword is the
// scrambled form kept in ReportItem. True only when the matching password
// was confirmed with OK.
bool AskReportPassword(QWidget* owner, const QString& storedPassword);

// The stored form of a report password: as long as the text, empty below
// four characters, the same whatever the case of the letters a to z. Every
// place that stores or compares report passwords uses this one routine.
QString ScrambleReportPassword(const QString& text);

// Reached only through AskReportPassword. A desktop dialog rather than a
// touch one: Enter presses OK and Escape is Cancel.
class TformAskReportPassword : public QDialog
{
    Q_OBJECT

public:
    explicit TformAskReportPassword(QWidget* owner);

    QLabel* Label2;
    QLabel* Label1;
    QLineEdit* edReportPassword;
    QPushButton* btnOk;
    QPushButton* btnCancel;

    bool FOKPressed = false;
    QString FPassword;

    void btnOkClick();
    void btnCancelClick();
    void FormCloseQuery(bool& canClose);

    // Escape is Cancel.
    void reject() override;

protected:
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void closeIfAllowed();
};
