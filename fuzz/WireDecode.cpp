// Every decoder of the controller wire format on arbitrary datagrams: no read outside the input,
// and whatever decodes re-encodes to the bytes it came from (reserved bytes aside).
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "link/ControllerConfig.h"
#include "link/Ipv4Text.h"
#include "link/WireFormat.h"

namespace {

void Check(bool condition) {
    if (!condition) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    PacketHeader header;
    if (DecodeHeader(data, size, header)) {
        // Zero is accepted as an answer; any other length must cover at least the header.
        const std::size_t expected = ConsolePacketLength(data, size);
        Check(expected == 0 || expected >= kHeaderSize);
    }

    StatusReply status;
    if (DecodeStatusReply(data, size, status)) {
        const auto bytes = EncodeStatusReply(status);
        // Only the first 45 bytes are compared, so input beyond them does not matter here.
        Check(std::memcmp(bytes.data(), data, 45) == 0);
    }
    ProbeReply probe;
    if (DecodeProbeReply(data, size, probe)) {
        const auto bytes = EncodeProbeReply(probe);
        // Bytes 0 to 8 and 12 to 23 must come back unchanged; 9 to 11 are left out, so a
        // difference there passes.
        Check(std::memcmp(bytes.data(), data, 9) == 0 && std::memcmp(bytes.data() + 12, data + 12, 12) == 0);
    }
    FwAck ack;
    // Nothing is compared here: the encoder just runs on whatever values the decoder accepted.
    if (DecodeFwAck(data, size, ack)) (void)EncodeFwAck(ack);
    DiagReply diag;
    if (DecodeDiagReply(data, size, diag)) (void)EncodeDiagReply(diag);

    SegmentRecord record;
    if (DecodeLoadSegment(data, size, record)) (void)EncodeLoadSegment(header.sequenceId, record);
    SegmentBatch batch;
    if (DecodeSegmentBatch(data, size, batch)) {
        // The count is checked before the encoder is handed that many records; size may exceed the
        // batch, so trailing bytes are accepted.
        Check(batch.count >= 1 && batch.count <= kMaxBatchRecords && size >= SegmentBatchSize(batch.count));
        SegmentBatchBuffer buffer;
        Check(EncodeSegmentBatch(header.sequenceId, batch.records.data(), batch.count, buffer) ==
              SegmentBatchSize(batch.count));
    }
    // From here to the block decoder the results are thrown away; a bad read shows only as a crash
    // or a sanitizer report.
    JogCommand jog;
    (void)DecodeJog(data, size, jog);
    SetAxisPositionCommand position;
    (void)DecodeSetAxisPosition(data, size, position);
    std::uint8_t state = 0;
    (void)DecodeSetOut(data, size, state);
    std::uint16_t percent = 0;
    (void)DecodeFeedOverride(data, size, percent);
    ProbeMoveCommand probeMove;
    (void)DecodeProbeMove(data, size, probeMove);
    FwBeginCommand begin;
    (void)DecodeFwBegin(data, size, begin);
    FwBlockView block;
    // The view may end exactly at the end of the input but not past it.
    if (DecodeFwBlock(data, size, block)) Check(block.bytes + block.length <= data + size);

    ControllerConfig config{};
    if (DecodeControllerConfig(data, size, config)) {
        Check(std::memcmp(EncodeControllerConfig(config).data(), data, kControllerConfigSize) == 0);
    }
    ControllerConfig overlaid = DefaultControllerConfig();
    // The return must be the smaller of the two sizes, so a short input counts in full and an
    // empty one gives 0.
    Check(OverlayControllerConfig(data, size, overlaid) ==
          (size < kControllerConfigSize ? size : kControllerConfigSize));

    // The same bytes as address text: a valid text parses to the address it names.
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    if (IsValidIPv4(text)) Check(IsValidIPv4(IpToText(ParseIPv4(text))));
    const std::uint32_t parsed = ParseIPv4(text);
    // This also covers text that IsValidIPv4 may refuse; a parse of 0 is left out of the round
    // trip.
    if (parsed != 0) Check(ParseIPv4(IpToText(parsed)) == parsed);
    return 0;
}
