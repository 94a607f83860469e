// The Users list view: fixed-height rows placed by arithmetic, so a join or a leave costs the
// same however many users the channel holds.
#pragma once

#include <QAbstractItemView>

class QHeaderView;

// Row r spans [r * RowHeight(), (r + 1) * RowHeight()) in content pixels; the vertical scroll
// bar's value is the content offset. Nothing here walks the model: every change costs at most
// the rows on screen.
class RosterView : public QAbstractItemView {
    Q_OBJECT
public:
    explicit RosterView(QWidget* parent = nullptr);

    // The one-column "Username" header above the rows.
    QHeaderView* header() const { return header_; }
    int RowHeight() const;

    void setModel(QAbstractItemModel* model) override;
    QRect visualRect(const QModelIndex& index) const override;
    void scrollTo(const QModelIndex& index, ScrollHint hint = EnsureVisible) override;
    QModelIndex indexAt(const QPoint& point) const override;

protected:
    QModelIndex moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers) override;
    int horizontalOffset() const override { return 0; }
    int verticalOffset() const override;
    bool isIndexHidden(const QModelIndex&) const override { return false; }
    void setSelection(const QRect& rect, QItemSelectionModel::SelectionFlags command) override;
    QRegion visualRegionForSelection(const QItemSelection& selection) const override;

    void rowsInserted(const QModelIndex& parent, int start, int end) override;
    void rowsAboutToBeRemoved(const QModelIndex& parent, int start, int end) override;
    void reset() override;
    void updateGeometries() override;
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    int RowCount() const;
    // The row under content offset y, unclamped.
    int RowAtOffset(int y) const;
    int RowsPerPage() const;
    void UpdateScrollRange();
    // The header's height for its own font.
    int HeaderHeight() const;
    void RowsRemoved();
    // Repaints the screen from row's place downwards: the rows there have moved.
    void RepaintFrom(int row);

    QHeaderView* header_;
};
