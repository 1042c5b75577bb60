// The mediator: order of subscribers, deleting the last occurrence, exact type keys, null
// callbacks, changes during a publish, and subscribers whose object has gone.
#include "UtilFixture.h"

#include "util/DoubleClickCommand.h"
#include "util/Mediator.h"
#include "util/SingleClickCommand.h"

#include <stdexcept>

namespace {
// Every test uses command types of its own, so no subscription leaks between tests.
struct OrderCommand : ICommand {};
struct DuplicateCommand : ICommand {};
struct KeyedCommand : ICommand {};
// Derives from a command that has subscribers of its own, so the same object can be published
// under either its own type or its base type.
struct DerivedClick : SingleClickCommand {};
struct NullCommand : ICommand {};
struct ReentrantCommand : ICommand {};
struct GoneCommand : ICommand {
  int value = 0;
};
struct BindCommand : ICommand {};
struct FreeCommand : ICommand {};

// A plain function cannot capture a local, so the count is global. A adds 1 and B adds 10, so the
// sum tells who ran how often: 11 is one call each, 12 would be A twice and B once.
int g_freeHeard = 0;
void OnFreeA(const FreeCommand&) { g_freeHeard += 1; }
void OnFreeB(const FreeCommand&) { g_freeHeard += 10; }

using Calls = std::vector<std::string>;

// Builds a callback that appends its name to the test's list, so the list shows who was called and
// in what order. The list is captured by reference and must outlive the subscription; the name is
// copied into the callback.
template <class T>
MediatorCallback<T> Note(Calls& calls, std::string name) {
  return MediatorCallback<T>([&calls, name](const T&) { calls.push_back(name); });
}
}  // namespace

TEST_F(UtilTest, SubscribersAreCalledInOrderAndTheEntryGoesWithTheLast) {
  Calls calls;
  // Runs before anything subscribes to this type, so an entry found afterwards could only come
  // from the publish itself.
  Mediator::Publish(OrderCommand{});
  EXPECT_FALSE(Mediator::HasEntry<OrderCommand>()) << "publishing without subscribers creates nothing";

  auto a = Note<OrderCommand>(calls, "A");
  auto b = Note<OrderCommand>(calls, "B");
  Mediator::Subscribe(a);
  Mediator::Subscribe(b);
  Mediator::Publish(OrderCommand{});
  EXPECT_EQ(calls, (Calls{"A", "B"}));

  calls.clear();
  Mediator::DeleteSubscriber(a);
  Mediator::Publish(OrderCommand{});
  EXPECT_EQ(calls, (Calls{"B"}));

  Mediator::DeleteSubscriber(b);
  EXPECT_FALSE(Mediator::HasEntry<OrderCommand>());
  Mediator::DeleteSubscriber(b);  // not subscribed any more: nothing happens
  EXPECT_FALSE(Mediator::HasEntry<OrderCommand>());
}

TEST_F(UtilTest, ASecondSubscriptionIsCalledTwiceAndDeletingRemovesTheLastOne) {
  Calls calls;
  auto a = Note<DuplicateCommand>(calls, "A");
  auto b = Note<DuplicateCommand>(calls, "B");
  // Made from the same lambda as A and B but never subscribed. Deleting it must remove nothing,
  // which shows that callbacks are not matched by the type of the function they hold.
  auto stranger = Note<DuplicateCommand>(calls, "X");
  Mediator::Subscribe(a);
  Mediator::Subscribe(b);
  Mediator::Subscribe(a);
  Mediator::Publish(DuplicateCommand{});
  EXPECT_EQ(calls, (Calls{"A", "B", "A"}));

  calls.clear();
  Mediator::DeleteSubscriber(stranger);
  Mediator::DeleteSubscriber(a);  // the last A goes, the first stays ahead of B
  Mediator::Publish(DuplicateCommand{});
  // The list was A, B, A. Removing the last A leaves A, B; removing the first would have left B,
  // A, so the order tells the two apart.
  EXPECT_EQ(calls, (Calls{"A", "B"}));

  Mediator::DeleteSubscriber(a);
  Mediator::DeleteSubscriber(b);
  EXPECT_FALSE(Mediator::HasEntry<DuplicateCommand>());
}

TEST_F(UtilTest, CommandsReachOnlySubscribersOfTheirExactType) {
  Calls calls;
  auto single = Note<SingleClickCommand>(calls, "single");
  auto dbl = Note<DoubleClickCommand>(calls, "double");
  auto keyed = Note<KeyedCommand>(calls, "keyed");
  Mediator::Subscribe(single);
  Mediator::Subscribe(dbl);
  Mediator::Subscribe(keyed);

  Mediator::Publish(DoubleClickCommand{});
  Mediator::Publish(DerivedClick{});  // no matching by base type
  EXPECT_EQ(calls, (Calls{"double"}));
  calls.clear();
  // Without the explicit argument the type would be deduced as DerivedClick, as in the publish
  // above, and nobody would hear it.
  Mediator::Publish<SingleClickCommand>(DerivedClick{});  // the key is the type argument
  EXPECT_EQ(calls, (Calls{"single"}));

  // These callbacks refer to the local list, so they must be gone before the test returns.
  Mediator::DeleteSubscriber(single);
  Mediator::DeleteSubscriber(dbl);
  Mediator::DeleteSubscriber(keyed);
}

TEST_F(UtilTest, NullCallbacksAreRefusedNamingTheParameter) {
  // The unary plus turns each captureless lambda into a plain function pointer. Lambdas each have
  // a type of their own, and the braced list needs one common type. The cases are a default
  // callback, one made from nullptr and one made from an empty std::function.
  for (auto call : {+[] { Mediator::Subscribe(MediatorCallback<NullCommand>()); },
                    +[] { Mediator::DeleteSubscriber(MediatorCallback<NullCommand>(nullptr)); },
                    +[] { Mediator::Subscribe(MediatorCallback<NullCommand>(std::function<void(const NullCommand&)>())); }}) {
    try {
      call();
      ADD_FAILURE() << "a null callback was accepted";
    } catch (const std::invalid_argument& e) {
      EXPECT_NE(std::string(e.what()).find("callback"), std::string::npos) << e.what();
    }
  }
  // A refused Subscribe must fail before it creates an entry for the type.
  EXPECT_FALSE(Mediator::HasEntry<NullCommand>());
}

TEST_F(UtilTest, ChangesDuringAPublishTakeEffectFromTheNextOne) {
  Calls calls;
  auto late = Note<ReentrantCommand>(calls, "late");
  // Declared first and assigned afterwards, because the lambda has to name the callback that holds
  // it. It captures the variable by reference and reads it only when published, by which time it
  // is assigned.
  MediatorCallback<ReentrantCommand> self;
  self = MediatorCallback<ReentrantCommand>([&](const ReentrantCommand&) {
    calls.push_back("self");
    Mediator::DeleteSubscriber(self);
    Mediator::Subscribe(late);
  });
  auto after = Note<ReentrantCommand>(calls, "after");
  Mediator::Subscribe(self);
  Mediator::Subscribe(after);

  Mediator::Publish(ReentrantCommand{});
  EXPECT_EQ(calls, (Calls{"self", "after"})) << "the subscribers at the moment of publishing";
  calls.clear();
  Mediator::Publish(ReentrantCommand{});
  // The first publish ran over self, after. During it self removed itself and late joined at the
  // end, so this one runs over after, late.
  EXPECT_EQ(calls, (Calls{"after", "late"}));

  Mediator::DeleteSubscriber(after);
  Mediator::DeleteSubscriber(late);
  EXPECT_FALSE(Mediator::HasEntry<ReentrantCommand>());
}

// A component that listens through a bound method.
class Listener : public Component {
 public:
  // OnGone adds the command's value, OnBind adds 1 and OnOther adds 100, so the total shows which
  // method ran.
  int heard = 0;
  void OnGone(const GoneCommand& command) { heard += command.value; }
  void OnBind(const BindCommand&) { ++heard; }
  void OnOther(const BindCommand&) { heard += 100; }
};

TEST_F(UtilTest, ASubscriptionEndsWithItsObjectAndIsNeverCalledAfter) {
  GameObject& owner = GameObject::Create("Listener");
  Listener& listener = owner.AddComponent<Listener>();
  int lambdaCalls = 0;
  Mediator::Subscribe(MediatorCallback<GoneCommand>::Bind(listener, &Listener::OnGone));
  // Tied to the object only by the owner passed in, since the lambda itself never touches it. It
  // must still fall silent when the object goes.
  Mediator::Subscribe(MediatorCallback<GoneCommand>(owner, [&](const GoneCommand&) { ++lambdaCalls; }));
  int freeCalls = 0;
  // Has no owner, so nothing ends it but the DeleteSubscriber at the end of the test.
  auto free = MediatorCallback<GoneCommand>([&](const GoneCommand&) { ++freeCalls; });
  Mediator::Subscribe(free);

  GoneCommand command;
  command.value = 3;
  Mediator::Publish(command);
  EXPECT_EQ(listener.heard, 3);
  EXPECT_EQ(lambdaCalls, 1);

  Destroy(owner);
  engine.Frame(kStep);  // the listener's memory is gone now
  Mediator::Publish(command);  // under AddressSanitizer a call through it would fail here
  EXPECT_EQ(lambdaCalls, 1);
  EXPECT_EQ(freeCalls, 2) << "free callbacks are always called";
  EXPECT_EQ(Mediator::SubscriberCount<GoneCommand>(), 1) << "the two bound to the object ended with it";

  Mediator::DeleteSubscriber(free);
}

TEST_F(UtilTest, BindingsOfTheSameObjectAndMethodAreOneSubscriber) {
  Listener& listener = GameObject::Create("Listener").AddComponent<Listener>();
  Listener& other = GameObject::Create("Other").AddComponent<Listener>();
  Mediator::Subscribe(MediatorCallback<BindCommand>::Bind(listener, &Listener::OnBind));
  Mediator::Subscribe(MediatorCallback<BindCommand>::Bind(listener, &Listener::OnOther));

  // Two bindings built separately compare equal, so a caller can unsubscribe with a fresh one and
  // need not keep the first.
  EXPECT_TRUE(MediatorCallback<BindCommand>::Bind(listener, &Listener::OnBind) ==
              MediatorCallback<BindCommand>::Bind(listener, &Listener::OnBind));
  EXPECT_FALSE(MediatorCallback<BindCommand>::Bind(listener, &Listener::OnBind) ==
               MediatorCallback<BindCommand>::Bind(other, &Listener::OnBind));

  Mediator::DeleteSubscriber(MediatorCallback<BindCommand>::Bind(other, &Listener::OnBind));  // not subscribed
  Mediator::DeleteSubscriber(MediatorCallback<BindCommand>::Bind(listener, &Listener::OnBind));
  Mediator::Publish(BindCommand{});
  // Had OnBind stayed subscribed, the sum would be 101; had both gone, 0.
  EXPECT_EQ(listener.heard, 100) << "only the other method is left";
  Mediator::DeleteSubscriber(MediatorCallback<BindCommand>::Bind(listener, &Listener::OnOther));
  EXPECT_FALSE(Mediator::HasEntry<BindCommand>());
}

TEST_F(UtilTest, APlainFunctionIsFoundAgainByDeleteSubscriber) {
  // The counter is global and would otherwise carry over when the test is repeated in one process.
  g_freeHeard = 0;
  Mediator::Subscribe<FreeCommand>(&OnFreeA);
  Mediator::Subscribe<FreeCommand>(OnFreeB);
  Mediator::Subscribe<FreeCommand>(&OnFreeA);
  EXPECT_TRUE(MediatorCallback<FreeCommand>(&OnFreeA) == MediatorCallback<FreeCommand>(OnFreeA));
  EXPECT_FALSE(MediatorCallback<FreeCommand>(&OnFreeA) == MediatorCallback<FreeCommand>(&OnFreeB));
  EXPECT_FALSE(MediatorCallback<FreeCommand>(&OnFreeA) ==
               MediatorCallback<FreeCommand>([](const FreeCommand&) { g_freeHeard += 100; }));

  Mediator::DeleteSubscriber<FreeCommand>(&OnFreeA);  // a new callback of the same function
  EXPECT_EQ(Mediator::SubscriberCount<FreeCommand>(), 2) << "one occurrence of A went";
  Mediator::Publish(FreeCommand{});
  EXPECT_EQ(g_freeHeard, 11) << "A once (its first subscription), then B";
  Mediator::DeleteSubscriber<FreeCommand>(OnFreeA);
  Mediator::DeleteSubscriber<FreeCommand>(&OnFreeB);
  EXPECT_FALSE(Mediator::HasEntry<FreeCommand>());
}
