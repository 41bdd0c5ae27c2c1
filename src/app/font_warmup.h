// SPDX-License-Identifier: MIT
// Start-up speed: the font configuration (fontconfig's configuration files
// and font caches) takes several milliseconds to load, and the first text of
// the window needs it. Loading it on a helper thread while the toolkit
// connects to the display hides that time. The helper only initialises
// fontconfig, which is safe to do from any thread, and it has ended before
// the toolkit draws its first text.
#pragma once

#include <thread>

namespace wyn {

class CFontConfigWarmUp {
public:
  CFontConfigWarmUp();
  ~CFontConfigWarmUp() { Join(); }
  CFontConfigWarmUp(const CFontConfigWarmUp&) = delete;
  CFontConfigWarmUp& operator=(const CFontConfigWarmUp&) = delete;

  // Waits for the helper to finish; call before the first window is built.
  void Join();

private:
  std::thread m_thread;
};

} // namespace wyn
