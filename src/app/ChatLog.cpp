// Appends coloured pieces to the chat log inside one edit block per event-loop turn.
#include "app/ChatLog.h"

#include "app/Colours.h"
#include "app/frmMain.h"
#include "platform/TextCodec.h"

#include <QAbstractTextDocumentLayout>
#include <QMetaObject>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextEdit>
#include <QTextLayout>
#include <algorithm>
#ifdef __GLIBC__
#include <malloc.h>
#endif

namespace {

// The text with ChatLog::BreakChance inside every run of more than ChatLog::LongRun
// characters that holds no blank or line end.
QString WithBreakChances(const QString& text)
{
    if (text.size() <= ChatLog::LongRun)
        return text;
    QString out;
    qsizetype copied = 0;
    qsizetype runStart = 0;
    const auto endRun = [&](qsizetype end) {
        if (end - runStart <= ChatLog::LongRun)
            return;
        if (out.isNull())
            out.reserve(text.size() + text.size() / ChatLog::BreakEvery);
        for (qsizetype at = runStart + ChatLog::BreakEvery; at < end; at += ChatLog::BreakEvery) {
            out += QStringView(text).mid(copied, at - copied);
            out += ChatLog::BreakChance;
            copied = at;
        }
    };
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i].isSpace()) {
            endRun(i);
            runStart = i + 1;
        }
    }
    endRun(text.size());
    if (out.isNull())
        return text;
    out += QStringView(text).mid(copied);
    return out;
}

} // namespace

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
    // Layout and change signals wait until the block closes, which makes a flood of lines
    // cheap; the content itself is final at once. Whether the view follows is decided from
    // what the operator sees before the batch, as the scroll bar knows nothing of it yet.
    if (!blockOpen_) {
        follow_ = AtBottom() && !view_->textCursor().hasSelection();
        openValue_ = view_->verticalScrollBar()->value();
        blockOpen_ = true;
        cursor_.beginEditBlock();
        QMetaObject::invokeMethod(this, &ChatLog::Flush, Qt::QueuedConnection);
    }
    // A selection that reaches the end, where the lines go in, would take them in.
    const QTextCursor selection = view_->textCursor();
    const int end = view_->document()->characterCount() - 1;
    const bool holdSelection =
        selection.hasSelection() && std::max(selection.anchor(), selection.position()) == end;
    const int anchor = selection.anchor();
    const int position = selection.position();
    for (qsizetype i = 0; i < pieces.size(); ++i) {
        const int last = view_->document()->characterCount() - 1;
        if (cursor_.position() != last || cursor_.hasSelection())
            cursor_.setPosition(last);
        InsertPiece(WithBreakChances(platform::ToScreen(pieces[i].text)), pieces[i].colour);
        batchCharacters_ += int(std::min<qsizetype>(pieces[i].text.size(), MaxBatchCharacters));
        if (i == pieces.size() - 1)
            cursor_.insertBlock(blockFormat_, Format(pieces[i].colour));
    }
    // A view caret at the end moves along with every insertion there; one elsewhere stays.
    if (holdSelection)
        SelectInView(anchor, position);
    if (batchCharacters_ >= MaxBatchCharacters)
        Flush();
}

void ChatLog::SelectInView(int anchor, int position)
{
    QTextCursor selection(view_->document());
    selection.setPosition(anchor);
    selection.setPosition(position, QTextCursor::KeepAnchor);
    // Setting the view's cursor scrolls to it; the operator's view stays where it was.
    QScrollBar* vertical = view_->verticalScrollBar();
    QScrollBar* horizontal = view_->horizontalScrollBar();
    const int top = vertical->value();
    const int left = horizontal->value();
    view_->setTextCursor(selection);
    vertical->setValue(top);
    horizontal->setValue(left);
}

const QTextCharFormat& ChatLog::Format(quint32 colour)
{
    // A handful of colours is in use; building a format with its brush for every piece would
    // cost more than the lookup.
    auto it = formats_.constFind(colour);
    if (it == formats_.cend()) {
        if (formats_.size() >= 64)
            formats_.clear();
        QTextCharFormat format;
        format.setForeground(colour::ToQColor(colour));
        it = formats_.insert(colour, format);
    }
    return *it;
}

void ChatLog::InsertPiece(const QString& text, quint32 colour)
{
    const QTextCharFormat& format = Format(colour);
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
            cursor_.insertBlock(blockFormat_, format);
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

bool ChatLog::AtBottom() const
{
    const QScrollBar* bar = view_->verticalScrollBar();
    return bar->value() >= bar->maximum();
}

void ChatLog::SetLineLimit(int lines)
{
    SetLimit(limit_, lines);
}

void ChatLog::SetCharacterLimit(int characters)
{
    SetLimit(characterLimit_, characters);
}

void ChatLog::SetLimit(int& limit, int value)
{
    value = std::max(value, 0);
    if (value == limit)
        return;
    limit = value;
    Flush();
    // A lower limit trims at once, keeping the view as a batch of lines would.
    follow_ = AtBottom() && !view_->textCursor().hasSelection();
    TrimToLimit();
    if (follow_)
        GoToBottom();
}

int ChatLog::FirstKeptLine() const
{
    const QTextDocument* document = view_->document();
    // The last block is the empty one after the last line's end.
    const int lines = document->blockCount() - 1;
    int first = 0;
    if (limit_ > 0 && lines > limit_)
        first = std::min(lines - limit_ + limit_ / TrimSlackDivisor, lines);
    const int characters = document->characterCount();
    if (characterLimit_ > 0 && characters > characterLimit_) {
        const int target = characterLimit_ - characterLimit_ / TrimSlackDivisor;
        int removed = 0;
        int line = 0;
        for (QTextBlock block = document->begin();
             line < lines - 1 && characters - removed > target; block = block.next(), ++line)
            removed += block.length();
        first = std::max(first, line);
    }
    return first;
}

void ChatLog::TrimToLimit()
{
    const int first = FirstKeptLine();
    if (first == 0)
        return;
    QTextDocument* document = view_->document();
    const QTextBlock firstKept = document->findBlockByNumber(first);
    // The height of what goes, from the layout already made, so a view scrolled up keeps
    // showing the same text.
    const qreal removed =
        firstKept.layout()->position().y() - document->begin().layout()->position().y();
    QScrollBar* bar = view_->verticalScrollBar();
    const int value = bar->value();
    QTextCursor cut(document);
    cut.setPosition(firstKept.position(), QTextCursor::KeepAnchor);
    cut.removeSelectedText();
    if (!follow_)
        bar->setValue(std::max(0, value - qRound(removed)));
#ifdef __GLIBC__
    // The lines that went leave many small free blocks between the ones that stay; without
    // this the allocator keeps their pages, and resident memory creeps up over a long run.
    malloc_trim(0);
#endif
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
    batchCharacters_ = 0;
    // Window events run between the arrival that opened the block and the end of the turn: an
    // operator who scrolled, holds the thumb or selected meanwhile is not taken back down.
    const QScrollBar* bar = view_->verticalScrollBar();
    if (bar->value() != openValue_ || bar->isSliderDown() || view_->textCursor().hasSelection())
        follow_ = false;
    cursor_.endEditBlock();
    TrimToLimit();
    if (follow_)
        GoToBottom();
}

void ChatLog::GoToBottom()
{
    // Asking for the last block's place lays the document out to its end, so the scroll bar's
    // range is final before the view goes to the bottom.
    QTextDocument* document = view_->document();
    document->documentLayout()->blockBoundingRect(document->lastBlock());
    QScrollBar* bar = view_->verticalScrollBar();
    bar->setValue(bar->maximum());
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
                bytes += platform::FromScreen(fragment.text().remove(BreakChance));
        }
    }
    return bytes;
}
