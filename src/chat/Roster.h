// The channel's user list: entries in arrival order behind the Users view, found by name
// through an index instead of a scan, however many users the channel holds.
#pragma once

#include <QAbstractListModel>
#include <QByteArray>
#include <QHash>
#include <QList>
#include <QObject>
#include <QPixmap>
#include <QPointer>
#include <vector>

class QMenu;
class RosterView;

// Entries live in append-only slots; a removed entry leaves a hole that a Fenwick tree over
// the live slots skips, so an entry's row is found in O(log n) and no removal shifts the
// list. Holes are squeezed out once they outnumber the live entries.
class RosterModel : public QAbstractListModel {
    Q_OBJECT
public:
    explicit RosterModel(QObject* parent = nullptr);

    void Add(const QByteArray& name, int icon);
    bool RemoveFirst(const QByteArray& name);
    bool SetIcon(const QByteArray& name, int icon);
    void Clear();
    int Count() const { return live_; }
    QByteArray NameAt(int row) const;
    int IconAt(int row) const;

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;

private:
    struct Slot {
        QByteArray name;
        int icon = 0;
        bool live = false;
    };

    int RowOfSlot(int slot) const;
    int SlotOfRow(int row) const;
    void TreeAdd(int slot, int delta);
    void Rebuild(bool squeeze);

    std::vector<Slot> slots_;
    std::vector<int> tree_; // 1-based Fenwick tree of live flags, sized to its capacity
    QHash<QByteArray, QList<int>> byName_; // live slots of each name, oldest first
    int live_ = 0;
    // The 25 pictures, each drawn when it is first shown: a channel shows a few of them, and
    // drawing them all at start took 0.45 MiB, most of it for the lettering's font sizes.
    mutable QList<QPixmap> pictures_;
};

class Roster : public QObject {
    Q_OBJECT
public:
    // Puts the model behind view, styles the view, and opens popup on a right-button release
    // anywhere over it.
    Roster(RosterView* view, QMenu* popup, QObject* parent = nullptr);

    void Add(const QByteArray& name, int icon) { model_->Add(name, icon); }
    // Removes the first entry holding exactly name; false when there is none.
    bool RemoveFirst(const QByteArray& name) { return model_->RemoveFirst(name); }
    // Changes the picture of the first entry holding name; false when there is none.
    bool SetIcon(const QByteArray& name, int icon) { return model_->SetIcon(name, icon); }
    void Clear() { model_->Clear(); }
    int Count() const { return model_->Count(); }
    // The selected entry's name; empty when nothing is selected or the list is empty.
    QByteArray SelectedName() const;
    // An entry is selected (its name may be empty).
    bool HasSelection() const;
    QByteArray NameAt(int row) const { return model_->NameAt(row); }
    int IconAt(int row) const { return model_->IconAt(row); }
    // Text colour of the list as 0xBBGGRR.
    void SetTextColour(quint32 bgr);

    RosterModel* Model() const { return model_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    RosterView* view_;
    QPointer<QMenu> popup_;
    const QObject* listArea_ = nullptr;
    const QObject* headerArea_ = nullptr;
    RosterModel* model_;
};
