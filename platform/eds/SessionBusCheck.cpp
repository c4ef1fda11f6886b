#include "platform/eds/SessionBusCheck.h"

#include "platform/base/Text.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <bit>
#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <optional>
#include <vector>

namespace tarnwel {
namespace {

using Clock = std::chrono::steady_clock;

// Replies larger than this are no answer of the bus to these calls.
constexpr std::size_t kLargestMessage = 16u << 20;

enum MessageType : std::uint8_t { kMethodCall = 1, kMethodReturn = 2, kError = 3 };
enum HeaderField : std::uint8_t {
    kPath = 1,
    kInterface = 2,
    kMember = 3,
    kReplySerial = 5,
    kDestination = 6,
    kSignature = 8
};

// ---------------------------------------------------------------- addresses

struct CAddress {
    std::string transport;
    std::vector<std::pair<std::string, std::string>> keys;

    std::optional<std::string> Value(const std::string& key) const
    {
        for (const auto& [name, value] : keys) {
            if (name == key)
                return value;
        }
        return std::nullopt;
    }
};

// A value with its %xx escapes undone; nothing for a broken escape.
std::optional<std::string> Unescape(const std::string& text)
{
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '%') {
            out += text[i];
            continue;
        }
        if (i + 2 >= text.size())
            return std::nullopt;
        const int high = HexDigitValue(text[i + 1]);
        const int low = HexDigitValue(text[i + 2]);
        if (high < 0 || low < 0)
            return std::nullopt;
        out += static_cast<char>(high * 16 + low);
        i += 2;
    }
    return out;
}

// The entries of an address list; a malformed entry is left out.
std::vector<CAddress> ParseAddresses(const std::string& list)
{
    std::vector<CAddress> addresses;
    std::size_t start = 0;
    while (start <= list.size()) {
        std::size_t end = list.find(';', start);
        if (end == std::string::npos)
            end = list.size();
        const std::string entry = list.substr(start, end - start);
        start = end + 1;
        const std::size_t colon = entry.find(':');
        if (colon == std::string::npos || colon == 0)
            continue;
        CAddress address;
        address.transport = entry.substr(0, colon);
        bool good = true;
        std::size_t at = colon + 1;
        while (good && at < entry.size()) {
            std::size_t comma = entry.find(',', at);
            if (comma == std::string::npos)
                comma = entry.size();
            const std::string pair = entry.substr(at, comma - at);
            at = comma + 1;
            const std::size_t equals = pair.find('=');
            const std::optional<std::string> value =
                equals == std::string::npos ? std::nullopt : Unescape(pair.substr(equals + 1));
            good = equals != std::string::npos && equals > 0 && value.has_value();
            if (good)
                address.keys.emplace_back(pair.substr(0, equals), *value);
        }
        if (good)
            addresses.push_back(std::move(address));
    }
    return addresses;
}

// ---------------------------------------------------------------- the socket

class CSocket {
public:
    explicit CSocket(Clock::time_point deadline) : m_deadline(deadline) {}
    ~CSocket()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    CSocket(const CSocket&) = delete;
    CSocket& operator=(const CSocket&) = delete;

    // Connects to a unix socket: a path, or with `abstract` a name in the
    // abstract namespace.
    bool Connect(const std::string& name, bool abstract)
    {
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        const std::size_t room = sizeof address.sun_path - (abstract ? 1 : 0);
        if (name.empty() || name.size() >= room || name.find('\0') != std::string::npos)
            return false;
        std::memcpy(address.sun_path + (abstract ? 1 : 0), name.data(), name.size());
        // A path counts its closing NUL, an abstract name its leading one.
        const socklen_t length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + name.size() + 1);
        m_fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
        if (m_fd < 0)
            return false;
        if (::connect(m_fd, reinterpret_cast<const sockaddr*>(&address), length) == 0)
            return true;
        if (errno != EINPROGRESS && errno != EAGAIN)
            return false;
        if (!Wait(POLLOUT))
            return false;
        int error = 0;
        socklen_t size = sizeof error;
        return ::getsockopt(m_fd, SOL_SOCKET, SO_ERROR, &error, &size) == 0 && error == 0;
    }

    bool Send(const std::string& bytes)
    {
        std::size_t sent = 0;
        while (sent < bytes.size()) {
            const ssize_t written = ::send(m_fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
            if (written > 0) {
                sent += static_cast<std::size_t>(written);
                continue;
            }
            if (written < 0 && errno == EINTR)
                continue;
            if (written < 0 && (errno == EAGAIN || errno == EWOULDBLOCK) && Wait(POLLOUT))
                continue;
            return false;
        }
        return true;
    }

    // Reads until the buffer holds at least `size` bytes.
    bool Fill(std::size_t size)
    {
        char chunk[4096];
        while (m_buffer.size() < size) {
            const ssize_t got = ::recv(m_fd, chunk, sizeof chunk, 0);
            if (got > 0) {
                m_buffer.append(chunk, static_cast<std::size_t>(got));
                continue;
            }
            if (got < 0 && errno == EINTR)
                continue;
            if (got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK) && Wait(POLLIN))
                continue;
            return false;  // closed, failed, or the deadline passed
        }
        return true;
    }

    // One line of the authentication, without its CR LF.
    std::optional<std::string> ReadLine()
    {
        for (;;) {
            const std::size_t end = m_buffer.find("\r\n");
            if (end != std::string::npos) {
                std::string line = m_buffer.substr(0, end);
                m_buffer.erase(0, end + 2);
                return line;
            }
            if (m_buffer.size() > 4096 || !Fill(m_buffer.size() + 1))
                return std::nullopt;
        }
    }

    std::string& Buffer() { return m_buffer; }

private:
    bool Wait(short events)
    {
        for (;;) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(m_deadline - Clock::now());
            if (left.count() <= 0)
                return false;
            pollfd watched{m_fd, events, 0};
            const int ready = ::poll(&watched, 1, static_cast<int>(left.count()) + 1);
            if (ready > 0)
                return true;
            if (ready < 0 && errno != EINTR)
                return false;
        }
    }

    Clock::time_point m_deadline;
    int m_fd = -1;
    std::string m_buffer;
};

// ---------------------------------------------------------------- messages

// A message written in this machine's byte order.
class CMessageWriter {
public:
    void Byte(std::uint8_t value) { m_bytes += static_cast<char>(value); }
    void U32(std::uint32_t value)
    {
        Align(4);
        m_bytes.append(reinterpret_cast<const char*>(&value), sizeof value);
    }
    void String(const std::string& text)
    {
        U32(static_cast<std::uint32_t>(text.size()));
        m_bytes += text;
        m_bytes += '\0';
    }
    void Signature(const std::string& text)
    {
        Byte(static_cast<std::uint8_t>(text.size()));
        m_bytes += text;
        m_bytes += '\0';
    }
    void Align(std::size_t boundary)
    {
        while (m_bytes.size() % boundary != 0)
            m_bytes += '\0';
    }
    void PutU32At(std::size_t at, std::uint32_t value) { std::memcpy(m_bytes.data() + at, &value, sizeof value); }
    std::size_t Size() const { return m_bytes.size(); }
    std::string& Bytes() { return m_bytes; }

private:
    std::string m_bytes;
};

// A call to the bus itself (org.freedesktop.DBus), with at most one string
// argument.
std::string BusCall(std::uint32_t serial, const std::string& member, const std::optional<std::string>& argument)
{
    CMessageWriter message;
    message.Byte(std::endian::native == std::endian::little ? 'l' : 'B');
    message.Byte(kMethodCall);
    message.Byte(0);  // flags
    message.Byte(1);  // protocol version
    message.U32(0);   // body length, set below
    message.U32(serial);
    message.U32(0);  // header fields' length, set below
    const std::size_t fieldsStart = message.Size();
    const auto field = [&message](HeaderField code, char type, const std::string& value) {
        message.Align(8);
        message.Byte(code);
        message.Signature(std::string(1, type));
        if (type == 'g')
            message.Signature(value);
        else
            message.String(value);
    };
    field(kPath, 'o', "/org/freedesktop/DBus");
    field(kDestination, 's', "org.freedesktop.DBus");
    field(kInterface, 's', "org.freedesktop.DBus");
    field(kMember, 's', member);
    if (argument)
        field(kSignature, 'g', "s");
    message.PutU32At(12, static_cast<std::uint32_t>(message.Size() - fieldsStart));
    message.Align(8);
    const std::size_t bodyStart = message.Size();
    if (argument)
        message.String(*argument);
    message.PutU32At(4, static_cast<std::uint32_t>(message.Size() - bodyStart));
    return std::move(message.Bytes());
}

// A received message, read with bounds checks in its own byte order.
class CMessageReader {
public:
    CMessageReader(const std::string& bytes, bool swap) : m_bytes(bytes), m_swap(swap) {}

    bool Byte(std::size_t& at, std::uint8_t& value) const
    {
        if (at + 1 > m_bytes.size())
            return false;
        value = static_cast<std::uint8_t>(m_bytes[at++]);
        return true;
    }
    bool U32(std::size_t& at, std::uint32_t& value) const
    {
        at = (at + 3) & ~std::size_t{3};
        if (at + 4 > m_bytes.size())
            return false;
        std::memcpy(&value, m_bytes.data() + at, 4);
        if (m_swap)
            value = __builtin_bswap32(value);
        at += 4;
        return true;
    }
    bool String(std::size_t& at, std::string& value) const
    {
        std::uint32_t size = 0;
        if (!U32(at, size) || size >= m_bytes.size() || at + size + 1 > m_bytes.size())
            return false;
        value.assign(m_bytes, at, size);
        at += size + 1;
        return true;
    }
    bool Signature(std::size_t& at, std::string& value) const
    {
        std::uint8_t size = 0;
        if (!Byte(at, size) || at + size + 1u > m_bytes.size())
            return false;
        value.assign(m_bytes, at, size);
        at += size + 1u;
        return true;
    }

private:
    const std::string& m_bytes;
    bool m_swap;
};

struct CReply {
    std::uint8_t type = 0;
    std::uint32_t replySerial = 0;
    std::string signature;
    std::size_t bodyStart = 0;
    std::string bytes;
    bool swap = false;
};

// Reads the next message; nothing when the connection fails, times out or
// sends what is no message.
std::optional<CReply> ReadMessage(CSocket& socket)
{
    if (!socket.Fill(16))
        return std::nullopt;
    std::string& buffer = socket.Buffer();
    CReply reply;
    if (buffer[0] != 'l' && buffer[0] != 'B')
        return std::nullopt;
    reply.swap = (buffer[0] == 'l') != (std::endian::native == std::endian::little);
    std::size_t at = 4;
    std::uint32_t bodyLength = 0;
    std::uint32_t serial = 0;
    std::uint32_t fieldsLength = 0;
    const CMessageReader head(buffer, reply.swap);
    head.U32(at, bodyLength);
    head.U32(at, serial);
    head.U32(at, fieldsLength);
    if (bodyLength > kLargestMessage || fieldsLength > kLargestMessage)
        return std::nullopt;
    const std::size_t fieldsEnd = 16 + fieldsLength;
    reply.bodyStart = (fieldsEnd + 7) & ~std::size_t{7};
    const std::size_t total = reply.bodyStart + bodyLength;
    if (!socket.Fill(total))
        return std::nullopt;
    reply.type = static_cast<std::uint8_t>(buffer[1]);
    reply.bytes = buffer.substr(0, total);
    buffer.erase(0, total);

    const CMessageReader message(reply.bytes, reply.swap);
    at = 16;
    while (at < fieldsEnd) {
        at = (at + 7) & ~std::size_t{7};
        if (at >= fieldsEnd)
            break;
        std::uint8_t code = 0;
        std::string type;
        if (!message.Byte(at, code) || !message.Signature(at, type) || type.size() != 1)
            return std::nullopt;
        std::uint32_t number = 0;
        std::string text;
        bool read = false;
        switch (type[0]) {
        case 'u':
            read = message.U32(at, number);
            break;
        case 's':
        case 'o':
            read = message.String(at, text);
            break;
        case 'g':
            read = message.Signature(at, text);
            break;
        default:
            return std::nullopt;  // no header field the bus sends has another type
        }
        if (!read || at > fieldsEnd)
            return std::nullopt;
        if (code == kReplySerial && type[0] == 'u')
            reply.replySerial = number;
        else if (code == kSignature && type[0] == 'g')
            reply.signature = text;
    }
    return reply;
}

// The answer of NameHasOwner: a "b" body.
std::optional<bool> BooleanOf(const CReply& reply)
{
    if (reply.type != kMethodReturn || reply.signature != "b")
        return std::nullopt;
    std::size_t at = reply.bodyStart;
    std::uint32_t value = 0;
    if (!CMessageReader(reply.bytes, reply.swap).U32(at, value))
        return std::nullopt;
    return value != 0;
}

// The answer of ListActivatableNames: whether its "as" body holds `name`.
std::optional<bool> ListHolds(const CReply& reply, const std::string& name)
{
    if (reply.type != kMethodReturn || reply.signature != "as")
        return std::nullopt;
    const CMessageReader message(reply.bytes, reply.swap);
    std::size_t at = reply.bodyStart;
    std::uint32_t length = 0;
    if (!message.U32(at, length) || at + length > reply.bytes.size())
        return std::nullopt;
    const std::size_t end = at + length;
    while (at < end) {
        std::string entry;
        if (!message.String(at, entry))
            return std::nullopt;
        if (entry == name)
            return true;
    }
    return false;
}

// The conversation with one bus, once connected.
BusAnswer Ask(CSocket& socket, const std::string& name)
{
    // EXTERNAL: the bus checks the user of the socket's other end against
    // the user id sent, as hexadecimal digits of its decimal text.
    std::string uid = std::to_string(::getuid());
    std::string hex;
    for (const char digit : uid) {
        static const char kDigits[] = "0123456789abcdef";
        hex += kDigits[(digit >> 4) & 0xF];
        hex += kDigits[digit & 0xF];
    }
    if (!socket.Send(std::string(1, '\0') + "AUTH EXTERNAL " + hex + "\r\n"))
        return BusAnswer::noBus;
    const std::optional<std::string> answer = socket.ReadLine();
    if (!answer || !answer->starts_with("OK "))
        return BusAnswer::noBus;
    // The bus takes calls only after Hello; the three go out at once.
    if (!socket.Send("BEGIN\r\n" + BusCall(1, "Hello", std::nullopt) + BusCall(2, "NameHasOwner", name) +
                     BusCall(3, "ListActivatableNames", std::nullopt)))
        return BusAnswer::noBus;
    std::optional<bool> running;
    std::optional<bool> startable;
    while (!running.has_value() || !startable.has_value()) {
        const std::optional<CReply> reply = ReadMessage(socket);
        if (!reply)
            return BusAnswer::noBus;
        if (reply->type != kMethodReturn && reply->type != kError)
            continue;  // a signal (NameAcquired) or a call to us
        if (reply->replySerial == 2)
            running = BooleanOf(*reply).value_or(false);
        else if (reply->replySerial == 3)
            startable = ListHolds(*reply, name).value_or(false);
        else if (reply->replySerial == 1 && reply->type == kError)
            return BusAnswer::noBus;
        if (running.value_or(false))
            return BusAnswer::offered;
    }
    return *running || *startable ? BusAnswer::offered : BusAnswer::notOffered;
}

} // namespace

BusAnswer AskBusForName(const std::string& address, const std::string& name, Clock::time_point deadline)
{
    bool unspoken = false;
    for (const CAddress& entry : ParseAddresses(address)) {
        if (entry.transport != "unix") {
            unspoken = true;
            continue;
        }
        const std::optional<std::string> path = entry.Value("path");
        const std::optional<std::string> abstract = entry.Value("abstract");
        if (path.has_value() == abstract.has_value()) {
            unspoken = unspoken || !path.has_value();  // runtime=, dir=, tmpdir=: not for clients here
            continue;
        }
        CSocket socket(deadline);
        if (!socket.Connect(path ? *path : *abstract, abstract.has_value()))
            continue;
        return Ask(socket, name);
    }
    return unspoken ? BusAnswer::unspoken : BusAnswer::noBus;
}

} // namespace tarnwel
