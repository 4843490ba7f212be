#include <gtest/gtest.h>

#include <memory>

#include <QApplication>
#include <QTemporaryDir>

#include "platform/PlatformProbes.h"
#include "tests/support/TestHome.h"

namespace kestrum::test {

namespace {
std::unique_ptr<QTemporaryDir> g_home;
}

QString TestHome::path()
{
    return g_home->path();
}

} // namespace kestrum::test

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    kestrum::test::g_home = std::make_unique<QTemporaryDir>();
    qputenv("HOME", kestrum::test::g_home->path().toLocal8Bit());
    QApplication app(argc, argv);
    // Whether the test machine has xdg-open must not change what the windows do.
    kestrum::HeadlessPlatformProbes probes;
    kestrum::ScopedPlatformProbes probesScope(probes);
    ::testing::InitGoogleTest(&argc, argv);
    const int result = RUN_ALL_TESTS();
    kestrum::test::g_home.reset();
    return result;
}
