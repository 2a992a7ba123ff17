/*
 * Checks how commands reach an unlha32 library loaded at run time and how its answers come back.
 * UnlhaBinding takes a list of candidate paths and a callback for load failures; each call then
 * yields a result number and the output as text. The fixture works with a fake library that
 * records commands and plays back a prepared reply. The tests after it use a fake that reports
 * progress, the real library, and candidates that cannot serve.
 */
#include "platform/unlha_binding.h"

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <QByteArray>
#include <optional>
#include <string>

#include "pexra/fake_library.h"
#include "unlha/scratch_dir.h"

namespace {

using testsupport::FakeLibrary;

// The binding does the same whatever the call does.
constexpr core::ArchiverAction kAnyAction = core::ArchiverAction::List;

const QString kNoEntry = QStringLiteral(PEXRA_TEST_BIN_DIR "/fake/libno_entry_unlha32.so");

class UnlhaBindingTest : public ::testing::Test {
 protected:
  // Declared before the binding, whose callback writes to it: members are built in this order, so
  // it exists even if a failure is told during construction.
  std::optional<QString> failure;
  // The first path does not exist, so each test of this fixture also relies on the binding moving
  // on to the second candidate.
  platform::UnlhaBinding binding{{QStringLiteral("/nonexistent/libunlha32.so"), testsupport::fakeLibraryPath()},
                                 [this](const QString& message) { failure = message; }};
  FakeLibrary fake;
};

TEST_F(UnlhaBindingTest, SendsTheCommandAsUtf8WithTheBufferSizeAndNoWindow) {
  const QString command = QStringLiteral("u /home/u/圧縮 テスト/a /home/u/圧縮 テスト/a.txt");
  binding.unlha(command, 120, kAnyAction);
  ASSERT_FALSE(failure) << failure->toStdString();
  ASSERT_EQ(fake.commands(), std::vector<std::string>{command.toStdString()});
  EXPECT_EQ(fake.size(0), 120);
  EXPECT_EQ(fake.hwnd(0), 0);
}

TEST_F(UnlhaBindingTest, ReadsTheOutputUpToTheFirstNulAndNeverPastTheBuffer) {
  struct Case {
    std::string reply;
    int bufferSize;
    QString expected;
  };
  // The first reply needs its explicit length, as a plain literal would end at the NUL: 6 bytes of
  // UTF-8 text, the NUL and 7 more make 14. In the second, 16 characters meet a buffer of 10 and
  // only the first 10 come back.
  const Case cases[] = {
      {std::string("一覧\0garbage", 14), 100, QStringLiteral("一覧")},
      {"0123456789ABCDEF", 10, QStringLiteral("0123456789")},  // full buffer, no NUL
      {"", 120, QString()},
  };
  for (const Case& c : cases) {
    fake.reply(7, c.reply);
    const core::ArchiverReply reply = binding.unlha(QStringLiteral("l a.lzh"), c.bufferSize, kAnyAction);
    EXPECT_EQ(reply.result, 7);
    EXPECT_EQ(reply.output, c.expected);
  }
}

TEST_F(UnlhaBindingTest, EveryCallGetsAFreshZeroedBuffer) {
  fake.reply(0, std::string(50, 'x'));
  binding.unlha(QStringLiteral("l a"), 100, kAnyAction);
  fake.reply(0, "short");  // copies five bytes, adds no NUL
  // A buffer reused without clearing would still hold the 50 x's and answer "shortxxx...".
  EXPECT_EQ(binding.unlha(QStringLiteral("l a"), 100, kAnyAction).output, QStringLiteral("short"));
}

// A library with UnlhaWithReport: the whole report, whatever the buffer size,
// and the progress told through the same call.
TEST(UnlhaBindingWholeReport, ComesWholeWithProgress) {
  // Loading the same file twice yields the same library in memory, so what is set through this
  // handle also applies to the copy the binding uses.
  void* slow = dlopen(PEXRA_TEST_BIN_DIR "/fake/libslow_unlha32.so", RTLD_NOW | RTLD_LOCAL);
  ASSERT_NE(slow, nullptr) << dlerror();
  const auto set = reinterpret_cast<void (*)(int32_t, int32_t, const char*)>(dlsym(slow, "slow_unlha_set"));
  std::string report;
  // Each line takes 41 bytes in UTF-8, so the report has 410, well beyond the buffer size of 120
  // passed below.
  for (int i = 0; i < 10; ++i) report += "書き込みエラー: /data/資料" + std::to_string(i) + ".txt\n";
  set(100, UNLHA_E_WRITE, report.c_str());
  platform::UnlhaBinding binding({QStringLiteral(PEXRA_TEST_BIN_DIR "/fake/libslow_unlha32.so")},
                                 [](const QString& message) { FAIL() << message.toStdString(); });
  int told = 0;
  const core::ArchiverReply reply =
      binding.call(QStringLiteral("a /data/arc /data/*.*"), 120, [&](const QString& member, uint64_t, uint64_t) {
        EXPECT_EQ(member, QStringLiteral("フォルダ/メモ.txt"));
        ++told;
        return false;
      });
  EXPECT_TRUE(binding.reportsProgress());
  EXPECT_EQ(reply.result, UNLHA_E_WRITE);
  EXPECT_EQ(reply.output, QString::fromStdString(report));
  EXPECT_GT(told, 0);
  dlclose(slow);
}

// The real library hands over its whole report, whatever the buffer size.
TEST(UnlhaBindingRealLibrary, AListingLongerThanTheBufferComesWhole) {
  testsupport::ScratchDir scratch;
  QString files;
  for (int i = 0; i < 200; ++i) {
    const std::string name = "長い名前の資料 " + std::to_string(i) + ".txt";
    testsupport::writeFile(scratch / name, "data");
    files += u' ' + QString::fromStdString((scratch / name).string());
  }
  platform::UnlhaBinding binding({QStringLiteral(PEXRA_BIN_DIR "/") + platform::kLibraryFileName},
                                 [](const QString& message) { FAIL() << message.toStdString(); });
  const QString archive = QString::fromStdString((scratch / "many.lzh").string());
  ASSERT_EQ(binding.unlha(QStringLiteral("a ") + archive + files, 120, core::ArchiverAction::Pack).result, UNLHA_OK);
  const core::ArchiverReply listing = binding.unlha(QStringLiteral("l ") + archive, 10000, kAnyAction);
  EXPECT_EQ(listing.result, UNLHA_OK);
  // Counted in UTF-8 bytes, the unit of the buffer: the listing could not have fitted. The checks
  // that follow show that it was not shortened, that the last member is there and that the final
  // line is complete.
  EXPECT_GT(listing.output.toUtf8().size(), 10000);
  EXPECT_FALSE(listing.output.contains(QStringLiteral("省略")));
  EXPECT_TRUE(listing.output.contains(QStringLiteral("長い名前の資料 199.txt")));
  EXPECT_TRUE(listing.output.endsWith(u'\n'));
}

TEST(UnlhaBindingLoad, AMissingLibraryOrEntryPointIsToldOnceWithTheLibrarysName) {
  // One path is absent; the other is a library that lacks the entry point.
  for (const QString& candidate : {QStringLiteral("/nonexistent/libunlha32.so"), kNoEntry}) {
    int told = 0;
    QString message;
    platform::UnlhaBinding binding({candidate}, [&](const QString& text) {
      ++told;
      message = text;
    });
    // The call still returns, with a result other than 0, so a caller cannot mistake it for
    // success.
    EXPECT_NE(binding.unlha(QStringLiteral("l a.lzh"), 120, kAnyAction).result, 0);
    EXPECT_EQ(told, 1);
    // The second candidate's file name, libno_entry_unlha32.so, does not contain this text, so the
    // message has to give the library's usual name and not just the path tried.
    EXPECT_TRUE(message.contains(QStringLiteral("libunlha32.so"))) << message.toStdString();
  }
}

}  // namespace
