#include "platform/kit/app/event_binding.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/xbase/error.h"

namespace kit {
namespace {

// A window-like object whose handler methods are registered by name.
class Binder : public xbase::Object {
 public:
  Binder() : Object(Class()) {}
  static std::shared_ptr<const xbase::ClassInfo> Class() {
    static const auto info = xbase::ClassBuilder<Binder>("BINDER")
                                 .Method("CheckSave",
                                         [](xbase::Object& self, std::span<const xbase::Value> args) {
                                           static_cast<Binder&>(self).received.assign(args.begin(), args.end());
                                           return xbase::Value::Logical(false);
                                         })
                                 .Build();
    return info;
  }
  std::vector<xbase::Value> received;
};

TEST(EventBindingTest, NamedHandlerIsFoundOnTheBinderWithSenderFirstAndAnswerReturned) {
  auto binder = std::make_shared<Binder>();
  auto sender = xbase::NewObject();
  EventTable events;
  events.Assign("OnCheckState", Handler::Method(binder, "checksave"));

  EXPECT_TRUE(events.IsAssigned("ONCHECKSTATE"));
  EXPECT_FALSE(events.IsAssigned("OnClick"));
  xbase::Value args[] = {xbase::Value::Integer(7)};
  xbase::Value answer = events.Raise("oncheckstate", xbase::Value::FromObject(sender), args);

  ASSERT_TRUE(answer.is_logical());
  EXPECT_FALSE(answer.logical());
  ASSERT_EQ(binder->received.size(), 2u);
  EXPECT_EQ(&binder->received[0].object(), sender.get());
  EXPECT_EQ(binder->received[1].number(), 7);
}

TEST(EventBindingTest, BlockHandlerReceivesTheSenderAndUnassignedEventAnswersNil) {
  EventTable events;
  EXPECT_TRUE(events.Raise("OnClick", xbase::Value::Text("sender")).is_nil());

  events.Assign("OnClick", Handler::Block(xbase::Value::FromBlock(xbase::MakeNativeBlock(
                               [](std::span<const xbase::Value> args) { return xbase::Value::Text(args[0].text() + "!"); }))));
  EXPECT_EQ(events.Raise("OnClick", xbase::Value::Text("sender")).text(), "sender!");

  events.Assign("OnClick", Handler());
  EXPECT_FALSE(events.IsAssigned("OnClick"));
}

TEST(EventBindingTest, MissingMethodOrVanishedBinderRaisesARunTimeError) {
  EventTable events;
  auto binder = std::make_shared<Binder>();
  events.Assign("OnClick", Handler::Method(binder, "NoSuchMethod"));
  EXPECT_THROW(events.Raise("OnClick", {}), xbase::Error);

  events.Assign("OnClick", Handler::Method(binder, "CheckSave"));
  binder.reset();
  EXPECT_THROW(events.Raise("OnClick", {}), xbase::Error);
}

}  // namespace
}  // namespace kit
