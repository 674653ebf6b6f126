#pragma once

#include "ErrorHook.h"

#include <exception>

// Runs an event handler's body so that no error leaves it into Qt's event
// loop: what it raises goes to the application's error display and the
// program goes on.
template <typename F> void RunHandler(F&& body) noexcept
{
    try {
        body();
    } catch (const std::exception& e) {
        showUnhandledError(e);
    }
}
