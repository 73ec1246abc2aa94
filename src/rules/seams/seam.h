#pragma once

#include <memory>

namespace glimmerfen {

// The one installed implementation of a port, with a default that stands in whenever nothing
// else is installed (installing nullptr puts the default back).
template <class Interface, class Default>
class Seam {
  public:
    Interface& get() { return *current_; }

    std::unique_ptr<Interface> install(std::unique_ptr<Interface> next) {
        if (!next) {
            next = std::make_unique<Default>();
        }
        current_.swap(next);
        return next;
    }

  private:
    std::unique_ptr<Interface> current_ = std::make_unique<Default>();
};

}  // namespace glimmerfen
