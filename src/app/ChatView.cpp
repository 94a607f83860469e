// Copies from the chat log as plain text.
#include "app/ChatView.h"

#include "app/ChatLog.h"

#include <QMimeData>
#include <memory>

QMimeData* ChatView::createMimeDataFromSelection() const
{
    const std::unique_ptr<QMimeData> rich(QTextEdit::createMimeDataFromSelection());
    auto* plain = new QMimeData;
    plain->setText(rich ? rich->text().remove(ChatLog::BreakChance) : QString());
    return plain;
}
