// receiver_faults_test.cpp - each kind of upload against a receiver that is
// killed in the middle of a request, and one that accepts and never
// answers: the upload gives up within the time-out it asked for, the
// thread goes on (or ends, for a call event, with its end traced), and the
// next upload reaches the receiver and is answered.
#include <gtest/gtest.h>

#include <algorithm>
#include <mutex>
#include <ostream>
#include <string>
#include <vector>

#include "tests/unit/uplink/server_uplink_fixture.h"

namespace zarvo::service {
namespace {

// Real transfers whose time-outs are capped, so a receiver that never
// answers costs a second of the test instead of the upload's full wait;
// the time-outs the uploads asked for are kept for the test to check.
class CappedTimeouts : public platform::HttpClientFactory {
 public:
  static constexpr std::chrono::milliseconds kCap{1000};

  std::unique_ptr<platform::HttpClient> Create() override {
    return std::make_unique<Client>(*this, FReal->Create());
  }
  std::vector<std::chrono::milliseconds> AskedReadTimeouts() const {
    std::lock_guard lock(FMutex);
    return FAsked;
  }

 private:
  class Client : public platform::HttpClient {
   public:
    Client(CappedTimeouts& owner, std::unique_ptr<platform::HttpClient> real)
        : FOwner(owner), FReal(std::move(real)) {}
    platform::HttpClientResult Execute(const platform::HttpClientRequest& request,
                                       const std::function<bool()>& abort) override {
      {
        std::lock_guard lock(FOwner.FMutex);
        FOwner.FAsked.push_back(request.read_timeout);
      }
      platform::HttpClientRequest capped = request;
      capped.connect_timeout = std::min(request.connect_timeout, kCap);
      capped.read_timeout = std::min(request.read_timeout, kCap);
      return FReal->Execute(capped, abort);
    }

   private:
    CappedTimeouts& FOwner;
    std::unique_ptr<platform::HttpClient> FReal;
  };

  std::shared_ptr<platform::HttpClientFactory> FReal = platform::SystemHttpClientFactory();
  mutable std::mutex FMutex;
  std::vector<std::chrono::milliseconds> FAsked;
};

enum class Upload { kCallEvent, kStatus, kCallHistory };
enum class Fault { kKilledMidRequest, kNeverAnswers };

struct FaultCase {
  const char* name;
  Upload upload;
  Fault fault;
};
void PrintTo(const FaultCase& c, std::ostream* os) {
  *os << c.name;
}

class ReceiverFault : public ServerUplinkTest, public ::testing::WithParamInterface<FaultCase> {
 protected:
  ReceiverFault() {
    FUplink = std::make_unique<ServerUplink>(*FModule, FThreads, FCapped);
    SetInteger("StatusInterval", 1);
    SetInteger("CallHistoryInterval", 1);
    State().Publish("{\"S\":1}", "{\"C1\":{\"Line\":1}}");
  }

  // The first request meets the fault; every later one is answered.
  static ScriptedReply FaultThenAnswer(size_t index) {
    if (index > 0) return ScriptedReply::Answer(200, "ok");
    return GetParam().fault == Fault::kKilledMidRequest ? ScriptedReply::Reset()
                                                        : ScriptedReply::NeverAnswer();
  }

  size_t TerminateLines() const {
    const std::string log = ModuleLog();
    size_t n = 0;
    for (size_t at = log.find("Service EventThread.Terminate : "); at != std::string::npos;
         at = log.find("Service EventThread.Terminate : ", at + 1))
      ++n;
    return n;
  }

  std::shared_ptr<CappedTimeouts> FCapped = std::make_shared<CappedTimeouts>();
};

TEST_P(ReceiverFault, TheUploadGivesUpAndTheNextOneIsAnswered) {
  RecordingHttpServer receiver([](auto&, size_t index) { return FaultThenAnswer(index); });
  std::chrono::milliseconds bound{};
  switch (GetParam().upload) {
    case Upload::kCallEvent: {
      bound = std::chrono::seconds(7);
      FUplink->SendCallEvent("{\"first\":1}", CallLogSettings{receiver.BaseURL(), "", 7});
      // The thread ends by itself once the request has failed.
      ASSERT_TRUE(FThreads.WaitAllReleased(30s));
      EXPECT_EQ(TerminateLines(), 1u);
      FUplink->SendCallEvent("{\"second\":2}", CallLogSettings{receiver.BaseURL(), "", 7});
      ASSERT_TRUE(FThreads.WaitAllReleased(30s));
      EXPECT_EQ(TerminateLines(), 2u);
      ASSERT_EQ(receiver.RequestCount(), 2u);
      EXPECT_EQ(receiver.Requests()[1].body, "{\"second\":2}");
      break;
    }
    case Upload::kStatus:
    case Upload::kCallHistory: {
      bound = kUploadTimeout;
      if (GetParam().upload == Upload::kStatus)
        FUplink->StartStatusUpload(receiver.BaseURL(), kSerial);
      else
        FUplink->StartCallHistoryUpload(receiver.BaseURL(), kSerial);
      FUplink->PublicationDone();
      // The failed pass is followed by passes that are answered; the
      // thread runs on.
      ASSERT_TRUE(receiver.WaitForRequests(3, 30s));
      const auto thread = GetParam().upload == Upload::kStatus
                              ? FModule->CurrentStatusThread()
                              : FModule->CurrentCallHistoryThread();
      ASSERT_NE(thread, nullptr);
      EXPECT_FALSE(thread->Terminated());
      const auto requests = receiver.Requests();
      EXPECT_EQ(requests[1].body, requests[0].body);
      break;
    }
  }
  const auto asked = FCapped->AskedReadTimeouts();
  ASSERT_FALSE(asked.empty());
  EXPECT_EQ(asked.front(), bound);
}

INSTANTIATE_TEST_SUITE_P(
    Uploads, ReceiverFault,
    ::testing::Values(FaultCase{"CallEventKilled", Upload::kCallEvent, Fault::kKilledMidRequest},
                      FaultCase{"CallEventSilent", Upload::kCallEvent, Fault::kNeverAnswers},
                      FaultCase{"StatusKilled", Upload::kStatus, Fault::kKilledMidRequest},
                      FaultCase{"StatusSilent", Upload::kStatus, Fault::kNeverAnswers},
                      FaultCase{"CallHistoryKilled", Upload::kCallHistory,
                                Fault::kKilledMidRequest},
                      FaultCase{"CallHistorySilent", Upload::kCallHistory, Fault::kNeverAnswers}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace zarvo::service
