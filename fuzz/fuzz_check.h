/*
 * Gives the fuzz targets a check that prints the failed condition and its place to stderr before
 * aborting, and a view of the fuzzer's raw input as text.
 */
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string_view>

// A property that fails stops the fuzzer at once, and it keeps the input.
#define FUZZ_CHECK(condition)                                                                 \
  do {                                                                                        \
    if (!(condition)) {                                                                       \
      std::fprintf(stderr, "%s:%d: property failed: %s\n", __FILE__, __LINE__, #condition); \
      std::abort();                                                                           \
    }                                                                                         \
  } while (false)

namespace quillon::fuzz {

// The view borrows the fuzzer's buffer without a copy: it is valid only as long as that buffer,
// may hold zero bytes and is not null-terminated.
inline std::string_view bytes(const std::uint8_t* data, std::size_t size) {
  return {reinterpret_cast<const char*>(data), size};
}

}  // namespace quillon::fuzz
