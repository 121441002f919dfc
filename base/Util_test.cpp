#include "base/Util.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <pthread.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <thread>

#include "base/MD5Helper.h"
#include "base/TestTools.h"
#include "platform/engine/FileUtil.h"

using SorvaBuild::Util;
using SorvaHot::Bytes;
using SorvaTest::TempDir;

namespace {

// A named pipe that gives different bytes to every open: a source whose copy
// can never be verified. Each reader gets one text and end-of-file, and a read
// is counted when the writer meets its reader in open(). Before writing, the
// writer puts a fresh pipe under the name, so the next open can only meet the
// next writer: waiting for the reader's close instead (inotify) is not enough,
// as the close event comes before the reader has left the pipe, and a writer
// that opens in that moment writes its text into the pipe that is going away
// while the next reader waits in open() forever.
class ShiftingSource {
 public:
  explicit ShiftingSource(std::string path) : path_(std::move(path)), spare_(path_ + ".next") {
    if (::mkfifo(path_.c_str(), 0600) != 0) failure_ = "cannot make the pipe " + path_;
    writer_ = std::thread([this] { Serve(); });
    watchdog_ = std::thread([this] { Watch(); });
  }
  // Reads counted; stops the writer and fails the test if the pipe broke down.
  int Finish() {
    stop_ = true;
    int fd = ::open(path_.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);  // releases a writer waiting in open
    writer_.join();
    if (fd >= 0) ::close(fd);
    {
      std::lock_guard<std::mutex> lock(mutex_);
      finished_ = true;
    }
    wake_.notify_all();
    watchdog_.join();
    ::unlink(spare_.c_str());
    std::lock_guard<std::mutex> lock(mutex_);
    if (!failure_.empty()) ADD_FAILURE() << failure_;
    return reads_;
  }
  ~ShiftingSource() {
    if (writer_.joinable()) Finish();
  }

 private:
  void Serve() {
    // A reader that leaves before its text comes shows in the count, not as a killed process.
    sigset_t pipeSignal;
    sigemptyset(&pipeSignal);
    sigaddset(&pipeSignal, SIGPIPE);
    pthread_sigmask(SIG_BLOCK, &pipeSignal, nullptr);
    for (;;) {
      int fd = ::open(path_.c_str(), O_WRONLY | O_CLOEXEC);  // waits for a reader
      if (fd < 0 || stop_) {
        if (fd >= 0) ::close(fd);
        return;
      }
      const bool renewed = ::mkfifo(spare_.c_str(), 0600) == 0 && ::rename(spare_.c_str(), path_.c_str()) == 0;
      const int err = errno;
      int n;
      {
        std::lock_guard<std::mutex> lock(mutex_);
        n = ++reads_;
        if (!renewed) failure_ = "cannot renew the pipe " + path_ + ": " + std::strerror(err);
      }
      wake_.notify_all();
      const std::string content = "read number " + std::to_string(n);
      ssize_t written = ::write(fd, content.data(), content.size());
      (void)written;
      ::close(fd);
      if (!renewed) {
        ::unlink(path_.c_str());  // later opens fail at once instead of waiting for a writer
        return;
      }
    }
  }
  // Turns a reader or writer left waiting in open() into a failure.
  void Watch() {
    std::unique_lock<std::mutex> lock(mutex_);
    for (int seen = -1; !finished_;) {
      seen = reads_;
      if (wake_.wait_for(lock, std::chrono::seconds(30), [&] { return finished_ || reads_ != seen; })) continue;
      failure_ = "no reader and writer met at " + path_ + " for 30 s after read " + std::to_string(reads_);
      stop_ = true;
      // Opening both ends releases either side; the reader then sees end-of-file.
      int r = ::open(path_.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
      int w = ::open(path_.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
      ::unlink(path_.c_str());
      if (w >= 0) ::close(w);
      if (r >= 0) ::close(r);
      return;
    }
  }

  const std::string path_;
  const std::string spare_;
  std::atomic<bool> stop_{false};
  std::mutex mutex_;
  std::condition_variable wake_;
  bool finished_ = false;  // guarded by mutex_
  int reads_ = 0;          // guarded by mutex_
  std::string failure_;    // guarded by mutex_
  std::thread writer_;
  std::thread watchdog_;
};

std::vector<std::string> Names(const std::string& dir) {
  std::vector<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator(dir)) names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

TEST(SafeCopyFile, CopiesOverAnOldTargetAndKeepsTheMode) {
  TempDir dir;
  SorvaTest::WriteFile(dir / "src", std::string(300000, 'q') + "tail");
  ::chmod((dir / "src").c_str(), 0640);
  SorvaTest::WriteFile(dir / "dst", "an older, longer content that must go away entirely........");
  std::string error;
  ASSERT_TRUE(Util::SafeCopyFile(dir / "src", dir / "dst", 2, &error)) << error;
  EXPECT_EQ(Platform::FileUtil::ReadAll(dir / "dst"), std::string(300000, 'q') + "tail");
  struct stat st {};
  ::stat((dir / "dst").c_str(), &st);
  EXPECT_EQ(st.st_mode & 0777, 0640u);
  EXPECT_EQ(Names(dir.path()), (std::vector<std::string>{"dst", "src"}));
}

TEST(SafeCopyFile, AttemptsAreRetryCountPlusTwoAndAFailedCopyLeavesTheTargetAlone) {
  struct Case {
    int maxRetryCount;
    int attempts;
  } cases[] = {{-1, 1}, {0, 2}, {2, 4}};
  for (const auto& c : cases) {
    TempDir dir;
    SorvaTest::WriteFile(dir / "dst", "good old file");
    ShiftingSource source(dir / "src");
    std::string error;
    EXPECT_FALSE(Util::SafeCopyFile(dir / "src", dir / "dst", c.maxRetryCount, &error));
    EXPECT_EQ(source.Finish(), 2 * c.attempts) << c.maxRetryCount;  // each attempt reads the source twice
    EXPECT_EQ(error.rfind("Failed to copy file " + (dir / "src") + " to " + (dir / "dst") + ", md5: ", 0), 0u) << error;
    EXPECT_EQ(Platform::FileUtil::ReadAll(dir / "dst"), "good old file");
    EXPECT_EQ(Names(dir.path()), (std::vector<std::string>{"dst", "src"}));
  }
}

TEST(SafeCopyFile, ReportsCopyErrors) {
  TempDir dir;
  std::string error;
  EXPECT_FALSE(Util::SafeCopyFile(dir / "missing", dir / "dst", 2, &error));
  EXPECT_NE(error.find("No such file"), std::string::npos) << error;
  EXPECT_FALSE(std::filesystem::exists(dir / "dst"));
  SorvaTest::WriteFile(dir / "src", "x");
  EXPECT_FALSE(Util::SafeCopyFile(dir / "src", dir / "no-folder/dst", 0, &error));
  EXPECT_NE(error.find("Could not create"), std::string::npos) << error;
}

TEST(SafeReadBytes, ReadsVerifiedBytesAndCountsAttempts) {
  TempDir dir;
  SorvaTest::WriteFile(dir / "f", std::string("\x00\x01\xFFz", 4));
  auto bytes = Util::SafeReadBytes(dir / "f");
  ASSERT_TRUE(bytes);
  EXPECT_EQ(*bytes, (Bytes{0x00, 0x01, 0xFF, 'z'}));

  std::string error;
  EXPECT_FALSE(Util::SafeReadBytes(dir / "missing", 2, &error));
  EXPECT_NE(error.find("Could not find file"), std::string::npos) << error;

  ShiftingSource source(dir / "pipe");
  EXPECT_FALSE(Util::SafeReadBytes(dir / "pipe", 1, &error));
  EXPECT_EQ(source.Finish(), 2 * 3);
  EXPECT_EQ(error.rfind("Failed to read bytes from " + (dir / "pipe") + ", md5: ", 0), 0u) << error;
}

TEST(SafeDispose, RunsThePreActionThenReleasesAndSwallowsFailures) {
  struct Res {
    std::vector<std::string>* log;
    void Dispose() {
      log->push_back("dispose");
      throw std::runtime_error("dispose failed");
    }
  };
  std::vector<std::string> log;
  Res r{&log};
  Util::SafeDispose(r, [&] {
    log.push_back("pre");
    throw std::runtime_error("pre failed");
  });
  EXPECT_EQ(log, (std::vector<std::string>{"pre", "dispose"}));

  std::unique_ptr<int> missing;
  bool ran = false;
  Util::SafeDispose(missing, [&] { ran = true; });
  EXPECT_FALSE(ran);
  auto owned = std::make_unique<int>(1);
  Util::SafeDispose(owned);
  EXPECT_FALSE(owned);
}

TEST(DoCrypt, MatchesOpensslBothWays) {
  if (!SorvaTest::HaveTool("openssl")) GTEST_SKIP() << "openssl is not installed";
  Bytes iv(16);
  for (int i = 0; i < 16; ++i) iv[i] = static_cast<std::uint8_t>(0xA0 + i);
  for (size_t keyLen : {16u, 24u, 32u}) {
    Bytes key(keyLen);
    for (size_t i = 0; i < keyLen; ++i) key[i] = static_cast<std::uint8_t>(i * 7 + 1);
    const std::string cipher = "openssl enc -aes-" + std::to_string(keyLen * 8) + "-cbc -K " + SorvaTest::Hex(key) + " -iv " + SorvaTest::Hex(iv);
    for (size_t size : {0u, 1u, 15u, 16u, 31u, 32u, 1000u}) {
      Bytes plain(size);
      for (size_t i = 0; i < size; ++i) plain[i] = static_cast<std::uint8_t>(i * 31 + keyLen);
      auto ours = Util::HybridDataCryptor::DoCrypt(true, plain, key, iv);
      ASSERT_TRUE(ours);
      EXPECT_EQ(ours->size(), (size / 16 + 1) * 16);
      const std::string theirs = SorvaTest::RunTool(cipher, std::string(plain.begin(), plain.end()));
      EXPECT_EQ(std::string(ours->begin(), ours->end()), theirs) << keyLen << " " << size;
      const std::string back = SorvaTest::RunTool(cipher + " -d", std::string(ours->begin(), ours->end()));
      EXPECT_EQ(back, std::string(plain.begin(), plain.end()));
      auto decrypted = Util::HybridDataCryptor::DoCrypt(false, Bytes(theirs.begin(), theirs.end()), key, iv);
      ASSERT_TRUE(decrypted);
      EXPECT_EQ(*decrypted, plain);
    }
  }
}

TEST(DoCrypt, BadInputGivesNoResult) {
  Bytes key(16, 1), iv(16, 2), plain(40, 'p');
  auto enc = Util::HybridDataCryptor::DoCrypt(true, plain, key, iv);
  ASSERT_TRUE(enc);
  Bytes damaged = *enc;
  damaged.back() ^= 0x5A;
  Bytes ragged(enc->begin(), enc->end() - 1);
  EXPECT_FALSE(Util::HybridDataCryptor::DoCrypt(false, damaged, key, iv));
  EXPECT_FALSE(Util::HybridDataCryptor::DoCrypt(false, ragged, key, iv));
  EXPECT_FALSE(Util::HybridDataCryptor::DoCrypt(false, Bytes{}, key, iv));
  EXPECT_FALSE(Util::HybridDataCryptor::DoCrypt(true, plain, Bytes(15, 1), iv));
  EXPECT_FALSE(Util::HybridDataCryptor::DoCrypt(true, plain, key, Bytes(8, 2)));
}

TEST(Util, RecordNames) {
  EXPECT_EQ(Util::RUNTIMEDATA_FILENAME, "RuntimeData");
  EXPECT_EQ(Util::RUNTIMEDATA_FILEPATH(), "Assets/SorvaBuild/Resources/RuntimeData.asset");
}

}  // namespace
