// SPDX-License-Identifier: MIT
// Standard output that remembers why it could not be written, so that a
// command whose text was lost (a full disk, /dev/full, a closed pipe) fails
// and says so instead of exiting 0.
#pragma once

#include <streambuf>

namespace wyn {

// Makes std::cout write through a buffer of ours on descriptor 1.
void TakeOverStandardOutput();

// Writes out what std::cout holds; 0 when everything written so far reached
// the system, else the errno of the first write that failed.
int FlushStandardOutput();

} // namespace wyn
