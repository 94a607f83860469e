// Turns coloured pieces of bytes into the chat view's lines.
#include "app/ChatLog.h"

#include "app/Colours.h"
#include "app/frmMain.h"
#include "chatview/ChatView.h"
#include "platform/TextCodec.h"

ChatLog::ChatLog(ChatView* view) : view_(view) {}

ChatLog::~ChatLog() = default;

void ChatLog::Append(const QList<ChatPiece>& pieces)
{
    if (pieces.isEmpty())
        return;
    // The line being built. The run lengths add up to the length of text in UTF-16 units, so both
    // change together in addRun and are emptied together in endLine.
    QString text;
    QList<ChatView::Run> runs;
    const auto addRun = [&](const QString& part, quint32 colour) {
        if (part.isEmpty())
            return;
        const QRgb rgb = colour::ToQColor(colour).rgb();
        // Neighbours of equal colour share one run, even across pieces: "ab" and "cd" in one
        // colour give a single run of length 4.
        if (!runs.isEmpty() && runs.constLast().colour == rgb)
            runs.last().length += int(part.size());
        else
            runs.append({int(part.size()), rgb});
        text += part;
    };
    const auto endLine = [&] {
        view_->AppendLine(text, runs);
        text.clear();
        runs.clear();
    };
    for (const ChatPiece& piece : pieces) {
        const QString shown = platform::ToScreen(piece.text);
        // A CR LF inside a piece ends the line there.
        qsizetype from = 0;
        // For "a\r\nb", end is 1, so "a" closes a line and from moves to 3, leaving "b" for the
        // call after the loop.
        for (qsizetype end = shown.indexOf(u"\r\n"); end >= 0; end = shown.indexOf(u"\r\n", from)) {
            addRun(shown.mid(from, end - from), piece.colour);
            endLine();
            from = end + 2;
        }
        addRun(shown.mid(from), piece.colour);
    }
    // Runs even when text is empty, so a last piece "a\r\n" gives the line "a" and then an empty
    // one.
    endLine();
}

void ChatLog::Clear()
{
    view_->Clear();
}

void ChatLog::Flush()
{
    view_->SyncNow();
}

void ChatLog::SetLineLimit(int lines)
{
    // Passes the current character limit back in, so only the line limit changes.
    view_->SetLimits(lines, view_->CharacterLimit());
}

int ChatLog::LineLimit() const
{
    return view_->LineLimit();
}

void ChatLog::SetLimits(int lines, int characters)
{
    view_->SetLimits(lines, characters);
}

int ChatLog::CharacterLimit() const
{
    return view_->CharacterLimit();
}

QByteArray ChatLog::DocumentBytes(const ChatView& view)
{
    return platform::FromScreen(view.Text());
}
