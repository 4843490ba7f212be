/*
 * Implements the Dialogs service with Qt's message boxes, file dialogs and input dialog. instance
 * returns the object set through setInstance when there is one, and otherwise a function-local
 * static QtDialogs. Every message box goes through box, which makes it application-modal and gives
 * it kApplicationTitle as its caption.
 */
#include "windows/Dialogs.h"

#include <QApplication>
#include <QFileDialog>
#include <QInputDialog>
#include <QMessageBox>

namespace kestrum {

namespace {

// exec blocks until the box is closed; its int result is read back as the button that closed it.
QMessageBox::StandardButton box(QWidget* parent, QMessageBox::Icon icon, const QString& text,
                                QMessageBox::StandardButtons buttons)
{
    QMessageBox message(icon, kApplicationTitle, text, buttons, parent);
    message.setWindowModality(Qt::ApplicationModal);
    return QMessageBox::StandardButton(message.exec());
}

// The real dialogs of the desktop.
class QtDialogs final : public Dialogs {
public:
    void error(QWidget* parent, const QString& text) override
    {
        box(parent, QMessageBox::Critical, text, QMessageBox::Ok);
    }
    void warning(QWidget* parent, const QString& text) override
    {
        box(parent, QMessageBox::Warning, text, QMessageBox::Ok);
    }
    void information(QWidget* parent, const QString& text) override
    {
        box(parent, QMessageBox::Information, text, QMessageBox::Ok);
    }
    Answer question(QWidget* parent, const QString& text, bool withCancel) override
    {
        // Yes and No are always offered; Cancel only when withCancel is set.
        QMessageBox::StandardButtons buttons = QMessageBox::Yes | QMessageBox::No;
        if (withCancel)
            buttons |= QMessageBox::Cancel;
        switch (box(parent, QMessageBox::Question, text, buttons)) {
        case QMessageBox::Yes:
            return Answer::Yes;
        case QMessageBox::No:
            return Answer::No;
        // Any result other than Yes or No, such as Cancel, is reported as Cancel.
        default:
            return Answer::Cancel;
        }
    }
    QString saveFileName(QWidget* parent, const QString& suggested, const QString& filter,
                         const QString& defaultSuffix) override
    {
        QFileDialog dialog(parent, kApplicationTitle, suggested, filter);
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        dialog.setDefaultSuffix(defaultSuffix);
        // Overwrite confirmation stays on, so choosing an existing file asks before the name is
        // returned.
        dialog.setOption(QFileDialog::DontConfirmOverwrite, false);
        // Preselecting the suggestion puts its name in the file name field.
        if (!suggested.isEmpty())
            dialog.selectFile(suggested);
        // Empty when the dialog is cancelled or no file is selected; otherwise the first selected
        // path.
        return dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty() ? dialog.selectedFiles().first()
                                                                                      : QString();
    }
    QString openFileName(QWidget* parent, const QString& directory, const QString& filter) override
    {
        return QFileDialog::getOpenFileName(parent, kApplicationTitle, directory, filter);
    }
    QString directory(QWidget* parent, const QString& start) override
    {
        return QFileDialog::getExistingDirectory(parent, kApplicationTitle, start);
    }
    QString inputText(QWidget* parent, const QString& prompt, const QString& text, bool masked, bool* ok) override
    {
        // masked switches the field to password echo, so the typed characters are hidden.
        return QInputDialog::getText(parent, kApplicationTitle, prompt, masked ? QLineEdit::Password : QLineEdit::Normal,
                                     text, ok);
    }
    void beep() override { QApplication::beep(); }
};

// Test override, not owned; nullptr means the real dialogs.
Dialogs* g_override = nullptr;

} // namespace

Dialogs& Dialogs::instance()
{
    // Built on the first call and kept for the rest of the run.
    static QtDialogs real;
    return g_override ? *g_override : real;
}

void Dialogs::setInstance(Dialogs* dialogs)
{
    g_override = dialogs;
}

} // namespace kestrum
