// One instance per terminal: the lock on a pseudo-terminal's device, who is named
// as its holder, and what is left once the holder is gone.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <functional>
#include <string>
#include <vector>

#include "console/terminal/claim.h"

namespace {

// What /proc/PID/fdinfo/FD said of a pseudo-terminal locked by F_OFD_SETLK, on a
// kernel that also gives the inode on a line of its own.
constexpr const char* kLockedPty =
    "pos:\t0\n"
    "flags:\t0104002\n"
    "mnt_id:\t34\n"
    "ino:\t3\n"
    "lock:\t1: OFDLCK ADVISORY  WRITE -1 00:1e:3 0 EOF\n";

TEST(FdinfoLocks, ReadAsTheKernelWritesThem) {
  struct Case {
    const char* fdinfo;
    unsigned int major_number, minor_number;
    ino_t inode;
    bool listed;
  };
  const Case cases[] = {
      {kLockedPty, 0, 0x1e, 3, true},
      {kLockedPty, 0, 0x1e, 31, false},  // the inode is the whole number
      {kLockedPty, 0, 0x1f, 3, false},   // another file system's inode 3
      {kLockedPty, 1, 0x1e, 3, false},
      {"pos:\t0\nflags:\t02\nmnt_id:\t34\n", 0, 0x1e, 3, false},
      // An older kernel: no inode line, a record lock with its holder's pid.
      {"pos:\t0\nflags:\t02\nmnt_id:\t25\nlock:\t1: POSIX  ADVISORY  WRITE 4711 00:19:5 0 EOF\n", 0, 0x19, 5, true},
      // flock(2) and leases do not stand in fcntl's way.
      {"lock:\t1: FLOCK  ADVISORY  WRITE 4711 00:1e:3 0 EOF\n", 0, 0x1e, 3, false},
      {"lock:\t1: LEASE  ACTIVE    READ 4711 00:1e:3 0 EOF\n", 0, 0x1e, 3, false},
      // Another file's lock first.
      {"lock:\t1: OFDLCK ADVISORY  WRITE -1 00:1e:9 0 EOF\nlock:\t2: OFDLCK ADVISORY  WRITE -1 00:1e:3 0 EOF\n", 0,
       0x1e, 3, true},
      // Numbers wider than two digits, as %02x writes them.
      {"lock:\t1: OFDLCK ADVISORY  WRITE -1 103:1a2:77 0 EOF\n", 0x103, 0x1a2, 77, true},
      {"lock:\t1: OFDLCK ADVISORY  WRITE -1 00:1e:3 0 EOF", 0, 0x1e, 3, true},  // no line end
      // Not a lock line, or not whole.
      {"flags:\t00:1e:3\n", 0, 0x1e, 3, false},
      {"xlock:\t1: OFDLCK ADVISORY  WRITE -1 00:1e:3 0 EOF\n", 0, 0x1e, 3, false},
      {"lock:\n", 0, 0x1e, 3, false},
      {"lock:\t1: OFDLCK\n", 0, 0x1e, 3, false},
      {"lock:\t1: OFDLCK ADVISORY  WRITE -1 00:1e: 0 EOF\n", 0, 0x1e, 0, false},
      {"lock:\t1: OFDLCK ADVISORY  WRITE -1 :1e:3 0 EOF\n", 0, 0x1e, 3, false},
      {"lock:\t1: OFDLCK ADVISORY  WRITE -1 00:1e:3x 0 EOF\n", 0, 0x1e, 3, false},
      {"lock:\t1: OFDLCK ADVISORY  WRITE -1 00:1e:-3 0 EOF\n", 0, 0x1e, 3, false},
      // 2^64 + 3 must not wrap round to 3.
      {"lock:\t1: OFDLCK ADVISORY  WRITE -1 00:1e:18446744073709551619 0 EOF\n", 0, 0x1e, 3, false},
      {"lock:\t1: OFDLCK ADVISORY  WRITE -1 10000000000000000:1e:3 0 EOF\n", 0, 0x1e, 3, false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(console::fdinfo_lists_lock(c.fdinfo, makedev(c.major_number, c.minor_number), c.inode), c.listed)
        << c.fdinfo << " for " << std::hex << c.major_number << ":" << c.minor_number << ":" << std::dec << c.inode;
}

class Pty {
 public:
  Pty() {
    master_ = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    char name[128];
    if (master_ < 0 || ::grantpt(master_) != 0 || ::unlockpt(master_) != 0 ||
        ::ptsname_r(master_, name, sizeof name) != 0)
      std::abort();
    name_ = name;
    slave_ = ::open(name, O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (slave_ < 0) std::abort();
  }
  ~Pty() {
    ::close(slave_);
    ::close(master_);
  }
  int slave() const { return slave_; }
  const std::string& name() const { return name_; }

 private:
  int master_ = -1, slave_ = -1;
  std::string name_;
};

std::string in_use_by(pid_t pid) { return "the terminal is in use by vemolarinta, process " + std::to_string(pid); }

TEST(Claim, SecondRefusedWithTheHolderNamed) {
  Pty pty;
  console::TerminalClaim first, second;
  std::string error;
  ASSERT_TRUE(first.claim(pty.slave(), error)) << error;
  ASSERT_TRUE(first.taken());
  // Two descriptions' locks stand in each other's way within one process too.
  EXPECT_FALSE(second.claim(pty.slave(), error));
  EXPECT_EQ(error, in_use_by(::getpid()));
}

TEST(Claim, KeptWhenAnotherDescriptorOfTheDeviceCloses) {
  Pty pty;
  console::TerminalClaim first;
  std::string error;
  ASSERT_TRUE(first.claim(pty.slave(), error)) << error;
  const int other = ::open(pty.name().c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
  ASSERT_GE(other, 0);
  ::close(other);
  console::TerminalClaim second;
  EXPECT_FALSE(second.claim(pty.slave(), error)) << "closing a descriptor of the device let the lock go";
  EXPECT_EQ(error, in_use_by(::getpid()));
}

// As the program runs from a shell: its standard descriptors on the terminal, which
// it opens again by their name to lock a description of its own. A record lock on a
// standard descriptor instead would go with the first other descriptor closed.
TEST(Claim, ByTheNameOfAStandardDescriptorKeptWhenAnotherCloses) {
  Pty pty;
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    for (int fd = 0; fd <= 2; ++fd)
      if (::dup2(pty.slave(), fd) != fd) ::_exit(10);
    console::TerminalClaim first;
    std::string error;
    if (!first.claim(pty.slave(), error) || !first.taken()) ::_exit(11);
    const int other = ::open(pty.name().c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (other < 0) ::_exit(12);
    ::close(other);
    console::TerminalClaim second;
    if (second.claim(pty.slave(), error)) ::_exit(13);
    ::_exit(error == in_use_by(::getpid()) ? 0 : 14);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_NE(WEXITSTATUS(status), 13) << "closing a descriptor of the device let the lock go";
  EXPECT_EQ(WEXITSTATUS(status), 0) << "10: dup2, 11: no claim, 12: no second descriptor, 14: holder not named";
}

TEST(Claim, EndsWithItsHolder) {
  Pty pty;
  std::string error;
  {
    console::TerminalClaim first;
    ASSERT_TRUE(first.claim(pty.slave(), error)) << error;
  }
  console::TerminalClaim second;
  EXPECT_TRUE(second.claim(pty.slave(), error)) << error;
  EXPECT_TRUE(second.taken());
}

TEST(Claim, NothingToClaimOnWhatIsNoTerminal) {
  int ends[2];
  ASSERT_EQ(::pipe(ends), 0);
  console::TerminalClaim claim;
  std::string error;
  EXPECT_TRUE(claim.claim(ends[0], error));
  EXPECT_FALSE(claim.taken());
  EXPECT_EQ(error, "");
  ::close(ends[0]);
  ::close(ends[1]);
}

// As another user, who may not open the device by name and is lent it as the
// standard output, as a shell lends its children the terminal.
class LentDevice : public ::testing::Test {
 protected:
  void SetUp() override {
    if (::geteuid() != 0) GTEST_SKIP() << "becoming another user needs root";
    // As a login leaves a terminal: its user's to read and write, the group's to write.
    ASSERT_EQ(::fchmod(pty_.slave(), 0620), 0);
  }
  void TearDown() override {
    for (const pid_t child : children_) {
      ::kill(child, SIGKILL);
      ::waitpid(child, nullptr, 0);
    }
  }

  // Runs `body` as nobody in a child; returns the child's pid, and in `said`
  // the first line that the child writes on its pipe.
  pid_t as_nobody(const std::function<std::string()>& body, std::string& said) {
    int ends[2];
    if (::pipe(ends) != 0) return -1;
    const pid_t child = ::fork();
    if (child == 0) {
      ::close(ends[0]);
      // Only what a shell would lend: no copy of a description this process locked.
      if (::dup2(pty_.slave(), 1) != 1) ::_exit(1);
      for (int fd = 3; fd < 1024; ++fd)
        if (fd != ends[1]) ::close(fd);
      std::string line;
      if (::setgroups(0, nullptr) != 0 || ::setgid(65534) != 0 || ::setuid(65534) != 0)
        line = "cannot become nobody";
      else if (const int fd = ::open(pty_.name().c_str(), O_RDWR | O_NOCTTY); fd >= 0 || errno != EACCES)
        line = "the device opens by name";
      else
        line = body();
      line += "\n";
      [[maybe_unused]] const ssize_t n = ::write(ends[1], line.data(), line.size());
      // Held until the test ends it: its lock lasts as long as the process.
      for (;;) ::pause();
    }
    ::close(ends[1]);
    if (child > 0) children_.push_back(child);
    said.clear();
    char c = 0;
    // The child answers in milliseconds; 30 s leaves room for a busy machine.
    pollfd wait{ends[0], POLLIN, 0};
    while (::poll(&wait, 1, 30000) == 1 && ::read(ends[0], &c, 1) == 1 && c != '\n') said += c;
    ::close(ends[0]);
    return child;
  }

  static std::string claim_standard_output() {
    static console::TerminalClaim claim;  // kept by the child until it is killed
    std::string error;
    if (!claim.claim(1, error)) return error;
    return claim.taken() ? "taken" : "not taken";
  }

  void end(pid_t child) {
    ::kill(child, SIGKILL);
    ::waitpid(child, nullptr, 0);
    std::erase(children_, child);
  }

  Pty pty_;
  std::vector<pid_t> children_;
};

TEST_F(LentDevice, ClaimedForTheProcessAlone) {
  std::string said;
  const pid_t first = as_nobody(claim_standard_output, said);
  ASSERT_EQ(said, "taken");
  // The second shares the first one's description of the device, as two
  // children of one shell do: its own lock would not stand in its way.
  const pid_t second = as_nobody(claim_standard_output, said);
  EXPECT_EQ(said, in_use_by(first));
  end(second);
  console::TerminalClaim mine;
  std::string error;
  EXPECT_FALSE(mine.claim(pty_.slave(), error));
  EXPECT_EQ(error, in_use_by(first));
  // Killed, the first leaves nothing held, though the description lives on here.
  end(first);
  EXPECT_TRUE(mine.claim(pty_.slave(), error)) << error;
  EXPECT_TRUE(mine.taken());
}

TEST_F(LentDevice, HolderHiddenFromAnotherUser) {
  console::TerminalClaim mine;
  std::string error;
  ASSERT_TRUE(mine.claim(pty_.slave(), error)) << error;
  std::string said;
  as_nobody(claim_standard_output, said);
  EXPECT_EQ(said, "the terminal is in use by vemolarinta, in a process this user cannot see");
}

}  // namespace
