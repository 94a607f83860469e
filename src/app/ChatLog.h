// The chat log's writer: appends coloured lines of bytes to the RTB and reads them back.
#pragma once

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QTextCursor>

class QTextDocument;
class QTextEdit;
struct ChatPiece;

// A line end (CR LF) is a block break. A CR or LF standing alone is a line separator inside
// the block that remembers which byte it stood for, so DocumentBytes gives back exactly the
// bytes that were written.
class ChatLog : public QObject {
    Q_OBJECT
public:
    // Character-format property holding the byte a line separator stands for.
    static constexpr int LoneBreakByte = 0x100000 + 1;

    explicit ChatLog(QTextEdit* view);
    ~ChatLog() override;

    // One line: the pieces side by side, then CR LF. Nothing is added for an empty list.
    void Append(const QList<ChatPiece>& pieces);
    void Clear();
    // Closes the edit block now instead of at the end of the event-loop turn.
    void Flush();

    static QByteArray DocumentBytes(const QTextDocument& document);

private:
    void InsertPiece(const QString& text, quint32 colour);
    void PlaceCaretAtEnd();

    QTextEdit* view_;
    QTextCursor cursor_;
    bool blockOpen_ = false;
};
