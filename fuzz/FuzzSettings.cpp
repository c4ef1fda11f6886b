#include "fuzz/FuzzSupport.h"

#include "platform/base/Text.h"
#include "settings/CReplicationSettings.h"

namespace tarnwel::fuzz {

namespace {

// The file's bytes (one byte per character) as UTF-16 with a byte order
// mark, or as UTF-8, as an editor would save it.
std::string AsUtf16(std::string_view bytes, bool littleEndian)
{
    std::string out = littleEndian ? "\xFF\xFE" : "\xFE\xFF";
    for (const char c : bytes) {
        const char unit[2] = {littleEndian ? c : '\0', littleEndian ? '\0' : c};
        out.append(unit, 2);
    }
    return out;
}

std::string AsUtf8(std::string_view bytes)
{
    std::string out;
    for (const char c : bytes)
        AppendUtf8(out, static_cast<unsigned char>(c));
    return out;
}

} // namespace

int FuzzSettings(const std::uint8_t* data, std::size_t size)
{
    QuietProcess();
    // The input is the file as it stands: a UTF-16 file is one that starts
    // with its byte order mark (seeds and the dictionary hold both orders).
    CReplicationSettings read;
    read.ReadFileText(Bytes(data, size));

    // What was read is written whole and reads back as the same file: no
    // field is lost or changed by one more load and save, also when an
    // editor saved the written file again as UTF-16 or UTF-8.
    const std::string written = read.FileText();
    Check(read.FileLines().size() == static_cast<std::size_t>(CReplicationSettings::kLineCount),
          "the file does not have its 49 lines", data, size);
    // The written file as it stands, and in one of the forms an editor may
    // give it (chosen by the input, so that each is met).
    const unsigned char pick = size > 0 ? data[size - 1] % 3 : 0;
    const std::string forms[] = {written, pick == 0 ? AsUtf8(written) : AsUtf16(written, pick == 1)};
    for (const std::string& form : forms) {
        CReplicationSettings again;
        again.ReadFileText(form);
        Check(again.FileText() == written, "a written settings file does not read back as written", data, size);
        Check(!again.CameFromUnreadableFile(), "a written settings file reads as damaged", data, size);
    }
    return 0;
}

} // namespace tarnwel::fuzz
