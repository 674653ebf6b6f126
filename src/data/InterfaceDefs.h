#pragma once

#include <QString>

class TdcApplicationServices;

// A centre of a suite program built of several; the application services
// keep a list of them. This program has none.
class ICustomCenterPlugin
{
public:
    // A centre that goes away leaves the services' list, so the list never
    // reaches a freed centre (defined beside the list).
    virtual ~ICustomCenterPlugin();

    virtual QString GetCenterName() = 0;
    virtual void SetCenterVisible(bool boValue) = 0;
    virtual void ActivateCenter(TdcApplicationServices* aServices) = 0;
    virtual void FindInCenter(const QString& sFindValue, const QString& sFindField) = 0;
};
