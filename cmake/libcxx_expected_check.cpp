// Whether std::expected keeps its has-value flag when the value's
// construction writes the value's tail padding (LLVM issue 68552: libc++
// before LLVM 18 may keep the flag in that padding, and sets it before it
// constructs the value). A trivially copyable record with tail padding,
// copied from bytes whose padding is zero: the compiler's copy of the whole
// object overwrites the flag with that zero. Exit status 0: the flag holds.
#include <cstdint>
#include <cstring>
#include <expected>
#include <new>

namespace {

struct Record {
  std::int64_t number = 1;
  bool flag = true;
};

}  // namespace

int main() {
  alignas(Record) unsigned char bytes[sizeof(Record)];
  std::memset(bytes, 0, sizeof bytes);
  const Record* record = ::new (bytes) Record;
  const std::expected<Record, int> copied(*record);
  return copied.has_value() ? 0 : 1;
}
