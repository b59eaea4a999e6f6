/*
 * Checks which enter, stay and exit events overlapping colliders report as objects move, switch
 * off, change or vanish. A test builds boxes that carry a ContactJournal, runs a frame and
 * compares the lines written since the last Take(), each reading as listener, event and other
 * side. The order of the lines is part of what is checked. The typed tests cover the rules common
 * to both dimensions, and ContactsSceneTest covers scene changes, clones and the two dimensions
 * side by side. Several listeners change the world while contacts are being reported.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "engine/physics/collider.h"
#include "engine/physics/contacts.h"
#include "engine/physics/physics.h"
#include "tests/engine_physics/journal.h"

using engine::SceneObject;
using physics_test::ContactJournal;
using testing::ElementsAre;
using testing::IsEmpty;

namespace {

// The same contact rules hold in both dimensions; each test runs for both.
struct Physics3D {
  using Box = engine::BoxCollider;
  using Round = engine::SphereCollider;
  using Body = engine::Rigidbody;
  // Ends each expected journal line. Since the 2D lines carry " 2D", an event that arrives through
  // the other dimension's callback fails the comparison.
  static constexpr const char* kSuffix = "";
};
struct Physics2D {
  using Box = engine::BoxCollider2D;
  using Round = engine::CircleCollider2D;
  using Body = engine::Rigidbody2D;
  static constexpr const char* kSuffix = " 2D";
};

// The base class depends on Dim, so test bodies must reach its members through this-> and write
// "template" before calls such as GetComponent<...>() on dependent objects.
template <class Dim>
class ContactsTest : public testing::Test, protected physics_test::SceneFixture {
 protected:
  using Box = typename Dim::Box;
  using Body = typename Dim::Body;

  // A unit box at x, heard by a journal.
  SceneObject* Make(const std::string& name, float x, bool body, bool trigger = false) {
    auto* object = SceneObject::Create(name);
    // Boxes one unit wide overlap when their centres are 0.5 apart and are clear of each other at
    // 5.
    object->transform().set_position({x, 0, 0});
    object->AddComponent<Box>()->is_trigger = trigger;
    if (body) object->AddComponent<Body>();
    // Added last here, so a listener that a test attaches afterwards comes behind the journal on
    // the same object.
    object->AddComponent<ContactJournal>(&journal);
    return object;
  }
  // Moves the transform only; the tests see the effect on contacts after the next Frame().
  static void MoveTo(SceneObject* object, float x) { object->transform().set_position({x, 0, 0}); }
  static std::string L(const std::string& line) { return line + Dim::kSuffix; }
};

using Dimensions = testing::Types<Physics3D, Physics2D>;
TYPED_TEST_SUITE(ContactsTest, Dimensions);

// Only the mover has a body, which is enough for both sides to hear of the contact. An overlap
// gives one enter, then a stay for each further frame, and one exit in the first frame apart.
TYPED_TEST(ContactsTest, TriggerEntersStaysAndExitsForBothSides) {
  auto* mover = this->Make("mover", 5, true);
  this->Make("zone", 0, false, true);
  this->Frame();
  EXPECT_THAT(this->Take(), IsEmpty());
  this->MoveTo(mover, 0.5f);
  this->Frame();
  EXPECT_THAT(this->Take(), ElementsAre(this->L("mover:trigger enter zone"),
                                        this->L("zone:trigger enter mover")));
  this->Frame();
  EXPECT_THAT(this->Take(),
              ElementsAre(this->L("mover:trigger stay zone"), this->L("zone:trigger stay mover")));
  this->MoveTo(mover, 5);
  this->Frame();
  EXPECT_THAT(this->Take(),
              ElementsAre(this->L("mover:trigger exit zone"), this->L("zone:trigger exit mover")));
  this->Frame();
  EXPECT_THAT(this->Take(), IsEmpty());
}

// The body is named only where the other side has one: b hears of body a, while a hears of b
// alone.
TYPED_TEST(ContactsTest, CollisionTellsEachSideTheOtherColliderAndBody) {
  this->Make("a", 0, true);
  this->Make("b", 0.5f, false);
  this->Frame();
  EXPECT_THAT(this->Take(),
              ElementsAre(this->L("a:collision enter b"), this->L("b:collision enter a body a")));
}

// The first pair overlaps and one of the two is a trigger, but without a body nothing is reported.
// The compound object stands at x = 10 to keep its body away from that pair.
TYPED_TEST(ContactsTest, PairsWithoutABodyOrOnOneBodyReportNothing) {
  this->Make("a", 0, false);
  this->Make("b", 0.5f, false, true);
  // Two colliders under one body: a compound shape does not touch itself.
  auto* parent = this->Make("parent", 10, true);
  auto* child = SceneObject::Create("child", &parent->transform());
  child->template AddComponent<typename TypeParam::Round>();
  child->template AddComponent<ContactJournal>(&this->journal);
  this->Frame();
  EXPECT_THAT(this->Take(), IsEmpty());
}

// The parent has the body but no collider, and the child the reverse. The event goes to the
// child's listener, and the wall is told of both the child and the parent's body.
TYPED_TEST(ContactsTest, ABodyOnAnAncestorCountsForTheCollider) {
  auto* parent = SceneObject::Create("parent");
  parent->AddComponent<typename TypeParam::Body>();
  auto* child = SceneObject::Create("child", &parent->transform());
  child->template AddComponent<typename TypeParam::Box>();
  child->template AddComponent<ContactJournal>(&this->journal);
  this->Make("wall", 0.5f, false);
  this->Frame();
  EXPECT_THAT(this->Take(), ElementsAre(this->L("child:collision enter wall"),
                                        this->L("wall:collision enter child body parent")));
}

TYPED_TEST(ContactsTest, DisablingAColliderEndsItsContactsAtOnce) {
  this->Make("a", 0, true);
  auto* b = this->Make("b", 0.5f, false, true);
  this->Frame();
  this->Take();
  b->template GetComponent<typename TypeParam::Box>()->set_enabled(false);
  // Taken without a frame in between: the exits are sent from within set_enabled(false). Switching
  // the collider on again is different, as its enter waits for the next step.
  EXPECT_THAT(this->Take(), ElementsAre(this->L("a:trigger exit b"), this->L("b:trigger exit a")));
  this->Frame();
  EXPECT_THAT(this->Take(), IsEmpty());
  b->template GetComponent<typename TypeParam::Box>()->set_enabled(true);
  this->Frame();
  EXPECT_THAT(this->Take(),
              ElementsAre(this->L("a:trigger enter b"), this->L("b:trigger enter a")));
}

// Both b and c overlap a. They have no body, so they form no pair with each other and every line
// involves a.
TYPED_TEST(ContactsTest, ADeactivatedOrDestroyedSideLeavesAnExitForTheOther) {
  this->Make("a", 0, true);
  auto* b = this->Make("b", 0.5f, false, true);
  auto* c = this->Make("c", -0.5f, false, true);
  this->Frame();
  this->Take();
  b->SetActive(false);
  EXPECT_THAT(this->Take(), ElementsAre(this->L("a:trigger exit b")))
      << "b's own listener is inactive with it";
  // The object still takes part in the coming frame. That is why stay comes before exit, and why
  // c, unlike the deactivated b, hears its own exit.
  this->world.Destroy(c);
  this->Frame();
  EXPECT_THAT(this->Take(), ElementsAre(this->L("a:trigger stay c"), this->L("c:trigger stay a"),
                                        this->L("a:trigger exit c"), this->L("c:trigger exit a")))
      << "destroy waits for the end of the frame";
  this->Frame();
  EXPECT_THAT(this->Take(), IsEmpty());
}

TYPED_TEST(ContactsTest, TurningIntoATriggerEndsTheCollisionAndStartsATriggerContact) {
  this->Make("a", 0, true);
  auto* b = this->Make("b", 0.5f, false);
  this->Frame();
  this->Take();
  // A plain field, so the change is noticed only in the next step. That step ends the old contact
  // before it begins one of the new kind.
  b->template GetComponent<typename TypeParam::Box>()->is_trigger = true;
  this->Frame();
  EXPECT_THAT(this->Take(),
              ElementsAre(this->L("a:collision exit b"), this->L("b:collision exit a body a"),
                          this->L("a:trigger enter b"), this->L("b:trigger enter a")));
}

TYPED_TEST(ContactsTest, RemovingTheBodyEndsTheContactOnTheNextStep) {
  auto* a = this->Make("a", 0, true);
  this->Make("b", 0.5f, false);
  this->Frame();
  this->Take();
  this->world.Destroy(a->template GetComponent<typename TypeParam::Body>());
  this->Frame();
  // The exit that b hears names no body, unlike the one in the test before, because the body is
  // gone by then.
  EXPECT_THAT(this->Take(),
              ElementsAre(this->L("a:collision exit b"), this->L("b:collision exit a")));
}

// The disabled journal silences only its own object's side; the contact itself still exists.
TYPED_TEST(ContactsTest, ADisabledListenerHearsNothingButTheOtherSideStillDoes) {
  auto* a = this->Make("a", 0, true);
  this->Make("b", 0.5f, false, true);
  a->template GetComponent<ContactJournal>()->set_enabled(false);
  this->Frame();
  EXPECT_THAT(this->Take(), ElementsAre(this->L("b:trigger enter a")));
}

// Deactivates another object when its own object's trigger contact begins.
class Deactivator : public engine::Behaviour, public engine::ContactListener {
 public:
  // Null means that no object is deactivated.
  SceneObject* victim = nullptr;
  // Both callbacks lead to Hit, so one class serves both typed runs.
  void OnTrigger(engine::ContactPhase phase, engine::Collider*) override { Hit(phase); }
  void OnTrigger2D(engine::ContactPhase phase, engine::Collider2D*) override { Hit(phase); }

 private:
  void Hit(engine::ContactPhase phase) {
    // Only an enter counts, so later stay and exit events do not switch the victim off again.
    if (phase == engine::ContactPhase::Enter && victim) victim->SetActive(false);
  }
};

// The contact with b is reported first, and during that report a's listener deactivates c. The
// enter already due for c must be dropped, and no exit may follow for a contact that nobody was
// told of. The journal of b still gets its line, since its own contact goes on.
TYPED_TEST(ContactsTest, AListenerThatEndsALaterContactStopsItsPendingEvents) {
  auto* a = this->Make("a", 0, true, true);
  this->Make("b", 0.5f, false, true);
  auto* c = this->Make("c", -0.5f, false, true);
  a->template AddComponent<Deactivator>()->victim = c;
  this->Frame();
  EXPECT_THAT(this->Take(), ElementsAre(this->L("a:trigger enter b"), this->L("b:trigger enter a")))
      << "the contact with c ended before it was reported, so nobody hears of it";
  this->Frame();
  EXPECT_THAT(this->Take(), ElementsAre(this->L("a:trigger stay b"), this->L("b:trigger stay a")));
}

// Not typed by dimension: these tests name their 3D and 2D components directly.
class ContactsSceneTest : public testing::Test, protected physics_test::SceneFixture {};

// Replaces the scene, which destroys every object at once, when its object's contact begins.
class SceneChanger : public engine::Behaviour, public engine::ContactListener {
 public:
  void OnTrigger(engine::ContactPhase phase, engine::Collider*) override {
    if (phase == engine::ContactPhase::Enter) engine::World::Get().LoadScene(1, {});
  }
};

// Here the scene changer is added before the journal, so a's journal is called when b and c are
// already destroyed. KeepAlive lets a survive the change, which leaves one object. Contains pins
// down only the line about the lost object and leaves the rest of that frame's journal open.
TEST_F(ContactsSceneTest, AListenerThatChangesTheSceneEndsThePassSafely) {
  auto* a = SceneObject::Create("a");
  a->AddComponent<engine::BoxCollider>()->is_trigger = true;
  a->AddComponent<engine::Rigidbody>();
  a->AddComponent<SceneChanger>();
  a->AddComponent<ContactJournal>(&journal);
  world.KeepAlive(a);
  for (const char* name : {"b", "c"}) {
    auto* other = SceneObject::Create(name);
    other->AddComponent<engine::BoxCollider>();
    other->AddComponent<ContactJournal>(&journal);
  }
  Frame();
  EXPECT_EQ(world.object_count(), 1u);
  EXPECT_THAT(Take(), testing::Contains("a:trigger enter (gone)"))
      << "the listener after the scene change hears of a destroyed other side as null";
  Frame();
  EXPECT_THAT(Take(), IsEmpty());
}

// Both objects stand at the origin and both have a body, so only the difference in dimension can
// keep them from touching.
TEST_F(ContactsSceneTest, TwoDimensionsNeverTouchEachOther) {
  auto* flat = SceneObject::Create("flat");
  flat->AddComponent<engine::BoxCollider2D>();
  flat->AddComponent<engine::Rigidbody2D>();
  flat->AddComponent<ContactJournal>(&journal);
  auto* solid = SceneObject::Create("solid");
  solid->AddComponent<engine::BoxCollider>();
  solid->AddComponent<engine::Rigidbody>();
  solid->AddComponent<ContactJournal>(&journal);
  Frame();
  EXPECT_THAT(Take(), IsEmpty());
}

// The original at x = 5 with radius 2 reaches no further than x = 3, while the copy at x = 2
// reaches the zone's centre. The zone has no body, so the event also shows that the copy received
// the Rigidbody. Neither ball has a journal, which leaves one line.
TEST_F(ContactsSceneTest, ACloneTakesPartWithItsCopiedShape) {
  auto* zone = SceneObject::Create("zone");
  zone->AddComponent<engine::SphereCollider>()->is_trigger = true;
  zone->AddComponent<ContactJournal>(&journal);
  auto* original = SceneObject::Create("ball");
  original->transform().set_position({5, 0, 0});
  original->AddComponent<engine::SphereCollider>()->radius = 2;
  original->AddComponent<engine::Rigidbody>();
  auto* copy = world.Instantiate(*original);
  copy->transform().set_position({2, 0, 0});
  Frame();
  EXPECT_THAT(Take(), ElementsAre("zone:trigger enter ball(Clone)"));
}

}  // namespace
