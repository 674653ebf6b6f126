#pragma once

#include "format/Money.h"

#include <QDate>
#include <QDateTime>
#include <QObject>

// The suite's application services: typed program options and the business
// day. One per process, reached only through ApplicationServices().
class TdcApplicationServices : public QObject
{
    Q_OBJECT

public:
    // Succeeds only inside ApplicationServices(); anywhere else it raises
    // std::runtime_error, and no instance is made.
    explicit TdcApplicationServices(QObject* AOwner = nullptr);
    ~TdcApplicationServices() override;

    static TdcApplicationServices* ApplicationServices();

    // The data module's option operations; a missing Boolean reads False.
    bool GetProgramOptionBoolean(const QString& sPropertyName);
    void SetProgramOptionBoolean(const QString& sPropertyName, bool boValue);
    Money GetProgramOptionCurrency(const QString& sPropertyName);
    void SetProgramOptionCurrency(const QString& sPropertyName, Money nValue);
    int GetProgramOptionInteger(const QString& sPropertyName);
    void SetProgramOptionInteger(const QString& sPropertyName, int nValue);
    QString GetProgramOptionString(const QString& sPropertyName);
    void SetProgramOptionString(const QString& sPropertyName, const QString& sValue);
    QDateTime GetProgramOptionDateTime(const QString& sPropertyName);
    void SetProgramOptionDateTime(const QString& sPropertyName, const QDateTime& nValue);

    // The business day for new time-clock rows, from the options "Use
    // Business Day", "Auto Close by Time", "Current Business Day" and
    // "Schedule Time to Close" and the server's date; writes "Current
    // Business Day" when it starts or advances. Errors reach the caller.
    QDate GetCurrentBusinessDay();
};

// The one instance, created on first use.
TdcApplicationServices* ApplicationServices();
