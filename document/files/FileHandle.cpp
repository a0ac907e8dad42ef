// Owners of open files: closing a file descriptor once.
#include "FileHandle.h"

#include <unistd.h>

#include <utility>

namespace plenmor::detail {

bool FileHandle::Close() noexcept
{
    if (descriptor < 0)
        return true;
    // The descriptor is gone after close() whatever it reports, also after EINTR on Linux.
    const int result = ::close(std::exchange(descriptor, -1));
    return result == 0;
}

} // namespace plenmor::detail
