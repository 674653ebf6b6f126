#pragma once

#include <QElapsedTimer>
#include <QObject>

// Whole seconds since the last keyboard or mouse input in the session.
class IdleSource
{
public:
    virtual ~IdleSource() = default;
    virtual int idleSeconds() = 0;
};

// The X server's own count (screensaver extension) when the program runs on
// X11; otherwise the input that reaches this application.
class SessionIdleSource final : public QObject, public IdleSource
{
public:
    SessionIdleSource();
    int idleSeconds() override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QElapsedTimer m_sinceInput;
    bool m_filterInstalled = false;
};

IdleSource& appIdleSource();
void setAppIdleSource(IdleSource* source);
