// The chat log's writer: appends coloured lines of bytes to the RTB, keeps it to a number of
// lines and characters, and reads it back.
#pragma once

#include <QByteArray>
#include <QList>

class ChatView;
struct ChatPiece;

// A line end (CR LF) ends a line of the view. A CR or LF standing alone stays in the line's
// text, shown as a break inside it, so DocumentBytes gives back exactly the bytes that were
// written.
class ChatLog {
public:
    static constexpr int DefaultLineLimit = 10000;
    // Ten thousand lines of a hundred characters; a line longer than the whole budget still
    // stays whole, as the newest line is never trimmed.
    static constexpr int DefaultCharacterLimit = 1000000;

    explicit ChatLog(ChatView* view);
    ~ChatLog();

    // One line: the pieces side by side, then CR LF. Nothing is added for an empty list.
    void Append(const QList<ChatPiece>& pieces);
    void Clear();
    // Brings the view's picture up to date now instead of at its next frame.
    void Flush();
    // Most lines kept; the oldest go first. 0 keeps everything.
    void SetLineLimit(int lines);
    int LineLimit() const;
    // Both limits at once, trimmed to once. Characters count line ends; whole lines go, the
    // oldest first, but never the newest one. 0 keeps everything.
    void SetLimits(int lines, int characters);
    int CharacterLimit() const;

    // Every line of the view as the bytes written, each line ended by CR LF.
    static QByteArray DocumentBytes(const ChatView& view);

private:
    ChatView* view_;
};
