// Gives the heap's free pages back to the system, so that what start-up and old chat lines
// left free does not stay resident for the life of a long-running bot.
#pragma once

#include <QTimer>

namespace platform {

class FreeMemory : public QObject {
public:
    // Returns free pages once shortly after start-up, then once every `every` milliseconds.
    explicit FreeMemory(QObject* parent = nullptr, int firstAfter = 500, int every = 60000);

    // Returns every whole free page of the heap now.
    static void ReturnNow();

private:
    QTimer timer_;
    int every_;
};

} // namespace platform
