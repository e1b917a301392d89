/*
 * Exercises the advert service without a network: the tests set the delays and durations, move
 * time forward through pump, and compare the events delivered with an expected list. One service
 * instance serves the whole process, so the fixture opens a new session around each test to keep
 * state from leaking. In "auto" mode loads and showings finish as pumped time passes, while in
 * "script" mode adverts answer when a test injects an event. The closing tests need no service:
 * they cover the event names and the parsing of the settings, error texts included.
 */
#include "engine/ads/ad_service.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <string>
#include <vector>

namespace sf::ads {
namespace {

using nlohmann::json;

// An event left out of this list would never reach an EventLog, and tests comparing whole logs
// would not notice it arriving.
constexpr AdEvent kAllEvents[] = {AdEvent::Loaded,  AdEvent::FailedToLoad, AdEvent::Opening,
                                  AdEvent::Started, AdEvent::Rewarded,     AdEvent::Closed,
                                  AdEvent::LeavingApplication};

// Writes every event an advert receives as "name" or "name:detail", in arrival order.
struct EventLog {
  // Tests compare the whole vector, so a repeated, extra or misplaced event fails them as surely
  // as a lost one.
  std::vector<std::string> entries;

  // The handlers hold a pointer to this log, so it must outlive every delivery from the advert.
  // Events delivered before the call are not recorded; tests that leave "loaded" out of their
  // expectations call this after loading.
  void watch(Advert& advert) {
    for (AdEvent event : kAllEvents)
      advert.subscribe(event, [this, event](const AdEventArgs& args) { record(event, args); });
  }
  void record(AdEvent event, const AdEventArgs& args) {
    std::string entry = to_string(event);
    if (event == AdEvent::FailedToLoad) entry += ":" + args.message;
    // The cast drops any fraction, so an amount of 3 reads "rewarded:joker:3" and 3.7 would read
    // the same.
    if (event == AdEvent::Rewarded)
      entry += ":" + args.reward_type + ":" + std::to_string(static_cast<int>(args.reward_amount));
    entries.push_back(entry);
  }
};

using Events = std::vector<std::string>;

// Gives each test a session with short, known timings. AdService is a singleton, so whatever a
// test sets or subscribes would otherwise carry over into the next one.
class AdServiceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    service().start_session(settings);
  }
  // Runs while the fixture's members still exist, so the session that knows handlers pointing at
  // the log ends before the log does.
  void TearDown() override { service().start_session({}); }

  static AdService& service() { return AdService::instance(); }
  static RewardedVideo& video() { return service().rewarded_video(); }
  // Changes the settings within the running session. The fixture's copy is updated too, because
  // load_video() reads its load_delay to know how long to pump.
  void configure(const AdSettings& changed) {
    settings = changed;
    service().configure(settings);
  }
  // Advances in frames as a game loop would, instead of one big step. The 1e-12 absorbs rounding
  // in the running sum: 0.1 s is six frames of 1/60, and a sum a hair under 0.1 would otherwise
  // add a seventh. A time that is no whole number of frames overshoots by less than one frame.
  void pump_for(double seconds, double frame = 1.0 / 60) {
    for (double t = 0; t < seconds - 1e-12; t += frame) service().pump(frame);
  }
  // Needs "auto" mode and loads that succeed. A failed ASSERT here leaves only this helper, so the
  // calling test still runs on after it.
  void load_video() {
    video().load(AdRequest{}, "sim-rewarded-0001");
    service().pump(settings.load_delay);
    ASSERT_TRUE(video().is_loaded());
  }

  // The times are set apart so that tests can stop between them: skipping opens at 2 s, an
  // interstitial ends at 3 s and a video at 5 s.
  AdSettings settings = [] {
    AdSettings s;
    s.rewarded_unit = "sim-rewarded-0001";
    s.load_delay = 1.5;
    s.video_duration = 5;
    s.interstitial_duration = 3;
    s.skip_after = 2;
    s.reward_type = "joker";
    s.reward_amount = 3;
    return s;
  }();
  EventLog log;
};

// ---------------------------------------------------------------------------------------
// Loading

TEST_F(AdServiceTest, LoadCompletesAfterTheDelayAndNotBefore) {
  log.watch(video());
  video().load(AdRequest{}, "sim-rewarded-0001");
  EXPECT_EQ(video().unit_id(), "sim-rewarded-0001");

  // Ninety 1/60 s frames add up to 1.5 s only up to rounding; the load must land on the 90th.
  for (int frame = 0; frame < 89; ++frame) service().pump(1.0 / 60);
  // 89 frames make about 1.483 s, just short of the 1.5 s delay.
  EXPECT_FALSE(video().is_loaded());
  EXPECT_TRUE(log.entries.empty());

  service().pump(1.0 / 60);
  EXPECT_TRUE(video().is_loaded());
  EXPECT_EQ(log.entries, Events{"loaded"});
}

TEST_F(AdServiceTest, FailingNetworkReportsTheConfiguredMessage) {
  AdSettings failing = settings;
  failing.fail_loads = true;
  failing.fail_message = "Network unreachable";
  configure(failing);
  auto interstitial = service().create_interstitial("sim-interstitial-0001");
  log.watch(*interstitial);

  interstitial->load(AdRequest{});
  // 2 s lies past the 1.5 s load delay, so the answer has to be in by now.
  service().pump(2);

  EXPECT_FALSE(interstitial->is_loaded());
  EXPECT_EQ(log.entries, Events{"failed:Network unreachable"});
}

TEST_F(AdServiceTest, LoadingAgainWhileLoadingRestartsAndAnswersOnce) {
  log.watch(video());
  video().load(AdRequest{}, "sim-rewarded-0001");
  service().pump(1.0);
  // Restarts the wait at 1.0 s. The first request was due at 1.5 s, the new one is due at 2.5 s on
  // the same clock.
  video().load(AdRequest{}, "sim-rewarded-0001");

  service().pump(1.0);  // the first load would have answered here
  EXPECT_FALSE(video().is_loaded());
  service().pump(0.5);
  // The load has already answered at 2.5 s; this long pump would bring out a second answer if the
  // first request were still pending.
  service().pump(10);
  EXPECT_TRUE(video().is_loaded());
  EXPECT_EQ(log.entries, Events{"loaded"});
}

TEST_F(AdServiceTest, DestroyedBannerReceivesNothingMore) {
  auto banner = service().create_banner("sim-banner-sample", BannerSize::SmartBanner, BannerPosition::Bottom);
  log.watch(*banner);
  banner->load(AdRequest{});
  service().pump(2);
  ASSERT_EQ(log.entries, Events{"loaded"});
  EXPECT_TRUE(banner->is_visible());

  // Starts a second load so that destroy() has a pending answer to discard. The load after
  // destroy() checks the other case, a request made on a banner already gone.
  banner->load(AdRequest{});
  banner->destroy();
  service().pump(2);
  banner->load(AdRequest{});
  service().pump(2);

  EXPECT_EQ(log.entries, Events{"loaded"});
  EXPECT_FALSE(banner->is_loaded());
  EXPECT_FALSE(banner->is_visible());
}

// ---------------------------------------------------------------------------------------
// Showing

TEST_F(AdServiceTest, ShowingAnUnloadedAdvertDoesNothing) {
  auto interstitial = service().create_interstitial("sim-interstitial-0001");
  log.watch(video());
  log.watch(*interstitial);

  video().show();
  interstitial->show();
  // Events arrive only through pump, so the log has to be checked after one; straight after show()
  // it would be empty in any case.
  service().pump(10);

  EXPECT_TRUE(log.entries.empty());
  EXPECT_FALSE(service().showing().active);
}

// A rewarded video asked for before one has loaded shows nothing: the player is told why,
// for a few seconds, and an interstitial that could not show says nothing.
TEST_F(AdServiceTest, AVideoAskedForThatCannotShowTellsThePlayerWhy) {
  // A negative asked_after means that no load is requested at all.
  struct Case {
    const char* what;
    bool failing;
    double asked_after;  // seconds after the load was requested
    const char* said;
  };
  const Case cases[] = {
      {"still loading", false, 0.5, AdService::kNoVideoYet},
      {"the load failed", true, 2, AdService::kNoVideo},
      {"never loaded", false, -1, AdService::kNoVideo},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    AdSettings changed = settings;
    changed.fail_loads = c.failing;
    // A new session per case clears the previous notice and load result, so the order of the cases
    // does not matter.
    service().start_session(changed);
    EXPECT_EQ(service().notice(), "");
    if (c.asked_after >= 0) {
      video().load(AdRequest{}, "sim-rewarded-0001");
      // With a 1.5 s load delay, 0.5 s leaves the load running and 2 s lets it fail.
      pump_for(c.asked_after);
    }
    video().show();
    EXPECT_FALSE(service().showing().active);
    EXPECT_EQ(service().notice(), c.said);
    // Stops 0.1 s before the notice runs out; the 0.2 s below then carries the clock 0.1 s past
    // it. Both margins are wider than a 1/60 s frame, so an overshoot of pump_for cannot blur the
    // result.
    pump_for(AdService::kNoticeSeconds - 0.1);
    EXPECT_EQ(service().notice(), c.said);
    pump_for(0.2);
    EXPECT_EQ(service().notice(), "") << "the notice goes after a few seconds";
  }

  // Loaded after all: the next tap shows the video and the notice goes at once.
  service().start_session(settings);
  video().load(AdRequest{}, "sim-rewarded-0001");
  // Asking too early does not cancel the load: it still completes after the full delay below.
  video().show();
  EXPECT_EQ(service().notice(), AdService::kNoVideoYet);
  pump_for(settings.load_delay);
  ASSERT_TRUE(video().is_loaded());
  video().show();
  EXPECT_TRUE(service().showing().active);
  EXPECT_EQ(service().notice(), "");

  // Starts afresh so that the video still showing cannot be what keeps the interstitial off the
  // screen.
  service().start_session(settings);
  auto interstitial = service().create_interstitial("sim-interstitial-0001");
  interstitial->show();
  EXPECT_EQ(service().notice(), "") << "nobody asked for the interstitial";
}

TEST_F(AdServiceTest, RewardedVideoWatchedToTheEndPaysTheRewardThenCloses) {
  load_video();
  log.watch(video());
  video().show();
  // Checked before any pump: show() itself uses up the loaded advert.
  EXPECT_FALSE(video().is_loaded()) << "a shown advert has to be loaded again";

  service().pump(1.0);
  EXPECT_EQ(log.entries, (Events{"opened", "started"}));
  const auto midway = service().showing();
  EXPECT_TRUE(midway.active);
  EXPECT_TRUE(midway.rewarded);
  EXPECT_DOUBLE_EQ(midway.elapsed, 1.0);
  EXPECT_DOUBLE_EQ(midway.duration, 5.0);
  EXPECT_EQ(midway.unit_id, "sim-rewarded-0001");

  // Brings the total to 4.9 s of a 5 s video; the next 0.2 s crosses the end, where the reward
  // must come before the closing.
  pump_for(3.9);
  EXPECT_EQ(log.entries.size(), 2u) << "no reward before the video's end";
  pump_for(0.2);
  EXPECT_EQ(log.entries, (Events{"opened", "started", "rewarded:joker:3", "closed"}));
  EXPECT_FALSE(service().showing().active);
  EXPECT_FALSE(video().is_loaded());
}

TEST_F(AdServiceTest, RewardedVideoClosedEarlyPaysNothing) {
  load_video();
  log.watch(video());
  video().show();
  service().pump(1.0);
  // Only 1 s has passed, less than skip_after, yet a rewarded video may already be closed; the
  // skip delay holds back interstitials.
  ASSERT_TRUE(service().showing().can_skip);

  service().skip_or_close();
  // The showing ends within the call itself, before the next pump.
  EXPECT_FALSE(service().showing().active);
  service().pump(0.01);
  // Runs far beyond the 5 s length, so a reward still scheduled for the video's natural end would
  // show up in the log.
  service().pump(30);

  EXPECT_EQ(log.entries, (Events{"opened", "started", "closed"}));
}

TEST_F(AdServiceTest, InterstitialCanOnlyBeClosedAfterTheSkipDelay) {
  auto interstitial = service().create_interstitial("sim-interstitial-0001");
  interstitial->load(AdRequest{});
  service().pump(2);
  log.watch(*interstitial);
  interstitial->show();

  service().pump(1.0);
  EXPECT_FALSE(service().showing().can_skip);
  EXPECT_FALSE(service().showing().rewarded);
  service().skip_or_close();
  EXPECT_TRUE(service().showing().active) << "closing before skip_after is ignored";

  // Reaches exactly 2 s, which shows that the limit is inclusive: skipping opens at skip_after,
  // not after it.
  service().pump(1.0);
  EXPECT_TRUE(service().showing().can_skip);
  service().skip_or_close();
  service().pump(0.01);
  // Passes the natural end at 3 s, where a second "closed" would appear if skipping had left the
  // showing on its course.
  service().pump(10);
  EXPECT_EQ(log.entries, (Events{"opened", "closed"}));
}

TEST_F(AdServiceTest, InterstitialRunsItsCourseWithoutStartedOrReward) {
  auto interstitial = service().create_interstitial("sim-interstitial-0001");
  interstitial->load(AdRequest{});
  service().pump(2);
  log.watch(*interstitial);
  interstitial->show();
  // One pump of exactly interstitial_duration is enough to deliver both the opening and the
  // closing.
  service().pump(3);

  EXPECT_EQ(log.entries, (Events{"opened", "closed"}));
  EXPECT_FALSE(service().showing().active);
}

TEST_F(AdServiceTest, SecondFullScreenAdvertWaitsUntilTheFirstIsGone) {
  auto interstitial = service().create_interstitial("sim-interstitial-0001");
  interstitial->load(AdRequest{});
  // The 1.5 s pumped inside load_video() also completes the interstitial's load, since both run on
  // the same service clock.
  load_video();
  video().show();
  interstitial->show();

  EXPECT_EQ(service().showing().unit_id, "sim-rewarded-0001");
  EXPECT_TRUE(interstitial->is_loaded()) << "the refused showing must not use the advert up";
}

// ---------------------------------------------------------------------------------------
// Delivery

TEST_F(AdServiceTest, NothingIsDeliveredOutsidePump) {
  // Zero times make everything due at once, so whatever still waits does so for pump alone and not
  // for the clock.
  AdSettings instant = settings;
  instant.load_delay = 0;
  instant.video_duration = 0;
  configure(instant);
  log.watch(video());
  bool initialized = false;

  service().initialize([&] { initialized = true; });
  video().load(AdRequest{}, "sim-rewarded-0001");
  EXPECT_FALSE(initialized);
  EXPECT_TRUE(log.entries.empty());

  // A pump of zero seconds still delivers what is due.
  service().pump(0);
  EXPECT_TRUE(initialized);
  EXPECT_EQ(log.entries, Events{"loaded"});

  video().show();
  EXPECT_EQ(log.entries, Events{"loaded"});
  // With a zero duration the whole showing, reward included, fits into this one pump.
  service().pump(0);
  EXPECT_EQ(log.entries, (Events{"loaded", "opened", "started", "rewarded:joker:3", "closed"}));
}

TEST_F(AdServiceTest, HandlersRunInSubscriptionOrder) {
  std::string order;
  video().subscribe(AdEvent::Loaded, [&](const AdEventArgs&) { order += "a"; });
  video().subscribe(AdEvent::Loaded, [&](const AdEventArgs&) { order += "b"; });
  video().subscribe(AdEvent::Loaded, [&](const AdEventArgs&) { order += "c"; });
  load_video();
  EXPECT_EQ(order, "abc");
}

TEST_F(AdServiceTest, SubscriptionChangesDuringDeliveryTakeEffectSafely) {
  std::string order;
  // The first handler captures this by reference because the id is known only once the second
  // handler is subscribed, further down.
  SubscriptionId second = 0;
  video().subscribe(AdEvent::Loaded, [&](const AdEventArgs&) {
    order += "a";
    video().unsubscribe(second);
    video().subscribe(AdEvent::Loaded, [&](const AdEventArgs&) { order += "n"; });
  });
  second = video().subscribe(AdEvent::Loaded, [&](const AdEventArgs&) { order += "b"; });
  video().subscribe(AdEvent::Loaded, [&](const AdEventArgs&) { order += "c"; });

  load_video();
  EXPECT_EQ(order, "ac") << "removed handler skipped, new one waits for the next event";

  // In the first round "a" removed "b" and added an "n". In the second round "a", "c" and that "n"
  // run, giving "acn"; "a" also adds another "n", which again has to wait, and unsubscribes an id
  // already gone, which does no harm.
  order.clear();
  load_video();
  EXPECT_EQ(order, "acn");
}

TEST_F(AdServiceTest, HandlerThatUnsubscribesItselfRunsOnce) {
  int calls = 0;
  // Captured by reference and filled in after subscribe returns, so the handler sees its real id
  // when it runs.
  SubscriptionId self = 0;
  self = video().subscribe(AdEvent::Loaded, [&](const AdEventArgs&) {
    ++calls;
    video().unsubscribe(self);
  });
  load_video();
  load_video();
  EXPECT_EQ(calls, 1);
}

TEST_F(AdServiceTest, EverySubscriberOfTheRewardedVideoGetsEveryEvent) {
  EventLog first, second;
  first.watch(video());
  second.watch(service().rewarded_video());
  int twice = 0;
  // The same handler subscribed twice counts as two subscriptions, so one reward raises the
  // counter to 2.
  const Handler count = [&](const AdEventArgs&) { ++twice; };
  video().subscribe(AdEvent::Rewarded, count);
  video().subscribe(AdEvent::Rewarded, count);

  load_video();
  video().show();
  // A single 6 s step outruns the 5 s video and must still deliver each stage, in order.
  service().pump(6);

  const Events expected{"loaded", "opened", "started", "rewarded:joker:3", "closed"};
  EXPECT_EQ(first.entries, expected);
  EXPECT_EQ(second.entries, expected);
  EXPECT_EQ(twice, 2);
}

TEST_F(AdServiceTest, HandlersMayLoadAndShowFromInsideDelivery) {
  AdSettings instant = settings;
  instant.load_delay = 0;
  instant.video_duration = 0;
  configure(instant);
  log.watch(video());
  // Reloads after every showing and shows as soon as loaded: an endless cycle that must
  // advance one step per pump instead of locking up a single pump.
  video().subscribe(AdEvent::Loaded, [](const AdEventArgs&) { video().show(); });
  video().subscribe(AdEvent::Closed, [](const AdEventArgs&) { video().load(AdRequest{}, "sim-rewarded-0001"); });

  // The first pump delivers "loaded", whose handler calls show(). The second delivers the showing
  // from "opened" to "closed", whose handler loads again. The third delivers the new "loaded" and
  // leaves the next showing waiting, which is where the expected log ends.
  video().load(AdRequest{}, "sim-rewarded-0001");
  service().pump(0);
  service().pump(0);
  service().pump(0);

  EXPECT_EQ(log.entries, (Events{"loaded", "opened", "started", "rewarded:joker:3", "closed", "loaded"}));
}

TEST_F(AdServiceTest, DroppedAdvertSilentlyLosesItsPendingEvents) {
  int calls = 0;
  auto interstitial = service().create_interstitial("sim-interstitial-0001");
  interstitial->subscribe(AdEvent::Loaded, [&](const AdEventArgs&) { ++calls; });
  interstitial->load(AdRequest{});
  // Lets the advert go while its load is still pending; the pump below passes the time at which
  // the answer was due.
  interstitial.reset();
  service().pump(5);
  EXPECT_EQ(calls, 0);
}

TEST_F(AdServiceTest, ANewSessionCutsOffEverythingFromBefore) {
  RewardedVideo* const before = &video();
  auto old_interstitial = service().create_interstitial("sim-interstitial-0001");
  int calls = 0;
  video().subscribe(AdEvent::Loaded, [&](const AdEventArgs&) { ++calls; });
  old_interstitial->subscribe(AdEvent::Loaded, [&](const AdEventArgs&) { ++calls; });
  video().load(AdRequest{}, "sim-rewarded-0001");
  old_interstitial->load(AdRequest{});

  service().start_session(settings);
  // Even a load requested after the change of session gets no answer when the advert belongs to
  // the old one.
  old_interstitial->load(AdRequest{});
  service().pump(5);

  // The rewarded video keeps its address across sessions while its handlers and unit id are
  // dropped, so a reference stays usable but has to be subscribed again.
  EXPECT_EQ(&video(), before);
  EXPECT_EQ(calls, 0);
  EXPECT_TRUE(video().unit_id().empty());
  EXPECT_THROW(service().inject("interstitial", AdEvent::Loaded, {}), std::runtime_error);
}

// ---------------------------------------------------------------------------------------
// Script mode

class ScriptedAdServiceTest : public AdServiceTest {
 protected:
  // The base version goes first because it starts the session; the mode is then changed within
  // that session.
  void SetUp() override {
    AdServiceTest::SetUp();
    AdSettings scripted = settings;
    scripted.mode = "script";
    configure(scripted);
  }
};

TEST_F(ScriptedAdServiceTest, NetworkStaysSilentUntilEventsAreInjected) {
  log.watch(video());
  bool initialized = false;
  service().initialize([&] { initialized = true; });
  video().load(AdRequest{}, "sim-rewarded-0001");
  service().pump(100);
  EXPECT_TRUE(initialized) << "initialisation completes in every mode";
  EXPECT_FALSE(video().is_loaded());
  EXPECT_TRUE(log.entries.empty());

  service().inject("rewarded", AdEvent::Loaded, {});
  // No pump comes in between: inject delivers straight away, unlike the events of "auto" mode.
  EXPECT_TRUE(video().is_loaded()) << "injected events are delivered at once";
  video().show();
  EXPECT_TRUE(service().showing().active);
  // 100 s is many times the video's length, yet nothing opens, pays or closes by itself. The
  // showing stays active until the injected Closed ends it.
  service().pump(100);
  EXPECT_EQ(log.entries, Events{"loaded"});

  service().inject("rewarded", AdEvent::Rewarded, AdEventArgs{"", "joker", 3});
  service().inject("rewarded", AdEvent::Closed, {});
  EXPECT_EQ(log.entries, (Events{"loaded", "rewarded:joker:3", "closed"}));
  EXPECT_FALSE(service().showing().active);
}

// Both interstitials are alive, so the choice rests on the order of creation alone.
TEST_F(ScriptedAdServiceTest, InjectGoesToTheNewestAdvertOfThatKind) {
  auto older = service().create_interstitial("sim-interstitial-0001");
  auto newer = service().create_interstitial("sim-interstitial-0002");
  EventLog older_log;
  older_log.watch(*older);
  log.watch(*newer);

  service().inject("interstitial", AdEvent::FailedToLoad, AdEventArgs{"No fill", "", 0});
  service().inject("interstitial", AdEvent::LeavingApplication, {});

  EXPECT_TRUE(older_log.entries.empty());
  EXPECT_EQ(log.entries, (Events{"failed:No fill", "left"}));
}

// "popup" is no kind of advert, "banner" is a kind of which none has been created, and the
// rewarded video exists from the start because the service itself holds it.
TEST_F(ScriptedAdServiceTest, InjectRejectsUnknownOrMissingAdverts) {
  EXPECT_THROW(service().inject("popup", AdEvent::Loaded, {}), std::runtime_error);
  EXPECT_THROW(service().inject("banner", AdEvent::Loaded, {}), std::runtime_error);
  EXPECT_NO_THROW(service().inject("rewarded", AdEvent::Loaded, {}));
}

// ---------------------------------------------------------------------------------------
// Event names

TEST(AdEventNames, RoundTripAndRejectUnknown) {
  // Spells the names out a second time on purpose: a changed name in the code fails here, as
  // injected events and logs depend on the exact text.
  const std::pair<AdEvent, const char*> table[] = {
      {AdEvent::Loaded, "loaded"},     {AdEvent::FailedToLoad, "failed"}, {AdEvent::Opening, "opened"},
      {AdEvent::Started, "started"},   {AdEvent::Rewarded, "rewarded"},   {AdEvent::Closed, "closed"},
      {AdEvent::LeavingApplication, "left"},
  };
  for (const auto& [event, name] : table) {
    EXPECT_STREQ(to_string(event), name);
    EXPECT_EQ(ad_event_from_string(name), event) << name;
  }
  // Matching is exact: a different case, a shortened name and the enumerator's own spelling are
  // all refused, as is an empty name.
  for (const char* unknown : {"", "Loaded", "close", "failedToLoad"})
    EXPECT_THROW(ad_event_from_string(unknown), std::runtime_error) << unknown;
}

// ---------------------------------------------------------------------------------------
// Settings

TEST(AdSettingsParsing, ShippedSettingsUseSimulatedUnits) {
  const AdSettings shipped = load_ad_settings(SKYFRONT_SOURCE_DIR "/content/ads.json");
  EXPECT_EQ(shipped.mode, "auto");
  // Searching backwards from position 0 can match only at the very start, so this is a prefix
  // test.
  for (const std::string& unit : {shipped.interstitial_unit, shipped.rewarded_unit, shipped.banner_unit})
    EXPECT_EQ(unit.rfind("sim-", 0), 0u) << unit;
}

TEST(AdSettingsParsing, MissingKeysKeepDefaultsAndGivenKeysApply) {
  const AdSettings parsed = parse_ad_settings(
      json{{"load_delay", 0.25}, {"fail_loads", true}, {"mode", "script"}, {"reward_type", "life"}}, "test.json");
  EXPECT_DOUBLE_EQ(parsed.load_delay, 0.25);
  EXPECT_TRUE(parsed.fail_loads);
  EXPECT_TRUE(parsed.scripted());
  EXPECT_EQ(parsed.reward_type, "life");
  // From here on the keys were absent from the JSON, so these are the defaults.
  EXPECT_EQ(parsed.fail_message, "No fill");
  EXPECT_DOUBLE_EQ(parsed.video_duration, 5);
  EXPECT_DOUBLE_EQ(parsed.skip_after, 2);
}

// Each message must contain all the listed parts, while its remaining wording may change freely.
TEST(AdSettingsParsing, ErrorsNameTheFileTheKeyAndWhatWasExpected) {
  struct Case {
    json settings;
    std::vector<std::string> message_parts;
  };
  // The cases cover a wrong type, a value out of range, a number where a boolean belongs, a word
  // outside the allowed set, a misspelled key, which is refused instead of ignored, and a document
  // that is not an object.
  const Case cases[] = {
      {json{{"load_delay", "fast"}}, {"ads.json", "load_delay", "non-negative number"}},
      {json{{"video_duration", -1}}, {"ads.json", "video_duration", "non-negative number"}},
      {json{{"fail_loads", 1}}, {"ads.json", "fail_loads", "true or false"}},
      {json{{"rewarded_unit", 7}}, {"ads.json", "rewarded_unit", "a string"}},
      {json{{"mode", "manual"}}, {"ads.json", "mode", "\"auto\" or \"script\""}},
      {json{{"load_dealy", 1}}, {"ads.json", "unknown key", "load_dealy"}},
      {json::array({1, 2}), {"ads.json", "object"}},
  };
  for (const Case& c : cases) {
    try {
      parse_ad_settings(c.settings, "content/ads.json");
      // Reached only if parsing did not throw. It records the failure without leaving the loop, so
      // the remaining cases are still checked.
      ADD_FAILURE() << "accepted " << c.settings.dump();
    } catch (const std::runtime_error& error) {
      const std::string message = error.what();
      for (const std::string& part : c.message_parts)
        EXPECT_NE(message.find(part), std::string::npos) << "\"" << message << "\" lacks " << part;
    }
  }
}

TEST(AdSettingsParsing, UnreadableFileIsNamedInTheError) {
  try {
    load_ad_settings("/nonexistent/skyfront/ads.json");
    ADD_FAILURE() << "a missing file was accepted";
  } catch (const std::runtime_error& error) {
    // The full path is expected, so that the message tells which file could not be read.
    EXPECT_NE(std::string(error.what()).find("/nonexistent/skyfront/ads.json"), std::string::npos);
  }
}

}  // namespace
}  // namespace sf::ads
