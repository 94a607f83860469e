// Lets every test file of a folder register its Qt Test classes with one shared main.
#pragma once

#include <QObject>
#include <functional>
#include <memory>
#include <vector>

namespace zarvo::test {

using Factory = std::function<std::unique_ptr<QObject>()>;

struct Entry {
    const char* name;
    Factory make;
};

std::vector<Entry>& Registry();

inline bool Register(const char* name, Factory make)
{
    Registry().push_back({name, std::move(make)});
    return true;
}

} // namespace zarvo::test

#define ZARVO_TEST(Class)                                                                          \
    static const bool zarvoRegistered_##Class =                                                    \
        ::zarvo::test::Register(#Class, [] { return std::make_unique<Class>(); });
