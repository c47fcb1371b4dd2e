#pragma once

#include <cstddef>
#include <ostream>
#include <string>
#include <vector>

#include "agent/outside.h"
#include "agent/service_manager.h"
#include "store/store.h"
#include "util/instant.h"

// The commands of `quillon`, one function each. Each writes what people read
// to `out`, errors to `err`, and returns the exit status: 0 on success, 1 when
// the operation fails (or `check` finds something to say).
namespace quillon::companion {

// What every command works on: the agent's own store, outside world and
// registration, and the instant the command counts as now.
struct Companion {
  const Store& store;
  Outside& outside;
  ServiceManager& service;
  Instant now;
  std::ostream& out;
  std::ostream& err;
};

// Exits 1 when something needs attention.
int status(const Companion& companion, bool json);
// Exits 1 when a check fails.
int doctor(const Companion& companion, bool json);
int next(const Companion& companion, std::size_t count, bool json);
int history(const Companion& companion, std::size_t limit, bool json);
int log(const Companion& companion, std::size_t limit, bool json);
// `duration` as typed ("2h"); empty: until resumed.
int pause(const Companion& companion, const std::string& duration);
int resume(const Companion& companion);
int clearLog(const Companion& companion);
int check(const Companion& companion);
int settings(const Companion& companion, bool json);
// `changes` are KEY=VALUE arguments as typed.
int set(const Companion& companion, const std::vector<std::string>& changes);
int snapshots(const Companion& companion, bool json);
// What `quillon profile` was asked for; empty texts take the defaults.
struct ProfileRequest {
  std::vector<std::string> keys;
  std::string identifier;
  std::string displayName;
  std::string output;  // empty: standard output
};
int profile(const Companion& companion, const ProfileRequest& request);
int run(const Companion& companion, bool dryRun);
int registration(const Companion& companion, bool enabled);

}  // namespace quillon::companion
