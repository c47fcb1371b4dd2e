#pragma once

#include <string>
#include <string_view>

namespace quillon {

// Text from outside (a tool's message, a log entry, a file's name, what a
// file holds) as a terminal can show it without acting on it, on one line:
// printable UTF-8 stays as it is; tab, line feed and carriage return read
// "\t", "\n" and "\r"; the other controls below U+0080 and DEL read "\x1B";
// every other control character (isControlCharacter in util/utf8.h: the C1
// controls, the line separators, the bidirectional controls) reads
// "\u202E"; a byte that is not UTF-8 reads "\xFF". So an escape sequence
// cannot clear the screen or retitle the window, a carriage return cannot
// paint a false line over a true one, and a direction override cannot turn
// the rest of the line around.
std::string visibleText(std::string_view text);

// Text of several lines, such as a tick's report: each line as visibleText
// shows it, the line feeds between them kept.
std::string visibleLines(std::string_view text);

}  // namespace quillon
