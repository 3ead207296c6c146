// The consent module: outside and inside a consent region, given and refused, update and form errors, the
// privacy-options form, a stored answer and reset.
#include "sdk/consent.h"

#include <gtest/gtest.h>

#include "tests/sdk/ads_fixture.h"

namespace ks::test {
namespace {

// A null error in the callback means success, so done is kept apart from error to tell a success
// from a callback that has not run yet.
struct Answer {
  bool done = false;
  std::optional<AdError> error;
};

// Runs frames until the update's callback has come, for at most 10 seconds or 600 frames, so
// callers can read the settled status straight after. The error is copied out of the callback's
// pointer, and an empty one means the update went through.
Answer update(AdsWorld& w, ConsentRequestParameters params = {}) {
  Answer a;
  w.consent().update(params, nullptr, [&](const AdError* e) {
    a.done = true;
    if (e) a.error = *e;
  });
  EXPECT_TRUE(w.step_until([&] { return a.done; }, 10.0));
  return a;
}

// Asks for the form; returns the answer slot, filled when the form is done.
std::shared_ptr<Answer> ask(AdsWorld& w) {
  // The callback holds its own share of the slot, so a caller may drop the result, as the trace
  // test does, and the late write still has somewhere to go.
  auto a = std::make_shared<Answer>();
  w.consent().load_and_show_consent_form_if_required(nullptr, [a](const AdError* e) {
    a->done = true;
    if (e) a->error = *e;
  });
  return a;
}

TEST(Consent, OutsideAConsentRegionNothingIsAsked) {
  AdsWorld w(R"({"consent": {"region": "other", "latency": 0.2}})");
  EXPECT_EQ(w.consent().status(), ConsentStatus::Unknown);
  // Until the first update has finished the status is Unknown, and that alone holds ad requests
  // back.
  EXPECT_FALSE(w.consent().can_request_ads());
  EXPECT_FALSE(update(w).error);
  EXPECT_EQ(w.consent().status(), ConsentStatus::NotRequired);
  EXPECT_TRUE(w.consent().can_request_ads());
  // Nobody was asked, yet this reads true: where consent is not required, the module counts it as
  // given.
  EXPECT_TRUE(w.consent().consented());
  EXPECT_EQ(w.consent().privacy_options_requirement(), PrivacyOptionsRequirement::NotRequired);
  auto a = ask(w);
  w.step(0.1);
  EXPECT_TRUE(a->done);
  EXPECT_FALSE(a->error);
  EXPECT_FALSE(w.sdk().screen().form) << "no form";
  Answer privacy;
  w.consent().show_privacy_options_form(nullptr, [&](const AdError* e) {
    privacy.done = true;
    if (e) privacy.error = *e;
  });
  w.step(0.1);
  ASSERT_TRUE(privacy.error);
  EXPECT_EQ(privacy.error->name, "FormNotRequired");
}

// Inside a consent region, the form is shown and either answer lets ads be requested; only "Consent"
// counts as consent for the networks.
TEST(Consent, InsideARegionTheFormDecides) {
  // Each answer gets a world of its own with its own data directory, so the answer stored in the
  // first pass cannot decide the second.
  for (const bool accept : {true, false}) {
    AdsWorld w(R"({"consent": {"region": "eea", "latency": 0.2}})");
    update(w);
    EXPECT_EQ(w.consent().status(), ConsentStatus::Required);
    EXPECT_FALSE(w.consent().can_request_ads());
    auto a = ask(w);
    // The form does not have to be up as soon as it is asked for, so frames are run until it
    // shows, for up to 5 seconds.
    ASSERT_TRUE(w.step_until([&] { return w.consent().form_showing(); }, 5.0));
    EXPECT_TRUE(w.sdk().covers_screen());
    EXPECT_TRUE(w.engine().find_path("AdsSdk/Form/Card/Consent")->active_in_hierarchy());
    std::string why;
    EXPECT_FALSE(w.sdk().close_ad(&why)) << "a form is answered, not closed";
    ASSERT_TRUE(w.sdk().answer_consent(accept, &why)) << why;
    // The callback is held back until a frame runs, so a caller must not expect it to have fired
    // when answer_consent returns.
    EXPECT_FALSE(a->done) << "the answer reaches the game on the next update";
    w.step(0.1);
    EXPECT_TRUE(a->done);
    EXPECT_FALSE(a->error);
    EXPECT_EQ(w.consent().status(), ConsentStatus::Obtained);
    EXPECT_TRUE(w.consent().can_request_ads());
    // This is where the two answers part: after a refusal can_request_ads is still true, but
    // consented is false.
    EXPECT_EQ(w.consent().consented(), accept);
    EXPECT_EQ(w.consent().privacy_options_requirement(), PrivacyOptionsRequirement::Required);

    // The privacy-options form lets the player change the answer.
    Answer privacy;
    w.consent().show_privacy_options_form(nullptr, [&](const AdError*) { privacy.done = true; });
    // No frame runs between the request and the answer, so the privacy-options form must be up as
    // soon as it is asked for. In the pass that accepted first, this answer refuses, and the other
    // way round.
    ASSERT_TRUE(w.sdk().answer_consent(!accept, &why)) << why;
    w.step(0.1);
    EXPECT_TRUE(privacy.done);
    EXPECT_EQ(w.consent().consented(), !accept);

    // A stored answer is kept: after a new update no form is needed; after a reset it is.
    update(w);
    EXPECT_EQ(w.consent().status(), ConsentStatus::Obtained);
    // Reset forgets the answer and the status at once. The region is looked at again only by the
    // next update, which is why the status passes through Unknown before it is Required.
    w.consent().reset();
    EXPECT_EQ(w.consent().status(), ConsentStatus::Unknown);
    update(w);
    EXPECT_EQ(w.consent().status(), ConsentStatus::Required);
  }
}

TEST(Consent, UpdateAndFormErrorsAreReported) {
  {
    // The update itself fails here, so the status never leaves Unknown.
    AdsWorld broken(
        R"({"consent": {"region": "eea", "update_error": "The consent service cannot be reached."}})");
    const Answer a = update(broken);
    ASSERT_TRUE(a.error);
    EXPECT_EQ(a.error->name, "NetworkError");
    EXPECT_EQ(a.error->message, "The consent service cannot be reached.");
    EXPECT_EQ(broken.consent().status(), ConsentStatus::Unknown);
  }
  // Here the update succeeds and only the form fails. The error reaches the callback of the form
  // request, and with no answer given ads stay blocked.
  AdsWorld no_form(R"({"consent": {"region": "eea", "form_error": "The form could not load."}})");
  update(no_form);
  auto f = ask(no_form);
  ASSERT_TRUE(no_form.step_until([&] { return f->done; }, 5.0));
  ASSERT_TRUE(f->error);
  EXPECT_EQ(f->error->name, "FormUnavailable");
  EXPECT_FALSE(no_form.consent().can_request_ads());
}

TEST(Consent, TheDebugGeographyOverridesTheRegion) {
  AdsWorld w(R"({"consent": {"region": "other"}})");
  // The profile's region alone would give NotRequired, as in the first test, so Required can only
  // come from the debug geography.
  update(w, ConsentRequestParameters{.debug_geography = DebugGeography::Eea});
  EXPECT_EQ(w.consent().status(), ConsentStatus::Required);
}

TEST(Consent, TheTraceRecordsTheFlow) {
  AdsWorld w(R"({"consent": {"region": "eea", "latency": 0.1}})");
  update(w);
  ask(w);
  ASSERT_TRUE(w.step_until([&] { return w.consent().form_showing(); }, 5.0));
  w.sdk().answer_consent(false, nullptr);
  std::vector<std::string> whats;
  for (const auto& e : w.events)
    if (e["ev"] == "consent") whats.push_back(e["what"]);
  // No frame has run since the answer, so form_closed is traced within answer_consent itself,
  // ahead of the game's callback. The comparison is exact: an extra, missing or reordered event
  // fails it.
  EXPECT_EQ(whats, (std::vector<std::string>{"update", "updated", "form_shown", "answer", "form_closed"}));
}

}  // namespace
}  // namespace ks::test
