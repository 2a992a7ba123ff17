#include "platform/unlha_binding.h"

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <QByteArray>
#include <optional>
#include <string>

namespace {

const QString kFake = QStringLiteral(PEXRA_TEST_BIN_DIR "/fake/libfake_unlha32.so");
const QString kNoEntry = QStringLiteral(PEXRA_TEST_BIN_DIR "/fake/libno_entry_unlha32.so");

// The fake library's controls, reached through the same loaded copy that the
// binding uses (dlopen of the same file gives the same handle).
struct FakeControls {
  void (*reset)();
  void (*reply)(int32_t, const char*, int32_t);
  int32_t (*callCount)();
  const char* (*command)(int32_t);
  int32_t (*size)(int32_t);
  int32_t (*hwnd)(int32_t);
};

FakeControls controls() {
  void* handle = dlopen(kFake.toUtf8().constData(), RTLD_NOW | RTLD_LOCAL);
  EXPECT_NE(handle, nullptr) << dlerror();
  FakeControls c{};
  c.reset = reinterpret_cast<void (*)()>(dlsym(handle, "fake_unlha_reset"));
  c.reply = reinterpret_cast<void (*)(int32_t, const char*, int32_t)>(dlsym(handle, "fake_unlha_reply"));
  c.callCount = reinterpret_cast<int32_t (*)()>(dlsym(handle, "fake_unlha_call_count"));
  c.command = reinterpret_cast<const char* (*)(int32_t)>(dlsym(handle, "fake_unlha_command"));
  c.size = reinterpret_cast<int32_t (*)(int32_t)>(dlsym(handle, "fake_unlha_size"));
  c.hwnd = reinterpret_cast<int32_t (*)(int32_t)>(dlsym(handle, "fake_unlha_hwnd"));
  c.reset();
  return c;
}

class UnlhaBindingTest : public ::testing::Test {
 protected:
  std::optional<QString> failure;
  platform::UnlhaBinding binding{{QStringLiteral("/nonexistent/libunlha32.so"), kFake},
                                 [this](const QString& message) { failure = message; }};
  FakeControls fake = controls();
};

TEST_F(UnlhaBindingTest, SendsTheCommandAsUtf8WithTheBufferSizeAndNoWindow) {
  const QString command = QStringLiteral("u /home/u/圧縮 テスト/a /home/u/圧縮 テスト/a.txt");
  binding.unlha(command, 120);
  ASSERT_FALSE(failure) << failure->toStdString();
  ASSERT_EQ(fake.callCount(), 1);
  EXPECT_EQ(std::string(fake.command(0)), command.toStdString());
  EXPECT_EQ(fake.size(0), 120);
  EXPECT_EQ(fake.hwnd(0), 0);
}

TEST_F(UnlhaBindingTest, ReadsTheOutputUpToTheFirstNulAndNeverPastTheBuffer) {
  struct Case {
    std::string reply;
    int bufferSize;
    QString expected;
  };
  const Case cases[] = {
      {std::string("一覧\0garbage", 14), 100, QStringLiteral("一覧")},
      {"0123456789ABCDEF", 10, QStringLiteral("0123456789")},  // full buffer, no NUL
      {"", 120, QString()},
  };
  for (const Case& c : cases) {
    fake.reply(7, c.reply.data(), static_cast<int32_t>(c.reply.size()));
    const core::ArchiverReply reply = binding.unlha(QStringLiteral("l a.lzh"), c.bufferSize);
    EXPECT_EQ(reply.result, 7);
    EXPECT_EQ(reply.output, c.expected);
  }
}

TEST_F(UnlhaBindingTest, EveryCallGetsAFreshZeroedBuffer) {
  const std::string longOutput(50, 'x');
  fake.reply(0, longOutput.data(), 50);
  binding.unlha(QStringLiteral("l a"), 100);
  fake.reply(0, "short", 5);  // copies five bytes, adds no NUL
  EXPECT_EQ(binding.unlha(QStringLiteral("l a"), 100).output, QStringLiteral("short"));
}

TEST(UnlhaBindingLoad, AMissingLibraryOrEntryPointIsToldOnceWithTheLibrarysName) {
  for (const QString& candidate : {QStringLiteral("/nonexistent/libunlha32.so"), kNoEntry}) {
    int told = 0;
    QString message;
    platform::UnlhaBinding binding({candidate}, [&](const QString& text) {
      ++told;
      message = text;
    });
    EXPECT_NE(binding.unlha(QStringLiteral("l a.lzh"), 120).result, 0);
    EXPECT_EQ(told, 1);
    EXPECT_TRUE(message.contains(QStringLiteral("libunlha32.so"))) << message.toStdString();
  }
}

}  // namespace
