/*
 * Text crosses between CP949 and UTF-8 through one iconv wrapper that stops at the first bad
 * sequence. Decoding marks the bad byte and goes on behind it; encoding gives up, so a caller gets
 * the whole text or nothing. The write path decodes the original bytes again to tell whether the
 * shown text was changed.
 */
#include "platform/DeviceText.h"

#include <iconv.h>

#include <cerrno>
#include <vector>

namespace orvi {
namespace {

class Converter {
public:
    Converter(const char* to, const char* from) : cd_(iconv_open(to, from)) {}
    ~Converter() {
        if (ok()) iconv_close(cd_);
    }
    Converter(const Converter&) = delete;
    Converter& operator=(const Converter&) = delete;
    bool ok() const { return cd_ != reinterpret_cast<iconv_t>(-1); }

    // Converts as much as it can; returns false at an invalid or incomplete
    // sequence, with `in` left at the offending byte.
    bool Convert(std::string_view& in, std::string& out) {
        // Room for the worst growth: 10 input bytes get 56, while a two-byte CP949 character needs
        // three bytes in UTF-8.
        std::vector<char> buffer(in.size() * 4 + 16);
        char* src = const_cast<char*>(in.data());
        size_t srcLeft = in.size();
        char* dst = buffer.data();
        size_t dstLeft = buffer.size();
        const size_t r = iconv(cd_, &src, &srcLeft, &dst, &dstLeft);
        // Saved at once, since the calls below may change errno.
        const int err = errno;
        out.append(buffer.data(), buffer.size() - dstLeft);
        in.remove_prefix(in.size() - srcLeft);
        iconv(cd_, nullptr, nullptr, nullptr, nullptr);  // back to the initial state
        return r != static_cast<size_t>(-1) || (err != EILSEQ && err != EINVAL && srcLeft == 0);
    }

private:
    iconv_t cd_;
};

constexpr std::string_view kReplacement = "\xEF\xBF\xBD";  // U+FFFD

}  // namespace

std::string DeviceTextToUtf8(std::string_view bytes) {
    std::string out;
    Converter conv("UTF-8", "CP949");
    if (!conv.ok()) {
        // No converter on this system: show ASCII and mark the rest.
        for (unsigned char c : bytes) {
            if (c < 0x80) out.push_back(static_cast<char>(c));
            else out += kReplacement;
        }
        return out;
    }
    // For 'A', 0xFF, 'B' the first pass writes A and stops, 0xFF becomes U+FFFD, and the second
    // pass writes B.
    while (!bytes.empty()) {
        if (conv.Convert(bytes, out)) break;
        if (bytes.empty()) break;
        out += kReplacement;
        bytes.remove_prefix(1);
    }
    return out;
}

std::optional<std::string> Utf8ToDeviceText(std::string_view utf8) {
    Converter conv("CP949", "UTF-8");
    if (!conv.ok()) {
        for (unsigned char c : utf8)
            if (c >= 0x80) return std::nullopt;
        return std::string(utf8);
    }
    std::string out;
    if (!conv.Convert(utf8, out) || !utf8.empty()) return std::nullopt;
    return out;
}

std::optional<std::string> DeviceTextForWrite(std::string_view originalBytes, std::string_view shownUtf8) {
    // Compared first because U+FFFD, shown for bad bytes, has no CP949 form and could not be
    // encoded back.
    if (DeviceTextToUtf8(originalBytes) == shownUtf8) return std::string(originalBytes);
    return Utf8ToDeviceText(shownUtf8);
}

}  // namespace orvi
