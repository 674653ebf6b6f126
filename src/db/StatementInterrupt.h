#pragma once

// Stops a statement running on one connection from the watchdog's thread, so
// that a silent server cannot hold the screen. Each engine has its own.
class StatementInterrupt
{
public:
    virtual ~StatementInterrupt() = default;

    // Asks the engine to stop the running statement. Returns at once; asking
    // a server may go on in the background.
    virtual void cancel() = 0;
    // For a statement that asking did not stop: ends it however the engine
    // can. True when that cut the connection, which must then be reopened.
    virtual bool cut() = 0;
};
