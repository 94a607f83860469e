// The dark palette of the program's text boxes and lists.
#include "app/DarkPalette.h"

#include <QAbstractScrollArea>
#include <QApplication>
#include <QHash>
#include <QPainter>
#include <QPalette>
#include <QProxyStyle>
#include <QScrollBar>
#include <QStyleOptionSlider>
#include <QWidget>
#include <utility>

namespace ui {

namespace {

// The application's style for the dark views: a light thumb on a dark groove (styles draw both
// from the button colour, which on black gives a thumb that hardly stands out), and a frame
// that shows the keyboard focus in the highlight colour (styles draw none for these views).
class DarkViewStyle : public QProxyStyle {
public:
    void drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                       const QWidget* widget) const override
    {
        if (element != PE_Frame || !qobject_cast<const QAbstractScrollArea*>(widget)) {
            QProxyStyle::drawPrimitive(element, option, painter, widget);
            return;
        }
        const bool focused = option->state & State_HasFocus;
        painter->save();
        painter->setPen(focused ? option->palette.color(QPalette::Highlight)
                                : QColor(0x40, 0x40, 0x40));
        painter->drawRect(option->rect.adjusted(0, 0, -1, -1));
        painter->restore();
    }

    void drawComplexControl(ComplexControl control, const QStyleOptionComplex* option,
                            QPainter* painter, const QWidget* widget) const override
    {
        const auto* bar = qstyleoption_cast<const QStyleOptionSlider*>(option);
        if (control != CC_ScrollBar || !bar) {
            QProxyStyle::drawComplexControl(control, option, painter, widget);
            return;
        }
        QStyleOptionSlider rest = *bar;
        rest.subControls &= ~SC_ScrollBarSlider;
        rest.palette = PaletteWithButton(bar->palette, QColor(0x30, 0x30, 0x30));
        QProxyStyle::drawComplexControl(control, &rest, painter, widget);
        if (!(bar->subControls & SC_ScrollBarSlider))
            return;
        QStyleOptionSlider thumb = *bar;
        thumb.subControls = SC_ScrollBarSlider;
        thumb.palette = PaletteWithButton(bar->palette, QColor(0xA8, 0xA8, 0xA8));
        QProxyStyle::drawComplexControl(control, &thumb, painter, widget);
    }

private:
    // The palettes the groove and the thumb are drawn with, made once for each palette of a
    // bar: the base style keeps what it drew under the palette's key, which every change of a
    // palette renews, so palettes made at every paint filled its pixmap cache up to its limit
    // (10 MB) with copies of the same arrows.
    const QPalette& PaletteWithButton(const QPalette& bar, const QColor& button) const
    {
        const auto key = std::make_pair(bar.cacheKey(), button.rgb());
        auto made = palettes_.find(key);
        if (made == palettes_.end()) {
            // Bars change their palettes seldom; this only bounds what old ones leave.
            if (palettes_.size() >= 64)
                palettes_.clear();
            QPalette palette = bar;
            palette.setColor(QPalette::Button, button);
            made = palettes_.insert(key, palette);
        }
        return made.value();
    }

    mutable QHash<std::pair<qint64, QRgb>, QPalette> palettes_;
};

// The dark view's style on the view itself (its frame) and on its scroll bars.
void SetDarkViewStyle(QAbstractScrollArea* area)
{
    // One style for every dark view; it lives as long as the application.
    static DarkViewStyle* const style = [] {
        auto* made = new DarkViewStyle;
        made->setParent(qApp);
        return made;
    }();
    area->setStyle(style);
    for (QScrollBar* bar : {area->verticalScrollBar(), area->horizontalScrollBar()})
        bar->setStyle(style);
}

} // namespace

void SetDarkPalette(QWidget* widget)
{
    QPalette palette = widget->palette();
    for (auto role : {QPalette::Base, QPalette::Window})
        palette.setColor(role, Qt::black);
    for (auto role : {QPalette::Text, QPalette::WindowText, QPalette::ButtonText})
        palette.setColor(role, Qt::white);
    // What the style draws over the black: scroll-bar thumbs and button faces with their
    // shades, focus frames and selections, and disabled text, each clearly lighter than it.
    palette.setColor(QPalette::Button, QColor(0x5A, 0x5A, 0x5A));
    palette.setColor(QPalette::Light, QColor(0xB0, 0xB0, 0xB0));
    palette.setColor(QPalette::Midlight, QColor(0x8A, 0x8A, 0x8A));
    palette.setColor(QPalette::Mid, QColor(0x70, 0x70, 0x70));
    palette.setColor(QPalette::Dark, QColor(0x60, 0x60, 0x60));
    palette.setColor(QPalette::Shadow, QColor(0x80, 0x80, 0x80));
    palette.setColor(QPalette::Highlight, QColor(0x3D, 0x8E, 0xE6));
    palette.setColor(QPalette::HighlightedText, Qt::white);
    for (auto role : {QPalette::Text, QPalette::WindowText, QPalette::ButtonText})
        palette.setColor(QPalette::Disabled, role, QColor(0x9A, 0x9A, 0x9A));
    widget->setPalette(palette);
    if (auto* area = qobject_cast<QAbstractScrollArea*>(widget))
        SetDarkViewStyle(area);
}

} // namespace ui
