// server_uplink.h - the uplink the device monitor talks to.
//
// Turns the device monitor's calls into upload threads. Call-event threads
// it starts itself and forgets: each ends on its own and writes its end to
// the trace file. The status and call-history threads go to the service
// host, which keeps their references so that a stop can end them. A status
// or call-history thread that a device connection creates is held back
// until that pass's publication is done, so its first upload carries the
// texts of the connection, never those of an earlier moment; the thread of
// the earlier connection is asked to stop at once, so the two never run
// side by side for longer than the old one needs to drop its transfer.
#pragma once

#include <memory>
#include <mutex>
#include <string>

#include "platform/http_client.h"
#include "service/host/device_monitor_host.h"
#include "service/uplink/uplink.h"
#include "service/uplink/uplink_thread.h"

namespace zarvo::service {

class ServerUplink : public Uplink {
 public:
  ServerUplink(DeviceMonitorHost& host, sync::ThreadRunner& threads,
               std::shared_ptr<platform::HttpClientFactory> http);

  void SendCallEvent(const std::string& event_text, const CallLogSettings& settings) override;
  void StartStatusUpload(const std::string& base_url, const std::string& serial) override;
  void StartCallHistoryUpload(const std::string& base_url, const std::string& serial) override;
  void PublicationDone() override;

 private:
  UplinkContext Context();

  DeviceMonitorHost& FHost;
  sync::ThreadRunner& FThreads;
  std::shared_ptr<platform::HttpClientFactory> FHttp;
  // Threads made for the current pass, not yet handed to the host. A
  // monitor that ends while an older one finishes its last pass may call
  // in from two threads.
  std::mutex FPendingMutex;
  std::shared_ptr<sync::WorkerThread> FPendingStatus;
  std::shared_ptr<sync::WorkerThread> FPendingCallHistory;
};

}  // namespace zarvo::service
