// A read-only view of coloured text lines held in a ring, laying out only the lines it shows.
#pragma once

#include "chatview/CompactLine.h"

#include <QAbstractScrollArea>
#include <QElapsedTimer>
#include <QHash>
#include <QList>
#include <QString>
#include <QTimer>
#include <algorithm>
#include <compare>
#include <deque>
#include <vector>

class FindBar;
class QTextLayout;

// Lines go in at the end and the oldest go first once a line or character budget is reached,
// in constant time a line. A held line is its text and its colour runs; only the lines on
// screen have a layout, and the heights of the others are estimated until they are shown.
// New lines are drawn at most once a frame, however many come in.
//
// The view follows new lines while it is at the bottom; scrolled up, with the thumb held or
// with a selection, it keeps showing the same text, even while the lines above it go.
class ChatView : public QAbstractScrollArea {
    Q_OBJECT
public:
    // A stretch of a line's text in one colour.
    using Run = CompactLine::Run;
    // A place between two characters: the line's number counts every line ever added, so a
    // place stays right while older lines go. Column 0 of the line after the last one is the
    // end of the text.
    struct Position {
        qint64 line = 0;
        int column = 0;
        auto operator<=>(const Position&) const = default;
    };

    static constexpr int Margin = 4;
    // The shortest time between two pictures.
    static constexpr int FrameMilliseconds = 16;

    explicit ChatView(QWidget* parent = nullptr);
    ~ChatView() override;

    // A CR or LF standing alone in the text is shown as a break inside the line and read
    // back as it was. Runs cover the text from its start; text past them takes the last
    // run's colour.
    void AppendLine(const QString& text, const QList<Run>& runs);
    void Clear();
    // Most lines kept, and most characters kept counting one for each line's end; 0 keeps
    // everything. The newest line always stays.
    void SetLimits(int lines, int characters);
    int LineLimit() const { return lineLimit_; }
    int CharacterLimit() const { return characterLimit_; }

    int LineCount() const { return int(lines_.size()); }
    qint64 FirstLineNumber() const { return firstNumber_; }
    qint64 CharacterCount() const { return characters_; }
    // index counts from the oldest line held.
    QString LineText(int index) const { return lines_[size_t(index)].content.Text(); }
    int LineLength(int index) const { return lines_[size_t(index)].content.Length(); }
    QList<Run> LineRuns(int index) const { return lines_[size_t(index)].content.Runs(); }
    // Every line held, each followed by CR LF, as it was written.
    QString Text() const;

    bool HasSelection() const;
    // The selection's ends, the earlier first.
    std::pair<Position, Position> Selection() const
    {
        return std::minmax(selectionAnchor_, selectionCursor_);
    }
    // What is selected, each line end in it as CR LF; the part of the selection whose lines
    // were dropped since stays in it.
    QString SelectedText() const;
    void SetSelection(Position anchor, Position cursor);
    void SelectAll();
    void ClearSelection();
    void Copy() const;

    // The place under a point of the viewport, and the index of the line there (-1: none).
    Position PositionAt(const QPoint& point) const;
    int LineAt(const QPoint& point) const;
    // A held line's height: laid out once it was shown, estimated before.
    int LineHeight(int index) const { return lines_[size_t(index)].height; }
    // Where a held line shows in the viewport; empty when it does not.
    QRect LineRect(int index) const;
    // Scrolls so that the line shows, and stops following new lines.
    void ScrollToLine(int index);
    // Brings the scroll bar and the picture up to date now instead of at the next frame.
    void SyncNow();

    // The find bar, made the first time it is wanted: most sessions never look for a word.
    FindBar* Finder();
    enum FindResult { Found, Wrapped, NotFound };
    // Highlights every place of the text, without regard to case, and goes to the next or the
    // previous one from the current match (again: past it), or without one from the top or the
    // bottom of the lines on screen.
    FindResult FindText(const QString& text, bool forward, bool again);
    Position Match() const { return match_; }
    void CloseFind();

signals:
    // The find bar closed: the keyboard goes back where the operator types.
    void FindClosed();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    struct Line {
        CompactLine content;
        int height = 0; // laid out once the line was shown, estimated before
    };
    // A line on screen: its index and its top in the viewport.
    struct Shown {
        int index;
        int top;
        QTextLayout* layout;
    };

    Line& At(qint64 number) const { return lines_[size_t(number - firstNumber_)]; }
    qint64 EndNumber() const { return firstNumber_ + qint64(lines_.size()); }
    void DropOldest();
    // Drops the oldest lines until both limits hold, never the newest line.
    void TrimToLimits();
    // The row height and average character width that heights are estimated from.
    void ReadMetrics() const;
    int Estimate(const Line& line) const;
    // Lays the line out at the view's width, once, and sets its height to the real one.
    QTextLayout* LayoutOf(qint64 number) const;
    void ForgetLayouts() const;
    // Lays out again at a new width or font; the heights go back to estimates.
    void Relayout() const;
    // Laying out is a cache: it changes no line's text or place in the ring.
    std::vector<Shown> ShownLines() const;
    int TextWidth() const;
    qint64 ContentHeight() const { return totalHeight_ + 2 * Margin; }
    qint64 MaximumTop() const;
    // Where the top of the viewport is in the content.
    qint64 Top() const;
    void SetTop(qint64 top);
    // Takes the place the operator sees as the view's own before it stops following.
    void Freeze();
    void UpdateFollowing();
    // Shows the newest line at the bottom from the next picture on.
    void Follow();
    void ScheduleFrame();
    void Frame();
    void SyncScrollBar();
    void SelectionChanged();
    // Tells screen readers what went at the top since the last frame, then what came at the
    // end, in at most one event each.
    void AnnounceChanges();
    // Moves the selection's moving end, keeping its other end and the text of its lines that
    // went.
    void MoveCursor(Position at);
    // Sets both ends, clamped to the lines held; the text of lines that went stays.
    void SetEnds(Position anchor, Position cursor);
    // Scrolls on while a drag is held past the top or bottom.
    void DragScroll();
    void ShowContextMenu(const QPoint& globalPos);

    mutable std::deque<Line> lines_; // the heights are corrected as lines are laid out
    qint64 firstNumber_ = 0;
    qint64 characters_ = 0;
    mutable qint64 totalHeight_ = 0;
    int lineLimit_ = 0;
    int characterLimit_ = 0;

    // Following: the bottom shows the line shown last at the bottom, until the next frame.
    bool following_ = true;
    qint64 shownBottom_ = -1;
    // Not following: the line at the top, how far down into it the view is, and the
    // height of the lines above it.
    qint64 anchor_ = 0;
    qint64 anchorOffset_ = 0;
    mutable qint64 anchorAbove_ = 0;
    bool syncing_ = false;
    bool thumbAtEnd_ = false; // the operator holds the thumb at the end of the groove

    mutable QHash<qint64, QTextLayout*> layouts_;
    mutable int layoutWidth_ = -1;
    mutable double rowHeight_ = 1;
    mutable double characterWidth_ = 1;

    Position selectionAnchor_;
    Position selectionCursor_;
    QString droppedSelection_; // the selected text of lines that were dropped
    bool dragging_ = false;
    bool followAfterClick_ = false; // the press stopped following
    QElapsedTimer lastDoubleClick_;
    Position doubleClickAt_;

    QString highlight_;
    Position match_{-1, 0};

    // The end of the text screen readers were last told of, and the lines of that text that
    // went since, kept only while accessibility is on and only until the next frame.
    qint64 knownEnd_ = 0;
    std::vector<CompactLine> droppedForReaders_;

    static constexpr int DragScrollMilliseconds = 50;
    QTimer dragScroll_;
    QPoint dragPoint_; // where the dragging mouse is, in the viewport
    QTimer frameTimer_;
    QElapsedTimer sinceFrame_;
    // Memory of dropped lines goes back to the system at most once a second, once this many
    // characters went.
    static constexpr qint64 TrimCharacters = 1000000;
    qint64 droppedSinceTrim_ = 0;
    QElapsedTimer sinceTrim_;
    FindBar* findBar_ = nullptr;
};
