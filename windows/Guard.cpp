/*
 * Rethrows the captured exception so each catch can match its type, then shows its message in the
 * error box; a SilentAbort shows nothing and an unknown type shows a fixed text.
 */
#include "windows/Guard.h"

#include "windows/Dialogs.h"

namespace kestrum {

void showException(std::exception_ptr error, QWidget* parent)
{
    try {
        std::rethrow_exception(error);
    } catch (const SilentAbort&) {
    } catch (const Error& e) {
        Dialogs::instance().error(parent, e.message());
    } catch (const std::exception& e) {
        Dialogs::instance().error(parent, QString::fromLocal8Bit(e.what()));
    } catch (...) {
        Dialogs::instance().error(parent, QStringLiteral("Unknown error"));
    }
}

} // namespace kestrum
