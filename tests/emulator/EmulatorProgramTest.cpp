// The emulator as a game's own tests run it: the installed program, stocked from a file.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <thread>

#include "support/EmulatorFixture.h"
#include "support/TempDirectory.h"

namespace zorvan {
namespace {

// The emulator program, running until the test ends; its output goes to a file.
class EmulatorProgram {
 public:
  // Forks; the child sends its standard output and error to the file and becomes the emulator,
  // while the parent returns at once without knowing whether that worked. A failed start shows
  // later, as an early end in waitForListening() or as status 127.
  EmulatorProgram(const std::vector<std::string>& arguments, const std::string& output) : output_(output) {
    pid_ = fork();
    if (pid_ == 0) {
      // O_TRUNC matters where several runs share one log: without it the tail of a longer, earlier
      // message could remain behind a shorter new one.
      int fd = ::open(output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
      dup2(fd, 1);
      dup2(fd, 2);
      // The pointers borrow the strings of `arguments`, which last until execv() replaces the
      // process; execv() needs the null pointer at the end.
      std::vector<char*> argv{const_cast<char*>(ZORVAN_EMULATOR_PROGRAM)};
      for (const auto& a : arguments) argv.push_back(const_cast<char*>(a.c_str()));
      argv.push_back(nullptr);
      execv(argv[0], argv.data());
      // Reached when execv() failed. _exit() leaves out the exit handlers and buffered output
      // inherited from the test process, which exit() would run and flush a second time.
      _exit(127);
    }
  }
  ~EmulatorProgram() {
    // A child that was already waited for is left alone, because its process id may by then belong
    // to another process.
    if (pid_ > 0 && !ended_) {
      kill(pid_, SIGTERM);
      waitpid(pid_, nullptr, 0);
    }
  }
  std::string output() const {
    std::ifstream in(output_);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  // The base address it listens on, once it says so; empty when it ended first or took too long.
  std::string waitForListening() {
    // 600 rounds of 50 ms make a limit of about 30 seconds.
    for (int i = 0; i < 600; ++i) {
      auto text = output();
      if (auto at = text.find("listening on "); at != std::string::npos) {
        auto end = text.find('\n', at);
        // The line counts once its newline is in the file, since a half-written one would give a
        // cut address. 13 is the length of "listening on "; for "listening on X\n" at 0 the
        // newline is at 14, which leaves one character, "X".
        if (end != std::string::npos) return text.substr(at + 13, end - at - 13);
      }
      // The status is stored here because a child can be waited for once; exitStatus() then
      // answers from status_ instead of waiting again.
      if (waitpid(pid_, &status_, WNOHANG) == pid_) {
        ended_ = true;
        return {};
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return {};
  }
  // Its exit status, waiting for it to end.
  int exitStatus() {
    if (!ended_) waitpid(pid_, &status_, 0);
    ended_ = true;
    // -1 stands for an end by a signal, which has no exit status.
    return WIFEXITED(status_) ? WEXITSTATUS(status_) : -1;
  }

 private:
  std::string output_;
  pid_t pid_ = -1;
  int status_ = 0;
  bool ended_ = false;
};

class EmulatorProgramTest : public testing::EmulatorFixture {
 protected:
  Value call(const std::string& method, const std::string& url, const std::optional<Value>& body = std::nullopt) {
    std::optional<Value> answer;
    std::optional<Error> error;
    bool done = false;
    connection_->execute(url, std::nullopt, body, method, [&](const std::optional<Value>& d, const std::optional<Error>& e) {
      answer = d;
      error = e;
      done = true;
    });
    EXPECT_TRUE(waitFor(done)) << url;
    EXPECT_FALSE(error) << url << ": " << (error ? error->localizedDescription() : "");
    return answer.value_or(Value());
  }

  testing::TempDirectory directory_;
};

TEST_F(EmulatorProgramTest, ServesTheStoreParametersAndFaultsOfItsConfigurationFile) {
  auto config = directory_.write("config.json", R"({
    "store": {"products": [
      {"product_id": "gems_100", "title": "100 gems", "description": "A pouch of gems", "price": "0.99",
       "price_locale": "de_DE@currency=EUR"},
      {"product_id": "no_ads", "title": "No ads", "price": "4.99", "price_locale": "en_US", "consumable": false}]},
    "parameters": {"MyGame": {"difficulty": "hard"}},
    "faults": [{"path": "/params/api/get/Other_ios_params", "status": 503, "code": 77, "message": "down", "times": 1}]
  })");
  // Port 0 lets the system choose a free port, so the address has to be read from the program's
  // output.
  EmulatorProgram program({"--port", "0", "--config", config}, directory_.path() + "/out.log");
  const std::string base = program.waitForListening();
  ASSERT_FALSE(base.empty()) << program.output();

  Value products = call("POST", base + "/store/products", Value{{"product_ids", {"gems_100", "no_ads", "gold"}}});
  ASSERT_TRUE(products.contains("products")) << products.dump();
  ASSERT_EQ(products["products"].size(), 2u) << products.dump();
  EXPECT_EQ(products["products"][0]["product_id"], "gems_100");
  EXPECT_EQ(products["products"][0]["title"], "100 gems");
  EXPECT_EQ(products["products"][0]["description"], "A pouch of gems");
  EXPECT_EQ(products["products"][0]["price"], "0.99");
  EXPECT_EQ(products["products"][1]["price_locale"], "en_US");
  EXPECT_EQ(products["invalid_product_ids"], Value::array({"gold"}));

  EXPECT_EQ(call("GET", base + "/params/api/get/MyGame_ios_params")["difficulty"], "hard");

  std::optional<Error> failed;
  bool done = false;
  // call() would fail the test on an error, so this request, which expects one, goes to the
  // connection directly.
  connection_->execute(base + "/params/api/get/Other_ios_params", std::nullopt, std::nullopt, "GET",
                       [&](const std::optional<Value>&, const std::optional<Error>& e) {
                         failed = e;
                         done = true;
                       });
  ASSERT_TRUE(waitFor(done));
  ASSERT_TRUE(failed);
  EXPECT_EQ(failed->code(), 77);
}

TEST_F(EmulatorProgramTest, RefusesAConfigurationItCannotTakeAndSaysWhy) {
  struct Row {
    const char* text;
    const char* says;
  };
  const Row rows[] = {
      {R"({"store": {"products": [{"product_id": "gems", "price": "0.99"}]}})", "price_locale"},
      {R"({"store": {"outcome": "refunded"}})", "store.outcome"},
      {R"({"faults": [{"path": "billing", "status": 503}]})", "path"},
      {R"({"faults": [{"path": "/billing/", "status": 99}]})", "status"},
      {R"({"users": [{"banned": true}]})", "device_id"},
      {R"({"stores": {}})", "unknown key \"stores\""},
      {R"([1, 2])", "not a JSON object"},
      {R"({"store": )", "not JSON"},
  };
  int index = 0;
  for (const auto& row : rows) {
    auto config = directory_.write("bad" + std::to_string(index++) + ".json", row.text);
    EmulatorProgram program({"--port", "0", "--config", config}, directory_.path() + "/bad.log");
    // Waiting for the end comes first, so the log is complete when it is searched.
    EXPECT_EQ(program.exitStatus(), 2) << row.text;
    EXPECT_NE(program.output().find(row.says), std::string::npos) << row.text << " printed: " << program.output();
  }
}

}  // namespace
}  // namespace zorvan
