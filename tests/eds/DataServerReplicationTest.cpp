// Whole replications of the three kinds between the reference server and
// the data server, with the data server behind "Outlook.Application", read
// back through the data server's own clients.

#include "engine/COutlookStore.h"
#include "engine/CReplicationJob.h"
#include "platform/automation/Application.h"
#include "platform/automation/ProgIdRegistry.h"
#include "platform/base/TimeZone.h"
#include "platform/eds/DataServerStore.h"
#include "protocol/CServerSession.h"
#include "records/CAppointmentRecord.h"
#include "tests/eds/DesktopProgram.h"
#include "tests/eds/EmptyDataServer.h"
#include "tests/engine/StoreFixture.h"
#include "tests/support/PrivateDataServer.h"
#include "tests/support/ReferenceServer.h"
#include "tests/support/SilentProgressSink.h"
#include "resources/StringTable.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <ctime>
#include <future>
#include <map>
#include <optional>
#include <thread>

#include <sys/syscall.h>
#include <unistd.h>
#include <fstream>
#include <regex>
#include <set>
#include <tuple>

namespace tarnwel {
namespace {

using testing::HasSubstr;
constexpr auto Lines = &test::CDesktopProgram::Lines;

std::size_t LineCount(const std::string& file)
{
    std::ifstream in(file, std::ios::binary);
    return static_cast<std::size_t>(std::count(std::istreambuf_iterator<char>(in), {}, '\n'));
}

class DataServerReplicationTest : public test::StoreFixture {
protected:
    void SetUp() override
    {
        test::CPrivateDataServer::Get();
        test::EmptyDataServer();
    }

    void Serve(const std::string& seed)
    {
        std::ofstream(m_dir.Path("seed.json")) << "{" << seed << "}";
        m_server = std::make_unique<test::CReferenceServer>(std::vector<std::string>{"--seed", m_dir.Path("seed.json")});
    }

    // One run of every kind; false when a kind failed. `settings` holds the
    // rules; the rest is set here.
    bool Run(CReplicationSettings settings = DefaultSettings())
    {
        settings.serverUrl = m_server->Url();
        settings.userName = "user";
        settings.password = "vezi";
        settings.all = 1;
        test::CSilentProgressSink sink;
        CReplicationJob job(settings, sink, m_dir.Path("TarnwelClient.ini"));
        EXPECT_TRUE(job.Start(nullptr, 0));
        job.Join();
        return !job.KindFailed();
    }

    static CReplicationSettings DefaultSettings()
    {
        CReplicationSettings settings;
        settings.SetDefaults();
        return settings;
    }

    CAppointmentArray ServerAppointments()
    {
        CServerSession session(CServerAccount{"user", "vezi", m_server->Url(), 20000});
        CAppointmentArray records;
        session.Authenticate(kAppointmentNamespace);
        session.GetAppointments(records, "1900-01-01", {});
        session.SignOut(kAppointmentNamespace);
        return records;
    }

    std::unique_ptr<test::CReferenceServer> m_server;
    CScopedProgIdRegistration m_store{[] { return OpenDataServerStore(); }};
};

TEST_F(DataServerReplicationTest, ReplicatesTheThreeKindsIntoTheDataServerAndBack)
{
    Serve(R"("appointments": [
                 {"id": "A1", "description": "Planung", "location": "Raum 1", "comment": "Zeile 1\nZeile 2",
                  "start": "2026-12-01 10:00:00", "end": "2026-12-01 11:00:00", "participants": ["Anna", "Bernd"]},
                 {"id": "A2", "description": "Feiertag", "wholeDayEvent": "gtz",
                  "start": "2026-12-24 00:00:00", "end": "2026-12-25 00:00:00"}],
             "tasks": [{"id": "T1", "title": "Bericht", "description": "bis Freitag", "priority": "1.gif",
                        "status": "50%", "deadline": "2026-12-18 00:00:00"}],
             "addresses": [{"id": "ADR1", "company": "Alpha GmbH", "city": "Berlin", "street": "Hauptstr. 1",
                            "contacts": [{"id": "C1", "firstName": "Anna", "lastName": "Berg",
                                          "email": "anna@example.org", "phone": "+49 30 1"},
                                         {"id": "C2", "firstName": "Jörg", "lastName": "Stein"}]}])");
    // A calendar program's own appointment, made the system's own by the run.
    test::CDesktopProgram desktop;
    desktop.AddEvent("BEGIN:VEVENT\r\nUID:lokal-1\r\nDTSTAMP:20260101T000000Z\r\nSUMMARY:Zahnarzt\r\n"
                     "DTSTART:20261203T080000Z\r\nDTEND:20261203T090000Z\r\nEND:VEVENT\r\n");

    ASSERT_TRUE(Run());
    EXPECT_THAT(m_boxes, testing::IsEmpty());

    const std::string events = desktop.CalendarText();
    for (const char* line : {"SUMMARY:Planung", "LOCATION:Raum 1", "SUMMARY:Feiertag", "DTSTART;VALUE=DATE:20261224",
                             "DTEND;VALUE=DATE:20261225", "SUMMARY:Zahnarzt"})
        EXPECT_THAT(events, HasSubstr(line));
    EXPECT_EQ(Lines(events, "X-TARNWEL-MESSAGE-CLASS").size(), 3u) << events;
    EXPECT_THAT(events, HasSubstr("X-TARNWEL-USER-Participants:- Anna%0A  - Bernd"));
    const std::string tasks = desktop.CalendarText(true);
    for (const char* line : {"SUMMARY:Bericht", "DESCRIPTION:bis Freitag", "PERCENT-COMPLETE:50", "DUE;VALUE=DATE:20261218"})
        EXPECT_THAT(tasks, HasSubstr(line));
    const std::string contacts = desktop.ContactsText();
    for (const char* line : {"N:Berg;Anna;;;", "N:Stein;Jörg;;;", ":anna@example.org", ":+49 30 1", "ORG:Alpha GmbH"})
        EXPECT_THAT(contacts, HasSubstr(line));
    EXPECT_EQ(LineCount(m_dir.Path("maps_appo.ids")), 3u);
    EXPECT_EQ(LineCount(m_dir.Path("maps_task.ids")), 1u);
    EXPECT_EQ(LineCount(m_dir.Path("maps_cont.ids")), 2u);
    // The calendar program's appointment reached the server.
    const CAppointmentArray server = ServerAppointments();
    EXPECT_EQ(server.size(), 3u);
    EXPECT_TRUE(std::any_of(server.begin(), server.end(),
                            [](const CAppointmentRecord& record) { return record.description == "Zahnarzt"; }));

    // A second run changes nothing on either side.
    const auto summaries = Lines(events, "SUMMARY");
    const auto uids = Lines(events, "UID");
    ASSERT_TRUE(Run());
    const std::string again = desktop.CalendarText();
    EXPECT_EQ(Lines(again, "SUMMARY"), summaries);
    EXPECT_EQ(Lines(again, "UID"), uids);
    EXPECT_EQ(ServerAppointments().size(), 3u);
    EXPECT_EQ(Lines(desktop.ContactsText(), "UID").size(), 2u);
    EXPECT_THAT(m_boxes, testing::IsEmpty());
}

// Runs in another zone of the desktop (TZ, as the session's zone changes
// with a laptop that travels), set for the test and restored after it.
class CScopedZone {
public:
    explicit CScopedZone(const char* zone)
    {
        if (const char* tz = std::getenv("TZ"))
            m_previous = tz;
        Set(zone);
    }
    ~CScopedZone() { Set(m_previous ? m_previous->c_str() : nullptr); }
    CScopedZone(const CScopedZone&) = delete;
    CScopedZone& operator=(const CScopedZone&) = delete;

    static void Set(const char* zone)
    {
        if (zone != nullptr)
            ::setenv("TZ", zone, 1);
        else
            ::unsetenv("TZ");
        ::tzset();
        RefreshMachineTimeZone();
    }

private:
    std::optional<std::string> m_previous;
};

time_t Utc(int year, int month, int day, int hour, int minute)
{
    std::tm fields{};
    fields.tm_year = year - 1900;
    fields.tm_mon = month - 1;
    fields.tm_mday = day;
    fields.tm_hour = hour;
    fields.tm_min = minute;
    return timegm(&fields);
}

// A folder replicated in Berlin, then run in New York, Tokyo and Berlin
// again: the wire's local times keep meaning Berlin's, so no run writes on
// either side and each event keeps its instant, whatever the rules for a
// changed pair.
class DataServerTravelTest : public DataServerReplicationTest, public testing::WithParamInterface<int> {};

TEST_P(DataServerTravelTest, ALaptopThatTravelsChangesNothingOnEitherSide)
{
    Serve(R"("appointments": [
                 {"id": "A1", "description": "Winter", "start": "2026-12-01 09:00:00", "end": "2026-12-01 10:30:00"},
                 {"id": "A2", "description": "Sommer", "start": "2026-07-01 17:00:00", "end": "2026-07-01 18:00:00"},
                 {"id": "A3", "description": "Feiertag", "wholeDayEvent": "gtz",
                  "start": "2026-12-24 00:00:00", "end": "2026-12-25 00:00:00"}],
             "tasks": [{"id": "T1", "title": "Bericht", "status": "0%", "deadline": "2026-12-18 15:30:00"}])");
    CReplicationSettings settings = DefaultSettings();
    settings.appointmentRules.ovrAction = GetParam();
    settings.taskRules.ovrAction = GetParam();
    const std::map<std::string, time_t> instants = {
        {"Winter", Utc(2026, 12, 1, 8, 0)}, {"Sommer", Utc(2026, 7, 1, 15, 0)}, {"Feiertag", Utc(2026, 12, 24, 0, 0)}};

    // The server's items as the wire has them: times, and the modification
    // time taken back from the machine's zone to the server's.
    const auto serverState = [&] {
        const CMachineTimeZone zone = MachineTimeZone();
        const double shift = static_cast<double>(zone.timezoneSeconds - zone.daylight * 3600L) / 86400.0;
        std::map<std::string, std::string> state;
        for (const CAppointmentRecord& record : ServerAppointments())
            state[record.id_tarnwel] = record.start.Format("%Y-%m-%d %H:%M:%S") + " " +
                                       record.end.Format("%Y-%m-%d %H:%M:%S") + " " +
                                       record.last_updated.AddDays(shift).Format("%Y-%m-%d %H:%M:%S");
        return state;
    };
    std::map<std::string, std::string> server;
    std::vector<std::string> modified, tasksModified;
    {
        const CScopedZone berlin("Europe/Berlin");
        ASSERT_TRUE(Run(settings));
        server = serverState();
        test::CDesktopProgram desktop;
        modified = Lines(desktop.CalendarText(), "LAST-MODIFIED");
        tasksModified = Lines(desktop.CalendarText(true), "LAST-MODIFIED");
        EXPECT_EQ(desktop.EventStarts(), instants);
    }
    ASSERT_EQ(server.size(), 3u);
    ASSERT_EQ(modified.size(), 3u);
    ASSERT_EQ(tasksModified.size(), 1u);
    EXPECT_THAT(server["A1"], testing::StartsWith("2026-12-01 09:00:00 2026-12-01 10:30:00"));
    for (const char* zone : {"America/New_York", "Asia/Tokyo", "Europe/Berlin"}) {
        const CScopedZone travelled(zone);
        ASSERT_TRUE(Run(settings)) << zone;
        EXPECT_EQ(serverState(), server) << zone;
        test::CDesktopProgram desktop;
        EXPECT_EQ(Lines(desktop.CalendarText(), "LAST-MODIFIED"), modified) << zone;
        EXPECT_EQ(Lines(desktop.CalendarText(true), "LAST-MODIFIED"), tasksModified) << zone;
        EXPECT_EQ(desktop.EventStarts(), instants) << zone;
    }
    EXPECT_THAT(m_boxes, testing::IsEmpty());
}

INSTANTIATE_TEST_SUITE_P(Rules, DataServerTravelTest,
                         testing::Values(rule_code::kOvrOverwriteOutlook, rule_code::kOvrOverwriteServer),
                         [](const testing::TestParamInfo<int>& info) {
                             return info.param == rule_code::kOvrOverwriteServer ? std::string("OutlookWins")
                                                                                 : std::string("DefaultRules");
                         });

// The demo's server items, and a contact for each member that shares a
// kind of field with its neighbours, set alone, replicated in the zone of
// the test: each member lands in its own field, and the second run writes
// no contact and no appointment without participants.
class DataServerMembersTest : public DataServerReplicationTest, public testing::WithParamInterface<const char*> {};

TEST_P(DataServerMembersTest, EveryMemberLandsInItsFieldAndTheSecondRunRewritesNothing)
{
    const struct {
        const char* field;  // of the server's contact, or of its company
        bool company;
        const char* vcard;  // SlotField's field and slot
        int slot;
    } members[] = {
        {"phone", false, "TEL VOICE WORK", 1},
        {"firmPhone", true, "TEL VOICE WORK", 2},
        {"fax", false, "TEL FAX WORK", 1},
        {"mobile", false, "TEL CELL", 1},
        {"privatePhone", false, "TEL HOME VOICE", 1},
        {"mobilePrivate", false, "TEL HOME VOICE", 2},
        {"privateFax", false, "TEL FAX HOME", 1},
        {"firmFax", true, "TEL FAX", 1},
        {"email", false, "EMAIL", 1},
        {"firmEmail", true, "EMAIL", 2},
        {"emailPrivate", false, "EMAIL", 3},
        {"privateAddress", false, "ADR HOME street", 0},
        {"street", true, "ADR WORK street", 0},
        {"zipcode", true, "ADR WORK code", 0},
        {"city", true, "ADR WORK locality", 0},
        {"state", true, "ADR WORK region", 0},
        {"country", true, "ADR WORK country", 0},
    };
    std::ifstream demo(std::string(TARNWEL_SOURCE_DIR) + "/scripts/demo-data/server-seed.json");
    std::string seed((std::istreambuf_iterator<char>(demo)), {});
    ASSERT_NE(seed.rfind(']'), std::string::npos);
    std::string table;
    for (const auto& m : members) {
        const std::string value = std::string("\"") + m.field + "\": \"" + m.field + " 1\"";
        table += std::string(", {\"id\": \"S-") + m.field + "\", \"company\": \"S " + m.field + "\"" +
                 (m.company ? ", " + value : "") + ", \"contacts\": [{\"id\": \"SK-" + m.field +
                 "\", \"lastName\": \"" + m.field + "\"" + (m.company ? "" : ", " + value) + "}]}";
    }
    // The table joins the demo's companies, the seed's last list.
    seed.insert(seed.rfind(']'), table);
    std::ofstream(m_dir.Path("seed.json")) << seed;
    m_server = std::make_unique<test::CReferenceServer>(std::vector<std::string>{"--seed", m_dir.Path("seed.json")});

    const CScopedZone zone(GetParam());
    ASSERT_TRUE(Run());
    test::CDesktopProgram desktop;
    const auto contacts = desktop.Contacts();
    for (const auto& m : members) {
        const auto found = contacts.find(m.field);
        ASSERT_NE(found, contacts.end()) << m.field;
        for (const auto& other : members)
            EXPECT_EQ(test::CDesktopProgram::SlotField(found->second.get(), other.vcard, other.slot),
                      &other == &m ? std::string(m.field) + " 1" : "")
                << "contact " << m.field << ", field of " << other.field;
    }
    const auto revisions = Lines(desktop.ContactsText(), "REV");
    ASSERT_EQ(revisions.size(), contacts.size());
    // The events and tasks without participants, by their modification times.
    const auto quiet = [&desktop](bool tasks) {
        const std::string kind = tasks ? "VTODO" : "VEVENT";
        std::vector<std::string> found;
        const std::string text = desktop.CalendarText(tasks);
        for (std::size_t begin = text.find("BEGIN:" + kind); begin != std::string::npos;
             begin = text.find("BEGIN:" + kind, begin + 1)) {
            const std::string item = text.substr(begin, text.find("END:" + kind, begin) - begin);
            if (item.find("X-TARNWEL-USER-Participants:Keine Teilnehmer") != std::string::npos)
                found.push_back(Lines(item, "LAST-MODIFIED").at(0) + " " + Lines(item, "SUMMARY").at(0));
        }
        std::sort(found.begin(), found.end());
        return found;
    };
    const auto quietEvents = quiet(false);
    const auto quietTasks = quiet(true);
    EXPECT_FALSE(quietEvents.empty());
    EXPECT_FALSE(quietTasks.empty());

    // Within the same second a rewrite would not show in the times.
    std::this_thread::sleep_for(std::chrono::milliseconds(1100));
    ASSERT_TRUE(Run());
    EXPECT_EQ(Lines(desktop.ContactsText(), "REV"), revisions);
    EXPECT_EQ(quiet(false), quietEvents);
    EXPECT_EQ(quiet(true), quietTasks);
    EXPECT_THAT(m_boxes, testing::IsEmpty());
}

INSTANTIATE_TEST_SUITE_P(Zones, DataServerMembersTest, testing::Values("Europe/Berlin", "America/New_York"),
                         [](const testing::TestParamInfo<const char*>& info) {
                             std::string name = info.param;
                             return name.substr(name.find('/') + 1);
                         });

// Keeps the id of the thread that runs the job.
class CThreadNoting : public test::CSilentProgressSink {
public:
    void SetRunningState() override { m_thread.store(static_cast<int>(::syscall(SYS_gettid))); }
    std::atomic<int> m_thread{0};
};

// Whether thread `thread` of this process sleeps in poll (a data-server
// wait runs its context's poll).
bool WaitsInPoll(int thread)
{
    std::ifstream in("/proc/self/task/" + std::to_string(thread) + "/wchan");
    std::string wchan;
    std::getline(in, wchan);
    return wchan.find("poll") != std::string::npos;
}

TEST_F(DataServerReplicationTest, StopEndsAWaitForADataServerThatDoesNotAnswer)
{
    Serve(R"("appointments": [{"id": "A1", "description": "Planung", "start": "2026-12-01 10:00:00",
                                "end": "2026-12-01 11:00:00"}])");
    ASSERT_TRUE(Run());
    // A data server that would be waited for ten minutes, whose calendar
    // factory stands still.
    CScopedProgIdRegistration patient{[] { return OpenDataServerStore(std::chrono::minutes(10)); }};
    const std::vector<int> factory = test::CPrivateDataServer::Get().SignalPrograms("evolution-calen", SIGSTOP);
    ASSERT_FALSE(factory.empty());

    CReplicationSettings settings;
    settings.SetDefaults();
    settings.serverUrl = m_server->Url();
    settings.userName = "user";
    settings.password = "vezi";
    settings.replicateAppointments = 1;
    settings.replicateContacts = 0;
    settings.replicateTasks = 0;
    CThreadNoting sink;
    CReplicationJob job(settings, sink, m_dir.Path("TarnwelClient.ini"));
    ASSERT_TRUE(job.Start(nullptr, 0));
    // Stop comes while the job's thread waits for the data server: it has
    // slept in poll for a while (the reference server answers at once).
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    int sleeping = 0;
    while (sleeping < 20 && std::chrono::steady_clock::now() < deadline) {
        const int thread = sink.m_thread.load();
        sleeping = thread != 0 && WaitsInPoll(thread) ? sleeping + 1 : 0;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    const bool waited = sleeping >= 20;
    job.Stop(1);
    std::future<void> joined = std::async(std::launch::async, [&job] { job.Join(); });
    const bool ended = joined.wait_for(std::chrono::seconds(30)) == std::future_status::ready;
    for (const int pid : factory)
        ::kill(pid, SIGCONT);
    EXPECT_TRUE(waited);
    EXPECT_TRUE(ended) << "Stop did not end the wait for the data server";
    joined.wait();

    // The next run leaves the appointment once on each side.
    ASSERT_TRUE(Run());
    test::CDesktopProgram desktop;
    EXPECT_EQ(Lines(desktop.CalendarText(), "SUMMARY"), std::vector<std::string>{"SUMMARY:Planung"});
    EXPECT_EQ(ServerAppointments().size(), 1u);
}

// Kills a factory of the data server when a kind's run reaches an item of
// ADD-TO-OUTLOOK: the status text of that item.
class CFactoryKiller : public test::CSilentProgressSink {
public:
    void ShowStatusCount(int id, int index, int) override
    {
        for (const auto& [text, at, prefix] : m_kills)
            if (id == text && index == at)
                test::CPrivateDataServer::Get().SignalPrograms(prefix, SIGKILL);
    }
    std::vector<std::tuple<int, int, std::string>> m_kills;
};

// The calendar factory and the address-book factory end part-way through a
// first run: one box for each of the two kinds, which count as failed; the
// pairs of the batches already written are kept, and the next runs leave
// every item once on each side.
TEST_F(DataServerReplicationTest, AFactoryThatEndsDuringARunIsOneFailureOfItsKind)
{
    constexpr int kItems = 600;
    std::string appointments, addresses;
    for (int i = 0; i < kItems; ++i) {
        const std::string n = std::to_string(i);
        appointments += std::string(i ? "," : "") + R"({"id": "A)" + n + R"(", "description": "Termin )" + n +
                        R"(", "start": "2026-12-01 10:00:00", "end": "2026-12-01 11:00:00"})";
        addresses += std::string(i ? "," : "") + R"({"id": "ADR)" + n + R"(", "company": "Firma )" + n +
                     R"(", "contacts": [{"id": "C)" + n + R"(", "firstName": "Anna", "lastName": "Berg )" + n +
                     R"("}]})";
    }
    Serve(R"("appointments": [)" + appointments + R"(], "addresses": [)" + addresses + "]");

    CReplicationSettings settings;
    settings.SetDefaults();
    settings.serverUrl = m_server->Url();
    settings.userName = "user";
    settings.password = "vezi";
    settings.all = 1;
    settings.replicateTasks = 0;
    CFactoryKiller sink;
    // In the second batch of each kind: the first one is written by then.
    sink.m_kills = {{string_id::kAppointmentsAddToOutlookRecord, 550, "evolution-calen"},
                    {string_id::kContactsAddToOutlookRecord, 550, "evolution-addre"}};
    {
        CReplicationJob job(settings, sink, m_dir.Path("TarnwelClient.ini"));
        ASSERT_TRUE(job.Start(nullptr, 0));
        job.Join();
        EXPECT_TRUE(job.KindFailed());
    }
    const std::string stopped = LoadResourceText(string_id::kLocalStoreStopped);
    EXPECT_EQ(m_boxes, std::vector<std::string>(2, stopped));
    EXPECT_GE(LineCount(m_dir.Path("maps_appo.ids")), 500u);
    EXPECT_GE(LineCount(m_dir.Path("maps_cont.ids")), 500u);

    // The data server starts again at the next call; two runs later every
    // item stands once on each side.
    ASSERT_TRUE(Run());
    ASSERT_TRUE(Run());
    EXPECT_EQ(m_boxes.size(), 2u);
    test::CDesktopProgram desktop;
    const auto uids = Lines(desktop.CalendarText(), "UID");
    EXPECT_EQ(uids.size(), static_cast<std::size_t>(kItems));
    EXPECT_EQ(std::set<std::string>(uids.begin(), uids.end()).size(), uids.size());
    EXPECT_EQ(Lines(desktop.ContactsText(), "UID").size(), static_cast<std::size_t>(kItems));
    EXPECT_EQ(ServerAppointments().size(), static_cast<std::size_t>(kItems));
    EXPECT_EQ(LineCount(m_dir.Path("maps_appo.ids")), static_cast<std::size_t>(kItems));
    EXPECT_EQ(LineCount(m_dir.Path("maps_cont.ids")), static_cast<std::size_t>(kItems));
}

} // namespace
} // namespace tarnwel
