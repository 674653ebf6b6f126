#pragma once

#include <exception>
#include <functional>
#include <utility>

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

// Runs action; an error it lets out is handed to showUnhandledError instead of
// travelling on. False when that happened.
bool runShowingErrors(const std::function<void()>& action);

// An event handler whose escaping error goes to showUnhandledError, so it never
// crosses the event loop and the program goes on. Connect or hand it out in
// place of the handler itself:
//
//     connect(sbIn, &QAbstractButton::clicked, this, guard(this, &TformTimeClockMain::sbInClick));
//     key->setOnAllClick(guard(this, &TformNumberPad::btnClearClick));
//
// As with a signal's connection, arguments past the handler's own are dropped.
template <typename Object, typename Class, typename... Params>
auto guard(Object* object, void (Class::*handler)(Params...))
{
    return [object, handler](Params... args, auto&&...) {
        runShowingErrors([&] { (object->*handler)(std::forward<Params>(args)...); });
    };
}

// What guard gives for a function object: callable with exactly what the
// function object accepts, so a connection still finds how many of a signal's
// arguments to pass.
template <typename Handler> class GuardedHandler
{
public:
    explicit GuardedHandler(Handler handler) : m_handler(std::move(handler)) { }

    template <typename... Args>
    auto operator()(Args&&... args) const
        -> decltype(std::invoke(std::declval<const Handler&>(), std::forward<Args>(args)...), void())
    {
        runShowingErrors([&] { std::invoke(m_handler, std::forward<Args>(args)...); });
    }

private:
    Handler m_handler;
};

template <typename Handler> GuardedHandler<Handler> guard(Handler handler)
{
    return GuardedHandler<Handler>(std::move(handler));
}
