#include "platform/eds/EdsMapping.h"

#include <gtest/gtest.h>

namespace tarnwel {
namespace {

TEST(EdsMappingTest, EntryIdsOfOddUidsFitAMappingLineAndComeBack)
{
    const struct {
        std::string uid;
        std::string entryId;
    } cases[] = {
        {"20240501T101500Z-1234@example.org", "20240501T101500Z-1234@example.org"},
        {"mit Blank", "mit%20Blank"},
        {"Zeile\r\nEnde\t", "Zeile%0D%0AEnde%09"},
        {"100%", "100%25"},
        {"Grüße€", "Gr%C3%BC%C3%9Fe%E2%82%AC"},
        {"%41", "%2541"},
        {"", ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(EdsEntryIdOfUid(c.uid), c.entryId);
        EXPECT_EQ(EdsUidOfEntryId(c.entryId), c.uid);
    }
}

} // namespace
} // namespace tarnwel

namespace tarnwel {
namespace {

std::string Todo(const std::string& lines)
{
    return "BEGIN:VTODO\r\nUID:t\r\nDTSTAMP:20240101T000000Z\r\n" + lines + "END:VTODO\r\n";
}

TEST(EdsMappingTest, TaskPriorityAndStatusOfOtherProgramsReadAsTheNearestValues)
{
    const CPimKindInfo& task = PimKindInfo(PimKind::task);
    const std::size_t importance = task.IndexOf(*task.FindProperty("Importance"));
    const std::size_t percent = task.IndexOf(*task.FindProperty("PercentComplete"));
    const struct {
        const char* lines;
        int importance;
        int percent;
    } cases[] = {
        {"", 1, 0},
        {"PRIORITY:0\r\n", 1, 0},
        {"PRIORITY:1\r\nSTATUS:COMPLETED\r\n", 2, 100},
        {"PRIORITY:4\r\nPERCENT-COMPLETE:30\r\nSTATUS:COMPLETED\r\n", 2, 30},
        {"PRIORITY:5\r\nSTATUS:IN-PROCESS\r\n", 1, 0},
        {"PRIORITY:6\r\nPERCENT-COMPLETE:150\r\n", 0, 100},
        {"PRIORITY:9\r\n", 0, 0},
    };
    for (const auto& c : cases) {
        CEdsItemData item;
        EdsReadItem(task, Todo(c.lines), "UTC", item);
        EXPECT_EQ(item.values[importance].ToInt(), c.importance) << c.lines;
        EXPECT_EQ(item.values[percent].ToInt(), c.percent) << c.lines;
        EXPECT_EQ(item.messageClass, "IPM.Task");
    }
}

TEST(EdsMappingTest, WholeDayEventsCoverEveryDayTheyTouch)
{
    const CPimKindInfo& kind = PimKindInfo(PimKind::appointment);
    const auto index = [&](const char* name) { return kind.IndexOf(*kind.FindProperty(name)); };
    const struct {
        COleDate start, end;
        COleDate readStart, readEnd;
    } cases[] = {
        {COleDate::FromFields(2024, 7, 1), COleDate::FromFields(2024, 7, 2), COleDate::FromFields(2024, 7, 1),
         COleDate::FromFields(2024, 7, 2)},
        // An end within a day counts that day whole; a start within a day
        // begins at its midnight.
        {COleDate::FromFields(2024, 7, 1, 9, 30), COleDate::FromFields(2024, 7, 3, 12, 0),
         COleDate::FromFields(2024, 7, 1), COleDate::FromFields(2024, 7, 4)},
        // An end before the start gives one day.
        {COleDate::FromFields(2024, 7, 5), COleDate::FromFields(2024, 7, 1), COleDate::FromFields(2024, 7, 5),
         COleDate::FromFields(2024, 7, 6)},
    };
    for (const auto& c : cases) {
        CEdsItemData item;
        item.uid = "w";
        item.messageClass = kind.ownClass;
        for (const CPimPropertyDef& property : kind.properties)
            item.values.push_back(property.initial);
        item.values[index("Start")] = CVariant(c.start);
        item.values[index("End")] = CVariant(c.end);
        item.values[index("AllDayEvent")] = CVariant(true);
        const std::string text =
            EdsWriteItem(kind, "", item, std::vector<bool>(kind.properties.size(), true), "UTC", COleDate::Now());
        EXPECT_NE(text.find("DTSTART;VALUE=DATE:" + c.readStart.Format("%Y%m%d")), std::string::npos) << text;
        CEdsItemData read;
        EdsReadItem(kind, text, "UTC", read);
        EXPECT_EQ(read.values[index("Start")].ToDate(), c.readStart);
        EXPECT_EQ(read.values[index("End")].ToDate(), c.readEnd);
        EXPECT_TRUE(read.values[index("AllDayEvent")].ToBool());
        EXPECT_EQ(read.messageClass, kind.ownClass);
    }
}

// A card read from its text gives what the address book's library reads
// from it, field for field; a card in a form that the text reading leaves
// to the library is read by the library.
TEST(EdsMappingTest, CardsReadFromTheirTextGiveWhatTheLibraryReads)
{
    const CPimKindInfo& kind = PimKindInfo(PimKind::contact);
    const std::string begin = "BEGIN:VCARD\r\nVERSION:3.0\r\nUID:k-1@tarnwel\r\n";
    const std::string end = "REV:2026-03-29T01:30:00Z\r\nEND:VCARD\r\n";
    const struct {
        const char* what;
        std::string text;
        bool fromText;
    } cases[] = {
        {"as the data server keeps a saved card: folds, a quoted parameter, slots, escapes",
         "BEGIN:VCARD\r\nVERSION:3.0\r\nUID:0086C84F@tarnwel\r\nX-TARNWEL-ORDER:1797107927642070\r\n"
         "N:Wei\xC3\x9F;J\xC3\xB6rg;;Dr.;\r\nX-EVOLUTION-FILE-AS:Wei\xC3\x9F\\, J\xC3\xB6rg\r\nTITLE:Einkauf\r\n"
         "ORG:M\xC3\xBCller & S\xC3\xB6hne;Einkauf Nord\r\nNOTE:Kunde seit 2004\\nRabatt <10%>\r\n"
         "TEL;X-EVOLUTION-E164=3155501834,\"+41\";TYPE=WORK,VOICE;X-TARNWEL-SLOT=2:+41 \r\n 31 555 01834\r\n"
         "EMAIL;X-TARNWEL-SLOT=3:c@example.org\r\nADR;TYPE=WORK:;;Hauptstra\xC3\x9F"
         "e 1;Bern;BE;3011;Schweiz\r\nX-TARNWEL-MESSAGE-CLASS:IPM.Contact.DRAVContact\r\n"
         "X-TARNWEL-USER-ContactSalutation:Herr%3B Dr.\r\nREV:2026-12-12T20:38:47Z\r\nEND:VCARD",
         true},
        {"names and parameters in any case, groups, unmarked numbers beside marked ones",
         begin +
             "n:Muster;Eva\r\ntel;type=work:1\r\nTEL;TYPE=WORK,VOICE,PREF;x-tarnwel-slot=1:2\r\n"
             "item1.TEL;TYPE=HOME;TYPE=FAX:3\r\nTEL;TYPE=CELL:4\r\nTEL;TYPE=HOME,VOICE:5\r\nTEL;TYPE=HOME:6\r\n"
             "TEL;TYPE=PAGER:7\r\nitem2.EMAIL;TYPE=INTERNET:a@example.org\r\nEMAIL;X-TARNWEL-SLOT=0:b@example.org\r\n"
             "EMAIL:c@example.org\r\nx-tarnwel-user-MixedCase:Wert\r\n" +
             end,
         true},
        {"a card without N, an organisation alone, addresses of several types and few parts",
         begin +
             "FN:Eva Muster\r\nORG:Firma\r\nADR;TYPE=HOME,POSTAL:;;Gasse 2\r\n"
             "ADR;TYPE=work;TYPE=pref:Postfach;;Weg 3;Thun;;3600\r\nADR;TYPE=HOME:;;Zweite\r\n" +
             end,
         true},
        {"escapes, line ends marked CR LF, LF alone, a fold by a tab, empty and repeated fields",
         "BEGIN:VCARD\nVERSION:3.0\nUID:k-2\nNOTE:a\\\\b\\;c\\,d\\Ne\\n\n\tf\nNOTE:second\nTITLE:\n"
         "URL:http://example.org/a\\;b\nX-TARNWEL-CRLF:Body\nREV:20260101T120000Z\nEND:VCARD\n",
         true},
        {"quoted-printable of an old card",
         "BEGIN:VCARD\r\nVERSION:2.1\r\nUID:k-3\r\n"
         "NOTE;ENCODING=QUOTED-PRINTABLE:Gr=C3=BC=\r\nsse\r\nEND:VCARD\r\n",
         false},
        {"a photo in base64", begin + "PHOTO;ENCODING=b;TYPE=JPEG:/9j/4AAQ\r\n TkZJRgABAQ\r\nNOTE:n\r\n" + end, false},
        {"a quoted type", begin + "TEL;TYPE=\"WORK\":1\r\n" + end, false},
        {"a note of several values", begin + "NOTE:a;b\r\n" + end, false},
        {"a bare parameter", begin + "TEL;WORK:1\r\n" + end, false},
        {"an escape the text reading leaves alone", begin + "NOTE:a\\tb\r\n" + end, false},
        {"a card without a version", "BEGIN:VCARD\r\nUID:k-4\r\nNOTE:n\r\nEND:VCARD\r\n", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(EdsReadsCardFromText(c.text), c.fromText) << c.what;
        CEdsItemData fromText, fromLibrary;
        EdsReadItem(kind, c.text, "UTC", "Europe/Berlin", fromText);
        EdsReadParsedItem(kind, EdsParseItem(kind, c.text).get(), "UTC", "Europe/Berlin", fromLibrary);
        EXPECT_EQ(fromText.uid, fromLibrary.uid) << c.what;
        EXPECT_EQ(fromText.messageClass, fromLibrary.messageClass) << c.what;
        EXPECT_EQ(fromText.order, fromLibrary.order) << c.what;
        EXPECT_EQ(fromText.lastModificationTime, fromLibrary.lastModificationTime) << c.what;
        EXPECT_EQ(fromText.userValues, fromLibrary.userValues) << c.what;
        for (std::size_t at = 0; at < kind.properties.size(); ++at)
            EXPECT_EQ(fromText.values[at], fromLibrary.values[at]) << c.what << ": " << kind.properties[at].name;
    }
}

} // namespace
} // namespace tarnwel
