// Scales hand-placed windows by the size of their font.
#include "app/FontScale.h"

#include <QAbstractScrollArea>
#include <QFont>
#include <QFontMetricsF>
#include <QFrame>
#include <QGroupBox>
#include <QHash>
#include <QLayout>
#include <QScreen>
#include <QWidget>
#include <algorithm>
#include <cmath>

namespace ui {

namespace {

// Widths and line heights do not grow alike, as hinting rounds each glyph and the line.
const QString Sample = QStringLiteral("The quick brown fox jumps over the lazy dog 0123456789");

// A rectangle with its edges scaled, so widgets that touched still touch.
QRect Scaled(const QRect& rect, double scale)
{
    const auto at = [scale](int value) { return int(std::lround(value * scale)); };
    const int left = at(rect.left());
    const int top = at(rect.top());
    return QRect(left, top, at(rect.left() + rect.width()) - left,
                 at(rect.top() + rect.height()) - top);
}

bool PlacedByLayout(const QWidget& widget)
{
    const QWidget* parent = widget.parentWidget();
    return parent && parent->layout() && parent->layout()->indexOf(&widget) >= 0;
}

// Containers whose children are the window's own controls; inside other widgets (lists,
// combo boxes, scroll areas) the children are the widget's parts, which it places itself.
bool HoldsControls(const QWidget& widget)
{
    if (qobject_cast<const QGroupBox*>(&widget))
        return true;
    if (qobject_cast<const QAbstractScrollArea*>(&widget))
        return false;
    const QMetaObject* type = widget.metaObject();
    return type == &QWidget::staticMetaObject || type == &QFrame::staticMetaObject;
}

bool HasFixedSize(const QWidget& widget)
{
    return widget.minimumSize() == widget.maximumSize() && !widget.minimumSize().isEmpty();
}

void ScaleChildren(QWidget& container, double scale)
{
    for (QObject* object : container.children()) {
        auto* widget = qobject_cast<QWidget*>(object);
        if (!widget || widget->isWindow())
            continue;
        if (HasFixedSize(*widget))
            widget->setFixedSize(Scaled(QRect(QPoint(), widget->minimumSize()), scale).size());
        if (!PlacedByLayout(*widget))
            widget->setGeometry(Scaled(widget->geometry(), scale));
        if (HoldsControls(*widget))
            ScaleChildren(*widget, scale);
    }
}

} // namespace

double FontScale(const QFont& font, double drawnPoints)
{
    QFont drawn(font);
    drawn.setPixelSize(std::max(1, int(std::lround(drawnPoints * 96.0 / 72.0))));
    const QFontMetricsF now(font);
    const QFontMetricsF then(drawn);
    const double height = now.height() / then.height();
    const double width = now.horizontalAdvance(Sample) / then.horizontalAdvance(Sample);
    return std::max({1.0, height, width});
}

void ScaleToFont(QWidget& window, double drawnPoints)
{
    const double scale = FontScale(window.font(), drawnPoints);
    if (scale == 1.0)
        return;
    if (HasFixedSize(window))
        window.setFixedSize(Scaled(QRect(QPoint(), window.minimumSize()), scale).size());
    ScaleChildren(window, scale);
}

void FitToScreen(QWidget& window, QWidget& container, const QSize& drawn,
                 const QList<QWidget*>& wide, const QList<QWidget*>& tall)
{
    const QScreen* screen = window.screen();
    if (!screen || !HasFixedSize(window))
        return;
    // The window system's frame is not known before the window is shown: a title bar of about
    // two lines of the window's font, and a few pixels on the other sides.
    const QSize frame(8, 2 * window.fontMetrics().height() + 4);
    const QSize free = screen->availableGeometry().size() - frame;
    const QSize size = window.minimumSize();
    const QSize fitted(std::max(drawn.width(), std::min(size.width(), free.width())),
                       std::max(drawn.height(), std::min(size.height(), free.height())));
    const QSize excess = size - fitted;
    if (excess.width() <= 0 && excess.height() <= 0)
        return;
    QHash<QWidget*, QRect> before;
    for (QObject* object : container.children()) {
        if (auto* widget = qobject_cast<QWidget*>(object); widget && !widget->isWindow())
            before.insert(widget, widget->geometry());
    }
    const auto beyond = [&before](const QRect& place, const QList<QWidget*>& shrinking,
                                  bool horizontal) {
        return std::any_of(shrinking.begin(), shrinking.end(), [&](QWidget* each) {
            const QRect edge = before.value(each);
            return horizontal ? place.left() > edge.right() : place.top() > edge.bottom();
        });
    };
    for (auto it = before.cbegin(); it != before.cend(); ++it) {
        QRect place = it.value();
        const int dx = std::max(0, excess.width());
        const int dy = std::max(0, excess.height());
        if (wide.contains(it.key()))
            place.setWidth(place.width() - dx);
        else if (beyond(it.value(), wide, true))
            place.translate(-dx, 0);
        if (tall.contains(it.key()))
            place.setHeight(place.height() - dy);
        else if (beyond(it.value(), tall, false))
            place.translate(0, -dy);
        if (HasFixedSize(*it.key()))
            it.key()->setFixedSize(place.size());
        it.key()->setGeometry(place);
    }
    if (&container != &window && HasFixedSize(container))
        container.setFixedSize(container.minimumSize() - excess.expandedTo(QSize(0, 0)));
    window.setFixedSize(fitted);
}

} // namespace ui
