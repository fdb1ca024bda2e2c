// Reading a firmware image file chosen by the operator. An image travels with its size in
// signed 32-bit fields, so files of 2 GB or more are refused; an empty file is refused too, as
// a device has nothing to upgrade to and the status queries after an empty transfer need not
// ever end.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace lumetra {

// The largest image: 2 GB less one byte.
inline constexpr uint64_t kMaxFirmwareImageSize = (uint64_t{1} << 31) - 1;

// Why an image of `size` bytes cannot be sent ("is empty", "is too large ..."); empty when it
// can. The file checks below use it, and so does lumetrad for an uploaded image.
std::string FirmwareImageSizeProblem(uint64_t size);

// Checks without reading the contents: the file opens for reading and holds 1 byte to
// kMaxFirmwareImageSize bytes. Empty when usable, else the reason (naming the file).
std::string CheckFirmwareImage(const std::string& path);

// The whole file; nullopt with the reason in `error` when it cannot be used.
std::optional<std::vector<uint8_t>> ReadFirmwareImage(const std::string& path, std::string* error);

}  // namespace lumetra
