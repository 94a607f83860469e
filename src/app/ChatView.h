// The chat log's view: a read-only rich-text view whose copies hold the log's own text.
#pragma once

#include <QTextEdit>

class ChatView : public QTextEdit {
    Q_OBJECT
public:
    using QTextEdit::QTextEdit;

protected:
    // Plain text only, without the break chances the log puts into very long words.
    QMimeData* createMimeDataFromSelection() const override;
};
