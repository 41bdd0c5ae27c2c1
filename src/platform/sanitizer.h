// SPDX-License-Identifier: MIT
// Whether the build checks memory with the address sanitizer: gcc says so
// with __SANITIZE_ADDRESS__, clang through __has_feature.
#pragma once

#if defined(__SANITIZE_ADDRESS__)
#define WYN_ADDRESS_SANITIZED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define WYN_ADDRESS_SANITIZED 1
#endif
#endif
