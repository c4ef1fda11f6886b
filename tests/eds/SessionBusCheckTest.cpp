// The store choice's own check of the session bus, and a program whose data
// server module is missing or broken.

#include "platform/eds/SessionBusCheck.h"
#include "tests/support/PrivateDataServer.h"
#include "tests/support/ShellCommand.h"
#include "tests/support/TemporaryDirectory.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

namespace tarnwel {
namespace {

using test::ShellQuote;
using testing::HasSubstr;
using Clock = std::chrono::steady_clock;

constexpr const char* kRegistry = "org.gnome.evolution.dataserver.Sources5";

std::string ReadAll(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// A bus of its own on an abstract socket that runs and can start nothing.
class CEmptyAbstractBus {
public:
    CEmptyAbstractBus()
    {
        std::filesystem::create_directory(m_dir.Path("services"));
        m_name = "tarnwel-test-" + std::to_string(::getpid());
        std::ofstream(m_dir.Path("bus.conf"))
            << "<busconfig>\n  <type>session</type>\n  <listen>unix:abstract=" << m_name << "</listen>\n"
            << "  <servicedir>" << m_dir.Path("services") << "</servicedir>\n"
            << "  <policy context=\"default\">\n    <allow send_destination=\"*\" eavesdrop=\"true\"/>\n"
               "    <allow eavesdrop=\"true\"/>\n    <allow own=\"*\"/>\n  </policy>\n</busconfig>\n";
        const std::string out = m_dir.Path("daemon.out");
        const test::CShellResult started =
            test::RunShellCommand("{ dbus-daemon --config-file=" + ShellQuote(m_dir.Path("bus.conf")) +
                                  " --nofork --print-address=1 >" + ShellQuote(out) + " 2>&1 </dev/null & echo $!; }");
        m_pid = std::atoi(started.output.c_str());
        for (int i = 0; i < 500 && m_pid > 0 && ReadAll(out).find('\n') == std::string::npos; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ~CEmptyAbstractBus()
    {
        if (m_pid > 0)
            ::kill(m_pid, SIGTERM);
    }
    const std::string& Name() const { return m_name; }
    bool Started() const { return m_pid > 0; }

private:
    test::CTemporaryDirectory m_dir;
    std::string m_name;
    int m_pid = 0;
};

// An address with each '/' written as %2f.
std::string Escaped(std::string address)
{
    for (std::size_t at = address.find('/'); at != std::string::npos; at = address.find('/', at))
        address.replace(at, 1, "%2f");
    return address;
}

TEST(SessionBusCheckTest, AnswersForEachKindOfAddress)
{
    test::CPrivateDataServer::Get();
    const std::string privateBus = std::getenv("DBUS_SESSION_BUS_ADDRESS");
    CEmptyAbstractBus empty;
    ASSERT_TRUE(empty.Started());
    struct CCase {
        const char* name;
        std::string address;
        BusAnswer expected;
    };
    const CCase cases[] = {
        {"the private data server's bus", privateBus, BusAnswer::offered},
        {"a socket that is not there, then the bus", "unix:path=/nonexistent/bus;" + privateBus, BusAnswer::offered},
        {"a bus without the data server, on an abstract socket", "unix:abstract=" + empty.Name(),
         BusAnswer::notOffered},
        {"the bus's path escaped", Escaped(privateBus), BusAnswer::offered},
        {"a socket that is not there", "unix:path=/nonexistent/bus", BusAnswer::noBus},
        {"a broken escape", "unix:path=/tmp/bus%2", BusAnswer::noBus},
        {"no transport", "nonsense", BusAnswer::noBus},
        {"tcp only", "tcp:host=localhost,port=1", BusAnswer::unspoken},
        {"a listen-only address", "unix:tmpdir=/tmp", BusAnswer::unspoken},
    };
    for (const CCase& one : cases) {
        SCOPED_TRACE(one.name);
        EXPECT_EQ(AskBusForName(one.address, kRegistry, Clock::now() + std::chrono::seconds(5)), one.expected);
    }
    EXPECT_EQ(AskBusForName(privateBus, "org.example.NotThere", Clock::now() + std::chrono::seconds(5)),
              BusAnswer::notOffered);
}

// A socket that takes the connection and never answers costs the limit and
// no more.
TEST(SessionBusCheckTest, ABusThatDoesNotAnswerCostsTheLimitOnly)
{
    test::CTemporaryDirectory dir;
    const std::string path = dir.Path("silent");
    const int listening = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
    ASSERT_EQ(::bind(listening, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
    ASSERT_EQ(::listen(listening, 4), 0);
    const auto start = Clock::now();
    EXPECT_EQ(AskBusForName("unix:path=" + path, kRegistry, start + std::chrono::milliseconds(300)), BusAnswer::noBus);
    const auto took = Clock::now() - start;
    EXPECT_GE(took, std::chrono::milliseconds(290));
    EXPECT_LT(took, std::chrono::milliseconds(1500));
    ::close(listening);
}

// A program whose module is missing or cannot be loaded says why and runs on
// the file store at its default path; the data server is not touched.
TEST(SessionBusCheckTest, WithoutItsModuleTheToolSaysWhyAndUsesTheFileStore)
{
    const test::CPrivateDataServer& dataServer = test::CPrivateDataServer::Get();
    struct CCase {
        const char* name;
        const char* module;  // the content of tarnwel-dataserver.so beside the program; null: none
        const char* reason;
    };
    const CCase cases[] = {
        {"no module", nullptr, "tarnwel-dataserver.so is neither beside"},
        {"a broken module", "no shared object", "cannot load"},
    };
    for (const CCase& one : cases) {
        SCOPED_TRACE(one.name);
        test::CTemporaryDirectory dir;
        const std::string program = dir.Path("tarnwel-replicate");
        std::filesystem::copy_file(REPLICATE_TOOL, program);
        if (one.module != nullptr)
            std::ofstream(dir.Path("tarnwel-dataserver.so")) << one.module;
        std::ofstream(dir.Path("TarnwelClient.ini")) << "URL = http://127.0.0.1:1/\r\nCategory checkboxes = 0 0 0\r\n";
        std::ofstream(dir.Path("answers.txt")) << "# the defaults\n";
        const test::CShellResult run =
            test::RunShellCommand("cd " + ShellQuote(dir.Path().string()) + " && env -u TARNWEL_PIMSTORE " +
                                  ShellQuote(program) + " --answers answers.txt 2>errors.txt </dev/null");
        const std::string errors = ReadAll(dir.Path("errors.txt"));
        EXPECT_EQ(run.exitCode, 0) << run.output << errors;
        EXPECT_THAT(run.output, HasSubstr("Local store: the file store " + dataServer.Home() +
                                          "/.local/share/tarnwel/pimstore.db\n"));
        EXPECT_THAT(errors, HasSubstr("the session bus offers the desktop's data server, but it cannot be used: "));
        EXPECT_THAT(errors, HasSubstr(one.reason));
    }
}

} // namespace
} // namespace tarnwel
