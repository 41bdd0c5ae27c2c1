// SPDX-License-Identifier: MIT
#include "app/font_warmup.h"

#include <fontconfig/fontconfig.h>
#include <system_error>

namespace wyn {

CFontConfigWarmUp::CFontConfigWarmUp() {
  try {
    m_thread = std::thread([] { FcInit(); });
  } catch (const std::system_error&) {
    // No thread to spare: the toolkit loads the configuration itself later.
  }
}

void CFontConfigWarmUp::Join() {
  if (m_thread.joinable())
    m_thread.join();
}

} // namespace wyn
