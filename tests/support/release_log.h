#pragma once

// Records the order in which shared objects are released, for tests of destruction order.

#include <memory>
#include <string>
#include <vector>

namespace zarn::ink::test {

struct release_log {
    std::shared_ptr<std::vector<std::string>> order = std::make_shared<std::vector<std::string>>();

    // A new T whose release by its last owner is recorded under `name`.
    template <typename T>
    std::shared_ptr<T> make(const char* name) {
        auto log = order;
        return std::shared_ptr<T>(new T, [log, name](T* p) {
            log->push_back(name);
            delete p;
        });
    }
};

}  // namespace zarn::ink::test
