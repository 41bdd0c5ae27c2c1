// SPDX-License-Identifier: MIT
// The start-time index CBill keeps while the text bill is parsed.
#pragma once

#include "bill/bill.h"
#include "bill/time_set.h"

namespace wyn {

class CBill::TimeIndex : public TimeSet {};

} // namespace wyn
