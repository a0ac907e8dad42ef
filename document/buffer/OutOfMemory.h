// Turns a failed allocation inside a text operation into the user-facing "Out of memory".
#pragma once

#include "document/base/TextError.h"

#include <new>
#include <utility>

namespace plenmor::detail {

// Runs the work of one operation. The operations change a text area only in their last step, so
// when memory runs out before that the area is left as it was and only the message changes.
template <typename Work> decltype(auto) ReportingOutOfMemory(Work&& work)
{
    try {
        return std::forward<Work>(work)();
    } catch (const std::bad_alloc&) {
        throw TextError::OutOfMemory();
    }
}

} // namespace plenmor::detail
