/*
 * Read-only viewer that shows a list of text lines in one plain-text editor. The editor fills the
 * window with no margins, and it never wraps lines, so columns in the text stay lined up.
 */
#include "app/MemoForm.h"

#include <QPlainTextEdit>
#include <QVBoxLayout>

namespace kestrum {

MemoForm::MemoForm(QWidget* parent)
    : ViewerWindow(parent), m_memo(new QPlainTextEdit(this))
{
    setObjectName(QStringLiteral("MemoForm"));
    m_memo->setObjectName(QStringLiteral("Memo1"));
    m_memo->setReadOnly(true);
    m_memo->setLineWrapMode(QPlainTextEdit::NoWrap);
    m_memo->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    m_memo->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    QFont font = m_memo->font();
    font.setFamily(QStringLiteral("monospace"));
    // The style hint picks a fixed-pitch font even when no font is named "monospace".
    font.setStyleHint(QFont::Monospace);
    m_memo->setFont(font);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_memo);
}

void MemoForm::setLines(const QStringList& lines)
{
    // The lines are joined with '\n', so the last line gets no newline after it and an empty list
    // gives an empty editor.
    m_memo->setPlainText(lines.join(u'\n'));
}

} // namespace kestrum
