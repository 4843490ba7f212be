/*
 * Maps three record kinds to factories that create their forms. Each factory builds the form for
 * the given host and sets its id before returning it, so the form knows which record it shows when
 * it is created.
 */
#include "app/WindowFactory.h"

#include "windows/ArtistForm.h"
#include "windows/CommissionForm.h"
#include "windows/MandatorForm.h"

namespace kestrum {

void registerBuiltInRecordWindows()
{
    // The keys must match the names that the window lookup later asks registerRecordWindow's
    // registry for.
    registerRecordWindow(QStringLiteral("MANDATOR"), [](WindowHost& host, const QUuid& id) -> DataWindow* {
        auto* window = new TMandatorForm(host);
        window->MandatorId = id;
        return window;
    });
    registerRecordWindow(QStringLiteral("ARTIST"), [](WindowHost& host, const QUuid& id) -> DataWindow* {
        auto* window = new TArtistForm(host);
        window->ArtistId = id;
        return window;
    });
    registerRecordWindow(QStringLiteral("COMMISSION"), [](WindowHost& host, const QUuid& id) -> DataWindow* {
        auto* window = new TCommissionForm(host);
        window->CommissionId = id;
        return window;
    });
}

} // namespace kestrum
