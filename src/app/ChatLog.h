// The chat log's writer: appends coloured lines of bytes to the RTB, keeps it to a number of
// lines, and reads it back.
#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QObject>
#include <QTextCursor>
#include <QTextFormat>

class QTextDocument;
class QTextEdit;
struct ChatPiece;

// A line end (CR LF) is a block break. A CR or LF standing alone is a line separator inside
// the block that remembers which byte it stood for, so DocumentBytes gives back exactly the
// bytes that were written.
//
// Lines go in at the end through the writer's own cursor, so the view's caret, selection and
// scroll position stay the operator's: a view at the bottom follows the new lines, one scrolled
// up or holding a selection stays where it is.
class ChatLog : public QObject {
    Q_OBJECT
public:
    // Character-format property holding the byte a line separator stands for.
    static constexpr int LoneBreakByte = 0x100000 + 1;
    // Laying out a word costs time in the square of its length, so a run of more than
    // LongRun characters without a blank gets a zero-width space every BreakEvery characters
    // to wrap at. No text of the code page holds one, and reading the log back drops them.
    static constexpr QChar BreakChance = QChar(0x200B);
    static constexpr int LongRun = 256;
    static constexpr int BreakEvery = 16;
    // A log past its limit goes down to three quarters of it: every trim moves all the lines
    // that stay, so trimming seldom and much keeps the cost a line low.
    static constexpr int TrimSlackDivisor = 4;
    static constexpr int DefaultLineLimit = 10000;
    // Ten thousand lines of a hundred characters; a line longer than the whole budget still
    // stays whole, as the newest line is never trimmed.
    static constexpr int DefaultCharacterLimit = 1000000;
    // An edit block closes, and the log is trimmed, once this much was written in it, so one
    // long turn cannot take the log far past its limits. The document gives back the text of
    // trimmed lines only at the end of an edit, and seen here it kept it after batches of
    // many thousand lines.
    static constexpr int MaxBatchCharacters = 32 * 1024;

    explicit ChatLog(QTextEdit* view);
    ~ChatLog() override;

    // One line: the pieces side by side, then CR LF. Nothing is added for an empty list.
    void Append(const QList<ChatPiece>& pieces);
    void Clear();
    // Closes the edit block now instead of at the end of the event-loop turn.
    void Flush();
    // Most lines (blocks) kept; the oldest go first. 0 keeps everything.
    void SetLineLimit(int lines);
    int LineLimit() const { return limit_; }
    // Most characters kept, line ends included; whole lines go, the oldest first, but never
    // the newest one. 0 keeps everything.
    void SetCharacterLimit(int characters);
    int CharacterLimit() const { return characterLimit_; }

    static QByteArray DocumentBytes(const QTextDocument& document);

private:
    void InsertPiece(const QString& text, quint32 colour);
    const QTextCharFormat& Format(quint32 colour);
    // Gives the view this selection back without scrolling it.
    void SelectInView(int anchor, int position);
    bool AtBottom() const;
    // Sets one of the two limits and trims to it at once.
    void SetLimit(int& limit, int value);
    void TrimToLimit();
    // The number of the first line that stays when the log is trimmed now (0: none goes).
    int FirstKeptLine() const;
    void GoToBottom();

    QTextEdit* view_;
    QTextCursor cursor_;
    bool blockOpen_ = false;
    bool follow_ = true;
    int openValue_ = 0; // the scroll bar's value when the block opened
    int limit_ = 0;
    int characterLimit_ = 0;
    int batchCharacters_ = 0;
    QHash<quint32, QTextCharFormat> formats_;
    const QTextBlockFormat blockFormat_;
};
