// The user list's model, its name index, and the styling and popup of the Users view.
#include "chat/Roster.h"

#include "app/Colours.h"
#include "chat/ProductIcon.h"
#include "chat/RosterView.h"
#include "platform/TextCodec.h"

#include <QEvent>
#include <QFont>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QMenu>
#include <QMouseEvent>

namespace {
constexpr int MinimumCapacity = 64;
}

RosterModel::RosterModel(QObject* parent)
    : QAbstractListModel(parent), pictures_(Parse0F::ProductPictureCount)
{
    tree_.assign(MinimumCapacity + 1, 0);
}

void RosterModel::TreeAdd(int slot, int delta)
{
    const int capacity = int(tree_.size()) - 1;
    for (int i = slot + 1; i <= capacity; i += i & -i)
        tree_[size_t(i)] += delta;
}

int RosterModel::RowOfSlot(int slot) const
{
    int live = 0;
    for (int i = slot + 1; i > 0; i -= i & -i)
        live += tree_[size_t(i)];
    return live - 1;
}

int RosterModel::SlotOfRow(int row) const
{
    const int capacity = int(tree_.size()) - 1;
    int step = 1;
    while (step * 2 <= capacity)
        step *= 2;
    int pos = 0;
    int remaining = row + 1;
    for (; step > 0; step /= 2) {
        const int next = pos + step;
        if (next <= capacity && tree_[size_t(next)] < remaining) {
            pos = next;
            remaining -= tree_[size_t(next)];
        }
    }
    return pos;
}

void RosterModel::Rebuild(bool squeeze)
{
    if (squeeze) {
        std::erase_if(slots_, [](const Slot& s) { return !s.live; });
        byName_.clear();
        for (int i = 0; i < int(slots_.size()); ++i)
            byName_[slots_[size_t(i)].name].append(i);
    }
    const int capacity = qMax(MinimumCapacity, int(slots_.size()) * 2);
    tree_.assign(size_t(capacity) + 1, 0);
    // Linear Fenwick construction: each node passes its sum on to its parent.
    for (int i = 1; i <= capacity; ++i) {
        if (i <= int(slots_.size()) && slots_[size_t(i - 1)].live)
            tree_[size_t(i)] += 1;
        const int parent = i + (i & -i);
        if (parent <= capacity)
            tree_[size_t(parent)] += tree_[size_t(i)];
    }
}

void RosterModel::Add(const QByteArray& name, int icon)
{
    if (int(slots_.size()) == int(tree_.size()) - 1)
        Rebuild(live_ < int(slots_.size()));
    beginInsertRows(QModelIndex(), live_, live_);
    const int slot = int(slots_.size());
    slots_.push_back({name, icon, true});
    TreeAdd(slot, 1);
    byName_[name].append(slot);
    ++live_;
    endInsertRows();
}

bool RosterModel::RemoveFirst(const QByteArray& name)
{
    const auto it = byName_.find(name);
    if (it == byName_.end())
        return false;
    const int slot = it->first();
    const int row = RowOfSlot(slot);
    beginRemoveRows(QModelIndex(), row, row);
    it->removeFirst();
    if (it->isEmpty())
        byName_.erase(it);
    slots_[size_t(slot)] = Slot{};
    TreeAdd(slot, -1);
    --live_;
    endRemoveRows();
    const int holes = int(slots_.size()) - live_;
    if (holes > MinimumCapacity && holes > live_)
        Rebuild(true);
    return true;
}

bool RosterModel::SetIcon(const QByteArray& name, int icon)
{
    const auto it = byName_.constFind(name);
    if (it == byName_.cend())
        return false;
    const int slot = it->first();
    slots_[size_t(slot)].icon = icon;
    const QModelIndex changed = index(RowOfSlot(slot));
    emit dataChanged(changed, changed, {Qt::DecorationRole});
    return true;
}

void RosterModel::Clear()
{
    beginResetModel();
    slots_.clear();
    byName_.clear();
    live_ = 0;
    tree_.assign(MinimumCapacity + 1, 0);
    endResetModel();
}

QByteArray RosterModel::NameAt(int row) const
{
    if (row < 0 || row >= live_)
        return {};
    return slots_[size_t(SlotOfRow(row))].name;
}

int RosterModel::IconAt(int row) const
{
    if (row < 0 || row >= live_)
        return 0;
    return slots_[size_t(SlotOfRow(row))].icon;
}

int RosterModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : live_;
}

QVariant RosterModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= live_)
        return {};
    const Slot& slot = slots_[size_t(SlotOfRow(index.row()))];
    switch (role) {
    case Qt::DisplayRole:
        return platform::ToScreen(slot.name);
    case Qt::DecorationRole: {
        if (slot.icon < 1 || slot.icon > pictures_.size())
            return {};
        QPixmap& picture = pictures_[slot.icon - 1];
        if (picture.isNull())
            picture = QPixmap::fromImage(Parse0F::DrawProductPicture(slot.icon));
        return picture;
    }
    default:
        return {};
    }
}

QVariant RosterModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (section == 0 && orientation == Qt::Horizontal && role == Qt::DisplayRole)
        return QStringLiteral("Username");
    return {};
}

Roster::Roster(RosterView* view, QMenu* popup, QObject* parent)
    : QObject(parent), view_(view), popup_(popup), model_(new RosterModel(this))
{
    view_->setModel(model_);
    view_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    view_->setSelectionMode(QAbstractItemView::SingleSelection);
    view_->setIconSize(QSize(Parse0F::ProductPictureWidth, Parse0F::ProductPictureHeight));

    QFont font;
    font.setFamilies({QStringLiteral("Verdana"), QStringLiteral("DejaVu Sans")});
    font.setPointSizeF(6.75);
    view_->setFont(font);
    QPalette palette = view_->palette();
    palette.setColor(QPalette::Base, Qt::black);
    palette.setColor(QPalette::Window, Qt::black);
    palette.setColor(QPalette::Text, Qt::white);
    view_->setPalette(palette);

    // The header belongs to the list too: a right click there opens the same menu.
    view_->viewport()->installEventFilter(this);
    view_->header()->viewport()->installEventFilter(this);
    listArea_ = view_->viewport();
    headerArea_ = view_->header()->viewport();
}

QByteArray Roster::SelectedName() const
{
    const QItemSelectionModel* selection = view_->selectionModel();
    if (!selection || model_->Count() == 0)
        return {};
    const QModelIndexList selected = selection->selectedIndexes();
    if (selected.isEmpty())
        return {};
    return model_->NameAt(selected.first().row());
}

bool Roster::HasSelection() const
{
    const QItemSelectionModel* selection = view_->selectionModel();
    return selection && model_->Count() > 0 && selection->hasSelection();
}

void Roster::SetTextColour(quint32 bgr)
{
    // Called for every listed user on entering a channel; a palette change repaints.
    if (view_->palette().color(QPalette::Text) == colour::ToQColor(bgr))
        return;
    QPalette palette = view_->palette();
    palette.setColor(QPalette::Text, colour::ToQColor(bgr));
    view_->setPalette(palette);
}

bool Roster::eventFilter(QObject* watched, QEvent* event)
{
    // Compared by address only: the filter also sees events while the view is being destroyed.
    const bool overList = watched == listArea_ || watched == headerArea_;
    if (overList && event->type() == QEvent::MouseButtonRelease) {
        const auto* mouse = static_cast<QMouseEvent*>(event);
        if (mouse->button() == Qt::RightButton && popup_)
            popup_->popup(mouse->globalPosition().toPoint());
    }
    return QObject::eventFilter(watched, event);
}
