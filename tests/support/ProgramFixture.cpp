/*
 * Runs the program's main window through a test. showProgram creates it with auto start off and
 * waits until it is exposed and active. startProgram adds the start by calling Timer1Timer itself,
 * and closeProgram destroys it without the exit backup. The other helpers change CONFIG through
 * the program's connection, pick statistics windows out of the MDI children, and check the fakes
 * after a test.
 */
#include "tests/support/ProgramFixture.h"

#include <QApplication>

#include "plugins/host/StatisticsForm.h"
#include "tests/support/GridActions.h"
#include "windows/GridPanel.h"
#include "windows/MandatorForm.h"

namespace kestrum::test {

void ProgramFixture::showProgram(QSize size)
{
    // Auto start must be off before the window is built, so that the start runs only when
    // startProgram calls Timer1Timer.
    MainForm::setAutoStart(false);
    main = std::make_unique<MainForm>();
    main->resize(size);
    main->show();
    // A failed ASSERT only leaves this helper, which is why startProgram wraps the call in
    // ASSERT_NO_FATAL_FAILURE.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(main.get()));
    main->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(main.get()));
}

void ProgramFixture::startProgram(QSize size)
{
    ASSERT_NO_FATAL_FAILURE(showProgram(size));
    main->Timer1Timer();
}

void ProgramFixture::closeProgram()
{
    // The exit backup is swapped for a no-op before destruction, so closing runs no backup.
    if (main)
        main->setExitBackup([](MainForm&) {});
    main.reset();
    // Lets the events left by the window's destruction be handled before the next test.
    QApplication::processEvents();
}

void ProgramFixture::unprotect()
{
    ExecSql(db(), QStringLiteral("update CONFIG set VALUE = '' where NAME in ('PASSWORD_HASHED', 'CURRENCY_LAYER_API_KEY')"));
}

void ProgramFixture::setConfig(const QString& name, const QString& value)
{
    ExecSql(db(), QStringLiteral("update CONFIG set VALUE = ? where NAME = ?"), {value, name});
}

TStatisticsForm* ProgramFixture::activeStatistics() const
{
    return activeWindow<TStatisticsForm>();
}

QList<TStatisticsForm*> ProgramFixture::statisticsWindows() const
{
    QList<TStatisticsForm*> windows;
    for (DataWindow* window : main->dataWindows())
        if (auto* statistics = qobject_cast<TStatisticsForm*>(window))
            windows.append(statistics);
    return windows;
}

TStatisticsForm* ProgramFixture::openStatistic(TMandatorForm* window, const QUuid& statistic)
{
    window->activatePage(QStringLiteral("Statistics"));
    GridPanel& list = window->panel(QStringLiteral("Statistics"));
    // The list is searched by the ID in its SQL text form; EXPECT records the miss, and the helper
    // then returns null.
    const int row = rowOf(list, GuidToSql(statistic));
    EXPECT_GE(row, 0);
    if (row < 0)
        return nullptr;
    doubleClickCell(list, row, QStringLiteral("NAME"));
    return activeStatistics();
}

void ProgramFixture::expectNoErrors(const FakeDialogs& dialogs)
{
    EXPECT_TRUE(dialogs.errors.isEmpty()) << dialogs.errors.join(u'|').toStdString();
}

void ProgramFixture::expectNoWarnings(const FakeDialogs& dialogs)
{
    EXPECT_TRUE(dialogs.warnings.isEmpty()) << dialogs.warnings.join(u'|').toStdString();
}

void ProgramFixture::expectNoUnscriptedDialogs(const ModalAnswerer& answerer)
{
    // Adds one failure for each entry in seen, quoting the dialog's text.
    for (const auto& seen : answerer.seen)
        ADD_FAILURE() << "unexpected dialog: " << seen.text.toStdString();
}

} // namespace kestrum::test
