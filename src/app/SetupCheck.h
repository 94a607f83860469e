// One switch of the settings holder: its state, which is what its check box in the setup
// dialog shows while the dialog's pages exist.
#pragma once

#include <QCheckBox>
#include <QPointer>

class SetupCheck {
public:
    Qt::CheckState checkState() const { return state_; }
    // Greyed counts as ticked, as a check box has it.
    bool isChecked() const { return state_ != Qt::Unchecked; }
    void setCheckState(Qt::CheckState state);
    void setChecked(bool on) { setCheckState(on ? Qt::Checked : Qt::Unchecked); }

    // The dialog's box for this switch: it shows the state, and from now on a click there is
    // the state at once.
    void Bind(QCheckBox* box);
    // That box; null until the dialog's pages are built.
    QCheckBox* Box() const { return box_; }

private:
    Qt::CheckState state_ = Qt::Unchecked;
    QPointer<QCheckBox> box_;
};
