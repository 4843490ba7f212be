#pragma once

#include <exception>
#include <utility>

#include "common/Errors.h"

class QWidget;

namespace kestrum {

// Shows the message of an exception in the error box (nothing for SilentAbort).
void showException(std::exception_ptr error, QWidget* parent = nullptr);

// Every slot and event handler runs its body through this, so no exception
// crosses Qt's event loop. Returns true when the body ran to its end.
template <typename Body>
bool guarded(Body&& body, QWidget* parent = nullptr)
{
    try {
        std::forward<Body>(body)();
        return true;
    } catch (...) {
        showException(std::current_exception(), parent);
        return false;
    }
}

} // namespace kestrum
