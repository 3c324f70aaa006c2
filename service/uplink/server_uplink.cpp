// server_uplink.cpp - creating the upload threads and handing them over.
//
// Call-event threads start at once; a connection's status and call-history
// threads wait here until the pass's publication is done.
#include "service/uplink/server_uplink.h"

#include "service/uplink/thread_call_history.h"
#include "service/uplink/thread_event.h"
#include "service/uplink/thread_status.h"

namespace zarvo::service {
namespace {

constexpr char kLineEventThreadTerminate[] = "Service EventThread.Terminate : ";

// Runs on the main thread after a call-event upload has ended. The uplink
// may be gone by then (its device monitor ended), the host's log is not.
void OnEventThreadTerminate(DiagnosticLog& log) {
  if (log.IsOn()) log.WriteWithTime(kLineEventThreadTerminate);
}

}  // namespace

ServerUplink::ServerUplink(DeviceMonitorHost& host, sync::ThreadRunner& threads,
                           std::shared_ptr<platform::HttpClientFactory> http)
    : FHost(host), FThreads(threads), FHttp(std::move(http)) {}

UplinkContext ServerUplink::Context() {
  return UplinkContext{FHost.State(), FHost.Log(), FHost.Settings(), FHost.Clock(), FHttp};
}

void ServerUplink::SendCallEvent(const std::string& event_text, const CallLogSettings& settings) {
  auto thread = std::make_shared<TThreadEvent>(Context(), event_text, settings);
  thread->SetOnTerminate([&log = FHost.Log()] { OnEventThreadTerminate(log); });
  FThreads.Start(std::move(thread));
}

void ServerUplink::StartStatusUpload(const std::string& base_url, const std::string& serial) {
  // The old thread stops now; the new one starts after the publication.
  FHost.ReplaceStatusThread(nullptr);
  std::shared_ptr<sync::WorkerThread> thread;
  if (!base_url.empty()) thread = std::make_shared<TThreadStatus>(Context(), base_url, serial);
  std::lock_guard lock(FPendingMutex);
  FPendingStatus = std::move(thread);
}

void ServerUplink::StartCallHistoryUpload(const std::string& base_url, const std::string& serial) {
  FHost.ReplaceCallHistoryThread(nullptr);
  std::shared_ptr<sync::WorkerThread> thread;
  if (!base_url.empty()) thread = std::make_shared<TThreadCallHistory>(Context(), base_url, serial);
  std::lock_guard lock(FPendingMutex);
  FPendingCallHistory = std::move(thread);
}

void ServerUplink::PublicationDone() {
  std::shared_ptr<sync::WorkerThread> status;
  std::shared_ptr<sync::WorkerThread> call_history;
  {
    std::lock_guard lock(FPendingMutex);
    status = std::move(FPendingStatus);
    call_history = std::move(FPendingCallHistory);
  }
  if (status) FHost.ReplaceStatusThread(std::move(status));
  if (call_history) FHost.ReplaceCallHistoryThread(std::move(call_history));
}

}  // namespace zarvo::service
