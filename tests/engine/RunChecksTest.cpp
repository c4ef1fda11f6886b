// Whole runs against what a careful user meets: a reply that gives an item
// twice, local texts that the server cannot hold as they are, edits made while
// a run works, and a mapping file that was lost while items were edited.

#include "tests/engine/ContactWorld.h"
#include "tests/engine/RunWorld.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <sys/wait.h>
#include <thread>
#include <type_traits>
#include <unistd.h>

namespace tarnwel {
namespace {

using test::CAppointmentSide;
using test::CContactWorld;
using test::COutlookContact;
using test::CRunWorld;
using test::CServerCompany;
using test::CServerItem;
using test::CServerPerson;
using test::CTaskSide;
using test::EveryItemTwice;
using ::testing::AllOf;
using ::testing::Contains;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::Not;
using ::testing::StartsWith;
using Texts = std::vector<std::string>;

constexpr const char* kLongAgo = "2020-01-01 00:00:00";

// Changes the server item as another client would.
template <typename Side>
void EditOnServer(CRunWorld<Side>& w, const std::string& id, const std::string& title, const std::string& detail)
{
    CServerSession session(CServerAccount{"user", "vezi", w.settings.serverUrl, 20000});
    session.Authenticate(Side::kNamespace);
    typename CRunWorld<Side>::Record record = Side::Make(title, detail, 0);
    record.id_tarnwel = id;
    CRecordArray<typename CRunWorld<Side>::Record> records{record};
    CStringArray done, refused, failed;
    if constexpr (std::is_same_v<Side, CTaskSide>)
        session.PutTasks(records, done, refused, failed);
    else
        session.PutAppointments(records, done, refused, failed);
    session.SignOut(Side::kNamespace);
    ASSERT_EQ(done, CStringArray{id});
}

template <typename Side>
class RunChecksTest : public ::testing::Test {
protected:
    static constexpr bool kTasks = std::is_same_v<Side, CTaskSide>;
    static constexpr const char* kItemTag = kTasks ? "Task" : "Appointment";

    static std::string Line(const std::string& title, const std::string& detail)
    {
        return Side::Line(Side::Make(title, detail, 0)) + "|Keine Teilnehmer";
    }
    // The notices of the last run.
    Texts Notices() const
    {
        Texts notices;
        for (const std::string& entry : w.sink.Calls())
            if (entry.starts_with("ShowNotice "))
                notices.push_back(entry);
        return notices;
    }
    // The item elements of the last run's putItems.
    int PutItems() const
    {
        int count = 0;
        for (const std::string& envelope : w.Requests("putItems"))
            for (auto at = envelope.find(std::string("<") + kItemTag + ">"); at != std::string::npos;
                 at = envelope.find(std::string("<") + kItemTag + ">", at + 1))
                ++count;
        return count;
    }

    CRunWorld<Side> w;
};

using Sides = ::testing::Types<CAppointmentSide, CTaskSide>;
TYPED_TEST_SUITE(RunChecksTest, Sides);

TYPED_TEST(RunChecksTest, AnItemTheReplyGivesTwiceIsReplicatedOnce)
{
    auto& w = this->w;
    // A new server item, a changed pair the server wins, and one that
    // Outlook wins.
    w.ServerItem(CServerItem("S1", "Neu", "vom Server", kLongAgo));
    w.Pair(CServerItem("S2", "Zwei", "Server", "2099-01-01 00:00:00"), "Outlook");
    w.Pair(CServerItem("S3", "Drei", "Server", kLongAgo), "Outlook");
    TypeParam::Rules(w.settings).ovrAction = 2;
    w.replyFilter = EveryItemTwice(this->kItemTag);
    w.Run();

    EXPECT_EQ(this->PutItems(), 1);
    const Texts expected{this->Line("Drei", "Outlook"), this->Line("Neu", "vom Server"), this->Line("Zwei", "Server")};
    EXPECT_EQ(w.Contents(w.OutlookLines()), expected);
    EXPECT_EQ(w.Contents(w.ServerLines()), expected);
    w.ExpectInStep();
    // Told once, for the three ids.
    ASSERT_EQ(this->Notices().size(), 1u);
    EXPECT_THAT(this->Notices()[0], HasSubstr("3 Einträge mehrfach"));
    EXPECT_EQ(
        std::count_if(w.trace.begin(), w.trace.end(),
                      [](const std::string& line) { return line.find("S1 more than once") != std::string::npos; }),
        1);

    w.ExpectNextRunChangesNothing();
    EXPECT_EQ(w.Contents(w.OutlookLines()), expected);
}

TYPED_TEST(RunChecksTest, ALocalTextTheServerCannotHoldAsItIsIsSentOnceThenStaysQuiet)
{
    auto& w = this->w;
    const std::string entryId = w.Pair(CServerItem("S1", "Titel", "alt", kLongAgo), "alt");
    TypeParam::Rules(w.settings).ovrAction = 1;  // Outlook wins
    // A control character, U+FFFE, a byte that is no UTF-8 and a lone CR:
    // the server holds the text without the first two, with U+FFFD for the
    // byte and a line feed for the CR.
    w.EditOutlookItem(entryId, "Titel\x01", "neu\x02 Text\xef\xbf\xbe\rZeile \xff");
    w.Run();
    EXPECT_EQ(this->PutItems(), 1);
    EXPECT_EQ(w.ServerLines().at("S1"), this->Line("Titel", "neu Text\nZeile \xef\xbf\xbd"));

    w.Run();
    EXPECT_EQ(this->PutItems(), 0);
    EXPECT_THAT(w.ui.Dialogs(), IsEmpty());
}

TYPED_TEST(RunChecksTest, AnEditMadeWhileTheRunWaitsForTheServerIsNeitherOverwrittenNorDeleted)
{
    auto& w = this->w;
    CKindRules& rules = TypeParam::Rules(w.settings);
    rules.ovrAction = 2;        // the older side loses
    rules.twDeletedAction = 0;  // a pair deleted on the server is removed from Outlook
    // The server's edit is newer than the Outlook item as the run reads it,
    // older than the user's edit made while the run waits for getItems.
    const std::string edited = w.Pair(CServerItem("S1", "Eins", "Server", "2021-01-01 00:00:00"), "alt");
    w.BackDateOutlookItem(edited, COleDate::FromFields(2020, 1, 1));
    const std::string gone = w.PairWithDeletedServerItem("S9", "Weg", "alt");
    w.BackDateOutlookItem(gone, COleDate::FromFields(2020, 1, 1));
    w.sink.OnStatus = [&](int id) {
        if (id == 229) {
            w.EditOutlookItem(edited, "Eins", "Nutzer");
            w.EditOutlookItem(gone, "Weg", "Nutzer");
        }
    };
    w.Run();
    w.sink.OnStatus = nullptr;

    // Both edits stay, each with its pair; the next run decides.
    EXPECT_EQ(w.Contents(w.OutlookLines()), (Texts{this->Line("Eins", "Nutzer"), this->Line("Weg", "Nutzer")}));
    EXPECT_EQ(w.Contents(w.ServerLines()), Texts{this->Line("Eins", "Server")});
    EXPECT_EQ(w.Mapping(), (std::map<std::string, std::string>{{edited, "S1"}, {gone, "S9"}}));

    // The user's edit is the newer one: it reaches the server.
    w.Run();
    EXPECT_EQ(w.ServerLines().at("S1"), this->Line("Eins", "Nutzer"));
    EXPECT_EQ(w.OutlookLines().at(edited), this->Line("Eins", "Nutzer"));
}

// Items that came from the server carry the server id they are paired with:
// a mapping file lost or damaged while they were edited on either side costs
// no pair.
TYPED_TEST(RunChecksTest, AMappingFileLostWhileServerItemsWereEditedDoublesNothing)
{
    struct Damage {
        const char* label;
        std::function<std::string(const std::string&)> bytes;  // the file's bytes from its former ones; none: removed
    };
    const Damage damages[] = {
        {"removed", nullptr},
        {"garbage", [](const std::string&) { return std::string("\x01\x7f\xfe garbage \x02\r\n"); }},
        {"lines with one id",
         [](const std::string& bytes) {
             std::string cut;
             for (std::size_t at = 0; at < bytes.size();) {
                 const std::size_t blank = bytes.find(' ', at);
                 const std::size_t end = bytes.find("\r\n", at);
                 cut += bytes.substr(at, blank - at) + "\r\n";
                 at = end + 2;
             }
             return cut;
         }},
        {"ids cut short",
         [](const std::string& bytes) {
             std::string cut = bytes;
             for (std::size_t at = cut.find("\r\n"); at != std::string::npos; at = cut.find("\r\n", at + 1))
                 cut.erase(at - 1, 1), --at;
             return cut;
         }},
    };
    for (const Damage& damage : damages) {
        SCOPED_TRACE(damage.label);
        CRunWorld<TypeParam> w;
        TypeParam::Rules(w.settings).ovrAction = 2;  // the older side loses
        for (const char* id : {"S1", "S2", "S3"})
            w.ServerItem(CServerItem(id, std::string("Titel ") + id, "Server", kLongAgo));
        w.Run();
        ASSERT_EQ(w.Mapping().size(), 3u);
        if (damage.bytes)
            ASSERT_TRUE(WriteFileAtomically(w.MappingFileName(), damage.bytes(w.MappingFileBytes())));
        else
            ASSERT_TRUE(std::filesystem::remove(w.MappingFileName()));
        // Its copy lost as well: only the ids the items carry are left.
        ASSERT_TRUE(std::filesystem::remove(std::string(w.MappingFileName()) + ".copy"));

        // S1 edited in Outlook, S2 on the server.
        std::map<std::string, std::string> entryOf;
        for (const auto& [entryId, line] : w.OutlookLines()) {
            entryOf[line.substr(6, 2)] = entryId;
            // Older than the server's edit to come, also within one second.
            w.BackDateOutlookItem(entryId, COleDate::FromFields(2020, 6, 1));
        }
        w.EditOutlookItem(entryOf.at("S1"), "Titel S1", "Outlook");
        {
            CServerSession session(CServerAccount{"user", "vezi", w.settings.serverUrl, 20000});
            session.Authenticate(TypeParam::kNamespace);
            typename CRunWorld<TypeParam>::Record record = TypeParam::Make("Titel S2", "Server neu", 0);
            record.id_tarnwel = "S2";
            CRecordArray<typename CRunWorld<TypeParam>::Record> records{record};
            CStringArray done, refused, failed;
            if constexpr (RunChecksTest<TypeParam>::kTasks)
                session.PutTasks(records, done, refused, failed);
            else
                session.PutAppointments(records, done, refused, failed);
            session.SignOut(TypeParam::kNamespace);
            ASSERT_EQ(done, CStringArray{"S2"});
        }
        w.Run();

        const Texts expected{this->Line("Titel S1", "Outlook"), this->Line("Titel S2", "Server neu"),
                             this->Line("Titel S3", "Server")};
        EXPECT_THAT(w.BoxTexts(), IsEmpty());
        EXPECT_EQ(w.Contents(w.OutlookLines()), expected);
        EXPECT_EQ(w.Contents(w.ServerLines()), expected);
        w.ExpectInStep();
        EXPECT_THAT(w.sink.Calls(),
                    Contains(HasSubstr("über die in Outlook gespeicherte Server-Kennung wiedergefunden")));
        w.ExpectNextRunChangesNothing();
    }
}

// The line of the mapping file that pairs `serverId`, moved to the end.
std::string WithLineLast(const std::string& bytes, const std::string& serverId)
{
    const std::size_t end = bytes.find(" " + serverId + "\r\n");
    const std::size_t start = bytes.rfind('\n', end) == std::string::npos ? 0 : bytes.rfind('\n', end) + 1;
    const std::size_t next = end + serverId.size() + 3;
    return bytes.substr(0, start) + bytes.substr(next) + bytes.substr(start, next - start);
}

// A run in a child process, for a run that may end the program; its exit status.
template <typename World>
int RunInChildProcess(World& w)
{
    w.StartServer();
    const pid_t pid = ::fork();
    if (pid == 0) {
        std::thread([&w] { w.Run(); }).join();
        ::_exit(0);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// A mapping file lost or damaged while items that came from the server were
// edited on either side or deleted in Outlook: its copy gives the pairs back,
// so the rules decide as for any pair. The delete reaches the server
// ("OLDeleted Action = 1") instead of the server item coming back.
TYPED_TEST(RunChecksTest, AMappingFileLostOrDamagedLosesNoEditAndUndoesNoDelete)
{
    using Bytes = std::function<std::string(const std::string&)>;
    struct Damage {
        const char* label;
        Bytes bytes;             // the file's bytes from its former ones; none: removed
        bool directory = false;  // removed, a directory made in its place
    };
    const Damage damages[] = {
        {"removed", nullptr},
        {"garbage", [](const std::string&) { return std::string("\x01\x7f\xfe garbage \x02\r\n"); }},
        {"the last line cut",
         [](const std::string& bytes) {
             const std::string last = WithLineLast(bytes, "S3");
             return last.substr(0, last.size() - 3);
         }},
        {"one id a line",
         [](const std::string& bytes) {
             std::string cut;
             for (std::size_t at = 0; at < bytes.size();) {
                 const std::size_t end = bytes.find("\r\n", at);
                 cut += bytes.substr(at, bytes.find(' ', at) - at) + "\r\n";
                 at = end + 2;
             }
             return cut;
         }},
        // The deleted item's server id and the edited item's entry id, each
        // one character short, their line ends intact.
        {"ids cut short",
         [](const std::string& bytes) {
             std::string cut = bytes;
             cut.erase(cut.find(" S3\r\n") + 2, 1);
             cut.erase(cut.find(" S1\r\n") - 1, 1);
             return cut;
         }},
        {"a directory in its place", nullptr, true},
    };
    for (const Damage& damage : damages) {
        SCOPED_TRACE(damage.label);
        CRunWorld<TypeParam> w;
        CKindRules& rules = TypeParam::Rules(w.settings);
        rules.ovrAction = 2;        // the older side loses
        rules.olDeletedAction = 1;  // a delete in Outlook deletes the server item
        for (const char* id : {"S1", "S2", "S3", "S4"})
            w.ServerItem(CServerItem(id, std::string("Titel ") + id, "Server", kLongAgo));
        w.Run();
        ASSERT_EQ(w.Mapping().size(), 4u);
        if (damage.bytes) {
            ASSERT_TRUE(WriteFileAtomically(w.MappingFileName(), damage.bytes(w.MappingFileBytes())));
        } else {
            ASSERT_TRUE(std::filesystem::remove(w.MappingFileName()));
            if (damage.directory) {
                ASSERT_TRUE(std::filesystem::create_directory(w.MappingFileName()));
            }
        }

        // S1 edited in Outlook, S2 on the server, S3 deleted in Outlook.
        std::map<std::string, std::string> entryOf;
        for (const auto& [entryId, line] : w.OutlookLines()) {
            entryOf[line.substr(6, 2)] = entryId;
            w.BackDateOutlookItem(entryId, COleDate::FromFields(2020, 6, 1));
        }
        w.EditOutlookItem(entryOf.at("S1"), "Titel S1", "Outlook");
        EditOnServer(w, "S2", "Titel S2", "Server neu");
        if (std::optional<COutlookItem> item = w.FindOutlookItem(entryOf.at("S3")))
            item->Delete();

        if (damage.directory) {
            // The run that meets it changes nothing on either side.
            const auto outlook = w.OutlookLines();
            const auto server = w.ServerLines();
            EXPECT_NE(RunInChildProcess(w), 0);
            EXPECT_EQ(w.OutlookLines(), outlook);
            EXPECT_EQ(w.ServerLines(), server);
            ASSERT_TRUE(std::filesystem::remove(w.MappingFileName()));
        }
        w.Run();

        const Texts expected{this->Line("Titel S1", "Outlook"), this->Line("Titel S2", "Server neu"),
                             this->Line("Titel S4", "Server")};
        EXPECT_THAT(w.BoxTexts(), IsEmpty());
        EXPECT_EQ(w.Contents(w.OutlookLines()), expected);
        EXPECT_EQ(w.Contents(w.ServerLines()), expected);
        w.ExpectInStep();
        EXPECT_THAT(w.sink.Calls(), Contains(AllOf(StartsWith("ShowNotice Zuordnungsdatei"),
                                                   HasSubstr("aus der Kopie " + std::string(w.MappingFileName())))));
        w.ExpectNextRunChangesNothing();
        EXPECT_EQ(w.Contents(w.ServerLines()), expected);
    }
}

TEST(ContactRunChecksTest, AContactTheReplyGivesTwiceIsReplicatedOnceWithoutANewCompany)
{
    CContactWorld w;
    w.Company({"ADR1", "Alpha GmbH", "Köln", kLongAgo});
    w.ServerContact({"C1", "ADR1", "Anna Berg", "anna@alpha.de", kLongAgo});
    // Bert changed in Outlook, Outlook wins: one putItems entry.
    w.Pair({"C2", "ADR1", "Bert Kunz", "bert@alpha.de", kLongAgo}, {"Bert Kunz", "bert@kunz.de", "Alpha GmbH", "Köln"});
    w.settings.contactRules.ovrAction = 1;
    w.replyFilter = EveryItemTwice("contact");
    w.Run();

    const Texts expected{CContactWorld::Line({"Anna Berg", "anna@alpha.de", "Alpha GmbH", "Köln"}),
                         CContactWorld::Line({"Bert Kunz", "bert@kunz.de", "Alpha GmbH", "Köln"})};
    EXPECT_EQ(w.Contents(w.OutlookLines()), expected);
    EXPECT_EQ(w.Contents(w.ServerLines()), expected);
    EXPECT_EQ(w.Contents(w.Addresses()), Texts{"Alpha GmbH|Köln"});
    EXPECT_THAT(w.ui.Dialogs(), IsEmpty());
    w.ExpectInStep();
    w.ExpectNextRunChangesNothing();
}

}  // namespace
}  // namespace tarnwel
