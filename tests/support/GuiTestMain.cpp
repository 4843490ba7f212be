#include <gtest/gtest.h>

#include <memory>

#include <QApplication>

#include "platform/PlatformProbes.h"
#include "tests/support/TempHome.h"

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // Every GUI test binary runs in a home folder of its own, so the user
    // folder, the database and the single-instance key never meet a real user's.
    auto home = std::make_unique<kestrum::test::TempHome>();
    QApplication app(argc, argv);
    // Whether the test machine has xdg-open must not change what the windows do.
    kestrum::HeadlessPlatformProbes probes;
    kestrum::ScopedPlatformProbes probesScope(probes);
    ::testing::InitGoogleTest(&argc, argv);
    const int result = RUN_ALL_TESTS();
    return result;
}
