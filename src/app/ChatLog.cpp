// Appends coloured pieces to the chat log inside one edit block per event-loop turn.
#include "app/ChatLog.h"

#include "app/Colours.h"
#include "app/frmMain.h"
#include "platform/TextCodec.h"

#include <QMetaObject>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextEdit>

ChatLog::ChatLog(QTextEdit* view) : view_(view), cursor_(view->document()) {}

ChatLog::~ChatLog()
{
    if (blockOpen_)
        cursor_.endEditBlock();
}

void ChatLog::Append(const QList<ChatPiece>& pieces)
{
    if (pieces.isEmpty())
        return;
    // A caret the operator moved (or a selection) goes back to the end; moving the view's
    // caret lays the document out, so that happens outside the batch.
    const QTextCursor caret = view_->textCursor();
    const int end = view_->document()->characterCount() - 1;
    if (caret.position() != end || caret.hasSelection()) {
        Flush();
        PlaceCaretAtEnd();
    }
    // Layout and change signals wait until the block closes, which makes a flood of lines
    // cheap; the content itself is final at once.
    if (!blockOpen_) {
        blockOpen_ = true;
        cursor_.beginEditBlock();
        QMetaObject::invokeMethod(this, &ChatLog::Flush, Qt::QueuedConnection);
    }
    for (qsizetype i = 0; i < pieces.size(); ++i) {
        const int last = view_->document()->characterCount() - 1;
        if (cursor_.position() != last || cursor_.hasSelection())
            cursor_.setPosition(last);
        InsertPiece(platform::ToScreen(pieces[i].text), pieces[i].colour);
        if (i == pieces.size() - 1) {
            QTextCharFormat format;
            format.setForeground(colour::ToQColor(pieces[i].colour));
            cursor_.insertBlock(QTextBlockFormat(), format);
        }
    }
    // The view's caret sits at the end and moves along with every insertion there.
}

void ChatLog::InsertPiece(const QString& text, quint32 colour)
{
    QTextCharFormat format;
    format.setForeground(colour::ToQColor(colour));
    qsizetype runStart = 0;
    const auto flushRun = [&](qsizetype upTo) {
        if (upTo > runStart)
            cursor_.insertText(text.mid(runStart, upTo - runStart), format);
    };
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar ch = text[i];
        if (ch != u'\r' && ch != u'\n')
            continue;
        flushRun(i);
        if (ch == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n') {
            cursor_.insertBlock(QTextBlockFormat(), format);
            ++i;
        } else {
            QTextCharFormat lone = format;
            lone.setProperty(LoneBreakByte, int(ch.unicode()));
            cursor_.insertText(QString(QChar::LineSeparator), lone);
        }
        runStart = i + 1;
    }
    flushRun(text.size());
}

void ChatLog::PlaceCaretAtEnd()
{
    QTextCursor caret = view_->textCursor();
    caret.movePosition(QTextCursor::End);
    view_->setTextCursor(caret);
}

void ChatLog::Clear()
{
    Flush();
    view_->clear();
}

void ChatLog::Flush()
{
    if (!blockOpen_)
        return;
    blockOpen_ = false;
    cursor_.endEditBlock();
    view_->ensureCursorVisible();
}

QByteArray ChatLog::DocumentBytes(const QTextDocument& document)
{
    QByteArray bytes;
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        if (block != document.begin())
            bytes += "\r\n";
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            const QVariant lone = fragment.charFormat().property(LoneBreakByte);
            if (lone.isValid())
                bytes += QByteArray(fragment.length(), char(lone.toInt()));
            else
                bytes += platform::FromScreen(fragment.text());
        }
    }
    return bytes;
}
