// Looks for a word in the chat view as the operator types it.
#include "chatview/FindBar.h"

#include "chatview/ChatView.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>

FindBar::FindBar(ChatView* view) : QWidget(view), view_(view)
{
    setObjectName(QStringLiteral("FindBar"));
    setAutoFillBackground(true);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(2, 2, 2, 2);
    auto* label = new QLabel(tr("Find:"), this);
    box_ = new QLineEdit(this);
    box_->setObjectName(QStringLiteral("txtFind"));
    label->setBuddy(box_);
    status_ = new QLabel(this);
    status_->setObjectName(QStringLiteral("lblFindStatus"));
    layout->addWidget(label);
    layout->addWidget(box_, 1);
    layout->addWidget(status_);
    box_->installEventFilter(this);
    connect(box_, &QLineEdit::textEdited, this, [this] { Search(true, false); });
}

QRect FindBar::Place() const
{
    // Under the lines, beside the scroll bar, which reaches down to the frame.
    const QRect inside = view_->contentsRect();
    const QRect lines = view_->viewport()->geometry();
    const int height = sizeHint().height();
    return QRect(lines.left(), inside.bottom() + 1 - height, lines.width(), height);
}

void FindBar::Open()
{
    setGeometry(Place());
    emit Opened(height());
    show();
    raise();
    box_->setFocus(Qt::ShortcutFocusReason);
    box_->selectAll();
    if (!box_->text().isEmpty())
        Search(true, false);
}

void FindBar::Close()
{
    hide();
    status_->clear();
    view_->CloseFind();
    emit Closed();
}

void FindBar::Step(bool forward)
{
    if (!isVisible())
        Open();
    Search(forward, true);
}

QString FindBar::Status() const
{
    return status_->text();
}

void FindBar::Search(bool forward, bool again)
{
    switch (view_->FindText(box_->text(), forward, again)) {
    case ChatView::Found:
        status_->clear();
        break;
    case ChatView::Wrapped:
        status_->setText(forward ? tr("Wrapped to the top") : tr("Wrapped to the bottom"));
        break;
    case ChatView::NotFound:
        status_->setText(box_->text().isEmpty() ? QString() : tr("Not found"));
        break;
    }
}

bool FindBar::eventFilter(QObject* watched, QEvent* event)
{
    if (watched != box_ || event->type() != QEvent::KeyPress)
        return QWidget::eventFilter(watched, event);
    auto* key = static_cast<QKeyEvent*>(event);
    const bool shift = key->modifiers() & Qt::ShiftModifier;
    if (key->key() == Qt::Key_Escape) {
        Close();
    } else if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter ||
               key->key() == Qt::Key_F3) {
        Search(!shift, true);
    } else {
        return QWidget::eventFilter(watched, event);
    }
    return true;
}
