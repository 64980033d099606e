/*
 * Turns the result of a command into what the shell sees, an exit status and one error line.
 * UsageError, InvalidInput and FromStatus build an Outcome from a code, a text and the usage mark,
 * and ExitStatus and ErrorText read those back. ErrorText also reads the store problem that the
 * registry layer last noted, which is state held outside the Outcome.
 */
#include "outcome.h"

#include <filesystem>

#include "platform/object/message_table.h"
#include "platform/registry/registry.h"
#include "platform/registry/store_problem.h"

namespace ctxmgr::cli {
namespace {

// What the user can do about the store, or "" when the store met no problem.
std::string StoreAdvice(const registry::StoreProblem& problem) {
  using Kind = registry::StoreProblem::Kind;
  switch (problem.kind) {
    case Kind::kNone:
      return {};
    // `file` names the database, while --store takes a directory, so the parent is shown:
    // /var/lib/ctxmgr/machine.db gives /var/lib/ctxmgr.
    case Kind::kMissing: {
      std::string advice = "there is no store in ";
      advice += std::filesystem::path(problem.file).parent_path().string();
      advice += " (name one with --store DIR or CTXMGR_STATE_DIR)";
      return advice;
    }
    case Kind::kNewerSchema:
      return "the store " + problem.file + " has schema version " +
             std::to_string(problem.schema_version) + ", newer than version " +
             std::to_string(problem.supported_version) +
             " that this ctxmgr reads (use a newer ctxmgr; the file is left as it is)";
    case Kind::kDamaged:
      return "the store file " + problem.file + " is damaged or is not a registry store" +
             (problem.detail.empty() ? std::string() : " (" + problem.detail + ")") +
             "; it is left as it is (restore it from a backup or an export, or move it and its "
             "-wal and -shm files away to start afresh)";
    case Kind::kNotOwner:
      return "the store " + problem.file + " belongs to user " + std::to_string(problem.owner) +
             " and only its owner opens it; reach it through the ctxmgr service (which the "
             "commands that run over the bus try on the system bus by themselves, or --bus "
             "WHERE) or use a store of your own (--store DIR or CTXMGR_STATE_DIR)";
    case Kind::kUntrusted:
      return "the store " + problem.file + " is not used: " + problem.detail;
  }
  return {};
}

}  // namespace

std::string Concatenate(std::initializer_list<std::string_view> parts) {
  std::size_t size = 0;
  for (const auto part : parts) size += part.size();
  std::string text;
  text.reserve(size);
  for (const auto part : parts) text += part;
  return text;
}

Outcome UsageError(std::string what) { return {{E_INVALIDARG, std::move(what)}, true}; }

// Same code as UsageError but without the usage mark, which alone makes the exit status 1 instead
// of 2.
Outcome InvalidInput(std::string what) { return {E_INVALIDARG, std::move(what)}; }

// Status 2 becomes 0x80070002. On success `what` is dropped, so callers can pass it
// unconditionally.
Outcome FromStatus(std::int32_t status, std::string what) {
  if (status == ERROR_SUCCESS) return {};
  return {HRESULT_FROM_WIN32(static_cast<DWORD>(status)), std::move(what)};
}

// The usage mark is tested first because a usage error is also a failure and would otherwise give
// 1. S_FALSE is a success code, so it can only be told apart after ok().
int ExitStatus(const Outcome& outcome) {
  if (outcome.usage()) return kExitUsage;
  if (!outcome.ok()) return kExitFailed;
  return outcome.code() == S_FALSE ? kExitFalse : kExitSuccess;
}

std::string ErrorText(const Outcome& outcome) {
  std::string what = outcome.message();
  // A wrong command line fails before any store is touched, so a noted problem would not explain
  // it.
  if (!outcome.usage()) {
    if (const std::string advice = StoreAdvice(registry::LastStoreProblem()); !advice.empty()) {
      what += what.empty() ? advice : ": " + advice;
    }
  }
  return object::ErrorLine(outcome.code(), what);
}

}  // namespace ctxmgr::cli
