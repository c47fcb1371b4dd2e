/*
 * Translates the service manager's raw status numbers and failed requests into the types the rest
 * of the agent uses. requestError builds one line of text: it takes the description when there is
 * one, and adds the domain, the code and the code's meaning as far as they are known, with
 * codeMeaning and shows deciding what is added.
 */
#include "agent/service_manager.h"

#include <string>

namespace quillon {
namespace {

// The domain of SMAppService's own errors, compared as text: its constant is
// declared only from macOS 15.
constexpr std::string_view serviceManagerDomain = "SMAppServiceErrorDomain";

// What the service manager's own codes mean.
std::string_view codeMeaning(std::string_view domain, long code) {
  // Codes are numbered separately in each domain, so a 4 from another domain must not be read as
  // an authorization failure.
  if (domain != serviceManagerDomain) return {};
  switch (code) {
    case 2: return "internal failure";
    case 3: return "invalid signature";
    case 4: return "authorization failure";
    case 5: return "tool not valid";
    case 6: return "job not found";
    case 7: return "service unavailable";
    case 8: return "job plist not found";
    case 9: return "job must be enabled";
    case 10: return "invalid plist";
    case 11: return "launch denied by user";
    case 12: return "already registered";
    default: return {};
  }
}

// Whether `text` shows `tag` ("Domain error 1") whole: not as the start of
// "Domain error 12".
bool shows(const std::string& text, const std::string& tag) {
  // A match followed by a digit belongs to a longer code, so the search goes on behind it: a text
  // may hold "error 12" first and "error 1" later.
  for (auto at = text.find(tag); at != std::string::npos; at = text.find(tag, at + 1)) {
    const auto next = at + tag.size();
    if (next == text.size() || text[next] < '0' || text[next] > '9') return true;
  }
  return false;
}

}  // namespace

// The enum's underlying type is fixed as long, so a number without an enumerator, such as 7, is
// still a valid value and comes through unchanged.
ServiceStatus serviceStatusFrom(long raw) { return static_cast<ServiceStatus>(raw); }

Error requestError(const RequestFailure& failure, std::string_view request, std::string_view plistName) {
  const std::string_view meaning = codeMeaning(failure.domain, failure.code);
  const std::string tag =
      failure.domain.empty() ? std::string() : failure.domain + " error " + std::to_string(failure.code);
  if (!failure.description || failure.description->empty()) {
    std::string text = "Couldn't " + std::string(request) + " " + std::string(plistName) + ": ";
    if (tag.empty()) return Error{text + "the service manager gave no reason"};
    text += tag;
    if (!meaning.empty()) text += " (" + std::string(meaning) + ")";
    return Error{text};
  }
  std::string text = *failure.description;
  std::string note;
  // "Operation not permitted" with code 4 of the service manager's domain becomes "Operation not
  // permitted (SMAppServiceErrorDomain error 4: authorization failure)". When the description
  // already shows the tag, only the meaning is added.
  if (!tag.empty() && !shows(text, tag)) note = tag;
  if (!meaning.empty()) note += (note.empty() ? "" : ": ") + std::string(meaning);
  if (!note.empty()) text += " (" + note + ")";
  return Error{text};
}

}  // namespace quillon
