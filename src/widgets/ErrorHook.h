#pragma once

#include <exception>
#include <functional>

// The application's handler of errors that nothing else caught (slots that
// let an error out, the application's notify). Without an installed handler
// the standard error dialog shows the message and the program goes on.
using UnhandledErrorHandler = std::function<void(const std::exception&)>;

// Installs handler (an empty one restores the standard display) and returns
// the one it replaces, so a temporary owner can put it back.
UnhandledErrorHandler setUnhandledErrorHandler(UnhandledErrorHandler handler);
const UnhandledErrorHandler& unhandledErrorHandler();

// Hands the error to the installed handler, or shows it in the standard dialog.
void showUnhandledError(const std::exception& error);
// The standard dialog alone, for handlers that pass on what they do not know.
void showStandardError(const std::exception& error);
