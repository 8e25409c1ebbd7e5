#pragma once

#include <sys/types.h>

#include <cerrno>

// Repeats a read or write system call until `count` bytes have moved, the
// call reports the end of the file (0) or fails; an interrupted call is
// simply tried again. transfer(done, left) moves at most `left` bytes,
// `done` bytes into the transfer, and returns what the call returned.
// Returns how many bytes moved.
template <typename Count, typename Transfer> Count TransferFully(Count count, Transfer transfer)
{
    Count done = 0;
    while (done < count)
    {
        ssize_t moved = transfer(done, count - done);
        if (moved < 0 && errno == EINTR)
            continue;
        if (moved <= 0)
            break;
        done += static_cast<Count>(moved);
    }
    return done;
}
