/*
 * Decides whether a command runs in this process or against the service on a bus, and words the
 * reason. ChooseBus tries its cases in order and returns at the first that fits, so --bus wins
 * over --store, and the service is contacted only for a machine store that another user owns. When
 * that contact fails, WhyUnreachable probes the bus to turn the failure into text, and the choice
 * is this process, with bus left empty.
 */
#include "bus_choice.h"

#include "bus/bus_contract.h"
#include "bus/service_probe.h"
#include "context_session.h"
#include "platform/files/file_status.h"
#include "platform/registry/store_location.h"

namespace ctxmgr::cli {
namespace {

std::string BusName(const std::string& where) {
  if (where == "system") return "the system bus";
  if (where == "session") return "the session bus";
  return Concatenate({"the bus ", where});
}

// Why the service did not answer, as a diagnosis finds it.
std::string WhyUnreachable(const std::string& where) {
  const bus::ServiceProbe probe = bus::ProbeService(where.c_str());
  switch (probe.state) {
    case bus::ServiceProbe::State::kNoBus:
      return Concatenate({BusName(where), " cannot be reached (", probe.detail, ")"});
    case bus::ServiceProbe::State::kNoService:
      return Concatenate({"nobody owns ", bus::kServiceName, " on ", BusName(where)});
    case bus::ServiceProbe::State::kActivatable:
      // The bus would start it on a call, and the call just made did not get it running.
      return Concatenate({bus::kServiceName, " on ", BusName(where),
                          " did not start (journalctl -u qxctxsvc says why)"});
    case bus::ServiceProbe::State::kNoAnswer:
      return Concatenate(
          {bus::kServiceName, " on ", BusName(where), " does not answer (", probe.detail, ")"});
    // The probe comes after ConnectService has failed, so the service may answer by now; this case
    // leaves the switch for the timeout text below.
    case bus::ServiceProbe::State::kAnswers:
      break;
  }
  return Concatenate({bus::kServiceName, " on ", BusName(where), " did not answer in time"});
}

}  // namespace

BusChoice ChooseBus(const Invocation& invocation) {
  BusChoice choice;
  const std::string here =
      Concatenate({"running in this process on the store ", registry::MachineDatabasePath(), ": "});
  // Tested before the options are looked at, so such a command stays in this process whatever they
  // name.
  if (!invocation.command->over_bus) {
    choice.reason = Concatenate({here, invocation.command->name, " does not run over the bus"});
    return choice;
  }
  if (const auto where = invocation.Value("bus")) {
    choice.bus = *where;
    choice.reason = Concatenate({"using the service on ", BusName(*where), ": --bus names it"});
    return choice;
  }
  if (invocation.Has("store")) {
    choice.reason = Concatenate({here, "--store names it"});
    return choice;
  }
  const std::optional<unsigned> owner = registry::MachineStoreOwner();
  // The empty case is tested first, as *owner may be read only when it is set.
  if (!owner || *owner == files::EffectiveUser()) {
    choice.reason = Concatenate({here, owner ? "it is the caller's" : "it is not there yet"});
    return choice;
  }
  const std::string belongs = Concatenate({"the machine store ", registry::MachineDatabasePath(),
                                           " belongs to ", files::UserName(*owner)});
  const std::string system = "system";
  if (ConnectService(system).ok()) {
    choice.bus = system;
    choice.reason = Concatenate({"using the service on the system bus: ", belongs});
    return choice;
  }
  choice.unreachable = Concatenate({"the service was not reached: ", WhyUnreachable(system)});
  choice.reason = Concatenate({here, belongs, ", but ", choice.unreachable});
  return choice;
}

}  // namespace ctxmgr::cli
