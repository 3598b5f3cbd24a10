#pragma once

#include <new>
#include <utility>

namespace quorvel {

// Creates a window into its global reference, passing the arguments on to its constructor. The
// reference names the window from before its construction starts, so that handlers running during
// construction can use it.
template <class TForm, class... Arguments> void CreateForm(TForm*& reference, Arguments&&... arguments) {
    void* storage = ::operator new(sizeof(TForm));
    reference = static_cast<TForm*>(storage);
    try {
        new (storage) TForm(std::forward<Arguments>(arguments)...);
    } catch (...) {
        reference = nullptr;
        ::operator delete(storage);
        throw;
    }
}

} // namespace quorvel
