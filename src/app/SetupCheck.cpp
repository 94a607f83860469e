// A switch that its dialog check box, once there is one, keeps up to date.
#include "app/SetupCheck.h"

void SetupCheck::setCheckState(Qt::CheckState state)
{
    state_ = state;
    if (box_)
        box_->setCheckState(state);
}

void SetupCheck::Bind(QCheckBox* box)
{
    box_ = box;
    box->setCheckState(state_);
    QObject::connect(box, &QCheckBox::stateChanged, box,
                     [this](int state) { state_ = Qt::CheckState(state); });
}
