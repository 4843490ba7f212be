#pragma once

#include <QString>
#include <QStringList>

class QWidget;

namespace kestrum {

enum class Answer { Yes, No, Cancel, Ok };

// Every message box and file dialog of the program goes through here, so
// tests can answer them without a person in front of the screen. Boxes are
// application-modal and carry the caption "Kestrum 2.0".
class Dialogs {
public:
    virtual ~Dialogs() = default;

    virtual void error(QWidget* parent, const QString& text) = 0;
    virtual void warning(QWidget* parent, const QString& text) = 0;
    virtual void information(QWidget* parent, const QString& text) = 0;
    // withCancel adds a Cancel button to Yes and No.
    virtual Answer question(QWidget* parent, const QString& text, bool withCancel) = 0;
    // Empty when cancelled. filter is in Qt's form ("CSV files (*.csv);;All files (*)").
    virtual QString saveFileName(QWidget* parent, const QString& suggested, const QString& filter,
                                 const QString& defaultSuffix) = 0;
    virtual QString openFileName(QWidget* parent, const QString& directory, const QString& filter) = 0;
    virtual QString directory(QWidget* parent, const QString& start) = 0;
    // ok is false when cancelled; masked hides the typed characters.
    virtual QString inputText(QWidget* parent, const QString& prompt, const QString& text, bool masked,
                              bool* ok) = 0;
    virtual void beep() = 0;

    static Dialogs& instance();
    // Replaces the service (tests); nullptr restores the real dialogs. Not owned.
    static void setInstance(Dialogs* dialogs);
};

inline const QString kApplicationTitle = QStringLiteral("Kestrum 2.0");

} // namespace kestrum
