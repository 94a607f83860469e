// Gives screen readers the chat view's text, as they have a rich-text view's.
#include "chatview/ChatViewAccessible.h"

#include <algorithm>

// Presents the held lines to assistive tools as one flat string, each line followed by a single
// line feed, and passes their selection and scrolling requests back to the view. Tools speak in
// offsets into that string, the view in line and column places, so OffsetOf and PositionOf
// translate between the two by walking the lines from the oldest. Offsets count from the oldest
// line still held, so the same text gets a smaller offset once lines before it are dropped.
ChatViewAccessible::ChatViewAccessible(ChatView* view)
    : QAccessibleWidget(view, QAccessible::EditableText)
{
}

void ChatViewAccessible::Install()
{
    // The initialiser of a static local runs once, so repeated calls still register a single
    // factory.
    static const bool installed = [] {
        QAccessible::installFactory([](const QString& key, QObject* object) {
            auto* view = qobject_cast<ChatView*>(object);
            // Returning null lets Qt go on to other factories for objects of other classes.
            return key == QLatin1String("ChatView") && view
                       ? static_cast<QAccessibleInterface*>(new ChatViewAccessible(view))
                       : nullptr;
        });
        return true;
    }();
    Q_UNUSED(installed);
}

void* ChatViewAccessible::interface_cast(QAccessible::InterfaceType type)
{
    // The cast must come before the conversion to void*: the text interface is a separate base,
    // and its address can differ from this.
    if (type == QAccessible::TextInterface)
        return static_cast<QAccessibleTextInterface*>(this);
    return QAccessibleWidget::interface_cast(type);
}

QAccessible::State ChatViewAccessible::state() const
{
    QAccessible::State state = QAccessibleWidget::state();
    // The role given to the constructor is an editable text, so this state is what marks it as not
    // writable.
    state.readOnly = true;
    state.multiLine = true;
    state.selectableText = true;
    return state;
}

QString ChatViewAccessible::text(QAccessible::Text type) const
{
    if (type == QAccessible::Value)
        return text(0, characterCount());
    return QAccessibleWidget::text(type);
}

int ChatViewAccessible::OffsetOf(const ChatView& view, ChatView::Position position)
{
    // Clamped while still 64-bit, so that narrowing to int can't wrap. A place past the last line
    // gives the full length.
    const int end =
        int(std::clamp<qint64>(position.line - view.FirstLineNumber(), 0, view.LineCount()));
    int offset = 0;
    for (int i = 0; i < end; ++i)
        offset += view.LineLength(i) + 1;
    if (end < view.LineCount())
        offset += std::clamp(position.column, 0, view.LineLength(end));
    return offset;
}

// The inverse walk: with lines "ab" and "cde", offset 5 passes the first line's 3 and leaves
// column 2 of the second. An offset equal to a line's length stays at that line's end, before its
// line feed. Negative offsets give the start, too large ones the end of the text.
ChatView::Position ChatViewAccessible::PositionOf(const ChatView& view, int offset)
{
    int line = 0;
    for (; line < view.LineCount(); ++line) {
        const int length = view.LineLength(line);
        if (offset <= length)
            return {view.FirstLineNumber() + line, std::max(0, offset)};
        offset -= length + 1;
    }
    return {view.FirstLineNumber() + line, 0};
}

void ChatViewAccessible::selection(int selectionIndex, int* startOffset, int* endOffset) const
{
    *startOffset = *endOffset = 0;
    if (selectionIndex != 0 || !View()->HasSelection())
        return;
    const auto [start, end] = View()->Selection();
    *startOffset = OffsetOf(*View(), start);
    *endOffset = OffsetOf(*View(), end);
}

int ChatViewAccessible::selectionCount() const
{
    return View()->HasSelection() ? 1 : 0;
}

void ChatViewAccessible::addSelection(int startOffset, int endOffset)
{
    setSelection(0, startOffset, endOffset);
}

void ChatViewAccessible::removeSelection(int selectionIndex)
{
    if (selectionIndex == 0)
        View()->ClearSelection();
}

void ChatViewAccessible::setSelection(int selectionIndex, int startOffset, int endOffset)
{
    if (selectionIndex == 0)
        View()->SetSelection(PositionOf(*View(), startOffset), PositionOf(*View(), endOffset));
}

int ChatViewAccessible::cursorPosition() const
{
    return OffsetOf(*View(), View()->Selection().second);
}

void ChatViewAccessible::setCursorPosition(int position)
{
    const ChatView::Position at = PositionOf(*View(), position);
    View()->SetSelection(at, at);
}

QString ChatViewAccessible::text(int startOffset, int endOffset) const
{
    const ChatView& view = *View();
    QString text;
    int offset = 0;
    for (int i = 0; i < view.LineCount() && offset < endOffset; ++i) {
        const int length = view.LineLength(i) + 1;
        // Lines wholly before the range are only measured, not copied. For "ab" and "cde", the
        // range 1 to 5 takes "b" with its line feed, then "cd".
        if (offset + length > startOffset) {
            const int from = std::max(0, startOffset - offset);
            const int to = std::min(length, endOffset - offset);
            text += (view.LineText(i) + u'\n').mid(from, to - from);
        }
        offset += length;
    }
    return text;
}

int ChatViewAccessible::characterCount() const
{
    // The view counts in 64 bits but the interface returns int, so a larger count stops at
    // INT_MAX.
    return int(std::min<qint64>(View()->CharacterCount(), INT_MAX));
}

QRect ChatViewAccessible::characterRect(int offset) const
{
    const ChatView::Position at = PositionOf(*View(), offset);
    // The rectangle is that of the whole line, so all characters of a line share it.
    const QRect line = View()->LineRect(int(at.line - View()->FirstLineNumber()));
    if (line.isEmpty())
        return {};
    return QRect(View()->viewport()->mapToGlobal(line.topLeft()), line.size());
}

int ChatViewAccessible::offsetAtPoint(const QPoint& point) const
{
    const QPoint inView = View()->viewport()->mapFromGlobal(point);
    return OffsetOf(*View(), View()->PositionAt(inView));
}

void ChatViewAccessible::scrollToSubstring(int startIndex, int)
{
    const ChatView::Position at = PositionOf(*View(), startIndex);
    View()->ScrollToLine(int(at.line - View()->FirstLineNumber()));
}

QString ChatViewAccessible::attributes(int offset, int* startOffset, int* endOffset) const
{
    *startOffset = *endOffset = offset;
    return {};
}
