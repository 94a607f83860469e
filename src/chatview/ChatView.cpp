// Holds the chat lines in a ring and draws the ones on screen, laid out as they are drawn.
#include "chatview/ChatView.h"

#include "chatview/ChatViewAccessible.h"
#include "chatview/FindBar.h"
#include "platform/FreeMemory.h"

#include <QAccessible>
#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QFontMetricsF>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QTextLayout>
#include <algorithm>
#include <cmath>

namespace {

QTextCharFormat Foreground(QRgb colour)
{
    QTextCharFormat format;
    format.setForeground(QColor::fromRgb(colour));
    return format;
}

// Whether the text holds a run of more than LongWord characters without a blank. Wrapping at
// word boundaries where it can costs time in the square of such a word's length (60 ms for one
// of 60,000 characters, against 6 ms wrapping anywhere).
bool HasLongWord(const QString& text)
{
    constexpr qsizetype LongWord = 256;
    if (text.size() <= LongWord)
        return false;
    qsizetype run = 0;
    for (const QChar ch : text) {
        run = ch.isSpace() ? 0 : run + 1;
        if (run > LongWord)
            return true;
    }
    return false;
}

bool IsWordCharacter(QChar ch)
{
    return ch.isLetterOrNumber() || ch == u'_';
}

} // namespace

ChatView::ChatView(QWidget* parent) : QAbstractScrollArea(parent)
{
    ChatViewAccessible::Install();
    setFocusPolicy(Qt::StrongFocus);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    viewport()->setCursor(Qt::IBeamCursor);
    viewport()->setAutoFillBackground(true);
    viewport()->setBackgroundRole(QPalette::Base);
    frameTimer_.setSingleShot(true);
    connect(&frameTimer_, &QTimer::timeout, this, &ChatView::Frame);
    dragScroll_.setInterval(DragScrollMilliseconds);
    connect(&dragScroll_, &QTimer::timeout, this, &ChatView::DragScroll);
    // Holding the thumb keeps the view where it is, wherever the thumb is held.
    connect(verticalScrollBar(), &QScrollBar::sliderPressed, this, [this] {
        thumbAtEnd_ = verticalScrollBar()->value() >= verticalScrollBar()->maximum();
        Freeze();
    });
    // Let go at the end of the groove, it follows again, however far the lines that came
    // while the thumb was held have moved the text it held.
    connect(verticalScrollBar(), &QScrollBar::sliderReleased, this, [this] {
        if (thumbAtEnd_ && !HasSelection())
            Follow();
        else
            UpdateFollowing();
        thumbAtEnd_ = false;
        ScheduleFrame();
    });
    sinceFrame_.start();
    ReadMetrics();
}

ChatView::~ChatView()
{
    ForgetLayouts();
}

FindBar* ChatView::Finder()
{
    if (findBar_)
        return findBar_;
    findBar_ = new FindBar(this);
    findBar_->hide();
    connect(findBar_, &FindBar::Opened, this,
            [this](int height) { setViewportMargins(0, 0, 0, height); });
    connect(findBar_, &FindBar::Closed, this, [this] {
        setViewportMargins(0, 0, 0, 0);
        emit FindClosed();
    });
    return findBar_;
}

void ChatView::AppendLine(const QString& text, const QList<Run>& runs)
{
    Line line{CompactLine(text, runs)};
    line.height = Estimate(line);
    totalHeight_ += line.height;
    characters_ += text.size() + 1;
    lines_.push_back(std::move(line));
    TrimToLimits();
    ScheduleFrame();
}

void ChatView::DropOldest()
{
    Line& oldest = lines_.front();
    const qint64 number = firstNumber_;
    // A selection that starts in the line keeps the selected part of it.
    if (HasSelection()) {
        Position& start = std::min(selectionAnchor_, selectionCursor_) == selectionAnchor_
                              ? selectionAnchor_
                              : selectionCursor_;
        Position& end = &start == &selectionAnchor_ ? selectionCursor_ : selectionAnchor_;
        if (start.line == number) {
            if (end.line == number) {
                oldest.content.AppendTo(droppedSelection_, start.column, end.column - start.column);
                end = {number + 1, 0};
            } else {
                oldest.content.AppendTo(droppedSelection_, start.column);
                droppedSelection_ += u"\r\n";
            }
            start = {number + 1, 0};
            // A selection held while a flood runs through it keeps no more of what went than
            // the log's own budget, the newest of it.
            if (characterLimit_ > 0 && droppedSelection_.size() > 2 * qsizetype(characterLimit_))
                droppedSelection_.remove(0, droppedSelection_.size() - characterLimit_);
        }
    }
    if (auto it = layouts_.find(number); it != layouts_.end()) {
        delete *it;
        layouts_.erase(it);
    }
    const int height = oldest.height;
    totalHeight_ -= height;
    characters_ -= oldest.content.Length() + 1;
    droppedSinceTrim_ += oldest.content.Length() + 1;
    // Screen readers hear of the lines they knew; those that came and went within a frame
    // they never hear of.
    if (number < knownEnd_ && QAccessible::isActive())
        droppedForReaders_.push_back(std::move(oldest.content));
    lines_.pop_front();
    ++firstNumber_;
    if (!following_) {
        if (anchor_ > number) {
            anchorAbove_ -= height;
        } else {
            anchor_ = firstNumber_;
            anchorOffset_ = -Margin;
            anchorAbove_ = 0;
        }
    }
    if (shownBottom_ < firstNumber_)
        shownBottom_ = firstNumber_;
    if (match_.line == number)
        match_ = {-1, 0};
}

void ChatView::Clear()
{
    if (QAccessible::isActive())
        for (qint64 number = firstNumber_; number < std::min(knownEnd_, EndNumber()); ++number)
            droppedForReaders_.push_back(std::move(At(number).content));
    // Numbers go on from where they were, so no place held from before names a new line.
    firstNumber_ = EndNumber();
    lines_.clear();
    ForgetLayouts();
    droppedSinceTrim_ += characters_;
    characters_ = 0;
    totalHeight_ = 0;
    droppedSelection_.clear();
    selectionAnchor_ = selectionCursor_ = {firstNumber_, 0};
    match_ = {-1, 0};
    following_ = true;
    shownBottom_ = firstNumber_;
    SyncNow();
}

void ChatView::TrimToLimits()
{
    while (lines_.size() > 1 && ((lineLimit_ > 0 && qint64(lines_.size()) > lineLimit_) ||
                                 (characterLimit_ > 0 && characters_ > characterLimit_)))
        DropOldest();
}

void ChatView::ReadMetrics() const
{
    const QFontMetricsF metrics(font());
    rowHeight_ = metrics.height();
    characterWidth_ = std::max(1.0, metrics.averageCharWidth());
}

void ChatView::SetLimits(int lines, int characters)
{
    lineLimit_ = std::max(lines, 0);
    characterLimit_ = std::max(characters, 0);
    TrimToLimits();
    ScheduleFrame();
}

QString ChatView::Text() const
{
    QString text;
    text.reserve(qsizetype(characters_ + qint64(lines_.size())));
    for (const Line& line : lines_) {
        line.content.AppendTo(text);
        text += u"\r\n";
    }
    return text;
}

int ChatView::Estimate(const Line& line) const
{
    const double width = std::max(1, layoutWidth_ > 0 ? layoutWidth_ : TextWidth());
    const double rows =
        std::max(1.0, std::ceil(double(line.content.Length()) * characterWidth_ / width));
    return int(std::ceil(rows * rowHeight_));
}

int ChatView::TextWidth() const
{
    return std::max(1, viewport()->width() - 2 * Margin);
}

QTextLayout* ChatView::LayoutOf(qint64 number) const
{
    if (QTextLayout* cached = layouts_.value(number))
        return cached;
    Line& line = At(number);
    QString shown = line.content.Text();
    const bool longWord = HasLongWord(shown);
    // A lone CR or LF is a break inside the line; the text keeps the byte it stood for.
    for (QChar& ch : shown)
        if (ch == u'\r' || ch == u'\n')
            ch = QChar::LineSeparator;
    auto* layout = new QTextLayout(shown, font());
    QTextOption option;
    // A line with a very long word wraps anywhere, its other words too.
    option.setWrapMode(longWord ? QTextOption::WrapAnywhere
                                : QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout->setTextOption(option);
    QList<QTextLayout::FormatRange> formats;
    int start = 0;
    const int runCount = line.content.RunCount();
    for (int i = 0; i < runCount; ++i) {
        const Run run = line.content.RunAt(i);
        const int length = run.length;
        if (length <= 0)
            continue;
        formats.append({start, length, Foreground(run.colour)});
        start += length;
    }
    if (start < shown.size() && runCount > 0)
        formats.append({start, int(shown.size()) - start,
                        Foreground(line.content.RunAt(runCount - 1).colour)});
    layout->setFormats(formats);
    layout->setCacheEnabled(true);
    layout->beginLayout();
    qreal y = 0;
    for (QTextLine row = layout->createLine(); row.isValid(); row = layout->createLine()) {
        row.setLineWidth(layoutWidth_);
        row.setPosition(QPointF(0, y));
        y += row.height();
    }
    layout->endLayout();
    layouts_.insert(number, layout);
    const int height = std::max(1, int(std::ceil(y)));
    if (height != line.height) {
        totalHeight_ += height - line.height;
        if (!following_ && number < anchor_)
            anchorAbove_ += height - line.height;
        line.height = height;
    }
    return layout;
}

void ChatView::ForgetLayouts() const
{
    qDeleteAll(layouts_);
    layouts_.clear();
}

void ChatView::Relayout() const
{
    ForgetLayouts();
    layoutWidth_ = TextWidth();
    ReadMetrics();
    totalHeight_ = 0;
    anchorAbove_ = 0;
    for (qint64 number = firstNumber_; number < EndNumber(); ++number) {
        Line& line = At(number);
        line.height = Estimate(line);
        totalHeight_ += line.height;
        if (number < anchor_)
            anchorAbove_ += line.height;
    }
}

std::vector<ChatView::Shown> ChatView::ShownLines() const
{
    std::vector<Shown> shown;
    if (lines_.empty())
        return shown;
    if (layoutWidth_ != TextWidth())
        Relayout();
    const int height = viewport()->height();
    if (following_) {
        // From the bottom up; a log shorter than the view starts at its top.
        qint64 bottom = std::clamp(shownBottom_, firstNumber_, EndNumber() - 1);
        int y = height - Margin;
        for (qint64 number = bottom; number >= firstNumber_ && y > 0; --number) {
            QTextLayout* layout = LayoutOf(number);
            y -= At(number).height;
            shown.push_back({int(number - firstNumber_), y, layout});
        }
        std::reverse(shown.begin(), shown.end());
        const int first = shown.front().top;
        if (shown.front().index == 0 && first > Margin)
            for (Shown& line : shown)
                line.top -= first - Margin;
        return shown;
    }
    qint64 number = std::clamp(anchor_, firstNumber_, EndNumber() - 1);
    int y = int(-anchorOffset_);
    for (; number < EndNumber() && y < height; ++number) {
        QTextLayout* layout = LayoutOf(number);
        shown.push_back({int(number - firstNumber_), y, layout});
        y += At(number).height;
    }
    return shown;
}

qint64 ChatView::MaximumTop() const
{
    return std::max<qint64>(0, ContentHeight() - viewport()->height());
}

qint64 ChatView::Top() const
{
    if (following_)
        return MaximumTop();
    return std::clamp<qint64>(Margin + anchorAbove_ + anchorOffset_, 0, MaximumTop());
}

void ChatView::SetTop(qint64 top)
{
    top = std::clamp<qint64>(top, 0, MaximumTop());
    // The first line starts below the margin; each later one where the one above ends.
    anchor_ = firstNumber_;
    anchorAbove_ = 0;
    for (; anchor_ < EndNumber() - 1; ++anchor_) {
        const int height = At(anchor_).height;
        if (Margin + anchorAbove_ + height > top)
            break;
        anchorAbove_ += height;
    }
    anchorOffset_ = top - Margin - anchorAbove_;
}

void ChatView::Freeze()
{
    if (!following_)
        return;
    const std::vector<Shown> shown = ShownLines();
    if (shown.empty()) {
        anchor_ = firstNumber_;
        anchorOffset_ = -Margin;
        anchorAbove_ = 0;
    } else {
        // The line at the top as the operator sees it.
        const Shown& top = shown.front();
        anchor_ = firstNumber_ + top.index;
        anchorAbove_ = 0;
        for (qint64 number = firstNumber_; number < anchor_; ++number)
            anchorAbove_ += At(number).height;
        anchorOffset_ = -top.top;
    }
    following_ = false;
}

void ChatView::UpdateFollowing()
{
    const QScrollBar* bar = verticalScrollBar();
    if (!following_ && !HasSelection() && !bar->isSliderDown() && Top() >= MaximumTop())
        Follow();
}

void ChatView::Follow()
{
    following_ = true;
    shownBottom_ = EndNumber() - 1;
}

void ChatView::ScheduleFrame()
{
    if (frameTimer_.isActive())
        return;
    const qint64 wait = FrameMilliseconds - sinceFrame_.elapsed();
    frameTimer_.start(int(std::clamp<qint64>(wait, 0, FrameMilliseconds)));
}

void ChatView::Frame()
{
    sinceFrame_.restart();
    // Long lines that went leave free blocks between the ones that stay; without handing
    // their pages back, resident memory creeps up over a long run.
    if (droppedSinceTrim_ >= TrimCharacters &&
        (!sinceTrim_.isValid() || sinceTrim_.elapsed() >= 1000)) {
        platform::FreeMemory::ReturnNow();
        droppedSinceTrim_ = 0;
        sinceTrim_.start();
    }
    // A view made taller, or lines made shorter, can leave room below the last line.
    if (!following_ && Margin + anchorAbove_ + anchorOffset_ > MaximumTop())
        SetTop(MaximumTop());
    UpdateFollowing();
    if (following_)
        shownBottom_ = EndNumber() - 1;
    SyncScrollBar();
    viewport()->update();
    AnnounceChanges();
}

void ChatView::AnnounceChanges()
{
    const qint64 from = std::max(knownEnd_, firstNumber_);
    knownEnd_ = EndNumber();
    // Freed at this frame, whether told or not.
    std::vector<CompactLine> dropped;
    dropped.swap(droppedForReaders_);
    if (!QAccessible::isActive())
        return;
    // The text as the accessible interface reads it: each line followed by a line feed. What
    // went was at the top of the text the readers knew.
    if (!dropped.empty()) {
        qsizetype size = 0;
        for (const CompactLine& line : dropped)
            size += line.Length() + 1;
        QString removed;
        removed.reserve(size);
        for (const CompactLine& line : dropped) {
            line.AppendTo(removed);
            removed += u'\n';
        }
        // Not held beside the text of the new lines.
        std::vector<CompactLine>().swap(dropped);
        QAccessibleTextRemoveEvent event(this, 0, removed);
        QAccessible::updateAccessibility(&event);
    }
    if (from >= EndNumber())
        return;
    QString text;
    for (qint64 number = from; number < EndNumber(); ++number) {
        At(number).content.AppendTo(text);
        text += u'\n';
    }
    // Every held line counts its length and one more, as the text above does.
    QAccessibleTextInsertEvent event(this, int(characters_ - text.size()), text);
    QAccessible::updateAccessibility(&event);
}

void ChatView::SyncNow()
{
    frameTimer_.stop();
    Frame();
}

void ChatView::SyncScrollBar()
{
    QScrollBar* bar = verticalScrollBar();
    syncing_ = true;
    const int maximum = int(std::min<qint64>(MaximumTop(), INT_MAX));
    bar->setRange(0, maximum);
    bar->setPageStep(viewport()->height());
    bar->setSingleStep(std::max(1, int(rowHeight_)));
    bar->setValue(int(std::min<qint64>(Top(), INT_MAX)));
    syncing_ = false;
}

void ChatView::scrollContentsBy(int, int dy)
{
    if (syncing_)
        return;
    // The operator scrolled, and follows only at the bottom. The bar was set at the last frame:
    // lines that came or went since moved the text under it, so a step (wheel, keys, arrows)
    // goes from the text on screen, and only the held thumb and the ends are where the bar is.
    const QScrollBar* bar = verticalScrollBar();
    const int value = bar->value();
    Freeze();
    if (bar->isSliderDown())
        thumbAtEnd_ = value >= bar->maximum();
    if (bar->isSliderDown() || value <= bar->minimum())
        SetTop(value);
    else if (value >= bar->maximum())
        SetTop(MaximumTop());
    else
        SetTop(Top() - dy);
    // At the bottom as the operator sees it, even if laying out has since made it taller.
    if (!HasSelection() && !bar->isSliderDown() && value >= bar->maximum())
        Follow();
    viewport()->update();
}

void ChatView::paintEvent(QPaintEvent*)
{
    QPainter painter(viewport());
    const std::vector<Shown> shown = ShownLines();
    const auto [start, end] = std::minmax(selectionAnchor_, selectionCursor_);
    const QPalette& colours = palette();
    QTextCharFormat selected;
    selected.setBackground(colours.brush(QPalette::Highlight));
    selected.setForeground(colours.brush(QPalette::HighlightedText));
    QTextCharFormat found;
    found.setBackground(QColor(0x80, 0x80, 0x00));
    QTextCharFormat current;
    current.setBackground(QColor(0xFF, 0xA0, 0x00));
    current.setForeground(QColor(Qt::black));
    for (const Shown& line : shown) {
        const qint64 number = firstNumber_ + line.index;
        QList<QTextLayout::FormatRange> marks;
        if (!highlight_.isEmpty()) {
            const QString text = At(number).content.Text();
            for (qsizetype at = text.indexOf(highlight_, 0, Qt::CaseInsensitive); at >= 0;
                 at = text.indexOf(highlight_, at + highlight_.size(), Qt::CaseInsensitive)) {
                const bool isCurrent = match_.line == number && match_.column == at;
                marks.append({int(at), int(highlight_.size()), isCurrent ? current : found});
            }
        }
        if (start != end && start.line <= number && end.line >= number) {
            const int from = start.line == number ? start.column : 0;
            const int to = end.line == number ? end.column : At(number).content.Length() + 1;
            if (to > from)
                marks.append({from, to - from, selected});
        }
        line.layout->draw(&painter, QPointF(Margin, line.top), marks);
    }
    // Only the lines on screen keep their layouts.
    if (layouts_.size() > qsizetype(shown.size())) {
        QHash<qint64, QTextLayout*> kept;
        for (const Shown& line : shown) {
            const qint64 number = firstNumber_ + line.index;
            kept.insert(number, layouts_.take(number));
        }
        ForgetLayouts();
        layouts_ = std::move(kept);
    }
    // Laying out may have corrected heights the scroll bar was set from.
    const QScrollBar* bar = verticalScrollBar();
    if (bar->maximum() != std::min<qint64>(MaximumTop(), INT_MAX) ||
        bar->value() != std::min<qint64>(Top(), INT_MAX))
        QMetaObject::invokeMethod(this, &ChatView::SyncScrollBar, Qt::QueuedConnection);
}

void ChatView::resizeEvent(QResizeEvent* event)
{
    QAbstractScrollArea::resizeEvent(event);
    if (findBar_ && findBar_->isVisible())
        findBar_->setGeometry(findBar_->Place());
    SyncNow();
}

void ChatView::changeEvent(QEvent* event)
{
    QAbstractScrollArea::changeEvent(event);
    if (event->type() == QEvent::FontChange) {
        layoutWidth_ = -1;
        Relayout();
        SyncNow();
    }
}

int ChatView::LineAt(const QPoint& point) const
{
    for (const Shown& line : ShownLines())
        if (point.y() >= line.top && point.y() < line.top + lines_[size_t(line.index)].height)
            return line.index;
    return -1;
}

QRect ChatView::LineRect(int index) const
{
    for (const Shown& line : ShownLines()) {
        if (line.index != index)
            continue;
        const QRect rect(Margin, line.top, layoutWidth_, lines_[size_t(index)].height);
        return rect.intersected(viewport()->rect());
    }
    return {};
}

ChatView::Position ChatView::PositionAt(const QPoint& point) const
{
    const std::vector<Shown> shown = ShownLines();
    if (shown.empty())
        return {EndNumber(), 0};
    if (point.y() < shown.front().top)
        return {firstNumber_ + shown.front().index, 0};
    for (const Shown& line : shown) {
        const int height = lines_[size_t(line.index)].height;
        if (point.y() >= line.top + height)
            continue;
        const QTextLayout* layout = line.layout;
        const qreal y = point.y() - line.top;
        for (int i = 0; i < layout->lineCount(); ++i) {
            const QTextLine row = layout->lineAt(i);
            if (y < row.y() + row.height() || i == layout->lineCount() - 1)
                return {firstNumber_ + line.index, row.xToCursor(point.x() - Margin)};
        }
    }
    // Below the last line shown: the end of that line's end.
    return {firstNumber_ + shown.back().index + 1, 0};
}

void ChatView::ScrollToLine(int index)
{
    if (index < 0 || index >= LineCount())
        return;
    const QRect rect = LineRect(index);
    if (!rect.isEmpty() && rect.height() == lines_[size_t(index)].height)
        return;
    Freeze();
    // The line about a third down the view.
    anchor_ = firstNumber_ + index;
    anchorAbove_ = 0;
    for (qint64 number = firstNumber_; number < anchor_; ++number)
        anchorAbove_ += At(number).height;
    anchorOffset_ = 0;
    SetTop(Top() - viewport()->height() / 3);
    following_ = false;
    SyncScrollBar();
    viewport()->update();
}

bool ChatView::HasSelection() const
{
    return selectionAnchor_ != selectionCursor_ || !droppedSelection_.isEmpty();
}

QString ChatView::SelectedText() const
{
    QString text = droppedSelection_;
    const auto [start, end] = std::minmax(selectionAnchor_, selectionCursor_);
    for (qint64 number = std::max(start.line, firstNumber_);
         number <= end.line && number < EndNumber(); ++number) {
        const CompactLine& line = lines_[size_t(number - firstNumber_)].content;
        const int from = number == start.line ? start.column : 0;
        if (number == end.line) {
            line.AppendTo(text, from, std::max(0, end.column - from));
            break;
        }
        line.AppendTo(text, from);
        text += u"\r\n";
    }
    return text;
}

void ChatView::SetSelection(Position anchor, Position cursor)
{
    droppedSelection_.clear();
    SetEnds(anchor, cursor);
}

void ChatView::SetEnds(Position anchor, Position cursor)
{
    const auto clampPosition = [this](Position at) {
        if (at.line < firstNumber_)
            return Position{firstNumber_, 0};
        if (at.line >= EndNumber())
            return Position{EndNumber(), 0};
        at.column = std::clamp(at.column, 0, At(at.line).content.Length());
        return at;
    };
    selectionAnchor_ = clampPosition(anchor);
    selectionCursor_ = clampPosition(cursor);
    if (HasSelection())
        Freeze();
    SelectionChanged();
}

void ChatView::MoveCursor(Position at)
{
    // The part of the selection whose lines went stays in it.
    SetEnds(selectionAnchor_, at);
}

void ChatView::SelectAll()
{
    SetSelection({firstNumber_, 0}, {EndNumber(), 0});
}

void ChatView::ClearSelection()
{
    SetSelection(selectionCursor_, selectionCursor_);
    UpdateFollowing();
}

void ChatView::Copy() const
{
    if (HasSelection())
        QApplication::clipboard()->setText(SelectedText());
}

void ChatView::SelectionChanged()
{
    viewport()->update();
    QClipboard* clipboard = QApplication::clipboard();
    if (HasSelection() && !dragging_ && clipboard->supportsSelection())
        clipboard->setText(SelectedText(), QClipboard::Selection);
    if (QAccessible::isActive()) {
        const auto [start, end] = Selection();
        QAccessibleTextSelectionEvent event(this, ChatViewAccessible::OffsetOf(*this, start),
                                            ChatViewAccessible::OffsetOf(*this, end));
        QAccessible::updateAccessibility(&event);
    }
}

void ChatView::keyPressEvent(QKeyEvent* event)
{
    QScrollBar* bar = verticalScrollBar();
    if (event == QKeySequence::Copy) {
        Copy();
    } else if (event == QKeySequence::SelectAll) {
        SelectAll();
    } else if (event == QKeySequence::Find) {
        Finder()->Open();
    } else if (event == QKeySequence::FindNext) {
        Finder()->Step(true);
    } else if (event == QKeySequence::FindPrevious) {
        Finder()->Step(false);
    } else if (event->key() == Qt::Key_PageUp) {
        bar->triggerAction(QAbstractSlider::SliderPageStepSub);
    } else if (event->key() == Qt::Key_PageDown) {
        bar->triggerAction(QAbstractSlider::SliderPageStepAdd);
    } else if (event->key() == Qt::Key_Up) {
        bar->triggerAction(QAbstractSlider::SliderSingleStepSub);
    } else if (event->key() == Qt::Key_Down) {
        bar->triggerAction(QAbstractSlider::SliderSingleStepAdd);
    } else if (event == QKeySequence::MoveToStartOfDocument) {
        bar->triggerAction(QAbstractSlider::SliderToMinimum);
    } else if (event == QKeySequence::MoveToEndOfDocument) {
        bar->triggerAction(QAbstractSlider::SliderToMaximum);
    } else {
        QAbstractScrollArea::keyPressEvent(event);
    }
}

void ChatView::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) {
        QAbstractScrollArea::mousePressEvent(event);
        return;
    }
    const Position at = PositionAt(event->position().toPoint());
    // A third click soon after a double-click selects the whole line.
    if (lastDoubleClick_.isValid() &&
        lastDoubleClick_.elapsed() < QApplication::doubleClickInterval() &&
        at.line == doubleClickAt_.line && at.line < EndNumber()) {
        lastDoubleClick_.invalidate();
        SetSelection({at.line, 0}, {at.line + 1, 0});
        return;
    }
    dragging_ = true;
    // The text under the button stays where it is while the operator drags, however many
    // lines come; a click without a drag goes on following.
    followAfterClick_ = following_;
    Freeze();
    if (event->modifiers() & Qt::ShiftModifier)
        MoveCursor(at);
    else
        SetSelection(at, at);
}

void ChatView::mouseMoveEvent(QMouseEvent* event)
{
    if (!dragging_ || !(event->buttons() & Qt::LeftButton))
        return;
    dragPoint_ = event->position().toPoint();
    // Held past the top or bottom, the view scrolls on by itself, faster the further out.
    const bool outside = dragPoint_.y() < 0 || dragPoint_.y() > viewport()->height();
    if (outside && !dragScroll_.isActive()) {
        dragScroll_.start();
        DragScroll();
        return;
    }
    if (!outside)
        dragScroll_.stop();
    MoveCursor(PositionAt(dragPoint_));
}

void ChatView::DragScroll()
{
    const int height = viewport()->height();
    const int beyond = dragPoint_.y() < 0 ? -dragPoint_.y() : dragPoint_.y() - height;
    if (!dragging_ || beyond <= 0) {
        dragScroll_.stop();
        return;
    }
    const int steps = 1 + std::min(9, int(beyond / std::max(1.0, rowHeight_)));
    const auto action = dragPoint_.y() < 0 ? QAbstractSlider::SliderSingleStepSub
                                           : QAbstractSlider::SliderSingleStepAdd;
    for (int i = 0; i < steps; ++i)
        verticalScrollBar()->triggerAction(action);
    MoveCursor(PositionAt(dragPoint_));
}

void ChatView::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton || !dragging_)
        return;
    dragging_ = false;
    dragScroll_.stop();
    SelectionChanged();
    if (!HasSelection() && followAfterClick_) {
        Follow();
        ScheduleFrame();
    } else if (!HasSelection()) {
        UpdateFollowing();
    }
    followAfterClick_ = false;
}

void ChatView::mouseDoubleClickEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return;
    const Position at = PositionAt(event->position().toPoint());
    if (at.line >= EndNumber())
        return;
    const QString text = At(at.line).content.Text();
    int from = std::clamp(at.column, 0, int(text.size()));
    int to = from;
    if (from < text.size()) {
        // The run of word characters, blanks or other characters the click is in.
        const auto kind = [](QChar ch) { return IsWordCharacter(ch) ? 0 : ch.isSpace() ? 1 : 2; };
        const int clicked = kind(text[from]);
        while (from > 0 && kind(text[from - 1]) == clicked)
            --from;
        while (to < text.size() && kind(text[to]) == clicked)
            ++to;
    }
    lastDoubleClick_.start();
    doubleClickAt_ = at;
    SetSelection({at.line, from}, {at.line, to});
}

void ChatView::contextMenuEvent(QContextMenuEvent* event)
{
    ShowContextMenu(event->globalPos());
}

void ChatView::ShowContextMenu(const QPoint& globalPos)
{
    QMenu menu(this);
    QAction* copy = menu.addAction(tr("&Copy"), QKeySequence::Copy, this, &ChatView::Copy);
    copy->setEnabled(HasSelection());
    QAction* all =
        menu.addAction(tr("Select All"), QKeySequence::SelectAll, this, &ChatView::SelectAll);
    all->setEnabled(!lines_.empty());
    menu.exec(globalPos);
}

ChatView::FindResult ChatView::FindText(const QString& text, bool forward, bool again)
{
    highlight_ = text;
    viewport()->update();
    if (text.isEmpty() || lines_.empty()) {
        match_ = {-1, 0};
        return NotFound;
    }
    // Typing more of the word keeps the match where it is if it still matches there.
    Position from = match_.line >= firstNumber_ ? match_ : Position{-1, 0};
    if (from.line < 0) {
        // Without a match, from the lines on screen: under a flood the oldest lines, where a
        // search from the top of the log would start, go before the operator sees them.
        const std::vector<Shown> shown = ShownLines();
        const qint64 top = shown.empty() ? firstNumber_ : firstNumber_ + shown.front().index;
        const qint64 bottom = shown.empty() ? EndNumber() - 1 : firstNumber_ + shown.back().index;
        from = forward ? Position{top, 0} : Position{bottom, INT_MAX};
    } else if (again) {
        from.column += forward ? 1 : -1;
    }
    const qint64 count = qint64(lines_.size());
    const qint64 start = from.line;
    for (qint64 step = 0; step <= count; ++step) {
        const qint64 offset = forward ? step : -step;
        const qint64 number =
            firstNumber_ + ((start - firstNumber_ + offset) % count + count) % count;
        const QString line = At(number).content.Text();
        qsizetype at = -1;
        if (step > 0)
            at = forward ? line.indexOf(text, 0, Qt::CaseInsensitive)
                         : line.lastIndexOf(text, -1, Qt::CaseInsensitive);
        else if (forward)
            at = line.indexOf(text, std::max(0, from.column), Qt::CaseInsensitive);
        else if (from.column >= 0)
            at = line.lastIndexOf(text, std::min<qsizetype>(from.column, line.size()),
                                  Qt::CaseInsensitive);
        if (at < 0)
            continue;
        const bool wrapped = forward ? (number < start || (number == start && step > 0))
                                     : (number > start || (number == start && step > 0));
        match_ = {number, int(at)};
        // The operator looks at the match: new lines do not take it away.
        Freeze();
        ScrollToLine(int(number - firstNumber_));
        return wrapped ? Wrapped : Found;
    }
    match_ = {-1, 0};
    return NotFound;
}

void ChatView::CloseFind()
{
    highlight_.clear();
    match_ = {-1, 0};
    viewport()->update();
}
