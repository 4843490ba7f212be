#pragma once

#include <memory>

#include "tests/sumbrook/SumbrookBook.h"
#include "tests/sumbrook/SumbrookPlugin.h"
#include "tests/support/FakeDialogs.h"
#include "tests/support/ProgramFixture.h"
#include "tests/support/TempHome.h"
#include "windows/MandatorForm.h"

namespace kestrum::test {

// The program on Sumbrook's hand-made book, in a home folder of its own for
// each test, with the plug-ins of the program's build folder. No message may
// come up unless the test looks for it.
class SumbrookProgram : public ProgramFixture {
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(startProgram());
        unprotect();
        book = std::make_unique<SumbrookBook>(db());
    }
    void TearDown() override
    {
        ProgramFixture::TearDown();
        expectNoErrors(dialogs);
        expectNoWarnings(dialogs);
    }

    // The Mandator window of the book's mandator, Mandy.
    TMandatorForm* openMandy() { return openRecord<TMandatorForm>(QStringLiteral("MANDATOR"), book->mandy()); }

    TempHome home;
    FakeDialogs dialogs;
    ShippedPluginFolder programFolder;
    std::unique_ptr<SumbrookBook> book;
};

} // namespace kestrum::test
