#include "platform/eds/StoreChoice.h"

#include "platform/eds/DataServerModule.h"
#include "platform/eds/SessionBusCheck.h"
#include "platform/pimstore/PimStore.h"

#include <dlfcn.h>
#include <sys/stat.h>

#include <cstdlib>
#include <exception>
#include <filesystem>
#include <mutex>

namespace tarnwel {
namespace {

constexpr const char* kSourceRegistry = "org.gnome.evolution.dataserver.Sources5";

// The session bus's address as the data server's clients find it, without
// launching a bus: the environment's, else the user's bus socket.
std::string SessionBusAddress()
{
    if (const char* address = std::getenv("DBUS_SESSION_BUS_ADDRESS"); address != nullptr && *address != '\0')
        return address;
    if (const char* runtime = std::getenv("XDG_RUNTIME_DIR"); runtime != nullptr && *runtime == '/') {
        const std::string socket = std::string(runtime) + "/bus";
        struct stat status {};
        if (::stat(socket.c_str(), &status) == 0 && S_ISSOCK(status.st_mode))
            return "unix:path=" + socket;
    }
    return {};
}

// The data server's module, loaded at most once a process and never
// unloaded (GLib cannot be): its handle, or null and why not.
struct CLoadedModule {
    void* handle = nullptr;
    std::string error;
};

CLoadedModule LoadModuleOnce()
{
    CLoadedModule module;
    std::error_code error;
    const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", error);
    if (error) {
        module.error = "the program's own path is unknown: " + error.message();
        return module;
    }
    // Beside the program in the build folder; where an installation puts it.
    for (const char* relative : {TARNWEL_DATASERVER_MODULE, TARNWEL_DATASERVER_MODULE_INSTALLED}) {
        const std::filesystem::path candidate = (program.parent_path() / relative).lexically_normal();
        if (!std::filesystem::exists(candidate, error))
            continue;
        ::dlerror();
        module.handle = ::dlopen(candidate.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (module.handle != nullptr)
            return module;
        const char* why = ::dlerror();
        module.error = "cannot load " + candidate.string() + ": " + (why != nullptr ? why : "unknown error");
        return module;
    }
    module.error =
        "its module " TARNWEL_DATASERVER_MODULE " is neither beside " + program.string() + " nor in " +
        (program.parent_path() / TARNWEL_DATASERVER_MODULE_INSTALLED).lexically_normal().parent_path().string();
    return module;
}

const CLoadedModule& DataServerModule()
{
    static std::once_flag once;
    static CLoadedModule module;
    std::call_once(once, [] { module = LoadModuleOnce(); });
    return module;
}

// An entry point of the loaded module; null, with `error` set, when the
// module or the entry is missing.
template <typename Function>
Function* ModuleEntry(const char* name, std::string& error)
{
    const CLoadedModule& module = DataServerModule();
    if (module.handle == nullptr) {
        error = module.error;
        return nullptr;
    }
    void* entry = ::dlsym(module.handle, name);
    if (entry == nullptr)
        error = std::string("the data server's module has no entry ") + name;
    return reinterpret_cast<Function*>(entry);
}

// Loads the data server's module and registers its store under
// "Outlook.Application" (with its lock file); false, and why, when it cannot.
bool LoadDataServerStore(std::string& error)
{
    auto* registerStore = ModuleEntry<TarnwelDataServerRegister>("tarnwel_dataserver_register", error);
    if (registerStore == nullptr)
        return false;
    if (registerStore() != 1) {
        error = "its module could not register the store";
        return false;
    }
    return true;
}

} // namespace

bool SessionBusOffersDataServer(std::chrono::milliseconds limit)
{
    const std::string address = SessionBusAddress();
    if (address.empty())
        return false;
    const auto deadline = std::chrono::steady_clock::now() + limit;
    switch (AskBusForName(address, kSourceRegistry, deadline)) {
    case BusAnswer::offered:
        return true;
    case BusAnswer::notOffered:
    case BusAnswer::noBus:
        return false;
    case BusAnswer::unspoken:
        break;
    }
    // A transport the check does not speak (tcp:, ...): the data server's
    // own D-Bus code asks, in the time left.
    std::string error;
    auto* ask = ModuleEntry<TarnwelDataServerBusOffers>("tarnwel_dataserver_bus_offers", error);
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    return ask != nullptr && left.count() > 0 && ask(address.c_str(), left.count()) == 1;
}

CStoreChoice RegisterChosenStore(std::chrono::milliseconds limit)
{
    CStoreChoice choice;
    const char* named = std::getenv("TARNWEL_PIMSTORE");
    if ((named == nullptr || *named == '\0') && SessionBusOffersDataServer(limit)) {
        std::string error;
        if (LoadDataServerStore(error)) {
            choice.store = LocalStore::dataServer;
            choice.description =
                "the desktop's data server (evolution-data-server): its default calendar, task list and address book";
            return choice;
        }
        choice.problem = "the session bus offers the desktop's data server, but it cannot be used: " + error;
    }
    RegisterPimStore();
    try {
        choice.description = "the file store " + PimStorePath();
    } catch (const std::exception& error) {
        choice.description = std::string("the file store (") + error.what() + ")";
    }
    return choice;
}

} // namespace tarnwel
