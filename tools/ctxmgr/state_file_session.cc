/*
 * Saves or loads a manager's context tree through its property storage interface, with one
 * function for both directions. The file name and prefix are checked and converted before the
 * storage is asked for, so bad arguments never reach it. The call then runs with a progress
 * callback installed, and its HRESULT becomes the outcome.
 */
#include "state_file_session.h"

#include <string>

#include "command_line.h"
#include "context_session.h"
#include "ini_file_argument.h"
#include "persistence/state_file_progress.h"
#include "platform/object/bstr.h"
#include "progress_line.h"

namespace ctxmgr::cli {

Outcome PersistManager(DIQXKVOCtxMgr* manager, const Invocation& invocation, bool saving) {
  const std::string& name = invocation.arguments[0];
  std::u16string file;
  if (Outcome bad = IniFileArgument(name, saving, &file); !bad.ok()) return bad;
  const auto prefix = WideArgument(invocation.Value("prefix").value_or(""));
  if (!prefix) return UsageError("--prefix is not valid UTF-8 text");
  ComPtr<IQXKVOPropStorage> storage;
  if (FAILED(ComPtr<DIQXKVOCtxMgr>(manager).As(&storage))) {
    return {E_NOINTERFACE, "the manager has no state file"};
  }
  const object::UniqueBstr file_bstr = object::UniqueBstr::From(FileForManager(file));
  const object::UniqueBstr prefix_bstr = object::UniqueBstr::From(*prefix);
  // A null string here means the allocation failed.
  if (file_bstr.is_null() || prefix_bstr.is_null()) return {E_OUTOFMEMORY, "out of memory"};
  ProgressLine progress(Concatenate({saving ? "saving " : "loading ", name}), "contexts",
                        invocation);
  HRESULT hr = S_OK;
  {
    // The inner scope removes the callback before progress.Finish() closes the line.
    const persistence::ScopedStateFileProgress reporting(progress.Callback());
    hr = saving ? storage->IniSave(file_bstr.get(), prefix_bstr.get(), -1)
                : storage->IniLoad(file_bstr.get(), prefix_bstr.get(), -1);
  }
  progress.Finish();
  if (FAILED(hr)) {
    return {hr, saving ? Concatenate({"cannot save the state to ", name})
                       : Concatenate({"cannot load the state from ", name,
                                      "; the contexts read before the failure were kept"})};
  }
  // Passes on hr itself, so a success code other than S_OK reaches the caller.
  return {hr, std::string()};
}

}  // namespace ctxmgr::cli
