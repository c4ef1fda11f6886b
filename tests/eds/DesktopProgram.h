#pragma once
// The data server's own clients, apart from the store: what another program
// on the desktop (a calendar, an address book) writes and reads.

#include <libebook/libebook.h>
#include <libecal/libecal.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <ctime>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace tarnwel::test {

class CDesktopProgram {
public:
    CDesktopProgram()
    {
        GError* error = nullptr;
        m_registry = e_source_registry_new_sync(nullptr, &error);
        Check(m_registry != nullptr, error);
        ESource* calendar = e_source_registry_ref_default_calendar(m_registry);
        ESource* tasks = e_source_registry_ref_default_task_list(m_registry);
        ESource* book = e_source_registry_ref_default_address_book(m_registry);
        m_calendar = E_CAL_CLIENT(e_cal_client_connect_sync(calendar, E_CAL_CLIENT_SOURCE_TYPE_EVENTS, -1, nullptr, &error));
        Check(m_calendar != nullptr, error);
        m_tasks = E_CAL_CLIENT(e_cal_client_connect_sync(tasks, E_CAL_CLIENT_SOURCE_TYPE_TASKS, -1, nullptr, &error));
        Check(m_tasks != nullptr, error);
        m_book = E_BOOK_CLIENT(e_book_client_connect_sync(book, -1, nullptr, &error));
        Check(m_book != nullptr, error);
        g_object_unref(calendar);
        g_object_unref(tasks);
        g_object_unref(book);
    }
    ~CDesktopProgram()
    {
        g_object_unref(m_book);
        g_object_unref(m_tasks);
        g_object_unref(m_calendar);
        g_object_unref(m_registry);
    }

    // Every item of the calendar (or task list) as iCalendar text.
    // The lines of a text read through the program (iCalendar, vCard) that
    // begin with `prefix`, sorted.
    static std::vector<std::string> Lines(const std::string& text, const std::string& prefix)
    {
        std::vector<std::string> lines;
        std::istringstream in(text);
        for (std::string line; std::getline(in, line);) {
            if (!line.empty() && line.back() == '\r')
                line.pop_back();
            if (line.rfind(prefix, 0) == 0)
                lines.push_back(line);
        }
        std::sort(lines.begin(), lines.end());
        return lines;
    }

    std::string CalendarText(bool tasks = false)
    {
        GSList* components = nullptr;
        GError* error = nullptr;
        Check(e_cal_client_get_object_list_sync(tasks ? m_tasks : m_calendar, "#t", &components, nullptr, &error), error);
        std::string text;
        for (GSList* at = components; at != nullptr; at = at->next) {
            gchar* one = i_cal_component_as_ical_string(I_CAL_COMPONENT(at->data));
            text += one;
            g_free(one);
        }
        g_slist_free_full(components, g_object_unref);
        // Folded lines unfolded, so that a field reads as one line.
        for (std::size_t at = text.find("\r\n "); at != std::string::npos; at = text.find("\r\n "))
            text.erase(at, 3);
        return text;
    }
    std::string ContactsText()
    {
        GSList* contacts = nullptr;
        GError* error = nullptr;
        Check(e_book_client_get_contacts_sync(m_book, "(contains \"x-evolution-any-field\" \"\")", &contacts, nullptr, &error),
              error);
        std::string text;
        for (GSList* at = contacts; at != nullptr; at = at->next) {
            gchar* one = e_vcard_to_string(E_VCARD(at->data), EVC_FORMAT_VCARD_30);
            text += one;
            g_free(one);
        }
        g_slist_free_full(contacts, g_object_unref);
        for (std::size_t at = text.find("\r\n "); at != std::string::npos; at = text.find("\r\n "))
            text.erase(at, 3);
        return text;
    }
    // The value of a contact's field as address books read it: for `field`
    // "TEL" and its TYPE values in capitals and in order ("TEL VOICE WORK"),
    // or "EMAIL", the field of that TYPE with X-TARNWEL-SLOT `slot`; for
    // "ADR HOME street", "ADR WORK code" and so on, that part of the address.
    static std::string SlotField(EContact* contact, const std::string& field, int slot)
    {
        if (field.rfind("ADR ", 0) == 0) {
            const bool home = field.rfind("ADR HOME", 0) == 0;
            auto* address = static_cast<EContactAddress*>(
                e_contact_get(contact, home ? E_CONTACT_ADDRESS_HOME : E_CONTACT_ADDRESS_WORK));
            if (address == nullptr)
                return "";
            const std::string part = field.substr(field.rfind(' ') + 1);
            const char* value = part == "street"     ? address->street
                                : part == "code"     ? address->code
                                : part == "locality" ? address->locality
                                : part == "region"   ? address->region
                                                     : address->country;
            std::string result = value != nullptr ? value : "";
            e_contact_address_free(address);
            return result;
        }
        const auto capitals = [](std::string text) {
            for (char& c : text)
                c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
            return text;
        };
        std::string held;
        for (GList* at = e_vcard_get_attributes(E_VCARD(contact)); at != nullptr; at = at->next) {
            auto* attribute = static_cast<EVCardAttribute*>(at->data);
            std::set<std::string> types;
            for (GList* type = e_vcard_attribute_get_param(attribute, EVC_TYPE); type != nullptr; type = type->next)
                types.insert(capitals(static_cast<const char*>(type->data)));
            std::string name = capitals(e_vcard_attribute_get_name(attribute));
            if (name == "TEL")
                for (const std::string& type : types)
                    name += " " + type;
            GList* marked = e_vcard_attribute_get_param(attribute, "X-TARNWEL-SLOT");
            if (name != field || marked == nullptr || std::atoi(static_cast<const char*>(marked->data)) != slot)
                continue;
            EXPECT_EQ(held, "") << field << " " << slot << ": two fields";
            gchar* value = e_vcard_attribute_get_value(attribute);
            held = value;
            g_free(value);
        }
        return held;
    }

    // The absolute start of every event by its SUMMARY: DTSTART in the zone
    // of its TZID as the calendar knows it, or UTC.
    std::map<std::string, time_t> EventStarts()
    {
        GSList* components = nullptr;
        GError* error = nullptr;
        Check(e_cal_client_get_object_list_sync(m_calendar, "#t", &components, nullptr, &error), error);
        std::map<std::string, time_t> starts;
        for (GSList* at = components; at != nullptr; at = at->next) {
            auto* component = I_CAL_COMPONENT(at->data);
            ICalProperty* property = i_cal_component_get_first_property(component, I_CAL_DTSTART_PROPERTY);
            if (property == nullptr)
                continue;
            ICalTime* start = i_cal_property_get_dtstart(property);
            ICalTimezone* zone = nullptr;
            if (ICalParameter* tzid = i_cal_property_get_first_parameter(property, I_CAL_TZID_PARAMETER)) {
                Check(
                    e_cal_client_get_timezone_sync(m_calendar, i_cal_parameter_get_tzid(tzid), &zone, nullptr, &error),
                    error);
                g_object_unref(tzid);
            }
            const char* summary = i_cal_component_get_summary(component);
            starts[summary != nullptr ? summary : ""] = static_cast<time_t>(
                i_cal_time_as_timet_with_zone(start, zone != nullptr ? zone : i_cal_timezone_get_utc_timezone()));
            g_object_unref(start);
            g_object_unref(property);
        }
        g_slist_free_full(components, g_object_unref);
        return starts;
    }
    // Every contact by its family name.
    std::map<std::string, std::shared_ptr<EContact>> Contacts()
    {
        GSList* contacts = nullptr;
        GError* error = nullptr;
        Check(e_book_client_get_contacts_sync(m_book, "(contains \"x-evolution-any-field\" \"\")", &contacts, nullptr,
                                              &error),
              error);
        std::map<std::string, std::shared_ptr<EContact>> byName;
        for (GSList* at = contacts; at != nullptr; at = at->next) {
            auto* contact = E_CONTACT(g_object_ref(at->data));
            std::string family;
            if (auto* name = static_cast<EContactName*>(e_contact_get(contact, E_CONTACT_NAME))) {
                family = name->family != nullptr ? name->family : "";
                e_contact_name_free(name);
            }
            byName[family] = std::shared_ptr<EContact>(contact, g_object_unref);
        }
        g_slist_free_full(contacts, g_object_unref);
        return byName;
    }
    void AddEvent(const std::string& text, bool task = false)
    {
        ICalComponent* component = i_cal_component_new_from_string(text.c_str());
        ASSERT_NE(component, nullptr) << text;
        GError* error = nullptr;
        gchar* uid = nullptr;
        Check(e_cal_client_create_object_sync(task ? m_tasks : m_calendar, component, E_CAL_OPERATION_FLAG_NONE, &uid,
                                              nullptr, &error),
              error);
        g_free(uid);
        g_object_unref(component);
    }
    void ModifyInstance(const std::string& text)
    {
        ICalComponent* component = i_cal_component_new_from_string(text.c_str());
        GError* error = nullptr;
        Check(e_cal_client_modify_object_sync(m_calendar, component, E_CAL_OBJ_MOD_THIS, E_CAL_OPERATION_FLAG_NONE,
                                              nullptr, &error),
              error);
        g_object_unref(component);
    }
    void AddContact(const std::string& vcard)
    {
        EContact* contact = e_contact_new_from_vcard(vcard.c_str());
        GError* error = nullptr;
        gchar* uid = nullptr;
        Check(e_book_client_add_contact_sync(m_book, contact, E_BOOK_OPERATION_FLAG_NONE, &uid, nullptr, &error), error);
        g_free(uid);
        g_object_unref(contact);
    }

private:
    static void Check(bool done, GError* error)
    {
        if (!done) {
            const std::string message = error != nullptr ? error->message : "no message";
            if (error != nullptr)
                g_error_free(error);
            throw std::runtime_error(message);
        }
    }

    ESourceRegistry* m_registry = nullptr;
    ECalClient* m_calendar = nullptr;
    ECalClient* m_tasks = nullptr;
    EBookClient* m_book = nullptr;
};

} // namespace tarnwel::test
