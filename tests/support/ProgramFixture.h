#pragma once

#include <gtest/gtest.h>

#include <memory>

#include <QList>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QSize>
#include <QTest>
#include <QUuid>

#include "app/MainForm.h"
#include "app/Watermark.h"
#include "db/ConnHelper.h"
#include "tests/support/BookRows.h"
#include "tests/support/FakeDialogs.h"
#include "tests/support/ModalAnswerer.h"

namespace kestrum {
class TMandatorForm;
class TStatisticsForm;
} // namespace kestrum

namespace kestrum::test {

// The program's main window on the database of the test's home folder, for
// the tests of the windows opened in it. SetUp starts it (startProgram),
// TearDown ends it; rows are added through the BookRows helpers.
class ProgramFixture : public ::testing::Test, public BookRows {
protected:
    void TearDown() override { closeProgram(); }

    // Shows the main window at this size, active, with its start not yet run.
    void showProgram(QSize size = {1280, 800});
    // Shows it and runs its start: the home folder's database (made on the
    // first start) and the Database window.
    void startProgram(QSize size = {1280, 800});
    // Ends the program without its exit backup.
    void closeProgram();
    // Clears the password and the rate service's key, so nothing asks for them.
    void unprotect();
    void setConfig(const QString& name, const QString& value);

    Connection& db() { return main->connection(); }
    QVariant scalar(const QString& sql, const QVariantList& values = {}) { return GetScalar(db(), sql, values); }

    // Opens a record's window as the program does, then lets it settle.
    template <class Form>
    Form* openRecord(const QString& table, const QUuid& id, int settleMs = 20)
    {
        auto* window = qobject_cast<Form*>(main->OpenDbObject(table, id));
        QTest::qWait(settleMs);
        return window;
    }
    template <class Form>
    Form* openRecord(const QString& table, const QString& id, int settleMs = 20)
    {
        return openRecord<Form>(table, QUuid::fromString(id), settleMs);
    }
    // The active child window, if it is a Form.
    template <class Form = QWidget>
    Form* activeWindow() const
    {
        QMdiSubWindow* frame = main->mdiArea()->activeSubWindow();
        return frame ? qobject_cast<Form*>(frame->widget()) : nullptr;
    }

    TStatisticsForm* activeStatistics() const;
    QList<TStatisticsForm*> statisticsWindows() const;
    // A double-click on the statistic in the Mandator window's list.
    TStatisticsForm* openStatistic(TMandatorForm* window, const QUuid& statistic);

    // The checks at the end of a test that no message was shown (FakeDialogs)
    // and no dialog came up that the test did not script (ModalAnswerer).
    static void expectNoErrors(const FakeDialogs& dialogs);
    static void expectNoWarnings(const FakeDialogs& dialogs);
    static void expectNoUnscriptedDialogs(const ModalAnswerer& answerer);

    std::unique_ptr<MainForm> main;

private:
    Connection& bookConnection() override { return db(); }
};

} // namespace kestrum::test
