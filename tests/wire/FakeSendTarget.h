// A socket stand-in for the framers: a settable state and a record of every write.
#pragma once

#include "platform/Socket.h"

#include <QByteArrayList>

class FakeSendTarget : public platform::SendTarget {
public:
    explicit FakeSendTarget(int state = platform::Socket::sckConnected) : state_(state) {}
    int State() const override { return state_; }
    void SendData(const QByteArray& data) override { writes.append(data); }
    void SetState(int state) { state_ = state; }

    QByteArrayList writes;

private:
    int state_;
};
