// SPDX-License-Identifier: MIT
// The text of a bill line: an immutable string that copies share. A long
// bill repeats a few words on nearly every line ("dialup", "modem"), which
// are then kept once, and a line holds one pointer (none for empty text).
#pragma once

#include <atomic>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>

namespace wyn {

class SharedText {
public:
  SharedText() noexcept = default;
  explicit SharedText(std::string_view text)
      : m_pShared(text.empty() ? nullptr : new Shared{{1}, std::string(text)}) {}
  // Copies share the text; they may be made and dropped on any thread.
  SharedText(const SharedText& other) noexcept : m_pShared(other.m_pShared) {
    if (m_pShared)
      m_pShared->nRefs.fetch_add(1, std::memory_order_relaxed);
  }
  SharedText(SharedText&& other) noexcept : m_pShared(std::exchange(other.m_pShared, nullptr)) {}
  SharedText& operator=(const SharedText& other) noexcept {
    SharedText copy(other);
    std::swap(m_pShared, copy.m_pShared);
    return *this;
  }
  SharedText& operator=(SharedText&& other) noexcept {
    SharedText taken(std::move(other));
    std::swap(m_pShared, taken.m_pShared);
    return *this;
  }
  SharedText& operator=(std::string_view text) { return *this = SharedText(text); }
  ~SharedText() {
    if (m_pShared && m_pShared->nRefs.fetch_sub(1, std::memory_order_acq_rel) == 1)
      delete m_pShared;
  }

  std::string_view View() const noexcept {
    return m_pShared ? std::string_view(m_pShared->text) : std::string_view();
  }
  operator std::string_view() const noexcept { return View(); }
  std::string Str() const { return std::string(View()); }
  bool empty() const noexcept { return !m_pShared; }
  size_t size() const noexcept { return View().size(); }

  friend bool operator==(const SharedText& a, const SharedText& b) noexcept {
    return a.View() == b.View();
  }
  friend bool operator==(const SharedText& a, std::string_view b) noexcept { return a.View() == b; }

private:
  struct Shared {
    std::atomic<uint32_t> nRefs;
    const std::string text; // never empty
  };

  Shared* m_pShared = nullptr;
};

} // namespace wyn
