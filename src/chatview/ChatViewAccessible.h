// What screen readers see of a chat view: its lines as one read-only text, and the selection.
#pragma once

#include "chatview/ChatView.h"

#include <QAccessibleWidget>

// The text is every line held, each followed by a line feed; offsets count its characters.
class ChatViewAccessible : public QAccessibleWidget, public QAccessibleTextInterface {
public:
    explicit ChatViewAccessible(ChatView* view);

    // Makes every chat view answer through this class.
    static void Install();

    void* interface_cast(QAccessible::InterfaceType type) override;
    QAccessible::State state() const override;
    QString text(QAccessible::Text type) const override;

    void selection(int selectionIndex, int* startOffset, int* endOffset) const override;
    int selectionCount() const override;
    void addSelection(int startOffset, int endOffset) override;
    void removeSelection(int selectionIndex) override;
    void setSelection(int selectionIndex, int startOffset, int endOffset) override;
    int cursorPosition() const override;
    void setCursorPosition(int position) override;
    QString text(int startOffset, int endOffset) const override;
    int characterCount() const override;
    QRect characterRect(int offset) const override;
    int offsetAtPoint(const QPoint& point) const override;
    void scrollToSubstring(int startIndex, int endIndex) override;
    QString attributes(int offset, int* startOffset, int* endOffset) const override;

    static int OffsetOf(const ChatView& view, ChatView::Position position);
    static ChatView::Position PositionOf(const ChatView& view, int offset);

private:
    ChatView* View() const { return static_cast<ChatView*>(widget()); }
};
