#pragma once

// ICU's C functions, opened at run time on first use rather than linked: a
// tick that renders nothing for people and reckons only in the system's zone
// never loads ICU, and so does not pay for binding it at every start.
//
// ICU renames its C entry points per version (`udat_open` is a macro for
// `udat_open_72`), so both the field types (taken with decltype from the
// headers) and the symbol names (the expanded macros, as text) always match
// the headers the build compiled against.

#include <unicode/udat.h>
#include <unicode/udatpg.h>
#include <unicode/uloc.h>
#include <unicode/unumberformatter.h>
#include <unicode/ustring.h>
#include <unicode/utypes.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "util/error.h"

namespace quillon {

// Every ICU function that Quillon calls, stated once.
#define QUILLON_ICU_FUNCTIONS(X)    \
  X(u_errorName)                    \
  X(u_strFromUTF8WithSub)           \
  X(u_strToUTF8WithSub)             \
  X(uloc_getDefault)                \
  X(udat_open)                      \
  X(udat_close)                     \
  X(udat_toPattern)                 \
  X(udat_applyPattern)              \
  X(udat_format)                    \
  X(udatpg_open)                    \
  X(udatpg_close)                   \
  X(udatpg_getBestPattern)          \
  X(unumf_openForSkeletonAndLocale) \
  X(unumf_close)                    \
  X(unumf_openResult)               \
  X(unumf_closeResult)              \
  X(unumf_formatDecimal)            \
  X(unumf_resultToString)

// The functions, named as ICU's headers name them (the field `udat_open`
// holds ICU's `udat_open`, whatever its versioned name).
struct IcuFunctions {
#define QUILLON_ICU_FIELD(name) decltype(&::name) name = nullptr;
  QUILLON_ICU_FUNCTIONS(QUILLON_ICU_FIELD)
#undef QUILLON_ICU_FIELD
};

// ICU's functions from the library that the build names
// (QUILLON_ICU_LIBRARY), opened on the first call and kept for the life of
// the process; every later call, from any thread, returns the same result.
// An error (the library or one of its functions missing) says why, and stays.
const Expected<IcuFunctions>& icuLibrary();
// The same, or nullptr when ICU cannot be loaded.
inline const IcuFunctions* loadedIcu() {
  const auto& library = icuLibrary();
  return library ? &*library : nullptr;
}

// The library that icuLibrary() opens: a file name or a path, as dlopen
// takes it.
const char* icuLibraryName();

// The same from the library `path` (a file name or a path, as dlopen takes
// it), opened at each call and never closed once every function is found.
Expected<IcuFunctions> loadIcu(const char* path);

// An ICU object with its closing function: IcuOwner<UDateFormat>
// format(icu.udat_open(...), icu.udat_close).
template <typename T>
using IcuOwner = std::unique_ptr<T, void (*)(T*)>;

// The identifier of `locale`, ICU's default locale when it is empty.
inline const char* localeId(const IcuFunctions& icu, const std::string& locale) {
  return locale.empty() ? icu.uloc_getDefault() : locale.c_str();
}

// UTF-8 text as ICU's UTF-16 and back; ill-formed input becomes U+FFFD.
std::u16string icuText(const IcuFunctions& icu, std::string_view utf8);
std::string utf8Text(const IcuFunctions& icu, std::u16string_view text);

// The text that an ICU function writes into a caller's buffer, where
// `write(buffer, capacity, status)` returns the length it needs: written
// again into a larger buffer when the first is too small. Absent when ICU
// reports a failure.
template <typename Char, typename Write>
std::optional<std::basic_string<Char>> icuWritten(Write write) {
  std::basic_string<Char> text(64, Char{});
  UErrorCode status = U_ZERO_ERROR;
  std::int32_t length = write(text.data(), static_cast<std::int32_t>(text.size()), &status);
  if (status == U_BUFFER_OVERFLOW_ERROR && length > 0) {
    text.assign(static_cast<std::size_t>(length), Char{});
    status = U_ZERO_ERROR;
    length = write(text.data(), length, &status);
  }
  if (U_FAILURE(status) || length < 0) return std::nullopt;
  text.resize(static_cast<std::size_t>(length));
  return text;
}

}  // namespace quillon
