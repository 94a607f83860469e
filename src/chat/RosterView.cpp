// The Users list view: geometry from the row number, painting of the rows on screen only.
#include "chat/RosterView.h"

#include <QEvent>
#include <QHeaderView>
#include <QIcon>
#include <QPaintEvent>
#include <QPainter>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOptionHeader>
#include <QStyleOptionSlider>

namespace {
// Space between a row's picture or text and the next row.
constexpr int RowPadding = 2;
// Left of the picture, and between the picture and the name.
constexpr int IconMargin = 2;
constexpr int TextGap = 4;

// A scroll bar that repaints only when its look changes. One user more or less in a long list
// moves the handle by less than a pixel, and repainting the bar costs more than the rows.
class RosterScrollBar : public QScrollBar {
public:
    using QScrollBar::QScrollBar;

protected:
    void sliderChange(SliderChange change) override
    {
        if (change == SliderRangeChange || change == SliderValueChange) {
            const Look look = CurrentLook();
            if (look == painted_)
                return;
            painted_ = look;
        }
        QScrollBar::sliderChange(change);
    }
    void paintEvent(QPaintEvent* event) override
    {
        painted_ = CurrentLook();
        QScrollBar::paintEvent(event);
    }

private:
    struct Look {
        QRect handle;
        bool atMinimum = false;
        bool atMaximum = false;
        bool operator==(const Look&) const = default;
    };
    Look CurrentLook() const
    {
        QStyleOptionSlider option;
        initStyleOption(&option);
        return {style()->subControlRect(QStyle::CC_ScrollBar, &option, QStyle::SC_ScrollBarSlider,
                                        this),
                value() == minimum(), value() == maximum()};
    }

    Look painted_;
};
} // namespace

RosterView::RosterView(QWidget* parent)
    : QAbstractItemView(parent), header_(new QHeaderView(Qt::Horizontal, this))
{
    header_->setObjectName(QStringLiteral("UsersHeader"));
    header_->setStretchLastSection(true);
    header_->setSectionsClickable(false);
    header_->setSectionsMovable(false);
    header_->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    setSelectionMode(SingleSelection);
    setSelectionBehavior(SelectRows);
    setEditTriggers(NoEditTriggers);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBar(new RosterScrollBar(Qt::Vertical, this));
    setVerticalScrollMode(ScrollPerPixel);
    connect(this, &QAbstractItemView::iconSizeChanged, this, [this] {
        updateGeometries();
        viewport()->update();
    });
}

void RosterView::setModel(QAbstractItemModel* newModel)
{
    if (model())
        disconnect(model(), &QAbstractItemModel::rowsRemoved, this, nullptr);
    QAbstractItemView::setModel(newModel);
    header_->setModel(newModel);
    if (newModel)
        connect(newModel, &QAbstractItemModel::rowsRemoved, this, &RosterView::RowsRemoved);
    updateGeometries();
}

int RosterView::RowHeight() const
{
    return qMax(fontMetrics().height(), iconSize().height()) + RowPadding;
}

int RosterView::RowCount() const
{
    return model() ? model()->rowCount(rootIndex()) : 0;
}

int RosterView::RowAtOffset(int y) const
{
    // Floor division, so a point just above the first row is not taken for row 0.
    const int height = RowHeight();
    return y >= 0 ? y / height : (y - height + 1) / height;
}

int RosterView::RowsPerPage() const
{
    return qMax(1, viewport()->height() / RowHeight());
}

int RosterView::verticalOffset() const
{
    return verticalScrollBar()->value();
}

QRect RosterView::visualRect(const QModelIndex& index) const
{
    if (!index.isValid() || index.parent() != rootIndex())
        return {};
    const int height = RowHeight();
    return QRect(0, index.row() * height - verticalOffset(), viewport()->width(), height);
}

QModelIndex RosterView::indexAt(const QPoint& point) const
{
    if (!model() || point.x() < 0 || point.x() >= viewport()->width())
        return {};
    const int row = RowAtOffset(point.y() + verticalOffset());
    if (row < 0 || row >= RowCount())
        return {};
    return model()->index(row, 0, rootIndex());
}

void RosterView::scrollTo(const QModelIndex& index, ScrollHint hint)
{
    const QRect rect = visualRect(index);
    if (!rect.isValid())
        return;
    const int page = viewport()->height();
    const int top = rect.top() + verticalOffset();
    QScrollBar* bar = verticalScrollBar();
    switch (hint) {
    case EnsureVisible:
        if (rect.top() < 0)
            bar->setValue(top);
        else if (rect.bottom() >= page)
            bar->setValue(top + rect.height() - page);
        break;
    case PositionAtTop:
        bar->setValue(top);
        break;
    case PositionAtBottom:
        bar->setValue(top + rect.height() - page);
        break;
    case PositionAtCenter:
        bar->setValue(top + (rect.height() - page) / 2);
        break;
    }
}

QModelIndex RosterView::moveCursor(CursorAction action, Qt::KeyboardModifiers)
{
    const int count = RowCount();
    if (count == 0)
        return {};
    const QModelIndex current = currentIndex();
    if (!current.isValid())
        return model()->index(0, 0, rootIndex());
    int row = current.row();
    switch (action) {
    case MoveUp:
    case MovePrevious:
        --row;
        break;
    case MoveDown:
    case MoveNext:
        ++row;
        break;
    case MovePageUp:
        row -= RowsPerPage();
        break;
    case MovePageDown:
        row += RowsPerPage();
        break;
    case MoveHome:
        row = 0;
        break;
    case MoveEnd:
        row = count - 1;
        break;
    case MoveLeft:
    case MoveRight:
        break;
    }
    return model()->index(qBound(0, row, count - 1), 0, rootIndex());
}

void RosterView::setSelection(const QRect& rect, QItemSelectionModel::SelectionFlags command)
{
    if (!selectionModel())
        return;
    const int count = RowCount();
    const QRect content = rect.normalized().translated(0, verticalOffset());
    const int first = qMax(0, RowAtOffset(content.top()));
    const int last = qMin(count - 1, RowAtOffset(content.bottom()));
    QItemSelection selection;
    if (count > 0 && first <= last && content.left() < viewport()->width() && content.right() >= 0)
        selection.select(model()->index(first, 0, rootIndex()),
                         model()->index(last, 0, rootIndex()));
    selectionModel()->select(selection, command);
}

QRegion RosterView::visualRegionForSelection(const QItemSelection& selection) const
{
    // Only the part of each range on screen: a range may span the whole list.
    const int height = RowHeight();
    const int firstShown = RowAtOffset(verticalOffset());
    const int lastShown = RowAtOffset(verticalOffset() + viewport()->height());
    QRegion region;
    for (const QItemSelectionRange& range : selection) {
        if (!range.isValid() || range.parent() != rootIndex())
            continue;
        const int top = qMax(range.top(), firstShown);
        const int bottom = qMin(range.bottom(), lastShown);
        if (top <= bottom)
            region += QRect(0, top * height - verticalOffset(), viewport()->width(),
                            (bottom - top + 1) * height);
    }
    return region;
}

void RosterView::UpdateScrollRange()
{
    const int height = RowHeight();
    QScrollBar* bar = verticalScrollBar();
    bar->setSingleStep(height);
    bar->setPageStep(qMax(1, viewport()->height()));
    bar->setRange(0, qMax(0, RowCount() * height - viewport()->height()));
}

void RosterView::rowsInserted(const QModelIndex& parent, int start, int end)
{
    QAbstractItemView::rowsInserted(parent, start, end);
    UpdateScrollRange();
    RepaintFrom(start);
}

void RosterView::rowsAboutToBeRemoved(const QModelIndex& parent, int start, int end)
{
    QAbstractItemView::rowsAboutToBeRemoved(parent, start, end);
    // The paint this asks for runs after the removal.
    RepaintFrom(start);
}

void RosterView::RepaintFrom(int row)
{
    // Rows below the screen move nothing that shows.
    const int top = row * RowHeight() - verticalOffset();
    if (top < viewport()->height())
        viewport()->update(QRect(0, qMax(0, top), viewport()->width(), viewport()->height()));
}

void RosterView::RowsRemoved()
{
    UpdateScrollRange();
}

void RosterView::reset()
{
    QAbstractItemView::reset();
    updateGeometries();
    viewport()->update();
}

void RosterView::updateGeometries()
{
    // The header sits in the top margin, above the viewport, as wide as the rows.
    const int headerHeight = header_->isHidden() ? 0 : HeaderHeight();
    if (viewportMargins().top() != headerHeight)
        setViewportMargins(0, headerHeight, 0, 0);
    const QRect rows = viewport()->geometry();
    header_->setGeometry(rows.left(), rows.top() - headerHeight, rows.width(), headerHeight);
    UpdateScrollRange();
    QAbstractItemView::updateGeometries();
}

int RosterView::HeaderHeight() const
{
    // QHeaderView::sizeHint() measures its sections in bold, for highlighting this header never
    // does; that measuring alone would load a second face of the font.
    QStyleOptionHeader option;
    option.initFrom(header_);
    option.orientation = Qt::Horizontal;
    if (model())
        option.text = model()->headerData(0, Qt::Horizontal).toString();
    return header_->style()
        ->sizeFromContents(QStyle::CT_HeaderSection, &option, QSize(), header_)
        .height();
}

void RosterView::changeEvent(QEvent* event)
{
    QAbstractItemView::changeEvent(event);
    if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange)
        updateGeometries();
}

void RosterView::paintEvent(QPaintEvent* event)
{
    const int count = RowCount();
    if (count == 0)
        return;
    // Drawn directly rather than through the item delegate, which costs several times as much
    // per row for a picture and one line of text.
    QPainter painter(viewport());
    painter.setFont(font());
    const QFontMetrics metrics = fontMetrics();
    const QPalette& colours = palette();
    const int height = RowHeight();
    const int offset = verticalOffset();
    const int width = viewport()->width();
    const QSize icon = iconSize();
    const QRect area = event->rect();
    const int first = qMax(0, RowAtOffset(area.top() + offset));
    const int last = qMin(count - 1, RowAtOffset(area.bottom() + offset));
    const int textLeft = IconMargin + icon.width() + TextGap;
    const QItemSelectionModel* selection = selectionModel();

    for (int row = first; row <= last; ++row) {
        const QModelIndex index = model()->index(row, 0, rootIndex());
        const QRect rect(0, row * height - offset, width, height);
        const bool selected = selection && selection->isSelected(index);
        if (selected)
            painter.fillRect(rect, colours.brush(QPalette::Highlight));

        const QVariant decoration = index.data(Qt::DecorationRole);
        QPixmap picture;
        if (decoration.canConvert<QPixmap>())
            picture = decoration.value<QPixmap>();
        else if (decoration.canConvert<QIcon>())
            picture = decoration.value<QIcon>().pixmap(icon);
        if (!picture.isNull())
            painter.drawPixmap(
                QRect(QPoint(IconMargin, rect.top() + (height - icon.height()) / 2), icon),
                picture);

        QString name = index.data(Qt::DisplayRole).toString();
        const int room = width - textLeft - IconMargin;
        // Measuring every name is a good part of painting it; most are far too short to need it.
        if (name.size() * metrics.maxWidth() > room && metrics.horizontalAdvance(name) > room)
            name = metrics.elidedText(name, Qt::ElideRight, room);
        painter.setPen(colours.color(selected ? QPalette::HighlightedText : QPalette::Text));
        const int baseline = rect.top() + (height - metrics.height()) / 2 + metrics.ascent();
        painter.drawText(QPoint(textLeft, baseline), name);
    }
}
