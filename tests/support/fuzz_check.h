#pragma once

#include <cstdlib>

namespace tallivo::test {

// A fuzz target's invariant: any breach stops the run with the input kept.
inline void check(bool condition)
{
    if (!condition)
        std::abort();
}

} // namespace tallivo::test
