#include "app/Program.h"

#include <QStringList>

#include <QMessageBox>

#include "app/KestrumApplication.h"
#include "app/MainForm.h"
#include "app/StartUp.h"
#include "platform/SingleInstance.h"
#include "platform/UserFolders.h"

namespace kestrum {

namespace {

// The caption carries a trailing blank, as the running program's title must
// not be matched by this one.
void showAlreadyRunning()
{
    QMessageBox box(QMessageBox::Information, QStringLiteral("Kestrum 2.0 "),
                    QStringLiteral("The application is already running"), QMessageBox::Ok);
    box.setWindowModality(Qt::ApplicationModal);
    box.exec();
}

} // namespace

int runProgram(int argc, char* argv[])
{
    KestrumApplication app(argc, argv);
    const QStringList args = app.arguments().mid(1);
    SetInstallerRun(args.value(0) == QString::fromUtf16(kInstallerRunSwitch));

    // The guard names its lock after the user folder; computing the path
    // creates nothing, so a second start leaves no trace.
    SingleInstance guard(UserDirectoryPath());
    if (!IsInstallerRun()) {
        switch (guard.acquire()) {
        case SingleInstance::Outcome::First:
            break;
        case SingleInstance::Outcome::OtherActivated:
            return 0;
        case SingleInstance::Outcome::OtherNotAnswering:
            showAlreadyRunning();
            return 0;
        }
    }

    MainForm mainForm;
    QObject::connect(&guard, &SingleInstance::activationRequested, &mainForm, &MainForm::activateFromSecondInstance);
    mainForm.showMaximized();
    return app.exec();
}

} // namespace kestrum
