// session_store_test.cpp - expiry, the ceiling and ending all sessions,
// on a fake clock.
#include "service/web/session_store.h"

#include <gtest/gtest.h>

#include <list>
#include <random>
#include <set>

#include "tests/fakes/fake_clock.h"

namespace zarvo::service {
namespace {

using namespace std::chrono_literals;

class SessionStoreTest : public ::testing::Test {
 protected:
  std::shared_ptr<fakes::FakeClock> FClock = std::make_shared<fakes::FakeClock>();
};

TEST_F(SessionStoreTest, ASessionLivesUntilItsTimeoutHasPassedSinceItsLastRequest) {
  TDSSessionStore store(FClock);
  const std::string name = store.Create();
  EXPECT_EQ(store.MillisecondsLeft(name), 1500);
  FClock->Advance(1499ms);
  EXPECT_EQ(store.MillisecondsLeft(name), 1);
  ASSERT_TRUE(store.Touch(name));  // the request restarts the count
  EXPECT_EQ(store.MillisecondsLeft(name), 1500);
  FClock->Advance(1499ms);
  EXPECT_TRUE(store.Touch(name));
  FClock->Advance(1500ms);
  EXPECT_FALSE(store.Touch(name));
  EXPECT_EQ(store.Count(), 0u);  // the expired session is gone, not kept
}

TEST_F(SessionStoreTest, NamesAreDistinctAndUnknownNamesAreRefused) {
  TDSSessionStore store(FClock);
  std::set<std::string> names;
  for (int i = 0; i < 1000; ++i) names.insert(store.Create());
  EXPECT_EQ(names.size(), 1000u);
  EXPECT_EQ(names.begin()->size(), 32u);
  EXPECT_FALSE(store.Touch("0123456789ABCDEF0123456789ABCDEF"));
  EXPECT_FALSE(store.Touch(""));
  EXPECT_EQ(store.MillisecondsLeft("nope"), 0);
}

TEST_F(SessionStoreTest, AFloodOfNewSessionsIsCollectedAsTheyExpire) {
  TDSSessionStore store(FClock);
  // 6000 sessions in 3 s, 100 every 50 ms, none of them used again.
  for (int i = 0; i < 6000; ++i) {
    store.Create();
    if (i % 100 == 99) FClock->Advance(50ms);
  }
  // Only those of the last 1500 ms are still held.
  EXPECT_EQ(store.Count(), 3000u);
  FClock->Advance(1500ms);
  store.Create();
  EXPECT_EQ(store.Count(), 1u);
}

TEST_F(SessionStoreTest, PastTheCeilingTheLeastRecentlyUsedSessionGoes) {
  TDSSessionStore store(FClock, 1500ms, 3);
  const std::string first = store.Create();
  const std::string second = store.Create();
  const std::string third = store.Create();
  ASSERT_TRUE(store.Touch(first));  // now `second` is the least recently used
  const std::string fourth = store.Create();
  EXPECT_EQ(store.Count(), 3u);
  EXPECT_FALSE(store.Touch(second));
  EXPECT_TRUE(store.Touch(first));
  EXPECT_TRUE(store.Touch(third));
  EXPECT_TRUE(store.Touch(fourth));
}

// The store against a plain list kept in order of last use, over a long
// run of random opens, requests and waits with a small ceiling, so that
// expiry, eviction and the index's removals all happen many times over.
TEST_F(SessionStoreTest, BehavesLikeAPlainLeastRecentlyUsedListUnderRandomUse) {
  constexpr size_t kCeiling = 7;
  TDSSessionStore store(FClock, 1500ms, kCeiling);
  struct Entry {
    std::string name;
    std::chrono::steady_clock::time_point last_used;
  };
  std::list<Entry> model;  // least recently used first
  std::vector<std::string> names;
  std::mt19937 random(12345);
  auto collect = [&](std::chrono::steady_clock::time_point now) {
    while (!model.empty() && now - model.front().last_used >= 1500ms) model.pop_front();
  };
  for (int step = 0; step < 20000; ++step) {
    const auto now = FClock->Monotonic();
    switch (random() % 4) {
      case 0: {
        collect(now);
        if (model.size() == kCeiling) model.pop_front();
        names.push_back(store.Create());
        model.push_back({names.back(), now});
        break;
      }
      case 1:
      case 2: {
        if (names.empty()) break;
        const std::string& name = names[random() % names.size()];
        collect(now);
        auto it = std::find_if(model.begin(), model.end(),
                               [&](const Entry& e) { return e.name == name; });
        const bool expected = it != model.end();
        if (expected) {
          model.erase(it);
          model.push_back({name, now});
        }
        ASSERT_EQ(store.Touch(name), expected) << "step " << step;
        break;
      }
      case 3: FClock->Advance(std::chrono::milliseconds(random() % 400)); break;
    }
    ASSERT_LE(store.Count(), kCeiling);
  }
}

TEST_F(SessionStoreTest, EndAllEndsEverySession) {
  TDSSessionStore store(FClock);
  const std::string a = store.Create();
  const std::string b = store.Create();
  store.EndAll();
  EXPECT_FALSE(store.Touch(a));
  EXPECT_FALSE(store.Touch(b));
  EXPECT_EQ(store.Count(), 0u);
}

}  // namespace
}  // namespace zarvo::service
