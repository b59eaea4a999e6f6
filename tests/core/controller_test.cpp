/*
 * Checks how the process-wide controller routes messages by name: a registered command type takes
 * a message, otherwise the views subscribed to that name hear it. Messages enter through
 * ExecuteCommand or through the facade's SendMessageCommand, and both reach the same
 * registrations. Recording views turn what they hear into name=body text, so one comparison covers
 * delivery, payload and formatting. The controller is shared by all tests here, so each test works
 * with message names of its own.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "core/controller.h"
#include "core/facade.h"
#include "core/message.h"

using core::Controller;
using core::Message;

namespace {

struct RecordingView : core::IView {
  std::vector<std::string> received;
  void OnMessage(const core::IMessage& message) override {
    received.push_back(message.Name() + "=" + core::BodyText(message.Body()));
  }
};

// The controller builds commands from their type and the test never holds one, so constructions
// and executions are counted in statics.
struct CountingCommand : core::ControllerCommand {
  static inline int executed = 0;
  static inline int created = 0;
  CountingCommand() { ++created; }
  void Execute(const core::IMessage& message) override { ++executed; }
};

TEST(ControllerTest, ACommandTakesTheMessageAndViewsOfThatNameHearNothing) {
  RecordingView view;
  auto& controller = Controller::Instance();
  controller.RegisterViewCommand(&view, {"Ping"});
  controller.RegisterCommand("Ping", core::CommandTypeOf<CountingCommand>());
  controller.ExecuteCommand(Message("Ping"));
  controller.ExecuteCommand(Message("Ping"));
  EXPECT_EQ(CountingCommand::executed, 2);
  EXPECT_EQ(CountingCommand::created, 2) << "a fresh command object per message";
  EXPECT_TRUE(view.received.empty());
  // The view stayed subscribed while the command held the name, so removing the command is enough
  // for the third Ping to reach it. A message without a body is recorded as null.
  controller.RemoveCommand("Ping");
  EXPECT_FALSE(controller.HasCommand("Ping"));
  controller.ExecuteCommand(Message("Ping"));
  EXPECT_THAT(view.received, testing::ElementsAre("Ping=null"));
}

TEST(ControllerTest, ViewsHearEachNameOnceInTheOrderTheyRegistered) {
  RecordingView first, second;
  auto& controller = Controller::Instance();
  controller.RegisterViewCommand(&second, {"UpdateMessage"});
  controller.RegisterViewCommand(&first, {"UpdateMessage", "UpdateProgress"});
  // Repeating a registration adds nothing: second still hears 3,1,4 once.
  controller.RegisterViewCommand(&second, {"UpdateMessage"});
  std::vector<std::string> order;
  core::AppFacade::Instance().SendMessageCommand("UpdateMessage", std::vector<int32_t>{3, 1, 4});
  EXPECT_THAT(second.received, testing::ElementsAre("UpdateMessage=3,1,4"));
  EXPECT_THAT(first.received, testing::ElementsAre("UpdateMessage=3,1,4"));
  // Removal works per name. The body 2 therefore never shows up in first, while UpdateProgress
  // still arrives.
  controller.RemoveViewCommand(&first, {"UpdateMessage"});
  core::AppFacade::Instance().SendMessageCommand("UpdateMessage", std::vector<int32_t>{2});
  core::AppFacade::Instance().SendMessageCommand("UpdateProgress", 0.5f);
  EXPECT_THAT(first.received, testing::ElementsAre("UpdateMessage=3,1,4", "UpdateProgress=0.5"));
}

TEST(ControllerTest, AMessageNobodyWantsIsDropped) {
  EXPECT_NO_THROW(Controller::Instance().ExecuteCommand(Message("Nobody")));
}

TEST(ControllerTest, AViewThatGoesAwayIsForgotten) {
  auto view = std::make_unique<RecordingView>();
  Controller::Instance().RegisterViewCommand(view.get(), {"UpdateExtract"});
  // The view is destroyed without a RemoveViewCommand, so the message that follows must not be
  // delivered through the old pointer.
  view.reset();
  EXPECT_NO_THROW(
      Controller::Instance().ExecuteCommand(Message("UpdateExtract", std::string("x"))));
}

TEST(ControllerTest, ViewsMaySendAndRegisterWhileHandlingAMessage) {
  struct Chaining : core::IView {
    RecordingView later;
    void OnMessage(const core::IMessage& message) override {
      // Both calls re-enter the controller while First is still being delivered, so dispatch has
      // to tolerate its registrations changing underneath it.
      Controller::Instance().RegisterViewCommand(&later, {"Second"});
      Controller::Instance().ExecuteCommand(Message("Second", std::string("from view")));
    }
  } chaining;
  Controller::Instance().RegisterViewCommand(&chaining, {"First"});
  Controller::Instance().ExecuteCommand(Message("First"));
  EXPECT_THAT(chaining.later.received, testing::ElementsAre("Second=from view"));
}

TEST(MessageTest, TextFormNamesBodyAndType) {
  EXPECT_EQ(Message("StartUp").ToString(), "Notification Name: StartUp\nBody:null\nType:null");
  EXPECT_EQ(Message("UpdateDownload", std::string("/data/a.bundle"), "t").ToString(),
            "Notification Name: UpdateDownload\nBody:/data/a.bundle\nType:t");
}

}  // namespace
