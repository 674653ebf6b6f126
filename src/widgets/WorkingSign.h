#pragma once

#include "widgets/RoundedPanel.h"

class QLabel;

// Tells a person at the screen that it is busy with something other than
// them (the database server, say) while that holds the event loop: shown with
// the busy cursor just before such a wait and painted at once, since nothing
// is painted during it; taken away when the loop runs again, which is when
// the wait is over or a dialog waits for the person.
class WorkingSign : public RoundedPanel
{
    Q_OBJECT

public:
    WorkingSign(QWidget* parent, const QString& text);
    ~WorkingSign() override;

    // Puts the sign up over its siblings unless it is up already, or its
    // window is not on the screen.
    void showNow();
    void takeAway();
    bool isUp() const { return m_up; }

private:
    QLabel* m_text;
    bool m_up = false;
};
