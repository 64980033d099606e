/*
 * Runs one sd-event loop and hangs a bus connection, descriptor watches and signal handlers on it.
 * Create must succeed first, because the other set-up calls add to the loop it makes. Serve then
 * builds the connection, the bridge and the receiver; until it has opened the bus, Publish answers
 * -ENOTCONN. Run hands control to the loop, which reaches the stored callbacks through the static
 * handlers.
 */
#include "bus/service_host.h"

#include <signal.h>
#include <systemd/sd-event.h>

#include "bus/bus_contract.h"

namespace ctxmgr::bus {

// The loop holds this record's address as userdata, so it lives on the heap and stays put when
// sources_ grows. Dropping the reference also removes the source from the loop.
struct ServiceHost::Source {
  Callback callback;
  sd_event_source* source = nullptr;
  ~Source() { sd_event_source_unref(source); }
};

ServiceHost::ServiceHost(const TypeRegistry& types) : types_(types) {}

ServiceHost::~ServiceHost() {
  // The bridge and the receiver hold slots of the connection, the sources of the loop.
  receiver_ = BroadcastReceiver();
  bridge_.reset();
  // Attaching made the bus and the loop refer to each other; detaching breaks that tie before both
  // are released.
  if (bus_) sd_bus_detach_event(bus_.get());
  bus_.reset();
  sources_.clear();
}

int ServiceHost::Create() {
  sd_event* raw = nullptr;
  const int r = sd_event_new(&raw);
  if (r < 0) return r;
  event_.reset(raw);
  return 0;
}

int ServiceHost::WatchDescriptor(int fd, Callback callback) {
  auto source = std::make_unique<Source>();
  source->callback = std::move(callback);
  const int r = sd_event_add_io(event_.get(), &source->source, fd, EPOLLIN,
                                &ServiceHost::OnDescriptor, source.get());
  if (r < 0) return r;
  sources_.push_back(std::move(source));
  return 0;
}

int ServiceHost::HandleSignal(int signal, Callback callback) {
  sigset_t mask;
  sigemptyset(&mask);
  sigaddset(&mask, signal);
  // sd-event refuses a signal that is not blocked. Threads started later inherit this mask.
  if (sigprocmask(SIG_BLOCK, &mask, nullptr) < 0) return -errno;
  auto source = std::make_unique<Source>();
  source->callback = std::move(callback);
  const int r = sd_event_add_signal(event_.get(), &source->source, signal, &ServiceHost::OnSignal,
                                    source.get());
  if (r < 0) return r;
  sources_.push_back(std::move(source));
  return 0;
}

int ServiceHost::Serve(const std::string& where, BroadcastReceiver::Callback on_broadcast) {
  int r = OpenBus(where.c_str(), &bus_);
  if (r < 0) return r;
  if ((r = sd_bus_attach_event(bus_.get(), event_.get(), 0)) < 0) return r;
  bridge_ = std::make_unique<ServiceBridge>(bus_.get(), types_);
  if ((r = bridge_->Start()) < 0) return r;
  if ((r = receiver_.Start(bus_.get(), std::move(on_broadcast))) < 0) return r;
  // The name comes last, so a client that sees it finds the objects already served. With flags 0
  // the call fails if another connection owns the name, instead of queueing.
  return sd_bus_request_name(bus_.get(), kServiceName, 0);
}

int ServiceHost::Publish(const BroadcastMessage& message) {
  if (!bus_) return -ENOTCONN;
  return PublishBroadcast(bus_.get(), message);
}

int ServiceHost::Run() { return sd_event_loop(event_.get()); }

void ServiceHost::Exit(int code) { sd_event_exit(event_.get(), code); }

std::size_t ServiceHost::exported_object_count() const {
  return bridge_ ? bridge_->exported_object_count() : 0;
}

int ServiceHost::OnDescriptor(sd_event_source*, int, uint32_t, void* userdata) {
  static_cast<Source*>(userdata)->callback();
  // A negative result would make sd-event disable the source.
  return 0;
}

int ServiceHost::OnSignal(sd_event_source*, const struct signalfd_siginfo*, void* userdata) {
  static_cast<Source*>(userdata)->callback();
  return 0;
}

}  // namespace ctxmgr::bus
