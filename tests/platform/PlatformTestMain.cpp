#include <gtest/gtest.h>

#include <QCoreApplication>

// The program runner processes events and timers while it waits; that needs
// the application object the program has.
int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
