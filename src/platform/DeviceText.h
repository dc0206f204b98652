#pragma once
// Texts kept by the meters and motor monitors (device names, SSIDs, SNTP and domain
// names, passwords, bearing numbers) are bytes on the Korean code page CP949, a
// superset of ASCII. The screens show them as UTF-8; what goes back to a device is
// CP949 again, and a text the user did not change goes back byte for byte, even
// where its bytes are not valid CP949.
#include <optional>
#include <string>
#include <string_view>

namespace orvi {

// CP949 bytes as UTF-8 for the screen. A byte that does not start a valid CP949
// character shows as U+FFFD and decoding goes on with the next byte.
std::string DeviceTextToUtf8(std::string_view bytes);

// UTF-8 typed by the user as CP949 bytes; nullopt when a character has no CP949
// form (or the input is not valid UTF-8).
std::optional<std::string> Utf8ToDeviceText(std::string_view utf8);

// The bytes to send for a text field that held `originalBytes` and now shows
// `shownUtf8`: the original bytes when the shown text is what they decode to,
// otherwise the CP949 form of the shown text (nullopt when it has none).
std::optional<std::string> DeviceTextForWrite(std::string_view originalBytes, std::string_view shownUtf8);

}  // namespace orvi
