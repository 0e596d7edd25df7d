#pragma once
// How many times slower the sanitized builds run than the plain one: a test that bounds a time
// by what a person would wait for gives a sanitized build that many times as long.

#if defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define QUILM_TEST_SANITIZED 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define QUILM_TEST_SANITIZED 1
#endif

#ifdef QUILM_TEST_SANITIZED
inline constexpr int SanitizerSlowdown = 4;
#else
inline constexpr int SanitizerSlowdown = 1;
#endif
