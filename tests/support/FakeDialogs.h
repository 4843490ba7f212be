#pragma once

#include <deque>

#include <QStringList>

#include "windows/Dialogs.h"

namespace kestrum {

// Dialogs for tests: records every message and answers from queues set up
// by the test. Installs itself for its lifetime.
class FakeDialogs final : public Dialogs {
public:
    FakeDialogs() { Dialogs::setInstance(this); }
    ~FakeDialogs() override { Dialogs::setInstance(nullptr); }

    QStringList errors, warnings, informations, questions;
    std::deque<Answer> answers;          // for question(); empty answers Cancel
    std::deque<QString> fileNames;       // for the file and folder dialogs; empty means cancelled
    std::deque<QString> inputs;          // for inputText; empty means cancelled
    int beeps = 0;

    void error(QWidget*, const QString& text) override { errors.append(text); }
    void warning(QWidget*, const QString& text) override { warnings.append(text); }
    void information(QWidget*, const QString& text) override { informations.append(text); }
    Answer question(QWidget*, const QString& text, bool) override
    {
        questions.append(text);
        return take(answers, Answer::Cancel);
    }
    QString saveFileName(QWidget*, const QString&, const QString&, const QString&) override
    {
        return take(fileNames, QString());
    }
    QString openFileName(QWidget*, const QString&, const QString&) override { return take(fileNames, QString()); }
    QString directory(QWidget*, const QString&) override { return take(fileNames, QString()); }
    QString inputText(QWidget*, const QString& prompt, const QString&, bool, bool* ok) override
    {
        questions.append(prompt);
        if (ok)
            *ok = !inputs.empty();
        return take(inputs, QString());
    }
    void beep() override { ++beeps; }

private:
    template <typename T>
    static T take(std::deque<T>& queue, T fallback)
    {
        if (queue.empty())
            return fallback;
        T value = queue.front();
        queue.pop_front();
        return value;
    }
};

} // namespace kestrum
