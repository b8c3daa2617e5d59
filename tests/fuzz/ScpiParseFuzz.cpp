// SPDX-License-Identifier: GPL-3.0-or-later
// Arbitrary client bytes through the line splitter, the parser and a client's error queue. The
// first byte picks the size of the reads, so that lines end at every point of a read. Any broken
// bound traps.
#include "remote/ClientStatus.h"
#include "remote/LineSplitter.h"
#include "remote/ScpiParser.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace {

void Require(bool condition)
{
    if (!condition)
        __builtin_trap();
}

void Parse(std::string_view line, remote::ClientStatus &status)
{
    const remote::ParsedLine parsed = remote::ParseLine(line);
    // Every command takes at least one byte of its line.
    Require(parsed.requests.size() <= line.size());
    for (const remote::Request &request : parsed.requests) {
        Require(request.channel >= 0 && request.channel <= 2);
        Require(!remote::Describe(request).empty());
    }
    if (parsed.error) {
        Require(*remote::ErrorText(*parsed.error) != '\0');
        status.Report(*parsed.error);
    }
    Require(status.Queue().Size() <= remote::ErrorQueue::kDepth);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    if (size == 0)
        return 0;
    const std::size_t readSize = data[0] % 64 + 1;
    const std::string_view bytes(reinterpret_cast<const char *>(data) + 1, size - 1);

    remote::LineSplitter splitter;
    remote::ClientStatus status;
    for (std::size_t at = 0; at < bytes.size(); at += readSize) {
        for (const remote::ReceivedLine &line : splitter.Feed(bytes.substr(at, readSize))) {
            Require(line.text.size() <= remote::LineSplitter::kMaxLineLength);
            if (line.error != remote::ScpiError::NoError) {
                Require(line.text.empty());
                status.Report(line.error);
                continue;
            }
            Parse(line.text, status);
        }
        Require(splitter.PendingSize() <= remote::LineSplitter::kMaxLineLength + 1);
    }
    // The parser on its own takes any bytes, terminators and bad bytes included.
    Parse(bytes, status);
    return 0;
}
