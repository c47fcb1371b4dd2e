// Reads the installed launch-service property list (argv[1]) and works out
// a calendar run time, so that the library, its build locations and each of
// its dependencies (libplist, nlohmann/json) take part in the link, and the
// named zone's data is found (ICU, which the library opens at run time on
// Linux; Core Foundation on the Mac).
#include <iostream>

#include "schedule/run_times.h"
#include "store/quillon_settings.h"
#include "util/build_locations.h"
#include "util/file_io.h"
#include "util/iso8601.h"
#include "util/json.h"
#include "util/property_list.h"
#include "util/version.h"

namespace {

int fail(const std::string& what) {
  std::cerr << what << "\n";
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  using namespace quillon;
  if (argc != 2) return fail("usage: consumer PLIST");
  std::cout << "version " << projectVersion << "\n";

  const auto bytes = readFile(argv[1]);
  if (!bytes) return fail(bytes.error().description);
  const auto plist = parsePropertyList(*bytes);
  if (!plist) return fail(plist.error().description);
  const auto* dictionary = plist->as<PropertyList::Dictionary>();
  const auto* arguments = dictionary ? entry(*dictionary, "ProgramArguments") : nullptr;
  const auto* array = arguments ? arguments->as<PropertyList::Array>() : nullptr;
  const auto* program = array && !array->empty() ? array->front().as<std::string>() : nullptr;
  if (!program) return fail("no program in the property list");
  std::cout << "program " << *program << "\n";

  QuillonSettings settings;
  settings.schedule.isEnabled = true;
  settings.schedule.mode = BackupSchedule::Mode::calendar;
  const auto calendar = Calendar::forZone("Europe/Berlin");
  if (!calendar) return fail(calendar.error().description);
  const auto reference = parseIso8601("2026-03-07T00:00:00Z");
  const auto next = nextRun(settings.schedule, reference, *reference, *calendar);
  if (!next) return fail("no next run");
  std::cout << "next " << iso8601Text(*next).value_or("?") << "\n";
  const auto reread = QuillonSettings::fromJson(toJson(settings));
  std::cout << "settings " << (reread == settings && reread->needsAgent() ? "round trip" : "lost") << "\n";
  std::cout << "tool " << BuildLocations::tmutilPath << "\n";
  return 0;
}
