// Whole runs against a local store that went back in time (a copy put back
// from earlier) or moved to another time zone.

#include "tests/engine/RunWorld.h"
#include "tests/support/ScopedTimeZone.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sqlite3.h>

#include <filesystem>

namespace tarnwel {
namespace {

using test::CAppointmentSide;
using test::CServerItem;
using ::testing::Contains;
using ::testing::HasSubstr;
using ::testing::IsEmpty;

class CStoreWorld : public test::CRunWorld<CAppointmentSide> {
public:
    // An item made on the server by someone else between runs.
    void AddOnServer(const std::string& title)
    {
        CServerSession session = Session();
        CAppointmentArray records;
        CAppointmentRecord record = CAppointmentSide::Make(title, "vom Server", 0);
        record.id_client = "X";
        record.id_tarnwel = "X";
        records.push_back(record);
        CStringMap errors;
        session.Authenticate(CAppointmentSide::kNamespace);
        ASSERT_EQ(session.AddAppointments(records, errors).size(), 1u);
        session.SignOut(CAppointmentSide::kNamespace);
    }
    // A consistent copy of the store file, as a backup makes it.
    void CopyStore(const std::string& name) const
    {
        const std::string copy = Directory().Path(name);
        std::filesystem::remove(copy);
        sqlite3* raw = nullptr;
        ASSERT_EQ(sqlite3_open(Directory().Path("store.db").c_str(), &raw), SQLITE_OK);
        EXPECT_EQ(sqlite3_exec(raw, ("VACUUM INTO '" + copy + "'").c_str(), nullptr, nullptr, nullptr), SQLITE_OK);
        sqlite3_close(raw);
    }
    // Puts a copy back in place of the store file.
    void RestoreStore(const std::string& name) const
    {
        const std::string store = Directory().Path("store.db");
        for (const char* suffix : {"-wal", "-shm"})
            std::filesystem::remove(store + suffix);
        std::filesystem::copy_file(Directory().Path(name), store, std::filesystem::copy_options::overwrite_existing);
    }
};

TEST(StoreRevisionTest, AStoreCopyPutBackChangesNothingAndTheCurrentStoreGoesOn)
{
    for (const int action : {rule_code::kOLDeletedRestoreInOutlook, rule_code::kOLDeletedDeleteOnServer}) {
        SCOPED_TRACE("OLDeleted Action " + std::to_string(action));
        CStoreWorld w;
        CAppointmentSide::Rules(w.settings).olDeletedAction = action;
        w.ServerItem({"S1", "Alt vom Server", "hier", "2020-01-01 00:00:00"});
        w.OutlookItem("Alt von hier");
        w.Run();
        w.CopyStore("yesterday.db");

        // New items on both sides since the copy, replicated.
        for (const char* title : {"Neu 1", "Neu 2", "Neu 3"})
            w.AddOnServer(title);
        w.OutlookItem("Neu von hier");
        w.Run();
        ASSERT_EQ(w.ServerLines().size(), 6u);
        w.ExpectInStep();
        const auto server = w.ServerLines();
        const auto mapping = w.MappingFileBytes();
        w.CopyStore("today.db");

        w.RestoreStore("yesterday.db");
        const auto restored = w.OutlookLines();
        w.Run();
        EXPECT_TRUE(w.lastRunFailed);
        ASSERT_EQ(w.BoxTexts().size(), 1u);
        EXPECT_THAT(w.BoxTexts().back(), HasSubstr("älteren Kopie"));
        EXPECT_THAT(w.BoxTexts().back(), HasSubstr("maps_appo.ids"));
        EXPECT_EQ(w.ServerLines(), server);
        EXPECT_EQ(w.OutlookLines(), restored);
        EXPECT_EQ(w.MappingFileBytes(), mapping);

        // With the current store back, everything goes on as before.
        w.RestoreStore("today.db");
        w.Run();
        EXPECT_FALSE(w.lastRunFailed);
        EXPECT_EQ(w.BoxTexts().size(), 1u);
        EXPECT_EQ(w.ServerLines(), server);
        EXPECT_EQ(w.OutlookLines().size(), 6u);
        w.ExpectInStep();
    }
}

TEST(StoreRevisionTest, WithoutARecordedRevisionManyMissingItemsAreDeletedOnTheServerOnlyWithTheUsersWord)
{
    CStoreWorld w;
    CAppointmentSide::Rules(w.settings).olDeletedAction = rule_code::kOLDeletedDeleteOnServer;
    // Pairs from an earlier version: no revision beside the identity.
    std::vector<std::string> entryIds;
    for (int i = 1; i <= 5; ++i)
        entryIds.push_back(w.Pair({"S" + std::to_string(i), "Termin " + std::to_string(i), "hier"}, "hier"));
    for (int i = 0; i < 4; ++i)
        w.FindOutlookItem(entryIds[static_cast<std::size_t>(i)])->Delete();
    w.StartServer();
    const auto server = w.ServerLines();

    w.Run();  // the box's default: No
    ASSERT_EQ(w.ui.MessageBoxes().size(), 1u);
    EXPECT_THAT(w.BoxTexts().back(), HasSubstr("4 Einträge fehlen in der lokalen Ablage"));
    EXPECT_EQ(w.ui.MessageBoxes().back().defaultButton, MessageBoxResult::no);
    EXPECT_EQ(w.ServerLines(), server);
    EXPECT_EQ(w.Mapping().size(), 5u);

    // The run recorded the store's revision: from now on the store vouches
    // for itself and asks no more.
    std::filesystem::remove("maps_appo.ids.revision");
    w.ui.AnswerMessageBox(MessageBoxResult::yes);
    w.Run();
    EXPECT_EQ(w.ui.MessageBoxes().size(), 2u);
    EXPECT_EQ(w.ServerLines().size(), 1u);
    w.ExpectInStep();
}

TEST(StoreRevisionTest, TheOlderLosesAfterAChangeOfZone)
{
    // The pair's two sides changed an hour apart on 1 June at 10:00 and
    // 11:00 UTC, the local edit made in Berlin; the run in another zone.
    struct Case {
        const char* zone;
        bool serverNewer;
    } cases[] = {
        {test::kBerlinZone, true},   {test::kBerlinZone, false}, {test::kNewYorkZone, true},
        {test::kNewYorkZone, false}, {test::kTokyoZone, true},   {test::kTokyoZone, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.zone) + (c.serverNewer ? ", server newer" : ", local newer"));
        test::CScopedTimeZone zone(test::kBerlinZone);
        CStoreWorld w;
        CAppointmentSide::Rules(w.settings).ovrAction = rule_code::kOvrNewerWins;
        const std::string entryId = w.Pair(
            {"S1", "Termin", "vom Server", c.serverNewer ? "2026-06-01 11:00:00" : "2026-06-01 10:00:00"}, "von hier");
        // Berlin wall time (UTC+2 in June).
        w.BackDateOutlookItem(entryId, COleDate::FromFields(2026, 6, 1, c.serverNewer ? 12 : 13, 0));
        test::CScopedTimeZone::Use(c.zone);
        w.Run();
        const std::string winner = c.serverNewer ? "vom Server" : "von hier";
        EXPECT_THAT(w.Contents(w.OutlookLines()), Contains(HasSubstr(winner)));
        EXPECT_THAT(w.Contents(w.ServerLines()), Contains(HasSubstr(winner)));
        EXPECT_THAT(w.BoxTexts(), IsEmpty());
    }
}

} // namespace
} // namespace tarnwel
