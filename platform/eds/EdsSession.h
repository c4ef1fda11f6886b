#pragma once
// One connection to the data server for the automation objects of one
// application, on one thread: the source registry, the clients of the default
// calendar, task list and address book (opened at their first use), and the
// batch of writes that waits for CommitBatch.
//
// Items travel as text: iCalendar components (VEVENT, VTODO) for the two
// calendars, vCards for the address book. A write outside a batch is one call
// of its own; inside a batch the creations, changes and removals of each
// folder wait and go out at the commit as one call for each folder and sort
// (e_cal_client_create_objects, ..._modify_objects, ..._remove_objects,
// e_book_client_add_contacts, ...), so that many items are a few calls.

#include "platform/eds/EdsLoop.h"
#include "platform/pimstore/PimSchema.h"

#include <array>
#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

typedef struct _ESourceRegistry ESourceRegistry;
typedef struct _EClient EClient;
typedef struct _ESource ESource;

namespace tarnwel {

// An item as the data server holds it: its UID, the RECURRENCE-ID of a
// detached instance ("" for the rest), and its text. `parsed`, when set,
// holds the same item parsed (EdsParseItem: an ICalComponent or an
// EContact), so that reading or sending it does not parse the text again;
// a calendar's list leaves `text` empty then, as most listed items are only
// read (EdsObjectText makes it when it is needed). An address book's list
// leaves the text empty too, and the UID: a card not parsed yet gives its
// text as it came, from which the item reads it with the rest (EdsReadItem
// reads most cards without the library's parse).
struct CEdsObject {
    std::string uid;
    std::string rid;
    std::string text;
    std::shared_ptr<GObject> parsed;
};

// The text of an object: its own, or that of its parsed item.
std::string EdsObjectText(const CEdsObject& object);

// Calls `work` for each index below `count`, on a few threads when there
// are many: parsing and reading the items of a large folder is most of the
// work of a scan, and each item is parsed and read on its own. `work` must
// touch nothing that another index touches, and must not throw.
void EdsForEachInParallel(std::size_t count, const std::function<void(std::size_t)>& work);

class CEdsSession {
public:
    explicit CEdsSession(std::chrono::milliseconds limit);
    ~CEdsSession();
    CEdsSession(const CEdsSession&) = delete;
    CEdsSession& operator=(const CEdsSession&) = delete;

    // Connects to the registry and the default source of the kind, once.
    void Open(PimKind kind);
    // The identity of the kind's default source as this system knows it:
    // "eds:<source uid>:<32 hexadecimal digits>", the digits made at random
    // the first time and kept in the user's data folder.
    std::string StoreId(PimKind kind);
    // How far the kind's default source has come: the time of its last
    // change that the source's own revision ("<UTC time>(<count>)") names,
    // as decimal microseconds since 1970; "" when the source tells none.
    std::string Revision(PimKind kind);
    // The name of the user's time zone of the day ("" when unknown), in
    // which modification times are handed out, as the clock and the
    // server's times of the same run are.
    const std::string& UserZone() const;
    // The zone in which the times of day of the kind's folder are kept
    // ("" when unknown: the machine's local time): the user's zone when the
    // folder was first used, recorded beside the stores' identities, so that
    // a time means the same instant in whatever zone the desktop is later.
    // A folder that holds none of this system's items (new, or emptied by a
    // vacuum) takes the zone of the day. Contacts have no times of day: the
    // user's zone.
    const std::string& Zone(PimKind kind);

    // Every object of the kind's folder, as the data server holds it now.
    std::vector<CEdsObject> ListAll(PimKind kind);
    // The object of that UID (and RECURRENCE-ID), or none; inside a batch
    // the batch's own writes count.
    std::optional<CEdsObject> Get(PimKind kind, const std::string& uid, const std::string& rid = {});

    void Create(PimKind kind, const CEdsObject& object);
    void Modify(PimKind kind, const CEdsObject& object);
    void Remove(PimKind kind, const std::string& uid, const std::string& rid);
    // True when the open batch removes that object.
    bool RemovedInBatch(PimKind kind, const std::string& uid, const std::string& rid) const;

    void BeginBatch(bool write);
    // Sends the batch's writes; raises the first failing call's error, the
    // batch then ended (what went out before it stays).
    void CommitBatch();
    void RollbackBatch() noexcept;
    bool InBatch() const { return m_inBatch; }

private:
    struct CFolder {
        ESource* source = nullptr;
        EClient* client = nullptr;
    };
    // The writes of one folder waiting for the commit, by "uid\nrid".
    struct CPending {
        std::map<std::string, CEdsObject> creates;
        std::map<std::string, CEdsObject> modifies;
        std::map<std::string, CEdsObject> removes;
        bool Empty() const { return creates.empty() && modifies.empty() && removes.empty(); }
    };

    CFolder& Folder(PimKind kind);
    // Whether the kind's folder is still answered: a read of an item that
    // does not exist, whose "not found" says that the data server is there.
    // Raises only for a stop.
    bool StillServed(PimKind kind);
    CEdsLoop::ProbeFn StillServedProbe(PimKind kind)
    {
        return [this, kind] { return StillServed(kind); };
    }
    // Tells a calendar a zone in which times are written (a builtin one).
    void AddZone(EClient* client, const std::string& what, const std::string& zone);
    // The objects of the kind's folder (ListAll without deciding its zone).
    std::vector<CEdsObject> ListObjects(PimKind kind);
    // Decides the zone of the kind's folder once (Zone); `listed` holds the
    // folder's objects when they were read already.
    void DecideZone(PimKind kind, const std::vector<CEdsObject>* listed);
    void SendCreates(PimKind kind, const std::vector<CEdsObject>& objects);
    void SendModifies(PimKind kind, const std::vector<CEdsObject>& objects);
    void SendRemoves(PimKind kind, const std::vector<CEdsObject>& objects);
    void CommitFolder(PimKind kind, CPending& pending);

    CEdsLoop m_loop;
    ESourceRegistry* m_registry = nullptr;
    std::array<CFolder, 3> m_folders;
    bool m_inBatch = false;
    std::array<CPending, 3> m_pending;
    std::string m_zone;
    std::array<std::optional<std::string>, 3> m_folderZones;
};

// The key of an object in the pending writes.
inline std::string EdsObjectKey(const std::string& uid, const std::string& rid)
{
    return uid + '\n' + rid;
}

} // namespace tarnwel
