/*
 * Supplies the Linux form of the system's managed settings, using the path and owner from
 * BuildLocations.
 */
#include "store/managed_settings.h"
#include "store/managed_settings_file.h"
#include "util/build_locations.h"

namespace quillon {

ManagedReading systemManagedSettings() {
  return readManagedSettingsFile(BuildLocations::managedSettingsPath, BuildLocations::managedSettingsOwner);
}

}  // namespace quillon
