#pragma once

#include "store/backup_pause.h"
#include "store/store.h"
#include "util/atomic_file.h"
#include "util/json.h"

namespace quillon::testing {

// Leaves `pause` in the store's pause file as another process may have left
// it: no turn, no log entry, the instants as they are.
inline void putPause(const Store& store, const BackupPause& pause) {
  std::filesystem::create_directories(store.directory());
  (void)writeFileAtomically(store.directory() / Store::pauseFileName, encodePretty(toJson(pause).value()));
}

// Leaves `settings` in the store's settings file as another program may
// have left it, whatever its size.
inline void putSettings(const Store& store, const QuillonSettings& settings) {
  std::filesystem::create_directories(store.directory());
  (void)writeFileAtomically(store.directory() / Store::settingsFileName, encodePretty(toJson(settings)));
}

}  // namespace quillon::testing
