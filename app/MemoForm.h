#pragma once

#include <QStringList>

#include "app/ViewerKeys.h"

class QPlainTextEdit;

namespace kestrum {

// Plain text to read, such as the text dump of the database.
class MemoForm : public ViewerWindow {
    Q_OBJECT
public:
    explicit MemoForm(QWidget* parent = nullptr);

    void setLines(const QStringList& lines);
    QPlainTextEdit* memo() const { return m_memo; }

private:
    QPlainTextEdit* m_memo;
};

} // namespace kestrum
