// server_uplink_test.cpp - `ServerUplink` with the real service module as
// host: threads of a device connection start after the publication, a new
// connection replaces the running uploads at once, a stop ends every
// upload in flight, and misbehaving receivers hold nothing up.
#include "service/uplink/server_uplink.h"

#include <gtest/gtest.h>

#include "tests/fakes/loopback.h"
#include "tests/unit/uplink/server_uplink_fixture.h"

namespace zarvo::service {
namespace {

TEST_F(ServerUplinkTest, AConnectionsUploadsStartWithThatPassesPublication) {
  RecordingHttpServer status_api;
  RecordingHttpServer history_api;
  SetInteger("CallHistoryInterval", 0);
  State().Publish("{\"old\":\"status\"}", "{\"old\":{}}");

  FUplink->StartStatusUpload(status_api.BaseURL(), kSerial);
  FUplink->StartCallHistoryUpload(history_api.BaseURL(), kSerial);
  // Nothing runs before the publication of the pass.
  EXPECT_EQ(FThreads.LiveCount(), 0u);
  EXPECT_FALSE(FModule->CurrentStatusThread());
  EXPECT_FALSE(FModule->CurrentCallHistoryThread());

  State().Publish("{\"new\":\"status\"}", "{\"C1\":{\"Line\":\"1\"}}");
  FUplink->PublicationDone();
  EXPECT_TRUE(FModule->CurrentStatusThread());
  EXPECT_TRUE(FModule->CurrentCallHistoryThread());

  ASSERT_TRUE(status_api.WaitForRequests(1));
  EXPECT_EQ(status_api.Requests()[0].body, "{\"new\":\"status\"}");
  // Interval 0: one upload, with the history just published, and the
  // thread ends by itself while the status upload runs on.
  ASSERT_TRUE(history_api.WaitForRequests(1));
  ASSERT_TRUE(FQueue.RunUntil([&] { return FThreads.LiveCount() == 1; }, 10s));
  ASSERT_EQ(history_api.RequestCount(), 1u);
  EXPECT_EQ(history_api.Requests()[0].body, "{\"C1\":{\"Line\":\"1\"}}");
}

TEST_F(ServerUplinkTest, ANewConnectionReplacesTheRunningUploadsAtOnce) {
  // The first connection's receivers never answer: their uploads hang in
  // flight with 30-second time-outs until they are cut short.
  RecordingHttpServer old_api([](auto&, size_t) { return ScriptedReply::NeverAnswer(); });
  RecordingHttpServer new_api;
  State().Publish("{\"S\":1}", "{}");
  FUplink->StartStatusUpload(old_api.BaseURL() + "/status", "OLD");
  FUplink->StartCallHistoryUpload(old_api.BaseURL() + "/history", "OLD");
  FUplink->PublicationDone();
  const std::weak_ptr<sync::WorkerThread> old_status = FModule->CurrentStatusThread();
  const std::weak_ptr<sync::WorkerThread> old_history = FModule->CurrentCallHistoryThread();
  ASSERT_TRUE(old_api.WaitForRequests(2));

  FUplink->StartStatusUpload(new_api.BaseURL() + "/status", "NEW");
  FUplink->StartCallHistoryUpload(new_api.BaseURL() + "/history", "NEW");
  FUplink->PublicationDone();

  ASSERT_TRUE(new_api.WaitForRequests(2));
  EXPECT_TRUE(Released(old_status));
  EXPECT_TRUE(Released(old_history));
  EXPECT_EQ(old_api.RequestCount(), 2u);
  EXPECT_NE(FModule->CurrentStatusThread(), nullptr);
  EXPECT_NE(FModule->CurrentStatusThread(), old_status.lock());
}

TEST_F(ServerUplinkTest, AnEmptyBaseURLStopsTheOldUploadAndStartsNone) {
  RecordingHttpServer api;
  FUplink->StartStatusUpload(api.BaseURL(), kSerial);
  FUplink->StartCallHistoryUpload(api.BaseURL(), kSerial);
  FUplink->PublicationDone();
  const std::weak_ptr<sync::WorkerThread> old_status = FModule->CurrentStatusThread();
  const std::weak_ptr<sync::WorkerThread> old_history = FModule->CurrentCallHistoryThread();
  ASSERT_FALSE(old_status.expired());

  FUplink->StartStatusUpload("", kSerial);
  FUplink->StartCallHistoryUpload("", kSerial);
  // Asked to stop at once, before the pass ends.
  EXPECT_TRUE(old_status.lock() == nullptr || old_status.lock()->Terminated());
  EXPECT_TRUE(old_history.lock() == nullptr || old_history.lock()->Terminated());
  FUplink->PublicationDone();

  EXPECT_FALSE(FModule->CurrentStatusThread());
  EXPECT_FALSE(FModule->CurrentCallHistoryThread());
  EXPECT_TRUE(Released(old_status));
  EXPECT_TRUE(Released(old_history));
  EXPECT_EQ(FThreads.LiveCount(), 0u);
}

TEST_F(ServerUplinkTest, EachCallEventIsPostedAndItsEndTraced) {
  RecordingHttpServer api;
  FUplink->SendCallEvent("{\"Code\" : \"6\"}", CallLogSettings{api.BaseURL(), "CALLS", 5});
  FUplink->SendCallEvent("{\"Code\" : \"1\"}", CallLogSettings{api.BaseURL(), "CALLS", 5});
  // A blank base URL: no request, but the thread's end is traced all the same.
  FUplink->SendCallEvent("{\"Code\" : \"3\"}", CallLogSettings{"  ", "CALLS", 5});
  ASSERT_TRUE(FThreads.WaitAllReleased(10s));

  std::multiset<std::string> bodies;
  for (const auto& r : api.Requests()) bodies.insert(r.body);
  EXPECT_EQ(bodies, (std::multiset<std::string>{"{\"Code\" : \"6\"}", "{\"Code\" : \"1\"}"}));
  const std::string log = ModuleLog();
  constexpr char kLine[] = "Service EventThread.Terminate : 10:30:00\r\n";
  size_t lines = 0;
  for (size_t at = log.find(kLine); at != std::string::npos; at = log.find(kLine, at + 1)) ++lines;
  EXPECT_EQ(lines, 3u) << log;
}

TEST_F(ServerUplinkTest, AnEventThreadsEndIsTracedAfterItsUplinkIsGone) {
  // The uplink goes with its device monitor; the call events it started
  // end later and still trace their end.
  RecordingHttpServer slow([](auto&, size_t) { return ScriptedReply::NeverAnswer(); });
  FUplink->SendCallEvent("{}", CallLogSettings{slow.BaseURL(), "", 1});
  ASSERT_TRUE(slow.WaitForRequests(1));
  FUplink.reset();
  ASSERT_TRUE(FThreads.WaitAllReleased(20s));
  EXPECT_TRUE(ModuleLog().ends_with("Service EventThread.Terminate : 10:30:00\r\n")) << ModuleLog();
}

TEST_F(ServerUplinkTest, AServiceStopEndsEveryUploadInFlight) {
  RecordingHttpServer silent([](auto&, size_t) { return ScriptedReply::NeverAnswer(); });
  FUplink->StartStatusUpload(silent.BaseURL(), kSerial);
  FUplink->StartCallHistoryUpload(silent.BaseURL(), kSerial);
  State().Publish("{}", "{}");
  FUplink->PublicationDone();
  for (int i = 0; i < 3; ++i)
    FUplink->SendCallEvent("{}", CallLogSettings{silent.BaseURL(), "", 60});
  ASSERT_TRUE(silent.WaitForRequests(5));

  FModule->StopServing();
  EXPECT_TRUE(FThreads.WaitAllReleased(10s));
  EXPECT_EQ(silent.RequestCount(), 5u);
}

TEST_F(ServerUplinkTest, MisbehavingReceiversHoldNothingUp) {
  RecordingHttpServer garbage(
      [](auto&, size_t) { return ScriptedReply::Raw("\x01\x02 nonsense"); });
  RecordingHttpServer endless([](auto&, size_t) { return ScriptedReply::EndlessBody(); });
  RecordingHttpServer never_closes([](auto&, size_t) {
    return ScriptedReply::Raw("HTTP/1.1 200 OK\r\nContent-Length: 100\r\n\r\nabc");
  });
  RecordingHttpServer good;
  State().Publish("{}", "{}");
  SetInteger("CallHistoryInterval", 1);

  // A status API that answers garbage and a history API that never stops
  // sending: both uploads go on pass after pass.
  FUplink->StartStatusUpload(garbage.BaseURL(), kSerial);
  FUplink->StartCallHistoryUpload(endless.BaseURL(), kSerial);
  FUplink->PublicationDone();
  // Call events to nowhere, to a blank URL and to a receiver that never
  // ends its answer; one more to a good receiver still arrives.
  const std::string refused = "127.0.0.1:" + std::to_string(fakes::UnusedLoopbackPort());
  FUplink->SendCallEvent("{}", CallLogSettings{refused, "", 1});
  FUplink->SendCallEvent("{}", CallLogSettings{"   ", "", 1});
  FUplink->SendCallEvent("{}", CallLogSettings{never_closes.BaseURL(), "", 1});
  FUplink->SendCallEvent("{\"ok\":1}", CallLogSettings{good.BaseURL(), "", 1});

  EXPECT_TRUE(garbage.WaitForRequests(3));
  EXPECT_TRUE(endless.WaitForRequests(3));
  EXPECT_TRUE(good.WaitForRequests(1));
  EXPECT_TRUE(never_closes.WaitForRequests(1));
  // The four call-event threads end by themselves; the two uploads run on.
  EXPECT_TRUE(FQueue.RunUntil([&] { return FThreads.LiveCount() == 2; }, 10s));
}

}  // namespace
}  // namespace zarvo::service
