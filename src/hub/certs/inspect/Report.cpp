/*
 * Turns finished items into plain text or JSON and sums them up in one line. Both forms take the
 * names of kinds and statuses from the same two functions, so they agree on them. The summary goes
 * by check status alone: failures first, then warnings, while info checks have no effect on it.
 */
#include "hub/certs/inspect/Report.h"

#include <algorithm>
#include <cctype>

#include "common/Json.h"

namespace CertInspect {
namespace {

// With no default label, a compiler that checks enum switches can point out a new kind that has no
// name here. Such a kind would be shown as "unknown".
const char* KindName(Kind kind) {
  switch (kind) {
    case Kind::certificate:
      return "certificate";
    case Kind::csr:
      return "csr";
    case Kind::privateKey:
      return "private-key";
    case Kind::encryptedPrivateKey:
      return "encrypted-private-key";
    case Kind::crl:
      return "crl";
    case Kind::pkcs12:
      return "pkcs12";
    case Kind::cari:
      return "cari";
    case Kind::missing:
      return "missing";
    case Kind::unknown:
      break;
  }
  return "unknown";
}

const char* StatusName(Status status) {
  switch (status) {
    case Status::pass:
      return "pass";
    case Status::warn:
      return "warn";
    case Status::fail:
      return "fail";
    case Status::info:
      break;
  }
  return "info";
}

size_t CountChecks(const Item& item, Status status) {
  return static_cast<size_t>(std::ranges::count(item.checks, status, &Check::status));
}

// Every warning shown counts, so that the summary never says less than its rows.
size_t CountWarnings(const ItemList& items) {
  size_t count = 0;
  for (const Item& item : items) count += CountChecks(item, Status::warn);
  return count;
}

// Puts a plain s on the noun, so 1 gives "1 warning" and 3 gives "3 warnings"; a noun with an
// irregular plural won't do.
std::string Counted(size_t count, const char* noun) {
  return std::to_string(count) + " " + noun + (count == 1 ? "" : "s");
}

std::string CheckText(const Check& check) {
  std::string status = StatusName(check.status);
  // The names are plain ASCII, so toupper gets no negative value, for which its result is
  // undefined.
  for (char& letter : status) letter = static_cast<char>(std::toupper(letter));
  std::string text = "  [" + status + "] " + check.name + ": " + check.detail + "\n";
  // The text leaves out the fix of a passed check, whereas CheckJson always sends the field, empty
  // or not.
  if (!check.fix.empty() && check.status != Status::pass) text += "         -> " + check.fix + "\n";
  return text;
}

std::string FieldJson(const Field& field) {
  return JsonObjectOf({{"name", JsonString(field.name)}, {"value", JsonString(field.value)}});
}

std::string CheckJson(const Check& check) {
  return JsonObjectOf({{"name", JsonString(check.name)},
                       {"status", JsonString(StatusName(check.status))},
                       {"detail", JsonString(check.detail)},
                       {"fix", JsonString(check.fix)}});
}

std::string ItemJson(const Item& item) {
  return JsonObjectOf({{"kind", JsonString(KindName(item.kind))},
                       {"label", JsonString(item.label)},
                       {"fields", JsonArrayOf(item.fields, FieldJson)},
                       {"checks", JsonArrayOf(item.checks, CheckJson)}});
}

}  // namespace

size_t CountProblems(const ItemList& items) {
  size_t count = 0;
  for (const Item& item : items) count += CountChecks(item, Status::fail);
  return count;
}

std::string SummaryLine(const ItemList& items) {
  // Failures take precedence: two failures and three warnings give "2 problems found", and the
  // warnings show only in their rows.
  if (const size_t problems = CountProblems(items)) {
    return Counted(problems, "problem") + " found - see the red checks below, each says what to do.";
  }
  if (const size_t warnings = CountWarnings(items)) return "Looks usable, with " + Counted(warnings, "warning") + ".";
  return "All checks passed.";
}

// Checks come before fields here, the reverse of their order in the JSON. Each item starts with a
// blank line, and an empty list gives an empty text.
std::string ItemsToText(const ItemList& items) {
  std::string text;
  for (const Item& item : items) {
    text += "\n== " + item.label + " (" + KindName(item.kind) + ")\n";
    for (const Check& check : item.checks) text += CheckText(check);
    for (const Field& field : item.fields) text += "    " + field.name + ": " + field.value + "\n";
  }
  return text;
}

std::string ItemsToJson(const ItemList& items) { return JsonArrayOf(items, ItemJson); }

std::string CheckToJson(const Check& check) { return CheckJson(check); }

}  // namespace CertInspect
