#pragma once

// The message beep that precedes most refusals.
class Beeper
{
public:
    virtual ~Beeper() = default;
    virtual void beep() = 0;
};

class QtBeeper final : public Beeper
{
public:
    void beep() override;
};

Beeper& appBeeper();
void setAppBeeper(Beeper* beeper);
