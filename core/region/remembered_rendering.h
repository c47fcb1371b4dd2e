#pragma once

#include <filesystem>
#include <string>

#include "region/renderings.h"
#include "util/instant.h"

namespace quillon {

enum class Remembering { readOnly, readAndWrite };

// renderings.shortDateTime(at), remembered across runs in `file`: a small
// record of the last rendering and its key (Renderings::dateTimeKey). When
// the file holds a rendering under the key of this one, its text is the
// answer, and the platform's formatters are never loaded; otherwise the
// text is rendered and, with `readAndWrite`, replaces the record atomically
// (making its folder, 0700, when it is missing).
// Only texts of the platform's formatters are kept, and only a text that one
// could have made is taken back: one line of at most 256 bytes of printable
// characters. A missing, damaged or oversized file, a text that fails that
// rule, or anything but a regular file counts as no record (so the text is
// rendered again, and written over it); a failed write is dropped.
std::string rememberedShortDateTime(const Renderings& renderings, Instant at, const std::filesystem::path& file,
                                    Remembering remembering);

}  // namespace quillon
