// An instant stand-in for the Time Machine tool: canned answers for the verbs
// of one ordinary tick, nothing else. Linked statically and free of the C++
// runtime, so that starting it costs as little as starting a program can;
// the agent and the floor both start this same program.

#include <string.h>
#include <unistd.h>

namespace {

const char kStatus[] =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
    "<plist version=\"1.0\"><dict><key>Percent</key><string>-1</string>"
    "<key>Running</key><integer>0</integer></dict></plist>\n";
const char kDestinations[] =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
    "<plist version=\"1.0\"><dict><key>Destinations</key><array><dict><key>ID</key><string>0D2B7E44</string>"
    "<key>Kind</key><string>Network</string><key>Name</key><string>NAS</string></dict></array></dict></plist>\n";
const char kSnapshotDates[] = "Snapshot dates for disk /:\n2026-12-14-090000\n2026-12-15-090000\n2026-12-16-090000\n";

void put(const char* text) {
  for (size_t left = strlen(text); left > 0;) {
    const ssize_t count = write(STDOUT_FILENO, text, left);
    if (count <= 0) return;
    text += count;
    left -= static_cast<size_t>(count);
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) return 64;
  if (strcmp(argv[1], "status") == 0) put(kStatus);
  if (strcmp(argv[1], "destinationinfo") == 0) put(kDestinations);
  if (strcmp(argv[1], "listlocalsnapshotdates") == 0) put(kSnapshotDates);
  return 0;
}
