// The entry points of the data server's module.

#include "platform/eds/DataServerModule.h"

#include "platform/eds/DataServerStore.h"
#include "platform/eds/EdsLoop.h"

#include <gio/gio.h>

#include <chrono>
#include <exception>
#include <string>

namespace tarnwel {
namespace {

constexpr const char* kSourceRegistry = "org.gnome.evolution.dataserver.Sources5";

// The answer of a call to the bus itself.
GVariant* CallBus(CEdsLoop& loop, GDBusConnection* bus, const char* method, GVariant* parameters,
                  const GVariantType* replyType)
{
    GVariant* reply = nullptr;
    loop.Call(
        std::string("Asking the session bus (") + method + ")",
        [&](GCancellable* cancel, GAsyncReadyCallback done, void* data) {
            g_dbus_connection_call(bus, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", method,
                                   parameters, replyType, G_DBUS_CALL_FLAGS_NONE, -1, cancel, done, data);
        },
        [&](GAsyncResult* result, GError** error) {
            reply = g_dbus_connection_call_finish(bus, result, error);
            return reply != nullptr;
        });
    return reply;
}

bool OffersRegistry(CEdsLoop& loop, GDBusConnection* bus)
{
    GVariant* owned = CallBus(loop, bus, "NameHasOwner", g_variant_new("(s)", kSourceRegistry), G_VARIANT_TYPE("(b)"));
    gboolean running = FALSE;
    g_variant_get(owned, "(b)", &running);
    g_variant_unref(owned);
    if (running)
        return true;
    GVariant* names = CallBus(loop, bus, "ListActivatableNames", nullptr, G_VARIANT_TYPE("(as)"));
    const gchar** list = nullptr;
    g_variant_get(names, "(^a&s)", &list);
    bool found = false;
    for (const gchar** name = list; name != nullptr && *name != nullptr && !found; ++name)
        found = g_strcmp0(*name, kSourceRegistry) == 0;
    g_free(list);
    g_variant_unref(names);
    return found;
}

bool BusOffersDataServer(const std::string& address, std::chrono::milliseconds limit)
{
    // A connection of the check's own, on a context of its own: the
    // process's shared one is not made to wait on a bus that hangs.
    CEdsLoop loop(limit);
    GDBusConnection* bus = nullptr;
    bool offered = false;
    try {
        loop.Call(
            "Connecting to the session bus",
            [&](GCancellable* cancel, GAsyncReadyCallback done, void* data) {
                g_dbus_connection_new_for_address(
                    address.c_str(),
                    static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                                      G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
                    nullptr, cancel, done, data);
            },
            [&](GAsyncResult* result, GError** error) {
                bus = g_dbus_connection_new_for_address_finish(result, error);
                return bus != nullptr;
            });
        offered = OffersRegistry(loop, bus);
    } catch (const std::exception&) {
        offered = false;  // no bus, a bus that refuses or does not answer
    }
    if (bus != nullptr) {
        g_dbus_connection_close_sync(bus, nullptr, nullptr);
        g_object_unref(bus);
    }
    return offered;
}

} // namespace
} // namespace tarnwel

extern "C" {

__attribute__((visibility("default"))) int tarnwel_dataserver_register()
{
    try {
        tarnwel::RegisterDataServerStore();
        return 1;
    } catch (...) {
        return 0;
    }
}

__attribute__((visibility("default"))) int tarnwel_dataserver_bus_offers(const char* address, long long limit_ms)
{
    try {
        const bool offered =
            tarnwel::BusOffersDataServer(address != nullptr ? address : "", std::chrono::milliseconds(limit_ms));
        return offered ? 1 : 0;
    } catch (...) {
        return 0;
    }
}
}
